// Matrices and 3D segments against 64-bit integer references: truncated Q14
// products summed with 16-bit wrap, the transpose, and the crossing of a
// segment with a depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GeoMatrix, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoSegment, Vga, Ega, Tandy, Cga);

using Mat = std::array<uint16_t, 9>;
using Vec = std::array<uint16_t, 3>;
constexpr uint16_t A_AT = 0x2000, B_AT = 0x2020, R_AT = 0x2040, V_AT = 0x2060, OUT_AT = 0x2070;  // the test's own place

// floor(a x b / 4000h), 16 bits.
// The run-time stop's line for a divide error at `ip` in the code segment of
// routine `in`.
template <class P>
std::string divide_error_at(typename P::Rid in, uint16_t ip) {
    char line[48];
    std::snprintf(line, sizeof line, "rekode: divide error at %04X:%04X\n", GameMachine<P>::far_to(in).seg, ip);
    return line;
}

uint16_t term(uint16_t a, uint16_t b) { return uint16_t((int64_t(s16(a)) * s16(b)) >> 14); }

template <class P>
void put(GameMachine<P>& m, uint16_t at, const uint16_t* w, int n) {
    for (int i = 0; i < n; i++) m.set_ds_word(uint16_t(at + 2 * i), w[i]);
}
template <size_t N, class P>
std::array<uint16_t, N> get(GameMachine<P>& m, uint16_t at) {
    std::array<uint16_t, N> out{};
    for (size_t i = 0; i < N; i++) out[i] = m.ds_word(uint16_t(at + 2 * i));
    return out;
}

// Every byte that changed lies in [at, at + n) of the data segment.
template <class P>
::testing::AssertionResult only_changed(const GameMachine<P>& m, uint16_t at, uint32_t n) {
    uint32_t lo = RoutineMachine::lin(P::dgroup, at);
    for (auto [start, len] : m.writes())
        if (start < lo || start + len > lo + n)
            return ::testing::AssertionFailure() << "a write at " << std::hex << start << " outside the output";
    return ::testing::AssertionSuccess();
}

uint16_t random_element(std::mt19937& rng) {
    switch (rng() % 6) {
    case 0: return 0;  // the skipped terms
    case 1: return 0x4000;
    case 2: return uint16_t(rng() % 2 ? 0x8000 : 0x7FFF);
    default: return uint16_t(rng());
    }
}

TYPED_TEST(GeoMatrix, VectorTimesMatrixAgainstTheReference) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(21);
    for (int n = 0; n < 300; n++) {
        Mat a;
        Vec v;
        for (auto& e : a) e = random_element(rng);
        for (auto& e : v) e = random_element(rng);
        put(m, B_AT, a.data(), 9);
        put(m, V_AT, v.data(), 3);
        ASSERT_TRUE(m.call(P::Rid::geo_mat3_mul_vec, {V_AT, B_AT, OUT_AT}).returned);
        for (int c = 0; c < 3; c++) {
            uint16_t want = 0;
            for (int r = 0; r < 3; r++) want = uint16_t(want + term(v[r], a[3 * r + c]));
            ASSERT_EQ(m.ds_word(uint16_t(OUT_AT + 2 * c)), want) << "case " << n << " component " << c;
        }
        if (n % 30 == 0) {
            ASSERT_TRUE(only_changed(m, OUT_AT, 6));
        }
    }
}

TYPED_TEST(GeoMatrix, IdentityAndTruncationTowardsMinusInfinity) {
    using P = TypeParam;
    GameMachine<P> m;
    const Mat identity = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    const Mat a = {0x1234, 0x8000, 0x7FFF, 0xFFFF, 1, 0, 0x4000, 0xC000, 0x2AAA};
    const Vec v = {0x8000, 0x7FFF, 0x0123};
    put(m, B_AT, identity.data(), 9);
    put(m, V_AT, v.data(), 3);
    m.call(P::Rid::geo_mat3_mul_vec, {V_AT, B_AT, OUT_AT});
    EXPECT_EQ(get<3>(m, OUT_AT), v);
    put(m, A_AT, a.data(), 9);
    m.call(P::Rid::geo_mat3_mul, {A_AT, B_AT, R_AT});
    EXPECT_EQ(get<9>(m, R_AT), a);

    const Mat one = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    put(m, B_AT, one.data(), 9);
    for (auto [x, want] : {std::pair<uint16_t, uint16_t>{1, 0}, {0xFFFF, 0xFFFF}}) {
        const Vec vx = {x, 0, 0};
        put(m, V_AT, vx.data(), 3);
        m.call(P::Rid::geo_mat3_mul_vec, {V_AT, B_AT, OUT_AT});
        EXPECT_EQ(m.ds_word(OUT_AT), want) << x;
    }
}

// The product's way out (POP DI, POP SI, POP BP, RETF) is charged after
// the last element's count step; with zero factors each term is its read
// and its store alone.
TYPED_TEST(GeoMatrix, ProductChargesItsWayOut) {
    using P = TypeParam;
    GameMachine<P> m;
    const Mat zero{};
    put(m, A_AT, zero.data(), 9);
    put(m, B_AT, zero.data(), 9);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::geo_mat3_mul, {A_AT, B_AT, R_AT}).returned);
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(c.end() - 4, c.end()), (std::vector<uint64_t>{3, 2, 7, 4}));
}

// The products' and the transpose's entries (PUSH BP, MOV BP,SP, the two
// pushes, their pointer loads; the matrix product's MOV CX,9, the
// transpose's MOV CX,9 and the test of src against dst) and their way out
// (POP DI, POP SI, POP BP, RETF) after their last step. With zero factors each of
// the product's nine terms is its read and its store alone; the transpose
// moves its three pairs in place (MOV, XCHG, MOV each) or its nine words
// across, each way to its own exit.
TYPED_TEST(GeoMatrix, VectorProductAndTransposeChargeTheirWayOut) {
    using P = TypeParam;
    auto blocks = [](uint64_t entry, std::vector<uint64_t> step, int n) {
        std::vector<uint64_t> v{entry};
        for (int i = 0; i < n; i++) v.insert(v.end(), step.begin(), step.end());
        v.push_back(4);
        return v;
    };
    // The entry (frame, three loads, MOV CX,9); each element's three terms,
    // then the step: 7, but 9 after the sixth (CX = 4: both compares, the
    // row's two moves and the JMP back to the LOOP).
    auto mat_blocks = [] {
        std::vector<uint64_t> v{8};
        for (int e = 1; e <= 9; e++) v.insert(v.end(), {3, 2, 3, 2, 3, 2, uint64_t(e == 6 ? 9 : 7)});
        v.push_back(4);
        return v;
    };
    struct Case {
        const char* what;
        typename P::Rid id;
        std::vector<uint16_t> args;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {
        {"the vector product", P::Rid::geo_mat3_mul_vec, {V_AT, B_AT, OUT_AT}, blocks(7, {3, 2}, 9)},
        {"the transpose in place", P::Rid::geo_mat3_transpose, {A_AT, A_AT}, blocks(9, {3}, 3)},
        {"the transpose across", P::Rid::geo_mat3_transpose, {A_AT, B_AT}, blocks(9, {2}, 9)},
        {"the matrix product", P::Rid::geo_mat3_mul, {A_AT, B_AT, R_AT}, mat_blocks()},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const Mat zero{};
        put(m, A_AT, zero.data(), 9);
        put(m, B_AT, zero.data(), 9);
        put(m, V_AT, zero.data(), 3);
        EntryCharge charge;
        const CallResult r = c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                                                : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned) << c.what;
        EXPECT_EQ(charge.charges(), c.charges) << c.what;
    }
}

TYPED_TEST(GeoMatrix, ProductAgainstTheReference) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(22);
    for (int n = 0; n < 200; n++) {
        Mat a, b;
        for (auto& e : a) e = random_element(rng);
        for (auto& e : b) e = random_element(rng);
        put(m, A_AT, a.data(), 9);
        put(m, B_AT, b.data(), 9);
        ASSERT_TRUE(m.call(P::Rid::geo_mat3_mul, {A_AT, B_AT, R_AT}).returned);
        Mat want{};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                for (int k = 0; k < 3; k++) want[3 * i + j] = uint16_t(want[3 * i + j] + term(a[3 * i + k], b[3 * k + j]));
        ASSERT_EQ(get<9>(m, R_AT), want) << "case " << n;
        if (n % 20 == 0) {
            ASSERT_TRUE(only_changed(m, R_AT, 18));
        }
    }
}

TYPED_TEST(GeoMatrix, TransposeInPlaceAndIntoAnother) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(23);
    Mat a;
    for (auto& e : a) e = uint16_t(rng());
    Mat t;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) t[3 * j + i] = a[3 * i + j];
    put(m, A_AT, a.data(), 9);
    m.call(P::Rid::geo_mat3_transpose, {A_AT, R_AT});
    EXPECT_EQ(get<9>(m, R_AT), t);
    EXPECT_EQ(get<9>(m, A_AT), a);
    m.call(P::Rid::geo_mat3_transpose, {R_AT, B_AT});
    EXPECT_EQ(get<9>(m, B_AT), a);

    m.call(P::Rid::geo_mat3_transpose, {A_AT, A_AT});
    EXPECT_EQ(get<9>(m, A_AT), t);
    EXPECT_TRUE(only_changed(m, A_AT, 18));
    m.call(P::Rid::geo_mat3_transpose, {A_AT, A_AT});
    EXPECT_EQ(get<9>(m, A_AT), a);
}

// The registers the three leave: the product of a vector keeps BX = M; the
// matrix product counts CX down to 0 and leaves BX one column past B's
// last; the transpose sets CX = 9 and leaves AX the last word it moved.
TYPED_TEST(GeoMatrix, RegistersLeftByTheThree) {
    using P = TypeParam;
    GameMachine<P> m;
    Mat a, b;
    for (int i = 0; i < 9; i++) a[size_t(i)] = uint16_t(0x1000 + i), b[size_t(i)] = uint16_t(0x2000 + i);
    const Vec v = {0x4000, 3, 0};
    put(m, A_AT, a.data(), 9);
    put(m, B_AT, b.data(), 9);
    put(m, V_AT, v.data(), 3);
    cpu_regs.BX = cpu_regs.CX = 0x5A5A;
    EXPECT_EQ(m.call(P::Rid::geo_mat3_mul_vec, {V_AT, A_AT, OUT_AT}).regs.BX, A_AT);
    cpu_regs.BX = cpu_regs.CX = 0x5A5A;
    CallResult r = m.call(P::Rid::geo_mat3_mul, {A_AT, B_AT, R_AT});
    EXPECT_EQ(r.regs.CX, 0);
    EXPECT_EQ(r.regs.BX, B_AT + 6);
    cpu_regs.CX = 0x5A5A;
    r = m.call(P::Rid::geo_mat3_transpose, {A_AT, R_AT});
    EXPECT_EQ(r.regs.CX, 9);
    EXPECT_EQ(r.regs.AX, a[8]) << "the copy ends with word 8";
    r = m.call(P::Rid::geo_mat3_transpose, {A_AT, A_AT});
    EXPECT_EQ(r.regs.CX, 9);
    EXPECT_EQ(r.regs.AX, a[7]) << "in place: word 7, taken to word 5 last";
    EXPECT_EQ(m.ds_word(A_AT + 10), a[7]);
}

constexpr uint16_t P_AT = 0x3000, Q_AT = 0x3008, SEG_OUT = 0x3010;  // the test's own place

template <class P>
Vec segment(GameMachine<P>& m, const Vec& p, const Vec& q, uint16_t z) {
    put(m, P_AT, p.data(), 3);
    put(m, Q_AT, q.data(), 3);
    CallResult r = m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, z});
    EXPECT_TRUE(r.returned);
    return get<3>(m, SEG_OUT);
}

// The reference: the ratio (z - q.z) / (p.z - q.z) as unsigned differences,
// both halved when the depth difference has its top bit; each coordinate
// moved by a 32-bit product divided towards zero.
Vec segment_ref(const Vec& p, const Vec& q, uint16_t z) {
    uint32_t num = uint16_t(z - q[2]), den = uint16_t(p[2] - q[2]);
    if (den & 0x8000) num >>= 1, den >>= 1;
    Vec out{};
    for (int c = 0; c < 2; c++) {
        int64_t prod = int64_t(s16(uint16_t(p[c] - q[c]))) * s16(uint16_t(num));
        out[c] = uint16_t(q[c] + prod / s16(uint16_t(den)));
    }
    out[2] = z;
    return out;
}

TYPED_TEST(GeoSegment, WorkedExamplesAndTheLargeDepthDifference) {
    using P = TypeParam;
    GameMachine<P> m;
    EXPECT_EQ(segment(m, {100, 50, 200}, {0, 0, 0}, 100), (Vec{50, 25, 100}));
    EXPECT_EQ(segment(m, {uint16_t(-3), 0, 2}, {0, 0, 0}, 1), (Vec{uint16_t(-1), 0, 1}));
    EXPECT_EQ(segment(m, {1000, 0, 0x9C40}, {0, 0, 0}, 0x4E20), (Vec{500, 0, 0x4E20}));
}

// The crossing leaves AX = out.y and BX = q.
TYPED_TEST(GeoSegment, RegistersLeftAreOutYAndQ) {
    using P = TypeParam;
    GameMachine<P> m;
    const Vec p = {100, 50, 200}, q = {0, 0, 0};
    put(m, P_AT, p.data(), 3);
    put(m, Q_AT, q.data(), 3);
    CallResult r = m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, 100});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 25);
    EXPECT_EQ(r.regs.BX, Q_AT);
}

// Both entries build one frame: the denominator at BP-2, the numerator at
// BP-4 (both halved here: the depth difference has its top bit), then SI
// and DI saved, SI first.
TYPED_TEST(GeoSegment, TheFrameHoldsTheRatioThenSiAndDi) {
    using P = TypeParam;
    const Vec p = {1000, 0, 0x9C40}, q = {0, 0, 0};
    for (bool plane : {false, true}) {
        SCOPED_TRACE(plane ? "the near plane's entry" : "the depth's entry");
        GameMachine<P> m;
        m.set_ds_word(P::ds::geo_near_plane_depth, 0x4E20);
        put(m, P_AT, p.data(), 3);
        put(m, Q_AT, q.data(), 3);
        mark_si_di();
        CallResult r = plane ? m.call(P::Rid::geo_segment_at_near_plane, {P_AT, Q_AT, SEG_OUT})
                            : m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, 0x4E20});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(get<3>(m, SEG_OUT), (Vec{500, 0, 0x4E20}));
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * (plane ? 3 : 4) - 4 - 2);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), 0x4E20) << "the denominator";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), 0x2710) << "the numerator";
        expect_si_di_kept(r, uint16_t(bp - 6), uint16_t(bp - 8));
    }
}

// The denominator is formed in a register and stored once, after the test
// and its halving: a watch on its frame word sees one write, of the halved
// value when the depth difference has its top bit.
TYPED_TEST(GeoSegment, TheDenominatorIsStoredOnceAfterTheHalving) {
    using P = TypeParam;
    static int writes;
    static uint16_t last;
    const Vec q = {0, 0, 0};
    for (const auto& [p, z, den] : {std::tuple{Vec{1000, 0, 0x9C40}, uint16_t(0x4E20), uint16_t(0x4E20)},
                                    std::tuple{Vec{100, 50, 200}, uint16_t(100), uint16_t(200)}}) {
        SCOPED_TRACE(testing::Message() << "p.z " << p[2]);
        GameMachine<P> m;
        put(m, P_AT, p.data(), 3);
        put(m, Q_AT, q.data(), 3);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
        writes = 0;
        cpu_write_watch_hook = [](uint32_t, uint16_t v) { writes++, last = v; };
        cpu_set_write_watch(RoutineMachine::lin(cpu_regs.SS, uint16_t(bp - 2)));
        const bool returned = m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, z}).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(returned);
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), den);
    }
}

// Each coordinate reads p's word, then q's for the difference, the ratio's
// two frame words for the multiply and the divide, and q's again for the
// sum; z's ratio reads q.z, then p.z and q.z again. Both entries.
TYPED_TEST(GeoSegment, EachCoordinateReadsPThenQAndQAgainAfterTheDivide) {
    using P = TypeParam;
    const Vec p = {100, 50, 200}, q = {4, 6, 8};
    for (bool plane : {false, true}) {
        SCOPED_TRACE(plane ? "the near plane's entry" : "the depth's entry");
        GameMachine<P> m;
        m.set_ds_word(P::ds::geo_near_plane_depth, 100);
        put(m, P_AT, p.data(), 3);
        put(m, Q_AT, q.data(), 3);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * (plane ? 3 : 4) - 4 - 2);
        const uint32_t ds = RoutineMachine::lin(P::dgroup, 0), ss = RoutineMachine::lin(cpu_regs.SS, bp);
        ReadLog log;
        CallResult r = plane ? m.call(P::Rid::geo_segment_at_near_plane, {P_AT, Q_AT, SEG_OUT})
                             : m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, 100});
        ASSERT_TRUE(r.returned);
        std::string seen;
        for (const ReadSeen& s : log.all())
            for (const auto& [at, letter] : {std::pair{ds + P_AT, 'x'}, {ds + P_AT + 2, 'y'}, {ds + P_AT + 4, 'z'},
                                             {ds + Q_AT, 'X'}, {ds + Q_AT + 2, 'Y'}, {ds + Q_AT + 4, 'Z'},
                                             {ss - 4, 'n'}, {ss - 2, 'd'}})
                if (s.linear == at) seen += letter;
        EXPECT_EQ(seen, "ZzZxXndXyYndY");
    }
}

// The entries' own instructions: the frame's five and the load of z, and
// for the near plane's entry its jump past the other's load.
TYPED_TEST(GeoSegment, EachEntryChargesItsOwnInstructions) {
    using P = TypeParam;
    const Vec p = {100, 50, 200}, q = {0, 0, 0};
    for (bool plane : {false, true}) {
        SCOPED_TRACE(plane ? "the near plane's entry" : "the depth's entry");
        GameMachine<P> m;
        m.set_ds_word(P::ds::geo_near_plane_depth, 100);
        put(m, P_AT, p.data(), 3);
        put(m, Q_AT, q.data(), 3);
        EntryCharge charge;
        CallResult r = plane ? m.call(P::Rid::geo_segment_at_near_plane, {P_AT, Q_AT, SEG_OUT})
                             : m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, 100});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.cycles(), plane ? 7u : 6u);
    }
}

// The shared body's stretches as its bytes hold them: 14 instructions up to
// the x divide and 2 more where the depth difference is halved, 6 from the
// x divide to the y divide, 8 from the y divide to the RETF; each entry's
// own instructions first, each stretch charged at its head.
TYPED_TEST(GeoSegment, TheBodyChargesEachStretchBetweenItsDivides) {
    using P = TypeParam;
    struct Case {
        bool plane;
        Vec p;
        uint16_t z;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {
        {false, {100, 50, 200}, 100, {6, 14, 6, 8}},
        {true, {100, 50, 200}, 100, {7, 14, 6, 8}},
        {false, {1000, 0, 0x9C40}, 0x4E20, {6, 14, 2, 6, 8}},  // the halving
        {true, {1000, 0, 0x9C40}, 0x4E20, {7, 14, 2, 6, 8}},
    };
    const Vec q = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.plane ? "the near plane's entry" : "the depth's entry") << ", z "
                                        << c.z);
        GameMachine<P> m;
        m.set_ds_word(P::ds::geo_near_plane_depth, c.z);
        put(m, P_AT, c.p.data(), 3);
        put(m, Q_AT, q.data(), 3);
        const uint64_t before = cpu_cycles;
        EntryCharge charge;
        CallResult r = c.plane ? m.call(P::Rid::geo_segment_at_near_plane, {P_AT, Q_AT, SEG_OUT})
                               : m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, c.z});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.charges(), c.charges);
        // Each stretch at its own head: the entry that ran, the body 0Bh past
        // the depth entry (where the near plane's entry joins it), the divides;
        // the halving, past the body's sign test, at the entry that ran.
        const auto depth = P::Rid::geo_segment_at_depth;
        const uint16_t entry = GameMachine<P>::far_to(c.plane ? P::Rid::geo_segment_at_near_plane : depth).off;
        std::vector<uint16_t> places = {entry, geo_tables::past<P>(depth, 0x0B)};
        if (c.charges.size() == 5) places.push_back(entry);
        places.push_back(geo_tables::past<P>(depth, 0x36));
        places.push_back(geo_tables::past<P>(depth, 0x46));
        EXPECT_EQ(charge.offsets(), places);
        uint64_t sum = 0;
        for (uint64_t n : c.charges) sum += n;
        EXPECT_EQ(cpu_cycles - before, sum) << "nothing charged outside the blocks";
    }
}

TYPED_TEST(GeoSegment, RandomCrossingsAgainstTheReference) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(24);
    for (int n = 0; n < 600; n++) {
        int qz = int(rng() % 65536) - 32768;
        if (qz == 32767) continue;
        int span = 1 + int(rng() % uint32_t(32767 - qz));  // p.z above q.z, both in range
        if (n % 4 == 0) span = std::min(span, 1 + int(rng() % 8));
        int pz = qz + span;
        int z = qz + int(rng() % uint32_t(pz - qz + 1));
        Vec p = {uint16_t(rng()), uint16_t(rng()), uint16_t(pz)}, q = {uint16_t(rng()), uint16_t(rng()), uint16_t(qz)};
        if (n % 3 == 0) p[0] = uint16_t(q[0] + rng() % 2001 - 1000), p[1] = uint16_t(q[1] + rng() % 2001 - 1000);
        ASSERT_EQ(segment(m, p, q, uint16_t(z)), segment_ref(p, q, uint16_t(z))) << "case " << n;
    }
}

TYPED_TEST(GeoSegment, TheNearPlaneEntryTakesItsDepthFromTheDataSegment) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::geo_near_plane_depth, 40);
    const Vec p = {200, uint16_t(-80), 100}, q = {0, 0, 20};
    put(m, P_AT, p.data(), 3);
    put(m, Q_AT, q.data(), 3);
    ASSERT_TRUE(m.call(P::Rid::geo_segment_at_near_plane, {P_AT, Q_AT, SEG_OUT}).returned);
    EXPECT_EQ(get<3>(m, SEG_OUT), (Vec{50, uint16_t(-20), 40}));
}

TYPED_TEST(GeoSegment, EqualDepthsAreTheDivideErrorStop) {
    using P = TypeParam;
    GameMachine<P> m;
    const Vec p = {10, 0, 7}, q = {0, 0, 7};
    put(m, P_AT, p.data(), 3);
    put(m, Q_AT, q.data(), 3);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.call(P::Rid::geo_segment_at_depth, {P_AT, Q_AT, SEG_OUT, 7}).stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), divide_error_at<P>(P::Rid::geo_segment_at_depth, geo_tables::past<P>(P::Rid::geo_segment_at_depth, 0x36)));
}

}  // namespace
