// The platform half of the coroutine: the stack area with its guard page and
// the first saved context that the switch restores into the trampoline.
#pragma once

#include <cstdint>

// A readable, writable stack area of size bytes (a multiple of 4096) with one
// inaccessible guard page below it; null on failure.
uint8_t* coro_stack_alloc(uint64_t size);
void coro_stack_release(uint8_t* stack, uint64_t size);
// Lays out the initial saved context at the top of [stack, stack + size) and
// answers the saved stack pointer that the first switch loads.
void* coro_initial_context(uint8_t* stack, uint64_t size);

extern "C" void cpu_coro_trampoline();
