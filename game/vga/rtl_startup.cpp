// The run-time start-up of the MCGA/VGA program.
#include "game/common/rtl_startup_impl.h"
#define VGA_MODULE_rtl_startup KIT_THIS_MODULE
#include "game/vga/instantiate.h"
