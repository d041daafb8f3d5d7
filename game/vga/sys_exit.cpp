// The MCGA/VGA program's exit chain, fatal stop and error handlers.
#include "game/common/sys_exit_impl.h"
#include "game/vga/program.h"

template void sys_fatal_error<Vga>();
template void sys_critical_error_gate<Vga>();
template void sys_install_critical_handler<Vga>();
template void sys_restore_critical_handler<Vga>();
template void sys_install_divide_handler<Vga>();
template void sys_restore_divide_handler<Vga>();
template void sys_divide_handler<Vga>();
template void sys_add_exit_handler<Vga>();
template void sys_run_exit_handlers<Vga>();
template void sys_exit<Vga>();
template void sys_stack_is_dgroup<Vga>();
