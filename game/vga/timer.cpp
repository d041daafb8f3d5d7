// The MCGA/VGA program's timer.
#include "game/common/timer_impl.h"
#include "game/vga/program.h"

template void timer_install_100hz_chain<Vga>();
template void timer_install_100hz<Vga>();
template void timer_install_rate<Vga>();
template void timer_install_rate_chain<Vga>();
template void timer_restore<Vga>();
template void timer_add_callback<Vga>();
template void timer_remove_callback<Vga>();
template void timer_isr<Vga>();
template void timer_chain_bios<Vga>();
template void timer_read_ticks<Vga>();
template void timer_ticks_since<Vga>();
template void timer_set_deadline<Vga>();
template void timer_wait_deadline<Vga>();
template void timer_deadline_passed<Vga>();
template void timer_wait_ticks<Vga>();
template void timer_read_isr_ticks<Vga>();
template void timer_wait_isr_ticks<Vga>();
