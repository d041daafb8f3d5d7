/*
 * Plays samples through the DAC from a taken-over timer interrupt.
 */
#pragma once

template <class D> void tns_isr();
template <class D> void tns_delta_isr();
template <class D> void tns_play();
template <class D> void tns_play_at_bb6();
