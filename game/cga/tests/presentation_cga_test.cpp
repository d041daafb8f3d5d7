// The CGA program's pictures over the 3D frame drawn by its renderer: the
// reveal of the back buffer in eight steps or at once when fire cuts it
// short, and an overlay sprite with its companion masked into the back
// buffer, copied to the screen in the overlay window and taken out of the
// back buffer again by the clean backdrop; the round card with its digits.
// Checked against references laid
// out here, the screen also through the CGA frame builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_pictures.h"
#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using d = Cga::ds;

// The test's own places: the back buffer (a whole screen of 80-byte rows
// after its header, its context at 4F00:0000), the view surface (its
// context at 4E00:0000, a whole-screen backdrop bitmap at 4000:0000) and
// the sprites.
constexpr Surface BACK{0x5000, 16, 80, 200, SURFACE_ROW_TABLE, false};
constexpr uint16_t BACK_CONTEXT_SEG = 0x4F00, VIEW_CONTEXT_SEG = 0x4E00, BACKDROP_SEG = 0x4000;
constexpr uint16_t SPRITES_SEG = 0x7000;

uint8_t back_byte(uint32_t i) { return uint8_t(ground(i) ^ 0x5A); }
uint8_t backdrop_byte(uint8_t, int i, int j) { return uint8_t(i * 9 + j * 5 + 0x33); }

struct Screens {
    M m;
    Screens() {
        prepare(m, SCREEN, whole(SCREEN));
        write_reveal_tables(m);
        paint_ground(m, SCREEN);
        for (int y = 0; y < BACK.rows; y++) m.poke_word(code_seg(), uint16_t(BACK.row_table + 2 * y), BACK.row(y));
        for (uint32_t i = 0; i < BACK.span(); i++) m.poke(BACK.seg, uint16_t(i), {back_byte(i)});
        put_header(m, BACK.seg, 0, 80, 200, 0, 0);
        const auto words = context_words(BACK, whole(BACK));
        for (int i = 0; i < 15; i++) m.poke_word(BACK_CONTEXT_SEG, uint16_t(2 * i), words[i]);
        m.set_ds_dword(d::current_offscreen_buffer, uint32_t(BACK_CONTEXT_SEG) << 16);
        m.set_ds_word(d::alt_buffer_mode, 0);
        m.poke_word(VIEW_CONTEXT_SEG, 0, 0), m.poke_word(VIEW_CONTEXT_SEG, 2, BACKDROP_SEG);
        put_raw(m, BACKDROP_SEG, 0, Picture{80, 200, 0, 0, 0}, backdrop_byte);
        m.set_ds_dword(d::view_buffer, uint32_t(VIEW_CONTEXT_SEG) << 16);
    }
};

// The back buffer's picture as the screen should show it.
Image back_on_screen(const M& m) {
    Image want = snapshot(m, SCREEN);
    const Image back = snapshot(m, BACK);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) want.set(x, y, back.get(x, y));
    return want;
}

TEST(CgaPresentation, TheRevealDrawsTheBackBufferInEightStepsOrAtOnce) {
    for (int fire_at : {-1, 0, 3, 7}) {
        Screens s;
        const Image before = snapshot(s.m, SCREEN), want = back_on_screen(s.m);
        int waits = 0, after_first = -1;
        Fake& wait = s.m.fake(Rid::ui_wait_fire_or_timeout);
        wait.action = [&] {
            EXPECT_EQ(wait.calls.back().args[0], 5);
            if (waits == 0) {  // after the first step some rows are there, not all
                const Image now = snapshot(s.m, SCREEN);
                after_first = 0;
                for (int y = 0; y < 200; y++) after_first += now.get(5, y) != before.get(5, y);
            }
            cpu_regs.AX = waits++ == fire_at ? 1 : 0;
        };
        const CallResult r = s.m.call(Rid::show_reveal_screen);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, fire_at < 0 ? 0 : 1) << fire_at;
        EXPECT_EQ(waits, fire_at < 0 ? 8 : fire_at + 1) << fire_at;
        EXPECT_GT(after_first, 0) << fire_at;
        EXPECT_LT(after_first, 150) << fire_at;
        expect_picture(s.m, want, "fire at " + std::to_string(fire_at), fire_at < 0 ? "reveal" : "");
        EXPECT_EQ(s.m.word(code_seg(), uint16_t(Cga::cs::ctx_current + 2)), 0xB800) << "the screen stays current";
    }
}

// Sprite 12 and its companion 23, each an AND mask and an OR image at their
// own places inside the overlay window (x 112-207, y 10-70); the window
// reaches the screen, and the back buffer gets the backdrop back inside it.
TEST(CgaPresentation, AnOverlaySpriteReachesTheScreenAndLeavesTheBackBuffer) {
    constexpr Picture MASK_12{12, 20, 120, 20, 0x0F}, IMAGE_12{10, 16, 124, 22, 0x40};
    constexpr Picture MASK_23{6, 30, 176, 30, 0xC3}, IMAGE_23{6, 30, 176, 30, 0x21};
    auto mask_byte = [](uint8_t salt, int i, int j) { return uint8_t(salt ^ (i * 17 + j * 3)); };
    Screens s;
    s.m.set_ds_dword(d::overlay_sprite_file, 0x12340000);  // picture 13 is there
    s.m.set_ds_word(d::sprite_remap_flag, 0);
    const struct {
        int n;
        Picture mask, image;
    } sprites[] = {{12, MASK_12, IMAGE_12}, {23, MASK_23, IMAGE_23}};
    uint16_t at = 0;
    for (const auto& sp : sprites) {
        put_rle(s.m, SPRITES_SEG, at, sp.mask, mask_byte);
        s.m.set_ds_dword(uint16_t(d::overlay_sprite_masks + 4 * sp.n), uint32_t(SPRITES_SEG) << 16 | at);
        put_rle(s.m, SPRITES_SEG, uint16_t(at + 0x800), sp.image);
        s.m.set_ds_dword(uint16_t(d::overlay_sprite_pictures + 4 * sp.n), uint32_t(SPRITES_SEG) << 16 | (at + 0x800));
        at = uint16_t(at + 0x1000);
    }
    s.m.fake(Rid::timer_set_deadline);
    s.m.fake(Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
    Image back = snapshot(s.m, BACK);
    const Image screen_before = snapshot(s.m, SCREEN);

    const CallResult r = s.m.call(Rid::show_overlay_until_fire, {int16_t(12), int16_t(10)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);

    for (const auto& sp : sprites) {
        lay(back, sp.mask, sp.mask.x, sp.mask.y, false, [](int old, int v) { return old & v; }, mask_byte);
        lay(back, sp.image, sp.image.x, sp.image.y, false, [](int old, int v) { return old | v; });
    }
    Image screen = screen_before, back_after = back;
    for (int y = 10; y < 71; y++)
        for (int x = 112; x < 208; x++) {
            screen.set(x, y, back.get(x, y));
            back_after.set(x, y, pixel_of(backdrop_byte(0, x / 4, y), x));
        }
    expect_picture(s.m, screen, "the overlay window on the screen", "overlay_window");
    EXPECT_EQ(first_difference(snapshot(s.m, BACK), back_after), -1) << "the backdrop back in the window";
}

// The round card at its place, then for a number below 10 its digit at the
// digit picture's place; from 10 on the units digit at (160, 79) and the
// digit 1 at its own place. Digit pictures overlap the card.
TEST(CgaPresentation, TheRoundCardWithItsDigits) {
    constexpr Picture CARD{30, 24, 100, 70, 0x11};
    auto digit = [](int n) { return Picture{4, 10, 116 + 4 * n, 76 + n, uint8_t(0x30 + 16 * n)}; };
    struct Case {
        int16_t number;
        std::vector<std::pair<int, std::pair<int, int>>> digits;  // digit picture and where it lands
    };
    const Case cases[] = {
        {7, {{7, {144, 83}}}},
        {12, {{2, {160, 79}}, {1, {120, 77}}}},
        {10, {{0, {160, 79}}, {1, {120, 77}}}},
    };
    for (const Case& c : cases) {
        Screens s;
        put_rle(s.m, SPRITES_SEG, 0xA000, CARD);
        s.m.set_ds_dword(uint16_t(d::round_digit_pictures + 40), uint32_t(SPRITES_SEG) << 16 | 0xA000);
        for (int n = 0; n < 10; n++) {
            put_rle(s.m, SPRITES_SEG, uint16_t(0x100 * n), digit(n));
            s.m.set_ds_dword(uint16_t(d::round_digit_pictures + 4 * n), uint32_t(SPRITES_SEG) << 16 | (0x100 * n));
        }
        Image want = snapshot(s.m, SCREEN);
        lay(want, CARD);
        for (const auto& [n, place] : c.digits) lay(want, digit(n), place.first, place.second);
        ASSERT_TRUE(s.m.call(Rid::show_draw_scene_overlay, {c.number}).returned);
        expect_picture(s.m, want, "round " + std::to_string(c.number), c.number == 12 ? "round_card_12" : "");
    }
}

}  // namespace JABWELL_TEST_ID
