// The program's run: its coroutine and body, the exit from any depth, and
// whole-machine snapshots (machine state plus the coroutine's live stack).
#pragma once

#include <cstdint>

#include "machine/cpu.h"
#include "platform/coro.h"

// The program's coroutine, created by the program start with
// cpu_program_body and CORO_STACK_SIZE; null between runs.
extern Coroutine* cpu_coroutine;

// The program body runs cpu_links.start_routine under the exit point. It may
// also be called directly on the caller's own stack (tests of routines): the
// tick then advances frames without yielding, and the exit still lands here.

struct Snapshot {
    uint8_t* state;          // cpu_visit_machine's regions, in visit order
    uint64_t state_size;
    uint8_t* stack_copy;     // the coroutine's live stack
    uint64_t stack_len;
    uint64_t stack_capacity;
    void* saved_sp;
};

// The size of a snapshot's state: one counting pass over cpu_visit_machine.
uint64_t cpu_snapshot_size();
// Fills snap from the machine and the suspended cpu_coroutine; false when
// memory is short (the buffers kept so far stay).
bool cpu_snapshot_take(Snapshot* snap);
// Puts the machine and the coroutine's stack back as snap holds them; the
// next resume continues where the snapshot was taken.
void cpu_snapshot_restore(const Snapshot* snap);
void cpu_snapshot_release(Snapshot* snap);
