// The MCGA/VGA program's timer.
#include "game/common/timer_impl.h"
#define VGA_MODULE_timer KIT_THIS_MODULE
#include "game/vga/instantiate.h"
