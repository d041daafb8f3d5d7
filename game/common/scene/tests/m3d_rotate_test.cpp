// Angles, rotations and orientation over synthetic sine and arctangent
// tables, against 64-bit references of the truncated row-vector product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/common/tests/geo_tables.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModRot, Vga, Ega, Tandy);
JABWELL_PROGRAMS(M3dRotate, Vga, Ega, Cga, Tandy);

constexpr uint16_t PTS = 0x2000, MAT = 0x2100, DST = 0x2200;  // the test's own place

// The stretches from a call's start through each marked time to now (the
// call's return).
inline std::vector<uint64_t> stretches_between(uint64_t start, const std::vector<uint64_t>& marks) {
    std::vector<uint64_t> d;
    uint64_t last = start;
    for (uint64_t t : marks) d.push_back(t - last), last = t;
    d.push_back(cpu_cycles - last);
    return d;
}

struct Vec {
    int16_t x, y, z;
    bool operator==(const Vec&) const = default;
};

template <class P>
void put(GameMachine<P>& m, uint16_t at, Vec v) {
    m.poke_word(P::dgroup, at, uint16_t(v.x));
    m.poke_word(P::dgroup, uint16_t(at + 2), uint16_t(v.y));
    m.poke_word(P::dgroup, uint16_t(at + 4), uint16_t(v.z));
}
template <class P>
Vec get(GameMachine<P>& m, uint16_t at) {
    return {int16_t(m.ds_word(at)), int16_t(m.ds_word(uint16_t(at + 2))), int16_t(m.ds_word(uint16_t(at + 4)))};
}

int16_t sin_ref(uint16_t a) {
    int step = a & 0xFF, quadrant = (a >> 8) & 3;
    int v = geo_tables::sine_entry((quadrant & 1) ? 256 - step : step);
    return int16_t(quadrant >= 2 ? -v : v);
}
int16_t cos_ref(uint16_t a) { return sin_ref(uint16_t(a + 256)); }

using Mat = int16_t[3][3];
void matrix_ref(char axis, uint16_t a, Mat& m) {
    int16_t c = cos_ref(a), s = sin_ref(a), n = int16_t(-s), one = 0x4000;
    const int16_t x[3][3] = {{one, 0, 0}, {0, c, s}, {0, n, c}};
    const int16_t y[3][3] = {{c, 0, n}, {0, one, 0}, {s, 0, c}};
    const int16_t z[3][3] = {{c, s, 0}, {n, c, 0}, {0, 0, one}};
    const auto& src = axis == 'x' ? x : axis == 'y' ? y : z;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = src[i][j];
}
Vec mul_ref(Vec v, const Mat& m) {
    const int64_t in[3] = {v.x, v.y, v.z};
    int16_t out[3];
    for (int j = 0; j < 3; j++) {
        uint16_t sum = 0;
        for (int i = 0; i < 3; i++) sum = uint16_t(sum + uint16_t((in[i] * m[i][j]) >> 14));
        out[j] = int16_t(sum);
    }
    return {out[0], out[1], out[2]};
}

template <class P>
GameMachine<P>& tables(GameMachine<P>& m) {
    geo_tables::write<P>(m);
    return m;
}

// The three axes' rotations: the one-point form, the list form, the matrix
// builder both call, and how many bytes later the Y forms' places fall (the
// NEG AX their rooms hold).
template <class P>
struct Axis {
    typename P::Rid single, list, builder;
    uint16_t late;
};
template <class P>
constexpr Axis<P> axes[] = {
    {P::Rid::m3d_rotate_x_neg, P::Rid::m3d_rotate_points_x, P::Rid::mod_rot_matrix_x, 0},
    {P::Rid::m3d_rotate_y_neg, P::Rid::m3d_rotate_points_y, P::Rid::mod_rot_matrix_y, 2},
    {P::Rid::m3d_rotate_z_neg, P::Rid::m3d_rotate_points_z, P::Rid::mod_rot_matrix_z, 0}};

TYPED_TEST(ModRot, AxisMatricesFromTheSineTable) {
    using P = TypeParam;
    GameMachine<P> m;
    tables(m);
    const struct {
        typename P::Rid id;
        char axis;
    } kinds[] = {{P::Rid::mod_rot_matrix_x, 'x'}, {P::Rid::mod_rot_matrix_y, 'y'}, {P::Rid::mod_rot_matrix_z, 'z'}};
    for (auto k : kinds)
        for (uint16_t a : {0, 100, 256, 300, 700, 1023, 0xFF38}) {
            ASSERT_TRUE(m.call(k.id, {MAT, a}).returned);
            Mat want;
            matrix_ref(k.axis, a, want);
            for (int i = 0; i < 9; i++)
                ASSERT_EQ(int16_t(m.ds_word(uint16_t(MAT + 2 * i))), want[i / 3][i % 3]) << k.axis << " " << a << " " << i;
        }
}

TYPED_TEST(M3dRotate, ListAndSinglePointRotationsAgainstTheReference) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    tables(m);
    std::mt19937 rng(17);
    const struct {
        typename P::Rid list, single;
        char axis;
        bool negate;
    } kinds[] = {{P::Rid::m3d_rotate_points_x, P::Rid::m3d_rotate_x_neg, 'x', false},
                 {P::Rid::m3d_rotate_points_y, P::Rid::m3d_rotate_y_neg, 'y', true},
                 {P::Rid::m3d_rotate_points_z, P::Rid::m3d_rotate_z_neg, 'z', false}};
    for (auto k : kinds)
        for (int t = 0; t < 40; t++) {
            uint16_t a = uint16_t(rng() % 2048 - 512);
            if (a == 0) a = 1;
            Vec v[3];
            for (Vec& p : v) p = {int16_t(rng() % 8000 - 4000), int16_t(rng() % 8000 - 4000), int16_t(rng() % 8000 - 4000)};
            for (int i = 0; i < 3; i++) put(m, uint16_t(PTS + 6 * i), v[i]);
            put(m, PTS + 18, {7, 7, 7});  // past the list
            ASSERT_TRUE(m.call(k.list, {PTS, a, 3}).returned);
            Mat mat;
            matrix_ref(k.axis, k.negate ? uint16_t(-a) : a, mat);
            for (int i = 0; i < 3; i++) ASSERT_EQ(get(m, uint16_t(PTS + 6 * i)), mul_ref(v[i], mat)) << k.axis << a;
            EXPECT_EQ(get(m, PTS + 18), (Vec{7, 7, 7}));
            put(m, PTS, v[1]);
            ASSERT_TRUE(m.call(k.single, {PTS, a}).returned);
            ASSERT_EQ(get(m, PTS), mul_ref(v[1], mat));
        }
}

// Angle 0 builds no matrix, touches nothing and answers AX = 0, a list or
// a single point on each axis; n = 0 touches nothing.
TYPED_TEST(M3dRotate, AngleZeroAndEmptyListsLeaveThePoints) {
    using P = TypeParam;
    GameMachine<P> m;
    tables(m);
    Fake& mx = m.fake(P::Rid::mod_rot_matrix_x);
    Fake& my = m.fake(P::Rid::mod_rot_matrix_y);
    Fake& mz = m.fake(P::Rid::mod_rot_matrix_z);
    put(m, PTS, {1, 2, 3});
    for (auto id : {P::Rid::m3d_rotate_points_x, P::Rid::m3d_rotate_points_y, P::Rid::m3d_rotate_points_z}) {
        cpu_regs.AX = 0xEEEE;
        EXPECT_EQ(m.call(id, {PTS, 0, 5}).regs.AX, 0) << routine_name<P>(id);
    }
    for (auto id : {P::Rid::m3d_rotate_x_neg, P::Rid::m3d_rotate_y_neg, P::Rid::m3d_rotate_z_neg}) {
        cpu_regs.AX = 0xEEEE;
        EXPECT_EQ(m.call(id, {PTS, 0}).regs.AX, 0) << routine_name<P>(id);
    }
    EXPECT_EQ(mx.count() + my.count() + mz.count(), 0u);
    m.call(P::Rid::m3d_rotate_points_y, {PTS, 0x80, 0});
    ASSERT_EQ(my.count(), 1u);
    EXPECT_EQ(my.arg(0, 1), uint16_t(-0x80));
    EXPECT_EQ(get(m, PTS), (Vec{1, 2, 3}));
}

// The frame (matrix at BP-18, the point's copy at BP-24, SI then DI saved
// below), ES := SS from the copy on, and the list's own argument words: n
// counted down to FFFFh, pts moved on a point each; AX = 0 after a list.
// A single point is copied before its matrix is built.
TYPED_TEST(M3dRotate, RotationsFrameTheirCopyAndCountTheirArgumentsDown) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    const struct {
        typename P::Rid id, builder;
        bool list;
    } cases[] = {{P::Rid::m3d_rotate_points_x, P::Rid::mod_rot_matrix_x, true},
                 {P::Rid::m3d_rotate_points_y, P::Rid::mod_rot_matrix_y, true},
                 {P::Rid::m3d_rotate_points_z, P::Rid::mod_rot_matrix_z, true},
                 {P::Rid::m3d_rotate_x_neg, P::Rid::mod_rot_matrix_x, false},
                 {P::Rid::m3d_rotate_y_neg, P::Rid::mod_rot_matrix_y, false},
                 {P::Rid::m3d_rotate_z_neg, P::Rid::mod_rot_matrix_z, false}};
    for (auto c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id));
        GameMachine<P> m;
        put(m, PTS, {1, 2, 3});
        put(m, PTS + 6, {4, 5, 6});
        const uint16_t args = c.list ? 3 : 2;
        const uint16_t bp = uint16_t(TOP - 2 * args - 4 - 2), copy = uint16_t(bp - 24);
        Fake& builder = m.fake(c.builder);
        static Vec copied;
        static uint16_t copy_at;
        copy_at = copy, copied = {};
        builder.action = [] {
            copied = {int16_t(cpu_read_word(cpu_regs.SS, copy_at)), int16_t(cpu_read_word(cpu_regs.SS, uint16_t(copy_at + 2))),
                      int16_t(cpu_read_word(cpu_regs.SS, uint16_t(copy_at + 4)))};
        };
        Fake& mul = m.fake(P::Rid::geo_mat3_mul_vec);
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1, cpu_regs.ES = 0x1234, cpu_regs.AX = 0xEEEE;
        CallResult r = c.list ? m.call(c.id, {PTS, 0x40, 2}) : m.call(c.id, {PTS, 0x40});
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(builder.count(), 1u);
        EXPECT_EQ(builder.arg(0, 0), uint16_t(bp - 18));
        ASSERT_EQ(mul.count(), c.list ? 2u : 1u);
        EXPECT_EQ(mul.arg(0, 0), copy);
        EXPECT_EQ(mul.calls[0].regs.SP, uint16_t(copy - 4 - 6 - 4)) << "DI and SI below the copy";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(copy - 2)), 0xD1D1) << "DI saved first";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(copy - 4)), 0x5151);
        EXPECT_EQ(r.regs.ES, r.regs.SS);
        EXPECT_EQ(r.regs.SI, 0x5151);
        EXPECT_EQ(r.regs.DI, 0xD1D1);
        if (c.list) {
            EXPECT_EQ(mul.arg(1, 2), PTS + 6);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(TOP - 6)), PTS + 12);  // pts
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(TOP - 2)), 0xFFFF);    // n
            EXPECT_EQ(r.regs.AX, 0);
        } else {
            EXPECT_EQ(copied, (Vec{1, 2, 3})) << "copied before the matrix is built";
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(TOP - 4)), PTS);
        }
    }
}

namespace count_slot {
inline uint32_t at;  // the count argument's linear address
}

// Each pass loads the count, then DEC WORD [BP+0Ah] reads it again and
// writes it back; the test is on the value loaded. Letters: r a read of
// the count word, w a write of it (the first the call's push).
TYPED_TEST(M3dRotate, RotationListsDecrementTheirCountInItsSlot) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (auto id : {P::Rid::m3d_rotate_points_x, P::Rid::m3d_rotate_points_y, P::Rid::m3d_rotate_points_z}) {
        SCOPED_TRACE(routine_name<P>(id));
        GameMachine<P> m;
        put(m, PTS, {1, 2, 3});
        m.fake(P::Rid::mod_rot_matrix_x);
        m.fake(P::Rid::mod_rot_matrix_y);
        m.fake(P::Rid::mod_rot_matrix_z);
        m.fake(P::Rid::geo_mat3_mul_vec);
        count_slot::at = RoutineMachine::lin(P::dgroup, uint16_t(TOP - 2));
        std::string got;
        {
            ReadLog log;
            WriteWatch w(count_slot::at + 1, [](uint32_t, uint16_t) { read_log_detail::seen.push_back({count_slot::at, 0}); });
            ASSERT_TRUE(m.call(id, {PTS, 0x40, 1}).returned);
            for (const ReadSeen& s : log.all())
                if (s.linear == count_slot::at) got += s.width == 0 ? 'w' : 'r';
        }
        EXPECT_EQ(got, "wrrwrrw");
    }
}

// The rotations charge each stretch between their calls: the frame, the
// angle's test and the builder's pushes and CALL (the Y routines' NEG one
// more); each pass the ADD SP after the call before it, the count's read,
// DEC and test, the copy (LEA DI, MOV SI, PUSH SS, POP ES and three MOVSW),
// the ADD to the points word, three pushes and the
// CALL; the JMP back; the last test; XOR AX,AX, the two pops, MOV SP,BP,
// POP BP and RETF. A single point's ADD SP,6 runs into that same exit, so
// it too leaves AX = 0 whatever the product left there. An angle of 0 runs
// the frame and test into that exit.
TYPED_TEST(M3dRotate, RotationsChargeEveryStretchBetweenTheirCalls) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id, builder;
        uint16_t a, n;
        std::vector<uint64_t> stretches;
    };
    const Case cases[] = {
        {P::Rid::m3d_rotate_points_x, P::Rid::mod_rot_matrix_x, 0x40, 2, {12, 19, 20, 12}},
        {P::Rid::m3d_rotate_points_y, P::Rid::mod_rot_matrix_y, 0x40, 2, {13, 19, 20, 12}},
        {P::Rid::m3d_rotate_points_z, P::Rid::mod_rot_matrix_z, 0x40, 1, {12, 19, 12}},
        {P::Rid::m3d_rotate_points_x, P::Rid::mod_rot_matrix_x, 0x40, 0, {12, 11}},
        {P::Rid::m3d_rotate_points_y, P::Rid::mod_rot_matrix_y, 0, 2, {13}},
        {P::Rid::m3d_rotate_x_neg, P::Rid::mod_rot_matrix_x, 0x40, 0, {19, 7, 7}},
        {P::Rid::m3d_rotate_y_neg, P::Rid::mod_rot_matrix_y, 0x40, 0, {20, 7, 7}},
        {P::Rid::m3d_rotate_z_neg, P::Rid::mod_rot_matrix_z, 0x40, 0, {19, 7, 7}},
        {P::Rid::m3d_rotate_z_neg, P::Rid::mod_rot_matrix_z, 0, 0, {13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id) + " a=" + std::to_string(c.a) + " n=" + std::to_string(c.n));
        GameMachine<P> m;
        put(m, PTS, {1, 2, 3});
        put(m, PTS + 6, {4, 5, 6});
        static std::vector<uint64_t> at;
        at.clear();
        m.fake(c.builder).action = [] { at.push_back(cpu_cycles); };
        m.fake(P::Rid::geo_mat3_mul_vec).action = [] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = 0xBEEF;
        };
        const bool list = c.id == P::Rid::m3d_rotate_points_x || c.id == P::Rid::m3d_rotate_points_y ||
                          c.id == P::Rid::m3d_rotate_points_z;
        const uint64_t start = cpu_cycles;
        CallResult r = list ? m.call(c.id, {PTS, c.a, c.n}) : m.call(c.id, {PTS, c.a});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches_between(start, at), c.stretches);
        EXPECT_EQ(r.regs.AX, 0);
    }
}

// Each angle is geo_atan2 of its two differences, y first.
TYPED_TEST(M3dRotate, AnglesHandTheirDifferencesToTheArctangent) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& atan = m.fake(P::Rid::geo_atan2);
    atan.action = [] { cpu_regs.AX = 0x1234; };
    put(m, PTS, {10, 20, 30});
    put(m, PTS + 6, {13, 25, 37});
    const struct {
        typename P::Rid id;
        int16_t y, x;
    } cases[] = {{P::Rid::m3d_angle_yz, 7, 5}, {P::Rid::m3d_angle_xy, 5, 3}, {P::Rid::m3d_heading_xz, -3, 7}};
    for (auto c : cases) {
        atan.calls.clear();
        CallResult r = m.call(c.id, {PTS, PTS + 6});
        ASSERT_EQ(atan.count(), 1u);
        EXPECT_EQ(int16_t(atan.arg(0, 0)), c.y);
        EXPECT_EQ(int16_t(atan.arg(0, 1)), c.x);
        EXPECT_EQ(r.regs.AX, 0x1234);
    }
}

// Each difference loads both pointers from the frame, the minuend's first,
// x's difference before y's; the heading's y starts from p, which x's SUB
// left in BX. x is pushed from AX, so its frame word (L) is stored, never
// read back. P and Q the argument words, x y z p's words, X Y Z q's.
TYPED_TEST(M3dRotate, AnglesLoadEachPointerForEachDifference) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    const struct {
        typename P::Rid id;
        const char* reads;
    } cases[] = {{P::Rid::m3d_angle_yz, "QYPyQZPz"}, {P::Rid::m3d_angle_xy, "QXPxQYPy"},
                 {P::Rid::m3d_heading_xz, "QZPzxQX"}};
    for (auto c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::geo_atan2);
        put(m, PTS, {10, 20, 30});
        put(m, PTS + 6, {13, 25, 37});
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.id, {PTS, PTS + 6}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{TOP - 4, 'P'}, {TOP - 2, 'Q'}, {TOP - 12, 'L'}, {PTS, 'x'}, {PTS + 2, 'y'},
                                {PTS + 4, 'z'}, {PTS + 6, 'X'}, {PTS + 8, 'Y'}, {PTS + 10, 'Z'}});
        }
        EXPECT_EQ(got, c.reads) << routine_name<P>(c.id);
    }
}

// Each angle routine charges its frame, both differences with the first's
// store and push, the second's push and the CALL before the arctangent
// (the heading's second difference starts from the pointer already in BX:
// one load fewer), and MOV SP,BP, POP BP and RETF after it. Its first
// difference waits in the frame's word at BP-2 while the arctangent runs,
// below it the two words and the return.
TYPED_TEST(M3dRotate, AnglesChargeTheirStepsAndKeepTheFirstDifferenceInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments
    const struct {
        typename P::Rid id;
        uint64_t to_call;
        int16_t first;  // the arctangent's x
    } cases[] = {{P::Rid::m3d_angle_yz, 15, 5}, {P::Rid::m3d_angle_xy, 15, 3}, {P::Rid::m3d_heading_xz, 14, 7}};
    for (auto c : cases) {
        GameMachine<P> m;
        uint64_t at = 0;
        uint16_t sp = 0, frame = 0;
        m.fake(P::Rid::geo_atan2).action = [&] {
            at = cpu_cycles, sp = cpu_regs.SP;
            frame = cpu_read_word(cpu_regs.SS, uint16_t(BP_AT - 2));
        };
        put(m, PTS, {10, 20, 30});
        put(m, PTS + 6, {13, 25, 37});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, {PTS, PTS + 6}).returned);
        EXPECT_EQ(at - start, c.to_call) << routine_name<P>(c.id);
        EXPECT_EQ(cpu_cycles - at, 3u) << routine_name<P>(c.id);
        EXPECT_EQ(int16_t(frame), c.first) << routine_name<P>(c.id);
        EXPECT_EQ(sp, uint16_t(BP_AT - 2 - 4 - 4)) << routine_name<P>(c.id);
    }
}

// The YZ and XY angles fill their 44 and 42 bytes, so the arctangent's
// call returns 28h and 26h bytes in, where the exit's run reports too; the
// heading's pad fixes nothing, and it stands at the entry.
TYPED_TEST(M3dRotate, AnglesReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    const struct {
        typename P::Rid id;
        uint16_t ret_in;  // 0: the entry
    } cases[] = {{P::Rid::m3d_angle_yz, 0x28}, {P::Rid::m3d_angle_xy, 0x26}, {P::Rid::m3d_heading_xz, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id));
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.id).off, ret = uint16_t(entry + c.ret_in);
        uint16_t pushed = 0;
        m.fake(P::Rid::geo_atan2).action = [&] { pushed = cpu_read_word(cpu_regs.SS, cpu_regs.SP); };
        put(m, PTS, {10, 20, 30});
        put(m, PTS + 6, {13, 25, 37});
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.id, {PTS, PTS + 6}).returned);
        EXPECT_EQ(pushed, ret);
        EXPECT_EQ(blocks.ips_in(entry, uint16_t(entry + 0x2C)), (std::vector<uint16_t>{entry, ret}));
    }
}

// The arctangent answers (0, 0) with AX as it came: each angle routine has
// its first difference there, so points that coincide in its plane give 0.
TYPED_TEST(M3dRotate, PointsCoincidingInThePlaneGiveAngleZero) {
    using P = TypeParam;
    GameMachine<P> m;
    tables(m);
    const struct {
        typename P::Rid id;
        Vec q;  // p is (10, 20, 30); q differs only off the plane
    } cases[] = {{P::Rid::m3d_angle_yz, {99, 20, 30}}, {P::Rid::m3d_angle_xy, {10, 20, -7}}, {P::Rid::m3d_heading_xz, {10, 500, 30}}};
    put(m, PTS, {10, 20, 30});
    for (auto c : cases) {
        put(m, PTS + 6, c.q);
        cpu_regs.AX = 0x1234;
        CallResult r = m.call(c.id, {PTS, PTS + 6});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0) << routine_name<P>(c.id);
    }
}

// A rotation undoes its angle: turning a vector by the matching rotation
// gives back the angle, to the tables' precision.
TYPED_TEST(M3dRotate, RotationsAndAnglesShareTheirSenses) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    tables(m);
    for (int a : {-400, -100, 37, 200, 450}) {
        put(m, PTS, {0, 0, 0});
        put(m, PTS + 6, {0, 4000, 0});
        m.call(P::Rid::m3d_rotate_x_neg, {uint16_t(PTS + 6), uint16_t(a)});
        EXPECT_NEAR(int16_t(m.call(P::Rid::m3d_angle_yz, {PTS, PTS + 6}).regs.AX), a, 1);
        put(m, PTS + 6, {4000, 0, 0});
        m.call(P::Rid::m3d_rotate_z_neg, {uint16_t(PTS + 6), uint16_t(a)});
        EXPECT_NEAR(int16_t(m.call(P::Rid::m3d_angle_xy, {PTS, PTS + 6}).regs.AX), a, 1);
        put(m, PTS + 6, {0, 0, 4000});
        m.call(P::Rid::m3d_rotate_y_neg, {uint16_t(PTS + 6), uint16_t(a)});
        EXPECT_NEAR(int16_t(m.call(P::Rid::m3d_heading_xz, {PTS, PTS + 6}).regs.AX), a, 1);
    }
}

uint16_t fm(int16_t a, int16_t b) { return uint16_t((int64_t(a) * b + 0x2000) >> 14); }

TYPED_TEST(M3dRotate, OffsetTurnedByAHeadingInEachMode) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    tables(m);
    const int16_t x = 300, z = -120;
    const uint16_t a = 150;
    const int16_t s = sin_ref(a), c = cos_ref(a);
    // The heading's cosine polls once, at its jump back into the sine's
    // body; besides, the whole turn polls nowhere and every other mode jumps
    // back once, into the whole turn's code or to the return of 0.
    const struct {
        uint16_t mode, ax;
        int16_t dx, dz;
        int polls;
    } cases[] = {
        {2, 1, int16_t(fm(c, x) - fm(s, z)), int16_t(fm(s, x) + fm(c, z)), 1},
        {3, 1, int16_t(fm(c, x)), int16_t(fm(s, x)), 2},
        {9, 1, int16_t(fm(c, x)), int16_t(fm(s, x)), 2},
        {5, 1, int16_t(-fm(s, z)), int16_t(fm(c, z)), 2},
        {11, 1, int16_t(-fm(s, z)), int16_t(fm(c, z)), 2},
        {0, 0, 11, 33, 2},
        {7, 0, 11, 33, 2},
    };
    for (auto k : cases) {
        put(m, PTS, {x, 555, z});
        put(m, DST, {11, 22, 33});
        cpu_countdown = 100000;
        CallResult r = m.call(P::Rid::m3d_rotate_offset, {PTS, a, DST, k.mode});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, k.ax) << k.mode;
        EXPECT_EQ(get(m, DST), (Vec{k.dx, 22, k.dz})) << k.mode;
        EXPECT_EQ(100000 - cpu_countdown, k.polls) << k.mode;
    }
    // An offset straight ahead comes out at the heading.
    put(m, PTS, {0, 0, 4000});
    m.call(P::Rid::m3d_rotate_offset, {PTS, a, DST, 2});
    put(m, PTS, {0, 0, 0});
    EXPECT_NEAR(int16_t(m.call(P::Rid::m3d_heading_xz, {PTS, DST}).regs.AX), a, 1);
    // No horizontal part: no sine, nothing written.
    Fake& sin = m.fake(P::Rid::geo_sin);
    // Its return of 0 lies ahead: no poll, whatever the mode.
    for (uint16_t mode : {2, 7}) {
        put(m, PTS, {0, 9, 0});
        put(m, DST, {11, 22, 33});
        cpu_countdown = 100000;
        EXPECT_EQ(m.call(P::Rid::m3d_rotate_offset, {PTS, a, DST, mode}).regs.AX, 0);
        EXPECT_EQ(100000 - cpu_countdown, 0) << mode;
        EXPECT_EQ(sin.count(), 0u);
        EXPECT_EQ(get(m, DST), (Vec{11, 22, 33}));
    }
}

// The offset turn charges each stretch between its calls, by mode: the
// frame, the copy of x and z, their test and the sine's push and CALL; the
// sine's ADD SP and store and the cosine's push and CALL; the cosine's ADD
// SP and store, the mode's load and a CMP and JE for each mode tested
// (0, 2, 3, 5, 9, 11, then a JMP), each product's two pushes and CALL and
// its ADD SP after; the stores, SI's loads and the jumps back between them;
// the way out. No horizontal part leaves after its test.
TYPED_TEST(M3dRotate, OffsetTurnChargesEachStretchByMode) {
    using P = TypeParam;
    struct Case {
        uint16_t mode;
        std::vector<uint64_t> stretches;  // between entry, the calls and the return
    };
    const Case cases[] = {
        {2, {13, 4, 3 + 4 + 3, 1 + 1 + 3, 1 + 3 + 3, 1 + 1 + 3, 1 + 1 + 2 + 5}},
        {3, {13, 4, 3 + 6 + 3, 1 + 4 + 3, 1 + 1 + 2 + 5}},
        {9, {13, 4, 3 + 10 + 3, 1 + 4 + 3, 1 + 1 + 2 + 5}},
        {5, {13, 4, 3 + 8 + 3, 1 + 3 + 3, 1 + 1 + 2 + 5}},
        {11, {13, 4, 3 + 12 + 3, 1 + 3 + 3, 1 + 1 + 2 + 5}},
        {0, {13, 4, 3 + 2 + 5}},
        {7, {13, 4, 3 + 13 + 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GameMachine<P> m;
        static std::vector<uint64_t> at;
        at.clear();
        for (auto id : {P::Rid::geo_sin, P::Rid::geo_cos})
            m.fake(id).action = [] {
                at.push_back(cpu_cycles);
                cpu_regs.AX = 0x1000;
            };
        m.fake(P::Rid::geo_fixmul).action = [] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = cpu_regs.DX = 7;
        };
        put(m, PTS, {300, 9, -200});
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::m3d_rotate_offset, {PTS, 0x40, DST, c.mode});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches_between(start, at), c.stretches);
    }
    GameMachine<P> m;
    put(m, PTS, {0, 9, 0});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::m3d_rotate_offset, {PTS, 0x40, DST, 2}).returned);
    EXPECT_EQ(cpu_cycles - start, 4u + 5 + 2 + 5);
}

// The whole turn forms s z and c x, stores dst.x, then forms c z and s x:
// each product asked of the multiplier in that order, dst.x already written
// when the first product of dst.z is asked.
TYPED_TEST(M3dRotate, WholeOffsetTurnStoresXBeforeTheProductsOfZ) {
    using P = TypeParam;
    constexpr uint16_t S = 0x1111, C = 0x2222, X = 300, Z = 0xFF88;
    GameMachine<P> m;
    m.fake(P::Rid::geo_sin).action = [] { cpu_regs.AX = S; };
    m.fake(P::Rid::geo_cos).action = [] { cpu_regs.AX = C; };
    Fake& mul = m.fake(P::Rid::geo_fixmul);
    static std::vector<uint16_t> dst_x;  // dst.x as each product is asked
    dst_x.clear();
    mul.action = [&mul] {
        dst_x.push_back(cpu_read_word(cpu_regs.DS, DST));
        cpu_regs.AX = cpu_regs.DX = uint16_t(0x100 * mul.count());
    };
    put(m, PTS, {int16_t(X), 9, int16_t(Z)});
    put(m, DST, {11, 22, 33});
    CallResult r = m.call(P::Rid::m3d_rotate_offset, {PTS, uint16_t(0x40), DST, uint16_t(2)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    ASSERT_EQ(mul.count(), 4u);
    const std::pair<uint16_t, uint16_t> asked[] = {{S, Z}, {C, X}, {C, Z}, {S, X}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(std::make_pair(mul.arg(i, 0), mul.arg(i, 1)), asked[i]) << "product " << i;
    }
    // dst.x = (c x) - (s z) = 200h - 100h; dst.z = (c z) + (s x) = 300h + 400h.
    EXPECT_EQ(dst_x, (std::vector<uint16_t>{11, 11, 0x100, 0x100}));
    EXPECT_EQ(get(m, DST), (Vec{0x100, 22, 0x700}));
}

// The offset turn keeps x, z, the sine and the cosine in its frame at BP-2,
// -4, -6 and -8, SI saved below them.
TYPED_TEST(M3dRotate, OffsetTurnKeepsItsTermsInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    GameMachine<P> m;
    tables(m);
    put(m, PTS, {300, 9, -200});
    cpu_regs.SI = 0x5151;
    CallResult r = m.call(P::Rid::m3d_rotate_offset, {PTS, 0x40, DST, 2});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(r.regs.SI, 0x5151);
    const uint16_t bp = uint16_t(TOP - 8 - 4 - 2);
    auto local = [&](int d) { return int16_t(m.word(cpu_regs.SS, uint16_t(bp + d))); };
    EXPECT_EQ(local(-2), 300);
    EXPECT_EQ(local(-4), -200);
    EXPECT_EQ(local(-6), sin_ref(0x40));
    EXPECT_EQ(local(-8), cos_ref(0x40));
    EXPECT_EQ(local(-10), 0x5151);
}

// The offset turn reads each frame word where its steps take it: the source
// pointer once, x again for the zero test (z is still in AX), the angle at
// each of its two pushes, the mode once for its compares, each product's
// words at its pushes (the second first), dst at each store; a way out
// reads nothing past its test. S A D M the argument words, x z s c the
// frame's.
TYPED_TEST(M3dRotate, OffsetTurnReadsEachFrameWordAtItsPush) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    const uint32_t bp = uint32_t(P::dgroup) * 16 + uint16_t(TOP - 8 - 4 - 2);
    const struct {
        Vec src;
        uint16_t mode;
        const char* reads;
    } cases[] = {
        {{300, 9, -200}, 2, "SxAAMzsxcDzcxsD"},
        {{300, 9, -200}, 3, "SxAAMxcDxsD"},
        {{300, 9, -200}, 11, "SxAAMzsDzcD"},
        {{300, 9, -200}, 7, "SxAAM"},
        {{0, 9, 0}, 2, "Sx"},
    };
    for (const auto& k : cases) {
        GameMachine<P> m;
        tables(m);
        put(m, PTS, k.src);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::m3d_rotate_offset, {PTS, 0x40, DST, k.mode}).returned);
            got = read_letters(log.all(), bp,
                               {{6, 'S'}, {8, 'A'}, {10, 'D'}, {12, 'M'}, {-2, 'x'}, {-4, 'z'}, {-6, 's'}, {-8, 'c'}});
        }
        EXPECT_EQ(got, k.reads) << k.mode << " " << k.src.x;
    }
}

// The orientation's frame: each angle at BP-2 as it is used, the matrices at
// BP-20 (first X turn), BP-38 (Z turn), BP-56 (second X turn) and their
// product at BP-74.
TYPED_TEST(M3dRotate, OrientationKeepsItsAngleAndMatricesInItsFrame) {
    using P = TypeParam;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);
    GameMachine<P> m;
    uint16_t next = 0x101;
    for (auto id : {P::Rid::m3d_angle_yz, P::Rid::m3d_angle_xy}) {
        Fake& f = m.fake(id);
        f.action = [&next] { cpu_regs.AX = next++; };
    }
    m.fake(P::Rid::m3d_rotate_points_x), m.fake(P::Rid::m3d_rotate_points_z);
    Fake& mx = m.fake(P::Rid::mod_rot_matrix_x);
    Fake& mz = m.fake(P::Rid::mod_rot_matrix_z);
    Fake& mul = m.fake(P::Rid::geo_mat3_mul);
    static std::vector<uint16_t> angle_word;
    angle_word.clear();
    mx.action = mz.action = [] { angle_word.push_back(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2))); };
    ASSERT_TRUE(m.call(P::Rid::m3d_orient_to_vector, {PTS}).returned);
    ASSERT_EQ(mx.count(), 2u);
    ASSERT_EQ(mz.count(), 1u);
    EXPECT_EQ(mx.arg(0, 0), uint16_t(bp - 20));
    EXPECT_EQ(mz.arg(0, 0), uint16_t(bp - 38));
    EXPECT_EQ(mx.arg(1, 0), uint16_t(bp - 56));
    EXPECT_EQ(angle_word, (std::vector<uint16_t>{0x101, 0x102, 0x103}));
    ASSERT_EQ(mul.count(), 2u);
    EXPECT_EQ(mul.arg(0, 2), uint16_t(bp - 74));
    EXPECT_EQ(mul.arg(1, 0), uint16_t(bp - 74));
}

TYPED_TEST(M3dRotate, CameraTransformProjectsFromDepth100) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    Fake& project = m.fake(P::Rid::geo_project_point);
    const int16_t rot[9] = {0, 0x4000, 0, 0, 0, 0x4000, 0x4000, 0, 0};  // x->y, y->z, z->x
    for (int i = 0; i < 9; i++) m.set_ds_word(uint16_t(P::ds::view_matrix + 2 * i), uint16_t(rot[i]));
    put(m, P::ds::camera_position, {50, -20, 1000});
    for (int16_t depth : {99, 100, -5}) {
        project.calls.clear();
        put(m, PTS, {7, int16_t(depth - 20), 1003});
        CallResult r = m.call(P::Rid::m3d_transform_about, {PTS, PTS + 6, DST});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(get(m, PTS + 6), (Vec{3, -43, depth}));
        EXPECT_EQ(get(m, P::ds::vec_sub_result), (Vec{-43, depth, 3}));
        EXPECT_EQ(r.regs.AX, depth >= 100 ? 1 : 0);
        ASSERT_EQ(project.count(), depth >= 100 ? 1u : 0u);
        if (depth >= 100) {
            EXPECT_EQ(project.arg(0, 0), PTS + 6);
            EXPECT_EQ(project.arg(0, 1), DST);
        }
    }
}

// The camera transform's stretches between its calls, by way: the
// projection's ADD SP goes with the MOV SP,BP both ways leave through, so
// a point too near runs XOR AX,AX, the JMP and the whole epilogue after
// its test, one more than the projected point's MOV AX,1 and epilogue.
TYPED_TEST(M3dRotate, CameraTransformChargesEachStretchByWay) {
    using P = TypeParam;
    struct Case {
        int16_t depth;
        std::vector<uint64_t> stretches;
    };
    const Case cases[] = {{99, {7, 6, 9}}, {-5, {7, 6, 9}}, {100, {7, 6, 7, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        GameMachine<P> m;
        static std::vector<uint64_t> at;
        static int16_t depth;
        at.clear(), depth = c.depth;
        m.fake(P::Rid::m3d_vec_sub).action = [] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = PTS;
        };
        m.fake(P::Rid::geo_mat3_mul_vec).action = [] {
            at.push_back(cpu_cycles);
            cpu_write_word(cpu_regs.DS, uint16_t(PTS + 10), uint16_t(depth));
        };
        m.fake(P::Rid::geo_project_point).action = [] { at.push_back(cpu_cycles); };
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::m3d_transform_about, {PTS, PTS + 6, DST});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches_between(start, at), c.stretches);
        EXPECT_EQ(r.regs.AX, c.depth >= 100 ? 1 : 0);
    }
}

// The camera transform's 64 bytes put its calls' returns 0Eh, 1Eh and 39h
// in: each call pushes its own return word and the run after it reports
// there; the ways after the depth's jump stand at the entry.
TYPED_TEST(M3dRotate, CameraTransformReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_transform_about).off;
    const uint16_t sub = uint16_t(entry + 0x0E), mul = uint16_t(entry + 0x1E), project = uint16_t(entry + 0x39);
    struct Case {
        int16_t depth;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {99, {sub, mul}, {entry, sub, mul, entry}},
        {100, {sub, mul, project}, {entry, sub, mul, entry, project}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        const int16_t depth = c.depth;
        const auto note = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
        m.fake(P::Rid::m3d_vec_sub).action = [note] { note(), cpu_regs.AX = PTS; };
        m.fake(P::Rid::geo_mat3_mul_vec).action = [note, depth] {
            note();
            cpu_write_word(cpu_regs.DS, uint16_t(PTS + 10), uint16_t(depth));
        };
        m.fake(P::Rid::geo_project_point).action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::m3d_transform_about, {PTS, PTS + 6, DST}).returned);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(blocks.ips_in(entry, uint16_t(entry + 0x40)), c.ips);
    }
}

// The one-point rotations fill their rooms (68 bytes, the Y rotation's 70
// with its NEG AX), so the builder returns 26h bytes in and the product
// 39h (28h and 3Bh for Y): each call pushes its own, the run after it
// reports there; an angle of 0 jumps to the XOR AX,AX after the product's
// ADD SP,6, 3Ch in (3Eh).
TYPED_TEST(M3dRotate, SinglePointRotationsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (const Axis<P>& c : axes<P>) {
        const uint16_t entry = GameMachine<P>::far_to(c.single).off;
        for (const uint16_t a : {uint16_t(0x40), uint16_t(0)}) {
            SCOPED_TRACE(testing::Message() << std::hex << entry << " angle " << a);
            GameMachine<P> m;
            std::vector<uint16_t> returns;
            const auto note = return_note(m, returns, entry);
            m.fake(c.builder).action = note;
            m.fake(Rid::geo_mat3_mul_vec).action = note;
            BlockStamps blocks;
            ASSERT_TRUE(m.call(c.single, {PTS, a}).returned);
            const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x46);
            const uint16_t built = uint16_t(0x26 + c.late), turned = uint16_t(0x39 + c.late);
            if (a) {
                EXPECT_EQ(returns, (std::vector<uint16_t>{built, turned}));
                EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0, 0, 0, 0, 0, built, turned}));
            } else {
                EXPECT_EQ(returns, std::vector<uint16_t>{});
                EXPECT_EQ(ips, (std::vector<uint16_t>{0, uint16_t(0x3C + c.late)}));
            }
        }
    }
}

// The list rotations' 13 bytes after the product's CALL (ADD SP,6, the
// JMP back, the way out) end their rooms (82 bytes, the Y list's 84), so
// the product returns 45h bytes in and the way out starts at 4Ah (47h and
// 4Ch for Y), where the count's JE and an angle of 0 land; the builder's
// return and the loop's head, which the bytes before leave open, stand at
// the entry.
TYPED_TEST(M3dRotate, ListRotationsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (const Axis<P>& c : axes<P>) {
        const uint16_t entry = GameMachine<P>::far_to(c.list).off;
        const uint16_t turned = uint16_t(0x45 + c.late), out = uint16_t(0x4A + c.late);
        struct Run {
            uint16_t a, n;
            std::vector<uint16_t> returns, places;  // the pushed words; the runs away from the entry
        };
        const Run runs[] = {{0x40, 2, {0, turned, turned}, {turned, turned, out}},
                            {0x40, 0, {0}, {out}},
                            {0, 3, {}, {out}}};
        for (const Run& run : runs) {
            SCOPED_TRACE(testing::Message() << std::hex << entry << " angle " << run.a << " n " << run.n);
            GameMachine<P> m;
            std::vector<uint16_t> returns;
            const auto note = return_note(m, returns, entry);
            m.fake(c.builder).action = note;
            m.fake(Rid::geo_mat3_mul_vec).action = note;
            BlockStamps blocks;
            ASSERT_TRUE(m.call(c.list, {PTS, run.a, run.n}).returned);
            std::vector<uint16_t> places;
            for (uint16_t ip : blocks.ips_in(entry, uint16_t(entry + 0x54)))
                if (ip != entry) places.push_back(uint16_t(ip - entry));
            EXPECT_EQ(returns, run.returns);
            EXPECT_EQ(places, run.places);
        }
    }
}

// The frame's rows: the unit direction P0 to P1, the part of P2 - P0 at
// right angles to it, and their cross product; the points are left turned.
TYPED_TEST(M3dRotate, OrientationOfThreePoints) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    tables(m);
    const Vec p0{10, 20, 30}, d1{300, 200, -100}, d2{-50, 400, 120};
    put(m, PTS, p0);
    put(m, PTS + 6, {int16_t(p0.x + d1.x), int16_t(p0.y + d1.y), int16_t(p0.z + d1.z)});
    put(m, PTS + 12, {int16_t(p0.x + d2.x), int16_t(p0.y + d2.y), int16_t(p0.z + d2.z)});
    CallResult r = m.call(P::Rid::m3d_orient_to_vector, {PTS});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, P::ds::orient_result);

    double u[3] = {double(d1.x), double(d1.y), double(d1.z)}, v[3] = {double(d2.x), double(d2.y), double(d2.z)}, w[3];
    double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& e : u) e /= lu;
    double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    for (int i = 0; i < 3; i++) v[i] -= dot * u[i];
    double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& e : v) e /= lv;
    w[0] = u[1] * v[2] - u[2] * v[1], w[1] = u[2] * v[0] - u[0] * v[2], w[2] = u[0] * v[1] - u[1] * v[0];
    const double* rows[3] = {u, v, w};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(int16_t(m.ds_word(uint16_t(P::ds::orient_result + 6 * i + 2 * j))) / 16384.0, rows[i][j], 0.02) << i << j;

    Vec q0 = get(m, PTS), q1 = get(m, PTS + 6);
    EXPECT_NEAR(q1.y - q0.y, 0, 3);
    EXPECT_NEAR(q1.z - q0.z, 0, 3);
    EXPECT_NEAR(q1.x - q0.x, lu, 4);

    // The transpose goes to dst; a second call measures the turned points.
    put(m, PTS, p0);
    put(m, PTS + 6, {int16_t(p0.x + d1.x), int16_t(p0.y + d1.y), int16_t(p0.z + d1.z)});
    put(m, PTS + 12, {int16_t(p0.x + d2.x), int16_t(p0.y + d2.y), int16_t(p0.z + d2.z)});
    ASSERT_TRUE(m.call(P::Rid::m3d_orient_point, {PTS, MAT}).returned);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(m.ds_word(uint16_t(MAT + 6 * i + 2 * j)), m.ds_word(uint16_t(P::ds::orient_result + 6 * j + 2 * i)));
    uint16_t first = m.ds_word(P::ds::orient_result + 2);
    m.call(P::Rid::m3d_orient_to_vector, {PTS});
    EXPECT_NE(m.ds_word(P::ds::orient_result + 2), first);
}

// Both argument words go to the orientation; the points word is then
// replaced by the offset the orientation returns, and the transposition
// gets that offset and out.
TYPED_TEST(M3dRotate, OrientPointHandsOnTheReturnedOffset) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& orient = m.fake(P::Rid::m3d_orient_to_vector);
    orient.action = [] { cpu_regs.AX = 0x1234; };
    Fake& transpose = m.fake(P::Rid::geo_mat3_transpose);
    ASSERT_TRUE(m.call(P::Rid::m3d_orient_point, {uint16_t(0x4000), uint16_t(0x4100)}).returned);
    ASSERT_EQ(orient.count(), 1u);
    ASSERT_EQ(transpose.count(), 1u);
    EXPECT_EQ(orient.arg(0, 0), 0x4000);
    EXPECT_EQ(orient.arg(0, 1), 0x4100);
    EXPECT_EQ(transpose.arg(0, 0), 0x1234);
    EXPECT_EQ(transpose.arg(0, 1), 0x4100);
}

// The rotations test their angle in the frame (CMP WORD [BP+8],0) and load
// it again for the builder's push, the lists as the single points.
TYPED_TEST(M3dRotate, TheAngleIsLoadedAgainForTheBuildersPush) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid id : {Rid::m3d_rotate_points_x, Rid::m3d_rotate_points_y, Rid::m3d_rotate_points_z, Rid::m3d_rotate_x_neg,
                   Rid::m3d_rotate_y_neg, Rid::m3d_rotate_z_neg}) {
        GameMachine<P> m;
        for (Rid r : {Rid::mod_rot_matrix_x, Rid::mod_rot_matrix_y, Rid::mod_rot_matrix_z, Rid::geo_mat3_mul_vec})
            m.fake(r);
        const uint32_t angle = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 4;
        size_t reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {uint16_t(0x4000), uint16_t(64), uint16_t(1)}).returned);
            for (const ReadSeen& r : log.all()) reads += r.linear == angle;
        }
        EXPECT_EQ(reads, 2u) << P::addr[size_t(id)].name;
    }
}

// The frame's pointers are read at each push and test that loads them: the
// orientation's points pointer for each later point's address and each
// first point's push (and each turn's), eight times; the transform's point
// once, its view point at the product's push, the depth's test and the
// projection's push (after the screen point's). P, V and S the transform's
// three words.
TYPED_TEST(M3dRotate, PointersAreReadFromTheFrameAtEachPush) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    {
        GameMachine<P> m;
        for (Rid r : {Rid::m3d_angle_yz, Rid::m3d_angle_xy, Rid::m3d_rotate_points_x, Rid::m3d_rotate_points_z,
                      Rid::mod_rot_matrix_x, Rid::mod_rot_matrix_z, Rid::geo_mat3_mul})
            m.fake(r);
        const uint32_t arg = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 2;
        size_t reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::m3d_orient_to_vector, {uint16_t(0x4000)}).returned);
            for (const ReadSeen& r : log.all()) reads += r.linear == arg;
        }
        EXPECT_EQ(reads, 8u);
    }
    constexpr uint16_t VIEW = 0x4100;  // the test's own place
    for (int16_t depth : {int16_t(1000), int16_t(-5)}) {
        GameMachine<P> m;
        for (Rid r : {Rid::m3d_vec_sub, Rid::geo_mat3_mul_vec, Rid::geo_project_point}) m.fake(r);
        m.set_ds_word(VIEW + 4, uint16_t(depth));
        const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 6;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::m3d_transform_about, {uint16_t(0x4000), VIEW, uint16_t(0x4200)}).returned);
            for (const ReadSeen& r : log.all())
                if (r.linear >= args && r.linear < args + 6 && r.linear % 2 == args % 2) got += "PVS"[(r.linear - args) / 2];
        }
        EXPECT_EQ(got, depth > 0 ? "PVVSV" : "PVV") << depth;
    }
}

// The two argument words are pushed from the frame, [BP+8] first: the
// first reads of the routine. A [BP+6], B [BP+8].
TYPED_TEST(M3dRotate, OrientPointPushesItsSecondArgumentFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::m3d_orient_to_vector);
    m.fake(P::Rid::geo_mat3_transpose);
    const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 4;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::m3d_orient_point, {uint16_t(0x4000), uint16_t(0x4100)}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == args) got += 'A';
            if (r.linear == args + 2) got += 'B';
        }
    }
    EXPECT_EQ(got, "BA");
}

// The orientation's call returns 0Dh in, where PUSH BP, MOV BP,SP, the two
// pushes, PUSH CS and the near CALL end; the run after it reports there.
TYPED_TEST(M3dRotate, OrientPointReturnsFromTheOrientationWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_orient_point).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::m3d_orient_to_vector).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    m.fake(P::Rid::geo_mat3_transpose);
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::m3d_orient_point, {uint16_t(0x4000), uint16_t(0x4100)}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x1C);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x0D});
    ASSERT_EQ(ips.size(), 3u);
    EXPECT_EQ(ips[1], 0x0D);
}

TYPED_TEST(M3dRotate, PushOutToTheMinimumDistance) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    tables(m);
    const Vec b{1000, 50, -2000};
    // A moved point passes the thirteen poll points of its quotient's
    // dividend shift and the poll point of its jump back to the return of 1;
    // the other cases none of those. Each of the length's two steps that
    // takes the cosine polls once more, at its jump back into the sine's
    // body: one for an offset along x, both along z or with none across.
    struct Case {
        Vec off;
        uint16_t ax;
        Vec want;
        int polls;
    };
    const Case cases[] = {
        {{100, 7, 0}, 1, {280, 7, 0}, 15},
        {{270, -3, 0}, 1, {280, -3, 0}, 15},
        {{0, 0, -200}, 1, {0, 0, -280}, 16},
        {{271, 9, 0}, 0, {271, 9, 0}, 1},
        {{0, 40, 0}, 1, {0, 40, 0}, 2},
    };
    for (const Case& c : cases) {
        put(m, PTS + 6, b);
        put(m, PTS, {int16_t(b.x + c.off.x), int16_t(b.y + c.off.y), int16_t(b.z + c.off.z)});
        cpu_countdown = 100000;
        CallResult r = m.call(P::Rid::m3d_aim_vector, {PTS, PTS + 6, 280});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(100000 - cpu_countdown, c.polls) << c.off.x << "," << c.off.z;
        EXPECT_EQ(r.regs.AX, c.ax) << c.off.x << "," << c.off.z;
        EXPECT_EQ(get(m, PTS), (Vec{int16_t(b.x + c.want.x), int16_t(b.y + c.want.y), int16_t(b.z + c.want.z)}))
            << c.off.x << "," << c.off.z;
    }
}

// The push-out reads its arguments from the frame where each step takes
// them: b, then a, pushed for the difference; r after the length, for its
// test, the division and the Q14 call's push; b pushed for the sum; a
// loaded for the stores.
TYPED_TEST(M3dRotate, PushOutReadsEachArgumentAtItsUse) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    tables(m);
    const Vec b{1000, 50, -2000};
    struct Case {
        Vec off;
        const char* letters;
    };
    for (const Case& c : {Case{{100, 7, 0}, "BARRRBA"}, Case{{271, 9, 0}, "BAR"}, Case{{0, 40, 0}, "BAR"}}) {
        SCOPED_TRACE(c.letters);
        put(m, PTS + 6, b);
        put(m, PTS, {int16_t(b.x + c.off.x), int16_t(b.y + c.off.y), int16_t(b.z + c.off.z)});
        const uint32_t args = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 6));
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::m3d_aim_vector, {PTS, PTS + 6, 280}).returned);
            got = read_letters(log.all(), args, {{0, 'A'}, {2, 'B'}, {4, 'R'}});
        }
        EXPECT_EQ(got, c.letters);
    }
}

// The push-out's stretches by path, between the calls it makes: the moved
// point's copy out of the sum loads the record's three words into
// registers before a's offset is loaded for the stores, and the JMP back to
// the return of 1 is its own.
TYPED_TEST(M3dRotate, PushOutChargesEachStretchByPath) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t REC = 0x6100;  // the test's own record for the fakes' results
    struct Case {
        const char* way;
        uint16_t length, r;
        std::vector<uint64_t> stretches;
    };
    const Case cases[] = {
        {"out of reach", 100, 20, {7, 14, 11}},
        {"straight above", 0, 200, {7, 14, 12}},
        {"moved", 100, 200, {7, 14, 24, 6, 8, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        put(m, PTS, {100, 5, 0});
        put(m, PTS + 6, {0, 0, 0});
        put(m, REC, {300, 5, 0});
        static std::vector<uint64_t> at;
        static uint16_t length;
        at.clear(), length = c.length;
        const auto mark = [] { at.push_back(cpu_cycles); };
        m.fake(Rid::m3d_vec_sub).action = [] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = REC;
        };
        m.fake(Rid::m3d_vec_length).action = [] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = length;
        };
        m.fake(Rid::m3d_div_q14).action = mark;
        m.fake(Rid::m3d_blend_q14_b).action = mark;
        m.fake(Rid::m3d_vec_add).action = [] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = REC;
        };
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(Rid::m3d_aim_vector, {PTS, uint16_t(PTS + 6), c.r});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches_between(start, at), c.stretches);
        if (c.stretches.size() > 3) {
            EXPECT_EQ(get(m, PTS), (Vec{300, 5, 0}));
        }
    }
}

// The camera transform, the orientation of three points, the orientation's
// transpose and the push-out: each stretch charges at least the pushes of its
// call's arguments and the CALL, and after a call with arguments its ADD SP.
TYPED_TEST(M3dRotate, TransformsAndTheOrientationChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t A = 0x6000, B = 0x6010, OUT = 0x6020, SCR = 0x6030;  // the test's own places
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        uint16_t args[3];
        uint16_t length;
        const char* way;
    };
    const Case cases[] = {
        {Rid::m3d_transform_about, {{uint16_t(OUT + 4), 500}}, {A, OUT, SCR}, 0, "in front"},
        {Rid::m3d_transform_about, {{uint16_t(OUT + 4), 5}}, {A, OUT, SCR}, 0, "behind"},
        {Rid::m3d_orient_to_vector, {}, {A, 0, 0}, 0, "three points"},
        {Rid::m3d_orient_point, {}, {A, OUT, 0}, 0, "the transpose"},
        {Rid::m3d_aim_vector, {}, {A, B, 200}, 100, "pushed out"},
        {Rid::m3d_aim_vector, {}, {A, B, 20}, 100, "out of reach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        CallLog log;
        const uint16_t length = c.length;
        const auto vec = [] { cpu_regs.AX = 0x6100; };
        watch(m, log, Rid::m3d_vec_sub, "ww", vec);
        watch(m, log, Rid::m3d_vec_add, "ww", vec);
        watch(m, log, Rid::m3d_vec_length, "w", [length] { cpu_regs.AX = length; });
        watch(m, log, Rid::m3d_div_q14, "nn");
        watch(m, log, Rid::m3d_blend_q14_b, "wn");
        watch(m, log, Rid::geo_mat3_mul_vec, "www");
        watch(m, log, Rid::geo_project_point, "ww");
        watch(m, log, Rid::m3d_angle_yz, "ww");
        watch(m, log, Rid::m3d_angle_xy, "ww");
        watch(m, log, Rid::m3d_rotate_points_x, "wnn");
        watch(m, log, Rid::m3d_rotate_points_z, "wnn");
        watch(m, log, Rid::mod_rot_matrix_x, "wn");
        watch(m, log, Rid::mod_rot_matrix_z, "wn");
        watch(m, log, Rid::geo_mat3_mul, "www");
        if (c.routine != Rid::m3d_orient_to_vector) watch(m, log, Rid::m3d_orient_to_vector, "", vec);
        watch(m, log, Rid::geo_mat3_transpose, "");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {c.args[0], c.args[1], c.args[2]}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

}  // namespace
