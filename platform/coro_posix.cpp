// POSIX stack area (mmap with a guard page) and the System V initial context.
#if !defined(_WIN32)
#include "platform/coro_stack.h"

#include <sys/mman.h>
#include <cstring>

namespace {
constexpr uint64_t GUARD_SIZE = 4096;
}

uint8_t* coro_stack_alloc(uint64_t size) {
    void* base = mmap(nullptr, size + GUARD_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (mprotect(base, GUARD_SIZE, PROT_NONE) != 0) {
        munmap(base, size + GUARD_SIZE);
        return nullptr;
    }
    return static_cast<uint8_t*>(base) + GUARD_SIZE;
}

void coro_stack_release(uint8_t* stack, uint64_t size) {
    munmap(stack - GUARD_SIZE, size + GUARD_SIZE);
}

// Mirrors the frame cpu_coro_switch leaves: MXCSR and x87 control word, six
// callee-saved registers (zero), then the return into the trampoline.
void* coro_initial_context(uint8_t* stack, uint64_t size) {
    uint8_t* top = stack + size;
    uint8_t* sp = top - 16 - 64;
    std::memset(sp, 0, 80);
    uint32_t mxcsr;
    uint16_t fpucw;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(fpucw));
    std::memcpy(sp, &mxcsr, 4);
    std::memcpy(sp + 4, &fpucw, 2);
    void (*trampoline)() = cpu_coro_trampoline;
    std::memcpy(sp + 56, &trampoline, 8);
    return sp;
}
#endif
