// The MCGA/VGA program's polygon fills.
#include "game/common/poly_fill_impl.h"
#define VGA_MODULE_poly_fill KIT_THIS_MODULE
#include "game/vga/instantiate.h"
