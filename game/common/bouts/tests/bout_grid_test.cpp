// The switch between the single view and the grid of camera views: the
// steps of each way, the camera 0 and 10 cases, and the grid's frame built
// with the real drawing routines, pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/call_stretches.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutGrid, Vga, Ega, Cga, Tandy);
// The frame's pixels are read through the MCGA/VGA renderer's test surface.
JABWELL_PROGRAMS(BoutGridPixels, Vga);

using Lines = std::vector<std::string>;
constexpr gfx_test::Surface BACK{0x5000, 16, 320, 320, 200, 0x5A00};  // a 320 x 200 back buffer

// Every callee of the switch logged; loading picture file 5 sets the frame
// picture's pointer, so a pointer read before the load shows.
template <class P>
struct Switch {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    Switch() {
        for (typename P::Rid id :
             {Rid::surf_free_view_buffer, Rid::surf_free_back_buffer, Rid::ui_mouse_hide, Rid::ui_mouse_show,
              Rid::surf_select_back_buffer, Rid::surf_select_screen, Rid::bout_toggle_cell_highlight,
              Rid::surf_create_back_buffer, Rid::ui_load_overlay_picture, Rid::bout_draw_view_border})
            watch(m, log, id, "");
        for (typename P::Rid id : {Rid::draw3d_set_view_layout, Rid::cam_render_view, Rid::front_free_picture_slot})
            watch(m, log, id, "n");
        watch(m, log, Rid::front_load_picture, "n",
              [this] { m.set_ds_dword(P::ds::bout_grid_frame_picture, 0x6000'0010); });
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        watch(m, log, Rid::mod_flip_shape_horizontal, "f");
        watch(m, log, Rid::gfx_draw_bitmap_fast_at, "fnn");
        watch(m, log, Rid::surf_copy_back_buffer_rects, "nnnn");
        m.set_ds_dword(P::ds::bout_grid_frame_picture, 0xDEAD'BEEF);
    }
    void run() { ASSERT_TRUE(m.call(Rid::bout_toggle_grid).returned); }
};

TYPED_TEST(BoutGrid, EnteringBuildsTheFrameWithTheHighlightAndEndsWithAFreshBackBuffer) {
    using P = TypeParam;
    Switch<P> w;
    w.m.set_ds_word(P::ds::bout_grid_refresh, 6);
    w.m.set_ds_word(P::ds::bout_selected_camera, 4);
    w.m.set_ds_word(P::ds::current_camera, 4);
    w.run();
    EXPECT_EQ(w.log.lines,
              (Lines{"surf_free_view_buffer()", "surf_free_back_buffer()", "draw3d_set_view_layout(3)",
                     "front_load_picture(5)", "ui_mouse_hide()", "surf_select_back_buffer()",
                     "gfx_draw_bitmap_fast(6000:0010)", "mod_flip_shape_horizontal(6000:0010)",
                     "gfx_draw_bitmap_fast_at(6000:0010,160,0)", "bout_toggle_cell_highlight()",
                     "surf_select_screen()", "surf_copy_back_buffer_rects(0,320,0,160)", "ui_mouse_show()",
                     "surf_free_back_buffer()", "front_free_picture_slot(5)", "surf_create_back_buffer()"}));
    EXPECT_EQ(w.m.ds_word(P::ds::bout_grid_mode), 1);
    EXPECT_EQ(w.m.ds_word(P::ds::bout_grid_refresh), 0);
    EXPECT_EQ(w.m.ds_word(P::ds::bout_selected_camera), 4);
}

// The frame picture's far pointer is pushed from memory for each of its
// three calls, each time the segment word before the offset word.
TYPED_TEST(BoutGrid, ThePicturesPointerIsPushedSegmentFirstAtEachCall) {
    using P = TypeParam;
    Switch<P> w;
    w.m.set_ds_word(P::ds::bout_selected_camera, 4);
    w.m.set_ds_word(P::ds::current_camera, 4);
    const ReadSeen off{cpu_linear(P::dgroup, P::ds::bout_grid_frame_picture), 2};
    const ReadSeen seg{cpu_linear(P::dgroup, uint16_t(P::ds::bout_grid_frame_picture + 2)), 2};
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        w.run();
        for (const ReadSeen& r : log.all())
            if (r == off || r == seg) seen.push_back(r);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{seg, off, seg, off, seg, off}));
}

// Entering while camera 10 is in use puts the highlight on cell 0 (camera
// 10's); a grid word of any non-zero value counts as on.
TYPED_TEST(BoutGrid, EnteringWithCameraTenSelectsItAndAnyNonZeroModeLeaves) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Switch<P> w;
    w.m.set_ds_word(P::ds::bout_selected_camera, 3);
    w.m.set_ds_word(P::ds::current_camera, 10);
    uint16_t selected_at_highlight = 0;
    w.m.fake(Rid::bout_toggle_cell_highlight).action = [&] {
        selected_at_highlight = w.m.ds_word(P::ds::bout_selected_camera);
    };
    w.run();
    EXPECT_EQ(selected_at_highlight, 10);

    Switch<P> v;
    v.m.set_ds_word(P::ds::bout_grid_mode, 0xFFFF);
    v.m.set_ds_word(P::ds::bout_selected_camera, 5);
    v.run();
    EXPECT_EQ(v.m.ds_word(P::ds::bout_grid_mode), 0);
    EXPECT_EQ(v.log.lines, (Lines{"draw3d_set_view_layout(1)", "cam_render_view(5)", "bout_draw_view_border()"}));
}

TYPED_TEST(BoutGrid, LeavingRendersTheSelectedCameraWithCameraTensPicture) {
    using P = TypeParam;
    struct Case {
        uint16_t selected, after;
        Lines camera;
    };
    for (const Case& c : {Case{0, 10, {"cam_render_view(10)", "ui_load_overlay_picture()"}},
                          Case{10, 10, {"cam_render_view(10)", "ui_load_overlay_picture()"}},
                          Case{8, 8, {"cam_render_view(8)"}}, Case{16, 16, {"cam_render_view(16)"}}}) {
        Switch<P> w;
        w.m.set_ds_word(P::ds::bout_grid_mode, 1);
        w.m.set_ds_word(P::ds::bout_selected_camera, c.selected);
        w.m.set_ds_word(P::ds::bout_grid_refresh, 7);
        w.run();
        Lines want{"draw3d_set_view_layout(1)"};
        want.insert(want.end(), c.camera.begin(), c.camera.end());
        want.push_back("bout_draw_view_border()");
        EXPECT_EQ(w.log.lines, want) << c.selected;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_selected_camera), c.after);
        EXPECT_EQ(w.m.ds_word(P::ds::bout_grid_mode), 0);
        EXPECT_EQ(w.m.ds_word(P::ds::bout_grid_refresh), 7) << "only entering restarts the refresh";
    }
}

// Every stretch between the calls runs instructions (the pushes and CALL of
// the next, the tests between), entering and leaving.
TYPED_TEST(BoutGrid, EveryStretchBetweenTheCallsIsCharged) {
    using P = TypeParam;
    for (uint16_t mode : {0, 1}) {
        Switch<P> w;
        w.m.set_ds_word(P::ds::bout_grid_mode, mode);
        w.m.set_ds_word(P::ds::bout_selected_camera, 4);
        w.m.set_ds_word(P::ds::bout_grid_refresh, 6);
        CallStretches stretches(w.log);
        w.run();
        EXPECT_EQ(stretches.uncharged(), Lines{}) << "mode " << mode;
        EXPECT_EQ(stretches.short_of_calls(), Lines{}) << "mode " << mode;
    }
}

// The grid's frame as it reaches the screen, drawn by the real blitter, the
// real mirror and the real highlight into a back buffer that a fake copy
// puts on the screen: the picture at its header position, its mirror image
// at (160, 0) and the two XOR outlines around the selected cell, above row
// 160 only.
TYPED_TEST(BoutGridPixels, TheFrameReachesTheScreenPixelByPixel) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using namespace gfx_test;
    constexpr uint16_t PIC_SEG = 0x6000, PIC_OFF = 0x0010, W = 150, H = 150, PX = 5, PY = 3, COLOUR = 0x2D;
    constexpr int16_t GX[3] = {10, 120, 230}, GY[3] = {8, 58, 108};
    GameMachine<P> m;
    for (uint16_t i = 0; i < 3; i++) {
        m.set_ds_word(uint16_t(P::ds::bout_grid_x + 2 * i), uint16_t(GX[i]));
        m.set_ds_word(uint16_t(P::ds::bout_grid_y + 2 * i), uint16_t(GY[i]));
    }
    m.set_ds_word(P::ds::bout_colour_grid_frame, COLOUR);
    m.set_ds_word(P::ds::bout_selected_camera, 5), m.set_ds_word(P::ds::current_camera, 5);
    m.budget = 200'000'000;
    auto pixel = [](int x, int y) { return uint8_t(x * 7 + y * 13 + (x * y >> 4)); };
    paint_ground(m, BACK);
    paint_ground(m, SCREEN);
    select(m, SCREEN);
    for (typename P::Rid id : {Rid::surf_free_view_buffer, Rid::surf_free_back_buffer, Rid::draw3d_set_view_layout,
                   Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::front_free_picture_slot, Rid::surf_create_back_buffer})
        m.fake(id);
    m.fake(Rid::front_load_picture).action = [&m, &pixel] {
        const uint16_t header[8] = {W, H, 0, 0, PX, PY, 0, 0};
        for (uint16_t i = 0; i < 8; i++) m.poke_word(PIC_SEG, uint16_t(PIC_OFF + 2 * i), header[i]);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) m.poke(PIC_SEG, uint16_t(PIC_OFF + 16 + y * W + x), {pixel(x, y)});
        m.set_ds_dword(P::ds::bout_grid_frame_picture, uint32_t(PIC_SEG) << 16 | PIC_OFF);
    };
    m.fake(Rid::surf_select_back_buffer).action = [&m] { select(m, BACK); };
    m.fake(Rid::surf_select_screen).action = [&m] { select(m, SCREEN); };
    Fake& copy = m.fake(Rid::surf_copy_back_buffer_rects);
    copy.action = [&m, &copy] {
        const auto& a = copy.calls.back().args;
        for (int y = int16_t(a[2]); y < int16_t(a[3]); y++)
            for (int x = int16_t(a[0]); x < int16_t(a[1]); x++)
                m.poke(SCREEN.seg, uint16_t(y * 320 + x), {m.byte(BACK.seg, uint16_t(BACK.base + y * 320 + x))});
    };

    Picture back = snapshot(m, BACK), want = snapshot(m, SCREEN);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            back.at(PX + x, PY + y) = pixel(x, y);
            back.at(160 + x, y) = pixel(W - 1 - x, y);
        }
    const int cx = GX[5 % 3], cy = GY[5 / 3];
    for (int d = 1; d <= 2; d++) {  // outlines from (cx - d, cy - d) to (cx + 79 + d, cy + 47 + d)
        const int x0 = cx - d, x1 = cx + 79 + d, y0 = cy - d, y1 = cy + 47 + d;
        auto flip = [&back](int x, int y) { back.at(x, y) = uint8_t(back.at(x, y) ^ COLOUR); };
        for (int x = x0; x <= x1; x++) flip(x, y0), flip(x, y1);
        for (int y = y0 + 1; y < y1; y++) flip(x0, y), flip(x1, y);
    }
    for (int y = 0; y < 160; y++)
        for (int x = 0; x < 320; x++) want.at(x, y) = back.at(x, y);

    ASSERT_TRUE(m.call(Rid::bout_toggle_grid).returned);
    const Picture got = snapshot(m, SCREEN);
    save_png(got, "bout_grid_frame");
    save_png(want, "bout_grid_frame_expected");
    EXPECT_EQ(first_difference(got, want), -1);
    EXPECT_EQ(copy.calls.size(), 1u);
}

}  // namespace
