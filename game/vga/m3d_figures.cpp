// The MCGA/VGA program's figure and head view build.
#include "game/common/m3d_figures_impl.h"
#define VGA_MODULE_m3d_figures KIT_THIS_MODULE
#include "game/vga/instantiate.h"
