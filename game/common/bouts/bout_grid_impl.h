// The switch between the single view and the camera grid (see bout_grid.h).
// Included only by bout_grid.cpp.
#pragma once

#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/common/bouts/bout_grid.h"

namespace bout_grid_detail {

constexpr uint16_t SINGLE_LAYOUT = 1, GRID_LAYOUT = 3;
constexpr uint16_t OVERVIEW_CAMERA = 10;
constexpr uint16_t FRAME_PICTURE_FILE = 5;
constexpr uint16_t MIRROR_X = 160, GRID_W = 320, GRID_H = 160;

}  // namespace bout_grid_detail

// Turns the grid over. Leaving it renders the selected camera (camera 10
// with its overlay picture, 0 counting as 10) and repaints the border;
// entering it frees the view and back buffers, builds the grid's frame (the
// picture and its mirror image) with the highlight in a back buffer, puts it
// on the screen and ends with a fresh back buffer.
template <class P>
void bout_toggle_grid() {
    using namespace bout_grid_detail;
    Here<P> R{P::Rid::bout_toggle_grid};
    // The word turned over (CMP [w],1 / SBB AX,AX / NEG AX, the store) and
    // tested (OR AX,AX / JZ); then each call: the ADD SP of the one before, its
    // words pushed and the CALL (PUSH CS and a near CALL into this segment).
    R.block(6);
    const uint16_t grid = R.ds_word(P::ds::bout_grid_mode) == 0 ? 1 : 0;
    R.set_ds_word(P::ds::bout_grid_mode, grid);
    if (grid == 0) {
        R.block(3);
        R.call_far(P::Rid::draw3d_set_view_layout, SINGLE_LAYOUT);
        R.block(4);
        if (R.ds_word(P::ds::bout_selected_camera) == 0) R.set_ds_word(P::ds::bout_selected_camera, OVERVIEW_CAMERA);
        R.block(2);
        if (R.ds_word(P::ds::bout_selected_camera) == OVERVIEW_CAMERA) {
            R.block(3);
            R.call_far(P::Rid::cam_render_view, OVERVIEW_CAMERA);
            R.block(2);
            R.call_far(P::Rid::ui_load_overlay_picture);
            R.block(1);  // the JMP past the other way
        } else {
            R.block(2);
            R.call_far(P::Rid::cam_render_view, R.ds_word(P::ds::bout_selected_camera));
            R.block(1);
        }
        R.block(2);
        R.call_far(P::Rid::bout_draw_view_border);
        R.block(1);
        return R.ret_far();
    }
    R.block(2);
    R.set_ds_word(P::ds::bout_grid_refresh, 0);
    R.call_far(P::Rid::surf_free_view_buffer);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(3);
    R.call_far(P::Rid::draw3d_set_view_layout, GRID_LAYOUT);
    R.block(4);  // ADD SP,2, CMP / JNZ, the MOV
    if (R.ds_word(P::ds::current_camera) == OVERVIEW_CAMERA)
        R.set_ds_word(P::ds::bout_selected_camera, OVERVIEW_CAMERA);
    R.block(4);
    R.call_far(P::Rid::front_load_picture, FRAME_PICTURE_FILE);
    R.block(2);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(1);
    R.call_far(P::Rid::surf_select_back_buffer);
    // The picture's pointer pushed from memory each time, segment word
    // first: PUSH [p+2], PUSH [p].
    R.block(3);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_grid_frame_picture));
    R.block(4);
    R.call_far(P::Rid::mod_flip_shape_horizontal, pushed_ds_far(R, P::ds::bout_grid_frame_picture));
    R.block(8);
    R.call_far(P::Rid::gfx_draw_bitmap_fast_at, pushed_ds_far(R, P::ds::bout_grid_frame_picture), MIRROR_X, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::bout_toggle_cell_highlight);
    R.block(1);
    R.call_far(P::Rid::surf_select_screen);
    R.block(9);
    R.call_far(P::Rid::surf_copy_back_buffer_rects, uint16_t(0), GRID_W, uint16_t(0), GRID_H);
    R.block(2);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::front_free_picture_slot, FRAME_PICTURE_FILE);
    R.block(2);
    R.call_far(P::Rid::surf_create_back_buffer);
    R.block(1);
    R.ret_far();
}
