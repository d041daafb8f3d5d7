// DSP7's fm_instrument.
#include "drivers/common/fm_instrument_impl.h"
// Defined before instantiate.h, which tests each routine row's module against this name.
#define DSP7_MODULE_fm_instrument KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
