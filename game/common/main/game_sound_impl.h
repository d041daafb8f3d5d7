// Music and effects of the game's main module, between the game and its
// sound interface. What is allowed depends on the sound setting: 0 reads
// songs raw, 3 loads no sample file and never switches banks, 6 is no
// sound. Included only by the file of each program that instantiates them.
#pragma once

#include "game/common/main/game_sound.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace game_sound_detail {

constexpr uint16_t SETTING_RAW_SONGS = 0, SETTING_NO_SAMPLES = 3, SETTING_NO_SOUND = 6;
constexpr int EFFECT_COUNT = 24;
constexpr uint16_t SONG_BUFFER_PARAGRAPHS = 350;
constexpr uint16_t FADE_TICKS_PER_STEP = 4;
constexpr int16_t ANNOUNCEMENT = 99;

// The disk that holds a file of the given disk-number table, for the disk set.
template <class P>
// The disk word pushed from its table (MOV BX, SHL, PUSH [table+BX]),
// then the name pushed and the CALL.
uint16_t disk_of(Here<P>& R, uint16_t table) {
    R.block(3 + 2);
    return R.ds_word(uint16_t(table + 2 * R.ds_word(P::ds::disk_set_index)));
}

// Loads the named sample bank into the effect buffer and links the effect
// instruments to it, inside the replay's resync brackets when asked for.
// The buffer's pointer is not tested: the game asks for these effects only
// while the pre-fight sequence has set the buffer.
// The name's pointer lives at DS:name_at and is pushed from there for each
// call that takes it.
template <class P>
void switch_bank(Here<P>& R, uint16_t name_at, uint16_t bank, bool resync) {
    if (resync) {
        R.block(1);  // CALL
        R.call_far(P::Rid::ctl_request_resync);
    }
    const uint16_t disk = disk_of(R, P::ds::disk_table_b);
    const uint16_t name = R.ds_word(name_at);
    R.call_far(P::Rid::front_load_file_or_prompt, name, disk);
    R.block(5);  // ADD SP,4; the buffer's two words and the name pushed; CALL
    const Far buffer_to = pushed_ds_far(R, P::ds::effect_buffer);
    R.call_far(P::Rid::sys_load_file_into, R.ds_word(name_at), buffer_to);
    R.block(6);  // ADD SP,6; the two far pointers' four words pushed; CALL
    // pushed from the last: the buffer's segment and offset words, then the bank's
    const Far buffer = pushed_ds_far(R, P::ds::effect_buffer);
    const Far bank_at = pushed_ds_far(R, P::ds::bout_fight_sound_bank);
    R.call_far(P::Rid::snd_link_samples, bank_at, buffer);
    R.block(2);  // ADD SP,8; the bank's store
    R.set_ds_word(P::ds::sample_bank, bank);
    if (resync) {
        R.block(1);  // CALL
        R.call_far(P::Rid::ctl_check_replay_end);
    }
}

}  // namespace game_sound_detail

// (effect, force): starts effect n unless the fight's rules keep it out,
// switching the effect buffer's sample bank first when the effect needs
// another one.
template <class P>
void game_play_sound() {
    using namespace game_sound_detail;
    Here<P> R{P::Rid::game_play_sound};
    R.enter(0);
    // PUSH BP, MOV BP,SP; then each test a compare and its jump, the words
    // read one by one, the first that fails jumping to the way out.
    // The effect number is compared in place at each of its tests, and
    // loaded again for the slot's offset.
    const auto n = [&R] { return int16_t(R.arg(0)); };
    R.block(2 + 2);
    bool allowed = n() != 12;
    if (allowed) R.block(2), allowed = R.ds_word(P::ds::sound_setting) != SETTING_NO_SOUND;
    if (allowed) R.block(2), allowed = R.ds_word(P::ds::show_effects_muted) == 0;
    if (allowed) R.block(2), allowed = R.ds_word(P::ds::replay_searching) == 0;
    if (allowed) {
        R.block(2);
        if (R.ds_word(P::ds::phase_still) != 0) {  // no swings sound outside a contest
            R.block(2);
            allowed = n() != 5;
            if (allowed) R.block(2), allowed = n() != 6;
        }
    }
    if (allowed) {
        R.block(2);  // the force word's test
        if (R.arg(1) == 0) {
            R.block(2);  // PUSH CS and the near CALL
            R.call_far(P::Rid::game_sound_finished);
            R.block(2);  // the answer's test
            allowed = cpu_regs.AX == 1;
        }
    }
    if (allowed) {
        R.block(2);
        if (R.ds_word(P::ds::countdown_active) != 0) {
            // n below 13 (signed), then none of 3, 4 and 10.
            R.block(2);
            if (n() < 13) {
                R.block(2);
                if (n() != 3) {
                    R.block(2);
                    if (n() != 4) R.block(2), allowed = n() == 10;
                }
            }
        }
    }
    if (!allowed) {
        R.block(2);
        return R.leave_ret_far();
    }
    R.block(2);
    if (R.ds_word(P::ds::sound_setting) != SETTING_NO_SAMPLES) {  // read again: a callee may have moved it
        // The three tests one after the other, the bank read at each.
        R.block(2);
        if (n() >= 14) {
            R.block(2);
            if (n() <= 21) {
                R.block(2);
                if (R.ds_word(P::ds::sample_bank) != 2) switch_bank(R, P::ds::bank2_name_ptr, 2, true);
            }
        }
        R.block(2);
        if (n() == 23) {
            R.block(2);
            if (R.ds_word(P::ds::sample_bank) != 3) switch_bank(R, P::ds::bank3_name_ptr, 3, true);
        }
        R.block(2);
        if (n() == 11) switch_bank(R, P::ds::bank1_name_ptr, 1, false);  // every time, the clock left running
    }
    // The slot's offset (MOV, two SHLs), its two words pushed (the segment
    // word first), CALL.
    R.block(6);
    const uint16_t slot = far_slot(P::ds::effect_table, uint16_t(n()));
    R.call_far(P::Rid::snd_play_effect, pushed_ds_far(R, slot));
    R.block(4);  // ADD SP,4; the handle's store; POP BP; RETF
    R.set_ds_word(P::ds::effect_handle, cpu_regs.AX);
    R.leave_ret_far();
}

// (song): starts song n into the song buffer unless it is the song started
// last; packed song files, or raw ones with sound setting 0.
template <class P>
void game_load_song() {
    using namespace game_sound_detail;
    Here<P> R{P::Rid::game_load_song};
    R.enter(0);
    R.block(5);  // PUSH BP, MOV BP,SP; MOV AX,[BP+6], its compare with the song started last, the jump
    uint16_t n = R.arg(0);
    if (n == R.ds_word(P::ds::current_song)) {
        R.block(2);
        return R.leave_ret_far();
    }
    R.block(2);  // PUSH CS and the near CALL
    R.call_far(P::Rid::game_stop_music);
    R.block(3);
    const bool packed = R.ds_word(P::ds::sound_setting) != SETTING_RAW_SONGS;
    // The name from its table, packed or raw (MOV BX,[BP+6]; SHL BX,1;
    // PUSH [table+BX]).
    const uint16_t names = packed ? uint16_t(P::ds::packed_song_names) : uint16_t(P::ds::raw_song_names);
    const auto name_of = [&] { return R.ds_word(uint16_t(names + 2 * R.arg(0))); };
    // The disk word pushed first, then the name.
    R.block(3);
    const uint16_t disk = disk_of(R, P::ds::disk_table_a);
    const uint16_t name = name_of();
    R.call_far(P::Rid::front_load_file_or_prompt, name, disk);
    if (packed) {
        // ADD SP,4; the name read again from its table (the callee may have
        // changed BX); CALL.
        R.block(5);
        R.call_far(P::Rid::res_load_packed, name_of());
        // ADD SP,2; the block kept (two MOVs); the count (MOV, PUSH), the
        // buffer's segment and the block's pushed; CALL.
        R.block(8);
        Far block = dx_ax_far();
        R.call_far(P::Rid::mem_copy_paragraphs, block.seg, R.ds_word(uint16_t(P::ds::song_buffer + 2)),
                   SONG_BUFFER_PARAGRAPHS);
        R.block(4);  // ADD SP,6; the block's two words pushed; CALL
        R.call_far(P::Rid::mem_free, block);
        R.block(1);  // the JMP past the raw song's load (its ADD SP is the join's)
    } else {
        // ADD SP,4; the buffer's two words pushed, the name read again from
        // its table and pushed (three); CALL.
        R.block(7);
        const Far buffer = pushed_ds_far(R, P::ds::song_buffer);
        R.call_far(P::Rid::sys_load_file_into, name_of(), buffer);
    }
    // ADD SP; the name (MOV, PUSH) and the two far pointers' words pushed;
    // CALL.
    R.block(8);
    const Far instruments = pushed_ds_far(R, P::ds::song_instruments);
    R.call_far(P::Rid::snd_find_sequence, pushed_ds_far(R, P::ds::song_buffer), instruments, P::ds::song_entry_name);
    R.block(6);  // ADD SP,10; the two stores; the pointer's two words pushed; CALL
    R.set_ds_far(P::ds::song_entry, dx_ax_far());
    R.call_far(P::Rid::snd_start_music, pushed_ds_far(R, P::ds::song_entry));
    R.block(5);  // ADD SP,4; the song (MOV AX,[BP+6]) stored; POP BP, RETF
    R.set_ds_word(P::ds::current_song, R.arg(0));
    R.leave_ret_far();
}

// Fades out music that still plays, stops it and forgets the song; nothing
// without sound. The routine builds no frame: its 40 bytes hold the setting's
// test, three far calls with the fade's pushed 4 and POP CX, the answer's
// test and the song's store of FFFFh, and a RETF (38 bytes at the fewest),
// where PUSH BP, MOV BP,SP and POP BP would make 42.
template <class P>
void game_stop_music() {
    using namespace game_sound_detail;
    Here<P> R{P::Rid::game_stop_music};
    R.block(3);  // the setting read, compared with 6, the jump
    if (R.ds_word(P::ds::sound_setting) != SETTING_NO_SOUND) {
        R.call_far(P::Rid::snd_music_finished);
        R.block(2);
        if (cpu_regs.AX == 0) {
            R.block(3);  // MOV AX,4; PUSH AX; CALL
            R.call_far(P::Rid::snd_fade_out_music, FADE_TICKS_PER_STEP);
            R.block(1);  // POP CX
        }
        R.block(1);  // CALL
        R.call_far(P::Rid::snd_stop_music);
        R.block(1);
        R.set_ds_word(P::ds::current_song, 0xFFFF);
    }
    R.block(1);  // RETF
    R.ret_far();
}

// AX = 1 when the effect started last has ended (always without sound), else
// 0. The routine builds no frame: its callee runs right below its return address.
template <class P>
void game_sound_finished() {
    using namespace game_sound_detail;
    Here<P> R{P::Rid::game_sound_finished};
    R.block(3);
    if (R.ds_word(P::ds::sound_setting) == SETTING_NO_SOUND) {
        R.block(2);  // MOV AX,1 and the JMP past the channel's question
        cpu_regs.AX = 1;
    } else {
        R.block(2);
        R.call_far(P::Rid::snd_effect_channel_idle, R.ds_word(P::ds::effect_handle));
        R.block(1);  // POP CX
    }
    R.block(1);
    R.ret_far();
}

// (driver file name): loads the driver (an error stop when it fails), the
// effect sequences, both instrument files and, unless the setting has no
// samples, the sample file; links them and finds the 24 effects.
template <class P>
void game_init_sound() {
    using namespace game_sound_detail;
    Here<P> R{P::Rid::game_init_sound};
    R.enter(0);
    // The effects' count lives in SI across the look-ups' calls, saved after
    // BP as the game's routines keep SI for their callers.
    R.push_regs(Reg::SI);
    // PUSH BP, MOV BP,SP, PUSH SI; the parameter pushed, 0 moved and pushed,
    // the name pushed; CALL.
    R.block(8);
    const uint16_t parameter = R.ds_word(P::ds::driver_param);
    R.call_far(P::Rid::snd_load_driver, R.arg(0), uint16_t(0), parameter);
    R.block(3);  // ADD SP, the answer's test and jump
    if (cpu_regs.AX != 0) {
        R.block(3);  // MOV AX,message; PUSH AX; CALL
        R.call_far(P::Rid::sys_fatal_error, P::ds::driver_error_msg);  // does not return
    }

    // Each load: MOV AX,name; PUSH AX; CALL; POP CX; the two stores.
    R.block(3);
    R.call_far(P::Rid::snd_load_sequence_file, P::ds::effect_sequence_name);
    R.block(6);
    R.set_ds_far(P::ds::effect_sequences, dx_ax_far());
    R.call_far(P::Rid::snd_load_instrument_file, P::ds::effect_instrument_name);
    R.block(6);
    R.set_ds_far(P::ds::bout_fight_sound_bank, dx_ax_far());
    R.call_far(P::Rid::snd_load_instrument_file, P::ds::song_instrument_name);
    R.block(3);
    R.set_ds_far(P::ds::song_instruments, dx_ax_far());
    // The setting's two tests, each a compare of its word in place and a
    // jump past the load; the load's MOV, PUSH and CALL.
    R.block(2);
    bool samples_wanted = R.ds_word(P::ds::sound_setting) != SETTING_NO_SAMPLES;
    if (samples_wanted) R.block(2), samples_wanted = R.ds_word(P::ds::sound_setting) != SETTING_NO_SOUND;
    if (samples_wanted) {
        R.block(3);
        R.call_far(P::Rid::snd_load_sample_file, P::ds::sample_archive_name);
        R.block(3);  // POP CX, the two stores
        R.set_ds_far(P::ds::sample_buffer, dx_ax_far());
    }
    R.block(5);  // the two far pointers' four words pushed; CALL
    // Each pointer pushed from DS segment word first, the samples' first.
    Far samples = pushed_ds_far(R, P::ds::sample_buffer);
    R.call_far(P::Rid::snd_link_samples, pushed_ds_far(R, P::ds::song_instruments), samples);
    R.block(6);  // ADD SP, then as above
    samples = pushed_ds_far(R, P::ds::sample_buffer);
    R.call_far(P::Rid::snd_link_samples, pushed_ds_far(R, P::ds::bout_fight_sound_bank), samples);
    R.block(1 + 1);  // ADD SP; XOR SI,SI
    cpu_regs.SI = 0;
    for (int i = 0; i < EFFECT_COUNT; i = cpu_regs.SI) {
        R.block(8);
        // The name (MOV BX,SI; SHL BX,1; PUSH [names+BX]), then the two
        // pointers, each segment word first.
        const uint16_t name = R.ds_word(uint16_t(P::ds::effect_names + 2 * i));
        const Far bank = pushed_ds_far(R, P::ds::bout_fight_sound_bank);
        R.call_far(P::Rid::snd_find_sequence, pushed_ds_far(R, P::ds::effect_sequences), bank, name);
        // ADD SP; the slot's two stores; INC SI, its CMP and the JL.
        R.block(6);
        R.set_ds_far(far_slot(P::ds::effect_table, uint16_t(i)), dx_ax_far());
        cpu_regs.SI = uint16_t(i + 1);
        if (i + 1 < EFFECT_COUNT) R.poll();  // the JL back, not after the last
    }
    R.block(3);  // POP SI, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// (effect): puts sample bank 0 back for effects outside 0 to 9, and plays
// the announcement for 99; no other effect is played here.
template <class P>
void game_load_and_play_effect() {
    using namespace game_sound_detail;
    Here<P> R{P::Rid::game_load_and_play_effect};
    R.enter(0);
    // PUSH BP, MOV BP,SP; the three words' tests, each a compare and a
    // jump, the first that fails jumping to the way out.
    R.block(2 + 2);
    // The effect number is compared in place at each of its tests.
    const auto n = [&R] { return int16_t(R.arg(0)); };
    bool allowed = R.ds_word(P::ds::sound_setting) != SETTING_NO_SOUND;
    if (allowed) R.block(2), allowed = R.ds_word(P::ds::effects_on) != 0;
    if (allowed) R.block(2), allowed = R.ds_word(P::ds::replay_searching) == 0;
    if (allowed) {
        R.block(2);  // the count's word compared, the jump
        if (R.ds_word(P::ds::countdown_active) != 0) {
            // The step loaded, compared with 2 and jumped on; above 2
            // compared with 10 and jumped on.
            int16_t step = int16_t(R.ds_word(P::ds::count));
            R.block(step > 2 ? 5 : 3);
            allowed = !(step > 2 && step < 10);
        }
    }
    if (!allowed) {
        R.block(2);
        return R.leave_ret_far();
    }
    // The buffer's pointer is read where each test makes it: after the bank
    // and number tests, and again for the announcement, after the reload.
    // The bank compared with 0 and jumped on; n compared with 0 (JL to the
    // reload), then with 9 (JLE past it).
    const bool other_bank = R.ds_word(P::ds::sample_bank) != 0;
    const bool below = other_bank && n() < 0;
    const bool outside = below || (other_bank && n() > 9);
    R.block(other_bank ? (below ? 4 : 6) : 2);
    if (outside) {
        R.block(4);  // the pointer's two words tested, the jump; CALL
        if (!is_null(R.ds_far(P::ds::effect_buffer))) {
            R.call_far(P::Rid::ctl_request_resync);
            R.block(1);  // the name a constant: its MOV before the PUSH
            R.call_far(P::Rid::front_load_file_or_prompt, P::ds::pre_fight_effect_file_name, disk_of(R, P::ds::disk_table_b));
            R.block(6);  // ADD SP,4; the buffer's two words and the name (MOV, PUSH) pushed; CALL
            R.call_far(P::Rid::sys_load_file_into, P::ds::pre_fight_effect_file_name,
                       pushed_ds_far(R, P::ds::effect_buffer));
            R.block(2);  // ADD SP,6; CALL
            R.call_far(P::Rid::ctl_check_replay_end);
        }
        R.block(1);
        R.set_ds_word(P::ds::sample_bank, 0);
    }
    R.block(2);  // n compared with 99, the jump
    bool play = n() == ANNOUNCEMENT;
    if (play) {
        // The buffer's two words ORed and jumped on; a 0:0 buffer's setting
        // compared with 3 and jumped on.
        const bool buffer = !is_null(R.ds_far(P::ds::effect_buffer));
        R.block(buffer ? 3 : 5);
        play = buffer || R.ds_word(P::ds::sound_setting) == SETTING_NO_SAMPLES;
    }
    if (play) {
        R.block(3);
        R.call_far(P::Rid::snd_play_effect, pushed_ds_far(R, P::ds::announcement_effect));
        R.block(2);  // ADD SP, the handle's store
        R.set_ds_word(P::ds::effect_handle, cpu_regs.AX);
    }
    R.block(2);
    R.leave_ret_far();
}
