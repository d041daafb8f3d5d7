// DSP7's fm_voice.
#include "drivers/common/fm_voice_impl.h"
// The suffix must match the rows' module word, or they are not instantiated here.
#define DSP7_MODULE_fm_voice KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
