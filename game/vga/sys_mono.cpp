// The MCGA/VGA program's debug console.
#include "game/common/sys_mono_impl.h"
#include "game/vga/program.h"

template void sys_mono_clear<Vga>();
template void sys_mono_scroll<Vga>();
template void sys_mono_putc<Vga>();
template void sys_mono_printf<Vga>();
template void sys_mono_output<Vga>();
template void sys_mono_set_scroll_top<Vga>();
template void sys_mono_set_attribute<Vga>();
template void sys_mono_print_number<Vga>();
template void sys_mono_print_number_at<Vga>();
template void sys_mono_print_value<Vga>();
template void sys_mono_print_value_at<Vga>();
