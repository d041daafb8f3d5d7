// The MCGA/VGA program's joystick.
#include "game/common/input_joystick_impl.h"
#define VGA_MODULE_input_joystick KIT_THIS_MODULE
#include "game/vga/instantiate.h"
