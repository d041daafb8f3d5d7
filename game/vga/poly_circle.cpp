// The MCGA/VGA program's filled disc.
#include "game/common/poly_circle_impl.h"
#define VGA_MODULE_poly_circle KIT_THIS_MODULE
#include "game/vga/instantiate.h"
