// The boxer panel of either side in both units: bars, the texts and their
// fields; the weight classes at their limits; the gain bars.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerPanel, Vga, Ega, Cga, Tandy);

// The test's own places: the five class names, 16 bytes each, and the two flip texts.
constexpr uint16_t CLASSES = 0x4100, FLIP_LEFT = 0x4200, FLIP_RIGHT = 0x4210;

template <class P>
struct Panel {
    SharedCallLog log;
    explicit Panel(GameMachine<P>& m) {
        m.poke(P::dgroup, P::ds::weight_limits, {140, 160, 190, 220});
        const char* classes[] = {"Light", "Welter", "Middle", "Cruiser", "Heavy"};
        for (uint16_t i = 0; i < 5; i++) {
            m.poke_text(P::dgroup, uint16_t(CLASSES + 16 * i), classes[i]);
            m.set_ds_word(uint16_t(P::ds::class_texts + 2 * i), uint16_t(CLASSES + 16 * i));
        }
        m.poke_text(P::dgroup, FLIP_LEFT, "L"), m.poke_text(P::dgroup, FLIP_RIGHT, "R");
        m.set_ds_word(P::ds::flip_texts, FLIP_LEFT), m.set_ds_word(P::ds::flip_texts + 2, FLIP_RIGHT);
        m.poke_text(P::dgroup, P::ds::metric_height_unit, "cm"), m.poke_text(P::dgroup, P::ds::feet_mark, "'");
        m.poke_text(P::dgroup, P::ds::inch_mark, "\"");
        m.poke_text(P::dgroup, P::ds::metric_weight_unit, "kg"), m.poke_text(P::dgroup, P::ds::pound_unit, "lb");
        m.set_ds_word(P::ds::ui_caret_colour, 0x21), m.set_ds_word(P::ds::gain_bar_colour, 0x22);
        m.set_ds_word(P::ds::ui_text_colour, 0x23);
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "nn");
        Fake& f = m.fake(P::Rid::ui_draw_text_in_field);
        f.action = [this, &f, &m] {
            const auto& a = f.calls.back().args;
            log.lines.push_back("text '" + ds_text(m, a[0]) + "' " + std::to_string(a[1]) + "," + std::to_string(a[2]) +
                                " w" + std::to_string(a[3]) + " fill " + std::to_string(a[4]));
        };
    }
};

template <class P>
void profile(GameMachine<P>& m, uint16_t side, uint8_t height, uint8_t weight, uint16_t flip) {
    const uint16_t p = uint16_t(P::ds::side_profile + 136 * side);
    m.poke_text(P::dgroup, p, "Kid Nine");
    m.poke(P::dgroup, uint16_t(p + 25), {height, weight, 3, 0x2A, 7, 60, 7, 255, 0});  // +30 60, +31 7, +32 255, +33 0
    m.poke_word(P::dgroup, uint16_t(p + 76), flip);
}

TYPED_TEST(CareerPanel, FullPanelInBothUnits) {
    using P = TypeParam;
    struct Case {
        uint16_t side, units;
        uint8_t height;
        uint16_t flip;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {0, 0, 72, 1,
         {"text 'Kid Nine' 29,141 w120 fill 0", "text '6'0\"' 34,149 w26 fill 0", "text '150lb' 92,149 w31 fill 0",
          "text 'Welter' 40,157 w42 fill 0", "text 'R' 149,149 w6 fill 0", "text '7' 106,157 w24 fill 0"}},
        {1, 1, 72, 2,
         {"text 'Kid Nine' 189,141 w120 fill 0", "text '182cm' 194,149 w26 fill 0", "text '68kg' 252,149 w31 fill 0",
          "text 'Welter' 200,157 w42 fill 0", "text 'L' 309,149 w6 fill 0", "text '7' 266,157 w24 fill 0"}},
        {1, 2, 71, 0xFFFF,  // any units value but 1 is imperial; a flag of -1 shows flag 0
         {"text 'Kid Nine' 189,141 w120 fill 0", "text '5'11\"' 194,149 w26 fill 0", "text '150lb' 252,149 w31 fill 0",
          "text 'Welter' 200,157 w42 fill 0", "text 'L' 309,149 w6 fill 0", "text '7' 266,157 w24 fill 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side * 10 + c.units);
        GameMachine<P> m;
        Panel<P> p(m);
        profile(m, c.side, c.height, 90, c.flip);
        m.set_ds_word(P::ds::option_weight_units, c.units);
        ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_panel, {c.side, 0}).returned);
        const int x = c.side == 0 ? 26 : 186;
        std::vector<std::string> want;
        auto bar = [&](int row, int half) {
            want.push_back("gfx_fill_rect(" + std::to_string(x) + "," + std::to_string(166 + 8 * row) + "," +
                           std::to_string(half) + ",5,33)");
            want.push_back("gfx_fill_rect(" + std::to_string(x + half) + "," + std::to_string(166 + 8 * row) + "," +
                           std::to_string(128 - half) + ",5,0)");
        };
        bar(0, 127), bar(1, 30), bar(2, 3), bar(3, 0);  // +32 255, +30 60, +31 7, +33 0
        want.push_back("gfx_set_text_colors(35,0)");
        want.insert(want.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(p.log.lines, want);
    }
}

TYPED_TEST(CareerPanel, BarsOnlyDrawsNothingElse) {
    using P = TypeParam;
    GameMachine<P> m;
    Panel<P> p(m);
    profile(m, 0, 72, 90, 0);
    ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_panel, {0, 1}).returned);
    EXPECT_EQ(p.log.lines.size(), 8u);
    for (const std::string& l : p.log.lines) EXPECT_EQ(l.rfind("gfx_fill_rect", 0), 0u) << l;
}

TYPED_TEST(CareerPanel, WeightClassesMeetTheirLimits) {
    using P = TypeParam;
    const std::pair<uint8_t, uint16_t> cases[] = {{0, 0},   {80, 0},  {81, 1},   {100, 1}, {101, 2},
                                                  {160, 3}, {161, 4}, {255, 4}};  // weight byte, class
    for (auto [w, want] : cases) {
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::weight_limits, {140, 160, 190, 220});
        CallResult r = m.call(P::Rid::career_scan_table, {w});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, want) << int(w);
    }
}

TYPED_TEST(CareerPanel, GainBarsFollowTheAmounts) {
    using P = TypeParam;
    GameMachine<P> m;
    Panel<P> p(m);
    m.poke(P::dgroup, P::ds::side_profile + 30, {100, 255, 7, 0});     // +30 100, +31 255, +32 7, +33 0
    m.poke(P::dgroup, P::ds::attribute_amounts, {0, 200, 200, 255});        // amounts for +32, +30, +31, +33
    m.poke(P::dgroup, P::ds::attribute_gains, {9, 9, 9, 9});
    ASSERT_TRUE(m.call(P::Rid::career_draw_gain_bars).returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::attribute_gains), 0) << "an amount of 0";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::attribute_gains + 1), 30) << "(155 x 200) >> 10";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::attribute_gains + 2), 0) << "an attribute of 255";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::attribute_gains + 3), 63) << "(255 x 255) >> 10";
    const std::vector<std::string> want = {
        "gfx_fill_rect(29,166,0,5,34)", "gfx_fill_rect(29,166,125,5,0)",   // base 3, gain 0
        "gfx_fill_rect(76,174,15,5,34)", "gfx_fill_rect(91,174,33,5,0)",   // base 50, gain 30
        "gfx_fill_rect(153,182,0,5,34)", "gfx_fill_rect(153,182,1,5,0)",   // base 127, gain 0
        "gfx_fill_rect(26,190,31,5,34)", "gfx_fill_rect(57,190,34,5,0)"};  // base 0, gain 63
    EXPECT_EQ(p.log.lines, want);
}

// Every straight stretch of the panel and of the gain bars charges
// something, each bar's pass back included.
TYPED_TEST(CareerPanel, EveryStretchIsCharged) {
    using P = TypeParam;
    for (bool gains : {false, true}) {
        SCOPED_TRACE(gains ? "the gain bars" : "the panel");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Panel<P> p(m);
        profile(m, 0, 70, 90, 0);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE((gains ? m.call(P::Rid::career_draw_gain_bars) : m.call(P::Rid::career_draw_boxer_panel, {0, 0}))
                        .returned);
        clock.expect_every_stretch_charged(start);
    }
}

// The first boxer's panel with the bars' drawing faked and the clock on it.
template <class P>
struct ClockedBars {
    const typename call_clock::CallClock<P>::Table before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    Panel<P> p{m};
    std::optional<call_clock::CallClock<P>> clock;
    ClockedBars() {
        profile(m, 0, 70, 90, 0);
        m.fake(P::Rid::career_draw_stat_bar);
        clock.emplace(before);
    }
};

// Both bar loops jump back after each of the first three bars, a poll
// point each, and fall out after the fourth: the panel's bars (bars only)
// and the gain bars, each poll seen after the bars drawn so far.
TYPED_TEST(CareerPanel, TheBarLoopsPollBetweenBarsOnly) {
    using P = TypeParam;
    for (bool gains : {false, true}) {
        SCOPED_TRACE(gains ? "the gain bars" : "the panel");
        GameMachine<P> m;
        profile(m, 0, 70, 90, 0);
        Fake& bar = m.fake(P::Rid::career_draw_stat_bar);
        std::vector<long> seen;
        {
            PollTrail trail(m.traces, [&bar] { return long(bar.count()); });
            ASSERT_TRUE((gains ? m.call(P::Rid::career_draw_gain_bars) : m.call(P::Rid::career_draw_boxer_panel, {0, 1}))
                            .returned);
            for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
        }
        EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
    }
}

// Bars only, the panel leaves after its last bar: ADD SP and the loop's
// step, the argument's test and jump, MOV SP,BP, POP BP and RETF.
TYPED_TEST(CareerPanel, BarsOnlyChargesItsWayOut) {
    using P = TypeParam;
    ClockedBars<P> b;
    ASSERT_TRUE(b.m.call(P::Rid::career_draw_boxer_panel, {0, 1}).returned);
    ASSERT_GT(b.clock->calls(), 0u);
    EXPECT_GE(cpu_cycles - call_clock::state().at.back(), 8u) << call_clock::state().lines.back();
}

// The weight's text in either unit: the frame and the units' compare (4),
// for kilograms the product and the division (6), the radix, the buffer and
// the value pushed and the far call (5); ADD SP, the unit and the buffer
// pushed and the call (5); ADD SP, the kilograms' jump past the pounds' arm,
// POP BP and RETF (3, or 4). Its 88 bytes hold these two arms.
TYPED_TEST(CareerPanel, TheWeightsTextChargesBothArmsWhole) {
    using P = TypeParam;
    for (uint16_t units : {0, 1}) {
        SCOPED_TRACE(units);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.set_ds_word(P::ds::option_weight_units, units);
        m.fake(P::Rid::rtl_itoa);
        m.fake(P::Rid::rtl_strcat);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_format_weight, {150, 0x4300}).returned);
        const auto& st = call_clock::state();
        ASSERT_EQ(st.at.size(), 2u);
        EXPECT_GE(st.at[0] - start, units ? 15u : 9u) << "to the number's call";
        EXPECT_GE(st.at[1] - st.at[0], 5u) << "to the unit's call";
        EXPECT_GE(cpu_cycles - st.at[1], units ? 4u : 3u) << "to the return";
    }
}

// The weight's text tests the units first; each arm then takes the pounds
// and the buffer from the frame in its own order (the kilograms worked out
// before the pushes, the pounds pushed after the buffer), and the unit's
// call pushes the buffer again.
TYPED_TEST(CareerPanel, TheWeightsTextReadsItsWordsWhereItsStepsDo) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 4;  // pounds, buffer
    for (const auto& [units, order] : {std::pair<uint16_t, const char*>{1, "opbb"}, {0, "obpb"}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::option_weight_units, units);
        m.fake(P::Rid::rtl_itoa);
        m.fake(P::Rid::rtl_strcat);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_format_weight, {150, 0x4300}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::option_weight_units, 'o'}, {ARGS, 'p'}, {ARGS + 2, 'b'}}),
                  order)
            << units;
    }
}

// A stat bar keeps no register over its fills: the half and the row's y
// are stored in the frame, and each push reads its argument or stored word
// where it stands (the colour, the half, y, x; the field, the half, y, x
// and the half again for the clearing's start). The fills get the bar and
// the rest of its field.
TYPED_TEST(CareerPanel, AStatBarPushesEachWordFromItsFrame) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 10;  // value, row, x, colour, width
    GameMachine<P> m;
    SharedCallLog calls;
    WATCH_SHARED(m, calls, P::Rid, gfx_fill_rect, "nnnnw");
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_draw_stat_bar, {91, 2, 160, 0x21, 100}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{ARGS, 'v'}, {ARGS + 2, 'r'}, {ARGS + 4, 'x'}, {ARGS + 6, 'c'}, {ARGS + 8, 'w'},
                            {ARGS - 8, 'l'}, {ARGS - 10, 'l'}}),
              "vrcllxwllxl");
    EXPECT_EQ(calls.lines,
              (std::vector<std::string>{"gfx_fill_rect(186,182,45,5,0021)", "gfx_fill_rect(231,182,55,5,0000)"}));
}

// Each bar pushes the colour word before it loads the attribute byte.
TYPED_TEST(CareerPanel, EachBarReadsTheColourBeforeTheAttribute) {
    using P = TypeParam;
    GameMachine<P> m;
    Panel<P> panel(m);
    profile(m, 1, 70, 90, 0);
    m.fake(P::Rid::career_draw_stat_bar);
    const int p = P::ds::side_profile + 136;
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_panel, {1, 1}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::ui_caret_colour, 'c'}, {p + 32, '2'}, {p + 30, '0'}, {p + 31, '1'}, {p + 33, '3'}}),
              "c2c0c1c3");
}

// Each gain bar runs the rating's read and half, the product and its shift
// by 10, the test of half and gain against the field (at least ADD, CMP
// and the jump: 3), the gain's store, the field's width and five words
// pushed with the call (23 + 3), then ADD SP and the row's step (4): the
// frame and the first row before the first bar, twenty-nine between bars.
// The routine's 392 bytes hold that.
TYPED_TEST(CareerPanel, EachGainBarChargesItsWholeRow) {
    using P = TypeParam;
    ClockedBars<P> b;
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(b.m.call(P::Rid::career_draw_gain_bars).returned);
    const auto& st = call_clock::state();
    ASSERT_EQ(st.at.size(), 4u);
    EXPECT_GE(st.at[0] - start, 2u + 23u + 3u) << "PUSH BP and MOV BP,SP, then the first row";
    for (size_t i = 1; i < 4; i++) EXPECT_GE(st.at[i] - st.at[i - 1], 26u + 3u) << "bar " << i;
}

// The row is kept in SI across the bars' calls (the callees keep SI, and
// every other register is theirs): each bar's call sees SI = row, SI is
// saved after the frame (PUSH BP, MOV BP,SP, PUSH SI, XOR SI,SI) and POP SI
// comes before the way out, so the caller's SI comes back.
TYPED_TEST(CareerPanel, TheGainBarsKeepTheRowInSavedSi) {
    using P = TypeParam;
    GameMachine<P> m;
    profile(m, 0, 70, 90, 0);
    Fake& bar = m.fake(P::Rid::career_draw_stat_bar);
    std::vector<uint16_t> si;
    bar.action = [&si] {
        si.push_back(cpu_regs.SI);
        cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE;
    };
    cpu_regs.SI = 0x5A5A;
    EntryCharge charge;
    const CallResult r = m.call(P::Rid::career_draw_gain_bars);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(si, (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(r.regs.SI, 0x5A5A);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{4, 27, 4, 27, 4, 27, 4, 27, 4, 4}));
}

// A stat bar is one straight run: the frame with its two words, the half
// (MOV, CWD, SUB, SAR) and the row's y (MOV, MOV CL, SHL, ADD) each
// stored, five words pushed and the call (22), ADD SP and the second
// fill's five words and call (14), ADD SP, MOV SP,BP, POP BP and RETF (4).
TYPED_TEST(CareerPanel, AStatBarChargesItsStraightRun) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.fake(P::Rid::gfx_fill_rect);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_draw_stat_bar, {90, 2, 0, 0x21, 128}).returned);
    const auto& st = call_clock::state();
    ASSERT_EQ(st.at.size(), 2u);
    EXPECT_EQ(st.at[0] - start, 22u);
    EXPECT_EQ(st.at[1] - st.at[0], 14u);
    EXPECT_EQ(cpu_cycles - st.at[1], 4u);
}

// A stat bar reads its words from the frame in push order, each at its own
// step: the value (v) and the row (r) for the two stores; the colour (c),
// the half (H), y (Y) and x (X) for the first fill; the field (F) less the
// half, y, then x plus the half for the second.
TYPED_TEST(CareerPanel, AStatBarReadsEachFrameWordAtItsStep) {
    using P = TypeParam;
    constexpr int BP = RoutineMachine::STACK_TOP - 10 - 4 - 2;  // five arguments, CS:IP, BP
    GameMachine<P> m;
    m.fake(P::Rid::gfx_fill_rect);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_draw_stat_bar, {90, 2, 0, 0x21, 128}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, BP),
                           {{6, 'v'}, {8, 'r'}, {10, 'X'}, {12, 'c'}, {14, 'F'}, {-2, 'H'}, {-4, 'Y'}}),
              "vr"
              "cHYX"
              "FHYXH");
}

// Each stretch of the panel runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: both
// sides, both units, the flip's texts, the bars alone; the gain bars.
TYPED_TEST(CareerPanel, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        uint16_t side, bars_only, units, flip;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 1, 1}, Case{0, 0, 1, 5}, Case{1, 1, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.side) + "," + std::to_string(c.bars_only) + "," + std::to_string(c.units));
        GameMachine<P> m;
        Panel<P> p(m);
        profile(m, c.side, 70, 90, c.flip);
        m.set_ds_word(P::ds::option_weight_units, c.units);
        for (auto [id, args] : {std::pair{P::Rid::ui_draw_text_in_field, "wnnnn"}, {P::Rid::rtl_itoa, "nwn"},
                                {P::Rid::rtl_strcat, "ww"}, {P::Rid::career_format_weight, "nw"},
                                {P::Rid::career_scan_table, "n"}, {P::Rid::career_draw_stat_bar, "nnnnn"}})
            watch(m, p.log, id, args);
        CallStretches stretches(p.log);
        ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_panel, {c.side, c.bars_only}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("the gain bars");
        GameMachine<P> m;
        Panel<P> p(m);
        profile(m, 0, 70, 90, 0);
        m.poke(P::dgroup, P::ds::attribute_amounts, {40, 0, 255, 12});
        watch(m, p.log, P::Rid::career_draw_stat_bar, "nnnnn");
        CallStretches stretches(p.log);
        ASSERT_TRUE(m.call(P::Rid::career_draw_gain_bars).returned);
        EXPECT_EQ(p.log.names(), std::vector<std::string>(4, "career_draw_stat_bar"));
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// The panel's first run: the frame, x0 (cleared, the side's test and jump,
// 160 on side 1) and the record's address (MOV, MUL, ADD, MOV) before the
// first bar's pushes and call (11). In feet and inches the remainder's
// stretch: ADD SP after the feet mark, the height byte loaded again and
// widened, 12 and the high word cleared, DIV, the radix, the buffer's
// address and the remainder pushed, CALL.
TYPED_TEST(CareerPanel, ThePanelsSetUpAndTheInchesChargeTheirSteps) {
    using P = TypeParam;
    for (uint16_t side : {0, 1}) {
        SCOPED_TRACE(side);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Panel<P> p(m);
        profile(m, side, 70, 90, 0);
        m.set_ds_word(P::ds::option_weight_units, 0);
        m.fake(P::Rid::career_draw_stat_bar), m.fake(P::Rid::rtl_itoa), m.fake(P::Rid::rtl_strcat);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_panel, {side, 0}).returned);
        const auto& st = call_clock::state();
        ASSERT_GT(st.at.size(), 0u);
        EXPECT_GE(st.at[0] - start, (side ? 4u : 3u) + 3u + 4u + 11u) << "to the first bar";
        const std::string itoa = P::addr[size_t(P::Rid::rtl_itoa)].name;
        const std::string strcat = P::addr[size_t(P::Rid::rtl_strcat)].name;
        size_t i = 0;
        while (i + 2 < st.lines.size() && !(st.lines[i] == itoa && st.lines[i + 1] == strcat && st.lines[i + 2] == itoa))
            i++;
        ASSERT_LT(i + 2, st.lines.size()) << "feet, mark, inches";
        EXPECT_GE(st.at[i + 2] - st.at[i + 1], 12u) << "the inches";
    }
}

// The height byte is read for the units' arm and, in feet and inches,
// loaded again for the inches after the feet mark is appended: a byte
// changed by then gives the inches of the new one.
TYPED_TEST(CareerPanel, TheInchesLoadTheHeightAgain) {
    using P = TypeParam;
    struct Case {
        uint16_t units;
        size_t reads;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {{1, 1, {"rtl_itoa(182)", "rtl_itoa(7)"}}, {0, 2, {"rtl_itoa(6)", "rtl_itoa(11)", "rtl_itoa(7)"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        GameMachine<P> m;
        Panel<P> panel(m);
        profile(m, 1, 72, 90, 0);
        m.set_ds_word(P::ds::option_weight_units, c.units);
        const uint16_t height = uint16_t(P::ds::side_profile + 136 + 25);
        m.fake(P::Rid::career_draw_stat_bar), m.fake(P::Rid::career_format_weight);
        SharedCallLog numbers;
        WATCH_SHARED(m, numbers, P::Rid, rtl_itoa, "n");
        Fake& strcat = m.fake(P::Rid::rtl_strcat);
        strcat.action = [&strcat, height] {
            if (strcat.calls.back().args[1] == P::ds::feet_mark) cpu_write_byte(P::dgroup, height, 71);
        };
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_panel, {1, 0}).returned);
        EXPECT_EQ(log.within(cpu_linear(P::dgroup, height), cpu_linear(P::dgroup, height) + 1).size(), c.reads);
        EXPECT_EQ(numbers.lines, c.numbers);
    }
}

// Each pass of the weight class's scan loads the weight byte alone from
// the argument (MOV DL,[BP+6]), whatever the word's high byte holds.
TYPED_TEST(CareerPanel, TheWeightClassScanLoadsTheWeightByteAtEachPass) {
    using P = TypeParam;
    const uint32_t arg = cpu_linear(P::dgroup, RoutineMachine::STACK_TOP - 2);
    const std::pair<uint16_t, size_t> cases[] = {{0xFF00, 1}, {0x1251, 2}, {0x00A1, 4}};  // the word, the passes
    for (auto [w, passes] : cases) {
        SCOPED_TRACE(w);
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::weight_limits, {140, 160, 190, 220});
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_scan_table, {w}).returned);
        EXPECT_EQ(log.within(arg, arg + 2), std::vector<ReadSeen>(passes, ReadSeen{arg, 1}));
    }
}

// The scan's 50 bytes hold i's CMP in the frame, MOV BX,[BP-2], the limit
// byte's load before the weight byte's and INC [BP-2]: each test reads i
// (i) twice, the limit (l), then the weight (w), and each INC reads i again
// before its write; the exit loads i once more.
TYPED_TEST(CareerPanel, TheWeightClassScanReadsIAtEachStepAndTheLimitFirst) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP, I = TOP - 2 - 4 - 2 - 2;
    const std::pair<uint8_t, std::string> cases[] = {{0, "iilw" "i"}, {101, "iilwi" "iilwi" "iilw" "i"},
                                                     {255, "iilwi" "iilwi" "iilwi" "iilwi" "i" "i"}};
    for (const auto& [w, want] : cases) {
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::weight_limits, {140, 160, 190, 220});
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::career_scan_table, {w}).returned);
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{I, 'i'}, {TOP - 2, 'w'}, {P::ds::weight_limits, 'l'}, {P::ds::weight_limits + 1, 'l'},
                                {P::ds::weight_limits + 2, 'l'}, {P::ds::weight_limits + 3, 'l'}});
        }
        EXPECT_EQ(got, want) << int(w);
    }
}

// The weight class's scan keeps i in the frame at [BP-2] and tests at the
// loop's foot: the frame, i's 0 and the JMP to the test (5); a test that
// goes on (i's CMP with 3 and JG, i into BX, both bytes loaded and widened,
// 60 added, CMP, JB) is 10 and polls at its jump back, the INC 1; the way
// out after i's test (2) or after a limit that reaches the weight (10); i
// into AX, MOV SP,BP, POP BP, RETF (4). A class k below 4 costs 19 + 11k,
// a weight above all four limits 55; each poll finds the i of its pass in
// the frame.
TYPED_TEST(CareerPanel, TheWeightClassScanChargesEachPass) {
    using P = TypeParam;
    const std::pair<uint8_t, uint16_t> cases[] = {{0, 0}, {81, 1}, {101, 2}, {160, 3}, {161, 4}, {255, 4}};
    for (auto [w, k] : cases) {
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::weight_limits, {140, 160, 190, 220});
        PollTrail trail(m.traces, [] { return long(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2))); });
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::career_scan_table, {w});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, k);
        EXPECT_EQ(cpu_cycles - start, k < 4 ? 19u + 11u * k : 55u) << int(w);
        std::vector<long> seen, want;
        for (const PollTrail::Poll& p : trail.polls) seen.push_back(p.seen);
        for (long i = 0; i < long(k); i++) want.push_back(i);
        EXPECT_EQ(seen, want) << int(w);
    }
}

}  // namespace
