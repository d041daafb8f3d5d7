// The coroutine on its own: switching, what the switch keeps for each side,
// deep stacks and the guard page.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/coro.h"

namespace JABWELL_TEST_ID {

// The callee-saved registers as 64-bit words: rbx rbp rdi rsi r12-r15 and
// xmm6-xmm15 under Win64, rbx rbp r12-r15 under System V.
#ifdef _WIN32
constexpr int PROBE_WORDS = 8 + 10 * 2;
#else
constexpr int PROBE_WORDS = 6;
#endif


// Load the registers from in, switch, and store them into out once the switch
// comes back (machine/tests/coro_probe_*.S).
extern "C" void coro_probe_resume(Coroutine* co, const uint64_t* in, uint64_t* out);
extern "C" void coro_probe_yield(Coroutine* co, const uint64_t* in, uint64_t* out);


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

// Distinct words for each side, round and register, so a value that leaked
// across a switch, or a stale one from an earlier round, cannot match.
uint64_t probe_word(int side, int round, int i) {
    return 0x0101010101010101ull * uint64_t(0x40 * side + i + 1) ^ (uint64_t(round) << 40);
}

constexpr int PROBE_ROUNDS = 1000;
uint64_t g_body_out[PROBE_ROUNDS][PROBE_WORDS];

int32_t body_probes() {
    for (int round = 0; round < PROBE_ROUNDS; ++round) {
        uint64_t in[PROBE_WORDS];
        for (int i = 0; i < PROBE_WORDS; ++i) in[i] = probe_word(2, round, i);
        coro_probe_yield(g_co, in, g_body_out[round]);
    }
    return 0;
}

TEST(Coroutine, EachSideKeepsItsCalleeSavedRegistersOverManySwitches) {
    g_co = cpu_coro_create(body_probes, 65536);
    ASSERT_NE(g_co, nullptr);
    int host_faults = 0, body_faults = 0;
    for (int round = 0; round <= PROBE_ROUNDS; ++round) {
        uint64_t in[PROBE_WORDS], out[PROBE_WORDS] = {};
        for (int i = 0; i < PROBE_WORDS; ++i) in[i] = probe_word(1, round, i);
        coro_probe_resume(g_co, in, out);
        for (int i = 0; i < PROBE_WORDS; ++i) {
            if (out[i] != in[i] && host_faults++ < 5) ADD_FAILURE() << "host word " << i << " round " << round;
            // The body's yield of the round before came back with this resume.
            if (round > 0 && g_body_out[round - 1][i] != probe_word(2, round - 1, i) && body_faults++ < 5)
                ADD_FAILURE() << "coroutine word " << i << " round " << round - 1;
        }
    }
    EXPECT_TRUE(g_co->done);
    EXPECT_EQ(host_faults + body_faults, 0);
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

#ifdef _WIN32
struct StackFields {
    void* base;
    void* limit;
    void* deallocation;
};

// The thread information block's stack fields, as the system reads them
// (through gs, as the switch does).
StackFields stack_fields() {
    StackFields f;
    __asm__ volatile("movq %%gs:8, %0" : "=r"(f.base));
    __asm__ volatile("movq %%gs:16, %0" : "=r"(f.limit));
    __asm__ volatile("movq %%gs:0x1478, %0" : "=r"(f.deallocation));
    return f;
}

StackFields g_inner_fields;

int32_t body_reads_stack_fields() {
    g_inner_fields = stack_fields();
    cpu_coro_yield(g_co);
    g_inner_fields = stack_fields();
    return 0;
}

TEST(Coroutine, TheThreadSeesTheCoroutineStackWhileItRuns) {
    const StackFields host = stack_fields();
    g_co = cpu_coro_create(body_reads_stack_fields, 65536);
    ASSERT_NE(g_co, nullptr);
    for (int resume = 0; resume < 2; ++resume) {
        g_inner_fields = {};
        cpu_coro_resume(g_co);
        EXPECT_EQ(g_inner_fields.base, cpu_coro_stack_top(g_co));
        EXPECT_EQ(g_inner_fields.limit, g_co->stack);
        EXPECT_EQ(g_inner_fields.deallocation, g_co->stack - 4096);
        const StackFields back = stack_fields();
        EXPECT_EQ(back.base, host.base);
        EXPECT_EQ(back.limit, host.limit);
        EXPECT_EQ(back.deallocation, host.deallocation);
    }
    EXPECT_TRUE(g_co->done);
    cpu_coro_free(g_co);
}

TEST(Coroutine, TheStackHasAnInaccessibleGuardPageBelowIt) {
    Coroutine* co = cpu_coro_create(body_counts_three, 256u << 10);
    ASSERT_NE(co, nullptr);
    MEMORY_BASIC_INFORMATION guard{}, stack{};
    ASSERT_NE(VirtualQuery(co->stack - 4096, &guard, sizeof guard), 0u);
    ASSERT_NE(VirtualQuery(co->stack, &stack, sizeof stack), 0u);
    EXPECT_EQ(guard.Protect, DWORD(PAGE_NOACCESS));
    EXPECT_EQ(guard.RegionSize, 4096u);
    EXPECT_EQ(stack.Protect, DWORD(PAGE_READWRITE));
    EXPECT_EQ(stack.State, DWORD(MEM_COMMIT));
    EXPECT_GE(stack.RegionSize, 256u << 10);
    cpu_coro_free(co);
}

void overflow_into_guard_page() {
    g_co = cpu_coro_create(body_digs_forever, 256u << 10);
    cpu_coro_resume(g_co);
    std::_Exit(7);  // not reached: the recursion never ends by itself
}

// An overflow ends the process at the guard page (the system cannot even lay
// out an exception frame there, so no handler of ours can look at the fault):
// it never comes back to the host. The page itself is checked above.
TEST(CoroutineDeathTest, AnOverflowEndsTheProcess) {
    EXPECT_EXIT(overflow_into_guard_page(), [](int code) { return code != 7; }, "");
}
#else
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
#endif


}  // namespace JABWELL_TEST_ID
