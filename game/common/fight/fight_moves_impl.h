// Boxer motion (see fight_moves.h). Included only by the file of each
// program that instantiates it. All arithmetic is on signed words; a
// division by a power of two truncates toward zero.
#pragma once

#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_moves.h"
#include "game/kit/routine.h"

// Moves the side and depth weights toward the requested stance, keeps the
// stance reached and starts its follow-up animation. Its four local words
// hold the lean limit [BP-2], the reached state [BP-4], the layer index
// [BP-6] and the rate [BP-8]; each step loads the one it uses from the
// frame. The weights are compared and stepped in the record itself (CMP,
// then SUB or ADD on the word), so each reads them where it stands.
template <class P>
void fight_boxer_stance_step() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_stance_step};
    R.enter(8);  // four local words: lean limit, reached state, layer index, evasion speed
    constexpr int LIMIT = -2, STATE = -4, INDEX = -6, RATE = -8;
    // Every way out jumps to MOV SP,BP, POP BP, RETF.
    auto leave = [&] {
        R.block(4);
        R.leave_ret_far();
    };
    // The frame and the still flag's CMP and jump.
    R.block(5);
    if (R.ds_word(P::ds::phase_still) != 0) return leave();
    uint16_t record = R.arg(0);
    auto get = [&](uint16_t f) { return s16(R.ds_word(uint16_t(record + f))); };
    auto put = [&](uint16_t f, int v) { R.set_ds_word(uint16_t(record + f), uint16_t(v)); };
    auto rate = [&] { return s16(R.local(RATE)); };
    // The record into BX, the rate and the state each loaded and kept in
    // their locals, the state's CMP with the request and JNZ.
    R.block(7);
    R.set_local(RATE, uint16_t(get(rec::motion_limit)));
    const int16_t reached = get(rec::step_state);
    R.set_local(STATE, uint16_t(reached));
    if (reached == get(rec::step_command)) {
        // Half the rate (MOV, CWD, SUB, SAR); the side weight's CMP and JLE
        // with the SUB and a JMP, or the negated half's MOV and NEG, CMP and
        // JGE with the ADD and a JMP, or the 0's store; the depth's CMP and
        // JLE with the SUB and a JMP, or the 0's store; the JMP past the
        // request's steps. The charges look at the weights through the peek.
        const int16_t h = int16_t(rate() / 2);
        const int16_t side_seen = s16(R.peek_word(cpu_regs.DS, uint16_t(record + rec::motion_a)));
        const int16_t depth_seen = s16(R.peek_word(cpu_regs.DS, uint16_t(record + rec::motion_b)));
        R.block(4 + (side_seen > h ? 4 : side_seen < -h ? 8 : 7) + (depth_seen > h ? 4 : 3) + 1);
        if (get(rec::motion_a) > h) put(rec::motion_a, get(rec::motion_a) - h);
        else if (get(rec::motion_a) < -h) put(rec::motion_a, get(rec::motion_a) + h);
        else put(rec::motion_a, 0);
        if (get(rec::motion_b) > h) put(rec::motion_b, get(rec::motion_b) - h);
        else put(rec::motion_b, 0);
    } else {
        const bool armed = R.ds_word(uint16_t(R.arg(1) + rec::punch_armed)) != 0;
        R.set_local(LIMIT, armed ? 0x4000 : 0x3000);
        // The other record into BX, its punch flag's CMP and JZ, the limit's
        // store (and a JMP), the record back into BX; the request's load and
        // CMP and JZ for 1 to 4 in turn, another a JMP.
        record = R.arg(0);
        const uint16_t cmd = get(rec::step_command);
        R.block((armed ? 6 : 5) + 1 + (cmd >= 1 && cmd <= 4 ? 2 * cmd : 8 + 1));
        // Each request: the rate's MOV (the bound's MOV, NEG, SUB or ADD
        // first), CMP and the jump; the step's ADD or SUB (the rate loaded
        // again after a bound), the state's store and a JMP, or the other
        // store (and the 0's) and a JMP.
        switch (cmd) {
        case 1: {
            R.block(6);
            const int16_t w = rate();
            if (get(rec::motion_b) > w) put(rec::motion_b, get(rec::motion_b) - w), R.set_local(STATE, 0);
            else put(rec::motion_b, 0), R.set_local(STATE, 1);
            break;
        }
        case 2: {
            const int16_t lim = s16(R.local(LIMIT));
            const int16_t bound = int16_t(lim - rate());
            const bool steps = get(rec::motion_a) < bound;
            R.block(steps ? 8 : 6);
            if (steps) {
                const int16_t w = rate();
                put(rec::motion_a, get(rec::motion_a) + w);
                R.set_local(STATE, 0);
            } else {
                R.set_local(STATE, 2);
            }
            break;
        }
        case 3: {
            const int16_t bound = int16_t(0x4000 - rate());
            const bool steps = get(rec::motion_b) < bound;
            R.block(steps ? 8 : 6);
            if (steps) {
                const int16_t w = rate();
                put(rec::motion_b, get(rec::motion_b) + w);
                R.set_local(STATE, 0);
            } else {
                R.set_local(STATE, 3);
            }
            break;
        }
        case 4: {
            const int16_t lim = s16(R.local(LIMIT));
            const int16_t bound = int16_t(-lim + rate());
            const bool steps = get(rec::motion_a) > bound;
            R.block(steps ? 9 : 7);
            if (steps) {
                const int16_t w = rate();
                put(rec::motion_a, get(rec::motion_a) - w);
                R.set_local(STATE, 0);
            } else {
                R.set_local(STATE, 4);
            }
            break;
        }
        default:
            R.block(1);
            R.set_local(STATE, 0);
            break;
        }
    }
    // The move's CMP and JNZ, the halt's.
    // The charges look at the words their ways depend on through the peek;
    // the CMPs read them where they stand.
    R.block(R.peek_word(cpu_regs.DS, uint16_t(record + rec::sequence_running)) != 0 ? 2 : 4);
    if (get(rec::sequence_running) != 0 || R.ds_word(P::ds::action_halted) != 0) return leave();
    // The state's load (kept in AX for its tests below) and store and the
    // contact word's CMP and jump, then the state's.
    R.block(4);
    const int16_t s = s16(R.local(STATE));
    put(rec::step_state, s);
    const bool contact = get(rec::contact_word) != 0;
    if (!contact) R.block(2);
    if (contact || s == 0) return leave();
    int16_t dist = s16(R.ds_word(P::ds::boxer_distance));
    // The index's 0; CMP and JZ for 1 to 3 in turn, 4 a JMP; at 1 the
    // distance's MOV, CMP with 420 and JLE, CMP with 280 and JLE; the index's
    // and the code's stores and a JMP.
    R.block(1 + (s <= 3 ? 2 * s : 7) +
            (s == 1 ? (dist > 420 ? 6 : dist > 280 ? 8 : 5) : s == 4 ? 2 : 3));
    R.set_local(INDEX, 0);
    switch (s) {
    case 1:
        if (dist > 420) R.set_local(INDEX, 6), put(rec::collide_mark, 12);
        else if (dist > 280) R.set_local(INDEX, 1), put(rec::collide_mark, 8);
        break;
    case 2: R.set_local(INDEX, 8), put(rec::collide_mark, 10); break;
    case 3: R.set_local(INDEX, 5), put(rec::collide_mark, 10); break;
    default: R.set_local(INDEX, 7), put(rec::collide_mark, 10); break;
    }
    R.block(2);  // the layer index's CMP and jump
    if (R.local(INDEX) != 0) {
        // Six pushes, four of them loaded first (the index from its local),
        // the layer's table entry from the index by three shifts and an ADD,
        // and the CALL; the words pushed in their order.
        R.block(15);
        const uint16_t step = uint16_t(get(rec::step));
        const uint16_t k = R.local(INDEX);
        R.call_far(P::Rid::fight_boxer_set_state, record, uint16_t(P::ds::contact_anims + 8 * k), uint16_t(3), step,
                   ONE, uint16_t(0));
        // ADD SP,0Ch, OR AX,AX and JZ; a slot's mark through the record
        // loaded again (MOV BX, MOV [BX+20h],1).
        R.block(3);
        if (cpu_regs.AX != 0) {
            R.block(2);
            record = R.arg(0);
            put(rec::contact_word, 1);
        }
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// Ramps the motion value toward the motion command, or brakes it to 0.
template <class P>
void fight_boxer_move() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_move};
    R.enter(6);  // three local words: the speed, the step and the moving mark
    // The locals in the order named: the speed [BP-2], the step [BP-4], the
    // moving mark [BP-6]. Each step below takes them from the frame; the
    // host copies only choose the charges.
    constexpr int SPEED = -2, STEP = -4, MARK = -6;
    const auto speed = [&R] { return s16(R.local(SPEED)); };
    const auto step = [&R] { return s16(R.local(STEP)); };
    // A size test: MOV AX,[step], OR, JGE, NEG.
    const auto step_size = [&R] { return s16(abs16(R.local(STEP))); };
    // The frame, the three locals' loads and stores; each size test is MOV,
    // OR and JGE, NEG for a negative word, then CMP and a jump; a quarter is
    // MOV, MOV CX,4, CWD, IDIV and the store.
    const auto size_test = [](int16_t w) -> uint32_t { return w < 0 ? 6 : 5; };
    constexpr uint32_t QUARTER = 5;
    const auto quarter = [&] { R.set_local(SPEED, uint16_t(int16_t(speed() / 4))); };
    uint16_t record = R.arg(0);
    auto get = [&](uint16_t f) { return s16(R.ds_word(uint16_t(record + f))); };
    int16_t v = get(rec::motion_amount), a = get(rec::move_speed_a);
    R.set_local(STEP, uint16_t(v));
    R.set_local(SPEED, uint16_t(a));
    R.set_local(MARK, 1);
    R.block(9 + size_test(v));
    const int16_t size = s16(abs16(uint16_t(v)));  // the step's size as it came in
    if (step_size() > 0x1000) {
        R.block(QUARTER);
        a = int16_t(a / 4);
        quarter();
    }
    // The request through BX and AX, then CMP and JZ for 1 to 4 in turn; a
    // ramp is MOV, ADD or SUB into the step and a JMP to the clamp.
    const uint16_t dir = uint16_t(get(rec::motion_dir));
    R.block(dir >= 1 && dir <= 4 ? 2 + 2 * dir + 3 : 2 + 8 + 1);
    switch (dir) {
    case 1: case 2: {
        v = int16_t(v + a);
        const uint16_t add = R.local(SPEED);
        R.set_local(STEP, uint16_t(R.local(STEP) + add));
        break;
    }
    case 3: case 4: {
        v = int16_t(v - a);
        const uint16_t sub = R.local(SPEED);
        R.set_local(STEP, uint16_t(R.local(STEP) - sub));
        break;
    }
    default: {
        // The braking value's load and store and its size test; below
        // 1000h its quarter and a JMP, else the hold's CMP and jump and, when
        // clear, the start request's; a taken one loads the acceleration.
        R.block(3 + size_test(v));
        a = get(rec::move_speed_b);
        R.set_local(SPEED, uint16_t(a));
        if (step_size() < 0x1000) {
            R.block(QUARTER + 1);
            a = int16_t(a / 4);
            quarter();
        } else if (get(rec::hold) != 0) {
            R.block(3 + 2);
            a = get(rec::move_speed_a);
            R.set_local(SPEED, uint16_t(a));
        } else if (get(rec::sequence_pending) != 0) {
            R.block(5 + 2);
            a = get(rec::move_speed_a);
            R.set_local(SPEED, uint16_t(a));
        } else {
            R.block(5);
        }
        // The size against the speed; CMP and JLE on the sign, MOV, SUB or
        // ADD and a JMP, or the zero's store; then the mark's.
        R.block(size_test(v) + (size >= a ? 5 : 1) + 1);
        const int16_t now_size = step_size();
        if (now_size >= speed()) {
            const bool positive = step() > 0;
            const uint16_t by = R.local(SPEED);
            R.set_local(STEP, uint16_t(positive ? R.local(STEP) - by : R.local(STEP) + by));
            v = v > 0 ? int16_t(v - a) : int16_t(v + a);
        } else {
            R.set_local(STEP, 0);
            v = 0;
        }
        R.set_local(MARK, 0);
        break;
    }
    }
    // The clamp's CMP and JLE, then MOV and JMP above 2000h, or CMP and JGE
    // and below E000h the MOV; the two stores through BX and the frame's
    // end.
    R.block((v < -0x2000 ? 5 : 4) + 5 + 3);
    if (step() > 0x2000) R.set_local(STEP, 0x2000);
    else if (step() < -0x2000) R.set_local(STEP, 0xE000);
    R.set_ds_word(uint16_t(record + rec::motion_on), R.local(MARK));
    R.set_ds_word(uint16_t(record + rec::motion_amount), R.local(STEP));
    R.leave_ret_far();
}

// Arms the walk back to the boxer's mark: two steps when the mark lies more
// than a quarter turn from the heading (a plain difference), else three.
template <class P>
void fight_boxer_go_to_mark() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_go_to_mark};
    R.enter(4);  // two local words: the side and the heading difference
    constexpr int SIDE = -2, DIFFERENCE = -4;
    // PUSH BP, MOV BP,SP, SUB SP,4; the record's CMP with the player's and
    // JNZ, the side's store (and a JMP past the other's).
    const uint16_t side = side_of<P>(R.arg(0));
    R.block(3 + (side == 0 ? 4 : 3));
    R.set_local(SIDE, side);
    R.block(3);  // the record into BX, the status word's CMP and jump
    const uint16_t record = R.arg(0);
    if (R.ds_word(uint16_t(record + rec::status)) != 0) {
        R.block(4);  // JMP, MOV SP,BP, POP BP, RETF
        return R.leave_ret_far();
    }
    // Six times the side (MOV, MOV CX,6, MUL), the table's ADD and PUSH;
    // LEA and PUSH of the position (BX still the record); the CALL.
    R.block(8);
    const uint16_t mark = uint16_t(P::ds::start_positions + 6 * R.local(SIDE));
    R.call_far(P::Rid::m3d_heading_xz, uint16_t(record + rec::pos_x), mark);
    // ADD SP, the record into BX again, the heading's MOV, the SUB and the
    // difference's store.
    R.block(5);
    const uint16_t heading = R.ds_word(uint16_t(R.arg(0) + rec::heading));
    R.set_local(DIFFERENCE, uint16_t(heading - cpu_regs.AX));
    // The difference's size (MOV, CWD, XOR, SUB), CMP with 256 and JLE; the
    // side's CMP and JNZ over the table's MOV (and a JMP); MOV AX,count,
    // PUSH AX, PUSH the table, PUSH the record, PUSH CS, CALL.
    const bool far_off = s16(abs16(R.local(DIFFERENCE))) > 256;
    const bool player = R.local(SIDE) == 0;
    R.block(6 + (player ? 4 : 3) + 6);
    if (far_off)
        R.call_far(P::Rid::fight_boxer_start_sequence, R.arg(0),
                   player ? P::ds::turn_back_player : P::ds::turn_back_opponent, uint16_t(2));
    else
        R.call_far(P::Rid::fight_boxer_start_sequence, R.arg(0),
                   player ? P::ds::walk_back_player : P::ds::walk_back_opponent, uint16_t(3));
    // The arguments' removal (and the JMP past the other call), MOV SP,BP,
    // POP BP, RETF.
    R.block(far_off ? 5 : 4);
    R.leave_ret_far();
}
