// The MCGA/VGA program's boxer selection screen.
#include "game/common/career_select_impl.h"
#define VGA_MODULE_career_select KIT_THIS_MODULE
#include "game/vga/instantiate.h"
