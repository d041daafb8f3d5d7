// The Tandy program's three dispatcher entries inside the sound interface's
// stream linking that the other programs lack: two labels of the event walk
// a far call runs on from, with the caller's frame, and a stray address in
// the middle of an instruction.
#pragma once

template <class P> void snd_stray_entry_tandy();
template <class P> void snd_link_streams_walk_tandy();
template <class P> void snd_link_streams_note_tandy();
