// The MCGA/VGA program's introduction of a bout.
#include "game/common/show_pre_fight_impl.h"
#define VGA_MODULE_show_pre_fight KIT_THIS_MODULE
#include "game/vga/instantiate.h"
