// Point arithmetic for the 3D code (see m3d_vector.h). Included only by the
// file of each program that instantiates it.
//
// Every sum and difference wraps in 16 bits; only the quotients' zero
// divisors have fixed results. A Q14 word w stands for w / 4000h.
#pragma once

#include "game/common/geometry/geo_angles.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/common/scene/m3d_vector.h"
#include "game/kit/routine.h"

namespace m3d_vector_detail {

constexpr uint16_t ONE = 0x4000;  // 1.0 in Q14

template <class P>
uint16_t length2(Here<P>& R, uint16_t a, uint16_t b, Ip ret) {
    vector_length(R, ret, a, b);
    return cpu_regs.AX;
}
template <class P>
uint16_t length2(Here<P>& R, uint16_t a, uint16_t b) {
    return length2(R, a, b, Ip{R.entry});
}

// One word of a op b: a's pointer from the frame and its word, then b's
// pointer and its word (MOV BX,[BP+6]; MOV AX,[BX+c]; MOV BX,[BP+8]; ADD AX,
// [BX+c]), each pointer taken again for every word.
template <class P, class Op>
uint16_t combine_word(const Here<P>& R, uint16_t c, Op op) {
    const uint16_t x = R.ds_word(uint16_t(R.arg(0) + c));
    const uint16_t y = R.ds_word(uint16_t(R.arg(1) + c));
    return op(x, y);
}

// One word of q - p for the distances (p the first argument): q's pointer
// from the frame and its word, then p's pointer and its word, each pointer
// taken again for every difference.
template <class P>
uint16_t difference_word(const Here<P>& R, uint16_t c) {
    const uint16_t q = R.ds_word(uint16_t(R.arg(1) + c));
    const uint16_t p = R.ds_word(uint16_t(R.arg(0) + c));
    return uint16_t(q - p);
}

// a op b for x, y and z of two DS points into the record `out`; AX = out.
// PUSH BP, MOV BP,SP; each word's two pointer loads, its load, ADD or SUB
// and store, with `extra` more for the halving; MOV AX, POP BP, RETF.
template <class P, class Op>
void combine(Here<P>& R, uint16_t out, Op op, uint32_t extra = 0) {
    R.enter(0);
    R.block(2);
    for (uint16_t c = 0; c < 6; c += 2) {
        R.block(5 + extra);
        R.set_ds_word(uint16_t(out + c), combine_word(R, c, op));
    }
    R.block(3);
    cpu_regs.AX = out;
    R.leave_ret_far();
}

// The 16-bit sum halved toward zero: CWD, SUB AX,DX, SAR AX,1. DX keeps
// the sum's sign word.
inline uint16_t half_sum(uint16_t a, uint16_t b) {
    uint16_t s = uint16_t(a + b);
    uint16_t sign = int16_t(s) < 0 ? 0xFFFF : 0;
    cpu_regs.DX = sign;
    return uint16_t(int16_t(uint16_t(s - sign)) >> 1);
}

// a sign-extended into DX:AX and shifted left fourteen times, one bit a
// round: a x 4000h, exact in 32 bits. The count is set up in CL, and each
// round (SHL AX,1; RCL DX,1; DEC CL; JNZ) ends on the loop's back edge, a
// poll point but after the last. Where nothing looks on and no tick inside
// the loop would have anything to do, its cycles go at once and its polls
// are counted after, leaving the countdown, the tick count and cpu_ip as
// one by one they would.
template <class P>
uint32_t q14_dividend(const Here<P>& R, uint16_t a) {
    constexpr uint32_t ROUNDS = 14, EDGES = ROUNDS - 1;
    R.block(3);
    if (kit_no_instruments() && kit_polls_may_wait(EDGES, 4 * ROUNDS)) [[likely]] {
        R.block(4 * ROUNDS);
        kit_count_waited_polls(EDGES, R.entry);
    } else {
        for (uint32_t k = 0; k < ROUNDS; k++) {
            R.block(4);
            if (k < EDGES) R.poll();
        }
    }
    return uint32_t(int32_t(int16_t(a)) * 16384);
}

}  // namespace m3d_vector_detail

// |x| in 16 bits: 8000h stays 8000h. PUSH BP, MOV BP,SP, the load, its test
// and jump, POP BP and RETF; NEG AX between for a negative word.
template <class P>
void m3d_abs() {
    Here<P> R{P::Rid::m3d_abs};
    R.enter(0);
    R.block(7);
    uint16_t x = R.arg(0);
    if (int16_t(x) < 0) {
        R.block(1);
        x = uint16_t(0u - x);
    }
    cpu_regs.AX = x;
    R.leave_ret_far();
}

template <class P>
void m3d_vec_add() {
    Here<P> R{P::Rid::m3d_vec_add};
    m3d_vector_detail::combine(R, P::ds::vec_add_result, [](uint16_t a, uint16_t b) { return uint16_t(a + b); });
}

template <class P>
void m3d_vec_sub() {
    Here<P> R{P::Rid::m3d_vec_sub};
    m3d_vector_detail::combine(R, P::ds::vec_sub_result, [](uint16_t a, uint16_t b) { return uint16_t(a - b); });
}

// a - b through two far pointers into the near record; ES:BX is left at b,
// the pointer loaded last. PUSH BP, MOV BP,SP; per word LES BX for a, its
// load, LES BX for b, the SUB and the store; MOV AX, POP BP, RETF.
template <class P>
void m3d_far_vec_sub() {
    Here<P> R{P::Rid::m3d_far_vec_sub};
    R.enter(0);
    R.block(2);
    Far b{};
    for (uint16_t c = 0; c < 6; c += 2) {
        R.block(5);
        // Each LES takes its pointer from the frame again, offset then segment.
        const Far a = R.arg_far(0);
        const uint16_t x = R.word_at(a.seg, uint16_t(a.off + c));
        b = R.arg_far(2);
        const uint16_t y = R.word_at(b.seg, uint16_t(b.off + c));
        R.set_ds_word(uint16_t(P::ds::far_vec_sub_result + c), uint16_t(x - y));
    }
    R.block(3);
    cpu_regs.ES = b.seg, cpu_regs.BX = b.off;
    cpu_regs.AX = P::ds::far_vec_sub_result;
    R.leave_ret_far();
}

template <class P>
void m3d_vec_midpoint() {
    Here<P> R{P::Rid::m3d_vec_midpoint};
    m3d_vector_detail::combine(R, P::ds::vec_midpoint_result, m3d_vector_detail::half_sum, 3);
}

// x and y only: the drawing code hands it two-word screen points. DX is the
// last sum's sign word, as for the three-word midpoint.
template <class P>
void m3d_vec_midpoint2() {
    Here<P> R{P::Rid::m3d_vec_midpoint2};
    R.enter(0);
    R.block(2);  // PUSH BP, MOV BP,SP
    for (uint16_t c = 0; c < 4; c += 2) {
        R.block(8);  // two pointer loads, the load, ADD, CWD, SUB, SAR, the store
        R.set_ds_word(uint16_t(P::ds::midpoint2_result + c), m3d_vector_detail::combine_word(R, c, m3d_vector_detail::half_sum));
    }
    R.block(3);  // MOV AX, POP BP, RETF
    cpu_regs.AX = P::ds::midpoint2_result;
    R.leave_ret_far();
}

// The length of (y, z), then of (x, that): the steps fill the 36 bytes to
// the next routine exactly (x pushed as [BX], no displacement), so the
// calls return 11h and 1Fh bytes in.
template <class P>
void m3d_vec_length() {
    Here<P> R{P::Rid::m3d_vec_length};
    const Ip inner_at{uint16_t(R.entry + 0x11)}, outer_at{uint16_t(R.entry + 0x1F)};
    R.enter(0);
    R.block(6);  // PUSH BP; MOV BP,SP; MOV BX,v; PUSH z; PUSH y; CALL
    const uint16_t v = R.arg(0);
    const uint16_t z = R.ds_word(uint16_t(v + 4));
    const uint16_t y = R.ds_word(uint16_t(v + 2));
    uint16_t inner = m3d_vector_detail::length2(R, y, z, inner_at);
    R.block(5, inner_at);  // ADD SP,4; PUSH AX; MOV BX,v; PUSH x; CALL
    const uint16_t x = R.ds_word(R.arg(0));  // v taken again
    m3d_vector_detail::length2(R, x, inner, outer_at);
    R.block(3, outer_at);  // ADD SP,4; POP BP; RETF
    R.leave_ret_far();
}

// The differences are kept in the frame, dx at BP-2, dy at BP-4 and dz at
// BP-6, each stored as it is formed; dz, still in AX, is pushed from there.
// The outer call's two words go with MOV SP,BP. These stretches fill the 74
// bytes to the next routine exactly (x's words taken as [BX], no
// displacement), so the lengths return 3Ah and 46h bytes in.
template <class P>
void m3d_distance() {
    Here<P> R{P::Rid::m3d_distance};
    const Ip inner_at{uint16_t(R.entry + 0x3A)}, outer_at{uint16_t(R.entry + 0x46)};
    R.enter(6);
    // PUSH BP; MOV BP,SP; SUB SP,6; each difference's two pointer loads, its
    // load, SUB and store.
    R.block(18);
    R.set_local(-2, m3d_vector_detail::difference_word(R, 0));
    R.set_local(-4, m3d_vector_detail::difference_word(R, 2));
    const uint16_t dz = m3d_vector_detail::difference_word(R, 4);
    R.set_local(-6, dz);
    // The differences are formed x, y, z: AX holds dz at the inner length's
    // call and the inner length at the outer's, so a point's distance to
    // itself takes the angle 0 in both.
    cpu_regs.AX = dz;
    R.block(3);  // PUSH AX; PUSH [BP-4]; CALL
    uint16_t inner = m3d_vector_detail::length2(R, R.local(-4), dz, inner_at);
    R.block(4, inner_at);  // ADD SP,4; PUSH AX; PUSH [BP-2]; CALL
    m3d_vector_detail::length2(R, R.local(-2), inner, outer_at);
    R.block(3, outer_at);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// As the distance, in two differences: dx at BP-2, dz at BP-4, dz pushed
// from AX and dx from the frame; the call's two words go with MOV SP,BP.
// 47 bytes and a pad to the next routine, so the length returns 2Bh in.
template <class P>
void m3d_distance_xz() {
    Here<P> R{P::Rid::m3d_distance_xz};
    const Ip measured{uint16_t(R.entry + 0x2B)};
    R.enter(4);
    // PUSH BP; MOV BP,SP; SUB SP,4; each difference's two pointer loads, its
    // load, SUB and store; PUSH AX; PUSH [BP-2]; CALL.
    R.block(16);
    R.set_local(-2, m3d_vector_detail::difference_word(R, 0));
    const uint16_t dz = m3d_vector_detail::difference_word(R, 4);
    R.set_local(-4, dz);
    cpu_regs.AX = dz;  // formed last: the angle of two equal points is 0
    m3d_vector_detail::length2(R, R.local(-2), dz, measured);
    R.block(3, measured);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// a + (b - a) x t, the difference kept in the frame at BP-2 as the
// distances keep theirs: PUSH BP; MOV BP,SP; SUB SP,2; MOV AX,b; SUB AX,a;
// the store; PUSH t (PUSH [BP+0Ah]); PUSH AX; CALL. The call's two words go
// with MOV SP,BP: ADD AX,a; MOV SP,BP; POP BP; RETF. 31 bytes and a pad to
// the next routine, so the product returns 18h in. DX is left the product.
template <class P>
void m3d_lerp_q14() {
    Here<P> R{P::Rid::m3d_lerp_q14};
    const Ip multiplied{uint16_t(R.entry + 0x18)};
    R.enter(2);
    R.block(9);
    const uint16_t a = R.arg(0);
    const uint16_t d = uint16_t(R.arg(1) - a);
    R.set_local(-2, d);
    cpu_regs.AX = d;
    const uint16_t p = fixmul(R, d, R.arg(2), multiplied);
    R.block(4, multiplied);
    cpu_regs.AX = uint16_t(a + p);
    R.leave_ret_far();
}

// One factor per axis; a factor of exactly 1.0 skips its multiply. Each
// component tests its factor in the frame (CMP with 4000h, JE) and, for a
// multiply, pushes the factor and the component (loading the pointer into
// BX), calls, drops the two words, loads the pointer again and stores the
// product.
// 93 bytes and a pad to the next routine (x as [BX], no displacement): the
// y and z tests start 1Fh and 3Dh in, where the jumps before them land,
// the products return 17h, 34h and 52h in, and POP BP stands at 5Bh.
template <class P>
void m3d_blend_q14() {
    Here<P> R{P::Rid::m3d_blend_q14};
    const Ip tested[3] = {Ip{R.entry}, Ip{uint16_t(R.entry + 0x1F)}, Ip{uint16_t(R.entry + 0x3D)}};
    const Ip multiplied[3] = {Ip{uint16_t(R.entry + 0x17)}, Ip{uint16_t(R.entry + 0x34)}, Ip{uint16_t(R.entry + 0x52)}};
    const Ip out{uint16_t(R.entry + 0x5B)};
    R.enter(0);
    R.block(2);  // PUSH BP; MOV BP,SP
    for (int c = 0; c < 3; c++) {
        R.block(2, tested[c]);  // CMP; JE
        if (R.arg(1 + c) == m3d_vector_detail::ONE) continue;
        R.block(4);  // PUSH the factor; MOV BX; PUSH the component; CALL
        const uint16_t f = R.arg(1 + c);
        const uint16_t at = uint16_t(R.arg(0) + 2 * c);
        const uint16_t p = fixmul(R, R.ds_word(at), f, multiplied[c]);
        R.block(3, multiplied[c]);  // ADD SP,4; MOV BX; the store
        R.set_ds_word(uint16_t(R.arg(0) + 2 * c), p);
    }
    R.block(2, out);  // POP BP; RETF
    R.leave_ret_far();
}

// One test of the factor, then three multiplies in a straight run, each
// pushing the factor from the frame: the pointer is loaded into BX before
// the first push and again after each call for its store, where it stays
// for the next component's push.
// 73 bytes and a pad to the next routine (x as [BX], no displacement): the
// products return 17h, 2Ah and 3Eh in, and POP BP, where the test's jump
// lands, stands at 47h.
template <class P>
void m3d_blend_q14_b() {
    Here<P> R{P::Rid::m3d_blend_q14_b};
    const Ip multiplied[3] = {Ip{uint16_t(R.entry + 0x17)}, Ip{uint16_t(R.entry + 0x2A)}, Ip{uint16_t(R.entry + 0x3E)}};
    const Ip out{uint16_t(R.entry + 0x47)};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; CMP; JE
    if (R.arg(1) != m3d_vector_detail::ONE) {
        R.block(1);  // MOV BX
        uint16_t v = R.arg(0);
        for (uint16_t c = 0; c < 6; c += 2) {
            R.block(3);  // PUSH the factor; PUSH the component; CALL
            const uint16_t f = R.arg(1);
            const uint16_t p = fixmul(R, R.ds_word(uint16_t(v + c)), f, multiplied[c / 2]);
            R.block(3, multiplied[c / 2]);  // ADD SP,4; MOV BX; the store
            v = R.arg(0);
            R.set_ds_word(uint16_t(v + c), p);
        }
    }
    R.block(2, out);  // POP BP; RETF
    R.leave_ret_far();
}

// a / b in Q14 without saturation; 1.0 for a zero divisor. The library's
// signed divide gives DX:AX, returned as it comes: a quotient beyond a word
// leaves its low word in AX.
template <class P>
void m3d_div_q14() {
    using namespace m3d_vector_detail;
    Here<P> R{P::Rid::m3d_div_q14};
    R.enter(0);
    R.block(3);
    if (R.arg(1) == 0) {  // CMP word b,0: the dividend is not taken on this way
        R.block(4);  // the test's fall-through, MOV AX, POP BP, RETF
        cpu_regs.AX = ONE;
    } else {
        // The divisor is pushed before the dividend is shifted, and stays
        // on the stack through the shift's polls: the test's jump, then
        // MOV AX,b; CWD; PUSH DX; PUSH AX; the dividend's MOV AX,a after.
        R.block(5);
        const uint32_t d = uint32_t(int32_t(int16_t(R.arg(1))));
        R.push_words(uint16_t(d >> 16), uint16_t(d));
        const uint32_t n = q14_dividend(R, R.arg(0));
        R.block(3);  // PUSH DX, PUSH AX, CALL
        R.call_far_callee_pops_over(2, P::Rid::rtl_ldiv, n);
        R.block(2);  // POP BP, RETF
    }
    R.leave_ret_far();
}

// As m3d_div_q14, but a zero divisor gives 7FFFh for a > 0, else 8001h.
// Frame: the shifted dividend kept in two local words, low word at [BP-4],
// before both arguments are pushed.
template <class P>
void m3d_div_q14_sat() {
    using namespace m3d_vector_detail;
    Here<P> R{P::Rid::m3d_div_q14_sat};
    R.enter(4);
    R.block(3);
    if (R.arg(1) == 0) {  // CMP word b,0
        // b's test, a's test and jump, MOV AX, then MOV SP,BP, POP BP, RETF.
        R.block(8);
        cpu_regs.AX = int16_t(R.arg(0)) > 0 ? 0x7FFF : 0x8001;
    } else {
        // b's test and jump, then the shift in DX:AX from MOV AX,a.
        R.block(2);
        const uint32_t n = q14_dividend(R, R.arg(0));
        // The two stores into the frame; MOV AX,b; CWD; PUSH DX; PUSH AX;
        // the dividend's two words pushed from the frame, the high word
        // first; the CALL.
        R.set_local_dword(-4, n);
        R.block(9);
        const uint32_t d = uint32_t(int32_t(int16_t(R.arg(1))));
        const uint16_t high = R.local(-2);
        const uint16_t low = R.local(-4);
        R.call_far_callee_pops(P::Rid::rtl_ldiv, uint32_t(high) << 16 | low, d);
        R.block(3);  // MOV SP,BP, POP BP, RETF
    }
    R.leave_ret_far();
}

// v x (1 + t), t drawn evenly from -s..s: one draw on every call. r and t
// are kept in the frame, r at BP-2 and t at BP-4, each stored as it comes
// and pushed from AX. Each stretch around the three calls: PUSH BP,
// MOV BP,SP, SUB SP,4 and the CALL; r stored and pushed, s loaded and
// doubled, pushed, the CALL; ADD SP,4, SUB AX,s, t stored and pushed, v
// pushed, the CALL; ADD SP,4, ADD AX,v, MOV SP,BP, POP BP, RETF. These fill
// the 54 bytes to the next routine exactly (s doubled by SHL AX,1), so the
// draw returns 0Bh bytes in, the products 1Ah and 2Ch. DX is left the
// second product, as the product leaves it.
template <class P>
void m3d_random_offset() {
    Here<P> R{P::Rid::m3d_random_offset};
    const Ip drawn{uint16_t(R.entry + 0x0B)}, spread{uint16_t(R.entry + 0x1A)}, scaled{uint16_t(R.entry + 0x2C)};
    R.enter(4);
    R.block(4);
    R.call_far(drawn, P::Rid::ai_random);
    const uint16_t r = cpu_regs.AX;  // stored and pushed from AX
    R.set_local(-2, r);
    R.block(6, drawn);
    const uint16_t s = R.arg(1);
    const uint16_t spread_r = fixmul(R, uint16_t(s + s), r, spread);
    R.block(6, spread);
    const uint16_t t = uint16_t(spread_r - R.arg(1));  // SUB AX,s: s taken again
    R.set_local(-4, t);
    const uint16_t p = fixmul(R, R.arg(0), t, scaled);
    R.block(5, scaled);
    cpu_regs.AX = uint16_t(p + R.arg(0));  // ADD AX,v: v taken again
    R.leave_ret_far();
}
