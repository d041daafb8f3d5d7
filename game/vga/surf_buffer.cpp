// The MCGA/VGA program's back buffer, view surface and view geometry.
#include "game/common/surf_buffer_impl.h"
#define VGA_MODULE_surf_buffer KIT_THIS_MODULE
#include "game/vga/instantiate.h"
