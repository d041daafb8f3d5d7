// The MCGA/VGA program's save-under, screen copies and reveal.
#include "game/vga/gfx_save_impl.h"
#define VGA_MODULE_gfx_save KIT_THIS_MODULE
#include "game/vga/instantiate.h"
