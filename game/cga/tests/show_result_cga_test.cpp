// The CGA program's phrase text screen drawn by its own renderer: the
// background and the drawn picture of picture 17, the arena frame of
// picture 18 with its first image beside its mirror, the replay window's
// area grabbed into its buffer, and after the replay the window blanked in
// the text colour with its top rows put back on the screen. The composed
// back buffer is compared byte by byte, the screen also through the CGA
// frame builder, both against pictures laid out here from the bitmaps'
// bytes. The lines' texts are the print routines' (faked).
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/cga/tests/cga_pictures.h"
#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using d = Cga::ds;

// The test's own places: the back buffer (a whole screen of 80-byte rows
// after its header, its context at 4F00:0000), the replay window's context
// and bitmap, and the two pictures' images.
constexpr Surface BACK{0x5000, 16, 80, 200, SURFACE_ROW_TABLE, false};
constexpr uint16_t VIEW_CONTEXT_SEG = 0x4E00, VIEW_BITMAP_SEG = 0x4C00;
constexpr uint16_t FRAME_SEG = 0x7000, ARENA_SEG = 0x7800;

uint8_t replayed(int i, int j) { return uint8_t(i * 3 + j * 7 + 1); }

constexpr Picture BACKGROUND{30, 40, 40, 20, 0x10}, DRAWN{10, 20, 248, 170, 0x40};
// Backdrop row 2 names images 9, 4, 7, 1: 9 fills the window's left half and
// is mirrored into its right, 4 lies inside the window, 7 across its edge, 1 outside.
constexpr uint16_t ROW[4] = {9, 4, 7, 1};
constexpr uint16_t ARENA_AT[4] = {0x0000, 0x1000, 0x2000, 0x3000};
constexpr Picture ARENA[4] = {{20, 102, 80, 71, 0x21}, {8, 12, 120, 100, 0x52}, {5, 30, 232, 60, 0x63},
                                {4, 8, 8, 190, 0x74}};
constexpr uint16_t BLANK = 0x1BE4;  // the text colour word: 1B on even rows, E4 on odd

struct Screen {
    M m;
    std::vector<std::string> lines;
    std::deque<uint16_t> draws{3, 0};  // picture 4 of 17; the replay's tail of 50 ticks
    Image composed{BACK, {}}, grabbed{BACK, {}};

    Screen() {
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_pixel_reversal(m);
        for (int y = 0; y < BACK.rows; y++) m.poke_word(code_seg(), uint16_t(BACK.row_table + 2 * y), BACK.row(y));
        paint_ground(m, BACK);
        put_header(m, BACK.seg, 0, 80, 200, 0, 0);
        m.poke_word(VIEW_CONTEXT_SEG, 0, 0), m.poke_word(VIEW_CONTEXT_SEG, 2, VIEW_BITMAP_SEG);
        put_header(m, VIEW_BITMAP_SEG, 0, 40, 102, 0, 0);

        put_rle(m, FRAME_SEG, 0x0000, BACKGROUND);
        put_rle(m, FRAME_SEG, 0x2000, DRAWN);
        m.set_ds_dword(d::show_frame_images, uint32_t(FRAME_SEG) << 16);
        m.set_ds_dword(uint16_t(d::show_frame_images + 4 * 4), uint32_t(FRAME_SEG) << 16 | 0x2000);
        for (int i = 0; i < 4; i++) {
            put_raw(m, ARENA_SEG, ARENA_AT[i], ARENA[i]);
            m.set_ds_dword(uint16_t(d::show_backdrop_images + 4 * ROW[i]), uint32_t(ARENA_SEG) << 16 | ARENA_AT[i]);
            m.set_ds_word(uint16_t(d::show_backdrops + 16 + 2 * i), ROW[i]);
        }
        m.set_ds_word(d::overlay_number, 2);
        m.set_ds_word(d::bout_result, 5);  // two fixed lines
        m.set_ds_word(d::sprite_remap_flag, 1);
        m.set_ds_word(d::ui_text_colour, BLANK);
        m.set_ds_dword(d::round_time_limit, 180000);
        m.set_ds_dword(d::fight_clock, 175000);  // the replay loop ends at its first test

        for (Rid id : {Rid::surf_free_back_buffer, Rid::front_release_picture_slot, Rid::front_load_picture,
                       Rid::game_load_song, Rid::surf_select_text_state, Rid::gfx_set_text_colors, Rid::fight_set_phase,
                       Rid::fight_enter_replay, Rid::fight_run_until, Rid::fight_pause_on, Rid::fight_tick,
                       Rid::fight_pause_off, Rid::timer_set_deadline, Rid::surf_set_redraw_flags,
                       Rid::fight_leave_replay, Rid::input_flush_bios_keys, Rid::ui_show_picture_with_palette,
                       Rid::res_release, Rid::gfx_clear_clip_window, Rid::show_reveal_screen,
                       Rid::front_free_picture_slot})
            m.fake(id);
        m.fake(Rid::surf_select_back_buffer).action = [this] { select(m, BACK); };
        m.fake(Rid::surf_create_buffer).action = [] { cpu_regs.DX = VIEW_CONTEXT_SEG, cpu_regs.AX = 0; };
        m.fake(Rid::ui_random_below).action = [this] {
            cpu_regs.AX = draws.empty() ? 0 : draws.front();
            if (!draws.empty()) draws.pop_front();
        };
        m.fake(Rid::ui_fire_pressed).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
        Fake& print = m.fake(Rid::game_print_measured);
        print.action = [this, &print] {
            const auto& a = print.calls.back().args;
            lines.push_back(std::to_string(a[0]) + "@" + std::to_string(a[1]));
        };
        m.fake(Rid::surf_present_frame).action = [this] { composed = snapshot(m, BACK); };
        m.fake(Rid::draw3d_set_view_layout).action = [this] {
            grabbed = snapshot(m, Surface{VIEW_BITMAP_SEG, 16, 40, 102, 0, false});
        };
        // A frame of the replay draws into the window's bitmap and ends on the screen.
        m.fake(Rid::draw3d_screen_frame).action = [this] {
            for (int j = 0; j < 102; j++)
                for (int i = 0; i < 40; i++) m.poke(VIEW_BITMAP_SEG, uint16_t(16 + j * 40 + i), {replayed(i, j)});
            select(m, SCREEN);
        };
        m.budget = 50'000'000;
    }
};

TEST(CgaPhraseScreen, ComposedFrameGrabbedWindowAndBlankedView) {
    Screen s;
    const Image back_ground = snapshot(s.m, BACK), screen_ground = snapshot(s.m, SCREEN);
    ASSERT_TRUE(s.m.call(Rid::show_phrase_text_screen).returned);
    EXPECT_EQ(s.lines, (std::vector<std::string>{std::to_string(d::show_draw_a) + "@40",
                                                 std::to_string(d::show_draw_b) + "@52"}));

    // The back buffer: both pictures of 17, then the arena frame's images in order.
    Image want = back_ground;
    lay(want, BACKGROUND);
    lay(want, DRAWN);
    lay(want, ARENA[0]);
    lay(want, ARENA[0], 160, 71, true);
    for (int i = 1; i < 4; i++) lay(want, ARENA[i]);
    ASSERT_FALSE(s.composed.bytes.empty());
    EXPECT_EQ(first_difference(s.composed, want), -1);
    save_png(s.composed, "phrase_screen_composed");

    // The window's bitmap took the composed area at (80, 71) and records its place.
    ASSERT_FALSE(s.grabbed.bytes.empty());
    for (int j = 0; j < 102; j++)
        for (int k = 0; k < 160; k++)
            ASSERT_EQ(pixel_of(s.grabbed.bytes[size_t(16 + j * 40 + k / 4)], k), want.get(80 + k, 71 + j))
                << k << "," << j;
    EXPECT_EQ(s.m.word(VIEW_BITMAP_SEG, 8), 80);
    EXPECT_EQ(s.m.word(VIEW_BITMAP_SEG, 10), 71);

    // The screen: 159 by 100 pixels in the colour word's dither, then the
    // replay's top 16 rows put back through the clip window, which is the
    // whole screen again afterwards.
    Image screen = screen_ground;
    for (int y = 71; y < 171; y++)
        for (int x = 80; x < 239; x++) screen.set(x, y, pixel_of(uint8_t((y & 1) ? BLANK : BLANK >> 8), x));
    for (int y = 71; y < 87; y++)
        for (int x = 80; x < 240; x++) screen.set(x, y, pixel_of(replayed((x - 80) / 4, y - 71), x));
    expect_picture(s.m, screen, "the blanked view", "phrase_screen_blanked");
    for (auto [word, value] : {std::pair{8, 0}, {9, 200}, {13, 0}, {14, 320}})
        EXPECT_EQ(s.m.word(code_seg(), uint16_t(Cga::cs::ctx_current + 2 * word)), value) << word;
    // The mirrored image stays so in memory: its first row's first byte is the last one reversed.
    EXPECT_EQ(s.m.byte(ARENA_SEG, 16), reversed_pixels(picture_byte(ARENA[0].salt, ARENA[0].w - 1, 0)));
}

}  // namespace JABWELL_TEST_ID
