// The menu's drawing kernel.
//
// A font image: first code (u8), last code (u8), ascent, descent, leading,
// spacing (i16 each), one u16 glyph offset per code, then the glyphs.
// A glyph: rows (u16), width (u16), flags (u16: bytes per row in bits 0-11,
// bits per pixel - 1 in bits 12-14), then the rows, 1 bit a pixel, MSB first.
#include "frontend/menu/menu_canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns menu drawing calls into palette indices in a canvas's 320x200 buffer, then into 32-bit
// pixels when menu_canvas_composite looks those indices up in menu_palette. The rectangle, pen and
// text functions act on menu_current_canvas and do nothing while it is null. Labels, bitmaps and
// shading switch to menu_target_canvas for the length of one call and then reuse those same
// functions. Text also needs a registered font whose id matches the canvas's font_id, and the
// palette has to be reset before colour numbers 0 to 15 mean anything.
Canvas* menu_current_canvas = nullptr;
Canvas* menu_target_canvas = nullptr;
uint16_t menu_label_font = MENU_FONT_LARGE;

const MenuGlyph* menu_arrow_right = nullptr;
const MenuGlyph* menu_arrow_left = nullptr;
const MenuGlyph* menu_arrow_down = nullptr;
const MenuGlyph* menu_arrow_up = nullptr;

uint8_t menu_palette[256][4];
int32_t menu_palette_count = 0;

namespace {

struct FontSlot {
    uint16_t id;
    const MenuFont* font;
};
// Slots fill from the front and a null font marks the end of the used ones, so a search can stop
// at the first empty slot.
FontSlot font_registry[4];

const uint8_t ARROW_RIGHT[] = {5, 0, 3, 0, 1, 0, 0x80, 0xC0, 0xE0, 0xC0, 0x80};
const uint8_t ARROW_LEFT[] = {5, 0, 3, 0, 1, 0, 0x20, 0x60, 0xE0, 0x60, 0x20};
const uint8_t ARROW_DOWN[] = {4, 0, 7, 0, 1, 0, 0xFE, 0x7C, 0x38, 0x10};
const uint8_t ARROW_UP[] = {4, 0, 7, 0, 1, 0, 0x10, 0x38, 0x7C, 0xFE};

int u16_at(const uint8_t* p, int offset) { return p[offset] | p[offset + 1] << 8; }
// The cast through int16_t restores the sign: bytes FF FF give -1, so a font may have negative
// spacing or leading.
int i16_at(const uint8_t* p, int offset) { return int16_t(uint16_t(u16_at(p, offset))); }

const MenuFont* find_font(uint16_t id) {
    for (const FontSlot& slot : font_registry) {
        if (!slot.font) return nullptr;
        if (slot.id == id) return slot.font;
    }
    return nullptr;
}

const MenuFont* current_font() {
    return menu_current_canvas ? find_font(menu_current_canvas->font_id) : nullptr;
}

// The glyph of a code, or null when the font lacks it.
const MenuGlyph* glyph_of(const MenuFont* font, uint8_t code) {
    if (code < font[0] || code > font[1]) return nullptr;
    // The offset table starts after the 10 header bytes, and its offsets count from the start of
    // the font. With a first code of 32, code 65 has its offset at byte 10 + 2 * 33 = 76.
    return font + u16_at(font, 10 + 2 * (code - font[0]));
}

int glyph_advance(const MenuFont* font, uint8_t code) {
    const MenuGlyph* glyph = glyph_of(font, code);
    return glyph ? u16_at(glyph, 2) + i16_at(font, 8) : 0;
}

int row_stride(const MenuGlyph* glyph) {
    int bits = ((u16_at(glyph, 4) >> 12) & 7) + 1;
    return (bits * u16_at(glyph, 2) + 7) / 8;
}

// Coordinates and clip share one system, and the origin is subtracted only to index the buffer.
// The clip is the sole bounds check, so it must stay within the 320x200 area that begins at the
// origin.
void set_pixel(Canvas* c, int y, int x, uint8_t colour) {
    if (y < c->clip.top || y >= c->clip.bottom || x < c->clip.left || x >= c->clip.right) return;
    c->pixels[(y - c->origin_y) * MENU_WIDTH + (x - c->origin_x)] = colour;
}

// Makes the target canvas current for one operation.
struct TargetScope {
    Canvas* saved;
    // The destructor puts the earlier canvas back on every way out, early returns included.
    TargetScope() : saved(menu_current_canvas) { menu_current_canvas = menu_target_canvas; }
    ~TargetScope() { menu_current_canvas = saved; }
};

}  // namespace

// The rectangle sets the origin and the clip, while the buffer is full size whatever the
// rectangle's size. Pixels start as index 0, which is opaque black after menu_palette_reset. The
// caller owns the canvas and releases it with menu_canvas_free.
Canvas* menu_canvas_new(MenuRect rect) {
    Canvas* canvas = static_cast<Canvas*>(std::calloc(1, sizeof(Canvas)));
    canvas->pixels = static_cast<uint8_t*>(std::calloc(MENU_WIDTH * MENU_HEIGHT, 1));
    canvas->origin_y = rect.top;
    canvas->origin_x = rect.left;
    canvas->clip = rect;
    canvas->colour = 15;
    canvas->font_id = 0;
    return canvas;
}

void menu_canvas_free(Canvas* canvas) {
    if (!canvas) return;
    // Only the current pointer is cleared here; whoever frees the target canvas must also replace
    // menu_target_canvas before the next label, bitmap or shade.
    if (menu_current_canvas == canvas) menu_current_canvas = nullptr;
    std::free(canvas->pixels);
    std::free(canvas);
}

void menu_fill_rect(int colour, MenuRect rect) {
    Canvas* c = menu_current_canvas;
    if (!c) return;
    int top = std::max(rect.top, c->clip.top), bottom = std::min(rect.bottom, c->clip.bottom);
    int left = std::max(rect.left, c->clip.left), right = std::min(rect.right, c->clip.right);
    // Covers empty, inverted and fully clipped rectangles, and keeps right - left positive before
    // it becomes an unsigned size.
    if (top >= bottom || left >= right) return;
    for (int y = top; y < bottom; ++y)
        std::memset(c->pixels + (y - c->origin_y) * MENU_WIDTH + (left - c->origin_x), uint8_t(colour),
                    size_t(right - left));
}

void menu_frame_rect(MenuRect r) {
    Canvas* c = menu_current_canvas;
    if (!c || r.top >= r.bottom) return;
    auto fill = [&](int t, int l, int b, int rr) {
        menu_fill_rect(c->colour, MenuRect{int16_t(t), int16_t(l), int16_t(b), int16_t(rr)});
    };
    fill(r.top, r.left, r.top + 1, r.right);
    // Bottom and right are exclusive, so the far edges lie at bottom - 1 and right - 1. A
    // rectangle one row high gets just its top edge.
    if (r.bottom - 1 != r.top) fill(r.bottom - 1, r.left, r.bottom, r.right);
    if (r.left >= r.right) return;
    fill(r.top + 1, r.left, r.bottom - 1, r.left + 1);
    if (r.right - 1 != r.left) fill(r.top + 1, r.right - 1, r.bottom - 1, r.right);
}

void menu_move_to(int y, int x) {
    if (!menu_current_canvas) return;
    menu_current_canvas->pen_y = int16_t(y);
    menu_current_canvas->pen_x = int16_t(x);
}

// Registering a known id replaces its font, and a new id beyond the four slots is ignored. The
// pointer is kept without a copy, so the font must outlive its registration, and it must not be
// null, as that would hide the slots after it.
void menu_font_register(uint16_t id, const MenuFont* font) {
    for (FontSlot& slot : font_registry) {
        if (!slot.font || slot.id == id) {
            slot.id = id;
            slot.font = font;
            return;
        }
    }
}

void menu_fonts_clear() { std::memset(font_registry, 0, sizeof font_registry); }

void menu_set_font(uint16_t id) {
    if (menu_current_canvas) menu_current_canvas->font_id = id;
}

// Counts the spacing after the last glyph too, which matches how far menu_draw_text_len moves the
// pen. Codes the font lacks add nothing.
int menu_text_width(const char* text, int length) {
    const MenuFont* font = current_font();
    if (!font) return 0;
    int width = 0;
    for (int i = 0; i < length; ++i) width += glyph_advance(font, uint8_t(text[i]));
    return width;
}

// Draws from the pen, with each glyph's top row at pen_y - ascent, and leaves pen_x after the
// text. The result is the distance moved.
int menu_draw_text_len(const char* text, int length) {
    Canvas* c = menu_current_canvas;
    const MenuFont* font = current_font();
    if (!c || !font) return 0;
    int ascent = i16_at(font, 2), spacing = i16_at(font, 8);
    int start = c->pen_x, x = start;
    for (int i = 0; i < length; ++i) {
        const MenuGlyph* glyph = glyph_of(font, uint8_t(text[i]));
        if (!glyph) continue;
        int rows = u16_at(glyph, 0), width = u16_at(glyph, 2), stride = (width + 7) / 8;
        c->pen_x = int16_t(x + spacing + width);
        for (int r = 0; r < rows; ++r) {
            const uint8_t* bits = glyph + 6 + r * stride;
            for (int k = 0; k < width; ++k)
                if (bits[k >> 3] & (0x80 >> (k & 7))) set_pixel(c, c->pen_y - ascent + r, x + k, uint8_t(c->colour));
        }
        x = c->pen_x;
    }
    return x - start;
}

int menu_draw_text(const char* text) { return menu_draw_text_len(text, int(std::strlen(text))); }

// For both alignments 0 centres, a positive value means bottom or right, and a negative one top or
// left. The pen is restored at the end, so drawing in a box does not disturb text placed with
// menu_move_to.
void menu_draw_text_in_box_len(const char* text, int length, int valign, int halign, MenuRect box) {
    Canvas* c = menu_current_canvas;
    if (!c || !font_registry[0].font) return;
    const MenuFont* font = current_font();
    auto advance = [&](uint8_t code) { return font ? glyph_advance(font, code) : 0; };

    // Break into lines at the last break point that fits.
    struct Line {
        int start, end;
    };
    Line lines[64];
    int count = 0, pos = 0, box_width = box.right - box.left;
    while (pos < length && count < 64) {
        int start = pos, width = 0, last_break = -1, end = -1, i = start;
        for (;;) {
            if (i >= length) {
                end = length;
                break;
            }
            uint8_t ch = uint8_t(text[i]);
            int w = advance(ch);
            if (width + w > box_width) {
                // A word too long for the box is split where it stops fitting. With every advance
                // 6 and a box 30 wide, left-aligned "ab cd ef" breaks at index 5, giving "ab cd"
                // and " ef", whose blank is dropped when drawn.
                end = last_break > start ? last_break : i;
                break;
            }
            width += w;
            ++i;
            // The return belongs to the line it ends, so the next line starts after it.
            if (ch == 13) {
                end = i;
                break;
            }
            bool space_follows = i < length && text[i] == ' ';
            if (ch == '-') last_break = i;
            else if (halign > 0 ? (ch != ' ' && space_follows) : (ch == ' ' || space_follows)) last_break = i;
        }
        // Not even one character fits: stopping here drops the rest of the text, where going on
        // would never advance.
        if (end == start) break;
        lines[count++] = Line{start, end};
        pos = end;
    }

    int ascent = font ? i16_at(font, 2) : 0, descent = font ? i16_at(font, 4) : 0;
    int leading = font ? i16_at(font, 6) : 0;
    int h = ascent + descent + leading, total = count * h - leading;
    int y0;
    if (valign == 0) {
        int hb = box.bottom - box.top;
        y0 = box.top + (hb >> 1) + (hb & 1) - (total >> 1) - (total & 1);
    } else if (valign > 0) {
        y0 = box.bottom - total;
    } else {
        y0 = box.top;
    }
    int16_t saved_y = c->pen_y, saved_x = c->pen_x;
    c->pen_y = int16_t(y0 + ascent);
    for (int n = 0; n < count; ++n) {
        int start = lines[n].start, end = lines[n].end;
        int w = menu_text_width(text + start, end - start);
        int x = halign == 0 ? box.left + (box_width >> 1) - (w >> 1) : halign > 0 ? box.right - w : box.left;
        // Left-aligned wrapped lines drop the blank(s) they would begin with.
        if (halign < 0 && n > 0 && start < end && text[start] == ' ' && text[start - 1] != 13) {
            bool two = start + 1 < end && text[start + 1] == ' ' && text[start - 1] == '.';
            start += two ? 2 : 1;
        }
        c->pen_x = int16_t(x);
        menu_draw_text_len(text + start, end - start);
        c->pen_y = int16_t(c->pen_y + h);
    }
    c->pen_y = saved_y;
    c->pen_x = saved_x;
}

void menu_draw_text_in_box(const char* text, int valign, int halign, MenuRect box) {
    menu_draw_text_in_box_len(text, int(std::strlen(text)), valign, halign, box);
}

// Takes halign before valign, the reverse of the menu_draw_text_in_box functions. Text is cut at
// 511 bytes and clipped to the box. Clip and colour are restored, but the canvas keeps the label
// font.
void menu_draw_label(MenuRect box, int halign, int valign, const char* text, int colour) {
    TargetScope scope;
    Canvas* c = menu_current_canvas;
    if (!c) return;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    for (char* p = buffer; *p; ++p)
        if (*p == 10) *p = 13;
    MenuRect saved_clip = c->clip;
    int16_t saved_colour = c->colour;
    c->clip.top = std::max(c->clip.top, box.top);
    c->clip.left = std::max(c->clip.left, box.left);
    c->clip.bottom = std::min(c->clip.bottom, box.bottom);
    c->clip.right = std::min(c->clip.right, box.right);
    c->colour = int16_t(colour);
    c->font_id = menu_label_font;
    menu_draw_text_in_box_len(buffer, int(std::strlen(buffer)), valign, halign, box);
    c->clip = saved_clip;
    c->colour = saved_colour;
}

void menu_draw_bitmap(const MenuGlyph* glyph, int x, int y) {
    if (!glyph) return;
    TargetScope scope;
    int rows = u16_at(glyph, 0), width = u16_at(glyph, 2), stride = row_stride(glyph);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < width; ++k)
            if (glyph[6 + r * stride + (k >> 3)] & (0x80 >> (k & 7)))
                menu_fill_rect(15, MenuRect{int16_t(y + r), int16_t(x + k), int16_t(y + r + 1), int16_t(x + k + 1)});
}

// Overwrites the pixels with a translucent black index; the darkening happens in
// menu_canvas_composite. It must therefore come before whatever is drawn on top. Alpha 128 over a
// frame channel of 255 gives (255 * 127 + 127) / 255 = 127.
void menu_shade_rect(MenuRect rect, int alpha) {
    TargetScope scope;
    menu_fill_rect(menu_palette_find_or_add(0, 0, 0, uint8_t(alpha)), rect);
}

// Equal colours share one entry, and entries never move until a reset, so indices already in a
// canvas stay valid. A full palette answers index 0.
int menu_palette_find_or_add(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    const uint8_t wanted[4] = {red, green, blue, alpha};
    for (int i = 0; i < menu_palette_count; ++i)
        if (std::memcmp(menu_palette[i], wanted, 4) == 0) return i;
    if (menu_palette_count >= 256) return 0;
    std::memcpy(menu_palette[menu_palette_count], wanted, 4);
    return menu_palette_count++;
}

void menu_palette_reset() {
    static const uint8_t COLOURS[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    menu_palette_count = 0;
    // The 16 colours are distinct and the palette is empty, so each lands at its own position.
    // Index 15, the default canvas and bitmap colour, becomes 252, 252, 252.
    for (const auto& rgb : COLOURS)
        menu_palette_find_or_add(uint8_t(rgb[0] * 4), uint8_t(rgb[1] * 4), uint8_t(rgb[2] * 4), 255);
}

void menu_default_arrows() {
    if (!menu_arrow_right) menu_arrow_right = ARROW_RIGHT;
    if (!menu_arrow_left) menu_arrow_left = ARROW_LEFT;
    if (!menu_arrow_down) menu_arrow_down = ARROW_DOWN;
    if (!menu_arrow_up) menu_arrow_up = ARROW_UP;
}

// Pixel i goes to frame pixel i, ignoring origin and clip, so the frame must hold 320x200 pixels.
void menu_canvas_composite(const Canvas* canvas, uint32_t* frame) {
    if (!canvas) return;
    for (int i = 0; i < MENU_WIDTH * MENU_HEIGHT; ++i) {
        const uint8_t* p = menu_palette[canvas->pixels[i]];
        uint32_t alpha = p[3];
        if (alpha == 0) continue;
        if (alpha == 255) {
            frame[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            continue;
        }
        uint32_t out = 0xFF000000u;
        for (int channel = 0; channel < 3; ++channel) {
            int shift = 16 - 8 * channel;
            uint32_t under = (frame[i] >> shift) & 0xFF;
            // Adding 127 rounds to the nearest value, and the result cannot exceed 255, so no
            // channel spills into the next.
            out |= ((under * (255 - alpha) + 127 + p[channel] * alpha) / 255) << shift;
        }
        frame[i] = out;
    }
}

// Walks the glyphs, which must follow the table without gaps in code order, and stores each offset
// low byte first as u16_at reads it. For codes 32 to 126 the first glyph is at 10 + 2 * 95 = 200;
// with 7 rows of one byte, the next is at 213. Offsets must fit in 16 bits.
void menu_font_fill_offsets(MenuFont* font) {
    int count = font[1] - font[0] + 1;
    int at = 10 + 2 * count;
    for (int i = 0; i < count; ++i) {
        font[10 + 2 * i] = uint8_t(at);
        font[11 + 2 * i] = uint8_t(at >> 8);
        at += 6 + u16_at(font + at, 0) * row_stride(font + at);
    }
}
