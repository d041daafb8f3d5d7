// The run-time library's string routines in the MCGA/VGA program.
#include "game/common/rtl_string_impl.h"
#define VGA_MODULE_rtl_string KIT_THIS_MODULE
#include "game/vga/instantiate.h"
