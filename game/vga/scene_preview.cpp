// The MCGA/VGA program's preview figure scale and parameters.
#include "game/common/scene_preview_impl.h"
#define VGA_MODULE_scene_preview KIT_THIS_MODULE
#include "game/vga/instantiate.h"
