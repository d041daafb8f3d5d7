// The preview figure's scales and parameter words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/kit/testing/planar_reads.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ScenePreview, Vga, Ega, Cga, Tandy);

constexpr int16_t BASE[10] = {80, 50, 30, 50, 35, 20, 45, 60, 50, 30};

TYPED_TEST(ScenePreview, ScalesAndTheDimensionsOfOneSide) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    struct Case {
        uint16_t side, f2;
        int16_t dims[10];
    };
    const Case cases[] = {
        {0, 0x4000, {80, 50, 30, 50, 35, 20, 45, 60, 50, 30}},
        {1, 0x2000, {40, 25, 15, 25, 18, 10, 23, 30, 25, 15}},  // halves round up
        {0, 0xC000, {-80, -50, -30, -50, -35, -20, -45, -60, -50, -30}},
        {5, 0x6000, {120, 75, 45, 75, 53, 30, 68, 90, 75, 45}},  // any non-zero side is the second
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ASSERT_TRUE(m.call(P::Rid::scene_set_scale, {c.side, 0x1111, c.f2, 0x3333}).returned);
        const uint16_t profile = uint16_t(P::ds::profiles + 102 * c.side);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x16)), 0x1111);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x18)), c.f2);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x1A)), 0x3333);
        const uint16_t* mine = c.side ? P::ds::opponent_dimensions : P::ds::player_dimensions;
        const uint16_t* other = c.side ? P::ds::player_dimensions : P::ds::opponent_dimensions;
        for (int i = 0; i < 10; i++) {
            EXPECT_EQ(int16_t(m.ds_word(mine[i])), c.dims[i]) << c.side << " " << i;
            EXPECT_EQ(int16_t((BASE[i] * int32_t(int16_t(c.f2)) + 0x2000) >> 14), c.dims[i]);
            EXPECT_EQ(m.ds_word(other[i]), 0);
        }
    }
}

// The scale charges its record's stores and the side's test, each
// product's pushes and CALL and its ADD SP and store after, and the way
// out. A column's ten products lie beyond a short jump's reach, so each way
// takes one near JMP: the second column's before its first product, the
// first column's past the second after its last.
TYPED_TEST(ScenePreview, TheScaleChargesEachProductsWay) {
    using P = TypeParam;
    using Steps = std::vector<uint64_t>;
    for (uint16_t side : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        m.fake(P::Rid::geo_fixmul).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(P::Rid::scene_set_scale, {side, 0x1111, 0x4000, 0x3333}).returned);
        at.push_back(cpu_cycles);
        Steps steps;
        for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
        Steps want{uint64_t(13 + (side == 0 ? 0 : 1) + 4)};
        for (int i = 1; i < 10; i++) want.push_back(2 + 4);
        want.push_back(side == 0 ? 2 + 1 + 2 : 2 + 2);
        EXPECT_EQ(steps, want) << side;
    }
}

// The scale's arguments stay in the frame: the three stores go through AX,
// so the side's test loads the side again, and each product pushes f2 from
// the frame. S the side, A B C the three factors.
TYPED_TEST(ScenePreview, TheScaleTestsTheSideAgainAndPushesF2AtEachProduct) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (uint16_t side : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        m.fake(P::Rid::geo_fixmul);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::scene_set_scale, {side, 0x1111, 0x4000, 0x3333}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{TOP - 8, 'S'}, {TOP - 6, 'A'}, {TOP - 4, 'B'}, {TOP - 2, 'C'}});
        }
        EXPECT_EQ(got, "SABCS" + std::string(10, 'B')) << side;
    }
}

TYPED_TEST(ScenePreview, ParameterWordsFromTheTable) {
    using P = TypeParam;
    struct Case {
        uint16_t side, a, b;
        int ia, ib, ic;
    };
    const Case cases[] = {
        {0, 7, 3, 7, 3, 0},
        {1, 2, 3, 2, 3, 4},
        {0, 5, 5, 5, 5, 6},
        {1, 0x1706, 0xFF07, 6, 7, 0},  // low bytes only: c = 7 = b, so 0
        {0, 9, 1, 9, 1, 2},            // past the table: the words that follow it
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (int k = 0; k < 12; k++) m.set_ds_word(uint16_t(P::ds::figure_param_table + 2 * k), uint16_t(0x100 + k));
        ASSERT_TRUE(m.call(P::Rid::scene_set_object_params, {c.side, c.a, c.b}).returned);
        const uint16_t* words = c.side ? P::ds::opponent_params : P::ds::player_params;
        EXPECT_EQ(m.ds_word(words[0]), 0x100 + c.ia);
        EXPECT_EQ(m.ds_word(words[1]), 0x100 + c.ib);
        EXPECT_EQ(m.ds_word(words[2]), 0x100 + c.ic);
        EXPECT_EQ(m.writes().size(), 3u);
    }
}

// The three choices are looked up in the table before any word is stored:
// the data segment served from A000h, its reads and writes listed in order.
TYPED_TEST(ScenePreview, ParameterWordsAreAllReadBeforeTheStores) {
    using P = TypeParam;
    struct Access {
        bool write;
        uint16_t off;
    };
    static std::vector<Access> seen;
    for (uint16_t side : {0, 1}) {
        GameMachine<P> m;
        seen.clear();
        std::memcpy(cpu_memory + cpu_linear(WATCHED_DATA, 0), cpu_memory + cpu_linear(P::dgroup, 0), 0x10000);
        cpu_planar_on = 1;
        cpu_planar_read_hook = [](uint16_t seg, uint16_t off) {
            seen.push_back({false, off});
            return cpu_memory[cpu_linear(seg, off)];
        };
        cpu_planar_write_hook = [](uint16_t seg, uint16_t off, uint8_t v) {
            seen.push_back({true, off});
            cpu_memory[cpu_linear(seg, off)] = v;
        };
        cpu_regs.DS = WATCHED_DATA;
        const bool returned = m.call(P::Rid::scene_set_object_params, {side, 2, 5}).returned;
        cpu_planar_read_hook = nullptr, cpu_planar_write_hook = nullptr, cpu_planar_on = 0;
        cpu_regs.DS = P::dgroup;
        ASSERT_TRUE(returned);
        std::vector<uint16_t> order;
        for (const Access& a : seen)
            if (!a.write && a.off >= P::ds::figure_param_table && a.off < uint16_t(P::ds::figure_param_table + 16))
                order.push_back(a.off);
            else if (a.write)
                order.push_back(0);
        const uint16_t t = P::ds::figure_param_table;
        const std::vector<uint16_t> want = {uint16_t(t + 4),  uint16_t(t + 5),  uint16_t(t + 10), uint16_t(t + 11),
                                            uint16_t(t + 6),  uint16_t(t + 7),  0, 0, 0, 0, 0, 0};
        EXPECT_EQ(order, want) << side;
    }
}

// The choices are read as the low bytes of their argument words, and the
// side word only at its test, after the three look-ups: a, b (bytes), the
// table words of a, b and c, then the side.
TYPED_TEST(ScenePreview, TheSideIsReadAtItsTestAfterTheLookUps) {
    using P = TypeParam;
    for (uint16_t side : {0, 1}) {
        GameMachine<P> m;
        const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 6;
        const uint32_t table = uint32_t(P::dgroup) * 16 + P::ds::figure_param_table;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::scene_set_object_params, {side, uint16_t(2), uint16_t(5)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear >= args && r.linear < args + 6) got += std::string("SSAABB").substr(r.linear - args, 1) + char('0' + r.width);
                if (r.linear >= table && r.linear < table + 16 && r.width == 2) got += char('a' + (r.linear - table) / 2);
            }
        }
        EXPECT_EQ(got, "A1B1cfdS2") << side;
    }
}

// The parameters' charge by way: the frame, the two low bytes and the
// division for c with its test (13), the second division where c meets b
// (4), the three look-ups and the side's test (10), the stores (3, and the
// JMP past the other column for side 1) and POP BP; RETF.
TYPED_TEST(ScenePreview, TheParametersChargeTheirDivisionsAndStoresByWay) {
    using P = TypeParam;
    struct Case {
        uint16_t side, a, b;
        uint64_t cycles;
    };
    const Case cases[] = {
        {0, 2, 5, 13 + 10 + 3 + 2},
        {1, 2, 5, 13 + 10 + 4 + 2},
        {0, 2, 3, 13 + 4 + 10 + 3 + 2},
        {1, 7, 0, 13 + 4 + 10 + 4 + 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_set_object_params, {c.side, c.a, c.b}).returned);
        EXPECT_EQ(cpu_cycles - c0, c.cycles) << c.side << " " << c.a << " " << c.b;
    }
}

}  // namespace
