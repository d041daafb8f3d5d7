// The MCGA/VGA program's message boxes and pause box.
#include "game/common/mod_boxes_impl.h"
#define VGA_MODULE_mod_boxes KIT_THIS_MODULE
#include "game/vga/instantiate.h"
