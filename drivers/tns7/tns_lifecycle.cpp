// TNS7: tns_lifecycle.
#include "drivers/tns7/tns_lifecycle_impl.h"
// Instantiating the templates needs their bodies, which the impl header above brings in.
#define TNS7_MODULE_tns_lifecycle KIT_THIS_MODULE
#include "drivers/tns7/instantiate.h"
