// The routines the Tandy program's dispatcher holds (see rt_held.h).
// Included only by the program's module file.
#pragma once

#include "game/common/held_steps.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"
#include "game/tandy/rt_held.h"

namespace rt_held_detail {

constexpr uint8_t SECOND_STICK = 0x02;

}  // namespace rt_held_detail

template <class P>
void sys_return_8_tandy() {
    Here<P> R{P::Rid::sys_return_8_tandy};
    // PUSH BP; MOV BP,SP; MOV AX,8; POP BP; RETF: the eight bytes up to the
    // next entry hold no shorter form.
    R.block(5);
    R.enter(0);
    cpu_regs.AX = 8;
    R.leave_ret_far();
}

// Continuation of the line clipper: AX = 0, DI, SI and the frame given back.
// Six instructions: XOR AX,AX, POP DI, POP SI, MOV SP,BP, POP BP, RETF.
template <class P>
void geo_clip_return_zero_tandy() {
    Here<P> R{P::Rid::geo_clip_return_zero_tandy};
    R.block(6);
    R.zero_ax();
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Continuation of the sine's quadrant 3: minus the table's word at 256 - AX.
template <class P>
void geo_negated_entry_tandy() {
    Here<P> R{P::Rid::geo_negated_entry_tandy};
    // MOV BX,100h; SUB BX,AX; SHL BX,1; MOV AX,[BX+table]; NEG AX; POP BP; RETF
    R.block(7);
    cpu_regs.BX = uint16_t(kit_shl1_16(uint16_t(0x100 - cpu_regs.AX)));
    cpu_regs.AX = uint16_t(kit_neg16(R.ds_word(uint16_t(P::ds::geo_sine_table + cpu_regs.BX))));
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// Only the second joystick stays selected.
template <class P>
void mod_joy_select_second() {
    using namespace rt_held_detail;
    Here<P> R{P::Rid::mod_joy_select_second};
    R.block(2);
    R.set_ds_byte(P::ds::joy_enabled, uint8_t(kit_and8(R.ds_byte(P::ds::joy_enabled), SECOND_STICK)));
    R.ret_far();
}

// The entry stubs of the Tandy program's own modules: (x) -> the module's body (x, flag),
// each call returning to the stub's own return offset.
template <class P>
void gfx_shape_module_entry_tandy() {
    held_steps::module_stub<P>(P::Rid::gfx_shape_module_entry_tandy, P::Rid::gfx_shape_module_body_tandy, 0, Ip{0x0027});
}

template <class P>
void mod_load_rle_picture_opt() {
    held_steps::module_stub<P>(P::Rid::mod_load_rle_picture_opt, P::Rid::mod_picture_module_body, 0, Ip{0x0023});
}

template <class P>
void mod_load_resource() {
    held_steps::module_stub<P>(P::Rid::mod_load_resource, P::Rid::mod_shape_screen_body, 1, Ip{0x0080});
}

template <class P>
void mod_load_resource_opt() {
    held_steps::module_stub<P>(P::Rid::mod_load_resource_opt, P::Rid::mod_shape_screen_body, 0, Ip{0x0093});
}
