// The run-time library's random generator: a 32-bit linear congruential
// seed in the data segment, 15 bits of it returned per call, and the call
// that sets it.
#pragma once

template <class P>
void rtl_rand();

template <class P>
void rtl_srand();
