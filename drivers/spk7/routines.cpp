// SPK7's routine table and its entry function, made from routines.def.
#define DRIVER Spk7
// routine_table.h is built from both names, so they must be defined before it is included. In the
// table below, 24 slots and nine further entries make 33, a size program.h declares too, so a new
// row changes both. Slots 5 and 10 share drv_slot_voice_stop, and 21 to 23 share drv_slot_return.
// The _at_ rows are return points inside routines: 03E9h, for example, is where note-on resumes
// after the play routine.
#define DRIVER_FOLDER spk7
#include "drivers/common/routine_table.h"

// Sorted by offset: the 24 slots and the nine places control can enter.
const Spk7::Accepted Spk7::accepted[33] = {
    slot(0, R::drv_slot_init),
    slot(1, R::drv_slot_shutdown),
    slot(2, R::drv_slot_silence),
    slot(3, R::drv_slot_note_on),
    slot(4, R::drv_slot_note_off),
    slot(5, R::drv_slot_voice_stop),
    slot(6, R::drv_slot_channel_volume),
    slot(7, R::drv_slot_control_change),
    slot(8, R::drv_slot_reset_controllers),
    slot(9, R::drv_slot_pitch_bend),
    slot(10, R::drv_slot_voice_stop),
    slot(11, R::drv_slot_set_instrument),
    slot(12, R::drv_slot_set_frequency),
    slot(13, R::drv_slot_voice_update),
    slot(14, R::drv_slot_set_divisor),
    slot(15, R::drv_slot_key_divisor),
    slot(16, R::drv_slot_voices_tick),
    slot(17, R::drv_slot_play_sample),
    slot(18, R::drv_slot_sample_done),
    slot(19, R::drv_slot_send_midi),
    slot(20, R::drv_slot_unsupported),
    slot(21, R::drv_slot_return),
    slot(22, R::drv_slot_return),
    slot(23, R::drv_slot_return),
    at(R::drv_slot_init_at_31c),
    at(R::drv_slot_silence),
    at(R::drv_slot_note_on_at_3e9),
    at(R::drv_slot_voice_stop_at_422),
    at(R::playback_reset),
    at(R::speaker_isr),
    at(R::speaker_delta_isr),
    at(R::drv_slot_play_sample),
    at(R::drv_slot_play_sample_at_8ac),
};
