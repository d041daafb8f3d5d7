// The digitised-sample player through the FM chip's first channel: the start
// and the two timer handlers (8-bit samples, 4-bit delta codes).
#pragma once

// Puts one of two handlers into vector 8, whose ticks turn samples into register 40h levels until
// the passes run out and the saved vector goes back. The `_at_` entries resume a routine at a
// call's return point.
template <class D> void opl_sample_start();
template <class D> void opl_sample_start_at_b5c();
template <class D> void opl_sample_start_at_bef();
template <class D> void opl_sample_start_at_bf5();
template <class D> void opl_sample_start_at_bfb();
template <class D> void opl_sample_start_at_c01();
template <class D> void opl_sample_start_at_c07();
template <class D> void opl_sample_start_at_c0d();
template <class D> void opl_sample_start_at_c13();
template <class D> void opl_sample_start_at_c1d();
// The nine set-up writes are done by here; the PIT wait follows, then both hold writes.
template <class D> void opl_sample_start_at_c23();
template <class D> void opl_sample_start_at_c45();
template <class D> void opl_sample_start_at_c4b();
template <class D> void opl_sample_isr();
template <class D> void opl_sample_isr_at_a59();
template <class D> void opl_sample_isr_at_a5f();
template <class D> void opl_sample_isr_at_a64();
template <class D> void opl_sample_delta_isr();
template <class D> void opl_sample_delta_isr_at_b3e();
template <class D> void opl_sample_delta_isr_at_b44();
template <class D> void opl_sample_delta_isr_at_b49();
template <class D> void opl_sample_isr_end_call();
// Writes AL even when it equals last_level, since level_of's compare is passed over.
template <class D> void opl_sample_delta_isr_level_write();
template <class D> void opl_sample_delta_isr_end_pit();
