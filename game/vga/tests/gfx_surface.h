// Test surfaces for the renderer: a current DrawContext written into the
// renderer's code segment, a 16 x 8 buffer and the 320 x 200 screen, a
// per-pixel reference picture to compare against, and a PNG of each picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "testing/png.h"

namespace gfx_test {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

constexpr uint16_t DS = 0x3173;
constexpr uint16_t CS = 0x231F;  // the renderer's runtime code segment
constexpr uint16_t CURRENT = 0x7136, DEFAULT = 0x7154;

struct Surface {
    uint16_t seg, base, stride, width, height, row_table;
};
// A buffer as surf_create_buffer lays it out: header, then rows of `width`.
constexpr Surface SMALL{0x5000, 16, 16, 16, 8, 0x5400};
constexpr Surface SCREEN{0xA000, 0, 320, 320, 200, 0x5500};

struct Clip {
    int16_t x0, x1, y0, y1;
};

// Writes the surface's row table and makes it current with the clip window
// (the whole surface unless given).
inline void select(M& m, const Surface& s, Clip c) {
    for (uint16_t y = 0; y < s.height; y++)
        m.poke_word(CS, uint16_t(s.row_table + 2 * y), uint16_t(s.base + y * s.stride));
    const uint16_t words[15] = {0,      s.seg,           0x1111,          0x2222,          0x3333,
                                s.row_table, uint16_t(c.x0), uint16_t(c.x1), uint16_t(c.y0), uint16_t(c.y1),
                                s.stride, 0x4444,          s.width,         uint16_t(c.x0), uint16_t(c.x1)};
    for (int i = 0; i < 15; i++) m.poke_word(CS, uint16_t(CURRENT + 2 * i), words[i]);
}
inline void select(M& m, const Surface& s) {
    select(m, s, Clip{0, int16_t(s.width), 0, int16_t(s.height)});
}

struct Rect {
    int16_t x, y, w, h;
};
// A rectangle routine's charge for one rectangle: its cycles and poll points.
struct RectTiming {
    Rect r;
    uint64_t cycles;
    int polls;
};
// Runs the rectangle routine `id` on SMALL with the last argument 1 and
// checks what it charged against t.
inline void expect_rect_timing(Rid id, const RectTiming& t) {
    M m;
    select(m, SMALL);
    cpu_countdown = 1'000'000;
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(id, {t.r.x, t.r.y, t.r.w, t.r.h, 1}).returned);
    EXPECT_EQ(cpu_cycles - before, t.cycles) << t.r.w << "x" << t.r.h;
    EXPECT_EQ(1'000'000 - cpu_countdown, t.polls) << t.r.w << "x" << t.r.h;
}

// A byte pattern that tells pixels apart, so that a wrong source or a
// neighbour's byte shows.
inline uint8_t ground(uint32_t i) { return uint8_t((i * 37u + 11u) ^ (i >> 7)); }

// The whole segment of a surface as bytes, so that stray writes outside the
// surface are compared too.
struct Picture {
    uint16_t seg;
    std::vector<uint8_t> bytes;
    Surface s;
    uint8_t& at(int x, int y) { return bytes[uint16_t(s.base + y * s.stride + x)]; }
};

inline void paint_ground(M& m, const Surface& s) {
    for (uint32_t i = 0; i < 0x10000; i++) m.poke(s.seg, uint16_t(i), {ground(i)});
}
inline Picture snapshot(const M& m, const Surface& s) {
    Picture p{s.seg, std::vector<uint8_t>(0x10000), s};
    for (uint32_t i = 0; i < 0x10000; i++) p.bytes[i] = m.byte(s.seg, uint16_t(i));
    return p;
}

// Index of the first differing byte, or -1.
inline long first_difference(const Picture& a, const Picture& b) {
    for (size_t i = 0; i < a.bytes.size(); i++)
        if (a.bytes[i] != b.bytes[i]) return long(i);
    return -1;
}

// The surface as a PNG in the build folder (a fixed colour for each byte).
inline void save_png(const Picture& p, const std::string& name) {
    std::vector<uint32_t> px(size_t(p.s.width) * p.s.height);
    for (int y = 0; y < p.s.height; y++)
        for (int x = 0; x < p.s.width; x++) {
            uint8_t v = p.bytes[uint16_t(p.s.base + y * p.s.stride + x)];
            px[size_t(y) * p.s.width + x] = 0xFF000000u | (uint32_t(v * 97u & 0xFF) << 16) |
                                            (uint32_t(v * 57u & 0xFF) << 8) | uint32_t(v * 23u & 0xFF);
        }
    png_write(png_output_path((name + ".png").c_str()), px.data(), p.s.width, p.s.height);
}

}  // namespace gfx_test
