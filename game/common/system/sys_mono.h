// The debug console on the monochrome text screen at B000h: clear, scroll,
// the output loop over the text buffer, the formatted print and the prints
// of a byte as two digits or a character, at the mark or at a place.
#pragma once

template <class P> void sys_mono_clear();
template <class P> void sys_mono_scroll();
template <class P> void sys_mono_putc();
template <class P> void sys_mono_printf();
template <class P> void sys_mono_output();
template <class P> void sys_mono_set_scroll_top();
template <class P> void sys_mono_set_attribute();
template <class P> void sys_mono_print_number();
template <class P> void sys_mono_print_number_at();
template <class P> void sys_mono_print_value();
template <class P> void sys_mono_print_value_at();
