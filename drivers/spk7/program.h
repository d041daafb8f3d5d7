// The PC-speaker driver SPK7 as its routines see it: its segment, the
// offsets of its data, its routine ids and table, and the offsets it can be
// entered at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/kit/driver.h"

bool drv_spk7_entry(uint16_t offset);
// Whether the file read to offset 0 of `segment` is damaged, why in `why`.
bool drv_spk7_file_damaged(uint16_t segment, uint32_t count, char* why, size_t size);
// What is said of a file that passed it (a timer count not the game's), in `text`.
bool drv_spk7_file_note(uint16_t segment, char* text, size_t size);

struct Spk7 {
    static constexpr int row = 0;  // its row of driver_table
    static uint16_t segment() { return *driver_table[row].segment; }

    // Offsets of the driver's own data (the first 030Ah bytes of the file).
    struct cs {
        static constexpr uint16_t key_divisors = 0x0048;      // 120 words: PIT count by key
        static constexpr uint16_t sample_rates = 0x0138;      // 60 words: voice 0's rate by key
        static constexpr uint16_t effective_key = 0x01B0;     // byte: the key the voice update used
        static constexpr uint16_t voice_active = 0x01B1;      // 7 bytes: FFh while the voice sounds
        static constexpr uint16_t sample_playing = voice_active;  // voice 0's: FFh while a sound plays
        static constexpr uint16_t voice_divisor = 0x01B8;     // 7 words: the count each voice sounds at
        static constexpr uint16_t voice_volume = 0x01C6;      // 7 bytes: 0 mutes a tone voice
        static constexpr uint16_t voice_sounding = 0x01CD;    // 7 bytes: the tick's copy
        static constexpr uint16_t tick_count = 0x01D4;        // byte
        static constexpr uint16_t loop_start = 0x01D5;        // far pointer
        static constexpr uint16_t sample_end = 0x01D9;
        static constexpr uint16_t sample_pos = 0x01E1;        // far pointer
        static constexpr uint16_t repeat_count = 0x01E5;      // byte; 0 endless
        static constexpr uint16_t last_level = 0x01EA;        // byte
        static constexpr uint16_t old_timer_vector = 0x02EB;  // far pointer
        static constexpr uint16_t game_timer_divisor = 0x02EF;
        static constexpr uint16_t chain_reload = 0x02F1;
        static constexpr uint16_t chain_countdown = 0x02F3;
        static constexpr uint16_t saved_pic_mask = 0x02F5;    // byte
        static constexpr uint16_t delta_table = 0x02F6;       // 16 bytes
        static constexpr uint16_t nibble_phase = 0x0306;      // byte: 00h or FFh
        static constexpr uint16_t held_byte = 0x0307;
        static constexpr uint16_t delta_level = 0x0308;
    };

    // What its file must hold (drivers/kit/file_check.h): its data area,
    // code from 030Ah on; no sound playing; and where the count
    // it puts the game's timer back to lies (any count plays; another than
    // the game's is said).
    struct file {
        static constexpr uint32_t data_end = 0x030A;
        static constexpr uint16_t playing_byte = cs::sample_playing;
        static constexpr uint16_t idle_word = 0;
        static constexpr uint16_t timer_count = cs::game_timer_divisor;
    };

    // The offsets that the routines this driver shares with its sibling
    // (drivers/common/timer_driver_impl.h) take from its code.
    struct timer_driver {
        static constexpr uint16_t init_return = 0x031C;      // init, after its silence call
        static constexpr uint16_t shutdown_return = 0x0344;  // shutdown, after its silence call
        static constexpr uint16_t play_return = 0x08AC;      // the play routine, after playback_reset
        static constexpr uint16_t reset_wait = 0x0703;       // playback_reset's wait for the stop: its CMP
        static constexpr uint16_t reset_ret = 0x070B;        // playback_reset's RET, after the wait's JNZ
    };

#define DRIVER_ROUTINES "drivers/spk7/routines.def"
#include "drivers/common/routine_rows.h"
    static const Accepted accepted[33];
};

using Spk7Here = DrvHere<Spk7>;
