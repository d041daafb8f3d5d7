// The Tandy shape-table conversions against converters written here: one-bit
// planes expanded in their colours over a background, 256-colour bytes
// dithered through the four tables by the row's phase; the directory, the
// offsets, the total size and the edge cases of the sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t SRC = 0x4000, DST = 0x6000;  // the tables' segments: the test's own places

struct Entry {
    std::string name;
    uint16_t w, h, y;
    uint8_t b12, b13, b14, b15;
    Bytes pixels;
};

void put(M& m, uint32_t lin, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(uint16_t((lin + i) >> 4), uint16_t((lin + i) & 15), {b[i]});
}
Bytes get(const M& m, uint32_t lin, size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = m.byte(uint16_t((lin + i) >> 4), uint16_t((lin + i) & 15));
    return b;
}
void word(Bytes& b, size_t at, uint32_t v, int n = 2) {
    for (int i = 0; i < n; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t dword(const Bytes& b, size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); }

// A ResourceArchive of the entries at segment SRC.
void build(M& m, const std::vector<Entry>& es) {
    const size_t n = es.size();
    Bytes t(6 + 8 * n);
    word(t, 4, uint32_t(n));
    uint32_t off = 0;
    Bytes data;
    for (size_t i = 0; i < n; i++) {
        for (int c = 0; c < 4; c++) t[6 + 4 * i + size_t(c)] = uint8_t(es[i].name[size_t(c)]);
        word(t, 6 + 4 * n + 4 * i, off, 4);
        Bytes hd(16);
        word(hd, 0, es[i].w), word(hd, 2, es[i].h), word(hd, 10, es[i].y);
        for (int k = 4; k < 10; k++) hd[size_t(k)] = uint8_t(0x40 + k);
        hd[12] = es[i].b12, hd[13] = es[i].b13, hd[14] = es[i].b14, hd[15] = es[i].b15;
        data.insert(data.end(), hd.begin(), hd.end());
        data.insert(data.end(), es[i].pixels.begin(), es[i].pixels.end());
        off += uint32_t(16 + es[i].pixels.size());
    }
    word(t, 0, uint32_t(t.size() + data.size()), 4);
    t.insert(t.end(), data.begin(), data.end());
    put(m, uint32_t(SRC) << 4, t);
}

// The converted entry i as the test computes it: header, then pixels.
Bytes expanded(const Entry& e) {
    const uint32_t p = uint32_t(e.w) * e.h & 0xFFFF;
    Bytes out;
    if (!(int16_t(p) > 0 && p <= 8000)) return out;
    out.assign(4 * p, uint8_t((e.b13 >> 4) * 0x11));
    size_t src = 0;
    for (int k = 0; k < 4; k++) {
        const uint8_t c = uint8_t((k == 0 ? e.b12 : k == 1 ? e.b13 : k == 2 ? e.b14 : e.b15) & 15);
        if (c == 0) break;
        for (uint32_t i = 0; i < p; i++, src++)
            for (int px = 0; px < 8; px++)
                if (e.pixels[src] >> (7 - px) & 1) out[4 * i + size_t(px / 2)] |= uint8_t(px % 2 ? c : c << 4);
    }
    return out;
}
Bytes dithered(const Entry& e, const Bytes tables[4]) {
    const size_t bpr = e.w >> 1;
    Bytes out;
    size_t src = 0;
    for (int row = 0, phase = e.y & 1; row < e.h; row++, phase ^= 1)
        for (size_t i = 0; i < bpr; i++, src += 2)
            out.push_back(uint8_t(tables[2 * phase][e.pixels[src]] | tables[2 * phase + 1][e.pixels[src + 1]]));
    return out;
}

// The converted table read back: directory, offsets, headers and pixels.
void check(const M& m, const std::vector<Entry>& es, bool planes, const Bytes tables[4]) {
    const size_t n = es.size();
    const Bytes head = get(m, uint32_t(DST) << 4, 6 + 8 * n);
    EXPECT_EQ(head[4] | head[5] << 8, int(n));
    uint32_t off = 0;
    for (size_t i = 0; i < n; i++) {
        const Entry& e = es[i];
        SCOPED_TRACE(e.name);
        for (int c = 0; c < 4; c++) EXPECT_EQ(head[6 + 4 * i + size_t(c)], uint8_t(e.name[size_t(c)]));
        EXPECT_EQ(dword(head, 6 + 4 * n + 4 * i), off);
        const uint32_t at = (uint32_t(DST) << 4) + uint32_t(6 + 8 * n) + off;
        const Bytes hd = get(m, at, 16);
        EXPECT_EQ(hd[0] | hd[1] << 8, planes ? 4 * e.w : e.w >> 1);
        EXPECT_EQ(hd[2] | hd[3] << 8, e.h);
        for (int k = 4; k < 12; k++) EXPECT_EQ(hd[size_t(k)], k < 10 ? 0x40 + k : (k == 10 ? e.y & 0xFF : e.y >> 8));
        EXPECT_EQ(hd[12], 0xEE);  // bytes 12 to 15 keep what the block held
        const Bytes want = planes ? expanded(e) : dithered(e, tables);
        EXPECT_EQ(get(m, at + 16, want.size()), want);
        const uint32_t p = uint32_t(e.w) * e.h;
        off += planes ? uint32_t(uint16_t(4 * (p & 0xFFFF) + 16)) + (p & 0xFFFF0000u)
                      : uint32_t(((p & 0xFFFF) >> 1) + 16) + (p & 0xFFFF0000u);
    }
    EXPECT_EQ(dword(get(m, uint32_t(DST) << 4, 4), 0), n ? off + 8 * n + 6 : 0xEEEEEEEEu);
}

uint16_t stack_arg_of(const M& m, int i) { return m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); }

M* fresh(M& m) {
    put(m, uint32_t(DST) << 4, Bytes(0x10000, 0xEE));
    return &m;
}

TEST(TandyShapeConvert, PlanesExpandInTheirColoursOverTheBackground) {
    std::mt19937 rng(87);
    auto bits = [&](size_t n) {
        Bytes b(n);
        for (auto& x : b) x = uint8_t(rng());
        return b;
    };
    std::vector<Entry> es = {
        {"TWO ", 3, 4, 7, 0x05, 0x3A, 0x00, 0x00, {}},   // two planes over background 3
        {"FOUR", 2, 5, 0, 0x01, 0x02, 0x04, 0x08, {}},   // four planes: the EGA colours
        {"NONE", 4, 2, 0, 0x00, 0x7C, 0x0F, 0x0F, {}},   // colour 0 first: the fill alone
        {"EDGE", 1, 1, 0, 0x05, 0x00, 0x00, 0x00, {0x80}},
        {"EDG2", 1, 1, 0, 0x05, 0x00, 0x00, 0x00, {0x01}},
        {"ZERO", 0, 3, 0, 0x05, 0x10, 0x00, 0x00, {}},   // no pixels: the header only
    };
    es[0].pixels = bits(3 * 4 * 2), es[1].pixels = bits(2 * 5 * 4), es[2].pixels = bits(8);
    M m;
    build(m, es);
    fresh(m);
    ASSERT_TRUE(m.call(Rid::surf_convert_planar_table_tandy, {Far{0, SRC}, Far{0, DST}}).returned);
    check(m, es, true, nullptr);
    // source byte 80h in colour 5 over 0: 50h 00h 00h 00h; 01h: 00h 00h 00h 05h
    EXPECT_EQ(expanded(es[3]), (Bytes{0x50, 0, 0, 0}));
    EXPECT_EQ(expanded(es[4]), (Bytes{0, 0, 0, 0x05}));
}

// Each set bit ORs its colour into the destination byte, a read and a
// write of its own; a clear bit leaves the byte alone: over the fill, a
// source byte 00h writes nothing more, C0h reads and writes the first byte
// twice.
int writes_seen;
TEST(TandyShapeConvert, EachSetBitOrsItsColourIntoTheByteAndAClearOneNothing) {
    const struct {
        uint8_t source;
        int writes, reads;  // of the first destination byte, the fill's write among the writes
        uint8_t result;
    } cases[] = {{0x00, 1, 0, 0x00}, {0x40, 2, 1, 0x05}, {0x80, 2, 1, 0x50}, {0xC0, 3, 2, 0x55}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.source));
        const std::vector<Entry> es = {{"ONE ", 1, 1, 0, 0x05, 0x00, 0x00, 0x00, {c.source}}};
        M m;
        build(m, es);
        fresh(m);
        const uint32_t first = (uint32_t(DST) << 4) + 6 + 8 + 16;
        writes_seen = 0;
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            WriteWatch w(first, [](uint32_t, uint16_t) { writes_seen++; });
            r = m.call(Rid::surf_convert_planar_table_tandy, {Far{0, SRC}, Far{0, DST}});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(writes_seen, c.writes);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), ReadSeen{first, 1}), c.reads);
        EXPECT_EQ(get(m, first, 4), (Bytes{c.result, 0, 0, 0}));
    }
}

// The walk's room check looks at an entry's width, height and colours
// through the host's peek: each is read where the steps read it, w before
// h for the product, then by the header's copy, then by the pixel step (the
// planes' 4w; the bytes' w / 2 and h).
TEST(TandyShapeConvert, AnEntrysSizeWordsAreReadOnlyWhereTheStepsReadThem) {
    const struct {
        Rid rid;
        uint8_t colour;
        const char* want;
        int colour_reads[4];  // of header bytes 12 to 15: the planes' fill reads 13, each colour's test its own
    } cases[] = {{Rid::surf_convert_planar_table_tandy, 0x05, "whwhw", {1, 2, 0, 0}},
                 {Rid::surf_convert_byte_table_tandy, 0x00, "whwhwh", {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.rid)].name);
        const std::vector<Entry> es = {{"ONE ", 2, 3, 0, c.colour, 0x00, 0x00, 0x00, Bytes(6, 0x5A)}};
        M m;
        build(m, es);
        fresh(m);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(c.rid, {Far{0, SRC}, Far{0, DST}});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t header = (uint32_t(SRC) << 4) + 6 + 8;
        EXPECT_EQ(read_letters(seen, header, {{0, 'w'}, {2, 'h'}}), c.want);
        for (uint32_t k = 12; k < 16; k++)
            EXPECT_EQ(std::count(seen.begin(), seen.end(), ReadSeen{header + k, 1}), c.colour_reads[k - 12]) << "byte " << k;
    }
}

// The dither's set-up: the width, then the phase's byte at +10 (MOV BH,
// [SI-2]), then the height; in each pass the left pixel's map byte, then
// the right's.
TEST(TandyShapeConvert, TheDitherReadsThePhaseByteBeforeTheHeight) {
    const std::vector<Entry> es = {{"ONE ", 2, 1, 1, 0, 0, 0, 0, Bytes{0x10, 0x20}}};
    M m;
    build(m, es);
    fresh(m);
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(Rid::surf_convert_byte_table_tandy, {Far{0, SRC}, Far{0, DST}});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    const uint32_t header = (uint32_t(SRC) << 4) + 6 + 8, maps = cpu_linear(Tandy::dgroup, Tandy::ds::nibble_maps);
    std::string got;
    for (const ReadSeen& s : seen)
        if (s.linear == header + 10 && s.width == 1) got += 'y';
        else if (s.linear == header && s.width == 2) got += 'w';
        else if (s.linear == header + 2 && s.width == 2) got += 'h';
        else if (s.linear == maps + 0x200 + 0x10) got += 'L';  // an odd row's maps
        else if (s.linear == maps + 0x300 + 0x20) got += 'R';
    // The product's w and h and the header's copy come first.
    EXPECT_EQ(got, "whwhwyhLR");
}

// A source byte's four destination bytes are a loop, its back edge a poll
// point: a timer interrupt that waits for a poll is taken after the first of
// them, while the second still holds the background the fill stored.
TEST(TandyShapeConvert, TheExpansionsByteLoopPolls) {
    const std::vector<Entry> es = {{"ONE ", 1, 1, 0, 0x05, 0x00, 0x00, 0x00, {0xFF}}};
    M m;
    build(m, es);
    fresh(m);
    const uint32_t second = (uint32_t(DST) << 4) + 6 + 8 + 16 + 1;
    uint8_t seen = 0xEE;
    {
        FirstTick<M> tick(m, Rid::timer_isr, [&] { seen = get(m, second, 1)[0]; });
        ASSERT_TRUE(m.call(Rid::surf_convert_planar_table_tandy, {Far{0, SRC}, Far{0, DST}}).returned);
        ASSERT_TRUE(tick.taken());
    }
    EXPECT_EQ(seen, 0x00) << "taken before the second byte's colours";
    EXPECT_EQ(get(m, second, 1)[0], 0x55);
}

// Every poll point of the expansion ticks; at each, the destination bytes
// that hold their colour so far. Two source bytes of one colour: a byte's
// loop polls after its first three bytes, the source byte loop after each
// source byte but the last, then the colour loop's and the entry loop's
// back edges, once each.
TEST(TandyShapeConvert, TheExpansionPollsAfterTheFirstThreeOfEachFourBytes) {
    const std::vector<Entry> es = {{"TWO ", 2, 1, 0, 0x05, 0x00, 0x00, 0x00, {0xFF, 0xFF}}};
    M m;
    build(m, es);
    fresh(m);
    const uint32_t pixels = (uint32_t(DST) << 4) + 6 + 8 + 16;
    const uint16_t entry = M::far_to(Rid::surf_convert_planar_table_tandy).off;
    std::vector<long> coloured;
    {
        PollTrail trail(m.traces, [&] {
            const Bytes b = get(m, pixels, 8);
            return long(std::count(b.begin(), b.end(), uint8_t(0x55)));
        });
        ASSERT_TRUE(m.call(Rid::surf_convert_planar_table_tandy, {Far{0, SRC}, Far{0, DST}}).returned);
        for (const PollTrail::Poll& q : trail.polls)
            if (q.target == entry) coloured.push_back(q.seen);
    }
    EXPECT_EQ(coloured, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 8}));
    EXPECT_EQ(get(m, pixels, 8), Bytes(8, 0x55));
}

TEST(TandyShapeConvert, SizesAtTheExpansionLimit) {
    for (uint16_t h : {uint16_t(8000), uint16_t(8001)}) {
        std::vector<Entry> es = {{"BIG ", 1, h, 0, 0x03, 0x20, 0x00, 0x00, Bytes(h, 0x81)}};
        M m;
        build(m, es);
        fresh(m);
        ASSERT_TRUE(m.call(Rid::surf_convert_planar_table_tandy, {Far{0, SRC}, Far{0, DST}}).returned);
        check(m, es, true, nullptr);  // 8001: the header only, 16 + 32004 bytes reserved
    }
}

TEST(TandyShapeConvert, BytesDitherByTheRowPhaseFromTheEntrysY) {
    M m;
    Bytes tables[4];
    const uint16_t at[4] = {Tandy::ds::nibble_maps, uint16_t(Tandy::ds::nibble_maps + 0x100),
                            uint16_t(Tandy::ds::nibble_maps + 0x200), uint16_t(Tandy::ds::nibble_maps + 0x300)};
    std::mt19937 rng(55);
    for (int t = 0; t < 4; t++) {
        tables[t].resize(256);
        for (int c = 0; c < 256; c++) {
            tables[t][size_t(c)] = uint8_t(rng());
            m.poke(Tandy::dgroup, uint16_t(at[t] + c), {tables[t][size_t(c)]});
        }
    }
    auto bytes = [&](size_t n) {
        Bytes b(n);
        for (auto& x : b) x = uint8_t(rng());
        return b;
    };
    std::vector<Entry> es = {{"EVEN", 6, 3, 4, 0, 0, 0, 0, bytes(18)},
                             {"ODD ", 4, 4, 9, 0, 0, 0, 0, bytes(16)},
                             {"WODD", 5, 3, 1, 0, 0, 0, 0, bytes(15 + 1)}};  // odd width: the stream runs on
    build(m, es);
    fresh(m);
    ASSERT_TRUE(m.call(Rid::surf_convert_byte_table_tandy, {Far{0, SRC}, Far{0, DST}}).returned);
    check(m, es, false, tables);
}

// The nibble maps' build ends with POP SI, POP BP and RETF after its 256
// passes, each map byte in place and with its nibbles exchanged.
TEST(TandyShapeConvert, TheNibbleMapsChargeTheirExit) {
    M m;
    constexpr uint16_t MAP = 0x0600;
    for (int c = 0; c < 256; c++) m.poke(Tandy::dgroup, uint16_t(MAP + c), {uint8_t(c * 7)});
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::surf_build_nibble_maps_tandy, {Far{MAP, Tandy::dgroup}}).returned);
    EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(Tandy::ds::nibble_maps + 0x300 + 0x25)), uint8_t(0x25 * 7) >> 4);
    ASSERT_FALSE(charge.charges().empty());
    EXPECT_EQ(charge.charges().back(), 3u);
}

TEST(TandyShapeConvert, ACountOfZeroCopiesTheCountOnly) {
    for (Rid id : {Rid::surf_convert_planar_table_tandy, Rid::surf_convert_byte_table_tandy}) {
        M m;
        build(m, {});
        fresh(m);
        ASSERT_TRUE(m.call(id, {Far{0, SRC}, Far{0, DST}}).returned);
        EXPECT_EQ(get(m, uint32_t(DST) << 4, 10), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0, 0, 0}));
    }
}

// The walk's cycles with the look-ups charging nothing of their own.
uint64_t walk_cycles(Rid id, const std::vector<Entry>& es) {
    M m;
    build(m, es);
    fresh(m);
    m.fake(Rid::surf_shape_table_entry).action = [&m] {
        const uint16_t off = stack_arg_of(m, 0), seg = stack_arg_of(m, 1), i = stack_arg_of(m, 2);
        const uint16_t n = m.word(seg, uint16_t(off + 4));
        const uint32_t at = uint32_t(seg) * 16 + off + 6 + 8u * n + m.dword(seg, uint16_t(off + 6 + 4 * n + 4 * i));
        cpu_regs.AX = uint16_t(at & 15), cpu_regs.DX = uint16_t(at >> 4);
    };
    const uint64_t before = cpu_cycles;
    EXPECT_TRUE(m.call(id, {Far{0, SRC}, Far{0, DST}}).returned);
    return cpu_cycles - before;
}

// The walk's time: the frame, CLD and the directory's copy (21, and the
// copy's words); each pass's head test (3), the look-up (7), the offsets'
// stretch (22 with the expansion's 4p, 21 with the dither's p SHR 1, and 8
// more for the last entry's total), the second look-up (7), ADD SP and the
// header's copy (6, and its six words), the conversion and INC and JMP
// back (2); the head's last test (3) and the exit's six. The dither of a
// 2 by 1 entry: its set-up 12, the row's head 2, one byte 8, the row's end 4.
constexpr uint64_t WALK = 21 + 3 + 6, PASS = 3 + 7 + 7 + (6 + 6) + 2, LAST = 8;
constexpr uint64_t moves(size_t n) { return 2 * n + 1; }  // the directory's REP MOVSW

TEST(TandyShapeConvert, TheWalkChargesItsFrameEachPassAndItsExit) {
    const Entry a{"ONE ", 2, 1, 0, 0, 0, 0, 0, {1, 2}}, none{"NONE", 0, 1, 0, 0x05, 0, 0, 0, {}};
    const uint64_t dither = 12 + 2 + 8 + 4, expand = 13;  // a 2 by 1 dither; no pixels to expand
    const struct {
        Rid id;
        std::vector<Entry> es;
        uint64_t cycles;
    } cases[] = {
        {Rid::surf_convert_byte_table_tandy, {}, WALK + moves(0)},
        {Rid::surf_convert_byte_table_tandy, {a}, WALK + moves(1) + PASS + 21 + LAST + dither},
        {Rid::surf_convert_byte_table_tandy, {a, a}, WALK + moves(2) + 2 * (PASS + 21 + dither) + LAST},
        {Rid::surf_convert_planar_table_tandy, {}, WALK + moves(0)},
        {Rid::surf_convert_planar_table_tandy, {none}, WALK + moves(1) + PASS + 22 + LAST + expand},
        {Rid::surf_convert_planar_table_tandy, {none, none}, WALK + moves(2) + 2 * (PASS + 22 + expand) + LAST},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk_cycles(c.id, c.es), c.cycles) << int(c.id) << " " << c.es.size();
}

// The plane expansion by its paths: 4w and F (10), then p's test above 0
// (3) and at most 8000 (2); the fill's set-up (6) and its 2p words; each
// colour's test (3) and set-up (5); a source byte's LODSB and count (2),
// each pixel pair 7 and one more for each set bit, the LOOP (1); the
// colour loop's foot (3).
TEST(TandyShapeConvert, ThePlaneExpansionChargesEachPath) {
    auto one = [](uint16_t w, uint16_t h, uint8_t b12, uint8_t b13, uint8_t b14, uint8_t b15, Bytes px) {
        return std::vector<Entry>{{"ONE ", w, h, 0, b12, b13, b14, b15, std::move(px)}};
    };
    const uint64_t fill1 = 13 + 2 + 6 + 2;         // p = 1: the tests, the fill and its two words
    const uint64_t byte0 = 8 + 2 + 4 * 7 + 1 + 3;  // one colour over one byte with no bit set
    const struct {
        const char* name;
        std::vector<Entry> es;
        uint64_t conversion;
    } cases[] = {
        {"p 0", one(0, 3, 0x05, 0x10, 0, 0, {}), 13},
        {"p 8001", one(1, 8001, 0x05, 0x10, 0, 0, Bytes(8001, 0xFF)), 15},
        {"colour 0 first", one(1, 1, 0x00, 0x70, 0x05, 0, {0xFF}), fill1 + 3},
        {"no bit set", one(1, 1, 0x05, 0x00, 0, 0, {0x00}), fill1 + byte0 + 3},
        {"all eight set", one(1, 1, 0x05, 0x00, 0, 0, {0xFF}), fill1 + byte0 + 8 + 3},
        {"two set", one(1, 1, 0x05, 0x00, 0, 0, {0x81}), fill1 + byte0 + 2 + 3},
        {"two bytes", one(2, 1, 0x05, 0x00, 0, 0, {0xC0, 0x03}), 13 + 2 + 6 + 4 + (byte0 + 2) + 2 + 4 * 7 + 1 + 2 + 3},
        {"four colours", one(1, 1, 0x01, 0x02, 0x04, 0x08, {0x80, 0x00, 0x00, 0x01}), fill1 + 4 * byte0 + 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk_cycles(Rid::surf_convert_planar_table_tandy, c.es), WALK + moves(1) + PASS + 22 + LAST + c.conversion) << c.name;
}

// Each look-up of an entry: DS set from SS, the index and the table pushed,
// the CALL; after it the ADD SP (the caller's next block).
TEST(TandyShapeConvert, EachEntryLookUpChargesItsPushesAndCall) {
    std::vector<Entry> es = {{"TWO ", 3, 4, 7, 0x05, 0x3A, 0x00, 0x00, Bytes(24, 0x5A)},
                             {"ONE ", 1, 1, 0, 0x05, 0x00, 0x00, 0x00, {0x80}}};
    M m;
    build(m, es);
    fresh(m);
    CallLog log;
    Fake& entry = watch(m, log, Rid::surf_shape_table_entry, "fw");
    entry.action = [&m, &log, &entry] {
        const auto& a = entry.calls.back().args;
        log_call(log, "surf_shape_table_entry", "fw", a);
        const uint16_t n = m.word(a[1], uint16_t(a[0] + 4));
        const uint32_t at = uint32_t(a[1]) * 16 + a[0] + 6 + 8u * n + m.dword(a[1], uint16_t(a[0] + 6 + 4 * n + 4 * a[2]));
        cpu_regs.AX = uint16_t(at & 15), cpu_regs.DX = uint16_t(at >> 4);
    };
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::surf_convert_planar_table_tandy, {Far{0, SRC}, Far{0, DST}}).returned);
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The two tables' pointers are arguments, read where the steps take them:
// the directory's copy loads both (LDS, LES: offset word first), each
// entry's look-up pushes its table (segment word first), the last entry's
// total is stored through the destination loaded again (LES). Letters: o s
// the source's offset and segment words, O S the destination's.
TEST(TandyShapeConvert, TheTablesPointersAreReadWhereEachStepTakesThem) {
    const std::vector<Entry> es = {{"TWO ", 2, 2, 0, 0x05, 0x00, 0x00, 0x00, Bytes(4, 0x5A)},
                                   {"ONE ", 2, 1, 1, 0x05, 0x00, 0x00, 0x00, Bytes(2, 0xA5)}};
    for (Rid id : {Rid::surf_convert_planar_table_tandy, Rid::surf_convert_byte_table_tandy}) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        M m;
        build(m, es);
        fresh(m);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {Far{0, SRC}, Far{0, DST}}).returned);
            got = read_letters(log.all(), cpu_linear(Tandy::dgroup, RoutineMachine::STACK_TOP),
                               {{-8, 'o'}, {-6, 's'}, {-4, 'O'}, {-2, 'S'}});
        }
        EXPECT_EQ(got, "osOS" "so" "SO" "so" "OS" "SO");
    }
}

// surf_shape_table_entry lies in the conversions' own code segment, so each
// look-up is MOV AX,SS; MOV DS,AX; the index and the table's two words
// pushed; PUSH CS and the near CALL: 7 in the block the call ends (after
// the first, whose block holds the directory's copy too), in both
// conversions.
TEST(TandyShapeConvert, EachEntryLookUpPushesCsBeforeItsNearCall) {
    std::vector<Entry> es = {{"TWO ", 3, 4, 7, 0x05, 0x3A, 0x00, 0x00, Bytes(24, 0x5A)},
                             {"ONE ", 1, 1, 0, 0x05, 0x00, 0x00, 0x00, {0x80}}};
    for (Rid id : {Rid::surf_convert_planar_table_tandy, Rid::surf_convert_byte_table_tandy}) {
        M m;
        build(m, es);
        fresh(m);
        CallLog log;
        Fake& entry = watch(m, log, Rid::surf_shape_table_entry, "fw");
        EntryCharge charge;
        std::vector<uint64_t> before_call;
        entry.action = [&m, &entry, &charge, &before_call] {
            before_call.push_back(charge.charges().back());
            const auto& a = entry.calls.back().args;
            const uint16_t n = m.word(a[1], uint16_t(a[0] + 4));
            const uint32_t at = uint32_t(a[1]) * 16 + a[0] + 6 + 8u * n + m.dword(a[1], uint16_t(a[0] + 6 + 4 * n + 4 * a[2]));
            cpu_regs.AX = uint16_t(at & 15), cpu_regs.DX = uint16_t(at >> 4);
        };
        ASSERT_TRUE(m.call(id, {Far{0, SRC}, Far{0, DST}}).returned);
        // The first look-up's block runs on from the directory's copy.
        ASSERT_EQ(before_call.size(), 4u);
        EXPECT_EQ(std::vector<uint64_t>(before_call.begin() + 1, before_call.end()), std::vector<uint64_t>(3, 7u)) << int(id);
    }
}

}  // namespace JABWELL_TEST_ID
