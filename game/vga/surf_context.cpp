// The MCGA/VGA program's drawing contexts and saved video mode.
#include "game/common/surf_context_impl.h"
#define VGA_MODULE_surf_context KIT_THIS_MODULE
#include "game/vga/instantiate.h"
