// The charge of the stretch that ends at each call to a routine of the
// caller's own segment, read from a call_clock run: such a call is PUSH CS
// and a near CALL, so each of these stretches holds one instruction more
// than a CALL FAR would need. Take the clock as call_clock.h says, call the
// routine, then read the stretches before the calls to `ids`, in order.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/common/tests/call_clock.h"

template <class P>
std::vector<uint64_t> stretches_before(uint64_t start, std::initializer_list<typename P::Rid> ids) {
    const std::vector<uint64_t> runs = call_clock::stretches(start);
    const auto& lines = call_clock::state().lines;
    std::vector<uint64_t> out;
    for (size_t i = 0; i < lines.size(); i++)
        for (typename P::Rid id : ids)
            if (std::strcmp(lines[i].c_str(), P::addr[size_t(id)].name) == 0) out.push_back(runs[i]);
    return out;
}
