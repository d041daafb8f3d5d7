// Matrices and 3D segments (see geo_matrix.h). Included only by the file of
// each program that instantiates it.
//
// A Vec3 is three words x, y, z; a matrix nine Q14 words row by row, M[r][c]
// at byte 6r + 2c. Vectors are rows multiplied from the left. Terms are
// truncated Q14 products; a term with a zero factor is skipped without a
// multiply. Sums wrap at 16 bits.
#pragma once

#include "game/common/geometry/geo_alu.h"
#include "game/common/geometry/geo_matrix.h"
#include "game/kit/routine.h"

namespace geo_matrix_detail {

constexpr uint16_t ROW = 6;

// One term of a sum into the word at `out`: the first is stored, the others
// added in memory. The factors are read when the term is formed.
template <class P>
void term(Here<P>& R, uint16_t m_at, uint16_t v_at, uint16_t out, bool first) {
    R.block(3);
    uint16_t m = R.ds_word(m_at);
    uint16_t t = 0;
    if (m != 0) {
        R.block(2);
        uint16_t v = R.ds_word(v_at);
        if (v != 0) {
            R.block(8);
            t = geo_q14_truncated(m, v);
        }
    }
    R.block(2);
    R.set_ds_word(out, first ? t : uint16_t(kit_add16(t, R.ds_word(out))));
}

// Steps 1 to 5 of the crossing from 0Bh past the depth entry, z in AX, on
// the entries' frame (the numerator at BP-4, the denominator at BP-2, SI and
// DI saved below): out.z first, then x and y moved from q towards p by
// (z - q.z) / (p.z - q.z). The body's bytes between its divides (at 36h and
// 46h past the depth entry, the next routine at 55h) hold 14 instructions up
// to the x divide (16 with the halving), 6 from there to the y divide, and
// 8 from the y divide to the RETF; each stretch is charged at its head,
// whichever entry ran. The halving past the first one's sign test begins
// at no place of its own and stands at the entry that ran.
template <class P>
void segment_at(Here<P>& R) {
    constexpr int NUM = -4, DEN = -2;
    uint16_t p = R.arg(0), q = R.arg(1), out = R.arg(2);
    uint16_t z = cpu_regs.AX;
    const Ip body{P::cs::geo_segment_body};
    R.block(14, body);
    R.set_ds_word(uint16_t(out + 4), z);
    R.set_local(NUM, uint16_t(z - R.ds_word(uint16_t(q + 4))));
    const uint16_t p_z = R.ds_word(uint16_t(p + 4));  // in AX, then less q's
    uint16_t den = uint16_t(p_z - R.ds_word(uint16_t(q + 4)));
    if (den & 0x8000u) {  // halve both so the signed steps below can use them
        R.block(2);
        R.set_local(NUM, uint16_t(R.local(NUM) >> 1));
        den = uint16_t(den >> 1);
    }
    R.set_local(DEN, den);  // stored once, after the test
    const uint16_t depth = Here<P>::at(P::Rid::geo_segment_at_depth).off;
    const uint16_t at[2] = {uint16_t(depth + 0x36), uint16_t(depth + 0x46)};
    // Each coordinate: p's loaded, q's subtracted, and after the divide q's
    // added from memory again (no register is left to keep it).
    for (uint16_t c = 0; c < 2; c++) {
        cpu_regs.AX = R.ds_word(uint16_t(p + 2 * c));
        cpu_regs.AX = uint16_t(cpu_regs.AX - R.ds_word(uint16_t(q + 2 * c)));
        geo_imul16(R.local(NUM));
        // x: IDIV, ADD, MOV [DI] and y's MOV, SUB, IMUL; y: IDIV, ADD, MOV
        // [DI+2], POP DI, POP SI, MOV SP,BP, POP BP, RETF
        R.block(c == 0 ? 6 : 8, Ip{at[c]});
        R.idiv16(R.local(DEN), Ip{at[c]});
        cpu_regs.AX = uint16_t(cpu_regs.AX + R.ds_word(uint16_t(q + 2 * c)));
        R.set_ds_word(uint16_t(out + 2 * c), cpu_regs.AX);
    }
    cpu_regs.BX = q;  // AX = out.y, DX the last remainder
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace geo_matrix_detail

// out = v x M, component by component; out must not share storage with v or M.
template <class P>
void geo_mat3_mul_vec() {
    using namespace geo_matrix_detail;
    Here<P> R{P::Rid::geo_mat3_mul_vec};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; SI, BX, DI loaded
    uint16_t v = R.arg(0), m = R.arg(1), out = R.arg(2);
    cpu_regs.BX = m;                      // BX = M throughout
    for (uint16_t c = 0; c < 3; c++)      // written out in the code: no loop
        for (uint16_t r = 0; r < 3; r++)
            term(R, uint16_t(m + ROW * r + 2 * c), uint16_t(v + 2 * r), uint16_t(out + 2 * c), r == 0);
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// R = A x B, the nine elements in row order by a counted walk; R must not
// share storage with A or B.
template <class P>
void geo_mat3_mul() {
    using namespace geo_matrix_detail;
    Here<P> R{P::Rid::geo_mat3_mul};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(8);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; SI, BX, DI loaded; MOV CX,9
    uint16_t a_row = R.arg(0), b_col = R.arg(1), dst = R.arg(2);
    // The step after an element: ADD DI,2; CMP CX,7 and its JE; CMP CX,4
    // and its JE; ADD BX,2; LOOP (7). A row's end jumps to SUB BX,4; ADD
    // SI,6; JMP back to the LOOP: 7 when CX is 7, 9 when it is 4.
    for (uint16_t left = 9;;) {
        for (uint16_t k = 0; k < 3; k++)
            term(R, uint16_t(a_row + 2 * k), uint16_t(b_col + ROW * k), dst, k == 0);
        R.block(left == 4 ? 9 : 7);
        dst = uint16_t(dst + 2);
        if (--left == 0) {  // CX counted down to 0; BX one column past the last
            cpu_regs.CX = 0;
            cpu_regs.BX = uint16_t(b_col + 2);
            break;
        }
        if (left == 6 || left == 3) {  // a row done: back to column 0, next row of A
            b_col = uint16_t(b_col - 4);
            a_row = uint16_t(a_row + ROW);
        } else {
            b_col = uint16_t(b_col + 2);
        }
        R.poll();
    }
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// dst = the transpose of src: three swaps in place when they are one
// matrix, else all nine words copied across the diagonal.
template <class P>
void geo_mat3_transpose() {
    Here<P> R{P::Rid::geo_mat3_transpose};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(9);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; SI, DI loaded; MOV CX,9; CMP SI,DI and its jump
    uint16_t src = R.arg(0), dst = R.arg(1);
    cpu_regs.CX = 9;  // set, and not used
    if (src == dst) {
        // Each pair by way of AX: MOV AX from the first word, XCHG AX with
        // the second, MOV AX to the first (the 27 bytes that, with each way's
        // own POP DI, POP SI, POP BP, RETF, fill the routine's 106).
        const uint16_t pairs[3][2] = {{2, 6}, {4, 12}, {10, 14}};
        for (const auto& pr : pairs) {
            R.block(3);
            uint16_t a = R.ds_word(uint16_t(src + pr[0]));
            cpu_regs.AX = R.ds_word(uint16_t(src + pr[1]));
            R.set_ds_word(uint16_t(src + pr[1]), a);
            R.set_ds_word(uint16_t(src + pr[0]), cpu_regs.AX);
        }
    } else {
        for (uint16_t i = 0; i < 3; i++)
            for (uint16_t j = 0; j < 3; j++) {
                R.block(2);
                cpu_regs.AX = R.ds_word(uint16_t(src + 6 * i + 2 * j));
                R.set_ds_word(uint16_t(dst + 6 * j + 2 * i), cpu_regs.AX);
            }
    }
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The crossing of q..p with the near plane: the frame, AX := the plane's
// depth and a jump past the depth entry's load of z.
template <class P>
void geo_segment_at_near_plane() {
    Here<P> R{P::Rid::geo_segment_at_near_plane};
    R.enter(4);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7);
    cpu_regs.AX = R.ds_word(P::ds::geo_near_plane_depth);
    geo_matrix_detail::segment_at(R);
}

template <class P>
void geo_segment_at_depth() {
    Here<P> R{P::Rid::geo_segment_at_depth};
    R.enter(4);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6);  // the frame's five instructions and the load of z
    cpu_regs.AX = R.arg(3);
    geo_matrix_detail::segment_at(R);
}
