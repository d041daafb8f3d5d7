// The career sequence and the career bout. Included only by the file of
// each program that instantiates them.
#pragma once

#include "game/common/career/career_fight.h"
#include "game/common/career/career_held.h"
#include "game/kit/routine.h"

namespace career_fight_detail {

constexpr uint16_t COMPUTER = 5, PLAYER = 4;
constexpr uint32_t CAREER_ROUND_TIME = 180000;
constexpr uint16_t ENTRY = 208, OPPONENTS = 50;
constexpr uint16_t BOUTS = 136, WINS = 138, LOSSES = 140, DRAWS = 142, EARNINGS = 144;
constexpr uint16_t WINS_1 = 148, WINS_3_7 = 150, WINS_2 = 152, WINS_6 = 154, LOSSES_4 = 156, FLAGS = 158;

template <class P>
void add_word(Here<P>& R, Far rec, uint16_t field, uint16_t n = 1) {
    R.block(2);
    R.set_word_at(rec.seg, uint16_t(rec.off + field), uint16_t(R.word_at(rec.seg, uint16_t(rec.off + field)) + n));
}

// The purse over n through the library's signed long divide.
template <class P>
int32_t purse_share(Here<P>& R, int32_t purse, int32_t n) {
    R.block(7);  // n's two words (each MOV and PUSH), the purse's two pushed, the call
    R.call_far_callee_pops(P::Rid::rtl_ldiv, purse, n);
    return int32_t(dx_ax());
}

template <class P>
void add_earnings(Here<P>& R, Far rec, int32_t amount) {
    R.block(4);
    uint16_t at = uint16_t(rec.off + EARNINGS);
    R.set_dword_at(rec.seg, at, uint32_t(R.dword_at(rec.seg, at) + uint32_t(amount)));
}

// The two boxers' models and their objects, then the side 0 data file.
template <class P>
void set_models(Here<P>& R) {
    R.block(6);  // the model byte loaded, widened and pushed (3), the side (2), CALL
    R.call_far(P::Rid::scene_set_object_model, uint16_t(0), uint16_t(R.ds_byte(P::ds::boxer_model_0)));
    R.block(7);  // ADD SP; the same for side 1
    R.call_far(P::Rid::scene_set_object_model, uint16_t(1), uint16_t(R.ds_byte(P::ds::boxer_model_1)));
    R.block(4);  // ADD SP; the 0 pushed (MOV, PUSH), CALL
    R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
}

}  // namespace career_fight_detail

// The career: boxer choice, ranking list, attribute screen and bout in a
// loop until the boxer choice is left; the player's match settings forced
// meanwhile and restored on the way out.
template <class P>
void career_screen_sequence() {
    using namespace career_fight_detail;
    Here<P> R{P::Rid::career_screen_sequence};
    R.enter(0);
    // PUSH BP, MOV BP,SP; the two settings' and the two selectors' copies
    // (10), the round limit's two words (2), the selector's compare and
    // jump, its store and the other's (4).
    R.block(18);
    R.set_ds_dword(P::ds::saved_round_time, R.ds_dword(P::ds::round_time_limit));
    R.set_ds_word(P::ds::saved_fight_rounds, R.ds_word(P::ds::rounds_per_bout));
    constexpr bool selectors_first = requires { requires P::career_saves_selectors_first; };
    if constexpr (!selectors_first) R.set_ds_dword(P::ds::round_time_limit, CAREER_ROUND_TIME);
    R.set_ds_word(P::ds::demo_saved_selector_0, R.ds_word(P::ds::control_selectors));
    R.set_ds_word(P::ds::demo_saved_selector_1, R.ds_word(uint16_t(P::ds::control_selectors + 2)));
    if constexpr (selectors_first) R.set_ds_dword(P::ds::round_time_limit, CAREER_ROUND_TIME);
    if (R.ds_word(P::ds::control_selectors) == COMPUTER) R.set_ds_word(P::ds::control_selectors, PLAYER);
    R.set_ds_word(uint16_t(P::ds::control_selectors + 2), COMPUTER);
    R.block(5);  // the two 1s pushed (MOV, PUSH each), CALL
    R.call_far(P::Rid::ctl_set_computer, uint16_t(1), uint16_t(1));
    R.block(6);  // ADD SP; the two 0s pushed, CALL
    R.call_far(P::Rid::ctl_set_computer, uint16_t(0), uint16_t(0));
    R.block(1);  // ADD SP
    for (;;) {
        R.block(4);
        R.call_far(P::Rid::career_select_boxers_screen, uint16_t(0));
        R.block(3);  // POP CX; the answer's test and jump
        if (cpu_regs.AX == 0) break;
        bool bout = false;
        while (!bout) {
            R.block(2);
            R.call_far(P::Rid::career_ranking_screen);
            R.block(2);  // the answer's test and jump
            if (cpu_regs.AX == 0) break;
            R.block(2);  // PUSH CS, CALL
            R.call_far(P::Rid::career_attribute_screen);
            R.block(3);  // the answer's test and jump; the JMP back
            bout = cpu_regs.AX != 0;
            // Only a screen left jumps back to the ranking; a pass goes on
            // to the bout.
            if (!bout) R.poll();
        }
        if (bout) {
            // The rank times 12 over 50 from 15 and its store (9), the 0
            // pushed (MOV, PUSH), CALL.
            R.block(12);
            int16_t rank = int16_t(R.ds_word(P::ds::opponent_number));
            R.set_ds_word(P::ds::rounds_per_bout, uint16_t(15 - int16_t(12 * rank) / 50));
            R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
            R.block(2);
            R.call_far(P::Rid::scene_free_models);
            R.block(4);
            R.call_far(P::Rid::scene_load_model, uint16_t(R.ds_byte(P::ds::boxer_model_0)));
            R.block(5);
            R.call_far(P::Rid::scene_load_model, uint16_t(R.ds_byte(P::ds::boxer_model_1)));
            R.block(1);  // POP CX
            set_models(R);
            R.block(2);
            R.call_far(P::Rid::ui_reopen_screen);
            R.block(2);
            R.call_far(P::Rid::career_play_fight);
            R.block(1);
            R.call_far(P::Rid::ui_open_screen);
            R.block(3);  // the 0 pushed (MOV, PUSH), CALL
            R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
            R.block(2);
            R.call_far(P::Rid::scene_free_models);
            R.block(1);
            R.call_far(P::Rid::scene_load_all_models);
            set_models(R);
            R.block(1);  // ADD SP
        }
        R.block(1);  // the jump back
        R.poll();
    }
    R.block(12);
    R.set_ds_dword(P::ds::round_time_limit, R.ds_dword(P::ds::saved_round_time));
    R.set_ds_word(P::ds::rounds_per_bout, R.ds_word(P::ds::saved_fight_rounds));
    R.set_ds_word(P::ds::control_selectors, R.ds_word(P::ds::demo_saved_selector_0));
    R.set_ds_word(uint16_t(P::ds::control_selectors + 2), R.ds_word(P::ds::demo_saved_selector_1));
    if (R.ds_word(P::ds::control_selectors) == COMPUTER) {
        R.block(5);  // the two words pushed, the call
        R.call_far(P::Rid::ctl_set_computer, uint16_t(0), uint16_t(1));
        R.block(1);  // ADD SP
    }
    R.block(2);
    if (R.ds_word(uint16_t(P::ds::control_selectors + 2)) != COMPUTER) {
        R.block(5);
        R.call_far(P::Rid::ctl_set_computer, uint16_t(1), uint16_t(0));
        R.block(1);
    }
    R.block(3);
    R.leave_ret_far();
}

// The career bout, then its outcome booked into the player's entry, the
// records table updated and shown; a career run to its end is retired. A
// bout left before its end, or no career entry held, books nothing.
template <class P>
void career_play_fight() {
    using namespace career_fight_detail;
    Here<P> R{P::Rid::career_play_fight};
    // Its locals: the entry's far pointer, the loop index, the window's two
    // bounds and the records row (at [BP-2]).
    R.enter(12);
    const uint16_t rank = R.ds_word(P::ds::opponent_number);
    // PUSH BP, MOV BP,SP, SUB SP; the rank's compare and jump, the kind's 2
    // (and the JMP over the 1) or 1, its store; CALL.
    R.block(rank == 1 ? 9 : 8);
    R.set_ds_word(P::ds::fight_kind, rank == 1 ? 2 : 1);
    R.call_far(P::Rid::bout_run_fight);
    R.block(2);
    if (cpu_regs.AX == 0) {
        R.block(4);  // the 0 pushed (MOV, PUSH), PUSH CS, CALL
        R.call_far(P::Rid::career_load_data_file, uint16_t(0));
        R.block(5);  // POP CX; the buffer's two words tested, the jump
        if (career_held(R)) {
            // The entry's far pointer from the selection (MOV, IMUL, LES,
            // ADD, ADD: the selection, then the buffer's two words read
            // again), its two words kept.
            R.block(7);
            const uint16_t selection = R.ds_word(P::ds::career_selection);
            const Far file = R.ds_far(P::ds::career_buffer);
            Far rec{uint16_t(file.off + 2 + ENTRY * selection), file.seg};
            auto byte = [&](uint16_t f) { return R.byte_at(rec.seg, uint16_t(rec.off + f)); };
            auto set_byte = [&](uint16_t f, uint8_t v) { R.set_byte_at(rec.seg, uint16_t(rec.off + f), v); };
            add_word(R, rec, BOUTS);
            R.set_ds_word(P::ds::career_over, 0);
            R.set_ds_word(P::ds::career_late, 0);
            // The two flags cleared (2); the three gains added (9); their
            // sum (MOV AL, XOR AH, MOV DL, XOR DH, ADD, MOV DL, ADD) over 3
            // (MOV CL,3; DIV CL) stored (10); PUSH CS, CALL.
            R.block(23);
            // Each gain: the byte loaded, the gain added, the sum stored
            // (three instructions, ES:BX held).
            const uint8_t s32 = byte(32);
            set_byte(32, uint8_t(s32 + R.ds_byte(P::ds::attribute_gains)));
            const uint8_t s30 = byte(30);
            set_byte(30, uint8_t(s30 + R.ds_byte(uint16_t(P::ds::attribute_gains + 1))));
            const uint8_t s31 = byte(31);
            set_byte(31, uint8_t(s31 + R.ds_byte(uint16_t(P::ds::attribute_gains + 2))));
            // The three bytes loaded in the order the program adds them.
            uint16_t sum = 0;
            if constexpr (requires { P::career_sum_from_32; }) {
                const uint16_t a = byte(32), b = byte(30);
                sum = uint16_t(a + b + byte(31));
            } else {
                const uint16_t a = byte(30), b = byte(31);
                sum = uint16_t(a + b + byte(32));
            }
            set_byte(33, uint8_t(sum / 3));
            R.call_far(P::Rid::career_copy_record_fields);
            R.block(6);  // the purse's two words and the bouts kept, the winner's test and jump
            int32_t purse = int32_t(R.ds_dword(P::ds::career_purse));
            int16_t bouts = int16_t(R.word_at(rec.seg, uint16_t(rec.off + BOUTS)));
            // The frame keeps no register over the calls: the winner, the
            // result and the rank are read where each way's tests take them.
            if (R.ds_word(P::ds::bout_winner) == 0) {
                const uint16_t result = R.ds_word(P::ds::bout_result);
                // The kind loaded and compared with 1, 2, 3, 7 and 6 in turn
                // (a CMP and a jump each) until one holds; the JMP past the
                // other arms after its count.
                R.block(result == 1 ? 4 : result == 2 ? 6 : result == 3 ? 8 : result == 7 ? 10 : 11);
                if (result == 1) add_word(R, rec, WINS_1);
                else if (result == 2) add_word(R, rec, WINS_2);
                else if (result == 3 || result == 7) add_word(R, rec, WINS_3_7);
                else if (result == 6) add_word(R, rec, WINS_6);
                add_word(R, rec, WINS);
                R.block(4);  // the number's compare with the rank, the jump, its store
                {
                    const uint8_t now = uint8_t(R.ds_word(P::ds::opponent_number));
                    if (byte(29) > now) set_byte(29, now);
                }
                add_earnings(R, rec, purse);
                // The number loaded and widened, kept; its compare with 10 and
                // the jump, less 3 (and the JMP) or 4; the low bound's test,
                // its clamp to 0, its store; the high bound (ADD, store); i := 0.
                int16_t k = byte(29);
                int16_t low = int16_t(k < 10 ? k - 3 : k - 4), high = int16_t(k + 5);
                R.block(k >= 10 ? 12 : low < 0 ? 14 : 13);
                if (low < 0) low = 0;
                for (int16_t i = 0; i < int16_t(OPPONENTS); i++) {
                    if (i != 0) R.poll();  // the jump back
                    // The low bound's compare and jump, the high one's, the
                    // 1 (and the JMP) or the 0, the flag's store, i stepped
                    // and tested.
                    R.block(i < low ? 7 : i > high ? 9 : 10);
                    set_byte(uint16_t(FLAGS + i), i >= low && i <= high ? 1 : 0);
                }
                R.block(3);  // the bouts' compare, the jump, the end flag's store
                if (bouts > 45) R.set_ds_word(P::ds::career_over, 1);
            } else if (R.ds_word(P::ds::bout_winner) == 1) {
                R.block(6);
                if (R.ds_word(P::ds::bout_result) == 4) add_word(R, rec, LOSSES_4);
                add_word(R, rec, LOSSES);
                // The rank loaded, the number compared with it, the jump, its store.
                const uint8_t now = uint8_t(R.ds_word(P::ds::opponent_number));
                const bool lower = byte(29) < now;
                R.block(lower ? 4 : 3);
                if (lower) set_byte(29, now);
                add_earnings(R, rec, purse_share(R, purse, 10));
                // The index loaded, compared with 49 and the jump; below it
                // the entry (LES DI) and the flag's store; the bouts' compare,
                // the jump and the end flag's store.
                int16_t index = int16_t(R.ds_word(P::ds::opponent_index));
                R.block(3 + (index < 49 ? 2 : 0) + 2 + (bouts > 40 ? 1 : 0));
                if (index < 49) set_byte(uint16_t(FLAGS + index), 0);
                if (bouts > 40) R.set_ds_word(P::ds::career_over, 1);
            } else {
                R.block(2);  // the winner's compare with 1 and the jump
                add_word(R, rec, DRAWS);
                add_earnings(R, rec, purse_share(R, purse, 2));
            }
            // The bouts' compare, the jump, the late flag's store (3); the
            // entry's two words and the 0 pushed (4), PUSH CS, CALL.
            R.block(9);
            if (bouts > 35) R.set_ds_word(P::ds::career_late, 1);
            R.call_far(P::Rid::career_set_preview_pose, uint16_t(0), rec);
            R.block(3);
            R.call_far(P::Rid::career_rewrite_file);
            R.block(3);  // the row kept at [BP-2]; the end flag's test and jump
            R.set_local(-2, cpu_regs.AX);
            if (R.ds_word(P::ds::career_over) != 0) {
                R.block(5);  // the 0 pushed, PUSH CS and the call
                R.call_far(P::Rid::career_confirm_dialog, uint16_t(0));
                R.block(1);  // POP CX
            }
            R.block(6);  // the two 1s pushed (MOV, PUSH each), PUSH CS, CALL
            R.call_far(P::Rid::career_save_data_file, uint16_t(1), uint16_t(1));
            R.block(4);  // ADD SP; the 0 pushed (MOV, PUSH), CALL
            R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
            R.block(2);
            R.call_far(P::Rid::ui_open_screen);
            R.block(3);
            R.call_far(P::Rid::career_records_screen, R.local(-2));
            R.block(2);
            R.call_far(P::Rid::ui_draw_caption_box);
            R.block(3);  // the 0 pushed (MOV, PUSH), CALL
            R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
            R.block(1);  // POP CX
        }
    }
    R.block(3);  // the 1 pushed (MOV, PUSH), CALL
    R.call_far(P::Rid::game_load_song, uint16_t(1));
    R.block(4);  // POP CX; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}
