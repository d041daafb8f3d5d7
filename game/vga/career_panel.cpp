// The MCGA/VGA program's boxer panel.
#include "game/common/career_panel_impl.h"
#define VGA_MODULE_career_panel KIT_THIS_MODULE
#include "game/vga/instantiate.h"
