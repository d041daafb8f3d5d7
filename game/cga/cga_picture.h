// The CGA program's packed picture module: a picture archive loaded and each
// entry's pixels packed into runs and literal groups, a kept block of the
// same name reused.
#pragma once

template <class P> void mod_picture_load();
template <class P> void mod_picture_load_flag_cga();
template <class P> void mod_picture_pack();
template <class P> void mod_picture_run_length();
