// The MCGA/VGA program's input poll hook and waits.
#include "game/common/input_poll_impl.h"
#define VGA_MODULE_input_poll KIT_THIS_MODULE
#include "game/vga/instantiate.h"
