// TNS7: tns_sample.
#include "drivers/tns7/tns_sample_impl.h"
// Must stay above the next include, which cannot see a later definition.
#define TNS7_MODULE_tns_sample KIT_THIS_MODULE
#include "drivers/tns7/instantiate.h"
