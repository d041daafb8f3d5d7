// The time-stamped write queue every sound model keeps: a ring of records,
// each a PIT time stamp and the model's payload. Stamps never go backwards
// (each write takes the larger of its own time and the latest stamp), a full
// ring drops the write, and nothing is queued during the cosmetic camera's
// shadow run, which must not be heard twice.
#pragma once

#include <bit>
#include <cstdint>

#include "machine/cpu.h"

template <class Payload, uint32_t SLOTS>
struct SoundQueue {
    static_assert((SLOTS & (SLOTS - 1)) == 0, "the ring size is a power of two");
    struct Record {
        uint64_t stamp;
        Payload payload;
    };
    Record ring[SLOTS];
    uint32_t producer;  // counting modulo SLOTS
    uint32_t consumer;
    uint64_t latest_stamp;

    void reset() {
        producer = consumer = 0;
        latest_stamp = 0;
    }
    // The stamp a write at PIT time t gets; it becomes the latest stamp.
    uint64_t stamp(uint64_t t) {
        if (t > latest_stamp) latest_stamp = t;
        return latest_stamp;
    }
    // Queues a record stamped earlier with stamp(); false when it was not
    // queued (shadow run or a full ring).
    bool push(uint64_t stamp_value, const Payload& p) {
        if (cpu_shadow_run) return false;
        if (((producer + 1) & (SLOTS - 1)) == (consumer & (SLOTS - 1))) return false;
        ring[producer & (SLOTS - 1)] = Record{stamp_value, p};
        producer = (producer + 1) & (SLOTS - 1);
        return true;
    }
    bool empty() const { return producer == consumer; }
    const Record& front() const { return ring[consumer & (SLOTS - 1)]; }
    void pop() { consumer = (consumer + 1) & (SLOTS - 1); }
};

// The exact length of one output sample in PIT ticks. Every model steps by
// this same interval so that all of them make the same number of samples in a
// frame.
inline double sound_sample_ticks(int32_t rate) { return double(PIT_HZ) / double(rate); }

// The look-back limit: a model whose rendered-up-to time lies more than half
// a second before now skips ahead to now minus half a second.
constexpr uint64_t SOUND_LOOKBACK_TICKS = 596591;
inline double sound_apply_lookback(double rendered_to, uint64_t now) {
    if (now > SOUND_LOOKBACK_TICKS && rendered_to < double(now - SOUND_LOOKBACK_TICKS))
        return double(now - SOUND_LOOKBACK_TICKS);
    return rendered_to;
}

// The sample loop of a model that keeps its own rendered-up-to time: applies
// the look-back, then calls sample(i, begin, end) for each whole output
// interval [begin, end) in PIT ticks that ends by now, at most count of them,
// for the model to fill buf[i]. Answers the number of samples made.
template <class Sample>
int32_t sound_render_intervals(double* rendered_to, uint64_t now, int32_t rate, int32_t count, Sample sample) {
    *rendered_to = sound_apply_lookback(*rendered_to, now);
    if (count <= 0 || rate <= 0) return 0;
    const double step = sound_sample_ticks(rate);
    int32_t n = 0;
    while (n < count && *rendered_to + step <= double(now)) {
        sample(n++, *rendered_to, *rendered_to + step);
        *rendered_to += step;
    }
    return n;
}

// Whether the models take their shortcuts: stretches of samples whose output
// and state they work out at once, exactly as rendering them one by one
// would. Off, every sample is made the long way (the tests compare the two).
inline bool sound_shortcuts = true;

// One step of the DC blocker on a model's level: a constant level decays,
// only changes are heard. Answers the filtered level.
inline double sound_dc_block(double* filter, double* previous, double level) {
    *filter = *filter * 0.995 + (level - *previous);
    *previous = level;
    return *filter;
}

// A blocker step that found its state as it left it, bit for bit: the level
// equal to the previous one, the filter a fixed point of the decay (zero, or
// a denormal that 0.995 no longer shrinks). Every later step with the same
// level has the same inputs, so it gives the same filter and sample, and a
// model may write that sample without the (denormal) arithmetic.
inline bool sound_dc_held(double filter_before, double previous_before, double filter, double previous) {
    return std::bit_cast<uint64_t>(filter_before) == std::bit_cast<uint64_t>(filter) &&
           std::bit_cast<uint64_t>(previous_before) == std::bit_cast<uint64_t>(previous);
}

// Visits each of the variables in turn.
template <class... T>
void sound_visit_each(StateVisitor visit, uint64_t* cursor, T&... v) {
    (visit(&v, sizeof v, cursor), ...);
}

// The render state each model keeps beside its snapshot state (the time it
// has rendered to, the blocker, the queue's read position), for the tests
// that compare two ways of rendering the same sound.
void pit_render_visit(StateVisitor visit, uint64_t* cursor);
void psg_render_visit(StateVisitor visit, uint64_t* cursor);
void opl_render_visit(StateVisitor visit, uint64_t* cursor);
