// The facing test of three screen points against a 64-bit cross product,
// with the run-time library's long multiply taking part.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SceneFacing, Vga, Ega, Cga, Tandy);

constexpr uint16_t PTS = 0x3000;  // the test's own place

template <class P>
CallResult facing(GameMachine<P>& m, const int (&p)[6]) {
    for (int i = 0; i < 6; i++) m.poke_word(P::dgroup, uint16_t(PTS + 2 * i), uint16_t(p[i]));
    return m.call(P::Rid::scene_sort_depth, {PTS});
}

// With the wrapped differences, as the routine forms them.
int ref(const int (&p)[6]) {
    int64_t ax = int16_t(uint16_t(p[0] - p[2])), ay = int16_t(uint16_t(p[1] - p[3]));
    int64_t bx = int16_t(uint16_t(p[4] - p[2])), by = int16_t(uint16_t(p[5] - p[3]));
    return int32_t(uint32_t(bx * ay - ax * by)) > 0 ? 1 : 0;
}

TYPED_TEST(SceneFacing, WorkedCases) {
    using P = TypeParam;
    struct Case {
        int p[6];
        uint16_t out;
        size_t multiplies;
    };
    const Case cases[] = {
        {{0, 0, 10, 5, 0, 10}, 1, 2},     // clockwise with y down
        {{0, 0, 0, 10, 10, 0}, 0, 2},     // the other way round
        {{0, 0, 5, 5, 10, 10}, 0, 2},     // on a slanted line
        {{3, 0, 3, 7, 3, 9}, 0, 0},       // one vertical line
        {{0, 4, 9, 4, -5, 4}, 0, 0},      // one horizontal line
        {{2, 2, 2, 2, 8, 1}, 0, 2},       // two equal points
        {{-20000, 0, 20000, 0, 0, 5}, 0, 2},  // 40000 apart: wraps to -25536
    };
    GameMachine<P> m;
    m.set_ds_word(P::ds::frame_time_total, 0xBEEF);
    Fake& mul = m.fake(P::Rid::rtl_lmul);
    mul.pops = 8;
    mul.action = [&mul] {
        const auto& a = mul.calls.back().args;
        set_dx_ax((uint32_t(a[0]) | uint32_t(a[1]) << 16) * (uint32_t(a[2]) | uint32_t(a[3]) << 16));
    };
    for (const Case& c : cases) {
        mul.calls.clear();
        cpu_countdown = 100000;
        CallResult r = facing(m, c.p);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_countdown, 100000) << "no poll point: the points are copied as a string";
        EXPECT_EQ(r.regs.AX, c.out) << c.p[0] << "," << c.p[1] << " " << c.p[2] << "," << c.p[3];
        EXPECT_EQ(r.regs.AX, ref(c.p));
        ASSERT_EQ(mul.count(), c.multiplies);
        if (c.multiplies) {
            // a.x x b.y first, then b.x x a.y, each sign-extended.
            EXPECT_EQ(mul.arg(0, 0), uint16_t(c.p[0] - c.p[2]));
            EXPECT_EQ(mul.arg(0, 2), uint16_t(c.p[5] - c.p[3]));
            EXPECT_EQ(mul.arg(1, 0), uint16_t(c.p[4] - c.p[2]));
            EXPECT_EQ(mul.arg(1, 1), int16_t(c.p[4] - c.p[2]) < 0 ? 0xFFFF : 0);
        }
        EXPECT_EQ(m.ds_word(P::ds::facing_scratch), uint16_t(c.p[0] - c.p[2]));
        EXPECT_EQ(m.ds_word(P::ds::facing_scratch + 2), uint16_t(c.p[1] - c.p[3]));
        EXPECT_EQ(m.ds_word(P::ds::facing_scratch + 4), uint16_t(c.p[2]));
        EXPECT_EQ(m.ds_word(P::ds::facing_scratch + 6), uint16_t(c.p[3]));
        EXPECT_EQ(m.ds_word(P::ds::facing_scratch + 8), uint16_t(c.p[4] - c.p[2]));
        EXPECT_EQ(m.ds_word(P::ds::facing_scratch + 10), uint16_t(c.p[5] - c.p[3]));
        EXPECT_EQ(m.ds_word(P::ds::frame_time_total), 0xBEEF);
    }
}

// The real long multiply over random points, against the 64-bit reference.
TYPED_TEST(SceneFacing, RandomPointsAgainstTheCrossProduct) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::rtl_lmul);
    std::mt19937 rng(9);
    GameMachine<P> m;
    int ones = 0;
    for (int i = 0; i < 2000; i++) {
        int span = (i % 2) ? 0x10000 : 200;
        int p[6];
        for (int& v : p) v = int(rng() % unsigned(span)) - span / 2;
        CallResult r = facing(m, p);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(r.regs.AX, ref(p)) << i;
        ones += r.regs.AX;
    }
    EXPECT_GT(ones, 500);
    EXPECT_LT(ones, 1500);
}

// The charge of each way: the frame and the six word moves, the four
// differences, each early answer's tests and its XOR, JMP and exit, the two
// products' pushes and calls, and the sign test of Q - P by its high word.
// The long multiply is stood in for with the products given.
TYPED_TEST(SceneFacing, EachWayChargesItsTestsAndProducts) {
    using P = TypeParam;
    struct Case {
        int p[6];
        uint32_t first, second;
        uint64_t cycles;
        uint16_t ax;
        const char* way;
    };
    const uint64_t head = 3 + 12 + 8;
    const Case cases[] = {
        {{4, 1, 4, 2, 4, 9}, 0, 0, head + 2 + 2 + 4, 0, "one vertical line"},
        {{5, 3, 0, 3, 7, 3}, 0, 0, head + 2 + 2 + 2 + 4, 0, "one horizontal line"},
        {{0, 0, 10, 5, 0, 10}, 0, 5, head + 2 + 2 + 9 + 11 + 4 + 5 + 4, 1, "a high word of 0"},
        {{0, 0, 10, 5, 0, 10}, 5, 0, head + 2 + 2 + 9 + 11 + 4 + 2 + 4, 0, "a negative difference"},
        {{0, 0, 10, 5, 0, 10}, 0, 0x20000, head + 2 + 2 + 9 + 11 + 4 + 3 + 4, 1, "a high word above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        Fake& mul = m.fake(P::Rid::rtl_lmul);
        mul.pops = 8;
        mul.action = [&mul, &c] {
            const uint32_t v = mul.count() == 1 ? c.first : c.second;
            cpu_regs.AX = uint16_t(v), cpu_regs.DX = uint16_t(v >> 16);
        };
        for (int i = 0; i < 6; i++) m.poke_word(P::dgroup, uint16_t(PTS + 2 * i), uint16_t(c.p[i]));
        const uint64_t c0 = cpu_cycles;
        CallResult r = m.call(P::Rid::scene_sort_depth, {PTS});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - c0, c.cycles);
        EXPECT_EQ(r.regs.AX, c.ax);
    }
}

}  // namespace
