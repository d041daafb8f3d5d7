// The run-time library's 32-bit helpers against C++'s own 64-bit arithmetic:
// operands on the stack low word first, DX:AX back, arguments removed by the
// helper itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlMath, Vga, Ega);
// The in-place divide and multiply, in the programs whose table has both.
JABWELL_PROGRAMS(RtlInPlace, Vga, Ega, Cga);
// The signed divide and remainder, the multiply and the shift, which every
// program's table has.
JABWELL_PROGRAMS(RtlLongMath, Vga, Ega, Cga, Tandy);
// The long abs, in the programs whose table has it.
JABWELL_PROGRAMS(RtlLabs, Ega);
// The word abs, likewise.
JABWELL_PROGRAMS(RtlAbs, Cga);

constexpr uint16_t ALL_POPPED = RoutineMachine::STACK_TOP;
constexpr uint16_t VALUE = 0x3000;  // the test's own place: the in-place forms' long

int lo_word(uint32_t v) { return int(v & 0xFFFF); }
int hi_word(uint32_t v) { return int(v >> 16); }
uint32_t result(const CallResult& r) { return (uint32_t(r.regs.DX) << 16) | r.regs.AX; }

template <class P>
CallResult call2(GameMachine<P>& m, typename P::Rid id, uint32_t a, uint32_t b) {
    return m.call(id, {lo_word(a), hi_word(a), lo_word(b), hi_word(b)});
}

// Signed quotient truncated toward zero, remainder with the dividend's sign;
// 80000000h / -1 wraps.
uint32_t oracle_div(int32_t a, int32_t b) { return uint32_t(int64_t(a) / b); }
uint32_t oracle_rem(int32_t a, int32_t b) { return uint32_t(int64_t(a) % b); }

TYPED_TEST(RtlLongMath, SignedDivideAndRemainderTable) {
    using P = TypeParam;
    struct Case {
        int32_t a, b;
        uint32_t q, r;
    };
    const Case cases[] = {
        {7, 2, 3, 1},
        {-7, 2, uint32_t(-3), uint32_t(-1)},
        {7, -2, uint32_t(-3), 1},
        {-7, -2, 3, uint32_t(-1)},
        {0, -5, 0, 0},
        {INT32_MIN, -1, 0x80000000u, 0},  // wraps: the quotient does not fit
        {INT32_MIN, 1, 0x80000000u, 0},
        {INT32_MIN, 0x10000, 0xFFFF8000u, 0},
        {INT32_MIN, INT32_MIN, 1, 0},
        {INT32_MAX, INT32_MIN, 0, uint32_t(INT32_MAX)},
        {0x12345678, 0x00012345, 0x1000, 0x678},  // a divisor wider than a word
        {-100000, 70000, uint32_t(-1), uint32_t(-30000)},
        {0x4000 * 81, 0x4000, 81, 0},
        {180000 % 60000 + 59999, 1000, 59, 999},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.q, oracle_div(c.a, c.b)) << "table row " << c.a << "/" << c.b;
        ASSERT_EQ(c.r, oracle_rem(c.a, c.b)) << "table row " << c.a << "%" << c.b;
        GameMachine<P> m;
        CallResult q = call2(m, P::Rid::rtl_ldiv, uint32_t(c.a), uint32_t(c.b));
        ASSERT_TRUE(q.returned);
        EXPECT_EQ(result(q), c.q) << c.a << " / " << c.b;
        EXPECT_EQ(q.regs.SP, ALL_POPPED) << "RETF 8";
        CallResult r = call2(m, P::Rid::rtl_lrem, uint32_t(c.a), uint32_t(c.b));
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(result(r), c.r) << c.a << " % " << c.b;
        EXPECT_EQ(r.regs.SP, ALL_POPPED);
    }
}

TYPED_TEST(RtlMath, UnsignedDivideTreatsTheTopBitAsValue) {
    using P = TypeParam;
    struct Case {
        uint32_t a, b, q;
    };
    const Case cases[] = {
        {2497500000u, 2500, 999000},  // above the largest signed value
        {0xFFFFFFFF, 1, 0xFFFFFFFF},
        {0xFFFFFFFF, 0x10000, 0xFFFF},
        {0x80000000, 0xFFFFFFFF, 0},
        {0xFFFFFFFF, 0xFFFFFFFF, 1},
        {399 * 2500 + 2499, 2500, 399},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallResult r = call2(m, P::Rid::rtl_uldiv, c.a, c.b);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(result(r), c.q) << c.a << " / " << c.b;
        EXPECT_EQ(r.regs.SP, ALL_POPPED);
    }
}

// The signed divide keeps BX, SI and DI for its callers (the 3D helpers
// hold values in them across it), on the one-word and the wide divisor's
// ways alike.
TYPED_TEST(RtlLongMath, SignedDivideKeepsBxSiDi) {
    using P = TypeParam;
    const int32_t cases[][2] = {{-100000, 1000}, {0x12345678, -0x00012345}, {INT32_MIN, -1}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        cpu_regs.BX = 0xB0B0, cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        CallResult r = call2(m, P::Rid::rtl_ldiv, uint32_t(c[0]), uint32_t(c[1]));
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(result(r), oracle_div(c[0], c[1])) << c[0] << " / " << c[1];
        EXPECT_EQ(r.regs.BX, 0xB0B0) << c[0] << " / " << c[1];
        EXPECT_EQ(r.regs.SI, 0x5151);
        EXPECT_EQ(r.regs.DI, 0xD1D1);
    }
}

TYPED_TEST(RtlLongMath, MultiplyKeepsTheLow32Bits) {
    using P = TypeParam;
    struct Case {
        uint32_t a, b, p;
    };
    const Case cases[] = {
        {0x4000, 81, 0x144000},
        {uint32_t(-3), 7, uint32_t(-21)},
        {uint32_t(-3), uint32_t(-7), 21},
        {0x10000, 0x10000, 0},
        {0x7FFFFFFF, 2, 0xFFFFFFFE},
        {50 * 50, 999000, 2497500000u},
        {0x12345678, 0x9ABCDEF0, uint32_t(uint64_t(0x12345678) * 0x9ABCDEF0)},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallResult r = call2(m, P::Rid::rtl_lmul, c.a, c.b);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(result(r), c.p) << c.a << " * " << c.b;
        EXPECT_EQ(r.regs.SP, ALL_POPPED);
    }
}

// Many operand pairs of every size class against the oracle.
TYPED_TEST(RtlMath, AgreesWithTheOracleOverManyOperands) {
    using P = TypeParam;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        uint32_t v = (seed >> 8) ^ (seed << 13);
        switch ((seed >> 28) & 3) {
        case 0: return v & 0xFF;
        case 1: return v & 0xFFFF;
        case 2: return uint32_t(-int32_t(v & 0xFFFFF));
        default: return v;
        }
    };
    GameMachine<P> m;
    for (int i = 0; i < 300; i++) {
        uint32_t a = next(), b = next();
        if (b == 0) b = 3;
        ASSERT_EQ(result(call2(m, P::Rid::rtl_ldiv, a, b)), oracle_div(int32_t(a), int32_t(b))) << a << " / " << b;
        ASSERT_EQ(result(call2(m, P::Rid::rtl_lrem, a, b)), oracle_rem(int32_t(a), int32_t(b))) << a << " % " << b;
        ASSERT_EQ(result(call2(m, P::Rid::rtl_uldiv, a, b)), a / b) << a << " / " << b;
        ASSERT_EQ(result(call2(m, P::Rid::rtl_lmul, a, b)), a * b) << a << " * " << b;
    }
}

// A zero divisor is the machine's divide-error stop, whatever the dividend.
TYPED_TEST(RtlMath, AZeroDivisorIsTheDivideErrorStop) {
    using P = TypeParam;
    for (auto id : {P::Rid::rtl_ldiv, P::Rid::rtl_lrem, P::Rid::rtl_uldiv})
        for (uint32_t a : {0u, 5u, 0x12345678u, 0x80000000u}) {
            GameMachine<P> m;
            CallResult r = call2(m, id, a, 0);
            EXPECT_TRUE(r.stopped) << P::addr[size_t(id)].name << " " << a;
        }
}

TYPED_TEST(RtlInPlace, InPlaceFormsStoreThroughThePointer) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id, op;
        uint32_t value, operand, out;
    };
    const Case cases[] = {
        {P::Rid::rtl_ldiv_assign, P::Rid::rtl_ldiv, uint32_t(-9), 2, uint32_t(-4)},
        {P::Rid::rtl_ldiv_assign, P::Rid::rtl_ldiv, 0x00100000, 0x10, 0x10000},
        {P::Rid::rtl_lmul_assign, P::Rid::rtl_lmul, uint32_t(-9), 3, uint32_t(-27)},
        {P::Rid::rtl_lmul_assign, P::Rid::rtl_lmul, 0x10000, 0x10000, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        uint64_t before = cpu_cycles;
        m.call(c.op, {lo_word(c.value), hi_word(c.value), lo_word(c.operand), hi_word(c.operand)});
        const uint64_t op_cycles = cpu_cycles - before;
        m.poke_word(P::dgroup, VALUE, uint16_t(c.value));
        m.poke_word(P::dgroup, VALUE + 2, uint16_t(c.value >> 16));
        before = cpu_cycles;
        CallResult r = m.call(c.id, {VALUE, lo_word(c.operand), hi_word(c.operand)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(result(r), c.out) << P::addr[size_t(c.id)].name;
        EXPECT_EQ(m.ds_dword(VALUE), c.out);
        EXPECT_EQ(r.regs.SP, ALL_POPPED) << "RETF 6";
        // PUSH BP, MOV BP,SP, the pointer, four pushed words, PUSH CS and the
        // CALL (9); then the pointer again, two stores, POP BP, RETF 6 (5).
        EXPECT_EQ(cpu_cycles - before, op_cycles + 9 + 5) << P::addr[size_t(c.id)].name;
    }
}

// The pointer, then the operand's words and the value's, each high word
// first as they are pushed (the operand first); after the call the pointer
// is taken from the frame again for the stores.
TYPED_TEST(RtlLongMath, InPlaceFormsReadTheirWordsAsTheyArePushed) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    std::vector<std::pair<typename P::Rid, typename P::Rid>> forms = {{P::Rid::rtl_ldiv_assign, P::Rid::rtl_ldiv}};
    if constexpr (requires { P::Rid::rtl_lmul_assign; }) forms.push_back({P::Rid::rtl_lmul_assign, P::Rid::rtl_lmul});
    for (const auto& [id, op] : forms) {
        GameMachine<P> m;
        m.poke_word(P::dgroup, VALUE, 0x0040);
        m.poke_word(P::dgroup, VALUE + 2, 0x0001);
        Fake& f = m.fake(op);
        f.pops = 8;
        f.action = [] { set_dx_ax(0x00020003); };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {VALUE, 0x0010, 0x0000}).returned) << P::addr[size_t(id)].name;
            seen = log.all();
        }
        EXPECT_EQ(f.arg(0, 0), 0x0040);
        EXPECT_EQ(f.arg(0, 1), 0x0001);
        EXPECT_EQ(f.arg(0, 2), 0x0010);
        EXPECT_EQ(m.ds_dword(VALUE), 0x00020003u);
        // The frame's words p, l, h and the value's v, w, in the order read.
        std::string both;
        for (const ReadSeen& r : seen)
            both += read_letters({r}, RoutineMachine::lin(P::dgroup, BP), {{6, 'p'}, {8, 'l'}, {10, 'h'}}) +
                    read_letters({r}, RoutineMachine::lin(P::dgroup, VALUE), {{0, 'v'}, {2, 'w'}});
        EXPECT_EQ(both, "phlwvp") << P::addr[size_t(id)].name;
    }
}

TYPED_TEST(RtlLongMath, ShiftRightInPlaceIsArithmetic) {
    using P = TypeParam;
    struct Case {
        uint32_t value;
        uint16_t count;
        uint32_t out;
    };
    const Case cases[] = {
        {0x12345, 4, 0x1234},        {0x12345, 0, 0x12345},           {0xFFFFFFF0, 4, 0xFFFFFFFF},
        {0x80000000, 31, 0xFFFFFFFF}, {0x80000000, 40, 0xFFFFFFFF},   {0x7FFFFFFF, 40, 0},
        {0x100, 0x100 | 4, 0x10},    // only the count's low byte counts
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_word(P::dgroup, VALUE, uint16_t(c.value));
        m.poke_word(P::dgroup, VALUE + 2, uint16_t(c.value >> 16));
        CallResult r = m.call(P::Rid::rtl_lshr_assign, {VALUE, c.count});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(result(r), c.out) << std::hex << c.value << " >> " << c.count;
        EXPECT_EQ(m.ds_dword(VALUE), c.out);
        EXPECT_EQ(r.regs.SP, ALL_POPPED) << "RETF 4";
    }
}

// The shift loop's count is tested before the first step and after each:
// only the jumps back to a further step are poll points.
TYPED_TEST(RtlLongMath, ShiftRightPollsBetweenItsSteps) {
    using P = TypeParam;
    struct Case {
        uint16_t count;
        size_t polls;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{4, 3}, Case{0x0105, 4}}) {
        GameMachine<P> m;
        m.poke_word(P::dgroup, VALUE, 0x1234);
        m.poke_word(P::dgroup, VALUE + 2, 0x8765);
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::rtl_lshr_assign, {VALUE, c.count}).returned);
        EXPECT_EQ(trail.polls.size(), c.polls) << "count " << c.count;
    }
}

// DX:AX = |l|; 80000000h has no positive form and stays. The caller removes
// the argument.
TYPED_TEST(RtlLabs, LongAbsKeepsTheArgumentForTheCaller) {
    using P = TypeParam;
    struct Case {
        uint32_t value, out;
    };
    const Case cases[] = {
        {0, 0}, {5, 5}, {uint32_t(-5), 5}, {uint32_t(-0x14000), 0x14000}, {0xFFFF0000, 0x10000},
        {0x7FFFFFFF, 0x7FFFFFFF}, {0x80000000, 0x80000000}, {0x80000001, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallResult r = m.call(P::Rid::rtl_labs, {lo_word(c.value), hi_word(c.value)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(result(r), c.out) << std::hex << c.value;
        EXPECT_EQ(r.regs.SP, ALL_POPPED - 4) << "a plain RETF";
    }
}

// Each divide charges its path: the frame and the kept sign, a test of each
// operand and three steps (NEG, NEG, SBB) for each negative one, the
// divide (ten steps with a one-word divisor; with a wider one seven, then
// per step the shifts and LOOP, the tests as far as they decide and three
// where it subtracts, and four), the sign test of the result and its
// negation, POP BP and RETF 8. 20000h / 10000h runs thirty steps on the
// high-word test alone, one that subtracts on equal high words, one more.
TYPED_TEST(RtlLongMath, TheDividesChargeTheirStepsByPath) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        int32_t a, b;
        uint64_t cycles;
    };
    const uint64_t wide = 7 + 30 * 7 + (5 + 5 + 3) + 7 + 4;
    const Case cases[] = {
        {P::Rid::rtl_ldiv, 100, 7, 24},
        {P::Rid::rtl_ldiv, -100, 7, 30},
        {P::Rid::rtl_ldiv, 100, -7, 30},
        {P::Rid::rtl_ldiv, -100, -7, 30},
        {P::Rid::rtl_ldiv, 0x20000, 0x10000, 7 + 2 + wide + 3 + 2},
        {P::Rid::rtl_lrem, 100, 7, 23},
        {P::Rid::rtl_lrem, -100, 7, 29},
        {P::Rid::rtl_lrem, 100, -7, 26},
        {P::Rid::rtl_lrem, 0x20000, 0x10000, 6 + 2 + wide + 3 + 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(call2(m, c.id, uint32_t(c.a), uint32_t(c.b)).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << P::addr[size_t(c.id)].name << " " << c.a << ", " << c.b;
    }
}

// The shift: its frame, the pointer, the count (XOR CH,CH), both words and
// JCXZ (8); SAR, RCR and LOOP a bit; the two stores, POP BP and RETF 4.
TYPED_TEST(RtlLongMath, TheShiftChargesItsFrameStepsAndStores) {
    using P = TypeParam;
    for (const auto& [count, cycles] : {std::pair<int, uint64_t>{0, 12}, {3, 21}, {0x0101, 15}}) {
        GameMachine<P> m;
        m.set_ds_word(VALUE, 0x0000);
        m.set_ds_word(VALUE + 2, 0x8000);
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::rtl_lshr_assign, {VALUE, count});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, cycles) << count;
    }
}

// Its frame, both words' loads and the sign test (6), the negation by NEG,
// NEG and SBB where negative (3), then POP BP and RETF (2).
TYPED_TEST(RtlLabs, LongAbsChargesItsStepsByPath) {
    using P = TypeParam;
    for (const auto& [value, cycles] : {std::pair<uint32_t, uint64_t>{5, 8}, {uint32_t(-5), 11}}) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::rtl_labs, {lo_word(value), hi_word(value)}).returned);
        EXPECT_EQ(cpu_cycles - before, cycles) << std::hex << value;
    }
}

// AX = |i|; PUSH BP, MOV BP,SP, MOV AX,[BP+6], OR AX,AX, JNS, a NEG where
// negative, POP BP, RETF; -32768 stays.
TYPED_TEST(RtlAbs, WordAbsChargesItsStepsByPath) {
    using P = TypeParam;
    struct Case {
        uint16_t value, ax;
        uint64_t cycles;
    };
    for (const Case c : {Case{5, 5, 7}, Case{0xFFFB, 5, 8}, Case{0x8000, 0x8000, 8}, Case{0, 0, 7}}) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::rtl_abs, {c.value});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax) << std::hex << c.value;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << std::hex << c.value;
        EXPECT_EQ(r.regs.SP, ALL_POPPED - 2) << "a plain RETF";
    }
}

}  // namespace
