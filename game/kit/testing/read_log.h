// A read log for tests that ask what a routine reads and in which order:
// while a ReadLog lives, every byte or word read of ordinary memory is kept
// as {linear address of its first byte, width}, in the order of the reads;
// it is taken off when the log goes out of scope, even when an assertion
// leaves the test early.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "machine/cpu.h"

struct ReadSeen {
    uint32_t linear;
    uint8_t width;  // 1: a byte, 2: a word
    bool operator==(const ReadSeen&) const = default;
};

namespace read_log_detail {
inline std::vector<ReadSeen> seen;
}  // namespace read_log_detail

struct ReadLog {
    ReadLog() {
        read_log_detail::seen.clear();
        cpu_set_read_log([](uint32_t linear, uint8_t width) { read_log_detail::seen.push_back({linear, width}); });
    }
    ~ReadLog() { cpu_set_read_log(nullptr); }
    ReadLog(const ReadLog&) = delete;
    ReadLog& operator=(const ReadLog&) = delete;

    // Every read so far.
    const std::vector<ReadSeen>& all() const { return read_log_detail::seen; }
    // The reads so far whose first byte lies in [from, to).
    std::vector<ReadSeen> within(uint32_t from, uint32_t to) const {
        std::vector<ReadSeen> r;
        for (const ReadSeen& s : read_log_detail::seen)
            if (s.linear >= from && s.linear < to) r.push_back(s);
        return r;
    }
    void clear() { read_log_detail::seen.clear(); }
};

inline void PrintTo(const ReadSeen& s, std::ostream* os) {
    *os << "{" << std::hex << s.linear << "h, " << std::dec << int(s.width) << "}";
}

// The reads among `seen` of the words at base + d for the named d, each as
// its letter, in the order they were read; the other reads left out.
inline std::string read_letters(const std::vector<ReadSeen>& seen, uint32_t base,
                                std::initializer_list<std::pair<int, char>> names) {
    std::string r;
    for (const ReadSeen& s : seen)
        for (const auto& [d, letter] : names)
            if (s.linear == uint32_t(int64_t(base) + d)) r += letter;
    return r;
}
