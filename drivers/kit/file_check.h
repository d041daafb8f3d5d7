// The check of a driver file where the game reads it: the bytes the
// translated code takes from the loaded image must be there and hold what
// the code was written for, or the driver would run on data it never
// expected (and wait without end on a sound that is not playing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "machine/cpu.h"

// The PIT channel-0 count at which the game runs its own timer (100 Hz):
// a driver that takes the timer over for a sound keeps a count in its data
// and puts channel 0 back to it after. The file decides that count.
constexpr uint16_t DRV_GAME_TIMER_COUNT = 11932;

// The most the check may ask of the first read of a file: the whole-file
// loader reads in chunks of 4000h bytes, and the check sees the first.
constexpr uint32_t DRV_FIRST_READ = 0x4000;

// What driver D's file must hold, from D::file: `data_end`, the end of the
// data its code reads; `playing_byte`, a byte that is 0 while no sound
// plays; `idle_word`, a word that is nonzero while none plays;
// `timer_count`, the word holding the count it puts the game's timer back
// to. An offset of 0 (the jump table's, never data) is a test the driver
// does not have.
// False when the `count` bytes read to offset 0 of `segment` from the
// file's start pass; else true, with the reason in `why`.
template <class D>
bool driver_file_damaged(uint16_t segment, uint32_t count, char* why, size_t size) {
    using F = typename D::file;
    static_assert(F::data_end <= DRV_FIRST_READ, "the data lies in the loader's first read");
    if (count < F::data_end) {
        std::snprintf(why, size, "it holds %u byte%s, fewer than the %u of its data", unsigned(count),
                      count == 1 ? "" : "s", unsigned(F::data_end));
        return true;
    }
    // The sample player as loaded must be at rest: the driver waits for a
    // playing sound to end before it starts or silences one.
    bool playing = false;
    if constexpr (F::playing_byte != 0) playing = cpu_read_byte(segment, F::playing_byte) != 0;
    if constexpr (F::idle_word != 0) playing = playing || cpu_read_word(segment, F::idle_word) == 0;
    if (playing) {
        std::snprintf(why, size, "it says a sound is playing before any was started");
        return true;
    }
    return false;
}

// True when the driver read to offset 0 of `segment` (its check passed)
// puts the game's timer back to a count other than the game's after a
// sound: the game plays on at the rate that count gives, said in `text`.
template <class D>
bool driver_file_note(uint16_t segment, char* text, size_t size) {
    using F = typename D::file;
    if constexpr (F::timer_count == 0) {
        return false;
    } else {
        const uint16_t n = cpu_read_word(segment, F::timer_count);
        if (n == DRV_GAME_TIMER_COUNT) return false;
        // A count of 0 is the PIT's 65536.
        const double hz = double(PIT_HZ) / double(n != 0 ? n : 0x10000);
        std::snprintf(text, size,
                      "gives the game's timer the count %u, not the game's %u: after a sound the game's timer runs "
                      "at %.2f Hz, not 100 Hz",
                      unsigned(n), unsigned(DRV_GAME_TIMER_COUNT), hz);
        return true;
    }
}
