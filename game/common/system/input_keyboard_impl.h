// The game's keyboard (see input_keyboard.h). Included only by the file of
// each program that instantiates it.
#pragma once

#include "game/common/system/input_keyboard.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace input_keyboard_detail {

constexpr uint8_t KEY_COUNT = 0x5A;  // scan codes 00h-59h have a key-down byte
constexpr uint8_t SC_CTRL = 0x1D, SC_LSHIFT = 0x2A, SC_RSHIFT = 0x36, SC_ALT = 0x38, SC_CAPS = 0x3A;
constexpr uint16_t VEC_09 = 0x0024, VEC_16 = 0x0058, VEC_23 = 0x008C;  // in segment 0
constexpr uint16_t BIOS_SEG = 0x0040, BIOS_SHIFT_STATE = 0x0017, BIOS_WARM_BOOT = 0x0472;

// A translation-table byte as a key word: a character, an extended code
// kept as it is (80h-84h), or an extended code 05h-7Fh (85h-FFh).
inline uint16_t key_word(uint8_t b) {
    if (b < 0x80) return b;
    if (b <= 0x84) return uint16_t(b << 8);
    return uint16_t((b - 0x80) << 8);
}

// The translation table for a make code by the modifiers held (bit 0 of
// their key-down bytes), first match wins; 0 for the warm restart: Ctrl+Alt
// and any key while bit 0 of the program's restart byte is set (Del's
// key-down byte in some programs, a byte inside the Shift table in others).
// Each test is TEST byte [..],1 and its jump; each table found takes the
// load of its entry and the JMP to the key word's forming, the plain table
// the load alone (it runs on into it).
template <class P>
uint16_t key_chars_table(const auto& R) {
    auto held = [](uint8_t sc) { return (Routine::ds_byte(uint16_t(P::ds::key_table + sc)) & 1) != 0; };
    R.block(2);
    if (held(SC_ALT)) {
        R.block(2);
        if (held(SC_CTRL)) {
            R.block(2);
            if ((Routine::ds_byte(P::ds::key_restart_flag) & 1) != 0) return 0;
        }
        R.block(2);
        return P::ds::key_chars_alt;
    }
    R.block(2);
    if (held(SC_CTRL)) {
        R.block(2);
        return P::ds::key_chars_ctrl;
    }
    R.block(2);
    if (!held(SC_LSHIFT)) {
        R.block(2);
        if (held(SC_RSHIFT)) {
            R.block(2);
            return P::ds::key_chars_shift;
        }
    } else {
        R.block(2);
        return P::ds::key_chars_shift;
    }
    R.block(2);
    if (held(SC_CAPS)) {
        R.block(2);
        return P::ds::key_chars_caps;
    }
    R.block(1);
    return P::ds::key_chars_normal;
}

}  // namespace input_keyboard_detail

template <class P>
void input_install_keyboard() {
    using namespace input_keyboard_detail;
    Here<P> R{P::Rid::input_install_keyboard};
    // Its 143 bytes: PUSH DI; IN AL,21h; MOV AH,AL; OR AL,3; OUT 21h,AL;
    // XOR BX,BX; MOV ES,BX; CMP word ES:[24h],handler; JZ; for each vector
    // the two words copied through BX, the handler's offset and MOV
    // ES:[..],CS; MOV AL,AH; OUT 21h,AL; PUSH DS; POP ES; MOV DI; MOV CX;
    // XOR AL,AL; CLD; REP STOSB; the registration's five and ADD SP,4, POP
    // DI, RETF.
    // Each stretch is charged before its port access: PUSH DI and the IN;
    // MOV AH,AL, OR AL,3 and the OUT.
    R.block(2);
    R.push(cpu_regs.DI);
    const uint8_t mask = R.in8(Routine::PIC_MASK_PORT);
    R.block(3);
    R.out8(Routine::PIC_MASK_PORT, uint8_t(mask | Routine::IRQ0_IRQ1));
    R.block(4);
    cpu_regs.ES = 0;
    if (R.word_at(0, VEC_09) != Here<P>::far_to(P::Rid::input_keyboard_isr).off) {
        // Save the three vectors and point them at the game's handlers.
        R.block(18);
        R.set_far_at(cpu_regs.DS, P::ds::kbd_saved_int09, R.far_at(0, VEC_09));
        R.set_far_at(0, VEC_09, Here<P>::far_to(P::Rid::input_keyboard_isr));
        R.set_far_at(cpu_regs.DS, P::ds::kbd_saved_int16, R.far_at(0, VEC_16));
        R.set_far_at(0, VEC_16, Here<P>::far_to(P::Rid::input_next_key));
        R.set_far_at(cpu_regs.DS, P::ds::kbd_saved_int23, R.far_at(0, VEC_23));
        R.set_far_at(0, VEC_23, Here<P>::far_to(P::Rid::input_check_pause));
    }
    R.block(2);
    R.set_irq_mask(mask);
    // Clear the key-down table: REP STOSB with ES = DS.
    R.block(7);
    cpu_regs.ES = cpu_regs.DS;
    cpu_regs.DI = P::ds::key_table;
    cpu_regs.CX = KEY_COUNT;
    set_lo(cpu_regs.AX, 0);
    cpu_regs.DF = 0;
    R.rep_stosb();
    // The remover's far address pushed (PUSH CS, its offset by MOV and
    // PUSH), PUSH CS and the near call; the two words removed, POP DI, RETF.
    R.block(5);
    R.call_far(P::Rid::sys_add_exit_handler, Here<P>::far_to(P::Rid::input_remove_keyboard));
    R.block(3);
    cpu_regs.DI = R.pop();
    R.ret_far();
}

// The exit handler: the saved vectors back with IRQ0 and IRQ1 masked
// meanwhile. Returns with AH (and AL, which writes it) the mask found and BX
// the saved int 9 offset, ES 0.
template <class P>
void input_remove_keyboard() {
    using namespace input_keyboard_detail;
    Here<P> R{P::Rid::input_remove_keyboard};
    R.block(1);  // IN AL,21h
    const uint8_t mask = R.in8(Routine::PIC_MASK_PORT);
    R.block(3);  // MOV AH,AL; OR AL,3; OUT 21h,AL
    cpu_regs.AX = uint16_t(mask << 8 | uint8_t(mask | Routine::IRQ0_IRQ1));
    R.out8(Routine::PIC_MASK_PORT, lo(cpu_regs.AX));
    R.block(5);  // ES = 0 by way of a register (two), the load of BX, its test and the jump
    cpu_regs.ES = 0;
    cpu_regs.BX = R.ds_word(P::ds::kbd_saved_int09);
    if (cpu_regs.BX != 0) {
        // The saved words stay, so a second removal writes the same vectors.
        R.block(14);
        R.set_far_at(0, VEC_09, R.ds_far(P::ds::kbd_saved_int09));
        R.set_far_at(0, VEC_16, R.ds_far(P::ds::kbd_saved_int16));
        R.set_far_at(0, VEC_23, R.ds_far(P::ds::kbd_saved_int23));
        // The BIOS never saw the modifiers' releases.
        R.set_byte_at(BIOS_SEG, BIOS_SHIFT_STATE, uint8_t(R.byte_at(BIOS_SEG, BIOS_SHIFT_STATE) & 0xF0));
    }
    R.block(2);  // MOV AL,AH; OUT 21h,AL
    cpu_regs.AX = uint16_t(mask << 8 | mask);
    R.set_irq_mask(mask);
    R.block(1);  // RETF
    R.ret_far();
}

template <class P>
void input_keyboard_isr() {
    using namespace input_keyboard_detail;
    Here<P> R{P::Rid::input_keyboard_isr};
    R.block(1);  // STI
    R.sti();  // the timer interrupt may nest in here
    R.block(8);
    R.push_regs(Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::DS);
    cpu_regs.AX = P::dgroup;  // DS loaded by way of AX
    cpu_regs.DS = cpu_regs.AX;
    uint8_t c = R.in8(0x60);
    set_lo(cpu_regs.AX, c);
    R.block(2);  // PUSH AX; IN AL,61h
    R.push(cpu_regs.AX);  // the byte kept over the keyboard's acknowledge
    uint8_t v = R.in8(0x61);
    R.block(3);  // MOV AH,AL; OR AL,80h; OUT 61h,AL
    R.out8(0x61, uint8_t(v | 0x80));
    R.block(2);  // MOV AL,AH; OUT 61h,AL
    R.out8(0x61, v);
    cpu_regs.AX = R.pop();
    // POP AX; MOV BX,AX; AND BX,7Fh; CMP BX,5Ah; JB. The key's index stays
    // in BX, the only index register the handler saves.
    R.block(5);
    uint8_t k = uint8_t(c & 0x7F);
    const uint16_t down = uint16_t(P::ds::key_table + k);

    if (k >= KEY_COUNT) {
        // A prefix byte (E0h, E1h) or a code past the table: remembered
        // only. MOV word [prefix],1; JMP to the end of interrupt.
        R.block(2);
        R.set_ds_word(P::ds::key_prefix, 1);
    } else {
        // CMP word [prefix],0; JZ; where it is set CMP BX,2Ah; JZ; CMP
        // BX,36h; JZ, which leave for the prefix clear on a match.
        R.block(2);
        bool dropped = false;
        if (R.ds_word(P::ds::key_prefix) != 0) {
            // The Shift codes a keyboard sends around its grey keys.
            R.block(2);
            dropped = k == SC_LSHIFT;
            if (!dropped) {
                R.block(2);
                dropped = k == SC_RSHIFT;
            }
        }
        if (!dropped) {
            R.block(2);  // TEST AL,80h; JZ
            if (c & 0x80) {
                R.block(2);  // MOV byte [BX+table],0; JMP to the prefix clear
                R.set_ds_byte(down, 0);
            } else {
                R.block(2);  // MOV [last],BX; MOV byte [BX+table],1
                R.set_ds_word(P::ds::key_last_make, k);
                R.set_ds_byte(down, 1);
                uint16_t table = key_chars_table<P>(R);
                if (table == 0) {
                    // The BIOS warm restart, which this machine does not
                    // serve; the key is taken back and nothing queued. MOV
                    // AL,20h; OUT 20h,AL; PUSH ES; XOR AX,AX; MOV ES,AX; MOV
                    // AX,1234h; MOV ES:[0472h],AX; INT 19h; POP ES; MOV
                    // byte [BX+table],0; JMP back.
                    R.block(2);
                    R.out8(0x20, 0x20);
                    R.block(6);
                    R.push(cpu_regs.ES);
                    cpu_regs.AX = 0x1234;  // by way of AX; ES stays the interrupted code's
                    R.set_word_at(0, BIOS_WARM_BOOT, cpu_regs.AX);
                    R.intr(0x19);
                    R.block(3);
                    cpu_regs.ES = R.pop();
                    R.set_ds_byte(down, 0);
                    R.poll();  // the jump back to the prefix clear
                } else {
                    // The entry (its load in the table's test), XOR AH,AH;
                    // CMP AL,80h; JB; for 80h and above CMP AL,85h; JB,
                    // (AND AL,7Fh), MOV AH,AL; XOR AL,AL.
                    R.block(3);
                    const uint8_t b = R.ds_byte(uint16_t(table + k));
                    if (b >= 0x80) R.block(b >= 0x85 ? 5 : 4);
                    uint16_t word = key_word(b);
                    // CLI; MOV BX,[write]; MOV [BX+queue],AX; ADD BX,2; CMP
                    // BX,[capacity]; JB; (XOR BX,BX).
                    R.block(6);
                    R.cli();
                    uint16_t write = R.ds_word(P::ds::key_queue_write);
                    R.set_ds_word(uint16_t(P::ds::key_queue + write), word);
                    write = uint16_t(write + 2);
                    if (write >= R.ds_word(P::ds::key_queue_capacity)) {
                        R.block(1);
                        write = 0;
                    }
                    // MOV [write],BX; MOV AX,[count]; ADD AX,2; CMP
                    // AX,[capacity]; JBE; (MOV AX,[capacity]; MOV
                    // [read],BX); MOV [count],AX; STI.
                    R.block(5);
                    R.set_ds_word(P::ds::key_queue_write, write);
                    uint16_t count = uint16_t(R.ds_word(P::ds::key_queue_count) + 2);
                    if (count > R.ds_word(P::ds::key_queue_capacity)) {
                        // Full: the oldest word goes, the newest stays.
                        R.block(2);
                        count = R.ds_word(P::ds::key_queue_capacity);
                        R.set_ds_word(P::ds::key_queue_read, write);
                    }
                    R.block(2);
                    R.set_ds_word(P::ds::key_queue_count, count);
                    R.sti();
                }
            }
        }
        R.block(1);
        R.set_ds_word(P::ds::key_prefix, 0);
    }
    R.block(2);  // MOV AL,20h; OUT 20h,AL
    R.out8(0x20, 0x20);
    R.block(6);  // POP DS, DX, CX, BX, AX; IRET
    R.pop_regs(Reg::DS, Reg::DX, Reg::CX, Reg::BX, Reg::AX);
    R.iret();
}

// Its 104 bytes: PUSH BX, PUSH DS, MOV BX,DGROUP and MOV DS,BX; the
// function's tests (CMP AH,n and JNZ to the next) in the order 0, 1, 2;
// each case, then JMP to the shared end (the last case runs into it): STI,
// POP DS, POP BX, RETF 2.
template <class P>
void input_next_key() {  // int 16h; RETF 2, so its flags reach the caller
    using namespace input_keyboard_detail;
    Here<P> R{P::Rid::input_next_key};
    R.block(4);
    R.push(cpu_regs.BX);
    R.push(cpu_regs.DS);
    cpu_regs.DS = P::dgroup;
    uint8_t function = hi(cpu_regs.AX);
    if (function == 0) {
        // CMP AH,0; JNZ; CLI; CMP word [count],0; JNZ.
        R.block(5);
        R.cli();
        uint16_t count = R.ds_word(P::ds::key_queue_count);
        if (count == 0) {
            R.block(2);  // XOR AX,AX; JMP
            R.zero_ax();  // no waiting
        } else {
            // MOV BX,[read]; MOV AX,[BX+queue]; ADD BX,2; CMP BX,[capacity];
            // JB; (XOR BX,BX); MOV [read],BX; SUB word [count],2; JMP.
            R.block(8);
            uint16_t read = R.ds_word(P::ds::key_queue_read);
            cpu_regs.AX = R.ds_word(uint16_t(P::ds::key_queue + read));
            read = uint16_t(read + 2);
            if (read >= R.ds_word(P::ds::key_queue_capacity)) {
                R.block(1);
                read = 0;
            }
            R.set_ds_word(P::ds::key_queue_read, read);
            R.set_ds_word(P::ds::key_queue_count, uint16_t(kit_sub16(R.ds_word(P::ds::key_queue_count), 2)));
        }
    } else if (function == 1) {
        // The two tests of AH; CMP word [count],0; JNZ.
        R.block(6);
        uint16_t count = R.ds_word(P::ds::key_queue_count);
        if (count == 0) {
            R.block(2);  // XOR AX,AX; JMP
            R.zero_ax();
        } else {
            // Interrupts come in before the entry is read: a key that
            // overflows the queue there moves the read offset. STI; MOV
            // BX,[read]; MOV AX,[BX+queue]; JMP.
            R.block(1);
            kit_sub16(count, 0);
            R.sti();
            R.block(3);
            cpu_regs.AX = R.ds_word(uint16_t(P::ds::key_queue + R.ds_word(P::ds::key_queue_read)));
        }
    } else if (function == 2) {
        // The three tests of AH; MOV AL,[left Shift]; OR AL,[right Shift]; JMP.
        R.block(9);
        const uint8_t left = R.ds_byte(uint16_t(P::ds::key_table + SC_LSHIFT));
        const uint8_t right = R.ds_byte(uint16_t(P::ds::key_table + SC_RSHIFT));
        set_lo(cpu_regs.AX, uint8_t(kit_or8(left, right)));
    } else {
        R.block(7);  // the three tests of AH; XOR AX,AX
        R.zero_ax();
    }
    // The STI opens the interrupt window: POP DS, POP BX and RETF 2 after it.
    R.block(1);
    R.sti();
    R.block(3);
    cpu_regs.DS = R.pop();
    cpu_regs.BX = R.pop();
    R.ret_far(2);
}

template <class P>
void input_check_pause() {  // int 23h
    Here<P> R{P::Rid::input_check_pause};
    // Nine pushes, the CALL FAR (returning 0Eh bytes in), nine pops and
    // IRET: its 24 bytes.
    const Ip paused{uint16_t(R.entry + 0x0E)};
    R.block(10);
    R.push_regs(Reg::BP, Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::SI, Reg::DI, Reg::DS, Reg::ES);
    R.call_far(paused, P::Rid::mod_pause_box);
    R.block(10, paused);
    R.pop_regs(Reg::ES, Reg::DS, Reg::DI, Reg::SI, Reg::DX, Reg::CX, Reg::BX, Reg::AX, Reg::BP);
    R.iret();
}

template <class P>
void input_key_down() {  // no bound check on the scan code
    Here<P> R{P::Rid::input_key_down};
    // PUSH BP, MOV BP,SP; BX = the argument, AL = its byte, AH = 0; POP BP,
    // RETF.
    R.enter(0);
    R.block(7);
    cpu_regs.BX = R.arg(0);
    cpu_regs.AX = R.ds_byte(uint16_t(P::ds::key_table + cpu_regs.BX));
    set_hi(cpu_regs.AX, uint8_t(kit_xor8(hi(cpu_regs.AX), hi(cpu_regs.AX))));
    R.leave_ret_far();
}

// The three routines over int 16h, as their bytes lay them out (20, 15 and
// 15 of them): MOV AH,1; INT 16h; JNZ; XOR AX,AX; RETF, then MOV AH,0; INT
// 16h; OR AL,AL; JZ; XOR AH,AH; RETF for the reader; MOV AH,1; INT 16h; JNZ;
// XOR AX,AX; OR AL,AL; JZ; XOR AH,AH; RETF for the look; MOV AH,1; INT 16h;
// JZ; MOV AH,0; INT 16h; JMP back, and XOR AX,AX; RETF for the flush.
namespace input_keyboard_detail {

// OR AL,AL; JZ; XOR AH,AH where AL is not 0; RETF. The test reports at
// `test`, the RETF the JZ reaches at `retf`.
template <class P>
void character_alone(const Here<P>& R, Ip test, Ip retf) {
    R.block(2, test);
    kit_or8(lo(cpu_regs.AX), lo(cpu_regs.AX));
    if (lo(cpu_regs.AX) != 0) {
        R.block(1);
        set_hi(cpu_regs.AX, uint8_t(kit_xor8(hi(cpu_regs.AX), hi(cpu_regs.AX))));
    }
    R.block(1, retf);
}

}  // namespace input_keyboard_detail

// The reader: the first INT returns 4 bytes in, its JNZ lands on MOV AH,0
// at 9, the second INT returns 0Dh in, where the character test runs, and
// its JZ reaches the RETF at 13h.
template <class P>
void input_bios_read_key() {
    Here<P> R{P::Rid::input_bios_read_key};
    const auto at = [&R](uint16_t d) { return Ip{uint16_t(R.entry + d)}; };
    R.block(2);
    set_hi(cpu_regs.AX, 1);
    R.intr(0x16, at(0x04));
    if (cpu_regs.ZF) {
        R.block(3, at(0x04));  // JNZ; XOR AX,AX; RETF
        R.zero_ax();
        R.ret_far();
        return;
    }
    R.block(1, at(0x04));  // JNZ
    R.block(2, at(0x09));  // MOV AH,0; INT 16h
    set_hi(cpu_regs.AX, 0);
    R.intr(0x16, at(0x0D));
    input_keyboard_detail::character_alone(R, at(0x0D), at(0x13));
    R.ret_far();
}

// The look: the INT returns 4 bytes in, its JNZ lands on the character
// test at 8, whose JZ reaches the RETF at 0Eh.
template <class P>
void input_bios_key_waiting() {  // the key stays queued
    Here<P> R{P::Rid::input_bios_key_waiting};
    const auto at = [&R](uint16_t d) { return Ip{uint16_t(R.entry + d)}; };
    R.block(2);
    set_hi(cpu_regs.AX, 1);
    R.intr(0x16, at(0x04));
    R.block(1, at(0x04));  // JNZ
    if (cpu_regs.ZF) {
        // XOR AX,AX, then on through the character test, which takes the 0 to the RETF.
        R.block(1);
        R.zero_ax();
    }
    input_keyboard_detail::character_alone(R, at(0x08), at(0x0E));
    R.ret_far();
}

// The flush: the loop's head is the entry; the first INT returns 4 bytes
// in, the second 0Ah in, where the JMP back runs; the JZ reaches XOR AX,AX
// at 0Ch.
template <class P>
void input_flush_bios_keys() {
    Here<P> R{P::Rid::input_flush_bios_keys};
    const auto at = [&R](uint16_t d) { return Ip{uint16_t(R.entry + d)}; };
    // Each INT 16h ends its stretch: the jump after it is charged after it.
    for (;;) {
        R.block(2);  // MOV AH,1; INT 16h
        set_hi(cpu_regs.AX, 1);
        R.intr(0x16, at(0x04));
        R.block(1, at(0x04));  // JZ
        if (cpu_regs.ZF) break;
        R.block(2);  // MOV AH,0; INT 16h
        set_hi(cpu_regs.AX, 0);
        R.intr(0x16, at(0x0A));
        R.block(1, at(0x0A));  // JMP back
        R.poll();
    }
    R.block(2, at(0x0C));  // XOR AX,AX; RETF
    R.zero_ax();
    R.ret_far();
}

template <class P>
void input_set_key_queue_size() {
    Here<P> R{P::Rid::input_set_key_queue_size};
    // PUSH BP; MOV BP,SP; MOV AX,[BP+6]; CMP AX,1; JGE; (MOV AX,1); CMP
    // AX,40h; JLE; (MOV AX,40h): 7 instructions, 8 where n is clamped.
    R.enter(0);
    R.block(7);
    int16_t n = int16_t(R.arg(0));
    if (n <= 0) {
        R.block(1);
        n = 1;
    } else if (n > 64) {
        R.block(1);
        n = 64;
    }
    // SHL AX,1; the capacity's store; CLI; XOR AX,AX and the three stores
    // of 0; STI; then POP BP and RETF. AX is left 0 with the flags of its
    // XOR.
    R.block(8);
    R.set_ds_word(P::ds::key_queue_capacity, uint16_t(2 * n));
    R.cli();
    R.zero_ax();
    R.set_ds_word(P::ds::key_queue_read, 0);
    R.set_ds_word(P::ds::key_queue_write, 0);
    R.set_ds_word(P::ds::key_queue_count, 0);
    R.sti();
    R.block(2);
    R.leave_ret_far();
}
