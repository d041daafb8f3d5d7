// The 3D projection: the set-up from angles or degrees over a
// synthetic sine table, the origin's move, and the projection of points
// against a 64-bit reference with its clamps (8000h, 7D00h, 8300h).
#include <numbers>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GeoSetProjection, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoProjectPoint, Vga, Ega, Tandy, Cga);

constexpr uint16_t SRC = 0x2000, DST = 0x2010;  // the test's own place

int w(int v) { return v & 0xFFFF; }

// The run-time stop's line for a divide error at `ip` in the code segment of
// routine `in`.
template <class P>
std::string divide_error_at(typename P::Rid in, uint16_t ip) {
    char line[48];
    std::snprintf(line, sizeof line, "rekode: divide error at %04X:%04X\n", GameMachine<P>::far_to(in).seg, ip);
    return line;
}

struct State {
    uint16_t hw, hh, ox, oy, cx, cy, sx, sy, ax, ay;
    friend bool operator==(const State&, const State&) = default;
};
template <class P>
State state(GameMachine<P>& m) {
    return {m.ds_word(P::ds::half_width), m.ds_word(P::ds::half_height), m.ds_word(P::ds::origin_x), m.ds_word(P::ds::origin_y),
            m.ds_word(P::ds::centre_x),   m.ds_word(P::ds::centre_y),    m.ds_word(P::ds::scale_x),  m.ds_word(P::ds::scale_y),
            m.ds_word(P::ds::angle_x),    m.ds_word(P::ds::angle_y)};
}

uint16_t atan2_steps(double y, double x) { return uint16_t(std::lround(std::atan2(y, x) * geo_tables::STEPS_PER_RADIAN)); }

TYPED_TEST(GeoSetProjection, AQuarterTurnViewOfTheScreen) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    ASSERT_TRUE(m.call(P::Rid::geo_set_projection, {128, 0, 320, 200}).returned);
    State s = state(m);
    EXPECT_EQ(s.hw, 160);
    EXPECT_EQ(s.hh, 100);
    EXPECT_EQ(s.cx, 160);
    EXPECT_EQ(s.cy, 100);
    EXPECT_EQ(s.sx, 160);  // sine and cosine of 128 read the same entry
    EXPECT_EQ(s.sy, 130);  // 13/16 of it
    EXPECT_EQ(s.ax, 128);
    EXPECT_NEAR(s.ay, atan2_steps(130, 100), 1);
    EXPECT_EQ(s.ay, m.call(P::Rid::geo_atan2, {130, 100}).regs.AX);

    // from degrees: the same state; other angles as 1024 steps
    GameMachine<P> d;
    geo_tables::write<P>(d);
    ASSERT_TRUE(d.call(P::Rid::geo_set_projection_angles, {45, 0, 320, 200}).returned);
    EXPECT_EQ(state(d), s);
    for (auto [deg, steps] : {std::pair{60, 170}, {30, 85}, {90, 256}, {1, 2}, {11519, 32765}}) {
        d.call(P::Rid::geo_set_projection_angles, {deg, 45, 320, 200});
        EXPECT_EQ(d.ds_word(P::ds::angle_x), steps) << deg;
        EXPECT_EQ(d.ds_word(P::ds::angle_y), 128) << deg;
    }
}

TYPED_TEST(GeoSetProjection, ScalesFollowTheHalfAnglesAndTheOriginStays) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.set_ds_word(P::ds::origin_x, 10);
    m.set_ds_word(P::ds::origin_y, w(-4));
    struct Case {
        int h, v, width, height;
    };
    for (Case c : {Case{100, 80, 320, 200}, Case{200, 150, 256, 128}, Case{64, 40, 321, 201}, Case{256, 256, 64, 64}}) {
        ASSERT_TRUE(m.call(P::Rid::geo_set_projection, {c.h, c.v, c.width, c.height}).returned);
        State s = state(m);
        EXPECT_EQ(s.hw, c.width / 2);
        EXPECT_EQ(s.hh, c.height / 2);
        EXPECT_EQ(s.ox, 10);
        EXPECT_EQ(s.cx, 10 + c.width / 2);
        EXPECT_EQ(s.cy, w(-4 + c.height / 2));
        EXPECT_EQ(s.ax, c.h);
        EXPECT_EQ(s.ay, c.v);
        double sx = (c.width / 2) / std::tan(c.h * std::numbers::pi / 512), sy = (c.height / 2) / std::tan(c.v * std::numbers::pi / 512);
        EXPECT_NEAR(s.sx, sx, sx * 0.002 + 1) << c.h;
        EXPECT_NEAR(s.sy, sy, sy * 0.002 + 1) << c.v;
    }
    // the origin moves the centre with it
    ASSERT_TRUE(m.call(P::Rid::geo_set_projection, {128, 0, 320, 200}).returned);
    m.call(P::Rid::geo_set_projection_origin, {0, 0});
    EXPECT_EQ(m.ds_word(P::ds::centre_x), 160);
    EXPECT_EQ(m.ds_word(P::ds::centre_y), 100);
    const uint64_t start = cpu_cycles;
    const CallResult moved = m.call(P::Rid::geo_set_projection_origin, {w(-20), w(-100)});
    EXPECT_EQ(cpu_cycles - start, 12u) << "the frame and the two loads, stores and additions";
    EXPECT_EQ(moved.regs.AX, 0) << "AX = the centre's y";
    EXPECT_EQ(moved.regs.ZF, 1) << "the flags of the y addition";
    EXPECT_EQ(moved.regs.CF, 1);
    EXPECT_EQ(m.call(P::Rid::geo_set_projection_origin, {w(-20), 30}).regs.AX, 130) << "AX = the centre's y";
    EXPECT_EQ(m.ds_word(P::ds::origin_x), w(-20));
    EXPECT_EQ(m.ds_word(P::ds::centre_x), 140);
    EXPECT_EQ(m.ds_word(P::ds::centre_y), 130);
}

// The origin's twelve: x loaded, stored, its half size added and the
// centre stored, and only then y, with its own half size. Letters: x y the
// arguments, W H the half width and height.
TYPED_TEST(GeoSetProjection, TheOriginTakesXWithItsHalfWidthBeforeY) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    const std::pair<uint32_t, char> names[] = {{top - 4, 'x'}, {top - 2, 'y'}, {cpu_linear(P::dgroup, P::ds::half_width), 'W'},
                                               {cpu_linear(P::dgroup, P::ds::half_height), 'H'}};
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::geo_set_projection_origin, {10, 20}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [at, k] : names)
            if (r.linear == at) letters += k;
    EXPECT_EQ(letters, "xWyH");
}

// The tail pushes each angle from its word for the cosine and again for the
// sine, and multiplies the cosine by the half size's word; a vertical angle
// of 0 pushes the half height from its word for the arctangent. Letters: a
// b the two angles, W H the half width and height, read after the stores.
TYPED_TEST(GeoSetProjection, TheTailPushesEachAngleFromItsWordForBothCalls) {
    using P = TypeParam;
    const struct {
        uint16_t v;
        const char* letters;
    } cases[] = {{64, "aWabbHb"}, {0, "aWabH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        GameMachine<P> m;
        geo_tables::write<P>(m);
        const std::pair<uint32_t, char> names[] = {
            {cpu_linear(P::dgroup, P::ds::angle_x), 'a'}, {cpu_linear(P::dgroup, P::ds::angle_y), 'b'},
            {cpu_linear(P::dgroup, P::ds::half_width), 'W'}, {cpu_linear(P::dgroup, P::ds::half_height), 'H'}};
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::geo_set_projection, {128, c.v, 320, 200}).returned);
        std::string letters;
        for (const ReadSeen& r : log.all())
            for (const auto& [at, k] : names)
                if (r.linear == at) letters += k;
        EXPECT_EQ(letters, c.letters);
    }
}

TYPED_TEST(GeoSetProjection, DivisionsThatCannotBeDoneStopTheRun) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        int a, b;
        uint16_t at;
    };
    const Case cases[] = {
        {P::Rid::geo_set_projection, 0, 0, 0x99},         // sine 0
        {P::Rid::geo_set_projection, 511, 0, 0x99},       // cosine negative: the quotient does not fit
        {P::Rid::geo_set_projection, 128, 512, 0xCC},     // vertical sine 0
        {P::Rid::geo_set_projection_angles, 11520, 45, 0x30},
        {P::Rid::geo_set_projection_angles, -1, 45, 0x30},
        {P::Rid::geo_set_projection_angles, 45, 20000, 0x4E},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(m.call(c.id, {w(c.a), w(c.b), 320, 200}).stopped) << c.a << " " << c.b;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), divide_error_at<P>(c.id, geo_tables::past<P>(P::Rid::geo_set_projection, c.at)));
    }
}

// Both entries save SI, then DI, below the caller's BP and give them back,
// on the path that derives the vertical scale and on the one that divides.
TYPED_TEST(GeoSetProjection, TheEntriesSaveSiThenDi) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    for (typename P::Rid id : {P::Rid::geo_set_projection, P::Rid::geo_set_projection_angles})
        for (int v : {0, 45}) {
            SCOPED_TRACE(routine_name<P>(id) + " " + std::to_string(v));
            GameMachine<P> m;
            geo_tables::write<P>(m);
            mark_si_di();
            CallResult r = m.call(id, {45, v, 320, 200});
            ASSERT_TRUE(r.returned);
            expect_si_di_kept(r, uint16_t(BP - 2), uint16_t(BP - 4));
        }
}

// Both entries run into the shared tail 55h past the set-up entry (2AFC:34AE
// in the MCGA/VGA program, 2AF7:3518, 2ADC:34D8, 2AEC:351C), which charges
// its first block of ten at its own place.
TYPED_TEST(GeoSetProjection, TheSharedTailChargesAtItsOwnPlace) {
    using P = TypeParam;
    const uint16_t tail = uint16_t(GameMachine<P>::far_to(P::Rid::geo_set_projection).off + 0x55);
    for (typename P::Rid id : {P::Rid::geo_set_projection, P::Rid::geo_set_projection_angles}) {
        SCOPED_TRACE(routine_name<P>(id));
        GameMachine<P> m;
        geo_tables::write<P>(m);
        EntryCharge charge;
        ASSERT_TRUE(m.call(id, {45, 45, 320, 200}).returned);
        EXPECT_EQ(charge.block_at(tail), 10u);
    }
}

// A whole set-up's charge: the angles' entry its frame, the two angles'
// stores and the jump (nine), the degrees' entry its frame and each
// conversion with its halving and store; the tail its ten, each call's
// push, PUSH CS and CALL, the product kept across the sine and brought
// back for the DIV, the scale's store and the vertical test, then the
// second quotient or the 13/16 and the arctangent, and the way out. The
// sine's, cosine's and arctangent's own are in the sums (16 for a cosine
// of 128 or 64, 13 for their sines, 30 for the arctangent of (130, 100)).
TYPED_TEST(GeoSetProjection, EachWayChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        bool degrees;
        uint16_t h, v;
        uint64_t cycles;
    };
    const Case cases[] = {
        {false, 128, 0, 9 + 10 + 3 + 16 + 7 + 13 + 5 + 3 + 12 + 30 + 6},
        {false, 128, 64, 9 + 10 + 3 + 16 + 7 + 13 + 5 + 3 + 3 + 16 + 7 + 13 + 5 + 5},
        {true, 45, 0, 4 + 2 * (12 + 2) + 10 + 3 + 16 + 7 + 13 + 5 + 3 + 12 + 30 + 6},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.degrees ? P::Rid::geo_set_projection_angles : P::Rid::geo_set_projection,
                           {c.h, c.v, 320, 200}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << c.h << ", " << c.v << (c.degrees ? " degrees" : "");
    }
}

struct Point {
    uint16_t x, y;
    friend bool operator==(const Point&, const Point&) = default;
};

// One screen coordinate from its meaning: the distance from the axis is
// |c| x scale / z; far beyond (|c| x scale / 8000h at or past z) or past the
// 16-bit range once the centre is added, the marker of its side.
int16_t coordinate_ref(int16_t c, int16_t z, uint16_t scale, int16_t centre, bool down) {
    uint64_t mag = c < 0 ? uint64_t(-int32_t(c)) : uint64_t(c);
    uint64_t p = mag * scale;
    bool towards_plus = (c >= 0) != down;  // screen direction of the offset
    if (int16_t(uint16_t(p >> 15)) >= z) return towards_plus ? 32000 : -32000;
    int64_t s = centre + (towards_plus ? 1 : -1) * int64_t(p / uint64_t(z));
    if (s > 32767) return 32000;
    if (s < -32768) return -32000;
    return int16_t(s);
}

template <class P>
Point project(GameMachine<P>& m, int x, int y, int z) {
    m.set_ds_word(SRC, w(x));
    m.set_ds_word(SRC + 2, w(y));
    m.set_ds_word(SRC + 4, w(z));
    CallResult r = m.call(P::Rid::geo_project_point, {SRC, DST});
    EXPECT_TRUE(r.returned);
    return {m.ds_word(DST), m.ds_word(DST + 2)};
}

template <class P>
void view(GameMachine<P>& m, uint16_t sx, int cx, uint16_t sy, int cy) {
    m.set_ds_word(P::ds::scale_x, sx);
    m.set_ds_word(P::ds::centre_x, w(cx));
    m.set_ds_word(P::ds::scale_y, sy);
    m.set_ds_word(P::ds::centre_y, w(cy));
}

TYPED_TEST(GeoProjectPoint, WorkedPointsMarkersAndClamps) {
    using P = TypeParam;
    GameMachine<P> m;
    view(m, 160, 160, 130, 100);
    struct Case {
        int x, y, z;
        Point out;
    };
    const Case cases[] = {
        {10, 0, 100, {176, 100}},        {-10, -10, 100, {144, 113}},   {5, 5, 0, {0x8000, 0x8000}},
        {5, 5, -5, {0x8000, 0x8000}},    {0, 0, -32768, {0x8000, 0x8000}},
        {30000, 0, 1, {0x7D00, 100}},    {-30000, 0, 1, {0x8300, 100}}, {0, 30000, 1, {160, 0x8300}},
        {0, -30000, 1, {160, 0x7D00}},   {-32768, 0, 32767, {0, 100}},
    };
    for (const Case& c : cases) EXPECT_EQ(project(m, c.x, c.y, c.z), c.out) << c.x << ", " << c.y << ", " << c.z;
    // a centre near the edge: the sum overflows and takes the marker of its sign
    view(m, 160, 32000, 130, -32000);
    EXPECT_EQ(project(m, 1000, 0, 10), (Point{0x7D00, 0x8300}));
    EXPECT_EQ(project(m, 0, 1000, 10), (Point{32000, 0x8300}));
    EXPECT_EQ(project(m, 0, -1000, 10), (Point{32000, uint16_t(-32000 + 13000)}));
}

// Every way out runs the frame's nine up to the split on z (PUSH BP, MOV
// BP,SP, the two pushes, the two pointers, z and its test and jump) and
// ends in POP DI, POP SI, POP BP, RETF; a projected point's way stores out
// y just before them, and out x once between its two parts.
TYPED_TEST(GeoProjectPoint, EveryWayOutChargesTheFrameAndItsExit) {
    using P = TypeParam;
    struct Case {
        const char* what;
        int x, y, z;
    };
    const Case cases[] = {{"behind", 5, 5, 0}, {"stored", 10, -10, 100}, {"clamped", 30000, -30000, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        view(m, 160, 160, 130, 100);
        EntryCharge charge;
        project(m, c.x, c.y, c.z);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), 3u) << c.what;
        EXPECT_EQ(got.front(), 9u) << c.what;
        EXPECT_EQ(got.back(), 4u) << c.what;
        if (c.z <= 0) {
            EXPECT_EQ(got, (std::vector<uint64_t>{9, 4, 4})) << "the marker, its two stores and the JMP past the projection";
        } else {
            EXPECT_EQ(got[got.size() - 2], 1u) << c.what << ": the store of out y";
            EXPECT_EQ(std::count(got.begin() + 1, got.end() - 2, uint64_t(1)), 1) << c.what << ": the store of out x";
        }
    }
}

// Each coordinate's way charges its steps by its path: the load, OR and JS,
// a negative coordinate's NEG, the MUL, the four of the product shifted
// into BX, the CMP and its jump (10, or 11); then the clamp's MOV (1), or
// the DIV, the quotient's NEG where it is taken off the centre (x below 0,
// y at or above it), the ADD and the JO (3 or 4); an overflow's 2; the
// store 1. Of the two clamp values' MOVs one runs on into the store and
// the other, 8300h's, jumps to it (1 more), from a clamp or an overflow.
TYPED_TEST(GeoProjectPoint, EachCoordinatesPathChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* what;
        int centre_x, x, y, z;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {"x and y at or above 0, divided", 160, 10, 10, 100, {9, 13, 1, 14, 1, 4}},
        {"x and y below 0, divided", 160, -10, -10, 100, {9, 15, 1, 14, 1, 4}},
        {"x clamped at or above 0, y below 0", 160, 30000, -30000, 1, {9, 11, 1, 12, 1, 4}},
        {"x clamped below 0, y at or above 0", 160, -30000, 30000, 1, {9, 13, 1, 12, 1, 4}},
        {"x's sum overflowing", 32000, 1000, 0, 10, {9, 13, 2, 1, 14, 1, 4}},
        {"x's sum overflowing below", -32000, -1000, 0, 10, {9, 15, 3, 1, 14, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        view(m, 160, c.centre_x, 130, 100);
        EntryCharge charge;
        project(m, c.x, c.y, c.z);
        EXPECT_EQ(charge.charges(), c.want);
    }
}

TYPED_TEST(GeoProjectPoint, RandomPointsAgainstTheReference) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(31);
    for (int n = 0; n < 1500; n++) {
        uint16_t sx = uint16_t(rng() % 0x8000), sy = uint16_t(rng() % 0x8000);
        int cx = int(rng() % 65536) - 32768, cy = int(rng() % 65536) - 32768;
        if (n % 2) cx = int(rng() % 640) - 160, cy = int(rng() % 400) - 100;
        view(m, sx, cx, sy, cy);
        int x = int(rng() % 65536) - 32768, y = int(rng() % 65536) - 32768, z = int(rng() % 65536) - 32768;
        if (n % 3 == 0) x >>= rng() % 16, y >>= rng() % 16, z = 1 + int(rng() % 2000);
        Point got = project(m, x, y, z);
        Point want = z <= 0 ? Point{0x8000, 0x8000}
                            : Point{uint16_t(coordinate_ref(int16_t(x), int16_t(z), sx, int16_t(cx), false)),
                                    uint16_t(coordinate_ref(int16_t(y), int16_t(z), sy, int16_t(cy), true))};
        ASSERT_EQ(got, want) << "(" << x << ", " << y << ", " << z << ") scales " << sx << ", " << sy << " centre "
                             << cx << ", " << cy;
    }
}

// The clamp's comparison is signed: with a scale of 8000h or more a far
// coordinate passes it and the division does not fit. Each of the four
// divisions (x or y, either sign) stops the run at its place: `place` of
// its distance past the routine's entry.
template <class P, class Place>
void divide_error_stops(Place place) {
    struct Case {
        int x, y;
        uint16_t distance;
    };
    const Case cases[] = {{0x7FFF, 0, 0x29}, {-0x7FFF, 0, 0x49}, {0, 0x7FFF, 0x8C}, {0, -0x7FFF, 0xB0}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        view(m, 0xFFFF, 160, 0xFFFF, 100);
        testing::internal::CaptureStderr();
        m.set_ds_word(SRC, uint16_t(w(c.x)));
        m.set_ds_word(SRC + 2, uint16_t(w(c.y)));
        m.set_ds_word(SRC + 4, 1);
        EXPECT_TRUE(m.call(P::Rid::geo_project_point, {SRC, DST}).stopped) << c.x << " " << c.y;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), divide_error_at<P>(P::Rid::geo_project_point, place(c.distance)))
            << c.x << " " << c.y;
    }
}

// The programs whose four division places are known.
JABWELL_PROGRAMS(GeoProjectDivisions, Ega, Tandy, Cga);

TYPED_TEST(GeoProjectDivisions, AScaleAboveTheSignedRangeCanReachTheDivideErrorStop) {
    using P = TypeParam;
    divide_error_stops<P>([](uint16_t d) { return geo_tables::past<P>(P::Rid::geo_project_point, d); });
}

// The MCGA/VGA program's division places are not known: each reports the
// routine's entry.
TEST(GeoProjectPointVga, EachDivideErrorReportsTheEntry) {
    divide_error_stops<Vga>([](uint16_t) { return GameMachine<Vga>::far_to(Vga::Rid::geo_project_point).off; });
}

TYPED_TEST(GeoProjectPoint, ResultOverItsOwnSource) {
    using P = TypeParam;
    GameMachine<P> m;
    view(m, 160, 160, 130, 100);
    m.set_ds_word(SRC, w(-10));
    m.set_ds_word(SRC + 2, w(-10));
    m.set_ds_word(SRC + 4, 100);
    m.call(P::Rid::geo_project_point, {SRC, SRC});
    EXPECT_EQ(m.ds_word(SRC), 144);
    EXPECT_EQ(m.ds_word(SRC + 2), 113);
}

// The registers left: CX the depth, AX the last word stored, BX the last
// product shifted right 15 places; and out.x is stored before p.y is read.
TYPED_TEST(GeoProjectPoint, RegistersLeftAndTheOrderOfTheWords) {
    using P = TypeParam;
    struct Case {
        int x, y, z;
        uint16_t ax, bx;
    };
    // (0, 30000, 1): 30000 x 130 >> 15 = 119, the clamp; (-10, -10, 100): 1300 >> 15 = 0.
    const Case cases[] = {{-10, -10, 100, 113, 0}, {0, 30000, 1, 0x8300, 119}, {5, 5, -5, 0x8000, 0x5A5A},
                          {5, 5, 0, 0x8000, 0x5A5A}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        view(m, 160, 160, 130, 100);
        m.set_ds_word(SRC, w(c.x));
        m.set_ds_word(SRC + 2, w(c.y));
        m.set_ds_word(SRC + 4, w(c.z));
        cpu_regs.BX = 0x5A5A, cpu_regs.CX = 0xC3C3;
        CallResult r = m.call(P::Rid::geo_project_point, {SRC, DST});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax) << c.x << ", " << c.y << ", " << c.z;
        EXPECT_EQ(r.regs.BX, c.bx) << c.x << ", " << c.y << ", " << c.z;
        EXPECT_EQ(r.regs.CX, w(c.z)) << c.x << ", " << c.y << ", " << c.z;
    }
    // out one word past p: out.x lands on p.y before p.y is read.
    GameMachine<P> m;
    view(m, 160, 160, 130, 100);
    m.set_ds_word(SRC, 10);
    m.set_ds_word(SRC + 2, 0);
    m.set_ds_word(SRC + 4, 100);
    m.call(P::Rid::geo_project_point, {SRC, SRC + 2});
    EXPECT_EQ(m.ds_word(SRC + 2), 176);
    EXPECT_EQ(m.ds_word(SRC + 4), w(100 - 176 * 130 / 100));
}

// The words read, in their order, with the data segment's copy at A000h
// under the read watch: z, x, the scale, the centre only after the division
// (a clamped coordinate never reads it), then y likewise.
TYPED_TEST(GeoProjectPoint, TheWordsReadInTheirOrder) {
    using P = TypeParam;
    const uint16_t sx = P::ds::scale_x, cx = P::ds::centre_x, sy = P::ds::scale_y, cy = P::ds::centre_y;
    struct Case {
        int x, y, z;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {-10, -10, 100, {SRC + 4, SRC, sx, cx, SRC + 2, sy, cy}},
        {30000, 10, 1, {SRC + 4, SRC, sx, SRC + 2, sy, cy}},   // x clamped
        {10, -30000, 1, {SRC + 4, SRC, sx, cx, SRC + 2, sy}},  // y clamped
        {5, 5, 0, {SRC + 4}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        view(m, 160, 160, 130, 100);
        m.set_ds_word(SRC, w(c.x));
        m.set_ds_word(SRC + 2, w(c.y));
        m.set_ds_word(SRC + 4, w(c.z));
        const std::vector<uint16_t> reads =
            data_segment_reads(P::dgroup, [&] { ASSERT_TRUE(m.call(P::Rid::geo_project_point, {SRC, DST}).returned); });
        std::vector<uint16_t> want;
        for (uint16_t at : c.words) want.push_back(at), want.push_back(uint16_t(at + 1));
        EXPECT_EQ(reads, want) << c.x << ", " << c.y << ", " << c.z;
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

TYPED_TEST(GeoProjectPoint, TheClampStartsWhereTheScaledCoordinateReachesTheDepth) {
    // With a scale of 4000h, |c| x scale / 8000h is |c| / 2: it reaches the
    // depth z at |c| = 2z, where the quotient would be 8000h, and the point
    // takes its side's marker; one less still divides (8000h - 4000h / z).
    using P = TypeParam;
    GameMachine<P> m;
    view(m, 0x4000, 0, 0x4000, 0);
    for (int z : {100, 1000, 16000})
        for (int c : {2 * z - 2, 2 * z - 1, 2 * z, 2 * z + 1})
            for (int sign : {1, -1}) {
                const bool clamped = c >= 2 * z;
                const int q = int(int64_t(c) * 0x4000 / z);
                const uint16_t right = clamped ? (sign > 0 ? 0x7D00 : 0x8300) : uint16_t(sign * q);
                const uint16_t up = clamped ? (sign > 0 ? 0x8300 : 0x7D00) : uint16_t(-sign * q);
                EXPECT_EQ(project(m, sign * c, 0, z), (Point{right, 0})) << "x " << sign * c << " at depth " << z;
                EXPECT_EQ(project(m, 0, sign * c, z), (Point{0, up})) << "y " << sign * c << " at depth " << z;
            }
}

}  // namespace JABWELL_TEST_ID
