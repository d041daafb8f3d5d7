// The MCGA/VGA program's raw bitmap blitters.
#include "game/vga/gfx_bitmap_impl.h"
#define VGA_MODULE_gfx_bitmap KIT_THIS_MODULE
#include "game/vga/instantiate.h"
