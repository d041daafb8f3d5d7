// The MCGA/VGA program's keyboard.
#include "game/common/input_keyboard_impl.h"
#define VGA_MODULE_input_keyboard KIT_THIS_MODULE
#include "game/vga/instantiate.h"
