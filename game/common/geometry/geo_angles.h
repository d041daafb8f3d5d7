// The sine, cosine, arctangent and vector length (geo_sin, geo_cos,
// geo_atan2, geo_vector_length) as their callers use them: their steps
// inside the frame, shared by the routines and by the in-line leaf calls
// (Here<P>::call_far_leaf, call_far_framed_leaf) that run them while no
// instrument looks on. They live here so that every module calling them in
// line can name them.
// In the geometry area with the angle routines; the fight, scene, 3D
// rendering and modules areas call through it.
#pragma once

#include <cstdint>

#include "game/common/geometry/geo_math.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

// The calls the steps below make of one another, defined after them.
template <class P>
KIT_INLINE uint16_t sine(const Here<P>& R, uint16_t angle);
template <class P>
KIT_INLINE uint16_t cosine(const Here<P>& R, uint16_t angle);
template <class P>
KIT_INLINE uint16_t arctangent(const Here<P>& R, uint16_t y, uint16_t x);
template <class P>
KIT_INLINE uint16_t sine(const Here<P>& R, Ip ret, uint16_t angle);
template <class P>
KIT_INLINE uint16_t cosine(const Here<P>& R, Ip ret, uint16_t angle);
template <class P>
KIT_INLINE uint16_t arctangent(const Here<P>& R, Ip ret, uint16_t y, uint16_t x);

namespace geo_angles_detail {

// An angle counts 1024 steps a turn; the sine table holds the first
// quadrant, entries 0 to 256, and the arctangent table the angle (0 to 128)
// whose tangent is k / 256.
constexpr uint16_t QUARTER = 256, HALF = 512;
constexpr uint16_t EIGHTH = 128;  // 45 degrees

inline uint16_t magnitude(uint16_t v) { return int16_t(v) < 0 ? uint16_t(0u - v) : v; }

// The body of the sine from the instruction after the argument's load
// (6 bytes past the sine entry, P::cs::geo_sine_body): twice the quadrant
// picks one of four ways through a table of jumps, each of which doubles
// its table index, reads the entry and returns on its own. R is the
// routine's context or the leaf call's.
template <class P, class Ctx>
KIT_INLINE void sine_of(const Ctx& R, uint16_t angle) {
    // MOV BL,AH, AND BX,3, SHL BX,1, XOR AH,AH, JMP CS:[BX+ways]: the 14
    // bytes and the table's 8 before the first way.
    R.block(5, Ip{P::cs::geo_sine_body});
    uint16_t step = angle & 0xFF, quadrant = (angle >> 8) & 3;
    // A program whose table holds the quadrant-3 path as an entry of its
    // own reports it when the flow takes it (the in-line way runs unwatched).
    if constexpr (requires { R.pass(P::Rid::geo_negated_entry_tandy); })
        if (quadrant == 3) R.pass(P::Rid::geo_negated_entry_tandy);
    // The ways: MOV BX,AX (the odd quadrants MOV BX,100h, SUB BX,AX: the
    // table read backward), SHL BX,1, MOV AX,[BX+table], NEG AX in
    // quadrants 2 and 3, POP BP, RETF. Their 10, 13, 12 and 15 bytes
    // fill the room to the cosine's entry, the last way standing at the
    // offset the Tandy program names. So the jump lands on each way 16h,
    // 20h, 2Dh or 39h bytes past the body's start, and its run reports there.
    static constexpr uint8_t WAY[4] = {5, 6, 6, 7};
    static constexpr uint8_t WAY_AT[4] = {0x16, 0x20, 0x2D, 0x39};
    R.block(WAY[quadrant], Ip{uint16_t(P::cs::geo_sine_body + WAY_AT[quadrant])});
    uint16_t index = (quadrant & 1) ? uint16_t(QUARTER - step) : step;
    cpu_regs.BX = uint16_t(2 * index);
    uint16_t v = R.ds_word(uint16_t(P::ds::geo_sine_table + cpu_regs.BX));
    if (quadrant >= 2) v = uint16_t(kit_neg16(v));
    cpu_regs.AX = v;
}

// The sine's steps and the cosine's, which is the sine a quarter turn on
// through the sine's own body; the angle is read after the first block.
// The sine's entry builds its frame and loads the angle (PUSH BP, MOV BP,SP,
// MOV AX,[BP+6]); the cosine's does the same, adds 256 and jumps back behind
// the sine's load (P::cs::geo_sine_body), a poll point.
template <class P>
struct Sin {
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        R.block(3);
        sine_of<P>(R, arg(0));
    }
};
template <class P>
struct Cos {
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        R.block(5);
        cpu_regs.AX = uint16_t(arg(0) + QUARTER);
        R.poll(Ip{P::cs::geo_sine_body});
        sine_of<P>(R, cpu_regs.AX);
    }
};

// The angle of (y, x), -512..512, from the octant and the arctangent of the
// smaller magnitude over the larger. DX and CX hold the magnitudes of y and
// x, exchanged when y's is the greater; the division leaves its divisor in
// CX, its remainder in DX and BX the table index. Equal magnitudes give the
// diagonal with BX untouched; the zero vector returns at once with AX as it
// came (DX = CX = 0). The division stops the run on a quotient that does not
// fit (y -8000h), at its own offset. DI, the octant code's register, is
// saved below BP first and comes back as it was.
template <class P>
struct Atan2 {
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        // The bytes to the division 2Bh in hold, on the longest way:
        // PUSH BP, MOV BP,SP, PUSH DI, XOR DI,DI, MOV DX,[BP+6], OR DX,DX,
        // JNS / ADD DI,8, NEG DX / MOV CX,[BP+8], OR CX,CX, JNS / ADD DI,4,
        // NEG CX / CMP DX,CX, JE / JL / ADD DI,2, XCHG DX,CX / XOR AX,AX,
        // DIV CX. So the JNSes land on MOV CX 12h in and on CMP DX,CX 1Eh
        // in, and the JL on XOR AX,AX 29h in.
        Routine::set_word_at(cpu_regs.SS, uint16_t(cpu_regs.BP - 2), cpu_regs.DI);
        R.block(7);
        uint16_t code = 0;
        cpu_regs.DX = arg(0);
        if (int16_t(cpu_regs.DX) < 0) {
            R.block(2);
            code += 8;
            cpu_regs.DX = uint16_t(0u - cpu_regs.DX);
        }
        R.block(3, Ip{uint16_t(R.entry + 0x12)});
        cpu_regs.CX = arg(1);
        if (int16_t(cpu_regs.CX) < 0) {
            R.block(2);
            code += 4;
            cpu_regs.CX = uint16_t(0u - cpu_regs.CX);
        }
        R.block(2, Ip{uint16_t(R.entry + 0x1E)});
        uint16_t v;
        if (cpu_regs.DX == cpu_regs.CX) {
            // OR DX,DX / JZ to the way out (POP DI, POP BP, RETF).
            R.block(2);
            if (cpu_regs.DX == 0) {
                R.block(3);
                return;
            }
            R.block(1);  // MOV AX,128
            v = EIGHTH;
        } else {
            R.block(1);  // JL past the exchange
            if (int16_t(cpu_regs.DX) > int16_t(cpu_regs.CX)) {
                R.block(2);
                code += 2;
                const uint16_t t = cpu_regs.DX;
                cpu_regs.DX = cpu_regs.CX, cpu_regs.CX = t;
            }
            R.block(2, Ip{uint16_t(R.entry + 0x29)});
            cpu_regs.AX = 0;
            R.div16(cpu_regs.CX, Ip{uint16_t(R.entry + 0x2B)});
            const uint16_t r = cpu_regs.AX;
            cpu_regs.BX = uint16_t((r >> 8) + ((r >> 7) & 1u));
            R.block(6);
            v = R.ds_byte(uint16_t(P::ds::geo_arctan_table + cpu_regs.BX));
        }
        // The jump through the table of eight (one), the case's steps with
        // its jump to the way out (code 0's target is the way out itself),
        // then POP DI, POP BP, RETF.
        static constexpr uint8_t CASE[8] = {0, 3, 3, 2, 2, 2, 2, 3};
        R.block(1u + CASE[code / 2] + 3u);
        uint16_t angle = 0;
        switch (code) {  // the eight jump targets
        case 0: angle = v; break;
        case 2: angle = uint16_t(QUARTER - v); break;
        case 4: angle = uint16_t(HALF - v); break;
        case 6: angle = uint16_t(QUARTER + v); break;
        case 8: angle = uint16_t(0u - v); break;
        case 10: angle = uint16_t(v - QUARTER); break;
        case 12: angle = uint16_t(v - HALF); break;
        default: angle = uint16_t(0u - (QUARTER + v)); break;  // 14
        }
        cpu_regs.AX = angle;
    }
};

// The length of (y, x): the coordinate along the nearer axis divided by the
// cosine of the angle between the vector and that axis (BX = that divisor,
// DX the remainder). The zero vector has no angle: the arctangent leaves AX
// as it came, and that word, folded, picks the divisor of a zero dividend
// (0, unless it picks a table entry of 0: the division's stop). Its calls
// are leaf calls.
//
// Its 106 bytes hold the two divisions the texts place 44h and 66h in only
// with far calls (CALL FAR, 5 bytes; PUSH CS and a near call would put
// them 42h and 63h in): PUSH BP, MOV BP,SP, PUSH [BP+8], PUSH [BP+6] and
// the CALL FAR (returning 0Eh in); ADD SP,4, OR AX,AX, JNS; NEG AX (the
// JNS lands 17h in); CMP AX,256, JL; NEG AX, ADD AX,512 (the JL lands 21h
// in); CMP AX,128, JG; PUSH AX and the cosine's CALL FAR (returning 2Ch
// in); ADD SP,2, MOV BX,AX, MOV AX,[BP+8], OR AX,AX, JNS; NEG AX (the JNS
// lands 3Ah in); MOV DX,AX, SAR DX,1 twice, MOV CL,14, SHL AX,CL, DIV BX;
// POP BP, RETF; then the sine's way where the JG lands, 48h in, the same
// with [BP+6] (the sine returning 4Eh in, its JNS landing 5Ch in).
template <class P>
struct VectorLength {
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        const auto in = [&R](uint16_t d) { return Ip{uint16_t(R.entry + d)}; };
        // PUSH BP, MOV BP,SP, the two words pushed and the CALL FAR.
        R.block(5);
        const uint16_t x = arg(1);  // PUSH [BP+8], then PUSH [BP+6]
        const uint16_t y = arg(0);
        arctangent(R, in(0x0E), y, x);
        // ADD SP,4, OR AX,AX, JNS; NEG AX where negative.
        R.block(3, in(0x0E));
        uint16_t f = magnitude(cpu_regs.AX);
        if (int16_t(cpu_regs.AX) < 0) R.block(1);
        R.block(2, in(0x17));  // CMP AX,256 / JL
        if (int16_t(f) >= int16_t(QUARTER)) {
            R.block(2);
            f = uint16_t(HALF - f);
        }
        // CMP AX,128 / JG, then the angle pushed and the CALL FAR.
        const bool by_cosine = int16_t(f) <= int16_t(EIGHTH);
        uint16_t m;
        if (by_cosine) {
            R.block(4, in(0x21));
            cosine(R, in(0x2C), f);
            m = arg(1);
        } else {
            R.block(2, in(0x21));
            R.block(2, in(0x48));
            sine(R, in(0x4E), f);
            m = arg(0);
        }
        // ADD SP,2, MOV BX,AX, the coordinate's load, OR, JNS; NEG where
        // negative.
        cpu_regs.BX = cpu_regs.AX;
        R.block(5, in(by_cosine ? 0x2C : 0x4E));
        if (int16_t(m) < 0) R.block(1);
        m = magnitude(m);
        // |coordinate| x 4000h as a signed value in DX:AX (MOV DX,AX,
        // SAR DX,1 twice, MOV CL,14, SHL AX,CL), divided unsigned.
        const Ip at = in(by_cosine ? 0x44 : 0x66);
        R.block(6, in(by_cosine ? 0x3A : 0x5C));
        cpu_regs.DX = uint16_t(int16_t(m) >> 2);
        cpu_regs.AX = uint16_t((m & 3u) << 14);
        R.div16(cpu_regs.BX, at);
        R.block(2);  // POP BP, RETF
    }
};

}  // namespace geo_angles_detail

template <class P>
void geo_sin() {
    kit_leaf_routine<P>(P::Rid::geo_sin, geo_angles_detail::Sin<P>{});
}

template <class P>
void geo_cos() {
    kit_leaf_routine<P>(P::Rid::geo_cos, geo_angles_detail::Cos<P>{});
}

// CALL FAR geo_sin (geo_cos) with the angle pushed; AX is the sine (the
// cosine), BX twice the table index. In line at every caller, the leaf
// call's long way out of line. The cosine's poll point may take an
// interrupt: its frame is built and CS is its own (a framed leaf call).
template <class P>
KIT_INLINE uint16_t sine(const Here<P>& R, uint16_t angle) {
    return kit_leaf_ax(R, Ip{R.entry}, P::Rid::geo_sin, &geo_sin<P>, geo_angles_detail::Sin<P>{}, angle);
}
template <class P>
KIT_INLINE uint16_t cosine(const Here<P>& R, uint16_t angle) {
    return kit_leaf_ax<true>(R, Ip{R.entry}, P::Rid::geo_cos, &geo_cos<P>, geo_angles_detail::Cos<P>{}, angle);
}
// The same where the caller's bytes fix the call's return place.
template <class P>
KIT_INLINE uint16_t sine(const Here<P>& R, Ip ret, uint16_t angle) {
    return kit_leaf_ax(R, ret, P::Rid::geo_sin, &geo_sin<P>, geo_angles_detail::Sin<P>{}, angle);
}
template <class P>
KIT_INLINE uint16_t cosine(const Here<P>& R, Ip ret, uint16_t angle) {
    return kit_leaf_ax<true>(R, ret, P::Rid::geo_cos, &geo_cos<P>, geo_angles_detail::Cos<P>{}, angle);
}

template <class P>
void geo_atan2() {
    kit_leaf_routine<P>(P::Rid::geo_atan2, geo_angles_detail::Atan2<P>{});
}

// CALL FAR geo_atan2 with y and x pushed; AX is the angle (as it came for
// the zero vector), CX the divisor, DX the remainder, BX the table index.
template <class P>
KIT_INLINE uint16_t arctangent(const Here<P>& R, uint16_t y, uint16_t x) {
    return arctangent(R, Ip{R.entry}, y, x);
}
// The same where the caller's bytes fix the call's return place.
template <class P>
KIT_INLINE uint16_t arctangent(const Here<P>& R, Ip ret, uint16_t y, uint16_t x) {
    return kit_leaf_ax<true>(R, ret, P::Rid::geo_atan2, &geo_atan2<P>, geo_angles_detail::Atan2<P>{}, y, x);
}

template <class P>
void geo_vector_length() {
    kit_leaf_routine<P>(P::Rid::geo_vector_length, geo_angles_detail::VectorLength<P>{});
}

// CALL FAR geo_vector_length with y and x pushed; AX is the length, BX the
// sine or cosine it divided by.
template <class P>
KIT_INLINE uint16_t vector_length(const Here<P>& R, uint16_t y, uint16_t x) {
    return vector_length(R, Ip{R.entry}, y, x);
}
// The same where the caller's bytes fix the call's return place.
template <class P>
KIT_INLINE uint16_t vector_length(const Here<P>& R, Ip ret, uint16_t y, uint16_t x) {
    return kit_leaf_ax<true>(R, ret, P::Rid::geo_vector_length, &geo_vector_length<P>,
                             geo_angles_detail::VectorLength<P>{}, y, x);
}
