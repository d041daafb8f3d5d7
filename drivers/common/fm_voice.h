// The FM voice engine's shared routines (FMA7, and DSP7's copies).
#pragma once

template <class D> void fm_key_off();
template <class D> void opl_sample_stop();
