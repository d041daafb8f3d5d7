/*
 * Paints the pictures in logical colours and turns a finished one into the bytes of a program's
 * form. Drawing starts from a default Screen, already all PAPER, so the border and the title's
 * lines only overwrite pixels. The converters leave the Screen as it is and look each pixel up in
 * the caller's colours, so one drawing serves several palettes and layouts.
 */
#include "testing/synth_picture.h"

#include <cstring>

#include "testing/synth_font.h"

namespace synth_picture {

namespace {

void frame(Screen& s) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < BORDER_WIDTH || y < BORDER_WIDTH || x >= W - BORDER_WIDTH || y >= H - BORDER_WIDTH)
                s.px[size_t(y) * W + size_t(x)] = BORDER;
}

void line(Screen& s, const Line& l) {
    const int cell = synth_font::CELL * l.scale;
    const int width = int(std::strlen(l.text)) * cell;
    const int left = (W - width) / 2;
    for (size_t i = 0; l.text[i]; ++i) {
        uint8_t rows[synth_font::CELL];
        // A character without a glyph leaves its cell blank; the later ones keep their places,
        // since x comes from the index i.
        if (!synth_font::glyph(uint8_t(l.text[i]), rows)) continue;
        for (int gy = 0; gy < synth_font::CELL; ++gy)
            for (int gx = 0; gx < synth_font::CELL; ++gx) {
                if (!(rows[gy] & (0x80 >> gx))) continue;
                for (int sy = 0; sy < l.scale; ++sy)
                    for (int sx = 0; sx < l.scale; ++sx) {
                        const int x = left + int(i) * cell + gx * l.scale + sx, y = l.y + gy * l.scale + sy;
                        // Clipped on both axes: a text wider than the screen gets a negative left,
                        // and an x past W would land in the next row.
                        if (x >= 0 && x < W && y >= 0 && y < H) s.px[size_t(y) * W + size_t(x)] = l.colour;
                    }
            }
    }
}

}  // namespace

Screen title() {
    Screen s = background();
    for (const Line& l : TITLE_LINES) line(s, l);
    return s;
}

Screen background() {
    Screen s;
    frame(s);
    return s;
}

Screen preview_frame() {
    Screen s;
    s.w = PREVIEW_FRAME_W;
    s.h = PREVIEW_FRAME_H;
    // The default pixels are 320 by 200, so they are replaced to match the new w, which at() takes
    // as its row length.
    s.px.assign(size_t(s.w) * size_t(s.h), BORDER);
    for (int y = PREVIEW_FRAME_Y; y < s.h - PREVIEW_FRAME_Y; ++y)
        for (int x = PREVIEW_FRAME_X; x < s.w - PREVIEW_FRAME_X; ++x) s.px[size_t(y) * size_t(s.w) + size_t(x)] = BLACK;
    return s;
}

bool whole_screen(int slot, size_t entry, Screen& screen) {
    if (slot == 6 && entry == 0) {
        screen = preview_frame();
        return true;
    }
    if (slot == 11 && entry == 0) {
        screen = title();
        return true;
    }
    const bool backdrop = (entry == 0 && (slot == 0 || slot == 1 || slot == 2 || slot == 9)) || (slot == 12 && entry == 1);
    // The caller's screen is written only when the result is true.
    if (backdrop) screen = background();
    return backdrop;
}

std::vector<uint8_t> bytes(const Screen& s, const Colours& colours) {
    std::vector<uint8_t> out(s.px.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = colours[s.px[i]];
    return out;
}

std::vector<uint8_t> planes(const Screen& s, const Colours& colours) {
    // A 320 by 200 screen gives rows of 40 bytes and planes of 8000, 32000 bytes in all.
    const size_t row = size_t(s.w) / 8, plane = row * size_t(s.h);
    std::vector<uint8_t> out(4 * plane, 0);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            for (size_t k = 0; k < 4; ++k)
                if (colours[s.at(x, y)] >> k & 1) out[k * plane + size_t(y) * row + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return out;
}

namespace {

// Packed pixels of `bits` bits each, the first pixel in a byte's high bits.
std::vector<uint8_t> packed(const Screen& s, const Colours& colours, int bits) {
    // With 2 bits, x = 5 goes to byte 1, shifted left by 4 into bits 5-4; the mask keeps a larger
    // colour value out of its neighbours' bits.
    const int per_byte = 8 / bits;
    const size_t row = size_t(s.w / per_byte);
    std::vector<uint8_t> out(row * size_t(s.h), 0);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            out[size_t(y) * row + size_t(x / per_byte)] |=
                uint8_t((colours[s.at(x, y)] & ((1 << bits) - 1)) << (8 - bits * (x % per_byte + 1)));
    return out;
}

}  // namespace

std::vector<uint8_t> nibbles(const Screen& s, const Colours& colours) { return packed(s, colours, 4); }

std::vector<uint8_t> pairs(const Screen& s, const Colours& colours) { return packed(s, colours, 2); }

}  // namespace synth_picture
