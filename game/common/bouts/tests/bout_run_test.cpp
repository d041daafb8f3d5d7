// The bout driver with its neighbours faked: a small fight engine (the clock
// advances a step each composed frame, a round starts and ends through the
// engine's own entries) behind the real fight frame, scripted panels, menu
// and keys. The callees' calls are logged in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutRun, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;

// A word as the call log shows it (CEA4).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

template <class P>
struct Bout {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    uint32_t step = 1000;                  // fight-clock units a composed frame
    std::set<uint16_t> held;               // keys down, by scan code
    std::function<void()> on_key_query;    // before each key test
    std::vector<uint16_t> menu;            // bout_in_fight_menu's answers; 1 confirms a stop
    size_t menu_passes = 0;
    Fake* phase_fake = nullptr;
    std::map<std::string, std::function<void()>> hook;

    explicit Bout(uint16_t rounds = 2, uint32_t limit = 3000) {
        m.budget = 3'000'000;
        m.set_ds_word(P::ds::rounds_per_bout, rounds);
        m.set_ds_dword(P::ds::round_time_limit, limit);
        m.set_ds_word(P::ds::sound_setting, 0);
        m.set_ds_word(P::ds::disk_set_index, 1);                                                         // disk set 1
        m.set_ds_word(P::ds::disk_table_a + 2, 0x000A), m.set_ds_word(P::ds::disk_table_b + 2, 0x000B);  // set 1
        m.set_ds_word(P::ds::pre_fight_song_name, 0x0300);  // the song's name: the test's own place
        m.set_ds_dword(P::ds::bout_fight_sound_bank, 0x40000010);  // the fight's bank
        m.set_ds_dword(P::ds::song_buffer, 0x41000000);
        m.set_ds_dword(P::ds::sample_buffer, 0x42000000);
        m.set_ds_dword(P::ds::effect_buffer, 0x43000000);
        m.set_ds_dword(P::ds::pre_fight_intro_sequences, 0x44000000);
        m.set_ds_dword(P::ds::pre_fight_intro_bank, 0x45000000);
        m.set_ds_dword(P::ds::bout_panel_pictures, 0x46000020);  // the fight panel's picture
        m.set_ds_dword(P::ds::bout_menu_picture, 0x47000030);  // the menu's picture
        m.set_ds_word(P::ds::bout_player_camera_mode, 3), m.set_ds_word(P::ds::auto_detail, 1);
        m.set_ds_word(P::ds::colour_panel, 0x0011);
        m.set_ds_word(P::ds::current_camera, 10), m.set_ds_word(P::ds::bout_selected_camera, 10);
        m.set_ds_word(P::ds::bout_winner, 0x5555);

        for (typename P::Rid id : {Rid::surf_create_back_buffer, Rid::show_pre_fight_sequence, Rid::snd_music_finished,
                       Rid::fight_pause_on, Rid::fight_leave_replay, Rid::bout_final_panel, Rid::bout_draw_button_row,
                       Rid::surf_set_redraw_flags, Rid::ui_load_overlay_picture, Rid::bout_draw_caption_bar,
                       Rid::surf_select_back_buffer, Rid::draw3d_compose_scene, Rid::surf_select_screen,
                       Rid::bout_draw_two_texts, Rid::ui_fire_pressed, Rid::cam_select_loop, Rid::snd_pause,
                       Rid::input_flush_bios_keys, Rid::input_shutdown, Rid::snd_resume, Rid::ctl_request_resync,
                       Rid::show_reveal_screen, Rid::show_announcements, Rid::show_phrase_text_screen,
                       Rid::surf_free_back_buffer, Rid::fight_pause_off, Rid::ui_event_loop, Rid::ui_end_screen,
                       Rid::bout_camera_keys})
            w(id, "");
        for (typename P::Rid id :
             {Rid::draw3d_set_view_layout, Rid::scene_set_update, Rid::cam_set_mode, Rid::front_load_picture,
              Rid::front_release_picture_slot, Rid::cam_render_view, Rid::bout_frame_view_a,
              Rid::scene_prerender_background, Rid::game_draw_stats_panel, Rid::ctl_set_step,
              Rid::game_load_and_play_effect, Rid::show_expire_message_line, Rid::show_scene_with_sprites,
              Rid::front_select_boxer_data, Rid::bout_between_rounds_panel, Rid::cam_set_view_flag,
              Rid::bout_enable_menu_entries})
            w(id, "n");
        w(Rid::front_load_file_or_prompt, "wn");
        w(Rid::ui_begin_screen, "wn");
        w(Rid::ui_enable_widget, "nn");
        w(Rid::timer_wait_ticks, "d");
        w(Rid::bout_timed_overlay, "nn");
        w(Rid::bout_draw_panel_numbers, "nnn");
        w(Rid::gfx_fill_rect, "nnnnw");
        w(Rid::gfx_draw_rle_bitmap, "f");
        w(Rid::gfx_draw_bitmap_fast, "f");
        w(Rid::mem_free, "f");
        w(Rid::snd_link_samples, "ff");
        w(Rid::sys_load_file_into, "wf", [] { cpu_regs.DX = 0x4800, cpu_regs.AX = 0x0004; });

        // The engine: fight_init, a round's start, the clock in each
        // composed frame, phase 4 halting the round and deciding the last.
        w(Rid::fight_init, "", [this] {
            m.set_ds_word(P::ds::round_counter, 0);
            m.set_ds_word(P::ds::action_halted, 0);
            m.set_ds_word(P::ds::halt_word, 0);
        });
        w(Rid::fight_start_round, "", [this] {
            m.set_ds_word(P::ds::round_counter, uint16_t(m.ds_word(P::ds::round_counter) + 1));
            m.set_ds_word(P::ds::action_halted, 0);
            m.set_ds_word(P::ds::fight_phase, 1);
            m.set_ds_dword(P::ds::fight_clock, 0);
        });
        w(Rid::draw3d_screen_frame, "", [this] {
            if (m.ds_word(P::ds::round_counter) != 0 && m.ds_word(P::ds::action_halted) == 0)
                m.set_ds_dword(P::ds::fight_clock, m.ds_dword(P::ds::fight_clock) + step);
        });
        Fake& phase = w(Rid::fight_set_phase, "n", [this] {
            const uint16_t n = phase_fake->calls.back().args[0];
            m.set_ds_word(P::ds::fight_phase, n);
            if (n != 4) return;
            m.set_ds_word(P::ds::action_halted, 1);
            if (m.ds_word(P::ds::round_counter) >= m.ds_word(P::ds::rounds_per_bout))
                m.set_ds_word(P::ds::halt_word, 1);
        });
        phase_fake = &phase;
        Fake& down = m.fake(Rid::input_key_down);
        down.action = [this, &down] {
            if (on_key_query) on_key_query();
            cpu_regs.AX = held.count(down.calls.back().args[0]) ? 1 : 0;
        };
        w(Rid::bout_in_fight_menu, "", [this] {
            cpu_regs.AX = menu_passes < menu.size() ? menu[menu_passes] : 0;
            menu_passes++;
            if (cpu_regs.AX == 1) {
                m.set_ds_word(P::ds::bout_result, 7);
                m.set_ds_word(P::ds::round_counter, std::max<uint16_t>(1, m.ds_word(P::ds::round_counter)));
            }
        });
        w(Rid::bout_show_overlay_view, "", [this] { m.set_ds_word(P::ds::bout_grid_mode, 0); });
    }
    // Watches a callee; hook[name] (the name the log shows) runs after its answer.
    Fake& w(Rid id, const char* args, std::function<void()> then = {}) {
        const std::string name = plain_routine_name(P::addr[size_t(id)].name);
        return watch(m, log, id, args, [this, name, then] {
            if (then) then();
            if (auto it = hook.find(name); it != hook.end()) it->second();
        });
    }
    void answers(const char* name, const std::vector<uint16_t>& a) { log.answers[name].assign(a.begin(), a.end()); }
    CallResult run() {
        CallStretches stretches(log);
        CallResult r = m.call(Rid::bout_run_fight);
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        return r;
    }
    size_t count(const std::string& line) const { return log.count(line); }
    // The log from the first line equal to `from` (inclusive), n lines.
    Lines from(const std::string& first, size_t n, size_t nth = 0) const {
        auto it = log.lines.begin();
        for (;; ++it) {
            it = std::find(it, log.lines.end(), first);
            if (it == log.lines.end() || nth-- == 0) break;
        }
        if (it == log.lines.end()) return {"<" + first + " not called>"};
        return Lines(it, it + long(std::min<size_t>(n, size_t(log.lines.end() - it))));
    }
    // Whether the lines occur in this order (others may come between).
    bool in_order(const Lines& want) const {
        size_t i = 0;
        for (const std::string& l : log.lines)
            if (i < want.size() && l == want[i]) i++;
        return i == want.size();
    }
    std::string dump() const {
        std::string s;
        for (const std::string& l : log.lines) s += l + "\n";
        return s;
    }
};

const Lines CLEAN_UP_TAIL = {"surf_free_back_buffer()", "front_release_picture_slot(16)",
                             "front_release_picture_slot(4)", "front_select_boxer_data(1)"};

// Set-up and clean-up by sound setting: the wait for the introduction's
// music, the song loaded after it, the introduction's sound blocks and the
// fight's samples at the end.
TYPED_TEST(BoutRun, SoundSettingDecidesTheMusicWaitTheFilesAndTheBlocksFreed) {
    using P = TypeParam;
    struct Case {
        uint16_t sound;
        bool waits, song, effect_freed, blocks_freed, samples, prerender;
    };
    for (const Case& c : {Case{0, true, true, true, true, true, true}, Case{3, true, false, false, true, false, false},
                          Case{6, false, false, false, false, false, false}}) {
        SCOPED_TRACE(c.sound);
        Bout<P> b(1);
        b.m.set_ds_word(P::ds::sound_setting, c.sound);
        b.answers("snd_music_finished", {0, 0, 1});
        b.answers("bout_final_panel", {0});
        const CallResult r = b.run();
        EXPECT_EQ(r.regs.AX, 0);
        const Lines head = b.from("surf_create_back_buffer()", 4);
        EXPECT_EQ(head, (Lines{"surf_create_back_buffer()", "draw3d_set_view_layout(1)", "fight_init()",
                               "show_pre_fight_sequence()"}));
        EXPECT_EQ(b.count("snd_music_finished()"), c.waits ? 3u : 0u);
        if (c.waits) {  // a frame after each "not finished", none after "finished"
            EXPECT_EQ(b.from("snd_music_finished()", 5),
                      (Lines{"snd_music_finished()", "draw3d_screen_frame()", "snd_music_finished()",
                             "draw3d_screen_frame()", "snd_music_finished()"}));
        }
        EXPECT_EQ(b.in_order({"front_load_file_or_prompt(0300,11)", "sys_load_file_into(0300,4100:0000)",
                              "snd_link_samples(4000:0010,4800:0004)", "fight_release_clock()"}),
                  c.song)
            << b.dump();
        EXPECT_EQ(b.count("mem_free(4300:0000)"), c.effect_freed ? 1u : 0u);
        EXPECT_EQ(b.count("mem_free(4400:0000)") + b.count("mem_free(4500:0000)"), c.blocks_freed ? 2u : 0u);
        EXPECT_EQ(b.m.ds_dword(P::ds::effect_buffer), c.effect_freed ? 0u : 0x43000000u);
        EXPECT_EQ(b.in_order({"front_load_file_or_prompt(" + hex(P::ds::sample_file_name) + ",10)",
                              "sys_load_file_into(" + hex(P::ds::sample_file_name) + ",4200:0000)",
                              "snd_link_samples(4000:0010,4800:0004)", "surf_free_back_buffer()"}),
                  c.samples);
        EXPECT_EQ(b.count("scene_prerender_background(0)"), c.prerender ? 1u : 0u);
        EXPECT_EQ(b.m.ds_dword(P::ds::sample_buffer), c.samples ? 0x48000004u : 0x42000000u);
        const Lines tail(b.log.lines.end() - 4, b.log.lines.end());
        EXPECT_EQ(tail, CLEAN_UP_TAIL);
    }
}

TYPED_TEST(BoutRun, InterruptedIntroductionReturnsAtOnce) {
    using P = TypeParam;
    Bout<P> b;
    b.hook["show_pre_fight_sequence"] = [&b] { b.m.set_ds_word(P::ds::session_state, 2); };
    b.m.set_ds_word(P::ds::bout_result, 0x1234);
    EXPECT_EQ(b.run().regs.AX, 1);
    EXPECT_EQ(b.log.names(), (Lines{"surf_create_back_buffer", "draw3d_set_view_layout", "fight_init",
                                    "show_pre_fight_sequence"}));
    EXPECT_EQ(b.m.ds_word(P::ds::bout_result), 0x1234) << "nothing set after the introduction";
}

// Two rounds run out on the clock: the bell rings once at each round's end
// (the fight frame rings it, the driver does not again), a break panel
// before each round, the final panel, the presentation.
TYPED_TEST(BoutRun, RoundsEndOnceAndTheBoutEndsWithTheFinalPanel) {
    using P = TypeParam;
    Bout<P> b(2, 3000);
    b.m.set_ds_word(P::ds::bout_grid_mode, 1), b.m.set_ds_word(P::ds::bout_final_shown, 1);
    b.answers("snd_music_finished", {1});
    b.answers("bout_between_rounds_panel", {0, 0});
    b.answers("bout_final_panel", {0});
    const CallResult r = b.run();
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(b.count("fight_start_round()"), 2u);
    EXPECT_EQ(b.count("bout_round_signal(4,1)") + b.count("bout_round_signal(4,0)"), 2u) << b.dump();
    EXPECT_EQ(b.count("bout_round_signal(1,1)"), 2u);
    EXPECT_EQ(b.count("fight_set_phase(4)"), 4u) << "the fight frame's and the round end's";
    EXPECT_EQ(b.log.count("bout_between_rounds_panel(1)"), 1u);
    EXPECT_EQ(b.log.count("bout_between_rounds_panel(0)"), 1u);
    EXPECT_EQ(b.count("bout_final_panel()"), 1u);
    EXPECT_EQ(b.m.ds_word(P::ds::bout_final_shown), 1);
    EXPECT_EQ(b.m.ds_word(P::ds::bout_grid_mode), 0);
    EXPECT_EQ(b.m.ds_word(P::ds::bout_result), 0xFFFF) << "the engine of this fixture decides nothing";
    EXPECT_EQ(b.m.ds_word(P::ds::bout_winner), 0x5555) << "the driver writes no winner";
    EXPECT_EQ(b.m.ds_word(P::ds::bout_replay_speed), 10);
    EXPECT_EQ(b.m.ds_word(P::ds::bout_replay_speed_percent), 100);
    EXPECT_TRUE(b.in_order({"show_announcements()", "mem_free(4300:0000)", "mem_free(4400:0000)",
                            "mem_free(4500:0000)", "show_phrase_text_screen()"}));
    // The break before the first round, then the round's start.
    EXPECT_EQ(b.from("bout_draw_bottom_panel()", 15),
              (Lines{"bout_draw_bottom_panel()", "draw3d_screen_frame()", "draw3d_screen_frame()",
                     "bout_between_rounds_panel(1)", "front_load_picture(14)", "surf_set_redraw_flags()",
                     "draw3d_screen_frame()", "timer_wait_ticks(40)", "bout_round_signal(1,1)",
                     "front_release_picture_slot(14)", "surf_set_redraw_flags()", "fight_start_round()",
                     "gfx_draw_rle_bitmap(4600:0020)", "bout_draw_two_texts()", "game_draw_stats_panel(1)"}));
    // The round's end after the fight frame rang the bell.
    EXPECT_EQ(b.from("ctl_request_resync()", 16, 1),
              (Lines{"ctl_request_resync()", "fight_set_phase(4)", "cam_render_view(10)",
                     "surf_select_back_buffer()", "bout_frame_view_a(0)", "bout_draw_view_border()",
                     "gfx_draw_rle_bitmap(4600:0020)", "bout_draw_two_texts()", "gfx_fill_rect(0,160,320,40,0011)",
                     "show_scene_with_sprites(1)", "show_reveal_screen()", "game_load_and_play_effect(9)",
                     "bout_draw_bottom_panel()", "draw3d_screen_frame()",
                     "draw3d_screen_frame()", "bout_between_rounds_panel(0)"}));
}

// The round card flag is up only around the card's frame and the bell.
TYPED_TEST(BoutRun, RoundCardShowsDuringTheStartOfARound) {
    using P = TypeParam;
    Bout<P> b(1);
    b.answers("snd_music_finished", {1});
    b.answers("bout_final_panel", {0});
    std::vector<uint16_t> card;
    for (const char* name : {"timer_wait_ticks", "front_release_picture_slot", "fight_start_round"})
        b.hook[name] = [&] { card.push_back(b.m.ds_word(P::ds::round_caption_flag)); };
    b.run();
    ASSERT_GE(card.size(), 3u);
    EXPECT_EQ(card[0], 1);
    EXPECT_EQ(card[1], 0);
    EXPECT_EQ(card[2], 0);
}

// The view kept at a round's end comes back when the next round starts.
TYPED_TEST(BoutRun, LaterRoundRestoresTheKeptView) {
    using P = TypeParam;
    struct Case {
        const char* what;
        uint16_t current;               // when round 2 starts
        uint16_t camera, step, buffer;  // kept at the round's end
        uint16_t buffer_then;           // the view buffer when round 2 starts
        Lines restore;
    };
    const Case cases[] = {
        {"same view", 10, 10, 0, 0, 0, {}},
        // Camera 10 is rendered once more before its still picture.
        {"camera 0 comes back as 10", 5, 0, 0, 0, 0,
         {"cam_render_view(10)", "cam_render_view(10)", "ui_load_overlay_picture()"}},
        {"another camera and size, background rebuilt", 10, 3, 2, 1, 0,
         {"cam_render_view(3)", "bout_frame_view_a(2)", "bout_draw_view_border()", "surf_select_back_buffer()",
          "draw3d_compose_scene()", "scene_prerender_background(1)", "surf_select_screen()"}},
        {"background still held", 10, 3, 0, 1, 1, {"cam_render_view(3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bout<P> b(2);
        b.answers("snd_music_finished", {1});
        b.answers("bout_final_panel", {0});
        int breaks = 0;
        b.hook["bout_between_rounds_panel"] = [&] {
            if (breaks++ == 0) return;
            // What the round's end kept, and the view as the break left it.
            b.m.set_ds_word(P::ds::bout_saved_camera, c.camera), b.m.set_ds_word(P::ds::bout_saved_view_size, c.step);
            b.m.set_ds_word(P::ds::bout_saved_view_buffer, c.buffer);
            b.m.set_ds_word(P::ds::view_surface_present, c.buffer_then);
            b.m.set_ds_word(P::ds::current_camera, c.current), b.m.set_ds_word(P::ds::bout_view_size, 0);
            b.log.lines.push_back("-- break 2");
        };
        std::vector<uint16_t> at_start;  // chosen and kept camera when round 2 starts
        b.hook["fight_start_round"] = [&] {
            at_start = {b.m.ds_word(P::ds::bout_selected_camera), b.m.ds_word(P::ds::bout_saved_camera)};
        };
        b.run();
        const Lines got = b.from("-- break 2", 20);
        const auto it = std::find(got.begin(), got.end(), "front_release_picture_slot(14)");
        ASSERT_NE(it, got.end());
        EXPECT_EQ(Lines(it + 1, std::find(it + 1, got.end(), "surf_set_redraw_flags()")), c.restore);
        if (!c.restore.empty()) {
            const uint16_t camera = c.camera == 0 ? 10 : c.camera;
            EXPECT_EQ(at_start, (std::vector<uint16_t>{camera, camera}));
        }
    }
}

// The round's end keeps the view: size step, camera, and whether the
// pre-rendered background is to be rebuilt. The MCGA/VGA and Tandy programs
// keep it for a present buffer seen from cameras 1 to 9; the EGA and CGA
// programs keep the buffer's word itself when it lies from 1 to 9, whatever
// the camera. From the pass's last key query (the F key's ADD SP / OR /
// JZ, 3) to the bell: the time left and its test (4 + 5), the halt word's
// CMP / JNZ (2), the copies and the flag (10, or 11 where a present buffer
// and a camera 1 to 9 set it by the camera's test), the phase's CMP / JZ
// (2) and the bell's pushes and CALL (6).
template <class P>
constexpr bool keeps_buffer_word = false;
template <>
constexpr bool keeps_buffer_word<Ega> = true;
template <>
constexpr bool keeps_buffer_word<Cga> = true;

TYPED_TEST(BoutRun, RoundEndKeepsTheView) {
    using P = TypeParam;
    struct Case {
        uint16_t camera, buffer, by_camera, by_word;
    };
    for (const Case& c : {Case{3, 1, 1, 1}, Case{9, 1, 1, 1}, Case{10, 1, 0, 1}, Case{0, 1, 0, 1}, Case{3, 0, 0, 0},
                          Case{3, 10, 1, 0}, Case{3, 0xFFFF, 1, 0}, Case{10, 9, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.camera) + "," + std::to_string(c.buffer));
        Bout<P> b(1);
        b.answers("snd_music_finished", {1});
        b.answers("bout_final_panel", {0});
        b.step = 1;  // the round ends by the halted word, not by the clock
        b.m.set_ds_word(P::ds::view_surface_present, c.buffer), b.m.set_ds_word(P::ds::bout_view_size, 2);
        std::vector<uint16_t> kept;
        // Halted after the fight frame of a pass: the frame saw nothing.
        b.hook["show_expire_message_line"] = [&] {
            b.m.set_ds_word(P::ds::current_camera, c.camera);
            if (b.m.ds_dword(P::ds::fight_clock) >= 2) b.m.set_ds_word(P::ds::action_halted, 1);
        };
        b.hook["show_reveal_screen"] = [&] {
            kept = {b.m.ds_word(P::ds::bout_saved_view_size), b.m.ds_word(P::ds::bout_saved_camera),
                    b.m.ds_word(P::ds::bout_saved_view_buffer)};
        };
        // The bell's call is followed by its ADD SP,4 and the next CALL.
        uint64_t bell = 0, after_bell = 0, asked = 0, query_to_bell = 0;
        b.on_key_query = [&] { asked = cpu_cycles; };
        b.hook["bout_round_signal"] = [&] {
            bell = cpu_cycles;
            query_to_bell = bell - asked;
        };
        b.hook["ctl_request_resync"] = [&] {
            if (bell != 0 && after_bell == 0) after_bell = cpu_cycles - bell;
        };
        b.run();
        EXPECT_EQ(after_bell, 2u);
        const bool by_camera_held = !keeps_buffer_word<P> && c.by_camera == 1;
        EXPECT_EQ(query_to_bell, 3u + 9 + 2 + (by_camera_held ? 11 : 10) + 2 + 6);
        EXPECT_EQ(kept, (std::vector<uint16_t>{2, c.camera, keeps_buffer_word<P> ? c.by_word : c.by_camera}));
        EXPECT_EQ(b.count("bout_round_signal(4,1)"), 1u) << "rung by the driver: the frame saw no time-out";
        EXPECT_EQ(b.m.ds_word(P::ds::bout_selected_camera), c.camera == 0 ? 10 : c.camera);
    }
}

// The round's end copies the view size (s) and then the camera (c), each
// by MOV AX / MOV [saved],AX: from the pass that halts to the resync, the
// camera is read once, after the size.
TYPED_TEST(BoutRun, RoundEndCopiesTheSizeBeforeTheCamera) {
    using P = TypeParam;
    Bout<P> b(1);
    b.answers("snd_music_finished", {1});
    b.answers("bout_final_panel", {0});
    b.step = 1;
    b.m.set_ds_word(P::ds::view_surface_present, 1), b.m.set_ds_word(P::ds::bout_view_size, 2);
    ReadLog log;
    std::string seen;
    b.hook["show_expire_message_line"] = [&] {
        b.m.set_ds_word(P::ds::current_camera, 3);
        if (b.m.ds_dword(P::ds::fight_clock) >= 2 && b.m.ds_word(P::ds::action_halted) == 0) {
            b.m.set_ds_word(P::ds::action_halted, 1);
            log.clear();
        }
    };
    b.hook["ctl_request_resync"] = [&] {
        if (seen.empty())
            seen = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                {{P::ds::bout_view_size, 's'}, {P::ds::current_camera, 'c'}});
    };
    b.run();
    EXPECT_EQ(seen, "sc");
}

// Esc during a round opens the menu; Esc in the menu resumes the round
// without starting it again.
TYPED_TEST(BoutRun, EscOpensTheMenuAndEscResumesTheRound) {
    using P = TypeParam;
    Bout<P> b(1, 6000);
    b.answers("snd_music_finished", {1});
    b.answers("bout_final_panel", {0});
    b.answers("cam_select_keys", {0, 0, 1});
    b.m.set_ds_word(P::ds::no_human_flag, 0);
    // Esc goes down in the menu's second pass and is up once the menu has ended.
    int passes = 0;
    b.hook["ui_event_loop"] = [&] {
        if (++passes == 2) b.held.insert(1);
    };
    b.hook["ui_end_screen"] = [&] { b.held.erase(1); };
    b.run();
    EXPECT_EQ(b.count("fight_start_round()"), 1u);
    EXPECT_EQ(b.from("game_load_and_play_effect(9)", 11),
              (Lines{"game_load_and_play_effect(9)", "cam_set_view_flag(0)", "fight_hold_clock()",
                     "bout_draw_bottom_panel()", "gfx_draw_bitmap_fast(4700:0030)",
                     "ui_begin_screen(" + hex(P::ds::bout_menu_screen) + ",0)",
                     "bout_draw_panel_numbers(5,165,1)", "bout_enable_menu_entries(0)", "ui_enable_widget(1,0)",
                     "bout_camera_keys()", "ui_event_loop()"}));
    EXPECT_EQ(b.m.ds_word(P::ds::bout_replay_stopped), 1);
    // The first pass asks the menu; the second has Esc and leaves to the fight screen.
    EXPECT_TRUE(b.in_order({"bout_in_fight_menu()", "bout_camera_keys()", "ui_event_loop()", "draw3d_screen_frame()",
                            "show_expire_message_line(0)", "bout_draw_panel_numbers(5,165,0)", "ui_end_screen()",
                            "fight_leave_replay()", "gfx_draw_rle_bitmap(4600:0020)"}))
        << b.dump();
    EXPECT_EQ(b.count("bout_in_fight_menu()"), 1u);
    EXPECT_EQ(b.m.ds_word(P::ds::bout_signal_pictures_on), 0);
}

// Esc still down when the round ends: the bell and the round's end screen,
// then, once Esc is up, the break panel and not the menu.
TYPED_TEST(BoutRun, EscHeldAtTheRoundEndLeadsToTheBreakPanel) {
    using P = TypeParam;
    Bout<P> b(2, 3000);
    b.answers("snd_music_finished", {1});
    b.answers("bout_between_rounds_panel", {0, 0xFFFF});
    b.menu = {0, 1};
    b.answers("cam_select_keys", {0, 0});
    int releases = 0;
    b.hook["show_reveal_screen"] = [&] {
        b.held.insert(1);
        b.on_key_query = [&] {
            if (++releases == 5) b.held.erase(1);
        };
    };
    const CallResult r = b.run();
    EXPECT_GE(releases, 5);
    EXPECT_TRUE(b.in_order({"bout_round_signal(4,1)", "show_reveal_screen()", "game_load_and_play_effect(9)",
                            "bout_between_rounds_panel(0)", "cam_set_view_flag(0)"}))
        << b.dump();
    EXPECT_EQ(b.from("game_load_and_play_effect(9)", 2)[1], "bout_draw_bottom_panel()") << "no replay to leave";
    // Stopped from the menu opened by the second break: a later round, so the presentation.
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(b.m.ds_word(P::ds::bout_result), 7);
    EXPECT_EQ(b.count("show_announcements()"), 1u);
    EXPECT_EQ(b.count("show_phrase_text_screen()"), 1u);
}

// A stop confirmed before the first round: no presentation, AX = 1.
TYPED_TEST(BoutRun, StopBeforeTheFirstRoundSkipsThePresentation) {
    using P = TypeParam;
    Bout<P> b;
    b.answers("snd_music_finished", {1});
    b.answers("bout_between_rounds_panel", {0xFFFF});
    b.menu = {0, 3, 1};
    const CallResult r = b.run();
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(b.m.ds_word(P::ds::bout_result), 7);
    EXPECT_EQ(b.m.ds_word(P::ds::round_counter), 1);
    EXPECT_EQ(b.count("fight_start_round()"), 0u);
    EXPECT_EQ(b.count("show_announcements()"), 0u);
    EXPECT_EQ(b.count("show_phrase_text_screen()"), 0u);
    EXPECT_EQ(b.count("bout_in_fight_menu()"), 3u);
    EXPECT_EQ(b.from("bout_in_fight_menu()", 3, 2),
              (Lines{"bout_in_fight_menu()", "ui_end_screen()", "fight_leave_replay()"}));
    EXPECT_TRUE(b.in_order({"mem_free(4300:0000)", "mem_free(4400:0000)", "mem_free(4500:0000)",
                            "front_load_file_or_prompt(" + hex(P::ds::sample_file_name) + ",10)"}));
    const Lines tail(b.log.lines.end() - 4, b.log.lines.end());
    EXPECT_EQ(tail, CLEAN_UP_TAIL);
}

// A decided bout: the menu opened from the final panel, closed with Esc,
// shows the final panel again; its stop entry stays disabled.
TYPED_TEST(BoutRun, FinalPanelReturnsAfterTheMenu) {
    using P = TypeParam;
    Bout<P> b(1);
    b.answers("snd_music_finished", {1});
    b.answers("bout_final_panel", {1, 1, 0});
    int passes = 0;
    b.hook["ui_event_loop"] = [&] {
        if (++passes % 2 == 0) b.held.insert(1);
    };
    b.hook["ui_end_screen"] = [&] { b.held.erase(1); };
    const CallResult r = b.run();
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(b.count("bout_final_panel()"), 3u);
    EXPECT_EQ(b.count("ui_enable_widget(1,1)"), 2u);
    EXPECT_EQ(b.count("fight_start_round()"), 1u);
    EXPECT_EQ(b.count("show_announcements()"), 1u);
}

// With the grid on, Esc in the menu turns it off and keeps the menu open
// on the single-view screen; a second Esc leaves.
TYPED_TEST(BoutRun, EscWithTheGridOnKeepsTheMenu) {
    using P = TypeParam;
    Bout<P> b(1);
    b.answers("snd_music_finished", {1});
    b.answers("bout_between_rounds_panel", {0xFFFF, 0});
    b.answers("bout_final_panel", {0});
    b.hook["fight_release_clock"] = [&] { b.m.set_ds_word(P::ds::bout_grid_mode, 1); };  // after the set-up clears it
    // Esc is down from the first break until the menu has ended twice.
    int breaks = 0, ends = 0;
    b.hook["bout_between_rounds_panel"] = [&] {
        if (breaks++ == 0) b.held.insert(1);
    };
    b.hook["ui_end_screen"] = [&] {
        if (++ends == 2) b.held.erase(1);
    };
    b.run();
    EXPECT_TRUE(b.in_order({"ui_begin_screen(" + hex(P::ds::bout_menu_screen_grid) + ",0)",
                            "bout_enable_menu_entries(1)", "ui_end_screen()", "bout_toggle_grid()",
                            "ui_begin_screen(" + hex(P::ds::bout_menu_screen) + ",0)", "bout_enable_menu_entries(0)",
                            "bout_camera_keys()", "ui_end_screen()", "bout_between_rounds_panel(1)"}))
        << b.dump();
    EXPECT_EQ(b.count("bout_toggle_grid()"), 1u);
}

// A demonstration: the camera follows the clock above 20000 (signed
// division), fire ends it at once, and so does Esc.
TYPED_TEST(BoutRun, DemonstrationCamerasFollowTheClockAndFireOrEscEndIt) {
    using P = TypeParam;
    for (const char* how : {"fire", "esc"}) {
        SCOPED_TRACE(how);
        Bout<P> b(1, 70000);
        b.step = 5000;
        b.m.set_ds_word(P::ds::session_state, 1);
        b.answers("snd_music_finished", {1});
        b.answers("bout_between_rounds_panel", {0});
        std::vector<uint16_t> ans(12, 0);  // the thirteenth pass ends it
        ans.push_back(1);
        b.answers(std::string(how) == "fire" ? "ui_fire_pressed" : "cam_select_keys", ans);
        const CallResult r = b.run();
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(b.m.ds_word(P::ds::session_state), 2);
        EXPECT_EQ(b.count("show_announcements()"), 0u);
        EXPECT_EQ(b.count("show_phrase_text_screen()"), 0u);
        EXPECT_EQ(b.count("bout_round_signal(4,1)"), 0u);
        std::vector<std::string> cams;
        const Lines after = b.from("fight_start_round()", 400);
        for (const std::string& l : after)
            if (l.rfind("cam_render_view(", 0) == 0) cams.push_back(l);
        // Camera 10 at the fight screen, then 2 (clock 25000) to 9 (60000) as the clock goes on;
        // clock 20000 itself changes nothing.
        Lines want = {"cam_render_view(10)"};
        for (int pass = 0; pass < 13; pass++) {
            const int32_t clock = 5000 * pass;
            if (clock > 20000) want.push_back("cam_render_view(" + std::to_string((clock - 20000) / 5000 + 1) + ")");
        }
        EXPECT_EQ(cams, want);
        const Lines tail(b.log.lines.end() - 4, b.log.lines.end());
        EXPECT_EQ(tail, CLEAN_UP_TAIL);
    }
}

// Ctrl+F: the sound paused and the timer held until a key comes.
TYPED_TEST(BoutRun, CtrlFPausesUntilAKey) {
    using P = TypeParam;
    Bout<P> b(1);
    b.answers("snd_music_finished", {1});
    b.answers("bout_final_panel", {0});
    b.held = {0x21, 0x1D};
    std::vector<uint16_t> hold;
    const std::string wait = routine_name<P>(P::Rid::input_wait_key);
    b.hook[wait] = [&] {
        hold.push_back(b.m.ds_word(P::ds::timer_paused));
        b.held.clear();
    };
    b.run();
    EXPECT_EQ(b.from("snd_pause()", 4),
              (Lines{"snd_pause()", "input_flush_bios_keys()", wait + "()", "snd_resume()"}));
    EXPECT_EQ(hold, (std::vector<uint16_t>{1}));
    EXPECT_EQ(b.m.ds_word(P::ds::timer_paused), 0);
    EXPECT_EQ(b.count("snd_pause()"), 1u);
}

}  // namespace

namespace JABWELL_TEST_ID {

// The fight frame a stand-in that only moves the clock (1000 a frame), so
// that the round ends through the loop's own test of the time left: at the
// frame whose clock reaches the limit (nothing left), and a frame later when
// the limit lies one past that clock.
TYPED_TEST(BoutRun, TheFightLoopEndsTheRoundWhenNoTimeIsLeft) {
    using P = TypeParam;
    struct Case {
        uint32_t limit, end;
    };
    for (const Case& c : {Case{2999, 3000}, Case{3000, 3000}, Case{3001, 4000}}) {
        Bout<P> b(1, c.limit);
        b.answers("snd_music_finished", {1});
        b.answers("bout_final_panel", {0});
        b.w(P::Rid::bout_fight_frame, "n", [&b] {
            if (b.m.ds_word(P::ds::round_counter) != 0 && b.m.ds_word(P::ds::action_halted) == 0)
                b.m.set_ds_dword(P::ds::fight_clock, b.m.ds_dword(P::ds::fight_clock) + b.step);
        });
        std::vector<uint32_t> ends;  // the fight clock at each round end
        b.hook["fight_set_phase"] = [&b, &ends] {
            if (b.phase_fake->calls.back().args[0] == 4) ends.push_back(b.m.ds_dword(P::ds::fight_clock));
        };
        b.run();
        EXPECT_EQ(ends, std::vector<uint32_t>{c.end}) << "limit " << c.limit;
    }
}

// Each pass of the fight loop ends with the time left (MOV / MOV / SUB /
// SBB) and its signed test against 0, which below 65536 compares the high
// word (CMP / JG / JL) and then the low (CMP / JBE), then the halt word's
// CMP and the JZ back: from the Ctrl+F test's key query (its ADD SP / OR /
// JZ, 3) to the poll, 3 + 4 + 5 + 2. A demonstration's pass begins with the
// session's CMP / JNZ, the clock into DX:AX and its test against 20000 (2
// + 5 below 65536) and the fire test's CALL.
TYPED_TEST(BoutRun, TheFightLoopsSigned32BitTestsAreChargedByTheWayTheyGo) {
    using P = TypeParam;
    for (uint16_t session : {0, 1}) {
        Bout<P> b(1, 3000);
        b.m.set_ds_word(P::ds::session_state, session);
        b.answers("snd_music_finished", {1});
        b.answers("bout_final_panel", {0});
        b.w(P::Rid::bout_fight_frame, "n", [&b] {
            if (b.m.ds_word(P::ds::round_counter) != 0 && b.m.ds_word(P::ds::action_halted) == 0)
                b.m.set_ds_dword(P::ds::fight_clock, b.m.ds_dword(P::ds::fight_clock) + b.step);
        });
        uint64_t asked = 0;
        b.on_key_query = [&asked] { asked = cpu_cycles; };
        std::vector<uint64_t> to_poll, poll_to_fire;
        uint64_t polled = 0;
        PollTrail trail(b.m.traces, [&] {
            if (asked != 0) to_poll.push_back(cpu_cycles - asked);
            polled = cpu_cycles;
            return 0L;
        });
        b.hook["ui_fire_pressed"] = [&] {
            if (polled != 0) poll_to_fire.push_back(cpu_cycles - polled);
        };
        b.run();
        // The fight loop's two passes that leave time (2000 and 1000 left).
        const auto fight_passes = std::count(to_poll.begin(), to_poll.end(), 3u + 4 + 5 + 2);
        EXPECT_EQ(fight_passes, 2) << session;
        if (session == 1) {
            EXPECT_NE(std::find(poll_to_fire.begin(), poll_to_fire.end(), 2u + 2 + 5 + 1), poll_to_fire.end());
        }
    }
}

// The driver polls where its loops jump back: the main loop's test (after
// the set-up and after the menu, the test comes last), the way from a
// round's end or Esc back to the panels, and the fight and menu loops'
// passes; going from one stage on to the next is no poll. Each poll is
// shown by the last call before it.
TYPED_TEST(BoutRun, PollsOnlyWhereItsLoopsJumpBack) {
    using P = TypeParam;
    struct Case {
        const char* road;
        std::vector<uint16_t> panel, menu, final_panel;
        Lines before_polls;
    };
    const Case cases[] = {
        {"one round on the clock", {0}, {}, {0},
         {"cam_set_mode(3)", "show_expire_message_line(0)", "show_expire_message_line(0)",
          "game_load_and_play_effect(9)"}},
        {"the menu from the first break, a stop", {0xFFFF}, {0, 1}, {},
         {"cam_set_mode(3)", "bout_in_fight_menu()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        Bout<P> b(1, 3000);
        b.answers("snd_music_finished", {1});
        b.answers("bout_between_rounds_panel", c.panel);
        if (!c.final_panel.empty()) b.answers("bout_final_panel", c.final_panel);
        b.menu = c.menu;
        std::vector<size_t> at;  // log lines before each poll
        {
            PollTrail trail(b.m.traces, [&b] { return long(b.log.lines.size()); });
            b.run();
            for (const auto& poll : trail.polls) at.push_back(size_t(poll.seen));
        }
        Lines before;
        for (size_t n : at) before.push_back(n == 0 ? "<start>" : b.log.lines[n - 1]);
        EXPECT_EQ(before, c.before_polls) << b.dump();
    }
}

}  // namespace JABWELL_TEST_ID
