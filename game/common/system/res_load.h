// Resource loading: raw files into blocks of their own size, packed files
// decoded in place pass by pass through the decoder table, and look-ups of a
// named entry in a loaded resource archive. A load first takes back a kept
// copy of the same name when the memory manager still has one.
#pragma once

#include <cstdint>

// The offsets the loaders' and the look-up's far calls return to, in the
// code segment, for a program that places them (`P::cs::res_load_returns`);
// in the others each call returns to its entry's own offset.
struct ResLoadReturns {
    uint16_t find_stop;  // the look-up's stop for an absent name
    uint16_t raw_prepare, raw_paragraphs, raw_alloc, raw_load;
    uint16_t packed_prepare, packed_paragraphs, packed_alloc, packed_file_paragraphs, packed_load;
    uint16_t packed_decoder, packed_move, packed_stop, packed_shrink;
    uint16_t wrapper_load;  // the packed wrappers' call of the packed loader
};

template <class P> void res_load_raw();
template <class P> void res_load_raw2();
template <class P> void res_load_raw3();
template <class P> void res_load_packed_flag();
template <class P> void res_load_packed_or_null();
template <class P> void res_load_packed();
template <class P> void res_load_packed_at();
template <class P> void res_load_packed_a();
template <class P> void res_load_packed_b();
template <class P> void res_find_entry_opt();
template <class P> void res_find_entry();
template <class P> void res_find_entry2();
template <class P> void res_find_entry_at();
