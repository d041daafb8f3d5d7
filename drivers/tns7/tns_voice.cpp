// TNS7: tns_voice.
#include "drivers/tns7/tns_voice_impl.h"
// The order matters: text included below sees only macros already defined.
#define TNS7_MODULE_tns_voice KIT_THIS_MODULE
#include "drivers/tns7/instantiate.h"
