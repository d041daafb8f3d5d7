// The run-time library's random generator: a 32-bit linear congruential
// seed in the data segment, 15 bits of it returned per call.
#pragma once

template <class P>
void rtl_rand();
