// The MCGA/VGA program's text drawing.
#include "game/vga/gfx_text_impl.h"
#define VGA_MODULE_gfx_text KIT_THIS_MODULE
#include "game/vga/instantiate.h"
