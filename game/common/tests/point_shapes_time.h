// The point-shape drawer's time, the same in every program: the cycles from
// call to return and each poll with the cycles spent before it, for shapes
// that are drawn, dropped by a near point or turned away by the facing
// test. The gathering loop tests below its body, so each pass into the
// body comes through the jump back and polls first. Each program's own
// test file runs `point_shapes_time::check<P>(target, polygon)`, with the
// poll's target where its texts give one (0: not looked at) and the charge
// of its plain polygon's call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"

namespace point_shapes_time {

constexpr uint16_t SCREEN_POINTS = 0x8000, DEPTHS = 0x8100, SHAPE = 0x8200;

// Charges: the entry 10; a pass of the loop 5 (its test), 10 (the depth
// test), 15 (the copy); the loop's last test 5 and 2; the facing test 3
// and 3; the colour 3; a disc 7, a polygon 10; the call's arguments 1 and
// the exit 4; a near point leaves by 1 and the exit.
struct Case {
    const char* what;
    std::vector<int16_t> depths;  // one point each, in shape order
    uint16_t two_sided, faces;
    uint64_t cycles;
    std::vector<uint64_t> polls;  // cycles before each poll
};

template <class P>
void check(uint16_t target, uint64_t polygon = 10) {
    const Case cases[] = {
        {"a disc, two-sided", {5}, 1, 1, 10 + 30 + 5 + 2 + 3 + 7 + 1 + 4, {15}},
        {"a disc after the facing test", {5}, 0, 1, 10 + 30 + 5 + 2 + 6 + 3 + 7 + 1 + 4, {15}},
        {"a polygon", {2, 9, 2}, 1, 1, 10 + 90 + 5 + 2 + 3 + polygon + 1 + 4, {15, 45, 75}},
        {"turned away", {2, 9, 2}, 0, 0, 10 + 90 + 5 + 2 + 6 + 4, {15, 45, 75}},
        {"the first point too near", {1, 9, 9}, 1, 1, 10 + 5 + 10 + 1 + 4, {15}},
        {"the third point too near", {9, 9, 1}, 0, 1, 10 + 60 + 5 + 10 + 1 + 4, {15, 45, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.fake(P::Rid::poly_fill_circle);
        m.fake(P::Rid::poly_fill);
        Fake& facing = m.fake(P::Rid::scene_sort_depth);
        facing.action = [f = c.faces] { cpu_regs.AX = f; };
        for (size_t i = 0; i < c.depths.size(); i++) {
            m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i), uint16_t(10 * i));
            m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i + 2), uint16_t(20 + i));
            m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), uint16_t(c.depths[i]));
            m.poke(P::dgroup, uint16_t(SHAPE + 12 + i), {uint8_t(i)});
        }
        // A second colour of 10h: the plain fill where a program has a choice.
        m.poke(P::dgroup, uint16_t(SHAPE + 5), {0x03, 0x10, 0x03, 0x03, 0x00});
        m.poke(P::dgroup, uint16_t(SHAPE + 11), {uint8_t(c.depths.size())});
        std::vector<uint64_t> polls;
        uint64_t spent = 0;
        {
            PollTrail trail(m.traces);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(P::Rid::gfx_draw_point_shapes, {SCREEN_POINTS, DEPTHS, SHAPE, c.two_sided}).returned);
            spent = cpu_cycles - start;
            for (const PollTrail::Poll& q : trail.polls) {
                polls.push_back(q.cycles - start);
                if (target != 0) {
                    EXPECT_EQ(q.target, target);
                }
            }
        }
        EXPECT_EQ(spent, c.cycles);
        EXPECT_EQ(polls, c.polls);
    }
}

}  // namespace point_shapes_time
