// The MCGA/VGA program's animation frames and joints.
#include "game/common/fight_joints_impl.h"
#define VGA_MODULE_fight_joints KIT_THIS_MODULE
#include "game/vga/instantiate.h"
