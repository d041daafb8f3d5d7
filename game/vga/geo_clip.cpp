// The MCGA/VGA program's line clipper.
#include "game/vga/geo_clip_impl.h"
#define VGA_MODULE_geo_clip KIT_THIS_MODULE
#include "game/vga/instantiate.h"
