// A boxer's recovery step and punch start (see fight_recovery.h). Included
// only by the file of each program that instantiates it. A division by a
// power of two truncates toward zero; products are the rounded Q14 product.
#pragma once

#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_recovery.h"
#include "game/kit/routine.h"

// Once per 300 ticks of the boxer's time. The endurance limit [BP-2], the
// deficit [BP-4], the health (clamped in place for the blends) [BP-6], the
// endurance [BP-8] and the pace [BP-0Ah] are kept in their local words and
// loaded from there where the steps use them.
template <class P>
void fight_boxer_recover() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_recover};
    R.enter(12);  // six local words, SI and DI saved below them
    constexpr int LIMIT = -2, DEFICIT = -4, HEALTH = -6, ENDURANCE = -8, PACE = -10;
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, SUB SP,12, PUSH SI, PUSH DI; the record into SI,
    // the base profile into DI, the timer's ADD; the limit's load and its
    // local's store, the deficit's SUB and its local's store.
    R.block(13);
    uint16_t record = R.arg(0);
    auto get = [&](uint16_t f) { return R.ds_word(uint16_t(record + f)); };
    auto put = [&](uint16_t f, uint16_t v) { R.set_ds_word(uint16_t(record + f), v); };
    // A stretch's charge looks at the words its way depends on through the
    // peek; the steps' own loads and compares read them where they stand.
    auto peek = [&](uint16_t f) { return R.peek_word(cpu_regs.DS, uint16_t(record + f)); };
    uint16_t base = get(rec::profile);
    put(rec::recover_timer, uint16_t(get(rec::recover_timer) + 300));
    const int16_t limit = s16(R.ds_word(uint16_t(base + profile::endurance_base)));
    R.set_local(LIMIT, uint16_t(limit));
    const int16_t d = int16_t(limit - s16(get(rec::endurance)));
    R.set_local(DEFICIT, uint16_t(d));

    // Stamina, then health (twice while getting up), each under its cap.
    // The constant's MOV and PUSH, PUSH the health, CALL; ADD SP and the
    // ADD of the stamina after.
    R.block(4);
    const uint16_t gained = fixmul(R, get(rec::health), 1000);
    int16_t cap = int16_t(ONE - d / 4);
    // ADD SP and the stamina's ADD; a quarter of the deficit (MOV, CWD,
    // MOV CX,4, IDIV), 4000h less it (MOV, SUB), CMP and JLE, the cap's
    // store above it; the posture's CMP with 7 and JZ, with 8 and JNZ.
    R.block(2 + 4 + 2 + 2 + (s16(uint16_t(peek(rec::stamina) + gained)) > cap ? 1 : 0) +
            (peek(rec::posture) == 7 ? 2 : 4));
    // Stepped in place (the ADD reads the word after the product), then
    // compared with the cap in memory and capped there: a capped step
    // stores twice.
    put(rec::stamina, uint16_t(get(rec::stamina) + gained));
    cap = int16_t(ONE - s16(R.local(DEFICIT)) / 4);
    if (s16(get(rec::stamina)) > cap) put(rec::stamina, uint16_t(cap));
    const uint16_t posture = get(rec::posture) == 7 ? 7 : get(rec::posture);
    // Each regain: the constant's MOV and PUSH, PUSH the endurance, CALL;
    // ADD SP and the ADD into the health.
    auto regain = [&] {
        R.block(4);
        const uint16_t v = fixmul(R, get(rec::endurance), 500);
        R.block(2);
        put(rec::health, uint16_t(get(rec::health) + v));
    };
    if (posture == 7 || posture == 8) regain();
    regain();
    cap = int16_t(ONE - d / 2);
    // Half the deficit (MOV, CWD, SUB, SAR), 4000h less it (MOV, SUB), CMP
    // and JLE, the cap's store above it; the endurance's ADD of 2, the
    // limit's load, CMP and JLE, the limit's store above it.
    {
        const bool over = s16(peek(rec::health)) > cap;
        const bool full = int16_t(s16(peek(rec::endurance)) + 2) > limit;
        R.block(4 + 2 + 2 + (over ? 1 : 0) + 1 + 3 + (full ? 1 : 0));
    }
    cap = int16_t(ONE - s16(R.local(DEFICIT)) / 2);
    if (s16(get(rec::health)) > cap) put(rec::health, uint16_t(cap));
    // ADD [endurance],2 in place, the limit loaded from its local, then the
    // endurance's CMP with it in memory.
    put(rec::endurance, uint16_t(get(rec::endurance) + 2));
    {
        const int16_t lim = s16(R.local(LIMIT));
        if (s16(get(rec::endurance)) > lim) put(rec::endurance, uint16_t(lim));
    }

    const int16_t health = s16(get(rec::health));
    R.set_local(HEALTH, uint16_t(health));
    // The health's load and its local's store, CMP with 1000h and JGE, the
    // rest word's CMP and JNZ (below 1000h and not 0, a JMP past the other
    // test). Each call: the value's MOV and PUSH, PUSH SI, CALL; ADD SP
    // after (and the first one's JMP past the other).
    R.block(2 + 2 + 2 + (health < 0x1000 && peek(rec::saved_word) != 0 ? 1 : 0));
    if (health < 0x1000 && get(rec::saved_word) == 0) {
        R.block(5);
        R.call_far(P::Rid::fight_boxer_set_f0, record, uint16_t(3));
        R.block(2);
    } else if (health >= 0x1000 && get(rec::saved_word) == 3) {
        R.block(5);
        R.call_far(P::Rid::fight_boxer_set_f0, record, uint16_t(0));
        R.block(1);
    }

    // Endurance drains with the health missing below its cap: half the
    // deficit (MOV, CWD, SUB, SAR), the health's ADD, 4000h less it (MOV,
    // SUB); the health's sign test (CMP, JL); the division (MOV, CWD, the
    // divisor's MOV, IDIV) and its SUB (and the JMP past the other); the
    // floor's CMP and JGE and the 0's store.
    {
        const int16_t x0 = int16_t(ONE - int16_t(health + d / 2));
        const int16_t e0 = int16_t(s16(peek(rec::endurance)) - (health >= 0 ? x0 / 256 : x0 / 64));
        R.block(4 + 1 + 2 + 2 + 4 + 1 + (health >= 0 ? 1 : 0) + 2 + (e0 < 0 ? 1 : 0));
    }
    const int16_t half = int16_t(s16(R.local(DEFICIT)) / 2);
    const int16_t x = int16_t(ONE - int16_t(s16(R.local(HEALTH)) + half));
    const bool unhurt = s16(R.local(HEALTH)) >= 0;  // the sign test's CMP
    // SUB [endurance],AX in place, then the floor's CMP in memory.
    put(rec::endurance, uint16_t(s16(get(rec::endurance)) - (unhurt ? x / 256 : x / 64)));
    if (s16(get(rec::endurance)) < 0) put(rec::endurance, 0);

    // The status word's CMP and JZ, the health's CMP with 0 and JLE, the
    // sequence word's CMP and JNZ: as far as the first that fails.
    R.block(peek(rec::status) == 0 ? 2 : health <= 0 ? 4 : 6);
    if (get(rec::status) != 0 && s16(R.local(HEALTH)) > 0 && get(rec::sequence_pending) == 0) {
        // The posture is compared with 3, 4 and 5 in turn (CMP, JZ each);
        // an arm pushes the count, the table and the record (MOV, PUSH each)
        // and calls, then clears the arguments, stores the posture and jumps
        // past the others. Each CMP reads the posture word in memory.
        if (get(rec::posture) == 3) {
            R.block(2 + 6 + 1);
            R.call_far(P::Rid::fight_boxer_start_sequence, record, P::ds::get_up_3, uint16_t(3));
            put(rec::posture, 7);
            R.block(3);
        } else if (get(rec::posture) == 4) {
            R.block(4 + 6 + 1);
            R.call_far(P::Rid::fight_boxer_start_sequence, record, P::ds::get_up_4, uint16_t(3));
            put(rec::posture, 7);
            R.block(3);
        } else if (get(rec::posture) == 5) {
            R.block(6 + 6 + 1);
            R.call_far(P::Rid::fight_boxer_start_sequence, record, P::ds::get_up_5, uint16_t(2));
            put(rec::posture, 8);
            R.block(2);  // the last arm runs on
        } else {
            R.block(6);
        }
    }
    R.block(3);
    if (get(rec::sequence_running) == 0) {
        R.block(4);  // the constant's MOV and PUSH, PUSH the base step, CALL
        const uint16_t v = fixmul(R, get(rec::base_step), 40);
        R.block(2);  // ADD SP, the store
        put(rec::step, v);
    }
    // The health's two tests of its local, their jumps and loads, the store
    // of h there; each blend pushes h from it.
    R.block(5);
    if (s16(R.local(HEALTH)) < 0) R.set_local(HEALTH, 100);
    else if (s16(R.local(HEALTH)) > 0x4000) R.set_local(HEALTH, ONE);
    auto h = [&] { return R.local(HEALTH); };

    // The values that follow the boxer's condition. Each interpolation
    // charges its three PUSHes and CALL and its ADD SP; around them, the
    // constants' MOVs before their PUSHes, the product's PUSHes and CALL,
    // its ADD SP, and the stores of the results.
    R.block(2);
    const uint16_t rate = lerp(R, 0x22, 0x44, h());
    R.block(3);  // PUSH the base step, PUSH AX, CALL
    const uint16_t rate_step = fixmul(R, rate, get(rec::base_step));
    R.block(2 + 1);  // ADD SP, the store; the constant's MOV
    put(rec::phase_a_rate, rate_step);
    uint16_t t = h();
    const uint16_t sway = lerp(R, 0, R.ds_word(P::ds::largest_sway), t);
    R.block(2 + 1);  // the store and the rate's MOV; the constant's MOV
    put(rec::phase_a_size, sway);
    put(rec::phase_b_rate, 25);
    t = h();
    const uint16_t wobble = lerp(R, R.ds_word(P::ds::largest_wobble), 0, t);
    R.block(1 + 1);  // the store; the constant's MOV
    put(rec::phase_b_size, wobble);
    t = h();
    const uint16_t condition = lerp(R, R.ds_word(P::ds::largest_condition), 0, t);
    R.block(1 + 5);  // the store; the speed's loads and the endurance's test
    put(rec::phase_word, condition);
    R.set_local(PACE, R.ds_word(uint16_t(base + profile::speed)));
    R.set_local(ENDURANCE, get(rec::endurance));
    if (s16(R.local(ENDURANCE)) < 0x2000) {
        R.block(5);  // MOV, SUB and PUSH of the factor, PUSH the speed, CALL
        const uint16_t factor = uint16_t(0x6000 - R.local(ENDURANCE));
        const uint16_t pace = R.local(PACE);
        R.set_local(PACE, fixmul(R, pace, factor));
        R.block(2);  // ADD SP, the store
    }
    R.block(2 + 2);  // the base step's load and store; the constants' MOVs
    put(rec::base_step, R.local(PACE));
    const uint16_t speed_a = lerp(R, 0x800, 0xA00, h());
    R.block(1 + 2);  // the store; the constants' MOVs
    put(rec::move_speed_a, speed_a);
    const uint16_t speed_b = lerp(R, 0x20, 0x40, h());
    R.block(1);  // the store
    put(rec::move_speed_b, speed_b);

    // The level's and the scale's loads, the base's index and sum; each
    // product's two PUSHes and CALL, its ADD SP and store.
    R.block(8);
    uint16_t level = get(rec::phase_word);
    const uint16_t work = get(rec::style);  // the working profile into BX for the scale
    uint16_t f = R.ds_word(uint16_t(work + profile::height_scale));
    const uint16_t reach_base = R.ds_word(uint16_t(P::ds::reach_base_table + 2 * level));
    uint16_t rb = uint16_t(reach_base + R.ds_word(P::ds::head_rest_height));
    R.block(3);
    const uint16_t reach_a = fixmul(R, rb, f);
    R.block(2 + 4);  // ADD SP, the store; the right table's index, PUSHes and CALL
    put(rec::arm_param_a, reach_a);
    const uint16_t reach_b = fixmul(R, R.ds_word(uint16_t(P::ds::reach_right_table + 2 * level)), f);
    R.block(2 + 4);  // ADD SP, the store; the left table's index, PUSHes and CALL
    put(rec::arm_param_b, reach_b);
    const uint16_t reach_c = fixmul(R, R.ds_word(uint16_t(P::ds::reach_left_table + 2 * level)), f);
    R.block(2);  // ADD SP, the store
    put(rec::arm_param_c, reach_c);

    R.block(3);
    if (R.ds_word(P::ds::replay_flag) == 0) {
        R.block(3);  // INC, CMP, JLE
        put(rec::hit_word, uint16_t(get(rec::hit_word) + 1));
        if (s16(get(rec::hit_word)) > 2) {
            R.block(3);  // PUSH SI, PUSH CS, CALL
            R.call_far(P::Rid::fight_update_tactics, record);
            R.block(1);  // POP CX
        }
    }
    R.block(5);  // POP DI, POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Starts the requested punch, weighted by the target's distance over the
// punch's reach; a busy boxer or a full set of slots keeps the request.
template <class P>
void fight_boxer_arm_step() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_arm_step};
    R.enter(0);
    uint16_t record = R.arg(0), other = other_of<P>(record);
    auto get = [&](uint16_t f) { return R.ds_word(uint16_t(record + f)); };
    auto put = [&](uint16_t f, uint16_t v) { R.set_ds_word(uint16_t(record + f), v); };
    // PUSH BP, MOV BP,SP, the record into SI, the punch flag's CMP and JNZ,
    // the motion flag's; a way out is POP BP and RETF.
    const bool armed = get(rec::punch_armed) != 0;
    R.block(armed ? 5 : 7);
    if (armed || get(rec::motion_on) != 0) {
        R.block(2);
        return R.leave_ret_far();
    }
    uint16_t f = ONE;
    const uint16_t punch = uint16_t(P::ds::punch_table + 16 * get(rec::punch_index));
    put(rec::punch_entry, punch);
    put(rec::punch_spoiled, 0);
    const bool staged = R.ds_word(P::ds::phase_still) != 0;
    // The kind's MOV, MOV CL,4, SHL and ADD, the entry's store, the 0's, the
    // weight's 4000h; each switch's CMP and JNZ.
    R.block(7 + (staged ? 2 : 4));
    if (!staged && R.ds_word(P::ds::option_off_flag) == 0) {
        R.block(5);  // PUSH the point, the other record's MOV and PUSH, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_pose_step, other, R.ds_word(uint16_t(punch + 2)));
        R.block(6);
        const uint16_t joint = cpu_regs.AX;
        const uint16_t apart = R.ds_word(P::ds::boxer_distance);
        uint16_t dist = uint16_t(apart - R.ds_word(uint16_t(joint + 4)) + 50);
        // The style's and the punch's loads and PUSHes, CALL; ADD SP, the
        // store, the double, its compare and jump. The entry is loaded
        // again from the record after the call.
        R.block(5);
        const uint16_t scale = R.ds_word(uint16_t(get(rec::style) + profile::depth_scale));
        const uint16_t reach = R.ds_word(uint16_t(get(rec::punch_entry) + 0x0E));
        uint16_t r = fixmul(R, reach, scale);
        R.block(5);
        if (s16(uint16_t(2 * r)) > s16(dist)) {
            f = div_q14(R, dist, r);
            // The weight's store, CMP with 4300h and JLE; above it the MOV
            // and a JMP, else CMP with 500h and JGE, and below it the MOV.
            const bool above = s16(f) > 0x4300, below = !above && s16(f) < 0x500;
            R.block(above ? 5 : below ? 6 : 5);
            if (above) f = 0x4300;
            else if (below) f = 0x500;
        }
    }
    // XOR and PUSH, PUSH the weight, PUSH the step, the kind's MOV and
    // PUSH, the entry into BX, the animation's MOV, MOV CL,3, SHL, ADD and
    // PUSH, PUSH SI, PUSH CS, CALL; ADD SP.
    // The two ways meet here, so the entry comes from the record again.
    R.block(15);
    const uint16_t step = get(rec::step);
    const uint16_t anim = uint16_t(P::ds::punch_anims + 8 * R.ds_word(uint16_t(get(rec::punch_entry) + 0x0A)));
    R.call_far(P::Rid::fight_boxer_set_state, record, anim, uint16_t(2), step, f, uint16_t(0));
    R.block(1);
    uint16_t slot = cpu_regs.AX;
    put(rec::punch_slot, slot);
    if (slot == 0) {
        R.block(5);  // the result's store, OR and JNZ, POP BP, RETF
        return R.leave_ret_far();
    }
    // The result's store and test, the three stores; the switch's CMP and
    // JNZ, then the two records' heights and the 30 and a JMP, or XOR AX,AX;
    // the entry into BX, the joint's CMP with 21 and JNZ, the SUB (and a
    // JMP); the switch again and the store (and a JMP); POP BP, RETF.
    // The staging word is tested again at each switch, the entry loaded
    // again for the joint's test; the charge is the host's own look.
    const bool still = R.peek_word(P::dgroup, P::ds::phase_still) != 0;
    const bool strikes21 = R.peek_word(P::dgroup, R.peek_word(P::dgroup, uint16_t(record + rec::punch_entry))) == 21;
    R.block(3 + 3 + 2 + (still ? 1 : 5) + (strikes21 ? 5 : 4) + (still ? 3 : 4) + 2);
    put(rec::hold, 0);
    put(rec::punch_armed, 1);
    put(rec::closest_approach, 9999);
    uint16_t e = 0;
    if (R.ds_word(P::ds::phase_still) == 0) {
        const uint16_t theirs = R.ds_word(uint16_t(other + rec::arm_param_a));
        e = uint16_t(theirs - get(rec::arm_param_a) + 30);
    }
    const bool joint21 = R.ds_word(get(rec::punch_entry)) == 21;
    e = uint16_t(e - (joint21 ? get(rec::arm_param_b) : get(rec::arm_param_c)));
    put(rec::fist_height, R.ds_word(P::ds::phase_still) != 0 ? 0 : e);
    R.leave_ret_far();
}
