// The decoder of packing method 2: a canonical Huffman code over byte values,
// optionally followed by a running sum. Its tables live in its own code
// segment and its stack frame; it is called through the packed loader's
// decoder table.
#pragma once

template <class P> void res_unpack_huffman();
