/*
 * Declares the SysEx and instrument sends; each _at_ entry resumes after a send already made.
 */
#pragma once

template <class D> void las_send_sysex();
template <class D> void las_set_instrument();
template <class D> void las_set_instrument_at_5d5();
template <class D> void las_set_instrument_at_5e4();
template <class D> void las_set_instrument_at_5ec();
