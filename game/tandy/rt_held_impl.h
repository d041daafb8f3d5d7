// The routines the Tandy program's dispatcher holds (see rt_held.h).
// Included only by the program's module file.
#pragma once

#include "game/kit/alu.h"
#include "game/kit/routine.h"
#include "game/tandy/rt_held.h"

namespace rt_held_detail {

constexpr uint16_t VOICE_SIZE = 0x2E;
constexpr uint16_t TEXT_CURSOR_X = 0x0008, TEXT_CURSOR_Y = 0x000A;  // words of the text state
constexpr uint8_t SECOND_STICK = 0x02;

// The flags of ADD SP,n that removes a call's arguments after it.
inline void drop_args_flags(uint16_t n) { kit_add16(uint16_t(cpu_regs.SP - n), n); }

// A far call of one of the program's module bodies with (first argument,
// flag), whose AX is the result.
template <class P>
void module_body_call(Here<P>& R, typename P::Rid body, uint16_t flag, Ip ret) {
    R.enter(0);
    R.block(4);
    R.call_far(ret, body, R.arg(0), flag);
    R.block(2);
    drop_args_flags(4);
    R.leave_ret_far();
}

// ((scale word) x first argument) / second argument, unsigned; the divide
// error names the DIV's own place.
template <class P>
void scale_ratio(Here<P>& R, uint16_t scale, Ip div_at) {
    R.enter(0);
    R.block(5);
    cpu_regs.AX = R.ds_word(scale);
    R.mul16(R.arg(0));
    R.div16(R.arg(1), div_at);
    R.leave_ret_far();
}

// ADD SP,0Ch, then DI, SI and BP back and a far return.
template <class P>
void return_frame(Here<P>& R) {
    R.block(4);
    cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, 0x0C));
    R.pop_regs(Reg::DI, Reg::SI, Reg::BP);
    R.ret_far();
}

}  // namespace rt_held_detail

// (p, x): the word at DS:p becomes its Q14 product with x; AX the product, BX p.
template <class P>
void fight_scale_word_tandy() {
    using namespace rt_held_detail;
    Here<P> R{P::Rid::fight_scale_word_tandy};
    R.enter(0);
    R.block(5);
    const uint16_t p = R.arg(0);
    R.call_far(Ip{0x15E6}, P::Rid::geo_fixmul, R.ds_word(p), R.arg(1));
    R.block(3);
    drop_args_flags(4);
    cpu_regs.BX = p;
    R.set_ds_word(p, cpu_regs.AX);
    R.leave_ret_far();
}

// The control module's shutdown, then the scene's models released.
template <class P>
void fight_release_models_tandy() {
    Here<P> R{P::Rid::fight_release_models_tandy};
    R.block(1);
    R.call_far(Ip{0x3FF5}, P::Rid::ctl_shutdown);
    R.block(1);
    R.call_far(Ip{0x3FFA}, P::Rid::scene_free_models);
    R.block(1);
    R.ret_far();
}

// (a, b): ctl_set_computer(a, b), its result returned.
template <class P>
void fight_set_computer_tandy() {
    using namespace rt_held_detail;
    Here<P> R{P::Rid::fight_set_computer_tandy};
    R.enter(0);
    R.block(4);
    R.call_far(Ip{0x4872}, P::Rid::ctl_set_computer, R.arg(0), R.arg(1));
    R.block(2);
    drop_args_flags(4);
    R.leave_ret_far();
}

template <class P>
void surf_return_tandy() {
    Here<P> R{P::Rid::surf_return_tandy};
    R.block(1);
    R.ret_far();
}

template <class P>
void gfx_module_return_tandy() {
    Here<P> R{P::Rid::gfx_module_return_tandy};
    R.block(1);
    R.ret_far();
}

template <class P>
void sys_return_8_tandy() {
    Here<P> R{P::Rid::sys_return_8_tandy};
    R.block(2);
    cpu_regs.AX = 8;
    R.ret_far();
}

// Continuation of the line clipper: AX = 0, DI, SI and the frame given back.
template <class P>
void geo_clip_return_zero_tandy() {
    Here<P> R{P::Rid::geo_clip_return_zero_tandy};
    R.block(5);
    R.zero_ax();
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Continuation of the sine's quadrant 3: minus the table's word at 256 - AX.
template <class P>
void geo_negated_entry_tandy() {
    Here<P> R{P::Rid::geo_negated_entry_tandy};
    R.block(5);
    cpu_regs.BX = uint16_t(kit_shl1_16(uint16_t(0x100 - cpu_regs.AX)));
    cpu_regs.AX = uint16_t(kit_neg16(R.ds_word(uint16_t(P::ds::geo_sine_table + cpu_regs.BX))));
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// (n): DX:AX = scale_y x n.
template <class P>
void geo_scale_by_focal_y() {
    Here<P> R{P::Rid::geo_scale_by_focal_y};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = R.ds_word(P::ds::scale_y);
    R.mul16(R.arg(0));
    R.leave_ret_far();
}

// (n, d): AX = scale_x x n / d, DX the remainder.
template <class P>
void geo_muldiv_focal_x() {
    Here<P> R{P::Rid::geo_muldiv_focal_x};
    rt_held_detail::scale_ratio(R, P::ds::scale_x, Ip{0x3859});
}

// (n, d): AX = scale_y x n / d, DX the remainder.
template <class P>
void geo_muldiv_focal_y() {
    Here<P> R{P::Rid::geo_muldiv_focal_y};
    rt_held_detail::scale_ratio(R, P::ds::scale_y, Ip{0x3867});
}

// Continuation of the polygon fronts: DI, SI and BP back, far return.
template <class P>
void poly_return_tandy() {
    Here<P> R{P::Rid::poly_return_tandy};
    R.block(3);
    R.pop_regs(Reg::DI, Reg::SI, Reg::BP);
    R.ret_far();
}

template <class P>
void gfx_return_frame_a_tandy() {
    Here<P> R{P::Rid::gfx_return_frame_a_tandy};
    rt_held_detail::return_frame(R);
}

template <class P>
void gfx_return_frame_b_tandy() {
    Here<P> R{P::Rid::gfx_return_frame_b_tandy};
    rt_held_detail::return_frame(R);
}

// (x, y): the current text state's cursor; AX = y.
template <class P>
void gfx_set_text_cursor_tandy() {
    using namespace rt_held_detail;
    Here<P> R{P::Rid::gfx_set_text_cursor_tandy};
    R.enter(0);
    R.block(5);
    cpu_regs.ES = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(cpu_regs.ES, TEXT_CURSOR_X, R.arg(0));
    cpu_regs.AX = R.arg(1);
    R.set_word_at(cpu_regs.ES, TEXT_CURSOR_Y, cpu_regs.AX);
    R.leave_ret_far();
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

template <class P>
void gfx_shape_module_entry_tandy() {
    Here<P> R{P::Rid::gfx_shape_module_entry_tandy};
    rt_held_detail::module_body_call(R, P::Rid::gfx_shape_module_body_tandy, 0, Ip{0x0027});
}

template <class P>
void mod_load_rle_picture_opt() {
    Here<P> R{P::Rid::mod_load_rle_picture_opt};
    rt_held_detail::module_body_call(R, P::Rid::mod_picture_module_body, 0, Ip{0x0023});
}

template <class P>
void mod_load_resource() {
    Here<P> R{P::Rid::mod_load_resource};
    rt_held_detail::module_body_call(R, P::Rid::mod_shape_screen_body, 1, Ip{0x0080});
}

template <class P>
void mod_load_resource_opt() {
    Here<P> R{P::Rid::mod_load_resource_opt};
    rt_held_detail::module_body_call(R, P::Rid::mod_shape_screen_body, 0, Ip{0x0093});
}

// (seed): the 32-bit random seed becomes the argument; AX the argument.
template <class P>
void rtl_srand() {
    Here<P> R{P::Rid::rtl_srand};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = R.arg(0);
    R.set_ds_dword(P::ds::rand_seed, cpu_regs.AX);
    R.leave_ret_far();
}

// The run-time library's return after a DOS call: on carry the DOS error
// is mapped and AX = DX = FFFFh.
template <class P>
void rtl_dos_return_tandy() {
    Here<P> R{P::Rid::rtl_dos_return_tandy};
    R.block(1);
    if (cpu_regs.CF) {
        R.call_near(Ip{0x0A5E}, P::Rid::rtl_dos_error_map);
        R.block(2);
        cpu_regs.AX = cpu_regs.DX = 0xFFFF;
    }
    R.block(2);
    R.leave_ret_far();
}

// (p): the heap block at p marked free; BX = p.
template <class P>
void rtl_free() {
    Here<P> R{P::Rid::rtl_free};
    R.enter(0);
    R.block(4);
    cpu_regs.BX = R.arg(0);
    if (cpu_regs.BX != 0) {
        R.block(2);
        const uint16_t at = uint16_t(cpu_regs.BX - 2);
        R.set_ds_byte(at, uint8_t(R.ds_byte(at) | 1));
    }
    R.leave_ret_far();
}

// (n): voice n's note ended (word +0Ch = 1, +0Eh = 0); AX = BX = its record.
template <class P>
void snd_end_voice_note() {
    using namespace rt_held_detail;
    Here<P> R{P::Rid::snd_end_voice_note};
    R.enter(0);
    R.block(6);
    set_dx_ax(uint32_t(int32_t(int16_t(R.arg(0))) * int32_t(VOICE_SIZE)));
    cpu_regs.AX = cpu_regs.BX = uint16_t(kit_add16(cpu_regs.AX, P::ds::snd_voices));
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0C), 1);
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0E), 0);
    R.leave_ret_far();
}
