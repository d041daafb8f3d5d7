// The rounded Q14 product (geo_fixmul) as its callers use it: its steps
// inside its frame, shared by the routine and by the in-line leaf call
// (Here<P>::call_far_leaf) that runs them while no instrument looks on.
// In the geometry area with geo_fixmul; the fight, scene, 3D rendering,
// menus and modules areas call through it.
#pragma once

#include <cstdint>

#include "game/common/geometry/geo_alu.h"
#include "game/common/geometry/geo_math.h"
#include "game/kit/routine.h"

namespace geo_fixmul_detail {

// Bits 14..29 of a x b plus bit 13, in AX and DX, with the flags of the
// ADD that rounds; the arguments are read after the first block. In line
// in the routine and in every leaf call; R is the routine's context or the
// leaf call's (LeafRoutine). PUSH BP; MOV BP,SP; MOV AX,[BP+6]; IMUL word
// [BP+8]; then SHL AX,1 and RCL DX,1 twice (DX = bits 14..29, bit 13 on top
// of AX); SHL AX,1 and ADC DX,0 (the rounding); MOV AX,DX; POP BP; RETF:
// 4 + 9, the 26 bytes to the next routine.
template <class Ctx, class Arg>
KIT_INLINE void steps(const Ctx& R, Arg arg) {
    R.block(4);
    cpu_regs.AX = arg(0);
    geo_imul16(arg(1));
    uint32_t p = dx_ax();
    R.block(9);
    cpu_regs.AX = uint16_t(kit_add16((p >> 13) & 1u, uint16_t(p >> 14)));
    cpu_regs.DX = cpu_regs.AX;
}

// The steps as call_far_leaf takes them, in line at every caller.
struct Leaf {
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        steps(R, arg);
    }
};

}  // namespace geo_fixmul_detail

// The rounded Q14 product: bits 14..29 of a x b plus bit 13; AX = DX.
// The arguments are read from the stack after the entry is reported, so a
// trace hook that rewrites the first one changes the product.
// It lives here so that every module calling it in line can name it, whether
// or not its program's table has the rest of the Q14 module yet.
template <class P>
void geo_fixmul() {
    kit_leaf_routine<P>(P::Rid::geo_fixmul, geo_fixmul_detail::Leaf{});
}

// CALL FAR geo_fixmul with a and b pushed; AX (= DX) is the product. In
// line at every caller, the leaf call's long way out of line.
template <class P>
KIT_INLINE uint16_t fixmul(const Here<P>& R, uint16_t a, uint16_t b, Ip ret) {
    return kit_leaf_ax(R, ret, P::Rid::geo_fixmul, &geo_fixmul<P>, geo_fixmul_detail::Leaf{}, a, b);
}
template <class P>
KIT_INLINE uint16_t fixmul(const Here<P>& R, uint16_t a, uint16_t b) {
    return fixmul(R, a, b, Ip{R.entry});
}
