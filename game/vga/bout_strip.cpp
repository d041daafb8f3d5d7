// The MCGA/VGA program's panel strip.
#include "game/common/bout_strip_impl.h"
#define VGA_MODULE_bout_strip KIT_THIS_MODULE
#include "game/vga/instantiate.h"
