// The camera options panel and the camera editor, with the toolkit, the
// fight and the camera routines faked and logged: the refresh of the
// widgets, each choice's actions, the camera cycle, what a camera key does
// to a pass, and the editor's save of the camera set-up file through the
// real file routine on a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CameraOptionsPanel, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraEditor, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;

Lines only(const CallLog& log, std::initializer_list<const char*> names) {
    Lines out;
    for (const std::string& l : log.lines)
        for (const char* n : names)
            if (l.rfind(std::string(n) + "(", 0) == 0) out.push_back(l);
    return out;
}

// Both panels' world: every callee logged. The camera keys answer from their
// queue; Esc is held once `esc_after` choices have been asked for (0: never).
template <class P>
struct Panels {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    size_t esc_after = 0;
    Fake& esc;
    Panels() : esc(m.fake(Rid::input_key_down)) {
        m.budget = 50'000'000;
        for (typename P::Rid id : {Rid::bout_panel_options_row, Rid::bout_draw_bottom_panel, Rid::ui_end_screen,
                       Rid::ui_event_loop, Rid::ui_take_choice, Rid::bout_camera_keys, Rid::bout_toggle_cell_highlight,
                       Rid::ui_load_overlay_picture, Rid::surf_select_screen,
                       Rid::game_sound_finished, Rid::timer_deadline_passed, Rid::bout_toggle_grid,
                       Rid::cam_edit_loop, Rid::cam_zoom_in, Rid::cam_zoom_out})
            watch(m, log, id, "");
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        for (typename P::Rid id : {Rid::bout_fight_frame, Rid::show_expire_message_line, Rid::cam_render_view,
                       Rid::game_load_and_play_effect, Rid::cam_set_follow_target, Rid::career_question_dialog})
            watch(m, log, id, "n");
        watch(m, log, Rid::timer_set_deadline, "d");
        for (typename P::Rid id : {Rid::ui_begin_screen, Rid::ui_press_widget, Rid::ui_enable_widget})
            watch(m, log, id, "nn");
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
        watch(m, log, Rid::scene_prerender_background, "n", [this] {
            m.set_ds_word(P::ds::view_surface_present, log.lines.back() == "scene_prerender_background(0)" ? 0 : 1);
        });
        watch(m, log, Rid::cam_set_mode, "n", [this] { m.set_ds_word(P::ds::camera_mode, arg_of("cam_set_mode")); });
        watch(m, log, Rid::cam_set_follow_offset, "n",
              [this] { m.set_ds_word(P::ds::cam_follow, arg_of("cam_set_follow_offset")); });
        esc.action = [this] {
            cpu_regs.AX = esc_after != 0 && log.count("ui_take_choice()") >= esc_after ? 1 : 0;
        };
    }
    uint16_t arg_of(const std::string& name) const {
        const std::string& l = log.lines.back();
        return uint16_t(std::stoi(l.substr(name.size() + 1)));
    }
    void choices(std::initializer_list<uint16_t> c) { log.answers["ui_take_choice"] = c; }
    // A choice word left on the stack at BP+at, a camera key in the first
    // pass, then the close choice: the panel's BP.
    uint16_t first_key_on_stacked_choice(int at, uint8_t choice, uint16_t close) {
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);  // the far return address, then BP
        m.poke(P::dgroup, uint16_t(bp + at), {choice, 0});
        log.answers["bout_camera_keys"] = {1, 0};
        log.answers["ui_take_choice"] = {close};
        return bp;
    }
    void run(Rid panel) {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(panel).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    // The lines of the first action: from the first choice taken up to the
    // next refresh (the options panel's fight frame, the editor's widgets) or pass.
    Lines first_action() const {
        const auto from = std::find(log.lines.begin(), log.lines.end(), "ui_take_choice()");
        const auto to = std::find_if(from, log.lines.end(), [](const std::string& l) {
            for (const char* n : {"bout_fight_frame(", "bout_camera_keys(", "ui_press_widget(", "ui_enable_widget("})
                if (l.rfind(n, 0) == 0) return true;
            return false;
        });
        return Lines(from + 1, to);
    }
};

TYPED_TEST(CameraOptionsPanel, RefreshShowsTheSettingsThenEscCloses) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t buffer, mode, grid, follow, current;
        Lines refresh;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 3,
         {"ui_press_widget(5,0)", "ui_press_widget(4,1)", "ui_press_widget(6,0)", "ui_press_widget(7,0)",
          "ui_enable_widget(5,0)", "ui_enable_widget(7,0)", "ui_enable_widget(4,0)"}},
        {1, 2, 1, 1, 10,
         {"ui_press_widget(5,1)", "ui_press_widget(4,0)", "ui_press_widget(6,1)", "ui_press_widget(7,1)",
          "ui_enable_widget(5,1)", "ui_enable_widget(7,1)", "ui_enable_widget(4,1)", "ui_enable_widget(5,1)"}},
        {0, 1, 3, 0, 4,  // the grid shown: widget 5 disabled with the grid word itself
         {"ui_press_widget(5,0)", "ui_press_widget(4,0)", "ui_press_widget(6,3)", "ui_press_widget(7,0)",
          "ui_enable_widget(5,0)", "ui_enable_widget(7,0)", "ui_enable_widget(4,0)", "ui_enable_widget(5,3)"}},
    };
    for (const Case& c : cases) {
        Panels<P> w;
        w.m.set_ds_word(P::ds::view_surface_present, c.buffer);
        w.m.set_ds_word(P::ds::camera_mode, c.mode);
        w.m.set_ds_word(P::ds::bout_grid_mode, c.grid);
        w.m.set_ds_word(P::ds::cam_follow, c.follow), w.m.set_ds_word(P::ds::current_camera, c.current);
        w.esc.action = [] { cpu_regs.AX = 1; };
        w.run(Rid::bout_camera_options_panel);
        Lines want{"bout_panel_options_row()", "bout_fight_frame(0)"};
        want.insert(want.end(), c.refresh.begin(), c.refresh.end());
        for (const char* s : {"bout_camera_keys()", "ui_event_loop()", "bout_fight_frame(0)",
                              "show_expire_message_line(0)", "bout_draw_panel_numbers(5,165,0)", "ui_end_screen()"})
            want.push_back(s);
        EXPECT_EQ(w.log.lines, want) << c.current;
        EXPECT_EQ(w.esc.arg(0, 0), 1) << "Esc's scan code";
        EXPECT_EQ(w.m.ds_word(P::ds::bout_selected_camera), c.current);
    }
}

// Widgets 1 and 2 step through 1 to 8 and 10; the eye views (current camera
// 16 or 17, which the refresh keeps) step like numbers. Camera 10 shows its
// picture only while the grid is off. The highlight is taken off before the
// step and put back after.
TYPED_TEST(CameraOptionsPanel, NextAndPreviousCameraCycleThroughOneToEightAndTen) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t current, choice, grid, after;
    };
    const Case cases[] = {{3, 1, 0, 4},  {8, 1, 0, 10}, {10, 1, 0, 1}, {0, 1, 0, 1},  {16, 1, 0, 10},
                          {8, 1, 1, 10}, {1, 2, 0, 10}, {10, 2, 0, 8}, {0, 2, 0, 8},   {16, 2, 0, 15},
                          {17, 2, 0, 16}, {5, 2, 1, 4}};
    for (const Case& c : cases) {
        for (Rid panel : {Rid::bout_camera_options_panel, Rid::bout_camera_editor}) {
            Panels<P> w;
            w.m.set_ds_word(P::ds::current_camera, c.current);
            w.m.set_ds_word(P::ds::bout_grid_mode, c.grid);
            w.m.set_ds_word(P::ds::bout_selected_camera, c.current);
            w.choices({c.choice, 8});
            w.run(panel);
            Lines want{"scene_prerender_background(0)", "bout_toggle_cell_highlight()",
                       "cam_render_view(" + std::to_string(c.after) + ")"};
            if (c.after == 10 && c.grid == 0) want.push_back("ui_load_overlay_picture()");
            want.push_back("bout_toggle_cell_highlight()");
            EXPECT_EQ(w.first_action(), want) << c.current << " " << c.choice << " " << P::addr[size_t(panel)].name;
            const bool eye = c.current == 16 || c.current == 17;
            const bool zero_is_ten = panel == Rid::bout_camera_editor && c.current == 0;
            EXPECT_EQ(w.m.ds_word(P::ds::bout_selected_camera), eye ? c.after : zero_is_ten ? 10 : c.current)
                << "the refresh takes the current camera back unless it is an eye view";
        }
    }
}

// A step moves the chosen camera's word in place and wraps it there: past 8
// (or below 1) the word holds the stepped value before it becomes 10.
TYPED_TEST(CameraOptionsPanel, CameraStepsWrapTheWordInPlace) {
    using P = TypeParam;
    struct Case {
        uint16_t choice, from;
        std::vector<uint16_t> replaced;  // the word each write replaces
    };
    for (const Case& c : {Case{1, 8, {8, 9}}, Case{1, 3, {3}}, Case{1, 10, {10}}, Case{2, 1, {1, 0}},
                          Case{2, 10, {10}}, Case{2, 0, {0}}, Case{2, 16, {16}}}) {
        Panels<P> w;
        w.m.set_ds_word(P::ds::current_camera, 16);  // the refresh leaves the chosen camera alone
        w.m.set_ds_word(P::ds::bout_selected_camera, c.from);
        w.choices({c.choice, 8});
        const uint32_t at = cpu_linear(P::dgroup, P::ds::bout_selected_camera);
        const std::vector<uint16_t> seen =
            words_seen_at_writes(at, at, [&] { w.run(P::Rid::bout_camera_options_panel); });
        EXPECT_EQ(seen, c.replaced) << c.choice << " from " << c.from;
    }
}

// The step's charge by path, from the highlight taken off to the camera's
// render: the step (forward 4 from 10, 5 without the cap, 6 with it; back 4
// from 10, 6 from 0 or without the cap, 7 from 1), the render's tests
// (CMP / JNZ / CMP / JNZ, 4: the grid is on) and the CALL with its word
// (PUSH [mem], CALL). Where the step runs fewer than its charge
// of 6 the 6 stands; the step back from 1 needs its seventh.
TYPED_TEST(CameraOptionsPanel, CameraStepChargesItsPath) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t choice, from;
        uint64_t charged;
    };
    for (const Case& c : {Case{1, 3, 6 + 4 + 2}, Case{1, 8, 6 + 4 + 2}, Case{1, 10, 6 + 4 + 2}, Case{2, 5, 6 + 4 + 2},
                          Case{2, 10, 6 + 4 + 2}, Case{2, 0, 6 + 4 + 2}, Case{2, 1, 7 + 4 + 2}}) {
        for (Rid panel : {Rid::bout_camera_options_panel, Rid::bout_camera_editor}) {
            Panels<P> w;
            w.m.set_ds_word(P::ds::current_camera, 16);  // the refresh leaves the chosen camera alone
            w.m.set_ds_word(P::ds::bout_selected_camera, c.from);
            w.m.set_ds_word(P::ds::bout_grid_mode, 1);  // camera 10 without its picture
            w.choices({c.choice, 8});
            uint64_t off = 0, render = 0;
            watch(w.m, w.log, Rid::bout_toggle_cell_highlight, "", [&off] {
                if (off == 0) off = cpu_cycles;
            });
            watch(w.m, w.log, Rid::cam_render_view, "n", [&render] {
                if (render == 0) render = cpu_cycles;
            });
            w.run(panel);
            EXPECT_EQ(render - off, c.charged) << c.choice << " from " << c.from << " " << P::addr[size_t(panel)].name;
        }
    }
}

// The step reads the chosen camera at each CMP, INC and DEC of its form and
// never for a jump (JG takes the DEC's flags), then the render reads it at
// its CMP with 10 and its PUSH: 1 or 2 reads for the CMPs, 1 for the
// step, 1 for the forward cap's CMP. Back from 8000h the DEC overflows and
// JG is not taken: the word becomes 10.
TYPED_TEST(CameraOptionsPanel, TheCameraStepReadsTheWordAtEachCompareAndStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t choice, from;
        size_t reads;
        uint16_t shown;
    };
    const Case cases[] = {
        {1, 3, 3 + 2, 4}, {1, 8, 3 + 2, 10}, {1, 10, 1 + 2, 1}, {2, 5, 3 + 2, 4},
        {2, 1, 3 + 2, 10}, {2, 10, 1 + 2, 8}, {2, 0, 2 + 2, 8}, {2, 0x8000, 3 + 2, 10},
    };
    for (const Case& c : cases) {
        for (Rid panel : {Rid::bout_camera_options_panel, Rid::bout_camera_editor}) {
            if (c.from == 0 && panel == Rid::bout_camera_editor) continue;  // its refresh makes 0 into 10
            SCOPED_TRACE(testing::Message() << c.choice << " from " << c.from << " " << P::addr[size_t(panel)].name);
            Panels<P> w;
            w.m.set_ds_word(P::ds::current_camera, 16);  // the refresh leaves the chosen camera alone
            w.m.set_ds_word(P::ds::bout_selected_camera, c.from);
            w.m.set_ds_word(P::ds::bout_grid_mode, 1);  // camera 10 without its picture
            w.choices({c.choice, 8});
            const ReadSeen word{RoutineMachine::lin(P::dgroup, P::ds::bout_selected_camera), 2};
            ReadLog log;
            size_t off = 0;
            std::vector<size_t> at_render;
            watch(w.m, w.log, Rid::bout_toggle_cell_highlight, "", [&] {
                if (off == 0) off = log.all().size();
            });
            watch(w.m, w.log, Rid::cam_render_view, "n", [&] {
                if (at_render.empty())
                    at_render.push_back(size_t(std::count(log.all().begin() + long(off), log.all().end(), word)));
            });
            w.run(panel);
            EXPECT_EQ(at_render, std::vector<size_t>{c.reads});
            EXPECT_EQ(w.log.count("cam_render_view(" + std::to_string(c.shown) + ")"), 1u);
        }
    }
}

TYPED_TEST(CameraOptionsPanel, ModeBackgroundGridAndFollowSwitches) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t choice, mode, buffer, follow;
        Lines action;
        uint16_t mode_after, player_mode_after, follow_after;
    };
    const Case cases[] = {
        {4, 0, 0, 1, {"cam_set_mode(1)"}, 1, 1, 1},
        {4, 7, 0, 1, {"cam_set_mode(0)"}, 0, 0, 1},
        {5,
         1,
         0,
         1,
         {"scene_prerender_background(1)", "game_load_and_play_effect(99)", "cam_set_follow_offset(0)",
          "surf_select_screen()"},
         1,
         0xAAAA,
         0},
        {5,
         1,
         1,
         1,
         {"scene_prerender_background(0)", "cam_set_follow_offset(0)", "surf_select_screen()"},
         1,
         0xAAAA,
         0},
        {7, 1, 0, 0, {"cam_set_follow_offset(1)"}, 1, 0xAAAA, 1},
        {7, 1, 0, 5, {"cam_set_follow_offset(0)"}, 1, 0xAAAA, 0},
    };
    for (const Case& c : cases) {
        Panels<P> w;
        w.m.set_ds_word(P::ds::current_camera, 2);
        w.m.set_ds_word(P::ds::camera_mode, c.mode);
        w.m.set_ds_word(P::ds::view_surface_present, c.buffer);
        w.m.set_ds_word(P::ds::cam_follow, c.follow), w.m.set_ds_word(P::ds::bout_player_camera_mode, 0xAAAA);
        w.choices({c.choice, 8});
        w.run(Rid::bout_camera_options_panel);
        EXPECT_EQ(w.first_action(), c.action) << c.choice;
        EXPECT_EQ(w.m.ds_word(P::ds::camera_mode), c.mode_after) << c.choice;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_player_camera_mode), c.player_mode_after) << c.choice;
        EXPECT_EQ(w.m.ds_word(P::ds::cam_follow), c.follow_after) << c.choice;
    }
}

// The grid waits for a playing effect, at most until a 1000-tick deadline.
TYPED_TEST(CameraOptionsPanel, GridWaitsForTheEffectOrTheDeadline) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::deque<uint16_t> finished, passed;
        size_t asks;
    };
    for (const Case& c : {Case{{1}, {}, 1}, Case{{0, 0, 1}, {0, 0}, 3}, Case{{0, 0, 0}, {0, 0, 1}, 3}}) {
        Panels<P> w;
        w.log.answers["game_sound_finished"] = c.finished;
        w.log.answers["timer_deadline_passed"] = c.passed;
        w.choices({6, 8});
        w.run(Rid::bout_camera_options_panel);
        const Lines a = w.first_action();
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a.front(), "timer_set_deadline(1000)");
        EXPECT_EQ(a.back(), "bout_toggle_grid()");
        EXPECT_EQ(w.log.count("game_sound_finished()"), c.asks);
        EXPECT_EQ(a.size(), 2 + c.asks + c.passed.size());
    }
}

// The editor ends the panel's screen; afterwards the panel is set up again
// (its screen begun with focus 1 inside the set-up).
TYPED_TEST(CameraOptionsPanel, EditorRunsBetweenTheScreensEndAndANewSetUp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Panels<P> w;
    watch(w.m, w.log, Rid::bout_camera_editor, "");
    w.choices({3, 8});
    w.run(Rid::bout_camera_options_panel);
    EXPECT_EQ(w.first_action(), (Lines{"ui_end_screen()", "bout_camera_editor()", "bout_panel_options_row()"}));
    EXPECT_EQ(w.log.count("bout_panel_options_row()"), 2u);
    EXPECT_EQ(w.log.lines.back(), "ui_end_screen()");
}

// A camera key that changes the camera ends the passes with the choice word
// as it was: right after a choice (here the next camera) that choice runs
// again; after a pass that took none, or before any choice, nothing runs.
TYPED_TEST(CameraOptionsPanel, ACameraKeyRunsTheChoiceWordAgain) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        std::vector<uint16_t> keys, choices;
        size_t steps, events;
    };
    const Case cases[] = {
        {"right after a choice", {0, 1, 0}, {1, 8}, 2, 2},
        {"after a pass without a choice", {0, 0, 1, 0}, {1, 0, 8}, 1, 3},
        {"before any choice", {1, 0}, {8}, 0, 1},
    };
    for (Rid panel : {Rid::bout_camera_options_panel, Rid::bout_camera_editor})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Panels<P> w;
            w.m.set_ds_word(P::ds::current_camera, 3);
            w.log.answers["bout_camera_keys"] = {c.keys.begin(), c.keys.end()};
            w.log.answers["ui_take_choice"] = {c.choices.begin(), c.choices.end()};
            w.run(panel);
            EXPECT_EQ(w.log.count("scene_prerender_background(0)"), c.steps) << "camera steps";
            EXPECT_EQ(w.log.count("ui_event_loop()"), c.events) << "a pass ended at the key";
            EXPECT_EQ(w.log.count("ui_take_choice()"), c.choices.size());
        }
}

// The options panel keeps its loop flag at BP-2 and its choice at BP-4 (not
// set at entry): a camera key in the very first pass carries out what the
// stack held there (here 7: the follow switch).
TYPED_TEST(CameraOptionsPanel, FirstPassCameraKeyRunsTheChoiceTheStackHeld) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Panels<P> w;
    const uint16_t bp = w.first_key_on_stacked_choice(-4, 7, 8);
    w.m.set_ds_word(P::ds::current_camera, 3);
    std::vector<std::vector<uint16_t>> frames;  // BP, the flag and the choice at each refresh
    watch(w.m, w.log, Rid::ui_press_widget, "nn", [&] {
        if (w.log.lines.back() == "ui_press_widget(5,0)")
            frames.push_back({cpu_regs.BP, w.m.ds_word(uint16_t(bp - 2)), w.m.ds_word(uint16_t(bp - 4))});
    });
    w.run(Rid::bout_camera_options_panel);
    EXPECT_EQ(only(w.log, {"cam_set_follow_offset"}), Lines{"cam_set_follow_offset(1)"});
    EXPECT_EQ(frames, (std::vector<std::vector<uint16_t>>{{bp, 1, 7}, {bp, 1, 7}}));
}

TYPED_TEST(CameraEditor, SetsUpAndRefreshesWidgetsForTheChosenCamera) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t current, follow, target;
        Lines refresh;
    };
    const Case cases[] = {
        {4, 0, 2,
         {"ui_enable_widget(3,0)", "ui_press_widget(4,1)", "ui_enable_widget(3,0)", "ui_enable_widget(4,0)",
          "ui_enable_widget(5,0)", "ui_enable_widget(6,0)"}},
        // A following camera: widget 3 first disabled, then enabled again.
        {4, 3, 0,
         {"ui_enable_widget(3,1)", "ui_press_widget(4,0)", "ui_enable_widget(3,0)", "ui_enable_widget(4,0)",
          "ui_enable_widget(5,0)", "ui_enable_widget(6,0)"}},
        // Camera 0 counts as 10: widgets 3 to 6 disabled.
        {0, 0, 3,
         {"ui_enable_widget(3,0)", "ui_press_widget(4,2)", "ui_enable_widget(3,1)", "ui_enable_widget(4,1)",
          "ui_enable_widget(5,1)", "ui_enable_widget(6,1)"}},
    };
    for (const Case& c : cases) {
        Panels<P> w;
        w.m.set_ds_dword(P::ds::bout_editor_picture, 0x2345'0020);
        w.m.set_ds_word(P::ds::current_camera, c.current);
        w.m.set_ds_word(P::ds::cam_follow, c.follow);
        w.m.set_ds_word(P::ds::cam_target, c.target);
        w.esc_after = 1;
        w.run(Rid::bout_camera_editor);
        Lines want{"bout_draw_bottom_panel()", "gfx_draw_bitmap_fast(2345:0020)",
                   "ui_begin_screen(" + std::to_string(P::ds::bout_editor_screen) + ",3)",
                   "bout_draw_panel_numbers(5,165,1)"};
        want.insert(want.end(), c.refresh.begin(), c.refresh.end());
        for (const char* s : {"bout_camera_keys()", "ui_event_loop()", "bout_fight_frame(0)",
                              "show_expire_message_line(0)", "bout_draw_panel_numbers(5,165,0)", "ui_take_choice()",
                              "bout_camera_keys()", "ui_event_loop()", "bout_fight_frame(0)",
                              "show_expire_message_line(0)", "bout_draw_panel_numbers(5,165,0)", "ui_end_screen()"})
            want.push_back(s);
        EXPECT_EQ(w.log.lines, want) << c.current;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_selected_camera), c.current == 0 ? 10 : c.current);
    }
}

// The editor keeps its words in its frame: the loop flag at BP-2, the
// follow target chosen at BP-4, the camera last shown at BP-6, the choice at
// BP-8 (not set at entry) and the widgets' disabled state at BP-10. A camera
// key in the very first pass carries out what the stack held in the choice
// word (here 5: a narrower view).
TYPED_TEST(CameraEditor, FirstPassCameraKeyRunsTheChoiceTheStackHeld) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Panels<P> w;
    const uint16_t bp = w.first_key_on_stacked_choice(-8, 5, 8);
    w.m.set_ds_word(P::ds::current_camera, 4), w.m.set_ds_word(P::ds::cam_target, 2);
    std::vector<uint16_t> frame;
    Fake& fight = w.m.fake(Rid::bout_fight_frame);
    fight.action = [&] {
        if (!frame.empty()) return;
        frame.push_back(cpu_regs.BP);
        for (int d = 2; d <= 10; d += 2) frame.push_back(w.m.ds_word(uint16_t(cpu_regs.BP - d)));
    };
    w.run(Rid::bout_camera_editor);
    EXPECT_EQ(only(w.log, {"cam_zoom_in", "cam_zoom_out", "cam_edit_loop"}), Lines{"cam_zoom_in()"});
    EXPECT_EQ(frame, (std::vector<uint16_t>{bp, 1, 2, 4, 5, 0}));
}

// The follow target steps 1, 2, 3, 1, ... from the camera's own target (or
// the last choice when the camera has none); widget 4 is pressed again only
// when the chosen camera changes.
TYPED_TEST(CameraEditor, FollowTargetStepsFromTheCamerasOwnTarget) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t target;
        Lines set;
    };
    for (const Case& c :
         {Case{0, {"cam_set_follow_target(2)", "cam_set_follow_target(3)", "cam_set_follow_target(1)"}},
          Case{3, {"cam_set_follow_target(1)", "cam_set_follow_target(2)", "cam_set_follow_target(3)"}}}) {
        Panels<P> w;
        w.m.set_ds_word(P::ds::current_camera, 5), w.m.set_ds_word(P::ds::cam_target, c.target);
        w.choices({4, 4, 4, 8});
        w.run(Rid::bout_camera_editor);
        EXPECT_EQ(only(w.log, {"cam_set_follow_target"}), c.set) << c.target;
        EXPECT_EQ(w.log.count("ui_press_widget(4," + std::to_string(c.target == 0 ? 0 : c.target - 1) + ")"), 1u);
    }
}

// The follow target word of the frame (BP-4) steps in place: from 3 it holds
// 4 before it becomes 1.
TYPED_TEST(CameraEditor, FollowTargetWrapsItsFrameWordInPlace) {
    using P = TypeParam;
    Panels<P> w;
    w.m.set_ds_word(P::ds::cam_target, 0);
    w.choices({4, 4, 4, 8});
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    const uint32_t at = cpu_linear(P::dgroup, uint16_t(bp - 4));
    const std::vector<uint16_t> seen = words_seen_at_writes(at, at, [&] { w.run(P::Rid::bout_camera_editor); });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(std::vector<uint16_t>(seen.begin() + 1, seen.end()), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(only(w.log, {"cam_set_follow_target"}),
              (Lines{"cam_set_follow_target(2)", "cam_set_follow_target(3)", "cam_set_follow_target(1)"}));
}

TYPED_TEST(CameraEditor, SteeringAndViewAngleWidgets) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Panels<P> w;
    w.m.set_ds_word(P::ds::current_camera, 2);
    w.choices({3, 5, 6, 0, 9, 8});
    w.run(Rid::bout_camera_editor);
    EXPECT_EQ(only(w.log, {"cam_edit_loop", "cam_zoom_in", "cam_zoom_out"}),
              (Lines{"cam_edit_loop()", "cam_zoom_in()", "cam_zoom_out()"}));
    EXPECT_EQ(w.log.count("ui_take_choice()"), 6u) << "a choice outside 1 to 8 does nothing";
}

// Saving: the screen ends, the question is asked, the real file routine
// writes the 240-byte scene file on a yes, and the screen begins again with
// focus 0 either way.
TYPED_TEST(CameraEditor, SaveWritesTheSceneFileOnlyAfterAYes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t answer : {1, 0}) {
        Panels<P> w;
        DosFolder folder;
        folder.serve(w.m);
        for (typename P::Rid id : {Rid::cam_load_view, Rid::cam_store_view}) w.m.fake(id);
        w.m.poke_text(P::dgroup, P::ds::bout_scene_file_a, "CAMERAS.DAT");
        w.m.set_ds_word(P::ds::current_camera, 2);
        for (int i = 0; i < 26 * 9; i++) w.m.poke(P::dgroup, uint16_t(P::ds::camera_slots + i), {uint8_t(i * 7 + 3)});
        w.m.set_ds_word(P::ds::camera_mode, 1);
        w.m.set_ds_word(P::ds::detail_level, 4);
        w.m.set_ds_word(P::ds::auto_detail, 1);
        w.log.answers["career_question_dialog"] = {answer};
        w.choices({7, 8});
        w.run(Rid::bout_camera_editor);
        EXPECT_EQ(w.first_action(),
                  (Lines{"ui_end_screen()", "career_question_dialog(" + std::to_string(P::ds::bout_ask_save_a) + ")",
                         "ui_begin_screen(" + std::to_string(P::ds::bout_editor_screen) + ",0)"}));
        if (answer != 0) {
            std::vector<uint8_t> want;
            for (int i = 0; i < 26 * 9; i++) want.push_back(uint8_t(i * 7 + 3));
            for (uint8_t v : {1, 0, 4, 0, 1, 0}) want.push_back(v);
            EXPECT_EQ(folder.get("CAMERAS.DAT"), want);
        } else {
            EXPECT_TRUE(folder.get("CAMERAS.DAT").empty());
        }
    }
}


// The options panel's loop tests its running flag at the top. Every choice
// but the editor jumps back to that test, its poll; the editor's jumps back
// to the set-up, so its poll comes before the options row is drawn again.
TYPED_TEST(CameraOptionsPanel, EditorJumpsBackToTheSetUpOtherChoicesToTheTest) {
    using P = TypeParam;
    Panels<P> w;
    watch(w.m, w.log, P::Rid::bout_camera_editor, "");
    w.choices({3, 7, 8});
    Lines before;  // the last call logged when each poll ticks
    {
        PollTrail trail(w.m.traces, [&w] { return long(w.log.lines.size()); });
        w.run(P::Rid::bout_camera_options_panel);
        for (const auto& poll : trail.polls) before.push_back(w.log.lines[size_t(poll.seen) - 1]);
    }
    EXPECT_EQ(before, (Lines{"bout_camera_editor()", "cam_set_follow_offset(1)", "ui_take_choice()"}));
}


// The editor's outer loop is entered at its test, which comes after the
// body: its poll is the jump back to the body, before each pass and not
// after the last. Closed in the first pass, it polls once, after its opening.
// The close choice goes through the panel's bounded jump table of eight:
// after the choice's store and OR / JNZ (3), MOV BX / DEC BX / CMP / JA and
// SHL BX,1 / JMP CS:[BX+table] (6); the flag cleared and the JMP to the
// loop's test (2), the test (2) and the screen's end CALL (1).
TYPED_TEST(CameraEditor, ChoicesGoThroughTheJumpTable) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    // The options panel charges its close a JMP of its own before the JMP
    // back that ends every choice.
    for (auto [panel, close] : {std::pair{Rid::bout_camera_options_panel, 3u}, std::pair{Rid::bout_camera_editor, 2u}}) {
        Panels<P> w;
        w.choices({8});
        uint64_t chosen = 0, ended = 0;
        watch(w.m, w.log, Rid::ui_take_choice, "", [&chosen] { chosen = cpu_cycles; });
        watch(w.m, w.log, Rid::ui_end_screen, "", [&ended] { ended = cpu_cycles; });
        w.run(panel);
        EXPECT_EQ(ended - chosen, 3u + 6 + close + 2 + 1);
    }
}

// Esc makes the close choice, which the jump table takes from the frame
// word once (MOV BX,[choice]), in both panels: the reads of the word from
// Esc's answer to the screen's end, after two passes that took no choice;
// the passes store the word and never read it.
TYPED_TEST(CameraEditor, OnlyTheJumpTableReadsTheChoiceWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (auto [panel, at] : {std::pair{Rid::bout_camera_options_panel, -4}, std::pair{Rid::bout_camera_editor, -8}}) {
        Panels<P> w;
        w.choices({0, 0});
        w.esc_after = 2;
        const uint32_t word = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 + at));
        ReadLog reads;
        size_t esc_at = 0, ended_at = 0;
        const std::function<void()> held = w.esc.action;
        w.esc.action = [&] {
            held();
            if (cpu_regs.AX != 0 && esc_at == 0) esc_at = reads.all().size();
        };
        watch(w.m, w.log, Rid::ui_end_screen, "", [&] { ended_at = reads.all().size(); });
        w.run(panel);
        ASSERT_GT(esc_at, 0u);
        size_t after_esc = 0, all = 0;
        for (size_t i = 0; i < reads.all().size(); i++)
            if (reads.all()[i] == ReadSeen{word, 2}) {
                all++;
                after_esc += i >= esc_at && i < ended_at;
            }
        EXPECT_EQ(after_esc, 1u) << int(panel);
        EXPECT_EQ(all, 1u) << int(panel);
    }
}

TYPED_TEST(CameraEditor, OuterLoopPollsBeforeEachPass) {
    using P = TypeParam;
    Panels<P> w;
    w.choices({8});
    std::vector<size_t> at;
    {
        PollTrail trail(w.m.traces, [&w] { return long(w.log.lines.size()); });
        w.run(P::Rid::bout_camera_editor);
        for (const auto& poll : trail.polls) at.push_back(size_t(poll.seen));
    }
    EXPECT_EQ(at, std::vector<size_t>{4});
}

}  // namespace
