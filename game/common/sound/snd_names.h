// Names inside the sound data: four-character entry names found without
// regard to letter case, songs prepared (instruments linked to a bank,
// tracks and sub-sequence calls relocated) and bank instruments linked to
// their samples.
#pragma once

template <class P>
void snd_far_strncmp();
template <class P>
void snd_find_name_index();
template <class P>
void snd_find_named_entry();
template <class P>
void snd_far_copy();
template <class P>
void snd_prepare_song();
template <class P>
void snd_link_instruments();
template <class P>
void snd_relocate_song();
template <class P>
void snd_link_samples();
