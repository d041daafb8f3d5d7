// The MCGA/VGA program's run-time library output, exit and abort.
#include "game/common/rtl_stdio_impl.h"
#define VGA_MODULE_rtl_stdio KIT_THIS_MODULE
#include "game/vga/instantiate.h"
