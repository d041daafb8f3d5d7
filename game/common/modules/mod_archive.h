// Bitmap archives: the loader that finds an archive among the kept blocks or
// on disk by its name and extension and converts it by its extension, the
// colour map of expanded pixels, the block sizes that expansion and column
// conversion need, and the run-length loader that packs a loaded archive and
// keeps it under the requested name.
#pragma once

template <class P> void mod_copy_block16();
template <class P> void mod_load_archive();
template <class P> void mod_load_archive_opt();
template <class P> void mod_load_archive_file();
template <class P> void mod_largest_bitmap_paragraphs();
template <class P> void mod_expanded_paragraphs();
template <class P> void mod_load_rle_archive();
template <class P> void mod_load_rle_archive_opt();
template <class P> void mod_load_rle_archive_file();
