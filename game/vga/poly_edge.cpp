// The MCGA/VGA program's polygon edge walkers.
#include "game/common/poly_edge_impl.h"
#define VGA_MODULE_poly_edge KIT_THIS_MODULE
#include "game/vga/instantiate.h"
