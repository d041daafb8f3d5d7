// The MCGA/VGA program's text and caption helpers.
#include "game/common/ui_text_impl.h"
#define VGA_MODULE_ui_text KIT_THIS_MODULE
#include "game/vga/instantiate.h"
