// The MCGA/VGA program's joystick selection and Num Lock.
#include "game/common/mod_input_impl.h"
#define VGA_MODULE_mod_input KIT_THIS_MODULE
#include "game/vga/instantiate.h"
