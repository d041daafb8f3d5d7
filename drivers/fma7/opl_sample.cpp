// FMA7's opl_sample.
#include "drivers/common/opl_sample_impl.h"
// Must precede instantiate.h, which picks the sample rows by this name.
#define FMA7_MODULE_opl_sample KIT_THIS_MODULE
#include "drivers/fma7/instantiate.h"
