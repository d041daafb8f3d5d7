// The in-fight menu's entries with the toolkit, the panels and the dialogs
// faked: what each choice runs and redraws, who wins a stopped bout, and
// which entries are usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(InFightMenu, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;

// A word as the call log shows it (10DC).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

template <class P>
struct Menu {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    std::vector<uint64_t> at;  // the clock at each line of the log
    uint64_t start = 0;
    Menu() {
        m.set_ds_word(P::ds::round_counter, 2);
        m.set_ds_word(P::ds::current_camera, 3);
        m.set_ds_word(P::ds::bout_result, 0xFFFF);
        m.set_ds_word(P::ds::bout_winner, 0x7777);
        m.set_ds_dword(P::ds::bout_menu_picture, 0x20000040);
        auto stamp = [this] { at.push_back(cpu_cycles); };
        for (typename P::Rid id :
             {Rid::ui_take_choice, Rid::ui_end_screen, Rid::bout_draw_button_row, Rid::career_stop_fight_dialog,
              Rid::bout_camera_options_panel, Rid::bout_replay_panel, Rid::bout_panel_camera_views,
              Rid::bout_panel_scene, Rid::bout_panel_settings})
            watch(m, log, id, "", stamp);
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f", stamp);
        watch(m, log, Rid::bout_statistics_panel, "n", stamp);
        watch(m, log, Rid::career_question_dialog, "w", stamp);
        watch(m, log, Rid::ui_begin_screen, "wn", stamp);
        watch(m, log, Rid::ui_enable_widget, "nn", stamp);
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn", stamp);
    }
    uint16_t run(uint16_t choice) {
        log.answers["ui_take_choice"] = {choice};
        CallStretches stretches(log);
        start = cpu_cycles;
        CallResult r = m.call(Rid::bout_in_fight_menu);
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        return r.regs.AX;
    }
    // The clock's move in the stretch that ends at line i of the log.
    uint64_t before(size_t i) const { return at.at(i) - (i == 0 ? start : at.at(i - 1)); }
};

template <class P>
Lines redraw() {
    return {"bout_draw_bottom_panel()", "gfx_draw_bitmap_fast(2000:0040)",
            "ui_begin_screen(" + hex(P::ds::bout_menu_screen) + ",0)",
            "ui_enable_widget(4,0)",    "ui_enable_widget(5,0)", "ui_enable_widget(6,0)",
            "ui_enable_widget(3,0)",    "ui_enable_widget(2,0)", "bout_draw_panel_numbers(5,165,1)"};
}

TYPED_TEST(InFightMenu, EachChoiceRunsItsEntry) {
    using P = TypeParam;
    struct Case {
        uint16_t choice;
        Lines runs;  // after ui_take_choice
    };
    const Lines REDRAW = redraw<P>();
    auto panel = [&REDRAW](const std::string& name) {
        Lines l{"ui_end_screen()", name + "()"};
        l.insert(l.end(), REDRAW.begin(), REDRAW.end());
        return l;
    };
    const Case cases[] = {
        {0, {}},
        {2, panel("bout_camera_options_panel")},
        {3, panel("bout_replay_panel")},
        {4, panel("bout_panel_camera_views")},
        {5, panel("bout_panel_scene")},
        {6, {"bout_statistics_panel(1)"}},
        {7, panel("bout_panel_settings")},
        {8, {}},
        {0x1234, {}},
    };
    for (const Case& c : cases) {
        Menu<P> w;
        EXPECT_EQ(w.run(c.choice), c.choice);
        Lines want{"ui_take_choice()"};
        want.insert(want.end(), c.runs.begin(), c.runs.end());
        EXPECT_EQ(w.log.lines, want) << c.choice;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_result), 0xFFFF);
    }
}

// The panels, the strip, the entries' states, the statistics and the clock
// lie in the menu's own segment, each called by PUSH CS and a near CALL: the
// panel right after the screen's end, the strip after the panel's JMP to the
// put-back; the entries after ADD SP,4 and the grid word pushed (then their
// own PUSH BP / MOV BP,SP and the first widget's PUSH [BP+6] / MOV AX,4 /
// PUSH AX / CALL); the clock after the entries' ADD SP,4 / POP BP / RETF,
// ADD SP,2 and its three MOV AX,n / PUSH AX; the statistics after the
// choice's store and test, the jump table's six and MOV AX,1 / PUSH AX.
TYPED_TEST(InFightMenu, CallsIntoTheMenusOwnSegmentChargePushCs) {
    using P = TypeParam;
    struct Case {
        uint16_t choice;
        const char* line;
        uint64_t charged;
    };
    const Case cases[] = {
        {2, "bout_camera_options_panel()", 2},
        {7, "bout_panel_settings()", 2},
        {2, "bout_draw_bottom_panel()", 1 + 2},
        {2, "ui_enable_widget(4,0)", 4 + 2 + 4},
        {2, "bout_draw_panel_numbers(5,165,1)", 3 + 1 + 6 + 2},
        {6, "bout_statistics_panel(1)", 3 + 6 + 2 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Menu<P> w;
        w.run(c.choice);
        ASSERT_EQ(w.at.size(), w.log.lines.size());
        const auto it = std::find(w.log.lines.begin(), w.log.lines.end(), c.line);
        ASSERT_NE(it, w.log.lines.end());
        EXPECT_EQ(w.before(size_t(it - w.log.lines.begin())), c.charged);
    }
}

// Every way through the menu charges its tests by the way taken: the
// choice's MOV [BP-2],AX / OR AX,AX / JNZ; a 0 leaves by MOV SP,BP / POP BP
// / RETF; others take the jump table (MOV BX,AX / DEC BX / CMP BX,6 / JA,
// then SHL BX,1 / JMP CS:[BX+table]) and leave by MOV AX,[BP-2] / MOV SP,BP
// / POP BP / RETF after their entry's JMP. The stop entry's winner tests
// (two CMP / Jcc pairs and the store and JMP, or the dialog's answer by
// OR / JNZ and the store, with a JMP when it is 0), the question's MOV /
// PUSH / CALL, its ADD SP / OR / JZ, the result's store and the round's
// test (and store when it is 0).
TYPED_TEST(InFightMenu, EachWayChargesItsTestsTheTableAndTheExit) {
    using P = TypeParam;
    struct Case {
        uint16_t choice, sel0, sel1, dialog, question, round;
        const char* line;  // the stretch that ends at this call; "" the one to the return
        uint64_t charged;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 2, "", 3 + 3},
        {8, 0, 0, 0, 0, 2, "", 3 + 4 + 4},
        {0x1234, 0, 0, 0, 0, 2, "", 3 + 4 + 4},
        {6, 0, 0, 0, 0, 2, "", 2 + 4},
        {2, 0, 0, 0, 0, 2, "", 1 + 4},
        {1, 0, 0, 0, 0, 2, "ui_end_screen()", 3 + 6 + 1},
        {1, 5, 0, 0, 1, 2, "career_question_dialog(QUESTION)", 4 + 2 + 3},
        {1, 1, 5, 0, 1, 2, "career_question_dialog(QUESTION)", 4 + 2 + 3},
        {1, 0, 1, 0, 1, 2, "career_stop_fight_dialog()", 4 + 1},
        {1, 0, 1, 0, 1, 2, "career_question_dialog(QUESTION)", 4 + 3},
        {1, 5, 5, 1, 1, 2, "career_question_dialog(QUESTION)", 3 + 3},
        {1, 5, 0, 0, 1, 0, "", 3 + 4 + 1 + 4},
        {1, 5, 0, 0, 1, 2, "", 3 + 3 + 1 + 4},
        {1, 5, 0, 0, 0, 2, "ui_begin_screen(SCREEN,0)", 3 + 5 + 3},
        {1, 5, 0, 0, 0, 2, "", 3 + 1 + 1 + 4},  // from the last widget: the entries' exit first
    };
    for (const Case& c : cases) {
        Menu<P> w;
        std::string line = c.line;
        if (line.find("QUESTION") != std::string::npos) line.replace(line.find("QUESTION"), 8, hex(P::ds::delete_question));
        if (line.find("SCREEN") != std::string::npos) line.replace(line.find("SCREEN"), 6, hex(P::ds::bout_menu_screen));
        SCOPED_TRACE(std::to_string(c.choice) + " " + std::to_string(c.sel0) + std::to_string(c.sel1) + " " + line);
        w.m.set_ds_word(P::ds::control_selectors, c.sel0), w.m.set_ds_word(P::ds::control_selectors + 2, c.sel1);
        w.m.set_ds_word(P::ds::round_counter, c.round);
        w.log.answers["career_stop_fight_dialog"] = {c.dialog};
        w.log.answers["career_question_dialog"] = {c.question};
        EXPECT_EQ(w.run(c.choice), c.choice);
        ASSERT_EQ(w.at.size(), w.log.lines.size());
        if (line.empty()) {
            EXPECT_EQ(cpu_cycles - w.at.back(), c.charged);
            continue;
        }
        const auto it = std::find(w.log.lines.begin(), w.log.lines.end(), line);
        ASSERT_NE(it, w.log.lines.end());
        EXPECT_EQ(w.before(size_t(it - w.log.lines.begin())), c.charged);
    }
}

// Who wins a stopped bout: the computer's boxer when only one is
// computer-driven, else the first dialog (its first button: boxer 1).
TYPED_TEST(InFightMenu, StopEntryDecidesTheWinner) {
    using P = TypeParam;
    struct Case {
        uint16_t sel0, sel1;
        uint16_t dialog;  // 0xFFFF: not asked
        uint16_t winner;
    };
    const Case cases[] = {{5, 0, 0xFFFF, 0}, {1, 5, 0xFFFF, 1}, {0, 1, 0, 1}, {0, 1, 1, 0}, {5, 5, 0, 1}, {5, 5, 1, 0}};
    for (const Case& c : cases) {
        Menu<P> w;
        w.m.set_ds_word(P::ds::control_selectors, c.sel0), w.m.set_ds_word(P::ds::control_selectors + 2, c.sel1);
        if (c.dialog != 0xFFFF) w.log.answers["career_stop_fight_dialog"] = {c.dialog};
        w.log.answers["career_question_dialog"] = {1};
        EXPECT_EQ(w.run(1), 1);
        EXPECT_EQ(w.log.count("career_stop_fight_dialog()"), c.dialog == 0xFFFF ? 0u : 1u) << c.sel0 << c.sel1;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_winner), c.winner) << c.sel0 << c.sel1 << " " << c.dialog;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_result), 7);
    }
}

// A confirmed stop stores the result (MOV [result],7) before its CMP
// [round],0 reads the round: at the result's store the round is not yet
// read after the answer.
TYPED_TEST(InFightMenu, AConfirmedStopStoresTheResultBeforeItLooksAtTheRound) {
    using P = TypeParam;
    for (uint16_t round : {0, 2}) {
        Menu<P> w;
        w.m.set_ds_word(P::ds::round_counter, round);
        ReadLog log;
        size_t answered = 0;  // the log's length at the question's return
        w.m.fake(P::Rid::career_question_dialog).action = [&] { answered = log.all().size(), cpu_regs.AX = 1; };
        write_watch_detail::seen.clear();
        {
            // Each store of the result notes how long the read log then is.
            WriteWatch watch(cpu_linear(P::dgroup, P::ds::bout_result), [](uint32_t, uint16_t) {
                write_watch_detail::seen.push_back(uint16_t(read_log_detail::seen.size()));
            });
            EXPECT_EQ(w.run(1), 1);
        }
        ASSERT_EQ(write_watch_detail::seen.size(), 1u);
        const ReadSeen round_read{cpu_linear(P::dgroup, P::ds::round_counter), 2};
        EXPECT_EQ(std::count(log.all().begin() + long(answered), log.all().begin() + write_watch_detail::seen[0],
                             round_read),
                  0)
            << round;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_result), 7);
        EXPECT_EQ(w.m.ds_word(P::ds::round_counter), round == 0 ? 1 : round);
    }
}

// A confirmed stop before the first round counts one round; a refused one
// begins the menu again (the grid's screen while it is on) and leaves the
// result alone.
TYPED_TEST(InFightMenu, StopQuestionConfirmedOrRefused) {
    using P = TypeParam;
    {
        Menu<P> w;
        w.m.set_ds_word(P::ds::round_counter, 0);
        w.log.answers["career_question_dialog"] = {1};
        EXPECT_EQ(w.run(1), 1);
        EXPECT_EQ(w.m.ds_word(P::ds::round_counter), 1);
        EXPECT_EQ(w.m.ds_word(P::ds::bout_result), 7);
        EXPECT_EQ(w.log.lines.back(), "career_question_dialog(" + hex(P::ds::delete_question) + ")");
    }
    {
        Menu<P> w;
        w.m.set_ds_word(P::ds::bout_grid_mode, 1);
        w.m.set_ds_word(P::ds::round_counter, 0);
        w.m.set_ds_word(P::ds::current_camera, 17);
        EXPECT_EQ(w.run(1), 1);
        EXPECT_EQ(w.m.ds_word(P::ds::bout_result), 0xFFFF);
        EXPECT_EQ(w.m.ds_word(P::ds::round_counter), 0);
        EXPECT_EQ(w.log.lines, (Lines{"ui_take_choice()", "ui_end_screen()", "career_stop_fight_dialog()",
                                      "career_question_dialog(" + hex(P::ds::delete_question) + ")",
                                      "ui_begin_screen(" + hex(P::ds::bout_menu_screen_grid) + ",0)",
                                      "ui_enable_widget(4,1)", "ui_enable_widget(5,1)", "ui_enable_widget(6,1)",
                                      "ui_enable_widget(3,1)", "ui_enable_widget(2,1)"}));
    }
}

// The replay's and the camera options' stretches charge the path their
// tests take (round 0: MOV AX,1 and its JMP; camera 16 leaves after one
// compare, 17 after two), and the exit ADD SP,4 / POP BP / RETF.
TYPED_TEST(InFightMenu, EntriesUsableByCameraAndRound) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t round, camera, replay_off, options_off;
        uint64_t replay_stretch, camera_stretch;
    };
    for (const Case c : {Case{0, 3, 1, 0, 9, 10}, Case{1, 16, 0, 1, 8, 9}, Case{4, 17, 0, 1, 8, 11},
                         Case{4, 18, 0, 0, 8, 10}, Case{4, 10, 0, 0, 8, 10}}) {
        SCOPED_TRACE(std::to_string(c.round) + " " + std::to_string(c.camera));
        Menu<P> w;
        w.m.set_ds_word(P::ds::round_counter, c.round), w.m.set_ds_word(P::ds::current_camera, c.camera);
        EntryCharge charge;
        ASSERT_TRUE(w.m.call(Rid::bout_enable_menu_entries, {uint16_t(0)}).returned);
        EXPECT_EQ(w.log.lines, (Lines{"ui_enable_widget(4,0)", "ui_enable_widget(5,0)", "ui_enable_widget(6,0)",
                                      "ui_enable_widget(3," + std::to_string(c.replay_off) + ")",
                                      "ui_enable_widget(2," + std::to_string(c.options_off) + ")"}));
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{2, 4, 5, 5, c.replay_stretch, c.camera_stretch, 3}));
    }
}

// Each of the three multi-view widgets' calls pushes the argument word from
// the frame (PUSH [BP+6]): a word changed during a call is what the next
// call gets, and the word is read once per call and no more.
TYPED_TEST(InFightMenu, EachMultiViewWidgetPushesTheArgumentFromTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t ARG = RoutineMachine::STACK_TOP - 2;
    const uint32_t at = cpu_linear(P::dgroup, ARG);
    Menu<P> w;
    std::vector<size_t> reads;  // the argument's reads before each call
    ReadLog log;
    watch(w.m, w.log, Rid::ui_enable_widget, "nn", [&] {
        reads.push_back(log.within(at, at + 2).size());
        w.m.poke_word(P::dgroup, ARG, uint16_t(w.m.word(P::dgroup, ARG) + 1));
    });
    ASSERT_TRUE(w.m.call(Rid::bout_enable_menu_entries, {uint16_t(0)}).returned);
    EXPECT_EQ(w.log.lines, (Lines{"ui_enable_widget(4,0)", "ui_enable_widget(5,1)", "ui_enable_widget(6,2)",
                                  "ui_enable_widget(3,0)", "ui_enable_widget(2,0)"}));
    EXPECT_EQ(reads, (std::vector<size_t>{1, 2, 3, 3, 3}));
}

// The choice is the menu's one frame word (BP-2), which the panel it opens
// finds there.
TYPED_TEST(InFightMenu, KeepsTheChoiceInItsFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    Menu<P> w;
    std::vector<uint16_t> seen;  // BP and the choice word as the panel finds them
    watch(w.m, w.log, Rid::bout_panel_scene, "", [&seen] {
        seen = {cpu_regs.BP, cpu_read_word(cpu_regs.SS, uint16_t(BP - 2))};
    });
    EXPECT_EQ(w.run(5), 5);
    EXPECT_EQ(seen, (std::vector<uint16_t>{BP, 5}));
}

// The choice is stored and then tested and dispatched in AX; only the exit
// of a taken choice loads the word back (MOV AX,[BP-2]), and a 0 leaves
// with AX as it is.
TYPED_TEST(InFightMenu, OnlyTheExitReadsTheChoiceWord) {
    using P = TypeParam;
    const uint32_t at = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 2));
    for (const auto& [choice, reads] : {std::pair<uint16_t, size_t>{0, 0}, {6, 1}, {5, 1}, {9, 1}}) {
        Menu<P> w;
        ReadLog log;
        EXPECT_EQ(w.run(choice), choice);
        EXPECT_EQ(log.within(at, at + 2).size(), reads) << choice;
    }
}

// The bout's driver, its bell, the menu and the panels and screens they
// lead to set up their frames first: PUSH BP / MOV BP,SP / SUB SP,n come before the first call's
// pushes and CALL, all of it charged by the time that call is made.
TYPED_TEST(InFightMenu, TheFramedEntriesChargeTheirPrologueBeforeTheFirstCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine, first;
        uint64_t charged;  // the prologue's 3 and the first call's pushes and CALL
        const char* why;
        uint16_t count = 0, show = 0;  // the bell's arguments; the others take none
    };
    const Case cases[] = {
        {Rid::bout_in_fight_menu, Rid::ui_take_choice, 3 + 1, "the CALL"},
        {Rid::bout_final_panel, Rid::bout_statistics_panel, 3 + 4, "XOR AX,AX / PUSH AX / PUSH CS / CALL"},
        {Rid::bout_statistics_panel, Rid::ui_mouse_hide, 3 + 1, "the CALL"},
        {Rid::show_pre_fight_sequence, Rid::ui_random_below, 3 + 3, "MOV AX,3 / PUSH AX / CALL"},
        {Rid::show_announcements, Rid::ctl_request_resync, 3 + 1, "the CALL"},
        {Rid::bout_run_fight, Rid::surf_create_back_buffer, 3 + 4, "three stores and the CALL"},
        {Rid::bout_round_signal, Rid::timer_set_deadline, 3 + 4 + 5,
         "two stores, the picture's test, the deadline's two MOV / PUSH pairs and CALL", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        m.budget = 200'000;
        std::vector<uint64_t> at;
        m.fake(c.first).action = [&at] { at.push_back(cpu_cycles); };
        const uint64_t start = cpu_cycles;
        // only its start is looked at
        (void)(c.routine == Rid::bout_round_signal ? m.call(c.routine, {c.count, c.show}) : m.call(c.routine));
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at[0] - start, c.charged);
    }
}

}  // namespace
