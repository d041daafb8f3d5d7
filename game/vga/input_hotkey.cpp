// The MCGA/VGA program's hotkey table.
#include "game/common/input_hotkey_impl.h"
#define VGA_MODULE_input_hotkey KIT_THIS_MODULE
#include "game/vga/instantiate.h"
