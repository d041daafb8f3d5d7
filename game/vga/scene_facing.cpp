// The MCGA/VGA program's facing test of three screen points.
#include "game/common/scene_facing_impl.h"
#define VGA_MODULE_scene_facing KIT_THIS_MODULE
#include "game/vga/instantiate.h"
