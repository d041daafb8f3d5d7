// The CGA program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Each
// offset is the CGA program's own; the modules still to come add theirs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Cga {
    static constexpr const char* name = "Cga";
    static constexpr uint16_t dgroup = 0x3308;
    static constexpr uint16_t null_driver_seg = 0x3A87;  // the null sound driver's code segment

    // Data-segment offsets, by name.
    struct ds {
        // game_main: command words, file names and messages of the start-up.
        static constexpr uint16_t opt_debug_word = 0x00D3;       // first-word value: Hercules display
        static constexpr uint16_t opt_no_sound_word = 0x00D5;    // third-word value: no sound
        static constexpr uint16_t no_sound_driver_name = 0x00D7;
        static constexpr uint16_t opt_alt_driver_word = 0x00DC;  // third-word value: the driver at 00DE
        static constexpr uint16_t alt_driver_name = 0x00DE;
        static constexpr uint16_t opt_param_zero_word = 0x00E3;  // third-word value: driver parameter 0
        static constexpr uint16_t disk_set_probe_file = 0x00E5;  // present: disk set 1
        static constexpr uint16_t disk_check_file = 0x00F1;
        static constexpr uint16_t resource_main_text_style = 0x00FA;  // the four fonts' file names
        static constexpr uint16_t resource_digit_text_style = 0x0104;
        static constexpr uint16_t resource_title_text_style = 0x0110;
        static constexpr uint16_t resource_fourth = 0x011C;
        static constexpr uint16_t song_buffer_name = 0x0125;
        static constexpr uint16_t memory_message_head = 0x012B;
        static constexpr uint16_t memory_message_tail = 0x014C;
        static constexpr uint16_t scene_file_name = 0x0154;
        static constexpr uint16_t driver_param = 0x0160;     // driver_load_option
        static constexpr uint16_t driver_name = 0x0164;      // driver_file_name, 16 bytes
        static constexpr uint16_t driver_table = 0x01AA;     // driver_letter_table: 5 near pointers
        static constexpr uint16_t memory_table = 0x01B6;     // memory_need_table: 6 words
        static constexpr uint16_t disk_set_index = 0x01C2;
        static constexpr uint16_t alt_buffer_mode = 0x680C;  // no back buffer: the fixed memory need
        static constexpr uint16_t sprite_remap_flag = 0x6810;  // the memory check against memory_table
        static constexpr uint16_t debug_switch = 0x68D0;     // hercules_mode
        static constexpr uint16_t sound_setting = 0xAE36;
        static constexpr uint16_t song_buffer = 0xCD88;             // far pointer: 350 paragraphs
        static constexpr uint16_t bout_default_text_state = 0x9982;  // font_main, far pointer
        static constexpr uint16_t bout_panel_font = 0xCF16;          // font_numbers
        static constexpr uint16_t title_text_style = 0xCE9A;         // font_caption
        static constexpr uint16_t show_result_text_state = 0xCEA0;   // font_phrase

        // The routines the dispatcher holds.
        static constexpr uint16_t divide_saved_seg = 0x6878;     // saved interrupt 0 vector: segment, then
        static constexpr uint16_t divide_saved_off = 0x687A;     //   offset
        static constexpr uint16_t msg_block_not_found = 0x6FF5;
        static constexpr uint16_t mono_attribute = 0x708C;       // byte
        static constexpr uint16_t scale_x = 0x712A;              // the projection's scales
        static constexpr uint16_t scale_y = 0x712C;
        static constexpr uint16_t text_state_off = 0x716A;       // the current text state: far pointer
        static constexpr uint16_t text_state_seg = 0x716C;
        static constexpr uint16_t rand_seed = 0x8B10;            // dword, the run-time random seed
        static constexpr uint16_t snd_channels = 0x9DFA;         // 24 records of 76 bytes
        static constexpr uint16_t cam_auto_zoom_on = 0xA8AC;
        static constexpr uint16_t flip_present = 0xA90C;
        static constexpr uint16_t seq_last_key = 0xAF0C;         // 24 bytes
        static constexpr uint16_t snd_voices = 0xCF90;           // 46-byte records

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t half_width = 0x711E;           // projection state, ten words
        static constexpr uint16_t half_height = 0x7120;
        static constexpr uint16_t origin_x = 0x7122;
        static constexpr uint16_t origin_y = 0x7124;
        static constexpr uint16_t centre_x = 0x7126;
        static constexpr uint16_t centre_y = 0x7128;
        static constexpr uint16_t angle_x = 0x712E;              // horizontal view angle
        static constexpr uint16_t angle_y = 0x7130;              // vertical view angle
        static constexpr uint16_t geo_near_plane_depth = 0x716E;
        static constexpr uint16_t geo_arctan_table = 0x733E;     // 257 bytes: angle of tangent k / 256
        static constexpr uint16_t poly_pattern = 0x7F82;         // span pattern: even rows high byte
        static constexpr uint16_t poly_draw_hook = 0x7F86;       // far pointer: the span routine
        static constexpr uint16_t poly_line_hook = 0x7F8A;       // far pointer: the line routine
        static constexpr uint16_t geo_sine_table = 0x7F90;       // 257 Q14 words: the first quadrant

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x0000);
        static constexpr Far copy_block16_source = game_far(0x3A8C, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0962;   // far pointer, offset then segment
        static constexpr uint16_t crit_handler = 0x0966;        // far pointer, offset then segment

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t geo_slope_limit = 0x7164;      // major extents below it use the table
        static constexpr uint16_t geo_slope_rows = 0x7166;       // near pointers to rows of slope words
        static constexpr uint16_t ctx_current = 0x86D8;          // the renderer's current DrawContext

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/cga/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Cga>(cs, ip); }
};
