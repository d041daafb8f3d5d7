// DSP7's digitised sound through the DSP: one sample at a time by DMA on
// channel 1, cut into blocks at 64 KB pages and chained from the card's
// interrupt; and the sample start that serves both sample voices.
#pragma once

template <class D> void dsp_block_count();
template <class D> void dsp_play_start();
template <class D> void dsp_play_start_at_c75();
template <class D> void dsp_play_start_at_c8a();
template <class D> void dsp_play_start_at_cb3();
template <class D> void dsp_play_start_at_cc0();
template <class D> void dsp_play_start_at_cc3();
template <class D> void dsp_play_start_at_d02();
template <class D> void dsp_play_start_at_d0c();
template <class D> void dsp_block_isr();
template <class D> void dsp_block_isr_at_d46();
template <class D> void dsp_block_isr_at_d4b();
template <class D> void dsp_next_block();
template <class D> void dsp_next_block_at_d64();
template <class D> void dsp_next_block_at_d6c();
template <class D> void dsp_next_block_at_d7b();
template <class D> void dsp_next_block_at_d85();
template <class D> void dsp_play_restart();
template <class D> void dsp_play_restart_at_db1();
template <class D> void dsp_play_restart_at_db9();
template <class D> void dsp_play_restart_at_dc1();
template <class D> void dsp_play_restart_at_dcb();
template <class D> void dsp_play_finish();
template <class D> void dsp_play_finish_at_deb();
template <class D> void dsp_play_stop();
template <class D> void dsp_play_stop_at_e0d();
template <class D> void dsp_play_stop_at_e21();
template <class D> void dsp_halt();
template <class D> void dsp7_sample_start();
