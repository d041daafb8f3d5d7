// The command interpretation (see fight_interpret.h). Included only by the
// file of each program that instantiates it.
#pragma once

#include "game/common/fight/fight_interpret.h"
#include "game/common/fight/fight_record.h"
#include "game/kit/routine.h"

namespace fight_interpret_detail {

// Two steps of this routine are one program's own, flags of its program
// type. The CGA program's pose branch tests the running sequence once more
// before the punch and hold words (it cannot be set there: the standing path
// has left already). The Tandy program takes the direction less one and
// tests it once, above 7 unsigned, for its eight-way table; the others test
// 0 and above 8 apart.
template <class P>
constexpr bool pose_tests_running = requires { P::choose_command_pose_tests_running; };
template <class P>
constexpr bool direction_range_less_one = requires { P::choose_command_direction_less_one; };

constexpr uint8_t BUTTON_A = 0x10, BUTTON_B = 0x20;
constexpr uint16_t DOWN_GET_UP = 7, DOWN_ROPES = 8;
constexpr uint16_t THIRD_KNOCKDOWN = 3;
constexpr uint16_t SLOT_RELEASED = 5;
constexpr int8_t LAST_RELEASE_FRAME = 7;
constexpr uint16_t IDLE_CHANCE = 0x2000;
constexpr uint16_t IDLE_PUNCHES = 9;
constexpr int16_t IDLE_ACTIONS[6] = {0, -1, -3, 4, 5, 3};

// Per direction number 1..8: motion_dir, motion_on, step_command unmirrored
// and mirrored. Only the directions with motion_on 1 store the two motion
// words; the others leave them at the 0s stored before the case.
struct Step {
    uint16_t dir, on, plain, mirrored;
};
constexpr Step STEPS[9] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {2, 1, 2, 4}, {0, 0, 2, 4}, {4, 1, 2, 4},
                           {0, 0, 3, 3}, {3, 1, 4, 2}, {0, 0, 4, 2}, {1, 1, 4, 2}};

}  // namespace fight_interpret_detail

// Turns boxer i's next command byte into actions on its record.
template <class P>
void fight_choose_command() {
    using namespace fight_interpret_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_choose_command};
    R.enter(2);
    R.push_regs(Reg::SI, Reg::DI);
    // Every way out jumps to POP DI, POP SI, MOV SP,BP, POP BP, RETF; after
    // a call its ADD SP (or a store) comes first.
    auto done = [&](uint16_t n = 6) {
        R.block(n);
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP,2, PUSH SI, PUSH DI; PUSH [BP+6], CALL FAR.
    R.block(7);
    R.call_far(P::Rid::ctl_next_command, R.arg(0));
    // ADD SP,2, the byte's store at [BP-2]; the record (MOV AX,244, MUL
    // [BP+6], ADD, MOV SI,AX); the status word's CMP and JZ. AX is taken
    // by the MUL: each later test or load of the command reads [BP-2].
    R.block(8);
    R.set_local(-2, lo(cpu_regs.AX));
    const uint16_t rec = uint16_t(P::ds::player_boxer + fight::RECORD * R.arg(0));
    auto command = [&R] { return R.local_byte(-2); };
    // Each word read where its test stands: the status first, the running
    // sequence inside each branch, the replay flag only on the way up from
    // the canvas, the mirror word after the direction is known.
    auto running = [&] { return R.ds_word(uint16_t(rec + r::sequence_running)) != 0; };
    auto live = [&] { return R.ds_word(P::ds::replay_flag) == 0; };
    auto mirrored = [&] { return R.ds_word(uint16_t(R.ds_word(uint16_t(rec + r::style)) + fight::profile::mirror)) != 0; };
    // PUSH the command, CALL; its POP CX is charged by what follows.
    auto direction = [&] {
        R.block(2);
        R.call_far(P::Rid::input_joystick_flag, R.local(-2));
        return cpu_regs.AX;
    };

    if (R.ds_word(uint16_t(rec + r::status)) != 0) {
        R.block(2);  // the running sequence's CMP and JNZ
        if (running()) return done();
        // The boxer's statistics (MOV AX,116, MUL [BP+6], MOV DI,AX), the
        // count-out word's CMP and JZ; when set, the replay flag's.
        R.block(5);
        const uint16_t stats = uint16_t(P::ds::player_stats + fight::STATS * R.arg(0));
        if (R.ds_word(uint16_t(stats + fight::stats::result_c)) != 0) {
            R.block(2);
            if (live()) return done();
        }
        // The buttons' TEST and JZ, the posture's CMP with 7 and JNZ.
        R.block(2);
        if ((command() & (BUTTON_A | BUTTON_B)) == 0) return done();
        R.block(2);
        // The rising's MOV AX,count, PUSH AX, MOV AX,moves, PUSH AX, PUSH SI,
        // PUSH CS, CALL; the ropes' after one more CMP and jump, which
        // compares the posture word in memory again.
        const bool get_up = R.ds_word(uint16_t(rec + r::posture)) == DOWN_GET_UP;
        bool ropes = false;
        if (!get_up) {
            R.block(2);
            ropes = R.ds_word(uint16_t(rec + r::posture)) == DOWN_ROPES;
        }
        if (get_up || ropes) R.block(7);
        if (get_up) R.call_far(P::Rid::fight_boxer_start_sequence, rec, P::ds::getup_moves, uint16_t(1));
        else if (ropes)
            R.call_far(P::Rid::fight_boxer_start_sequence, rec, P::ds::getup_rope_moves, uint16_t(2));
        else return done();
        R.block(3);  // ADD SP, the status word's store, CALL
        R.set_ds_word(uint16_t(rec + r::status), 0);
        R.call_far(P::Rid::draw3d_select_palette_set);
        R.block(2);
        R.call_far(P::Rid::fight_stop_countdown);
        // The replay flag's CMP and JNZ and, in live play, the knockdowns'
        // CMP with 3 and JNZ.
        const bool in_play = live();
        R.block(in_play ? 4 : 3);
        if (in_play && R.ds_word(uint16_t(stats + fight::stats::knockdowns_round)) == THIRD_KNOCKDOWN) {
            R.block(3);  // the result's store, PUSH CS, CALL
            R.set_ds_word(uint16_t(stats + fight::stats::result_b), 1);
            R.call_far(P::Rid::fight_halt_action);
        }
        return done();
    }
    R.block(2);
    if (running()) {
        R.set_ds_byte(uint16_t(rec + r::last_command), command());
        return done(7);
    }
    // The index's word offset (MOV BX,[BP+6], SHL BX,1), the pose word's
    // CMP and JZ.
    R.block(4);
    if (R.ds_word(uint16_t(P::ds::presentation_flags + 2 * R.arg(0))) != 0) {
        if constexpr (pose_tests_running<P>) {
            R.block(2);  // the running sequence's CMP and JNZ
            if (running()) return done();
        }
        R.block(2);  // the punch flag's CMP and JNZ
        if (R.ds_word(uint16_t(rec + r::punch_armed)) != 0) return done();
        R.block(2);  // the hold's CMP and JNZ
        if (R.ds_word(uint16_t(rec + r::hold)) != 0) return done();
        R.block(1);  // CALL
        R.call_far(P::Rid::ai_random);
        R.block(2);
        if (cpu_regs.AX >= IDLE_CHANCE) {  // otherwise a held punch, 0 to 8
            R.block(1);  // CALL
            R.call_far(P::Rid::ai_random);
            R.block(7);  // MOV BX, XOR DX,DX, DIV, PUSH DX, PUSH SI, PUSH CS, CALL
            cpu_regs.DX = 0;
            R.div16(IDLE_PUNCHES);
            R.call_far(P::Rid::fight_boxer_set_hold, rec, cpu_regs.DX);
            return done(7);
        }
        R.block(1);  // CALL
        R.call_far(P::Rid::ai_random);
        // MOV BX, XOR DX,DX, DIV, MOV BX,DX, SHL, PUSH the action, PUSH SI,
        // PUSH CS, CALL.
        R.block(9);
        cpu_regs.DX = 0;
        R.div16(6);
        R.call_far(P::Rid::fight_start_action, rec, IDLE_ACTIONS[cpu_regs.DX]);
        return done(7);
    }
    // The two words' 0s, the byte's TEST with 20h and JZ.
    R.block(4);
    R.set_ds_word(uint16_t(rec + r::step_command), 0);
    R.set_ds_word(uint16_t(rec + r::motion_dir), 0);
    if (command() & BUTTON_B) {
        R.block(3);  // MOV AL,[BP-2], CMP with the byte +19, JZ
        const uint8_t cmd = command();
        if (cmd == R.ds_byte(uint16_t(rec + r::last_command))) return done();
        R.block(2);  // the punch flag's CMP and JNZ
        if (R.ds_word(uint16_t(rec + r::punch_armed)) != 0) return done();
        R.block(1);  // the byte's store
        R.set_ds_byte(uint16_t(rec + r::last_command), cmd);
        uint16_t v = direction();
        // POP CX, the profile into BX, the mirror's CMP and JZ (a mirrored
        // direction's MOV BX,AX, SHL and MOV AX), MOV BX,AX, SHL, PUSH the
        // punch, PUSH SI, PUSH CS, CALL.
        R.block(11);
        if (mirrored()) {
            R.block(3);
            v = R.ds_word(uint16_t(P::ds::mirror_direction + 2 * v));
        }
        R.call_far(P::Rid::fight_boxer_set_hold, rec, R.ds_word(uint16_t(P::ds::punch_by_direction + 2 * v)));
        return done(7);
    }
    R.block(2);
    if (R.ds_word(uint16_t(rec + r::punch_armed)) != 0) {
        R.block(3);
        const uint16_t s = R.ds_word(uint16_t(rec + r::punch_slot));
        if (int8_t(R.ds_byte(uint16_t(s + fight::slot::frame_index))) <= LAST_RELEASE_FRAME) {
            R.block(4);
            R.set_ds_word(uint16_t(rec + r::punch_armed), 0);
            R.set_ds_word(uint16_t(rec + r::fading), 1);
            R.set_ds_byte(uint16_t(s + fight::slot::kind), SLOT_RELEASED);
            R.set_ds_word(uint16_t(rec + r::fading_slot), s);
        }
    }
    R.block(2);
    if (command() & BUTTON_A) {
        R.block(2);  // the running sequence's CMP and JNZ
        if (R.ds_word(uint16_t(rec + r::sequence_running)) != 0) return done();
        const uint16_t v = direction();
        R.block(5);  // POP CX, PUSH AX, PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_start_action, rec, v);
        return done(7);
    }
    R.block(3);
    R.set_ds_byte(uint16_t(rec + r::last_command), command());  // MOV AL,[BP-2]
    R.set_ds_word(uint16_t(rec + r::motion_on), 0);
    const uint16_t v = direction();
    if constexpr (direction_range_less_one<P>) {
        R.block(4);  // POP CX, DEC AX, CMP AX,7, JA
        cpu_regs.AX = uint16_t(v - 1);
        if (cpu_regs.AX > 7) return done();
    } else {
        R.block(3);  // POP CX, OR, JZ
        if (v == 0) return done();
        R.block(2);  // CMP, JA
        if (v > 8) return done();
    }
    // The case by the direction (MOV BX,AX, SHL BX,1, JMP through the
    // table); a moving direction's two motion stores; where the wish
    // depends on the mirror, the profile into BX, its word's CMP and jump,
    // the wish's store (and a JMP past the other's); 1 and 5 store theirs
    // alone and read no mirror.
    const Step& st = STEPS[v];
    const bool depends = st.plain != st.mirrored;
    R.block(3 + (st.on ? 2 : 0) + (depends ? 4 : 1));
    const bool mirror = depends && mirrored();
    if (st.on) {
        R.set_ds_word(uint16_t(rec + r::motion_dir), st.dir);
        R.set_ds_word(uint16_t(rec + r::motion_on), st.on);
    }
    R.set_ds_word(uint16_t(rec + r::step_command), mirror ? st.mirrored : st.plain);
    done();
}
