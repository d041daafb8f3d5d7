// The MCGA/VGA program's object models.
#include "game/common/scene_models_impl.h"
#define VGA_MODULE_scene_models KIT_THIS_MODULE
#include "game/vga/instantiate.h"
