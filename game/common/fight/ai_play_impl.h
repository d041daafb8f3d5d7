// The computer opponent (see ai_play.h). Included only by the file of each
// program that instantiates it.
//
// Every chance is a profile word p tested against a fresh draw r (0..16383)
// as p > r, unsigned; each draw advances the one random sequence of the
// game, so the draws are made exactly where the steps make them.
#pragma once

#include "game/common/fight/ai_play.h"
#include "game/common/fight/fight_common.h"
#include "game/kit/routine.h"

// rand() halved: 0..16383.
template <class P>
void ai_random() {
    Here<P> R{P::Rid::ai_random};
    R.block(1);
    R.call_far(P::Rid::rtl_rand);
    R.block(2);
    cpu_regs.AX = uint16_t(int16_t(cpu_regs.AX) >> 1);
    R.ret_far();
}

namespace ai_play_detail {

// The sideways step's chance of going left, shifted by 400h towards the
// boxer's stepping state where the program says so; elsewhere the profile
// word alone.
template <class P>
constexpr bool sidestep_by_step_state = [] {
    if constexpr (requires { P::ai_sidestep_by_step_state; }) return P::ai_sidestep_by_step_state;
    else return false;
}();

// The decision proper; returns the command and whether it was a punch.
template <class P>
uint16_t decide(Here<P>& R, uint16_t i, bool& punch) {
    using namespace fight;
    const uint16_t me = uint16_t(P::ds::player_boxer + fight::RECORD * i);
    const uint16_t other = uint16_t(P::ds::player_boxer + fight::RECORD * (1 - i));
    const uint16_t pr = R.ds_word(uint16_t(me + rec::style));
    auto my = [&](uint16_t f) { return R.ds_word(uint16_t(me + f)); };
    auto its = [&](uint16_t f) { return R.ds_word(uint16_t(other + f)); };
    auto pf = [&](uint16_t f) { return R.ds_word(uint16_t(pr + f)); };
    const bool staged = R.ds_word(P::ds::phase_still) != 0;
    const int16_t dist = s16(R.ds_word(P::ds::boxer_distance));
    uint16_t cmd = 0;
    punch = false;

    R.block(4);
    if (my(rec::sequence_running) != 0 || R.ds_word(P::ds::fight_phase) == 7) return 0;
    if (my(rec::posture) == 10) return 0;
    enum { DODGE, DISTANCE, PUNCH, MOVE } step = DODGE;
    if (staged) {
        R.block(2);
        if (my(rec::punch_armed) == 0) {
            if (draw(R) < 592) {
                R.block(6 + own_segment_push_cs(R, P::Rid::fight_start_action));  // CMP, JAE, the action's MOV and PUSH, PUSH the record, (PUSH CS,) CALL
                R.call_far(P::Rid::fight_start_action, me, uint16_t(7));
                R.block(1);  // ADD SP
                return 0;
            }
        }
        step = PUNCH;
    } else {
        R.block(3);
        if (my(rec::status) != 0) return s16(R.ds_word(P::ds::count)) > 8 ? 0x30 : 0;
        if (R.ds_byte(uint16_t(P::ds::ai_punch_hold + i)) != 0) {
            if (draw(R) >= 1024) return R.ds_byte(uint16_t(P::ds::ai_last_command + i));
        } else if (s16(my(rec::health)) < 0x1000) {
            if (draw(R) > uint16_t(my(rec::health) + 0x3000)) return uint16_t(0x10 | R.ds_byte(P::ds::ai_button_bits));
        }
    }
    if (step == DODGE) {
        R.block(4);
        if (dist < 750 && my(rec::punch_armed) == 0 && its(rec::punch_armed) != 0 &&
            s16(its(rec::stamina)) > 0x1000 && pf(profile::reaction) > draw(R)) {
            R.block(3);
            if (R.ds_word(uint16_t(its(rec::punch_entry) + 2)) == 22) {
                if (draw(R) < 0x2000) return 2;
                cmd = 1;
            } else {
                cmd = 2;
            }
            return uint16_t(cmd | (draw(R) < 0x2000 ? 8 : 4));
        }
        step = DISTANCE;
    }
    if (step == DISTANCE) {
        R.block(4);
        int16_t d = s16(uint16_t(dist - pf(profile::distance)));
        if (pf(profile::reaction) > draw(R)) {
            if (d > 100) {
                if (dist > 280) return 1;
            } else if (d < -100 && s16(abs16(my(rec::pos_x))) <= 750 && s16(abs16(my(rec::pos_z))) <= 750) {
                return 2;
            }
        }
    }
    // The punch decision.
    R.block(4);
    if (my(rec::punch_armed) == 0 && !(dist >= 420 && !staged) && pf(profile::attack) > draw(R)) {
        R.block(4);
        if (!(pf(profile::straight) > draw(R))) {
            if (pf(profile::punch_left) > draw(R)) cmd = 8;
            else if (draw(R) < 0x2000) cmd = 4;
            if (pf(profile::punch_up) > draw(R)) cmd |= 1;
            else if (draw(R) < 0x2000) cmd |= 2;
        }
        punch = true;
        return uint16_t(cmd | 0x20);
    }
    // The movement decision.
    R.block(3);
    if (staged) return 0;
    if (pf(profile::sidestep) > draw(R)) {
        uint16_t s = pf(profile::step_left);
        if constexpr (sidestep_by_step_state<P>) {
            if (my(rec::step_state) == 4) s = uint16_t(s + 0x400);
            else if (my(rec::step_state) == 2) s = uint16_t(s - 0x400);
        }
        return s > draw(R) ? 8 : 4;
    }
    R.block(3);
    if (my(rec::punch_armed) != 0 || my(rec::sequence_running) != 0) return 0;
    if (pf(profile::first_button) > draw(R)) {
        R.block(4);
        return uint16_t(0x10 | (draw(R) % 6));
    }
    return 0;
}

}  // namespace ai_play_detail

// Boxer i's command: every second call decides, the calls between repeat.
template <class P>
void ai_choose_command() {
    Here<P> R{P::Rid::ai_choose_command};
    R.enter(0);
    // PUSH BP, MOV BP,SP; i into BX and SHL BX,1; the counter's MOV AX and
    // INC in place; CMP AX,1 and JGE.
    R.block(8);
    uint16_t i = R.arg(0);
    uint16_t counter_at = uint16_t(P::ds::ai_decision_counter + 2 * i);
    uint16_t t = R.ds_word(counter_at);
    R.set_ds_word(counter_at, uint16_t(t + 1));
    if (int16_t(t) < 1) {
        R.block(5);  // i into BX again, MOV AL,[BX+last], MOV AH,0, POP BP, RETF
        cpu_regs.AX = R.ds_byte(uint16_t(P::ds::ai_last_command + i));
        return R.leave_ret_far();
    }
    R.block(1);  // the counter's 0
    R.set_ds_word(counter_at, 0);
    bool punch = false;
    uint16_t cmd = ai_play_detail::decide(R, i, punch);
    // The command's MOV into AL and the JMP to the finish; i into BX, the
    // hold byte's store, the last command's, MOV AH,0, POP BP, RETF.
    R.block(8);
    if (!punch) R.set_ds_byte(uint16_t(P::ds::ai_punch_hold + i), 0);
    else R.set_ds_byte(uint16_t(P::ds::ai_punch_hold + i), 1);
    R.set_ds_byte(uint16_t(P::ds::ai_last_command + i), lo(cmd));
    cpu_regs.AX = lo(cmd);
    R.leave_ret_far();
}
