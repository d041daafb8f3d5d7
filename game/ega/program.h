// The EGA program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Every
// offset is this program's own: its blocks moved by different amounts, so
// none is derived from another program's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Ega {
    static constexpr const char* name = "Ega";
    static constexpr uint16_t dgroup = 0x369E;
    static constexpr uint16_t null_driver_seg = 0x3E1C;  // the null sound driver's code segment

    // Data-segment offsets, by name.
    struct ds {
        // game_main: command words, file names and messages of the start-up.
        static constexpr uint16_t opt_debug_word = 0x00D3;       // first-word value: debug console
        static constexpr uint16_t opt_no_sound_word = 0x00D5;    // third-word value: no sound
        static constexpr uint16_t no_sound_driver_name = 0x00D7;
        static constexpr uint16_t opt_alt_driver_word = 0x00DC;  // third-word value: the driver at 00DE
        static constexpr uint16_t alt_driver_name = 0x00DE;
        static constexpr uint16_t opt_param_zero_word = 0x00E3;  // third-word value: driver parameter 0
        static constexpr uint16_t disk_set_probe_file = 0x00E5;  // present: disk set 1
        static constexpr uint16_t disk_check_file = 0x00F1;
        static constexpr uint16_t resource_main_text_style = 0x00FA;  // names of the resident resources
        static constexpr uint16_t resource_digit_text_style = 0x0104;
        static constexpr uint16_t resource_title_text_style = 0x0110;
        static constexpr uint16_t resource_fourth = 0x011C;
        static constexpr uint16_t song_buffer_name = 0x0125;
        static constexpr uint16_t memory_message_head = 0x012B;
        static constexpr uint16_t memory_message_tail = 0x014C;
        static constexpr uint16_t scene_file_name = 0x0154;
        static constexpr uint16_t driver_param = 0x0160;
        static constexpr uint16_t driver_name = 0x0164;          // 70 bytes
        static constexpr uint16_t driver_table = 0x01AA;         // 5 near pointers to driver names
        static constexpr uint16_t memory_table = 0x01B6;         // paragraphs each sound device needs
        static constexpr uint16_t disk_set_index = 0x01C2;       // word
        static constexpr uint16_t alt_buffer_mode = 0x680E;      // the low-level library's mode flags
        static constexpr uint16_t sprite_remap_flag = 0x6812;
        static constexpr uint16_t debug_switch = 0x68E4;
        static constexpr uint16_t bout_default_text_state = 0x9752;  // far pointers to the resident resources
        static constexpr uint16_t song_buffer = 0xCB58;              // far pointer: 350 paragraphs
        static constexpr uint16_t title_text_style = 0xCC6A;
        static constexpr uint16_t show_result_text_state = 0xCC70;
        static constexpr uint16_t bout_panel_font = 0xCCE6;
        static constexpr uint16_t sound_setting = 0xAC02;        // 0-4 the driver, 5 no match, 6 sound off

        // System module: the divide-error vector, the debug console's attribute.
        static constexpr uint16_t divide_saved_seg = 0x688C;     // saved interrupt 0 vector: segment, then
        static constexpr uint16_t divide_saved_off = 0x688E;     //   offset
        static constexpr uint16_t msg_block_not_found = 0x7009;    // the fatal stop's message for a block not found
        static constexpr uint16_t mono_attribute = 0x70A0;       // byte
        static constexpr uint16_t scale_x = 0x713E;              // projection scales
        static constexpr uint16_t scale_y = 0x7140;
        static constexpr uint16_t text_state_seg = 0x7180;       // the current text state's segment (its state at offset 0)
        static constexpr uint16_t joy_enabled = 0x6F16;          // byte: bit 0 first stick, bit 1 second

        // Run-time library.
        static constexpr uint16_t rand_seed = 0x88DE;            // dword, the run-time random seed

        // Cameras, screen buffers.
        static constexpr uint16_t cam_auto_zoom_on = 0xA678;
        static constexpr uint16_t flip_present = 0xA6D8;

        // Sound interface and sequencer.
        static constexpr uint16_t snd_channels = 0x9BC6;         // 24 records of 76 bytes
        static constexpr uint16_t seq_last_key = 0xACDA;         // 24 bytes
        static constexpr uint16_t snd_music_volume = 0xCC64;     // byte
        static constexpr uint16_t snd_voices = 0xCD60;           // voice records of 46 bytes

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
        static constexpr uint16_t geo_arctan_table = 0x7302;     // 257 bytes: angle of tangent k / 256
        static constexpr uint16_t poly_circle_table_count = 0x7604;  // discs with k at or above: a polygon
        static constexpr uint16_t poly_circle_row_tables = 0x7606;   // near pointers to half-width bytes
        static constexpr uint16_t poly_pattern = 0x7F46;         // span pattern: even rows high byte
        static constexpr uint16_t poly_second_colour = 0x7F48;   // byte: the two-colour fills' pattern ones
        static constexpr uint16_t poly_draw_hook = 0x7F4A;       // far pointer: the span routine
        static constexpr uint16_t poly_line_hook = 0x7F4E;       // far pointer: the line routine
        static constexpr uint16_t geo_sine_table = 0x7F54;       // 257 Q14 words: the first quadrant
        static constexpr uint16_t dither_pattern_work = 0x8166;  // the two-colour spans' plane pattern off screen
        static constexpr uint16_t dither_x_cursors = 0x8168;     // two words: their table cursors off screen
        static constexpr uint16_t dither_left_masks = 0x816C;    // 8 bytes each, as the plain spans' three
        static constexpr uint16_t dither_right_masks = 0x8174;
        static constexpr uint16_t dither_pixel_counts = 0x817C;
        static constexpr uint16_t span_x_cursors = 0x8548;       // two words: the span tables' cursors off screen
        static constexpr uint16_t span_left_masks = 0x854C;      // 8 bytes: pixels i..7 of a byte
        static constexpr uint16_t span_right_masks = 0x8554;     // 8 bytes: pixels 0..i of a byte
        static constexpr uint16_t span_pixel_counts = 0x855C;    // 8 bytes: 8 - i
        static constexpr uint16_t span_pattern_work = 0x85B4;    // the pattern spans' plane pattern off screen
        static constexpr uint16_t span_pattern_cursors = 0x85B6; // two words: their table cursors off screen
        static constexpr uint16_t span_pattern_left_masks = 0x85BA;  // 8 bytes each, as the plain spans' three
        static constexpr uint16_t span_pattern_right_masks = 0x85C2;
        static constexpr uint16_t span_pattern_pixel_counts = 0x85CA;

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x000A);
        static constexpr Far copy_block16_source = game_far(0x3E22, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0934;    // far pointer, offset then segment
        // Handler offsets the installers compare a vector with.
        static constexpr uint16_t timer_isr_offset = 0x0F33;
        static constexpr uint16_t keyboard_isr_offset = 0x19A4;

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t geo_slope_limit = 0x9E9E;      // major extents below it use the table
        static constexpr uint16_t geo_slope_rows = 0x9EA0;       // near pointers to rows of slope words
        static constexpr uint16_t ctx_current = 0xBF8A;          // the renderer's current DrawContext

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/ega/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Ega>(cs, ip); }
};
