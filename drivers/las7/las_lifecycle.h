/*
 * Declares start-up and shutdown, which both run the channel reset declared here.
 */
#pragma once

template <class D> void las_init();
template <class D> void las_init_at_42f();
template <class D> void las_shutdown();
template <class D> void las_reset_channels();
/* Resumes with the channel in DH and one of its six sends made. */
template <class D> void las_reset_channels_at_457();
template <class D> void las_reset_channels_at_45c();
template <class D> void las_reset_channels_at_461();
template <class D> void las_reset_channels_at_468();
template <class D> void las_reset_channels_at_46d();
