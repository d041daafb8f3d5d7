// DSP7's routine table and its entry function, made from routines.def.
#include "drivers/dsp7/modules.h"
#include "drivers/dsp7/program.h"

// Turns an offset in the driver's segment into a run of the routine that belongs there. The rows
// of routines.def become an array of functions, and a second table lists the offsets that may be
// entered, each with its routine id and a mark for the jump slots. An entry call brings in a bare
// offset; run_at takes one record of that second table, charges the slot's jump if there is one,
// and runs the routine by id. Points inside a routine have ids of their own, so the id alone tells
// where to start.
#define NONE nullptr

// Each row of routines.def expands to its last column and a comma, so entries stand in the order
// of the rows, and moving a row moves its entry. NONE has to be defined above the include, since a
// row that uses it as its function gives a null entry here. More rows than routine_count would not
// compile; fewer would leave null entries at the end.
RoutineFn Dsp7::fn[Dsp7::routine_count] = {
#define ROUTINE(kind, name, off, module, fn) fn,
#include "drivers/dsp7/routines.def"
#undef ROUTINE
};

namespace {

using R = Dsp7::Rid;

// Slots are three bytes apart, the length of a near JMP, so slot 17 lies at 51 (33h). The offset
// comes from the number and not from the id because ids repeat: five slots share
// drv_slot_unsupported. The cast is needed because 3 * n is an int, which braces would refuse to
// narrow.
constexpr Dsp7::Accepted slot(uint16_t n, R rid) { return {uint16_t(3 * n), rid, true}; }
constexpr Dsp7::Accepted at(R rid) { return {Dsp7::addr[size_t(rid)].off, rid, false}; }

}  // namespace

// Sorted by offset: the 21 slots, the routine starts (interrupt handlers
// included) and the points inside routines.
const Dsp7::Accepted Dsp7::accepted[130] = {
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
    slot(17, R::dsp7_sample_start),
    slot(18, R::drv_slot_sample_status),
    slot(19, R::drv_slot_unsupported),
    slot(20, R::drv_slot_unsupported),
    at(R::drv_slot_silence),
    at(R::drv_slot_silence_at_4e),
    at(R::drv_slot_set_instrument_at_b7),
    at(R::drv_slot_set_instrument_at_c6),
    at(R::drv_slot_note_on_at_120),
    at(R::drv_slot_note_on_at_12c),
    at(R::drv_slot_note_on_at_156),
    at(R::drv_slot_note_on_at_16c),
    at(R::drv_slot_voice_update_at_2d4),
    at(R::drv_slot_bend_pitch_at_3c7),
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
    at(R::drv_slot_init_at_9bf),
    at(R::drv_slot_init_at_9e2),
    at(R::drv_slot_init_at_9e9),
    at(R::drv_slot_init_at_9f0),
    at(R::drv_slot_init_at_a01),
    at(R::drv_slot_shutdown_at_a14),
    at(R::drv_slot_shutdown_at_a17),
    at(R::dsp_write),
    at(R::dsp_read),
    at(R::dsp_reset),
    at(R::dsp_reset_at_a75),
    at(R::irq_install),
    at(R::irq_restore),
    at(R::sb_irq_probe),
    at(R::sb_irq_probe_at_b12),
    at(R::sb_irq_probe_at_b1d),
    at(R::sb_irq_probe_at_b28),
    at(R::sb_irq_probe_at_b33),
    at(R::sb_irq_probe_at_b57),
    at(R::sb_irq_probe_at_b5f),
    at(R::sb_irq_probe_at_b67),
    at(R::sb_irq_probe_at_b6f),
    at(R::sb_irq_probe_isr),
    at(R::sb_irq_probe_isr_at_b83),
    at(R::sb_irq_probe_isr_at_b8e),
    at(R::sb_irq_probe_isr_at_b99),
    at(R::dsp_irq_ack),
    at(R::dma_linear_address),
    at(R::dma1_setup),
    at(R::dsp_block_count),
    at(R::dsp_play_start),
    at(R::dsp_play_start_at_c75),
    at(R::dsp_play_start_at_c8a),
    at(R::dsp_play_start_at_cb3),
    at(R::dsp_play_start_at_cc0),
    at(R::dsp_play_start_at_cc3),
    at(R::dsp_play_start_at_d02),
    at(R::dsp_play_start_at_d0c),
    at(R::dsp_block_isr),
    at(R::dsp_block_isr_at_d46),
    at(R::dsp_block_isr_at_d4b),
    at(R::dsp_next_block),
    at(R::dsp_next_block_at_d64),
    at(R::dsp_next_block_at_d6c),
    at(R::dsp_next_block_at_d7b),
    at(R::dsp_next_block_at_d85),
    at(R::dsp_play_restart),
    at(R::dsp_play_restart_at_db1),
    at(R::dsp_play_restart_at_db9),
    at(R::dsp_play_restart_at_dc1),
    at(R::dsp_play_restart_at_dcb),
    at(R::dsp_play_finish),
    at(R::dsp_play_finish_at_deb),
    at(R::dsp_play_stop),
    at(R::dsp_play_stop_at_e0d),
    at(R::dsp_play_stop_at_e21),
    at(R::dsp_halt),
    at(R::opl_sample_stop),
    at(R::opl_sample_isr),
    at(R::opl_sample_isr_at_a59),
    at(R::opl_sample_isr_at_a5f),
    at(R::opl_sample_isr_end_call),
    at(R::opl_sample_isr_at_a64),
    at(R::opl_sample_delta_isr),
    at(R::opl_sample_delta_isr_level_write),
    at(R::opl_sample_delta_isr_end_pit),
    at(R::opl_sample_delta_isr_at_b3e),
    at(R::opl_sample_delta_isr_at_b44),
    at(R::opl_sample_delta_isr_at_b49),
    at(R::dsp7_sample_start),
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

// The same id can be reached in two ways, and slot_jump tells them apart. Slot 2 and
// drv_slot_silence's own start both run that routine, but only entry by the slot, at offset 6, is
// charged the extra instruction.
void Dsp7::run_at(const Accepted& a) {
    if (a.slot_jump) {
        // The slot's JMP to the routine that serves it.
        Dsp7Here::begin(a.off, RoutineKind::FAR).block(1, Ip{a.off});
    }
    // Runs after the jump's charge, so the cycle count has already moved on when the routine
    // starts. For slot 0 the first reset call thus comes after 3 instructions: the JMP, then the
    // MOV and CALL of init.
    Dsp7Here::run(a.rid);
}

// The offset may also be a point inside a routine, such as 0B28h in the line probe. The caller
// must then have laid out the stack and registers as the routine's start would have left them,
// because its pops and return still take those words.
bool drv_dsp7_entry(uint16_t offset) { return driver_enter<Dsp7>(offset); }
