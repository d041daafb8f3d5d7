// The Tandy sound driver TNS7 as its routines see it: its segment, the
// offsets of its data, its routine ids and table, and the offsets it can be
// entered at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/kit/driver.h"

bool drv_tns7_entry(uint16_t offset);
// Whether the file read to offset 0 of `segment` is damaged, why in `why`.
bool drv_tns7_file_damaged(uint16_t segment, uint32_t count, char* why, size_t size);
// What is said of a file that passed it (a timer count not the game's), in `text`.
bool drv_tns7_file_note(uint16_t segment, char* text, size_t size);

struct Tns7 {
    static constexpr int row = 3;  // its row of driver_table
    static uint16_t segment() { return *driver_table[row].segment; }

    // Offsets of the driver's own data (the first 05BFh bytes of the file).
    struct cs {
        static constexpr uint16_t volume_matrix = 0x003F;     // 256 bytes
        static constexpr uint16_t level_table = 0x013F;       // 256 bytes
        static constexpr uint16_t speaker_divisors = 0x023F;  // 120 words (voice 5)
        static constexpr uint16_t sample_rates = 0x032F;      // 60 words (voice 0's sounds)
        static constexpr uint16_t chip_divisors = 0x03A7;     // 120 words (voices 1 to 3)
        static constexpr uint16_t dac_divisors = 0x0497;      // 96 words (voice 0's tone)
        static constexpr uint16_t noise_codes = 0x0557;       // 8 words (voice 4)
        static constexpr uint16_t velocity_levels = 0x0567;   // 16 bytes
        static constexpr uint16_t effective_key = 0x0577;     // byte
        static constexpr uint16_t loop_start = 0x0578;        // far pointer
        static constexpr uint16_t sample_end = 0x057C;
        static constexpr uint16_t sample_pos = 0x057E;        // far pointer
        static constexpr uint16_t repeat_count = 0x0582;      // byte; 0 endless
        static constexpr uint16_t last_level = 0x0587;        // byte
        static constexpr uint16_t old_timer_vector = 0x0588;  // far pointer
        static constexpr uint16_t game_timer_divisor = 0x058C;
        static constexpr uint16_t chain_reload = 0x058E;
        static constexpr uint16_t chain_countdown = 0x0590;
        static constexpr uint16_t saved_pic_mask = 0x0592;    // byte
        static constexpr uint16_t sample_playing = 0x0595;    // byte: FFh while a sound plays
        static constexpr uint16_t delta_table = 0x0596;       // 16 bytes
        static constexpr uint16_t nibble_phase = 0x05A6;      // byte: 00h or FFh
        static constexpr uint16_t held_byte = 0x05A7;
        static constexpr uint16_t delta_level = 0x05A8;
        static constexpr uint16_t velocity_volume = 0x05A9;   // 6 bytes
        static constexpr uint16_t voice_volume = 0x05AF;      // 6 bytes
        static constexpr uint16_t attenuation_commands = 0x05B5;  // 5 bytes
        static constexpr uint16_t tone_commands = 0x05BA;     // 5 bytes
    };

    // What its file must hold (drivers/kit/file_check.h): its data area,
    // code from 05BFh on; no sound playing; and where the count
    // it puts the game's timer back to lies (any count plays; another than
    // the game's is said).
    struct file {
        static constexpr uint32_t data_end = 0x05BF;
        static constexpr uint16_t playing_byte = cs::sample_playing;
        static constexpr uint16_t idle_word = 0;
        static constexpr uint16_t timer_count = cs::game_timer_divisor;
    };

    // The offsets that the routines this driver shares with its sibling
    // (drivers/common/timer_driver_impl.h) take from its code.
    struct timer_driver {
        static constexpr uint16_t init_return = 0x061A;      // init, after its silence call
        static constexpr uint16_t shutdown_return = 0x0646;  // shutdown, after its silence call
        static constexpr uint16_t play_return = 0x0BB6;      // the play routine, after playback_reset
        static constexpr uint16_t reset_wait = 0x0A5D;       // playback_reset's wait for the stop: its CMP
        static constexpr uint16_t reset_ret = 0x0A65;        // playback_reset's RET, after the wait's JNZ
    };

#define DRIVER_ROUTINES "drivers/tns7/routines.def"
#include "drivers/common/routine_rows.h"
    static const Accepted accepted[39];
};

using Tns7Here = DrvHere<Tns7>;
