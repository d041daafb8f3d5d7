// A write watch for tests that ask in which order a routine writes its
// words: while a WriteWatch lives, `hook` runs at every write to the
// watched byte, with the value being written, before it lands (memory still
// holds what was there); it is taken off when the watch goes out of scope,
// even when an assertion leaves the test early.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/cpu.h"

struct WriteWatch {
    WriteWatch(uint32_t linear, void (*hook)(uint32_t, uint16_t)) {
        cpu_write_watch_hook = hook;
        cpu_set_write_watch(linear);
    }
    ~WriteWatch() {
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
    }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;
};

namespace write_watch_detail {
inline uint32_t seen_at;
inline std::vector<uint16_t> seen;
}  // namespace write_watch_detail

// The word at linear address `seen` each time the byte at `watched` is
// written while `run` runs, in the order of the writes, as it stands just
// before each write lands (with `seen` the watched word itself, the word
// each write replaces).
template <class F>
std::vector<uint16_t> words_seen_at_writes(uint32_t watched, uint32_t seen, F&& run) {
    using namespace write_watch_detail;
    seen_at = seen, write_watch_detail::seen.clear();
    {
        WriteWatch w(watched, [](uint32_t, uint16_t) {
            write_watch_detail::seen.push_back(uint16_t(cpu_memory[seen_at] | cpu_memory[seen_at + 1] << 8));
        });
        run();
    }
    return write_watch_detail::seen;
}
