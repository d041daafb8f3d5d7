// The MCGA/VGA program's announcements after a fight.
#include "game/common/show_announce_impl.h"
#define VGA_MODULE_show_announce KIT_THIS_MODULE
#include "game/vga/instantiate.h"
