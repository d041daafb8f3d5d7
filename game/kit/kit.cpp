// The out-of-line parts of the translation kit: the repeated string
// instructions, the calls of the instruments' hooks, the stop for a table
// entry without a host function and the idle probes of the wait loops.
#include <algorithm>
#include <cstring>

#include "game/kit/routine.h"

void (*kit_unbalanced_hook)(uint16_t, uint16_t, uint16_t) = nullptr;
bool kit_far_call_by_name = false;

void kit_call_insn_hook(uint16_t ip) { cpu_insn_hook(ip); }
void kit_call_trace_hook(uint32_t id) { cpu_trace_hook(id); }

void kit_not_written(uint16_t game_seg, uint16_t off) { cpu_unknown_far_call(game_seg, off); }

namespace {

// Runs one string step per repetition while CX is not 0; `until_zf` is the
// ZF value that ends a REPE (1 keeps going) or REPNE (0 keeps going) early.
// Out of line: the flat runs before it then save no registers for it.
template <class Op>
CPU_NO_INLINE void repeat(Op op, int until_zf) {
    while (cpu_regs.CX != 0) {
        Routine::charge(1);
        op();
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (until_zf >= 0 && cpu_regs.ZF == until_zf) break;
    }
}

}  // namespace

// A forward REP MOVS or STOS whose whole run lies in flat memory, without a
// wrap inside either segment, is done at once on the memory: the same bytes
// in the same order of effect, the same charge of one cycle a repetition,
// SI and DI stepped past the run and CX 0. Under an idle probe the run's
// bytes are kept first (cpu_idle_journal_run).
namespace {

void flat_done(uint32_t n, uint32_t bytes, bool moves) {
    Routine::charge(n);
    if (moves) cpu_regs.SI = uint16_t(cpu_regs.SI + bytes);
    cpu_regs.DI = uint16_t(cpu_regs.DI + bytes);
    cpu_regs.CX = 0;
}

// Where the destination starts inside the source, element by element: the
// bytes already moved are moved again, as on the 8086.
CPU_NO_INLINE void move_overlapping(uint32_t d, uint32_t s, uint32_t bytes, int size) {
    for (uint32_t i = 0; i < bytes; i += uint32_t(size)) {
        uint8_t e[2];
        std::memcpy(e, cpu_memory + s + i, size_t(size));
        std::memcpy(cpu_memory + d + i, e, size_t(size));
    }
}

// The bytes of elements of `size` bytes moved forward from src:SI to ES:DI
// as MOVS moves them, one element after the other.
void move_forward(uint16_t src, uint32_t bytes, int size) {
    const uint32_t s = cpu_linear(src, cpu_regs.SI), d = cpu_linear(cpu_regs.ES, cpu_regs.DI);
    if (d <= s || d >= s + bytes) std::memmove(cpu_memory + d, cpu_memory + s, bytes);
    else move_overlapping(d, s, bytes, size);
}

bool flat_movs(uint16_t src, int size) {
    const uint32_t n = cpu_regs.CX, bytes = n * uint32_t(size);
    if (cpu_regs.DF || n == 0 || !cpu_flat_read_run(src, cpu_regs.SI, bytes) ||
        !(cpu_flat_write_run(cpu_regs.ES, cpu_regs.DI, bytes) ||
          (cpu_idle_probe && cpu_idle_journal_run(cpu_regs.ES, cpu_regs.DI, bytes))))
        return false;
    move_forward(src, bytes, size);
    flat_done(n, bytes, true);
    return true;
}

// A forward REP STOS whose whole run needs no accessor rule, in flat memory
// or in the Tandy window under its mapping alone (cpu_fill_run), is done at
// once the same way.
template <int Size>
bool flat_stos() {
    const uint32_t n = cpu_regs.CX, bytes = n * uint32_t(Size);
    const uint8_t lo = uint8_t(cpu_regs.AX), hi = Size == 1 ? lo : uint8_t(cpu_regs.AX >> 8);
    if (cpu_regs.DF || n == 0 || !cpu_fill_run(cpu_regs.ES, cpu_regs.DI, lo, hi, bytes)) return false;
    flat_done(n, bytes, false);
    return true;
}

// A forward REP STOS into the CGA's memory where only its wait applies
// (cpu_cga_wait_run), or a MOVS from or into it whose other end is flat or
// the same, counts the waits stretch by stretch: each element is charged
// its cycle, then waits once a byte it reads in the CGA's memory and once a
// byte it writes, and where the wait's answer holds over the waits of the
// next k elements (cpu_cga_wait_stretch) those k are done at once, their
// charges and waits added together and their bytes stored as the elements
// store them. An element whose waits straddle a change of the answer goes
// the single way. So the cycles, the waits and the memory come out as one
// by one.
template <class AtOnce, class One>
void waited_run(uint32_t waits, AtOnce at_once, One one) {
    while (cpu_regs.CX != 0) {
        Routine::charge(1);
        uint64_t until;
        const uint64_t a = cpu_cga_wait_stretch(until);
        const uint64_t last = cpu_cycles + (waits - 1) * a;  // the element's last wait
        if (last >= until) {
            one();
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            continue;
        }
        const uint64_t step = 1 + waits * a;
        const uint32_t k = uint32_t(std::min<uint64_t>(cpu_regs.CX, (until - last - 1) / step + 1));
        Routine::charge(k * step - 1);
        at_once(k);
        cpu_regs.CX = uint16_t(cpu_regs.CX - k);
    }
}

// Out of line, as repeat is: the flat runs before them then save no
// registers for them.
CPU_NO_INLINE bool waited_movs(uint16_t src, int size) {
    const uint32_t bytes = cpu_regs.CX * uint32_t(size);
    if (cpu_regs.DF || bytes == 0) return false;
    uint32_t waits = 0;
    if (cpu_cga_wait_run(src, cpu_regs.SI, bytes, false)) waits += uint32_t(size);
    else if (!cpu_flat_read_run(src, cpu_regs.SI, bytes)) return false;
    if (cpu_cga_wait_run(cpu_regs.ES, cpu_regs.DI, bytes, true)) waits += uint32_t(size);
    else if (waits == 0 || !cpu_flat_write_run(cpu_regs.ES, cpu_regs.DI, bytes)) return false;
    waited_run(
        waits,
        [src, size](uint32_t k) {
            const uint32_t n = k * uint32_t(size);
            move_forward(src, n, size);
            cpu_regs.SI = uint16_t(cpu_regs.SI + n);
            cpu_regs.DI = uint16_t(cpu_regs.DI + n);
        },
        [src, size] { size == 1 ? kit_movsb(src) : kit_movsw(src); });
    return true;
}

template <int Size>
CPU_NO_INLINE bool waited_stos() {
    const uint32_t bytes = cpu_regs.CX * uint32_t(Size);
    if (cpu_regs.DF || bytes == 0 || !cpu_cga_wait_run(cpu_regs.ES, cpu_regs.DI, bytes, true)) return false;
    waited_run(
        uint32_t(Size),
        [](uint32_t k) {
            const uint8_t lo = uint8_t(cpu_regs.AX), hi = Size == 1 ? lo : uint8_t(cpu_regs.AX >> 8);
            uint8_t* p = cpu_memory + cpu_linear(cpu_regs.ES, cpu_regs.DI);
            cpu_mem_detail::fill_pattern(p, lo, hi, k * uint32_t(Size));
            cpu_regs.DI = uint16_t(cpu_regs.DI + k * uint32_t(Size));
        },
        [] { Size == 1 ? kit_stosb() : kit_stosw(); });
    return true;
}

}  // namespace

void kit_rep_movsb(uint16_t src) {
    if (!flat_movs(src, 1) && !waited_movs(src, 1)) repeat([src] { kit_movsb(src); }, -1);
}
void kit_rep_movsw(uint16_t src) {
    if (!flat_movs(src, 2) && !waited_movs(src, 2)) repeat([src] { kit_movsw(src); }, -1);
}
void kit_rep_stosb() {
    if (!flat_stos<1>() && !waited_stos<1>()) repeat([] { kit_stosb(); }, -1);
}
void kit_rep_stosw() {
    if (!flat_stos<2>() && !waited_stos<2>()) repeat([] { kit_stosw(); }, -1);
}
void kit_repe_cmpsb(uint16_t src) { repeat([src] { kit_cmpsb(src); }, 0); }
void kit_repne_cmpsb(uint16_t src) { repeat([src] { kit_cmpsb(src); }, 1); }
void kit_repe_scasb() { repeat([] { kit_scasb(); }, 0); }
void kit_repne_scasb() { repeat([] { kit_scasb(); }, 1); }
void kit_repe_scasw() { repeat([] { kit_scasw(); }, 0); }
void kit_repne_scasw() { repeat([] { kit_scasw(); }, 1); }

// ------------------------------------------------------------ idle probes

uint64_t kit_idle_probe_passes;

namespace {

// The machine's probe, numbered so that a loop knows whether it is still
// its own (an inner loop's probe takes it over).
uint32_t idle_generation;

// A pass may be looked at: no instrument, no camera run, no interrupt to
// take, no key waiting, the countdown as the tick leaves it.
bool idle_may_probe() {
    return kit_nothing_looks_on() && !cpu_shadow_run && cpu_countdown >= 1 && cpu_countdown <= POLL_INTERVAL &&
           cpu_key_ring_write == cpu_key_ring_read;
}

// Passes like one that ended as it began, of `like`'s cycles, waits and
// polls from this back edge's poll on: every pass after
// it runs alike while the ticks in it have nothing to do, which they have
// not while the PIT time stays below both the devices' due time and the
// next frame's boundary (the tick's other reasons, a key or an interrupt to
// take, come only from a tick with something to do). Time is looked at by
// the ticks alone, so the passes before the one in which the first tick
// past those passes' last cycle below that falls are counted at once: their
// cycles and waits, and their polls, which leave the countdown where they
// would; the PIT time the skipped ticks would have stored is stored again
// by the next tick before anything reads it. Answers whether any were
// counted.
bool count_like_passes(const IdleProbe::Like& like) {
#if defined(__SIZEOF_INT128__)
    const uint64_t cycles = like.cycles, waits = like.waits, polls = like.polls;
    const uint64_t due = std::min(cpu_device_due, cpu_next_frame_time);
    if (cycles == 0 || polls == 0 || due == 0) return false;
    // The last cycle whose PIT time, cycles x PIT_HZ / (Q x 1000), is below due.
    const unsigned __int128 last = ((unsigned __int128)due * (uint64_t(cpu_cycles_per_ms) * 1000) - 1) / PIT_HZ;
    const uint64_t below =
        last <= cpu_cycles ? 0 : uint64_t(std::min<unsigned __int128>((last - cpu_cycles) / cycles, 1u << 20));
    // The first tick after those passes comes at poll q from here, this back
    // edge's poll the first: the countdown's, then every POLL_INTERVAL polls.
    const uint64_t left = uint64_t(cpu_countdown), below_polls = below * polls;
    const uint64_t q = below_polls < left ? left : left + ((below_polls - left) / POLL_INTERVAL + 1) * POLL_INTERVAL;
    const uint64_t passes = std::min<uint64_t>((q - 1) / polls, 1u << 20);
    if (passes == 0) return false;
    cpu_cycles += passes * cycles;
    cpu_video_wait_cycles += passes * waits;
    const uint64_t n = passes * polls;
    if (n < left) {
        cpu_countdown = int32_t(left - n);
    } else {
        cpu_tick_count += 1 + (n - left) / POLL_INTERVAL;
        cpu_countdown = int32_t(POLL_INTERVAL - (n - left) % POLL_INTERVAL);
    }
    kit_idle_probe_passes += passes;
    return true;
#else
    (void)like;
    return false;
#endif
}

// Passes like `like` counted at once; where any were, `like` is kept with
// the busy ticks as they stand, for the pass after, which is let go.
bool count_and_keep_like(IdleProbe& probe, IdleProbe::Like like) {
    if (!count_like_passes(like)) return false;
    like.busy = cpu_busy_ticks;
    probe.like = like;
    probe.rest = 1;
    return true;
}

}  // namespace

bool kit_quiet_stretch(uint64_t cycles) {
#if defined(__SIZEOF_INT128__)
    if (!idle_may_probe() || cpu_replay_on || (cpu_regs.IF && (cpu_irq_request & ~cpu_irq_mask))) return false;
    const uint64_t due = std::min(cpu_device_due, cpu_next_frame_time);
    if (due == 0) return false;
    // The last cycle whose PIT time, cycles x PIT_HZ / (Q x 1000), is below due.
    const unsigned __int128 last = ((unsigned __int128)due * (uint64_t(cpu_cycles_per_ms) * 1000) - 1) / PIT_HZ;
    return last > cpu_cycles && last - cpu_cycles > cycles;
#else
    (void)cycles;
    return false;
#endif
}

void kit_count_quiet_polls(uint32_t polls) {
    const uint32_t left = uint32_t(cpu_countdown);
    if (polls < left) {
        cpu_countdown = int32_t(left - polls);
    } else {
        cpu_tick_count += 1 + (polls - left) / POLL_INTERVAL;
        cpu_countdown = int32_t(POLL_INTERVAL - (polls - left) % POLL_INTERVAL);
    }
}

// A pass that was looked at costs more than one that runs on the fast ways,
// so after one that was not alike the next few are let go, more each time
// in a row. The pass after passes counted at once holds the tick they
// stopped short of: it is let go, and when that tick had nothing to do (nor
// any other, nor an interrupt), it began as the looked-at pass began and
// met nothing that could tell it from that one, so it ran alike and the
// passes after it are counted at once in their turn; else one more is let
// go before the next look.
void kit_idle_probe_edge(IdleProbe& probe) {
    // The pass just ended was looked at if the machine's probe is still the
    // one this loop turned on; it was spoilt if the probe is off.
    const bool own = probe.generation != 0 && probe.generation == idle_generation;
    probe.generation = 0;
    if (own) {
        const bool alike = cpu_idle_probe && cpu_idle_memory_unchanged();
        cpu_set_idle_probe(false);
        if (alike && cpu_regs == probe.regs && cpu_ip == probe.ip && idle_may_probe()) {
            probe.backoff = 0;
            const uint64_t ticks = cpu_tick_count - probe.ticks;
            const int64_t polls = int64_t(probe.countdown) - cpu_countdown + int64_t(POLL_INTERVAL) * int64_t(ticks);
            const IdleProbe::Like like{cpu_cycles - probe.cycles, cpu_video_wait_cycles - probe.waits, 0,
                                       polls > 0 ? uint64_t(polls) : 0};
            if (count_and_keep_like(probe, like)) return;
        } else {
            probe.backoff = uint8_t(std::min(2 * probe.backoff + 1, 63));
            probe.rest = probe.backoff;
        }
    } else if (cpu_idle_probe) {
        cpu_set_idle_probe(false);  // an outer loop's: this one takes the probe over
    } else if (probe.like.polls != 0) {
        const IdleProbe::Like like = probe.like;
        probe.like.polls = 0;
        if (like.busy == cpu_busy_ticks && cpu_regs == probe.regs && cpu_ip == probe.ip && idle_may_probe() &&
            count_and_keep_like(probe, like))
            return;
    }
    if (probe.rest != 0) {
        --probe.rest;
        return;
    }
    if (!idle_may_probe()) return;
    if (++idle_generation == 0) idle_generation = 1;
    probe = {idle_generation, 0, probe.backoff, cpu_regs, cpu_ip, cpu_cycles, cpu_video_wait_cycles, cpu_tick_count,
             cpu_countdown, {}};
    cpu_set_idle_probe(true);
}

void kit_idle_probe_end(IdleProbe& probe) {
    if (cpu_idle_probe && probe.generation == idle_generation) cpu_set_idle_probe(false);
    probe.generation = 0;
}
