// The MCGA/VGA program's polygon span fill.
#include "game/vga/gfx_spans_impl.h"
#define VGA_MODULE_gfx_spans KIT_THIS_MODULE
#include "game/vga/instantiate.h"
