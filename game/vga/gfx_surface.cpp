// The MCGA/VGA program's clip windows and off-screen buffers.
#include "game/vga/gfx_surface_impl.h"
#define VGA_MODULE_gfx_surface KIT_THIS_MODULE
#include "game/vga/instantiate.h"
