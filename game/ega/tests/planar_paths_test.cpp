// The screen path and the plane path of the EGA renderer agree: a picture
// drawn on a page and the same picture drawn on a four-plane surface that
// is then copied to the other page give the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t FONT_SEG = 0x6800, TEXT = 0x8900, RECORD = 0x8800;

void install_font(M& m) {
    m.set_ds_word(Ega::ds::text_state_seg, FONT_SEG);
    for (uint16_t i = 0; i < 22 + 512; i++) m.poke(FONT_SEG, i, {0});
    const uint16_t fields[] = {0x0E, 0x01, 0, 0, 0, 0, 2, 9, 16, 12};  // colours, 16 x 9 glyphs
    for (uint16_t i = 0; i < 10; i++) m.poke_word(FONT_SEG, uint16_t(2 * i), fields[i]);
    uint16_t at = 0x300;
    for (uint8_t c : {'P', 'Q', 'R'}) {
        m.poke_word(FONT_SEG, uint16_t(22 + 2 * c), at);
        for (int i = 0; i < 18; i++) m.poke(FONT_SEG, at++, {uint8_t(i * 37 + c)});
    }
}

// The scene: fills, AND, OR and XOR rectangles, lines of every drawn code,
// pixels and both kinds of text.
void draw_scene(M& m) {
    auto call = [&](Rid id, std::initializer_list<FixtureArg> args) { ASSERT_TRUE(m.call(id, args).returned); };
    call(Rid::gfx_fill_rect_ega, {3, 4, 200, 60, 0x09});
    call(Rid::gfx_fill_rect_ega, {13, 70, 3, 40, 0x06});
    call(Rid::gfx_or_colour_rect_ega, {50, 20, 77, 90, 0x04});
    call(Rid::gfx_and_colour_rect_ega, {70, 50, 150, 20, 0x0B});
    call(Rid::gfx_xor_rect_ega, {101, 1, 33, 150, 0x07});
    call(Rid::gfx_put_pixel_ega, {300, 190, 0x0F});
    const uint16_t lines[][10] = {
        {0, 10, 0, 120, 0, 0, 0, 50, 0x0C, 2},      {0x8000, 80, 0, 120, 0, 0, 0, 50, 0x0D, 3},
        {0, 30, 0, 120, 0, 0, 0, 50, 0x0A, 4},      {0, 60, 0, 120, 0, 0, 0x6000, 50, 0x03, 5},
        {0, 70, 0, 120, 0, 0, 0x9000, 50, 0x02, 6}, {0, 310, 0, 100, 0, 0, 0x2000, 80, 0x05, 7},
        {0, 150, 0, 100, 0, 0, 0xC000, 60, 0x01, 8}, {0, 150, 0, 180, 0, 0, 0, 90, 0x08, 0},
    };
    for (const auto& l : lines) {
        for (int i = 0; i < 10; i++) m.set_ds_word(uint16_t(RECORD + 2 * i), l[i]);
        call(Rid::gfx_draw_line_ega, {RECORD});
    }
    m.poke_text(Ega::dgroup, TEXT, "PQRPQ");
    call(Rid::gfx_draw_text_ega, {TEXT, 5, 150});
    call(Rid::gfx_draw_text_ega, {TEXT, 163, 130});
    call(Rid::gfx_draw_text_alt_ega, {TEXT, 200, 160});
    call(Rid::gfx_draw_text_alt_ega, {TEXT, 16, 180});
}

TEST(EgaPlanarPaths, PageAndCopiedSurfaceAgree) {
    Bench b;
    install_font(b.m);
    b.paint_ground(0);
    b.select_page(0);
    draw_scene(b.m);

    const Surface s{320, 200, {0x7000, 0x7400, 0x7800, 0x7C00}};
    paint_surface(b, s);
    select_surface(b, s);
    draw_scene(b.m);
    b.paint(PAGE_1, surface_picture(b, s));

    const Picture page = b.frame(0);
    save_png(page, "paths_page");
    EXPECT_EQ(difference(b.frame(PAGE_1), page), "");
}

}  // namespace JABWELL_TEST_ID
