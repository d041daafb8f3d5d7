// What the bitmap, run-length and text tests share: a 24 x 16 buffer surface
// with a clip window, bitmaps written into their own segment, and a per-pixel
// reference picture of the start of the surface's segment (rows and the bytes
// around them, so that stray writes show).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/vga/tests/gfx_surface.h"

namespace gfx_blit {

using namespace gfx_test;

constexpr Surface BUF{0x5000, 16, 24, 24, 16, 0x5400};
constexpr Clip WINDOW{4, 18, 3, 11};
constexpr uint16_t BMP_SEG = 0x6000, BMP_OFF = 0x0100;
constexpr uint16_t SPAN = 0x0400;  // bytes of the surface's segment compared

struct Area {
    std::vector<uint8_t> bytes;
    uint8_t& at(int x, int y) { return bytes[size_t(BUF.base + y * BUF.stride + x)]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < BUF.width && y < BUF.height; }
};

inline void paint(M& m) {
    for (uint16_t i = 0; i < SPAN; i++) m.poke(BUF.seg, i, {ground(i)});
}
inline Area grab(const M& m) {
    Area a{std::vector<uint8_t>(SPAN)};
    for (uint16_t i = 0; i < SPAN; i++) a.bytes[i] = m.byte(BUF.seg, i);
    return a;
}
inline long differs(const Area& a, const Area& b) {
    for (size_t i = 0; i < a.bytes.size(); i++)
        if (a.bytes[i] != b.bytes[i]) return long(i);
    return -1;
}
inline void save_png(const Area& a, const std::string& name) {
    Picture p{BUF.seg, std::vector<uint8_t>(0x10000), BUF};
    std::copy(a.bytes.begin(), a.bytes.end(), p.bytes.begin());
    gfx_test::save_png(p, name);
}

// Rows 16 to 39 in the row table, for drawings that run past the buffer's
// bottom (still inside the bytes compared).
inline void more_rows(M& m) {
    for (uint16_t y = BUF.height; y < 40; y++)
        m.poke_word(CS, uint16_t(BUF.row_table + 2 * y), uint16_t(BUF.base + y * BUF.stride));
}

// A BitmapHeader (width, height, origin, position) and its data at BMP_OFF.
inline void put_bitmap(M& m, uint16_t w, uint16_t h, int16_t ox, int16_t oy, int16_t x, int16_t y,
                       const std::vector<uint8_t>& data) {
    const uint16_t words[8] = {w, h, uint16_t(ox), uint16_t(oy), uint16_t(x), uint16_t(y), 0xABCD, 0xDCBA};
    for (int i = 0; i < 8; i++) m.poke_word(BMP_SEG, uint16_t(BMP_OFF + 2 * i), words[i]);
    for (size_t i = 0; i < data.size(); i++) m.poke(BMP_SEG, uint16_t(BMP_OFF + 16 + i), {data[i]});
}
inline Far bitmap() { return Far{BMP_OFF, BMP_SEG}; }

// Pixel bytes that tell positions apart and hold both set and clear bits.
inline std::vector<uint8_t> pixels(int n, uint8_t salt) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[size_t(i)] = uint8_t(i * 29 + salt * 7 + 3) ^ uint8_t(i >> 3);
    return v;
}

// How a test calls the three entries of a body: at an origin point, at a
// corner, at the header's position.
enum class Entry { Origin, At, Header };
inline const char* name(Entry e) { return e == Entry::Origin ? "origin" : e == Entry::At ? "at" : "header"; }

// Puts the bitmap (origin (ox, oy)) and draws it through entry e of `origin`,
// `at` and `header` with the corner (x, y): the origin entry gets the corner
// moved by the origin, the header entry the corner in the header (7777h
// there for the others).
inline CallResult draw_through(M& m, Rid origin, Rid at, Rid header, Entry e, int16_t x, int16_t y, uint16_t w,
                               uint16_t h, int16_t ox, int16_t oy, const std::vector<uint8_t>& data) {
    put_bitmap(m, w, h, ox, oy, e == Entry::Header ? x : int16_t(0x7777), e == Entry::Header ? y : int16_t(0x7777),
               data);
    switch (e) {
        case Entry::Origin: return m.call(origin, {bitmap(), int16_t(x + ox), int16_t(y + oy)});
        case Entry::At: return m.call(at, {bitmap(), x, y});
        default: return m.call(header, {bitmap()});
    }
}

}  // namespace gfx_blit
