// Resume, yield and the start routine, shared by both platforms, with the
// sanitizer annotations that let AddressSanitizer follow the stack switches.
#include "platform/coro.h"
#include "platform/coro_stack.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define CORO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORO_ASAN 1
#endif
#endif

#if defined(CORO_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#if !defined(_WIN32) && defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define CORO_VALGRIND 1
#endif
#endif

namespace {

Coroutine* coro_current = nullptr;

inline void coro_switch_begin(void** fake_stack_save, const void* bottom, uint64_t size) {
#if defined(CORO_ASAN)
    __sanitizer_start_switch_fiber(fake_stack_save, bottom, size);
#else
    (void)fake_stack_save; (void)bottom; (void)size;
#endif
}

inline void coro_switch_end(void* fake_stack, const void** bottom_old, uint64_t* size_old) {
#if defined(CORO_ASAN)
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fake_stack, bottom_old, size_old ? &size : nullptr);
    if (size_old) *size_old = size;
#else
    (void)fake_stack; (void)bottom_old; (void)size_old;
#endif
}

}  // namespace

// Entered once per coroutine through the trampoline, on its own stack: runs
// the body, then hands control back to the resumer at every later resume.
extern "C" [[noreturn]] void cpu_coro_start() {
    Coroutine* co = coro_current;
    coro_switch_end(nullptr, &co->resumer_stack_bottom, &co->resumer_stack_size);
    co->body();
    co->done = 1;
    for (;;) cpu_coro_yield(co);
}

Coroutine* cpu_coro_create(int32_t (*body)(), uint64_t size) {
    auto* co = static_cast<Coroutine*>(std::calloc(1, sizeof(Coroutine)));
    if (!co) return nullptr;
    if (size == 0 || size > (uint64_t(1) << 40)) {
        std::free(co);
        return nullptr;
    }
    uint64_t rounded = (size + 4095) & ~uint64_t(4095);
    co->stack = coro_stack_alloc(rounded);
    if (!co->stack) {
        std::free(co);
        return nullptr;
    }
    co->stack_size = rounded;
#if defined(CORO_ASAN)
    // A stack mapped where a freed coroutine's was can still carry the
    // poisoned frames that coroutine left in the sanitizer's shadow.
    ASAN_UNPOISON_MEMORY_REGION(co->stack, rounded);
#endif
    co->body = body;
    co->saved_sp = coro_initial_context(co->stack, rounded);
#if defined(CORO_VALGRIND)
    co->valgrind_id = VALGRIND_STACK_REGISTER(co->stack, co->stack + rounded);
#endif
    return co;
}

void cpu_coro_resume(Coroutine* co) {
    Coroutine* previous = coro_current;
    coro_current = co;
    void* fake_stack = nullptr;
    coro_switch_begin(&fake_stack, co->stack, co->stack_size);
    cpu_coro_switch(&co->resumer_sp, co->saved_sp);
    coro_switch_end(fake_stack, nullptr, nullptr);
    coro_current = previous;
}

void cpu_coro_yield(Coroutine* co) {
    coro_switch_begin(&co->fake_stack, co->resumer_stack_bottom, co->resumer_stack_size);
    cpu_coro_switch(&co->saved_sp, co->resumer_sp);
    coro_switch_end(co->fake_stack, &co->resumer_stack_bottom, &co->resumer_stack_size);
}

void cpu_coro_free(Coroutine* co) {
    if (!co) return;
#if defined(CORO_VALGRIND)
    VALGRIND_STACK_DEREGISTER(co->valgrind_id);
#endif
#if defined(CORO_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(co->stack, co->stack_size);
#endif
    coro_stack_release(co->stack, co->stack_size);
    std::free(co);
}

uint8_t* coro_lay_context(uint8_t* top, uint64_t frame_size, uint64_t return_offset) {
    uint8_t* sp = top - frame_size;
    std::memset(sp, 0, frame_size);
    uint32_t mxcsr;
    uint16_t fpucw;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(fpucw));
    std::memcpy(sp, &mxcsr, 4);
    std::memcpy(sp + 4, &fpucw, 2);
    void (*trampoline)() = cpu_coro_trampoline;
    std::memcpy(sp + return_offset, &trampoline, 8);
    return sp;
}

void* cpu_coro_saved_sp(const Coroutine* co) { return co->saved_sp; }
void cpu_coro_set_saved_sp(Coroutine* co, void* sp) { co->saved_sp = sp; }
uint8_t* cpu_coro_stack_top(const Coroutine* co) { return co->stack + co->stack_size; }
Coroutine* cpu_coro_current() { return coro_current; }

#if defined(CORO_ASAN)
// The suspended frames keep their poisoned guards; read them byte by byte
// without the checks (volatile keeps the loop from becoming a checked memcpy).
__attribute__((no_sanitize_address)) void cpu_coro_copy_stack_out(void* dst, const void* src, uint64_t size) {
    volatile uint8_t* d = static_cast<uint8_t*>(dst);
    const volatile uint8_t* s = static_cast<const uint8_t*>(src);
    for (uint64_t i = 0; i < size; ++i) d[i] = s[i];
}

// The frames written back replace whatever lay there: their guards are cleared
// rather than left matching frames that no longer exist.
void cpu_coro_copy_stack_in(void* dst, const void* src, uint64_t size) {
    __asan_unpoison_memory_region(dst, size);
    std::memcpy(dst, src, size);
}
#else
void cpu_coro_copy_stack_out(void* dst, const void* src, uint64_t size) { std::memcpy(dst, src, size); }
void cpu_coro_copy_stack_in(void* dst, const void* src, uint64_t size) { std::memcpy(dst, src, size); }
#endif
