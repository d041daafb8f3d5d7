// The game's ways out and its error handlers: the exit routine list, the
// normal end and the fatal stop, the critical-error gate on interrupt 24h,
// the divide handler on interrupt 0 and the stack test of timer callbacks.
#pragma once

template <class P> void sys_fatal_error();
template <class P> void sys_critical_error_gate();
template <class P> void sys_install_critical_handler();
template <class P> void sys_restore_critical_handler();
template <class P> void sys_install_divide_handler();
template <class P> void sys_restore_divide_handler();
template <class P> void sys_divide_handler();
template <class P> void sys_add_exit_handler();
template <class P> void sys_run_exit_handlers();
template <class P> void sys_exit();
template <class P> void sys_stack_is_dgroup();
