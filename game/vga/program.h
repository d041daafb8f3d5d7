// The MCGA/VGA program as the shared modules see it: its data segment and
// the offsets in it, its code-segment data, its routine ids and table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/common/menus/picture_slot.h"
#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Vga {
    static constexpr const char* name = "Vga";
    static constexpr uint16_t dgroup = 0x3173;
    static constexpr bool page_mapping = false;  // no Tandy page mapping (game/kit/routine.h)
    static constexpr uint16_t null_driver_seg = 0x38F1;  // the null sound driver's code segment
    // The start-up's memory question, with the low-memory check set, takes
    // the need as 2ACFh itself, paragraphs not counted in bytes
    // (game/common/main/game_main_impl.h).
    static constexpr uint32_t low_memory_need = 0x2ACF;

    // A buffer's header width << this is its width in pixels; the DrawContext
    // word at this offset (and the next) holds the clip window's pixel columns.
    static constexpr uint8_t surf_width_shift = 0;
    static constexpr uint16_t surf_clip_pixel_x = 12;
    static constexpr uint16_t box_frame_colour = 4, box_ink = 15, box_paper = 0;  // the message boxes' colours
    static constexpr uint16_t page_title_ink = 14, page_gap_paper = 4, page_line_ink = 3;  // the block page's
    // The near-plane setter is four instructions that run on into the disc's
    // entry; the host returns after them (game/common/geometry/poly_circle_impl.h).
    static constexpr bool near_plane_setter_runs_on = true;

    // Data-segment offsets, by name.
    struct ds {
        static constexpr uint16_t opt_debug_word = 0x00D3;     // first-word value: debug console
        static constexpr uint16_t opt_no_sound_word = 0x00D5;  // third-word value: no sound
        static constexpr uint16_t driver_param = 0x0160;
        static constexpr uint16_t driver_name = 0x0164;
        static constexpr uint16_t driver_table = 0x01AA;   // near pointers; also the pre-fight's sound name prefixes
        static constexpr uint16_t memory_table = 0x01B6;
        static constexpr uint16_t disk_set_index = 0x01C2; // word
        static constexpr uint16_t debug_switch = 0x68FC;
        static constexpr uint16_t snd_driver_ptr = 0x81BA;     // far pointer, offset then segment
        static constexpr uint16_t sound_setting = 0xA7A6;

        // Keyboard, control words, input poll, joystick, hotkeys.
        static constexpr uint16_t hotkey_chars = 0x6970;        // 128 bytes: handler number by character
        static constexpr uint16_t hotkey_scans = 0x69F0;        // 133 bytes: handler number by scan code 00h-84h
        static constexpr uint16_t hotkey_busy = 0x6A76;         // byte
        static constexpr uint16_t hotkey_slots = 0x6A78;        // 64 far pointers, slot 1 first
        static constexpr uint16_t stick_keys_b = 0x6B78;        // 16 key words by direction nibble
        static constexpr uint16_t stick_keys_a = 0x6B98;
        static constexpr uint16_t stick_held_b = 0x6BB8;
        static constexpr uint16_t stick_held_a = 0x6BBA;
        static constexpr uint16_t stick_pending_b = 0x6BBC;
        static constexpr uint16_t stick_pending_a = 0x6BBE;
        static constexpr uint16_t stick_confirm_b = 0x6BC0;     // byte
        static constexpr uint16_t stick_confirm_a = 0x6BC1;     // byte
        static constexpr uint16_t stick_delay_b = 0x6BC2;
        static constexpr uint16_t stick_stamp_b = 0x6BC4;       // dword
        static constexpr uint16_t stick_delay_a = 0x6BC8;
        static constexpr uint16_t stick_stamp_a = 0x6BCA;       // dword
        static constexpr uint16_t control_keys_first = 0x6BCE;  // 10 scan codes
        static constexpr uint16_t control_keys_second = 0x6BD8; // 10 scan codes
        static constexpr uint16_t nibble_table = 0x6C08;        // 16 bytes
        static constexpr uint16_t joy_count_bx = 0x6C18;
        static constexpr uint16_t joy_count_by = 0x6C1A;
        static constexpr uint16_t joy_axis_bx = 0x6C1C;         // axis records, 12 bytes each
        static constexpr uint16_t joy_axis_by = 0x6C28;
        static constexpr uint16_t joy_scale_bx = 0x6C34;
        static constexpr uint16_t joy_scale_by = 0x6C36;
        static constexpr uint16_t joy_count_ax = 0x6C38;
        static constexpr uint16_t joy_count_ay = 0x6C3A;
        static constexpr uint16_t joy_port_image = 0x6C3C;      // byte
        static constexpr uint16_t joy_state_a = 0x6C3D;         // byte
        static constexpr uint16_t joy_state_b = 0x6C3E;         // byte
        static constexpr uint16_t joy_axis_ax = 0x6C40;
        static constexpr uint16_t joy_axis_ay = 0x6C4C;
        static constexpr uint16_t joy_scale_ax = 0x6C58;
        static constexpr uint16_t joy_scale_ay = 0x6C5A;
        static constexpr uint16_t joy_axis_masks = 0x6C5C;      // 4 bytes by stick mask
        static constexpr uint16_t kbd_saved_int09 = 0x6C70;     // far pointers: int 9, 16h, 23h
        static constexpr uint16_t kbd_saved_int16 = 0x6C74;
        static constexpr uint16_t kbd_saved_int23 = 0x6C78;
        static constexpr uint16_t key_queue = 0x6C7C;           // 64 key words
        static constexpr uint16_t key_queue_write = 0x6CFC;
        static constexpr uint16_t key_queue_read = 0x6CFE;
        static constexpr uint16_t key_queue_capacity = 0x6D00;  // bytes
        static constexpr uint16_t key_queue_count = 0x6D02;     // bytes
        static constexpr uint16_t key_last_make = 0x6D04;
        static constexpr uint16_t key_prefix = 0x6D06;
        static constexpr uint16_t key_table = 0x6D08;           // 90 key-down bytes
        static constexpr uint16_t key_chars_normal = 0x6D62;    // five 91-byte translation tables
        static constexpr uint16_t key_chars_shift = 0x6DBD;
        static constexpr uint16_t key_restart_flag = 0x6D5B;    // Del's key-down byte: Ctrl+Alt+Del is the warm restart
        static constexpr uint16_t key_chars_caps = 0x6E18;
        static constexpr uint16_t key_chars_ctrl = 0x6E73;
        static constexpr uint16_t key_chars_alt = 0x6ECE;
        static constexpr uint16_t poll_hook = 0x6F2A;           // far pointer
        static constexpr uint16_t joy_enabled = 0x6F2E;         // byte: bit 0 first stick, bit 1 second

        // Timer, exit chain, retrace wait, debug console, run-time library output.
        static constexpr uint16_t divide_saved_seg = 0x68A4;     // saved interrupt 0 vector: segment, then
        static constexpr uint16_t divide_saved_off = 0x68A6;     //   offset
        static constexpr uint16_t divide_fault_cs = 0x68A8;      // the last divide fault's CS:IP
        static constexpr uint16_t divide_fault_ip = 0x68AA;
        static constexpr uint16_t exit_handlers = 0x68AC;        // 10 far pointers and a terminator slot
        static constexpr uint16_t exit_table_full_msg = 0x68D8;
        static constexpr uint16_t hercules_crtc = 0x68FE;        // 6845 registers 0 to 11
        static constexpr uint16_t timer_saved_vector = 0x690A;   // far pointer, offset then segment
        static constexpr uint16_t timer_count = 0x690E;          // dword: every timer interrupt
        static constexpr uint16_t timer_game_ticks = 0x6912;     // dword: every game tick
        static constexpr uint16_t timer_chain_limit = 0x6916;    // byte
        static constexpr uint16_t timer_chain = 0x6917;          // byte
        static constexpr uint16_t timer_chain_countdown = 0x6918;
        static constexpr uint16_t timer_divider_reload = 0x691A;
        static constexpr uint16_t timer_divider_left = 0x691C;
        static constexpr uint16_t timer_pending_max = 0x691E;
        static constexpr uint16_t timer_pending = 0x6920;
        static constexpr uint16_t timer_busy = 0x6922;           // byte
        static constexpr uint16_t timer_paused = 0x6924;   // word; the timer and the message boxes use its low byte
        static constexpr uint16_t timer_callbacks = 0x6926;      // 5 far pointers and a terminator slot
        static constexpr uint16_t timer_callbacks_full_msg = 0x6942;
        static constexpr uint16_t mono_scroll_top = 0x70B6;      // byte
        static constexpr uint16_t mono_follow = 0x70B7;          // byte
        static constexpr uint16_t mono_attribute = 0x70B8;       // byte
        static constexpr uint16_t mono_mark = 0x70BA;
        static constexpr uint16_t mono_cursor = 0x70BC;
        static constexpr uint16_t mono_return = 0x70BE;          // far return address, offset then segment
        static constexpr uint16_t mono_buffer = 0x70C2;
        static constexpr uint16_t mono_digits = 0x713A;          // 16 digit characters
        static constexpr uint16_t timer_deadline = 0x718E;       // dword

        // Memory manager, file helpers, run-length decompression.
        static constexpr uint16_t msg_file_missing = 0x68EE;   // format text, the path as its argument
        static constexpr uint16_t mem_arena_end = 0x7928;      // first segment above the arena; 0 until taken
        static constexpr uint16_t mem_arena_start = 0x792A;
        static constexpr uint16_t mem_high_water = 0x792C;
        static constexpr uint16_t mem_base_segment = 0x792E;   // PSP (DOS 3 and later), else CS
        static constexpr uint16_t mem_data_segment = 0x7930;
        static constexpr uint16_t mem_table_first = 0x7E1E;    // near pointer: bottom sentinel
        static constexpr uint16_t mem_last_working = 0x7E20;   // near pointer: last working descriptor
        static constexpr uint16_t mem_cache_first = 0x7E22;    // near pointer: lowest cached descriptor
        static constexpr uint16_t mem_table_last = 0x7E24;     // near pointer: top sentinel
        static constexpr uint16_t find_path = 0x80CE;          // 100 bytes: directory part + name found
        static constexpr uint16_t find_name_ptr = 0x8132;      // near pointer into find_path
        static constexpr uint16_t find_dta = 0x8134;           // 43-byte disk transfer area of the search
        static constexpr uint16_t find_dta_name = 0x8152;      // the found name, 13 bytes

        // Main module: title sequence, text printing, music and effects, statistics panel.
        // game_main: command words, file names and messages of the start-up.
        static constexpr uint16_t no_sound_driver_name = 0x00D7;
        static constexpr uint16_t opt_alt_driver_word = 0x00DC;     // third-word value: the driver at 00DE
        static constexpr uint16_t alt_driver_name = 0x00DE;
        static constexpr uint16_t opt_param_zero_word = 0x00E3;     // third-word value: driver parameter 0
        static constexpr uint16_t disk_set_probe_file = 0x00E5;     // present: disk set 1
        static constexpr uint16_t disk_check_file = 0x00F1;
        static constexpr uint16_t resource_main_text_style = 0x00FA;   // names of the resident resources
        static constexpr uint16_t resource_digit_text_style = 0x0104;
        static constexpr uint16_t resource_title_text_style = 0x0110;
        static constexpr uint16_t resource_fourth = 0x011C;
        static constexpr uint16_t song_buffer_name = 0x0125;
        static constexpr uint16_t memory_message_head = 0x012B;
        static constexpr uint16_t memory_message_tail = 0x014C;
        static constexpr uint16_t scene_file_name = 0x0154;
        static constexpr uint16_t title_text_style = 0xC80A;
        static constexpr uint16_t show_result_text_state = 0xC810; // far pointer: a resident text style, the result lines'
        static constexpr uint16_t song_buffer = 0xC6F8;             // far pointer: 350 paragraphs
        // Title sequence: bitmaps (far pointers) of pictures 11, 8 and 10, the text pages.
        static constexpr uint16_t title_bitmap = 0xB09A;            // run-length bitmap
        static constexpr uint16_t frame_background = 0x9304;
        static constexpr uint16_t frame_overlay_a = 0x9308;
        static constexpr uint16_t frame_overlay_b = 0x930C;
        static constexpr uint16_t frame_last = 0x9310;
        static constexpr uint16_t page_background_a = 0xA6A6;
        static constexpr uint16_t page_background_b = 0xA6AA;
        static constexpr uint16_t title_line_y = 0x03AE;            // 5 words: y of lines 1 to 5
        static constexpr uint16_t title_page_lines[9][5] = {        // the strings of each page, 0 ends
            {0x01D4, 0x01E0, 0x01FA},         {0x0209, 0x021B, 0x0228},
            {0x0232, 0x0248, 0x0256, 0x0263}, {0x0270, 0x0286, 0x0295},
            {0x02A1, 0x02B2, 0x02C5, 0x02D3}, {0x02DF, 0x02EC, 0x02F6, 0x0302},
            {0x030E, 0x0321, 0x032C, 0x033A, 0x0348},
            {0x0358, 0x036B},                 {0x0377, 0x0387, 0x0394, 0x039F},
        };

        // Text printing: the current text state's segment (its state at offset 0).
        static constexpr uint16_t text_state_off = 0x7196;         // the far pointer's offset word
        static constexpr uint16_t text_state_seg = 0x7198;
        // Music and effects (the song buffer and the disk set are game_main's).
        static constexpr uint16_t current_song = 0x0174;           // -1 after a stop
        static constexpr uint16_t effect_names = 0x0176;           // 24 near pointers
        static constexpr uint16_t disk_table_a = 0x01C4;           // 2 disk numbers: songs
        static constexpr uint16_t disk_table_b = 0x01C8;           // 2 disk numbers: sample banks
        static constexpr uint16_t bank2_name_ptr = 0x03DE;         // near pointers to sample bank names
        static constexpr uint16_t bank3_name_ptr = 0x03E0;
        static constexpr uint16_t bank1_name_ptr = 0x03E2;
        static constexpr uint16_t song_entry_name = 0x0442;
        static constexpr uint16_t packed_song_names = 0x0444;      // 4 near pointers
        static constexpr uint16_t raw_song_names = 0x044C;         // 4 near pointers (sound setting 0)
        static constexpr uint16_t driver_error_msg = 0x0454;
        static constexpr uint16_t effect_sequence_name = 0x047D;   // base names of the sound data files
        static constexpr uint16_t effect_instrument_name = 0x0483;
        static constexpr uint16_t song_instrument_name = 0x0489;
        static constexpr uint16_t sample_archive_name = 0x048F; // the sample archive's base name
        static constexpr uint16_t effects_on = 0x08E4;
        static constexpr uint16_t song_entry = 0x8734;             // far pointers, offset then segment
        static constexpr uint16_t effect_sequences = 0x8738;
        static constexpr uint16_t effect_handle = 0x873C;
        static constexpr uint16_t phase_still = 0x9754;            // non-zero outside a contest
        static constexpr uint16_t sample_buffer = 0xA2F0;          // far pointer
        static constexpr uint16_t sample_bank = 0xA2FE;            // bank in the effect buffer, 0 to 3
        static constexpr uint16_t song_instruments = 0xC6F0;       // far pointer
        static constexpr uint16_t replay_searching = 0xC766;
        static constexpr uint16_t effect_buffer = 0xC882;          // far pointer
        static constexpr uint16_t announcement_effect = 0xCBF4;    // far pointer: effect 99
        static constexpr uint16_t effect_table = 0xCBF8;           // 24 far pointers
        // Statistics panel: values shown, the cache of values drawn, colours, gauge.
        static constexpr uint16_t gauge_left = 0x01CC;             // marker x positions
        static constexpr uint16_t gauge_right = 0x01CE;
        static constexpr uint16_t gauge_bar_width = 0x01D0;        // middle bar drawn last
        static constexpr uint16_t gauge_bar_x = 0x01D2;
        static constexpr uint16_t bar_colour_endurance = 0x6772; // colour word; also the round clock and the counter
        static constexpr uint16_t bar_colour_short = 0x6790;
        static constexpr uint16_t bar_colour_alt = 0x6798;
        static constexpr uint16_t panel_player_health = 0x873E;
        static constexpr uint16_t panel_opponent_health = 0x8740;
        static constexpr uint16_t panel_player_stamina = 0x8742;
        static constexpr uint16_t panel_round = 0x8744;
        static constexpr uint16_t panel_opponent_stamina = 0x8746;
        static constexpr uint16_t panel_player_endurance = 0x8748;
        static constexpr uint16_t panel_opponent_endurance = 0x874A;
        static constexpr uint16_t player_stamina = 0xC5E6;
        static constexpr uint16_t opponent_stamina = 0xC5E8;
        static constexpr uint16_t boxer_distance = 0xCF54;
        static constexpr uint16_t gauge_marker_left = 0xCF6E;      // far pointers to bitmaps
        static constexpr uint16_t gauge_marker_right = 0xCF72;
        static constexpr uint16_t player_health = 0xCF90;  // the fight tick's copy, also read as the ring bounds
        static constexpr uint16_t opponent_health = 0xCF92; // the fight tick's copy, also read as the ring bounds
        static constexpr uint16_t player_endurance = 0xD200;
        static constexpr uint16_t opponent_endurance = 0xD202;

        // Game memory manager, whole files, resources and archives, Huffman decoder.
        static constexpr uint16_t msg_load_failed = 0x6F30;      // each message with its arguments
        static constexpr uint16_t msg_packed_failed = 0x6F53;    //   as the run-time printf takes them
        static constexpr uint16_t msg_entry_missing = 0x6F6A;
        static constexpr uint16_t msg_entry_missing2 = 0x6F90;
        static constexpr uint16_t msg_no_room = 0x6FB6;
        static constexpr uint16_t msg_no_descriptor = 0x6FEE;
        static constexpr uint16_t msg_block_not_found = 0x7021;
        static constexpr uint16_t msg_grow_not_last = 0x704F;
        static constexpr uint16_t msg_grow_no_room = 0x707F;
        static constexpr uint16_t msg_surface_order = 0x715E;
        static constexpr uint16_t msg_save_failed = 0x717E;

        // Fixed-point arithmetic, matrices and projection, text state, shape tables.
        static constexpr uint16_t geo_arctan_table = 0x72C8;     // 257 bytes: angle of tangent k / 256
        static constexpr uint16_t geo_sine_table = 0x7E34;       // 257 Q14 words: the first quadrant
        static constexpr uint16_t half_width = 0x714A;           // projection state, ten words
        static constexpr uint16_t half_height = 0x714C;
        static constexpr uint16_t origin_x = 0x714E;
        static constexpr uint16_t origin_y = 0x7150;
        static constexpr uint16_t centre_x = 0x7152;
        static constexpr uint16_t centre_y = 0x7154;
        static constexpr uint16_t scale_x = 0x7156;
        static constexpr uint16_t scale_y = 0x7158;
        static constexpr uint16_t angle_x = 0x715A;
        static constexpr uint16_t angle_y = 0x715C;
        static constexpr uint16_t geo_near_plane_depth = 0x719A;

        // Renderer core, draw contexts, fills, spans and lines.
        static constexpr uint16_t surf_buffer_name = 0x7298;     // names the renderer's blocks
        static constexpr uint16_t surf_pool_full_msg = 0x72A4;
        static constexpr uint16_t poly_pattern = 0x7E26;         // span pattern: even rows high byte
        static constexpr uint16_t gfx_saved_video_mode = 0x7E32; // byte: 0 until saved
        static constexpr uint16_t gfx_saved_equipment = 0x7E33;  // byte

        // Polygons, discs, triangles and point shapes.
        static constexpr uint16_t poly_draw_hook = 0x7E2A;       // far pointer: the span routine
        static constexpr uint16_t poly_line_hook = 0x7E2E;       // far pointer: the line routine
        static constexpr uint16_t poly_circle_table_count = 0x75CA;  // discs with k at or above: a polygon
        static constexpr uint16_t poly_circle_row_tables = 0x75CC;   // near pointers to half-width bytes
        static constexpr uint16_t shape_points = 0x9112;         // up to six (x, y) pairs of a point shape
        static constexpr uint16_t point_disc_width = 0xCF34;     // width of a one-point shape's disc

        // Bitmaps, fonts and text, save-under, reveal.
        static constexpr uint16_t char_text = 0x71E6;            // one-character text; 71E7 stays 00h

        // Sound interface and music sequencer.
        static constexpr uint16_t snd_voice_masks = 0x81BE;          // one word per voice
        static constexpr uint16_t snd_paused = 0x81E0;               // bytes
        static constexpr uint16_t snd_music_on = 0x81E1;
        static constexpr uint16_t snd_music_playing = 0x81E2;
        static constexpr uint16_t snd_effects_on = 0x81E3;
        static constexpr uint16_t snd_midi_driver = 0x81E4;
        static constexpr uint16_t snd_alt_files = 0x81E5;
        static constexpr uint16_t snd_sysex_block = 0x81E6;          // 4 bytes, the last the master volume
        static constexpr uint16_t snd_master_volume = 0x81E9;
        static constexpr uint16_t snd_busy = 0x81EA;                 // word
        static constexpr uint16_t snd_files_required = 0x81EC;       // word
        static constexpr uint16_t snd_driver_prefix = 0x81EE;        // empty text
        static constexpr uint16_t snd_driver_ext = 0x81EF;
        static constexpr uint16_t snd_driver_error_msg = 0x81F3;
        static constexpr uint16_t snd_midi_data_name = 0x8208;
        static constexpr uint16_t snd_prefix_3 = 0x8211;             // prefixes of the later name attempts
        static constexpr uint16_t snd_prefix_4 = 0x8214;
        static constexpr uint16_t snd_prefix_5 = 0x8217;
        static constexpr uint16_t snd_prefix_6 = 0x8218;
        static constexpr uint16_t snd_song_ext_alt = 0x8219;         // the four loaders' extensions and messages
        static constexpr uint16_t snd_song_ext = 0x821D;
        static constexpr uint16_t snd_song_msg = 0x8221;
        static constexpr uint16_t snd_data2_ext = 0x8239;
        static constexpr uint16_t snd_data2_msg = 0x823D;
        static constexpr uint16_t snd_bank_ext_alt = 0x8256;
        static constexpr uint16_t snd_bank_ext = 0x825A;
        static constexpr uint16_t snd_bank_msg = 0x825E;
        static constexpr uint16_t snd_samples_ext = 0x8278;
        static constexpr uint16_t snd_samples_msg = 0x827C;
        static constexpr uint16_t snd_song_header_name = 0x81B4;
        static constexpr uint16_t snd_instr_table_name = 0x8297;
        static constexpr uint16_t snd_drum_names = 0x829C;           // 7 names, 5 bytes apart
        static constexpr uint16_t snd_track_table_name = 0x82BF;
        static constexpr uint16_t seq_tick_guard = 0x82C4;           // word
        static constexpr uint16_t snd_ext_separator = 0x82C6;
        static constexpr uint16_t snd_pause_volumes = 0x9126;        // 24 bytes each
        static constexpr uint16_t snd_effect_saved_volumes = 0x913E;
        static constexpr uint16_t seq_data_buffer = 0x9156;          // 260 bytes
        static constexpr uint16_t seq_next_event = 0x925A;           // 12-byte event records
        static constexpr uint16_t seq_event = 0x9266;
        static constexpr uint16_t seq_freq_event = 0x9272;
        static constexpr uint16_t snd_drum_instr_1 = 0x92C6;         // far pointers
        static constexpr uint16_t snd_drum_instr_2 = 0x9602;
        static constexpr uint16_t snd_drum_instr_3 = 0x96D0;
        static constexpr uint16_t snd_drum_instr_4 = 0xBC62;
        static constexpr uint16_t snd_drum_instr_5 = 0xA22C;
        static constexpr uint16_t snd_drum_instr_6 = 0x93D4;
        static constexpr uint16_t snd_drum_instr_7 = 0xA266;
        static constexpr uint16_t snd_name_buffer = 0x9344;          // 128 bytes
        static constexpr uint16_t snd_driver_letters = 0x93C4;       // 3 bytes
        static constexpr uint16_t snd_channels = 0x976A;             // 24 records of 76 bytes
        static constexpr uint16_t snd_music_channel_count = 0xA216;  // byte
        static constexpr uint16_t seq_last_key = 0xA87C;             // 24 bytes
        static constexpr uint16_t seq_channel_marks = 0xAD74;        // 24 bytes
        static constexpr uint16_t seq_tempo_accum = 0xB09E;          // word
        static constexpr uint16_t seq_tempo_step = 0xBA02;           // word
        static constexpr uint16_t snd_effects_volume = 0xC772;       // byte
        static constexpr uint16_t snd_music_volume = 0xC804;         // byte
        static constexpr uint16_t snd_voice_count = 0xC80E;          // byte
        static constexpr uint16_t snd_voices = 0xC900;               // 46-byte records
        static constexpr uint16_t snd_effect_reserved = 0xCEBA;      // 24 bytes

        // Small game modules, message frames and dialogs.
        static constexpr uint16_t gfx_context_segment = 0x8626;  // segment of the current DrawContext
        static constexpr uint16_t mod_back_buffer = 0x9558;      // far pointer: the module's own surface
        static constexpr uint16_t box_message_line1 = 0x7278;    // texts of the message boxes
        static constexpr uint16_t box_message_line2 = 0x728A;
        static constexpr uint16_t box_pause_text = 0x8036;
        static constexpr uint16_t box_key_text = 0x8048;
        static constexpr uint16_t notice_screen = 0x1D72;        // WidgetScreen records of the dialogs
        static constexpr uint16_t question_screen = 0x1D4A;
        static constexpr uint16_t choice_screen = 0x1E54;
        static constexpr uint16_t stop_fight_screen = 0x1DFC;
        static constexpr uint16_t stop_fight_text = 0x0ED2;      // near pointers to texts
        static constexpr uint16_t effects_label = 0x0EA8;
        static constexpr uint16_t music_label = 0x0EB2;
        static constexpr uint16_t state_words = 0x01A6;          // 2 near pointers: off, on
        static constexpr uint16_t delete_question = 0x08E6; // text; also the bout's stop question
        static constexpr uint16_t career_buffer = 0x0BCE;        // far pointer, 0:0 when none
        static constexpr uint16_t career_selection = 0x0BD6;
        static constexpr uint16_t block_page_header = 0x71E8;    // formats and heading of the block page
        static constexpr uint16_t block_page_heading = 0x7203;
        static constexpr uint16_t block_page_gap = 0x722A;
        static constexpr uint16_t block_page_line = 0x724E;
        static constexpr uint16_t mem_block_table = 0x7932;      // 70 descriptors of 18 bytes
        static constexpr uint16_t mod_ext_table = 0x8082;        // near pointers to extension texts, to an empty one
        static constexpr uint16_t mod_colour_map = 0x808E;       // 16 bytes: colours of expanded pixels
        static constexpr uint16_t mod_ext_columns = 0x809E;      // texts of the archive loader: extensions
        static constexpr uint16_t mod_columns_scratch_name = 0x80A3;  //   and the names of its blocks
        static constexpr uint16_t mod_ext_packed = 0x80AA;
        static constexpr uint16_t mod_ext_packed_expand = 0x80AF;
        static constexpr uint16_t mod_convert_scratch_name = 0x80B4;
        static constexpr uint16_t mod_ext_raw_expand = 0x80BB;
        static constexpr uint16_t mod_colour_entry_name = 0x80C0;  // 4 characters

        // Screen buffers, screen objects, the per-frame redraw, palette fades.
        static constexpr uint16_t flip_present = 0xA27C;
        static constexpr uint16_t buffer_parity = 0xA26E;       // 0 or 1
        static constexpr uint16_t full_redraw = 0xD1B0;         // 2 words by buffer_parity
        static constexpr uint16_t objects_redraw = 0x9320;      // 2 words by buffer_parity
        static constexpr uint16_t frame_dirty = 0xA232;
        static constexpr uint16_t view_x = 0x92D2;
        static constexpr uint16_t view_y = 0x92F0;
        static constexpr uint16_t view_width = 0xA898;
        static constexpr uint16_t view_height = 0xCF4E;
        static constexpr uint16_t view_right = 0x92DE;          // exclusive
        static constexpr uint16_t view_bottom = 0x92F6;         // exclusive
        static constexpr uint16_t view_rect = 0x9318;           // Rect: x0, y0, x1, y1
        static constexpr uint16_t view_aspect = 0xA28C;         // Q14
        static constexpr uint16_t view_geometry_changed = 0xCEB4;  // set when the view position or size is set
        static constexpr uint16_t current_offscreen_buffer = 0xC5DC;  // far pointer to a DrawContext
        static constexpr uint16_t view_surface_present = 0xB0DC; // word: the 3D view has its surface
        static constexpr uint16_t present_rect = 0x675C;        // Rect
        static constexpr uint16_t align_shift = 0x68A2;         // low byte: the column grid's shift
        static constexpr uint16_t update_list = 0x93D8;         // 48 Rects
        static constexpr uint16_t update_list_end = 0xCF98;     // near pointer
        static constexpr uint16_t update_count = 0xCF9E;
        static constexpr uint16_t object_count = 0xCD50;
        static constexpr uint16_t objects_active = 0xAA9A;
        static constexpr uint16_t object_static = 0xB0A0;       // 24 words
        static constexpr uint16_t object_rects_0a = 0xCC6C;     // 24 Rects each, 24 flag words each
        static constexpr uint16_t object_flags_0a = 0xCE3A;
        static constexpr uint16_t object_rects_0b = 0xCD74;
        static constexpr uint16_t object_flags_0b = 0xCE74;
        static constexpr uint16_t object_rects_1a = 0xA5B2;
        static constexpr uint16_t object_flags_1a = 0xC818;
        static constexpr uint16_t object_rects_1b = 0xA6DA;
        static constexpr uint16_t object_flags_1b = 0xC84A;
        static constexpr uint16_t rect_set_toggle = 0xA270;
        static constexpr uint16_t cur_object_rects = 0xA21E;    // near pointers to the sets in use
        static constexpr uint16_t cur_object_flags = 0xB07A;
        static constexpr uint16_t old_object_rects = 0xB0D4;
        static constexpr uint16_t old_object_flags = 0xD1F8;
        static constexpr uint16_t dirty_union = 0xCC64;         // Rect
        static constexpr uint16_t dirty_union_valid = 0xA894;
        static constexpr uint16_t align_target = 0xA272;        // near pointer to a Rect
        static constexpr uint16_t outline_updates = 0xC848;
        static constexpr uint16_t outline_objects = 0xCF4C;
        static constexpr uint16_t fade_interval = 0x9100;       // the palette fade's state
        static constexpr uint16_t fade_register = 0x9102;
        static constexpr uint16_t fade_steps_left = 0x9104;
        static constexpr uint16_t fade_final = 0x9106;          // 3 bytes each: red, green, blue
        static constexpr uint16_t fade_current = 0x910A;
        static constexpr uint16_t fade_step = 0x910E;
        static constexpr uint16_t fade_active = 0x932A;
        static constexpr uint16_t fade_countdown = 0xC814;
        static constexpr uint16_t model_colours = 0x6882;       // a word per object model
        static constexpr uint16_t preview_colour_0 = 0xAD72; // word; also colour R of the player

        // Game menus and the interface toolkit.
        static constexpr uint16_t ui_block_name = 0x0FC0;      // text: the interface buffer's block name
        static constexpr uint16_t ui_archive_name = 0x0FC6;    // text: the first interface archive's file
        static constexpr uint16_t ui_screen = 0x0FD0;          // near pointer to the active screen, 0 for none
        static constexpr uint16_t ui_choice = 0x0FD2;          // number of the chosen widget, 0 for none
        static constexpr uint16_t ui_archive = 0x0FD4;         // far pointer to the interface buffer
        static constexpr uint16_t ui_blink = 0x0FD8;           // focus blink counter, -3 to 3
        static constexpr uint16_t ui_text_entry = 0x0FDA;      // 1 while a field is edited
        static constexpr uint16_t ui_screen_count = 0x1EC8;    // registered screens
        static constexpr uint16_t ui_screen_table = 0x1ECA;    // near pointer to their near pointers
        static constexpr uint16_t ui_archive_name_alt = 0x1ECC;  // text: the other interface archive's file
        static constexpr uint16_t pixel_scale_x = 0x6764;      // horizontal pixel scale
        static constexpr uint16_t mouse_in_use = 0x70B0;
        static constexpr uint16_t ui_fire_held = 0x87DE;
        static constexpr uint16_t ui_step_stamp = 0x87E0;
        static constexpr uint16_t ui_edit_length = 0x87E2;
        static constexpr uint16_t ui_step_size = 0x87E4;
        static constexpr uint16_t ui_pass_stamp = 0x87E6;
        static constexpr uint16_t ui_choice_state = 0x87E8;
        static constexpr uint16_t ui_edit_width = 0x87EC;
        static constexpr uint16_t ui_edit_buffer = 0x87F0;     // 30 bytes
        static constexpr uint16_t ui_edit_max = 0x880E;
        static constexpr uint16_t ui_accel_stamp = 0x8810;
        static constexpr uint16_t ui_edit_x = 0x8812;
        static constexpr uint16_t ui_edit_y = 0x8814;
        static constexpr uint16_t ui_direction = 0x95F6;
        static constexpr uint16_t ui_rect_x0 = 0x95F8;
        static constexpr uint16_t ui_rect_y0 = 0x95FC;
        static constexpr uint16_t ui_rect_x1 = 0x95FE;
        static constexpr uint16_t ui_rect_y1 = 0x9600;
        static constexpr uint16_t ui_key = 0xA22A;
        static constexpr uint16_t mouse_x = 0xB06C;
        static constexpr uint16_t mouse_y = 0xB0DA;
        static constexpr uint16_t mouse_buttons = 0xCD4C;
        static constexpr uint16_t ui_last_focus = 0xCEEE;
        static constexpr uint16_t tick_stamp = 0xCF4A;         // advanced once per control poll
        static constexpr uint16_t mouse_mode = 0xD1A0;         // 1 while the pointer drives the focus
        static constexpr uint16_t mouse_drawn_x = 0xD204;
        static constexpr uint16_t mouse_drawn_y = 0xD216;
        static constexpr uint16_t calibrate_odd_count = 0x046C;  // byte
        static constexpr uint16_t mouse_present = 0xA220;
        static constexpr uint16_t ui_control_word = 0xB0FE;      // the control bits last read
        static constexpr uint16_t rand_seed = 0x8472;          // dword, the run-time random seed
        // The run-time library's class byte of each character 0 to 255,
        // 101h below the library's seed as in the other three programs' data.
        static constexpr uint16_t rtl_char_class = 0x8371;     // 256 bytes

        // 3D math and scene set-up.
        static constexpr uint16_t vec_add_result = 0x881A;           // Vec3
        static constexpr uint16_t vec_sub_result = 0x8820;           // Vec3
        static constexpr uint16_t orient_result = 0x8826;            // Matrix3Q14, 18 bytes
        static constexpr uint16_t far_vec_sub_result = 0x8838;       // Vec3
        static constexpr uint16_t vec_midpoint_result = 0x883E;      // Vec3
        static constexpr uint16_t midpoint2_result = 0x8844;         // two words x, y
        static constexpr uint16_t facing_scratch = 0x89FE;           // six words
        static constexpr uint16_t view_matrix = 0x9330;              // Matrix3Q14, world to camera
        static constexpr uint16_t camera_position = 0xA27E;          // Vec3
        static constexpr uint16_t figure_words_init = 0x6860; // words: player's, opponent's; also their colour Q
        static constexpr uint16_t player_figure_words = 0xA79E; // word, paired with DS:ABC6; also toe colour 1
        static constexpr uint16_t player_figure_words_b = 0xABC6; // word; also toe colour 0
        static constexpr uint16_t opponent_figure_words = 0xA876; // word, paired with DS:AD70; also toe colour 1
        static constexpr uint16_t opponent_figure_words_b = 0xAD70; // word; also toe colour 0
        static constexpr uint16_t cell_tilt_cos_upper = 0x8EAA;      // 32-bit values from here on:
        static constexpr uint16_t cell_tilt_sin_upper = 0x8EAE;      //   C1, S1, C2, S2
        static constexpr uint16_t cell_tilt_cos_lower = 0x8EB2;
        static constexpr uint16_t cell_tilt_sin_lower = 0x8EB6;
        static constexpr uint16_t cell_direction_table = 0x8EBA;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x90FA;       // Vec3
        static constexpr uint16_t player_head_object_lead = 0xB130;  // the word before player_head_object
        static constexpr uint16_t player_head_object = 0xB132;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xBD0C;     // ObjectRecord
        static constexpr uint16_t model_table = 0xC8A8;              // 17 far pointers
        static constexpr uint16_t model_frame_tables = 0x5F3E;       // 16 words each, by model:
        static constexpr uint16_t model_face_tables = 0x5F5E;        //   DS offsets of the frame tables,
        static constexpr uint16_t model_vertex_counts = 0x5F7E;      //   of the face lists, the vertex
        static constexpr uint16_t model_face_counts = 0x5F9E;        //   and the face counts
        static constexpr uint16_t figure_param_table = 0x6846;       // eight words
        static constexpr uint16_t detail_level = 0x92D6;             // word, 0..6
        static constexpr uint16_t auto_detail = 0x9E8E;    // word; also handed to the scene at set-up
        static constexpr uint16_t head_detail = 0x5F36;    // word; the four detail words start here
        static constexpr uint16_t object_detail = 0x5F3A;  // word; also the ring's detail
        static constexpr uint16_t draw3d_shoulders_off = 0xC89E;     // word
        static constexpr uint16_t screen_redraw = 0x92FC;            // word
        static constexpr uint16_t frame_times = 0x8A10;              // five words
        static constexpr uint16_t frame_time_index = 0x8A1A;         // word
        static constexpr uint16_t frame_time_total = 0x8A0A;         // word
        static constexpr uint16_t frame_time_clock = 0x8A0C;         // dword
        static constexpr uint16_t fight_clock = 0xCF02;              // dword
        static constexpr uint16_t camera_slots = 0x6082;             // 16 CameraSlot records of 26 bytes
        static constexpr uint16_t current_camera = 0xBD08;           // word
        static constexpr uint16_t camera_mode = 0xB0FC;              // word
        static constexpr uint16_t model_names = 0x6062;              // 16 words: DS offsets of file names
        static constexpr uint16_t face_patterns_on = 0x681A;         // word
        static constexpr uint16_t head_tracking = 0xB0D8;  // word; also view from a boxer, pose exclusion, punch flash
        static constexpr uint16_t eye_boxer_move = 0xA288;           // word
        static constexpr uint16_t player_head_heading = 0xA592;      // angles
        static constexpr uint16_t player_head_pitch = 0xA58C;
        static constexpr uint16_t opponent_head_heading = 0xA79A;
        static constexpr uint16_t opponent_head_pitch = 0xA6BE;
        static constexpr uint16_t view_yaw_matrix = 0x9758;          // Matrix3Q14
        static constexpr uint16_t view_pitch_matrix = 0xCF7C;        // Matrix3Q14
        static constexpr uint16_t camera_view_position = 0xCED6;     // Vec3
        static constexpr uint16_t player_figure = 0x955E;            // FigureRecord
        static constexpr uint16_t opponent_figure = 0x9638;          // FigureRecord
        static constexpr uint16_t player_view_heading = 0xCD72;      // angle
        static constexpr uint16_t opponent_view_heading = 0xCE38;    // angle
        static constexpr uint16_t player_heading_matrix = 0xA6C0;    // Matrix3Q14, work
        static constexpr uint16_t opponent_heading_matrix = 0xAA9C;  // Matrix3Q14, work
        static constexpr uint16_t player_figure_matrix = 0xCEDC;     // Matrix3Q14
        static constexpr uint16_t opponent_figure_matrix = 0xCF36;   // Matrix3Q14
        static constexpr uint16_t player_view_origin = 0xA69E;       // Vec3
        static constexpr uint16_t opponent_view_origin = 0xA6B2;     // Vec3
        static constexpr uint16_t player_figure_off = 0xC8FE;        // word
        static constexpr uint16_t opponent_figure_off = 0xC880;      // word
        static constexpr uint16_t player_figure_moved = 0xBD0A;      // word
        static constexpr uint16_t opponent_figure_moved = 0xC5E0;    // word
        static constexpr uint16_t player_heading_changed = 0xA6A4;   // word
        static constexpr uint16_t opponent_heading_changed = 0xA6B8; // word
        static constexpr uint16_t near_depth = 0x1EFA;               // word
        static constexpr uint16_t background_points = 0x5908;        // 28 Vec3
        static constexpr uint16_t player_screen_points = 0xBC02;     // 24 screen points
        static constexpr uint16_t opponent_screen_points = 0xC5EE;
        static constexpr uint16_t player_head_centre = 0x92CA;       // Vec3
        static constexpr uint16_t opponent_head_centre = 0x92D8;
        static constexpr uint16_t player_head_bearing = 0xC770;      // angles
        static constexpr uint16_t opponent_head_bearing = 0xC798;
        static constexpr uint16_t player_head_elevation = 0xC79A;
        static constexpr uint16_t opponent_head_elevation = 0xC79C;
        static constexpr uint16_t player_head_in_view = 0xD1AE;      // word
        static constexpr uint16_t opponent_head_in_view = 0xD1B6;
        static constexpr uint16_t player_depth_19_20 = 0xA27A;       // mean depths of two camera points
        static constexpr uint16_t player_depth_15_16 = 0xA2F8;
        static constexpr uint16_t player_depth_19_18 = 0xCF76;
        static constexpr uint16_t player_depth_15_14 = 0xD1AC;
        static constexpr uint16_t opponent_depth_19_20 = 0xA284;
        static constexpr uint16_t opponent_depth_15_16 = 0xA2FC;
        static constexpr uint16_t opponent_depth_19_18 = 0xCF8E;
        static constexpr uint16_t opponent_depth_15_14 = 0xD1B4;
        static constexpr uint16_t player_head_mirrored = 0xAEC4; // a word per boxer: mirror copies
        static constexpr uint16_t opponent_head_mirrored = 0xAEC6;
        static constexpr uint16_t player_head_view_points = 0xABCC;  // up to 70 Vec3
        static constexpr uint16_t opponent_head_view_points = 0xAEC8;
        static constexpr uint16_t player_head_screen_points = 0xAAAE;  // up to 70 screen points
        static constexpr uint16_t opponent_head_screen_points = 0xADA8;
        static constexpr uint16_t head_rest_pitch = 0xA214;          // angles
        static constexpr uint16_t head_rest_heading = 0xA226;
        static constexpr uint16_t head_base_matrix = 0xC64E;         // Matrix3Q14
        static constexpr uint16_t head_base_matrix_mirrored = 0xBCF6;  // Matrix3Q14
        static constexpr uint16_t view_clip_masks = 0x1EFC;          // 16 words
        static constexpr uint16_t projection_scale = 0xC704;         // angle words
        static constexpr uint16_t projection_scale_vertical = 0xC76E;

        // Menu toolkit: mouse, widget drawing and values, text helpers, picture display.
        static constexpr uint16_t mouse_x_shift = 0x70B2;       // driver x = screen x << this
        static constexpr uint16_t mouse_hide_count = 0x1EF2;    // 0: the pointer is drawn
        static constexpr uint16_t mouse_save_under = 0x8816;    // far pointer to a DrawContext
        static constexpr uint16_t mouse_regs = 0xA2B0;          // int86 record: AX BX CX DX SI DI carry
        static constexpr uint16_t mouse_image = 0xCF5E;         // far pointer: the pointer's image (OR)
        static constexpr uint16_t mouse_mask = 0xCF62;          // far pointer: the pointer's mask (AND)
        static constexpr uint16_t knob_image = 0xCF66;          // far pointer: the slider knob's image (OR)
        static constexpr uint16_t knob_mask = 0xCF6A;           // far pointer: the slider knob's mask (AND)
        static constexpr uint16_t ui_focus_colour = 0x6780;
        static constexpr uint16_t ui_stipple_colour = 0x6782;
        static constexpr uint16_t ui_track_inner_colour = 0x6784;
        static constexpr uint16_t ui_track_outer_colour = 0x6788;
        static constexpr uint16_t ui_outline_colour = 0x678C;
        static constexpr uint16_t ui_text_colour = 0x676A; // colour word: entered and caption text, title lines 2-5
        static constexpr uint16_t ui_caption_frame_colour = 0x676C;
        static constexpr uint16_t ui_caret_colour = 0x676E; // colour word: caret, gauge rail, boxer panel bars
        static constexpr uint16_t ui_focus_first_repeat = 0x1ED6;
        static constexpr uint16_t ui_focus_step_x = 0x1ED8;     // 11 signed bytes by direction
        static constexpr uint16_t ui_focus_step_y = 0x1EE4;     // 11 signed bytes by direction
        static constexpr uint16_t ui_focus_held = 0x87EA;
        static constexpr uint16_t ui_focus_stamp = 0x87EE;
        static constexpr uint16_t ui_caption = 0x0FAE;          // text of the caption box
        static constexpr uint16_t palette_archive_name = 0x67C6;  // text
        static constexpr uint16_t palette_names = 0x67D2;       // near pointers to entry names, by palette
        static constexpr uint16_t overlay_number = 0x08BE; // view background to load: the row of the backdrop table
        static constexpr uint16_t overlay_names = 0x680E;       // near pointers to file names, by number
        static constexpr uint16_t overlay_entry_name = 0x6808;  // text: the picture's entry name

        // Front module: pictures, boxer files, disk prompt, menus, options, calibration.
        static constexpr uint16_t session_state = 0x08A8;          // 0 normal, 1 demonstration, 2 interrupted
        static constexpr uint16_t demo_file_absent = 0x08AA;
        static constexpr uint16_t fight_kind = 0x08BA;     // 0 main-menu fight, 1 or 2 career fights
        static constexpr uint16_t control_selector_1 = 0x08D8; // the opponent's word of control_selectors
        static constexpr uint16_t joystick_in_use = 0x08DA;
        static constexpr uint16_t option_weight_units = 0x08DC; // 1: metric; first of the options file's four words
        static constexpr uint16_t option_rounds = 0x08DE;
        static constexpr uint16_t option_round_length = 0x08E0;
        static constexpr uint16_t option_fight = 0x08E2;
        static constexpr uint16_t quit_question_text = 0x08F4;
        static constexpr uint16_t pause_line_1 = 0x0902;
        static constexpr uint16_t options_file_name = 0x0910;
        static constexpr uint16_t picture_names = 0x0928;          // 24 near pointers to file names
        static constexpr uint16_t picture_disks = 0x0958;          // 24 disk numbers
        static constexpr uint16_t fight_data_name = 0x0988;
        static constexpr uint16_t prompt_line_1 = 0x0992;          // the disk number follows it
        static constexpr uint16_t prompt_line_2 = 0x09A6;
        static constexpr uint16_t prompt_debug_format = 0x09B2;
        static constexpr uint16_t pause_line_2 = 0x0AD3;
        static constexpr uint16_t demo_file_name = 0x0AE1;
        static constexpr uint16_t options_length_text = 0x0B08;
        static constexpr uint16_t options_notice_text = 0x0B0D;
        static constexpr uint16_t options_title_text = 0x0B1A;
        static constexpr uint16_t calibration_line_1 = 0x0B27;
        static constexpr uint16_t calibration_line_2 = 0x0B42;
        static constexpr uint16_t stick_button_shifts = 0x0B58;    // a shift count byte every 2 bytes, by stick
        static constexpr uint16_t career_selection_b = 0x0BD8;
        static constexpr uint16_t main_menu_screen = 0x12FE;
        static constexpr uint16_t options_screen = 0x17D0;
        static constexpr uint16_t round_time_limit = 0x5ED8;       // dword
        static constexpr uint16_t rounds_per_bout = 0x5EDC; // word
        static constexpr uint16_t options_value_background = 0x678E;
        static constexpr uint16_t options_title_colour = 0x6792;
        static constexpr uint16_t calibration_colour = 0x6794;
        static constexpr uint16_t boxer_model_0 = 0xA31F;          // bytes: the two profiles' models (side_profile + 27)
        static constexpr uint16_t boxer_model_1 = 0xA3A7;
        static constexpr uint16_t selected_model_0 = boxer_model_0;  // the main menu's bout reads the same bytes
        static constexpr uint16_t selected_model_1 = boxer_model_1;
        static constexpr uint16_t picture_slots = 0xA416;          // 24 far pointers
        static constexpr uint16_t demo_saved_selector_0 = 0xCEFC;
        static constexpr uint16_t demo_saved_selector_1 = 0xCF52;

        // Fight simulation, first share: commands, replay, actions, moves, scoring, the computer.
        static constexpr uint16_t control_selectors = 0x08D6;      // two words: 1, 2 sticks, 3, 4 keys, 5 computer
        static constexpr uint16_t computer_flags = 0xD20A;         // two words
        static constexpr uint16_t live_commands = 0x8A40;          // two bytes
        static constexpr uint16_t stream_bases = 0x8E36;           // two far pointers
        static constexpr uint16_t stream_ends = 0x8E3E;            // two far pointers: next write
        static constexpr uint16_t stream_counts = 0x8D82;          // two words
        static constexpr uint16_t demo_flag = 0xA286;
        static constexpr uint16_t no_human_flag = 0xD1BA;  // word: 1 when both boxers are computer-driven
        static constexpr uint16_t human_control = 0x623C;  // word: 0 when both boxers are computer-driven
        static constexpr uint16_t replay_flag = 0xC89C;
        static constexpr uint16_t recording_flag = 0x6240;
        static constexpr uint16_t saved_recording_flag = 0x8E46;
        static constexpr uint16_t stream_capacity = 0x8E34;
        static constexpr uint16_t command_period = 0x623A;
        static constexpr uint16_t time_step = 0x6238;
        static constexpr uint16_t sample_countdown = 0xAEC0;
        static constexpr uint16_t pending_ticks = 0xCEF6;  // word; also the frame's resync word
        static constexpr uint16_t clock_hold = 0x6234;     // word: non-zero holds the fight clock
        static constexpr uint16_t poll_busy = 0x625C;
        static constexpr uint16_t command_cursors = 0x8CC8;        // two 8-byte cursors
        static constexpr uint16_t block_count = 0x8A3E;
        static constexpr uint16_t block_sizes = 0x8E48;            // ten words
        static constexpr uint16_t block_pointers = 0x8E5C;         // ten words
        static constexpr uint16_t snapshot_ring = 0x8CDC;          // far pointer
        static constexpr uint16_t record_span = 0x8D8C;            // dword
        static constexpr uint16_t slot_index = 0x8CC2;
        static constexpr uint16_t slot_countdown = 0xA478;         // dword
        static constexpr uint16_t record_end = 0xC700;             // dword
        static constexpr uint16_t frame_ticks = 0xD1F2;
        static constexpr uint16_t slot_cursors = 0x8A42;           // 40 x 16 bytes
        static constexpr uint16_t slot_clocks = 0x8CE2;            // 40 dwords
        static constexpr uint16_t slot_countdowns = 0x8D94;        // 40 dwords
        static constexpr uint16_t saved_sample_countdown = 0x8D8A;
        static constexpr uint16_t recorded_length = 0x8D90;        // dword
        static constexpr uint16_t saved_pending_ticks = 0x8CDA;
        static constexpr uint16_t saved_slot_index = 0x8A3C;
        static constexpr uint16_t saved_demo_flag = 0x8E76;
        static constexpr uint16_t player_boxer = 0xBA12;           // BoxerRecord, 244 bytes each
        static constexpr uint16_t opponent_boxer = 0xBB06;
        static constexpr uint16_t player_stats = 0xA488;           // BoxerFightStats, 116 bytes each
        static constexpr uint16_t player_frame_wanted = 0xB136;
        static constexpr uint16_t opponent_frame_wanted = 0xBD10;
        static constexpr uint16_t blend_weight = 0xA414;
        static constexpr uint16_t base_layer_off = 0x9750;
        static constexpr uint16_t sway_layer_off = 0xA302;
        static constexpr uint16_t wobble_layer_off = 0xCC62;
        static constexpr uint16_t motion_layer_off = 0xC8A0;
        static constexpr uint16_t slot_layers_off = 0x9324;
        static constexpr uint16_t pose_result = 0x89EC;            // Vec3
        static constexpr uint16_t pose_scale_x = 0xD1A2;
        static constexpr uint16_t pose_scale_y = 0xD1F4;
        static constexpr uint16_t pose_scale_z = 0xD20E;
        static constexpr uint16_t last_blow_time = 0xCF06;         // dword
        static constexpr uint16_t warning_stage = 0xCF14;
        static constexpr uint16_t player_judges = 0xB0DE;
        static constexpr uint16_t opponent_judges = 0xB0E0;
        static constexpr uint16_t fight_clock_released = 0xCD70;
        static constexpr uint16_t profiles = 0x5E0C;       // BoxerProfile, 102 bytes a side
        static constexpr uint16_t phase8_mode = 0xC5EA;
        static constexpr uint16_t ai_punch_hold = 0x89F6;          // two bytes
        static constexpr uint16_t ai_last_command = 0x89F8;        // two bytes
        static constexpr uint16_t ai_decision_counter = 0x89FA;    // two words
        static constexpr uint16_t ai_button_bits = 0x5F32;         // byte
        // Animation tables, layer records and move sequences of the fight's data.
        static constexpr uint16_t walk_animation_a = 0x561E;
        static constexpr uint16_t walk_animation_b = 0x5626;
        static constexpr uint16_t turn_back_player = 0x5AB8;       // two-step walk-back
        static constexpr uint16_t walk_back_player = 0x5AC8;       // three-step walk-back
        static constexpr uint16_t turn_back_opponent = 0x5AE0;
        static constexpr uint16_t walk_back_opponent = 0x5AF0;
        static constexpr uint16_t presentation_sequence = 0x5B20;
        static constexpr uint16_t seq_action7 = 0x5B28;
        static constexpr uint16_t seq_action6 = 0x5B40;
        static constexpr uint16_t get_up_3 = 0x5B60;
        static constexpr uint16_t get_up_4 = 0x5B98;
        static constexpr uint16_t get_up_5 = 0x5BC8;
        static constexpr uint16_t seq_action2 = 0x5BE8;
        static constexpr uint16_t seq_action4 = 0x5C08;
        static constexpr uint16_t seq_action5 = 0x5C28;
        static constexpr uint16_t seq_action0 = 0x5C48;
        static constexpr uint16_t seq_action1 = 0x5C68;
        static constexpr uint16_t seq_action3 = 0x5C88;
        static constexpr uint16_t seq_alt3 = 0x5C90;
        static constexpr uint16_t seq_alt0 = 0x5CA8;
        static constexpr uint16_t seq_alt1 = 0x5CC0;
        static constexpr uint16_t seq_alt2 = 0x5CD8;
        // Pose layers: the record each is applied through, its animation (far
        // pointer) and its centre or scale word.
        static constexpr uint16_t base_layer = 0x89D8;
        static constexpr uint16_t base_frames = 0x88FE;
        static constexpr uint16_t sway_layer = 0x88DE;
        static constexpr uint16_t sway_frames = 0x8962;
        static constexpr uint16_t sway_centre = 0x89D6;
        static constexpr uint16_t wobble_layer = 0x896A;
        static constexpr uint16_t wobble_frames = 0x8892;
        static constexpr uint16_t wobble_centre = 0x8902;
        static constexpr uint16_t motion_layer = 0x899A;
        static constexpr uint16_t motion_frames = 0x88A8;
        static constexpr uint16_t motion_scale = 0x889E;
        static constexpr uint16_t side_plus_layer = 0x89C2;
        static constexpr uint16_t side_plus_frames = 0x88DA;
        static constexpr uint16_t side_plus_scale = 0x88A6;
        static constexpr uint16_t side_minus_layer = 0x89AE;
        static constexpr uint16_t side_minus_frames = 0x88D4;
        static constexpr uint16_t side_minus_scale = 0x88A0;
        static constexpr uint16_t depth_layer = 0x8986;
        static constexpr uint16_t depth_frames = 0x88A2;
        static constexpr uint16_t depth_scale = 0x889C;
        static constexpr uint16_t largest_sway = 0x8890;
        static constexpr uint16_t largest_wobble = 0x8908;
        static constexpr uint16_t largest_condition = 0x88F6; // word; also the count of reaction records
        static constexpr uint16_t reach_base_table = 0x88AC;       // words by condition level
        static constexpr uint16_t reach_right_table = 0x890A;
        static constexpr uint16_t reach_left_table = 0x8932;
        // Each layer record's descriptor (4000h, 23, the format byte) that the fight data's loading writes.
        static constexpr uint16_t base_descriptor = 0x89E0;
        static constexpr uint16_t sway_descriptor = 0x88E6;
        static constexpr uint16_t wobble_descriptor = 0x8972;
        static constexpr uint16_t motion_descriptor = 0x89A2;
        static constexpr uint16_t side_plus_descriptor = 0x89CA;
        static constexpr uint16_t side_minus_descriptor = 0x89B6;
        static constexpr uint16_t depth_descriptor = 0x898E;

        // Fight simulation, second share: state, scheduling, punches, knockdowns, data loading.
        static constexpr uint16_t boxer_styles = 0xA7AA;             // BoxerStyle, 102 bytes a side
        static constexpr uint16_t player_position = 0xBA18;          // player_boxer +06, Vec3
        static constexpr uint16_t opponent_position = 0xBB0C;        // opponent_boxer +06, Vec3
        static constexpr uint16_t action_halted = 0xCF0A;
        static constexpr uint16_t halt_word = 0xCF0C;      // word: the last round ended or a stoppage
        static constexpr uint16_t countdown_active = 0xCF0E; // word: the count runs
        static constexpr uint16_t countdown = 0xCF10;                // signed count timer
        static constexpr uint16_t count = 0xCF12;          // the number reached, by count steps
        static constexpr uint16_t blow_window_index = 0xCF16;
        static constexpr uint16_t blow_window_sum = 0xCF18;
        static constexpr uint16_t excitement_level = 0xCF1A;
        static constexpr uint16_t round_ticks = 0xCF1C;
        static constexpr uint16_t blow_window = 0xCF1E;    // ten words
        static constexpr uint16_t fight_phase = 0xB100;    // word; also picks the band lines
        static constexpr uint16_t replay_entry_time = 0x89F2;        // dword
        static constexpr uint16_t control_time = 0xCC58;             // dword
        static constexpr uint16_t fight_frame_ticks = 0x9314;       // the ticks of the last fight tick
        static constexpr uint16_t facing_off = 0x88D8;
        static constexpr uint16_t option_off_flag = 0xB0FA; // option word: fixed weights
        static constexpr uint16_t presentation_flags = 0x895A; // a word per boxer
        static constexpr uint16_t boxers_midpoint = 0xA28E;          // Vec3
        static constexpr uint16_t downed_boxer = 0x88FC;
        static constexpr uint16_t fall_target = 0xA294;              // Vec3
        static constexpr uint16_t count_hold_off = 0xCD30;
        static constexpr uint16_t start_positions = 0x5AAC;          // Vec3 per boxer
        static constexpr uint16_t phase_positions = 0x5EE8;          // Vec3 per boxer
        static constexpr uint16_t punch_table = 0x5D06;              // PunchEntry, 16 bytes each
        static constexpr uint16_t punch_kind8 = 0x5D86;              // punch_table entry 8
        static constexpr uint16_t punch_by_direction = 0x5CE0;       // words by direction number
        static constexpr uint16_t mirror_direction = 0x5EF4;         // words by direction number
        // AnimEntry records (8 bytes each) in the directory tables.
        static constexpr uint16_t arena_entries = 0x556E;  // entry 0: the standing animation (standing_anim)
        static constexpr uint16_t punch_anims = 0x559E;    // AnimationEntry table
        static constexpr uint16_t contact_anims = 0x55E6;  // AnimationEntry table
        static constexpr uint16_t walk_in_anim = 0x562E;
        static constexpr uint16_t fight_anims = 0x5646;
        static constexpr uint16_t reaction_anims = 0x5786;
        static constexpr uint16_t presentation_anim = 0x57AE;
        static constexpr uint16_t hit_body_anim = 0x57BE;
        static constexpr uint16_t hit_body_heavy_anim = 0x57C6;
        static constexpr uint16_t hit_anim = 0x57D6;
        static constexpr uint16_t hit_heavy_anim = 0x57DE;
        static constexpr uint16_t phase8_anims = 0x5806;
        static constexpr uint16_t shuffle_anims[5] = {0x568E, 0x570E, 0x56C6, 0x56D6, 0x5696};  // effect 10
        // MoveEntry sequences (8 bytes a move).
        static constexpr uint16_t round_start_moves = 0x5B08;
        static constexpr uint16_t fall_near_rope_moves = 0x5B48;
        static constexpr uint16_t getup_moves = 0x5B78;
        static constexpr uint16_t fall_open_moves = 0x5B80;
        static constexpr uint16_t fall_rope_moves = 0x5BB0;
        static constexpr uint16_t fall_rope_second_flags = 0x5BBA;
        static constexpr uint16_t getup_rope_moves = 0x5BD8;
        static constexpr uint16_t getup_rope_second_flags = 0x5BE2;
        // Fight data blocks and what is derived from them.
        static constexpr uint16_t packed_suffix = 0x5AA1;
        static constexpr uint16_t raw_suffix = 0x5AA6;
        static constexpr uint16_t fight_anims_name = 0x5F06;
        static constexpr uint16_t phase8_anims_name = 0x5F0B;
        static constexpr uint16_t punch_anims_name = 0x5F11;
        static constexpr uint16_t reaction_anims_name = 0x5F17;
        static constexpr uint16_t contact_anims_name = 0x5F1C;
        static constexpr uint16_t arena_name = 0x5F21;
        static constexpr uint16_t arena_block = 0x8966;              // far pointers, offset then segment
        static constexpr uint16_t punch_anims_block = 0x895E;
        static constexpr uint16_t reaction_anims_block = 0x88F2;
        static constexpr uint16_t contact_anims_block = 0x88F8;
        static constexpr uint16_t fight_anims_block = 0x8898;
        static constexpr uint16_t phase8_anims_block = 0x8904;
        static constexpr uint16_t shared_anims_loaded = 0xD1F6;
        static constexpr uint16_t fight_anims_loaded = 0xAD9E;
        static constexpr uint16_t phase8_anims_loaded = 0x9E8A;
        static constexpr uint16_t standing_frames = 0xA596;          // far pointer
        static constexpr uint16_t head_rest_roll = 0xA28A;
        static constexpr uint16_t boxer_record_lead = 0xBA10;        // the word before player_boxer
        static constexpr uint16_t head_rest_height = 0x8896;
        static constexpr uint16_t reaction_record_bytes[3] = {reach_base_table, reach_right_table,
                                                              reach_left_table};  // 20 words each
        // Snapshot store.
        static constexpr uint16_t snapshot_interval = 0x8CE0;
        static constexpr uint16_t snapshot_slots = 0x8D88;
        static constexpr uint16_t snapshot_slot_size = 0x8CC4;
        static constexpr uint16_t snapshot_bytes = 0x8D86;
        static constexpr uint16_t snapshots_allocated = 0x8CC6;
        static constexpr uint16_t snapshot_ring_label = 0x6242;
        static constexpr uint16_t stream_labels[2] = {0x624C, 0x6254};

        // 3D rendering, cameras and the arena.
        static constexpr uint16_t draw3d_near_depth = 0x5846;         // signed word
        static constexpr uint16_t draw3d_dirty_object = 0xC8A6; // word, set by the head's drawer
        static constexpr uint16_t draw3d_frame_mode = 0x622A;         // word 1..7
        static constexpr uint16_t draw3d_view_rect = 0x622C;          // x, y, width, height
        static constexpr uint16_t draw3d_grid_x = 0x8A2E;             // three words
        static constexpr uint16_t draw3d_grid_y = 0x8A34;             // three words
        static constexpr uint16_t draw3d_leg1_object = 0xCEB6;        // pairs: player's, opponent's
        static constexpr uint16_t draw3d_leg0_object = 0xCEF8;
        static constexpr uint16_t draw3d_attached_object = 0xA2F4;
        static constexpr uint16_t draw3d_spare_object = 0xBA04;
        static constexpr uint16_t draw3d_player_closeup = 0xCEF2;
        static constexpr uint16_t draw3d_opponent_closeup = 0xCEF4;
        static constexpr uint16_t draw3d_portrait_camera = 0x1EF4;    // Vec3
        static constexpr uint16_t view_buffer = 0xA584;               // far pointer to a DrawContext
        static constexpr uint16_t draw3d_item_list = 0xA2AE;          // near pointer
        static constexpr uint16_t draw3d_item_count = 0xCE70;
        static constexpr uint16_t draw3d_player_item_base = 0x92E0;
        static constexpr uint16_t draw3d_opponent_item_base = 0x92EA;
        static constexpr uint16_t draw3d_item_depths = 0x59B0;        // 6 x 3 words
        static constexpr uint16_t draw3d_items_player_eye = 0x59D4;
        static constexpr uint16_t draw3d_items_opponent_eye = 0x59E8;
        static constexpr uint16_t draw3d_items_opponent = 0x59FC;
        static constexpr uint16_t draw3d_items_player = 0x5A08;
        static constexpr uint16_t draw3d_items_both = 0x5A14;
        static constexpr uint16_t draw3d_item_bias = 0x5A2C;          // 12 DS offsets
        static constexpr uint16_t draw3d_draw_keys = 0xCD34;          // 12 words
        static constexpr uint16_t draw3d_sprite_layers = 0xCF50;
        static constexpr uint16_t draw3d_last_count_sound = 0x5A5C;
        static constexpr uint16_t draw3d_count_digits = 0xA66A;       // far pointers
        static constexpr uint16_t draw3d_count_box = 0xA69A;          // far pointer
        static constexpr uint16_t draw3d_joint_widths = 0x8848;       // 18 pairs of words
        static constexpr uint16_t object_width = 0xCC5C;             // pair: the attached objects' widths
        static constexpr uint16_t size_object_player = 0xA6AE;
        static constexpr uint16_t size_object_opponent = 0xA6BA;
        static constexpr uint16_t size_object_fixed = 0x92EC;
        static constexpr uint16_t size_toe_player = 0xC8F4;
        static constexpr uint16_t size_toe_opponent = 0xC8F8;
        static constexpr uint16_t size_ankle_player = 0xCE34;
        static constexpr uint16_t size_ankle_opponent = 0xCE6A;
        static constexpr uint16_t size_knee_player = 0xA588;
        static constexpr uint16_t size_knee_opponent = 0xA58E;
        static constexpr uint16_t size_c6f4_player = 0xC6F4;
        static constexpr uint16_t size_c6f4_opponent = 0xC6FC;
        static constexpr uint16_t size_b06e_player = 0xB06E;
        static constexpr uint16_t size_b06e_opponent = 0xB072;
        static constexpr uint16_t size_arm_player = 0xC7A0;
        static constexpr uint16_t size_arm_opponent = 0xC806;
        static constexpr uint16_t size_hand_player = 0xB076;
        static constexpr uint16_t size_hand_opponent = 0xB07C;
        static constexpr uint16_t size_base_player = 0x9326;
        static constexpr uint16_t size_base_opponent = 0x932C;
        static constexpr uint16_t size_thigh_player = 0xA7A0;
        static constexpr uint16_t size_thigh_opponent = 0xA878;
        static constexpr uint16_t source_object_player = 0xCE6E;
        static constexpr uint16_t source_object_opponent = 0xCE72;
        static constexpr uint16_t source_toe_player = 0x96D4;
        static constexpr uint16_t source_toe_opponent = 0x96D6;
        static constexpr uint16_t source_ankle_player = 0xA230;
        static constexpr uint16_t source_ankle_opponent = 0xA262;
        static constexpr uint16_t source_knee_player = 0xCD32;
        static constexpr uint16_t source_knee_opponent = 0xCD4E;
        static constexpr uint16_t source_c6f4_player = 0x92FE;
        static constexpr uint16_t source_c6f4_opponent = 0x9300;
        static constexpr uint16_t source_b06e_player = 0xCF78;
        static constexpr uint16_t source_b06e_opponent = 0xCF96;
        static constexpr uint16_t source_arm_player = 0x9342;
        static constexpr uint16_t source_arm_opponent = 0x93D2;
        static constexpr uint16_t source_hand_player = 0xCF94;
        static constexpr uint16_t source_hand_opponent = 0xCF9A;
        static constexpr uint16_t source_base_player = 0xD214;
        static constexpr uint16_t source_base_opponent = 0xD218;
        static constexpr uint16_t source_thigh_player = 0xA476;
        static constexpr uint16_t source_thigh_opponent = 0xA47C;
        static constexpr uint16_t trunk_colour_player = 0xC8FC;
        static constexpr uint16_t trunk_colour_opponent = 0xCBE0;
        static constexpr uint16_t colour_p_player = 0xCD2C;
        static constexpr uint16_t colour_p_opponent = 0xCD2E;
        static constexpr uint16_t colour_q_opponent = 0x6862;
        static constexpr uint16_t colour_q_layered = 0x6866;
        static constexpr uint16_t colour_r_opponent = 0xAD8C; // word; also the preview's second colour
        static constexpr uint16_t object_param_player = 0xA29E;
        static constexpr uint16_t object_param_opponent = 0xA2AC;
        // The words of each figure's scale, and its parameter words (the third the head's colour).
        static constexpr uint16_t player_dimensions[10] = {
            source_object_player, source_toe_player,  source_thigh_player, source_base_player, source_knee_player,
            source_ankle_player,  source_c6f4_player, source_b06e_player,  source_arm_player,  source_hand_player};
        static constexpr uint16_t opponent_dimensions[10] = {
            source_object_opponent, source_toe_opponent,  source_thigh_opponent, source_base_opponent,
            source_knee_opponent,   source_ankle_opponent, source_c6f4_opponent, source_b06e_opponent,
            source_arm_opponent,    source_hand_opponent};
        static constexpr uint16_t player_params[3] = {trunk_colour_player, colour_p_player, object_param_player};
        static constexpr uint16_t opponent_params[3] = {trunk_colour_opponent, colour_p_opponent,
                                                        object_param_opponent};
        static constexpr uint16_t boxers_in_scene = 0xCF7A;
        static constexpr uint16_t player_status = 0xBA1E;
        static constexpr uint16_t opponent_status = 0xBB12;
        static constexpr uint16_t player_turn = 0x9E90;    // a word per boxer: the move shown
        static constexpr uint16_t opponent_turn = 0x9E92;
        static constexpr uint16_t draw3d_player_view_joints = 0xBC66; // 24 Vec3
        static constexpr uint16_t draw3d_opponent_view_joints = 0xC660;
        static constexpr uint16_t draw3d_extra_view_joints = 0xA234;  // near pointers
        static constexpr uint16_t draw3d_extra_screen_joints = 0xC5EC;
        static constexpr uint16_t draw3d_extra_width = 0x92B0;
        static constexpr uint16_t draw3d_body_detail = 0xA896;
        static constexpr uint16_t draw3d_trunk_style = 0x5F38; // word
        static constexpr uint16_t draw3d_toe_discs = 0x5F3C; // word; also the detail switch
        static constexpr uint16_t draw3d_foot_colour = 0x685E;
        static constexpr uint16_t alt_colour_mode = 0x6816;
        static constexpr uint16_t alt_buffer_mode = 0x6818; // initial data: the paged mode
        static constexpr uint16_t sprite_remap_flag = 0x681C; // word; also blanks the view after the replay
        static constexpr uint16_t colour_background = 0x681E; // word; also the punch flash's register
        static constexpr uint16_t colour_panel = 0x6766;   // colour word: message frames, the bout's panel
        static constexpr uint16_t colour_frame = 0x678A;
        static constexpr uint16_t scene_sprites = 0xB0E2;             // four far pointers
        static constexpr uint16_t round_caption_flag = 0x9E8C; // word: frames draw the coming round's card
        static constexpr uint16_t round_counter = 0x9302;
        static constexpr uint16_t bout_grid_mode = 0xCF48; // word: the multi-view grid is on
        static constexpr uint16_t draw3d_ring_view_points = 0xA160;   // 28 Vec3
        static constexpr uint16_t draw3d_ring_screen_points = 0x96D8; // 28 ScreenPoint
        static constexpr uint16_t draw3d_ring_top_face = 0x58A0;
        static constexpr uint16_t draw3d_ring_side_faces = 0x58A8;
        static constexpr uint16_t draw3d_ring_outline_edges = 0x5890;
        static constexpr uint16_t draw3d_post_points = 0x5A54;
        static constexpr uint16_t draw3d_rope_pairs = 0x5A4C;
        static constexpr uint16_t draw3d_post_colours = 0x687A;
        static constexpr uint16_t draw3d_rope_colours = 0x6856;
        static constexpr uint16_t draw3d_ring_top_colour = 0x686A;
        static constexpr uint16_t draw3d_ring_side_colour = 0x6874;
        static constexpr uint16_t draw3d_ring_far_sides = 0x5848;     // [zone x][zone z][side]
        static constexpr uint16_t draw3d_post_width_scale = 0xABC8;   // dword
        static constexpr uint16_t draw3d_overlay_picture = 0xC816; // cleared with the view surface
        static constexpr uint16_t cam_heading = 0xCEF0;
        static constexpr uint16_t cam_pitch = 0xA79C;
        static constexpr uint16_t cam_auto_zoom_on = 0xA21C;
        static constexpr uint16_t cam_target = 0xD1FE;
        static constexpr uint16_t cam_follow = 0x92D4;
        static constexpr uint16_t cam_follow_offset = 0xC87A;         // Vec3
        static constexpr uint16_t cam_snap = 0xC768;
        static constexpr uint16_t view_from_player = 0xA2BE; // word: camera 16, the player's eyes
        static constexpr uint16_t view_from_opponent = 0xA2FA; // word: camera 17; also the side a pose skips
        static constexpr uint16_t view_dirty = 0xCF9C;
        static constexpr uint16_t cam_turned = 0xAD98;
        static constexpr uint16_t cam_moved = 0xC79E;                // word: cleared after each composed frame
        static constexpr uint16_t cam_view_flag = 0xB0D2;
        static constexpr uint16_t cam_min_height_slope = 0x8A20;
        static constexpr uint16_t camera_distance = 0x8A1C;        // written on a slot camera's load, read by none
        static constexpr uint16_t camera_load_mark = 0x8A1E;       // 32 after a slot camera, 6 after one without
        static constexpr uint16_t camera_switch_frame = 0x8A24;    // tick_stamp at the last camera switch
        static constexpr uint16_t cam_zone_x = 0xAEC2;
        static constexpr uint16_t cam_zone_z = 0xB0D6;
        static constexpr uint16_t cam_orbit_work = 0x8A26;            // Vec3
        static constexpr uint16_t boxers_heading = 0x955C;
        static constexpr uint16_t arena_side_x = 0x625E;
        static constexpr uint16_t arena_side_z = 0x6266;
        static constexpr uint16_t arena_side_order = 0x8E78;
        static constexpr uint16_t arena_side_from_back = 0x8E80;
        static constexpr uint16_t arena_side_sweep = 0x8E90;
        static constexpr uint16_t arena_side_heading = 0x8E98;
        static constexpr uint16_t arena_line_colour = 0x6842;
        static constexpr uint16_t arena_crowd_colours = 0x6820;
        static constexpr uint16_t arena_crowd_colour_count = 0x6840;
        static constexpr uint16_t crowd_models = 0xAD8E;              // far pointer of model 0; the others below
        static constexpr uint16_t crowd_model_1 = 0xAD94;
        static constexpr uint16_t crowd_model_2 = 0xAD9A;
        static constexpr uint16_t crowd_model_3 = 0xADA0;
        static constexpr uint16_t crowd_model_4 = 0xADA4;
        static constexpr uint16_t crowd_lowest_detail = 0x92D0;
        // The far pointers of arena_entries 1 to 5 as the fight data's loading fills them.
        static constexpr uint16_t ring_data[5] = {crowd_models, crowd_model_1, crowd_model_2, crowd_model_3,
                                                  crowd_model_4};

        // Bouts and their presentation.
        static constexpr uint16_t bout_view_inset_x = 0x08AC;       // the 3D view's inset from the sides
        static constexpr uint16_t bout_view_inset_y = 0x08AE;       // and from the top
        static constexpr uint16_t bout_signal_pictures_on = 0x08BC; // 1 while a round's screen shows: round-end pictures on
        static constexpr uint16_t bout_grid_x = 0x08C0;             // 3 words: the grid's column x
        static constexpr uint16_t bout_grid_y = 0x08C6;             // 3 words: the grid's row y
        static constexpr uint16_t bout_selected_camera = 0x08CC; // word: the camera the keys chose
        static constexpr uint16_t bout_grid_refresh = 0x08CE;       // grid cell re-rendered next, 0 to 8
        static constexpr uint16_t bout_saved_view_size = 0x08D0;    // saved at the end of a round
        static constexpr uint16_t bout_saved_camera = 0x08D2;
        static constexpr uint16_t bout_saved_view_buffer = 0x08D4;
        static constexpr uint16_t bout_inset_x_table = 0x0AF8;      // words by view size level
        static constexpr uint16_t bout_inset_y_table = 0x0B00;
        static constexpr uint16_t bout_message_x = 0x6752;          // 2 words: x of side 0's and side 1's messages
        static constexpr uint16_t bout_message_texts = 0x6756;      // near pointers by message number
        static constexpr uint16_t bout_colour_player = 0x6774;
        static constexpr uint16_t bout_colour_opponent = 0x6776; // colour word; also the highlighted row's background
        static constexpr uint16_t bout_colour_heading = 0x677A; // colour word; also line 1 of the title texts
        static constexpr uint16_t bout_colour_grid_frame = 0x679A;
        static constexpr uint16_t bout_compose_suffix = 0x66BA;     // texts of the billing and composed lines
        static constexpr uint16_t bout_after_rounds_text = 0x66BC;
        static constexpr uint16_t bout_after_minutes_text = 0x66BF;
        static constexpr uint16_t bout_heading_texts[3] = {0x66CE, 0x66EA, 0x66FE};  // by fight kind
        static constexpr uint16_t bout_between_names_text = 0x6715;
        static constexpr uint16_t bout_message_line_side = 0x8EA6;  // -1 once expired
        static constexpr uint16_t bout_message_line_stamp = 0x8EA8;
        static constexpr uint16_t bout_default_text_state = 0x92F2; // far pointer
        static constexpr uint16_t bout_show_text_frames = 0xA2A0;   // 3 far pointers
        static constexpr uint16_t bout_panel_pictures = 0xA570;     // far pointers
        static constexpr uint16_t bout_view_size = 0xD1B8; // word: 0 to 3, the view window's size
        static constexpr uint16_t bout_player_scores = 0xA4EE;      // 3 scorecards each
        static constexpr uint16_t bout_opponent_scores = 0xA562;
        static constexpr uint16_t bout_scorecard_names = 0x5EDE;    // 3 near pointers
        static constexpr uint16_t bout_round_words = 0x66B2;        // near pointers by round 0 to 3
        static constexpr uint16_t bout_round_suffix = 0x66AE;
        static constexpr uint16_t bout_announce_time_text = 0x8EA0; // 5 bytes: m:ss
        static constexpr uint16_t sample_file_name = 0xCEA4; // the fight's sample file, named by the pre-fight
        static constexpr uint16_t bout_fight_sound_bank = 0x92F8;   // far pointer
        // Pictures over the presentation scene.
        static constexpr uint16_t overlay_sprite_file = 0xA44A;      // far pointer: picture slot 13, 0:0 when empty
        static constexpr uint16_t overlay_sprite_masks = 0xC706;     // 24 far pointers, entry 23 the companion
        static constexpr uint16_t overlay_sprite_pictures = 0xC7A4;  // 24 far pointers, same order
        static constexpr uint16_t round_digit_pictures = 0xA236;     // 11 far pointers: digits 0-9, the caption
        // The introduction of a bout.
        static constexpr uint16_t intro_pictures_23 = 0xA2C0;        // image tables of the slideshow's slots
        static constexpr uint16_t intro_pictures_21 = 0xB102;
        static constexpr uint16_t intro_pictures_20 = 0x9608;
        static constexpr uint16_t intro_pictures_22 = 0xA59A;
        static constexpr uint16_t intro_pictures_19 = 0xA29A;
        static constexpr uint16_t intro_frame_order = 0x65C6;        // 16 words
        static constexpr uint16_t pre_fight_weigh_in_texts[4] = {0x65AC, 0x65AE, 0x65B0, 0x65B2};  // near pointers
        static constexpr uint16_t pre_fight_weight_0 = 0xA31E;       // byte: pounds - 60
        static constexpr uint16_t pre_fight_weight_1 = 0xA3A6;
        static constexpr uint16_t pre_fight_song_name = 0x65E6;      // near pointer
        static constexpr uint16_t pre_fight_sample_suffix = 0x65E8;  // near pointer
        static constexpr uint16_t pre_fight_intro_bank = 0xCEFE;     // far pointers
        static constexpr uint16_t pre_fight_intro_sequences = 0xCED2;
        static constexpr uint16_t pre_fight_effect_file_name = 0x92B6;  // text
        static constexpr uint16_t pre_fight_fight_bank_name = 0x6582;   // texts
        static constexpr uint16_t pre_fight_intro_bank_name = 0x6588;
        static constexpr uint16_t pre_fight_intro_sequences_name = 0x658E;
        static constexpr uint16_t pre_fight_effect_block_name = 0x6594;
        static constexpr uint16_t pre_fight_effect_suffix = 0x659C;
        static constexpr uint16_t pre_fight_sequence_name = 0x65A6;
        // Words holding near pointers to the announcement phrases.
        static constexpr uint16_t bout_phrase_opening = 0x65B4;
        static constexpr uint16_t bout_phrase_stoppage[4] = {0x65B6, 0x65B8, 0x65BA, 0x65BC};
        static constexpr uint16_t bout_phrase_scorecard[3] = {0x65BE, 0x65C0, 0x65C2};
        static constexpr uint16_t bout_phrase_decision = 0x65C4;
        // Fixed announcement texts.
        static constexpr uint16_t bout_stoppage_middle_1 = 0x65FE;
        static constexpr uint16_t bout_stoppage_middle_3 = 0x6602;
        static constexpr uint16_t bout_scorecards_text = 0x6607;
        static constexpr uint16_t bout_score_separators[2] = {0x6618, 0x661A};  // player higher, otherwise
        static constexpr uint16_t bout_draw_text = 0x661C;
        static constexpr uint16_t bout_result_4_text = 0x6634;
        static constexpr uint16_t bout_result_6_text = 0x6656;
        static constexpr uint16_t bout_career_closing[2] = {0x667A, 0x6690};
        static constexpr uint16_t bout_replay_stopped = 0x08B4;        // word: 1 held, 0 playing
        static constexpr uint16_t bout_replay_speed = 0x08B6;          // word: fight-clock units a tick
        static constexpr uint16_t bout_replay_speed_percent = 0x08B8;  // word: 10 x the speed
        static constexpr uint16_t bout_scene_file_a = 0x091C;          // text: camera set-up file name
        static constexpr uint16_t bout_ask_load_a = 0x0A64;            // text: question before loading it
        static constexpr uint16_t bout_ask_save_a = 0x0A82;            // text: question before saving it
        static constexpr uint16_t bout_ask_load_b = 0x0AA0;            // text: question before loading the other
        static constexpr uint16_t bout_scene_file_b = 0x0AC7;          // text: the other set-up's file name
        static constexpr uint16_t bout_replay_screen = 0x1254;         // WidgetScreen of the replay panel
        static constexpr uint16_t bout_settings_screen = 0x1CAE;       // WidgetScreen of the settings panel
        static constexpr uint16_t bout_replay_picture = 0xC77C;        // far pointer: replay panel picture
        static constexpr uint16_t bout_settings_picture = 0xC794;      // far pointer: settings panel picture
        static constexpr uint16_t bout_menu_screen = 0x10DC;           // WidgetScreen of the in-fight menu
        static constexpr uint16_t bout_menu_screen_grid = 0x1166;      // the same with the multi-view grid on
        static constexpr uint16_t bout_final_shown = 0xAD92;           // word: 1 once the final panel was shown
        static constexpr uint16_t bout_result = 0xB0D0;    // word: how the bout ended, 1 to 7
        static constexpr uint16_t bout_menu_picture = 0xC774;          // far pointer: the in-fight menu's picture
        static constexpr uint16_t bout_winner = 0xD208;    // word: the winning boxer
        static constexpr uint16_t bout_views_screen = 0x152E;          // WidgetScreen of the camera views panel
        static constexpr uint16_t bout_views_picture = 0xC788;         // far pointer: camera views panel picture
        static constexpr uint16_t bout_colour_panel_edge = 0x6768;      // colour word: the strip's edges and studs
        static constexpr uint16_t bout_panel_font = 0xC886;             // far pointer: TextState of the strip
        static constexpr uint16_t bout_counter_suffix = 0x0A60;         // text after the counter's figure
        static constexpr uint16_t bout_counter_shown = 0x0A62;          // word: figure last drawn, -1 redraws
        static constexpr uint16_t bout_clock_text = 0x0AEC;             // the clock's fixed text
        static constexpr uint16_t bout_clock_shown = 0x0AF2;            // 3 words: minutes, seconds, tenths drawn
        static constexpr uint16_t bout_break_screen = 0x1950;           // WidgetScreen of the break panel
        static constexpr uint16_t bout_final_screen = 0x1BFE;           // WidgetScreen of the final panel
        static constexpr uint16_t bout_options_screen = 0x13DA;         // WidgetScreen of the camera options panel
        static constexpr uint16_t bout_options_picture = 0xC780;        // far pointer: camera options panel picture
        static constexpr uint16_t bout_scene_screen = 0x15D6;          // WidgetScreen of the scene panel
        static constexpr uint16_t bout_scene_picture = 0xC790;         // far pointer: scene panel picture
        // The result text screen after a bout.
        static constexpr uint16_t show_side_0_number = 0xA321;        // byte: side 0's number in the ranking
        static constexpr uint16_t show_backdrops = 0x6498;            // rows of 4 image numbers of picture 18
        static constexpr uint16_t show_frame_images = 0x961C;         // far pointers: images of picture 17
        static constexpr uint16_t show_backdrop_images = 0xD1BE;      // far pointers: images of picture 18
        static constexpr uint16_t show_health[2] = {player_health, opponent_health};  // the boxers' health copies
        static constexpr uint16_t show_effects_muted = 0x0162;        // word: no sound effects while set
        static constexpr uint16_t show_top_won_again = 0x6399;        // texts of the result lines
        static constexpr uint16_t show_top_won = 0x63B5;
        static constexpr uint16_t show_top_lost_a = 0x63D1;
        static constexpr uint16_t show_top_lost_b = 0x63EE;
        static constexpr uint16_t show_split_loser = 0x6406;
        static constexpr uint16_t show_split_winner = 0x6419;
        static constexpr uint16_t show_stoppage_loser = 0x642B;
        static constexpr uint16_t show_stopped_winner = 0x6439;
        static constexpr uint16_t show_stopped_a = 0x644A;
        static constexpr uint16_t show_stopped_b = 0x645A;
        static constexpr uint16_t show_draw_a = 0x646B;
        static constexpr uint16_t show_draw_b = 0x647B;
        static constexpr uint16_t show_count_phrases = 0x64B8;        // near pointers to texts: 5 entries
        static constexpr uint16_t show_unanimous_phrases = 0x64C2;    // 4 entries
        static constexpr uint16_t show_count_named_phrases = 0x64CA;  // 6 entries
        static constexpr uint16_t show_stoppage_phrases = 0x64D6;     // 3 entries
        static constexpr uint16_t show_knockdown_phrases = 0x64DC;    // 2 entries
        // The grid's frame, the statistics panel, the camera options panel and the camera editor.
        static constexpr uint16_t bout_grid_frame_picture = 0xC5E2;    // far pointer: left half of the grid's frame
        static constexpr uint16_t bout_stats_title_a = 0x0A41;         // texts around the round in the title
        static constexpr uint16_t bout_stats_title_b = 0x0A48;
        static constexpr uint16_t bout_stats_row_texts = 0x0A4E;       // 7 near pointers: row labels
        static constexpr uint16_t bout_stats_heading_texts = 0x0A5C;   // 2 near pointers: section headings
        static constexpr uint16_t opponent_stats = 0xA4FC;  // BoxerFightStats of the opponent (bout_opponent_stats)
        static constexpr uint16_t bout_player_camera_mode = 0x08B2; // word: the next fight's camera mode, for its set-up
        static constexpr uint16_t bout_editor_screen = 0x14A6;         // WidgetScreen of the camera editor
        static constexpr uint16_t bout_editor_picture = 0xC784;        // far pointer: camera editor picture
        // The bout driver.

        // Boxer and career screens.
        static constexpr uint16_t side_profile = 0xA304;         // 2 BoxerProfile of 136 bytes: side 0, side 1
        static constexpr uint16_t career_data_name = 0x0BAC;     // texts: the career data file, the records table
        static constexpr uint16_t career_table_name = 0x0BB8;
        static constexpr uint16_t roster_name = 0x0CE6;          // near pointer to the roster file's name
        static constexpr uint16_t exchange_tail = 0x0E14;        // text after the letter of an exchange file
        static constexpr uint16_t roster_buffer = 0x0BD2;        // far pointer
        static constexpr uint16_t career_purse = 0x0BC6;         // 32-bit
        static constexpr uint16_t opponent_number = 0x0BCA;
        static constexpr uint16_t opponent_index = 0x0BCC;
        static constexpr uint16_t career_over = 0x0BDA;
        static constexpr uint16_t career_late = 0x0BDC;
        static constexpr uint16_t roster_notice = 0x0CB8;        // notice texts
        static constexpr uint16_t name_taken_notice = 0x0E76;
        static constexpr uint16_t attribute_amounts = 0x8750;    // 4 bytes: first, second, third attribute, level
        static constexpr uint16_t attribute_gains = 0x8754;      // 4 bytes, the same order
        static constexpr uint16_t balance_order = 0x0E8C;        // entries of 3 offsets into the work copy
        static constexpr uint16_t gain_bar_colour = 0x6770;
        static constexpr uint16_t weight_limits = 0x0B86;        // 4 bytes, pounds
        static constexpr uint16_t class_texts = 0x0B9E;          // 5 near pointers
        static constexpr uint16_t flip_texts = 0x0BA8;           // 2 near pointers
        static constexpr uint16_t metric_height_unit = 0x0C16;
        static constexpr uint16_t feet_mark = 0x0C19;
        static constexpr uint16_t inch_mark = 0x0C1B;
        static constexpr uint16_t metric_weight_unit = 0x0C1D;
        static constexpr uint16_t pound_unit = 0x0C21;
        static constexpr uint16_t saved_round_time = 0x8758;     // 32-bit
        static constexpr uint16_t saved_fight_rounds = 0x874E;
        static constexpr uint16_t preview_model_cache = 0x0BC4;  // -1: the next pose rebuilds the figure
        static constexpr uint16_t preview_side = 0x0E96;
        static constexpr uint16_t preview_buffer_left = 0xD210;  // far pointer
        static constexpr uint16_t manage_screen = 0x1906;        // WidgetScreen records
        static constexpr uint16_t editor_screen = 0x1AB4;
        static constexpr uint16_t save_boxer_question = 0x0DAC;  // dialog and notice texts
        static constexpr uint16_t load_boxer_question = 0x0DC7;
        static constexpr uint16_t career_full_notice = 0x0DE4;
        static constexpr uint16_t empty_name_notice = 0x0E5E;
        static constexpr uint16_t editor_labels = 0x0E22;
        static constexpr uint16_t fight_block_template = 0x5DA6;  // 102 bytes
        static constexpr uint16_t editor_picture_1 = 0xD1A4;    // far pointers the picture loader fills
        static constexpr uint16_t editor_picture_7a = 0xBBFA;
        static constexpr uint16_t editor_picture_7b = 0xBBFE;
        static constexpr uint16_t picture_6a = 0xBA08;
        static constexpr uint16_t picture_6b = 0xBA0C;
        static constexpr uint16_t records_picture = 0xA218;      // far pointer: picture 0's first picture
        static constexpr uint16_t records_screen = 0x1DB2;
        static constexpr uint16_t record_separator = 0x0BDE;     // texts of the records screen
        static constexpr uint16_t career_over_notice = 0x0BE0;
        static constexpr uint16_t career_late_notice = 0x0BFC;
        static constexpr uint16_t records_highlight_colour = 0x677E;
        static constexpr uint16_t records_colour = 0x677C;
        static constexpr uint16_t opponent_highlight_colour = 0x6778;
        static constexpr uint16_t challenge_mark = 0x0D37;
        static constexpr uint16_t attribute_screen = 0x1B4E;
        static constexpr uint16_t attribute_labels = 0x0D3A;     // 3 texts, 10 bytes apart
        static constexpr uint16_t attribute_picture = 0xA26A;    // far pointer: picture 2's first picture
        static constexpr uint16_t record_title = 0x0C83;          // the record window's title and row labels
        static constexpr uint16_t record_labels = 0x0C96;         // 10 near pointers
        static constexpr uint16_t caption_shapes = 0xCF56;       // 2 far pointers: side 0, side 1
        static constexpr uint16_t refused_choice_notice = 0x0D8A;
        static constexpr uint16_t selection_screen = 0x1840;
        static constexpr uint16_t opponent_flags = 0x875C;       // 50 words: side 0's career entry
        static constexpr uint16_t computer_label = 0x0D76;       // control labels and their x, a byte a side
        static constexpr uint16_t player_label = 0x0D80;
        static constexpr uint16_t computer_label_x = 0x0D86;
        static constexpr uint16_t player_label_x = 0x0D88;
        static constexpr uint16_t no_career_text = 0x0B8C;
        static constexpr uint16_t preview_buffer_right = 0x92B2; // far pointer
        static constexpr uint16_t few_boxers_notice = 0x0D57;
        static constexpr uint16_t picture_3_items = 0x92E2;      // far pointers the picture loader fills
        static constexpr uint16_t picture_12_items = 0xCD52;
        static constexpr uint16_t pair_screen = 0x1D00;          // WidgetScreen of the two-boxer pair view
        static constexpr uint16_t ranking_screen = 0x1BBE;       // WidgetScreen of the ranking list
        static constexpr uint16_t picture_9a = 0xB0F2;           // far pointers the picture loader fills
        static constexpr uint16_t picture_9b = 0xB0F6;
        static constexpr uint16_t challenge_notice = 0x0D1A;
        static constexpr uint16_t ranking_debug_format = 0x0CE8;

        // The picture slots' name lists and the far pointer tables they fill.
        using PictureList = ::PictureList;
        using PictureSlot = ::PictureSlot;
        static constexpr PictureSlot picture_slot_table[24] = {
            {false, {{0x05AC, records_picture}, {}}},
            {false, {{0x05B1, editor_picture_1}, {}}},
            {false, {{0x05B6, attribute_picture}, {}}},
            {false, {{0x05BB, picture_3_items}, {}}},
            {false, {{0x05C4, bout_panel_pictures}, {0x05D9, 0xA672}}},
            {true, {{0x0606, bout_grid_frame_picture}, {}}},
            {true, {{0x060B, picture_6a}, {}}},
            {false, {{0x0614, editor_picture_7a}, {}}},
            {true, {{0x061D, frame_background}, {}}},
            {false, {{0x062E, picture_9a}, {}}},
            {true, {{0x0637, page_background_a}, {}}},
            {false, {{0x0640, title_bitmap}, {}}},
            {false, {{0x0645, picture_12_items}, {}}},
            {false, {{}, {}}},
            {false, {{0x073C, round_digit_pictures}, {}}},
            {true, {{0x0769, bout_menu_picture}, {0x078E, caption_shapes}}},
            {true, {{0x07AF, scene_sprites}, {}}},
            {false, {{0x07C0, show_frame_images}, {}}},
            {true, {{0x07DD, show_backdrop_images}, {}}},
            {false, {{0x0812, intro_pictures_19}, {}}},
            {false, {{0x0817, intro_pictures_20}, {}}},
            {false, {{0x082C, intro_pictures_21}, {}}},
            {false, {{0x085D, intro_pictures_22}, {}}},
            {false, {{0x0876, intro_pictures_23}, {}}},
        };
        static constexpr uint16_t slot13_picture_name = 0x0662;    // slot 13's own file when loaded as a picture
        static constexpr PictureList slot13_picture_list{0x066D, overlay_sprite_masks};
        static constexpr PictureList slot13_lists[2] = {{0x06CE, overlay_sprite_pictures},
                                                        {0x072F, bout_show_text_frames}};

        // The fight state: the ranges that hold everything a fight's future depends on, in the order the
        // cosmetic camera copies and compares them. Two runs that start from equal ranges and get equal
        // command streams stay equal.
        static constexpr DataRange fight_state[15] = {
            {player_boxer, 244},
            {opponent_boxer, 244},
            {player_stats, 116},
            {opponent_stats, 116},
            {rand_seed, 4},
            {ai_punch_hold, 8},  // the computer opponent's words
            {live_commands, 2},
            {command_cursors, 16},
            {stream_ends, 8},
            {round_counter, 2},
            {sample_countdown, 2},          // the control context word
            {player_head_object_lead, 16},  // to the head of the preview object record
            {control_time, 4},
            {fight_clock, 50},     // BoutState
            {bout_grid_mode, 26},  // SessionFlags
        };
    };

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x000C);
        static constexpr Far copy_block16_source = game_far(0x38F7, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0938;   // far pointer, offset then segment
        static constexpr uint16_t crit_handler = 0x093C;        // far pointer, offset then segment
        // The rate installers' IDIV, where a divisor that does not fit stops the run.
        static constexpr uint16_t timer_rate_division = 0x0D65;
        static constexpr uint16_t timer_rate_chain_division = 0x0D86;

        // The angles: where the cosine's entry jumps back into the sine's body,
        // behind the sine's load of its argument.
        static constexpr uint16_t geo_sine_body = 0x376A;
        // The 3D segment's crossing: where the near plane's entry joins the
        // depth entry's body, behind its load of z.
        static constexpr uint16_t geo_segment_body = 0x3BBD;
        // The polygon fills: the vertex-list body, where the pattern step jumps
        // back to.
        static constexpr uint16_t poly_vertex_body = 0x28C4;

        // Memory manager and resources.
        // The shared bodies the loaders' and file wrappers' entries run on into.
        static constexpr uint16_t res_raw_body = 0x1E5B;
        static constexpr uint16_t res_packed_body = 0x1ECE;
        static constexpr uint16_t res_wrapper_body = 0x2038;
        static constexpr uint16_t res_decoder_table = 0x1FBE;   // far pointers: method 1, method 2
        // The table reset inside mem_init, where mem_reset jumps back to.
        static constexpr uint16_t mem_table_reset = 0x2187;
        static constexpr uint16_t huff_offsets = 0x6BEE;        // 16 words: symbol offset by code length
        static constexpr uint16_t huff_limits = 0x6C0E;         // 16 words: first code past each length
        static constexpr uint16_t huff_symbols = 0x6C2E;        // 256 bytes: the symbols in code order

        // Arithmetic tables, shape tables.

        // Renderer.

        // Bitmaps, fonts and text.
        static constexpr uint16_t reveal_pass_rows = 0x44A4;     // 12 bytes: first row of each pass
        static constexpr uint16_t reveal_lead_gaps = 0x44B0;     // 8 bytes: pixels passed before a pick
        static constexpr uint16_t reveal_trail_gaps = 0x44B8;    // 8 bytes: pixels passed after a pick

        // Small game modules: the message boxes' text state.
        static constexpr Far box_text_state = game_far(0x38F8, 0x0000);
        static constexpr Far screen_context = game_far(0x2AFC, 0x7154);  // the default DrawContext

        // Screen buffers and the per-frame redraw.
        static constexpr uint16_t ctx_current = 0x7136;          // DrawContext, 15 words
        static constexpr uint16_t ctx_default = 0x7154;          // the screen's DrawContext
        static constexpr uint16_t surf_pool_top = 0x533C;        // first free byte of the surface pool
        static constexpr uint16_t surf_pool_end = 0x614E;        // the pool ends below it
        static constexpr uint16_t geo_slope_limit = 0x61F8;      // major extents below it use the table
        // The line clipper's set-up, which both its entries reach.
        static constexpr uint16_t geo_clip_setup = 0x0186;
        static constexpr uint16_t geo_slope_rows = 0x61FA;       // near pointers to rows of slope words
        // The line clipper's divisions: the slope's, then two each in the top and
        // bottom passes (directions 7, 8) and in the left and right (5, 6).
        static constexpr uint16_t geo_clip_divisions[9] = {0x028F, 0x0370, 0x03AC, 0x045B, 0x0484,
                                                           0x04FE, 0x0533, 0x06A8, 0x06DC};
        static constexpr uint16_t remap_table = 0x6F9A;          // 256 bytes
        static constexpr Far picture_module = game_far(0x358D, 0x0004);
        static constexpr Far shape_module = game_far(0x355E, 0x000A);

        // Menu toolkit and front module.

        // Fight simulation.

        // 3D rendering, cameras and the arena.

        // Bouts and their presentation.

        // Boxer and career screens.
    };

    // The boxer selection screen makes both picture boxes before it places
    // either (game/common/career/career_select_impl.h).
    static constexpr bool select_boxes_made_before_placed = true;

    // The disc's blocks are each given by their offset
    // (game/common/geometry/poly_circle_impl.h).
    static constexpr bool circle_block_offsets_given = true;

    // The point projection's divide error reports the routine's entry
    // (game/common/geometry/geo_project_impl.h).
    static constexpr bool project_divisions_at_entry = true;
    // The computer's sideways step shifts its chance of going left by 400h
    // with its stepping state (game/common/fight/ai_play_impl.h).
    static constexpr bool ai_sidestep_by_step_state = true;

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/vga/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Vga>(cs, ip); }
};
