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

        // Timer, exit chain, retrace wait, debug console, run-time library output.

        // Memory manager, file helpers, run-length decompression.

        // Main module: title sequence, text printing, music and effects, statistics panel.
    };

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(0x38F1, 0x000C);
    };

    enum class Rid : uint16_t {
#define ROUTINE(kind, name, seg, off, fn) name,
#define ROUTINE_ALIAS(other, name)
#include "game/vga/routines.def"
#undef ROUTINE
#undef ROUTINE_ALIAS
#define ROUTINE(kind, name, seg, off, fn)
#define ROUTINE_ALIAS(other, name) other = name,
#include "game/vga/routines.def"
#undef ROUTINE
#undef ROUTINE_ALIAS
    };

    static constexpr RoutineAddr addr[] = {
#define ROUTINE(kind, name, seg, off, fn) {seg, off, RoutineKind::kind, #name},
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
