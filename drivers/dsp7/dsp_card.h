// DSP7's card access: the DSP's reset and handshakes, the search for the
// card's interrupt line, interrupt vectors, and DMA channel 1.
#pragma once

template <class D> void dsp_write();
template <class D> void dsp_read();
template <class D> void dsp_reset();
template <class D> void dsp_reset_at_a75();
template <class D> void irq_install();
template <class D> void irq_restore();
template <class D> void sb_irq_probe();
template <class D> void sb_irq_probe_at_b12();
template <class D> void sb_irq_probe_at_b1d();
template <class D> void sb_irq_probe_at_b28();
template <class D> void sb_irq_probe_at_b33();
template <class D> void sb_irq_probe_at_b57();
template <class D> void sb_irq_probe_at_b5f();
template <class D> void sb_irq_probe_at_b67();
template <class D> void sb_irq_probe_at_b6f();
template <class D> void sb_irq_probe_isr();
template <class D> void sb_irq_probe_isr_at_b83();
template <class D> void sb_irq_probe_isr_at_b8e();
template <class D> void sb_irq_probe_isr_at_b99();
template <class D> void dsp_irq_ack();
template <class D> void dma_linear_address();
template <class D> void dma1_setup();
