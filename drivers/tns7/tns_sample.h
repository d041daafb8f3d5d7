#pragma once

template <class D> void tns_playback_reset();
template <class D> void tns_isr();
template <class D> void tns_delta_isr();
template <class D> void tns_play();
template <class D> void tns_play_at_bb6();
template <class D> void tns_sample_done();
