// Shared tests of a program whose table does not yet have a callee another
// area writes. The sound modules compare names through mod_toupper, a leaf
// that upper-cases one character: until the program's row is written, the
// sound tests put a plain fake of it in its place. A case that needs a
// larger unwritten routine to run for real skips, naming it, and runs as
// soon as the row is written.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "game/kit/fixture.h"

template <class P>
void fake_toupper_until_written(GameMachine<P>& m) {
    if (P::fn[size_t(P::Rid::mod_toupper)]) return;
    Fake& f = m.fake(P::Rid::mod_toupper);
    f.action = [&f] {
        int16_t c = int16_t(f.calls.back().args[0]);
        cpu_regs.AX = uint16_t(c > 96 && c <= 122 ? c - 32 : c);
    };
}

// The names of the given routines the program's table has not written.
template <class P>
std::string unwritten(std::initializer_list<typename P::Rid> ids) {
    std::string names;
    for (auto id : ids)
        if (!P::fn[size_t(id)]) names += std::string(names.empty() ? "" : ", ") + P::addr[size_t(id)].name;
    return names;
}

#define JABWELL_SKIP_UNLESS_WRITTEN(P, ...)                                              \
    if (std::string missing_ = unwritten<P>({__VA_ARGS__}); !missing_.empty())           \
    GTEST_SKIP() << "runs through routines this program's table does not have yet: " << missing_
