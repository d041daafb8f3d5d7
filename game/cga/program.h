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

        // Memory manager, file wrappers, resources and archives, file search.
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

        // Renderer: screen memory, contexts, surfaces, drawing.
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
        static constexpr uint16_t res_decoder_table = 0x1FE8;   // far pointers: method 1, method 2
        static constexpr uint16_t huff_offsets = 0x7DBE;        // 16 words: symbol offset by code length
        static constexpr uint16_t huff_limits = 0x7DDE;         // 16 words: first code past each length
        static constexpr uint16_t huff_symbols = 0x7DFE;        // 256 bytes: the symbols in code order

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/cga/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Cga>(cs, ip); }
};
