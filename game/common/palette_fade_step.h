// The EGA and Tandy programs' palette flash step, one timer tick of a fade
// of one palette register: the retrace waited for, the value written, then
// the fade ended at its target or stepped down a level (16) towards it and
// its countdown set again. Each program binds its own data words, its
// register routine and which of the two arms its code lays out first.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

// Where a program keeps its fade: the register, the signed value written
// next, the register's own value, the interval between steps; and whether
// the target arm comes first (it then ends in the JMP past the SUB arm), or
// the SUB arm (ending in the JMP past the target's).
struct PaletteFade {
    uint16_t reg, value, target, interval;
    bool target_arm_first;
};

// The frame: PUSH BP; MOV BP,SP; SUB SP,2; PUSH SI before the retrace call,
// POP SI; MOV SP,BP; POP BP; RETF at each way out. Both programs' 78 bytes
// put the retrace call's return 0Ch in (the frame's 7 bytes and the CALL
// FAR) and the register call's 1Ah in (MOV AL, CBW, PUSH AX, the register
// word pushed, the CALL FAR); the arms after the compare fit either way
// round the equal test, so their places stand at the entry.
template <class P>
void palette_fade_step(typename P::Rid id, typename P::Rid set_register, const PaletteFade& f) {
    constexpr int8_t STEP = 0x10;  // one intensity level
    Here<P> R{id};
    const Ip waited{uint16_t(R.entry + 0x0C)}, written{uint16_t(R.entry + 0x1A)};
    R.enter(2);
    R.push_regs(Reg::SI);
    R.block(5);
    R.call_far(waited, P::Rid::sys_wait_retrace);
    R.block(6, waited);
    // MOV AL,[value]; CBW; PUSH AX, then PUSH [register]: the value is read first.
    const uint16_t pushed = uint16_t(int16_t(int8_t(R.ds_byte(f.value))));
    const uint16_t reg = R.ds_word(f.reg);
    R.call_far(written, set_register, reg, pushed);
    R.block(4, written);
    const uint8_t value = R.ds_byte(f.value), target = R.ds_byte(f.target);
    if (value == target) {
        R.block(5);
        R.set_ds_word(P::ds::fade_active, 0);
        R.pop_regs(Reg::SI);
        return R.leave_ret_far();
    }
    // CMP AL,10h and its jump; the target's MOV AL and store (2) or the SUB
    // of the byte (1), the arm laid out first ending in its JMP; then the
    // countdown's MOV AX, MOV and the exit's four.
    // Each arm reads its byte afresh: MOV AL,[target], or the SUB on the value.
    const bool to_target = int8_t(value) <= STEP;
    R.block(2 + (to_target ? 2 : 1) + (to_target == f.target_arm_first ? 1 : 0));
    if (to_target) {
        R.set_ds_byte(f.value, R.ds_byte(f.target));
    } else {
        R.set_ds_byte(f.value, uint8_t(R.ds_byte(f.value) - STEP));
    }
    R.block(6);
    R.set_ds_word(P::ds::fade_countdown, R.ds_word(f.interval));
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}
