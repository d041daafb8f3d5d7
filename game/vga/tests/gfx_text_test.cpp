// Text in a fixed-width and a proportional font made here, transparent and
// opaque, against a per-pixel reference that also moves the cursor: line
// breaks, skipped codes, glyphs for control codes, high codes, the cursor
// left for the next call, and the charges of one glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/trace_stamps.h"
#include "game/vga/tests/gfx_blit.h"

namespace JABWELL_TEST_ID {

using namespace gfx_blit;

constexpr uint16_t FONT = 0x7000, TEXT = 0x9000;

struct Glyph {
    uint8_t width;               // proportional fonts only
    std::vector<uint8_t> bytes;  // rows x bytes per row
};
struct Font {
    bool proportional;
    uint16_t row_bytes, height, advance, line_height, margin;
    std::map<uint8_t, Glyph> glyphs;
};

// A fixed font: 1 byte a row, 5 rows, advance 6. Code 0Ah has a glyph (a
// control code drawn as a glyph), 0Dh has none.
Font fixed_font() {
    Font f{false, 1, 5, 6, 7, 1, {}};
    f.glyphs['A'] = {0, {0x70, 0x88, 0xF8, 0x88, 0x88}};
    f.glyphs['B'] = {0, {0xF0, 0x88, 0xF0, 0x88, 0xF1}};
    f.glyphs[0x0A] = {0, {0xFF, 0x00, 0xFF, 0x00, 0xFF}};
    f.glyphs[0x85] = {0, {0x81, 0x42, 0x24, 0x18, 0x24}};
    return f;
}
// A proportional font: widths 3, 10 (two bytes a row) and 0, 4 rows.
Font proportional_font() {
    Font f{true, 0, 4, 0, 5, 2, {}};
    f.glyphs['i'] = {3, {0x40, 0x00, 0x40, 0xE0}};
    f.glyphs['W'] = {10, {0x80, 0x40, 0x88, 0x40, 0x55, 0x40, 0x22, 0x80}};
    f.glyphs['.'] = {0, {0x80, 0x00, 0x00, 0x80}};
    return f;
}

void write_font(M& m, const Font& f, uint8_t ink, uint8_t paper, int16_t x, int16_t y) {
    const uint16_t state[11] = {uint16_t(0x1200 | ink), uint16_t(0x3400 | paper), f.margin, 0x5555, uint16_t(x),
                                uint16_t(y), f.row_bytes, f.height, f.advance, f.line_height,
                                uint16_t(f.proportional ? 0x0101 : 0x0100)};
    for (int i = 0; i < 11; i++) m.poke_word(FONT, uint16_t(2 * i), state[i]);
    for (int c = 0; c < 256; c++) m.poke_word(FONT, uint16_t(22 + 2 * c), 0);
    uint16_t at = 0x300;
    for (const auto& [code, g] : f.glyphs) {
        m.poke_word(FONT, uint16_t(22 + 2 * code), at);
        if (f.proportional) m.poke(FONT, at++, {g.width});
        for (uint8_t b : g.bytes) m.poke(FONT, at++, {b});
    }
    m.set_ds_word(0x7198, FONT);
}

struct Cursor {
    int x, y;
};
// The reference: every glyph byte's 8 bits at the cursor, the cursor moved
// by advances and line breaks.
Cursor reference(Area& a, const Font& f, const std::string& text, Cursor c, bool opaque, uint8_t ink, uint8_t paper) {
    for (unsigned char ch : text) {
        auto it = f.glyphs.find(ch);
        if (it == f.glyphs.end()) {
            if (ch == 0x0D || ch == 0x0A) c = {f.margin, c.y + f.line_height};
            continue;
        }
        const Glyph& g = it->second;
        int row_bytes = f.proportional ? (g.width + 7) >> 3 : f.row_bytes;
        int advance = f.proportional ? g.width : f.advance;
        int per_row = std::max(row_bytes, 1);
        for (int r = 0; r < std::max<int>(f.height, 1); r++)
            for (int k = 0; k < per_row; k++) {
                uint8_t byte = g.bytes[size_t(r * per_row + k)];
                for (int bit = 0; bit < 8; bit++) {
                    bool set = byte & (0x80 >> bit);
                    if (set) a.at(c.x + 8 * k + bit, c.y + r) = ink;
                    else if (opaque) a.at(c.x + 8 * k + bit, c.y + r) = paper;
                }
            }
        c.x += advance;
    }
    return c;
}

TEST(VgaText, BothFontsTransparentAndOpaqueMatchTheReference) {
    const struct {
        Font font;
        std::string text;
        const char* name;
    } cases[] = {
        {fixed_font(), "AB\rA\x85Z\nB", "fixed"},
        {fixed_font(), "B\r\rAA", "fixed two breaks"},
        {proportional_font(), "iW.i\nWi", "proportional"},
        {proportional_font(), "\r\nW", "proportional breaks"},
    };
    for (const auto& k : cases)
        for (bool opaque : {false, true}) {
            M m;
            paint(m);
            select(m, BUF, Clip{5, 6, 5, 6});  // text is not clipped
            more_rows(m);
            write_font(m, k.font, 0xC4, 0x2B, 100, 100);
            m.poke_text(DS, TEXT, k.text.c_str());
            Area want = grab(m);
            Cursor end = reference(want, k.font, k.text, {3, 1}, opaque, 0xC4, 0x2B);
            ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt : Rid::gfx_draw_text, {TEXT, 3, 1}).returned);
            Area got = grab(m);
            EXPECT_EQ(differs(got, want), -1) << k.name << (opaque ? " opaque" : " transparent");
            EXPECT_EQ(int16_t(m.word(FONT, 8)), end.x) << k.name;
            EXPECT_EQ(int16_t(m.word(FONT, 10)), end.y) << k.name;
            if (k.font.proportional) {
                // The last glyph's width and bytes per row stay in the state.
                EXPECT_EQ(m.word(FONT, 16), k.font.glyphs.at(uint8_t(k.text.back())).width);
                EXPECT_EQ(m.byte(FONT, 12), (k.font.glyphs.at(uint8_t(k.text.back())).width + 7) >> 3);
            }
            save_png(got, std::string("gfx_text_") + (k.font.proportional ? "proportional" : "fixed") +
                              (opaque ? "_opaque" : "_transparent") + std::to_string(k.text.size()));
        }
}

// The text state's words as the instructions take them: the glyph's left
// column from cursor x and its first row from cursor y; the advance loaded
// and added into cursor x (MOV AX,[+16]; ADD [+8],AX); a line break's
// margin stored into cursor x, then the line height loaded and added into
// cursor y.
TEST(VgaText, TheCursorsMovesReadTheAddendBeforeTheCursor) {
    for (bool opaque : {false, true}) {
        M m;
        paint(m);
        select(m, BUF);
        write_font(m, fixed_font(), 0x11, 0x22, 2, 3);
        m.poke_text(DS, TEXT, "A\r");
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_at_cursor : Rid::gfx_draw_text_at_cursor, {TEXT})
                            .returned);
            seen = read_letters(log.all(), cpu_linear(FONT, 0), {{4, 'm'}, {8, 'x'}, {10, 'y'}, {16, 'a'}, {18, 'l'}});
        }
        EXPECT_EQ(seen, "xy" "ax" "mly") << opaque;
        EXPECT_EQ(m.word(FONT, 8), 1);
        EXPECT_EQ(m.word(FONT, 10), 10);
    }
}

// The proportional flag, the ink and the paper are bytes (CMP BYTE [+20],0;
// MOV AL,[+0]; MOV AH,[+2]): each is read as a byte, never as a word.
TEST(VgaText, TheFlagAndColoursAreReadAsBytes) {
    for (bool opaque : {false, true}) {
        M m;
        paint(m);
        select(m, BUF);
        write_font(m, fixed_font(), 0x11, 0x22, 2, 3);
        m.poke_text(DS, TEXT, "A");
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_at_cursor : Rid::gfx_draw_text_at_cursor, {TEXT})
                            .returned);
            for (uint16_t off : {0, 2, 20})
                for (const ReadSeen& r : log.all())
                    if (r.linear == cpu_linear(FONT, off)) seen.push_back(r);
        }
        EXPECT_EQ(seen, (std::vector<ReadSeen>{{cpu_linear(FONT, 0), 1}, {cpu_linear(FONT, 2), 1},
                                               {cpu_linear(FONT, 20), 1}}))
            << opaque;
    }
}

// AX at the return: the cursor moves load their addend into AX (MOV AX,[+16]
// after a glyph, MOV AX,[+18] after a line break) and the final read puts
// the 00h into AL, so AH is the high byte of the last addend loaded, not the
// paper the glyph's set-up put there.
TEST(VgaText, AxHoldsTheLastAddendUnderTheFinalZero) {
    const struct {
        const char* text;
        uint16_t ax;
    } cases[] = {{"A", 0x0300}, {"A\r", 0x0500}, {"\rA", 0x0300}};
    for (const auto& k : cases)
        for (bool opaque : {false, true}) {
            M m;
            paint(m);
            select(m, BUF);
            Font f = fixed_font();
            f.advance = 0x0306, f.line_height = 0x0507;
            write_font(m, f, 0x11, 0x22, 2, 3);
            m.poke_text(DS, TEXT, k.text);
            cpu_regs.AX = 0x7777;
            ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt_at_cursor : Rid::gfx_draw_text_at_cursor, {TEXT})
                            .returned);
            EXPECT_EQ(cpu_regs.AX, k.ax) << (k.text[0] == '\r' ? "break first" : k.text) << ' ' << opaque;
        }
}

TEST(VgaText, CursorEntriesContinueWhereTheLastCallStopped) {
    for (bool opaque : {false, true}) {
        M m;
        paint(m);
        select(m, BUF);
        Font f = fixed_font();
        write_font(m, f, 0x11, 0x22, 2, 3);
        m.poke_text(DS, TEXT, "AB");
        m.poke_text(DS, TEXT + 4, "\rBA");
        Area want = grab(m);
        Cursor c = reference(want, f, "AB", {2, 3}, opaque, 0x11, 0x22);
        c = reference(want, f, "\rBA", c, opaque, 0x11, 0x22);
        Rid cursor = opaque ? Rid::gfx_draw_text_alt_at_cursor : Rid::gfx_draw_text_at_cursor;
        ASSERT_TRUE(m.call(cursor, {TEXT}).returned);
        ASSERT_TRUE(m.call(cursor, {uint16_t(TEXT + 4)}).returned);
        EXPECT_EQ(differs(grab(m), want), -1) << opaque;
        EXPECT_EQ(int16_t(m.word(FONT, 8)), c.x);
        EXPECT_EQ(int16_t(m.word(FONT, 10)), c.y);
    }
}

TEST(VgaText, OneOpaqueCharacterThroughTheDgroupBuffer) {
    for (uint16_t ch : {uint16_t(0x7741), uint16_t(0x0D), uint16_t(0x51)}) {
        M m;
        paint(m);
        select(m, BUF);
        Font f = fixed_font();
        write_font(m, f, 0x0F, 0xF0, 40, 40);
        m.set_ds_word(0x71E6, 0x0000);
        Area want = grab(m);
        Cursor c = reference(want, f, std::string(1, char(ch & 0xFF)), {9, 2}, true, 0x0F, 0xF0);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(Rid::gfx_draw_char_alt, {ch, 9, 2});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        // The character's low byte is taken alone; the word there is read
        // again only as the buffer's address stored over it.
        const uint32_t character = cpu_linear(r.regs.SS, r.regs.SP);
        const auto first =
            std::find_if(seen.begin(), seen.end(), [&](const ReadSeen& s) { return s.linear == character; });
        ASSERT_NE(first, seen.end());
        EXPECT_EQ(first->width, 1) << ch;
        EXPECT_EQ(differs(grab(m), want), -1) << ch;
        EXPECT_EQ(m.byte(DS, 0x71E6), ch & 0xFF);
        EXPECT_EQ(int16_t(m.word(FONT, 8)), c.x);
        EXPECT_EQ(int16_t(m.word(FONT, 10)), c.y);
    }
}

TEST(VgaText, ZeroHeightAndZeroBytesStillDrawOneRowOfOneByte) {
    M m;
    paint(m);
    select(m, BUF);
    Font f{false, 0, 0, 4, 9, 0, {}};
    f.glyphs['x'] = {0, {0xA5}};
    write_font(m, f, 0x77, 0, 0, 0);
    m.poke_text(DS, TEXT, "xx");
    Area want = grab(m);
    reference(want, f, "xx", {5, 6}, false, 0x77, 0);
    ASSERT_TRUE(m.call(Rid::gfx_draw_text, {TEXT, 5, 6}).returned);
    EXPECT_EQ(differs(grab(m), want), -1);
}

TEST(VgaText, ChargesPollsAndTracesOfOneGlyph) {
    for (bool opaque : {false, true}) {
        M m;
        select(m, BUF);
        Font f{false, 1, 1, 8, 8, 0, {}};
        f.glyphs['o'] = {0, {0xA0}};  // two set bits, the last bit clear
        write_font(m, f, 1, 2, 0, 0);
        m.poke_text(DS, TEXT, "o");
        cpu_countdown = 1'000'000;
        uint64_t before = cpu_cycles;
        EntryCharge charge;
        ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt : Rid::gfx_draw_text, {TEXT, 1, 1}).returned);
        // The read's block at the character loop's head (45D7, 4705) for the
        // character and the final 00h; the opaque glyph's set-up at 4740.
        const std::vector<uint16_t> at = charge.offsets();
        EXPECT_EQ(std::count(at.begin(), at.end(), opaque ? 0x4705 : 0x45D7), 2) << opaque;
        EXPECT_EQ(std::count(at.begin(), at.end(), 0x4740), opaque ? 1 : 0);
        // Entry 12 + 2, read 4, look-up 8, set-up 4 + 7, row 3, byte 2,
        // 8 bits, byte end 3 (+1 and a poll for the opaque clear last bit),
        // row end 4, advance 3, the final read 4, return 6.
        uint64_t bits = opaque ? 2 * 4 + 6 * 5 : 2 * 5 + 6 * 4;
        EXPECT_EQ(cpu_cycles - before, 14 + 4 + 8 + 11 + 3 + 2 + bits + 3 + (opaque ? 1 : 0) + 4 + 3 + 4 + 6);
        EXPECT_EQ(1'000'000 - cpu_countdown, 7 + 1 + (opaque ? 1 : 0));
        const uint32_t inner = Here<Vga>::id_of(opaque ? Rid::gfx_draw_text_alt_glyph : Rid::gfx_draw_text_next_char);
        EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), inner), opaque ? 1 : 2);
    }
}

// The loop reports the next-character point at the read of each character,
// with SI on that character and the read's block of 4 charged: for "ab" at
// the first, the second and the final 00h.
TEST(VgaText, TheNextCharacterPointHasTheCharacterInSi) {
    for (Rid rid : {Rid::gfx_draw_text, Rid::gfx_draw_text_at_cursor}) {
        M m;
        select(m, BUF);
        write_font(m, fixed_font(), 0x11, 0x22, 2, 3);
        m.poke_text(DS, TEXT, "\x01\x02");  // codes without glyphs: look-up 8, tests 2 + 2
        const uint64_t before = cpu_cycles;
        TraceStamps traces;
        ASSERT_TRUE((rid == Rid::gfx_draw_text ? m.call(rid, {TEXT, 1, 1}) : m.call(rid, {TEXT})).returned);
        const auto seen = traces.of(Here<Vga>::id_of(Rid::gfx_draw_text_next_char));
        ASSERT_EQ(seen.size(), 3u) << Vga::addr[size_t(rid)].name;
        const uint64_t entry = rid == Rid::gfx_draw_text ? 12 + 2 : 9;
        for (size_t i = 0; i < 3; i++) {
            EXPECT_EQ(seen[i].regs.SI, TEXT + i) << Vga::addr[size_t(rid)].name << " character " << i;
            EXPECT_EQ(seen[i].cycles - before, entry + 4 + i * (8 + 2 + 2 + 4)) << Vga::addr[size_t(rid)].name << " " << i;
        }
    }
}

// Entered inside the character loop, each inner entry reports its own
// identity once, on entry: the loop coming back to that point for the
// characters after it reports it no more.
Rid inner;
uint64_t at_entry;  // the cycle count as the inner entry is called
void enter_inside_loop() {
    Routine::enter(4);
    Routine::push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = FONT;
    cpu_regs.ES = BUF.seg;
    cpu_regs.DF = 0;
    // The next character's byte for the transparent loop, the first glyph
    // for the opaque one (the text argument then at the characters after it).
    cpu_regs.SI = inner == Rid::gfx_draw_text_next_char ? TEXT : Routine::word_at(FONT, uint16_t(22 + 2 * 'A'));
    at_entry = cpu_cycles;
    Vga::fn[size_t(inner)]();
}

TEST(VgaText, InnerEntriesReportThemselvesOnceOnEntry) {
    for (Rid rid : {Rid::gfx_draw_text_next_char, Rid::gfx_draw_text_alt_glyph}) {
        M m;
        paint(m);
        select(m, BUF);
        Font f = fixed_font();
        write_font(m, f, 0x11, 0x22, 2, 3);
        m.poke_text(DS, TEXT, "AAB");
        inner = rid;
        CallResult r = m.run(enter_inside_loop, RoutineKind::FAR, {TEXT});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Vga>::id_of(rid)), 1) << Vga::addr[size_t(rid)].name;
        // The characters after the entry point are drawn as the loop draws them.
        const bool opaque = rid == Rid::gfx_draw_text_alt_glyph;
        EXPECT_EQ(int16_t(m.word(FONT, 8)), 2 + (opaque ? 4 : 3) * f.advance);
    }
}

// The next-character entry lies inside the read of the character: its own
// block of 3 is that read's rest, so a text that ends there costs the entry
// and the return alone; the characters after it cost the read's 4 each.
TEST(VgaText, TheNextCharacterEntryChargesItsReadOnce) {
    for (const char* text : {"", "\x01"}) {
        M m;
        select(m, BUF);
        write_font(m, fixed_font(), 0x11, 0x22, 2, 3);
        m.poke_text(DS, TEXT, text);
        inner = Rid::gfx_draw_text_next_char;
        ASSERT_TRUE(m.run(enter_inside_loop, RoutineKind::FAR, {TEXT}).returned);
        // A code with no glyph: read 4 after the entry, look-up 8, the
        // tests for 0Dh and 0Ah 2 + 2.
        EXPECT_EQ(cpu_cycles - at_entry, *text ? 3u + 8 + 2 + 2 + 4 + 6 : 3u + 6) << int(*text);
    }
}

}  // namespace
