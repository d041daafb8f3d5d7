// The MCGA/VGA program's view-direction cells and face masks.
#include "game/common/m3d_cells_impl.h"
#define VGA_MODULE_m3d_cells KIT_THIS_MODULE
#include "game/vga/instantiate.h"
