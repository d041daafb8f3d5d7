// The debug console (see sys_mono.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/system/sys_mono.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace sys_mono_detail {

constexpr uint16_t SCREEN = 0xB000;
constexpr uint16_t ROW_BYTES = 160, ROW_WORDS = 80;
constexpr uint16_t LAST_ROW = 0x0F00;    // row 24
constexpr uint16_t SCREEN_END = 0x0FA0;  // 4000 bytes
constexpr uint16_t CELLS = 2000;
constexpr uint8_t LAST_ROW_INDEX = 24;

// The output part of sys_mono_printf: the text buffer written from the
// working cursor, control codes obeyed, the mark following when asked. It
// is no entry of its own: the buffer's print jumps to its start and the
// formatting prologue runs on into it, and neither reports an identity
// there; its first block stands at that start (the place of the table's
// row for it), the blocks after it at the entry used.
template <class P>
void output(Here<P>& R) {
    // PUSH SI; ES = B000h through AX; MOV SI; DH from the attribute byte.
    R.block(5, Ip{Here<P>::at(P::Rid::sys_mono_output).off});
    R.push(cpu_regs.SI);
    cpu_regs.ES = SCREEN;
    cpu_regs.SI = P::ds::mono_buffer;
    set_hi(cpu_regs.DX, R.ds_byte(P::ds::mono_attribute));
    for (;;) {
        // MOV DL,[SI]; INC SI; OR DL,DL; JZ to the end. Each byte passes
        // through DL (the closing 0 stays there).
        R.block(4);
        uint8_t c = R.ds_byte(cpu_regs.SI);
        set_lo(cpu_regs.DX, c);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (c == 0) break;
        // Each code works on the cursor word in memory as its own steps
        // say: a skipped code, and a backspace at 0, leave it unwritten.
        const auto cursor = [&R] { return R.ds_word(P::ds::mono_cursor); };
        const auto set_cursor = [&R](uint16_t v) { R.set_ds_word(P::ds::mono_cursor, v); };
        // The codes are tested in turn, a compare and a jump each (20h and
        // up, 0Ah, 08h, 0Ch, 09h): a code's arm comes after the tests ahead
        // of it and its own; a code none takes jumps back after all five.
        const int tests = c >= 0x20 ? 1 : c == 0x0A ? 2 : c == 0x08 ? 3 : c == 0x0C ? 4 : 5;
        R.block(2 * tests);
        // Each arm ends in its JMP back; a call into the segment's own
        // scroll or clear is PUSH CS and the near CALL.
        if (c >= 0x20) {
            R.block(2);  // CMP [cursor],0FA0h; JL
            if (int16_t(cursor()) >= int16_t(SCREEN_END)) {
                R.block(2);
                R.call_far(P::Rid::sys_mono_scroll);
                R.block(1);  // MOV [cursor],0F00h
                set_cursor(LAST_ROW);
            }
            // MOV BX,[cursor]; MOV ES:[BX],DX; ADD [cursor],2; JMP.
            R.block(4);
            R.set_word_at(cpu_regs.ES, cursor(), uint16_t(hi(cpu_regs.DX) << 8 | c));
            set_cursor(uint16_t(cursor() + 2));
        } else if (c == 0x0A) {
            R.block(2);  // CMP [cursor],0F00h; JG
            if (int16_t(cursor()) > int16_t(LAST_ROW)) {
                R.block(2);
                R.call_far(P::Rid::sys_mono_scroll);
                R.block(2);  // MOV [cursor],0F00h; JMP
                set_cursor(LAST_ROW);
            } else {
                // The row by a DIV of a byte: the quotient must fit AL.
                // MOV AX,[cursor]; MOV CL,160; DIV CL, where a cursor of
                // A000h or more stops; then INC AL; MUL CL; MOV [cursor],AX;
                // JMP.
                R.block(3);
                cpu_regs.AX = cursor();
                R.div8(ROW_BYTES);
                R.block(4);
                set_cursor(uint16_t(lo(cpu_regs.AX) * ROW_BYTES + ROW_BYTES));
            }
        } else if (c == 0x08) {
            R.block(2);  // CMP [cursor],0; JZ back
            if (cursor() != 0) {
                R.block(2);  // SUB [cursor],2; JMP
                set_cursor(uint16_t(cursor() - 2));
            }
        } else if (c == 0x0C) {
            R.block(2);
            R.call_far(P::Rid::sys_mono_clear);
            R.block(2);  // MOV [cursor],0; JMP
            set_cursor(0);
        } else if (c == 0x09) {
            R.block(3);  // ADD [cursor],16; AND [cursor],0FFF0h; JMP
            set_cursor(uint16_t(cursor() + 16));
            set_cursor(uint16_t(cursor() & 0xFFF0));
        } else {
            R.block(1);  // the JMP back
        }
        R.poll();
    }
    // The follow flag's test and its jump; where it is set the mark's two
    // MOVs; then, at the jump's target, POP SI and the callers' RETF.
    // The test's flags are the ones the writer leaves.
    R.block(2);
    if (kit_sub8(R.ds_byte(P::ds::mono_follow), 0) != 0) {
        R.block(2);
        R.set_ds_word(P::ds::mono_mark, R.ds_word(P::ds::mono_cursor));
    }
    R.block(2);
    cpu_regs.SI = R.pop();
}

// Where the digits' or the character's body starts: the prints at the mark
// jump there, the prints at a place fall in. The program's own offset where
// its description gives one, else the running print's entry.
template <class P>
Ip body_at(const Here<P>& R, [[maybe_unused]] bool digits) {
    if constexpr (requires { P::cs::mono_digits_body; })
        return Ip{digits ? P::cs::mono_digits_body : P::cs::mono_char_body};
    else
        return Ip{R.entry};
}

// The buffer: two digits for v's nibbles, or one character. The high
// nibble's digit is stored first, then the low one's. Each digit is
// MOV BX,AX; its shift (MOV CL,4; SHR BX,CL) for the high one; AND BX,0Fh;
// the table's byte into DL and DL stored; then the zero stored: the shared
// body's bytes ahead of its call.
template <class P>
void put_digits(Here<P>& R, uint8_t v) {
    R.block(11, body_at<P>(R, true));
    R.set_ds_byte(P::ds::mono_buffer, R.ds_byte(uint16_t(P::ds::mono_digits + (v >> 4))));
    R.set_ds_byte(uint16_t(P::ds::mono_buffer + 1), R.ds_byte(uint16_t(P::ds::mono_digits + (v & 0x0F))));
    R.set_ds_byte(uint16_t(P::ds::mono_buffer + 2), 0);
}

template <class P>
void put_char(Here<P>& R, uint8_t c) {
    R.block(3, body_at<P>(R, false));
    R.set_ds_byte(P::ds::mono_buffer, c);
    R.set_ds_byte(uint16_t(P::ds::mono_buffer + 1), 0);
}

template <class P>
void at_mark(Here<P>& R) {
    R.block(3);
    R.set_ds_byte(P::ds::mono_follow, 1);
    R.set_ds_word(P::ds::mono_cursor, R.ds_word(P::ds::mono_mark));
}

// The row's low byte times 160 by a byte MUL (the row into AL, 160 into
// CL), the column doubled and added, the cursor stored, the follow flag
// cleared and the value loaded for the shared body: the bytes between the
// saves and the body.
template <class P>
void at_place(Here<P>& R) {
    R.block(9);
    const uint16_t y = R.arg(1);  // the row first, for the MUL
    const uint16_t x = R.arg(0);
    R.set_ds_word(P::ds::mono_cursor, uint16_t(lo(y) * ROW_BYTES + 2 * x));
    R.set_ds_byte(P::ds::mono_follow, 0);
}

// The prints save AX, BX, CX, DX and ES in that order (the writer's ES of
// B000h and attribute in DH, the scroll's and clear's AX and CX included;
// the writer keeps SI itself), write through sys_mono_putc and return with
// the caller's registers.
template <class P>
void print_begin(Here<P>& R) {
    // PUSH BP, MOV BP,SP and the five pushes.
    R.enter(0);
    R.block(7);
    R.push_regs(Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::ES);
}

// The prints at the mark end their own part with the value's load and the
// jump to the body they share with the prints at a place.
template <class P>
void to_shared_body(Here<P>& R) {
    R.block(2);
}

template <class P>
void print_end(Here<P>& R) {
    R.block(2);  // PUSH CS and the near CALL
    R.call_far(P::Rid::sys_mono_putc);
    // The five pops, POP BP, RETF.
    R.block(7);
    R.pop_regs(Reg::ES, Reg::DX, Reg::CX, Reg::BX, Reg::AX);
    R.leave_ret_far();
}

}  // namespace sys_mono_detail

template <class P>
void sys_mono_clear() {
    using namespace sys_mono_detail;
    Here<P> R{P::Rid::sys_mono_clear};
    // PUSH DI; MOV AX,B000h and MOV ES,AX; DI and AX zeroed; the count;
    // CLD; the REP STOSW. Then POP DI and RETF: its 18 bytes.
    R.block(8);
    R.push(cpu_regs.DI);
    // DI and AX zeroed by XOR: the bytes hold no MOV of 0; their flags stay.
    cpu_regs.ES = SCREEN;
    cpu_regs.DI = uint16_t(kit_xor16(cpu_regs.DI, cpu_regs.DI));
    R.zero_ax();
    cpu_regs.CX = CELLS;
    cpu_regs.DF = 0;
    R.rep_stosw();
    R.block(2);
    cpu_regs.DI = R.pop();
    R.ret_far();
}

template <class P>
void sys_mono_scroll() {
    using namespace sys_mono_detail;
    Here<P> R{P::Rid::sys_mono_scroll};
    // PUSH SI, DI, DS; the top row read once, into CL: MOV CL,[top], MOV
    // AL,160, MUL CL, MOV DI,AX; MOV SI,DI, ADD SI,160; MOV AL,24, SUB AL,CL,
    // MOV CL,80, MUL CL, MOV CX,AX; DS = ES (PUSH ES, POP DS); CLD; REP MOVSW.
    R.block(18);
    R.push(cpu_regs.SI);
    R.push(cpu_regs.DI);
    R.push(cpu_regs.DS);
    uint8_t top = R.ds_byte(P::ds::mono_scroll_top);
    cpu_regs.DI = uint16_t(top * ROW_BYTES);
    cpu_regs.SI = uint16_t(cpu_regs.DI + ROW_BYTES);
    cpu_regs.DS = cpu_regs.ES;
    // SUB and MUL of bytes: a top row past 24 wraps to a large count.
    cpu_regs.CX = uint16_t(uint8_t(LAST_ROW_INDEX - top) * ROW_WORDS);
    cpu_regs.DF = 0;
    R.rep_movsw();
    R.block(3);  // MOV CX,80; XOR AX,AX, whose flags it returns; REP STOSW
    cpu_regs.CX = ROW_WORDS;
    R.zero_ax();
    R.rep_stosw();
    R.block(4);  // POP DS; POP DI; POP SI; RETF
    cpu_regs.DS = R.pop();
    cpu_regs.DI = R.pop();
    cpu_regs.SI = R.pop();
    R.ret_far();
}

template <class P>
void sys_mono_putc() {  // a jump to the output part of sys_mono_printf
    Here<P> R{P::Rid::sys_mono_putc};
    R.block(1);
    sys_mono_detail::output(R);
    R.ret_far();
}

template <class P>
void sys_mono_printf() {
    Here<P> R{P::Rid::sys_mono_printf};
    // The caller's return address is kept aside, so that its format and
    // values are the formatter's arguments behind the buffer.
    // Its 39 bytes up to the writer are eleven instructions: the two POPs
    // into memory, the buffer's MOV and PUSH and the CALL; ADD SP,2, the
    // flag's MOV, the cursor's two MOVs and the two PUSHes after it. The
    // call returns 11h bytes in.
    const Ip formatted{uint16_t(R.entry + 0x11)};
    R.block(3);
    R.set_ds_word(P::ds::mono_return, R.pop());
    R.set_ds_word(uint16_t(P::ds::mono_return + 2), R.pop());
    R.block(2);
    R.call_far(formatted, P::Rid::rtl_sprintf, P::ds::mono_buffer);
    R.block(6, formatted);
    R.set_ds_byte(P::ds::mono_follow, 1);
    R.set_ds_word(P::ds::mono_cursor, R.ds_word(P::ds::mono_mark));
    R.push(R.ds_word(uint16_t(P::ds::mono_return + 2)));
    R.push(R.ds_word(P::ds::mono_return));
    sys_mono_detail::output(R);
    R.ret_far();
}

template <class P>
void sys_mono_output() {  // a far call straight to the output part's start (the game makes none)
    Here<P> R{P::Rid::sys_mono_output};
    sys_mono_detail::output(R);
    R.ret_far();
}

template <class P>
void sys_mono_set_scroll_top() {
    Here<P> R{P::Rid::sys_mono_set_scroll_top};
    // PUSH BP, MOV BP,SP, the row into AX, OR AX,AX and JGE; XOR AX,AX for
    // a negative row; CMP AX,24 and JLE; MOV AX,24 for a row above it; AL
    // stored, POP BP, RETF: its 26 bytes by path.
    R.enter(0);
    R.block(5);
    int16_t row = int16_t(R.arg(0));
    if (row < 0) {
        R.block(1);
        row = 0;
    }
    R.block(2);
    kit_sub16(uint16_t(row), 24);  // CMP AX,24
    if (row > 24) {
        R.block(1);
        row = 24;
    }
    R.block(3);
    cpu_regs.AX = uint16_t(row);  // the row stored comes back in AX
    R.set_ds_byte(P::ds::mono_scroll_top, uint8_t(row));
    R.leave_ret_far();
}

template <class P>
void sys_mono_set_attribute() {
    Here<P> R{P::Rid::sys_mono_set_attribute};
    // PUSH BP, MOV BP,SP, the word into AX, AL stored, POP BP, RETF.
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.arg(0);  // the word comes back in AX
    R.set_ds_byte(P::ds::mono_attribute, lo(cpu_regs.AX));
    R.leave_ret_far();
}

template <class P>
void sys_mono_print_number() {
    using namespace sys_mono_detail;
    Here<P> R{P::Rid::sys_mono_print_number};
    print_begin(R);
    at_mark(R);
    to_shared_body(R);
    put_digits(R, lo(R.arg(0)));
    print_end(R);
}

template <class P>
void sys_mono_print_number_at() {
    using namespace sys_mono_detail;
    Here<P> R{P::Rid::sys_mono_print_number_at};
    print_begin(R);
    at_place(R);
    put_digits(R, lo(R.arg(2)));
    print_end(R);
}

template <class P>
void sys_mono_print_value() {
    using namespace sys_mono_detail;
    Here<P> R{P::Rid::sys_mono_print_value};
    print_begin(R);
    at_mark(R);
    to_shared_body(R);
    put_char(R, lo(R.arg(0)));
    print_end(R);
}

template <class P>
void sys_mono_print_value_at() {
    using namespace sys_mono_detail;
    Here<P> R{P::Rid::sys_mono_print_value_at};
    print_begin(R);
    at_place(R);
    put_char(R, lo(R.arg(2)));
    print_end(R);
}
