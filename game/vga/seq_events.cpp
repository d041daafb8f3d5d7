// The MCGA/VGA program's sequencer clock and interpreter.
#include "game/common/seq_events_impl.h"
#define VGA_MODULE_seq_events KIT_THIS_MODULE
#include "game/vga/instantiate.h"
