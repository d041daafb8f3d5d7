// The fight tick and the boxer update (see fight_schedule.h). Included only
// by the file of each program that instantiates it.
#pragma once

#include <initializer_list>

#include "game/common/fight/fight_record.h"
#include "game/common/fight/fight_schedule.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace fight_schedule_detail {

// An angle word stepped in place (a phase angle, the turned heading) is
// stored as the sum comes, then brought into -512..512 there: above 512 the
// word loses 1024, below -512 its high byte gains 4. The first test is made
// on the word as stored, the second on the word read again; the SUB reads
// it once more.
template <class P>
void store_then_wrap(Here<P>& R, uint16_t at, uint16_t v) {
    R.set_ds_word(at, v);
    if (int16_t(R.ds_word(at)) > 0x200) R.set_ds_word(at, uint16_t(R.ds_word(at) - 0x400));
    else if (int16_t(R.ds_word(at)) < -0x200) R.set_ds_byte(uint16_t(at + 1), uint8_t(R.ds_byte(uint16_t(at + 1)) + 4));
}

constexpr int16_t SEPARATION = 280;
constexpr uint16_t TURN_RELOAD = 105, RECOVER_RELOAD = 300;
constexpr int16_t FADE = 0x800;
constexpr uint16_t ROUND_SECOND = 1000;
constexpr uint16_t PHASE_ROUND_OVER = 3, PHASE_HALTED = 4, PHASE_SCREEN8 = 8;

template <class P>
uint16_t record_of(uint16_t i) {
    return uint16_t(P::ds::player_boxer + fight::RECORD * i);
}

// Copies the 23 part points of the record's current frame to the figure:
// words as they stand, or signed bytes scaled by 4 (bit 3) or 2 (bit 2).
template <class P>
void copy_frame_points(Here<P>& R, uint16_t record, uint16_t dst) {
    namespace r = fight::rec;
    R.block(8);
    const uint16_t entry = R.ds_word(uint16_t(record + r::anim_entry));
    const uint8_t fmt = R.ds_byte(uint16_t(entry + fight::anim::format));
    Far src = R.ds_far(uint16_t(record + r::frame));
    const bool bytes = (fmt & 1) != 0;
    const uint16_t size = bytes ? 3 : 6;
    if (fmt & 2) src.off = uint16_t(src.off + size);
    // A byte coordinate is its load, CBW and store, and a shifted one its
    // SHL besides; each byte point ends in the count's step and its jump.
    const uint32_t per_coordinate = bytes && (fmt & 0x0C) ? 4 : 3;
    for (uint16_t n = 0; n < fight::PARTS; n++) {
        for (uint16_t c = 0; c < 3; c++) {
            R.block(per_coordinate);
            uint16_t v;
            if (bytes) {
                v = uint16_t(int16_t(int8_t(R.byte_at(src.seg, uint16_t(src.off + c)))));
                if (fmt & 8) v = uint16_t(v << 2);
                else if (fmt & 4) v = uint16_t(v << 1);
            } else {
                v = R.word_at(src.seg, uint16_t(src.off + 2 * c));
            }
            R.set_ds_word(uint16_t(dst + 2 * c), v);
        }
        src.off = uint16_t(src.off + size);
        dst = uint16_t(dst + 6);
        if (bytes) R.block(1);
        // The count's jump back to the next point; none after the 23rd.
        if (n + 1 < fight::PARTS) R.poll();
    }
}

// The position's and the heading's tests load the record's word and compare
// the figure's with it where the program says so, else the other way round.
template <class P>
constexpr bool tests_record_first = [] {
    if constexpr (requires { P::fight_tick_tests_record_first; }) return P::fight_tick_tests_record_first;
    else return false;
}();

// MOV AX,[loaded]; CMP AX,[compared].
template <class P>
bool words_differ(Here<P>& R, uint16_t loaded, uint16_t compared) {
    const uint16_t a = R.ds_word(loaded);
    return a != R.ds_word(compared);
}

// A record's word against its figure's, the one loaded first as the
// program's order has it.
template <class P>
bool record_and_figure_differ(Here<P>& R, uint16_t record, uint16_t figure) {
    return tests_record_first<P> ? words_differ(R, record, figure) : words_differ(R, figure, record);
}

// (a + b) / 2 of two words, the sum in 16 bits, rounded toward zero.
inline uint16_t half_sum(uint16_t a, uint16_t b) {
    int16_t s = int16_t(uint16_t(a + b));
    return uint16_t(int16_t(s / 2));
}

}  // namespace fight_schedule_detail

// Advances the fight by one displayed frame.
template <class P>
void fight_tick() {
    using namespace fight_schedule_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_tick};
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI and the CALL FAR.
    R.block(5);
    R.enter_saving(0, Reg::SI, Reg::DI);
    R.call_far(P::Rid::ctl_frame_sync);
    const uint16_t ticks = cpu_regs.AX;
    R.block(4);
    R.set_ds_word(P::ds::fight_frame_ticks, ticks);
    R.call_far(P::Rid::fight_advance_clock, ticks);
    const uint16_t recs[2] = {P::ds::player_boxer, P::ds::opponent_boxer};
    for (uint16_t rec : recs) {
        R.block(2);
        R.set_ds_word(uint16_t(rec + r::tick_budget), uint16_t(R.ds_word(uint16_t(rec + r::tick_budget)) - ticks));
    }

    // The boxer further behind in time goes first; the opponent on a tie.
    for (;;) {
        R.block(6);
        const int16_t b0 = int16_t(R.ds_word(uint16_t(recs[0] + r::tick_budget)));
        const int16_t b1 = int16_t(R.ds_word(uint16_t(recs[1] + r::tick_budget)));
        const uint16_t i = b0 < b1 ? 0 : 1;
        if ((i == 0 ? b0 : b1) >= 0) break;
        R.block(3);  // PUSH the side, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_update, i);
        R.block(2);  // POP CX, JMP
        R.poll();
    }

    const uint16_t figures[2] = {P::ds::player_figure, P::ds::opponent_figure};
    const uint16_t moved[2] = {P::ds::player_figure_moved, P::ds::opponent_figure_moved};
    const uint16_t turned[2] = {P::ds::player_heading_changed, P::ds::opponent_heading_changed};
    for (int i = 0; i < 2; i++) {
        R.block(6);
        const uint16_t rec = recs[i], fig = figures[i];
        // x, and z only when x is the same.
        const uint16_t rx = uint16_t(rec + r::pos_x), rz = uint16_t(rec + r::pos_z), fz = uint16_t(fig + 4);
        bool differs = record_and_figure_differ(R, rx, fig);
        if (!differs) differs = record_and_figure_differ(R, rz, fz);
        if (differs) {
            // Three words through AX, each a MOV in and a MOV out, and the
            // flag's MOV.
            R.block(7);
            for (uint16_t c = 0; c < 6; c += 2) R.set_ds_word(uint16_t(fig + c), R.ds_word(uint16_t(rec + r::pos_x + c)));
            R.set_ds_word(moved[i], 1);
        }
    }
    for (int i = 0; i < 2; i++) {
        R.block(4);
        const uint16_t rh = uint16_t(recs[i] + r::heading), fh = uint16_t(figures[i] + fight::figure::heading);
        uint16_t h = 0;
        bool differs;
        if constexpr (tests_record_first<P>) {
            h = R.ds_word(rh);
            differs = h != R.ds_word(fh);
        } else {
            differs = record_and_figure_differ(R, rh, fh);
        }
        if (differs) {
            // The record's heading is still in AX where it was the word
            // loaded; after the figure's it is loaded for the copy.
            R.block(3);
            if constexpr (!tests_record_first<P>) h = R.ds_word(rh);
            R.set_ds_word(fh, h);
            R.set_ds_word(turned[i], 1);
        }
    }

    const uint16_t off_flags[2] = {P::ds::player_figure_off, P::ds::opponent_figure_off};
    for (int i = 0; i < 2; i++) {
        R.block(3);
        if (R.ds_word(off_flags[i]) != 0) continue;
        const uint16_t rec = recs[i], points = uint16_t(figures[i] + fight::figure::points);
        copy_frame_points(R, rec, points);
        R.block(3);
        if (R.ds_word(uint16_t(rec + r::status)) == 0) {
            R.block(4);  // PUSH the points, PUSH the record, PUSH CS, CALL
            R.call_far(P::Rid::fight_boxer_punch_step, rec, points);
            R.block(1);  // ADD SP
        }
        R.block(3);
        if (R.ds_word(P::ds::option_off_flag) == 0) {
            const uint16_t prof = R.ds_word(uint16_t(rec + r::profile));
            // MOV BX, the three scales pushed, the points' MOV and PUSH, CALL.
            R.block(8);
            const uint16_t depth = R.ds_word(uint16_t(prof + fight::profile::depth_scale));
            const uint16_t height = R.ds_word(uint16_t(prof + fight::profile::height_scale));
            const uint16_t width = R.ds_word(uint16_t(prof + fight::profile::width_scale));
            R.call_far(P::Rid::fight_set_speed_factors, points, width, height, depth);
            R.block(1);  // ADD SP
        }
        R.block(3);
        if (R.ds_word(uint16_t(rec + r::mirrored)) != 0) {
            R.block(4);  // the points' MOV and PUSH, PUSH CS, CALL
            R.call_far(P::Rid::fight_update_figures, points);
            R.block(1);  // POP CX
        }
    }

    // The midpoint x, z, then y (point 22's height): each a MOV, ADD, CWD,
    // SUB AX,DX, SAR AX,1 and the store.
    R.block(18);
    constexpr uint16_t point22_y = fight::figure::points + 22 * 6 + 2;
    for (const uint16_t c : {uint16_t(0), uint16_t(4), point22_y}) {  // the player's word loaded, the opponent's added
        const uint16_t a = R.ds_word(uint16_t(figures[0] + c));
        const uint16_t b = R.ds_word(uint16_t(figures[1] + c));
        R.set_ds_word(uint16_t(P::ds::boxers_midpoint + (c == point22_y ? 2 : c)), half_sum(a, b));
    }
    // The panel copies word by word for both boxers: health, stamina, the
    // endurance ratios, the moves. Health and stamina are four words
    // through AX.
    R.block(8);
    for (uint16_t i = 0; i < 2; i++)
        R.set_ds_word(uint16_t(P::ds::player_health + 2 * i), R.ds_word(uint16_t(recs[i] + r::health)));
    for (uint16_t i = 0; i < 2; i++)
        R.set_ds_word(uint16_t(P::ds::player_stamina + 2 * i), R.ds_word(uint16_t(recs[i] + r::stamina)));
    for (uint16_t i = 0; i < 2; i++) {
        R.block(4);
        const uint16_t rec = recs[i];
        const uint16_t prof = R.ds_word(uint16_t(rec + r::profile));
        const uint16_t base = R.ds_word(uint16_t(prof + fight::profile::endurance_base));
        R.call_far(P::Rid::m3d_div_q14_sat, R.ds_word(uint16_t(rec + r::endurance)), base);
        R.block(2);  // ADD SP,4 and the ratio's store
        R.set_ds_word(uint16_t(P::ds::player_endurance + 2 * i), cpu_regs.AX);
    }
    R.block(4);
    for (uint16_t i = 0; i < 2; i++)
        R.set_ds_word(uint16_t(P::ds::player_turn + 2 * i), R.ds_word(uint16_t(recs[i] + r::sequence_running)));
    R.block(2);
    R.set_ds_word(P::ds::replay_searching, 0);
    R.call_far(P::Rid::scene_update_preview_objects);
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

// Runs the fight clock, the knockdown count and the round clock.
template <class P>
void fight_advance_clock() {
    using namespace fight_schedule_detail;
    Here<P> R{P::Rid::fight_advance_clock};
    R.enter(0);
    // Both ways out at once jump to POP BP, RETF.
    auto out = [&R] {
        R.block(2);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, the still word's CMP and JNZ; the halt word's.
    R.block(4);
    if (R.ds_word(P::ds::phase_still) != 0) return out();
    R.block(2);
    if (R.ds_word(P::ds::action_halted) != 0) return out();
    // 32-bit sums wrap as the 8086's do; the compare is signed. The ticks
    // are taken from their argument word here, after the two tests.
    const uint16_t ticks = R.arg(0);
    const uint32_t clock = R.ds_dword(P::ds::fight_clock) + uint32_t(int32_t(int16_t(ticks)));
    R.set_ds_dword(P::ds::fight_clock, clock);
    const uint32_t limit = R.ds_dword(P::ds::round_time_limit);
    const uint32_t end = limit + 1000u;
    // The ticks' MOV, CWD, ADD and ADC into the clock; the limit's two
    // words loaded, ADD 1000 and ADC 0; the high words' CMP with JL (a
    // clock above the end's high word ends the round) and JG, and on equal
    // high words the low words' CMP and JA.
    const int16_t end_hi = int16_t(end >> 16), clock_hi = int16_t(clock >> 16);
    R.block(8 + (end_hi < clock_hi ? 2 : end_hi > clock_hi ? 3 : 5));
    // The compares take the clock's words from memory: the high word, then
    // the low word only when the high words are equal.
    const int16_t hi = s16(R.ds_word(uint16_t(P::ds::fight_clock + 2)));
    const bool ends = end_hi < hi || (end_hi == hi && !(uint16_t(end) > R.ds_word(P::ds::fight_clock)));
    if (ends) {
        // The limit's two words loaded and stored; MOV AX,3, PUSH AX, PUSH
        // CS, CALL.
        R.block(8);
        R.set_ds_dword(P::ds::fight_clock, limit);
        R.call_far(P::Rid::fight_set_phase, PHASE_ROUND_OVER);
        R.block(3);  // POP CX, the replay flag's CMP and JZ
        if (R.ds_word(P::ds::replay_flag) != 0) {
            R.block(2);  // PUSH CS, CALL
            R.call_far(P::Rid::fight_pause_off);
        }
    }
    R.block(2);  // the count's CMP and JZ
    if (R.ds_word(P::ds::countdown_active) != 0) {
        for (;;) {
            // The timer's CMP and JGE out, then PUSH CS, CALL.
            if (int16_t(R.ds_word(P::ds::countdown)) >= 0) {
                R.block(2);
                break;
            }
            R.block(4);
            R.call_far(P::Rid::fight_countdown_step);
            R.block(2);  // the halt word's CMP and JNZ out
            if (R.ds_word(P::ds::action_halted) != 0) break;
            R.block(1);  // JMP back to the timer's test
            R.poll();
        }
    }
    // MOV AX, ADD into the round's ticks, CMP with 1000, JLE.
    // (The ticks are loaded again from their argument word after the calls;
    // the ADD is in place and the CMP reads the word again.)
    R.block(4);
    const uint16_t again = R.arg(0);
    R.set_ds_word(P::ds::round_ticks, uint16_t(R.ds_word(P::ds::round_ticks) + again));
    if (s16(R.ds_word(P::ds::round_ticks)) > int16_t(ROUND_SECOND)) {
        R.block(2);  // PUSH CS, CALL
        R.call_far(P::Rid::fight_round_clock);
    }
    out();
}

// Moves a replay to the given fight time (not past the replay's entry).
template <class P>
void fight_run_until() {
    Here<P> R{P::Rid::fight_run_until};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP, the round's CMP and its jump
    if (R.ds_word(P::ds::round_counter) == 0) {
        R.block(2);  // POP BP, RETF
        return R.leave_ret_far();
    }
    // The time's two words into DX:AX, the high words' CMP with JL and JG,
    // the low words' CMP with JB; a later time takes the entry's two words.
    R.block(7);
    // The entry's high word is read by its compare, its low word only on
    // equal high words, and both again when a later time takes them.
    const uint16_t lo_t = R.arg(0);
    const uint16_t hi_t = R.arg(1);
    int32_t time = int32_t(uint32_t(hi_t) << 16 | lo_t);
    const int16_t hi_entry = s16(R.ds_word(uint16_t(P::ds::replay_entry_time + 2)));
    bool later = s16(hi_t) > hi_entry;
    if (s16(hi_t) == hi_entry) later = lo_t >= R.ds_word(P::ds::replay_entry_time);
    if (later) {
        R.block(2);
        time = int32_t(R.ds_dword(P::ds::replay_entry_time));
    }
    R.block(3);  // PUSH DX, PUSH AX, CALL
    R.call_far(P::Rid::ctl_seek, uint32_t(time));
    R.block(3);  // ADD SP,4, PUSH CS, CALL
    R.call_far(P::Rid::fight_tick);
    R.block(3);  // XOR AX,AX, PUSH AX, CALL
    R.call_far(P::Rid::draw3d_set_detail_limit, uint16_t(0));
    R.block(3);  // POP CX, POP BP, RETF
    R.leave_ret_far();
}

// Returns from a replay to live play.
template <class P>
void fight_leave_replay() {
    using namespace fight_schedule_detail;
    Here<P> R{P::Rid::fight_leave_replay};
    R.block(3);
    if (R.ds_word(P::ds::replay_flag) == 0) return R.ret_far();
    R.block(2);
    R.call_far(P::Rid::ctl_set_replay_mode, uint16_t(0));
    // ADD SP,2, the halt word's CMP and its JE; a halted action's phase is
    // pushed through AX and set, ADD SP,2 after; RETF.
    R.block(3);
    if (R.ds_word(P::ds::action_halted) != 0) {
        R.block(4);
        R.call_far(P::Rid::fight_set_phase, PHASE_HALTED);
        R.block(1);
    }
    R.block(1);
    R.ret_far();
}

// One time step of boxer i, standing for the boxer's step in clock ticks.
template <class P>
void fight_boxer_update() {
    using namespace fight_schedule_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_boxer_update};
    R.enter_saving(0, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the record (MOV AX,244, IMUL
    // the side, ADD, MOV SI,AX); the other record's CMP, jump and MOV into
    // DI; the step's MOV and ADD into the budget; the side's CMP and JZ.
    // The IMUL and each CMP take the side from its argument word.
    R.block(15);
    const uint16_t i = R.arg(0);
    const uint16_t rec = record_of<P>(i);
    const uint16_t other = R.arg(0) == 0 ? P::ds::opponent_boxer : P::ds::player_boxer;
    const uint16_t step = R.ds_word(uint16_t(rec + r::step));
    R.set_ds_word(uint16_t(rec + r::tick_budget), uint16_t(R.ds_word(uint16_t(rec + r::tick_budget)) + step));
    if (R.arg(0) != 0) {
        R.block(3);
        R.set_ds_word(P::ds::countdown, uint16_t(R.ds_word(P::ds::countdown) - step));
    }
    // Each phase takes its rate's sum (MOV, ADD) and is then brought into
    // range in place: CMP and JLE, then SUB and JMP above +512, or CMP and
    // JGE and below -512 the ADD to the high byte.
    const auto wrap = [](uint16_t v) -> uint32_t { return int16_t(v) < -0x200 ? 5 : 4; };
    const uint16_t rate_a = R.ds_word(uint16_t(rec + r::phase_a_rate));
    const uint16_t sum_a = uint16_t(R.ds_word(uint16_t(rec + r::phase_a)) + rate_a);
    R.block(2 + wrap(sum_a));
    store_then_wrap(R, uint16_t(rec + r::phase_a), sum_a);
    const uint16_t rate_b = R.ds_word(uint16_t(rec + r::phase_b_rate));
    const uint16_t sum_b = uint16_t(R.ds_word(uint16_t(rec + r::phase_b)) + rate_b);
    R.block(2 + wrap(sum_b));
    store_then_wrap(R, uint16_t(rec + r::phase_b), sum_b);
    R.block(3);
    if (R.ds_word(uint16_t(rec + r::fading)) != 0) {
        // The slot into BX, the strength's CMP and JLE; above the fade its
        // SUB and the JMP past the else, else the flag's MOV. The CMP and
        // the SUB each read the word in memory.
        const uint16_t strength = uint16_t(R.ds_word(uint16_t(rec + r::fading_slot)) + fight::slot::strength);
        const int16_t s = int16_t(R.ds_word(strength));
        R.block(s > FADE ? 5 : 4);
        if (s > FADE) R.set_ds_word(strength, uint16_t(R.ds_word(strength) - FADE));
        else R.set_ds_word(uint16_t(rec + r::fading), 0);
    }
    R.block(3);
    if (R.ds_word(P::ds::fight_phase) != PHASE_SCREEN8) {
        // PUSH the step, PUSH the side, CALL: SI and DI hold the records, so
        // each push of the side reads its argument word.
        R.block(3);
        const uint16_t step_now = R.ds_word(uint16_t(rec + r::step));
        R.call_far(P::Rid::ctl_advance_cursor, R.arg(0), step_now);
        R.block(3);  // ADD SP, OR, JZ
        if (cpu_regs.AX != 0) {
            R.block(3);  // PUSH the side, PUSH CS, CALL
            R.call_far(P::Rid::fight_choose_command, R.arg(0));
            R.block(1);  // POP CX
        }
    }
    R.block(3);  // PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_turn, rec);
    R.block(5);  // POP CX, PUSH DI, PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_collide, rec, other);
    R.block(4);  // ADD SP, PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_move, rec);
    R.block(5);  // POP CX, the timer's MOV, SUB, MOV and its JGE
    const uint16_t timer_was = R.ds_word(uint16_t(rec + r::recover_timer));
    const uint16_t timer = uint16_t(timer_was - R.ds_word(uint16_t(rec + r::step)));
    R.set_ds_word(uint16_t(rec + r::recover_timer), timer);
    if (int16_t(timer) < 0) {
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_recover, rec);
        R.block(1);  // POP CX
    }
    R.block(4);
    if (R.ds_word(uint16_t(rec + r::sequence_pending)) != 0 && R.ds_word(uint16_t(rec + r::sequence_running)) == 0) {
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_move_step, rec);
        R.block(1);  // POP CX
    }
    R.block(3);
    if (R.ds_word(uint16_t(rec + r::hold)) != 0) {
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_arm_step, rec);
        R.block(1);  // POP CX
    }
    R.block(3);  // PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_guard_step, rec);
    R.block(4);  // POP CX, PUSH SI, PUSH CS, CALL
    R.call_far(P::Rid::fight_boxer_punch_update, rec);

    R.block(6);  // POP CX, LEA and PUSH each position, CALL
    const uint16_t pos = uint16_t(rec + r::pos_x), other_pos = uint16_t(other + r::pos_x);
    R.call_far(P::Rid::m3d_distance_xz, pos, other_pos);
    R.block(4);  // ADD SP, the distance's store, CMP, JGE
    const uint16_t d = cpu_regs.AX;
    R.set_ds_word(P::ds::boxer_distance, d);
    if (int16_t(d) < SEPARATION) {
        R.block(7);  // the separation's MOV and PUSH, LEA and PUSH each position, CALL
        R.call_far(P::Rid::m3d_aim_vector, pos, other_pos, uint16_t(SEPARATION));
        R.block(2);  // ADD SP, the distance's store
        R.set_ds_word(P::ds::boxer_distance, uint16_t(SEPARATION));
    }
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

// The facing turn: a turning move's own turn (while no layer of it is
// pending), else once per 105 ticks a
// turn toward the other boxer (or the move's target), within a limit.
template <class P>
void fight_boxer_turn() {
    using namespace fight_schedule_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_boxer_turn};
    R.enter_saving(0, Reg::SI);
    // Every way out ends in POP SI, POP BP, RETF.
    auto done = [&] {
        R.block(3);
        R.leave_restoring(Reg::SI);
        R.ret_far();
    };
    const uint16_t rec = R.arg(0);
    // The move word is compared in memory at each of its tests; the charges
    // of a chain of tests come from the host's own look.
    auto running = [&R, rec] { return R.ds_word(uint16_t(rec + r::sequence_running)) != 0; };
    auto looks = [&R, rec](uint16_t f) { return R.peek_word(P::dgroup, uint16_t(rec + f)); };
    const bool ran = looks(r::sequence_running) != 0;
    const bool layered = ran && looks(r::layer_slot) != 0;
    // PUSH BP, MOV BP,SP, PUSH SI, the record into SI; the three words'
    // CMP and jump each, as far as the first that fails.
    R.block(4 + (!ran ? 2 : layered ? 4 : 6));
    if (running() && R.ds_word(uint16_t(rec + r::layer_slot)) == 0 && R.ds_word(uint16_t(rec + r::move_turn)) != 0) {
        R.block(2);  // MOV AX, ADD into the heading
        const uint16_t turn = R.ds_word(uint16_t(rec + r::move_turn));
        R.set_ds_word(uint16_t(rec + r::heading), uint16_t(R.ds_word(uint16_t(rec + r::heading)) + turn));
        return done();
    }
    // The step's MOV, the SUB from the timer and its JGE.
    R.block(3);
    const uint16_t step = R.ds_word(uint16_t(rec + r::step));
    const uint16_t timer = uint16_t(R.ds_word(uint16_t(rec + r::turn_timer)) - step);
    R.set_ds_word(uint16_t(rec + r::turn_timer), timer);
    if (int16_t(timer) >= 0) return done();
    // The reload's ADD in place; the move's CMP and jump, and while one
    // runs its turn's.
    R.block(1 + (looks(r::sequence_running) != 0 ? 4 : 2));
    R.set_ds_word(uint16_t(rec + r::turn_timer), uint16_t(R.ds_word(uint16_t(rec + r::turn_timer)) + TURN_RELOAD));
    if (running() && R.ds_word(uint16_t(rec + r::move_turn)) != 0) return done();
    R.block(2);
    if (R.ds_word(P::ds::facing_off) != 0) return done();
    R.block(5);  // two offsets' MOV and PUSH, CALL
    R.call_far(P::Rid::m3d_heading_xz, P::ds::player_position, P::ds::opponent_position);
    const uint16_t a = cpu_regs.AX;
    // The line runs from the player to the opponent: the player faces along
    // it and the opponent back against it, as the placement sets them.
    const bool player = rec == P::ds::player_boxer;
    // ADD SP, the line's store, the record's CMP and jump; the opponent's
    // SUB and the wrap; the limit's MOV.
    const auto wrap = [](uint16_t v) -> uint32_t { return int16_t(v) < -0x200 ? 5 : 4; };
    R.block(2 + 2 + (player ? 0 : 1 + wrap(uint16_t(a - 0x200))) + 1);
    R.set_ds_word(P::ds::boxers_heading, a);
    uint16_t target = player ? a : fight::wrap_angle(uint16_t(a - 0x200));
    int16_t limit = 120;
    if (running()) {
        // The move's CMP and jump, the entry into BX, the flags' TEST and JNZ:
        // each TEST reads the flags' low byte from the entry again.
        R.block(5);
        const uint16_t m = R.ds_word(uint16_t(rec + r::move_entry));
        const uint16_t flags = uint16_t(m + fight::move::flags);
        if (R.ds_byte(flags) & (fight::move::AIM | fight::move::REACH)) return done();
        R.block(2);  // TEST, JZ
        if (R.ds_byte(flags) & fight::move::FACE) {
            R.block(4);  // PUSH the aim point, LEA and PUSH the position, CALL
            R.call_far(P::Rid::m3d_heading_xz, uint16_t(rec + r::pos_x), R.ds_word(uint16_t(m + fight::move::target)));
            R.block(2);  // ADD SP, MOV
            target = cpu_regs.AX;
        } else {
            R.block(2);
            if (R.ds_word(P::ds::action_halted) != 0) return done();
        }
    } else {
        // The move's CMP and jump; the state's CMP and JNZ for 1, then its
        // MOV and JMP, or the CMP and JNZ for 3 and its MOV.
        const uint16_t state = R.ds_word(uint16_t(rec + r::step_state));
        R.block(2 + (state == 3 ? 5 : 4));
        if (state == 1) limit = 90;
        else if (state == 3) limit = 150;
    }
    R.block(2);  // SUB, JZ
    uint16_t delta = uint16_t(target - R.ds_word(uint16_t(rec + r::heading)));
    if (delta == 0) return done();
    R.block(2);
    if (R.ds_word(uint16_t(rec + r::status)) != 0) return done();
    // The turn's wrap; its CMP with the limit and JLE, then MOV and JMP, or
    // the negated limit (MOV, NEG), CMP, JGE and its MOV; the ADD into the
    // heading and the heading's wrap in place.
    const uint32_t delta_wrap = wrap(delta);
    delta = fight::wrap_angle(delta);
    uint32_t clamp = 6;
    if (int16_t(delta) > limit) delta = uint16_t(limit), clamp = 4;
    else if (int16_t(delta) < -limit) delta = uint16_t(-limit), clamp = 7;
    const uint16_t sum = uint16_t(R.ds_word(uint16_t(rec + r::heading)) + delta);
    R.block(delta_wrap + clamp + 1 + wrap(sum));
    // The turn is added into the heading, which is then brought into range
    // in place.
    store_then_wrap(R, uint16_t(rec + r::heading), sum);
    done();
}

// The boxers' distance and both headings from the line between them.
template <class P>
void fight_measure_distance() {
    Here<P> R{P::Rid::fight_measure_distance};
    R.enter(4);  // dx at [BP-2], dz at [BP-4]
    // The frame, each difference's MOV, SUB and store, and the length's two
    // pushes and CALL.
    R.block(12);
    // The words are read as the differences take them: the player's x, the
    // opponent's x, the opponent's z, the player's z.
    const uint16_t px = R.ds_word(P::ds::player_position);
    const uint16_t ox = R.ds_word(P::ds::opponent_position);
    R.set_local(-2, uint16_t(px - ox));
    const uint16_t oz = R.ds_word(uint16_t(P::ds::opponent_position + 4));
    const uint16_t pz = R.ds_word(uint16_t(P::ds::player_position + 4));
    R.set_local(-4, uint16_t(oz - pz));
    const uint16_t dx = R.local(-2), dz = R.local(-4);
    // dz is formed last and is in AX at the length's call, and the length
    // at the heading's: boxers on one point are 0 apart, heading 0.
    cpu_regs.AX = dz;
    vector_length(R, dx, dz);
    // ADD SP and the store, then the heading's pushes and CALL: AX holds
    // the length, so both differences are pushed from the frame, dz first.
    R.block(5);
    R.set_ds_word(P::ds::boxer_distance, cpu_regs.AX);
    const uint16_t dz_again = R.local(-4);
    const uint16_t dx_again = R.local(-2);
    arctangent(R, dx_again, dz_again);
    // Each heading is brought into range in AX and stored once: the
    // player's from the arctangent, the opponent's from the player's word
    // read back less 512. Each wrap is CMP and JLE, then SUB and JMP above
    // +512, or CMP and JGE and below -512 the ADD to AH.
    const auto wrap = [](uint16_t v) -> uint32_t { return int16_t(v) < -0x200 ? 5 : 4; };
    R.block(2 + wrap(cpu_regs.AX));  // ADD SP, the wrap and the store
    const uint16_t player = uint16_t(P::ds::player_boxer + fight::rec::heading);
    cpu_regs.AX = fight::wrap_angle(cpu_regs.AX);
    R.set_ds_word(player, cpu_regs.AX);
    cpu_regs.AX = uint16_t(R.ds_word(player) - 0x200);
    R.block(3 + wrap(cpu_regs.AX) + 3);  // MOV, SUB, the wrap and the store; the frame's end
    cpu_regs.AX = fight::wrap_angle(cpu_regs.AX);
    R.set_ds_word(uint16_t(P::ds::opponent_boxer + fight::rec::heading), cpu_regs.AX);
    R.leave_ret_far();
}
