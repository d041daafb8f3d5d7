// View-direction cells over synthetic sine and arctangent tables: the
// direction table, face normals and their reduction, the face masks against
// a 64-bit reference, and the cell of a direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/block_stamps.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/return_words.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(M3dCells, Vga, Ega, Cga, Tandy);

constexpr uint16_t TRI = 0x2000, VEC = 0x2100, ANY = 0x2200, ALL = 0x2204;  // the test's own place

int16_t sin_ref(uint16_t a) {
    int step = a & 0xFF, quadrant = (a >> 8) & 3;
    int v = geo_tables::sine_entry((quadrant & 1) ? 256 - step : step);
    return int16_t(quadrant >= 2 ? -v : v);
}
int16_t cos_ref(uint16_t a) { return sin_ref(uint16_t(a + 256)); }

// table[k][row][axis]
struct Table {
    int64_t d[16][3][3];
};
Table table_ref() {
    Table t{};
    int64_t s1 = sin_ref(0x80), c1 = cos_ref(0x80);
    for (int k = 0; k < 15; k++) {
        int64_t c = cos_ref(uint16_t(68 * k)), s = sin_ref(uint16_t(68 * k));
        int64_t rows[3][3] = {{c * s1 / 0x4000, c1, s * s1 / 0x4000}, {c, 0, s}, {c * s1 / 0x4000, -c1, s * s1 / 0x4000}};
        for (int r = 0; r < 3; r++)
            for (int a = 0; a < 3; a++) t.d[k][r][a] = rows[r][a];
    }
    for (int r = 0; r < 3; r++)
        for (int a = 0; a < 3; a++) t.d[15][r][a] = t.d[0][r][a];
    return t;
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

int64_t w16(int v) { return int16_t(uint16_t(v)); }

Vec normal_ref(Vec p0, Vec p1, Vec p2) {
    int64_t ex = w16(p0.x - p1.x), ey = w16(p0.y - p1.y), ez = w16(p1.z - p0.z);
    int64_t fx = w16(p2.x - p1.x), fy = w16(p2.y - p1.y), fz = w16(p1.z - p2.z);
    int32_t n[3] = {int32_t(uint32_t(ey * fz - fy * ez)), int32_t(uint32_t(fx * ez - ex * fz)),
                    int32_t(uint32_t(fx * ey - ex * fy))};
    // Only the low word of the magnitude counts, as a signed word.
    auto big = [](int32_t v) { return int16_t(uint16_t(v < 0 ? 0u - uint32_t(v) : uint32_t(v))) > 0x2000; };
    while (big(n[0]) || big(n[1]) || big(n[2]))
        for (int32_t& v : n) v /= 2;
    return {int16_t(n[0]), int16_t(n[1]), int16_t(n[2])};
}

// Masks from a normal, by the cells' definition.
std::pair<uint32_t, uint32_t> masks_ref(const Table& t, Vec n) {
    uint32_t any = 0, all = 0;
    for (int c = 0; c < 30; c++) {
        int k = c % 15, u = c / 15, seen = 0;
        for (int e : {k, k + 1})
            for (int r : {u, u + 1}) {
                const int64_t* d = t.d[e][r];
                if (int32_t(uint32_t(d[0] * n.x + d[1] * n.y + d[2] * n.z)) > 0) seen++;
            }
        any = any << 1 | (seen > 0), all = all << 1 | (seen == 4);
    }
    int64_t y = n.y < 0 ? -n.y : n.y;
    double h = std::sqrt(double(n.x) * n.x + double(n.z) * n.z);  // the real length: tested only away from the edge
    double l = h - double(y);
    any = any << 1 | (n.y < 0 || l > 0), all = all << 1 | (n.y < 0 && l < 0);
    any = any << 1 | (n.y > 0 || l > 0), all = all << 1 | (n.y > 0 && l < 0);
    return {any, all};
}

template <class P>
GameMachine<P>& started(GameMachine<P>& m) {
    geo_tables::write<P>(m);
    m.set_ds_word(P::ds::figure_words_init, 0x1111);
    m.set_ds_word(uint16_t(P::ds::figure_words_init + 2), 0x2222);  // the opponent's
    EXPECT_TRUE(m.call(P::Rid::scene_init_geometry, {}).returned);
    return m;
}

TYPED_TEST(M3dCells, StartUpBuildsTheDirectionTable) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    started(m);
    const Table t = table_ref();
    EXPECT_EQ(int32_t(m.ds_dword(P::ds::cell_tilt_cos_upper)), cos_ref(0x80));
    EXPECT_EQ(int32_t(m.ds_dword(P::ds::cell_tilt_sin_upper)), sin_ref(0x80));
    EXPECT_EQ(int32_t(m.ds_dword(P::ds::cell_tilt_cos_lower)), cos_ref(0x80));
    EXPECT_EQ(int32_t(m.ds_dword(P::ds::cell_tilt_sin_lower)), sin_ref(0x80));
    for (int k = 0; k < 16; k++)
        for (int r = 0; r < 3; r++)
            for (int a = 0; a < 3; a++)
                ASSERT_EQ(int32_t(m.ds_dword(uint16_t(P::ds::cell_direction_table + 36 * k + 12 * r + 4 * a))), t.d[k][r][a]) << k << r << a;
    // Entry 14 is azimuth 952; entry 15 repeats entry 0 word for word.
    EXPECT_EQ(int32_t(m.ds_dword(P::ds::cell_direction_table + 36 * 14 + 12)), cos_ref(952));
    for (int i = 0; i < 36; i += 2) EXPECT_EQ(m.ds_word(uint16_t(P::ds::cell_direction_table + 36 * 15 + i)), m.ds_word(uint16_t(P::ds::cell_direction_table + i)));
    EXPECT_EQ(m.ds_word(P::ds::player_figure_words), 0x1111);
    EXPECT_EQ(m.ds_word(P::ds::player_figure_words_b), 0x1111);
    EXPECT_EQ(m.ds_word(P::ds::opponent_figure_words), 0x2222);
    EXPECT_EQ(m.ds_word(P::ds::opponent_figure_words_b), 0x2222);
}

// The tilt's four values, each MOV AX,80h, PUSH AX, the CALL, ADD SP,2,
// CWD and the two stores (20 bytes), then RETF: the 82 bytes from 08D0 to
// the next routine at 0922 hold no frame.
TYPED_TEST(M3dCells, TheTiltChargesItsFourCallsAndStores) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::geo_sin);
    m.fake(P::Rid::geo_cos);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::m3d_init_tilt, {}).returned);
    EXPECT_EQ(cpu_cycles - before, 4u * 7u + 1u);
}

// The tilt's four 20-byte values from the entry, the RETF and the pad put
// the calls' returns 09h, 1Dh, 31h and 45h in; each run after one reports
// there.
TYPED_TEST(M3dCells, TheTiltReturnsWhereItsBytesPutThem) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_init_tilt).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::geo_sin).action = note;
    m.fake(P::Rid::geo_cos).action = note;
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::m3d_init_tilt, {}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x52);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x09, 0x1D, 0x31, 0x45}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x09, 0x09, 0x1D, 0x1D, 0x31, 0x31, 0x45, 0x45}));
}

// The start-up's 30 bytes hold nine instructions: the two far CALLs, the
// two sides' MOV AX and two stores each, and the RETF.
TYPED_TEST(M3dCells, TheStartUpChargesItsCallsMovesAndReturn) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::m3d_init_angles32);
    m.fake(P::Rid::m3d_init_tilt);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::scene_init_geometry, {}).returned);
    EXPECT_EQ(cpu_cycles - before, 9u);
}

// The two far CALLs come first, so the start-up's 29 bytes and pad put
// their returns 05h and 0Ah in; the moves and the RETF run from there.
TYPED_TEST(M3dCells, TheStartUpReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::scene_init_geometry).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::m3d_init_angles32).action = note;
    m.fake(P::Rid::m3d_init_tilt).action = note;
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::scene_init_geometry, {}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x1E);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x05, 0x0A}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x05, 0x0A, 0x0A}));
}

// Entry 0 goes into entry 15 as one block: no poll finds entry 15 part
// copied.
TYPED_TEST(M3dCells, TheLastEntryIsCopiedAsOneBlock) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    constexpr uint16_t UNWRITTEN = 0x5A5A;
    constexpr int WORDS = 18;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    const uint16_t last = uint16_t(P::ds::cell_direction_table + 36 * 15);
    for (int i = 0; i < WORDS; i++) m.poke_word(P::dgroup, uint16_t(last + 2 * i), UNWRITTEN);
    std::vector<long> copied;  // entry 15's words written, at each poll
    {
        PollTrail trail(m.traces, [&m, last] {
            long n = 0;
            for (int i = 0; i < WORDS; i++) n += m.ds_word(uint16_t(last + 2 * i)) != UNWRITTEN;
            return n;
        });
        ASSERT_TRUE(m.call(P::Rid::m3d_init_angles32, {}).returned);
        for (const PollTrail::Poll& p : trail.polls) copied.push_back(p.seen);
    }
    ASSERT_FALSE(copied.empty());  // the entries' loop polls
    EXPECT_EQ(copied, std::vector<long>(copied.size(), 0));
    for (int i = 0; i < WORDS; i++)
        EXPECT_EQ(m.ds_word(uint16_t(last + 2 * i)), m.ds_word(uint16_t(P::ds::cell_direction_table + 2 * i))) << i;
}

// The entry loop of the table and the cell loop of the face masks test
// their counters after the increment: the back edge, a poll point, follows
// every pass but the last. Each poll finds the passes done so far.
TYPED_TEST(M3dCells, CountedLoopsPollAfterEachPassButTheLast) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    auto passes = [](int n) {
        std::vector<long> v;
        for (int i = 1; i < n; i++) v.push_back(i);
        return v;
    };
    {
        // An entry is done when its last long (lower z) is written.
        constexpr uint16_t UNWRITTEN = 0x5A5A;
        GameMachine<P> m;
        geo_tables::write<P>(m);
        for (int k = 0; k < 15; k++) m.poke_word(P::dgroup, uint16_t(P::ds::cell_direction_table + 36 * k + 32), UNWRITTEN);
        const uint16_t entry = GameMachine<P>::far_to(P::Rid::m3d_init_angles32).off;
        std::vector<long> done;
        {
            PollTrail trail(m.traces, [&m] {
                long n = 0;
                for (int k = 0; k < 15; k++) n += m.ds_word(uint16_t(P::ds::cell_direction_table + 36 * k + 32)) != UNWRITTEN;
                return n;
            });
            ASSERT_TRUE(m.call(P::Rid::m3d_init_angles32, {}).returned);
            for (const PollTrail::Poll& p : trail.polls)
                if (p.target == entry) done.push_back(p.seen);  // the library's own polls aside
        }
        EXPECT_EQ(done, passes(15)) << "the direction table's entries";
    }
    {
        GameMachine<P> m;
        put(m, VEC, {0, 0x1000, 0});
        m.fake(P::Rid::m3d_project32_setup).action = [] { cpu_regs.AX = VEC; };
        Fake& cell = m.fake(P::Rid::m3d_project32);
        m.fake(P::Rid::m3d_abs_compare32);
        std::vector<long> done;
        {
            PollTrail trail(m.traces, [&cell] { return long(cell.count()); });
            ASSERT_TRUE(m.call(P::Rid::m3d_transform32, {TRI, ANY, ALL}).returned);
            for (const PollTrail::Poll& p : trail.polls) done.push_back(p.seen);
        }
        EXPECT_EQ(done, passes(30)) << "the face masks' band cells";
    }
}

// The face masks' stretches: each cell's call pushes the normal's address
// and the cell and calls, after the ADD SP of the one before; the set-up's
// and the compare's calls likewise.
TYPED_TEST(M3dCells, FaceMasksChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    GameMachine<P> m;
    put(m, VEC, {0, 0x1000, 0});
    CallLog log;
    watch(m, log, P::Rid::m3d_project32_setup, "w", [] { cpu_regs.AX = VEC; });
    watch(m, log, P::Rid::m3d_project32, "nw");
    watch(m, log, P::Rid::m3d_abs_compare32, "w");
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(P::Rid::m3d_transform32, {TRI, ANY, ALL}).returned);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    EXPECT_EQ(log.lines.size(), 32u);
}

TYPED_TEST(M3dCells, FaceNormalsAndTheirReduction) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    started(m);
    struct Case {
        Vec p0, p1, p2, n;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {{3, 0, 8193}, {0, 0, 0}, {0, 1, 0}, {0x1000, 0, -1}},      // 2001h halves all three once
        {{3, 0, 8192}, {0, 0, 0}, {0, 1, 0}, {0x2000, 0, -3}},      // 2000h stays
        {{0, 0, 256}, {0, 0, 0}, {0, 256, 0}, {0, 0, 0}},           // 10000h: its low word 0 passes
        {{0, 256, 0}, {0, 0, 0}, {0, 0, -288}, {0x2000, 0, 0}},     // 12000h: low word 2000h passes
        {{0, 256, 0}, {0, 0, 0}, {0, 0, -384}, {-0x8000, 0, 0}},    // 18000h: low word 8000h is negative
        {{0, 256, 0}, {0, 0, 0}, {0, 0, 320}, {0x6000, 0, 0}},      // -14000h halves once to -A000h and stops
        {{0, 128, 0}, {0, 0, 0}, {0, 0, 128}, {-0x2000, 0, 0}},     // -4000h halves once
        {{5, 5, 5}, {5, 5, 5}, {9, 1, 2}, {0, 0, 0}},               // degenerate
    };
    for (const Case& c : cases) {
        put(m, TRI, c.p0);
        put(m, TRI + 6, c.p1);
        put(m, TRI + 12, c.p2);
        CallResult r = m.call(P::Rid::m3d_project32_setup, {TRI});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, P::ds::face_normal_result);
        EXPECT_EQ(get(m, P::ds::face_normal_result), c.n) << c.p0.x << " " << c.p0.z;
        EXPECT_EQ(normal_ref(c.p0, c.p1, c.p2), c.n);
    }
    std::mt19937 rng(21);
    for (int i = 0; i < 300; i++) {
        Vec p[3];
        for (Vec& v : p) v = {int16_t(rng()), int16_t(rng()), int16_t(rng())};
        for (int j = 0; j < 3; j++) put(m, uint16_t(TRI + 6 * j), p[j]);
        m.call(P::Rid::m3d_project32_setup, {TRI});
        ASSERT_EQ(get(m, P::ds::face_normal_result), normal_ref(p[0], p[1], p[2])) << i;
    }
}

// Each pass tests x, y, z in turn up to the first large one and then halves
// all three in place through the divide-assign; the magnitudes go through
// the library's labs where the program's table has it.
TYPED_TEST(M3dCells, TheReductionCallsTheLibrary) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    started(m);
    put(m, TRI, {0, 128, 0});
    put(m, TRI + 6, {0, 0, 0});
    put(m, TRI + 12, {0, 0, 128});  // N = (-4000h, 0, 0): one halving
    m.traces.clear();
    ASSERT_TRUE(m.call(P::Rid::m3d_project32_setup, {TRI}).returned);
    const uint32_t assign = Here<P>::id_of(P::Rid::rtl_ldiv_assign), div = Here<P>::id_of(P::Rid::rtl_ldiv);
    uint32_t labs = 0;
    if constexpr (requires { P::Rid::rtl_labs; }) labs = Here<P>::id_of(P::Rid::rtl_labs);
    std::vector<uint32_t> seen, want;
    for (uint32_t id : m.traces)
        if (id == assign || id == div || (labs && id == labs)) seen.push_back(id);
    if (labs) want.push_back(labs);
    for (int c = 0; c < 3; c++) want.insert(want.end(), {assign, div});
    if (labs) want.insert(want.end(), {labs, labs, labs});
    EXPECT_EQ(seen, want);
    EXPECT_EQ(get(m, P::ds::face_normal_result), (Vec{-0x2000, 0, 0}));
}

// A log of the calls the cells make into the library and the angle routines,
// through fakes that compute what the real ones do.
template <class P>
struct Calls {
    std::vector<std::string> log;
    std::vector<uint64_t> at;  // the cycles charged when each call was made
    uint16_t atan_ax = 0;      // AX at the arctangent's call
    static std::string word(uint16_t w) { return std::to_string(int16_t(w)); }
    explicit Calls(GameMachine<P>& m) {
        Fake& mul = m.fake(P::Rid::rtl_lmul);
        mul.pops = 8;
        mul.action = [this, &mul] {
            const auto& a = mul.calls.back().args;
            at.push_back(cpu_cycles);
            log.push_back("mul " + word(a[0]) + " " + word(a[2]));
            set_dx_ax((uint32_t(a[0]) | uint32_t(a[1]) << 16) * (uint32_t(a[2]) | uint32_t(a[3]) << 16));
        };
        Fake& abs = m.fake(P::Rid::m3d_abs);
        abs.action = [this, &abs] {
            const uint16_t v = abs.calls.back().args[0];
            at.push_back(cpu_cycles);
            log.push_back("abs " + word(v));
            cpu_regs.AX = int16_t(v) < 0 ? uint16_t(0u - v) : v;
        };
        Fake& len = m.fake(P::Rid::geo_vector_length);
        len.action = [this, &len] {
            const auto& a = len.calls.back().args;
            at.push_back(cpu_cycles);
            log.push_back("len " + word(a[0]) + " " + word(a[1]));
            cpu_regs.AX = 50;
        };
        Fake& atan = m.fake(P::Rid::geo_atan2);
        atan.action = [this, &atan] {
            const auto& a = atan.calls.back().args;
            at.push_back(cpu_cycles);
            log.push_back("atan " + word(a[0]) + " " + word(a[1]));
            atan_ax = atan.calls.back().regs.AX;
            cpu_regs.AX = 0;
        };
    }
};

// Each component forms its subtracted product first, every product taking
// e's term before f's; the normal is left with ES at DS.
TYPED_TEST(M3dCells, TheNormalsProductsInOrder) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::rtl_ldiv_assign);
    GameMachine<P> m;
    Calls<P> calls(m);
    const Vec p0{3, 5, -7}, p1{1, -2, 4}, p2{-6, 10, 13};  // e = (2, 7, 11), f = (-7, 12, -9)
    put(m, TRI, p0);
    put(m, TRI + 6, p1);
    put(m, TRI + 12, p2);
    cpu_regs.ES = 0x1234;
    CallResult r = m.call(P::Rid::m3d_project32_setup, {TRI});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"mul 11 12", "mul 7 -9", "mul 2 -9", "mul 11 -7", "mul 2 12",
                                                   "mul 7 -7"}));
    // Between a component's products its first is kept (2) before the
    // second's pushes and CALL (5); after the second, SUB, SBB and the two
    // words' stores (4) come before the next component's pushes.
    ASSERT_EQ(calls.at.size(), 6u);
    std::vector<uint64_t> between;
    for (size_t i = 1; i < 6; i++) between.push_back(calls.at[i] - calls.at[i - 1]);
    EXPECT_EQ(between, (std::vector<uint64_t>{7, 9, 7, 9, 7}));
    EXPECT_EQ(get(m, P::ds::face_normal_result), normal_ref(p0, p1, p2));
    EXPECT_EQ(r.regs.ES, r.regs.DS);
}

// Each difference loads its minuend and subtracts the other word (MOV AX;
// SUB AX), ex, ey, ez, fx, fy, fz in turn. a b c P0's words, d e f P1's,
// g h i P2's.
TYPED_TEST(M3dCells, TheNormalsDifferencesReadTheirMinuendFirst) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::rtl_ldiv_assign);
    GameMachine<P> m;
    Calls<P> calls(m);
    put(m, TRI, Vec{3, 5, -7});
    put(m, TRI + 6, Vec{1, -2, 4});
    put(m, TRI + 12, Vec{-6, 10, 13});
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::m3d_project32_setup, {TRI}).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{TRI, 'a'}, {TRI + 2, 'b'}, {TRI + 4, 'c'}, {TRI + 6, 'd'}, {TRI + 8, 'e'},
                            {TRI + 10, 'f'}, {TRI + 12, 'g'}, {TRI + 14, 'h'}, {TRI + 16, 'i'}});
    }
    EXPECT_EQ(got, "adbefcgdhefi");
}

// The polar test and the cell of a direction take the magnitudes y, z, x,
// then the length of (|x|, |z|), then y x S1 before h x C1.
TYPED_TEST(M3dCells, SteepnessCallsInOrder) {
    using P = TypeParam;
    GameMachine<P> m;
    Calls<P> calls(m);
    m.set_ds_dword(P::ds::cell_tilt_cos_upper, 100);
    m.set_ds_dword(P::ds::cell_tilt_sin_upper, 300);
    put(m, VEC, {3, -5, 4});  // 50 x 100 against 5 x 300: less steep
    const std::vector<std::string> terms{"abs -5", "abs 4", "abs 3", "len 3 4", "mul 5 300", "mul 50 100"};
    const struct {
        typename P::Rid id;
        uint16_t ax;
        std::vector<std::string> tail;
    } cases[] = {
        {P::Rid::m3d_abs_compare32, 5, {}},
        {P::Rid::m3d_bounds32, 15, {"atan 4 -3"}},
    };
    for (const auto& c : cases) {
        calls.log.clear();
        CallResult r = m.call(c.id, {VEC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        std::vector<std::string> want = terms;
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(calls.log, want) << P::addr[size_t(c.id)].name;
    }
}

// The cell charges each stretch between its calls: every magnitude's push,
// CALL and ADD SP, the length's two pushes, each product's four, and each
// way out: MOV AX with 30 or 31, or the base's add, then POP BP and RETF.
TYPED_TEST(M3dCells, TheCellChargesEachStretchAndWayOut) {
    using P = TypeParam;
    using Steps = std::vector<uint64_t>;
    const struct {
        bool equal_tilts;
        Vec d;
        uint16_t cell;
        Steps steps;  // from each call to the next, the last to the return
        const char* what;
    } cases[] = {
        // abs, abs (1 + CWD and the magnitude kept + 3), abs (1 + 3: the
        // word, PUSH CS and the near CALL), the length (1 + 3); after it ADD SP, the
        // length kept, steep cleared and the tilt words compared (10), the
        // 32-bit compare (5) and steep set (1), the test of d.y < 0 (3) and,
        // where it holds, steep's (2), then the way out.
        {true, {0, -60, 0}, 30, {6, 4, 4, 10 + 5 + 1 + 3 + 2 + 3}, "down"},
        {true, {0, 60, 0}, 31, {6, 4, 4, 10 + 5 + 1 + 3 + 2 + 2 + 3}, "up"},
        // The tests (3 + 2, 2), the base and the arctangent's set-up (4 + 5
        // below 0, 3 + 5 above); after it 8, the ten shift steps (3 each)
        // and the way out (3).
        {true, {3, -5, 4}, 15, {6, 4, 4, 10 + 5 + 3 + 2 + 2 + 9, 8 + 30 + 3}, "a band below"},
        {true, {3, 5, 4}, 0, {6, 4, 4, 10 + 5 + 3 + 2 + 2 + 8, 8 + 30 + 3}, "a band above"},
        // The products: after the length 7 (the low tilt words differ, the
        // high words are not compared) and the first's pushes (5), the
        // first kept (2) and the second's pushes (5), then the compare and
        // steep set (5 + 1) and the tests.
        {false, {0, -60, 1}, 30, {6, 4, 4, 7 + 5, 2 + 5, 5 + 1 + 3 + 2 + 3}, "down by the products"},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        Calls<P> calls(m);
        m.set_ds_dword(P::ds::cell_tilt_cos_upper, c.equal_tilts ? 300 : 100);  // the length is 50 throughout
        m.set_ds_dword(P::ds::cell_tilt_sin_upper, 300);
        put(m, VEC, c.d);
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::m3d_bounds32, {VEC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.cell) << c.what;
        calls.at.push_back(cpu_cycles);
        ASSERT_GE(calls.at.size(), 2u);
        Steps steps;
        for (size_t i = 1; i < calls.at.size(); i++) steps.push_back(calls.at[i] - calls.at[i - 1]);
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_GT(calls.at[0], start);
    }
}

// Fakes that charge nothing and note when each call is made: the cycles
// between entry, the calls and the return, stretch by stretch.
template <class P>
struct Stretches {
    std::vector<uint64_t> at;
    Stretches(GameMachine<P>& m, std::initializer_list<std::pair<typename P::Rid, uint16_t>> callees) {
        for (auto [id, pops] : callees) {
            Fake& f = m.fake(id);
            f.pops = pops;
            f.action = [this] {
                at.push_back(cpu_cycles);
                cpu_regs.AX = cpu_regs.DX = 0;
            };
        }
    }
    std::vector<uint64_t> run(GameMachine<P>& m, typename P::Rid id, std::initializer_list<FixtureArg> args) {
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(m.call(id, args).returned);
        at.insert(at.begin(), start);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> d;
        for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
        return d;
    }
};

// The direction table's stretches: the frame (5) and each tilt value's
// MOV, PUSH and CALL (3) after the one before's ADD SP, CWD and two stores
// (4); the loop's set-up (3); each entry's cosine and sine, each product
// field's two calls with the divisor's MOV and PUSH pairs, the other
// fields' loads and stores between them, the step of the azimuth, the
// address and the counter, whose JGE out leaves the way back to a JMP (the
// entry is longer than a short jump); the copy of entry 0 and the way out.
TYPED_TEST(M3dCells, TheDirectionTableChargesEachStretch) {
    using P = TypeParam;
    GameMachine<P> m;
    Stretches<P> s(m, {{P::Rid::geo_sin, 0}, {P::Rid::geo_cos, 0}, {P::Rid::rtl_lmul, 8}, {P::Rid::rtl_ldiv, 8}});
    std::vector<uint64_t> want{5 + 3, 4 + 3, 4 + 3, 4 + 3};
    for (int k = 0; k < 15; k++) {
        want.push_back(k == 0 ? 4 + 3 + 2 : 2 + 6 + 2);  // to the cosine, past the JMP back
        want.insert(want.end(), {6, 4 + 5, 7, 2 + 4 + 5, 7, 2 + 4 + 2 + 4 + 5, 7, 2 + 7 + 5, 7});
    }
    want.push_back(2 + 5 + 6 + 18 + 5);
    EXPECT_EQ(s.run(m, P::Rid::m3d_init_angles32, {}), want);
}

// The face normal's stretches: the frame, the pointer and the six
// differences (34) with the first product's pushes; each component's
// subtracted product kept (2), the second product, SUB, SBB and two stores
// (4); each magnitude's pushes and CALL (3), ADD SP (1), its compare and
// jump (2); the low words' copy and the way out (10). A halving pass
// charges each divide's pushes (7) and the JMP back.
TYPED_TEST(M3dCells, TheFaceNormalChargesEachStretch) {
    using P = TypeParam;
    GameMachine<P> m;
    put(m, TRI, {1, 2, 3});
    if constexpr (requires { P::Rid::rtl_labs; }) {
        Stretches<P> s(m, {{P::Rid::rtl_lmul, 8}, {P::Rid::rtl_labs, 0}});
        EXPECT_EQ(s.run(m, P::Rid::m3d_project32_setup, {TRI}),
                  (std::vector<uint64_t>{34 + 5, 2 + 5, 4 + 5, 2 + 5, 4 + 5, 2 + 5, 4 + 3, 1 + 2 + 3, 1 + 2 + 3,
                                         1 + 2 + 10}));
    } else {
        // No table entry for labs: each magnitude formed in line is charged
        // as the call runs (3 + 6 + 2 + 1 for a value not below 0), then
        // its compare and jump (2).
        Stretches<P> s(m, {{P::Rid::rtl_lmul, 8}});
        EXPECT_EQ(s.run(m, P::Rid::m3d_project32_setup, {TRI}),
                  (std::vector<uint64_t>{34 + 5, 2 + 5, 4 + 5, 2 + 5, 4 + 5, 2 + 5, 4 + 3 * (12 + 2) + 10}));
        // A negative component, N = (-1000h, 0, 0), adds the negation's
        // three to its magnitude.
        GameMachine<P> n;
        put(n, TRI, {0, 64, 0});
        put(n, TRI + 6, {0, 0, 0});
        put(n, TRI + 12, {0, 0, 64});
        Calls<P> calls(n);
        ASSERT_TRUE(n.call(P::Rid::m3d_project32_setup, {TRI}).returned);
        ASSERT_EQ(calls.at.size(), 6u);
        EXPECT_EQ(cpu_cycles - calls.at[5], 4u + (15 + 2) + 2 * (12 + 2) + 10);
        EXPECT_EQ(get(n, P::ds::face_normal_result), (Vec{-0x1000, 0, 0}));
    }
    // One halving: three divides' seven and the JMP back, then the tests
    // again.
    GameMachine<P> h;
    put(h, TRI, {0, 128, 0});
    put(h, TRI + 6, {0, 0, 0});
    put(h, TRI + 12, {0, 0, 128});
    Calls<P> calls(h);
    Fake& assign = h.fake(P::Rid::rtl_ldiv_assign);
    assign.pops = 6;
    std::vector<uint64_t> at;
    assign.action = [&at, &assign] {
        at.push_back(cpu_cycles);
        const uint16_t p = assign.calls.back().args[0];
        const uint32_t v = uint32_t(int32_t(cpu_read_word(cpu_regs.SS, p) | uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(p + 2))) << 16) / 2);
        cpu_write_word(cpu_regs.SS, p, uint16_t(v));
        cpu_write_word(cpu_regs.SS, uint16_t(p + 2), uint16_t(v >> 16));
    };
    ASSERT_TRUE(h.call(P::Rid::m3d_project32_setup, {TRI}).returned);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[1] - at[0], 7u);
    EXPECT_EQ(at[2] - at[1], 7u);
    EXPECT_EQ(get(h, P::ds::face_normal_result), (Vec{-0x2000, 0, 0}));
}

// The band cell's stretches: the frame and the cell's test (6, and 2 for
// the lower band); the normal's three words sign-extended, the entry's
// address and the count cleared (22); each corner's address (1) and three
// products, each sum kept or added (2), the sign test and count (6); the
// result's bits and the way out (10).
TYPED_TEST(M3dCells, TheBandCellChargesEachStretch) {
    using P = TypeParam;
    for (uint16_t cell : {uint16_t(3), uint16_t(20)}) {
        SCOPED_TRACE(cell);
        GameMachine<P> m;
        put(m, VEC, {1, 2, 3});
        Stretches<P> s(m, {{P::Rid::rtl_lmul, 8}});
        std::vector<uint64_t> want{6 + (cell >= 15 ? 2u : 0u) + 22 + 1 + 5};
        for (int corner = 0; corner < 4; corner++) {
            want.insert(want.end(), {2 + 5, 2 + 5});
            want.push_back(corner < 3 ? 2 + 5 + 1 + 1 + 5 : 2 + 5 + 1 + 10);
        }
        EXPECT_EQ(s.run(m, P::Rid::m3d_project32, {cell, VEC}), want);
    }
}

// The face masks' stretches: the frame and the normal's call (6); the
// normal copied through ES := SS and the masks and counter cleared with the
// first cell's pushes (21); each cell's ADD SP, both masks shifted (4), the
// two bits tested (4) and the counter's test (3), with the next call's
// pushes; the polar test's call (4); its two such steps, the stores and the
// way out (30). Each bit set adds its ADD and ADC.
TYPED_TEST(M3dCells, TheFaceMasksChargeEachStretch) {
    using P = TypeParam;
    GameMachine<P> m;
    put(m, VEC, {0, 0x1000, 0});
    Stretches<P> s(m, {{P::Rid::m3d_project32, 0}, {P::Rid::m3d_abs_compare32, 0}});
    m.fake(P::Rid::m3d_project32_setup).action = [&s] {
        s.at.push_back(cpu_cycles);
        cpu_regs.AX = VEC;
    };
    std::vector<uint64_t> want{6, 4 + 1 + 6 + 5 + 5};
    for (int c = 1; c < 30; c++) want.push_back(12 + 5);
    want.insert(want.end(), {12 + 4, 30});
    EXPECT_EQ(s.run(m, P::Rid::m3d_transform32, {TRI, ANY, ALL}), want);

    // Every bit set: both of each cell's, all four of the polar test's.
    GameMachine<P> b;
    put(b, VEC, {0, 0x1000, 0});
    std::vector<uint64_t> at;
    b.fake(P::Rid::m3d_project32_setup).action = [] { cpu_regs.AX = VEC; };
    b.fake(P::Rid::m3d_project32).action = [&at] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = 3;
    };
    b.fake(P::Rid::m3d_abs_compare32).action = [&at] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = 0xF;
    };
    ASSERT_TRUE(b.call(P::Rid::m3d_transform32, {TRI, ANY, ALL}).returned);
    ASSERT_EQ(at.size(), 31u);
    EXPECT_EQ(at[2] - at[1], 12u + 4 + 5);
    EXPECT_EQ(at[30] - at[29], 12u + 4 + 4);
    EXPECT_EQ(cpu_cycles - at[30], 30u + 8);
    EXPECT_EQ(b.ds_dword(ANY), 0xFFFFFFFFu);
    EXPECT_EQ(b.ds_dword(ALL), 0xFFFFFFFFu);
}

// The polar test removes the length's words and gives it its zero high word
// (2) before the first product's pushes and CALL (5), keeps the first
// product (2) before the second's pushes and CALL (5); after the second: the first taken back and subtracted (4),
// n.y read (2), AX cleared, the four conditions' tests, an OR for each bit
// set, POP BP and RETF. Each condition tests n.y (2) and, where that leaves
// it open, L: above 0 by the band test's OR, JG, JL, OR, JZ (2 on a
// positive high word, 3 on a negative one, 5 on 0), below 0 by the high
// word's sign (2).
TYPED_TEST(M3dCells, ThePolarTestChargesItsDifferenceAndBits) {
    using P = TypeParam;
    const struct {
        Vec n;
        uint32_t sin;
        uint16_t bits;
        uint64_t tail;
    } cases[] = {
        {{3, -5, 4}, 300, 5, 7 + 2 + 4 + 7 + 2 + 2 + 2},   // L = 3500 > 0, n.y < 0: bits 0 and 2
        {{0, -60, 1}, 300, 3, 7 + 2 + 4 + 5 + 2 + 2 + 2},  // L < 0, n.y < 0
        {{0, 60, 1}, 300, 12, 7 + 5 + 2 + 2 + 4 + 2 + 2},  // L < 0, n.y > 0
        {{3, -5, 4}, 1000, 1, 7 + 2 + 4 + 7 + 2 + 1 + 2},  // L = 0, n.y < 0
        {{3, 5, 4}, 1000, 4, 7 + 7 + 2 + 2 + 4 + 1 + 2},   // L = 0, n.y > 0
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        Calls<P> calls(m);
        m.set_ds_dword(P::ds::cell_tilt_cos_upper, 100);  // the length is 50 throughout
        m.set_ds_dword(P::ds::cell_tilt_sin_upper, c.sin);
        put(m, VEC, c.n);
        CallResult r = m.call(P::Rid::m3d_abs_compare32, {VEC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.bits) << c.n.y << " " << c.sin;
        ASSERT_EQ(calls.at.size(), 6u);
        // From the length: ADD SP,4 and its zero high word (2), the first
        // product's pushes and CALL.
        const std::vector<uint64_t> last{calls.at[4] - calls.at[3], calls.at[5] - calls.at[4], cpu_cycles - calls.at[5]};
        EXPECT_EQ(last, (std::vector<uint64_t>{2 + 5, 2 + 5, c.tail})) << c.n.y << " " << c.sin;
    }
}

// rtl_lmul faked to return the product of its two longs and to mark its
// call in the read log as a read of width 0 (M).
template <class P>
Fake& marked_lmul(GameMachine<P>& m) {
    Fake& mul = m.fake(P::Rid::rtl_lmul);
    mul.pops = 8;
    mul.action = [&mul] {
        read_log_detail::seen.push_back({0, 0});
        const auto& a = mul.calls.back().args;
        set_dx_ax((uint32_t(a[0]) | uint32_t(a[1]) << 16) * (uint32_t(a[2]) | uint32_t(a[3]) << 16));
    };
    return mul;
}

// The tilt longs' reads and the products' calls as letters: c C the
// cosine's low and high words, s S the sine's, M a long product's call.
template <class P>
std::string tilt_letters(const std::vector<ReadSeen>& seen) {
    const uint32_t base = uint32_t(P::dgroup) * 16;
    std::string got;
    for (const ReadSeen& s : seen) {
        if (s.width == 0) got += 'M';
        else if (s.linear == base + P::ds::cell_tilt_cos_upper) got += 'c';
        else if (s.linear == base + P::ds::cell_tilt_cos_upper + 2) got += 'C';
        else if (s.linear == base + P::ds::cell_tilt_sin_upper) got += 's';
        else if (s.linear == base + P::ds::cell_tilt_sin_upper + 2) got += 'S';
    }
    return got;
}

// The tilt compare loads and compares the low words, then the high words,
// and leaves at the first that differ; each product then pushes its tilt
// long from memory, high word first. Letters: c C the cosine's low and high
// words, s S the sine's, M a long product's call.
TYPED_TEST(M3dCells, TheCellComparesTheTiltWordsLowFirstAndPushesThemAgain) {
    using P = TypeParam;
    const struct {
        uint32_t cos, sin;
        const char* reads;
    } cases[] = {
        {300, 300, "csCS"},                       // equal: no product
        {100, 300, "csSsMCcM"},                   // the low words differ: the high words only at the pushes
        {0x1012C, 0x0012C, "csCSSsMCcM"},         // the high words differ
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        Calls<P> calls(m);
        marked_lmul(m);  // over the one Calls put in
        m.set_ds_dword(P::ds::cell_tilt_cos_upper, c.cos);
        m.set_ds_dword(P::ds::cell_tilt_sin_upper, c.sin);
        put(m, VEC, {3, 5, 4});
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::m3d_bounds32, {VEC}).returned);
            got = tilt_letters<P>(log.all());
        }
        EXPECT_EQ(got, c.reads) << std::hex << c.cos << " " << c.sin;
    }
}

// The polar test's two products push their tilt longs from memory, each at
// its own push and the high word first: the sine's for y's product, which
// is formed first, then the cosine's. Letters as above.
TYPED_TEST(M3dCells, ThePolarTestPushesEachTiltLongAtItsProduct) {
    using P = TypeParam;
    GameMachine<P> m;
    Calls<P> calls(m);
    marked_lmul(m);  // over the one Calls put in
    m.set_ds_dword(P::ds::cell_tilt_cos_upper, 100);
    m.set_ds_dword(P::ds::cell_tilt_sin_upper, 300);
    put(m, VEC, {3, -5, 4});
    std::string got;
    {
        ReadLog log;
        const CallResult r = m.call(P::Rid::m3d_abs_compare32, {VEC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 5);  // 50 x 100 against 5 x 300: less steep, below
        got = tilt_letters<P>(log.all());
    }
    EXPECT_EQ(got, "SsMCcM");
}

// Each corner's dot product is lmul(n.z, K.z) + lmul(n.y, K.y) + lmul(n.x,
// K.x): the corner's long is the second argument, pushed first from the
// table (its high word first), then the normal's component. Letters for
// the first corner: z Z, y Y, x X its longs' low and high words, M a call.
TYPED_TEST(M3dCells, TheBandTestPushesEachCornerLongBeforeTheNormalsComponent) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& mul = marked_lmul(m);
    put(m, VEC, {1, 2, 3});
    const uint16_t k = P::ds::cell_direction_table;  // entry 0, row 0: the first corner
    m.set_ds_dword(k, 10);
    m.set_ds_dword(uint16_t(k + 4), 20);
    m.set_ds_dword(uint16_t(k + 8), 30);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::m3d_project32, {0, VEC}).returned);
        const uint32_t base = uint32_t(P::dgroup) * 16 + k;
        for (const ReadSeen& s : log.all()) {
            if (s.width == 0) got += 'M';
            for (const auto& [d, letter] : {std::pair{0, 'x'}, {2, 'X'}, {4, 'y'}, {6, 'Y'}, {8, 'z'}, {10, 'Z'}})
                if (s.linear == base + uint32_t(d)) got += letter;
        }
    }
    EXPECT_EQ(got.substr(0, 9), "ZzMYyMXxM");
    ASSERT_EQ(mul.count(), 12u);
    EXPECT_EQ(mul.arg(0, 0), 3);   // n.z
    EXPECT_EQ(mul.arg(0, 2), 30);  // the corner's z
    EXPECT_EQ(mul.arg(2, 0), 1);   // n.x
    EXPECT_EQ(mul.arg(2, 2), 10);
}

// The direction table's callees: the sine and cosine both 2D41h, the long
// products and quotients 0.
template <class P>
void fake_direction_callees(GameMachine<P>& m) {
    m.fake(P::Rid::geo_sin).action = [] { cpu_regs.AX = 0x2D41; };
    m.fake(P::Rid::geo_cos).action = [] { cpu_regs.AX = 0x2D41; };
    for (auto id : {P::Rid::rtl_lmul, P::Rid::rtl_ldiv}) {
        Fake& f = m.fake(id);
        f.pops = 8;
        f.action = [] { set_dx_ax(0); };
    }
}

// Each entry of the direction table loads the tilt values where its fields
// take them: a product pushes its tilt long from memory (high word first),
// the upper y and the lower y load theirs (low word first). Letters: s S
// and c C the upper sine's and cosine's low and high words, t T and d D
// the lower ones'.
TYPED_TEST(M3dCells, TheDirectionTableLoadsTheTiltValuesAtEachField) {
    using P = TypeParam;
    GameMachine<P> m;
    fake_direction_callees(m);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::m3d_init_angles32).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{P::ds::cell_tilt_sin_upper, 's'}, {P::ds::cell_tilt_sin_upper + 2, 'S'},
                            {P::ds::cell_tilt_cos_upper, 'c'}, {P::ds::cell_tilt_cos_upper + 2, 'C'},
                            {P::ds::cell_tilt_sin_lower, 't'}, {P::ds::cell_tilt_sin_lower + 2, 'T'},
                            {P::ds::cell_tilt_cos_lower, 'd'}, {P::ds::cell_tilt_cos_lower + 2, 'D'}});
    }
    std::string want;
    for (int k = 0; k < 15; k++) want += "SscCSsTtdDTt";
    EXPECT_EQ(got, want);
}

// The entry's cosine and sine are kept in the frame and loaded from there
// by each field: a product pushes the long (high word first), the level
// row's fields load it (low word first); the counter at BP-2 is stepped in
// place and compared there. Letters: c C and e E the cosine's and the
// sine's low and high words (at BP-6 and BP-10), k the counter.
TYPED_TEST(M3dCells, TheDirectionTableKeepsEachEntrysCosineAndSineInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 2;
    GameMachine<P> m;
    fake_direction_callees(m);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::m3d_init_angles32).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{BP - 2, 'k'}, {BP - 6, 'c'}, {BP - 4, 'C'}, {BP - 10, 'e'}, {BP - 8, 'E'}});
    }
    std::string want;
    for (int k = 0; k < 15; k++) want += "CcEecCeECcEekk";
    EXPECT_EQ(got, want);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 2)), 15);
}

// The band test keeps the normal's three words sign-extended in its frame
// (x, y, z at BP-12, BP-8, BP-4) and pushes each from there at its product,
// high word first. Letters: P p, Q q, R r the high and low words of x, y, z.
TYPED_TEST(M3dCells, TheBandTestPushesTheNormalFromItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;
    GameMachine<P> m;
    Fake& mul = m.fake(P::Rid::rtl_lmul);
    mul.pops = 8;
    mul.action = [] { set_dx_ax(0); };
    put(m, VEC, {1, -2, 3});
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::m3d_project32, {0, VEC}).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{BP - 10, 'P'}, {BP - 12, 'p'}, {BP - 6, 'Q'}, {BP - 8, 'q'}, {BP - 2, 'R'}, {BP - 4, 'r'}});
    }
    EXPECT_EQ(got, "RrQqPpRrQqPpRrQqPpRrQqPp");
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 8)), uint16_t(-2));
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 6)), 0xFFFF);  // sign-extended
}

// The halving's test pushes each component's long from the frame for its
// magnitude, high word first (x, y, z at BP-12, BP-8, BP-4). Letters: X x,
// Y y, Z z the high and low words.
TYPED_TEST(M3dCells, TheNormalsMagnitudesPushEachLongHighWordFirst) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 - 4 - 2;
    GameMachine<P> m;
    Calls<P> calls(m);
    put(m, TRI, {64, 0, 0});
    put(m, TRI + 6, {0, 0, 0});
    put(m, TRI + 12, {0, 0, 64});  // the normal (0, 1000h, 0): no halving
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::m3d_project32_setup, {TRI}).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{BP - 10, 'X'}, {BP - 12, 'x'}, {BP - 6, 'Y'}, {BP - 8, 'y'}, {BP - 2, 'Z'}, {BP - 4, 'z'}});
    }
    EXPECT_EQ(got.substr(0, 6), "XxYyZz");
}

// With equal tilt words the cell of a band direction calls no long product:
// its sector's 15 x A is formed in line. The arctangent's second argument,
// the negated x, is formed in AX and the first pushed from memory: AX holds
// -x at the call.
TYPED_TEST(M3dCells, TheCellsSectorProductIsFormedInLine) {
    using P = TypeParam;
    GameMachine<P> m;
    Calls<P> calls(m);
    m.set_ds_dword(P::ds::cell_tilt_cos_upper, 300);
    m.set_ds_dword(P::ds::cell_tilt_sin_upper, 300);
    put(m, VEC, {3, -5, 4});
    CallResult r = m.call(P::Rid::m3d_bounds32, {VEC});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 15);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"abs -5", "abs 4", "abs 3", "len 3 4", "atan 4 -3"}));
    EXPECT_EQ(calls.atan_ax, uint16_t(-3));
}

// The masks' routine copies the normal into its frame through ES := SS and
// leaves it so.
TYPED_TEST(M3dCells, FaceMasksLeaveEsAtSs) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    started(m);
    put(m, VEC, {0, 0x1000, 0});
    Fake& normal = m.fake(P::Rid::m3d_project32_setup);
    normal.action = [] { cpu_regs.AX = VEC; };
    cpu_regs.ES = 0x1234;
    CallResult r = m.call(P::Rid::m3d_transform32, {TRI, ANY, ALL});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.ES, r.regs.SS);
}

TYPED_TEST(M3dCells, FaceMasksOfWorkedAndRandomTriangles) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    started(m);
    struct Case {
        Vec p0, p1, p2;
        uint32_t any, all;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0xFFFE0001, 0x00000001},  // normal up
        {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, 0x0001FFFE, 0x00000002},  // normal down
        {{2, 2, 2}, {4, 4, 4}, {6, 6, 6}, 0, 0},                    // on a line
        {{0, 0, 256}, {0, 0, 0}, {0, 256, 0}, 0, 0},                // N.x = 10000h is stored as 0
    };
    for (const Case& c : cases) {
        put(m, TRI, c.p0);
        put(m, TRI + 6, c.p1);
        put(m, TRI + 12, c.p2);
        m.set_ds_dword(ANY, 0x5A5A5A5A);
        m.set_ds_dword(ALL, 0x5A5A5A5A);
        ASSERT_TRUE(m.call(P::Rid::m3d_transform32, {TRI, ANY, ALL}).returned);
        EXPECT_EQ(m.ds_dword(ANY), c.any) << std::hex << m.ds_dword(ANY);
        EXPECT_EQ(m.ds_dword(ALL), c.all) << std::hex << m.ds_dword(ALL);
    }
    const Table t = table_ref();
    std::mt19937 rng(4);
    for (int i = 0; i < 60; i++) {
        Vec p[3];
        for (Vec& v : p) v = {int16_t(rng() % 400 - 200), int16_t(rng() % 400 - 200), int16_t(rng() % 400 - 200)};
        Vec n = normal_ref(p[0], p[1], p[2]);
        double h = std::sqrt(double(n.x) * n.x + double(n.z) * n.z);
        if (std::abs(h - std::abs(n.y)) < 0.02 * (h + 1)) continue;  // too near the tilt for the length's precision
        for (int j = 0; j < 3; j++) put(m, uint16_t(TRI + 6 * j), p[j]);
        m.call(P::Rid::m3d_transform32, {TRI, ANY, ALL});
        auto [any, all] = masks_ref(t, n);
        ASSERT_EQ(m.ds_dword(ANY), any) << i;
        ASSERT_EQ(m.ds_dword(ALL), all) << i;
    }
}

// Cell 14 reaches entry 15, cell 15 the level and lower rows of entries 0 and 1.
TYPED_TEST(M3dCells, BandTestsTakeTheirCornersFromTheRightRows) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::rtl_lmul);
    GameMachine<P> m;
    put(m, VEC, {1, 0, 0});
    auto row = [&m](int k, int r, int32_t x) { m.set_ds_dword(uint16_t(P::ds::cell_direction_table + 36 * k + 12 * r), uint32_t(x)); };
    row(15, 0, 1);
    row(15, 1, 1);
    EXPECT_EQ(m.call(P::Rid::m3d_project32, {14, VEC}).regs.AX, 1);
    row(14, 0, 1);
    row(14, 1, 1);
    EXPECT_EQ(m.call(P::Rid::m3d_project32, {14, VEC}).regs.AX, 3);
    EXPECT_EQ(m.call(P::Rid::m3d_project32, {29, VEC}).regs.AX, 1);  // level rows of 14 and 15 only
    row(0, 0, 1);
    row(1, 0, 1);
    EXPECT_EQ(m.call(P::Rid::m3d_project32, {15, VEC}).regs.AX, 0);
    row(0, 1, 1);
    row(0, 2, 1);
    row(1, 1, 1);
    EXPECT_EQ(m.call(P::Rid::m3d_project32, {15, VEC}).regs.AX, 1);
    row(1, 2, 1);
    EXPECT_EQ(m.call(P::Rid::m3d_project32, {15, VEC}).regs.AX, 3);
    row(1, 2, -1);  // dot < 0
    EXPECT_EQ(m.call(P::Rid::m3d_project32, {15, VEC}).regs.AX, 1);
}

TYPED_TEST(M3dCells, CellOfADirection) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    started(m);
    const struct {
        Vec d;
        uint16_t cell;
    } cases[] = {
        {{0, 5, 0}, 31}, {{0, -5, 0}, 30}, {{0, 0, 0}, 0},  {{-5, 0, 0}, 0},   {{5, 0, 0}, 7},
        {{0, 0, -5}, 3}, {{0, 0, 5}, 11},  {{5, -1, 0}, 22}, {{0, 5, 5}, 11},  {{0, -5, 5}, 26},  // h = y: a band
        {{0, 6, 5}, 31},
    };
    for (auto c : cases) {
        put(m, VEC, c.d);
        CallResult r = m.call(P::Rid::m3d_bounds32, {VEC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.cell) << c.d.x << "," << c.d.y << "," << c.d.z;
    }
    // Unequal tilt values compare h x C1 with y x S1.
    m.set_ds_dword(P::ds::cell_tilt_cos_upper, 100);
    m.set_ds_dword(P::ds::cell_tilt_sin_upper, 300);
    put(m, VEC, {0, 5, 14});  // 1400 < 1500: steep
    EXPECT_EQ(m.call(P::Rid::m3d_bounds32, {VEC}).regs.AX, 31);
    put(m, VEC, {0, 5, 15});  // 1500 = 1500: not steep
    EXPECT_EQ(m.call(P::Rid::m3d_bounds32, {VEC}).regs.AX, 11);
}

// The sector's ten one-bit shifts each pass a poll point, and so does the
// compare that finds a direction steep in the multiplying branch; a steep
// direction with equal tilt words returns with none of those. The length
// across the floor (x 0 in every case) takes the cosine, whose jump back
// into the sine's body polls once more.
TYPED_TEST(M3dCells, CellPollsAtEachShiftAndAtTheSteepCompare) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    const struct {
        bool equal_tilts;
        Vec d;
        uint16_t cell;
        int polls;
    } cases[] = {
        {true, {0, 5, 0}, 31, 1}, {true, {0, 5, 5}, 11, 11}, {false, {0, 5, 14}, 31, 2}, {false, {0, 5, 15}, 11, 11},
    };
    for (auto c : cases) {
        GameMachine<P> m;
        started(m);
        if (!c.equal_tilts) {
            m.set_ds_dword(P::ds::cell_tilt_cos_upper, 100);
            m.set_ds_dword(P::ds::cell_tilt_sin_upper, 300);
        }
        put(m, VEC, c.d);
        cpu_countdown = 100000;
        CallResult r = m.call(P::Rid::m3d_bounds32, {VEC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.cell) << c.d.y << "," << c.d.z;
        EXPECT_EQ(100000 - cpu_countdown, c.polls) << c.equal_tilts << " " << c.d.y << "," << c.d.z;
    }
}

// Each of the sector's ten shift steps is charged before its poll: every
// poll of the tail follows a block of its own.
std::vector<int64_t>* g_countdowns = nullptr;
void (*g_fixture_insn)(uint16_t) = nullptr;
void note_countdown(uint16_t ip) {
    g_countdowns->push_back(cpu_countdown);
    if (g_fixture_insn) g_fixture_insn(ip);
}
TYPED_TEST(M3dCells, CellChargesEachShiftStep) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    started(m);
    put(m, VEC, {0, 5, 5});
    std::vector<int64_t> seen;
    g_countdowns = &seen;
    g_fixture_insn = cpu_insn_hook, cpu_insn_hook = note_countdown;
    cpu_countdown = 100000;
    CallResult r = m.call(P::Rid::m3d_bounds32, {VEC});
    cpu_insn_hook = g_fixture_insn;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 11);
    const int64_t end = cpu_countdown;
    for (int64_t v = end + 1; v <= end + 10; v++)
        EXPECT_NE(std::find(seen.begin(), seen.end(), v), seen.end()) << "no block before the poll at " << v - end;
}

}  // namespace
