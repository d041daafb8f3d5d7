// The MCGA/VGA program's rotation matrices, rotated quads and ellipses.
#include "game/common/mod_geometry_impl.h"
#define VGA_MODULE_mod_geometry KIT_THIS_MODULE
#include "game/vga/instantiate.h"
