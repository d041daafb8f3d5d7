// FMA7's fm_instrument.
#include "drivers/common/fm_instrument_impl.h"
// Emits the instrument rows' host functions from the templates included above.
#define FMA7_MODULE_fm_instrument KIT_THIS_MODULE
#include "drivers/fma7/instantiate.h"
