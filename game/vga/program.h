// The MCGA/VGA program as the shared modules see it: its data segment and
// the offsets in it, its code-segment data, its routine ids and table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/routine.h"

bool rt_dispatch(uint16_t cs, uint16_t ip);

struct Vga {
    static constexpr uint16_t dgroup = 0x3173;

    // Data-segment offsets, by name.
    struct ds {
        static constexpr uint16_t opt_debug_word = 0x00D3;     // first-word value: debug console
        static constexpr uint16_t opt_no_sound_word = 0x00D5;  // third-word value: no sound
        static constexpr uint16_t driver_param = 0x0160;
        static constexpr uint16_t driver_name = 0x0164;
        static constexpr uint16_t driver_table = 0x01AA;
        static constexpr uint16_t memory_table = 0x01B6;
        static constexpr uint16_t disk_set_index = 0x01C2;
        static constexpr uint16_t memory_mode_a = 0x6818;
        static constexpr uint16_t memory_mode_b = 0x681C;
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
        static constexpr uint16_t timer_paused = 0x6924;         // byte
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
        static constexpr uint16_t main_text_style = 0x92F2;         // far pointers of the resident resources
        static constexpr uint16_t digit_text_style = 0xC886;
        static constexpr uint16_t title_text_style = 0xC80A;
        static constexpr uint16_t fourth_resource = 0xC810;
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
        static constexpr uint16_t title_colour_first = 0x677A;      // colour word of line 1
        static constexpr uint16_t title_colour_rest = 0x676A;       // colour word of lines 2 to 5
        static constexpr uint16_t title_page_lines[9][5] = {        // the strings of each page, 0 ends
            {0x01D4, 0x01E0, 0x01FA},         {0x0209, 0x021B, 0x0228},
            {0x0232, 0x0248, 0x0256, 0x0263}, {0x0270, 0x0286, 0x0295},
            {0x02A1, 0x02B2, 0x02C5, 0x02D3}, {0x02DF, 0x02EC, 0x02F6, 0x0302},
            {0x030E, 0x0321, 0x032C, 0x033A, 0x0348},
            {0x0358, 0x036B},                 {0x0377, 0x0387, 0x0394, 0x039F},
        };

        // Text printing: the current text state's segment (its state at offset 0).
        static constexpr uint16_t text_state_seg = 0x7198;
        // Music and effects (the song buffer and the disk set are game_main's).
        static constexpr uint16_t phrase_screen_up = 0x0162;       // gates the effects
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
        static constexpr uint16_t sample_file_name = 0x048F;
        static constexpr uint16_t effects_on = 0x08E4;
        static constexpr uint16_t song_entry = 0x8734;             // far pointers, offset then segment
        static constexpr uint16_t effect_sequences = 0x8738;
        static constexpr uint16_t effect_handle = 0x873C;
        static constexpr uint16_t bank0_name = 0x92B6;             // file name of sample bank 0
        static constexpr uint16_t effect_instruments = 0x92F8;     // far pointer
        static constexpr uint16_t fight_phase = 0x9754;
        static constexpr uint16_t sample_buffer = 0xA2F0;          // far pointer
        static constexpr uint16_t sample_bank = 0xA2FE;            // bank in the effect buffer, 0 to 3
        static constexpr uint16_t song_instruments = 0xC6F0;       // far pointer
        static constexpr uint16_t replay_searching = 0xC766;
        static constexpr uint16_t effect_buffer = 0xC882;          // far pointer
        static constexpr uint16_t announcement_effect = 0xCBF4;    // far pointer: effect 99
        static constexpr uint16_t effect_table = 0xCBF8;           // 24 far pointers
        static constexpr uint16_t count_active = 0xCF0E;
        static constexpr uint16_t count_step = 0xCF12;
        // Statistics panel: values shown, the cache of values drawn, colours, gauge.
        static constexpr uint16_t gauge_left = 0x01CC;             // marker x positions
        static constexpr uint16_t gauge_right = 0x01CE;
        static constexpr uint16_t gauge_bar_width = 0x01D0;        // middle bar drawn last
        static constexpr uint16_t gauge_bar_x = 0x01D2;
        static constexpr uint16_t gauge_rail_colour = 0x676E;
        static constexpr uint16_t bar_colour_endurance = 0x6772;
        static constexpr uint16_t bar_colour_player = 0x6774;
        static constexpr uint16_t bar_colour_opponent = 0x6776;
        static constexpr uint16_t gauge_middle_colour = 0x6778;
        static constexpr uint16_t bar_colour_medium = 0x678E;
        static constexpr uint16_t bar_colour_short = 0x6790;
        static constexpr uint16_t bar_colour_alt = 0x6798;
        static constexpr uint16_t bar_alt_switch = 0x6816;
        static constexpr uint16_t panel_player_health = 0x873E;
        static constexpr uint16_t panel_opponent_health = 0x8740;
        static constexpr uint16_t panel_player_stamina = 0x8742;
        static constexpr uint16_t panel_round = 0x8744;
        static constexpr uint16_t panel_opponent_stamina = 0x8746;
        static constexpr uint16_t panel_player_endurance = 0x8748;
        static constexpr uint16_t panel_opponent_endurance = 0x874A;
        static constexpr uint16_t round_number = 0x9302;
        static constexpr uint16_t player_stamina = 0xC5E6;
        static constexpr uint16_t opponent_stamina = 0xC5E8;
        static constexpr uint16_t boxer_distance = 0xCF54;
        static constexpr uint16_t gauge_marker_left = 0xCF6E;      // far pointers to bitmaps
        static constexpr uint16_t gauge_marker_right = 0xCF72;
        static constexpr uint16_t player_health = 0xCF90;
        static constexpr uint16_t opponent_health = 0xCF92;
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
        static constexpr uint16_t box_fill_colour = 0x6766;      // colour words of the message frames
        static constexpr uint16_t box_outline_colour = 0x678A;
        static constexpr uint16_t notice_screen = 0x1D72;        // WidgetScreen records of the dialogs
        static constexpr uint16_t question_screen = 0x1D4A;
        static constexpr uint16_t choice_screen = 0x1E54;
        static constexpr uint16_t stop_fight_screen = 0x1DFC;
        static constexpr uint16_t stop_fight_text = 0x0ED2;      // near pointers to texts
        static constexpr uint16_t effects_label = 0x0EA8;
        static constexpr uint16_t music_label = 0x0EB2;
        static constexpr uint16_t state_words = 0x01A6;          // 2 near pointers: off, on
        static constexpr uint16_t delete_question = 0x08E6;
        static constexpr uint16_t career_buffer = 0x0BCE;        // far pointer, 0:0 when none
        static constexpr uint16_t career_selection = 0x0BD6;
        static constexpr uint16_t block_page_header = 0x71E8;    // formats and heading of the block page
        static constexpr uint16_t block_page_heading = 0x7203;
        static constexpr uint16_t block_page_gap = 0x722A;
        static constexpr uint16_t block_page_line = 0x724E;
        static constexpr uint16_t mem_block_table = 0x7932;      // 70 descriptors of 18 bytes
        static constexpr uint16_t mod_colour_map = 0x808E;       // 16 bytes: colours of expanded pixels

        // Screen buffers, screen objects, the per-frame redraw, palette fades.
        static constexpr uint16_t paged_video = 0x6818;         // initial data: the paged mode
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
        static constexpr uint16_t view_surface = 0xA584;        // far pointer to a DrawContext
        static constexpr uint16_t view_surface_present = 0xB0DC;
        static constexpr uint16_t overlay_loaded = 0xC816;      // cleared with the view surface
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
        static constexpr uint16_t flash_enabled = 0xB0D8;       // no punch flash while 0
        static constexpr uint16_t camera16_view = 0xA2BE;
        static constexpr uint16_t camera17_view = 0xA2FA;
        static constexpr uint16_t flash_register = 0x681E;
        static constexpr uint16_t model_colours = 0x6882;       // a word per object model
        static constexpr uint16_t preview_colour_0 = 0xAD72;
        static constexpr uint16_t preview_colour_1 = 0xAD8C;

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
        static constexpr uint16_t rand_seed = 0x8472;          // dword, the run-time random seed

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
        static constexpr uint16_t figure_words_init = 0x6860;        // words: player's, opponent's
        static constexpr uint16_t player_figure_words = 0xA79E;      // word, paired with DS:ABC6
        static constexpr uint16_t player_figure_words_b = 0xABC6;
        static constexpr uint16_t opponent_figure_words = 0xA876;    // word, paired with DS:AD70
        static constexpr uint16_t opponent_figure_words_b = 0xAD70;
        static constexpr uint16_t cell_tilt_cos_upper = 0x8EAA;      // 32-bit values from here on:
        static constexpr uint16_t cell_tilt_sin_upper = 0x8EAE;      //   C1, S1, C2, S2
        static constexpr uint16_t cell_tilt_cos_lower = 0x8EB2;
        static constexpr uint16_t cell_tilt_sin_lower = 0x8EB6;
        static constexpr uint16_t cell_direction_table = 0x8EBA;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x90FA;       // Vec3
        static constexpr uint16_t player_head_object = 0xB132;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xBD0C;     // ObjectRecord
        static constexpr uint16_t model_table = 0xC8A8;              // 17 far pointers
        static constexpr uint16_t model_frame_tables = 0x5F3E;       // 16 words each, by model:
        static constexpr uint16_t model_face_tables = 0x5F5E;        //   DS offsets of the frame tables,
        static constexpr uint16_t model_vertex_counts = 0x5F7E;      //   of the face lists, the vertex
        static constexpr uint16_t model_face_counts = 0x5F9E;        //   and the face counts
        static constexpr uint16_t boxer_profiles = 0x5E0C;           // BoxerProfile, 102 bytes a side
        static constexpr uint16_t figure_param_table = 0x6846;       // eight words
        static constexpr uint16_t detail_level = 0x92D6;             // word, 0..6
        static constexpr uint16_t auto_detail = 0x9E8E;              // word
        static constexpr uint16_t head_detail = 0x5F36;              // word; the four detail words after it:
        static constexpr uint16_t figure_detail = 0x5F38;
        static constexpr uint16_t object_detail = 0x5F3A;
        static constexpr uint16_t detail_enabled = 0x5F3C;
        static constexpr uint16_t draw_detail = 0xA896;              // word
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
        static constexpr uint16_t view_changed = 0xCF9C;             // word
        static constexpr uint16_t model_names = 0x6062;              // 16 words: DS offsets of file names
        static constexpr uint16_t face_patterns_on = 0x681A;         // word
        static constexpr uint16_t camera_heading = 0xCEF0;           // angle
        static constexpr uint16_t camera_pitch = 0xA79C;             // angle
        static constexpr uint16_t camera_turned = 0xAD98;            // word
        static constexpr uint16_t head_tracking = 0xB0D8;            // word
        static constexpr uint16_t player_eye_view = 0xA2BE;          // word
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
        static constexpr uint16_t background_view_points = 0xA160;   // 28 Vec3
        static constexpr uint16_t background_screen_points = 0x96D8; // 28 screen points

        // Menu toolkit: mouse, widget drawing and values, text helpers, picture display.

        // Front module: pictures, boxer files, disk prompt, menus, options, calibration.

        // Fight simulation, first share: commands, replay, actions, moves, scoring, the computer.

        // Fight simulation, second share: state, scheduling, punches, knockdowns, data loading.

        // 3D rendering, cameras and the arena.

        // Bouts and their presentation.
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
        static constexpr uint16_t bout_round_time_limit = 0x5ED8;      // dword: length of the round
        static constexpr uint16_t bout_clock_hold = 0x6234;            // word: non-zero holds the fight clock
        static constexpr uint16_t bout_replay_picture = 0xC77C;        // far pointer: replay panel picture
        static constexpr uint16_t bout_settings_picture = 0xC794;      // far pointer: settings panel picture
        static constexpr uint16_t bout_stop_question = 0x08E6;         // text: the stop entry's question
        static constexpr uint16_t bout_control_selectors = 0x08D6;     // 2 words, one a boxer; 5 = computer
        static constexpr uint16_t bout_menu_screen = 0x10DC;           // WidgetScreen of the in-fight menu
        static constexpr uint16_t bout_menu_screen_grid = 0x1166;      // the same with the multi-view grid on
        static constexpr uint16_t bout_final_shown = 0xAD92;           // word: 1 once the final panel was shown
        static constexpr uint16_t bout_result = 0xB0D0;                // word: how the bout ended
        static constexpr uint16_t bout_menu_picture = 0xC774;          // far pointer: the in-fight menu's picture
        static constexpr uint16_t bout_multi_view = 0xCF48;            // word: the multi-view grid is on
        static constexpr uint16_t bout_both_computer = 0xD1BA;         // word: 1 when both boxers are computer-driven
        static constexpr uint16_t bout_winner = 0xD208;                // word: the winning boxer
        static constexpr uint16_t bout_chosen_camera = 0x08CC;         // word: the camera the keys chose
        static constexpr uint16_t bout_views_screen = 0x152E;          // WidgetScreen of the camera views panel
        static constexpr uint16_t bout_views_picture = 0xC788;         // far pointer: camera views panel picture
        static constexpr uint16_t bout_scene_screen = 0x15D6;          // WidgetScreen of the scene panel
        static constexpr uint16_t bout_scene_picture = 0xC790;         // far pointer: scene panel picture
        static constexpr uint16_t bout_view_size_step = 0xD1B8;        // word: 0 to 3, the view window's size

        // Boxer and career screens.
    };

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(0x38F1, 0x000C);
        static constexpr Far copy_block16_source = game_far(0x38F7, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0938;   // far pointer, offset then segment
        static constexpr uint16_t crit_handler = 0x093C;        // far pointer, offset then segment

        // Memory manager and resources.
        static constexpr uint16_t res_decoder_table = 0x1FBE;   // far pointers: method 1, method 2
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
        static constexpr uint16_t geo_slope_rows = 0x61FA;       // near pointers to rows of slope words
        static constexpr uint16_t remap_table = 0x6F9A;          // 256 bytes
        static constexpr Far picture_module = game_far(0x358D, 0x0004);
        static constexpr Far shape_module = game_far(0x355E, 0x000A);

        // Menu toolkit and front module.

        // Fight simulation.

        // 3D rendering, cameras and the arena.

        // Bouts and their presentation.

        // Boxer and career screens.
    };

    enum class Rid : uint16_t {
#define ROUTINE(kind, name, seg, off, module, fn) name,
#define ROUTINE_ALIAS(other, name)
#include "game/vga/routines.def"
#undef ROUTINE
#undef ROUTINE_ALIAS
#define ROUTINE(kind, name, seg, off, module, fn)
#define ROUTINE_ALIAS(other, name) other = name,
#include "game/vga/routines.def"
#undef ROUTINE
#undef ROUTINE_ALIAS
    };

    static constexpr RoutineAddr addr[] = {
#define ROUTINE(kind, name, seg, off, module, fn) {seg, off, RoutineKind::kind, #name},
#define ROUTINE_ALIAS(other, name)
#include "game/vga/routines.def"
#undef ROUTINE
#undef ROUTINE_ALIAS
    };
    static constexpr size_t routine_count = sizeof(addr) / sizeof(addr[0]);

    // Host function of each entry, null while not written; tests swap entries.
    static RoutineFn fn[routine_count];

    static bool dispatch(uint16_t cs, uint16_t ip) { return rt_dispatch(cs, ip); }
};
