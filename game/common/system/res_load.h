// Resource loading: raw files into blocks of their own size, packed files
// decoded in place pass by pass through the decoder table, and look-ups of a
// named entry in a loaded resource archive. A load first takes back a kept
// copy of the same name when the memory manager still has one.
#pragma once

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
