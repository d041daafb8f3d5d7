// The platform half of the coroutine: the stack area with its guard page and
// the first saved context that the switch restores into the trampoline.
#pragma once

#include <cstdint>

// The inaccessible page below every coroutine stack.
constexpr uint64_t CORO_GUARD_SIZE = 4096;

// A readable, writable stack area of size bytes (a multiple of 4096) with one
// inaccessible guard page below it; null on failure.
uint8_t* coro_stack_alloc(uint64_t size);
void coro_stack_release(uint8_t* stack, uint64_t size);
// Lays out the initial saved context at the top of [stack, stack + size) and
// answers the saved stack pointer that the first switch loads.
void* coro_initial_context(uint8_t* stack, uint64_t size);
// The part of that context both switches share: frame_size zeroed bytes
// ending at top, the current MXCSR at +0 and x87 control word at +4, and the
// trampoline as the return address at return_offset. Answers the frame's
// start, the saved stack pointer.
uint8_t* coro_lay_context(uint8_t* top, uint64_t frame_size, uint64_t return_offset);

extern "C" void cpu_coro_trampoline();
