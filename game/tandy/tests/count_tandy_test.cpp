// The knockdown count of the composed frame on the Tandy renderer: as
// pictures (the box and the step's numeral, run-length bitmaps) with its
// sound started once per step over consecutive frames, and as a number in a
// framed box in the text mode, each frame against a per-pixel reference on
// the screen, through the bytes and the host's Tandy frame builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

// Renders the knockdown count through the composed-scene routine of a simulated machine and
// compares the Tandy screen with pictures built in plain C++. Frame prepares the machine, with
// fakes that record sounds and dirty rectangles, and compose() sets the step and runs one frame.
// Each test then draws its own expectation over ground() and compares the two. A Frame keeps its
// machine state between compose() calls, so the once-per-step sound check needs one Frame for its
// whole run.
constexpr uint16_t PICTURES = 0x7000;  // the test's own segment for the bitmaps and the font
constexpr uint16_t FONT_AT = 0x8000;
constexpr int16_t VIEW_X = 40, VIEW_Y = 30;
constexpr uint8_t GROUND = 0x66;
constexpr uint16_t BOX_W = 8, BOX_H = 14, DIGIT_W = 3, DIGIT_H = 6;  // bytes a row, rows
constexpr uint16_t PANEL = 0x5555, FRAME = 0xEEEE;                // colour words: 5 and 14
constexpr uint16_t GLYPH_H = 5;

// The low nibble is the row modulo 8, so row 9 is filled with 71h and a box drawn a row too high
// or low shows up.
std::vector<uint8_t> box() {
    std::vector<uint8_t> v(BOX_W * BOX_H);
    for (size_t i = 0; i < v.size(); i++) v[i] = uint8_t(0x70 | (i / BOX_W) % 8);
    return v;
}
// The high nibble names the numeral and the low one changes with each byte: digit 11 starts BBh,
// BCh. A wrong table entry or shifted bytes therefore cannot match.
std::vector<uint8_t> digit(int n) {
    std::vector<uint8_t> v(DIGIT_W * DIGIT_H);
    for (size_t i = 0; i < v.size(); i++) v[i] = uint8_t((n << 4) | ((n + int(i)) & 0x0F));
    return v;
}

// Offset first, then segment two bytes on, the order of a far pointer in memory.
void put_far(M& m, uint16_t at, uint16_t off) {
    m.set_ds_word(at, off);
    m.set_ds_word(uint16_t(at + 2), PICTURES);
}

// The sound actions capture this, so a Frame must stay where it was constructed; a copy's actions
// would still write to the first one's list.
struct Frame {
    M m;
    Fake* sound = nullptr;
    Fake* effect = nullptr;
    Fake* dirty = nullptr;
    std::vector<std::pair<uint16_t, uint16_t>> sounds;  // (sound, second word); effect 99 as (99, 0)
    Frame() {
        tandy_card(m);
        write_tables(m);
        select(m, SCREEN);
        for (uint32_t i = 0; i < SCREEN.span(); i++) cpu_write_byte(SCREEN.seg, uint16_t(i), GROUND);
        for (Rid r : {Rid::m3d_view_setup, Rid::surf_restore_object_backgrounds, Rid::draw3d_overlay_objects})
            m.fake(r);
        dirty = &m.fake(Rid::surf_dirty_add_bitmap_at);
        sound = &m.fake(Rid::game_play_sound);
        sound->action = [this] { sounds.push_back({sound->calls.back().args[0], sound->calls.back().args[1]}); };
        effect = &m.fake(Rid::game_load_and_play_effect);
        effect->action = [this] { sounds.push_back({effect->calls.back().args[0], 0}); };
        m.set_ds_word(ds::view_surface_present, 1);  // the background is the view buffer's: no objects drawn
        m.set_ds_word(ds::countdown_active, 1);
        m.set_ds_word(ds::fight_phase, 4);
        m.set_ds_word(ds::view_x, uint16_t(VIEW_X));
        m.set_ds_word(ds::view_y, uint16_t(VIEW_Y));
        m.set_ds_word(ds::colour_panel, PANEL);
        m.set_ds_word(ds::colour_frame, FRAME);
        // The running offset packs the pictures back to back. Each pointer is stored before
        // put_rle_rows moves the offset on, so it names its own picture's start; the box is at 0.
        uint16_t at = 0;
        put_far(m, ds::draw3d_count_box, at);
        at = put_rle_rows(m, PICTURES, at, BOX_W, BOX_H, 0, 0, box());
        // Twelve entries of four bytes, indexed by the step itself, so step 11 uses the last one.
        for (int n = 0; n < 12; n++) {
            put_far(m, uint16_t(ds::draw3d_count_digits + 4 * n), at);
            at = put_rle_rows(m, PICTURES, at, DIGIT_W, DIGIT_H, 0, 0, digit(n));
        }
    }
    void compose(uint16_t step) {
        m.set_ds_word(ds::count, step);
        // ASSERT_TRUE leaves only compose() on failure; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(m.call(Rid::draw3d_compose_scene).returned);
    }
};

Picture ground() {
    Picture p{SCREEN, std::vector<uint8_t>(SCREEN.span())};
    for (uint32_t i = 0; i < SCREEN.span(); i++) p.bytes[i] = GROUND;
    return p;
}

TEST(TandyCount, PicturesOfTheStepAndItsSoundOncePerStep) {
    Frame f;
    // Repeated steps stand for consecutive frames of the same count, which must draw again but
    // stay silent.
    const uint16_t steps[] = {2, 2, 3, 3, 7, 11, 11};
    for (uint16_t step : steps) {
        SCOPED_TRACE(step);
        f.compose(step);
        // The screen is not cleared between steps, so the box must also cover the numeral of the
        // step before.
        Picture want = ground();
        put_rows(want, VIEW_X + 8, VIEW_Y + 4, BOX_W, box());
        // Drawn after the box because the numeral lies inside it.
        put_rows(want, VIEW_X + 16, VIEW_Y + 10, DIGIT_W, digit(step));
        expect_picture(want, "count " + std::to_string(step));
        if (step == 3) save_png(want, "count_pictures");
        const auto& a = f.dirty->calls.back().args;  // the box's rectangle joins screen object 9
        EXPECT_EQ((std::vector<uint16_t>{a[0], a[1], a[2], a[3], a[4]}),
                  (std::vector<uint16_t>{9, 0, PICTURES, uint16_t(VIEW_X + 8), uint16_t(VIEW_Y + 4)}));
    }
    // Seven frames give four sounds: the effect for step 2, then one sound each for 3, 7 and 11.
    EXPECT_EQ(f.sounds, (std::vector<std::pair<uint16_t, uint16_t>>{{99, 0}, {14, 0}, {18, 0}, {23, 1}}));
    // Unlike the sound, the rectangle is added on every frame, repeats included.
    EXPECT_EQ(f.dirty->count(), std::size(steps));
}

// Digit glyphs four pixels wide, their bits in a row's high nibble only.
uint8_t glyph_row(char c, int r) { return uint8_t(((c - '0') * 5 + r * 3 + 9) % 15 + 1) << 4; }

void build_font(M& m) {
    // Clears the 22-byte state and the 256-word glyph offset table after it, so characters other
    // than digits have offset 0.
    for (uint16_t off = 0; off < 22 + 512; off += 2) m.poke_word(FONT_AT, off, 0);
    const uint16_t state[11] = {1, 2, 4, 0, 0, 0, 1, GLYPH_H, 8, 7, 1};
    for (int i = 0; i < 11; i++) m.poke_word(FONT_AT, uint16_t(2 * i), state[i]);
    // Glyph data starts at 768, clear of the table's end at 534. Each glyph takes six bytes, a
    // width and five rows, so '1' lies at 306h.
    uint16_t at = 0x300;
    for (char c = '0'; c <= '9'; c++) {
        m.poke_word(FONT_AT, uint16_t(22 + 2 * c), at);
        m.poke(FONT_AT, at++, {4});
        for (int r = 0; r < GLYPH_H; r++) m.poke(FONT_AT, at++, {glyph_row(c, r)});
    }
    m.set_ds_word(ds::text_state_off, 0);
    m.set_ds_word(ds::text_state_seg, FONT_AT);
    // Repeats the colour in all four nibbles of the word: 14 becomes EEEEh.
    for (uint16_t c = 0; c < 16; c++) m.set_ds_word(uint16_t(ds::text_pattern_table + 2 * c), uint16_t(c * 0x1111));
}

TEST(TandyCount, NumberInAFramedBoxInTheTextMode) {
    for (uint16_t step : {2, 7, 11}) {
        SCOPED_TRACE(step);
        // A new Frame for each step, so the empty sound list and zero rectangle count below belong
        // to this step alone.
        Frame f;
        build_font(f.m);
        f.m.set_ds_word(ds::bout_grid_mode, 1);
        f.compose(step);
        Picture want = ground();
        // The box covers x 44 to 59 and y 32 to 42, with a border one pixel wide.
        const int x0 = VIEW_X + 4, y0 = VIEW_Y + 2;
        for (int y = y0; y < y0 + 11; y++)
            for (int x = x0; x < x0 + 16; x++) {
                const bool edge = y == y0 || y == y0 + 10 || x == x0 || x == x0 + 15;
                want.set(x, y, edge ? 14 : 5);
            }
        // The text mode shows one less than the step, while the pictures are indexed by the step:
        // step 11 reads "10", the only two-glyph case here.
        const std::string text = std::to_string(step - 1);
        // Glyphs advance four pixels, so "10" starts at x 48 and 52. The low nibble of a row is
        // empty, so a glyph never reaches into the next one.
        for (size_t k = 0; k < text.size(); k++)
            for (int r = 0; r < GLYPH_H; r++)
                for (int i = 0; i < 8; i++)
                    if (glyph_row(text[k], r) >> (7 - i) & 1) want.set(VIEW_X + 8 + 4 * int(k) + i, VIEW_Y + 4 + r, 14);
        expect_picture(want, "count " + std::to_string(step));
        if (step == 11) save_png(want, "count_number");
        EXPECT_TRUE(f.sounds.empty()) << "no sound in the text mode";
        EXPECT_EQ(f.dirty->count(), 0u) << "and no rectangle";
    }
}

// The composition's frame: 26 bytes of locals, the number's text at BP-20.
TEST(TandyCount, TheNumbersTextLiesAtBp20OfA26ByteFrame) {
    Frame f;
    f.m.set_ds_word(ds::bout_grid_mode, 1);
    // The drawing routines are faked because the faked itoa writes no text for them to draw; only
    // the call's arguments and registers matter here.
    for (Rid r : {Rid::gfx_fill_rect_tandy, Rid::mod_draw_frame, Rid::gfx_set_text_colors_tandy, Rid::gfx_draw_text_tandy})
        f.m.fake(r);
    Fake& itoa = f.m.fake(Rid::rtl_itoa);
    f.compose(5);
    ASSERT_EQ(itoa.count(), 1u);
    const RegisterBlock& at = itoa.calls[0].regs;
    // Step 5 is passed on as 4, already reduced by one before the conversion.
    EXPECT_EQ(itoa.arg(0, 0), 4);
    EXPECT_EQ(itoa.arg(0, 1), uint16_t(at.BP - 20));
    // SP must be 36 below BP; one more register pushed before the call would lower it by two and
    // fail.
    EXPECT_EQ(at.SP, uint16_t(at.BP - 26 - 6 - 4)) << "the locals, three argument words and the return address";
}

}  // namespace JABWELL_TEST_ID
