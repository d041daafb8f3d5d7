// Test surfaces of the EGA program's planar drawing: the planar model wired to
// the machine's ports and segment A000h in mode 0Dh, a current DrawContext
// in the library's code segment for the screen or for an off-screen surface
// of one segment per plane, pictures of 320 x 200 colour numbers read back
// through the card's frame builder or from the planes, and a PNG of each.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/frame.h"
#include "devices/vga_planar.h"
#include "game/common/geometry/draw_context.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"
#include "machine/links.h"
#include "testing/png.h"

namespace planar_test {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

constexpr int W = 320, H = 200, PITCH = 40;
constexpr uint16_t ROW_TABLE = 0xD000;  // the test's own place in the library's code segment
using Planes = std::array<uint16_t, 4>;  // a surface's plane segments, 0 for none
constexpr Planes SCREEN{0xA000, 0, 0, 0};
constexpr Planes FOUR{0x5000, 0x5400, 0x5800, 0x5C00};

struct Clip {
    int16_t x0, x1, y0, y1;  // x1, y1 exclusive
};
constexpr Clip WHOLE{0, W, 0, H};

// A picture: one colour number (0-15) per pixel.
using Picture = std::vector<uint8_t>;

inline uint16_t library_cs() { return M::far_to(Rid::gfx_fill_spans_ega).seg; }

// The planar model behind the machine's ports and A000h, in mode 0Dh with the
// attribute entries 0-15 showing colour n as n.
inline void attach(M& m) {
    m.use_machine_ports();
    cpu_links.vga_port_write = vga_port_write;
    cpu_planar_read_hook = vga_planar_read;
    cpu_planar_write_hook = vga_planar_write;
    vga_mode_reset(0x0D);
    for (uint8_t c = 0; c < 16; c++) vga_attribute_palette_write(c, c);
}
inline void detach() {
    cpu_planar_on = 0;
    cpu_planar_read_hook = nullptr;
    cpu_planar_write_hook = nullptr;
}

// The surface current, its rows 40 bytes apart from 0, with the clip window.
inline void select(M& m, const Planes& planes, Clip c = WHOLE) {
    const uint16_t cs = library_cs();
    for (uint16_t y = 0; y < H; y++) m.poke_word(cs, uint16_t(ROW_TABLE + 2 * y), uint16_t(y * PITCH));
    auto cell = [&](uint16_t f, uint16_t v) { m.poke_word(cs, uint16_t(Ega::cs::ctx_current + f), v); };
    for (int p = 0; p < 4; p++) cell(uint16_t(draw_ctx::target_segment + 2 * p), planes[size_t(p)]);
    cell(draw_ctx::row_table, ROW_TABLE);
    cell(draw_ctx::clip_x_min, uint16_t(c.x0 / 8)), cell(draw_ctx::clip_x_max, uint16_t((c.x1 + 7) / 8));
    cell(draw_ctx::clip_y_min, uint16_t(c.y0)), cell(draw_ctx::clip_y_max, uint16_t(c.y1));
    cell(draw_ctx::line_clip_x_min, uint16_t(c.x0)), cell(draw_ctx::line_clip_x_max, uint16_t(c.x1));
}

// The spans' mask tables of the program's data, as the game's files hold them.
inline void write_span_masks(M& m) {
    for (uint16_t base : {Ega::ds::span_left_masks, Ega::ds::span_pattern_left_masks, Ega::ds::dither_left_masks})
        for (int i = 0; i < 8; i++) m.poke(Ega::dgroup, uint16_t(base + i), {uint8_t(0xFF >> i)});
    for (uint16_t base : {Ega::ds::span_right_masks, Ega::ds::span_pattern_right_masks, Ega::ds::dither_right_masks})
        for (int i = 0; i < 8; i++) m.poke(Ega::dgroup, uint16_t(base + i), {uint8_t((0xFF00 >> (i + 1)) & 0xFF)});
    for (uint16_t base : {Ega::ds::span_pixel_counts, Ega::ds::span_pattern_pixel_counts, Ega::ds::dither_pixel_counts})
        for (int i = 0; i < 8; i++) m.poke(Ega::dgroup, uint16_t(base + i), {uint8_t(8 - i)});
}

// The byte of plane p that pixel (x, y) lies in, and its bit.
inline uint16_t byte_of(int x, int y) { return uint16_t(y * PITCH + x / 8); }
inline uint8_t bit_of(int x) { return uint8_t(0x80 >> (x & 7)); }

// Paints a picture into the surface: on the screen through the model's plane
// writes, off screen into each present plane.
inline void paint(M& m, const Planes& planes, const Picture& pic) {
    for (int y = 0; y < H; y++)
        for (int b = 0; b < PITCH; b++) {
            uint8_t bytes[4] = {0, 0, 0, 0};
            for (int i = 0; i < 8; i++)
                for (int p = 0; p < 4; p++)
                    if (pic[size_t(y * W + b * 8 + i)] >> p & 1) bytes[p] = uint8_t(bytes[p] | (0x80 >> i));
            const uint16_t at = uint16_t(y * PITCH + b);
            if (planes[0] == 0xA000) {
                vga_port_write(0x3CE, 8), vga_port_write(0x3CF, 0xFF);
                vga_port_write(0x3CE, 5), vga_port_write(0x3CF, 0);
                for (int p = 0; p < 4; p++) {
                    vga_port_write(0x3C4, 2), vga_port_write(0x3C5, uint8_t(1 << p));
                    vga_planar_write(0xA000, at, bytes[p]);
                }
                vga_port_write(0x3C4, 2), vga_port_write(0x3C5, 0x0F);
            } else {
                for (int p = 0; p < 4; p++)
                    if (planes[size_t(p)]) m.poke(planes[size_t(p)], at, {bytes[p]});
            }
        }
}

// The screen through the frame builder; a surface from its planes (an absent
// plane's bits read 0).
inline Picture read(const M& m, const Planes& planes) {
    Picture pic(size_t(W * H));
    if (planes[0] == 0xA000) {
        vga_planar_frame(pic.data());
        return pic;
    }
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t c = 0;
            for (int p = 0; p < 4; p++)
                if (planes[size_t(p)] && (m.byte(planes[size_t(p)], byte_of(x, y)) & bit_of(x))) c = uint8_t(c | 1 << p);
            pic[size_t(y * W + x)] = c;
        }
    return pic;
}

// A ground that tells pixels and planes apart, so that a write through stale
// latches or into a neighbour shows.
inline Picture ground() {
    Picture pic(size_t(W * H));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) pic[size_t(y * W + x)] = uint8_t((x * 7 + y * 3 + (x >> 3) * 5) & 15);
    return pic;
}

// The picture as seen through a surface that lacks some planes.
inline Picture masked(Picture pic, const Planes& planes) {
    if (planes[0] == 0xA000) return pic;
    uint8_t keep = 0;
    for (int p = 0; p < 4; p++)
        if (planes[size_t(p)]) keep = uint8_t(keep | 1 << p);
    for (uint8_t& c : pic) c = uint8_t(c & keep);
    return pic;
}

inline long first_difference(const Picture& a, const Picture& b) {
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) return long(i);
    return -1;
}
inline std::string where(long i) {
    return i < 0 ? "none" : "(" + std::to_string(i % W) + ", " + std::to_string(i / W) + ")";
}

// The picture in the 16 colours of the EGA's standard palette.
inline void save_png(const Picture& pic, const std::string& name) {
    static const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    std::vector<uint32_t> px(pic.size());
    for (size_t i = 0; i < pic.size(); i++) px[i] = 0xFF000000u | rgb[pic[i] & 15];
    png_write(png_output_path((name + ".png").c_str()), px.data(), W, H);
}

// The graphics controller's and sequencer's registers as the spans leave
// them: bit mask FFh, write mode 0, all planes on.
inline void expect_baseline(const M& m) {
    const size_t n = m.outs.size();
    ASSERT_GE(n, 4u);
    const std::vector<std::pair<uint16_t, uint8_t>> tail(m.outs.end() - 4, m.outs.end());
    const std::vector<std::pair<uint16_t, uint8_t>> want = {{0x3CE, 0x08}, {0x3CF, 0xFF}, {0x3CE, 0x05}, {0x3CF, 0x00}};
    EXPECT_EQ(tail, want);
    bool map_mask_all = false;
    for (size_t i = 0; i + 1 < n; i++)
        if (m.outs[i] == std::pair<uint16_t, uint8_t>{0x3C4, 0x02}) map_mask_all = m.outs[i + 1].second == 0x0F;
    EXPECT_TRUE(map_mask_all);
}

}  // namespace planar_test
