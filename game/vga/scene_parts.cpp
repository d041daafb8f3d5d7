// The MCGA/VGA program's head drawing.
#include "game/common/scene_parts_impl.h"
#define VGA_MODULE_scene_parts KIT_THIS_MODULE
#include "game/vga/instantiate.h"
