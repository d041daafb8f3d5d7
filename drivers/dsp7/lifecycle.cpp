// DSP7's lifecycle.
#include "drivers/common/lifecycle_impl.h"
// dsp_slots.cpp includes this header too, but names itself, so lifecycle rows are left to this
// file.
#define DSP7_MODULE_lifecycle KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
