// The FM chip's register access, status, detection and the delay calibration
// (FMA7, and DSP7's copies over its own offsets).
#pragma once

template <class D> void opl_write();
template <class D> void opl_status();
template <class D> void opl_detect();
template <class D> void opl_detect_at_7c9();
template <class D> void opl_detect_at_7d0();
template <class D> void opl_detect_at_7d7();
template <class D> void opl_detect_at_7da();
template <class D> void opl_detect_at_7e3();
template <class D> void opl_detect_at_801();
template <class D> void opl_detect_at_808();
template <class D> void pit2_calibrate();
