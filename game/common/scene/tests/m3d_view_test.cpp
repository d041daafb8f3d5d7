// The view set-up: what is rebuilt on which change, the tracked head's
// angles, and the two point-list transforms with their projections.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/kit/testing/return_words.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/common/tests/saved_si_di.h"
#include "game/common/scene/tests/vector_stamps.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(M3dView, Vga, Ega, Cga, Tandy);

constexpr uint16_t MAT = 0x2000, OFF = 0x2020, SRC = 0x2100, DST = 0x2200, SCR = 0x2300, FLAGS = 0x2400;  // the test's own place

template <class P>
void identity(GameMachine<P>& m, uint16_t at) {
    for (int i = 0; i < 9; i++) m.set_ds_word(uint16_t(at + 2 * i), i % 4 == 0 ? 0x4000 : 0);
}
template <class P>
void put(GameMachine<P>& m, uint16_t at, int16_t x, int16_t y, int16_t z) {
    m.set_ds_word(at, uint16_t(x)), m.set_ds_word(uint16_t(at + 2), uint16_t(y)), m.set_ds_word(uint16_t(at + 4), uint16_t(z));
}

TYPED_TEST(M3dView, ListTransformProjectsFromTheNearDepth) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    Fake& project = m.fake(P::Rid::geo_project_point);
    identity(m, MAT);
    put(m, OFF, 10, 20, 30);
    const int16_t z[3] = {69, 70, 500};  // + 30: 99, 100, 530
    for (int k = 0; k < 3; k++) put(m, uint16_t(SRC + 6 * k), int16_t(k), int16_t(-k), z[k]);
    for (int k = 0; k < 4; k++) m.set_ds_dword(uint16_t(SCR + 4 * k), 0xABCDABCD);
    m.set_ds_word(P::ds::near_depth, 100);
    ASSERT_TRUE(m.call(P::Rid::m3d_build_view_matrix, {3, MAT, OFF, SRC, DST, SCR}).returned);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(int16_t(m.ds_word(uint16_t(DST + 6 * k))), 10 + k);
        EXPECT_EQ(int16_t(m.ds_word(uint16_t(DST + 6 * k + 2))), 20 - k);
        EXPECT_EQ(int16_t(m.ds_word(uint16_t(DST + 6 * k + 4))), 30 + z[k]);
    }
    ASSERT_EQ(project.count(), 2u);
    EXPECT_EQ(project.arg(0, 0), DST + 6);
    EXPECT_EQ(project.arg(0, 1), SCR + 4);
    EXPECT_EQ(project.arg(1, 1), SCR + 8);
    project.calls.clear();
    ASSERT_TRUE(m.call(P::Rid::m3d_build_view_matrix, {0, MAT, OFF, SRC, DST, SCR}).returned);
    EXPECT_TRUE(m.writes().empty());
}

// The list transform's 110 bytes fix its places: the loop's head 1Eh
// bytes in (each back edge's target), the product's return 34h, the
// projection's 5Dh, the run after it (where the depth's jump lands) 60h
// and the way out 69h. The first point is projected, the second not.
TYPED_TEST(M3dView, ListTransformRunsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_build_view_matrix).off;
    GameMachine<P> m;
    m.set_ds_word(P::ds::near_depth, 100);
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::geo_mat3_mul_vec).action = [&m, &returns, note] {
        note();
        const uint16_t dst = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        m.set_ds_word(uint16_t(dst + 4), returns.size() == 1 ? 500 : 99);
    };
    m.fake(P::Rid::geo_project_point).action = note;
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::m3d_build_view_matrix, {2, MAT, OFF, SRC, DST, SCR}).returned);
    std::vector<uint16_t> places, targets;  // the runs away from the entry; the polls' targets
    for (uint16_t ip : blocks.ips_in(entry, uint16_t(entry + 0x6E)))
        if (ip != entry) places.push_back(uint16_t(ip - entry));
    for (const PollTrail::Poll& q : trail.polls) targets.push_back(uint16_t(q.target - entry));
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x34, 0x5D, 0x34}));
    EXPECT_EQ(places, (std::vector<uint16_t>{0x1E, 0x34, 0x5D, 0x60, 0x1E, 0x34, 0x60, 0x1E, 0x69}));
    EXPECT_EQ(targets, (std::vector<uint16_t>{0x1E, 0x1E}));
}

// The flagged list's 125 bytes and pad fix its places: the loop's head 1Ah
// bytes in, the product's return 3Dh, the projection's pushes 5Fh (where
// the depth's jump lands), its return 68h, the run after it (where an
// unflagged point's jump lands) 6Bh and the way out 79h. The first point
// is projected as it is, the second is not flagged, the third is clamped.
TYPED_TEST(M3dView, FlaggedListTransformRunsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_path_step).off;
    GameMachine<P> m;
    m.poke(P::dgroup, FLAGS, {1, 0, 1});
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::geo_mat3_mul_vec).action = [&m, &returns, note] {
        note();
        const uint16_t dst = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        m.set_ds_word(uint16_t(dst + 4), returns.size() == 1 ? 500 : uint16_t(-5));
    };
    m.fake(P::Rid::geo_project_point).action = note;
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::m3d_path_step, {3, MAT, OFF, SRC, DST, SCR, FLAGS}).returned);
    std::vector<uint16_t> places, targets;  // the runs away from the entry; the polls' targets
    for (uint16_t ip : blocks.ips_in(entry, uint16_t(entry + 0x7E)))
        if (ip != entry) places.push_back(uint16_t(ip - entry));
    for (const PollTrail::Poll& q : trail.polls) targets.push_back(uint16_t(q.target - entry));
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x3D, 0x68, 0x3D, 0x68}));
    EXPECT_EQ(places, (std::vector<uint16_t>{0x1A, 0x3D, 0x5F, 0x68, 0x6B, 0x1A, 0x6B, 0x1A, 0x3D, 0x5F, 0x68, 0x6B,
                                             0x1A, 0x79}));
    EXPECT_EQ(targets, (std::vector<uint16_t>{0x1A, 0x1A, 0x1A}));
}

// A list transform's machine: its callees faked, the flag byte set, the
// near depth 100; the call over one point, flagged or plain.
template <class P>
void list_transform_machine(GameMachine<P>& m) {
    m.fake(P::Rid::geo_project_point);
    m.fake(P::Rid::geo_mat3_mul_vec);
    m.poke(P::dgroup, FLAGS, {1});
    m.set_ds_word(P::ds::near_depth, 100);
}
template <class P>
CallResult call_list_transform(GameMachine<P>& m, bool flagged) {
    return flagged ? m.call(P::Rid::m3d_path_step, {1, MAT, OFF, SRC, DST, SCR, FLAGS})
                   : m.call(P::Rid::m3d_build_view_matrix, {1, MAT, OFF, SRC, DST, SCR});
}

// After the product the plain list loads the near depth before it compares
// dst's z (MOV AX,[near]; CMP [SI+4],AX); the flagged one takes its flag's
// pointer, steps it and then tests the byte, and loads dst again after the
// product (the call keeps no BX) for the offset, the depth's test and the
// projection's push. F and D the flag and dst argument words, f the flag,
// Z dst's z, N the near depth.
TYPED_TEST(M3dView, ListTransformsReadTheirWordsWhereTheirStepsLoadThem) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    constexpr int DST_ARG = 4, FLAGS_ARG = 6;  // (n, M, offset, src, dst, screen, flags)
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged ? "flagged" : "plain");
        GameMachine<P> m;
        list_transform_machine(m);
        const uint16_t args = flagged ? 7 : 6;
        const uint16_t at = uint16_t(TOP - 2 * args);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(call_list_transform(m, flagged).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{at + 2 * DST_ARG, 'D'}, {at + 2 * FLAGS_ARG, 'F'}, {FLAGS, 'f'}, {DST + 4, 'Z'},
                                {P::ds::near_depth, 'N'}});
        }
        EXPECT_EQ(got, flagged ? "FFfDDZZD" : "DZNZ");
    }
}

namespace count_slot {
inline uint32_t at;  // the count argument's linear address
}

// Each pass loads the count (MOV AX,[BP+6]), then DEC WORD [BP+6] reads it
// again and writes it back; the test is on AX. Letters: r a read of the
// count word, w a write of it (the first the call's push).
TYPED_TEST(M3dView, ListTransformsDecrementTheirCountInItsSlot) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged ? "flagged" : "plain");
        GameMachine<P> m;
        list_transform_machine(m);
        const uint16_t args = flagged ? 7 : 6;
        count_slot::at = RoutineMachine::lin(P::dgroup, uint16_t(TOP - 2 * args));
        std::string got;
        {
            ReadLog log;
            WriteWatch w(count_slot::at + 1, [](uint32_t, uint16_t) { read_log_detail::seen.push_back({count_slot::at, 0}); });
            ASSERT_TRUE(call_list_transform(m, flagged).returned);
            for (const ReadSeen& s : log.all())
                if (s.linear == count_slot::at) got += s.width == 0 ? 'w' : 'r';
        }
        EXPECT_EQ(got, "wrrwrrw");
    }
}

// Both list routines copy the offset with x at BP-2 and z at BP-6, count
// their n down to FFFFh and move their pointers on in their own argument
// words (the plain one keeps dst in SI, saved below its 8 bytes), and end
// with AX = 0.
TYPED_TEST(M3dView, ListTransformsAdvanceTheirArgumentsInPlace) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged ? "flagged" : "plain");
        GameMachine<P> m;
        m.fake(P::Rid::geo_project_point);
        Fake& mul = m.fake(P::Rid::geo_mat3_mul_vec);
        static uint16_t frame[3], bp;
        const uint16_t args = flagged ? 7 : 6;
        bp = uint16_t(TOP - 2 * args - 4 - 2);
        mul.action = [] {
            for (int i = 0; i < 3; i++) frame[i] = cpu_read_word(cpu_regs.SS, uint16_t(bp - 2 - 2 * i));
        };
        put(m, OFF, 10, 20, 30);
        m.poke(P::dgroup, FLAGS, {1, 1});
        m.set_ds_word(P::ds::near_depth, 100);
        cpu_regs.SI = 0x5151, cpu_regs.AX = 0xEEEE;
        CallResult r = flagged ? m.call(P::Rid::m3d_path_step, {2, MAT, OFF, SRC, DST, SCR, FLAGS})
                               : m.call(P::Rid::m3d_build_view_matrix, {2, MAT, OFF, SRC, DST, SCR});
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(mul.count(), 2u);
        EXPECT_EQ(frame[0], 10);  // x at BP-2
        EXPECT_EQ(frame[1], 20);
        EXPECT_EQ(frame[2], 30);  // z at BP-6
        EXPECT_EQ(mul.arg(1, 0), SRC + 6);
        EXPECT_EQ(mul.arg(1, 2), DST + 6);
        auto arg = [&](int i) { return m.word(cpu_regs.SS, uint16_t(TOP - 2 * args + 2 * i)); };
        EXPECT_EQ(arg(0), 0xFFFF);
        EXPECT_EQ(arg(3), SRC + 12);
        EXPECT_EQ(arg(4), flagged ? DST + 12 : DST);
        EXPECT_EQ(arg(5), SCR + 8);
        if (flagged) {
            EXPECT_EQ(arg(6), FLAGS + 2);
            EXPECT_EQ(mul.calls[0].regs.SP, uint16_t(bp - 6 - 6 - 4));
        } else {
            EXPECT_EQ(mul.calls[0].regs.SP, uint16_t(bp - 8 - 2 - 6 - 4)) << "SI saved below the 8 bytes";
            EXPECT_EQ(mul.calls[1].regs.SI, DST + 6);
            EXPECT_EQ(r.regs.SI, 0x5151);
        }
        EXPECT_EQ(r.regs.AX, 0);
    }
}

TYPED_TEST(M3dView, PathStepTakesFlaggedPointsAtDepthTwoOrMore) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    Fake& project = m.fake(P::Rid::geo_project_point);
    identity(m, MAT);
    put(m, OFF, 0, 0, -10);
    put(m, SRC, 1, 1, 5);       // -5: kept at 2
    put(m, SRC + 6, 2, 2, 50);  // not flagged
    put(m, SRC + 12, 3, 3, 50);
    put(m, DST + 6, 7, 7, 7);
    m.poke(P::dgroup, FLAGS, {1, 0, 9});
    ASSERT_TRUE(m.call(P::Rid::m3d_path_step, {3, MAT, OFF, SRC, DST, SCR, FLAGS}).returned);
    EXPECT_EQ(m.ds_word(DST + 4), 2);
    EXPECT_EQ(m.ds_word(DST + 6), 7);
    EXPECT_EQ(m.ds_word(DST + 10), 7);
    EXPECT_EQ(m.ds_word(DST + 16), 40);
    ASSERT_EQ(project.count(), 2u);
    EXPECT_EQ(project.arg(0, 1), SCR);
    EXPECT_EQ(project.arg(1, 0), DST + 12);
    EXPECT_EQ(project.arg(1, 1), SCR + 8);
}

template <class P>
struct Rot {
    Fake &x, &y, &mul;
    explicit Rot(GameMachine<P>& m)
        : x(m.fake(P::Rid::mod_rot_matrix_x)), y(m.fake(P::Rid::mod_rot_matrix_y)), mul(m.fake(P::Rid::geo_mat3_mul)) {}
};

TYPED_TEST(M3dView, ViewMatricesFromTheCameraOrTheTrackedHead) {
    using P = TypeParam;
    struct Case {
        uint16_t turned, tracking, eye, move;
        int16_t yaw, pitch;  // what reaches the two builders
    };
    // Camera heading 100, pitch 40; player's head (-7, -3), opponent's head (30, 12).
    const Case cases[] = {
        {1, 0, 0, 0, -100, 40},
        {0, 1, 0, 0, int16_t(15 - 100), int16_t(40 - 6)},
        {0, 1, 1, 0, int16_t(-3 - 100), int16_t(40 + 1)},  // halved toward zero
        {0, 1, 1, 5, int16_t(-7 - 100), int16_t(40 + 3)},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Rot<P> rot(m);
        m.set_ds_word(P::ds::cam_heading, 100), m.set_ds_word(P::ds::cam_pitch, 40);
        m.set_ds_word(P::ds::player_head_heading, uint16_t(-7)), m.set_ds_word(P::ds::player_head_pitch, uint16_t(-3));
        m.set_ds_word(P::ds::opponent_head_heading, 30), m.set_ds_word(P::ds::opponent_head_pitch, 12);
        m.set_ds_word(P::ds::cam_turned, c.turned), m.set_ds_word(P::ds::head_tracking, c.tracking);
        m.set_ds_word(P::ds::view_from_player, c.eye), m.set_ds_word(P::ds::eye_boxer_move, c.move);
        ASSERT_TRUE(m.call(P::Rid::m3d_view_start, {}).returned);
        ASSERT_EQ(rot.y.count(), 1u);
        EXPECT_EQ(rot.y.arg(0, 0), P::ds::view_yaw_matrix);
        EXPECT_EQ(int16_t(rot.y.arg(0, 1)), c.yaw);
        ASSERT_EQ(rot.x.count(), 1u);
        EXPECT_EQ(rot.x.arg(0, 0), P::ds::view_pitch_matrix);
        EXPECT_EQ(int16_t(rot.x.arg(0, 1)), c.pitch);
        ASSERT_EQ(rot.mul.count(), 1u);
        EXPECT_EQ(rot.mul.arg(0, 0), P::ds::view_yaw_matrix);
        EXPECT_EQ(rot.mul.arg(0, 1), P::ds::view_pitch_matrix);
        EXPECT_EQ(rot.mul.arg(0, 2), P::ds::view_matrix);
    }
    GameMachine<P> m;
    Rot<P> rot(m);
    ASSERT_TRUE(m.call(P::Rid::m3d_view_start, {}).returned);
    EXPECT_EQ(rot.x.count() + rot.y.count() + rot.mul.count(), 0u);
    // A tracked head's terms in the frame, halved there: heading at BP-4,
    // pitch at BP-2.
    m.set_ds_word(P::ds::head_tracking, 1), m.set_ds_word(P::ds::view_from_player, 1);
    m.set_ds_word(P::ds::player_head_heading, uint16_t(-7)), m.set_ds_word(P::ds::player_head_pitch, 9);
    ASSERT_TRUE(m.call(P::Rid::m3d_view_start, {}).returned);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    EXPECT_EQ(int16_t(m.word(cpu_regs.SS, uint16_t(bp - 4))), -3);
    EXPECT_EQ(int16_t(m.word(cpu_regs.SS, uint16_t(bp - 2))), 4);
    EXPECT_EQ(rot.y.calls.back().regs.SP, uint16_t(bp - 4 - 4 - 4)) << "4 bytes of locals";
}

// The start reads the camera's heading where its turn is made: after the
// head's terms on a tracked head's way, at once on the camera's own. H the
// heading, E the eye word.
TYPED_TEST(M3dView, TheStartReadsTheHeadingWhereItsTurnIsMade) {
    using P = TypeParam;
    const struct {
        uint16_t turned, tracking;
        const char* want;
    } cases[] = {{1, 0, "H"}, {0, 1, "EH"}, {1, 1, "EH"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        Rot<P> rot(m);
        m.set_ds_word(P::ds::cam_turned, c.turned), m.set_ds_word(P::ds::head_tracking, c.tracking);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::m3d_view_start, {}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ds + P::ds::cam_heading) got += 'H';
                if (r.linear == ds + P::ds::view_from_player) got += 'E';
            }
        }
        EXPECT_EQ(got, c.want) << c.turned << c.tracking;
    }
}

TYPED_TEST(M3dView, SetUpRebuildsOnlyWhatChanged) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    struct Case {
        uint16_t turned, changed, player_off, player_heading, opponent_moved;
        size_t matrices, origins, resets;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 2, 0, 0},
        {0, 0, 0, 1, 1, 1, 1, 0},
        {0, 1, 0, 0, 0, 0, 2, 1},
        {1, 1, 1, 1, 1, 1, 1, 0},  // the player's figure is off: kept, and no background
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Rot<P> rot(m);
        Fake& start = m.fake(P::Rid::m3d_view_start);
        Fake& build = m.fake(P::Rid::m3d_view_build);
        Fake& reset = m.fake(P::Rid::m3d_view_reset);
        identity(m, P::ds::view_matrix);
        m.set_ds_word(P::ds::cam_heading, 100);
        m.set_ds_word(P::ds::player_figure + 6, 20), m.set_ds_word(P::ds::opponent_figure + 6, uint16_t(-30));
        put(m, P::ds::camera_position, 1, 2, 3);
        put(m, P::ds::player_figure, 11, 12, 13);
        put(m, P::ds::opponent_figure, 21, 22, 23);
        m.set_ds_word(P::ds::cam_turned, c.turned), m.set_ds_word(P::ds::view_dirty, c.changed);
        m.set_ds_word(P::ds::player_figure_off, c.player_off), m.set_ds_word(P::ds::player_heading_changed, c.player_heading);
        m.set_ds_word(P::ds::opponent_figure_moved, c.opponent_moved);
        put(m, P::ds::player_view_origin, 7, 7, 7);
        put(m, P::ds::opponent_view_origin, 7, 7, 7);
        ASSERT_TRUE(m.call(P::Rid::m3d_view_setup, {}).returned);
        EXPECT_EQ(start.count(), 1u);
        EXPECT_EQ(build.count(), 1u);
        EXPECT_EQ(m.ds_word(P::ds::player_view_heading), 120);
        EXPECT_EQ(m.ds_word(P::ds::opponent_view_heading), 70);
        EXPECT_EQ(rot.y.count(), c.matrices);
        EXPECT_EQ(rot.mul.count(), c.matrices);
        for (size_t i = 0; i < rot.y.count(); i++) {
            const bool player = rot.y.arg(i, 0) == P::ds::player_heading_matrix;
            EXPECT_EQ(rot.y.arg(i, 1), player ? uint16_t(-120) : uint16_t(-70));
            EXPECT_EQ(rot.mul.arg(i, 2), player ? P::ds::player_figure_matrix : P::ds::opponent_figure_matrix);
            EXPECT_EQ(rot.mul.arg(i, 1), P::ds::view_pitch_matrix);
        }
        EXPECT_EQ(m.ds_word(P::ds::camera_view_position), 1);  // the camera in camera coordinates, always
        size_t origins = (m.ds_word(P::ds::player_view_origin) != 7) + (m.ds_word(P::ds::opponent_view_origin) != 7);
        EXPECT_EQ(origins, c.origins);
        if (m.ds_word(P::ds::opponent_view_origin) != 7) {
            EXPECT_EQ(m.ds_word(P::ds::opponent_view_origin), 20);
        }
        EXPECT_EQ(reset.count(), c.resets);
    }
    // The offsets from the eye: the player's at BP-6, the opponent's at
    // BP-12, DI saved below them, then SI.
    GameMachine<P> m;
    Rot<P> rot(m);
    m.fake(P::Rid::m3d_view_start), m.fake(P::Rid::m3d_view_build), m.fake(P::Rid::m3d_view_reset);
    Fake& mul = m.fake(P::Rid::geo_mat3_mul_vec);
    m.set_ds_word(P::ds::view_dirty, 1);
    mark_si_di();
    CallResult r = m.call(P::Rid::m3d_view_setup, {});
    ASSERT_TRUE(r.returned);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    ASSERT_EQ(mul.count(), 3u);
    EXPECT_EQ(mul.arg(1, 0), uint16_t(bp - 6));
    EXPECT_EQ(mul.arg(2, 0), uint16_t(bp - 12));
    EXPECT_EQ(mul.calls[0].regs.SP, uint16_t(bp - 12 - 4 - 6 - 4));
    expect_si_di_kept(r, uint16_t(bp - 16), uint16_t(bp - 14));
}

TYPED_TEST(M3dView, BackgroundFromTheCameraWithTheFarDepth) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& list = m.fake(P::Rid::m3d_build_view_matrix);
    uint16_t depth_seen = 0;
    list.action = [&m, &depth_seen, &list] {
        depth_seen = m.ds_word(P::ds::near_depth);
        uint16_t off = list.calls.back().args[2];
        EXPECT_EQ(int16_t(m.ds_word(off)), -5);
        EXPECT_EQ(int16_t(m.ds_word(uint16_t(off + 4))), 9);
    };
    put(m, P::ds::camera_view_position, 5, 0, -9);
    ASSERT_TRUE(m.call(P::Rid::m3d_view_reset, {}).returned);
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(depth_seen, 100);
    EXPECT_EQ(m.ds_word(P::ds::near_depth), 2);
    EXPECT_EQ(list.arg(0, 0), 28);
    EXPECT_EQ(list.arg(0, 1), P::ds::view_matrix);
    EXPECT_EQ(list.arg(0, 3), P::ds::background_points);
    EXPECT_EQ(list.arg(0, 4), P::ds::draw3d_ring_view_points);
    EXPECT_EQ(list.arg(0, 5), P::ds::draw3d_ring_screen_points);
}

// The background's two stretches: the frame, the camera's three negated
// words, the far depth's store, the six words pushed, PUSH CS and the
// CALL; then the near depth's store and the epilogue, whose MOV SP,BP
// takes back the twelve bytes with no ADD SP before it.
TYPED_TEST(M3dView, BackgroundChargesItsTwoStretches) {
    using P = TypeParam;
    GameMachine<P> m;
    static uint64_t at;
    m.fake(P::Rid::m3d_build_view_matrix).action = [] { at = cpu_cycles; };
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::m3d_view_reset, {}).returned);
    EXPECT_EQ(at - start, 3u + 3u * 3u + 1u + 14u);
    EXPECT_EQ(cpu_cycles - at, 4u);
}

// The background's 74 bytes put the list's return 40h bytes in: the call
// pushes it and the run after it reports there.
TYPED_TEST(M3dView, BackgroundListReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_view_reset).off;
    GameMachine<P> m;
    uint16_t pushed = 0;
    m.fake(P::Rid::m3d_build_view_matrix).action = [&m, &pushed] { pushed = m.word(cpu_regs.SS, cpu_regs.SP); };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::m3d_view_reset, {}).returned);
    EXPECT_EQ(pushed, uint16_t(entry + 0x40));
    std::vector<uint16_t> places;  // the runs away from the entry
    for (uint16_t ip : blocks.ips_in(entry, uint16_t(entry + 0x4A)))
        if (ip != entry) places.push_back(uint16_t(ip - entry));
    EXPECT_EQ(places, std::vector<uint16_t>{0x40});
}

// Every stretch of the view's set-up and start, the point transform about
// the eye, the offset rotation and the aim vector is charged: from the
// entry to the first call, between each two calls and from the last call
// to the return (the ADD SP after it, the result's MOV, the frame's
// MOV SP,BP, POP BP and RETF). The callees are stood in for.
TYPED_TEST(M3dView, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::m3d_view_start, Rid::mod_rot_matrix_y, Rid::mod_rot_matrix_x, Rid::geo_mat3_mul,
                           Rid::geo_mat3_mul_vec, Rid::m3d_vec_sub, Rid::m3d_view_reset, Rid::m3d_view_build,
                           Rid::geo_project_point, Rid::m3d_vec_length, Rid::m3d_div_q14, Rid::m3d_blend_q14_b,
                           Rid::m3d_vec_add};
    constexpr uint16_t V = 0x6000, OUT = 0x6100;  // the test's own places
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        std::vector<uint16_t> args;
        uint16_t length;  // what the length answers
        const char* way;
    };
    const Case cases[] = {
        {Rid::m3d_view_setup, {{P::ds::cam_turned, 1}, {P::ds::view_dirty, 1}}, {}, 0, "the set-up"},
        {Rid::m3d_view_start, {{P::ds::cam_turned, 1}}, {}, 0, "turned"},
        {Rid::m3d_view_start, {{P::ds::head_tracking, 1}}, {}, 0, "a tracked head"},
        {Rid::m3d_transform_about, {{uint16_t(OUT + 4), 500}}, {V, OUT, 0x6200}, 0, "in front"},
        {Rid::m3d_transform_about, {{uint16_t(OUT + 4), 5}}, {V, OUT, 0x6200}, 0, "behind"},
        {Rid::m3d_aim_vector, {}, {V, 0x6200, 20}, 100, "out of reach"},
        {Rid::m3d_aim_vector, {}, {V, 0x6200, 20}, 0, "straight above"},
        {Rid::m3d_aim_vector, {}, {V, 0x6200, 200}, 100, "moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        stamp_vector_callees(m, callees, c.routine, at, c.length);
        uint16_t a[4] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3]}).returned);
        at.push_back(cpu_cycles);
        EXPECT_GT(at.size(), 2u);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

// The set-up's stretches follow the flags it tests: each CMP and jump pair
// as far as the test is decided (a hidden figure one, a flag set after it
// two, else three); the difference's copy takes MOV BX,AX and three loads
// and stores, then ADD SP,4. The list transforms copy their offset through
// BX: its load and three loads and stores.
// The set-up reads each view heading's two words, the figure's first, for
// each figure, and tests only the flags that decide each rebuild: a figure
// that is off is not asked whether the camera turned or it moved, a view
// that did not change not whether a figure is off. h the camera's heading,
// p and q the figures' headings, O o off, T turned, C c heading changed,
// M m moved (the player's upper case), D the view's change.
TYPED_TEST(M3dView, SetUpReadsOnlyTheFlagsThatDecide) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    const struct {
        std::vector<std::pair<uint16_t, uint16_t>> words;
        const char* reads;
    } cases[] = {
        {{{d::player_figure_off, 1}, {d::opponent_figure_moved, 1}}, "phqhOoTcOomD"},
        {{{d::cam_turned, 1}, {d::view_dirty, 1}}, "phqhOToTOMDomDDoO"},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        for (Rid id : {Rid::m3d_view_start, Rid::mod_rot_matrix_y, Rid::geo_mat3_mul, Rid::geo_mat3_mul_vec,
                       Rid::m3d_vec_sub, Rid::m3d_view_reset, Rid::m3d_view_build})
            m.fake(id).action = [id] {
                if (id == Rid::m3d_vec_sub) cpu_regs.AX = 0x6300;
            };
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::m3d_view_setup, {}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{d::cam_heading, 'h'}, {d::player_figure + 6, 'p'}, {d::opponent_figure + 6, 'q'},
                                {d::player_figure_off, 'O'}, {d::opponent_figure_off, 'o'}, {d::cam_turned, 'T'},
                                {d::player_heading_changed, 'C'}, {d::opponent_heading_changed, 'c'},
                                {d::player_figure_moved, 'M'}, {d::opponent_figure_moved, 'm'}, {d::view_dirty, 'D'}});
        }
        EXPECT_EQ(got, c.reads);
    }
}

TYPED_TEST(M3dView, SetUpStretchesFollowTheFlagsTested) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> words;
        std::vector<uint64_t> stretches;
        const char* way;
    };
    const Case cases[] = {
        {{}, {7, 6 + 6 + 6 + 7, 1 + 6 + 6 + 2 + 2, 5}, "nothing changed"},
        {{{P::ds::cam_turned, 1}, {P::ds::view_dirty, 1}},
         {7, 6 + 4 + 6, 8, 1 + 4 + 6, 8, 1 + 7, 1 + 6 + 6, 1 + 6 + 8, 1 + 6 + 6, 1 + 6 + 8, 1 + 6 + 2, 2, 5},
         "all rebuilt"},
        {{{P::ds::player_figure_off, 1}, {P::ds::opponent_figure_moved, 1}},
         {7, 6 + 2 + 6 + 7, 1 + 2 + 4 + 6, 1 + 6 + 8, 1 + 2 + 2, 5},
         "the player hidden, the opponent moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : {Rid::m3d_view_start, Rid::mod_rot_matrix_y, Rid::geo_mat3_mul, Rid::geo_mat3_mul_vec,
                       Rid::m3d_vec_sub, Rid::m3d_view_reset, Rid::m3d_view_build})
            m.fake(id).action = [&at, id] {
                at.push_back(cpu_cycles);
                if (id == Rid::m3d_vec_sub) cpu_regs.AX = 0x6300;
            };
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::m3d_view_setup, {}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> d;
        for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(d, c.stretches);
    }
    for (auto [id, frame] : {std::pair{Rid::m3d_build_view_matrix, 5}, std::pair{Rid::m3d_path_step, 3}}) {
        SCOPED_TRACE(routine_name<P>(id));
        GameMachine<P> m;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(id, {uint16_t(0), MAT, OFF, SRC, DST, SCR, FLAGS}).returned);
        // The frame, the copy, the count's test and the way out: the plain
        // one POP SI, MOV SP,BP, POP BP and RETF, the flagged one the last
        // three (their bytes hold no XOR AX,AX; the count's read left AX 0).
        EXPECT_EQ(cpu_cycles - start, uint64_t(frame + 7 + 4 + (id == Rid::m3d_path_step ? 3 : 4)));
    }
}

// The start's stretches by path: each of its two choices (a tracked head
// or the camera's own turn; the player's head or the opponent's) is an
// if and an else, and the first way out of each jumps past the second.
TYPED_TEST(M3dView, StartStretchesChargeTheJumpPastEachElse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t turned, tracking, player, move;
        std::vector<uint64_t> stretches;  // to the yaw, to the pitch, to the product, to the return
        const char* way;
    };
    const Case cases[] = {
        {1, 0, 0, 0, {7 + 6, 2 + 3, 8, 4}, "the camera's own turn"},
        {0, 1, 1, 0, {7 + 9 + 10 + 6, 1 + 3 + 1 + 3, 8, 4}, "the player's head, halved"},
        {1, 1, 0, 1, {7 + 8 + 6, 1 + 3 + 1 + 3, 8, 4}, "the opponent's head, in a move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : {Rid::mod_rot_matrix_y, Rid::mod_rot_matrix_x, Rid::geo_mat3_mul})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::cam_turned, c.turned), m.set_ds_word(P::ds::head_tracking, c.tracking);
        m.set_ds_word(P::ds::view_from_player, c.player), m.set_ds_word(P::ds::eye_boxer_move, c.move);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::m3d_view_start, {}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> d;
        for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(d, c.stretches);
    }
}

// Every stretch between the set-up's, the start's, the background's and the
// list transforms' calls charges at least the pushes of its call's
// arguments and the CALL, and after a call with arguments its ADD SP.
TYPED_TEST(M3dView, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        const char* way;
    };
    const Case cases[] = {
        {Rid::m3d_view_setup, {{P::ds::cam_turned, 1}, {P::ds::view_dirty, 1}}, "the set-up, all rebuilt"},
        {Rid::m3d_view_setup, {}, "the set-up, nothing changed"},
        {Rid::m3d_view_start, {{P::ds::cam_turned, 1}}, "turned"},
        {Rid::m3d_view_start, {{P::ds::head_tracking, 1}}, "a tracked head"},
        {Rid::m3d_view_reset, {}, "the background"},
        {Rid::m3d_build_view_matrix, {{uint16_t(DST + 4), 500}, {uint16_t(DST + 10), 0}}, "a list, one point near"},
        {Rid::m3d_path_step, {{uint16_t(DST + 4), 500}}, "a path, two flagged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        CallLog log;
        for (Rid id : {Rid::m3d_view_start, Rid::m3d_view_reset, Rid::m3d_view_build, Rid::m3d_build_view_matrix})
            if (id != c.routine) watch(m, log, id, id == Rid::m3d_build_view_matrix ? "nwwwww" : "");
        watch(m, log, Rid::mod_rot_matrix_y, "ww");
        watch(m, log, Rid::mod_rot_matrix_x, "ww");
        watch(m, log, Rid::geo_mat3_mul, "www");
        watch(m, log, Rid::geo_mat3_mul_vec, "www");
        watch(m, log, Rid::m3d_vec_sub, "ww", [] { cpu_regs.AX = 0x6300; });
        watch(m, log, Rid::geo_project_point, "ww");
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        m.poke(P::dgroup, FLAGS, {1, 0, 1});
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {uint16_t(2), MAT, OFF, SRC, DST, SCR, FLAGS}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

}  // namespace
