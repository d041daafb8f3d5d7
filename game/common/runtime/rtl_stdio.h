// The run-time library's formatted output and its ways out: printf to
// standard output, sprintf into a buffer, exit through DOS and abort.
#pragma once

template <class P> void rtl_exit();
template <class P> void rtl_printf();
template <class P> void rtl_abort();
template <class P> void rtl_sprintf();
