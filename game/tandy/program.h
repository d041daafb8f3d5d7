// The Tandy program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Each
// module that the program's table instantiates adds the offsets it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/dispatch.h"
#include "game/common/menus/picture_slot.h"
#include "game/common/system/res_load.h"
#include "game/kit/routine.h"

struct Tandy {
    static constexpr const char* name = "Tandy";
    static constexpr uint16_t dgroup = 0x32AF;
    static constexpr uint16_t null_driver_seg = 0x3A2E;  // the null sound driver's code segment
    // The start-up's memory question, with the low-memory check set, needs
    // 2ACFh paragraphs, counted in bytes (game/common/main/game_main_impl.h).
    static constexpr uint32_t low_memory_need = 0x2ACF0;
    // It runs with the Tandy page mapping on: its routines' words take the
    // accessors' mapped form.
    static constexpr bool page_mapping = true;
    // The career bout's attribute sum loads +32, then +30 and +31
    // (game/common/career/career_fight_impl.h).
    static constexpr bool career_sum_from_32 = true;
    static constexpr uint16_t box_frame_colour = 0x4444, box_ink = 15, box_paper = 0;  // the boxes' outline: a pattern word
    static constexpr uint16_t page_title_ink = 14, page_gap_paper = 4, page_line_ink = 3;  // the block page's

    // Data-segment offsets, by name.
    struct ds {
        // Boxer and career screens.
        static constexpr uint16_t session_state = 0x08A8;          // 0 normal, 1 demonstration, 2 interrupted
        static constexpr uint16_t option_weight_units = 0x08DC;    // 1: metric
        static constexpr uint16_t delete_question = 0x08E6;        // text; also the records table's clear question
        static constexpr uint16_t weight_limits = 0x0B86;          // 4 bytes, pounds
        static constexpr uint16_t no_career_text = 0x0B8C;
        static constexpr uint16_t class_texts = 0x0B9E;            // 5 near pointers
        static constexpr uint16_t flip_texts = 0x0BA8;             // 2 near pointers
        static constexpr uint16_t career_data_name = 0x0BAC;       // texts: the career data file, the records table
        static constexpr uint16_t career_table_name = 0x0BB8;
        static constexpr uint16_t preview_model_cache = 0x0BC4;    // -1: the next pose rebuilds the figure
        static constexpr uint16_t career_purse = 0x0BC6;           // 32-bit
        static constexpr uint16_t opponent_number = 0x0BCA;        // the chosen opponent's display rank
        static constexpr uint16_t opponent_index = 0x0BCC;         // and his roster index
        static constexpr uint16_t career_buffer = 0x0BCE;          // far pointer, 0:0 when none
        static constexpr uint16_t roster_buffer = 0x0BD2;          // far pointer
        static constexpr uint16_t career_selection = 0x0BD6;       // a word a side
        static constexpr uint16_t career_selection_b = 0x0BD8;
        static constexpr uint16_t career_over = 0x0BDA;
        static constexpr uint16_t career_late = 0x0BDC;
        static constexpr uint16_t record_separator = 0x0BDE;       // texts of the records screen
        static constexpr uint16_t career_over_notice = 0x0BE0;
        static constexpr uint16_t career_late_notice = 0x0BFC;
        static constexpr uint16_t metric_height_unit = 0x0C16;     // unit texts of the panel
        static constexpr uint16_t feet_mark = 0x0C19;
        static constexpr uint16_t inch_mark = 0x0C1B;
        static constexpr uint16_t metric_weight_unit = 0x0C1D;
        static constexpr uint16_t pound_unit = 0x0C21;
        static constexpr uint16_t record_title = 0x0C83;           // the record window's title and row labels
        static constexpr uint16_t record_labels = 0x0C96;          // 10 near pointers
        static constexpr uint16_t roster_notice = 0x0CB8;          // notice texts
        static constexpr uint16_t roster_name = 0x0CE6;            // near pointer to the roster file's name
        static constexpr uint16_t ranking_debug_format = 0x0CE8;
        static constexpr uint16_t challenge_notice = 0x0D1A;
        static constexpr uint16_t challenge_mark = 0x0D37;
        static constexpr uint16_t attribute_labels = 0x0D3A;       // 3 texts, 10 bytes apart
        static constexpr uint16_t few_boxers_notice = 0x0D57;
        static constexpr uint16_t computer_label = 0x0D76;         // control labels and their x, a byte a side
        static constexpr uint16_t player_label = 0x0D80;
        static constexpr uint16_t computer_label_x = 0x0D86;
        static constexpr uint16_t player_label_x = 0x0D88;
        static constexpr uint16_t refused_choice_notice = 0x0D8A;
        static constexpr uint16_t save_boxer_question = 0x0DAC;    // dialog and notice texts
        static constexpr uint16_t load_boxer_question = 0x0DC7;
        static constexpr uint16_t career_full_notice = 0x0DE4;
        static constexpr uint16_t exchange_tail = 0x0E14;          // text after the letter of an exchange file
        static constexpr uint16_t editor_labels = 0x0E22;
        static constexpr uint16_t empty_name_notice = 0x0E5E;
        static constexpr uint16_t name_taken_notice = 0x0E76;
        static constexpr uint16_t balance_order = 0x0E8C;          // entries of 3 offsets into the work copy
        static constexpr uint16_t preview_side = 0x0E96;
        static constexpr uint16_t effects_label = 0x0EA8;          // near pointers to texts
        static constexpr uint16_t music_label = 0x0EB2;
        static constexpr uint16_t stop_fight_text = 0x0ED2;
        static constexpr uint16_t state_words = 0x01A6;            // 2 near pointers: off, on
        static constexpr uint16_t selection_screen = 0x1840;       // WidgetScreen records
        static constexpr uint16_t manage_screen = 0x1906;
        static constexpr uint16_t editor_screen = 0x1AB4;
        static constexpr uint16_t attribute_screen = 0x1B4E;
        static constexpr uint16_t ranking_screen = 0x1BBE;
        static constexpr uint16_t pair_screen = 0x1D00;
        static constexpr uint16_t question_screen = 0x1D4A;        // WidgetScreen records of the dialogs
        static constexpr uint16_t notice_screen = 0x1D72;
        static constexpr uint16_t records_screen = 0x1DB2;
        static constexpr uint16_t stop_fight_screen = 0x1DFC;
        static constexpr uint16_t choice_screen = 0x1E54;
        static constexpr uint16_t fight_block_template = 0x5DA6;   // 102 bytes
        static constexpr uint16_t gain_bar_colour = 0x6770;
        static constexpr uint16_t records_colour = 0x677C;
        static constexpr uint16_t records_highlight_colour = 0x677E;
        static constexpr uint16_t saved_fight_rounds = 0x8D28;
        static constexpr uint16_t attribute_amounts = 0x8D2A;      // 4 bytes: first, second, third attribute, level
        static constexpr uint16_t attribute_gains = 0x8D2E;        // 4 bytes, the same order
        static constexpr uint16_t saved_round_time = 0x8D32;       // 32-bit
        static constexpr uint16_t opponent_flags = 0x8D36;         // 50 words: side 0's career entry
        static constexpr uint16_t preview_buffer_right = 0x9882;   // far pointer
        static constexpr uint16_t picture_3_items = 0x98B2;        // far pointers the picture loader fills
        static constexpr uint16_t records_picture = 0xA7E8;        // picture 0's first picture
        static constexpr uint16_t attribute_picture = 0xA83A;      // picture 2's first picture
        static constexpr uint16_t boxer_model_0 = 0xA8EF;          // bytes: the two profiles' models
        static constexpr uint16_t boxer_model_1 = 0xA977;
        static constexpr uint16_t picture_9a = 0xB6C4;
        static constexpr uint16_t picture_9b = 0xB6C8;
        static constexpr uint16_t picture_6a = 0xBFDA;
        static constexpr uint16_t picture_6b = 0xBFDE;
        static constexpr uint16_t editor_picture_7a = 0xC1CC;
        static constexpr uint16_t editor_picture_7b = 0xC1D0;
        static constexpr uint16_t picture_12_items = 0xD326;
        static constexpr uint16_t draw3d_player_closeup = 0xD4C6;  // 1 while the model widget has the focus
        static constexpr uint16_t demo_saved_selector_0 = 0xD4D0;  // the career's copies of the control selectors
        static constexpr uint16_t demo_saved_selector_1 = 0xD526;
        static constexpr uint16_t caption_shapes = 0xD52A;         // 2 far pointers: side 0, side 1
        static constexpr uint16_t editor_picture_1 = 0xD778;
        static constexpr uint16_t preview_buffer_left = 0xD7E4;    // far pointer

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
        // The run-time library's class byte of each character 0 to 255.
        static constexpr uint16_t rtl_char_class = 0x894B;           // 256 bytes
        static constexpr uint16_t snd_channels = 0x9D3A;             // 24 records of 76 bytes
        static constexpr uint16_t cam_auto_zoom_on = 0xA7EC;
        static constexpr uint16_t flip_present = 0xA84C;
        static constexpr uint16_t seq_last_key = 0xAE4E;             // 24 bytes
        static constexpr uint16_t snd_voices = 0xCED4;               // 46-byte records

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.
        static constexpr uint16_t exit_handlers = 0x6894;            // 10 far pointers and a terminator slot
        static constexpr uint16_t exit_table_full_msg = 0x68C0;
        static constexpr uint16_t timer_saved_vector = 0x68F2;       // far pointer, offset then segment
        static constexpr uint16_t timer_count = 0x68F6;              // dword: every timer interrupt
        static constexpr uint16_t timer_game_ticks = 0x68FA;         // dword: every game tick
        static constexpr uint16_t timer_chain_limit = 0x68FE;        // byte
        static constexpr uint16_t timer_chain = 0x68FF;              // byte
        static constexpr uint16_t timer_chain_countdown = 0x6900;
        static constexpr uint16_t timer_divider_reload = 0x6902;
        static constexpr uint16_t timer_divider_left = 0x6904;
        static constexpr uint16_t timer_pending_max = 0x6906;
        static constexpr uint16_t timer_pending = 0x6908;
        static constexpr uint16_t timer_busy = 0x690A;               // byte
        static constexpr uint16_t timer_paused = 0x690C;             // word; the timer tests its low byte
        static constexpr uint16_t timer_callbacks = 0x690E;          // 5 far pointers and a terminator slot
        static constexpr uint16_t timer_callbacks_full_msg = 0x692A;
        static constexpr uint16_t hotkey_chars = 0x6958;             // 128 bytes: handler number by character
        static constexpr uint16_t hotkey_scans = 0x69D8;             // 133 bytes: handler number by scan code 00h-84h
        static constexpr uint16_t hotkey_busy = 0x6A5E;              // byte
        static constexpr uint16_t hotkey_slots = 0x6A60;             // 64 far pointers, slot 1 first
        static constexpr uint16_t stick_keys_b = 0x6B60;             // 16 key words by direction nibble
        static constexpr uint16_t stick_keys_a = 0x6B80;
        static constexpr uint16_t stick_held_b = 0x6BA0;
        static constexpr uint16_t stick_held_a = 0x6BA2;
        static constexpr uint16_t stick_pending_b = 0x6BA4;
        static constexpr uint16_t stick_pending_a = 0x6BA6;
        static constexpr uint16_t stick_confirm_b = 0x6BA8;          // byte
        static constexpr uint16_t stick_confirm_a = 0x6BA9;          // byte
        static constexpr uint16_t stick_delay_b = 0x6BAA;
        static constexpr uint16_t stick_stamp_b = 0x6BAC;            // dword
        static constexpr uint16_t stick_delay_a = 0x6BB0;
        static constexpr uint16_t stick_stamp_a = 0x6BB2;            // dword
        static constexpr uint16_t control_keys_first = 0x6BB6;       // 10 scan codes
        static constexpr uint16_t control_keys_second = 0x6BC0;      // 10 scan codes
        static constexpr uint16_t nibble_table = 0x6BF0;             // 16 bytes
        static constexpr uint16_t joy_count_bx = 0x6C00;
        static constexpr uint16_t joy_count_by = 0x6C02;
        static constexpr uint16_t joy_axis_bx = 0x6C04;              // axis records, 12 bytes each
        static constexpr uint16_t joy_axis_by = 0x6C10;
        static constexpr uint16_t joy_scale_bx = 0x6C1C;
        static constexpr uint16_t joy_scale_by = 0x6C1E;
        static constexpr uint16_t joy_count_ax = 0x6C20;
        static constexpr uint16_t joy_count_ay = 0x6C22;
        static constexpr uint16_t joy_port_image = 0x6C24;           // byte
        static constexpr uint16_t joy_state_a = 0x6C25;              // byte
        static constexpr uint16_t joy_state_b = 0x6C26;              // byte
        static constexpr uint16_t joy_axis_ax = 0x6C28;
        static constexpr uint16_t joy_axis_ay = 0x6C34;
        static constexpr uint16_t joy_scale_ax = 0x6C40;
        static constexpr uint16_t joy_scale_ay = 0x6C42;
        static constexpr uint16_t joy_axis_masks = 0x6C44;           // bytes by stick mask
        static constexpr uint16_t kbd_saved_int09 = 0x6C58;          // far pointers: int 9, 16h, 23h
        static constexpr uint16_t kbd_saved_int16 = 0x6C5C;
        static constexpr uint16_t kbd_saved_int23 = 0x6C60;
        static constexpr uint16_t key_queue = 0x6C64;                // 64 key words
        static constexpr uint16_t key_queue_write = 0x6CE4;
        static constexpr uint16_t key_queue_read = 0x6CE6;
        static constexpr uint16_t key_queue_capacity = 0x6CE8;       // bytes
        static constexpr uint16_t key_queue_count = 0x6CEA;          // bytes
        static constexpr uint16_t key_last_make = 0x6CEC;
        static constexpr uint16_t key_prefix = 0x6CEE;
        static constexpr uint16_t key_table = 0x6CF0;                // 90 key-down bytes
        static constexpr uint16_t key_chars_normal = 0x6D4A;         // five 91-byte translation tables
        static constexpr uint16_t key_chars_shift = 0x6DA5;
        static constexpr uint16_t key_restart_flag = 0x6DC3;         // bit 0: Ctrl+Alt+key is the warm restart
        static constexpr uint16_t key_chars_caps = 0x6E00;
        static constexpr uint16_t key_chars_ctrl = 0x6E5B;
        static constexpr uint16_t key_chars_alt = 0x6EB6;
        static constexpr uint16_t poll_hook = 0x6F12;                // far pointer
        static constexpr uint16_t timer_deadline = 0x7176;           // dword
        static constexpr uint16_t isr_deadline = 0x878A;             // dword, written by timer_set_deadline_tandy

        // Memory manager, file wrappers, resources and archives, file search.
        static constexpr uint16_t msg_file_missing = 0x68D6;        // each message with its arguments
        static constexpr uint16_t msg_load_failed = 0x6F18;         //   as the run-time printf takes them
        static constexpr uint16_t msg_packed_failed = 0x6F3B;
        static constexpr uint16_t msg_entry_missing = 0x6F52;
        static constexpr uint16_t msg_entry_missing2 = 0x6F78;
        static constexpr uint16_t msg_no_room = 0x6F9E;
        static constexpr uint16_t msg_no_descriptor = 0x6FD6;
        static constexpr uint16_t msg_grow_not_last = 0x7037;
        static constexpr uint16_t msg_grow_no_room = 0x7067;
        static constexpr uint16_t msg_surface_order = 0x7146;
        static constexpr uint16_t msg_save_failed = 0x7166;
        static constexpr uint16_t find_path = 0x79DC;               // 100 bytes: directory part + name found
        static constexpr uint16_t find_name_ptr = 0x7A40;           // near pointer into find_path
        static constexpr uint16_t find_dta = 0x7A42;                // 43-byte disk transfer area of the search
        static constexpr uint16_t find_dta_name = 0x7A60;           // the found name, 13 bytes
        static constexpr uint16_t mem_arena_end = 0x7AC2;           // first segment above the arena; 0 until taken
        static constexpr uint16_t mem_arena_start = 0x7AC4;
        static constexpr uint16_t mem_high_water = 0x7AC6;
        static constexpr uint16_t mem_base_segment = 0x7AC8;        // PSP (DOS 3 and later), else CS
        static constexpr uint16_t mem_data_segment = 0x7ACA;
        static constexpr uint16_t mem_table_first = 0x7FB8;         // near pointer: bottom sentinel
        static constexpr uint16_t mem_last_working = 0x7FBA;        // near pointer: newest block in use
        static constexpr uint16_t mem_cache_first = 0x7FBC;         // near pointer: lowest cached descriptor
        static constexpr uint16_t mem_table_last = 0x7FBE;          // near pointer: top sentinel
        // The monochrome graphics switch and the debug console at B000h.
        static constexpr uint16_t hercules_crtc = 0x68E6;           // 6845 registers 0 to 11
        static constexpr uint16_t mono_scroll_top = 0x709E;         // byte
        static constexpr uint16_t mono_follow = 0x709F;             // byte
        static constexpr uint16_t mono_mark = 0x70A2;
        static constexpr uint16_t mono_cursor = 0x70A4;
        static constexpr uint16_t mono_return = 0x70A6;             // far return address, offset then segment
        static constexpr uint16_t mono_buffer = 0x70AA;
        static constexpr uint16_t mono_digits = 0x7122;             // 16 digit characters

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
        static constexpr uint16_t poly_pattern = 0x7FC0;         // span pattern: even rows low byte
        static constexpr uint16_t poly_draw_hook = 0x7FC4;       // far pointer: the span routine
        static constexpr uint16_t poly_line_hook = 0x7FC8;       // far pointer: the line routine

        // Sound interface and music sequencer.
        static constexpr uint16_t snd_song_header_name = 0x878E;     // the song header's entry name
        static constexpr uint16_t snd_driver_ptr = 0x8794;           // far pointer, offset then segment
        static constexpr uint16_t snd_voice_masks = 0x8798;          // one word per voice
        static constexpr uint16_t snd_paused = 0x87BA;               // bytes
        static constexpr uint16_t snd_music_on = 0x87BB;
        static constexpr uint16_t snd_music_playing = 0x87BC;
        static constexpr uint16_t snd_effects_on = 0x87BD;
        static constexpr uint16_t snd_midi_driver = 0x87BE;
        static constexpr uint16_t snd_alt_files = 0x87BF;            // snd_data_variant
        static constexpr uint16_t snd_sysex_block = 0x87C0;          // 4 bytes, the last the master volume
        static constexpr uint16_t snd_master_volume = 0x87C3;
        static constexpr uint16_t snd_busy = 0x87C4;                 // word
        static constexpr uint16_t snd_files_required = 0x87C6;       // word
        static constexpr uint16_t snd_driver_prefix = 0x87C8;        // empty text
        static constexpr uint16_t snd_driver_ext = 0x87C9;
        static constexpr uint16_t snd_driver_error_msg = 0x87CD;
        static constexpr uint16_t snd_midi_data_name = 0x87E2;
        static constexpr uint16_t snd_prefix_3 = 0x87EB;             // prefixes of the later name attempts
        static constexpr uint16_t snd_prefix_4 = 0x87EE;
        static constexpr uint16_t snd_prefix_5 = 0x87F1;
        static constexpr uint16_t snd_prefix_6 = 0x87F2;
        static constexpr uint16_t snd_song_ext_alt = 0x87F3;         // the four loaders' extensions and messages
        static constexpr uint16_t snd_song_ext = 0x87F7;
        static constexpr uint16_t snd_song_msg = 0x87FB;
        static constexpr uint16_t snd_data2_ext = 0x8813;
        static constexpr uint16_t snd_data2_msg = 0x8817;
        static constexpr uint16_t snd_bank_ext_alt = 0x8830;
        static constexpr uint16_t snd_bank_ext = 0x8834;
        static constexpr uint16_t snd_bank_msg = 0x8838;
        static constexpr uint16_t snd_samples_ext = 0x8852;
        static constexpr uint16_t snd_samples_msg = 0x8856;
        static constexpr uint16_t snd_instr_table_name = 0x8871;
        static constexpr uint16_t snd_drum_names = 0x8876;           // 7 names, 5 bytes apart
        static constexpr uint16_t snd_track_table_name = 0x8899;
        static constexpr uint16_t seq_tick_guard = 0x889E;           // word
        static constexpr uint16_t snd_ext_separator = 0x88A0;
        static constexpr uint16_t snd_pause_volumes = 0x96F4;        // 24 bytes each
        static constexpr uint16_t snd_effect_saved_volumes = 0x970C;
        static constexpr uint16_t seq_data_buffer = 0x9724;          // the E8h event's data block
        static constexpr uint16_t seq_next_event = 0x9828;           // 12-byte event records
        static constexpr uint16_t seq_event = 0x9834;
        static constexpr uint16_t seq_freq_event = 0x9840;
        static constexpr uint16_t snd_drum_instr_1 = 0x9896;         // far pointers: keys 24, 26, the others,
        static constexpr uint16_t snd_drum_instr_2 = 0x9BD2;         //   37, 39, 30 and 32
        static constexpr uint16_t snd_drum_instr_3 = 0x9CA0;
        static constexpr uint16_t snd_drum_instr_4 = 0xC234;
        static constexpr uint16_t snd_drum_instr_5 = 0xA7FC;
        static constexpr uint16_t snd_drum_instr_6 = 0x99A4;
        static constexpr uint16_t snd_drum_instr_7 = 0xA836;
        static constexpr uint16_t snd_name_buffer = 0x9914;          // 128 bytes
        static constexpr uint16_t snd_driver_letters = 0x9994;       // 3 bytes
        static constexpr uint16_t snd_music_channel_count = 0xA7E6;  // byte
        static constexpr uint16_t seq_channel_marks = 0xB346;        // 24 bytes
        static constexpr uint16_t seq_tempo_accum = 0xB670;          // word
        static constexpr uint16_t seq_tempo_step = 0xBFD4;           // word
        static constexpr uint16_t snd_effects_volume = 0xCD46;       // byte
        static constexpr uint16_t snd_music_volume = 0xCDD8;         // byte
        static constexpr uint16_t snd_voice_count = 0xCDE2;          // byte
        static constexpr uint16_t snd_effect_reserved = 0xD48E;      // 24 bytes

        // 3D math and scene set-up.
        // Static results of the vector helpers, the orientation and the facing test.
        static constexpr uint16_t vec_add_result = 0x8DF4;           // Vec3
        static constexpr uint16_t vec_sub_result = 0x8DFA;           // Vec3
        static constexpr uint16_t orient_result = 0x8E00;            // Matrix3Q14
        static constexpr uint16_t far_vec_sub_result = 0x8E12;       // Vec3
        static constexpr uint16_t vec_midpoint_result = 0x8E18;      // Vec3
        static constexpr uint16_t midpoint2_result = 0x8E1E;         // two words x, y
        static constexpr uint16_t facing_scratch = 0x8FD8;           // six words
        // The direction cells: C1, S1, C2, S2 as 32-bit values, the table, the normal.
        static constexpr uint16_t cell_tilt_cos_upper = 0x9484;
        static constexpr uint16_t cell_tilt_sin_upper = 0x9488;
        static constexpr uint16_t cell_tilt_cos_lower = 0x948C;
        static constexpr uint16_t cell_tilt_sin_lower = 0x9490;
        static constexpr uint16_t cell_direction_table = 0x9494;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x96D4;       // Vec3
        static constexpr uint16_t view_clip_masks = 0x1EFC;          // 16 words: a view cell's mask bit
        // The camera and its matrices.
        static constexpr uint16_t camera_position = 0xA84E;          // Vec3
        static constexpr uint16_t camera_view_position = 0xD4AA;     // Vec3
        static constexpr uint16_t cam_heading = 0xD4C4;
        static constexpr uint16_t cam_pitch = 0xAD6C;
        static constexpr uint16_t cam_turned = 0xB36A;
        static constexpr uint16_t view_matrix = 0x9900;              // Matrix3Q14, world to camera
        static constexpr uint16_t view_yaw_matrix = 0x9D28;          // Matrix3Q14
        static constexpr uint16_t view_pitch_matrix = 0xD550;        // Matrix3Q14
        static constexpr uint16_t near_depth = 0x1EFA;               // word
        static constexpr uint16_t background_points = 0x5908;        // 28 Vec3
        static constexpr uint16_t draw3d_ring_view_points = 0xA730;  // Vec3 list, 28 from a view reset
        static constexpr uint16_t draw3d_ring_screen_points = 0x9CA8;  // ScreenPoint list
        static constexpr uint16_t projection_scale = 0xCCD8;         // view angles
        static constexpr uint16_t projection_scale_vertical = 0xCD42;
        static constexpr uint16_t view_dirty = 0xD570;
        // The views from a boxer (cameras 16 and 17) and the heads' angles.
        static constexpr uint16_t head_tracking = 0xB6AA;  // word: camera 16 or 17 current
        static constexpr uint16_t view_from_player = 0xA88E;
        static constexpr uint16_t view_from_opponent = 0xA8CA;
        static constexpr uint16_t eye_boxer_move = 0xA858;
        static constexpr uint16_t head_rest_pitch = 0xA7E4;
        static constexpr uint16_t head_rest_heading = 0xA7F6;
        static constexpr uint16_t player_head_pitch = 0xAB5C;
        static constexpr uint16_t player_head_heading = 0xAB62;
        static constexpr uint16_t opponent_head_pitch = 0xAC8E;
        static constexpr uint16_t opponent_head_heading = 0xAD6A;
        // Each figure's view: its record, flags, matrices, points and head.
        static constexpr uint16_t player_figure = 0x9B2E;            // FigureRecord
        static constexpr uint16_t opponent_figure = 0x9C08;
        static constexpr uint16_t player_figure_off = 0xCED2;
        static constexpr uint16_t opponent_figure_off = 0xCE54;
        static constexpr uint16_t player_heading_changed = 0xAC74;
        static constexpr uint16_t opponent_heading_changed = 0xAC88;
        static constexpr uint16_t player_figure_moved = 0xC2DC;
        static constexpr uint16_t opponent_figure_moved = 0xCBB2;
        static constexpr uint16_t player_view_heading = 0xD346;
        static constexpr uint16_t opponent_view_heading = 0xD40C;
        static constexpr uint16_t player_heading_matrix = 0xAC90;    // Matrix3Q14, work
        static constexpr uint16_t opponent_heading_matrix = 0xB06E;
        static constexpr uint16_t player_figure_matrix = 0xD4B0;     // Matrix3Q14
        static constexpr uint16_t opponent_figure_matrix = 0xD50A;
        static constexpr uint16_t player_view_origin = 0xAC6E;       // Vec3
        static constexpr uint16_t opponent_view_origin = 0xAC82;
        static constexpr uint16_t draw3d_player_view_joints = 0xC238;    // 24 Vec3
        static constexpr uint16_t draw3d_opponent_view_joints = 0xCC34;
        static constexpr uint16_t player_screen_points = 0xC1D4;     // 24 screen points
        static constexpr uint16_t opponent_screen_points = 0xCBC2;
        static constexpr uint16_t player_head_centre = 0x989A;       // Vec3
        static constexpr uint16_t opponent_head_centre = 0x98A8;
        static constexpr uint16_t player_head_bearing = 0xCD44;
        static constexpr uint16_t opponent_head_bearing = 0xCD6C;
        static constexpr uint16_t player_head_elevation = 0xCD6E;
        static constexpr uint16_t opponent_head_elevation = 0xCD70;
        static constexpr uint16_t player_head_in_view = 0xD782;
        static constexpr uint16_t opponent_head_in_view = 0xD78A;
        static constexpr uint16_t player_depth_19_20 = 0xA84A;       // mean depths of two camera points
        static constexpr uint16_t opponent_depth_19_20 = 0xA854;
        static constexpr uint16_t player_depth_15_16 = 0xA8C8;
        static constexpr uint16_t opponent_depth_15_16 = 0xA8CC;
        static constexpr uint16_t player_depth_19_18 = 0xD54A;
        static constexpr uint16_t opponent_depth_19_18 = 0xD562;
        static constexpr uint16_t player_depth_15_14 = 0xD780;
        static constexpr uint16_t opponent_depth_15_14 = 0xD788;
        static constexpr uint16_t head_base_matrix = 0xCC22;         // Matrix3Q14
        static constexpr uint16_t head_base_matrix_mirrored = 0xC2C8;
        static constexpr uint16_t player_head_mirrored = 0xB496;     // a word per boxer: 0 the first base
        static constexpr uint16_t opponent_head_mirrored = 0xB498;
        static constexpr uint16_t player_head_object = 0xB704;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xC2DE;
        static constexpr uint16_t player_head_view_points = 0xB19E;  // up to 70 Vec3
        static constexpr uint16_t opponent_head_view_points = 0xB49A;
        static constexpr uint16_t player_head_screen_points = 0xB080;  // up to 70 screen points
        static constexpr uint16_t opponent_head_screen_points = 0xB37A;
        // Models: 17 far pointers, then 16 words each by model.
        static constexpr uint16_t model_table = 0xCE7C;
        static constexpr uint16_t model_frame_tables = 0x5F3E;
        static constexpr uint16_t model_face_tables = 0x5F5E;
        static constexpr uint16_t model_vertex_counts = 0x5F7E;
        static constexpr uint16_t model_face_counts = 0x5F9E;
        static constexpr uint16_t model_names = 0x6062;
        static constexpr uint16_t face_patterns_on = 0x6810;         // word: pattern_colour_mode, the faces' patterns built
        // The preview figures' set-up records, scale and colour words.
        static constexpr uint16_t profiles = 0x5E0C;                 // 102 bytes a side
        static constexpr uint16_t figure_param_table = 0x683C;       // colour words by colour number
        static constexpr uint16_t player_dimensions[10] = {0xD442, 0x9CA4, 0xAA46, 0xD7E8, 0xD306,
                                                           0xA800, 0x98CE, 0xD54C, 0x9912, 0xD568};
        static constexpr uint16_t opponent_dimensions[10] = {0xD446, 0x9CA6, 0xAA4C, 0xD7EC, 0xD322,
                                                             0xA832, 0x98D0, 0xD56A, 0x99A2, 0xD56E};
        static constexpr uint16_t player_params[3] = {0xCED0, 0xD300, 0xA86E};
        static constexpr uint16_t opponent_params[3] = {0xD1B4, 0xD302, 0xA87C};
        // Detail level and its words.
        static constexpr uint16_t head_detail = 0x5F36;
        static constexpr uint16_t draw3d_trunk_style = 0x5F38;
        static constexpr uint16_t object_detail = 0x5F3A;
        static constexpr uint16_t draw3d_toe_discs = 0x5F3C;         // also the detail switch
        static constexpr uint16_t draw3d_body_detail = 0xAE68;
        static constexpr uint16_t draw3d_shoulders_off = 0xCE72;     // torso_sides_hidden
        static constexpr uint16_t detail_level = 0x98A6;             // view_distance, 0..6
        static constexpr uint16_t screen_redraw = 0x98CC;
        static constexpr uint16_t draw3d_dirty_object = 0xCE7A;      // the dirty slot the head grows
        static constexpr uint16_t auto_detail = 0xA45E;
        static constexpr uint16_t frame_time_total = 0x8FE4;
        static constexpr uint16_t frame_time_clock = 0x8FE6;         // dword
        static constexpr uint16_t frame_times = 0x8FEA;              // five words
        static constexpr uint16_t frame_time_index = 0x8FF4;
        static constexpr uint16_t fight_clock = 0xD4D6;              // dword
        // The 3D view's buffer, the camera slots and the figure words set at start-up.
        static constexpr uint16_t view_x = 0x98A2;
        static constexpr uint16_t view_y = 0x98C0;
        static constexpr uint16_t view_width = 0xAE6A;
        static constexpr uint16_t view_height = 0xD522;
        static constexpr uint16_t view_surface_present = 0xB6AE;
        static constexpr uint16_t view_buffer = 0xAB54;              // far pointer to a DrawContext
        static constexpr uint16_t camera_mode = 0xB6CE;
        static constexpr uint16_t camera_slots = 0x6082;             // CameraSlot records of 26 bytes
        static constexpr uint16_t current_camera = 0xC2DA;
        static constexpr uint16_t figure_words_init = 0x6856;        // words: player's, opponent's
        static constexpr uint16_t player_figure_words = 0xAD6E;
        static constexpr uint16_t player_figure_words_b = 0xB198;
        static constexpr uint16_t opponent_figure_words = 0xAE46;
        static constexpr uint16_t opponent_figure_words_b = 0xB342;


        // Renderer: screen memory, contexts, surfaces, drawing.
        static constexpr uint16_t disk_table_b = 0x01C8;            // 2 disk numbers: the overlay pictures'
        static constexpr uint16_t overlay_number = 0x08BE;          // the overlay picture's row of overlay_names
        static constexpr uint16_t overlay_entry_name = 0x67FE;      // text: the picture's entry name
        static constexpr uint16_t overlay_names = 0x6804;           // near pointers to file names, by number
        static constexpr uint16_t palette_values = 0x6878;          // 16 bytes: each register's normal value
        static constexpr uint16_t line_first_masks = 0x7184;        // 2 bytes by x parity: a run's first byte
        static constexpr uint16_t line_first_counts = 0x7186;       // 2 bytes: pixels of that byte
        static constexpr uint16_t line_tail_masks = 0x7188;         // 2 bytes by pixels left: the last byte
        static constexpr uint16_t line_pixel_masks = 0x718A;        // 2 bytes by x parity: one pixel's nibble
        static constexpr uint16_t fill_left_masks = 0x718C;         // 2 bytes by x parity
        static constexpr uint16_t fill_right_masks = 0x718E;        // 2 bytes by (x + width) parity
        static constexpr uint16_t text_pattern_table = 0x7190;      // 16 words: the transparent drawer's by colour
        static constexpr uint16_t text_opaque_pattern_table = 0x7306;  // 16 words: the opaque drawer's by colour
        static constexpr uint16_t text_char_buffer = 0x7326;        // one character and its ending zero
        static constexpr uint16_t graphics_extensions = 0x7226;     // near pointers to the default extensions; "" ends
        static constexpr uint16_t graphics_ext_packed_a = 0x7238;   // the loader's seven extensions, by row
        static constexpr uint16_t graphics_scratch_a = 0x723D;      // block name of that row's scratch block
        static constexpr uint16_t graphics_ext_byte_packed = 0x7244;
        static constexpr uint16_t graphics_ext_byte_raw = 0x7249;
        static constexpr uint16_t graphics_ext_planar_convert = 0x724E;
        static constexpr uint16_t graphics_scratch_convert = 0x7253;
        static constexpr uint16_t graphics_ext_planar_packed = 0x725A;
        static constexpr uint16_t graphics_ext_planar_raw = 0x725F;
        static constexpr uint16_t graphics_ext_packed_b = 0x7264;
        static constexpr uint16_t graphics_scratch_b = 0x7269;
        static constexpr uint16_t graphics_colour_map_name = 0x7270;  // 4 characters: the colour map entry
        static constexpr uint16_t surf_pool_full_msg = 0x7348;
        static constexpr uint16_t surf_buffer_name = 0x736C;        // names the renderer's blocks
        static constexpr uint16_t pixel_keep_masks = 0x7378;        // 2 bytes by x parity
        static constexpr uint16_t pixel_shifts = 0x737A;            // 2 bytes by x parity
        static constexpr uint16_t spread_table = 0x747E;            // 256 words: each bit doubled
        static constexpr uint16_t poly_second_colour = 0x7FC2;      // the dithered spans' second colour
        static constexpr uint16_t gfx_saved_video_mode = 0x7FCC;    // byte: 0 until saved
        static constexpr uint16_t gfx_saved_equipment = 0x7FCD;     // byte
        static constexpr uint16_t dither_first_masks = 0x81D0;      // 2 bytes by x parity
        static constexpr uint16_t dither_tail_mask = 0x81D2;
        static constexpr uint16_t dither_first_counts = 0x81D4;     // 2 bytes by x parity
        static constexpr uint16_t dither_row_masks = 0x81D6;        // 8 bytes: this row's and the next's
        static constexpr uint16_t flip_swap_table = 0x81DE;         // 256 bytes: each byte's nibbles exchanged
        static constexpr uint16_t nibble_maps = 0x836E;             // 4 x 256 bytes: by row phase and pixel parity
        static constexpr uint16_t span_first_masks = 0x876E;        // 2 bytes by x parity
        static constexpr uint16_t span_tail_mask = 0x8770;
        static constexpr uint16_t span_first_counts = 0x8772;       // 2 bytes by x parity
        static constexpr uint16_t pattern_first_masks = 0x8778;     // 2 bytes by x parity
        static constexpr uint16_t pattern_tail_mask = 0x877A;
        static constexpr uint16_t pattern_first_counts = 0x877C;    // 2 bytes by x parity
        static constexpr uint16_t pattern_row_masks = 0x877E;       // 8 bytes: this row's and the next's
        static constexpr uint16_t xor_left_masks = 0x8786;          // 2 bytes by x parity
        static constexpr uint16_t xor_right_masks = 0x8788;         // 2 bytes by (x + width) parity
        static constexpr uint16_t fade_interval = 0x96DA;           // the palette fade's state
        static constexpr uint16_t fade_register = 0x96DC;
        static constexpr uint16_t shape_points = 0x96E0;            // a point shape's screen points
        static constexpr uint16_t fade_active = 0x98FA;
        static constexpr uint16_t fade_value = 0xAE4C;              // byte: written at each step
        static constexpr uint16_t preview_colour_0 = 0xB344;        // word: the first preview object's colour
        static constexpr uint16_t colour_r_opponent = 0xB35E;       // word: the second preview object's colour
        static constexpr uint16_t fight_phase = 0xB6D2;             // word; also picks the band lines
        static constexpr uint16_t fade_target = 0xCBBC;             // byte: the register's normal value
        static constexpr uint16_t replay_searching = 0xCD3A;        // no fade starts while set
        static constexpr uint16_t fade_countdown = 0xCDE8;
        static constexpr uint16_t draw3d_overlay_picture = 0xCDEA;  // 1 once the overlay is in the view surface
        static constexpr uint16_t point_disc_width = 0xD508;
        // Screen buffers, update list, screen objects.
        static constexpr uint16_t present_rect = 0x675C;            // Rect: what a presented frame copies
        static constexpr uint16_t align_shift = 0x688A;             // low byte: the column grid's shift
        static constexpr uint16_t view_right = 0x98AE;              // exclusive
        static constexpr uint16_t view_bottom = 0x98C6;             // exclusive
        static constexpr uint16_t view_rect = 0x98E8;               // Rect: x0, y0, x1, y1
        static constexpr uint16_t objects_redraw = 0x98F0;          // 2 words by buffer_parity
        static constexpr uint16_t update_list = 0x99A8;             // 48 Rects
        static constexpr uint16_t cur_object_rects = 0xA7EE;        // near pointers to the sets in use
        static constexpr uint16_t frame_dirty = 0xA802;
        static constexpr uint16_t buffer_parity = 0xA83E;           // 0 or 1
        static constexpr uint16_t rect_set_toggle = 0xA840;
        static constexpr uint16_t align_target = 0xA842;            // near pointer to a Rect
        static constexpr uint16_t view_aspect = 0xA85C;             // Q14
        static constexpr uint16_t object_rects_1a = 0xAB82;
        static constexpr uint16_t object_rects_1b = 0xACAA;
        static constexpr uint16_t dirty_union_valid = 0xAE66;
        static constexpr uint16_t objects_active = 0xB06C;
        static constexpr uint16_t cur_object_flags = 0xB64C;
        static constexpr uint16_t object_static = 0xB672;           // 24 words
        static constexpr uint16_t old_object_rects = 0xB6A6;
        static constexpr uint16_t current_offscreen_buffer = 0xCBAE;  // far pointer to a DrawContext
        static constexpr uint16_t object_flags_1a = 0xCDEC;
        static constexpr uint16_t outline_updates = 0xCE1C;         // initial data
        static constexpr uint16_t object_flags_1b = 0xCE1E;
        static constexpr uint16_t dirty_union = 0xD238;             // Rect
        static constexpr uint16_t object_rects_0a = 0xD240;         // 24 Rects each, 24 flag words each
        static constexpr uint16_t object_count = 0xD324;
        static constexpr uint16_t object_rects_0b = 0xD348;
        static constexpr uint16_t object_flags_0a = 0xD40E;
        static constexpr uint16_t object_flags_0b = 0xD448;
        static constexpr uint16_t view_geometry_changed = 0xD488;   // set when the view position or size is set
        static constexpr uint16_t outline_objects = 0xD520;         // initial data
        static constexpr uint16_t update_list_end = 0xD56C;         // near pointer
        static constexpr uint16_t update_count = 0xD572;
        static constexpr uint16_t full_redraw = 0xD784;             // 2 words by buffer_parity
        static constexpr uint16_t old_object_flags = 0xD7CC;

        // Main module: title sequence, text printing, sound requests, status panel, utilities.
        // Title sequence: bitmaps (far pointers) of pictures 11, 8 and 10, the text pages.
        static constexpr uint16_t title_bitmap = 0xB66C;            // run-length bitmap
        static constexpr uint16_t frame_background = 0x98D4;
        static constexpr uint16_t frame_overlay_a = 0x98D8;
        static constexpr uint16_t frame_overlay_b = 0x98DC;
        static constexpr uint16_t frame_last = 0x98E0;
        static constexpr uint16_t page_background_a = 0xAC76;
        static constexpr uint16_t page_background_b = 0xAC7A;
        static constexpr uint16_t title_line_y = 0x03AE;            // 5 words: y of lines 1 to 5
        static constexpr uint16_t title_page_lines[9][5] = {        // the strings of each page, 0 ends
            {0x01D4, 0x01E0, 0x01FA},         {0x0209, 0x021B, 0x0228},
            {0x0232, 0x0248, 0x0256, 0x0263}, {0x0270, 0x0286, 0x0295},
            {0x02A1, 0x02B2, 0x02C5, 0x02D3}, {0x02DF, 0x02EC, 0x02F6, 0x0302},
            {0x030E, 0x0321, 0x032C, 0x033A, 0x0348},
            {0x0358, 0x036B},                 {0x0377, 0x0387, 0x0394, 0x039F},
        };
        static constexpr uint16_t bout_colour_heading = 0x677A;     // colour word: a page's heading
        // Text in fields and captions: the caption and its colour words.
        static constexpr uint16_t text_state_off = 0x717E;          // the current text state: offset word
        static constexpr uint16_t ui_caption = 0x0FAE;              // text
        static constexpr uint16_t ui_text_colour = 0x676A;          // colour word: entered text
        static constexpr uint16_t ui_caption_frame_colour = 0x676C;
        // Music and effects.
        static constexpr uint16_t show_effects_muted = 0x0162;      // 1 while the phrase screen runs
        static constexpr uint16_t current_song = 0x0174;            // -1 after a stop
        static constexpr uint16_t disk_table_a = 0x01C4;            // 2 disk numbers: songs
        static constexpr uint16_t bank2_name_ptr = 0x03DE;          // near pointers to sample bank names
        static constexpr uint16_t bank3_name_ptr = 0x03E0;
        static constexpr uint16_t bank1_name_ptr = 0x03E2;
        static constexpr uint16_t song_entry_name = 0x0442;
        static constexpr uint16_t packed_song_names = 0x0444;       // near pointers
        static constexpr uint16_t raw_song_names = 0x044C;          // near pointers (sound setting 0)
        static constexpr uint16_t effects_on = 0x08E4;
        static constexpr uint16_t song_entry = 0x8D0E;              // far pointer
        static constexpr uint16_t effect_handle = 0x8D16;
        static constexpr uint16_t pre_fight_effect_file_name = 0x9886;  // the default bank's file name
        static constexpr uint16_t phase_still = 0x9D24;             // non-zero outside a contest
        static constexpr uint16_t sample_bank = 0xA8CE;             // bank in the effect buffer, 0 to 3
        static constexpr uint16_t effect_buffer = 0xCE56;           // far pointer
        static constexpr uint16_t announcement_effect = 0xD1C8;     // far pointer: effect 99
        static constexpr uint16_t countdown_active = 0xD4E2;        // a knockdown count runs
        static constexpr uint16_t count = 0xD4E6;                   // the count's number
        // Utilities.
        static constexpr uint16_t calibrate_odd_count = 0x046C;     // byte
        static constexpr uint16_t mouse_present = 0xA7F0;
        static constexpr uint16_t ui_control_word = 0xB6D0;         // the control bits last read
        static constexpr uint16_t mouse_buttons = 0xD320;

        // Widget toolkit and mouse.
        static constexpr uint16_t ui_block_name = 0x0FC0;         // text: the interface buffer's block name
        static constexpr uint16_t ui_archive_name = 0x0FC6;       // text: the first interface archive's file
        static constexpr uint16_t ui_screen = 0x0FD0;             // near pointer to the active screen, 0 for none
        static constexpr uint16_t ui_choice = 0x0FD2;             // number of the chosen widget, 0 for none
        static constexpr uint16_t ui_archive = 0x0FD4;            // far pointer to the interface buffer
        static constexpr uint16_t ui_blink = 0x0FD8;              // focus blink counter, -3 to 3
        static constexpr uint16_t ui_text_entry = 0x0FDA;         // 1 while a field is edited
        static constexpr uint16_t ui_screen_count = 0x1EC8;       // registered screens
        static constexpr uint16_t ui_screen_table = 0x1ECA;       // near pointer to their near pointers
        static constexpr uint16_t ui_archive_name_alt = 0x1ECC;   // text: the other interface archive's file
        static constexpr uint16_t ui_focus_first_repeat = 0x1ED6;
        static constexpr uint16_t ui_focus_step_x = 0x1ED8;       // 11 signed bytes by direction
        static constexpr uint16_t ui_focus_step_y = 0x1EE4;       // 11 signed bytes by direction
        static constexpr uint16_t mouse_hide_count = 0x1EF2;      // 0: the pointer is drawn
        static constexpr uint16_t pixel_scale_x = 0x6764;         // the x unit: a picture's width word to its extent in x
        static constexpr uint16_t ui_caret_colour = 0x676E;       // colour word: the caret
        static constexpr uint16_t ui_focus_colour = 0x6780;
        static constexpr uint16_t ui_stipple_colour = 0x6782;
        static constexpr uint16_t ui_track_inner_colour = 0x6784;
        static constexpr uint16_t ui_track_outer_colour = 0x6788;
        static constexpr uint16_t ui_outline_colour = 0x678C;
        static constexpr uint16_t mouse_in_use = 0x7098;
        static constexpr uint16_t mouse_x_shift = 0x709A;         // driver x = screen x << this
        static constexpr uint16_t ui_fire_held = 0x8DB8;
        static constexpr uint16_t ui_step_stamp = 0x8DBA;
        static constexpr uint16_t ui_edit_length = 0x8DBC;
        static constexpr uint16_t ui_step_size = 0x8DBE;
        static constexpr uint16_t ui_pass_stamp = 0x8DC0;
        static constexpr uint16_t ui_choice_state = 0x8DC2;
        static constexpr uint16_t ui_focus_held = 0x8DC4;
        static constexpr uint16_t ui_edit_width = 0x8DC6;
        static constexpr uint16_t ui_focus_stamp = 0x8DC8;
        static constexpr uint16_t ui_edit_buffer = 0x8DCA;        // 30 bytes
        static constexpr uint16_t ui_edit_max = 0x8DE8;
        static constexpr uint16_t ui_accel_stamp = 0x8DEA;
        static constexpr uint16_t ui_edit_x = 0x8DEC;
        static constexpr uint16_t ui_edit_y = 0x8DEE;
        static constexpr uint16_t mouse_save_under = 0x8DF0;      // far pointer to a DrawContext
        static constexpr uint16_t ui_direction = 0x9BC6;
        static constexpr uint16_t ui_rect_x0 = 0x9BC8;
        static constexpr uint16_t ui_rect_y0 = 0x9BCC;
        static constexpr uint16_t ui_rect_x1 = 0x9BCE;
        static constexpr uint16_t ui_rect_y1 = 0x9BD0;
        static constexpr uint16_t ui_key = 0xA7FA;
        static constexpr uint16_t mouse_regs = 0xA880;            // int86 record: AX BX CX DX SI DI carry
        static constexpr uint16_t mouse_x = 0xB63E;
        static constexpr uint16_t mouse_y = 0xB6AC;
        static constexpr uint16_t ui_last_focus = 0xD4C2;
        static constexpr uint16_t tick_stamp = 0xD51E;            // advanced once per control poll
        static constexpr uint16_t mouse_image = 0xD532;           // far pointer: the pointer's image (OR)
        static constexpr uint16_t mouse_mask = 0xD536;            // far pointer: the pointer's mask (AND)
        static constexpr uint16_t knob_image = 0xD53A;            // far pointer: the slider knob's image (OR)
        static constexpr uint16_t knob_mask = 0xD53E;             // far pointer: the slider knob's mask (AND)
        static constexpr uint16_t mouse_mode = 0xD774;            // 1 while the pointer drives the focus
        static constexpr uint16_t mouse_drawn_x = 0xD7D8;
        static constexpr uint16_t mouse_drawn_y = 0xD7EA;

        // Small game modules.
        static constexpr uint16_t gfx_context_segment = 0x8C00;  // the renderer's code segment, for its DrawContext
        static constexpr uint16_t mod_back_buffer = 0x9B28;      // far pointer: the small modules' own surface
        static constexpr uint16_t box_message_line1 = 0x7328;    // texts of the message boxes
        static constexpr uint16_t box_message_line2 = 0x733A;
        static constexpr uint16_t box_pause_text = 0x82DE;
        static constexpr uint16_t box_key_text = 0x82F0;
        static constexpr uint16_t block_page_header = 0x7276;    // formats and heading of the block page
        static constexpr uint16_t block_page_heading = 0x7291;
        static constexpr uint16_t block_page_gap = 0x72B8;
        static constexpr uint16_t block_page_line = 0x72DC;
        static constexpr uint16_t mem_block_table = 0x7ACC;      // 70 descriptors of 18 bytes
        static constexpr uint16_t mod_ext_table = 0x832A;        // near pointers to extension texts, to an empty one
        static constexpr uint16_t mod_colour_map = 0x8336;       // 16 bytes: colours of expanded pixels
        static constexpr uint16_t mod_ext_columns = 0x8346;      // texts of the archive loader: extensions
        static constexpr uint16_t mod_columns_scratch_name = 0x834B;  //   and the names of its blocks
        static constexpr uint16_t mod_ext_packed = 0x8352;
        static constexpr uint16_t mod_ext_packed_expand = 0x8357;
        static constexpr uint16_t mod_convert_scratch_name = 0x835C;
        static constexpr uint16_t mod_ext_raw_expand = 0x8363;
        static constexpr uint16_t mod_colour_entry_name = 0x8368;  // 4 characters

        // Screen buffers and update list, scene composition, figures, ring, arena, crowd.
        static constexpr uint16_t draw3d_near_depth = 0x5846;        // signed word
        static constexpr uint16_t draw3d_item_count = 0xD444;
        static constexpr uint16_t draw3d_item_list = 0xA87E;         // near pointer
        static constexpr uint16_t draw3d_draw_keys = 0xD308;         // 12 words
        static constexpr uint16_t draw3d_player_item_base = 0x98B0;
        static constexpr uint16_t draw3d_opponent_item_base = 0x98BA;
        static constexpr uint16_t draw3d_joint_widths = 0x8E22;      // 18 pairs of words
        static constexpr uint16_t object_width = 0xD230;             // pair: the attached objects' widths
        static constexpr uint16_t draw3d_sprite_layers = 0xD524;
        static constexpr uint16_t draw3d_item_depths = 0x59B0;       // 6 x 3 words
        static constexpr uint16_t draw3d_items_player_eye = 0x59D4;
        static constexpr uint16_t draw3d_items_opponent_eye = 0x59E8;
        static constexpr uint16_t draw3d_items_opponent = 0x59FC;
        static constexpr uint16_t draw3d_items_player = 0x5A08;
        static constexpr uint16_t draw3d_items_both = 0x5A14;
        static constexpr uint16_t draw3d_item_bias = 0x5A2C;         // 12 DS offsets
        static constexpr uint16_t draw3d_last_count_sound = 0x5A5C;
        static constexpr uint16_t colour_panel = 0x6766;             // the count box's fill
        static constexpr uint16_t colour_frame = 0x678A;             // its frame and digits
        static constexpr uint16_t colour_q_opponent = 0x6858;
        static constexpr uint16_t colour_q_layered = 0x685C;
        static constexpr uint16_t boxers_in_scene = 0xD54E;
        static constexpr uint16_t colour_background = 0x6814;        // the view's clear colour
        static constexpr uint16_t round_caption_flag = 0xA45C;       // word: frames end with the round overlay
        static constexpr uint16_t round_counter = 0x98D2;
        static constexpr uint16_t count_hold_off = 0xD304;
        static constexpr uint16_t bout_grid_mode = 0xD51C;           // word: 0 the picture count, else the text count
        static constexpr uint16_t draw3d_count_digits = 0xAC3A;      // far pointers
        static constexpr uint16_t draw3d_count_box = 0xAC6A;         // far pointer
        static constexpr uint16_t scene_sprites = 0xB6B4;            // four far pointers
        static constexpr uint16_t cam_moved = 0xCD72;                // word: cleared after each composed frame
        static constexpr uint16_t player_status = 0xBFF0;
        static constexpr uint16_t opponent_status = 0xC0E4;
        static constexpr uint16_t player_turn = 0xA460;              // a word per boxer: the move shown
        static constexpr uint16_t opponent_turn = 0xA462;
        static constexpr uint16_t size_object_player = 0xAC7E;       // dwords: a part's size over distance
        static constexpr uint16_t size_object_opponent = 0xAC8A;
        static constexpr uint16_t size_object_fixed = 0x98BC;
        static constexpr uint16_t size_toe_player = 0xCEC8;
        static constexpr uint16_t size_toe_opponent = 0xCECC;
        static constexpr uint16_t size_base_player = 0x98F6;
        static constexpr uint16_t size_base_opponent = 0x98FC;
        static constexpr uint16_t size_thigh_player = 0xAD70;
        static constexpr uint16_t size_thigh_opponent = 0xAE48;
        static constexpr uint16_t size_ankle_player = 0xD408;
        static constexpr uint16_t size_ankle_opponent = 0xD43E;
        static constexpr uint16_t size_knee_player = 0xAB58;
        static constexpr uint16_t size_knee_opponent = 0xAB5E;
        static constexpr uint16_t size_arm_player = 0xCD74;
        static constexpr uint16_t size_arm_opponent = 0xCDDA;
        static constexpr uint16_t size_hand_player = 0xB648;
        static constexpr uint16_t size_hand_opponent = 0xB64E;
        static constexpr uint16_t draw3d_leg1_object = 0xD48A;       // pairs: player's, opponent's
        static constexpr uint16_t draw3d_leg0_object = 0xD4CC;
        static constexpr uint16_t draw3d_attached_object = 0xA8C4;
        static constexpr uint16_t draw3d_extra_view_joints = 0xA804; // near pointers
        static constexpr uint16_t draw3d_extra_screen_joints = 0xCBC0;
        static constexpr uint16_t draw3d_extra_width = 0x9880;
        static constexpr uint16_t draw3d_foot_colour = 0x6854;       // the glove's plain colour
        static constexpr uint16_t alt_colour_mode = 0x680C;
        static constexpr uint16_t draw3d_ring_far_sides = 0x5848;    // [zone x][zone z][side]
        static constexpr uint16_t draw3d_ring_outline_edges = 0x5890;
        static constexpr uint16_t draw3d_ring_top_face = 0x58A0;
        static constexpr uint16_t draw3d_ring_side_faces = 0x58A8;
        static constexpr uint16_t draw3d_rope_pairs = 0x5A4C;
        static constexpr uint16_t draw3d_post_points = 0x5A54;
        static constexpr uint16_t draw3d_rope_colours = 0x684C;
        static constexpr uint16_t draw3d_ring_top_colour = 0x6860;
        static constexpr uint16_t draw3d_ring_side_colour = 0x686A;
        static constexpr uint16_t draw3d_post_colours = 0x6870;
        static constexpr uint16_t draw3d_post_width_scale = 0xB19A;  // dword
        static constexpr uint16_t cam_zone_x = 0xB494;
        static constexpr uint16_t cam_zone_z = 0xB6A8;
        static constexpr uint16_t draw3d_portrait_camera = 0x1EF4;   // Vec3
        static constexpr uint16_t arena_side_x = 0x625E;
        static constexpr uint16_t arena_side_z = 0x6266;
        static constexpr uint16_t arena_side_order = 0x9452;
        static constexpr uint16_t arena_side_from_back = 0x945A;
        static constexpr uint16_t arena_side_sweep = 0x946A;
        static constexpr uint16_t arena_side_heading = 0x9472;
        static constexpr uint16_t arena_line_colour = 0x6838;
        static constexpr uint16_t arena_crowd_colours = 0x6816;
        static constexpr uint16_t arena_crowd_colour_count = 0x6836;
        static constexpr uint16_t crowd_models = 0xB360;             // far pointer of model 0; the others below
        static constexpr uint16_t crowd_model_1 = 0xB366;
        static constexpr uint16_t crowd_model_2 = 0xB36C;
        static constexpr uint16_t crowd_model_3 = 0xB372;
        static constexpr uint16_t crowd_model_4 = 0xB376;
        static constexpr uint16_t crowd_lowest_detail = 0x98A0;
        static constexpr uint16_t player_health = 0xD564;            // the fight tick's copy, also read as the ring bounds
        static constexpr uint16_t opponent_health = 0xD566;
        static constexpr uint16_t trunk_colour_player = player_params[0];
        static constexpr uint16_t trunk_colour_opponent = opponent_params[0];
        static constexpr uint16_t colour_p_player = player_params[1];
        static constexpr uint16_t colour_p_opponent = opponent_params[1];
        static constexpr uint16_t object_param_player = player_params[2];
        static constexpr uint16_t object_param_opponent = opponent_params[2];

        // Fight simulation.
        // Command sources and streams, the control clock, the snapshot ring.
        static constexpr uint16_t control_selectors = 0x08D6;       // two words: 1, 2 sticks, 3, 4 keys, 5 computer
        static constexpr uint16_t control_selector_1 = 0x08D8;      // the opponent's word of control_selectors
        static constexpr uint16_t joystick_in_use = 0x08DA;
        static constexpr uint16_t clock_hold = 0x6234;              // word: non-zero holds the fight clock
        static constexpr uint16_t time_step = 0x6238;
        static constexpr uint16_t command_period = 0x623A;
        static constexpr uint16_t human_control = 0x623C;           // 0 when both boxers are computer-driven
        static constexpr uint16_t recording_flag = 0x6240;
        static constexpr uint16_t snapshot_ring_label = 0x6242;
        static constexpr uint16_t stream_labels[2] = {0x624C, 0x6254};
        static constexpr uint16_t poll_busy = 0x625C;
        static constexpr uint16_t saved_slot_index = 0x9016;
        static constexpr uint16_t block_count = 0x9018;
        static constexpr uint16_t live_commands = 0x901A;           // two bytes
        static constexpr uint16_t slot_cursors = 0x901C;            // 40 x 16 bytes
        static constexpr uint16_t slot_index = 0x929C;
        static constexpr uint16_t snapshot_slot_size = 0x929E;
        static constexpr uint16_t snapshots_allocated = 0x92A0;
        static constexpr uint16_t command_cursors = 0x92A2;         // two 8-byte cursors
        static constexpr uint16_t saved_pending_ticks = 0x92B4;
        static constexpr uint16_t snapshot_ring = 0x92B6;           // far pointer
        static constexpr uint16_t snapshot_interval = 0x92BA;
        static constexpr uint16_t slot_clocks = 0x92BC;             // 40 dwords
        static constexpr uint16_t stream_counts = 0x935C;           // two words
        static constexpr uint16_t snapshot_bytes = 0x9360;
        static constexpr uint16_t snapshot_slots = 0x9362;
        static constexpr uint16_t saved_sample_countdown = 0x9364;
        static constexpr uint16_t record_span = 0x9366;             // dword
        static constexpr uint16_t recorded_length = 0x936A;         // dword
        static constexpr uint16_t slot_countdowns = 0x936E;         // 40 dwords
        static constexpr uint16_t stream_capacity = 0x940E;
        static constexpr uint16_t stream_bases = 0x9410;            // two far pointers
        static constexpr uint16_t stream_ends = 0x9418;             // two far pointers: next write
        static constexpr uint16_t saved_recording_flag = 0x9420;
        static constexpr uint16_t block_sizes = 0x9422;             // ten words
        static constexpr uint16_t block_pointers = 0x9436;          // ten words
        static constexpr uint16_t saved_demo_flag = 0x9450;
        static constexpr uint16_t demo_flag = 0xA856;
        static constexpr uint16_t slot_countdown = 0xAA48;          // dword
        static constexpr uint16_t sample_countdown = 0xB492;
        static constexpr uint16_t record_end = 0xCCD4;              // dword
        static constexpr uint16_t replay_flag = 0xCE70;
        static constexpr uint16_t control_time = 0xD22C;            // dword
        static constexpr uint16_t pending_ticks = 0xD4CA;
        static constexpr uint16_t no_human_flag = 0xD78E;           // 1 when both boxers are computer-driven or a replay runs
        static constexpr uint16_t frame_ticks = 0xD7C6;
        static constexpr uint16_t computer_flags = 0xD7DE;          // two words
        // Boxers, their statistics and the words the fight's routines share.
        static constexpr uint16_t player_boxer = 0xBFE4;            // BoxerRecord, 244 bytes each
        static constexpr uint16_t opponent_boxer = 0xC0D8;
        static constexpr uint16_t player_stats = 0xAA58;            // BoxerFightStats, 116 bytes each
        static constexpr uint16_t opponent_stats = 0xAACC;
        static constexpr uint16_t boxer_distance = 0xD528;
        static constexpr uint16_t player_frame_wanted = 0xB708;
        static constexpr uint16_t opponent_frame_wanted = 0xC2E2;
        static constexpr uint16_t presentation_flags = 0x8F34;      // a word per boxer
        static constexpr uint16_t blend_weight = 0xA9E4;
        static constexpr uint16_t base_layer_off = 0x9D20;
        static constexpr uint16_t sway_layer_off = 0xA8D2;
        static constexpr uint16_t wobble_layer_off = 0xD236;
        static constexpr uint16_t option_off_flag = 0xB6CC;         // option word: fixed weights
        static constexpr uint16_t motion_layer_off = 0xCE74;
        static constexpr uint16_t slot_layers_off = 0x98F4;
        static constexpr uint16_t pose_result = 0x8FC6;             // Vec3
        static constexpr uint16_t pose_scale_x = 0xD776;
        static constexpr uint16_t pose_scale_y = 0xD7C8;
        static constexpr uint16_t pose_scale_z = 0xD7E2;
        static constexpr uint16_t last_blow_time = 0xD4DA;          // dword
        static constexpr uint16_t action_halted = 0xD4DE;
        static constexpr uint16_t halt_word = 0xD4E0;               // word: the last round ended or a stoppage
        static constexpr uint16_t countdown = 0xD4E4;               // signed count timer
        static constexpr uint16_t warning_stage = 0xD4E8;
        static constexpr uint16_t excitement_level = 0xD4EE;
        static constexpr uint16_t blow_window_index = 0xD4EA;
        static constexpr uint16_t blow_window_sum = 0xD4EC;
        static constexpr uint16_t round_ticks = 0xD4F0;
        static constexpr uint16_t blow_window = 0xD4F2;             // ten words
        static constexpr uint16_t fight_clock_released = 0xD344;
        static constexpr uint16_t replay_entry_time = 0x8FCC;       // dword
        static constexpr uint16_t round_time_limit = 0x5ED8;        // dword
        static constexpr uint16_t rounds_per_bout = 0x5EDC;
        static constexpr uint16_t bout_result = 0xB6A2;             // word: how the bout ended, 1 to 7
        static constexpr uint16_t bout_winner = 0xD7DC;             // word: the winning boxer
        static constexpr uint16_t player_judges = 0xB6B0;
        static constexpr uint16_t opponent_judges = 0xB6B2;
        static constexpr uint16_t phase8_mode = 0xCBBE;
        static constexpr uint16_t ai_punch_hold = 0x8FD0;           // two bytes
        static constexpr uint16_t ai_last_command = 0x8FD2;         // two bytes
        static constexpr uint16_t ai_decision_counter = 0x8FD4;     // two words
        static constexpr uint16_t ai_button_bits = 0x5F32;          // byte
        // Animation entries and move sequences of the initialised data.
        static constexpr uint16_t arena_entries = 0x556E;           // entry 0: the standing animation
        static constexpr uint16_t punch_anims = 0x559E;             // AnimationEntry table
        static constexpr uint16_t contact_anims = 0x55E6;           // AnimationEntry table
        static constexpr uint16_t fight_anims = 0x5646;
        static constexpr uint16_t walk_animation_a = 0x561E;
        static constexpr uint16_t walk_animation_b = 0x5626;
        static constexpr uint16_t start_positions = 0x5AAC;         // Vec3 per boxer
        static constexpr uint16_t turn_back_player = 0x5AB8;        // two-step walk-back
        static constexpr uint16_t walk_back_player = 0x5AC8;        // three-step walk-back
        static constexpr uint16_t turn_back_opponent = 0x5AE0;
        static constexpr uint16_t walk_back_opponent = 0x5AF0;
        static constexpr uint16_t presentation_sequence = 0x5B20;
        static constexpr uint16_t get_up_3 = 0x5B60;
        static constexpr uint16_t get_up_4 = 0x5B98;
        static constexpr uint16_t get_up_5 = 0x5BC8;
        static constexpr uint16_t seq_action7 = 0x5B28;
        static constexpr uint16_t seq_action6 = 0x5B40;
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
        static constexpr uint16_t punch_table = 0x5D06;             // PunchEntry, 16 bytes each
        // Pose layers: the record each is applied through, its animation (far
        // pointer) and its centre or scale word.
        static constexpr uint16_t base_layer = 0x8FB2;
        static constexpr uint16_t base_frames = 0x8ED8;
        static constexpr uint16_t sway_layer = 0x8EB8;
        static constexpr uint16_t sway_frames = 0x8F3C;
        static constexpr uint16_t sway_centre = 0x8FB0;
        static constexpr uint16_t wobble_layer = 0x8F44;
        static constexpr uint16_t wobble_frames = 0x8E6C;
        static constexpr uint16_t wobble_centre = 0x8EDC;
        static constexpr uint16_t motion_layer = 0x8F74;
        static constexpr uint16_t motion_frames = 0x8E82;
        static constexpr uint16_t motion_scale = 0x8E78;
        static constexpr uint16_t side_plus_layer = 0x8F9C;
        static constexpr uint16_t side_plus_frames = 0x8EB4;
        static constexpr uint16_t side_plus_scale = 0x8E80;
        static constexpr uint16_t side_minus_layer = 0x8F88;
        static constexpr uint16_t side_minus_frames = 0x8EAE;
        static constexpr uint16_t side_minus_scale = 0x8E7A;
        static constexpr uint16_t depth_layer = 0x8F60;
        static constexpr uint16_t depth_frames = 0x8E7C;
        static constexpr uint16_t depth_scale = 0x8E76;
        // The idle animation's terms by condition (the fight data's).
        static constexpr uint16_t largest_sway = 0x8E6A;
        static constexpr uint16_t largest_wobble = 0x8EE2;
        static constexpr uint16_t largest_condition = 0x8ED0;
        static constexpr uint16_t head_rest_height = 0x8E70;
        static constexpr uint16_t reach_base_table = 0x8E86;        // words by condition level
        static constexpr uint16_t reach_right_table = 0x8EE4;
        static constexpr uint16_t reach_left_table = 0x8F0C;

        // Fight timing, replay, cameras, 3D frames, presentation.
        // The fight tick's copies and the figures it publishes to.
        static constexpr uint16_t player_position = 0xBFEA;         // player_boxer +06, Vec3
        static constexpr uint16_t opponent_position = 0xC0DE;       // opponent_boxer +06, Vec3
        static constexpr uint16_t fight_frame_ticks = 0x98E4;       // the ticks of the last fight tick
        static constexpr uint16_t boxers_midpoint = 0xA85E;         // Vec3
        static constexpr uint16_t boxers_heading = 0x9B2C;          // the angle from the player towards the opponent
        static constexpr uint16_t facing_off = 0x8EB2;              // 1 in the phases where nobody turns
        static constexpr uint16_t player_stamina = 0xCBB8;
        static constexpr uint16_t opponent_stamina = 0xCBBA;
        static constexpr uint16_t player_endurance = 0xD7D4;
        static constexpr uint16_t opponent_endurance = 0xD7D6;
        // Knockdowns, counts, phases and placing.
        static constexpr uint16_t downed_boxer = 0x8ED6;
        static constexpr uint16_t fall_target = 0xA864;             // Vec3: the corner point
        static constexpr uint16_t boxer_styles = 0xAD7A;            // the working attribute copies, 102 bytes a side
        static constexpr uint16_t phase_positions = 0x5EE8;         // Vec3 per boxer
        static constexpr uint16_t punch_kind8 = 0x5D86;             // punch_table entry 8
        static constexpr uint16_t punch_by_direction = 0x5CE0;      // words by direction number
        static constexpr uint16_t mirror_direction = 0x5EF4;        // words by direction number
        static constexpr uint16_t walk_in_anim = 0x562E;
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
        static constexpr uint16_t arena_block = 0x8F40;             // far pointers, offset then segment
        static constexpr uint16_t punch_anims_block = 0x8F38;
        static constexpr uint16_t reaction_anims_block = 0x8ECC;
        static constexpr uint16_t contact_anims_block = 0x8ED2;
        static constexpr uint16_t fight_anims_block = 0x8E72;
        static constexpr uint16_t phase8_anims_block = 0x8EDE;
        static constexpr uint16_t shared_anims_loaded = 0xD7CA;
        static constexpr uint16_t fight_anims_loaded = 0xB370;
        static constexpr uint16_t phase8_anims_loaded = 0xA45A;
        static constexpr uint16_t standing_frames = 0xAB66;         // far pointer
        static constexpr uint16_t ring_data[5] = {crowd_models, crowd_model_1, crowd_model_2, crowd_model_3, crowd_model_4};  // arena_entries 1 to 5
        static constexpr uint16_t head_rest_roll = 0xA85A;
        static constexpr uint16_t boxer_record_lead = 0xBFE2;       // the word before player_boxer
        static constexpr uint16_t reaction_record_bytes[3] = {reach_base_table, reach_right_table,
                                                              reach_left_table};  // 20 words each
        // Each layer record's descriptor (4000h, 23, the format byte) that the fight data's loading writes.
        static constexpr uint16_t base_descriptor = 0x8FBA;
        static constexpr uint16_t sway_descriptor = 0x8EC0;
        static constexpr uint16_t wobble_descriptor = 0x8F4C;
        static constexpr uint16_t motion_descriptor = 0x8F7C;
        static constexpr uint16_t side_plus_descriptor = 0x8FA4;
        static constexpr uint16_t side_minus_descriptor = 0x8F90;
        static constexpr uint16_t depth_descriptor = 0x8F68;
        // The statistics panel: its caches, the gauge and the colour words it draws in.
        static constexpr uint16_t gauge_left = 0x01CC;              // marker x positions
        static constexpr uint16_t gauge_right = 0x01CE;
        static constexpr uint16_t gauge_bar_width = 0x01D0;         // middle bar drawn last
        static constexpr uint16_t gauge_bar_x = 0x01D2;
        static constexpr uint16_t bar_colour_endurance = 0x6772;    // colour word; also the round number
        static constexpr uint16_t bout_colour_player = 0x6774;
        static constexpr uint16_t bout_colour_opponent = 0x6776;
        static constexpr uint16_t opponent_highlight_colour = 0x6778;  // colour word: the gauge's middle bar
        static constexpr uint16_t options_value_background = 0x678E;   // colour word: bars of 10 to 24 pixels
        static constexpr uint16_t bar_colour_short = 0x6790;
        static constexpr uint16_t bar_colour_alt = 0x6798;
        static constexpr uint16_t panel_player_health = 0x8D18;
        static constexpr uint16_t panel_opponent_health = 0x8D1A;
        static constexpr uint16_t panel_player_stamina = 0x8D1C;
        static constexpr uint16_t panel_round = 0x8D1E;
        static constexpr uint16_t panel_opponent_stamina = 0x8D20;
        static constexpr uint16_t panel_player_endurance = 0x8D22;
        static constexpr uint16_t panel_opponent_endurance = 0x8D24;
        static constexpr uint16_t gauge_marker_left = 0xD542;       // far pointers to bitmaps
        static constexpr uint16_t gauge_marker_right = 0xD546;
        // The cameras: what a slot loads, the eye's easing and its limits.
        static constexpr uint16_t cam_target = 0xD7D2;              // 0 none, 1 opponent, 2 player, 3 both
        static constexpr uint16_t cam_follow = 0x98A4;              // the slot's hold word
        static constexpr uint16_t cam_follow_offset = 0xCE4E;       // Vec3, in the subject's frame
        static constexpr uint16_t cam_snap = 0xCD3C;                // the next placement and turn at once
        static constexpr uint16_t cam_view_flag = 0xB6A4;           // stored, read by no routine
        static constexpr uint16_t cam_min_height_slope = 0x8FFA;    // Q14
        static constexpr uint16_t camera_switch_frame = 0x8FFE;     // tick_stamp at the last camera switch
        static constexpr uint16_t cam_orbit_work = 0x9000;          // Vec3
        // The projected sizes' sources: the scene's scaled figure sizes.
        static constexpr uint16_t source_object_player = player_dimensions[0];
        static constexpr uint16_t source_toe_player = player_dimensions[1];
        static constexpr uint16_t source_thigh_player = player_dimensions[2];
        static constexpr uint16_t source_base_player = player_dimensions[3];
        static constexpr uint16_t source_knee_player = player_dimensions[4];
        static constexpr uint16_t source_ankle_player = player_dimensions[5];
        static constexpr uint16_t source_c6f4_player = player_dimensions[6];
        static constexpr uint16_t source_b06e_player = player_dimensions[7];
        static constexpr uint16_t source_arm_player = player_dimensions[8];
        static constexpr uint16_t source_hand_player = player_dimensions[9];
        static constexpr uint16_t source_object_opponent = opponent_dimensions[0];
        static constexpr uint16_t source_toe_opponent = opponent_dimensions[1];
        static constexpr uint16_t source_thigh_opponent = opponent_dimensions[2];
        static constexpr uint16_t source_base_opponent = opponent_dimensions[3];
        static constexpr uint16_t source_knee_opponent = opponent_dimensions[4];
        static constexpr uint16_t source_ankle_opponent = opponent_dimensions[5];
        static constexpr uint16_t source_c6f4_opponent = opponent_dimensions[6];
        static constexpr uint16_t source_b06e_opponent = opponent_dimensions[7];
        static constexpr uint16_t source_arm_opponent = opponent_dimensions[8];
        static constexpr uint16_t source_hand_opponent = opponent_dimensions[9];
        static constexpr uint16_t size_c6f4_player = 0xCCC8;        // dwords
        static constexpr uint16_t size_c6f4_opponent = 0xCCD0;
        static constexpr uint16_t size_b06e_player = 0xB640;
        static constexpr uint16_t size_b06e_opponent = 0xB644;
        // The 3D display: its layout, the fight view, the camera grid and the previews.
        static constexpr uint16_t draw3d_frame_mode = 0x622A;       // word 1..7
        static constexpr uint16_t draw3d_view_rect = 0x622C;        // x, y, width, height
        static constexpr uint16_t draw3d_grid_x = 0x9008;           // three words
        static constexpr uint16_t draw3d_grid_y = 0x900E;           // three words
        static constexpr uint16_t draw3d_opponent_closeup = 0xD4C8;
        // Presentation texts, the message line and the overlay pictures.
        static constexpr uint16_t fight_kind = 0x08BA;              // 0 main-menu fight, 1 or 2 career fights
        static constexpr uint16_t bout_message_x = 0x6752;          // 2 words: x of side 0's and side 1's messages
        static constexpr uint16_t bout_message_texts = 0x6756;      // near pointers by message number
        static constexpr uint16_t bout_compose_suffix = 0x66BA;     // texts of the billing and composed lines
        static constexpr uint16_t bout_after_rounds_text = 0x66BC;
        static constexpr uint16_t bout_after_minutes_text = 0x66BF;
        static constexpr uint16_t bout_heading_texts[3] = {0x66CE, 0x66EA, 0x66FE};  // by fight kind
        static constexpr uint16_t bout_between_names_text = 0x6715;
        static constexpr uint16_t bout_message_line_side = 0x9480;  // -1 once expired
        static constexpr uint16_t bout_message_line_stamp = 0x9482;
        static constexpr uint16_t bout_show_text_frames = 0xA870;   // far pointers: the two step pictures
        static constexpr uint16_t side_profile = 0xA8D4;            // the bout's boxer data, 136 bytes a side
        static constexpr uint16_t overlay_sprite_file = 0xAA1A;     // far pointer: picture slot 13, 0:0 when empty
        static constexpr uint16_t overlay_sprite_masks = 0xCCDA;    // 24 far pointers, entry 23 the companion
        static constexpr uint16_t overlay_sprite_pictures = 0xCD78; // 24 far pointers, same order
        static constexpr uint16_t round_digit_pictures = 0xA806;    // 11 far pointers: digits 0-9, the card
        // The result screen: its pictures, lines and phrase tables.
        static constexpr uint16_t show_frame_images = 0x9BEC;       // far pointers: images of picture 17
        static constexpr uint16_t show_backdrop_images = 0xD792;    // far pointers: images of picture 18
        static constexpr uint16_t show_backdrops = 0x6498;          // rows of 4 image numbers of picture 18
        static constexpr uint16_t show_side_0_number = 0xA8F1;      // byte +1Dh of side 0's bout data
        static constexpr uint16_t show_health[2] = {player_health, opponent_health};  // the replay stops on them
        static constexpr uint16_t show_top_won_again = 0x6399;      // texts of the result lines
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
        static constexpr uint16_t show_count_phrases = 0x64B8;      // near pointers to texts: 5 entries
        static constexpr uint16_t show_unanimous_phrases = 0x64C2;  // 4 entries
        static constexpr uint16_t show_count_named_phrases = 0x64CA;  // 6 entries
        static constexpr uint16_t show_stoppage_phrases = 0x64D6;   // 3 entries
        static constexpr uint16_t show_knockdown_phrases = 0x64DC;  // 2 entries
        // The announcements: text words, fixed texts, the scorecards and the clock text.
        static constexpr uint16_t bout_phrase_opening = 0x65B4;
        static constexpr uint16_t bout_phrase_stoppage[4] = {0x65B6, 0x65B8, 0x65BA, 0x65BC};
        static constexpr uint16_t bout_phrase_scorecard[3] = {0x65BE, 0x65C0, 0x65C2};
        static constexpr uint16_t bout_phrase_decision = 0x65C4;
        static constexpr uint16_t bout_stoppage_middle_1 = 0x65FE;
        static constexpr uint16_t bout_stoppage_middle_3 = 0x6602;
        static constexpr uint16_t bout_scorecards_text = 0x6607;
        static constexpr uint16_t bout_score_separators[2] = {0x6618, 0x661A};  // player higher, otherwise
        static constexpr uint16_t bout_draw_text = 0x661C;
        static constexpr uint16_t bout_result_4_text = 0x6634;
        static constexpr uint16_t bout_result_6_text = 0x6656;
        static constexpr uint16_t bout_career_closing[2] = {0x667A, 0x6690};
        static constexpr uint16_t bout_round_suffix = 0x66AE;
        static constexpr uint16_t bout_round_words = 0x66B2;        // near pointers by round 0 to 3
        static constexpr uint16_t bout_scorecard_names = 0x5EDE;    // 3 near pointers
        static constexpr uint16_t bout_player_scores = 0xAABE;      // 3 scorecards each
        static constexpr uint16_t bout_opponent_scores = 0xAB32;
        static constexpr uint16_t bout_announce_time_text = 0x947A;  // 5 bytes: m:ss
        static constexpr uint16_t sample_file_name = 0xD478;        // the bout's sound file, named by the pre-fight
        // The pre-fight sequence: the slideshow's image tables, the weigh-in and the introduction's sound files.
        static constexpr uint16_t intro_pictures_19 = 0xA86A;       // image tables of the slideshow's slots
        static constexpr uint16_t intro_pictures_20 = 0x9BD8;
        static constexpr uint16_t intro_pictures_21 = 0xB6D4;
        static constexpr uint16_t intro_pictures_22 = 0xAB6A;
        static constexpr uint16_t intro_pictures_23 = 0xA890;
        static constexpr uint16_t intro_frame_order = 0x65C6;       // 16 words
        static constexpr uint16_t pre_fight_weigh_in_texts[4] = {0x65AC, 0x65AE, 0x65B0, 0x65B2};  // near pointers
        static constexpr uint16_t pre_fight_weight_0 = 0xA8EE;      // byte: pounds - 60
        static constexpr uint16_t pre_fight_weight_1 = 0xA976;
        static constexpr uint16_t pre_fight_song_name = 0x65E6;     // near pointer
        static constexpr uint16_t pre_fight_sample_suffix = 0x65E8; // near pointer
        static constexpr uint16_t pre_fight_fight_bank_name = 0x6582;  // texts
        static constexpr uint16_t pre_fight_intro_bank_name = 0x6588;
        static constexpr uint16_t pre_fight_intro_sequences_name = 0x658E;
        static constexpr uint16_t pre_fight_effect_block_name = 0x6594;
        static constexpr uint16_t pre_fight_effect_suffix = 0x659C;
        static constexpr uint16_t pre_fight_sequence_name = 0x65A6;
        static constexpr uint16_t pre_fight_intro_bank = 0xD4D2;    // far pointers
        static constexpr uint16_t pre_fight_intro_sequences = 0xD4A6;
        // The fight state: the ranges a fight's course is made of.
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
            {sample_countdown, 2},  // the control context word
            {0xB702, 16},           // to the head of the player's scene object record
            {control_time, 4},
            {fight_clock, 50},      // BoutState
            {bout_grid_mode, 26},   // SessionFlags
        };

        // Menus, options and bouts.
        // The front end's files: pictures, their disks and slots, the disk prompt.
        static constexpr uint16_t picture_names = 0x0928;          // 24 near pointers to file names
        static constexpr uint16_t picture_disks = 0x0958;          // 24 disk numbers
        static constexpr uint16_t picture_slots = 0xA9E6;          // 24 far pointers
        static constexpr uint16_t fight_data_name = 0x0988;        // the file that shows the fight data disk
        static constexpr uint16_t prompt_line_1 = 0x0992;          // the disk number follows it
        static constexpr uint16_t prompt_line_2 = 0x09A6;
        static constexpr uint16_t prompt_debug_format = 0x09B2;
        static constexpr uint16_t slot13_picture_name = 0x0662;    // slot 13's own file when loaded as a picture
        static constexpr uint16_t bout_panel_pictures = 0xAB40;    // far pointers: picture 4's first list
        static constexpr uint16_t bout_grid_frame_picture = 0xCBB4; // far pointer: left half of the grid's frame
        static constexpr uint16_t bout_menu_picture = 0xCD48;      // far pointers: the in-fight panels' pictures
        static constexpr uint16_t bout_replay_picture = 0xCD50;    // its entries 2, 3, 4, 5, 7 and 8
        static constexpr uint16_t bout_options_picture = 0xCD54;
        static constexpr uint16_t bout_editor_picture = 0xCD58;
        static constexpr uint16_t bout_views_picture = 0xCD5C;
        static constexpr uint16_t bout_scene_picture = 0xCD64;
        static constexpr uint16_t bout_settings_picture = 0xCD68;

        // The picture slots' name lists and the far pointer tables they fill
        // (tables other modules name are given by number).
        using PictureList = ::PictureList;
        using PictureSlot = ::PictureSlot;
        static constexpr PictureSlot picture_slot_table[24] = {
            {false, {{0x05AC, records_picture}, {}}},
            {false, {{0x05B1, editor_picture_1}, {}}},
            {false, {{0x05B6, attribute_picture}, {}}},
            {false, {{0x05BB, picture_3_items}, {}}},
            {false, {{0x05C4, bout_panel_pictures}, {0x05D9, 0xAC42}}},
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
        static constexpr PictureList slot13_picture_list{0x066D, overlay_sprite_masks};
        static constexpr PictureList slot13_lists[2] = {{0x06CE, overlay_sprite_pictures},
                                                        {0x072F, bout_show_text_frames}};

        // Main menu, demonstration, pause and quit.
        static constexpr uint16_t demo_file_absent = 0x08AA;
        static constexpr uint16_t demo_file_name = 0x0AE1;
        static constexpr uint16_t main_menu_screen = 0x12FE;
        static constexpr uint16_t selected_model_0 = boxer_model_0;  // the profiles' object models, the bytes the careers read
        static constexpr uint16_t selected_model_1 = boxer_model_1;
        static constexpr uint16_t quit_question_text = 0x08F4;
        static constexpr uint16_t pause_line_1 = 0x0902;
        static constexpr uint16_t pause_line_2 = 0x0AD3;

        // Options screen, options file, joystick calibration.
        static constexpr uint16_t option_rounds = 0x08DE;
        static constexpr uint16_t option_round_length = 0x08E0;
        static constexpr uint16_t option_fight = 0x08E2;
        static constexpr uint16_t options_file_name = 0x0910;
        static constexpr uint16_t options_length_text = 0x0B08;
        static constexpr uint16_t options_notice_text = 0x0B0D;
        static constexpr uint16_t options_title_text = 0x0B1A;
        static constexpr uint16_t options_screen = 0x17D0;
        static constexpr uint16_t options_title_colour = 0x6792;
        static constexpr uint16_t options_field_colour = 0x6796;   // colour word: the value fields' background
        static constexpr uint16_t calibration_colour = 0x6794;
        static constexpr uint16_t calibration_line_1 = 0x0B27;
        static constexpr uint16_t calibration_line_2 = 0x0B42;
        static constexpr uint16_t stick_button_shifts = 0x0B58;    // a shift count byte every 2 bytes, by stick

        // The bout: its frame, grid, round end and view.
        static constexpr uint16_t bout_view_inset_x = 0x08AC;       // the 3D view's inset from the sides
        static constexpr uint16_t bout_view_inset_y = 0x08AE;       // and from the top
        static constexpr uint16_t bout_player_camera_mode = 0x08B2; // the next fight's camera mode
        static constexpr uint16_t bout_signal_pictures_on = 0x08BC; // 1 while a round's screen shows
        static constexpr uint16_t bout_grid_x = 0x08C0;             // 3 words: the grid's column x
        static constexpr uint16_t bout_grid_y = 0x08C6;             // 3 words: the grid's row y
        static constexpr uint16_t bout_selected_camera = 0x08CC;    // the camera the keys chose
        static constexpr uint16_t bout_grid_refresh = 0x08CE;       // grid cell re-rendered next, 0 to 8
        static constexpr uint16_t bout_saved_view_size = 0x08D0;    // saved at the end of a round
        static constexpr uint16_t bout_saved_camera = 0x08D2;
        static constexpr uint16_t bout_saved_view_buffer = 0x08D4;
        static constexpr uint16_t bout_inset_x_table = 0x0AF8;      // words by view size level
        static constexpr uint16_t bout_inset_y_table = 0x0B00;
        static constexpr uint16_t bout_view_size = 0xD78C;          // 0 to 3, the view window's size
        static constexpr uint16_t bout_final_shown = 0xB364;        // 1 once the final panel was shown
        static constexpr uint16_t bout_colour_grid_frame = 0x679A;
        static constexpr uint16_t bout_colour_panel_edge = 0x6768;  // the strip's edges and studs

        // The in-fight menu and its panels.
        static constexpr uint16_t bout_menu_screen = 0x10DC;        // WidgetScreen of the in-fight menu
        static constexpr uint16_t bout_menu_screen_grid = 0x1166;   // the same with the grid on
        static constexpr uint16_t bout_replay_screen = 0x1254;
        static constexpr uint16_t bout_options_screen = 0x13DA;
        static constexpr uint16_t bout_editor_screen = 0x14A6;
        static constexpr uint16_t bout_views_screen = 0x152E;
        static constexpr uint16_t bout_scene_screen = 0x15D6;
        static constexpr uint16_t bout_break_screen = 0x1950;
        static constexpr uint16_t bout_final_screen = 0x1BFE;
        static constexpr uint16_t bout_settings_screen = 0x1CAE;
        static constexpr uint16_t bout_replay_stopped = 0x08B4;     // 1 held, 0 playing
        static constexpr uint16_t bout_replay_speed = 0x08B6;       // fight-clock units a tick
        static constexpr uint16_t bout_replay_speed_percent = 0x08B8; // 10 x the speed
        static constexpr uint16_t bout_counter_suffix = 0x0A60;     // text after the counter's figure
        static constexpr uint16_t bout_counter_shown = 0x0A62;      // figure last drawn, -1 redraws
        static constexpr uint16_t bout_scene_file_a = 0x091C;       // text: camera set-up file name
        static constexpr uint16_t bout_scene_file_b = 0x0AC7;       // text: the default set-up's file name
        static constexpr uint16_t bout_ask_load_a = 0x0A64;         // texts: the questions before load,
        static constexpr uint16_t bout_ask_save_a = 0x0A82;         // save and restore
        static constexpr uint16_t bout_ask_load_b = 0x0AA0;
        static constexpr uint16_t bout_clock_text = 0x0AEC;         // the clock's fixed text
        static constexpr uint16_t bout_clock_shown = 0x0AF2;        // 3 words: minutes, seconds, tenths drawn
        static constexpr uint16_t bout_stats_title_a = 0x0A41;      // texts around the round in the title
        static constexpr uint16_t bout_stats_title_b = 0x0A48;
        static constexpr uint16_t bout_stats_row_texts = 0x0A4E;    // 7 near pointers: row labels
        static constexpr uint16_t bout_stats_heading_texts = 0x0A5C; // 2 near pointers: section headings
    };

    // The buffer creations pass a third word, the plane mask, which the
    // program's buffer routine does not read.
    static constexpr uint16_t surf_buffer_plane_mask = 0x0F;
    // A buffer's header width is its bytes a row, two pixels each; the
    // DrawContext's pixel columns of the clip window are the line clipper's.
    static constexpr uint8_t surf_width_shift = 1;
    static constexpr uint16_t surf_clip_pixel_x = 26;
    // The texts revealed over the frame alternate the two step pictures.
    static constexpr uint16_t show_text_frame_count = 2;

    // Code-segment data, in the game's numbering.
    struct cs {
        // The timed message box: the load of the text's y (its second byte
        // is the box's inner entry).
        static constexpr uint16_t career_timed_y_load = 0x3979;
        static constexpr Far null_driver = game_far(null_driver_seg, 0x0000);
        static constexpr Far copy_block16_source = game_far(0x3A33, 0x0000);  // the picture decoder's table
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0938;   // far pointer, offset then segment

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.
        static constexpr uint16_t crit_handler = 0x093C;         // far pointer, offset then segment
        // The rate installers' IDIV, where a divisor that does not fit stops the run.
        static constexpr uint16_t timer_rate_division = 0x0DD3;
        static constexpr uint16_t timer_rate_chain_division = 0x0DF4;

        // The angles: where the cosine's entry jumps back into the sine's body,
        // behind the sine's load of its argument.
        static constexpr uint16_t geo_sine_body = 0x37D8;
        // The 3D segment's crossing: where the near plane's entry joins the
        // depth entry's body, behind its load of z.
        static constexpr uint16_t geo_segment_body = 0x3C2B;
        // The polygon fills: the vertex-list body, where the pattern step jumps
        // back to.
        static constexpr uint16_t poly_vertex_body = 0x2932;
        // Where the mode-1 pointer and stack entries join their twins, behind
        // the twins' mode byte.
        static constexpr uint16_t poly_fill_join = 0x28F6;
        static constexpr uint16_t poly_fill_args_join = 0x2923;

        // Memory manager, file wrappers, resources and archives, file search.
        static constexpr uint16_t res_decoder_table = 0x202C;   // far pointers: method 1, method 2
        static constexpr uint16_t surf_pool_top = 0x5B66;       // first free byte of the surface pool
        // The surface release's calls return to these offsets: mem_free, the order stop.
        static constexpr uint16_t surf_release_free_return = 0x36CC;
        static constexpr uint16_t surf_release_stop_return = 0x36E2;
        static constexpr ResLoadReturns res_load_returns{
            .find_stop = 0x2145,
            .raw_prepare = 0x1ED1, .raw_paragraphs = 0x1EE3, .raw_alloc = 0x1EF3, .raw_load = 0x1F03,
            .packed_prepare = 0x1F44, .packed_paragraphs = 0x1F5F, .packed_alloc = 0x1F75,
            .packed_file_paragraphs = 0x1F89, .packed_load = 0x1FA7, .packed_decoder = 0x1FEC,
            .packed_move = 0x2022, .packed_stop = 0x2057, .packed_shrink = 0x2069,
            .wrapper_load = 0x20B1};
        static constexpr uint16_t huff_offsets = 0x76AA;        // 16 words: symbol offset by code length
        static constexpr uint16_t huff_limits = 0x76CA;         // 16 words: first code past each length
        static constexpr uint16_t huff_symbols = 0x76EA;        // 256 bytes: the symbols in code order

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t geo_slope_limit = 0x6A50;      // major extents below it use the table
        static constexpr uint16_t geo_slope_rows = 0x6A52;       // near pointers to rows of slope words
        // The line clipper's divisions: the slope's, then two each in the top and
        // bottom passes (directions 7, 8) and in the left and right (5, 6).
        static constexpr uint16_t geo_clip_divisions[9] = {0x028F, 0x0370, 0x03AC, 0x045B, 0x0484,
                                                           0x04FE, 0x0533, 0x06A8, 0x06DC};
        static constexpr uint16_t ctx_current = 0x8052;          // the renderer's current DrawContext
        // The edge walkers' jumps on the direction code, where a code above 9
        // stops the run: the forward walk's, the backward walk's with the
        // fill's mode byte 0 (one side) and with any other (the merge).
        static constexpr uint16_t edge_forward_jump = 0x2BA5;
        static constexpr uint16_t edge_backward_side_jump = 0x2CA2, edge_backward_merge_jump = 0x2CA7;

        // Sound interface and music sequencer.
        // The tempo event's DIV in the channel step, where an operand of 0 stops the run.
        static constexpr uint16_t seq_tempo_divide = 0x02FC;

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
        static constexpr uint16_t reveal_pass_rows = 0x4816;     // 12 bytes: first row of each pass
        static constexpr uint16_t reveal_masks = 0x4822;         // 8 bytes: a row's first mask by index
        static constexpr uint16_t surf_pool_end = 0x6978;        // the pool ends below it
        static constexpr uint16_t ctx_default = 0x8070;          // the screen's DrawContext

        // Main module: title sequence, text printing, sound requests, status panel, utilities.

        // Widget toolkit and mouse.

        // Small game modules.
        static constexpr Far screen_context = game_far(0x2AEC, ctx_default);  // the same, as a far pointer
        static constexpr Far box_text_state = game_far(0x3A34, 0x0000);       // the message boxes' TextState
        // The archive loader's column conversion, in the game's numbering:
        // no routine of this program lies there.
        static constexpr Far mod_columns_to_rows = Far{0x7550, 0x2AEC};

        // Screen buffers and update list, scene composition, figures, ring, arena, crowd.

        // Fight simulation.

        // Fight timing, replay, cameras, 3D frames, presentation.
    };

    // The eye view builds the viewer's turn matrix before it takes the eye
    // point between the joints (game/common/render3d/cam_place_impl.h).
    static constexpr bool cam_eye_matrix_first = true;
    // The expanded archive's size adds no 16 after its entries' bytes
    // (game/common/modules/mod_archive_impl.h).
    static constexpr bool mod_expanded_without_closing_16 = true;
    // The result screen's replay also stops with exactly 11000 units left.
    static constexpr bool show_replay_ends_at_limit = true;
    // The frame's periodic snapshot moves the slot index on before it saves
    // or loads the slot (game/common/fight/fight_replay_impl.h).
    static constexpr bool frame_sync_advances_slot_first = true;
    // The fight tick's position and heading tests load the record's word
    // and compare the figure's with it (game/common/fight/fight_schedule_impl.h).
    static constexpr bool fight_tick_tests_record_first = true;
    // The computer's tactics add the surge when a quarter of word +28 is at
    // least the draw (game/common/fight/ai_tactics_impl.h).
    static constexpr bool tactics_surge_on_equal_draw = true;
    // The computer's sideways step shifts its chance of going left by 400h
    // with its stepping state (game/common/fight/ai_play_impl.h).
    static constexpr bool ai_sidestep_by_step_state = true;
    // The focus step waits the first repeat's 40 ticks while its word is
    // not 0, not only at 1 (game/common/menus/ui_draw_impl.h).
    static constexpr bool ui_focus_first_repeat_while_set = true;
    // The records screen's frame: a row's text of 40 bytes, no row pointer.
    static constexpr bool records_frame_of_its_own = true;
    // The records screen's erase tests the table's pointer after its load
    // (game/common/career/career_records_impl.h).
    static constexpr bool records_erase_tests_table = true;
    // The command choice tests the direction less one, above 7 unsigned, once
    // (game/common/fight/fight_interpret_impl.h).
    static constexpr bool choose_command_direction_less_one = true;
    // The hotkey run pushes DI before SI around the handler's call and pops
    // them the other way (game/common/system/input_hotkey_impl.h).
    static constexpr bool hotkey_saves_di_first = true;

    // The round clock divides the time left into tenths after it has drawn
    // the minute digit (game/common/bouts/bout_strip_impl.h).
    static constexpr bool clock_divides_after_minutes = true;
    // Esc in live play leaves the break panel as widget 1 does: the next
    // round starts (game/common/bouts/bout_breaks_impl.h).
    static constexpr bool break_panel_esc_goes_on = true;

    // The disc returns before the span call when its clipped rows leave
    // none (game/common/geometry/poly_circle_impl.h).
    static constexpr bool disc_skips_span_call_without_rows = true;
    // The career keeps both control selectors before it sets the career's
    // round limit (game/common/career/career_fight_impl.h).
    static constexpr bool career_saves_selectors_first = true;
    // The line clipper's far-coordinate reduction keeps moving an edge it can
    // never bring in, as the DOS code did (game/common/geometry/geo_clip_impl.h).
    static constexpr bool clip_reduction_unbounded = true;
    // The line clipper stores a count before a vertical line's code and
    // before the cut a steep line's end leaves (game/common/geometry/geo_clip_impl.h).
    static constexpr bool clip_count_stored_first = true;
    // The event decoder stores each byte's step of a variable-length
    // number in the record before it steps its address past the byte
    // (game/common/sound/seq_events_impl.h).
    static constexpr bool seq_number_stored_before_step = true;

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/tandy/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Tandy>(cs, ip); }
};
