// The MCGA/VGA program's arena background.
#include "game/common/arena_impl.h"
#define VGA_MODULE_arena KIT_THIS_MODULE
#include "game/vga/instantiate.h"
