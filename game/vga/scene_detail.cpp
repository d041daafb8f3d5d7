// The MCGA/VGA program's detail level and its automatic adjustment.
#include "game/common/scene_detail_impl.h"
#define VGA_MODULE_scene_detail KIT_THIS_MODULE
#include "game/vga/instantiate.h"
