// Text state and text width (see surf_text.h). Included only by the file of
// each program that instantiates it.
//
// TextState fields read here: +16 the fixed glyph width, +20 the
// proportional flag (each glyph then begins with its width byte). A saved
// state is 24 bytes in the data segment: the 22 bytes and the font segment.
#pragma once

#include "game/common/geometry/surf_text.h"
#include "game/kit/routine.h"

namespace surf_text_detail {

constexpr uint16_t STATE_WORDS = 11;
constexpr uint16_t SAVED_SEGMENT = 22;  // in a saved state
constexpr uint16_t FIXED_WIDTH = 16, PROPORTIONAL = 20, GLYPHS = 22;

// 11 words from src_seg:SI to ES:DI, ascending; CX ends 0.
template <class P>
void copy_state(Here<P>& R, uint16_t src_seg) {
    cpu_regs.CX = STATE_WORDS;
    cpu_regs.DF = 0;
    R.rep_movsw(src_seg);
}

// The width loop from the count's load: the widths of up to `count` glyphs
// of the text at DS:text (a count of 0 allows 65536). Characters without a
// glyph add nothing and are not counted. SI and DI are saved below BP.
template <class P>
void width_loop(Here<P>& R, uint16_t text, uint16_t count) {
    R.push_regs(Reg::SI, Reg::DI);
    // Charged at the body's own place where the program gives it.
    R.block(6, KIT_CS_PLACE(P, R, surf_text_width_body));
    uint16_t font = R.ds_word(P::ds::text_state_seg);
    cpu_regs.ES = font;
    set_lo(cpu_regs.CX, R.byte_at(font, PROPORTIONAL));
    uint16_t fixed = R.word_at(font, FIXED_WIDTH);
    uint16_t sum = 0;
    cpu_regs.SI = text;
    for (;;) {
        // MOV BL,[SI], INC SI, OR BL,BL, JZ to the way out.
        R.block(4);
        uint8_t c = R.ds_byte(cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (c == 0) break;
        // XOR BH,BH, SHL BX,1, the glyph's word, OR BX,BX and the JZ back.
        R.block(5);
        cpu_regs.BX = R.word_at(font, uint16_t(GLYPHS + 2 * c));
        if (cpu_regs.BX != 0) {
            // The flag's test and jump; the glyph's byte widened and added
            // with the jump past the fixed width's ADD, or that ADD; then
            // DEC and JNZ back.
            R.block(lo(cpu_regs.CX) ? 6 : 3);
            sum = uint16_t(sum + (lo(cpu_regs.CX) ? R.byte_at(font, cpu_regs.BX) : fixed));
            R.block(2);
            if (--count == 0) break;
        }
        R.poll();
    }
    cpu_regs.DX = count;
    cpu_regs.AX = sum;
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void width_n(Here<P>& R) {
    R.enter(0);
    // PUSH BP, MOV BP,SP, XOR AX,AX (the sum), the count's load and its
    // JCXZ; then the jump on to the body, or POP BP and RETF.
    uint16_t n = R.arg(1);
    if (n == 0) {
        R.block(7);
        cpu_regs.AX = 0;
        R.leave_ret_far();
        return;
    }
    R.block(6);
    width_loop(R, R.arg(0), n);
}

}  // namespace surf_text_detail

// Saves the current font's segment and its 22 bytes into the record; DS,
// DI and SI are saved in that order, AX and ES are left at DS.
template <class P>
void surf_store_text_state() {
    using namespace surf_text_detail;
    Here<P> R{P::Rid::surf_store_text_state};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::DI, Reg::SI);
    // PUSH BP, MOV BP,SP, the three pushes; SI, DI, AX and ES; DS and CLD;
    // the segment's store; MOV CX and REP MOVSW. Then POP SI, DI, DS, BP;
    // RETF.
    R.block(14);
    cpu_regs.SI = 0;
    cpu_regs.DI = R.arg(0);
    cpu_regs.AX = cpu_regs.DS;
    cpu_regs.ES = cpu_regs.AX;
    const uint16_t font = R.ds_word(P::ds::text_state_seg);
    R.set_ds_word(uint16_t(cpu_regs.DI + SAVED_SEGMENT), font);
    copy_state(R, font);
    R.block(5);
    R.pop_regs(Reg::SI, Reg::DI, Reg::DS);
    R.leave_ret_far();
}

// Makes the record's font current again and puts its 22 bytes back; DI and
// SI are saved in that order, AX and ES are left at the font's segment.
template <class P>
void surf_load_text_state() {
    using namespace surf_text_detail;
    Here<P> R{P::Rid::surf_load_text_state};
    R.enter(0);
    R.push_regs(Reg::DI, Reg::SI);
    // Its sixteen instructions: the frame's four, the record's argument, the
    // segment word loaded, stored and put in ES, DI = 0, CLD, the count and
    // the REP MOVSW (its repetitions the kit's), POP SI, DI, BP and RETF.
    R.block(16);
    cpu_regs.SI = R.arg(0);
    cpu_regs.AX = R.ds_word(uint16_t(cpu_regs.SI + SAVED_SEGMENT));
    R.set_ds_word(P::ds::text_state_seg, cpu_regs.AX);
    cpu_regs.ES = cpu_regs.AX;
    cpu_regs.DI = 0;
    copy_state(R, cpu_regs.DS);
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// Makes the font at the pointer's segment current; its offset is not used.
// Six instructions: PUSH BP; MOV BP,SP; MOV AX,[BP+8]; the store; POP BP;
// RETF.
template <class P>
void surf_select_text_state() {
    Here<P> R{P::Rid::surf_select_text_state};
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.arg(1);  // the pointer's segment word only
    R.set_ds_word(P::ds::text_state_seg, cpu_regs.AX);
    R.leave_ret_far();
}

// AX = the width in pixels of the first n characters with a glyph.
template <class P>
void surf_text_width_n() {
    Here<P> R{P::Rid::surf_text_width_n};
    surf_text_detail::width_n(R);
}

// AX = the width in pixels of the whole text: the same loop with the count at 0.
template <class P>
void surf_text_width() {
    Here<P> R{P::Rid::surf_text_width};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP, the count and the sum cleared (its 7 bytes)
    surf_text_detail::width_loop(R, R.arg(0), 0);
}

// The code of surf_text_width_n reached under another segment base (the
// same linear address), reporting that identity.
template <class P>
void surf_text_width_n_alias() {
    Here<P> R{P::Rid::surf_text_width_n_alias};
    surf_text_detail::width_n(R);
}
