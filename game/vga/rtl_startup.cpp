// The run-time start-up of the MCGA/VGA program.
#include "game/common/rtl_startup_impl.h"
#include "game/vga/program.h"

template void rtl_startup<Vga>();
