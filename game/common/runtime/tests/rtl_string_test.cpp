// The run-time library's string routines against the standard functions'
// meaning: near pointers into the data segment, 16-bit ints.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlString, Vga, Ega, Cga, Tandy);

// The test's own places: two source texts and the destination.
constexpr uint16_t SRC = 0x1000, SRC2 = 0x1100, DST = 0x2000;

TYPED_TEST(RtlString, StrcpyCopiesWithItsZeroAndNothingMore) {
    using P = TypeParam;
    const char* cases[] = {"", "a", "DSP7.DRV", "a longer line, thirty-one bytes"};
    for (const char* src : cases) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, SRC, src);
        m.poke(P::dgroup, DST, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                            'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'});
        CallResult r = m.call(P::Rid::rtl_strcpy, {DST, SRC});
        ASSERT_TRUE(r.returned) << src;
        EXPECT_EQ(r.regs.AX, DST) << "returns the destination";
        EXPECT_EQ(m.text(P::dgroup, DST, 80), src);
        size_t n = std::string(src).size();
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(DST + n + 1)), 'x') << "the byte after the zero is left";
        EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, DST), uint32_t(n + 1)}})) << src;
    }
}

TYPED_TEST(RtlString, StrcatAppendsBehindTheDestinationsText) {
    using P = TypeParam;
    struct Case {
        const char *dst, *src, *out;
    };
    const Case cases[] = {{"", "", ""}, {"", "12", "12"}, {"need ", "", "need "}, {"need ", "1234", "need 1234"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, SRC, c.src);
        m.poke_text(P::dgroup, DST, c.dst);
        CallResult r = m.call(P::Rid::rtl_strcat, {DST, SRC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, DST);
        EXPECT_EQ(m.text(P::dgroup, DST, 80), c.out) << c.dst << "+" << c.src;
    }
}

TYPED_TEST(RtlString, StrcmpOrdersByUnsignedBytes) {
    using P = TypeParam;
    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"", "", 0},          {"d", "d", 0},      {"abc", "abd", -1},  {"abd", "abc", 1},
        {"ab", "abc", -1},    {"abc", "ab", 1},   {"\x80", "a", 1},    {"A", "a", -1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, SRC, c.a);
        m.poke_text(P::dgroup, SRC2, c.b);
        CallResult r = m.call(P::Rid::rtl_strcmp, {SRC, SRC2});
        ASSERT_TRUE(r.returned);
        int16_t v = int16_t(r.regs.AX);
        EXPECT_EQ((v > 0) - (v < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_TRUE(m.writes().empty());
    }
}

TYPED_TEST(RtlString, StricmpFoldsLettersOnly) {
    using P = TypeParam;
    struct Case {
        const char *a, *b;
        int16_t result;
    };
    const Case cases[] = {
        {"", "", 0},            {".PIC", ".pic", 0},     {".Pic", ".pIC", 0},   {"abc", "ABD", -1},
        {"ABD", "abc", 1},      {"ab", "AB3", -'3'},     {"AB3", "ab", '3'},    {"[", "a", '[' - 'a'},
        {"_", "A", '_' - 'a'},  {"@", "`", '@' - '`'},   {"\xC1", "\xE1", -0x20}, {"\x80", "a", 0x80 - 'a'},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, SRC, c.a);
        m.poke_text(P::dgroup, SRC2, c.b);
        CallResult r = m.call(P::Rid::rtl_stricmp, {SRC, SRC2});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), c.result) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_TRUE(m.writes().empty());
    }
}

TYPED_TEST(RtlString, ToupperChangesOnlyLowerCaseLetters) {
    using P = TypeParam;
    struct Case {
        uint16_t in, out;
    };
    const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'n', 'N'},    {'A', 'A'},       {'`', '`'},
                          {'{', '{'}, {'0', '0'}, {0, 0},        {0xFFE1, 0xFFE1}, {0x0161, 0x0161}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallResult r = m.call(P::Rid::rtl_toupper, {c.in});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.out) << std::hex << c.in;
    }
}

// toupper's 24 bytes by path: the frame and the load, a compare and jump
// for each bound it reaches, the SUB for a letter, and POP BP, RETF.
TYPED_TEST(RtlString, ToupperChargesEachPathAndItsWayOut) {
    using P = TypeParam;
    const struct {
        uint16_t in;
        uint64_t instructions;
    } cases[] = {{'`', 3 + 2 + 2}, {0xFFE1, 3 + 2 + 2}, {'a', 3 + 4 + 1 + 2}, {'z', 3 + 4 + 1 + 2}, {'{', 3 + 4 + 2}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::rtl_toupper, {c.in}).returned);
        uint64_t sum = 0;
        for (uint64_t n : charge.charges()) sum += n;
        EXPECT_EQ(sum, c.instructions) << std::hex << c.in;
    }
}

// The string routines charge their frame (BP, SI and DI saved, the
// pointers loaded, ES set for the string instructions), each pass of their
// loops by its instructions and their way out; SI and DI come back.
TYPED_TEST(RtlString, TheStringRoutinesChargeTheirFramesPassesAndWayOut) {
    using P = TypeParam;
    constexpr uint16_t S = 0x6000, T = 0x6100;  // the test's own places
    struct Case {
        const char* what;
        typename P::Rid routine;
        const char *s, *t;
        uint16_t third;
        uint64_t instructions;
    };
    const Case cases[] = {
        {"strcpy of 3", P::Rid::rtl_strcpy, "", "abc", 0, 8 + 4 * 4 + 5},
        {"strcat of 2 onto 3", P::Rid::rtl_strcat, "abc", "de", 0, 8 + 1 + 3 * 4 + 4 * 3 + 5},
        {"strcmp, equal", P::Rid::rtl_strcmp, "ab", "ab", 0, 8 + 5 * 3 + 1 + 5},
        {"strcmp, second differs", P::Rid::rtl_strcmp, "ab", "ac", 0, 8 + 5 + 3 + 4 + 5},
        // '1' below 'A', 'a' above 'Z', 'B' a letter.
        {"stricmp, equal", P::Rid::rtl_stricmp, "1aB", "1ab", 0,
         6 + (1 + 2 + 3 + 2 + 2 + 2) + (1 + 4 + 3 + 4 + 4) + (1 + 5 + 3 + 4 + 4) + (1 + 2 + 3 + 2 + 4 + 1) + 5},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if constexpr (requires { P::Rid::rtl_strrchr; })
        all.push_back({"strrchr, one match", P::Rid::rtl_strrchr, "xax", "", 'a', 6 + 5 * 4 + 2 + 4});
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.poke_text(P::dgroup, S, c.s);
        m.poke_text(P::dgroup, T, c.t);
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222;
        const uint64_t start = cpu_cycles;
        const CallResult r = c.third ? m.call(c.routine, {S, c.third}) : m.call(c.routine, {S, T});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, c.instructions);
        EXPECT_EQ(r.regs.SI, 0x1111);
        EXPECT_EQ(r.regs.DI, 0x2222);
    }
}

// strrchr takes the character into DL from its argument's low byte alone
// (MOV DL,[BP+8]): one byte read, and the last match of that byte.
TYPED_TEST(RtlString, StrrchrReadsTheCharactersLowByteAlone) {
    using P = TypeParam;
    if constexpr (requires { P::Rid::rtl_strrchr; }) {
        constexpr uint16_t S = 0x6000;  // the test's own place
        GameMachine<P> m;
        m.poke_text(P::dgroup, S, "a\\b\\c");
        const uint32_t ch = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2));
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::rtl_strrchr, {S, 0x215C});
            seen = log.within(ch, ch + 2);
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, S + 3);
        EXPECT_EQ(seen, (std::vector<ReadSeen>{{ch, 1}}));
    }
}

TYPED_TEST(RtlString, ItoaWritesSignedDecimalAndUnsignedOtherRadixes) {
    using P = TypeParam;
    struct Case {
        uint16_t value, radix;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "0"},         {7, 10, "7"},           {12, 10, "12"},       {32767, 10, "32767"},
        {0xFFFF, 10, "-1"},   {0x8000, 10, "-32768"}, {0xFFFF, 16, "ffff"}, {0x8000, 8, "100000"},
        {255, 2, "11111111"}, {35, 36, "z"},          {0xABC, 16, "abc"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke(P::dgroup, DST, {'#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#', '#'});
        CallResult r = m.call(P::Rid::rtl_itoa, {c.value, DST, c.radix});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, DST) << "returns the buffer";
        EXPECT_EQ(m.text(P::dgroup, DST, 80), c.text) << c.value << " radix " << c.radix;
    }
}

TYPED_TEST(RtlString, LtoaCoversTheWholeLongRange) {
    using P = TypeParam;
    struct Case {
        uint32_t value;
        uint16_t radix;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "0"},
        {1000000, 10, "1000000"},
        {0x7FFFFFFF, 10, "2147483647"},
        {0x80000000, 10, "-2147483648"},
        {0xFFFFFF83, 10, "-125"},
        {0xFFFFFFFF, 16, "ffffffff"},
        {0x80000000, 2, "10000000000000000000000000000000"},
        {175296, 10, "175296"},  // 10959 paragraphs in bytes
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallResult r = m.call(P::Rid::rtl_ltoa, {int(c.value & 0xFFFF), int(c.value >> 16), DST, c.radix});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, DST);
        EXPECT_EQ(m.text(P::dgroup, DST, 80), c.text) << std::hex << c.value << " radix " << std::dec << c.radix;
    }
}

// A radix the conversion cannot write leaves the empty string.
TYPED_TEST(RtlString, ABadRadixGivesTheEmptyString) {
    using P = TypeParam;
    for (uint16_t radix : {0, 1, 37}) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, DST, "old");
        ASSERT_TRUE(m.call(P::Rid::rtl_itoa, {5, DST, radix}).returned);
        EXPECT_EQ(m.text(P::dgroup, DST, 80), "") << radix;
        ASSERT_TRUE(m.call(P::Rid::rtl_ltoa, {5, 0, DST, radix}).returned);
        EXPECT_EQ(m.text(P::dgroup, DST, 80), "") << radix;
    }
}

// The digits are divided out by a loop tested after each digit, whose jumps
// back poll, then written by a loop that jumps back after every digit.
TYPED_TEST(RtlString, NumberLoopsPollOnTheirJumpsBack) {
    using P = TypeParam;
    struct Case {
        uint16_t value, radix;
        const char* text;
        size_t polls;
    };
    const Case cases[] = {{7, 10, "7", 0 + 1}, {1234, 10, "1234", 3 + 4}, {0xFFFF, 16, "ffff", 3 + 4}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::rtl_itoa, {c.value, DST, c.radix}).returned);
        EXPECT_EQ(m.text(P::dgroup, DST, 80), c.text);
        EXPECT_EQ(trail.polls.size(), c.polls) << c.text;
    }
}

// Each digit is divided out and written: a word's digit charges its divide
// (XOR, DIV, the push, the count, the test and the jump) and its write
// (the pop, the character, the store, the jump); a long's digit divides
// both words. Three digits more cost three digits' charges more.
TYPED_TEST(RtlString, EachDigitChargesItsDivideAndItsWrite) {
    using P = TypeParam;
    struct Case {
        bool long_value;
        uint64_t per_digit;
    };
    for (const Case& c : {Case{false, 6 + 4}, Case{true, 10 + 4}}) {
        uint64_t cost[2];
        const uint16_t values[2] = {7, 1234};
        for (int k = 0; k < 2; k++) {
            GameMachine<P> m;
            const uint64_t before = cpu_cycles;
            const CallResult r = c.long_value ? m.call(P::Rid::rtl_ltoa, {values[k], 0, DST, 10})
                                              : m.call(P::Rid::rtl_itoa, {values[k], DST, 10});
            ASSERT_TRUE(r.returned);
            cost[k] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], 3 * c.per_digit) << (c.long_value ? "ltoa" : "itoa");
    }
}

// The conversion's way in and out, by path: the frame, the loads, the
// radix's test against 10 (and in radix 10 the sign's test, and the
// negation of a negative value: NEG, or NEG/NEG/SBB for a long), the
// radix's bounds, the one digit and the zero, MOV AX, POP BP and RETF;
// a bad radix stores the zero and jumps to the way out.
TYPED_TEST(RtlString, TheConversionsChargeTheirWayInAndOutByPath) {
    using P = TypeParam;
    struct Case {
        bool long_value;
        uint16_t value, radix;
        uint64_t charge;
    };
    // A digit: 6 (10 a long) and 4; the minus sign's store and INC 2; the
    // zero 1; the bounds 4.
    const Case cases[] = {
        {false, 5, 10, 6 + 2 + 4 + 6 + 4 + 1 + 3},
        {false, 0xFFFB, 10, 6 + 2 + 1 + 4 + 2 + 6 + 4 + 1 + 3},
        {false, 5, 16, 6 + 4 + 6 + 4 + 1 + 3},
        {false, 5, 37, 6 + 4 + 2 + 3},
        {true, 5, 10, 7 + 2 + 4 + 10 + 4 + 1 + 3},
        {true, 0xFFFB, 10, 7 + 2 + 3 + 4 + 2 + 10 + 4 + 1 + 3},
        {true, 5, 1, 7 + 4 + 2 + 3},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        const uint16_t high = c.value & 0x8000 ? 0xFFFF : 0;
        const CallResult r = c.long_value ? m.call(P::Rid::rtl_ltoa, {c.value, high, DST, c.radix})
                                          : m.call(P::Rid::rtl_itoa, {c.value, DST, c.radix});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.charge) << (c.long_value ? "ltoa " : "itoa ") << c.value << " radix " << c.radix;
    }
}

}  // namespace
