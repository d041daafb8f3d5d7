// TNS7's routine table and its entry function, made from routines.def.
#include "drivers/tns7/modules.h"
#include "drivers/tns7/program.h"

// Set before routine_table.h is included, so that the shared header can work on Tns7, and dropped
// again at the end.
#define DRIVER Tns7
// The same path that program.h sets ahead of routine_rows.h: both headers must work from one list,
// or ids and table would disagree.
#define DRIVER_ROUTINES "drivers/tns7/routines.def"
#include "drivers/common/routine_table.h"

// Sorted by offset: the 21 slots and the 18 places control can enter.
const Tns7::Accepted Tns7::accepted[39] = {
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
    slot(15, R::drv_slot_empty_15),
    slot(16, R::drv_slot_voices_tick),
    slot(17, R::drv_slot_play_sample),
    slot(18, R::drv_slot_sample_done),
    slot(19, R::drv_slot_send_midi),
    slot(20, R::drv_slot_unsupported),
    at(R::tandy_chip_write),
    at(R::tandy_chip_attenuation),
    at(R::drv_slot_init_at_61a),
    at(R::drv_slot_silence),
    at(R::drv_slot_silence_at_656),
    at(R::drv_slot_silence_at_65c),
    at(R::drv_slot_silence_at_662),
    at(R::drv_slot_note_on_at_739),
    at(R::drv_slot_channel_volume),
    at(R::drv_slot_control_change),
    at(R::drv_slot_control_change_at_783),
    at(R::bios_wait_stub),
    at(R::drv_slot_set_instrument_at_7db),
    at(R::playback_reset),
    at(R::tandy_isr),
    at(R::tandy_delta_isr),
    at(R::drv_slot_play_sample),
    at(R::drv_slot_play_sample_at_bb6),
};

#undef DRIVER

// False for an offset that is no entry point: 0006h (slot 2, at three bytes a slot) runs the
// silence, but 003Fh, the first data byte after the 21 slots, is refused. When adding a row to
// accepted, raise its 39 here and in program.h; a count too high compiles and leaves empty rows at
// the end.
bool drv_tns7_entry(uint16_t offset) { return driver_enter<Tns7>(offset); }
