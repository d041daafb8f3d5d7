// The MCGA/VGA program's options screen, options file and joystick calibration.
#include "game/common/front_options_impl.h"
#define VGA_MODULE_front_options KIT_THIS_MODULE
#include "game/vga/instantiate.h"
