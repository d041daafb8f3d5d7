// The Tandy text drawers against a per-pixel reference, in a fixed-width and
// a proportional synthetic font: transparent and opaque, odd and even x, the
// cursor after the last glyph, line breaks, the at-cursor and one-character
// entries, and the measured width against the cursor's advance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/read_log.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t FONT = 0x6000;                   // the font block's segment, the test's own
constexpr uint16_t TEXT = 0x0600, SAVED = 0x0680;   // the test's own places in the data segment
constexpr uint16_t FORE = 3, BACK = 12;
// Pattern words with four different nibbles, to show the position in the group.
constexpr uint16_t FORE_PATTERN = 0x3A7C, BACK_PATTERN = 0xC5E1;
constexpr uint16_t HEIGHT = 5, LINE = 7, MARGIN = 4;

struct Glyph {
    uint8_t code, width;
};
const std::vector<Glyph> PROPORTIONAL = {{'A', 6}, {'B', 5}, {'C', 8}, {'D', 11}};
constexpr uint8_t FIXED_WIDTH = 6;

// Bits of row r, byte k of a glyph: set beyond the width too.
uint8_t glyph_bits(uint8_t code, int r, int k) { return uint8_t((code * 29 + r * 71 + k * 13) ^ 0x5A); }

struct Font {
    bool proportional;
    uint16_t row_bytes(uint8_t w) const { return proportional ? uint16_t((w + 7) / 8) : 1; }
    // 0: no glyph.
    uint8_t width(uint8_t code) const {
        for (const Glyph& g : PROPORTIONAL)
            if (g.code == code) return proportional ? g.width : FIXED_WIDTH;
        return 0;
    }
};

void build_font(M& m, const Font& f, uint16_t height = HEIGHT) {
    for (uint16_t off = 0; off < 22 + 512; off += 2) m.poke_word(FONT, off, 0);
    const uint16_t state[11] = {FORE, BACK, MARGIN, 0, 0, 0, 1, height, FIXED_WIDTH, LINE, uint16_t(f.proportional)};
    for (int i = 0; i < 11; i++) m.poke_word(FONT, uint16_t(2 * i), state[i]);
    uint16_t at = 0x300;
    for (const Glyph& g : PROPORTIONAL) {
        m.poke_word(FONT, uint16_t(22 + 2 * g.code), at);
        const uint8_t w = f.width(g.code);
        if (f.proportional) m.poke(FONT, at++, {w});
        for (int r = 0; r < std::max<int>(height, 1); r++)
            for (int k = 0; k < f.row_bytes(w); k++) m.poke(FONT, at++, {glyph_bits(g.code, r, k)});
    }
    m.set_ds_word(ds::text_state_seg, FONT);
    m.set_ds_word(uint16_t(ds::text_pattern_table + 2 * FORE), FORE_PATTERN);
    m.set_ds_word(uint16_t(ds::text_opaque_pattern_table + 2 * FORE), FORE_PATTERN);
    m.set_ds_word(uint16_t(ds::text_opaque_pattern_table + 2 * BACK), BACK_PATTERN);
}

uint8_t nibble(uint16_t p, int i) { return uint8_t(p >> (12 - 4 * (i & 3)) & 0x0F); }

// The drawers' rules pixel by pixel; returns the cursor x after the text.
int reference_text(Picture& p, const Font& f, const std::string& s, int x, int y, bool opaque, uint16_t height = HEIGHT) {
    for (unsigned char c : s) {
        const uint8_t w = f.width(c);
        if (w == 0) {
            if (c == 13 || c == 10) x = MARGIN, y += LINE;
            continue;
        }
        const int bytes = f.row_bytes(w);
        const bool whole = !opaque || (x % 2 == 0 && w % 2 == 0);
        const int pixels = whole ? 8 * bytes : w;
        for (int r = 0; r < std::max<int>(height, 1); r++)
            for (int i = 0; i < pixels; i++) {
                const bool bit = glyph_bits(c, r, i / 8) >> (7 - i % 8) & 1;
                if (bit) p.set(x + i, y + r, nibble(FORE_PATTERN, i));
                else if (opaque) p.set(x + i, y + r, nibble(BACK_PATTERN, i));
            }
        x += w;
    }
    return x;
}

struct Machine {
    M m;
    Machine(const Font& f, uint16_t height = HEIGHT) {
        tandy_card(m);
        write_tables(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        build_font(m, f, height);
    }
    uint16_t cursor_x() const { return m.word(FONT, 8); }
    uint16_t cursor_y() const { return m.word(FONT, 10); }
};

TEST(TandyText, ColoursAreMaskedToSixteen) {
    M m;
    build_font(m, Font{true});
    CallResult r = m.call(Rid::gfx_set_text_colors_tandy, {17, 255});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.word(FONT, 0), 1);
    EXPECT_EQ(m.word(FONT, 2), 15);
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(r.regs.ES, FONT);
}

TEST(TandyText, BothDrawersInBothFontsAtOddAndEvenX) {
    const std::string text = "AB\x01" "CD";  // \x01 has no glyph and moves nothing
    for (bool proportional : {false, true})
        for (bool opaque : {false, true})
            for (int16_t x : {int16_t(10), int16_t(11)}) {
                const Font f{proportional};
                Machine t(f);
                Picture want = snapshot(SCREEN);
                const int end = reference_text(want, f, text, x, 20, opaque);
                t.m.poke_text(Tandy::dgroup, TEXT, text.c_str());
                const Rid id = opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy;
                CallResult r = t.m.call(id, {TEXT, x, 20});
                ASSERT_TRUE(r.returned);
                const std::string what = std::string(opaque ? "opaque" : "transparent") + (proportional ? " proportional" : " fixed") +
                                         " x " + std::to_string(x);
                expect_picture(want, what);
                EXPECT_EQ(t.cursor_x(), end) << what;
                EXPECT_EQ(t.cursor_y(), 20) << what;
                EXPECT_EQ(r.regs.DS, Tandy::dgroup);
                // The measured width is the cursor's advance.
                EXPECT_EQ(t.m.call(Rid::surf_text_width, {TEXT}).regs.AX, end - x) << what;
                if (x == 11 && proportional) save_png(want, opaque ? "text_opaque" : "text");
            }
}

// Where the string drawer takes the timer, seen by the glyph pointer SI at
// each poll: the glyph byte loop's back edge inside a row (SI still at the
// row), the row loop's (SI at the next row), the string loop's after the
// glyph. One proportional glyph of 11 pixels: two glyph bytes a row.
TEST(TandyText, PollsAfterEveryGlyphByteButARowsLast) {
    for (bool opaque : {false, true}) {
        const Font f{true};
        Machine t(f);
        t.m.poke_text(Tandy::dgroup, TEXT, "D");
        PollTrail trail(t.m.traces);
        ASSERT_TRUE(t.m.call(opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, 10, 20}).returned);
        const std::vector<uint16_t> seen = trail.reg(&RegisterBlock::SI);
        const uint16_t rows = uint16_t(t.m.word(FONT, 22 + 2 * 'D') + 1);  // after the width byte
        std::vector<uint16_t> want;
        for (uint16_t r = 0; r < HEIGHT; r++) {
            want.push_back(uint16_t(rows + 2 * r));
            if (r + 1 < HEIGHT) want.push_back(uint16_t(rows + 2 * (r + 1)));
        }
        want.push_back(uint16_t(rows + 2 * HEIGHT));
        EXPECT_EQ(seen, want) << opaque;
    }
}

// On a byte boundary each glyph byte's two groups of four pixels are
// written as two words: a write watch on a group's second byte sees words
// at the group's first byte only.
std::vector<uint32_t>* watched_writes = nullptr;
void note_write(uint32_t linear, uint16_t) { watched_writes->push_back(linear); }

// The opaque body's string loop jumps back to its character step (50D0h)
// after each character, drawn, a line break or one without a glyph, and
// each character's first block (the string's 0 too) is charged there.
// Glyphs of one byte and one row poll nowhere else.
TEST(TandyText, TheOpaqueStringLoopPollsAtItsCharacterStep) {
    const Rid entries[] = {Rid::gfx_draw_text_alt_tandy, Rid::gfx_draw_text_alt_at_cursor_tandy, Rid::gfx_draw_char_alt_tandy};
    for (Rid id : entries) {
        Machine t(Font{false}, 1);
        t.m.poke_text(Tandy::dgroup, TEXT, "A\rzB");
        PollTrail trail(t.m.traces);
        EntryCharge charge;
        const bool returned = id == Rid::gfx_draw_char_alt_tandy ? t.m.call(id, {uint16_t('A'), 10, 20}).returned
                              : id == Rid::gfx_draw_text_alt_tandy ? t.m.call(id, {TEXT, 10, 20}).returned
                                                                   : t.m.call(id, {TEXT}).returned;
        ASSERT_TRUE(returned);
        const size_t chars = id == Rid::gfx_draw_char_alt_tandy ? 1 : 4;
        std::vector<uint16_t> got;
        for (const PollTrail::Poll& p : trail.polls) got.push_back(p.target);
        EXPECT_EQ(got, std::vector<uint16_t>(chars, 0x50D0)) << Tandy::addr[size_t(id)].name;
        const std::vector<uint16_t> at = charge.offsets();
        EXPECT_EQ(std::count(at.begin(), at.end(), 0x50D0), std::ptrdiff_t(chars + 1)) << Tandy::addr[size_t(id)].name;
    }
}

TEST(TandyText, AlignedGlyphBytesAreWrittenAsWords) {
    for (bool opaque : {false, true}) {
        const Font f{true};
        Machine t(f);
        t.m.poke_text(Tandy::dgroup, TEXT, "C");  // 8 pixels: one glyph byte a row
        // The screen's second byte of the first group, pixels 12 and 13 of row 20, as the mapping places it.
        const uint16_t off = uint16_t(SCREEN.row(20) + 10 / 2 + 1);
        const uint8_t old = cpu_read_byte(SCREEN.seg, off);
        std::vector<uint8_t> copy(cpu_memory, cpu_memory + MEMORY_SIZE);
        cpu_write_byte(SCREEN.seg, off, uint8_t(old ^ 0xFF));
        uint32_t linear = 0;
        for (uint32_t i = 0; i < MEMORY_SIZE; i++)
            if (cpu_memory[i] != copy[i]) linear = i;
        cpu_write_byte(SCREEN.seg, off, old);
        ASSERT_NE(linear, 0u);
        std::vector<uint32_t> seen;
        watched_writes = &seen;
        cpu_write_watch_hook = note_write;
        cpu_set_write_watch(linear);
        const bool returned = t.m.call(opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, 10, 20}).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(returned);
        EXPECT_EQ(seen, std::vector<uint32_t>{linear - 1}) << opaque;
    }
}

// The opaque drawer's screen accesses in one glyph row, reads and writes
// alike (a word counts twice): whole bytes are written where both of their
// nibbles change, and a byte is read back only where a single nibble is
// written, at the ends of a row and around each group of four from an odd
// x (its first and fourth pixels; the fourth and the next group's first
// share a byte, each read back on its own).
uint32_t screen_accesses = 0;
uint32_t count_screen_access() { return ++screen_accesses, 0u; }

TEST(TandyText, TheOpaqueDrawerReadsBackOnlySingleNibbles) {
    struct Case {
        char glyph;
        int16_t x;
        uint32_t accesses;
    };
    const Case cases[] = {
        {'A', 10, 2 + 2},               // 6 pixels, whole glyph bytes: two words
        {'B', 10, 2 + 2},               // 5: a word, then the fifth pixel's nibble
        {'D', 10, 2 + 2 + 1 + 2},       // 11: two words, a byte and the eleventh pixel's nibble
        {'C', 11, 2 + 1 + 2 + 2 + 1 + 2},
        {'A', 11, 2 + 1 + 2 + 2 + 2},   // the second group's second pixel alone in its byte
        {'B', 11, 2 + 1 + 2 + 2},
        {'D', 11, 2 + 1 + 2 + 2 + 1 + 2 + 2 + 1},
    };
    // The body's three entries: a string at (x, y), at the cursor, one character.
    const Rid entries[] = {Rid::gfx_draw_text_alt_tandy, Rid::gfx_draw_text_alt_at_cursor_tandy, Rid::gfx_draw_char_alt_tandy};
    for (const Case& c : cases)
        for (Rid id : entries) {
            const Font f{true};
            Machine t(f, 1);
            const char text[2] = {c.glyph, 0};
            t.m.poke_text(Tandy::dgroup, TEXT, text);
            t.m.poke_word(FONT, 8, uint16_t(c.x)), t.m.poke_word(FONT, 10, 20);
            screen_accesses = 0;
            cpu_cga_wait = 1;
            cpu_wait_state_hook = count_screen_access;
            const bool returned = id == Rid::gfx_draw_char_alt_tandy ? t.m.call(id, {uint16_t(c.glyph), c.x, 20}).returned
                                  : id == Rid::gfx_draw_text_alt_tandy ? t.m.call(id, {TEXT, c.x, 20}).returned
                                                                       : t.m.call(id, {TEXT}).returned;
            cpu_wait_state_hook = nullptr;
            cpu_cga_wait = 0;
            ASSERT_TRUE(returned);
            EXPECT_EQ(screen_accesses, c.accesses) << Tandy::addr[size_t(id)].name << ": " << c.glyph << " at " << c.x;
        }
}

// The transparent drawer from an odd x works each group of four as three
// screen bytes from its first pixel's: the middle byte, then the first,
// then the third (the next group's first), each ANDed with its keep and
// ORed with its ink in place, one read for each. An 8-pixel glyph row at
// x 3 and at x 5 of a small buffer, through both entries with a position:
// the row's bytes read, by their offset from the first pixel's byte.
TEST(TandyText, TheTransparentDrawerFromAnOddXWorksThreeBytesAGroup) {
    const std::vector<int> want = {1, 1, 0, 0, 2, 2, 3, 3, 2, 2, 4, 4};
    for (const int16_t x : {int16_t(3), int16_t(5)})
        for (const Rid id : {Rid::gfx_draw_text_tandy, Rid::gfx_draw_text_at_cursor_tandy}) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(id)].name) + " at x " + std::to_string(x));
            M m;
            tandy_card(m);
            write_tables(m);
            paint_ground(SMALL);
            select(m, SMALL);
            const Font f{true};
            build_font(m, f, 1);
            m.poke_text(Tandy::dgroup, TEXT, "C");
            m.poke_word(FONT, 8, uint16_t(x)), m.poke_word(FONT, 10, 2);
            Picture expected = snapshot(SMALL);
            reference_text(expected, f, "C", x, 2, false, 1);
            const uint32_t first = cpu_linear(SMALL.seg, uint16_t(SMALL.row(2) + x / 2));
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = id == Rid::gfx_draw_text_tandy ? m.call(id, {TEXT, x, 2}) : m.call(id, {TEXT});
                seen = log.within(first - 1, first + 8);
            }
            ASSERT_TRUE(r.returned);
            std::vector<int> got;
            for (const ReadSeen& s : seen) got.push_back(int(s.linear) - int(first));
            EXPECT_EQ(got, want);
            EXPECT_EQ(first_difference(snapshot(SMALL), expected), -1);
        }
}

TEST(TandyText, LineBreaksAndTheCursorEntriesContinueTheText) {
    for (bool opaque : {false, true}) {
        const Font f{true};
        Machine t(f);
        Picture want = snapshot(SCREEN);
        int x = reference_text(want, f, "AB", 30, 40, opaque);
        x = reference_text(want, f, "C", x, 40, opaque);
        reference_text(want, f, "\r\nD\nA", x, 40, opaque);
        t.m.poke_text(Tandy::dgroup, TEXT, "AB");
        const Rid from_xy = opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy;
        const Rid at_cursor = opaque ? Rid::gfx_draw_text_alt_at_cursor_tandy : Rid::gfx_draw_text_at_cursor_tandy;
        ASSERT_TRUE(t.m.call(from_xy, {TEXT, 30, 40}).returned);
        t.m.poke_text(Tandy::dgroup, TEXT, "C");
        ASSERT_TRUE(t.m.call(at_cursor, {TEXT}).returned);
        t.m.poke_text(Tandy::dgroup, TEXT, "\r\nD\nA");
        ASSERT_TRUE(t.m.call(at_cursor, {TEXT}).returned);
        expect_picture(want, opaque ? "opaque" : "transparent");
        // CR and LF each a whole line; then D from the margin, LF, A from the margin.
        EXPECT_EQ(t.cursor_x(), MARGIN + 6);
        EXPECT_EQ(t.cursor_y(), 40 + 3 * LINE);
    }
}

// Each string entry loads the font block's segment with MOV DS,[7180h]
// through the DS it is entered with (four bytes between its frame and the
// set-up 13 bytes past the at-cursor entries), whose word there names the
// font; the word at SS:7180h names another block, with no glyphs. DS is the
// caller's again at the return.
TEST(TandyText, EachStringEntryLoadsTheFontSegmentThroughDs) {
    constexpr uint16_t CALLER_DS = 0x5000, EMPTY_FONT = 0x6800;
    for (const Rid id : {Rid::gfx_draw_text_tandy, Rid::gfx_draw_text_at_cursor_tandy, Rid::gfx_draw_text_alt_tandy,
                         Rid::gfx_draw_text_alt_at_cursor_tandy}) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        const Font f{true};
        Machine t(f);
        for (uint16_t off = 0; off < 22 + 512; off += 2) t.m.poke_word(EMPTY_FONT, off, 0);
        t.m.set_ds_word(ds::text_state_seg, EMPTY_FONT);
        t.m.poke_word(CALLER_DS, ds::text_state_seg, FONT);
        t.m.poke_word(FONT, 8, 30);
        t.m.poke_word(FONT, 10, 40);
        t.m.poke_text(Tandy::dgroup, TEXT, "AB");
        const bool opaque = id == Rid::gfx_draw_text_alt_tandy || id == Rid::gfx_draw_text_alt_at_cursor_tandy;
        Picture want = snapshot(SCREEN);
        reference_text(want, f, "AB", 30, 40, opaque);
        cpu_regs.DS = CALLER_DS;
        CallResult r;
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            r = t.m.call(id, {TEXT, 30, 40});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DS, CALLER_DS);
        const auto read = [&](uint16_t seg) {
            return std::count(seen.begin(), seen.end(), ReadSeen{cpu_linear(seg, ds::text_state_seg), 2});
        };
        EXPECT_EQ(read(CALLER_DS), 1);
        EXPECT_EQ(read(Tandy::dgroup), 0);
        expect_picture(want, "drawn with the font DS names");
        EXPECT_EQ(t.cursor_x(), 30 + 6 + 5);
    }
}

TEST(TandyText, EmptyStringsAndTheOneCharacterEntry) {
    const Font f{true};
    Machine t(f);
    Picture before = snapshot(SCREEN);
    t.m.poke_text(Tandy::dgroup, TEXT, "");
    ASSERT_TRUE(t.m.call(Rid::gfx_draw_text_tandy, {TEXT, 50, 60}).returned);
    EXPECT_EQ(t.cursor_x(), 50);
    EXPECT_EQ(t.cursor_y(), 60);
    ASSERT_TRUE(t.m.call(Rid::gfx_draw_text_at_cursor_tandy, {TEXT}).returned);
    EXPECT_EQ(t.cursor_x(), 50);
    t.m.set_ds_word(ds::text_char_buffer, 0xEE00);  // the byte after the character stays
    ASSERT_TRUE(t.m.call(Rid::gfx_draw_char_alt_tandy, {0x4100 | 0, 70, 80}).returned);
    EXPECT_EQ(t.cursor_x(), 70);
    EXPECT_EQ(t.cursor_y(), 80);
    expect_picture(before, "nothing drawn");

    // One character: 'C' at (71, 80), opaque; the byte after the buffer is not written.
    t.m.set_ds_word(ds::text_char_buffer, 0x0000);
    Picture want = snapshot(SCREEN);
    reference_text(want, f, "C", 71, 80, true);
    ASSERT_TRUE(t.m.call(Rid::gfx_draw_char_alt_tandy, {0x1243, 71, 80}).returned);
    expect_picture(want, "one character");
    EXPECT_EQ(t.m.ds_word(ds::text_char_buffer), 0x0043);
    EXPECT_EQ(t.cursor_x(), 79);
}

// Each entry charges its own instructions before the shared set-up: the
// frame's six, the character's three, DS's load, the cursor's four and the
// jump; the cursor entries run on into the set-up, which the opaque
// drawer's three entries share from 50AE and the transparent drawer's two
// from 4927 (the at-cursor entry's 13 bytes of prologue past 491A, as 50AE
// lies past 50A1). The set-up is CLD, ES's load and four for each pattern
// word: two in the opaque drawer, one in the transparent. Every one ends in
// POP DI, SI, DS; MOV SP,BP; POP BP; RETF, a run of six.
TEST(TandyText, EachEntryChargesItsOwnInstructions) {
    struct Case {
        Rid rid;
        int args;
        uint32_t want;
        uint16_t set_up;  // 0: at the entry
        uint64_t set_up_charge;
    };
    const Case cases[] = {{Rid::gfx_draw_char_alt_tandy, 3, 15, 0x50AE, 10},
                          {Rid::gfx_draw_text_alt_tandy, 3, 12, 0x50AE, 10},
                          {Rid::gfx_draw_text_alt_at_cursor_tandy, 1, 7, 0x50AE, 10},
                          {Rid::gfx_draw_text_tandy, 3, 12, 0x4927, 6},
                          {Rid::gfx_draw_text_at_cursor_tandy, 1, 7, 0x4927, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.rid)].name);
        Machine t(Font{true});
        t.m.poke_text(Tandy::dgroup, TEXT, "");
        EntryCharge charge;
        const uint16_t first = c.rid == Rid::gfx_draw_char_alt_tandy ? 0 : TEXT;
        ASSERT_TRUE((c.args == 3 ? t.m.call(c.rid, {first, 50, 60}) : t.m.call(c.rid, {first})).returned);
        EXPECT_EQ(charge.cycles(), c.want);
        EXPECT_EQ(charge.charges().back(), 6u) << "the exit";
        ASSERT_GE(charge.offsets().size(), 3u);
        EXPECT_EQ(charge.offsets()[1], c.set_up ? c.set_up : Tandy::addr[size_t(c.rid)].off);
        EXPECT_EQ(charge.charges()[1], c.set_up_charge) << "the set-up";
    }
}

// The set-up looks up the pattern words by the state's colours: the opaque
// drawer PF by the foreground (+0) and PB by the background (+2) in its
// table, the transparent drawer its one word P by the foreground alone.
// Letters: f g the state's colour words, P Q the transparent table's words
// of those colours, F G the opaque table's.
TEST(TandyText, TheSetUpLooksUpOnlyItsDrawersPatternWords) {
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        Machine t(Font{true});
        t.m.poke_text(Tandy::dgroup, TEXT, "");
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(t.m.call(opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, 10, 20}).returned);
            const uint32_t dg = cpu_linear(Tandy::dgroup, 0);
            const std::pair<uint32_t, char> names[] = {
                {cpu_linear(FONT, 0), 'f'},
                {cpu_linear(FONT, 2), 'g'},
                {dg + ds::text_pattern_table + 2 * FORE, 'P'},
                {dg + ds::text_pattern_table + 2 * BACK, 'Q'},
                {dg + ds::text_opaque_pattern_table + 2 * FORE, 'F'},
                {dg + ds::text_opaque_pattern_table + 2 * BACK, 'G'},
            };
            for (const ReadSeen& r : log.all())
                for (const auto& [at, k] : names)
                    if (r.linear == at) got += k;
        }
        EXPECT_EQ(got, opaque ? "fFgG" : "fP");
    }
}

// Each character's step reads the byte and tests it; one that is not the
// string's 0 then steps the pointer and looks up its glyph. A character
// without a glyph runs its compares with 0Dh and 0Ah and the jump back to
// the character step, a carriage return only the first compare and its
// jump; a line break its two stores on top.
TEST(TandyText, ACharacterWithoutAGlyphChargesItsTests) {
    struct Case {
        const char* text;
        std::vector<uint64_t> want;  // the blocks from the set-up on
    };
    const Case cases[] = {{"", {10, 4, 6}}, {"Z", {10, 4, 7, 4, 4, 6}}, {"\r", {10, 4, 7, 2, 6, 4, 6}}, {"\n", {10, 4, 7, 4, 6, 4, 6}}};
    for (bool opaque : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(opaque ? "opaque " : "transparent ") + std::to_string(std::strlen(c.text)));
            Machine t(Font{true});
            t.m.poke_text(Tandy::dgroup, TEXT, c.text);
            EntryCharge charge;
            ASSERT_TRUE(t.m.call(opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, 50, 60}).returned);
            const std::vector<uint64_t> all = charge.charges();
            ASSERT_FALSE(all.empty());
            std::vector<uint64_t> want = c.want;
            if (!opaque) want[0] = 6;  // the transparent set-up's one pattern word
            EXPECT_EQ(std::vector<uint64_t>(all.begin() + 1, all.end()), want);
        }
}

// A fixed glyph's rows, one then two, drawn with its width and bytes a row
// as the case gives: what the second row adds is the row's own stretches
// (DI from the row table and the column, the row's count; the row pointer's
// step, DEC and JG) and each glyph byte's instructions on the row's path:
// whole bytes on a byte boundary, the opaque drawer's exact row from an
// even x by the pixels left before each half, and the nibble-shifted rows
// from an odd x.
TEST(TandyText, EachGlyphRowChargesItsBytesByTheirPath) {
    struct Case {
        bool opaque;
        int16_t x;
        uint16_t width, bytes;
        uint64_t per_row;
    };
    const Case cases[] = {
        {false, 10, 16, 2, 7 + 2 * 30},
        {false, 11, 16, 2, 7 + 2 * 60},
        {true, 10, 16, 2, 7 + 2 * 28},
        {true, 10, 11, 2, 7 + (5 + 14 + 14 + 1) + (5 + 19)},  // 11 pixels: 4, 4, then 3
        {true, 10, 5, 1, 7 + (5 + 14 + 19)},                  // 4, then 1
        {true, 11, 11, 2, 7 + (5 + 31 + 31 + 1) + (5 + 24)},  // from an odd x: 4, 4, then 3
        {true, 11, 6, 1, 7 + (5 + 31 + 26)},                  // 4, then 2
        {true, 11, 1, 1, 7 + (5 + 19)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opaque ? "opaque" : "transparent") + " at x " + std::to_string(c.x) + ", " +
                     std::to_string(c.width) + " wide");
        uint64_t cycles[2];
        for (uint16_t h : {1, 2}) {
            Machine t(Font{false}, h);
            t.m.poke_word(FONT, 12, c.bytes);
            t.m.poke_word(FONT, 16, c.width);
            t.m.poke_text(Tandy::dgroup, TEXT, "A");
            EntryCharge charge;
            ASSERT_TRUE(t.m.call(c.opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, c.x, 20})
                            .returned);
            const std::vector<uint64_t> all = charge.charges();
            cycles[h - 1] = std::accumulate(all.begin(), all.end(), uint64_t(0));
        }
        EXPECT_EQ(cycles[1] - cycles[0], c.per_row);
    }
}

// The frame words each glyph row reads, in their order: the row entry and
// the column (MOV BX,[BP-8]; MOV DI,CS:[BX]; ADD DI,[BP-6]), each half's
// foreground pattern (MOV AX,[BP-4]) and the opaque drawer's background
// pattern (AND BX,[BP-2]) after it, then the entry's step (ADD [BP-8],2).
// Nothing reads them between the set-up's stores and the first row. One
// glyph of two rows; r the row entry, c the column, f and b the patterns.
TEST(TandyText, EachRowReadsItsEntryColumnAndPatternsFromTheFrame) {
    struct Case {
        bool opaque;
        int16_t x;
        uint16_t width, bytes;
        const char* row;
    };
    const Case cases[] = {
        {false, 10, 16, 2, "rcffffr"},      // whole bytes
        {false, 11, 16, 2, "rcffffr"},      // nibble by nibble
        {true, 10, 16, 2, "rcfbfbfbfbr"},   // whole bytes
        {true, 10, 11, 2, "rcfbfbfbr"},     // exact: 4, 4, then 3
        {true, 11, 6, 1, "rcfbfbr"},        // from an odd x: 4, then 2
        {true, 11, 1, 1, "rcfbr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opaque ? "opaque" : "transparent") + " at x " + std::to_string(c.x) + ", " +
                     std::to_string(c.width) + " wide");
        Machine t(Font{false}, 2);
        t.m.poke_word(FONT, 12, c.bytes);
        t.m.poke_word(FONT, 16, c.width);
        t.m.poke_text(Tandy::dgroup, TEXT, "A");
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = t.m.call(c.opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, c.x, 20});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
        EXPECT_EQ(read_letters(seen, bp, {{-2, 'b'}, {-4, 'f'}, {-6, 'c'}, {-8, 'r'}}), std::string(c.row) + c.row);
    }
}

// The text state words a glyph reads, in their order: the cursor x, the
// proportional flag, the height, the cursor y, the cursor x again for the
// path's test of its bit 0; the width's bit 0 only where
// the opaque drawer's even x tests it; each row's count (the bytes a row
// where it draws whole bytes, else the width); then the cursor's advance,
// x before the width. x, p, h, y, n and w: the words at +8, +20, +14, +10,
// +12 and +16. One glyph of two rows.
TEST(TandyText, EachGlyphReadsItsStateWordsWhereItsStepsDo) {
    struct Case {
        bool opaque, proportional;
        int16_t x;
        uint16_t width, bytes;
        const char* want;
    };
    const Case cases[] = {
        {false, false, 10, 16, 2, "xphyxnnxw"},
        {false, false, 11, 16, 2, "xphyxnnxw"},
        {true, false, 10, 16, 2, "xphyxwnnxw"},  // whole bytes
        {true, false, 10, 11, 2, "xphyxwwwxw"},  // exact
        {true, false, 11, 6, 1, "xphyxwwxw"},    // from an odd x: no test of the width
        {true, true, 10, 11, 2, "xphyxwwwxw"},   // the width byte stored, then tested
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opaque ? "opaque" : "transparent") + (c.proportional ? " proportional" : "") + " at x " +
                     std::to_string(c.x) + ", " + std::to_string(c.width) + " wide");
        Machine t(Font{c.proportional}, 2);
        if (!c.proportional) {
            t.m.poke_word(FONT, 12, c.bytes);
            t.m.poke_word(FONT, 16, c.width);
        }
        t.m.poke_text(Tandy::dgroup, TEXT, c.proportional ? "D" : "A");
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(t.m.call(c.opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, c.x, 20}).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& s : seen)
            for (const auto& [off, name] : {std::pair{8, 'x'}, {10, 'y'}, {12, 'n'}, {14, 'h'}, {16, 'w'}, {20, 'p'}})
                if (s.linear == cpu_linear(FONT, uint16_t(off))) got += name;
        EXPECT_EQ(got, c.want);
    }
}

// The width's reads by their size: from an odd x the opaque drawer takes
// each row's count from the width's low byte alone, where its exact even
// path takes the whole word; the advance adds the word. One glyph of two
// rows: the reads of +16 after the path's choice.
TEST(TandyText, TheOpaqueDrawerFromAnOddXCountsItsRowsByTheWidthsLowByte) {
    struct Case {
        int16_t x;
        uint16_t width;
        std::vector<int> sizes;
    };
    const Case cases[] = {{11, 6, {1, 1, 2}}, {11, 1, {1, 1, 2}}, {10, 11, {2, 2, 2, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + ", " + std::to_string(c.width) + " wide");
        Machine t(Font{false}, 2);
        t.m.poke_word(FONT, 12, 2);
        t.m.poke_word(FONT, 16, c.width);
        t.m.poke_text(Tandy::dgroup, TEXT, "A");
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(t.m.call(Rid::gfx_draw_text_alt_tandy, {TEXT, c.x, 20}).returned);
            seen = log.all();
        }
        std::vector<int> sizes;
        for (const ReadSeen& s : seen)
            if (s.linear == cpu_linear(FONT, 16)) sizes.push_back(s.width);
        EXPECT_EQ(sizes, c.sizes);
    }
}

// One glyph of one row, every stretch from the set-up on: the character
// step's read and look-up; the glyph's set-up (the column, the
// proportional flag's test, the height and the row pointer, x's bit 0 and,
// from an even x, the opaque drawer's test of the width's bit 0); the row,
// its byte and its end; the advance; the string's 0 and the exit.
TEST(TandyText, AGlyphChargesEachStretch) {
    struct Case {
        bool opaque;
        int16_t x;
        uint64_t set_up, byte;
    };
    const Case cases[] = {{false, 10, 13, 30}, {false, 11, 13, 60}, {true, 10, 15, 28}, {true, 11, 13, 5 + 31 + 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opaque ? "opaque" : "transparent") + " at x " + std::to_string(c.x));
        Machine t(Font{false}, 1);
        t.m.poke_text(Tandy::dgroup, TEXT, "A");
        EntryCharge charge;
        ASSERT_TRUE(
            t.m.call(c.opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, c.x, 20}).returned);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + 1, all.end()),
                  (std::vector<uint64_t>{c.opaque ? 10u : 6u, 4, 7, c.set_up, 4, c.byte, 3, 3, 4, 6}));
    }
}

TEST(TandyText, AGlyphHeightOfZeroDrawsOneRow) {
    for (bool opaque : {false, true}) {
        const Font f{false};
        Machine t(f, 0);
        Picture want = snapshot(SCREEN);
        reference_text(want, f, "AB", 9, 30, opaque, 0);
        t.m.poke_text(Tandy::dgroup, TEXT, "AB");
        ASSERT_TRUE(t.m.call(opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, 9, 30}).returned);
        expect_picture(want, opaque ? "opaque" : "transparent");
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

TEST(TandyText, EveryColourTakesItsPatternWords) {
    // Each colour's pattern words: four nibbles that tell the colour and the
    // position; the background the colour's mirror.
    auto pattern = [](uint16_t c) { return uint16_t(c << 12 | ((c + 3) & 15) << 8 | ((c + 7) & 15) << 4 | ((c + 11) & 15)); };
    for (bool opaque : {false, true})
        for (uint16_t fg = 0; fg < 16; fg++)
            for (int16_t x : {int16_t(20), int16_t(21)}) {
                const Font f{true};
                Machine t(f);
                for (uint16_t c = 0; c < 16; c++) {
                    t.m.set_ds_word(uint16_t(ds::text_pattern_table + 2 * c), pattern(c));
                    t.m.set_ds_word(uint16_t(ds::text_opaque_pattern_table + 2 * c), pattern(c));
                }
                ASSERT_TRUE(t.m.call(Rid::gfx_set_text_colors_tandy, {fg, uint16_t(15 - fg)}).returned);
                Picture want = snapshot(SCREEN);
                // The reference's own colours: the words this colour pair gives.
                int cx = x;
                for (unsigned char c : std::string("AD")) {
                    const uint8_t w = f.width(c);
                    const int bytes = f.row_bytes(w);
                    const int pixels = !opaque || (cx % 2 == 0 && w % 2 == 0) ? 8 * bytes : w;
                    for (int r = 0; r < HEIGHT; r++)
                        for (int i = 0; i < pixels; i++) {
                            const bool bit = glyph_bits(c, r, i / 8) >> (7 - i % 8) & 1;
                            if (bit) want.set(cx + i, 50 + r, nibble(pattern(fg), i));
                            else if (opaque) want.set(cx + i, 50 + r, nibble(pattern(uint16_t(15 - fg)), i));
                        }
                    cx += w;
                }
                t.m.poke_text(Tandy::dgroup, TEXT, "AD");
                ASSERT_TRUE(t.m.call(opaque ? Rid::gfx_draw_text_alt_tandy : Rid::gfx_draw_text_tandy, {TEXT, x, 50}).returned);
                expect_picture(want, "colour " + std::to_string(fg) + " x " + std::to_string(x) + (opaque ? " opaque" : ""));
            }
}

}  // namespace JABWELL_TEST_ID
