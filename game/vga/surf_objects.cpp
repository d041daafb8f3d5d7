// The MCGA/VGA program's screen objects.
#include "game/common/surf_objects_impl.h"
#define VGA_MODULE_surf_objects KIT_THIS_MODULE
#include "game/vga/instantiate.h"
