// The tick: cycles to PIT time, the interrupt requests that became due, and
// a yield to the host for every emulated frame that ended.
#include <algorithm>
#include <cassert>

#include "machine/cpu.h"
#include "machine/links.h"
#include "machine/memory.h"
#include "platform/coro.h"

uint64_t cpu_pit_now;
uint64_t cpu_last_irq0_time;
uint64_t cpu_device_due;
uint64_t cpu_frame_count;
uint64_t cpu_next_frame_time;
uint64_t cpu_ended_frame;
uint8_t cpu_quit;
uint32_t cpu_cycles_per_ms = 22000;
uint64_t cpu_tick_count;
uint64_t cpu_busy_ticks;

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

// The tick's PIT time, from a base worked out once: the cycles at the base
// and the quotient and remainder of their cycles x PIT_HZ / (Q x 1000). The
// cycles run since the base add a product to the remainder, divided through
// the divisor's reciprocal, so the tick stores nothing but cpu_pit_now. The
// full 128-bit division is done again only when the clock went back (a
// snapshot, a new run), Q changed or a very long stretch passed. Derived
// from cpu_cycles and Q alone, so it is no state of its own.
struct PitBase {
    uint64_t cycles = 0, quotient = 0, remainder = 0;
    uint64_t divisor = 0;     // Q x 1000
    uint64_t reciprocal = 0;  // floor((2^64 - 1) / divisor)
    uint32_t q = 0;
};
PitBase pit_base;

// Products below this fit in 64 bits with a divisor of at most 10^9, and the
// reciprocal's quotient is then at most one below the true one.
constexpr uint64_t CARRY_LIMIT = uint64_t(1) << 62;

// r / divisor: where the compiler has a 128-bit product, from the
// reciprocal, which gives the quotient or one below it, put right by the
// remainder; else by a division.
inline uint64_t base_divide(const PitBase& c, uint64_t r) {
#if defined(__SIZEOF_INT128__)
    uint64_t q = uint64_t((unsigned __int128)r * c.reciprocal >> 64);
    uint64_t rest = r - q * c.divisor;
    while (rest >= c.divisor) {
        rest -= c.divisor;
        ++q;
    }
    return q;
#else
    return r / c.divisor;
#endif
}

// The clock went back (a snapshot, a new run), Q changed or a very long
// stretch passed: the full division, and the base set again at now.
CPU_NO_INLINE uint64_t pit_time_afresh() {
    PitBase& c = pit_base;
    const uint64_t now = cpu_cycles;
    assert(cpu_cycles_per_ms >= 1 && cpu_cycles_per_ms <= 1000000);
    c.divisor = uint64_t(cpu_cycles_per_ms) * 1000;
    c.reciprocal = UINT64_MAX / c.divisor;
#if defined(__SIZEOF_INT128__)
    unsigned __int128 p = (unsigned __int128)now * PIT_HZ;
    c.quotient = uint64_t(p / c.divisor);
    c.remainder = uint64_t(p % c.divisor);
#else
    c.quotient = now * PIT_HZ / c.divisor;
    c.remainder = now * PIT_HZ % c.divisor;
#endif
    c.cycles = now;
    c.q = cpu_cycles_per_ms;
    return c.quotient;
}

// The span is unsigned, so a clock that went back counts as very long.
CPU_FORCE_INLINE bool pit_base_holds(const PitBase& c, uint64_t span) {
    return span < CARRY_LIMIT / PIT_HZ && c.q == cpu_cycles_per_ms;
}

CPU_FORCE_INLINE uint64_t pit_time_from_base(const PitBase& c, uint64_t span) {
    return c.quotient + base_divide(c, c.remainder + span * PIT_HZ);
}

}  // namespace

uint64_t cpu_pit_time_carried() {
    const uint64_t span = cpu_cycles - pit_base.cycles;
    return pit_base_holds(pit_base, span) ? pit_time_from_base(pit_base, span) : pit_time_afresh();
}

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

// The PIT's and the Sound Blaster's interrupts due by now, and the time from
// which they may next be due.
namespace {

CPU_NO_INLINE void ask_devices() {
    uint64_t due = UINT64_MAX;
    // However many channel-0 events passed, one IRQ0 request.
    if (cpu_links.pit_next_irq0_time) {
        uint64_t e = cpu_links.pit_next_irq0_time(cpu_last_irq0_time);
        while (cpu_pit_now >= e && e > cpu_last_irq0_time) {
            cpu_irq_request |= 0x01;
            cpu_last_irq0_time = e;
            e = cpu_links.pit_next_irq0_time(e);
        }
        // The answer depends on the PIT and the last event alone: until
        // either changes it stays e, which lies ahead (or is no event).
        if (e > cpu_last_irq0_time) due = e;
    }
    if (cpu_links.sb_irq_due) {
        if (cpu_links.sb_irq_due(cpu_pit_now)) cpu_irq_request |= uint8_t(1u << (cpu_sb_irq_line & 7));
        due = std::min(due, cpu_links.sb_next_due ? cpu_links.sb_next_due() : 0);
    }
    cpu_device_due = due;
}

// One yield per frame boundary passed; without a coroutine (routines run on
// the caller's own stack) the frames just advance.
CPU_NO_INLINE void end_frames() {
    while (cpu_pit_now >= cpu_next_frame_time) {
        cpu_ended_frame = cpu_frame_count;
        cpu_frame_count = cpu_frame_count + 1;
        if (Coroutine* co = cpu_coro_current()) {
            cpu_coro_yield(co);
            if (cpu_links.frame_resumed) cpu_links.frame_resumed();
        }
        if (cpu_quit) cpu_exit(-1);
        cpu_next_frame_time = cpu_frame_boundary(cpu_frame_count + 1);
    }
}

}  // namespace

uint64_t cpu_pit_time() { return cpu_pit_now; }
int32_t cpu_program_index() { return cpu_running_program; }

namespace {

// The tick's steps after the PIT time, each where its condition holds.
CPU_NO_INLINE void tick_steps() {
    cpu_idle_spoil();  // a tick with something to do, or one worked out afresh
    ++cpu_busy_ticks;
    if (cpu_pit_now >= cpu_device_due) ask_devices();
    if (cpu_key_ring_write != cpu_key_ring_read) cpu_irq_request |= 0x02;
    if (cpu_regs.IF && (cpu_irq_request & ~cpu_irq_mask)) cpu_deliver_interrupts();
    if (cpu_pit_now >= cpu_next_frame_time) end_frames();
}

CPU_NO_INLINE void tick_afresh() {
    cpu_pit_now = pit_time_afresh();
    tick_steps();
}

}  // namespace

// The common tick, where the PIT time comes from its base, nothing is due,
// no key waits and no unmasked request meets IF, stores the PIT time and
// the countdown and calls nothing.
void cpu_tick() {
    ++cpu_tick_count;
    if (cpu_replay_on) {
        cpu_countdown = REPLAY_POLL_INTERVAL;
        return;
    }
    cpu_countdown = POLL_INTERVAL;
    const PitBase& c = pit_base;
    const uint64_t span = cpu_cycles - c.cycles;
    if (!pit_base_holds(c, span)) [[unlikely]]
        return tick_afresh();
    const uint64_t now = pit_time_from_base(c, span);
    cpu_pit_now = now;
    if (now >= cpu_device_due || cpu_key_ring_write != cpu_key_ring_read ||
        (cpu_irq_request != 0 && cpu_regs.IF && (cpu_irq_request & ~cpu_irq_mask)) || now >= cpu_next_frame_time) [[unlikely]]
        return tick_steps();
}
