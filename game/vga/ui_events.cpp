// The MCGA/VGA program's interface event loop.
#include "game/common/ui_events_impl.h"
#define VGA_MODULE_ui_events KIT_THIS_MODULE
#include "game/vga/instantiate.h"
