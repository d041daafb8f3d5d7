// Q14 arithmetic and angles against 64-bit integer and floating-point
// references, over synthetic sine and arctangent tables.
#include <numbers>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/saved_si_di.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GeoFixmul, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoSin, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoAtan2, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoVectorLength, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoUdiv32, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoScaleByFocalX, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(GeoOneLiners, Vga, Ega, Tandy, Cga);

int w(int v) { return v & 0xFFFF; }

uint16_t fixmul_ref(int16_t a, int16_t b) { return uint16_t((int64_t(a) * b + 0x2000) >> 14); }

// The run-time stop's line for a divide error at `ip` in the code segment of
// routine `in`.
template <class P>
std::string divide_error_at(typename P::Rid in, uint16_t ip) {
    char line[48];
    std::snprintf(line, sizeof line, "rekode: divide error at %04X:%04X\n", GameMachine<P>::far_to(in).seg, ip);
    return line;
}

TYPED_TEST(GeoFixmul, WorkedExamplesAndRandomOperands) {
    using P = TypeParam;
    struct Case {
        uint16_t a, b, out;
    };
    const Case cases[] = {
        {0x4000, 0x4000, 0x4000}, {0x2000, 0x2000, 0x1000}, {0xC000, 0x4000, 0xC000}, {1, 0x2000, 1},
        {0xFFFF, 0x2000, 0},      {3, 0x2000, 2},           {0xFFFD, 0x2000, 0xFFFF}, {0x8000, 0x8000, 0},
        {0x7FFF, 0x7FFF, 0xFFFC}, {0x8000, 0x7FFF, 0x0002}, {0, 0x8000, 0},
    };
    GameMachine<P> m;
    for (const Case& c : cases) {
        ASSERT_EQ(fixmul_ref(int16_t(c.a), int16_t(c.b)), c.out) << "table row " << c.a << " x " << c.b;
        cpu_regs.BX = 0x5A5A;
        CallResult r = m.call(P::Rid::geo_fixmul, {c.a, c.b});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.out) << std::hex << c.a << " x " << c.b;
        EXPECT_EQ(r.regs.DX, c.out);
        EXPECT_EQ(r.regs.BX, 0x5A5A);
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; i++) {
        uint16_t a = uint16_t(rng()), b = uint16_t(rng());
        CallResult r = m.call(P::Rid::geo_fixmul, {a, b});
        ASSERT_EQ(r.regs.AX, fixmul_ref(int16_t(a), int16_t(b))) << std::hex << a << " x " << b;
        ASSERT_EQ(r.regs.DX, r.regs.AX);
    }
}

// The cheats rewrite the first argument from the trace hook at the entry
// (the word at SS:SP+4); the product must follow.
TYPED_TEST(GeoFixmul, ReadsItsArgumentsAfterTheEntryIsReported) {
    using P = TypeParam;
    GameMachine<P> m;
    cpu_trace_hook = [](uint32_t id) {
        if (id == Here<P>::id_of(P::Rid::geo_fixmul)) cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4), 0);
    };
    CallResult r = m.call(P::Rid::geo_fixmul, {0x4000, 0x3000});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(r.regs.DX, 0);
}

// While no instrument looks on, callers run geo_fixmul's steps in line (the
// kit's leaf call); the machine must go through the same states as with the
// call through the table, which the fixture's instruments make it take: the
// registers and flags after each product, the cycles, every byte of memory.
// The last products are taken with SP too low for the words to be stored
// at once, where the call goes through the table either way.
template <class P>
struct LeafCaller {
    static inline std::vector<RegisterBlock> after;
    static void body() {
        Here<P> R{P::Rid::game_null_hotkey};
        const uint16_t operands[][2] = {{0x4000, 0x3000}, {0xC000, 0x4000}, {3, 0x2000},
                                        {0x8000, 0x8000}, {0x7FFF, 0x7FFF}, {0xFFFD, 0x2000}};
        for (const auto& op : operands) {
            R.block(1);
            fixmul(R, op[0], op[1], Ip{0x0123});
            after.push_back(cpu_regs);
        }
        const uint16_t sp = cpu_regs.SP;
        cpu_regs.SP = 8;
        fixmul(R, 0x1234, 0x5678);
        after.push_back(cpu_regs);
        cpu_regs.SP = sp;
        R.ret_far();
    }
};

// A caller's body (Caller::body, recording Caller::after) run once with the
// fixture's instruments on, which send every call through the table, and
// once with none: the registers after each call, the cycles and every byte
// of memory must be the same.
template <class P, class Caller>
std::vector<RegisterBlock> expect_in_line_as_through_the_table() {
    struct End {
        std::vector<RegisterBlock> after;
        uint64_t cycles;
        std::vector<uint8_t> memory;
    };
    auto run = [](bool instruments) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.install(P::Rid::game_null_hotkey, Caller::body);
        Caller::after.clear();
        cpu_regs.BP = 0x1357;
        cpu_flags_set(0x08D5);
        if (!instruments) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        EXPECT_TRUE(m.call(P::Rid::game_null_hotkey).returned);
        return End{Caller::after, cpu_cycles, std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE)};
    };
    const End a = run(true), b = run(false);
    EXPECT_TRUE(b.after == a.after);
    EXPECT_EQ(b.cycles, a.cycles);
    EXPECT_TRUE(b.memory == a.memory);
    return a.after;
}

TYPED_TEST(GeoFixmul, InLineCallsEndAsCallsThroughTheTable) {
    using P = TypeParam;
    const std::vector<RegisterBlock> after = expect_in_line_as_through_the_table<P, LeafCaller<P>>();
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[0].AX, 0x3000);
}

// The product's 26 bytes: the frame, the two loads and IMUL (4); two
// SHL/RCL pairs, the SHL that puts bit 13 in the carry, ADC DX,0, MOV AX,DX,
// POP BP and RETF (9). A caller that runs the steps in line (no instrument
// on) is charged the same 13 for each product beside its own steps.
template <class P>
struct ChargedCaller {
    static void body() {
        Here<P> R{P::Rid::game_null_hotkey};
        R.block(1);
        fixmul(R, 0x4000, 0x3000, Ip{0x0123});
        R.block(1);
        fixmul(R, 0xFFFD, 0x2000, Ip{0x0123});
        R.ret_far();
    }
};

TYPED_TEST(GeoFixmul, ChargesThirteenCalledOrInLine) {
    using P = TypeParam;
    for (bool in_line : {false, true}) {
        SCOPED_TRACE(in_line ? "in line at a caller" : "called through the table");
        GameMachine<P> m;
        m.install(P::Rid::game_null_hotkey, ChargedCaller<P>::body);
        if (in_line) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        const uint64_t start = cpu_cycles;
        CallResult r = in_line ? m.call(P::Rid::game_null_hotkey) : m.call(P::Rid::geo_fixmul, {0x4000, 0x3000});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, in_line ? 2u * (1u + 13u) : 13u);
        EXPECT_EQ(r.regs.AX, in_line ? 0xFFFF : 0x3000);
    }
}

// Runs `each(i)` for i in 0..count-1 inside one routine call, so that a sweep
// over many arguments costs one fixture run.
template <class P>
struct Sweep {
    static inline std::vector<uint16_t> ax, bx;
    static inline typename P::Rid id;
    static void body() {
        Here<P> R{P::Rid::game_null_hotkey};
        for (uint32_t a = 0; a < 0x10000; a++) {
            R.call_far(id, uint16_t(a));
            ax[a] = cpu_regs.AX;
            bx[a] = cpu_regs.BX;
        }
        R.ret_far();
    }
    static void run(GameMachine<P>& m, typename P::Rid which) {
        ax.assign(0x10000, 0);
        bx.assign(0x10000, 0);
        id = which;
        m.install(P::Rid::game_null_hotkey, body);
        m.budget = 200'000'000;
        ASSERT_TRUE(m.call(P::Rid::game_null_hotkey).returned);
    }
};

TYPED_TEST(GeoSin, EveryAngleWordFoldsIntoTheQuarterTable) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    Sweep<P>::run(m, P::Rid::geo_sin);
    std::vector<uint16_t> sine = Sweep<P>::ax, index2 = Sweep<P>::bx;
    Sweep<P>::run(m, P::Rid::geo_cos);
    std::vector<uint16_t> cosine = Sweep<P>::ax;
    for (uint32_t a = 0; a < 0x10000; a++) {
        int16_t s = int16_t(sine[a]);
        double exact = 16384.0 * std::sin(int16_t(a) * std::numbers::pi / 512.0);
        ASSERT_LE(std::fabs(s - exact), 0.5 + 1e-9) << "sin " << a;
        ASSERT_EQ(sine[(a + 512) & 0xFFFF], uint16_t(-s)) << "odd over a half turn " << a;
        ASSERT_EQ(sine[(512 - a) & 0xFFFF], sine[a]) << "mirror about the quarter turn " << a;
        ASSERT_EQ(sine[a], sine[(a + 1024) & 0xFFFF]) << "period " << a;
        ASSERT_EQ(cosine[a], sine[(a + 256) & 0xFFFF]) << "cos " << a;
        ASSERT_EQ(index2[a] % 2, 0);
        ASSERT_LE(index2[a], 512);
        ASSERT_EQ(m.word(P::dgroup, uint16_t(P::ds::geo_sine_table + index2[a])), uint16_t(int16_t(a & 0x200 ? -s : s))) << a;
    }
}

// The sine, cosine, arctangent and vector length in line (the kit's leaf
// calls) against the calls through the table, as the Q14 product is
// checked above: the registers and flags after each (the negative quadrants
// and the divisions set them), the cycles and memory. The last calls are
// taken with SP too low for the words to be stored at once.
template <class P>
struct SineCaller {
    static inline std::vector<RegisterBlock> after;
    static void body() {
        Here<P> R{P::Rid::game_null_hotkey};
        for (uint16_t angle : {0, 100, 256, 300, 512, 700, 768, 1000, 0x8123, 0xFFFF}) {
            R.block(1);
            sine(R, angle);
            after.push_back(cpu_regs);
            cosine(R, angle);
            after.push_back(cpu_regs);
        }
        const uint16_t vectors[][2] = {{0, 0}, {3, 4}, {0xFFFD, 4}, {100, 0xFF00}, {0x7000, 0x7000}, {0x9000, 0x0100}};
        for (const auto& v : vectors) {
            arctangent(R, v[0], v[1]);
            after.push_back(cpu_regs);
            vector_length(R, v[0], v[1]);
            after.push_back(cpu_regs);
        }
        const uint16_t sp = cpu_regs.SP;
        cpu_regs.SP = 8;
        sine(R, 700);
        after.push_back(cpu_regs);
        cosine(R, 700);
        after.push_back(cpu_regs);
        vector_length(R, 30, 40);
        after.push_back(cpu_regs);
        cpu_regs.SP = sp;
        R.ret_far();
    }
};

TYPED_TEST(GeoSin, InLineCallsEndAsCallsThroughTheTable) {
    using P = TypeParam;
    const std::vector<RegisterBlock> after = expect_in_line_as_through_the_table<P, SineCaller<P>>();
    ASSERT_EQ(after.size(), 35u);
    EXPECT_EQ(after[4].AX, 0x4000) << "the sine of a quarter turn";
    EXPECT_EQ(after[23].AX, 5) << "the length of (3, 4)";
}

// Each quarter turn reads its own end of the table: entry 0 at 0 and 512,
// entry 256 at 256 and 768.
TYPED_TEST(GeoSin, QuarterTurnsReadTheTableEnds) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::geo_sine_table, 0x0011);
    m.set_ds_word(P::ds::geo_sine_table + 512, 0x3FF0);
    struct Case {
        int angle;
        uint16_t out;
    };
    const Case cases[] = {{0, 0x0011},     {256, 0x3FF0},   {512, 0xFFEF},    {768, 0xC010},
                          {1024, 0x0011},  {-1024, 0x0011}, {-256, 0xC010},   {0x7FFF & ~0x3FF, 0x0011}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.call(P::Rid::geo_sin, {w(c.angle)}).regs.AX, c.out) << c.angle;
    }
    EXPECT_EQ(m.call(P::Rid::geo_cos, {0}).regs.AX, 0x3FF0);
    EXPECT_EQ(m.call(P::Rid::geo_cos, {-256}).regs.AX, 0x0011);
}

// Where the program's table holds the quadrant-3 path of the shared body as
// an entry of its own (the Tandy program's), a sine or cosine that takes the
// path reports that entry after its own; the other quadrants report nothing
// more, and neither does any angle in the other programs.
TYPED_TEST(GeoSin, TheQuadrantThreePathReportsItsEntryWhereTheTableHasIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        int angle;
        bool third;
    };
    const Case cases[] = {
        {Rid::geo_sin, 768, true},  {Rid::geo_sin, 0x3FF, true},  {Rid::geo_sin, 0x1350, true},
        {Rid::geo_sin, -1, true},   {Rid::geo_sin, 0, false},     {Rid::geo_sin, 300, false},
        {Rid::geo_sin, 600, false}, {Rid::geo_sin, -256, true},   {Rid::geo_cos, 512, true},
        {Rid::geo_cos, 767, true},  {Rid::geo_cos, 0, false},     {Rid::geo_cos, 768, false},
    };
    GameMachine<P> m;
    geo_tables::write<P>(m);
    for (const Case& c : cases) {
        std::vector<uint32_t> want{Here<P>::id_of(c.id)};
        if constexpr (requires { Rid::geo_negated_entry_tandy; })
            if (c.third) want.push_back(Here<P>::id_of(Rid::geo_negated_entry_tandy));
        m.traces.clear();
        ASSERT_TRUE(m.call(c.id, {w(c.angle)}).returned);
        EXPECT_EQ(m.traces, want) << (c.id == Rid::geo_sin ? "sine " : "cosine ") << c.angle;
    }
}

// The entries before the shared body: the sine's frame and load of the
// angle, the cosine's the same with its addition and its jump.
TYPED_TEST(GeoSin, EachEntryChargesItsOwnInstructions) {
    using P = TypeParam;
    for (auto [id, want] : {std::pair{P::Rid::geo_sin, 3u}, std::pair{P::Rid::geo_cos, 5u}}) {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(id, {100}).returned);
        EXPECT_EQ(charge.cycles(), want) << (id == P::Rid::geo_sin ? "sine" : "cosine");
    }
}

template <class P>
constexpr uint16_t sine_body();

// The shared body's first stretch is charged at the body's own place,
// whichever entry ran into it; a negative sine's NEG after it.
TYPED_TEST(GeoSin, TheSharedBodyChargesAtItsOwnPlace) {
    using P = TypeParam;
    for (auto id : {P::Rid::geo_sin, P::Rid::geo_cos}) {
        SCOPED_TRACE(id == P::Rid::geo_sin ? "sine" : "cosine");
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(id, {100}).returned);
        const std::vector<uint16_t> places = charge.offsets();
        ASSERT_GE(places.size(), 2u);
        EXPECT_EQ(places[0], GameMachine<P>::far_to(id).off);
        EXPECT_EQ(places[1], sine_body<P>());
        EXPECT_EQ(charge.charges()[1], 5u);
    }
}

// The offset in each program's code where the cosine's entry jumps back into
// the sine's body, behind the sine's frame and load of its argument.
template <class P>
constexpr uint16_t sine_body() {
    if constexpr (std::is_same_v<P, Vga>) return 0x376A;
    else if constexpr (std::is_same_v<P, Ega>) return 0x37D4;
    else if constexpr (std::is_same_v<P, Cga>) return 0x3794;
    else {
        static_assert(std::is_same_v<P, Tandy>);
        return 0x37D8;
    }
}

// The table's jump lands on the way of the angle's quadrant, each where the
// ways' 10, 13, 12 and 15 bytes after the table put it (16h, 20h, 2Dh and
// 39h past the body's start, the last the Tandy program's own entry), and
// its run reports there, from the sine or the cosine.
TYPED_TEST(GeoSin, EachWayReportsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t ways[4] = {0x16, 0x20, 0x2D, 0x39};
    for (auto id : {P::Rid::geo_sin, P::Rid::geo_cos}) {
        for (int q = 0; q < 4; q++) {
            SCOPED_TRACE(testing::Message() << (id == P::Rid::geo_sin ? "sine" : "cosine") << " quadrant " << q);
            GameMachine<P> m;
            geo_tables::write<P>(m);
            EntryCharge charge;
            const int angle = 256 * q + 100 - (id == P::Rid::geo_cos ? 256 : 0);
            ASSERT_TRUE(m.call(id, {w(angle)}).returned);
            const std::vector<uint16_t> want{GameMachine<P>::far_to(id).off, sine_body<P>(),
                                             uint16_t(sine_body<P>() + ways[q])};
            EXPECT_EQ(charge.offsets(), want);
        }
    }
}

// A caller that runs one sine or cosine of 700 in line.
template <class P>
struct OneAngleCaller {
    static inline bool cos = false;
    static void body() {
        Here<P> R{P::Rid::game_null_hotkey};
        R.block(1);
        if (cos) cosine(R, 700);
        else sine(R, 700);
        R.ret_far();
    }
};

// The cosine's jump back into the sine's body is a poll point, called
// through the table or in line: one poll, at the body's offset, with the
// machine as an interrupt there finds it (CS the routine's, BP its frame
// over the angle, AX the angle a quarter turn on). The sine runs straight
// through.
TYPED_TEST(GeoSin, TheCosinesJumpBackIsAPollPoint) {
    using P = TypeParam;
    for (bool in_line : {false, true}) {
        for (bool cos : {false, true}) {
            SCOPED_TRACE(testing::Message() << (cos ? "cosine" : "sine")
                                            << (in_line ? " in line" : " through the table"));
            GameMachine<P> m;
            geo_tables::write<P>(m);
            std::vector<PollTrail::Poll> polls;
            {
                PollTrail trail(m.traces, [] { return long(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 6))); });
                if (in_line) {
                    OneAngleCaller<P>::cos = cos;
                    m.install(P::Rid::game_null_hotkey, OneAngleCaller<P>::body);
                    cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
                    ASSERT_TRUE(m.call(P::Rid::game_null_hotkey).returned);
                } else {
                    ASSERT_TRUE(m.call(cos ? P::Rid::geo_cos : P::Rid::geo_sin, {700}).returned);
                }
                polls = trail.polls;
            }
            if (!cos) {
                EXPECT_TRUE(polls.empty());
                continue;
            }
            EXPECT_EQ(polls.size(), 1u);
            if (polls.size() != 1) continue;
            EXPECT_EQ(polls[0].target, sine_body<P>());
            EXPECT_EQ(polls[0].regs.CS, GameMachine<P>::far_to(P::Rid::geo_cos).seg);
            EXPECT_EQ(polls[0].regs.BP, polls[0].regs.SP);
            EXPECT_EQ(polls[0].seen, 700) << "the angle above the frame";
            EXPECT_EQ(polls[0].regs.AX, 700 + 256);
        }
    }
}

// A whole call's charge, way by way: the sine's three entry instructions
// and the five of the jump through the quadrant's table, then the way's
// own: five, six where it reads the table backward (the MOV and SUB for
// the one MOV), six where it negates, seven for both; the cosine's five
// before the same body.
TYPED_TEST(GeoSin, EachQuadrantChargesItsOwnSteps) {
    using P = TypeParam;
    struct Case {
        bool cos;
        uint16_t angle;
        uint64_t cycles;
    };
    const Case cases[] = {
        {false, 100, 13}, {false, 300, 14}, {false, 600, 14}, {false, 900, 15},
        {false, 256, 14}, {false, 768, 15}, {true, 100, 16},  {true, 300, 16},
        {true, 700, 17},  {true, 900, 15},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.cos ? P::Rid::geo_cos : P::Rid::geo_sin, {c.angle}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << (c.cos ? "cosine " : "sine ") << c.angle;
    }
}

template <class P>
uint16_t atan2_of(GameMachine<P>& m, int y, int x) { return m.call(P::Rid::geo_atan2, {w(y), w(x)}).regs.AX; }

TYPED_TEST(GeoAtan2, AxesDiagonalsAndTheTableEntry) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.poke(P::dgroup, P::ds::geo_arctan_table + 128, {99});  // marks entry 128: the ratio of (1, 2)
    struct Case {
        int y, x, angle;
    };
    const Case cases[] = {
        {0, 100, 0},     {100, 0, 256},    {0, -100, 512},   {-100, 0, -256},   {5, 5, 128},
        {5, -5, 384},    {-5, 5, -128},    {-5, -5, -384},   {1, 2, 99},        {2, 1, 256 - 99},
        {-1, -2, 99 - 512}, {-32768, -32768, -384}, {32767, 32767, 128},
    };
    for (const Case& c : cases) EXPECT_EQ(int16_t(atan2_of(m, c.y, c.x)), c.angle) << c.y << ", " << c.x;
}

TYPED_TEST(GeoAtan2, TheZeroVectorLeavesAxAsItCame) {
    using P = TypeParam;
    GameMachine<P> m;
    cpu_regs.AX = 0x1357;
    CallResult r = m.call(P::Rid::geo_atan2, {0, 0});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x1357);
}

// The registers the arctangent leaves: on the ratio's way CX the larger
// magnitude (the divisor), DX the remainder, BX the table index; with equal
// magnitudes BX as it came and CX = DX = the magnitude; for the zero vector
// AX and BX as they came, CX = DX = 0.
TYPED_TEST(GeoAtan2, RegistersLeftOnEachWay) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    struct Case {
        int y, x;
        uint16_t bx, cx, dx;
    };
    const Case cases[] = {
        {1, 2, 128, 2, 0},                        // 8000h, no remainder
        {-1, 3, 85, 3, 1},                        // 5555h r 1
        {2, 3, 171, 3, 2},                        // AAAAh r 2: bit 7 rounds up
        {-3, -2, 171, 3, 2},                      // exchanged: the larger is y's
        {0, -100, 0, 100, 0},                     // entry 0
        {100, 0, 0, 100, 0},                      // exchanged, entry 0
        {5, 5, 0x5A5A, 5, 5},                     // equal: BX untouched
        {-7, 7, 0x5A5A, 7, 7},
        {0, 0, 0x5A5A, 0, 0},                     // the zero vector
    };
    for (const Case& c : cases) {
        cpu_regs.AX = 0x1357, cpu_regs.BX = 0x5A5A, cpu_regs.CX = 0xC3C3, cpu_regs.DX = 0x3C3C;
        CallResult r = m.call(P::Rid::geo_atan2, {w(c.y), w(c.x)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.BX, c.bx) << c.y << ", " << c.x;
        EXPECT_EQ(r.regs.CX, c.cx) << c.y << ", " << c.x;
        EXPECT_EQ(r.regs.DX, c.dx) << c.y << ", " << c.x;
        if (c.y == 0 && c.x == 0) {
            EXPECT_EQ(r.regs.AX, 0x1357);
        }
    }
}

// The arctangent saves DI below its BP on every way, called by itself or
// from the vector length (whose own frame lies above).
TYPED_TEST(GeoAtan2, DiIsSavedBelowItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 4 - 2);
    for (auto [y, x] : {std::pair{1, 2}, {5, 5}, {0, 0}}) {
        SCOPED_TRACE(std::to_string(y) + ", " + std::to_string(x));
        GameMachine<P> m;
        geo_tables::write<P>(m);
        mark_si_di();
        CallResult r = m.call(P::Rid::geo_atan2, {w(y), w(x)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 2)), DI_MARK);
        EXPECT_EQ(r.regs.DI, DI_MARK);
        mark_si_di();
        r = m.call(P::Rid::geo_vector_length, {w(y), w(x) + 1});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 10 - 2)), DI_MARK) << "in the vector length";
        EXPECT_EQ(r.regs.DI, DI_MARK);
    }
}

// The 43 bytes up to the division 2Bh in put the sign tests' JNS targets at
// 12h and 1Eh and the JL past the exchange at 29h: each run from there
// reports its offset; the negations and the exchange, which those jumps
// skip, and everything past the division stand at the entry.
TYPED_TEST(GeoAtan2, TheJumpsBeforeTheDivisionLandWhereTheBytesPutThem) {
    using P = TypeParam;
    struct Case {
        int y, x;
        std::vector<uint16_t> places;  // from the entry
    };
    const Case cases[] = {
        {1, 2, {0, 0x12, 0x1E, 0, 0x29, 0, 0}},
        {-2, -1, {0, 0, 0x12, 0, 0x1E, 0, 0, 0x29, 0, 0}},
        {5, 5, {0, 0x12, 0x1E, 0, 0, 0}},
    };
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::geo_atan2).off;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + ", " + std::to_string(c.x));
        GameMachine<P> m;
        geo_tables::write<P>(m);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::geo_atan2, {w(c.y), w(c.x)}).returned);
        std::vector<uint16_t> places;
        for (uint16_t ip : charge.offsets()) places.push_back(uint16_t(ip - entry));
        EXPECT_EQ(places, c.places);
    }
}

// A whole call's charge on each way: the frame, DI's save and the two sign
// tests (with each negation), the comparison, the exchange and the
// division 2Bh in, the index and the table's byte, then the jump through
// the eight targets, the case's steps and POP DI, POP BP, RETF; the equal
// and the zero ways leave before the division.
TYPED_TEST(GeoAtan2, EachWayChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        int y, x;
        uint64_t cycles;
    };
    const Case cases[] = {
        {1, 2, 25},    // code 0: the case is the way out
        {2, 1, 30},    // code 2: exchanged, NEG / ADD and the jump
        {1, -2, 30},   // code 4
        {-1, 3, 29},   // code 8: one NEG and the jump
        {-3, -2, 34},  // code 14: both negated, exchanged
        {5, 5, 19},    // equal: MOV AX,128 and code 0
        {-5, -5, 25},  // equal, code 12
        {0, 0, 17},    // the zero vector leaves at once
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::geo_atan2, {w(c.y), w(c.x)}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << c.y << ", " << c.x;
    }
}

TYPED_TEST(GeoAtan2, WithinOneStepOfFloatingPoint) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-32767, 32767), small(-40, 40);
    for (int i = 0; i < 1500; i++) {
        int y = i % 2 ? coord(rng) : small(rng), x = i % 2 ? coord(rng) : small(rng);
        if (y == 0 && x == 0) continue;
        int got = int16_t(atan2_of(m, y, x));
        ASSERT_GE(got, -512);
        ASSERT_LE(got, 512);
        double want = std::atan2(double(y), double(x)) * geo_tables::STEPS_PER_RADIAN;
        ASSERT_LE(std::fabs(got - want), 1.0) << y << ", " << x;
    }
}

// -32768 with another partner stays 8000h when negated and overflows the
// ratio's division.
TYPED_TEST(GeoAtan2, TheLowestWordWithAnotherPartnerIsTheDivideErrorStop) {
    using P = TypeParam;
    GameMachine<P> m;
    testing::internal::CaptureStderr();
    CallResult r = m.call(P::Rid::geo_atan2, {0x8000, 5});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), divide_error_at<P>(P::Rid::geo_atan2, geo_tables::past<P>(P::Rid::geo_atan2, 0x2B)));
}

// The same stop where a caller runs the arctangent in line: the arctangent's
// own code segment and offset, as through the table.
template <class P>
struct StopCaller {
    static void body() {
        Here<P> R{P::Rid::game_null_hotkey};
        arctangent(R, 0x8000, 5);
        R.ret_far();
    }
};

TYPED_TEST(GeoAtan2, TheStopInLineIsTheArctangentsOwn) {
    using P = TypeParam;
    GameMachine<P> m;
    m.install(P::Rid::game_null_hotkey, StopCaller<P>::body);
    cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.call(P::Rid::game_null_hotkey).stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), divide_error_at<P>(P::Rid::geo_atan2, geo_tables::past<P>(P::Rid::geo_atan2, 0x2B)));
}

TYPED_TEST(GeoVectorLength, AxesTheZeroVectorAndFloatingPoint) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    EXPECT_EQ(m.call(P::Rid::geo_vector_length, {0, 100}).regs.AX, 100);
    EXPECT_EQ(m.call(P::Rid::geo_vector_length, {100, 0}).regs.AX, 100);
    EXPECT_EQ(m.call(P::Rid::geo_vector_length, {0, w(-100)}).regs.AX, 100);
    for (uint16_t ax : {0x0000, 0x7FFF, 0x8000, 0x1234}) {
        cpu_regs.AX = ax;
        CallResult r = m.call(P::Rid::geo_vector_length, {0, 0});
        ASSERT_TRUE(r.returned) << ax;
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(r.regs.DX, 0);
    }
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(-32767, 32767);
    for (int i = 0; i < 1200; i++) {
        int y = coord(rng) >> (i % 12), x = coord(rng) >> (i % 7);
        if (y == 0 && x == 0) continue;
        CallResult r = m.call(P::Rid::geo_vector_length, {w(y), w(x)});
        ASSERT_TRUE(r.returned) << y << ", " << x;
        double want = std::hypot(double(y), double(x));
        // the angle comes from an 8-bit ratio and a rounded table: about 0.5%
        ASSERT_LE(std::fabs(r.regs.AX - want), want * 0.006 + 2) << y << ", " << x;
    }
}

// The zero vector still takes the arctangent, which leaves the caller's AX
// as the angle; folded, that word picks the sine or the cosine, which
// divides the zero dividend (BX = that divisor). A pick of a table entry of
// 0 is the division's stop, on the way that word takes.
TYPED_TEST(GeoVectorLength, TheZeroVectorTakesTheAnglesOfTheWordInAx) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t ax;
        Rid angle;
        uint16_t divisor;  // the table entry picked
    };
    // 0: cos 0, entry 256; 200: sin 200; 300 folds to 212: sin; 768 folds to
    // -256: cos -256 = sin 0, entry 0; -100 folds to 100: cos, entry 156.
    const Case cases[] = {{0, Rid::geo_cos, 256}, {200, Rid::geo_sin, 200}, {300, Rid::geo_sin, 212},
                          {768, Rid::geo_cos, 0}, {0xFF9C, Rid::geo_cos, 156}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(P::ds::geo_sine_table, 0);  // entry 0: the sine of 0
        const uint16_t divisor = geo_tables::sine_entry(c.divisor);
        m.traces.clear();
        cpu_regs.AX = c.ax;
        if (divisor == 0) {
            testing::internal::CaptureStderr();
            EXPECT_TRUE(m.call(Rid::geo_vector_length, {0, 0}).stopped) << c.ax;
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      divide_error_at<P>(Rid::geo_vector_length, geo_tables::past<P>(Rid::geo_vector_length, 0x44)));
        } else {
            CallResult r = m.call(Rid::geo_vector_length, {0, 0});
            ASSERT_TRUE(r.returned) << c.ax;
            EXPECT_EQ(r.regs.AX, 0) << c.ax;
            EXPECT_EQ(r.regs.DX, 0) << c.ax;
            EXPECT_EQ(r.regs.BX, divisor) << c.ax;
        }
        ASSERT_GE(m.traces.size(), 3u) << c.ax;
        EXPECT_EQ(m.traces[1], Here<P>::id_of(Rid::geo_atan2)) << c.ax;
        EXPECT_EQ(m.traces[2], Here<P>::id_of(c.angle)) << c.ax;
    }
}

// BX is the sine or cosine the length was divided by.
// A whole call's charge: the frame, the pushes and CALL FAR of the
// arctangent, its ADD SP and sign test (NEG where negative), the fold's
// compare (its two steps where it folds), the compare with 128, the
// angle's push and CALL FAR, then ADD SP, MOV BX,AX, the coordinate's load
// and sign test (NEG where negative), the dividend's five steps, the DIV
// and POP BP, RETF: 27 with the arctangent's and the cosine's or sine's own.
// The 106 bytes with the divisions 44h and 66h in put the calls' returns
// at 0Eh (the arctangent), 2Ch (the cosine) and 4Eh (the sine), and the
// jumps' landings at 17h and 21h (the angle's sign and fold), 48h (the
// sine's way) and 3Ah or 5Ch (the coordinate's sign): each call pushes
// its return and each run from those places reports there; the negations
// and the fold, which the jumps skip, and POP BP, RETF stand at the entry.
TYPED_TEST(GeoVectorLength, ReturnsAndJumpsLandWhereItsBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t angle;
        int y, x;
        std::vector<uint16_t> returns, ips;  // from the entry
    };
    const Case cases[] = {
        {0, 0, 100, {0x0E, 0x2C}, {0, 0x0E, 0x17, 0x21, 0x2C, 0x3A, 0}},
        {0xFE80, -100, -100, {0x0E, 0x2C}, {0, 0x0E, 0, 0x17, 0, 0x21, 0x2C, 0, 0x3A, 0}},  // -384
        {256, 100, 0, {0x0E, 0x4E}, {0, 0x0E, 0x17, 0, 0x21, 0x48, 0x4E, 0x5C, 0}},
    };
    const uint16_t entry = GameMachine<P>::far_to(Rid::geo_vector_length).off;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        m.fake(Rid::geo_atan2).action = [note, &c] { note(), cpu_regs.AX = c.angle; };
        for (Rid id : {Rid::geo_sin, Rid::geo_cos}) m.fake(id).action = [note] { note(), cpu_regs.AX = 0x4000; };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Rid::geo_vector_length, {w(c.y), w(c.x)}).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x6A);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

TYPED_TEST(GeoVectorLength, EachWayChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        int y, x;
        uint64_t cycles;
    };
    const Case cases[] = {
        {0, 100, 27 + 25 + 16},              // angle 0: the cosine of 0
        {100, 0, 27 + 30 + 2 + 14},          // 256 folds to 256: the sine
        {-100, -100, 27 + 25 + 1 + 2 + 16 + 1},  // -384: negated, folded, x negated
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::geo_vector_length, {w(c.y), w(c.x)}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << c.y << ", " << c.x;
    }
}

TYPED_TEST(GeoVectorLength, BxIsTheDivisor) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    struct Case {
        int y, x;
        int entry;
    };
    // (0, 100): angle 0, cos 0 = entry 256; (100, 0): 256 - entry 0 = 256, sin 256.
    // (3, 4): angle entry 192 of the arctangent table, cosine; (4, -3): 512 - that, folded to it
    const int a34 = geo_tables::arctan_entry(192), a43 = 256 - geo_tables::arctan_entry(192);
    const Case cases[] = {{0, 100, 256}, {100, 0, 256}, {3, 4, 256 - a34}, {4, 3, a43}, {-4, -3, a43}};
    for (const Case& c : cases) {
        cpu_regs.BX = 0x5A5A;
        CallResult r = m.call(P::Rid::geo_vector_length, {w(c.y), w(c.x)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.BX, geo_tables::sine_entry(c.entry)) << c.y << ", " << c.x;
    }
}

// The divisions take the remainder into DX; a coordinate of -32768 makes
// the dividend too large for them.
TYPED_TEST(GeoVectorLength, RemainderAndTheOverflowingCoordinate) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.set_ds_word(P::ds::geo_sine_table + 2 * 256, 0x3000);  // cosine of 0: three quarters
    CallResult r = m.call(P::Rid::geo_vector_length, {0, 100});
    EXPECT_EQ(r.regs.AX, 100 * 0x4000 / 0x3000);
    EXPECT_EQ(r.regs.DX, 100 * 0x4000 % 0x3000);
    geo_tables::write<P>(m);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.call(P::Rid::geo_vector_length, {0x8000, 0x8000}).stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), divide_error_at<P>(P::Rid::geo_vector_length, geo_tables::past<P>(P::Rid::geo_vector_length, 0x44)));
}

TYPED_TEST(GeoUdiv32, AgainstSixtyFourBitDivision) {
    using P = TypeParam;
    GameMachine<P> m;
    CallResult r = m.call(P::Rid::geo_udiv32, {0x0000, 0x0001, 2});
    EXPECT_EQ(r.regs.AX, 0x8000);
    EXPECT_EQ(r.regs.DX, 0);
    r = m.call(P::Rid::geo_udiv32, {0x2345, 0x0001, 0x10});
    EXPECT_EQ(r.regs.AX, 0x1234);
    EXPECT_EQ(r.regs.DX, 5);
    std::mt19937 rng(3);
    for (int i = 0; i < 600; i++) {
        uint16_t d = uint16_t(rng() | 1u), lo = uint16_t(rng());
        uint16_t hi = i % 3 == 0 ? uint16_t(d - 1) : uint16_t(rng() % d);
        r = m.call(P::Rid::geo_udiv32, {lo, hi, d});
        uint64_t n = uint64_t(hi) << 16 | lo;
        ASSERT_EQ(r.regs.AX, n / d) << n << " / " << d;
        ASSERT_EQ(r.regs.DX, n % d);
    }
}

TYPED_TEST(GeoUdiv32, ADivisorNotAboveTheHighWordIsTheDivideErrorStop) {
    using P = TypeParam;
    struct Case {
        uint16_t lo, hi, d;
    };
    for (Case c : {Case{5, 0, 0}, Case{0, 7, 7}, Case{0xFFFF, 0xFFFF, 0x1000}}) {
        GameMachine<P> m;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(m.call(P::Rid::geo_udiv32, {c.lo, c.hi, c.d}).stopped);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), divide_error_at<P>(P::Rid::geo_udiv32, geo_tables::past<P>(P::Rid::geo_udiv32, 9)));
    }
}

TYPED_TEST(GeoScaleByFocalX, UnsignedProductWithTheHorizontalScale) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(9);
    for (int i = 0; i < 200; i++) {
        uint16_t v = uint16_t(rng()), s = i == 0 ? 0xFFFF : uint16_t(rng());
        if (i == 0) v = 0xFFFF;
        m.set_ds_word(P::ds::scale_x, s);
        CallResult r = m.call(P::Rid::geo_scale_by_focal_x, {v});
        ASSERT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, uint32_t(v) * s) << v << " x " << s;
    }
}

// The routines of one straight stretch charge every instruction, their
// frame and far return among them, one cycle each: the divide's seven, the
// two scale products' six and, where the program has them, the two scaled
// divides' seven.
TYPED_TEST(GeoOneLiners, ChargeTheirInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        uint64_t instructions;
    };
    std::vector<Case> cases = {
        {Rid::geo_udiv32, {0x2345, 0x0001, 0x10}, 7},
        {Rid::geo_scale_by_focal_x, {3}, 6},
    };
    if constexpr (requires { Rid::geo_scale_by_focal_y; }) {
        cases.push_back({Rid::geo_scale_by_focal_y, {3}, 6});
        cases.push_back({Rid::geo_scale_ratio_x, {10, 3}, 7});
        cases.push_back({Rid::geo_scale_ratio_y, {10, 3}, 7});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        GameMachine<P> m;
        m.set_ds_word(P::ds::scale_x, 100);
        m.set_ds_word(P::ds::scale_y, 80);
        const uint64_t start = cpu_cycles;
        CallResult r;
        switch (c.args.size()) {
        case 1: r = m.call(c.id, {c.args[0]}); break;
        case 2: r = m.call(c.id, {c.args[0], c.args[1]}); break;
        default: r = m.call(c.id, {c.args[0], c.args[1], c.args[2]}); break;
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, c.instructions);
    }
}

// The arctangent's words are pushed from the frame x first, then y; then
// the way taken reads its own coordinate again: x by the cosine, y by the
// sine. Letters: x [BP+8], y [BP+6].
TYPED_TEST(GeoVectorLength, ReadsXThenYForTheAngleThenItsAxisCoordinate) {
    using P = TypeParam;
    const struct {
        int y, x;
        const char* letters;
    } cases[] = {{3, 40, "xyx"}, {40, 3, "xyy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        GameMachine<P> m;
        geo_tables::write<P>(m);
        ReadLog log;  // a log on: the calls take their long way
        ASSERT_TRUE(m.call(P::Rid::geo_vector_length, {w(c.y), w(c.x)}).returned);
        const uint32_t y = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4));  // the first of two words
        std::string letters;
        for (const ReadSeen& r : log.all())
            if (r.linear == y || r.linear == y + 2) letters += r.linear == y ? 'y' : 'x';
        EXPECT_EQ(letters, c.letters);
    }
}

}  // namespace
