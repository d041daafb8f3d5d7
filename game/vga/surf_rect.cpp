// The MCGA/VGA program's rectangles and update list.
#include "game/common/surf_rect_impl.h"
#define VGA_MODULE_surf_rect KIT_THIS_MODULE
#include "game/vga/instantiate.h"
