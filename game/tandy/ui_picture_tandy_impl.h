// The Tandy program's picture module (see ui_picture_tandy.h). Included only
// by the module file that instantiates it.
#pragma once

#include <cstdint>

#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/tandy/ui_picture_tandy.h"

namespace ui_picture_tandy_detail {

constexpr uint16_t SAVE_BLOCK = 60;  // bytes of the drawing contexts' save block
constexpr uint16_t PHASE_BANDS_SHORT = 9;
constexpr uint16_t RESERVE = 0x0400;  // paragraphs taken off the arena

struct Line {
    uint16_t y, x1, x2, colour;
};
constexpr Line BANDS_SHORT[] = {
    {141, 86, 233, 4}, {142, 86, 233, 4}, {150, 86, 233, 15}, {151, 86, 233, 15}, {158, 86, 233, 1}, {159, 86, 233, 1},
};
constexpr Line BANDS[] = {
    {88, 15, 304, 0xCCCC},  {89, 15, 304, 0xCCCC},  {90, 15, 304, 0x4444},  {91, 15, 304, 0x4444},
    {104, 15, 302, 0x7777}, {105, 15, 302, 0xFFFF}, {106, 15, 302, 0x7777}, {107, 15, 302, 0x8888},
    {120, 17, 302, 0x1111}, {121, 17, 302, 0x9999}, {122, 17, 302, 0x1111}, {123, 17, 302, 0x1111},
};

// Where the plain drawer will lay the picture at e on the current surface:
// from its header's position (x at +8, halved to its byte column as a
// signed word, row at +10), the header's bytes a row to each row, or one
// where that word less one is below 0 as a signed word (the row's count
// runs out at its first byte). Looked at through the host's peek.
template <class P>
pack_room::Laying laying(Far e) {
    using H = Here<P>;
    const uint16_t n = H::peek_word(e.seg, e.off), x = H::peek_word(e.seg, uint16_t(e.off + 8)),
                   y = H::peek_word(e.seg, uint16_t(e.off + 10));
    return pack_room::laying_on_current<P>(H::far_to(P::Rid::gfx_draw_rle_bitmap_tandy).seg, P::cs::ctx_current, y,
                                           uint16_t(int16_t(x) >> 1), int16_t(n - 1) >= 0 ? n : uint16_t(1));
}

}  // namespace ui_picture_tandy_detail

template <class P>
void ui_draw_band_lines_tandy() {  // 2AA4:0006
    using namespace ui_picture_tandy_detail;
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
void ui_reserve_memory_tandy() {  // 2AA4:0204
    Here<P> R{P::Rid::ui_reserve_memory_tandy};
    // MOV AX,400h, PUSH AX, the CALL FAR; ADD SP,2, RETF: 13 of the 14
    // bytes to the next entry, with the pad (no other release fits them),
    // so the call returns to 020D.
    R.block(3);
    R.call_far(Ip{0x020D}, P::Rid::mem_init_reserve, ui_picture_tandy_detail::RESERVE);
    R.block(2, Ip{0x020D});
    R.ret_far();
}

template <class P>
void ui_load_overlay_picture_tandy() {  // 2AA4:0212
    using namespace ui_picture_tandy_detail;
    Here<P> R{P::Rid::ui_load_overlay_picture};
    R.enter(SAVE_BLOCK + 4);
    const uint16_t save = R.local_addr(-int(SAVE_BLOCK) - 4);
    R.block(5);  // the frame; the flag compared; the jump
    if (R.ds_word(P::ds::view_surface_present) != 0) {
        R.block(1);  // the CALL
        R.call_far(P::Rid::surf_free_view_buffer);
    }
    // The name's word of its table, indexed by the overlay's number, and the
    // disk's, each looked up where it is pushed (MOV BX, SHL, PUSH), the
    // disk's first as the last argument.
    const auto table_word = [&](uint16_t table, uint16_t index) {
        return R.ds_word(uint16_t(table + 2 * R.ds_word(index)));
    };
    R.block(8);
    const uint16_t disk = table_word(P::ds::disk_table_b, P::ds::disk_set_index);
    R.call_far(P::Rid::front_load_file_or_prompt, table_word(P::ds::overlay_names, P::ds::overlay_number), disk);
    R.block(5);  // ADD SP; the name's word (MOV BX, SHL, PUSH); the CALL
    R.call_far(P::Rid::mod_picture_entry_tandy, table_word(P::ds::overlay_names, P::ds::overlay_number));
    R.block(3);  // ADD SP; DX:AX kept in the frame
    R.set_local(-4, cpu_regs.AX);
    R.set_local(-2, cpu_regs.DX);
    R.block(3);  // LEA AX, the save block's PUSH and the CALL
    R.call_far(P::Rid::surf_save_contexts, save);
    R.block(2);  // its argument removed, the next CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(5);  // the entry's name (MOV, PUSH) and the file pushed; the CALL
    R.call_far(P::Rid::res_find_entry, pushed_local_far(R, -4), P::ds::overlay_entry_name);
    R.block(4);  // ADD SP; DX:AX pushed; the CALL
    // The drawer trusts the packed stream; the packer writes a good one but
    // lets an entry's bytes run round their segment over the entry's start
    // and the one before it. A picture that leaves the packed file's block
    // before its end byte, or lays a byte outside the surface's block, is
    // the loaders' damaged-file stop naming the file. The drawer reads no
    // rows count: the stream alone says how many rows it lays.
    const Far file{Here<P>::peek_word(cpu_regs.SS, R.local_addr(-4)), Here<P>::peek_word(cpu_regs.SS, R.local_addr(-2))};
    if (!pack_room::picture_in_file<P>(file, dx_ax_far(), laying<P>(dx_ax_far()))) {
        const uint16_t name = Here<P>::peek_word(
            P::dgroup, uint16_t(P::ds::overlay_names + 2 * Here<P>::peek_word(P::dgroup, P::ds::overlay_number)));
        pack_room::damaged_stop(R, name);
        return R.leave_ret_far();
    }
    R.call_far(P::Rid::gfx_draw_rle_bitmap_tandy, dx_ax_far());
    R.block(4);  // ADD SP; the file pushed; the CALL
    R.call_far(P::Rid::mem_free, pushed_local_far(R, -4));
    R.block(4);  // ADD SP; 0 pushed (XOR, PUSH); the CALL
    R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
    R.block(2);  // its argument removed, the next CALL
    R.call_far(P::Rid::surf_create_view_buffer);
    R.block(6);
    R.set_ds_word(P::ds::draw3d_overlay_picture, 1);
    // LES BX,[view_buffer]; the bitmap's far pointer there pushed, its
    // segment word first.
    const Far view = R.ds_far(P::ds::view_buffer);
    R.call_far(P::Rid::gfx_grab_bitmap_tandy, pushed_far_at(R, view.seg, view.off));
    R.block(4);  // ADD SP; the save block's address pushed (LEA, PUSH); the CALL
    R.call_far(P::Rid::surf_restore_contexts, save);
    R.block(4);  // ADD SP,2; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void ui_draw_picture_tandy() {  // 2AA4:02CA
    Here<P> R{P::Rid::ui_draw_picture};
    // PUSH BP, MOV BP,SP, the pointer's two PUSHes (its segment word
    // first), the CALL; ADD SP,4, POP BP, RETF.
    R.enter(0);
    R.block(5);
    R.call_far(P::Rid::gfx_draw_rle_bitmap_tandy, pushed_arg_far(R, 0));
    R.block(3);
    R.leave_ret_far();
}
