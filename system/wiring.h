// The one place that connects the layers: the machine's links, the DOS
// layer's device links, the planar hooks and the sound driver table, plus
// the instruments the program start calls. What is not built yet is a null
// entry here.
#pragma once

#include <cstdint>

#include "platform/coro.h"

struct InstrumentLinks {
    void (*camera_init)(Coroutine* co, uint8_t* program_done, void (*key_push)(uint8_t byte));
    void (*camera_before_frame)();
    void (*camera_after_frame)();
    void (*cheat_hook)(uint32_t id);
    bool (*cheat_armed)();
    void (*cheat_reset)();
};

extern InstrumentLinks system_instruments;

// Fills cpu_links (but its start routine), dos_links, the planar hooks, the
// driver table's entries and system_instruments.
void system_wire();
