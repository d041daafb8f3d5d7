// Picture display (see ui_picture.h). Included only by the module file that
// instantiates it.
#pragma once

#include <cstdint>
#include <iterator>

#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/vga/ui_picture.h"

namespace ui_picture_detail {

constexpr uint16_t PALETTE_HEADER = 16, DAC_COLOURS = 256;
constexpr uint16_t SAVE_BLOCK = 60;  // bytes of the drawing contexts' save block
constexpr uint16_t PHASE_BANDS_SHORT = 9;

struct Line {
    uint16_t y, x1, x2, colour;
};
constexpr Line BANDS_SHORT[] = {
    {141, 86, 233, 4}, {142, 86, 233, 4}, {150, 86, 233, 15}, {151, 86, 233, 15}, {158, 86, 233, 1}, {159, 86, 233, 1},
};
constexpr Line BANDS[] = {
    {88, 15, 304, 153},  {89, 15, 304, 153},  {90, 15, 304, 4},  {91, 15, 304, 4},
    {104, 15, 302, 231}, {105, 15, 302, 15},  {106, 15, 302, 231}, {107, 15, 302, 7},
    {120, 17, 302, 1},   {121, 17, 302, 9},   {122, 17, 302, 1},  {123, 17, 302, 1},
};

// The disk number of a file from its pair of the disk table, by layout.
template <class P>
uint16_t disk_of(const Routine& R, uint16_t pair) {
    return R.ds_word(uint16_t(pair + 2 * R.ds_word(P::ds::disk_set_index)));
}

// Where the plain drawer will lay the picture at e on the current surface:
// from its header's position (x at +8, row at +10), its width's pixels a
// row, one where the width is below 2 as a signed word (the row's count
// runs out at its first pixel). A host look, through the peek.
template <class P>
pack_room::Laying laying(Far e) {
    using H = Here<P>;
    const uint16_t w = H::peek_word(e.seg, e.off), x = H::peek_word(e.seg, uint16_t(e.off + 8)),
                   y = H::peek_word(e.seg, uint16_t(e.off + 10));
    return pack_room::laying_on_current<P>(H::far_to(P::Rid::gfx_draw_rle_bitmap).seg, P::cs::ctx_current, y, x,
                                           int16_t(w) > 1 ? w : uint16_t(1));
}

}  // namespace ui_picture_detail

// The steps fill the 100 bytes up to the band lines exactly: DX:AX, stored
// in the frame, pushed again from the registers for the entry's look-up; 0
// pushed as XOR AX,AX and PUSH AX; and the last call's words left to
// MOV SP,BP. So the calls return 19h, 25h, 3Eh, 52h and 60h bytes in.
template <class P>
void ui_show_picture_with_palette() {  // 2AA4:0004
    using namespace ui_picture_detail;
    Here<P> R{P::Rid::ui_show_picture_with_palette};
    const Ip asked{uint16_t(R.entry + 0x19)}, loaded{uint16_t(R.entry + 0x25)}, found{uint16_t(R.entry + 0x3E)},
        set{uint16_t(R.entry + 0x52)}, freed{uint16_t(R.entry + 0x60)};
    R.enter(4);
    // The frame; the disk's word (MOV BX, SHL, PUSH) and the name (MOV,
    // PUSH) pushed; the CALL.
    R.block(9);
    R.call_far(asked, P::Rid::front_load_file_or_prompt, P::ds::palette_archive_name, disk_of<P>(R, P::ds::disk_table_a));
    R.block(4, asked);  // ADD SP; the name pushed (MOV, PUSH); the CALL
    R.call_far(loaded, P::Rid::gfx_enter_shape_module, P::ds::palette_archive_name);
    // ADD SP; DX:AX kept in the frame; the name's word (MOV BX, SHL, PUSH)
    // and DX:AX pushed; the CALL.
    R.block(3 + 6, loaded);
    R.set_local(-4, cpu_regs.AX);
    R.set_local(-2, cpu_regs.DX);
    const uint16_t entry_name = R.ds_word(uint16_t(P::ds::palette_names + 2 * R.arg(0)));
    R.call_far(found, P::Rid::res_find_entry, Far{cpu_regs.AX, cpu_regs.DX}, entry_name);
    Far e = dx_ax_far();
    // ADD SP; ADD AX,16; DX:AX pushed; 256 (MOV, PUSH) and 0 (XOR, PUSH)
    // pushed; the CALL.
    R.block(9, found);
    R.call_far(set, P::Rid::gfx_set_dac_block_far, uint16_t(0), DAC_COLOURS, Far{uint16_t(e.off + PALETTE_HEADER), e.seg});
    R.block(4, set);  // ADD SP; the archive pushed; the CALL
    R.call_far(freed, P::Rid::mem_free, pushed_local_far(R, -4));
    R.block(3, freed);  // MOV SP,BP; POP BP; RETF: it drops the free's two words too
    R.leave_ret_far();
}

// The 510 bytes up to the module's start hold CMP word [B100],9 and a JZ
// over a near JMP to the long set; the six short lines and their RETF; the
// twelve long lines and theirs. A line takes 28 bytes (five MOV AX and
// PUSH AX, the CALL, ADD SP,10) except the first of each set, 25: its y is
// loaded once into a register and pushed twice from there. The same bytes
// hold the long set first (a JNZ over the near JMP to the short one), and
// any line of a set may be the one that pushes from a register, so the
// returns and runs inside stand at the entry.
template <class P>
void ui_draw_band_lines() {  // 2AA4:0068
    using namespace ui_picture_detail;
    Here<P> R{P::Rid::ui_draw_band_lines};
    R.block(2);  // CMP, JZ
    auto draw_set = [&](const auto& set) {
        bool first = true;
        for (const Line& l : set) {
            R.block(first ? 10 : 11);  // the pushes and the CALL
            R.call_far(P::Rid::poly_draw_line, l.x1, l.y, l.x2, l.y, l.colour);
            R.block(1);  // ADD SP,10
            first = false;
        }
    };
    if (R.ds_word(P::ds::fight_phase) == PHASE_BANDS_SHORT) {
        draw_set(BANDS_SHORT);
    } else {
        R.block(1);  // the near JMP
        draw_set(BANDS);
    }
    R.block(1);  // the set's RETF
    R.ret_far();
}

// The module's start: nothing to do in this program.
template <class P>
void gfx_video_module_init() {  // 2AA4:0266
    Here<P> R{P::Rid::gfx_video_module_init};
    R.block(1);
    R.ret_far();
}

template <class P>
void ui_load_overlay_picture() {  // 2AA4:0268
    using namespace ui_picture_detail;
    Here<P> R{P::Rid::ui_load_overlay_picture};
    R.enter(SAVE_BLOCK + 4);
    uint16_t save = R.local_addr(-int(SAVE_BLOCK) - 4);
    R.block(5);  // the frame; the flag compared; the jump
    if (R.ds_word(P::ds::view_surface_present) != 0) {
        R.block(1);  // the CALL
        R.call_far(P::Rid::surf_free_view_buffer);
    }
    R.block(8);
    // The disk's word and the name's, each pushed through MOV BX, SHL, PUSH.
    const auto name_word = [&R] {
        return R.ds_word(uint16_t(P::ds::overlay_names + 2 * R.ds_word(P::ds::overlay_number)));
    };
    const uint16_t disk = disk_of<P>(R, P::ds::disk_table_b);
    R.call_far(P::Rid::front_load_file_or_prompt, name_word(), disk);
    R.block(5);  // ADD SP; the name's word (MOV BX, SHL, PUSH); the CALL
    const uint16_t name = name_word();
    R.call_far(P::Rid::res_load_raw3, name);
    R.block(3);  // ADD SP; DX:AX kept in the frame
    R.set_local(-4, cpu_regs.AX);
    R.set_local(-2, cpu_regs.DX);
    R.block(3);  // LEA AX, the save block's PUSH and the CALL
    R.call_far(P::Rid::surf_save_contexts, save);
    R.block(2);  // ADD SP,2; CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(5);  // the entry's name (MOV, PUSH) and the file pushed; the CALL
    R.call_far(P::Rid::res_find_entry, pushed_local_far(R, -4), P::ds::overlay_entry_name);
    R.block(4);  // ADD SP; DX:AX pushed; the CALL
    // The plain drawer trusts the picture's stream and would write wherever
    // the row table and wrapped offsets lead, for ever where the stream
    // never ends: a picture that leaves its file's block before its end
    // byte, or lays a pixel outside the surface's block, is the loaders'
    // damaged-file stop naming the file. The drawer reads no height: the
    // stream alone says how many rows it lays.
    const Far file{Here<P>::peek_word(cpu_regs.SS, R.local_addr(-4)), Here<P>::peek_word(cpu_regs.SS, R.local_addr(-2))};
    if (!pack_room::picture_in_file<P>(file, dx_ax_far(), laying<P>(dx_ax_far()))) {
        pack_room::damaged_stop(R, name);
        return R.leave_ret_far();
    }
    R.call_far(P::Rid::gfx_draw_rle_bitmap, dx_ax_far());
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
    R.call_far(P::Rid::gfx_capture_bitmap, pushed_far_at(R, view.seg, view.off));
    R.block(4);  // ADD SP; the save block's address pushed (LEA, PUSH); the CALL
    R.call_far(P::Rid::surf_restore_contexts, save);
    R.block(4);  // ADD SP,2; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void ui_draw_picture() {  // 2AA4:0320
    Here<P> R{P::Rid::ui_draw_picture};
    R.enter(0);
    R.block(5);  // PUSH BP, MOV BP,SP; the pointer's two words pushed; the CALL
    R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_local_far(R, 6));
    R.block(3);  // ADD SP,4; POP BP; RETF
    R.leave_ret_far();
}
