// The CGA text routines against a glyph model: transparent text sets the ink
// pixels of whole glyph bytes, two-colour text every pixel of the glyph's
// box and nothing past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/first_tick.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t FONT = 0x7000;  // the test's TextState segment
constexpr uint16_t GLYPH_DATA = 0x0300;
constexpr uint16_t TEXT = 0x8000;  // the test's strings in DGROUP

struct Glyph {
    uint8_t code;
    uint8_t width;              // the proportional width byte
    std::vector<uint8_t> rows;  // height x bytes per row
};
struct Font {
    bool proportional;
    uint16_t width, row_bytes, height;
    std::vector<Glyph> glyphs;
    uint16_t fg = 2, bg = 1, margin = 5, line_step = 10;
};

void write_font(M& m, const Font& f) {
    m.set_ds_word(Cga::ds::text_state_seg, FONT);
    const uint16_t words[] = {f.fg, f.bg, f.margin, 0, 0, 0, f.row_bytes, f.height, f.width, f.line_step};
    for (int i = 0; i < 10; i++) m.poke_word(FONT, uint16_t(2 * i), words[i]);
    m.poke(FONT, 20, {uint8_t(f.proportional), 0});
    for (int c = 0; c < 256; c++) m.poke_word(FONT, uint16_t(22 + 2 * c), 0);
    uint16_t at = GLYPH_DATA;
    for (const Glyph& g : f.glyphs) {
        m.poke_word(FONT, uint16_t(22 + 2 * g.code), at);
        if (f.proportional) m.poke(FONT, at++, {g.width});
        for (uint8_t b : g.rows) m.poke(FONT, at++, {b});
    }
}

void write_text(M& m, const std::vector<uint8_t>& text) {
    for (size_t i = 0; i < text.size(); i++) m.poke(Cga::dgroup, uint16_t(TEXT + i), {text[i]});
    m.poke(Cga::dgroup, uint16_t(TEXT + text.size()), {0});
}

int word_pixel(uint16_t w, int i) { return (w >> (14 - 2 * i)) & 3; }

// One glyph at (x, y): transparent sets the ink of `bytes` glyph bytes a row
// in the pattern's pixel, opaque every pixel of the width.
void model_glyph(Image& p, int x, int y, const std::vector<uint8_t>& rows, int bytes, int width, int height,
                 uint16_t fg, uint16_t bg, bool opaque) {
    for (int r = 0; r < std::max(height, 1); r++)
        for (int i = 0; i < (opaque ? width : bytes * 8); i++) {
            const uint8_t b = rows[size_t(r * bytes + i / 8)];
            const bool ink = (b >> (7 - i % 8)) & 1;
            if (ink) p.set(x + i, y + r, word_pixel(fg, i % 8));
            else if (opaque) p.set(x + i, y + r, word_pixel(bg, i % 8));
        }
}

uint8_t bits(int i) { return uint8_t(0x5A ^ (i * 29) ^ (i >> 2)); }

// Every x from 0 to 8 and width from 1 to 19, one proportional glyph of 3 rows.
TEST(CgaText, GlyphsAtEveryShiftAndWidth) {
    for (bool opaque : {false, true})
        for (int width = 1; width <= 19; width++)
            for (int16_t x = 0; x <= 8; x++) {
                const int bytes = (width + 7) / 8;
                std::vector<uint8_t> rows;
                for (int i = 0; i < 3 * bytes; i++) rows.push_back(bits(i + width));
                M m;
                prepare(m, SURFACE, whole(SURFACE));
                // Patterns that are not uniform: pixel i of a glyph byte takes the pattern's pixel i.
                m.poke_word(Cga::dgroup, uint16_t(Cga::ds::text_patterns + 4), 0x1BE4);
                m.poke_word(Cga::dgroup, uint16_t(Cga::ds::text_alt_patterns + 4), 0x1BE4);
                m.poke_word(Cga::dgroup, uint16_t(Cga::ds::text_alt_patterns + 2), 0xC936);
                paint_ground(m, SURFACE);
                write_font(m, Font{true, 0, 0, 3, {{'A', uint8_t(width), rows}}});
                write_text(m, {'A'});
                Image want = snapshot(m, SURFACE);
                model_glyph(want, x, 2, rows, bytes, width, 3, 0x1BE4, 0xC936, opaque);
                const Rid id = opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga;
                ASSERT_TRUE(m.call(id, {TEXT, x, int16_t(2)}).returned);
                const std::string what = std::string(opaque ? "opaque" : "transparent") + " x " + std::to_string(x) +
                                         " width " + std::to_string(width);
                expect_picture(m, want, what);
                EXPECT_EQ(m.word(FONT, 8), x + width) << what;
                EXPECT_EQ(m.word(FONT, 16), width) << what;
                EXPECT_EQ(m.word(FONT, 12), bytes) << what;
            }
}

TEST(CgaText, AFixedFontOnTheScreen) {
    for (bool opaque : {false, true}) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        Font f{false, 8, 1, 2, {{'A', 0, {0xF0, 0x81}}, {'B', 0, {0x3C, 0xFF}}}};
        write_font(m, f);
        write_text(m, {'A', 'B', 'A'});
        Image want = snapshot(m, SCREEN);
        for (int i = 0; i < 3; i++) {
            const std::vector<uint8_t> rows = i == 1 ? std::vector<uint8_t>{0x3C, 0xFF} : std::vector<uint8_t>{0xF0, 0x81};
            model_glyph(want, 101 + 8 * i, 7, rows, 1, 8, 2, 0xAAAA, 0x5555, opaque);
        }
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga, {TEXT, int16_t(101), int16_t(7)})
                        .returned);
        expect_picture(m, want, opaque ? "opaque" : "transparent", opaque ? "text_opaque" : "text");
        EXPECT_EQ(m.word(FONT, 8), 125);
    }
}

// Both drawers end through the body's exit: POP DI, SI, DS; MOV SP,BP;
// POP BP; RETF, a run of six.
TEST(CgaText, TheExitChargesItsSixInstructions) {
    for (bool opaque : {false, true}) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_font(m, Font{false, 8, 1, 2, {{'A', 0, {0xF0, 0x81}}}});
        write_text(m, {'A', 'A'});
        EntryCharge charge;
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga, {TEXT, int16_t(9), int16_t(7)})
                        .returned);
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 6u) << opaque;
    }
}

// The two-colour drawer's glyph bytes charge the path each shift takes:
// the split of the coloured word, CMP and JL before each byte that may be
// the last, a store (or AND and OR) and INC DI for each whole byte, SUB
// and JG after the last, and eight for a merged partial byte. One row of
// one glyph; everything else the call charges is the same in every case.
TEST(CgaText, TwoColourBytesChargeTheirShiftsPath) {
    struct Case {
        int16_t x;
        uint8_t width;
        uint32_t bytes;  // glyph bytes drawn
        uint64_t paths;  // what their paths charge, the byte's read (6) left out
    };
    const Case cases[] = {
        {0, 3, 1, 14},       // merged into the first byte
        {0, 5, 1, 18},       // stored, then merged
        {0, 12, 2, 14 + 18}, // two whole bytes, then stored and merged
        {1, 2, 1, 20},       // the first byte merged
        {1, 7, 1, 21},       // kept and stored; the third byte's JL ends the row
        {1, 8, 1, 25},       // all three bytes
        {2, 1, 1, 24},
        {2, 5, 1, 29},       // kept, then merged
        {2, 8, 1, 29},       // kept, stored, kept
        {3, 4, 1, 24},       // kept, then merged
        {3, 7, 1, 28},       // kept, stored, merged
        {3, 8, 1, 24},       // kept, stored, kept
    };
    int64_t rest = -1;
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{true, 0, 0, 1, {{'A', c.width, {0xA5, 0x5A}}}});
        write_text(m, {'A'});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_text_alt_cga, {TEXT, c.x, int16_t(9)}).returned);
        uint64_t total = 0;
        for (uint64_t n : charge.charges()) total += n;
        const int64_t here = int64_t(total) - int64_t(6 * c.bytes + c.paths);
        if (rest < 0) rest = here;
        EXPECT_EQ(here, rest) << "x " << c.x << " width " << int(c.width);
    }
}

// The frame words each glyph row reads, in their order: the row entry and
// the column (MOV BX,[BP-10]; MOV DI,CS:[BX]; ADD DI,[BP-6]), each glyph
// byte's text colour word and the two-colour body's background word after
// it, then the entry's step (ADD [BP-10],2). Nothing reads them between the
// set-up's stores and the first row. One glyph of two rows; r the row
// entry, c the column, f and b the colour words.
TEST(CgaText, EachRowReadsItsEntryColumnAndColoursFromTheFrame) {
    struct Case {
        bool opaque;
        int16_t x;
        uint8_t width;
        const char* row;
    };
    const Case cases[] = {
        {false, 0, 16, "rcffr"},     // two bytes at a shift of 0
        {false, 1, 8, "rcfr"},       // one byte, shifted
        {true, 0, 16, "rcfbfbr"},    // the whole-byte path
        {true, 1, 12, "rcfbfbr"},    // shifted, the second byte partial
        {true, 2, 5, "rcfbr"},
        {true, 0, 0, "rcr"},         // no bytes a row: each row still takes its entry
        {false, 0, 0, "rcr"},
        {false, 3, 0, "rcr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opaque ? "two-colour" : "transparent") + " at x " + std::to_string(c.x) + ", " +
                     std::to_string(c.width) + " wide");
        const size_t bytes = size_t((c.width + 7) / 8);
        std::vector<uint8_t> rows;
        for (size_t i = 0; i < 2 * bytes; i++) rows.push_back(bits(int(i)));
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{true, 0, 0, 2, {{'A', c.width, rows}}});
        write_text(m, {'A'});
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(c.opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga, {TEXT, c.x, int16_t(9)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
        EXPECT_EQ(read_letters(seen, bp, {{-2, 'b'}, {-4, 'f'}, {-6, 'c'}, {-10, 'r'}}), std::string(c.row) + c.row);
    }
}

// The TextState words and row entries both bodies read, named, in order,
// for one glyph of two rows at a shift of 1: x, the height, y before the
// row table's address, then each row's entry and its count (the width, or
// the bytes a row), and the advance's x and width. The row guard reads
// nothing of the program's.
TEST(CgaText, BothBodiesReadTheirTextStateWordsInTheirStepsOrder) {
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "two-colour" : "transparent");
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{false, 5, 1, 2, {{'A', 0, {0xA5, 0x5A}}}});
        write_text(m, {'A'});
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga, {TEXT, int16_t(1), int16_t(9)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t font = cpu_linear(FONT, 0), rows = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::row_table));
        const uint32_t entries = cpu_linear(code_seg(), SCREEN.row_table);
        std::string got;
        for (const ReadSeen& s : seen) {
            const char* names = "........x.y.n.h.w.";
            if (s.width == 2 && s.linear - font < 18 && names[s.linear - font] != '.') got += names[s.linear - font];
            else if (s.linear == rows) got += 'R';
            else if (s.linear - entries < 2u * SCREEN.rows) got += 'e';
        }
        EXPECT_EQ(got, opaque ? "xhyRewewxw" : "xhyRenenxw");
    }
}

// The computed jump at 53A9h lands on the shift's code, which charges the
// first row's set-up: 53B6h for a shift of 0 (whole bytes or not), 5473h,
// 550Eh and 55C8h for 1 to 3.
TEST(CgaText, EachShiftsFirstRowChargesFromWhereTheJumpLands) {
    const struct {
        int16_t x;
        uint8_t width;
        uint16_t at;
    } cases[] = {{0, 8, 0x53B6}, {0, 5, 0x53B6}, {1, 5, 0x5473}, {2, 5, 0x550E}, {3, 5, 0x55C8}};
    for (const auto& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " width " + std::to_string(c.width));
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{true, 0, 0, 2, {{'A', c.width, {0xA5, 0x5A}}}});
        write_text(m, {'A'});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_text_alt_cga, {TEXT, c.x, int16_t(9)}).returned);
        const std::vector<uint16_t> at = charge.offsets();
        const auto jump = std::find(at.begin(), at.end(), uint16_t(0x53A9));
        ASSERT_NE(jump, at.end());
        ASSERT_NE(jump + 1, at.end());
        EXPECT_EQ(jump[1], c.at);
        EXPECT_EQ(std::count(at.begin(), at.end(), c.at), 1) << "the first row's alone";
    }
}

// The whole-byte path's later rows come back to the row's start at 53BDh,
// the seven bytes of the width's TEST and JNZ past 53B6h and 13 before the
// byte loop at 53CAh, and the row loop polls there.
TEST(CgaText, TheWholeBytePathsLaterRowsStartPastTheWidthTest) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    write_font(m, Font{true, 0, 0, 3, {{'A', 8, {0xA5, 0x5A, 0x3C}}}});
    write_text(m, {'A'});
    std::vector<uint16_t> ips, targets;
    {
        BlockStamps blocks;
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::gfx_draw_text_alt_cga, {TEXT, int16_t(0), int16_t(9)}).returned);
        ips = blocks.ips_in(0x53B6, 0x53CA);
        for (const PollTrail::Poll& p : trail.polls)
            if (p.target != 0x532D) targets.push_back(p.target);
    }
    EXPECT_EQ(ips, (std::vector<uint16_t>{0x53B6, 0x53BD, 0x53BD}));
    EXPECT_EQ(targets, (std::vector<uint16_t>{0x53BD, 0x53BD}));
}

// The entries' own instructions before their body's first block: the
// frame's six (PUSH BP, MOV BP,SP, SUB SP,0Ah, PUSH DS, SI, DI) and DS from
// the text state; the positioned entries' cursor words through AX and their
// jump; the character entry's store of its character and of the buffer's
// address before them. The body's first block stands where the cursor
// entry's 13 bytes run on into it: 4A0Bh for the transparent body, 530Bh
// for the two-colour one.
TEST(CgaText, TheEntriesChargeTheirOwnInstructions) {
    struct Case {
        Rid rid;
        bool positioned;
        uint64_t first;  // cycles before the body's first block
    };
    const Case cases[] = {{Rid::gfx_draw_text_cga, true, 12},           {Rid::gfx_draw_text_at_cursor_cga, false, 7},
                          {Rid::gfx_draw_text_alt_cga, true, 12},       {Rid::gfx_draw_text_alt_at_cursor_cga, false, 7},
                          {Rid::gfx_draw_char_alt_cga, true, 16}};
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{false, 8, 1, 2, {{'A', 0, {0xF0, 0x81}}}});
        write_text(m, {'A'});
        EntryCharge charge;
        const CallResult r = c.positioned ? m.call(c.rid, {c.rid == Rid::gfx_draw_char_alt_cga ? uint16_t('A') : TEXT,
                                                           int16_t(9), int16_t(7)})
                                          : m.call(c.rid, {TEXT});
        ASSERT_TRUE(r.returned);
        uint64_t before = 0;
        const std::vector<uint64_t> charges = charge.charges();
        const size_t own = c.rid == Rid::gfx_draw_char_alt_cga ? 4 : c.positioned ? 3 : 2;
        ASSERT_GE(charges.size(), own);
        for (size_t i = 0; i < own; i++) before += charges[i];
        EXPECT_EQ(before, c.first) << Cga::addr[size_t(c.rid)].name;
        const bool transparent = c.rid == Rid::gfx_draw_text_cga || c.rid == Rid::gfx_draw_text_at_cursor_cga;
        ASSERT_GT(charge.offsets().size(), own);
        EXPECT_EQ(charge.offsets()[own], transparent ? 0x4A0B : 0x530B) << Cga::addr[size_t(c.rid)].name;
    }
}

// The string loop's paths, the same in both bodies: the head's load and
// test (6); without a glyph the pointer's INC, the index, the glyph word's
// load and test, and CMP AL,0Dh; JE; CMP AL,0Ah; JNE back to the head (11,
// a carriage return 9 as it leaves after the first pair), a line break's
// cursor words after them (6); with a glyph the same lookup, x's
// column and shift and the proportional flag's test (13), a width byte's
// read, widening, two stores and (w + 7) >> 3 (7), the rows and the row
// entry (6). Each case's blocks from the first head on, drawn at the cursor
// (the entry's 7 and the body's set-up before them).
TEST(CgaText, TheStringLoopChargesEachPathsSteps) {
    struct Case {
        const char* what;
        bool opaque, proportional;
        int16_t x;
        std::vector<uint8_t> text;
        std::vector<uint64_t> blocks;
        uint16_t height = 1;
    };
    // A fixed glyph 8 wide (one byte a row) and one row high; the
    // proportional one 8 wide too.
    const Case cases[] = {
        {"no glyph", false, false, 0, {'B'}, {6, 11, 6, 6}},
        {"a carriage return", false, false, 0, {0x0D}, {6, 9, 6, 6, 6}},
        {"a line feed", false, false, 0, {0x0A}, {6, 11, 6, 6, 6}},
        {"no glyph", true, false, 0, {'B'}, {6, 11, 6, 6}},
        {"a carriage return", true, false, 0, {0x0D}, {6, 9, 6, 6, 6}},
        {"a line feed", true, true, 0, {0x0A}, {6, 11, 6, 6, 6}},
        // transparent: the row's start, the byte at its shift, the row's end
        // and the cursor's advance
        {"fixed, shift 0", false, false, 0, {'A'}, {6, 13, 6, 6, 16, 5, 4, 6, 6}},
        {"proportional, shift 0", false, true, 0, {'A'}, {6, 13, 7, 6, 6, 16, 5, 4, 6, 6}},
        {"fixed, shift 1", false, false, 1, {'A'}, {6, 13, 6, 6, 26, 5, 4, 6, 6}},
        {"fixed, shift 2", false, false, 2, {'A'}, {6, 13, 6, 6, 34, 5, 4, 6, 6}},
        {"fixed, shift 3", false, false, 3, {'A'}, {6, 13, 6, 6, 42, 5, 4, 6, 6}},
        // two-colour whole bytes: the jump at 53A9h, the row's start at
        // 53B6h, the 26 bytes from 53CAh to 53E4h (11), SI and CX's step
        {"whole bytes", true, false, 0, {'A'}, {6, 13, 6, 3, 6, 11, 3, 5, 4, 6, 6}},
        {"whole bytes, proportional", true, true, 0, {'A'}, {6, 13, 7, 6, 3, 6, 11, 3, 5, 4, 6, 6}},
        // a second row comes back to the row's start after the width test
        {"whole bytes, two rows", true, false, 0, {'A'}, {6, 13, 6, 3, 6, 11, 3, 5, 4, 11, 3, 5, 4, 6, 6}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.opaque ? ", two-colour" : ", transparent"));
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{c.proportional, 8, 1, c.height, {{'A', 8, std::vector<uint8_t>(c.height, 0xA5)}}});
        m.poke_word(FONT, 8, uint16_t(c.x));
        m.poke_word(FONT, 10, 3);
        write_text(m, c.text);
        EntryCharge charge;
        ASSERT_TRUE(
            m.call(c.opaque ? Rid::gfx_draw_text_alt_at_cursor_cga : Rid::gfx_draw_text_at_cursor_cga, {TEXT}).returned);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + 3, all.end()), c.blocks);
    }
}

TEST(CgaText, LineBreaksMissingGlyphsAndTheCursor) {
    for (bool opaque : {false, true}) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        const std::vector<uint8_t> a = {0xFF, 0x81, 0xFF};
        write_font(m, Font{false, 8, 1, 3, {{'A', 0, a}}});
        write_text(m, {'A', 0x0D, 'A', 0x0A, 'A', 'z', 'A'});
        Image want = snapshot(m, SCREEN);
        for (auto [x, y] : {std::pair{20, 30}, {5, 40}, {5, 50}, {13, 50}})
            model_glyph(want, x, y, a, 1, 8, 3, 0xAAAA, 0x5555, opaque);
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga, {TEXT, int16_t(20), int16_t(30)})
                        .returned);
        expect_picture(m, want, "line breaks");
        EXPECT_EQ(m.word(FONT, 8), 21);
        EXPECT_EQ(m.word(FONT, 10), 50);
        // At the cursor: the next glyph where the last one ended; the empty string changes nothing.
        write_text(m, {'A'});
        model_glyph(want, 21, 50, a, 1, 8, 3, 0xAAAA, 0x5555, opaque);
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_at_cursor_cga : Rid::gfx_draw_text_at_cursor_cga, {TEXT})
                        .returned);
        expect_picture(m, want, "at the cursor");
        write_text(m, {});
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_at_cursor_cga : Rid::gfx_draw_text_at_cursor_cga, {TEXT})
                        .returned);
        EXPECT_TRUE(m.writes().empty());
    }
}

TEST(CgaText, AGlyphFor0DIsDrawnAndHeightZeroDrawsOneRow) {
    for (bool opaque : {false, true}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_font(m, Font{false, 8, 1, 0, {{0x0D, 0, {0xC3}}}});
        write_text(m, {0x0D});
        Image want = snapshot(m, SURFACE);
        model_glyph(want, 6, 4, {0xC3}, 1, 8, 0, 0xAAAA, 0x5555, opaque);
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga, {TEXT, int16_t(6), int16_t(4)})
                        .returned);
        expect_picture(m, want, "0Dh with a glyph");
        EXPECT_EQ(m.word(FONT, 8), 14);
        EXPECT_EQ(m.word(FONT, 10), 4);
    }
}

// A glyph of no width: the transparent drawer and a whole-byte glyph of no
// bytes a row draw nothing; the two-colour drawer otherwise still writes
// its first glyph byte's pixels as its shift's table says: at shift 3 the
// first pixel and the next byte through the byte at 52BAh (past the masks,
// the character entry's first byte), at shifts 1 and 2 a byte through the
// empty mask of no pixels, at shift 0 with a byte a row the whole byte.
// The cursor stays.
TEST(CgaText, AGlyphOfNoWidthWritesWhatItsShiftsTableWrites) {
    constexpr uint8_t AFTER_MASKS = 0x3C;  // any value: one that shows, pixels 1 and 2
    const std::vector<uint8_t> rows = {0xA5, 0x5A};
    struct Case {
        bool opaque, proportional;  // proportional: +12 is 0
        int16_t x;
        std::vector<int> drawn;     // glyph pixels drawn, at x + i; -1 for none
    };
    const Case cases[] = {
        {false, true, 0, {}},         {false, true, 3, {}},
        {true, true, 0, {}},          {true, true, 1, {}},
        {true, true, 2, {}},          {true, true, 3, {0, -1, 2, 3}},
        {true, false, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {true, false, 4, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases)
        for (bool character : {false, true}) {  // the two-colour drawer's string and character entries
            if (character && !c.opaque) continue;
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            m.poke(code_seg(), uint16_t(Cga::cs::text_alt_masks + 1), {AFTER_MASKS});
            write_font(m, Font{c.proportional, 0, uint16_t(c.proportional ? 0 : 1), 2, {{'A', 0, rows}}});
            write_text(m, {'A'});
            m.poke(Cga::dgroup, Cga::ds::text_alt_char, {0, 0});
            Image want = snapshot(m, SURFACE);
            for (int r = 0; r < 2; r++)
                for (size_t i = 0; i < c.drawn.size(); i++) {
                    if (c.drawn[i] < 0) continue;
                    const bool ink = (rows[size_t(r)] >> (7 - c.drawn[i])) & 1;
                    want.set(c.x + int(i), 2 + r, ink ? 2 : 1);
                }
            const CallResult res = character ? m.call(Rid::gfx_draw_char_alt_cga, {uint16_t('A'), c.x, int16_t(2)})
                                   : m.call(c.opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga,
                                            {TEXT, c.x, int16_t(2)});
            ASSERT_TRUE(res.returned);
            const std::string what = std::string(c.opaque ? "opaque" : "transparent") +
                                     (c.proportional ? " proportional" : " fixed") + " x " + std::to_string(c.x) +
                                     (character ? " character" : "");
            expect_picture(m, want, what);
            if (c.drawn.empty() && (!c.opaque || c.x == 0)) {
                EXPECT_FALSE(wrote_into(m, SURFACE)) << what;
            }
            EXPECT_EQ(m.word(FONT, 8), uint16_t(c.x)) << what;
        }
}

TEST(CgaText, TheCharacterEntryDrawsThroughItsBuffer) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    write_font(m, Font{false, 8, 1, 2, {{'Q', 0, {0x99, 0x66}}}});
    m.poke(Cga::dgroup, Cga::ds::text_alt_char, {0, 0});
    Image want = snapshot(m, SURFACE);
    model_glyph(want, 3, 5, {0x99, 0x66}, 1, 8, 2, 0xAAAA, 0x5555, true);
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(Rid::gfx_draw_char_alt_cga, {uint16_t(0x1251), int16_t(3), int16_t(5)});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    expect_picture(m, want, "one character");
    EXPECT_EQ(m.byte(Cga::dgroup, Cga::ds::text_alt_char), 'Q');
    EXPECT_EQ(m.word(FONT, 8), 11);
    // MOV AL,[BP+6] takes the character alone; the word there is read
    // again only as the buffer's address stored over it.
    const uint32_t character = cpu_linear(r.regs.SS, r.regs.SP);
    const auto first = std::find_if(seen.begin(), seen.end(), [&](const ReadSeen& s) { return s.linear == character; });
    ASSERT_NE(first, seen.end());
    EXPECT_EQ(first->width, 1);
}

// Every string entry loads the TextState's segment from its word in the
// caller's DS (MOV DS,[716Ch]), which need not be SS: with another DS the
// glyph comes from the state that DS's word names and the cursor moves
// there; the word of the same offset in SS is not read.
TEST(CgaText, EachEntryTakesTheStatesSegmentThroughTheCallersDs) {
    constexpr uint16_t CALLER_DS = 0x6800, OTHER_STATE = 0x7800;
    const struct {
        Rid id;
        bool positioned, opaque;
    } cases[] = {{Rid::gfx_draw_text_cga, true, false},
                 {Rid::gfx_draw_text_at_cursor_cga, false, false},
                 {Rid::gfx_draw_text_alt_cga, true, true},
                 {Rid::gfx_draw_text_alt_at_cursor_cga, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.id)].name);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_font(m, Font{false, 8, 1, 2, {{'A', 0, {0xC3, 0x3C}}}});
        write_text(m, {'A'});
        m.poke_word(FONT, 8, 4), m.poke_word(FONT, 10, 3);  // the cursor the at-cursor entries start from
        m.poke_word(CALLER_DS, Cga::ds::text_state_seg, FONT);
        m.set_ds_word(Cga::ds::text_state_seg, OTHER_STATE);  // SS's word names a state with no glyphs
        for (int i = 0; i < 11 + 256; i++) m.poke_word(OTHER_STATE, uint16_t(2 * i), 0);
        Image want = snapshot(m, SURFACE);
        model_glyph(want, 4, 3, {0xC3, 0x3C}, 1, 8, 2, 0xAAAA, 0x5555, c.opaque);
        cpu_regs.DS = CALLER_DS;
        const CallResult r = c.positioned ? m.call(c.id, {TEXT, int16_t(4), int16_t(3)}) : m.call(c.id, {TEXT});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DS, CALLER_DS);
        expect_picture(m, want, "through the caller's DS");
        EXPECT_EQ(m.word(FONT, 8), 12) << "the cursor moved in the state DS names";
        EXPECT_EQ(m.word(OTHER_STATE, 8), 0);
    }
}

// The whole-byte path's entry inside a running two-colour body, entered
// after the first glyph byte of the first row was stored.
constexpr int STRING_ARG = 6, BACK = -2, FORE = -4, COLUMN = -6, ROWS = -8, ROW_ENTRY = -10;
void body_then_next_byte() {
    Here<Cga> R{Rid::gfx_draw_text_alt_cga};
    R.enter(10);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.set_word_at(cpu_regs.SS, uint16_t(cpu_regs.BP + STRING_ARG), uint16_t(TEXT + 1));  // past the 'W'
    R.set_local(BACK, 0x5555);
    R.set_local(FORE, 0xFFFF);
    R.set_local(COLUMN, 1);
    R.set_local(ROWS, 2);
    R.set_local(ROW_ENTRY, SURFACE.row_table + 2 * 3);
    cpu_regs.DS = FONT, cpu_regs.ES = SURFACE.seg;
    cpu_regs.SI = GLYPH_DATA;                        // the byte just stored
    cpu_regs.DI = uint16_t(SURFACE.row(3) + 1 + 2);  // after its word
    cpu_regs.CX = 2;
    Cga::fn[size_t(Rid::gfx_draw_text_alt_next_byte_cga)]();
}

TEST(CgaText, TheNextByteEntryGoesOnWithTheRunningBody) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    write_font(m, Font{false, 16, 2, 2, {{'W', 0, {0x0F, 0xF0, 0x3C, 0xC3}}}});
    write_text(m, {'W'});
    m.poke_word(FONT, 8, 4);
    Image want = snapshot(m, SURFACE);
    Image full = want;
    model_glyph(full, 4, 3, {0x0F, 0xF0, 0x3C, 0xC3}, 2, 16, 2, 0xFFFF, 0x5555, true);
    for (int x = 12; x < 20; x++) want.set(x, 3, full.get(x, 3));  // the first row's second byte
    for (int x = 4; x < 20; x++) want.set(x, 4, full.get(x, 4));
    m.install(Rid::gfx_draw_text_alt_cga, body_then_next_byte);
    PollTrail trail(m.traces, [&m] { return long(m.word(FONT, 8)); });
    ASSERT_TRUE(m.call(Rid::gfx_draw_text_alt_cga, {TEXT, int16_t(4), int16_t(3)}).returned);
    expect_picture(m, want, "next byte entry");
    EXPECT_EQ(m.word(FONT, 8), 20);
    // The byte loop's back edge, the row loop's, the byte loop's, then the
    // character loop's once the cursor has moved past the glyph.
    std::vector<std::pair<uint16_t, long>> polls;
    for (const PollTrail::Poll& q : trail.polls) polls.push_back({uint16_t(q.regs.SI - GLYPH_DATA), q.seen});
    EXPECT_EQ(polls, (std::vector<std::pair<uint16_t, long>>{{1, 4}, {2, 4}, {3, 4}, {4, 20}}));
    ASSERT_EQ(trail.polls.size(), 4u);
    EXPECT_EQ(trail.polls[3].target, 0x532D);  // at the character loop's head, as the body's own back edge
    // Its own identity once, on entry, though the three bytes after it pass
    // 53E4 again.
    const uint32_t own = Here<Cga>::id_of(Rid::gfx_draw_text_alt_next_byte_cga);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), own), 1);
}

TEST(CgaText, ScreenAccessesAreTheGames) {
    struct Case {
        bool opaque;
        int16_t x;
        uint8_t width;
        uint32_t accesses;  // one row
    };
    const Case cases[] = {
        {true, 0, 5, 1 + 2},      // a byte stored, one merged
        {true, 0, 4, 1 + 2},      // the byte past the box rewritten unchanged
        {true, 0, 16, 2 + 2},     // two word stores
        {true, 1, 7, 2 + 1},      // merged, stored, the third untouched
        {true, 1, 1, 2},
        {true, 3, 1, 2 + 2},
        {false, 0, 8, 2 + 2},     // a word read and written
        {false, 2, 8, 3 * 4},     // two read-modify-writes for each of three bytes
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{true, 0, 0, 1, {{'A', c.width, {0xA5, 0x5A}}}});
        write_text(m, {'A'});
        ScreenAccesses accesses;
        ASSERT_TRUE(m.call(c.opaque ? Rid::gfx_draw_text_alt_cga : Rid::gfx_draw_text_cga, {TEXT, c.x, int16_t(9)})
                        .returned);
        EXPECT_EQ(accesses.count, c.accesses) << c.opaque << " x " << c.x << " width " << int(c.width);
    }
}

// Where both drawers take the timer, seen by the glyph pointer SI at each
// poll: the row loop's back edge after each row but the last (its count
// is tested after the row), then the string loop's after the glyph.
TEST(CgaText, TheRowLoopPollsWhileRowsAreLeft) {
    for (bool opaque : {false, true}) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{false, 8, 1, 3, {{'A', 0, {0xFF, 0x81, 0xFF}}}});
        write_text(m, {'A'});
        m.poke_word(FONT, 8, 21), m.poke_word(FONT, 10, 30);  // the cursor, off a byte's start
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_at_cursor_cga : Rid::gfx_draw_text_at_cursor_cga, {TEXT}).returned);
        const std::vector<uint16_t> seen = trail.reg(&RegisterBlock::SI);
        EXPECT_EQ(seen, (std::vector<uint16_t>{GLYPH_DATA + 1, GLYPH_DATA + 2, GLYPH_DATA + 3})) << opaque;
    }
}

// The two-colour body's string loop goes back to its character step (532Dh)
// after a glyph, a line break or a character without a glyph, and each
// character's first block (the string's 0 too) is charged there. Glyphs of
// one byte and one row poll nowhere else.
TEST(CgaText, TheTwoColourStringLoopPollsAtItsCharacterStep) {
    const Rid entries[] = {Rid::gfx_draw_text_alt_cga, Rid::gfx_draw_text_alt_at_cursor_cga, Rid::gfx_draw_char_alt_cga};
    for (Rid id : entries) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_font(m, Font{false, 8, 1, 1, {{'A', 0, {0xC3}}}});
        write_text(m, {'A', 0x0D, 'z', 'A'});
        m.poke_word(FONT, 8, 20), m.poke_word(FONT, 10, 30);
        PollTrail trail(m.traces);
        EntryCharge charge;
        const bool returned = id == Rid::gfx_draw_char_alt_cga ? m.call(id, {uint16_t('A'), int16_t(20), int16_t(30)}).returned
                              : id == Rid::gfx_draw_text_alt_cga ? m.call(id, {TEXT, int16_t(20), int16_t(30)}).returned
                                                                 : m.call(id, {TEXT}).returned;
        ASSERT_TRUE(returned);
        std::vector<uint16_t> got;
        for (const PollTrail::Poll& p : trail.polls) got.push_back(p.target);
        const size_t chars = id == Rid::gfx_draw_char_alt_cga ? 1 : 4;
        EXPECT_EQ(got, std::vector<uint16_t>(chars, 0x532D)) << Cga::addr[size_t(id)].name;
        const std::vector<uint16_t> at = charge.offsets();
        EXPECT_EQ(std::count(at.begin(), at.end(), 0x532D), std::ptrdiff_t(chars + 1)) << Cga::addr[size_t(id)].name;
    }
}

}  // namespace JABWELL_TEST_ID
