// Test surfaces for the CGA renderer: the DGROUP and code-segment tables its
// routines read (built from the pixel layout: four pixels of two bits a
// byte, pixel 0 in bits 7-6), the screen at B800h with its two banks and a
// plain surface with an odd number of bytes a row, a per-pixel picture of
// either, the screen checked through the CGA frame builder, a PNG of each
// picture, and a count of the B800h accesses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/frame.h"
#include "game/common/tests/entry_charge.h"
#include "game/cga/program.h"
#include "game/common/geometry/draw_context.h"
#include "game/kit/fixture.h"
#include "machine/cpu.h"
#include "testing/png.h"

namespace cga_test {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;

// The renderer's runtime code segment.
inline uint16_t code_seg() { return M::far_to(Rid::surf_select_context).seg; }

// Masks of a byte's pixels.
constexpr uint8_t from_pixel(int p) { return uint8_t(0xFF >> (2 * p)); }        // pixels p to 3
constexpr uint8_t first_pixels(int n) { return uint8_t(~(0xFF >> (2 * n))); }  // pixels 0 to n - 1
constexpr uint8_t one_pixel(int p) { return uint8_t(0xC0 >> (2 * p)); }
// Glyph or stipple byte k widened: both bits of a pixel where k's bit is set.
constexpr uint16_t widen(uint8_t k) {
    uint16_t w = 0;
    for (int i = 0; i < 8; i++)
        if (k & (0x80 >> i)) w = uint16_t(w | 3 << (14 - 2 * i));
    return w;
}

// The tables the game's data segment and code segment bring.
inline void write_tables(M& m) {
    const uint16_t ds = Cga::dgroup;
    for (int p = 0; p < 4; p++) {
        m.poke(ds, uint16_t(Cga::ds::line_start_masks + p), {from_pixel(p)});
        m.poke(ds, uint16_t(Cga::ds::line_start_counts + p), {uint8_t(4 - p)});
        m.poke(ds, uint16_t(Cga::ds::line_end_masks + p), {first_pixels(p)});
        m.poke(ds, uint16_t(Cga::ds::line_pixel_masks + p), {one_pixel(p)});
        m.poke(ds, uint16_t(Cga::ds::fill_left_masks + p), {from_pixel(p)});
        m.poke(ds, uint16_t(Cga::ds::fill_right_masks + p), {first_pixels(p)});
        m.poke(ds, uint16_t(Cga::ds::xor_left_masks + p), {from_pixel(p)});
        m.poke(ds, uint16_t(Cga::ds::xor_right_masks + p), {first_pixels(p)});
        m.poke_word(ds, uint16_t(Cga::ds::text_patterns + 2 * p), uint16_t(p * 0x5555));
        m.poke_word(ds, uint16_t(Cga::ds::text_alt_patterns + 2 * p), uint16_t(p * 0x5555));
        m.poke(ds, uint16_t(Cga::ds::pixel_keep_masks + p), {uint8_t(~one_pixel(p))});
        m.poke(ds, uint16_t(Cga::ds::pixel_shifts + p), {uint8_t(6 - 2 * p)});
        m.poke(ds, uint16_t(Cga::ds::span_left_masks + p), {from_pixel(p)});
        m.poke(ds, uint16_t(Cga::ds::span_first_counts + p), {uint8_t(4 - p)});
        m.poke(ds, uint16_t(Cga::ds::pspan_left_masks + p), {from_pixel(p)});
        m.poke(ds, uint16_t(Cga::ds::pspan_first_counts + p), {uint8_t(4 - p)});
    }
    for (int j = 0; j < 3; j++) {
        m.poke(ds, uint16_t(Cga::ds::span_right_masks + j), {first_pixels(j + 1)});
        m.poke(ds, uint16_t(Cga::ds::pspan_right_masks + j), {first_pixels(j + 1)});
    }
    for (int k = 0; k < 256; k++) m.poke_word(ds, uint16_t(Cga::ds::pixel_widen + 2 * k), widen(uint8_t(k)));
    // The two-colour text's partial masks in the code segment, 52AEh-52B9h.
    const uint16_t base = Cga::cs::text_alt_masks;
    for (int k = 0; k < 4; k++) m.poke(code_seg(), uint16_t(base - k), {first_pixels(k)});
    const uint8_t after_1[] = {0x00, 0x30, 0x3C, 0x3F}, after_2[] = {0x00, 0x0C, 0x0F};
    for (int k = 0; k < 4; k++) m.poke(code_seg(), uint16_t(base - 8 - k), {after_1[k]});
    for (int k = 0; k < 3; k++) m.poke(code_seg(), uint16_t(base - 5 - k), {after_2[k]});
    m.poke(code_seg(), uint16_t(base - 4), {0x55});  // no width reads it
}

// The reveal's code-segment tables at 48F6h and 4902h: the order of the
// twelve row passes and the eight pixel masks of its steps.
constexpr uint8_t REVEAL_ROW_ORDER[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};
constexpr uint8_t REVEAL_MASKS[8] = {0x80, 0x08, 0x40, 0x04, 0x20, 0x02, 0x10, 0x01};
inline void write_reveal_tables(M& m) {
    for (int k = 0; k < 12; k++) m.poke(code_seg(), uint16_t(0x48F6 + k), {REVEAL_ROW_ORDER[k]});
    for (int k = 0; k < 8; k++) m.poke(code_seg(), uint16_t(0x4902 + k), {REVEAL_MASKS[k]});
}

struct Surface {
    uint16_t seg, base, stride, rows, row_table;
    bool screen;
    int width() const { return stride * 4; }
    // The bytes a test compares: the card's 16 KB, or the surface and a margin.
    uint32_t span() const { return screen ? 0x4000u : uint32_t(base + rows * stride + 0x100); }
    uint16_t row(int y) const {
        return screen ? uint16_t((y & 1) * 0x2000 + (y >> 1) * 80) : uint16_t(base + y * stride);
    }
};
constexpr uint16_t SCREEN_ROW_TABLE = 0x9000, SURFACE_ROW_TABLE = 0x9400;  // the test's places in CS
constexpr Surface SCREEN{0xB800, 0, 80, 200, SCREEN_ROW_TABLE, true};
constexpr Surface SURFACE{0x5000, 16, 9, 14, SURFACE_ROW_TABLE, false};  // 36 x 14, an odd stride

// A clip window in pixels (x1 and y1 exclusive), set as gfx_set_clip_window_cga does.
struct Clip {
    int16_t x0, x1, y0, y1;
};
inline Clip whole(const Surface& s) { return Clip{0, int16_t(s.width()), 0, int16_t(s.rows)}; }

inline std::array<uint16_t, 15> context_words(const Surface& s, Clip c) {
    return {0,          s.seg,  0x1111, 0x2222, 0x3333, s.row_table, uint16_t(uint16_t(c.x0) >> 2),
            uint16_t(uint16_t(c.x1) >> 2), uint16_t(c.y0), uint16_t(c.y1), s.stride, 0x4444,
            uint16_t(s.width()), uint16_t(c.x0), uint16_t(c.x1)};
}
// Writes the row table and makes the surface current; the screen's context
// is also the default one.
inline void select(M& m, const Surface& s, Clip c) {
    for (int y = 0; y < s.rows; y++) m.poke_word(code_seg(), uint16_t(s.row_table + 2 * y), s.row(y));
    const auto w = context_words(s, c);
    for (int i = 0; i < 15; i++) m.poke_word(code_seg(), uint16_t(Cga::cs::ctx_current + 2 * i), w[i]);
    if (s.screen)
        for (int i = 0; i < 15; i++) m.poke_word(code_seg(), uint16_t(Cga::cs::ctx_default + 2 * i), w[i]);
}
inline void select(M& m, const Surface& s) { select(m, s, whole(s)); }

// A fixture with the tables and a surface.
inline void prepare(M& m, const Surface& s, Clip c) {
    write_tables(m);
    select(m, s, c);
}

// A byte pattern that tells pixels apart.
inline uint8_t ground(uint32_t i) { return uint8_t((i * 37u + 11u) ^ (i >> 7)); }

// The surface's bytes, read pixel by pixel through the layout.
struct Image {
    Surface s;
    std::vector<uint8_t> bytes;
    int get(int x, int y) const { return (bytes.at(uint16_t(s.row(y) + (x >> 2))) >> (6 - 2 * (x & 3))) & 3; }
    void set(int x, int y, int v) {
        uint8_t& b = bytes.at(uint16_t(s.row(y) + (x >> 2)));
        const int sh = 6 - 2 * (x & 3);
        b = uint8_t((b & ~(3 << sh)) | (v & 3) << sh);
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < s.width() && y < s.rows; }
};
inline void paint_ground(M& m, const Surface& s) {
    for (uint32_t i = 0; i < s.span(); i++) m.poke(s.seg, uint16_t(i), {ground(i)});
}
inline Image snapshot(const M& m, const Surface& s) {
    Image p{s, std::vector<uint8_t>(s.span())};
    for (uint32_t i = 0; i < s.span(); i++) p.bytes[i] = m.byte(s.seg, uint16_t(i));
    return p;
}
// Index of the first differing byte of the segments, or -1.
inline long first_difference(const Image& a, const Image& b) {
    for (size_t i = 0; i < a.bytes.size(); i++)
        if (a.bytes[i] != b.bytes[i]) return long(i);
    return -1;
}

// The frame builder's indexes in mode 4 with palette 1 on background 0.
constexpr uint8_t DAC[4] = {0, 3, 5, 7};
inline std::vector<uint8_t> frame_of_screen() {
    cpu_cga_mode_reg = 0x0A;
    cpu_cga_color_reg = 0x20;
    std::vector<uint8_t> f(FRAME_SIZE);
    cga_frame(f.data());
    return f;
}
// The first pixel where the built frame differs from the picture, or -1.
inline long frame_difference(const Image& want) {
    const std::vector<uint8_t> f = frame_of_screen();
    for (int y = 0; y < FRAME_HEIGHT; y++)
        for (int x = 0; x < FRAME_WIDTH; x++)
            if (f[size_t(y) * FRAME_WIDTH + x] != DAC[want.get(x, y)]) return long(y) * FRAME_WIDTH + x;
    return -1;
}

// The picture as a PNG in the build folder, in mode 4's palette 1 colours.
inline void save_png(const Image& p, const std::string& name) {
    static constexpr uint32_t RGB[4] = {0xFF000000u, 0xFF00AAAAu, 0xFFAA00AAu, 0xFFAAAAAAu};
    const int w = p.s.width(), h = p.s.rows;
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[size_t(y) * w + x] = RGB[p.get(x, y)];
    png_write(png_output_path(("cga_" + name + ".png").c_str()), px.data(), w, h);
}

// Compares the machine's surface with the picture: every byte of its
// span, and for the screen every pixel of the frame the CGA builder
// makes. Saves the picture when asked.
inline void expect_picture(const M& m, const Image& want, const std::string& what, const std::string& png = "") {
    const Image got = snapshot(m, want.s);
    EXPECT_EQ(first_difference(got, want), -1) << what;
    if (want.s.screen) {
        EXPECT_EQ(frame_difference(want), -1) << what << " (frame)";
    }
    if (!png.empty()) save_png(got, png);
}

// Whether any of the last call's writes fell into the surface's bytes.
inline bool wrote_into(const M& m, const Surface& s) {
    const uint32_t from = RoutineMachine::lin(s.seg, 0), to = from + s.span();
    for (auto [at, n] : m.writes())
        if (at < to && at + n > from) return true;
    return false;
}

// Counts the accesses to B800h-BFFFh while it lives (a word counts twice).
struct ScreenAccesses {
    static inline uint32_t count = 0;
    ScreenAccesses() {
        count = 0;
        cpu_cga_wait = 1;
        cpu_wait_state_hook = [] {
            ++count;
            return uint32_t(0);
        };
    }
    ~ScreenAccesses() {
        cpu_wait_state_hook = nullptr;
        cpu_cga_wait = 0;
    }
};

// A test bitmap at BITMAP_SEG:BITMAP: its 16-byte header (bytes a row, rows,
// anchor, position, two filler words) and max(rows, 1) rows of `byte(i)`.
constexpr uint16_t BITMAP_SEG = 0x6000, BITMAP = 0x0040;

struct Bitmap {
    uint16_t width, height;  // bytes a row, rows
    int16_t anchor_x, anchor_y, pos_x, pos_y;
};

inline void write_bitmap(M& m, const Bitmap& b, uint8_t (*byte)(int)) {
    const uint16_t words[] = {b.width, b.height, uint16_t(b.anchor_x), uint16_t(b.anchor_y), uint16_t(b.pos_x),
                              uint16_t(b.pos_y), 0x7777, 0x7777};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    for (int i = 0; i < b.width * std::max<int>(b.height, 1); i++)
        m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {byte(i)});
}

// The start most drawing tests share: the tables, the whole surface selected
// over its ground pattern and a bitmap of `byte(i)`; the surface before the
// draw.
inline Image ground_with_bitmap(M& m, const Surface& s, const Bitmap& b, uint8_t (*byte)(int)) {
    prepare(m, s, whole(s));
    paint_ground(m, s);
    write_bitmap(m, b, byte);
    return snapshot(m, s);
}

// The whole screen selected and `b` written, for a drawing entry's call.
inline void screen_with_bitmap(M& m, const Bitmap& b, uint8_t (*byte)(int)) {
    prepare(m, SCREEN, whole(SCREEN));
    write_bitmap(m, b, byte);
}

// A drawing entry's call on the bitmap: the header's entry takes it alone,
// the others x and y as well.
inline CallResult call_bitmap_entry(M& m, Rid rid, bool header_only, int16_t x, int16_t y) {
    return header_only ? m.call(rid, {Far{BITMAP, BITMAP_SEG}}) : m.call(rid, {Far{BITMAP, BITMAP_SEG}, x, y});
}

// A run's blocks hold each (place, charge) of `want` in this order, the
// charge that of the first block at the place after the one before.
struct Place {
    uint16_t ip;
    uint64_t charge;
};
inline void expect_places(const EntryCharge& charge, const std::vector<Place>& want) {
    const std::vector<uint16_t> at = charge.offsets();
    const std::vector<uint64_t> cost = charge.charges();
    size_t i = 0;
    for (const Place& w : want) {
        while (i < at.size() && at[i] != w.ip) i++;
        ASSERT_LT(i, at.size()) << "no block at " << std::hex << w.ip << " in its order";
        EXPECT_EQ(cost[i], w.charge) << "the block at " << std::hex << w.ip;
        i++;
    }
}

}  // namespace cga_test
