// The MCGA/VGA program's camera options panel and camera editor.
#include "game/common/bout_camera_panels_impl.h"
#define VGA_MODULE_bout_camera_panels KIT_THIS_MODULE
#include "game/vga/instantiate.h"
