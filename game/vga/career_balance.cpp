// The MCGA/VGA program's attribute balance and fight factors.
#include "game/common/career_balance_impl.h"
#define VGA_MODULE_career_balance KIT_THIS_MODULE
#include "game/vga/instantiate.h"
