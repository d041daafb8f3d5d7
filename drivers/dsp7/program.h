// The Sound Blaster driver DSP7 as its routines see it: its segment, the
// offsets of its data, its routine ids and table, and the offsets it can be
// entered at. Its FM engine and OPL sample player are FMA7's routines placed
// elsewhere; code(off) moves an offset of FMA7's to DSP7's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/kit/driver.h"

bool drv_dsp7_entry(uint16_t offset);
// Whether the file read to offset 0 of `segment` is damaged, why in `why`.
bool drv_dsp7_file_damaged(uint16_t segment, uint32_t count, char* why, size_t size);
// What is said of a file that passed it (a timer count not the game's), in `text`.
bool drv_dsp7_file_note(uint16_t segment, char* text, size_t size);

struct Dsp7 {
    static constexpr int row = 2;  // its row of driver_table
    static uint16_t segment() { return *driver_table[row].segment; }

    // An offset inside a routine DSP7 shares with FMA7, from FMA7's to DSP7's.
    static constexpr uint16_t code(uint16_t off) {
        if (off == 0x00B7 || off == 0x00C6) return uint16_t(off + 0x0C);    // set-instrument's returns
        if (off == 0x0138 || off == 0x014E) return uint16_t(off + 0x1E);    // note-on's returns
        if (off == 0x02D4) return 0x0316;                                     // voice update's tail
        if (off >= 0x03BC && off < 0x0487) return uint16_t(off + 0x4B);     // bend pitch
        if (off >= 0x0487 && off < 0x0930) return uint16_t(off + 0x3F);     // FM routines and data
        if (off >= 0x098C && off < 0x099C) return uint16_t(off + 0x79);     // shut-down
        if (off >= 0x099C && off <= 0x0A66) return uint16_t(off + 0x4E2);   // sample stop, handlers
        if (off > 0x0A66 && off < 0x0B4B) return uint16_t(off + 0x4E1);     // the delta handler's rest
        if (off == 0x0B5C) return 0x106A;                                     // the sample start
        if (off >= 0x0BEF && off < 0x0C8C) return uint16_t(off + 0x510);
        return off;
    }
    static constexpr uint16_t second_sample_voice = 10;  // the OPL sample voice
    static constexpr bool sample_start_saves_si_di = true;
    static constexpr uint16_t delta_index_reads = 5;

    // Offsets of the driver's own data.
    struct cs {
        // FM chip access and detection.
        static constexpr uint16_t opl_base_port = 0x0960;
        static constexpr uint16_t opl_data_delay = 0x0962;
        static constexpr uint16_t opl_index_delay = 0x0964;
        static constexpr uint16_t div_data_at = 0x0501;   // code: the calibration's two DIVs
        static constexpr uint16_t div_index_at = 0x0514;

        // The FM voice engine.
        static constexpr uint16_t op_offset_table = 0x085E;
        static constexpr uint16_t fnum_table = 0x08A0;
        static constexpr uint16_t sample_rate_table = 0x08E8;
        static constexpr uint16_t note_velocity = 0x0966;
        static constexpr uint16_t effect_table = 0x06ED;

        // The card.
        static constexpr uint16_t sb_base_port = 0x11BC;
        static constexpr uint16_t sb_irq_line = 0x11BE;
        static constexpr uint16_t probe_vector_slots = 0x11C0;  // lines 2, 3, 5, 7: 4 bytes each
        static constexpr uint16_t play_vector_slot = 0x11D0;

        // The DSP playback.
        static constexpr uint16_t start_page = 0x11D4;      // byte
        static constexpr uint16_t start_offset = 0x11D5;
        static constexpr uint16_t total_length = 0x11D7;    // 32 bits
        static constexpr uint16_t dma_page = 0x11DB;        // byte
        static constexpr uint16_t dma_offset = 0x11DC;
        static constexpr uint16_t dma_count = 0x11DE;
        static constexpr uint16_t bytes_left = 0x11E0;      // 32 bits
        static constexpr uint16_t dsp_play_idle = 0x11E4;
        static constexpr uint16_t output_command = 0x11E6;  // byte
        static constexpr uint16_t dsp_plays_left = 0x11E7;
        static constexpr uint16_t saved_pic_mask = 0x11E9;  // byte

        // The OPL sample player.
        static constexpr uint16_t data_start = 0x11EA;
        static constexpr uint16_t play_pos = 0x11EE;
        static constexpr uint16_t data_end = 0x11F2;
        static constexpr uint16_t plays_left = 0x11F6;
        static constexpr uint16_t last_level = 0x11F8;
        static constexpr uint16_t saved_timer_vector = 0x11FA;
        static constexpr uint16_t game_timer_divisor = 0x11FE;
        static constexpr uint16_t chain_reload = 0x1200;
        static constexpr uint16_t chain_count = 0x1202;
        static constexpr uint16_t play_idle = 0x1206;
        static constexpr uint16_t delta_table = 0x1208;
        static constexpr uint16_t nibble_phase = 0x1218;
        static constexpr uint16_t held_byte = 0x1219;
        static constexpr uint16_t current_sample = 0x121A;
        static constexpr uint16_t level_table = 0x121B;
    };

    // What its file must hold (drivers/kit/file_check.h): its data up to the
    // end of the OPL player's level table; that player idle (the DSP's own
    // idle word is set by its first stop or start); and where the count
    // it puts the game's timer back to lies (any count plays; another than
    // the game's is said).
    struct file {
        static constexpr uint32_t data_end = cs::level_table + 256;
        static constexpr uint16_t playing_byte = 0;
        static constexpr uint16_t idle_word = cs::play_idle;
        static constexpr uint16_t timer_count = cs::game_timer_divisor;
    };

#define DRIVER_ROUTINES "drivers/dsp7/routines.def"
#include "drivers/common/routine_rows.h"
    static constexpr Rid sample_start = Rid::dsp7_sample_start;  // the sample start the FM sample start's points lie in
    static const Accepted accepted[130];
};

using Dsp7Here = DrvHere<Dsp7>;
