// The CGA program's shape file loader: an archive found by name (a bare name
// tries the extension list, kept blocks before the disk), loaded by the kind
// its extension chooses, and a 16- or 256-colour archive replaced by its CGA
// copy in a block named after the file, its pixels dithered to four colours.
#pragma once

template <class P> void gfx_enter_shape_module_cga();
template <class P> void gfx_load_shape_file_cga();
template <class P> void gfx_convert_shapes16_cga();
template <class P> void gfx_convert_shapes256_cga();
