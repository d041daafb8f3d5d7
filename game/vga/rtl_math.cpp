// The run-time library's 32-bit arithmetic helpers in the MCGA/VGA program.
#include "game/common/rtl_math_impl.h"
#define VGA_MODULE_rtl_math KIT_THIS_MODULE
#include "game/vga/instantiate.h"
