// The key-ring bout driver: a whole bout run by bout_run_fight with key
// bytes fed into the machine's key ring, group by group, as the game's own
// keyboard handler takes them. Around the translated code: a small fight
// engine (the clock advances a step each composed frame), drawing, sound
// and files faked, and a clock of game ticks that moves one tick each time
// it is read. A test that wants some drawing real puts those entries back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/keyboard_fixture.h"

namespace bout_keys_fixture {

constexpr uint16_t IN_ROUND = 0xFFFF;
constexpr uint8_t ESC = 0x01, TAB = 0x0F, F2 = 0x3C, F3 = 0x3D, F9 = 0x43, UP = 0x80;

// Key groups, each fed once the handler has taken the one before and a few
// key tests have run since; a group with a screen waits until that screen
// is the toolkit's active one (IN_ROUND: until a round runs with no screen).
struct Group {
    std::vector<uint8_t> bytes;
    uint16_t screen = 0;
};

template <class P>
struct Bout {
    using Rid = typename P::Rid;
    static constexpr uint16_t DG = P::dgroup;
    static inline Bout* run_now = nullptr;
    GameMachine<P> m;
    std::deque<Group> groups;
    int settle = 0;
    uint32_t ticks = 0;
    void (*next_hook)(uint32_t) = nullptr;
    std::vector<uint32_t> ids;  // entries of the routines watched below, in order
    Fake* starts = nullptr;           // fight_start_round
    Fake* announced = nullptr;        // show_announcements
    std::vector<std::string> events;  // cameras rendered and the leave effect, in order
    std::function<void(const Group&)> on_feed;  // called as a group is about to be typed

    Bout(uint16_t rounds, uint32_t limit) {
        m.budget = 5'000'000;
        keyboard_fixture::install_keyboard_and_poll(m);

        m.set_ds_word(P::ds::rounds_per_bout, rounds);
        m.set_ds_dword(P::ds::round_time_limit, limit);
        m.set_ds_word(P::ds::sound_setting, 6);  // no sound: no files around the introduction
        m.set_ds_word(P::ds::current_camera, 10), m.set_ds_word(P::ds::bout_selected_camera, 10);
        m.set_ds_word(P::ds::bout_winner, 0x5555);
        // The screens' widget records at 2000h, 2100h, 2200h: the test's own place.
        screen(P::ds::bout_menu_screen, 7, 0x2000), screen(P::ds::bout_break_screen, 2, 0x2100);
        screen(P::ds::bout_final_screen, 2, 0x2200);

        for (typename P::Rid id :
             {Rid::surf_create_back_buffer, Rid::draw3d_set_view_layout, Rid::show_pre_fight_sequence,
              Rid::fight_pause_on, Rid::fight_pause_off, Rid::fight_leave_replay, Rid::scene_set_update,
              Rid::cam_set_mode, Rid::cam_set_view_flag, Rid::front_load_picture, Rid::front_release_picture_slot,
              Rid::surf_set_redraw_flags, Rid::ui_load_overlay_picture, Rid::bout_frame_view_a,
              Rid::bout_draw_caption_bar, Rid::bout_draw_button_row, Rid::surf_select_back_buffer,
              Rid::surf_select_screen, Rid::draw3d_compose_scene, Rid::scene_prerender_background,
              Rid::scene_set_view_distance, Rid::gfx_draw_rle_bitmap, Rid::gfx_draw_bitmap_fast, Rid::gfx_fill_rect,
              Rid::gfx_set_clip_window, Rid::bout_draw_two_texts, Rid::game_draw_stats_panel,
              Rid::bout_draw_panel_numbers, Rid::bout_statistics_panel, Rid::ctl_set_step, Rid::ctl_request_resync,
              Rid::game_play_sound, Rid::show_scene_with_sprites,
              Rid::show_reveal_screen, Rid::show_phrase_text_screen,
              Rid::surf_free_back_buffer, Rid::front_select_boxer_data, Rid::ui_draw_all_widgets,
              Rid::ui_draw_widget, Rid::ui_widget_rect, Rid::ui_press_widget, Rid::surf_save_contexts,
              Rid::surf_restore_contexts, Rid::mouse_read})
            m.fake(id);
        for (typename P::Rid id : {Rid::input_joystick_buttons, Rid::input_joystick_poll, Rid::ui_read_joystick_axis})
            m.fake(id).action = [] { cpu_regs.AX = 0; };  // no joystick
        m.fake(Rid::timer_read_ticks).action = [this] {
            ticks++;
            set_dx_ax(ticks);
        };
        Fake& render = m.fake(Rid::cam_render_view);
        render.action = [this, &render] {
            const uint16_t c = render.calls.back().args[0];
            events.push_back("cam " + std::to_string(c));
            m.set_ds_word(P::ds::current_camera, c);
        };
        m.fake(Rid::game_load_and_play_effect).action = [this] { events.push_back("effect"); };
        // The engine: a round's start, the clock in each composed frame, phase
        // 4 halting the round and deciding the last.
        m.fake(Rid::fight_init).action = [this] { m.set_ds_word(P::ds::round_counter, 0); };
        announced = &m.fake(Rid::show_announcements);
        starts = &m.fake(Rid::fight_start_round);
        starts->action = [this] {
            m.set_ds_word(P::ds::round_counter, uint16_t(m.ds_word(P::ds::round_counter) + 1));
            m.set_ds_word(P::ds::action_halted, 0);
            m.set_ds_word(P::ds::fight_phase, 1);
            m.set_ds_dword(P::ds::fight_clock, 0);
        };
        m.fake(Rid::draw3d_screen_frame).action = [this] {
            if (m.ds_word(P::ds::round_counter) != 0 && m.ds_word(P::ds::action_halted) == 0)
                m.set_ds_dword(P::ds::fight_clock, m.ds_dword(P::ds::fight_clock) + 1000);
        };
        Fake& phase = m.fake(Rid::fight_set_phase);
        phase.action = [this, &phase] {
            const uint16_t n = phase.calls.back().args[0];
            m.set_ds_word(P::ds::fight_phase, n);
            if (n != 4) return;
            m.set_ds_word(P::ds::action_halted, 1);
            if (m.ds_word(P::ds::round_counter) >= m.ds_word(P::ds::rounds_per_bout))
                m.set_ds_word(P::ds::halt_word, 1);
        };
        // The camera keys' routine, where the program's table has not written
        // it yet, stands in as it acts: Esc down answers 1 and nothing else;
        // otherwise each held key of F2 to F10 in turn renders its camera.
        if (P::fn[size_t(Rid::cam_select_keys)] == nullptr)
            m.fake(Rid::cam_select_keys).action = [this] {
                auto down = [this](uint8_t scan) { return m.byte(DG, uint16_t(P::ds::key_table + scan)) != 0; };
                cpu_regs.AX = down(ESC) ? 1 : 0;
                if (cpu_regs.AX != 0) return;
                constexpr uint16_t CAMERAS[9] = {1, 2, 3, 4, 5, 6, 7, 16, 17};
                for (uint8_t k = 0; k < 9; k++) {
                    if (!down(uint8_t(F2 + k))) continue;
                    events.push_back("cam " + std::to_string(CAMERAS[k]));
                    m.set_ds_word(P::ds::current_camera, CAMERAS[k]);
                }
            };
        // Both questions of the stop entry: the first button, then yes.
        m.fake(Rid::career_stop_fight_dialog).action = [] { cpu_regs.AX = 0; };
        m.fake(Rid::career_question_dialog).action = [] { cpu_regs.AX = 1; };
    }

    // A widget screen of n buttons, widget 1 focused.
    void screen(uint16_t at, uint16_t n, uint16_t table) {
        m.poke_word(DG, at, table), m.poke_word(DG, uint16_t(at + 2), uint16_t(n + 1));
        m.poke_word(DG, uint16_t(at + 4), 1);
        for (uint16_t i = 6; i < 12; i += 2) m.poke_word(DG, uint16_t(at + i), 0);
        m.poke_word(DG, uint16_t(at + 10), 0xFFFF);  // a pass at every tick stamp
        for (uint16_t k = 0; k <= n; k++) {
            const uint16_t rec = uint16_t(table + 14 * k);
            m.poke(DG, rec, {uint8_t(k == 0 ? 4 : 2), 0});
            const uint16_t words[5] = {uint16_t(table + 0xC0), uint16_t(10 + 30 * k), 170, uint16_t(38 + 30 * k),
                                       190};
            for (uint16_t i = 0; i < 5; i++) m.poke_word(DG, uint16_t(rec + 2 + 2 * i), words[i]);
            m.poke(DG, uint16_t(rec + 12), {0, 0});
        }
    }

    static void on_routine(uint32_t id) {
        Bout& r = *run_now;
        if (r.next_hook) r.next_hook(id);
        for (Rid watched : {Rid::bout_round_signal, Rid::bout_final_panel, Rid::bout_between_rounds_panel})
            if (id == Here<P>::id_of(watched)) r.ids.push_back(id);
        if (id != Here<P>::id_of(Rid::ui_event_loop) && id != Here<P>::id_of(Rid::cam_select_keys) &&
            id != Here<P>::id_of(Rid::input_key_down))
            return;
        if (cpu_key_ring_read != cpu_key_ring_write) return;
        if (r.settle > 0) {
            r.settle--;
            return;
        }
        if (r.groups.empty()) return;
        const Group& g = r.groups.front();
        if (g.screen == IN_ROUND ? r.m.ds_word(P::ds::round_counter) == 0 || r.m.ds_word(P::ds::ui_screen) != 0
                                 : g.screen != 0 && r.m.ds_word(P::ds::ui_screen) != g.screen)
            return;
        if (r.on_feed) r.on_feed(g);
        for (uint8_t b : g.bytes) cpu_key_queue_push(b);
        r.groups.pop_front();
        r.settle = 4;
    }

    CallResult go() {
        next_hook = cpu_trace_hook;
        run_now = this;
        cpu_trace_hook = on_routine;
        cpu_regs.IF = 1;
        CallResult r = m.call(Rid::bout_run_fight);
        cpu_trace_hook = next_hook;
        run_now = nullptr;
        EXPECT_TRUE(r.returned);
        EXPECT_TRUE(groups.empty()) << groups.size() << " key groups not typed";
        return r;
    }
    size_t entries(Rid id) const { return size_t(std::count(ids.begin(), ids.end(), Here<P>::id_of(id))); }
};

}  // namespace bout_keys_fixture
