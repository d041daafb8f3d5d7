// The CGA program's two dispatcher entries inside the sequencer's note-on:
// the first instruction after its key table, a far call to which runs the
// note on from the test of its instrument with the caller's frame, and an
// address inside the key table.
#pragma once

template <class P> void seq_note_on_table_tail();
template <class P> void seq_note_on_tail();
