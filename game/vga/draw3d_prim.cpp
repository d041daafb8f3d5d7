// The MCGA/VGA program's model edges, faces and discs.
#include "game/common/draw3d_prim_impl.h"
#define VGA_MODULE_draw3d_prim KIT_THIS_MODULE
#include "game/vga/instantiate.h"
