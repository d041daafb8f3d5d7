// The run-time library's int86 in the MCGA/VGA program.
#include "game/common/rtl_int86_impl.h"
#define VGA_MODULE_rtl_int86 KIT_THIS_MODULE
#include "game/vga/instantiate.h"
