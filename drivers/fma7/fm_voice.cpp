// FMA7's fm_voice.
#include "drivers/common/fm_voice_impl.h"
// Instantiates the voice rows' functions; instantiate.h skips rows naming other modules.
#define FMA7_MODULE_fm_voice KIT_THIS_MODULE
#include "drivers/fma7/instantiate.h"
