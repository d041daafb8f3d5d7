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

// rand() halved: 0..16383. Its 8 bytes hold no frame: the CALL FAR, which
// returns 5 bytes in, SAR AX,1 and RETF.
template <class P>
void ai_random() {
    Here<P> R{P::Rid::ai_random};
    const Ip back{uint16_t(R.entry + 5)};
    R.block(1);
    R.call_far(back, P::Rid::rtl_rand);
    R.block(2, back);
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
// The record stays in SI and its profile in DI; every test is a CMP and a
// conditional jump (2); a value kept across a draw is stored in the frame
// (1). The command's MOV into AL and the JMP to the finish are the
// finish's.
template <class P>
uint16_t decide(Here<P>& R, uint16_t i, bool& punch) {
    using namespace fight;
    const uint16_t me = uint16_t(P::ds::player_boxer + fight::RECORD * i);
    const uint16_t other = uint16_t(P::ds::player_boxer + fight::RECORD * (1 - i));
    const uint16_t pr = R.ds_word(uint16_t(me + rec::style));
    auto my = [&](uint16_t f) { return R.ds_word(uint16_t(me + f)); };
    auto its = [&](uint16_t f) { return R.ds_word(uint16_t(other + f)); };
    auto pf = [&](uint16_t f) { return R.ds_word(uint16_t(pr + f)); };
    auto test = [&R] { R.block(2); };
    // The other record into BX: CMP SI,player / JNZ, MOV BX / JMP, or MOV BX.
    auto other_into_bx = [&R, i] { R.block(i == 0 ? 4 : 3); };
    // The staging word and the distance are read from memory at each test.
    auto staged = [&R] { return R.ds_word(P::ds::phase_still) != 0; };
    auto dist = [&R] { return s16(R.ds_word(P::ds::boxer_distance)); };
    uint16_t cmd = 0;
    punch = false;

    test();
    if (my(rec::sequence_running) != 0) return 0;
    test();
    if (R.ds_word(P::ds::fight_phase) == 7) return 0;
    test();
    if (my(rec::posture) == 10) return 0;
    enum { DODGE, DISTANCE, PUNCH, MOVE } step = DODGE;
    test();  // the staging word
    if (staged()) {
        test();
        if (my(rec::punch_armed) == 0) {
            const uint16_t r = draw(R);
            test();  // CMP AX,592 / JAE
            if (r < 592) {
                // The action's MOV and PUSH, PUSH SI, (PUSH CS,) CALL
                R.block(3 + own_segment_push_cs(R, P::Rid::fight_start_action) + 1);
                R.call_far(P::Rid::fight_start_action, me, uint16_t(7));
                R.block(1);  // ADD SP
                return 0;
            }
        }
        step = PUNCH;
    } else {
        test();
        if (my(rec::status) != 0) {
            test();
            return s16(R.ds_word(P::ds::count)) > 8 ? 0x30 : 0;
        }
        // Each "i into BX" loads the argument word: no register keeps i.
        R.block(1 + 2);  // i into BX, the hold byte's CMP and JZ
        if (R.ds_byte(uint16_t(P::ds::ai_punch_hold + R.arg(0))) != 0) {
            const uint16_t r = draw(R);
            test();
            if (r >= 1024) {
                R.block(2);  // i into BX, the last command's MOV AL
                return R.ds_byte(uint16_t(P::ds::ai_last_command + R.arg(0)));
            }
        } else {
            test();
            if (s16(my(rec::health)) < 0x1000) {
                const uint16_t r = draw(R);
                R.block(4);  // MOV DX,[SI+10], ADD DX,3000h, CMP AX,DX, JBE
                if (r > uint16_t(my(rec::health) + 0x3000)) {
                    R.block(2);  // MOV AL,[bits], OR AL,10h
                    return uint16_t(0x10 | R.ds_byte(P::ds::ai_button_bits));
                }
            }
        }
    }
    if (step == DODGE) {
        bool go = false;
        test();
        if (dist() < 750) {
            test();
            if (my(rec::punch_armed) == 0) {
                other_into_bx();
                test();
                if (its(rec::punch_armed) != 0) {
                    test();
                    if (s16(its(rec::stamina)) > 0x1000) {
                        const uint16_t r = draw(R);
                        test();
                        go = pf(profile::reaction) > r;
                    }
                }
            }
        }
        if (go) {
            other_into_bx();
            R.block(3);  // MOV BX,[BX+30], CMP [BX+2],22, JNZ
            if (R.ds_word(uint16_t(its(rec::punch_entry) + 2)) == 22) {
                const uint16_t r = draw(R);
                test();
                if (r < 0x2000) return 2;
                R.block(1);  // the command's 1 kept
                cmd = 1;
            } else {
                R.block(2);  // the command's 2 kept, the JMP
                cmd = 2;
            }
            const uint16_t r = draw(R);
            // CMP AX,2000h / JAE, MOV AX,8 / JMP or MOV AX,4; OR with the command.
            R.block(r < 0x2000 ? 5 : 4);
            return uint16_t(cmd | (r < 0x2000 ? 8 : 4));
        }
        step = DISTANCE;
    }
    if (step == DISTANCE) {
        R.block(3);  // MOV AX,[dist], SUB AX,[DI+0C], the difference kept
        const int16_t here = dist();
        int16_t d = s16(uint16_t(here - pf(profile::distance)));
        const uint16_t r = draw(R);
        test();
        if (pf(profile::reaction) > r) {
            test();
            if (d > 100) {
                test();
                if (dist() > 280) return 1;
            } else {
                test();
                if (d < -100) {
                    // Each co-ordinate: MOV AX, CWD, XOR, SUB, CMP AX,750 and JG.
                    R.block(6);
                    if (s16(abs16(my(rec::pos_x))) <= 750) {
                        R.block(6);
                        if (s16(abs16(my(rec::pos_z))) <= 750) return 2;
                    }
                }
            }
        }
    }
    // The punch decision.
    test();
    bool attack = false;
    if (my(rec::punch_armed) == 0) {
        test();  // the distance's CMP with 420 and JL
        bool near = dist() < 420;
        if (!near) test();  // the staging word's CMP and JZ
        if (near || staged()) {
            const uint16_t r = draw(R);
            test();
            attack = pf(profile::attack) > r;
        }
    }
    if (attack) {
        R.block(1);  // the command's 0 kept
        uint16_t r = draw(R);
        test();
        if (!(pf(profile::straight) > r)) {
            r = draw(R);
            test();
            if (pf(profile::punch_left) > r) {
                R.block(2);  // the command's 8, the JMP
                cmd = 8;
            } else {
                r = draw(R);
                test();
                if (r < 0x2000) {
                    R.block(1);
                    cmd = 4;
                }
            }
            r = draw(R);
            test();
            if (pf(profile::punch_up) > r) {
                R.block(2);  // OR 1, the JMP
                cmd |= 1;
            } else {
                r = draw(R);
                test();
                if (r < 0x2000) {
                    R.block(1);
                    cmd |= 2;
                }
            }
        }
        R.block(1);  // OR 20h
        punch = true;
        return uint16_t(cmd | 0x20);
    }
    // The movement decision.
    test();
    if (staged()) return 0;
    uint16_t r = draw(R);
    test();
    if (pf(profile::sidestep) > r) {
        uint16_t s = pf(profile::step_left);
        if constexpr (sidestep_by_step_state<P>) {
            // MOV AX,[DI+4]; CMP [SI+22],4 / JNZ, ADD / JMP; CMP [SI+22],2 /
            // JNZ, SUB; the chance kept.
            const uint16_t st = my(rec::step_state);
            R.block(1 + (st == 4 ? 4 : st == 2 ? 5 : 4) + 1);
            if (st == 4) s = uint16_t(s + 0x400);
            else if (st == 2) s = uint16_t(s - 0x400);
        } else {
            R.block(2);  // MOV AX,[DI+4], the chance kept
        }
        r = draw(R);
        R.block(s > r ? 4 : 3);  // CMP / JBE, MOV AL,8 / JMP or MOV AL,4
        return s > r ? 8 : 4;
    }
    test();
    if (my(rec::punch_armed) != 0) return 0;
    test();
    if (my(rec::sequence_running) != 0) return 0;
    r = draw(R);
    test();
    if (pf(profile::first_button) > r) {
        r = draw(R);
        R.block(5);  // XOR DX,DX, MOV CX,6, DIV CX, MOV AL,DL, OR AL,10h
        return uint16_t(0x10 | (r % 6));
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
    const uint16_t t = R.ds_word(counter_at);                         // MOV AX
    R.set_ds_word(counter_at, uint16_t(R.ds_word(counter_at) + 1));  // the INC reads it again
    // Each "i into BX" and the record's MOV AX,[BP+6] load the argument word.
    if (int16_t(t) < 1) {
        R.block(5);  // i into BX again, MOV AL,[BX+last], MOV AH,0, POP BP, RETF
        cpu_regs.AX = R.ds_byte(uint16_t(P::ds::ai_last_command + R.arg(0)));
        return R.leave_ret_far();
    }
    // The counter's 0; PUSH SI, PUSH DI; the record into SI (MOV AX,[BP+6],
    // MOV DX,244, IMUL DX, ADD AX,base, MOV SI,AX) and its profile into DI.
    R.block(1 + 2 + 5 + 1);
    R.set_ds_word(counter_at, 0);
    i = R.arg(0);
    bool punch = false;
    uint16_t cmd = ai_play_detail::decide(R, i, punch);
    // The command's MOV into AL and the JMP to the finish; i into BX, the
    // hold byte's store, the last command's, MOV AH,0, POP DI, POP SI, POP
    // BP, RETF.
    R.block(10);
    i = R.arg(0);
    if (!punch) R.set_ds_byte(uint16_t(P::ds::ai_punch_hold + i), 0);
    else R.set_ds_byte(uint16_t(P::ds::ai_punch_hold + i), 1);
    R.set_ds_byte(uint16_t(P::ds::ai_last_command + i), lo(cmd));
    cpu_regs.AX = lo(cmd);
    R.leave_ret_far();
}
