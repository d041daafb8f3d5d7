// The shared routines the dispatcher reaches (see held_bodies.h). Included
// only by each program's unit for this module.
// Kept in game/common itself beside held_bodies.h.
#pragma once

#include "game/common/geometry/geo_fixmul.h"
#include "game/common/held_bodies.h"
#include "game/common/held_steps.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

// (p, factor): the word at DS:p becomes its Q14 product with factor; AX the
// product, BX = p, DX as geo_fixmul leaves it. The sixteen bytes up to the
// return offset 15E6 hold six instructions: PUSH BP, MOV BP,SP, the push
// of the factor, BX = p, the push of the word, the far call; then ADD
// SP,4, BX = p, the store, POP BP, RETF.
template <class P>
void fight_scale_word() {
    Here<P> R{P::Rid::fight_scale_word};
    R.enter(0);
    R.block(6);
    const uint16_t factor = R.arg(1);  // PUSH [BP+8]
    cpu_regs.BX = R.arg(0);            // MOV BX,[BP+6]; PUSH [BX]
    const uint16_t word = R.ds_word(cpu_regs.BX);
    fixmul(R, word, factor, Ip{0x15E6});
    R.block(5, Ip{0x15E6});
    held_steps::args_removed_flags();
    cpu_regs.BX = R.arg(0);  // loaded again for the store
    R.set_ds_word(cpu_regs.BX, cpu_regs.AX);
    R.leave_ret_far();
}

// The fight's exit handler: the control module's shutdown, then the scene's
// models released; each run after a call stands at its return.
template <class P>
void fight_exit_cleanup() {
    Here<P> R{P::Rid::fight_exit_cleanup};
    R.block(1);
    R.call_far(Ip{0x3FF5}, P::Rid::ctl_shutdown);
    R.block(1, Ip{0x3FF5});
    R.call_far(Ip{0x3FFA}, P::Rid::scene_free_models);
    R.block(1, Ip{0x3FFA});
    R.ret_far();
}

// (i, value) handed on to ctl_set_computer; its result returned. The
// fourteen bytes up to the return offset 4872 are PUSH BP, MOV BP,SP, the
// two pushes and the far call; then ADD SP,4, POP BP, RETF.
template <class P>
void fight_set_computer_far() {
    Here<P> R{P::Rid::fight_set_computer_far};
    R.enter(0);
    R.block(5);
    const uint16_t value = R.arg(1);  // pushed first
    const uint16_t i = R.arg(0);
    R.call_far(Ip{0x4872}, P::Rid::ctl_set_computer, i, value);
    R.block(3, Ip{0x4872});
    held_steps::args_removed_flags();
    R.leave_ret_far();
}

// POP DI; POP SI; POP BP; RETF: the common exit of the routines that jump to it.
template <class P>
void sys_tail_di_si_bp() {
    Here<P> R{P::Rid::sys_tail_di_si_bp};
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI, Reg::BP);
    R.ret_far();
}

// The common exit of the rectangle fill.
template <class P>
void gfx_tail_drop12() {
    held_steps::drop12_tail(Here<P>{P::Rid::gfx_tail_drop12});
}

// The common exit of the XOR rectangle fill: the same instructions.
template <class P>
void sys_tail_drop12() {
    held_steps::drop12_tail(Here<P>{P::Rid::sys_tail_drop12});
}

// (x, y): the current text state's cursor; ES the text state, AX = y.
// Nine instructions: PUSH BP, MOV BP,SP, ES loaded, x loaded and stored, y
// loaded into AX and stored, POP BP, RETF.
template <class P>
void gfx_set_text_cursor() {
    constexpr uint16_t CURSOR_X = 0x0008, CURSOR_Y = 0x000A;  // words of the text state
    Here<P> R{P::Rid::gfx_set_text_cursor};
    R.enter(0);
    R.block(9);
    cpu_regs.ES = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(cpu_regs.ES, CURSOR_X, R.arg(0));
    cpu_regs.AX = R.arg(1);
    R.set_word_at(cpu_regs.ES, CURSOR_Y, cpu_regs.AX);
    R.leave_ret_far();
}

// The run-time library's common return after a DOS call, in the frame of the
// routine that made it: after an error (CF) the error is mapped and DX:AX
// is -1; then MOV SP,BP; POP BP; RETF. The blocks: the JNC, the CALL, the
// two loads at its return offset, the three of the frame's end.
template <class P>
void rtl_dos_error_return() {
    Here<P> R{P::Rid::rtl_dos_error_return};
    R.block(1);
    if (cpu_regs.CF) {
        R.block(1);
        const Ip mapped{uint16_t(R.entry + 5)};
        R.call_near(mapped, P::Rid::rtl_map_dos_error);
        R.block(2, mapped);
        cpu_regs.AX = cpu_regs.DX = 0xFFFF;
    }
    R.block(3);
    R.leave_ret_far();
}

// The run-time library's DOS-error mapper, near-called by the common return
// above with the error code in AX. Its caller relies only on its return (the
// result is FFFF:FFFF whatever it maps), and no more of it is known: it
// returns at once.
template <class P>
void rtl_map_dos_error() {
    Here<P> R{P::Rid::rtl_map_dos_error};
    R.block(1);
    R.ret_near();
}

// (p): the heap block before p marked free (bit 0 of the byte at DS:p-2),
// nothing when p is 0; BX = p, the flags of the OR or of testing p. PUSH
// BP, MOV BP,SP, BX = p, the test and its jump; the OR where p is not 0;
// POP BP, RETF on both ways out.
template <class P>
void rtl_free() {
    Here<P> R{P::Rid::rtl_free};
    R.enter(0);
    R.block(5);
    cpu_regs.BX = R.arg(0);
    kit_or16(cpu_regs.BX, cpu_regs.BX);
    if (cpu_regs.BX != 0) {
        R.block(1);
        const uint16_t at = uint16_t(cpu_regs.BX - 2);
        R.set_ds_byte(at, uint8_t(kit_or8(R.ds_byte(at), 1)));
    }
    R.block(2);
    R.leave_ret_far();
}
