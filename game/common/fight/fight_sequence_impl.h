// Move sequences and the frame step (see fight_sequence.h). Included only
// by the file of each program that instantiates it.
#pragma once

#include "game/common/dec_jg.h"
#include "game/common/fight/fight_record.h"
#include "game/common/fight/fight_sequence.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/kit/routine.h"

namespace fight_sequence_detail {

constexpr uint16_t SLOT_ARM = 2, SLOT_CONTACT = 3, SLOT_MISSED = 4, SLOT_LAYER = 8, SLOT_REACTION = 9;
constexpr uint16_t STAND_STEP = 40, SCREEN8_STEP = 150, SCREEN8 = 8;
constexpr uint16_t SHUFFLE_EFFECT = 10;

// A missed punch's slot (kind 4) ends as a punch, as kind 2 does, where the
// program says so; elsewhere it ends as a layered move, as kind 8 does.
template <class P>
constexpr bool missed_ends_as_punch = [] {
    if constexpr (requires { P::missed_slot_ends_as_punch; }) return P::missed_slot_ends_as_punch;
    else return false;
}();

inline uint16_t normalise(uint16_t a) {
    if (int16_t(a) > 512) return uint16_t(a - 1024);
    if (int16_t(a) < -512) return uint16_t(a + 1024);
    return a;
}

// +50h := geo_fixmul(+14h, 40), the standing animation's step.
template <class P>
void standing_step(Here<P>& R, uint16_t rec) {
    R.block(4);  // the constant's MOV and PUSH, PUSH the base step, CALL
    fixmul(R, R.ds_word(uint16_t(rec + fight::rec::base_step)), STAND_STEP);
    R.block(2);  // ADD SP, the store
    R.set_ds_word(uint16_t(rec + fight::rec::step), cpu_regs.AX);
}

}  // namespace fight_sequence_detail

// Begins the record's current move (start non-zero) or re-applies its
// animation (start 0); extra_step when it begins in the middle of a cycle.
template <class P>
void fight_boxer_begin_move() {
    using namespace fight_sequence_detail;
    namespace r = fight::rec;
    namespace mv = fight::move;
    Here<P> R{P::Rid::fight_boxer_begin_move};
    R.enter(2);
    R.push_regs(Reg::SI, Reg::DI);
    auto done = [&] {
        R.block(5);  // POP DI, POP SI, MOV SP,BP, POP BP, RETF
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP,2, PUSH SI, PUSH DI; the record into SI,
    // the entry into BX, its flags through AX into the local, its animation
    // into DI; the start's CMP and JZ.
    R.block(12);
    const uint16_t rec = R.arg(0);
    const uint16_t m = R.ds_word(uint16_t(rec + r::move_entry));
    const uint16_t fl = R.ds_word(uint16_t(m + mv::flags));
    const uint16_t a = R.ds_word(uint16_t(m + mv::anim));
    R.set_local(-2, fl);
    // Each flag test reads the local word again.
    auto flag = [&R](uint16_t bit) { return (R.local(-2) & bit) != 0; };
    if (R.arg(1) != 0) {  // the start's CMP [BP+8],0
        // TEST and JZ for the backward phase, its store and a JMP; else TEST
        // and JZ for the forward one and its store.
        if (flag(mv::PHASE_BACK)) {
            R.block(4);
            R.set_ds_word(uint16_t(rec + r::punch_phase), 0xFFFF);
        } else if (flag(mv::PHASE_ON)) {
            R.block(5);
            R.set_ds_word(uint16_t(rec + r::punch_phase), 1);
        } else {
            R.block(4);
        }
        R.block(2);
        if (flag(mv::AIM)) {
            R.block(5);  // PUSH the aim point, LEA and PUSH the position, CALL
            R.call_far(P::Rid::m3d_heading_xz, uint16_t(rec + r::pos_x), R.ds_word(uint16_t(m + mv::target)));
            // ADD SP and the heading's SUB; each half-turn test is CMP with
            // 512 and JLE, the SUB and a JMP, or CMP with -512 and JGE and
            // the ADD; between them the entry into BX and the turn's ADD;
            // the count (MOV CX,AX, MOV AL, CBW, ADD AX,2, XCHG), CWD, IDIV,
            // the store; the JMP past the no-aim store.
            const auto half_turn = [](uint16_t a) -> uint32_t { return int16_t(a) < -512 ? 5 : 4; };
            const uint16_t d0 = uint16_t(cpu_regs.AX - R.ds_word(uint16_t(rec + r::heading)));
            const uint16_t entry = R.ds_word(uint16_t(rec + r::move_entry));
            const uint16_t d1 = uint16_t(normalise(d0) + R.ds_word(uint16_t(entry + mv::param)));
            R.block(2 + half_turn(d0) + 2 + half_turn(d1) + 8 + 1);
            const uint16_t d = normalise(d1);
            const uint16_t frames = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(a + fight::anim::frame_count)))));
            cpu_regs.AX = d;
            cpu_regs.DX = (d & 0x8000) ? 0xFFFF : 0;
            R.idiv16(uint16_t(frames + 2));
            R.set_ds_word(uint16_t(rec + r::move_turn), cpu_regs.AX);
        } else {
            R.block(1);  // the turn's 0
            R.set_ds_word(uint16_t(rec + r::move_turn), 0);
        }
        R.block(2);
        if (flag(mv::MIRROR)) {
            // CMP and JNZ; MOV AX,1 and a JMP, or XOR AX,AX; the store.
            const uint16_t mirrored = uint16_t(rec + r::mirrored);
            const bool was_off = R.ds_word(mirrored) == 0;
            R.block(was_off ? 5 : 4);
            R.set_ds_word(mirrored, was_off ? 1 : 0);
        }
        const uint16_t i = rec == P::ds::player_boxer ? 0 : 1;
        // TEST and JZ; for a computer-only move the side (CMP SI, JNZ, its
        // MOV and a JMP past the other's), SHL, MOV BX, CMP and JNZ.
        const bool computer_only = flag(mv::COMPUTER);
        R.block(2 + (computer_only ? (i == 0 ? 7 : 6) : 0));
        if (computer_only && R.ds_word(uint16_t(P::ds::computer_flags + 2 * i)) == 0) {
            R.block(3);  // PUSH SI, PUSH CS, CALL
            R.call_far(P::Rid::fight_boxer_move_step, rec);
            R.block(1);  // POP CX
            return done();
        }
        R.block(5);  // the clock's two words loaded and stored, the steps' 0
        R.set_ds_dword(uint16_t(rec + r::move_start_time), R.ds_dword(P::ds::control_time));
        R.set_ds_word(uint16_t(rec + r::move_steps), 0);
    }
    R.block(3);
    if (int8_t(R.ds_byte(uint16_t(a + fight::anim::kind))) >= fight::anim::LAYERED) {
        // The flag word's MOV, AND and PUSH, the three constants' MOV and
        // PUSH, the table and the record pushed, the CALL.
        R.block(13);
        const uint16_t reverse = uint16_t(R.local(-2) & mv::REVERSE);
        R.call_far(P::Rid::fight_boxer_set_state, rec, a, SLOT_LAYER, int16_t(-1), uint16_t(0x4000), reverse);
        R.block(2);  // ADD SP, the slot's store
        R.set_ds_word(uint16_t(rec + r::layer_slot), cpu_regs.AX);
        return done();
    }
    // The entry's store, the step (MOV AL, CBW, the store), the extra's CMP
    // and JZ and the DEC, the layer's 0.
    // The stretch's charge looks at the extra through the peek; its CMP
    // [BP+0Ah],0 reads it after the step's store.
    R.block(1 + 3 + 2 + (R.peek_word(cpu_regs.SS, R.arg_off(2)) != 0 ? 1 : 0) + 1);
    R.set_ds_word(uint16_t(rec + r::anim_entry), a);
    R.set_ds_word(uint16_t(rec + r::step), uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(a + fight::anim::step))))));
    const uint16_t extra = R.arg(2);
    if (extra != 0) R.set_ds_word(uint16_t(rec + r::move_steps), uint16_t(R.ds_word(uint16_t(rec + r::move_steps)) - 1));
    R.set_ds_word(uint16_t(rec + r::layer_slot), 0);
    for (uint16_t e : P::ds::shuffle_anims) {
        R.block(2);
        if (a == e) {
            R.block(5);  // two constants' MOV and PUSH, CALL
            R.call_far(P::Rid::game_play_sound, SHUFFLE_EFFECT, uint16_t(1));
            R.block(1);  // ADD SP
            break;
        }
    }
    done();
}

// Takes a pending sequence, or tests the running move and steps on.
template <class P>
void fight_boxer_move_step() {
    using namespace fight_sequence_detail;
    namespace r = fight::rec;
    namespace mv = fight::move;
    Here<P> R{P::Rid::fight_boxer_move_step};
    R.enter(4);  // two local words: the start and the adjustment, both 0 at first
    R.push_regs(Reg::SI, Reg::DI);
    auto done = [&] {
        R.block(5);  // POP DI, POP SI, MOV SP,BP, POP BP, RETF
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    constexpr int START = -2, ADJUST = -4;
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI, PUSH DI; the two locals' 0; the
    // record into SI, the entry into DI; the running word's CMP and JZ.
    R.block(11);
    R.set_local(START, 0);
    R.set_local(ADJUST, 0);
    const uint16_t rec = R.arg(0);
    const uint16_t m = R.ds_word(uint16_t(rec + r::move_entry));
    if (R.ds_word(uint16_t(rec + r::sequence_running)) == 0) {
        R.block(2);
        if (R.ds_word(uint16_t(rec + r::sequence_pending)) == 0) return done();
        R.block(8);
        R.set_ds_word(uint16_t(rec + r::sequence_pending), 0);
        R.set_ds_word(uint16_t(rec + r::sequence_running), 1);
        R.set_ds_word(uint16_t(rec + r::moves_left), R.ds_word(uint16_t(rec + r::sequence_length)));
        R.set_ds_word(uint16_t(rec + r::move_entry), R.ds_word(uint16_t(rec + r::sequence_table)));
        R.block(7);  // two constants' MOV and PUSH, PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_begin_move, rec, uint16_t(1), uint16_t(1));
        R.block(1);  // ADD SP
        return done();
    }
    R.block(3);  // PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_hit_reaction, rec);
    R.block(3);  // POP CX, OR AX,AX, JNZ
    if (cpu_regs.AX == 0) {
        R.block(6);  // XOR AX, two PUSH AX, PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_begin_move, rec, uint16_t(0), uint16_t(0));
        R.block(1);  // ADD SP
        return done();
    }
    R.block(3);
    const uint16_t fl = R.ds_word(uint16_t(m + mv::flags));
    if (fl & mv::STAND) {
        R.block(2);
        R.set_ds_word(uint16_t(rec + r::anim_entry), P::ds::arena_entries);
        standing_step(R, rec);
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_load_frame, rec);
        R.block(2);  // POP CX, the posture's store
        R.set_ds_word(uint16_t(rec + r::posture), 1);
    }
    // The flag word is tested again in the entry: no register keeps it
    // across the stand's calls.
    R.block(2);
    if (R.ds_word(uint16_t(m + mv::flags)) & mv::AIM) {
        R.block(5);  // PUSH the aim point, LEA and PUSH the position, CALL
        R.call_far(P::Rid::m3d_heading_xz, uint16_t(rec + r::pos_x), R.ds_word(uint16_t(m + mv::target)));
        R.block(2);  // ADD SP, the heading's store
        R.set_ds_word(uint16_t(rec + r::heading), cpu_regs.AX);
    }
    R.block(4);
    // DEC and JG: another move follows while the count was above 1 (signed)
    // before the decrement, so 8000h ends the sequence.
    uint16_t left = R.ds_word(uint16_t(rec + r::moves_left));
    const bool more = dec_jg(left);
    R.set_ds_word(uint16_t(rec + r::moves_left), left);
    if (!more) {
        R.set_ds_word(uint16_t(rec + r::sequence_running), 0);
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_copy_boxer_f0, rec);
        R.block(1);  // POP CX
        return done();
    }
    R.block(6);
    const uint16_t a = R.ds_word(uint16_t(m + mv::anim));
    if (int8_t(R.ds_byte(uint16_t(a + fight::anim::kind))) >= fight::anim::LAYERED) R.set_local(ADJUST, 1);
    R.set_ds_word(uint16_t(rec + r::move_entry), uint16_t(m + fight::MOVE));
    R.block(6);  // PUSH the adjustment, a constant's MOV and PUSH, PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_begin_move, rec, uint16_t(1), R.local(ADJUST));
    R.block(1);  // ADD SP
    done();
}

// Frees a state slot whose animation has ended and runs its kind's end action.
template <class P>
void fight_boxer_state_check() {
    using namespace fight_sequence_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_boxer_state_check};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    auto done = [&] {
        R.block(4);  // POP DI, POP SI, POP BP, RETF
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, MOV SI, MOV DI, the count's CMP
    // and JZ; the free byte's CMP and JNZ.
    R.block(8);
    const uint16_t rec = R.arg(0), slot = R.arg(1);
    const uint16_t used_at = uint16_t(rec + r::slots_in_use);
    if (R.ds_word(used_at) == 0) return done();
    R.block(2);
    if (R.ds_byte(uint16_t(slot + fight::slot::free)) != 0) return done();
    R.block(4);  // MOV byte 1, DEC (in place: the count read again), MOV AL, CBW
    R.set_ds_byte(uint16_t(slot + fight::slot::free), 1);
    R.set_ds_word(used_at, uint16_t(R.ds_word(used_at) - 1));
    const int8_t kind = int8_t(R.ds_byte(uint16_t(slot + fight::slot::kind)));
    // The kinds compared in turn (CMP, JZ each) up to the slot's; a kind
    // none of them is runs all five and jumps to the exit.
    unsigned compares = 5;
    const int8_t order[] = {SLOT_ARM, SLOT_CONTACT, SLOT_MISSED, SLOT_LAYER, SLOT_REACTION};
    for (unsigned k = 0; k < 5; k++)
        if (order[k] == kind) {
            compares = k + 1;
            break;
        }
    R.block(2 * compares + (compares == 5 && kind != SLOT_REACTION ? 1 : 0));
    // The kind whose end action the slot takes.
    const int8_t ends_as = kind == SLOT_MISSED && missed_ends_as_punch<P> ? int8_t(SLOT_ARM) : kind;
    switch (ends_as) {
    case SLOT_ARM:
        R.block(4);  // MOV 0, PUSH SI, PUSH CS, CALL
        R.set_ds_word(uint16_t(rec + r::punch_armed), 0);
        R.call_far(P::Rid::fight_copy_boxer_f0, rec);
        R.block(2);  // POP CX, JMP
        break;
    case SLOT_CONTACT:
        R.block(2);  // MOV 0, JMP
        R.set_ds_word(uint16_t(rec + r::contact_word), 0);
        break;
    case SLOT_MISSED:
    case SLOT_LAYER:
        R.block(4);
        R.set_ds_word(uint16_t(rec + r::layer_slot), 0);
        R.call_far(P::Rid::fight_boxer_move_step, rec);
        R.block(2);
        break;
    case SLOT_REACTION:
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_copy_boxer_f0, rec);
        R.block(1);  // POP CX, and on into the exit
        break;
    default:
        break;
    }
    done();
}

// Back to the standing animation, dropping any sequence without its end actions.
template <class P>
void fight_boxer_stand() {
    using namespace fight_sequence_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_boxer_stand};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(7);  // PUSH BP, MOV BP,SP, PUSH SI, the record into SI, the three stores
    const uint16_t rec = R.arg(0);
    R.set_ds_word(uint16_t(rec + r::sequence_running), 0);
    R.set_ds_word(uint16_t(rec + r::sequence_pending), 0);
    R.set_ds_word(uint16_t(rec + r::anim_entry), P::ds::arena_entries);
    standing_step(R, rec);
    R.block(2);
    const uint16_t layer = R.ds_word(uint16_t(rec + r::layer_slot));
    if (layer != 0) {
        R.block(4);  // PUSH AX, PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_state_check, rec, layer);
        R.block(1);  // ADD SP
    }
    R.block(3);  // PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_load_frame, rec);
    R.block(4);  // POP CX, POP SI, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// One frame of the base animation; at the end of a cycle the running move
// steps on and the animation restarts (drawn at random in fight phase 8).
template <class P>
void fight_boxer_guard_step() {
    using namespace fight_sequence_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_boxer_guard_step};
    R.enter(0);
    R.push_regs(Reg::SI);
    auto done = [&] {
        R.block(3);  // POP SI, POP BP, RETF
        R.pop_regs(Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, PUSH SI, the record into SI; INC of the frame
    // index, its load, the CMP with the count and the jump.
    R.block(8);
    const uint16_t rec = R.arg(0);
    const uint16_t index_at = uint16_t(rec + r::frame_index);
    R.set_ds_word(index_at, uint16_t(R.ds_word(index_at) + 1));  // the INC in place
    const uint16_t index = R.ds_word(index_at);                   // then its load for the CMP
    if (int16_t(index) < int16_t(R.ds_word(uint16_t(rec + r::frame_count)))) {
        R.block(8);
        const uint16_t frame = R.ds_word(uint16_t(rec + r::frame));
        const uint16_t off = uint16_t(frame + R.ds_word(uint16_t(rec + r::frame_stride)));
        R.set_ds_word(uint16_t(rec + r::frame), off);
        const uint16_t entry = R.ds_word(uint16_t(rec + r::anim_entry));
        // The format's MOV, CBW and PUSH, the kind, the segment, the offset
        // and the record pushed, the CALL: each read where it is pushed.
        R.block(10);
        const uint16_t format = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(entry + fight::anim::format)))));
        const uint16_t kind = R.ds_word(uint16_t(rec + r::anim_kind));
        const uint16_t seg = R.ds_word(uint16_t(rec + r::frame + 2));
        R.call_far(P::Rid::fight_punch_pose, rec, off, seg, kind, format);
        R.block(1);  // ADD SP
        return done();
    }
    R.block(4);
    if (R.ds_word(uint16_t(rec + r::sequence_running)) != 0 && R.ds_word(uint16_t(rec + r::layer_slot)) == 0) {
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_move_step, rec);
        R.block(1);  // POP CX
    }
    R.block(2);
    if (R.ds_word(P::ds::fight_phase) == SCREEN8) {
        const uint16_t mode = R.ds_word(P::ds::phase8_mode);
        // The mode's MOV, OR and JZ, then CMP and JZ for 1 and 2; another a
        // JMP past them all. A draw's CALL ends the stretch.
        R.block(mode == 0 ? 3 : mode == 1 ? 5 + 1 : mode == 2 ? 7 + 1 : 8);
        uint16_t v = 0;
        auto draw = [&](uint16_t n) {
            R.call_far(P::Rid::ai_random);
            R.block(3);  // XOR DX,DX, the divisor's MOV, DIV
            cpu_regs.DX = 0;
            R.div16(n);
            return cpu_regs.DX;
        };
        if (mode == 0) {
            R.block(2);  // v's MOV and the JMP to the store
            v = 7;
        } else if (mode == 1) {
            // The remainder's OR and JNZ, CMP with 1 and JNZ, v's MOV and a
            // JMP to the store.
            const uint16_t k = draw(5);
            R.block(k == 0 ? 4 : k == 1 ? 6 : 5);
            v = k == 0 ? 1 : k == 1 ? 2 : 3;
        } else if (mode == 2) {
            const uint16_t k = draw(3);
            R.block(2);  // ADD DX,4 into v, and on into the store
            v = uint16_t(4 + k);
        }
        // Another mode has no animation of its own: the cycle restarts as it stands.
        if (v != 0) {
            // v times 8 (MOV, MOV CL,3, SHL), the table's ADD, the entry's
            // store, the step's.
            R.block(6);
            R.set_ds_word(uint16_t(rec + r::anim_entry), uint16_t(P::ds::phase8_anims + fight::ANIM * v));
            R.set_ds_word(uint16_t(rec + r::step), SCREEN8_STEP);
        }
    }
    R.block(3);  // PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_load_frame, rec);
    R.block(1);  // POP CX
    done();
}
