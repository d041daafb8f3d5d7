// LAS7: las_midi.
#include "drivers/las7/las_midi_impl.h"
// Emits the note, controller, pitch and voice-update functions from their templates.
#define LAS7_MODULE_las_midi KIT_THIS_MODULE
#include "drivers/las7/instantiate.h"
