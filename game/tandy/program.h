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
        static constexpr uint16_t divide_fault_cs = 0x6890;          // the last divide fault's CS:IP
        static constexpr uint16_t divide_fault_ip = 0x6892;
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
        static constexpr uint16_t key_chars_caps = 0x6E00;
        static constexpr uint16_t key_chars_ctrl = 0x6E5B;
        static constexpr uint16_t key_chars_alt = 0x6EB6;
        static constexpr uint16_t poll_hook = 0x6F12;                // far pointer
        static constexpr uint16_t timer_deadline = 0x7176;           // dword
        static constexpr uint16_t isr_deadline = 0x878A;             // dword, written by timer_set_deadline_tandy

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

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
        static constexpr uint16_t crit_handler = 0x093C;         // far pointer, offset then segment
        // The rate installers' IDIV, where a divisor that does not fit stops the run.
        static constexpr uint16_t timer_rate_division = 0x0DD3;
        static constexpr uint16_t timer_rate_chain_division = 0x0DF4;

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/tandy/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Tandy>(cs, ip); }
};
