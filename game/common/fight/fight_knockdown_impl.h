// Knockdowns, the count and the blow window (see fight_knockdown.h).
// Included only by the file of each program that instantiates it.
#pragma once

#include <initializer_list>

#include "game/common/fight/fight_knockdown.h"
#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_record.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace fight_knockdown_detail {

constexpr int16_t ROPE = 850, ROPE_NEAR = 400, STEP_IN = 100;
constexpr uint16_t POSTURE_FALL_NEAR = 3, POSTURE_FALL_OPEN = 4, POSTURE_FALL_ROPE = 5;
constexpr uint16_t FALL_MOVES = 3;
constexpr int16_t HOLD_DISTANCE = 500;
constexpr uint16_t FIRST_STEP = 2000, STEP = 1000, HOLD = 6000;
constexpr uint16_t COUNT_CUE = 1, COUNT_OUT = 10, COUNT_OVER = 11, EFFECT_COUNT = 99;

inline int16_t magnitude(int16_t v) { return int16_t(v < 0 ? -v : v); }
inline bool within_rope(int16_t t) { return t >= 0 && t < ROPE_NEAR; }
inline int16_t side_of(int16_t s) {
    if (magnitude(s) >= ROPE_NEAR) return 0;
    return s > 0 ? 1 : -1;
}

// m3d_div_q14_sat(a, sin h) and m3d_div_q14_sat(b, -cos h): distances along
// heading h + 512; h, a and b are pushed from their frame words, the first
// quotient stored to its own before the second's terms.
template <class P>
void distances_behind(Here<P>& R, int dx_at, int dz_at, int h_at, int tx_at, int16_t& tx, int16_t& tz) {
    // PUSH h, CALL; POP CX, PUSH AX, PUSH dx, CALL; ADD SP, the store,
    // PUSH h, CALL; POP CX, NEG AX, PUSH AX, PUSH dz, CALL.
    R.block(2);
    sine(R, R.local(h_at));
    R.block(4);
    R.call_far(P::Rid::m3d_div_q14_sat, R.local(dx_at), cpu_regs.AX);
    tx = int16_t(cpu_regs.AX);
    R.set_local(tx_at, uint16_t(tx));
    R.block(4);
    cosine(R, R.local(h_at));
    R.block(5);
    R.call_far(P::Rid::m3d_div_q14_sat, R.local(dz_at), uint16_t(-cpu_regs.AX));
    tz = int16_t(cpu_regs.AX);
}

// The heading's frame word brought into the half turn in place: its
// compare with 512 and a SUB, or its compare with -512 and an ADD.
template <class P>
void normalise_in_frame(Here<P>& R, int at) {
    if (int16_t(R.local(at)) > 512) {
        R.set_local(at, uint16_t(R.local(at) - 1024));
    } else if (int16_t(R.local(at)) < -512) {
        R.set_local(at, uint16_t(R.local(at) + 1024));
    }
}

// A distance's two compares in its frame word: 0 <= t, then t < 400.
template <class P>
bool within_rope_in_frame(Here<P>& R, int at) {
    if (int16_t(R.local(at)) < 0) return false;
    return int16_t(R.local(at)) < ROPE_NEAR;
}

template <class P>
uint16_t stats_of(uint16_t i) {
    return uint16_t(P::ds::player_stats + fight::STATS * i);
}

// A program whose table has an entry inside the knockdown, at the second
// distance of the fall into the ropes, reports that entry as it passes it.
// Every program keeps the fall's working words in the routine's frame.
template <class P>
constexpr bool has_tail = requires { P::Rid::fight_knockdown_tail; };
constexpr uint16_t LOCALS = 0x18;
// The frame words of the fall into the ropes.
constexpr int16_t CORNER = -2, PX = -4, PZ = -6, SIDE = -8, SX = -0x0A, SZ = -0x0E, FLAGS = -0x10, DZ = -0x16;
// The other four of the twelve words: the x distance, the heading and the
// two distances behind (their places are this code's own choice).
constexpr int16_t DX = -0x0C, HEADING = -0x12, TX = -0x14, TZ = -0x18;

// The side and corner of a fall into the ropes from its two signs and the
// corner point, kept in the frame as they are found: both words start at 0.
template <class P>
void fall_into_ropes(Here<P>& R, uint16_t rec, int16_t sx_dist, int16_t sz_dist, uint16_t& dir, uint16_t& face) {
    namespace r = fight::rec;
    const int16_t side_x = side_of(sx_dist), side_z = side_of(sz_dist);
    dir = 0, face = 0;
    R.set_local(SIDE, 0);
    R.set_local(CORNER, 0);
    auto side = [&](bool v) {
        dir = v;
        R.set_local(SIDE, dir);
    };
    // The two stores, then the sign words' compares and jumps down the
    // chain to the case taken, with its side's test and store and the jump
    // to the flags.
    if (side_x == 0 && side_z == 0) R.block(7);
    else if (side_x == 0) R.block(10);
    else if (side_z == 0) R.block(12);
    else if (side_x == side_z) R.block(side_x > 0 ? 13 : 14);
    else R.block(14);
    if (side_x == 0 && side_z != 0) side(side_z > 0);
    else if (side_x != 0 && side_z == 0) side(side_x > 0);
    else if (side_x == 1 && side_z == 1) side(true);
    else if (side_x != 0 && side_z != 0 && side_x != side_z) {
        // The corner's store, the three words' copy, both magnitudes, their
        // compare, the negation and the side's test and store.
        R.block(21);
        face = 1;
        R.set_local(CORNER, face);
        for (uint16_t c = 0; c < 6; c += 2)
            R.set_ds_word(uint16_t(P::ds::fall_target + c), R.ds_word(uint16_t(rec + r::pos_x + c)));
        if (magnitude(sx_dist) >= magnitude(sz_dist)) {
            R.set_ds_word(P::ds::fall_target, uint16_t(-R.ds_word(P::ds::fall_target)));
            side(side_z > 0);
        } else {
            R.set_ds_word(uint16_t(P::ds::fall_target + 4), uint16_t(-R.ds_word(uint16_t(P::ds::fall_target + 4))));
            side(side_x > 0);
        }
    }
}

// The knockdown's epilogue, every way out: POP SI; POP DI; MOV SP,BP;
// POP BP; RETF.
template <class P>
void leave_knockdown(Here<P>& R) {
    R.block(5);
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

template <class P>
void fall_flags_and_sequence(Here<P>& R, uint16_t rec, uint16_t dir, uint16_t face) {
    namespace r = fight::rec;
    // The flags' store, the attributes' word and its compare with the side.
    R.block(5);
    const uint16_t prof = R.ds_word(uint16_t(rec + r::profile));
    // The flags word starts at 0 in the frame; the mirror toggle sets its
    // high byte, the aim at the corner point its low byte.
    R.set_local(FLAGS, 0);
    if (R.ds_word(uint16_t(prof + fight::profile::mirror)) != dir) {
        R.block(1);
        R.set_local_byte(FLAGS + 1, uint8_t(R.local_byte(FLAGS + 1) | (fight::move::MIRROR >> 8)));
    }
    // The rising's flags (MOV, OR, MOV) and the corner's test.
    R.block(5);
    R.set_ds_word(P::ds::getup_rope_second_flags,
                  uint16_t(R.local(FLAGS) | fight::move::PHASE_ON | fight::move::STAND));
    if (face) {
        R.block(1);
        R.set_local_byte(FLAGS, uint8_t(R.local_byte(FLAGS) | fight::move::AIM));
    }
    // The fall's flags (MOV, MOV), the posture's store, the sequence's
    // three pushes with their two loads, PUSH CS and the CALL where the
    // callee lies in this segment.
    R.block(9 + own_segment_push_cs(R, P::Rid::fight_boxer_start_sequence));
    R.set_ds_word(P::ds::fall_rope_second_flags, R.local(FLAGS));
    R.set_ds_word(uint16_t(rec + r::posture), POSTURE_FALL_ROPE);
    R.call_far(P::Rid::fight_boxer_start_sequence, rec, P::ds::fall_rope_moves, FALL_MOVES);
    R.block(1);
    leave_knockdown(R);
}

// From the second division of the fall into the ropes to the end, on the
// knockdown's frame: the record at [BP+6], the first distance and the
// second's dividend in the frame, its divisor in AX.
template <class P>
void rope_tail(Here<P>& R) {
    // PUSH AX, PUSH the dividend, CALL; the record is taken from [BP+6]
    // after the call, where the fall's steps first use it.
    R.block(3);
    R.call_far(P::Rid::m3d_div_q14_sat, R.local(DZ), cpu_regs.AX);
    R.set_local(PZ, cpu_regs.AX);
    const uint16_t rec = R.arg(0);
    // ADD SP, the store, and each quotient's magnitude, its compare with
    // 400 and its sign's store.
    R.block(18);
    const int16_t px = int16_t(R.local(PX)), pz = int16_t(R.local(PZ));
    R.set_local(SX, uint16_t(side_of(px)));
    R.set_local(SZ, uint16_t(side_of(pz)));
    uint16_t dir, face;
    fall_into_ropes(R, rec, px, pz, dir, face);
    fall_flags_and_sequence(R, rec, dir, face);
}

}  // namespace fight_knockdown_detail

// Puts a boxer on the canvas: counts it, starts the count and chooses the
// fall from where the boxer stands and the ropes behind him.
template <class P>
void fight_knockdown() {
    using namespace fight_knockdown_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_knockdown};
    R.enter(LOCALS);
    R.push_regs(Reg::DI, Reg::SI);
    auto done = [&] {
        R.block(1);
        leave_knockdown(R);
    };
    // PUSH BP, MOV BP,SP, SUB SP, PUSH DI, PUSH SI; the record's load, the
    // two copies (MOV, MOV each), the status word's compare and its jump.
    R.block(12);
    const uint16_t rec = R.arg(0);
    // The position's copies are the frame words the fall's quotients later take.
    R.set_local(PX, R.ds_word(uint16_t(rec + r::pos_x)));
    R.set_local(PZ, R.ds_word(uint16_t(rec + r::pos_z)));
    if (R.ds_word(uint16_t(rec + r::status)) != 0) return done();
    R.block(3);
    R.call_far(P::Rid::fight_boxer_stand, rec);
    // POP CX, the record's compare with the player's and the replay flag's.
    R.block(5);
    const uint16_t i = rec == P::ds::player_boxer ? 0 : 1;
    if (R.ds_word(P::ds::replay_flag) == 0) {
        R.block(1);
        const uint16_t k = uint16_t(stats_of<P>(i) + fight::stats::knockdowns_round);
        R.set_ds_word(k, uint16_t(R.ds_word(k) + 1));
    }
    R.set_ds_word(P::ds::downed_boxer, i);
    // The index's store and the jump past the other arm, the two status
    // stores and the CALL.
    R.block(5);
    R.set_ds_word(uint16_t(rec + r::step_state), 0);
    R.set_ds_word(uint16_t(rec + r::status), 1);
    R.call_far(P::Rid::draw3d_select_palette_set);
    R.block(2);
    R.call_far(P::Rid::fight_start_countdown);

    // The two steps in (CMP, JL, SUB or ADD, JMP each), the two rope
    // distances (CMP, JL, MOV, SUB, JMP, the store each) and the first
    // magnitude's compare with 400.
    // Each copy is tested in the frame and stepped 100 towards the ring's
    // centre line there in place, then tested and subtracted from there
    // again for its signed distance to the rope on its side.
    R.block(22);
    for (const int w : {PX, PZ}) {
        const bool below = int16_t(R.local(w)) < 0;
        const uint16_t v = R.local(w);
        R.set_local(w, uint16_t(below ? v + STEP_IN : v - STEP_IN));
    }
    const auto rope_of = [&R](int w) {
        const int16_t rope = int16_t(R.local(w)) < 0 ? int16_t(-ROPE) : ROPE;
        return int16_t(rope - int16_t(R.local(w)));
    };
    const int16_t dx = rope_of(PX);
    R.set_local(DX, uint16_t(dx));
    const int16_t dz = rope_of(PZ);
    R.set_local(DZ, uint16_t(dz));
    if (magnitude(dx) > ROPE_NEAR) R.block(5);
    // Each magnitude takes its distance from its frame word.
    if (magnitude(int16_t(R.local(DX))) > ROPE_NEAR && magnitude(int16_t(R.local(DZ))) > ROPE_NEAR) {
        // MOV AX,3, PUSH AX, MOV AX,moves, PUSH AX, PUSH SI, CALL.
        R.block(7);
        R.call_far(P::Rid::fight_boxer_start_sequence, rec, P::ds::fall_open_moves, FALL_MOVES);
        R.block(2);
        R.set_ds_word(uint16_t(rec + r::posture), POSTURE_FALL_OPEN);
        return done();
    }
    // The heading's load and store and its two compares into the half turn.
    R.block(6);
    R.set_local(HEADING, R.ds_word(uint16_t(rec + r::heading)));
    normalise_in_frame(R, HEADING);
    int16_t tx, tz;
    distances_behind(R, DX, DZ, HEADING, TX, tx, tz);
    // ADD SP, the store, and tx's two compares with their jumps.
    R.block(6);
    R.set_local(TZ, uint16_t(tz));
    if (!within_rope(tx)) R.block(4);
    if (!within_rope_in_frame(R, TX) && !within_rope_in_frame(R, TZ)) {
        R.block(7);
        R.call_far(P::Rid::fight_boxer_start_sequence, rec, P::ds::fall_near_rope_moves, FALL_MOVES);
        R.block(2);
        R.set_ds_word(uint16_t(rec + r::posture), POSTURE_FALL_NEAR);
        return done();
    }

    // Back into the ropes: which side he falls to, and a corner's aim.
    // The heading is loaded from the record again for the back's angle.
    R.set_local(HEADING, uint16_t(R.ds_word(uint16_t(rec + r::heading)) - 256));
    normalise_in_frame(R, HEADING);
    // The first distance and the second's terms go to the frame; the rest
    // is the inner entry's.
    // The heading's load, SUB, store and its compares into the half turn,
    // PUSH h, CALL; POP CX, PUSH AX, PUSH dx, CALL; ADD SP, the store,
    // PUSH h, CALL; POP CX, NEG AX.
    R.block(9);
    sine(R, R.local(HEADING));
    R.block(4);
    R.call_far(P::Rid::m3d_div_q14_sat, R.local(DX), cpu_regs.AX);
    R.set_local(PX, cpu_regs.AX);
    R.block(4);
    cosine(R, R.local(HEADING));
    R.block(2);
    cpu_regs.AX = uint16_t(-cpu_regs.AX);
    if constexpr (has_tail<P>) R.pass(P::Rid::fight_knockdown_tail);
    rope_tail(R);
}

// The knockdown from its second distance of a fall into the ropes on,
// entered with the knockdown's frame in place.
template <class P>
void fight_knockdown_tail() {
    Here<P> R{P::Rid::fight_knockdown_tail};
    fight_knockdown_detail::rope_tail(R);
}

// One step of the count: the cue at one, holds while a player-controlled
// standing boxer stays close, the knockout at ten, the end at eleven.
template <class P>
void fight_countdown_step() {
    using namespace fight_knockdown_detail;
    Here<P> R{P::Rid::fight_countdown_step};
    R.enter(0);
    R.push_regs(Reg::SI);
    // The ways out jump to POP SI, POP BP, RETF; the count's advance runs
    // on into them.
    auto done = [&](uint16_t n = 4) {
        R.block(n);
        R.pop_regs(Reg::SI);
        R.leave_ret_far();
    };
    // A statistics word of boxer k: MOV AX,116, IMUL, MOV BX,AX and the
    // store or INC through BX.
    auto stats_word = [&](uint16_t k, uint16_t field) {
        R.block(4);
        return uint16_t(stats_of<P>(k) + field);
    };
    // The count and the downed boxer are compared in memory at each of
    // their tests; the count's words are read again after the cue's call.
    auto count = [&R] { return R.ds_word(P::ds::count); };
    auto downed = [&R] { return R.ds_word(P::ds::downed_boxer); };
    R.block(5);  // PUSH BP, MOV BP,SP, PUSH SI, the count's CMP with 1 and JNZ
    if (count() == COUNT_CUE) {
        R.block(3);  // MOV AX,99, PUSH AX, CALL
        R.call_far(P::Rid::game_load_and_play_effect, EFFECT_COUNT);
        R.block(1);  // POP CX
    }
    R.block(2);  // the count's CMP with 10 and JNZ
    if (count() == COUNT_OUT) {
        R.set_ds_word(stats_word(downed(), fight::stats::result_c), 1);  // IMUL by the downed boxer's word
        R.block(1);  // JMP to the advance
    } else {
        R.block(2);  // CMP with 11, JNZ
        if (count() == COUNT_OVER) {
            R.block(2);  // PUSH CS, CALL
            R.call_far(P::Rid::fight_halt_action);
            return done();
        }
        // The hold's tests, each a CMP and its jump, as far as the first
        // that fails: the count above 2, the hold switch, the standing
        // boxer's control word (the other index into SI: CMP, jump, MOV,
        // and a JMP over the 0; then MOV BX,SI, SHL, CMP, JNZ), the distance.
        R.block(2);
        bool hold = int16_t(count()) > 2;
        uint16_t o = 0;
        if (hold) {
            R.block(2);
            hold = R.ds_word(P::ds::count_hold_off) == 0;
        }
        if (hold) {
            const bool first = downed() == 0;
            o = first ? 1 : 0;
            R.block((first ? 4 : 3) + 4);
            hold = R.ds_word(uint16_t(P::ds::computer_flags + 2 * o)) == 0;
        }
        if (hold) {
            R.block(2);
            hold = int16_t(R.ds_word(P::ds::boxer_distance)) < HOLD_DISTANCE;
        }
        if (hold) {
            R.block(1);  // the timer's ADD
            R.set_ds_word(P::ds::countdown, uint16_t(R.ds_word(P::ds::countdown) + HOLD));
            // The stage's CMP with 2 and JNZ, for any other its CMP with 1
            // and JNZ: the word read at each.
            const bool second = R.ds_word(P::ds::warning_stage) == 2;
            const bool first = !second && R.ds_word(P::ds::warning_stage) == 1;
            R.block(second ? 2 : 4);
            // The search flag's CMP and JNZ; unless it is set, the message's
            // MOV AX, PUSH AX, PUSH SI, CALL, then ADD SP.
            auto message = [&](uint16_t which) {
                R.block(2);
                if (R.ds_word(P::ds::replay_searching) != 0) return;
                R.block(4);
                R.call_far(P::Rid::show_post_message_line, o, which);
                R.block(1);
            };
            if (second) {
                R.block(1);
                R.set_ds_word(P::ds::warning_stage, 3);
                message(2);
                R.set_ds_word(stats_word(o, fight::stats::result_a), 1);
                R.block(2);  // PUSH CS, CALL
                R.call_far(P::Rid::fight_halt_action);
            } else if (first) {
                R.block(1);
                R.set_ds_word(P::ds::warning_stage, 2);
                message(1);
                R.block(2);  // the replay flag's CMP and JNZ
                if (R.ds_word(P::ds::replay_flag) == 0) {
                    const uint16_t w = stats_word(o, fight::stats::warnings_round);
                    R.set_ds_word(w, uint16_t(R.ds_word(w) + 1));
                }
            } else {
                message(0);
                R.block(1);
                R.set_ds_word(P::ds::warning_stage, 1);
            }
            return done();
        }
    }
    // The count's MOV, INC and store, the stage's 0 and the timer's ADD.
    R.block(5);
    R.set_ds_word(P::ds::count, uint16_t(count() + 1));
    R.set_ds_word(P::ds::warning_stage, 0);
    R.set_ds_word(P::ds::countdown, uint16_t(R.ds_word(P::ds::countdown) + STEP));
    done(3);
}

// Scores a blow's excess in the current interval of the window.
template <class P>
void fight_score_blow() {
    Here<P> R{P::Rid::fight_score_blow};
    R.enter(0);
    // PUSH BP, MOV BP,SP; the quarter (MOV AX, MOV BX,4, CWD, IDIV BX) back
    // into the argument; the two sums (ADD, MOV BX, SHL, ADD); the clock's
    // two words loaded and stored; PUSH CS and the near CALL, which returns
    // 2Fh in: its 49 bytes and the pad before the next even entry fill the
    // routine's 50.
    R.block(17);
    const uint16_t q = uint16_t(int16_t(R.arg(0)) / 4);
    R.set_arg(0, q);
    R.set_ds_word(P::ds::blow_window_sum, uint16_t(R.ds_word(P::ds::blow_window_sum) + q));
    const uint16_t entry = uint16_t(P::ds::blow_window + 2 * R.ds_word(P::ds::blow_window_index));
    R.set_ds_word(entry, uint16_t(R.ds_word(entry) + q));
    R.set_ds_dword(P::ds::last_blow_time, R.ds_dword(P::ds::fight_clock));
    const Ip back{uint16_t(R.entry + 0x2F)};
    R.call_far(back, P::Rid::fight_ring_bounds);
    R.block(2, back);  // POP BP, RETF
    R.leave_ret_far();
}

// Moves the window on by one interval of 1000 ticks: the index steps before
// the ticks are taken down, and wraps to 0 after.
template <class P>
void fight_round_clock() {
    Here<P> R{P::Rid::fight_round_clock};
    R.push_regs(Reg::SI);
    // PUSH SI; the INC, SUB and CMP work on the words in memory, so the
    // index is read by its INC, by its CMP with 10 and again by the MOV SI.
    // The steps fill the 72 bytes to the next entry with the pad: the clear
    // stands 12h in, the JL lands 18h in, the clock's copy 33h, the JZ lands
    // on PUSH CS 41h in and the call returns 45h in.
    const Ip cleared{uint16_t(R.entry + 0x12)}, kept{uint16_t(R.entry + 0x18)};
    const Ip copied{uint16_t(R.entry + 0x33)}, calling{uint16_t(R.entry + 0x41)};
    const Ip back{uint16_t(R.entry + 0x45)};
    R.block(5);  // PUSH SI, INC, SUB, CMP, JL
    R.set_ds_word(P::ds::blow_window_index, uint16_t(R.ds_word(P::ds::blow_window_index) + 1));
    R.set_ds_word(P::ds::round_ticks, uint16_t(R.ds_word(P::ds::round_ticks) - 1000));
    if (int16_t(R.ds_word(P::ds::blow_window_index)) >= 10) {
        R.block(1, cleared);
        R.set_ds_word(P::ds::blow_window_index, 0);
    }
    // MOV SI, SHL SI,1, MOV AX, SUB, MOV 0; the count's CMP, JZ.
    R.block(7, kept);
    const uint16_t index = R.ds_word(P::ds::blow_window_index);
    const uint16_t entry = uint16_t(P::ds::blow_window + 2 * index);
    const uint16_t held = R.ds_word(entry);  // MOV AX,[entry], then SUB [sum],AX
    R.set_ds_word(P::ds::blow_window_sum, uint16_t(R.ds_word(P::ds::blow_window_sum) - held));
    R.set_ds_word(entry, 0);
    if (R.ds_word(P::ds::countdown_active) != 0) {
        R.block(4, copied);  // the clock's two words loaded and stored
        R.set_ds_dword(P::ds::last_blow_time, R.ds_dword(P::ds::fight_clock));
    }
    R.block(2, calling);
    R.call_far(back, P::Rid::fight_ring_bounds);
    R.block(2, back);  // POP SI, RETF
    R.pop_regs(Reg::SI);
    R.ret_far();
}

// The excitement level from the weaker boxer's health, the window and the
// time since the last blow, handed to the digitised effects.
template <class P>
void fight_ring_bounds() {
    Here<P> R{P::Rid::fight_ring_bounds};
    R.enter(4);
    // A product: `pushes` instructions load and push its words and CALL it;
    // ADD SP and its store at [BP-4] follow.
    auto product = [&](unsigned pushes, uint16_t a, uint16_t b) {
        R.block(pushes);
        fixmul(R, a, b);
        R.block(2);
        R.set_local(-4, cpu_regs.AX);
        return cpu_regs.AX;
    };
    R.block(4);  // PUSH BP, MOV BP,SP, SUB SP,4, MOV [BP-2],400
    R.set_local(-2, 400);
    // MOV AX, CMP, JLE; the opponent's copy loaded when it is the smaller.
    R.block(3);
    const uint16_t h0 = R.ds_word(P::ds::player_health);
    const uint16_t h1 = R.ds_word(uint16_t(P::ds::player_health + 2));
    uint16_t h = h0;
    if (int16_t(h0) > int16_t(h1)) {
        R.block(1);
        h = R.ds_word(uint16_t(P::ds::player_health + 2));
    }
    // 700h as MOV and PUSH, 4000h - h (MOV, SUB) pushed, CALL; then the
    // level's ADD in place, which reads [BP-2]. The window's and the time's
    // alike; the last product pushes the level from its word.
    uint16_t v = product(6, uint16_t(0x4000 - h), 0x700);
    R.block(1);
    R.set_local(-2, uint16_t(R.local(-2) + v));
    v = product(4, R.ds_word(P::ds::blow_window_sum), 0x0B00);
    R.block(1);
    R.set_local(-2, uint16_t(R.local(-2) + v));
    const uint16_t now = R.ds_word(P::ds::fight_clock);  // MOV AX,[clock], then SUB AX,[last]
    v = product(6, uint16_t(now - R.ds_word(P::ds::last_blow_time)), 0x600);
    R.block(1);
    R.set_local(-2, uint16_t(R.local(-2) - v));
    const uint16_t excitement = product(4, R.local(-2), 0x40);
    R.block(3);  // MOV the level's word, PUSH AX, CALL
    R.set_ds_word(P::ds::excitement_level, excitement);
    R.call_far(P::Rid::game_load_and_play_effect, excitement);
    R.block(4);  // POP CX, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
