// The tick: cycles to PIT time, the interrupt requests that became due, and
// a yield to the host for every emulated frame that ended.
#include <cassert>

#include "machine/cpu.h"
#include "machine/links.h"
#include "platform/coro.h"

uint64_t cpu_pit_now;
uint64_t cpu_last_irq0_time;
uint64_t cpu_frame_count;
uint64_t cpu_next_frame_time;
uint64_t cpu_ended_frame;
uint8_t cpu_quit;
uint32_t cpu_cycles_per_ms = 22000;

namespace {

// a * b / c with a 128-bit product where the compiler has one, so the
// quotient stays exact however long the run.
inline uint64_t mul_div(uint64_t a, uint64_t b, uint64_t c) {
#if defined(__SIZEOF_INT128__)
    return uint64_t((unsigned __int128)a * b / c);
#else
    return a * b / c;
#endif
}

}  // namespace

uint64_t cpu_pit_from_cycles() {
    assert(cpu_cycles_per_ms >= 1 && cpu_cycles_per_ms <= 1000000);
    return mul_div(cpu_cycles, PIT_HZ, uint64_t(cpu_cycles_per_ms) * 1000);
}

namespace {

// The tick's PIT time, carried forward from the last tick's as a quotient and
// remainder of cycles x PIT_HZ / (Q x 1000): the few cycles run between two
// ticks add a small product, and the full 128-bit division is done again only
// when the clock went back (a snapshot, a new run) or Q changed. Derived from
// cpu_cycles and Q alone, so it is no state of its own.
struct PitCarry {
    uint64_t cycles = 0, quotient = 0, remainder = 0;
    uint32_t q = 0;
};
PitCarry pit_carry;

// Products below this fit in 64 bits with a divisor of at most 10^9.
constexpr uint64_t CARRY_LIMIT = uint64_t(1) << 62;

inline uint64_t tick_pit_time() {
    PitCarry& c = pit_carry;
    uint64_t now = cpu_cycles;
    uint64_t divisor = uint64_t(cpu_cycles_per_ms) * 1000;
    if (c.q == cpu_cycles_per_ms && now >= c.cycles && now - c.cycles < CARRY_LIMIT / PIT_HZ) [[likely]] {
        uint64_t r = c.remainder + (now - c.cycles) * PIT_HZ;
        if (r >= divisor) {
            // A few steps at most between two polls; a long stretch divides.
            if (r < 4 * divisor) {
                do {
                    r -= divisor;
                    ++c.quotient;
                } while (r >= divisor);
            } else {
                c.quotient += r / divisor;
                r %= divisor;
            }
        }
        c.remainder = r;
        c.cycles = now;
        return c.quotient;
    }
    assert(cpu_cycles_per_ms >= 1 && cpu_cycles_per_ms <= 1000000);
#if defined(__SIZEOF_INT128__)
    unsigned __int128 p = (unsigned __int128)now * PIT_HZ;
    c.quotient = uint64_t(p / divisor);
    c.remainder = uint64_t(p % divisor);
#else
    c.quotient = now * PIT_HZ / divisor;
    c.remainder = now * PIT_HZ % divisor;
#endif
    c.cycles = now;
    c.q = cpu_cycles_per_ms;
    return c.quotient;
}

}  // namespace

// MCGA/VGA: 800 dots x 449 lines at 25.175 MHz; the others: 912 x 262 at
// 14.31818 MHz. Each boundary is computed afresh from n.
uint64_t cpu_frame_boundary(uint64_t n) {
#if defined(__SIZEOF_INT128__)
    if (cpu_running_program == 0) return uint64_t(((unsigned __int128)n * 428590974400ull >> 3) / 3146875u);
#else
    if (cpu_running_program == 0) return ((n * 428590974400ull) >> 3) / 3146875u;
#endif
    return mul_div(n, 285103679808ull, 14318180u);
}

uint64_t cpu_pit_time() { return cpu_pit_now; }
int32_t cpu_program_index() { return cpu_running_program; }

void cpu_tick() {
    if (cpu_replay_on) {
        cpu_countdown = REPLAY_POLL_INTERVAL;
        return;
    }
    cpu_countdown = POLL_INTERVAL;
    cpu_pit_now = tick_pit_time();

    // However many channel-0 events passed, one IRQ0 request.
    if (cpu_links.pit_next_irq0_time) {
        uint64_t e = cpu_links.pit_next_irq0_time(cpu_last_irq0_time);
        while (cpu_pit_now >= e && e > cpu_last_irq0_time) {
            cpu_irq_request |= 0x01;
            cpu_last_irq0_time = e;
            e = cpu_links.pit_next_irq0_time(e);
        }
    }
    if (cpu_links.sb_irq_due && cpu_links.sb_irq_due(cpu_pit_now)) cpu_irq_request |= uint8_t(1u << (cpu_sb_irq_line & 7));
    if (cpu_key_ring_write != cpu_key_ring_read) cpu_irq_request |= 0x02;
    if (cpu_regs.IF && (cpu_irq_request & ~cpu_irq_mask)) cpu_deliver_interrupts();

    // One yield per frame boundary passed; without a coroutine (routines run
    // on the caller's own stack) the frames just advance.
    while (cpu_pit_now >= cpu_next_frame_time) {
        cpu_ended_frame = cpu_frame_count;
        cpu_frame_count = cpu_frame_count + 1;
        if (Coroutine* co = cpu_coro_current()) cpu_coro_yield(co);
        if (cpu_quit) cpu_exit(-1);
        cpu_next_frame_time = cpu_frame_boundary(cpu_frame_count + 1);
    }
}
