// The steps that the drivers playing sounds from their own timer interrupt
// (a PIT channel 0 handler per byte) take alike: the start's reading of the
// record, the handler's installation, a delta sound's rewind, the end of a
// pass and the chain step. D::cs names sample_playing (FFh while a sound
// plays), repeat_count, loop_start, sample_pos, sample_end, held_byte,
// delta_level, nibble_phase, old_timer_vector, chain_countdown and
// chain_reload.
#pragma once

#include "drivers/common/sample_chain.h"
#include "drivers/common/sample_delta.h"
#include "drivers/common/sound_record.h"
#include "drivers/kit/driver.h"

// The sound a start read: its record, the data's start, its length, and
// whether it is in delta codes.
struct TimerSample {
    Far rec;
    uint16_t start;
    uint16_t length;
    bool delta;
};

// With interrupts off: the sound marked playing with arg 4 passes, the loop
// start and play position at the data (a delta sound's first byte taken as
// its level and skipped), its length read with the word after it, which
// nothing uses, and tested for 0 (the test and its jump close the run). Its
// first run starts at the return point of the start's call of
// playback_reset.
template <class D>
TimerSample timer_sample_open(const DrvHere<D>& R) {
    namespace rec = sound_record;
    R.block(12, Ip{D::timer_driver::play_return});
    R.cli();
    R.set_cs_byte(D::cs::sample_playing, 0xFF);
    R.set_cs_byte(D::cs::repeat_count, uint8_t(R.arg(4)));
    TimerSample s;
    s.rec = R.arg_far(1);
    s.start = uint16_t(s.rec.off + rec::data);
    uint16_t first = s.start;
    s.delta = R.byte_at(s.rec.seg, uint16_t(s.rec.off + rec::format)) == rec::FORMAT_DELTA;
    if (s.delta) {
        R.block(6);
        uint8_t b = R.byte_at(s.rec.seg, s.start);
        R.set_cs_byte(D::cs::held_byte, b);
        R.set_cs_byte(D::cs::delta_level, b);
        R.set_cs_byte(D::cs::nibble_phase, 0);
        first = uint16_t(s.start + 1);
    }
    R.block(8);
    R.set_far_at(R.cs, D::cs::loop_start, Far{s.start, s.rec.seg});
    R.set_far_at(R.cs, D::cs::sample_pos, Far{first, s.rec.seg});
    uint16_t length[2];
    R.words_at(s.rec.seg, uint16_t(s.rec.off + rec::length), length, 2);
    s.length = length[0];
    return s;
}

// The data's last offset kept (ADD, DEC, MOV), int 8's vector saved and
// pointed at `isr` in the driver's segment: ES = 0 (2), the two words copied
// (4), the format tested again and the jump (2); the 8-bit handler's offset
// stored and the jump past the delta handler's, or the delta handler's
// store. The segment word's store (MOV ES:[22h],CS) opens the caller's next
// run.
template <class D>
void timer_sample_hook(const DrvHere<D>& R, const TimerSample& s, uint16_t isr) {
    R.block(11);
    R.block(s.delta ? 1 : 2);
    R.set_cs_word(D::cs::sample_end, uint16_t(s.start + s.length - 1));
    R.set_far_at(R.cs, D::cs::old_timer_vector, R.far_at(0, VECTOR_8));
    R.set_far_at(0, VECTOR_8, Far{isr, R.cs});
}

// A delta sound's next pass: its first byte again the held byte and the
// level, the play position just after it.
template <class D>
uint8_t timer_sample_rewind_delta(const DrvHere<D>& R) {
    using c = typename D::cs;
    return sample_rewind_delta(R, DeltaRewind{c::loop_start, c::sample_pos, c::held_byte, c::delta_level, c::nibble_phase});
}

// The end of a pass: another one, or `stop` when the passes are used up
// (repeat_count 0 plays on without end). A count that is not 0 is taken
// down in a run of its own after the test's jump: the decrement and the
// jump on what it left. The count is compared and decremented in memory,
// each reading it.
template <class D, class Stop>
void timer_sample_pass_over(const DrvHere<D>& R, Stop stop) {
    R.block(3);
    if (R.cs_byte(D::cs::repeat_count) == 0) return;
    R.block(2);
    const uint8_t left = uint8_t(R.cs_byte(D::cs::repeat_count) - 1);
    R.set_cs_byte(D::cs::repeat_count, left);
    if (left == 0) stop();
}

// The handler's end: every chain_reload-th interrupt goes on to the
// displaced handler, the others end here.
template <class D>
void timer_sample_chain_step(const DrvHere<D>& R) {
    sample_chain_step(R, SampleChain{D::cs::chain_countdown, D::cs::chain_reload, D::cs::old_timer_vector});
}
