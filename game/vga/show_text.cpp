// The MCGA/VGA program's presentation texts and message line.
#include "game/common/show_text_impl.h"
#define VGA_MODULE_show_text KIT_THIS_MODULE
#include "game/vga/instantiate.h"
