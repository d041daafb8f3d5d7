// SPK7: spk_lifecycle.
#include "drivers/spk7/spk_lifecycle_impl.h"
// instantiate.h selects this module's rows by this macro, so it comes first.
#define SPK7_MODULE_spk_lifecycle KIT_THIS_MODULE
#include "drivers/spk7/instantiate.h"
