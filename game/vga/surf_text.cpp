// The MCGA/VGA program's text state and text width.
#include "game/common/surf_text_impl.h"
#define VGA_MODULE_surf_text KIT_THIS_MODULE
#include "game/vga/instantiate.h"
