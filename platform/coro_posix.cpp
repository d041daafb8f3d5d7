// POSIX stack area (mmap with a guard page) and the System V initial context.
#if !defined(_WIN32)
#include "platform/coro_stack.h"

#include <sys/mman.h>

uint8_t* coro_stack_alloc(uint64_t size) {
    void* base = mmap(nullptr, size + CORO_GUARD_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (mprotect(base, CORO_GUARD_SIZE, PROT_NONE) != 0) {
        munmap(base, size + CORO_GUARD_SIZE);
        return nullptr;
    }
    return static_cast<uint8_t*>(base) + CORO_GUARD_SIZE;
}

void coro_stack_release(uint8_t* stack, uint64_t size) {
    munmap(stack - CORO_GUARD_SIZE, size + CORO_GUARD_SIZE);
}

// Mirrors the frame cpu_coro_switch leaves: MXCSR and x87 control word, six
// callee-saved registers (zero), then the return into the trampoline.
void* coro_initial_context(uint8_t* stack, uint64_t size) {
    return coro_lay_context(stack + size, 16 + 64, 56);
}
#endif
