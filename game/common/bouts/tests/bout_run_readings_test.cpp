// A demonstration's cameras follow the fight clock from the first frame
// above 20000: camera (clock - 20000) / 5000 + 1; at 20000 itself the
// still camera stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutRunReadings, Vga, Ega, Cga, Tandy);

// Every callee of the driver, each answering 0 unless the test says otherwise.
template <class P>
void watch_every_callee(GameMachine<P>& m, SharedCallLog& log) {
    using Rid = typename P::Rid;
    for (Rid id : {
        Rid::bout_between_rounds_panel, Rid::bout_camera_keys, Rid::bout_draw_button_row,
        Rid::bout_draw_caption_bar, Rid::bout_draw_panel_numbers, Rid::bout_draw_two_texts,
        Rid::bout_enable_menu_entries, Rid::bout_fight_frame, Rid::bout_final_panel,
        Rid::bout_frame_view_a, Rid::bout_in_fight_menu, Rid::bout_show_overlay_view,
        Rid::bout_timed_overlay, Rid::cam_render_view, Rid::cam_select_loop, Rid::cam_set_mode,
        Rid::cam_set_view_flag, Rid::ctl_request_resync, Rid::ctl_set_step,
        Rid::draw3d_compose_scene, Rid::draw3d_set_view_layout, Rid::fight_init,
        Rid::fight_leave_replay, Rid::fight_pause_off, Rid::fight_pause_on,
        Rid::fight_set_phase, Rid::fight_start_round, Rid::front_load_file_or_prompt,
        Rid::front_load_picture, Rid::front_release_picture_slot, Rid::front_select_boxer_data,
        Rid::game_draw_stats_panel, Rid::game_load_and_play_effect, Rid::gfx_draw_bitmap_fast,
        Rid::gfx_draw_rle_bitmap, Rid::gfx_fill_rect, Rid::input_flush_bios_keys,
        Rid::input_key_down, Rid::input_shutdown, Rid::mem_free,
        Rid::scene_prerender_background, Rid::scene_set_update, Rid::show_announcements,
        Rid::show_expire_message_line, Rid::show_phrase_text_screen,
        Rid::show_pre_fight_sequence, Rid::show_reveal_screen, Rid::show_scene_with_sprites,
        Rid::snd_link_samples, Rid::snd_music_finished, Rid::snd_pause, Rid::snd_resume,
        Rid::surf_create_back_buffer, Rid::surf_free_back_buffer, Rid::surf_select_back_buffer,
        Rid::surf_select_screen, Rid::surf_set_redraw_flags, Rid::sys_load_file_into,
        Rid::timer_wait_ticks, Rid::ui_begin_screen, Rid::ui_enable_widget, Rid::ui_end_screen,
        Rid::ui_event_loop, Rid::ui_fire_pressed, Rid::ui_load_overlay_picture})
        watch(m, log, id, "n");
}

// Every callee watched, the music over at once, and the first in-fight
// menu ending the bout with a result.
template <class P>
void watch_a_bout_the_first_menu_ends(GameMachine<P>& m, SharedCallLog& log) {
    watch_every_callee(m, log);
    log.answers["snd_music_finished"] = {1};
    log.answers["bout_in_fight_menu"] = {1};
    watch(m, log, P::Rid::bout_in_fight_menu, "", [&m] { m.set_ds_word(P::ds::bout_result, 7); });
}

// The driver's frame is five words; the fifth takes the between-rounds
// panel's answer (BP-10), which the next round's start finds there.
TYPED_TEST(BoutRunReadings, ThePanelsAnswerIsKeptInTheFifthFrameWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    GameMachine<P> m;
    SharedCallLog log;
    watch_a_bout_the_first_menu_ends(m, log);
    log.answers["bout_between_rounds_panel"] = {0x0042};
    std::vector<uint16_t> seen;  // BP and BP-10 at the round's start
    watch(m, log, Rid::fight_start_round, "", [&seen] {
        seen.push_back(cpu_regs.BP);
        seen.push_back(cpu_read_word(cpu_regs.SS, uint16_t(BP - 10)));
    });
    ASSERT_TRUE(m.call(P::Rid::bout_run_fight).returned);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], BP);
    EXPECT_EQ(seen[1], 0x0042);
}

// The loop head's two tests after the replay's end: a halted round skips
// the first-round flag's test (its CMP and JNZ, two); then the decided
// bout's test (two), and its flag's store with PUSH CS and the CALL of the
// final panel, or the PUSH CS and CALL of the button row.
TYPED_TEST(BoutRunReadings, AHaltedRoundSkipsTheFirstRoundsTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        uint16_t halted, decided;
        Rid next;
        uint64_t charge;
    };
    const Case cases[] = {
        {"halted and decided", 1, 1, Rid::bout_final_panel, 2 + 2 + 1 + 2},
        {"halted between rounds", 1, 0, Rid::bout_draw_button_row, 2 + 2 + 2},
        {"before the first round", 0, 0, Rid::bout_draw_button_row, 4 + 2 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        SharedCallLog log;
        watch_a_bout_the_first_menu_ends(m, log);
        log.answers["bout_between_rounds_panel"] = {0xFFFF};
        m.set_ds_word(P::ds::action_halted, c.halted);
        m.set_ds_word(P::ds::halt_word, c.decided);
        uint64_t replay = 0, next = 0;
        watch(m, log, Rid::fight_leave_replay, "", [&replay] {
            if (replay == 0) replay = cpu_cycles;
        });
        watch(m, log, c.next, "n", [&next] {
            if (next == 0) next = cpu_cycles;
        });
        ASSERT_TRUE(m.call(P::Rid::bout_run_fight).returned);
        ASSERT_NE(replay, 0u);
        ASSERT_NE(next, 0u);
        EXPECT_EQ(next - replay, c.charge);
    }
}

TYPED_TEST(BoutRunReadings, DemonstrationCamerasStartAbove20000) {
    using P = TypeParam;
    using V = std::vector<std::string>;
    struct Case {
        int32_t clock;
        V cameras;
    };
    const Case cases[] = {
        {19999, {"cam_render_view(10)"}},
        {20000, {"cam_render_view(10)"}},
        {20001, {"cam_render_view(10)", "cam_render_view(1)"}},
        {25000, {"cam_render_view(10)", "cam_render_view(2)"}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        SharedCallLog log;
        // Every callee answers 0 but the real long division; fire ends the
        // demonstration at its first pass.
        watch_every_callee(m, log);
        log.answers["ui_fire_pressed"] = {1};
        log.answers["snd_music_finished"] = {1};
        m.set_ds_word(P::ds::session_state, 1);  // a demonstration
        m.set_ds_dword(P::ds::fight_clock, uint32_t(c.clock));
        ASSERT_TRUE(m.call(P::Rid::bout_run_fight).returned) << c.clock;
        V cameras;
        for (const std::string& l : log.lines)
            if (l.rfind("cam_render_view(", 0) == 0) cameras.push_back(l);
        ASSERT_GE(cameras.size(), c.cameras.size()) << c.clock;
        EXPECT_EQ(V(cameras.begin(), cameras.begin() + long(c.cameras.size())), c.cameras) << c.clock;
    }
}

}  // namespace JABWELL_TEST_ID
