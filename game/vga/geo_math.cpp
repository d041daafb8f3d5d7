// The MCGA/VGA program's Q14 arithmetic and angles.
#include "game/common/geo_math_impl.h"
#define VGA_MODULE_geo_math KIT_THIS_MODULE
#include "game/vga/instantiate.h"
