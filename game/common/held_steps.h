// Steps the small dispatcher-held routines of the programs share: the flags
// of ADD SP,n that removes a call's arguments, a module's entry stub and the
// frame tails that drop a routine's locals.
// Kept in game/common itself: the held routines of several areas and
// programs take them.
#pragma once

#include <cstdint>

#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace held_steps {

// The flags of the ADD SP,n that removed a call's n bytes of arguments (the
// call itself has already given them back).
inline void args_removed_flags(uint16_t n = 4) { kit_add16(uint16_t(cpu_regs.SP - n), n); }

// A module's entry stub (x): PUSH BP; MOV BP,SP; XOR AX,AX (MOV AX,1 when
// the flag is 1); PUSH AX; PUSH x; PUSH CS; CALL worker; ADD SP,4; POP BP;
// RETF. The worker's AX is the result. The call returns to `back`, where
// the run from there stands. It charges its instructions: seven up to the
// call, three from the return on.
template <class P>
void module_stub(typename P::Rid self, typename P::Rid worker, uint16_t flag, Ip back) {
    Here<P> R{self};
    R.enter(0);
    R.block(7);
    if (flag) cpu_regs.AX = flag;
    else R.zero_ax();
    R.call_far(back, worker, R.arg(0), flag);
    R.block(3, back);
    args_removed_flags();
    R.leave_ret_far();
}
// The same where no text names the return offset: the stub's bytes put it,
// 13 bytes past the entry, 14 after MOV AX,1 (PUSH CS and a near CALL; the
// stub without the flag fills the 18 bytes up to the next entry that way
// only).
template <class P>
void module_stub(typename P::Rid self, typename P::Rid worker, uint16_t flag) {
    module_stub<P>(self, worker, flag, Ip{uint16_t(P::addr[size_t(self)].off + (flag ? 14 : 13))});
}

// ADD SP,0Ch; POP DI; POP SI; POP BP; RETF: the common exit of a routine
// whose frame holds SI, DI and twelve bytes of locals, at `at` where a
// routine jumps to it (its own entry where it is held by itself).
inline void drop12_tail(const auto& R, Ip at) {
    R.block(5, at);
    cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, 0x0C));
    R.pop_regs(Reg::DI, Reg::SI, Reg::BP);
    R.ret_far();
}
inline void drop12_tail(const auto& R) { drop12_tail(R, Ip{R.entry}); }

// ADD SP,n (its flags left); POP DI; POP SI; POP DS; POP BP; RETF: the
// blits' exit, whose frame saves DS as well, at `at`.
inline void drop_ds_tail(const auto& R, uint16_t locals, Ip at) {
    R.block(6, at);
    cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, locals));
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS, Reg::BP);
    R.ret_far();
}

}  // namespace held_steps
