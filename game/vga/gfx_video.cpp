// The MCGA/VGA program's video mode, palette blocks, colour tables and module trampolines.
#include "game/vga/gfx_video_impl.h"
#define VGA_MODULE_gfx_video KIT_THIS_MODULE
#include "game/vga/instantiate.h"
