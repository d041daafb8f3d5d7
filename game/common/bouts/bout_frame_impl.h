// The fight frame and its overlays (see bout_frame.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/bout_frame.h"

namespace bout_frame_detail {

constexpr int16_t CELL_W = 80, CELL_H = 48;  // one camera's cell of the grid
constexpr int16_t GRID_CAMERAS = 10;         // cameras from 10 up show in cell 0
constexpr uint16_t END_PHASE = 4;
constexpr uint16_t CONTEXT_BLOCK = 60;       // the current and the default drawing context

// F1 to F10 (scan codes) and their cameras, in the order they are tested.
constexpr uint8_t CAMERA_KEYS[10][2] = {{0x3B, 10}, {0x3C, 1}, {0x3D, 2}, {0x3E, 3}, {0x3F, 4},
                                        {0x40, 5},  {0x41, 6}, {0x42, 7}, {0x43, 16}, {0x44, 17}};

// The camera shown in the selected cell: cameras 10 and up use cell 0.
// MOV AX,[camera] / CMP AX,10 / JL past the XOR AX,AX that cameras 10 and
// up take.
template <class P>
int16_t selected_cell(Here<P>& R) {
    int16_t v = int16_t(R.ds_word(P::ds::bout_selected_camera));
    R.block(v < GRID_CAMERAS ? 3 : 4);
    return v < GRID_CAMERAS ? v : 0;
}

// Top-left corner of camera v's cell: column v mod 3, row v div 3 (signed),
// both from one IDIV: MOV BX,3 / CWD / IDIV BX, then each half into BX
// (MOV / SHL BX,1) and its table word loaded; the camera's MOV AX first
// where the calls before have taken it out of AX.
template <class P>
void cell_corner(Here<P>& R, int16_t v, int16_t& x, int16_t& y, bool reload) {
    R.block(reload ? 10 : 9);
    x = int16_t(R.ds_word(uint16_t(P::ds::bout_grid_x + 2 * (v % 3))));
    y = int16_t(R.ds_word(uint16_t(P::ds::bout_grid_y + 2 * (v / 3))));
}

// Renders camera v into the back buffer and copies its cell to the screen.
// Each call: the ADD SP of the one before, its words pushed and the CALL.
template <class P>
void render_cell(Here<P>& R, int16_t v) {
    R.block(3);  // the camera's MOV / PUSH, CALL
    R.call_far(P::Rid::cam_render_view, v);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(1);
    R.call_far(P::Rid::draw3d_screen_frame);
    R.block(1);
    R.call_far(P::Rid::surf_select_screen);
    int16_t x, y;
    cell_corner(R, v, x, y, true);
    R.block(9);
    R.call_far(P::Rid::surf_copy_back_buffer_rects, x, int16_t(x + CELL_W), y, int16_t(y + CELL_H));
    R.block(1);  // ADD SP,8
}

// Draws 3D frames until the deadline set just before has passed.
template <class P>
void frames_until_deadline(Here<P>& R) {
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::timer_deadline_passed);
        R.block(2);
        if (cpu_regs.AX != 0) break;
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);  // the JMP back
        R.poll();
    }
}

// Entry i of the panel pictures at its own header position: its two words
// pushed (by an index made into BX first where it is not a constant), the
// CALL, ADD SP,4.
template <class P>
void draw_panel_picture(Here<P>& R, uint16_t i, bool indexed = false) {
    R.block(indexed ? 7 : 3);
    R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, uint16_t(P::ds::bout_panel_pictures + 4 * i)));
    R.block(1);
}

}  // namespace bout_frame_detail

// (count, show): the bell. Half a second of frames, then 2 x count - 1 steps
// of a tenth of a second, the sound and picture 4 on every other one
// (picture 3 between them), then 0.7 seconds of frames. The frame's two
// words: the step counter (BP-2) and the phase (BP-4), both 0 at entry.
template <class P>
void bout_round_signal() {
    using namespace bout_frame_detail;
    Here<P> R{P::Rid::bout_round_signal};
    constexpr int STEP = -2, PHASE = -4;
    R.enter(4);
    R.set_local(STEP, 0);
    R.set_local(PHASE, 0);
    R.block(7);  // PUSH BP / MOV BP,SP / SUB SP,4, the two stores, CMP / JZ
    if (R.arg(1) != 0) draw_panel_picture(R, 3);
    R.block(5);  // the 32-bit count's two MOV / PUSH pairs, CALL
    R.call_far(P::Rid::timer_set_deadline, uint32_t(50));
    R.block(1);
    frames_until_deadline(R);
    for (;;) {
        // INC [BP-2], 2 x count by MOV AX,[BP+6] / SHL AX,1, CMP [BP-2],AX
        // and the JGE out: the count read from the frame at each pass.
        R.block(5);
        R.set_local(STEP, uint16_t(R.local(STEP) + 1));
        const int16_t steps = int16_t(2 * R.arg(0));
        if (int16_t(R.local(STEP)) >= steps) break;
        R.set_local(PHASE, uint16_t(1 - R.local(PHASE)));
        R.block(8);  // the phase's three steps, the deadline's pushes and CALL
        R.call_far(P::Rid::timer_set_deadline, uint32_t(10));
        R.block(3);  // ADD SP,4, the CMP / JZ of show in the frame
        // The picture's index and the sound's test each read the phase
        // from the frame.
        if (R.arg(1) != 0) draw_panel_picture(R, uint16_t(3 + R.local(PHASE)), true);
        R.block(2);
        if (R.local(PHASE) == 1) {
            R.block(5);
            R.call_far(P::Rid::game_play_sound, uint16_t(0), uint16_t(1));
            R.block(1);  // ADD SP,4
        }
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);
        R.call_far(P::Rid::timer_wait_deadline);
        R.block(1);  // the JMP back
        R.poll();
    }
    R.block(5);
    R.call_far(P::Rid::timer_set_deadline, uint32_t(70));
    R.block(1);
    frames_until_deadline(R);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// XORs the two nested outlines around the selected cell (grid mode only):
// a second call at the same cell takes them away.
template <class P>
void bout_toggle_cell_highlight() {
    using namespace bout_frame_detail;
    Here<P> R{P::Rid::bout_toggle_cell_highlight};
    R.enter(0);
    R.block(2);  // PUSH BP / MOV BP,SP
    int16_t v = selected_cell(R);
    R.block(2);
    if (R.ds_word(P::ds::bout_grid_mode) == 0) {
        R.block(2);  // POP BP, RETF
        return R.leave_ret_far();
    }
    int16_t x, y;
    cell_corner(R, v, x, y, false);
    // The colour pushed from memory (read at each call), each corner word
    // by MOV / ADD or DEC / PUSH, the CALL; the second after the ADD SP of
    // the first.
    R.block(14);
    uint16_t colour = R.ds_word(P::ds::bout_colour_grid_frame);
    R.call_far(P::Rid::mod_draw_frame2, int16_t(x - 1), int16_t(y - 1), int16_t(x + CELL_W), int16_t(y + CELL_H),
               colour);
    R.block(15);
    colour = R.ds_word(P::ds::bout_colour_grid_frame);
    R.call_far(P::Rid::mod_draw_frame2, int16_t(x - 2), int16_t(y - 2), int16_t(x + CELL_W + 1),
               int16_t(y + CELL_H + 1), colour);
    R.block(3);  // ADD SP,10, POP BP, RETF
    R.leave_ret_far();
}

// (flag): one frame of the fight; in grid mode the next cell in turn and the
// selected cell. The first frame after the round's time is used up (or the
// round halted) saves the view, rings the bell four times and enters phase
// 4, so the round ends once.
template <class P>
void bout_fight_frame() {
    using namespace bout_frame_detail;
    Here<P> R{P::Rid::bout_fight_frame};
    R.enter(2);  // the second cell's view at [BP-2]
    R.block(5);  // PUSH BP / MOV BP,SP / SUB SP,2, the grid's CMP / JZ
    if (R.ds_word(P::ds::bout_grid_mode) == 0) {
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);  // the JMP past the grid
    } else {
        render_cell(R, int16_t(R.ds_word(P::ds::bout_grid_refresh)));
        R.set_local(-2, uint16_t(selected_cell(R)));
        R.block(1);  // its store
        render_cell(R, int16_t(R.local(-2)));
        R.block(2);
        R.call_far(P::Rid::front_clip_full_screen);
        // INC [refresh] / CMP [refresh],8 / JLE, and MOV [refresh],0 once it
        // has passed 8: a wrapped count is written twice.
        R.set_ds_word(P::ds::bout_grid_refresh, uint16_t(R.ds_word(P::ds::bout_grid_refresh) + 1));
        const bool wrapped = int16_t(R.ds_word(P::ds::bout_grid_refresh)) > 8;  // the CMP reads it again
        R.block(wrapped ? 4 : 3);
        if (wrapped) R.set_ds_word(P::ds::bout_grid_refresh, 0);
    }
    // The 32-bit remaining by MOV / MOV / SUB / SBB; its sign by OR DX,DX /
    // JL, then JG past the low word, or OR AX,AX / JZ after a JNZ falls
    // through; the halted word's CMP / JNZ when it is above 0.
    R.block(4);
    const uint32_t limit = R.ds_dword(P::ds::round_time_limit);
    const uint32_t clock = R.ds_dword(P::ds::fight_clock);
    int32_t remaining = int32_t(limit - clock);
    const int16_t high = int16_t(uint32_t(remaining) >> 16);
    R.block(high < 0 ? 2 : high > 0 ? 3 : 5);
    if (remaining > 0) R.block(2);
    if (remaining > 0 && R.ds_word(P::ds::action_halted) == 0) {
        R.block(3);  // MOV SP,BP, POP BP, RETF
        return R.leave_ret_far();
    }
    R.block(2);
    if (R.ds_word(P::ds::fight_phase) == END_PHASE) {
        R.block(3);
        return R.leave_ret_far();
    }
    // The size and the camera each by MOV AX / MOV [saved],AX; the buffer's
    // CMP / JZ, then CMP AX,1 / JL and CMP AX,9 / JG on the camera in AX,
    // MOV AX,1 / JMP or XOR AX,AX, and the flag's store: each test the way
    // takes is charged.
    R.set_ds_word(P::ds::bout_saved_view_size, R.ds_word(P::ds::bout_view_size));
    const uint16_t camera = R.ds_word(P::ds::current_camera);
    R.set_ds_word(P::ds::bout_saved_camera, camera);
    const bool buffer = R.ds_word(P::ds::view_surface_present) != 0;
    const int16_t c = int16_t(camera);
    bool held = buffer && c >= 1 && c <= 9;
    R.block(!buffer ? 8 : c < 1 ? 10 : c > 9 ? 12 : 13);
    R.set_ds_word(P::ds::bout_saved_view_buffer, held ? 1 : 0);
    // The two tests, MOV AX,1 / JMP or XOR AX,AX, PUSH AX, 4 pushed, PUSH CS
    // and the CALL.
    R.block(11);
    uint16_t show = R.arg(0) != 0 && R.ds_word(P::ds::bout_signal_pictures_on) != 0 ? 1 : 0;
    R.call_far(P::Rid::bout_round_signal, uint16_t(4), show);
    R.block(2);
    R.call_far(P::Rid::ctl_request_resync);
    R.block(3);
    R.call_far(P::Rid::fight_set_phase, END_PHASE);
    R.block(4);  // ADD SP,2, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// (n): the view's insets for size level n, and the viewport that leaves
// them (159 rows high at inset 0, so row 159 stays border).
template <class P>
void bout_frame_view_a() {
    Here<P> R{P::Rid::bout_frame_view_a};
    R.enter(0);
    R.block(8);
    uint16_t n = R.arg(0);
    int16_t ix = int16_t(R.ds_word(uint16_t(P::ds::bout_inset_x_table + 2 * n)));
    int16_t iy = int16_t(R.ds_word(uint16_t(P::ds::bout_inset_y_table + 2 * n)));
    R.set_ds_word(P::ds::bout_view_inset_x, uint16_t(ix));
    R.set_ds_word(P::ds::bout_view_inset_y, uint16_t(iy));
    // Each size by MOV / SHL / MOV DX,n / SUB / PUSH DX, the insets pushed
    // from memory, the CALL; then ADD SP,8, the size's MOV / MOV, POP BP /
    // RETF. With the 22 bytes of the loads and stores these fill the 68 to
    // the next entry, the call returning 39h bytes in.
    // The insets are read back from their words for each use: the height's
    // and the width's loads (pushed last first), then their own pushes.
    const Ip placed{uint16_t(R.entry + 0x39)};
    R.block(13);
    const int16_t height = int16_t(159 - 2 * int16_t(R.ds_word(P::ds::bout_view_inset_y)));
    const int16_t width = int16_t(320 - 2 * int16_t(R.ds_word(P::ds::bout_view_inset_x)));
    const uint16_t top = R.ds_word(P::ds::bout_view_inset_y);
    const uint16_t left = R.ds_word(P::ds::bout_view_inset_x);
    R.call_far(placed, P::Rid::draw3d_set_viewport, left, top, width, height);
    R.block(5, placed);
    R.set_ds_word(P::ds::bout_view_size, R.arg(0));  // MOV AX,[BP+6] again
    R.leave_ret_far();
}

// The border around the 3D view: the top 320 x 160 of the back buffer in
// the panel colour with the view cleared, then copied to the screen.
template <class P>
void bout_draw_view_border() {
    using namespace bout_frame_detail;
    Here<P> R{P::Rid::bout_draw_view_border};
    // Its 94 bytes (to the view's clearing at 316A): PUSH BP / MOV BP,SP /
    // SUB SP,60; the block's LEA / PUSH and each CALL (PUSH CS and a near
    // CALL into this segment); the constants pushed as MOV AX,n / PUSH AX (0
    // as XOR AX,AX), the colour from memory; ADD SP after each call with
    // arguments; MOV SP,BP / POP BP / RETF. The fill's two zeros are XOR
    // AX,AX and two PUSH AX: 93 bytes and the pad, the calls returning 0Fh,
    // 17h, 2Ch, 33h, 3Ch, 52h and 59h bytes in.
    const Ip saved{uint16_t(R.entry + 0x0F)}, selected{uint16_t(R.entry + 0x17)}, filled{uint16_t(R.entry + 0x2C)};
    const Ip cleared{uint16_t(R.entry + 0x33)}, restored{uint16_t(R.entry + 0x3C)};
    const Ip copied{uint16_t(R.entry + 0x52)}, clipped{uint16_t(R.entry + 0x59)};
    R.enter(CONTEXT_BLOCK);
    uint16_t block = R.local_addr(-int(CONTEXT_BLOCK));
    R.block(6);
    R.call_far(saved, P::Rid::surf_save_contexts, block);
    R.block(2, saved);
    R.call_far(selected, P::Rid::surf_select_back_buffer);
    R.block(9, selected);
    R.call_far(filled, P::Rid::gfx_fill_rect, uint16_t(0), uint16_t(0), uint16_t(320), uint16_t(160),
               R.ds_word(P::ds::colour_panel));
    R.block(3, filled);
    R.call_far(cleared, P::Rid::bout_clear_view_area);
    R.block(3, cleared);
    R.call_far(restored, P::Rid::surf_restore_contexts, block);
    R.block(10, restored);
    R.call_far(copied, P::Rid::surf_copy_back_buffer_rects, uint16_t(0), uint16_t(320), uint16_t(0), uint16_t(160));
    R.block(3, copied);
    R.call_far(clipped, P::Rid::front_clip_full_screen);
    R.block(3, clipped);
    R.leave_ret_far();
}

// The view's rectangle in colour 0 (the single view only).
template <class P>
void bout_clear_view_area() {
    // Its 50 bytes: CMP / JNZ; XOR AX,AX / PUSH AX, each size as MOV AX,inset
    // / SHL AX,1 / MOV DX,n / SUB DX,AX / PUSH DX, the two insets pushed from
    // memory, the CALL and ADD SP,10; RETF: 49 bytes and the pad. The fill
    // returns 2Dh bytes in; the RETF, where the JNZ lands, stands at 30h.
    Here<P> R{P::Rid::bout_clear_view_area};
    const Ip filled{uint16_t(R.entry + 0x2D)}, out{uint16_t(R.entry + 0x30)};
    R.block(2);
    if (R.ds_word(P::ds::bout_grid_mode) == 0) {
        R.block(15);
        // Pushed last first: the height from the top inset, the width from
        // the side inset, then the two insets themselves, each read again.
        const int16_t h = int16_t(159 - 2 * int16_t(R.ds_word(P::ds::bout_view_inset_y)));
        const int16_t w = int16_t(320 - 2 * int16_t(R.ds_word(P::ds::bout_view_inset_x)));
        const int16_t y = int16_t(R.ds_word(P::ds::bout_view_inset_y));
        const int16_t x = int16_t(R.ds_word(P::ds::bout_view_inset_x));
        R.call_far(filled, P::Rid::gfx_fill_rect, x, y, w, h, uint16_t(0));
        R.block(1, filled);
    }
    R.block(1, out);
    R.ret_far();
}

// The ten camera keys F1 to F10 (a later key wins when several are down)
// and the view distance keys; AX = 1 when the selected camera changed.
template <class P>
void bout_camera_keys() {
    Here<P> R{P::Rid::bout_camera_keys};
    R.enter(4);  // two local words: the key's answer (BP-2) and the new view (BP-4)
    constexpr int NEW_VIEW = -4;
    R.block(5);  // PUSH BP / MOV BP,SP / SUB SP,4, the camera's MOV / MOV
    R.set_local(NEW_VIEW, R.ds_word(P::ds::bout_selected_camera));
    // Each key: MOV AX,scan / PUSH AX, CALL; ADD SP,2, OR AX,AX / JZ and the
    // camera's store when it is down.
    for (const auto& k : bout_frame_detail::CAMERA_KEYS) {  // ten tests in a row, not a loop
        R.block(3);
        R.call_far(P::Rid::input_key_down, uint16_t(k[0]));
        R.block(3);
        if (cpu_regs.AX != 0) {
            R.block(1);
            R.set_local(NEW_VIEW, k[1]);
        }
    }
    R.block(1);
    R.call_far(P::Rid::input_bios_key_waiting);
    // The key kept in the frame's word k (MOV [BP-2],AX), CMP AX,3300h / JNZ.
    R.block(3);
    R.set_local(-2, cpu_regs.AX);
    if (cpu_regs.AX == 0x3300) {
        R.block(3);
        R.call_far(P::Rid::scene_set_view_distance, uint16_t(1));
        R.block(2);  // ADD SP,2, the JMP past the other key
    } else {
        R.block(2);
        if (cpu_regs.AX == 0x1F) {
            R.block(3);
            R.call_far(P::Rid::scene_set_view_distance, uint16_t(0));
            R.block(1);
        }
    }
    // The new view loaded and compared with the selected camera, read
    // again for the test.
    R.block(3);
    const uint16_t shown = R.local(NEW_VIEW);
    if (shown == R.ds_word(P::ds::bout_selected_camera)) {
        R.block(5);  // XOR AX,AX, the JMP to the exit, MOV SP,BP / POP BP / RETF
        cpu_regs.AX = 0;
        return R.leave_ret_far();
    }
    R.block(3);
    R.call_far(P::Rid::scene_prerender_background, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::bout_toggle_cell_highlight);
    R.block(4);  // the camera's MOV / MOV, PUSH AX, CALL
    const uint16_t chosen = R.local(NEW_VIEW);
    R.set_ds_word(P::ds::bout_selected_camera, chosen);
    R.call_far(P::Rid::cam_render_view, chosen);
    R.block(5);  // ADD SP,2, two CMP / JNZ
    if (R.local(NEW_VIEW) == 10 && R.ds_word(P::ds::bout_grid_mode) == 0) {
        R.block(3);
        R.call_far(P::Rid::cam_render_view, uint16_t(10));
        R.block(2);
        R.call_far(P::Rid::ui_load_overlay_picture);
    }
    R.block(2);
    R.call_far(P::Rid::bout_toggle_cell_highlight);
    R.block(4);  // MOV AX,1, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = 1;
    R.leave_ret_far();
}
