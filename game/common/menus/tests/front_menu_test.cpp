// The front module's main menu: the display and waiting phases, the idle
// demonstration with its file test and its timing on the 16-bit tick stamp,
// the choices and the bout sequence, the demonstration's save and restore of
// the player's settings, the quit question and the pause box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FrontMenu, Vga, Ega, Cga, Tandy);

constexpr uint16_t SCREEN = 0x2F00;  // a widget screen: the test's own place
constexpr uint16_t BOUT_CHOICE = 1, CAREER_CHOICE = 2, QUIT_CHOICE = 4, DEMO_CHOICE = 6;  // the menu's choice numbers

// A word as the call log shows it (12FE).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

// The menu with every callee watched. Each toolkit pass runs `pass` (which
// advances the tick stamp as the timer would); a quit question ends the menu
// as if the player had said yes.
template <class P>
struct Menu {
    GameMachine<P> m;
    SharedCallLog log;
    std::function<void(int)> pass = [](int) {};
    std::function<void()> bout = [] {};
    int passes = 0;
    Menu() {
        for (typename P::Rid id :
             {P::Rid::front_load_options_file, P::Rid::front_any_control_1_or_2, P::Rid::ui_mouse_hide,
              P::Rid::ui_mouse_show, P::Rid::surf_select_back_buffer, P::Rid::show_reveal_screen,
              P::Rid::surf_free_back_buffer, P::Rid::ui_take_choice, P::Rid::ui_end_screen,
              P::Rid::career_screen_sequence, P::Rid::career_manage_screen, P::Rid::front_options_screen,
              P::Rid::scene_free_models, P::Rid::scene_load_all_models, P::Rid::ui_reopen_screen,
              P::Rid::ui_open_screen})
            watch(m, log, id, "");
        for (typename P::Rid id : {P::Rid::career_load_pose_file, P::Rid::game_load_song, P::Rid::front_load_picture,
                            P::Rid::game_draw_picture_frames, P::Rid::front_release_picture_slot,
                            P::Rid::input_key_down, P::Rid::front_load_boxer_file,
                            P::Rid::front_select_boxer_data, P::Rid::career_select_boxers_screen,
                            P::Rid::scene_load_model})
            watch(m, log, id, "n");
        watch(m, log, P::Rid::ui_begin_screen, "wn");
        watch(m, log, P::Rid::sys_file_paragraphs_opt, "w");
        watch(m, log, P::Rid::scene_set_object_model, "nn");
        watch(m, log, P::Rid::ctl_set_computer, "nn");
        watch(m, log, P::Rid::ui_event_loop, "", [this] { pass(++passes); });
        watch(m, log, P::Rid::front_quit_dialog, "", [this] { m.set_ds_word(P::ds::session_state, 1); });
        watch(m, log, P::Rid::front_start_fight, "", [this] { bout(); });
        m.set_ds_word(P::ds::session_state, 0x5555);
        m.set_ds_word(P::ds::demo_file_absent, 0);
        m.set_ds_word(P::ds::tick_stamp, 0xFF00);
        m.poke(P::dgroup, P::ds::selected_model_0, {0x83}), m.poke(P::dgroup, P::ds::selected_model_1, {0x04});
    }
    CallResult run() { return m.call(P::Rid::front_main_menu); }
    std::vector<std::string> after(const std::string& line) const {
        auto it = std::find(log.lines.begin(), log.lines.end(), line);
        return it == log.lines.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, log.lines.end());
    }
};

TYPED_TEST(FrontMenu, ShowsTheMenuAndWaits) {
    using P = TypeParam;
    Menu<P> u;
    u.log.answers["ui_take_choice"] = {0, 4};
    ASSERT_TRUE(u.run().returned);
    const std::vector<std::string> want = {"front_load_options_file()",
                                           "career_pose_menu_boxer(0)",
                                           "career_pose_menu_boxer(1)",
                                           "front_any_control_1_or_2()",
                                           "game_load_song(1)",
                                           "ui_mouse_hide()",
                                           "front_load_picture(8)",
                                           "surf_select_back_buffer()",
                                           "game_draw_picture_frames(0)",
                                           "ui_begin_screen(" + hex(P::ds::main_menu_screen) + ",0)",
                                           "show_reveal_screen()",
                                           "surf_free_back_buffer()",
                                           "front_release_picture_slot(8)",
                                           "ui_mouse_show()",
                                           "ui_event_loop()",
                                           "input_key_down(1)",
                                           "ui_take_choice()",
                                           "ui_event_loop()",
                                           "input_key_down(1)",
                                           "ui_take_choice()",
                                           "ui_end_screen()",
                                           "front_quit_dialog()"};
    EXPECT_EQ(u.log.lines, want);
}

TYPED_TEST(FrontMenu, EscIsTheQuitQuestion) {
    using P = TypeParam;
    Menu<P> u;
    u.log.answers["input_key_down"] = {0, 1};
    ASSERT_TRUE(u.run().returned);
    EXPECT_EQ(u.log.count("ui_take_choice()"), 1u);
    EXPECT_EQ(u.log.count("front_quit_dialog()"), 1u);
}

TYPED_TEST(FrontMenu, IdleDemonstrationAfterMoreThan3000Ticks) {
    using P = TypeParam;
    struct Case {
        std::vector<uint16_t> ticks;  // the stamp's advance at each pass
        size_t takes;                 // choices asked for before the demonstration
    };
    const Case cases[] = {{{3000, 1}, 1}, {{2999, 1, 1}, 2}, {{3001}, 0}};
    for (const Case& c : cases) {
        Menu<P> u;
        u.pass = [&u, &c](int n) {
            if (size_t(n) <= c.ticks.size())
                u.m.set_ds_word(P::ds::tick_stamp, uint16_t(u.m.ds_word(P::ds::tick_stamp) + c.ticks[size_t(n - 1)]));
        };
        u.log.answers["sys_file_paragraphs_opt"] = {3};
        ASSERT_TRUE(u.run().returned);
        EXPECT_EQ(u.log.count("ui_take_choice()"), c.takes) << c.ticks[0];
        EXPECT_EQ(u.log.count("sys_file_paragraphs_opt(" + hex(P::ds::demo_file_name) + ")"), 1u);
        EXPECT_EQ(u.log.count("career_select_boxers_screen(1)"), 1u) << "the demonstration's selection";
        EXPECT_EQ(u.m.ds_word(P::ds::session_state), 1) << "a demonstration without a bout leaves the menu";
    }
}

TYPED_TEST(FrontMenu, MissingDemonstrationFileIsLookedForOnce) {
    using P = TypeParam;
    Menu<P> u;
    u.pass = [&u](int) { u.m.set_ds_word(P::ds::tick_stamp, uint16_t(u.m.ds_word(P::ds::tick_stamp) + 2000)); };
    u.log.answers["ui_take_choice"] = {0, 0, 0, 0, 0, 4};
    ASSERT_TRUE(u.run().returned);
    EXPECT_EQ(u.log.count("sys_file_paragraphs_opt(" + hex(P::ds::demo_file_name) + ")"), 1u);
    EXPECT_EQ(u.m.ds_word(P::ds::demo_file_absent), 1);
    EXPECT_EQ(u.log.count("career_select_boxers_screen(1)"), 0u);
}

TYPED_TEST(FrontMenu, OnlyAFocusMoveRestartsTheIdleTime) {
    using P = TypeParam;
    Menu<P> u;
    // Pass 1: 2000 ticks and a focus move; pass 2: 1001 more; pass 3: 2000 more.
    u.pass = [&u](int n) {
        const uint16_t step[] = {2000, 1001, 2000};
        if (n <= 3) u.m.set_ds_word(P::ds::tick_stamp, uint16_t(u.m.ds_word(P::ds::tick_stamp) + step[n - 1]));
        if (n == 1) u.m.set_ds_word(P::ds::ui_last_focus, 3);
    };
    u.log.answers["sys_file_paragraphs_opt"] = {3};
    ASSERT_TRUE(u.run().returned);
    EXPECT_EQ(u.log.count("ui_take_choice()"), 2u);
    EXPECT_EQ(u.log.count("career_select_boxers_screen(1)"), 1u);
}

const std::vector<std::string> BOUT = {
    "front_select_boxer_data(0)", "scene_free_models()", "scene_load_model(131)", "scene_load_model(4)",
    "scene_set_object_model(0,131)", "scene_set_object_model(1,4)", "front_load_boxer_file(0)",
    "ui_reopen_screen()", "front_start_fight()", "ui_open_screen()", "front_select_boxer_data(0)",
    "scene_free_models()", "scene_load_all_models()", "scene_set_object_model(0,131)",
    "scene_set_object_model(1,4)"};

TYPED_TEST(FrontMenu, Choices) {
    using P = TypeParam;
    struct Case {
        uint16_t choice, selected;
        std::vector<std::string> act;
    };
    std::vector<std::string> bout = {"front_load_boxer_file(0)", "career_select_boxers_screen(1)"};
    bout.insert(bout.end(), BOUT.begin(), BOUT.end());
    bout.push_back("front_select_boxer_data(0)");
    const Case cases[] = {
        {1, 1, bout},
        {1, 0, {"front_load_boxer_file(0)", "career_select_boxers_screen(1)", "front_select_boxer_data(0)"}},
        {2, 0, {"front_load_boxer_file(0)", "career_screen_sequence()", "front_select_boxer_data(0)"}},
        {3, 0, {"career_manage_screen()"}},
        {5, 0, {"front_options_screen()"}},
        {7, 0, {}},
    };
    for (const Case& c : cases) {
        Menu<P> u;
        u.log.answers["ui_take_choice"] = {c.choice, 4};
        u.log.answers["career_select_boxers_screen"] = {c.selected};
        ASSERT_TRUE(u.run().returned);
        std::vector<std::string> act = u.after("ui_end_screen()");
        act.resize(std::find(act.begin(), act.end(), "game_load_song(1)") - act.begin());
        EXPECT_EQ(act, c.act) << c.choice;
        EXPECT_EQ(u.log.count("game_load_song(1)"), 2u) << "the menu is shown again";
    }
}

TYPED_TEST(FrontMenu, DemonstrationRestoresThePlayersSettings) {
    using P = TypeParam;
    for (uint16_t ended : {1, 2}) {
        Menu<P> u;
        u.m.set_ds_word(P::ds::control_selectors, 1);
        u.m.set_ds_word(P::ds::control_selector_1, 3);
        u.m.set_ds_word(P::ds::joystick_in_use, 1);
        u.m.set_ds_dword(P::ds::round_time_limit, 180000);
        u.m.set_ds_word(P::ds::career_selection, 7), u.m.set_ds_word(P::ds::career_selection_b, 7);
        u.log.answers["ui_take_choice"] = {6, 4};
        u.log.answers["career_select_boxers_screen"] = {1};
        std::vector<uint32_t> during;
        u.bout = [&u, &during, ended] {
            during = {u.m.ds_word(P::ds::control_selectors), u.m.ds_word(P::ds::control_selector_1),
                      u.m.ds_word(P::ds::joystick_in_use), u.m.ds_dword(P::ds::round_time_limit),
                      u.m.ds_word(P::ds::session_state)};
            u.m.set_ds_word(P::ds::session_state, ended);
        };
        ASSERT_TRUE(u.run().returned);
        EXPECT_EQ(during, (std::vector<uint32_t>{5, 5, 0, 60000, 1}));
        EXPECT_EQ(u.m.ds_word(P::ds::control_selectors), 1);
        EXPECT_EQ(u.m.ds_word(P::ds::control_selector_1), 3);
        EXPECT_EQ(u.m.ds_dword(P::ds::round_time_limit), 180000u);
        EXPECT_EQ(u.m.ds_word(P::ds::career_selection), 0);
        EXPECT_EQ(u.m.ds_word(P::ds::career_selection_b), 49);
        std::vector<std::string> act = u.after("ui_end_screen()");
        std::vector<std::string> want = {"ctl_set_computer(0,1)", "ctl_set_computer(1,1)", "front_load_boxer_file(0)",
                                         "career_select_boxers_screen(1)"};
        want.insert(want.end(), BOUT.begin(), BOUT.end());
        want.insert(want.end(), {"front_select_boxer_data(0)", "front_any_control_1_or_2()"});
        act.resize(want.size());
        EXPECT_EQ(act, want);
        // Run to its end, the menu goes back to main; interrupted, it shows again.
        EXPECT_EQ(u.log.count("game_load_song(1)"), ended == 1 ? 1u : 2u) << ended;
        EXPECT_EQ(u.log.count("front_quit_dialog()"), ended == 1 ? 0u : 1u) << ended;
    }
}

// The quit question over a screen, and from the menu, which has none.
TYPED_TEST(FrontMenu, QuitQuestion) {
    using P = TypeParam;
    struct Case {
        uint16_t screen, answer;
        std::vector<std::string> calls;
    };
    const std::string question = "career_question_dialog(" + hex(P::ds::quit_question_text) + ")";
    const Case cases[] = {
        {SCREEN, 0, {"snd_pause()", "ui_end_screen()", question, "ui_begin_screen(2F00,3)", "snd_resume()"}},
        {0, 0, {"snd_pause()", "ui_end_screen()", question, "snd_resume()"}},
        {SCREEN,
         1,
         {"snd_pause()", "ui_end_screen()", question, "sys_exit()", "ui_begin_screen(2F00,3)", "snd_resume()"}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        SharedCallLog log;
        for (typename P::Rid id : {P::Rid::snd_pause, P::Rid::snd_resume, P::Rid::sys_exit}) watch(m, log, id, "");
        watch(m, log, P::Rid::ui_end_screen, "", [&m] { m.set_ds_word(P::ds::ui_screen, 0); });
        uint16_t locals = 0;  // the frame below BP when the question is asked: screen, answer and focus
        watch(m, log, P::Rid::career_question_dialog, "w",
              [&locals] { locals = uint16_t(cpu_regs.BP - cpu_regs.SP - 6); });
        watch(m, log, P::Rid::ui_begin_screen, "wn");
        log.answers["career_question_dialog"] = {c.answer};
        m.set_ds_word(P::ds::ui_screen, c.screen);
        m.set_ds_word(SCREEN + 4, 3);
        cpu_regs.AX = 0x1234;
        CallResult r = m.call(P::Rid::front_quit_dialog);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(log.lines, c.calls) << c.screen << " " << c.answer;
        EXPECT_EQ(locals, 6) << c.screen << " " << c.answer;
    }
}

// The pause box's callees but the shut-down of the input, each logged.
template <class P>
void watch_pause_box(GameMachine<P>& m, CallLog& log) {
    for (typename P::Rid id : {P::Rid::surf_select_screen, P::Rid::snd_pause, P::Rid::snd_resume})
        watch(m, log, id, "");
    for (typename P::Rid id :
         {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts, P::Rid::career_close_message_frame})
        watch(m, log, id, "w");
    watch(m, log, P::Rid::career_draw_message_frame, "wnnnn");
    watch(m, log, P::Rid::game_print_centered, "wnw");
}

TYPED_TEST(FrontMenu, PauseBoxHoldsTheTimerUntilAKey) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    watch_pause_box(m, log);
    uint16_t held = 0;
    watch(m, log, P::Rid::input_shutdown, "", [&m, &held] { held = m.ds_word(P::ds::timer_paused); });
    m.set_ds_word(P::ds::colour_frame, 0x000E);
    ASSERT_TRUE(m.call(P::Rid::front_pause_box).returned);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(m.ds_word(P::ds::timer_paused), 0);
    const std::vector<std::string> names = {"surf_save_contexts",  "surf_select_screen", "snd_pause",
                                            "career_draw_message_frame", "game_print_centered",
                                            "game_print_centered", routine_name<P>(P::Rid::input_shutdown),
                                            "career_close_message_frame",
                                            "snd_resume", "surf_restore_contexts"};
    EXPECT_EQ(log.names(), names);
    const std::string& frame = log.lines[3];
    EXPECT_EQ(frame.substr(frame.find(',')), ",96,150,128,45)");
    EXPECT_EQ(log.lines[4], "game_print_centered(" + hex(P::ds::pause_line_1) + ",155,000E)");
    EXPECT_EQ(log.lines[5], "game_print_centered(" + hex(P::ds::pause_line_2) + ",170,000E)");
    // The save slot passed to the frame is the one it is closed with.
    EXPECT_EQ(frame.substr(26, 4), log.lines[7].substr(27, 4));
}

TYPED_TEST(FrontMenu, StartFightIsAMenuBout) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& bout = m.fake(P::Rid::bout_run_fight);
    uint16_t kind = 0xFFFF;
    bout.action = [&m, &kind] { kind = m.ds_word(P::ds::fight_kind); };
    m.set_ds_word(P::ds::fight_kind, 4);
    ASSERT_TRUE(m.call(P::Rid::front_start_fight).returned);
    EXPECT_EQ(bout.count(), 1u);
    EXPECT_EQ(kind, 0);
}

// A choice's one-call arm charges the dispatch after the screen's end and its
// own PUSH CS and call ahead of the callee.
TYPED_TEST(FrontMenu, TheOneCallArmsChargeTheirCallAndJump) {
    using P = TypeParam;
    for (const uint16_t choice : {3, 5}) {
        SCOPED_TRACE(choice);
        const auto before = call_clock::CallClock<P>::table();
        Menu<P> u;
        u.log.answers["ui_take_choice"] = {choice, 4};
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(u.run().returned);
        const auto& s = call_clock::state();
        int arms = 0;
        for (size_t i = 1; i < s.lines.size(); i++) {
            if (s.lines[i - 1] != std::string("ui_end_screen")) continue;
            arms++;
            EXPECT_GE(s.at[i] - s.at[i - 1], 5u) << s.lines[i];
        }
        EXPECT_EQ(arms, 2) << "the choice, then the quit";
        clock.expect_every_stretch_charged(start);
    }
}

// After a choice's arm its jump to the loop's test, the state's test and the
// frame's end all run: a callee that ends the session leaves at least four
// instructions from the arm's last call to the return.
TYPED_TEST(FrontMenu, EachArmChargesItsJumpToTheLoopsTest) {
    using P = TypeParam;
    struct Case {
        uint16_t choice;
        typename P::Rid last;  // the arm's last call
        const char* args;
    };
    const Case cases[] = {{1, P::Rid::front_select_boxer_data, "n"},
                          {2, P::Rid::front_select_boxer_data, "n"},
                          {3, P::Rid::career_manage_screen, ""},
                          {4, P::Rid::front_quit_dialog, ""},
                          {5, P::Rid::front_options_screen, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        const auto before = call_clock::CallClock<P>::table();
        Menu<P> u;
        u.log.answers["ui_take_choice"] = {c.choice};
        u.log.answers["career_select_boxers_screen"] = {0};
        watch(u.m, u.log, c.last, c.args, [&u] { u.m.set_ds_word(P::ds::session_state, 1); });
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE(u.run().returned);
        const uint64_t end = cpu_cycles;
        ASSERT_GT(clock.calls(), 0u);
        EXPECT_GE(end - call_clock::state().at.back(), 4u) << call_clock::state().lines.back();
    }
}

// A yes to the quit question runs the far call to the exit on top of the
// way without it (a stand-in exit returns here).
TYPED_TEST(FrontMenu, TheQuitQuestionsExitCallIsCharged) {
    using P = TypeParam;
    auto spent = [](uint16_t answer) {
        GameMachine<P> m;
        SharedCallLog log;
        for (typename P::Rid id : {P::Rid::snd_pause, P::Rid::snd_resume, P::Rid::sys_exit, P::Rid::ui_end_screen,
                                   P::Rid::career_question_dialog, P::Rid::ui_begin_screen})
            watch(m, log, id, "");
        log.answers["career_question_dialog"] = {answer};
        m.set_ds_word(P::ds::ui_screen, SCREEN);
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::front_quit_dialog).returned);
        EXPECT_EQ(log.count("sys_exit()"), answer);
        return cpu_cycles - start;
    };
    EXPECT_GE(spent(1) - spent(0), 1u);
}

// The quit question keeps its answer in the frame's third word: after the
// question, ADD SP, the answer's store, its test and jump run ahead of the
// exit's CALL (five), or ahead of the saved screen's test and the screen's
// pushes and CALL (nine).
TYPED_TEST(FrontMenu, TheQuitQuestionKeepsItsAnswerInTheFrame) {
    using P = TypeParam;
    using R = typename P::Rid;
    const struct {
        uint16_t answer;
        uint64_t after_question;
    } cases[] = {{0, 9}, {1, 5}, {0x0102, 5}};
    for (const auto& c : cases) {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        SharedCallLog log;
        for (R id : {R::snd_pause, R::sys_exit, R::ui_end_screen, R::career_question_dialog, R::ui_begin_screen})
            watch(m, log, id, "");
        uint16_t kept = 0;
        watch(m, log, R::snd_resume, "", [&m, &kept] { kept = m.ds_word(uint16_t(cpu_regs.BP - 6)); });
        log.answers["career_question_dialog"] = {c.answer};
        m.set_ds_word(P::ds::ui_screen, SCREEN);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::front_quit_dialog).returned);
        EXPECT_EQ(kept, c.answer);
        ASSERT_GE(clock.calls(), 4u);
        EXPECT_EQ(call_clock::state().lines[3], std::string(P::addr[size_t(c.answer ? R::sys_exit : R::ui_begin_screen)].name));
        EXPECT_EQ(call_clock::stretches(start)[3], c.after_question) << c.answer;
    }
}

// The calls into the menu's own segment are PUSH CS and a near CALL: each
// stretch before one charges the PUSH CS with the CALL, the constants' MOV
// and PUSH and the ADD SP of the call before (a bout, then the quit).
TYPED_TEST(FrontMenu, ItsCallsIntoItsOwnSegmentChargePushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    Menu<P> u;
    u.log.answers["ui_take_choice"] = {BOUT_CHOICE, CAREER_CHOICE, DEMO_CHOICE, QUIT_CHOICE};
    u.log.answers["career_select_boxers_screen"] = {1, 1};
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(u.run().returned);
    EXPECT_EQ(stretches_before<P>(start, {R::front_load_options_file, R::front_any_control_1_or_2,
                                          R::front_load_picture, R::front_release_picture_slot,
                                          R::front_select_boxer_data, R::front_load_boxer_file,
                                          R::front_start_fight}),
              (std::vector<uint64_t>{8, 3, 4, 4, 7, 7, 5, 2, 4, 5, 4, 4, 7, 4, 4, 4, 12, 7, 5, 2, 4, 5, 7}))
        << "the first: the frame and the three words stored ahead of PUSH CS and CALL";
}

// Each stretch between two calls charges its pushes, the CALL and the ADD SP
// after a call with arguments, and the way out its RETF: through every
// choice, Esc, the idle timer's file test, the quit question and the pause box.
TYPED_TEST(FrontMenu, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    struct Case {
        std::deque<uint16_t> choices, selected, esc;
        bool idle;
    };
    const Case cases[] = {
        {{0, 1, 1, 2, 3, 5, 7, 4}, {1, 0}, {}, false},
        {{6}, {1}, {}, false},
        {{6}, {0}, {}, false},
        {{}, {}, {0, 1}, false},
        {{0, 0, 4}, {}, {}, true},
    };
    for (const Case& c : cases) {
        Menu<P> u;
        u.log.answers["ui_take_choice"] = c.choices;
        u.log.answers["career_select_boxers_screen"] = c.selected;
        u.log.answers["input_key_down"] = c.esc;
        if (c.idle)
            u.pass = [&u](int) { u.m.set_ds_word(P::ds::tick_stamp, uint16_t(u.m.ds_word(P::ds::tick_stamp) + 4000)); };
        CallStretches stretches(u.log);
        ASSERT_TRUE(u.run().returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.choices.size();
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.choices.size();
    }
    for (uint16_t screen : {SCREEN, uint16_t(0)}) {
        for (uint16_t answer : {0, 1}) {
            GameMachine<P> m;
            SharedCallLog log;
            for (typename P::Rid id : {P::Rid::snd_pause, P::Rid::snd_resume, P::Rid::sys_exit, P::Rid::ui_end_screen})
                watch(m, log, id, "");
            watch(m, log, P::Rid::career_question_dialog, "w");
            watch(m, log, P::Rid::ui_begin_screen, "wn");
            log.answers["career_question_dialog"] = {answer};
            m.set_ds_word(P::ds::ui_screen, screen);
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(P::Rid::front_quit_dialog).returned);
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << screen << " " << answer;
        }
    }
    GameMachine<P> m;
    SharedCallLog log;
    watch_pause_box(m, log);
    watch(m, log, P::Rid::input_shutdown, "");
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(P::Rid::front_pause_box).returned);
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}


// The quit question and the pause box build a frame before their first call:
// PUSH BP, MOV BP,SP and SUB SP ahead of the CALL (the pause box's block
// address by LEA and PUSH between).
TYPED_TEST(FrontMenu, TheFramedEntriesChargeTheirFrameBeforeTheFirstCall) {
    using P = TypeParam;
    using R = typename P::Rid;
    const struct {
        R id, first;
        uint64_t want;
    } cases[] = {{R::front_quit_dialog, R::snd_pause, 4}, {R::front_pause_box, R::surf_save_contexts, 6}};
    for (const auto& c : cases) {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        for (R id : {R::snd_pause, R::snd_resume, R::sys_exit, R::ui_end_screen, R::career_question_dialog,
                     R::ui_begin_screen, R::surf_save_contexts, R::surf_restore_contexts, R::surf_select_screen,
                     R::career_draw_message_frame, R::career_close_message_frame, R::game_print_centered,
                     R::input_shutdown})
            m.fake(id);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id).returned);
        ASSERT_GE(clock.calls(), 1u);
        EXPECT_EQ(call_clock::state().lines[0], std::string(P::addr[size_t(c.first)].name));
        EXPECT_EQ(call_clock::stretches(start)[0], c.want) << P::addr[size_t(c.id)].name;
    }
}

// The menu's start stores its running word, the last focus and the session
// state before the options file's call (PUSH CS and CALL); a pass that
// goes on after an arm runs the arm's jump to the state's test, that test,
// the JMP back and the running word's test at the loop's head before the
// song's 1 (MOV, PUSH) and its CALL.
TYPED_TEST(FrontMenu, TheStartAndTheLoopsWayBackChargeTheirSteps) {
    using P = TypeParam;
    using R = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    Menu<P> u;
    u.log.answers["ui_take_choice"] = {5, 4};
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(u.run().returned);
    const auto& s = call_clock::state();
    ASSERT_FALSE(s.lines.empty());
    EXPECT_EQ(s.lines[0], std::string(P::addr[size_t(R::front_load_options_file)].name));
    EXPECT_GE(s.at[0] - start, 3u + 3u + 2u);
    const std::string options = P::addr[size_t(R::front_options_screen)].name;
    const std::string song = P::addr[size_t(R::game_load_song)].name;
    size_t seen = 0;
    for (size_t i = 0; i + 1 < s.lines.size(); i++)
        if (s.lines[i] == options && s.lines[i + 1] == song) {
            EXPECT_GE(s.at[i + 1] - s.at[i], 1u + 2u + 1u + 2u + 3u);
            seen++;
        }
    EXPECT_EQ(seen, 1u);
}
}  // namespace
