// The buffer creation's frame reads, lettered: the width and height
// arguments 'w' and 'h', the row bytes' local `local`, the pool top's copy
// at the exit 'T', the pool top itself 't', and '|' where the allocator's
// stand-in marks its call (`mark_alloc_call`).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace buffer_reads {

inline void mark_alloc_call() { read_log_detail::seen.push_back({0xFFFFFFFF, 0}); }

// `call` run under a read log; `returned` whether it came back.
template <class Call>
std::string lettered(Call call, uint32_t pool_top, char local, bool& returned) {
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        returned = call().returned;
        seen = log.all();
    }
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 10));
    std::string got;
    for (const ReadSeen& s : seen)
        if (s.linear == 0xFFFFFFFF) got += '|';
        else
            for (const auto& [at, letter] :
                 {std::pair{bp + 6, 'w'}, {bp + 8, 'h'}, {bp - 2, local}, {bp - 8, 'T'}, {pool_top, 't'}})
                if (s.linear == at) got += letter;
    return got;
}

}  // namespace buffer_reads
