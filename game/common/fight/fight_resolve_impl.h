// Punches and state slots (see fight_resolve.h). Included only by the file
// of each program that instantiates it.
#pragma once

#include <initializer_list>

#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_record.h"
#include "game/common/fight/fight_resolve.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace fight_resolve_detail {

constexpr int16_t RING = 850;
constexpr uint16_t SLOT_ARM = 2, SLOT_MISSED = 4, SLOT_RESOLVED = 6, SLOT_REACTION = 9;
constexpr int8_t RESOLVE_FRAME = 6, SWING_FRAME = 5;
constexpr uint16_t BOOK_LANDED = 1, BOOK_EXPIRED = 2, BOOK_MISSED = 3;
constexpr uint16_t BODY_POINT = 22, HEAD_SIDE_POINT = 11;

// Locals of the punch resolution: the aimed point T, the fist F, the damage
// word (read unwritten on the clean-miss path; the excess and its doubling
// take its place once the punch gets through), the block threshold's word
// (1800h, then each product, halved in place for a target caught punching)
// and the target's motion speed (halved and made positive in place).
constexpr int T_LOCAL = -0x06, F_LOCAL = -0x0C, DAMAGE_LOCAL = -0x12, THRESHOLD_LOCAL = -0x14, LEAN_LOCAL = -0x16;
constexpr uint16_t RESOLVE_LOCALS = 0x26;
constexpr Ip HEALTH_PRODUCT{0x1CF6}, MISS_PRODUCT{0x1E90};

// Copies the pose step's static point into a local Vec3.
template <class P>
void pose_point(Here<P>& R, uint16_t record, uint16_t point, int local) {
    R.block(3 + own_segment_push_cs(R, P::Rid::fight_boxer_pose_step));  // PUSH the point, PUSH the record, (PUSH CS,) CALL
    R.call_far(P::Rid::fight_boxer_pose_step, record, point);
    R.block(8);  // ADD SP,4, MOV BX,AX, then each word's load and store
    const uint16_t src = cpu_regs.AX;
    for (int c = 0; c < 6; c += 2) R.set_local(local + c, R.ds_word(uint16_t(src + c)));
}

template <class P>
void book(Here<P>& R, uint16_t rec, uint16_t entry, uint16_t kind) {
    // MOV AX,kind, PUSH AX, PUSH the entry, PUSH the record, (PUSH CS,) CALL.
    R.block(5 + own_segment_push_cs(R, P::Rid::fight_charge_punch));
    R.call_far(P::Rid::fight_charge_punch, rec, entry, kind);
}

// A product of the resolution: `pushes` instructions load and push its two
// words and CALL it; ADD SP,4 and the store of AX follow.
template <class P>
uint16_t product(Here<P>& R, unsigned pushes, uint16_t a, uint16_t b, Ip ret) {
    R.block(pushes);
    const uint16_t v = fixmul(R, a, b, ret);
    R.block(2);
    return v;
}
template <class P>
uint16_t product(Here<P>& R, unsigned pushes, uint16_t a, uint16_t b) {
    return product(R, pushes, a, b, Ip{R.entry});
}

}  // namespace fight_resolve_detail

// Runs the timers of the record's five state slots down; a slot whose timer
// has run out takes its frame steps.
template <class P>
void fight_boxer_punch_update() {
    namespace r = fight::rec;
    namespace s = fight::slot;
    Here<P> R{P::Rid::fight_boxer_punch_update};
    R.enter(4);
    R.push_regs(Reg::SI);
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI; the record into SI; the slot
    // number's word cleared.
    R.block(6);
    const uint16_t rec = R.arg(0);
    R.set_local(-2, 0);
    for (;;) {
        // The slot's place: 20 (MOV) times the number (IMUL of its word),
        // over the record's first slot (LEA, ADD), stored; the free byte's
        // CMP, JNZ.
        R.block(7);
        const uint16_t k = R.local(-2);
        const uint16_t slot = uint16_t(rec + r::slots + fight::SLOT * k);
        R.set_local(-4, slot);
        if (R.ds_byte(uint16_t(slot + s::free)) == 0) {
            R.block(4);
            const uint16_t left = R.ds_word(uint16_t(slot + s::timer));
            const uint16_t timer = uint16_t(left - R.ds_word(uint16_t(rec + r::step)));
            R.set_ds_word(uint16_t(slot + s::timer), timer);
            if (int16_t(timer) <= 0) {
                R.block(4);  // PUSH the slot, PUSH SI, PUSH CS, CALL
                R.call_far(P::Rid::fight_punch_phase, rec, slot);
                R.block(1);  // ADD SP
            }
        }
        // The number's INC in place, its CMP with 5 and the JL back.
        R.block(3);
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        if (int16_t(R.local(-2)) >= int16_t(fight::SLOTS)) break;
        R.poll();
    }
    R.block(4);  // POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Takes the frame steps that are due on one slot: turns a layered move,
// plays a punch's swing, asks the punch resolution from frame 7 on, and
// ends the slot after its last frame.
template <class P>
void fight_punch_phase() {
    using namespace fight_resolve_detail;
    namespace r = fight::rec;
    namespace s = fight::slot;
    Here<P> R{P::Rid::fight_punch_phase};
    R.enter_saving(0, Reg::SI);
    R.block(4);  // PUSH BP, MOV BP,SP, PUSH SI; the record into SI
    const uint16_t rec = R.arg(0);
    // The slot stays in its argument word: BX takes it at each pass's head,
    // at each PUSH before a call, after each call and at the pose's test.
    uint16_t slot = 0;
    for (;;) {
        R.block(3);  // MOV BX,[BP+8], the timer's CMP and JG
        slot = R.arg(1);
        if (int16_t(R.ds_word(uint16_t(slot + s::timer))) > 0) break;
        R.block(5);
        const int8_t index = int8_t(R.ds_byte(uint16_t(slot + s::frame_index)) + 1);
        R.set_ds_byte(uint16_t(slot + s::frame_index), uint8_t(index));
        if (index >= int8_t(R.ds_byte(uint16_t(slot + s::frame_count)))) {
            R.block(4);  // the slot's PUSH [BP+8], PUSH SI, PUSH CS, CALL
            R.call_far(P::Rid::fight_boxer_state_check, rec, R.arg(1));
            R.block(2);  // ADD SP, JMP to the exit
            break;
        }
        R.block(8);
        // Each sum takes its addend into a register first and adds it to
        // the word in memory; the reverse byte is tested before the stride
        // is taken.
        const uint16_t step_time = R.ds_word(uint16_t(slot + s::period));
        const uint16_t timer = R.ds_word(uint16_t(slot + s::timer));
        R.set_ds_word(uint16_t(slot + s::timer), uint16_t(timer + step_time));
        const bool reverse = R.ds_byte(uint16_t(slot + s::reverse)) != 0;
        const uint16_t stride = R.ds_word(uint16_t(slot + s::stride));
        const uint16_t frame = R.ds_word(uint16_t(slot + s::frame));
        R.set_ds_word(uint16_t(slot + s::frame), uint16_t(reverse ? frame - stride : frame + stride));
        R.block(4);
        if (R.ds_word(uint16_t(rec + r::sequence_running)) != 0 && R.ds_word(uint16_t(rec + r::layer_slot)) == slot) {
            R.block(3);
            const uint16_t turn = R.ds_word(uint16_t(rec + r::move_turn));
            const uint16_t heading = R.ds_word(uint16_t(rec + r::heading));
            R.set_ds_word(uint16_t(rec + r::heading), uint16_t(heading + turn));
        }
        R.block(2);
        if (R.ds_byte(uint16_t(slot + s::kind)) == SLOT_ARM) {
            R.block(2);
            if (R.ds_word(uint16_t(rec + r::punch_armed)) == 0) {
                R.block(2);  // MOV BYTE [BX+0Eh],4, the JMP to the pose's test
                R.set_ds_byte(uint16_t(slot + s::kind), SLOT_MISSED);
            } else {
                R.block(2);  // the frame index's CMP with 6 (in memory), JLE
                if (int8_t(R.ds_byte(uint16_t(slot + s::frame_index))) > RESOLVE_FRAME) {
                    R.block(4);  // the slot's PUSH [BP+8], PUSH SI, PUSH CS, CALL
                    R.call_far(P::Rid::fight_resolve_punch, rec, R.arg(1));
                    R.block(3);  // ADD SP,4, CMP AX,1 / JNZ
                    const uint16_t answer = cpu_regs.AX;
                    // The slot reloaded into BX after each call (MOV BX,[BP+8]),
                    // the kind's store; each product's constant MOV and PUSH,
                    // the word's PUSH and the CALL; ADD SP, the reload and the
                    // store, and the JMP to the pose's test.
                    if (answer == 1) {
                        R.block(2 + 4);
                        slot = R.arg(1);
                        R.set_ds_byte(uint16_t(slot + s::kind), SLOT_RESOLVED);
                        const uint16_t period = fixmul(R, R.ds_word(uint16_t(slot + s::period)), 0x3000);
                        R.block(3 + 4);
                        slot = R.arg(1);
                        R.set_ds_word(uint16_t(slot + s::period), period);
                        const uint16_t strength = fixmul(R, R.ds_word(uint16_t(slot + s::strength)), 0x3800);
                        R.block(4);
                        slot = R.arg(1);
                        R.set_ds_word(uint16_t(slot + s::strength), strength);
                    } else {
                        R.block(2);  // the answer's CMP AX,2 / JNZ
                        if (answer == 2) {
                            R.block(2 + 4);
                            slot = R.arg(1);
                            R.set_ds_byte(uint16_t(slot + s::kind), SLOT_MISSED);
                            const uint16_t period = fixmul(R, R.ds_word(uint16_t(slot + s::period)), 0x4500);
                            R.block(4);
                            slot = R.arg(1);
                            R.set_ds_word(uint16_t(slot + s::period), period);
                        }
                    }
                } else {
                    R.block(2);  // the frame index's CMP with 5 (in memory), JNZ
                    if (int8_t(R.ds_byte(uint16_t(slot + s::frame_index))) == SWING_FRAME) {
                        R.block(3);  // MOV BX,[SI+30h], CMP [BX+6],3000h / JLE
                        const uint16_t entry = R.ds_word(uint16_t(rec + r::punch_entry));
                        const bool hard = int16_t(R.ds_word(uint16_t(entry + fight::punch::power))) > 0x3000;
                        // MOV AX,1, PUSH AX, the sound's MOV (and the JMP past
                        // the other MOV), PUSH AX, CALL.
                        R.block(hard ? 6 : 5);
                        R.call_far(P::Rid::game_play_sound, uint16_t(hard ? 5 : 6), uint16_t(1));
                        R.block(1);  // ADD SP
                    }
                }
            }
        }
        // The pose's test at the join: MOV BX,[BP+8], TEST and JZ.
        R.block(3);
        slot = R.arg(1);
        if (R.ds_byte(uint16_t(slot + s::flags)) & 2) {
            // The flags' and the mode's MOV, CBW and PUSH, the frame's two
            // words (segment first) and the record pushed, the CALL.
            R.block(11);
            const uint16_t flags = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(slot + s::flags)))));
            const uint16_t mode = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(slot + s::mode)))));
            const Far at = pushed_ds_far(R, uint16_t(slot + s::frame));
            R.call_far(P::Rid::fight_punch_pose, rec, at.off, at.seg, mode, flags);
            R.block(2);  // ADD SP, JMP
        }
        R.poll();
    }
    R.block(3);  // POP SI, POP BP, RETF
    R.leave_restoring(Reg::SI);
    R.ret_far();
}

// Moves the boxer by the displacement point at the start of a frame, turned
// to the boxer's heading and kept inside the ring.
template <class P>
void fight_punch_pose() {
    using namespace fight_resolve_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_punch_pose};
    R.enter(12);
    R.push_regs(Reg::DI, Reg::SI);
    // The shared way out: POP SI, POP DI, MOV SP,BP, POP BP, RETF. The
    // tests near the entry lie beyond a short jump's reach of it and leave
    // through a JMP; the turn's JZ reaches it over the sums and clamps.
    auto out = [&] {
        R.block(5);
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    auto done = [&] {
        R.block(1);  // the JMP to the way out
        out();
    };
    // PUSH BP, MOV BP,SP, SUB SP,0Ch, PUSH DI, PUSH SI; the record into SI;
    // the mode's compare with 0 and its jump.
    // The mode, the frame pointer and the flags stay in their argument
    // words: each compare, the LES, each TEST and the push reads them there.
    R.block(8);
    const uint16_t rec = R.arg(0);
    if (R.arg(3) == 0) return done();
    R.block(2);  // the compare with 6, its jump
    if (R.arg(3) == 6) return done();
    R.block(2);
    if (R.ds_word(uint16_t(rec + r::status)) != 0) return done();
    R.block(2);
    if (R.ds_word(uint16_t(rec + r::sequence_running)) != 0) {
        R.block(3);
        const uint16_t m = R.ds_word(uint16_t(rec + r::move_entry));
        if (R.ds_byte(uint16_t(m + fight::move::flags)) & fight::move::REACH) {
            R.block(5);  // PUSH the aim point, LEA and PUSH the position, CALL
            R.call_far(P::Rid::m3d_distance, uint16_t(rec + r::pos_x), R.ds_word(uint16_t(m + fight::move::target)));
            R.block(3);  // ADD SP, CMP, JL
            if (int16_t(cpu_regs.AX) < 100) return done();
        }
    }
    // The displacement by its form. Words: MOV AX,ES:[BX+n] and the store
    // each, after LES BX and the byte flag's TEST / JZ (4 a word charged).
    // Bytes: LES, the TESTs of bits 0 and 3 with their jumps (and of bit 2
    // unless bit 3 is set), MOV CL,2 for the quadrupled; then MOV AL, CBW,
    // SHL AX,CL (or SHL AX,1) where it shifts, and the store each; the
    // plain and the quadrupled JMP on past the doubled's code.
    const Far frame = R.far_at(cpu_regs.SS, R.arg_off(1));  // LES BX,[BP+8]
    const uint16_t flags = R.arg(4);                          // the byte flag's TEST
    const bool bytes = flags & 1, by4 = bytes && (flags & 8), by2 = bytes && !by4 && (flags & 4);
    if (bytes) {
        R.arg(4);               // the TEST of bit 3
        if (!by4) R.arg(4);     // and of bit 2
    }
    if (bytes) R.block(5 + (by4 ? 1 : 2) + (by2 ? 0 : 1));
    for (uint16_t c = 0; c < 3; c++) {
        R.block(!bytes ? 4 : (by4 || by2) ? 4 : 3);
        uint16_t v;
        if (flags & 1) {
            v = uint16_t(int16_t(int8_t(R.byte_at(frame.seg, uint16_t(frame.off + c)))));
            if (flags & 8) v = uint16_t(v << 2);
            else if (flags & 4) v = uint16_t(v << 1);
        } else {
            v = R.word_at(frame.seg, uint16_t(frame.off + 2 * c));
        }
        R.set_local(-6 + 2 * int(c), v);
    }
    R.block(3);
    if (R.ds_word(uint16_t(rec + r::mirrored)) != 0) R.set_local(-6, uint16_t(-R.local(-6)));
    // PUSH the mode, LEA and PUSH each local, PUSH the heading, CALL.
    R.block(7);
    const uint16_t mode = R.arg(3);
    const uint16_t heading = R.ds_word(uint16_t(rec + r::heading));
    R.call_far(P::Rid::m3d_rotate_offset, R.local_addr(-6), heading, R.local_addr(-0x0C), mode);
    R.block(3);  // ADD SP, OR, JZ
    if (cpu_regs.AX == 0) return out();
    R.block(4);  // each sum a MOV from the local and an ADD to the record
    const uint16_t dx = R.local(-0x0C);
    R.set_ds_word(uint16_t(rec + r::pos_x), uint16_t(R.ds_word(uint16_t(rec + r::pos_x)) + dx));
    const uint16_t dz = R.local(-0x08);
    R.set_ds_word(uint16_t(rec + r::pos_z), uint16_t(R.ds_word(uint16_t(rec + r::pos_z)) + dz));
    // A coordinate beyond a rope is stored as the rope; one inside is left
    // as it stands. Above: CMP, JLE, the store, the JMP past the other
    // test; else CMP, JLE, CMP, JGE and, below, the store.
    for (const uint16_t at : {uint16_t(rec + r::pos_x), uint16_t(rec + r::pos_z)}) {
        const int16_t v = int16_t(R.ds_word(at));
        if (v > RING) {
            R.block(4);
            R.set_ds_word(at, uint16_t(RING));
        } else if (v < -RING) {
            R.block(5);
            R.set_ds_word(at, uint16_t(-RING));
        } else {
            R.block(4);
        }
    }
    out();
}

// Decides what becomes of a punch: 0 not yet, 1 blocked or got through,
// 2 missed or expired. Every answer is booked to the attacker.
template <class P>
void fight_resolve_punch() {
    using namespace fight_resolve_detail;
    namespace r = fight::rec;
    namespace pe = fight::punch;
    Here<P> R{P::Rid::fight_resolve_punch};
    R.enter(RESOLVE_LOCALS);
    R.push_regs(Reg::DI, Reg::SI);
    // The answer's MOV and the jump to the shared exit (POP SI, POP DI,
    // MOV SP,BP, POP BP, RETF): 7; after a booking its ADD SP comes first.
    auto answer = [&](uint16_t ax, unsigned n = 7) {
        R.block(n);
        cpu_regs.AX = ax;
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP, PUSH DI, PUSH SI, and the still flag's
    // compare with its jump; the countdown's compare and jump after it.
    R.block(7);
    if (R.ds_word(P::ds::phase_still) != 0) return answer(0);
    R.block(2);
    if (R.ds_word(P::ds::countdown_active) != 0) return answer(0);
    // The target's choice (MOV SI, CMP, JNZ, MOV DI, JMP), P and s into
    // their locals (MOV BX, MOV, MOV BX, MOV AL, CBW, MOV) and the spoiled
    // test; the contact frame is read only when the punch is not spoiled.
    R.block(13);
    const uint16_t rec = R.arg(0), slot = R.arg(1);
    const uint16_t target = rec == P::ds::player_boxer ? P::ds::opponent_boxer : P::ds::player_boxer;
    const uint16_t entry = R.ds_word(uint16_t(rec + r::punch_entry));
    const int16_t s = int8_t(R.ds_byte(uint16_t(slot + fight::slot::frame_index)));
    bool expired = R.ds_word(uint16_t(rec + r::punch_spoiled)) != 0;
    if (!expired) {
        R.block(5);  // MOV BX, MOV AX,[BX+0Ch], ADD AX,6, CMP, JGE
        expired = int16_t(uint16_t(R.ds_word(uint16_t(entry + pe::contact_frame)) + 6)) < s;
    }
    if (expired) {
        book(R, rec, entry, BOOK_EXPIRED);
        return answer(2, 8);
    }

    // The aimed point on the target and the fist, relative to each boxer.
    R.block(3);
    const uint16_t aim = R.ds_word(uint16_t(entry + pe::aim));
    const int16_t reach = 100;
    int16_t allowance = 0;
    pose_point(R, target, aim, T_LOCAL);
    R.block(3);  // MOV BX, CMP the aim with the body point, JNZ
    if (R.ds_word(uint16_t(entry + pe::aim)) == BODY_POINT) {
        R.block(2);  // the allowance's MOV, JMP
        allowance = 100;
    } else {
        R.block(4);
        R.set_local(T_LOCAL + 4, uint16_t(R.local(T_LOCAL + 4) + 100));
        R.set_local(T_LOCAL + 2, uint16_t(R.local(T_LOCAL + 2) - 50));
    }
    pose_point(R, rec, R.ds_word(uint16_t(entry + pe::fist)), F_LOCAL);
    // The fist's lift (MOV, ADD), the gap (MOV, ADD, ADD, SUB, MOV) and its
    // sign's test; a negative gap compares the closest approach too.
    R.block(9);
    const uint16_t lift = R.ds_word(uint16_t(rec + r::fist_height));  // MOV AX,[lift], then ADD [BP-0Ah],AX
    R.set_local(F_LOCAL + 2, uint16_t(R.local(F_LOCAL + 2) + lift));
    const uint16_t target_z = R.local(T_LOCAL + 4);
    const uint16_t fist_z = R.local(F_LOCAL + 4);
    const int16_t gap = int16_t(uint16_t(target_z + fist_z + allowance - R.ds_word(P::ds::boxer_distance)));
    const uint16_t closest = uint16_t(rec + r::closest_approach);
    if (gap < 0) {
        R.block(2);
        if (int16_t(R.ds_word(closest)) >= reach) return answer(0);
    }
    R.block(2);
    if (entry != P::ds::punch_kind8) {
        R.block(2);
        R.set_local(T_LOCAL + 2, R.local(F_LOCAL + 2));
    }

    // Both points into the ring, and how far the fist passes the target:
    // each turn's heading and point pushed and CALLed, ADD SP and the two
    // sums after it (MOV, ADD each).
    R.block(4);
    R.call_far(P::Rid::m3d_rotate_y_neg, R.local_addr(F_LOCAL), R.ds_word(uint16_t(rec + r::heading)));
    R.block(9);
    // Each sum: MOV AX,[the record's word], then ADD [the frame word],AX.
    const uint16_t fx = R.ds_word(uint16_t(rec + r::pos_x));
    R.set_local(F_LOCAL, uint16_t(R.local(F_LOCAL) + fx));
    const uint16_t fz = R.ds_word(uint16_t(rec + r::pos_z));
    R.set_local(F_LOCAL + 4, uint16_t(R.local(F_LOCAL + 4) + fz));
    R.call_far(P::Rid::m3d_rotate_y_neg, R.local_addr(T_LOCAL), R.ds_word(uint16_t(target + r::heading)));
    R.block(10);  // the sums, then LEA, PUSH, LEA, PUSH, CALL
    const uint16_t tx = R.ds_word(uint16_t(target + r::pos_x));
    R.set_local(T_LOCAL, uint16_t(R.local(T_LOCAL) + tx));
    const uint16_t tz = R.ds_word(uint16_t(target + r::pos_z));
    R.set_local(T_LOCAL + 4, uint16_t(R.local(T_LOCAL + 4) + tz));
    R.call_far(P::Rid::m3d_distance, R.local_addr(F_LOCAL), R.local_addr(T_LOCAL));
    R.block(5);  // ADD SP, SUB, MOV, CMP, JL
    const int16_t miss = int16_t(uint16_t(cpu_regs.AX - uint16_t(gap)));
    if (int16_t(R.ds_word(closest)) >= miss) {
        R.set_ds_word(closest, uint16_t(miss));
        return answer(0, 8);  // the store first
    }
    R.block(2);
    if (miss >= reach) {
        // A clean miss tires the target by the damage word, whatever the
        // stack holds there: the JMP to its code, PUSH, MOV AX, PUSH, CALL.
        R.block(5);
        const uint16_t loss = fixmul(R, 0x700, R.local(DAMAGE_LOCAL), MISS_PRODUCT);
        R.block(3);  // ADD SP, SUB, JNS
        const uint16_t stamina = uint16_t(R.ds_word(uint16_t(target + r::stamina)) - loss);
        // Taken off in place, then 0 stored over a negative result (the
        // MOV the JNS jumps over).
        R.set_ds_word(uint16_t(target + r::stamina), stamina);
        if (stamina & 0x8000) {
            R.block(1);
            R.set_ds_word(uint16_t(target + r::stamina), 0);
        }
        book(R, rec, entry, BOOK_MISSED);
        return answer(2, 8);
    }

    // The punch connects: h kept in its word (MOV, MOV), the armed flag
    // cleared, and each product of the damage stored into its word as it is
    // formed.
    R.block(3);
    R.set_local(LEAN_LOCAL, R.ds_word(uint16_t(target + r::motion_amount)));
    R.set_ds_word(uint16_t(rec + r::punch_armed), 0);
    uint16_t d = product(R, 5, 0x2200, R.ds_word(uint16_t(entry + pe::power)));  // MOV BX, PUSH, MOV AX, PUSH, CALL
    R.set_local(DAMAGE_LOCAL, d);
    d = product(R, 3, d, R.ds_word(uint16_t(rec + r::stamina)));
    R.set_local(DAMAGE_LOCAL, d);
    d = product(R, 4, d, R.ds_word(uint16_t(R.ds_word(uint16_t(rec + r::style)) + fight::profile::damage)));
    R.set_local(DAMAGE_LOCAL, d);
    // The timing t (MOV BX, MOV, SUB, MOV) and its first compare.
    R.block(6);
    const int16_t t = int16_t(uint16_t(R.ds_word(uint16_t(entry + pe::contact_frame)) - s));
    if (t > 16) {
        R.block(2);  // MOV [BP-12h],0, JMP
        d = 0;
    } else if (t > 0) {
        // CMP, JLE; MOV AX, MOV CL,10, SHL, MOV DX,4000h, SUB, PUSH, PUSH, CALL:
        // the damage pushed from its word
        d = product(R, 10, R.local(DAMAGE_LOCAL), uint16_t(0x4000 - (uint16_t(t) << 10)));
        R.block(1);  // JMP
    } else if (t == 0) {
        R.block(4);  // CMP, JLE, CMP, JZ
    } else if (t < -42) {
        // The compares (CMP, JLE, CMP, JZ, CMP, JGE as the product's arm
        // below takes them), MOV [BP-12h],0, JMP over that arm.
        R.block(8);
        d = 0;
    } else {
        // the compares; MOV AX,180h, IMUL, ADD AX,4000h, PUSH, PUSH, CALL
        d = product(R, 12, R.local(DAMAGE_LOCAL), uint16_t(0x4000 + uint16_t(0x180 * uint16_t(t))));
    }
    R.set_local(DAMAGE_LOCAL, d);
    // The strength: MOV BX (the slot from its argument word: SI and DI hold
    // the records), MOV AX,4000h, SUB, OR, JGE, NEG, MOV DX,4000h, SUB, PUSH,
    // PUSH the damage's word, CALL (no NEG when 4000h - k is not negative).
    const int16_t off_full = int16_t(uint16_t(0x4000 - R.ds_word(uint16_t(R.arg(1) + fight::slot::strength))));
    const uint16_t f = uint16_t(0x4000 - uint16_t(off_full < 0 ? -off_full : off_full));
    d = product(R, off_full < 0 ? 11 : 10, R.local(DAMAGE_LOCAL), f);
    R.set_local(DAMAGE_LOCAL, d);

    // The target's block threshold grows with its motion: its word starts
    // at 1800h and takes each product as it is formed.
    R.block(3);  // MOV [BP-14h],1800h, CMP, JZ
    R.set_local(THRESHOLD_LOCAL, 0x1800);
    if (R.ds_word(uint16_t(target + r::motion_on)) != 0)
        R.set_local(THRESHOLD_LOCAL, product(R, 5, 0x1800, 0x5000));
    // h's sign against the aim (re-read from the entry): the two compares
    // with their flags' moves and their compare; the halving CWD, SUB, SAR,
    // MOV back into h's word.
    R.block(10);
    const bool lean_negative = int16_t(R.local(LEAN_LOCAL)) < 0;
    if (lean_negative != (R.ds_word(uint16_t(entry + pe::aim)) == HEAD_SIDE_POINT)) {
        R.block(4);
        R.set_local(LEAN_LOCAL, uint16_t(int16_t(R.local(LEAN_LOCAL)) / 2));
    }
    // |h| in place (CMP, JGE, NEG [BP-16h]), MOV AX,[BP-16h], ADD 2000h,
    // PUSH, PUSH [BP-14h], CALL.
    const bool negative = int16_t(R.local(LEAN_LOCAL)) < 0;
    if (negative) R.set_local(LEAN_LOCAL, uint16_t(-R.local(LEAN_LOCAL)));
    const uint16_t lean = uint16_t(R.local(LEAN_LOCAL) + 0x2000);  // pushed first
    R.set_local(THRESHOLD_LOCAL, product(R, negative ? 8 : 7, R.local(THRESHOLD_LOCAL), lean));
    R.block(3);  // MOV AX,[BP-12h], CMP AX,[BP-14h], JG
    d = R.local(DAMAGE_LOCAL);
    if (int16_t(d) <= int16_t(R.local(THRESHOLD_LOCAL))) {
        R.block(4);  // MOV AX,1, PUSH AX, PUSH AX, CALL
        R.call_far(P::Rid::game_play_sound, uint16_t(1), uint16_t(1));
        R.block(1);  // ADD SP
        book(R, rec, entry, BOOK_MISSED);
        return answer(1, 8);
    }
    // The excess into the damage word (MOV, SUB, MOV: both words loaded
    // again) and the target's armed test.
    R.block(5);
    d = R.local(DAMAGE_LOCAL);
    R.set_local(DAMAGE_LOCAL, uint16_t(d - R.local(THRESHOLD_LOCAL)));
    if (R.ds_word(uint16_t(target + r::punch_armed)) != 0) {
        R.block(6);  // the threshold's word halved: MOV, CWD, SUB, SAR, MOV; MOV [DI+2Ch],1
        R.set_local(THRESHOLD_LOCAL, uint16_t(int16_t(R.local(THRESHOLD_LOCAL)) / 2));
        R.set_ds_word(uint16_t(target + r::punch_spoiled), 1);
    }
    // The excess is pushed from its word to the health's product and again
    // to the blow's score, and each later test of it loads it again.
    R.block(4);  // MOV AX,2200h, PUSH AX, PUSH the excess, CALL
    const uint16_t loss = fixmul(R, R.local(DAMAGE_LOCAL), 0x2200, HEALTH_PRODUCT);
    R.block(5);
    const uint16_t health = uint16_t(R.ds_word(uint16_t(target + r::health)) - loss);
    R.set_ds_word(uint16_t(target + r::health), health);
    R.call_far(P::Rid::fight_score_blow, R.local(DAMAGE_LOCAL));
    const uint16_t side = rec == P::ds::player_boxer ? 1 : 0;
    // The side pushed to the fades: CMP SI, JNZ, MOV AX,1, JMP, or XOR AX,AX.
    const unsigned side_steps = side ? 4 : 3;
    R.block(3);  // POP CX, CMP, JG
    if (int16_t(R.ds_word(uint16_t(target + r::health))) <= 0) {
        R.block(2);  // CMP the excess with 1000h, JLE
        uint16_t level = 63;
        if (int16_t(R.local(DAMAGE_LOCAL)) > 0x1000) R.block(2);  // MOV, JMP
        else level = product(R, 4, R.local(DAMAGE_LOCAL), 252);
        R.block(4 + side_steps);  // PUSH the level, MOV AX,16, PUSH, the side, PUSH, CALL
        R.call_far(P::Rid::gfx_start_colour_fade, side, uint16_t(16), level);
        R.block(3);  // ADD SP, CMP, JNZ
        if (R.ds_word(uint16_t(target + r::status)) == 0) {
            R.block(3);  // PUSH DI, PUSH CS, CALL
            R.call_far(P::Rid::fight_knockdown, target);
            R.block(4);  // POP CX, PUSH SI, PUSH CS, CALL
            R.call_far(P::Rid::fight_apply_hit, rec);
            R.block(6);  // POP CX, MOV AX,1, PUSH AX, MOV AX,3, PUSH AX, CALL
            R.call_far(P::Rid::game_play_sound, uint16_t(3), uint16_t(1));
            R.block(1);  // ADD SP
        }
        book(R, rec, entry, BOOK_LANDED);
        return answer(1, 8);
    }

    // A hit reaction on the target, heavy above 4000h: the damage word
    // doubled (MOV, SHL, MOV, CMP, JG, then OR, JGE) and its cap stored
    // over it.
    R.block(5);
    uint16_t q = uint16_t(R.local(DAMAGE_LOCAL) << 1);
    R.set_local(DAMAGE_LOCAL, q);
    if (int16_t(q) > 0x4500) {
        R.block(1);
        q = 0x4500;
        R.set_local(DAMAGE_LOCAL, q);
    } else {
        R.block(2);
        if (int16_t(q) < 0) {
            R.block(1);
            q = 0x4500;
            R.set_local(DAMAGE_LOCAL, q);
        }
    }
    uint16_t anim, sound;
    // The aim re-read and compared, the weight's compare (the damage word
    // loaded again), the animation's and the sound's stores with their jumps.
    R.block(8);
    const bool body = R.ds_word(uint16_t(entry + pe::aim)) == BODY_POINT;
    const bool heavy = int16_t(R.local(DAMAGE_LOCAL)) > 0x4000;
    if (body) {
        anim = heavy ? P::ds::hit_body_heavy_anim : P::ds::hit_body_anim;
        sound = 3;
    } else {
        anim = heavy ? P::ds::hit_heavy_anim : P::ds::hit_anim;
        sound = 2;
    }
    // XOR AX,AX, PUSH; the strength's CMP, JLE, MOV (and JMP), PUSH: the
    // damage word at the CMP and, kept as the weight, at the MOV; -1 and 9
    // as MOV and PUSH each; PUSH the animation, PUSH DI, CALL.
    R.block(1 + (heavy ? 14 : 13));
    const uint16_t weight = int16_t(R.local(DAMAGE_LOCAL)) > 0x4000 ? uint16_t(0x4000) : R.local(DAMAGE_LOCAL);
    R.call_far(P::Rid::fight_boxer_set_state, target, anim, SLOT_REACTION, int16_t(-1), weight, uint16_t(0));
    R.block(5);  // ADD SP, MOV AX,1, PUSH AX, PUSH the sound, CALL
    R.call_far(P::Rid::game_play_sound, sound, uint16_t(1));
    R.block(6);  // ADD SP, MOV AX,2, PUSH AX, PUSH DI, PUSH CS, CALL
    R.call_far(P::Rid::fight_set_boxer_global, target, uint16_t(2));
    R.block(7 + side_steps);  // ADD SP, 63 and 4 as MOV and PUSH each, the side, PUSH, CALL
    R.call_far(P::Rid::gfx_start_colour_fade, side, uint16_t(4), uint16_t(63));
    R.block(1);  // ADD SP
    book(R, rec, entry, BOOK_LANDED);
    // ADD SP, MOV AX,1, and on into the exit.
    answer(1);
}

// The end test of a move step: 1 when the current step is over.
template <class P>
void fight_boxer_hit_reaction() {
    namespace r = fight::rec;
    namespace mv = fight::move;
    Here<P> R{P::Rid::fight_boxer_hit_reaction};
    R.enter(4);
    R.push_regs(Reg::SI);
    // The answer's MOV AX (or XOR) and the JMP to the shared exit: POP SI,
    // MOV SP,BP, POP BP, RETF.
    auto answer = [&](uint16_t ax) {
        R.block(6);
        cpu_regs.AX = ax;
        R.pop_regs(Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI, MOV SI, the entry and its flags
    // into BX, AX and their locals; the phase word's CMP and JNZ.
    R.block(11);
    const uint16_t rec = R.arg(0);
    const uint16_t m = R.ds_word(uint16_t(rec + r::move_entry));
    const uint16_t flags = R.ds_word(uint16_t(m + mv::flags));
    R.set_local(-2, m);
    R.set_local(-4, flags);
    // From here each flag's TEST takes the flags' local word [BP-4] and each
    // field of the entry comes through MOV BX,[BP-2]: AX and BX are the
    // computer flag's index and the calls' own.
    auto flag = [&](uint16_t bit) { return (R.local(-4) & bit) != 0; };
    auto entry = [&](uint16_t field) {
        const uint16_t at = R.local(-2);
        return R.ds_word(uint16_t(at + field));
    };
    const uint16_t i = rec == P::ds::player_boxer ? 0 : 1;
    // The computer flag is read where an entry's flag asks about it: the
    // index (CMP SI, JNZ, MOV AX, JMP or not, SHL), MOV BX, CMP, JNZ.
    auto computer = [&] {
        R.block(7);
        return R.ds_word(uint16_t(P::ds::computer_flags + 2 * i)) != 0;
    };
    if (R.ds_word(uint16_t(rec + r::punch_phase)) == 1) {
        R.block(1);
        R.set_ds_word(uint16_t(rec + r::punch_phase), 2);
    }
    R.block(2);  // each flag's TEST and JZ
    if (flag(mv::COMPUTER)) {
        if (!computer()) return answer(1);
        R.block(2);
        if (R.ds_word(P::ds::phase_still) != 0) return answer(1);
    }
    R.block(2);
    if (flag(mv::HELD)) {
        if (!computer()) {
            R.block(3);  // MOV AL, TEST AL,10h, JZ
            return answer((R.ds_byte(uint16_t(rec + r::last_command)) & 0x10) ? 0 : 1);
        }
        R.block(2);
        if (int16_t(R.ds_word(P::ds::boxer_distance)) < 420) return answer(1);
    }
    const uint16_t steps = uint16_t(rec + r::move_steps);
    R.block(2);
    if (flag(mv::COUNT)) {
        R.block(5);  // INC, MOV AX, MOV BX, CMP AX,[BX+6], JL
        R.set_ds_word(steps, uint16_t(R.ds_word(steps) + 1));
        const int16_t count = int16_t(R.ds_word(steps));
        return answer(count >= int16_t(entry(mv::param)) ? 1 : 0);
    }
    R.block(2);
    if (flag(mv::TIME)) {
        // The clock less the start (two MOVs, SUB, SBB), the count
        // sign-extended (MOV BX, MOV, CWD), the high words' CMP and jumps,
        // the low words' CMP and jump.
        R.block(12);
        const uint32_t now = R.ds_dword(P::ds::control_time);
        const int32_t d = int32_t(now - R.ds_dword(uint16_t(rec + r::move_start_time)));
        return answer(d >= int32_t(int16_t(entry(mv::param))) ? 1 : 0);
    }
    R.block(2);
    if (flag(mv::REACH)) {
        R.block(5);  // MOV BX, PUSH the point, LEA, PUSH, CALL
        R.call_far(P::Rid::m3d_distance, uint16_t(rec + r::pos_x), entry(mv::target));
        R.block(3);  // ADD SP, CMP AX,100, JGE
        return answer(int16_t(cpu_regs.AX) < 100 ? 1 : 0);
    }
    R.block(2);
    if (flag(mv::FACE)) {
        R.block(5);
        R.call_far(P::Rid::m3d_heading_xz, uint16_t(rec + r::pos_x), entry(mv::target));
        R.block(3);  // ADD SP, CMP AX,[SI+4], JNZ
        return answer(cpu_regs.AX == R.ds_word(uint16_t(rec + r::heading)) ? 1 : 0);
    }
    R.block(4);  // INC, MOV AX, OR AX,AX, JLE
    R.set_ds_word(steps, uint16_t(R.ds_word(steps) + 1));
    answer(int16_t(R.ds_word(steps)) > 0 ? 1 : 0);
}
