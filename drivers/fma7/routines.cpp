// FMA7's routine table and its entry function, made from routines.def.
#include "drivers/fma7/modules.h"
#include "drivers/fma7/program.h"

// Builds the routine table from the row list and sets the 72 offsets at which the driver may be
// entered. A call arrives as an offset at drv_fma7_entry, which has driver_enter search the
// accepted list and run the routine found there. Slots are three bytes apart, so slot 17 is offset
// 33h and leads to opl_sample_start, which is also accepted at its own start, 0B4Bh. The search
// relies on ascending order, and a row added or dropped needs the 72 changed here and in
// program.h.
#define NONE nullptr

// Names the struct the table is made for; it has to stand before routine_table.h is included.
#define DRIVER Fma7
// The same list program.h gives routine_rows.h, so the ids and the table come from the same rows.
#define DRIVER_ROUTINES "drivers/fma7/routines.def"
#include "drivers/common/routine_table.h"

// Sorted by offset: the 21 slots, the routine starts (interrupt handlers
// included) and the points inside routines.
const Fma7::Accepted Fma7::accepted[72] = {
    slot(0, R::drv_slot_init),
    slot(1, R::drv_slot_shutdown),
    slot(2, R::drv_slot_silence),
    slot(3, R::drv_slot_note_on),
    slot(4, R::drv_slot_note_off),
    slot(5, R::drv_slot_voice_stop),
    slot(6, R::drv_slot_channel_volume),
    slot(7, R::drv_slot_control_change),
    slot(8, R::drv_slot_unsupported),
    slot(9, R::drv_slot_unsupported),
    slot(10, R::drv_slot_channel_notes_off),
    slot(11, R::drv_slot_set_instrument),
    slot(12, R::drv_slot_set_frequency),
    slot(13, R::drv_slot_voice_update),
    slot(14, R::drv_slot_set_pitch),
    slot(15, R::drv_slot_bend_pitch),
    slot(16, R::drv_slot_unsupported),
    slot(17, R::opl_sample_start),
    slot(18, R::drv_slot_sample_status),
    slot(19, R::drv_slot_unsupported),
    slot(20, R::drv_slot_unsupported),
    at(R::drv_slot_silence),
    at(R::drv_slot_set_instrument_at_b7),
    at(R::drv_slot_set_instrument_at_c6),
    at(R::drv_slot_note_on_at_138),
    at(R::drv_slot_note_on_at_14e),
    at(R::drv_slot_voice_update_at_2d4),
    at(R::drv_slot_bend_pitch_at_3c7),
    at(R::drv_slot_bend_pitch_at_3e8),
    at(R::pit2_calibrate),
    at(R::fm_key_off),
    at(R::fm_load_operator),
    at(R::fm_effect),
    at(R::fm_pitch_word),
    at(R::fm_sample_rate),
    at(R::fm_set_level),
    at(R::opl_write),
    at(R::opl_status),
    at(R::opl_detect),
    at(R::opl_detect_at_7c9),
    at(R::opl_detect_at_7d0),
    at(R::opl_detect_at_7d7),
    at(R::opl_detect_at_7da),
    at(R::opl_detect_at_7e3),
    at(R::opl_detect_at_801),
    at(R::opl_detect_at_808),
    at(R::drv_slot_init_at_967),
    at(R::drv_slot_init_at_96e),
    at(R::drv_slot_init_at_975),
    at(R::drv_slot_init_at_97c),
    at(R::opl_sample_stop),
    at(R::opl_sample_isr),
    at(R::opl_sample_isr_at_a59),
    at(R::opl_sample_isr_at_a5f),
    at(R::opl_sample_isr_at_a64),
    at(R::opl_sample_delta_isr),
    at(R::opl_sample_delta_isr_at_b3e),
    at(R::opl_sample_delta_isr_at_b44),
    at(R::opl_sample_delta_isr_at_b49),
    at(R::opl_sample_start),
    at(R::opl_sample_start_at_b5c),
    at(R::opl_sample_start_at_bef),
    at(R::opl_sample_start_at_bf5),
    at(R::opl_sample_start_at_bfb),
    at(R::opl_sample_start_at_c01),
    at(R::opl_sample_start_at_c07),
    at(R::opl_sample_start_at_c0d),
    at(R::opl_sample_start_at_c13),
    at(R::opl_sample_start_at_c1d),
    at(R::opl_sample_start_at_c23),
    at(R::opl_sample_start_at_c45),
    at(R::opl_sample_start_at_c4b),
};

#undef DRIVER

// Returns false for an offset not in the list, with registers and cycle count untouched. Only
// exact matches count: 42h, three bytes into silence, is declined, and so is 0930h, where init's
// code starts, since init is entered through slot 0 or its listed return points.
bool drv_fma7_entry(uint16_t offset) { return driver_enter<Fma7>(offset); }
