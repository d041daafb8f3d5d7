// Windows stack area (VirtualAlloc with a guard page) and the Win64 initial
// context, including the thread information block's stack fields.
#if defined(_WIN32)
#include "platform/coro_stack.h"

#include <windows.h>
#include <cstring>

namespace {
constexpr uint64_t GUARD_SIZE = 4096;
}

uint8_t* coro_stack_alloc(uint64_t size) {
    void* base = VirtualAlloc(nullptr, size + GUARD_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base) return nullptr;
    DWORD old = 0;
    if (!VirtualProtect(base, GUARD_SIZE, PAGE_NOACCESS, &old)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<uint8_t*>(base) + GUARD_SIZE;
}

void coro_stack_release(uint8_t* stack, uint64_t size) {
    VirtualFree(stack - GUARD_SIZE, 0, MEM_RELEASE);
}

// Mirrors the frame cpu_coro_switch leaves (see coro_switch_win64.S): MXCSR,
// x87 control word, XMM6-15, the three stack fields, eight registers, return.
void* coro_initial_context(uint8_t* stack, uint64_t size) {
    uint8_t* top = stack + size;
    uint8_t* sp = top - 16 - 256;
    std::memset(sp, 0, 272);
    uint32_t mxcsr;
    uint16_t fpucw;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(fpucw));
    std::memcpy(sp, &mxcsr, 4);
    std::memcpy(sp + 4, &fpucw, 2);
    void* dealloc = stack - GUARD_SIZE;
    void* limit = stack;
    void* base = top;
    std::memcpy(sp + 168, &dealloc, 8);
    std::memcpy(sp + 176, &limit, 8);
    std::memcpy(sp + 184, &base, 8);
    void (*trampoline)() = cpu_coro_trampoline;
    std::memcpy(sp + 256, &trampoline, 8);
    return sp;
}
#endif
