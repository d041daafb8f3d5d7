// The MCGA/VGA program's view set-up.
#include "game/common/m3d_view_impl.h"
#define VGA_MODULE_m3d_view KIT_THIS_MODULE
#include "game/vga/instantiate.h"
