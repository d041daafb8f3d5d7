// The widget toolkit and the mouse on the EGA program: the slider composed
// in a four-plane surface that goes back newest first, and the pointer's
// save-under, which puts all four planes back, checked through the planar
// card.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dos/bios_services.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t X_UNIT = 8;  // pixels a planar bitmap byte covers
constexpr uint16_t DATA = 0x3000, SHAPES = 0x6800;  // the test's own places

void set_far(M& m, uint16_t at, Far f) {
    m.set_ds_word(at, f.off);
    m.set_ds_word(uint16_t(at + 2), f.seg);
}

// The code segment's blit and grab tables as the program holds them.
void put_tables(Bench& b) {
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_index_table_ega + m), {uint8_t(p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_bit_table_ega + m), {uint8_t(1 << p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_grab_plane_of_mask + m), {uint8_t(p)});
    }
    for (int p = 0; p < 4; p++) {
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_keep_table_ega + p), {uint8_t(~(1 << p))});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_mask_table_ega + p), {uint8_t(1 << p)});
    }
    for (int s = 0; s < 8; s++)
        for (uint16_t t : {Ega::cs::gfx_blit_area_masks_ega, Ega::cs::gfx_blit_screen_area_masks_ega})
            b.m.poke(b.cs, uint16_t(t + s), {uint8_t(0xFF00 >> s)});
}

// A planar bitmap of the shapes' form: header, one pass a plane, `byte(i)`
// for every byte of every pass.
void put_shape(M& m, uint16_t at, uint16_t bytes, uint16_t rows, uint8_t (*byte)(int)) {
    const uint16_t header[6] = {bytes, rows, 0, 0, 0, 0};
    for (uint16_t i = 0; i < 6; i++) m.poke_word(SHAPES, uint16_t(at + 2 * i), header[i]);
    m.poke(SHAPES, uint16_t(at + 12), {0x01, 0x02, 0x04, 0x08});
    for (int i = 0; i < 4 * bytes * rows; i++) m.poke(SHAPES, uint16_t(at + 16 + i), {byte(i)});
}

TEST(EgaToolkit, TheSliderStripIsAFourPlaneSurfaceGivenBackNewestFirst) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    uint16_t next = 0x6000;
    Fake& alloc = b.m.fake(Rid::mem_alloc);
    alloc.action = [&next] { cpu_regs.AX = 0, cpu_regs.DX = next, next = uint16_t(next + 0x100); };
    Fake& free = b.m.fake(Rid::mem_free);
    Fake& fatal = b.m.fake(Rid::sys_fatal_error);
    CallLog log;
    watch_as(b.m, log, Rid::mod_draw_frame, "mod_draw_frame", "nnnnn");
    // An older surface stays under the slider's for the whole drawing.
    CallResult older = b.m.call(Rid::surf_create_buffer_ega, {uint16_t(16), uint16_t(4), uint16_t(0x0F)});
    ASSERT_TRUE(older.returned);
    const uint16_t top = b.m.word(b.cs, Ega::cs::surf_pool_top);
    b.select_page(0);

    // w 100 from 0 to 10 at 5; the knob a blank 1-byte shape (mask all set,
    // image clear), so that the strip shows its background, colour 11.
    const int16_t words[8] = {100, 0, 10, 0, 10, 5, 0, 11};
    for (uint16_t i = 0; i < 8; i++) b.m.set_ds_word(uint16_t(DATA + 2 * i), uint16_t(words[i]));
    put_shape(b.m, 0x0000, 1, 3, [](int) { return uint8_t(0xFF); });
    put_shape(b.m, 0x0100, 1, 3, [](int) { return uint8_t(0x00); });
    set_far(b.m, Ega::ds::knob_mask, Far{0x0000, SHAPES});
    set_far(b.m, Ega::ds::knob_image, Far{0x0100, SHAPES});
    b.m.set_ds_word(Ega::ds::ui_track_inner_colour, 4), b.m.set_ds_word(Ega::ds::ui_track_outer_colour, 5);
    const int x = 61, y = 93;
    ASSERT_TRUE(b.m.call(Rid::ui_draw_slider_widget, {DATA, int16_t(x), int16_t(y)}).returned);

    EXPECT_EQ(b.m.ds_word(DATA + 12), 49u);  // 5 x 99 / 10, truncated
    // The strip: (100 AND FFF8h) + 8 = 104 pixels by 7 rows, on all four planes.
    ASSERT_EQ(alloc.count(), 2u);
    const uint16_t strip = 0x6100;
    EXPECT_EQ(b.m.word(strip, 0), 13u);
    EXPECT_EQ(b.m.word(strip, 2), 7u);
    for (uint16_t p = 0; p < 4; p++) EXPECT_EQ(b.m.byte(strip, uint16_t(12 + p)) & 0x0F, 1 << p) << "plane " << p;
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mod_draw_frame(2,2,104,4,4)", "mod_draw_frame(1,1,105,5,5)"}));
    // Given back: the newest first, with no stop; the older one still there.
    EXPECT_EQ(fatal.count(), 0u);
    ASSERT_EQ(free.count(), 1u);
    EXPECT_EQ(free.arg(0, 1), strip);
    EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), top);
    EXPECT_EQ(b.ctx(draw_ctx::target_segment), 0xA000) << "the page is current again";

    Picture want;
    for (int py = 0; py < H; py++)
        for (int px = 0; px < W; px++) want.at(px, py) = ground(px, py);
    for (int py = 0; py < 7; py++)
        for (int px = 0; px < 104; px++) want.at(x - 3 + px, y - 3 + py) = 11;
    b.expect_page(0, want, "slider_strip");
}

// The pointer: shapes 2 bytes (16 pixels) by 10 rows, the save-under made by
// mouse_init in four planes, the driver the machine's own.
uint8_t mask_byte(int i) { return uint8_t(i % 3 ? 0x0F : 0xF3); }
uint8_t image_byte(int i) { return uint8_t(i % 5 ? 0x60 : 0x08); }

TEST(EgaToolkit, ThePointerSaveUnderPutsAllFourPlanesBack) {
    for (int x : {96, 101, 310}) {
        Bench b;
        put_tables(b);
        b.paint_ground(0);
        bios_mouse = {};
        b.m.on_int(0x15, [] { bios_serve_interrupt(0x15); });
        b.m.on_int(0x33, [] { bios_serve_interrupt(0x33); });
        b.m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        put_shape(b.m, 0x0000, 2, 10, image_byte);
        put_shape(b.m, 0x0200, 2, 10, mask_byte);
        set_far(b.m, Ega::ds::mouse_image, Far{0x0000, SHAPES});
        set_far(b.m, Ega::ds::mouse_mask, Far{0x0200, SHAPES});
        b.m.set_ds_word(Ega::ds::pixel_scale_x, X_UNIT);
        b.m.set_ds_word(Ega::ds::mouse_hide_count, 1);
        ASSERT_TRUE(b.m.call(Rid::mouse_init).returned);
        // 2 x 8 + 8 pixels: three bytes a row, in four planes.
        EXPECT_EQ(b.m.word(0x6000, 0), 3u);
        for (uint16_t p = 0; p < 4; p++) EXPECT_EQ(b.m.byte(0x6000, uint16_t(12 + p)) & 0x0F, 1 << p) << "plane " << p;
        b.select_page(0);
        const Picture before = b.ref_picture(0);

        bios_mouse.x = int16_t(2 * x), bios_mouse.y = 120;
        ASSERT_TRUE(b.m.call(Rid::ui_mouse_show).returned);
        const Far ctx = b.m.ds_far(Ega::ds::mouse_save_under);
        const Far bitmap = b.m.far_at(ctx.seg, ctx.off);
        EXPECT_EQ(b.m.word(bitmap.seg, uint16_t(bitmap.off + 8)), uint16_t(x - x % 8)) << x;
        const Picture shown = b.ref_picture(0);
        EXPECT_NE(difference(shown, before), "") << x << ": the pointer shows";
        save_png(b.frame(0), "pointer_" + std::to_string(x));

        for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::ui_mouse_show}) {
            ASSERT_TRUE(b.m.call(id).returned);
        }
        EXPECT_EQ(difference(b.ref_picture(0), shown), "") << x << ": drawn again at the same place";
        ASSERT_TRUE(b.m.call(Rid::ui_mouse_hide).returned);
        EXPECT_EQ(difference(b.ref_picture(0), before), "") << x << ": every plane as it was";
        EXPECT_EQ(difference(b.frame(0), before), "") << x << " (frame builder)";
    }
}

}  // namespace JABWELL_TEST_ID
