// The MCGA/VGA program's menu input and timing helpers.
#include "game/common/ui_input_impl.h"
#define VGA_MODULE_ui_input KIT_THIS_MODULE
#include "game/vga/instantiate.h"
