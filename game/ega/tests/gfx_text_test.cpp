// The EGA program's two text drawers against a plain per-pixel rendering of
// a small font of the test's own: transparent and opaque, fixed and
// proportional, aligned and not, on both pages and on surfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t FONT_SEG = 0x6800;  // the test's text block
constexpr uint16_t TEXT = 0x8900;      // the test's strings in the data segment

// s written k times.
std::string times(const std::string& s, int k) {
    std::string r;
    for (int i = 0; i < k; i++) r += s;
    return r;
}

struct Glyph {
    int w;  // proportional width; the fixed width otherwise
    std::vector<uint8_t> bytes;
};
struct Font {
    bool proportional;
    int width, h, line = 10, margin = 4;
    std::map<uint8_t, Glyph> glyphs;
    int n(const Glyph& g) const { return (g.w + 7) >> 3; }
};

// Rows that differ from glyph to glyph and use every bit, padding included.
std::vector<uint8_t> pattern(int n, int h, int seed) {
    std::vector<uint8_t> b;
    for (int i = 0; i < n * h; i++) b.push_back(uint8_t((i * 53 + seed * 29 + 0x5A) ^ (i << 3)));
    return b;
}

Font fixed_font() {
    Font f{false, 8, 8, 10, 4, {}};
    for (uint8_t c : {'A', 'B', 'C', '\r'}) f.glyphs[c] = Glyph{8, pattern(1, 8, c)};
    return f;
}
Font proportional_font() {
    Font f{true, 0, 7, 10, 4, {}};
    const int widths[] = {5, 10, 12, 3, 8, 9, 16, 0};
    uint8_t c = 'a';
    for (int w : widths) {
        f.glyphs[c] = Glyph{w, pattern((w + 7) >> 3, 7, c)};
        c++;
    }
    return f;
}

void install(M& m, const Font& f, uint8_t fg, uint8_t bg) {
    m.set_ds_word(Ega::ds::text_state_seg, FONT_SEG);
    for (uint16_t i = 0; i < 22 + 512; i++) m.poke(FONT_SEG, i, {0});
    m.poke_word(FONT_SEG, 0, fg);
    m.poke_word(FONT_SEG, 2, bg);
    m.poke_word(FONT_SEG, 4, uint16_t(f.margin));
    m.poke_word(FONT_SEG, 12, f.proportional ? 0x77 : 1);
    m.poke_word(FONT_SEG, 14, uint16_t(f.h));
    m.poke_word(FONT_SEG, 16, f.proportional ? 0x66 : uint16_t(f.width));
    m.poke_word(FONT_SEG, 18, uint16_t(f.line));
    m.poke(FONT_SEG, 20, {uint8_t(f.proportional)});
    uint16_t at = 0x300;
    for (const auto& [c, g] : f.glyphs) {
        m.poke_word(FONT_SEG, uint16_t(22 + 2 * c), at);
        if (f.proportional) m.poke(FONT_SEG, at++, {uint8_t(g.w)});
        for (uint8_t b : g.bytes) m.poke(FONT_SEG, at++, {b});
    }
}

enum class Mode { TRANSPARENT, OPAQUE_SCREEN, OPAQUE_PLANES };

// The text as the drawers' descriptions place it; the cursor moves on.
void render(Picture& p, const Font& f, const std::string& s, int& cx, int& cy, Mode mode, uint8_t fg, uint8_t bg,
            uint8_t present = 15) {
    for (unsigned char c : s) {
        auto it = f.glyphs.find(c);
        if (it == f.glyphs.end()) {
            if (c == '\r' || c == '\n') cx = f.margin, cy += f.line;
            continue;
        }
        const Glyph& g = it->second;
        const int n = f.n(g);
        if (n == 0) continue;
        const int cols = mode == Mode::OPAQUE_SCREEN ? g.w : 8 * n;
        for (int r = 0; r < f.h; r++)
            for (int i = 0; i < cols; i++) {
                const bool bit = (g.bytes[size_t(r * n + i / 8)] >> (7 - i % 8)) & 1;
                if (mode == Mode::TRANSPARENT && !bit) continue;
                p.at(cx + i, cy + r) = uint8_t((bit ? fg : bg) & present);
            }
        cx += g.w;
    }
}

Picture ground_picture(int w = W, int h = H) {
    Picture p;
    p.w = w, p.h = h, p.c.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.at(x, y) = ground(x, y);
    return p;
}

struct Call {
    Rid id;
    std::string text;
    int16_t x, y;
};

TEST(EgaText, TransparentOnBothPagesKeepsTheGround) {
    const Font f = fixed_font();
    for (int page : {0, 1}) {
        Bench b;
        b.paint_ground(0), b.paint_ground(PAGE_1);
        b.select_page(page);
        install(b.m, f, 0x0D, 0);
        Picture want = ground_picture();
        int cx = 0, cy = 0;
        for (const Call& c : {Call{Rid::gfx_draw_text_ega, "AB", 0, 0}, Call{Rid::gfx_draw_text_ega, "CAB", 3, 20},
                              Call{Rid::gfx_draw_text_ega, "A\nB?C\r", 21, 40}, Call{Rid::gfx_draw_text_ega, "", 5, 70},
                              Call{Rid::gfx_draw_text_ega, "ABCABC", 101, 100}}) {
            b.m.poke_text(Ega::dgroup, TEXT, c.text.c_str());
            ASSERT_TRUE(b.m.call(c.id, {TEXT, c.x, c.y}).returned);
            cx = c.x, cy = c.y;
            render(want, f, c.text, cx, cy, Mode::TRANSPARENT, 0x0D, 0);
            EXPECT_EQ(b.m.word(FONT_SEG, 8), cx) << c.text;
            EXPECT_EQ(b.m.word(FONT_SEG, 10), cy) << c.text;
            EXPECT_EQ(b.ref->gc[1], 0);
            EXPECT_EQ(b.ref->gc[8], 0xFF);
            if (!c.text.empty()) {
                EXPECT_EQ(b.ref->gc[0], 0);
                EXPECT_EQ(b.ref->map_mask, 0xFF);
            }
        }
        b.expect_page(page ? PAGE_1 : 0, want, "text_page" + std::to_string(page));
    }
}

TEST(EgaText, TransparentOffScreenAndAtTheCursor) {
    const Font f = proportional_font();
    for (const Surface& s : {Surface{128, 24, {0x5000, 0x5100, 0x5200, 0x5300}}, Surface{128, 24, {0x5000, 0, 0x5200, 0x5300}}}) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        install(b.m, f, 0x05, 0);
        const uint8_t present = s.planes[1] ? 0x0F : 0x0D;
        Picture want = surface_ground(s);
        b.m.poke_text(Ega::dgroup, TEXT, "abcde");
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_ega, {TEXT, 0, 1}).returned);
        b.m.poke_text(Ega::dgroup, TEXT, "fgh");
        b.m.outs.clear();
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_at_cursor_ega, {TEXT}).returned);
        EXPECT_EQ(b.m.outs.size(), 4u) << "only the closing registers";
        b.m.poke_text(Ega::dgroup, TEXT, "abc");
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_ega, {TEXT, 21, 12}).returned);
        int cx = 0, cy = 1;
        render(want, f, "abcdefgh", cx, cy, Mode::TRANSPARENT, 0x05, 0, present);
        cx = 21, cy = 12;
        render(want, f, "abc", cx, cy, Mode::TRANSPARENT, 0x05, 0, present);
        const Picture got = surface_picture(b, s);
        save_png(got, s.planes[1] ? "text_surface" : "text_surface_no_plane1");
        EXPECT_EQ(difference(got, want), "");
        EXPECT_EQ(b.m.word(FONT_SEG, 16), 12) << "the last glyph's width";
        EXPECT_EQ(b.m.word(FONT_SEG, 12), 2);
        expect_outside_untouched(b, s, "text");
    }
}

// The opaque drawer on the screen for each pair of colours: glyph boxes of
// widths 3 to 16 at every phase, masks and spills included.
TEST(EgaText, OpaqueOnTheScreen) {
    const Font f = proportional_font();
    struct Colours {
        uint8_t fg, bg, map_mask;
    };
    for (Colours k : {Colours{0, 15, 0xFF}, Colours{15, 0, 0xFF}, Colours{1, 2, 0xFE}, Colours{9, 6, 0xF6}}) {
        Bench b;
        b.paint_ground(0);
        install(b.m, f, k.fg, k.bg);
        Picture want = ground_picture();
        for (int16_t x = 0; x < 8; x++) {
            b.m.poke_text(Ega::dgroup, TEXT, "abcdefgh");
            const int16_t y = int16_t(10 + x * 20);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, int16_t(x + 8 * x), y}).returned);
            int cx = x + 8 * x, cy = y;
            render(want, f, "abcdefgh", cx, cy, Mode::OPAQUE_SCREEN, k.fg, k.bg);
        }
        EXPECT_EQ(b.ref->gc[0], k.fg & k.bg) << "set/reset";
        EXPECT_EQ(b.ref->gc[1], 0);
        EXPECT_EQ(b.ref->gc[8], 0xFF);
        EXPECT_EQ(b.ref->map_mask, k.map_mask);
        b.expect_page(0, want, "text_opaque_" + std::to_string(k.fg) + "_" + std::to_string(k.bg));
    }
}

TEST(EgaText, OpaqueFixedWholeBytesAndOneCharacter) {
    const Font f = fixed_font();
    Bench b;
    b.paint_ground(PAGE_1);
    b.select_page(1);
    install(b.m, f, 0x03, 0x0C);
    Picture want = ground_picture();
    b.m.poke_text(Ega::dgroup, TEXT, "ABC\rAB");
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, 16, 30}).returned);
    int cx = 16, cy = 30;
    render(want, f, "ABC\rAB", cx, cy, Mode::OPAQUE_SCREEN, 0x03, 0x0C);
    b.m.poke_text(Ega::dgroup, TEXT, "CA");
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_at_cursor_ega, {TEXT}).returned);
    render(want, f, "CA", cx, cy, Mode::OPAQUE_SCREEN, 0x03, 0x0C);
    b.m.poke(Ega::dgroup, Ega::ds::gfx_char_buffer, {0x00, 0x00});
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_char_alt_ega, {'B', 203, 150}).returned);
    EXPECT_EQ(b.m.byte(Ega::dgroup, Ega::ds::gfx_char_buffer), 'B');
    cx = 203, cy = 150;
    render(want, f, "B", cx, cy, Mode::OPAQUE_SCREEN, 0x03, 0x0C);
    EXPECT_EQ(b.m.word(FONT_SEG, 8), 211);
    b.expect_page(PAGE_1, want, "text_opaque_fixed_page1");
}

TEST(EgaText, OpaqueOffScreenWritesWholeBytes) {
    const Font f = proportional_font();
    for (const Surface& s : {Surface{128, 24, {0x5000, 0x5100, 0x5200, 0x5300}}, Surface{128, 24, {0x5000, 0x5100, 0, 0x5300}}}) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        install(b.m, f, 0x0A, 0x06);
        const uint8_t present = s.planes[2] ? 0x0F : 0x0B;
        Picture want = surface_ground(s);
        b.m.poke_text(Ega::dgroup, TEXT, "aefh");
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, 0, 0}).returned);
        b.m.poke_text(Ega::dgroup, TEXT, "abcdg");
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, 13, 10}).returned);
        int cx = 0, cy = 0;
        render(want, f, "aefh", cx, cy, Mode::OPAQUE_PLANES, 0x0A, 0x06, present);
        cx = 13, cy = 10;
        render(want, f, "abcdg", cx, cy, Mode::OPAQUE_PLANES, 0x0A, 0x06, present);
        const Picture got = surface_picture(b, s);
        save_png(got, s.planes[2] ? "text_opaque_surface" : "text_opaque_surface_no_plane2");
        EXPECT_EQ(difference(got, want), "");
        EXPECT_EQ(b.m.word(FONT_SEG, 16), 16);
        expect_outside_untouched(b, s, "opaque text");
    }
}

// A width 0 glyph draws nothing and leaves the cursor; +16 becomes 0 and
// +12 keeps the last drawn glyph's bytes per row (the font's own before any),
// in each entry of both drawers.
TEST(EgaText, ZeroWidthGlyphDrawsNothing) {
    const Font f = proportional_font();
    struct Case {
        Rid id;
        const char* text;  // the character code alone for the one-character entry
        uint16_t x, row_bytes;
    };
    for (const Case& c : {Case{Rid::gfx_draw_text_ega, "h", 40, 0x77}, Case{Rid::gfx_draw_text_alt_ega, "h", 40, 0x77},
                          Case{Rid::gfx_draw_text_ega, "ah", 45, 1}, Case{Rid::gfx_draw_text_alt_ega, "ah", 45, 1},
                          Case{Rid::gfx_draw_char_alt_ega, "h", 40, 0x77}}) {
        SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " " + c.text);
        Bench b;
        b.paint_ground(0);
        install(b.m, f, 0x0F, 0x01);
        Picture want = ground_picture();
        if (c.id == Rid::gfx_draw_char_alt_ega) {
            b.m.poke(Ega::dgroup, Ega::ds::gfx_char_buffer, {0x00, 0x00});
            ASSERT_TRUE(b.m.call(c.id, {uint16_t(c.text[0]), 40, 40}).returned);
        } else {
            b.m.poke_text(Ega::dgroup, TEXT, c.text);
            ASSERT_TRUE(b.m.call(c.id, {TEXT, 40, 40}).returned);
            int cx = 40, cy = 40;
            render(want, f, c.text, cx, cy,
                   c.id == Rid::gfx_draw_text_ega ? Mode::TRANSPARENT : Mode::OPAQUE_SCREEN, 0x0F, 0x01);
        }
        EXPECT_EQ(b.m.word(FONT_SEG, 8), c.x);
        EXPECT_EQ(b.m.word(FONT_SEG, 16), 0);
        EXPECT_EQ(b.m.word(FONT_SEG, 12), c.row_bytes);
        EXPECT_EQ(difference(b.frame(0), want), "");
    }
}

// The transparent drawer's unaligned screen path counts a row's glyph bytes
// in a byte (the low byte of the font's bytes per row): 101h bytes a row
// draw one glyph byte, its two parts in the bytes at x >> 3 and after it.
TEST(EgaText, TransparentUnalignedScreenRowsCountTheLowByte) {
    Font f{false, 8, 1, 10, 4, {}};
    f.glyphs['A'] = Glyph{8, std::vector<uint8_t>(0x101, 0xFF)};
    f.glyphs['A'].bytes[0] = 0xB6;
    Bench b;
    b.paint_ground(0);
    install(b.m, f, 0x0F, 0x00);
    b.m.poke_word(FONT_SEG, 12, 0x101);
    b.m.poke_text(Ega::dgroup, TEXT, "A");
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_ega, {TEXT, 43, 20}).returned);
    Picture want = ground_picture();
    for (int i = 0; i < 8; i++)
        if ((0xB6 >> (7 - i)) & 1) want.at(43 + i, 20) = 0x0F;
    EXPECT_EQ(difference(b.frame(0), want), "");
}

// A fixed font with 0 bytes a glyph row, on the screen: the aligned rows
// count their bytes in a word through 65536, the whole segment, the
// unaligned transparent rows in a byte through 256. A glyph byte 100 on
// lands at the row's byte 100, one 1000h on at its byte 1000h (122 rows
// down) only where the row runs through 65536.
TEST(EgaText, ZeroBytesARowOnTheScreenRunThroughTheCount) {
    struct Case {
        Rid id;
        uint16_t x;
        bool far;
    };
    for (const Case& c : {Case{Rid::gfx_draw_text_ega, 0, true}, Case{Rid::gfx_draw_text_ega, 3, false},
                          Case{Rid::gfx_draw_text_alt_ega, 0, true}}) {
        SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " x " + std::to_string(c.x));
        Font f{false, 8, 1, 10, 4, {}};
        f.glyphs['A'] = Glyph{8, {0xFF}};
        Bench b;
        b.paint_ground(0);
        install(b.m, f, 0x0F, 0x00);
        b.m.poke_word(FONT_SEG, 12, 0);
        b.m.poke(FONT_SEG, 0x300 + 100, {0xFF});
        b.m.poke(FONT_SEG, 0x300 + 0x1000, {0xFF});
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        ASSERT_TRUE(b.m.call(c.id, {TEXT, c.x, 20}).returned);
        EXPECT_EQ(b.m.word(FONT_SEG, 8), c.x + 8);
        const Picture got = b.frame(0);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(got.at(c.x + 160 + i, 22), 0x0F) << "byte 100, pixel " << i;
            EXPECT_EQ(got.at(c.x + 128 + i, 122), c.far ? 0x0F : ground(c.x + 128 + i, 122)) << "byte 1000h, pixel " << i;
        }
    }
}

// A fixed font with 8001h bytes a glyph row, on the screen's masked path:
// the first pass counts the row's bytes down as a signed number, so after
// the first byte the count of 8000h writes no middle byte, only the
// last-byte mask at the next byte. Nothing else of the page changes.
TEST(EgaText, OpaqueFirstPassCountsTheRowBytesAsSigned) {
    Font f{false, 12, 1, 10, 4, {}};
    f.glyphs['A'] = Glyph{12, {0xB6}};
    Bench b;
    b.paint_ground(0);
    install(b.m, f, 0x0F, 0x00);  // one pass: no plane has foreground 0 and background 1
    b.m.poke_word(FONT_SEG, 12, 0x8001);
    b.m.poke_text(Ega::dgroup, TEXT, "A");
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, 43, 20}).returned);
    EXPECT_EQ(b.m.word(FONT_SEG, 8), 55);
    const Picture got = b.frame(0);
    Picture want = ground_picture();
    for (int x = 40; x < 56; x++) want.at(x, 20) = got.at(x, 20);
    EXPECT_EQ(difference(got, want), "");
    for (int x = 43; x < 48; x++) EXPECT_EQ(got.at(x, 20), (0xB6 >> (50 - x)) & 1 ? 0x0F : 0x00) << "x " << x;
}

// On the screen's masked way each row of a 12-pixel glyph at x = 2 (two
// bytes, no spill) loads its first glyph byte, then the row's count as a
// byte (MOV CH,[12]), then the last glyph byte and after it the spill
// flag at [BP-18h] once (LODSB, then CMP BYTE [BP-18h],0). Both passes.
// Letters: g a glyph byte, N the count's byte (n its word), f the flag.
TEST(EgaText, TheMaskedRowsLastByteIsLoadedBeforeItsSpillTest) {
    Bench b;
    b.paint_ground(0);
    install(b.m, proportional_font(), 0x0C, 0x01);  // two passes
    b.m.poke_word(FONT_SEG, 8, 2);
    b.m.poke_word(FONT_SEG, 10, 20);
    b.m.poke_text(Ega::dgroup, TEXT, "c");          // 12 pixels wide
    const uint32_t font = cpu_linear(FONT_SEG, 0);
    const uint32_t flag = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 0x18));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_at_cursor_ega, {TEXT}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear >= font + 0x300 && r.linear < font + 0x400) seen += 'g';
            if (r.linear == font + 12) seen += r.width == 1 ? 'N' : 'n';
            if (r.linear == flag) seen += 'f';
        }
    }
    const std::string rows = times("gNgf", 14);
    ASSERT_GE(seen.size(), rows.size()) << seen;
    EXPECT_EQ(seen.substr(seen.size() - rows.size()), rows) << seen;
}

// The drawers' target: the screen with its ground painted, or a painted
// surface selected off it.
void draw_on(Bench& b, bool screen) {
    const Surface sf{128, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    if (screen) {
        b.paint_ground(0);
    } else {
        paint_surface(b, sf);
        select_surface(b, sf);
    }
}

// The width of each load of the row's count at [12]: a word where a path
// counts in CX or the frame, a byte where it counts in CH (the transparent
// drawer's shifted screen rows, the opaque drawer's masked ones and its
// 8n for a glyph wider than a byte, MOV AH,[12]), after the glyph's row
// step (stride - n, a word). One letter a load, 1 a byte
// and 2 a word, in their order.
TEST(EgaText, TheRowCountIsLoadedAtTheWidthOfItsCounter) {
    struct Case {
        const char* what;
        Rid id;
        bool screen, proportional;
        int16_t x;
        std::string want;
    };
    const Case cases[] = {
        {"transparent, aligned", Rid::gfx_draw_text_ega, true, false, 16, "2" + std::string(8, '2')},
        {"transparent, shifted", Rid::gfx_draw_text_ega, true, false, 17, "2" + std::string(8, '1')},
        {"transparent, off the screen, shifted", Rid::gfx_draw_text_ega, false, false, 17, "2" + std::string(32, '2')},
        {"opaque, whole bytes", Rid::gfx_draw_text_alt_ega, true, false, 16, "2" + std::string(16, '2')},
        {"opaque, masked", Rid::gfx_draw_text_alt_ega, true, false, 17, "2" + std::string(16, '1')},
        {"opaque, masked, wider than a byte", Rid::gfx_draw_text_alt_ega, true, true, 2, "21" + std::string(14, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        draw_on(b, c.screen);
        install(b.m, c.proportional ? proportional_font() : fixed_font(), 0x0C, 0x01);
        b.m.poke_text(Ega::dgroup, TEXT, c.proportional ? "c" : "A");
        const uint32_t count = cpu_linear(FONT_SEG, 12);
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(c.id, {TEXT, c.x, int16_t(4)}).returned);
            for (const ReadSeen& r : log.all())
                if (r.linear == count) seen += char('0' + r.width);
        }
        EXPECT_EQ(seen, c.want);
    }
}

// On the screen a shifted glyph's masks are read from the frame at each
// use: the transparent drawer's AND AH,[BP-14h] and AND AH,[BP-16h] for
// each glyph byte, the opaque drawer's MOV AH,[BP-14h] at a row's first
// byte and MOV AH,[BP-16h] at its last. One byte a row at x = 17 from the
// cursor. Letters: g a glyph byte, a [BP-14h], z [BP-16h].
TEST(EgaText, AShiftedGlyphsMasksAreReadFromTheFrameAtEachUse) {
    for (const auto& [id, want] : {std::pair{Rid::gfx_draw_text_at_cursor_ega, times("gaz", 8)},
                                   std::pair{Rid::gfx_draw_text_alt_at_cursor_ega, times("gaz", 16)}}) {
        SCOPED_TRACE(int(id));
        Bench b;
        b.paint_ground(0);
        install(b.m, fixed_font(), 0x0C, 0x01);
        b.m.poke_word(FONT_SEG, 8, 17);
        b.m.poke_word(FONT_SEG, 10, 20);
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        const uint32_t font = cpu_linear(FONT_SEG, 0);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(id, {TEXT}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear >= font + 0x300 && r.linear < font + 0x400) seen += 'g';
                if (r.linear == bp - 0x14) seen += 'a';
                if (r.linear == bp - 0x16) seen += 'z';
            }
        }
        EXPECT_EQ(seen, want);
    }
}

// A glyph's set-up reads, after the cursor's y, the stride and then the
// bytes per row for the row step; the room check before them is the
// host's and leaves no read. Letters: y the cursor's y, w the stride, n the
// bytes per row, h the height, t the target word.
TEST(EgaText, TheGlyphsRowStepReadsTheStrideThenTheRowBytes) {
    for (const Rid id : {Rid::gfx_draw_text_ega, Rid::gfx_draw_text_alt_ega})
        for (bool screen : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(id) << (screen ? " screen" : " surface"));
            Bench b;
            draw_on(b, screen);
            install(b.m, fixed_font(), 0x0C, 0x01);
            b.m.poke_text(Ega::dgroup, TEXT, "A");
            const uint32_t ctx = cpu_linear(b.cs, Ega::cs::ctx_current), font = cpu_linear(FONT_SEG, 0);
            std::string seen;
            {
                ReadLog log;
                ASSERT_TRUE(b.m.call(id, {TEXT, int16_t(16), int16_t(4)}).returned);
                for (const ReadSeen& r : log.all()) {
                    if (r.linear == font + 10) seen += 'y';
                    if (r.linear == font + 12) seen += 'n';
                    if (r.linear == font + 14) seen += 'h';
                    if (r.linear == ctx + draw_ctx::target_segment) seen += 't';
                    if (r.linear == ctx + draw_ctx::row_stride) seen += 'w';
                }
            }
            const size_t y = seen.find('y');
            ASSERT_NE(y, std::string::npos);
            EXPECT_EQ(seen.substr(y, 3), "ywn");
        }
}

// The body tests the target before it loads a colour, and each glyph tests
// it again; both drawers load their colours at the set-up on the screen
// only, and off it for each glyph (the transparent drawer's DL after the
// plane loop's two frame words). Letters: t the target word (plane 0's too), c fg, p the plane
// loop's pointer [BP-8].
TEST(EgaText, EachGlyphTestsTheTargetAndLoadsTheColoursItsWayTakes) {
    const std::string planes = "ptppppppp";
    struct Case {
        Rid id;
        bool screen;
        std::string want;
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, true, "tct" "t" "t"},
        {Rid::gfx_draw_text_ega, false, "tt" + ("tc" + planes) + ("tc" + planes)},
        {Rid::gfx_draw_text_alt_ega, true, "tcct" "tcc" "tcc"},
        {Rid::gfx_draw_text_alt_ega, false, "tt" + ("tc" + planes) + ("tc" + planes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << (c.screen ? " screen" : " surface"));
        Bench b;
        draw_on(b, c.screen);
        install(b.m, fixed_font(), 0x0C, 0x01);
        b.m.poke_text(Ega::dgroup, TEXT, "AB");
        const uint32_t ctx = cpu_linear(b.cs, Ega::cs::ctx_current), font = cpu_linear(FONT_SEG, 0);
        const uint32_t frame = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 6 - 6 - 8));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(c.id, {TEXT, int16_t(16), int16_t(4)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ctx + draw_ctx::target_segment) seen += 't';
                if (r.linear == font) seen += 'c';
                if (r.linear == frame) seen += 'p';
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

// The opaque drawer on the screen loads each colour at each instruction
// that names it, the first operand first: v (NOT (fg XOR bg)) and then fg
// AND bg at the set-up, each glyph's Map Mask from fg and then [BP-0Ch],
// the second pass's test from fg and then bg, and its Map Mask from bg and
// then [BP-0Ch] again. Whole bytes (x 16) and masked (x 17); a colour pair
// with a second pass and one without. Letters: f fg, b bg, v [BP-0Ch].
TEST(EgaText, TheOpaqueDrawerLoadsItsColoursAtEachInstructionThatNamesThem) {
    struct Case {
        int16_t x;
        uint8_t fg, bg;
        std::string want;
    };
    const Case cases[] = {
        {16, 0x0C, 0x01, "fbfb" "fv" "fb" "bv"},
        {17, 0x0C, 0x01, "fbfb" "fv" "fb" "bv"},
        {16, 0x0F, 0x03, "fbfb" "fv" "fb"},
        {17, 0x0F, 0x03, "fbfb" "fv" "fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " colours " << int(c.fg) << ", " << int(c.bg));
        Bench b;
        draw_on(b, true);
        install(b.m, fixed_font(), c.fg, c.bg);
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        const uint32_t font = cpu_linear(FONT_SEG, 0);
        const uint32_t v = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 12 - 0x0C));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, c.x, int16_t(4)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == font) seen += 'f';
                if (r.linear == font + 2) seen += 'b';
                if (r.linear == v) seen += 'v';
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

// A glyph's rows take SI and DI from the frame's data pointer and top-left
// byte and the height from the font, each time a pass or a plane starts
// them; each row loads its byte count from [12] and adds the row step
// [BP-2], and a count kept in the frame is decremented there: the rows
// left at [BP-0Eh] a row, the bytes left at [BP-10h] a byte. The opaque
// drawer tests the width where it picks its way. Letters: p the data
// pointer, d the top-left byte, s the row step, r the rows left, b the
// bytes left; from the font h the height, n the bytes per row, w the width.
TEST(EgaText, EachRowLoadsItsCountAndStepWhereItsStepsTakeThem) {
    const std::string plain = "pdh" + times("nsr", 8), opaque_whole = "pdh" + times("ns", 8);
    struct Case {
        Rid id;
        bool screen;
        int16_t x;
        std::string want;
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, true, 16, plain + "w"},
        {Rid::gfx_draw_text_ega, false, 16, times(plain, 4) + "w"},
        {Rid::gfx_draw_text_ega, false, 17, times("pdh" + times("nbsr", 8), 4) + "w"},
        {Rid::gfx_draw_text_alt_ega, true, 16, "w" + opaque_whole + opaque_whole + "w"},
        {Rid::gfx_draw_text_alt_ega, true, 17, "w" + plain + plain + "w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << (c.screen ? " screen" : " surface") << " x " << c.x);
        Bench b;
        draw_on(b, c.screen);
        install(b.m, fixed_font(), 0x0C, 0x01);
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        const uint32_t font = cpu_linear(FONT_SEG, 0);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 12));
        const std::pair<uint32_t, char> names[] = {{bp - 6, 'p'},     {bp - 4, 'd'},     {bp - 2, 's'},     {bp - 14, 'r'},
                                                   {bp - 16, 'b'},    {font + 14, 'h'},  {font + 12, 'n'},  {font + 16, 'w'}};
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(c.id, {TEXT, c.x, int16_t(4)}).returned);
            for (const ReadSeen& r : log.all())
                for (const auto& [at, letter] : names)
                    if (r.linear == at) seen += letter;
        }
        // From the row step's bytes per row, the set-up's last read.
        const size_t from = seen.find('n');
        ASSERT_NE(from, std::string::npos) << seen;
        EXPECT_EQ(seen.substr(from + 1), c.want);
    }
}

// Off the screen each plane's segment word is taken through the frame's
// pointer to it: [BP-8] read, then the word it names, plane 0 first, and
// the pointer read once more by its ADD of 2. Letters: f the frame's
// pointer word, 0-3 the plane words.
TEST(EgaText, EachPlanesWordIsReadThroughTheFramesPointer) {
    for (const Rid id : {Rid::gfx_draw_text_ega, Rid::gfx_draw_text_alt_ega}) {
        SCOPED_TRACE(int(id));
        Bench b;
        draw_on(b, false);
        install(b.m, fixed_font(), 0x0C, 0x01);
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        const uint32_t ctx = cpu_linear(b.cs, Ega::cs::ctx_current);
        const uint32_t frame = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 6 - 6 - 8));
        std::string seen;
        bool drawing = false;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(id, {TEXT, int16_t(16), int16_t(4)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == frame) seen += 'f', drawing = true;
                for (int p = 0; p < 4; p++)
                    if (drawing && r.linear == ctx + draw_ctx::target_segment + 2 * p) seen += char('0' + p);
            }
        }
        EXPECT_EQ(seen, "f0ff1ff2ff3f");
    }
}

// Every entry of both drawers ends through the same eleven instructions,
// in three runs split at their OUTs: the two word outputs to 3CEh (DX
// loaded, then AX for each) and POP DI, SI, DS; MOV SP,BP; POP BP; RETF, on
// the screen and off it.
TEST(EgaText, TheEndChargesItsElevenInstructions) {
    const Font f = fixed_font();
    for (bool screen : {true, false})
        for (Rid id : {Rid::gfx_draw_text_ega, Rid::gfx_draw_text_at_cursor_ega, Rid::gfx_draw_text_alt_ega,
                       Rid::gfx_draw_text_alt_at_cursor_ega, Rid::gfx_draw_char_alt_ega}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + (screen ? " on the screen" : " off the screen"));
            Bench b;
            draw_on(b, screen);
            install(b.m, f, 0x05, 0x02);
            b.m.poke_text(Ega::dgroup, TEXT, "AB");
            EntryCharge charge;
            const CallResult r = id == Rid::gfx_draw_char_alt_ega ? b.m.call(id, {uint16_t('A'), 3, 2})
                                                                   : b.m.call(id, {TEXT, int16_t(3), int16_t(2)});
            ASSERT_TRUE(r.returned);
            const std::vector<uint64_t> got = charge.charges();
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ(std::vector<uint64_t>(got.end() - 3, got.end()), (std::vector<uint64_t>{3, 2, 6}));
            EXPECT_EQ(r.regs.AX, 0xFF08);
            EXPECT_EQ(r.regs.DX, 0x3CE);
        }
}

// The working words each drawer keeps in its frame, as the last glyph left
// them: a 10-pixel glyph (two bytes a row, seven rows) at x = 3 off the
// screen and on it. The frame is filled with EEh before each call, so that a
// word the drawer never writes reads EEEEh.
TEST(EgaText, WorkingWordsInTheFrame) {
    const Font f = proportional_font();
    const uint16_t bp = uint16_t(M::STACK_TOP - 6 - 4 - 2);  // below x, y, the text, the far return and BP
    const uint16_t plane_words_end = uint16_t(Ega::cs::ctx_current + 2 + 8);
    constexpr uint16_t UNSET = 0xEEEE;
    struct Case {
        Rid id;
        bool screen;
        uint16_t plane_word, planes_left, rows_left, bytes_left, shift, masks;  // masks: [BP-16h] then [BP-14h]
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, false, plane_words_end, 0xEE00, 0, 0, 0xEE03, UNSET},
        {Rid::gfx_draw_text_ega, true, UNSET, UNSET, 0, UNSET, 0xEE03, 0xE01F},
        {Rid::gfx_draw_text_alt_ega, false, plane_words_end, 0xEE00, 0, 0, 0xEE03, UNSET},
        {Rid::gfx_draw_text_alt_ega, true, UNSET, UNSET, 0, UNSET, 0xEE03, 0xF81F},
    };
    for (const Case& c : cases) {
        Bench b;
        draw_on(b, c.screen);
        install(b.m, f, 0x05, 0x02);
        for (uint16_t at = uint16_t(bp - 0x18); at < bp; at++) b.m.poke(Ega::dgroup, at, {0xEE});
        b.m.poke_text(Ega::dgroup, TEXT, "b");
        const CallResult r = b.m.call(c.id, {TEXT, int16_t(3), int16_t(2)});
        ASSERT_TRUE(r.returned);
        auto frame = [&](int at) { return b.m.word(r.regs.SS, uint16_t(bp + at)); };
        const std::string what = std::string(c.id == Rid::gfx_draw_text_ega ? "transparent" : "opaque") +
                                 (c.screen ? " on the screen" : " off the screen");
        EXPECT_EQ(frame(-0x08), c.plane_word) << what << ": the plane's segment word";
        EXPECT_EQ(frame(-0x0A), c.planes_left) << what << ": planes left";
        EXPECT_EQ(frame(-0x0E), c.rows_left) << what << ": rows left";
        EXPECT_EQ(frame(-0x10), c.bytes_left) << what << ": bytes left in the row";
        EXPECT_EQ(frame(-0x12), c.shift) << what << ": x AND 7";
        EXPECT_EQ(uint16_t((frame(-0x16) & 0xFF) << 8 | (frame(-0x14) & 0xFF)), c.masks) << what << ": the masks";
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each entry's own code is its first block: the frame (PUSH BP; MOV BP,SP;
// SUB SP,n; PUSH DS, SI, DI), then where the entry takes a place the font
// segment through AX into DS, the cursor's two stores through AX and the
// jump to the body; the entries at the cursor load DS in one MOV and run on
// into the body (their 13 bytes hold no more). The one-character entry
// first puts its code in the buffer and the buffer's address in the string
// slot.
TEST(EgaText, EachEntryChargesItsOwnCode) {
    const Font f = fixed_font();
    struct Case {
        Rid id;
        uint64_t cycles;
    };
    for (const Case& c : {Case{Rid::gfx_draw_text_ega, 13}, Case{Rid::gfx_draw_text_at_cursor_ega, 7},
                          Case{Rid::gfx_draw_text_alt_ega, 13}, Case{Rid::gfx_draw_text_alt_at_cursor_ega, 7},
                          Case{Rid::gfx_draw_char_alt_ega, 16}}) {
        Bench b;
        b.paint_ground(0);
        install(b.m, f, 0x0D, 0);
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        std::vector<uint64_t> charges;
        std::vector<uint16_t> offsets;
        {
            EntryCharge charge;
            const bool at_cursor = c.id == Rid::gfx_draw_text_at_cursor_ega || c.id == Rid::gfx_draw_text_alt_at_cursor_ega;
            const CallResult r = at_cursor                           ? b.m.call(c.id, {TEXT})
                                 : c.id == Rid::gfx_draw_char_alt_ega ? b.m.call(c.id, {uint16_t('A'), 4, 6})
                                                                      : b.m.call(c.id, {TEXT, 4, 6});
            ASSERT_TRUE(r.returned);
            charges = charge.charges(), offsets = charge.offsets();
        }
        ASSERT_FALSE(charges.empty());
        EXPECT_EQ(offsets[0], Ega::addr[size_t(c.id)].off);
        EXPECT_EQ(charges[0], c.cycles) << Ega::addr[size_t(c.id)].name;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Every entry runs on into its drawer's shared body, and the body's first
// block is charged at the body's start, on the screen (the set-up of the
// write registers) and off it (the target segment): 529Bh for the
// transparent drawer, 736Ch for the opaque one.
TEST(EgaText, TheBodyChargesFromItsOwnStart) {
    const Font f = fixed_font();
    struct Case {
        Rid id;
        uint16_t body;
    };
    for (bool screen : {true, false})
        for (const Case& c : {Case{Rid::gfx_draw_text_ega, 0x529B}, Case{Rid::gfx_draw_text_at_cursor_ega, 0x529B},
                              Case{Rid::gfx_draw_text_alt_ega, 0x736C},
                              Case{Rid::gfx_draw_text_alt_at_cursor_ega, 0x736C},
                              Case{Rid::gfx_draw_char_alt_ega, 0x736C}}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + (screen ? " on the screen" : " off the screen"));
            Bench b;
            draw_on(b, screen);
            install(b.m, f, 0x05, 0x02);
            b.m.poke_text(Ega::dgroup, TEXT, "A");
            std::vector<uint16_t> offsets;
            {
                EntryCharge charge;
                const bool at_cursor =
                    c.id == Rid::gfx_draw_text_at_cursor_ega || c.id == Rid::gfx_draw_text_alt_at_cursor_ega;
                const CallResult r = at_cursor                            ? b.m.call(c.id, {TEXT})
                                     : c.id == Rid::gfx_draw_char_alt_ega ? b.m.call(c.id, {uint16_t('A'), 4, 6})
                                                                          : b.m.call(c.id, {TEXT, 4, 6});
                ASSERT_TRUE(r.returned);
                offsets = charge.offsets();
            }
            ASSERT_GE(offsets.size(), 2u);
            EXPECT_EQ(offsets[0], Ega::addr[size_t(c.id)].off);
            EXPECT_EQ(offsets[1], c.body);
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The instructions a call charges, the ports' and the screen's waits left
// out.
uint64_t steps_of(Bench& b, Rid id, int16_t x) {
    const uint64_t cycles = cpu_cycles, waits = cpu_video_wait_cycles;
    EXPECT_TRUE(b.m.call(id, {TEXT, x, int16_t(2)}).returned);
    return (cpu_cycles - cpu_video_wait_cycles) - (cycles - waits);
}

// What one more glyph byte in each row costs, on every path of the two
// drawers' byte loops: a fixed glyph of two rows drawn 16 and then 24 pixels
// wide (two and three bytes a row), in colour 5 on 2, so that off the screen
// the planes take each of their kinds (set, clear; copied, complemented,
// filled) and the opaque screen runs both passes; aligned and shifted by 3.
// The opaque screen's shifted glyph spills into a further byte at either
// width, so the byte added is a middle byte that is not the row's last.
TEST(EgaText, EachGlyphByteIsChargedItsInstructions) {
    struct Case {
        Rid id;
        bool screen;
        int16_t x;
        uint64_t per_byte_in_two_rows;
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, true, 0, 2 * 7},
        {Rid::gfx_draw_text_ega, true, 3, 2 * 17},
        {Rid::gfx_draw_text_ega, false, 0, 2 * (4 + 5 + 4 + 5)},
        {Rid::gfx_draw_text_ega, false, 3, 2 * (7 + 9 + 7 + 9)},
        {Rid::gfx_draw_text_alt_ega, true, 0, 2 * (4 + 5)},
        {Rid::gfx_draw_text_alt_ega, true, 3, 2 * (11 + 12)},
        {Rid::gfx_draw_text_alt_ega, false, 0, 2 * (4 + 4 + 4 + 4)},
        {Rid::gfx_draw_text_alt_ega, false, 3, 2 * (8 + 9 + 8 + 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + (c.screen ? " on the screen" : " off the screen") +
                     " at x " + std::to_string(c.x));
        uint64_t steps[2];
        for (int n : {2, 3}) {
            Font f{false, 8 * n, 2, 10, 4, {}};
            f.glyphs['A'] = Glyph{8 * n, pattern(3, 2, 'A')};
            Bench b;
            draw_on(b, c.screen);
            install(b.m, f, 0x05, 0x02);
            b.m.poke_word(FONT_SEG, 12, uint16_t(n));
            b.m.poke_text(Ega::dgroup, TEXT, "A");
            steps[n - 2] = steps_of(b, c.id, c.x);
        }
        EXPECT_EQ(steps[1] - steps[0], c.per_byte_in_two_rows);
    }
}

// What a character that draws nothing costs over the empty string: the
// string's read and test, the pointer's step and the table word, then a
// code with no glyph passes the tests for 0Dh and 0Ah (a carriage return
// leaves after the first, both break the line), and a proportional glyph of
// width 0 takes its placement and its width byte.
TEST(EgaText, CharactersThatDrawNothingAreCharged) {
    const Font f = proportional_font();  // no glyph for 01h, 0Dh or 0Ah; 'h' is 0 wide
    struct Case {
        const char* text;
        uint64_t steps;
    };
    for (Rid id : {Rid::gfx_draw_text_ega, Rid::gfx_draw_text_alt_ega})
        for (const Case& c : {Case{"\x01", 4 + 7 + 4}, Case{"\r", 4 + 7 + 2 + 5}, Case{"\n", 4 + 7 + 4 + 5},
                              Case{"h", 4 + 7 + 12 + 7}}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + " with code " +
                         std::to_string(int(uint8_t(c.text[0]))));
            uint64_t steps[2];
            for (int i : {0, 1}) {
                Bench b;
                draw_on(b, false);
                install(b.m, f, 0x05, 0x02);
                b.m.poke_text(Ega::dgroup, TEXT, i ? c.text : "");
                steps[i] = steps_of(b, id, 3);
            }
            EXPECT_EQ(steps[1] - steps[0], c.steps);
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// One glyph (8 pixels, one row, at x = 0 and shifted at x = 3) off the
// screen, every stretch after the entry's: the body's start (the target's
// test, MOV ES and CLD); the
// character's read and test, its look-up and its placement; the row step
// and the target's test; the plane loop's set-up (s and its test, and when
// shifted s kept, CL and the keep mask; the two frame words and the colour
// word: the foreground, and for the opaque drawer its copy and XOR with the
// background); each plane's segment test, a present plane's ES and colour
// tests (and the opaque drawer's fixed colour), the rows' set-up (SI, DI,
// the height through AX into the frame), the row (its byte count afresh,
// through AX into [BP-10h] when shifted, the row step, DEC, JG), its byte,
// and the plane's end (SHR, ADD, DEC, the jump); the advance; the string's
// end and the exit's three runs.
TEST(EgaText, AGlyphOffTheScreenChargesEachStretch) {
    Font f{false, 8, 1, 10, 4, {}};
    f.glyphs['A'] = Glyph{8, {0xA5}};
    struct Case {
        Rid id;
        int16_t x;
        uint64_t set_up;
        std::vector<uint64_t> plane;  // colour 5 on 2: f/b per plane 1/0, 0/1, 1/0, 0/0
        uint64_t row;
        std::vector<uint64_t> byte;
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, 0, 3 + 3, {3, 3, 3, 3}, 4, {4, 5, 4, 5}},
        {Rid::gfx_draw_text_ega, 3, 3 + 7, {3, 3, 3, 3}, 5, {7, 9, 7, 9}},
        {Rid::gfx_draw_text_alt_ega, 0, 5 + 3, {5, 5, 5, 6}, 4, {4, 4, 4, 4}},
        {Rid::gfx_draw_text_alt_ega, 3, 5 + 7, {5, 5, 5, 7}, 5, {8, 9, 8, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " at x " + std::to_string(c.x));
        Bench b;
        draw_on(b, false);
        install(b.m, f, 0x05, 0x02);
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(c.id, {TEXT, c.x, int16_t(2)}).returned);
        std::vector<uint64_t> want = {4, 4, 7, 12, 5, c.set_up};
        for (size_t p = 0; p < 4; p++)
            for (uint64_t k : {uint64_t(4), c.plane[p], uint64_t(4), c.row, c.byte[p], uint64_t(4)}) want.push_back(k);
        for (uint64_t k : {3, 4, 3, 2, 6}) want.push_back(k);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(std::vector<uint64_t>(got.begin() + 1, got.end()), want);
    }
}

// What one more glyph row costs on every path of the two drawers: the
// row's own stretch (its byte count set afresh, in one instruction or, off
// the screen when shifted, two through AX into [BP-10h]; ADD DI,[BP-2];
// the DEC and the JG) and its two bytes. A glyph 16 pixels wide in colour 5
// on 2, two rows and then three, aligned and shifted by 3. The opaque
// drawer's masked rows set their count in their first byte's stretch.
TEST(EgaText, EachGlyphRowIsChargedItsCountAndStep) {
    struct Case {
        Rid id;
        bool screen;
        int16_t x;
        uint64_t per_row;
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, true, 0, 4 + 2 * 7},
        {Rid::gfx_draw_text_ega, true, 3, 4 + 2 * 17},
        {Rid::gfx_draw_text_ega, false, 0, (4 + 2 * 4) + (4 + 2 * 5) + (4 + 2 * 4) + (4 + 2 * 5)},
        {Rid::gfx_draw_text_ega, false, 3, (5 + 2 * 7) + (5 + 2 * 9) + (5 + 2 * 7) + (5 + 2 * 9)},
        {Rid::gfx_draw_text_alt_ega, true, 0, (4 + 2 * 4) + (4 + 2 * 5)},
        {Rid::gfx_draw_text_alt_ega, true, 3, (3 + 14 + 2 + 13 + 5) + (3 + 15 + 2 + 14 + 5)},
        {Rid::gfx_draw_text_alt_ega, false, 0, 4 * (4 + 2 * 4)},
        {Rid::gfx_draw_text_alt_ega, false, 3, (5 + 2 * 8) + (5 + 2 * 9) + (5 + 2 * 8) + (5 + 2 * 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + (c.screen ? " on the screen" : " off the screen") +
                     " at x " + std::to_string(c.x));
        uint64_t steps[2];
        for (int h : {2, 3}) {
            Font f{false, 16, h, 10, 4, {}};
            f.glyphs['A'] = Glyph{16, pattern(2, h, 'A')};
            Bench b;
            draw_on(b, c.screen);
            install(b.m, f, 0x05, 0x02);
            b.m.poke_word(FONT_SEG, 12, 2);
            b.m.poke_text(Ega::dgroup, TEXT, "A");
            steps[h - 2] = steps_of(b, c.id, c.x);
        }
        EXPECT_EQ(steps[1] - steps[0], c.per_row);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A glyph's set-up on the screen, after the walk's stretches: the
// transparent drawer's Map Mask up to its OUT, then s and the bit mask's
// port (and, shifted, s kept and both masks made); the opaque drawer's Map
// Mask up to its OUT, then its tests
// of s and the width, then the whole bytes' bit mask, or the masks of a
// narrow glyph, a wide one that spills into a further byte, or one that
// does not (the flag cleared after it was set, the row step's INC).
TEST(EgaText, AGlyphOnTheScreenChargesItsSetUp) {
    struct Case {
        Rid id;
        int16_t x;
        int w;
        std::vector<uint64_t> set_up;
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, 0, 8, {3, 5}},        {Rid::gfx_draw_text_ega, 3, 8, {3, 5, 6}},
        {Rid::gfx_draw_text_alt_ega, 0, 8, {5, 5, 3}}, {Rid::gfx_draw_text_alt_ega, 3, 8, {5, 3, 12}},
        {Rid::gfx_draw_text_alt_ega, 3, 16, {5, 3, 23}}, {Rid::gfx_draw_text_alt_ega, 2, 12, {5, 3, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " at x " + std::to_string(c.x) + ", " +
                     std::to_string(c.w) + " wide");
        const int n = (c.w + 7) >> 3;
        Font f{false, c.w, 2, 10, 4, {}};
        f.glyphs['A'] = Glyph{c.w, pattern(n, 2, 'A')};
        Bench b;
        draw_on(b, true);
        install(b.m, f, 0x05, 0x02);
        b.m.poke_word(FONT_SEG, 12, uint16_t(n));
        b.m.poke_text(Ega::dgroup, TEXT, "A");
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(c.id, {TEXT, c.x, int16_t(2)}).returned);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GT(got.size(), 8 + c.set_up.size());
        // The entry, the body's three screen runs, the character's three, the row step's.
        EXPECT_EQ(std::vector<uint64_t>(got.begin() + 4, got.begin() + 8), (std::vector<uint64_t>{4, 7, 12, 5}));
        EXPECT_EQ(std::vector<uint64_t>(got.begin() + 8, got.begin() + 8 + long(c.set_up.size())), c.set_up);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The cycles at each register write the drawers make (the word output's
// index byte to 3C4h or 3CEh), and the cycles from the last one to the
// return.
std::vector<std::pair<uint16_t, uint64_t>> register_times;
bool (*fixture_register_out)(uint16_t, uint8_t) = nullptr;
bool timed_register_out(uint16_t port, uint8_t v) {
    if (port == 0x3C4 || port == 0x3CE) register_times.push_back({uint16_t(port << 8 | v), cpu_cycles});
    return fixture_register_out ? fixture_register_out(port, v) : false;
}

struct Timeline {
    std::vector<uint16_t> writes;  // port << 8 | index
    std::vector<uint64_t> gaps;    // to each write from the one before (the first from the call), then to the return
};

Timeline timed_call(Bench& b, Rid id, const char* text, int16_t x = 8) {
    b.m.poke_text(Ega::dgroup, TEXT, text);
    register_times.clear();
    fixture_register_out = cpu_port_out_hook;
    cpu_port_out_hook = timed_register_out;
    const uint64_t start = cpu_cycles;
    const bool at_cursor = id == Rid::gfx_draw_text_at_cursor_ega || id == Rid::gfx_draw_text_alt_at_cursor_ega;
    const CallResult r = at_cursor                         ? b.m.call(id, {TEXT})
                         : id == Rid::gfx_draw_char_alt_ega ? b.m.call(id, {uint16_t(uint8_t(text[0])), x, 6})
                                                            : b.m.call(id, {TEXT, x, 6});
    const uint64_t end = cpu_cycles;
    cpu_port_out_hook = fixture_register_out;
    EXPECT_TRUE(r.returned);
    Timeline t;
    uint64_t at = start;
    for (const auto& [w, c] : register_times) t.writes.push_back(w), t.gaps.push_back(c - at), at = c;
    t.gaps.push_back(end - at);
    return t;
}

// Each entry's own code: the frame and the font segment (7), and the cursor's
// stores (13), or the one character's (16).
uint64_t entry_steps(Rid id) {
    switch (id) {
        case Rid::gfx_draw_text_at_cursor_ega:
        case Rid::gfx_draw_text_alt_at_cursor_ega: return 7;
        case Rid::gfx_draw_char_alt_ega: return 16;
        default: return 13;
    }
}

// An empty string, timed at the drawers' register writes. The body's start:
// the target's test (CMP CS:[BF8Ch],0A000h; JNE); on the screen Enable
// Set/Reset from NOT fg (MOV AH,[0]; NOT AH; MOV [BP-0Ch],AH; MOV AL,1;
// MOV DX,3CEh; OUT), Set/Reset 0 (XOR AX,AX; OUT); the opaque drawer's v
// (MOV AH,[0]; XOR AH,[2]; NOT AH; its store; MOV AL,1; MOV DX; OUT) and
// fg AND bg (MOV AH,[0]; AND AH,[2]; MOV AL,0; OUT); then on either target
// MOV ES,CS:[BF8Ch] and CLD. The string's end (4), and the close: MOV DX,3CEh;
// MOV AX,0001h; OUT; MOV AX,0FF08h; OUT; POP DI, SI, DS; MOV SP,BP; POP BP;
// RETF.
TEST(EgaText, TheBodysStartAndTheEndAreTimedAtTheirRegisterWrites) {
    const uint64_t wait = cpu_io_wait_out_word;
    const Font f = fixed_font();
    for (bool screen : {true, false})
        for (Rid id : {Rid::gfx_draw_text_ega, Rid::gfx_draw_text_at_cursor_ega, Rid::gfx_draw_text_alt_ega,
                       Rid::gfx_draw_text_alt_at_cursor_ega, Rid::gfx_draw_char_alt_ega}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + (screen ? " on the screen" : " off the screen"));
            const bool opaque = id != Rid::gfx_draw_text_ega && id != Rid::gfx_draw_text_at_cursor_ega;
            Bench b;
            draw_on(b, screen);
            install(b.m, f, 0x05, 0x02);
            const Timeline t = timed_call(b, id, "");
            const uint64_t e = entry_steps(id), close = 3 + wait;
            std::vector<uint16_t> writes;
            std::vector<uint64_t> gaps;
            if (screen) {
                writes = {0xCE01, 0xCE00, 0xCE01, 0xCE08};
                gaps = {e + (opaque ? 9 : 8) + wait, (opaque ? 4 : 2) + wait, 2 + 4 + close, 2 + wait, 6};
            } else {
                writes = {0xCE01, 0xCE08};
                gaps = {e + 4 + 4 + close, 2 + wait, 6};
            }
            EXPECT_EQ(t.writes, writes);
            EXPECT_EQ(t.gaps, gaps);
        }
}

// One glyph at x = 8 on the screen: the Map Mask's write ends its run (the
// transparent drawer's MOV DX,3C4h; MOV AX,0FF02h; OUT; the opaque one's
// MOV DX,3C4h; the foreground ORed with [BP-0Ch]; MOV AL,2; OUT), and what
// follows it is charged before the next write: s (MOV, AND, its jump), then
// the transparent drawer's bit mask port and index (MOV DX,3CEh; MOV AL,8),
// the rows' set-up (4), the row's count (4) and its first byte up to its
// OUT (4), or the opaque drawer's width test (TEST, jump) and its whole
// bytes' bit mask (MOV DX,3CEh; MOV AX,0FF08h; OUT).
TEST(EgaText, AGlyphsMapMaskEndsItsRun) {
    const uint64_t wait = cpu_io_wait_out_word;
    const Font f = fixed_font();
    struct Case {
        Rid id;
        uint64_t map_mask, to_next;
    };
    for (const Case& c : {Case{Rid::gfx_draw_text_ega, 3, 5 + 4 + 4 + 4}, Case{Rid::gfx_draw_text_alt_ega, 5, 5 + 3}}) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Bench b;
        draw_on(b, true);
        install(b.m, f, 0x0D, 0x00);
        const Timeline t = timed_call(b, c.id, "A");
        ASSERT_GE(t.writes.size(), 4u);
        EXPECT_EQ(t.writes[2], 0xC402) << "the Map Mask after the body's two writes";
        // The body's MOV ES and CLD, the character's read, look-up, placement,
        // and the row step with the target's test, before the glyph's own.
        EXPECT_EQ(t.gaps[2], 2u + 4 + 7 + 12 + 5 + c.map_mask + wait);
        EXPECT_EQ(t.writes[3], 0xCE08);
        EXPECT_EQ(t.gaps[3], c.to_next + wait);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A glyph row of two bytes on the screen, timed at each bit mask write from
// the glyph's Map Mask on, and to the close's first write. Transparent,
// aligned: after the Map Mask s and the bit mask's port (5), the rows' set-up
// (4), the row (4), then each byte MOV AH,[SI]; INC SI; the latches; OUT, and
// after it MOV ES:[DI],AH; INC DI; LOOP. Shifted by 3: s kept and the masks
// (6), then each byte's load and rotation with its first half's mask and
// OUT (7), the latches, the store, INC DI and the second half's mask and OUT
// (6), the latches, the store, DEC CH and JNZ (4). Opaque, 16 wide at x = 11
// (a spill): after the masks (3 + 23) and the row (4 + 3), the first byte up
// to its OUT (7) and after it (7), the middle's bit mask (2), the last byte
// with its spill (13), the last mask's MOV AL, MOV AH and OUT (3) and then
// the latches and the store (2); opaque, 16 wide at x = 8 (whole bytes):
// after the Map Mask s and the width's tests (5) and the bit mask's write
// (3), then the rows' set-up (3), the row (4) and its two bytes (4 each).
// After the row: the opaque drawer's test for a second pass (4, none runs
// here), the advance (3), the string's end (4) and the close's run to its
// first OUT (3).
TEST(EgaText, EachBitMaskWriteEndsItsRun) {
    const uint64_t wait = cpu_io_wait_out_word;
    struct Case {
        Rid id;
        int16_t x;
        std::vector<uint16_t> writes;  // from the Map Mask on
        std::vector<uint64_t> gaps;    // to each write after the Map Mask, the port waits left out
    };
    const Case cases[] = {
        {Rid::gfx_draw_text_ega, 8, {0xC402, 0xCE08, 0xCE08, 0xCE01}, {5 + 4 + 4 + 4, 3 + 4, 3 + 3 + 4 + 3}},
        {Rid::gfx_draw_text_ega,
         11,
         {0xC402, 0xCE08, 0xCE08, 0xCE08, 0xCE08, 0xCE01},
         {5 + 6 + 4 + 4 + 7, 6, 4 + 7, 6, 4 + 3 + 4 + 3}},
        {Rid::gfx_draw_text_alt_ega,
         11,
         {0xC402, 0xCE08, 0xCE08, 0xCE08, 0xCE01},
         {3 + 23 + 4 + 3 + 7, 7 + 2, 13 + 3, 2 + 4 + 3 + 4 + 3}},
        {Rid::gfx_draw_text_alt_ega, 8, {0xC402, 0xCE08, 0xCE01}, {5 + 3, 3 + 4 + 4 + 4 + 4 + 3 + 4 + 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " at x " + std::to_string(c.x));
        Font f{false, 16, 1, 10, 4, {}};
        f.glyphs['A'] = Glyph{16, {0xB6, 0x5D}};
        Bench b;
        draw_on(b, true);
        install(b.m, f, 0x0F, 0x00);  // one pass for the opaque drawer
        b.m.poke_word(FONT_SEG, 12, 2);
        const Timeline t = timed_call(b, c.id, "A", c.x);
        ASSERT_GE(t.writes.size(), 2 + c.writes.size());
        EXPECT_EQ(std::vector<uint16_t>(t.writes.begin() + 2, t.writes.begin() + 2 + long(c.writes.size())), c.writes);
        std::vector<uint64_t> got;
        for (size_t k = 0; k < c.gaps.size(); k++) got.push_back(t.gaps[3 + k] - wait);
        EXPECT_EQ(got, c.gaps);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The opaque drawer's second pass on the screen (colour 0 on 15), one row
// of a glyph: the test that it runs (bg AND NOT fg: MOV AL,[0]; NOT AL;
// AND AL,[2]; JZ) and its Map Mask (MOV DX,3C4h; MOV AH,[2]; OR AH,[BP-0Ch];
// MOV AL,2; OUT) after the first pass's rows, and what runs after it up to
// the next write. Whole bytes (8 wide at x = 8): from the bit mask's write
// the rows' set-up (3), the row (4) and its byte (4), then the test (4) and
// the Map Mask (5); after it the rows again, the complemented byte (5),
// the advance, the string's end and the close's first run. Masked (16 wide at x = 11, a spill): from the last mask's
// write its latches and store (2), then the test (4) and the Map Mask (5);
// after it the bit mask's port back in DX (1), the rows' set-up (4), the
// row (3) and the complemented first byte up to its OUT (8).
TEST(EgaText, TheSecondPassChargesItsMapMask) {
    struct Case {
        int16_t x;
        int w;
        size_t pass_end;  // the write before the second Map Mask
        uint64_t before, after;
    };
    for (const Case& c : {Case{8, 8, 3, 3 + 4 + 4 + 4 + 5, 3 + 4 + 5 + 3 + 4 + 3}, Case{11, 16, 5, 2 + 4 + 5, 1 + 4 + 3 + 8}}) {
        SCOPED_TRACE("x " + std::to_string(c.x) + ", " + std::to_string(c.w) + " wide");
        const int n = (c.w + 7) >> 3;
        Font f{false, c.w, 1, 10, 4, {}};
        f.glyphs['A'] = Glyph{c.w, pattern(n, 1, 'A')};
        Bench b;
        draw_on(b, true);
        install(b.m, f, 0x00, 0x0F);
        b.m.poke_word(FONT_SEG, 12, uint16_t(n));
        const Timeline t = timed_call(b, Rid::gfx_draw_text_alt_ega, "A", c.x);
        ASSERT_GT(t.writes.size(), c.pass_end + 2);
        EXPECT_EQ(t.writes[c.pass_end + 1], 0xC402) << "the second pass's Map Mask";
        EXPECT_EQ(t.gaps[c.pass_end + 1] - cpu_io_wait_out_word, c.before);
        EXPECT_EQ(t.gaps[c.pass_end + 2] - cpu_io_wait_out_word, c.after);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each value the glyph data pointer [BP-6] takes, with the top-left byte
// [BP-4] as it stands at that write (EEEEh before its first).
struct DataWrite {
    uint16_t value, dest;
};
std::vector<DataWrite>* data_writes = nullptr;
uint32_t dest_linear = 0;
void note_data_write(uint32_t, uint16_t value) {
    data_writes->push_back({value, uint16_t(cpu_memory[dest_linear] | cpu_memory[dest_linear + 1] << 8)});
}

// A glyph's set-up keeps its table offset g as the data pointer before it
// works out and keeps the top-left byte; a proportional font then steps the
// pointer past the width byte, once. Every entry runs the same set-up.
TEST(EgaText, TheDataPointerIsKeptBeforeTheTopLeftByte) {
    const Font fixed = fixed_font(), proportional = proportional_font();
    const Rid entries[] = {Rid::gfx_draw_text_ega, Rid::gfx_draw_text_at_cursor_ega, Rid::gfx_draw_text_alt_ega,
                           Rid::gfx_draw_text_alt_at_cursor_ega, Rid::gfx_draw_char_alt_ega};
    constexpr int16_t X = 19, Y = 3;
    for (const Rid id : entries)
        for (const Font* f : {&fixed, &proportional}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + (f->proportional ? ", proportional" : ", fixed"));
            const uint8_t c = f->proportional ? 'b' : 'A';
            Bench b;
            b.paint_ground(0);
            install(b.m, *f, 0x0D, 0x02);
            b.m.poke_word(FONT_SEG, 8, uint16_t(X));
            b.m.poke_word(FONT_SEG, 10, uint16_t(Y));
            const bool at_cursor = id == Rid::gfx_draw_text_at_cursor_ega || id == Rid::gfx_draw_text_alt_at_cursor_ega;
            const uint16_t bp = uint16_t(M::STACK_TOP - (at_cursor ? 2 : 6) - 4 - 2);
            for (uint16_t at = uint16_t(bp - 6); at < bp; at++) b.m.poke(Ega::dgroup, at, {0xEE});
            const char text[] = {char(c), 0};
            b.m.poke_text(Ega::dgroup, TEXT, text);
            b.m.poke(Ega::dgroup, Ega::ds::gfx_char_buffer, {0x00, 0x00});
            const uint16_t g = b.m.word(FONT_SEG, uint16_t(22 + 2 * c));
            const uint16_t dest = uint16_t(b.m.word(b.cs, uint16_t(b.ctx(10) + 2 * Y)) + X / 8);
            std::vector<DataWrite> seen;
            data_writes = &seen;
            dest_linear = uint32_t(Ega::dgroup) * 16 + uint16_t(bp - 4);
            {
                WriteWatch watch(uint32_t(Ega::dgroup) * 16 + uint16_t(bp - 6), note_data_write);
                const CallResult r = at_cursor                         ? b.m.call(id, {TEXT})
                                     : id == Rid::gfx_draw_char_alt_ega ? b.m.call(id, {uint16_t(c), X, Y})
                                                                        : b.m.call(id, {TEXT, X, Y});
                ASSERT_TRUE(r.returned);
            }
            data_writes = nullptr;
            std::vector<uint16_t> values, dests;
            for (const DataWrite& w : seen) values.push_back(w.value), dests.push_back(w.dest);
            if (f->proportional) {
                EXPECT_EQ(values, (std::vector<uint16_t>{g, uint16_t(g + 1)}));
                EXPECT_EQ(dests, (std::vector<uint16_t>{0xEEEE, dest}));
            } else {
                EXPECT_EQ(values, (std::vector<uint16_t>{g}));
                EXPECT_EQ(dests, (std::vector<uint16_t>{0xEEEE}));
            }
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A surface the opaque drawer writes `text` onto in fg on bg, from x = 8
// (aligned) and x = 11 (shifted), y = 2: `check` runs the draw and reads
// the result.
template <class Check>
void opaque_on_a_surface(uint8_t fg, uint8_t bg, const char* text, Check check) {
    const Font f = fixed_font();
    const Surface sf{128, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (int16_t x : {int16_t(8), int16_t(11)}) {
        SCOPED_TRACE("x " + std::to_string(x));
        Bench b;
        paint_surface(b, sf);
        select_surface(b, sf);
        install(b.m, f, fg, bg);
        b.m.poke_text(Ega::dgroup, TEXT, text);
        check(b, f, sf, x);
    }
}

// The opaque drawer reads the colours afresh for every glyph: an interrupt
// that changes the foreground between two glyphs (here at the first poll
// after the cursor moved on) draws the second in the new colour, on a
// surface, aligned and shifted.
TEST(EgaText, OpaqueGlyphsTakeTheColoursAsEachFindsThem) {
    opaque_on_a_surface(0x05, 0x02, "AB", [](Bench& b, const Font& f, const Surface& sf, int16_t x) {
        {
            PollTrail trail(b.m.traces, [&] {
                if (b.m.word(FONT_SEG, 8) > uint16_t(x)) b.m.poke_word(FONT_SEG, 0, 0x0A);
                return 0L;
            });
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, x, int16_t(2)}).returned);
        }
        Picture want = surface_ground(sf);
        int cx = x, cy = 2;
        render(want, f, "A", cx, cy, Mode::OPAQUE_PLANES, 0x05, 0x02);
        render(want, f, "B", cx, cy, Mode::OPAQUE_PLANES, 0x0A, 0x02);
        EXPECT_EQ(difference(surface_picture(b, sf), want), "");
    });
}

// Off the screen a plane whose two colours agree is stored with their byte
// alone and reads no glyph data: with fg = bg every plane does so, and SI
// stays at the glyph's first byte at every poll, aligned and shifted.
TEST(EgaText, OpaqueFixedColourPlanesReadNoGlyphData) {
    opaque_on_a_surface(0x06, 0x06, "A", [](Bench& b, const Font& f, const Surface& sf, int16_t x) {
        const uint16_t glyph = b.m.word(FONT_SEG, uint16_t(22 + 2 * 'A'));
        std::vector<uint16_t> si;
        {
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_text_alt_ega, {TEXT, x, int16_t(2)}).returned);
            si = trail.reg(&RegisterBlock::SI);
        }
        ASSERT_FALSE(si.empty());
        EXPECT_EQ(si, std::vector<uint16_t>(si.size(), glyph));
        Picture want = surface_ground(sf);
        int cx = x, cy = 2;
        render(want, f, "A", cx, cy, Mode::OPAQUE_PLANES, 0x06, 0x06);
        EXPECT_EQ(difference(surface_picture(b, sf), want), "");
    });
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The cursor's moves add a font word to a cursor word in place (MOV AX,
// then ADD to memory): a line break reads the margin, then the line
// height, then y; a glyph's advance reads the advance, then x (the opaque
// drawer on the screen reads the advance once more as it picks its way).
// Each glyph's drawing loads x once more for s (MOV, AND), on the screen
// and off it. Letters from the font: m the margin, x, y the cursor, a the
// advance, l the line height.
TEST(EgaText, TheCursorsMovesReadTheFontWordBeforeTheCursorWord) {
    struct Case {
        Rid id;
        bool screen;
        const char* want;
    };
    for (const Case& c : {Case{Rid::gfx_draw_text_ega, true, "xyxaxmlyxyxax"},
                          Case{Rid::gfx_draw_text_ega, false, "xyxaxmlyxyxax"},
                          Case{Rid::gfx_draw_text_alt_ega, true, "xyxaaxmlyxyxaax"},
                          Case{Rid::gfx_draw_text_alt_ega, false, "xyxaxmlyxyxax"}}) {
        const Rid id = c.id;
        const char* want = c.want;
        SCOPED_TRACE(testing::Message() << int(id) << (c.screen ? " screen" : " surface"));
        Bench b;
        draw_on(b, c.screen);
        install(b.m, fixed_font(), 0x0C, 0x01);
        b.m.poke_text(Ega::dgroup, TEXT, "A\nA");
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(id, {TEXT, int16_t(16), int16_t(4)}).returned);
            seen = read_letters(log.all(), cpu_linear(FONT_SEG, 0), {{4, 'm'}, {8, 'x'}, {10, 'y'}, {16, 'a'}, {18, 'l'}});
        }
        EXPECT_EQ(seen, want);
    }
}

// Each character's pass loads the string pointer from its slot for the
// character, then steps the slot in place (INC WORD [BP+6], which reads it
// again); the terminator's pass only loads it. Both drawers, "AB\nA": two
// reads for each of the four characters and one for the 0.
TEST(EgaText, EachCharacterStepsThePointersSlotInPlace) {
    for (Rid id : {Rid::gfx_draw_text_ega, Rid::gfx_draw_text_alt_ega}) {
        SCOPED_TRACE(int(id));
        Bench b;
        draw_on(b, true);
        install(b.m, fixed_font(), 0x0C, 0x01);
        b.m.poke_text(Ega::dgroup, TEXT, "AB\nA");
        const uint32_t slot = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 6));
        size_t reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(id, {TEXT, int16_t(16), int16_t(4)}).returned);
            reads = log.within(slot, slot + 2).size();
        }
        EXPECT_EQ(reads, 4u * 2 + 1);
    }
}

}  // namespace JABWELL_TEST_ID
