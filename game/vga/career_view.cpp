// The MCGA/VGA program's boxer views.
#include "game/common/career_view_impl.h"
#define VGA_MODULE_career_view KIT_THIS_MODULE
#include "game/vga/instantiate.h"
