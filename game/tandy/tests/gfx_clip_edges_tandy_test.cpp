// The Tandy clipped drawers at the edges of their window: on each side an
// object that ends on the window's last column (or row) and one that runs
// one past it, one that starts on it and one that starts just beyond, each
// on two grounds that differ in every pixel, so that a stray write shows
// whatever it stores. The window is the one the routines clip to: whole
// bytes, both ends rounded down to an even pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/tandy/tests/gfx_tandy.h"
#include "testing/clip_edges.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

using clip_edges::Place;
std::vector<Place> edge_places(Clip c, int w, int h) { return clip_edges::places({c.x0, c.x1, c.y0, c.y1}, w, h); }

// The ground or its complement: every pixel of one differs from the other's.
void paint(const Surface& s, bool inverted) {
    for (uint32_t i = 0; i < s.span(); i++) cpu_write_byte(s.seg, uint16_t(i), uint8_t(inverted ? ~ground(i) : ground(i)));
}

// Runs draw on both grounds with the window set, and compares the whole
// segment with what `reference` makes of it.
template <class Draw, class Reference>
void on_both_grounds(const Surface& s, Clip window, const std::string& what, Draw draw, Reference reference) {
    for (bool inverted : {false, true}) {
        M m;
        tandy_card(m);
        write_tables(m);
        paint(s, inverted);
        select(m, s, window);
        Picture want = snapshot(s);
        reference(want);
        ASSERT_TRUE(draw(m).returned) << what;
        expect_picture(want, what + (inverted ? " (inverted ground)" : ""));
    }
}

bool inside(Clip c, int x, int y) { return clip_edges::inside({c.x0, c.x1, c.y0, c.y1}, x, y); }

TEST(TandyClipEdges, RectanglesAndXorsStopAtEachEdgeOfTheByteWindow) {
    const Clip window{5, 19, 2, 8}, bytes{4, 18, 2, 8};
    const uint16_t colour = 0x3CA5;
    for (bool xor_ : {false, true})
        for (int16_t w : {int16_t(4), int16_t(5)})
            for (const Place& p : edge_places(bytes, w, 3)) {
                const Rid id = xor_ ? Rid::gfx_xor_rect_clipped_tandy : Rid::gfx_fill_rect_clipped_tandy;
                on_both_grounds(
                    SMALL, window, std::string(xor_ ? "xor " : "fill ") + std::to_string(w) + " wide " + p.what,
                    [&](M& m) { return m.call(id, {p.x, p.y, w, int16_t(3), colour}); },
                    [&](Picture& want) {
                        for (int y = p.y; y < p.y + 3; y++)
                            for (int x = p.x; x < p.x + w; x++)
                                if (inside(bytes, x, y))
                                    want.set(x, y, uint8_t(xor_ ? want.get(x, y) ^ word_pixel(colour, x, y) : word_pixel(colour, x, y)));
                    });
            }
}

TEST(TandyClipEdges, TheClippedPixelStopsAtEachEdgeOfTheByteWindow) {
    const Clip window{3, 21, 1, 7}, bytes{2, 20, 1, 7};
    for (const Place& p : edge_places(bytes, 1, 1))
        on_both_grounds(
            SCREEN, window, "pixel " + p.what, [&](M& m) { return m.call(Rid::gfx_put_pixel_clipped_tandy, {p.x, p.y, 9}); },
            [&](Picture& want) {
                if (inside(bytes, p.x, p.y)) want.set(p.x, p.y, 9);
            });
}

// Bytes whose nibbles are neither 0 nor F, so that an AND or an OR of one
// changes some pixel of one of the two grounds.
uint8_t source(int i) { return uint8_t((1 + (i * 5) % 14) << 4 | (1 + (i * 3 + 7) % 14)); }

TEST(TandyClipEdges, ClippedBlitsStopAtEachEdgeOfTheByteWindow) {
    constexpr uint16_t SEG = 0x7000, AT = 0x0100;
    constexpr int16_t ROWS = 3;
    const Clip window{5, 21, 2, 8}, bytes{4, 20, 2, 8};
    enum class Op { copy, and_, or_ };
    struct Blit {
        Rid rid;
        Op op;
        const char* name;
    };
    const Blit blits[] = {{Rid::gfx_draw_bitmap_at_tandy, Op::copy, "copy"},
                          {Rid::gfx_and_bitmap_clipped_at_tandy, Op::and_, "AND"},
                          {Rid::gfx_or_bitmap_clipped_at_tandy, Op::or_, "OR"}};
    for (const Blit& b : blits)
        for (uint16_t n : {uint16_t(1), uint16_t(3)})
            for (const Place& p : edge_places(bytes, int16_t(2 * n), ROWS))
                on_both_grounds(
                    SMALL, window, std::string(b.name) + " " + std::to_string(n) + " bytes " + p.what,
                    [&](M& m) {
                        const uint16_t header[8] = {n, uint16_t(ROWS), 0, 0, uint16_t(p.x), uint16_t(p.y), 0, 0};
                        for (int i = 0; i < 8; i++) m.poke_word(SEG, uint16_t(AT + 2 * i), header[i]);
                        // A row more after the bitmap's own, so that a row too many
                        // shows in the AND and the OR too.
                        for (int i = 0; i < n * (ROWS + 1); i++) m.poke(SEG, uint16_t(AT + 16 + i), {source(i)});
                        return m.call(b.rid, {Far{AT, SEG}, p.x, p.y});
                    },
                    [&](Picture& want) {
                        for (int j = 0; j < ROWS; j++)
                            for (int i = 0; i < 2 * n; i++) {
                                const int x = p.x + i, y = p.y + j;
                                const bool past = b.op != Op::and_ && lands_at_bound(bytes, p.x, i, 2 * n, y);
                                if (!inside(bytes, x, y) && !past) continue;
                                const uint8_t v = source(j * n + i / 2), s = i & 1 ? v & 0x0F : v >> 4, old = want.get(x, y);
                                want.set(x, y, b.op == Op::copy ? s : b.op == Op::and_ ? uint8_t(old & s) : uint8_t(old | s));
                            }
                    });
}

TEST(TandyClipEdges, TheClippedRunLengthDrawerStopsAtEachEdgeOfItsByteColumns) {
    // The window in byte columns 3 to 9 (pixels 6 to 19), rows 2 to 7; a
    // bitmap's byte k goes to byte column (x SAR 1) + k.
    constexpr uint16_t SEG = 0x7000, AT = 0x0040;
    const Clip window{6, 20, 2, 8}, columns{3, 10, 2, 8};
    const uint16_t n = 3, h = 3;
    std::vector<uint8_t> data(n * h);
    for (size_t i = 0; i < data.size(); i++) data[i] = source(int(i) + 11);
    for (const Place& c : edge_places(columns, int16_t(n), int16_t(h)))
        for (int parity : {0, 1}) {
            const int16_t x = int16_t(2 * c.x + parity);
            on_both_grounds(
                SMALL, window, "run-length " + c.what + " x " + std::to_string(x),
                [&](M& m) {
                    put_rle_rows(m, SEG, AT, n, h, x, c.y, data);
                    return m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_tandy, {Far{AT, SEG}, x, c.y});
                },
                [&](Picture& want) {
                    for (int i = 0; i < n * h; i++) {
                        const int col = c.x + i % n, row = c.y + i / n;
                        if (inside(columns, col, row)) want.bytes[uint16_t(SMALL.row(row) + col)] = data[size_t(i)];
                    }
                });
        }
}

}  // namespace JABWELL_TEST_ID
