// The small routines the dispatcher reaches (see held.h). Included only by
// the CGA program's unit for this module.
#pragma once

#include "game/cga/held.h"
#include "game/kit/routine.h"

namespace held_detail {

// ADD SP,n with its flags, as the tails leave them.
inline void add_sp(uint16_t n) { cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, n)); }
// The flags of the ADD SP,4 that removed a call's two argument words.
inline void args_removed_flags() { kit_add16(uint16_t(cpu_regs.SP - 4), 4); }

// IMUL r/m16: DX:AX = AX x v, signed; CF = OF = the product does not fit AX,
// ZF and SF from AX, PF and AF kept.
inline void imul16(uint16_t v) {
    int32_t p = int32_t(int16_t(cpu_regs.AX)) * int16_t(v);
    cpu_regs.AX = uint16_t(p);
    cpu_regs.DX = uint16_t(uint32_t(p) >> 16);
    cpu_regs.CF = cpu_regs.OF = uint8_t(p != int32_t(int16_t(cpu_regs.AX)));
    cpu_regs.ZF = uint8_t(cpu_regs.AX == 0);
    cpu_regs.SF = uint8_t(cpu_regs.AX >> 15);
}

// A module's entry stub: (x) -> the module's worker (x, flag); its AX is the result.
template <class P>
void module_stub(typename P::Rid self, typename P::Rid worker, uint16_t flag) {
    Here<P> R{self};
    R.enter(0);
    R.block(4);
    if (flag) cpu_regs.AX = flag;
    else R.zero_ax();
    R.call_far(worker, R.arg(0), flag);
    R.block(1);
    args_removed_flags();
    R.leave_ret_far();
}

// DX:AX = scale x v, divided by d (the DIV at `div_at`).
template <class P>
void scale_ratio(typename P::Rid self, uint16_t scale, Ip div_at) {
    Here<P> R{self};
    R.enter(0);
    R.block(5);
    cpu_regs.AX = R.ds_word(scale);
    R.mul16(R.arg(0));
    R.div16(R.arg(1), div_at);
    R.leave_ret_far();
}

// ADD SP,12; POP DI; POP SI; POP BP; RETF.
inline void drop12_tail(const Routine& R) {
    R.block(5);
    add_sp(12);
    R.pop_regs(Reg::DI, Reg::SI, Reg::BP);
    R.ret_far();
}

}  // namespace held_detail

template <class P>
void fight_scale_word() {  // (p, factor): word DS:p scaled in place by the Q14 factor
    Here<P> R{P::Rid::fight_scale_word};
    R.enter(0);
    R.block(5);
    const uint16_t p = R.arg(0);
    cpu_regs.BX = p;
    R.call_far(P::Rid::geo_fixmul, R.ds_word(p), R.arg(1));
    R.block(3);
    cpu_regs.BX = p;
    R.set_ds_word(p, cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void fight_exit_cleanup() {  // the fight's exit handler: the controls, then the models
    Here<P> R{P::Rid::fight_exit_cleanup};
    R.block(1);
    R.call_far(P::Rid::ctl_shutdown);
    R.block(1);
    R.call_far(P::Rid::scene_free_models);
    R.block(1);
    R.ret_far();
}

template <class P>
void fight_set_computer_far() {  // (i, value) handed on to ctl_set_computer
    Here<P> R{P::Rid::fight_set_computer_far};
    R.enter(0);
    R.block(4);
    R.call_far(P::Rid::ctl_set_computer, R.arg(0), R.arg(1));
    R.block(1);
    held_detail::args_removed_flags();
    R.leave_ret_far();
}

template <class P>
void gfx_noop_a() {
    Here<P> R{P::Rid::gfx_noop_a};
    R.block(1);
    R.ret_far();
}

template <class P>
void gfx_noop_b() {
    Here<P> R{P::Rid::gfx_noop_b};
    R.block(1);
    R.ret_far();
}

// The same two instructions entered at the video module's addresses: the
// CGA program has no palette fade, so the fade's step and start return.
template <class P>
void gfx_palette_fade_step_cga() {
    Here<P> R{P::Rid::gfx_palette_fade_step_cga};
    R.block(1);
    R.ret_far();
}

template <class P>
void gfx_start_colour_fade_cga() {
    Here<P> R{P::Rid::gfx_start_colour_fade_cga};
    R.block(1);
    R.ret_far();
}

template <class P>
void sys_tail_si_leave() {  // finishes the frame it is jumped to from: ADD SP,6; POP SI; leave
    Here<P> R{P::Rid::sys_tail_si_leave};
    R.block(5);
    held_detail::add_sp(6);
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

template <class P>
void geo_scale_by_focal_y() {  // (v): DX:AX = vertical scale x v
    Here<P> R{P::Rid::geo_scale_by_focal_y};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = R.ds_word(P::ds::scale_y);
    R.mul16(R.arg(0));
    R.leave_ret_far();
}

template <class P>
void geo_scale_ratio_x() {  // (v, d): horizontal scale x v / d
    held_detail::scale_ratio<P>(P::Rid::geo_scale_ratio_x, P::ds::scale_x, Ip{0x3815});
}

template <class P>
void geo_scale_ratio_y() {  // (v, d): vertical scale x v / d
    held_detail::scale_ratio<P>(P::Rid::geo_scale_ratio_y, P::ds::scale_y, Ip{0x3823});
}

template <class P>
void sys_tail_di_si_bp() {  // POP DI; POP SI; POP BP; RETF
    Here<P> R{P::Rid::sys_tail_di_si_bp};
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI, Reg::BP);
    R.ret_far();
}

template <class P>
void gfx_tail_drop12() {
    held_detail::drop12_tail(Here<P>{P::Rid::gfx_tail_drop12});
}

template <class P>
void sys_tail_drop12() {
    held_detail::drop12_tail(Here<P>{P::Rid::sys_tail_drop12});
}

template <class P>
void gfx_set_text_cursor() {  // (x, y): the current text state's cursor
    Here<P> R{P::Rid::gfx_set_text_cursor};
    R.enter(0);
    R.block(6);
    cpu_regs.ES = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(cpu_regs.ES, 0x0008, R.arg(0));
    cpu_regs.AX = R.arg(1);
    R.set_word_at(cpu_regs.ES, 0x000A, cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void gfx_shape_module_stub() {
    held_detail::module_stub<P>(P::Rid::gfx_shape_module_stub, P::Rid::gfx_load_shape_file_cga, 0);
}

template <class P>
void mod_loader_stub() {
    held_detail::module_stub<P>(P::Rid::mod_loader_stub, P::Rid::mod_picture_load_flag_cga, 0);
}

template <class P>
void mod_table_loader_on() {
    held_detail::module_stub<P>(P::Rid::mod_table_loader_on, P::Rid::mod_shape_load_flag_cga, 1);
}

template <class P>
void mod_table_loader_off() {
    held_detail::module_stub<P>(P::Rid::mod_table_loader_off, P::Rid::mod_shape_load_flag_cga, 0);
}

template <class P>
void rtl_srand() {  // (seed): the run-time random seed := seed
    Here<P> R{P::Rid::rtl_srand};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(P::ds::rand_seed, cpu_regs.AX);
    R.set_ds_word(uint16_t(P::ds::rand_seed + 2), 0);
    R.leave_ret_far();
}

template <class P>
void rtl_dos_error_return() {  // the run-time's return after a DOS call: -1 after an error
    Here<P> R{P::Rid::rtl_dos_error_return};
    R.block(1);
    if (cpu_regs.CF) {
        R.call_near(P::Rid::rtl_map_dos_error);
        R.block(2);
        cpu_regs.AX = 0xFFFF;
        cpu_regs.DX = 0xFFFF;
    }
    R.block(3);
    R.leave_ret_far();
}

template <class P>
void rtl_free() {  // (p): marks the block before p free
    Here<P> R{P::Rid::rtl_free};
    R.enter(0);
    R.block(3);
    const uint16_t p = R.arg(0);
    kit_or16(p, p);
    if (p != 0) {
        R.block(2);
        const uint16_t at = uint16_t(p - 2);
        R.set_ds_byte(at, uint8_t(kit_or8(R.ds_byte(at), 1)));
    }
    R.leave_ret_far();
}

template <class P>
void snd_voice_set_flags() {  // (v): voice v's words +0Ch := 1, +0Eh := 0
    Here<P> R{P::Rid::snd_voice_set_flags};
    constexpr int RECORD = -2;
    constexpr uint16_t VOICE_SIZE = 46;
    R.enter(2);
    R.block(6);
    cpu_regs.AX = R.arg(0);
    held_detail::imul16(VOICE_SIZE);
    cpu_regs.AX = uint16_t(kit_add16(cpu_regs.AX, P::ds::snd_voices));
    R.set_local(RECORD, cpu_regs.AX);
    cpu_regs.BX = cpu_regs.AX;
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0C), 1);
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0E), 0);
    R.leave_ret_far();
}
