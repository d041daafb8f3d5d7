// Scene composition and the draw list (see draw3d_scene.h). Included only
// by the file of each program that instantiates it.
//
// Item codes 0..5 are the player's body, side-1 thigh, side-0 thigh, side-1
// lower leg, side-0 lower leg and attached object; 6..11 the opponent's.
#pragma once

#include <initializer_list>

#include "game/common/pushed_far.h"
#include "game/common/render3d/draw3d_scene.h"
#include "game/kit/routine.h"

namespace draw3d_scene_detail {

// The sort's frame words below depth[12] (BP-24): the list's running
// pointer, the keys' running pointer, a boxer's facing sector and its sign.
constexpr int LIST_AT = -26, KEY_AT = -28, SECTOR_AT = -30, SIGN_AT = -32;

// Offsets of the joint-width words from the start of their block; the
// opponent's word follows the player's.
constexpr uint16_t W_2 = 0x00, W_8 = 0x04, W_4 = 0x08, W_19 = 0x0C, W_6 = 0x10, W_18 = 0x14, W_15 = 0x18,
                   W_14 = 0x1C, W_BASE = 0x20, W_20 = 0x24, W_16 = 0x28, W_OBJECT = 0x2C, W_THIGH1 = 0x30,
                   W_THIGH0 = 0x34, W_TOE1 = 0x38, W_TOE0 = 0x3C, W_3 = 0x40, W_7 = 0x44;

// The joint width from the numerator at DS:num and joint j of the view joints.
template <class P>
uint16_t width(Here<P>& R, uint16_t num, uint16_t joints, uint16_t j) {
    R.block(4);
    R.call_far(P::Rid::m3d_vec_length, uint16_t(joints + 6 * j));
    const uint16_t d = cpu_regs.AX;
    R.block(5);  // ADD SP,2; PUSH AX; the numerator's two PUSHes; CALL
    const uint16_t high = R.ds_word(uint16_t(num + 2));
    const uint16_t low = R.ds_word(num);
    R.call_far(P::Rid::geo_udiv32, low, high, d);
    R.block(2);  // ADD SP,6; the width's store
    return cpu_regs.AX;
}

// The six depth values of one boxer into depth[base..base+5] (a local array).
template <class P>
void boxer_depths(Here<P>& R, uint16_t depth, uint16_t base_at, uint16_t turn_at, uint16_t heading_at) {
    // The base's load, its test and the JL out; the move's CMP and JNZ.
    R.block(3);
    if (s16(R.ds_word(base_at)) < 0) return;
    R.block(2);
    if (R.ds_word(turn_at) != 0) return;
    R.block(6);  // MOV, NEG, PUSH; the heading's PUSH; PUSH CS; CALL
    const uint16_t pitch = uint16_t(0u - R.ds_word(P::ds::cam_pitch));
    const uint16_t heading = R.ds_word(heading_at);
    R.call_far(P::Rid::draw3d_facing_sector, heading, pitch);
    R.block(4);  // ADD SP,4; the sector kept; OR AX,AX; JGE
    const int16_t s = s16(cpu_regs.AX);
    R.set_local(SECTOR_AT, uint16_t(s));
    const bool neg = s < 0;
    if (neg) R.block(2);  // the sign noted; NEG
    R.set_local(SIGN_AT, uint16_t(neg ? 1 : 0));
    const int16_t a = neg ? int16_t(-s) : s;
    // The column's offset (MOV BX,AX; SHL BX,1), the base's (MOV SI,[base];
    // SHL SI,1: the base read again after the call) and the count's MOV.
    R.block(5);
    const int16_t b = s16(R.ds_word(base_at));
    for (int i = 0; i < 6; i++) {
        // the table word's load, the sign's test and jump (with its NEG), the
        // bias word's store, both places' steps; INC, CMP, JL
        R.block(8 + (neg ? 1 : 0));
        uint16_t v = R.ds_word(uint16_t(P::ds::draw3d_item_depths + 6 * i + 2 * a));
        if (R.local(SIGN_AT) != 0) v = uint16_t(0u - v);
        R.set_ds_word(uint16_t(depth + 2 * (b + i)), v);
        if (i < 5) R.poll();  // the jump back
    }
}

// One boxer's joint widths (side 0 the player, 2 the opponent); the own-eye
// flag at DS:eye is read at each test that names it.
template <class P>
void boxer_widths(Here<P>& R, uint16_t side, uint16_t joints, uint16_t eye) {
    const auto own_eyes = [&] { return R.ds_word(eye) != 0; };
    const uint16_t jw = P::ds::draw3d_joint_widths;
    auto set = [&](uint16_t w, uint16_t num, uint16_t j) {
        R.set_ds_word(uint16_t(jw + w + side), width(R, num, joints, j));
    };
    const bool player = side == 0;
    R.block(4);
    if (!own_eyes()) {
        if (R.ds_word(P::ds::head_detail) == 2)
            set(W_OBJECT, player ? P::ds::size_object_player : P::ds::size_object_opponent, 13);
        else
            R.set_ds_word(uint16_t(P::ds::object_width + side), width(R, P::ds::size_object_fixed, joints, 13));
    }
    R.block(3);
    if (R.ds_word(P::ds::draw3d_toe_discs) == 1) {
        set(W_TOE1, player ? P::ds::size_toe_player : P::ds::size_toe_opponent, 21);
        set(W_TOE0, player ? P::ds::size_toe_player : P::ds::size_toe_opponent, 17);
    }
    const uint16_t base_num = player ? P::ds::size_base_player : P::ds::size_base_opponent;
    // MOV AX,[detail]; then a CMP and JE for each case up to its own (2, 3, 4)
    const uint16_t body_detail = R.ds_word(P::ds::draw3d_body_detail);
    R.block(1 + 2 * (body_detail == 2 ? 1 : body_detail == 3 ? 2 : 3));
    switch (body_detail) {
    case 2: {  // one width, copied to both thighs
        const uint16_t v = width(R, base_num, joints, 3);
        R.block(3);
        for (uint16_t w : {W_BASE, W_THIGH0, W_THIGH1}) R.set_ds_word(uint16_t(jw + w + side), v);
        break;
    }
    case 3:
        set(W_THIGH1, player ? P::ds::size_thigh_player : P::ds::size_thigh_opponent, 19);
        set(W_THIGH0, player ? P::ds::size_thigh_player : P::ds::size_thigh_opponent, 15);
        R.block(2);  // the own-eye flag's CMP and JNE
        if (!own_eyes()) set(W_BASE, base_num, 3);
        break;
    case 4: {
        const uint16_t ankle = player ? P::ds::size_ankle_player : P::ds::size_ankle_opponent, knee = player ? P::ds::size_knee_player : P::ds::size_knee_opponent;
        set(W_16, ankle, 16);
        set(W_20, ankle, 20);
        set(W_15, knee, 15);
        set(W_19, knee, 19);
        set(W_14, knee, 14);
        set(W_18, knee, 18);
        R.block(2);  // the own-eye flag's CMP and JNE
        if (!own_eyes()) {
            const uint16_t arm = player ? P::ds::size_arm_player : P::ds::size_arm_opponent, hand = player ? P::ds::size_hand_player : P::ds::size_hand_opponent;
            set(W_6, base_num, 6);
            set(W_4, base_num, 4);
            set(W_7, arm, 7);
            set(W_3, arm, 3);
            set(W_8, hand, 8);
            set(W_2, hand, 2);
            set(W_BASE, base_num, 3);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace draw3d_scene_detail

// Depth keys of the current item list, the sort (largest key first) and
// the joint widths. Locals: 36 bytes, depth[12] at BP-24, the running
// pointers, the sector and its sign below it (BP-26 to BP-32); SI and DI saved
// below them.
template <class P>
void draw3d_sort_draw_list() {
    using namespace draw3d_scene_detail;
    Here<P> R{P::Rid::draw3d_sort_draw_list};
    R.enter(36);
    R.push_regs(Reg::SI, Reg::DI);
    const uint16_t depth = R.local_addr(-24);
    // PUSH BP; MOV BP,SP; SUB SP,36; PUSH SI; PUSH DI; the list's pointer
    // and the first key's place kept (two MOVs) before the detail tests; the
    // body detail's CMP and JNE.
    R.block(5 + 2 + 2);
    R.set_local(LIST_AT, R.ds_word(P::ds::draw3d_item_list));
    R.set_local(KEY_AT, P::ds::draw3d_draw_keys);
    const bool no_body = R.ds_word(P::ds::draw3d_body_detail) == 0;
    if (no_body) R.block(2);  // the head detail's CMP and JNE
    if (no_body && R.ds_word(P::ds::head_detail) == 0) {
        R.block(5);  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
        R.pop_regs(Reg::DI, Reg::SI);
        return R.leave_ret_far();
    }
    R.block(12);  // twelve MOV WORD [BP-n],0
    for (int i = 0; i < 12; i++) R.set_ds_word(uint16_t(depth + 2 * i), 0);
    boxer_depths(R, depth, P::ds::draw3d_player_item_base, P::ds::player_turn, P::ds::player_view_heading);
    boxer_depths(R, depth, P::ds::draw3d_opponent_item_base, P::ds::opponent_turn, P::ds::opponent_view_heading);
    const uint16_t count = R.ds_word(P::ds::draw3d_item_count);
    R.block(3);  // the count's MOV, its test and the jump past the loop
    for (uint16_t k = 0; s16(k) < s16(count); k++) {
        // the kind through the list's pointer, which moves on, doubled; the
        // bias word's pointer and the word; the kind's depth added; the
        // key's store through the keys' pointer, which moves on; INC, CMP, JL
        R.block(12);
        const uint16_t at = R.local(LIST_AT);
        R.set_local(LIST_AT, uint16_t(R.local(LIST_AT) + 2));
        const uint16_t c = R.ds_word(at);
        const uint16_t bias = R.ds_word(R.ds_word(uint16_t(P::ds::draw3d_item_bias + 2 * c)));
        const uint16_t key = uint16_t(R.ds_word(uint16_t(depth + 2 * c)) + bias);
        R.set_ds_word(R.local(KEY_AT), key);
        R.set_local(KEY_AT, uint16_t(R.local(KEY_AT) + 2));
        if (s16(uint16_t(k + 1)) < s16(count)) R.poll();  // the jump back
    }
    // the list's and the keys' MOV and PUSH, the count's PUSH, CALL: the
    // list word and the count read again as they are pushed
    R.block(5);
    const uint16_t list = R.ds_word(P::ds::draw3d_item_list);
    const uint16_t pushed_count = R.ds_word(P::ds::draw3d_item_count);
    R.call_far(P::Rid::mod_shell_sort, pushed_count, P::ds::draw3d_draw_keys, list);
    R.block(1 + 3);  // ADD SP,6; the figure's CMP and jump
    if (R.ds_word(P::ds::player_figure_off) == 0)
        boxer_widths(R, 0, P::ds::draw3d_player_view_joints, P::ds::view_from_player);
    R.block(3);
    if (R.ds_word(P::ds::opponent_figure_off) == 0)
        boxer_widths(R, 2, P::ds::draw3d_opponent_view_joints, P::ds::view_from_opponent);
    R.block(5);  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void draw3d_select_draw_items() {
    Here<P> R{P::Rid::draw3d_select_draw_items};
    R.enter(0);
    // Each row's words are read at its test, in the table's order: the
    // opponent's eye word only once the player's is 0. Each test is a CMP
    // and its jump.
    R.block(4);  // PUSH BP; MOV BP,SP; the player's eye test
    uint16_t list, count;
    int16_t pb, ob;
    if (R.ds_word(P::ds::view_from_player) != 0) {
        R.block(2);
        if (R.ds_word(P::ds::player_status) != 0)
            list = P::ds::draw3d_items_opponent, count = 6, pb = -1, ob = 0;
        else
            list = P::ds::draw3d_items_player_eye, count = 10, pb = -1, ob = 0;
    } else {
        R.block(2);
        if (R.ds_word(P::ds::view_from_opponent) != 0) {
            R.block(2);
            if (R.ds_word(P::ds::opponent_status) == 0)
                list = P::ds::draw3d_items_opponent_eye, count = 10, pb = 0, ob = -1;
            else
                list = P::ds::draw3d_items_player, count = 6, pb = 0, ob = -1;
        } else {
            R.block(2);
            if (R.ds_word(P::ds::opponent_figure_off) != 0) {
                list = P::ds::draw3d_items_player, count = 6, pb = 0, ob = -1;
            } else {
                R.block(2);
                if (R.ds_word(P::ds::player_figure_off) != 0)
                    list = P::ds::draw3d_items_opponent, count = 6, pb = -1, ob = 0;
                else
                    list = P::ds::draw3d_items_both, count = 12, pb = 0, ob = 6;
            }
        }
    }
    R.block(8);
    R.set_ds_word(P::ds::draw3d_item_count, count);
    R.set_ds_word(P::ds::draw3d_item_list, list);
    R.set_ds_word(P::ds::draw3d_player_item_base, uint16_t(pb));
    R.set_ds_word(P::ds::draw3d_opponent_item_base, uint16_t(ob));
    R.block(1);  // CALL
    R.call_far(P::Rid::draw3d_set_view_params);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// The sorted items, each under its screen-object number; codes above 11 are skipped.
template <class P>
void draw3d_figures() {
    using namespace draw3d_scene_detail;
    Here<P> R{P::Rid::draw3d_figures};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6);  // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; PUSH CS; CALL
    R.call_far(P::Rid::draw3d_sort_draw_list);
    R.block(4);
    uint16_t count = R.ds_word(P::ds::draw3d_item_count), p = R.ds_word(P::ds::draw3d_item_list);
    auto w = [&R](uint16_t at) { return R.ds_word(at); };
    for (;;) {
        R.block(4);  // the count taken, decremented and tested for zero
        if (count-- == 0) break;
        R.block(4);  // the code's load and the list's step; CMP 11; JA
        const uint16_t code = w(p);
        p = uint16_t(p + 2);
        if (code <= 11) {
            R.block(2);  // SHL BX,1; JMP CS:[BX+table]
            const bool opp = code >= 6;
            const uint16_t limb = uint16_t(code % 6), side = opp ? 2 : 0, n = opp ? 1 : 0;
            // Each case takes only its own row's words, after the dirty
            // object's store, pushing the last argument first.
            auto leg1 = [&] { return w(uint16_t(P::ds::draw3d_leg1_object + side)); };
            auto leg0 = [&] { return w(uint16_t(P::ds::draw3d_leg0_object + side)); };
            auto jw = [&](uint16_t off) { return w(uint16_t(P::ds::draw3d_joint_widths + off + side)); };
            auto colour_r = [&] { return w(opp ? P::ds::colour_r_opponent : P::ds::preview_colour_0); };
            auto object = [&R](uint16_t v) {
                R.block(2);
                R.set_ds_word(P::ds::draw3d_dirty_object, v);
            };
            switch (limb) {
            case 0: {
                object(opp ? 7 : 3);
                R.block(10);  // the six words as pushes, the constants by MOV; PUSH CS; CALL
                const uint16_t r = colour_r();
                const uint16_t q = w(opp ? P::ds::colour_q_opponent : P::ds::figure_words_init);
                const uint16_t cp = w(opp ? P::ds::colour_p_opponent : P::ds::colour_p_player);
                const uint16_t trunk = w(opp ? P::ds::trunk_colour_opponent : P::ds::trunk_colour_player);
                R.call_far(P::Rid::draw3d_figure, n, uint16_t(1), trunk, cp, q, r);
                R.block(2);  // ADD SP,12; JMP
                break;
            }
            case 1:
            case 2: {
                const bool one = limb == 1;
                object(one ? leg1() : leg0());
                R.block(8);  // the four words as pushes, the constants by MOV; PUSH CS; CALL
                const uint16_t r = colour_r();
                const uint16_t thigh = jw(one ? W_THIGH1 : W_THIGH0);
                R.call_far(P::Rid::draw3d_thigh, n, uint16_t(one ? 1 : 0), thigh, r);
                R.block(2);  // ADD SP,8; JMP
                break;
            }
            case 3:
            case 4: {
                const bool one = limb == 3;
                object(one ? leg1() : leg0());
                R.block(10);  // the six words as pushes, the constants by MOV; PUSH CS; CALL
                const uint16_t toe = w(opp ? (one ? P::ds::opponent_figure_words : P::ds::opponent_figure_words_b)
                                           : (one ? P::ds::player_figure_words : P::ds::player_figure_words_b));
                const uint16_t r = colour_r();
                const uint16_t toe_width = jw(one ? W_TOE1 : W_TOE0);
                const uint16_t thigh = jw(one ? W_THIGH1 : W_THIGH0);
                R.call_far(P::Rid::draw3d_lower_leg, n, uint16_t(one ? 1 : 0), thigh, toe_width, r, toe);
                R.block(2);  // ADD SP,12; JMP
                break;
            }
            default:
                object(w(uint16_t(P::ds::draw3d_attached_object + side)));
                R.block(4);
                R.set_ds_word(P::ds::point_disc_width, w(uint16_t(P::ds::object_width + side)));
                if (w(opp ? P::ds::opponent_head_in_view : P::ds::player_head_in_view) != 0) {
                    R.block(6);  // the four words as pushes, the constant by MOV; CALL
                    const uint16_t param = w(opp ? P::ds::object_param_opponent : P::ds::object_param_player);
                    const uint16_t thigh = jw(W_THIGH1);
                    const uint16_t width = jw(W_OBJECT);
                    R.call_far(P::Rid::scene_draw_object_parts, n, width, thigh, param);
                    R.block(2);  // ADD SP,8; JMP back
                }
                break;
            }
        }
        R.poll();
    }
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// (v): the word loaded and compared with v, v stored only when they differ
// (the majority of the texts). PUSH BP, MOV BP,SP, the load, CMP, the
// jump, POP BP, RETF; the store's MOV AX,[BP+6] and MOV when they differ.
template <class P>
void draw3d_set_sprite_layers() {
    Here<P> R{P::Rid::draw3d_set_sprite_layers};
    R.enter(0);
    R.block(5);
    const uint16_t layers = R.ds_word(P::ds::draw3d_sprite_layers);
    if (layers != R.arg(0)) {
        R.block(2);
        R.set_ds_word(P::ds::draw3d_sprite_layers, R.arg(0));
    }
    R.block(2);
    R.leave_ret_far();
}

// One frame of the scene into the current surface. Locals: 26 bytes, the
// count's text at BP-20, the count picture's place at BP-22 (x) and BP-24
// (y), its sound's number at BP-26.
template <class P>
void draw3d_compose_scene() {
    Here<P> R{P::Rid::draw3d_compose_scene};
    R.enter(26);
    const uint16_t text = R.local_addr(-20);
    auto w = [&R](uint16_t at) { return R.ds_word(at); };
    auto sprite = [&](int i) { return pushed_ds_far(R, uint16_t(P::ds::scene_sprites + 4 * i)); };
    R.block(3 + 3);  // PUSH BP; MOV BP,SP; SUB SP,26; CMP, JE, CALL
    if (w(P::ds::boxers_in_scene) != 0) R.call_far(P::Rid::fight_tick);
    R.block(3);
    if (w(P::ds::auto_detail) != 0) R.call_far(P::Rid::scene_update_all);
    R.block(3);
    if (w(P::ds::view_dirty) != 0) R.call_far(P::Rid::surf_mark_objects_for_redraw);
    R.block(1);  // CALL
    R.call_far(P::Rid::m3d_view_setup);
    R.block(3);
    R.call_far(P::Rid::surf_restore_object_backgrounds, w(P::ds::colour_background));
    R.block(3);  // POP CX; CMP, JNE
    if (w(P::ds::view_surface_present) == 0) {
        R.block(4);  // XOR AX,AX; PUSH AX; PUSH CS; CALL
        R.call_far(P::Rid::draw3d_objects, uint16_t(0));
        R.block(2);  // POP CX; JMP
    } else {
        R.block(4);  // the layers' and the camera's CMP and jump
        if (w(P::ds::draw3d_sprite_layers) != 0 && w(P::ds::current_camera) == 10) {
            R.block(3);  // PUSH; PUSH; CALL
            R.call_far(P::Rid::gfx_and_bitmap, sprite(3));
            R.block(4);  // ADD SP,4; PUSH; PUSH; CALL
            R.call_far(P::Rid::gfx_or_bitmap, sprite(0));
            R.block(1);  // ADD SP,4
        }
    }
    R.block(4);  // PUSH CS with the call
    if (w(P::ds::boxers_in_scene) != 0) R.call_far(P::Rid::draw3d_figures);
    // The buffer's, the layers' and the camera's CMP and jump, as far as the chain runs.
    R.block(2);
    bool layered = w(P::ds::view_surface_present) != 0;
    if (layered) {
        R.block(2);
        layered = w(P::ds::draw3d_sprite_layers) != 0;
    }
    if (layered) {
        R.block(2);
        layered = w(P::ds::current_camera) == 10;
    }
    if (layered) {
        R.block(3);  // PUSH; PUSH; CALL
        R.call_far(P::Rid::gfx_and_bitmap, sprite(2));
        R.block(4);  // ADD SP,4; PUSH; PUSH; CALL
        R.call_far(P::Rid::gfx_or_bitmap, sprite(1));
        R.block(11);  // ADD SP,4; the four colours' PUSHes; 0 and 1 as MOV and PUSH; PUSH CS; CALL
        const uint16_t r = w(P::ds::colour_r_opponent);  // pushed first
        const uint16_t q = w(P::ds::colour_q_layered);
        const uint16_t p = w(P::ds::colour_p_opponent);
        const uint16_t trunk = w(P::ds::trunk_colour_opponent);
        R.call_far(P::Rid::draw3d_figure, uint16_t(1), uint16_t(0), trunk, p, q, r);
        R.block(1);  // ADD SP,12
    }
    R.block(2);  // PUSH CS; CALL
    R.call_far(P::Rid::draw3d_overlay_objects);
    // CMP [hold],0; JNE; CMP [active],0; JE; CMP [phase],9; JE; MOV AX,[count];
    // CMP AX,1; JLE
    R.block(9);
    // The count step is read again where each of its uses loads it.
    if (w(P::ds::count_hold_off) == 0 && w(P::ds::countdown_active) != 0 && w(P::ds::fight_phase) != 9 &&
        int16_t(w(P::ds::count)) > 1) {
        R.block(2);  // the grid's CMP and jump
        if (w(P::ds::bout_grid_mode) == 0) {
            R.block(6);  // the place's MOV, ADD and store, twice
            R.set_local(-22, uint16_t(w(P::ds::view_x) + 8));
            R.set_local(-24, uint16_t(w(P::ds::view_y) + 4));
            // The box's calls push the place from the frame, y first, and
            // the box's pointer from memory, its segment first.
            struct Placed {
                Far box;
                uint16_t x, y;
            };
            auto placed_box = [&] {
                const uint16_t y = R.local(-24);
                const uint16_t x = R.local(-22);
                return Placed{pushed_ds_far(R, P::ds::draw3d_count_box), x, y};
            };
            R.block(7);  // the four words as pushes, the 9 by MOV and PUSH; CALL
            const Placed marked = placed_box();
            R.call_far(P::Rid::surf_dirty_add_bitmap_at, uint16_t(9), marked.box, marked.x, marked.y);
            R.block(6);  // ADD SP,10; the four words as pushes; CALL
            const Placed drawn = placed_box();
            R.call_far(P::Rid::gfx_draw_rle_bitmap_at, drawn.box, drawn.x, drawn.y);
            // ADD SP,8; y + 6 and x + 8 by MOV, ADD and PUSH; the digit's index by MOV
            // and two shifts and its pointer's two PUSHes; CALL.
            R.block(13);
            const uint16_t y6 = uint16_t(R.local(-24) + 6);
            const uint16_t x8 = uint16_t(R.local(-22) + 8);
            const uint16_t step = w(P::ds::count);
            const Far digit = pushed_ds_far(R, uint16_t(P::ds::draw3d_count_digits + 4 * step));
            R.call_far(P::Rid::gfx_draw_rle_bitmap_at, digit, x8, y6);
            // ADD SP,8; the sound's MOV, ADD and store; CMP, JE: the sound
            // stays in AX for its tests.
            R.block(6);
            const uint16_t s = uint16_t(w(P::ds::count) + 11);
            R.set_local(-26, s);
            if (s != w(P::ds::draw3d_last_count_sound)) {
                R.block(2);  // CMP 13; JNZ
                if (s == 13) {
                    R.block(3);  // MOV AX,99; PUSH AX; CALL
                    R.call_far(P::Rid::game_load_and_play_effect, uint16_t(99));
                    R.block(2);  // POP CX; JMP to the store
                } else {
                    R.block(2);  // CMP 22; JNZ
                    if (s == 22) {
                        R.block(5);  // two MOV AX,n and PUSH AX; CALL
                        R.call_far(P::Rid::game_play_sound, uint16_t(23), uint16_t(1));
                        R.block(1);  // JMP to the shared ADD SP
                    } else {
                        R.block(4);  // XOR AX,AX; PUSH AX; PUSH; CALL
                        R.call_far(P::Rid::game_play_sound, R.local(-26), uint16_t(0));
                    }
                    R.block(1);  // ADD SP,4
                }
                R.block(3);  // MOV AX,[BP-26]; the store; JMP over the text count
                R.set_ds_word(P::ds::draw3d_last_count_sound, R.local(-26));
            }
        } else {
            // Each end is the view's word loaded and added to, at each push.
            auto at_x = [&](uint16_t d) { return uint16_t(w(P::ds::view_x) + d); };
            auto at_y = [&](uint16_t d) { return uint16_t(w(P::ds::view_y) + d); };
            // The colour's PUSH, 11 and 16 as MOV and PUSH, y + 2 and x + 4 by MOV, ADD
            // and PUSH; CALL.
            R.block(12);
            {
                const uint16_t colour = w(P::ds::colour_panel);
                const uint16_t y = at_y(2);
                const uint16_t x = at_x(4);
                R.call_far(P::Rid::gfx_fill_rect, x, y, uint16_t(16), uint16_t(11), colour);
            }
            R.block(15);  // ADD SP,10; the colour's PUSH; the four ends by MOV, ADD and PUSH; CALL
            {
                const uint16_t colour = w(P::ds::colour_frame);
                const uint16_t y1 = at_y(12);
                const uint16_t x1 = at_x(19);
                const uint16_t y0 = at_y(2);
                const uint16_t x0 = at_x(4);
                R.call_far(P::Rid::mod_draw_frame, x0, y0, x1, y1, colour);
            }
            R.block(9);  // ADD SP,10; MOV AX,10; PUSH AX; LEA; PUSH; the count by MOV and DEC; PUSH; CALL
            R.call_far(P::Rid::rtl_itoa, uint16_t(w(P::ds::count) - 1), text, uint16_t(10));
            R.block(4);  // ADD SP,6; PUSH; PUSH; CALL
            {
                const uint16_t panel = w(P::ds::colour_panel);
                const uint16_t frame = w(P::ds::colour_frame);
                R.call_far(P::Rid::gfx_set_text_colors, frame, panel);  // frame-coloured digits on the panel
            }
            R.block(10);  // ADD SP,4; y + 4 and x + 8 by MOV, ADD and PUSH; LEA and PUSH; CALL
            {
                const uint16_t y = at_y(4);
                const uint16_t x = at_x(8);
                R.call_far(P::Rid::gfx_draw_text, text, x, y);
            }
            R.block(1);  // ADD SP,6
        }
    }
    R.block(3);
    if (w(P::ds::round_caption_flag) != 0) {
        R.block(5);  // MOV AX,the round; INC AX; PUSH AX; CALL; POP CX
        R.call_far(P::Rid::show_draw_round_caption, uint16_t(w(P::ds::round_counter) + 1));
    }
    R.block(12);
    for (uint16_t at : {P::ds::opponent_figure_moved, P::ds::opponent_heading_changed, P::ds::player_figure_moved,
                        P::ds::player_heading_changed, P::ds::cam_moved, P::ds::cam_turned, P::ds::view_dirty})
        R.set_ds_word(at, 0);
    R.leave_ret_far();
}
