// The MCGA/VGA program's shape tables.
#include "game/common/surf_shape_impl.h"
#define VGA_MODULE_surf_shape KIT_THIS_MODULE
#include "game/vga/instantiate.h"
