// The MT-32 driver LAS7 as its routines see it: its segment, the offsets of
// its data, its routine ids and table, and the offsets it can be entered at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/kit/driver.h"

bool drv_las7_entry(uint16_t offset);
// Whether the file read to offset 0 of `segment` is damaged, why in `why`.
bool drv_las7_file_damaged(uint16_t segment, uint32_t count, char* why, size_t size);
// What is said of a file that passed it (a timer count not the game's), in `text`.
bool drv_las7_file_note(uint16_t segment, char* text, size_t size);

struct Las7 {
    static constexpr int row = 4;  // its row of driver_table
    static uint16_t segment() { return *driver_table[row].segment; }

    // Offsets of the driver's own data.
    struct cs {
        static constexpr uint16_t upload_patch_middle = 0x0045;   // byte
        static constexpr uint16_t upload_patch_low = 0x0046;      // byte
        static constexpr uint16_t upload_timbre_middle = 0x0047;  // byte
        static constexpr uint16_t upload_timbre_low = 0x0048;     // byte
        static constexpr uint16_t upload_records_left = 0x0049;   // byte
        static constexpr uint16_t dt1_buffer = 0x004A;            // 249 bytes
        static constexpr uint16_t midi_in_ring = 0x014A;          // 40 bytes
        static constexpr uint16_t midi_in_write_pos = 0x0172;
        static constexpr uint16_t midi_in_read_pos = 0x0174;
        static constexpr uint16_t sysex_init_body = 0x0176;       // 23 bytes
        static constexpr uint16_t sysex_part_body = 0x0191;       // 4 bytes
    };

    // What its file must hold (drivers/kit/file_check.h): its data up to the
    // end of the part message's body; it plays no sound of its own.
    struct file {
        static constexpr uint32_t data_end = cs::sysex_part_body + 4;
        static constexpr uint16_t playing_byte = 0;
        static constexpr uint16_t idle_word = 0;
        static constexpr uint16_t timer_count = 0;
    };

#define DRIVER_ROUTINES "drivers/las7/routines.def"
#include "drivers/common/routine_rows.h"
    static const Accepted accepted[71];
};

using Las7Here = DrvHere<Las7>;
