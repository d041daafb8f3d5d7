// The MCGA/VGA program's text and frame helpers.
#include "game/common/mod_text_impl.h"
#define VGA_MODULE_mod_text KIT_THIS_MODULE
#include "game/vga/instantiate.h"
