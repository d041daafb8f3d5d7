// Texts of the game's data as a test writes them: each at the next free
// place of the data segment from a start of the test's own.
#pragma once

#include <cstdint>
#include <string>

#include "game/kit/fixture.h"

namespace text_places {

template <class P>
struct Texts {
    GameMachine<P>& m;
    uint16_t next;
    // The text written; its offset.
    uint16_t put(const std::string& s) {
        m.poke_text(P::dgroup, next, s.c_str());
        const uint16_t at = next;
        next = uint16_t(next + s.size() + 1);
        return at;
    }
};

}  // namespace text_places
