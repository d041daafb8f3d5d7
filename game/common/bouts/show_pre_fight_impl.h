// The introduction of a bout (see show_pre_fight.h). Included only by the
// module file that instantiates it.
#pragma once

#include <initializer_list>

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/show_pre_fight.h"

namespace show_pre_fight_detail {

constexpr uint16_t SOUND_NONE = 6, SOUND_NO_SAMPLES = 3;
// Locals: the loop counter -2, the inner counter -4 (also the effect block's
// paragraph count), the text -54, the weight -66.
constexpr int16_t L_OUTER = -2, L_INNER = -4, L_TEXT = -54, L_WEIGHT = -66;
constexpr uint16_t LOCALS = 66;

// The slideshow's loop counters live in the frame: the outer word counts
// passes (or the frame order's index), the inner word the picture drawn.
template <class P>
int16_t counter(Here<P>& R, int16_t at) {
    return int16_t(R.local(at));
}
template <class P>
void set_counter(Here<P>& R, int16_t at, int16_t v) {
    R.set_local(at, uint16_t(v));
}
template <class P>
void count_up(Here<P>& R, int16_t at) {
    set_counter(R, at, int16_t(counter(R, at) + 1));
}

// A counted loop over a frame word from `first` while below `end`: the
// word's set-up and the JMP to the test at the loop's foot; the test's JL
// back into the body (the poll, the first pass's included), the step after
// the body; no poll after the last pass. True when the body stopped it.
template <class P, class Body>
bool counted(Here<P>& R, int16_t at, int16_t first, int16_t end, Body body) {
    R.block(2);  // MOV [BP+at],first / JMP to the test
    set_counter(R, at, first);
    for (;;) {
        R.block(2);  // CMP [BP+at],end / JL back into the body
        if (counter(R, at) >= end) return false;
        R.poll();
        if (body()) return true;
        R.block(1);  // INC [BP+at]
        count_up(R, at);
    }
}

// A call's stretch: its words pushed (a constant by MOV AX,n / PUSH AX, a
// word of memory by PUSH [mem], a far pointer by two PUSHes), the CALL; after
// it the ADD SP, and the result's OR AX,AX / JNE where it is tested.
template <class P>
bool wait(Here<P>& R, uint32_t ticks) {
    R.block(5);
    R.call_far(P::Rid::ui_wait_fire_or_timeout, ticks);
    R.block(3);
    return cpu_regs.AX != 0;
}

template <class P>
bool cue(Here<P>& R, uint16_t level) {
    R.block(5);
    R.call_far(P::Rid::game_wait_sound_or_fire, uint16_t(1), level);
    R.block(3);
    return cpu_regs.AX != 0;
}

// A picture of a table by a constant index (its two PUSHes and the CALL) or
// by a counter's (MOV BX / SHL / SHL first).
template <class P>
void draw(Here<P>& R, uint16_t table, uint16_t image, bool by_counter = false) {
    R.block(by_counter ? 6 : 3);
    R.call_far(P::Rid::ui_draw_picture, pushed_ds_far(R, uint16_t(table + 4 * image)));
    R.block(1);
}

template <class P>
void show(Here<P>& R, uint16_t table, uint16_t image) {
    R.block(3);
    R.call_far(P::Rid::gfx_clear_screen, uint16_t(0));
    R.block(1);
    draw(R, table, image);
}

// Three cues, each followed by one of the first three pictures of a table;
// the first drawn over the screen without clearing when `clear_first` is 0.
template <class P>
bool three_cues(Here<P>& R, uint16_t first_cue, uint16_t table, bool clear_first) {
    for (uint16_t i = 0; i < 3; i++) {  // six calls in a row, not a loop
        if (cue(R, uint16_t(first_cue + i))) return true;
        if (i == 0 && !clear_first) draw(R, table, 0);
        else show(R, table, i);
    }
    return false;
}

// Pictures first..end-1 of a table, each followed by a wait; true when fire
// skipped it.
template <class P>
bool pictures(Here<P>& R, uint16_t table, int16_t first, int16_t end, uint32_t ticks) {
    return counted(R, L_INNER, first, end, [&] {
        draw(R, table, uint16_t(counter(R, L_INNER)), true);
        return wait(R, ticks);
    });
}

// The slideshow from its song's start to the closing picture; true when fire
// skipped it (its pictures are freed by the caller then).
template <class P>
bool slideshow(Here<P>& R) {
    using ds = typename P::ds;
    if (three_cues(R, 1, ds::intro_pictures_23, false) || wait(R, 15)) return true;
    if (counted(R, L_OUTER, 0, 2, [&] { return pictures(R, ds::intro_pictures_23, 3, 12, 10); })) return true;
    if (three_cues(R, 4, ds::intro_pictures_21, true) || wait(R, 75)) return true;
    if (pictures(R, ds::intro_pictures_21, 3, 11, 17)) return true;
    if (three_cues(R, 7, ds::intro_pictures_20, true)) return true;
    if (counted(R, L_OUTER, 0, 5, [&] { return pictures(R, ds::intro_pictures_20, 2, 5, 15); })) return true;
    if (three_cues(R, 10, ds::intro_pictures_22, true) || wait(R, 75)) return true;
    if (counted(R, L_OUTER, 0, 16, [&] {
        R.block(4);
        set_counter(R, L_INNER, int16_t(R.ds_word(uint16_t(ds::intro_frame_order + 2 * counter(R, L_OUTER)))));
        // Frame 3 with sound on: the two tests, MOV AX,1 / PUSH AX / XOR
        // AX,AX / PUSH AX, the CALL and ADD SP,4.
        R.block(2);
        if (counter(R, L_INNER) == 3) {
            R.block(2);
            if (R.ds_word(ds::sound_setting) != 0) {
                R.block(5);
                R.call_far(P::Rid::game_play_sound, uint16_t(0), uint16_t(1));
                R.block(1);
            }
        }
        draw(R, ds::intro_pictures_22, uint16_t(counter(R, L_INNER)), true);
        return wait(R, 10);
    }))
        return true;
    if (wait(R, 50)) return true;
    R.block(3);
    R.call_far(P::Rid::gfx_clear_screen, uint16_t(0));
    R.block(1);
    if (wait(R, 100)) return true;
    R.block(1);
    R.call_far(P::Rid::game_stop_music);
    R.block(5);
    R.call_far(P::Rid::game_play_sound, uint16_t(7), uint16_t(1));
    R.block(1);
    draw(R, ds::intro_pictures_19, 0);
    return false;
}

template <class P>
void free_slideshow_pictures(Here<P>& R) {
    bool first = true;
    for (uint16_t slot : {20, 21, 23, 22, 19}) {
        R.block(first ? 3 : 4);
        first = false;
        R.call_far(P::Rid::front_free_picture_slot, slot);
    }
    R.block(1);
}

// The routines of this segment (the show_ family) are called by PUSH CS
// and a near CALL: each such stretch charges the PUSH CS too.
template <class P>
bool sprite(Here<P>& R, int16_t s, uint16_t ticks) {
    R.block(8);
    R.call_far(P::Rid::show_overlay_until_fire, s, ticks);
    R.block(3);
    return cpu_regs.AX != 0;
}

// Sprites for 10 ticks each, one call after another (not a loop).
template <class P>
bool sprites(Here<P>& R, std::initializer_list<int16_t> list) {
    for (int16_t s : list)
        if (sprite(R, s, 10)) return true;
    return false;
}

// The text pushed from memory, or a frame buffer's by LEA / PUSH.
template <class P>
bool text(Here<P>& R, uint16_t text, uint16_t y, bool buffer = false) {
    R.block(buffer ? 9 : 8);
    R.call_far(P::Rid::show_text_centered_timed, text, y, uint16_t(0));
    R.block(3);
    return cpu_regs.AX != 0;
}

// The weigh-in line of a boxer, centred at y 175: the weight is written
// first, then the line joined with it at its end.
template <class P>
bool weigh_in(Here<P>& R, uint16_t who_text, uint16_t weight_byte) {
    using ds = typename P::ds;
    uint16_t line = R.local_addr(L_TEXT), weight = R.local_addr(L_WEIGHT);
    R.block(7);  // the buffer's LEA / PUSH, the byte's MOV / MOV AH / ADD / PUSH, CALL
    R.call_far(P::Rid::career_format_weight, uint16_t(R.ds_byte(weight_byte) + 60), weight);
    R.block(5);
    R.call_far(P::Rid::rtl_strcpy, line, R.ds_word(ds::pre_fight_weigh_in_texts[0]));
    R.block(5);
    R.call_far(P::Rid::rtl_strcat, line, R.ds_word(who_text));
    R.block(5);
    R.call_far(P::Rid::rtl_strcat, line, R.ds_word(ds::pre_fight_weigh_in_texts[3]));
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, line, weight);
    return text(R, line, 175, true);
}

template <class P>
void boxer_name(Here<P>& R, uint16_t side) {
    using ds = typename P::ds;
    R.block(4);
    R.call_far(P::Rid::show_compose_text, uint16_t(ds::side_profile + 136 * side));
    R.block(4);
    R.call_far(P::Rid::game_load_and_play_effect, uint16_t(99));
    R.block(4);
    R.call_far(P::Rid::fight_boxer_set_presentation_pose, side);
    sprite(R, -1, 500);  // only shortened by fire
    R.block(3);
    R.call_far(P::Rid::fight_clear_boxer_flag, side);
    R.block(1);
}

// The presentation after the first dissolve; true when a step was skipped.
template <class P>
bool presentation(Here<P>& R) {
    using ds = typename P::ds;
    R.block(4);
    R.call_far(P::Rid::show_scene_with_sprites, uint16_t(0));
    R.block(5);
    R.call_far(P::Rid::show_draw_overlay_sprites, uint16_t(22));
    R.block(3);
    R.call_far(P::Rid::show_print_number_lines);
    R.block(2);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(2);
    if (cpu_regs.AX == 1 || wait(R, 200)) return true;
    R.block(4);
    R.call_far(P::Rid::show_scene_with_sprites, uint16_t(0));
    R.block(5);
    R.call_far(P::Rid::show_draw_overlay_sprites, uint16_t(22));
    R.block(3);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(2);
    if (cpu_regs.AX == 1) return true;
    R.block(1);
    R.call_far(P::Rid::ctl_check_replay_end);
    R.block(1);
    R.call_far(P::Rid::surf_clear_redraw_flags);
    R.block(5);
    R.call_far(P::Rid::game_play_sound, uint16_t(11), uint16_t(1));
    if (text(R, R.ds_word(ds::bout_phrase_opening), 165) || sprite(R, -1, 300)) return true;
    if (weigh_in(R, ds::pre_fight_weigh_in_texts[1], ds::pre_fight_weight_1) || sprite(R, 11, 30)) return true;
    R.block(5);  // the setting's MOV and two CMP / JE
    uint16_t sound = R.ds_word(ds::sound_setting);
    if (sound != SOUND_NO_SAMPLES && sound != SOUND_NONE) {
        R.block(6);
        uint16_t disk = R.ds_word(uint16_t(ds::disk_table_b + 2 * R.ds_word(ds::disk_set_index)));
        R.call_far(P::Rid::front_load_file_or_prompt, R.ds_word(ds::pre_fight_song_name), disk);
        R.block(5);
        const Far song = pushed_ds_far(R, ds::song_buffer);  // pushed before the name
        R.call_far(P::Rid::sys_load_file_into, R.ds_word(ds::pre_fight_song_name), song);
        R.block(8);  // ADD SP, DX:AX stored, the two far pointers pushed, CALL
        R.set_ds_far(ds::song_buffer, dx_ax_far());
        const Far samples = pushed_ds_far(R, ds::song_buffer);  // pushed last first
        const Far bank = pushed_ds_far(R, ds::bout_fight_sound_bank);
        R.call_far(P::Rid::snd_link_samples, bank, samples);
    }
    if (sprites(R, {12, 13, 14, 15, 16, 17, 18})) return true;
    boxer_name(R, 1);
    R.block(2);
    R.call_far(P::Rid::show_clear_text_band);
    if (sprites(R, {19, 20, 11}) || sprite(R, -1, 200)) return true;
    if (weigh_in(R, ds::pre_fight_weigh_in_texts[2], ds::pre_fight_weight_0)) return true;
    if (sprites(R, {22, 0, 1, 2, 3, 4, 5, 6, 7})) return true;
    boxer_name(R, 0);
    return sprites(R, {8, 9, 0});
}

}  // namespace show_pre_fight_detail

// The introduction of a bout: the slideshow, then the presentation of the
// ring and both boxers; returns with the fight in phase 7 and the ring on the
// screen, or with the session state 2 when the player ended a demonstration.
template <class P>
void show_pre_fight_sequence() {
    using namespace show_pre_fight_detail;
    using ds = typename P::ds;
    Here<P> R{P::Rid::show_pre_fight_sequence};
    R.enter(LOCALS);
    R.block(6);  // PUSH BP / MOV BP,SP / SUB SP,66 and MOV AX,3 / PUSH AX / CALL
    R.call_far(P::Rid::ui_random_below, uint16_t(3));
    // Each call: the ADD SP of the one before, its words pushed and the
    // CALL.
    R.block(3);
    R.set_ds_word(ds::overlay_number, cpu_regs.AX);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(3);
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(3);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, ds::bout_default_text_state));
    R.block(4);
    R.call_far(P::Rid::gfx_clear_screen, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::ui_draw_caption_box);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(3);
    R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::surf_select_screen);
    R.block(1);
    R.call_far(P::Rid::game_stop_music);
    R.block(1);
    R.call_far(P::Rid::input_call_poll_hook);
    R.block(2);
    bool end_test = true;
    if (cpu_regs.AX == 0) {
        bool first = true;
        for (uint16_t slot : {19, 22, 23, 21, 20}) {
            R.block(first ? 3 : 4);
            first = false;
            R.call_far(P::Rid::front_load_picture, slot);
        }
        R.block(4);
        R.call_far(P::Rid::game_load_song, uint16_t(2));
        R.block(4);
        R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
        R.block(1);
        end_test = slideshow(R);
        free_slideshow_pictures(R);
    }
    R.block(3);
    if (end_test && R.ds_word(ds::session_state) != 0) {
        R.block(3);  // the store, MOV AX,0 / PUSH AX, CALL
        R.set_ds_word(ds::session_state, 2);
        R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
        R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
        R.leave_ret_far();
        return;
    }
    // Back to the fight: the ring without boxers while it loads.
    R.block(1);
    R.call_far(P::Rid::game_stop_music);
    R.block(3);
    R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::ctl_request_resync);
    R.block(3);
    R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
    R.block(3);
    R.set_ds_word(ds::boxers_in_scene, 0);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(2);
    if (R.ds_word(ds::view_surface_present) != 0) {
        R.block(1);
        R.call_far(P::Rid::surf_free_view_buffer);
    }
    R.block(3);
    R.call_far(P::Rid::front_load_boxer_file, uint16_t(1));
    R.block(4);
    R.call_far(P::Rid::front_load_picture, uint16_t(4));
    R.block(4);
    R.call_far(P::Rid::front_load_picture, uint16_t(16));
    R.block(2);
    R.call_far(P::Rid::game_stop_music);
    R.block(12);  // six stores of 0 (XOR AX,AX first), the bank's far pointer and the name pushed, CALL
    R.set_ds_dword(ds::effect_buffer, 0);
    R.set_ds_dword(ds::pre_fight_intro_sequences, 0);
    R.set_ds_dword(ds::pre_fight_intro_bank, 0);
    R.call_far(P::Rid::snd_load_bank_at, ds::pre_fight_fight_bank_name, pushed_ds_far(R, ds::bout_fight_sound_bank));
    // The sound word is compared in memory at each of its tests: no
    // register is kept across the calls between them.
    auto sound = [&R] { return R.ds_word(ds::sound_setting); };
    R.block(4);
    if (sound() != SOUND_NONE) {
        uint16_t name = R.local_addr(L_TEXT);
        R.block(8);  // the driver's name chosen (CMP / JNE, MOV, JMP), pushed, the buffer's LEA / PUSH, CALL
        const uint16_t driver = R.ds_word(uint16_t(ds::driver_table + (sound() == 0 ? 0 : 10)));
        R.call_far(P::Rid::rtl_strcpy, name, driver);
        R.block(5);
        R.call_far(P::Rid::rtl_strcat, name, R.ds_word(ds::pre_fight_sample_suffix));
        R.block(6);
        R.call_far(P::Rid::rtl_strcpy, ds::sample_file_name, name);
        R.block(4);
        R.call_far(P::Rid::snd_load_instrument_file, ds::pre_fight_intro_bank_name);
        R.block(6);  // ADD SP, DX:AX stored, the name pushed, CALL
        R.set_ds_far(ds::pre_fight_intro_bank, dx_ax_far());
        R.call_far(P::Rid::snd_load_sequence_file, ds::pre_fight_intro_sequences_name);
        R.block(3);
        R.set_ds_far(ds::pre_fight_intro_sequences, dx_ax_far());
        if (sound() != SOUND_NO_SAMPLES) {
            R.block(9);  // CMP / JE, the count chosen into its word, pushed, the name pushed, CALL
            // The paragraph count goes through the inner counter's word.
            set_counter(R, L_INNER, sound() == 1 ? 1936 : 1145);
            R.call_far(P::Rid::mem_alloc, ds::pre_fight_effect_block_name, uint16_t(counter(R, L_INNER)));
            R.block(11);  // ADD SP, DX:AX stored, the driver's name chosen and pushed, the name pushed, CALL
            R.set_ds_far(ds::effect_buffer, dx_ax_far());
            const uint16_t effects_driver = R.ds_word(uint16_t(ds::driver_table + (sound() == 1 ? 2 : 10)));
            R.call_far(P::Rid::rtl_strcpy, ds::pre_fight_effect_file_name, effects_driver);
            R.block(6);
            R.call_far(P::Rid::rtl_strcat, ds::pre_fight_effect_file_name, ds::pre_fight_effect_suffix);
            R.block(7);  // ADD SP, the store, the buffer's two words and the name pushed, CALL
            R.set_ds_word(ds::sample_bank, 0);
            R.call_far(P::Rid::sys_load_file_into, ds::pre_fight_effect_file_name, pushed_ds_far(R, ds::effect_buffer));
            R.block(9);
            const Far samples = pushed_ds_far(R, ds::effect_buffer);  // pushed last first
            const Far bank = pushed_ds_far(R, ds::pre_fight_intro_bank);
            R.call_far(P::Rid::snd_link_samples, bank, samples);
        }
        R.block(11);
        const Far bank = pushed_ds_far(R, ds::pre_fight_intro_bank);  // after the name, before the list
        const Far sequences = pushed_ds_far(R, ds::pre_fight_intro_sequences);
        R.call_far(P::Rid::snd_find_sequence, sequences, bank, ds::pre_fight_sequence_name);
        R.block(3);
        R.set_ds_far(ds::announcement_effect, dx_ax_far());
    }
    // The presentation.
    R.block(1);
    R.call_far(P::Rid::cam_render_preset);  // camera 11, held
    R.block(1);
    R.call_far(P::Rid::m3d_view_setup);
    R.block(1);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(1);
    R.call_far(P::Rid::bout_draw_view_border);
    R.block(2);
    R.call_far(P::Rid::show_clear_text_band);
    R.block(1);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(3);
    R.call_far(P::Rid::cam_render_view, uint16_t(10));
    R.block(5);
    R.set_ds_word(ds::boxers_in_scene, 1);
    R.call_far(P::Rid::front_load_picture, uint16_t(13));
    R.block(2);
    R.call_far(P::Rid::surf_set_redraw_flags);
    bool skipped = presentation(R);
    R.block(3);
    R.call_far(P::Rid::front_free_picture_slot, uint16_t(13));
    R.block(4);  // ADD SP, the tests
    if (skipped && R.ds_word(ds::session_state) != 0) {
        R.block(1);
        R.set_ds_word(ds::session_state, 2);
        R.block(2);
        if (R.ds_word(ds::view_surface_present) != 0) {
            R.block(1);
            R.call_far(P::Rid::surf_free_view_buffer);
        }
        R.block(1);
        R.call_far(P::Rid::surf_free_back_buffer);
        R.block(3);
        if (sound() != SOUND_NONE) {
            R.block(2);
            if (sound() != SOUND_NO_SAMPLES) {
                R.block(3);
                R.call_far(P::Rid::mem_free, pushed_ds_far(R, ds::effect_buffer));
                R.block(3);
                R.set_ds_dword(ds::effect_buffer, 0);
            }
            R.block(3);
            R.call_far(P::Rid::mem_free, pushed_ds_far(R, ds::pre_fight_intro_sequences));
            R.block(5);
            R.call_far(P::Rid::mem_free, pushed_ds_far(R, ds::pre_fight_intro_bank));
            R.block(7);
            uint16_t disk = R.ds_word(uint16_t(ds::disk_table_a + 2 * R.ds_word(ds::disk_set_index)));
            R.call_far(P::Rid::front_load_file_or_prompt, ds::sample_file_name, disk);
            R.block(7);
            R.call_far(P::Rid::sys_load_file_into, ds::sample_file_name, pushed_ds_far(R, ds::sample_buffer));
            R.block(8);  // ADD SP, DX:AX stored, the two far pointers pushed, CALL
            R.set_ds_far(ds::sample_buffer, dx_ax_far());
            const Far samples = pushed_ds_far(R, ds::sample_buffer);  // pushed last first
            const Far bank = pushed_ds_far(R, ds::bout_fight_sound_bank);
            R.call_far(P::Rid::snd_link_samples, bank, samples);
            R.block(1);
        }
        R.block(3);
        R.call_far(P::Rid::front_release_picture_slot, uint16_t(16));
        R.block(4);
        R.call_far(P::Rid::front_release_picture_slot, uint16_t(4));
        R.block(4);
        R.call_far(P::Rid::front_select_boxer_data, uint16_t(1));
        R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
        R.leave_ret_far();
        return;
    }
    R.block(3);
    R.call_far(P::Rid::cam_render_view, uint16_t(10));
    R.block(5);
    R.set_ds_word(ds::boxers_in_scene, 1);
    R.call_far(P::Rid::fight_set_phase, uint16_t(7));
    R.block(5);
    R.call_far(P::Rid::show_scene_with_sprites, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
