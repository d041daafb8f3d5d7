// Shape tables converted into the Tandy pixel format (two pixels a byte,
// the left one in the high nibble): entries of one-bit planes expanded in
// their colours over a background, entries of 256-colour bytes dithered to
// two Tandy colours a pixel through the dither tables.
#pragma once

template <class P> void surf_convert_planar_table_tandy();
template <class P> void surf_convert_byte_table_tandy();
