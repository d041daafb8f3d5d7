// The figures' view build: the extra point 70 units on, the view cell's
// flags picked from a head object's masks, the head angles, and the build's
// steps for each detail and view (callees the build hands work to are
// recording fakes; the vector routines are the real ones).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/written.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/vga/program.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/scene/tests/vector_stamps.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(M3dFigures, Vga, Ega, Cga, Tandy);

constexpr uint16_t A = 0x2000, B = 0x2010, C = 0x2020;  // the test's own place

template <class P>
void put(GameMachine<P>& m, uint16_t at, int16_t x, int16_t y, int16_t z) {
    m.set_ds_word(at, uint16_t(x)), m.set_ds_word(uint16_t(at + 2), uint16_t(y)), m.set_ds_word(uint16_t(at + 4), uint16_t(z));
}
template <class P>
int16_t s(const GameMachine<P>& m, uint16_t at) { return int16_t(m.ds_word(at)); }

// A word as the call log prints it.
std::string hex(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

// The call that carries figure points first.. first + n - 1 of the player
// or the opponent into camera and screen coordinates.
template <class P>
std::string matrix_line(bool opponent, int n, int first) {
    using d = typename P::ds;
    const uint16_t figure = opponent ? d::opponent_figure : d::player_figure;
    return "m3d_build_view_matrix(" + std::to_string(n) + "," +
           hex(opponent ? d::opponent_figure_matrix : d::player_figure_matrix) + "," +
           hex(opponent ? d::opponent_view_origin : d::player_view_origin) + "," + hex(uint16_t(figure + 8 + 6 * first)) +
           "," + hex(uint16_t((opponent ? d::draw3d_opponent_view_joints : d::draw3d_player_view_joints) + 6 * first)) +
           "," + hex(uint16_t((opponent ? d::opponent_screen_points : d::player_screen_points) + 4 * first)) + ")";
}

// The extra point's step: figure points 5, 11 and 12.
template <class P>
std::string target_line(bool opponent) {
    const uint16_t figure = opponent ? P::ds::opponent_figure : P::ds::player_figure;
    return "m3d_view_target_step(" + hex(uint16_t(figure + 0x26)) + "," + hex(uint16_t(figure + 0x4A)) + "," +
           hex(uint16_t(figure + 0x50)) + ")";
}

// The target's step pushes its points from the frame at each call: a, then
// b for the first difference, a, then c for the second; c again for the
// answer when the difference is zero, b again for the sum otherwise. A, B
// and C the three argument words.
TYPED_TEST(M3dFigures, TheTargetsStepPushesItsPointsFromTheFrameAtEachCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (bool zero : {false, true}) {
        GameMachine<P> m;
        for (Rid r : {Rid::m3d_vec_sub, Rid::m3d_div_q14, Rid::m3d_blend_q14_b, Rid::m3d_vec_add}) m.fake(r);
        int lengths = 0;
        m.fake(Rid::m3d_vec_length).action = [&lengths, zero] { cpu_regs.AX = ++lengths == 3 && zero ? 0 : 10; };
        const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 6;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::m3d_view_target_step, {uint16_t(0x6000), uint16_t(0x6010), uint16_t(0x6020)}).returned);
            for (const ReadSeen& r : log.all())
                if (r.linear >= args && r.linear < args + 6 && r.linear % 2 == args % 2) got += "ABC"[(r.linear - args) / 2];
        }
        EXPECT_EQ(got, zero ? "ABACC" : "ABACB") << zero;
    }
}

// The third difference's length is read at its test and again by the
// division; the quotient at each component's product. L the length's
// word, Q the quotient's.
TYPED_TEST(M3dFigures, TheTargetsStepDividesAndScalesByItsFrameWords) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);
    for (bool zero : {false, true}) {
        GameMachine<P> m;
        for (Rid r : {Rid::m3d_vec_sub, Rid::m3d_div_q14, Rid::m3d_blend_q14_b, Rid::m3d_vec_add}) m.fake(r);
        int lengths = 0;
        m.fake(Rid::m3d_vec_length).action = [&lengths, zero] { cpu_regs.AX = ++lengths == 3 && zero ? 0 : 10; };
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::m3d_view_target_step, {uint16_t(0x6000), uint16_t(0x6010), uint16_t(0x6020)}).returned);
            got = read_letters(log.all(), uint32_t(cpu_regs.SS) * 16 + bp, {{-24, 'L'}, {-22, 'Q'}});
        }
        EXPECT_EQ(got, zero ? "L" : "LLQQQ") << zero;
    }
}

TYPED_TEST(M3dFigures, TargetStepPutsThePointSeventyUnitsOn) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    using Rid = typename P::Rid;
    struct Case {
        int16_t c[3];
        int16_t want[3];  // the result's components; the result at c itself when flagged
        bool is_c;
        const char* why;
    };
    // a far behind b along x keeps c - a at the length of b - a, so V3 = c - b.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true, "c = b: V3 = 0, the offset of c"},
        {{0, 71, 0}, {0, 0, 0}, false, "|V3| = 71: q = 0, b"},
        {{0, 7, 0}, {0, 70, 0}, false, "|V3| = 7: q = 10, exact"},
        {{0, 0, -9}, {0, 0, -70}, false, "|V3| = 9: q = 7, 63 scaled by 70/63"},
        {{0, 70, 0}, {0, 70, 0}, false, "|V3| = 70: q = 1"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        put(m, A, -5000, 0, 0);
        put(m, B, 0, 0, 0);
        put(m, C, c.c[0], c.c[1], c.c[2]);
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        CallResult r = m.call(Rid::m3d_view_target_step, {A, B, C});
        ASSERT_TRUE(r.returned) << c.why;
        // The frame: b - a at BP-14, the third difference's length at BP-24,
        // DI and then SI below the 24 bytes.
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 14)), 5000) << c.why;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 26)), 0xD1D1);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 28)), 0x5151);
        EXPECT_EQ(r.regs.SI, 0x5151);
        if (c.is_c) {
            EXPECT_EQ(r.regs.AX, C) << c.why;
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 24)), 0) << c.why;
            continue;
        }
        EXPECT_EQ(s(m, uint16_t(bp - 22)), int16_t(70 / s(m, uint16_t(bp - 24)))) << c.why;
        EXPECT_EQ(r.regs.AX, P::ds::vec_add_result) << c.why;
        for (int k = 0; k < 3; k++) EXPECT_NEAR(s(m, uint16_t(P::ds::vec_add_result + 2 * k)), c.want[k], 1) << c.why << " " << k;
        EXPECT_EQ(m.ds_word(B), 0) << "b is read only";
    }
    {   // A general case against a double reference: b 70 units along V3 (within a unit).
        GameMachine<P> m;
        geo_tables::write<P>(m);
        put(m, A, 100, 200, 300);
        put(m, B, 160, 210, 320);
        put(m, C, 120, 250, 330);
        ASSERT_TRUE(m.call(Rid::m3d_view_target_step, {A, B, C}).returned);
        double v1[3] = {60, 10, 20}, v2[3] = {20, 50, 30};
        double l1 = std::sqrt(v1[0] * v1[0] + v1[1] * v1[1] + v1[2] * v1[2]);
        double l2 = std::sqrt(v2[0] * v2[0] + v2[1] * v2[1] + v2[2] * v2[2]);
        double v3[3], l3 = 0;
        for (int k = 0; k < 3; k++) v3[k] = v2[k] * l1 / l2 - v1[k], l3 += v3[k] * v3[k];
        l3 = std::sqrt(l3);
        const int16_t b[3] = {160, 210, 320};
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(s(m, uint16_t(P::ds::vec_add_result + 2 * k)), b[k] + 70 * v3[k] / l3, 2.5) << k;
    }
}

// The player's head object with two faces and two vertices.
template <class P>
void masks(GameMachine<P>& m, uint32_t any0, uint32_t all0, uint32_t any1, uint32_t all1, uint32_t v0, uint32_t v1) {
    const uint16_t OBJ = P::ds::player_head_object;
    m.set_ds_word(OBJ, 2), m.set_ds_word(OBJ + 2, 2);
    m.set_ds_dword(OBJ + 0x1B4, any0), m.set_ds_dword(OBJ + 0x1B8, any1);
    m.set_ds_dword(OBJ + 0x010, all0), m.set_ds_dword(OBJ + 0x014, all1);
    m.set_ds_dword(OBJ + 0x358, v0), m.set_ds_dword(OBJ + 0x35C, v1);
}

TYPED_TEST(M3dFigures, ViewClipPicksTheCellsBitFromTheRightWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t OBJ = P::ds::player_head_object;
    struct Case {
        uint16_t cell;
        uint8_t any0, all0, any1, all1, v0, v1;
    };
    // Face 0 shows from cells 15 and 16, face 1 from 31 and (all) 0; vertex 0
    // from 15, vertex 1 from 16 and 31.
    const Case cases[] = {
        {15, 1, 1, 0, 0, 1, 0},
        {16, 1, 0, 0, 0, 0, 1},
        {31, 0, 0, 1, 0, 0, 1},
        {0, 0, 0, 0, 1, 0, 0},
        {5, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (int t = 0; t < 16; t++) m.set_ds_word(uint16_t(P::ds::view_clip_masks + 2 * t), uint16_t(0x8000u >> t));
        const uint32_t b15 = 1u << 16, b16 = 1u << 15, b31 = 1u, b0 = 1u << 31;
        masks(m, b15 | b16, b15, b31, b0, b15, b16 | b31);
        m.poke(P::dgroup, OBJ + 0x470, {7, 7, 7});
        m.poke(P::dgroup, OBJ + 0x4D9, {7, 7, 7});
        m.poke(P::dgroup, OBJ + 0x542, {7, 7, 7});
        Fake& cell = m.fake(Rid::m3d_bounds32);
        cell.action = [&c] { cpu_regs.AX = c.cell; };
        ASSERT_TRUE(m.call(Rid::m3d_view_clip, {OBJ, 0x2000}).returned);
        EXPECT_EQ(cell.arg(0, 0), 0x2000);
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x470), c.any0) << c.cell;
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x471), c.any1) << c.cell;
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x4D9), c.all0) << c.cell;
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x4DA), c.all1) << c.cell;
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x542), c.v0) << c.cell;
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x543), c.v1) << c.cell;
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x472), 7) << "only the counted faces";
        EXPECT_EQ(m.byte(P::dgroup, OBJ + 0x544), 7) << "only the counted vertices";
        // The frame: the cell (less 16 above 15) at BP-2, its bit at BP-4,
        // the word chosen at BP-6 (1 the high word), SI below 16 bytes.
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);
        const uint16_t t = c.cell > 15 ? uint16_t(c.cell - 16) : c.cell;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), t) << c.cell;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), uint16_t(0x8000u >> t)) << c.cell;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 6)), c.cell > 15 ? 0 : 1) << c.cell;
        EXPECT_EQ(cell.calls[0].regs.SP, uint16_t(bp - 16 - 2 - 2 - 4));
    }
}

// The counts are counted down to zero: the most faces whose flags stay in
// the 2256-byte record (1015, the last "all" flag its last byte) and the
// most vertices (910) run as counted; one more, or a count of 8000h or more
// (as many passes as its unsigned value), would write past the record and
// stops the run before that loop writes, naming the kind, the last index
// and the room.
TYPED_TEST(M3dFigures, ViewClipCountsRunWithinTheRecordAndStopPastIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t OBJ = P::ds::player_head_object, END = uint16_t(OBJ + 0x8D0);
    struct Case {
        uint16_t faces, vertices;
        const char* said;  // the stop's words, or none
    };
    const Case cases[] = {
        {1015, 0, nullptr},
        {0, 910, nullptr},
        {1016, 0, "took face 1015 of an object record, which has 1015\n"},
        {0x8000, 0, "took face 32767 of an object record, which has 1015\n"},
        {0xFFFF, 0, "took face 65534 of an object record, which has 1015\n"},
        {0, 911, "took vertex 910 of an object record, which has 910\n"},
        {0, 0x8000, "took vertex 32767 of an object record, which has 910\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.faces) + " faces, " + std::to_string(c.vertices) + " vertices");
        GameMachine<P> m;
        m.set_ds_word(OBJ, c.vertices), m.set_ds_word(OBJ + 2, c.faces);
        m.poke(P::dgroup, uint16_t(END - 1), {7, 7});  // the record's last byte and the one after it
        m.fake(Rid::m3d_bounds32).action = [] { cpu_regs.AX = 0; };
        testing::internal::CaptureStderr();
        CallResult r = m.call(Rid::m3d_view_clip, {OBJ, 0x2000});
        const std::string said = testing::internal::GetCapturedStderr();
        if (!c.said) {
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(m.byte(P::dgroup, uint16_t(END - 1)), 0) << "the last pass's flag";
            EXPECT_EQ(m.byte(P::dgroup, END), 7);
            continue;
        }
        EXPECT_TRUE(r.stopped);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(m.writes(), ByteRanges{});
    }
}

// After the cell's call: its store, fold and bit (10); the faces' count,
// cursors and bit loaded (6); a face pass JCXZ, DEC CX, two flags of six
// (read, AND, NEG, SBB, NEG, store), the two cursor steps and the JMP back
// (17); the last JCXZ and the vertices' loads (6); a vertex pass one flag
// (11); the last JCXZ, POP SI, MOV SP,BP, POP BP and RETF (5).
TYPED_TEST(M3dFigures, ViewClipChargesEachCountsLoadAndEveryPass) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t OBJ = P::ds::player_head_object;
    const struct {
        uint16_t faces, vertices;
    } cases[] = {{0, 0}, {2, 0}, {0, 3}, {2, 3}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(OBJ, c.vertices), m.set_ds_word(OBJ + 2, c.faces);
        static uint64_t at;
        m.fake(Rid::m3d_bounds32).action = [] {
            at = cpu_cycles;
            cpu_regs.AX = 3;
        };
        ASSERT_TRUE(m.call(Rid::m3d_view_clip, {OBJ, 0x2000}).returned);
        EXPECT_EQ(cpu_cycles - at, 10u + 6 + 17u * c.faces + 6 + 11u * c.vertices + 5)
            << c.faces << " faces, " << c.vertices << " vertices";
    }
}

// Each loop's set-up loads its count, then the chosen word from [BP-6]
// (doubled into DI); the faces' also the bit from [BP-4], which DX keeps
// for the vertices. F, V the counts, S the chosen word, B the bit.
TYPED_TEST(M3dFigures, ViewClipLoadsEachLoopsCountThenItsWordFromTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t OBJ = P::ds::player_head_object;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);
    const struct {
        uint16_t faces, vertices, cell;
    } cases[] = {{2, 1, 3}, {0, 0, 20}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(OBJ, c.vertices), m.set_ds_word(OBJ + 2, c.faces);
        static uint16_t cell;
        cell = c.cell;
        m.fake(Rid::m3d_bounds32).action = [] { cpu_regs.AX = cell; };
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::m3d_view_clip, {OBJ, 0x2000}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == RoutineMachine::lin(P::dgroup, OBJ + 2)) got += 'F';
                if (r.linear == RoutineMachine::lin(P::dgroup, OBJ)) got += 'V';
                if (r.linear == RoutineMachine::lin(cpu_regs.SS, uint16_t(bp - 6))) got += 'S';
                if (r.linear == RoutineMachine::lin(cpu_regs.SS, uint16_t(bp - 4))) got += 'B';
            }
        }
        EXPECT_EQ(got, "FSBVS") << c.faces << " faces, " << c.vertices << " vertices";
    }
}

TYPED_TEST(M3dFigures, HeadAnglesTurnThePitchOutBeforeTheHeading) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    struct Case {
        Rid entry;
        uint16_t figure, eye, pitch, heading;
        bool eye_view;
    };
    const Case cases[] = {
        {Rid::m3d_view_angle_a, d::player_figure, d::view_from_player, d::player_head_pitch, d::player_head_heading, false},
        {Rid::m3d_view_angle_a, d::player_figure, d::view_from_player, d::player_head_pitch, d::player_head_heading, true},
        {Rid::m3d_view_angle_b, d::opponent_figure, d::view_from_opponent, d::opponent_head_pitch, d::opponent_head_heading,
         false},
        {Rid::m3d_view_angle_b, d::opponent_figure, d::view_from_opponent, d::opponent_head_pitch, d::opponent_head_heading,
         true},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        put(m, uint16_t(c.figure + 8 + 6 * 22), 1, 2, 3);
        put(m, uint16_t(c.figure + 8 + 6 * 13), 4, 5, 6);
        m.set_ds_word(c.eye, c.eye_view ? 1 : 0);
        m.set_ds_word(P::ds::head_rest_pitch, 30), m.set_ds_word(P::ds::head_rest_heading, uint16_t(-20));
        m.set_ds_word(c.heading, 0x5555);
        std::vector<std::string> log;
        auto vec = [&m](uint16_t at) {
            return std::to_string(s(m, at)) + " " + std::to_string(s(m, uint16_t(at + 2))) + " " +
                   std::to_string(s(m, uint16_t(at + 4)));
        };
        Fake& yz = m.fake(Rid::m3d_angle_yz);
        yz.action = [&] { log.push_back("yz " + vec(yz.calls.back().args[0]) + "/" + vec(yz.calls.back().args[1])), cpu_regs.AX = 100; };
        Fake& rot = m.fake(Rid::m3d_rotate_x_neg);
        rot.action = [&] { log.push_back("rot " + std::to_string(int16_t(rot.calls.back().args[1]))); };
        Fake& xz = m.fake(Rid::m3d_heading_xz);
        xz.action = [&] { log.push_back("xz"), cpu_regs.AX = 50; };
        cpu_regs.ES = 0x1234, cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        CallResult res = m.call(c.entry, {});
        ASSERT_TRUE(res.returned);
        EXPECT_EQ(res.regs.ES, res.regs.SS) << "the copies' ES stays";
        EXPECT_EQ(res.regs.SI, 0x5151);
        EXPECT_EQ(res.regs.DI, 0xD1D1);
        // Point 22's copy at BP-12, point 13's at BP-6, SI and DI below them.
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
        EXPECT_EQ(yz.arg(0, 0), uint16_t(bp - 12));
        EXPECT_EQ(yz.arg(0, 1), uint16_t(bp - 6));
        EXPECT_EQ(yz.calls[0].regs.SP, uint16_t(bp - 12 - 4 - 4 - 4));
        EXPECT_EQ(s(m, c.pitch), 70);
        if (c.eye_view) {
            EXPECT_EQ(log, (std::vector<std::string>{"yz 1 2 3/4 5 6"}));
            EXPECT_EQ(m.ds_word(c.heading), 0);
        } else {
            EXPECT_EQ(log, (std::vector<std::string>{"yz 1 2 3/4 5 6", "rot -70", "rot -70", "xz"}));
            EXPECT_EQ(s(m, c.heading), 70);
            EXPECT_EQ(rot.arg(0, 0), yz.arg(0, 0)) << "the local copies are turned";
            EXPECT_EQ(rot.arg(1, 0), yz.arg(0, 1));
        }
    }
}

// Each of the two turns takes minus the pitch word as it stands in memory
// at its call: a pitch word changed during the first turn reaches the
// second.
TYPED_TEST(M3dFigures, HeadAnglesReadThePitchWordForEachTurn) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    for (bool opponent : {false, true}) {
        GameMachine<P> m;
        const uint16_t pitch = opponent ? d::opponent_head_pitch : d::player_head_pitch;
        m.set_ds_word(opponent ? d::view_from_opponent : d::view_from_player, 0);
        m.set_ds_word(P::ds::head_rest_pitch, 30);
        Fake& yz = m.fake(Rid::m3d_angle_yz);
        yz.action = [] { cpu_regs.AX = 100; };
        std::vector<int16_t> turns;
        Fake& rot = m.fake(Rid::m3d_rotate_x_neg);
        rot.action = [&] {
            turns.push_back(int16_t(rot.calls.back().args[1]));
            m.set_ds_word(pitch, 10);
        };
        m.fake(Rid::m3d_heading_xz);
        ASSERT_TRUE(m.call(opponent ? Rid::m3d_view_angle_b : Rid::m3d_view_angle_a, {}).returned);
        EXPECT_EQ(turns, (std::vector<int16_t>{-70, -10})) << (opponent ? "the opponent" : "the player");
    }
}

// The build with its callees recorded.
template <class P>
struct Build {
    using Rid = typename P::Rid;
    CallLog log;
    std::vector<uint16_t> atan;  // answers of geo_atan2 in turn
    Fake* atan_fake = nullptr;
    Build(GameMachine<P>& m) {
        watch(m, log, Rid::m3d_build_view_matrix, "nwwwww");
        watch(m, log, Rid::m3d_view_target_step, "www", [] { cpu_regs.AX = 0x2000; });
        atan_fake = &watch(m, log, Rid::geo_atan2, "ww", [this] {
            cpu_regs.AX = atan.empty() ? 0 : atan.front();
            if (!atan.empty()) atan.erase(atan.begin());
        });
        watch(m, log, Rid::m3d_view_angle_a, "");
        watch(m, log, Rid::m3d_view_angle_b, "");
        watch(m, log, Rid::m3d_orient_to_vector, "w", [] { cpu_regs.AX = P::ds::orient_result; });
        watch(m, log, Rid::geo_mat3_mul, "www");
        watch(m, log, Rid::geo_mat3_transpose, "ww");
        watch(m, log, Rid::geo_mat3_mul_vec, "www");
        watch(m, log, Rid::m3d_view_clip, "ww");
        watch(m, log, Rid::m3d_path_step, "nwwwwww");
        m.set_ds_word(P::ds::projection_scale, 100), m.set_ds_word(P::ds::projection_scale_vertical, 80);
        m.set_ds_word(P::ds::draw3d_trunk_style, 4), m.set_ds_word(P::ds::head_detail, 2), m.set_ds_word(P::ds::head_tracking, 0);
    }
    std::vector<std::string> named(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind(name + "(", 0) == 0) out.push_back(l);
        return out;
    }
};

TYPED_TEST(M3dFigures, BuildCarriesEachFiguresPointsByDetailAndView) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t figure_detail, player_eye, opponent_eye;
        std::vector<std::string> steps, lists;
    };
    const Case cases[] = {
        {4, 0, 0, {}, {matrix_line<P>(false, 23, 0), matrix_line<P>(true, 23, 0)}},
        {5, 0, 0, {target_line<P>(false), target_line<P>(true)}, {matrix_line<P>(false, 24, 0), matrix_line<P>(true, 24, 0)}},
        // The player's eye view: no new point 23, but points 12 to 23 carried.
        {5, 1, 0, {target_line<P>(true)}, {matrix_line<P>(false, 12, 12), matrix_line<P>(true, 24, 0)}},
        {4, 0, 1, {}, {matrix_line<P>(false, 23, 0), matrix_line<P>(true, 11, 12)}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Build<P> b(m);
        m.set_ds_word(P::ds::draw3d_trunk_style, c.figure_detail);
        m.set_ds_word(P::ds::view_from_player, c.player_eye), m.set_ds_word(P::ds::view_from_opponent, c.opponent_eye);
        put(m, uint16_t(P::ds::player_figure + 0x92), 1, 1, 1), put(m, uint16_t(P::ds::opponent_figure + 0x92), 2, 2, 2);
        put(m, 0x2000, 7, 8, 9);  // where the faked step leaves the point
        ASSERT_TRUE(m.call(Rid::m3d_view_build, {}).returned);
        EXPECT_EQ(b.named("m3d_view_target_step"), c.steps);
        EXPECT_EQ(b.named("m3d_build_view_matrix"), c.lists);
        const bool player_new = c.figure_detail == 5 && c.player_eye == 0;
        const bool opponent_new = c.figure_detail == 5 && c.opponent_eye == 0;
        EXPECT_EQ(s(m, uint16_t(P::ds::player_figure + 0x92)), player_new ? 7 : 1) << "the player's point 23";
        EXPECT_EQ(s(m, uint16_t(P::ds::player_figure + 0x96)), player_new ? 9 : 1);
        EXPECT_EQ(s(m, uint16_t(P::ds::opponent_figure + 0x92)), opponent_new ? 7 : 2) << "the opponent's point 23";
    }
    {   // A figure that is off keeps everything.
        GameMachine<P> m;
        Build<P> b(m);
        m.set_ds_word(P::ds::player_figure_off, 1);
        m.set_ds_word(P::ds::player_head_in_view, 0x77), m.set_ds_word(P::ds::player_depth_19_20, 0x77);
        ASSERT_TRUE(m.call(Rid::m3d_view_build, {}).returned);
        EXPECT_EQ(b.named("m3d_build_view_matrix").size(), 1u);
        EXPECT_EQ(m.ds_word(P::ds::player_head_in_view), 0x77);
        EXPECT_EQ(m.ds_word(P::ds::player_depth_19_20), 0x77);
    }
}

TYPED_TEST(M3dFigures, BuildMeasuresTheHeadAndItsDepthWords) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    Build<P> b(m);
    // Camera points written by the (faked) list transform: 13 and 22 give
    // the centre; 14 to 20 the depth words.
    auto cam = [&m](uint16_t list, int k, int16_t x, int16_t y, int16_t z) { put(m, uint16_t(list + 6 * k), x, y, z); };
    const uint16_t pl = P::ds::draw3d_player_view_joints, op = P::ds::draw3d_opponent_view_joints;
    cam(pl, 13, -3, 10, 100), cam(pl, 22, 0, -11, 201);
    cam(pl, 19, 0, 0, -7), cam(pl, 20, 0, 0, 2);      // -5 / 2 = -2
    cam(pl, 15, 0, 0, 0x7FFF), cam(pl, 16, 0, 0, 1);  // the sum wraps: -32768 / 2
    cam(pl, 18, 0, 0, 9), cam(pl, 14, 0, 0, -1);
    cam(op, 13, 4, 4, 4), cam(op, 22, 6, 6, 6);
    b.atan = {109, uint16_t(-79), 110, 0};  // player in view (just), opponent out (bearing 110)
    ASSERT_TRUE(m.call(Rid::m3d_view_build, {}).returned);
    EXPECT_EQ(s(m, P::ds::player_head_centre), -1) << "midpoints halve toward zero";
    EXPECT_EQ(s(m, uint16_t(P::ds::player_head_centre + 2)), 0);
    EXPECT_EQ(s(m, uint16_t(P::ds::player_head_centre + 4)), 150);
    EXPECT_EQ(b.named("geo_atan2"),
              (std::vector<std::string>{"geo_atan2(FFFF,0096)", "geo_atan2(0000,0096)", "geo_atan2(0005,0005)",
                                        "geo_atan2(0005,0005)"}));
    // Each with its first argument in AX too, which the arctangent leaves
    // as the angle of (0, 0): a centre on the view axis gives 0.
    std::vector<uint16_t> ax;
    for (const Fake::Call& c : b.atan_fake->calls) ax.push_back(c.regs.AX);
    EXPECT_EQ(ax, (std::vector<uint16_t>{0xFFFF, 0x0000, 0x0005, 0x0005}));
    EXPECT_EQ(s(m, P::ds::player_head_bearing), 109);
    EXPECT_EQ(s(m, P::ds::player_head_elevation), -79);
    EXPECT_EQ(m.ds_word(P::ds::player_head_in_view), 1);
    EXPECT_EQ(s(m, P::ds::opponent_head_bearing), 110);
    EXPECT_EQ(m.ds_word(P::ds::opponent_head_in_view), 0) << "bearing = scale + 10 is out";
    EXPECT_EQ(s(m, P::ds::player_depth_19_20), -2);
    EXPECT_EQ(s(m, P::ds::player_depth_15_16), -16384);
    EXPECT_EQ(s(m, P::ds::player_depth_19_18), 1);
    EXPECT_EQ(s(m, P::ds::player_depth_15_14), 16383);
    EXPECT_EQ(s(m, P::ds::opponent_depth_19_20), 0);
    // head_tracking 0 and head detail 2: no head angles, no head object.
    EXPECT_TRUE(b.named("m3d_view_angle_a").empty());
    EXPECT_TRUE(b.named("m3d_orient_to_vector").empty());

    // The elevation and -32768 (whose magnitude stays negative, so in view).
    GameMachine<P> m2;
    Build<P> b2(m2);
    b2.atan = {0x8000, 79, 0, uint16_t(-90)};
    ASSERT_TRUE(m2.call(Rid::m3d_view_build, {}).returned);
    EXPECT_EQ(m2.ds_word(P::ds::player_head_in_view), 1);
    EXPECT_EQ(m2.ds_word(P::ds::opponent_head_in_view), 0) << "elevation -90 against 80 + 10 is out";
}

// The build's two tests of the angles' step read the figure-camera word
// first and the detail word only when no figure camera is current; the
// detail word again before the heads. The data at A000h:offset, each read
// listed in turn.
TYPED_TEST(M3dFigures, BuildReadsTheCameraWordBeforeTheDetailWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t AT = 0xA000;
    const uint16_t tracking = P::ds::head_tracking, detail = P::ds::head_detail;
    struct Case {
        uint16_t tracking, detail;
        std::vector<uint16_t> reads;  // the two words' reads, in order
    };
    const Case cases[] = {
        {0, 2, {tracking, detail}},          // no camera, detail 2: returns
        {1, 2, {tracking, detail}},          // a figure camera: the angles, then detail 2 returns
        {0, 3, {tracking, detail, detail}},  // detail 3: the angles, then the heads
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Build<P> b(m);
        auto put_word = [&](uint16_t off, uint16_t v) {
            cpu_memory[RoutineMachine::lin(AT, off)] = uint8_t(v), cpu_memory[RoutineMachine::lin(AT, uint16_t(off + 1))] = uint8_t(v >> 8);
        };
        put_word(P::ds::draw3d_trunk_style, 4);
        put_word(P::ds::player_figure_off, 1), put_word(P::ds::opponent_figure_off, 1);
        put_word(tracking, c.tracking), put_word(detail, c.detail);
        cpu_regs.DS = AT;
        std::vector<uint16_t> seen;
        {
            PlanarReads reads;
            ASSERT_TRUE(m.call(Rid::m3d_view_build, {}).returned);
            for (uint16_t off : reads.offsets)
                if (off == tracking || off == detail) seen.push_back(off);
        }
        EXPECT_EQ(seen, c.reads) << "tracking " << c.tracking << ", detail " << c.detail;
        EXPECT_EQ(b.named("m3d_view_angle_a").size(), c.tracking != 0 || c.detail == 3 ? 1u : 0u);
    }
}

TYPED_TEST(M3dFigures, BuildOrientsAndClipsTheHeadsAtDetailThree) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t head_detail, tracking, player_in, mirrored;
        bool angles, player_head;
    };
    const Case cases[] = {
        {3, 0, 1, 0, true, true},
        {3, 0, 1, 1, true, true},
        {3, 1, 0, 0, true, false},   // player's head out of view: untouched
        {2, 1, 1, 0, true, false},   // tracking: angles only
        {2, 0, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Build<P> b(m);
        m.set_ds_word(P::ds::head_detail, c.head_detail), m.set_ds_word(P::ds::head_tracking, c.tracking);
        m.set_ds_word(P::ds::player_head_mirrored, c.mirrored);
        m.set_ds_word(P::ds::player_head_object, 33);  // the player's head has 33 vertices
        m.set_ds_word(P::ds::player_figure_off, 0), m.set_ds_word(P::ds::opponent_figure_off, 1);  // the opponent is off
        // Geo_atan2 answers 0: the player's head is in view unless the scale says no.
        if (!c.player_in) m.set_ds_word(P::ds::projection_scale, uint16_t(-10));
        const uint16_t points = uint16_t(P::ds::player_figure + 8);
        put(m, uint16_t(points + 6 * 12), 1, 2, 3), put(m, uint16_t(points + 6 * 13), 4, 5, 6), put(m, uint16_t(points + 6 * 22), 7, 8, 9);
        uint16_t list = 0;
        Fake& orient = m.fake(Rid::m3d_orient_to_vector);
        orient.action = [&] {
            list = orient.calls.back().args[0];
            b.log.lines.push_back("orient");
            EXPECT_EQ(s(m, list), 1);
            EXPECT_EQ(s(m, uint16_t(list + 6)), 4);
            EXPECT_EQ(s(m, uint16_t(list + 16)), 9);
            cpu_regs.AX = P::ds::orient_result;
        };
        ASSERT_TRUE(m.call(Rid::m3d_view_build, {}).returned);
        EXPECT_EQ(b.named("m3d_view_angle_a").size(), c.angles ? 1u : 0u);
        EXPECT_EQ(b.named("m3d_view_angle_b").size(), c.angles ? 1u : 0u);
        if (!c.player_head) {
            EXPECT_EQ(orient.count(), 0u);
            EXPECT_TRUE(b.named("m3d_path_step").empty());
            continue;
        }
        ASSERT_EQ(orient.count(), 1u) << "the opponent is off";
        auto muls = b.named("geo_mat3_mul");
        ASSERT_EQ(muls.size(), 2u);
        // T = B x O, V = T x the figure's matrix, W = V transposed, d = centre x W.
        char t[8], v[8], w[8], d[8];
        ASSERT_EQ(std::sscanf(muls[0].c_str(), ("geo_mat3_mul(%*4s," + hex(P::ds::orient_result) + ",%4s)").c_str(), t), 1);
        EXPECT_EQ(muls[0].substr(13, 4), hex(c.mirrored ? P::ds::head_base_matrix_mirrored : P::ds::head_base_matrix));
        ASSERT_EQ(std::sscanf(muls[1].c_str(), ("geo_mat3_mul(%*4s," + hex(P::ds::player_figure_matrix) + ",%4s)").c_str(), v), 1);
        EXPECT_EQ(muls[1].substr(13, 4), t);
        ASSERT_EQ(b.named("geo_mat3_transpose").size(), 1u);
        ASSERT_EQ(std::sscanf(b.named("geo_mat3_transpose")[0].c_str(), "geo_mat3_transpose(%*4s,%4s)", w), 1);
        EXPECT_EQ(b.named("geo_mat3_transpose")[0].substr(19, 4), v);
        ASSERT_EQ(b.named("geo_mat3_mul_vec").size(), 1u);
        ASSERT_EQ(std::sscanf(b.named("geo_mat3_mul_vec")[0].c_str(), ("geo_mat3_mul_vec(" + hex(P::ds::player_head_centre) + ",%*4s,%4s)").c_str(), d), 1);
        EXPECT_EQ(b.named("geo_mat3_mul_vec")[0].substr(22, 4), w);
        EXPECT_EQ(b.named("m3d_view_clip"), std::vector<std::string>{"m3d_view_clip(" + hex(P::ds::player_head_object) + "," + d + ")"});
        EXPECT_EQ(b.named("m3d_path_step"),
                  std::vector<std::string>{std::string("m3d_path_step(33,") + v + "," + hex(P::ds::player_head_centre) + "," +
                                           hex(uint16_t(P::ds::player_head_object + 0x72C)) + "," + hex(P::ds::player_head_view_points) + "," +
                                           hex(P::ds::player_head_screen_points) + "," + hex(uint16_t(P::ds::player_head_object + 0x542)) + ")"});
        EXPECT_EQ(s(m, uint16_t(points + 6 * 12)), 1) << "the figure's points are copied";
        // The frame: points at BP-62, T and then W at BP-26, V at BP-44, d at
        // BP-6, the point count at BP-8; SI and DI below the 62 bytes.
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
        EXPECT_EQ(list, uint16_t(bp - 62));
        EXPECT_EQ(std::string(t), hex(uint16_t(bp - 26)));
        EXPECT_EQ(std::string(v), hex(uint16_t(bp - 44)));
        EXPECT_EQ(std::string(w), hex(uint16_t(bp - 26)));
        EXPECT_EQ(std::string(d), hex(uint16_t(bp - 6)));
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 8)), 23);
        EXPECT_EQ(orient.calls[0].regs.SP, uint16_t(bp - 62 - 4 - 2 - 4));
    }
}

// A head that is not built leaves its tests at the first that fails: the
// eye view's (two), the figure's (four), the in-view word's (six). From
// the second angle's call to the return: ADD SP and the detail's test (3),
// the player's tests, the opponent's (its figure off: four), the JMP (1)
// and the way out (5).
TYPED_TEST(M3dFigures, AHeadNotBuiltLeavesAtItsFirstFailingTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        uint16_t eye, in_view;
        uint64_t player;
    };
    const Case cases[] = {
        {"the player's own eye view", 1, 1, 2},
        {"the player's head out of view", 0, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Build<P> b(m);
        m.set_ds_word(P::ds::head_detail, 3);
        m.set_ds_word(P::ds::view_from_player, c.eye), m.set_ds_word(P::ds::view_from_opponent, 0);
        m.set_ds_word(P::ds::player_figure_off, 0), m.set_ds_word(P::ds::opponent_figure_off, 1);
        if (!c.in_view) m.set_ds_word(P::ds::projection_scale, uint16_t(-10));
        uint64_t angle = 0;
        watch(m, b.log, Rid::m3d_view_angle_b, "", [&angle] { angle = cpu_cycles; });
        Fake& orient = m.fake(Rid::m3d_orient_to_vector);
        ASSERT_TRUE(m.call(Rid::m3d_view_build, {}).returned);
        EXPECT_EQ(orient.count(), 0u);
        ASSERT_NE(angle, 0u);
        EXPECT_EQ(cpu_cycles - angle, 3 + c.player + 4 + 1 + 5);
    }
}

// Every stretch of the target step and of the view build is charged: from
// the entry to the first call, between each two calls (their pushes and
// CALL) and from the last call to the return, the pops and RETF among
// them. The callees are stood in for.
TYPED_TEST(M3dFigures, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::m3d_vec_sub, Rid::m3d_vec_length, Rid::m3d_div_q14, Rid::m3d_blend_q14_b,
                           Rid::m3d_vec_add, Rid::m3d_view_target_step, Rid::m3d_view_angle_a, Rid::m3d_view_angle_b,
                           Rid::geo_mat3_mul_vec, Rid::geo_project_point, Rid::geo_mat3_transpose, Rid::geo_mat3_mul,
                           Rid::mod_rot_matrix_y, Rid::scene_part_transform_a, Rid::scene_part_transform_b};
    struct Case {
        Rid routine;
        uint16_t length, tracking;
        const char* way;
    };
    const Case cases[] = {
        {Rid::m3d_view_target_step, 0, 0, "no difference"},
        {Rid::m3d_view_target_step, 50, 0, "a step"},
        {Rid::m3d_view_build, 0, 0, "the figures alone"},
        {Rid::m3d_view_build, 0, 1, "with the angles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(P::ds::head_tracking, c.tracking);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        stamp_vector_callees(m, callees, c.routine, at, c.length);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {uint16_t(0x6000), uint16_t(0x6010), uint16_t(0x6020)}).returned);
        at.push_back(cpu_cycles);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

// The cycles between the entry, each call of the given callees (fakes that
// charge nothing, answering AX in turn from `ax` where it holds one) and
// the return.
template <class P>
std::vector<uint64_t> stretches_of(GameMachine<P>& m, typename P::Rid id, std::initializer_list<typename P::Rid> callees,
                                   std::vector<uint16_t> ax, std::initializer_list<FixtureArg> args) {
    std::vector<uint64_t> at;
    for (auto callee : callees)
        m.fake(callee).action = [&at, &ax] {
            at.push_back(cpu_cycles);
            if (!ax.empty()) cpu_regs.AX = ax.front(), ax.erase(ax.begin());
        };
    at.push_back(cpu_cycles);
    EXPECT_TRUE(m.call(id, args).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> d;
    for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
    return d;
}

// A result copied from the offset in AX takes MOV BX,AX before its three
// loads and stores: the target step's three differences and the build's
// head centre. The build's in-view test charges by path: each angle's load,
// OR and JGE (NEG for a negative one) and the limit's MOV, ADD, CMP and
// JGE, the elevation only when the bearing passes, then MOV AX,1 and JMP
// or XOR AX,AX, and the store.
TYPED_TEST(M3dFigures, CopiesAndTheInViewTestChargeTheirSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t REC = 0x6100;
    for (uint16_t length : {uint16_t(0), uint16_t(50)}) {
        SCOPED_TRACE(length);
        GameMachine<P> m;
        std::vector<uint64_t> want{9, 1 + 7 + 4, 1 + 7 + 4, 6, 5, 7, 7, 1 + 7 + 4};
        if (length == 0)
            want.push_back(4 + 2 + 5);
        else
            want.insert(want.end(), {4 + 4 + 12 + 4, 6, 7, 6, 1 + 5});
        const std::vector<uint16_t> ax{REC, REC, 100, 100, 0x4000, 0, REC, length, 100, 0x4000, 0, REC};
        EXPECT_EQ(stretches_of(m, Rid::m3d_view_target_step,
                               {Rid::m3d_vec_sub, Rid::m3d_vec_length, Rid::m3d_div_q14, Rid::m3d_blend_q14_b,
                                Rid::m3d_vec_add},
                               ax, {uint16_t(0x6000), uint16_t(0x6010), uint16_t(0x6020)}),
                  want);
    }
    GameMachine<P> m;
    m.set_ds_word(P::ds::projection_scale, 100), m.set_ds_word(P::ds::projection_scale_vertical, 80);
    m.set_ds_word(P::ds::draw3d_trunk_style, 4), m.set_ds_word(P::ds::head_detail, 2);
    // The player's bearing 109 passes, its elevation -79 passes after NEG;
    // the opponent's bearing 110 fails at once.
    const std::vector<uint16_t> ax{0, REC, 109, uint16_t(-79), 0, REC, 110, 0};
    const uint64_t depths = 4 * 6;
    EXPECT_EQ(stretches_of(m, Rid::m3d_view_build, {Rid::m3d_build_view_matrix, Rid::m3d_vec_midpoint, Rid::geo_atan2},
                           ax, {}),
              (std::vector<uint64_t>{8 + 2 + 2 + 13, 2 + 6, 1 + 1 + 6 + 4, 6, 2 + 7 + 8 + 3 + depths + 2 + 2 + 13, 2 + 6,
                                     1 + 1 + 6 + 4, 6, 2 + 7 + 2 + depths + 4 + 5}));
}

// A figure camera goes to the angles past the detail's test: from the
// opponent's in-view test (as above) to the first angle's call, the camera
// word's CMP and jump (two), then PUSH CS and the CALL; with no figure
// camera the detail's CMP and jump come after them, and detail 2 stops
// there (the way out, five).
TYPED_TEST(M3dFigures, AFigureCameraSkipsTheDetailsTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t REC = 0x6100;
    const uint64_t depths = 4 * 6;
    for (uint16_t tracking : {uint16_t(1), uint16_t(0)}) {
        SCOPED_TRACE(tracking);
        GameMachine<P> m;
        m.set_ds_word(P::ds::projection_scale, 100), m.set_ds_word(P::ds::projection_scale_vertical, 80);
        m.set_ds_word(P::ds::draw3d_trunk_style, 4), m.set_ds_word(P::ds::head_detail, 2);
        m.set_ds_word(P::ds::head_tracking, tracking);
        const std::vector<uint16_t> ax{0, REC, 109, uint16_t(-79), 0, REC, 110, 0};
        const std::vector<uint64_t> d =
            stretches_of(m, Rid::m3d_view_build,
                         {Rid::m3d_build_view_matrix, Rid::m3d_vec_midpoint, Rid::geo_atan2, Rid::m3d_view_angle_a,
                          Rid::m3d_view_angle_b},
                         ax, {});
        ASSERT_GE(d.size(), 9u);
        EXPECT_EQ(d[8], 2 + 7 + 2 + depths + (tracking ? 2 + 2 : 4 + 5));
    }
}

// The angles, the target step and the build save DI first, then SI, below
// their locals (12, 24 and 62 bytes).
TYPED_TEST(M3dFigures, FramesSaveDiThenSi) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<Rid, uint16_t> cases[] = {{Rid::m3d_view_angle_a, 12}, {Rid::m3d_view_angle_b, 12},
                                              {Rid::m3d_view_target_step, 24}, {Rid::m3d_view_build, 62}};
    for (auto [id, locals] : cases) {
        SCOPED_TRACE(routine_name<P>(id));
        GameMachine<P> m;
        for (Rid callee : {Rid::m3d_angle_yz, Rid::m3d_rotate_x_neg, Rid::m3d_heading_xz, Rid::m3d_vec_sub,
                           Rid::m3d_vec_length, Rid::m3d_div_q14, Rid::m3d_blend_q14_b, Rid::m3d_vec_add})
            m.fake(callee).action = [] { cpu_regs.AX = 0x6100; };
        m.set_ds_word(P::ds::player_figure_off, 1), m.set_ds_word(P::ds::opponent_figure_off, 1);
        mark_si_di();
        CallResult r = m.call(id, {uint16_t(0x6000), uint16_t(0x6010), uint16_t(0x6020)});
        ASSERT_TRUE(r.returned);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);  // three argument words
        expect_si_di_kept(r, uint16_t(bp - locals - 4), uint16_t(bp - locals - 2));
    }
}

// After the pitch's store an eye view's heading of 0 is XOR AX,AX and the
// JMP past the two turns and the heading's call to the heading's store; the
// other way runs on into the store.
TYPED_TEST(M3dFigures, AnEyeViewsHeadingJumpsPastTheTurns) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    for (bool opponent : {false, true})
        for (bool eye : {false, true}) {
            SCOPED_TRACE(std::string(opponent ? "opponent" : "player") + (eye ? ", eye view" : ""));
            GameMachine<P> m;
            m.set_ds_word(opponent ? d::view_from_opponent : d::view_from_player, eye ? 1 : 0);
            const std::vector<uint64_t> got =
                stretches_of(m, opponent ? Rid::m3d_view_angle_b : Rid::m3d_view_angle_a,
                             {Rid::m3d_angle_yz, Rid::m3d_rotate_x_neg, Rid::m3d_heading_xz}, {100, 0, 0, 50}, {});
            // The frame and ES, two three-word copies, the pushes and CALL.
            const uint64_t head = 7 + 2 * 6 + 6;
            if (eye)
                EXPECT_EQ(got, (std::vector<uint64_t>{head, 5 + 2 + 6}));
            else
                EXPECT_EQ(got, (std::vector<uint64_t>{head, 5 + 7, 1 + 7, 1 + 6, 2 + 6}));
        }
}

// The head's base matrix is one of two by its mirror word, an if and an
// else: the mirrored one jumps past the other's load.
TYPED_TEST(M3dFigures, HeadBaseChoiceChargesTheJumpPastTheElse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t mirrored : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(mirrored);
        GameMachine<P> m;
        m.set_ds_word(P::ds::head_detail, 3), m.set_ds_word(P::ds::player_head_mirrored, mirrored);
        m.set_ds_word(P::ds::opponent_figure_off, 1);
        m.set_ds_word(P::ds::projection_scale, 100), m.set_ds_word(P::ds::projection_scale_vertical, 80);
        const std::vector<uint16_t> ax{0, 0x6100, 0, 0, 0, 0, P::ds::orient_result};
        const std::vector<uint64_t> d =
            stretches_of(m, Rid::m3d_view_build,
                         {Rid::m3d_build_view_matrix, Rid::m3d_vec_midpoint, Rid::geo_atan2, Rid::m3d_view_angle_a,
                          Rid::m3d_view_angle_b, Rid::m3d_orient_to_vector, Rid::geo_mat3_mul, Rid::geo_mat3_transpose,
                          Rid::geo_mat3_mul_vec, Rid::m3d_view_clip, Rid::m3d_path_step},
                         ax, {});
        ASSERT_EQ(d.size(), 14u);
        // From the orientation to the base's product: ADD SP, the result
        // kept, CMP and jump, the base's MOV (and JMP), three pushes, CALL.
        EXPECT_EQ(d[7], mirrored ? 12u : 11u);
    }
}

// Every stretch between the calls of the build, the head angles, the target
// step and the view clip charges at least the CALL and the pushes of its
// arguments, and after a call with arguments the ADD SP that takes them off.
TYPED_TEST(M3dFigures, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        Rid routine;
        uint16_t detail, head_detail, eye, length;
    };
    const Case cases[] = {
        {"the build at detail 5, heads at 3", Rid::m3d_view_build, 5, 3, 0, 0},
        {"the build in the player's eye view", Rid::m3d_view_build, 5, 3, 1, 0},
        {"the build at detail 4, heads at 2", Rid::m3d_view_build, 4, 2, 0, 0},
        {"the head angles", Rid::m3d_view_angle_a, 4, 2, 0, 0},
        {"the head angles in the eye view", Rid::m3d_view_angle_b, 4, 2, 1, 0},
        {"the target step", Rid::m3d_view_target_step, 4, 2, 0, 50},
        {"the target step without a difference", Rid::m3d_view_target_step, 4, 2, 0, 0},
        {"the view clip", Rid::m3d_view_clip, 4, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        // The build's callees stand in for it; the others run their own
        // callees' stand-ins.
        std::optional<Build<P>> b;
        CallLog own;
        if (c.routine == Rid::m3d_view_build) b.emplace(m);
        CallLog& log = b ? b->log : own;
        if (!b) {
            watch(m, log, Rid::m3d_angle_yz, "ww");
            watch(m, log, Rid::m3d_rotate_x_neg, "ww");
            watch(m, log, Rid::m3d_heading_xz, "ww");
            watch(m, log, Rid::m3d_vec_sub, "ww", [] { cpu_regs.AX = 0x6100; });
            watch(m, log, Rid::m3d_vec_add, "ww", [] { cpu_regs.AX = 0x6100; });
            const uint16_t length = c.length;
            watch(m, log, Rid::m3d_vec_length, "w", [length] { cpu_regs.AX = length; });
            watch(m, log, Rid::m3d_div_q14, "ww", [] { cpu_regs.AX = 0x4000; });
            watch(m, log, Rid::m3d_blend_q14_b, "ww");
            watch(m, log, Rid::m3d_bounds32, "w", [] { cpu_regs.AX = 20; });
        }
        watch(m, log, Rid::m3d_vec_midpoint, "ww", [] { cpu_regs.AX = 0x6100; });
        m.set_ds_word(P::ds::draw3d_trunk_style, c.detail), m.set_ds_word(P::ds::head_detail, c.head_detail);
        m.set_ds_word(P::ds::view_from_player, c.eye), m.set_ds_word(P::ds::view_from_opponent, c.eye);
        m.set_ds_word(P::ds::player_figure_off, 0), m.set_ds_word(P::ds::opponent_figure_off, 0);
        m.set_ds_word(uint16_t(P::ds::player_head_object + 2), 2);  // two faces
        m.set_ds_word(P::ds::player_head_object, 2);                // two vertices
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {uint16_t(P::ds::player_head_object), uint16_t(0x6010), uint16_t(0x6020)}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

}  // namespace
