// Palette fades and colour selection (see gfx_fade.h). Included only by
// gfx_fade.cpp. Block charges are the exact counts, by block IP.
#pragma once

#include "game/kit/routine.h"
#include "game/vga/gfx_fade.h"

namespace gfx_fade_detail {

constexpr uint16_t COMPONENTS = 3;
constexpr uint16_t FLASH_INTERVAL = 5;

// The call returns to `ret`, where the block after it begins.
template <class P>
void write_dac(Here<P>& R, uint16_t colour, uint16_t ret) {
    R.call_far(Ip{ret}, P::Rid::gfx_set_dac_block, R.ds_word(P::ds::fade_register), uint16_t(1), colour);
}

}  // namespace gfx_fade_detail

// One step after the next retrace: the current colour, then the current
// colour moved by the step; the step that finds no steps left writes the
// final colour and ends the fade.
template <class P>
void gfx_palette_fade_step() {  // 2AD7:0004
    using namespace gfx_fade_detail;
    Here<P> R{P::Rid::gfx_palette_fade_step};
    // PUSH BP; MOV BP,SP; SUB SP,2; PUSH SI and the retrace's CALL FAR: the
    // twelve bytes to 0010. The component count is the local word [BP-2];
    // both ways out are POP SI; MOV SP,BP; POP BP; RETF.
    constexpr int COMPONENT = -2;
    R.enter(2);
    R.push_regs(Reg::SI);
    R.block(5, Ip{0x0004});
    R.call_far(Ip{0x0010}, P::Rid::sys_wait_retrace);
    R.block(4, Ip{0x0010});
    // MOV AX,[steps left]; DEC WORD [steps left]; OR AX,AX; JZ: the word is
    // taken into AX, then read again by the DEC that counts it down.
    cpu_regs.AX = R.ds_word(P::ds::fade_steps_left);
    R.set_ds_word(P::ds::fade_steps_left, uint16_t(R.ds_word(P::ds::fade_steps_left) - 1));
    if (cpu_regs.AX != 0) {
        R.block(6, Ip{0x001B});
        write_dac(R, P::ds::fade_current, 0x002C);
        R.block(2, Ip{0x002C});
        R.set_local(COMPONENT, 0);
        // The 22 bytes from 0034 are the loop with its test at the head:
        // CMP WORD [BP-2],3; JGE out; MOV SI,[BP-2]; MOV AL,[SI+step];
        // ADD [SI+current],AL; INC WORD [BP-2]; JMP back.
        for (;;) {
            if (int16_t(R.local(COMPONENT)) >= int16_t(COMPONENTS)) break;
            R.block(7, Ip{0x0034});
            cpu_regs.SI = R.local(COMPONENT);
            const uint8_t step = R.ds_byte(uint16_t(P::ds::fade_step + cpu_regs.SI));
            set_lo(cpu_regs.AX, step);
            const uint16_t at = uint16_t(P::ds::fade_current + cpu_regs.SI);
            R.set_ds_byte(at, uint8_t(R.ds_byte(at) + step));
            R.set_local(COMPONENT, uint16_t(R.local(COMPONENT) + 1));
            R.poll(Ip{0x0034});
        }
        R.block(6, Ip{0x004A});
        write_dac(R, P::ds::fade_current, 0x005B);
        R.block(7, Ip{0x005B});
        R.set_ds_word(P::ds::fade_countdown, R.ds_word(P::ds::fade_interval));
        R.pop_regs(Reg::SI);
        return R.leave_ret_far();
    }
    R.block(6, Ip{0x006A});
    write_dac(R, P::ds::fade_final, 0x007B);
    R.block(6, Ip{0x007B});
    R.set_ds_word(P::ds::fade_active, 0);
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Records a fade of one DAC register from the start colour to the final
// one in the given steps; nothing while a replay seek runs. A step count
// of 0 is the machine's divide-error stop, as in the game.
template <class P>
void gfx_begin_palette_fade() {  // 2AD7:008A
    using namespace gfx_fade_detail;
    Here<P> R{P::Rid::gfx_begin_palette_fade};
    // The step's frame: PUSH BP; MOV BP,SP; SUB SP,2; PUSH SI, the seek
    // word's compare and its jump fill the 14 bytes to 0098, and the
    // component count is the local word [BP-2] (MOV WORD [BP-2],0 closes
    // 0098's 29 bytes). The exit is POP SI; MOV SP,BP; POP BP; RETF.
    constexpr int COMPONENT = -2;
    R.enter(2);
    R.push_regs(Reg::SI);
    R.block(6, Ip{0x008A});
    if (R.ds_word(P::ds::replay_searching) == 0) {
        // 0098's 29 bytes are the four stores' loads alone (MOV AX,[BP+10];
        // MOV [register],AX; the interval's two; MOV WORD [countdown],0;
        // the steps' two) and MOV WORD [BP-2],0: each pass below loads
        // the colour pointers and the divisor from the arguments.
        R.block(8, Ip{0x0098});
        R.set_ds_word(P::ds::fade_register, R.arg(2));
        R.set_ds_word(P::ds::fade_interval, R.arg(0));
        R.set_ds_word(P::ds::fade_countdown, 0);
        R.set_ds_word(P::ds::fade_steps_left, R.arg(1));
        R.set_local(COMPONENT, 0);
        for (uint16_t i = 0; i < COMPONENTS; i++) {
            R.block(20, Ip{0x00B5});
            // Each colour byte read and stored in turn: the start's, then
            // the final one's.
            const uint16_t start = R.arg(3);
            const uint8_t from = R.ds_byte(uint16_t(start + i));
            R.set_ds_byte(uint16_t(P::ds::fade_current + i), from);
            const uint16_t final_colour = R.arg(4);
            const uint8_t to = R.ds_byte(uint16_t(final_colour + i));
            R.set_ds_byte(uint16_t(P::ds::fade_final + i), to);
            const int16_t diff = int16_t(int8_t(to) - int8_t(from));
            cpu_regs.AX = uint16_t(diff);
            cpu_regs.DX = diff < 0 ? 0xFFFF : 0;
            R.idiv16(R.arg(1), Ip{0x00DC});
            R.set_ds_byte(uint16_t(P::ds::fade_step + i), lo(cpu_regs.AX));
            R.set_local(COMPONENT, uint16_t(i + 1));
            if (i + 1 < COMPONENTS) R.poll(Ip{0x00B5});
        }
        R.block(1, Ip{0x00EB});
        R.set_ds_word(P::ds::fade_active, 1);
    }
    R.block(4, Ip{0x00F1});
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// The punch flash: the flash register from a grey level to black, one step
// every sixth poll; not while flashes are off or the flag's camera view is on.
template <class P>
void gfx_start_colour_fade() {  // 2AD7:00F6
    using namespace gfx_fade_detail;
    Here<P> R{P::Rid::gfx_start_colour_fade};
    // Frame: the start colour at -6, the final colour at -3.
    constexpr int START = -6, FINAL = -3;
    R.enter(6);
    R.block(5, Ip{0x00F6});
    auto leave = [&](uint16_t at) {
        R.block(3, Ip{at});
        R.leave_ret_far();
    };
    if (R.ds_word(P::ds::head_tracking) == 0) return leave(0x014C);
    R.block(2, Ip{0x0103});
    if (R.arg(0) != 0) {
        R.block(2, Ip{0x0109});
        if (R.ds_word(P::ds::view_from_player) != 0) return leave(0x0110);
    } else {
        R.block(2, Ip{0x0114});
        if (R.ds_word(P::ds::view_from_opponent) != 0) return leave(0x014C);
    }
    R.block(18, Ip{0x011B});
    const uint8_t level = R.arg_byte(2);  // the level's low byte alone, stored three times
    for (int i = 0; i < 3; i++) {
        R.set_local_byte(START + i, level);
        R.set_local_byte(FINAL + i, 0);
    }
    // Pushed last first: the two colours' addresses, PUSH [register],
    // PUSH [BP+8] (the steps), the interval.
    const uint16_t reg = R.ds_word(P::ds::colour_background);
    const uint16_t steps = R.arg(1);
    R.call_far(Ip{0x0149}, P::Rid::gfx_begin_palette_fade, FLASH_INTERVAL, steps, reg, R.local_addr(START),
               R.local_addr(FINAL));
    R.block(1, Ip{0x0149});
    leave(0x014C);
}

// AX = the model's colour word, copied to the preview object's colour word;
// BX is left at twice the model, the table index.
template <class P>
void gfx_select_palette_colour() {  // 2AD7:0168
    Here<P> R{P::Rid::gfx_select_palette_colour};
    R.enter(0);
    // The frame and CMP WORD [BP+6],0 with its jump (4); each way then
    // MOV BX,[BP+8]; SHL BX,1; MOV AX,[BX+colours]; the store; POP BP; RETF.
    R.block(4, Ip{0x0168});
    const auto colour = [&R] {
        cpu_regs.BX = uint16_t(R.arg(1) << 1);
        cpu_regs.AX = R.ds_word(uint16_t(P::ds::model_colours + cpu_regs.BX));
    };
    if (R.arg(0) != 0) {
        R.block(6, Ip{0x0171});
        colour();
        R.set_ds_word(P::ds::colour_r_opponent, cpu_regs.AX);
    } else {
        R.block(6, Ip{0x0180});
        colour();
        R.set_ds_word(P::ds::preview_colour_0, cpu_regs.AX);
    }
    R.leave_ret_far();
}

// The paged mode's area query: AX = 8 on this card.
template <class P>
void gfx_stub_return_8() {  // 2AD7:0252
    Here<P> R{P::Rid::gfx_stub_return_8};
    R.block(2);
    cpu_regs.AX = 8;
    R.ret_far();
}

// The paged mode's copy: nothing on this card.
template <class P>
void gfx_stub_return() {  // 2AD7:0256
    Here<P> R{P::Rid::gfx_stub_return};
    R.block(1);
    R.ret_far();
}
