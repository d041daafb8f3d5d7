// The coroutine on its own: switching, what the switch keeps for each side,
// deep stacks and the guard page.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cstdlib>

#include "platform/coro.h"

extern "C" void coro_probe_resume(Coroutine* co, uint64_t out[6]);
extern "C" void coro_probe_yield(Coroutine* co);

namespace {

Coroutine* g_co;
int g_steps;

int32_t body_counts_three() {
    for (int i = 0; i < 3; ++i) {
        ++g_steps;
        cpu_coro_yield(g_co);
    }
    return 0;
}

TEST(Coroutine, ResumesAndYieldsUntilTheBodyEndsThenComesStraightBack) {
    g_steps = 0;
    g_co = cpu_coro_create(body_counts_three, 5000);
    ASSERT_NE(g_co, nullptr);
    EXPECT_EQ(g_co->stack_size, 8192u);
    EXPECT_EQ(cpu_coro_stack_top(g_co), g_co->stack + 8192);
    for (int i = 1; i <= 3; ++i) {
        cpu_coro_resume(g_co);
        EXPECT_EQ(g_steps, i);
        EXPECT_FALSE(g_co->done);
        EXPECT_EQ(cpu_coro_current(), nullptr);
    }
    cpu_coro_resume(g_co);
    EXPECT_TRUE(g_co->done);
    cpu_coro_resume(g_co);  // finished: back at once
    EXPECT_EQ(g_steps, 3);
    cpu_coro_free(g_co);
    cpu_coro_free(nullptr);
}

int32_t body_probes() {
    for (;;) coro_probe_yield(g_co);
}

TEST(Coroutine, EachSideKeepsItsCalleeSavedRegisters) {
    g_co = cpu_coro_create(body_probes, 65536);
    ASSERT_NE(g_co, nullptr);
    for (int round = 0; round < 3; ++round) {
        uint64_t out[6] = {};
        coro_probe_resume(g_co, out);
        const uint64_t want[6] = {0x1111111111111111, 0x2222222222222222, 0x3333333333333333,
                                  0x4444444444444444, 0x5555555555555555, 0x6666666666666666};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << "register " << i << " round " << round;
    }
    cpu_coro_free(g_co);
}

uint16_t x87_control() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void set_x87_control(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

unsigned g_inner_mxcsr_seen;
uint16_t g_inner_cw_seen;

int32_t body_changes_fp_control() {
    _mm_setcsr((_mm_getcsr() & ~0x6000u) | 0x2000u);  // round down
    set_x87_control(uint16_t((x87_control() & ~0x0C00) | 0x0C00));  // truncate
    unsigned mine = _mm_getcsr();
    uint16_t my_cw = x87_control();
    cpu_coro_yield(g_co);
    g_inner_mxcsr_seen = (_mm_getcsr() == mine);
    g_inner_cw_seen = (x87_control() == my_cw);
    return 0;
}

TEST(Coroutine, FloatingPointControlStaysWithEachSide) {
    unsigned host_mxcsr = _mm_getcsr();
    uint16_t host_cw = x87_control();
    _mm_setcsr((host_mxcsr & ~0x6000u) | 0x4000u);  // round up on the host side
    unsigned host_now = _mm_getcsr();
    g_co = cpu_coro_create(body_changes_fp_control, 65536);
    ASSERT_NE(g_co, nullptr);
    cpu_coro_resume(g_co);
    EXPECT_EQ(_mm_getcsr(), host_now);
    EXPECT_EQ(x87_control(), host_cw);
    cpu_coro_resume(g_co);
    EXPECT_TRUE(g_co->done);
    EXPECT_TRUE(g_inner_mxcsr_seen);
    EXPECT_TRUE(g_inner_cw_seen);
    EXPECT_EQ(_mm_getcsr(), host_now);
    _mm_setcsr(host_mxcsr);
    cpu_coro_free(g_co);
}

uint64_t g_depth_bytes;

// Recurses until its frame lies `limit` bytes below the stack top (0: never stops).
__attribute__((noinline)) uint64_t dig(const uint8_t* top, uint64_t limit) {
    volatile uint8_t pad[1024];
    pad[0] = 1;
    pad[1023] = 2;
    auto here = static_cast<const uint8_t*>(__builtin_frame_address(0));
    uint64_t used = uint64_t(top - here);
    if (limit && used >= limit) return used;
    return dig(top, limit) + pad[0] + pad[1023] - 3;
}

int32_t body_digs_six_mb() {
    g_depth_bytes = dig(cpu_coro_stack_top(g_co), 6u << 20);
    return 0;
}

int32_t body_digs_forever() {
    g_depth_bytes = dig(cpu_coro_stack_top(g_co), 0);
    return 0;
}

TEST(Coroutine, ADeepRecursionOfSixMegabytesFits) {
    g_co = cpu_coro_create(body_digs_six_mb, 8u << 20);
    ASSERT_NE(g_co, nullptr);
    cpu_coro_resume(g_co);
    EXPECT_TRUE(g_co->done);
    EXPECT_GE(g_depth_bytes, 6u << 20);
    cpu_coro_free(g_co);
}

// Ends the process with 42 when the fault lies in the guard page below the
// coroutine's stack; runs on an alternate stack, since the fault is on ours.
void on_fault(int, siginfo_t* info, void*) {
    auto at = static_cast<uint8_t*>(info->si_addr);
    _exit(at >= g_co->stack - 4096 && at < g_co->stack ? 42 : 41);
}

void overflow_into_guard_page() {
    static uint8_t alt[1 << 16];
    stack_t ss = {};
    ss.ss_sp = alt;
    ss.ss_size = sizeof alt;
    sigaltstack(&ss, nullptr);
    struct sigaction sa = {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSEGV, &sa, nullptr);
    g_co = cpu_coro_create(body_digs_forever, 256u << 10);
    cpu_coro_resume(g_co);
}

TEST(CoroutineDeathTest, AnOverflowHitsTheGuardPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(overflow_into_guard_page(), ::testing::ExitedWithCode(42), "");
}

}  // namespace
