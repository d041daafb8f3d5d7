// The MCGA/VGA program's pixels, clears and rectangle fills.
#include "game/vga/gfx_fill_impl.h"
#define VGA_MODULE_gfx_fill KIT_THIS_MODULE
#include "game/vga/instantiate.h"
