// LAS7: las_instrument.
#include "drivers/las7/las_instrument_impl.h"
// Emits the instrument routines' host functions; the define must precede the include.
#define LAS7_MODULE_las_instrument KIT_THIS_MODULE
#include "drivers/las7/instantiate.h"
