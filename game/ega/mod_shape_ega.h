// The EGA program's shape module: a planar shape mirrored left to right in
// place, and the loader of image files by name that turns 256-colour
// archives into dithered four-plane archives, with the block size that form
// needs.
#pragma once

template <class P> void mod_flip_shape_horizontal_ega();
template <class P> void gfx_enter_shape_module_ega();
template <class P> void gfx_load_shape_file_ega();
template <class P> void gfx_convert_shape_archive_ega();
template <class P> void gfx_planar_archive_paragraphs_ega();
