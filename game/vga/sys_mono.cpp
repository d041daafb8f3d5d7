// The MCGA/VGA program's debug console.
#include "game/common/sys_mono_impl.h"
#define VGA_MODULE_sys_mono KIT_THIS_MODULE
#include "game/vga/instantiate.h"
