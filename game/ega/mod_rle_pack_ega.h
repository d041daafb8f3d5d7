// The EGA program's run-length packer: a four-plane archive's planes packed
// into the run streams the renderer's run-length bitmaps draw, and the run
// counter it measures with.
#pragma once

template <class P> void gfx_rle_pack_archive_ega();
template <class P> void gfx_rle_count_run();
