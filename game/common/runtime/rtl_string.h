// The run-time library's string and character routines: strcpy, strcat,
// strcmp, stricmp, strrchr, toupper, itoa and ltoa, with 16-bit ints and near pointers into
// the data segment. Shared by the four programs.
#pragma once

template <class P>
void rtl_strcat();
template <class P>
void rtl_strcpy();
template <class P>
void rtl_strcmp();
template <class P>
void rtl_stricmp();
template <class P>
void rtl_strrchr();
template <class P>
void rtl_itoa();
template <class P>
void rtl_ltoa();
template <class P>
void rtl_toupper();
