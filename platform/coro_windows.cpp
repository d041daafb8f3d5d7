// Windows stack area (VirtualAlloc with a guard page) and the Win64 initial
// context, including the thread information block's stack fields.
#if defined(_WIN32)
#include "platform/coro_stack.h"

#include <windows.h>
#include <cstring>

uint8_t* coro_stack_alloc(uint64_t size) {
    void* base = VirtualAlloc(nullptr, size + CORO_GUARD_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base) return nullptr;
    DWORD old = 0;
    if (!VirtualProtect(base, CORO_GUARD_SIZE, PAGE_NOACCESS, &old)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<uint8_t*>(base) + CORO_GUARD_SIZE;
}

void coro_stack_release(uint8_t* stack, uint64_t size) {
    VirtualFree(stack - CORO_GUARD_SIZE, 0, MEM_RELEASE);
}

// Mirrors the frame cpu_coro_switch leaves (see coro_switch_win64.S): MXCSR,
// x87 control word, XMM6-15, the three stack fields, eight registers, return.
void* coro_initial_context(uint8_t* stack, uint64_t size) {
    uint8_t* top = stack + size;
    uint8_t* sp = coro_lay_context(top, 16 + 256, 256);
    void* dealloc = stack - CORO_GUARD_SIZE;
    void* limit = stack;
    void* base = top;
    std::memcpy(sp + 168, &dealloc, 8);
    std::memcpy(sp + 176, &limit, 8);
    std::memcpy(sp + 184, &base, 8);
    return sp;
}
#endif
