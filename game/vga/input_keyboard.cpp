// The MCGA/VGA program's keyboard.
#include "game/common/input_keyboard_impl.h"
#include "game/vga/program.h"

template void input_install_keyboard<Vga>();
template void input_remove_keyboard<Vga>();
template void input_keyboard_isr<Vga>();
template void input_next_key<Vga>();
template void input_check_pause<Vga>();
template void input_key_down<Vga>();
template void input_bios_read_key<Vga>();
template void input_bios_key_waiting<Vga>();
template void input_flush_bios_keys<Vga>();
template void input_set_key_queue_size<Vga>();
