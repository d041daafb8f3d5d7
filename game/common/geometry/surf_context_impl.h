// Drawing contexts and the video mode (see surf_context.h). Included only
// by the file of each program that instantiates them.
#pragma once

#include "game/common/geometry/draw_context.h"
#include "game/common/geometry/surf_context.h"
#include "game/kit/routine.h"

namespace surf_context_detail {

constexpr uint16_t BOTH_WORDS = 2 * draw_ctx::WORDS;  // the current context and the screen's
constexpr uint16_t BIOS_DATA = 0x0040, EQUIPMENT_BYTE = 0x0010;
constexpr uint8_t MONOCHROME = 0x30;  // both video bits of the equipment byte
constexpr uint16_t READ_MODE = 0x0F00, SET_BORDER = 0x0B00;

// CX words from src:SI to ES:DI upward; DS, SI, DI and BP are kept, AX holds
// the code segment, CX ends 0.
template <class P>
void copy_words(Here<P>& R, uint16_t src, uint16_t words) {
    cpu_regs.DF = 0;
    cpu_regs.AX = R.cs;
    cpu_regs.CX = words;
    R.rep_movsw(src);
}

// The selection's steps, for its entry and for code that runs on into it.
template <class P>
void select_steps(Here<P>& R) {
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; PUSH DS; PUSH SI; PUSH DI; MOV SI,[BP+6];
    // MOV DS,[BP+8]; MOV AX,CS; MOV ES,AX; MOV DI,current; CLD; MOV CX,15;
    // REP MOVSW: with the five of the way out they fill the 30 bytes up to
    // the screen's selection.
    R.block(13);
    Far from = R.arg_far(0);
    cpu_regs.DS = from.seg, cpu_regs.SI = from.off;
    cpu_regs.ES = R.cs, cpu_regs.DI = P::cs::ctx_current;
    copy_words(R, from.seg, draw_ctx::WORDS);
    R.block(5);  // POP DI; POP SI; POP DS; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace surf_context_detail

template <class P>
void surf_select_context() {
    Here<P> R{P::Rid::surf_select_context};
    surf_context_detail::select_steps(R);
}

// Its 18 bytes, with the pad before the next even entry, hold a BP frame:
// PUSH BP, MOV BP,SP, the default context's far address pushed (PUSH CS;
// MOV AX and PUSH AX), PUSH CS and the near CALL, returning 0Ch in; ADD
// SP,4, POP BP and RETF.
template <class P>
void surf_select_screen() {
    Here<P> R{P::Rid::surf_select_screen};
    const Ip selected{uint16_t(R.entry + 0x0C)};
    R.enter(0);
    R.block(2 + 5);
    R.call_far(selected, P::Rid::surf_select_context, Far{P::cs::ctx_default, R.cs});
    R.block(3, selected);
    R.leave_ret_far();
}

// (block): both contexts into DS:block. BP, SI, DI and DS are kept; ES
// comes back equal to DS, AX the code segment, CX 0, DF clear. Nineteen
// instructions: PUSH BP, MOV BP,SP and the three pushes; ES from DS (two,
// as no move goes from one segment register to another), DI from the
// argument, SI, DS from CS through AX (two), CLD, MOV CX and REP MOVSW;
// the three pops, POP BP and RETF.
template <class P>
void surf_save_contexts() {
    Here<P> R{P::Rid::surf_save_contexts};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    R.block(14);
    cpu_regs.ES = cpu_regs.DS, cpu_regs.DI = R.arg(0);
    cpu_regs.SI = P::cs::ctx_current;
    surf_context_detail::copy_words(R, R.cs, surf_context_detail::BOTH_WORDS);
    R.block(5);
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// (block): both contexts back from DS:block. BP, SI, DI and DS are kept;
// ES and AX come back the code segment, CX 0, DF clear. Seventeen
// instructions: PUSH BP, MOV BP,SP and the three pushes; SI from the
// argument, ES from CS through AX (two), DI, CLD, MOV CX and REP MOVSW;
// the three pops, POP BP and RETF.
template <class P>
void surf_restore_contexts() {
    Here<P> R{P::Rid::surf_restore_contexts};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    R.block(12);
    cpu_regs.SI = R.arg(0);
    cpu_regs.ES = R.cs, cpu_regs.DI = P::cs::ctx_current;
    surf_context_detail::copy_words(R, cpu_regs.DS, surf_context_detail::BOTH_WORDS);
    R.block(5);
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Keeps the video mode and the equipment byte once and registers their
// restore; ES and AX are left at the BIOS data segment with AL the byte.
template <class P>
void gfx_save_video_mode() {
    using namespace surf_context_detail;
    Here<P> R{P::Rid::gfx_save_video_mode};
    R.block(2);  // the test of the saved mode and its jump
    if (R.ds_byte(P::ds::gfx_saved_video_mode) != 0) return R.block(1), R.ret_far();
    R.block(3);
    cpu_regs.AX = READ_MODE;
    R.intr(0x10);
    R.set_ds_byte(P::ds::gfx_saved_video_mode, lo(cpu_regs.AX));
    // The equipment byte read through ES and kept (four); the restore's far
    // address pushed (PUSH CS, MOV AX and PUSH AX), PUSH CS and the near call.
    R.block(4 + 5);
    cpu_regs.AX = BIOS_DATA;
    cpu_regs.ES = cpu_regs.AX;
    set_lo(cpu_regs.AX, R.byte_at(BIOS_DATA, EQUIPMENT_BYTE));
    R.set_ds_byte(P::ds::gfx_saved_equipment, lo(cpu_regs.AX));
    R.call_far(P::Rid::sys_add_exit_handler, R.far_to(P::Rid::gfx_restore_video_mode));
    R.block(2);  // ADD SP,4; RETF
    R.ret_far();
}

// Puts the equipment byte back around the mode set, clears a monochrome
// screen, and sets the border colour with AL still the byte's display bits.
// Its steps in their MOV forms fill the 56 bytes to the next routine: the
// mode set's INT 10h returns 13h bytes in, the clear's near call 2Dh in,
// the JNE past it lands on MOV AH,0Bh 30h in, and the border's INT 10h
// returns to the RETF 37h in.
template <class P>
void gfx_restore_video_mode() {
    using namespace surf_context_detail;
    Here<P> R{P::Rid::gfx_restore_video_mode};
    const Ip mode_set{uint16_t(R.entry + 0x13)}, cleared{uint16_t(R.entry + 0x2D)},
        border{uint16_t(R.entry + 0x30)}, retf{uint16_t(R.entry + 0x37)};
    R.block(7);  // MOV AX,40h; MOV ES,AX; MOV AL; the byte stored; MOV AL, the mode; MOV AH,0; INT 10h
    cpu_regs.AX = BIOS_DATA;
    cpu_regs.ES = cpu_regs.AX;
    R.set_byte_at(BIOS_DATA, EQUIPMENT_BYTE, R.ds_byte(P::ds::gfx_saved_equipment));
    cpu_regs.AX = R.ds_byte(P::ds::gfx_saved_video_mode);
    R.intr(0x10, mode_set);
    R.block(7, mode_set);  // MOV AX,40h; MOV ES,AX; MOV AL; the byte stored; AND AL,30h; CMP; JNE
    cpu_regs.AX = BIOS_DATA;
    cpu_regs.ES = cpu_regs.AX;
    uint8_t equipment = R.ds_byte(P::ds::gfx_saved_equipment);
    R.set_byte_at(BIOS_DATA, EQUIPMENT_BYTE, equipment);
    set_lo(cpu_regs.AX, uint8_t(equipment & MONOCHROME));
    if (lo(cpu_regs.AX) == MONOCHROME) {
        R.block(4);  // the word 0 moved and pushed; PUSH CS; CALL
        R.call_far(cleared, P::Rid::gfx_clear_screen, uint16_t(0));
        R.block(1, cleared);  // ADD SP,2
    }
    R.block(3, border);  // MOV AH,0Bh; MOV BX,0; INT 10h
    set_hi(cpu_regs.AX, hi(SET_BORDER));
    cpu_regs.BX = 0;
    R.intr(0x10, retf);
    R.block(1, retf);
    R.ret_far();
}
