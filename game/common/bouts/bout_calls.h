// The bout modules' one-call steps: a far call whose answer is AX, then the
// two instructions that take it; the CALL and its argument's push before it.
// A call by name into the caller's own segment is PUSH CS and a near CALL.
#pragma once

#include "game/common/own_segment.h"
#include "game/kit/routine.h"

namespace bout_calls {

// The instructions that make a call by name: PUSH CS and a near CALL into
// the caller's own segment, else one CALL FAR.
template <class P>
uint32_t call_steps(const Here<P>& R, typename P::Rid id) {
    return 1 + own_segment_push_cs(R, id);
}

// AX after a far call to `id` without arguments (the call charged with it).
template <class P>
uint16_t ax_of(Here<P>& R, typename P::Rid id) {
    R.block(call_steps(R, id));
    R.call_far(id);
    R.block(2);
    return cpu_regs.AX;
}

// Whether the key of scan code `scan` is held (input_key_down).
template <class P>
bool key_down(Here<P>& R, uint16_t scan) {
    R.block(3);  // MOV AX,scan, PUSH AX, CALL
    R.call_far(P::Rid::input_key_down, scan);
    R.block(3);  // ADD SP,2, OR AX,AX / JZ
    return cpu_regs.AX != 0;
}

// A signed 32-bit "v above k" on a value in DX:AX: CMP DX,hi(k) / JG (2
// when the high word is above), JL (3 when below), then CMP AX,lo(k) /
// JBE where the high words are equal (5).
inline uint32_t above_steps(int32_t v, int32_t k) {
    const int16_t hi = int16_t(uint32_t(v) >> 16), k_hi = int16_t(uint32_t(k) >> 16);
    return hi > k_hi ? 2 : hi < k_hi ? 3 : 5;
}

// A panel's choice through its bounded jump table of `entries` targets:
// MOV BX,[choice] / DEC BX / CMP BX,entries-1 / JA past the table, then
// SHL BX,1 / JMP CS:[BX+table] for a choice of 1 to `entries`.
template <class P>
void jump_table(Here<P>& R, uint16_t choice, uint16_t entries) {
    R.block(uint16_t(choice - 1) < entries ? 6 : 4);
}

}  // namespace bout_calls
