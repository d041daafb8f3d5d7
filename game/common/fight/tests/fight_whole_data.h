// The whole fight's fixture data: a small generator writes the data
// segment's tables and the animation blocks of two computer boxers whose
// punches reach (the fist's arm frames out to frame 8 and back). Shared by
// the whole-fight test and the fight benchmark.
#pragma once

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/common/tests/geo_tables.h"

namespace fight_whole_data {

constexpr uint16_t FRAMES_SEG = 0x7000, REST_SEG = 0x7800;
constexpr int FRAMES = 8, POINTS = 24;
// The punch arms' frames: 23 byte points each, no lead point, scaled by 4.
constexpr uint16_t ARM_FRAMES = 0x0400;
constexpr int ARM_FRAME_COUNT = 12, FIST = 20;
constexpr uint8_t ARM_FORMAT = 0x09;
// The fist's forward reach per frame (before the scaling by 4): out to its
// farthest at frame 8, then back slowly, so that a punch in reach connects
// as the fist turns back instead of passing as a clean miss.
constexpr int8_t FIST_Z[ARM_FRAME_COUNT] = {0, 6, 12, 20, 28, 36, 44, 52, 58, 55, 50, 44};
constexpr uint16_t TICKS_PER_FRAME = 55;

// A fixed linear congruential sequence: the generator's only source.
struct Lcg {
    uint32_t s;
    uint16_t next(uint16_t n) {
        s = s * 1103515245u + 12345u;
        return uint16_t((s >> 16) % n);
    }
};

// A directory entry: block-relative frames (most animations share the
// frames at the block's start), frame count, kind, frame time and format.
template <class P>
void entry(GameMachine<P>& m, uint16_t at, int8_t count, int8_t kind, int8_t step, uint16_t frames = 0, uint8_t format = 0x03) {
    m.set_ds_word(at, frames);
    m.set_ds_word(uint16_t(at + 2), 0);
    m.poke(P::dgroup, uint16_t(at + 4), {uint8_t(count), uint8_t(kind), uint8_t(step), format});
}

// Tables of the data segment and the animation blocks of a small game.
template <class P>
void build(GameMachine<P>& m) {
    using ds = typename P::ds;
    Lcg g{27};
    geo_tables::write<P>(m);
    // Frames: 24 byte points each, a small displacement first.
    for (int f = 0; f < FRAMES; f++) {
        const uint16_t at = uint16_t(72 * f);
        m.poke(FRAMES_SEG, at, {uint8_t(int8_t(g.next(5) - 2)), 0, uint8_t(int8_t(g.next(7) - 2))});
        for (int p = 1; p < POINTS; p++)
            m.poke(FRAMES_SEG, uint16_t(at + 3 * p),
                   {uint8_t(int8_t(g.next(61) - 30)), uint8_t(int8_t(g.next(100))), uint8_t(int8_t(g.next(61) - 20))});
    }
    // Arm frames: the fist goes out and comes back, the rest stays near the body.
    for (int f = 0; f < ARM_FRAME_COUNT; f++)
        for (int p = 0; p < POINTS - 1; p++) {
            const bool fist = p == FIST;
            m.poke(FRAMES_SEG, uint16_t(ARM_FRAMES + 69 * f + 3 * p),
                   {uint8_t(int8_t(g.next(5) - 2)), uint8_t(int8_t(fist ? 10 : g.next(20))),
                    uint8_t(fist ? FIST_Z[f] : int8_t(g.next(5) - 2))});
        }
    for (int p = 0; p < 23; p++)
        for (int c = 0; c < 3; c++) m.poke_word(REST_SEG, uint16_t(6 * p + 2 * c), uint16_t(int16_t(g.next(200) - 50)));

    // Animation directories: base animations move (kind 2), layers do not.
    // The directories run from the arena's entries to the end of phase 8's eight.
    for (uint16_t at = ds::arena_entries; at < ds::phase8_anims + 8 * 8; at += 8) {
        const bool layer = (at >= ds::punch_anims && at < ds::contact_anims) ||
                           (at >= ds::reaction_anims && at < ds::phase8_anims);
        entry(m, at, int8_t(4 + g.next(5)), int8_t(layer ? 6 : (at % 3 ? 0 : 5)), int8_t(20 + g.next(30)));
    }
    // The standing animation, bound at the rest pose; the set-up's copy of its pointer beside it.
    entry(m, ds::arena_entries, 6, 0, 40);
    m.set_ds_word(uint16_t(ds::arena_entries + 2), REST_SEG);
    m.set_ds_dword(ds::standing_frames, uint32_t(REST_SEG) << 16);
    for (uint16_t at = ds::punch_anims; at < ds::contact_anims; at += 8)  // punch arms
        entry(m, at, ARM_FRAME_COUNT, 6, int8_t(20 + g.next(30)), ARM_FRAMES, ARM_FORMAT);

    // Move sequences: each step counts two end tests on a fight animation.
    // They run from the first walk-back to the punches' direction table.
    for (uint16_t at = ds::turn_back_player; at < ds::punch_by_direction; at += 8) {
        m.set_ds_word(at, uint16_t(ds::fight_anims + 8 * g.next(40)));
        m.set_ds_word(uint16_t(at + 2), 0x0001);
        m.set_ds_word(uint16_t(at + 4), ds::start_positions);
        m.set_ds_word(uint16_t(at + 6), 2);
    }
    // Punches 1..9: fist 20, aimed at the body (22) or the head (11).
    for (int k = 0; k < 10; k++) {
        const uint16_t e = uint16_t(ds::punch_table + 16 * k);
        m.set_ds_word(e, 20);
        m.set_ds_word(uint16_t(e + 2), k % 2 ? 22 : 11);
        m.set_ds_word(uint16_t(e + 4), uint16_t(200 + 50 * k));
        m.set_ds_word(uint16_t(e + 6), uint16_t(0x2800 + 0x300 * k));
        m.set_ds_word(uint16_t(e + 0x0A), uint16_t(k % 9));
    }
    for (int v = 0; v < 16; v++) {
        m.set_ds_word(uint16_t(ds::punch_by_direction + 2 * v), uint16_t(1 + v % 9));
        m.set_ds_word(uint16_t(ds::mirror_direction + 2 * v), uint16_t(v <= 8 ? (v ? 9 - v : 0) : 0));
        m.poke(P::dgroup, uint16_t(ds::nibble_table + v), {uint8_t(v <= 8 ? v : 0)});
    }
    // Boxers: profiles, corners and presentation marks.
    for (int i = 0; i < 2; i++) {
        const uint16_t prof = uint16_t(ds::profiles + 102 * i);
        // The computer's chances (in 1/16384) and its preferred distance.
        const uint16_t style[8] = {0x1800, 0x0600, 0x2000, 0x2000, 0x2000, 0x0400, 300, 0};
        for (int w = 0; w < 7; w++) m.set_ds_word(uint16_t(prof + 2 * w), style[w]);
        m.set_ds_word(uint16_t(prof + 0x1C), 0x1000);
        m.set_ds_word(uint16_t(prof + 0x2E), 0x2000);
        // Short steps: arm frames come quickly enough to reach contact.
        m.set_ds_word(uint16_t(prof + 0x0E), i ? 0x1800 : 0x1C00);
        m.set_ds_word(uint16_t(prof + 0x10), 0x4000);
        m.set_ds_word(uint16_t(prof + 0x14), 1000);
        m.set_ds_word(uint16_t(prof + 0x16), 0x4000);
        m.set_ds_word(uint16_t(prof + 0x18), 0x4000);
        m.set_ds_word(uint16_t(prof + 0x1A), 0x4000);
        m.set_ds_word(uint16_t(ds::start_positions + 6 * i + 4), uint16_t(i ? 160 : -160));
        m.set_ds_word(uint16_t(ds::phase_positions + 6 * i + 4), uint16_t(i ? 500 : -500));
        m.set_ds_word(uint16_t(ds::computer_flags + 2 * i), 1);  // both computer-driven
    }
    m.set_ds_dword(ds::round_time_limit, 180000);
    m.set_ds_word(ds::rounds_per_bout, 10);
}

}  // namespace fight_whole_data
