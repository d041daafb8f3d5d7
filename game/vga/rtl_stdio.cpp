// The MCGA/VGA program's run-time library output, exit and abort.
#include "game/common/rtl_stdio_impl.h"
#include "game/vga/program.h"

template void rtl_exit<Vga>();
template void rtl_printf<Vga>();
template void rtl_abort<Vga>();
template void rtl_sprintf<Vga>();
