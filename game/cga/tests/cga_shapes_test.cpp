// The CGA ShapeTable copies to packed pixels against a converter written
// here from the dither rules; the table's entry routine is a stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t SRC = 0x6000, DST = 0x7000;  // both tables at offset 0

struct Shape {
    uint16_t width, height, y;
    uint8_t b12, b13;  // header bytes +12 and +13; +14 and +15 follow
    std::vector<uint8_t> data;
    uint8_t b14 = 0, b15 = 0;
};

// A ShapeTable: total, count, names, offsets, then the entries.
void write_table(M& m, const std::vector<Shape>& shapes, uint16_t src = SRC) {
    const uint16_t SRC = src;
    const uint16_t n = uint16_t(shapes.size());
    m.poke_word(SRC, 4, n);
    for (uint16_t i = 0; i < n; i++) m.poke(SRC, uint16_t(6 + 4 * i), {uint8_t('A' + i), 'B', 'C', 'D'});
    uint32_t at = 0;
    for (uint16_t i = 0; i < n; i++) {
        m.poke_word(SRC, uint16_t(6 + 4 * n + 4 * i), uint16_t(at));
        m.poke_word(SRC, uint16_t(8 + 4 * n + 4 * i), uint16_t(at >> 16));
        const uint16_t e = uint16_t(6 + 8 * n + at);
        const Shape& s = shapes[i];
        const uint16_t header[6] = {s.width, s.height, 0x1111, 0x2222, 0x3333, s.y};
        for (int w = 0; w < 6; w++) m.poke_word(SRC, uint16_t(e + 2 * w), header[w]);
        m.poke(SRC, uint16_t(e + 12), {s.b12, s.b13, s.b14, s.b15});
        for (size_t k = 0; k < s.data.size(); k++) m.poke(SRC, uint16_t(e + 16 + k), {s.data[k]});
        at += 16 + uint32_t(s.data.size());
    }
    m.poke(DST, 0, {0xAB, 0xAB, 0xAB, 0xAB});
}

// The table routine: table + 6 + 8n + the entry's offset, normalised.
Fake& install_entry(M& m) {
    Fake& entry = m.fake(Rid::surf_shape_table_entry);
    entry.action = [&m] {
        const uint16_t off = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)), seg = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        const uint16_t index = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        const uint16_t n = m.word(seg, uint16_t(off + 4)) & 0x7FFF;
        const uint32_t rel = m.dword(seg, uint16_t(off + 6 + 4 * n + 4 * index));
        const uint32_t lin = uint32_t(seg) * 16 + off + 6 + 8 * n + rel;
        cpu_regs.DX = uint16_t(lin >> 4), cpu_regs.AX = uint16_t(lin & 15);
    };
    return entry;
}

uint8_t lin_byte(const M& m, uint32_t lin) { return m.byte(uint16_t(lin >> 4), uint16_t(lin & 15)); }
uint16_t lin_word(const M& m, uint32_t lin) { return uint16_t(lin_byte(m, lin) | lin_byte(m, lin + 1) << 8); }

int dither256(int c, int odd_row, int odd_column) { return (c * 5 + odd_row * 3 + odd_column + (c >> 4)) & 3; }

TEST(CgaShapes, OneColourNumberAPixelThroughTheFourTables) {
    const std::vector<Shape> shapes = {
        {8, 2, 6, 0, 0, {}}, {4, 3, 7, 0, 0, {}}, {12, 5, 0, 0, 0, {}}};
    std::vector<Shape> s = shapes;
    for (Shape& sh : s)
        for (int i = 0; i < sh.width * sh.height; i++) sh.data.push_back(uint8_t(i * 23 + sh.width));
    M m;
    write_table(m, s);
    install_entry(m);
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 256; c++)
            m.poke(Cga::dgroup, uint16_t(Cga::ds::dither_tables + 0x100 * k + c), {uint8_t(dither256(c, k >> 1, k & 1) * 0x55)});
    ASSERT_TRUE(m.call(Rid::surf_shape_table_dither_cga, {Far{0, SRC}, Far{0, DST}}).returned);
    const uint16_t n = uint16_t(s.size());
    EXPECT_EQ(m.word(DST, 4), n);
    for (int i = 0; i < 4 * n; i++) EXPECT_EQ(m.byte(DST, uint16_t(6 + i)), m.byte(SRC, uint16_t(6 + i)));
    uint32_t at = 0, src_at = 0;
    for (uint16_t e = 0; e < n; e++) {
        EXPECT_EQ(m.dword(DST, uint16_t(6 + 4 * n + 4 * e)), at) << "offset of entry " << e;
        const uint32_t lin = uint32_t(DST) * 16 + 6 + 8 * n + at;
        const Shape& sh = s[e];
        EXPECT_EQ(lin_word(m, lin), sh.width / 4);
        const uint16_t src_entry = uint16_t(6 + 8 * n + src_at);
        for (int w = 1; w < 6; w++) EXPECT_EQ(lin_word(m, lin + 2 * w), m.word(SRC, uint16_t(src_entry + 2 * w)));
        EXPECT_EQ(lin_word(m, lin + 12), 0) << "+12 to +15 keep the block's bytes";
        src_at += 16 + uint32_t(sh.data.size());
        for (int row = 0; row < sh.height; row++)
            for (int col = 0; col < sh.width; col++) {
                const int odd_row = (sh.y + row) & 1;
                const int v = dither256(sh.data[size_t(row * sh.width + col)], odd_row, col & 1);
                const uint8_t b = lin_byte(m, lin + 16 + uint32_t(row * (sh.width / 4) + col / 4));
                ASSERT_EQ((b >> (6 - 2 * (col & 3))) & 3, v) << "entry " << e << " " << col << "," << row;
            }
        at += 16 + sh.width * sh.height / 4;
    }
    EXPECT_EQ(m.dword(DST, 0), 6 + 8u * n + at) << "the total size";
}

// Between rows only the odd row's end is a back edge, to the even row's code
// (8513); the byte loop's polls come inside a row.
TEST(CgaShapes, TheRowsBackEdgeIsTheOddRowsJumpToTheEvenRow) {
    // Each converter with a shape of one byte a row (no poll inside a row) and
    // its rows' two offsets, the even row's first; the bit-plane copy's are
    // its compaction rows.
    const struct {
        Rid rid;
        Shape shape;
        uint16_t even, odd;
    } converters[] = {
        {Rid::surf_shape_table_dither_cga, {4, 4, 0, 0, 0, std::vector<uint8_t>(16, 7)}, 0x8513, 0x854D},
        {Rid::surf_shape_table_dither_planes_cga, {1, 4, 0, 0x03, 0x00, {0x80, 0x40, 0x20, 0x10}}, 0x82F0, 0x8315},
    };
    for (const auto& c : converters)
        for (const uint16_t y : {uint16_t(0), uint16_t(1)}) {
            Shape sh = c.shape;
            sh.y = y;
            M m;
            write_table(m, {sh});
            install_entry(m);
            std::vector<uint16_t> between;
            {
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(c.rid, {Far{0, SRC}, Far{0, DST}}).returned);
                for (const PollTrail::Poll& p : trail.polls)
                    if (p.target == c.even || p.target == c.odd) between.push_back(p.target);
            }
            // Rows even, odd, even, odd from y 0: one jump back; odd, even, odd, even from y 1: two.
            const std::vector<uint16_t> want(y == 0 ? 1 : 2, c.even);
            EXPECT_EQ(between, want) << int(c.rid) << ", first row at y " << y;
        }
}

// Both converters leave through the exit their steps list: DS, SI and DI
// popped, SP := BP, BP popped and the far return, six instructions. A table
// of no entry goes from the directory's copy (one word: the count, the
// kit's one repetition after its block) through the entry loop's test
// (MOV, CMP, JGE) to the exit.
TEST(CgaShapes, TheConvertersExitChargesItsSixInstructions) {
    for (const Rid rid : {Rid::surf_shape_table_dither_cga, Rid::surf_shape_table_dither_planes_cga}) {
        M m;
        write_table(m, {});
        install_entry(m);
        EntryCharge charge;
        ASSERT_TRUE(m.call(rid, {Far{0, SRC}, Far{0, DST}}).returned);
        const std::vector<uint64_t> blocks = charge.charges();
        ASSERT_GE(blocks.size(), 2u);
        EXPECT_EQ(blocks.back(), 6u) << int(rid);
        EXPECT_EQ(blocks[blocks.size() - 2], 1u + 3u) << int(rid);
    }
}

// The rows' own instructions besides their bytes: each row's MOV CX, its
// end's DEC DX and JLE, the odd row's JMP back to the even row; then the
// entry's end (INC and JMP, at 833Bh in the bit-plane copy) and the entry
// loop's test that leaves it. Three rows from an even y: even, odd, even.
TEST(CgaShapes, TheConvertersRowAndEntryEndsAreCharged) {
    const struct {
        Rid rid;
        Shape shape;
        std::vector<uint64_t> tail;  // the last blocks: the rows' bytes and ends, the entry's end, the test, the exit
        uint16_t entry_end;          // 0: the entry's offset
    } converters[] = {
        {Rid::surf_shape_table_dither_cga, {4, 3, 0, 0, 0, std::vector<uint8_t>(12, 7)}, {18, 3, 18, 4, 18, 2, 2, 3, 6}, 0},
        {Rid::surf_shape_table_dither_planes_cga,
         {1, 3, 0, 0x03, 0x00, {0x80, 0x40, 0x20}},
         {13, 13, 3, 13, 13, 4, 13, 13, 2, 2, 3, 6},
         0x833B},
    };
    for (const auto& c : converters) {
        SCOPED_TRACE(int(c.rid));
        M m;
        write_table(m, {c.shape});
        install_entry(m);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.rid, {Far{0, SRC}, Far{0, DST}}).returned);
        const std::vector<uint64_t> blocks = charge.charges();
        const std::vector<uint16_t> offsets = charge.offsets();
        ASSERT_GE(blocks.size(), c.tail.size());
        EXPECT_EQ(std::vector<uint64_t>(blocks.end() - long(c.tail.size()), blocks.end()), c.tail);
        EXPECT_EQ(offsets[offsets.size() - 3], c.entry_end ? c.entry_end : M::far_to(c.rid).off) << "the entry's end";
    }
}

// The frame with the directory's copy (21: the six of the frame, CLD, LDS
// and LES, N read and stored, both pointers 4 on, the word count's three,
// REP MOVSW, the index and the slot stored, the slot's two words cleared;
// and the one word copied); then an entry's head: the loop's test and the
// index at 843Eh (the bit-plane copy's own), the source entry from the table
// routine at 2ADC:7BDB (DS = SS, the index and the table pushed, PUSH CS and
// a near CALL: 7; ADD SP, DS:SI and the two stores: 5), the size step (the
// dithering copy's two SHRs and the 16 added with carry: 20; the bit-plane
// copy's SHL and ADD in 16 bits: 18; the last entry's 8N + 6 added and its
// total stored at +0: 8 more), then the destination entry (7; ADD SP, ES:DI
// and its offset stored: 4), the header's copy (4) and the pixels' set-up
// (the dithering copy's 16 with its first row's MOV CX; the bit-plane
// copy's 16 to the count's first test, 2 for its second), which counts the
// header's six words.
TEST(CgaShapes, TheConvertersEntryHeadChargesItsCallsAndSizeStep) {
    const struct {
        Rid rid;
        Shape shape;
        uint64_t size_step, set_up;
    } converters[] = {
        {Rid::surf_shape_table_dither_cga, {4, 1, 0, 0, 0, std::vector<uint8_t>(4, 7)}, 20, 16 + 6},
        {Rid::surf_shape_table_dither_planes_cga, {1, 1, 0, 0x03, 0x00, {0x80}}, 18, 16 + 6},
    };
    for (const auto& c : converters) {
        for (size_t entries : {size_t(1), size_t(2)}) {
            SCOPED_TRACE(int(c.rid));
            SCOPED_TRACE(entries);
            M m;
            write_table(m, std::vector<Shape>(entries, c.shape));
            install_entry(m);
            EntryCharge charge;
            ASSERT_TRUE(m.call(c.rid, {Far{0, SRC}, Far{0, DST}}).returned);
            const std::vector<uint64_t> blocks = charge.charges();
            ASSERT_GE(blocks.size(), 10u);
            EXPECT_EQ(blocks[0], 21u);
            // The first entry's: the next slot stored (one entry: the total).
            std::vector<uint64_t> head = {7, 5, c.size_step, 7, 4, 4, c.set_up};
            if (entries == 1) head.insert(head.begin() + 3, 8);
            EXPECT_EQ(std::vector<uint64_t>(blocks.begin() + 2, blocks.begin() + 2 + long(head.size())), head);
        }
    }
}

// The bit-plane copy's planes: each colour's test at 828Eh (5), its set-up
// (BL = AH SHL 4, DI, SI and DX: 7), each plane byte 23 and one a set bit,
// and the plane's end ([BP-16] = SI, the index stepped and tested, the jump
// back: 4); a colour of 0 leaves after the test. The fill's two words
// count with the first test.
TEST(CgaShapes, TheBitPlaneCopyChargesEachPlanesTestSetUpAndEnd) {
    const struct {
        Shape shape;
        std::vector<uint64_t> planes;  // from the fill's set-up to the compaction's
    } cases[] = {
        {{1, 1, 0, 0x00, 0x00, {0x80}}, {6, 2 + 5}},
        {{1, 1, 0, 0x03, 0x00, {0x81}}, {6, 2 + 5, 7, 23 + 2, 4, 5}},
        {{1, 1, 0, 0x03, 0x05, {0x80, 0xC0}}, {6, 2 + 5, 7, 23 + 1, 4, 5, 7, 23 + 2, 4, 5}},
    };
    for (const auto& c : cases) {
        M m;
        write_table(m, {c.shape});
        install_entry(m);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::surf_shape_table_dither_planes_cga, {Far{0, SRC}, Far{0, DST}}).returned);
        const std::vector<uint64_t> blocks = charge.charges();
        // After the head (10 blocks with the set-up and the count's second
        // test), up to the compaction's set-up.
        ASSERT_GE(blocks.size(), 11u + c.planes.size());
        EXPECT_EQ(std::vector<uint64_t>(blocks.begin() + 11, blocks.begin() + 11 + long(c.planes.size())), c.planes);
    }
}

// The transposer goes back to its plane step (8A75) after each of an entry's
// four planes but the last and to its entry step (8A12) after each entry
// but the last; the transposing's own byte loops report the routine.
TEST(CgaShapes, TheTransposerPollsAtItsPlaneAndEntrySteps) {
    std::vector<Shape> shapes = {{2, 2, 0, 0, 0, {}, 0x30}, {2, 2, 0, 0, 0, {}, 0x00}, {2, 2, 0, 0, 0, {}, 0x10}};
    for (Shape& sh : shapes) sh.data.assign(16, 0x5C);
    M m;
    write_table(m, shapes);
    install_entry(m);
    std::vector<uint16_t> heads;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::surf_shape_table_convert, {Far{0, SRC}, Far{0, DST}}).returned);
        for (const PollTrail::Poll& p : trail.polls)
            if (p.target != 0x89F4) heads.push_back(p.target);
    }
    const std::vector<uint16_t> entry = {0x8A75, 0x8A75, 0x8A75};
    std::vector<uint16_t> want;
    for (int e = 0; e < 3; e++) {
        if (shapes[size_t(e)].b14 != 0) want.insert(want.end(), entry.begin(), entry.end());
        if (e < 2) want.push_back(0x8A12);
    }
    EXPECT_EQ(heads, want);
}

// The bit-plane copy goes back to its plane loop (828E) after each painted
// plane while a plane is to come: after four planes the plane index is left
// at 4 with no jump back, after a colour 0 ends the list at the plane it met.
TEST(CgaShapes, TheBitPlaneCopyJumpsBackOnlyToAPlaneToCome) {
    // One byte a plane (no poll inside a plane); the plane colours by entry.
    const struct {
        uint8_t b12, b13, b14, b15;
        int jumps;       // back edges to the plane loop
        uint16_t index;  // the plane index [BP-18] the entry leaves
    } cases[] = {
        {0x01, 0x02, 0x04, 0x08, 3, 4},  // four planes
        {0x00, 0x02, 0x04, 0x08, 0, 0},  // no plane
        {0x01, 0x02, 0x00, 0x08, 2, 2},  // the third plane's colour ends the list
        {0x05, 0x00, 0x04, 0x08, 1, 1},  // one plane (the last entry: its index is not looked at)
    };
    std::vector<Shape> shapes;
    for (const auto& c : cases) shapes.push_back(Shape{1, 1, 0, c.b12, c.b13, {0xF0, 0x3C, 0x0F, 0x81}, c.b14, c.b15});
    M m;
    write_table(m, shapes);
    // The plane index each entry left, as the next entry's table lookup finds it.
    std::vector<uint16_t> left;
    Fake& entry = install_entry(m);
    const auto find = entry.action;
    entry.action = [&m, &left, find] {
        left.push_back(m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 18)));
        find();
    };
    int jumps = 0;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::surf_shape_table_dither_planes_cga, {Far{0, SRC}, Far{0, DST}}).returned);
        for (const PollTrail::Poll& p : trail.polls) jumps += p.target == 0x828E;
    }
    int want = 0;
    for (const auto& c : cases) want += c.jumps;
    EXPECT_EQ(jumps, want);
    // Two lookups an entry (source, then destination), the plane loop after both.
    ASSERT_EQ(left.size(), 2 * std::size(cases));
    for (size_t e = 1; e < std::size(cases); e++) EXPECT_EQ(left[2 * e], cases[e - 1].index) << "after entry " << e - 1;
}

// The nibble dither table from sixteen cells.
uint8_t cell(int c) { return uint8_t(c * 0x3B + 0x1E); }

// The reads of one call of a copy from the table at SRC to DST, after the
// table of the one shape given and the converter's entry are written; r
// holds the call's result.
std::vector<ReadSeen> reads_of_copy(M& m, Rid copy, const Shape& shape, CallResult& r) {
    write_table(m, {shape});
    install_entry(m);
    ReadLog log;
    r = m.call(copy, {Far{0, SRC}, Far{0, DST}});
    return log.all();
}

// Both copies take an entry's width and then its height from the source
// header again after copying its first six words, where they set the row
// bytes and the rows: the source table at A000h:0, each read listed. One
// entry of 4 x 2 (8 x 2 in planes), its header at offset 14.
// The copies' frame reads, named, in order, for a table of one entry: the
// directory's LDS and LES (offset words first); the entry loop's test; each
// look-up's pushes of the index and the table (segment word first) from the
// frame; the size step's (the index before the count in its test, then the
// last entry's count and the destination's LES for its total at +0); the
// header's words; the INC of the index; the last test and the count's
// load. The block checks and the measure read nothing of the program's.
TEST(CgaShapes, TheCopiesReadTheirFrameWordsAsTheirStepsTakeThem) {
    const Rid copies[] = {Rid::surf_shape_table_dither_cga, Rid::surf_shape_table_dither_planes_cga};
    for (Rid copy : copies) {
        SCOPED_TRACE(copy == copies[0] ? "dither" : "planes");
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen =
            reads_of_copy(m, copy, Shape{4, 2, 0, 0x01, 0x00, {1, 2, 3, 4, 5, 6, 7, 8}}, r);
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), bp = args - 6;
        const std::pair<uint32_t, const char*> names[] = {
            {args, "src off"}, {args + 2, "src seg"}, {args + 4, "dst off"}, {args + 6, "dst seg"},
            {bp - 2, "count"}, {bp - 4, "index"}, {bp - 6, "slot"},
            {cpu_linear(SRC, 6 + 8), "width"}, {cpu_linear(SRC, 6 + 8 + 2), "height"}};  // the entry's header
        std::vector<std::string> got;
        for (const ReadSeen& s : seen)
            for (const auto& [at, name] : names)
                if (s.linear == at) got.push_back(name);
        std::vector<std::string> want = {"src off", "src seg", "dst off", "dst seg", "index", "count",  // LDS, LES; the test
                                         "index", "src seg", "src off",                             // the look-up's pushes
                                         "dst off", "dst seg", "slot", "width", "height",           // the size step
                                         "index", "count", "count", "dst off", "dst seg",           // its test, the last's total
                                         "index", "dst seg", "dst off",                             // the target's look-up
                                         "width", "height", "width", "height",                      // the header's copy, the size
                                         "index", "index", "count"};                                // INC; the test
        if (copy == copies[0]) want.push_back("count");  // AX = the count
            EXPECT_EQ(got, want);
    }
}

// The bit-plane copy's plane loop keeps its words in the frame: each pass
// reads the plane index and the source entry for the colour (MOV BX,[BP-18];
// ADD BX,[BP-10]), then the target entry, the plane pointer and the plane's
// bytes (MOV DI,[BP-14]; MOV SI,[BP-16]; MOV DX,[BP-12]), and after the
// plane the index by its INC and its CMP. Two planes, the third's colour 0.
TEST(CgaShapes, TheBitPlaneCopysPlaneLoopReadsItsFrameWordsEachPass) {
    M m;
    CallResult r;
    const std::vector<ReadSeen> seen = reads_of_copy(m, Rid::surf_shape_table_dither_planes_cga, Shape{1, 1, 0, 0x03, 0x05, {0x80, 0xC0}}, r);
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
    const std::string got =
        read_letters(seen, bp, {{-18, 'K'}, {-10, 'E'}, {-14, 'D'}, {-16, 'S'}, {-12, 'A'}});
    EXPECT_NE(got.find("A" "KEDSAKK" "KEDSAKK" "KE"), std::string::npos) << got;
}

// The bit-plane copy's compaction is reached three ways (no painting, a
// plane of colour 0, the fourth plane's end) and loads the entry's offset
// [BP-14] and then the height [BP-20] from the frame on each; before it,
// [BP-14] is read once a painted plane.
TEST(CgaShapes, TheBitPlaneCompactionLoadsTheEntryAndHeightFromTheFrame) {
    const struct {
        const char* name;
        Shape shape;
        const char* want;
    } cases[] = {
        {"no painting", Shape{1, 0, 0, 0x03, 0x05, {}}, "DH"},
        {"first colour 0", Shape{1, 1, 0, 0x00, 0x05, {0x80}}, "DH"},
        {"two planes", Shape{1, 1, 0, 0x03, 0x05, {0x80, 0xC0}}, "DDDH"},
        {"four planes", Shape{1, 1, 0, 0x01, 0x02, {0x80, 0x40, 0x20, 0x10}, 0x04, 0x08}, "DDDDDH"},
    };
    for (const auto& c : cases) {
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen = reads_of_copy(m, Rid::surf_shape_table_dither_planes_cga, c.shape, r);
        ASSERT_TRUE(r.returned) << c.name;
        const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
        EXPECT_EQ(read_letters(seen, bp, {{-14, 'D'}, {-20, 'H'}}), c.want) << c.name;
    }
}

// Each byte of the bit-plane copy's compaction reads its two 4-bit bytes
// (b0, then b1) before it looks either up in the nibble table (T[b0], then
// T[b1]), on even and on odd rows alike.
TEST(CgaShapes, TheCompactionReadsBothImageBytesBeforeTheirTableBytes) {
    for (uint16_t y : {0, 1}) {
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen =
            reads_of_copy(m, Rid::surf_shape_table_dither_planes_cga, Shape{1, 2, y, 0x03, 0x00, {0x80, 0x40}}, r);
        ASSERT_TRUE(r.returned) << y;
        const uint32_t table = cpu_linear(Cga::dgroup, Cga::ds::dither16_table);
        const uint32_t image = cpu_linear(DST, 0), image_end = image + 0x10000;
        std::string got;
        for (const ReadSeen& s : seen)
            if (s.linear >= table && s.linear < table + 0x100) got += 'T';
            else if (s.linear >= image && s.linear < image_end) got += 'b';
        const std::string want = "bbTTbbTTbbTTbbTT";  // two rows of two CGA bytes
        ASSERT_GE(got.size(), want.size()) << got;
        EXPECT_EQ(got.substr(got.size() - want.size()), want) << "first row y " << y << ": " << got;
    }
}

// Each byte of the compaction, on even rows (82F0h) and odd (8315h) alike:
// ES: LODSW; MOV BL,AL and MOV AL,[BX+8192h]; MOV BL,AH and MOV
// AH,[BX+8192h]; the keep AND and four one-bit shifts; OR AL,AH; STOSB and
// LOOP: thirteen, the form that fills the odd row's bytes.
TEST(CgaShapes, TheCompactionChargesEachByteItsThirteen) {
    M m;
    write_table(m, {Shape{1, 2, 0, 0x03, 0x00, {0x80, 0x40}}});
    install_entry(m);
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::surf_shape_table_dither_planes_cga, {Far{0, SRC}, Far{0, DST}}).returned);
    const std::vector<uint16_t> at = charge.offsets();
    const std::vector<uint64_t> all = charge.charges();
    std::vector<uint64_t> rows[2];
    for (size_t i = 0; i < at.size(); i++)
        if (at[i] == 0x82F0 || at[i] == 0x8315) rows[at[i] == 0x8315].push_back(all[i]);
    EXPECT_EQ(rows[0], std::vector<uint64_t>(2, 13)) << "the even row's two bytes";
    EXPECT_EQ(rows[1], std::vector<uint64_t>(2, 13)) << "the odd row's two bytes";
}

// Both copies load DS from the source entry's segment word [BP-8] for each
// entry's header copy (the table calls ran with DS = SS).
TEST(CgaShapes, EachHeaderCopyLoadsTheSourceSegmentFromTheFrame) {
    for (Rid copy : {Rid::surf_shape_table_dither_cga, Rid::surf_shape_table_dither_planes_cga}) {
        M m;
        write_table(m, {Shape{4, 1, 0, 0x01, 0x00, std::vector<uint8_t>(4, 1)},
                        Shape{4, 1, 0, 0x01, 0x00, std::vector<uint8_t>(4, 1)}});
        install_entry(m);
        ReadLog log;
        const CallResult r = m.call(copy, {Far{0, SRC}, Far{0, DST}});
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
        EXPECT_EQ(read_letters(log.all(), bp, {{-8, 'G'}}), "GG")
            << (copy == Rid::surf_shape_table_dither_cga ? "dither" : "planes");
    }
}

// Both copies' rows load their byte count [BP-22] from the frame at each
// row's start, whichever row parity the entry begins with.
TEST(CgaShapes, EachRowLoadsItsByteCountFromTheFrame) {
    const struct {
        Rid copy;
        Shape shape;
        const char* want;
    } cases[] = {
        {Rid::surf_shape_table_dither_cga, Shape{4, 1, 0, 0x01, 0x00, std::vector<uint8_t>(4, 1)}, "B"},
        {Rid::surf_shape_table_dither_cga, Shape{4, 3, 0, 0x01, 0x00, std::vector<uint8_t>(12, 1)}, "BBB"},
        {Rid::surf_shape_table_dither_cga, Shape{4, 3, 1, 0x01, 0x00, std::vector<uint8_t>(12, 1)}, "BBB"},
        {Rid::surf_shape_table_dither_planes_cga, Shape{1, 1, 0, 0x03, 0x00, {0x80}}, "B"},
        {Rid::surf_shape_table_dither_planes_cga, Shape{1, 3, 0, 0x03, 0x00, {0x80, 0x40, 0x20}}, "BBB"},
        {Rid::surf_shape_table_dither_planes_cga, Shape{1, 3, 1, 0x03, 0x00, {0x80, 0x40, 0x20}}, "BBB"},
    };
    for (const auto& c : cases) {
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen = reads_of_copy(m, c.copy, c.shape, r);
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
        EXPECT_EQ(read_letters(seen, bp, {{-22, 'B'}}), c.want)
            << (c.copy == Rid::surf_shape_table_dither_cga ? "dither" : "planes") << " rows " << c.shape.height
            << " y " << c.shape.y;
    }
}

// After the header's copy the dither copy loads SI and DI from the frame
// (SI = [BP-10]; DI = [BP-14]) and reads the width and the height through
// them.
TEST(CgaShapes, TheDitherCopyLoadsItsEntriesFromTheFrameAfterTheHeaderCopy) {
    M m;
    CallResult r;
    const std::vector<ReadSeen> seen = reads_of_copy(m, Rid::surf_shape_table_dither_cga, Shape{4, 2, 0, 0x01, 0x00, {1, 2, 3, 4, 5, 6, 7, 8}}, r);
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
    std::string got;
    for (const ReadSeen& s : seen)
        got += s.linear == bp - 10 ? "E" : s.linear == bp - 14 ? "D" : s.linear == cpu_linear(SRC, 6 + 8) ? "w"
             : s.linear == cpu_linear(SRC, 6 + 8 + 2) ? "h" : "";
    EXPECT_EQ(got, "wh" "wh" "EDwh");  // the size step, the header's copy, then the rows' set-up
}

TEST(CgaShapes, TheWidthAndHeightAreReadAgainAfterTheHeaderCopy) {
    const Rid copies[] = {Rid::surf_shape_table_dither_cga, Rid::surf_shape_table_dither_planes_cga};
    for (Rid copy : copies) {
        M m;
        constexpr uint16_t TABLE_SEG = 0xA000, E = 6 + 8;
        write_table(m, {Shape{4, 2, 0, 0x01, 0x00, {1, 2, 3, 4, 5, 6, 7, 8}}}, TABLE_SEG);
        install_entry(m);
        std::vector<uint16_t> reads;
        {
            PlanarReads watch;
            ASSERT_TRUE(m.call(copy, {Far{0, TABLE_SEG}, Far{0, DST}}).returned);
            reads = watch.offsets;
        }
        std::vector<uint16_t> run;
        for (uint16_t k = 0; k < 12; k++) run.push_back(uint16_t(E + k));
        for (uint16_t k : {0, 1, 2, 3}) run.push_back(uint16_t(E + k));
        EXPECT_NE(std::search(reads.begin(), reads.end(), run.begin(), run.end()), reads.end())
            << (copy == copies[0] ? "dither" : "planes");
    }
}

// The planes' byte loop charges each byte by the bits it sets: LODSB, four
// pixel pairs of two shifts and two JNCs and an INC DI, an OR for every set
// bit, DEC DX and JNZ. One plane byte of FFh costs eight more than one of
// 00h; a shape of two plane bytes costs one plane byte (23) and two
// compacted bytes (13 each) more than one of a single byte, both 00h (the
// background's repeated store being the kit's charge, left out with the
// waits).
TEST(CgaShapes, EachPlaneByteChargesItsSetBits) {
    auto cost = [](uint16_t width, uint8_t byte) {
        M m;
        write_table(m, {Shape{width, 1, 0, 0x03, 0x00, std::vector<uint8_t>(width, byte)}});
        install_entry(m);
        const uint64_t start = cpu_cycles, waits = cpu_video_wait_cycles;
        EXPECT_TRUE(m.call(Rid::surf_shape_table_dither_planes_cga, {Far{0, SRC}, Far{0, DST}}).returned);
        return (cpu_cycles - start) - (cpu_video_wait_cycles - waits);
    };
    EXPECT_EQ(cost(1, 0xFF) - cost(1, 0x00), 8u) << "eight ORs";
    EXPECT_EQ(cost(1, 0x81) - cost(1, 0x00), 2u) << "two ORs";
    EXPECT_EQ(cost(2, 0x00) - cost(1, 0x00), 23u + 2 * 13) << "a plane byte and two compacted bytes";
}

TEST(CgaShapes, BitPlanesPaintedThenCompacted) {
    // Width 2 bytes (16 pixels), 3 rows, y odd; planes coloured 1, 2 and 9 over background 4, the
    // fourth plane's colour 0 ending the list; then the 1 x 1 shape of plane colour 3 alone.
    Shape a{2, 3, 5, 0x01, 0x42, {}, 0x09, 0x00};
    std::vector<uint8_t> planes;
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 6; i++) planes.push_back(uint8_t(0x5A * (k + 1) + i * 17));
    a.data = planes;
    Shape b{1, 1, 0, 0x03, 0x00, {0x80}};
    const std::vector<Shape> shapes = {a, b};
    M m;
    write_table(m, shapes);
    install_entry(m);
    for (int i = 0; i < 256; i++)
        m.poke(Cga::dgroup, uint16_t(Cga::ds::dither16_table + i), {uint8_t((cell(i >> 4) & 0xCC) | (cell(i & 15) & 0x33))});
    ASSERT_TRUE(m.call(Rid::surf_shape_table_dither_planes_cga, {Far{0, SRC}, Far{0, DST}}).returned);
    uint32_t at = 0;
    for (uint16_t e = 0; e < 2; e++) {
        const Shape& sh = shapes[e];
        const uint32_t lin = uint32_t(DST) * 16 + 6 + 16 + at;
        EXPECT_EQ(lin_word(m, lin), 2 * sh.width);
        const int area = sh.width * sh.height;
        const uint8_t colours[4] = {uint8_t(sh.b12 & 15), uint8_t(sh.b13 & 15), uint8_t(sh.b14 & 15), uint8_t(sh.b15 & 15)};
        for (int row = 0; row < sh.height; row++)
            for (int col = 0; col < 8 * sh.width; col++) {
                int c = sh.b13 >> 4;
                for (int k = 0; k < 4 && colours[k] != 0; k++) {
                    if ((sh.data[size_t(k * area + row * sh.width + col / 8)] >> (7 - col % 8)) & 1) c |= colours[k];
                }
                const int odd_row = (sh.y + row) & 1;
                const int v = (cell(c) >> (6 - 2 * (2 * odd_row + (col & 1)))) & 3;
                const uint8_t byte = lin_byte(m, lin + 16 + uint32_t(row * 2 * sh.width + col / 4));
                ASSERT_EQ((byte >> (6 - 2 * (col & 3))) & 3, v) << "entry " << e << " " << col << "," << row;
            }
        at += 16 + 2 * area;
    }
    EXPECT_EQ(m.dword(DST, 0), 6 + 16u + at);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The count as stored and the run-time library's 32-bit multiply and
// division, as stand-ins doing their arithmetic.
void install_size_helpers(M& m) {
    Fake& count = m.fake(Rid::surf_shape_table_count);
    count.action = [&m] { cpu_regs.AX = m.word(SRC, 4); };
    Fake& lmul = m.fake(Rid::rtl_lmul);
    lmul.pops = 8;  // RETF 8
    lmul.action = [&m] {
        const int32_t a = int32_t(m.dword(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
        const int32_t b = int32_t(m.dword(cpu_regs.SS, uint16_t(cpu_regs.SP + 8)));
        const uint32_t p = uint32_t(a * b);
        cpu_regs.AX = uint16_t(p), cpu_regs.DX = uint16_t(p >> 16);
    };
    Fake& ldiv = m.fake(Rid::rtl_ldiv);
    ldiv.pops = 8;
    ldiv.action = [&m] {
        const int32_t a = int32_t(m.dword(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
        const int32_t b = int32_t(m.dword(cpu_regs.SS, uint16_t(cpu_regs.SP + 8)));
        const uint32_t q = uint32_t(a / b);
        cpu_regs.AX = uint16_t(q), cpu_regs.DX = uint16_t(q >> 16);
    };
}

// The sizes of the CGA copies, with the run-time library's 32-bit multiply
// and division as stand-ins doing their arithmetic.
TEST(CgaShapes, TheParagraphsOfTheCopies) {
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> sizes;  // width, height of each entry
        uint16_t sixteen, two_fifty_six;
    };
    const Case cases[] = {
        {{}, 2, 2},                                         // no entry: 32 bytes
        {{{8, 2}}, (8 + 16 + 32 + 16 + 16) / 16, (8 + 16 + 4 + 16 + 16) / 16},
        {{{5, 3}, {4, 3}}, (16 + 16 + 30 + 16 + 24 + 16 + 16) / 16, (16 + 16 + 3 + 16 + 3 + 16 + 16) / 16},
        {{{200, 100}}, uint16_t((8 + 16 + 40000 + 16 + 16) / 16), uint16_t((8 + 16 + 5000 + 16 + 16) / 16)},
    };
    for (const Case& c : cases)
        for (bool sixteen : {true, false}) {
            M m;
            std::vector<Shape> shapes;
            for (auto [w, h] : c.sizes) shapes.push_back(Shape{w, h, 0, 0, 0, {}});
            write_table(m, shapes);
            install_entry(m);
            install_size_helpers(m);
            CallResult r = m.call(sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga,
                                  {Far{0, SRC}});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, sixteen ? c.sixteen : c.two_fifty_six) << c.sizes.size() << " entries, " << sixteen;
        }
}

// The sizes push the archive from their argument words at the count's call
// and at each entry's look-up, the segment word first.
TEST(CgaShapes, TheParagraphsPushTheArchiveFromTheFrameAtEachCall) {
    for (bool sixteen : {true, false}) {
        SCOPED_TRACE(sixteen ? "16 colours" : "256 colours");
        M m;
        write_table(m, {Shape{8, 2, 0, 0, 0, {}}, Shape{4, 3, 0, 0, 0, {}}});
        install_entry(m);
        install_size_helpers(m);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga, {Far{0, SRC}});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP);
        std::string got;
        for (const ReadSeen& s : seen) got += s.linear == args ? "o" : s.linear == args + 2 ? "s" : "";
        EXPECT_EQ(got, "sososo");
    }
}

// The stretches around the run-time library's calls are charged: the
// 256-colour size's pushes of h and w and its CALL after the entry's
// look-up, and after the division the frame's end and RETF.
TEST(CgaShapes, TheParagraphsChargeTheStretchesAroundTheirCalls) {
    for (bool sixteen : {true, false}) {
        SCOPED_TRACE(sixteen ? "16 colours" : "256 colours");
        M m;
        write_table(m, {Shape{8, 2, 0, 0, 0, {}}});
        uint64_t at_entry = 0, at_lmul = 0, at_ldiv = 0;
        Fake& entry = install_entry(m);
        const auto look_up = entry.action;
        entry.action = [&at_entry, look_up] { at_entry = cpu_cycles, look_up(); };
        m.fake(Rid::surf_shape_table_count).action = [] { cpu_regs.AX = 1; };
        Fake& lmul = m.fake(Rid::rtl_lmul);
        lmul.pops = 8;
        lmul.action = [&at_lmul] { at_lmul = cpu_cycles, cpu_regs.AX = 16, cpu_regs.DX = 0; };
        Fake& ldiv = m.fake(Rid::rtl_ldiv);
        ldiv.pops = 8;
        ldiv.action = [&at_ldiv] { at_ldiv = cpu_cycles, cpu_regs.AX = 4, cpu_regs.DX = 0; };
        EntryCharge charge;
        ASSERT_TRUE(m.call(sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga,
                           {Far{0, SRC}})
                        .returned);
        ASSERT_NE(at_ldiv, 0u);
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 4u) << "POP SI; MOV SP,BP; POP BP; RETF after the division";
        if (!sixteen) {
            ASSERT_NE(at_lmul, 0u);
            EXPECT_GE(at_lmul - at_entry, 10u) << "the pushes and CALL of the multiply";
        }
    }
}

// Every stretch of the size routines, for archives of no, one and two
// entries: the frame with SI saved, the count's pushes and CALL; ADD SP,
// the count kept at [BP-6], the 32-bit 8n + 16 and SI cleared; each pass's
// test against the kept count with the look-up's pushes and CALL; the
// entry's sum (16 colours: the product doubled; 256: the multiply's pushes
// and CALL, then the product's shift), INC SI and the JMP back; the last
// test with the division's pushes and CALL; POP SI and the frame's end. SI
// comes back as the caller had it.
TEST(CgaShapes, TheParagraphsChargeEachStretch) {
    struct Case {
        std::vector<Shape> shapes;
        std::vector<uint64_t> sixteen, two_fifty_six;
    };
    const Case cases[] = {
        {{}, {7, 12, 11, 4}, {7, 12, 11, 4}},
        {{Shape{8, 2, 0, 0, 0, {}}}, {7, 12, 6, 14, 11, 4}, {7, 12, 6, 12, 10, 11, 4}},
        {{Shape{8, 2, 0, 0, 0, {}}, Shape{4, 3, 0, 0, 0, {}}},
         {7, 12, 6, 14, 6, 14, 11, 4},
         {7, 12, 6, 12, 10, 6, 12, 10, 11, 4}},
    };
    for (const Case& c : cases)
        for (bool sixteen : {true, false}) {
            SCOPED_TRACE(std::to_string(c.shapes.size()) + (sixteen ? " entries, 16 colours" : " entries, 256 colours"));
            M m;
            write_table(m, c.shapes);
            install_entry(m);
            const uint16_t n = uint16_t(c.shapes.size());
            m.fake(Rid::surf_shape_table_count).action = [n] { cpu_regs.AX = n; };
            Fake& lmul = m.fake(Rid::rtl_lmul);
            lmul.pops = 8;
            lmul.action = [] { cpu_regs.AX = 16, cpu_regs.DX = 0; };
            Fake& ldiv = m.fake(Rid::rtl_ldiv);
            ldiv.pops = 8;
            ldiv.action = [] { cpu_regs.AX = 4, cpu_regs.DX = 0; };
            cpu_regs.SI = 0x5A5A;
            EntryCharge charge;
            const CallResult r = m.call(sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga,
                                        {Far{0, SRC}});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(charge.charges(), sixteen ? c.sixteen : c.two_fifty_six);
            EXPECT_EQ(r.regs.SI, 0x5A5A);
        }
}

// Counts whose 8n + 16 passes 7FFFh: the sum is 32 bits from its start, up
// to the largest count below 8000h. Every entry is the same empty shape, so
// each adds its 16 header bytes: (24n + 32) / 16 paragraphs.
TEST(CgaShapes, TheParagraphsOfLargeCountsSumIn32Bits) {
    for (uint16_t n : {uint16_t(0x0FFD), uint16_t(0x0FFE), uint16_t(0x1000), uint16_t(0x7FFF)})
        for (bool sixteen : {true, false}) {
            M m;
            m.poke_word(SRC, 4, n);
            m.poke_word(SRC, 0x100, 0), m.poke_word(SRC, 0x102, 0);  // width 0, height 0
            install_size_helpers(m);
            int calls = 0;
            Fake& entry = m.fake(Rid::surf_shape_table_entry);
            entry.action = [&calls] {
                calls++;
                cpu_regs.DX = uint16_t(SRC + 0x10), cpu_regs.AX = 0;
            };
            CallResult r = m.call(sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga,
                                  {Far{0, SRC}});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(calls, n);
            EXPECT_EQ(r.regs.AX, uint16_t((24 * uint32_t(n) + 32) / 16)) << std::hex << n << ", " << sixteen;
        }
}

}  // namespace JABWELL_TEST_ID
