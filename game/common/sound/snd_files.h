// The sound files: names built from the driver's letters, the sound data
// loaders with their fallbacks, and the driver's loading, start and unloading.
#pragma once

template <class P>
void snd_build_file_name();
template <class P>
void snd_load_raw_data();
template <class P>
void snd_load_data_file();
template <class P>
void snd_load_song_archive();
template <class P>
void snd_load_song_archive_at();
template <class P>
void snd_load_data_2();
template <class P>
void snd_load_data_2_at();
template <class P>
void snd_load_bank();
template <class P>
void snd_load_bank_at();
template <class P>
void snd_load_samples();
template <class P>
void snd_load_samples_at();
template <class P>
void snd_load_driver();
template <class P>
void snd_unload_driver();
template <class P>
void snd_reset_voices();
