// The Tandy program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Each
// module that the program's table instantiates adds the offsets it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Tandy {
    static constexpr const char* name = "Tandy";
    static constexpr uint16_t dgroup = 0x32AF;
    static constexpr uint16_t null_driver_seg = 0x3A2E;  // the null sound driver's code segment

    // Data-segment offsets, by name.
    struct ds {
        // game_main: command words, file names and messages of the start-up.
        static constexpr uint16_t opt_debug_word = 0x00D3;          // first-word value: the display probe
        static constexpr uint16_t opt_no_sound_word = 0x00D5;       // third-word value: no sound
        static constexpr uint16_t no_sound_driver_name = 0x00D7;
        static constexpr uint16_t opt_alt_driver_word = 0x00DC;     // third-word value: the driver at 00DE
        static constexpr uint16_t alt_driver_name = 0x00DE;
        static constexpr uint16_t opt_param_zero_word = 0x00E3;     // third-word value: driver load mode 0
        static constexpr uint16_t disk_set_probe_file = 0x00E5;     // present: disk set 1
        static constexpr uint16_t disk_check_file = 0x00F1;
        static constexpr uint16_t resource_main_text_style = 0x00FA;  // names of the four fonts
        static constexpr uint16_t resource_digit_text_style = 0x0104;
        static constexpr uint16_t resource_title_text_style = 0x0110;
        static constexpr uint16_t resource_fourth = 0x011C;
        static constexpr uint16_t song_buffer_name = 0x0125;
        static constexpr uint16_t memory_message_head = 0x012B;
        static constexpr uint16_t memory_message_tail = 0x014C;
        static constexpr uint16_t scene_file_name = 0x0154;
        static constexpr uint16_t driver_param = 0x0160;            // the driver load mode
        static constexpr uint16_t driver_name = 0x0164;             // 16 bytes
        static constexpr uint16_t effect_names = 0x0176;            // 24 near pointers
        static constexpr uint16_t driver_table = 0x01AA;            // 5 near pointers: the driver letters
        static constexpr uint16_t memory_table = 0x01B6;            // 6 words: paragraphs by sound setting
        static constexpr uint16_t disk_set_index = 0x01C2;          // word; also sound setting 6's need
        static constexpr uint16_t driver_error_msg = 0x0454;
        static constexpr uint16_t effect_sequence_name = 0x047D;    // base names of the sound data files
        static constexpr uint16_t effect_instrument_name = 0x0483;
        static constexpr uint16_t song_instrument_name = 0x0489;
        static constexpr uint16_t sample_archive_name = 0x048F;
        static constexpr uint16_t alt_buffer_mode = 0x680E;         // initial data: fixed memory check, back buffer
        static constexpr uint16_t sprite_remap_flag = 0x6812;       // initial data: memory check by sound setting
        static constexpr uint16_t debug_switch = 0x68E4;            // the display-probe word
        static constexpr uint16_t sound_setting = 0xAD76;
        // The four fonts (far pointers), as the start-up loads them.
        static constexpr uint16_t bout_default_text_state = 0x98C2;  // the default font
        static constexpr uint16_t bout_panel_font = 0xCE5A;          // the panel font
        static constexpr uint16_t title_text_style = 0xCDDE;         // the caption font
        static constexpr uint16_t show_result_text_state = 0xCDE4;   // the phrase font
        static constexpr uint16_t song_buffer = 0xCCCC;              // far pointer: 350 paragraphs
        // game_init_sound: the sound files and the effects (far pointers).
        static constexpr uint16_t effect_sequences = 0x8D12;         // the effect song file
        static constexpr uint16_t bout_fight_sound_bank = 0x98C8;    // the effect archive
        static constexpr uint16_t song_instruments = 0xCCC4;         // the song archive
        static constexpr uint16_t sample_buffer = 0xA8C0;
        static constexpr uint16_t effect_table = 0xD1CC;             // 24 far pointers

        // Small routines the dispatcher holds.
        static constexpr uint16_t divide_saved_seg = 0x688C;         // saved interrupt 0 vector: segment, then
        static constexpr uint16_t divide_saved_off = 0x688E;         //   offset
        static constexpr uint16_t joy_enabled = 0x6F16;              // byte: bit 0 first stick, bit 1 second
        static constexpr uint16_t msg_block_not_found = 0x7009;
        static constexpr uint16_t mono_attribute = 0x70A0;           // byte
        static constexpr uint16_t scale_x = 0x713E;
        static constexpr uint16_t scale_y = 0x7140;
        static constexpr uint16_t text_state_seg = 0x7180;           // the current text state's segment
        static constexpr uint16_t geo_sine_table = 0x7FCE;           // 257 Q14 words: the first quadrant
        static constexpr uint16_t rand_seed = 0x8A4C;                // dword, the run-time random seed
        static constexpr uint16_t snd_channels = 0x9D3A;             // 24 records of 76 bytes
        static constexpr uint16_t cam_auto_zoom_on = 0xA7EC;
        static constexpr uint16_t flip_present = 0xA84C;
        static constexpr uint16_t seq_last_key = 0xAE4E;             // 24 bytes
        static constexpr uint16_t snd_voices = 0xCED4;               // 46-byte records

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t half_width = 0x7132;           // projection state, ten words
        static constexpr uint16_t half_height = 0x7134;
        static constexpr uint16_t origin_x = 0x7136;
        static constexpr uint16_t origin_y = 0x7138;
        static constexpr uint16_t centre_x = 0x713A;
        static constexpr uint16_t centre_y = 0x713C;
        static constexpr uint16_t angle_x = 0x7142;              // horizontal view angle
        static constexpr uint16_t angle_y = 0x7144;              // vertical view angle
        static constexpr uint16_t geo_near_plane_depth = 0x7182;
        static constexpr uint16_t geo_arctan_table = 0x737C;     // 257 bytes: angle of tangent k / 256
        static constexpr uint16_t poly_circle_table_count = 0x767E;  // discs with k at or above: a polygon
        static constexpr uint16_t poly_circle_row_tables = 0x7680;   // near pointers to half-width bytes
        static constexpr uint16_t poly_pattern = 0x7FC0;         // span pattern: even rows high byte
        static constexpr uint16_t poly_draw_hook = 0x7FC4;       // far pointer: the span routine
        static constexpr uint16_t poly_line_hook = 0x7FC8;       // far pointer: the line routine
        static constexpr uint16_t dither_left_even = 0x836E;     // 256 bytes each: a colour's left pixel, even rows
        static constexpr uint16_t dither_right_even = 0x846E;    //   its right pixel
        static constexpr uint16_t dither_left_odd = 0x856E;      //   the same for odd rows
        static constexpr uint16_t dither_right_odd = 0x866E;

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x0000);
        static constexpr Far copy_block16_source = game_far(0x3A33, 0x0000);  // the picture decoder's table
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0938;   // far pointer, offset then segment

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t geo_slope_limit = 0x6A50;      // major extents below it use the table
        static constexpr uint16_t geo_slope_rows = 0x6A52;       // near pointers to rows of slope words
        static constexpr uint16_t ctx_current = 0x8052;          // the renderer's current DrawContext

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/tandy/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Tandy>(cs, ip); }
};
