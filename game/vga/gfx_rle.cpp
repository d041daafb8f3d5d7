// The MCGA/VGA program's run-length bitmap drawers.
#include "game/vga/gfx_rle_impl.h"
#define VGA_MODULE_gfx_rle KIT_THIS_MODULE
#include "game/vga/instantiate.h"
