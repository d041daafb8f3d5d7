// The small routines the EGA dispatcher carries (see rt_bodies.h).
#pragma once

#include "game/common/held_steps.h"
#include "game/ega/planar.h"
#include "game/ega/rt_bodies.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

template <class P>
void rt_tail_leave_far() {  // MOV SP,BP; POP BP; RETF
    Here<P> R{P::Rid::rt_tail_leave_far};
    R.block(3);
    R.leave_ret_far();
}

template <class P>
void rt_tail_add_bh_leave() {  // ADD BH,[DI-28h]; POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    Here<P> R{P::Rid::rt_tail_add_bh_leave};
    R.block(7);
    const uint8_t bh = uint8_t(kit_add8(R.ds_byte(uint16_t(cpu_regs.DI - 0x28)), hi(cpu_regs.BX)));
    cpu_regs.BX = uint16_t(bh << 8 | lo(cpu_regs.BX));
    cpu_regs.DI = R.pop();
    cpu_regs.SI = R.pop();
    cpu_regs.DS = R.pop();
    R.leave_ret_far();
}

template <class P>
void gfx_planar_close_ega() {  // MOV AX and OUT twice (write mode 0, bit mask FFh); POP DI, SI; leave
    Here<P> R{P::Rid::gfx_planar_close_ega};
    ega_planar::planar_close(R, Ip{R.entry});
}

template <class P>
void mod_keep_flag_bit1() {  // AND BYTE [..],2
    Here<P> R{P::Rid::mod_keep_flag_bit1};
    R.block(2);
    R.set_ds_byte(P::ds::joy_enabled, uint8_t(kit_and8(R.ds_byte(P::ds::joy_enabled), 2)));
    R.ret_far();
}

// The picture modules' entry stubs (a): the module's routine with (a, 0)
// and (a, 1).
template <class P>
void gfx_picture_module_a_first() {
    held_steps::module_stub<P>(P::Rid::gfx_picture_module_a_first, P::Rid::gfx_picture_module_a, 0);
}

template <class P>
void gfx_picture_module_c_second() {
    held_steps::module_stub<P>(P::Rid::gfx_picture_module_c_second, P::Rid::gfx_picture_module_c, 1);
}

template <class P>
void snd_reserve_effect_channel_tail() {  // POP BP; RETF
    Here<P> R{P::Rid::snd_reserve_effect_channel_tail};
    R.block(2);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

template <class P>
void snd_reset_voice_record() {  // (i): record i's two words; AX = BX = the record, DX the product's high word
    constexpr int RECORD = -2;
    Here<P> R{P::Rid::snd_reset_voice_record};
    R.enter(2);
    // PUSH BP; MOV BP,SP; SUB SP,2; MOV AX,46; IMUL word [BP+6]; ADD; the
    // local; MOV BX,AX; the two word stores; MOV SP,BP; POP BP; RETF.
    R.block(13);
    set_dx_ax(uint32_t(int32_t(int16_t(R.arg(0))) * 46));
    cpu_regs.AX = uint16_t(kit_add16(cpu_regs.AX, P::ds::snd_voices));
    R.set_local(RECORD, cpu_regs.AX);
    cpu_regs.BX = cpu_regs.AX;
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0C), 1);
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0E), 0);
    R.leave_ret_far();
}
