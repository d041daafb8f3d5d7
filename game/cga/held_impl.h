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

template <class P>
void gfx_set_background_cga() {  // (colour): the BIOS's background and border colour
    Here<P> R{P::Rid::gfx_set_background_cga};
    R.enter(0);
    R.block(4);
    set_hi(cpu_regs.AX, 0x0B);
    cpu_regs.BX = uint16_t(R.arg(0) & 0x00FF);
    R.intr(0x10);
    R.block(1);
    R.leave_ret_far();
}

// The entry stubs of the CGA program's own modules: (x) -> the module's worker (x, flag).
template <class P>
void gfx_shape_module_stub() {
    held_steps::module_stub<P>(P::Rid::gfx_shape_module_stub, P::Rid::gfx_load_shape_file_cga, 0);
}

template <class P>
void mod_loader_stub() {
    held_steps::module_stub<P>(P::Rid::mod_loader_stub, P::Rid::mod_picture_load_flag_cga, 0);
}

template <class P>
void mod_table_loader_on() {
    held_steps::module_stub<P>(P::Rid::mod_table_loader_on, P::Rid::mod_shape_load_flag_cga, 1);
}

template <class P>
void mod_table_loader_off() {
    held_steps::module_stub<P>(P::Rid::mod_table_loader_off, P::Rid::mod_shape_load_flag_cga, 0);
}
