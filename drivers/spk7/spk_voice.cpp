// SPK7: spk_voice.
#include "drivers/spk7/spk_voice_impl.h"
// Without this name, instantiate.h would match no row to this module.
#define SPK7_MODULE_spk_voice KIT_THIS_MODULE
#include "drivers/spk7/instantiate.h"
