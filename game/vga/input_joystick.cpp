// The MCGA/VGA program's joystick.
#include "game/common/input_joystick_impl.h"
#include "game/vga/program.h"

template void input_joystick_read<Vga>();
template void input_joystick_probe<Vga>();
template void input_joystick_enable_a<Vga>();
template void input_joystick_enable_b<Vga>();
template void input_joystick_x1<Vga>();
template void input_joystick_y1<Vga>();
template void input_joystick_x2<Vga>();
template void input_joystick_y2<Vga>();
