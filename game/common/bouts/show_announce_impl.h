// Announcements after a fight (see show_announce.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/bout_upper.h"
#include "game/common/bouts/show_announce.h"

namespace show_announce_detail {

constexpr int16_t LINE_Y = 175, NAME_Y = 185, OPENING_Y = 165;
constexpr uint16_t PROFILE_SIZE = 136;
constexpr int32_t CLOCK_CAP = 180000;  // 3:00
// Frame: the line, the round text, the opponent's score, the score pair,
// the clock's copy and one word, first the minutes, then the judge counted.
constexpr int LINE = -70, ROUND = -76, OPPONENT = -82, PAIR = -92, CLOCK = -96, COUNT = -98, LOCALS = 98;

// The calls' words are pushed last first: a constant by MOV AX,n / PUSH AX,
// a frame buffer by LEA AX / PUSH AX, then the CALL and ADD SP after. A
// routine of this segment is called by PUSH CS and a near CALL.
template <class P>
void show_line(Here<P>& R, uint16_t text, int16_t y = LINE_Y) {
    R.block(8);
    R.call_far(P::Rid::show_text_centered_timed, text, y, uint16_t(0));
    R.block(1);  // ADD SP
}

template <class P>
void hold(Here<P>& R, int16_t sprite, int16_t ticks) {
    R.block(6);
    R.call_far(P::Rid::show_overlay_until_fire, sprite, ticks);
    R.block(1);  // ADD SP
}

template <class P>
void append(Here<P>& R, uint16_t line, uint16_t text) {
    R.block(5);
    R.call_far(P::Rid::rtl_strcat, line, text);
    R.block(1);  // ADD SP
}

// The text a phrase word points to.
template <class P>
uint16_t phrase(Here<P>& R, uint16_t word) {
    R.block(1);
    return R.ds_word(word);
}

// The presentation pose held five seconds of the boxer `side` gives at each
// push: a fixed side, or a word read again for the pose and for the clear.
template <class P, class Side>
void pose(Here<P>& R, Side&& side) {
    R.block(3);
    R.call_far(P::Rid::fight_boxer_set_presentation_pose, uint16_t(side()));
    R.block(1);
    hold(R, -1, 500);
    R.block(3);
    R.call_far(P::Rid::fight_clear_boxer_flag, uint16_t(side()));
    R.block(1);
}

// The stoppage line with its middle text: the time and the round.
template <class P>
void stoppage_line(Here<P>& R, uint16_t line, uint16_t round, uint16_t middle) {
    R.block(3);
    R.call_far(P::Rid::rtl_strcpy, line, phrase(R, P::ds::bout_phrase_stoppage[0]));
    R.block(1);
    append(R, line, middle);
    append(R, line, phrase(R, P::ds::bout_phrase_stoppage[1]));
    append(R, line, P::ds::bout_announce_time_text);
    append(R, line, phrase(R, P::ds::bout_phrase_stoppage[2]));
    append(R, line, round);
    append(R, line, phrase(R, P::ds::bout_phrase_stoppage[3]));
    show_line(R, line);
}

// The round's words and the time of the round as m:ss, at most 3:00.
template <class P>
void round_and_time(Here<P>& R, uint16_t round) {
    // The counter's compare with 4 reads the word; each way then reads it
    // again, for its push or its scaled index.
    R.block(4);
    if (int16_t(R.ds_word(P::ds::round_counter)) >= 4) {
        R.block(6);  // 10 and the buffer pushed, the counter pushed, CALL
        R.call_far(P::Rid::rtl_itoa, R.ds_word(P::ds::round_counter), round, uint16_t(10));
        R.block(1);
        append(R, round, P::ds::bout_round_suffix);
        R.block(1);  // the JMP past the round's words
    } else {
        R.block(6);  // the index scaled, the word pushed, the buffer's LEA / PUSH, CALL
        const uint16_t counter = R.ds_word(P::ds::round_counter);
        R.call_far(P::Rid::rtl_strcpy, round, R.ds_word(uint16_t(P::ds::bout_round_words + 2 * counter)));
        R.block(1);
    }
    // The clock's two words copied (MOV / MOV / MOV / MOV), then the signed
    // test against 3:00: CMP DX,2 / JG (above), JL (below), and where the
    // high words are equal CMP AX,BF20h / JBE.
    const uint32_t clock = R.ds_dword(P::ds::fight_clock);
    const int16_t high = int16_t(clock >> 16), cap_high = int16_t(uint32_t(CLOCK_CAP) >> 16);
    R.block(4 + (high > cap_high ? 2 : high < cap_high ? 3 : 5));
    R.set_local_dword(CLOCK, clock);
    if (int32_t(R.local_dword(CLOCK)) > CLOCK_CAP) {
        R.block(2);
        R.set_local_dword(CLOCK, uint32_t(CLOCK_CAP));
    }
    // Each division pushes its divisor (two MOV / PUSH pairs) and its
    // dividend (two PUSHes), CALL; the callee takes them off.
    R.block(7);
    R.call_far_callee_pops(P::Rid::rtl_lrem, R.local_dword(CLOCK), uint32_t(60000));
    R.block(7);
    R.call_far_callee_pops(P::Rid::rtl_ldiv, dx_ax(), uint32_t(1000));
    R.block(7);  // ADD AX,1000 / PUSH AX, the text and 10 pushed, CALL
    R.call_far(P::Rid::rtl_itoa, uint16_t(cpu_regs.AX + 1000), P::ds::bout_announce_time_text, uint16_t(10));
    R.block(8);
    R.call_far_callee_pops(P::Rid::rtl_ldiv, R.local_dword(CLOCK), uint32_t(60000));
    R.block(5);
    R.set_local(COUNT, cpu_regs.AX);
    R.set_ds_byte(P::ds::bout_announce_time_text, uint8_t('0' + R.local(COUNT)));
    R.set_ds_byte(uint16_t(P::ds::bout_announce_time_text + 1), uint8_t(':'));
}

// The three scorecards, five seconds each, with the higher scorer's name.
template <class P>
void scorecards(Here<P>& R, uint16_t line, uint16_t player_text, uint16_t opponent_text, uint16_t pair) {
    R.block(1);
    R.set_local(COUNT, 0);
    for (;;) {
        // The index stays in the frame: its CMP here, and each scaling and
        // the INC below read it there again.
        R.block(2);
        if (int16_t(R.local(COUNT)) >= 3) break;
        // The judge's part of the line first, then the two scores.
        R.block(3);
        R.call_far(P::Rid::rtl_strcpy, line, phrase(R, P::ds::bout_phrase_scorecard[0]));
        R.block(3);  // ADD SP, the judge's index scaled
        const uint16_t judge = R.local(COUNT);
        append(R, line, R.ds_word(uint16_t(P::ds::bout_scorecard_names + 2 * judge)));
        append(R, line, phrase(R, P::ds::bout_phrase_scorecard[1]));
        // The routine saves no SI or DI, so no score is kept in a register
        // over a call. The frame's 98 bytes are the line, the texts, the
        // pair, the clock and the index, with no room for a score, so both
        // live in the data words they come from, and each use reads the
        // index in the frame and the word through it again. Each number's
        // push loads its score (10 and the text pushed, the index scaled,
        // the score pushed, CALL: 8, and the ADD SP before the second);
        // each choice after them loads the player's score and compares the
        // opponent's with it, as p > o is written: MOV BX,[BP-n]; SHL BX,1;
        // MOV AX,[BX+p]; CMP AX,[BX+o] and its jump.
        const auto score = [&](uint16_t scores) {
            const uint16_t j = R.local(COUNT);
            return int16_t(R.ds_word(uint16_t(scores + 2 * j)));
        };
        const auto compared = [&] {
            const uint16_t j = R.local(COUNT);
            const int16_t p = int16_t(R.ds_word(uint16_t(P::ds::bout_player_scores + 2 * j)));
            return p - int32_t(int16_t(R.ds_word(uint16_t(P::ds::bout_opponent_scores + 2 * j))));
        };
        const auto player_higher = [&] { return compared() > 0; };
        const auto differ = [&] { return compared() != 0; };
        R.block(8);
        R.call_far(P::Rid::rtl_itoa, uint16_t(score(P::ds::bout_player_scores)), player_text, uint16_t(10));
        R.block(9);
        R.call_far(P::Rid::rtl_itoa, uint16_t(score(P::ds::bout_opponent_scores)), opponent_text, uint16_t(10));
        // ADD SP, the choice's four and its JLE, the higher text's LEA and a
        // JMP, pushed, the pair's LEA / PUSH, CALL.
        R.block(13);
        R.call_far(P::Rid::rtl_strcpy, pair, player_higher() ? player_text : opponent_text);
        R.block(7);  // ADD SP, the separator chosen the same way
        append(R, pair, P::ds::bout_score_separators[player_higher() ? 0 : 1]);
        R.block(6);  // the other text chosen the same way
        append(R, pair, player_higher() ? opponent_text : player_text);
        append(R, line, pair);
        R.block(5);  // the choice's four and its JE
        if (differ()) {
            append(R, line, phrase(R, P::ds::bout_phrase_scorecard[2]));
            R.block(6);  // the winner's profile chosen the same way
            append(R, line, uint16_t(P::ds::side_profile + (player_higher() ? 0 : PROFILE_SIZE)));
        }
        R.block(3);  // the line's LEA / PUSH, CALL
        bout_upper::strupr(R, line);
        R.block(1);  // ADD SP
        show_line(R, line);
        R.block(5);
        R.call_far(P::Rid::timer_set_deadline, uint32_t(500));
        R.block(1);
        hold(R, -1, 500);
        R.block(2);
        R.call_far(P::Rid::show_clear_text_band);
        R.block(2);  // INC, the JMP back
        R.set_local(COUNT, uint16_t(R.local(COUNT) + 1));
        R.poll();
    }
}

}  // namespace show_announce_detail

// After the last round: the scene from camera 10, the opening, how the fight
// ended (the time and round of a stoppage, or the three scorecards), the
// winner's name, animation and pose, then the fight's samples are loaded
// again and a clean screen is revealed.
template <class P>
void show_announcements() {
    using namespace show_announce_detail;
    Here<P> R{P::Rid::show_announcements};
    R.enter(LOCALS);
    uint16_t line = R.local_addr(LINE), round = R.local_addr(ROUND), opponent = R.local_addr(OPPONENT),
             pair = R.local_addr(PAIR);
    R.block(4);  // PUSH BP / MOV BP,SP / SUB SP,98 / CALL
    R.call_far(P::Rid::ctl_request_resync);
    R.block(3);
    R.call_far(P::Rid::cam_render_view, uint16_t(10));
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(3);
    R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::bout_draw_view_border);
    R.block(2);
    R.call_far(P::Rid::show_clear_text_band);
    R.block(3);
    R.call_far(P::Rid::front_load_picture, uint16_t(13));
    R.block(4);
    R.call_far(P::Rid::fight_set_phase, uint16_t(1));
    R.block(2);
    R.call_far(P::Rid::ctl_check_replay_end);
    R.block(4);
    R.call_far(P::Rid::show_scene_with_sprites, uint16_t(0));
    R.block(5);
    R.call_far(P::Rid::show_draw_overlay_sprites, uint16_t(22));
    R.block(3);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_clear_redraw_flags);
    R.block(5);
    R.call_far(P::Rid::game_play_sound, uint16_t(11), uint16_t(1));
    R.block(1);

    // The opening: three seconds whether or not fire ends the hold.
    show_line(R, phrase(R, P::ds::bout_phrase_opening), OPENING_Y);
    R.block(5);
    R.call_far(P::Rid::timer_set_deadline, uint32_t(300));
    R.block(1);
    hold(R, -1, 300);
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::timer_deadline_passed);
        R.block(2);
        if (cpu_regs.AX != 0) break;
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);  // the JMP back
        R.poll();
    }
    R.block(3);
    R.call_far(P::Rid::game_load_and_play_effect, uint16_t(99));
    R.block(1);
    hold(R, 11, 200);

    round_and_time(R, round);
    R.block(3);
    const uint16_t result = R.ds_word(P::ds::bout_result);
    bool name = true;
    switch (result) {
    case 1: stoppage_line(R, line, round, P::ds::bout_stoppage_middle_1); break;
    case 3:
    case 7:
        stoppage_line(R, line, round, P::ds::bout_stoppage_middle_3);
        hold(R, -1, 200);
        break;
    case 2:
    case 5:
        show_line(R, P::ds::bout_scorecards_text);
        hold(R, 0, 200);
        R.block(3);
        R.call_far(P::Rid::show_clear_text_band);
        scorecards(R, line, round, opponent, pair);
        R.block(2);  // CMP of the result word in memory, JNE: the calls left no register holding it
        if (R.ds_word(P::ds::bout_result) == 2) {
            show_line(R, phrase(R, P::ds::bout_phrase_decision));
            hold(R, -1, 200);
            R.block(2);
            name = R.ds_word(P::ds::bout_winner) <= 1;
        } else {
            R.block(1);
            R.set_ds_word(P::ds::bout_winner, uint16_t(0xFFFF));
            show_line(R, P::ds::bout_draw_text);
            name = false;
        }
        break;
    case 4:
    case 6:
        R.block(3);  // the text chosen: CMP / JNE, MOV, JMP
        show_line(R, result == 4 ? P::ds::bout_result_4_text : P::ds::bout_result_6_text);
        hold(R, -1, 200);
        break;
    default: name = false;
    }
    R.block(3);
    const auto winner = [&R] { return R.ds_word(P::ds::bout_winner); };
    if (name) {
        R.block(7);  // the winner times 136 (MOV / MUL), ADD, PUSH, PUSH CS, CALL
        R.call_far(P::Rid::show_compose_text, uint16_t(P::ds::side_profile + PROFILE_SIZE * winner()));
        R.block(1);
    }
    R.block(3);
    R.call_far(P::Rid::game_load_and_play_effect, uint16_t(99));

    // The winner's animation, then until the effect ends (fire after 10 s).
    R.block(3);
    if (R.ds_word(P::ds::bout_result) != 5) {
        R.block(4);  // the first sprite chosen into its word
        int16_t first = winner() == 1 ? 12 : 1;
        for (int16_t s = first; s < first + 7; s++) {
            hold(R, s, 10);
            R.block(3);  // INC, CMP and JL back: the JL taken six times
            if (s + 1 < first + 7) R.poll();
        }
    }
    hold(R, -1, 150);
    R.block(5);
    R.call_far(P::Rid::timer_set_deadline, uint32_t(1000));
    R.block(1);
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::game_sound_finished);
        R.block(3);
        if (cpu_regs.AX != 0) break;
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);
        R.call_far(P::Rid::timer_deadline_passed);
        R.block(2);
        if (cpu_regs.AX != 0) {
            R.block(1);
            R.call_far(P::Rid::ui_fire_pressed);
            R.block(2);
            if (cpu_regs.AX != 0) break;
        }
        R.block(1);  // the JMP back
        R.poll();
    }

    // The poses: both boxers after a draw, else the winner.
    R.block(2);
    if (R.ds_word(P::ds::bout_result) == 5) {
        R.block(3);
        R.call_far(P::Rid::fight_boxer_set_presentation_pose, uint16_t(0));
        R.block(4);
        R.call_far(P::Rid::fight_boxer_set_presentation_pose, uint16_t(1));
        R.block(1);
        hold(R, -1, 500);
        R.block(3);
        R.call_far(P::Rid::fight_clear_boxer_flag, uint16_t(0));
        R.block(4);
        R.call_far(P::Rid::fight_clear_boxer_flag, uint16_t(1));
        R.block(1);
    } else {
        pose(R, winner);
    }
    R.block(4);
    if (R.ds_word(P::ds::fight_kind) == 2 && R.ds_word(P::ds::bout_winner) == 0) {
        R.block(2);
        R.call_far(P::Rid::show_clear_text_band);
        R.block(3);
        bool first = R.ds_byte(uint16_t(P::ds::side_profile + 0x1D)) == 1;
        show_line(R, P::ds::bout_career_closing[first ? 0 : 1], NAME_Y);
        pose(R, [] { return 0; });
    }
    hold(R, -1, 500);

    // Closing: the fight's samples again, a clean screen.
    R.block(5);  // the setting's MOV and two CMP / JE
    uint16_t sound = R.ds_word(P::ds::sound_setting);
    if (sound != 3 && sound != 6) {
        R.block(6);  // the disk's word through the scaled index pushed, the name pushed, CALL
        R.call_far(P::Rid::front_load_file_or_prompt, P::ds::sample_file_name,
                   R.ds_word(uint16_t(P::ds::disk_table_a + 2 * R.ds_word(P::ds::disk_set_index))));
        R.block(7);
        R.call_far(P::Rid::sys_load_file_into, P::ds::sample_file_name, pushed_ds_far(R, P::ds::sample_buffer));
        R.block(8);  // ADD SP, DX:AX stored, the two far pointers pushed, CALL
        R.set_ds_far(P::ds::sample_buffer, dx_ax_far());
        const Far samples = pushed_ds_far(R, P::ds::sample_buffer);  // pushed last first
        const Far bank = pushed_ds_far(R, P::ds::bout_fight_sound_bank);
        R.call_far(P::Rid::snd_link_samples, bank, samples);
        R.block(1);
    }
    R.block(3);
    R.call_far(P::Rid::front_free_picture_slot, uint16_t(13));
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(3);
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(2);
    if (R.ds_word(P::ds::view_surface_present) != 0) {
        R.block(1);
        R.call_far(P::Rid::surf_free_view_buffer);
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
