// The MCGA/VGA program's exit chain, fatal stop and error handlers.
#include "game/common/sys_exit_impl.h"
#define VGA_MODULE_sys_exit KIT_THIS_MODULE
#include "game/vga/instantiate.h"
