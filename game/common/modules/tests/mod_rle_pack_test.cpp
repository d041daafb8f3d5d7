// The run-length packer: the packets of the worked examples byte for
// byte, raw "!" entries, the offsets directory by linear address, the
// paragraphs handed to the block shrink, and the run measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/pack_room.h"
#include "game/common/tests/pack_arena.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/call_log.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/saved_si_di.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModRlePack, Vga);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t SRC = 0x5000, DST = 0x7000;  // the test's own places

struct Entry {
    std::string name;  // 4 characters
    uint16_t w, h;
    Bytes pixels;      // w x h, then whatever follows the entry
};

uint32_t lin(uint16_t seg) { return uint32_t(seg) << 4; }

// The source archive; returns the linear address where each entry starts.
std::vector<uint32_t> write_archive(RoutineMachine& m, const std::vector<Entry>& entries) {
    uint32_t at = lin(SRC);
    auto put = [&](uint8_t b) { cpu_memory[at++] = b; };
    auto word = [&](uint16_t w) { put(uint8_t(w)), put(uint8_t(w >> 8)); };
    uint32_t data = 6 + 8 * uint32_t(entries.size());
    word(0x1234), word(0x0056);  // size field: copied, not recomputed
    word(uint16_t(entries.size()));
    for (const Entry& e : entries)
        for (char c : e.name) put(uint8_t(c));
    uint32_t offset = 0;
    std::vector<uint32_t> starts;
    for (const Entry& e : entries) {
        word(uint16_t(offset)), word(uint16_t(offset >> 16));
        starts.push_back(lin(SRC) + data + offset);
        offset += 16 + uint32_t(e.pixels.size());
    }
    for (const Entry& e : entries) {
        word(e.w), word(e.h);
        for (int i = 0; i < 12; i++) put(uint8_t(0xA0 + i));
        for (uint8_t b : e.pixels) put(b);
    }
    (void)m;
    return starts;
}

struct Packed {
    CallResult r;
    uint16_t paragraphs = 0;
    std::vector<uint32_t> offsets;
    std::vector<Bytes> entries;  // each from its offset to the next (the last: `tail` bytes)
};

template <class P>
Packed pack(const std::vector<Entry>& entries, uint32_t tail = 64) {
    GameMachine<P> m;
    m.budget = 2'000'000'000;
    write_archive(m, entries);
    Fake& shrink = m.fake(P::Rid::mem_shrink);
    Packed out;
    out.r = m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}});
    EXPECT_TRUE(out.r.returned);
    if (shrink.count() == 1) {
        EXPECT_EQ(shrink.arg(0, 0), 0);
        EXPECT_EQ(shrink.arg(0, 1), DST);
        out.paragraphs = shrink.arg(0, 2);
    }
    size_t n = entries.size();
    for (uint32_t i = 0; i < 6 + 4 * n; i++) EXPECT_EQ(cpu_memory[lin(DST) + i], cpu_memory[lin(SRC) + i]) << i;
    uint32_t data = lin(DST) + 6 + 8 * uint32_t(n);
    for (size_t i = 0; i < n; i++) {
        uint32_t a = lin(DST) + 6 + 4 * uint32_t(n) + 4 * uint32_t(i);
        out.offsets.push_back(cpu_memory[a] | cpu_memory[a + 1] << 8 | cpu_memory[a + 2] << 16 | uint32_t(cpu_memory[a + 3]) << 24);
    }
    for (size_t i = 0; i < n; i++) {
        uint32_t from = data + out.offsets[i];
        uint32_t to = i + 1 < n ? data + out.offsets[i + 1] : from + 16 + tail;
        out.entries.emplace_back(cpu_memory + from, cpu_memory + to);
    }
    return out;
}

Bytes header(uint16_t w, uint16_t h) {
    Bytes b = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    for (int i = 0; i < 12; i++) b.push_back(uint8_t(0xA0 + i));
    return b;
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes repeat(uint8_t v, size_t n) { return Bytes(n, v); }

TYPED_TEST(ModRlePack, WorkedExamplesPackByteForByte) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Bytes pixels;  // one row; a byte 0x42 follows the entry
        Bytes stream;
    };
    const Case cases[] = {
        {"run of five then one", {5, 5, 5, 5, 5, 7}, {0x05, 0x05, 0xFF, 0x07, 0x00}},
        {"short runs go literal", {1, 2, 2, 3}, {0xFC, 1, 2, 2, 3, 0x00}},
        {"FFh splits literals", {1, 0xFF, 2}, {0xFF, 1, 0x01, 0xFF, 0xFF, 2, 0x00}},
        {"run of 300", repeat(9, 300), {0x7F, 9, 0x7F, 9, 0x2E, 9, 0x00}},
        {"run of 128", repeat(9, 128), {0x7F, 9, 0xFF, 9, 0x00}},
        {"run of FFh of 2", {0xFF, 0xFF}, {0x02, 0xFF, 0x00}},
        {"run of four", {3, 3, 3, 3}, {0x04, 3, 0x00}},
        {"run of 130 leaves three", repeat(6, 130), {0x7F, 6, 0xFD, 6, 6, 6, 0x00}},
    };
    for (const Case& c : cases) {
        Entry e{"PICT", uint16_t(c.pixels.size()), 1, cat(c.pixels, {0x42})};
        Packed p = pack<P>({e}, uint32_t(c.stream.size()));
        ASSERT_EQ(p.entries.size(), 1u);
        EXPECT_EQ(p.offsets[0], 0u);
        EXPECT_EQ(p.entries[0], cat(header(e.w, 1), c.stream)) << c.what;
    }
}

TYPED_TEST(ModRlePack, RunIsCutAtTheEntrysLastPixelAndLiteralsBreakAtIt) {
    using P = TypeParam;
    Packed p = pack<P>({Entry{"AAAA", 2, 2, {9, 9, 9, 9, 9, 9, 9}}, Entry{"BBBB", 3, 1, {4, 5, 5, 5, 5}}}, 6);
    EXPECT_EQ(p.entries[0], cat(header(2, 2), {0x04, 9, 0x00}));
    // A run that goes on past the entry with fewer than four pixels left in
    // it: those pixels become a literal packet of their own.
    EXPECT_EQ(p.entries[1], cat(header(3, 1), {0xFF, 4, 0xFE, 5, 5, 0x00}));
}

// Where the packer measures its runs (pixel indices) and what it writes,
// when a run goes on past the entry's last pixel: measured again at each
// pixel as the steps go, up to the pass that would come back to itself
// with nothing written (one to three pixels left, a longer run measured),
// whose pixels then go out as a literal group. A good archive reaches it:
// the bytes after an entry are the next one's header, here a width of 5.
TYPED_TEST(ModRlePack, RunsPastTheEntryAreMeasuredAsTheStepsGoAndEnd) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Bytes pixels, after;  // the entry's one row, and the bytes after it
        std::vector<uint16_t> measured;
        Bytes stream;
    };
    const Bytes v128 = repeat(6, 128), v130 = repeat(6, 130), v131 = repeat(6, 131);
    const Case cases[] = {
        {"three left, the run on into a width word of 5", {5, 5, 5}, {5, 0}, {0, 3}, {0xFD, 5, 5, 5, 0x00}},
        {"two left after a literal", {4, 5, 5}, {5, 5, 0x42}, {0, 1, 1, 3}, {0xFF, 4, 0xFE, 5, 5, 0x00}},
        {"three left past a packet of 127", v130, {6, 0x42}, {0, 127, 130}, {0x7F, 6, 0xFD, 6, 6, 6, 0x00}},
        {"one left past a packet of 127, the run then short", v128, {6, 0x42}, {0, 127, 128}, {0x7F, 6, 0xFF, 6, 0x00}},
        {"four left past a packet of 127", v131, {6, 0x42}, {0}, {0x7F, 6, 0x04, 6, 0x00}},
        {"four left, the run on past them", {7, 7, 7, 7}, {7, 0x42}, {0}, {0x04, 7, 0x00}},
        {"a run of three ending at the entry's end", {7, 7, 7}, {0x42}, {0, 1, 2, 3}, {0xFD, 7, 7, 7, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        const Entry e{"PICT", uint16_t(c.pixels.size()), 1, cat(c.pixels, c.after)};
        const uint32_t pixels = write_archive(m, {e})[0] + 16;
        std::vector<uint16_t> measured;
        Fake& run = m.fake(P::Rid::mod_run_length);
        run.action = [&] {
            const Far p{run.calls.back().args[0], run.calls.back().args[1]};
            measured.push_back(uint16_t(cpu_linear(p.seg, p.off) - pixels));
            uint16_t n = 0;
            while (m.byte(p.seg, uint16_t(p.off + n)) == m.byte(p.seg, p.off)) n++;
            cpu_regs.AX = n;
        };
        m.fake(P::Rid::mem_shrink);
        ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
        EXPECT_EQ(measured, c.measured);
        const uint32_t out = lin(DST) + 6 + 8 + 16;
        EXPECT_EQ(Bytes(cpu_memory + out, cpu_memory + out + c.stream.size()), c.stream);
    }
}

TYPED_TEST(ModRlePack, RawEntriesKeepTheirPixelsWithoutAnEndByte) {
    using P = TypeParam;
    Packed p = pack<P>({Entry{"!RAW", 3, 2, {5, 5, 5, 5, 0xFF, 1}}, Entry{"NEXT", 4, 1, {7, 7, 7, 7}}}, 3);
    EXPECT_EQ(p.entries[0], cat(header(3, 2), {5, 5, 5, 5, 0xFF, 1}));
    EXPECT_EQ(p.offsets[1], 22u) << "the next entry follows directly";
    EXPECT_EQ(p.entries[1], cat(header(4, 1), {0x04, 7, 0x00}));
    EXPECT_EQ(p.paragraphs, (6 + 16 + 22 + 19 + 15) / 16);
}

TYPED_TEST(ModRlePack, EmptyArchiveShrinksToOneParagraph) {
    using P = TypeParam;
    Packed p = pack<P>({});
    EXPECT_EQ(p.paragraphs, 1);
}

// The step after each run measure charges its tests by path: ADD SP,4 and
// the run's store, r's compare with 3 and its jump (4); n against the
// pixels left (3); the byte against FFh (3); a literal's two INCs and the
// jump back (3); then the pixels left tested and the jump, the next
// measure's two words pushed, PUSH CS and the CALL (6). Pixels 4, 5
// and 6 each start a run of one: the first two are taken as literals.
TYPED_TEST(ModRlePack, EachLiteralStepChargesItsTests) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m, {Entry{"PICT", 3, 1, {4, 5, 6, 0x42}}});
    std::vector<uint64_t> at;
    Fake& run = m.fake(P::Rid::mod_run_length);
    run.action = [&at] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = 1;
    };
    m.fake(P::Rid::mem_shrink);
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_GE(at.size(), 3u);
    EXPECT_EQ(at[1] - at[0], 4 + 3 + 3 + 3 + 6u);
    EXPECT_EQ(at[2] - at[1], 4 + 3 + 3 + 3 + 6u);
}

// After the shrink: ADD SP,6, POP SI, POP DI, MOV SP,BP, POP BP, RETF.
TYPED_TEST(ModRlePack, TheWayOutAfterTheShrinkIsCharged) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m, {});
    uint64_t at_shrink = 0;
    m.fake(P::Rid::mem_shrink).action = [&at_shrink] { at_shrink = cpu_cycles; };
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    EXPECT_EQ(cpu_cycles - at_shrink, 6u);
}

// An exact size is shifted by the library: the call's MOV AX,4, PUSH AX,
// LEA AX, PUSH AX and CALL are the block ahead of it.
TYPED_TEST(ModRlePack, TheLibraryShiftChargesItsPushesAndCall) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m, {Entry{"!ABC", 2, 1, {1, 2}}});  // 32 bytes
    m.fake(P::Rid::mem_shrink);
    EntryCharge charge;
    std::vector<uint64_t> before_shift;
    Fake& shift = m.fake(P::Rid::rtl_lshr_assign);
    shift.pops = 4;  // the library routine removes its pointer and count
    shift.action = [&] { before_shift = charge.charges(); };
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_FALSE(before_shift.empty());
    EXPECT_EQ(before_shift.back(), 5u);
}

// Each stretch between two of the packer's address conversions charges at
// least the ADD SP after the one before, the pushes of its argument words
// and the CALL.
TYPED_TEST(ModRlePack, TheAddressConversionsChargeTheirPushesAndCalls) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m, {Entry{"!ABC", 2, 1, {1, 2}}, Entry{"DEFG", 3, 1, {5, 5, 5}}});
    m.fake(P::Rid::mem_shrink);
    CallLog log;
    pack_arena::watch_address_conversions(m, log);
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_GE(log.lines.size(), 8u);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The paragraph step:
// ADD SP, the kept address less DX:AX and its store, the
// low nibble's test; then the library's pushes and CALL FAR, or the in-line
// shift, the increment, its store and the JMP on to the shrink's five.
TYPED_TEST(ModRlePack, TheParagraphStepChargesItsSteps) {
    using P = TypeParam;
    const pack_arena::StepCharges got = pack_arena::step_charges<P>(P::Rid::mod_rle_pack_archive, P::Rid::mod_run_length);
    EXPECT_EQ(got.exact, 9u + 5);
    EXPECT_EQ(got.remainder, 9u + 13 + 5);
}

TYPED_TEST(ModRlePack, ParagraphsRoundUpUnlessExact) {
    using P = TypeParam;
    // 6 + 4 + 4 bytes of head, then a raw entry of 16 + n bytes.
    EXPECT_EQ(pack<P>({Entry{"!ABC", 2, 1, {1, 2}}}, 0).paragraphs, 2) << "32 bytes";
    EXPECT_EQ(pack<P>({Entry{"!ABC", 3, 1, {1, 2, 3}}}, 0).paragraphs, 3) << "33 bytes";
    EXPECT_EQ(pack<P>({Entry{"ABCD", 0, 5, {}}}, 1).paragraphs, 2) << "31 bytes: no pixels, the end byte";
}

TYPED_TEST(ModRlePack, LongRunCountsAsNegativeUntilBelow32768) {
    using P = TypeParam;
    Entry e{"HUGE", 200, 200, cat(repeat(0x33, 40000), {0x44})};
    Packed p = pack<P>({e}, 7233 + 57 + 2 * 258 + 3);
    Bytes want = header(200, 200);
    for (int k = 0; k < 56; k++) want = cat(cat(want, {0x81}), repeat(0x33, 127));
    want = cat(cat(want, {0x87}), repeat(0x33, 121));
    for (int k = 0; k < 258; k++) want = cat(want, {0x7F, 0x33});
    want = cat(want, {0xFF, 0x33, 0x00});
    EXPECT_EQ(p.entries[0], want);
}

TYPED_TEST(ModRlePack, OffsetsPassing64KAreLinear) {
    using P = TypeParam;
    Bytes alternating;
    for (int i = 0; i < 25000; i++) alternating.push_back(i % 2 ? 0x01 : 0xFF);
    std::vector<Entry> entries(3, Entry{"ALTS", 100, 250, alternating});
    Packed p = pack<P>(entries, 50001);
    ASSERT_EQ(p.offsets.size(), 3u);
    EXPECT_EQ(p.offsets[1], 50017u);
    EXPECT_EQ(p.offsets[2], 100034u);
    Bytes want = header(100, 250);
    for (int i = 0; i < 12500; i++) want = cat(want, {0x01, 0xFF, 0xFF, 0x01});
    want.push_back(0x00);
    for (const Bytes& b : p.entries) EXPECT_EQ(b, want);
    uint32_t total = 6 + 24 + 3 * 50017;
    EXPECT_EQ(p.paragraphs, (total + 15) / 16);
}

TYPED_TEST(ModRlePack, RunLengthCountsEqualBytesAndWrapsInItsSegment) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t off;
        Bytes bytes;
        uint16_t count;
    };
    const Case cases[] = {{0x100, {7, 8}, 1}, {0x100, {7, 7, 7, 8}, 3}, {0xFFFE, {4, 4, 4, 4, 5}, 4}};
    for (const Case& c : cases) {
        M m;
        for (size_t i = 0; i < c.bytes.size(); i++) m.poke(0x6000, uint16_t(c.off + i), {c.bytes[i]});
        ASSERT_TRUE(m.call(Rid::mod_run_length, {Far{c.off, 0x6000}}).returned);
        EXPECT_EQ(cpu_regs.AX, c.count);
    }
}

// The packer's frame, seen from the shrink: the last entry's name at
// [BP-58], the paragraphs at [BP-48]/[BP-46], DI and then SI saved below the
// 58 bytes and given back over a callee that changes them.
TYPED_TEST(ModRlePack, KeepsItsNameAndSizeInItsFrameAndSavesDiThenSi) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m, {{"ONE ", 2, 1, {7, 8}}, {"LAST", 3, 1, {5, 5, 5}}});
    Fake& shrink = m.fake(P::Rid::mem_shrink);
    uint16_t bp = 0;
    std::string name;
    uint32_t paragraphs = 0;
    shrink.action = [&] {
        bp = cpu_regs.BP;
        for (int i = 0; i < 4; i++) name += char(cpu_read_byte(cpu_regs.SS, uint16_t(bp - 58 + i)));
        paragraphs = m.dword(cpu_regs.SS, uint16_t(bp - 48));
        cpu_regs.SI = cpu_regs.DI = 0x0BAD;
    };
    mark_si_di();
    CallResult r = m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(shrink.count(), 1u);
    EXPECT_EQ(name, "LAST");
    // 6 + 8 x 2 bytes of head and directory, 16 + 3 + 1 and 16 + 4 + 1 of entries: 63 bytes.
    EXPECT_EQ(paragraphs, 4u);
    EXPECT_EQ(shrink.arg(0, 2), 4);
    expect_si_di_kept(r, uint16_t(bp - 62), uint16_t(bp - 60));
}

JABWELL_PROGRAMS(ModRunLength, Vga, Tandy);

// The run measure keeps the first byte at [BP-4] and the count at [BP-2],
// and its argument's offset word ends past the byte that differs. It
// charges its frame with the kept byte and the count's store (7), each
// byte's LES, load, INC of the offset word, compare and jump (5), an equal
// byte's INC of the count and jump back (2), and its way out (4).
TYPED_TEST(ModRunLength, KeepsItsByteAndCountAndAdvancesItsArgument) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint16_t off;
        Bytes bytes;
        uint16_t count;
    };
    const Case cases[] = {{0x100, {7, 8}, 1}, {0x100, {9, 9, 9, 8}, 3}, {0xFFFE, {4, 4, 4, 4, 5}, 4}};
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6);
    for (const Case& c : cases) {
        M m;
        m.poke_word(P::dgroup, uint16_t(bp - 4), 0xA5A5);
        for (size_t i = 0; i < c.bytes.size(); i++) m.poke(0x6000, uint16_t(c.off + i), {c.bytes[i]});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::mod_run_length, {Far{c.off, 0x6000}}).returned);
        EXPECT_EQ(cpu_cycles - start, 7 + 7u * c.count + 5 + 4) << c.count;
        EXPECT_EQ(cpu_regs.AX, c.count);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 4)), uint16_t(c.off + c.count + 1)) << "the offset word";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2)), 0x6000) << "the segment word";
        EXPECT_EQ(m.byte(cpu_regs.SS, uint16_t(bp - 4)), c.bytes[0]) << "the first byte";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), c.count) << "the count";
    }
}

namespace run_writes {
inline std::vector<uint16_t> offsets, counts;
}

// Each byte read steps the argument's offset word in place, the differing
// one too; the count word starts at 0 and takes each equal byte.
TYPED_TEST(ModRunLength, StepsItsArgumentAtEachByteAndCountsInItsFrame) {
    using P = TypeParam;
    struct Case {
        Bytes bytes;
        std::vector<uint16_t> offsets, counts;
    };
    const Case cases[] = {
        // The first offset written is the call's own push of the argument.
        {{7, 8}, {0x100, 0x101, 0x102}, {0, 1}},
        {{9, 9, 9, 8}, {0x100, 0x101, 0x102, 0x103, 0x104}, {0, 1, 2, 3}},
    };
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6);
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (size_t i = 0; i < c.bytes.size(); i++) m.poke(0x6000, uint16_t(0x100 + i), {c.bytes[i]});
        run_writes::offsets.clear();
        run_writes::counts.clear();
        {
            WriteWatch w(RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4)),
                         [](uint32_t, uint16_t v) { run_writes::offsets.push_back(v); });
            ASSERT_TRUE(m.call(P::Rid::mod_run_length, {Far{0x100, 0x6000}}).returned);
        }
        {
            GameMachine<P> again;
            for (size_t i = 0; i < c.bytes.size(); i++) again.poke(0x6000, uint16_t(0x100 + i), {c.bytes[i]});
            WriteWatch w(RoutineMachine::lin(P::dgroup, uint16_t(bp - 2)),
                         [](uint32_t, uint16_t v) { run_writes::counts.push_back(v); });
            ASSERT_TRUE(again.call(P::Rid::mod_run_length, {Far{0x100, 0x6000}}).returned);
        }
        EXPECT_EQ(run_writes::offsets, c.offsets) << c.bytes.size();
        EXPECT_EQ(run_writes::counts, c.counts) << c.bytes.size();
    }
}

// Each pass loads the argument (LES: offset word, then segment word), steps
// its offset word in place and compares the byte with the one kept in the
// frame; an equal byte steps the count in place; the count is loaded at
// the end. Letters: o s the argument's words, k the kept byte, c the count.
TYPED_TEST(ModRunLength, EachPassReadsItsArgumentAndTheKeptByteFromTheFrame) {
    using P = TypeParam;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6);
    GameMachine<P> m;
    m.poke(0x6000, 0x100, {9, 9, 8});
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::mod_run_length, {Far{0x100, 0x6000}}).returned);
    EXPECT_EQ(read_letters(log.all(), top, {{-4, 'o'}, {-2, 's'}, {bp - 4 - RoutineMachine::STACK_TOP, 'k'},
                                            {bp - 2 - RoutineMachine::STACK_TOP, 'c'}}),
              "os" "osokc" "osokc" "osok" "c");
}

TYPED_TEST(ModRlePack, RunLengthCountsOnlyInsideItsBlockWhileTheScanRunsOn) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    // 64 equal bytes at 6000h; a block of two paragraphs there in the
    // memory manager's table cuts the count, not the scan's time.
    auto run = [](bool block, uint16_t off) {
        M m;
        pack_arena::Arena<P> a(m, pack_arena::END, 0x6000);
        if (block) a.alloc("RUN", 2);
        for (int i = 0; i < 64; i++) m.poke(0x6000, uint16_t(i), {0x11});
        m.poke(0x6000, 64, {0x12});
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(Rid::mod_run_length, {Far{off, 0x6000}}).returned);
        return std::pair<uint16_t, uint64_t>{cpu_regs.AX, cpu_cycles - before};
    };
    EXPECT_EQ(run(false, 0).first, 64);
    EXPECT_EQ(run(true, 0).first, 32);
    EXPECT_EQ(run(true, 30).first, 2);
    EXPECT_EQ(run(true, 0).second, run(false, 0).second);
}

}  // namespace

namespace JABWELL_TEST_ID {

// The thresholds in each context; a run right after a run is tested as
// anywhere else.
TYPED_TEST(ModRlePack, RunsAndLiteralsAtTheirThresholdsInEachContext) {
    using P = TypeParam;
    for (const pack_arena::ThresholdCase& c : pack_arena::threshold_cases(false)) {
        Entry e{"PICT", uint16_t(c.row.size()), 1, cat(c.row, {0x42})};  // a byte 0x42 follows the entry
        Packed p = pack<P>({e}, uint32_t(c.stream.size()));
        ASSERT_EQ(p.entries.size(), 1u);
        EXPECT_EQ(p.entries[0], cat(header(e.w, 1), c.stream)) << c.what;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A run of the short run's length right after a literal group, one shorter
// and one longer, as the format's rules pack them.
TYPED_TEST(ModRlePack, ShortRunsAfterALiteralGroupAsTheFormatPacksThem) {
    using P = TypeParam;
    for (const pack_arena::Row& c : pack_arena::short_run_rows()) {
        const Bytes stream = pack_arena::reference_stream(c.row, c.after, pack_arena::Rule::KEEPS_FF_OUT);
        Entry e{"PICT", uint16_t(c.row.size()), 1, cat(c.row, c.after)};
        Packed p = pack<P>({e}, uint32_t(stream.size()));
        ASSERT_EQ(p.entries.size(), 1u);
        EXPECT_EQ(p.entries[0], cat(header(e.w, 1), stream)) << c.what;
    }
}

// On the memory manager's blocks: archives whose packed form or claims do
// not fit, and their neighbours that just fit.
TYPED_TEST(ModRlePack, KeepsToItsBlocks) {
    using P = TypeParam;
    pack_arena::packer_keeps_to_its_blocks<P>(P::Rid::mod_rle_pack_archive);
}

namespace {
size_t g_reads_at_count_write = 0;
}

// A run's packet writes its count, then reads the byte at the run's start
// to write it, as the long runs' loop does: a long run, and a short one of
// FFh (tested, then read again for its write).
TYPED_TEST(ModRlePack, ARunsPacketReadsItsByteAfterWritingTheCount) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Entry e;
        Bytes packed;
    };
    const Case cases[] = {{"five of 05h", {"RUNS", 5, 1, repeat(0x05, 5)}, {0x05, 0x05}},
                          {"one FFh", {"SKIP", 2, 1, {0xFF, 0x07}}, {0x01, 0xFF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.budget = 2'000'000'000;
        const uint32_t p = write_archive(m, {c.e})[0] + 16;
        const uint32_t d = lin(DST) + 6 + 8 + 16;  // the entry's first packed byte
        m.fake(P::Rid::mem_shrink);
        g_reads_at_count_write = 0;
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            WriteWatch watch(d, [](uint32_t, uint16_t) { g_reads_at_count_write = read_log_detail::seen.size(); });
            ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
            seen = log.all();
        }
        ASSERT_EQ(Bytes(cpu_memory + d, cpu_memory + d + 2), c.packed);
        ASSERT_GT(g_reads_at_count_write, 0u);
        const auto after = seen.begin() + std::ptrdiff_t(g_reads_at_count_write);
        EXPECT_EQ(std::count(after, seen.end(), ReadSeen{p, 1}), 1) << "the run's byte read for its write, after the count";
    }
}

// The room the packer measures before it runs is the host's look: the log
// holds only the routine's own reads of the entry count word (two of them),
// none of the measure's.
TYPED_TEST(ModRlePack, TheMeasureBeforeTheRunReadsNothingTheLogSees) {
    using P = TypeParam;
    GameMachine<P> m;
    m.budget = 2'000'000'000;
    write_archive(m, {{"RUNS", 5, 1, repeat(0x05, 5)}});
    m.fake(P::Rid::mem_shrink);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
        seen = log.all();
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), ReadSeen{lin(SRC) + 4, 2}), 2);
}

TYPED_TEST(ModRlePack, TheDifferencesTakeTheOutputsAddressFirst) {
    using P = TypeParam;
    pack_arena::differences_take_the_output_first<P>(P::Rid::mod_rle_pack_archive);
}

TYPED_TEST(ModRlePack, ReadsTheHeightAndWidthAfterCopyingTheHeader) {
    using P = TypeParam;
    pack_arena::reads_the_size_after_the_header<P>(P::Rid::mod_rle_pack_archive);
}

// The room the measure asks is the bytes the packer writes, at the source
// block's end; FFh bytes there go out as a run.
TYPED_TEST(ModRlePack, TheRoomAskedIsTheBytesWritten) {
    using P = TypeParam;
    std::vector<pack_arena::RoomCase> cases = pack_arena::one_plane_room_cases();
    cases.push_back({"FFh bytes ending at the block's end", 'P', 4, 1, {1, 0, 0, 0}, {1, 0xFF, 0xFF, 0xFF}, {}, 0xFF});
    cases.push_back({"FFh after a run of three at the block's end", 'P', 5, 1, {1, 0, 0, 0}, {7, 7, 7, 0xFF, 0xFF}, {0xFF}, 0xFF});
    pack_arena::room_is_what_is_written<P>(P::Rid::mod_rle_pack_archive, pack_room::one_plane_skip_entry<P>, cases);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The cycles from one run measure to the next, the measure a stand-in that
// counts the equal bytes (up to 200) and charges nothing.
template <class P>
std::vector<uint64_t> measure_times(const Entry& e) {
    GameMachine<P> m;
    write_archive(m, {e});
    std::vector<uint64_t> at;
    Fake& run = m.fake(P::Rid::mod_run_length);
    run.action = [&m, &run, &at] {
        at.push_back(cpu_cycles);
        const uint16_t off = run.calls.back().args[0], seg = run.calls.back().args[1];
        uint16_t n = 0;
        while (n < 200 && m.byte(seg, uint16_t(off + n)) == m.byte(seg, off)) n++;
        cpu_regs.AX = n;
    };
    m.fake(P::Rid::mem_shrink);
    EXPECT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    return at;
}

// A pass that ends a literal group tests the 127-packet loop (CMP, JLE)
// and then the count left (CMP, JE), each with its jump, with none or
// fewer than 127 pixels pending. Timed from one run measure to the next
// (the measure a stand-in that counts the equal bytes and charges
// nothing): ADD SP,4 and the run's store, r's test (4); the flush's two
// tests (4); with pending pixels their byte's negation and the count's
// step (6), the byte put (3) and the copy (4 + 9 a byte); the pixels left
// tested (2) and against the run (3); the long run's last test and the
// run's test (4); the run's 6 and its two bytes (3 each); L from P and n
// cleared (4), the JMP back (1); the next pass head (6).
TYPED_TEST(ModRlePack, TheLiteralFlushTestsItsLoopAndItsCountEachWithAJump) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Entry e;
        size_t from;  // the run measure the stretch starts at
        uint64_t charge;
    };
    const Case cases[] = {
        {"a run after a run: nothing pending", {"PICT", 16, 1, cat(repeat(7, 8), cat(repeat(9, 8), {0x42}))}, 0,
         4 + 4 + 2 + 3 + 4 + 6 + 3 + 3 + 4 + 1 + 6},
        {"two literals, then a run", {"PICT", 7, 1, {1, 2, 5, 5, 5, 5, 8, 0x42}}, 2,
         4 + 4 + 6 + 3 + 4 + 2 * 9 + 2 + 3 + 4 + 6 + 3 + 3 + 4 + 1 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint64_t> at;
        ASSERT_NO_FATAL_FAILURE(at = measure_times<P>(c.e));
        ASSERT_GT(at.size(), c.from + 1);
        EXPECT_EQ(at[c.from + 1] - at[c.from], c.charge);
    }
}

// Packs a two-entry archive, the entry look-up answering as the real one
// would: the blocks the packer has charged when it asks for each entry.
template <class P>
std::vector<std::vector<uint64_t>> charges_at_each_look_up(const std::vector<Entry>& entries) {
    GameMachine<P> m;
    write_archive(m, entries);
    m.fake(P::Rid::mem_shrink);
    EntryCharge charge;
    std::vector<std::vector<uint64_t>> at_entry;
    m.fake(P::Rid::surf_shape_table_entry).action = [&m, &charge, &at_entry] {
        at_entry.push_back(charge.charges());
        const uint16_t off = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        const uint16_t seg = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        const uint16_t i = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        const uint16_t n = m.word(seg, uint16_t(off + 4));
        const uint32_t e = uint32_t(seg) * 16 + off + 6 + 8u * n + m.dword(seg, uint16_t(off + 6 + 4 * n + 4 * i));
        cpu_regs.AX = uint16_t(e & 15), cpu_regs.DX = uint16_t(e >> 4);
    };
    EXPECT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    EXPECT_EQ(at_entry.size(), 2u);
    at_entry.resize(2);
    return at_entry;
}

// Before the second entry's look-up (the index's test against the count,
// MOV, CMP and the jump, its pushes and CALL: 7): a packed entry's last
// flush, the pixels left tested (2), the end byte (3: LES, the store, the
// INC), then the index's INC in the frame and the JMP back to its test
// (2); a raw entry's last byte copied (9), the JMP past the packing to
// that step, and the step (1 + 2).
TYPED_TEST(ModRlePack, EachEntryStepsItsIndexAndJumpsBack) {
    using P = TypeParam;
    for (const char* name : {"PICT", "!RAW"}) {
        SCOPED_TRACE(name);
        std::vector<std::vector<uint64_t>> at_entry;
        ASSERT_NO_FATAL_FAILURE(
            at_entry = charges_at_each_look_up<P>({Entry{name, 2, 1, {4, 9}}, Entry{name, 2, 1, {4, 9, 0x42}}}));
        const std::vector<uint64_t>& c = at_entry[1];
        ASSERT_GE(c.size(), 4u);
        if (name[0] == '!')
            EXPECT_EQ(std::vector<uint64_t>(c.end() - 3, c.end()), (std::vector<uint64_t>{9, 3, 7}));
        else
            EXPECT_EQ(std::vector<uint64_t>(c.end() - 4, c.end()), (std::vector<uint64_t>{2, 3, 2, 7}));
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A pass past the flush, by path: ADD SP,4 and the run's store, r's test
// (4), and for a short run n against the pixels left (3) and the byte
// against FFh (3); the flush's two tests (4); the pixels left tested (2)
// and against the run (3), the run cut to them (1); a packet of 127 (8 and
// its two bytes); the long run's last test and the run's test (4); a run
// of 3 or less tests its byte against FFh (3); a run written (6 and its
// two bytes); L from P and n cleared (4); three pixels left of a longer
// run taken as literals (3); the JMP back (1); the next pass head (6).
TYPED_TEST(ModRlePack, APassAfterTheFlushChargesTheCutTheFFhTestAndTheReset) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Entry e;
        uint64_t charge;  // from the first measure to the second
    };
    const Case cases[] = {
        {"an FFh pixel, then a run", {"PICT", 5, 1, {0xFF, 7, 7, 7, 7, 0x42}},
         4 + 3 + 3 + 4 + 2 + 3 + 4 + 3 + 6 + 3 + 3 + 4 + 1 + 6},
        {"three pixels of a longer run, cut and taken as literals", {"PICT", 3, 1, {5, 5, 5, 5, 0}},
         4 + 4 + 2 + 3 + 1 + 4 + 3 + 4 + 3 + 1 + 6},
        {"a run of 129 cut to 128: a packet of 127, one left", {"PICT", 128, 1, cat(repeat(6, 129), {0x42})},
         4 + 4 + 2 + 3 + 1 + 8 + 3 + 3 + 4 + 3 + 4 + 1 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint64_t> at = measure_times<P>(c.e);
        ASSERT_GE(at.size(), 2u);
        EXPECT_EQ(at[1] - at[0], c.charge);
    }
}

// The blocks that end a packed entry, up to the next entry's look-up (the
// index's test against the count, its pushes and CALL: 7). An entry whose
// last pass writes a run ends that pass in L from P and n cleared (4) and
// the JMP back (1), and the loop's test then finds no pixels left (2); so
// does an entry with no pixels, at once after L from the scan pointer, n
// cleared, the pixels left from the header and the name's test (10).
// Then the end byte (3) and the index's step (2).
TYPED_TEST(ModRlePack, AnEntryThatEndsOnARunTestsItsPixelsLeftOnceMore) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Entry e;
        std::vector<uint64_t> tail;
    };
    const Case cases[] = {
        // The flush's tests (4)... the pixels left (2) and against the run
        // (3) and the cut (1); the long run's last test and the run's (4);
        // the run written (6, 3, 3).
        {"a run cut at the last pixel", {"PICT", 4, 1, {9, 9, 9, 9, 9}}, {2, 3, 1, 4, 6, 3, 3, 4, 1, 2, 3, 2, 7}},
        {"a run of two FFh", {"PICT", 2, 1, {0xFF, 0xFF, 0x42}}, {4, 2, 3, 4, 3, 6, 3, 3, 4, 1, 2, 3, 2, 7}},
        {"no pixels", {"PICT", 0, 1, {}}, {10, 2, 3, 2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint64_t>> at_entry;
        ASSERT_NO_FATAL_FAILURE(at_entry = charges_at_each_look_up<P>({c.e, Entry{"NEXT", 2, 1, {4, 9, 0x42}}}));
        // Before the first look-up: the head copy's last byte (9); the slot,
        // the data start and the write pointer from the head's bound, the
        // index cleared (15); the index's test, pushes and CALL (7).
        const std::vector<uint64_t>& a = at_entry[0];
        ASSERT_GE(a.size(), 3u);
        EXPECT_EQ(std::vector<uint64_t>(a.end() - 3, a.end()), (std::vector<uint64_t>{9, 15, 7}));
        const std::vector<uint64_t>& b = at_entry[1];
        ASSERT_GE(b.size(), c.tail.size());
        EXPECT_EQ(std::vector<uint64_t>(b.end() - std::ptrdiff_t(c.tail.size()), b.end()), c.tail);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The packer keeps its work in its frame and reads each word where a step
// pushes or loads it: the source's and the destination's words at each
// push and load (the host's measure looks through the peek), the index and
// the count at each entry's test, the index at each look-up's push and its
// INC, the write pointer and the data start at their pushes, the kept
// address and the slot pointer for the offset's store (the slot stepped in
// place), the scan and entry pointers for the literal start and the pixel
// count, the paragraphs at the shrink's push. One raw entry of 3 pixels.
// Letters: o s O S the source's and destination's offset and segment
// words; I C the index and count; w W, d D, k K, l L, n N, e E the low and
// high words of the write pointer, the data start, the kept address, the
// slot, the scan and the entry pointers; t the size's low word.
TYPED_TEST(ModRlePack, EachStepReadsItsFrameWordsWhereItPushesOrLoadsThem) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    GameMachine<P> m;
    m.budget = 2'000'000'000;
    write_archive(m, {{"!RAW", 3, 1, Bytes{1, 2, 3}}});
    m.fake(P::Rid::mem_shrink);
    const std::pair<int, char> names[] = {{6, 'o'},   {8, 's'},   {10, 'O'},  {12, 'S'},  {-38, 'I'}, {-36, 'C'},
                                          {-8, 'w'},  {-6, 'W'},  {-34, 'd'}, {-32, 'D'}, {-20, 'k'}, {-18, 'K'},
                                          {-24, 'l'}, {-22, 'L'}, {-42, 'n'}, {-40, 'N'}, {-12, 'e'}, {-10, 'E'},
                                          {-48, 't'}};
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [d, k] : names)
            if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(BP + d))) letters += k;
    // The head copy of one entry's 10 bytes reads the index at its first
    // test and at each byte's INC and compare.
    EXPECT_EQ(letters, "so" "OSos" + std::string(1 + 2 * 10, 'I') + "OSOS"
                       "IC" "Iso" "Iso" "Ww" "Dd" "kK" "lLl" "nN" "eE" "I"
                       "IC" "Ww" "SO" "kK" "tSO");
}

}  // namespace

namespace JABWELL_TEST_ID {

// The pixel loop's tests and steps read its frame words as its steps give
// them: the pixels left at the head, the scan pointer pushed (segment
// first) for each measure, the pending count against the pixels left and
// the scan pointer loaded (LES) for the FFh test, the INCs in place, the
// flush's tests of the pending count, the pixels left and the run, and the
// literal start loaded from the scan pointer. Pixels 05 05 05 05 05 07 and
// a run of 09 after the entry: a run of five, one literal, the flush.
// Letters: R the pixels left, n the pending count, r the run, p P the scan
// pointer's offset and segment words.
TYPED_TEST(ModRlePack, ThePixelLoopReadsItsFrameWordsAtEachTestAndStep) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    GameMachine<P> m;
    m.budget = 2'000'000'000;
    write_archive(m, {{"RUNS", 6, 1, Bytes{5, 5, 5, 5, 5, 7, 9, 9, 9, 9}}});
    m.fake(P::Rid::mem_shrink);
    const std::pair<int, char> names[] = {{-30, 'R'}, {-14, 'n'}, {-16, 'r'}, {-42, 'p'}, {-40, 'P'}};
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [d, k] : names)
            if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(BP + d))) letters += k;
    EXPECT_EQ(letters, "pP" "RPpnnRRrrrpP" "RPpnRpPpn" "RPpnnR");
}

}  // namespace
