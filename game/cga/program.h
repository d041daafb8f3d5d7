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

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
        static constexpr uint16_t line_start_masks = 0x7170;     // 4 bytes: pixels p to 3
        static constexpr uint16_t line_start_counts = 0x7174;    // 4 bytes: 4 - p
        static constexpr uint16_t line_end_masks = 0x7178;       // 4 bytes: the first n pixels
        static constexpr uint16_t line_pixel_masks = 0x717C;     // 4 bytes: pixel p alone
        static constexpr uint16_t fill_left_masks = 0x7180;      // 4 bytes
        static constexpr uint16_t fill_right_masks = 0x7184;     // 4 bytes
        static constexpr uint16_t text_patterns = 0x7188;        // 4 words: the transparent text's colours
        static constexpr uint16_t text_alt_patterns = 0x72DC;    // 4 words: the two-colour text's colours
        static constexpr uint16_t text_alt_char = 0x72E4;        // one-character text; 72E5 ends it
        static constexpr uint16_t surf_pool_full_msg = 0x7306;
        static constexpr uint16_t surf_buffer_name = 0x732A;     // names every surface block
        static constexpr uint16_t pixel_keep_masks = 0x7336;     // 4 bytes
        static constexpr uint16_t pixel_shifts = 0x733A;         // 4 bytes
        static constexpr uint16_t pixel_widen = 0x7440;          // 256 words: 8 pixels of a byte, 2 bits each
        static constexpr uint16_t poly_circle_table_count = 0x7640;  // discs with b at or above: a polygon
        static constexpr uint16_t poly_circle_row_tables = 0x7642;   // near pointers to half-width bytes
        static constexpr uint16_t poly_pattern = 0x7F82;         // the pattern spans' stipple word
        static constexpr uint16_t geo_near_plane_depth = 0x716E; // written by the near-plane setter 2ADC:3C31
        static constexpr uint16_t gfx_saved_video_mode = 0x7F8E; // byte: 0 until saved
        static constexpr uint16_t gfx_saved_equipment = 0x7F8F;  // byte
        static constexpr uint16_t dither16_table = 0x8192;       // 256 bytes: a nibble pair's CGA pixels, both rows
        static constexpr uint16_t pixel_reversal = 0x8292;       // 256 bytes: a byte's four pixels reversed
        static constexpr uint16_t dither_tables = 0x8426;        // 4 x 256 bytes: rows even/odd x columns even/odd
        static constexpr uint16_t disk_table_b = 0x01C8;         // 2 disk numbers: the overlay pictures'
        static constexpr uint16_t overlay_number = 0x08BE;       // the overlay picture's row of overlay_names
        static constexpr uint16_t overlay_entry_name = 0x67FC;   // text: the picture's entry name
        static constexpr uint16_t overlay_names = 0x6802;        // near pointers to file names, by number
        static constexpr uint16_t shape_points = 0x97A4;         // the (x, y) pairs of a point shape
        static constexpr uint16_t view_buffer = 0xAC14;          // far pointer to the view surface's DrawContext
        static constexpr uint16_t preview_colour_0 = 0xB402;     // fill pattern words of the preview objects
        static constexpr uint16_t colour_r_opponent = 0xB41C;
        static constexpr uint16_t view_surface_present = 0xB76C; // word: the 3D view has its surface
        static constexpr uint16_t fight_phase = 0xB790;          // word; 9 picks the short band lines
        static constexpr uint16_t draw3d_overlay_picture = 0xCEA6; // 1 once an overlay picture is in the view
        static constexpr uint16_t point_disc_width = 0xD5C4;     // width of a one-point shape's disc
        static constexpr uint16_t span_left_masks = 0x8826;      // 4 bytes: pixels p to 3
        static constexpr uint16_t span_right_masks = 0x882A;     // 3 bytes: pixels 0 to j
        static constexpr uint16_t span_first_counts = 0x882E;    // 4 bytes: 4 - p
        static constexpr uint16_t pspan_left_masks = 0x8836;     // 4 bytes
        static constexpr uint16_t pspan_right_masks = 0x883A;    // 3 bytes
        static constexpr uint16_t pspan_first_counts = 0x883E;   // 4 bytes
        static constexpr uint16_t pspan_row_stipple = 0x8842;    // word: this row's; 8844h the next row's
        static constexpr uint16_t pspan_next_stipple = 0x8844;
        static constexpr uint16_t xor_left_masks = 0x8846;       // 4 bytes
        static constexpr uint16_t xor_right_masks = 0x884A;      // 4 bytes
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

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
        static constexpr uint16_t surf_pool_top = 0x610C;       // first free byte of the context pool
        static constexpr uint16_t surf_pool_end = 0x6F1E;       // where the pool stops (exclusive)
        static constexpr uint16_t text_alt_masks = 0x52B9;      // pixel masks: k left pixels at 52B9h - k
        static constexpr uint16_t ctx_current = 0x86D8;         // DrawContext, 15 words
        static constexpr uint16_t ctx_default = 0x86F6;         // the screen's DrawContext
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/cga/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Cga>(cs, ip); }
};
