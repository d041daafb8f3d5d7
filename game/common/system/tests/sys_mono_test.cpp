// The debug console on the monochrome text screen at B000h.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Mono, Vga, Ega, Cga, Tandy);
// printf formats through the run-time library's sprintf (or its stand-in).
JABWELL_PROGRAMS(MonoPrintf, Vga, Ega, Tandy);

constexpr uint16_t MONO = 0xB000;
constexpr uint16_t FORMAT = 0x6000;  // the test's own place

// Every cell of row r holds its row number, so moves show.
template <class P>
void fill_rows(GameMachine<P>& m) {
    for (uint16_t r = 0; r < 25; r++)
        for (uint16_t c = 0; c < 80; c++) m.poke_word(MONO, uint16_t(r * 160 + c * 2), uint16_t(0x0700 | ('a' + r)));
}

// Where the program's run-time formatter is not written yet, a stand-in
// that knows %d and %x writes the buffer it is given.
template <class P>
void stand_in_sprintf(GameMachine<P>& m) {
    if (P::fn[size_t(P::Rid::rtl_sprintf)]) return;
    m.fake(P::Rid::rtl_sprintf).action = [] {
        auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
        std::string out;
        int next = 2;
        for (uint16_t at = arg(1);; at++) {
            char c = char(cpu_read_byte(cpu_regs.DS, at));
            if (c == 0) break;
            if (c != '%') {
                out += c;
                continue;
            }
            char f = char(cpu_read_byte(cpu_regs.DS, ++at));
            char text[8];
            std::snprintf(text, sizeof text, f == 'x' ? "%x" : "%d", f == 'x' ? arg(next) : int(int16_t(arg(next))));
            out += text;
            next++;
        }
        for (size_t i = 0; i <= out.size(); i++) cpu_write_byte(cpu_regs.DS, uint16_t(arg(0) + i), uint8_t(out.c_str()[i]));
        cpu_regs.AX = uint16_t(out.size());
    };
}

TYPED_TEST(MonoPrintf, PrintfFormatsIntoTheBufferAndWritesAtTheMark) {
    using P = TypeParam;
    GameMachine<P> m;
    stand_in_sprintf(m);
    m.poke(P::dgroup, P::ds::mono_attribute, {0x07});
    m.set_ds_word(P::ds::mono_mark, 0);
    m.poke_text(P::dgroup, FORMAT, "AB");
    cpu_regs.SI = 0x1357;
    CallResult r = m.call(P::Rid::sys_mono_printf, {FORMAT});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.word(MONO, 0), 0x0741);
    EXPECT_EQ(m.word(MONO, 2), 0x0742);
    EXPECT_EQ(m.ds_word(P::ds::mono_mark), 4);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::mono_follow), 1);
    EXPECT_EQ(r.regs.SI, 0x1357);

    // With values, continuing at the mark.
    m.poke_text(P::dgroup, FORMAT, "%d-%x");
    ASSERT_TRUE(m.call(P::Rid::sys_mono_printf, {FORMAT, 12, 0xAB}).returned);
    std::string row;
    for (uint16_t i = 4; i < 14; i += 2) row += char(m.byte(MONO, i));
    EXPECT_EQ(row, "12-ab");
    EXPECT_EQ(m.ds_word(P::ds::mono_mark), 14);
}

// The formatting prologue's 39 bytes hold eleven instructions: the two
// POPs of the return address, the buffer's MOV and PUSH and the CALL; then
// ADD SP,2, the flag's and the cursor's stores and the return address's two
// PUSHes.
TYPED_TEST(MonoPrintf, ThePrologueChargesItsElevenInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    stand_in_sprintf(m);
    m.poke_text(P::dgroup, FORMAT, "AB");
    EntryCharge charge;
    uint64_t before = 0;
    Fake& format = m.fake(P::Rid::rtl_sprintf);
    auto stand_in = format.action;
    format.action = [&] {
        for (uint64_t c : charge.charges()) before += c;
        if (stand_in) stand_in();
        else cpu_write_byte(cpu_regs.DS, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)), 0);
    };
    ASSERT_TRUE(m.call(P::Rid::sys_mono_printf, {FORMAT}).returned);
    EXPECT_EQ(before, 5u);
    ASSERT_GE(charge.charges().size(), 3u);
    EXPECT_EQ(charge.charges()[2], 6u) << "after the formatter";
}

// The prologue's 39 bytes put the formatter's return 11h bytes in, where
// the run after it starts.
TYPED_TEST(Mono, ThePrintfFormattersCallReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::sys_mono_printf).off;
    m.poke_text(P::dgroup, FORMAT, "AB");
    std::vector<uint16_t> returns;
    m.fake(P::Rid::rtl_sprintf).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        cpu_write_byte(cpu_regs.DS, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)), 0);
    };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::sys_mono_printf, {FORMAT}).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x27));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x11});
    ASSERT_GE(ips.size(), 3u);
    EXPECT_EQ(ips[0], 0);
    EXPECT_EQ(ips[1], 0);
    EXPECT_EQ(ips[2], 0x11);
}

// The start of the output part inside sys_mono_printf, where the
// character print's jump lands and the formatting prologue runs on: each
// program's own offset.
template <class P>
constexpr uint16_t output_start() {
    if constexpr (std::is_same_v<P, Vga>) return 0x3280;
    else if constexpr (std::is_same_v<P, Ega>) return 0x32EA;
    else if constexpr (std::is_same_v<P, Cga>) return 0x32AA;
    else return 0x32EE;  // Tandy
}

// The output part is a part of one routine, not an entry: whether the jump
// of the buffer's print brings the flow there or the formatting prologue
// runs on into it, only the entry used reports an identity. The part's
// first block (PUSH SI and the set-up) stands at its start; the run after
// the formatter's call where the prologue's bytes put it; the blocks
// nothing places stand at the entry used.
TYPED_TEST(Mono, TheOutputPartReportsItsStartAndNoIdentity) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        size_t first;      // the output part's first block among the blocks
        size_t formatted;  // the block after the formatter's call, if any
    };
    for (const Case& c : {Case{P::Rid::sys_mono_putc, 1, 0}, Case{P::Rid::sys_mono_printf, 3, 2}}) {
        GameMachine<P> m;
        m.fake(P::Rid::rtl_sprintf).action = [] {
            const uint16_t buffer = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            cpu_write_byte(cpu_regs.DS, buffer, 'A');
            cpu_write_byte(cpu_regs.DS, uint16_t(buffer + 1), 0);
        };
        m.poke(P::dgroup, P::ds::mono_attribute, {0x07});
        m.set_ds_word(P::ds::mono_cursor, 0);
        m.set_ds_word(P::ds::mono_mark, 0);
        m.poke_text(P::dgroup, P::ds::mono_buffer, "A");
        m.poke_text(P::dgroup, FORMAT, "A");
        std::vector<uint16_t> at;
        {
            EntryCharge charge;
            CallResult r = c.id == P::Rid::sys_mono_printf ? m.call(c.id, {FORMAT}) : m.call(c.id);
            ASSERT_TRUE(r.returned) << routine_name<P>(c.id);
            at = charge.offsets();
        }
        EXPECT_EQ(m.traces, std::vector<uint32_t>{Here<P>::id_of(c.id)}) << routine_name<P>(c.id);
        EXPECT_EQ(m.word(MONO, 0), 0x0741) << routine_name<P>(c.id);
        const uint16_t entry = P::addr[size_t(c.id)].off;
        ASSERT_GT(at.size(), c.first + 1) << routine_name<P>(c.id);
        for (size_t i = 0; i < at.size(); i++) {
            const uint16_t want = i == c.first                       ? output_start<P>()
                                  : c.formatted && i == c.formatted ? uint16_t(entry + 0x11)
                                                                    : entry;
            EXPECT_EQ(at[i], want) << routine_name<P>(c.id) << " block " << i;
        }
    }
}

TYPED_TEST(Mono, OutputObeysControlCodesAndScrollsAtTheBottom) {
    using P = TypeParam;
    struct Case {
        uint16_t cursor;
        const char* text;
        uint16_t after;
        bool scrolled;
        const char* why;
    };
    const Case cases[] = {
        {0x0F50, "\n", 0x0F00, true, "line feed inside row 24"},
        {0x0F00, "\n", 0x0FA0, false, "line feed at the start of row 24"},
        {0x0F00, "\nZ", 0x0F02, true, "the next character scrolls and lands at row 24"},
        {0x0FA0, "Z", 0x0F02, true, "a character at 4000"},
        {0x00A2, "\n", 0x0140, false, "line feed in row 1"},
        {0x0000, "\t", 0x0010, false, "tab at column 0"},
        {0x0010, "\t", 0x0020, false, "tab at column 8"},
        {0x0F96, "\t", 0x0FA0, false, "tab at 3990: no scroll"},
        {0x0000, "\b", 0x0000, false, "backspace at 0"},
        {0x0006, "\b", 0x0004, false, "backspace"},
        {0x0006, "\r\x01\x1F", 0x0006, false, "other control codes are skipped"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        fill_rows(m);
        m.poke(P::dgroup, P::ds::mono_scroll_top, {0});
        m.poke(P::dgroup, P::ds::mono_follow, {1});
        m.poke(P::dgroup, P::ds::mono_attribute, {0x70});
        m.set_ds_word(P::ds::mono_cursor, c.cursor);
        m.poke_text(P::dgroup, P::ds::mono_buffer, c.text);
        cpu_regs.DX = 0x1234;
        CallResult r = m.call(P::Rid::sys_mono_putc);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.DX, 0x7000) << c.why << ": DH the attribute, DL the byte read last (the closing 0)";
        EXPECT_EQ(m.ds_word(P::ds::mono_cursor), c.after) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mono_mark), c.after) << c.why << ": the mark follows";
        EXPECT_EQ(m.byte(MONO, 0), c.scrolled ? 'b' : 'a') << c.why;
        if (c.text[std::string(c.text).size() - 1] == 'Z') {
            EXPECT_EQ(m.word(MONO, 0x0F00), 0x705A) << c.why;
            EXPECT_EQ(m.word(MONO, 0x0F02), 0) << c.why << ": row 24 cleared by the scroll";
        }
    }
}

namespace cursor_writes {
inline std::vector<uint16_t> seen;
}

// The rows filled, the scroll from the top, the cursor not followed, and
// `text` waiting at `cursor`.
template <class P>
void put_text_at(GameMachine<P>& m, uint16_t cursor, const char* text) {
    fill_rows(m);
    m.poke(P::dgroup, P::ds::mono_scroll_top, {0});
    m.poke(P::dgroup, P::ds::mono_follow, {0});
    m.set_ds_word(P::ds::mono_cursor, cursor);
    m.poke_text(P::dgroup, P::ds::mono_buffer, text);
}

// The cursor word is written where a code's steps move it, and only there:
// a character scrolled first is set to row 24 and then moved on; a skipped
// code and a backspace at 0 leave the word unwritten.
TYPED_TEST(Mono, EachCodeWritesTheCursorAsItsStepsMoveIt) {
    using P = TypeParam;
    struct Case {
        uint16_t cursor;
        const char* text;
        std::vector<uint16_t> writes;
        const char* why;
    };
    const Case cases[] = {
        {0x0006, "\r\x01\x1F", {}, "skipped codes"},
        {0x0000, "\b", {}, "backspace at 0"},
        {0x0006, "\b", {0x0004}, "backspace"},
        {0x0000, "Z", {0x0002}, "a character"},
        {0x0FA0, "Z", {0x0F00, 0x0F02}, "a character at 4000: row 24, then past the character"},
        {0x0F50, "\n", {0x0F00}, "line feed inside row 24"},
        {0x00A2, "\n", {0x0140}, "line feed in row 1"},
        {0x0012, "\t", {0x0022, 0x0020}, "tab: the ADD's sum in place, then the AND's"},
        {0x0012, "\f", {0x0000}, "form feed"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_text_at(m, c.cursor, c.text);
        cursor_writes::seen.clear();
        {
            WriteWatch w(RoutineMachine::lin(P::dgroup, P::ds::mono_cursor),
                         [](uint32_t, uint16_t v) { cursor_writes::seen.push_back(v); });
            ASSERT_TRUE(m.call(P::Rid::sys_mono_putc).returned) << c.why;
        }
        EXPECT_EQ(cursor_writes::seen, c.writes) << c.why;
    }
}

// Each code's steps work on the cursor word in memory: the compares, the
// loads into BX or AX and the in-place ADD, SUB and AND each read it.
TYPED_TEST(Mono, EachCodeReadsTheCursorAtEachOfItsSteps) {
    using P = TypeParam;
    struct Case {
        uint16_t cursor;
        const char* text;
        int reads;
        const char* why;
    };
    const Case cases[] = {
        {0x0000, "Z", 3, "a character: CMP, MOV BX, ADD"},
        {0x0FA0, "Z", 3, "a character at 4000: CMP, then after the scroll MOV BX, ADD"},
        {0x00A2, "\n", 2, "line feed: CMP, MOV AX"},
        {0x0F50, "\n", 1, "line feed inside row 24: CMP"},
        {0x0006, "\b", 2, "backspace: CMP, SUB"},
        {0x0000, "\b", 1, "backspace at 0: CMP"},
        {0x0012, "\t", 2, "tab: ADD, AND"},
        {0x0012, "\f", 0, "form feed"},
        {0x0006, "\r", 0, "a skipped code"},
    };
    const uint32_t at = RoutineMachine::lin(P::dgroup, P::ds::mono_cursor);
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_text_at(m, c.cursor, c.text);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::sys_mono_putc).returned) << c.why;
            seen = log.within(at, at + 2);
        }
        EXPECT_EQ(seen, std::vector<ReadSeen>(size_t(c.reads), ReadSeen{at, 2})) << c.why;
    }
}

// The output's end: the follow flag's test and jump (two), the mark's two
// MOVs where it is set, then POP SI and RETF at the jump's target (two).
TYPED_TEST(Mono, TheOutputsEndChargesItsRuns) {
    using P = TypeParam;
    for (const uint8_t follow : {uint8_t(0), uint8_t(1)}) {
        GameMachine<P> m;
        fill_rows(m);
        m.poke(P::dgroup, P::ds::mono_follow, {follow});
        m.set_ds_word(P::ds::mono_cursor, 0x0010);
        m.poke_text(P::dgroup, P::ds::mono_buffer, "A");
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            ASSERT_TRUE(m.call(P::Rid::sys_mono_putc).returned);
            charges = charge.charges();
        }
        const std::vector<uint64_t> want = follow ? std::vector<uint64_t>{2, 2, 2} : std::vector<uint64_t>{2, 2};
        ASSERT_GE(charges.size(), want.size());
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - std::ptrdiff_t(want.size()), charges.end()), want) << int(follow);
    }
}

// The writer tests each byte in turn (20h and up, 0Ah, 08h, 0Ch, 09h), a
// compare and a jump each: a code pays the tests up to its own, a code no
// test takes all five and the jump back, on top of the byte's read (MOV DL,
// INC SI, OR, JZ). Each arm: a character's cursor test, its store through
// BX, the step and the JMP back; a line feed's test, its byte DIV and MUL
// and the store; a backspace's test and its SUB; a form feed's PUSH CS and
// CALL, MOV and JMP; a tab's ADD and AND.
TYPED_TEST(Mono, EachCodePaysTheTestsAheadOfIt) {
    using P = TypeParam;
    const auto cost = [](const char* text) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_mono_clear);
        m.fake(P::Rid::sys_mono_scroll);
        m.set_ds_word(P::ds::mono_cursor, 0x0010);
        m.poke_text(P::dgroup, P::ds::mono_buffer, text);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::sys_mono_putc).returned);
        return cpu_cycles - before;
    };
    const uint64_t none = cost("");
    // An empty text: the JMP into the writer; PUSH SI, ES through AX, SI,
    // DH; the closing zero's read and test; the follow flag's test; POP SI
    // and RETF.
    EXPECT_EQ(none, 1u + 5 + 4 + 2 + 2);
    const struct {
        const char* text;
        uint64_t more;
    } cases[] = {{"A", 4 + 2 + 6}, {"\n", 4 + 4 + 9}, {"\b", 4 + 6 + 4},
                 {"\f", 4 + 8 + 4}, {"\t", 4 + 10 + 3}, {"\r", 4 + 10 + 1}, {"\x01", 4 + 10 + 1}};
    for (const auto& c : cases) EXPECT_EQ(cost(c.text) - none, c.more) << int(c.text[0]);
}

// A scroll from a printable byte or a line feed adds its PUSH CS and CALL
// and the cursor's MOV to 0F00h; the line feed then skips its division.
TYPED_TEST(Mono, AScrollChargesItsCallAndTheCursorsMove) {
    using P = TypeParam;
    const auto cost = [](const char* text, uint16_t at) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_mono_scroll);
        m.set_ds_word(P::ds::mono_cursor, at);
        m.poke_text(P::dgroup, P::ds::mono_buffer, text);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::sys_mono_putc).returned);
        EXPECT_EQ(m.ds_word(P::ds::mono_cursor), *text == 'A' ? 0x0F02 : 0x0F00) << int(*text);
        return cpu_cycles - before;
    };
    const uint64_t none = [] {
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::mono_buffer, "");
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::sys_mono_putc).returned);
        return cpu_cycles - before;
    }();
    EXPECT_EQ(cost("A", 4000) - none, 4u + 2 + 6 + 3);
    EXPECT_EQ(cost("\n", 0x0F02) - none, 4u + 4 + 2 + 2 + 2);
}

// Every print saves BP (with its frame), AX, BX, CX, DX and ES first: 7;
// the prints at the mark then set the follow flag and the cursor (3) and end
// their part with the value's load and the jump to the shared body (2).
// The prints at a place compute the cursor, clear the flag and load the
// value (9) in the 34 bytes before the shared body. The two-digit body's
// steps before its call are 11, the character's 3.
// After the writer's call: the five pops, POP BP and RETF, 7.
TYPED_TEST(Mono, PrintsChargeTheirSavesTheirJumpAndTheirRestores) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<int> args;
        std::vector<uint64_t> first;
    };
    const Case cases[] = {
        {P::Rid::sys_mono_print_number, {0x12}, {7, 3, 2, 11}},
        {P::Rid::sys_mono_print_value, {'x'}, {7, 3, 2, 3}},
        {P::Rid::sys_mono_print_number_at, {3, 2, 0x12}, {7, 9, 11}},
        {P::Rid::sys_mono_print_value_at, {3, 2, 'x'}, {7, 9, 3}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_mono_putc);
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            CallResult r = c.args.size() == 1 ? m.call(c.id, {c.args[0]}) : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
            ASSERT_TRUE(r.returned) << int(c.id);
            charges = charge.charges();
        }
        ASSERT_GE(charges.size(), c.first.size() + 1) << int(c.id);
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + std::ptrdiff_t(c.first.size())), c.first)
            << int(c.id);
        EXPECT_EQ(charges[charges.size() - 2], 2u) << int(c.id) << ": the last character's PUSH CS and near CALL";
        EXPECT_EQ(charges.back(), 7u) << int(c.id) << ": the restores and the return";
    }
}

TYPED_TEST(Mono, FormFeedClearsAndHomesAndScrollKeepsTheRowsAboveTheRegion) {
    using P = TypeParam;
    GameMachine<P> m;
    fill_rows(m);
    m.poke(P::dgroup, P::ds::mono_follow, {0});
    m.set_ds_word(P::ds::mono_mark, 0x0333);
    m.set_ds_word(P::ds::mono_cursor, 0x0200);
    m.poke_text(P::dgroup, P::ds::mono_buffer, "\f");
    ASSERT_TRUE(m.call(P::Rid::sys_mono_putc).returned);
    ASSERT_GE(m.traces.size(), 2u);
    EXPECT_EQ(m.traces[0], Here<P>::id_of(P::Rid::sys_mono_putc));
    EXPECT_EQ(m.traces[1], Here<P>::id_of(P::Rid::sys_mono_clear)) << "the jump into the output part reports nothing";
    EXPECT_EQ(m.ds_word(P::ds::mono_cursor), 0);
    EXPECT_EQ(m.ds_word(P::ds::mono_mark), 0x0333) << "the follow flag is clear";
    for (uint16_t a = 0; a < 4000; a += 2) ASSERT_EQ(m.word(MONO, a), 0) << a;

    for (uint8_t top : {5, 10}) {
        fill_rows(m);
        m.poke(P::dgroup, P::ds::mono_scroll_top, {top});
        cpu_regs.ES = MONO;
        cpu_regs.DI = 0x2222;
        CallResult r = m.call(P::Rid::sys_mono_scroll);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DI, 0x2222);
        EXPECT_EQ(r.regs.DS, P::dgroup);
        for (uint16_t row = 0; row < 25; row++) {
            uint8_t expect = row < top ? uint8_t('a' + row) : row < 24 ? uint8_t('a' + row + 1) : 0;
            EXPECT_EQ(m.byte(MONO, uint16_t(row * 160 + 78)), expect) << "top " << int(top) << ", row " << row;
        }
    }
}

TYPED_TEST(Mono, PrintsAtTheMarkFollowItAndPrintsAtAPlaceLeaveIt) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_text(P::dgroup, P::ds::mono_digits, "0123456789ABCDEF");
    m.poke(P::dgroup, P::ds::mono_attribute, {0x0F});
    m.set_ds_word(P::ds::mono_mark, 0x0010);
    ASSERT_TRUE(m.call(P::Rid::sys_mono_print_number, {0x1C7}).returned);
    EXPECT_EQ(m.word(MONO, 0x10), 0x0F43);
    EXPECT_EQ(m.word(MONO, 0x12), 0x0F37);
    EXPECT_EQ(m.ds_word(P::ds::mono_mark), 0x0014);
    ASSERT_TRUE(m.call(P::Rid::sys_mono_print_value, {'x'}).returned);
    EXPECT_EQ(m.word(MONO, 0x14), 0x0F78);
    EXPECT_EQ(m.ds_word(P::ds::mono_mark), 0x0016);

    ASSERT_TRUE(m.call(P::Rid::sys_mono_print_number_at, {3, 0x102, 0x5A}).returned);
    EXPECT_EQ(m.word(MONO, 2 * 160 + 6), 0x0F35) << "the row is a byte";
    EXPECT_EQ(m.word(MONO, 2 * 160 + 8), 0x0F41);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::mono_follow), 0);
    ASSERT_TRUE(m.call(P::Rid::sys_mono_print_value_at, {79, 24, '!'}).returned);
    EXPECT_EQ(m.word(MONO, 0x0F9E), 0x0F21);
    EXPECT_EQ(m.ds_word(P::ds::mono_mark), 0x0016) << "the mark stays";
}

// The prints at a place read the row, then the column (the row goes to the
// byte MUL first), then the value; each argument once.
TYPED_TEST(Mono, PrintsAtAPlaceReadTheRowThenTheColumnThenTheValue) {
    using P = TypeParam;
    using M = GameMachine<P>;
    for (auto id : {P::Rid::sys_mono_print_number_at, P::Rid::sys_mono_print_value_at}) {
        M m;
        uint16_t bp = 0;
        m.fake(P::Rid::sys_mono_putc).action = [&bp] { bp = cpu_regs.BP; };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {3, 2, 0x5A}).returned);
            seen = log.all();
        }
        ASSERT_NE(bp, 0);
        std::vector<int> args;
        for (const ReadSeen& r : seen)
            for (int d : {6, 8, 10})
                if (r.linear == M::lin(cpu_regs.SS, uint16_t(bp + d))) args.push_back(d);
        EXPECT_EQ(args, (std::vector<int>{8, 6, 10})) << P::addr[size_t(id)].name;
    }
}

// The two-digit prints fill the buffer's first two bytes high nibble's digit
// first, in every program. Seen as the buffer's first word just before its
// first byte is written: [1] still holds the old EEh.
TYPED_TEST(Mono, TwoDigitPrintsStoreTheHighDigitFirst) {
    using P = TypeParam;
    const uint16_t expected = 0xEEEE;
    using Print = CallResult (*)(GameMachine<P>&);
    const Print prints[] = {
        [](GameMachine<P>& m) { return m.call(P::Rid::sys_mono_print_number, {0x1234}); },
        [](GameMachine<P>& m) { return m.call(P::Rid::sys_mono_print_number_at, {0, 3, 0x1234}); },
    };
    for (size_t i = 0; i < std::size(prints); i++) {
        SCOPED_TRACE(i);
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::mono_digits, "0123456789ABCDEF");
        m.poke(P::dgroup, P::ds::mono_buffer, {0xEE, 0xEE, 0xEE});
        const uint32_t buffer = RoutineMachine::lin(P::dgroup, P::ds::mono_buffer);
        CallResult r;
        const std::vector<uint16_t> seen = words_seen_at_writes(buffer, buffer, [&] { r = prints[i](m); });
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(seen, std::vector<uint16_t>{expected});
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::mono_buffer + 2)), 0);
    }
}

// A top row past 24 (only a data image can hold one: the setter clamps)
// counts the moved words with a byte subtraction, (24 - top) AND FFh, times
// 80: the blank row lands past the moved words, not back at row 24.
TYPED_TEST(Mono, ScrollCountsTheRowsToMoveAsAByte) {
    using P = TypeParam;
    struct Case {
        uint8_t top;
        uint16_t blank_at;  // where the 80 zero words go: top x 160 + 2 x count, AF00h for any top past 24
    };
    for (Case c : {Case{25, 0xAF00}, Case{30, 0xAF00}}) {
        SCOPED_TRACE(int(c.top));
        GameMachine<P> m;
        for (uint32_t a = 0; a < 0x10000; a += 2) m.poke_word(MONO, uint16_t(a), 0x0731);
        fill_rows(m);
        m.poke(P::dgroup, P::ds::mono_scroll_top, {c.top});
        cpu_regs.ES = MONO;
        ASSERT_TRUE(m.call(P::Rid::sys_mono_scroll).returned);
        for (uint16_t k = 0; k < 80; k++) ASSERT_EQ(m.word(MONO, uint16_t(c.blank_at + 2 * k)), 0) << k;
        EXPECT_EQ(m.word(MONO, uint16_t(c.blank_at + 160)), 0x0731) << "the word after the blank row";
        EXPECT_EQ(m.word(MONO, 0x0F00), 0x0700 | 'y') << "row 24 lies below the moved words";
    }
}

// The scroll reads the top row once, as a byte, before DS takes ES: the
// row count to move is worked from the value read.
TYPED_TEST(Mono, ScrollReadsTheTopRowOnceAsAByte) {
    using P = TypeParam;
    GameMachine<P> m;
    fill_rows(m);
    m.poke(P::dgroup, P::ds::mono_scroll_top, {20});
    cpu_regs.ES = MONO;
    const uint32_t top = RoutineMachine::lin(P::dgroup, P::ds::mono_scroll_top);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::sys_mono_scroll).returned);
        seen = log.within(top, top + 2);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{top, 1}}));
    EXPECT_EQ(m.byte(MONO, uint16_t(20 * 160 + 78)), 'a' + 21) << "rows 21 to 24 moved up";
    EXPECT_EQ(m.byte(MONO, uint16_t(23 * 160 + 78)), 'a' + 24);
    EXPECT_EQ(m.word(MONO, 0x0F00), 0) << "row 24 blank";
}

// The scroll's blocks: its set-up up to the REP MOVSW (three pushes, the two
// byte MULs with their loads and moves, DS from ES, CLD: 18), then the count and
// AX for the REP STOSW, then POP DS, POP DI, POP SI and RETF. Each REP adds
// one cycle a word to the block after it: nothing moves from top row 24,
// one row's 80 words from row 23, and the blank row is always 80.
TYPED_TEST(Mono, ScrollChargesItsSetUpItsFillAndItsExit) {
    using P = TypeParam;
    struct Case {
        uint8_t top;
        std::vector<uint64_t> charges;
    };
    for (const Case& c : {Case{24, {18, 3, 80 + 4}}, Case{23, {18, 80 + 3, 80 + 4}}}) {
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::mono_scroll_top, {c.top});
        cpu_regs.ES = MONO;
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            ASSERT_TRUE(m.call(P::Rid::sys_mono_scroll).returned) << int(c.top);
            charges = charge.charges();
        }
        EXPECT_EQ(charges, c.charges) << "top " << int(c.top);
    }
}

// The clear: PUSH DI, ES set through AX, DI and AX zeroed, the count,
// CLD and the REP STOSW, then POP DI and RETF after the 2000 repetitions.
TYPED_TEST(Mono, ClearChargesItsStepsAndKeepsDi) {
    using P = TypeParam;
    GameMachine<P> m;
    fill_rows(m);
    cpu_regs.DI = 0x2222;
    std::vector<uint64_t> charges;
    CallResult r;
    {
        EntryCharge charge;
        r = m.call(P::Rid::sys_mono_clear);
        charges = charge.charges();
    }
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(charges, (std::vector<uint64_t>{8, 2000 + 2}));
    EXPECT_EQ(r.regs.DI, 0x2222);
    EXPECT_EQ(r.regs.ES, MONO);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(r.regs.CX, 0);
    for (uint16_t a = 0; a < 4000; a += 2) ASSERT_EQ(m.word(MONO, a), 0) << a;
}

// Each print's shared body (the digits' or the character's) charges its
// first block at the body's own place where the program names it, at the
// print's entry elsewhere; the prints at the mark jump there, the prints at
// a place fall in. The other blocks stand at the print's entry.
TYPED_TEST(Mono, ThePrintBodiesChargeAtTheirOwnPlace) {
    using P = TypeParam;
    uint16_t digits = 0, chars = 0;
    if constexpr (requires { P::cs::mono_digits_body; }) digits = P::cs::mono_digits_body, chars = P::cs::mono_char_body;
    struct Case {
        typename P::Rid id;
        std::vector<int> args;
        size_t body;  // the body's first block among the print's blocks
        uint16_t place;
    };
    const Case cases[] = {
        {P::Rid::sys_mono_print_number, {0x12}, 3, digits},
        {P::Rid::sys_mono_print_value, {'x'}, 3, chars},
        {P::Rid::sys_mono_print_number_at, {3, 2, 0x12}, 2, digits},
        {P::Rid::sys_mono_print_value_at, {3, 2, 'x'}, 2, chars},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_mono_putc);
        std::vector<uint16_t> at;
        {
            EntryCharge charge;
            CallResult r = c.args.size() == 1 ? m.call(c.id, {c.args[0]}) : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
            ASSERT_TRUE(r.returned) << int(c.id);
            at = charge.offsets();
        }
        const uint16_t own = P::addr[size_t(c.id)].off;
        const uint16_t body = c.place != 0 ? c.place : own;
        ASSERT_GT(at.size(), c.body + 1) << int(c.id);
        for (size_t i = 0; i < at.size(); i++)
            EXPECT_EQ(at[i], i == c.body ? body : own) << int(c.id) << " block " << i;
    }
}

// The four prints give the caller back AX, BX, CX, DX, ES and BP, also when
// their text scrolls or clears the screen; they save AX, BX, CX, DX and ES
// in that order below BP, and no SI.
TYPED_TEST(Mono, PrintsKeepTheCallersRegisters) {
    using P = TypeParam;
    using Print = CallResult (*)(GameMachine<P>&);
    const Print prints[] = {
        [](GameMachine<P>& m) { return m.call(P::Rid::sys_mono_print_number, {0x41}); },  // at the mark 0FA0h: scrolls
        [](GameMachine<P>& m) { return m.call(P::Rid::sys_mono_print_value, {'\f'}); },   // form feed: clears
        [](GameMachine<P>& m) { return m.call(P::Rid::sys_mono_print_number_at, {0, 25, 0x41}); },  // row 25: scrolls
        [](GameMachine<P>& m) { return m.call(P::Rid::sys_mono_print_value_at, {0, 25, 'x'}); },
    };
    const int args[] = {1, 1, 3, 3};
    for (size_t i = 0; i < std::size(prints); i++) {
        SCOPED_TRACE(i);
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::mono_digits, "0123456789ABCDEF");
        m.set_ds_word(P::ds::mono_mark, 0x0FA0);
        cpu_regs.AX = 0x1111, cpu_regs.BX = 0x2222, cpu_regs.CX = 0x3333, cpu_regs.DX = 0x4444;
        cpu_regs.ES = 0x5555, cpu_regs.BP = 0x6666;
        CallResult r = prints[i](m);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x1111);
        EXPECT_EQ(r.regs.BX, 0x2222);
        EXPECT_EQ(r.regs.CX, 0x3333);
        EXPECT_EQ(r.regs.DX, 0x4444);
        EXPECT_EQ(r.regs.ES, 0x5555);
        EXPECT_EQ(r.regs.BP, 0x6666);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * args[i] - 4 - 2);
        const uint16_t saved[] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
        for (int k = 0; k < 5; k++) EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 2 - 2 * k)), saved[k]) << k;
    }
}

// A line feed's byte DIV ends its stretch: a cursor of A000h or more (as a
// signed word no more than 0F00h) overflows the quotient and stops the run
// there, after the JMP into the writer, its set-up (5), the byte's read (4),
// the two tests (4), the cursor's compare (2) and MOV AX, MOV CL, DIV (3);
// below it, INC AL, MUL CL, the store and the JMP back follow (4).
TYPED_TEST(Mono, ALineFeedsDivideEndsItsStretch) {
    using P = TypeParam;
    struct Case {
        uint16_t cursor;
        bool stops;
        uint64_t cycles;
    };
    for (Case c : {Case{0xA000, true, 1 + 5 + 4 + 4 + 2 + 3}, Case{0x0010, false, 1 + 5 + 4 + 4 + 2 + 3 + 4 + 4 + 2 + 2}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::mono_cursor, c.cursor);
        m.poke_text(P::dgroup, P::ds::mono_buffer, "\n");
        m.poke(P::dgroup, P::ds::mono_follow, {0});
        const uint64_t before = cpu_cycles;
        const CallResult r = m.call(P::Rid::sys_mono_putc);
        EXPECT_EQ(r.stopped, c.stops) << std::hex << c.cursor;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << std::hex << c.cursor;
    }
}

// The flags each routine returns are those of its last flag-setting step:
// the clear's and the scroll's XOR AX,AX, the writer's test of the follow
// flag, the scroll top's CMP AX,24 on every path. They come in set the
// other way.
TYPED_TEST(Mono, EachRoutineReturnsTheFlagsOfItsLastTest) {
    using P = TypeParam;
    struct Case {
        const char* why;
        typename P::Rid id;
        int nargs;
        int a[3];
        uint8_t follow;
        uint8_t zf, cf, sf;
    };
    const Case cases[] = {
        {"the clear's XOR", P::Rid::sys_mono_clear, 0, {}, 0, 1, 0, 0},
        {"the scroll's XOR", P::Rid::sys_mono_scroll, 0, {}, 0, 1, 0, 0},
        {"the writer, follow flag clear", P::Rid::sys_mono_putc, 0, {}, 0, 1, 0, 0},
        {"the writer, follow flag set", P::Rid::sys_mono_putc, 0, {}, 1, 0, 0, 0},
        {"the writer, follow flag 80h", P::Rid::sys_mono_putc, 0, {}, 0x80, 0, 0, 1},
        {"a print ends in the writer", P::Rid::sys_mono_print_value_at, 3, {0, 0, 'A'}, 0, 1, 0, 0},
        {"row 7 below 24", P::Rid::sys_mono_set_scroll_top, 1, {7}, 0, 0, 1, 1},
        {"row 24", P::Rid::sys_mono_set_scroll_top, 1, {24}, 0, 1, 0, 0},
        {"row 40 compared before its clamp", P::Rid::sys_mono_set_scroll_top, 1, {40}, 0, 0, 0, 0},
        {"row -3 compared as 0", P::Rid::sys_mono_set_scroll_top, 1, {-3}, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::mono_scroll_top, {24});
        m.poke(P::dgroup, P::ds::mono_follow, {c.follow});
        m.poke(P::dgroup, P::ds::mono_buffer, {0});
        m.poke_word(P::dgroup, P::ds::mono_cursor, 0);
        cpu_regs.ES = MONO;
        cpu_regs.ZF = !c.zf, cpu_regs.CF = !c.cf, cpu_regs.SF = !c.sf;
        CallResult r = c.nargs == 0   ? m.call(c.id)
                       : c.nargs == 1 ? m.call(c.id, {c.a[0]})
                                      : m.call(c.id, {c.a[0], c.a[1], c.a[2]});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.why;
        EXPECT_EQ(r.regs.CF, c.cf) << c.why;
        EXPECT_EQ(r.regs.SF, c.sf) << c.why;
    }
}

TYPED_TEST(Mono, ScrollTopIsClampedAndTheAttributeIsTheLowByte) {
    using P = TypeParam;
    // PUSH BP, MOV BP,SP, the row into AX, OR and JGE; the XOR for a
    // negative row; CMP and JLE; the MOV of 24 for a row above it; AL
    // stored, POP BP and RETF: 10 in range, 11 clamped.
    struct Case {
        int row;
        uint8_t stored;
        uint64_t instructions;
    };
    for (Case c : {Case{-3, 0, 11}, Case{-32768, 0, 11}, Case{40, 24, 11}, Case{25, 24, 11}, Case{7, 7, 10},
                   Case{24, 24, 10}, Case{0, 0, 10}}) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::sys_mono_set_scroll_top, {c.row});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.instructions) << c.row;
        EXPECT_EQ(m.byte(P::dgroup, P::ds::mono_scroll_top), c.stored) << c.row;
        EXPECT_EQ(r.regs.AX, c.stored) << c.row;
    }
    GameMachine<P> m;
    cpu_regs.AX = 0x4444;
    CallResult r = m.call(P::Rid::sys_mono_set_attribute, {0x1270});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x1270) << "the argument word comes back";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::mono_attribute), 0x70);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::mono_attribute + 1), 0);
}

}  // namespace
