// The MCGA/VGA program's triangles and point shapes.
#include "game/vga/gfx_shapes_impl.h"
#define VGA_MODULE_gfx_shapes KIT_THIS_MODULE
#include "game/vga/instantiate.h"
