// Shape flip against a per-pixel reference, and the back buffer made once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "testing/png.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
constexpr uint16_t DS = 0x3173, SEG = 0x5000;

// Seven is odd, so values in a row repeat only after 256 columns and a misplaced pixel in a
// narrower row shows.
uint8_t pixel(int x, int y) { return uint8_t(x * 7 + y * 31 + 1); }

// off is where the shape's header starts in SEG: width, height and pos as words at 0, 2 and 4,
// with the pixels row by row from byte 16.
struct Shape {
    uint16_t off;
    int16_t w, h, pos;
};

// A flip reverses each row in place and replaces pos by width - pos: 100 in a width of 320 becomes
// 220, and -5 in a width of 8 becomes 13. With a height of 0 or below no pixel moves, but pos
// still changes, as in 4 - 7 = -3.
TEST(ModShape, FlipMirrorsEveryRowAgainstTheReference) {
    const Shape cases[] = {{0x100, 5, 3, 1}, {0x100, 6, 4, 2}, {0x100, 1, 3, 0}, {0x100, 9, 0, 3},
                           {0x100, 4, -2, 7}, {0x100, 320, 2, 100}, {0xFFF0, 8, 3, -5}};  // last: rows past the wrap
    for (const Shape& s : cases) {
        M m;
        // Filling the whole segment lets the full comparison below catch a write outside the
        // shape.
        for (uint32_t i = 0; i < 0x10000; i++) m.poke(SEG, uint16_t(i), {uint8_t(i * 13 + 5)});
        m.poke_word(SEG, s.off, uint16_t(s.w));
        m.poke_word(SEG, uint16_t(s.off + 2), uint16_t(s.h));
        m.poke_word(SEG, uint16_t(s.off + 4), uint16_t(s.pos));
        std::vector<uint8_t> want(0x10000);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) m.poke(SEG, uint16_t(s.off + 16 + y * s.w + x), {pixel(x, y)});
        // The copy is taken once the header and pixels are in place; after that only the pixels
        // and pos are changed to the flipped values.
        for (uint32_t i = 0; i < 0x10000; i++) want[i] = m.byte(SEG, uint16_t(i));
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) want[uint16_t(s.off + 16 + y * s.w + x)] = pixel(s.w - 1 - x, y);
        uint16_t at4 = uint16_t(s.off + 4);
        want[at4] = uint8_t(s.w - s.pos), want[uint16_t(at4 + 1)] = uint8_t(uint16_t(s.w - s.pos) >> 8);
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{s.off, SEG}}).returned);
        for (uint32_t i = 0; i < 0x10000; i++)
            ASSERT_EQ(m.byte(SEG, uint16_t(i)), want[i]) << "width " << s.w << " height " << s.h << " at " << i;
        if (s.w == 6) {
            std::vector<uint32_t> px;
            for (int y = 0; y < s.h; y++)
                for (int x = 0; x < s.w; x++) px.push_back(0xFF000000u | uint32_t(m.byte(SEG, uint16_t(s.off + 16 + y * 6 + x)) * 0x010101u));
            png_write(png_output_path("mod_flip_shape_6x4.png"), px.data(), 6, 4);
        }
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{s.off, SEG}}).returned);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) ASSERT_EQ(m.byte(SEG, uint16_t(s.off + 16 + y * s.w + x)), pixel(x, y));
        EXPECT_EQ(int16_t(m.word(SEG, at4)), s.pos) << "twice restores";
    }
}

TEST(ModShape, FlipOfWidthFiveSwapsTheOuterPairs) {
    M m;
    m.poke(SEG, 0, {5, 0, 1, 0, 1, 0});
    m.poke(SEG, 16, {10, 11, 12, 13, 14});
    ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{0, SEG}}).returned);
    // The middle pixel, 12, pairs with itself and stays put.
    for (int i = 0; i < 5; i++) EXPECT_EQ(m.byte(SEG, uint16_t(16 + i)), 14 - i);
    EXPECT_EQ(m.word(SEG, 4), 4);
}

// Fakes for the three renderer calls. The members are references obtained from the machine, so a
// Buffers must not outlive it.
struct Buffers {
    Fake& create;
    Fake& select;
    Fake& draw;
    explicit Buffers(M& m)
        : create(m.fake(Rid::surf_create_buffer)), select(m.fake(Rid::surf_select_context)),
          draw(m.fake(Rid::gfx_draw_bitmap)) {
        // The new context's far pointer comes back in DX:AX as 231F:5340, the address at which the
        // bitmap pointer 6000:0010 is poked below.
        create.action = [] { cpu_regs.AX = 0x5340, cpu_regs.DX = 0x231F; };
        m.poke_word(0x231F, 0x5340, 0x0010);  // the surface context's bitmap pointer
        m.poke_word(0x231F, 0x5342, 0x6000);
    }
};

TEST(ModShape, BackBufferIsMadeOnceByEitherEntry) {
    // Either entry may come first; the far pointer kept at 9558h is what stops the two later calls
    // from creating again.
    for (Rid first : {Rid::mod_show_backbuffer, Rid::mod_select_backbuffer}) {
        M m;
        Buffers b(m);
        ASSERT_TRUE(m.call(first).returned);
        ASSERT_TRUE(m.call(Rid::mod_show_backbuffer).returned);
        ASSERT_TRUE(m.call(Rid::mod_select_backbuffer).returned);
        ASSERT_EQ(b.create.count(), 1u);
        EXPECT_EQ(b.create.arg(0, 0), 320);
        EXPECT_EQ(b.create.arg(0, 1), 200);
        EXPECT_EQ(m.ds_word(0x9558), 0x5340);
        EXPECT_EQ(m.ds_word(0x955A), 0x231F);
    }
}

TEST(ModShape, ShowSelectsTheScreenAndDrawsTheSurfaceBitmap) {
    M m;
    Buffers b(m);
    m.set_ds_word(0x9558, 0x5340);
    m.set_ds_word(0x955A, 0x231F);
    ASSERT_TRUE(m.call(Rid::mod_show_backbuffer).returned);
    EXPECT_EQ(b.create.count(), 0u);
    ASSERT_EQ(b.select.count(), 1u);
    EXPECT_EQ(b.select.arg(0, 0), 0x7154);
    EXPECT_EQ(b.select.arg(0, 1), 0x231F) << "the screen context in the renderer's segment";
    ASSERT_EQ(b.draw.count(), 1u);
    EXPECT_EQ(b.draw.arg(0, 0), 0x0010);
    EXPECT_EQ(b.draw.arg(0, 1), 0x6000);
    ASSERT_TRUE(m.call(Rid::mod_select_backbuffer).returned);
    ASSERT_EQ(b.select.count(), 2u);
    EXPECT_EQ(b.select.arg(1, 0), 0x5340);
    EXPECT_EQ(b.select.arg(1, 1), 0x231F);
    // Selecting the back buffer only switches the context; the one draw is still that of the show.
    EXPECT_EQ(b.draw.count(), 1u);
}

}  // namespace
