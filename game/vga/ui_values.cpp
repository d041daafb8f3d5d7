// The MCGA/VGA program's widget values and text entry.
#include "game/common/ui_values_impl.h"
#define VGA_MODULE_ui_values KIT_THIS_MODULE
#include "game/vga/instantiate.h"
