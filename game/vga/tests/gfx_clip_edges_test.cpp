// The clipped drawers at the edges of their window: on each side an object
// that ends on the window's last column (or row) and one that runs one past
// it, one that starts on it and one that starts just beyond, each on two
// grounds that differ in every byte, so that a stray write shows whatever it
// stores. The bytes around the buffer are compared too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/vga/tests/gfx_blit.h"
#include "testing/clip_edges.h"

namespace JABWELL_TEST_ID {

using namespace gfx_blit;
using clip_edges::Place;

const clip_edges::Window EDGES{WINDOW.x0, WINDOW.x1, WINDOW.y0, WINDOW.y1};

// Runs draw on the ground and on its complement with WINDOW set, and
// compares the buffer's bytes with what `reference` makes of them.
template <class Draw, class Reference>
void on_both_grounds(const std::string& what, Draw draw, Reference reference) {
    for (bool inverted : {false, true}) {
        M m;
        for (uint16_t i = 0; i < SPAN; i++) m.poke(BUF.seg, i, {uint8_t(inverted ? ~ground(i) : ground(i))});
        select(m, BUF, WINDOW);
        Area want = grab(m);
        reference(want);
        ASSERT_TRUE(draw(m).returned) << what;
        EXPECT_EQ(differs(grab(m), want), -1) << what << (inverted ? " (inverted ground)" : "");
    }
}

TEST(VgaClipEdges, RectanglesXorsAndPixelsStopAtEachEdge) {
    struct Case {
        Rid rid;
        bool xor_;
        int w, h;
        const char* name;
    };
    const Case cases[] = {{Rid::gfx_fill_rect_clipped, false, 5, 3, "fill"},
                          {Rid::gfx_fill_rect_clipped, false, 1, 1, "fill of one pixel"},
                          {Rid::gfx_xor_rect_clipped, true, 4, 3, "xor"},
                          {Rid::gfx_put_pixel_clipped, false, 1, 1, "pixel"}};
    for (const Case& c : cases)
        for (const Place& p : clip_edges::places(EDGES, c.w, c.h))
            on_both_grounds(
                std::string(c.name) + " " + p.what,
                [&](M& m) {
                    if (c.rid == Rid::gfx_put_pixel_clipped) return m.call(c.rid, {p.x, p.y, 0x125A});
                    return m.call(c.rid, {p.x, p.y, int16_t(c.w), int16_t(c.h), 0x125A});
                },
                [&](Area& want) {
                    for (int y = p.y; y < p.y + c.h; y++)
                        for (int x = p.x; x < p.x + c.w; x++)
                            if (clip_edges::inside(EDGES, x, y)) want.at(x, y) = c.xor_ ? uint8_t(want.at(x, y) ^ 0x5A) : 0x5A;
                });
}

// Bytes that are neither 00h nor FFh, so that an AND or an OR of one
// changes the byte of one of the two grounds.
uint8_t source(int i) { return uint8_t(1 + (i * 29 + 3) % 254); }

TEST(VgaClipEdges, BitmapsStopAtEachEdge) {
    enum class Op { copy, and_, or_ };
    struct Case {
        Rid rid;
        Op op;
        const char* name;
    };
    const Case cases[] = {{Rid::gfx_draw_bitmap_at, Op::copy, "copy"},
                          {Rid::gfx_and_bitmap_clipped_at, Op::and_, "AND"},
                          {Rid::gfx_or_bitmap_clipped_at, Op::or_, "OR"}};
    const int h = 3;
    for (const Case& c : cases)
        for (int w : {1, 2, 5})
            for (const Place& p : clip_edges::places(EDGES, w, h))
                on_both_grounds(
                    std::string(c.name) + " " + std::to_string(w) + " wide " + p.what,
                    [&](M& m) {
                        std::vector<uint8_t> data(size_t(w * h));
                        for (int i = 0; i < w * h; i++) data[size_t(i)] = source(i);
                        put_bitmap(m, uint16_t(w), uint16_t(h), 0, 0, 0, 0, data);
                        return m.call(c.rid, {bitmap(), p.x, p.y});
                    },
                    [&](Area& want) {
                        for (int j = 0; j < h; j++)
                            for (int i = 0; i < w; i++) {
                                if (!clip_edges::inside(EDGES, p.x + i, p.y + j)) continue;
                                uint8_t& t = want.at(p.x + i, p.y + j);
                                const uint8_t s = source(j * w + i);
                                t = c.op == Op::copy ? s : c.op == Op::and_ ? uint8_t(t & s) : uint8_t(t | s);
                            }
                    });
}

TEST(VgaClipEdges, TheClippedRunLengthDrawerStopsAtEachEdge) {
    // Each row one literal group, the picture ended by its end byte.
    const int h = 3;
    for (int w : {1, 4})
        for (const Place& p : clip_edges::places(EDGES, w, h))
            on_both_grounds(
                "run-length " + std::to_string(w) + " wide " + p.what,
                [&](M& m) {
                    std::vector<uint8_t> stream;
                    for (int j = 0; j < h; j++) {
                        stream.push_back(uint8_t(256 - w));
                        for (int i = 0; i < w; i++) stream.push_back(source(j * w + i + 7));
                    }
                    stream.push_back(0);
                    put_bitmap(m, uint16_t(w), uint16_t(h), 0, 0, 0, 0, stream);
                    return m.call(Rid::gfx_draw_rle_bitmap_clipped_alt, {bitmap(), p.x, p.y});
                },
                [&](Area& want) {
                    for (int j = 0; j < h; j++)
                        for (int i = 0; i < w; i++)
                            if (clip_edges::inside(EDGES, p.x + i, p.y + j)) want.at(p.x + i, p.y + j) = source(j * w + i + 7);
                });
}

}  // namespace JABWELL_TEST_ID
