// The machine's cycle count at each call a test stamps by name, in order,
// and the count at the n-th call of one name (0 the first); a case of a
// stretch's charge from one stamped call to another, over what `entries`
// a test puts down.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using CallTimes = std::vector<std::pair<std::string, uint64_t>>;

inline uint64_t nth_call_at(const CallTimes& at, const std::string& name, size_t n) {
    for (const auto& [what, when] : at)
        if (what == name && n-- == 0) return when;
    ADD_FAILURE() << name << " not called so often";
    return 0;
}

template <class Entries>
struct StretchCase {
    const char* what;
    Entries entries;
    const char* from;
    size_t from_n;
    const char* to;
    size_t to_n;
    uint64_t charge;
};
