// The fight's presentation pictures on the Tandy renderer: the reveal of the
// back buffer in its eight masked steps, cut short by fire, or left to the
// main module's wait while DS:680E is set; the overlay sprites cut out by
// their masks and ORed over a backdrop, or drawn through the colour maps
// without masks; the round card with its number. Each against a per-pixel
// reference on the screen, through the bytes and the host's Tandy frame
// builder, with PNGs.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t PICTURES = 0x7000;  // the test's own segment: bitmaps and a DrawContext
constexpr uint16_t CONTEXT = 0xF000;   // in it, a DrawContext whose first words point at the back picture

std::vector<uint8_t> bytes_of(uint16_t n, uint16_t h, uint8_t seed) {
    std::vector<uint8_t> v(size_t(n) * h);
    for (size_t i = 0; i < v.size(); i++) v[i] = uint8_t(i * 91 + seed);
    return v;
}

struct Stage {
    M m;
    Stage() {
        tandy_card(m);
        write_tables(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
    }
    void far_at(uint16_t at, uint16_t off) {
        m.set_ds_word(at, off);
        m.set_ds_word(uint16_t(at + 2), PICTURES);
    }
};

// A run-length picture of n bytes (pixels, for the byte-a-pixel drawer) by h rows at (x, y).
struct Sprite {
    uint16_t n, h;
    int16_t x, y;
    std::vector<uint8_t> bytes;
};

// Mask and image of overlay sprites k, written one after the other from
// PICTURES:0 and entered in the two tables.
void put_sprites(Stage& s, std::initializer_list<std::pair<uint16_t, const Sprite*>> sprites) {
    uint16_t at = 0;
    for (const auto& [k, sp] : sprites) {
        for (uint16_t table : {ds::overlay_sprite_masks, ds::overlay_sprite_pictures}) {
            s.far_at(uint16_t(table + 4 * k), at);
            const Sprite& one = table == ds::overlay_sprite_masks ? sp[0] : sp[1];
            at = put_rle_rows(s.m, PICTURES, at, one.n, one.h, one.x, one.y, one.bytes);
        }
    }
}

// The reveal's eight phases: the k-th row drawn (passes from the table's
// last byte back) starts at mask (phase + k) AND 7, turned right a bit a byte.
constexpr uint8_t PASS_ROWS[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};
constexpr uint8_t MASKS[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint16_t BACK_W = 12, BACK_H = 26;
constexpr int BACK_X = 60, BACK_Y = 40;

void reveal_phase(Picture& p, const std::vector<uint8_t>& src, int phase) {
    int k = 0;
    for (int pass = 11; pass >= 0; pass--)
        for (int r = PASS_ROWS[pass]; r < BACK_H; r += 12, k++) {
            uint8_t m = MASKS[(phase + k) & 7];
            for (int j = 0; j < BACK_W; j++) {
                uint8_t& d = p.byte(BACK_X + 2 * j, BACK_Y + r);
                d = uint8_t((src[size_t(r * BACK_W + j)] & m) | (d & ~m));
                m = uint8_t(m >> 1 | m << 7);
            }
        }
}

// The back buffer's picture reaches the screen in eight steps 5 ticks apart,
// each the masked bits of its phase; fire ending a pause puts the whole of
// it there at once (AX 1). With DS:680E set the main module's wait stands in
// and AX is 0 whatever it returns.
TEST(TandyPresentation, RevealInEightStepsOrCutShort) {
    struct Case {
        uint16_t no_back_buffer;
        int fire_at;  // the pause that fire ends, -1 none
        int steps;
        uint16_t ax;
    };
    for (const Case& c : {Case{0, -1, 8, 0}, Case{0, 0, 1, 1}, Case{0, 5, 6, 1}, Case{1, -1, 0, 0}}) {
        const std::string name = "reveal_" + std::to_string(c.no_back_buffer) + "_" + std::to_string(c.fire_at + 1);
        SCOPED_TRACE(name);
        Stage s;
        for (int i = 0; i < 12; i++) s.m.poke(CS, uint16_t(Tandy::cs::reveal_pass_rows + i), {PASS_ROWS[i]});
        for (int i = 0; i < 8; i++) s.m.poke(CS, uint16_t(Tandy::cs::reveal_masks + i), {MASKS[i]});
        const std::vector<uint8_t> src = bytes_of(BACK_W, BACK_H, 13);
        const uint16_t header[8] = {BACK_W, BACK_H, 0, 0, uint16_t(BACK_X), uint16_t(BACK_Y), 0, 0};  // a plain bitmap
        for (int i = 0; i < 8; i++) s.m.poke_word(PICTURES, uint16_t(2 * i), header[i]);
        for (int i = 0; i < BACK_W * BACK_H; i++) s.m.poke(PICTURES, uint16_t(16 + i), {src[size_t(i)]});
        s.m.poke_word(PICTURES, CONTEXT, 0);
        s.m.poke_word(PICTURES, uint16_t(CONTEXT + 2), PICTURES);
        s.far_at(ds::current_offscreen_buffer, CONTEXT);
        s.m.set_ds_word(ds::alt_buffer_mode, c.no_back_buffer);
        const Picture ground = snapshot(SCREEN);
        Picture want = ground;
        int pauses = 0;
        Fake& wait = s.m.fake(Rid::ui_wait_fire_or_timeout);
        wait.action = [&] {
            EXPECT_EQ(wait.calls.back().args[0], 5);  // 5 ticks, the high word 0
            EXPECT_EQ(wait.calls.back().args[1], 0);
            reveal_phase(want, src, pauses);
            expect_picture(want, "after step " + std::to_string(pauses));
            if (pauses == 2 && c.fire_at < 0) save_png(want, "reveal_step_3");
            cpu_regs.AX = pauses++ == c.fire_at ? 1 : 0;
        };
        Fake& wipe = s.m.fake(Rid::game_show_screen_until_fire);
        wipe.action = [] { cpu_regs.AX = 1; };  // fire ended its wait
        CallResult r = s.m.call(Rid::show_reveal_screen);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(pauses, c.steps);
        if (c.no_back_buffer) {
            EXPECT_EQ(wipe.count(), 1u);
            expect_picture(ground, "the screen is the wipe's");
        } else {
            want = ground;
            put_rows(want, BACK_X, BACK_Y, BACK_W, src);
            expect_picture(want, "the whole picture");
            save_png(want, name);
        }
    }
}

// Overlay sprite 4 and its companion 23 over a backdrop: with DS:6812 clear
// each image is cut out by its mask (AND) and ORed in; with it set the images
// alone go through the colour maps, so the wider masks leave no trace.
TEST(TandyPresentation, OverlaySpritesMaskedOrThroughTheColourMaps) {
    for (uint16_t remap : {0, 1}) {
        SCOPED_TRACE(remap);
        Stage s;
        const uint16_t n = 4;
        const Picture backdrop = snapshot(SCREEN);
        Picture want = backdrop;
        if (remap == 0) {
            const Sprite a[2] = {{6, 10, 120, 20, std::vector<uint8_t>(6 * 10, 0x0F)}, {6, 10, 120, 20, bytes_of(6, 10, 3)}};
            const Sprite b[2] = {{4, 6, 180, 50, std::vector<uint8_t>(4 * 6, 0xF0)}, {4, 6, 180, 50, bytes_of(4, 6, 7)}};
            put_sprites(s, {{n, a}, {23, b}});
            for (const Sprite* sp : {a, b}) {
                put_rows(want, sp[0].x, sp[0].y, sp[0].n, sp[0].bytes, Blend::and_);
                put_rows(want, sp[1].x, sp[1].y, sp[1].n, sp[1].bytes, Blend::or_);
            }
        } else {
            // Byte-a-pixel images whose every colour keeps its own index in both nibbles.
            for (uint16_t v = 0; v < 256; v++) {
                const uint8_t pair = uint8_t((v & 15) * 0x11);
                for (uint16_t map = 0; map < 4; map++)
                    s.m.poke(Tandy::dgroup, uint16_t(ds::nibble_maps + 0x100 * map + v), {uint8_t(pair & (map & 1 ? 0x0F : 0xF0))});
            }
            const std::vector<uint8_t> wide(12 * 12, 0x00);  // masks that would clear more
            Sprite a[2] = {{12, 12, 116, 16, wide}, {10, 4, 121, 20, std::vector<uint8_t>(10 * 4)}};
            Sprite b[2] = {{12, 12, 176, 46, wide}, {6, 3, 180, 50, std::vector<uint8_t>(6 * 3)}};
            for (size_t i = 0; i < a[1].bytes.size(); i++) a[1].bytes[i] = uint8_t(1 + i % 14);
            for (size_t i = 0; i < b[1].bytes.size(); i++) b[1].bytes[i] = uint8_t(2 + i % 13);
            put_sprites(s, {{n, a}, {23, b}});
            for (const Sprite* sp : {a, b})
                for (size_t i = 0; i < sp[1].bytes.size(); i++)
                    want.set(sp[1].x + int(i % sp[1].n), sp[1].y + int(i / sp[1].n), sp[1].bytes[i]);
        }
        s.m.set_ds_word(ds::overlay_sprite_file, 0x0000);
        s.m.set_ds_word(uint16_t(ds::overlay_sprite_file + 2), 0x7800);
        s.m.set_ds_word(ds::sprite_remap_flag, remap);
        ASSERT_TRUE(s.m.call(Rid::show_draw_overlay_sprites, {n}).returned);
        expect_picture(want, "sprites");
        save_png(want, "overlay_sprites_remap" + std::to_string(remap));

        // Without the picture slot's file nothing is drawn.
        paint_ground(SCREEN);
        s.m.set_ds_word(uint16_t(ds::overlay_sprite_file + 2), 0);
        ASSERT_TRUE(s.m.call(Rid::show_draw_overlay_sprites, {n}).returned);
        expect_picture(backdrop, "no file");
    }
}

// The round card at its place with the number after it: one digit at its
// own place for 1 to 9; for 10 to 19 the units digit at (160, 79) and the
// digit 1 at its place.
TEST(TandyPresentation, RoundCardWithItsNumber) {
    const int CARD_X = 100, CARD_Y = 70, DIGIT_X = 150, DIGIT_Y = 79;
    for (uint16_t number : {uint16_t(7), uint16_t(14)}) {
        SCOPED_TRACE(number);
        Stage s;
        Picture want = snapshot(SCREEN);
        const std::vector<uint8_t> card = bytes_of(24, 20, 5);
        uint16_t at = 0;
        s.far_at(uint16_t(ds::round_digit_pictures + 4 * 10), at);
        at = put_rle_rows(s.m, PICTURES, at, 24, 20, int16_t(CARD_X), int16_t(CARD_Y), card);
        std::vector<std::vector<uint8_t>> digits;
        for (uint16_t d = 0; d < 10; d++) {
            digits.push_back(bytes_of(3, 8, uint8_t(17 * d + 1)));
            s.far_at(uint16_t(ds::round_digit_pictures + 4 * d), at);
            at = put_rle_rows(s.m, PICTURES, at, 3, 8, int16_t(DIGIT_X), int16_t(DIGIT_Y), digits.back());
        }
        put_rows(want, CARD_X, CARD_Y, 24, card);
        if (number > 9) put_rows(want, 160, 79, 3, digits[number % 10]);
        put_rows(want, DIGIT_X, DIGIT_Y, 3, digits[number > 9 ? 1 : number]);
        ASSERT_TRUE(s.m.call(Rid::show_draw_round_caption, {number}).returned);
        expect_picture(want, "round " + std::to_string(number));
        save_png(want, "round_card_" + std::to_string(number));
    }
}

// The message line and the text band are cleared with the whole panel
// colour word: the fill paints its high byte on even rows, its low byte on
// odd ones.
TEST(TandyPresentation, ClearedLinesTakeBothBytesOfThePanelColour) {
    struct Case {
        Rid id;
        bool forced;  // takes the force flag
        int x, y, w, h;
    };
    const Case cases[] = {{Rid::show_expire_message_line, true, 24, 150, 288, 9},
                          {Rid::show_clear_text_band, false, 0, 160, 320, 40}};
    for (const Case& c : cases) {
        M m;
        prepare_screen(m);
        m.set_ds_word(ds::colour_panel, 0x7712);
        m.set_ds_word(ds::bout_grid_mode, 0);
        Picture want = snapshot(SCREEN);
        fill_word(want, c.x, c.y, c.w, c.h, 0x7712);
        ASSERT_TRUE((c.forced ? m.call(c.id, {uint16_t(1)}) : m.call(c.id)).returned);
        expect_picture(want, "rows " + std::to_string(c.y) + ".." + std::to_string(c.y + c.h - 1));
    }
}

}  // namespace JABWELL_TEST_ID
