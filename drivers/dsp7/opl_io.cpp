// DSP7's opl_io.
#include "drivers/common/opl_io_impl.h"
// Explicit instantiation needs the template bodies visible, so the implementation header comes
// first.
#define DSP7_MODULE_opl_io KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
