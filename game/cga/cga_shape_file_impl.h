// The CGA program's shape file loader (see cga_shape_file.h). Included only
// by the module file that instantiates it.
#pragma once

#include <cstdint>

#include "game/cga/cga_shape_file.h"
#include "game/cga/cga_shapes_room.h"
#include "game/common/held_steps.h"
#include "game/common/modules/shape_file_lookup.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace cga_shape_file_detail {

constexpr uint16_t HEADER = 16;  // an entry's header, before its colour map
// The loader's frame: the copied name (99 characters and its 0) and the
// extension (five characters and its 0); longer texts run on over the frame.
constexpr int NAME_BUF = -100, EXT_BUF = -106;
constexpr uint16_t LOCALS = 106;
constexpr uint16_t TABLE_SCRATCH = 2002, ROWS16_SCRATCH = 1002;  // paragraphs of the temporary blocks
constexpr uint16_t COPY16_ROOM = 1000;  // paragraphs of working room above a 16-colour copy

using shape_file_lookup::null;

// A temporary block of the kind's name and size, the source reworked with it
// as room, then freed.
// The caller charges mem_alloc's pushes; after the last call, its ADD SP.
template <class P>
void rework(Here<P>& R, Far source, uint16_t block_name, uint16_t paragraphs, typename P::Rid worker) {
    R.call_far(P::Rid::mem_alloc, block_name, paragraphs);
    R.block(8);  // ADD SP; t stored; the source and t pushed; the CALL
    const Far t = dx_ax_far();
    R.call_far(worker, source, t);
    R.block(4);  // ADD SP; t pushed; the CALL
    R.call_far(P::Rid::mem_free, t);
    R.block(1);
}

// The conversions' shared steps: the dither tables from the colour-map entry
// when the archive has one, the copy's block of n paragraphs (and the room)
// with its size in bytes at +0, the copy, the block cut back to n where room
// was given, the source freed and the copy moved down over it. The DOS code
// sizes the block from 16-bit products alone: the copy is walked first
// (without cycles), and an archive that reads outside its own block stops
// the game as a damaged file before anything is written. The block is
// always n (+ the room) paragraphs; a copy that would write past it stops
// the game as a damaged file, naming it, once the block is taken. Where
// room was given the block is cut back to n whatever the finished copy's
// size, and the move down takes n paragraphs: a copy longer than n loses
// its tail, as in the DOS code.
template <class P>
void convert(Here<P>& R, uint16_t map_name, typename P::Rid build, typename P::Rid size, uint16_t room,
             typename P::Rid copy) {
    R.enter(0);
    R.block(4);
    // The name and the archive are pushed from their argument words at each
    // call, the archive's segment word first; the walk looks through the peek.
    const auto name = [&R] { return R.arg(0); };
    const auto source = [&R] { return pushed_far_at(R, cpu_regs.SS, R.arg_off(1)); };
    const Far walked{Here<P>::peek_word(cpu_regs.SS, R.arg_off(1)), Here<P>::peek_word(cpu_regs.SS, R.arg_off(2))};
    const shape_convert_room::Plan plan = cga_shapes_room::plan<P>(walked, Far{0, 0}, room != 0);
    if (!plan.inside) {
        R.block(3);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, name());
        return R.leave_ret_far();
    }
    R.block(3);  // the entry's name (MOV, PUSH) and the source pushed; the CALL
    R.call_far(P::Rid::res_find_entry_opt, source(), map_name);
    R.block(4);  // ADD SP; DX:AX tested; the jump
    const Far e = dx_ax_far();
    if (!null(e)) {
        R.block(4);  // ADD AX,16; DX:AX pushed; the CALL
        R.call_far(build, Far{uint16_t(e.off + HEADER), e.seg});
        R.block(1);  // ADD SP
    }
    R.block(3);  // the source pushed; the CALL
    R.call_far(size, source());
    const uint16_t n = cpu_regs.AX;
    const uint16_t whole = shape_convert_room::paragraphs_for(plan.reach);
    const bool count_holds = whole <= uint16_t(n + room);
    // ADD SP; n kept (MOV SI,AX; and the room added, ADD AX); it and the
    // name pushed; the CALL.
    R.block(room != 0 ? 6 : 5);
    R.call_far(P::Rid::mem_alloc, name(), uint16_t(n + room));
    if (!count_holds) {
        R.block(3);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, name());
        return R.leave_ret_far();
    }
    // ADD SP; b stored; n x 16 as two words (MOV, MOV CL, SHL; MOV, MOV
    // CL, SHR) stored through ES:BX (LES, two MOVs); both pointers pushed;
    // the CALL.
    R.block(17);
    const Far b = dx_ax_far();
    R.set_word_at(b.seg, b.off, uint16_t(n << 4));
    R.set_word_at(b.seg, uint16_t(b.off + 2), uint16_t(n >> 12));
    R.call_far(copy, source(), b);
    if (room != 0) {
        R.block(5);  // ADD SP; n and b pushed; the CALL
        R.call_far(P::Rid::mem_shrink, b, n);
    }
    R.block(4);  // ADD SP; the source pushed; the CALL
    R.call_far(P::Rid::mem_free, source());
    R.block(4);  // ADD SP; b pushed; the CALL
    R.call_far(P::Rid::mem_free_from, b);
    R.block(3);  // ADD SP,4; POP BP; RETF
    R.leave_ret_far();
}

}  // namespace cga_shape_file_detail

// 342E:0000 (name): the loader with a missing file stopping the game; the
// module's other entry stub, with 0, is among the held routines. Its bytes
// are that stub's with MOV AX,1: the call returns at 000Eh.
template <class P>
void gfx_enter_shape_module_cga() {
    held_steps::module_stub<P>(P::Rid::gfx_enter_shape_module_cga, P::Rid::gfx_load_shape_file_cga, 1, Ip{0x000E});
}

// 342E:0026 (name, missing-file flag): a kept block of the name, or the file
// loaded by the kind its extension chooses and, for the 16- and 256-colour
// kinds, its CGA copy. A name without extension asks the kept blocks under
// every listed extension first, then the disk; the last one stays when no
// file is found.
template <class P>
void gfx_load_shape_file_cga() {
    using namespace cga_shape_file_detail;
    Here<P> R{P::Rid::gfx_load_shape_file_cga};
    // The frame, then SI and DI saved below it: the lookup keeps the name's
    // end and the list's index there.
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6);
    const uint16_t buffer = R.local_addr(NAME_BUF), ext = R.local_addr(EXT_BUF);
    // Every way out ends in POP DI; POP SI; MOV SP,BP; POP BP; RETF.
    auto leave = [&] {
        R.block(5);
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    if (shape_file_lookup::find(R, buffer, ext, R.arg(0), P::ds::shape_extension_list)) return leave();
    // The kind: its load, the rework before the conversion, the conversion.
    enum class Rework { none, rows256, table16, rows16 };
    typename P::Rid load = P::Rid::res_load_raw, conversion = P::Rid::gfx_convert_shapes256_cga;
    Rework rework_kind = Rework::none;
    bool converted = true;
    // Each test charges its pushes, the CALL, the ADD SP, OR AX,AX and the
    // jump itself (shape_file_lookup::extension_is).
    auto is = [&](uint16_t text) { return shape_file_lookup::extension_is(R, ext, text); };
    if (is(P::ds::shape_ext_rows256)) {
        load = P::Rid::res_load_packed_opt, rework_kind = Rework::rows256;
    } else if (is(P::ds::shape_ext_packed256)) {
        load = P::Rid::res_load_packed_opt;
    } else if (is(P::ds::shape_ext_raw256)) {
    } else if (is(P::ds::shape_ext_table16)) {
        load = P::Rid::res_load_packed_opt, rework_kind = Rework::table16, conversion = P::Rid::gfx_convert_shapes16_cga;
    } else if (is(P::ds::shape_ext_rows16)) {
        load = P::Rid::res_load_packed_opt, rework_kind = Rework::rows16, conversion = P::Rid::gfx_convert_shapes16_cga;
    } else if (is(P::ds::shape_ext_raw16)) {
        conversion = P::Rid::gfx_convert_shapes16_cga;
    } else {
        converted = false;
    }
    R.block(4);  // the flag and the buffer (LEA, PUSH) pushed; the CALL
    R.call_far(load, buffer, R.arg(1));
    R.block(6);  // ADD SP; DX:AX stored; its test and the jump
    const Far source = dx_ax_far();
    if (null(source) || !converted) return leave();
    switch (rework_kind) {
    case Rework::rows256:
        R.block(3);  // the source pushed; the CALL
        R.call_far(P::Rid::mod_shape_table_max_paragraphs, source);
        R.block(5);  // ADD SP; AX and the name (MOV, PUSH) pushed; the CALL
        rework(R, source, P::ds::shape_rows256_work_name, cpu_regs.AX, P::Rid::surf_shape_table_to_rows);
        break;
    case Rework::table16:
        R.block(5);  // both words pushed (MOV, PUSH each); the CALL
        rework(R, source, P::ds::shape_table16_scratch_name, TABLE_SCRATCH, P::Rid::surf_shape_table_convert);
        break;
    case Rework::rows16:
        R.block(5);
        rework(R, source, P::ds::shape_rows16_work_name, ROWS16_SCRATCH, P::Rid::surf_shape_table_to_rows);
        break;
    case Rework::none:
        break;
    }
    // The source's two words and the buffer's address pushed (LEA, PUSH),
    // and the conversion, in this segment: PUSH CS and a near CALL; then
    // ADD SP,6.
    R.block(6);
    R.call_far(conversion, buffer, source);
    R.block(1);
    leave();
}

// 342E:0310 (name, archive): the copy of a 16-colour archive of bit planes,
// allocated with working room and cut back to its size.
template <class P>
void gfx_convert_shapes16_cga() {
    using namespace cga_shape_file_detail;
    Here<P> R{P::Rid::gfx_convert_shapes16_cga};
    convert(R, P::ds::shape_map16_entry_name, P::Rid::gfx_build_dither16_cga, P::Rid::gfx_shapes16_paragraphs_cga,
            COPY16_ROOM, P::Rid::surf_shapes16_to_cga);
}

// 342E:03CA (name, archive): the copy of a 256-colour archive, allocated at
// its size.
template <class P>
void gfx_convert_shapes256_cga() {
    using namespace cga_shape_file_detail;
    Here<P> R{P::Rid::gfx_convert_shapes256_cga};
    convert(R, P::ds::shape_map256_entry_name, P::Rid::gfx_build_dither256_cga, P::Rid::gfx_shapes256_paragraphs_cga,
            0, P::Rid::surf_shapes256_to_cga);
}
