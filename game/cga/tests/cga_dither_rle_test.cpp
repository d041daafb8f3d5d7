// The CGA program's dithered run-length bitmaps against a decoder and the
// 2 x 2 dither written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/geometry/draw_context.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t BITMAP_SEG = 0x6000, BITMAP = 0x0040;
constexpr int TRANSPARENT = -1;

// The dither: colour c on (row phase, column phase) gives a CGA colour.
int dither(int c, int odd_row, int odd_column) { return (c * 7 + odd_row * 2 + odd_column + (c >> 3)) & 3; }

void write_tables(M& m) {
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 256; c++)
            m.poke(Cga::dgroup, uint16_t(Cga::ds::dither_tables + 0x100 * k + c), {uint8_t(dither(c, k >> 1, k & 1) * 0x55)});
}

struct Record {
    int count;
    int colour;                // a run's colour (TRANSPARENT: FFh), or -2 for a literal
    std::vector<uint8_t> lit;  // a literal's colour numbers
};

std::vector<uint8_t> stream_of(const std::vector<Record>& rs) {
    std::vector<uint8_t> s;
    for (const Record& r : rs) {
        if (r.colour == -2) {
            s.push_back(uint8_t(256 - r.lit.size()));
            s.insert(s.end(), r.lit.begin(), r.lit.end());
        } else {
            s.push_back(uint8_t(r.count));
            s.push_back(r.colour == TRANSPARENT ? 0xFF : uint8_t(r.colour));
        }
    }
    s.push_back(0);
    return s;
}

// The pixels the records give, in order (TRANSPARENT for a transparent run's).
std::vector<int> pixels_of(const std::vector<Record>& rs) {
    std::vector<int> p;
    for (const Record& r : rs) {
        if (r.colour == -2) p.insert(p.end(), r.lit.begin(), r.lit.end());
        else p.insert(p.end(), size_t(r.count), r.colour);
    }
    return p;
}

void model(Image& img, const std::vector<Record>& rs, int width, int x, int y, int header_y) {
    const std::vector<int> px = pixels_of(rs);
    for (size_t i = 0; i < px.size(); i++) {
        if (px[i] == TRANSPARENT) continue;
        const int col = x + int(i % width), row = int(i / width);
        img.set(col, y + row, dither(px[i], (header_y + row) & 1, col & 1));
    }
}

const std::vector<Record> RECORDS = {
    {9, 0x21, {}}, {3, TRANSPARENT, {}}, {0, -2, {0x10, 0xFF, 0x33, 0x47, 0x05}}, {13, 0x9C, {}},
    {7, TRANSPARENT, {}}, {0, -2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {4, 0xEE, {}}, {2, 0x00, {}},
};

// `charges`, when given, takes the call's blocks' charges.
void expect_dithered(const Surface& s, Rid id, int width, int16_t x, int16_t y, int px, int py, int header_y,
                     const std::string& png = "", std::vector<uint64_t>* charges = nullptr) {
    M m;
    prepare(m, s, whole(s));
    write_tables(m);
    paint_ground(m, s);
    const uint16_t words[] = {uint16_t(width), 9, 3, 2, 17, uint16_t(header_y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    const std::vector<uint8_t> st = stream_of(RECORDS);
    for (size_t i = 0; i < st.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {st[i]});
    Image want = snapshot(m, s);
    model(want, RECORDS, width, px, py, header_y);
    const bool header_only = id == Rid::gfx_draw_rle_bitmap_remapped_cga;
    CallResult r;
    {
        EntryCharge charge;
        r = header_only ? m.call(id, {Far{BITMAP, BITMAP_SEG}}) : m.call(id, {Far{BITMAP, BITMAP_SEG}, x, y});
        if (charges) *charges = charge.charges();
    }
    ASSERT_TRUE(r.returned);
    expect_picture(m, want, "width " + std::to_string(width) + " at " + std::to_string(px) + "," + std::to_string(py),
                   png);
}

TEST(CgaDitherRle, EveryColumnPhaseWidthAndRowPhase) {
    for (const Surface& s : {SURFACE, SCREEN})
        for (int width : {1, 3, 5, 9, 16})
            for (int16_t x = 4; x < 8; x++)
                for (int header_y : {0, 1}) {
                    if (x + width > s.width() || 2 + (55 + width - 1) / width > s.rows) continue;  // 55 pixels
                    expect_dithered(s, Rid::gfx_draw_rle_bitmap_remapped_at_cga, width, x, 2, x, 2, header_y,
                                    s.screen && width == 9 && x == 5 && header_y == 1 ? "dither_rle" : "");
                }
    expect_dithered(SCREEN, Rid::gfx_draw_rle_bitmap_remapped_anchored_cga, 7, 40, 20, 37, 18, 0);
    expect_dithered(SCREEN, Rid::gfx_draw_rle_bitmap_remapped_cga, 7, 0, 0, 17, 0, 0);
}

// Each entry charges its own instructions before the body's twenty at
// 5C4F: the frame's six and DS and SI, then x and y less the anchor through
// AX and the jump, x and y through AX and the jump, or the header's x and y
// through AX on into the body; and each its exit's six.
TEST(CgaDitherRle, EachEntryChargesItsOwnInstructions) {
    struct Case {
        Rid id;
        std::vector<uint64_t> first;  // the first blocks' charges
        int px, py;                   // where the bitmap lands
    };
    const Case cases[] = {
        {Rid::gfx_draw_rle_bitmap_remapped_anchored_cga, {15, 25}, 37, 18},
        {Rid::gfx_draw_rle_bitmap_remapped_at_cga, {13, 25}, 40, 20},
        {Rid::gfx_draw_rle_bitmap_remapped_cga, {12, 25}, 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.id)].name);
        std::vector<uint64_t> first;
        expect_dithered(SCREEN, c.id, 7, 40, 20, c.px, c.py, 0, "", &first);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.back(), 6u) << "the exit: POP DI, SI, DS; MOV SP,BP; POP BP; RETF";
        first.resize(std::min(first.size(), c.first.size()));
        EXPECT_EQ(first, c.first);
    }
}

// The transparent run's row steps stop on JG after the ADD of the width, by
// the sum's true sign. With a width of FFFFh a run of 3 from row 2 steps
// 32766 rows: the step to -32769 wraps to 7FFFh and goes on, the next
// leaves 7FFEh. The row pointer has then gone round the segment to row 0's
// entry, the row phase is the first row's, and the 8001h pixels passed
// over put the literal at pixel 1 of byte 2000h on: row 1's first byte.
TEST(CgaDitherRle, ATransparentRunStepsRowsByTheSumsSign) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    write_tables(m);
    paint_ground(m, SCREEN);
    const uint16_t words[] = {0xFFFF, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    constexpr uint8_t C = 0x47;
    m.poke(BITMAP_SEG, BITMAP + 16, {3, 0xFF, 0xFF, C, 0x00});  // three transparent pixels, a literal of one
    Image want = snapshot(m, SCREEN);
    want.set(1, 1, dither(C, 0, 1));
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(2)}).returned);
    expect_picture(m, want, "width FFFFh");
}

// The reads of one call of the remapped decoder at (x, 2), drawing a
// bitmap 4 wide and 3 high of the stream given; r holds the call's result.
std::vector<ReadSeen> reads_of_4_by_3(M& m, std::initializer_list<uint8_t> stream, int16_t x, CallResult& r) {
    prepare(m, SCREEN, whole(SCREEN));
    write_tables(m);
    const uint16_t words[] = {4, 3, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    m.poke(BITMAP_SEG, BITMAP + 16, stream);
    ReadLog log;
    r = m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, x, int16_t(2)});
    return log.all();
}

// A transparent run charges its skip rule (ten) and its JMP back to the
// control bytes (one) on either way, and on the
// way over row ends each row passed (five with the JMP back, four on the
// last, which leaves by its JG) and the new row's DI and count
// (six); the record's own read and test come before (four), then the
// run's count (two), colour and test (seven with the transparent run's SUB
// and JG).
// The body's frame and context reads, named, in order: the set-up's row
// cursor reads y before the row table's address; a transparent run past the
// row's end reads the width at each row passed, after the cursor's and the
// phase's steps, and again for the pixels left before the skip reads the
// first shift.
TEST(CgaDitherRle, TheBodyReadsItsFrameWordsInItsStepsOrder) {
    M m;
    CallResult r;
    // Ten transparent pixels: into the third row.
    const std::vector<ReadSeen> seen = reads_of_4_by_3(m, {10, 0xFF, 0x00}, 1, r);
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6, cells = cpu_linear(code_seg(), Cga::cs::ctx_current);
    const std::pair<uint32_t, const char*> names[] = {
        {bp - 2, "column"}, {bp - 4, "top"}, {bp - 6, "width"}, {bp - 10, "free"}, {bp - 12, "cursor"},
        {bp - 14, "shift"}, {bp - 16, "first shift"}, {bp - 18, "phase"}, {cells + draw_ctx::row_table, "rows"}};
    std::vector<std::string> got;
    for (const ReadSeen& s : seen)
        for (const auto& [at, name] : names)
            if (s.linear == at) got.push_back(name);
    EXPECT_EQ(got, (std::vector<std::string>{"column", "top", "rows", "cursor", "column",                // the set-up
                                             "free", "cursor", "phase", "width", "cursor", "phase", "width",  // two rows passed
                                             "cursor", "column", "width", "first shift"}));
}

// The row phase is read where its steps take it: once by a coloured run's
// TEST, after its four pattern bytes; once for each literal's share of a
// row, by the computed jump into its handlers; and at each next row by the
// phase's XOR, between the cursor's ADD and the cursor read again for the
// row's entry.
// A run of 6 and a literal of 6 on rows of 4: each fills a row.
TEST(CgaDitherRle, TheRowPhaseAndCursorAreReadOnlyWhereTheirStepsReadThem) {
    M m;
    CallResult r;
    const std::vector<ReadSeen> seen = reads_of_4_by_3(m, {6, 0x21, 0xFA, 1, 2, 3, 4, 5, 6, 0x00}, 0, r);
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
    const uint32_t tables = cpu_linear(Cga::dgroup, Cga::ds::dither_tables);
    std::string got;
    for (const ReadSeen& s : seen)
        got += s.linear == bp - 12 ? "C" : s.linear == bp - 18 ? "P" : s.linear - tables < 0x400u ? "T" : "";
    EXPECT_EQ(got, std::string("C") +        // the set-up's row entry
                       "TTTTP" + "CPC" +     // the run: its pattern, its TEST; its next row
                       "PTT" + "CPC" +       // the literal's first share and its next row
                       "PTTTT" + "CPC");     // its second share and the row it fills
}

// After a share of a row that fills it, the pixels left ([BP-22]) are tested
// past the next row's steps (CMP word [BP-22],0) and, when some are left,
// loaded again as the next share's count: a run of 6 and a literal of 6 on
// rows of 4.
TEST(CgaDitherRle, ThePixelsLeftAreTestedAfterTheNextRowAndLoadedWhenSomeAre) {
    M m;
    CallResult r;
    const std::vector<ReadSeen> seen = reads_of_4_by_3(m, {6, 0x21, 0xFA, 1, 2, 3, 4, 5, 6, 0x00}, 0, r);
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
    EXPECT_EQ(read_letters(seen, bp, {{-12, 'C'}, {-18, 'P'}, {-22, 'L'}}),
              std::string("C") + "P" + "CPC" + "LL" +  // the run: 2 left after its first row
                  "P" + "CPC" + "LL" +                 // the literal's first share: 4 left
                  "P" + "CPC" + "L");                  // its second: none left
}

TEST(CgaDitherRle, ATransparentRunChargesItsSkipAndItsRowsPassed) {
    auto cost = [](std::vector<uint8_t> stream) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_tables(m);
        const uint16_t words[] = {10, 4, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
        for (size_t i = 0; i < stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {stream[i]});
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(4), int16_t(2)})
                        .returned);
        return cpu_cycles - before;
    };
    const uint64_t none = cost({0x00}), short_run = cost({3, 0xFF, 0x00});
    EXPECT_EQ(short_run - none, 4u + 7u + 11u);
    EXPECT_EQ(cost({13, 0xFF, 0x00}) - short_run, 4u + 6u) << "one row end";
    EXPECT_EQ(cost({23, 0xFF, 0x00}) - short_run, 5u + 4u + 6u) << "two row ends";
}

// The row steps of a transparent run that passes row ends: each pass the
// row pointer's ADD, the phase's XOR, the width's ADD and its JG out, then
// the JMP back to the loop's top (five) and a poll there; the pass whose
// sum goes above 0 leaves by the JG (four), jumps back nowhere and does not
// poll. Then the new row's DI and count (six) and the skip rule with its
// JMP to the control bytes (eleven), whose back edge polls at 5CA4. A sum
// of exactly 0 is not above 0: it steps a row. Every entry runs the same
// steps; the polls no text places stand at the entry.
TEST(CgaDitherRle, ATransparentRunsRowStepsPollOnlyWhereTheyJumpBack) {
    constexpr int WIDTH = 10;
    const struct {
        uint8_t n;
        int rows;  // the row ends the run passes
    } cases[] = {{3, 0}, {10, 1}, {13, 1}, {30, 3}, {33, 3}};
    for (Rid id : {Rid::gfx_draw_rle_bitmap_remapped_anchored_cga, Rid::gfx_draw_rle_bitmap_remapped_at_cga,
                   Rid::gfx_draw_rle_bitmap_remapped_cga})
        for (const auto& c : cases) {
            const RoutineAddr& entry = Cga::addr[size_t(id)];
            SCOPED_TRACE(std::string(entry.name) + ", a run of " + std::to_string(c.n));
            M m;
            prepare(m, SCREEN, whole(SCREEN));
            write_tables(m);
            const uint16_t words[] = {WIDTH, 4, 0, 0, 8, 3, 0, 0};
            for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
            m.poke(BITMAP_SEG, BITMAP + 16, {c.n, 0xFF, 0x00});
            std::vector<uint16_t> at, polls;
            std::vector<uint64_t> charges;
            {
                EntryCharge charge;
                PollTrail trail(m.traces);
                const CallResult r = id == Rid::gfx_draw_rle_bitmap_remapped_cga
                                         ? m.call(id, {Far{BITMAP, BITMAP_SEG}})
                                         : m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(12), int16_t(6)});
                ASSERT_TRUE(r.returned);
                at = charge.offsets(), charges = charge.charges();
                for (const PollTrail::Poll& q : trail.polls) polls.push_back(q.target);
            }
            // The blocks from the transparent run's SUB and JG to the next control byte.
            const auto run = std::find(at.begin(), at.end(), uint16_t(0x5CCE));
            ASSERT_TRUE(run != at.end());
            const auto next = std::find(run, at.end(), uint16_t(0x5CA4));
            ASSERT_TRUE(next != at.end());
            std::vector<uint64_t> want = {2};
            for (int k = 1; k <= c.rows; k++) want.push_back(k < c.rows ? 5 : 4);
            if (c.rows != 0) want.push_back(6);
            want.push_back(11);
            EXPECT_EQ(std::vector<uint64_t>(charges.begin() + (run - at.begin()), charges.begin() + (next - at.begin())),
                      want);
            EXPECT_TRUE(std::all_of(run + 1, next, [&](uint16_t ip) { return ip == entry.off; }));
            std::vector<uint16_t> want_polls(size_t(c.rows == 0 ? 0 : c.rows - 1), entry.off);
            want_polls.push_back(0x5CA4);
            EXPECT_EQ(polls, want_polls);
        }
}

// Each record's blocks at their own places: the run's count and colour at
// 5CFB, then the transparent run at 5CCE or the coloured one at 5D05 and
// its loop at 5D37; a literal's count at 5E0F and its loop at 5E16; each
// pixel at its handler (a coloured run's whole bytes at 5D75, its pixels
// from 5D8E, 12h bytes apart; a literal's from 5E72, or 5F68 on odd rows,
// 18h apart); what follows a row's share at 5DD9 or 5ED3, its test and
// JNZ; past a run's JNZ, the next row at 5DDF and the way out at 5E09,
// which the JNZ and the left-over's JZ land on (the 54 bytes to 5E0F put
// them). A literal's way on past its JNZ and the skip rule, which no
// place fixes, stand at the entry.
TEST(CgaDitherRle, EachRecordChargesAtItsOwnPlaces) {
    constexpr uint16_t AT = 0x5C16;  // the at entry
    struct Case {
        const char* what;
        int width, x, header_y;
        std::vector<uint8_t> stream;
        std::vector<uint16_t> places;  // after the entry and the set-up, before the exit
        uint16_t head;                 // the record's first place
        uint64_t head_charge;
    };
    const Case cases[] = {
        {"a coloured run from pixel 1 into the next byte", 16, 1, 0, {6, 0x21, 0},
         {0x5CA4, 0x5CFB, 0x5D05, 0x5D37, 0x5DA0, 0x5DB2, 0x5DC4, 0x5D8E, 0x5DA0, 0x5DB2, 0x5DD9, 0x5E09, 0x5CA4}, 0x5CFB, 5},
        {"a coloured run of whole bytes to the row's end", 8, 0, 0, {8, 0x21, 0},
         {0x5CA4, 0x5CFB, 0x5D05, 0x5D37, 0x5D75, 0x5D75, 0x5DD9, 0x5DDF, 0x5E09, 0x5CA4}, 0x5D05, 11},
        {"a coloured run on odd rows", 8, 0, 1, {8, 0x21, 0},
         {0x5CA4, 0x5CFB, 0x5D05, 0x5D37, 0x5D75, 0x5D75, 0x5DD9, 0x5DDF, 0x5E09, 0x5CA4}, 0x5D05, 13},
        {"a coloured run on into the next row", 4, 0, 0, {6, 0x21, 0},
         {0x5CA4, 0x5CFB, 0x5D05, 0x5D37, 0x5D75, 0x5DD9, 0x5DDF, 0x5D37, 0x5D8E, 0x5DA0, 0x5DD9, 0x5E09, 0x5CA4}, 0x5D05,
         11},
        {"a transparent run", 16, 0, 0, {3, 0xFF, 0}, {0x5CA4, 0x5CFB, 0x5CCE, AT, 0x5CA4}, 0x5CCE, 2},
        {"a literal on even rows", 8, 0, 0, {0xFE, 5, 6, 0},
         {0x5CA4, 0x5E0F, 0x5E16, 0x5E72, 0x5E8A, 0x5ED3, AT, 0x5CA4}, 0x5E0F, 3},
        {"a literal over a row end into the odd rows", 2, 2, 0, {0xFD, 1, 2, 3, 0},
         {0x5CA4, 0x5E0F, 0x5E16, 0x5EA2, 0x5EBA, 0x5ED3, AT, 0x5E16, 0x5F98, 0x5ED3, AT, 0x5CA4}, 0x5E0F, 3},
        {"a literal on odd rows", 4, 2, 1, {0xFD, 1, 2, 3, 0},
         {0x5CA4, 0x5E0F, 0x5E16, 0x5F98, 0x5FB0, 0x5F68, 0x5ED3, AT, 0x5CA4}, 0x5E0F, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_tables(m);
        const uint16_t words[] = {uint16_t(c.width), 1, 0, 0, 0, uint16_t(c.header_y), 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
        for (size_t i = 0; i < c.stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {c.stream[i]});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(c.x), int16_t(4)})
                        .returned);
        std::vector<uint16_t> places = charge.offsets();
        ASSERT_GE(places.size(), 3u);
        EXPECT_EQ(places[0], AT);
        EXPECT_EQ(places[1], 0x5C4F);
        EXPECT_EQ(places.back(), AT) << "the exit";
        EXPECT_EQ(std::vector<uint16_t>(places.begin() + 2, places.end() - 1), c.places);
        EXPECT_EQ(charge.block_at(c.head), c.head_charge);
    }
}

// A coloured run's pixels by their handlers' bytes: pixels 0 to 2 six
// (MOV and AND of the field's value, AND and OR of the byte, DEC CX and
// JNZ), seven with the JMP out when the share ends there; pixel 3 eight
// (INC DI and the JMP back to 5D75h or out); whole bytes six (CMP CX,4 and
// JB, the store, INC DI, SUB CX,4 and JNZ); pixel 0 also the CMP and JB
// at 5D75h that send it there.
TEST(CgaDitherRle, ColouredPixelsChargeTheirHandlersBytes) {
    struct Case {
        int x, n;
        std::vector<uint64_t> charges;  // after the run loop's head, up to 5DD9h
        const char* what;
    };
    const Case cases[] = {{1, 6, {6, 6, 8, 8, 6, 7}, "from pixel 1 into the next byte"},
                          {3, 1, {8}, "pixel 3 alone"},
                          {0, 9, {6, 6, 9}, "two whole bytes and a pixel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_tables(m);
        const uint16_t words[] = {16, 1, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
        const uint8_t stream[] = {uint8_t(c.n), 0x21, 0};
        for (size_t i = 0; i < 3; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {stream[i]});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(c.x), int16_t(4)})
                        .returned);
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> all = charge.charges();
        const auto head = std::find(at.begin(), at.end(), uint16_t(0x5D37));
        const auto after = std::find(at.begin(), at.end(), uint16_t(0x5DD9));
        ASSERT_TRUE(head != at.end() && after != at.end());
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + (head - at.begin()) + 1, all.begin() + (after - at.begin())),
                  c.charges);
    }
}

// What follows a row's share (5DD9h for a run, 5ED3h for a literal): the
// pixels-free test (CMP, JNZ) at that place; past the JNZ a run that ends
// inside the row restores SI and jumps back (two, at 5E09h), a literal
// jumps back (one, at the entry); a share that fills the row: the next
// row's nine (a run's ten with the pairs' exchange, at 5DDFh), the
// left-over test (CMP, JZ) and the way on (the count's load and a JMP; a
// run's SI restore and JMP at 5E09h where the JZ lands, a literal's
// JMP in its block).
TEST(CgaDitherRle, AfterARowsShareItsTestsAndTheNextRowCharge) {
    struct Case {
        int width;
        std::vector<uint8_t> stream;
        std::vector<uint64_t> charges;  // the blocks at the place after the share, in order
        std::vector<uint64_t> then;     // the block after each
        std::vector<uint16_t> then_at;  // and its place
        uint16_t after;
        const char* what;
    };
    constexpr uint16_t AT = 0x5C16, NEXT_ROW = 0x5DDF, WAY_OUT = 0x5E09;
    const Case cases[] = {
        {16, {6, 0x21, 0}, {2}, {2}, {WAY_OUT}, 0x5DD9, "a run inside the row"},
        {8, {8, 0x21, 0}, {2}, {12}, {NEXT_ROW}, 0x5DD9, "a run to the row's end"},
        {4, {6, 0x21, 0}, {2, 2}, {14, 2}, {NEXT_ROW, WAY_OUT}, 0x5DD9, "a run over the row's end"},
        {8, {0xFE, 5, 6, 0}, {2}, {1}, {AT}, 0x5ED3, "a literal inside the row"},
        {2, {0xFE, 5, 6, 0}, {2}, {12}, {AT}, 0x5ED3, "a literal to the row's end"},
        {2, {0xFD, 1, 2, 3, 0}, {2, 2}, {13, 1}, {AT, AT}, 0x5ED3, "a literal over the row's end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_tables(m);
        const uint16_t words[] = {uint16_t(c.width), 1, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
        for (size_t i = 0; i < c.stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {c.stream[i]});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(4)})
                        .returned);
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> all = charge.charges();
        std::vector<uint64_t> got, then;
        std::vector<uint16_t> then_at;
        for (size_t i = 0; i + 1 < at.size(); i++)
            if (at[i] == c.after) {
                got.push_back(all[i]);
                then_at.push_back(at[i + 1]);
                then.push_back(all[i + 1]);
            }
        EXPECT_EQ(got, c.charges);
        EXPECT_EQ(then, c.then);
        EXPECT_EQ(then_at, c.then_at) << "the blocks after the JNZ";
    }
}

// The loop heads by the stretch's way (12 when it ends inside the row, a
// literal's index one more; 10 when it reaches the row's end), a literal's
// control byte with the JMP to its far case (5), a literal's pixel 3 with
// its INC DI (9).
TEST(CgaDitherRle, LoopHeadsAndLiteralsChargeTheirWay) {
    struct Case {
        int width, x;
        std::vector<uint8_t> stream;
        uint16_t at;
        uint64_t charge;  // the first block there
        const char* what;
    };
    const Case cases[] = {
        {16, 0, {6, 0x21, 0}, 0x5D37, 12, "a run inside the row"},
        {8, 0, {8, 0x21, 0}, 0x5D37, 10, "a run to the row's end"},
        {8, 0, {0xFE, 5, 6, 0}, 0x5E16, 13, "a literal inside the row"},
        {2, 0, {0xFE, 5, 6, 0}, 0x5E16, 13, "a literal up to the row's end"},
        {2, 0, {0xFD, 1, 2, 3, 0}, 0x5E16, 10, "a literal over the row's end"},
        {8, 0, {0xFE, 5, 6, 0}, 0x5CA4, 5, "a literal's control byte"},
        {8, 0, {3, 0x21, 0}, 0x5CA4, 4, "a run's control byte"},
        {8, 3, {0xFF, 5, 0}, 0x5EBA, 9, "a literal's pixel 3"},
        {8, 2, {0xFF, 5, 0}, 0x5EA2, 8, "a literal's pixel 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_tables(m);
        const uint16_t words[] = {uint16_t(c.width), 1, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
        for (size_t i = 0; i < c.stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {c.stream[i]});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(c.x), int16_t(4)})
                        .returned);
        EXPECT_EQ(charge.block_at(c.at), c.charge);
    }
}

// Each literal pixel's handler takes its colour number from the stream,
// then reads the destination byte, then the table byte it puts in: a
// literal of five into the off-screen surface, over pixels 1 to 3 of one
// byte and 0 and 1 of the next, on an even and an odd first row.
TEST(CgaDitherRle, ALiteralPixelReadsItsColourThenTheByteThenTheTable) {
    for (int header_y : {0, 1}) {
        SCOPED_TRACE("header y " + std::to_string(header_y));
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_tables(m);
        paint_ground(m, SURFACE);
        const uint16_t words[] = {16, 1, 0, 0, 0, uint16_t(header_y), 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
        m.poke(BITMAP_SEG, BITMAP + 16, {0xFB, 0x10, 0xFF, 0x33, 0x47, 0x05, 0x00});
        const uint32_t stream = cpu_linear(BITMAP_SEG, BITMAP + 16);
        const uint32_t surface = cpu_linear(SURFACE.seg, 0), tables = cpu_linear(Cga::dgroup, Cga::ds::dither_tables);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(1), int16_t(3)})
                            .returned);
            for (const ReadSeen& s : log.all())
                got += s.linear - stream < 8u     ? "S"
                       : s.linear - surface < SURFACE.span() ? "D"
                       : s.linear - tables < 0x400u ? "T"
                                                    : "";
        }
        EXPECT_EQ(got, "S" + std::string("SDT") + "SDT" + "SDT" + "SDT" + "SDT" + "S")
            << "the control byte, five pixels, the end byte";
    }
}

TEST(CgaDitherRle, AccessesOfAWholeByteRunAndOfPixels) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    write_tables(m);
    const uint16_t words[] = {20, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    m.poke(BITMAP_SEG, BITMAP + 16, {9, 0x21, 0xFE, 5, 6, 0x00});  // a run of 9 at x 0, then two literals
    ScreenAccesses accesses;
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(0)}).returned);
    EXPECT_EQ(ScreenAccesses::count, 2u + 2u + 2u * 2u) << "two whole bytes, a merged pixel, two merged literals";
}

}  // namespace JABWELL_TEST_ID
