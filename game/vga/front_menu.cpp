// The MCGA/VGA program's main menu, quit question and pause box.
#include "game/common/front_menu_impl.h"
#define VGA_MODULE_front_menu KIT_THIS_MODULE
#include "game/vga/instantiate.h"
