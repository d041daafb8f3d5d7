// The MCGA/VGA program's palette fades and colour selection.
#include "game/vga/gfx_fade_impl.h"
#define VGA_MODULE_gfx_fade KIT_THIS_MODULE
#include "game/vga/instantiate.h"
