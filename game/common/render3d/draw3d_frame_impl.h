// The 3D screen frame and view layouts (see draw3d_frame.h). Included only
// by the file of each program that instantiates it.
//
// Frame modes: 1 the fight view, 2 no view, 3 a cell of the camera grid,
// 4 and 5 the player's and the opponent's portrait, 6 both, 7 the fixed
// view of the text screens.
#pragma once

#include <initializer_list>

#include "game/common/render3d/draw3d_frame.h"
#include "game/kit/routine.h"

namespace draw3d_frame_detail {

constexpr uint16_t PORTRAIT_CAMERA = 0x2536;  // a camera number with no slot and no eye view

// The fourth pair of screen-object words, set with the other three where a
// program keeps one; no routine reads it.
template <class P>
constexpr bool has_spare_pair() {
    return requires { P::ds::draw3d_spare_object; };
}

struct Portrait {
    uint16_t only, x, figure, closeup, backdrop;
};

// One boxer's portrait view.
template <class P>
void portrait(Here<P>& R, const Portrait& p, uint16_t v) {
    R.block(4);
    R.set_ds_word(P::ds::cam_snap, 1);
    R.set_ds_word(p.only, 1);
    R.call_far(P::Rid::draw3d_select_draw_items);
    R.block(1);  // CALL
    R.call_far(P::Rid::fight_tick);
    R.block(1);  // CALL
    R.call_far(P::Rid::ui_event_loop);
    R.block(5);  // the two words as MOV and PUSH, CALL
    R.call_far(P::Rid::surf_set_view_position, p.x, uint16_t(6));
    // ADD SP,4; the camera's three words into v through AX (6); MOV v.y,400;
    // LEA, PUSH, CALL
    R.block(1 + 6 + 1 + 3);
    for (uint16_t c = 0; c < 6; c += 2) R.set_ds_word(uint16_t(v + c), R.ds_word(uint16_t(P::ds::draw3d_portrait_camera + c)));
    R.set_ds_word(uint16_t(v + 2), 400);
    R.call_far(P::Rid::cam_clamp_position, v);
    R.block(1 + 6 + 2);  // POP CX; the figure's three words into v through AX; the close-up's CMP and jump
    for (uint16_t c = 0; c < 6; c += 2) R.set_ds_word(uint16_t(v + c), R.ds_word(uint16_t(p.figure + c)));
    if (R.ds_word(p.closeup) == 0) {
        R.block(3);  // MOV AX,n; PUSH AX; CALL
        R.call_far(P::Rid::cam_set_projection, uint16_t(50));
        R.block(3);  // POP CX, the store, JMP
        R.set_ds_word(uint16_t(v + 2), 300);
    } else {
        R.block(3);
        R.call_far(P::Rid::cam_set_projection, uint16_t(20));
        R.block(2);
        R.set_ds_word(uint16_t(v + 2), 500);
    }
    R.block(3);  // LEA, PUSH, CALL
    R.call_far(P::Rid::cam_aim_at_target, v);
    R.block(2);  // POP CX; CALL
    R.call_far(P::Rid::m3d_view_setup);
    R.block(4);
    R.set_ds_word(P::ds::view_surface_present, 1);
    R.set_ds_far(P::ds::view_buffer, R.ds_far(p.backdrop));
    R.block(3);  // XOR AX,AX; PUSH AX; CALL
    R.call_far(P::Rid::surf_restore_object_backgrounds, uint16_t(0));
    R.block(2);  // POP CX; CALL
    R.call_far(P::Rid::ui_event_loop);
    R.block(1);  // CALL
    R.call_far(P::Rid::draw3d_figures);
    R.block(1);  // CALL
    R.call_far(P::Rid::surf_redraw_objects);
    R.block(2);
    R.set_ds_word(P::ds::view_surface_present, 0);
    R.call_far(P::Rid::ui_event_loop);
    R.block(2);
    R.set_ds_word(p.only, 0);
}

}  // namespace draw3d_frame_detail

template <class P>
void draw3d_init() {
    Here<P> R{P::Rid::draw3d_init};
    R.enter(0);
    R.block(5);  // PUSH BP; MOV BP,SP; MOV AX,6; PUSH AX; CALL
    R.call_far(P::Rid::scene_set_projection, uint16_t(6));
    R.block(2);  // POP CX; CALL
    R.call_far(P::Rid::scene_init_geometry);
    R.block(1);  // CALL
    R.call_far(P::Rid::fight_data_init);
    R.block(1);  // CALL
    R.call_far(P::Rid::cam_init);
    // The player's four words first, then the opponent's, each leg-0 first.
    for (uint16_t side : {uint16_t(0), uint16_t(2)}) {
        R.block(draw3d_frame_detail::has_spare_pair<P>() ? 4 : 3);
        const uint16_t add = side ? 4 : 0;
        R.set_ds_word(uint16_t(P::ds::draw3d_leg0_object + side), uint16_t(2 + add));
        R.set_ds_word(uint16_t(P::ds::draw3d_leg1_object + side), uint16_t(1 + add));
        R.set_ds_word(uint16_t(P::ds::draw3d_attached_object + side), uint16_t(4 + add));
        if constexpr (draw3d_frame_detail::has_spare_pair<P>())
            R.set_ds_word(uint16_t(P::ds::draw3d_spare_object + side), uint16_t(3 + add));
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Stored always; applied at once only in the fight view.
template <class P>
void draw3d_set_viewport() {
    Here<P> R{P::Rid::draw3d_set_viewport};
    R.enter(0);
    R.block(10);  // PUSH BP; MOV BP,SP; the four words as MOV pairs
    for (int i = 0; i < 4; i++) R.set_ds_word(uint16_t(P::ds::draw3d_view_rect + 2 * i), R.arg(i));
    R.block(2);  // CMP; JNZ
    if (R.ds_word(P::ds::draw3d_frame_mode) == 1) {
        R.block(3);  // PUSH; PUSH; CALL
        const uint16_t y = R.arg(1);
        const uint16_t x = R.arg(0);
        R.call_far(P::Rid::surf_set_view_position, x, y);
        R.block(4);  // ADD SP,4; PUSH; PUSH; CALL
        const uint16_t height = R.arg(3);
        const uint16_t width = R.arg(2);
        R.call_far(P::Rid::surf_set_view_size, width, height);
        R.block(3);  // ADD SP,4; PUSH; CALL
        R.call_far(P::Rid::cam_set_projection, R.ds_word(P::ds::projection_scale));
        R.block(1);  // POP CX
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void draw3d_set_view_params() {
    Here<P> R{P::Rid::draw3d_set_view_params};
    R.enter(0);
    const uint16_t mode = R.ds_word(P::ds::draw3d_frame_mode);
    // PUSH BP; MOV BP,SP; the mode's load, SUB 3, CMP 2 and JBE for modes 3
    // to 5; every other mode then its CMP and JNE for mode 1.
    R.block(6);
    if (mode == 3 || mode == 4 || mode == 5) {
        R.block(3);  // XOR AX,AX; PUSH AX; CALL
        R.call_far(P::Rid::surf_init_objects, uint16_t(0));
        R.block(3);  // POP CX; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(2);  // CMP (mode 1); JNE
    if (mode == 1) {
        R.block(2);  // CMP WORD [view_from_player],0; JE
        constexpr bool spare = draw3d_frame_detail::has_spare_pair<P>();
        auto set = [&R](uint16_t at, uint16_t v) { R.set_ds_word(at, v); };
        const uint16_t leg0 = P::ds::draw3d_leg0_object, leg1 = P::ds::draw3d_leg1_object;
        const uint16_t attached = P::ds::draw3d_attached_object;
        // Leg 0's word before leg 1's in every case; in an eye view the
        // viewing boxer's legs, then the other boxer's.
        // Each way's stores as MOV WORD [..],n; the eye views' JMP past the rest.
        if (R.ds_word(P::ds::view_from_player) != 0) {
            R.block(spare ? 7 : 6);
            set(leg0, 2), set(leg1, 1), set(uint16_t(leg0 + 2), 6), set(uint16_t(leg1 + 2), 5);
            set(uint16_t(attached + 2), 8);
            if constexpr (spare) set(uint16_t(P::ds::draw3d_spare_object + 2), 7);
        } else {
            R.block(2);  // CMP WORD [view_from_opponent],0; JE
            if (R.ds_word(P::ds::view_from_opponent) != 0) {
                R.block(spare ? 7 : 6);
                set(uint16_t(leg0 + 2), 6), set(uint16_t(leg1 + 2), 5), set(leg0, 2), set(leg1, 1);
                set(attached, 4);
                if constexpr (spare) set(P::ds::draw3d_spare_object, 3);
            } else {
                R.block(spare ? 8 : 6);
                for (uint16_t side : {uint16_t(0), uint16_t(2)}) {  // the player's words 3, then the opponent's 7
                    const uint16_t v = side == 0 ? 3 : 7;
                    set(uint16_t(leg0 + side), v), set(uint16_t(leg1 + side), v), set(uint16_t(attached + side), v);
                    if constexpr (spare) set(uint16_t(P::ds::draw3d_spare_object + side), v);
                }
            }
        }
        R.block(3);  // MOV AX,10; PUSH AX; CALL
        R.call_far(P::Rid::surf_init_objects, uint16_t(10));
        R.block(1);  // POP CX
    }
    R.block(3);  // XOR AX,AX; PUSH AX; CALL
    R.call_far(P::Rid::surf_mark_object_static, uint16_t(0));
    R.block(2);  // POP CX; CALL
    R.call_far(P::Rid::cam_projection_tables);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void draw3d_set_view_layout() {
    Here<P> R{P::Rid::draw3d_set_view_layout};
    R.enter(0);
    const uint16_t n = R.arg(0);
    auto rect = [&R](int i) { return R.ds_word(uint16_t(P::ds::draw3d_view_rect + 2 * i)); };
    auto projection = [&R] { R.call_far(P::Rid::cam_set_projection, R.ds_word(P::ds::projection_scale)); };
    R.block(6);  // PUSH BP; MOV BP,SP; the layout's load, DEC, CMP and JA
    if (uint16_t(n - 1) <= 6) {
        R.block(3);
        switch (n) {
        case 1:
            R.block(2);  // CMP; JNZ
            if (R.ds_word(P::ds::draw3d_frame_mode) == 1) {
                R.block(2);  // POP BP; RETF
                return R.leave_ret_far();
            }
            R.block(3);  // PUSH; PUSH; CALL, each word pushed from memory, y first
            {
                const uint16_t y = rect(1);
                const uint16_t x = rect(0);
                R.call_far(P::Rid::surf_set_view_position, x, y);
            }
            R.block(4);  // ADD SP,4; PUSH; PUSH; CALL, the height first
            {
                const uint16_t height = rect(3);
                const uint16_t width = rect(2);
                R.call_far(P::Rid::surf_set_view_size, width, height);
            }
            R.block(3);  // ADD SP,4; PUSH; CALL
            projection();
            R.block(4);  // POP CX; MOV AX,1; PUSH AX; CALL
            R.call_far(P::Rid::cam_render_view, uint16_t(1));
            R.block(2);  // POP CX; JMP
            break;
        case 3:
            // Each row of three: the first value and the index set (MOV,
            // XOR), then a pass's store, the value's and the index's ADDs,
            // CMP and JL, polling where it jumps back.
            R.block(2);
            for (uint16_t i = 0; i < 3; i++) {
                R.block(5);
                R.set_ds_word(uint16_t(P::ds::draw3d_grid_x + 2 * i), uint16_t(88 * i + 32));
                if (i < 2) R.poll();
            }
            R.block(2);
            for (uint16_t i = 0; i < 3; i++) {
                R.block(5);
                R.set_ds_word(uint16_t(P::ds::draw3d_grid_y + 2 * i), uint16_t(54 * i + 2));
                if (i < 2) R.poll();
            }
            R.block(12);
            R.call_far(P::Rid::surf_set_view_size, uint16_t(80), uint16_t(48));
            R.block(3);  // ADD SP,4; PUSH; CALL
            projection();
            R.block(2);  // POP CX; JMP
            R.poll();  // layouts 3 to 6 jump back to the shared end
            break;
        case 4:
        case 5:
        case 6:
            R.block(3);  // MOV AX,2536h; PUSH AX; CALL
            R.call_far(P::Rid::cam_render_view, draw3d_frame_detail::PORTRAIT_CAMERA);
            R.block(6);  // POP CX; the two words as MOV and PUSH; CALL
            R.call_far(P::Rid::surf_set_view_size, uint16_t(88), uint16_t(112));
            R.block(3);  // ADD SP,4; PUSH; CALL
            projection();
            R.block(4);  // POP CX; MOV AX,5; PUSH AX; CALL
            R.call_far(P::Rid::fight_set_phase, uint16_t(5));
            R.block(4);  // POP CX; MOV AX,100; PUSH AX; CALL
            R.call_far(P::Rid::cam_set_projection, uint16_t(100));
            R.block(4);  // POP CX; MOV AX,6; PUSH AX; CALL
            R.call_far(P::Rid::scene_set_projection, uint16_t(6));
            R.block(2);  // POP CX; JMP
            R.poll();
            break;
        case 7:
            R.block(10);  // the four words as MOV and PUSH; PUSH CS; CALL
            R.call_far(P::Rid::draw3d_set_viewport, uint16_t(80), uint16_t(87), uint16_t(160), uint16_t(102));
            R.block(2);  // ADD SP,8; JMP
            break;
        default:
            break;
        }
    }
    R.block(4);  // MOV AX,[BP+6]; MOV the mode,AX; PUSH CS; CALL
    R.set_ds_word(P::ds::draw3d_frame_mode, R.arg(0));
    R.call_far(P::Rid::draw3d_set_view_params);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// One frame of the current 3D screen; nothing is drawn when none of the
// six change words is set. Locals: a Vec3 for the portraits' camera.
template <class P>
void draw3d_screen_frame() {
    using namespace draw3d_frame_detail;
    Here<P> R{P::Rid::draw3d_screen_frame};
    R.enter(6);
    const uint16_t v = R.local_addr(-6);
    R.block(4);  // PUSH BP; MOV BP,SP; SUB SP,6; CALL
    R.call_far(P::Rid::cam_build_view);
    bool changed = false;
    for (uint16_t at : {P::ds::pending_ticks, P::ds::view_dirty, P::ds::replay_searching, P::ds::screen_redraw,
                        P::ds::frame_dirty, P::ds::view_geometry_changed}) {
        R.block(2);
        if (R.ds_word(at) != 0) {
            changed = true;
            break;
        }
    }
    if (!changed) {
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(4);
    R.set_ds_word(P::ds::screen_redraw, 0);
    R.set_ds_word(P::ds::view_geometry_changed, 0);
    const Portrait player{P::ds::opponent_figure_off, 8, P::ds::player_figure, P::ds::draw3d_player_closeup,
                          P::ds::preview_buffer_left};
    const Portrait opponent{P::ds::player_figure_off, 224, P::ds::opponent_figure, P::ds::draw3d_opponent_closeup,
                            P::ds::preview_buffer_right};
    // The table of seven: MOV BX,mode; DEC BX; CMP BX,6; JA to step 5 (4),
    // else SHL BX,1 and JMP CS:[BX+table] (6).
    const uint16_t mode = R.ds_word(P::ds::draw3d_frame_mode);
    R.block(uint16_t(mode - 1) < 7 ? 6 : 4);
    switch (mode) {
    case 1:
    case 7:
        R.block(1);  // CALL
        R.call_far(P::Rid::surf_select_back_buffer);
        R.block(1);  // CALL
        R.call_far(P::Rid::draw3d_compose_scene);
        R.block(1);  // CALL
        R.call_far(P::Rid::surf_redraw_objects);
        R.block(1);  // JMP
        break;
    case 3: {
        // MOV AX,camera; MOV BX,3; CWD; IDIV BX (4); the row's word by the
        // quotient and the column's by the remainder, each SHL, MOV BX and
        // PUSH [BX+table] (6); CALL
        R.block(4 + 6 + 1);
        const int16_t c = int16_t(R.ds_word(P::ds::current_camera));
        const uint16_t y = R.ds_word(uint16_t(P::ds::draw3d_grid_y + 2 * (c / 3)));
        const uint16_t x = R.ds_word(uint16_t(P::ds::draw3d_grid_x + 2 * (c % 3)));
        R.call_far(P::Rid::surf_set_view_position, x, y);
        R.block(3);  // ADD SP,4; PUSH; CALL
        R.call_far(P::Rid::cam_render_view, uint16_t(c));
        R.block(2);  // POP CX; CALL
        R.call_far(P::Rid::draw3d_compose_scene);
        R.block(1);  // JMP
        break;
    }
    case 4:
        portrait(R, player, v);
        break;
    case 5:
        portrait(R, opponent, v);
        break;
    case 6:
        portrait(R, opponent, v);
        portrait(R, player, v);
        break;
    default:
        break;
    }
    R.block(1);  // CALL
    R.call_far(P::Rid::surf_select_screen);
    R.block(9);  // the four words as MOV and PUSH, CALL
    R.call_far(P::Rid::gfx_set_clip_window, uint16_t(0), uint16_t(320), uint16_t(0), uint16_t(200));
    R.block(4);  // ADD SP,8; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}
