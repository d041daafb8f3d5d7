// The small routines the dispatcher reaches (see held.h). Included only by
// the CGA program's unit for this module.
#pragma once

#include "game/cga/held.h"
#include "game/common/held_steps.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

template <class P>
void sys_tail_si_leave() {  // finishes the frame it is jumped to from: ADD SP,6; POP SI; leave
    Here<P> R{P::Rid::sys_tail_si_leave};
    R.block(5);
    cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, 6));
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

// 2452:0960, one byte inside the camera blend: its bytes load ES:AX from the
// dword at DS:4689 and clear CF, then join the blend at its z in the frame
// found: the slot records' addresses at [BP-2] and [BP-4], the fraction at
// [BP-12], the eye at [BP-10]; the eye placed, the pitch, the heading and
// the view angle blended as the blend does, and its epilogue.
template <class P>
void cam_blend_slots_tail() {
    Here<P> R{P::Rid::cam_blend_slots_tail};
    R.block(2);
    cpu_regs.AX = R.ds_word(P::ds::cam_blend_tail_dword);
    cpu_regs.ES = R.ds_word(uint16_t(P::ds::cam_blend_tail_dword + 2));
    cpu_regs.CF = 0;
    // Each blend as the blend has it: the fraction, the second record's
    // word and the first's pushed (each record address loaded into BX
    // first) and the CALL, six; ADD SP,6 after it.
    auto lerp = [&](uint16_t off) {  // the record addresses and the fraction read back from the frame
        R.block(6);
        const uint16_t t = R.local(-12);
        const uint16_t second = R.ds_word(uint16_t(R.local(-4) + off));
        const uint16_t first = R.ds_word(uint16_t(R.local(-2) + off));
        R.call_far(P::Rid::m3d_lerp_q14, first, second, t);
        return cpu_regs.AX;
    };
    const uint16_t z = lerp(4);
    R.block(2);  // ADD SP,6; MOV [BP-6],AX
    R.set_local(-6, z);
    R.block(4);  // LEA; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::cam_setup_slot, R.local_addr(-10));
    R.block(1);  // POP CX
    const uint16_t p = lerp(8);
    R.block(2);  // ADD SP,6; PUSH AX
    const uint16_t h = lerp(6);
    R.block(4);  // ADD SP,6; PUSH AX; PUSH CS; CALL
    R.call_far(P::Rid::cam_apply_view, h, p);
    R.block(1);  // ADD SP,4
    const uint16_t a = lerp(0x0A);
    R.block(4);  // ADD SP,6; PUSH AX; PUSH CS; CALL
    R.call_far(P::Rid::cam_set_projection, a);
    R.block(1);  // POP CX
    R.block(3);  // the blend's epilogue: MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// (colour): the BIOS's background and border colour. Eight instructions:
// PUSH BP, MOV BP,SP, MOV AH,0Bh, MOV BX,[BP+6], BX's high byte cleared,
// INT 10h, POP BP, RETF. The 14 bytes up to 0180h leave two for the
// clearing (an AND BX,00FFh would take four), so the INT returns to 017Eh.
template <class P>
void gfx_set_background_cga() {
    Here<P> R{P::Rid::gfx_set_background_cga};
    R.enter(0);
    R.block(6);
    set_hi(cpu_regs.AX, 0x0B);
    cpu_regs.BX = uint16_t(kit_and16(R.arg(0), 0x00FF));
    R.intr(0x10, Ip{0x017E});
    R.block(2, Ip{0x017E});
    R.leave_ret_far();
}

// The entry stubs of the CGA program's own modules: (x) -> the module's worker (x, flag).
// Their bytes fill the room up to the next routine: PUSH BP (1), MOV BP,SP
// (2), XOR AX,AX (2) or MOV AX,1 (3), PUSH AX (1), PUSH [BP+6] (3), PUSH
// CS (1) and the near CALL (3) put each call's return 13 bytes (14 after
// the MOV) past the stub's entry; ADD SP,4, POP BP and RETF end it.
template <class P>
void gfx_shape_module_stub() {  // 342E:0014, up to the worker at 0026h
    held_steps::module_stub<P>(P::Rid::gfx_shape_module_stub, P::Rid::gfx_load_shape_file_cga, 0, Ip{0x0021});
}

template <class P>
void mod_loader_stub() {  // 34B8:0016, up to the worker at 0028h
    held_steps::module_stub<P>(P::Rid::mod_loader_stub, P::Rid::mod_picture_load_flag_cga, 0, Ip{0x0023});
}

template <class P>
void mod_table_loader_on() {  // 3734:0078, a byte short of its sibling at 008Ch
    held_steps::module_stub<P>(P::Rid::mod_table_loader_on, P::Rid::mod_shape_load_flag_cga, 1, Ip{0x0086});
}

template <class P>
void mod_table_loader_off() {  // 3734:008C, up to the worker at 009Eh
    held_steps::module_stub<P>(P::Rid::mod_table_loader_off, P::Rid::mod_shape_load_flag_cga, 0, Ip{0x0099});
}
