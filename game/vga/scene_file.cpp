// The MCGA/VGA program's scene file.
#include "game/common/scene_file_impl.h"
#define VGA_MODULE_scene_file KIT_THIS_MODULE
#include "game/vga/instantiate.h"
