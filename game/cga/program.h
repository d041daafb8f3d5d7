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
    static constexpr bool page_mapping = false;  // no Tandy page mapping (game/kit/routine.h)
    static constexpr uint16_t null_driver_seg = 0x3A87;  // the null sound driver's code segment
    // The start-up's memory question, with the low-memory check set, needs
    // 2ACFh paragraphs, counted in bytes (game/common/main/game_main_impl.h).
    static constexpr uint32_t low_memory_need = 0x2ACF0;
    static constexpr uint16_t box_frame_colour = 0xAAAA, box_ink = 1, box_paper = 0;  // the message boxes' colours
    static constexpr uint16_t page_title_ink = 3, page_gap_paper = 2, page_line_ink = 1;   // the block page's

    // Data-segment offsets, by name.
    struct ds {
        // Boxer and career screens.
        static constexpr uint16_t career_buffer = 0x0BCE;        // far pointer, 0:0 when none
        static constexpr uint16_t roster_buffer = 0x0BD2;        // far pointer: the ranking file
        static constexpr uint16_t career_selection = 0x0BD6;     // the choice of side 0, then of side 1
        static constexpr uint16_t career_selection_b = 0x0BD8;
        static constexpr uint16_t career_data_name = 0x0BAC;     // texts: the career data file, the records table
        static constexpr uint16_t career_table_name = 0x0BB8;
        static constexpr uint16_t roster_name = 0x0CE6;          // near pointer to the ranking file's name
        static constexpr uint16_t exchange_tail = 0x0E14;        // text after the letter of an exchange file
        static constexpr uint16_t career_purse = 0x0BC6;         // 32-bit
        static constexpr uint16_t opponent_number = 0x0BCA;
        static constexpr uint16_t opponent_index = 0x0BCC;
        static constexpr uint16_t career_over = 0x0BDA;
        static constexpr uint16_t career_late = 0x0BDC;
        static constexpr uint16_t preview_model_cache = 0x0BC4;  // -1: the next pose sets the model
        static constexpr uint16_t preview_side = 0x0E96;
        static constexpr uint16_t saved_round_time = 0x8DF6;     // 32-bit
        static constexpr uint16_t saved_fight_rounds = 0x8DEC;
        static constexpr uint16_t demo_saved_selector_0 = 0xD58C; // the selectors as the career found them
        static constexpr uint16_t demo_saved_selector_1 = 0xD5E2;
        static constexpr uint16_t boxer_model_0 = 0xA9AF;        // bytes: the model bytes of the two profiles
        static constexpr uint16_t boxer_model_1 = 0xAA37;
        static constexpr uint16_t session_state = 0x08A8;        // 0 normal, 1 demonstration, 2 interrupted
        static constexpr uint16_t option_weight_units = 0x08DC;  // 1: metric
        static constexpr uint16_t attribute_amounts = 0x8DEE;    // 4 bytes: the training weights, rows 0 to 3
        static constexpr uint16_t attribute_gains = 0x8DF2;      // 4 bytes: the gains, the same rows
        static constexpr uint16_t balance_order = 0x0E8C;
        static constexpr uint16_t opponent_flags = 0x8DFA;       // 50 words: side 0's ranking marks
        static constexpr uint16_t fight_block_template = 0x5DA6; // 102 bytes
        static constexpr uint16_t weight_limits = 0x0B86;        // 4 bytes, pounds
        static constexpr uint16_t class_texts = 0x0B9E;          // 5 near pointers
        static constexpr uint16_t flip_texts = 0x0BA8;           // 2 near pointers
        static constexpr uint16_t metric_height_unit = 0x0C16;
        static constexpr uint16_t feet_mark = 0x0C19;
        static constexpr uint16_t inch_mark = 0x0C1B;
        static constexpr uint16_t metric_weight_unit = 0x0C1D;
        static constexpr uint16_t pound_unit = 0x0C21;
        static constexpr uint16_t gain_bar_colour = 0x6770;
        static constexpr uint16_t records_colour = 0x677C;
        static constexpr uint16_t records_highlight_colour = 0x677E;
        static constexpr uint16_t notice_screen = 0x1D72;        // WidgetScreen records of the dialogs
        static constexpr uint16_t question_screen = 0x1D4A;
        static constexpr uint16_t choice_screen = 0x1E54;
        static constexpr uint16_t stop_fight_screen = 0x1DFC;
        static constexpr uint16_t stop_fight_text = 0x0ED2;      // near pointers to texts
        static constexpr uint16_t effects_label = 0x0EA8;
        static constexpr uint16_t music_label = 0x0EB2;
        static constexpr uint16_t state_words = 0x01A6;          // 2 near pointers: off, on
        static constexpr uint16_t delete_question = 0x08E6;      // text
        static constexpr uint16_t roster_notice = 0x0CB8;        // notice texts
        static constexpr uint16_t name_taken_notice = 0x0E76;
        static constexpr uint16_t few_boxers_notice = 0x0D57;
        static constexpr uint16_t no_career_text = 0x0B8C;
        static constexpr uint16_t refused_choice_notice = 0x0D8A;
        static constexpr uint16_t challenge_notice = 0x0D1A;
        static constexpr uint16_t challenge_mark = 0x0D37;
        static constexpr uint16_t ranking_debug_format = 0x0CE8;
        static constexpr uint16_t save_boxer_question = 0x0DAC;  // dialog texts
        static constexpr uint16_t load_boxer_question = 0x0DC7;
        static constexpr uint16_t career_full_notice = 0x0DE4;
        static constexpr uint16_t empty_name_notice = 0x0E5E;
        static constexpr uint16_t editor_labels = 0x0E22;        // the first of the editor's nine labels
        static constexpr uint16_t record_separator = 0x0BDE;     // texts of the records screen
        static constexpr uint16_t career_over_notice = 0x0BE0;
        static constexpr uint16_t career_late_notice = 0x0BFC;
        static constexpr uint16_t record_title = 0x0C83;         // the record window's title
        static constexpr uint16_t record_labels = 0x0C96;        // 10 near pointers
        static constexpr uint16_t computer_label = 0x0D76;       // control labels and their x, a byte a side
        static constexpr uint16_t player_label = 0x0D80;
        static constexpr uint16_t computer_label_x = 0x0D86;
        static constexpr uint16_t player_label_x = 0x0D88;
        static constexpr uint16_t selection_screen = 0x1840;
        static constexpr uint16_t pair_screen = 0x1D00;          // WidgetScreen of the single fight's pair view
        static constexpr uint16_t manage_screen = 0x1906;        // WidgetScreen records
        static constexpr uint16_t editor_screen = 0x1AB4;
        static constexpr uint16_t attribute_screen = 0x1B4E;
        static constexpr uint16_t ranking_screen = 0x1BBE;       // WidgetScreen of the ranking list
        static constexpr uint16_t records_screen = 0x1DB2;
        static constexpr uint16_t attribute_labels = 0x0D3A;     // 3 texts, 10 bytes apart
        static constexpr uint16_t records_picture = 0xA8A8;      // far pointer: picture 0's first picture
        static constexpr uint16_t attribute_picture = 0xA8FA;    // far pointer: picture 2's first picture
        static constexpr uint16_t picture_3_items = 0x9972;      // far pointers the picture loader fills
        static constexpr uint16_t picture_6a = 0xC098;
        static constexpr uint16_t picture_6b = 0xC09C;
        static constexpr uint16_t editor_picture_1 = 0xD834;     // far pointers the picture loader fills
        static constexpr uint16_t editor_picture_7a = 0xC28A;
        static constexpr uint16_t editor_picture_7b = 0xC28E;
        static constexpr uint16_t picture_9a = 0xB782;
        static constexpr uint16_t picture_9b = 0xB786;
        static constexpr uint16_t picture_12_items = 0xD3E2;
        static constexpr uint16_t caption_shapes = 0xD5E6;       // 2 far pointers: the label pictures of side 0, side 1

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
        // The run-time library's class byte of each character 0 to 255.
        static constexpr uint16_t rtl_char_class = 0x8A0F;       // 256 bytes
        static constexpr uint16_t snd_channels = 0x9DFA;         // 24 records of 76 bytes
        static constexpr uint16_t cam_auto_zoom_on = 0xA8AC;
        static constexpr uint16_t flip_present = 0xA90C;
        static constexpr uint16_t seq_last_key = 0xAF0C;         // 24 bytes
        static constexpr uint16_t snd_voices = 0xCF90;           // 46-byte records
        static constexpr uint16_t effect_names = 0x0176;         // effect_name_table: 24 near pointers
        static constexpr uint16_t driver_error_msg = 0x0454;     // the start's stop when the driver fails
        static constexpr uint16_t effect_sequence_name = 0x047D; // base names of the sound data files
        static constexpr uint16_t effect_instrument_name = 0x0483;
        static constexpr uint16_t song_instrument_name = 0x0489;
        static constexpr uint16_t sample_archive_name = 0x048F;
        static constexpr uint16_t effect_sequences = 0x8DD6;     // far pointer: the effect sequence file
        static constexpr uint16_t bout_fight_sound_bank = 0x9988; // effect_instruments, far pointer
        static constexpr uint16_t sample_buffer = 0xA980;        // sample_bank, far pointer
        static constexpr uint16_t song_instruments = 0xCD80;     // music_instruments, far pointer
        static constexpr uint16_t effect_table = 0xD288;         // 24 far pointers: the prepared effects

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.
        static constexpr uint16_t divide_fault_cs = 0x687C;      // the last divide fault's CS:IP
        static constexpr uint16_t divide_fault_ip = 0x687E;
        static constexpr uint16_t exit_handlers = 0x6880;        // 10 far pointers and a terminator slot
        static constexpr uint16_t exit_table_full_msg = 0x68AC;
        static constexpr uint16_t hercules_crtc = 0x68D2;        // 6845 registers 0 to 11
        static constexpr uint16_t timer_saved_vector = 0x68DE;   // far pointer, offset then segment
        static constexpr uint16_t timer_count = 0x68E2;          // dword: every timer interrupt
        static constexpr uint16_t timer_game_ticks = 0x68E6;     // dword: every game tick
        static constexpr uint16_t timer_chain_limit = 0x68EA;    // byte
        static constexpr uint16_t timer_chain = 0x68EB;          // byte
        static constexpr uint16_t timer_chain_countdown = 0x68EC;
        static constexpr uint16_t timer_divider_reload = 0x68EE;
        static constexpr uint16_t timer_divider_left = 0x68F0;
        static constexpr uint16_t timer_pending_max = 0x68F2;
        static constexpr uint16_t timer_pending = 0x68F4;
        static constexpr uint16_t timer_busy = 0x68F6;           // byte
        static constexpr uint16_t timer_paused = 0x68F8;         // word; the timer tests its low byte
        static constexpr uint16_t timer_callbacks = 0x68FA;      // 5 far pointers and a terminator slot
        static constexpr uint16_t timer_callbacks_full_msg = 0x6916;
        static constexpr uint16_t hotkey_chars = 0x6944;         // 128 bytes: handler number by character
        static constexpr uint16_t hotkey_scans = 0x69C4;         // 133 bytes: handler number by scan code 00h-84h
        static constexpr uint16_t hotkey_busy = 0x6A4A;          // byte
        static constexpr uint16_t hotkey_slots = 0x6A4C;         // 64 far pointers, slot 1 first
        static constexpr uint16_t stick_keys_b = 0x6B4C;         // 16 key words by direction nibble
        static constexpr uint16_t stick_keys_a = 0x6B6C;
        static constexpr uint16_t stick_held_b = 0x6B8C;
        static constexpr uint16_t stick_held_a = 0x6B8E;
        static constexpr uint16_t stick_pending_b = 0x6B90;
        static constexpr uint16_t stick_pending_a = 0x6B92;
        static constexpr uint16_t stick_confirm_b = 0x6B94;      // byte
        static constexpr uint16_t stick_confirm_a = 0x6B95;      // byte
        static constexpr uint16_t stick_delay_b = 0x6B96;
        static constexpr uint16_t stick_stamp_b = 0x6B98;        // dword
        static constexpr uint16_t stick_delay_a = 0x6B9C;
        static constexpr uint16_t stick_stamp_a = 0x6B9E;        // dword
        static constexpr uint16_t control_keys_first = 0x6BA2;   // 10 scan codes
        static constexpr uint16_t control_keys_second = 0x6BAC;  // 10 scan codes
        static constexpr uint16_t nibble_table = 0x6BDC;         // 16 bytes
        static constexpr uint16_t joy_count_bx = 0x6BEC;
        static constexpr uint16_t joy_count_by = 0x6BEE;
        static constexpr uint16_t joy_axis_bx = 0x6BF0;          // axis records, 12 bytes each
        static constexpr uint16_t joy_axis_by = 0x6BFC;
        static constexpr uint16_t joy_scale_bx = 0x6C08;
        static constexpr uint16_t joy_scale_by = 0x6C0A;
        static constexpr uint16_t joy_count_ax = 0x6C0C;
        static constexpr uint16_t joy_count_ay = 0x6C0E;
        static constexpr uint16_t joy_port_image = 0x6C10;       // byte
        static constexpr uint16_t joy_state_a = 0x6C11;          // byte
        static constexpr uint16_t joy_state_b = 0x6C12;          // byte
        static constexpr uint16_t joy_axis_ax = 0x6C14;
        static constexpr uint16_t joy_axis_ay = 0x6C20;
        static constexpr uint16_t joy_scale_ax = 0x6C2C;
        static constexpr uint16_t joy_scale_ay = 0x6C2E;
        static constexpr uint16_t joy_axis_masks = 0x6C30;       // 4 bytes by stick mask
        static constexpr uint16_t kbd_saved_int09 = 0x6C44;      // far pointers: int 9, 16h, 23h
        static constexpr uint16_t kbd_saved_int16 = 0x6C48;
        static constexpr uint16_t kbd_saved_int23 = 0x6C4C;
        static constexpr uint16_t key_queue = 0x6C50;            // 64 key words
        static constexpr uint16_t key_queue_write = 0x6CD0;
        static constexpr uint16_t key_queue_read = 0x6CD2;
        static constexpr uint16_t key_queue_capacity = 0x6CD4;   // bytes
        static constexpr uint16_t key_queue_count = 0x6CD6;      // bytes
        static constexpr uint16_t key_last_make = 0x6CD8;
        static constexpr uint16_t key_prefix = 0x6CDA;
        static constexpr uint16_t key_table = 0x6CDC;            // 90 key-down bytes (KeyTable)
        static constexpr uint16_t key_chars_normal = 0x6D36;     // five 91-byte translation tables
        static constexpr uint16_t key_chars_shift = 0x6D91;
        static constexpr uint16_t key_restart_flag = 0x6DAF;     // bit 0: Ctrl+Alt+key is the warm restart
        static constexpr uint16_t key_chars_caps = 0x6DEC;
        static constexpr uint16_t key_chars_ctrl = 0x6E47;
        static constexpr uint16_t key_chars_alt = 0x6EA2;
        static constexpr uint16_t poll_hook = 0x6EFE;            // far pointer
        static constexpr uint16_t joy_enabled = 0x6F02;          // byte: bit 0 first stick, bit 1 second
        static constexpr uint16_t mono_scroll_top = 0x708A;      // byte
        static constexpr uint16_t mono_follow = 0x708B;          // byte
        static constexpr uint16_t mono_mark = 0x708E;
        static constexpr uint16_t mono_cursor = 0x7090;
        static constexpr uint16_t mono_return = 0x7092;          // far return address, offset then segment
        static constexpr uint16_t mono_buffer = 0x7096;          // 120 bytes
        static constexpr uint16_t mono_digits = 0x710E;          // 16 digit characters
        static constexpr uint16_t timer_deadline = 0x7162;       // dword
        static constexpr uint16_t isr_deadline = 0x884E;         // dword, written by timer_set_isr_deadline

        // Memory manager, file wrappers, resources and archives, file search.
        static constexpr uint16_t msg_surface_order = 0x7132;      // a buffer released out of order
        static constexpr uint16_t msg_file_missing = 0x68C2;     // each message with its arguments
        static constexpr uint16_t msg_load_failed = 0x6F04;      //   as the run-time printf takes them
        static constexpr uint16_t msg_packed_failed = 0x6F27;
        static constexpr uint16_t msg_entry_missing = 0x6F3E;
        static constexpr uint16_t msg_entry_missing2 = 0x6F64;
        static constexpr uint16_t msg_no_room = 0x6F8A;
        static constexpr uint16_t msg_no_descriptor = 0x6FC2;
        static constexpr uint16_t msg_grow_not_last = 0x7023;
        static constexpr uint16_t msg_grow_no_room = 0x7053;
        static constexpr uint16_t msg_save_failed = 0x7152;
        static constexpr uint16_t find_path = 0x799E;            // 100 bytes: directory part + name found
        static constexpr uint16_t find_name_ptr = 0x7A02;        // near pointer into find_path
        static constexpr uint16_t find_dta = 0x7A04;             // 43-byte disk transfer area of the search
        static constexpr uint16_t find_dta_name = 0x7A22;        // the found name, 13 bytes
        static constexpr uint16_t mem_arena_end = 0x7A84;        // first segment above the arena; 0 until taken
        static constexpr uint16_t mem_arena_start = 0x7A86;
        static constexpr uint16_t mem_high_water = 0x7A88;
        static constexpr uint16_t mem_base_segment = 0x7A8A;     // PSP (DOS 3 and later), else CS
        static constexpr uint16_t mem_data_segment = 0x7A8C;
        static constexpr uint16_t mem_table_first = 0x7F7A;      // near pointer: bottom sentinel
        static constexpr uint16_t mem_last_working = 0x7F7C;     // near pointer: newest block in use
        static constexpr uint16_t mem_cache_first = 0x7F7E;      // near pointer: lowest cached descriptor
        static constexpr uint16_t mem_table_last = 0x7F80;       // near pointer: top sentinel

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
        static constexpr uint16_t snd_song_header_name = 0x8852;     // the song header's entry name
        static constexpr uint16_t snd_driver_ptr = 0x8858;           // far pointer, offset then segment
        static constexpr uint16_t snd_voice_masks = 0x885C;          // one word per voice
        static constexpr uint16_t snd_paused = 0x887E;               // bytes; snd_music_hold
        static constexpr uint16_t snd_music_on = 0x887F;
        static constexpr uint16_t snd_music_playing = 0x8880;
        static constexpr uint16_t snd_effects_on = 0x8881;
        static constexpr uint16_t snd_midi_driver = 0x8882;
        static constexpr uint16_t snd_alt_files = 0x8883;
        static constexpr uint16_t snd_sysex_block = 0x8884;          // 4 bytes, the last the master volume
        static constexpr uint16_t snd_master_volume = 0x8887;
        static constexpr uint16_t snd_busy = 0x8888;                 // word
        static constexpr uint16_t snd_files_required = 0x888A;       // word
        static constexpr uint16_t snd_driver_prefix = 0x888C;        // empty text
        static constexpr uint16_t snd_driver_ext = 0x888D;
        static constexpr uint16_t snd_driver_error_msg = 0x8891;
        static constexpr uint16_t snd_midi_data_name = 0x88A6;
        static constexpr uint16_t snd_prefix_3 = 0x88AF;             // prefixes of the later name attempts
        static constexpr uint16_t snd_prefix_4 = 0x88B2;
        static constexpr uint16_t snd_prefix_5 = 0x88B5;
        static constexpr uint16_t snd_prefix_6 = 0x88B6;
        static constexpr uint16_t snd_song_ext_alt = 0x88B7;         // the four loaders' extensions and messages
        static constexpr uint16_t snd_song_ext = 0x88BB;
        static constexpr uint16_t snd_song_msg = 0x88BF;
        static constexpr uint16_t snd_data2_ext = 0x88D7;
        static constexpr uint16_t snd_data2_msg = 0x88DB;
        static constexpr uint16_t snd_bank_ext_alt = 0x88F4;
        static constexpr uint16_t snd_bank_ext = 0x88F8;
        static constexpr uint16_t snd_bank_msg = 0x88FC;
        static constexpr uint16_t snd_samples_ext = 0x8916;
        static constexpr uint16_t snd_samples_msg = 0x891A;
        static constexpr uint16_t snd_instr_table_name = 0x8935;
        static constexpr uint16_t snd_drum_names = 0x893A;           // 7 names, 5 bytes apart
        static constexpr uint16_t snd_track_table_name = 0x895D;
        static constexpr uint16_t seq_tick_guard = 0x8962;           // word
        static constexpr uint16_t snd_ext_separator = 0x8964;
        static constexpr uint16_t snd_pause_volumes = 0x97B8;        // 24 bytes each
        static constexpr uint16_t snd_effect_saved_volumes = 0x97D0;
        static constexpr uint16_t seq_data_buffer = 0x97E8;          // the E8h event's data block
        static constexpr uint16_t seq_next_event = 0x98EC;           // 12-byte event records
        static constexpr uint16_t seq_event = 0x98F8;
        static constexpr uint16_t seq_freq_event = 0x9904;
        static constexpr uint16_t snd_drum_instr_1 = 0x9956;         // far pointers
        static constexpr uint16_t snd_drum_instr_2 = 0x9C92;
        static constexpr uint16_t snd_drum_instr_3 = 0x9D60;
        static constexpr uint16_t snd_drum_instr_4 = 0xC2F2;
        static constexpr uint16_t snd_drum_instr_5 = 0xA8BC;
        static constexpr uint16_t snd_drum_instr_6 = 0x9A64;
        static constexpr uint16_t snd_drum_instr_7 = 0xA8F6;
        static constexpr uint16_t snd_name_buffer = 0x99D4;          // 128 bytes
        static constexpr uint16_t snd_driver_letters = 0x9A54;       // 3 bytes
        static constexpr uint16_t snd_music_channel_count = 0xA8A6;  // byte
        static constexpr uint16_t seq_channel_marks = 0xB404;        // 24 bytes
        static constexpr uint16_t seq_tempo_accum = 0xB72E;          // word
        static constexpr uint16_t seq_tempo_step = 0xC092;           // word
        static constexpr uint16_t snd_effects_volume = 0xCE02;       // byte
        static constexpr uint16_t snd_music_volume = 0xCE94;         // byte
        static constexpr uint16_t snd_voice_count = 0xCE9E;          // byte
        static constexpr uint16_t snd_effect_reserved = 0xD54A;      // 24 bytes

        // 3D math and scene set-up.
        // Static results of the vector helpers, the orientation and the facing test.
        static constexpr uint16_t vec_add_result = 0x8EB8;           // Vec3
        static constexpr uint16_t vec_sub_result = 0x8EBE;           // Vec3
        static constexpr uint16_t orient_result = 0x8EC4;            // Matrix3Q14
        static constexpr uint16_t far_vec_sub_result = 0x8ED6;       // Vec3
        static constexpr uint16_t vec_midpoint_result = 0x8EDC;      // Vec3
        static constexpr uint16_t midpoint2_result = 0x8EE2;         // two words x, y
        static constexpr uint16_t facing_scratch = 0x909C;           // six words
        // The direction cells: C1, S1, C2, S2 as 32-bit values, the table, the normal.
        static constexpr uint16_t cell_tilt_cos_upper = 0x9548;
        static constexpr uint16_t cell_tilt_sin_upper = 0x954C;
        static constexpr uint16_t cell_tilt_cos_lower = 0x9550;
        static constexpr uint16_t cell_tilt_sin_lower = 0x9554;
        static constexpr uint16_t cell_direction_table = 0x9558;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x9798;       // Vec3
        static constexpr uint16_t view_clip_masks = 0x1EFC;          // 16 words: a view cell's mask bit
        // The camera and its matrices.
        static constexpr uint16_t camera_position = 0xA90E;          // Vec3
        static constexpr uint16_t camera_view_position = 0xD566;     // Vec3
        static constexpr uint16_t cam_heading = 0xD580;
        static constexpr uint16_t cam_pitch = 0xAE2C;
        static constexpr uint16_t cam_turned = 0xB428;
        static constexpr uint16_t view_matrix = 0x99C0;              // Matrix3Q14, world to camera
        static constexpr uint16_t view_yaw_matrix = 0x9DE8;          // Matrix3Q14
        static constexpr uint16_t view_pitch_matrix = 0xD60C;        // Matrix3Q14
        static constexpr uint16_t near_depth = 0x1EFA;               // word
        static constexpr uint16_t background_points = 0x5908;        // 28 Vec3
        static constexpr uint16_t draw3d_ring_view_points = 0xA7F0;  // Vec3 list, 28 from a view reset
        static constexpr uint16_t draw3d_ring_screen_points = 0x9D68;  // ScreenPoint list
        static constexpr uint16_t projection_scale = 0xCD94;         // view angles
        static constexpr uint16_t projection_scale_vertical = 0xCDFE;
        static constexpr uint16_t view_dirty = 0xD62C;
        // The views from a boxer (cameras 16 and 17) and the heads' angles.
        static constexpr uint16_t head_tracking = 0xB768;  // word: camera 16 or 17 current
        static constexpr uint16_t view_from_player = 0xA94E;
        static constexpr uint16_t view_from_opponent = 0xA98A;
        static constexpr uint16_t eye_boxer_move = 0xA918;
        static constexpr uint16_t head_rest_pitch = 0xA8A4;
        static constexpr uint16_t head_rest_heading = 0xA8B6;
        static constexpr uint16_t player_head_pitch = 0xAC1C;
        static constexpr uint16_t player_head_heading = 0xAC22;
        static constexpr uint16_t opponent_head_pitch = 0xAD4E;
        static constexpr uint16_t opponent_head_heading = 0xAE2A;
        // Each figure's view: its record, flags, matrices, points and head.
        static constexpr uint16_t player_figure = 0x9BEE;            // FigureRecord
        static constexpr uint16_t opponent_figure = 0x9CC8;
        static constexpr uint16_t player_figure_off = 0xCF8E;
        static constexpr uint16_t opponent_figure_off = 0xCF10;
        static constexpr uint16_t player_heading_changed = 0xAD34;
        static constexpr uint16_t opponent_heading_changed = 0xAD48;
        static constexpr uint16_t player_figure_moved = 0xC39A;
        static constexpr uint16_t opponent_figure_moved = 0xCC70;
        static constexpr uint16_t player_view_heading = 0xD402;
        static constexpr uint16_t opponent_view_heading = 0xD4C8;
        static constexpr uint16_t player_heading_matrix = 0xAD50;    // Matrix3Q14, work
        static constexpr uint16_t opponent_heading_matrix = 0xB12C;
        static constexpr uint16_t player_figure_matrix = 0xD56C;     // Matrix3Q14
        static constexpr uint16_t opponent_figure_matrix = 0xD5C6;
        static constexpr uint16_t player_view_origin = 0xAD2E;       // Vec3
        static constexpr uint16_t opponent_view_origin = 0xAD42;
        static constexpr uint16_t draw3d_player_view_joints = 0xC2F6;    // 24 Vec3
        static constexpr uint16_t draw3d_opponent_view_joints = 0xCCF0;
        static constexpr uint16_t player_screen_points = 0xC292;     // 24 screen points
        static constexpr uint16_t opponent_screen_points = 0xCC7E;
        static constexpr uint16_t player_head_centre = 0x995A;       // Vec3
        static constexpr uint16_t opponent_head_centre = 0x9968;
        static constexpr uint16_t player_head_bearing = 0xCE00;
        static constexpr uint16_t opponent_head_bearing = 0xCE28;
        static constexpr uint16_t player_head_elevation = 0xCE2A;
        static constexpr uint16_t opponent_head_elevation = 0xCE2C;
        static constexpr uint16_t player_head_in_view = 0xD83E;
        static constexpr uint16_t opponent_head_in_view = 0xD846;
        static constexpr uint16_t player_depth_19_20 = 0xA90A;       // mean depths of two camera points
        static constexpr uint16_t opponent_depth_19_20 = 0xA914;
        static constexpr uint16_t player_depth_15_16 = 0xA988;
        static constexpr uint16_t opponent_depth_15_16 = 0xA98C;
        static constexpr uint16_t player_depth_19_18 = 0xD606;
        static constexpr uint16_t opponent_depth_19_18 = 0xD61E;
        static constexpr uint16_t player_depth_15_14 = 0xD83C;
        static constexpr uint16_t opponent_depth_15_14 = 0xD844;
        static constexpr uint16_t head_base_matrix = 0xCCDE;         // Matrix3Q14
        static constexpr uint16_t head_base_matrix_mirrored = 0xC386;
        static constexpr uint16_t player_head_mirrored = 0xB554;     // a word per boxer: 0 the first base
        static constexpr uint16_t opponent_head_mirrored = 0xB556;
        static constexpr uint16_t player_head_object = 0xB7C2;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xC39C;
        static constexpr uint16_t player_head_view_points = 0xB25C;  // up to 70 Vec3
        static constexpr uint16_t opponent_head_view_points = 0xB558;
        static constexpr uint16_t player_head_screen_points = 0xB13E;  // up to 70 screen points
        static constexpr uint16_t opponent_head_screen_points = 0xB438;
        // Models: 17 far pointers, then 16 words each by model.
        static constexpr uint16_t model_table = 0xCF38;
        static constexpr uint16_t model_frame_tables = 0x5F3E;
        static constexpr uint16_t model_face_tables = 0x5F5E;
        static constexpr uint16_t model_vertex_counts = 0x5F7E;
        static constexpr uint16_t model_face_counts = 0x5F9E;
        static constexpr uint16_t model_names = 0x6062;
        static constexpr uint16_t face_patterns_on = 0x680E;         // word: colour_remap, the faces recoloured
        // The preview figures' set-up records, scale and colour words.
        static constexpr uint16_t profiles = 0x5E0C;                 // 102 bytes a side; the scale's words at +16h
        static constexpr uint16_t figure_param_table = 0x683A;       // colour words by colour number
        static constexpr uint16_t player_dimensions[10] = {0xD4FE, 0x9D64, 0xAB06, 0xD8A4, 0xD3C2,
                                                           0xA8C0, 0x998E, 0xD608, 0x99D2, 0xD624};
        static constexpr uint16_t opponent_dimensions[10] = {0xD502, 0x9D66, 0xAB0C, 0xD8A8, 0xD3DE,
                                                             0xA8F2, 0x9990, 0xD626, 0x9A62, 0xD62A};
        static constexpr uint16_t player_params[3] = {0xCF8C, 0xD3BC, 0xA92E};
        static constexpr uint16_t opponent_params[3] = {0xD270, 0xD3BE, 0xA93C};
        // Detail level and its words.
        static constexpr uint16_t head_detail = 0x5F36;              // detail_parts
        static constexpr uint16_t draw3d_trunk_style = 0x5F38;       // detail_view
        static constexpr uint16_t object_detail = 0x5F3A;            // detail_shadow
        static constexpr uint16_t draw3d_toe_discs = 0x5F3C;         // detail_sizes, the detail switch
        static constexpr uint16_t draw3d_body_detail = 0xAF26;       // detail_figure
        static constexpr uint16_t draw3d_shoulders_off = 0xCF2E;     // detail_figure_flag
        static constexpr uint16_t detail_level = 0x9966;             // 0..6
        static constexpr uint16_t screen_redraw = 0x998C;            // frame_dirty
        static constexpr uint16_t draw3d_dirty_object = 0xCF36;      // the dirty slot the head grows
        static constexpr uint16_t auto_detail = 0xA51E;
        static constexpr uint16_t frame_time_total = 0x90A8;
        static constexpr uint16_t frame_time_clock = 0x90AA;         // dword
        static constexpr uint16_t frame_times = 0x90AE;              // five words
        static constexpr uint16_t frame_time_index = 0x90B8;
        static constexpr uint16_t fight_clock = 0xD592;              // dword
        // The camera slots and the figure words set at start-up.
        static constexpr uint16_t camera_mode = 0xB78C;
        static constexpr uint16_t camera_slots = 0x6082;             // CameraSlot records of 26 bytes
        static constexpr uint16_t current_camera = 0xC398;
        static constexpr uint16_t figure_words_init = 0x6854;        // words: player's, opponent's
        static constexpr uint16_t player_figure_words = 0xAE2E;
        static constexpr uint16_t player_figure_words_b = 0xB256;
        static constexpr uint16_t opponent_figure_words = 0xAF06;
        static constexpr uint16_t opponent_figure_words_b = 0xB400;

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
        static constexpr uint16_t gfx_context_segment = 0x8CC4;  // the renderer's code segment, for its DrawContext
        static constexpr uint16_t mod_back_buffer = 0x9BE8;      // far pointer: the small modules' own surface
        static constexpr uint16_t box_message_line1 = 0x72E6;    // texts of the message boxes
        static constexpr uint16_t box_message_line2 = 0x72F8;
        static constexpr uint16_t box_pause_text = 0x8392;
        static constexpr uint16_t box_key_text = 0x83A4;
        static constexpr uint16_t block_page_header = 0x724C;    // formats and heading of the block page
        static constexpr uint16_t block_page_heading = 0x7267;
        static constexpr uint16_t block_page_gap = 0x728E;
        static constexpr uint16_t block_page_line = 0x72B2;
        static constexpr uint16_t mem_block_table = 0x7A8E;      // 70 descriptors of 18 bytes
        static constexpr uint16_t mod_colour_map = 0x83EA;       // 16 bytes: the shape module's colour map
        static constexpr uint16_t mod_ext_table = 0x83DE;        // near pointers to extension texts, to an empty one
        static constexpr uint16_t mod_ext_columns = 0x83FA;      // texts of the shape module: extensions
        static constexpr uint16_t mod_columns_scratch_name = 0x83FF;  //   and the names of its blocks
        static constexpr uint16_t mod_ext_packed = 0x8406;
        static constexpr uint16_t mod_ext_packed_expand = 0x840B;
        static constexpr uint16_t mod_convert_scratch_name = 0x8410;
        static constexpr uint16_t mod_ext_raw_expand = 0x8417;
        static constexpr uint16_t mod_colour_entry_name = 0x841C;  // 4 characters
        static constexpr uint16_t mod_dither_entry_name = 0x8421;  // 4 characters: the colour patterns' source
        static constexpr uint16_t shape_extension_list = 0x71FE;  // near pointers to the extensions a bare name tries
        static constexpr uint16_t shape_ext_rows256 = 0x720E;      // texts of the shape file loader: its six extensions
        static constexpr uint16_t shape_rows256_work_name = 0x7213; //   and the names of its temporary blocks
        static constexpr uint16_t shape_ext_packed256 = 0x721A;
        static constexpr uint16_t shape_ext_raw256 = 0x721F;
        static constexpr uint16_t shape_ext_table16 = 0x7224;
        static constexpr uint16_t shape_table16_scratch_name = 0x7229;
        static constexpr uint16_t shape_ext_rows16 = 0x7230;
        static constexpr uint16_t shape_rows16_work_name = 0x7235;
        static constexpr uint16_t shape_ext_raw16 = 0x723D;
        static constexpr uint16_t shape_map16_entry_name = 0x7242;  // 4 characters: a 16-colour archive's colour map
        static constexpr uint16_t shape_map256_entry_name = 0x7247; // 4 characters: a 256-colour archive's

        // Main module: title sequence, text printing, sound requests, status panel, utilities.
        // Title sequence: bitmaps (far pointers) of pictures 11, 8 and 10, the text pages.
        static constexpr uint16_t title_bitmap = 0xB72A;            // run-length bitmap
        static constexpr uint16_t frame_background = 0x9994;
        static constexpr uint16_t frame_overlay_a = 0x9998;
        static constexpr uint16_t frame_overlay_b = 0x999C;
        static constexpr uint16_t frame_last = 0x99A0;
        static constexpr uint16_t page_background_a = 0xAD36;
        static constexpr uint16_t page_background_b = 0xAD3A;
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
        static constexpr uint16_t song_entry = 0x8DD2;              // far pointer
        static constexpr uint16_t effect_handle = 0x8DDA;
        static constexpr uint16_t pre_fight_effect_file_name = 0x9946;  // the bout's sample file name
        static constexpr uint16_t phase_still = 0x9DE4;             // non-zero outside a contest
        static constexpr uint16_t sample_bank = 0xA98E;             // file in the effect buffer, 0 to 3
        static constexpr uint16_t replay_searching = 0xCDF6;
        static constexpr uint16_t effect_buffer = 0xCF12;           // far pointer
        static constexpr uint16_t announcement_effect = 0xD284;     // far pointer: effect 99
        static constexpr uint16_t countdown_active = 0xD59E;        // a knockdown count runs
        static constexpr uint16_t count = 0xD5A2;                   // the count's number
        // Statistics panel: values shown, the cache of values drawn, colours, gauge.
        static constexpr uint16_t gauge_left = 0x01CC;              // marker x positions
        static constexpr uint16_t gauge_right = 0x01CE;
        static constexpr uint16_t gauge_bar_width = 0x01D0;         // middle bar drawn last
        static constexpr uint16_t gauge_bar_x = 0x01D2;
        static constexpr uint16_t ui_caret_colour = 0x676E;         // colour word: the caret, the gauge's rails
        static constexpr uint16_t bar_colour_endurance = 0x6772;    // colour word; also the round number
        static constexpr uint16_t bout_colour_player = 0x6774;
        static constexpr uint16_t bout_colour_opponent = 0x6776;
        static constexpr uint16_t opponent_highlight_colour = 0x6778;  // colour word: the gauge's middle bar
        static constexpr uint16_t options_value_background = 0x678E;   // colour word: bars of 10 to 24 pixels
        static constexpr uint16_t bar_colour_short = 0x6790;
        static constexpr uint16_t bar_colour_alt = 0x679A;          // every bar's colour while alt_colour_mode
        static constexpr uint16_t alt_colour_mode = 0x680A;
        static constexpr uint16_t panel_player_health = 0x8DDC;
        static constexpr uint16_t panel_opponent_health = 0x8DDE;
        static constexpr uint16_t panel_player_stamina = 0x8DE0;
        static constexpr uint16_t panel_round = 0x8DE2;
        static constexpr uint16_t panel_opponent_stamina = 0x8DE4;
        static constexpr uint16_t panel_player_endurance = 0x8DE6;
        static constexpr uint16_t panel_opponent_endurance = 0x8DE8;
        static constexpr uint16_t round_counter = 0x9992;
        static constexpr uint16_t player_stamina = 0xCC76;
        static constexpr uint16_t opponent_stamina = 0xCC78;
        static constexpr uint16_t boxer_distance = 0xD5E4;
        static constexpr uint16_t gauge_marker_left = 0xD5FE;       // far pointers to bitmaps
        static constexpr uint16_t gauge_marker_right = 0xD602;
        static constexpr uint16_t player_health = 0xD620;
        static constexpr uint16_t opponent_health = 0xD622;
        static constexpr uint16_t player_endurance = 0xD890;
        static constexpr uint16_t opponent_endurance = 0xD892;
        // Utilities.
        static constexpr uint16_t calibrate_odd_count = 0x046C;     // byte
        static constexpr uint16_t mouse_present = 0xA8B0;
        static constexpr uint16_t ui_control_word = 0xB78E;         // ui_control_bits: the control bits last read
        static constexpr uint16_t mouse_buttons = 0xD3DC;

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
        static constexpr uint16_t ui_focus_colour = 0x6780;
        static constexpr uint16_t ui_stipple_colour = 0x6782;
        static constexpr uint16_t ui_track_inner_colour = 0x6784;
        static constexpr uint16_t ui_track_outer_colour = 0x6788;
        static constexpr uint16_t ui_outline_colour = 0x678C;
        static constexpr uint16_t mouse_in_use = 0x7084;
        static constexpr uint16_t mouse_x_shift = 0x7086;         // driver x = screen x << this
        static constexpr uint16_t ui_fire_held = 0x8E7C;
        static constexpr uint16_t ui_step_stamp = 0x8E7E;
        static constexpr uint16_t ui_edit_length = 0x8E80;
        static constexpr uint16_t ui_step_size = 0x8E82;
        static constexpr uint16_t ui_pass_stamp = 0x8E84;
        static constexpr uint16_t ui_choice_state = 0x8E86;
        static constexpr uint16_t ui_focus_held = 0x8E88;
        static constexpr uint16_t ui_edit_width = 0x8E8A;
        static constexpr uint16_t ui_focus_stamp = 0x8E8C;
        static constexpr uint16_t ui_edit_buffer = 0x8E8E;        // 30 bytes
        static constexpr uint16_t ui_edit_max = 0x8EAC;
        static constexpr uint16_t ui_accel_stamp = 0x8EAE;
        static constexpr uint16_t ui_edit_x = 0x8EB0;
        static constexpr uint16_t ui_edit_y = 0x8EB2;
        static constexpr uint16_t mouse_save_under = 0x8EB4;      // far pointer to a DrawContext
        static constexpr uint16_t ui_direction = 0x9C86;
        static constexpr uint16_t ui_rect_x0 = 0x9C88;
        static constexpr uint16_t ui_rect_y0 = 0x9C8C;
        static constexpr uint16_t ui_rect_x1 = 0x9C8E;
        static constexpr uint16_t ui_rect_y1 = 0x9C90;
        static constexpr uint16_t ui_key = 0xA8BA;
        static constexpr uint16_t mouse_regs = 0xA940;            // int86 record: AX BX CX DX SI DI carry
        static constexpr uint16_t mouse_x = 0xB6FC;
        static constexpr uint16_t mouse_y = 0xB76A;
        static constexpr uint16_t ui_last_focus = 0xD57E;
        static constexpr uint16_t tick_stamp = 0xD5DA;            // advanced once per control poll
        static constexpr uint16_t mouse_image = 0xD5EE;           // far pointer: the pointer's image (OR)
        static constexpr uint16_t mouse_mask = 0xD5F2;            // far pointer: the pointer's mask (AND)
        static constexpr uint16_t knob_image = 0xD5F6;            // far pointer: the slider knob's image (OR)
        static constexpr uint16_t knob_mask = 0xD5FA;             // far pointer: the slider knob's mask (AND)
        static constexpr uint16_t mouse_mode = 0xD830;            // 1 while the pointer drives the focus
        static constexpr uint16_t mouse_drawn_x = 0xD894;
        static constexpr uint16_t mouse_drawn_y = 0xD8A6;

        // Small game modules.

        // Screen buffers and update list, scene composition, figures, ring, arena, crowd.
        static constexpr uint16_t view_x = 0x9962;
        static constexpr uint16_t view_y = 0x9980;
        static constexpr uint16_t view_width = 0xAF28;
        static constexpr uint16_t view_height = 0xD5DE;
        static constexpr uint16_t view_right = 0x996E;               // exclusive
        static constexpr uint16_t view_bottom = 0x9986;              // exclusive
        static constexpr uint16_t view_rect = 0x99A8;                // Rect: x0, y0, x1, y1
        static constexpr uint16_t view_aspect = 0xA91C;              // Q14
        static constexpr uint16_t view_geometry_changed = 0xD544;    // set when the view position or size is set
        static constexpr uint16_t buffer_parity = 0xA8FE;            // the page, 0 or 1
        static constexpr uint16_t full_redraw = 0xD840;              // 2 words by buffer_parity
        static constexpr uint16_t objects_redraw = 0x99B0;           // 2 words by buffer_parity
        static constexpr uint16_t frame_dirty = 0xA8C2;
        static constexpr uint16_t current_offscreen_buffer = 0xCC6C; // far pointer to a DrawContext
        static constexpr uint16_t present_rect = 0x675C;             // Rect
        static constexpr uint16_t align_shift = 0x6876;              // low byte: the byte grid's shift
        static constexpr uint16_t update_list = 0x9A68;              // 48 Rects
        static constexpr uint16_t update_list_end = 0xD628;          // near pointer
        static constexpr uint16_t update_count = 0xD62E;
        static constexpr uint16_t align_target = 0xA902;             // near pointer to a Rect
        static constexpr uint16_t object_count = 0xD3E0;
        static constexpr uint16_t objects_active = 0xB12A;
        static constexpr uint16_t object_static = 0xB730;            // 24 words
        static constexpr uint16_t rect_set_toggle = 0xA900;
        static constexpr uint16_t cur_object_rects = 0xA8AE;         // near pointers to the sets in use
        static constexpr uint16_t cur_object_flags = 0xB70A;
        static constexpr uint16_t old_object_rects = 0xB764;
        static constexpr uint16_t old_object_flags = 0xD888;
        static constexpr uint16_t object_rects_0a = 0xD2FC;          // 24 Rects each, 24 flag words each
        static constexpr uint16_t object_flags_0a = 0xD4CA;
        static constexpr uint16_t object_rects_0b = 0xD404;
        static constexpr uint16_t object_flags_0b = 0xD504;
        static constexpr uint16_t object_rects_1a = 0xAC42;
        static constexpr uint16_t object_flags_1a = 0xCEA8;
        static constexpr uint16_t object_rects_1b = 0xAD6A;
        static constexpr uint16_t object_flags_1b = 0xCEDA;
        static constexpr uint16_t dirty_union = 0xD2F4;              // Rect
        static constexpr uint16_t dirty_union_valid = 0xAF24;
        static constexpr uint16_t outline_updates = 0xCED8;          // initial data
        static constexpr uint16_t outline_objects = 0xD5DC;          // initial data
        static constexpr uint16_t draw3d_near_depth = 0x5846;        // signed word
        static constexpr uint16_t draw3d_item_count = 0xD500;
        static constexpr uint16_t draw3d_item_list = 0xA93E;         // near pointer
        static constexpr uint16_t draw3d_draw_keys = 0xD3C4;         // 12 words
        static constexpr uint16_t draw3d_player_item_base = 0x9970;
        static constexpr uint16_t draw3d_opponent_item_base = 0x997A;
        static constexpr uint16_t draw3d_joint_widths = 0x8EE6;      // 18 pairs of words
        static constexpr uint16_t object_width = 0xD2EC;             // pair: the attached objects' widths
        static constexpr uint16_t draw3d_sprite_layers = 0xD5E0;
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
        static constexpr uint16_t colour_q_opponent = 0x6856;
        static constexpr uint16_t colour_q_layered = 0x685A;
        static constexpr uint16_t boxers_in_scene = 0xD60A;
        static constexpr uint16_t colour_background = 0x6812;        // the view's clear colour
        static constexpr uint16_t round_caption_flag = 0xA51C;       // word: frames end with the scene overlay
        static constexpr uint16_t count_hold_off = 0xD3C0;
        static constexpr uint16_t bout_grid_mode = 0xD5D8;           // word: 0 the picture count, else the text count
        static constexpr uint16_t draw3d_count_digits = 0xACFA;      // far pointers
        static constexpr uint16_t draw3d_count_box = 0xAD2A;         // far pointer
        static constexpr uint16_t scene_sprites = 0xB772;            // four far pointers
        static constexpr uint16_t cam_moved = 0xCE2E;                // word: cleared after each composed frame
        static constexpr uint16_t player_status = 0xC0AE;
        static constexpr uint16_t opponent_status = 0xC1A2;
        static constexpr uint16_t player_turn = 0xA520;              // a word per boxer: the move shown
        static constexpr uint16_t opponent_turn = 0xA522;
        static constexpr uint16_t size_object_player = 0xAD3E;       // dwords: a part's size over distance
        static constexpr uint16_t size_object_opponent = 0xAD4A;
        static constexpr uint16_t size_object_fixed = 0x997C;
        static constexpr uint16_t size_toe_player = 0xCF84;
        static constexpr uint16_t size_toe_opponent = 0xCF88;
        static constexpr uint16_t size_base_player = 0x99B6;
        static constexpr uint16_t size_base_opponent = 0x99BC;
        static constexpr uint16_t size_thigh_player = 0xAE30;
        static constexpr uint16_t size_thigh_opponent = 0xAF08;
        static constexpr uint16_t size_ankle_player = 0xD4C4;
        static constexpr uint16_t size_ankle_opponent = 0xD4FA;
        static constexpr uint16_t size_knee_player = 0xAC18;
        static constexpr uint16_t size_knee_opponent = 0xAC1E;
        static constexpr uint16_t size_arm_player = 0xCE30;
        static constexpr uint16_t size_arm_opponent = 0xCE96;
        static constexpr uint16_t size_hand_player = 0xB706;
        static constexpr uint16_t size_hand_opponent = 0xB70C;
        static constexpr uint16_t draw3d_leg1_object = 0xD546;       // pairs: player's, opponent's
        static constexpr uint16_t draw3d_leg0_object = 0xD588;
        static constexpr uint16_t draw3d_attached_object = 0xA984;
        static constexpr uint16_t draw3d_extra_view_joints = 0xA8C4; // near pointers
        static constexpr uint16_t draw3d_extra_screen_joints = 0xCC7C;
        static constexpr uint16_t draw3d_extra_width = 0x9940;
        static constexpr uint16_t draw3d_foot_colour = 0x6852;       // the last segment's colour
        static constexpr uint16_t draw3d_ring_far_sides = 0x5848;    // [zone x][zone z][side]
        static constexpr uint16_t draw3d_ring_outline_edges = 0x5890;
        static constexpr uint16_t draw3d_ring_top_face = 0x58A0;
        static constexpr uint16_t draw3d_ring_side_faces = 0x58A8;
        static constexpr uint16_t draw3d_rope_pairs = 0x5A4C;
        static constexpr uint16_t draw3d_post_points = 0x5A54;
        static constexpr uint16_t draw3d_rope_colours = 0x684A;
        static constexpr uint16_t draw3d_ring_top_colour = 0x685E;
        static constexpr uint16_t draw3d_ring_side_colour = 0x6868;
        static constexpr uint16_t draw3d_post_colours = 0x686E;
        static constexpr uint16_t draw3d_post_width_scale = 0xB258;  // dword
        static constexpr uint16_t cam_zone_x = 0xB552;
        static constexpr uint16_t cam_zone_z = 0xB766;
        static constexpr uint16_t draw3d_portrait_camera = 0x1EF4;   // Vec3
        static constexpr uint16_t arena_side_x = 0x625E;
        static constexpr uint16_t arena_side_z = 0x6266;
        static constexpr uint16_t arena_side_order = 0x9516;
        static constexpr uint16_t arena_side_from_back = 0x951E;
        static constexpr uint16_t arena_side_sweep = 0x952E;
        static constexpr uint16_t arena_side_heading = 0x9536;
        static constexpr uint16_t arena_line_colour = 0x6836;
        static constexpr uint16_t arena_crowd_colours = 0x6814;
        static constexpr uint16_t arena_crowd_colour_count = 0x6834;
        static constexpr uint16_t crowd_models = 0xB41E;             // far pointer of model 0; the others below
        static constexpr uint16_t crowd_model_1 = 0xB424;
        static constexpr uint16_t crowd_model_2 = 0xB42A;
        static constexpr uint16_t crowd_model_3 = 0xB430;
        static constexpr uint16_t crowd_model_4 = 0xB434;
        static constexpr uint16_t crowd_lowest_detail = 0x9960;
        static constexpr uint16_t trunk_colour_player = player_params[0];
        static constexpr uint16_t trunk_colour_opponent = opponent_params[0];
        static constexpr uint16_t colour_p_player = player_params[1];
        static constexpr uint16_t colour_p_opponent = opponent_params[1];
        static constexpr uint16_t object_param_player = player_params[2];
        static constexpr uint16_t object_param_opponent = opponent_params[2];

        // Fight simulation.
        // The words the fight reads of other areas: presentation, panel, view, options.
        static constexpr uint16_t fade_active = 0x99BA;
        static constexpr uint16_t fade_countdown = 0xCEA4;
        static constexpr uint16_t joystick_in_use = 0x08DA;
        static constexpr uint16_t round_time_limit = 0x5ED8;       // dword
        static constexpr uint16_t rounds_per_bout = 0x5EDC; // word
        // Commands, streams, snapshots, boxers, statistics, the computer opponent.
        static constexpr uint16_t control_selectors = 0x08D6;      // two words: 1, 2 sticks, 3, 4 keys, 5 computer
        static constexpr uint16_t control_selector_1 = 0x08D8;     // the opponent's word of control_selectors
        static constexpr uint16_t computer_flags = 0xD89A;         // two words
        static constexpr uint16_t live_commands = 0x90DE;          // two bytes
        static constexpr uint16_t stream_bases = 0x94D4;           // two far pointers
        static constexpr uint16_t stream_ends = 0x94DC;            // two far pointers: next write
        static constexpr uint16_t stream_counts = 0x9420;          // two words
        static constexpr uint16_t demo_flag = 0xA916;
        static constexpr uint16_t no_human_flag = 0xD84A;  // word: 1 when both boxers are computer-driven
        static constexpr uint16_t human_control = 0x623C;  // word: 0 when both boxers are computer-driven
        static constexpr uint16_t replay_flag = 0xCF2C;
        static constexpr uint16_t recording_flag = 0x6240;
        static constexpr uint16_t saved_recording_flag = 0x94E4;
        static constexpr uint16_t stream_capacity = 0x94D2;
        static constexpr uint16_t command_period = 0x623A;
        static constexpr uint16_t time_step = 0x6238;
        static constexpr uint16_t sample_countdown = 0xB550;
        static constexpr uint16_t pending_ticks = 0xD586;  // word; also the frame's resync word
        static constexpr uint16_t clock_hold = 0x6234;     // word: non-zero holds the fight clock
        static constexpr uint16_t poll_busy = 0x625C;
        static constexpr uint16_t command_cursors = 0x9366;        // two 8-byte cursors
        static constexpr uint16_t block_count = 0x90DC;
        static constexpr uint16_t block_sizes = 0x94E6;            // ten words
        static constexpr uint16_t block_pointers = 0x94FA;         // ten words
        static constexpr uint16_t snapshot_ring = 0x937A;          // far pointer
        static constexpr uint16_t record_span = 0x942A;            // dword
        static constexpr uint16_t slot_index = 0x9360;
        static constexpr uint16_t slot_countdown = 0xAB08;         // dword
        static constexpr uint16_t record_end = 0xCD90;             // dword
        static constexpr uint16_t frame_ticks = 0xD882;
        static constexpr uint16_t slot_cursors = 0x90E0;           // 40 x 16 bytes
        static constexpr uint16_t slot_clocks = 0x9380;            // 40 dwords
        static constexpr uint16_t slot_countdowns = 0x9432;        // 40 dwords
        static constexpr uint16_t saved_sample_countdown = 0x9428;
        static constexpr uint16_t recorded_length = 0x942E;        // dword
        static constexpr uint16_t saved_pending_ticks = 0x9378;
        static constexpr uint16_t saved_slot_index = 0x90DA;
        static constexpr uint16_t saved_demo_flag = 0x9514;
        static constexpr uint16_t player_boxer = 0xC0A2;           // BoxerRecord, 244 bytes each
        static constexpr uint16_t opponent_boxer = 0xC196;
        static constexpr uint16_t player_stats = 0xAB18;           // BoxerFightStats, 116 bytes each
        static constexpr uint16_t opponent_stats = 0xAB8C;
        static constexpr uint16_t player_frame_wanted = 0xB7C6;
        static constexpr uint16_t opponent_frame_wanted = 0xC3A0;
        static constexpr uint16_t blend_weight = 0xAAA4;
        static constexpr uint16_t base_layer_off = 0x9DE0;
        static constexpr uint16_t sway_layer_off = 0xA992;
        static constexpr uint16_t wobble_layer_off = 0xD2F2;
        static constexpr uint16_t motion_layer_off = 0xCF30;
        static constexpr uint16_t slot_layers_off = 0x99B4;
        static constexpr uint16_t pose_result = 0x908A;            // Vec3
        static constexpr uint16_t pose_scale_x = 0xD832;
        static constexpr uint16_t pose_scale_y = 0xD884;
        static constexpr uint16_t pose_scale_z = 0xD89E;
        static constexpr uint16_t last_blow_time = 0xD596;         // dword
        static constexpr uint16_t warning_stage = 0xD5A4;
        static constexpr uint16_t player_judges = 0xB76E;
        static constexpr uint16_t opponent_judges = 0xB770;
        static constexpr uint16_t fight_clock_released = 0xD400;
        static constexpr uint16_t phase8_mode = 0xCC7A;
        static constexpr uint16_t ai_punch_hold = 0x9094;          // two bytes
        static constexpr uint16_t ai_last_command = 0x9096;        // two bytes
        static constexpr uint16_t ai_decision_counter = 0x9098;    // two words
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
        static constexpr uint16_t base_layer = 0x9076;
        static constexpr uint16_t base_frames = 0x8F9C;
        static constexpr uint16_t sway_layer = 0x8F7C;
        static constexpr uint16_t sway_frames = 0x9000;
        static constexpr uint16_t sway_centre = 0x9074;
        static constexpr uint16_t wobble_layer = 0x9008;
        static constexpr uint16_t wobble_frames = 0x8F30;
        static constexpr uint16_t wobble_centre = 0x8FA0;
        static constexpr uint16_t motion_layer = 0x9038;
        static constexpr uint16_t motion_frames = 0x8F46;
        static constexpr uint16_t motion_scale = 0x8F3C;
        static constexpr uint16_t side_plus_layer = 0x9060;
        static constexpr uint16_t side_plus_frames = 0x8F78;
        static constexpr uint16_t side_plus_scale = 0x8F44;
        static constexpr uint16_t side_minus_layer = 0x904C;
        static constexpr uint16_t side_minus_frames = 0x8F72;
        static constexpr uint16_t side_minus_scale = 0x8F3E;
        static constexpr uint16_t depth_layer = 0x9024;
        static constexpr uint16_t depth_frames = 0x8F40;
        static constexpr uint16_t depth_scale = 0x8F3A;
        static constexpr uint16_t largest_sway = 0x8F2E;
        static constexpr uint16_t largest_wobble = 0x8FA6;
        static constexpr uint16_t largest_condition = 0x8F94; // word; also the count of reaction records
        static constexpr uint16_t reach_base_table = 0x8F4A;       // words by condition level
        static constexpr uint16_t reach_right_table = 0x8FA8;
        static constexpr uint16_t reach_left_table = 0x8FD0;
        // Each layer record's descriptor (4000h, 23, the format byte) that the fight data's loading writes.
        static constexpr uint16_t base_descriptor = 0x907E;
        static constexpr uint16_t sway_descriptor = 0x8F84;
        static constexpr uint16_t wobble_descriptor = 0x9010;
        static constexpr uint16_t motion_descriptor = 0x9040;
        static constexpr uint16_t side_plus_descriptor = 0x9068;
        static constexpr uint16_t side_minus_descriptor = 0x9054;
        static constexpr uint16_t depth_descriptor = 0x902C;
        // State, scheduling, punches, knockdowns, data loading.
        static constexpr uint16_t boxer_styles = 0xAE3A;             // BoxerStyle, 102 bytes a side
        static constexpr uint16_t player_position = 0xC0A8;          // player_boxer +06, Vec3
        static constexpr uint16_t opponent_position = 0xC19C;        // opponent_boxer +06, Vec3
        static constexpr uint16_t action_halted = 0xD59A;
        static constexpr uint16_t halt_word = 0xD59C;      // word: the last round ended or a stoppage
        static constexpr uint16_t countdown = 0xD5A0;                // signed count timer
        static constexpr uint16_t blow_window_index = 0xD5A6;
        static constexpr uint16_t blow_window_sum = 0xD5A8;
        static constexpr uint16_t excitement_level = 0xD5AA;
        static constexpr uint16_t round_ticks = 0xD5AC;
        static constexpr uint16_t blow_window = 0xD5AE;    // ten words
        static constexpr uint16_t replay_entry_time = 0x9090;        // dword
        static constexpr uint16_t control_time = 0xD2E8;             // dword
        static constexpr uint16_t fight_frame_ticks = 0x99A4;       // the ticks of the last fight tick
        static constexpr uint16_t facing_off = 0x8F76;
        static constexpr uint16_t option_off_flag = 0xB78A; // option word: fixed weights
        static constexpr uint16_t presentation_flags = 0x8FF8; // a word per boxer
        static constexpr uint16_t boxers_midpoint = 0xA91E;          // Vec3
        static constexpr uint16_t downed_boxer = 0x8F9A;
        static constexpr uint16_t fall_target = 0xA924;              // Vec3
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
        static constexpr uint16_t arena_block = 0x9004;              // far pointers, offset then segment
        static constexpr uint16_t punch_anims_block = 0x8FFC;
        static constexpr uint16_t reaction_anims_block = 0x8F90;
        static constexpr uint16_t contact_anims_block = 0x8F96;
        static constexpr uint16_t fight_anims_block = 0x8F36;
        static constexpr uint16_t phase8_anims_block = 0x8FA2;
        static constexpr uint16_t shared_anims_loaded = 0xD886;
        static constexpr uint16_t fight_anims_loaded = 0xB42E;
        static constexpr uint16_t phase8_anims_loaded = 0xA51A;
        static constexpr uint16_t standing_frames = 0xAC26;          // far pointer
        static constexpr uint16_t head_rest_roll = 0xA91A;
        static constexpr uint16_t boxer_record_lead = 0xC0A0;        // the word before player_boxer
        static constexpr uint16_t head_rest_height = 0x8F34;
        static constexpr uint16_t reaction_record_bytes[3] = {reach_base_table, reach_right_table,
                                                              reach_left_table};  // 20 words each
        // Snapshot store.
        static constexpr uint16_t snapshot_interval = 0x937E;
        static constexpr uint16_t snapshot_slots = 0x9426;
        static constexpr uint16_t snapshot_slot_size = 0x9362;
        static constexpr uint16_t snapshot_bytes = 0x9424;
        static constexpr uint16_t snapshots_allocated = 0x9364;
        static constexpr uint16_t snapshot_ring_label = 0x6242;
        static constexpr uint16_t stream_labels[2] = {0x624C, 0x6254};
        static constexpr uint16_t boxers_heading = 0x9BEC;
        static constexpr uint16_t ring_data[5] = {crowd_models, crowd_model_1, crowd_model_2, crowd_model_3, crowd_model_4};  // arena_entries 1 to 5, bound
        static constexpr uint16_t bout_result = 0xB760;    // word: how the bout ended, 1 to 7
        static constexpr uint16_t bout_winner = 0xD898;    // word: the winning boxer
        static constexpr uint16_t player_head_object_lead = 0xB7C0;  // the word before player_head_object
        // The fight state: the ranges that hold everything a fight's future depends on. Two runs that
        // start from equal ranges and get equal command streams stay equal.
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

        // Fight timing, replay, cameras, 3D frames, presentation.
        // Cameras: the current camera's words, the slots' work words.
        static constexpr uint16_t cam_follow = 0x9964;
        static constexpr uint16_t cam_follow_offset = 0xCF0A;      // Vec3
        static constexpr uint16_t cam_target = 0xD88E;
        static constexpr uint16_t cam_snap = 0xCDF8;
        static constexpr uint16_t cam_view_flag = 0xB762;
        static constexpr uint16_t cam_min_height_slope = 0x90BE;
        static constexpr uint16_t cam_orbit_work = 0x90C4;         // Vec3
        static constexpr uint16_t camera_distance = 0x90BA;        // written on a slot camera's load, read by none
        static constexpr uint16_t camera_load_mark = 0x90BC;       // 32 after a slot camera, 6 after one without
        static constexpr uint16_t camera_switch_frame = 0x90C2;    // tick_stamp at the last camera switch
        static constexpr uint16_t preset_saved_camera = 0x6228;
        static constexpr uint16_t preset_saved_mode = 0x90CA;
        static constexpr uint16_t cam_blend_tail_dword = 0x4689;   // the dword the blend's inner entry loads into ES:AX
        // The projected sizes' sources (the figures' size words) and the sizes.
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
        static constexpr uint16_t size_c6f4_player = 0xCD84;
        static constexpr uint16_t size_c6f4_opponent = 0xCD8C;
        static constexpr uint16_t size_b06e_player = 0xB6FE;
        static constexpr uint16_t size_b06e_opponent = 0xB702;
        // 3D frames and layouts.
        static constexpr uint16_t draw3d_frame_mode = 0x622A;         // word 1..7
        static constexpr uint16_t draw3d_view_rect = 0x622C;          // x, y, width, height
        static constexpr uint16_t draw3d_grid_x = 0x90CC;             // three words
        static constexpr uint16_t draw3d_grid_y = 0x90D2;             // three words
        static constexpr uint16_t draw3d_spare_object = 0xC094;
        static constexpr uint16_t draw3d_player_closeup = 0xD582;
        static constexpr uint16_t draw3d_opponent_closeup = 0xD584;
        static constexpr uint16_t preview_buffer_left = 0xD8A0;      // far pointer
        static constexpr uint16_t preview_buffer_right = 0x9942;     // far pointer
        // Presentation: message line, texts, overlays.
        static constexpr uint16_t bout_message_line_side = 0x9544;  // -1 once expired
        static constexpr uint16_t bout_message_line_stamp = 0x9546;
        static constexpr uint16_t bout_message_x = 0x6752;          // 2 words: x of side 0's and side 1's messages
        static constexpr uint16_t bout_message_texts = 0x6756;      // near pointers by message number
        static constexpr uint16_t bout_compose_suffix = 0x66BA;
        static constexpr uint16_t bout_after_rounds_text = 0x66BC;
        static constexpr uint16_t bout_after_minutes_text = 0x66BF;
        static constexpr uint16_t bout_heading_texts[3] = {0x66CE, 0x66EA, 0x66FE};  // by fight kind
        static constexpr uint16_t bout_between_names_text = 0x6715;
        static constexpr uint16_t side_profile = 0xA994;            // 2 fighter records of 136 bytes: side 0, side 1
        static constexpr uint16_t bout_show_text_frames = 0xA930;   // 3 far pointers
        static constexpr uint16_t fight_kind = 0x08BA;
        static constexpr uint16_t overlay_sprite_file = 0xAADA;     // far pointer: picture slot 13, 0:0 when empty
        static constexpr uint16_t overlay_sprite_pictures = 0xCE34; // 24 far pointers, entry 23 the companion
        static constexpr uint16_t overlay_sprite_masks = 0xCD96;    // 24 far pointers, same order
        static constexpr uint16_t round_digit_pictures = 0xA8C6;    // 11 far pointers: digits 0-9, the card
        // The pre-fight sequence: its texts, the slideshow's image tables, the sound it loads.
        static constexpr uint16_t bout_phrase_opening = 0x65B4;      // near pointer: the fight card's title
        static constexpr uint16_t intro_frame_order = 0x65C6;        // 16 words
        static constexpr uint16_t intro_pictures_19 = 0xA92A;        // image tables of the slideshow's slots
        static constexpr uint16_t intro_pictures_20 = 0x9C98;
        static constexpr uint16_t intro_pictures_21 = 0xB792;
        static constexpr uint16_t intro_pictures_22 = 0xAC2A;
        static constexpr uint16_t intro_pictures_23 = 0xA950;
        static constexpr uint16_t pre_fight_fight_bank_name = 0x6582;  // texts
        static constexpr uint16_t pre_fight_intro_bank_name = 0x6588;
        static constexpr uint16_t pre_fight_intro_sequences_name = 0x658E;
        static constexpr uint16_t pre_fight_effect_block_name = 0x6594;
        static constexpr uint16_t pre_fight_effect_suffix = 0x659C;
        static constexpr uint16_t pre_fight_sequence_name = 0x65A6;
        static constexpr uint16_t pre_fight_weigh_in_texts[4] = {0x65AC, 0x65AE, 0x65B0, 0x65B2};  // near pointers
        static constexpr uint16_t pre_fight_song_name = 0x65E6;      // near pointer
        static constexpr uint16_t pre_fight_sample_suffix = 0x65E8;  // near pointer
        static constexpr uint16_t pre_fight_intro_bank = 0xD58E;     // far pointers
        static constexpr uint16_t pre_fight_intro_sequences = 0xD562;
        static constexpr uint16_t pre_fight_weight_0 = 0xA9AE;       // byte +1Ah of each side's record: pounds - 60
        static constexpr uint16_t pre_fight_weight_1 = 0xAA36;
        static constexpr uint16_t sample_file_name = 0xD534;         // the bout's sound file, named by the pre-fight
        // The announcements: the result lines' parts and texts, the scorecards.
        static constexpr uint16_t bout_phrase_stoppage[4] = {0x65B6, 0x65B8, 0x65BA, 0x65BC};  // near pointers
        static constexpr uint16_t bout_phrase_scorecard[3] = {0x65BE, 0x65C0, 0x65C2};
        static constexpr uint16_t bout_phrase_decision = 0x65C4;
        static constexpr uint16_t bout_stoppage_middle_1 = 0x65FE;
        static constexpr uint16_t bout_stoppage_middle_3 = 0x6602;
        static constexpr uint16_t bout_scorecards_text = 0x6607;
        static constexpr uint16_t bout_score_separators[2] = {0x6618, 0x661A};  // side 0 higher, otherwise
        static constexpr uint16_t bout_draw_text = 0x661C;
        static constexpr uint16_t bout_result_4_text = 0x6634;
        static constexpr uint16_t bout_result_6_text = 0x6656;
        static constexpr uint16_t bout_career_closing[2] = {0x667A, 0x6690};
        static constexpr uint16_t bout_round_suffix = 0x66AE;
        static constexpr uint16_t bout_round_words = 0x66B2;         // near pointers by round 0 to 3
        static constexpr uint16_t bout_scorecard_names = 0x5EDE;     // 3 near pointers
        static constexpr uint16_t bout_announce_time_text = 0x953E;  // 5 bytes: m:ss
        static constexpr uint16_t bout_player_scores = 0xAB7E;       // 3 scorecards each
        static constexpr uint16_t bout_opponent_scores = 0xABF2;
        // The phrase screen: its pictures, the result lines and their tables.
        static constexpr uint16_t show_frame_images = 0x9CAC;        // far pointers: images of picture 17
        static constexpr uint16_t show_backdrop_images = 0xD84E;     // far pointers: images of picture 18
        static constexpr uint16_t show_backdrops = 0x6498;           // rows of 4 image numbers of picture 18
        static constexpr uint16_t show_side_0_number = 0xA9B1;       // byte +1Dh of side 0's record
        static constexpr uint16_t show_health[2] = {player_health, opponent_health};  // the words the replay stops on
        static constexpr uint16_t show_top_won_again = 0x6399;       // texts of the result lines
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
        static constexpr uint16_t show_count_phrases = 0x64B8;       // near pointers to texts: 5 entries
        static constexpr uint16_t show_unanimous_phrases = 0x64C2;   // 4 entries
        static constexpr uint16_t show_count_named_phrases = 0x64CA; // 6 entries
        static constexpr uint16_t show_stoppage_phrases = 0x64D6;    // 3 entries
        static constexpr uint16_t show_knockdown_phrases = 0x64DC;   // 2 entries
        // Words the scene composition and the fight engine name too.

        // Menus, options and bouts.
        // Front module: pictures, boxer files, disk prompt, menus, options, calibration.
        static constexpr uint16_t demo_file_absent = 0x08AA;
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
        static constexpr uint16_t main_menu_screen = 0x12FE;
        static constexpr uint16_t options_screen = 0x17D0;
        static constexpr uint16_t options_title_colour = 0x6792;
        static constexpr uint16_t calibration_colour = 0x6794;
        static constexpr uint16_t options_field_colour = 0x6798;        // colour word: the round values' fields
        static constexpr uint16_t selected_model_0 = boxer_model_0;  // the boxers' object models, the bytes the careers read
        static constexpr uint16_t selected_model_1 = boxer_model_1;
        static constexpr uint16_t picture_slots = 0xAAA6;          // 24 far pointers
        // Bouts and their presentation.
        static constexpr uint16_t bout_view_inset_x = 0x08AC;       // the 3D view's inset from the sides
        static constexpr uint16_t bout_view_inset_y = 0x08AE;       // and from the top
        static constexpr uint16_t bout_player_camera_mode = 0x08B2; // word: the next fight's camera mode
        static constexpr uint16_t bout_replay_stopped = 0x08B4;     // word: 1 held, 0 playing
        static constexpr uint16_t bout_replay_speed = 0x08B6;       // word: fight-clock units a tick
        static constexpr uint16_t bout_replay_speed_percent = 0x08B8;  // word: 10 x the speed
        static constexpr uint16_t bout_signal_pictures_on = 0x08BC; // 1 while a round's screen shows
        static constexpr uint16_t bout_grid_x = 0x08C0;             // 3 words: the grid's column x
        static constexpr uint16_t bout_grid_y = 0x08C6;             // 3 words: the grid's row y
        static constexpr uint16_t bout_selected_camera = 0x08CC;    // word: the camera the keys chose
        static constexpr uint16_t bout_grid_refresh = 0x08CE;       // grid cell re-rendered next, 0 to 8
        static constexpr uint16_t bout_saved_view_size = 0x08D0;    // saved at the end of a round
        static constexpr uint16_t bout_saved_camera = 0x08D2;
        static constexpr uint16_t bout_saved_view_buffer = 0x08D4;
        static constexpr uint16_t bout_scene_file_a = 0x091C;       // text: camera set-up file name
        static constexpr uint16_t bout_stats_title_a = 0x0A41;      // texts around the round in the title
        static constexpr uint16_t bout_stats_title_b = 0x0A48;
        static constexpr uint16_t bout_stats_row_texts = 0x0A4E;    // 7 near pointers: row labels
        static constexpr uint16_t bout_stats_heading_texts = 0x0A5C;  // 2 near pointers: section headings
        static constexpr uint16_t bout_counter_suffix = 0x0A60;     // text after the counter's figure
        static constexpr uint16_t bout_counter_shown = 0x0A62;      // word: figure last drawn, -1 redraws
        static constexpr uint16_t bout_ask_load_a = 0x0A64;         // text: question before loading it
        static constexpr uint16_t bout_ask_save_a = 0x0A82;         // text: question before saving it
        static constexpr uint16_t bout_ask_load_b = 0x0AA0;         // text: question before loading the other
        static constexpr uint16_t bout_scene_file_b = 0x0AC7;       // text: the other set-up's file name
        static constexpr uint16_t bout_clock_text = 0x0AEC;         // the clock's fixed text
        static constexpr uint16_t bout_clock_shown = 0x0AF2;        // 3 words: minutes, seconds, tenths drawn
        static constexpr uint16_t bout_inset_x_table = 0x0AF8;      // words by view size level
        static constexpr uint16_t bout_inset_y_table = 0x0B00;
        static constexpr uint16_t bout_menu_screen = 0x10DC;        // WidgetScreen of the in-fight menu
        static constexpr uint16_t bout_menu_screen_grid = 0x1166;   // the same with the multi-view grid on
        static constexpr uint16_t bout_replay_screen = 0x1254;      // WidgetScreen of the replay panel
        static constexpr uint16_t bout_options_screen = 0x13DA;     // WidgetScreen of the camera options panel
        static constexpr uint16_t bout_editor_screen = 0x14A6;      // WidgetScreen of the camera editor
        static constexpr uint16_t bout_views_screen = 0x152E;       // WidgetScreen of the camera views panel
        static constexpr uint16_t bout_scene_screen = 0x15D6;       // WidgetScreen of the scene panel
        static constexpr uint16_t bout_break_screen = 0x1950;       // WidgetScreen of the break panel
        static constexpr uint16_t bout_final_screen = 0x1BFE;       // WidgetScreen of the final panel
        static constexpr uint16_t bout_settings_screen = 0x1CAE;    // WidgetScreen of the settings panel
        static constexpr uint16_t bout_colour_panel_edge = 0x6768;  // colour word: the strip's edges and studs
        static constexpr uint16_t bout_colour_grid_frame = 0x6796;  // colour word the grid's mark is inverted with
        static constexpr uint16_t bout_panel_pictures = 0xAC00;     // far pointers: picture slot 4's first list
        static constexpr uint16_t bout_final_shown = 0xB422;        // word: 1 once the final panel was shown
        static constexpr uint16_t bout_grid_frame_picture = 0xCC72; // far pointer: left half of the grid's frame
        static constexpr uint16_t bout_menu_picture = 0xCE04;       // far pointers of picture slot 15: the menu's,
        static constexpr uint16_t bout_replay_picture = 0xCE0C;     //   the replay panel's,
        static constexpr uint16_t bout_options_picture = 0xCE10;    //   the camera options panel's,
        static constexpr uint16_t bout_editor_picture = 0xCE14;     //   the camera editor's,
        static constexpr uint16_t bout_views_picture = 0xCE18;      //   the camera views panel's,
        static constexpr uint16_t bout_scene_picture = 0xCE20;      //   the scene panel's
        static constexpr uint16_t bout_settings_picture = 0xCE24;   //   and the settings panel's
        static constexpr uint16_t bout_view_size = 0xD848;          // word: 0 to 3, the view window's size

        // The picture slots' name lists and the far pointer tables they fill.
        struct PictureList {
            uint16_t names, table;
        };
        struct PictureSlot {
            bool shape;  // loaded through the shape module, else the picture module
            PictureList lists[2];  // a second list where its names are non-zero
        };
        static constexpr PictureSlot picture_slot_table[24] = {
            {false, {{0x05AC, records_picture}, {}}},
            {false, {{0x05B1, editor_picture_1}, {}}},
            {false, {{0x05B6, attribute_picture}, {}}},
            {false, {{0x05BB, picture_3_items}, {}}},
            {false, {{0x05C4, bout_panel_pictures}, {0x05D9, 0xAD02}}},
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
    };

    // The buffer creations pass a third word, 15, which the program's buffer
    // routine does not read; a buffer's header width is its bytes a row, four
    // pixels each; the DrawContext's pixel columns of the clip window are the
    // line clipper's.
    static constexpr uint16_t surf_buffer_plane_mask = 0x0F;
    static constexpr uint8_t surf_width_shift = 2;
    static constexpr uint16_t surf_clip_pixel_x = 26;

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x0000);
        static constexpr Far copy_block16_source = game_far(0x3A8C, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0962;   // far pointer, offset then segment
        static constexpr uint16_t crit_handler = 0x0966;        // far pointer, offset then segment

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.
        // The rate installers' IDIV, each eight bytes into its routine (after the
        // frame, the argument load and the dividend), as in every program.
        static constexpr uint16_t timer_rate_division = 0x0D8F;
        static constexpr uint16_t timer_rate_chain_division = 0x0DB0;
        // The installers' shared tail, which the rate chain entry runs on into.
        static constexpr uint16_t timer_install_tail = 0x0DC7;

        // The angles: where the cosine's entry jumps back into the sine's body,
        // behind the sine's load of its argument (the sine enters at 378E; its
        // frame and load take 6 bytes).
        static constexpr uint16_t geo_sine_body = 0x3794;
        // The 3D segment's crossing: where the near plane's entry joins the
        // depth entry's body, behind its load of z.
        static constexpr uint16_t geo_segment_body = 0x3BE7;
        // The polygon fills: the vertex-list body, where the pattern step jumps
        // back to.
        static constexpr uint16_t poly_vertex_body = 0x28EE;
        // Where the mode-1 pointer and stack entries join their twins, behind
        // the twins' mode byte.
        static constexpr uint16_t poly_fill_join = 0x28B2;
        static constexpr uint16_t poly_fill_args_join = 0x28DF;

        // Memory manager, file wrappers, resources and archives, file search.
        // The shared bodies the loaders' and file wrappers' entries run on into.
        static constexpr uint16_t res_raw_body = 0x1E85;
        static constexpr uint16_t res_packed_body = 0x1EF8;
        static constexpr uint16_t res_wrapper_body = 0x2062;
        static constexpr uint16_t res_packed_paragraphs_body = 0x0BF1;
        static constexpr uint16_t sys_load_file_body = 0x1BDF;
        static constexpr uint16_t sys_save_file_body = 0x36BD;
        static constexpr uint16_t res_decoder_table = 0x1FE8;   // far pointers: method 1, method 2
        static constexpr uint16_t huff_offsets = 0x7DBE;        // 16 words: symbol offset by code length
        static constexpr uint16_t huff_limits = 0x7DDE;         // 16 words: first code past each length
        static constexpr uint16_t huff_symbols = 0x7DFE;        // 256 bytes: the symbols in code order
        // The decoder's places: the set-up's code tables, symbols' copy,
        // prefix tables, long-code marking (a loop head) and start; the plain
        // and running-sum byte loops' heads, the plain tail after a refill
        // (which a long code joins), the counts, the long paths, the plain
        // long code's bit loop and leave, the running sum's refill; the finish.
        static constexpr uint16_t huff_tables = 0x7F40;
        static constexpr uint16_t huff_copy = 0x7F63;
        static constexpr uint16_t huff_prefix = 0x7F7D;
        static constexpr uint16_t huff_mark_loop = 0x7FB4;
        static constexpr uint16_t huff_start = 0x7FC2;
        static constexpr uint16_t huff_plain_loop = 0x7FDD;
        static constexpr uint16_t huff_plain_tail = 0x8000;
        static constexpr uint16_t huff_plain_count = 0x8008;
        static constexpr uint16_t huff_plain_long = 0x8036;
        static constexpr uint16_t huff_plain_long_loop = 0x8043;
        static constexpr uint16_t huff_plain_leave = 0x804D;
        static constexpr uint16_t huff_finish = 0x8097;
        static constexpr uint16_t huff_delta_loop = 0x80A4;
        static constexpr uint16_t huff_delta_refill = 0x80BE;
        static constexpr uint16_t huff_delta_count = 0x80D1;
        static constexpr uint16_t huff_delta_long = 0x8100;

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t geo_slope_limit = 0x7164;      // major extents below it use the table
        // The line clipper's set-up, which both its entries reach.
        static constexpr uint16_t geo_clip_setup = 0x01B0;
        // The line clipper's divisions: the slope's, then two each in the top and
        // bottom passes (directions 7, 8) and in the left and right (5, 6).
        static constexpr uint16_t geo_clip_divisions[9] = {0x02B9, 0x039A, 0x03D6, 0x0485, 0x04AE,
                                                           0x0528, 0x055D, 0x06D2, 0x0706};
        static constexpr uint16_t geo_slope_rows = 0x7166;       // near pointers to rows of slope words
        // The line clipper's bottom pass and its cases for directions 2 to 8.
        static constexpr uint16_t geo_clip_bottom_pass = 0x03F3;
        static constexpr uint16_t geo_clip_bottom_cases[7] = {0x041D, 0x0423, 0x042C, 0x0435, 0x0459, 0x0478, 0x04A1};
        static constexpr uint16_t ctx_current = 0x86D8;          // the renderer's current DrawContext
        // The shape table transposer's loop heads: one entry, one plane a pass.
        static constexpr uint16_t shape_convert_entry_loop = 0x8A12;
        static constexpr uint16_t shape_convert_plane_loop = 0x8A75;
        static constexpr uint16_t shape_convert_next_entry = 0x8A4C;  // the index's step, the count's test

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
        static constexpr uint16_t surf_pool_top = 0x610C;       // first free byte of the context pool
        static constexpr uint16_t surf_pool_end = 0x6F1E;       // where the pool stops (exclusive)
        static constexpr uint16_t text_alt_masks = 0x52B9;      // pixel masks: k left pixels at 52B9h - k
        static constexpr uint16_t ctx_default = 0x86F6;         // the screen's DrawContext
        static constexpr Far screen_context = game_far(0x2ADC, ctx_default);  // the same, as a far pointer
        static constexpr Far box_text_state = Far{0x0000, dgroup - 0x58};   // the message boxes' TextState

        // Main module: title sequence, text printing, sound requests, status panel, utilities.

        // Widget toolkit and mouse.

        // Small game modules.

        // Screen buffers and update list, scene composition, figures, ring, arena, crowd.

        // Fight simulation.

        // Fight timing, replay, cameras, 3D frames, presentation.
    };

    // The pre-fight camera keeps the camera it replaced.
    static constexpr bool cam_preset_keeps_camera = true;
    // The whole-file loader's read and the saver's write load the segment
    // and the offset before the handle (game/common/system/sys_whole_file_impl.h).
    static constexpr bool file_handle_last = true;
    // The career bout's attribute sum loads +32, then +30 and +31
    // (game/common/career/career_fight_impl.h).
    static constexpr bool career_sum_from_32 = true;
    // The eye view builds the viewer's turn matrix before it takes the eye
    // point between the joints (game/common/render3d/cam_place_impl.h).
    static constexpr bool cam_eye_matrix_first = true;
    // The camera reset pushes camera_mode before it tests for an eye view
    // (game/common/render3d/cam_view_impl.h).
    static constexpr bool cam_reset_keeps_mode_first = true;
    // The result screen's replay also stops with exactly 11000 units left.
    static constexpr bool show_replay_ends_at_limit = true;
    // The line clipper stores a count before a vertical line's code and
    // before the cut a steep line's end leaves (game/common/geometry/geo_clip_impl.h).
    static constexpr bool clip_count_stored_first = true;
    // The frame's periodic snapshot moves the slot index on before it saves
    // or loads the slot (game/common/fight/fight_replay_impl.h).
    static constexpr bool frame_sync_advances_slot_first = true;
    // The computer's tactics add the surge when a quarter of word +28 is at
    // least the draw (game/common/fight/ai_tactics_impl.h).
    static constexpr bool tactics_surge_on_equal_draw = true;
    // A state slot of a missed punch (kind 4) ends as a punch does: the
    // punch disarmed and the pose word copied (game/common/fight/fight_sequence_impl.h).
    static constexpr bool missed_slot_ends_as_punch = true;
    // The bout's round end keeps the view buffer's word as the next round's
    // flag when it lies from 1 to 9, whatever the camera
    // (game/common/bouts/bout_run_impl.h).
    static constexpr bool round_end_saves_buffer_word = true;
    // A step of a voice's step table moves the index on before it stores
    // the table's value (game/common/sound/seq_voice_impl.h).
    static constexpr bool seq_step_index_first = true;
    // A note on key FFh has its key set to 60 with the MIDI driver alone,
    // not with the others (game/common/sound/seq_voice_impl.h).
    static constexpr bool seq_frequency_key_with_midi = true;

    // The disc one pixel high takes its colour from the fill pattern word,
    // the bit pair of its row's byte at its place in the byte
    // (game/common/geometry/poly_circle_impl.h).
    static constexpr bool circle_pixel_from_pattern = true;

    // The round clock divides the time left into tenths after it has drawn
    // the minute digit (game/common/bouts/bout_strip_impl.h).
    static constexpr bool clock_divides_after_minutes = true;

    // The song linking's walk over a stream ends at the entry's offset plus
    // the size in its first four bytes (game/common/sound/snd_names_impl.h).
    static constexpr bool snd_stream_ends_at_its_size = true;

    // The event decoder reads a velocity byte after the notes 81h to D8h
    // only: a note 80h has none (game/common/sound/seq_events_impl.h).
    static constexpr bool note_80h_without_velocity = true;

    // The search for a kept copy examines the lowest cached descriptor before
    // its first bound test, so an empty cache part has it look at the top
    // sentinel (game/common/system/mem_blocks_impl.h).
    static constexpr bool kept_search_examines_first_unbounded = true;

    // The hotkey run pushes DI before SI around the handler's call and pops
    // them the other way (game/common/system/input_hotkey_impl.h).
    static constexpr bool hotkey_saves_di_first = true;
    // The records screen's erase tests the table's pointer after its load
    // (game/common/career/career_records_impl.h).
    static constexpr bool records_erase_tests_table = true;
    // The command choice's pose branch tests the running sequence before the
    // punch and hold words (game/common/fight/fight_interpret_impl.h).
    static constexpr bool choose_command_pose_tests_running = true;

    // The replay panel stores the speed widget's value, then limits the
    // stored word (game/common/bouts/bout_panels_impl.h).
    static constexpr bool bout_replay_speed_stored_then_limited = true;

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/cga/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Cga>(cs, ip); }
};
