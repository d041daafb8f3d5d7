// The MCGA/VGA program's line drawer.
#include "game/vga/gfx_line_impl.h"
#define VGA_MODULE_gfx_line KIT_THIS_MODULE
#include "game/vga/instantiate.h"
