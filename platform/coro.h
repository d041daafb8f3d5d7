// The program's coroutine: an execution context with a stack of its own on
// the main thread. The host resumes it; it yields back. Nothing travels
// through a switch.
#pragma once

#include <cstdint>

struct Coroutine {
    void* saved_sp;          // the coroutine's stack pointer while suspended
    void* resumer_sp;        // the resumer's stack pointer while it runs
    int32_t (*body)();
    uint8_t* stack;          // lowest usable address (a guard page lies below)
    uint64_t stack_size;     // a multiple of 4096
    uint8_t done;            // the body has returned
    // Bookkeeping for sanitizer fiber switching and stack registration.
    void* fake_stack;
    const void* resumer_stack_bottom;
    uint64_t resumer_stack_size;
    uint32_t valgrind_id;
};

// A coroutine that runs body on a stack of size bytes (rounded up to 4096),
// or null when the record or the stack cannot be had.
Coroutine* cpu_coro_create(int32_t (*body)(), uint64_t size);
// Runs co until it yields or its body ends; a finished coroutine comes straight back.
void cpu_coro_resume(Coroutine* co);
// Called on co's own stack: back to the resumer until the next resume.
void cpu_coro_yield(Coroutine* co);
void cpu_coro_free(Coroutine* co);  // null is allowed

void* cpu_coro_saved_sp(const Coroutine* co);
void cpu_coro_set_saved_sp(Coroutine* co, void* sp);
uint8_t* cpu_coro_stack_top(const Coroutine* co);

// The coroutine running now (the one resumed last and not yet yielded), or null.
Coroutine* cpu_coro_current();

// Lets snapshots copy a suspended coroutine's stack under AddressSanitizer,
// whose poisoned frame guards would otherwise trip a plain copy.
void cpu_coro_copy_stack_out(void* dst, const void* src, uint64_t size);
void cpu_coro_copy_stack_in(void* dst, const void* src, uint64_t size);

// The context switch: saves the callee-saved context on the current stack,
// stores the stack pointer in *save_slot, loads new_sp and restores the
// context found there.
extern "C" void cpu_coro_switch(void** save_slot, void* new_sp);
