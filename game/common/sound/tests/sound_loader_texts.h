// The sound loaders' texts in program P's data segment, as the game's data
// holds them: the driver's file name (the test's choice), the extensions,
// the effect, instrument and sample names, the song's part names and the
// drums' names.
#pragma once

#include <cstdint>

#include "game/kit/fixture.h"

template <class P>
void put_sound_loader_texts(GameMachine<P>& m, const char* driver_file) {
    m.poke_text(P::dgroup, P::ds::driver_name, driver_file);
    m.poke_text(P::dgroup, P::ds::snd_driver_ext, "DRV");
    m.poke_text(P::dgroup, P::ds::snd_ext_separator, ".");
    m.poke_text(P::dgroup, P::ds::snd_song_ext, "SEQ");
    m.poke_text(P::dgroup, P::ds::snd_song_ext_alt, "SQA");
    m.poke_text(P::dgroup, P::ds::snd_bank_ext, "BNK");
    m.poke_text(P::dgroup, P::ds::snd_bank_ext_alt, "BNA");
    m.poke_text(P::dgroup, P::ds::snd_samples_ext, "SMP");
    for (uint16_t p : {P::ds::snd_prefix_3, P::ds::snd_prefix_4, P::ds::snd_prefix_5, P::ds::snd_prefix_6})
        m.poke_text(P::dgroup, p, "");
    m.poke_text(P::dgroup, P::ds::effect_sequence_name, "EFX");
    m.poke_text(P::dgroup, P::ds::effect_instrument_name, "EFI");
    m.poke_text(P::dgroup, P::ds::song_instrument_name, "SGI");
    m.poke_text(P::dgroup, P::ds::sample_archive_name, "SAM");
    for (uint16_t name : {P::ds::snd_song_header_name, P::ds::snd_instr_table_name, P::ds::snd_track_table_name})
        m.poke_text(P::dgroup, name, "HEAD");
    for (uint16_t d = 0; d < 7; d++) m.poke_text(P::dgroup, uint16_t(P::ds::snd_drum_names + 5 * d), "DRUM");
}
