// Test surfaces for the Tandy renderer: the 320 x 200 screen of mode 9 in
// B800h through the card's page mapping, a small buffer of two pixels a
// byte, the current DrawContext written into the renderer's code segment, a
// per-pixel reference to compare against (on the screen also through the
// host's Tandy frame builder) and a PNG of each picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/frame.h"
#include "dos/bios_video.h"
#include "game/kit/fixture.h"
#include "game/tandy/program.h"
#include "machine/cpu.h"
#include "testing/png.h"

namespace gfx_tandy_test {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using ds = Tandy::ds;

constexpr uint16_t CS = 0x230F;  // the renderer's runtime code segment
constexpr uint16_t CURRENT = Tandy::cs::ctx_current, DEFAULT = Tandy::cs::ctx_default;
constexpr int CARD_TANDY = 3;    // the host's number of the Tandy card
constexpr uint16_t MEMORY_KB = 640;

struct Surface {
    uint16_t seg, base, stride, width, height, row_table;
    bool screen;
    uint16_t row(int y) const {
        return screen ? uint16_t((y & 3) * 0x2000 + (y >> 2) * 160) : uint16_t(base + y * stride);
    }
    uint32_t span() const { return screen ? 0x8000u : 0x10000u; }  // bytes a snapshot holds
};
// A buffer as surf_create_buffer_tandy lays it out: header, then rows of
// `stride` bytes; 26 pixels wide, so that its rows start off a multiple of 4.
constexpr Surface SMALL{0x5000, 16, 13, 26, 10, 0x5400, false};
constexpr Surface SCREEN{0xB800, 0, 160, 320, 200, 0x5500, true};

struct Clip {
    int16_t x0, x1, y0, y1;  // pixels and rows, x1 and y1 exclusive
};

// The clipped copy and OR keep the right edge of a row ending in the
// window's last byte column inside: from an odd x inside the window, the
// last of a row's `pixels` pixels, i = pixels - 1 at (x + i, y), lands at
// the bound x1.
inline bool lands_at_bound(Clip w, int x, int i, int pixels, int y) {
    return (x & 1) && x >= w.x0 && i == pixels - 1 && x + i == w.x1 && y >= w.y0 && y < w.y1;
}

// The Tandy card in mode 9, as the game's start sets it: the host's BIOS
// answers int 10h, the CRT and CPU pages in the top of 640 KB.
inline void tandy_card(M& m) {
    cpu_video_card = CARD_TANDY;
    m.poke_word(0x0040, 0x0013, MEMORY_KB);
    m.on_int(0x10, [] { bios_video_services(); });
    bios_set_video_mode(9);
}

// Writes the surface's row table and makes it current with the clip window
// (the whole surface unless given); the screen's context is the default too.
inline void select(M& m, const Surface& s, Clip c) {
    for (uint16_t y = 0; y < s.height; y++) m.poke_word(CS, uint16_t(s.row_table + 2 * y), s.row(y));
    const uint16_t words[15] = {0,
                                s.seg,
                                0x1111,
                                0x2222,
                                0x3333,
                                s.row_table,
                                uint16_t(c.x0 >> 1),
                                uint16_t(c.x1 >> 1),
                                uint16_t(c.y0),
                                uint16_t(c.y1),
                                uint16_t(s.width / 2),
                                0x4444,
                                s.width,
                                uint16_t(c.x0),
                                uint16_t(c.x1)};
    for (int i = 0; i < 15; i++) {
        m.poke_word(CS, uint16_t(CURRENT + 2 * i), words[i]);
        if (s.screen) m.poke_word(CS, uint16_t(DEFAULT + 2 * i), words[i]);
    }
}
inline void select(M& m, const Surface& s) { select(m, s, Clip{0, int16_t(s.width), 0, int16_t(s.height)}); }

// The program's tables the Tandy layout requires (initialised data).
inline void write_tables(M& m) {
    auto pair = [&](uint16_t at, uint8_t a, uint8_t b) { m.poke(Tandy::dgroup, at, {a, b}); };
    pair(ds::line_first_masks, 0xFF, 0x0F);
    pair(ds::line_first_counts, 2, 1);
    pair(ds::line_tail_masks, 0x00, 0xF0);
    pair(ds::line_pixel_masks, 0xF0, 0x0F);
    pair(ds::fill_left_masks, 0xF0, 0x0F);
    pair(ds::fill_right_masks, 0x0F, 0xF0);
    pair(ds::pixel_keep_masks, 0x0F, 0xF0);
    pair(ds::pixel_shifts, 4, 0);
    pair(ds::xor_left_masks, 0xF0, 0x0F);
    pair(ds::xor_right_masks, 0x0F, 0xF0);
    for (uint16_t at : {ds::span_first_masks, ds::pattern_first_masks, ds::dither_first_masks}) pair(at, 0xFF, 0x0F);
    for (uint16_t at : {ds::span_tail_mask, ds::pattern_tail_mask, ds::dither_tail_mask}) pair(at, 0xF0, 0x00);
    for (uint16_t at : {ds::span_first_counts, ds::pattern_first_counts, ds::dither_first_counts}) pair(at, 2, 1);
    for (uint16_t b = 0; b < 256; b++) {
        uint16_t w = 0;
        for (int i = 0; i < 8; i++)
            if (b >> i & 1) w = uint16_t(w | 3u << (2 * i));
        m.set_ds_word(uint16_t(ds::spread_table + 2 * b), w);
    }
}

// A byte pattern that tells pixels apart, so that a wrong nibble shows.
inline uint8_t ground(uint32_t i) { return uint8_t((i * 37u + 11u) ^ (i >> 7)); }

// The surface's segment as bytes (the screen's through the page mapping).
struct Picture {
    Surface s;
    std::vector<uint8_t> bytes;
    uint8_t& byte(int x, int y) { return bytes[s.row(y) + uint16_t(x >> 1)]; }
    uint8_t get(int x, int y) const {
        uint8_t b = bytes[uint16_t(s.row(y) + uint16_t(x >> 1))];
        return x & 1 ? b & 0x0F : b >> 4;
    }
    void set(int x, int y, uint8_t v) {
        uint8_t& b = byte(x, y);
        b = x & 1 ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
    }
};

// The colour word's pixel at (x, y): high byte on even rows, high nibble at even x.
inline uint8_t word_pixel(uint16_t c, int x, int y) {
    const uint8_t b = uint8_t(y & 1 ? c : c >> 8);
    return x & 1 ? b & 0x0F : b >> 4;
}
// A rectangle of the reference filled from the colour word.
inline void fill_word(Picture& p, int x, int y, int w, int h, uint16_t c) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) p.set(i, j, word_pixel(c, i, j));
}

inline void paint_ground(const Surface& s) {
    for (uint32_t i = 0; i < s.span(); i++) cpu_write_byte(s.seg, uint16_t(i), ground(i));
}
// The screen in mode 9 with its ground painted, the tables the renderer
// reads and the screen as the current surface.
inline void prepare_screen(M& m) {
    tandy_card(m);
    write_tables(m);
    paint_ground(SCREEN);
    select(m, SCREEN);
}
// The screen in mode 9 made ready for the 3D scene's drawing: the tables,
// one colour on every pixel, the polygon hooks in the renderer's code
// segment, two pixels a byte.
inline void prepare_scene_screen(M& m, int colour) {
    tandy_card(m);
    write_tables(m);
    select(m, SCREEN);
    for (uint32_t i = 0; i < SCREEN.span(); i++) cpu_write_byte(SCREEN.seg, uint16_t(i), uint8_t(colour * 0x11));
    m.poke_word(CS, Tandy::cs::geo_slope_limit, 0);
    m.set_ds_word(uint16_t(ds::poly_draw_hook + 2), CS);
    m.set_ds_word(uint16_t(ds::poly_line_hook + 2), CS);
    m.set_ds_word(ds::align_shift, 1);
}
inline Picture snapshot(const Surface& s) {
    Picture p{s, std::vector<uint8_t>(s.span())};
    for (uint32_t i = 0; i < s.span(); i++) p.bytes[i] = cpu_read_byte(s.seg, uint16_t(i));
    return p;
}
inline long first_difference(const Picture& a, const Picture& b) {
    for (size_t i = 0; i < a.bytes.size(); i++)
        if (a.bytes[i] != b.bytes[i]) return long(i);
    return -1;
}
// The screen as the card shows it, against the reference's pixels: the
// index of the first differing pixel, or -1.
inline long frame_difference(const Picture& want) {
    std::vector<uint8_t> frame(FRAME_SIZE);
    tandy_frame(frame.data());
    for (int y = 0; y < FRAME_HEIGHT; y++)
        for (int x = 0; x < FRAME_WIDTH; x++)
            if (frame[size_t(y) * FRAME_WIDTH + x] != cpu_tandy_palette[want.get(x, y)]) return long(y) * FRAME_WIDTH + x;
    return -1;
}
// Bytes and, on the screen, the frame builder's picture.
inline void expect_picture(const Picture& want, const std::string& what) {
    EXPECT_EQ(first_difference(snapshot(want.s), want), -1) << what;
    if (want.s.screen) {
        EXPECT_EQ(frame_difference(want), -1) << what;
    }
}

// A run-length bitmap at seg:at: its header (n bytes a row, h rows, placed
// at x, y), each row one literal group, then the end byte. Returns the
// offset after it, on a paragraph.
inline uint16_t put_rle_rows(M& m, uint16_t seg, uint16_t at, uint16_t n, uint16_t h, int16_t x, int16_t y,
                             const std::vector<uint8_t>& bytes) {
    const uint16_t header[8] = {n, h, 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(seg, uint16_t(at + 2 * i), header[i]);
    uint16_t p = uint16_t(at + 16);
    for (int r = 0; r < h; r++) {
        m.poke(seg, p++, {uint8_t(256 - n)});
        for (int k = 0; k < n; k++) m.poke(seg, p++, {bytes[size_t(r * n + k)]});
    }
    m.poke(seg, p++, {0});
    return uint16_t((p + 15) & ~15);
}
// Such a bitmap's bytes as the drawers leave them at pixel x (even), row y:
// stored, or ANDed or ORed into what is there.
enum class Blend { store, and_, or_ };
inline void put_rows(Picture& p, int x, int y, uint16_t n, const std::vector<uint8_t>& bytes, Blend op = Blend::store) {
    for (size_t i = 0; i < bytes.size(); i++) {
        uint8_t& b = p.byte(x + 2 * int(i % n), y + int(i / n));
        b = op == Blend::store ? bytes[i] : op == Blend::and_ ? uint8_t(b & bytes[i]) : uint8_t(b | bytes[i]);
    }
}

// The picture as a PNG in the build folder, in the 16 colours of the card.
inline void save_png(const Picture& p, const std::string& name) {
    static const uint32_t COLOURS[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    std::vector<uint32_t> px(size_t(p.s.width) * p.s.height);
    for (int y = 0; y < p.s.height; y++)
        for (int x = 0; x < p.s.width; x++) px[size_t(y) * p.s.width + x] = 0xFF000000u | COLOURS[p.get(x, y)];
    png_write(png_output_path(("tandy_" + name + ".png").c_str()), px.data(), p.s.width, p.s.height);
}
// What the card shows, as a PNG.
inline void save_frame_png(const std::string& name) {
    Picture p{SCREEN, std::vector<uint8_t>(0x8000)};
    std::vector<uint8_t> frame(FRAME_SIZE);
    tandy_frame(frame.data());
    for (int y = 0; y < FRAME_HEIGHT; y++)
        for (int x = 0; x < FRAME_WIDTH; x++) p.set(x, y, frame[size_t(y) * FRAME_WIDTH + x]);
    save_png(p, name);
}

}  // namespace gfx_tandy_test
