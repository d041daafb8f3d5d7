#pragma once

#include "game/common/sound/seq_voice_impl.h"
#include "game/common/sound/snd_core.h"
#include "game/kit/routine.h"
#include "game/cga/seq_note_cga.h"

// 390A:084C lies inside the note-on's key table, not at an instruction: the
// stop for code that was not translated.
template <class P>
void seq_note_on_table_tail() {
    Here<P> R{P::Rid::seq_note_on_table_tail};
    R.block(1);
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

// 390A:085E, after the key table: the note-on from its test of the chosen
// instrument, on the frame BP points to (the event record and the channel
// its arguments); the instrument is the one the frame's channel and key
// choose. It ends with the note-on's epilogue on that frame.
template <class P>
void seq_note_on_tail() {
    using namespace snd;
    using namespace seq_voice_detail;
    Here<P> R{P::Rid::seq_note_on_tail};
    R.block(2);
    (void)R.arg(0);  // the request's word, read at the tail's entry with the channel's
    const uint16_t K = channel<P>(R.arg(1));
    note_on_from_instrument(R, K, note_instrument(R, K));
}
