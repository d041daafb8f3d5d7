// The MCGA/VGA program's background pre-render.
#include "game/common/scene_prerender_impl.h"
#define VGA_MODULE_scene_prerender KIT_THIS_MODULE
#include "game/vga/instantiate.h"
