// Point arithmetic of the 3D code against 64-bit references: the result
// records, the wrapping, the quotients' zero divisors, and the calls into the
// product, the vector length and the random generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/first_tick.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(M3dVector, Vga, Ega, Cga, Tandy);

constexpr uint16_t A = 0x2000, B = 0x2010;  // two points in DGROUP, the test's own place

uint16_t fixmul_ref(uint16_t a, uint16_t b) { return uint16_t((int64_t(int16_t(a)) * int16_t(b) + 0x2000) >> 14); }

uint16_t half_ref(uint16_t a, uint16_t b) {
    int32_t s = int16_t(uint16_t(a + b));  // the sum wraps first
    return uint16_t(s / 2);                // then halves toward zero
}

template <class P>
void put(GameMachine<P>& m, uint16_t at, uint16_t x, uint16_t y, uint16_t z) {
    m.poke_word(P::dgroup, at, x);
    m.poke_word(P::dgroup, uint16_t(at + 2), y);
    m.poke_word(P::dgroup, uint16_t(at + 4), z);
}

template <class P>
uint16_t comp(GameMachine<P>& m, uint16_t at, int c) { return m.ds_word(uint16_t(at + 2 * c)); }

TYPED_TEST(M3dVector, SumsDifferencesAndMidpointsWrapIntoTheirRecords) {
    using P = TypeParam;
    std::mt19937 rng(11);
    GameMachine<P> m;
    for (int i = 0; i < 200; i++) {
        uint16_t a[3], b[3];
        for (int c = 0; c < 3; c++) a[c] = uint16_t(rng()), b[c] = uint16_t(rng());
        if (i == 0) a[0] = 20000, b[0] = 20000, a[1] = 0xFFFD, b[1] = 0, a[2] = 3, b[2] = 0;
        put(m, A, a[0], a[1], a[2]);
        put(m, B, b[0], b[1], b[2]);
        CallResult add = m.call(P::Rid::m3d_vec_add, {A, B});
        CallResult sub = m.call(P::Rid::m3d_vec_sub, {A, B});
        CallResult mid = m.call(P::Rid::m3d_vec_midpoint, {A, B});
        ASSERT_TRUE(add.returned && sub.returned && mid.returned);
        EXPECT_EQ(add.regs.AX, P::ds::vec_add_result);
        EXPECT_EQ(sub.regs.AX, P::ds::vec_sub_result);
        EXPECT_EQ(mid.regs.AX, P::ds::vec_midpoint_result);
        for (int c = 0; c < 3; c++) {
            ASSERT_EQ(comp(m, P::ds::vec_add_result, c), uint16_t(a[c] + b[c]));
            ASSERT_EQ(comp(m, P::ds::vec_sub_result, c), uint16_t(a[c] - b[c]));
            ASSERT_EQ(comp(m, P::ds::vec_midpoint_result, c), half_ref(a[c], b[c])) << a[c] << " " << b[c];
        }
        ASSERT_EQ(mid.regs.DX, int16_t(a[2] + b[2]) < 0 ? 0xFFFF : 0) << "the sign word of the last sum";
    }
    // The worked values: 20000 + 20000 wraps before the halving; -3 and 3 halve toward zero.
    put(m, A, 20000, 0xFFFD, 3);
    put(m, B, 20000, 0, 0);
    m.call(P::Rid::m3d_vec_midpoint, {A, B});
    EXPECT_EQ(comp(m, P::ds::vec_midpoint_result, 0), uint16_t(-12768));
    EXPECT_EQ(comp(m, P::ds::vec_midpoint_result, 1), uint16_t(-1));
    EXPECT_EQ(comp(m, P::ds::vec_midpoint_result, 2), 1);
}

// Each word of a sum or a difference loads both pointers, the word, adds
// or subtracts and stores (five instructions); a midpoint halves the sum
// between (CWD, SUB, SAR: eight). Around them PUSH BP, MOV BP,SP and MOV AX,
// POP BP, RETF.
TYPED_TEST(M3dVector, EachWordOfTheRecordsChargesItsSteps) {
    using P = TypeParam;
    const std::pair<typename P::Rid, uint64_t> cases[] = {
        {P::Rid::m3d_vec_add, 2 + 3 * 5 + 3},
        {P::Rid::m3d_vec_sub, 2 + 3 * 5 + 3},
        {P::Rid::m3d_vec_midpoint, 2 + 3 * 8 + 3},
        {P::Rid::m3d_vec_midpoint2, 2 + 2 * 8 + 3},
    };
    GameMachine<P> m;
    put(m, A, 1, 2, 3);
    put(m, B, 4, 5, 6);
    for (const auto& [id, instructions] : cases) {
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(id, {A, B}).returned);
        EXPECT_EQ(cpu_cycles - before, instructions) << int(id);
    }
    // The far difference: per word each pointer's LES with its load or SUB,
    // and the store; the same frame and way out.
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::m3d_far_vec_sub, {Far{A, P::dgroup}, Far{B, P::dgroup}}).returned);
    EXPECT_EQ(cpu_cycles - before, 2u + 3u * 5u + 3u) << "the far difference";
}

// The lengths and the lerp charge each stretch between their calls: the
// frame, the differences (each distance stores every one in its frame),
// the pushes and the CALL; ADD SP and the next call's pushes; the way out,
// where the distances' and the lerp's last call leaves its words to
// MOV SP,BP. The callees stand in and charge nothing.
TYPED_TEST(M3dVector, TheLengthsAndTheLerpChargeTheirStepsAroundTheirCalls) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> args;
        std::vector<uint64_t> stretches;
    };
    const Case cases[] = {
        {P::Rid::m3d_vec_length, {A}, {6, 5, 3}},
        {P::Rid::m3d_distance, {A, B}, {21, 4, 3}},
        {P::Rid::m3d_distance_xz, {A, B}, {16, 3}},
        {P::Rid::m3d_lerp_q14, {3, 9, 0x2000}, {9, 4}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        m.fake(P::Rid::geo_vector_length).action = [&at] { at.push_back(cpu_cycles); };
        m.fake(P::Rid::geo_fixmul).action = [&at] { at.push_back(cpu_cycles); };
        put(m, A, 1, 2, 3);
        put(m, B, 4, 6, 8);
        const uint64_t start = cpu_cycles;
        CallResult r = c.args.size() == 1 ? m.call(c.id, {c.args[0]})
                       : c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                                            : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> stretches;
        for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(stretches, c.stretches) << routine_name<P>(c.id);
    }
}

TYPED_TEST(M3dVector, TheRecordHoldsOnlyTheLastResult) {
    using P = TypeParam;
    GameMachine<P> m;
    put(m, A, 10, 20, 30);
    put(m, B, 1, 2, 3);
    m.call(P::Rid::m3d_vec_sub, {A, B});
    EXPECT_EQ(comp(m, P::ds::vec_sub_result, 0), 9);
    m.call(P::Rid::m3d_vec_sub, {B, A});
    EXPECT_EQ(comp(m, P::ds::vec_sub_result, 0), uint16_t(-9));
    EXPECT_EQ(comp(m, P::ds::vec_sub_result, 2), uint16_t(-27));
    // Only the record is written.
    put(m, A, 0x0101, 0x0202, 0x0303);
    put(m, B, 0x1010, 0x2020, 0x3030);
    m.call(P::Rid::m3d_vec_add, {A, B});
    EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, P::ds::vec_add_result), 6}}));
}

// Two-word screen points: x and y only, nothing read at +4, the word after them kept.
TYPED_TEST(M3dVector, MidpointOfScreenPointsTouchesTwoWords) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(P::dgroup, A, 0x2468);
    m.poke_word(P::dgroup, A + 2, uint16_t(-7));
    m.poke_word(P::dgroup, A + 4, 0x1234);  // the next screen point
    m.poke_word(P::dgroup, B, 2);
    m.poke_word(P::dgroup, B + 2, 0);
    m.set_ds_word(uint16_t(P::ds::midpoint2_result + 4), 0xBEEF);  // another module's word
    CallResult r = m.call(P::Rid::m3d_vec_midpoint2, {A, B});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, P::ds::midpoint2_result);
    EXPECT_EQ(m.ds_word(P::ds::midpoint2_result), 0x1235);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::midpoint2_result + 2)), uint16_t(-3));
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::midpoint2_result + 4)), 0xBEEF);
    EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, P::ds::midpoint2_result), 4}}));
    EXPECT_EQ(r.regs.DX, 0xFFFF);  // the sign word of the last sum, -7 + 0
    m.poke_word(P::dgroup, A + 2, 7);
    cpu_regs.DX = 0xEEEE;
    EXPECT_EQ(m.call(P::Rid::m3d_vec_midpoint2, {A, B}).regs.DX, 0);
}

TYPED_TEST(M3dVector, FarDifferenceReadsOtherSegments) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(0x5000, 0x0100, 5);
    m.poke_word(0x5000, 0x0102, 0x8000);
    m.poke_word(0x5000, 0x0104, 100);
    m.poke_word(0x6000, 0x0200, 7);
    m.poke_word(0x6000, 0x0202, 1);
    m.poke_word(0x6000, 0x0204, 0xFF9C);
    CallResult r = m.call(P::Rid::m3d_far_vec_sub, {Far{0x0100, 0x5000}, Far{0x0200, 0x6000}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, P::ds::far_vec_sub_result);
    EXPECT_EQ(m.ds_word(P::ds::far_vec_sub_result), uint16_t(-2));
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::far_vec_sub_result + 2)), 0x7FFF);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::far_vec_sub_result + 4)), 200);
    EXPECT_EQ(r.regs.ES, 0x6000);  // ES:BX is left at the second pointer
    EXPECT_EQ(r.regs.BX, 0x0200);
}

TYPED_TEST(M3dVector, AbsoluteValue) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t cases[][2] = {{0, 0}, {5, 5}, {uint16_t(-5), 5}, {0x7FFF, 0x7FFF}, {0x8001, 0x7FFF}, {0x8000, 0x8000}};
    for (auto& c : cases) {
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::m3d_abs, {c[0]});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c[1]) << c[0];
        // PUSH BP, MOV BP,SP, the load, its test and jump, NEG AX for a
        // negative word, POP BP, RETF.
        EXPECT_EQ(cpu_cycles - before, int16_t(c[0]) < 0 ? 8u : 7u) << c[0];
    }
}

TYPED_TEST(M3dVector, QuotientsAgainstAReferenceAndTheirZeroDivisors) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint16_t a, b, out;
    };
    const auto Q = P::Rid::m3d_div_q14, S = P::Rid::m3d_div_q14_sat;
    const Case cases[] = {
        {Q, 5, 0, 0x4000},      {Q, 0, 0, 0x4000},      {S, 5, 0, 0x7FFF},       {S, 0, 0, 0x8001},
        {S, uint16_t(-5), 0, 0x8001}, {Q, 1, 2, 0x2000}, {Q, uint16_t(-1), 3, uint16_t(-5461)},
        {Q, 3, 1, 0xC000},      {Q, uint16_t(-2), 1, 0x8000}, {S, 3, 1, 0xC000},  {S, 1, 2, 0x2000},
    };
    GameMachine<P> m;
    for (const Case& c : cases) {
        CallResult r = m.call(c.id, {c.a, c.b});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.out) << int16_t(c.a) << " / " << int16_t(c.b);
    }
    std::mt19937 rng(5);
    for (int i = 0; i < 500; i++) {
        uint16_t a = uint16_t(rng()), b = uint16_t(rng() >> (rng() % 16));
        if (b == 0) continue;
        int64_t q = (int64_t(int16_t(a)) * 16384) / int16_t(b);
        for (auto id : {Q, S}) {
            CallResult r = m.call(id, {a, b});
            ASSERT_EQ(r.regs.AX, uint16_t(q)) << int16_t(a) << " / " << int16_t(b);
            ASSERT_EQ(r.regs.DX, uint16_t(uint64_t(q) >> 16));
        }
    }
}

// The quotient is the library's signed 32-bit divide, dividend a x 4000h
// and divisor b each sign-extended, low word first; what it leaves in DX:AX
// comes back as it is. The saturating form keeps the dividend in its frame.
TYPED_TEST(M3dVector, QuotientsHandTheirWordsToTheLibrarysDivide) {
    using P = TypeParam;
    struct Case {
        bool sat;
        uint16_t a, b;
    };
    const Case cases[] = {{false, 3, uint16_t(-7)}, {true, 3, uint16_t(-7)}, {false, uint16_t(-2), 1},
                          {true, 0x7FFF, 0x4000}, {false, 5, 0}, {true, 5, 0}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& div = m.fake(P::Rid::rtl_ldiv);
        div.pops = 8;
        uint32_t kept = 0;
        div.action = [&m, &kept] {
            kept = m.dword(cpu_regs.SS, uint16_t(cpu_regs.BP - 4));
            set_dx_ax(0x1234ABCDu);
        };
        cpu_regs.DX = 0x5555;
        CallResult r = m.call(c.sat ? P::Rid::m3d_div_q14_sat : P::Rid::m3d_div_q14, {c.a, c.b});
        ASSERT_TRUE(r.returned);
        const uint32_t n = uint32_t(int32_t(int16_t(c.a)) * 16384), d = uint32_t(int32_t(int16_t(c.b)));
        if (c.b == 0) {
            EXPECT_EQ(div.count(), 0u);
            EXPECT_EQ(r.regs.DX, 0x5555);
            continue;
        }
        ASSERT_EQ(div.count(), 1u) << c.sat << " " << c.a;
        EXPECT_EQ(div.arg(0, 0), uint16_t(n));
        EXPECT_EQ(div.arg(0, 1), uint16_t(n >> 16));
        EXPECT_EQ(div.arg(0, 2), uint16_t(d));
        EXPECT_EQ(div.arg(0, 3), uint16_t(d >> 16));
        EXPECT_EQ(r.regs.AX, 0xABCD);
        EXPECT_EQ(r.regs.DX, 0x1234);
        if (c.sat) {
            EXPECT_EQ(kept, n);
        }
    }
}

// The dividend's shift is a loop of fourteen one-bit rounds whose back edge
// polls: thirteen polls, a round's cycles apart, all before the divide; a
// zero divisor skips the loop. The divide is a fake, so that only the
// quotient's own polls are listed.
TYPED_TEST(M3dVector, TheDividendsShiftPollsEachRoundButTheLast) {
    using P = TypeParam;
    for (auto id : {P::Rid::m3d_div_q14, P::Rid::m3d_div_q14_sat})
        for (uint16_t b : {uint16_t(7), uint16_t(0)}) {
            SCOPED_TRACE(std::string(id == P::Rid::m3d_div_q14 ? "plain" : "saturating") + " b " + std::to_string(b));
            GameMachine<P> m;
            Fake& div = m.fake(P::Rid::rtl_ldiv);
            div.pops = 8;
            uint64_t polls_before_divide = 0;
            PollTrail trail(m.traces);
            div.action = [&] { polls_before_divide = trail.polls.size(); };
            ASSERT_TRUE(m.call(id, {uint16_t(-3), b}).returned);
            if (b == 0) {
                EXPECT_TRUE(trail.polls.empty());
                continue;
            }
            ASSERT_EQ(trail.polls.size(), 13u);
            EXPECT_EQ(polls_before_divide, 13u);
            for (size_t i = 1; i < trail.polls.size(); i++)
                EXPECT_EQ(trail.polls[i].cycles - trail.polls[i - 1].cycles, 4u) << i;
        }
}

// The stretches on either side of the library's divide run instructions and
// charge them: the dividend's pushes and the CALL after the shift's last
// round, and the return after the divide. The divide is a fake that charges
// nothing.
TYPED_TEST(M3dVector, TheStretchesAroundTheDivideAreCharged) {
    using P = TypeParam;
    for (auto id : {P::Rid::m3d_div_q14, P::Rid::m3d_div_q14_sat}) {
        SCOPED_TRACE(id == P::Rid::m3d_div_q14 ? "plain" : "saturating");
        GameMachine<P> m;
        Fake& div = m.fake(P::Rid::rtl_ldiv);
        div.pops = 8;
        uint64_t at_divide = 0;
        PollTrail trail(m.traces);
        div.action = [&at_divide] { at_divide = cpu_cycles; };
        ASSERT_TRUE(m.call(id, {uint16_t(-3), uint16_t(7)}).returned);
        ASSERT_EQ(trail.polls.size(), 13u);
        EXPECT_GT(at_divide - trail.polls.back().cycles, 4u) << "the last round alone";
        EXPECT_GT(cpu_cycles, at_divide);
    }
}

// Each stretch of a quotient with a divisor, by its instructions: to the
// shift's first poll the frame, b's test and jump, (the plain one) the
// divisor's MOV AX, CWD and two pushes, the dividend's MOV AX, CWD, MOV CL
// and the first round; from the last poll the last round, then (the
// saturating one) the dividend's two stores, the divisor's four steps and
// the dividend's two pushes, then the CALL; after the divide the way out.
TYPED_TEST(M3dVector, EachStretchOfAQuotientChargesItsInstructions) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint64_t to_first_poll, last_poll_to_divide, after_divide;
    };
    const Case cases[] = {
        {P::Rid::m3d_div_q14, 3 + 5 + 3 + 4, 4 + 3, 2},
        {P::Rid::m3d_div_q14_sat, 3 + 2 + 3 + 4, 4 + 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id == P::Rid::m3d_div_q14 ? "plain" : "saturating");
        GameMachine<P> m;
        Fake& div = m.fake(P::Rid::rtl_ldiv);
        div.pops = 8;
        uint64_t at_divide = 0;
        PollTrail trail(m.traces);
        div.action = [&at_divide] { at_divide = cpu_cycles; };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, {uint16_t(-3), uint16_t(7)}).returned);
        ASSERT_EQ(trail.polls.size(), 13u);
        EXPECT_EQ(trail.polls.front().cycles - start, c.to_first_poll);
        EXPECT_EQ(at_divide - trail.polls.back().cycles, c.last_poll_to_divide);
        EXPECT_EQ(cpu_cycles - at_divide, c.after_divide);
    }
}

// A zero divisor divides nothing but still runs its tests, the limit's load
// and the way out: the plain form PUSH BP, MOV BP,SP, b's test and jump,
// MOV AX, POP BP, RETF; the saturating one its two-word frame, b's test and
// jump, a's test and jump, MOV AX, MOV SP,BP, POP BP, RETF.
TYPED_TEST(M3dVector, AZeroDivisorChargesItsTestsAndWayOut) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint16_t a;
        uint64_t instructions;
    };
    const Case cases[] = {
        {P::Rid::m3d_div_q14, 5, 7},      {P::Rid::m3d_div_q14, uint16_t(-5), 7},
        {P::Rid::m3d_div_q14_sat, 5, 11}, {P::Rid::m3d_div_q14_sat, 0, 11},
        {P::Rid::m3d_div_q14_sat, uint16_t(-5), 11},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& div = m.fake(P::Rid::rtl_ldiv);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, {c.a, 0}).returned);
        EXPECT_EQ(div.count(), 0u);
        EXPECT_EQ(cpu_cycles - before, c.instructions) << (c.id == P::Rid::m3d_div_q14 ? "plain " : "saturating ")
                                                       << int16_t(c.a);
    }
}

// The plain quotient pushes its divisor before it shifts the dividend: each
// of the shift's polls finds the divisor, sign-extended, on the stack under
// the frame. The saturating one shifts first, with its two local words
// alone below the saved BP.
TYPED_TEST(M3dVector, ThePlainQuotientsDivisorIsOnTheStackThroughTheShift) {
    using P = TypeParam;
    for (bool sat : {false, true}) {
        SCOPED_TRACE(sat ? "saturating" : "plain");
        GameMachine<P> m;
        m.fake(P::Rid::rtl_ldiv).pops = 8;
        std::vector<long> below_frame;  // the bytes under BP at each poll
        std::vector<uint32_t> top;      // the dword at SS:SP at each poll
        {
            PollTrail trail(m.traces, [&m, &top] {
                top.push_back(m.dword(cpu_regs.SS, cpu_regs.SP));
                return long(uint16_t(cpu_regs.BP - cpu_regs.SP));
            });
            ASSERT_TRUE(m.call(sat ? P::Rid::m3d_div_q14_sat : P::Rid::m3d_div_q14, {uint16_t(3), uint16_t(-7)}).returned);
            for (const PollTrail::Poll& p : trail.polls) below_frame.push_back(p.seen);
        }
        ASSERT_EQ(below_frame.size(), 13u);
        EXPECT_EQ(below_frame, std::vector<long>(13, 4));
        if (!sat) {
            EXPECT_EQ(top, std::vector<uint32_t>(13, 0xFFFFFFF9u));
        }
    }
}

// With no hook on, a loop whose ticks would find nothing to do runs at once
// and has its polls counted after: it ends where the polls one by one end,
// with a due device inside the loop too.
TYPED_TEST(M3dVector, TheDividendsShiftEndsAsItsPollsOneByOneWould) {
    using P = TypeParam;
    struct End {
        uint64_t cycles, ticks;
        int32_t countdown;
        uint16_t ip, ax, dx;
        std::vector<uint64_t> asked;
    };
    auto run = [](typename P::Rid id, bool hooks, uint64_t due_after) {
        GameMachine<P> m;
        DeviceAsks asks(hooks, due_after);
        const CallResult r = m.call(id, {uint16_t(-3), uint16_t(7)});
        EXPECT_TRUE(r.returned);
        return End{cpu_cycles - asks.start_cycles, cpu_tick_count - asks.start_ticks, cpu_countdown, cpu_ip,
                   r.regs.AX, r.regs.DX, asks.since_start()};
    };
    for (auto id : {P::Rid::m3d_div_q14, P::Rid::m3d_div_q14_sat})
        for (uint64_t due_after : {uint64_t(1) << 40, uint64_t(1)}) {
            SCOPED_TRACE(due_after);
            const End slow = run(id, true, due_after), fast = run(id, false, due_after);
            EXPECT_GT(slow.ticks, 0u);
            EXPECT_EQ(fast.cycles, slow.cycles);
            EXPECT_EQ(fast.ticks, slow.ticks);
            EXPECT_EQ(fast.countdown, slow.countdown);
            EXPECT_EQ(fast.ip, slow.ip);
            EXPECT_EQ(fast.ax, slow.ax);
            EXPECT_EQ(fast.dx, slow.dx);
            EXPECT_EQ(fast.asked, slow.asked);
            EXPECT_EQ(fast.asked.empty(), due_after > 1000);
        }
}

TYPED_TEST(M3dVector, InterpolationAndScalingThroughTheRoundedProduct) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    EXPECT_EQ(m.call(P::Rid::m3d_lerp_q14, {100, 200, 0x2000}).regs.AX, 150);
    EXPECT_EQ(m.call(P::Rid::m3d_lerp_q14, {0, 3, 0x2000}).regs.AX, 2);
    std::mt19937 rng(3);
    for (int i = 0; i < 300; i++) {
        uint16_t a = uint16_t(rng()), b = uint16_t(rng()), t = uint16_t(rng());
        ASSERT_EQ(m.call(P::Rid::m3d_lerp_q14, {a, b, t}).regs.AX, uint16_t(a + fixmul_ref(uint16_t(b - a), t)));

        uint16_t v[3] = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
        uint16_t f[3] = {uint16_t(rng()), 0x4000, uint16_t(rng())};
        put(m, A, v[0], v[1], v[2]);
        ASSERT_TRUE(m.call(P::Rid::m3d_blend_q14, {A, f[0], f[1], f[2]}).returned);
        for (int c = 0; c < 3; c++) ASSERT_EQ(comp(m, A, c), f[c] == 0x4000 ? v[c] : fixmul_ref(v[c], f[c]));

        put(m, A, v[0], v[1], v[2]);
        ASSERT_TRUE(m.call(P::Rid::m3d_blend_q14_b, {A, f[0]}).returned);
        for (int c = 0; c < 3; c++) ASSERT_EQ(comp(m, A, c), fixmul_ref(v[c], f[0]));
    }
    put(m, A, 3, uint16_t(-3), 0);
    m.call(P::Rid::m3d_blend_q14_b, {A, 0x2000});
    EXPECT_EQ(comp(m, A, 0), 2);
    EXPECT_EQ(comp(m, A, 1), uint16_t(-1));
}

// A factor of exactly 1.0 skips the multiply: the product is never asked.
TYPED_TEST(M3dVector, UnitFactorsCallNoProduct) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& mul = m.fake(P::Rid::geo_fixmul);
    put(m, A, 1, 2, 3);
    m.call(P::Rid::m3d_blend_q14_b, {A, 0x4000});
    m.call(P::Rid::m3d_blend_q14, {A, 0x4000, 0x4000, 0x4000});
    EXPECT_EQ(mul.count(), 0u);
    EXPECT_EQ(comp(m, A, 2), 3);
    m.call(P::Rid::m3d_blend_q14, {A, 0x4000, 0x2000, 0x4000});
    ASSERT_EQ(mul.count(), 1u);
    EXPECT_EQ(mul.arg(0, 0), 2);
    EXPECT_EQ(mul.arg(0, 1), 0x2000);
}

// The scalings' stretches between the product's calls, the product standing
// in and charging nothing. Per factor CMP and JE; per multiply the factor
// and the component pushed (MOV BX between), the CALL, then ADD SP, MOV BX
// and the store; PUSH BP, MOV BP,SP and POP BP, RETF around. The one-factor
// scaling tests once and keeps BX from each store for the next push.
TYPED_TEST(M3dVector, ScalingsChargeEachStretchAroundTheirProducts) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> factors;
        std::vector<uint64_t> stretches;  // to each call, then to the return
    };
    const Case cases[] = {
        {P::Rid::m3d_blend_q14, {0x2000, 0x6000, 0xC000}, {2 + 2 + 4, 3 + 2 + 4, 3 + 2 + 4, 3 + 2}},
        {P::Rid::m3d_blend_q14, {0x4000, 0x2000, 0x4000}, {2 + 2 + 2 + 4, 3 + 2 + 2}},
        {P::Rid::m3d_blend_q14, {0x4000, 0x4000, 0x4000}, {2 + 3 * 2 + 2}},
        {P::Rid::m3d_blend_q14_b, {0x2000}, {4 + 1 + 3, 3 + 3, 3 + 3, 3 + 2}},
        {P::Rid::m3d_blend_q14_b, {0x4000}, {4 + 2}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        m.fake(P::Rid::geo_fixmul).action = [&at] { at.push_back(cpu_cycles); };
        put(m, A, 1, 2, 3);
        const uint64_t start = cpu_cycles;
        const CallResult r = c.factors.size() == 1 ? m.call(c.id, {A, c.factors[0]})
                                                   : m.call(c.id, {A, c.factors[0], c.factors[1], c.factors[2]});
        ASSERT_TRUE(r.returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> stretches;
        for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(stretches, c.stretches) << P::addr[size_t(c.id)].name << " " << std::hex << c.factors[0];
    }
}

// The lengths nest two-component lengths: inner first, handed on as the second argument.
TYPED_TEST(M3dVector, LengthsNestTheTwoComponentLength) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& len = m.fake(P::Rid::geo_vector_length);
    len.action = [&len] { cpu_regs.AX = uint16_t(0x100 * len.count()); };
    put(m, A, 1, 2, 3);
    put(m, B, 11, 0, 7);

    CallResult r = m.call(P::Rid::m3d_vec_length, {A});
    ASSERT_EQ(len.count(), 2u);
    EXPECT_EQ(len.arg(0, 0), 2);
    EXPECT_EQ(len.arg(0, 1), 3);
    EXPECT_EQ(len.arg(1, 0), 1);
    EXPECT_EQ(len.arg(1, 1), 0x100);
    EXPECT_EQ(r.regs.AX, 0x200);

    len.calls.clear();
    r = m.call(P::Rid::m3d_distance, {A, B});
    ASSERT_EQ(len.count(), 2u);
    EXPECT_EQ(len.arg(0, 0), uint16_t(-2));  // q.y - p.y
    EXPECT_EQ(len.arg(0, 1), 4);
    EXPECT_EQ(len.arg(1, 0), 10);
    EXPECT_EQ(len.arg(1, 1), 0x100);
    EXPECT_EQ(r.regs.AX, 0x200);

    len.calls.clear();
    r = m.call(P::Rid::m3d_distance_xz, {A, B});
    ASSERT_EQ(len.count(), 1u);
    EXPECT_EQ(len.arg(0, 0), 10);
    EXPECT_EQ(len.arg(0, 1), 4);
    EXPECT_EQ(r.regs.AX, 0x100);
}

// A point's distance to itself is 0 whatever AX held at the call: the zero
// vectors take their angle from the difference formed last (300h would fold
// to a cosine of 0, a divide by zero).
TYPED_TEST(M3dVector, APointsDistanceToItselfIsZeroWhateverAxHeld) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    geo_tables::write<P>(m);
    put(m, A, 5, uint16_t(-6), 7);
    for (auto id : {P::Rid::m3d_distance, P::Rid::m3d_distance_xz}) {
        cpu_regs.AX = 0x0300;
        CallResult r = m.call(id, {A, A});
        ASSERT_TRUE(r.returned) << (id == P::Rid::m3d_distance ? "m3d_distance" : "m3d_distance_xz");
        EXPECT_EQ(r.regs.AX, 0);
    }
}

TYPED_TEST(M3dVector, RandomScaleDrawsOnceAndSpansMinusSToS) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P, P::Rid::ai_random);
    GameMachine<P> m;
    uint16_t draw = 0;
    Fake& rnd = m.fake(P::Rid::ai_random);
    rnd.action = [&draw] { cpu_regs.AX = draw; };
    struct Case {
        uint16_t v, s, r;
    };
    const Case cases[] = {{1000, 0, 0x2000}, {1000, 0x1000, 0},     {1000, 0x1000, 0x3FFF},
                          {1000, 0x1000, 0x2000}, {uint16_t(-800), 0x2000, 0x1234}, {0x7000, 0x7000, 0x3FFF}};
    for (const Case& c : cases) {
        draw = c.r;
        size_t before = rnd.count();
        CallResult r = m.call(P::Rid::m3d_random_offset, {c.v, c.s});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(rnd.count(), before + 1);
        uint16_t t = uint16_t(fixmul_ref(uint16_t(c.s + c.s), c.r) - c.s);
        EXPECT_EQ(r.regs.AX, uint16_t(c.v + fixmul_ref(c.v, t))) << c.v << " " << c.s << " " << c.r;
    }
    draw = 0;
    EXPECT_EQ(m.call(P::Rid::m3d_random_offset, {1000, 0x1000}).regs.AX, 750);  // 1 - 1/4
    draw = 0x2000;
    EXPECT_EQ(m.call(P::Rid::m3d_random_offset, {1000, 0}).regs.AX, 1000);
}

// The random scale keeps r at BP-2 and t at BP-4, each stored as it comes;
// its stretches between the draw and the two products, the callees standing
// in and charging nothing: the frame (SUB SP,4 with it) and the CALL; r
// stored and pushed, s loaded, doubled and pushed, the CALL; ADD SP, the
// SUB, t stored and pushed, v pushed, the CALL; ADD SP, the ADD, MOV SP,BP,
// POP BP and RETF.
TYPED_TEST(M3dVector, RandomScaleKeepsItsDrawAndSpreadInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments
    GameMachine<P> m;
    std::vector<uint64_t> at;
    std::vector<uint16_t> sp;
    std::vector<std::vector<uint16_t>> frame;
    auto seen = [&] {
        at.push_back(cpu_cycles);
        sp.push_back(cpu_regs.SP);
        frame.push_back({cpu_read_word(cpu_regs.SS, uint16_t(BP_AT - 2)), cpu_read_word(cpu_regs.SS, uint16_t(BP_AT - 4))});
    };
    m.fake(P::Rid::ai_random).action = [&] {
        seen();
        cpu_regs.AX = 0x3000;
    };
    m.fake(P::Rid::geo_fixmul).action = [&] {
        seen();
        cpu_regs.AX = 0x0C00;
    };
    const uint64_t start = cpu_cycles;
    CallResult r = m.call(P::Rid::m3d_random_offset, {1000, 0x1000});
    ASSERT_TRUE(r.returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> stretches;
    for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
    EXPECT_EQ(stretches, (std::vector<uint64_t>{4, 6, 6, 5}));
    // Beneath the two words: each product is asked with its pair pushed
    // below the frame's.
    EXPECT_EQ(sp, (std::vector<uint16_t>{uint16_t(BP_AT - 4 - 4), uint16_t(BP_AT - 4 - 4 - 4),
                                         uint16_t(BP_AT - 4 - 4 - 4)}));
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[1][0], 0x3000) << "r stored before the first product";
    EXPECT_EQ(frame[2], (std::vector<uint16_t>{0x3000, uint16_t(0x0C00 - 0x1000)})) << "t stored before the second";
    EXPECT_EQ(r.regs.AX, uint16_t(1000 + 0x0C00));
}

// The random scale's 54 bytes put the draw's return 0Bh in and the
// products' 1Ah and 2Ch: each call pushes its own, the run after it
// reports there.
TYPED_TEST(M3dVector, RandomScaleReturnsWhereItsBytesPutThem) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_random_offset).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::ai_random).action = [note] { note(), cpu_regs.AX = 0x3000; };
    m.fake(P::Rid::geo_fixmul).action = note;
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::m3d_random_offset, {1000, 0x1000}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x36);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x0B, 0x1A, 0x2C}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x0B, 0x1A, 0x2C}));
}

// The vector length's 36 bytes and the distance's 74 put their two
// lengths' returns 11h and 1Fh, and 3Ah and 46h, in: each call pushes its
// own, the run after it reports there.
TYPED_TEST(M3dVector, LengthsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    struct Case {
        typename P::Rid routine;
        std::vector<uint16_t> args, returns;
    };
    const Case cases[] = {{P::Rid::m3d_vec_length, {0x2000}, {0x11, 0x1F}},
                          {P::Rid::m3d_distance, {0x2000, 0x2006}, {0x3A, 0x46}}};
    for (const Case& c : cases) {
        const uint16_t entry = GameMachine<P>::far_to(c.routine).off;
        SCOPED_TRACE(testing::Message() << std::hex << entry);
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        m.fake(P::Rid::geo_vector_length).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        BlockStamps blocks;
        CallResult r = c.args.size() == 1 ? m.call(c.routine, {c.args[0]}) : m.call(c.routine, {c.args[0], c.args[1]});
        ASSERT_TRUE(r.returned);
        std::vector<uint16_t> places;  // the runs away from the entry
        for (uint16_t ip : blocks.ips_in(entry, uint16_t(entry + 0x4A)))
            if (ip != entry) places.push_back(uint16_t(ip - entry));
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(places, c.returns);
    }
}

// Routines whose steps end one byte before the next even entry, the pad
// after their RETF: their bytes fix every call's return and every jump's
// landing from the entry on. Each call pushes its own return, the run after
// it reports there; a skipped multiply's jump lands on the next test (or
// on POP BP).
TYPED_TEST(M3dVector, PaddedRoutinesReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    constexpr uint16_t V = 0x2000;
    struct Case {
        const char* what;
        typename P::Rid routine, callee;
        std::function<CallResult(GameMachine<P>&)> run;
        uint16_t room;
        std::vector<uint16_t> returns, places;
    };
    const Case cases[] = {
        {"distance in the plane", P::Rid::m3d_distance_xz, P::Rid::geo_vector_length,
         [](GameMachine<P>& m) { return m.call(P::Rid::m3d_distance_xz, {V, V + 6}); }, 0x30, {0x2B}, {0x2B}},
        {"lerp", P::Rid::m3d_lerp_q14, P::Rid::geo_fixmul,
         [](GameMachine<P>& m) { return m.call(P::Rid::m3d_lerp_q14, {100, 200, 0x2000}); }, 0x20, {0x18}, {0x18}},
        {"blend, y skipped", P::Rid::m3d_blend_q14, P::Rid::geo_fixmul,
         [](GameMachine<P>& m) { return m.call(P::Rid::m3d_blend_q14, {V, 0x2000, 0x4000, 0x3000}); }, 0x5E,
         {0x17, 0x52}, {0x17, 0x1F, 0x3D, 0x52, 0x5B}},
        {"blend, x and z skipped", P::Rid::m3d_blend_q14, P::Rid::geo_fixmul,
         [](GameMachine<P>& m) { return m.call(P::Rid::m3d_blend_q14, {V, 0x4000, 0x2000, 0x4000}); }, 0x5E,
         {0x34}, {0x1F, 0x34, 0x3D, 0x5B}},
        {"one-factor blend", P::Rid::m3d_blend_q14_b, P::Rid::geo_fixmul,
         [](GameMachine<P>& m) { return m.call(P::Rid::m3d_blend_q14_b, {V, 0x2000}); }, 0x4A, {0x17, 0x2A, 0x3E},
         {0x17, 0x2A, 0x3E, 0x47}},
        {"one-factor blend by 1.0", P::Rid::m3d_blend_q14_b, P::Rid::geo_fixmul,
         [](GameMachine<P>& m) { return m.call(P::Rid::m3d_blend_q14_b, {V, 0x4000}); }, 0x4A, {}, {0x47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t entry = GameMachine<P>::far_to(c.routine).off;
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        m.fake(c.callee).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        BlockStamps blocks;
        ASSERT_TRUE(c.run(m).returned);
        std::vector<uint16_t> places;  // the runs away from the entry
        for (uint16_t ip : blocks.ips_in(entry, uint16_t(entry + c.room)))
            if (ip != entry) places.push_back(uint16_t(ip - entry));
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(places, c.places);
    }
}

// The distances keep their differences in their frames, dx at BP-2, then
// dy or dz, and the lerp its b - a at BP-2: each length or product is asked
// from beneath them, the words already stored.
TYPED_TEST(M3dVector, TheDistancesAndTheLerpKeepTheirDifferencesInTheirFrames) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> args;
        std::vector<uint16_t> frame;  // from BP-2 down
        size_t calls;
    };
    const Case cases[] = {
        {P::Rid::m3d_distance, {A, B}, {10, uint16_t(-2), 4}, 2},
        {P::Rid::m3d_distance_xz, {A, B}, {10, 4}, 1},
        {P::Rid::m3d_lerp_q14, {9, 3, 0x2000}, {uint16_t(3 - 9)}, 1},
    };
    for (const Case& c : cases) {
        const uint16_t bp_at = uint16_t(RoutineMachine::STACK_TOP - 4 - 2 * c.args.size() - 2);
        GameMachine<P> m;
        std::vector<uint16_t> sp;
        std::vector<std::vector<uint16_t>> seen;
        const size_t words = c.frame.size();
        auto look = [&sp, &seen, words, bp_at] {
            sp.push_back(cpu_regs.SP);
            std::vector<uint16_t> f;
            for (size_t i = 1; i <= words; i++) f.push_back(cpu_read_word(cpu_regs.SS, uint16_t(bp_at - 2 * i)));
            seen.push_back(f);
        };
        m.fake(P::Rid::geo_vector_length).action = look;
        m.fake(P::Rid::geo_fixmul).action = look;
        put(m, A, 1, 2, 3);
        put(m, B, 11, 0, 7);
        CallResult r = c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                                          : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned);
        const uint16_t at_call = uint16_t(bp_at - 2 * words - 4 - 4);  // the two words and the return
        EXPECT_EQ(sp, std::vector<uint16_t>(c.calls, at_call)) << routine_name<P>(c.id);
        EXPECT_EQ(seen, std::vector<std::vector<uint16_t>>(sp.size(), c.frame)) << routine_name<P>(c.id);
    }
}

// What a routine reads of its frame arguments ([BP+6] up), of its locals
// below BP (with a frame of `locals` words) and of the words at A and B, in
// the order read: BP+n as BP_PLUS + n, BP-n as BP_MINUS + n, a point's word
// as its offset.
constexpr uint32_t BP_PLUS = 0x10000, BP_MINUS = 0x20000;

template <class P>
std::vector<uint32_t> frame_and_point_reads(GameMachine<P>& m, typename P::Rid id, std::initializer_list<FixtureArg> args,
                                            int arg_words, int locals = 0) {
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * arg_words - 4 - 2);
    std::vector<uint32_t> seen;
    ReadLog log;
    EXPECT_TRUE(m.call(id, args).returned);
    const uint32_t ss = uint32_t(cpu_regs.SS) * 16 + bp, ds = uint32_t(P::dgroup) * 16;
    for (const ReadSeen& r : log.all()) {
        if (r.linear >= ss + 6 && r.linear < ss + 6 + 2 * uint32_t(arg_words))
            seen.push_back(BP_PLUS + (r.linear - ss));
        else if (r.linear + 2 * uint32_t(locals) >= ss && r.linear < ss)
            seen.push_back(BP_MINUS + (ss - r.linear));
        else if ((r.linear >= ds + A && r.linear < ds + A + 6) || (r.linear >= ds + B && r.linear < ds + B + 6))
            seen.push_back(r.linear - ds);
    }
    return seen;
}

// The point routines take each pointer from the frame again for every
// word, a's pointer and word before b's (the far difference's LES taking
// the offset, then the segment; the distances' q before p).
TYPED_TEST(M3dVector, PointRoutinesTakeEachPointerAgainForEveryWord) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);  // the lengths' own tables
    put(m, A, 1, 2, 3);
    put(m, B, 4, 5, 6);
    const auto near_words = [](int n) {
        std::vector<uint32_t> w;
        for (uint32_t c = 0; c < 2u * n; c += 2) w.insert(w.end(), {BP_PLUS + 6, A + c, BP_PLUS + 8, B + c});
        return w;
    };
    std::vector<uint32_t> far_words;
    for (uint32_t c = 0; c < 6; c += 2)
        far_words.insert(far_words.end(), {BP_PLUS + 6, BP_PLUS + 8, A + c, BP_PLUS + 10, BP_PLUS + 12, B + c});
    const struct {
        typename P::Rid id;
        const char* name;
        std::vector<uint32_t> reads;
    } cases[] = {{P::Rid::m3d_vec_add, "sum", near_words(3)},
                 {P::Rid::m3d_vec_sub, "difference", near_words(3)},
                 {P::Rid::m3d_vec_midpoint, "midpoint", near_words(3)},
                 {P::Rid::m3d_vec_midpoint2, "two-word midpoint", near_words(2)}};
    std::vector<uint32_t> differences, xz;  // q's pointer and word, then p's, each difference
    for (uint32_t c = 0; c < 6; c += 2) {
        differences.insert(differences.end(), {BP_PLUS + 8, B + c, BP_PLUS + 6, A + c});
        if (c != 2) xz.insert(xz.end(), {BP_PLUS + 8, B + c, BP_PLUS + 6, A + c});
    }
    for (const auto& c : cases) EXPECT_EQ(frame_and_point_reads(m, c.id, {A, B}, 2), c.reads) << c.name;
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_distance, {A, B}, 2), differences) << "distance";
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_distance_xz, {A, B}, 2), xz) << "level distance";
    // The length pushes z, then y, then takes v again for x.
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_vec_length, {A}, 1),
              (std::vector<uint32_t>{BP_PLUS + 6, A + 4, A + 2, BP_PLUS + 6, A}))
        << "length";
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_far_vec_sub, {Far{A, P::dgroup}, Far{B, P::dgroup}}, 4), far_words)
        << "far difference";
}

// The scalings take each factor from the frame at its test and again at its
// push, and the point's pointer into BX before the component's push and
// again for the store; a factor of 1.0 is only tested. The one-factor
// scaling loads the pointer once before its first push, then after each
// product, and keeps it in BX for the next component.
TYPED_TEST(M3dVector, ScalingsTakeTheFactorAndThePointerAtEachUse) {
    using P = TypeParam;
    GameMachine<P> m;
    put(m, A, 1, 2, 3);
    const uint32_t v = BP_PLUS + 6, fx = BP_PLUS + 8, fy = BP_PLUS + 10, fz = BP_PLUS + 12;
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_blend_q14, {A, 0x2000, 0x4000, 0x3000}, 4),
              (std::vector<uint32_t>{fx, fx, v, A, v, fy, fz, fz, v, A + 4, v}))
        << "three factors";
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_blend_q14, {A, 0x4000, 0x4000, 0x4000}, 4),
              (std::vector<uint32_t>{fx, fy, fz}))
        << "three factors of 1.0";
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_blend_q14_b, {A, 0x2000}, 2),
              (std::vector<uint32_t>{fx, v, fx, A, v, fx, A + 2, v, fx, A + 4, v}))
        << "one factor";
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_blend_q14_b, {A, 0x4000}, 2), (std::vector<uint32_t>{fx}))
        << "one factor of 1.0";
}

// The quotients test the divisor first and take the dividend only on the
// ways that use it (the saturating one's zero way for its sign); the plain
// one takes b again for its push before the dividend's shift, the
// saturating one after it, then pushes the kept dividend high word first.
TYPED_TEST(M3dVector, QuotientsTestTheDivisorBeforeTheyTakeTheDividend) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto Q = P::Rid::m3d_div_q14, S = P::Rid::m3d_div_q14_sat;
    const uint32_t a = BP_PLUS + 6, b = BP_PLUS + 8, high = BP_MINUS + 2, low = BP_MINUS + 4;
    const struct {
        typename P::Rid id;
        uint16_t a, b;
        int locals;
        std::vector<uint32_t> reads;
    } cases[] = {{Q, 5, 0, 0, {b}}, {Q, 1, 3, 0, {b, b, a}}, {S, 5, 0, 2, {b, a}}, {S, 1, 3, 2, {b, a, b, high, low}}};
    for (const auto& c : cases)
        EXPECT_EQ(frame_and_point_reads(m, c.id, {c.a, c.b}, 2, c.locals), c.reads)
            << (c.id == Q ? "plain " : "saturating ") << c.a << "/" << c.b;
}

// The random scale pushes r and t from AX, never taking them back from the
// frame, and takes s again for the SUB after the first product and v again
// for the ADD after the second.
TYPED_TEST(M3dVector, RandomScaleTakesSAndVAgainAfterEachProduct) {
    using P = TypeParam;
    GameMachine<P> m;
    // The log from the random call on: the stand-in reads the words above its return.
    m.fake(P::Rid::ai_random).action = [] {
        read_log_detail::seen.clear();
        cpu_regs.AX = 0x3000;
    };
    const uint32_t v = BP_PLUS + 6, s = BP_PLUS + 8;
    EXPECT_EQ(frame_and_point_reads(m, P::Rid::m3d_random_offset, {1000, 0x1000}, 2, 2),
              (std::vector<uint32_t>{s, s, v, v}));
}

}  // namespace
