// The run-time library's 32-bit arithmetic helpers: long multiply, signed
// and unsigned divide, signed remainder, and the in-place forms. They take
// their operands on the stack (a 32-bit value low word first), return DX:AX
// and remove their own arguments (RETF n). Shared by the four programs.
// Beside them the word and long abs, which leave their argument to the
// caller.
#pragma once

template <class P>
void rtl_ldiv();
template <class P>
void rtl_lmul();
template <class P>
void rtl_lrem();
template <class P>
void rtl_ldiv_assign();
template <class P>
void rtl_lmul_assign();
template <class P>
void rtl_lshr_assign();
template <class P>
void rtl_uldiv();
template <class P>
void rtl_abs();
template <class P>
void rtl_labs();
