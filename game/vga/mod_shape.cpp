// The MCGA/VGA program's shape flip and back buffer.
#include "game/common/mod_shape_impl.h"
#define VGA_MODULE_mod_shape KIT_THIS_MODULE
#include "game/vga/instantiate.h"
