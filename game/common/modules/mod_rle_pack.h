// The run-length packer of bitmap archives: every bitmap entry coded as
// runs and literal packets, the destination block trimmed to what was
// written; and the length of a run of equal bytes.
#pragma once

template <class P> void mod_rle_pack_archive();
template <class P> void mod_run_length();
