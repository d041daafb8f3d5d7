// The MCGA/VGA program's XOR rectangles.
#include "game/vga/gfx_xor_impl.h"
#define VGA_MODULE_gfx_xor KIT_THIS_MODULE
#include "game/vga/instantiate.h"
