// The retrace wait, the retrace bit, and the Hercules graphics page that the
// debug switch turns on.
#pragma once

template <class P> void sys_wait_retrace();
template <class P> void sys_read_input_status();
template <class P> void sys_hercules_graphics_mode();
