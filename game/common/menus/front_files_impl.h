// The front module's game files (see front_files.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/kit/routine.h"
#include "game/common/menus/front_files.h"
#include "game/common/pushed_far.h"

namespace front_files_detail {

constexpr uint16_t SLOT_COUNT = 24;
constexpr uint16_t RAW_SLOT = 13;          // the slot with its own sources
constexpr int16_t RAW_PICTURE_MIN = 420;   // free paragraphs needed, above these
constexpr int16_t RAW_FILE_MIN = 3687;
constexpr uint16_t PROMPT_Y = 150, PROMPT_HEIGHT = 45;

// The disk prompt's frame: the box width, the save slot of the screen under
// the box, the box x, the retry count, the disk number's digits, the first
// line, the saved contexts.
constexpr int L_WIDTH = -2, L_SAVE = -6, L_X = -8, L_COUNT = -10, L_DIGITS = -20, L_LINE = -50, L_CONTEXTS = -110;
constexpr uint16_t PROMPT_LOCALS = 110;

// The name list's far pointers filled from the archive in `slot`.
template <class P>
void fill_table(Here<P>& R, Far slot, typename P::ds::PictureList list) {
    R.block(7);  // the table's and the names' offsets moved and pushed, the pointer's two words pushed; CALL
    R.call_far(P::Rid::mod_load_resource_table, slot, list.names, list.table);
    R.block(1);  // ADD SP
}

// Hands slot n's block to `release` and empties the slot.
// These fill the 64 bytes to the next entry: the release returns 28h bytes
// in and the stores, where the JZ lands, stand 32h in.
template <class P>
void empty_slot(Here<P>& R, typename P::Rid release) {
    const Ip released{uint16_t(R.entry + 0x28)}, emptied{uint16_t(R.entry + 0x32)};
    R.enter(0);
    // PUSH BP, MOV BP,SP; n read and scaled by four (MOV BX, two SHLs);
    // the slot's offset word loaded and ORed with its segment word; JZ.
    R.block(8);
    uint16_t at = far_slot(P::ds::picture_slots, R.arg(0));
    const uint16_t off = R.ds_word(at);
    const uint16_t seg = R.ds_word(uint16_t(at + 2));
    if (off != 0 || seg != 0) {
        // n read and scaled again for the pushes (the 64 bytes to the next
        // entry hold this read as well as the one after the call), the two
        // words pushed from the slot, CALL FAR.
        R.block(6);
        const uint16_t pushed = far_slot(P::ds::picture_slots, R.arg(0));
        R.call_far(released, release, pushed_ds_far(R, pushed));
        R.block(4, released);  // ADD SP; n read and scaled again, the call having taken BX
        at = far_slot(P::ds::picture_slots, R.arg(0));
    }
    R.block(4, emptied);  // the two zero stores, POP BP, RETF
    R.set_ds_far(at, Far{0, 0});
    R.leave_ret_far();
}

// The fight data's kind chosen by a compare chain (kinds 0, 1 and 2): each
// compare and jump passed, the arm's CALL FAR (the fight routines lie in
// their own segment) and its jump to the end, then POP BP and RETF; any
// other kind runs the three compares and jumps to the end.
template <class P>
void kind_arm(Here<P>& R, uint16_t kind, typename P::Rid k0, typename P::Rid k1, typename P::Rid k2) {
    if (kind <= 2) {
        R.block(2 * (kind + 1) + 1);
        R.call_far(kind == 0 ? k0 : kind == 1 ? k1 : k2);
        R.block(1);
    } else {
        R.block(7);
    }
    R.block(2);
}

}  // namespace front_files_detail

template <class P>
void front_load_picture() {
    using namespace front_files_detail;
    Here<P> R{P::Rid::front_load_picture};
    R.enter_saving(0, Reg::SI);
    // The disk gate comes first, for any n: past slot 23 it asks for
    // whatever name and disk the words after the two tables hold.
    // PUSH BP, MOV BP,SP, PUSH SI; the disk picked by a compare and jump and
    // pushed; the name read through BX and pushed; PUSH CS and the near CALL:
    // the frame's three, n read and doubled, the test of the disk set and its
    // jump, the disk word's push with the jump over the other arm (or 2 moved
    // and pushed), the name's push, PUSH CS, CALL.
    R.block(12);
    uint16_t n = R.arg(0);
    uint16_t disk = R.ds_word(P::ds::disk_set_index) == 0 ? R.ds_word(uint16_t(P::ds::picture_disks + 2 * n)) : 2;
    uint16_t name = R.ds_word(uint16_t(P::ds::picture_names + 2 * n));
    R.call_far(P::Rid::front_load_file_or_prompt, name, disk);
    R.block(4);
    if (n > SLOT_COUNT - 1) {
        R.block(3);  // POP SI, POP BP, RETF
        R.leave_restoring(Reg::SI);
        return R.ret_far();
    }
    uint16_t at = far_slot(P::ds::picture_slots, n);
    if (n != RAW_SLOT) {
        const auto& slot = P::ds::picture_slot_table[n];
        R.block(4);
        R.call_far(slot.shape ? P::Rid::gfx_enter_shape_module : P::Rid::gfx_enter_picture_module,
                   R.ds_word(uint16_t(P::ds::picture_names + 2 * n)));
        R.block(3);
        const Far loaded = dx_ax_far();
        R.set_ds_far(at, loaded);
        // The first list takes the pointer just stored, from the registers;
        // a second one pushes both words from the slot, the segment first.
        bool first = true;
        for (const auto& list : slot.lists) {
            if (list.names == 0) break;
            fill_table(R, first ? loaded : pushed_ds_far(R, at), list);
            first = false;
        }
    } else {
        R.block(3);  // n read and doubled, the jump through the case table, CALL FAR
        R.call_far(P::Rid::mem_free_paragraphs);
        auto free = int16_t(cpu_regs.AX);
        R.block(6);
        R.set_ds_far(at, Far{0, 0});
        if (R.ds_word(P::ds::sprite_remap_flag) == 0) {
            R.block(2);
            if (free > RAW_PICTURE_MIN) {
                R.block(3);
                R.call_far(P::Rid::gfx_enter_picture_module, P::ds::slot13_picture_name);
                R.block(3);
                R.set_ds_far(at, dx_ax_far());
                fill_table(R, pushed_ds_far(R, at), P::ds::slot13_picture_list);
                R.block(1);  // the JMP past the raw file's load
            }
        } else {
            R.block(2);
            if (free > RAW_FILE_MIN) {
                R.block(3);
                R.call_far(P::Rid::res_load_raw3, R.ds_word(uint16_t(P::ds::picture_names + 2 * RAW_SLOT)));
                R.block(3);
                R.set_ds_far(at, dx_ax_far());
            }
        }
        R.block(4);
        // The slot's offset word ORed with its segment word; each list then
        // pushes both from the slot, the segment first.
        Far p = R.ds_far(at);
        if (p.off != 0 || p.seg != 0) {
            for (const auto& list : P::ds::slot13_lists) fill_table(R, pushed_ds_far(R, at), list);
        }
    }
    R.block(3);  // POP SI, POP BP, RETF
    R.leave_restoring(Reg::SI);
    R.ret_far();
}

template <class P>
void front_release_picture_slot() {
    Here<P> R{P::Rid::front_release_picture_slot};
    front_files_detail::empty_slot(R, P::Rid::mem_resize);
}

template <class P>
void front_free_picture_slot() {
    Here<P> R{P::Rid::front_free_picture_slot};
    front_files_detail::empty_slot(R, P::Rid::mem_free);
}

template <class P>
void front_load_boxer_file() {
    Here<P> R{P::Rid::front_load_boxer_file};
    R.enter(0);
    R.block(9);
    uint16_t disk = R.ds_word(uint16_t(P::ds::disk_table_a + 2 * R.ds_word(P::ds::disk_set_index)));
    R.call_far(P::Rid::front_load_file_or_prompt, P::ds::fight_data_name, disk);
    R.block(2);  // ADD SP, the kind read
    front_files_detail::kind_arm(R, R.arg(0), P::Rid::fight_load_common_data, P::Rid::fight_load_player_model,
                                 P::Rid::fight_load_opponent_model);
    R.leave_ret_far();
}

template <class P>
void front_select_boxer_data() {
    Here<P> R{P::Rid::front_select_boxer_data};
    R.enter(0);
    R.block(3);  // the frame, the kind read
    front_files_detail::kind_arm(R, R.arg(0), P::Rid::fight_free_boxer_data, P::Rid::fight_free_player_model,
                                 P::Rid::fight_free_opponent_model);
    R.leave_ret_far();
}

template <class P>
void front_load_file_or_prompt() {
    using namespace front_files_detail;
    Here<P> R{P::Rid::front_load_file_or_prompt};
    R.enter(PROMPT_LOCALS);
    R.block(6);  // PUSH BP, MOV BP,SP, SUB SP; the count's store; the name pushed; CALL FAR
    R.set_local(L_COUNT, 0);
    R.call_far(P::Rid::sys_file_paragraphs_opt, R.arg(0));
    R.block(3);
    if (cpu_regs.AX != 0) {
        R.block(3);
        return R.leave_ret_far();
    }

    // The first line: the prompt's text and the disk number.
    uint16_t line = R.local_addr(L_LINE), digits = R.local_addr(L_DIGITS);
    R.block(5);  // the text's offset moved and pushed, the line's LEA and PUSH, CALL
    R.call_far(P::Rid::rtl_strcpy, line, P::ds::prompt_line_1);
    R.block(7);  // ADD SP; the radix moved and pushed, the digits' LEA and PUSH, the disk pushed; CALL
    R.call_far(P::Rid::rtl_itoa, R.arg(1), digits, uint16_t(10));
    R.block(6);  // ADD SP; the two LEAs and PUSHes; CALL
    R.call_far(P::Rid::rtl_strcat, line, digits);
    R.block(4);  // ADD SP; the block's LEA and PUSH; CALL
    R.call_far(P::Rid::surf_save_contexts, R.local_addr(L_CONTEXTS));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::surf_select_screen);

    // The box: at least 128 pixels of text, in steps of 8, a margin of 16.
    R.block(3);
    R.call_far(P::Rid::surf_text_width, line);
    // ADD SP; the width compared with 128 and its jump (and the 128 moved
    // in when it is below), the AND and the ADD, the width's store; x as
    // 320 less the width, halved toward zero (CWD, SUB, SAR) and ANDed, its
    // store; the height and y moved and pushed, the width and x pushed, the
    // slot's LEA and PUSH; CALL.
    auto w = int16_t(cpu_regs.AX);
    R.block(w < 128 ? 23 : 22);
    if (w < 128) w = 128;
    w = int16_t((w & ~7) + 16);
    auto x = int16_t(int16_t(320 - w) / 2 & ~7);
    R.set_local(L_WIDTH, uint16_t(w));
    R.set_local(L_X, uint16_t(x));
    const uint16_t width = R.local(L_WIDTH);  // pushed before the corner
    const uint16_t left = R.local(L_X);
    R.call_far(P::Rid::career_draw_message_frame, R.local_addr(L_SAVE), left, PROMPT_Y, width, PROMPT_HEIGHT);
    R.block(7);  // ADD SP; the colour pushed, the row moved and pushed, the line's LEA and PUSH; CALL
    R.call_far(P::Rid::game_print_centered, line, uint16_t(155), R.ds_word(P::ds::colour_frame));
    R.block(7);  // ADD SP; the colour pushed, the row and the text's offset moved and pushed; CALL
    R.call_far(P::Rid::game_print_centered, P::ds::prompt_line_2, uint16_t(170),
               R.ds_word(P::ds::colour_frame));

    // The name is pushed from the frame at each call.
    for (;;) {
        R.block(3);
        R.call_far(P::Rid::sys_file_paragraphs_opt, R.arg(0));
        R.block(3);  // ADD SP, the answer's test and jump
        if (cpu_regs.AX != 0) break;
        R.block(4);
        R.set_local(L_COUNT, uint16_t(R.local(L_COUNT) + 1));
        if (int16_t(R.local(L_COUNT)) > 5) {
            R.block(4);  // the name pushed, the format's offset moved and pushed, CALL
            R.call_far(P::Rid::sys_mono_printf, P::ds::prompt_debug_format, R.arg(0));
            R.block(1);  // ADD SP
        }
        R.block(1);
        R.call_far(P::Rid::input_shutdown);
        R.block(1);  // the jump back
        R.poll();
    }
    R.block(3);
    R.call_far(P::Rid::career_close_message_frame, R.local_addr(L_SAVE));
    R.block(4);  // ADD SP; the block's LEA and PUSH; CALL
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(L_CONTEXTS));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
