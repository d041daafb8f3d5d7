// The Tandy program's run-length encoder: the worked examples byte for
// byte, raw "!" entries, the size it shrinks to, and random entries against
// an encoder written here from the steps, each stream drawn by the Tandy
// run-length blitter as its raw bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "game/common/tests/call_times.h"
#include "game/common/pack_room.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/pack_arena.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t SRC = 0x6000, DST = 0x7000;  // the test's archives

struct Entry {
    const char* name;
    uint16_t w, h;
    Bytes pixels;
};

// The archive's bytes: head, count, names, offsets, entries, then `after`.
Bytes archive(const std::vector<Entry>& es, const Bytes& after) {
    const size_t n = es.size();
    Bytes a(6 + 8 * n, 0);
    a[0] = 0x12, a[1] = 0x34, a[4] = uint8_t(n);
    uint32_t offset = 0;
    for (size_t i = 0; i < n; i++) {
        for (int k = 0; k < 4; k++) a[6 + 4 * i + size_t(k)] = uint8_t(es[i].name[k]);
        for (int k = 0; k < 4; k++) a[6 + 4 * n + 4 * i + size_t(k)] = uint8_t(offset >> (8 * k));
        offset += 16 + uint32_t(es[i].pixels.size());
    }
    for (const Entry& e : es) {
        const Bytes header = {uint8_t(e.w), uint8_t(e.w >> 8), uint8_t(e.h), uint8_t(e.h >> 8), 1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 7, 8};
        a.insert(a.end(), header.begin(), header.end());
        a.insert(a.end(), e.pixels.begin(), e.pixels.end());
    }
    a.insert(a.end(), after.begin(), after.end());
    return a;
}

struct Packed {
    Bytes bytes;  // the destination from its start
    uint16_t paragraphs;
};
Packed pack(M& m, const Bytes& source, size_t want) {
    for (size_t i = 0; i < source.size(); i++) m.poke(SRC, uint16_t(i), {source[i]});
    Fake& shrink = m.fake(Rid::mem_shrink);
    EXPECT_TRUE(m.call(Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    Packed p{{}, shrink.count() ? shrink.calls[0].args[2] : uint16_t(0xFFFF)};
    for (size_t i = 0; i < want; i++) p.bytes.push_back(m.byte(DST, uint16_t(i)));
    return p;
}

TEST(TandyRlePack, TheWorkedExamples) {
    Bytes distinct16;
    for (int i = 0; i < 16; i++) distinct16.push_back(uint8_t(i * 3 + 1));
    struct Case {
        const char* what;
        Entry e;
        Bytes stream;
        uint16_t paragraphs;  // 0: not checked
    };
    const Case cases[] = {
        {"5 5 5 5 5 7", {"PICT", 6, 1, {5, 5, 5, 5, 5, 7}}, {0x05, 0x05, 0xFF, 0x07, 0x00}, 0},
        {"1 2 3", {"PICT", 3, 1, {1, 2, 3}}, {0xFD, 1, 2, 3, 0x00}, 0},
        {"300 of one colour", {"PICT", 30, 10, Bytes(300, 0x4C)}, {0x7F, 0x4C, 0x7F, 0x4C, 0x2E, 0x4C, 0x00}, 0},
        {"a run of 3", {"PICT", 4, 1, {9, 9, 9, 2}}, {0xFC, 9, 9, 9, 2, 0x00}, 0},
        {"FFh like any byte", {"PICT", 7, 1, {0xFF, 0xFF, 1, 0xFF, 0xFF, 0xFF, 0xFF}}, {0xFD, 0xFF, 0xFF, 1, 0x04, 0xFF, 0x00}, 0},
        {"width 0", {"PICT", 0, 5, {}}, {0x00}, 0},
        {"33 bytes", {"PICT", 4, 1, {8, 8, 8, 8}}, {0x04, 0x08, 0x00}, 3},
        {"48 bytes", {"PICT", 16, 1, distinct16}, {}, 3},
    };
    for (const Case& c : cases) {
        M m;
        const Bytes source = archive({c.e}, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A});
        const size_t head = 6 + 8 + 16;
        const Packed p = pack(m, source, head + c.stream.size());
        EXPECT_EQ(Bytes(p.bytes.begin(), p.bytes.begin() + 14), Bytes(source.begin(), source.begin() + 14)) << c.what;
        EXPECT_EQ(Bytes(p.bytes.begin() + 14, p.bytes.begin() + head), Bytes(source.begin() + 14, source.begin() + head)) << c.what;
        EXPECT_EQ(Bytes(p.bytes.begin() + head, p.bytes.end()), c.stream) << c.what;
        if (c.paragraphs) {
            EXPECT_EQ(p.paragraphs, c.paragraphs) << c.what;
        }
    }
}

// After the shrink: its argument words removed, SI and DI restored, the
// frame left, RETF.
TEST(TandyRlePack, TheExitAfterTheShrinkIsCharged) {
    M m;
    const Bytes source = archive({{"PICT", 4, 1, {8, 8, 8, 8}}}, {0});
    for (size_t i = 0; i < source.size(); i++) m.poke(SRC, uint16_t(i), {source[i]});
    uint64_t shrunk = 0;
    m.fake(Rid::mem_shrink).action = [&shrunk] { shrunk = cpu_cycles; };
    ASSERT_TRUE(m.call(Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_NE(shrunk, 0u);
    EXPECT_GE(cpu_cycles - shrunk, 6u);
}

// A literal pass: the head's test, the scan pointer pushed, PUSH CS and the
// CALL; ADD SP and the run's store, its two tests; the two INCs and the JMP
// back. The paragraph step: ADD SP, the kept address less DX:AX and its
// store, the low nibble's test; then the library's pushes and CALL FAR, or
// the in-line shift, the increment, its store and the JMP on to the
// shrink's five.
TEST(TandyRlePack, TheLiteralPassAndTheParagraphStepChargeTheirSteps) {
    const pack_arena::StepCharges got = pack_arena::step_charges<Tandy>(Rid::mod_rle_pack_archive, Rid::mod_run_length);
    EXPECT_EQ(got.literal_pass, 6u + 7 + 3);
    EXPECT_EQ(got.exact, 9u + 5);
    EXPECT_EQ(got.remainder, 9u + 13 + 5);
}

// Up to the count's call: the frame (PUSH BP, MOV BP,SP, SUB SP, PUSH DI,
// PUSH SI), the source's two words and the CALL. A size of whole
// paragraphs: from the entries' last poll the size's six, the low bits'
// TEST and jump, and the shift's pushes (MOV, PUSH; LEA, PUSH) and CALL.
TEST(TandyRlePack, TheCountsCallAndTheExactSizesShiftChargeTheirSteps) {
    Bytes distinct16;
    for (int i = 0; i < 16; i++) distinct16.push_back(uint8_t(i * 3 + 1));
    M m;
    const Bytes source = archive({{"PICT", 16, 1, distinct16}}, {0x5A});
    for (size_t i = 0; i < source.size(); i++) m.poke(SRC, uint16_t(i), {source[i]});
    uint64_t counted = 0;
    std::vector<uint64_t> at_shift;
    EntryCharge charge;
    m.fake(Rid::surf_shape_table_count).action = [&counted] { counted = cpu_cycles, cpu_regs.AX = 1; };
    Fake& shift = m.fake(Rid::rtl_lshr_assign);
    shift.pops = 4;
    shift.action = [&m, &at_shift, &charge] {
        at_shift = charge.charges();
        const uint16_t at = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        const uint32_t v = m.dword(cpu_regs.SS, at) >> 4;
        m.poke_word(cpu_regs.SS, at, uint16_t(v)), m.poke_word(cpu_regs.SS, uint16_t(at + 2), uint16_t(v >> 16));
    };
    Fake& shrink = m.fake(Rid::mem_shrink);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    EXPECT_EQ(counted - before, 8u);
    ASSERT_FALSE(at_shift.empty());
    // The last block before the shift: its pushes and CALL (the TEST and
    // its jump close the subtract's block).
    EXPECT_EQ(at_shift.back(), 5u);
    ASSERT_EQ(shrink.count(), 1u);
    EXPECT_EQ(shrink.calls[0].args[2], 3u);
}

// Before the second entry's look-up (the index's test against the count,
// MOV, CMP and the jump, then its pushes and CALL: 7): the pixel
// loop's last test and its jump (2), the end byte's write (3: LES, the
// store, the INC), then the index's INC and the JMP back (2); a raw
// entry's last byte copied (9) is followed by the JMP past the packing (1)
// and the same INC and JMP.
TEST(TandyRlePack, EachEntryChargesItsEndByteAndTheJumpBack) {
    for (const char* name : {"PICT", "!RAW"}) {
        M m;
        const Bytes source = archive({{name, 2, 1, {4, 9}}, {name, 2, 1, {4, 9}}}, {0x5A});
        for (size_t i = 0; i < source.size(); i++) m.poke(SRC, uint16_t(i), {source[i]});
        m.fake(Rid::mem_shrink);
        EntryCharge charge;
        std::vector<std::vector<uint64_t>> at_entry;
        m.fake(Rid::surf_shape_table_entry).action = [&m, &charge, &at_entry] {
            at_entry.push_back(charge.charges());
            const uint16_t off = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)), seg = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
            const uint16_t i = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
            const uint16_t n = m.word(seg, uint16_t(off + 4));
            const uint32_t at = uint32_t(seg) * 16 + off + 6 + 8u * n + m.dword(seg, uint16_t(off + 6 + 4 * n + 4 * i));
            cpu_regs.AX = uint16_t(at & 15), cpu_regs.DX = uint16_t(at >> 4);
        };
        ASSERT_TRUE(m.call(Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
        ASSERT_EQ(at_entry.size(), 2u);
        const std::vector<uint64_t>& c = at_entry[1];
        ASSERT_GE(c.size(), 4u);
        if (name[0] == '!')
            EXPECT_EQ(std::vector<uint64_t>(c.end() - 4, c.end()), (std::vector<uint64_t>{9, 1, 2, 7})) << name;
        else
            EXPECT_EQ(std::vector<uint64_t>(c.end() - 4, c.end()), (std::vector<uint64_t>{2, 3, 2, 7})) << name;
    }
}

// The encoder's own stretches, timed at the calls it makes (every callee a
// fake that charges nothing): up to the first entry the count's ADD SP, n
// and the slot (10), the head copy's pointers, jump and first test (10), its bytes (9
// each), the data start and write pointer (11), the entry's test, pushes
// and CALL (7); from the entry's address to its first run count the slot's
// store (8), the header's copy (4 + 16 of 9), the literal start, remaining
// and the name test (10), the pass head (6); a run's pass with nothing
// pending; an entry's last run that remaining cuts short, up to the size's
// address.
TEST(TandyRlePack, EachStretchChargesItsSteps) {
    using Case = StretchCase<Entry>;
    const Case cases[] = {
        {"head copy", {"PICT", 2, 1, {1, 2}}, "count", 0, "entry", 0, 10 + 10 + 10 * 9 + 11 + 7},
        {"the header", {"PICT", 2, 1, {1, 2}}, "linear", 2, "run", 0, 8 + 4 + 16 * 9 + 10 + 6},
        // 7; the flush's last test and the count's test 5; remaining
        // against the run 3; the long run's last test and the run's test
        // 4; the run's 7 and two bytes put (3 each); the literal start 4;
        // the step 3; the next pass head 6.
        {"a run", {"PICT", 16, 1, {7, 7, 7, 7, 7, 7, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9}}, "run", 0, "run", 1,
         7 + 5 + 3 + 4 + 7 + 3 + 3 + 4 + 3 + 6},
        // as a run, with the run cut to remaining (1); then the pixel loop's
        // last test (2), the end byte (3), INC, JMP (2), the entry loop's
        // last test, the write pointer's words and the CALL (6).
        {"the last run, cut", {"PICT", 5, 1, {6, 6, 6, 6, 6}}, "run", 0, "linear", 3,
         7 + 5 + 3 + 1 + 4 + 7 + 3 + 3 + 4 + 3 + 2 + 3 + 2 + 6},
    };
    for (const Case& c : cases) {
        M m;
        const Bytes source = archive({c.entries}, {6, 0x5A});
        for (size_t i = 0; i < source.size(); i++) m.poke(SRC, uint16_t(i), {source[i]});
        CallTimes at;
        auto timed = [&m, &at](Rid id, const char* name, std::function<void(const Fake&)> then) {
            Fake& f = m.fake(id);
            f.action = [&at, &f, name, then] {
                at.emplace_back(name, cpu_cycles);
                if (then) then(f);
            };
        };
        auto args = [](const Fake& f) { return f.calls.back().args; };
        timed(Rid::surf_shape_table_count, "count", [&m, &args](const Fake& f) { cpu_regs.AX = m.word(args(f)[1], uint16_t(args(f)[0] + 4)); });
        timed(Rid::surf_shape_table_entry, "entry", [&m, &args](const Fake& f) {
            const auto a = args(f);
            const uint16_t n = m.word(a[1], uint16_t(a[0] + 4));
            const uint32_t e = uint32_t(a[1]) * 16 + a[0] + 6 + 8u * n + m.dword(a[1], uint16_t(a[0] + 6 + 4 * n + 4 * a[2]));
            cpu_regs.AX = uint16_t(e & 15), cpu_regs.DX = uint16_t(e >> 4);
        });
        timed(Rid::surf_shape_table_name, "name", [&m, &args](const Fake& f) {
            const auto a = args(f);
            for (uint16_t k = 0; k < 4; k++) m.poke(cpu_regs.SS, uint16_t(a[3] + k), {m.byte(a[1], uint16_t(a[0] + 6 + 4 * a[2] + k))});
        });
        timed(Rid::surf_far_to_linear, "linear", [&args](const Fake& f) {
            const uint32_t v = uint32_t(args(f)[1]) * 16 + args(f)[0];
            cpu_regs.AX = uint16_t(v), cpu_regs.DX = uint16_t(v >> 16);
        });
        timed(Rid::surf_linear_to_far, "far", [&args](const Fake& f) {
            const uint32_t v = args(f)[0] | uint32_t(args(f)[1]) << 16;
            cpu_regs.AX = uint16_t(v & 15), cpu_regs.DX = uint16_t(v >> 4);
        });
        timed(Rid::mod_run_length, "run", [&m, &args](const Fake& f) {
            const uint16_t off = args(f)[0], seg = args(f)[1];
            uint16_t n = 0;
            while (n < 200 && m.byte(seg, uint16_t(off + n)) == m.byte(seg, off)) n++;
            cpu_regs.AX = n;
        });
        m.fake(Rid::mem_shrink);
        ASSERT_TRUE(m.call(Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned) << c.what;
        EXPECT_EQ(nth_call_at(at, c.to, c.to_n) - nth_call_at(at, c.from, c.from_n), c.charge) << c.what;
    }
}

TEST(TandyRlePack, RawEntriesHaveNoEndByte) {
    M m;
    const Bytes source = archive({{"!RAW", 3, 1, {7, 7, 7}}, {"NEXT", 4, 1, {6, 6, 6, 6}}}, {0});
    const Packed p = pack(m, source, 6 + 16 + 16 + 3 + 16 + 3);
    const size_t data = 6 + 16;
    EXPECT_EQ(Bytes(p.bytes.begin() + data + 16, p.bytes.begin() + data + 19), (Bytes{7, 7, 7}));
    EXPECT_EQ(m.dword(DST, 6 + 8 + 4), 19u) << "the next entry right after the raw pixels";
    EXPECT_EQ(Bytes(p.bytes.begin() + data + 19 + 16, p.bytes.end()), (Bytes{0x04, 0x06, 0x00}));
    EXPECT_EQ(p.paragraphs, 4) << "6 + 16 + 19 + 19 = 60 bytes";
}

// The encoder of the steps, over the source's bytes from the entry's first
// pixel on (runs are counted on into what follows the entry).
Bytes reference(const Bytes& src, size_t at, uint16_t remaining) {
    Bytes out;
    size_t scan = at, lit = at;
    uint16_t pending = 0;
    auto count = [&](size_t p) {
        uint16_t n = 0;
        while (p + n < src.size() && src[p + n] == src[p]) n++;
        return n;
    };
    while (remaining != 0) {
        uint16_t run = count(scan);
        if (!(int16_t(run) <= 3 && pending < remaining)) {
            for (; int16_t(pending) > 127; pending = uint16_t(pending - 127), remaining = uint16_t(remaining - 127)) {
                out.push_back(0x81);
                out.insert(out.end(), src.begin() + long(lit), src.begin() + long(lit + 127));
                lit += 127;
            }
            if (pending) {
                out.push_back(uint8_t(256 - pending));
                out.insert(out.end(), src.begin() + long(lit), src.begin() + long(lit + pending));
                remaining = uint16_t(remaining - pending);
            }
            if (remaining < run) run = remaining;
            for (; int16_t(run) > 127; run = uint16_t(run - 127), remaining = uint16_t(remaining - 127), scan += 127)
                out.push_back(127), out.push_back(src[scan]);
            if (int16_t(run) > 3) out.push_back(uint8_t(run)), out.push_back(src[scan]), remaining = uint16_t(remaining - run), scan += run;
            lit = scan, pending = 0;
        }
        scan++, pending++;
    }
    out.push_back(0);
    return out;
}

TEST(TandyRlePack, RandomEntriesAgainstTheStepsAndDrawnAsTheirBytes) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::vector<Entry> es;
    for (int i = 0; i < 6; i++) {
        const uint16_t w = uint16_t(3 + next() % 12), h = uint16_t(1 + next() % 20);
        Bytes px;
        while (px.size() < size_t(w) * h) {
            const uint8_t v = uint8_t(next() % 4 == 0 ? 0xFF : next() % 7 * 0x13);
            const size_t len = next() % 3 == 0 ? 1 + next() % 300 : 1 + next() % 4;
            for (size_t k = 0; k < len && px.size() < size_t(w) * h; k++) px.push_back(v);
        }
        es.push_back({i == 4 ? "!RAW" : "PICT", w, h, px});
    }
    const Bytes source = archive(es, {0xFF, 0xFF, 0x00});
    M m;
    tandy_card(m);
    write_tables(m);
    const Packed p = pack(m, source, 0);
    paint_ground(SCREEN);
    select(m, SCREEN);
    Picture want = snapshot(SCREEN);
    const size_t n = es.size(), data = 6 + 8 * n;
    size_t at = data + 16;
    for (size_t i = 0; i < n; i++) {
        const Entry& e = es[i];
        const uint16_t offset = m.word(DST, uint16_t(6 + 4 * n + 4 * i));
        if (e.name[0] != '!') {
            const Bytes stream = reference(source, at, uint16_t(e.w * e.h));
            Bytes got;
            for (size_t k = 0; k < stream.size(); k++) got.push_back(m.byte(DST, uint16_t(data + offset + 16 + k)));
            EXPECT_EQ(got, stream) << "entry " << i;
            const int16_t x = int16_t(8 + 52 * (i % 6)), y = int16_t(10 + 30 * (i / 6));
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_at_tandy, {Far{uint16_t(data + offset), DST}, x, y}).returned) << i;
            for (size_t k = 0; k < e.pixels.size(); k++)
                want.bytes[uint16_t(SCREEN.row(y + int(k / e.w)) + (x >> 1) + int(k % e.w))] = e.pixels[k];
        }
        at += 16 + e.pixels.size();
    }
    expect_picture(want, "encoded entries drawn");
    save_png(want, "rle_pack");
    EXPECT_NE(p.paragraphs, 0xFFFF);
}

TEST(TandyRlePack, KeepsToItsBlocks) { pack_arena::packer_keeps_to_its_blocks<Tandy>(Rid::mod_rle_pack_archive); }
TEST(TandyRlePack, TheDifferencesTakeTheOutputsAddressFirst) {
    pack_arena::differences_take_the_output_first<Tandy>(Rid::mod_rle_pack_archive);
}
TEST(TandyRlePack, ReadsTheHeightAndWidthAfterCopyingTheHeader) {
    pack_arena::reads_the_size_after_the_header<Tandy>(Rid::mod_rle_pack_archive);
}

// The pack of archive a from SRC to DST, the shrink faked: the letters of
// its reads of the frame's words at BP + d.
void pack_frame_letters(const Bytes& a, std::initializer_list<std::pair<int, char>> names, std::string& seen) {
    M m;
    for (size_t k = 0; k < a.size(); k++) m.poke(SRC, uint16_t(k), {a[k]});
    m.fake(Rid::mem_shrink);
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
    ReadLog reads;
    ASSERT_TRUE(m.call(Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    seen = read_letters(reads.all(), bp, names);
}

// The pointers and the entry index are taken from the frame where each step
// takes them: the count's call pushes the source (segment word first); the
// slot and the data start add the destination's offset word and take its
// segment word; the head copy loads both pointers (offset first); the
// entry loop compares the index with the count, pushes the index and the
// source at each of its two calls and steps the index in place; the
// write pointer's and the data start's address calls push them (segment
// word first); the literal start and the pixel count load the scan pointer
// and the entry's pointer again (offset first); the total's address call
// and the shrink push the destination. Letters: o s the source's words, p q the destination's, w W
// the write pointer's, d D the data start's, k K the scan pointer's, e E
// the entry pointer's, x X the kept address's, l L the slot pointer's,
// i the index, c the count.
TEST(TandyRlePack, EachStepTakesItsPointersAndIndexFromTheFrame) {
    const std::vector<Entry> es = {{"AAAA", 2, 2, {1, 1, 1, 1}}};
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(pack_frame_letters(archive(es, {}),
                                               {{6, 'o'}, {8, 's'}, {10, 'p'}, {12, 'q'}, {-38, 'i'}, {-36, 'c'},
                                                {-8, 'w'}, {-6, 'W'}, {-34, 'd'}, {-32, 'D'}, {-42, 'k'}, {-40, 'K'},
                                                {-12, 'e'}, {-10, 'E'}, {-20, 'x'}, {-18, 'X'}, {-24, 'l'}, {-22, 'L'}},
                                               seen));
    // Each entry: the offset's store takes the kept address (x X) and the
    // slot pointer (LES, then its ADD in place: l L l); the size takes the
    // write pointer pushed and the kept address.
    // The pixel loop's run of four: the measure's push (K k), the run's
    // scan byte and ADD (k K k), the literal start (k K), the INC (k).
    const std::string pixels = "Kk" "kKk" "kK" "k";
    const std::string entry = std::string("ic") + "iso" + "iso" + "Ww" + "Ww" + "Dd" + "xX" + "lLl" + "kK" + "eE" + pixels + "i";
    // The head copy's 10 bytes read the index at its first test and at
    // each byte's INC and compare.
    const std::string head = std::string(1 + 2 * 10, 'i');
    EXPECT_EQ(seen, "so" + std::string("pq") + "pqos" + head + "pq" + entry + "ic" + "Ww" + "qp" + "xX" + "qp");
}


// The pixel loop's tests and steps read its frame words as its steps give
// them: the pixels left at the head, the scan pointer pushed (segment
// first) for each measure, the pending count against the pixels left, the
// flush's tests of the pending count, its SUB of the pending count from
// the pixels left in place, the pixels left and the run, the
// run's write (the run for its byte and again for the pixels left less it
// in place, the scan byte by LES, the run for the pointer's ADD in place),
// the literal start loaded from the scan pointer and the INCs in place.
// Pixels 05 05 05 05 05 07 and a run of 09 after the entry: a run of five,
// then the 7 flushed as one literal; 300 pixels of one colour: two runs of
// 127 cut in the loop, then 46. Letters: R the pixels left, n the pending
// count, r the run, p P the scan pointer's offset and segment words.
TEST(TandyRlePack, ThePixelLoopReadsItsFrameWordsAtEachTestAndStep) {
    const struct {
        const char* what;
        Bytes pixels;
        std::string want;
    } cases[] = {
        {"a run, then a literal", {5, 5, 5, 5, 5, 7},
         "pP"                                        // the literal start before the loop
         "RPp" "n" "Rr" "r" "r" "rrRpPrp" "pP" "pn"  // the run of five
         "RPp" "n" "R" "Rr" "r" "r" "pP" "pn"        // the 7 flushed (its SUB in place), the run cut to none
         "R"},
        {"a run cut in three", Bytes(300, 6),
         "pP"
         "RPp" "n" "Rr" "r" "rRpPp" "r" "rRpPp" "r" "r" "rrRpPrp" "pP" "pn"
         "R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seen;
        const Bytes a = archive({{"RUNS", uint16_t(c.pixels.size()), 1, c.pixels}}, {9, 9, 9, 9});
        ASSERT_NO_FATAL_FAILURE(
            pack_frame_letters(a, {{-30, 'R'}, {-14, 'n'}, {-16, 'r'}, {-42, 'p'}, {-40, 'P'}}, seen));
        EXPECT_EQ(seen, c.want);
    }
}
}  // namespace

namespace JABWELL_TEST_ID {

// The thresholds in each context; the byte right after a run joins a
// literal without a run test of its own.
TEST(TandyRlePack, RunsAndLiteralsAtTheirThresholdsInEachContext) {
    for (const pack_arena::ThresholdCase& c : pack_arena::threshold_cases(true)) {
        M m;
        const Bytes source = archive({{"PICT", uint16_t(c.row.size()), 1, c.row}}, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A});
        const size_t head = 6 + 8 + 16;
        const Packed p = pack(m, source, head + c.stream.size());
        EXPECT_EQ(Bytes(p.bytes.begin() + head, p.bytes.end()), c.stream) << c.what;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A run of the short run's length right after a literal group, one shorter
// and one longer, as the format's rules pack them.
TEST(TandyRlePack, ShortRunsAfterALiteralGroupAsTheFormatPacksThem) {
    for (const pack_arena::Row& c : pack_arena::short_run_rows()) {
        M m;
        const Bytes stream = pack_arena::reference_stream(c.row, c.after, pack_arena::Rule::JOINS_A_LITERAL);
        const Bytes source = archive({{"PICT", uint16_t(c.row.size()), 1, c.row}}, c.after);
        const size_t head = 6 + 8 + 16;
        const Packed p = pack(m, source, head + stream.size());
        EXPECT_EQ(Bytes(p.bytes.begin() + head, p.bytes.end()), stream) << c.what;
    }
}

// The room the measure asks is the bytes the packer writes, at the source
// block's end.
TEST(TandyRlePack, TheRoomAskedIsTheBytesWritten) {
    pack_arena::room_is_what_is_written<Tandy>(Rid::mod_rle_pack_archive, pack_room::one_plane_entry<Tandy>,
                                               pack_arena::one_plane_room_cases());
}

}  // namespace JABWELL_TEST_ID
