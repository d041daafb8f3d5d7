// Rotation matrices, rotated quads and ellipse vertices: the worked cases,
// the wrapping negations, the odd splits, and the 32 vertices against a
// reference written from the weights.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/saved_si_di.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t MATRIX = 0x4000, ELLIPSE = 0x2000, POINTS = 0x3000;  // the test's own places

JABWELL_PROGRAMS(ModGeometry, Vga, Ega, Tandy, Cga);

// Matrices at DS:4000 and the ellipse's frame and vertices at DS:2000 and
// DS:3000 are the test's own places.

// geo_cos and geo_sin answering fixed values, recording the order of calls.
template <class P>
struct Trig {
    Fake& cos;
    Fake& sin;
    Trig(GameMachine<P>& m, uint16_t c, uint16_t s) : cos(m.fake(P::Rid::geo_cos)), sin(m.fake(P::Rid::geo_sin)) {
        cos.action = [c] { cpu_regs.AX = c; };
        sin.action = [s] { cpu_regs.AX = s; };
    }
};

TYPED_TEST(ModGeometry, RotationMatricesFollowTheTable) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        typename P::Rid entry;
        uint16_t c, s;
        std::array<uint16_t, 9> words;
    };
    const Case cases[] = {
        {Rid::mod_rot_matrix_x, 0x4000, 0, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000}},
        {Rid::mod_rot_matrix_y, 0x4000, 0, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000}},
        {Rid::mod_rot_matrix_z, 0x4000, 0, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000}},
        {Rid::mod_rot_matrix_x, 0x1234, 0x0F00, {0x4000, 0, 0, 0, 0x1234, 0x0F00, 0, 0xF100, 0x1234}},
        {Rid::mod_rot_matrix_y, 0x1234, 0x0F00, {0x1234, 0, 0xF100, 0, 0x4000, 0, 0x0F00, 0, 0x1234}},
        {Rid::mod_rot_matrix_z, 0x1234, 0x0F00, {0x1234, 0x0F00, 0, 0xF100, 0x1234, 0, 0, 0, 0x4000}},
        {Rid::mod_rot_matrix_x, 0xC000, 0x8000, {0x4000, 0, 0, 0, 0xC000, 0x8000, 0, 0x8000, 0xC000}},
    };
    for (const Case& c : cases) {
        M m;
        for (int i = 0; i < 10; i++) m.set_ds_word(uint16_t(MATRIX + 2 * i), 0xAAAA);
        Trig<P> trig(m, c.c, c.s);
        std::vector<char> order;
        trig.cos.action = [&order, v = c.c] { order.push_back('c'), cpu_regs.AX = v; };
        trig.sin.action = [&order, v = c.s] { order.push_back('s'), cpu_regs.AX = v; };
        CallResult r = m.call(c.entry, {MATRIX, 0x0123});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(order, (std::vector<char>{'c', 's'}));
        // A frame of two words, the cosine at [BP-2] and the sine at [BP-4];
        // AX ends on the cosine, BX on the matrix.
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);
        EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 2)), c.c);
        EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 4)), c.s);
        EXPECT_EQ(trig.sin.calls[0].regs.SP, uint16_t(bp - 4 - 2 - 4)) << "the angle below the two words";
        EXPECT_EQ(r.regs.AX, c.c);
        EXPECT_EQ(r.regs.BX, MATRIX);
        EXPECT_EQ(trig.cos.arg(0, 0), 0x0123);
        EXPECT_EQ(trig.sin.arg(0, 0), 0x0123);
        for (int i = 0; i < 9; i++) EXPECT_EQ(m.ds_word(uint16_t(MATRIX + 2 * i)), c.words[size_t(i)]) << "word " << i;
        EXPECT_EQ(m.ds_word(MATRIX + 18), 0xAAAA) << "nothing past the ninth word";
    }
}

TYPED_TEST(ModGeometry, RotationMatrixWithTheRealSineIsARotation) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    geo_tables::write<P>(m);
    ASSERT_TRUE(m.call(Rid::mod_rot_matrix_z, {MATRIX, 256}).returned);  // a quarter turn
    const uint16_t want[9] = {0, 0x4000, 0, 0xC000, 0, 0, 0, 0, 0x4000};
    for (int i = 0; i < 9; i++) EXPECT_EQ(m.ds_word(uint16_t(MATRIX + 2 * i)), want[i]) << "word " << i;
}

struct Quad {
    int16_t x1, y1, x2, y2, width;
    uint16_t c, s;
    std::array<int16_t, 8> v;
};

TYPED_TEST(ModGeometry, RotatedQuadVertices) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    const Quad cases[] = {
        // vertical segment, width 10: px = -10 splits -5 / -5
        {100, 100, 100, 140, 10, 0x4000, 0, {95, 100, 95, 140, 105, 140, 105, 100}},
        // horizontal: the width lies vertical, scaled to 16 - 4 + 1 = 13, split 6 / 7
        {10, 50, 90, 50, 16, 0, 0x4000, {10, 56, 90, 56, 90, 43, 10, 43}},
        // px = -5: -3 / -2; px = 5: 2 / 3
        {0, 0, 0, 9, 5, 0x4000, 0, {-3, 0, -3, 9, 2, 9, 2, 0}},
        {0, 0, 0, 9, 5, 0xC000, 0, {2, 0, 2, 9, -3, 9, -3, 0}},
        // width 0: four vertices on the segment
        {3, 4, 30, 40, 0, 0x2D41, 0x2D41, {3, 4, 30, 40, 30, 40, 3, 4}},
        // t = -16: py = -16 + 4 - 1 = -13, split -7 / -6
        {10, 50, 90, 50, 16, 0, 0xC000, {10, 43, 90, 43, 90, 56, 10, 56}},
    };
    for (const Quad& q : cases) {
        M m;
        Trig<P> trig(m, q.c, q.s);
        Fake& atan = m.fake(Rid::geo_atan2);
        atan.action = [] { cpu_regs.AX = 0x0077; };
        Fake& fill = m.fake(Rid::poly_fill_args);
        std::vector<uint16_t> args;  // ten words: more than a fake keeps
        fill.action = [&args] {
            for (int i = 0; i < 10; i++) args.push_back(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)));
        };
        ASSERT_TRUE(m.call(Rid::mod_draw_rotated_quad, {q.x1, q.y1, q.x2, q.y2, 0x0033, q.width}).returned);
        EXPECT_EQ(trig.cos.arg(0, 0), 0x77);
        EXPECT_EQ(trig.sin.arg(0, 0), 0x77);
        ASSERT_EQ(fill.count(), 1u);
        ASSERT_EQ(args.size(), 10u);
        EXPECT_EQ(args[0], 0x33);
        EXPECT_EQ(args[1], 4);
        for (int i = 0; i < 8; i++) EXPECT_EQ(int16_t(args[size_t(2 + i)]), q.v[size_t(i)]) << "word " << i;
    }
}

// The rotated quad reads its arguments from the frame at each step: x2
// and x1 for dx, y2 and y1 for dy, the width at each product's push, each
// corner's end point as the corners are pushed last first, the colour
// last. Letters: a b c d the end points x1, y1, x2, y2; k the colour, w
// the width.
TYPED_TEST(ModGeometry, RotatedQuadReadsItsArgumentsAtEachStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    Trig<P> trig(m, 0x2D41, 0x2D41);
    m.fake(Rid::geo_atan2);
    m.fake(Rid::poly_fill_args);
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    ReadLog log;
    ASSERT_TRUE(m.call(Rid::mod_draw_rotated_quad, {3, 4, 30, 40, 0x0033, 16}).returned);
    EXPECT_EQ(read_letters(log.all(), top, {{-12, 'a'}, {-10, 'b'}, {-8, 'c'}, {-6, 'd'}, {-4, 'k'}, {-2, 'w'}}),
              "cadb" "ww" "badcdcba" "k");
}

// Equal end points have no direction: the arctangent leaves AX as it
// came, which holds the scaled vertical (0), so the angle is 0 whatever AX
// held at the call: the band lies across, from x - 8 to x + 8 (the cosine
// and sine stand in as 4000h and 0).
TYPED_TEST(ModGeometry, RotatedQuadWithEqualEndPointsTakesTheAngleZero) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    Trig<P> trig(m, 0x4000, 0);
    Fake& fill = m.fake(Rid::poly_fill_args);
    std::vector<uint16_t> args;
    fill.action = [&args] {
        for (int i = 0; i < 10; i++) args.push_back(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)));
    };
    cpu_regs.AX = 0x0123;
    ASSERT_TRUE(m.call(Rid::mod_draw_rotated_quad, {50, 60, 50, 60, 0x0033, 16}).returned);
    EXPECT_EQ(trig.cos.arg(0, 0), 0) << "the angle";
    EXPECT_EQ(trig.sin.arg(0, 0), 0);
    ASSERT_EQ(args.size(), 10u);
    const std::vector<uint16_t> corners(args.begin() + 2, args.end());
    EXPECT_EQ(corners, (std::vector<uint16_t>{42, 60, 42, 60, 58, 60, 58, 60}));
}

TYPED_TEST(ModGeometry, RotatedQuadTakesTheAngleWithTheVerticalScaledBy1_25) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    const int16_t seg[][4] = {{0, 0, 3, -8}, {5, 5, 5, 9}, {0, 0, -7, 7}, {0, 0, 0, -1}};
    const int16_t want[][2] = {{3, -10}, {0, 5}, {-7, 8}, {0, -2}};  // dy + (dy >> 2), arithmetic
    for (int k = 0; k < 4; k++) {
        M m;
        Trig<P> trig(m, 0x4000, 0);
        Fake& atan = m.fake(Rid::geo_atan2);
        m.fake(Rid::poly_fill_args);
        ASSERT_TRUE(m.call(Rid::mod_draw_rotated_quad, {seg[k][0], seg[k][1], seg[k][2], seg[k][3], 1, 4}).returned);
        EXPECT_EQ(int16_t(atan.arg(0, 0)), want[k][0]);
        EXPECT_EQ(int16_t(atan.arg(0, 1)), want[k][1]);
    }
}

// The vertices from the weights, written from the meaning: per component,
// vertex k of a quadrant in the direction (4, k) of the U, V frame.
int16_t q14(int16_t a, int16_t b) { return int16_t((int32_t(a) * b + 0x2000) >> 14); }
std::array<std::array<int16_t, 2>, 32> reference_ellipse(const int16_t p[6]) {
    const int16_t w[5] = {16384, 15895, 14654, 13107, 11585};
    std::array<std::array<int16_t, 2>, 32> out{};
    for (int c = 0; c < 2; c++) {
        int16_t o = p[c], u = int16_t(p[2 + c] - o), v = int16_t(p[4 + c] - o);
        auto frac = [](int16_t t, int k) {  // k quarters of t, each rounded down as the halves are
            int16_t h = int16_t(t >> 1), q = int16_t(h >> 1);
            return k == 0 ? int16_t(0) : k == 1 ? q : k == 2 ? h : k == 3 ? int16_t(h + q) : t;
        };
        for (int k = 0; k <= 4; k++) {
            int16_t a = k == 0 ? u : q14(int16_t(u + frac(v, k)), w[k]);          // direction (4, k)
            int16_t b = k == 0 ? v : q14(int16_t(v + frac(u, k)), w[k]);          // (k, 4)
            int16_t c2 = k == 0 ? v : q14(int16_t(v - frac(u, k)), w[k]);         // (-k, 4)
            int16_t d = k == 0 ? int16_t(-u) : q14(int16_t(frac(v, k) - u), w[k]);  // (-4, k)
            if (k == 4) b = a, d = c2;  // one vertex each at the diagonals
            out[size_t(k)][size_t(c)] = a, out[size_t(8 - k)][size_t(c)] = b;
            out[size_t(8 + k)][size_t(c)] = c2, out[size_t(16 - k)][size_t(c)] = d;
        }
        out[16][size_t(c)] = int16_t(-u);
        for (int i = 0; i < 16; i++) {
            int16_t t = out[size_t(i)][size_t(c)];
            out[size_t(i + 16)][size_t(c)] = int16_t(o - t), out[size_t(i)][size_t(c)] = int16_t(o + t);
        }
    }
    return out;
}

template <class P>
std::array<std::array<int16_t, 2>, 32> run_points(GameMachine<P>& m, const int16_t p[6]) {
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ELLIPSE + 2 * i), uint16_t(p[i]));
    EXPECT_TRUE(m.call(P::Rid::mod_ellipse_points, {ELLIPSE, POINTS}).returned);
    std::array<std::array<int16_t, 2>, 32> got{};
    for (int i = 0; i < 32; i++)
        for (int c = 0; c < 2; c++) got[size_t(i)][size_t(c)] = int16_t(m.ds_word(uint16_t(POINTS + 4 * i + 2 * c)));
    return got;
}

TYPED_TEST(ModGeometry, EllipsePointsWorkedCases) {
    using P = TypeParam;
    using M = GameMachine<P>;
    {
        M m;
        const int16_t p[6] = {160, 100, 160, 140, 200, 100};
        auto v = run_points(m, p);
        EXPECT_EQ(v[0], (std::array<int16_t, 2>{160, 140}));
        EXPECT_EQ(v[8], (std::array<int16_t, 2>{200, 100}));
        EXPECT_EQ(v[16], (std::array<int16_t, 2>{160, 60}));
        EXPECT_EQ(v[24], (std::array<int16_t, 2>{120, 100}));
        EXPECT_EQ(v[4], (std::array<int16_t, 2>{188, 128}));
    }
    {
        M m;
        const int16_t p[6] = {-7, 33, -7, 33, -7, 33};
        for (auto& v : run_points(m, p)) EXPECT_EQ(v, (std::array<int16_t, 2>{-7, 33}));
    }
}

TYPED_TEST(ModGeometry, EllipsePointsMatchTheReferenceWithWrapping) {
    using P = TypeParam;
    using M = GameMachine<P>;
    std::mt19937 rng(23);
    for (int round = 0; round < 30; round++) {
        int16_t p[6];
        for (auto& v : p) v = int16_t(round < 20 ? int(rng() % 401) - 200 : int16_t(rng()));
        M m;
        auto got = run_points(m, p);
        auto want = reference_ellipse(p);
        for (int i = 0; i < 32; i++) EXPECT_EQ(got[size_t(i)], want[size_t(i)]) << "round " << round << " vertex " << i;
    }
}

// The products come from the diagonal outwards in each quarter (4, 2, 6,
// 1, 7, 3, 5, then 12, 14, 10, 15, 9, 13, 11), x then y of each vertex, and
// the routine keeps DI and SI below its 26 bytes of locals.
TYPED_TEST(ModGeometry, EllipsePointsTakeTheirProductsInOrderInTheirFrame) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const int16_t p[6] = {100, 100, 140, 100, 100, 132};
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ELLIPSE + 2 * i), uint16_t(p[i]));
    Fake& mul = m.fake(P::Rid::geo_fixmul);
    mul.action = [&mul] {
        const auto& a = mul.calls.back().args;
        cpu_regs.AX = cpu_regs.DX = uint16_t(q14(int16_t(a[0]), int16_t(a[1])));
    };
    mark_si_di();
    CallResult r = m.call(P::Rid::mod_ellipse_points, {ELLIPSE, POINTS});
    ASSERT_TRUE(r.returned);
    const int16_t u[2] = {40, 0}, v[2] = {0, 32};
    auto frac = [](int16_t t, int k) {
        int16_t h = int16_t(t >> 1), q = int16_t(h >> 1);
        return k == 1 ? q : k == 2 ? h : k == 3 ? int16_t(h + q) : t;
    };
    const int order[14] = {4, 2, 6, 1, 7, 3, 5, 12, 14, 10, 15, 9, 13, 11};
    const uint16_t weight[5] = {0, 15895, 14654, 13107, 11585};
    ASSERT_EQ(mul.count(), 28u);
    for (int n = 0; n < 28; n++) {
        const int i = order[n / 2], c = n % 2;
        int16_t value;
        uint16_t w;
        if (i <= 4) value = int16_t(u[c] + frac(v[c], i)), w = weight[i];
        else if (i < 8) value = int16_t(v[c] + frac(u[c], 8 - i)), w = weight[8 - i];
        else if (i <= 12) value = int16_t(v[c] - frac(u[c], i - 8)), w = weight[i - 8];
        else value = int16_t(frac(v[c], 16 - i) - u[c]), w = weight[16 - i];
        EXPECT_EQ(int16_t(mul.arg(size_t(n), 0)), value) << "product " << n << ": vertex " << i << (c ? " y" : " x");
        EXPECT_EQ(mul.arg(size_t(n), 1), w) << "product " << n;
    }
    auto want = reference_ellipse(p);
    for (int i = 0; i < 32; i++)
        for (int c = 0; c < 2; c++)
            EXPECT_EQ(int16_t(m.ds_word(uint16_t(POINTS + 4 * i + 2 * c))), want[size_t(i)][size_t(c)]) << "vertex " << i;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6);
    expect_si_di_kept(r, uint16_t(bp - 26 - 4), uint16_t(bp - 26 - 2));
}

// The reflection loop polls on its back edge only: after each of the first
// 15 passes, each pass's two vertices already written.
TYPED_TEST(ModGeometry, EllipsePointsPollBeforeTheirLastPassOnly) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const int16_t p[6] = {100, 100, 140, 100, 100, 132};
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ELLIPSE + 2 * i), uint16_t(p[i]));
    for (int i = 16; i < 32; i++) m.set_ds_word(uint16_t(POINTS + 4 * i), 0x7777);
    auto want = reference_ellipse(p);
    PollTrail trail(m.traces, [&m] {
        long done = 0;  // passes whose reflected vertex is written
        while (done < 16 && m.ds_word(uint16_t(POINTS + 4 * (16 + done))) != 0x7777) done++;
        return done;
    });
    ASSERT_TRUE(m.call(P::Rid::mod_ellipse_points, {ELLIPSE, POINTS}).returned);
    std::vector<long> seen;
    for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
    std::vector<long> passes;
    for (long i = 1; i <= 15; i++) passes.push_back(i);
    EXPECT_EQ(seen, passes);
    for (int i = 0; i < 32; i++) EXPECT_EQ(int16_t(m.ds_word(uint16_t(POINTS + 4 * i))), want[size_t(i)][0]) << i;
}

// The reflection takes the centre's y from the record at each use, its x as
// first read: with the list laid over the record so that vertex 15 covers
// the centre, the loop finds vertex 15's offset there in y, and from pass 15
// on its own sum.
TYPED_TEST(ModGeometry, EllipsePointsReadTheCentresYFromTheRecordEachPass) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const int16_t p[6] = {100, 100, 140, 100, 100, 132};
    const uint16_t list = uint16_t(ELLIPSE - 4 * 15);
    M m;
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ELLIPSE + 2 * i), uint16_t(p[i]));
    ASSERT_TRUE(m.call(P::Rid::mod_ellipse_points, {ELLIPSE, list}).returned);
    auto plain = reference_ellipse(p);
    int16_t d[16][2];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 2; c++) d[i][c] = int16_t(plain[size_t(i)][size_t(c)] - p[c]);
    int16_t want[32][2];
    int16_t cy = d[15][1];
    for (int i = 0; i < 16; i++) {
        want[i + 16][0] = int16_t(p[0] - d[i][0]), want[i + 16][1] = int16_t(cy - d[i][1]);
        want[i][0] = int16_t(p[0] + d[i][0]), want[i][1] = int16_t(cy + d[i][1]);
    }
    for (int i = 0; i < 32; i++)
        for (int c = 0; c < 2; c++)
            EXPECT_EQ(int16_t(m.ds_word(uint16_t(list + 4 * i + 2 * c))), want[i][c]) << "vertex " << i << " " << c;
}

// The halves, quarters and three quarters of U's and V's components are
// taken from vertices 0 and 8 as stored, component by component (ux, uy,
// vx, vy), and kept in the frame, each half read back there for its three
// quarters, before the first product's terms are loaded. Letters: U V a
// component of vertex 0 or 8, L a word of the frame's locals.
TYPED_TEST(ModGeometry, EllipsePointsKeepTheirPartsInTheFrame) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const int16_t p[6] = {100, 100, 140, 100, 100, 132};  // U = (40, 0), V = (0, 32)
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ELLIPSE + 2 * i), uint16_t(p[i]));
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6);
    for (uint16_t d = 2; d <= 26; d += 2) m.set_ds_word(uint16_t(bp - d), 0xA5A5);
    Fake& mul = m.fake(P::Rid::geo_fixmul);
    std::vector<ReadSeen> seen;
    ReadLog log;
    mul.action = [&] {
        const auto& a = mul.calls.back().args;
        cpu_regs.AX = uint16_t(q14(int16_t(a[0]), int16_t(a[1])));
        if (seen.empty()) seen = log.all();
    };
    ASSERT_TRUE(m.call(P::Rid::mod_ellipse_points, {ELLIPSE, POINTS}).returned);
    // The twelve fractions, wherever in the 26 bytes each lies: ux's 20, 10, 30,
    // vy's 16, 8, 24, the others 0; and the pass counter's 16.
    std::map<uint16_t, int> words;  // value: the locals holding it
    for (uint16_t d = 2; d <= 26; d += 2) words[m.ds_word(uint16_t(bp - d))]++;
    EXPECT_EQ(words, (std::map<uint16_t, int>{{0, 6}, {8, 1}, {10, 1}, {16, 2}, {20, 1}, {24, 1}, {30, 1}}));
    std::string got;
    for (const ReadSeen& r : seen) {
        for (int c = 0; c < 2; c++) {
            if (r.linear == cpu_linear(P::dgroup, uint16_t(POINTS + 2 * c))) got += 'U';
            if (r.linear == cpu_linear(P::dgroup, uint16_t(POINTS + 32 + 2 * c))) got += 'V';
        }
        if (r.linear >= cpu_linear(P::dgroup, uint16_t(bp - 26)) && r.linear < cpu_linear(P::dgroup, bp)) got += 'L';
    }
    EXPECT_EQ(got, "UL" "UL" "VL" "VL" "UV");  // then the first product's terms, ux and vx
}

// An ellipse whose twelve fractions are all different (U = (40, -24),
// V = (-52, 72)), run with the frame's 26 bytes marked A5A5h beforehand.
template <class P>
struct EllipseFrame {
    static constexpr int16_t AXES[6] = {100, 100, 140, 76, 48, 172};
    static constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6);
    GameMachine<P> m;
    EllipseFrame() {
        for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ELLIPSE + 2 * i), uint16_t(AXES[i]));
        for (uint16_t d = 2; d <= 26; d += 2) m.set_ds_word(uint16_t(BP - d), 0xA5A5);
    }
    bool run() { return m.call(P::Rid::mod_ellipse_points, {ELLIPSE, POINTS}).returned; }
    // The offset of the one frame word holding v after the run, 0 when none
    // or several do.
    uint16_t local_with(int16_t v) {
        uint16_t at = 0;
        int found = 0;
        for (uint16_t d = 2; d <= 26; d += 2)
            if (int16_t(m.ds_word(uint16_t(BP - d))) == v) at = uint16_t(BP - d), found++;
        return found == 1 ? at : 0;
    }
};

// Each product loads its two operands afresh, the first term of its sum or
// difference, then the second: U and V from vertices 0 and 8 of the list,
// their fractions from the frame.
TYPED_TEST(ModGeometry, EllipsePointsLoadEachProductsTermsInTheirOrder) {
    using P = TypeParam;
    EllipseFrame<P> f;
    Fake& mul = f.m.fake(P::Rid::geo_fixmul);
    std::vector<size_t> calls;  // the read log's length at each product
    ReadLog log;
    mul.action = [&] {
        const auto& a = mul.calls.back().args;
        cpu_regs.AX = uint16_t(q14(int16_t(a[0]), int16_t(a[1])));
        calls.push_back(log.all().size());
    };
    ASSERT_TRUE(f.run());
    const std::vector<ReadSeen> seen = log.all();
    ASSERT_EQ(calls.size(), 28u);
    const int16_t uv[2][2] = {{40, -24}, {-52, 72}};
    // t: 0 the whole, 1 the quarter, 2 the half, 3 the three quarters.
    auto place = [&](int vec, int c, int t) -> uint32_t {
        if (t == 0) return cpu_linear(P::dgroup, uint16_t(POINTS + 32 * vec + 2 * c));
        const int16_t h = int16_t(uv[vec][c] >> 1), q = int16_t(h >> 1);
        const uint16_t at = f.local_with(t == 1 ? q : t == 2 ? h : int16_t(h + q));
        return at ? cpu_linear(P::dgroup, at) : 0;
    };
    std::set<uint32_t> watched;
    for (int vec = 0; vec < 2; vec++)
        for (int c = 0; c < 2; c++)
            for (int t = 0; t < 4; t++) {
                ASSERT_NE(place(vec, c, t), 0u) << vec << c << t;
                watched.insert(place(vec, c, t));
            }
    const int order[14] = {4, 2, 6, 1, 7, 3, 5, 12, 14, 10, 15, 9, 13, 11};
    for (int n = 0; n < 28; n++) {
        const int i = order[n / 2], c = n % 2;
        std::vector<uint32_t> want;
        if (i <= 4) want = {place(0, c, 0), place(1, c, i % 4)};              // U + t(V)
        else if (i < 8) want = {place(1, c, 0), place(0, c, 8 - i)};          // V + t(U)
        else if (i <= 12) want = {place(1, c, 0), place(0, c, (i - 8) % 4)};  // V - t(U)
        else want = {place(1, c, 16 - i), place(0, c, 0)};                    // t(V) - U
        std::vector<uint32_t> got;
        for (size_t k = n == 0 ? 0 : calls[size_t(n - 1)]; k < calls[size_t(n)]; k++)
            if (watched.count(seen[k].linear)) got.push_back(seen[k].linear);
        if (n == 0 && got.size() > 2) got.erase(got.begin(), got.end() - 2);  // after the fractions' reads
        EXPECT_EQ(got, want) << "product " << n << ": vertex " << i << (c ? " y" : " x");
    }
}

// The reflection's pass counter is a word of the frame: one more after each
// pass and tested after the INC, so that it holds the passes done at each
// back edge and 16 when the loop is left.
TYPED_TEST(ModGeometry, EllipsePointsCountTheirPassesInTheFrame) {
    using P = TypeParam;
    uint16_t counter = 0;
    {
        EllipseFrame<P> f;
        ASSERT_TRUE(f.run());
        counter = f.local_with(16);
        ASSERT_NE(counter, 0u) << "one frame word holds 16";
    }
    EllipseFrame<P> f;
    PollTrail trail(f.m.traces, [counter] { return long(int16_t(cpu_read_word(P::dgroup, counter))); });
    ASSERT_TRUE(f.run());
    std::vector<long> seen;
    for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
    std::vector<long> passes;
    for (long i = 1; i <= 15; i++) passes.push_back(i);
    EXPECT_EQ(seen, passes);
}

// Where nothing looks on (no trace or instruction hook, no read log), the
// products and the pass counter run on host copies: the cycles, the
// registers, the frame's locals and the 32 vertices come out as the way a
// read log takes. A timer tick at a back edge (every poll, none doing
// anything; or the first, whose interrupt is delivered) finds the passes
// done in the counter's word either way.
TYPED_TEST(ModGeometry, EllipsePointsComeOutAlikeWhereNothingLooksOn) {
    using P = TypeParam;
    enum Ticks { NONE, EVERY_POLL, FIRST };
    struct Run {
        uint64_t cycles;
        RegisterBlock regs;
        std::vector<uint16_t> frame, vertices;
        std::vector<long> counts;  // the counter's word at each tick
    };
    const auto run = [](bool logged, Ticks ticks) {
        EllipseFrame<P> f;
        cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        const uint16_t counter = uint16_t(EllipseFrame<P>::BP - 26);
        const auto look = [counter] { return long(int16_t(cpu_read_word(P::dgroup, counter))); };
        Run out{};
        std::optional<PollTrail> trail;
        std::optional<FirstTick<GameMachine<P>>> first;
        if (ticks == EVERY_POLL) trail.emplace(f.m.traces, look);
        if (ticks == FIRST) first.emplace(f.m, P::Rid::timer_isr, [&out, look] { out.counts.push_back(look()); });
        const uint64_t before = cpu_cycles;
        CallResult r;
        if (logged) {
            ReadLog log;
            r = f.m.call(P::Rid::mod_ellipse_points, {ELLIPSE, POINTS});
        } else {
            r = f.m.call(P::Rid::mod_ellipse_points, {ELLIPSE, POINTS});
        }
        EXPECT_TRUE(r.returned);
        out.cycles = cpu_cycles - before, out.regs = r.regs;
        for (uint16_t d = 2; d <= 26; d += 2) out.frame.push_back(f.m.ds_word(uint16_t(EllipseFrame<P>::BP - d)));
        for (uint16_t w = 0; w < 64; w++) out.vertices.push_back(f.m.ds_word(uint16_t(POINTS + 2 * w)));
        if (trail)
            for (const PollTrail::Poll& q : trail->polls) out.counts.push_back(q.seen);
        return out;
    };
    std::vector<long> passes;
    for (long i = 1; i <= 15; i++) passes.push_back(i);
    for (Ticks t : {NONE, EVERY_POLL, FIRST}) {
        const Run host = run(false, t), logged = run(true, t);
        EXPECT_EQ(host.cycles, logged.cycles) << t;
        EXPECT_TRUE(host.regs == logged.regs) << t;
        EXPECT_EQ(host.frame, logged.frame) << t;
        EXPECT_EQ(host.vertices, logged.vertices) << t;
        EXPECT_EQ(host.counts, logged.counts) << t;
        EXPECT_EQ(host.counts, t == NONE ? std::vector<long>{} : t == FIRST ? std::vector<long>{1} : passes) << t;
        EXPECT_EQ(int16_t(host.frame.back()), 16) << t;
    }
}

TYPED_TEST(ModGeometry, FillEllipseFillsThe32VerticesFromItsFrame) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    const int16_t p[6] = {100, 80, 100, 50, 140, 80};
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ELLIPSE + 2 * i), uint16_t(p[i]));
    Fake& fill = m.fake(Rid::poly_fill);
    std::vector<int16_t> seen;
    fill.action = [&seen] {
        uint16_t list = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        for (int i = 0; i < 64; i++) seen.push_back(int16_t(cpu_read_word(P::dgroup, uint16_t(list + 2 * i))));
    };
    ASSERT_TRUE(m.call(Rid::mod_fill_ellipse, {ELLIPSE, 0x0E}).returned);
    ASSERT_EQ(fill.count(), 1u);
    EXPECT_EQ(fill.arg(0, 0), 0x0E);
    EXPECT_EQ(fill.arg(0, 1), 32);
    EXPECT_GT(fill.arg(0, 2), fill.calls[0].regs.SP) << "the list lies in the caller's frame, above the call";
    auto want = reference_ellipse(p);
    ASSERT_EQ(seen.size(), 64u);
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(seen[size_t(2 * i)], want[size_t(i)][0]) << "vertex " << i;
        EXPECT_EQ(seen[size_t(2 * i + 1)], want[size_t(i)][1]) << "vertex " << i;
    }
}

// The quad keeps 18 bytes of locals: the angle is asked from beneath them.
TYPED_TEST(ModGeometry, TheRotatedQuadKeepsEighteenBytesOfLocals) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 12 - 4 - 2;  // six arguments
    GameMachine<P> m;
    Trig<P> trig(m, 0x4000, 0);
    m.fake(P::Rid::poly_fill_args);
    Fake& atan = m.fake(P::Rid::geo_atan2);
    ASSERT_TRUE(m.call(P::Rid::mod_draw_rotated_quad, {10, 20, 50, 60, 0x0033, 16}).returned);
    ASSERT_EQ(atan.count(), 1u);
    EXPECT_EQ(atan.calls[0].regs.SP, uint16_t(BP_AT - 18 - 4 - 4));
}

}  // namespace
