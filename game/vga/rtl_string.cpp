// The run-time library's string routines in the MCGA/VGA program.
#include "game/common/rtl_string_impl.h"
#include "game/vga/program.h"

template void rtl_strcat<Vga>();
template void rtl_strcpy<Vga>();
template void rtl_strcmp<Vga>();
template void rtl_itoa<Vga>();
template void rtl_ltoa<Vga>();
template void rtl_toupper<Vga>();
