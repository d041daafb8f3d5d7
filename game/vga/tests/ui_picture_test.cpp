// Picture display: the palette from its archive, the view background, the
// band lines and a picture at its header position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using V = std::vector<std::string>;
constexpr uint16_t DS = Vga::dgroup;

TEST(UiPicture, PaletteComesFromTheEntryAfterItsHeader) {
    for (uint16_t layout : {0, 1}) {
        M m;
        CallLog log;
        m.set_ds_word(0x01C2, layout), m.set_ds_word(0x01C4, 2), m.set_ds_word(0x01C6, 3);
        m.set_ds_word(0x01C8, 7), m.set_ds_word(0x01CA, 8);  // the view backgrounds' pair: not used here
        for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(0x67D2 + 2 * i), uint16_t(0x6900 + 4 * i));
        watch(m, log, Vga::Rid::front_load_file_or_prompt, "wn");
        watch(m, log, Vga::Rid::gfx_enter_shape_module, "w", [] { cpu_regs.DX = 0x5000; });
        watch(m, log, Vga::Rid::res_find_entry, "fw", [] { cpu_regs.AX = 0x0120, cpu_regs.DX = 0x5000; });
        watch(m, log, Vga::Rid::gfx_set_dac_block_far, "nnf");
        watch(m, log, Vga::Rid::mem_free, "f");
        ASSERT_TRUE(m.call(Vga::Rid::ui_show_picture_with_palette, {3}).returned);
        EXPECT_EQ(log.lines,
                  (V{"front_load_file_or_prompt(67C6," + std::to_string(layout + 2) + ")",
                     "gfx_enter_shape_module(67C6)", "res_find_entry(5000:0000,690C)",
                     "gfx_set_dac_block_far(0,256,5000:0130)", "mem_free(5000:0000)"}));
    }
}

TEST(UiPicture, BandLinesByFightPhase) {
    const V short_set{"141:86-233:4", "142:86-233:4", "150:86-233:15", "151:86-233:15", "158:86-233:1", "159:86-233:1"};
    const V long_set{"88:15-304:153",  "89:15-304:153", "90:15-304:4",    "91:15-304:4",
                     "104:15-302:231", "105:15-302:15", "106:15-302:231", "107:15-302:7",
                     "120:17-302:1",   "121:17-302:9",  "122:17-302:1",   "123:17-302:1"};
    for (uint16_t phase : {9, 0, 10, 0x0109}) {  // only the word 9 picks the short set
        M m;
        V lines;
        m.set_ds_word(0xB100, phase);
        Fake& line = m.fake(Vga::Rid::poly_draw_line);
        line.action = [&] {
            const auto& a = line.calls.back().args;
            EXPECT_EQ(a[1], a[3]);  // horizontal
            lines.push_back(std::to_string(a[1]) + ":" + std::to_string(a[0]) + "-" + std::to_string(a[2]) + ":" +
                            std::to_string(a[4]));
        };
        ASSERT_TRUE(m.call(Vga::Rid::ui_draw_band_lines).returned);
        EXPECT_EQ(lines, phase == 9 ? short_set : long_set) << phase;
    }
}

TEST(UiPicture, OverlayReplacesTheViewSurfaceWithTheBackgroundUnderIt) {
    for (uint16_t present : {1, 0}) {
        M m;
        CallLog log;
        m.set_ds_word(0xB0DC, present), m.set_ds_word(0xC816, 0);
        m.set_ds_word(0x01C2, 1), m.set_ds_word(0x01C8, 4), m.set_ds_word(0x01CA, 5);
        m.set_ds_word(0x08BE, 2);
        m.set_ds_word(0x680E, 0x6A00), m.set_ds_word(0x6810, 0x6A10), m.set_ds_word(0x6812, 0x6A20);
        m.set_ds_word(0xA584, 0x0040), m.set_ds_word(0xA586, 0x2200);  // the view surface's context
        m.poke_word(0x2200, 0x0040, 0x0010), m.poke_word(0x2200, 0x0042, 0x7100);
        watch(m, log, Vga::Rid::surf_free_view_buffer, "");
        watch(m, log, Vga::Rid::front_load_file_or_prompt, "wn");
        watch(m, log, Vga::Rid::res_load_raw3, "w", [] { cpu_regs.DX = 0x6000; });
        Fake& save = watch(m, log, Vga::Rid::surf_save_contexts, "");
        watch(m, log, Vga::Rid::surf_select_back_buffer, "");
        watch(m, log, Vga::Rid::res_find_entry, "fw", [] { cpu_regs.AX = 0x0044, cpu_regs.DX = 0x6000; });
        watch(m, log, Vga::Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, Vga::Rid::mem_free, "f");
        watch(m, log, Vga::Rid::bout_frame_view_a, "n");
        watch(m, log, Vga::Rid::surf_create_view_buffer, "");
        Fake& capture = watch(m, log, Vga::Rid::gfx_capture_bitmap, "f");
        Fake& restore = watch(m, log, Vga::Rid::surf_restore_contexts, "");
        uint16_t loaded_at_capture = 0xFFFF;
        capture.action = [&] {
            log_call(log, "gfx_save_bitmap", "f", capture.calls.back().args);
            loaded_at_capture = m.ds_word(0xC816);
        };
        ASSERT_TRUE(m.call(Vga::Rid::ui_load_overlay_picture).returned);
        V want{"surf_free_view_buffer()"};
        if (!present) want.clear();
        for (const char* l : {"front_load_file_or_prompt(6A20,5)", "res_load_raw3(6A20)", "surf_save_contexts()",
                              "surf_select_back_buffer()", "res_find_entry(6000:0000,6808)",
                              "gfx_draw_rle_bitmap(6000:0044)", "mem_free(6000:0000)", "bout_frame_view_a(0)",
                              "surf_create_view_buffer()", "gfx_save_bitmap(7100:0010)", "surf_restore_contexts()"})
            want.push_back(l);
        EXPECT_EQ(log.lines, want) << present;
        EXPECT_EQ(loaded_at_capture, 1u);
        ASSERT_EQ(save.count(), 1u);
        ASSERT_EQ(restore.count(), 1u);
        EXPECT_EQ(save.arg(0, 0), restore.arg(0, 0));  // one save block for both
    }
}

TEST(UiPicture, PictureIsDrawnAtItsHeaderPosition) {
    M m;
    CallLog log;
    watch(m, log, Vga::Rid::gfx_draw_rle_bitmap, "f");
    ASSERT_TRUE(m.call(Vga::Rid::ui_draw_picture, {Far{0x0010, 0x6000}}).returned);
    EXPECT_EQ(log.lines, (V{"gfx_draw_rle_bitmap(6000:0010)"}));
    ASSERT_TRUE(m.call(Vga::Rid::gfx_video_module_init).returned);
}

}  // namespace
