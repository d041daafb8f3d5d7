// The MCGA/VGA program's retrace wait and Hercules graphics page.
#include "game/common/sys_retrace_impl.h"
#define VGA_MODULE_sys_retrace KIT_THIS_MODULE
#include "game/vga/instantiate.h"
