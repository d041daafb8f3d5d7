// The MCGA/VGA program's boxer detail screen.
#include "game/common/career_detail_impl.h"
#define VGA_MODULE_career_detail KIT_THIS_MODULE
#include "game/vga/instantiate.h"
