// The MCGA/VGA program's ring drawing.
#include "game/common/draw3d_ring_impl.h"
#define VGA_MODULE_draw3d_ring KIT_THIS_MODULE
#include "game/vga/instantiate.h"
