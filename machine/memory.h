// The memory rules every access on the CPU's behalf obeys. Included by
// machine/cpu.h. The fast path, forced in line at every call site, serves
// ordinary memory: any segment below A000h, which no video, wait-state or
// page-mapping rule reaches in any program's state (the Tandy window
// B8000h-BFFFFh starts above every address such a segment can form). Its
// limits (cpu.h) leave to the rules every write while the write watch is set,
// every read while the read log is set and, while a Tandy mapping is on, every word (one at offset FFFFh then
// wraps inside its segment). Everything else goes to the out-of-line
// rules in machine/memory.cpp, which serve the MCGA picture's segments
// A000h-A7FFh first: while planar access is off they reach no address of the
// Tandy window or the CGA wait either, so they are flat memory too. Next they
// serve the Tandy window's writes while nothing but the mapping applies there.
// Code that runs with a Tandy mapping on takes the accessors' mapped form
// (at the end), which keeps its words of ordinary memory and its writes into
// the window in line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "machine/cpu.h"

#if defined(__GNUC__) || defined(__clang__)
#define CPU_FORCE_INLINE inline __attribute__((always_inline))
#define CPU_NO_INLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define CPU_FORCE_INLINE __forceinline
#define CPU_NO_INLINE __declspec(noinline)
#else
#define CPU_FORCE_INLINE inline
#define CPU_NO_INLINE
#endif

// Segments from here on may reach video memory, the CGA wait or the Tandy
// page mapping.
constexpr uint16_t CPU_VIDEO_SEGMENT = 0xA000;
// Segments from CPU_VIDEO_SEGMENT up to this one (exclusive) form linear
// addresses below B8000h only: with planar access off they are flat memory.
constexpr uint16_t CPU_FLAT_VIDEO_END = 0xA800;

// The full rules, in order: CGA wait, planar video, Tandy page mapping
// (under which a word's second byte wraps inside its segment), write watch,
// flat memory.
uint8_t cpu_read_byte_rules(uint16_t seg, uint16_t off);
uint16_t cpu_read_word_rules(uint16_t seg, uint16_t off);
// The rules' reads with the read log set aside (cpu_peek_byte, below).
uint8_t cpu_peek_byte_rules(uint16_t seg, uint16_t off);
uint16_t cpu_peek_word_rules(uint16_t seg, uint16_t off);
void cpu_write_byte_rules(uint16_t seg, uint16_t off, uint8_t value);
void cpu_write_word_rules(uint16_t seg, uint16_t off, uint16_t value);

namespace cpu_mem_detail {

// The index of seg:off in cpu_memory, as cpu_linear gives it, computed at
// the host's pointer width so that no extra widening is needed to index.
inline size_t flat_index(uint16_t seg, uint16_t off) { return size_t(seg) * 16u + off; }

// A word of flat memory as one load or store (words are little-endian, as on
// the 8086).
inline uint16_t load_word_at(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        return w;
    } else {
        return uint16_t(p[0] | p[1] << 8);
    }
}
inline void store_word_at(uint8_t* p, uint16_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, 2);
    } else {
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
    }
}
inline uint16_t load_word(size_t a) { return load_word_at(cpu_memory + a); }
inline void store_word(size_t a, uint16_t value) { store_word_at(cpu_memory + a, value); }

// n bytes from p up, lo at even and hi at odd distances: one memset where
// both are alike (a fill with one colour, the common case, in line), else
// eight bytes a store and the rest one by one (fill_alternating).
void fill_alternating(uint8_t* p, uint8_t lo, uint8_t hi, uint32_t n);
inline void fill_pattern(uint8_t* p, uint8_t lo, uint8_t hi, uint32_t n) {
    if (lo == hi) std::memset(p, lo, n);
    else fill_alternating(p, lo, hi, n);
}

// Where the second byte of a word at offset FFFFh lies from its segment's
// start, for a segment below A000h: under a Tandy mapping it wraps to
// offset 0 (which the mapping leaves where it is), else it is simply the
// next byte.
inline size_t after_last() { return cpu_tandy_page_base != 0 ? 0 : 0x10000; }

// A segment of the MCGA picture (A000h-A7FFh) while planar access is off.
inline bool flat_video(uint16_t seg) {
    return uint16_t(seg - CPU_VIDEO_SEGMENT) < uint16_t(CPU_FLAT_VIDEO_END - CPU_VIDEO_SEGMENT) && !cpu_planar_on;
}

}  // namespace cpu_mem_detail

// Whether n bytes from seg:off on (no wrap inside the segment) are all flat
// memory to read, or to write; the repeated string instructions then move
// them at once.
// While the read log is set no run of ordinary memory is flat to read.
inline bool cpu_flat_read_run(uint16_t seg, uint16_t off, uint32_t n) {
    return uint32_t(off) + n <= 0x10000u && (seg < cpu_read_fast_limit || cpu_mem_detail::flat_video(seg));
}
inline bool cpu_flat_write_run(uint16_t seg, uint16_t off, uint32_t n) {
    return uint32_t(off) + n <= 0x10000u && cpu_write_fast_limit != 0 &&
           (seg < CPU_VIDEO_SEGMENT || cpu_mem_detail::flat_video(seg));
}

// Whether n bytes from seg:off on (no wrap inside the segment) meet the
// CGA's memory wait and no other rule, one wait a byte from the machine's
// own model (cpu_cga_wait_cycles) or, without a model, at the fixed cost:
// no page mapping, no idle probe and, to write them, no watch. The repeated
// string instructions then count the waits of a run stretch by stretch of
// the model (cpu_cga_wait_stretch).
bool cpu_cga_wait_run(uint16_t seg, uint16_t off, uint32_t n, bool write);

// n bytes from seg:off up, byte i lo where i is even and hi where it is odd
// (a run of byte or word stores of one value), stored at once where each
// would be stored with no rule to apply: in ordinary memory without a wrap
// at 64 KB, or in the Tandy window where only its mapping applies, each byte
// at its mapped place. False where the run needs the accessors one by one;
// then nothing was stored. In line where the run lies in flat memory, the
// common case; the other ways out of line (cpu_fill_run_rules).
bool cpu_fill_run_rules(uint16_t seg, uint16_t off, uint8_t lo, uint8_t hi, uint32_t n);
CPU_FORCE_INLINE bool cpu_fill_run(uint16_t seg, uint16_t off, uint8_t lo, uint8_t hi, uint32_t n) {
    if (cpu_flat_write_run(seg, off, n)) [[likely]] {
        cpu_mem_detail::fill_pattern(cpu_memory + cpu_linear(seg, off), lo, hi, n);
        return true;
    }
    return cpu_fill_run_rules(seg, off, lo, hi, n);
}

CPU_FORCE_INLINE uint8_t cpu_read_byte(uint16_t seg, uint16_t off) {
    if (seg < cpu_read_fast_limit) [[likely]]
        return cpu_memory[cpu_mem_detail::flat_index(seg, off)];
    return cpu_read_byte_rules(seg, off);
}

// Words: below cpu_word_read_fast_limit (cpu_word_write_fast_limit) a word
// is two flat bytes wherever it lies in its segment, offset FFFFh included.
// While a Tandy mapping is on those limits are 0 and every word takes the
// rules, which serve one of ordinary memory first; the code that runs there
// most, the Tandy program's routines, takes the mapped form (at the end)
// instead. The other states' call sites thus carry one test and one call.
CPU_FORCE_INLINE uint16_t cpu_read_word(uint16_t seg, uint16_t off) {
    if (seg < cpu_word_read_fast_limit) [[likely]]
        return cpu_mem_detail::load_word(cpu_mem_detail::flat_index(seg, off));
    return cpu_read_word_rules(seg, off);
}

// The host's own reads of emulated memory (a guard's look-ahead, which the
// DOS code does not make), so that a test's read log holds only the
// program's reads: the accessors' own path while no log is set, the rules
// with the log set aside while one is.
CPU_FORCE_INLINE uint8_t cpu_peek_byte(uint16_t seg, uint16_t off) {
    if (!cpu_read_log_hook) [[likely]]
        return cpu_read_byte(seg, off);
    return cpu_peek_byte_rules(seg, off);
}
CPU_FORCE_INLINE uint16_t cpu_peek_word(uint16_t seg, uint16_t off) {
    if (!cpu_read_log_hook) [[likely]]
        return cpu_read_word(seg, off);
    return cpu_peek_word_rules(seg, off);
}

// Writes: below cpu_write_fast_limit no rule applies (it is 0 while a watch
// is set), so ordinary memory is one store.
CPU_FORCE_INLINE void cpu_write_byte(uint16_t seg, uint16_t off, uint8_t value) {
    if (seg < cpu_write_fast_limit) [[likely]] {
        cpu_memory[cpu_mem_detail::flat_index(seg, off)] = value;
        return;
    }
    cpu_write_byte_rules(seg, off, value);
}

CPU_FORCE_INLINE void cpu_write_word(uint16_t seg, uint16_t off, uint16_t value) {
    if (seg < cpu_word_write_fast_limit) [[likely]] {
        cpu_mem_detail::store_word(cpu_mem_detail::flat_index(seg, off), value);
        return;
    }
    cpu_write_word_rules(seg, off, value);
}

namespace cpu_mem_detail {

// Where n bytes from seg:off on (n at most 8000h) lie in the Tandy window under its
// mapping with nothing else to apply: a segment from B000h up (no planar
// rule reaches it), no CGA wait, no write watch. Gives the first byte's
// distance d into the window; the bytes then land at
// base + ((d + i) & mask), as the full rules map each. Their linear
// addresses lie within the window, so no offset wraps (offset FFFFh of a
// segment from B000h up forms an address from BFFFFh up, whose next byte is
// past it). The mapping is tested first, so that the other states leave at
// once.
CPU_FORCE_INLINE bool window_write(uint16_t seg, uint16_t off, uint32_t n, uint32_t& d) {
    d = cpu_linear(seg, off) - 0xB8000u;
    return cpu_tandy_page_base != 0 && d <= 0x8000 - n && seg >= 0xB000 && cpu_write_fast_limit != 0 &&
           cpu_cga_wait == 0;
}
// The byte at distance d into the window, where the mapping puts it.
inline uint32_t window_at(uint32_t d) { return cpu_tandy_page_base + (d & cpu_tandy_page_mask); }
CPU_FORCE_INLINE void window_store_byte(uint32_t d, uint8_t value) { cpu_memory[window_at(d)] = value; }
CPU_FORCE_INLINE void window_store_word(uint32_t d, uint16_t value) {
    const uint32_t base = cpu_tandy_page_base, mask = cpu_tandy_page_mask, first = d & mask;
    if (first != mask) {  // both bytes in the page in a row: one store
        store_word(base + first, value);
    } else {
        cpu_memory[base + first] = uint8_t(value);
        cpu_memory[base] = uint8_t(value >> 8);
    }
}

}  // namespace cpu_mem_detail

// The accessors' mapped form, for code that runs with a Tandy mapping on
// (the Tandy program's routines). A word of ordinary memory stays in line
// whole: below offset FFFFh it is two flat bytes in every state, and at
// FFFFh its second byte lies where the rules put it (after_last), so the
// segment's test alone decides (against the byte read limit, which only
// the read log lowers). With no
// call on the way of ordinary memory, a loop's later accesses need only the
// offset's test. A write into the window where only the mapping applies is
// stored in line too. Everything else takes the rules, which are right in
// every state, so the form is exact wherever the code runs (a mapping not
// yet set, a test's plain machine).
CPU_FORCE_INLINE uint16_t cpu_read_word_mapped(uint16_t seg, uint16_t off) {
    if (seg < cpu_read_fast_limit) [[likely]] {
        const uint8_t* base = cpu_memory + cpu_mem_detail::flat_index(seg, 0);
        if (off != 0xFFFF) [[likely]]
            return cpu_mem_detail::load_word_at(base + off);
        return uint16_t(base[0xFFFF] | base[cpu_mem_detail::after_last()] << 8);
    }
    return cpu_read_word_rules(seg, off);
}

CPU_FORCE_INLINE void cpu_write_byte_mapped(uint16_t seg, uint16_t off, uint8_t value) {
    if (seg < cpu_write_fast_limit) [[likely]] {
        cpu_memory[cpu_mem_detail::flat_index(seg, off)] = value;
        return;
    }
    if (uint32_t d; cpu_mem_detail::window_write(seg, off, 1, d)) return cpu_mem_detail::window_store_byte(d, value);
    cpu_write_byte_rules(seg, off, value);
}

CPU_FORCE_INLINE void cpu_write_word_mapped(uint16_t seg, uint16_t off, uint16_t value) {
    if (seg < cpu_write_fast_limit) [[likely]] {
        uint8_t* base = cpu_memory + cpu_mem_detail::flat_index(seg, 0);
        if (off != 0xFFFF) [[likely]]
            return cpu_mem_detail::store_word_at(base + off, value);
        base[0xFFFF] = uint8_t(value);
        base[cpu_mem_detail::after_last()] = uint8_t(value >> 8);
        return;
    }
    if (uint32_t d; cpu_mem_detail::window_write(seg, off, 2, d)) return cpu_mem_detail::window_store_word(d, value);
    cpu_write_word_rules(seg, off, value);
}
