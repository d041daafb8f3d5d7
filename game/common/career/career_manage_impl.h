// The career management screen. Included only by the file of each program
// that instantiates it.
#pragma once

#include "game/common/career/career_manage.h"
#include <initializer_list>
#include "game/kit/save_replacing.h"
#include "game/common/geometry/surf_buffer_impl.h"
#include "game/common/career/career_held.h"
#include "game/common/career/career_esc.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "machine/links.h"

namespace career_manage_detail {

constexpr uint16_t ENTRY = 208, PROFILE = 136, FULL = 10, FLAGS = 158, FIRST_FLAGGED = 46, OPPONENTS = 50;
constexpr uint16_t PREVIEW_W = 88, PREVIEW_H = 112, PREVIEW_X = 8, PREVIEW_Y = 6;
constexpr uint16_t CANCEL = 3, PICTURE = 3, LAYOUT = 4;
// The frame: the running flag, the choice, the dialog's answer, the new
// slot's far pointer, the editor's result and a 24-byte text, first a file
// name, then a loaded boxer's name.
constexpr int TEXT = -36;
constexpr uint16_t NAME_CHARS = 23;  // a boxer's name, before its zero
constexpr uint16_t LOCALS = 36;

enum Action : uint16_t { PREVIOUS = 1, NEXT, NEW, DELETE, LEAVE, RECORDS, SAVE, LOAD };

template <class P>
Far file(Here<P>& R) {
    R.block(2);
    return R.ds_far(P::ds::career_buffer);
}


// The count byte, signed: a file is full from 10 up.
template <class P>
int8_t stored(Here<P>& R) {
    Far f = file(R);
    R.block(2);
    return int8_t(R.byte_at(f.seg, f.off));
}

template <class P>
Far slot(Here<P>& R, uint16_t s) {
    Far f = file(R);
    R.block(2);
    return Far{uint16_t(f.off + 2 + ENTRY * s), f.seg};
}

template <class P>
void create_preview_buffer(Here<P>& R) {
    R.block(7);
    surf_buffer_detail::create_screen_buffer(R, PREVIEW_W, PREVIEW_H);
    R.block(7);  // ADD SP; the box's two words stored; LES BX of it and of its bitmap; the two header words stored
    R.set_ds_far(P::ds::preview_buffer_left, dx_ax_far());
    const Far ctx = R.ds_far(P::ds::preview_buffer_left);  // LES BX of the box just stored
    Far b = R.far_at(ctx.seg, ctx.off);  // the surface's bitmap: its header carries the position
    R.set_word_at(b.seg, uint16_t(b.off + 8), PREVIEW_X);
    R.set_word_at(b.seg, uint16_t(b.off + 10), PREVIEW_Y);
}

template <class P>
void begin_screen(Here<P>& R) {
    R.block(6);  // ADD SP of the call before; the 1 and the screen pushed (MOV, PUSH each), CALL
    R.call_far(P::Rid::ui_begin_screen, P::ds::manage_screen, uint16_t(1));
    R.block(1);  // ADD SP
}

template <class P>
void full_notice(Here<P>& R) {
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(5);
    R.call_far(P::Rid::career_notice_dialog, P::ds::career_full_notice);
    begin_screen(R);
}

template <class P>
void redraw(Here<P>& R) {
    R.block(2);  // ADD SP of the call before, CALL
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(2);
    R.call_far(P::Rid::career_draw_boxer_view);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
}

// The exchange file's name in the local text: the letter of the choice,
// then the game's tail text.
template <class P>
void exchange_name(Here<P>& R, uint16_t choice) {
    // The letter from the choice and the zero stored (3); the tail and the
    // text's address pushed (4), CALL.
    R.block(8);
    R.set_local_byte(TEXT, uint8_t(0x40 + choice));
    R.set_local_byte(TEXT + 1, 0);
    R.call_far(P::Rid::rtl_strcat, R.local_addr(TEXT), P::ds::exchange_tail);
    R.block(1);  // ADD SP
}

// A new entry after the last: side 0's profile, a clean record, the four
// lowest-ranked opponents open.
template <class P>
void add_new_entry(Here<P>& R) {
    R.block(6);
    uint16_t s = uint16_t(int16_t(stored(R)));  // the count sign-extended
    R.set_ds_word(P::ds::career_selection, s);
    Far f = file(R);
    R.set_byte_at(f.seg, f.off, uint8_t(s + 1));
    Far e = slot(R, s);
    for (uint16_t i = 0; i < PROFILE; i += 2) {
        R.block(1);
        R.set_word_at(e.seg, uint16_t(e.off + i), R.ds_word(uint16_t(P::ds::side_profile + i)));
    }
    // The record's words cleared, the earnings' high word before its low.
    for (uint16_t i : {136, 138, 140, 142, 146, 144, 148, 150, 152, 154, 156}) {
        R.block(1);
        R.set_word_at(e.seg, uint16_t(e.off + i), 0);
    }
    for (uint16_t i = 0; i < OPPONENTS; i++) {
        if (i != 0) R.poll();  // the jump back
        R.block(2);
        R.set_byte_at(e.seg, uint16_t(e.off + FLAGS + i), i >= FIRST_FLAGGED ? 1 : 0);
    }
}

// An exchange file into a slot, whole through sys_load_file_at2 when it
// fits the slot's 208 bytes (or is not there: the load then fails), false
// when it cannot be read. A longer file, or one whose size the host cannot
// tell, is read through DOS itself (open, one read of 208 bytes, close), so
// that it does not reach the slots after it.
template <class P>
bool load_into_slot(Here<P>& R, uint16_t name, Far to) {
    const int64_t size = cpu_links.dos_file_size ? cpu_links.dos_file_size(cpu_regs.SS, name) : -2;
    if (size >= -1 && size <= int64_t(ENTRY)) {
        R.block(6);
        R.call_far(P::Rid::sys_load_file_at2, name, to);
        R.block(4);  // ADD SP; DX:AX tested, the jump
        return !is_null(dx_ax_far());
    }
    R.push_regs(Reg::DS);
    R.block(4);
    cpu_regs.AX = 0x3D00;
    cpu_regs.DX = name;
    R.intr(0x21);
    const bool opened = !cpu_regs.CF;
    if (opened) {
        const uint16_t handle = cpu_regs.AX;
        R.block(6);
        set_hi(cpu_regs.AX, 0x3F);
        cpu_regs.BX = handle;
        cpu_regs.CX = ENTRY;
        cpu_regs.DX = to.off;
        cpu_regs.DS = to.seg;
        R.intr(0x21);
        R.block(3);
        set_hi(cpu_regs.AX, 0x3E);
        cpu_regs.BX = handle;
        R.intr(0x21);
    }
    R.pop_regs(Reg::DS);
    return opened;
}

}  // namespace career_manage_detail

template <class P>
void career_manage_screen() {
    using namespace career_manage_detail;
    Here<P> R{P::Rid::career_manage_screen};
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    bool running = true;
    // PUSH BP, MOV BP,SP, SUB SP, PUSH SI, PUSH DI; the running flag's 1
    // stored; the 1 pushed (MOV, PUSH), PUSH CS, CALL.
    R.block(10);
    R.call_far(P::Rid::career_load_data_file, uint16_t(1));
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(4);
    R.call_far(P::Rid::front_load_picture, PICTURE);
    R.block(4);
    R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
    create_preview_buffer(R);
    R.block(2);
    R.call_far(P::Rid::career_draw_boxer_view);
    R.block(1);
    R.call_far(P::Rid::surf_create_back_buffer);
    R.block(4);
    R.call_far(P::Rid::draw3d_set_view_layout, LAYOUT);
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::fight_pause_on);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    while (running) {
        R.block(8);  // the running flag's test and jump; the 1 and the 0 pushed (MOV, PUSH each), PUSH CS, CALL
        R.call_far(P::Rid::career_show_career_boxer, uint16_t(0), uint16_t(1));
        // The preview runs until a choice is taken; the boxer is shown again
        // only after it.
        uint16_t action;
        for (;;) {
            R.block(2);
            if (!is_null(file(R)) && stored(R) > 1) { R.block(1); R.call_far(P::Rid::draw3d_screen_frame); }
            if (career_events_then_esc(R)) {
                R.block(2);  // the action's 5 stored, the JMP to the dispatch
                action = LEAVE;
                break;
            }
            R.block(1);
            R.call_far(P::Rid::ui_take_choice);
            R.block(3);  // the choice kept, its test and jump
            action = cpu_regs.AX;
            if (action != 0) break;
            R.poll();
        }
        R.block(6);  // the choice less 1, its bound's compare and jump, doubled, the table's JMP
        switch (action) {
        case PREVIOUS:
        case NEXT:
            R.block(2);  // the selection stepped, JMP
            R.set_ds_word(P::ds::career_selection,
                          uint16_t(R.ds_word(P::ds::career_selection) + (action == NEXT ? 1 : 0xFFFF)));
            break;
        case NEW:
            if (is_null(file(R)) || stored(R) >= int8_t(FULL)) {
                full_notice(R);
                break;
            }
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(4);
            R.call_far(P::Rid::surf_select_context, pushed_ds_far(R, P::ds::preview_buffer_left));
            R.block(4);
            R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
            R.block(3);  // POP CX, PUSH CS, CALL
            R.call_far(P::Rid::career_edit_boxer_screen);
            R.block(2);  // the result's test and jump
            if (cpu_regs.AX == 0) {
                R.block(7);  // the model word's -1 stored; the 1 and the 0 pushed, PUSH CS, CALL
                R.set_ds_word(P::ds::preview_model_cache, 0xFFFF);
                R.call_far(P::Rid::career_show_career_boxer, uint16_t(0), uint16_t(1));
                R.block(1);  // JMP past the other arm
            } else {
                add_new_entry(R);
                R.block(7);
                R.call_far(P::Rid::career_save_data_file, uint16_t(1), uint16_t(0));
            }
            redraw(R);
            break;
        case DELETE:
            if (career_held(R) && stored(R) > 1) {
                R.block(1);
                R.call_far(P::Rid::ui_end_screen);
                R.block(5);
                R.call_far(P::Rid::career_confirm_dialog, uint16_t(1));
                R.block(7);
                R.call_far(P::Rid::career_save_data_file, uint16_t(1), uint16_t(0));
                redraw(R);
            }
            break;
        case LEAVE: R.block(2), running = false; break;
        case RECORDS:
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(3);  // the two flags cleared, CALL
            R.set_ds_word(P::ds::career_over, 0);
            R.set_ds_word(P::ds::career_late, 0);
            R.call_far(P::Rid::fight_pause_off);
            R.block(1);
            R.call_far(P::Rid::surf_free_back_buffer);
            R.block(4);
            R.call_far(P::Rid::res_release, pushed_ds_far(R, P::ds::preview_buffer_left));
            R.block(4);
            R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
            R.block(5);
            R.call_far(P::Rid::career_records_screen, int16_t(-1));
            R.block(2);  // POP CX, CALL
            R.call_far(P::Rid::ui_draw_caption_box);
            R.block(4);
            R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
            create_preview_buffer(R);
            R.block(4);
            R.call_far(P::Rid::game_load_song, uint16_t(1));
            R.block(3);  // POP CX, PUSH CS, CALL
            R.call_far(P::Rid::career_draw_boxer_view);
            R.block(1);
            R.call_far(P::Rid::fight_pause_on);
            break;
        case SAVE:
            if (career_held(R) && stored(R) > 1) {
                R.block(1);
                R.call_far(P::Rid::ui_end_screen);
                R.block(5);
                R.call_far(P::Rid::career_choice_dialog, P::ds::save_boxer_question);
                R.block(4);  // POP CX; the answer kept, compared with 3, the jump
                uint16_t c = cpu_regs.AX;
                if (c != CANCEL) {
                    exchange_name(R, c);
                    save_replacing(R, R.local_addr(TEXT), slot(R, R.ds_word(P::ds::career_selection)),
                                          uint32_t(ENTRY));
                }
                begin_screen(R);
            }
            break;
        case LOAD: {
            // The count alone is tested: the screen holds its file from
            // the set-up on (loaded with create).
            if (stored(R) >= int8_t(FULL)) {
                full_notice(R);
                break;
            }
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(5);
            R.call_far(P::Rid::career_choice_dialog, P::ds::load_boxer_question);
            R.block(4);  // POP CX; the answer kept, compared with 3, the jump
            uint16_t c = cpu_regs.AX;
            if (c == CANCEL) {
                begin_screen(R);
                break;
            }
            uint16_t s = uint16_t(int16_t(stored(R)));  // the count sign-extended
            R.set_ds_word(P::ds::career_selection, s);
            exchange_name(R, c);
            if (!load_into_slot(R, R.local_addr(TEXT), slot(R, s))) {
                begin_screen(R);
                break;
            }
            // A name without its end in its first 24 bytes is cut to 23
            // characters before it is copied out; one that ends there is left as it is.
            Far e = slot(R, s);
            bool ends = false;
            for (uint16_t k = 0; k <= NAME_CHARS && !ends; k++) ends = R.byte_at(e.seg, uint16_t(e.off + k)) == 0;
            if (!ends) R.set_byte_at(e.seg, uint16_t(e.off + NAME_CHARS), 0);
            const Far from = slot(R, s);
            R.block(5);  // the slot's two words and the text's address (LEA, PUSH) pushed, CALL
            R.call_far(P::Rid::ui_decode_record_text, R.local_addr(TEXT), from);
            R.block(6);
            R.call_far(P::Rid::career_name_in_use, R.local_addr(TEXT));
            R.block(3);  // POP CX; the answer's test and jump
            if (cpu_regs.AX != 0) {
                begin_screen(R);
                break;
            }
            Far f = file(R);
            R.block(1);  // the count's INC through ES
            R.set_byte_at(f.seg, f.off, uint8_t(R.byte_at(f.seg, f.off) + 1));
            redraw(R);
            break;
        }
        default: break;
        }
        R.block(1);
        R.poll();
    }
    R.block(3);  // the running flag's test and the jump out; CALL
    R.call_far(P::Rid::ui_end_screen);
    R.block(1);
    R.call_far(P::Rid::fight_pause_off);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::res_release, pushed_ds_far(R, P::ds::preview_buffer_left));
    R.block(4);
    R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, PICTURE);
    R.block(7);
    R.call_far(P::Rid::career_save_data_file, uint16_t(1), uint16_t(1));
    R.pop_regs(Reg::DI, Reg::SI);
    R.block(6);  // ADD SP; POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}
