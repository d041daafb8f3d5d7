// The fight phases (see fight_phases.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/fight/fight_phases.h"
#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_record.h"
#include <initializer_list>

#include "game/common/geometry/geo_fixmul.h"
#include "game/kit/routine.h"

namespace fight_phases_detail {

constexpr uint16_t LAST_PHASE = 9, ROUND_OVER = 3, SCREEN8 = 8;
constexpr uint16_t STEP_WORD = 10;
constexpr uint16_t ROUND_START_MOVES = 3;
constexpr uint16_t RECOVER_TIMER = 300, TURN_TIMER = 105, MOTION_LIMIT = 0x600;
constexpr uint16_t HEIGHT_GAP = 0x700, HALF_GAP = 0x380;
constexpr uint16_t FACING_X = 0xFF00;

template <class P>
void set_word(Here<P>& R, uint16_t off, uint16_t v) {
    R.block(1);
    R.set_ds_word(off, v);
}

}  // namespace fight_phases_detail

// Places both boxers for the phase in fight_phase.
template <class P>
void fight_place_boxers() {
    using namespace fight_phases_detail;
    namespace r = fight::rec;
    Here<P> R{P::Rid::fight_place_boxers};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // Both ways out end in POP DI, POP SI, POP BP, RETF.
    auto out = [&R] {
        R.block(4);
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, the two stores, the phase's CMP
    // and jump.
    R.block(8);
    R.set_ds_word(uint16_t(P::ds::player_boxer + r::motion_a), 0);
    R.set_ds_word(uint16_t(P::ds::opponent_boxer + r::motion_a), 0);
    // The phase word is read from memory at each of its tests.
    auto phase = [&R] { return R.ds_word(P::ds::fight_phase); };
    if (phase() == ROUND_OVER) return out();
    R.block(1);  // the index's 0
    for (uint16_t i = 0; i < 2; i++) {
        // The record, the profile and the style, each a MOV of the size,
        // IMUL by the index, the ADD and the MOV into SI or the store.
        R.block(12);
        const uint16_t rec = uint16_t(P::ds::player_boxer + fight::RECORD * i);
        const uint16_t prof = uint16_t(P::ds::profiles + fight::PROFILE * i);
        const uint16_t style = uint16_t(P::ds::boxer_styles + fight::PROFILE * i);
        R.set_ds_word(uint16_t(rec + r::profile), prof);
        R.set_ds_word(uint16_t(rec + r::style), style);
        for (uint16_t w = 0; w < fight::PROFILE; w += 2) {
            R.block(1);
            R.set_ds_word(uint16_t(style + w), R.ds_word(uint16_t(prof + w)));
        }
        R.set_ds_word(uint16_t(rec + r::contact_word), 0);
        // The store; PUSH the speed, the constant's MOV and PUSH, CALL.
        R.block(1 + 4);
        fixmul(R, uint16_t(40), R.ds_word(uint16_t(prof + fight::profile::speed)));
        // A position's three words, each a MOV in and a MOV out.
        auto place = [&](uint16_t table) {
            R.block(6);
            for (uint16_t c = 0; c < 6; c += 2)
                R.set_ds_word(uint16_t(rec + r::pos_x + c), R.ds_word(uint16_t(table + 6 * i + c)));
        };
        // ADD SP, the three stores; the position's index (MOV AX,6, IMUL,
        // MOV BX,AX).
        R.block(4 + 3);
        const uint16_t t = cpu_regs.AX;
        R.set_ds_word(uint16_t(rec + r::tick_budget), t);
        R.set_ds_word(uint16_t(rec + r::step), t);
        R.set_ds_word(uint16_t(rec + r::motion_b), 0);
        place(P::ds::start_positions);
        set_word(R, uint16_t(rec + r::punch_phase), 2);
        auto pose = [&](uint16_t anim, uint16_t posture) {
            set_word(R, uint16_t(rec + r::anim_entry), anim);
            set_word(R, uint16_t(rec + r::posture), posture);
        };
        // The phase into BX, CMP with 8 and JA, SHL, the jump through the
        // table. Each entry's code ends with a JMP to the frame's load but
        // that of phases 6 and 7, the last, which runs on into it (and into
        // which the first round's JLE of phase 2 leads).
        R.block(5);
        switch (phase()) {
        case 0: case 5: case 8:
            place(P::ds::phase_positions);
            pose(P::ds::arena_entries, 1);
            R.block(1);
            break;
        case 1:
            place(P::ds::phase_positions);
            pose(P::ds::presentation_anim, 10);
            R.block(1);
            break;
        // The other phases keep the start position stored above.
        case 2:
            R.block(2);  // the round's CMP and JLE
            if (int16_t(R.ds_word(P::ds::round_counter)) > 1) {
                pose(P::ds::walk_in_anim, 2);
                R.block(1);
            } else {
                pose(P::ds::arena_entries, 1);
            }
            break;
        case 4:
            set_word(R, uint16_t(rec + r::punch_phase), 0);
            pose(P::ds::walk_in_anim, 2);
            R.block(1);
            break;
        case 6: case 7:
            pose(P::ds::arena_entries, 1);
            break;
        default:
            break;
        }
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_load_frame, rec);
        R.block(3);  // POP CX, the phase's CMP and JNZ
        if (phase() == 2) {
            R.block(1);  // the count's MOV
            // The count is tested after each call: the jump back follows
            // every recovery but the last.
            for (int k = 0; k < 50; k++) {
                R.block(3);  // PUSH SI, PUSH CS, CALL
                R.call_far(P::Rid::fight_boxer_recover, rec);
                R.block(4);  // POP CX, INC, CMP, JL
                if (k < 49) R.poll();
            }
        }
        // The two stores; the style into BX, the mirror word's MOV and its
        // store; the index into BX, SHL and the view word's store; the
        // profile into BX, the speed's MOV and store; the status's store;
        // the CALL.
        R.block(13);
        R.set_ds_word(uint16_t(rec + r::recover_timer), RECOVER_TIMER);
        R.set_ds_word(uint16_t(rec + r::hit_word), 0);
        const uint16_t mirror = R.ds_word(uint16_t(style + fight::profile::mirror));
        R.set_ds_word(uint16_t(rec + r::mirrored), mirror);
        R.set_ds_word(uint16_t(P::ds::player_head_mirrored + 2 * i), mirror);
        R.set_ds_word(uint16_t(rec + r::base_step), R.ds_word(uint16_t(prof + fight::profile::speed)));
        R.set_ds_word(uint16_t(rec + r::status), 0);
        R.call_far(P::Rid::draw3d_select_palette_set);
        // The six stores, the speed again (MOV BX, MOV, store), the count's
        // store and the five slots' free bytes.
        R.block(15);
        R.set_ds_word(uint16_t(rec + r::phase_a), 0);
        R.set_ds_word(uint16_t(rec + r::phase_b), 0);
        R.set_ds_word(uint16_t(rec + r::motion_a), 0);
        R.set_ds_word(uint16_t(rec + r::motion_b), 0);
        R.set_ds_word(uint16_t(rec + r::motion_limit), MOTION_LIMIT);
        R.set_ds_word(uint16_t(rec + r::turn_timer), TURN_TIMER);
        R.set_ds_word(uint16_t(rec + r::base_step), R.ds_word(uint16_t(prof + fight::profile::speed)));
        R.set_ds_word(uint16_t(rec + r::slots_in_use), 0);
        for (uint16_t k = 0; k < fight::SLOTS; k++)
            R.set_ds_byte(uint16_t(rec + r::slots + fight::SLOT * k + fight::slot::free), 1);
        R.block(8);
        R.set_ds_word(uint16_t(rec + r::motion_amount), 0);
        R.set_ds_word(uint16_t(rec + r::punch_armed), 0);
        R.set_ds_word(uint16_t(rec + r::sequence_running), 0);
        R.set_ds_word(uint16_t(rec + r::sequence_pending), 0);
        R.set_ds_word(uint16_t(P::ds::presentation_flags + 2 * i), 0);
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_recover, rec);
        R.block(4);  // POP CX, INC, CMP, JL
        if (i == 0) R.poll();
    }
    // The phase's CMP with 0 and JZ, and for any other its CMP with 1 and
    // JNZ; the two headings' stores, or PUSH CS and the CALL.
    const bool first = phase() == 0;
    R.block(first ? 2 : 4);
    if (first || phase() == 1) {
        R.block(2);
        R.set_ds_word(uint16_t(P::ds::player_boxer + r::heading), FACING_X);
        R.set_ds_word(uint16_t(P::ds::opponent_boxer + r::heading), FACING_X);
    } else {
        R.block(2);
        R.call_far(P::Rid::fight_measure_distance);
    }
    out();
}

// Enters fight phase n: places the boxers and sets the phase up.
template <class P>
void fight_set_phase() {
    using namespace fight_phases_detail;
    Here<P> R{P::Rid::fight_set_phase};
    R.enter(2);
    // PUSH BP, MOV BP,SP, SUB SP,2; the three words' zeros, the phase's MOV
    // AX and store, the flag's 1 at [BP-2]; PUSH CS, CALL.
    R.block(11);
    R.set_ds_word(P::ds::phase_still, 0);
    R.set_ds_word(P::ds::count_hold_off, 0);
    R.set_ds_word(P::ds::fight_phase, R.arg(0));
    R.set_ds_word(P::ds::facing_off, 0);
    R.set_local(-2, 1);
    R.call_far(P::Rid::fight_place_boxers);
    R.block(3);  // XOR AX,AX, PUSH AX, CALL
    R.call_far(P::Rid::draw3d_set_detail_limit, uint16_t(0));
    // Each argument is a constant, MOV and PUSH; PUSH CS where the callee
    // lies in this segment, the CALL; POP CX or ADD SP after a call with
    // arguments.
    auto call = [&](typename P::Rid id, auto... a) {
        R.block(1 + 2 * sizeof...(a) + own_segment_push_cs(R, id));
        R.call_far(id, a...);
        if constexpr (sizeof...(a) != 0) R.block(1);
    };
    auto demo_off_recording = [&] {
        call(P::Rid::ctl_set_demo, uint16_t(1));
        call(P::Rid::ctl_set_stream_step, uint16_t(0));
    };
    auto clear_clock = [&] {  // the high word first
        set_word(R, uint16_t(P::ds::fight_clock + 2), 0);
        set_word(R, P::ds::fight_clock, 0);
    };
    auto screens = [&] {
        demo_off_recording();
        call(P::Rid::ctl_reset_streams);
        set_word(R, P::ds::replay_flag, 0);
        set_word(R, P::ds::action_halted, 0);
        set_word(R, P::ds::round_counter, 0);
        set_word(R, P::ds::halt_word, 0);
        set_word(R, P::ds::phase_still, 1);
        call(P::Rid::fight_pause_on);
    };
    // POP CX, the phase into BX (from its argument word again, after the
    // calls), CMP with 9 and JA; SHL and the jump through the table. Each
    // entry's code but the last (phase 7's) ends with a JMP to the step
    // word's test; phase 9's entry is that test.
    const uint16_t n = R.arg(0);
    R.block(n > LAST_PHASE ? 4 : 6);
    switch (n) {
    case 0:
        set_word(R, P::ds::halt_word, 0);
        call(P::Rid::ctl_reset_streams);
        [[fallthrough]];
    case 1:
        set_word(R, P::ds::countdown_active, 0);
        call(P::Rid::ctl_set_stream_step, uint16_t(0));
        call(P::Rid::ctl_set_demo, uint16_t(1));
        set_word(R, P::ds::action_halted, 0);
        set_word(R, P::ds::phase_still, 1);
        set_word(R, P::ds::facing_off, 1);
        R.block(1);  // the JMP to the step word's test
        break;
    case 2:
        call(P::Rid::ctl_reset_streams);
        call(P::Rid::fight_reset_round_state);
        call(P::Rid::ctl_set_stream_step, uint16_t(1));
        call(P::Rid::ctl_set_demo, uint16_t(0));
        clear_clock();
        set_word(R, P::ds::action_halted, 0);
        R.block(2);
        if (int16_t(R.ds_word(P::ds::round_counter)) > 1) {
            call(P::Rid::fight_boxer_start_sequence, P::ds::player_boxer, P::ds::round_start_moves, ROUND_START_MOVES);
            call(P::Rid::fight_boxer_start_sequence, P::ds::opponent_boxer, P::ds::round_start_moves,
                 ROUND_START_MOVES);
            R.block(1);  // the JMP (the JLE of the first round goes there itself)
        }
        break;
    case 3:
        call(P::Rid::fight_end_round);
        demo_off_recording();
        call(P::Rid::fight_boxer_face_opponent, P::ds::player_boxer);
        call(P::Rid::fight_boxer_face_opponent, P::ds::opponent_boxer);
        R.block(2);  // the flag's 0 at [BP-2], the JMP
        R.set_local(-2, 0);
        break;
    case 4:
        demo_off_recording();
        set_word(R, P::ds::action_halted, 1);
        set_word(R, P::ds::countdown_active, 0);
        call(P::Rid::draw3d_set_detail_limit, uint16_t(1));
        R.block(1);  // the JMP
        break;
    case 5: case 8:
        screens();
        R.block(1);  // the JMP
        break;
    case 6:
        set_word(R, P::ds::count_hold_off, 1);
        call(P::Rid::cam_render_view, uint16_t(1));
        call(P::Rid::cam_render_view, uint16_t(0));
        set_word(R, P::ds::round_counter, 0);
        call(P::Rid::ctl_reset_streams);
        demo_off_recording();
        clear_clock();
        set_word(R, P::ds::action_halted, 0);
        set_word(R, P::ds::countdown_active, 0);
        call(P::Rid::fight_pause_on);
        R.block(1);  // the JMP
        break;
    case 7:  // the last entry's code runs on into the test
        set_word(R, P::ds::phase_still, 1);
        call(P::Rid::fight_reset_boxers);
        set_word(R, P::ds::countdown_active, 0);
        break;
    default:  // 9 and values above it
        break;
    }
    R.block(2);
    if (R.local(-2) != 0) {
        R.block(3);  // MOV AX,10, PUSH AX, CALL
        R.call_far(P::Rid::ctl_set_step, STEP_WORD);
        R.block(1);  // POP CX
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// The start of a fight: statistics cleared, phase 0, the boxers' heights
// brought within 700h of each other.
template <class P>
void fight_init() {
    using namespace fight_phases_detail;
    Here<P> R{P::Rid::fight_init};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP, PUSH CS, CALL
    R.call_far(P::Rid::fight_reset_boxers);
    R.block(5);  // the count's store, XOR AX,AX, PUSH AX, PUSH CS, CALL
    R.set_ds_word(P::ds::round_counter, 0);
    R.call_far(P::Rid::fight_set_phase, uint16_t(0));
    R.block(10);
    const uint16_t h0 = uint16_t(P::ds::profiles + fight::profile::height_scale);
    const uint16_t h1 = uint16_t(h0 + fight::PROFILE);
    uint16_t x0 = R.ds_word(h0), x1 = R.ds_word(h1);
    const uint16_t d = uint16_t(x0 - x1);
    const uint16_t a = int16_t(d) < 0 ? uint16_t(-d) : d;
    if (int16_t(a) > int16_t(HEIGHT_GAP)) {
        // The sum (MOV, ADD, SHR), the difference's test and jump, each
        // height's LEA and store, and the JMP over the other order.
        R.block(int16_t(d) > 0 ? 10 : 9);
        const uint16_t m = uint16_t(uint16_t(x0 + x1) >> 1);
        if (int16_t(d) > 0) {
            x0 = uint16_t(m + HALF_GAP);
            x1 = uint16_t(m - HALF_GAP);
        } else {
            x0 = uint16_t(m - HALF_GAP);
            x1 = uint16_t(m + HALF_GAP);
        }
        R.set_ds_word(h0, x0);
        R.set_ds_word(h1, x1);
    }
    R.block(4);  // the clock's two stores, POP BP, RETF
    R.set_ds_word(uint16_t(P::ds::fight_clock + 2), 0);
    R.set_ds_word(P::ds::fight_clock, 0);
    R.leave_ret_far();
}

// The start of a round: the counter, phase 2, the round's statistics cleared.
template <class P>
void fight_start_round() {
    namespace st = fight::stats;
    Here<P> R{P::Rid::fight_start_round};
    // The index lives in the frame's one word: with it the routine's steps
    // take 77 bytes and the pad to the next entry (a register index, 65).
    // The phase's call returns 12h bytes in, the loop heads 18h in and its
    // last pass falls into the exit 49h in.
    const Ip phased{uint16_t(R.entry + 0x12)}, head{uint16_t(R.entry + 0x18)}, out{uint16_t(R.entry + 0x49)};
    R.enter(2);
    // PUSH BP, MOV BP,SP, SUB SP,2, INC the round, MOV AX,2, PUSH AX,
    // PUSH CS, CALL.
    R.block(8);
    R.set_ds_word(P::ds::round_counter, uint16_t(R.ds_word(P::ds::round_counter) + 1));
    R.call_far(phased, P::Rid::fight_set_phase, uint16_t(2));
    R.block(2, phased);  // POP CX, the index's MOV 0
    R.set_local(-2, 0);
    for (;;) {
        // The record (MOV AX,[BP-2], MOV DX,116, IMUL DX, MOV BX,AX), the
        // five stores, INC, CMP, JL: the index read by each of its three.
        R.block(12, head);
        const uint16_t s = uint16_t(P::ds::player_stats + fight::STATS * R.local(-2));
        for (uint16_t f : {st::thrown_round, st::landed_round, st::knockdowns_round, st::result_a, st::warnings_round})
            R.set_ds_word(uint16_t(s + f), 0);
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        if (int16_t(R.local(-2)) >= 2) break;
        R.poll(head);  // the JL back
    }
    R.block(3, out);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
