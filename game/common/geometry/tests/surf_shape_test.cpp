// Shape tables built by the test in emulated memory: the far-pointer
// arithmetic, the entry look-ups, and the four conversions against
// references written here (a colour map, a planar expander, transposition
// and the row orders of the three layouts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/geometry/surf_shape_room.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfFarPointers, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(SurfShapeTable, Vga, Ega, Tandy, Cga);
// Column-ordered layouts to rows: the Tandy program converts to its own pixel format instead.
JABWELL_PROGRAMS(SurfShapeToRows, Vga, Ega, Cga);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t NAME = 0x2000, MAP = 0x3000;  // the test's own places in the data segment

uint32_t result(const CallResult& r) { return (uint32_t(r.regs.DX) << 16) | r.regs.AX; }

// Memory by linear address.
template <class P>
void put(GameMachine<P>& m, uint32_t lin, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(uint16_t((lin + i) >> 4), uint16_t((lin + i) & 15), {b[i]});
}
template <class P>
Bytes get(GameMachine<P>& m, uint32_t lin, size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = m.byte(uint16_t((lin + i) >> 4), uint16_t((lin + i) & 15));
    return b;
}
void put_word(Bytes& b, size_t at, uint32_t v, int bytes = 2) {
    for (int i = 0; i < bytes; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Entry {
    std::string name;  // four characters
    uint16_t w, h;
    uint8_t h12, h13, h14, h15;  // header bytes +12 to +15
    uint32_t gap;                // free bytes before the entry in the data area
    Bytes pixels;
    Entry(std::string n, uint16_t w_, uint16_t h_, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0,
          uint32_t g = 0)
        : name(std::move(n)), w(w_), h(h_), h12(a), h13(b), h14(c), h15(d), gap(g) {}
};

// A table at `lin`; returns the linear address of each entry's header.
template <class P>
std::vector<uint32_t> build_table(GameMachine<P>& m, uint32_t lin, const std::vector<Entry>& entries) {
    uint16_t n = uint16_t(entries.size());
    Bytes head(6 + 8 * size_t(n));
    put_word(head, 4, n);
    std::vector<uint32_t> at;
    uint32_t off = 0, data = lin + 6 + 8u * n;
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        for (int c = 0; c < 4; c++) head[6 + 4 * i + size_t(c)] = uint8_t(e.name[size_t(c)]);
        off += e.gap;
        put_word(head, 6 + 4 * size_t(n) + 4 * i, off, 4);
        Bytes body(16);
        put_word(body, 0, e.w);
        put_word(body, 2, e.h);
        for (int k = 4; k < 12; k++) body[size_t(k)] = uint8_t(0xA0 + k);
        body[12] = e.h12, body[13] = e.h13, body[14] = e.h14, body[15] = e.h15;
        body.insert(body.end(), e.pixels.begin(), e.pixels.end());
        put(m, data + off, body);
        at.push_back(data + off);
        off += uint32_t(body.size());
    }
    put_word(head, 0, 6 + 8u * n + off, 4);
    put(m, lin, head);
    return at;
}

// A table at 2000:0000 whose entries' pixels are all A5h; an empty list
// leaves just the count word, 0.
template <class P>
void put_filled_table(GameMachine<P>& m, std::vector<Entry> entries) {
    for (auto& e : entries) e.pixels.assign(4 * size_t(e.w) * e.h, 0xA5);
    if (entries.empty()) m.poke_word(0x2000, 4, 0);
    else build_table(m, 0x20000, entries);
}

Bytes random_bytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

Far far_of(uint32_t lin, uint16_t off_part) { return Far{off_part, uint16_t((lin - off_part) >> 4)}; }

TYPED_TEST(SurfFarPointers, LinearAndBackAgainReachTheSameByte) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(51);
    for (int i = 0; i < 300; i++) {
        Far f{uint16_t(rng()), uint16_t(rng())};
        if (i == 0) f = Far{0xFFFF, 0xFFFF};
        CallResult a = m.call(P::Rid::surf_far_to_linear, {f});
        uint32_t lin = uint32_t(f.seg) * 16 + f.off;
        ASSERT_EQ(result(a), lin);
        CallResult b = m.call(P::Rid::surf_linear_to_far, {int(lin & 0xFFFF), int(lin >> 16)});
        ASSERT_EQ(b.regs.AX, lin & 15);
        ASSERT_EQ(b.regs.DX, uint16_t(lin >> 4));  // above 1 MB the segment wraps
        if (lin < 0x100000) {
            ASSERT_EQ(uint32_t(b.regs.DX) * 16 + b.regs.AX, lin);
        }
        ASSERT_EQ(b.regs.BX, (lin >> 16) >> 4);
    }
}

// The worked cases: past 1 MB without wrapping, a linear address
// normalised, and far pointers whose offsets exceed 15 brought back below 16.
TYPED_TEST(SurfFarPointers, WorkedCases) {
    using P = TypeParam;
    GameMachine<P> m;
    const struct {
        uint16_t off, seg;
        uint32_t lin;
    } to_linear[] = {{0xFFFF, 0x0010, 0x100FF}, {0x0010, 0xFFFF, 0x100000}, {0x000E, 0x1235, 0x1235E}, {0x0003, 0x2236, 0x22363}};
    for (auto c : to_linear) {
        const CallResult r = m.call(P::Rid::surf_far_to_linear, {Far{c.off, c.seg}});
        EXPECT_EQ(result(r), c.lin) << std::hex << c.seg << ":" << c.off;
    }
    const struct {
        uint16_t low, high, seg, off;
    } to_far[] = {{0x1235, 0x0001, 0x1123, 0x0005}, {0x235E, 0x0001, 0x1235, 0x000E}, {0x2363, 0x0002, 0x2236, 0x0003}};
    for (auto c : to_far) {
        const CallResult r = m.call(P::Rid::surf_linear_to_far, {c.low, c.high});
        EXPECT_EQ(r.regs.DX, c.seg) << std::hex << c.high << ":" << c.low;
        EXPECT_EQ(r.regs.AX, c.off) << std::hex << c.high << ":" << c.low;
    }
    // The flags are those of the offset's AND: carry clear, zero for offset 0.
    for (uint16_t low : {uint16_t(0x9B40), uint16_t(0x79B4)}) {
        cpu_regs.CF = 1, cpu_regs.ZF = low != 0x9B40;
        const CallResult r = m.call(P::Rid::surf_linear_to_far, {low, 0x0007});
        EXPECT_EQ(r.regs.CF, 0) << std::hex << low;
        EXPECT_EQ(r.regs.ZF, r.regs.AX == 0 ? 1 : 0) << std::hex << low;
    }
}

TYPED_TEST(SurfShapeTable, EntryAddressesCountAndNames) {
    using P = TypeParam;
    GameMachine<P> m;
    // the worked table: 5000:0000, two entries at data offsets 0 and 12345h
    m.poke_word(0x5000, 4, 2);
    m.poke(0x5000, 6, {'B', 'O', 'X', '1', 'R', 'I', 'N', 'G'});
    m.poke_word(0x5000, 14, 0);
    m.poke_word(0x5000, 16, 0);
    m.poke_word(0x5000, 18, 0x2345);
    m.poke_word(0x5000, 20, 0x0001);
    CallResult r = m.call(P::Rid::surf_shape_table_entry, {Far{0, 0x5000}, 0});
    EXPECT_EQ(r.regs.DX, 0x5001);
    EXPECT_EQ(r.regs.AX, 0x0006);
    EXPECT_EQ(r.regs.BX, 0x0006);
    r = m.call(P::Rid::surf_shape_table_entry, {Far{0, 0x5000}, 1});
    EXPECT_EQ(r.regs.DX, 0x6235);
    EXPECT_EQ(r.regs.AX, 0x000B);
    EXPECT_EQ(m.call(P::Rid::surf_shape_table_count, {Far{0, 0x5000}}).regs.AX, 2);
    m.poke(P::dgroup, NAME + 4, {'z'});
    {
        // Each a run of its listed instructions: the count's PUSH BP, MOV
        // BP,SP, PUSH SI, LES SI, MOV AX, POP SI, POP BP, RETF; the name's
        // PUSH BP, MOV BP,SP, PUSH SI, LES SI, MOV BX and two SHL BX,1, the
        // two loads, MOV SI and the two stores, POP SI, POP BP, RETF.
        EntryCharge charge;
        m.call(P::Rid::surf_shape_table_name, {Far{0, 0x5000}, 1, NAME});
        EXPECT_EQ(charge.charges(), std::vector<uint64_t>{15});
    }
    EXPECT_EQ(get(m, RoutineMachine::lin(P::dgroup, NAME), 5), (Bytes{'R', 'I', 'N', 'G', 'z'}));  // no terminator
    {
        EntryCharge charge;
        m.call(P::Rid::surf_shape_table_count, {Far{0, 0x5000}});
        EXPECT_EQ(charge.charges(), std::vector<uint64_t>{8});
    }

    // tables with gaps: every entry normalised. A table lies at offset 0 of
    // its segment: the offsets and data are addressed from the segment
    // alone.
    std::mt19937 rng(52);
    for (int t = 0; t < 20; t++) {
        std::vector<Entry> entries;
        for (int i = int(1 + rng() % 6); i > 0; i--)
            entries.push_back(Entry{"SHP" + std::to_string(i % 10), uint16_t(1 + rng() % 9), uint16_t(1 + rng() % 9),
                                    0, 0, 0, 0, uint32_t(rng() % 70000)});
        for (auto& e : entries) e.pixels = random_bytes(rng, size_t(e.w) * e.h);
        uint32_t lin = 0x20000 + 16 * uint32_t(rng() % 0x1000);
        uint16_t off = 0;
        std::vector<uint32_t> at = build_table(m, lin, entries);
        Far table = far_of(lin, off);
        for (size_t i = 0; i < entries.size(); i++) {
            r = m.call(P::Rid::surf_shape_table_entry, {table, int(i)});
            ASSERT_LT(r.regs.AX, 16);
            ASSERT_EQ(uint32_t(r.regs.DX) * 16 + r.regs.AX, at[i]) << "table " << t << " entry " << i;
        }
    }
}

// The data area's offset 6 + 8N is a word: from N = 2000h on it wraps, so
// the entries are found that far below the 32-bit sum.
TYPED_TEST(SurfShapeTable, DataAreaOffsetWrapsInSixteenBits) {
    using P = TypeParam;
    constexpr uint16_t SEG = 0x3000;
    const struct {
        uint16_t n, i;
        uint32_t entry_offset;
        uint32_t at;  // linear
    } cases[] = {
        {0x1FFF, 0, 0x00010, 0x30000 + 0xFFFE + 0x10},  // the last count that does not wrap
        {0x2000, 0, 0x00100, 0x30000 + 0x0006 + 0x100},
        {0x2001, 1, 0x12345, 0x30000 + 0x000E + 0x12345},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.poke_word(SEG, 4, c.n);
        const uint16_t dir = uint16_t(6 + 4 * c.n + 4 * c.i);
        m.poke_word(SEG, dir, uint16_t(c.entry_offset)), m.poke_word(SEG, uint16_t(dir + 2), uint16_t(c.entry_offset >> 16));
        const CallResult r = m.call(P::Rid::surf_shape_table_entry, {Far{0, SEG}, c.i});
        ASSERT_TRUE(r.returned);
        EXPECT_LT(r.regs.AX, 16);
        EXPECT_EQ(uint32_t(r.regs.DX) * 16 + r.regs.AX, c.at) << std::hex << c.n;
    }
}

TYPED_TEST(SurfShapeTable, WalkRemapsEveryPixelOfEveryEntry) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(53);
    Bytes map(256);
    for (int i = 0; i < 256; i++) map[size_t(i)] = uint8_t(i * 7 + 3);
    put(m, RoutineMachine::lin(P::dgroup, MAP), map);
    std::vector<Entry> entries = {{"AAAA", 3, 4}, {"BBBB", 17, 1}, {"CCCC", 1, 1}, {"DDDD", 40, 25}};
    for (auto& e : entries) e.pixels = random_bytes(rng, size_t(e.w) * e.h);
    uint32_t lin = 0x40000;
    std::vector<uint32_t> at = build_table(m, lin, entries);
    ASSERT_TRUE(m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x4000}, MAP}).returned);
    for (size_t i = 0; i < entries.size(); i++) {
        Bytes want = entries[i].pixels;
        for (auto& p : want) p = map[p];
        EXPECT_EQ(get(m, at[i] + 16, want.size()), want) << i;
    }
    // an empty table changes nothing
    m.poke_word(0x6000, 4, 0);
    m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x6000}, MAP});
    EXPECT_TRUE(m.writes().empty());
}

// The planar expander: 8 pixels a byte, most significant bit leftmost, the
// background first, each plane up to the first zero colour ORed in.
Bytes expand(const Entry& e) {
    size_t p = size_t(e.w) * e.h;
    Bytes out(8 * p, uint8_t(e.h13 >> 4));
    const uint8_t colours[4] = {uint8_t(e.h12 & 15), uint8_t(e.h13 & 15), uint8_t(e.h14 & 15), uint8_t(e.h15 & 15)};
    for (size_t k = 0; k < 4 && colours[k]; k++)
        for (size_t i = 0; i < 8 * p; i++)
            if (e.pixels[k * p + i / 8] & (0x80 >> (i % 8))) out[i] |= colours[k];
    return out;
}

TYPED_TEST(SurfShapeTable, CopyExpandsPlanesIntoBytes) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(54);
    std::vector<Entry> entries = {
        {"ONE ", 2, 3, 0x01, 0x02, 0x04, 0x08},  // one bit a plane: values 0 to 15
        {"TWO ", 5, 4, 0x03, 0x5C, 0x00, 0x06},  // a zero colour in +14 ends the planes after two
        {"BIG ", 40, 200, 0x01, 0x72, 0x04, 0x08},  // 8000 bytes: 64000 pixels
        {"OVER", 1, 8001, 0x01, 0x02, 0x04, 0x08},  // too large: header and space only
        {"ZERO", 0, 5, 0x01, 0x92, 0, 0},
    };
    for (auto& e : entries) e.pixels = random_bytes(rng, 4 * size_t(e.w) * e.h);
    const uint32_t src = 0x20000, dst = 0x50000;
    std::vector<uint32_t> at = build_table(m, src, entries);
    put(m, dst, Bytes(0x30000, 0xEE));
    ASSERT_TRUE(m.call(P::Rid::surf_shape_table_copy, {Far{0, 0x2000}, Far{0, 0x5000}}).returned);

    const uint16_t n = uint16_t(entries.size());
    EXPECT_EQ(get(m, dst + 4, 2 + 4 * n), get(m, src + 4, 2 + 4 * n));  // count and names
    uint32_t off = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        Bytes slot = get(m, dst + 6 + 4 * n + 4 * uint32_t(i), 4);
        ASSERT_EQ(slot[0] | slot[1] << 8 | slot[2] << 16 | uint32_t(slot[3]) << 24, off) << i;
        uint32_t d = dst + 6 + 8u * n + off;
        Bytes header = get(m, d, 16);
        EXPECT_EQ(header[0] | header[1] << 8, uint16_t(e.w * 8)) << i;
        EXPECT_EQ(Bytes(header.begin() + 2, header.begin() + 12), get(m, at[i] + 2, 10)) << i;
        EXPECT_EQ(Bytes(header.begin() + 12, header.end()), Bytes(4, 0xEE)) << i;
        uint32_t p = uint32_t(e.w) * e.h;
        if (p >= 1 && p <= 8000) EXPECT_EQ(get(m, d + 16, 8 * p), expand(e)) << e.name;
        else EXPECT_EQ(get(m, d + 16, 64), Bytes(64, 0xEE)) << e.name;
        off += uint32_t(uint16_t(8 * p + 16));
    }
    Bytes total = get(m, dst, 4);
    EXPECT_EQ(total[0] | total[1] << 8 | total[2] << 16 | uint32_t(total[3]) << 24, off + 6 + 8u * n);
    Bytes first = get(m, dst + 6 + 8u * n + 16, 48);
    for (uint8_t v : first) EXPECT_LT(v, 16);

    // an empty table: the count and a zero first offset slot, nothing else
    GameMachine<P> e;
    e.poke_word(0x2000, 4, 0);
    put(e, 0x50000, Bytes(16, 0xEE));
    e.call(P::Rid::surf_shape_table_copy, {Far{0, 0x2000}, Far{0, 0x5000}});
    EXPECT_EQ(get(e, 0x50000, 12), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
}

// Column order: W columns of H bytes; rows: H rows of W bytes.
Bytes transpose(const Bytes& cols, size_t w, size_t h) {
    Bytes rows(w * h);
    for (size_t r = 0; r < h; r++)
        for (size_t c = 0; c < w; c++) rows[r * w + c] = cols[c * h + r];
    return rows;
}

TYPED_TEST(SurfShapeTable, ConvertTransposesTheMaskedBlocks) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(55);
    std::vector<Entry> entries = {
        {"MASK", 5, 3, 0, 0, 0xA0, 0x00},   // blocks 1 and 3
        {"KEEP", 4, 4, 0, 0, 0xF0, 0x10},   // left alone
        {"NONE", 4, 2, 0, 0, 0x00, 0x00},   // no mask
        {"ROWS", 4, 0, 0, 0, 0x10, 0x00},   // no rows: nothing to turn
        {"ALL ", 7, 6, 0, 0, 0xF0, 0x00},
    };
    for (auto& e : entries) e.pixels = random_bytes(rng, 4 * size_t(e.w) * e.h);
    std::vector<uint32_t> at = build_table(m, 0x30000, entries);
    put(m, 0x70000, Bytes(0x10000, 0xEE));
    ASSERT_TRUE(m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x3000}, Far{0, 0x7000}}).returned);
    // The scratch past the largest block (7 x 6 bytes) is left as it was.
    EXPECT_EQ(get(m, 0x70000 + 42, 0x10000 - 42), Bytes(0x10000 - 42, 0xEE));
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        size_t p = size_t(e.w) * e.h;
        uint8_t mask = (e.h15 >> 4) ? 0 : e.h14 >> 4;
        for (size_t k = 0; k < 4; k++) {
            Bytes block(e.pixels.begin() + long(k * p), e.pixels.begin() + long((k + 1) * p));
            Bytes want = (mask >> k) & 1 ? transpose(block, e.w, e.h) : block;
            EXPECT_EQ(get(m, at[i] + 16 + uint32_t(k * p), p), want) << e.name << " block " << k;
        }
    }
}

// A table whose count word is 0 or negative: entry 0 is converted before
// the count is tested, and the count closes as DEC and JG, so 8000h takes
// entry 0 alone like 0 and FFFFh. With a count of 0 or 8000h the offsets
// are read at +6 (where the count puts the list, 4 x 8000h wrapping to 0)
// and the data from +6 on; with FFFFh the list starts 4 bytes lower, at +2,
// and the data 8 bytes lower, at -2. Either way entry 0's offset leads to
// an entry with plane 0 in column order (layout code 1), and entry 1's (at
// +10 for 0 and 8000h) to a second one, which stays as it is stored.
struct CountOfNone {
    Bytes table;
    uint32_t entry0, entry1;  // the two entries' pixels, from the table's start
};
CountOfNone count_of_none_table(uint16_t count) {
    Bytes t(6 + 16 + 16 + 24 + 22, 0);
    put_word(t, 4, count);
    if (count == 0xFFFF) put_word(t, 2, 24);  // entry 0 at -2 + 24, over the same header
    else put_word(t, 6, 16, 4), put_word(t, 10, 56, 4);  // entry 0 at +6 + 16, entry 1 at +6 + 56
    for (uint32_t e : {22u, 62u}) {
        put_word(t, e, 3), put_word(t, e + 2, 2);
        t[e + 14] = 0x10;
        const Bytes cols = {1, 4, 2, 5, 3, 6};
        std::copy(cols.begin(), cols.end(), t.begin() + long(e) + 16);
    }
    return {t, 38, 78};
}

TYPED_TEST(SurfShapeTable, ConvertWithACountOfNone) {
    using P = TypeParam;
    for (uint16_t count : {uint16_t(0), uint16_t(0x8000), uint16_t(0xFFFF)}) {
        GameMachine<P> m;
        const CountOfNone c = count_of_none_table(count);
        put(m, 0x30000, c.table);
        ASSERT_TRUE(m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x3000}, Far{0, 0x7000}}).returned) << count;
        EXPECT_EQ(get(m, 0x30000 + c.entry0, 6), Bytes({1, 2, 3, 4, 5, 6})) << count;
        EXPECT_EQ(get(m, 0x30000 + c.entry1, 6), Bytes({1, 4, 2, 5, 3, 6})) << count;
    }
}

// Where the transposition takes the timer: the byte loop's back edge after
// every byte of a row but its last, the row loop's after every row but the
// last, the plane loop's after three of its four passes; each poll seen
// with the number of bytes moved into the scratch block so far. Charges: 4
// a byte moved, 3 + 3 a row, one a byte copied back.
uint16_t scratch_seg_seen = 0;
std::vector<int>* moved_at_polls = nullptr;
bool note_poll(uint64_t) {
    int n = 0;
    for (uint16_t i = 0; i < 16; i++) n += cpu_read_byte(scratch_seg_seen, i) != 0;
    moved_at_polls->push_back(n);
    cpu_countdown = 1;
    return false;
}

TYPED_TEST(SurfShapeTable, ConvertPollsAndChargesPerByteAndRow) {
    using P = TypeParam;
    auto run = [](uint16_t w, uint16_t h, std::vector<int>* polls) {
        GameMachine<P> m;
        Entry e{"ONE ", w, h, 0, 0, 0x10, 0x00};
        e.pixels.assign(4 * size_t(w) * h, 0x5A);
        build_table(m, 0x30000, {e});
        if (polls) {
            scratch_seg_seen = 0x7000, moved_at_polls = polls;
            cpu_links.sb_irq_due = note_poll;
            cpu_links.sb_next_due = nullptr;
            cpu_device_due = 0, cpu_countdown = 1;
        }
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x3000}, Far{0, 0x7000}}).returned);
        cpu_links.sb_irq_due = nullptr;
        return cpu_cycles - before;
    };
    std::vector<int> polls;
    run(3, 2, &polls);
    EXPECT_EQ(polls, (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}));
    const uint64_t base = run(3, 2, nullptr);
    EXPECT_EQ(run(4, 2, nullptr) - base, 2u * (4 + 1));  // a column more: two bytes moved and copied back
    EXPECT_EQ(run(3, 3, nullptr) - base, 3u * (4 + 1) + 3 + 3);  // a row more
}

// The charge of each stretch of an entry, in order, on each path: after
// the routine's 10 (its frame, the three saves, the count's read and
// store, the index cleared), the pushes, DGROUP, PUSH CS and the CALL (7), the look-up's own
// 35, ADD SP, the stores, DS:SI and the +15 test (8), the mask's read and
// test (6), the sizes with their MUL (10); each pass its shift and test (3)
// and its step (4), a block turned its set-up (4) before its row (3, 4 a
// byte, 3) and its copy back (8, one a byte, counted with the step after
// it); then the next entry's step (3) and the exit (6).
TYPED_TEST(SurfShapeTable, ConvertChargesEachStretchOfAnEntry) {
    using P = TypeParam;
    struct Case {
        uint8_t h14, h15;
        std::vector<uint64_t> charges;
        const char* why;
    };
    const Case cases[] = {
        {0x10, 0x10, {10, 7, 35, 8, 3, 6}, "kept"},
        {0x00, 0x00, {10, 7, 35, 8, 6, 3, 6}, "no mask"},
        {0x20, 0x00, {10, 7, 35, 8, 6, 10, 3, 4, 3, 4, 3, 4, 3, 8, 1 + 3, 4, 3, 4, 3, 4, 3, 6}, "block 1 turned"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Entry e{"ONE ", 1, 1, 0, 0, c.h14, c.h15};
        e.pixels.assign(4, 0x5A);
        build_table(m, 0x30000, {e});
        EntryCharge charge;
        EXPECT_TRUE(m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x3000}, Far{0, 0x7000}}).returned) << c.why;
        EXPECT_EQ(charge.charges(), c.charges) << c.why;
        if constexpr (std::is_same_v<P, Cga>) {
            // The CGA program's own places: the entry loop's head, each
            // pass's, and the next entry's step.
            EXPECT_EQ(charge.block_at(0x8A12), 7u) << c.why;
            EXPECT_EQ(charge.block_at(0x8A4C), 3u) << c.why;
            EXPECT_EQ(charge.block_at(0x8A75), c.h14 != 0 && c.h15 == 0 ? 3u : 0u) << c.why;
        }
    }
}

// The remap's and the expander's stretches in order, with no entry and with
// one of one byte: the entry (the remap's 10, the expander's 10, and its
// string move of the count and names, 6 with the REP MOVSW and one a word,
// counted with the 5 after it), each test of the index against the count
// (3), the look-up's pushes, PUSH CS and CALL (5, and 2 more where DGROUP
// is loaded into DS first) and its own 35, the work on the entry (the remap's 9 before its
// bytes; the expander's 31 for its last entry, with the table's size), the
// index's step (2) and the exit (5, 6). After the destination's look-up the
// expander takes 7 to its header's move, 13 for the width, the background
// and the count's tests, 8 for the fill and the first plane's offset; a
// plane's head 5 and the destination's restart 2, each byte 5, each bit 4
// (5 where it is set), its end 5. The expander's entry takes its header's six words (3 and one a
// word), its background's four (2, then the pass's 4 and one a word) and
// ends its passes at a colour of 0.
TYPED_TEST(SurfShapeTable, WalkAndCopyChargeTheirLookUpsAndSteps) {
    using P = TypeParam;
    struct Case {
        bool copy;
        std::vector<Entry> entries;
        std::vector<uint64_t> charges;
        const char* why;
    };
    const Case cases[] = {
        {false, {}, {10, 3, 5}, "walk, no entry"},
        {false, {{"ONE ", 1, 1}}, {10, 3, 5, 35, 9, 4, 2, 3, 5}, "walk, one entry"},
        {true, {}, {10, 6, 5 + 1, 3, 6}, "copy, no entry"},
        {true,
         {{"ONE ", 1, 1, 0x00, 0x50, 0, 0}, {"TWO ", 1, 1, 0x00, 0x50, 0, 0}},
         {10, 6, 5 + 5, 3, 2 + 5, 35, 27, 5, 35, 7, 13 + 6, 8, 5 + 4, 2, 3, 2 + 5, 35, 31, 5, 35, 7, 13 + 6, 8, 5 + 4,
          2, 3, 6},
         "copy, two entries: the first stores the next slot"},
        {true,
         {{"ONE ", 1, 1, 0x01, 0x50, 0, 0}},
         {10, 6, 5 + 3, 3, 2 + 5, 35, 31, 5, 35, 7, 13 + 6, 8, 4 + 5, 2, 5, 5, 4, 5, 4, 4, 5, 4, 5, 5, 5, 2, 3, 6},
         "copy, one plane of one byte A5h: its head and the destination's restart, the byte, each bit (5 where set), its end, the next head"},
        {true,
         {{"ONE ", 1, 1, 0x00, 0x50, 0, 0}},
         {10, 6, 5 + 3, 3, 2 + 5, 35, 31, 5, 35, 7, 13 + 6, 8, 5 + 4, 2, 3, 6},
         "copy, one entry"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_filled_table(m, c.entries);
        EntryCharge charge;
        if (c.copy) EXPECT_TRUE(m.call(P::Rid::surf_shape_table_copy, {Far{0, 0x2000}, Far{0, 0x5000}}).returned) << c.why;
        else EXPECT_TRUE(m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x2000}, MAP}).returned) << c.why;
        EXPECT_EQ(charge.charges(), c.charges) << c.why;
    }
}

// The copy's directory, headers and backgrounds are string moves and
// fills without a poll: only the entry loop and the conversion's pass,
// source-byte and bit loops poll. The bit loop goes back after seven of a
// byte's eight bits, the source-byte loop between each two bytes of a
// pass and the pass loop while fewer than four passes are done.
TYPED_TEST(SurfShapeTable, CopyPollsOnlyInItsLoops) {
    using P = TypeParam;
    struct Case {
        std::vector<Entry> entries;
        int polls;
        const char* why;
    };
    const Case cases[] = {
        {{}, 0, "no entry: the count word alone"},
        {{{"ONE ", 1, 1, 0x00, 0x50, 0, 0}}, 1, "a mask of 0: the entry loop alone"},
        {{{"ONE ", 1, 1, 0x00, 0x50, 0, 0}, {"TWO ", 4, 4, 0x00, 0x50, 0, 0}}, 2, "a second, larger background"},
        {{{"ONE ", 1, 1, 0x01, 0x50, 0, 0}}, 7 + 1 + 1, "one pass: the bits, the pass, the entry"},
        {{{"TWO ", 2, 1, 0x01, 0x50, 0, 0}}, 2 * 7 + 1 + 1 + 1, "one pass of two bytes: their bits, the byte, the pass, the entry"},
        {{{"FOUR", 1, 1, 0x01, 0x52, 0x04, 0x08}}, 4 * 7 + 3 + 1, "four passes: their bits, 3, the entry"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_filled_table(m, c.entries);
        cpu_device_due = 0, cpu_countdown = 1'000'000;
        EXPECT_TRUE(m.call(P::Rid::surf_shape_table_copy, {Far{0, 0x2000}, Far{0, 0x5000}}).returned) << c.why;
        EXPECT_EQ(1'000'000 - cpu_countdown, c.polls) << c.why;
    }
}

// The remap ends POP SI; POP DI; MOV SP,BP; POP BP; RETF, the expander
// POP DS; POP SI; POP DI; MOV SP,BP; POP BP; RETF, the transposition POP
// DI; POP SI; POP DS; MOV SP,BP; POP BP; RETF: a run of five and of six
// after the entry loop, with entries or none (the transposition takes
// entry 0 before its count: one entry turned, one left alone).
TYPED_TEST(SurfShapeTable, WalkCopyAndConvertChargeTheirExits) {
    using P = TypeParam;
    enum Kind { WALK, COPY, CONVERT };
    struct Case {
        Kind kind;
        std::vector<Entry> entries;
        uint64_t exit;
        const char* why;
    };
    const Case cases[] = {
        {WALK, {}, 5, "walk, no entry"},
        {WALK, {{"ONE ", 2, 2}}, 5, "walk, one entry"},
        {COPY, {}, 6, "copy, no entry"},
        {COPY, {{"ONE ", 1, 1, 0x01, 0x50, 0, 0}}, 6, "copy, one entry"},
        {CONVERT, {{"ONE ", 2, 3, 0, 0, 0x10, 0x00}}, 6, "convert, one entry turned"},
        {CONVERT, {{"ONE ", 2, 3, 0, 0, 0x10, 0x00}, {"KEEP", 2, 2, 0, 0, 0xF0, 0x10}}, 6, "convert, the last kept"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> charges;
        if (c.kind == CONVERT) {
            std::vector<Entry> entries = c.entries;
            for (auto& e : entries) e.pixels.assign(4 * size_t(e.w) * e.h, 0x5A);
            build_table(m, 0x30000, entries);
            EntryCharge charge;
            EXPECT_TRUE(m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x3000}, Far{0, 0x7000}}).returned) << c.why;
            charges = charge.charges();
        } else {
            put_filled_table(m, c.entries);
            EntryCharge charge;
            if (c.kind == COPY) EXPECT_TRUE(m.call(P::Rid::surf_shape_table_copy, {Far{0, 0x2000}, Far{0, 0x5000}}).returned) << c.why;
            else EXPECT_TRUE(m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x2000}, MAP}).returned) << c.why;
            charges = charge.charges();
        }
        ASSERT_FALSE(charges.empty()) << c.why;
        EXPECT_EQ(charges.back(), c.exit) << c.why;
    }
}

// The remap's byte loop counts its bytes down and goes back only while
// some are left (so that a count of 0 would run it 65536 times): a poll
// between each two bytes of an entry, none after its last; then the entry
// loop's. Each poll is seen with the number of pixels remapped so far.
TYPED_TEST(SurfShapeTable, WalkPollsBetweenItsBytes) {
    using P = TypeParam;
    struct Case {
        std::vector<Entry> entries;
        std::vector<long> polls;
    };
    const Case cases[] = {
        {{{"ONE ", 1, 1}}, {1}},
        {{{"ROW ", 3, 1}}, {1, 2, 3}},
        {{{"ROW ", 3, 1}, {"BOX ", 2, 2}}, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<Entry> entries = c.entries;
        for (auto& e : entries) e.pixels.assign(size_t(e.w) * e.h, 0x00);
        const std::vector<uint32_t> at = build_table(m, 0x40000, entries);
        for (uint16_t v = 0; v < 256; v++) m.poke(P::dgroup, uint16_t(MAP + v), {uint8_t(v ^ 0xFF)});
        PollTrail trail(m.traces, [&] {
            long n = 0;
            for (size_t i = 0; i < entries.size(); i++)
                for (uint8_t b : get(m, at[i] + 16, size_t(entries[i].w) * entries[i].h)) n += b == 0xFF;
            return n;
        });
        ASSERT_TRUE(m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x4000}, MAP}).returned);
        std::vector<long> seen;
        for (const auto& poll : trail.polls) seen.push_back(poll.seen);
        EXPECT_EQ(seen, c.polls) << entries.size() << " entries, the first " << entries[0].w << " x " << entries[0].h;
    }
}

// The rows of a layout-coded entry: 1 plain, 2 the even rows stored first in
// one block, 3 even and odd rows in two blocks.
Bytes rows_of(const Entry& e, int layout) {
    size_t w = e.w, h = e.h;
    Bytes stored_rows(w * h);  // the source as rows in stored order
    if (layout == 3) {
        size_t a = (h + 1) / 2, b = h / 2;
        Bytes even = transpose(Bytes(e.pixels.begin(), e.pixels.begin() + long(w * a)), w, a);
        Bytes odd = transpose(Bytes(e.pixels.begin() + long(w * a), e.pixels.begin() + long(w * h)), w, b);
        Bytes out(w * h);
        for (size_t r = 0; r < h; r++)
            for (size_t c = 0; c < w; c++) out[r * w + c] = r % 2 ? odd[(r / 2) * w + c] : even[(r / 2) * w + c];
        return out;
    }
    Bytes t = transpose(e.pixels, w, h);
    if (layout == 1) return t;
    size_t evens = (h + 1) / 2;  // stored rows: the even ones, then the odd ones
    Bytes out(w * h);
    for (size_t r = 0; r < h; r++) {
        size_t from = r % 2 ? evens + r / 2 : r / 2;
        for (size_t c = 0; c < w; c++) out[r * w + c] = t[from * w + c];
    }
    return out;
}

TYPED_TEST(SurfShapeToRows, ToRowsReordersEachLayout) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(56);
    std::vector<Entry> entries = {
        {"L1  ", 6, 5, 0, 0, 0x10, 0}, {"L2EV", 4, 6, 0, 0, 0x20, 0}, {"L2OD", 3, 7, 0, 0, 0x20, 0},
        {"L3EV", 5, 4, 0, 0, 0x30, 0}, {"L3OD", 2, 9, 0, 0, 0x30, 0}, {"KEEP", 3, 3, 0, 0, 0x20, 0x40},
        {"PLAI", 3, 3, 0, 0, 0x00, 0}, {"ROW1", 6, 1, 0, 0, 0x20, 0},  // one row: the odd pass builds row 1
    };
    for (auto& e : entries) e.pixels = random_bytes(rng, size_t(e.w) * e.h);
    std::vector<uint32_t> at = build_table(m, 0x30000, entries);
    put(m, 0x70000, Bytes(64, 0xEE));
    CallResult r = m.call(P::Rid::surf_shape_table_to_rows, {Far{0, 0x3000}, Far{0, 0x7000}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        int layout = (e.h15 >> 4) ? 0 : e.h14 >> 4;
        Bytes want = layout ? rows_of(e, layout) : e.pixels;
        EXPECT_EQ(get(m, at[i] + 16, want.size()), want) << e.name;
    }
    // the one-row entry of layout 2 wrote its row 1 into the scratch buffer too
    EXPECT_NE(get(m, 0x70000 + 6, 6), Bytes(6, 0xEE));
}

// The reordering's loops count down and go back only while something is
// left (an entry of no columns or rows is outside what they handle): a
// poll between each two bytes of a row, between each two rows of a pass
// (layout 2: the even rows, then the odd ones, at least row 1) and
// between each two entries, none after the last of any. Each poll is seen
// with the number of bytes built in the scratch block so far.
TYPED_TEST(SurfShapeToRows, ToRowsPollsBetweenBytesRowsAndEntries) {
    using P = TypeParam;
    struct Case {
        std::vector<Entry> entries;
        std::vector<long> polls;
        const char* why;
    };
    const Case cases[] = {
        {{{"L1  ", 3, 2, 0, 0, 0x10, 0}}, {1, 2, 3, 4, 5}, "rows in order"},
        {{{"L2  ", 2, 3, 0, 0, 0x20, 0}}, {1, 2, 3, 5}, "rows 0 and 2, then row 1"},
        {{{"L2  ", 3, 1, 0, 0, 0x20, 0}}, {1, 2, 4, 5}, "row 0, then the odd pass's row 1"},
        {{{"L3  ", 2, 3, 0, 0, 0x30, 0}}, {1, 2, 3, 4, 5}, "two blocks, rows in order"},
        {{{"ONE ", 1, 1, 0, 0, 0x10, 0}, {"TWO ", 1, 1, 0, 0, 0x10, 0}}, {1}, "the entry loop alone"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<Entry> entries = c.entries;
        for (auto& e : entries) e.pixels.assign(size_t(e.w) * e.h, 0x5A);
        build_table(m, 0x30000, entries);
        PollTrail trail(m.traces, [&] {
            long n = 0;
            for (uint8_t b : get(m, 0x70000, 16)) n += b != 0;
            return n;
        });
        ASSERT_TRUE(m.call(P::Rid::surf_shape_table_to_rows, {Far{0, 0x3000}, Far{0, 0x7000}}).returned) << c.why;
        std::vector<long> seen;
        for (const auto& poll : trail.polls) seen.push_back(poll.seen);
        EXPECT_EQ(seen, c.polls) << c.why;
    }
}

// The reordering's stretches in order for one entry of one byte in each
// layout: its entry (4) and the count's read (3), the look-up's pushes,
// PUSH CS and CALL (5) and its own 35, ADD SP, the stores and the +15 test
// (6), the code's read and tests (6; a code of 0 leaves after the JZ on
// its shift, 4), the sizes and the layout's case (4 for
// layout 1 at its first jump, 5 for 2 and 3), each row's set-up and step (3
// in order, 4 where the scratch or the source skips to the other pass or
// block) and 5 a byte, layout 2's odd pass's start (7), layout 3's second
// block's start (5), the copy back (8, 2 for the odd byte's MOVSB, the three
// POPs 3), the
// count's step (3) and the exit (AX, three POPs and RETF: 5).
TYPED_TEST(SurfShapeToRows, ToRowsChargesItsLookUpAndTests) {
    using P = TypeParam;
    struct Case {
        uint8_t code;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {0x00, {4, 3, 5, 35, 6, 4, 3, 5}},
        {0x10, {4, 3, 5, 35, 6, 6, 4, 3, 5, 8, 2, 3, 3, 5}},
        {0x20, {4, 3, 5, 35, 6, 6, 5, 4, 5, 7, 4, 5, 8, 2, 3, 3, 5}},
        {0x30, {4, 3, 5, 35, 6, 6, 5, 5, 4, 5, 8, 2, 3, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code >> 4);
        GameMachine<P> m;
        Entry e{"ONE ", 1, 1, 0, 0, c.code, 0};
        e.pixels.assign(1, 0x5A);
        build_table(m, 0x30000, {e});
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::surf_shape_table_to_rows, {Far{0, 0x3000}, Far{0, 0x7000}}).returned);
        EXPECT_EQ(charge.charges(), c.want);
    }
}

// The reordering walks its entries as the transposition does: entry 0 before
// the count is tested, the count closed as DEC and JG; and the column
// scratch found for the archive loader before it runs walks them so.
TYPED_TEST(SurfShapeToRows, ToRowsWithACountOfNone) {
    using P = TypeParam;
    for (uint16_t count : {uint16_t(0), uint16_t(0x8000)}) {
        GameMachine<P> m;
        CountOfNone c = count_of_none_table(count);
        put_word(c.table, 62, 8), put_word(c.table, 64, 4);  // entry 1 of 32 bytes: 8 columns of 4
        put(m, 0x30000, c.table);
        EXPECT_EQ(surf_shape_room::columns_scratch<P>(Far{0, 0x3000}), 6u) << count;
        CallResult r = m.call(P::Rid::surf_shape_table_to_rows, {Far{0, 0x3000}, Far{0, 0x7000}});
        ASSERT_TRUE(r.returned) << count;
        EXPECT_EQ(r.regs.AX, 0) << count;
        EXPECT_EQ(get(m, 0x30000 + c.entry0, 6), Bytes({1, 2, 3, 4, 5, 6})) << count;
        EXPECT_EQ(get(m, 0x30000 + c.entry1, 6), Bytes({1, 4, 2, 5, 3, 6})) << count;
    }
}

TYPED_TEST(SurfShapeToRows, ToRowsStopsAtAnUnsupportedLayout) {
    using P = TypeParam;
    GameMachine<P> m;
    std::mt19937 rng(57);
    std::vector<Entry> entries = {
        {"GOOD", 4, 3, 0, 0, 0x10, 0}, {"BAD ", 4, 3, 0, 0, 0x40, 0}, {"LATE", 4, 3, 0, 0, 0x10, 0}};
    for (auto& e : entries) e.pixels = random_bytes(rng, size_t(e.w) * e.h);
    std::vector<uint32_t> at = build_table(m, 0x30000, entries);
    CallResult r = m.call(P::Rid::surf_shape_table_to_rows, {Far{0, 0x3000}, Far{0, 0x7000}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(get(m, at[0] + 16, 12), rows_of(entries[0], 1));
    EXPECT_EQ(get(m, at[1] + 16, 12), entries[1].pixels);
    EXPECT_EQ(get(m, at[2] + 16, 12), entries[2].pixels);
}

}  // namespace
