// The run-time library's 32-bit arithmetic helpers in the MCGA/VGA program.
#include "game/common/rtl_math_impl.h"
#include "game/vga/program.h"

template void rtl_ldiv<Vga>();
template void rtl_lmul<Vga>();
template void rtl_lrem<Vga>();
template void rtl_ldiv_assign<Vga>();
template void rtl_lmul_assign<Vga>();
template void rtl_lshr_assign<Vga>();
template void rtl_uldiv<Vga>();
