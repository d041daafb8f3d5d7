// The menu's drawing kernel: 320x200 indexed canvases, rectangles, bitmap
// fonts, wrapped text, 1-bit bitmaps, the RGBA palette and the compositing
// onto the 32-bit frame.
#pragma once

#include <cstdint>

// Top, left, bottom, right; bottom and right exclusive.
struct MenuRect {
    int16_t top, left, bottom, right;
};

constexpr int MENU_WIDTH = 320;
constexpr int MENU_HEIGHT = 200;

struct Canvas {
    uint8_t* pixels;  // 320 x 200 palette indices
    int16_t origin_y, origin_x;
    MenuRect clip;
    int16_t pen_y, pen_x;  // pen_y is the baseline
    int16_t colour;
    uint16_t font_id;
};

// A font and a glyph are little-endian byte images (layouts in menu_canvas.cpp).
using MenuFont = uint8_t;
using MenuGlyph = uint8_t;

constexpr uint16_t MENU_FONT_LARGE = 0xF5F4;
constexpr uint16_t MENU_FONT_SMALL = 0xF5F5;

extern Canvas* menu_current_canvas;
extern Canvas* menu_target_canvas;  // the canvas the menu draws this frame
extern uint16_t menu_label_font;    // font of menu_draw_label

extern const MenuGlyph* menu_arrow_right;
extern const MenuGlyph* menu_arrow_left;
extern const MenuGlyph* menu_arrow_down;
extern const MenuGlyph* menu_arrow_up;

extern uint8_t menu_palette[256][4];  // red, green, blue, alpha
extern int32_t menu_palette_count;

Canvas* menu_canvas_new(MenuRect rect);
void menu_canvas_free(Canvas* canvas);
void menu_fill_rect(int colour, MenuRect rect);
void menu_frame_rect(MenuRect rect);
void menu_move_to(int y, int x);
void menu_font_register(uint16_t id, const MenuFont* font);
void menu_set_font(uint16_t id);
int menu_text_width(const char* text, int length);
int menu_draw_text_len(const char* text, int length);
int menu_draw_text(const char* text);
void menu_draw_text_in_box_len(const char* text, int length, int valign, int halign, MenuRect box);
void menu_draw_text_in_box(const char* text, int valign, int halign, MenuRect box);
void menu_draw_label(MenuRect box, int halign, int valign, const char* text, int colour);
void menu_draw_bitmap(const MenuGlyph* glyph, int x, int y);
void menu_shade_rect(MenuRect rect, int alpha);
int menu_palette_find_or_add(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void menu_canvas_composite(const Canvas* canvas, uint32_t* frame);

// Empties the palette and adds the 16 initial colours.
void menu_palette_reset();
// Fills any arrow pointer that is still null with its built-in bitmap.
void menu_default_arrows();
// Empties the font registry (tests start from a clean one).
void menu_fonts_clear();

// The two fonts' images: the large one complete, the small one with an
// offset table of zeros until menu_font_fill_offsets has walked it.
MenuFont* menu_font_large();
MenuFont* menu_font_small();
void menu_font_fill_offsets(MenuFont* font);
