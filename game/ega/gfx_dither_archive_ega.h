// The EGA program's conversion of a loaded shape archive of 256-colour
// bitmaps into one of four-plane bitmaps: same names and order, each pixel
// taking its colour from one of the two dither tables in a checkerboard.
#pragma once

template <class P> void surf_shape_table_to_planar_ega();
