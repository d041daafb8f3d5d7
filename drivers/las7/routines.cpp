// LAS7's routine table and its entry function, made from routines.def.
#include "drivers/las7/modules.h"
#include "drivers/las7/program.h"

RoutineFn Las7::fn[Las7::routine_count] = {
#define ROUTINE(kind, name, off, module, fn) fn,
#include "drivers/las7/routines.def"
#undef ROUTINE
};

namespace {

using R = Las7::Rid;

// Slots lie three bytes apart from offset 0, the length of a near JMP: slot 22 is at 66 (0042h)
// and ends at 0045h, where the driver's data begins.
constexpr Las7::Accepted slot(uint16_t n, R rid) { return {uint16_t(3 * n), rid, true}; }
// The offset comes from the routine's own row in addr, so it is not repeated here. With slot_jump
// false, run_at charges no JMP.
constexpr Las7::Accepted at(R rid) { return {Las7::addr[size_t(rid)].off, rid, false}; }

}  // namespace

// Sorted by offset: the 23 slots, five routine starts and the points inside
// routines.
const Las7::Accepted Las7::accepted[71] = {
    slot(0, R::drv_slot_init),
    slot(1, R::drv_slot_shutdown),
    slot(2, R::midi_reset_channels),
    slot(3, R::drv_slot_note_on),
    slot(4, R::drv_slot_note_off),
    slot(5, R::drv_slot_voice_stop),
    slot(6, R::drv_slot_channel_volume),
    slot(7, R::drv_slot_control_change),
    slot(8, R::drv_slot_reset_controllers),
    slot(9, R::drv_slot_pitch_bend),
    slot(10, R::drv_slot_channel_notes_off),
    slot(11, R::drv_slot_set_instrument),
    slot(12, R::drv_slot_set_frequency),
    slot(13, R::drv_slot_voice_update),
    slot(14, R::drv_slot_set_pitch),
    slot(15, R::drv_slot_bend_pitch),
    slot(16, R::drv_slot_voices_tick),
    slot(17, R::drv_slot_play_sample),
    slot(18, R::drv_slot_sample_status),
    slot(19, R::drv_slot_send_midi),
    slot(20, R::drv_slot_midi_read),
    slot(21, R::drv_slot_send_sysex),
    slot(22, R::drv_slot_upload_data),
    at(R::pit2_delay),
    at(R::mpu_command),
    at(R::mpu_send),
    at(R::sysex_dt1_send),
    at(R::sysex_dt1_send_at_2ba),
    at(R::sysex_dt1_send_at_2bf),
    at(R::sysex_dt1_send_at_2c4),
    at(R::sysex_dt1_send_at_2c9),
    at(R::sysex_dt1_send_at_2db),
    at(R::sysex_dt1_send_at_2ed),
    at(R::drv_slot_upload_data_at_330),
    at(R::drv_slot_upload_data_at_380),
    at(R::drv_slot_upload_data_at_386),
    at(R::drv_slot_upload_data_at_3cb),
    at(R::drv_slot_upload_data_at_3d1),
    at(R::drv_slot_init_at_42f),
    at(R::midi_reset_channels),
    at(R::midi_reset_channels_at_457),
    at(R::midi_reset_channels_at_45c),
    at(R::midi_reset_channels_at_461),
    at(R::midi_reset_channels_at_468),
    at(R::midi_reset_channels_at_46d),
    at(R::drv_slot_note_on_at_4a6),
    at(R::drv_slot_note_off_at_4bd),
    at(R::drv_slot_note_off_at_4c6),
    at(R::drv_slot_channel_volume_at_4e0),
    at(R::drv_slot_channel_volume_at_4e5),
    at(R::drv_slot_control_change_at_4f8),
    at(R::drv_slot_control_change_at_4fe),
    at(R::drv_slot_reset_controllers_at_50f),
    at(R::drv_slot_reset_controllers_at_514),
    at(R::drv_slot_pitch_bend_at_52c),
    at(R::drv_slot_set_frequency_at_54f),
    at(R::drv_slot_channel_notes_off_at_574),
    at(R::drv_slot_channel_notes_off_at_579),
    at(R::drv_slot_set_instrument_at_5d5),
    at(R::drv_slot_set_instrument_at_5e4),
    at(R::drv_slot_set_instrument_at_5ec),
    at(R::drv_slot_voice_update_at_628),
    at(R::drv_slot_voice_update_at_632),
    at(R::drv_slot_voice_update_at_648),
    at(R::drv_slot_voice_update_at_64d),
    at(R::drv_slot_voice_update_at_66f),
    at(R::drv_slot_voice_update_at_678),
    at(R::drv_slot_voice_update_at_691),
    at(R::drv_slot_voice_update_at_6b3),
    at(R::drv_slot_voice_update_at_6bc),
    at(R::drv_slot_voice_update_at_6d5),
};

void Las7::run_at(const Accepted& a) {
    // A slot's JMP is charged as one instruction at the slot's own offset, before the routine
    // reports its runs: slot 19 charges 1 at 0039h. Entries inside a routine skip this, having
    // passed no jump.
    if (a.slot_jump) Las7Here::begin(a.off, RoutineKind::FAR).block(1, Ip{a.off});
    Las7Here::run(a.rid);
}

// The tests enter both routine starts and inner points such as 046Dh through here, and expect
// true.
bool drv_las7_entry(uint16_t offset) { return driver_enter<Las7>(offset); }
