// The MCGA/VGA program's pictures over the presentation scene.
#include "game/common/show_overlay_impl.h"
#define VGA_MODULE_show_overlay KIT_THIS_MODULE
#include "game/vga/instantiate.h"
