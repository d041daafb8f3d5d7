// The EGA clipped rectangles and pixel at the edges of their window: on
// each side an object that ends on the window's last column (or row) and
// one that runs one past it, one that starts on it and one that starts just
// beyond, each on two grounds that differ in every pixel, so that a stray
// write shows whatever it stores; through the frame builder and the test's
// card. The routines clip to byte columns: the window's pixel bounds rounded
// down to a multiple of eight.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/ega/tests/planar_card.h"
#include "testing/clip_edges.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;
using clip_edges::Place;

// The window set (pixels 21 to 99, rows 10 to 149) and the one drawn in.
constexpr int16_t X0 = 21, X1 = 100, Y0 = 10, Y1 = 150;
const clip_edges::Window DRAWN{16, 96, Y0, Y1};

// Runs draw on page 0 painted with the ground and with its complement, and
// compares the page with what `reference` makes of it.
template <class Draw, class Reference>
void on_both_grounds(const std::string& what, Draw draw, Reference reference) {
    for (bool inverted : {false, true}) {
        Bench b;
        Picture want = ground_picture();
        if (inverted)
            for (uint8_t& c : want.c) c = uint8_t(15 - c);
        b.paint(0, want);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {X0, X1, Y0, Y1}).returned);
        reference(want);
        ASSERT_TRUE(draw(b.m).returned) << what;
        const std::string where = what + (inverted ? " (inverted ground)" : "");
        EXPECT_EQ(difference(b.frame(0), want), "") << where << " (frame builder)";
        EXPECT_EQ(difference(b.ref_picture(0), want), "") << where << " (test card)";
    }
}

TEST(EgaClipEdges, RectanglesAndThePixelStopAtEachEdgeOfTheByteWindow) {
    struct Case {
        Rid rid;
        int w, h;
        uint8_t (*op)(uint8_t ground, uint8_t colour);
        const char* name;
    };
    const Case cases[] = {
        {Rid::gfx_fill_rect_clipped_ega, 11, 3, [](uint8_t, uint8_t c) { return c; }, "fill"},
        {Rid::gfx_fill_rect_clipped_ega, 1, 1, [](uint8_t, uint8_t c) { return c; }, "fill of one pixel"},
        {Rid::gfx_and_rect_clipped_ega, 9, 2, [](uint8_t g, uint8_t c) { return uint8_t(g & c); }, "and"},
        {Rid::gfx_or_rect_clipped_ega, 9, 2, [](uint8_t g, uint8_t c) { return uint8_t(g | c); }, "or"},
        {Rid::gfx_xor_rect_clipped_ega, 10, 3, [](uint8_t g, uint8_t c) { return uint8_t(g ^ c); }, "xor"},
        {Rid::gfx_put_pixel_clipped_ega, 1, 1, [](uint8_t, uint8_t c) { return c; }, "pixel"},
    };
    const uint8_t colour = 0x06;  // neither 0 nor 15: the AND and the OR change one of the grounds
    for (const Case& c : cases)
        for (const Place& p : clip_edges::places(DRAWN, c.w, c.h))
            on_both_grounds(
                std::string(c.name) + " " + p.what,
                [&](M& m) {
                    if (c.rid == Rid::gfx_put_pixel_clipped_ega) return m.call(c.rid, {p.x, p.y, int16_t(colour)});
                    return m.call(c.rid, {p.x, p.y, int16_t(c.w), int16_t(c.h), int16_t(colour)});
                },
                [&](Picture& want) {
                    for (int y = p.y; y < p.y + c.h; y++)
                        for (int x = p.x; x < p.x + c.w; x++)
                            if (clip_edges::inside(DRAWN, x, y)) want.at(x, y) = uint8_t(c.op(want.at(x, y), colour) & 15);
                });
}

}  // namespace JABWELL_TEST_ID
