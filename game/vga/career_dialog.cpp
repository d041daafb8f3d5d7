// The MCGA/VGA program's message frames and dialogs.
#include "game/common/career_dialog_impl.h"
#define VGA_MODULE_career_dialog KIT_THIS_MODULE
#include "game/vga/instantiate.h"
