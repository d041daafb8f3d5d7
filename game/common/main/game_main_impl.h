// The game's main routine (see game_main.h). Included only by the file of
// each program that instantiates it. Every string, table and flag it reads
// lies in the loaded program's data segment, named through P::ds.
#pragma once

#include "game/common/main/game_main.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace game_main_detail {

// The frame: 62h bytes of locals.
constexpr uint16_t FRAME = 0x62;
constexpr int LETTER_OR_FREE = -0x04;  // the driver's first letter, later the free paragraphs
constexpr int NUMBER_TEXT = -0x14;     // 16 bytes: the number of the memory message
constexpr int HAVE_BYTES = -0x18;      // dword
constexpr int NEED_BYTES = -0x1C;      // dword
constexpr int MESSAGE = -0x62;         // 70 bytes: the memory question

constexpr uint16_t NO_SOUND = 6;
constexpr uint16_t NO_MATCH = 5;
constexpr uint16_t DEFAULT_DRIVER_PARAM = 0x473A;
constexpr uint16_t SONG_BUFFER_PARAGRAPHS = 350;
constexpr uint16_t TITLE_PICTURE_AT_START = 15;
constexpr int16_t LOW_MEMORY_PARAGRAPHS = 0x2A85;

// Key words of the hotkeys: a character code, or a scan code in the high byte.
constexpr uint16_t KEY_CTRL_P = 0x0010, KEY_CTRL_R = 0x0012, KEY_ALT_M = 0x3200, KEY_CTRL_S = 0x0013;
constexpr uint16_t KEY_CTRL_X = 0x0018, KEY_CTRL_Q = 0x0011;

// The text routines write a font's state, its first 22 bytes, in the
// font's own block: a resident font in a memory block too short for them
// (a damaged font file) is the loaders' damaged-file stop, naming the file.
constexpr uint16_t FONT_STATE_BYTES = 22;

template <class P>
bool holds_font_state(Far font) {
    return pack_room::holds(pack_room::block_of<P>(font), font, FONT_STATE_BYTES);
}

// A 32-bit value shifted left by 4 one bit at a time, as the compiled loop
// does (SHL, RCL, LOOP), with its poll point on the back edge: the LOOP
// jumps back after the first three passes and falls through after the fourth.
inline uint32_t times_16(const auto& R, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        R.block(3);
        v <<= 1;
        if (i < 3) R.poll();
    }
    return v;
}

}  // namespace game_main_detail

template <class P>
void game_main() {  // far, never returns
    using namespace game_main_detail;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    Here<P> R{Rid::game_main};
    // PUSH BP, MOV BP,SP, SUB SP,62h; the first local word cleared; the
    // timer's CALL.
    R.enter(FRAME);
    R.block(5);
    R.set_local(LETTER_OR_FREE, 0);
    // No register keeps the count or the vector across the calls: each
    // test compares the count in the frame (CMP [BP+6]), each word is read
    // through the vector loaded into BX from the frame.
    auto argc = [&R] { return int16_t(R.arg(0)); };
    auto word = [&R](int n) {
        const uint16_t argv = R.arg(1);
        return R.ds_word(uint16_t(argv + 2 * n));
    };
    // The option's offset moved and pushed, the word read through BX and
    // pushed, CALL; ADD SP, the answer's test and its jump.
    auto equals = [&](uint16_t text, uint16_t option) {
        R.block(5);
        R.call_far(Rid::rtl_strcmp, text, option);
        R.block(3);
        return cpu_regs.AX == 0;
    };

    // The services, in their fixed order.
    R.call_far(Rid::timer_install_100hz);
    R.block(1);
    R.call_far(Rid::mem_init_default);
    R.block(1);
    R.call_far(Rid::gfx_init_video);
    R.block(3);
    R.set_ds_word(ds::debug_switch, 0);
    if (argc() > 1 && equals(word(1), ds::opt_debug_word)) {
        R.block(1);
        R.call_far(Rid::sys_hercules_graphics_mode);
        R.block(1);
        R.set_ds_word(ds::debug_switch, 1);
    }
    R.block(1);
    R.call_far(Rid::gfx_video_module_init);
    R.block(1);
    R.call_far(Rid::mod_numlock_off);
    R.block(1);
    R.call_far(Rid::input_install_keyboard);
    R.block(5);  // the routine's segment and offset each moved and pushed, CALL
    R.call_far(Rid::input_set_poll_hook, R.far_to(Rid::input_poll_default));
    R.block(4);  // ADD SP; 5 moved and pushed; CALL
    R.call_far(Rid::input_set_key_queue_size, uint16_t(5));
    R.block(6);  // ADD SP; the far address's segment and offset each moved and pushed; CALL
    R.call_far(Rid::mod_copy_block16, P::cs::copy_block16_source);
    R.block(2);  // ADD SP, CALL
    R.call_far(Rid::calibrate_timing);

    // Each binding: the routine's segment and offset and the key word each
    // moved and pushed, CALL; the ADD SP after.
    R.block(7);
    R.call_far(Rid::input_add_hotkey, KEY_CTRL_P, R.far_to(Rid::front_pause_box));
    R.block(8);
    R.call_far(Rid::input_add_hotkey, KEY_CTRL_R, R.far_to(Rid::mod_text_prompt_screen));
    R.block(8);
    R.call_far(Rid::input_add_hotkey, KEY_ALT_M, R.far_to(Rid::career_sound_toggle_box_alt));
    R.block(8);
    R.call_far(Rid::input_add_hotkey, KEY_CTRL_S, R.far_to(Rid::career_sound_toggle_box));
    R.block(6);  // ADD SP; the handler's two words moved and pushed; CALL
    R.call_far(Rid::sys_install_critical_handler, R.far_to(Rid::mod_message_box));

    // The command words: word 2 names the driver, word 3 may switch the
    // sound off or name the other driver.
    R.block(3);  // ADD SP; the count's compare and jump
    if (argc() > 2) {
        R.block(5);  // the word read through BX and pushed, the buffer's offset moved and pushed, CALL
        R.call_far(Rid::rtl_strcpy, ds::driver_name, word(2));
        R.block(1);  // ADD SP
    }
    R.block(2);
    if (argc() > 3) {
        if (equals(word(3), ds::opt_no_sound_word)) {
            R.block(5);  // the two offsets moved and pushed, CALL
            R.call_far(Rid::rtl_strcpy, ds::driver_name, ds::no_sound_driver_name);
            R.block(8);
            R.call_far(Rid::input_add_hotkey, KEY_ALT_M, R.far_to(Rid::game_null_hotkey));
            R.block(8);
            R.call_far(Rid::input_add_hotkey, KEY_CTRL_S, R.far_to(Rid::game_null_hotkey));
            R.block(3);  // ADD SP, the store, the jump past the other word
            R.set_ds_word(ds::sound_setting, NO_SOUND);
        } else if (equals(word(3), ds::opt_alt_driver_word)) {
            R.block(5);
            R.call_far(Rid::rtl_strcpy, ds::driver_name, ds::alt_driver_name);
            R.block(1);  // ADD SP
        }
    }

    // The driver's first letter picks the sound setting: the first entry of
    // the driver table whose name starts with the same letter, any case.
    R.block(5);  // ADD SP; the byte loaded, CBW, pushed; CALL
    R.call_far(Rid::rtl_toupper, uint16_t(int8_t(R.ds_byte(ds::driver_name))));
    R.block(2);  // ADD SP, the store
    R.set_local(LETTER_OR_FREE, cpu_regs.AX);
    R.block(2);
    if (R.ds_word(ds::sound_setting) != NO_SOUND) {
        R.block(1);
        R.set_ds_word(ds::sound_setting, 0);
        for (;;) {
            R.block(2);
            uint16_t setting = R.ds_word(ds::sound_setting);
            if (int16_t(setting) >= 5) break;
            // the setting loaded again into BX, the entry's pointer through
            // it, its byte loaded, CBW, pushed; CALL
            R.block(7);
            uint16_t name = R.ds_word(uint16_t(ds::driver_table + 2 * R.ds_word(ds::sound_setting)));
            R.call_far(Rid::rtl_toupper, uint16_t(int8_t(R.ds_byte(name))));
            R.block(3);  // ADD SP, the compare and its jump
            if (cpu_regs.AX == R.local(LETTER_OR_FREE)) break;
            R.block(2);  // INC [setting], the JMP back to the test
            R.set_ds_word(ds::sound_setting, uint16_t(R.ds_word(ds::sound_setting) + 1));
            R.poll();
        }
    }
    R.block(3);
    R.set_ds_word(ds::driver_param, DEFAULT_DRIVER_PARAM);
    if (argc() > 3 && equals(word(3), ds::opt_param_zero_word)) {
        R.block(1);
        R.set_ds_word(ds::driver_param, 0);
    }

    // Screen, disk set, the first picture, the quit keys.
    R.block(1);
    R.call_far(Rid::surf_select_screen);
    R.block(1);
    R.call_far(Rid::front_clip_full_screen);
    R.block(3);
    R.call_far(Rid::sys_file_paragraphs_opt, ds::disk_set_probe_file);
    R.block(3);  // ADD SP, the answer's test and jump
    if (cpu_regs.AX != 0) {
        R.block(1);
        R.set_ds_word(ds::disk_set_index, 1);
    }
    // The disk worked out by a compare and jumps and pushed, the name's
    // offset moved and pushed; CALL.
    R.block(8);
    R.call_far(Rid::front_load_file_or_prompt, ds::disk_check_file,
               uint16_t(R.ds_word(ds::disk_set_index) != 0 ? 1 : 2));
    R.block(4);  // ADD SP; the number moved and pushed; CALL
    R.call_far(Rid::front_load_picture, TITLE_PICTURE_AT_START);
    R.block(2);  // ADD SP, CALL
    R.call_far(Rid::mouse_init);
    R.block(1);
    R.call_far(Rid::ui_open_screen);
    R.block(7);
    R.call_far(Rid::input_add_hotkey, KEY_CTRL_X, R.far_to(Rid::front_quit_dialog));
    R.block(8);
    R.call_far(Rid::input_add_hotkey, KEY_CTRL_Q, R.far_to(Rid::front_quit_dialog));
    R.block(1);  // ADD SP

    // The resident resources, the text style, the palette picture.
    const uint16_t names[4] = {ds::resource_main_text_style, ds::resource_digit_text_style,
                               ds::resource_title_text_style, ds::resource_fourth};
    const uint16_t slots[4] = {ds::bout_default_text_state, ds::bout_panel_font, ds::title_text_style,
                               ds::show_result_text_state};
    for (int i = 0; i < 4; i++) {
        R.block(3);
        R.call_far(Rid::res_load_packed, names[i]);
        if (!holds_font_state<P>(dx_ax_far())) {
            pack_room::damaged_stop(R, names[i]);
            return R.leave_ret_far();
        }
        R.block(3);
        R.set_ds_far(slots[i], dx_ax_far());
    }
    R.block(3);
    R.call_far(Rid::surf_select_text_state, pushed_ds_far(R, ds::bout_default_text_state));
    R.block(4);  // ADD SP; 0 moved and pushed; CALL
    R.call_far(Rid::ui_show_picture_with_palette, uint16_t(0));

    // Song buffer and sound.
    R.block(6);  // ADD SP; the two words moved and pushed; CALL
    R.call_far(Rid::mem_alloc, ds::song_buffer_name, SONG_BUFFER_PARAGRAPHS);
    R.block(3);
    R.set_ds_far(ds::song_buffer, dx_ax_far());
    R.block(3);
    R.call_far(Rid::snd_set_files_required, uint16_t(1));
    R.block(5);  // ADD SP; the name's offset moved and pushed; PUSH CS, CALL
    R.call_far(Rid::game_init_sound, ds::driver_name);
    R.block(3);  // ADD SP, the compare and its jump
    if (R.ds_word(ds::sound_setting) == NO_SOUND) {
        R.block(1);
        R.call_far(Rid::snd_effects_disable);
        R.block(1);
        R.call_far(Rid::snd_music_disable);
    }
    R.block(1);
    R.call_far(Rid::sys_install_divide_handler);
    R.block(1);
    R.call_far(Rid::draw3d_init);

    // Memory check: with too little left, the question whether to go on.
    R.block(1);
    R.call_far(Rid::mem_free_paragraphs);
    R.block(3);
    R.set_local(LETTER_OR_FREE, cpu_regs.AX);
    const int16_t free_paragraphs = int16_t(cpu_regs.AX);
    auto table_need = [&] {
        return int16_t(R.ds_word(uint16_t(ds::memory_table + 2 * R.ds_word(ds::sound_setting))));
    };
    // Each test with its jump: the remap flag's CMP / JZ, the table word's
    // MOV BX / SHL / MOV / CMP / JG; the buffer mode's CMP / JZ, the free
    // count's CMP / JL.
    bool short_of_memory = false;
    R.block(2);
    if (R.ds_word(ds::sprite_remap_flag) != 0) {
        R.block(5);
        short_of_memory = table_need() > free_paragraphs;
    }
    if (!short_of_memory) {
        R.block(2);
        if (R.ds_word(ds::alt_buffer_mode) != 0) {
            R.block(2);
            short_of_memory = free_paragraphs < LOW_MEMORY_PARAGRAPHS;
        }
    }
    if (short_of_memory) {
        R.block(6);
        R.set_local_dword(NEED_BYTES, times_16(R, uint32_t(int32_t(table_need()))));
        R.block(4);  // the need's two words stored; the paged mode's CMP / JZ
        if (R.ds_word(ds::alt_buffer_mode) != 0) {
            R.block(2);
            R.set_local_dword(NEED_BYTES, P::low_memory_need);  // the program's own constant
        }
        R.block(4);
        R.set_local_dword(HAVE_BYTES, times_16(R, uint32_t(int32_t(int16_t(R.local(LETTER_OR_FREE))))));
        // The have's two words stored; 10 moved and pushed, the number's LEA
        // and PUSH, the need's two words loaded, SUB / SBB, both pushed; CALL.
        R.block(13);
        const uint32_t need = R.local_dword(NEED_BYTES);  // loaded, then the have's words taken from it
        const uint32_t short_by = uint32_t(need - R.local_dword(HAVE_BYTES));
        R.call_far(Rid::rtl_ltoa, short_by, R.local_addr(NUMBER_TEXT), uint16_t(10));
        // Each copy: ADD SP; the second text's offset moved (or LEA'd) and
        // pushed, the message's LEA and PUSH; CALL.
        R.block(6);
        R.call_far(Rid::rtl_strcpy, R.local_addr(MESSAGE), ds::memory_message_head);
        R.block(6);
        R.call_far(Rid::rtl_strcat, R.local_addr(MESSAGE), R.local_addr(NUMBER_TEXT));
        R.block(6);
        R.call_far(Rid::rtl_strcat, R.local_addr(MESSAGE), ds::memory_message_tail);
        R.block(4);  // ADD SP; the message's LEA and PUSH; CALL
        R.call_far(Rid::career_question_dialog, R.local_addr(MESSAGE));
        R.block(3);  // ADD SP, the answer's test and jump
        if (cpu_regs.AX == 0) {
            R.block(1);
            R.call_far(Rid::sys_exit);
        }
    }

    R.block(3);
    R.call_far(Rid::scene_init, ds::scene_file_name);
    R.block(1);  // ADD SP
    for (;;) {  // never left
        R.block(2);  // PUSH CS and the near CALL
        R.call_far(Rid::title_sequence);
        R.block(1);
        R.call_far(Rid::front_main_menu);
        R.block(1);  // JMP back
        R.poll();
    }
}

// The handler of a switched-off hotkey: a two-byte frame dropped again, so
// that only the flags of its SUB SP,2 remain. Six instructions: PUSH BP,
// MOV BP,SP, SUB SP,2, MOV SP,BP, POP BP, RETF.
template <class P>
void game_null_hotkey() {
    Here<P> R{P::Rid::game_null_hotkey};
    R.enter(0);
    R.block(6);
    cpu_regs.SP = uint16_t(kit_sub16(cpu_regs.SP, 2));
    R.leave_ret_far();
}
