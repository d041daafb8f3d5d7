// The archive loader's texts for its tests, made up: the four extensions,
// the scratch blocks' names, the colour (and, where the program has one,
// the dither) entry's name, and the list of extensions tried for a bare
// name (at most five, then an empty text) at the tests' own place.
#pragma once

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"

namespace mod_archive_texts {

template <class P>
void put_texts(GameMachine<P>& m, const std::vector<const char*>& tried) {
    m.poke_text(P::dgroup, P::ds::mod_ext_columns, ".CLM");
    m.poke_text(P::dgroup, P::ds::mod_columns_scratch_name, "SCRAT1");
    m.poke_text(P::dgroup, P::ds::mod_ext_packed, ".PKD");
    m.poke_text(P::dgroup, P::ds::mod_ext_packed_expand, ".PKX");
    m.poke_text(P::dgroup, P::ds::mod_convert_scratch_name, "SCRAT2");
    m.poke_text(P::dgroup, P::ds::mod_ext_raw_expand, ".RWX");
    m.poke_text(P::dgroup, P::ds::mod_colour_entry_name, "PALT");
    if constexpr (requires { P::ds::mod_dither_entry_name; }) m.poke_text(P::dgroup, P::ds::mod_dither_entry_name, "DITH");
    for (size_t i = 0; i <= tried.size(); i++) {
        uint16_t at = uint16_t(0x0700 + 8 * i);  // the texts: the tests' own place
        m.poke_text(P::dgroup, at, i < tried.size() ? tried[i] : "");
        m.set_ds_word(uint16_t(P::ds::mod_ext_table + 2 * i), at);
    }
}

}  // namespace mod_archive_texts
