// The run-length decoder of packing method 1: one pass of an optional
// sequence stage (repeated byte strings) and a run stage (escape codes),
// decoded in place inside the loader's block.
#pragma once

template <class P> void res_unpack_rle();
template <class P> void res_unpack_runs();
template <class P> void res_unpack_sequence();
