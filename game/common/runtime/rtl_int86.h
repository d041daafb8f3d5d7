// The run-time library's int86: a software interrupt with the registers
// taken from and given back to register records in the data segment.
// Shared by the four programs.
#pragma once

template <class P>
void rtl_int86();
