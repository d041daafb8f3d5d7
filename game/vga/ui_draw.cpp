// The MCGA/VGA program's widget drawing.
#include "game/common/ui_draw_impl.h"
#define VGA_MODULE_ui_draw KIT_THIS_MODULE
#include "game/vga/instantiate.h"
