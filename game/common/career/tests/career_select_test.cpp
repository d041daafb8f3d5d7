// The boxer selection screen: the whole call sequence of each mode, the
// notice when there are too few career boxers, backing out of side 0, the
// picture boxes' positions, and the roster freed with no test of its own,
// one that gave no block as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerSelect, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

using Lines = std::vector<std::string>;
constexpr uint16_t CAREER = 0x6000, ROSTER = 0x5000;  // the test's own places: the files' segments

// Everything the screen calls faked. The data file loader puts a file with
// `count` entries in place (none when negative); surfaces come out as
// 4700:0000 then 4800:0000, their bitmaps at 4710:0000 and 4810:0000.
template <class P>
struct Select {
    SharedCallLog log;
    Select(GameMachine<P>& m, int count, bool computer_1, std::vector<uint16_t> detail, bool roster = true) {
        m.set_ds_word(P::ds::control_selector_1, computer_1 ? 5 : 1);
        m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
        m.poke_word(0x4800, 0, 0), m.poke_word(0x4800, 2, 0x4810);
        log.answers["career_boxer_detail_screen"] = {detail.begin(), detail.end()};
        WATCH_SHARED(m, log, P::Rid, career_load_data_file, "n", [&m, count] {
            if (count < 0) return;
            m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
            m.poke(CAREER, 0, {uint8_t(count), 0});
        });
        int made = 0;
        WATCH_SHARED(m, log, P::Rid, surf_create_buffer, "nn", [made]() mutable {
            cpu_regs.DX = uint16_t(0x4700 + 0x100 * made++), cpu_regs.AX = 0;
        });
        WATCH_SHARED(m, log, P::Rid, career_load_file_checked, "", [&m, roster] {
            m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(P::ds::roster_buffer + 2, roster ? ROSTER : 0);
        });
        for (auto [id, args] : {std::pair{P::Rid::career_notice_dialog, "w"}, {P::Rid::ui_mouse_hide, ""},
                                {P::Rid::ui_mouse_show, ""}, {P::Rid::career_draw_boxer_pair_view, "n"},
                                {P::Rid::career_print_control_name, "n"}, {P::Rid::surf_create_back_buffer, ""},
                                {P::Rid::surf_free_back_buffer, ""}, {P::Rid::career_boxer_detail_screen, "nn"},
                                {P::Rid::mem_free, "f"}, {P::Rid::ui_end_screen, ""}, {P::Rid::res_release, "f"},
                                {P::Rid::career_save_data_file, "nn"}})
            watch(m, log, id, args);
        // Callees a program's table names otherwise, logged by the shared names.
        WATCH_SHARED(m, log, P::Rid, fight_release_clock, "");
        WATCH_SHARED(m, log, P::Rid, fight_hold_clock, "");
        WATCH_SHARED(m, log, P::Rid, career_show_roster_boxer, "n");
        WATCH_SHARED(m, log, P::Rid, career_show_career_boxer, "nn");
    }
};

const Lines OPEN = {"career_load_data_file(0)", "surf_create_buffer(88,112)", "surf_create_buffer(88,112)",
                    "ui_mouse_hide()"};
const Lines CLOSE = {"surf_free_back_buffer()",   "mem_free(5000:0000)",    "fight_hold_clock()",
                     "ui_end_screen()",           "surf_release_buffer(4800:0000)", "surf_release_buffer(4700:0000)",
                     "career_save_data_file(0,1)"};

Lines joined(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TYPED_TEST(CareerSelect, EachModeRunsItsSequence) {
    using P = TypeParam;
    struct Case {
        uint16_t mode;
        int count;
        bool computer_1;
        std::vector<uint16_t> detail;
        Lines middle;
        uint16_t result;
    };
    const Lines MID = {"ui_mouse_show()", "fight_release_clock()", "career_load_file_checked()",
                       "career_print_control_name(0)"};
    const Case cases[] = {
        {0, 2, true, {1},
         joined({{"career_draw_boxer_pair_view(0)"}, MID,
                 {"surf_create_back_buffer()", "career_boxer_detail_screen(0,1)"}}), 1},
        {1, 1, false, {1, 1},
         joined({{"career_draw_boxer_pair_view(1)"}, MID,
                 {"career_print_control_name(1)", "surf_create_back_buffer()", "career_show_career_boxer(1,0)",
                  "career_boxer_detail_screen(0,0)", "career_boxer_detail_screen(1,0)"}}), 1},
        {7, 3, true, {1, 0},
         joined({{"career_draw_boxer_pair_view(7)"}, MID,
                 {"career_print_control_name(1)", "surf_create_back_buffer()", "career_show_roster_boxer(1)",
                  "career_boxer_detail_screen(0,0)", "career_boxer_detail_screen(1,0)"}}), 0},
        {1, 3, true, {0},  // backing out of side 0 skips side 1
         joined({{"career_draw_boxer_pair_view(1)"}, MID,
                 {"career_print_control_name(1)", "surf_create_back_buffer()", "career_show_roster_boxer(1)",
                  "career_boxer_detail_screen(0,0)"}}), 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Select<P> s(m, c.count, c.computer_1, c.detail);
        constexpr uint16_t RESULT_AT = RoutineMachine::STACK_TOP - 2 - 4 - 4;  // the frame's one word
        m.poke_word(cpu_regs.SS, RESULT_AT, 0xEEEE);
        auto r = m.call(P::Rid::career_select_boxers_screen, {c.mode});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_regs.AX, c.result) << "mode " << c.mode;
        EXPECT_EQ(m.word(cpu_regs.SS, RESULT_AT), c.result) << "the result is kept in the frame";
        EXPECT_EQ(s.log.lines, joined({OPEN, c.middle, CLOSE})) << "mode " << c.mode;
        EXPECT_EQ(m.word(P::dgroup, P::ds::preview_buffer_left + 2), 0x4700);
        EXPECT_EQ(m.word(P::dgroup, P::ds::preview_buffer_right + 2), 0x4800);
        EXPECT_EQ(m.word(0x4710, 8), 8);
        EXPECT_EQ(m.word(0x4710, 10), 6);
        EXPECT_EQ(m.word(0x4810, 8), 224);
        EXPECT_EQ(m.word(0x4810, 10), 6);
    }
}

// The MCGA/VGA and EGA programs make both picture boxes before they place
// either; the CGA and Tandy programs place each box as soon as it is made.
// Seen at the left box's x: whether the right box's pointer is kept yet.
TYPED_TEST(CareerSelect, TheBoxesArePlacedInTheProgramsOrder) {
    using P = TypeParam;
    constexpr bool both_made_first = std::is_same_v<P, Vga> || std::is_same_v<P, Ega>;
    GameMachine<P> m;
    Select<P> s(m, 2, false, {1, 1});
    m.set_ds_word(P::ds::preview_buffer_right + 2, 0);
    std::vector<uint16_t> right = words_seen_at_writes(
        RoutineMachine::lin(0x4710, 8), RoutineMachine::lin(P::dgroup, uint16_t(P::ds::preview_buffer_right + 2)),
        [&] { ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {uint16_t(1)}).returned); });
    EXPECT_EQ(right, (std::vector<uint16_t>{both_made_first ? uint16_t(0x4800) : uint16_t(0)}));
    EXPECT_EQ(m.word(0x4710, 8), 8);
    EXPECT_EQ(m.word(0x4810, 8), 224);
}

TYPED_TEST(CareerSelect, TooFewCareerBoxersShowTheNotice) {
    using P = TypeParam;
    struct Case {
        uint16_t mode;
        int count;
    };
    for (Case c : {Case{0, -1}, Case{1, -1}, Case{0, 1}}) {
        GameMachine<P> m;
        Select<P> s(m, c.count, false, {1, 1});
        ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {c.mode}).returned);
        EXPECT_EQ(cpu_regs.AX, 0);
        EXPECT_EQ(s.log.lines,
                  (Lines{"career_load_data_file(0)", "career_notice_dialog(" + hex4(P::ds::few_boxers_notice) + ")",
                         "career_save_data_file(0,1)"}))
            << "mode " << c.mode << " count " << c.count;
    }
}

// After the data file's load the buffer's two words (O, S) are tested,
// then the mode word (m) from the frame, and in the career mode the LES
// reads the two words again for the count byte (c).
TYPED_TEST(CareerSelect, TheCountsTestLoadsTheBufferAgain) {
    using P = TypeParam;
    constexpr uint16_t MODE = RoutineMachine::STACK_TOP - 2;
    struct Case {
        uint16_t mode;
        int count;
        std::string want;
    };
    for (const Case& c : {Case{0, 1, "OSmOSc"}, Case{0, 3, "OSmOSc"}, Case{1, 3, "OSm"}, Case{0, -1, "OS"}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " count " << c.count);
        GameMachine<P> m;
        Select<P> s(m, c.count, false, {1, 1});
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {c.mode}).returned);
        const std::string seen = read_letters(log.all(), 0,
                                              {{int(cpu_linear(P::dgroup, P::ds::career_buffer)), 'O'},
                                               {int(cpu_linear(P::dgroup, P::ds::career_buffer + 2)), 'S'},
                                               {int(cpu_linear(P::dgroup, MODE)), 'm'},
                                               {int(cpu_linear(CAREER, 0)), 'c'}});
        EXPECT_EQ(seen.substr(0, c.want.size()), c.want);
    }
}

// A roster that gave no block does not end the screen: the boxers are still
// chosen (a computer side shows none), and only the roster is not freed.
TYPED_TEST(CareerSelect, NoRosterStillRunsTheChoiceAndFreesNothing) {
    using P = TypeParam;
    struct Case {
        uint16_t mode;
        Lines middle;
    };
    const Lines MID = {"ui_mouse_show()", "fight_release_clock()", "career_load_file_checked()",
                       "career_print_control_name(0)"};
    const Lines END = {"surf_free_back_buffer()", "fight_hold_clock()", "ui_end_screen()",
                       "surf_release_buffer(4800:0000)", "surf_release_buffer(4700:0000)",
                       "career_save_data_file(0,1)"};
    const Case cases[] = {
        {0, joined({{"career_draw_boxer_pair_view(0)"}, MID,
                    {"surf_create_back_buffer()", "career_boxer_detail_screen(0,1)"}})},
        {1, joined({{"career_draw_boxer_pair_view(1)"}, MID,
                    {"career_print_control_name(1)", "surf_create_back_buffer()", "career_show_roster_boxer(1)",
                     "career_boxer_detail_screen(0,0)", "career_boxer_detail_screen(1,0)"}})},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Select<P> s(m, 3, true, {1, 1}, false);
        ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {c.mode}).returned) << "mode " << c.mode;
        EXPECT_EQ(cpu_regs.AX, 1) << "mode " << c.mode;
        EXPECT_EQ(s.log.lines, joined({OPEN, c.middle, END})) << "mode " << c.mode;
    }
}

// The take-down frees the roster without testing it: from the back
// buffer's call to mem_free's, CALL's return then the roster's two words
// pushed, PUSH CS and the CALL (4); then ADD SP and the pause's CALL (2).
// A roster that gave no block is charged the same, with no call between.
TYPED_TEST(CareerSelect, TheRosterIsFreedWithNoTestOfItsOwn) {
    using P = TypeParam;
    for (bool roster : {true, false}) {
        SCOPED_TRACE(roster ? "a roster" : "no roster");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Select<P> s(m, 3, true, {1, 0}, roster);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {uint16_t(7)}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const std::vector<std::string>& calls = call_clock::state().lines;
        const auto name = [](typename P::Rid id) { return std::string(P::addr[size_t(id)].name); };
        const auto at = std::find(calls.begin(), calls.end(), name(P::Rid::surf_free_back_buffer));
        ASSERT_NE(at, calls.end());
        const size_t i = size_t(at - calls.begin());  // runs[i + 1] starts at its call
        ASSERT_LT(i + 2, calls.size());
        if (roster) {
            EXPECT_EQ(calls[i + 1], name(P::Rid::mem_free));
            EXPECT_EQ(runs[i + 1], 4u) << "to mem_free";
            EXPECT_EQ(runs[i + 2], 2u) << "on to the pause's call";
        } else {
            EXPECT_NE(calls[i + 1], name(P::Rid::mem_free));
            EXPECT_EQ(runs[i + 1], 4u + 2u) << "to the pause's call";
        }
    }
}

// Every straight stretch of the screen charges something, on the two-boxer
// way with a roster boxer on side 1.
TYPED_TEST(CareerSelect, EveryStretchIsCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    Select<P> s(m, 3, true, {1, 0});
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {uint16_t(7)}).returned);
    clock.expect_every_stretch_charged(start);
}

// The runs its steps fix: the frame with the result's word and the load's
// call (8); the buffer's, the mode's and (in the career mode) the count's
// tests before the first box or the notice, and the refusal's way on from
// the notice to the save; each box placed through its
// context and bitmap (LES, LES, two stores), after both are made or each
// after its own as the program does.
TYPED_TEST(CareerSelect, TheFrameTheTestsAndThePlacesAreCharged) {
    using P = TypeParam;
    struct Case {
        uint16_t mode;
        int count;
        uint64_t tests;  // from the load to the first box's call or the notice
    };
    const Case cases[] = {{0, 3, 9 + 7}, {1, 3, 6 + 7}, {0, 1, 9 + 4}, {1, -1, 4 + 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.count << " entries");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Select<P> s(m, c.count, true, {1, 1});
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {c.mode}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_GE(runs.size(), 3u);
        EXPECT_EQ(runs[0], 8u);
        EXPECT_EQ(runs[1], c.tests);
        if (c.mode == 0 ? c.count <= 1 : c.count < 0) {
            // The refusal on to the save: ADD SP, its one step (the result's
            // 0 or the jump), the two words pushed (MOV, PUSH each), PUSH CS, CALL.
            EXPECT_GE(runs[2], 1u + 1u + 4u + 2u) << "the notice to the save";
        }
        if (c.count > 1) {
            // The second box's run and the run to the mouse's call: both
            // places after the second box, or one after each.
            constexpr bool both_first = requires { requires P::select_boxes_made_before_placed; };
            EXPECT_EQ(runs[2], both_first ? 3u + 7u : 3u + 4u + 7u);
            EXPECT_EQ(runs[3], both_first ? 3u + 4u + 4u + 1u : 3u + 4u + 1u);
        }
    }
}

// Each stretch of the screen runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP, on
// every way: one side and two, a roster boxer or a career boxer on side 1,
// the second choice taken or not, no roster, too few boxers.
TYPED_TEST(CareerSelect, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        int count;
        uint16_t mode;
        bool computer_1;
        std::vector<uint16_t> detail;
        bool roster;
    };
    const Case cases[] = {
        {"side 0 only", 3, 0, false, {1}, true},
        {"two sides, a roster boxer, both chosen", 3, 7, true, {1, 1}, true},
        {"two sides, a career boxer, the first left", 3, 7, false, {0}, true},
        {"no roster", 3, 7, true, {1, 0}, false},
        {"too few boxers", 1, 0, false, {}, true},
        {"no file", -1, 7, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Select<P> s(m, c.count, c.computer_1, c.detail, c.roster);
        WATCH_SHARED(m, s.log, P::Rid, career_is_computer_boxer, "n");
        s.log.answers["career_is_computer_boxer"] = {uint16_t(c.computer_1 ? 1 : 0)};
        CallStretches stretches(s.log);
        ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {c.mode}).returned);
        EXPECT_EQ(stretches.uncharged(), Lines{});
        EXPECT_EQ(stretches.short_of_calls(), Lines{});
    }
}

// The mode stays in the frame: the file's test, the pair view's push, the
// two tests of the second side, the detail's flag and, after a first
// detail that was kept, the test before the second each read it again.
TYPED_TEST(CareerSelect, TheModeIsReadFromTheFrameAtEachTestAndPush) {
    using P = TypeParam;
    struct Case {
        uint16_t mode;
        std::vector<uint16_t> detail;
        size_t reads;
    };
    for (const Case& c : {Case{1, {1, 0}, 6}, Case{1, {0}, 5}, Case{0, {1, 0}, 6}, Case{0, {0}, 5}}) {
        GameMachine<P> m;
        Select<P> s(m, 3, true, c.detail);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {c.mode}).returned);
        EXPECT_EQ(std::count(log.all().begin(), log.all().end(),
                             ReadSeen{cpu_linear(P::dgroup, RoutineMachine::STACK_TOP - 2), 2}),
                  ptrdiff_t(c.reads))
            << "mode " << c.mode << ", " << c.detail.size() << " details";
    }
}

// The roster's block and the two boxes are pushed from their words for
// their releases, each segment word first.
TYPED_TEST(CareerSelect, TheReleasesPushTheirPointersSegmentWordFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    Select<P> s(m, 3, true, {1, 0});
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_select_boxers_screen, {uint16_t(1)}).returned);
    const uint16_t roster = P::ds::roster_buffer, right = P::ds::preview_buffer_right,
                   left = P::ds::preview_buffer_left;
    std::string seen = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                    {{roster, 'r'}, {roster + 2, 'R'}, {right, 'b'}, {right + 2, 'B'}, {left, 'l'},
                                     {left + 2, 'L'}});
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen.substr(seen.size() - 6), "RrBbLl");
}

}  // namespace
