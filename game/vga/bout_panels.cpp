// The MCGA/VGA program's replay control and settings panels.
#include "game/common/bout_panels_impl.h"
#define VGA_MODULE_bout_panels KIT_THIS_MODULE
#include "game/vga/instantiate.h"
