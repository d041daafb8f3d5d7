// The MCGA/VGA program's record window.
#include "game/common/career_record_window_impl.h"
#define VGA_MODULE_career_record_window KIT_THIS_MODULE
#include "game/vga/instantiate.h"
