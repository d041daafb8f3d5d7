// The MCGA/VGA program's head objects.
#include "game/common/scene_objects_impl.h"
#define VGA_MODULE_scene_objects KIT_THIS_MODULE
#include "game/vga/instantiate.h"
