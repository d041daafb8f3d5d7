// The MCGA/VGA program's round-break panels.
#include "game/common/bout_breaks_impl.h"
#define VGA_MODULE_bout_breaks KIT_THIS_MODULE
#include "game/vga/instantiate.h"
