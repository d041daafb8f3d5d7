// The MCGA/VGA program's 3D projection.
#include "game/common/geo_project_impl.h"
#define VGA_MODULE_geo_project KIT_THIS_MODULE
#include "game/vga/instantiate.h"
