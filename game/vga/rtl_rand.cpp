// The MCGA/VGA program's run-time random generator.
#include "game/common/rtl_rand_impl.h"
#define VGA_MODULE_rtl_rand KIT_THIS_MODULE
#include "game/vga/instantiate.h"
