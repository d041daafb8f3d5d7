/*
 * Turns notes, volumes and frequencies into writes for voice 0's DAC, chip voices 1 to 4 and
 * speaker voice 5.
 */
#pragma once

template <class D> void tns_chip_write();
template <class D> void tns_chip_attenuation();
template <class D> void tns_note_on();
template <class D> void tns_note_on_at_739();
template <class D> void tns_channel_volume();
template <class D> void tns_control_change();
template <class D> void tns_control_change_at_783();
template <class D> void tns_voice_stop();
template <class D> void tns_set_instrument();
template <class D> void tns_set_instrument_at_7db();
/* 440 Hz arrives as 7040; a chip voice then stores 1790000 / 7040 = 254. */
template <class D> void tns_set_frequency();
template <class D> void tns_voice_update();
template <class D> void tns_set_divisor();
