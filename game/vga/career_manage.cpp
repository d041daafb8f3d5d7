// The MCGA/VGA program's career management screen.
#include "game/common/career_manage_impl.h"
#define VGA_MODULE_career_manage KIT_THIS_MODULE
#include "game/vga/instantiate.h"
