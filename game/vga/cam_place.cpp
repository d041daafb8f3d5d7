// The MCGA/VGA program's camera placement.
#include "game/common/cam_place_impl.h"
#define VGA_MODULE_cam_place KIT_THIS_MODULE
#include "game/vga/instantiate.h"
