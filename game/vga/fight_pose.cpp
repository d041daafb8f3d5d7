// The MCGA/VGA program's figure pose.
#include "game/common/fight_pose_impl.h"
#define VGA_MODULE_fight_pose KIT_THIS_MODULE
#include "game/vga/instantiate.h"
