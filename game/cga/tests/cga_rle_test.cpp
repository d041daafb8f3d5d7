// The CGA run-length bitmaps against an encoder and a decoder written here:
// stored, ANDed and ORed unclipped, and the clipped decoder against
// "decode, then clip" in every region; the overlay's sprites masked over the
// screen in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/picture_surfaces.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t BITMAP_SEG = 0x6000, BITMAP = 0x0040;  // the test's bitmap

// Runs of 3 and more equal bytes become runs (up to 127), the rest literals
// (up to 128); records run on across rows; 00h ends the stream.
std::vector<uint8_t> encode(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 127) run++;
        if (run >= 3) {
            out.push_back(uint8_t(run));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < bytes.size() && n < 128) {
            size_t r = 1;
            while (i + r < bytes.size() && bytes[i + r] == bytes[i] && r < 3) r++;
            if (r >= 3) break;
            i++, n++;
        }
        out.push_back(uint8_t(256 - n));
        out.insert(out.end(), bytes.begin() + long(start), bytes.begin() + long(start + n));
    }
    out.push_back(0);
    return out;
}

// A picture with runs and literals of every length, rows of `width` bytes.
std::vector<uint8_t> picture(int width, int height) {
    std::vector<uint8_t> p;
    for (int i = 0; i < width * height; i++) p.push_back((i / 5) % 3 == 0 ? uint8_t(0x1B + i / 15) : uint8_t(i * 29 + 7));
    return p;
}

struct Rle {
    uint16_t width, height;
    int16_t anchor_x, anchor_y, pos_x, pos_y;
    std::vector<uint8_t> bytes;  // decoded
};

void write_rle(M& m, const Rle& b, Far at = Far{BITMAP, BITMAP_SEG}) {
    const uint16_t words[] = {b.width, b.height, uint16_t(b.anchor_x), uint16_t(b.anchor_y), uint16_t(b.pos_x),
                              uint16_t(b.pos_y), 0x7777, 0x7777};
    for (int i = 0; i < 8; i++) m.poke_word(at.seg, uint16_t(at.off + 2 * i), words[i]);
    const std::vector<uint8_t> stream = encode(b.bytes);
    for (size_t i = 0; i < stream.size(); i++) m.poke(at.seg, uint16_t(at.off + 16 + i), {stream[i]});
}

// The screen cleared and clipped to itself, the bitmap b in place.
void on_the_screen(M& m, const Rle& b) {
    prepare(m, SCREEN, whole(SCREEN));
    write_rle(m, b);
}

enum class Op { Store, And, Or };

// The decoded bytes at byte column x >> 2, inside the window's bytes and rows.
void model(Image& p, const Rle& b, int x, int y, Clip c, Op op) {
    const int col = x >> 2, b0 = uint16_t(c.x0) >> 2, b1 = uint16_t(c.x1) >> 2;
    for (size_t i = 0; i < b.bytes.size(); i++) {
        const int bx = col + int(i % b.width), by = y + int(i / b.width);
        if (bx < b0 || bx >= b1 || by < c.y0 || by >= c.y1 || by >= p.s.rows) continue;
        uint8_t& d = p.bytes.at(uint16_t(p.s.row(by) + bx));
        d = op == Op::Store ? b.bytes[i] : op == Op::And ? uint8_t(d & b.bytes[i]) : uint8_t(d | b.bytes[i]);
    }
}

std::string describe(int x, int y, Clip c) {
    return "at " + std::to_string(x) + "," + std::to_string(y) + " clip " + std::to_string(c.x0) + "-" +
           std::to_string(c.x1) + "," + std::to_string(c.y0) + "-" + std::to_string(c.y1);
}

// `charges`, when given, takes the call's blocks' charges.
void expect_rle(const Surface& s, Rid id, const Rle& b, int16_t x, int16_t y, int px, int py, Clip c, Op op,
                const std::string& png = "", std::vector<uint64_t>* charges = nullptr) {
    M m;
    prepare(m, s, c);
    paint_ground(m, s);
    write_rle(m, b);
    Image want = snapshot(m, s);
    const bool header_only = id == Rid::gfx_draw_rle_bitmap_cga || id == Rid::gfx_and_rle_bitmap_cga ||
                             id == Rid::gfx_or_rle_bitmap_cga || id == Rid::gfx_draw_rle_bitmap_clipped_cga;
    CallResult r;
    {
        EntryCharge charge;
        r = header_only ? m.call(id, {Far{BITMAP, BITMAP_SEG}}) : m.call(id, {Far{BITMAP, BITMAP_SEG}, x, y});
        if (charges) *charges = charge.charges();
    }
    ASSERT_TRUE(r.returned) << describe(px, py, c);
    model(want, b, px, py, c, op);
    expect_picture(m, want, describe(px, py, c), png);
}

TEST(CgaRle, UnclippedStoreAndAndOr) {
    const Rle b{5, 7, 6, 2, 41, 30, picture(5, 7)};
    for (const Surface& s : {SURFACE, SCREEN}) {
        const Clip all = whole(s);
        for (int16_t x : {4, 5, 6, 7, 8})
            for (auto [id, op] : {std::pair{Rid::gfx_draw_rle_bitmap_at_cga, Op::Store},
                                  std::pair{Rid::gfx_and_rle_bitmap_at_cga, Op::And},
                                  std::pair{Rid::gfx_or_rle_bitmap_at_cga, Op::Or}})
                expect_rle(s, id, b, x, 3, x, 3, all, op);
        expect_rle(s, Rid::gfx_draw_rle_bitmap_anchored_cga, b, 14, 6, 8, 4, all, Op::Store);
        expect_rle(s, Rid::gfx_and_rle_bitmap_anchored_cga, b, 14, 6, 8, 4, all, Op::And);
        expect_rle(s, Rid::gfx_or_rle_bitmap_anchored_cga, b, 14, 6, 8, 4, all, Op::Or);
    }
    const Clip all = whole(SCREEN);
    expect_rle(SCREEN, Rid::gfx_draw_rle_bitmap_cga, b, 0, 0, 41, 30, all, Op::Store, "rle");
    expect_rle(SCREEN, Rid::gfx_and_rle_bitmap_cga, b, 0, 0, 41, 30, all, Op::And);
    expect_rle(SCREEN, Rid::gfx_or_rle_bitmap_cga, b, 0, 0, 41, 30, all, Op::Or);
}

// Each of the twelve entries charges its own instructions before the body's
// first block (the unclipped bodies' eight, the clipped body's twelve): the
// frame's six and DS and SI, then x and y less the anchor through AX and
// the jump, x and y through AX and the jump, or the header's x and y
// through AX on into the body; and each its exit's six.
TEST(CgaRle, EachEntryChargesItsOwnInstructions) {
    struct Case {
        Rid id;
        Op op;
        std::vector<uint64_t> first;  // the first blocks' charges
        int px, py;                   // where the bitmap lands
    };
    const Case cases[] = {
        {Rid::gfx_and_rle_bitmap_anchored_cga, Op::And, {15, 9}, 8, 4},
        {Rid::gfx_and_rle_bitmap_at_cga, Op::And, {13, 9}, 14, 6},
        {Rid::gfx_and_rle_bitmap_cga, Op::And, {12, 9}, 41, 30},
        {Rid::gfx_draw_rle_bitmap_anchored_cga, Op::Store, {15, 9}, 8, 4},
        {Rid::gfx_draw_rle_bitmap_at_cga, Op::Store, {13, 9}, 14, 6},
        {Rid::gfx_draw_rle_bitmap_cga, Op::Store, {12, 9}, 41, 30},
        {Rid::gfx_or_rle_bitmap_anchored_cga, Op::Or, {15, 9}, 8, 4},
        {Rid::gfx_or_rle_bitmap_at_cga, Op::Or, {13, 9}, 14, 6},
        {Rid::gfx_or_rle_bitmap_cga, Op::Or, {12, 9}, 41, 30},
        {Rid::gfx_draw_rle_bitmap_clipped_anchored_cga, Op::Store, {15, 12}, 8, 4},
        {Rid::gfx_draw_rle_bitmap_clipped_alt_cga, Op::Store, {13, 12}, 14, 6},
        {Rid::gfx_draw_rle_bitmap_clipped_cga, Op::Store, {12, 12}, 41, 30},
    };
    const Rle b{5, 7, 6, 2, 41, 30, picture(5, 7)};
    for (const Case& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.id)].name);
        std::vector<uint64_t> first;
        expect_rle(SCREEN, c.id, b, 14, 6, c.px, c.py, whole(SCREEN), c.op, "", &first);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.back(), 6u) << "the exit: POP DI, SI, DS; MOV SP,BP; POP BP; RETF";
        first.resize(std::min(first.size(), c.first.size()));
        EXPECT_EQ(first, c.first);
    }
}

// The first blocks of each unclipped entry: its own instructions at its
// entry, the body's start (AND 402Bh, store 522Fh, OR 5A3Fh), then the row
// cursor, at 5245h in the store body only; the AND's and the OR's have no
// offset of their own and stand on the entry's.
TEST(CgaRle, TheUnclippedBodiesBlocksStandWhereTheirBodyIs) {
    struct Case {
        Rid id;
        uint16_t body, cursor;  // 0: the entry's offset
    };
    const Case cases[] = {
        {Rid::gfx_and_rle_bitmap_anchored_cga, 0x402B, 0},   {Rid::gfx_and_rle_bitmap_at_cga, 0x402B, 0},
        {Rid::gfx_and_rle_bitmap_cga, 0x402B, 0},            {Rid::gfx_draw_rle_bitmap_anchored_cga, 0x522F, 0x5245},
        {Rid::gfx_draw_rle_bitmap_at_cga, 0x522F, 0x5245},   {Rid::gfx_draw_rle_bitmap_cga, 0x522F, 0x5245},
        {Rid::gfx_or_rle_bitmap_anchored_cga, 0x5A3F, 0},    {Rid::gfx_or_rle_bitmap_at_cga, 0x5A3F, 0},
        {Rid::gfx_or_rle_bitmap_cga, 0x5A3F, 0},
    };
    const Rle b{3, 2, 0, 0, 8, 2, picture(3, 2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.id)].name);
        M m;
        on_the_screen(m, b);
        const uint16_t entry = M::far_to(c.id).off;
        std::vector<uint16_t> ips;
        {
            BlockStamps stamps;
            ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(2)}).returned);
            for (const BlockStamps::Stamp& s : stamps.stamps) ips.push_back(s.ip);
        }
        if (c.cursor == 0) {
            EXPECT_EQ(std::count(ips.begin(), ips.end(), uint16_t(0x5245)), 0) << "the store body's";
        }
        ips.resize(std::min<size_t>(ips.size(), 3));
        EXPECT_EQ(ips, (std::vector<uint16_t>{entry, c.body, c.cursor ? c.cursor : entry}));
    }
}

// Each record of the unclipped bodies: its control byte's read and tests
// (LODSB, OR AL,AL and the JG a run takes: 3; a literal's JL besides, and
// the end's, which runs on into the epilogue: 4), its count (and a run's
// byte) at the case's start, a block a byte and the JMP back to the next
// control byte; the OR body's cases stand at 5A82h (a run) and 5AA2h
// (literals). A byte is the store body's STOSB or MOVSB,
// DEC DX, JG and LOOP (4), the AND's and OR's run byte AND/OR ES:[DI],AL,
// INC DI and the same three (5), their literal byte LODSB more (6); a row
// full, its step's five. Rows of two: a run of three over the first row's
// end, one literal ending the second row, the end.
TEST(CgaRle, TheUnclippedRecordsChargeTheirCasesAndTheJumpBack) {
    struct Case {
        Rid id;
        uint16_t run_at, literal_at;  // 0: the entry's offset
        uint64_t run_byte, literal_byte;
    };
    const Case cases[] = {
        {Rid::gfx_and_rle_bitmap_cga, 0, 0, 5, 6},
        {Rid::gfx_draw_rle_bitmap_cga, 0, 0, 4, 4},
        {Rid::gfx_or_rle_bitmap_cga, 0x5A82, 0x5AA2, 5, 6},
    };
    const Rle b{2, 2, 0, 0, 8, 2, {0xAA, 0xAA, 0xAA, 0x11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.id)].name);
        M m;
        on_the_screen(m, b);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}}).returned);
        const uint64_t r = c.run_byte, l = c.literal_byte;
        const std::vector<uint64_t> want{3, 3, r, r, 5, r, 1, 4, 3, l, 5, 1, 4, 6};
        const std::vector<uint64_t> charges = charge.charges();
        const std::vector<uint16_t> offsets = charge.offsets();
        ASSERT_GE(charges.size(), want.size());
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - long(want.size()), charges.end()), want);
        const uint16_t entry = M::far_to(c.id).off;
        const size_t first = offsets.size() - want.size();
        EXPECT_EQ(offsets[first + 1], c.run_at ? c.run_at : entry) << "the run's case";
        EXPECT_EQ(offsets[first + 8], c.literal_at ? c.literal_at : entry) << "the literals' case";
    }
}

// The places the unclipped bodies' bytes fix, each block and poll target
// reported there: the control bytes' loop head past the row cursor's 31
// bytes (ES loaded through AX), where each record's JMP comes back; in the
// OR body, whose text places its cases, each case's byte loop past its
// set-up (the LOOP's target) and the JMP its last pass falls into. The
// store and AND bodies' cases may lie in either order: theirs stand on the
// entry's, as do the row steps and the epilogue. Rows of two: a run of
// three over the first row's end, one literal, the end.
TEST(CgaRle, TheUnclippedRecordsStandWhereTheirBytesPutThem) {
    struct Case {
        Rid id;
        uint16_t codes, run_bytes, run_jump, literal_bytes, literal_jump;  // 0: the entry's offset
    };
    const Case cases[] = {
        {Rid::gfx_and_rle_bitmap_cga, 0x4060, 0, 0, 0, 0},
        {Rid::gfx_draw_rle_bitmap_cga, 0x5264, 0, 0, 0, 0},
        {Rid::gfx_or_rle_bitmap_cga, 0x5A74, 0x5A87, 0x5AA0, 0x5AA8, 0x5AC2},
    };
    const Rle b{2, 2, 0, 0, 8, 2, {0xAA, 0xAA, 0xAA, 0x11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.id)].name);
        M m;
        on_the_screen(m, b);
        const uint16_t e = M::far_to(c.id).off;
        auto at = [e](uint16_t place) { return place ? place : e; };
        const bool ored = c.id == Rid::gfx_or_rle_bitmap_cga;
        const uint16_t run_case = ored ? 0x5A82 : e, literal_case = ored ? 0x5AA2 : e;
        std::vector<uint16_t> ips, targets;
        {
            PollTrail ticks(m.traces);
            BlockStamps stamps;
            ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}}).returned);
            for (const BlockStamps::Stamp& s : stamps.stamps) ips.push_back(s.ip);
            for (const auto& p : ticks.polls) targets.push_back(p.target);
        }
        const uint16_t codes = at(c.codes), rb = at(c.run_bytes), lb = at(c.literal_bytes);
        const std::vector<uint16_t> want{codes, run_case, rb, rb, e, rb, at(c.run_jump),
                                         codes, literal_case, lb, e, at(c.literal_jump), codes, e};
        ASSERT_GE(ips.size(), want.size());
        EXPECT_EQ(std::vector<uint16_t>(ips.end() - long(want.size()), ips.end()), want) << "the blocks";
        EXPECT_EQ(targets, (std::vector<uint16_t>{rb, rb, codes, codes})) << "the polls";
    }
}

// The clipped decoder's records the same way: the control byte's read and
// tests (a run's JG 3, a literal's JL 4), the count (and a run's byte), a
// block a byte, the row's end; a
// record used up inside a row jumps back to the control bytes. Rows of
// three cut at the right to two: one literal (its record used up in the
// row), a run of three over the row's end (the next row's first byte ends
// it), two literals ending with the rows. The row's end: DEC word [BP-8]
// and JZ (2), the last row's out to the epilogue; the next row's pointer,
// DI, the byte's DEC CX and the stride (6), the run's rest set against it
// (SUB, JG, MOV DX and the JMP back to the byte loop: 4).
TEST(CgaRle, TheClippedRecordsChargeTheirCases) {
    const Rle b{3, 2, 0, 0, 0, 0, {0x11, 0xAA, 0xAA, 0xAA, 0x22, 0x33}};
    M m;
    prepare(m, SURFACE, Clip{0, 8, 0, int16_t(SURFACE.rows)});
    write_rle(m, b);
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(0)}).returned);
    const std::vector<uint64_t> want{13, 4, 3, 6, 1, 3, 3, 6, 2, 10, 6, 1, 4, 3, 6, 2, 6};
    const std::vector<uint64_t> charges = charge.charges();
    ASSERT_GE(charges.size(), want.size());
    EXPECT_EQ(std::vector<uint64_t>(charges.end() - long(want.size()), charges.end()), want);
    EXPECT_EQ(m.byte(SURFACE.seg, SURFACE.row(1)), 0xAA);
    EXPECT_EQ(m.byte(SURFACE.seg, uint16_t(SURFACE.row(1) + 1)), 0x22);
}

// The clipped decoding's start at 511Bh: the row cursor, DI, ES through
// AX, SI and the skip with its test and JNZ, 12 where the first row's
// start is skipped (cut at the top or the left); the visible start loads
// DX with the row's bytes besides, 13 (cut at the right or the bottom).
TEST(CgaRle, TheClippedDecodingsStartChargesItsWay) {
    const struct {
        const char* what;
        int16_t x, y;
        uint64_t want;
    } cases[] = {{"cut at the top", 16, 2, 12}, {"cut at the left", 0, 8, 12}, {"cut at the right", 36, 8, 13},
                 {"cut at the bottom", 16, 18, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, Clip{8, 40, 4, 20});  // byte columns 2 to 9, rows 4 to 19
        write_rle(m, Rle{3, 4, 0, 0, 0, 0, picture(3, 4)});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
        EXPECT_EQ(charge.block_at(0x511B), c.want);
    }
}

// Each cut charges its own steps between the window's tests: at the top
// (DI set, BX = y min, the rows left and the JLE: 6; past it the skipped
// rows' product and the bottom's test: 8), at the bottom (after an uncut
// top: DI set, CX lowered, the test; after a cut top: CX lowered, the
// test), at the right (CX lowered, the test; DI set, DX = e), at the left
// (DI set, BX = x min, v and the JLE: 5; past it 9; a bitmap wider than the
// window takes the window's width and works out the stride again: MOV AX,
// MOV DX,CX and SUB, three more). A cut that leaves nothing goes back to the
// epilogue from its JLE, charged only what it ran.
TEST(CgaRle, EachCutChargesItsSteps) {
    struct Case {
        const char* what;
        int16_t x, y;
        uint16_t h;
        std::vector<uint64_t> want;  // from the set-up at 5055h on
        uint16_t w = 3;
    };
    // Three bytes a row; the window's byte columns 2 to 9 and rows 4 to 19.
    const Case cases[] = {{"inside", 16, 8, 4, {12, 5, 10, 5, 6, 1}},
                          {"the bottom", 16, 18, 4, {12, 5, 3, 10, 5, 6}},
                          {"the right", 36, 8, 4, {12, 5, 10, 5, 2, 2, 6}},
                          {"the top and the bottom", 16, 2, 20, {12, 6, 8, 2, 10, 5, 6}},
                          {"above the window", 16, 0, 4, {12, 6, 6}},
                          {"the left", 0, 8, 4, {12, 5, 10, 5, 9, 6}},
                          {"the left, wider than the window", 4, 8, 2, {12, 5, 10, 5, 9, 3, 6}, 12},
                          {"left of the window", -4, 8, 4, {12, 5, 10, 5, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, Clip{8, 40, 4, 20});
        write_rle(m, Rle{c.w, c.h, 0, 0, 0, 0, picture(c.w, c.h)});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GT(got.size(), c.want.size());
        EXPECT_EQ(std::vector<uint64_t>(got.begin() + 1, got.begin() + 1 + long(c.want.size())), c.want);
    }
}

// The set-up reads the header's width, then its height, and each clip cell
// only on the ways that test it, a cut's minimum twice (its compare and
// its MOV BX).
TEST(CgaRle, TheClippedSetUpReadsEachCellWhereItsStepTakesIt) {
    struct Case {
        const char* what;
        int16_t x, y;
        uint16_t h;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"inside", 16, 8, 4, {"width", "height", "ymin", "ymax", "xmin", "xmax"}},
        {"the top and the bottom", 16, 2, 20, {"width", "height", "ymin", "ymin", "ymax", "xmin", "xmax"}},
        {"above the window", 16, 0, 4, {"width", "height", "ymin", "ymin"}},
        {"the left", 0, 8, 4, {"width", "height", "ymin", "ymax", "xmin", "xmin", "xmax"}},
        {"left of the window", -4, 8, 4, {"width", "height", "ymin", "ymax", "xmin", "xmin"}},
    };
    const char* cell_names[] = {"xmin", "xmax", "ymin", "ymax"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, Clip{8, 40, 4, 20});  // byte columns 2 to 9, rows 4 to 19
        write_rle(m, Rle{3, c.h, 0, 0, 0, 0, picture(3, c.h)});
        const uint32_t cells = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::clip_x_min));
        const uint32_t header = cpu_linear(BITMAP_SEG, BITMAP);
        std::vector<std::string> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear - cells < 8) seen.push_back(cell_names[(r.linear - cells) / 2]);
                else if (r.linear == header) seen.push_back("width");
                else if (r.linear == header + 2) seen.push_back("height");
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

// The reads of one call of the clipped body at (x, 8), drawing a 3 by 4
// picture inside byte columns 2 to 9 and rows 4 to 19; r holds the call's
// result.
std::vector<ReadSeen> reads_of_cut_call(M& m, int16_t x, CallResult& r) {
    prepare(m, SURFACE, Clip{8, 40, 4, 20});
    write_rle(m, Rle{3, 4, 0, 0, 0, 0, picture(3, 4)});
    ReadLog log;
    r = m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, x, int16_t(8)});
    return log.all();
}

// Cut at a side, the clipped body lays its own first row: MOV BX,[BP-4],
// SHL BX,1, then the row table's address added: y read before the table.
TEST(CgaRle, TheClippedBodysCutRowsReadYBeforeTheRowTable) {
    for (int16_t x : {int16_t(0), int16_t(36)}) {
        SCOPED_TRACE(x);
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen = reads_of_cut_call(m, x, r);
        ASSERT_TRUE(r.returned);
        const uint32_t top = cpu_linear(r.regs.SS, r.regs.SP) - 6 - 4;
        const uint32_t rows = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::row_table));
        std::string got;
        for (const ReadSeen& s : seen) got += s.linear == top ? "y" : s.linear == rows ? "R" : "";
        EXPECT_EQ(got, "yyR");  // the clip's y, then the row entry's
    }
}

// The clipped decoding's start loads the skip owed (MOV DX,[BP-0Ah]) after
// the row cursor, DI, ES and SI; each row step adds 2 to the cursor and
// loads it again for the row's entry, then the stride. Cut at the left
// (a first skip the set-up adds to) and at the right (none).
TEST(CgaRle, TheClippedDecodingReadsItsSkipAndCursorWhereItsStepsDo) {
    for (auto [x, want] : {std::pair{int16_t(0), "yF" "yF" "CCKCCKCCK"}, {int16_t(36), "y" "yF" "CCKCCKCCK"}}) {
        SCOPED_TRACE(x);
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen = reads_of_cut_call(m, x, r);
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
        EXPECT_EQ(read_letters(seen, bp, {{-4, 'y'}, {-0x0A, 'F'}, {-0x0C, 'K'}, {-0x10, 'C'}}), want);
    }
}

TEST(CgaRle, TheStreamsRunAndRowExamples) {
    // 03h AAh 00h on a width of 2: bytes 0 and 1 of the first row, byte 0 of the second.
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    m.poke_word(BITMAP_SEG, BITMAP, 2);
    m.poke(BITMAP_SEG, BITMAP + 16, {0x03, 0xAA, 0x80});
    for (int i = 0; i < 128; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 19 + i), {uint8_t(i)});
    m.poke(BITMAP_SEG, BITMAP + 19 + 128, {0xFF, 0x5A, 0x00});
    Image want = snapshot(m, SURFACE);
    std::vector<uint8_t> seq = {0xAA, 0xAA, 0xAA};
    for (int i = 0; i < 128; i++) seq.push_back(uint8_t(i));
    seq.push_back(0x5A);
    for (size_t i = 0; i < seq.size() && i / 2 + 1 < SURFACE.rows; i++)
        want.bytes[uint16_t(SURFACE.row(1 + int(i / 2)) + 3 + i % 2)] = seq[i];
    // 132 bytes on rows of 2: 66 rows, past the surface's 14 (its header's
    // height). A target that is no buffer of the memory manager's takes the
    // rows as the table goes on past its last: here to a scratch place of
    // the test's, two bytes a row.
    m.poke_word(SURFACE.seg, 2, SURFACE.rows);
    m.poke_word(code_seg(), uint16_t(Cga::cs::ctx_current), 0);
    want.bytes[2] = SURFACE.rows & 0xFF;  // the height word written above
    want.bytes[3] = SURFACE.rows >> 8;
    constexpr uint16_t PAST = 0x2000;
    for (int y = SURFACE.rows; y <= 68; y++)
        m.poke_word(code_seg(), uint16_t(SURFACE.row_table + 2 * y), uint16_t(PAST + 2 * (y - SURFACE.rows)));
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(12), int16_t(1)}).returned);
    expect_picture(m, want, "run and rows, on past the table's last row");
    for (size_t i = 2 * size_t(SURFACE.rows - 1); i < seq.size(); i++)
        EXPECT_EQ(m.byte(SURFACE.seg, uint16_t(PAST + 3 + (i - 2 * size_t(SURFACE.rows - 1)))), seq[i]) << i;
    // A stream that is only its end draws nothing.
    M n;
    prepare(n, SURFACE, whole(SURFACE));
    n.poke(BITMAP_SEG, BITMAP + 16, {0x00});
    ASSERT_TRUE(n.call(Rid::gfx_draw_rle_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(0)}).returned);
    EXPECT_FALSE(wrote_into(n, SURFACE));
}

// The row ends when the decremented count is 0 or negative: a row length
// of 1 or below (0 and FFFFh among them) puts each decoded byte on a row of
// its own, in each of the three bodies; 8000h becomes 7FFFh and the row goes
// on (stream 03h 00h 00h, the OR's 03h FFh 00h: a run of three on one row).
TEST(CgaRle, RowLengthsOfOneOrBelowButNot8000hTakeARowAByte) {
    const std::vector<uint8_t> bytes = {0xA5, 0x3C, 0x0F}, zeros(3, 0x00), ones(3, 0xFF);
    for (uint16_t width : {0x0001, 0x0000, 0xFFFF, 0x8000})
        for (auto [id, op] : {std::pair{Rid::gfx_draw_rle_bitmap_at_cga, Op::Store},
                              std::pair{Rid::gfx_and_rle_bitmap_at_cga, Op::And},
                              std::pair{Rid::gfx_or_rle_bitmap_at_cga, Op::Or}}) {
            const bool one_row = width == 0x8000;
            const std::vector<uint8_t>& put = !one_row ? bytes : op == Op::Or ? ones : zeros;
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            write_rle(m, Rle{width, 3, 0, 0, 0, 0, put});
            Image want = snapshot(m, SURFACE);
            for (size_t i = 0; i < put.size(); i++) {
                uint8_t& d = want.bytes.at(uint16_t(one_row ? SURFACE.row(2) + 3 + int(i) : SURFACE.row(2 + int(i)) + 3));
                d = op == Op::Store ? put[i] : op == Op::And ? uint8_t(d & put[i]) : uint8_t(d | put[i]);
            }
            ASSERT_TRUE(m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(12), int16_t(2)}).returned);
            std::ostringstream what;
            what << "row length " << std::hex << width << " op " << int(op);
            expect_picture(m, want, what.str());
        }
}

// The row step adds 2 to the row cursor in the frame (ADD [BP-10h],2),
// then loads it again for the row's entry (MOV BX,[BP-10h]): two reads of
// the cursor before each row entry past the first, in each of the three
// bodies, also after the stream's last byte fills its row.
TEST(CgaRle, TheRowStepReadsTheCursorAgainForTheRowsEntry) {
    for (auto id : {Rid::gfx_draw_rle_bitmap_at_cga, Rid::gfx_and_rle_bitmap_at_cga, Rid::gfx_or_rle_bitmap_at_cga}) {
        SCOPED_TRACE(Cga::addr[size_t(id)].name);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_rle(m, Rle{2, 3, 0, 0, 0, 0, picture(2, 3)});
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(4), int16_t(1)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t cursor = cpu_linear(r.regs.SS, r.regs.SP) - 6 - 0x10;
        const uint32_t rows = cpu_linear(code_seg(), SURFACE.row_table);
        std::string got;
        for (const ReadSeen& s : seen)
            got += s.linear == cursor ? "C" : s.linear - rows < 2u * SURFACE.rows ? "R" : "";
        EXPECT_EQ(got, "RCCRCCRCCR");  // the first row's entry, then each row step's
    }
}

// On a buffer of the memory manager's the unclipped bodies lay the rows
// as far as its table goes; a stream that runs on into a row past its last
// stops before that row's first byte, naming the bitmap's file. One byte a
// row, a run of n at the header's row y.
TEST(CgaRle, AStreamPastTheBuffersLastRowStopsNamingTheBitmap) {
    namespace ps = picture_surfaces;
    const struct {
        uint8_t n;
        uint16_t y;
        bool stops;
    } cases[] = {{ps::BUFFER_H, 0, false}, {2, 2, false}, {1, 3, false}, {2, 3, true}, {ps::BUFFER_H + 1, 0, true}};
    for (Rid id : {Rid::gfx_draw_rle_bitmap_cga, Rid::gfx_and_rle_bitmap_cga, Rid::gfx_or_rle_bitmap_cga})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << Cga::addr[size_t(id)].name << " run " << int(c.n) << " y " << c.y);
            ps::Scene<Cga> s(1, c.y);
            s.m.poke(s.picture, ps::DATA, {c.n, 0x00, 0x00});  // a run of 00h bytes, then the end
            const CallResult r = s.draw(id);
            EXPECT_EQ(s.a.strays(), "");
            EXPECT_EQ(r.returned, !c.stops);
            EXPECT_EQ(s.a.stop.hit, c.stops);
            if (!c.stops) continue;
            EXPECT_EQ(s.a.stop.msg, Cga::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, pack_arena::slot(1));
        }
}

// The buffer's row check is the host's own: the bodies read y ([BP-4])
// and the stream's place ([BP-0Eh]) once each, for the first row and SI,
// whether the rows fit the buffer or the stream runs past its last row.
TEST(CgaRle, TheBuffersRowCheckReadsNoFrameWordOfItsOwn) {
    namespace ps = picture_surfaces;
    for (Rid id : {Rid::gfx_draw_rle_bitmap_cga, Rid::gfx_and_rle_bitmap_cga, Rid::gfx_or_rle_bitmap_cga})
        for (bool stops : {false, true}) {
            SCOPED_TRACE(testing::Message() << Cga::addr[size_t(id)].name << (stops ? " past the last row" : ""));
            ps::Scene<Cga> s(1, 2);
            s.m.poke(s.picture, ps::DATA, {uint8_t(stops ? ps::BUFFER_H : 2), 0x00, 0x00});
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = s.draw(id);
                seen = log.all();
            }
            EXPECT_EQ(r.returned, !stops);
            EXPECT_EQ(s.a.stop.hit, stops);
            const uint32_t bp = cpu_linear(Cga::dgroup, uint16_t(RoutineMachine::STACK_TOP - 10));
            EXPECT_EQ(read_letters(seen, bp, {{-4, 'y'}, {-0x0E, 'S'}}), "yS");
        }
}

TEST(CgaRle, TheClippedDecoderEqualsDecodeThenClip) {
    const Rle b{4, 6, 0, 0, 0, 0, picture(4, 6)};
    const Clip c{9, 29, 3, 10};  // bytes 2 to 7
    for (int16_t x : {-13, -1, 1, 6, 8, 12, 16, 22, 25, 28, 31})
        for (int16_t y : {-6, -2, 1, 3, 5, 8, 10})
            expect_rle(SURFACE, Rid::gfx_draw_rle_bitmap_clipped_alt_cga, b, x, y, x, y, c, Op::Store);
    // A long run across the skip of a row and the next row's start.
    const Rle runs{6, 4, 0, 0, 0, 0, std::vector<uint8_t>(24, 0x6D)};
    expect_rle(SURFACE, Rid::gfx_draw_rle_bitmap_clipped_alt_cga, runs, 4, 4, 4, 4, c, Op::Store);
    expect_rle(SCREEN, Rid::gfx_draw_rle_bitmap_clipped_anchored_cga, Rle{5, 7, 3, 2, 0, 0, picture(5, 7)}, 313, 196,
               310, 194, whole(SCREEN), Op::Store, "rle_clipped");
    expect_rle(SCREEN, Rid::gfx_draw_rle_bitmap_clipped_cga, Rle{5, 7, 0, 0, -5, -3, picture(5, 7)}, 0, 0, -5, -3,
               whole(SCREEN), Op::Store);
}

TEST(CgaRle, NothingToClipRunsOnInTheSharedBody) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    paint_ground(m, SCREEN);
    const Rle b{3, 4, 0, 0, 0, 0, picture(3, 4)};
    write_rle(m, b);
    Image want = snapshot(m, SCREEN);
    model(want, b, 40, 20, whole(SCREEN), Op::Store);
    CallResult r = m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(40), int16_t(20)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.SP, M::STACK_TOP - 8) << "the arguments left for the caller, nothing more";
    expect_picture(m, want, "through 5245h");
    EXPECT_NE(std::find(m.traces.begin(), m.traces.end(), Here<Cga>::id_of(Rid::gfx_rle_decode_rows)), m.traces.end());
}

// The clipped routine's blocks at the places its body names: the set-up at
// 5055h after the entry's own, the far jump at 5116h ahead of the shared
// body when nothing is cut, the clipped decoding at 511Bh, and its three
// epilogues: 508Ch for a bitmap outside the window, 5148h for the end byte
// read in visible mode (cut at the top, the stream shorter than the
// height), 51BBh for the end byte read while skipping (cut at the left:
// the last row's end leaves the next row's hidden byte to skip), 5148h too
// for the last visible row's end (cut at the bottom). Each control byte
// charges from its mode's loop head: 5141h visible, 51B4h skipping (the
// first one skips where rows or columns are cut at the top or left).
TEST(CgaRle, TheClippedRoutinesBlocksStandAtItsNamedPlaces) {
    struct Case {
        const char* what;
        int16_t x, y;
        Clip clip;
        uint16_t last;   // the last block's; 0: on in the shared body
        uint16_t codes;  // the first control byte's
    };
    const Clip all = whole(SURFACE);
    const Case cases[] = {
        {"inside", 8, 2, all, 0, 0},
        {"outside", 8, 2, Clip{0, int16_t(SURFACE.width()), 20, 40}, 0x508C, 0},
        {"cut at the top", 8, -2, all, 0x5148, 0x51B4},
        {"cut at the left", 0, 2, Clip{4, int16_t(SURFACE.width()), 0, int16_t(SURFACE.rows)}, 0x51BB, 0x51B4},
        {"cut at the bottom", 8, 8, all, 0x5148, 0x5141},
    };
    const Rle b{3, 10, 0, 0, 0, 0, picture(3, 4)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, c.clip);
        write_rle(m, b);
        std::vector<uint16_t> ips;
        {
            BlockStamps stamps;
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
            for (const BlockStamps::Stamp& s : stamps.stamps) ips.push_back(s.ip);
        }
        ASSERT_GT(ips.size(), 2u);
        EXPECT_EQ(ips[1], 0x5055) << "the set-up";
        const auto jump = std::find(ips.begin(), ips.end(), uint16_t(0x5116));
        if (c.last == 0) {
            ASSERT_NE(jump, ips.end());
            ASSERT_NE(jump + 1, ips.end());
            EXPECT_EQ(jump[1], 0x5245) << "the far jump, then the shared body";
        } else {
            EXPECT_EQ(jump, ips.end());
            EXPECT_EQ(ips.back(), c.last);
        }
        if (c.last == 0x5148 || c.last == 0x51BB) {
            EXPECT_EQ(std::count(ips.begin(), ips.end(), uint16_t(0x511B)), 1) << "the clipped decoding";
            const auto decoding = std::find(ips.begin(), ips.end(), uint16_t(0x511B));
            ASSERT_NE(decoding + 1, ips.end());
            EXPECT_EQ(decoding[1], c.codes) << "the first control byte";
        }
    }
}

// The bytes of a run are a loop, its back edge a poll point, in both
// decoders: a timer interrupt waiting for a poll is taken inside the run of
// eight, before its last byte is stored.
TEST(CgaRle, TheRunsByteLoopPolls) {
    const Rle b{8, 1, 0, 0, 0, 0, std::vector<uint8_t>(8, 0x6D)};
    struct Case {
        Rid id;
        int16_t x;
        uint16_t last;  // the run's last byte drawn
    };
    for (const Case& c : {Case{Rid::gfx_draw_rle_bitmap_at_cga, 0, uint16_t(SURFACE.row(2) + 7)},
                          Case{Rid::gfx_draw_rle_bitmap_clipped_alt_cga, -4, uint16_t(SURFACE.row(2) + 6)}}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_rle(m, b);
        const uint8_t before = m.byte(SURFACE.seg, c.last);
        uint8_t seen = 0;
        {
            FirstTick<M> tick(m, Rid::timer_isr, [&] { seen = m.byte(SURFACE.seg, c.last); });
            ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(2)}).returned);
            ASSERT_TRUE(tick.taken());
        }
        EXPECT_EQ(seen, before) << "entry " << int(c.id) << ": taken before the run's last byte";
        EXPECT_EQ(m.byte(SURFACE.seg, c.last), 0x6D);
    }
}

// The clipped decoder's skip mode: each record jumps back from the skip
// mode's code (51C2h on) into the rest's setting against the skip, a poll
// point; one the skip uses up goes back to the visible control bytes
// (5141h), a poll point again, one that ends inside it forward to the skip
// mode's (51B4h), none. Rows of three bytes, two cut at the top: the skip
// of six takes the first run of three (on skipping) and the second (then
// visible); the third run's bytes are drawn, its byte loop polling twice,
// and the row's end, the last, jumps back to the epilogue at 5148h.
TEST(CgaRle, TheSkipModesRecordsPollAtTheirControlBytes) {
    const Rle b{3, 3, 0, 0, 0, 0, {0xA1, 0xA1, 0xA1, 0xB2, 0xB2, 0xB2, 0xC3, 0xC3, 0xC3}};
    M m;
    prepare(m, SURFACE, Clip{0, int16_t(SURFACE.width()), 10, 40});
    paint_ground(m, SURFACE);
    write_rle(m, b);
    std::vector<uint16_t> targets;
    {
        PollTrail ticks(m.traces);
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(8)}).returned);
        for (const auto& p : ticks.polls) targets.push_back(p.target);
    }
    const uint16_t entry = M::far_to(Rid::gfx_draw_rle_bitmap_clipped_alt_cga).off;
    EXPECT_EQ(targets, (std::vector<uint16_t>{entry, entry, 0x5141, entry, entry, 0x5148}));
    EXPECT_EQ(m.byte(SURFACE.seg, SURFACE.row(10)), 0xC3);
}

// The rest of a record set against a skip charges its own way (a
// literal's ADD SI,DX first; SUB and JG; then MOV DX and the JMP back to
// the byte loop, or JZ, MOV DX and the JMP to the visible control bytes,
// or JZ, NEG, MOV DX,CX and the JMP on to 51B4h, a literal's ADD SI,CX
// besides). Rows of four cut at the right to one: the run of three ends
// inside the stride of three (the row's end 2, then 6 and 6, and no poll
// on the forward jump to 51B4h); the literal of five pays the skip of one
// still owed (the skip mode's JMP back, a poll, then 5) and draws its
// next byte on the second row (a poll on the JMP back to the byte loop),
// whose end, the last, jumps back to the epilogue at 5148h.
TEST(CgaRle, TheRestSetAgainstASkipChargesItsWay) {
    const Rle b{4, 2, 0, 0, 0, 0, {0x5A, 0x5A, 0x5A, 0x07, 0x08, 0x09, 0x0A, 0x0B}};
    M m;
    prepare(m, SURFACE, Clip{0, 4, 0, int16_t(SURFACE.rows)});
    paint_ground(m, SURFACE);
    write_rle(m, b);
    std::vector<uint16_t> targets;
    std::vector<uint64_t> charges;
    {
        PollTrail ticks(m.traces);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(0)}).returned);
        for (const auto& p : ticks.polls) targets.push_back(p.target);
        charges = charge.charges();
    }
    const std::vector<uint64_t> want{3, 3, 6, 2, 12, 4, 3, 1, 5, 6, 2, 6};
    ASSERT_GE(charges.size(), want.size());
    EXPECT_EQ(std::vector<uint64_t>(charges.end() - long(want.size()), charges.end()), want);
    const uint16_t entry = M::far_to(Rid::gfx_draw_rle_bitmap_clipped_alt_cga).off;
    EXPECT_EQ(targets, (std::vector<uint16_t>{entry, entry, 0x5148}));
    EXPECT_EQ(m.byte(SURFACE.seg, SURFACE.row(0)), 0x5A);
    EXPECT_EQ(m.byte(SURFACE.seg, SURFACE.row(1)), 0x08);
}

// The clipped routine's ways out through an epilogue that stands before
// them jump back to it, each a poll point: the set-up's 508Ch from the cut
// top and from the columns (only the bottom test of an uncut top runs on
// into it), the visible mode's 5148h from the last row's end. A stream's
// 00h runs on into its mode's epilogue. Three bytes a row; the window's
// byte columns 2 to 9 and rows 4 to 19.
TEST(CgaRle, TheClippedWaysOutJumpBackToTheirEpilogues) {
    struct Case {
        const char* what;
        int16_t x, y;
        uint16_t h;
        std::vector<uint16_t> want;  // the polls at the epilogues
        Clip clip = Clip{8, 40, 4, 20};
        uint16_t stream_rows = 0;  // the stream's rows when fewer than h
    };
    const Case cases[] = {
        {"below the window", 16, 20, 4, {}},
        {"above the window", 16, 0, 4, {0x508C}},
        // y + 3 - 4 wraps to 7FFFh; the SUB and JLE take the true sign
        {"above the window by a difference that wraps", 16, int16_t(-32768), 3, {0x508C}},
        {"cut at the top, nothing left", 16, 8, 4, {0x508C}, Clip{8, 40, 10, 10}},
        {"right of the window", 40, 8, 4, {0x508C}},
        {"left of the window", -4, 8, 4, {0x508C}},
        {"cut at the bottom: the last row's end", 16, 18, 4, {0x5148}},
        {"cut at the right: the stream's 00h", 36, 8, 4, {}, Clip{8, 40, 4, 20}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, c.clip);
        write_rle(m, Rle{3, c.h, 0, 0, 0, 0, picture(3, c.stream_rows ? c.stream_rows : c.h)});
        std::vector<uint16_t> got;
        {
            PollTrail ticks(m.traces);
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
            for (const auto& p : ticks.polls)
                if (p.target == 0x508C || p.target == 0x5148 || p.target == 0x51BB) got.push_back(p.target);
        }
        EXPECT_EQ(got, c.want);
    }
}

TEST(CgaRle, TheStrayClippedEntryStops) {
    M m;
    EXPECT_TRUE(m.call(Rid::gfx_rle_clipped_stray_cga).stopped);
}

TEST(CgaRle, ScreenAccessesAreTheGames) {
    struct Case {
        Rid id;
        uint32_t accesses;
    };
    const Rle b{3, 2, 0, 0, 0, 0, picture(3, 2)};
    for (const Case& c : {Case{Rid::gfx_draw_rle_bitmap_at_cga, 6}, Case{Rid::gfx_and_rle_bitmap_at_cga, 12},
                          Case{Rid::gfx_or_rle_bitmap_at_cga, 12}}) {
        M m;
        on_the_screen(m, b);
        ScreenAccesses accesses;
        ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(2)}).returned);
        EXPECT_EQ(accesses.count, c.accesses) << Cga::addr[size_t(c.id)].name;
    }
}

// The overlay's sprite and its companion (entry 23) over the screen: each
// its mask ANDed, then its picture ORed, at its header's place.
TEST(CgaRle, TheOverlaySpritesAreMaskedOverTheScreen) {
    constexpr uint16_t SPRITES = 0x6800;  // the test's own place
    constexpr uint16_t SPRITE = 5, COMPANION = 23;
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    paint_ground(m, SCREEN);
    Image want = snapshot(m, SCREEN);
    auto masked = [](const std::vector<uint8_t>& bytes, uint8_t keep) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < bytes.size(); i++) out.push_back(i % 7 < 3 ? 0xFF : uint8_t(bytes[i] & keep));
        return out;
    };
    const Rle sprites[2][2] = {
        {{6, 9, 0, 0, 101, 40, masked(picture(6, 9), 0x0F)}, {6, 9, 0, 0, 101, 40, picture(6, 9)}},
        {{4, 12, 0, 0, 118, 44, masked(picture(4, 12), 0xF0)}, {4, 12, 0, 0, 118, 44, picture(4, 12)}},
    };
    const uint16_t numbers[2] = {SPRITE, COMPANION};
    for (int k = 0; k < 2; k++) {
        const Far mask{uint16_t(0x400 * k), SPRITES}, image{uint16_t(0x400 * k + 0x200), SPRITES};
        write_rle(m, sprites[k][0], mask);
        write_rle(m, sprites[k][1], image);
        m.set_ds_dword(uint16_t(Cga::ds::overlay_sprite_masks + 4 * numbers[k]), uint32_t(mask.seg) << 16 | mask.off);
        m.set_ds_dword(uint16_t(Cga::ds::overlay_sprite_pictures + 4 * numbers[k]), uint32_t(image.seg) << 16 | image.off);
        model(want, sprites[k][0], sprites[k][0].pos_x, sprites[k][0].pos_y, whole(SCREEN), Op::And);
        model(want, sprites[k][1], sprites[k][1].pos_x, sprites[k][1].pos_y, whole(SCREEN), Op::Or);
    }
    m.set_ds_dword(Cga::ds::overlay_sprite_file, 0x70000000u);
    m.set_ds_word(Cga::ds::sprite_remap_flag, 0);
    ASSERT_TRUE(m.call(Rid::show_draw_overlay_sprites, {SPRITE}).returned);
    expect_picture(m, want, "overlay sprites", "overlay_sprites");
}

}  // namespace JABWELL_TEST_ID
