// The MCGA/VGA program's career sequence and career bout.
#include "game/common/career_fight_impl.h"
#define VGA_MODULE_career_fight KIT_THIS_MODULE
#include "game/vga/instantiate.h"
