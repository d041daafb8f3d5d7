// The memory rules beyond ordinary memory, out of line: the MCGA picture's
// flat segments first (the drawing code's hot path), with the words of
// ordinary memory below offset FFFFh that a Tandy mapping sends here (the
// plain accessors leave every word to the rules under it); for writes, while
// no watch or idle probe needs every write to meet the chain, next the
// Tandy window's where only the mapping applies (the Tandy drawing code's);
// then video segments, the CGA wait, the Tandy page mapping, the write
// watch and words at offset FFFFh.
#include <algorithm>
#include <cstring>
#include <utility>

#include "machine/cpu.h"
#include "machine/internal.h"

namespace {

bool cga_waits(uint16_t seg) { return cpu_cga_wait != 0 && seg >= 0xB800 && seg <= 0xBFFF; }
bool planar(uint16_t seg) { return cpu_planar_on && seg >= 0xA000 && seg <= 0xAFFF; }

// One CGA wait: the hook's answer when set, else the fixed cost.
void cga_wait() {
    cpu_idle_spoil();  // its cost may follow time
    uint32_t w = cpu_wait_state_hook ? cpu_wait_state_hook() : cpu_cga_wait;
    cpu_cycles += w;
    cpu_video_wait_cycles += w;
}

using cpu_mem_detail::window_at;

// The Tandy window B8000h-BFFFFh onto a page of main memory, decided on the
// linear address.
uint32_t tandy_map(uint32_t linear) {
    if (cpu_tandy_page_base != 0 && linear >= 0xB8000 && linear <= 0xBFFFF) return window_at(linear - 0xB8000);
    return linear;
}

// The planar model keeps latches: every access to it spoils an idle probe,
// out of line of the model's calls, which then need no frame of the rules'.
uint8_t planar_read_model(uint16_t seg, uint16_t off) {
    return cpu_planar_read_hook ? cpu_planar_read_hook(seg, off) : 0xFF;
}
void planar_write_model(uint16_t seg, uint16_t off, uint8_t value) {
    if (cpu_planar_write_hook) cpu_planar_write_hook(seg, off, value);
}
CPU_NO_INLINE uint8_t planar_read_spoiling(uint16_t seg, uint16_t off) {
    cpu_idle_probe_spoilt();
    return planar_read_model(seg, off);
}
CPU_NO_INLINE void planar_write_spoiling(uint16_t seg, uint16_t off, uint8_t value) {
    cpu_idle_probe_spoilt();
    planar_write_model(seg, off, value);
}
uint8_t planar_read(uint16_t seg, uint16_t off) {
    if (cpu_idle_probe) [[unlikely]]
        return planar_read_spoiling(seg, off);
    return planar_read_model(seg, off);
}
void planar_write(uint16_t seg, uint16_t off, uint8_t value) {
    if (cpu_idle_probe) [[unlikely]]
        return planar_write_spoiling(seg, off, value);
    planar_write_model(seg, off, value);
}

// The second byte of a word: under a Tandy mapping it wraps inside the
// segment and is mapped on its own; otherwise it is simply the next byte.
uint32_t second_byte(uint16_t seg, uint16_t off, uint32_t first) {
    if (cpu_tandy_page_base != 0) return tandy_map(cpu_linear(seg, uint16_t(off + 1)));
    return first + 1;
}

// A read of ordinary memory while the read log is set (no byte read of it
// reaches the rules otherwise), out of line of the rules' ways.
CPU_NO_INLINE uint8_t logged_read_byte(uint16_t seg, uint16_t off) {
    const uint32_t a = cpu_linear(seg, off);
    if (cpu_read_log_hook) cpu_read_log_hook(a, 1);
    return cpu_memory[a];
}
CPU_NO_INLINE void log_word_read(uint16_t seg, uint16_t off) { cpu_read_log_hook(cpu_linear(seg, off), 2); }

}  // namespace

uint8_t cpu_read_byte_rules(uint16_t seg, uint16_t off) {
    if (cpu_mem_detail::flat_video(seg)) return cpu_memory[cpu_linear(seg, off)];
    if (seg < CPU_VIDEO_SEGMENT) return logged_read_byte(seg, off);
    if (cga_waits(seg)) cga_wait();
    else if (planar(seg)) return planar_read(seg, off);
    return cpu_memory[tandy_map(cpu_linear(seg, off))];
}

namespace {
// A read through the rules with the read log's hook set aside for it.
template <class Read>
auto unlogged(Read read) {
    auto* const hook = cpu_read_log_hook;
    cpu_read_log_hook = nullptr;
    const auto v = read();
    cpu_read_log_hook = hook;
    return v;
}
}  // namespace

uint8_t cpu_peek_byte_rules(uint16_t seg, uint16_t off) {
    return unlogged([=] { return cpu_read_byte_rules(seg, off); });
}
uint16_t cpu_peek_word_rules(uint16_t seg, uint16_t off) {
    return unlogged([=] { return cpu_read_word_rules(seg, off); });
}

uint16_t cpu_read_word_rules(uint16_t seg, uint16_t off) {
    if (cpu_read_log_hook && seg < CPU_VIDEO_SEGMENT) [[unlikely]]
        log_word_read(seg, off);
    // cpu_flat_read_run(seg, off, 2), its offset test written as the cheaper one on this hot way
    if (off != 0xFFFF && (seg < CPU_VIDEO_SEGMENT || cpu_mem_detail::flat_video(seg)))
        return cpu_mem_detail::load_word(cpu_linear(seg, off));
    if (cga_waits(seg)) {
        cga_wait();
        cga_wait();
    } else if (planar(seg)) {
        uint8_t lo = planar_read(seg, off);
        return uint16_t(lo | planar_read(seg, uint16_t(off + 1)) << 8);
    }
    uint32_t a0 = tandy_map(cpu_linear(seg, off));
    uint32_t a1 = second_byte(seg, off, a0);
    return uint16_t(cpu_memory[a0] | cpu_memory[a1] << 8);
}

// The idle probe's journal: the first value of each byte written while the
// probe is on, so that its end can tell whether the pass left memory as it
// found it (a pass may write a byte several times, as calls reuse the
// stack). A pass that writes more bytes than the journal holds (it draws)
// spoils the probe.
namespace {

constexpr uint32_t JOURNAL_SIZE = CPU_IDLE_JOURNAL_BYTES;
struct JournalEntry {
    uint32_t at;
    uint8_t was;
};
JournalEntry journal[JOURNAL_SIZE];
uint32_t journal_count;
uint8_t journaled[MEMORY_SIZE / 8];  // a bit a byte: its first value is in the journal

CPU_NO_INLINE void journal_byte(uint32_t a) {
    uint8_t& bits = journaled[a >> 3];
    const uint8_t bit = uint8_t(1u << (a & 7));
    if (bits & bit) return;
    if (journal_count == JOURNAL_SIZE) return cpu_idle_probe_spoilt();
    bits = uint8_t(bits | bit);
    journal[journal_count++] = {a, cpu_memory[a]};
}

inline void note_write(uint32_t a) {
    if (cpu_idle_probe) journal_byte(a);
}

}  // namespace

bool cpu_idle_memory_unchanged() {
    for (uint32_t i = 0; i < journal_count; i++)
        if (cpu_memory[journal[i].at] != journal[i].was) return false;
    return true;
}

bool cpu_idle_journal_run(uint16_t seg, uint16_t off, uint32_t n) {
    // Flat to write but for the probe: flat to read, with no watch.
    if (!cpu_idle_probe || cpu_write_watch_addr != 0xFFFFFFFFu || !cpu_flat_read_run(seg, off, n)) return false;
    const uint32_t a = cpu_linear(seg, off);
    for (uint32_t i = 0; i < n; i++) journal_byte(a + i);
    return true;
}

void cpu_idle_journal_clear() {
    for (uint32_t i = 0; i < journal_count; i++) journaled[journal[i].at >> 3] = 0;
    journal_count = 0;
}

// The writes' chain after the planar model, out of line of the fast cases
// ahead of it so that those save no registers; wait: the CGA wait applies.
// The planar segments and the CGA wait's lie apart, so the planar model may
// be served first.
namespace {

CPU_NO_INLINE void write_byte_chain(uint16_t seg, uint16_t off, uint8_t value, bool wait) {
    if (wait) cga_wait();
    uint32_t a = tandy_map(cpu_linear(seg, off));
    if (a == cpu_write_watch_addr) cpu_write_watch(a, value);
    note_write(a);
    cpu_memory[a] = value;
}

// A word to the planar model, byte by byte, wrapping inside the segment.
CPU_NO_INLINE void planar_write_word(uint16_t seg, uint16_t off, uint16_t value) {
    planar_write(seg, off, uint8_t(value));
    planar_write(seg, uint16_t(off + 1), uint8_t(value >> 8));
}

CPU_NO_INLINE void write_word_chain(uint16_t seg, uint16_t off, uint16_t value, bool wait) {
    if (wait) {
        cga_wait();
        cga_wait();
    }
    uint32_t a0 = tandy_map(cpu_linear(seg, off));
    uint32_t a1 = second_byte(seg, off, a0);
    if (a0 == cpu_write_watch_addr || a1 == cpu_write_watch_addr) cpu_write_watch(a0, value);
    note_write(a0);
    note_write(a1);
    cpu_memory[a0] = uint8_t(value);
    cpu_memory[a1] = uint8_t(value >> 8);
}

}  // namespace

void cpu_mem_detail::fill_alternating(uint8_t* p, uint8_t lo, uint8_t hi, uint32_t n) {
    const uint8_t pattern[8] = {lo, hi, lo, hi, lo, hi, lo, hi};
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(p + i, pattern, 8);
    for (; i < n; i++) p[i] = pattern[i & 1];
}

namespace {

// A run under the idle probe, out of line of the common ways: at once
// where its bytes can be kept, else (the window's run too) one by one.
CPU_NO_INLINE bool fill_run_probed(uint16_t seg, uint16_t off, uint8_t lo, uint8_t hi, uint32_t n) {
    if (!cpu_idle_journal_run(seg, off, n)) return false;
    cpu_mem_detail::fill_pattern(cpu_memory + cpu_linear(seg, off), lo, hi, n);
    return true;
}

}  // namespace

bool cpu_fill_run_rules(uint16_t seg, uint16_t off, uint8_t lo, uint8_t hi, uint32_t n) {
    if (n == 0) return true;
    if (cpu_idle_probe) [[unlikely]]
        return fill_run_probed(seg, off, lo, hi, n);
    // The window's bytes in runs up to each wrap of the page, which the mask
    // (one less than a power of two) brings back to the page's start.
    uint32_t d;
    const uint32_t mask = cpu_tandy_page_mask;
    if (n > 0x8000 || (mask & (mask + 1)) != 0 || !cpu_mem_detail::window_write(seg, off, n, d)) return false;
    while (n > 0) {
        const uint32_t first = d & mask, part = std::min(n, mask + 1 - first);
        cpu_mem_detail::fill_pattern(cpu_memory + cpu_tandy_page_base + first, lo, hi, part);
        if (part & 1) std::swap(lo, hi);
        d += part;
        n -= part;
    }
    return true;
}

bool cpu_cga_wait_run(uint16_t seg, uint16_t off, uint32_t n, bool write) {
    // The rules' way for such a byte: not the MCGA picture, the wait (the
    // fixed cost or the model's answer, which cpu_cga_wait_stretch knows), no
    // mapping to apply (the word limits are 0 under a mapping, the write
    // limit under a watch or a probe too), no probe for the wait to spoil.
    return uint32_t(off) + n <= 0x10000u && cga_waits(seg) &&
           (!cpu_wait_state_hook || cpu_wait_state_hook == cpu_cga_wait_cycles) &&
           (write ? cpu_word_write_fast_limit : cpu_word_read_fast_limit) != 0 && !cpu_idle_probe;
}

void cpu_write_byte_rules(uint16_t seg, uint16_t off, uint8_t value) {
    if (cpu_mem_detail::flat_video(seg) && cpu_write_fast_limit != 0) {
        cpu_memory[cpu_linear(seg, off)] = value;
        return;
    }
    if (uint32_t d; cpu_mem_detail::window_write(seg, off, 1, d)) return cpu_mem_detail::window_store_byte(d, value);
    if (cga_waits(seg)) return write_byte_chain(seg, off, value, true);
    if (planar(seg)) return planar_write(seg, off, value);
    write_byte_chain(seg, off, value, false);
}

void cpu_write_word_rules(uint16_t seg, uint16_t off, uint16_t value) {
    if (cpu_write_fast_limit != 0) {  // no watch, no idle probe
        if (off != 0xFFFF && (seg < CPU_VIDEO_SEGMENT || cpu_mem_detail::flat_video(seg)))
            return cpu_mem_detail::store_word(cpu_linear(seg, off), value);
        if (uint32_t d; cpu_mem_detail::window_write(seg, off, 2, d))
            return cpu_mem_detail::window_store_word(d, value);
    }
    if (cga_waits(seg)) return write_word_chain(seg, off, value, true);
    if (planar(seg)) return planar_write_word(seg, off, value);
    write_word_chain(seg, off, value, false);
}
