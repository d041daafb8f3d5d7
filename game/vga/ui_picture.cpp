// The MCGA/VGA program's picture display.
#include "game/vga/ui_picture_impl.h"
#define VGA_MODULE_ui_picture KIT_THIS_MODULE
#include "game/vga/instantiate.h"
