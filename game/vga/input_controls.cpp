// The MCGA/VGA program's control words.
#include "game/common/input_controls_impl.h"
#define VGA_MODULE_input_controls KIT_THIS_MODULE
#include "game/vga/instantiate.h"
