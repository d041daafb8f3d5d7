// The MCGA/VGA program's in-fight statistics panel.
#include "game/common/bout_stats_impl.h"
#define VGA_MODULE_bout_stats KIT_THIS_MODULE
#include "game/vga/instantiate.h"
