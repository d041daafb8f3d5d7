// The MCGA/VGA program's mouse.
#include "game/common/ui_mouse_impl.h"
#define VGA_MODULE_ui_mouse KIT_THIS_MODULE
#include "game/vga/instantiate.h"
