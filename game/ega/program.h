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

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
        static constexpr uint16_t surf_shown_page = 0x8564;        // display page on screen, 0 or 1
        static constexpr uint16_t surf_draw_page = 0x8566;         // page last selected for drawing
        static constexpr uint16_t surf_page_row_bytes = 0x8568;    // the pages' row length in bytes
        static constexpr uint16_t surf_pan_last_low = 0x728E;      // byte: start-address low byte of the last timed flip
        static constexpr uint16_t surf_pan_last_pel = 0x728F;      // byte: pel panning last written
        static constexpr uint16_t surf_pan_request = 0x7290;       // byte: the next flip pans and is timed
        static constexpr uint16_t surf_pan_pel = 0x7291;           // byte
        static constexpr uint16_t surf_pan_offset = 0x7292;        // added to the page's display start
        static constexpr uint16_t surf_half_frame_polls = 0x7294;  // status reads in half a frame, 0 = not measured
        static constexpr uint16_t gfx_line_pixel_bits = 0x7184;    // 8 bytes: 80h >> n, the line drawer's
        static constexpr uint16_t gfx_left_edge_masks = 0x718C;    // 8 bytes: FFh >> n
        static constexpr uint16_t gfx_right_edge_masks = 0x7194;   // 8 bytes: pixels 0 to n
        static constexpr uint16_t gfx_start_palette = 0x719C;      // 17 bytes: palette registers and border
        static constexpr uint16_t gfx_char_buffer = 0x728C;        // one character and its zero
        static constexpr uint16_t gfx_pixel_bits = 0x72FA;         // 8 bytes: 80h >> n
        static constexpr uint16_t surf_buffer_name = 0x72D8;       // the surfaces' block name
        static constexpr uint16_t surf_pool_full_msg = 0x72E3;
        static constexpr uint16_t gfx_saved_video_mode = 0x7F52;   // byte: 0 until saved
        static constexpr uint16_t gfx_saved_equipment = 0x7F53;    // byte
        static constexpr uint16_t and_fill_left_masks = 0x8156;    // 8 bytes each, as the fill's
        static constexpr uint16_t and_fill_right_masks = 0x815E;
        static constexpr uint16_t or_fill_left_masks = 0x8538;
        static constexpr uint16_t or_fill_right_masks = 0x8540;
        static constexpr uint16_t msg_too_many_pages = 0x85D2;
        static constexpr uint16_t msg_pages_out_of_space = 0x85E7;
        static constexpr uint16_t msg_pages_digit = 0x85F2;        // the page digit in that message
        static constexpr uint16_t gfx_remap_part_masks = 0x72B6;   // rows p = 0..5 of masks of n pixels from p
        static constexpr uint16_t dither_table_high = 0x8318;      // 256 colours: the dither map bytes' high nibbles
        static constexpr uint16_t dither_table_low = 0x8428;       // 256 colours: their low nibbles
        static constexpr uint16_t ega_palette_values = 0x6878;     // 16 bytes: each colour's palette value
        static constexpr uint16_t palette_fade_interval = 0x956C;  // the flash of one palette register
        static constexpr uint16_t palette_fade_register = 0x956E;
        static constexpr uint16_t palette_fade_active = 0x978A;
        static constexpr uint16_t palette_fade_target = 0xCA48;    // byte: the register's own value
        static constexpr uint16_t palette_fade_value = 0xACD8;     // byte, signed: the value written next
        static constexpr uint16_t palette_fade_locked = 0xCBC6;    // non-zero: no flash is set up
        static constexpr uint16_t palette_fade_countdown = 0xCC74;
        static constexpr uint16_t preview_colour_0 = 0xB1D0;       // word: the first preview model's colour
        static constexpr uint16_t colour_r_opponent = 0xB1EA;      // word: the second's
        static constexpr uint16_t shape_points = 0x9572;           // (x, y) pairs of the shape being drawn
        static constexpr uint16_t point_disc_width = 0xD394;       // radius of a one-point shape's disc
        static constexpr uint16_t xor_left_masks = 0x860C;         // 8 bytes each, as the fill's
        static constexpr uint16_t xor_right_masks = 0x8614;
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

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
        static constexpr uint16_t gfx_and_rle_planes_left = 0x4200;  // the AND bitmap's pick tables
        static constexpr uint16_t gfx_and_rle_plane_word = 0x4210;
        static constexpr uint16_t gfx_or_rle_planes_left = 0x7C8C;   // the OR bitmap's pick tables
        static constexpr uint16_t gfx_or_rle_plane_word = 0x7C9C;
        static constexpr uint16_t gfx_rle_planes_left = 0x707E;    // 16 bytes: a pass's planes left after the next
        static constexpr uint16_t gfx_rle_plane_word = 0x708E;     // 16 bytes: the next plane's word, from context +2
        static constexpr uint16_t gfx_grab_plane_of_mask = 0x8078;  // 16 bytes: the plane a pass mask names
        static constexpr uint16_t gfx_text_box_masks = 0x7312;     // 9 bytes: the w leftmost bits, w = 0..8
        static constexpr uint16_t surf_pool_top = 0x8936;          // where the next context goes
        static constexpr uint16_t surf_pool_start = 0x8938;        // contexts and row tables up to surf_pool_end
        static constexpr uint16_t surf_pool_end = 0x9748;           // the first byte after the pool (code)
        static constexpr uint16_t ctx_current = 0xBF8A;            // DrawContext, 15 words
        static constexpr uint16_t surf_page_contexts = 0xC33A;     // 8 far pointers, one per display page
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/ega/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Ega>(cs, ip); }
};
