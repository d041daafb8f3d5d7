// The run-time library's sprintf and printf (16-bit ints, near pointers into
// the data segment), exit and abort through DOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/runtime/rtl_stdio_impl.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlStdio, Vga, Ega, Cga, Tandy);

constexpr uint16_t FMT = 0x6000, BUF = 0x6200, STR = 0x6400, COUNT = 0x6300;  // the test's own places
constexpr uint16_t STACK = 0x7000;

TYPED_TEST(RtlStdio, SprintfFormatsAsTheCompilersPrintfDoes) {
    using P = TypeParam;
    struct Case {
        const char* format;
        std::vector<uint16_t> words;
        const char* expect;
    };
    const Case cases[] = {
        {"%d|%i", {uint16_t(-5), 32767}, "-5|32767"},
        {"%d", {0x8000}, "-32768"},
        {"%u %x %X %o", {0xFFFF, 0xBEEF, 0xBEEF, 8}, "65535 beef BEEF 10"},
        {"[%5d][%-5d][%05d][%+d][% d]", {42, 42, uint16_t(-42), 5, 5}, "[   42][42   ][-0042][+5][ 5]"},
        {"[%.3d][%.0d][%8.3d][%08.3d]", {7, 0, 7, 7}, "[007][][     007][     007]"},
        {"%#x %#X %#o %#x", {255, 255, 8, 0}, "0xff 0XFF 010 0"},
        {"%ld %lu %lx", {0x5678, 0x1234, 0xFFFF, 0xFFFF, 0x0000, 0x8000}, "305419896 4294967295 80000000"},
        {"%ld", {0x0000, 0x8000}, "-2147483648"},
        {"%s|%.2s|%5s|%-5s|", {STR, STR, STR, STR}, "abc|ab|  abc|abc  |"},
        {"%s", {0}, "(null)"},
        {"%Fs", {0x0010, 0x4000}, "far"},
        {"%c%c%3c", {'h', 0x169, 'x'}, "hi  x"},
        {"%*d|%-*d|%.*d", {4, 7, uint16_t(-3), 7, 2, 7}, "   7|7  |07"},
        {"100%% %04X %p", {0x1F, 0x0ABC}, "100% 001F 0ABC"},
        {"%Fp", {0x0010, 0x4000}, "4000:0010"},
        {"%q", {}, "q"},
        {"end%", {}, "end"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, FMT, c.format);
        m.poke_text(P::dgroup, STR, "abc");
        m.poke_text(0x4000, 0x0010, "far");
        uint16_t w[6] = {};
        for (size_t i = 0; i < c.words.size(); i++) w[i] = c.words[i];
        CallResult r = m.call(P::Rid::rtl_sprintf, {BUF, FMT, w[0], w[1], w[2], w[3], w[4], w[5]});
        ASSERT_TRUE(r.returned) << c.format;
        EXPECT_EQ(m.text(P::dgroup, BUF), c.expect) << c.format;
        EXPECT_EQ(r.regs.AX, std::string(c.expect).size()) << c.format;
        // Run dry first, its first two words from a list and the rest from
        // the stack as a caller would push them, it measures the text and
        // its zero, charges nothing and writes nothing.
        GameMachine<P> dry;
        dry.poke_text(P::dgroup, FMT, c.format);
        dry.poke_text(P::dgroup, STR, "abc");
        dry.poke_text(0x4000, 0x0010, "far");
        cpu_regs.DS = cpu_regs.SS = P::dgroup;
        cpu_regs.SP = STACK;
        for (int i = 0; i < 4; i++) dry.poke_word(P::dgroup, uint16_t(STACK + 2 * i), w[2 + i]);
        const uint64_t cycles = cpu_cycles;
        EXPECT_EQ(rtl_stdio_detail::formatted_bytes(FMT, w, 2), std::string(c.expect).size() + 1) << c.format;
        EXPECT_EQ(cpu_cycles, cycles) << c.format;
        EXPECT_EQ(dry.word(P::dgroup, BUF), 0) << c.format;
    }
}

// A dry run stores no %n count and counts a text past 64K characters whole.
TYPED_TEST(RtlStdio, ADryRunStoresNoCountAndCountsPast64K) {
    using P = TypeParam;
    GameMachine<P> m;
    cpu_regs.DS = P::dgroup;
    m.poke_text(P::dgroup, FMT, "abcd%n!");
    m.set_ds_word(COUNT, 0xBEEF);
    const uint16_t count[] = {COUNT};
    EXPECT_EQ(rtl_stdio_detail::formatted_bytes(FMT, count, 1), 6u);
    EXPECT_EQ(m.ds_word(COUNT), 0xBEEF);
    m.poke_text(P::dgroup, FMT, "%30000d%30000d%30000d");
    const uint16_t words[] = {1, 2, 3};
    EXPECT_EQ(rtl_stdio_detail::formatted_bytes(FMT, words, 3), 90001u);
}

// The measure is the host's look-ahead: neither the format nor the words it
// takes from the list or, past it, from the stack are reads of the game.
TYPED_TEST(RtlStdio, ADryRunReadsNothingOfTheGame) {
    using P = TypeParam;
    GameMachine<P> m;
    cpu_regs.DS = cpu_regs.SS = P::dgroup;
    cpu_regs.SP = STACK;
    m.poke_text(P::dgroup, FMT, "%d %s %Fs %ld");
    m.poke_text(P::dgroup, STR, "abc");
    m.poke_text(0x4000, 0x0010, "far");
    const uint16_t stacked[] = {0x0010, 0x4000, 0x5678, 0x1234};
    for (int i = 0; i < 4; i++) m.poke_word(P::dgroup, uint16_t(STACK + 2 * i), stacked[i]);
    const uint16_t words[] = {7, STR};
    ReadLog log;
    EXPECT_EQ(rtl_stdio_detail::formatted_bytes(FMT, words, 2), std::string("7 abc far 305419896").size() + 1);
    EXPECT_TRUE(log.all().empty()) << log.all().size() << " reads";
}

TYPED_TEST(RtlStdio, PercentNStoresTheCountSoFar) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_text(P::dgroup, FMT, "abcd%n!");
    CallResult r = m.call(P::Rid::rtl_sprintf, {BUF, FMT, COUNT});
    EXPECT_EQ(m.ds_word(COUNT), 4);
    EXPECT_EQ(r.regs.AX, 5);
}

// printf writes to handle 1 through DOS, line feeds as CR LF, in chunks
// when the text is long.
TYPED_TEST(RtlStdio, PrintfWritesToStandardOutputInTextMode) {
    using P = TypeParam;
    struct Case {
        std::string format;
        std::string expect;
    };
    const std::string line(300, 'x');
    const Case cases[] = {
        {"a\nb%d\n", "a\r\nb9\r\n"},
        {"", ""},
        {line + "\n" + line, line + "\r\n" + line},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::string out;
        int writes = 0;
        m.on_int(0x21, [&] {
            ASSERT_EQ(hi(cpu_regs.AX), 0x40);
            ASSERT_EQ(cpu_regs.BX, 1);
            for (uint16_t i = 0; i < cpu_regs.CX; i++) out += char(cpu_read_byte(cpu_regs.DS, uint16_t(cpu_regs.DX + i)));
            cpu_regs.AX = cpu_regs.CX;
            writes++;
        });
        m.poke_text(P::dgroup, FMT, c.format.c_str());
        cpu_regs.SI = 0x1111;
        cpu_regs.DI = 0x2222;
        CallResult r = m.call(P::Rid::rtl_printf, {FMT, 9});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(out, c.expect);
        EXPECT_EQ(r.regs.AX, c.expect.size() - std::count(c.expect.begin(), c.expect.end(), '\r'));
        EXPECT_EQ(r.regs.DS, P::dgroup);
        EXPECT_EQ(r.regs.SI, 0x1111);
        EXPECT_EQ(r.regs.DI, 0x2222);
        EXPECT_EQ(writes, int((c.expect.size() + 127) / 128));
        EXPECT_TRUE(m.writes().empty()) << "printf writes only its own frame";
    }
}

// printf's stretches around its write: the frame and the pointers; each
// character the format's LODSB, the end's test, the '%' test, the line
// feed's test (a carriage return staged before one), the bound's test,
// the store and the jump back; the end's test, the write's register loads
// and DS from SS; after the INT, DS back and the count cleared, then the
// result and the way out.
TYPED_TEST(RtlStdio, PrintfChargesTheStretchesAroundItsWrite) {
    using P = TypeParam;
    GameMachine<P> m;
    std::vector<uint64_t> at_int;
    m.on_int(0x21, [&] {
        at_int.push_back(cpu_cycles);
        cpu_regs.AX = cpu_regs.CX;
    });
    m.poke_text(P::dgroup, FMT, "ab\nc");
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::rtl_printf, {FMT}).returned);
    ASSERT_EQ(at_int.size(), 1u);
    const uint64_t ch = 3 + 2 + 3 + 4;
    EXPECT_EQ(at_int[0] - before, 9 + 4 * ch + 2 + 3 + 7);
    EXPECT_EQ(cpu_cycles - at_int[0], 2u + 6);
}

TYPED_TEST(RtlStdio, ExitAndAbortEndTheProgramThroughDos) {
    using P = TypeParam;
    GameMachine<P> m;
    CallResult r = m.call(P::Rid::rtl_exit, {0x1205});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 5);

    std::string err;
    m.on_int(0x21, [&] {
        if (hi(cpu_regs.AX) == 0x40 && cpu_regs.BX == 2)
            for (uint16_t i = 0; i < cpu_regs.CX; i++) err += char(cpu_read_byte(cpu_regs.DS, uint16_t(cpu_regs.DX + i)));
        if (hi(cpu_regs.AX) == 0x4C) cpu_exit_program(lo(cpu_regs.AX));
    });
    r = m.call(P::Rid::rtl_abort);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(err, "Abnormal program termination\r\n");
}

}  // namespace
