// A bout's bookkeeping (see fight_scoring.h). Included only by the file of
// each program that instantiates it.
//
// Each side has a 116-byte statistics record (the player's first): +02
// landed this round, +04 deductions, +0A knockdowns this round, the three
// judges' cards of 15 rounds from +0C, their totals at +66, and the result
// flags +6E disqualified, +70 three knockdowns, +72 counted out.
#pragma once

#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_scoring.h"
#include "game/kit/routine.h"

namespace fight_scoring_detail {

namespace st = fight::stats;
constexpr uint16_t STATS = fight::STATS;
constexpr uint16_t LANDED = st::landed_round, DEDUCTED = st::warnings_round, KNOCKDOWNS = st::knockdowns_round,
                   TOTALS = st::score_word;
constexpr uint16_t DISQUALIFIED = st::result_a, STOPPED = st::result_b, COUNTED_OUT = st::result_c;

template <class P>
uint16_t stats(uint16_t i) {
    return uint16_t(P::ds::player_stats + STATS * i);
}

// The judge's points (player, opponent) for the player's share r.
struct Points {
    int16_t player, opponent;
};
inline Points points_for(int16_t r) {
    if (r > 0x3500) return {10, 6};
    if (r > 0x3000) return {10, 7};
    if (r > 0x2800) return {10, 8};
    if (r > 0x2200) return {10, 9};
    if (r > 0x1E00) return {10, 10};
    if (r > 0x1800) return {9, 10};
    if (r > 0x1000) return {8, 10};
    if (r > 0x0500) return {7, 10};
    return {6, 10};
}

}  // namespace fight_scoring_detail

// The clock's release and hold: the word's MOV (6 bytes) and a CALL FAR
// into the control segment, returning 0Bh bytes in, where the RETF fills
// the 12 bytes to the next entry.
template <class P>
void fight_release_clock() {
    Here<P> R{P::Rid::fight_release_clock};
    const Ip checked{uint16_t(R.entry + 0x0B)};
    R.block(2);
    R.set_ds_word(P::ds::fight_clock_released, 1);
    R.call_far(checked, P::Rid::ctl_check_replay_end);
    R.block(1, checked);
    R.ret_far();
}

template <class P>
void fight_hold_clock() {
    Here<P> R{P::Rid::fight_hold_clock};
    const Ip resynced{uint16_t(R.entry + 0x0B)};
    R.block(2);
    R.set_ds_word(P::ds::fight_clock_released, 0);
    R.call_far(resynced, P::Rid::ctl_request_resync);
    R.block(1, resynced);
    R.ret_far();
}

// The slots are cleared by a loop index kept in the frame's one word.
template <class P>
void fight_reset_round_state() {
    Here<P> R{P::Rid::fight_reset_round_state};
    // PUSH BP, MOV BP,SP, SUB SP,2; the five stores of the words (the time's
    // two) and the index's 0. The first pass follows at once, with no JMP to
    // the test at the bottom (65 bytes and the pad to the next entry, as the
    // pose mirror's loop in this segment). They put the loop's head 29h
    // bytes in and the exit its last pass falls into 3Dh in.
    const Ip head{uint16_t(R.entry + 0x29)}, out{uint16_t(R.entry + 0x3D)};
    R.enter(2);
    R.block(3 + 6);
    R.set_ds_word(P::ds::blow_window_index, 0);
    R.set_ds_dword(P::ds::last_blow_time, 18000);
    R.set_ds_word(P::ds::blow_window_sum, 0);
    R.set_ds_word(P::ds::round_ticks, 0);
    R.set_local(-2, 0);
    for (;;) {
        // The index (MOV BX, SHL BX,1), the slot's store, INC, CMP and JL:
        // a poll where the JL jumps back, none after the last slot.
        R.block(6, head);
        const uint16_t k = R.local(-2);
        R.set_ds_word(uint16_t(P::ds::blow_window + 2 * k), 0);
        R.set_local(-2, uint16_t(R.local(-2) + 1));  // the INC in place
        if (s16(R.local(-2)) >= 10) break;
        R.poll(head);
    }
    R.block(3, out);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// The result words from the result flags, else from the judges' totals.
// Frame: the judge index at [BP-2], the player's count at [BP-4], the
// opponent's at [BP-6] (in the order they are named), SI saved below.
template <class P>
void fight_check_decision() {
    using namespace fight_scoring_detail;
    Here<P> R{P::Rid::fight_check_decision};
    // PUSH BP, MOV BP,SP, SUB SP,6, PUSH SI.
    R.enter(6);
    R.push_regs(Reg::SI);
    R.block(4);
    auto done = [&R] {
        R.block(4);  // POP SI, MOV SP,BP, POP BP, RETF
        R.pop_regs(Reg::SI);
        R.leave_ret_far();
    };
    // Three tests one after the other (no loop between them): the first
    // flag set on either side decides, against the boxer whose flag it is.
    // The player's CMP and JNZ, then the opponent's CMP and JZ to the next
    // test; a flag set: the kind's store, the player's flag tested again
    // (CMP, JZ), the winner's store and the JMP to the exit.
    auto decided_by = [&R](uint16_t flag, uint16_t kind) {
        R.block(2);
        const bool player = R.ds_word(uint16_t(stats<P>(0) + flag)) != 0;
        if (!player) {
            R.block(2);
            if (R.ds_word(uint16_t(stats<P>(1) + flag)) == 0) return false;
        }
        R.block(5);
        R.set_ds_word(P::ds::bout_result, kind);
        const bool lost = R.ds_word(uint16_t(stats<P>(0) + flag)) != 0;  // the player's flag again
        R.set_ds_word(P::ds::bout_winner, lost ? 1 : 0);
        return true;
    };
    if (decided_by(DISQUALIFIED, 4) || decided_by(STOPPED, 3) || decided_by(COUNTED_OUT, 1)) return done();
    // On points: the kind is stored as 2, then changed to 5 for a draw and
    // to 6 when one side has every judge. The kind's store, both counts'
    // and the index's 0, then the loop's test at its head (CMP, JGE) before
    // each pass and after the last.
    constexpr int J = -2, MINE = -4, THEIRS = -6;
    R.block(4);
    R.set_ds_word(P::ds::bout_result, 2);
    R.set_local(MINE, 0);
    R.set_local(THEIRS, 0);
    R.set_local(J, 0);
    for (;;) {
        R.block(2);
        if (s16(R.local(J)) >= 3) break;
        // The totals' index (MOV BX, SHL BX,1), the player's total's MOV,
        // its CMP with the opponent's and JLE; a greater total: INC and the
        // JMP past the other arm; else the JGE on the same flags and, for a
        // smaller total, INC. Then the index's INC and the JMP back.
        R.block(5);
        const uint16_t j = R.local(J);
        int16_t a = s16(R.ds_word(uint16_t(stats<P>(0) + TOTALS + 2 * j)));
        int16_t b = s16(R.ds_word(uint16_t(stats<P>(1) + TOTALS + 2 * j)));
        if (a > b) {
            R.block(2);
            R.set_local(MINE, uint16_t(R.local(MINE) + 1));
        } else {
            R.block(1);
            if (a < b) {
                R.block(1);
                R.set_local(THEIRS, uint16_t(R.local(THEIRS) + 1));
            }
        }
        R.block(2);
        R.set_local(J, uint16_t(R.local(J) + 1));
        R.poll();
    }
    // Both counts stored through AX; the opponent's count still in AX
    // compared with the player's and a JGE: fewer for the opponent, the
    // winner's store and a JMP; else the JLE on the same flags: more for the
    // opponent, the winner's store and a JMP; even, the kind's store of 5
    // (the 258 bytes to the next entry hold this form with its pad byte).
    R.block(4 + 2);
    R.set_ds_word(P::ds::player_judges, R.local(MINE));
    const uint16_t theirs = R.local(THEIRS);
    R.set_ds_word(P::ds::opponent_judges, theirs);
    const uint16_t mine = R.local(MINE);  // the CMP with the player's count in the frame
    if (s16(mine) > s16(theirs)) {
        R.block(2);
        R.set_ds_word(P::ds::bout_winner, 0);
    } else {
        R.block(1);
        if (s16(theirs) > s16(mine)) {
            R.block(2);
            R.set_ds_word(P::ds::bout_winner, 1);
        } else {
            R.block(1);
            R.set_ds_word(P::ds::bout_result, 5);
        }
    }
    // The player's count's CMP with 3 in the frame and JZ to the store of
    // 6; else the opponent's CMP and JNZ past it.
    R.block(2);
    bool all = R.local(MINE) == 3;
    if (!all) {
        R.block(2);
        all = R.local(THEIRS) == 3;
    }
    if (all) {
        R.block(1);
        R.set_ds_word(P::ds::bout_result, 6);
    }
    done();
}

template <class P>
void fight_stop_countdown() {
    Here<P> R{P::Rid::fight_stop_countdown};
    // The two stores of 0 (MOV WORD [m],0, six bytes each) and the far
    // call fill the 18 bytes to the next entry: the call returns 11h in,
    // where the RETF stands.
    const Ip back{uint16_t(R.entry + 0x11)};
    R.block(3);
    R.set_ds_word(P::ds::countdown_active, 0);
    R.set_ds_word(P::ds::warning_stage, 0);
    R.call_far(back, P::Rid::surf_set_redraw_flags);
    R.block(1, back);
    R.ret_far();
}

// Three judges score the current round on the blows landed; six draws, the
// player's before the opponent's for each judge.
template <class P>
void fight_score_round() {
    using namespace fight_scoring_detail;
    Here<P> R{P::Rid::fight_score_round};
    // Four local words in the order named: the judge [BP-2], the ratio
    // [BP-4], the two scores [BP-6] and [BP-8] (the draws, then the points);
    // each step takes them from the frame. SI saved below them: PUSH BP,
    // MOV BP,SP, SUB SP,8, PUSH SI and the judge's 0.
    constexpr int JUDGE = -2, RATIO = -4, PLAYER = -6, OPPONENT = -8;
    R.enter(8);
    R.push_regs(Reg::SI);
    R.block(5);
    R.set_local(JUDGE, 0);
    for (;;) {
        // The judge's CMP with 3 and a JL over the JMP to the exit at the
        // loop's head: the pass runs past a short jump's reach.
        R.block(2);
        if (int16_t(R.local(JUDGE)) >= 3) {
            R.block(1);
            break;
        }
        // The spread's MOV AX,1000h and PUSH AX, the count's PUSH, CALL.
        R.block(4);
        R.call_far(P::Rid::m3d_random_offset, R.ds_word(uint16_t(stats<P>(0) + LANDED)), uint16_t(0x1000));
        // ADD SP,4 and the draw's store, then the second draw's pushes and
        // CALL.
        R.block(6);
        R.set_local(PLAYER, cpu_regs.AX);
        R.call_far(P::Rid::m3d_random_offset, R.ds_word(uint16_t(stats<P>(1) + LANDED)), uint16_t(0x1000));
        R.block(4);  // ADD SP, the draw's store, the sum's MOV and ADD
        R.set_local(OPPONENT, cpu_regs.AX);
        const uint16_t a = R.local(PLAYER);
        const uint16_t sum = uint16_t(a + R.local(OPPONENT));
        R.set_local(RATIO, fight::div_q14(R, R.local(PLAYER), sum));
        // The share's store; the first score's CMP with 0 and JNZ, then the
        // second's: both 0, the two stores of 0 and the JMP to the
        // deductions. Else the bands from the top, a CMP and JLE each; the
        // band's two stores and its JMP (the last band's two stores run on).
        R.block(1 + 2);
        bool zero = R.local(PLAYER) == 0;
        if (zero) {
            R.block(2);
            zero = R.local(OPPONENT) == 0;
        }
        Points pts{0, 0};
        if (zero) {
            R.block(3);
        } else {
            static constexpr int16_t bounds[] = {0x3500, 0x3000, 0x2800, 0x2200, 0x1E00, 0x1800, 0x1000, 0x0500};
            unsigned band = 0;
            int16_t r = 0;
            for (; band < 8; band++) {
                r = s16(R.local(RATIO));  // each band's CMP takes the ratio's word
                if (r > bounds[band]) break;
            }
            R.block(band < 8 ? 2 * (band + 1) + 3 : 2 * 8 + 2);
            pts = points_for(r);
        }
        R.set_local(PLAYER, pts.player);
        R.set_local(OPPONENT, pts.opponent);
        // The deductions, each stat's MOV and the SUB from its score in
        // place, then both cards, then both totals; the judge's INC in place
        // and the JMP back to the head.
        R.block(20);
        const uint16_t s0 = stats<P>(0), s1 = stats<P>(1);
        const auto deduct = [&R](int score, uint16_t at) {
            const uint16_t v = R.ds_word(at);
            R.set_local(score, uint16_t(R.local(score) - v));
        };
        deduct(PLAYER, uint16_t(s0 + DEDUCTED));
        deduct(OPPONENT, uint16_t(s1 + DEDUCTED));
        deduct(PLAYER, uint16_t(s0 + KNOCKDOWNS));
        deduct(OPPONENT, uint16_t(s1 + KNOCKDOWNS));
        // The round is loaded at each judge's card, then the judge for the
        // card's place; the totals' place takes the judge again.
        const uint16_t round = R.ds_word(P::ds::round_counter);
        const uint16_t card = uint16_t(0x0A + 2 * round + 30 * R.local(JUDGE));
        R.set_ds_word(uint16_t(s0 + card), R.local(PLAYER));
        R.set_ds_word(uint16_t(s1 + card), R.local(OPPONENT));
        const uint16_t total = uint16_t(TOTALS + 2 * R.local(JUDGE));
        const uint16_t p = R.local(PLAYER);
        R.set_ds_word(uint16_t(s0 + total), uint16_t(R.ds_word(uint16_t(s0 + total)) + p));
        const uint16_t o = R.local(OPPONENT);
        R.set_ds_word(uint16_t(s1 + total), uint16_t(R.ds_word(uint16_t(s1 + total)) + o));
        R.set_local(JUDGE, uint16_t(R.local(JUDGE) + 1));
        R.poll();
    }
    R.block(4);  // POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Stops the fight; in live play the interrupted round is scored and decided.
template <class P>
void fight_halt_action() {
    Here<P> R{P::Rid::fight_halt_action};
    // The callees lie in this segment: each call is PUSH CS and a near CALL.
    // MOV AX,1, both words stored from AX, the replay flag's CMP and its
    // JZ to the live play's calls over a JMP to the RETF (the 32 bytes to
    // the next entry hold PUSH CS and near CALLs with that JMP); in live
    // play the two far calls follow, then RETF: 31 bytes and the pad. The
    // calls return 04h, 1Ah and 1Eh bytes in; the live play's calls, where
    // the JZ lands, stand 16h in, and the RETF 1Eh in.
    const Ip stopped{uint16_t(R.entry + 0x04)}, live{uint16_t(R.entry + 0x16)};
    const Ip scored{uint16_t(R.entry + 0x1A)}, out{uint16_t(R.entry + 0x1E)};
    R.block(2);
    R.call_far(stopped, P::Rid::fight_stop_countdown);
    R.block(5, stopped);
    cpu_regs.AX = 1;
    R.set_ds_word(P::ds::action_halted, cpu_regs.AX);
    R.set_ds_word(P::ds::halt_word, cpu_regs.AX);
    if (R.ds_word(P::ds::replay_flag) == 0) {
        R.block(2, live);
        R.call_far(scored, P::Rid::fight_score_round);
        R.block(2, scored);
        R.call_far(out, P::Rid::fight_check_decision);
    } else {
        R.block(1);  // the JMP
    }
    R.block(1, out);
    R.ret_far();
}

template <class P>
void fight_start_countdown() {
    Here<P> R{P::Rid::fight_start_countdown};
    // Three stores of immediates and RETF.
    R.block(4);
    R.set_ds_word(P::ds::countdown_active, 1);
    R.set_ds_word(P::ds::count, 0);
    R.set_ds_word(P::ds::countdown, 2000);
    R.ret_far();
}

template <class P>
void fight_end_round() {
    using namespace fight_scoring_detail;
    Here<P> R{P::Rid::fight_end_round};
    R.enter(2);  // the boxer index at [BP-2], SI saved below
    R.push_regs(Reg::SI);
    // POP SI, MOV SP,BP, POP BP, RETF; the loop's ways out jump there.
    auto done = [&R](unsigned jump) {
        R.block(4 + jump);
        R.pop_regs(Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP,2, PUSH SI, the halt's store, PUSH CS and
    // the CALL (every callee here lies in this segment).
    R.block(7);
    R.set_ds_word(P::ds::action_halted, 1);
    R.call_far(P::Rid::fight_stop_countdown);
    // The index's MOV 0 and the JMP to the loop's test at the bottom, its
    // CMP and the JL taken back into the first pass.
    R.block(4);
    R.set_local(-2, 0);
    if (s16(R.local(-2)) < 2) R.poll();  // the bottom test's CMP, read before the first pass
    for (;;) {
        // The record (MOV AX, MOV DX,116, IMUL, ADD, MOV SI) and the
        // knockdowns' CMP and JL.
        R.block(7);
        uint16_t s = stats<P>(R.local(-2));
        if (s16(R.ds_word(uint16_t(s + KNOCKDOWNS))) >= 3) {
            R.block(3);  // the store, PUSH CS, CALL
            R.set_ds_word(uint16_t(s + STOPPED), 1);
            R.call_far(P::Rid::fight_halt_action);
            return done(1);
        }
        R.block(2);  // CMP, JZ
        if (R.ds_word(uint16_t(s + COUNTED_OUT)) != 0) {
            R.block(2);
            R.call_far(P::Rid::fight_halt_action);
            return done(1);
        }
        // INC, CMP, JL: a poll where the JL jumps back, none after the last.
        R.block(3);
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        if (s16(R.local(-2)) >= 2) break;
        R.poll();
    }
    R.block(2);
    if (R.ds_word(P::ds::replay_flag) == 0) {
        R.block(2);
        R.call_far(P::Rid::fight_score_round);
    }
    R.block(3);
    const uint16_t round = R.ds_word(P::ds::round_counter);  // MOV AX,[round]; CMP AX,[rounds]
    if (round == R.ds_word(P::ds::rounds_per_bout)) {
        R.block(3);  // the store, CMP, JNZ
        R.set_ds_word(P::ds::halt_word, 1);
        if (R.ds_word(P::ds::replay_flag) == 0) {
            R.block(2);
            R.call_far(P::Rid::fight_check_decision);
        }
    }
    done(0);
}

template <class P>
void fight_enter_replay() {
    Here<P> R{P::Rid::fight_enter_replay};
    // The clock's two words through AX and DX, MOV AX,1, PUSH AX and the far
    // call; ADD SP,2 and RETF after it. With the pad those fill the 28 bytes
    // to the next entry, so the call returns 17h bytes in.
    const Ip back{uint16_t(R.entry + 0x17)};
    R.block(7);
    R.set_ds_dword(P::ds::replay_entry_time, R.ds_dword(P::ds::fight_clock));
    R.call_far(back, P::Rid::ctl_set_replay_mode, uint16_t(1));
    R.block(2, back);
    R.ret_far();
}
