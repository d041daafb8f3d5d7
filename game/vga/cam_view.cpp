// The MCGA/VGA program's camera slots and switching.
#include "game/vga/cam_view_impl.h"
#define VGA_MODULE_cam_view KIT_THIS_MODULE
#include "game/vga/instantiate.h"
