// The game's timer: installation at about 100 interrupts a second, the
// timer interrupt with its two counts and its callback list, the BIOS chain,
// the restore at exit; reading the counts, the deadline and the waits.
#pragma once

template <class P> void timer_install_100hz_chain();
template <class P> void timer_install_100hz();
template <class P> void timer_install_rate();
template <class P> void timer_install_rate_chain();
template <class P> void timer_restore();
template <class P> void timer_add_callback();
template <class P> void timer_remove_callback();
template <class P> void timer_isr();
template <class P> void timer_chain_bios();

template <class P> void timer_read_ticks();
template <class P> void timer_ticks_since();
template <class P> void timer_set_deadline();
template <class P> void timer_wait_deadline();
template <class P> void timer_deadline_passed();
template <class P> void timer_wait_ticks();
template <class P> void timer_read_isr_ticks();
template <class P> void timer_set_isr_deadline();
template <class P> void timer_wait_isr_ticks();
