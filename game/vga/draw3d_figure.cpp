// The MCGA/VGA program's figure drawing.
#include "game/common/draw3d_figure_impl.h"
#define VGA_MODULE_draw3d_figure KIT_THIS_MODULE
#include "game/vga/instantiate.h"
