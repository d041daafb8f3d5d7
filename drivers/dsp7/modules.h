// The declarations of every module DSP7's table names.
#pragma once

#include "drivers/common/fm_instrument.h"
#include "drivers/common/fm_voice.h"
#include "drivers/common/lifecycle.h"
#include "drivers/common/opl_io.h"
#include "drivers/common/opl_sample.h"
#include "drivers/dsp7/dsp_card.h"
#include "drivers/dsp7/dsp_play.h"
#include "drivers/dsp7/dsp_slots.h"
