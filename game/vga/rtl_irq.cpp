// The MCGA/VGA program's interrupt flag switches.
#include "game/common/rtl_irq_impl.h"
#define VGA_MODULE_rtl_irq KIT_THIS_MODULE
#include "game/vga/instantiate.h"
