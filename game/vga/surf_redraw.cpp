// The MCGA/VGA program's per-frame redraw of the screen objects.
#include "game/common/surf_redraw_impl.h"
#define VGA_MODULE_surf_redraw KIT_THIS_MODULE
#include "game/vga/instantiate.h"
