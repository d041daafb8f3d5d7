// The MCGA/VGA program's switch between the single view and the camera grid.
#include "game/common/bout_grid_impl.h"
#define VGA_MODULE_bout_grid KIT_THIS_MODULE
#include "game/vga/instantiate.h"
