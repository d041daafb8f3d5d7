// The MCGA/VGA program's opponent ranking screen.
#include "game/common/career_ranking_impl.h"
#define VGA_MODULE_career_ranking KIT_THIS_MODULE
#include "game/vga/instantiate.h"
