// The run-time library's interrupt flag switches.
#pragma once

template <class P> void rtl_disable_interrupts();
template <class P> void rtl_enable_interrupts();
