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
        static constexpr uint16_t res_decoder_table = 0x2028;    // far pointers: method 1, method 2
        static constexpr uint16_t surf_pool_top = 0x8936;        // first free byte of the surface pool
        static constexpr uint16_t huff_offsets = 0xAAF8;         // 16 words: symbol offset by code length
        static constexpr uint16_t huff_limits = 0xAB18;          // 16 words: first code past each length
        static constexpr uint16_t huff_symbols = 0xAB38;         // 256 bytes: the symbols in code order

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/ega/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Ega>(cs, ip); }
};
