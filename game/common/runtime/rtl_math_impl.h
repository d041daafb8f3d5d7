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

template <class P>
QuotientRemainder divide_unsigned(Here<P>& R, uint32_t n, uint32_t d) {
    if ((d >> 16) == 0) {
        R.block(8);
        cpu_regs.DX = 0;
        cpu_regs.AX = uint16_t(n >> 16);
        R.div16(uint16_t(d));
        uint16_t high = cpu_regs.AX;
        cpu_regs.AX = uint16_t(n);
        R.div16(uint16_t(d));
        return {(uint32_t(high) << 16) | cpu_regs.AX, cpu_regs.DX};
    }
    R.block(6);
    uint32_t q = n, r = 0;
    for (int i = 0; i < 32; i++) {
        R.block(8);
        r = (r << 1) | (q >> 31);
        q <<= 1;
        if (r >= d) {
            r -= d;
            q |= 1;
        }
        R.poll();
    }
    return {q, r};
}

inline uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// The compound assignments: *p = *p op value through the library's own
// routine for op (which removes its arguments); DX:AX = the result.
template <class P>
void assign_through(Here<P>& R, typename P::Rid op) {
    R.enter(0);
    // PUSH BP; MOV BP,SP; MOV BX,[BP+6]; PUSH [BX+2]; PUSH [BX]; PUSH
    // [BP+0Ah]; PUSH [BP+8]; PUSH CS; CALL (the routine is in this segment).
    R.block(9);
    uint16_t p = R.arg(0);
    R.call_far_callee_pops(op, R.ds_dword(p), R.arg_dword(1));
    // MOV BX,[BP+6]; the two word stores; POP BP; RETF 6.
    R.block(5);
    R.set_ds_dword(p, dx_ax());
    R.leave_ret_far(6);
}

}  // namespace rtl_math_detail

// Signed quotient of dividend by divisor, truncated toward zero.
template <class P>
void rtl_ldiv() {
    using namespace rtl_math_detail;
    Here<P> R{P::Rid::rtl_ldiv};
    R.enter(0);
    R.block(10);
    int32_t n = int32_t(R.arg_dword(0)), d = int32_t(R.arg_dword(2));
    uint32_t q = divide_unsigned(R, magnitude(n), magnitude(d)).quotient;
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
    set_dx_ax(R.arg_dword(0) * R.arg_dword(2));
    R.leave_ret_far(8);
}

// Signed remainder; it has the dividend's sign.
template <class P>
void rtl_lrem() {
    using namespace rtl_math_detail;
    Here<P> R{P::Rid::rtl_lrem};
    R.enter(0);
    R.block(10);
    int32_t n = int32_t(R.arg_dword(0)), d = int32_t(R.arg_dword(2));
    uint32_t r = divide_unsigned(R, magnitude(n), magnitude(d)).remainder;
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
    R.enter(0);
    R.block(6);
    uint16_t p = R.arg(0);
    uint8_t count = lo(R.arg(1));
    uint32_t v = R.ds_dword(p);
    for (uint8_t i = 0; i < count; i++) {
        if (i != 0) R.poll();
        R.block(3);
        v = (v >> 1) | (v & 0x80000000u);
    }
    R.block(3);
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
    uint32_t q = divide_unsigned(R, R.arg_dword(0), R.arg_dword(2)).quotient;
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
