// The MCGA/VGA program's camera slots and switching.
#include "game/common/cam_view_impl.h"
#define VGA_MODULE_cam_view KIT_THIS_MODULE
#include "game/vga/instantiate.h"
