// The MCGA/VGA program's input poll hook and waits.
#include "game/common/input_poll_impl.h"
#include "game/vga/program.h"

template void input_set_poll_hook<Vga>();
template void input_call_poll_hook<Vga>();
template void input_wait_key<Vga>();
template void input_wait_deadline_or_key<Vga>();
template void input_wait_ticks<Vga>();
template void input_poll_default<Vga>();
