// The return word a faked call finds on top of the stack, less the caller's
// entry: where the caller's CALL returns, counted from the caller's start,
// for tests of the places a routine's calls push.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/cpu.h"

// The action for a fake that notes that word into `returns`. M is the
// test's machine (anything with word(segment, offset)).
template <class M>
auto return_note(M& m, std::vector<uint16_t>& returns, uint16_t entry) {
    return [&m, &returns, entry] { returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry)); };
}
