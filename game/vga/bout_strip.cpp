// The MCGA/VGA program's panel strip.
#include "game/vga/bout_strip_impl.h"
#define VGA_MODULE_bout_strip KIT_THIS_MODULE
#include "game/vga/instantiate.h"
