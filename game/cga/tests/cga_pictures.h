// Test pictures for the CGA screens: a bitmap's 16-byte header (bytes a
// row, rows, anchor, position), its rows as plain bytes or as a run-length
// stream of one literal record a row, and the same bytes laid pixel by
// pixel on a reference picture, mirrored or not; the mirror's table of
// reversed pixels.
#pragma once

#include <cstdint>

#include "game/cga/tests/cga_screen.h"

namespace cga_test {

// The byte at column i of row j of a test picture.
using PictureByte = uint8_t (*)(uint8_t salt, int i, int j);
inline uint8_t picture_byte(uint8_t salt, int i, int j) { return uint8_t(salt + i * 5 + j * 11 + (i >> 2)); }

struct Picture {
    int w, h, x, y;  // bytes a row, rows, the header's position
    uint8_t salt;
};

inline void put_header(M& m, uint16_t seg, uint16_t off, int w, int h, int x, int y) {
    const uint16_t header[8] = {uint16_t(w), uint16_t(h), 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(seg, uint16_t(off + 2 * i), header[i]);
}
inline void put_raw(M& m, uint16_t seg, uint16_t off, const Picture& p, PictureByte byte = picture_byte) {
    put_header(m, seg, off, p.w, p.h, p.x, p.y);
    for (int j = 0; j < p.h; j++)
        for (int i = 0; i < p.w; i++) m.poke(seg, uint16_t(off + 16 + j * p.w + i), {byte(p.salt, i, j)});
}
// Each row one literal record (w up to 128), 00h at the end.
inline void put_rle(M& m, uint16_t seg, uint16_t off, const Picture& p, PictureByte byte = picture_byte) {
    put_header(m, seg, off, p.w, p.h, p.x, p.y);
    uint16_t at = uint16_t(off + 16);
    for (int j = 0; j < p.h; j++) {
        m.poke(seg, at++, {uint8_t(256 - p.w)});
        for (int i = 0; i < p.w; i++) m.poke(seg, at++, {byte(p.salt, i, j)});
    }
    m.poke(seg, at, {0});
}

inline int pixel_of(uint8_t b, int k) { return (b >> (6 - 2 * (k & 3))) & 3; }

// A byte's four pixels in reverse order, and the mirror's table of them.
inline uint8_t reversed_pixels(uint8_t b) {
    uint8_t r = 0;
    for (int k = 0; k < 4; k++) r = uint8_t(r | pixel_of(b, k) << (2 * k));
    return r;
}
inline void write_pixel_reversal(M& m) {
    for (int b = 0; b < 256; b++)
        m.poke(Cga::dgroup, uint16_t(Cga::ds::pixel_reversal + b), {reversed_pixels(uint8_t(b))});
}

// The picture laid on a reference at (x, y), or at its own place; `op`
// combines the old pixel with the picture's (a plain store by default).
template <class Op>
void lay(Image& p, const Picture& b, int x, int y, bool mirrored, Op op, PictureByte byte = picture_byte) {
    for (int j = 0; j < b.h; j++)
        for (int k = 0; k < 4 * b.w; k++) {
            const int px = mirrored ? x + 4 * b.w - 1 - k : x + k;
            p.set(px, y + j, op(p.get(px, y + j), pixel_of(byte(b.salt, k / 4, j), k)));
        }
}
inline void lay(Image& p, const Picture& b, int x, int y, bool mirrored = false) {
    lay(p, b, x, y, mirrored, [](int, int v) { return v; });
}
inline void lay(Image& p, const Picture& b) { lay(p, b, b.x, b.y); }

}  // namespace cga_test
