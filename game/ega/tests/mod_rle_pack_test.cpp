// The EGA program's run-length packer: the streams of the worked examples
// byte for byte, the archive's head, offsets and size, a run cut at the
// end of the source's block, and a round trip: each packed entry drawn by
// the renderer's run-length bitmap equals its four-plane source.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/pack_arena.h"
#include "game/ega/mod_rle_pack_ega_impl.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t SRC = 0x6000, DST = 0x7000;  // the test's archives

struct Entry {
    const char* name;
    uint16_t w, h;           // bytes a plane row, rows
    uint8_t planes[4];       // plane bytes +12..+15
    std::vector<Bytes> data;  // the stored planes, back to back
};

// A four-plane archive at SRC:0 with its length dword, and `after` behind it.
uint32_t put_archive(M& m, const std::vector<Entry>& es, const Bytes& after = {0x5A}) {
    const uint16_t n = uint16_t(es.size());
    m.poke_word(SRC, 4, n);
    uint32_t at = 6 + 8u * n, offset = 0;
    for (size_t i = 0; i < es.size(); i++) {
        for (int k = 0; k < 4; k++) m.poke(SRC, uint16_t(6 + 4 * i + k), {uint8_t(es[i].name[k])});
        m.poke_word(SRC, uint16_t(6 + 4 * n + 4 * i), uint16_t(offset));
        m.poke_word(SRC, uint16_t(6 + 4 * n + 4 * i + 2), uint16_t(offset >> 16));
        const uint16_t words[6] = {es[i].w, es[i].h, 0, 0, 0, 0};
        for (int k = 0; k < 6; k++) m.poke_word(SRC, uint16_t(at + 2 * k), words[k]);
        for (int k = 0; k < 4; k++) m.poke(SRC, uint16_t(at + 12 + k), {es[i].planes[k]});
        uint32_t size = 16;
        for (const Bytes& d : es[i].data)
            for (uint8_t v : d) m.poke(SRC, uint16_t(at + size++), {v});
        at += size, offset += size;
    }
    for (uint8_t v : after) m.poke(SRC, uint16_t(at++), {v});
    m.poke_word(SRC, 0, uint16_t(at - after.size()));
    m.poke_word(SRC, 2, 0x00AB);  // a length the packer copies, whatever it is
    return at;
}

Bytes bytes(const M& m, uint16_t seg, uint16_t off, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; i++) b.push_back(m.byte(seg, uint16_t(off + i)));
    return b;
}
Bytes repeat(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Packed {
    Bytes entry;         // the first entry's streams, after its header
    uint16_t paragraphs;  // what mem_shrink was given
};

Packed pack(const std::vector<Entry>& es, size_t want, const Bytes& after = {0x5A}) {
    M m;
    put_archive(m, es, after);
    Fake& shrink = m.fake(Rid::mem_shrink);
    EXPECT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    const uint16_t head = uint16_t(6 + 8 * es.size());
    EXPECT_EQ(bytes(m, DST, head, 16), bytes(m, SRC, head, 16)) << "the header as it was";
    return {bytes(m, DST, uint16_t(head + 16), want), shrink.count() ? shrink.calls[0].args[2] : uint16_t(0xFFFF)};
}

// The packer's measure of the room it asks is the host's: no byte of an
// entry's header is read before the head's copy has read its last byte.
TEST(EgaRlePack, TheRoomMeasureLeavesNoReads) {
    M m;
    const std::vector<Entry> es = {{"AAAA", 2, 2, {0x01, 0x02, 0x00, 0x00}, {{1, 1, 1, 1}, {2, 3, 4, 5}}}};
    put_archive(m, es);
    m.fake(Rid::mem_shrink);
    const uint32_t head_last = uint32_t(SRC) * 16 + 6 + 4 - 1, entry = uint32_t(SRC) * 16 + 6 + 8;
    std::vector<ReadSeen> seen;
    {
        ReadLog reads;
        ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        seen = reads.all();
    }
    size_t last_head = 0, first_header = seen.size();
    for (size_t i = 0; i < seen.size(); i++) {
        if (seen[i].linear == head_last) last_head = i;
        if (seen[i].linear >= entry && seen[i].linear < entry + 16 && first_header == seen.size()) first_header = i;
    }
    ASSERT_NE(last_head, 0u);
    EXPECT_GT(first_header, last_head);
}

// The two pointers are taken from the frame where each step takes them:
// the count's call pushes the source (segment word first); each byte of
// the head's copy loads the source by LES (offset first), then the
// destination; the slot and the pointers read the destination's offset,
// then its segment; each entry's two calls push the source; the total's
// address call and the shrink push the destination. Letters: o and s the
// source's offset and segment, p and q the destination's.
TEST(EgaRlePack, EachStepTakesItsPointerFromTheFrame) {
    M m;
    const std::vector<Entry> es = {{"AAAA", 2, 2, {0x01, 0x00, 0x00, 0x00}, {{1, 1, 1, 1}}}};
    put_archive(m, es);
    m.fake(Rid::mem_shrink);
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
    std::string seen;
    {
        ReadLog reads;
        ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        for (const ReadSeen& r : reads.all()) {
            if (r.linear == bp + 6) seen += 'o';
            if (r.linear == bp + 8) seen += 's';
            if (r.linear == bp + 10) seen += 'p';
            if (r.linear == bp + 12) seen += 'q';
        }
    }
    std::string head;
    for (int i = 0; i < 4 + 6; i++) head += "ospq";
    EXPECT_EQ(seen, "so" + head + "pq" + "soso" + "qpqp");
}

TEST(EgaRlePack, StreamsOfTheWorkedExamples) {
    Bytes distinct;
    for (int i = 0; i < 200; i++) distinct.push_back(uint8_t(i % 2 ? i : 255 - i));
    struct Case {
        const char* what;
        Entry e;
        Bytes stream;
    };
    const Case cases[] = {
        {"8 bytes", {"ABCD", 8, 1, {1, 0, 0, 0}, {repeat(8, 0x11)}}, {0x08, 0x11, 0x00}},
        {"3 bytes", {"ABCD", 3, 1, {1, 0, 0, 0}, {repeat(3, 0x11)}}, {0xFD, 0x11, 0x11, 0x11, 0x00}},
        {"two runs", {"ABCD", 16, 1, {1, 0, 0, 0}, {cat({repeat(8, 0x11), repeat(8, 0x22)})}},
         {0x08, 0x11, 0xFF, 0x22, 0x07, 0x22, 0x00}},
        {"300 bytes", {"ABCD", 30, 10, {1, 0, 0, 0}, {repeat(300, 0x11)}}, {0x7F, 0x11, 0x7F, 0x11, 0x2E, 0x11, 0x00}},
        {"129 bytes", {"ABCD", 129, 1, {1, 0, 0, 0}, {repeat(129, 0x11)}}, {0x7F, 0x11, 0xFE, 0x11, 0x11, 0x00}},
        {"200 literals", {"ABCD", 20, 10, {1, 0, 0, 0}, {distinct}},
         cat({{0x81}, Bytes(distinct.begin(), distinct.begin() + 127), {0xB7}, Bytes(distinct.begin() + 127, distinct.end()),
              {0x00}})},
        {"a run cut at the plane's end", {"ABCD", 8, 1, {1, 2, 0, 0}, {repeat(8, 0x11), repeat(8, 0x11)}},
         {0x08, 0x11, 0x00, 0xFF, 0x11, 0x07, 0x11, 0x00}},
        {"an absent plane", {"ABCD", 8, 1, {1, 0x10, 4, 0}, {{1, 2, 3, 4, 5, 6, 7, 8}, repeat(8, 9)}},
         {0xF8, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0xFF, 0x09, 0x07, 0x09, 0x00}},
        {"a ! entry", {"!BCD", 4, 1, {1, 2, 0, 0}, {repeat(4, 0x11), {5, 6, 7, 8}}}, {0x11, 0x11, 0x11, 0x11, 0x00, 5, 6, 7, 8, 0x00}},
        {"w x h of 0", {"ABCD", 0, 5, {1, 2, 0, 0}, {}}, {0x00, 0x00}},
        {"w x h above 32767", {"ABCD", 200, 200, {1, 0, 0, 0}, {repeat(16, 0x11)}}, {0x00}},
    };
    for (const Case& c : cases) {
        const Packed p = pack({c.e}, c.stream.size());
        EXPECT_EQ(p.entry, c.stream) << c.what;
        const uint32_t length = 6 + 8 + 16 + uint32_t(c.stream.size());
        EXPECT_EQ(p.paragraphs, (length + 15) / 16) << c.what;
    }
}

TEST(EgaRlePack, HeadOffsetsAndSize) {
    {   // No entry: the six head bytes, one paragraph.
        M m;
        put_archive(m, {});
        Fake& shrink = m.fake(Rid::mem_shrink);
        ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        EXPECT_EQ(bytes(m, DST, 0, 6), bytes(m, SRC, 0, 6));
        ASSERT_EQ(shrink.count(), 1u);
        EXPECT_EQ(shrink.calls[0].args[0], 0);
        EXPECT_EQ(shrink.calls[0].args[1], DST);
        EXPECT_EQ(shrink.calls[0].args[2], 1);
    }
    // Two entries: names and the length dword copied, the second's offset
    // where the first's streams end, the size rounded up.
    M m;
    const std::vector<Entry> es = {{"ONE ", 8, 2, {1, 0, 0, 0}, {repeat(16, 0x33)}},
                                   {"TWO ", 2, 1, {1, 2, 4, 8}, {{1, 2}, {3, 3}, {4, 5}, {6, 7}}}};
    put_archive(m, es);
    Fake& shrink = m.fake(Rid::mem_shrink);
    ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    EXPECT_EQ(bytes(m, DST, 0, 14), bytes(m, SRC, 0, 14));
    EXPECT_EQ(m.dword(DST, 14), 0u);
    EXPECT_EQ(m.dword(DST, 18), 16u + 3u) << "header and 10h 33h 00h";
    const uint32_t length = 22 + 19 + 16 + 4 * 4;  // four literal pairs: FEh a b 00h
    EXPECT_EQ(bytes(m, DST, 22 + 19 + 16, 16), (Bytes{0xFE, 1, 2, 0, 0xFE, 3, 3, 0, 0xFE, 4, 5, 0, 0xFE, 6, 7, 0}));
    ASSERT_EQ(shrink.count(), 1u);
    EXPECT_EQ(shrink.calls[0].args[2], (length + 15) / 16);
}

// Each way out charges its own instructions: the counter's result and
// return after its last pass, the packer's ADD SP and epilogue after its
// last call; and the packer's entry its own.
TEST(EgaRlePack, TheExitsAreCharged) {
    {
        M m;
        for (int i = 0; i < 4; i++) m.poke(SRC, uint16_t(i), {0x11});
        m.poke(SRC, 4, {0x12});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_rle_count_run, {Far{0, SRC}}).returned);
        EXPECT_EQ(cpu_regs.AX, 4);
        EXPECT_EQ(charge.charges().size(), 1u + 5u + 1u) << "the entry, five tests, the exit";
    }
    M m;
    put_archive(m, {{"ONE ", 8, 2, {1, 0, 0, 0}, {repeat(16, 0x33)}}});
    uint64_t shrunk_at = 0;
    Fake& shrink = m.fake(Rid::mem_shrink);
    shrink.action = [&shrunk_at] { shrunk_at = cpu_cycles; };
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    // The entry up to the count's call: PUSH BP, MOV BP,SP, SUB SP, PUSH SI,
    // PUSH DI, the source's two words pushed and the CALL.
    EXPECT_EQ(charge.cycles(), 8u) << "the entry";
    ASSERT_EQ(shrink.count(), 1u);
    EXPECT_GE(cpu_cycles - shrunk_at, 4u) << "ADD SP, POP DI, POP SI and the epilogue";
}

TEST(EgaRlePack, TheRunCounterStopsAtTheSourceBlocksEnd) {
    M m;
    for (int i = 0; i < 64; i++) m.poke(SRC, uint16_t(i), {0x11});
    auto count = [&](uint16_t off) {
        EXPECT_TRUE(m.call(Rid::gfx_rle_count_run, {Far{off, SRC}}).returned);
        return cpu_regs.AX;
    };
    m.poke(SRC, 64, {0x12});
    EXPECT_EQ(count(0), 64) << "no block holds it: up to the first byte that differs";
    EXPECT_EQ(count(63), 1);
    // A block of two paragraphs at SRC in the memory manager's table,
    // between its sentinels.
    const uint16_t d = uint16_t(Ega::ds::mem_block_table + 18);
    m.set_ds_word(Ega::ds::mem_table_first, Ega::ds::mem_block_table);
    m.set_ds_word(Ega::ds::mem_table_last, uint16_t(d + 18));
    m.set_ds_word(uint16_t(d + 12), 2), m.set_ds_word(uint16_t(d + 14), SRC), m.set_ds_word(uint16_t(d + 16), 1);
    EXPECT_EQ(count(0), 32);
    EXPECT_EQ(count(30), 2);
    m.set_ds_word(uint16_t(d + 16), 0);
    EXPECT_EQ(count(30), 34) << "a free descriptor sets no end";
}

// Each entry packed and drawn by the run-length bitmap at a byte column
// equals its four planes drawn the plain way.
TEST(EgaRlePack, PackedEntriesDrawAsTheirPlanes) {
    struct Shape {
        uint16_t w, h;
        uint8_t seed;
    };
    const Shape shapes[] = {{3, 7, 1}, {5, 12, 2}, {1, 40, 3}, {8, 3, 4}};
    std::vector<Entry> es;
    for (const Shape& s : shapes) {
        Entry e{"SHAP", s.w, s.h, {1, 2, 4, 8}, {}};
        for (int p = 0; p < 4; p++) {
            Bytes d;
            for (int i = 0; i < s.w * s.h; i++) {
                // Runs of every length, literals and repeated bytes across rows.
                const int k = i / (1 + (i + s.seed + p) % 6);
                d.push_back(uint8_t(((k * 37 + s.seed * 11 + p * 5) % 7) * 0x25));
            }
            e.data.push_back(d);
        }
        es.push_back(e);
    }
    Bench b;
    for (int mask = 1; mask < 16; mask++) {
        int p = 0;
        while (!((mask >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_plane_word + mask), {uint8_t(2 * p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_planes_left + mask), {uint8_t(~(1 << p))});
    }
    put_archive(b.m, es);
    b.m.fake(Rid::mem_shrink);
    ASSERT_TRUE(b.m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    b.paint_ground(0);
    Picture want;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) want.at(x, y) = ground(x, y);
    const uint16_t n = uint16_t(es.size()), data = uint16_t(6 + 8 * n);
    for (uint16_t i = 0; i < n; i++) {
        const Entry& e = es[i];
        const int16_t x = int16_t(16 + 72 * i), y = int16_t(30 + 10 * i);
        const uint16_t at = uint16_t(data + b.m.word(DST, uint16_t(6 + 4 * n + 4 * i)));
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_at_ega, {Far{at, DST}, x, y}).returned) << i;
        for (int r = 0; r < e.h; r++)
            for (int j = 0; j < 8 * e.w; j++) {
                uint8_t c = 0;
                for (int p = 0; p < 4; p++) c = uint8_t(c | ((e.data[size_t(p)][size_t(r * e.w + j / 8)] >> (7 - (j & 7))) & 1) << p);
                want.at(x + j, y + r) = c;
            }
    }
    b.expect_page(0, want, "rle_pack_round_trip");
}

// The plane loop's back edge is a poll point on every pass, an absent
// plane's too: after the header's last byte (the copy's last pass takes no
// jump back), an entry of four absent planes passes one poll a plane and
// then the entry loop's.
TEST(EgaRlePack, EveryPlanePassPollsAbsentOnesToo) {
    struct Case {
        uint8_t planes[4];
        size_t polls;  // from the header's last byte on
    };
    const Case cases[] = {
        {{0xF0, 0xF0, 0xF0, 0xE0}, 4 + 1},
        {{0x10, 0x20, 0x40, 0x80}, 4 + 1},  // high nibbles alone mark no plane
    };
    for (const Case& c : cases) {
        M m;
        put_archive(m, {{"ABCD", 2, 2, {c.planes[0], c.planes[1], c.planes[2], c.planes[3]}, {}}});
        const uint16_t last = uint16_t(6 + 8 + 15);
        m.poke(DST, last, {0, 0xEE});
        Fake& shrink = m.fake(Rid::mem_shrink);
        size_t after_header = 0;
        {
            PollTrail trail(m.traces, [&] { return long(m.byte(DST, last) == c.planes[3] && shrink.count() == 0); });
            ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
            for (const PollTrail::Poll& poll : trail.polls) after_header += poll.seen == 1;
        }
        EXPECT_EQ(after_header, c.polls) << "four plane passes, the entry's back edge";
        EXPECT_EQ(m.byte(DST, uint16_t(last + 1)), 0xEE) << "nothing written after the header";
    }
}

TEST(EgaRlePack, KeepsToItsBlocks) { pack_arena::packer_keeps_to_its_blocks<Ega>(Rid::gfx_rle_pack_archive_ega); }
TEST(EgaRlePack, TheDifferencesTakeTheOutputsAddressFirst) {
    pack_arena::differences_take_the_output_first<Ega>(Rid::gfx_rle_pack_archive_ega);
}

// A literal pass: the head's test, in pushed, PUSH CS and the CALL; ADD
// SP, r kept and its two tests; the two INCs and the JMP back. The
// paragraph step: ADD SP, the subtract and its store, the low nibble's
// test; then the library's pushes and CALL FAR, or the in-line shift, the
// increment, its store and the JMP on to the shrink's five.
TEST(EgaRlePack, TheLiteralPassAndTheParagraphStepChargeTheirSteps) {
    const pack_arena::StepCharges got = pack_arena::step_charges<Ega>(Rid::gfx_rle_pack_archive_ega, Rid::gfx_rle_count_run);
    EXPECT_EQ(got.literal_pass, 6u + 6 + 3);
    EXPECT_EQ(got.exact, 7u + 5);
    EXPECT_EQ(got.remainder, 7u + 13 + 5);
}

// After the header's copy each present plane reads its plane byte, then the
// plane's size from the header, width (+0) before height (+2); an absent
// plane reads its plane byte alone. Planes 0 and 2 of 3 x 2 bytes, the
// header at offset 14 of the archive, plain and raw.
TEST(EgaRlePack, EachPresentPlaneReadsItsSizeAfterTheHeaderCopy) {
    using pack_arena::header_copy_then, pack_arena::reads_in_a_row;
    for (const char* name : {"PICT", "!RAW"}) {
        Bytes entry = pack_arena::header(3, 2);
        entry[14] = 0x04;
        for (uint8_t v : {7, 7, 7, 7, 1, 2, 3, 4, 5, 5, 5, 5, 0x42}) entry.push_back(v);
        const std::vector<uint16_t> reads =
            pack_arena::source_reads<Ega>(Rid::gfx_rle_pack_archive_ega, pack_arena::archive(1, {name}, {0}, entry));
        constexpr uint16_t E = 6 + 8;
        EXPECT_TRUE(reads_in_a_row(reads, header_copy_then(E, {12, 0, 1, 2, 3}))) << name << ": plane 0";
        EXPECT_TRUE(reads_in_a_row(reads, {E + 13, E + 14, E, E + 1, E + 2, E + 3})) << name << ": plane 1 absent, plane 2";
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// The thresholds in each context; the byte right after a run starts a
// literal without a run count of its own.
TEST(EgaRlePack, RunsAndLiteralsAtTheirThresholdsInEachContext) {
    for (const pack_arena::ThresholdCase& c : pack_arena::threshold_cases(true)) {
        const Packed p = pack({{"ABCD", uint16_t(c.row.size()), 1, {1, 0, 0, 0}, {c.row}}}, c.stream.size());
        EXPECT_EQ(p.entry, c.stream) << c.what;
    }
}

// Each present plane compares the name's first byte with "!" after its
// size, a plain name as a raw one; an absent plane reads its plane byte
// alone. Planes 0 and 2 of one entry. Letters: p a plane byte (the header's
// copy reads all four first), w the size's width word, n the name's byte.
TEST(EgaRlePack, EachPresentPlaneComparesTheNameAfterItsSize) {
    for (const char* name : {"PICT", "!RAW"}) {
        SCOPED_TRACE(name);
        M m;
        const std::vector<Entry> es = {{name, 2, 2, {0x01, 0x00, 0x04, 0x00}, {{1, 1, 1, 1}, {2, 3, 4, 5}}}};
        put_archive(m, es);
        m.fake(Rid::mem_shrink);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
        const uint32_t entry = uint32_t(SRC) * 16 + 6 + 8;
        std::string seen;
        {
            ReadLog reads;
            ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
            for (const ReadSeen& r : reads.all()) {
                if (r.linear >= entry + 12 && r.linear < entry + 16) seen += 'p';
                if (r.linear == entry && r.width == 2) seen += 'w';
                if (r.linear == bp - 4) seen += 'n';
            }
        }
        EXPECT_EQ(seen, "pppp" "pwn" "p" "pwn" "p");
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A run of the short run's length right after a literal group, one shorter
// and one longer, as the format's rules pack them.
TEST(EgaRlePack, ShortRunsAfterALiteralGroupAsTheFormatPacksThem) {
    for (const pack_arena::Row& c : pack_arena::short_run_rows()) {
        const Bytes stream = pack_arena::reference_stream(c.row, c.after, pack_arena::Rule::JOINS_A_LITERAL);
        const Packed p = pack({{"ABCD", uint16_t(c.row.size()), 1, {1, 0, 0, 0}, {c.row}}}, stream.size(), c.after);
        EXPECT_EQ(p.entry, stream) << c.what;
    }
}

// The room the measure asks is the bytes the packer writes, at the source
// block's end: entries of one plane, of four (an end byte each, the pending
// literal carried from plane to plane, a plane starting with a run) and of
// an absent plane.
TEST(EgaRlePack, TheRoomAskedIsTheBytesWritten) {
    std::vector<pack_arena::RoomCase> cases = pack_arena::one_plane_room_cases();
    const Bytes four = {1, 2, 4, 8}, planes = {1, 2, 3, 4, 5, 6, 8, 10, 9, 9, 9, 9, 11, 7, 7, 7};
    cases.push_back({"four planes, the last one's run of three ending at the block's end", 'P', 4, 1, four, planes, {}, 7});
    cases.push_back({"four planes, the last one's run going on into the block's last byte", 'P', 4, 1, four, planes, {7}, 7});
    cases.push_back({"four planes of one pixel at the block's end", 'P', 1, 1, four, {5, 5, 5, 5}, {}, 5});
    cases.push_back({"four raw planes of one pixel at the block's end", '!', 1, 1, four, {5, 6, 7, 8}, {}, 8});
    cases.push_back({"an absent plane between two", 'P', 2, 1, {1, 0x10, 4, 0}, {1, 2, 3, 3}, {}, 3});
    pack_arena::room_is_what_is_written<Ega>(Rid::gfx_rle_pack_archive_ega, mod_rle_pack_ega_detail::measure_entry<Ega>, cases);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The packer's own polls, with the run counter faked to answer r: the gaps
// between them are its passes. One entry of one present plane (8 bytes of
// 11h; r = 8, or 20 clamped to the plane's 8) and three absent ones:
// - the head copy (10 bytes): 7 a byte (LES and read, LES and store, INC,
//   CMP, JL), a poll into each byte where the foot test's JL is taken, the
//   first included, none after the last byte;
// - from the header copy's last poll: its last byte 9, the literal's and
//   p's set-up 6, the plane pass's head and plane byte 7, a present plane's
//   size and name test 6, then the plane's one pass: the head and the CALL
//   6, ADD SP and r's tests 6, the flush loop's end and lit's test 4, the
//   clamp's test 3 (and its two MOVs when taken), the run loop's end and
//   r's test 4, the run's two bytes 6 + 3 + 3, the next literal's start 7;
// - from the head's last poll to the header copy's first (the table and
//   address routines faked too): the last head byte 7; the pointers' set-up
//   16; the entry's call 6, the name's 9, the output's address 4, its
//   normal form 4, its address again 6, the data area's 6; the offset's
//   difference and slot 9; the copy's set-up 4 and first byte 9;
// - then the plane's end test 2, the 00h byte 3 and the plane loop's INC
//   and JMP back 2; an absent plane 7 + 2; the entry loop's 4.
TEST(EgaRlePack, ThePackersPassesChargeTheirSteps) {
    const uint16_t entry = Ega::addr[size_t(Rid::gfx_rle_pack_archive_ega)].off;
    struct Case {
        uint16_t r;
        uint64_t plane;  // the gap ending at the plane's pass
    };
    for (const Case& c : {Case{8, 9 + 6 + 7 + 6 + 6 + 6 + 4 + 3 + 4 + 12 + 7},
                          Case{20, 9 + 6 + 7 + 6 + 6 + 6 + 4 + 3 + 2 + 4 + 12 + 7}}) {
        SCOPED_TRACE(c.r);
        M m;
        put_archive(m, {{"ABCD", 8, 1, {1, 0, 0, 0}, {repeat(8, 0x11)}}});
        m.fake(Rid::mem_shrink);
        Fake& run = m.fake(Rid::gfx_rle_count_run);
        run.action = [r = c.r] { cpu_regs.AX = r; };
        Fake& entry_at = m.fake(Rid::surf_shape_table_entry);
        entry_at.action = [] { cpu_regs.AX = 14, cpu_regs.DX = SRC; };
        Fake& name = m.fake(Rid::surf_shape_table_name);
        name.action = [&m, &name] {
            for (int k = 0; k < 4; k++) m.poke(Ega::dgroup, uint16_t(name.calls.back().args[3] + k), {uint8_t("ABCD"[k])});
        };
        Fake& to_linear = m.fake(Rid::surf_far_to_linear);
        to_linear.action = [&to_linear] {
            const auto& a = to_linear.calls.back().args;
            const uint32_t lin = uint32_t(a[1]) * 16 + a[0];
            cpu_regs.AX = uint16_t(lin), cpu_regs.DX = uint16_t(lin >> 16);
        };
        Fake& to_far = m.fake(Rid::surf_linear_to_far);
        to_far.action = [&to_far] {
            const auto& a = to_far.calls.back().args;
            const uint32_t lin = uint32_t(a[1]) << 16 | a[0];
            cpu_regs.AX = uint16_t(lin & 15), cpu_regs.DX = uint16_t(lin >> 4);
        };
        std::vector<uint64_t> at;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(Rid::gfx_rle_pack_archive_ega, {Far{0, SRC}, Far{0, DST}}).returned);
            for (const PollTrail::Poll& p : trail.polls)
                if (p.target == entry) at.push_back(p.cycles);
        }
        // The head's copy (4N + 6 = 10 bytes) and the header's (16) poll
        // into each byte, the first included (their first tests' jumps into
        // the loops), none after the last.
        ASSERT_EQ(at.size(), 10u + 16u + 1u + 4u + 1u) << "head, header, the plane's pass, four plane passes, the entry";
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(std::vector<uint64_t>(gaps.begin(), gaps.begin() + 9), std::vector<uint64_t>(9, 7)) << "the head copy";
        EXPECT_EQ(gaps[9], uint64_t(7 + 16 + 6 + 9 + 4 + 4 + 6 + 6 + 9 + 4)) << "the entry's set-up";
        EXPECT_EQ(gaps[10], 9u) << "the header's first byte";
        const std::vector<uint64_t> tail(gaps.end() - 6, gaps.end());
        EXPECT_EQ(tail, (std::vector<uint64_t>{c.plane, 2 + 3 + 2, 9, 9, 9, 4}));
    }
}

}  // namespace JABWELL_TEST_ID
