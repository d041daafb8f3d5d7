// The run-time library's 32-bit arithmetic helpers. A 32-bit argument lies
// low word first; each helper returns DX:AX and removes its own arguments.
// Included only by the file of each program that instantiates them.
//
// Division: a divisor that fits a word is divided by two DIVs (the high
// word, then the remainder with the low word), so a zero divisor is the
// machine's divide-error stop; a wider divisor goes through a 32-step
// shift-and-subtract loop. The signed forms divide the magnitudes: the
// quotient truncates toward zero, the remainder takes the dividend's sign,
// and 80000000h / -1 wraps to 80000000h (remainder 0).
#pragma once

#include "game/common/runtime/rtl_math.h"
#include "game/kit/routine.h"

namespace rtl_math_detail {

struct QuotientRemainder {
    uint32_t quotient, remainder;
};

// The unsigned divide of the magnitudes, the quotient built in the
// dividend's words. A divisor whose high word is 0: CMP WORD [BP+0Ch],0;
// JNZ; MOV CX,[BP+0Ah]; MOV AX,[BP+8]; XOR DX,DX; DIV CX; PUSH AX; MOV
// AX,[BP+6]; DIV CX; POP DX. A wider one: the two tests, PUSH SI; PUSH DI;
// MOV CX,32; XOR SI,SI; XOR DI,DI, then 32 steps (SHL and RCL the dividend
// into the remainder SI:DI, four; CMP SI,[BP+0Ch]; JB, JA, CMP DI,[BP+0Ah];
// JB as far as they decide; SUB, SBB and INC where it subtracts; LOOP), and
// MOV AX,[BP+6]; MOV DX,[BP+8]; POP DI; POP SI.
template <class P>
QuotientRemainder divide_unsigned(Here<P>& R, uint32_t n, uint32_t d) {
    if ((d >> 16) == 0) {
        R.block(10);
        cpu_regs.DX = 0;
        cpu_regs.AX = uint16_t(n >> 16);
        R.div16(uint16_t(d));
        uint16_t high = cpu_regs.AX;
        cpu_regs.AX = uint16_t(n);
        R.div16(uint16_t(d));
        return {(uint32_t(high) << 16) | cpu_regs.AX, cpu_regs.DX};
    }
    R.block(7);
    uint32_t q = n, r = 0;
    for (int i = 0; i < 32; i++) {
        if (i != 0) R.poll();
        r = (r << 1) | (q >> 31);
        q <<= 1;
        const uint16_t rh = uint16_t(r >> 16), dh = uint16_t(d >> 16);
        // The shifts and the LOOP; then the tests as far as they decide.
        uint32_t step = 5 + (rh < dh ? 2 : rh > dh ? 3 : 5);
        if (r >= d) {
            step += 3;
            r -= d;
            q |= 1;
        }
        R.block(step);
    }
    R.block(4);
    return {q, r};
}

// NEG DX; NEG AX; SBB DX,0 (or the same on the argument's words): a
// negative operand's or result's magnitude.
template <class P>
void charge_negate(Here<P>& R, bool negative) {
    if (negative) R.block(3);
}

inline uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// The compound assignments: *p = *p op value through the library's own
// routine for op (which removes its arguments); DX:AX = the result.
template <class P>
void assign_through(Here<P>& R, typename P::Rid op) {
    R.enter(0);
    // PUSH BP; MOV BP,SP; MOV BX,[BP+6]; the operand pushed first, high word
    // first (PUSH [BP+0Ah]; PUSH [BP+8]), then the value (PUSH [BX+2]; PUSH
    // [BX]); PUSH CS; CALL (the routine is in this segment).
    R.block(9);
    const uint16_t p = R.arg(0);
    const uint16_t operand_high = R.arg(2);
    const uint16_t operand_low = R.arg(1);
    const uint16_t value_high = R.ds_word(uint16_t(p + 2));
    const uint16_t value_low = R.ds_word(p);
    R.call_far_callee_pops(op, uint32_t(value_high) << 16 | value_low, uint32_t(operand_high) << 16 | operand_low);
    // MOV BX,[BP+6] again (BX is not kept across the call); the two word
    // stores; POP BP; RETF 6.
    R.block(5);
    R.set_ds_dword(R.arg(0), dx_ax());
    R.leave_ret_far(6);
}

}  // namespace rtl_math_detail

// Signed quotient of dividend by divisor, truncated toward zero. PUSH BP;
// MOV BP,SP; the quotient's sign kept (MOV CX,[BP+8]; XOR CX,[BP+0Ch];
// PUSH CX); each operand tested (CMP WORD ...,0; JGE) and made positive
// where it is negative; the divide; POP CX; OR CX,CX; JNS, the quotient
// negated where the signs differ; POP BP; RETF 8.
template <class P>
void rtl_ldiv() {
    using namespace rtl_math_detail;
    Here<P> R{P::Rid::rtl_ldiv};
    R.enter(0);
    int32_t n = int32_t(R.arg_dword(0)), d = int32_t(R.arg_dword(2));
    R.block(7);
    charge_negate(R, n < 0);
    R.block(2);
    charge_negate(R, d < 0);
    uint32_t q = divide_unsigned(R, magnitude(n), magnitude(d)).quotient;
    R.block(3);
    if ((n < 0) != (d < 0)) {
        R.block(3);
        q = 0u - q;
    }
    set_dx_ax(q);
    R.block(2);
    R.leave_ret_far(8);
}

// The low 32 bits of the product (the same for signed and unsigned values).
template <class P>
void rtl_lmul() {
    Here<P> R{P::Rid::rtl_lmul};
    R.enter(0);
    R.block(14);
    const uint32_t a = R.arg_dword(0);
    const uint32_t b = R.arg_dword(2);
    set_dx_ax(a * b);
    R.leave_ret_far(8);
}

// Signed remainder; it has the dividend's sign. As the quotient, with the
// dividend's sign kept (MOV CX,[BP+8]; PUSH CX) and the remainder moved to
// DX:AX in place of the quotient (MOV AX,DX; XOR DX,DX, as many as POP DX).
template <class P>
void rtl_lrem() {
    using namespace rtl_math_detail;
    Here<P> R{P::Rid::rtl_lrem};
    R.enter(0);
    int32_t n = int32_t(R.arg_dword(0)), d = int32_t(R.arg_dword(2));
    R.block(6);
    charge_negate(R, n < 0);
    R.block(2);
    charge_negate(R, d < 0);
    QuotientRemainder qr = divide_unsigned(R, magnitude(n), magnitude(d));
    uint32_t r = qr.remainder;
    // The wide way's remainder is in SI:DI: MOV AX,DI; MOV DX,SI in place
    // of the quotient's two loads.
    R.block(3);
    if (n < 0) {
        R.block(3);
        r = 0u - r;
    }
    set_dx_ax(r);
    R.block(2);
    R.leave_ret_far(8);
}

// *p = *p / divisor through the signed divide; DX:AX = the quotient.
template <class P>
void rtl_ldiv_assign() {
    Here<P> R{P::Rid::rtl_ldiv_assign};
    rtl_math_detail::assign_through(R, P::Rid::rtl_ldiv);
}

// *p = *p * factor through the long multiply; DX:AX = the product.
template <class P>
void rtl_lmul_assign() {
    Here<P> R{P::Rid::rtl_lmul_assign};
    rtl_math_detail::assign_through(R, P::Rid::rtl_lmul);
}

// *p >>= count (the low byte of the word), arithmetically, one bit a step;
// a count of 0 leaves the value. DX:AX = the result. The step is SAR, RCR
// and LOOP: the count is tested before the first step and by the LOOP after
// each, which jumps back, a poll point, before every step but the first.
template <class P>
void rtl_lshr_assign() {
    Here<P> R{P::Rid::rtl_lshr_assign};
    // PUSH BP; MOV BP,SP; MOV BX,[BP+6]; MOV CX,[BP+8]; XOR CH,CH; MOV
    // AX,[BX]; MOV DX,[BX+2]; JCXZ.
    R.enter(0);
    R.block(8);
    uint16_t p = R.arg(0);
    uint8_t count = lo(R.arg(1));
    uint32_t v = R.ds_dword(p);
    for (uint8_t i = 0; i < count; i++) {
        if (i != 0) R.poll();
        R.block(3);
        v = (v >> 1) | (v & 0x80000000u);
    }
    // MOV [BX],AX; MOV [BX+2],DX; POP BP; RETF 4.
    R.block(4);
    R.set_ds_dword(p, v);
    set_dx_ax(v);
    R.leave_ret_far(4);
}

// Unsigned quotient of dividend by divisor.
template <class P>
void rtl_uldiv() {
    using namespace rtl_math_detail;
    Here<P> R{P::Rid::rtl_uldiv};
    R.enter(0);
    R.block(6);
    const uint32_t d = R.arg_dword(2);  // the divisor's words are tested first
    const uint32_t n = R.arg_dword(0);
    uint32_t q = divide_unsigned(R, n, d).quotient;
    set_dx_ax(q);
    R.block(2);
    R.leave_ret_far(8);
}

// (i): AX = |i| of a signed word; -32768 stays -32768. The caller removes
// the argument. PUSH BP, MOV BP,SP, MOV AX,[BP+6], OR AX,AX, JNS; NEG AX;
// POP BP, RETF.
template <class P>
void rtl_abs() {
    Here<P> R{P::Rid::rtl_abs};
    R.enter(0);
    R.block(5);
    cpu_regs.AX = R.arg(0);
    if (int16_t(cpu_regs.AX) < 0) {
        R.block(1);
        cpu_regs.AX = uint16_t(0 - cpu_regs.AX);
    }
    R.block(2);
    R.leave_ret_far();
}

// (l): DX:AX = |l| of a signed long; 80000000h stays 80000000h. The caller
// removes the argument.
template <class P>
void rtl_labs() {
    Here<P> R{P::Rid::rtl_labs};
    R.enter(0);
    R.block(6);  // PUSH BP, MOV BP,SP, MOV AX,[BP+6], MOV DX,[BP+8], OR DX,DX, JNS
    uint32_t v = R.arg_dword(0);
    if (int32_t(v) < 0) {
        R.block(3);  // NEG DX, NEG AX, SBB DX,0
        v = 0u - v;
    }
    set_dx_ax(v);
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}
