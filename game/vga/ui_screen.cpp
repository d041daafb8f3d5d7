// The MCGA/VGA program's interface screens, binding and hit testing.
#include "game/common/ui_screen_impl.h"
#define VGA_MODULE_ui_screen KIT_THIS_MODULE
#include "game/vga/instantiate.h"
