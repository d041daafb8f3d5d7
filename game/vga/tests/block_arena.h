// The game memory manager's tables set up empty for the tests: ten
// descriptors of 18 bytes at DS:7E40 between a bottom sentinel at 5000h and
// a top one at 9000h (4000h free paragraphs), and the packed loader's decoder
// table (method 1, method 2) in the code segment.
#pragma once

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace block_arena {

constexpr uint16_t CS = 0x231F;
constexpr uint16_t TABLE = 0x7E40, START = 0x5000, END = 0x9000;
constexpr int SLOTS = 10;
inline uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

inline void set_up(GameMachine<Vga>& m) {
    m.set_ds_word(0x7E1E, slot(0));
    m.set_ds_word(0x7E20, slot(0));
    m.set_ds_word(0x7E22, slot(SLOTS - 1));
    m.set_ds_word(0x7E24, slot(SLOTS - 1));
    m.set_ds_word(uint16_t(slot(0) + 14), START), m.set_ds_word(uint16_t(slot(0) + 16), 2);
    m.set_ds_word(uint16_t(slot(SLOTS - 1) + 14), END), m.set_ds_word(uint16_t(slot(SLOTS - 1) + 16), 1);
    m.set_ds_word(0x792C, 0);
    m.poke_word(CS, 0x1FBE, 0x1C1C), m.poke_word(CS, 0x1FC0, CS);
    m.poke_word(CS, 0x1FC2, 0x6D2E), m.poke_word(CS, 0x1FC4, CS);
    m.budget = 200'000'000;
}

}  // namespace block_arena
