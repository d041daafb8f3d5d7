// The MCGA/VGA program's attribute screen.
#include "game/common/career_attribute_impl.h"
#define VGA_MODULE_career_attribute KIT_THIS_MODULE
#include "game/vga/instantiate.h"
