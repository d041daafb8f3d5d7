// The MCGA/VGA program's result text screen after a bout.
#include "game/common/show_result_impl.h"
#define VGA_MODULE_show_result KIT_THIS_MODULE
#include "game/vga/instantiate.h"
