// The EGA program's fight presentation drawn on its renderer: the message
// line's band, the overlay sprites masked or colour-translated, the reveal
// in its eight steps or cut short by fire, and the program's own choices
// (the captions' colour, the plane mask of the replay window's buffer).
// Pictures are checked through the planar frame builder and the test's
// card against references built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t PICTURES = 0x6C00;        // the test's pictures, one per 100h bytes
constexpr uint16_t CONTEXT_SEG = 0x6B00;     // a DrawContext whose first words point at a picture

void fill(Picture& p, int x, int y, int w, int h, uint8_t c) {
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) p.at(x + i, y + j) = c;
}

// A run-length picture of w bytes by h rows at (x, y): one pass into the
// planes `planes`, every byte `value`.
void put_rle(M& m, uint16_t off, uint16_t w, uint16_t h, int16_t x, int16_t y, uint8_t planes, uint8_t value) {
    const uint16_t words[6] = {w, h, 0, 0, uint16_t(x), uint16_t(y)};
    for (int i = 0; i < 6; i++) m.poke_word(PICTURES, uint16_t(off + 2 * i), words[i]);
    m.poke(PICTURES, uint16_t(off + 12), {planes, 0, 0, 0});
    m.poke(PICTURES, uint16_t(off + 16), {uint8_t(w * h), value, 0});
}
// The same picture for the colour-translating drawer: w pixels a row, every
// pixel index v.
void put_remapped(M& m, uint16_t off, uint16_t w, uint16_t h, int16_t x, int16_t y, uint8_t v) {
    const uint16_t words[6] = {w, 99, 0, 0, uint16_t(x), uint16_t(y)};
    for (int i = 0; i < 6; i++) m.poke_word(PICTURES, uint16_t(off + 2 * i), words[i]);
    m.poke(PICTURES, uint16_t(off + 16), {uint8_t(w * h), v, 0});
}
// The renderer's code-segment and data tables for both drawers: the lowest
// plane first; index v translates to v & 15 on even pixels and v >> 4 on odd.
void put_tables(Bench& b) {
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_plane_word + m), {uint8_t(2 * p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_planes_left + m), {uint8_t(~(1 << p))});
    }
    for (int v = 0; v < 256; v++) b.m.poke(0x6D00, uint16_t(0xFF00 + v), {uint8_t((v & 15) << 4 | v >> 4)});
    ASSERT_TRUE(b.m.call(Rid::gfx_set_dither_tables_ega, {Far{0xFF00, 0x6D00}}).returned);
    uint16_t at = Ega::ds::gfx_remap_part_masks;
    for (int p = 0; p < 6; p++)
        for (int n = 0; n < 8 - p; n++) b.m.poke(Ega::dgroup, at++, {uint8_t((0xFF >> p) & ~(0xFF >> (p + n)))});
}

// Overlay sprite 4 and its companion 23: with the remap flag clear each is
// cut out by its mask and ORed in; with it set the images alone are drawn
// through the colour translation, so the wider masks leave no trace.
TEST(EgaPresentation, OverlaySpritesMaskedOrTranslated) {
    for (uint16_t remap : {0, 1}) {
        Bench b;
        put_tables(b);
        b.paint_ground(0);
        const uint16_t n = 4;
        auto slot = [&](uint16_t table, uint16_t k, uint16_t off) {
            b.m.set_ds_dword(uint16_t(table + 4 * k), uint32_t(PICTURES) << 16 | off);
        };
        slot(Ega::ds::overlay_sprite_masks, n, 0x0000), slot(Ega::ds::overlay_sprite_pictures, n, 0x0100);
        slot(Ega::ds::overlay_sprite_masks, 23, 0x0200), slot(Ega::ds::overlay_sprite_pictures, 23, 0x0300);
        Picture want = ground_picture();
        if (remap == 0) {
            put_rle(b.m, 0x0000, 3, 10, 40, 20, 0x0F, 0x00);   // mask: the box cleared
            put_rle(b.m, 0x0100, 2, 8, 48, 21, 0x05, 0xFF);    // image: colour 5 inside it
            put_rle(b.m, 0x0200, 2, 6, 200, 100, 0x0F, 0x0F);  // the companion's mask keeps the right half
            put_rle(b.m, 0x0300, 2, 6, 200, 100, 0x0A, 0xF0);  // and ORs 10 into the left half
            fill(want, 40, 20, 24, 10, 0);
            fill(want, 48, 21, 16, 8, 5);
            for (int j = 0; j < 6; j++)
                for (int i = 0; i < 16; i++) {
                    uint8_t& c = want.at(200 + i, 100 + j);
                    c = uint8_t(((i & 7) < 4 ? 0 : c) | ((i & 7) < 4 ? 10 : 0));
                }
        } else {
            put_rle(b.m, 0x0000, 6, 20, 32, 16, 0x0F, 0x00);   // masks that would clear more
            put_remapped(b.m, 0x0100, 16, 7, 48, 21, 0x55);  // 112 pixels: one run
            put_rle(b.m, 0x0200, 6, 20, 192, 96, 0x0F, 0x00);
            put_remapped(b.m, 0x0300, 12, 5, 203, 100, 0xAA);
            fill(want, 48, 21, 16, 7, 5);
            fill(want, 203, 100, 12, 5, 10);
        }
        b.m.set_ds_dword(Ega::ds::overlay_sprite_file, 0x70000000);
        b.m.set_ds_word(Ega::ds::sprite_remap_flag, remap);
        ASSERT_TRUE(b.m.call(Rid::show_draw_overlay_sprites, {n}).returned);
        b.expect_page(0, want, "overlay_sprites_remap" + std::to_string(remap));

        // Without the picture slot's archive nothing is drawn.
        b.paint_ground(0);
        b.m.set_ds_dword(Ega::ds::overlay_sprite_file, 0);
        ASSERT_TRUE(b.m.call(Rid::show_draw_overlay_sprites, {n}).returned);
        b.expect_page(0, ground_picture(), "overlay_sprites_none" + std::to_string(remap));
    }
}

// The message line: posting clears the band x 24-311, y 150-158 in the
// panel colour before the text; an old message is cleared again, a young
// one is left; with the panel off the screen nothing is drawn.
TEST(EgaPresentation, MessageLineBand) {
    Bench b;
    b.paint_ground(0);
    SharedCallLog log;
    watch(b.m, log, Rid::surf_select_screen, "");  // the test's page 0 stays current
    watch(b.m, log, Rid::gfx_set_text_colors, "ww");
    watch(b.m, log, Rid::game_print_outlined, "wnn");
    b.m.set_ds_word(Ega::ds::colour_panel, 0x0309);
    b.m.set_ds_word(uint16_t(Ega::ds::bout_message_texts + 4), 0x7100);
    b.m.set_ds_word(uint16_t(Ega::ds::bout_message_x + 2), 77);
    b.m.set_ds_word(uint16_t(Ega::ds::bout_colour_opponent), 0x000C);
    b.m.set_ds_word(Ega::ds::tick_stamp, 0xFFC0);
    ASSERT_TRUE(b.m.call(Rid::show_post_message_line, {uint16_t(1), uint16_t(2)}).returned);
    Picture want = ground_picture();
    fill(want, 24, 150, 288, 9, 9);
    b.expect_page(0, want, "message_posted");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"surf_select_screen()", "gfx_set_text_colors(000C,0000)",
                                                   "game_print_outlined(7100,77,150)"}));
    EXPECT_EQ(b.m.ds_word(Ega::ds::bout_message_line_side), 1);
    EXPECT_EQ(b.m.ds_word(Ega::ds::bout_message_line_stamp), 0xFFC0);

    struct Case {
        uint16_t ticks, grid;
        bool cleared;
    };
    for (const Case& c : {Case{0x0024, 0, false}, Case{0x0025, 0, true}, Case{0x0025, 1, false}}) {
        b.paint_ground(0);
        b.m.set_ds_word(Ega::ds::tick_stamp, c.ticks);  // 100 and 101 counts on, across the wrap
        b.m.set_ds_word(Ega::ds::bout_grid_mode, c.grid);
        ASSERT_TRUE(b.m.call(Rid::show_expire_message_line, {uint16_t(0)}).returned);
        Picture w = ground_picture();
        if (c.cleared) fill(w, 24, 150, 288, 9, 9);
        b.expect_page(0, w, "message_expiry_" + std::to_string(c.ticks) + "_" + std::to_string(c.grid));
    }
}

// A bitmap for the reveal's and the plain drawer's format: w bytes by h
// rows at (x, y), one block into all four planes.
constexpr uint16_t REVEAL_W = 4, REVEAL_H = 26;
constexpr int16_t REVEAL_X = 64, REVEAL_Y = 40;
uint8_t reveal_byte(int k) { return uint8_t(k * 37 + (k >> 3) * 11 + 0x5A); }
void put_reveal_tables(Bench& b) {
    constexpr uint8_t PASS_ROWS[12] = {5, 0, 9, 2, 11, 7, 1, 10, 4, 8, 3, 6};
    constexpr uint8_t MASKS[8] = {0x80, 0x08, 0x40, 0x04, 0x20, 0x02, 0x10, 0x01};
    for (int k = 0; k < 12; k++) b.m.poke(b.cs, uint16_t(Ega::cs::gfx_reveal_pass_rows + k), {PASS_ROWS[k]});
    for (int k = 0; k < 8; k++) b.m.poke(b.cs, uint16_t(Ega::cs::gfx_reveal_masks + k), {MASKS[k]});
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke_word(b.cs, uint16_t(Ega::cs::gfx_plane_pick + 2 * m), uint16_t(p << 8 | 1 << p));
        b.m.poke_word(b.cs, uint16_t(Ega::cs::gfx_plane_handlers + 2 * m), 0x5234);
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_index_table_ega + m), {uint8_t(p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_bit_table_ega + m), {uint8_t(1 << p)});
    }
    for (int p = 0; p < 4; p++) {
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_keep_table_ega + p), {uint8_t(~(1 << p))});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_mask_table_ega + p), {uint8_t(1 << p)});
    }
    const uint16_t words[6] = {REVEAL_W, REVEAL_H, 0, 0, uint16_t(REVEAL_X), uint16_t(REVEAL_Y)};
    for (int i = 0; i < 6; i++) b.m.poke_word(PICTURES, uint16_t(2 * i), words[i]);
    b.m.poke(PICTURES, 12, {0x0F, 0, 0, 0});
    for (int k = 0; k < REVEAL_W * REVEAL_H; k++) b.m.poke(PICTURES, uint16_t(16 + k), {reveal_byte(k)});
    b.m.poke_word(CONTEXT_SEG, 0, 0x0000), b.m.poke_word(CONTEXT_SEG, 2, PICTURES);
    b.m.set_ds_dword(Ega::ds::current_offscreen_buffer, uint32_t(CONTEXT_SEG) << 16);
}
Picture revealed() {
    Picture p = ground_picture();
    for (int r = 0; r < REVEAL_H; r++)
        for (int i = 0; i < 8 * REVEAL_W; i++)
            p.at(REVEAL_X + i, REVEAL_Y + r) = ((reveal_byte(r * REVEAL_W + i / 8) >> (7 - (i & 7))) & 1) ? 15 : 0;
    return p;
}

// The back buffer's picture reaches the screen whole: after eight steps 5
// ticks apart, or at once when fire ends a pause (AX 1). With the
// no-back-buffer flag the main module's wait stands in and AX is 0.
TEST(EgaPresentation, RevealInEightStepsOrCutShort) {
    struct Case {
        uint16_t no_back_buffer;
        int fire_at;  // the pause that fire ends, -1 none
        size_t steps;
        uint16_t ax;
    };
    for (const Case& c : {Case{0, -1, 8, 0}, Case{0, 0, 1, 1}, Case{0, 5, 6, 1}, Case{1, -1, 0, 0}}) {
        Bench b;
        put_reveal_tables(b);
        b.paint_ground(0);
        SharedCallLog log;
        watch(b.m, log, Rid::surf_select_screen, "");
        Fake& wait = watch(b.m, log, Rid::ui_wait_fire_or_timeout, "d");
        int pauses = 0;
        wait.action = [&] {
            log.lines.push_back("pause");
            cpu_regs.AX = pauses++ == c.fire_at ? 1 : 0;
        };
        watch(b.m, log, Rid::game_show_screen_until_fire, "n");
        log.answers["game_show_screen_until_fire"] = {1};  // fire ended its wait
        b.m.set_ds_word(Ega::ds::alt_buffer_mode, c.no_back_buffer);
        CallResult r = b.m.call(Rid::show_reveal_screen);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(size_t(pauses), c.steps);
        const std::string name = "reveal_" + std::to_string(c.no_back_buffer) + "_" + std::to_string(c.fire_at + 1);
        if (c.no_back_buffer) {
            EXPECT_EQ(log.lines, (std::vector<std::string>{"surf_select_screen()", "game_show_screen_until_fire(0)"}));
            b.expect_page(0, ground_picture(), name);
        } else {
            b.expect_page(0, revealed(), name);
        }
    }
}

// The program's own choices: captions typed centred take the caption colour
// DS:678A, not the title lines' DS:677A; the replay window's buffer is made
// with all four planes.
TEST(EgaPresentation, CaptionColourAndTheWindowsPlanes) {
    M m;
    SharedCallLog log;
    m.set_ds_word(Ega::ds::bout_colour_heading, 0x0011);
    m.set_ds_word(Ega::ds::colour_frame, 0x0022);
    m.fake(Rid::surf_text_width).action = [] { cpu_regs.AX = 100; };
    watch(m, log, Rid::show_text_over_frame, "wnnnwn");
    ASSERT_TRUE(m.call(Rid::show_text_centered_timed, {uint16_t(0x1000), uint16_t(175), uint16_t(0)}).returned);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"show_text_over_frame(1000,110,175,0,0022,1)"}));

    M r;
    Fake& create = r.fake(Rid::surf_create_buffer);
    create.action = [] { cpu_exit_program(0); };  // the window's creation is all this case looks at
    r.fake(Rid::gfx_draw_rle_bitmap);
    r.fake(Rid::surf_select_back_buffer);
    for (Rid id : {Rid::surf_free_back_buffer, Rid::front_release_picture_slot, Rid::front_load_picture,
                   Rid::game_load_song})
        r.fake(id);
    r.call(Rid::show_phrase_text_screen);
    ASSERT_EQ(create.count(), 1u);
    EXPECT_EQ(create.arg(0, 0), 160);
    EXPECT_EQ(create.arg(0, 1), 102);
    EXPECT_EQ(create.arg(0, 2), 15);
}

}  // namespace JABWELL_TEST_ID
