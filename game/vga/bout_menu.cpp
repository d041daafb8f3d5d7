// The MCGA/VGA program's in-fight menu entries.
#include "game/common/bout_menu_impl.h"
#define VGA_MODULE_bout_menu KIT_THIS_MODULE
#include "game/vga/instantiate.h"
