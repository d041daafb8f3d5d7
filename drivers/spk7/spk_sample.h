/*
 * Plays voice 0's samples from the timer interrupt, with spk_play hooking one of two handlers.
 */
#pragma once

template <class D> void spk_isr();
template <class D> void spk_delta_isr();
template <class D> void spk_play();
template <class D> void spk_play_at_8ac();
