// The ranking list around a rank outside 1 to 51 (a malformed career
// entry): the rank is read as the nearest, so the list, the preview and the
// opponent copied read only the roster's fifty records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

// Runs the career ranking screen once for each bad rank byte, in each of the four programs, with
// its listed calls faked or logged. The roster load is faked to hand over a roster laid out in
// memory, and the first choice leaves the screen. The checks then use the logged calls and the
// data segment as the screen left it.
JABWELL_PROGRAMS(CareerRankingMends, Vga, Ega, Cga, Tandy);

constexpr uint16_t ROSTER = 0x5000;  // the test's own place

TYPED_TEST(CareerRankingMends, ARankOutside1To51ReadsOnlyTheRoster) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint8_t rank;
        const char* pose;  // as rank 1 and rank 51 show it
        size_t rows;       // opponent rows, the player's own row among them
    };
    // Records are 136 bytes, so offset 0088 is record 1, the opponent just below rank 1, and 1A08
    // (6664 = 49 * 136) is record 49, the last. 52 is the first rank past the range and 255 the
    // largest a byte holds.
    for (const Case& c : {Case{0, "career_set_preview_pose(1,5000:0088)", 6},
                          Case{52, "career_set_preview_pose(1,5000:1A08)", 3},
                          Case{255, "career_set_preview_pose(1,5000:1A08)", 3}}) {
        GameMachine<P> m;
        SharedCallLog log;
        m.poke(P::dgroup, uint16_t(P::ds::side_profile + 29), {c.rank});
        m.poke(P::dgroup, P::ds::weight_limits, {120, 140, 160, 180});
        m.poke(P::dgroup, uint16_t(P::ds::side_profile + 26), {50});
        // The first byte of each record is its own index, so a copied record shows which one it
        // came from.
        for (uint16_t k = 0; k < 50; k++) m.poke(ROSTER, uint16_t(136 * k), {uint8_t(k)});
        for (uint16_t k = 0; k < 50; k++) m.set_ds_word(uint16_t(P::ds::opponent_flags + 2 * k), 1);
        m.poke_word(0x4800, 0, 0), m.poke_word(0x4800, 2, 0x4810);  // the preview's context and bitmap
        // Leaving at the first choice keeps the list to one drawing; another would add its rows to
        // the count below.
        log.answers["ui_take_choice"] = {4};                        // leave
        // Stands in for the load: it stores the roster's far pointer, offset word then segment
        // word, and AX = 0 reports success.
        WATCH_SHARED(m, log, Rid, career_load_file_checked, "", [&m] {
            m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), ROSTER);
            cpu_regs.AX = 0;
        });
        // The far pointer comes back in DX:AX as 4800:0000, where the two words poked above lie.
        WATCH_SHARED(m, log, Rid, surf_create_buffer, "nn", [] { cpu_regs.DX = 0x4800, cpu_regs.AX = 0; });
        WATCH_SHARED(m, log, Rid, career_draw_opponent_row, "nnnn");
        for (auto [id, args] : {std::pair{Rid::career_set_preview_pose, "nf"},
                                {Rid::ui_take_choice, ""}, {Rid::input_key_down, "w"}})
            watch(m, log, id, args);
        for (Rid id : {Rid::ui_random_below, Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::front_load_picture,
                       Rid::surf_select_context, Rid::gfx_draw_bitmap_at, Rid::surf_select_back_buffer,
                       Rid::gfx_clear_clip_window, Rid::gfx_draw_rle_bitmap_clipped, Rid::career_draw_boxer_panel,
                       Rid::ui_begin_screen, Rid::ui_mouse_set_range, Rid::career_print_control_name,
                       Rid::show_reveal_screen, Rid::surf_free_back_buffer, Rid::front_release_picture_slot,
                       Rid::surf_create_back_buffer, Rid::draw3d_set_view_layout, Rid::fight_pause_on,
                       Rid::gfx_set_clip_window, Rid::gfx_set_text_colors, Rid::rtl_itoa, Rid::mod_draw_frame,
                       Rid::surf_select_screen, Rid::surf_copy_back_buffer_rects, Rid::front_clip_full_screen,
                       Rid::draw3d_screen_frame, Rid::ui_event_loop, Rid::ui_end_screen, Rid::fight_pause_off,
                       Rid::res_release, Rid::ui_draw_text_in_field, Rid::ui_fire_pressed, Rid::mem_free,
                       Rid::sys_mono_printf, Rid::career_notice_dialog})
            m.fake(id);
        ASSERT_TRUE(m.call(Rid::career_ranking_screen).returned);
        std::vector<std::string> poses;
        size_t rows = 0;
        for (const std::string& l : log.lines) {
            if (l.rfind("career_set_preview_pose(", 0) == 0) poses.push_back(l);
            rows += l.rfind("career_draw_opponent_row(", 0) == 0;
        }
        // Comparing the whole list also checks that the pose was set exactly once.
        EXPECT_EQ(poses, std::vector<std::string>{c.pose}) << int(c.rank);
        EXPECT_EQ(rows, c.rows) << int(c.rank);
        // The opponent's record follows the player's 136 bytes, and its first byte is the roster
        // index written above.
        EXPECT_LT(m.byte(P::dgroup, uint16_t(P::ds::side_profile + 136)), 50) << "the opponent copied is a roster record";
        // The stored index counts from 0, so 49 is the last valid one.
        EXPECT_LT(m.ds_word(P::ds::opponent_index), 50u);
    }
}

}  // namespace JABWELL_TEST_ID
