// The round-break panels driven pass by pass: the toolkit's choices, the
// deadline, the camera keys and Esc are scripted answers, and each pass's
// callees are logged.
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
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutBreaks, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;

// A word as the call log shows it (1950).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

template <class P>
struct Panel {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    std::vector<uint16_t> focus_by_pass;  // the focus after each toolkit pass
    size_t passes = 0;
    Panel(uint16_t session, uint16_t both_computer) {
        m.set_ds_word(P::ds::session_state, session);
        m.set_ds_word(P::ds::no_human_flag, both_computer);
        m.set_ds_word(P::ds::ui_last_focus, 1);
        m.set_ds_word(P::ds::colour_panel, 0x0011);
        m.budget = 5'000'000;
        for (typename P::Rid id : {Rid::bout_draw_button_row, Rid::ui_end_screen, Rid::bout_camera_keys,
                                   Rid::ui_take_choice, Rid::timer_deadline_passed})
            watch(m, log, id, "");
        for (typename P::Rid id : {Rid::bout_statistics_panel, Rid::bout_fight_frame, Rid::show_expire_message_line,
                       Rid::input_key_down})
            watch(m, log, id, "n");
        watch(m, log, Rid::timer_set_deadline, "d");  // a 32-bit tick count
        watch(m, log, Rid::ui_begin_screen, "wn");
        watch(m, log, Rid::gfx_fill_rect, "nnnnw");
        watch(m, log, Rid::ui_event_loop, "", [this] {
            if (passes < focus_by_pass.size()) m.set_ds_word(P::ds::ui_last_focus, focus_by_pass[passes]);
            ++passes;
        });
    }
    void answers(const char* name, const std::vector<uint16_t>& a) { log.answers[name].assign(a.begin(), a.end()); }
    uint16_t run(Rid id, std::initializer_list<FixtureArg> args = {}) {
        CallStretches stretches(log);
        const CallResult r = m.call(id, args);
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        return r.regs.AX;
    }
    size_t count(const std::string& line) const { return size_t(std::count(log.lines.begin(), log.lines.end(), line)); }
};

TYPED_TEST(BoutBreaks, BreakPanelSetUpRunsTheFightOnlyBeforeTheFirstRound) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t first : {0, 1}) {
        SCOPED_TRACE(first);
        Panel<P> p(0, 0);
        p.answers("ui_take_choice", {0, 0, 1});
        EXPECT_EQ(p.run(Rid::bout_between_rounds_panel, {first}), 0);
        const Lines head(p.log.lines.begin(), p.log.lines.begin() + (first ? 3 : 4));
        Lines want = {"gfx_fill_rect(112,171,82,29,0011)", "ui_begin_screen(" + hex(P::ds::bout_break_screen) + ",0)",
                      "timer_set_deadline(1000)"};
        if (!first) want.insert(want.begin(), "bout_statistics_panel(0)");
        EXPECT_EQ(head, want);
        EXPECT_EQ(p.passes, 3u);
        EXPECT_EQ(p.count("bout_fight_frame(0)"), first ? 3u : 0u);
        EXPECT_EQ(p.count("show_expire_message_line(0)"), 3u);
        EXPECT_EQ(p.log.lines.back(), "ui_end_screen()");
    }
}

// Between rounds the first word is tested in the frame at the entry and at
// each pass, and the focus seen lives in the frame's word, compared there
// at each pass.
TYPED_TEST(BoutBreaks, BreakPanelReadsItsFirstWordAndTheFocusKeptAtEachPass) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t ARG = RoutineMachine::STACK_TOP - 2, KEPT = ARG - 4 - 2 - 2;
    Panel<P> p(0, 0);
    p.answers("ui_take_choice", {0, 0, 1});
    ReadLog log;
    EXPECT_EQ(p.run(Rid::bout_between_rounds_panel, {uint16_t(1)}), 0);
    EXPECT_EQ(p.passes, 3u);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{ARG, 'f'}, {KEPT, 'k'}}), "fkfkfkf");
}

// The statistics, the fight frame and the camera keys lie in the panel's
// own segment, each called by PUSH CS and a near CALL. Between rounds the
// statistics follow the prologue (3), the focus seen cleared (1), CMP
// [BP+6],0 / JNZ and XOR AX,AX / PUSH AX; before the first round each pass's frame follows the toolkit's
// pass by CMP [BP+6],0 / JZ and XOR AX,AX / PUSH AX; the first pass's camera
// keys follow the deadline's ADD SP,4, the focus kept (MOV / MOV) and its
// test (MOV / CMP / JZ).
TYPED_TEST(BoutBreaks, CallsIntoThePanelsOwnSegmentChargePushCs) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t first : {0, 1}) {
        SCOPED_TRACE(first);
        Panel<P> p(0, 0);
        p.answers("ui_take_choice", {0, 1});
        std::vector<std::pair<std::string, uint64_t>> at;
        auto stamp = [&at, &p] { at.push_back({p.log.lines.back(), cpu_cycles}); };
        watch(p.m, p.log, Rid::timer_set_deadline, "d", stamp);
        watch(p.m, p.log, Rid::ui_event_loop, "", stamp);
        for (Rid id : {Rid::bout_statistics_panel, Rid::bout_fight_frame}) watch(p.m, p.log, id, "n", stamp);
        watch(p.m, p.log, Rid::bout_camera_keys, "", stamp);
        const uint64_t start = cpu_cycles;
        EXPECT_EQ(p.run(Rid::bout_between_rounds_panel, {first}), 0);
        // The stretch that ends at the first call `line`, from the call before.
        auto before = [&](const std::string& line, const std::string& after) -> uint64_t {
            for (size_t i = 0; i < at.size(); i++)
                if (at[i].first == line) {
                    EXPECT_EQ(i == 0 ? std::string("the entry") : at[i - 1].first, after) << line;
                    return at[i].second - (i == 0 ? start : at[i - 1].second);
                }
            ADD_FAILURE() << "no " << line;
            return 0;
        };
        if (first == 0) EXPECT_EQ(before("bout_statistics_panel(0)", "the entry"), 3u + 1 + 2 + 2 + 2);
        else EXPECT_EQ(before("bout_fight_frame(0)", "ui_event_loop()"), 2u + 2 + 2);
        EXPECT_EQ(before("bout_camera_keys()", "timer_set_deadline(1000)"), 3u + 3 + 2);
    }
}

// The way out after the screen's end: CMP [BP-4],1 / JNZ, then XOR AX,AX /
// JMP for widget 1 or MOV AX,-1 for any other, and MOV SP,BP / POP BP / RETF.
TYPED_TEST(BoutBreaks, TheResultIsChargedByTheWayTaken) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid panel : {Rid::bout_between_rounds_panel, Rid::bout_final_panel})
        for (uint16_t choice : {1, 2}) {
            Panel<P> p(0, 0);
            p.answers("ui_take_choice", {choice});
            uint64_t ended = 0;
            watch(p.m, p.log, Rid::ui_end_screen, "", [&ended] { ended = cpu_cycles; });
            EXPECT_EQ(p.run(panel, {uint16_t(1)}), choice == 1 ? 0 : 0xFFFF);
            EXPECT_EQ(cpu_cycles - ended, choice == 1 ? 7u : 6u) << choice;
        }
}

// A pass with no widget chosen leaves the choice's test, 0 < choice < 3
// signed, at its first jump: CMP with 0 and JLE (two) where a choice past
// the widgets runs the second compare and its jump too (four). In live play
// from the last call before the test to the Esc test's call: between
// rounds the deadline's OR / JZ, the choice's test, MOV / PUSH / CALL; the
// final panel the choice's two after its call, the session's test twice
// (two each), the choice's test, MOV / PUSH / CALL.
TYPED_TEST(BoutBreaks, NoChoiceLeavesTheChoicesTestAtItsFirstJump) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid panel;
        Rid before;
        uint16_t choice;
        uint64_t charge;
    };
    const Case cases[] = {
        {Rid::bout_between_rounds_panel, Rid::timer_deadline_passed, 0, 2 + 2 + 3},
        {Rid::bout_between_rounds_panel, Rid::timer_deadline_passed, 3, 2 + 4 + 3},
        {Rid::bout_final_panel, Rid::ui_take_choice, 0, 2 + 4 + 2 + 3},
        {Rid::bout_final_panel, Rid::ui_take_choice, 3, 2 + 4 + 4 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.panel == Rid::bout_final_panel ? "final" : "between rounds") << ", choice "
                                        << c.choice);
        Panel<P> p(0, 0);
        p.answers("ui_take_choice", {c.choice, 1});
        p.answers("input_key_down", {0});
        uint64_t before = 0, esc = 0;
        watch(p.m, p.log, c.before, "", [&before] {
            if (before == 0) before = cpu_cycles;
        });
        watch(p.m, p.log, Rid::input_key_down, "n", [&esc] {
            if (esc == 0) esc = cpu_cycles;
        });
        p.run(c.panel, {uint16_t(1)});
        ASSERT_NE(esc, 0u);
        EXPECT_EQ(esc - before, c.charge);
    }
}

// Which way each panel leaves: result, passes and the session state after.
TYPED_TEST(BoutBreaks, PanelsLeaveByChoiceDeadlineEscOrInterruption) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        Rid panel;
        uint16_t session, both_computer;
        std::vector<uint16_t> choices, deadline, camera, esc;
        std::vector<uint16_t> focus;
        uint16_t result;
        size_t passes;
        uint16_t session_after;
    };
    const Rid B = Rid::bout_between_rounds_panel, F = Rid::bout_final_panel;
    const Case cases[] = {
        {"menu widget", B, 0, 0, {0, 2}, {}, {}, {}, {}, 0xFFFF, 2, 0},
        {"human boxer: deadline ignored", B, 0, 0, {0, 0, 1}, {1, 1, 1}, {}, {}, {}, 0, 3, 0},
        {"two computers: deadline goes on", B, 0, 1, {0, 0}, {0, 1}, {}, {}, {}, 0, 2, 0},
        {"choice above 2 is not acted on", B, 0, 0, {3, 2}, {}, {}, {}, {}, 0xFFFF, 2, 0},
        {"Esc in a demonstration", B, 1, 0, {0}, {}, {}, {1}, {}, 0, 1, 2},
        {"demonstration goes on at its deadline", B, 1, 1, {0, 0}, {0, 1}, {}, {}, {}, 0, 2, 1},
        {"a choice interrupts a demonstration", B, 1, 0, {2}, {}, {}, {}, {}, 0xFFFF, 1, 2},
        {"a focus change interrupts a demonstration", B, 1, 0, {}, {}, {}, {}, {1, 2}, 0xFFFF, 3, 2},
        {"a camera key interrupts a demonstration", B, 1, 0, {}, {}, {0, 1}, {}, {}, 0xFFFF, 2, 2},
        {"final: two computers wait for the player", F, 0, 1, {0, 0, 1}, {1, 1, 1}, {}, {}, {}, 0, 3, 0},
        {"final: Esc opens the menu", F, 0, 0, {}, {}, {}, {1}, {}, 0xFFFF, 1, 0},
        {"final: demonstration ends at its deadline", F, 1, 0, {}, {0, 0, 1}, {}, {}, {}, 0, 3, 1},
        {"final: a choice interrupts and is still taken", F, 1, 0, {1}, {}, {}, {}, {}, 0, 1, 2},
        {"final: a choice above 2 interrupts", F, 1, 0, {3}, {}, {}, {}, {}, 0xFFFF, 1, 2},
        {"final: a focus change interrupts", F, 1, 0, {}, {}, {}, {}, {2}, 0xFFFF, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Panel<P> p(c.session, c.both_computer);
        p.answers("ui_take_choice", c.choices);
        p.answers("timer_deadline_passed", c.deadline);
        p.answers("bout_camera_keys", c.camera);
        p.answers("input_key_down", c.esc);
        p.focus_by_pass = c.focus;
        const uint16_t result = c.panel == B ? p.run(c.panel, {1}) : p.run(c.panel);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(p.passes, c.passes);
        EXPECT_EQ(p.m.ds_word(P::ds::session_state), c.session_after);
    }
}

// Esc in live play between rounds: the MCGA/VGA and CGA programs leave with
// the choice the pass took (the menu), the EGA and Tandy programs with
// widget 1's (the next round). The final panel opens the menu in all four.
template <class P>
constexpr uint16_t live_esc_between_rounds = 0xFFFF;
template <>
constexpr uint16_t live_esc_between_rounds<Ega> = 0;
template <>
constexpr uint16_t live_esc_between_rounds<Tandy> = 0;

TYPED_TEST(BoutBreaks, EscInLivePlayBetweenRoundsByProgram) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        std::vector<uint16_t> choices, esc;
        size_t passes;
    };
    const Case cases[] = {
        {"Esc on the second pass", {0}, {0, 1}, 2},
        {"Esc after a choice that is not acted on", {3}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Panel<P> p(0, 0);
        p.answers("ui_take_choice", c.choices);
        p.answers("input_key_down", c.esc);
        EXPECT_EQ(p.run(Rid::bout_between_rounds_panel, {1}), live_esc_between_rounds<P>);
        EXPECT_EQ(p.passes, c.passes);
        EXPECT_EQ(p.m.ds_word(P::ds::session_state), 0);
        EXPECT_EQ(p.count("input_key_down(1)"), c.passes);
    }
}

TYPED_TEST(BoutBreaks, DeadlinesByPanelAndSession) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    {
        Panel<P> p(1, 0);
        p.answers("ui_take_choice", {0, 0});
        p.answers("bout_camera_keys", {0, 1});
        p.answers("timer_deadline_passed", {0, 0});
        p.run(Rid::bout_between_rounds_panel, {1});
        // 300 in a demonstration; a camera key sets 1000 again.
        Lines d;
        for (const std::string& l : p.log.lines)
            if (l.rfind("timer_set_deadline", 0) == 0) d.push_back(l);
        EXPECT_EQ(d, (Lines{"timer_set_deadline(300)", "timer_set_deadline(1000)"}));
    }
    {
        Panel<P> p(0, 1);
        p.answers("ui_take_choice", {0, 1});
        p.focus_by_pass = {1, 5};
        p.run(Rid::bout_final_panel);
        EXPECT_EQ(p.count("timer_set_deadline(300)"), 1u);
        EXPECT_EQ(p.count("bout_fight_frame(0)") + p.count("show_expire_message_line(0)"), 0u);
        const Lines head(p.log.lines.begin(), p.log.lines.begin() + 4);
        EXPECT_EQ(head, (Lines{"bout_statistics_panel(0)", "bout_draw_bottom_panel()",
                               "ui_begin_screen(" + hex(P::ds::bout_final_screen) + ",0)",
                               "timer_set_deadline(300)"}));
    }
}

// The final panel keeps the focus it found and the choice in its frame's two
// words, BP-2 and BP-4.
TYPED_TEST(BoutBreaks, FinalPanelKeepsFocusAndChoiceInItsFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    Panel<P> p(0, 0);
    p.m.set_ds_word(P::ds::ui_last_focus, 7);
    p.answers("ui_take_choice", {0, 2});
    std::vector<uint16_t> seen;  // BP, the focus word and the choice word at the screen's end
    watch(p.m, p.log, Rid::ui_end_screen, "", [&seen] {
        seen = {cpu_regs.BP, cpu_read_word(cpu_regs.SS, uint16_t(BP - 2)), cpu_read_word(cpu_regs.SS, uint16_t(BP - 4))};
    });
    EXPECT_EQ(p.run(Rid::bout_final_panel), 0xFFFF);
    EXPECT_EQ(seen, (std::vector<uint16_t>{BP, 7, 2}));
}

}  // namespace
