// The MCGA/VGA program's boxer editor.
#include "game/common/career_editor_impl.h"
#define VGA_MODULE_career_editor KIT_THIS_MODULE
#include "game/vga/instantiate.h"
