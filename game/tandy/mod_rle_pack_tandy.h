// The Tandy program's run-length encoder: an archive of byte-a-pixel
// bitmaps copied with every entry's pixels as the run stream the Tandy
// run-length blitter draws; "!" entries stay raw.
#pragma once

template <class P> void mod_rle_pack_archive_tandy();
