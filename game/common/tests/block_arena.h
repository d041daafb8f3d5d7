// The game memory manager's tables set up empty for the tests: ten
// descriptors of 18 bytes at DS:7E40 between a bottom sentinel at 5000h and
// a top one at 9000h (4000h free paragraphs), and the packed loader's decoder
// table (method 1, method 2) in the code segment.
#pragma once

#include <cstdint>

#include "game/kit/fixture.h"

namespace block_arena {

constexpr uint16_t TABLE = 0x7E40, START = 0x5000, END = 0x9000;  // the test's own place
constexpr int SLOTS = 10;
inline uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

// The decoders' far pointers, in the resource loader's code segment.
template <class P>
void decoder_table(GameMachine<P>& m) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::res_unpack_rle).seg;
    const uint16_t at = P::cs::res_decoder_table;
    m.poke_word(cs, at, GameMachine<P>::far_to(P::Rid::res_unpack_rle).off), m.poke_word(cs, uint16_t(at + 2), cs);
    m.poke_word(cs, uint16_t(at + 4), GameMachine<P>::far_to(P::Rid::res_unpack_huffman).off), m.poke_word(cs, uint16_t(at + 6), cs);
}

template <class P>
void set_up(GameMachine<P>& m) {
    m.set_ds_word(P::ds::mem_table_first, slot(0));
    m.set_ds_word(P::ds::mem_last_working, slot(0));
    m.set_ds_word(P::ds::mem_cache_first, slot(SLOTS - 1));
    m.set_ds_word(P::ds::mem_table_last, slot(SLOTS - 1));
    m.set_ds_word(uint16_t(slot(0) + 14), START), m.set_ds_word(uint16_t(slot(0) + 16), 2);
    m.set_ds_word(uint16_t(slot(SLOTS - 1) + 14), END), m.set_ds_word(uint16_t(slot(SLOTS - 1) + 16), 1);
    m.set_ds_word(P::ds::mem_high_water, 0);
    decoder_table(m);
    m.budget = 200'000'000;
}

}  // namespace block_arena
