// The attribute screen. Included only by the file of each program that
// instantiates it.
#pragma once

#include <initializer_list>

#include "game/common/career/career_attribute.h"
#include "game/common/geometry/surf_buffer_impl.h"
#include "game/common/career/career_esc.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"

namespace career_attribute_detail {

constexpr uint16_t PREVIEW_W = 88, PREVIEW_H = 112, PREVIEW_X = 8, PREVIEW_Y = 6, MEAN = 85, SLIDER_MAX = 127;
constexpr uint16_t CONFIRM = 4, LEAVE = 5, LAYOUT = 4, DEMO_PHASE = 8;
constexpr int16_t LABEL_X = 116, LABEL_Y[3] = {76, 87, 98};
// Profile bytes of sliders 1 to 3.
constexpr uint16_t ATTRIBUTE[3] = {32, 30, 31};

}  // namespace career_attribute_detail

// Result 1 when the gains were confirmed (the bout follows), 0 for Esc.
template <class P>
void career_attribute_screen() {
    using namespace career_attribute_detail;
    Here<P> R{P::Rid::career_attribute_screen};
    R.enter(6);
    const int RUNNING = -2, LAST_FOCUS = -4, ACTION = -6;
    R.set_local(RUNNING, 1);
    R.set_local(LAST_FOCUS, 0);
    R.block(12);
    surf_buffer_detail::create_screen_buffer(R, PREVIEW_W, PREVIEW_H);
    // ADD SP; the box's two words stored (2); its bitmap through ES and the
    // two header words stored (4); CALL.
    R.block(8);
    R.set_ds_far(P::ds::preview_buffer_left, dx_ax_far());
    const Far ctx = R.ds_far(P::ds::preview_buffer_left);  // LES BX of the box just stored
    Far preview = R.far_at(ctx.seg, ctx.off);  // the surface's bitmap: its header carries the position
    R.set_word_at(preview.seg, uint16_t(preview.off + 8), PREVIEW_X);
    R.set_word_at(preview.seg, uint16_t(preview.off + 10), PREVIEW_Y);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(4);
    R.call_far(P::Rid::game_load_song, uint16_t(0));
    for (uint16_t picture : {2, 6, 7}) { R.block(4); R.call_far(P::Rid::front_load_picture, picture); }
    R.block(4);
    R.call_far(P::Rid::mod_flip_shape_horizontal, pushed_ds_far(R, P::ds::picture_6a));
    R.block(4);
    R.call_far(P::Rid::surf_select_context, pushed_ds_far(R, P::ds::preview_buffer_left));
    R.block(8);
    R.call_far(P::Rid::gfx_draw_bitmap_at, pushed_ds_far(R, P::ds::picture_6a), int16_t(-8), int16_t(-6));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(4);
    R.call_far(P::Rid::gfx_draw_bitmap, pushed_ds_far(R, P::ds::picture_6b));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_bitmap, pushed_ds_far(R, P::ds::picture_6a));
    for (uint16_t at : {P::ds::attribute_picture, P::ds::editor_picture_7a, P::ds::editor_picture_7b}) {
        R.block(4);
        R.call_far(P::Rid::gfx_draw_rle_bitmap_clipped, pushed_ds_far(R, at));
    }
    R.block(7);
    R.call_far(P::Rid::career_draw_boxer_panel, uint16_t(0), uint16_t(0));
    R.block(5);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_caret_colour), uint16_t(0));
    for (uint16_t k = 0; k < 3; k++) {
        R.block(10);
        R.call_far(P::Rid::gfx_draw_text_alt, uint16_t(P::ds::attribute_labels + 10 * k), LABEL_X, LABEL_Y[k]);
    }
    R.block(10);  // ADD SP; the four amounts stored; the 0 and the screen pushed (MOV, PUSH each), CALL
    for (uint16_t k : {3, 0, 1, 2}) R.set_ds_byte(uint16_t(P::ds::attribute_amounts + k), MEAN);  // the target first
    R.call_far(P::Rid::ui_begin_screen, P::ds::attribute_screen, uint16_t(0));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(7));
    R.block(4);
    R.call_far(P::Rid::front_free_picture_slot, uint16_t(6));
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(2));
    R.block(4);
    R.call_far(P::Rid::front_load_boxer_file, uint16_t(2));
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::surf_create_back_buffer);
    R.block(4);
    R.call_far(P::Rid::draw3d_set_view_layout, LAYOUT);
    R.block(4);
    R.call_far(P::Rid::fight_set_phase, DEMO_PHASE);
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::fight_pause_on);
    R.block(4);
    R.call_far(P::Rid::fight_set_phase8_mode, uint16_t(0));
    for (uint16_t w = 1; w <= 3; w++) { R.block(6); R.call_far(P::Rid::ui_set_widget_data_word8, w, SLIDER_MAX); }
    R.block(3);
    R.set_local(ACTION, 1);
    R.set_ds_word(P::ds::ui_last_focus, 0);
    while (R.local(RUNNING) != 0) {
        // The running flag's test and jump; the action loaded, compared with
        // 1 and the jump, and above 0 its compare with 3 and the jump.
        uint16_t action = R.local(ACTION);
        R.block(int16_t(action) >= 1 ? 7 : 5);
        if (action >= 1 && action <= 3) {
            for (uint16_t k = 0; k < 3; k++) {
                R.block(8);
                R.call_far(P::Rid::ui_press_widget, uint16_t(k + 1),
                           uint16_t(R.ds_byte(uint16_t(P::ds::attribute_amounts + k)) / 2));
            }
            R.block(3);  // ADD SP, PUSH CS, CALL
            R.call_far(P::Rid::career_draw_bar_pair);
        }
        for (;;) {
            R.block(1);
            R.call_far(P::Rid::draw3d_screen_frame);
            if (career_events_then_esc(R)) {
                action = LEAVE;
                break;
            }
            // The focus loaded, compared with the last and the jump; where
            // it differs, its compare with 4 and the jump.
            const uint16_t focus = R.ds_word(P::ds::ui_last_focus);
            const bool moved = focus != R.local(LAST_FOCUS);  // CMP AX,[BP-4]: one read
            R.block(moved ? 5 : 3);
            if (moved && int16_t(focus) < 4) {
                R.block(4);  // the focus loaded again, less 1, pushed (3); CALL
                const uint16_t pushed = R.ds_word(P::ds::ui_last_focus);
                R.call_far(P::Rid::fight_set_phase8_mode, uint16_t(pushed - 1));
                R.block(3);  // POP CX; the focus loaded and kept
                R.set_local(LAST_FOCUS, R.ds_word(P::ds::ui_last_focus));
            }
            R.block(1);
            R.call_far(P::Rid::ui_take_choice);
            R.block(3);  // the action kept, its test and jump
            action = cpu_regs.AX;
            if (action != 0) break;
            R.poll();
        }
        R.set_local(ACTION, action);
        R.block(5);  // the action stored; its two compares and jumps
        if (action >= 1 && action <= 3) {
            R.block(2);  // the action pushed, CALL
            R.call_far(P::Rid::ui_get_widget_value, action);
            // POP CX; the value doubled and stored by the action (4); the 1
            // (2), the action less 1 (3) and the 0 (2) pushed; PUSH CS, CALL.
            // The call leaves AX its value and no register keeps the action:
            // the store and the push each load it from its frame word.
            R.block(14);
            const uint16_t value = cpu_regs.AX;
            const uint16_t store_at = R.local(ACTION);
            R.set_ds_byte(uint16_t(P::ds::attribute_amounts + store_at - 1), uint8_t(value << 1));
            const uint16_t pushed = R.local(ACTION);
            R.call_far(P::Rid::career_compute_preview_table, uint16_t(0), uint16_t(pushed - 1), uint16_t(1));
            R.block(2);  // ADD SP, JMP
        } else if (R.block(2), action == CONFIRM) {  // CMP AX,4 and the jump
            // The three gains added to their attributes and summed (15), the
            // sum over 3 added to the level (5); the 1 and the 0 pushed (4),
            // PUSH CS, CALL.
            R.block(26);
            uint16_t sum = 0;
            for (uint16_t k = 0; k < 3; k++) {
                uint16_t at = uint16_t(P::ds::side_profile + ATTRIBUTE[k]);
                uint8_t gain = R.ds_byte(uint16_t(P::ds::attribute_gains + k));
                R.set_ds_byte(at, uint8_t(R.ds_byte(at) + gain));
                sum = uint16_t(sum + gain);
            }
            uint16_t level = uint16_t(P::ds::side_profile + 33);
            R.set_ds_byte(level, uint8_t(R.ds_byte(level) + uint8_t(sum / 3)));
            R.call_far(P::Rid::career_draw_boxer_panel, uint16_t(0), uint16_t(1));
            R.block(3);  // ADD SP, PUSH CS, CALL
            R.call_far(P::Rid::career_copy_record_fields);
            R.block(2);  // the running flag cleared, JMP
            R.set_local(RUNNING, 0);
        } else if (R.block(2), action == LEAVE) {  // CMP AX,5 and the jump
            R.block(1);
            R.set_local(RUNNING, 0);
        }
        R.block(1);
        R.poll();
    }
    R.block(3);  // the running flag's test and the jump out; CALL
    R.call_far(P::Rid::fight_pause_off);
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::front_select_boxer_data, uint16_t(2));
    R.block(4);
    R.call_far(P::Rid::res_release, pushed_ds_far(R, P::ds::preview_buffer_left));
    // ADD SP; XOR AX,AX, the action compared with 4, the jump, INC AX where
    // confirmed; MOV SP,BP; POP BP; RETF.
    const bool confirmed = R.local(ACTION) == CONFIRM;
    R.block(confirmed ? 8 : 7);
    cpu_regs.AX = confirmed ? 1 : 0;
    R.leave_ret_far();
}
