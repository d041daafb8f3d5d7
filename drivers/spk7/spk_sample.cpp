// SPK7: spk_sample.
#include "drivers/spk7/spk_sample_impl.h"
// The impl header precedes the instantiation below, which needs the template bodies.
#define SPK7_MODULE_spk_sample KIT_THIS_MODULE
#include "drivers/spk7/instantiate.h"
