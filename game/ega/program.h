// The EGA program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Every
// offset is this program's own: its blocks moved by different amounts, so
// none is derived from another program's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/common/menus/picture_slot.h"
#include "game/common/menus/ui_events.h"
#include "game/common/menus/ui_points.h"
#include "game/common/menus/ui_values.h"
#include "game/common/sound/snd_control.h"
#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Ega {
    static constexpr const char* name = "Ega";
    static constexpr uint16_t dgroup = 0x369E;
    static constexpr bool page_mapping = false;  // no Tandy page mapping (game/kit/routine.h)
    static constexpr uint16_t null_driver_seg = 0x3E1C;  // the null sound driver's code segment
    // The start-up's memory question, with the low-memory check set, takes
    // the need as 2ACFh itself, paragraphs not counted in bytes
    // (game/common/main/game_main_impl.h).
    static constexpr uint32_t low_memory_need = 0x2ACF;
    static constexpr uint16_t box_frame_colour = 4, box_ink = 15, box_paper = 0;  // the message boxes' colours
    static constexpr uint16_t page_title_ink = 14, page_gap_paper = 4, page_line_ink = 3;  // the block page's
    static constexpr uint16_t box_plane_mask = 0x0F;  // a box's buffer keeps all four planes
    // The whole-file loader's read and the saver's write load the segment
    // and the offset before the handle (game/common/system/sys_whole_file_impl.h).
    static constexpr bool file_handle_last = true;
    // A step of a voice's step table moves the index on before it stores
    // the table's value (game/common/sound/seq_voice_impl.h).
    static constexpr bool seq_step_index_first = true;
    // A note on key FFh has its key set to 60 with the MIDI driver alone,
    // not with the others (game/common/sound/seq_voice_impl.h).
    static constexpr bool seq_frequency_key_with_midi = true;
    // A state slot of a missed punch (kind 4) ends as a punch does: the
    // punch disarmed and the pose word copied (game/common/fight/fight_sequence_impl.h).
    static constexpr bool missed_slot_ends_as_punch = true;
    // The fight tick's position and heading tests load the record's word
    // and compare the figure's with it (game/common/fight/fight_schedule_impl.h).
    static constexpr bool fight_tick_tests_record_first = true;
    // Esc in live play leaves the break panel as widget 1 does: the next
    // round starts (game/common/bouts/bout_breaks_impl.h).
    static constexpr bool break_panel_esc_goes_on = true;
    // The bout's round end keeps the view buffer's word as the next round's
    // flag when it lies from 1 to 9, whatever the camera
    // (game/common/bouts/bout_run_impl.h).
    static constexpr bool round_end_saves_buffer_word = true;
    // The camera reset pushes camera_mode before it tests for an eye view
    // (game/common/render3d/cam_view_impl.h).
    static constexpr bool cam_reset_keeps_mode_first = true;
    // The focus step waits the first repeat's 40 ticks while its word is
    // not 0, not only at 1 (game/common/menus/ui_draw_impl.h).
    static constexpr bool ui_focus_first_repeat_while_set = true;
    // The career keeps both control selectors before it sets the career's
    // round limit (game/common/career/career_fight_impl.h).
    static constexpr bool career_saves_selectors_first = true;
    // The replay panel stores the speed widget's value, then limits the
    // stored word (game/common/bouts/bout_panels_impl.h).
    static constexpr bool bout_replay_speed_stored_then_limited = true;

    // Data-segment offsets, by name.
    struct ds {
        // Boxer and career screens.
        // The career files, their buffers and the choices kept between screens.
        static constexpr uint16_t career_data_name = 0x0BAC;     // texts: the career data file, the records table
        static constexpr uint16_t career_table_name = 0x0BB8;
        static constexpr uint16_t roster_name = 0x0CE6;          // near pointer to the roster file's name
        static constexpr uint16_t exchange_tail = 0x0E14;        // text after the letter of an exchange file
        static constexpr uint16_t career_buffer = 0x0BCE;        // far pointer, 0:0 when none
        static constexpr uint16_t roster_buffer = 0x0BD2;        // far pointer
        static constexpr uint16_t career_purse = 0x0BC6;         // 32-bit: the highlighted ranking row's purse
        static constexpr uint16_t opponent_number = 0x0BCA;      // the accepted opponent's rank
        static constexpr uint16_t opponent_index = 0x0BCC;       // the roster index under the cursor
        static constexpr uint16_t career_over = 0x0BDA;
        static constexpr uint16_t career_late = 0x0BDC;
        static constexpr uint16_t opponent_flags = 0x8BC8;       // 50 words: side 0's career entry
        static constexpr uint16_t boxer_model_0 = 0xA77B;        // bytes: the two working records' models
        static constexpr uint16_t boxer_model_1 = 0xA803;
        static constexpr uint16_t attribute_amounts = 0x8BBC;    // 4 bytes: first, second, third attribute, level
        static constexpr uint16_t attribute_gains = 0x8BC0;      // 4 bytes, the same order
        static constexpr uint16_t saved_fight_rounds = 0x8BBA;   // the main menu's fight settings while a career runs
        static constexpr uint16_t saved_round_time = 0x8BC4;     // 32-bit
        static constexpr uint16_t preview_model_cache = 0x0BC4;  // -1: the next pose rebuilds the figure
        static constexpr uint16_t preview_side = 0x0E96;
        static constexpr uint16_t balance_order = 0x0E8C;        // entries of 3 offsets into the work copy
        static constexpr uint16_t fight_block_template = 0x5DA6; // 102 bytes
        // Panels, rows and the record window: texts, limits and colours.
        static constexpr uint16_t weight_limits = 0x0B86;        // 4 bytes, pounds
        static constexpr uint16_t no_career_text = 0x0B8C;
        static constexpr uint16_t class_texts = 0x0B9E;          // 5 near pointers
        static constexpr uint16_t flip_texts = 0x0BA8;           // 2 near pointers
        static constexpr uint16_t metric_height_unit = 0x0C16;
        static constexpr uint16_t feet_mark = 0x0C19;
        static constexpr uint16_t inch_mark = 0x0C1B;
        static constexpr uint16_t metric_weight_unit = 0x0C1D;
        static constexpr uint16_t pound_unit = 0x0C21;
        static constexpr uint16_t record_title = 0x0C83;         // the record window's title and row labels
        static constexpr uint16_t record_labels = 0x0C96;        // 10 near pointers
        static constexpr uint16_t challenge_mark = 0x0D37;
        static constexpr uint16_t computer_label = 0x0D76;       // control labels and their x, a byte a side
        static constexpr uint16_t player_label = 0x0D80;
        static constexpr uint16_t computer_label_x = 0x0D86;
        static constexpr uint16_t player_label_x = 0x0D88;
        static constexpr uint16_t attribute_labels = 0x0D3A;     // 3 texts, 10 bytes apart
        static constexpr uint16_t editor_labels = 0x0E22;
        static constexpr uint16_t record_separator = 0x0BDE;     // texts of the records screen
        static constexpr uint16_t ranking_debug_format = 0x0CE8;
        static constexpr uint16_t gain_bar_colour = 0x6770;
        static constexpr uint16_t records_colour = 0x677C;
        static constexpr uint16_t records_highlight_colour = 0x677E;
        // Notices, questions and the sound boxes' texts.
        static constexpr uint16_t career_over_notice = 0x0BE0;
        static constexpr uint16_t career_late_notice = 0x0BFC;
        static constexpr uint16_t roster_notice = 0x0CB8;
        static constexpr uint16_t challenge_notice = 0x0D1A;
        static constexpr uint16_t few_boxers_notice = 0x0D57;
        static constexpr uint16_t refused_choice_notice = 0x0D8A;
        static constexpr uint16_t save_boxer_question = 0x0DAC;
        static constexpr uint16_t load_boxer_question = 0x0DC7;
        static constexpr uint16_t career_full_notice = 0x0DE4;
        static constexpr uint16_t empty_name_notice = 0x0E5E;
        static constexpr uint16_t name_taken_notice = 0x0E76;
        static constexpr uint16_t stop_fight_text = 0x0ED2;      // near pointers to texts
        static constexpr uint16_t effects_label = 0x0EA8;
        static constexpr uint16_t music_label = 0x0EB2;
        static constexpr uint16_t state_words = 0x01A6;          // 2 near pointers: off, on
        // WidgetScreen records.
        static constexpr uint16_t selection_screen = 0x1840;
        static constexpr uint16_t manage_screen = 0x1906;
        static constexpr uint16_t editor_screen = 0x1AB4;
        static constexpr uint16_t attribute_screen = 0x1B4E;
        static constexpr uint16_t ranking_screen = 0x1BBE;
        static constexpr uint16_t pair_screen = 0x1D00;          // the two-boxer pair view
        static constexpr uint16_t question_screen = 0x1D4A;      // the dialogs'
        static constexpr uint16_t notice_screen = 0x1D72;
        static constexpr uint16_t records_screen = 0x1DB2;
        static constexpr uint16_t stop_fight_screen = 0x1DFC;
        static constexpr uint16_t choice_screen = 0x1E54;
        // Far pointers the picture loader fills, and the side markers.
        static constexpr uint16_t picture_6b = 0xBE6A;
        static constexpr uint16_t editor_picture_7b = 0xC05C;
        static constexpr uint16_t picture_9b = 0xB554;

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
        // The run-time library's class byte of each character 0 to 255.
        static constexpr uint16_t rtl_char_class = 0x87DD;       // 256 bytes

        // Cameras, screen buffers.
        static constexpr uint16_t cam_auto_zoom_on = 0xA678;
        static constexpr uint16_t flip_present = 0xA6D8;

        // Sound interface and sequencer.
        static constexpr uint16_t snd_channels = 0x9BC6;         // 24 records of 76 bytes
        static constexpr uint16_t seq_last_key = 0xACDA;         // 24 bytes
        static constexpr uint16_t snd_music_volume = 0xCC64;     // byte
        static constexpr uint16_t snd_voices = 0xCD60;           // voice records of 46 bytes
        static constexpr uint16_t effect_names = 0x0176;         // 24 near pointers: the effects' entry names
        static constexpr uint16_t driver_error_msg = 0x0454;     // the start's stop when the driver fails
        static constexpr uint16_t effect_sequence_name = 0x047D; // base names of the sound data files
        static constexpr uint16_t effect_instrument_name = 0x0483;
        static constexpr uint16_t song_instrument_name = 0x0489;
        static constexpr uint16_t sample_archive_name = 0x048F;
        static constexpr uint16_t effect_sequences = 0x8BA4;     // far pointer: the effect sequence archive
        static constexpr uint16_t bout_fight_sound_bank = 0x9758; // far pointer: the effects' instruments
        static constexpr uint16_t sample_buffer = 0xA74C;        // far pointer: the common sample file
        static constexpr uint16_t song_instruments = 0xCB50;     // far pointer: the songs' instruments
        static constexpr uint16_t effect_table = 0xD058;         // 24 far pointers: the prepared effects

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.
        static constexpr uint16_t divide_fault_cs = 0x6890;      // the last divide fault's CS:IP
        static constexpr uint16_t divide_fault_ip = 0x6892;
        static constexpr uint16_t exit_handlers = 0x6894;        // 10 far pointers and a terminator slot
        static constexpr uint16_t exit_table_full_msg = 0x68C0;
        static constexpr uint16_t hercules_crtc = 0x68E6;        // 6845 registers 0 to 11
        static constexpr uint16_t timer_saved_vector = 0x68F2;   // far pointer, offset then segment
        static constexpr uint16_t timer_count = 0x68F6;          // dword: every timer interrupt
        static constexpr uint16_t timer_game_ticks = 0x68FA;     // dword: every game tick
        static constexpr uint16_t timer_chain_limit = 0x68FE;    // byte
        static constexpr uint16_t timer_chain = 0x68FF;          // byte
        static constexpr uint16_t timer_chain_countdown = 0x6900;
        static constexpr uint16_t timer_divider_reload = 0x6902;
        static constexpr uint16_t timer_divider_left = 0x6904;
        static constexpr uint16_t timer_pending_max = 0x6906;
        static constexpr uint16_t timer_pending = 0x6908;
        static constexpr uint16_t timer_busy = 0x690A;           // byte
        static constexpr uint16_t timer_paused = 0x690C;         // word; the timer tests its low byte
        static constexpr uint16_t timer_callbacks = 0x690E;      // 5 far pointers and a terminator slot
        static constexpr uint16_t timer_callbacks_full_msg = 0x692A;
        static constexpr uint16_t hotkey_chars = 0x6958;         // 128 bytes: handler number by character
        static constexpr uint16_t hotkey_scans = 0x69D8;         // 133 bytes: handler number by scan code 00h-84h
        static constexpr uint16_t hotkey_busy = 0x6A5E;          // byte
        static constexpr uint16_t hotkey_slots = 0x6A60;         // 64 far pointers, slot 1 first
        static constexpr uint16_t stick_keys_b = 0x6B60;         // 16 key words by direction nibble
        static constexpr uint16_t stick_keys_a = 0x6B80;
        static constexpr uint16_t stick_held_b = 0x6BA0;
        static constexpr uint16_t stick_held_a = 0x6BA2;
        static constexpr uint16_t stick_pending_b = 0x6BA4;
        static constexpr uint16_t stick_pending_a = 0x6BA6;
        static constexpr uint16_t stick_confirm_b = 0x6BA8;      // byte
        static constexpr uint16_t stick_confirm_a = 0x6BA9;      // byte
        static constexpr uint16_t stick_delay_b = 0x6BAA;
        static constexpr uint16_t stick_stamp_b = 0x6BAC;        // dword
        static constexpr uint16_t stick_delay_a = 0x6BB0;
        static constexpr uint16_t stick_stamp_a = 0x6BB2;        // dword
        static constexpr uint16_t control_keys_first = 0x6BB6;   // 10 scan codes
        static constexpr uint16_t control_keys_second = 0x6BC0;  // 10 scan codes
        static constexpr uint16_t nibble_table = 0x6BF0;         // 16 bytes
        static constexpr uint16_t joy_count_bx = 0x6C00;
        static constexpr uint16_t joy_count_by = 0x6C02;
        static constexpr uint16_t joy_axis_bx = 0x6C04;          // axis records, 12 bytes each
        static constexpr uint16_t joy_axis_by = 0x6C10;
        static constexpr uint16_t joy_scale_bx = 0x6C1C;
        static constexpr uint16_t joy_scale_by = 0x6C1E;
        static constexpr uint16_t joy_count_ax = 0x6C20;
        static constexpr uint16_t joy_count_ay = 0x6C22;
        static constexpr uint16_t joy_port_image = 0x6C24;       // byte
        static constexpr uint16_t joy_state_a = 0x6C25;          // byte
        static constexpr uint16_t joy_state_b = 0x6C26;          // byte
        static constexpr uint16_t joy_axis_ax = 0x6C28;
        static constexpr uint16_t joy_axis_ay = 0x6C34;
        static constexpr uint16_t joy_scale_ax = 0x6C40;
        static constexpr uint16_t joy_scale_ay = 0x6C42;
        static constexpr uint16_t joy_axis_masks = 0x6C44;       // 4 bytes by stick mask
        static constexpr uint16_t kbd_saved_int09 = 0x6C58;      // far pointers: int 9, 16h, 23h
        static constexpr uint16_t kbd_saved_int16 = 0x6C5C;
        static constexpr uint16_t kbd_saved_int23 = 0x6C60;
        static constexpr uint16_t key_queue = 0x6C64;            // 64 key words
        static constexpr uint16_t key_queue_write = 0x6CE4;
        static constexpr uint16_t key_queue_read = 0x6CE6;
        static constexpr uint16_t key_queue_capacity = 0x6CE8;   // bytes
        static constexpr uint16_t key_queue_count = 0x6CEA;      // bytes
        static constexpr uint16_t key_last_make = 0x6CEC;
        static constexpr uint16_t key_prefix = 0x6CEE;
        static constexpr uint16_t key_table = 0x6CF0;            // 90 key-down bytes (KeyTable)
        static constexpr uint16_t key_chars_normal = 0x6D4A;     // five 91-byte translation tables
        static constexpr uint16_t key_chars_shift = 0x6DA5;
        static constexpr uint16_t key_restart_flag = 0x6D43;     // Del's key-down byte: Ctrl+Alt+Del is the warm restart
        static constexpr uint16_t key_chars_caps = 0x6E00;
        static constexpr uint16_t key_chars_ctrl = 0x6E5B;
        static constexpr uint16_t key_chars_alt = 0x6EB6;
        static constexpr uint16_t poll_hook = 0x6F12;            // far pointer
        static constexpr uint16_t mono_scroll_top = 0x709E;      // byte
        static constexpr uint16_t mono_follow = 0x709F;          // byte
        static constexpr uint16_t mono_mark = 0x70A2;
        static constexpr uint16_t mono_cursor = 0x70A4;
        static constexpr uint16_t mono_return = 0x70A6;          // far return address, offset then segment
        static constexpr uint16_t mono_buffer = 0x70AA;          // 120 bytes
        static constexpr uint16_t mono_digits = 0x7122;          // 16 digit characters
        static constexpr uint16_t timer_deadline = 0x7176;       // dword
        static constexpr uint16_t isr_deadline = 0x861C;         // dword, written by timer_set_isr_deadline

        // Memory manager, file wrappers, resources and archives, file search.
        static constexpr uint16_t msg_file_missing = 0x68D6;     // each message with its arguments
        static constexpr uint16_t msg_load_failed = 0x6F18;      //   as the run-time printf takes them
        static constexpr uint16_t msg_packed_failed = 0x6F3B;
        static constexpr uint16_t msg_entry_missing = 0x6F52;
        static constexpr uint16_t msg_entry_missing2 = 0x6F78;
        static constexpr uint16_t msg_no_room = 0x6F9E;
        static constexpr uint16_t msg_no_descriptor = 0x6FD6;
        static constexpr uint16_t msg_grow_not_last = 0x7037;
        static constexpr uint16_t msg_grow_no_room = 0x7067;
        static constexpr uint16_t msg_surface_order = 0x7146;
        static constexpr uint16_t msg_save_failed = 0x7166;
        static constexpr uint16_t find_path = 0x7962;            // 100 bytes: directory part + name found
        static constexpr uint16_t find_name_ptr = 0x79C6;        // near pointer into find_path
        static constexpr uint16_t find_dta = 0x79C8;             // 43-byte disk transfer area of the search
        static constexpr uint16_t find_dta_name = 0x79E6;        // the found name, 13 bytes
        static constexpr uint16_t mem_arena_end = 0x7A48;        // first segment above the arena; 0 until taken
        static constexpr uint16_t mem_arena_start = 0x7A4A;
        static constexpr uint16_t mem_high_water = 0x7A4C;
        static constexpr uint16_t mem_base_segment = 0x7A4E;     // PSP (DOS 3 and later), else CS
        static constexpr uint16_t mem_data_segment = 0x7A50;
        static constexpr uint16_t mem_table_first = 0x7F3E;      // near pointer: bottom sentinel
        static constexpr uint16_t mem_last_working = 0x7F40;     // near pointer: newest block in use
        static constexpr uint16_t mem_cache_first = 0x7F42;      // near pointer: lowest cached descriptor
        static constexpr uint16_t mem_table_last = 0x7F44;       // near pointer: top sentinel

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
        static constexpr uint16_t snd_song_header_name = 0x8620;     // the song header's entry name
        static constexpr uint16_t snd_driver_ptr = 0x8626;           // far pointer, offset then segment
        static constexpr uint16_t snd_voice_masks = 0x862A;          // one word per voice
        static constexpr uint16_t snd_paused = 0x864C;               // bytes
        static constexpr uint16_t snd_music_on = 0x864D;
        static constexpr uint16_t snd_music_playing = 0x864E;
        static constexpr uint16_t snd_effects_on = 0x864F;
        static constexpr uint16_t snd_midi_driver = 0x8650;
        static constexpr uint16_t snd_alt_files = 0x8651;
        static constexpr uint16_t snd_sysex_block = 0x8652;          // 4 bytes, the last the master volume
        static constexpr uint16_t snd_master_volume = 0x8655;
        static constexpr uint16_t snd_busy = 0x8656;                 // word
        static constexpr uint16_t snd_files_required = 0x8658;       // word
        static constexpr uint16_t snd_driver_prefix = 0x865A;        // empty text
        static constexpr uint16_t snd_driver_ext = 0x865B;
        static constexpr uint16_t snd_driver_error_msg = 0x865F;
        static constexpr uint16_t snd_midi_data_name = 0x8674;
        static constexpr uint16_t snd_prefix_3 = 0x867D;             // prefixes of the later name attempts
        static constexpr uint16_t snd_prefix_4 = 0x8680;
        static constexpr uint16_t snd_prefix_5 = 0x8683;
        static constexpr uint16_t snd_prefix_6 = 0x8684;
        static constexpr uint16_t snd_song_ext_alt = 0x8685;         // the four loaders' extensions and messages
        static constexpr uint16_t snd_song_ext = 0x8689;
        static constexpr uint16_t snd_song_msg = 0x868D;
        static constexpr uint16_t snd_data2_ext = 0x86A5;
        static constexpr uint16_t snd_data2_msg = 0x86A9;
        static constexpr uint16_t snd_bank_ext_alt = 0x86C2;
        static constexpr uint16_t snd_bank_ext = 0x86C6;
        static constexpr uint16_t snd_bank_msg = 0x86CA;
        static constexpr uint16_t snd_samples_ext = 0x86E4;
        static constexpr uint16_t snd_samples_msg = 0x86E8;
        static constexpr uint16_t snd_instr_table_name = 0x8703;
        static constexpr uint16_t snd_drum_names = 0x8708;           // 7 names, 5 bytes apart
        static constexpr uint16_t snd_track_table_name = 0x872B;
        static constexpr uint16_t seq_tick_guard = 0x8730;           // word
        static constexpr uint16_t snd_ext_separator = 0x8732;
        static constexpr uint16_t snd_pause_volumes = 0x9586;        // 24 bytes each
        static constexpr uint16_t snd_effect_saved_volumes = 0x959E;
        static constexpr uint16_t seq_data_buffer = 0x95B6;          // the E8h event's data block
        static constexpr uint16_t seq_next_event = 0x96BA;           // 12-byte event records
        static constexpr uint16_t seq_event = 0x96C6;
        static constexpr uint16_t seq_freq_event = 0x96D2;
        static constexpr uint16_t snd_drum_instr_1 = 0x9726;         // far pointers
        static constexpr uint16_t snd_drum_instr_2 = 0x9A5E;
        static constexpr uint16_t snd_drum_instr_3 = 0x9B2C;
        static constexpr uint16_t snd_drum_instr_4 = 0xC0C0;
        static constexpr uint16_t snd_drum_instr_5 = 0xA688;
        static constexpr uint16_t snd_drum_instr_6 = 0x9834;
        static constexpr uint16_t snd_drum_instr_7 = 0xA6C2;
        static constexpr uint16_t snd_name_buffer = 0x97A4;          // 128 bytes
        static constexpr uint16_t snd_driver_letters = 0x9824;       // 3 bytes
        static constexpr uint16_t snd_music_channel_count = 0xA672;  // byte
        static constexpr uint16_t seq_channel_marks = 0xB1D2;        // 24 bytes
        static constexpr uint16_t seq_tempo_accum = 0xB4FC;          // word
        static constexpr uint16_t seq_tempo_step = 0xBE60;           // word
        static constexpr uint16_t snd_effects_volume = 0xCBD2;       // byte
        static constexpr uint16_t snd_voice_count = 0xCC6E;          // byte
        static constexpr uint16_t snd_effect_reserved = 0xD31A;      // 24 bytes

        // 3D math and scene set-up.
        // Static results of the vector helpers, the orientation and the facing test.
        static constexpr uint16_t vec_add_result = 0x8C86;           // Vec3
        static constexpr uint16_t vec_sub_result = 0x8C8C;           // Vec3
        static constexpr uint16_t orient_result = 0x8C92;            // Matrix3Q14
        static constexpr uint16_t far_vec_sub_result = 0x8CA4;       // Vec3
        static constexpr uint16_t vec_midpoint_result = 0x8CAA;      // Vec3
        static constexpr uint16_t midpoint2_result = 0x8CB0;         // two words x, y
        static constexpr uint16_t facing_scratch = 0x8E6A;           // six words
        // The direction cells: C1, S1, C2, S2 as 32-bit values, the table, the normal.
        static constexpr uint16_t cell_tilt_cos_upper = 0x9316;
        static constexpr uint16_t cell_tilt_sin_upper = 0x931A;
        static constexpr uint16_t cell_tilt_cos_lower = 0x931E;
        static constexpr uint16_t cell_tilt_sin_lower = 0x9322;
        static constexpr uint16_t cell_direction_table = 0x9326;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x9566;       // Vec3
        static constexpr uint16_t view_clip_masks = 0x1EFC;          // 16 words: a view cell's mask bit
        // The camera and its matrices.
        static constexpr uint16_t camera_position = 0xA6DA;          // Vec3
        static constexpr uint16_t camera_view_position = 0xD336;     // Vec3
        static constexpr uint16_t cam_heading = 0xD350;
        static constexpr uint16_t cam_pitch = 0xABF8;
        static constexpr uint16_t cam_turned = 0xB1F6;
        static constexpr uint16_t view_matrix = 0x9790;              // Matrix3Q14, world to camera
        static constexpr uint16_t view_yaw_matrix = 0x9BB4;          // Matrix3Q14
        static constexpr uint16_t view_pitch_matrix = 0xD3DC;        // Matrix3Q14
        static constexpr uint16_t near_depth = 0x1EFA;               // word
        static constexpr uint16_t background_points = 0x5908;        // 28 Vec3
        static constexpr uint16_t draw3d_ring_view_points = 0xA5BC;  // Vec3 list, 28 from a view reset
        static constexpr uint16_t draw3d_ring_screen_points = 0x9B34;  // ScreenPoint list
        static constexpr uint16_t projection_scale = 0xCB64;         // view angles
        static constexpr uint16_t projection_scale_vertical = 0xCBCE;
        static constexpr uint16_t view_dirty = 0xD3FC;
        // The views from a boxer (cameras 16 and 17) and the heads' angles.
        static constexpr uint16_t head_tracking = 0xB536;  // word: camera 16 or 17 current
        static constexpr uint16_t view_from_player = 0xA71A;
        static constexpr uint16_t view_from_opponent = 0xA756;
        static constexpr uint16_t eye_boxer_move = 0xA6E4;
        static constexpr uint16_t head_rest_pitch = 0xA670;
        static constexpr uint16_t head_rest_heading = 0xA682;
        static constexpr uint16_t player_head_pitch = 0xA9E8;
        static constexpr uint16_t player_head_heading = 0xA9EE;
        static constexpr uint16_t opponent_head_pitch = 0xAB1A;
        static constexpr uint16_t opponent_head_heading = 0xABF6;
        // Each figure's view: its record, flags, matrices, points and head.
        static constexpr uint16_t player_figure = 0x99BA;            // FigureRecord
        static constexpr uint16_t opponent_figure = 0x9A94;
        static constexpr uint16_t player_figure_off = 0xCD5E;
        static constexpr uint16_t opponent_figure_off = 0xCCE0;
        static constexpr uint16_t player_heading_changed = 0xAB00;
        static constexpr uint16_t opponent_heading_changed = 0xAB14;
        static constexpr uint16_t player_figure_moved = 0xC168;
        static constexpr uint16_t opponent_figure_moved = 0xCA3E;
        static constexpr uint16_t player_view_heading = 0xD1D2;
        static constexpr uint16_t opponent_view_heading = 0xD298;
        static constexpr uint16_t player_heading_matrix = 0xAB1C;    // Matrix3Q14, work
        static constexpr uint16_t opponent_heading_matrix = 0xAEFA;
        static constexpr uint16_t player_figure_matrix = 0xD33C;     // Matrix3Q14
        static constexpr uint16_t opponent_figure_matrix = 0xD396;
        static constexpr uint16_t player_view_origin = 0xAAFA;       // Vec3
        static constexpr uint16_t opponent_view_origin = 0xAB0E;
        static constexpr uint16_t draw3d_player_view_joints = 0xC0C4;    // 24 Vec3
        static constexpr uint16_t draw3d_opponent_view_joints = 0xCAC0;
        static constexpr uint16_t player_screen_points = 0xC060;     // 24 screen points
        static constexpr uint16_t opponent_screen_points = 0xCA4E;
        static constexpr uint16_t player_head_centre = 0x972A;       // Vec3
        static constexpr uint16_t opponent_head_centre = 0x9738;
        static constexpr uint16_t player_head_bearing = 0xCBD0;
        static constexpr uint16_t opponent_head_bearing = 0xCBF8;
        static constexpr uint16_t player_head_elevation = 0xCBFA;
        static constexpr uint16_t opponent_head_elevation = 0xCBFC;
        static constexpr uint16_t player_head_in_view = 0xD60E;
        static constexpr uint16_t opponent_head_in_view = 0xD616;
        static constexpr uint16_t player_depth_19_20 = 0xA6D6;       // mean depths of two camera points
        static constexpr uint16_t opponent_depth_19_20 = 0xA6E0;
        static constexpr uint16_t player_depth_15_16 = 0xA754;
        static constexpr uint16_t opponent_depth_15_16 = 0xA758;
        static constexpr uint16_t player_depth_19_18 = 0xD3D6;
        static constexpr uint16_t opponent_depth_19_18 = 0xD3EE;
        static constexpr uint16_t player_depth_15_14 = 0xD60C;
        static constexpr uint16_t opponent_depth_15_14 = 0xD614;
        static constexpr uint16_t head_base_matrix = 0xCAAE;         // Matrix3Q14
        static constexpr uint16_t head_base_matrix_mirrored = 0xC154;
        static constexpr uint16_t player_head_mirrored = 0xB322;     // a word per boxer: 0 the first base
        static constexpr uint16_t opponent_head_mirrored = 0xB324;
        static constexpr uint16_t player_head_object = 0xB590;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xC16A;
        static constexpr uint16_t player_head_view_points = 0xB02A;  // up to 70 Vec3
        static constexpr uint16_t opponent_head_view_points = 0xB326;
        static constexpr uint16_t player_head_screen_points = 0xAF0C;  // up to 70 screen points
        static constexpr uint16_t opponent_head_screen_points = 0xB206;
        // Models: 17 far pointers, then 16 words each by model.
        static constexpr uint16_t model_table = 0xCD08;
        static constexpr uint16_t model_frame_tables = 0x5F3E;
        static constexpr uint16_t model_face_tables = 0x5F5E;
        static constexpr uint16_t model_vertex_counts = 0x5F7E;
        static constexpr uint16_t model_face_counts = 0x5F9E;
        static constexpr uint16_t model_names = 0x6062;
        static constexpr uint16_t face_patterns_on = 0x6810;         // word: the faces' pattern words rebuilt
        // The preview figures' set-up records, scale and colour words.
        static constexpr uint16_t profiles = 0x5E0C;                 // 102 bytes a side
        static constexpr uint16_t figure_param_table = 0x683C;       // colour words by colour number
        static constexpr uint16_t player_dimensions[10] = {0xD2CE, 0x9B30, 0xA8D2, 0xD674, 0xD192,
                                                           0xA68C, 0x975E, 0xD3D8, 0x97A2, 0xD3F4};
        static constexpr uint16_t opponent_dimensions[10] = {0xD2D2, 0x9B32, 0xA8D8, 0xD678, 0xD1AE,
                                                             0xA6BE, 0x9760, 0xD3F6, 0x9832, 0xD3FA};
        static constexpr uint16_t player_params[3] = {0xCD5C, 0xD18C, 0xA6FA};
        static constexpr uint16_t opponent_params[3] = {0xD040, 0xD18E, 0xA708};
        // Detail level and its words (DS:5F36-5F3C as in the other programs).
        static constexpr uint16_t head_detail = 0x5F36;
        static constexpr uint16_t draw3d_trunk_style = 0x5F38;
        static constexpr uint16_t object_detail = 0x5F3A;
        static constexpr uint16_t draw3d_toe_discs = 0x5F3C;         // also the detail switch
        static constexpr uint16_t draw3d_body_detail = 0xACF4;
        static constexpr uint16_t draw3d_shoulders_off = 0xCCFE;
        static constexpr uint16_t detail_level = 0x9736;             // 0..6
        static constexpr uint16_t screen_redraw = 0x975C;
        static constexpr uint16_t draw3d_dirty_object = 0xCD06;      // the dirty slot the head grows
        static constexpr uint16_t auto_detail = 0xA2EA;
        static constexpr uint16_t frame_time_total = 0x8E76;
        static constexpr uint16_t frame_time_clock = 0x8E78;         // dword
        static constexpr uint16_t frame_times = 0x8E7C;              // five words
        static constexpr uint16_t frame_time_index = 0x8E86;
        static constexpr uint16_t fight_clock = 0xD362;              // dword
        // The 3D view's buffer, the camera slots and the figure words set at start-up.
        static constexpr uint16_t view_x = 0x9732;
        static constexpr uint16_t view_y = 0x9750;
        static constexpr uint16_t view_width = 0xACF6;
        static constexpr uint16_t view_height = 0xD3AE;
        static constexpr uint16_t view_surface_present = 0xB53A;
        static constexpr uint16_t view_buffer = 0xA9E0;              // far pointer to a DrawContext
        static constexpr uint16_t camera_mode = 0xB55A;
        static constexpr uint16_t camera_slots = 0x6082;             // CameraSlot records of 26 bytes
        static constexpr uint16_t current_camera = 0xC166;
        static constexpr uint16_t figure_words_init = 0x6856;        // words: player's, opponent's
        static constexpr uint16_t player_figure_words = 0xABFA;
        static constexpr uint16_t player_figure_words_b = 0xB024;
        static constexpr uint16_t opponent_figure_words = 0xACD2;
        static constexpr uint16_t opponent_figure_words_b = 0xB1CE;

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
        static constexpr uint16_t fade_active = 0x978A;
        static constexpr uint16_t palette_fade_target = 0xCA48;    // byte: the register's own value
        static constexpr uint16_t palette_fade_value = 0xACD8;     // byte, signed: the value written next
        static constexpr uint16_t replay_searching = 0xCBC6;       // non-zero: no flash is set up (the seek flag)
        static constexpr uint16_t fade_countdown = 0xCC74;
        static constexpr uint16_t preview_colour_0 = 0xB1D0;       // word: the first preview model's colour
        static constexpr uint16_t colour_r_opponent = 0xB1EA;      // word: the second's
        static constexpr uint16_t shape_points = 0x9572;           // (x, y) pairs of the shape being drawn
        static constexpr uint16_t point_disc_width = 0xD394;       // radius of a one-point shape's disc
        static constexpr uint16_t xor_left_masks = 0x860C;         // 8 bytes each, as the fill's
        static constexpr uint16_t xor_right_masks = 0x8614;
        static constexpr uint16_t colour_background = 0x6814;      // the palette register a punch flashes; the view's clear colour
        static constexpr uint16_t fight_phase = 0xB55E;            // word; also picks the band lines
        static constexpr uint16_t overlay_number = 0x08BE;         // the backdrop's row of overlay_names
        static constexpr uint16_t overlay_names = 0x6804;          // near pointers to backdrop file names
        static constexpr uint16_t overlay_entry_name = 0x67FE;     // text: the picture's entry name
        static constexpr uint16_t disk_table_b = 0x01C8;           // disk numbers the backdrop prompt names
        static constexpr uint16_t draw3d_overlay_picture = 0xCC76; // set with a fresh view surface
        static constexpr uint16_t pixel_scale_x = 0x6764;          // a picture's width word to its extent in x

        // Main module: title sequence, text printing, sound requests, status panel, utilities.
        // Title sequence: bitmaps (far pointers) of pictures 11, 8 and 10, the text pages.
        static constexpr uint16_t title_bitmap = 0xB4F8;            // run-length bitmap
        static constexpr uint16_t frame_background = 0x9764;
        static constexpr uint16_t frame_overlay_a = 0x9768;
        static constexpr uint16_t frame_overlay_b = 0x976C;
        static constexpr uint16_t frame_last = 0x9770;
        static constexpr uint16_t page_background_a = 0xAB02;
        static constexpr uint16_t page_background_b = 0xAB06;
        static constexpr uint16_t title_line_y = 0x03AE;            // 5 words: y of lines 1 to 5
        static constexpr uint16_t title_page_lines[9][5] = {        // the strings of each page, 0 ends
            {0x01D4, 0x01E0, 0x01FA},         {0x0209, 0x021B, 0x0228},
            {0x0232, 0x0248, 0x0256, 0x0263}, {0x0270, 0x0286, 0x0295},
            {0x02A1, 0x02B2, 0x02C5, 0x02D3}, {0x02DF, 0x02EC, 0x02F6, 0x0302},
            {0x030E, 0x0321, 0x032C, 0x033A, 0x0348},
            {0x0358, 0x036B},                 {0x0377, 0x0387, 0x0394, 0x039F},
        };
        static constexpr uint16_t bout_colour_heading = 0x677A;     // colour word: a page's heading
        // Text printing: the current text state's offset word.
        static constexpr uint16_t text_state_off = 0x717E;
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
        static constexpr uint16_t song_entry = 0x8BA0;              // far pointer
        static constexpr uint16_t effect_handle = 0x8BA8;
        static constexpr uint16_t pre_fight_effect_file_name = 0x9716;  // the default sample file's name
        static constexpr uint16_t phase_still = 0x9BB0;             // non-zero outside a contest
        static constexpr uint16_t sample_bank = 0xA75A;             // file in the sample buffer, 0 to 3
        static constexpr uint16_t effect_buffer = 0xCCE2;           // far pointer
        static constexpr uint16_t announcement_effect = 0xD054;     // far pointer: effect 99
        static constexpr uint16_t countdown_active = 0xD36E;        // a knockdown count runs
        static constexpr uint16_t count = 0xD372;                   // the count's step
        // Statistics panel: values shown, the cache of values drawn, colours, gauge.
        static constexpr uint16_t gauge_left = 0x01CC;              // marker x positions
        static constexpr uint16_t gauge_right = 0x01CE;
        static constexpr uint16_t gauge_bar_width = 0x01D0;         // middle bar drawn last
        static constexpr uint16_t gauge_bar_x = 0x01D2;
        static constexpr uint16_t ui_caret_colour = 0x676E;         // colour word: the caret, the gauge's base lines
        static constexpr uint16_t bar_colour_endurance = 0x6772;    // colour word; also the round number
        static constexpr uint16_t bout_colour_player = 0x6774;
        static constexpr uint16_t bout_colour_opponent = 0x6776;
        static constexpr uint16_t opponent_highlight_colour = 0x6778;  // colour word: the gauge's gap line
        static constexpr uint16_t options_value_background = 0x678E;   // colour word: bars of 10 to 24 pixels
        static constexpr uint16_t bar_colour_short = 0x6790;
        static constexpr uint16_t bar_colour_alt = 0x6798;          // every bar's colour while alt_colour_mode
        static constexpr uint16_t alt_colour_mode = 0x680C;
        static constexpr uint16_t panel_player_health = 0x8BAA;
        static constexpr uint16_t panel_opponent_health = 0x8BAC;
        static constexpr uint16_t panel_player_stamina = 0x8BAE;
        static constexpr uint16_t panel_round = 0x8BB0;
        static constexpr uint16_t panel_opponent_stamina = 0x8BB2;
        static constexpr uint16_t panel_player_endurance = 0x8BB4;
        static constexpr uint16_t panel_opponent_endurance = 0x8BB6;
        static constexpr uint16_t round_counter = 0x9762;
        static constexpr uint16_t player_stamina = 0xCA44;
        static constexpr uint16_t opponent_stamina = 0xCA46;
        static constexpr uint16_t gauge_marker_left = 0xD3CE;       // far pointers to bitmaps
        static constexpr uint16_t gauge_marker_right = 0xD3D2;
        static constexpr uint16_t boxer_distance = 0xD3B4;
        static constexpr uint16_t player_health = 0xD3F0;
        static constexpr uint16_t opponent_health = 0xD3F2;
        static constexpr uint16_t player_endurance = 0xD660;
        static constexpr uint16_t opponent_endurance = 0xD662;
        // Utilities.
        static constexpr uint16_t calibrate_odd_count = 0x046C;     // byte
        static constexpr uint16_t mouse_present = 0xA67C;
        static constexpr uint16_t ui_control_word = 0xB55C;         // the control bits last read
        static constexpr uint16_t mouse_buttons = 0xD1AC;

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
        static constexpr uint16_t ui_focus_colour = 0x6780;
        static constexpr uint16_t ui_stipple_colour = 0x6782;
        static constexpr uint16_t ui_track_inner_colour = 0x6784;
        static constexpr uint16_t ui_track_outer_colour = 0x6788;
        static constexpr uint16_t ui_outline_colour = 0x678C;
        static constexpr uint16_t mouse_in_use = 0x7098;
        static constexpr uint16_t mouse_x_shift = 0x709A;         // driver x = screen x << this
        static constexpr uint16_t ui_fire_held = 0x8C4A;
        static constexpr uint16_t ui_step_stamp = 0x8C4C;
        static constexpr uint16_t ui_edit_length = 0x8C4E;
        static constexpr uint16_t ui_step_size = 0x8C50;
        static constexpr uint16_t ui_pass_stamp = 0x8C52;
        static constexpr uint16_t ui_choice_state = 0x8C54;
        static constexpr uint16_t ui_focus_held = 0x8C56;
        static constexpr uint16_t ui_edit_width = 0x8C58;
        static constexpr uint16_t ui_focus_stamp = 0x8C5A;
        static constexpr uint16_t ui_edit_buffer = 0x8C5C;        // 30 bytes
        static constexpr uint16_t ui_edit_max = 0x8C7A;
        static constexpr uint16_t ui_accel_stamp = 0x8C7C;
        static constexpr uint16_t ui_edit_x = 0x8C7E;
        static constexpr uint16_t ui_edit_y = 0x8C80;
        static constexpr uint16_t mouse_save_under = 0x8C82;      // far pointer to a DrawContext
        static constexpr uint16_t ui_direction = 0x9A52;
        static constexpr uint16_t ui_rect_x0 = 0x9A54;
        static constexpr uint16_t ui_rect_y0 = 0x9A58;
        static constexpr uint16_t ui_rect_x1 = 0x9A5A;
        static constexpr uint16_t ui_rect_y1 = 0x9A5C;
        static constexpr uint16_t ui_key = 0xA686;
        static constexpr uint16_t mouse_regs = 0xA70C;            // int86 record: AX BX CX DX SI DI carry
        static constexpr uint16_t mouse_x = 0xB4CA;
        static constexpr uint16_t mouse_y = 0xB538;
        static constexpr uint16_t ui_last_focus = 0xD34E;
        static constexpr uint16_t tick_stamp = 0xD3AA;            // advanced once per control poll
        static constexpr uint16_t mouse_image = 0xD3BE;           // far pointer: the pointer's image (OR)
        static constexpr uint16_t mouse_mask = 0xD3C2;            // far pointer: the pointer's mask (AND)
        static constexpr uint16_t knob_image = 0xD3C6;            // far pointer: the slider knob's image (OR)
        static constexpr uint16_t knob_mask = 0xD3CA;             // far pointer: the slider knob's mask (AND)
        static constexpr uint16_t mouse_mode = 0xD600;            // 1 while the pointer drives the focus
        static constexpr uint16_t mouse_drawn_x = 0xD664;
        static constexpr uint16_t mouse_drawn_y = 0xD676;

        // Small game modules.
        static constexpr uint16_t gfx_context_segment = 0x8A92;  // the renderer's code segment, for its DrawContext
        static constexpr uint16_t box_message_line1 = 0x7296;    // texts of the message boxes
        static constexpr uint16_t box_message_line2 = 0x72A8;
        static constexpr uint16_t box_pause_text = 0x8284;
        static constexpr uint16_t box_key_text = 0x8296;
        static constexpr uint16_t block_page_header = 0x71FC;    // formats and heading of the block page
        static constexpr uint16_t block_page_heading = 0x7217;
        static constexpr uint16_t block_page_gap = 0x723E;
        static constexpr uint16_t block_page_line = 0x7262;
        static constexpr uint16_t mem_block_table = 0x7A52;      // 70 descriptors of 18 bytes
        static constexpr uint16_t mod_mirror_bits = 0x8184;      // 256 bytes: each byte with its bits reversed
        static constexpr uint16_t shape_extension_list = 0x71C8;  // the four-plane loader: near pointers to extensions
        static constexpr uint16_t shape_ext_rows = 0x71D4;        //   its texts: extensions and block names
        static constexpr uint16_t shape_rows_work_name = 0x71D9;
        static constexpr uint16_t shape_ext_packed = 0x71E0;
        static constexpr uint16_t shape_ext_raw = 0x71E5;
        static constexpr uint16_t shape_ext_table = 0x71EA;
        static constexpr uint16_t shape_table_scratch_name = 0x71EF;
        static constexpr uint16_t shape_dither_entry_name = 0x71F6;  // 4 characters
        static constexpr uint16_t mod_ext_table = 0x82D0;        // near pointers to extension texts, to an empty one
        static constexpr uint16_t mod_colour_map = 0x82DC;       // 16 bytes: colours of expanded pixels
        static constexpr uint16_t mod_ext_columns = 0x82EC;      // texts of the archive loader: extensions
        static constexpr uint16_t mod_columns_scratch_name = 0x82F1;  //   and the names of its blocks
        static constexpr uint16_t mod_ext_packed = 0x82F8;
        static constexpr uint16_t mod_ext_packed_expand = 0x82FD;
        static constexpr uint16_t mod_convert_scratch_name = 0x8302;
        static constexpr uint16_t mod_ext_raw_expand = 0x8309;
        static constexpr uint16_t mod_colour_entry_name = 0x830E;  // 4 characters
        static constexpr uint16_t mod_dither_entry_name = 0x8313;  // 4 characters

        // Screen buffers and update list, scene composition, figures, ring, arena, crowd.
        static constexpr uint16_t view_right = 0x973E;              // exclusive
        static constexpr uint16_t view_bottom = 0x9756;             // exclusive
        static constexpr uint16_t view_rect = 0x9778;               // Rect: x0, y0, x1, y1
        static constexpr uint16_t view_aspect = 0xA6E8;             // Q14
        static constexpr uint16_t view_geometry_changed = 0xD314;   // set when the view position or size is set
        static constexpr uint16_t buffer_parity = 0xA6CA;           // the page, 0 or 1
        static constexpr uint16_t full_redraw = 0xD610;             // 2 words by buffer_parity
        static constexpr uint16_t objects_redraw = 0x9780;          // 2 words by buffer_parity
        static constexpr uint16_t frame_dirty = 0xA68E;
        static constexpr uint16_t current_offscreen_buffer = 0xCA3A;  // far pointer to a DrawContext
        static constexpr uint16_t present_rect = 0x675C;            // Rect
        static constexpr uint16_t align_shift = 0x688A;             // low byte: the column grid's shift
        static constexpr uint16_t update_list = 0x9838;             // 48 Rects
        static constexpr uint16_t update_list_end = 0xD3F8;         // near pointer
        static constexpr uint16_t update_count = 0xD3FE;
        static constexpr uint16_t align_target = 0xA6CE;            // near pointer to a Rect
        static constexpr uint16_t object_count = 0xD1B0;
        static constexpr uint16_t objects_active = 0xAEF8;
        static constexpr uint16_t object_static = 0xB4FE;           // 24 words
        static constexpr uint16_t rect_set_toggle = 0xA6CC;
        static constexpr uint16_t cur_object_rects = 0xA67A;        // near pointers to the sets in use
        static constexpr uint16_t cur_object_flags = 0xB4D8;
        static constexpr uint16_t old_object_rects = 0xB532;
        static constexpr uint16_t old_object_flags = 0xD658;
        static constexpr uint16_t object_rects_0a = 0xD0CC;         // 24 Rects each, 24 flag words each
        static constexpr uint16_t object_flags_0a = 0xD29A;
        static constexpr uint16_t object_rects_0b = 0xD1D4;
        static constexpr uint16_t object_flags_0b = 0xD2D4;
        static constexpr uint16_t object_rects_1a = 0xAA0E;
        static constexpr uint16_t object_flags_1a = 0xCC78;
        static constexpr uint16_t object_rects_1b = 0xAB36;
        static constexpr uint16_t object_flags_1b = 0xCCAA;
        static constexpr uint16_t dirty_union = 0xD0C4;             // Rect
        static constexpr uint16_t dirty_union_valid = 0xACF2;
        static constexpr uint16_t draw3d_near_depth = 0x5846;       // signed word
        static constexpr uint16_t draw3d_item_count = 0xD2D0;
        static constexpr uint16_t draw3d_item_list = 0xA70A;        // near pointer
        static constexpr uint16_t draw3d_draw_keys = 0xD194;        // 12 words
        static constexpr uint16_t draw3d_player_item_base = 0x9740;
        static constexpr uint16_t draw3d_opponent_item_base = 0x974A;
        static constexpr uint16_t draw3d_joint_widths = 0x8CB4;     // 18 pairs of words
        static constexpr uint16_t object_width = 0xD0BC;            // pair: the attached objects' widths
        static constexpr uint16_t draw3d_sprite_layers = 0xD3B0;
        static constexpr uint16_t draw3d_item_depths = 0x59B0;      // 6 x 3 words
        static constexpr uint16_t draw3d_items_player_eye = 0x59D4;
        static constexpr uint16_t draw3d_items_opponent_eye = 0x59E8;
        static constexpr uint16_t draw3d_items_opponent = 0x59FC;
        static constexpr uint16_t draw3d_items_player = 0x5A08;
        static constexpr uint16_t draw3d_items_both = 0x5A14;
        static constexpr uint16_t draw3d_item_bias = 0x5A2C;        // 12 DS offsets
        static constexpr uint16_t draw3d_last_count_sound = 0x5A5C;
        static constexpr uint16_t colour_panel = 0x6766;            // the count box's fill
        static constexpr uint16_t colour_frame = 0x678A;            // its frame and digits
        static constexpr uint16_t colour_q_opponent = 0x6858;
        static constexpr uint16_t colour_q_layered = 0x685C;
        static constexpr uint16_t boxers_in_scene = 0xD3DA;
        static constexpr uint16_t round_caption_flag = 0xA2E8;      // word: frames end with the scene overlay
        static constexpr uint16_t count_hold_off = 0xD190;
        static constexpr uint16_t bout_grid_mode = 0xD3A8;          // word: 0 the picture count, else the text count
        static constexpr uint16_t draw3d_count_digits = 0xAAC6;     // far pointers
        static constexpr uint16_t draw3d_count_box = 0xAAF6;        // far pointer
        static constexpr uint16_t scene_sprites = 0xB540;           // four far pointers
        static constexpr uint16_t cam_moved = 0xCBFE;               // word: cleared after each composed frame
        static constexpr uint16_t player_status = 0xBE7C;
        static constexpr uint16_t opponent_status = 0xBF70;
        static constexpr uint16_t player_turn = 0xA2EC;             // a word per boxer: the move shown
        static constexpr uint16_t opponent_turn = 0xA2EE;
        static constexpr uint16_t size_object_player = 0xAB0A;      // dwords: a part's size over distance
        static constexpr uint16_t size_object_opponent = 0xAB16;
        static constexpr uint16_t size_object_fixed = 0x974C;
        static constexpr uint16_t size_toe_player = 0xCD54;
        static constexpr uint16_t size_toe_opponent = 0xCD58;
        static constexpr uint16_t size_base_player = 0x9786;
        static constexpr uint16_t size_base_opponent = 0x978C;
        static constexpr uint16_t size_thigh_player = 0xABFC;
        static constexpr uint16_t size_thigh_opponent = 0xACD4;
        static constexpr uint16_t size_ankle_player = 0xD294;
        static constexpr uint16_t size_ankle_opponent = 0xD2CA;
        static constexpr uint16_t size_knee_player = 0xA9E4;
        static constexpr uint16_t size_knee_opponent = 0xA9EA;
        static constexpr uint16_t size_arm_player = 0xCC00;
        static constexpr uint16_t size_arm_opponent = 0xCC66;
        static constexpr uint16_t size_hand_player = 0xB4D4;
        static constexpr uint16_t size_hand_opponent = 0xB4DA;
        static constexpr uint16_t trunk_colour_player = player_params[0];
        static constexpr uint16_t trunk_colour_opponent = opponent_params[0];
        static constexpr uint16_t colour_p_player = player_params[1];
        static constexpr uint16_t colour_p_opponent = opponent_params[1];
        static constexpr uint16_t object_param_player = player_params[2];
        static constexpr uint16_t object_param_opponent = opponent_params[2];
        static constexpr uint16_t draw3d_leg1_object = 0xD316;      // pairs: player's, opponent's
        static constexpr uint16_t draw3d_leg0_object = 0xD358;
        static constexpr uint16_t draw3d_attached_object = 0xA750;
        static constexpr uint16_t draw3d_extra_view_joints = 0xA690;  // near pointers
        static constexpr uint16_t draw3d_extra_screen_joints = 0xCA4C;
        static constexpr uint16_t draw3d_extra_width = 0x9710;
        static constexpr uint16_t draw3d_foot_colour = 0x6854;      // the wrist-to-glove shade
        static constexpr uint16_t draw3d_ring_far_sides = 0x5848;   // [zone x][zone z][side]
        static constexpr uint16_t draw3d_ring_outline_edges = 0x5890;
        static constexpr uint16_t draw3d_ring_top_face = 0x58A0;
        static constexpr uint16_t draw3d_ring_side_faces = 0x58A8;
        static constexpr uint16_t draw3d_rope_pairs = 0x5A4C;
        static constexpr uint16_t draw3d_post_points = 0x5A54;
        static constexpr uint16_t draw3d_rope_colours = 0x684C;
        static constexpr uint16_t draw3d_ring_top_colour = 0x6860;
        static constexpr uint16_t draw3d_ring_side_colour = 0x686A;
        static constexpr uint16_t draw3d_post_colours = 0x6870;
        static constexpr uint16_t draw3d_post_width_scale = 0xB026;  // dword
        static constexpr uint16_t cam_zone_x = 0xB320;
        static constexpr uint16_t cam_zone_z = 0xB534;
        static constexpr uint16_t draw3d_portrait_camera = 0x1EF4;  // Vec3
        static constexpr uint16_t arena_side_x = 0x625E;
        static constexpr uint16_t arena_side_z = 0x6266;
        static constexpr uint16_t arena_side_order = 0x92E4;
        static constexpr uint16_t arena_side_from_back = 0x92EC;
        static constexpr uint16_t arena_side_sweep = 0x92FC;
        static constexpr uint16_t arena_side_heading = 0x9304;
        static constexpr uint16_t arena_line_colour = 0x6838;
        static constexpr uint16_t arena_crowd_colours = 0x6816;
        static constexpr uint16_t arena_crowd_colour_count = 0x6836;
        static constexpr uint16_t crowd_models = 0xB1EC;            // far pointer of model 0; the others below
        static constexpr uint16_t crowd_model_1 = 0xB1F2;
        static constexpr uint16_t crowd_model_2 = 0xB1F8;
        static constexpr uint16_t crowd_model_3 = 0xB1FE;
        static constexpr uint16_t crowd_model_4 = 0xB202;
        static constexpr uint16_t crowd_lowest_detail = 0x9730;

        // Fight simulation.
        static constexpr uint16_t computer_flags = 0xD66A;         // two words
        static constexpr uint16_t replay_flag = 0xCCFC;
        static constexpr uint16_t player_boxer = 0xBE70;           // BoxerRecord, 244 bytes each
        static constexpr uint16_t opponent_boxer = 0xBF64;
        static constexpr uint16_t player_stats = 0xA8E4;           // BoxerFightStats, 116 bytes each
        static constexpr uint16_t opponent_stats = 0xA958;
        static constexpr uint16_t player_frame_wanted = 0xB594;
        static constexpr uint16_t opponent_frame_wanted = 0xC16E;
        static constexpr uint16_t blend_weight = 0xA870;
        static constexpr uint16_t base_layer_off = 0x9BAC;
        static constexpr uint16_t sway_layer_off = 0xA75E;
        static constexpr uint16_t wobble_layer_off = 0xD0C2;
        static constexpr uint16_t motion_layer_off = 0xCD00;
        static constexpr uint16_t slot_layers_off = 0x9784;
        static constexpr uint16_t pose_result = 0x8E58;            // Vec3
        static constexpr uint16_t pose_scale_x = 0xD602;
        static constexpr uint16_t pose_scale_y = 0xD654;
        static constexpr uint16_t pose_scale_z = 0xD66E;
        static constexpr uint16_t last_blow_time = 0xD366;         // dword
        static constexpr uint16_t warning_stage = 0xD374;
        static constexpr uint16_t player_judges = 0xB53C;
        static constexpr uint16_t opponent_judges = 0xB53E;
        static constexpr uint16_t fight_clock_released = 0xD1D0;
        static constexpr uint16_t phase8_mode = 0xCA4A;
        static constexpr uint16_t ai_punch_hold = 0x8E62;          // two bytes
        static constexpr uint16_t ai_last_command = 0x8E64;        // two bytes
        static constexpr uint16_t ai_decision_counter = 0x8E66;    // two words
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
        static constexpr uint16_t base_layer = 0x8E44;
        static constexpr uint16_t base_frames = 0x8D6A;
        static constexpr uint16_t sway_layer = 0x8D4A;
        static constexpr uint16_t sway_frames = 0x8DCE;
        static constexpr uint16_t sway_centre = 0x8E42;
        static constexpr uint16_t wobble_layer = 0x8DD6;
        static constexpr uint16_t wobble_frames = 0x8CFE;
        static constexpr uint16_t wobble_centre = 0x8D6E;
        static constexpr uint16_t motion_layer = 0x8E06;
        static constexpr uint16_t motion_frames = 0x8D14;
        static constexpr uint16_t motion_scale = 0x8D0A;
        static constexpr uint16_t side_plus_layer = 0x8E2E;
        static constexpr uint16_t side_plus_frames = 0x8D46;
        static constexpr uint16_t side_plus_scale = 0x8D12;
        static constexpr uint16_t side_minus_layer = 0x8E1A;
        static constexpr uint16_t side_minus_frames = 0x8D40;
        static constexpr uint16_t side_minus_scale = 0x8D0C;
        static constexpr uint16_t depth_layer = 0x8DF2;
        static constexpr uint16_t depth_frames = 0x8D0E;
        static constexpr uint16_t depth_scale = 0x8D08;
        static constexpr uint16_t largest_sway = 0x8CFC;
        static constexpr uint16_t largest_wobble = 0x8D74;
        static constexpr uint16_t largest_condition = 0x8D62; // word; also the count of reaction records
        static constexpr uint16_t reach_base_table = 0x8D18;       // words by condition level
        static constexpr uint16_t reach_right_table = 0x8D76;
        static constexpr uint16_t reach_left_table = 0x8D9E;
        // Each layer record's descriptor (4000h, 23, the format byte) that the fight data's loading writes.
        static constexpr uint16_t base_descriptor = 0x8E4C;
        static constexpr uint16_t sway_descriptor = 0x8D52;
        static constexpr uint16_t wobble_descriptor = 0x8DDE;
        static constexpr uint16_t motion_descriptor = 0x8E0E;
        static constexpr uint16_t side_plus_descriptor = 0x8E36;
        static constexpr uint16_t side_minus_descriptor = 0x8E22;
        static constexpr uint16_t depth_descriptor = 0x8DFA;
        // State, scheduling, punches, knockdowns, data loading.
        static constexpr uint16_t boxer_styles = 0xAC06;             // BoxerStyle, 102 bytes a side
        static constexpr uint16_t player_position = 0xBE76;          // player_boxer +06, Vec3
        static constexpr uint16_t opponent_position = 0xBF6A;        // opponent_boxer +06, Vec3
        static constexpr uint16_t action_halted = 0xD36A;
        static constexpr uint16_t halt_word = 0xD36C;      // word: the last round ended or a stoppage
        static constexpr uint16_t countdown = 0xD370;                // signed count timer
        static constexpr uint16_t blow_window_index = 0xD376;
        static constexpr uint16_t blow_window_sum = 0xD378;
        static constexpr uint16_t excitement_level = 0xD37A;
        static constexpr uint16_t round_ticks = 0xD37C;
        static constexpr uint16_t blow_window = 0xD37E;    // ten words
        static constexpr uint16_t replay_entry_time = 0x8E5E;        // dword
        static constexpr uint16_t control_time = 0xD0B8;             // dword
        static constexpr uint16_t fight_frame_ticks = 0x9774;       // the ticks of the last fight tick
        static constexpr uint16_t facing_off = 0x8D44;
        static constexpr uint16_t option_off_flag = 0xB558; // option word: fixed weights
        static constexpr uint16_t presentation_flags = 0x8DC6; // a word per boxer
        static constexpr uint16_t boxers_midpoint = 0xA6EA;          // Vec3
        static constexpr uint16_t downed_boxer = 0x8D68;
        static constexpr uint16_t fall_target = 0xA6F0;              // Vec3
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
        static constexpr uint16_t arena_block = 0x8DD2;              // far pointers, offset then segment
        static constexpr uint16_t punch_anims_block = 0x8DCA;
        static constexpr uint16_t reaction_anims_block = 0x8D5E;
        static constexpr uint16_t contact_anims_block = 0x8D64;
        static constexpr uint16_t fight_anims_block = 0x8D04;
        static constexpr uint16_t phase8_anims_block = 0x8D70;
        static constexpr uint16_t shared_anims_loaded = 0xD656;
        static constexpr uint16_t fight_anims_loaded = 0xB1FC;
        static constexpr uint16_t phase8_anims_loaded = 0xA2E6;
        static constexpr uint16_t standing_frames = 0xA9F2;          // far pointer
        static constexpr uint16_t head_rest_roll = 0xA6E6;
        static constexpr uint16_t boxer_record_lead = 0xBE6E;        // the word before player_boxer
        static constexpr uint16_t head_rest_height = 0x8D02;
        static constexpr uint16_t reaction_record_bytes[3] = {reach_base_table, reach_right_table,
                                                              reach_left_table};  // 20 words each
        // The far pointers of the base table's entries 1 to 5.
        static constexpr uint16_t ring_data[5] = {crowd_models, crowd_model_1, crowd_model_2, crowd_model_3, crowd_model_4};

        // Words of the fight that other areas read.
        static constexpr uint16_t round_time_limit = 0x5ED8;       // dword
        static constexpr uint16_t rounds_per_bout = 0x5EDC;        // word
        static constexpr uint16_t boxers_heading = 0x99B8;
        static constexpr uint16_t bout_result = 0xB52E;            // word: how the bout ended, 1 to 7
        static constexpr uint16_t bout_winner = 0xD668;            // word: the winning boxer

        // Fight timing, replay, cameras, 3D frames, presentation.
        // Command streams and the control poll.
        static constexpr uint16_t command_cursors = 0x9134;        // two 8-byte cursors
        static constexpr uint16_t command_period = 0x623A;
        static constexpr uint16_t stream_bases = 0x92A2;           // two far pointers
        static constexpr uint16_t stream_ends = 0x92AA;            // two far pointers: next write
        static constexpr uint16_t stream_counts = 0x91EE;          // two words
        static constexpr uint16_t stream_capacity = 0x92A0;
        static constexpr uint16_t live_commands = 0x8EAC;          // two bytes
        static constexpr uint16_t recording_flag = 0x6240;
        static constexpr uint16_t saved_recording_flag = 0x92B2;
        static constexpr uint16_t demo_flag = 0xA6E2;
        static constexpr uint16_t no_human_flag = 0xD61A;          // both boxers computer-driven, or a replay
        static constexpr uint16_t human_control = 0x623C;  // word: 0 when both boxers are computer-driven
        static constexpr uint16_t clock_hold = 0x6234;
        static constexpr uint16_t time_step = 0x6238;
        static constexpr uint16_t pending_ticks = 0xD356;
        static constexpr uint16_t sample_countdown = 0xB31E;
        static constexpr uint16_t poll_busy = 0x625C;
        static constexpr uint16_t control_selectors = 0x08D6;      // two words: 1, 2 sticks, 3, 4 keys, 5 computer
        static constexpr uint16_t control_selector_1 = 0x08D8;
        static constexpr uint16_t joystick_in_use = 0x08DA;
        // The snapshot ring, the fight clock's words and the replay context.
        static constexpr uint16_t block_count = 0x8EAA;
        static constexpr uint16_t block_sizes = 0x92B4;            // ten words
        static constexpr uint16_t block_pointers = 0x92C8;         // ten words
        static constexpr uint16_t snapshot_slot_size = 0x9130;
        static constexpr uint16_t record_span = 0x91F8;            // dword
        static constexpr uint16_t snapshot_interval = 0x914C;
        static constexpr uint16_t snapshot_slots = 0x91F4;
        static constexpr uint16_t snapshot_bytes = 0x91F2;
        static constexpr uint16_t snapshot_ring = 0x9148;          // far pointer
        static constexpr uint16_t snapshots_allocated = 0x9132;
        static constexpr uint16_t snapshot_ring_label = 0x6242;
        static constexpr uint16_t stream_labels[2] = {0x624C, 0x6254};
        static constexpr uint16_t slot_clocks = 0x914E;            // 40 dwords
        static constexpr uint16_t slot_countdowns = 0x9200;        // 40 dwords
        static constexpr uint16_t slot_cursors = 0x8EAE;           // 40 x 16 bytes
        static constexpr uint16_t slot_index = 0x912E;
        static constexpr uint16_t slot_countdown = 0xA8D4;         // dword
        static constexpr uint16_t frame_ticks = 0xD652;
        static constexpr uint16_t record_end = 0xCB60;             // dword
        static constexpr uint16_t recorded_length = 0x91FC;        // dword: the control time the replay began at
        static constexpr uint16_t saved_slot_index = 0x8EA8;
        static constexpr uint16_t saved_sample_countdown = 0x91F6;
        static constexpr uint16_t saved_pending_ticks = 0x9146;
        static constexpr uint16_t saved_demo_flag = 0x92E2;
        // Cameras: the current camera's words, the slots' work words.
        static constexpr uint16_t cam_follow = 0x9734;
        static constexpr uint16_t cam_follow_offset = 0xCCDA;      // Vec3
        static constexpr uint16_t cam_target = 0xD65E;
        static constexpr uint16_t cam_snap = 0xCBC8;
        static constexpr uint16_t cam_view_flag = 0xB530;
        static constexpr uint16_t cam_min_height_slope = 0x8E8C;
        static constexpr uint16_t camera_distance = 0x8E88;        // written on a slot camera's load, read by none
        static constexpr uint16_t camera_load_mark = 0x8E8A;       // 32 after a slot camera, 6 after one without
        static constexpr uint16_t cam_orbit_work = 0x8E92;         // Vec3
        // The size numerators' sources (the figures' scale words).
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
        static constexpr uint16_t size_c6f4_player = 0xCB54;
        static constexpr uint16_t size_c6f4_opponent = 0xCB5C;
        static constexpr uint16_t size_b06e_player = 0xB4CC;
        static constexpr uint16_t size_b06e_opponent = 0xB4D0;
        // 3D frames and layouts.
        static constexpr uint16_t draw3d_frame_mode = 0x622A;         // word 1..7
        static constexpr uint16_t draw3d_view_rect = 0x622C;          // x, y, width, height
        static constexpr uint16_t draw3d_grid_y = 0x7160;             // three words
        static constexpr uint16_t draw3d_grid_x = draw3d_grid_y + 6;  // three words, directly after the rows
        static constexpr uint16_t draw3d_spare_object = 0xBE62;
        static constexpr uint16_t draw3d_player_closeup = 0xD352;
        static constexpr uint16_t draw3d_opponent_closeup = 0xD354;
        static constexpr uint16_t preview_buffer_left = 0xD670;      // far pointer
        static constexpr uint16_t preview_buffer_right = 0x9712;     // far pointer
        // Presentation: message line, texts, overlays, the pre-fight, announcements, result page.
        static constexpr uint16_t bout_message_line_side = 0x9312;  // -1 once expired
        static constexpr uint16_t bout_message_line_stamp = 0x9314;
        static constexpr uint16_t bout_message_x = 0x6752;          // 2 words: x of side 0's and side 1's messages
        static constexpr uint16_t bout_message_texts = 0x6756;      // near pointers by message number
        static constexpr uint16_t bout_compose_suffix = 0x66BA;
        static constexpr uint16_t bout_after_rounds_text = 0x66BC;
        static constexpr uint16_t bout_after_minutes_text = 0x66BF;
        static constexpr uint16_t bout_heading_texts[3] = {0x66CE, 0x66EA, 0x66FE};  // by fight kind
        static constexpr uint16_t bout_between_names_text = 0x6715;
        static constexpr uint16_t side_profile = 0xA760;            // 2 career records of 136 bytes: side 0, side 1
        static constexpr uint16_t bout_show_text_frames = 0xA6FC;   // 3 far pointers
        static constexpr uint16_t fight_kind = 0x08BA;
        static constexpr uint16_t overlay_sprite_file = 0xA8A6;     // far pointer: picture slot 13, 0:0 when empty
        static constexpr uint16_t overlay_sprite_pictures = 0xCC04; // 24 far pointers, entry 23 the companion
        static constexpr uint16_t overlay_sprite_masks = 0xCB66;    // 24 far pointers, same order
        static constexpr uint16_t round_digit_pictures = 0xA692;    // 11 far pointers: digits 0-9, the card
        static constexpr uint16_t session_state = 0x08A8;           // 0 normal, 1 demonstration, 2 interrupted
        static constexpr uint16_t sample_file_name = 0xD304;        // the bout's sound file, named by the pre-fight
        static constexpr uint16_t pre_fight_intro_bank = 0xD35E;    // far pointers
        static constexpr uint16_t pre_fight_intro_sequences = 0xD332;
        static constexpr uint16_t intro_pictures_19 = 0xA6F6;       // image tables of the slideshow's slots
        static constexpr uint16_t intro_pictures_20 = 0x9A64;
        static constexpr uint16_t intro_pictures_21 = 0xB560;
        static constexpr uint16_t intro_pictures_22 = 0xA9F6;
        static constexpr uint16_t intro_pictures_23 = 0xA71C;
        static constexpr uint16_t intro_frame_order = 0x65C6;       // 16 words
        static constexpr uint16_t pre_fight_weigh_in_texts[4] = {0x65AC, 0x65AE, 0x65B0, 0x65B2};  // near pointers
        static constexpr uint16_t pre_fight_weight_0 = 0xA77A;      // byte: pounds - 60
        static constexpr uint16_t pre_fight_weight_1 = 0xA802;
        static constexpr uint16_t pre_fight_song_name = 0x65E6;     // near pointer
        static constexpr uint16_t pre_fight_sample_suffix = 0x65E8; // near pointer
        static constexpr uint16_t pre_fight_fight_bank_name = 0x6582;  // texts
        static constexpr uint16_t pre_fight_intro_bank_name = 0x6588;
        static constexpr uint16_t pre_fight_intro_sequences_name = 0x658E;
        static constexpr uint16_t pre_fight_effect_block_name = 0x6594;
        static constexpr uint16_t pre_fight_effect_suffix = 0x659C;
        static constexpr uint16_t pre_fight_sequence_name = 0x65A6;
        static constexpr uint16_t bout_phrase_opening = 0x65B4;
        static constexpr uint16_t bout_phrase_stoppage[4] = {0x65B6, 0x65B8, 0x65BA, 0x65BC};
        static constexpr uint16_t bout_phrase_scorecard[3] = {0x65BE, 0x65C0, 0x65C2};
        static constexpr uint16_t bout_phrase_decision = 0x65C4;
        static constexpr uint16_t bout_stoppage_middle_1 = 0x65FE;
        static constexpr uint16_t bout_stoppage_middle_3 = 0x6602;
        static constexpr uint16_t bout_scorecards_text = 0x6607;
        static constexpr uint16_t bout_scorecard_names = 0x5EDE;    // 3 near pointers
        static constexpr uint16_t bout_score_separators[2] = {0x6618, 0x661A};  // player higher, otherwise
        static constexpr uint16_t bout_draw_text = 0x661C;
        static constexpr uint16_t bout_result_4_text = 0x6634;
        static constexpr uint16_t bout_result_6_text = 0x6656;
        static constexpr uint16_t bout_career_closing[2] = {0x667A, 0x6690};
        static constexpr uint16_t bout_round_suffix = 0x66AE;
        static constexpr uint16_t bout_round_words = 0x66B2;        // near pointers by round 0 to 3
        static constexpr uint16_t bout_announce_time_text = 0x930C; // 5 bytes: m:ss
        static constexpr uint16_t bout_player_scores = 0xA94A;      // 3 scorecards each
        static constexpr uint16_t bout_opponent_scores = 0xA9BE;
        static constexpr uint16_t show_frame_images = 0x9A78;       // far pointers: images of picture 17
        static constexpr uint16_t show_backdrop_images = 0xD61E;    // far pointers: images of picture 18
        static constexpr uint16_t show_backdrops = 0x6498;          // rows of 4 image numbers of picture 18
        static constexpr uint16_t show_side_0_number = 0xA77D;      // byte +1Dh of side 0's career record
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
        static constexpr uint16_t show_health[2] = {player_health, opponent_health};  // the fight engine's words the replay stops on
        // Words the scene composition and the fight engine name too.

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
            {sample_countdown, 2},  // the control context word
            {0xB58E, 16},           // to the head of the preview object record
            {control_time, 4},
            {fight_clock, 50},      // BoutState
            {bout_grid_mode, 26},   // SessionFlags
        };

        // Menus, options and bouts.
        // The disk prompt and the fight data's file.
        static constexpr uint16_t fight_data_name = 0x0988;
        static constexpr uint16_t prompt_line_1 = 0x0992;          // the disk number follows it
        static constexpr uint16_t prompt_line_2 = 0x09A6;
        static constexpr uint16_t prompt_debug_format = 0x09B2;
        // The main menu, the pause box and the quit question.
        static constexpr uint16_t demo_file_absent = 0x08AA;       // 1 once the demonstration's file was missing
        static constexpr uint16_t demo_file_name = 0x0AE1;
        static constexpr uint16_t main_menu_screen = 0x12FE;       // WidgetScreen of the main menu
        static constexpr uint16_t demo_saved_selector_0 = 0xD35C;  // the selectors kept during a demonstration
        static constexpr uint16_t demo_saved_selector_1 = 0xD3B2;
        static constexpr uint16_t selected_model_0 = boxer_model_0;  // the boxers' scene models: the working records' bytes
        static constexpr uint16_t selected_model_1 = boxer_model_1;
        static constexpr uint16_t quit_question_text = 0x08F4;
        static constexpr uint16_t pause_line_1 = 0x0902;
        static constexpr uint16_t pause_line_2 = 0x0AD3;
        // Read by the career screens too.
        static constexpr uint16_t career_selection = 0x0BD6;       // the boxers' entries in the career list
        static constexpr uint16_t career_selection_b = 0x0BD8;
        static constexpr uint16_t delete_question = 0x08E6;        // text; also the bout's stop question
        // The options file, the options screen and the joystick calibration.
        static constexpr uint16_t option_weight_units = 0x08DC;    // 1: metric; first of the options file's four words
        static constexpr uint16_t option_rounds = 0x08DE;
        static constexpr uint16_t option_round_length = 0x08E0;
        static constexpr uint16_t option_fight = 0x08E2;
        static constexpr uint16_t options_file_name = 0x0910;
        static constexpr uint16_t options_screen = 0x17D0;         // WidgetScreen of the options screen
        static constexpr uint16_t options_title_text = 0x0B1A;
        static constexpr uint16_t options_length_text = 0x0B08;
        static constexpr uint16_t options_notice_text = 0x0B0D;
        static constexpr uint16_t options_title_colour = 0x6792;
        static constexpr uint16_t options_field_colour = 0x6796;   // colour word: the value fields' background
        static constexpr uint16_t calibration_line_1 = 0x0B27;
        static constexpr uint16_t calibration_line_2 = 0x0B42;
        static constexpr uint16_t calibration_colour = 0x6794;
        static constexpr uint16_t stick_button_shifts = 0x0B58;    // a shift count byte every 2 bytes, by stick
        // The bout's words.
        static constexpr uint16_t bout_view_inset_x = 0x08AC;      // the 3D view's inset from the sides
        static constexpr uint16_t bout_view_inset_y = 0x08AE;      // and from the top
        static constexpr uint16_t bout_player_camera_mode = 0x08B2;  // the next fight's camera mode, for its set-up
        static constexpr uint16_t bout_replay_stopped = 0x08B4;    // 1 held, 0 playing
        static constexpr uint16_t bout_replay_speed = 0x08B6;      // fight-clock units a tick
        static constexpr uint16_t bout_replay_speed_percent = 0x08B8;  // 10 x the speed
        static constexpr uint16_t bout_signal_pictures_on = 0x08BC;  // 1 while a round's screen shows
        static constexpr uint16_t bout_grid_x = 0x08C0;            // 3 words: the grid's column x
        static constexpr uint16_t bout_grid_y = 0x08C6;            // 3 words: the grid's row y
        static constexpr uint16_t bout_selected_camera = 0x08CC;   // the camera the keys chose
        static constexpr uint16_t bout_grid_refresh = 0x08CE;      // grid cell rendered next, 0 to 8
        static constexpr uint16_t bout_saved_view_size = 0x08D0;   // kept at the end of a round
        static constexpr uint16_t bout_saved_camera = 0x08D2;
        static constexpr uint16_t bout_saved_view_buffer = 0x08D4;
        static constexpr uint16_t bout_scene_file_a = 0x091C;      // text: the scene file's name
        static constexpr uint16_t bout_scene_file_b = 0x0AC7;      // text: the default scene file's name
        static constexpr uint16_t bout_stats_title_a = 0x0A41;     // texts around the round in the title
        static constexpr uint16_t bout_stats_title_b = 0x0A48;
        static constexpr uint16_t bout_stats_row_texts = 0x0A4E;   // 7 near pointers: row labels
        static constexpr uint16_t bout_stats_heading_texts = 0x0A5C;  // 2 near pointers: section headings
        static constexpr uint16_t bout_counter_suffix = 0x0A60;    // text after the counter's figure
        static constexpr uint16_t bout_counter_shown = 0x0A62;     // figure last drawn, -1 redraws
        static constexpr uint16_t bout_ask_load_a = 0x0A64;        // the scene file's questions
        static constexpr uint16_t bout_ask_save_a = 0x0A82;
        static constexpr uint16_t bout_ask_load_b = 0x0AA0;
        static constexpr uint16_t bout_clock_text = 0x0AEC;        // the clock's fixed text
        static constexpr uint16_t bout_clock_shown = 0x0AF2;       // 3 words: minutes, seconds, tenths drawn
        static constexpr uint16_t bout_inset_x_table = 0x0AF8;     // words by view size level
        static constexpr uint16_t bout_inset_y_table = 0x0B00;
        static constexpr uint16_t bout_menu_screen = 0x10DC;       // WidgetScreens of the in-fight menu and panels
        static constexpr uint16_t bout_menu_screen_grid = 0x1166;  // the in-fight menu with the grid on
        static constexpr uint16_t bout_replay_screen = 0x1254;
        static constexpr uint16_t bout_options_screen = 0x13DA;
        static constexpr uint16_t bout_editor_screen = 0x14A6;
        static constexpr uint16_t bout_views_screen = 0x152E;
        static constexpr uint16_t bout_scene_screen = 0x15D6;
        static constexpr uint16_t bout_break_screen = 0x1950;
        static constexpr uint16_t bout_final_screen = 0x1BFE;
        static constexpr uint16_t bout_settings_screen = 0x1CAE;
        static constexpr uint16_t bout_colour_panel_edge = 0x6768;  // colour word: the strip's edges and studs
        static constexpr uint16_t bout_colour_grid_frame = 0x679A;  // the grid mark's exclusive-or value
        static constexpr uint16_t bout_final_shown = 0xB1F0;       // 1 once the final panel was shown
        static constexpr uint16_t bout_view_size = 0xD618;         // 0 to 3, the view window's size
        // The picture slots and the far pointer tables their pictures fill.
        static constexpr uint16_t picture_names = 0x0928;          // 24 near pointers to file names
        static constexpr uint16_t picture_disks = 0x0958;          // 24 disk numbers
        static constexpr uint16_t picture_slots = 0xA872;          // 24 far pointers
        static constexpr uint16_t records_picture = 0xA674;        // picture 0
        static constexpr uint16_t editor_picture_1 = 0xD604;       // picture 1
        static constexpr uint16_t attribute_picture = 0xA6C6;      // picture 2
        static constexpr uint16_t picture_3_items = 0x9742;
        static constexpr uint16_t bout_panel_pictures = 0xA9CC;    // picture 4, then its second list at AACE
        static constexpr uint16_t bout_grid_frame_picture = 0xCA40;  // picture 5: left half of the grid's frame
        static constexpr uint16_t picture_6a = 0xBE66;
        static constexpr uint16_t editor_picture_7a = 0xC058;
        static constexpr uint16_t picture_9a = 0xB550;
        static constexpr uint16_t picture_12_items = 0xD1B2;       // the options screen's background first
        static constexpr uint16_t bout_menu_picture = 0xCBD4;      // picture 15: the in-fight menu's, then the panels'
        static constexpr uint16_t bout_replay_picture = 0xCBDC;
        static constexpr uint16_t bout_options_picture = 0xCBE0;
        static constexpr uint16_t bout_editor_picture = 0xCBE4;
        static constexpr uint16_t bout_views_picture = 0xCBE8;
        static constexpr uint16_t bout_scene_picture = 0xCBF0;
        static constexpr uint16_t bout_settings_picture = 0xCBF4;
        static constexpr uint16_t caption_shapes = 0xD3B6;         // picture 15's second list
        using PictureList = ::PictureList;
        using PictureSlot = ::PictureSlot;
        static constexpr PictureSlot picture_slot_table[24] = {
            {false, {{0x05AC, records_picture}, {}}},
            {false, {{0x05B1, editor_picture_1}, {}}},
            {false, {{0x05B6, attribute_picture}, {}}},
            {false, {{0x05BB, picture_3_items}, {}}},
            {false, {{0x05C4, bout_panel_pictures}, {0x05D9, 0xAACE}}},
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

    // The buffers are made with all four planes; a buffer's header width is
    // its bytes a row, eight pixels each; the DrawContext's pixel columns of
    // the clip window are the line clipper's.
    static constexpr uint16_t surf_buffer_plane_mask = 0x0F;
    static constexpr uint8_t surf_buffer_planes = 4;  // one after another in the buffer's segment
    static constexpr uint8_t surf_width_shift = 3;
    static constexpr uint16_t surf_clip_pixel_x = 26;
    // Both display pages' contexts draw into the video segment.
    static constexpr uint16_t surf_screen_segment = 0xA000;

    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x000A);
        static constexpr Far copy_block16_source = game_far(0x3E22, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0934;    // far pointer, offset then segment
        // Handler offsets the installers compare a vector with.
        static constexpr uint16_t timer_isr_offset = 0x0F33;
        static constexpr uint16_t keyboard_isr_offset = 0x19A4;
        // The channel set-up's two reads of a track record return here.
        static constexpr uint16_t stream_start_read_return = 0x0EA4;
        static constexpr uint16_t stream_position_read_return = 0x0EBA;
        // The find-first routine's tail, where the find-next routine jumps back:
        // the name's copy, the 0 answer and the return it jumps back to.
        static constexpr uint16_t find_tail_copy = 0xA871;
        static constexpr uint16_t find_tail_zero = 0xA88A;
        static constexpr uint16_t find_tail_return = 0xA885;
        // The sequencer's calls of the driver's note-off slots and of the note-off.
        static constexpr uint16_t note_off_slot_return = 0x1097;
        static constexpr uint16_t notes_off_midi_slot_return = 0x1407;
        static constexpr uint16_t notes_off_voice_slot_return = 0x138C;
        static constexpr uint16_t music_voices_note_off_return = 0x1037;
        // The effect routines' calls: the play's, the play on a channel's,
        // the start's two, the stop's two and the release's.
        static constexpr SndEffectReturns effect_returns{
            .play = 0x039F,
            .play_at_start = 0x0448,
            .start_stop = 0x053A,
            .start_stream = 0x0571,
            .stop_notes_off = 0x05AA,
            .stop_stream = 0x05C5,
            .release_stop = 0x0428,
        };
        // The toolkit's places: its loops', jumps' and division's.
        static constexpr UiPoints ui_points{
            .step_focus_loop = 0x0DEC,
            .hit_test_loop = 0x0E86,
            .rect_text_store = 0x0F1E,
            .rect_slider_store = 0x0F2D,
            .enable_search_loop = 0x13F6,
            .take_zero_return = 0x1389,
            .value_zero_extension = 0x1814,
            .pointer_rounding = 0x00B1,
        };
        // The activation's poll points: the slider's jump back to the shared
        // press, the controls' back to the slider's clamp, the selectors'.
        static constexpr UiActivatePolls ui_activate_polls{
            .shared_press = 0x1063,
            .slider_clamp = 0x1182,
            .selector_press = 0x12E7,
            .wrap_test = 0x133C,
        };
        // The widget press's poll points: the selectors' jump back to the
        // slider's drawing, then the radio group's loop.
        static constexpr UiPressPolls ui_press_polls{
            .selector_drawing = 0x14BE,
            .radio_member_off = 0x157E,
            .radio_member_store = 0x1580,
            .radio_next_record = 0x158D,
            .radio_loop_test = 0x14FB,
        };

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.
        static constexpr uint16_t crit_handler = 0x0938;         // far pointer, offset then segment
        // The rate installers' IDIV, each eight bytes into its routine (after the
        // frame, the argument load and the dividend), as in every program.
        static constexpr uint16_t timer_rate_division = 0x0DCF;
        static constexpr uint16_t timer_rate_chain_division = 0x0DF0;
        // The debug console's two print bodies: the digits' and the
        // character's, where the prints at the mark jump and the prints at a
        // place fall in.
        static constexpr uint16_t mono_digits_body = 0x3422;
        static constexpr uint16_t mono_char_body = 0x348E;

        // The angles: where the cosine's entry jumps back into the sine's body,
        // behind the sine's load of its argument.
        static constexpr uint16_t geo_sine_body = 0x37D4;
        // The 3D segment's crossing: where the near plane's entry joins the
        // depth entry's body, behind its load of z.
        static constexpr uint16_t geo_segment_body = 0x3C27;
        // The polygon fills: the vertex-list body, where the pattern step jumps
        // back to.
        static constexpr uint16_t poly_vertex_body = 0x292E;
        // The text widths: the body both entries run, behind the count's load.
        static constexpr uint16_t surf_text_width_body = 0x393A;

        // Memory manager, file wrappers, resources and archives, file search.
        // The shared bodies the loaders' and file wrappers' entries run on into.
        static constexpr uint16_t res_raw_body = 0x1EC5;
        static constexpr uint16_t res_packed_body = 0x1F38;
        static constexpr uint16_t res_wrapper_body = 0x20A2;
        static constexpr uint16_t res_packed_paragraphs_body = 0x0C31;
        static constexpr uint16_t sys_load_file_body = 0x1C1F;
        static constexpr uint16_t sys_save_file_body = 0x36FD;
        static constexpr uint16_t res_decoder_table = 0x2028;    // far pointers: method 1, method 2
        // The table reset inside mem_init, where mem_reset jumps back to.
        static constexpr uint16_t mem_table_reset = 0x21F1;
        static constexpr uint16_t surf_pool_top = 0x8936;        // first free byte of the surface pool
        static constexpr uint16_t huff_offsets = 0xAAF8;         // 16 words: symbol offset by code length
        static constexpr uint16_t huff_limits = 0xAB18;          // 16 words: first code past each length
        static constexpr uint16_t huff_symbols = 0xAB38;         // 256 bytes: the symbols in code order

        // Fixed-point math, projection, line clipper, polygons, shape tables.
        static constexpr uint16_t geo_slope_limit = 0x9E9E;      // major extents below it use the table
        static constexpr uint16_t geo_slope_rows = 0x9EA0;       // near pointers to rows of slope words
        static constexpr uint16_t ctx_current = 0xBF8A;          // the renderer's current DrawContext
        // The forward edge walk's jump on the direction code, where a code
        // above 9 stops the run (the backward walk's places are not known).
        static constexpr uint16_t edge_forward_jump = 0x2BA1;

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
        static constexpr uint16_t surf_pool_start = 0x8938;        // contexts and row tables up to surf_pool_end
        static constexpr uint16_t surf_pool_end = 0x9748;           // the first byte after the pool (code)
        static constexpr uint16_t surf_page_contexts = 0xC33A;     // 8 far pointers, one per display page
        static constexpr uint16_t gfx_reveal_pass_rows = 0x4FFC;   // 12 bytes: each pass's first row
        static constexpr uint16_t gfx_reveal_masks = 0x5008;       // 8 bytes: a row's pixel mask by step
        static constexpr uint16_t gfx_plane_pick = 0x5020;         // 16 words: a plane set's next plane word
        static constexpr uint16_t gfx_plane_handlers = 0x5040;     // 16 words: its span routine's offset
        // The planar bitmaps: tables before the body, the step lists it
        // rebuilds (plane words or sets at +0, offsets or advances at +8,
        // plane segments at +16, four words each), the loop tables.
        static constexpr uint16_t gfx_blit_plane_index_table_ega = 0x556A;  // 16 bytes: the next plane of a set
        static constexpr uint16_t gfx_blit_plane_bit_table_ega = 0x557A;    // 16 bytes: its bit
        static constexpr uint16_t gfx_blit_plane_keep_table_ega = 0x558A;   // 4 bytes: the set without plane p
        static constexpr uint16_t gfx_blit_plane_mask_table_ega = 0x558E;   // 4 bytes: plane p's Map Mask
        static constexpr uint16_t gfx_blit_steps_ega = 0x5592;
        static constexpr uint16_t gfx_blit_replace_loops_ega = 0x5BC6;
        static constexpr uint16_t gfx_blit_and_loops_ega = 0x3D3A;
        static constexpr uint16_t gfx_blit_or_loops_ega = 0x77F0;
        static constexpr uint16_t gfx_blit_screen_loops_ega = 0x5BE6;
        static constexpr uint16_t gfx_blit_area_masks_ega = 0xB182;         // 8 bytes: the area's left keep masks
        static constexpr uint16_t gfx_blit_screen_area_masks_ega = 0xBDE8;

        // Main module: title sequence, text printing, sound requests, status panel, utilities.

        // Widget toolkit and mouse.

        // Small game modules.
        static constexpr Far box_text_state = Far{0x0000, dgroup - 0x58};  // the message boxes' TextState

        // Screen buffers and update list, scene composition, figures, ring, arena, crowd.

        // Fight simulation.

        // Fight timing, replay, cameras, 3D frames, presentation.
    };

    // Texts revealed centred over the running view take the caption colour.
    static constexpr uint16_t centred_text_colour = ds::colour_frame;

    // The song linking's walk over a stream ends at the entry's offset plus
    // the size in its first four bytes (game/common/sound/snd_names_impl.h).
    static constexpr bool snd_stream_ends_at_its_size = true;

    // The event decoder reads a velocity byte after the notes 81h to D8h
    // only: a note 80h has none (game/common/sound/seq_events_impl.h).
    static constexpr bool note_80h_without_velocity = true;
    // The event decoder stores each byte's step of a variable-length
    // number in the record before it steps its address past the byte
    // (game/common/sound/seq_events_impl.h).
    static constexpr bool seq_number_stored_before_step = true;

    // The disc returns before the span call when its clipped rows leave
    // none (game/common/geometry/poly_circle_impl.h).
    static constexpr bool disc_skips_span_call_without_rows = true;

    // The search for a kept copy examines the lowest cached descriptor before
    // its first bound test, so an empty cache part has it look at the top
    // sentinel (game/common/system/mem_blocks_impl.h).
    static constexpr bool kept_search_examines_first_unbounded = true;

    // The boxer selection screen makes both picture boxes before it places
    // either (game/common/career/career_select_impl.h).
    static constexpr bool select_boxes_made_before_placed = true;

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/ega/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Ega>(cs, ip); }
};
