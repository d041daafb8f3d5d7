// The MCGA/VGA program's control words.
#include "game/common/input_controls_impl.h"
#include "game/vga/program.h"

template void input_keys_left_cluster<Vga>();
template void input_keys_keypad<Vga>();
template void input_read_controls<Vga>();
template void input_joystick_buttons<Vga>();
template void input_nibble_lookup<Vga>();
