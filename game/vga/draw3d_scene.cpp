// The MCGA/VGA program's scene composition and draw list.
#include "game/common/draw3d_scene_impl.h"
#define VGA_MODULE_draw3d_scene KIT_THIS_MODULE
#include "game/vga/instantiate.h"
