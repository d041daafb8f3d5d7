// The MCGA/VGA program's hotkey table.
#include "game/common/input_hotkey_impl.h"
#include "game/vga/program.h"

template void input_run_hotkey<Vga>();
template void input_add_hotkey<Vga>();
template void input_remove_hotkey<Vga>();
