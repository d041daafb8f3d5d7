/*
 * Sends MPU commands and bytes, times pauses on the PIT, and builds DT1 messages from those sends.
 */
#pragma once

template <class D> void las_pit2_delay();
template <class D> void las_mpu_command();
template <class D> void las_mpu_send();
template <class D> void las_dt1();
template <class D> void las_dt1_at_2ba();
template <class D> void las_dt1_at_2bf();
template <class D> void las_dt1_at_2c4();
template <class D> void las_dt1_at_2c9();
/* On entry CX still counts the byte just sent. */
template <class D> void las_dt1_at_2db();
template <class D> void las_dt1_at_2ed();
