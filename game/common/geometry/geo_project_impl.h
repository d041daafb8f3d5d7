// The 3D projection (see geo_project.h). Included only by the file
// of each program that instantiates it.
//
// A projected point is two words. A point at or behind the eye plane is
// (8000h, 8000h); a coordinate far off the view is clamped to 7D00h (32000)
// or 8300h (-32000).
#pragma once

#include "game/common/geometry/geo_project.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace geo_project_detail {

constexpr uint16_t BEHIND = 0x8000, FAR_PLUS = 0x7D00, FAR_MINUS = 0x8300;
constexpr uint16_t DEGREES_TURN = 360;  // 168h

// A program whose point projection's division places are not known (the
// MCGA/VGA program's): its divide error reports the routine's entry.
template <class P>
concept ProjectDivisionsAtEntry = requires { requires P::project_divisions_at_entry; };

// The shared tail from 55h past the set-up entry, on a frame that holds SI
// and DI below BP: sizes, centre, and the two scales from the
// stored half-angles; a vertical angle of 0 derives the vertical scale as
// 13/16 of the horizontal one and the angle from it. Its first block is
// charged at its own place, whichever entry ran into it.
template <class P>
void set_up(Here<P>& R) {
    R.block(10, Ip{uint16_t(Here<P>::at(P::Rid::geo_set_projection).off + 0x55)});
    uint16_t hw = uint16_t(R.arg(2) >> 1);
    R.set_ds_word(P::ds::half_width, hw);
    R.set_ds_word(P::ds::centre_x, uint16_t(hw + R.ds_word(P::ds::origin_x)));
    uint16_t hh = uint16_t(R.arg(3) >> 1);
    R.set_ds_word(P::ds::half_height, hh);
    R.set_ds_word(P::ds::centre_y, uint16_t(hh + R.ds_word(P::ds::origin_y)));

    // Each call: the angle's word pushed (PUSH [angle], read at each push),
    // PUSH CS and the CALL; after the cosine ADD SP,2, the MUL by the half
    // size's word and the product kept in SI and DI; after the sine ADD
    // SP,2, MOV BX,AX and the product back in AX and DX before the DIV.
    R.block(3);
    cosine(R, R.ds_word(P::ds::angle_x));
    R.block(4 + 3);
    R.mul16(R.ds_word(P::ds::half_width));
    uint32_t n = dx_ax();
    sine(R, R.ds_word(P::ds::angle_x));
    R.block(5);
    uint16_t d = cpu_regs.AX;
    set_dx_ax(n);
    R.div16(d, Ip{uint16_t(Here<P>::at(P::Rid::geo_set_projection).off + 0x99)});
    R.set_ds_word(P::ds::scale_x, cpu_regs.AX);

    // The scale's store, the vertical angle's compare with 0 and its JE.
    R.block(3);
    if (R.ds_word(P::ds::angle_y) != 0) {
        R.block(3);
        cosine(R, R.ds_word(P::ds::angle_y));
        R.block(4 + 3);
        R.mul16(R.ds_word(P::ds::half_height));
        n = dx_ax();
        sine(R, R.ds_word(P::ds::angle_y));
        R.block(5);
        d = cpu_regs.AX;
        set_dx_ax(n);
        R.div16(d, Ip{uint16_t(Here<P>::at(P::Rid::geo_set_projection).off + 0xCC)});
        R.block(1 + 4);  // the scale's store; POP DI, POP SI, POP BP, RETF
        R.set_ds_word(P::ds::scale_y, cpu_regs.AX);
    } else {
        // The eight of the 13/16, then the half height pushed from its word
        // (no register holds it here) and the scale, PUSH CS and the CALL.
        R.block(8 + 4);
        uint16_t s = R.ds_word(P::ds::scale_x);
        uint16_t sy = uint16_t(s - (s >> 3) - (s >> 4));
        R.set_ds_word(P::ds::scale_y, sy);
        const uint16_t half = R.ds_word(P::ds::half_height);
        arctangent(R, sy, half);
        R.block(2 + 4);  // ADD SP,4, the angle's store; the four of the way out
        R.set_ds_word(P::ds::angle_y, cpu_regs.AX);
    }
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Degrees to 1024-step angles: deg x 2048 / 360, halved.
template <class P>
uint16_t steps_of_degrees(Here<P>& R, uint16_t deg, Ip div_at) {
    R.block(12);
    set_dx_ax(uint32_t(deg) << 11);
    R.div16(DEGREES_TURN, div_at);
    R.block(2);  // SHR AX,1 and the angle's store
    return uint16_t(cpu_regs.AX >> 1);
}

// One screen coordinate of a coordinate c at depth z; `down` reverses the
// direction (screen y grows downwards). The centre word at DS:centre_at is
// read after the division, and not at all when the coordinate is clamped.
//
// Its steps to the store: the coordinate's load, OR and JS; a negative
// coordinate's NEG; the MUL; the product shifted right 15 places into BX
// (MOV BX,AX, SHL BX,1, MOV BX,DX, RCL BX,1: four, DX:AX kept for the
// division); the CMP with z and its jump. Then the clamp's MOV, or the
// DIV, the NEG of a quotient taken off the centre, the ADD of the centre
// and the JO; an overflow's test of the sum's sign and its MOV. Each of the
// two clamp values is one MOV the clamp's jump and the overflow's test
// reach; one of them runs on into the store, the other (8300h's) jumps to
// it.
template <class P>
uint16_t screen_coordinate(Here<P>& R, uint16_t c, uint16_t z, uint16_t scale, uint16_t centre_at, bool down) {
    bool negative = int16_t(c) < 0;
    const uint32_t tests = 3 + (negative ? 1 : 0) + 1 + 4 + 2;
    cpu_regs.AX = negative ? uint16_t(0u - c) : c;
    R.mul16(scale);
    uint32_t p = dx_ax();
    uint16_t t = uint16_t(p >> 15);
    cpu_regs.BX = t;  // the product shifted right 15 places
    if (int16_t(t) >= int16_t(z)) {
        const uint16_t value = (negative == down) ? FAR_PLUS : FAR_MINUS;
        R.block(tests + 1 + (value == FAR_MINUS ? 1 : 0));
        return value;
    }
    R.block(tests + 1 + (negative == down ? 0 : 1) + 2);
    // The four divisions lie 29h and 49h (x, the coordinate's sign) and 8Ch
    // and B0h (y) past the routine's entry; a program whose places are not
    // known (the MCGA/VGA program) reports the entry itself.
    static constexpr uint16_t DIVS[2][2] = {{0x29, 0x49}, {0x8C, 0xB0}};
    const uint16_t past = ProjectDivisionsAtEntry<P> ? 0 : DIVS[down][negative];
    R.div16(z, Ip{uint16_t(R.entry + past)});
    uint16_t q = cpu_regs.AX;
    // the centre is read only here, after the division
    uint16_t s = uint16_t(kit_add16(R.ds_word(centre_at), (negative == down) ? q : uint16_t(0u - q)));
    if (cpu_regs.OF) {
        const uint16_t value = int16_t(s) < 0 ? FAR_PLUS : FAR_MINUS;
        R.block(2 + (value == FAR_MINUS ? 1 : 0));
        return value;
    }
    return s;
}

}  // namespace geo_project_detail

// Moves the view's top-left corner and its centre with it. Its 31 bytes
// are twelve instructions: the frame's four, and for x then y MOV AX from
// the argument, its store, ADD AX with the half size, the centre's store.
// AX = the centre's y, the flags those of its ADD.
template <class P>
void geo_set_projection_origin() {
    Here<P> R{P::Rid::geo_set_projection_origin};
    R.enter(0);
    R.block(12);
    const uint16_t x = R.arg(0);
    R.set_ds_word(P::ds::origin_x, x);
    R.set_ds_word(P::ds::centre_x, uint16_t(x + R.ds_word(P::ds::half_width)));
    const uint16_t y = R.arg(1);  // loaded once x's centre is stored
    R.set_ds_word(P::ds::origin_y, y);
    cpu_regs.AX = uint16_t(kit_add16(y, R.ds_word(P::ds::half_height)));
    R.set_ds_word(P::ds::centre_y, cpu_regs.AX);
    R.leave_ret_far();
}

// The projection of half-angles h and v (1024 steps a turn) and a view size.
template <class P>
void geo_set_projection() {
    Here<P> R{P::Rid::geo_set_projection};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // Its 20 bytes: PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, each angle's
    // MOV AX and store, and the JMP to the shared tail.
    R.block(9);
    R.set_ds_word(P::ds::angle_x, R.arg(0));
    R.set_ds_word(P::ds::angle_y, R.arg(1));
    geo_project_detail::set_up(R);
}

// The same from half-angles in degrees.
template <class P>
void geo_set_projection_angles() {
    using namespace geo_project_detail;
    Here<P> R{P::Rid::geo_set_projection_angles};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(4);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI
    R.set_ds_word(P::ds::angle_x, steps_of_degrees(R, R.arg(0), Ip{uint16_t(Here<P>::at(P::Rid::geo_set_projection).off + 0x30)}));
    R.set_ds_word(P::ds::angle_y, steps_of_degrees(R, R.arg(1), Ip{uint16_t(Here<P>::at(P::Rid::geo_set_projection).off + 0x4E)}));
    set_up(R);
}

// The screen point of src (x, y, z) into dst: x, then y; y is read after x
// is stored, so dst may be src.
template <class P>
void geo_project_point() {
    using namespace geo_project_detail;
    Here<P> R{P::Rid::geo_project_point};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, MOV SI,[BP+6], MOV DI,[BP+8],
    // MOV CX,[SI+4], the test of z and its jump.
    R.block(9);
    uint16_t src = R.arg(0), dst = R.arg(1);
    // CX = z throughout; AX = the last word stored.
    const uint16_t z = cpu_regs.CX = R.ds_word(uint16_t(src + 4));
    if (int16_t(z) <= 0) {
        R.block(4);  // the marker into AX, its two stores, the JMP past the projection
        cpu_regs.AX = BEHIND;
        R.set_ds_word(dst, cpu_regs.AX);
        R.set_ds_word(uint16_t(dst + 2), cpu_regs.AX);
    } else {
        const uint16_t x = R.ds_word(src);
        cpu_regs.AX = screen_coordinate(R, x, z, R.ds_word(P::ds::scale_x), P::ds::centre_x, false);
        R.block(1);  // MOV [DI],AX
        R.set_ds_word(dst, cpu_regs.AX);
        const uint16_t y = R.ds_word(uint16_t(src + 2));  // read after x is stored: out may be p
        cpu_regs.AX = screen_coordinate(R, y, z, R.ds_word(P::ds::scale_y), P::ds::centre_y, true);
        R.block(1);  // MOV [DI+2],AX
        R.set_ds_word(uint16_t(dst + 2), cpu_regs.AX);
    }
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}
