// DSP7's opl_sample.
#include "drivers/common/opl_sample_impl.h"
// Selects the opl_sample rows; rows naming another module expand to nothing here.
#define DSP7_MODULE_opl_sample KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
