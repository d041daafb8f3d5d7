// The CGA clipped drawers at the edges of their window: on each side an
// object that ends on the window's last column (or row) and one that runs
// one past it, one that starts on it and one that starts just beyond, each
// on two grounds that differ in every pixel, so that a stray write shows
// whatever it stores. The routines clip to whole bytes: the window's pixel
// bounds rounded down to a multiple of four.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "testing/clip_edges.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using clip_edges::Place;

// The window set (pixels 9 to 28) and the one the routines draw in
// (byte columns 2 to 6: pixels 8 to 27), rows 3 to 9.
const Clip WINDOW{9, 28, 3, 10};
const clip_edges::Window PIXELS{8, 28, 3, 10}, COLUMNS{2, 7, 3, 10};

// Runs draw on the ground and on its complement, and compares the surface's
// bytes and a margin with what `reference` makes of them.
template <class Draw, class Reference>
void on_both_grounds(const std::string& what, Draw draw, Reference reference) {
    for (bool inverted : {false, true}) {
        M m;
        prepare(m, SURFACE, WINDOW);
        // The buffer's header (its first bytes) stays as the ground has it:
        // the run-length drawer reads the buffer's height there.
        for (uint32_t i = 0; i < SURFACE.span(); i++)
            m.poke(SURFACE.seg, uint16_t(i), {uint8_t(inverted && i >= SURFACE.base ? ~ground(i) : ground(i))});
        Image want = snapshot(m, SURFACE);
        reference(want);
        ASSERT_TRUE(draw(m).returned) << what;
        expect_picture(m, want, what + (inverted ? " (inverted ground)" : ""));
    }
}

int pattern_pixel(uint16_t pattern, int x, int y) {
    const uint8_t b = (y & 1) ? uint8_t(pattern) : uint8_t(pattern >> 8);
    return (b >> (6 - 2 * (x & 3))) & 3;
}

TEST(CgaClipEdges, RectanglesXorsAndPixelsStopAtEachEdgeOfTheByteWindow) {
    struct Case {
        Rid rid;
        bool xor_;
        int w, h;
        const char* name;
    };
    const Case cases[] = {{Rid::gfx_fill_rect_clipped_cga, false, 6, 3, "fill"},
                          {Rid::gfx_fill_rect_clipped_cga, false, 1, 1, "fill of one pixel"},
                          {Rid::gfx_xor_rect_clipped_cga, true, 5, 3, "xor"},
                          {Rid::gfx_put_pixel_clipped_cga, false, 1, 1, "pixel"}};
    const uint16_t pattern = 0xC35A;
    for (const Case& c : cases)
        for (const Place& p : clip_edges::places(PIXELS, c.w, c.h))
            on_both_grounds(
                std::string(c.name) + " " + p.what,
                [&](M& m) {
                    if (c.rid == Rid::gfx_put_pixel_clipped_cga) return m.call(c.rid, {p.x, p.y, 2});
                    return m.call(c.rid, {p.x, p.y, int16_t(c.w), int16_t(c.h), pattern});
                },
                [&](Image& want) {
                    for (int y = p.y; y < p.y + c.h; y++)
                        for (int x = p.x; x < p.x + c.w; x++) {
                            if (!clip_edges::inside(PIXELS, x, y)) continue;
                            const int v = c.rid == Rid::gfx_put_pixel_clipped_cga ? 2 : pattern_pixel(pattern, x, y);
                            want.set(x, y, c.xor_ ? want.get(x, y) ^ v : v);
                        }
                });
}

// Bytes of pixels 1 and 2 only, so that an AND or an OR of one changes
// some pixel of one of the two grounds.
uint8_t source(int i) {
    static const uint8_t BYTES[8] = {0x5A, 0xA5, 0x66, 0x99, 0x69, 0x96, 0x56, 0xA9};
    return BYTES[(i * 3 + i / 8) % 8];
}

TEST(CgaClipEdges, BitmapsStopAtEachEdgeOfTheByteWindow) {
    enum class Op { copy, and_, or_ };
    struct Case {
        Rid rid;
        Op op;
        const char* name;
    };
    const Case cases[] = {{Rid::gfx_draw_bitmap_at_cga, Op::copy, "copy"},
                          {Rid::gfx_and_bitmap_clipped_at_cga, Op::and_, "AND"},
                          {Rid::gfx_or_bitmap_clipped_at_cga, Op::or_, "OR"}};
    const int h = 3;
    for (const Case& c : cases)
        for (uint16_t n : {uint16_t(1), uint16_t(2)})
            for (const Place& p : clip_edges::places(PIXELS, 4 * n, h))
                for (int shift : {0, 1, 3}) {
                    // From a byte boundary and from inside a byte: the pixel
                    // window decides, whole bytes of it.
                    const int16_t x = int16_t(p.x + shift);
                    on_both_grounds(
                        std::string(c.name) + " " + std::to_string(n) + " bytes " + p.what + " shifted by " +
                            std::to_string(shift),
                        [&](M& m) {
                            write_bitmap(m, Bitmap{n, uint16_t(h), 0, 0, 0, 0}, source);
                            // A row more after the bitmap's own, so that a row too
                            // many shows in the AND and the OR too.
                            for (int k = 0; k < n; k++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + h * n + k), {source(h * n + k)});
                            return m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, x, p.y});
                        },
                        [&](Image& want) {
                            for (int j = 0; j < h; j++)
                                for (int i = 0; i < 4 * n; i++) {
                                    const int px = x + i, py = p.y + j;
                                    if (!clip_edges::inside(PIXELS, px, py)) continue;
                                    const int v = (source(j * n + i / 4) >> (6 - 2 * (i & 3))) & 3;
                                    want.set(px, py, c.op == Op::copy ? v : c.op == Op::and_ ? want.get(px, py) & v : want.get(px, py) | v);
                                }
                        });
                }
}

TEST(CgaClipEdges, TheClippedRunLengthDrawerStopsAtEachEdgeOfItsByteColumns) {
    // A bitmap's byte k goes to byte column (x SAR 2) + k; each row one
    // literal group, the picture ended by its end byte.
    const uint16_t n = 2, h = 3;
    for (const Place& c : clip_edges::places(COLUMNS, n, h))
        for (int shift : {0, 3}) {
            const int16_t x = int16_t(4 * c.x + shift);
            on_both_grounds(
                "run-length " + c.what + " x " + std::to_string(x),
                [&](M& m) {
                    const uint16_t words[8] = {n, h, 0, 0, 0, 0, 0x7777, 0x7777};
                    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
                    uint16_t at = BITMAP + 16;
                    for (int j = 0; j < h; j++) {
                        m.poke(BITMAP_SEG, at++, {uint8_t(256 - n)});
                        for (int k = 0; k < n; k++) m.poke(BITMAP_SEG, at++, {source(j * n + k + 5)});
                    }
                    m.poke(BITMAP_SEG, at, {0});
                    return m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_cga, {Far{BITMAP, BITMAP_SEG}, x, c.y});
                },
                [&](Image& want) {
                    for (int i = 0; i < n * h; i++) {
                        const int col = c.x + i % n, row = c.y + i / n;
                        if (clip_edges::inside(COLUMNS, col, row)) want.bytes.at(uint16_t(SURFACE.row(row) + col)) = source(i + 5);
                    }
                });
        }
}

}  // namespace JABWELL_TEST_ID
