// The MCGA/VGA program's retrace wait and Hercules graphics page.
#include "game/common/sys_retrace_impl.h"
#include "game/vga/program.h"

template void sys_wait_retrace<Vga>();
template void sys_read_input_status<Vga>();
template void sys_hercules_graphics_mode<Vga>();
