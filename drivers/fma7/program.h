// The FM driver FMA7 as its routines see it: its segment, the offsets of its
// data, its routine ids and table, and the offsets it can be entered at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/kit/driver.h"

bool drv_fma7_entry(uint16_t offset);
// Whether the file read to offset 0 of `segment` is damaged, why in `why`.
bool drv_fma7_file_damaged(uint16_t segment, uint32_t count, char* why, size_t size);
// What is said of a file that passed it (a timer count not the game's), in `text`.
bool drv_fma7_file_note(uint16_t segment, char* text, size_t size);

struct Fma7 {
    static constexpr int row = 1;  // its row of driver_table
    static uint16_t segment() { return *driver_table[row].segment; }

    // The routines FMA7 shares with DSP7 name their code offsets in FMA7's
    // numbering; here they stand as they are.
    static constexpr uint16_t code(uint16_t off) { return off; }
    static constexpr uint16_t second_sample_voice = 0;  // voice 0 only
    static constexpr bool sample_start_saves_si_di = false;
    static constexpr uint16_t delta_index_reads = 0;   // the index delay word

    // Offsets of the driver's own data.
    struct cs {
        // Chip access and detection.
        static constexpr uint16_t opl_base_port = 0x0921;
        static constexpr uint16_t opl_data_delay = 0x0923;
        static constexpr uint16_t opl_index_delay = 0x0925;
        static constexpr uint16_t div_data_at = 0x04C2;   // code: the calibration's two DIVs
        static constexpr uint16_t div_index_at = 0x04D5;

        // The voice engine.
        static constexpr uint16_t op_offset_table = 0x081F;  // modulator, carrier offset per channel
        static constexpr uint16_t fnum_table = 0x0861;       // F-number words by signed semitone
        static constexpr uint16_t sample_rate_table = 0x08A9;  // 60 rate words by key
        static constexpr uint16_t note_velocity = 0x0927;    // 9 bytes, one per channel
        static constexpr uint16_t effect_table = 0x06AE;     // 5 handler offsets, codes 81h-85h

        // The sample player.
        static constexpr uint16_t data_start = 0x0C8C;          // far pointer
        static constexpr uint16_t play_pos = 0x0C90;            // far pointer
        static constexpr uint16_t data_end = 0x0C94;
        static constexpr uint16_t plays_left = 0x0C98;          // byte
        static constexpr uint16_t last_level = 0x0C9A;          // byte
        static constexpr uint16_t saved_timer_vector = 0x0C9C;  // far pointer
        static constexpr uint16_t game_timer_divisor = 0x0CA0;
        static constexpr uint16_t chain_reload = 0x0CA2;
        static constexpr uint16_t chain_count = 0x0CA4;
        static constexpr uint16_t play_idle = 0x0CA8;
        static constexpr uint16_t delta_table = 0x0CAA;         // 16 signed steps
        static constexpr uint16_t nibble_phase = 0x0CBA;        // byte
        static constexpr uint16_t held_byte = 0x0CBB;
        static constexpr uint16_t current_sample = 0x0CBC;
        static constexpr uint16_t level_table = 0x0CBD;         // 256 bytes
    };

    // What its file must hold (drivers/kit/file_check.h): its data up to the
    // end of the level table; the sample player idle; and where the count
    // it puts the game's timer back to lies (any count plays; another than
    // the game's is said).
    struct file {
        static constexpr uint32_t data_end = cs::level_table + 256;
        static constexpr uint16_t playing_byte = 0;
        static constexpr uint16_t idle_word = cs::play_idle;
        static constexpr uint16_t timer_count = cs::game_timer_divisor;
    };

#define DRIVER_ROUTINES "drivers/fma7/routines.def"
#include "drivers/common/routine_rows.h"
    static constexpr Rid sample_start = Rid::opl_sample_start;  // the FM sample start its points lie in
    static const Accepted accepted[72];
};

using Fma7Here = DrvHere<Fma7>;
