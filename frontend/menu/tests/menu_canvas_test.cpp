// The menu's drawing kernel: fills, outlines, fonts, wrapped text, bitmaps,
// the palette and compositing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/menu/menu_canvas.h"

namespace JABWELL_TEST_ID {

// A font of the test's own: codes 32-126, every glyph one full row 4 pixels
// wide except the blank (0 rows, 2 wide); ascent 3, descent 1, leading 1,
// spacing 1. So a letter advances 5, a blank 3, a line is 5 rows.
std::vector<uint8_t> test_font() {
    std::vector<uint8_t> f = {32, 126, 3, 0, 1, 0, 1, 0, 1, 0};
    int count = 126 - 32 + 1;
    f.resize(10 + 2 * count);
    for (int i = 0; i < count; ++i) {
        size_t at = f.size();
        f[10 + 2 * i] = uint8_t(at);
        f[11 + 2 * i] = uint8_t(at >> 8);
        if (i == 0) f.insert(f.end(), {0, 0, 2, 0, 0, 0});
        else f.insert(f.end(), {1, 0, 4, 0, 1, 0, 0xF0});
    }
    return f;
}

class CanvasTest : public ::testing::Test {
protected:
    std::vector<uint8_t> font = test_font();
    Canvas* canvas = nullptr;
    void SetUp() override {
        menu_fonts_clear();
        menu_palette_reset();
        canvas = menu_canvas_new(MenuRect{0, 0, 200, 320});
        menu_current_canvas = menu_target_canvas = canvas;
        menu_font_register(1, font.data());
        menu_set_font(1);
        menu_label_font = 1;
    }
    void TearDown() override {
        menu_canvas_free(canvas);
        menu_target_canvas = nullptr;
        menu_label_font = MENU_FONT_LARGE;
        menu_fonts_clear();
    }
    uint8_t at(int y, int x) const { return canvas->pixels[y * 320 + x]; }
    int count(uint8_t colour) const {
        int n = 0;
        for (int i = 0; i < 64000; ++i) n += canvas->pixels[i] == colour;
        return n;
    }
    // Row y from column x0 on, as '#' (not 0) and '.', cut after the last '#'.
    std::string row(int y, int x0 = 0) const {
        std::string s;
        for (int x = x0; x < 320; ++x) s += at(y, x) ? '#' : '.';
        return s.substr(0, s.find_last_of('#') + 1);
    }
    // What the test font draws for a line of text, after `lead` blank columns.
    static std::string drawn(const std::string& text, size_t lead = 0) {
        std::string s(lead, '.');
        for (char c : text) s += c == ' ' ? "..." : "####.";
        return s.substr(0, s.find_last_of('#') + 1);
    }
};

TEST_F(CanvasTest, FillIsClippedAndEmptyRectanglesDrawNothing) {
    struct Case {
        MenuRect rect;
        int pixels;
    } cases[] = {
        {{10, 10, 10, 20}, 0},      // bottom == top
        {{10, 20, 12, 20}, 0},      // right == left
        {{12, 10, 10, 20}, 0},      // upside down
        {{-5, -5, 5, 5}, 25},       // cut at the top-left corner
        {{195, 310, 300, 400}, 50},  // cut at the bottom-right corner
    };
    for (const Case& c : cases) {
        std::memset(canvas->pixels, 0, 64000);
        menu_fill_rect(3, c.rect);
        EXPECT_EQ(count(3), c.pixels) << c.rect.top << "," << c.rect.left;
    }
    canvas->clip = MenuRect{50, 50, 60, 60};
    std::memset(canvas->pixels, 0, 64000);
    menu_fill_rect(3, MenuRect{0, 0, 200, 320});
    EXPECT_EQ(count(3), 100);
    EXPECT_EQ(at(50, 50), 3);
    EXPECT_EQ(at(60, 60), 0);
}

TEST_F(CanvasTest, FrameRectangles) {
    canvas->colour = 9;
    menu_frame_rect(MenuRect{10, 10, 11, 20});  // one row high
    EXPECT_EQ(count(9), 10);
    std::memset(canvas->pixels, 0, 64000);
    menu_frame_rect(MenuRect{10, 10, 20, 11});  // one column wide
    EXPECT_EQ(count(9), 10);
    std::memset(canvas->pixels, 0, 64000);
    menu_frame_rect(MenuRect{10, 10, 15, 14});  // 4 x 5 outline
    EXPECT_EQ(count(9), 14);
    EXPECT_EQ(at(10, 10), 9);
    EXPECT_EQ(at(14, 13), 9);
    EXPECT_EQ(at(12, 12), 0);
}

TEST_F(CanvasTest, TextAdvancesAndSkipsCodesOutsideTheFont) {
    EXPECT_EQ(menu_text_width("ab c", 4), 5 + 5 + 3 + 5);
    EXPECT_EQ(menu_text_width("a\rb", 3), 10);
    EXPECT_EQ(menu_text_width("ab", 0), 0);
    EXPECT_EQ(menu_text_width("ab", -1), 0);
    canvas->colour = 4;
    menu_move_to(20, 7);
    EXPECT_EQ(menu_draw_text("a\r b"), 13);
    EXPECT_EQ(canvas->pen_x, 20);
    EXPECT_EQ(row(17, 7), "####....####");  // first glyph row at pen_y - ascent
    EXPECT_EQ(at(17, 7), 4);
    EXPECT_EQ(count(4), 8);
    menu_set_font(99);  // an unknown font measures and draws nothing
    EXPECT_EQ(menu_text_width("ab", 2), 0);
    EXPECT_EQ(menu_draw_text("ab"), 0);
}

TEST_F(CanvasTest, WordWrapping) {
    struct Case {
        const char* name;
        const char* text;
        int width;
        int halign;
        std::vector<std::string> lines;  // each line's pixels from the box's left edge
    } cases[] = {
        {"break after the blank", "aaaa bbbb", 30, -1, {drawn("aaaa"), drawn("bbbb")}},
        {"word wider than the box is cut", "aaaaaaaa", 22, -1, {drawn("aaaa"), drawn("aaaa")}},
        {"first byte wider than the box", "aaaa", 3, -1, {}},
        {"after the hyphen", "aaa-bbb", 25, -1, {drawn("aaa-"), drawn("bbb")}},
        {"two blanks after a full stop go", "aaa.  bb", 20, -1, {drawn("aaa."), drawn("bb")}},
        {"one blank goes", "aaa bb", 15, -1, {drawn("aaa"), drawn("bb")}},
        {"a carriage return keeps the blank", "aa\r bb", 100, -1, {drawn("aa"), drawn(" bb")}},
        {"right: break before the blank", "aa bb", 14, 1, {drawn("aa", 4), drawn(" bb", 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(canvas->pixels, 0, 64000);
        menu_draw_text_in_box(c.text, -1, c.halign, MenuRect{10, 20, 100, int16_t(20 + c.width)});
        for (size_t n = 0; n < c.lines.size(); ++n) EXPECT_EQ(row(10 + 5 * int(n), 20), c.lines[n]) << n;
        EXPECT_EQ(row(10 + 5 * int(c.lines.size()), 20), "");
    }
}

TEST_F(CanvasTest, Alignment) {
    MenuRect box{10, 20, 30, 60};  // 40 wide, 20 high
    struct Case {
        int valign, halign, top, left;
    } cases[] = {
        {-1, -1, 10, 20},
        {0, 0, 10 + 10 - 2, 20 + 20 - 5},  // one line: block 4 high, 10 wide
        {1, 1, 30 - 4, 60 - 10},           // right: the width counts the last spacing
    };
    for (const Case& c : cases) {
        std::memset(canvas->pixels, 0, 64000);
        menu_draw_text_in_box("ab", c.valign, c.halign, box);
        EXPECT_EQ(at(c.top, c.left), 15) << c.valign;
        EXPECT_EQ(at(c.top - 1, c.left), 0) << c.valign;
        EXPECT_EQ(at(c.top, c.left - 1), 0) << c.valign;
    }
    // An odd block (two lines, 9 rows) in an even box: both halves round up.
    std::memset(canvas->pixels, 0, 64000);
    menu_draw_text_in_box("a\rb", 0, -1, MenuRect{10, 20, 30, 60});
    EXPECT_EQ(row(14, 20), "");
    EXPECT_EQ(row(15, 20), "####");
    // The pen is where it was.
    menu_move_to(50, 60);
    menu_draw_text_in_box("ab", 0, 0, box);
    EXPECT_EQ(canvas->pen_y, 50);
    EXPECT_EQ(canvas->pen_x, 60);
}

TEST_F(CanvasTest, AtMostSixtyFourLines) {
    std::string text;
    for (int i = 0; i < 63; ++i) text += "a\r";
    text += "aa\raaa\raaa\r";
    menu_draw_text_in_box(text.c_str(), 1, -1, MenuRect{0, 0, 200, 320});
    // Bottom-aligned: the 64th line, "aa", is the last one drawn.
    EXPECT_EQ(row(196), drawn("aa"));
}

TEST_F(CanvasTest, LabelsTurnLineFeedsIntoBreaksAndRestoreTheCanvas) {
    canvas->colour = 3;
    // Two lines bottom-aligned in a 4-row box: the first lies above the box
    // and is clipped away.
    menu_draw_label(MenuRect{10, 20, 14, 40}, -1, 1, "aaaa\nb", 6);
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(10, 20), "####");
    EXPECT_EQ(at(10, 20), 6);
    EXPECT_EQ(canvas->colour, 3);
    EXPECT_EQ(canvas->clip.top, 0);
    EXPECT_EQ(canvas->clip.bottom, 200);
}

TEST_F(CanvasTest, BitmapsAndArrows) {
    menu_arrow_right = nullptr;
    menu_default_arrows();
    menu_draw_bitmap(menu_arrow_right, 100, 50);
    EXPECT_EQ(row(50, 100), "#");
    EXPECT_EQ(row(52, 100), "###");
    EXPECT_EQ(row(54, 100), "#");
    EXPECT_EQ(at(52, 100), 15);
    EXPECT_EQ(count(15), 9);
    // Two bits a pixel: the row stride is two bytes for a 5-pixel row.
    const uint8_t wide[] = {2, 0, 5, 0, 0x02, 0x10, 0xF8, 0x00, 0x80, 0x00};
    std::memset(canvas->pixels, 0, 64000);
    menu_draw_bitmap(wide, 10, 10);
    EXPECT_EQ(row(10, 10), "#####");
    EXPECT_EQ(row(11, 10), "#");
}

TEST_F(CanvasTest, FontRegistry) {
    std::vector<uint8_t> other = test_font();
    for (uint16_t id = 2; id <= 5; ++id) menu_font_register(id, other.data());  // 5 does not fit
    menu_set_font(4);
    EXPECT_EQ(menu_text_width("a", 1), 5);
    menu_set_font(5);
    EXPECT_EQ(menu_text_width("a", 1), 0);
    std::vector<uint8_t> third = test_font();
    third[8] = 3;  // wider spacing, registered again under id 4
    menu_font_register(4, third.data());
    menu_set_font(4);
    EXPECT_EQ(menu_text_width("a", 1), 7);
    menu_set_font(3);
    EXPECT_EQ(menu_text_width("a", 1), 5);
}

TEST_F(CanvasTest, Palette) {
    EXPECT_EQ(menu_palette_count, 16);
    auto colour = [](int i) {
        return std::vector<int>{menu_palette[i][0], menu_palette[i][1], menu_palette[i][2], menu_palette[i][3]};
    };
    EXPECT_EQ(colour(0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(colour(7), (std::vector<int>{168, 168, 168, 255}));
    EXPECT_EQ(colour(8), (std::vector<int>{84, 84, 84, 255}));
    EXPECT_EQ(colour(15), (std::vector<int>{252, 252, 252, 255}));
    EXPECT_EQ(menu_palette_find_or_add(168, 168, 168, 255), 7);
    EXPECT_EQ(menu_palette_find_or_add(0, 0, 0, 120), 16);
    EXPECT_EQ(menu_palette_find_or_add(0, 0, 0, 120), 16);
    for (int i = 17; i < 256; ++i) EXPECT_EQ(menu_palette_find_or_add(uint8_t(i), 1, 2, 3), i);
    EXPECT_EQ(menu_palette_find_or_add(9, 9, 9, 9), 0);  // full
    EXPECT_EQ(menu_palette_count, 256);
}

TEST_F(CanvasTest, Compositing) {
    int clear = menu_palette_find_or_add(0, 0, 0, 0);
    int shade = menu_palette_find_or_add(0, 0, 0, 120);
    std::vector<uint32_t> frame(64000, 0xFFFFFFFFu);
    frame[2] = 0xFF102030u;
    canvas->pixels[0] = uint8_t(shade);
    canvas->pixels[1] = 12;  // (252, 84, 84), opaque
    canvas->pixels[2] = uint8_t(clear);
    for (int i = 3; i < 64000; ++i) canvas->pixels[i] = uint8_t(clear);
    menu_canvas_composite(canvas, frame.data());
    EXPECT_EQ(frame[0], 0xFF878787u);  // (255 x 135 + 127) / 255 = 135
    EXPECT_EQ(frame[1], 0xFFFC5454u);
    EXPECT_EQ(frame[2], 0xFF102030u);
    EXPECT_EQ(frame[3], 0xFFFFFFFFu);
}

TEST(MenuFonts, MetricsOfTheBuiltInFonts) {
    const MenuFont* large = menu_font_large();
    MenuFont* small = menu_font_small();
    auto u16 = [](const uint8_t* p, int o) { return p[o] | p[o + 1] << 8; };
    EXPECT_EQ(large[0], 32);
    EXPECT_EQ(large[1], 131);
    EXPECT_EQ((std::vector<int>{u16(large, 2), u16(large, 4), u16(large, 6), u16(large, 8)}),
              (std::vector<int>{7, 2, 1, 1}));
    EXPECT_EQ(small[0], 32);
    EXPECT_EQ(small[1], 126);
    EXPECT_EQ((std::vector<int>{u16(small, 2), u16(small, 4), u16(small, 6), u16(small, 8)}),
              (std::vector<int>{5, 2, 1, 1}));

    static bool filled = false;  // the small font's offsets are filled once per process
    if (!filled && u16(small, 10) == 0) {
        for (int i = 0; i < 95; ++i) EXPECT_EQ(u16(small, 10 + 2 * i), 0);
        menu_font_fill_offsets(small);
        filled = true;
    }
    for (int code = 32; code <= 131; ++code) {
        const uint8_t* g = large + u16(large, 10 + 2 * (code - 32));
        int rows = u16(g, 0), width = u16(g, 2);
        if (code <= 128) {
            EXPECT_GE(width, 2) << code;
            EXPECT_LE(width, 8) << code;
            EXPECT_LE(rows, 9) << code;
        } else {
            EXPECT_EQ(width, code == 129 ? 16 : code == 130 ? 19 : 17);
            EXPECT_EQ(rows, 8);
        }
        EXPECT_EQ(u16(g, 4), rows ? (width + 7) / 8 : 0) << code;
    }
    int previous = 0;
    for (int code = 32; code <= 126; ++code) {
        int offset = u16(small, 10 + 2 * (code - 32));
        EXPECT_GT(offset, previous) << code;
        previous = offset;
        const uint8_t* g = small + offset;
        EXPECT_GE(u16(g, 2), 1) << code;
        EXPECT_LE(u16(g, 2), 6) << code;
        EXPECT_LE(u16(g, 0), 7) << code;
    }
}

}  // namespace
