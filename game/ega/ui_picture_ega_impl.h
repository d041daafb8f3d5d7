// The EGA program's picture module (see ui_picture_ega.h).
#pragma once

#include <cstdint>

#include "game/common/pushed_far.h"
#include "game/ega/ui_picture_ega.h"
#include "game/kit/routine.h"

namespace ui_picture_ega_detail {

constexpr uint16_t SAVE_BLOCK = 60;  // bytes of the drawing contexts' save block
constexpr uint16_t PHASE_BANDS_SHORT = 9;
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_X = 8, H_Y = 10;

struct Line {
    uint16_t y, x1, x2, colour;
};
constexpr Line BANDS_SHORT[] = {
    {141, 86, 233, 4}, {142, 86, 233, 4}, {150, 86, 233, 15}, {151, 86, 233, 15}, {158, 86, 233, 1}, {159, 86, 233, 1},
};
constexpr Line BANDS[] = {
    {88, 15, 304, 12}, {89, 15, 304, 12}, {90, 15, 304, 4},  {91, 15, 304, 4},  {104, 15, 302, 7}, {105, 15, 302, 15},
    {106, 15, 302, 7}, {107, 15, 302, 8}, {120, 17, 302, 1}, {121, 17, 302, 9}, {122, 17, 302, 1}, {123, 17, 302, 1},
};

}  // namespace ui_picture_ega_detail

template <class P>
void ui_draw_band_lines_ega() {  // 2AA4:0006
    using namespace ui_picture_ega_detail;
    Here<P> R{P::Rid::ui_draw_band_lines};
    R.block(2);
    // Each line: its five constant words pushed (MOV, PUSH each), the
    // CALL; then ADD SP,10.
    auto draw = [&](const Line& l) {
        R.block(11);
        R.call_far(P::Rid::poly_draw_line, l.x1, l.y, l.x2, l.y, l.colour);
        R.block(1);
    };
    if (R.ds_word(P::ds::fight_phase) == PHASE_BANDS_SHORT) {
        for (const Line& l : BANDS_SHORT) draw(l);
        R.block(1);  // the jump to the RETF
    } else {
        for (const Line& l : BANDS) draw(l);
    }
    R.block(1);
    R.ret_far();
}

template <class P>
void ui_load_overlay_picture_ega() {  // 2AA4:0206
    using namespace ui_picture_ega_detail;
    Here<P> R{P::Rid::ui_load_overlay_picture};
    R.enter(SAVE_BLOCK + 4);
    const uint16_t save = R.local_addr(-int(SAVE_BLOCK) - 4);
    R.block(5);  // the frame; the flag compared; the jump
    if (R.ds_word(P::ds::view_surface_present) != 0) {
        R.block(1);  // the CALL
        R.call_far(P::Rid::surf_free_view_buffer);
    }
    R.block(8);
    // Pushed last first: the disk's word, then the name's, each through MOV
    // BX, SHL, PUSH.
    const uint16_t disk = R.ds_word(uint16_t(P::ds::disk_table_b + 2 * R.ds_word(P::ds::disk_set_index)));
    const uint16_t name = R.ds_word(uint16_t(P::ds::overlay_names + 2 * R.ds_word(P::ds::overlay_number)));
    R.call_far(P::Rid::front_load_file_or_prompt, name, disk);
    R.block(5);  // ADD SP; the name's word (MOV BX, SHL, PUSH); the CALL
    {
        // The name's index and word are read again after the prompt.
        const uint16_t index = R.ds_word(P::ds::overlay_number);
        R.call_far(P::Rid::gfx_enter_picture_module, R.ds_word(uint16_t(P::ds::overlay_names + 2 * index)));
    }
    R.block(3);  // ADD SP; DX:AX kept in the frame
    R.set_local(-4, cpu_regs.AX);
    R.set_local(-2, cpu_regs.DX);
    R.block(3);  // LEA AX, the save block's PUSH and the CALL
    R.call_far(P::Rid::surf_save_contexts, save);
    R.block(2);  // ADD SP,2; CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(5);  // the entry's name (MOV, PUSH) and the file pushed; the CALL
    // The file's pointer is pushed from the frame, segment word first.
    R.call_far(P::Rid::res_find_entry, pushed_local_far(R, -4), P::ds::overlay_entry_name);
    R.block(4);  // ADD SP; DX:AX pushed; the CALL
    R.call_far(P::Rid::gfx_draw_rle_bitmap_ega, Far{cpu_regs.AX, cpu_regs.DX});
    R.block(4);  // ADD SP; the file pushed; the CALL
    R.call_far(P::Rid::mem_free, pushed_local_far(R, -4));
    R.block(4);  // ADD SP; 0 pushed (XOR, PUSH); the CALL
    R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
    R.block(2);  // ADD SP,2; CALL
    R.call_far(P::Rid::surf_create_view_buffer);
    R.block(6);
    R.set_ds_word(P::ds::draw3d_overlay_picture, 1);
    // LES BX,[view]; PUSH ES:[BX+2]; PUSH ES:[BX]
    const Far view = R.ds_far(P::ds::view_buffer);
    R.call_far(P::Rid::gfx_save_bitmap_area_ega, pushed_far_at(R, view.seg, view.off));
    R.block(4);  // ADD SP; the save block's address pushed (LEA, PUSH); the CALL
    R.call_far(P::Rid::surf_restore_contexts, save);
    R.block(4);  // ADD SP,2; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void ui_draw_picture_ega() {  // 2AA4:02BE
    using namespace ui_picture_ega_detail;
    Here<P> R{P::Rid::ui_draw_picture_ega};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(4);  // PUSH BP; MOV BP,SP; PUSH SI; the CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(3);  // the picture's two words pushed; the CALL
    // Pushed from the frame, the segment word first.
    R.call_far(P::Rid::gfx_draw_rle_bitmap_ega, pushed_arg_far(R, 0));
    R.block(2);  // ADD SP,4; CALL
    R.call_far(P::Rid::surf_select_screen);
    R.block(4);
    const Far pic = R.arg_far(0);
    const uint16_t x = R.word_at(pic.seg, uint16_t(pic.off + H_X));
    (void)R.word_at(pic.seg, uint16_t(pic.off + H_Y));
    R.call_far(P::Rid::surf_get_page_index_ega);
    // The page worked out (NEG AX; SBB CX,CX; INC CX); the 0 (MOV, PUSH);
    // the bottom (LES, MOV, ADD, PUSH); the right edge (MOV, IMUL, ADD,
    // PUSH); y, x and the page pushed; the CALL.
    R.block(17);
    const uint16_t to_page = cpu_regs.AX == 0 ? 1 : 0;
    // SI, the one register the routine saves, keeps x across the call; y
    // lives in no register after it, so the bottom's ADD and y's push read
    // it again through ES:BX. (Keeping y and reading x again would fit the
    // same count; x is the word kept.) The bottom is pushed first, its LES
    // loading the picture's pointer from the frame again, the height
    // loaded and y added; the right edge reads through the same ES:BX.
    const Far again = R.arg_far(0);
    uint16_t bottom = R.word_at(again.seg, uint16_t(again.off + H_HEIGHT));
    bottom = uint16_t(bottom + R.word_at(again.seg, uint16_t(again.off + H_Y)));
    const int16_t width = int16_t(R.word_at(again.seg, uint16_t(again.off + H_WIDTH)));
    const uint16_t right = uint16_t(x + width * int16_t(R.ds_word(P::ds::pixel_scale_x)));
    const uint16_t y = R.word_at(again.seg, uint16_t(again.off + H_Y));
    R.call_far(P::Rid::gfx_copy_page_rect_ega, to_page, x, y, right, bottom, uint16_t(0));
    R.block(5);  // ADD SP,12; POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}
