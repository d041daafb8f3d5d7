// Helpers the fight modules share: the records' fields (fight_record.h),
// the calls into the arithmetic routines, and the side of a record.
// Included by the fight modules' _impl.h files only.
#pragma once

#include "game/common/fight/fight_record.h"
#include "game/common/own_segment.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/kit/routine.h"

namespace fight {

constexpr uint16_t ONE = 0x4000;  // 1.0 in Q14

// Each call charges a PUSH for each argument word and its CALL before it,
// and the ADD SP after it; a constant's MOV and the result's use are the
// caller's.
template <class P>
uint16_t div_q14(const Here<P>& R, uint16_t a, uint16_t b) {
    R.block(3);
    R.call_far(P::Rid::m3d_div_q14, a, b);
    R.block(1);
    return cpu_regs.AX;
}

template <class P>
uint16_t lerp(const Here<P>& R, uint16_t a, uint16_t b, uint16_t t) {
    R.block(4);
    R.call_far(P::Rid::m3d_lerp_q14, a, b, t);
    R.block(1);
    return cpu_regs.AX;
}

template <class P>
uint16_t draw(const Here<P>& R) {
    R.block(1 + own_segment_push_cs(R, P::Rid::ai_random));  // (PUSH CS,) CALL
    R.call_far(P::Rid::ai_random);
    return cpu_regs.AX;
}

// 0 for the player's record, 1 for any other.
template <class P>
uint16_t side_of(uint16_t record) {
    return record == P::ds::player_boxer ? 0 : 1;
}

template <class P>
uint16_t other_of(uint16_t record) {
    return record == P::ds::player_boxer ? P::ds::opponent_boxer : P::ds::player_boxer;
}

inline uint16_t abs16(uint16_t v) { return int16_t(v) < 0 ? uint16_t(0u - v) : v; }

// Signed 32-bit compare of two dwords, as the game compares them.
inline int32_t s32(uint32_t v) { return int32_t(v); }

}  // namespace fight
