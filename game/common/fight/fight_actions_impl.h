// Making a boxer act (see fight_actions.h). Included only by the file of
// each program that instantiates it.
//
// A boxer is passed as the DS offset of its BoxerRecord; its side is 0 for
// the player's record and 1 for any other.
#pragma once

#include "game/common/fight/fight_actions.h"
#include "game/common/fight/fight_common.h"
#include "game/kit/routine.h"

namespace fight_actions_detail {

// The figure frame word of the boxer's side.
template <class P>
uint16_t frame_word(uint16_t record) {
    return record == P::ds::player_boxer ? P::ds::player_frame_wanted : P::ds::opponent_frame_wanted;
}

struct Sequence {
    uint16_t table, entries;
};

// The move sequence of an action code 0..8, in the normal or the
// alternative set.
template <class P>
Sequence sequence_of(uint16_t code, bool alternative) {
    if (alternative) {
        switch (code % 4) {
        case 0: return {P::ds::seq_alt0, 3};
        case 1: return {P::ds::seq_alt1, 3};
        case 2: return {P::ds::seq_alt2, 1};
        default: return {P::ds::seq_alt3, 3};
        }
    }
    switch (code) {
    case 0: return {P::ds::seq_action0, 4};
    case 1: return {P::ds::seq_action1, 4};
    case 2: return {P::ds::seq_action2, 4};
    case 3: return {P::ds::seq_action3, 1};
    case 4: return {P::ds::seq_action4, 4};
    case 5: case 8: return {P::ds::seq_action5, 4};
    case 6: return {P::ds::seq_action6, 1};
    default: return {P::ds::seq_action7, 3};
    }
}

}  // namespace fight_actions_detail

template <class P>
void fight_set_boxer_global() {
    Here<P> R{P::Rid::fight_set_boxer_global};
    // PUSH BP, MOV BP,SP, the record's CMP with the player's and its JNE,
    // the value loaded into AX and stored, POP BP, RETF; the player's way
    // jumps over the opponent's store.
    R.enter(0);
    const uint16_t record = R.arg(0);  // read once, by the CMP
    R.block(record == P::ds::player_boxer ? 9 : 8);
    cpu_regs.AX = R.arg(1);
    R.set_ds_word(fight_actions_detail::frame_word<P>(record), cpu_regs.AX);
    R.leave_ret_far();
}

// The figure frame word := the record's rest frame word, AX = that word.
template <class P>
void fight_copy_boxer_f0() {
    Here<P> R{P::Rid::fight_copy_boxer_f0};
    // PUSH BP, MOV BP,SP, the record's CMP with the player's and its JNE,
    // the record into BX, its word into AX, the store, POP BP, RETF; the
    // player's way jumps over the opponent's three.
    R.enter(0);
    const bool player = R.arg(0) == P::ds::player_boxer;  // the CMP's read
    R.block(player ? 10 : 9);
    cpu_regs.BX = R.arg(0);  // MOV BX,[BP+6] on either way
    cpu_regs.AX = R.ds_word(uint16_t(cpu_regs.BX + fight::rec::saved_word));
    R.set_ds_word(fight_actions_detail::frame_word<P>(cpu_regs.BX), cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void fight_boxer_set_f0() {
    Here<P> R{P::Rid::fight_boxer_set_f0};
    // PUSH BP, MOV BP,SP, the record into BX and the value into AX, the
    // store, POP BP, RETF.
    R.enter(0);
    R.block(7);
    cpu_regs.BX = R.arg(0);
    cpu_regs.AX = R.arg(1);
    R.set_ds_word(uint16_t(cpu_regs.BX + fight::rec::saved_word), cpu_regs.AX);
    R.leave_ret_far();
}

// Toggles the mirrored flag and swaps the boxer's two part-list words.
template <class P>
void fight_boxer_flip_flag() {
    Here<P> R{P::Rid::fight_boxer_flip_flag};
    R.enter(0);
    uint16_t record = R.arg(0);
    uint16_t at = uint16_t(record + fight::rec::mirrored);
    const bool was = R.ds_word(at) != 0;
    bool player = record == P::ds::player_boxer;
    // PUSH BP, MOV BP,SP, MOV BX; the flag's CMP and JNZ, MOV AX,1 and JMP
    // or XOR AX,AX, its store; the record's CMP and JNZ, the pair exchanged
    // by three exclusive-ors through AX (MOV AX,[b]; XOR [a],AX; MOV AX,[a];
    // XOR [b],AX; MOV AX,[b]; XOR [a],AX), the player's JMP over the
    // opponent's; POP BP, RETF. The first word is written twice.
    R.block(3 + (was ? 4 : 5) + (player ? 9 : 8) + 2);
    R.set_ds_word(at, was ? 0 : 1);
    uint16_t a = player ? P::ds::player_figure_words : P::ds::opponent_figure_words;
    uint16_t b = player ? P::ds::player_figure_words_b : P::ds::opponent_figure_words_b;
    cpu_regs.AX = R.ds_word(b);
    R.set_ds_word(a, uint16_t(R.ds_word(a) ^ cpu_regs.AX));
    cpu_regs.AX = R.ds_word(a);
    R.set_ds_word(b, uint16_t(R.ds_word(b) ^ cpu_regs.AX));
    cpu_regs.AX = R.ds_word(b);
    R.set_ds_word(a, uint16_t(R.ds_word(a) ^ cpu_regs.AX));
    R.leave_ret_far();
}

// Arms a move sequence for the engine's next move step; AX = count.
template <class P>
void fight_boxer_start_sequence() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_start_sequence};
    // PUSH BP, MOV BP,SP, the record into BX, the two stores of immediates
    // and the two through AX, POP BP, RETF.
    R.enter(0);
    R.block(11);
    uint16_t record = R.arg(0);
    cpu_regs.BX = record;
    R.set_ds_word(uint16_t(record + rec::sequence_pending), 1);
    R.set_ds_word(uint16_t(record + rec::sequence_table), R.arg(1));
    cpu_regs.AX = R.arg(2);
    R.set_ds_word(uint16_t(record + rec::sequence_length), cpu_regs.AX);
    R.set_ds_word(uint16_t(record + rec::step_state), 0);
    R.leave_ret_far();
}

// Starts a canned action, silently refused when the boxer is busy, not
// upright, too close, or the code is out of range.
template <class P>
void fight_start_action() {
    using namespace fight;
    Here<P> R{P::Rid::fight_start_action};
    R.enter(6);  // three local words: the alternate-set flag, the opponent, the pose mark
    // Every way out ends in MOV SP,BP, POP BP, RETF.
    auto out = [&R] {
        R.block(3);
        R.leave_ret_far();
    };
    // A refusal's JMP to the shared way out.
    auto refuse = [&R, &out] {
        R.block(1);
        out();
    };
    // The frame, the record into BX, the move's CMP and jump; the posture's
    // and the distance's likewise.
    R.block(6);
    uint16_t record = R.arg(0);
    if (R.ds_word(uint16_t(record + rec::sequence_running)) != 0) return refuse();
    R.block(2);
    if (R.ds_word(uint16_t(record + rec::posture)) != 1) return refuse();
    R.block(2);
    if (s16(R.ds_word(P::ds::boxer_distance)) < 420) return refuse();
    // The other record's choice into [BP-4]; the set's flag at [BP-2]: the
    // other's status tested first, then (the other up) the code's sign, and
    // a JMP over the set's store when both pass.
    // The three frame words the texts name are kept where the frame puts
    // them and read back at their tests: the other record (taken into BX
    // for its status), the set's flag, the hold.
    constexpr int SET = -2, OTHER = -4, HOLD = -6;
    R.set_local(OTHER, other_of<P>(record));
    const bool down = R.ds_word(uint16_t(R.local(OTHER) + rec::status)) != 0;
    uint16_t code = 0;
    if (!down) code = R.arg(1);
    const bool alternative = down || s16(code) < 0;
    R.block(5 + (down ? 4 : alternative ? 6 : 7));
    R.set_local(SET, alternative ? 1 : 0);
    // The flag's test over the code's MOV, OR, JGE, NEG and store into its
    // argument; the hold's 1 at [BP-6]; the bound's CMP and JA.
    if (R.local(SET) != 0) {
        code = R.arg(1);
        R.block(2 + 4 + (s16(code) < 0 ? 1 : 0) + 1 + 2);
        code = abs16(code);
        R.set_arg(1, code);
    } else {
        R.block(2 + 1 + 2);
    }
    R.set_local(HOLD, 1);
    // An unsigned test: -32768 negates to itself and is refused with the rest.
    // Both ways meet at the bound's CMP, and the way that keeps the code
    // tested its sign in memory: the compare takes the argument word.
    if (R.arg(1) > 8) return out();
    // The set's test, the jump through the case table (the code loaded
    // into BX from its argument, the alternative's AND 3 first), and each
    // case's MOV and PUSH of the count and the table, the record's PUSH,
    // the CALL, the ADD SP and the JMP on.
    const bool second = R.local(SET) != 0;
    code = R.arg(1);
    auto seq = fight_actions_detail::sequence_of<P>(code, second);
    // BX serves the other record and then the case table, so the record's
    // PUSH takes its argument word.
    R.block(1 + (second ? 2 + 5 + 6 : 2 + 3 + 6));
    R.call_far(P::Rid::fight_boxer_start_sequence, R.arg(0), seq.table, seq.entries);
    R.block(2);
    if (!second && code == 6) {
        // The health's MOV BX, CMP and JGE, the high byte's ADD, and the
        // hold's 0.
        // BX does not survive the call: the record comes from the frame again.
        R.block(3);
        const uint16_t at = uint16_t(R.arg(0) + rec::health);
        if (s16(R.ds_word(at)) < 0x1000) {
            R.block(1);
            R.set_ds_byte(uint16_t(at + 1), uint8_t(R.ds_byte(uint16_t(at + 1)) + 1));
        }
        R.block(1);
        R.set_local(HOLD, 0);
    } else if (!second && code == 7) {
        R.block(1);  // the hold's 0
        R.set_local(HOLD, 0);
    }
    // The hold's CMP and JNZ; MOV AX,4, PUSH AX, the record's PUSH and the
    // CALL, then ADD SP.
    R.block(2);
    if (R.local(HOLD) != 0) {
        R.block(5);
        R.call_far(P::Rid::fight_set_boxer_global, R.arg(0), uint16_t(4));
        R.block(1);
    }
    out();
}

template <class P>
void fight_boxer_request_punch() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_request_punch};
    // PUSH BP, MOV BP,SP, the record into BX, the flag's store, the kind
    // through AX, MOV AX,1, PUSH AX, PUSH BX and the far call; ADD SP,4,
    // POP BP, RETF after it. The callee lies in this segment (PUSH CS and a
    // near CALL): with the pad those fill the 32 bytes to the next entry, so
    // the call returns 1Ah bytes in.
    const Ip back{uint16_t(R.entry + 0x1A)};
    R.enter(0);
    R.block(11);
    uint16_t record = R.arg(0);
    cpu_regs.BX = record;
    R.set_ds_word(uint16_t(record + rec::hold), 1);
    cpu_regs.AX = R.arg(1);
    R.set_ds_word(uint16_t(record + rec::punch_index), cpu_regs.AX);
    R.call_far(back, P::Rid::fight_set_boxer_global, record, uint16_t(1));
    R.block(3, back);
    R.leave_ret_far();
}

// Starts an animation in the first free action slot; AX = the slot, 0 when
// four are busy already (or, the count raised, when no slot is free).
template <class P>
void fight_boxer_set_state() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_set_state};
    R.enter(4);  // two local words: the slot pointer and the loop index
    // Every way out ends in MOV SP,BP, POP BP, RETF.
    auto out = [&R] {
        R.block(3);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP,4, the record into BX, the count's CMP
    // with 4 and JNZ.
    R.block(6);
    // Each argument word is loaded where a step takes it: the record for
    // the count's test, the entry at each "the entry into BX", the others
    // at their MOV, CMP or TEST.
    const uint16_t record = R.arg(0);
    auto entry = [&R] { return R.arg(1); };
    uint16_t busy_at = uint16_t(record + rec::slots_in_use);
    if (R.ds_word(busy_at) == 4) {
        R.block(2);  // XOR AX,AX, JMP to the exit
        cpu_regs.AX = 0;
        return out();
    }
    // The count is raised before the search, which stays within the five
    // slots: a record whose count and flags disagree so that none is free
    // keeps the raised count and gets no slot.
    // The slot pointer and the index live in the frame's two words ([BP-2],
    // [BP-4], in the order named); each "slot into BX" loads the pointer,
    // the search steps both in place.
    constexpr int SLOT_AT = -2, INDEX = -4;
    R.block(4);  // INC, the first slot's LEA and store, the index's 0
    R.set_ds_word(busy_at, uint16_t(R.ds_word(busy_at) + 1));
    R.set_local(SLOT_AT, uint16_t(record + rec::slots));
    R.set_local(INDEX, 0);
    auto slot_into_bx = [&R] { return R.local(SLOT_AT); };
    bool found = false;
    uint16_t s = 0;  // BX
    for (;;) {
        R.block(3);  // the slot into BX, the free byte's CMP and JNZ
        s = slot_into_bx();
        if (R.ds_byte(uint16_t(s + slot::free)) != 0) {
            found = true;
            break;
        }
        R.block(4);  // the pointer's ADD, the index's INC, CMP and JL back
        R.set_local(SLOT_AT, uint16_t(R.local(SLOT_AT) + fight::SLOT));
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
        if (s16(R.local(INDEX)) >= int16_t(fight::SLOTS)) break;
        R.poll();
    }
    if (!found) {
        R.block(1);  // XOR AX,AX
        cpu_regs.AX = 0;
        return out();
    }
    R.set_ds_byte(uint16_t(s + slot::free), 0);
    uint16_t e = entry();
    const uint8_t mode = R.ds_byte(uint16_t(e + 5));
    const uint8_t eflags = R.ds_byte(uint16_t(e + 7));
    s = slot_into_bx();
    R.set_ds_byte(uint16_t(s + slot::mode), mode);
    // The free byte's 0; the entry into BX, its two bytes into AL and AH,
    // the slot into BX and both stores; the size: each flag bit's TEST and
    // JZ over a MOV and a JMP (four set, three clear), IMUL and the store;
    // the mode's byte (MOV, store) and the flags' (MOV, AND, store); the far
    // pointer (the entry into BX, two loads, the slot into BX, two stores);
    // the reverse bit's TEST and JZ.
    R.block(1 + 6 + ((eflags & 2) ? 4 : 3) + ((eflags & 1) ? 4 : 3) + 2 + 2 + 3 + 6 + 2);
    R.set_ds_byte(uint16_t(s + slot::flags), eflags);
    uint16_t size = uint16_t(((eflags & 2) ? 24 : 23) * ((eflags & 1) ? 3 : 6));
    R.set_ds_word(uint16_t(s + slot::stride), size);
    R.set_ds_byte(uint16_t(s + slot::kind), R.arg_byte(2));
    R.set_ds_byte(uint16_t(s + slot::reverse), uint8_t(R.arg_byte(5) & 0x10));
    // The entry's far pointer goes in as it stands; a reversed slot then
    // moves its offset word on to the last frame.
    e = entry();
    const Far frames_at = R.ds_far(e);
    s = slot_into_bx();
    R.set_ds_far(uint16_t(s + slot::frame), frames_at);
    if (R.arg(5) & 0x10) {  // the reverse bit's TEST
        // The entry into BX, the count's MOV AL, CBW, DEC, the slot into BX,
        // IMUL by the slot's size word and the ADD into the offset word.
        R.block(7);
        e = entry();
        const int8_t frames = int8_t(R.ds_byte(uint16_t(e + 4)));
        s = slot_into_bx();
        const uint16_t step = R.ds_word(uint16_t(s + slot::stride));
        const uint16_t at = uint16_t(s + slot::frame);
        R.set_ds_word(at, uint16_t(R.ds_word(at) + uint16_t((frames - 1) * step)));
    }
    // The index byte's 0; the count's byte (the entry into BX, MOV AL, the
    // slot into BX, the store); the duration's CMP and JGE, then its MOV, or
    // the entry into BX, the default's MOV AL, CBW, the slot into BX and a
    // JMP; both stores; the option's CMP and JZ, the weight's MOV (and the
    // JMP over the other), the store; the slot into AX.
    // The charge looks at the option word through the peek; its CMP reads
    // it where the store's value is chosen.
    // The charge looks at the duration word through the peek too.
    const bool by_default = s16(R.peek_word(cpu_regs.SS, R.arg_off(3))) < 0;
    R.block(1 + 4 + (by_default ? 7 : 3) + 2 + (R.peek_word(cpu_regs.DS, P::ds::option_off_flag) != 0 ? 5 : 4) +
            1);
    R.set_ds_byte(uint16_t(s + slot::frame_index), 0);
    e = entry();
    const uint8_t count = R.ds_byte(uint16_t(e + 4));
    s = slot_into_bx();
    R.set_ds_byte(uint16_t(s + slot::frame_count), count);
    uint16_t duration = 0;
    if (s16(R.arg(3)) < 0) {
        e = entry();
        duration = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(e + 6)))));
        s = slot_into_bx();
    } else {
        duration = R.arg(3);
    }
    R.set_ds_word(uint16_t(s + slot::period), duration);
    R.set_ds_word(uint16_t(s + slot::timer), duration);
    R.set_ds_word(uint16_t(s + slot::strength), R.ds_word(P::ds::option_off_flag) != 0 ? ONE : R.arg(4));
    cpu_regs.AX = R.local(SLOT_AT);
    out();
}

// Charges a thrown punch against the thrower's stamina and endurance and
// counts it in the side's statistics (live play only).
template <class P>
void fight_charge_punch() {
    using namespace fight;
    Here<P> R{P::Rid::fight_charge_punch};
    R.enter(6);  // three local words: the side, the cost, the outcome factor
    // The side [BP-2], the cost [BP-4] and the outcome factor [BP-6] are
    // kept in the frame and loaded from there at each step; the argument
    // words are loaded where the steps take them.
    constexpr int SIDE = -2, COST = -4, FACTOR = -6;
    R.set_local(SIDE, side_of<P>(R.arg(0)));
    const bool computer = R.ds_word(uint16_t(P::ds::computer_flags + 2 * R.local(SIDE))) != 0;
    // PUSH BP, MOV BP,SP, SUB SP,6; the side (CMP, JNZ, its MOV, MOV to
    // [BP-2]); the base factor (MOV BX, SHL, CMP, JZ, MOV, and JMP after
    // the computer's); the distance's CMP and JL.
    R.block(3 + 4 + (computer ? 6 : 5) + 2);
    R.set_local(COST, computer ? 0x1600 : 0x1000);
    if (s16(R.ds_word(P::ds::boxer_distance)) >= 750) {
        R.block(2);  // MOV CL,2, SHR in place
        R.set_local(COST, uint16_t(R.local(COST) >> 2));
    }
    R.block(4);  // MOV BX, PUSH the factor word, PUSH the cost, CALL
    {
        const uint16_t punch = R.arg(1);
        const uint16_t weight = R.ds_word(uint16_t(punch + 4));
        const uint16_t cost = R.local(COST);
        R.set_local(COST, fixmul(R, cost, weight));
    }
    // ADD SP, the cost's store; the outcome's CMP and JNZ, for 2 the
    // distance's CMP and JG; the factor's MOV (and JMP); the replay's CMP, JNZ.
    const bool stopped = R.arg(2) == 2;
    const bool close = stopped && s16(R.ds_word(P::ds::boxer_distance)) <= 750;
    R.set_local(FACTOR, close ? 0x5000 : 0x3000);
    R.block(2 + 2 + (stopped ? 2 : 0) + (close ? 2 : 1) + 2);
    if (R.ds_word(P::ds::replay_flag) == 0) {
        // The record (MOV AX, MOV DX,116, IMUL, MOV BX,AX), two INCs, the
        // outcome's CMP and JNZ, and for a landed punch two more INCs.
        const bool landed_seen = Here<P>::peek_word(cpu_regs.SS, R.arg_off(2)) == 1;
        R.block(6 + 2 + (landed_seen ? 2 : 0));
        uint16_t stats = uint16_t(P::ds::player_stats + 116 * R.local(SIDE));
        auto bump = [&](uint16_t off) {
            uint16_t at = uint16_t(stats + off);
            R.set_ds_word(at, uint16_t(R.ds_word(at) + 1));
        };
        bump(0x00), bump(0x06);
        if (R.arg(2) == 1) bump(0x02), bump(0x08);
    }
    R.block(3);  // PUSH the factor, PUSH the cost, CALL
    {
        const uint16_t factor = R.local(FACTOR);
        const uint16_t cost = R.local(COST);
        R.set_local(COST, fixmul(R, cost, factor));
    }
    R.block(8);  // ADD SP, the store; MOV BX, MOV AX,6000h, SUB, PUSH, PUSH, CALL
    {
        const uint16_t record = R.arg(0);
        const uint16_t tired = uint16_t(0x6000 - R.ds_word(uint16_t(record + rec::health)));
        const uint16_t cost = R.local(COST);
        R.set_local(COST, fixmul(R, cost, tired));
    }
    // ADD SP, the store, MOV BX (the record), MOV AX (the cost), SUB, JNS
    // (and the MOV 0), the endurance's SUB, MOV SP,BP, POP BP, RETF.
    const uint16_t record = R.arg(0);
    const uint16_t cost = R.local(COST);
    cpu_regs.AX = cost;
    uint16_t at = uint16_t(record + rec::stamina);
    uint16_t left = uint16_t(R.ds_word(at) - cost);
    R.block(6 + (s16(left) < 0 ? 1 : 0) + 1 + 3);
    // SUB [BX+0Eh],AX in place, then the floor's MOV 0 over it: a step past
    // 0 stores twice.
    R.set_ds_word(at, left);
    if (s16(left) < 0) R.set_ds_word(at, 0);
    at = uint16_t(record + rec::endurance);
    R.set_ds_word(at, uint16_t(R.ds_word(at) - 10));
    R.leave_ret_far();
}
