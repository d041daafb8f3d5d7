// The MCGA/VGA program's sequencer voices.
#include "game/common/seq_voice_impl.h"
#define VGA_MODULE_seq_voice KIT_THIS_MODULE
#include "game/vga/instantiate.h"
