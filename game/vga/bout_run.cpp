// The MCGA/VGA program's bout driver.
#include "game/common/bout_run_impl.h"
#define VGA_MODULE_bout_run KIT_THIS_MODULE
#include "game/vga/instantiate.h"
