// The Tandy knockdown's inner entry at the second distance of a fall into
// the ropes: the knockdown reports it once on that path and never on the
// others, and the corner falls it decides (the corner point, the side, the
// two flag words of the rope sequences) come out of the frame it shares
// with the knockdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/common/tests/geo_tables.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using ds = Tandy::ds;
constexpr uint16_t OPPONENT = ds::opponent_boxer;

struct Fall {
    M m;
    CallLog log;
    Fall() {
        geo_tables::write<Tandy>(m);
        m.fake(Rid::fight_boxer_stand);
        m.fake(Rid::draw3d_select_palette_set);
        m.fake(Rid::fight_start_countdown);
        watch(m, log, Rid::fight_boxer_start_sequence, "wwn");
        m.set_ds_word(OPPONENT, uint16_t(ds::profiles + 102));
        m.set_ds_word(uint16_t(ds::profiles + 102 + 0x2A), 0);
        m.set_ds_word(ds::fall_rope_second_flags, 0xEEEE);
        m.set_ds_word(ds::getup_rope_second_flags, 0xEEEE);
        for (uint16_t c = 0; c < 6; c += 2) m.set_ds_word(uint16_t(ds::fall_target + c), 0xEEEE);
    }
    void knock(int16_t x, int16_t z, int16_t heading) {
        m.set_ds_word(uint16_t(OPPONENT + 0x06), uint16_t(x));
        m.set_ds_word(uint16_t(OPPONENT + 0x08), 0x0033);
        m.set_ds_word(uint16_t(OPPONENT + 0x0A), uint16_t(z));
        m.set_ds_word(uint16_t(OPPONENT + 0x04), uint16_t(heading));
        m.traces.clear();
        ASSERT_TRUE(m.call(Rid::fight_knockdown, {OPPONENT}).returned);
    }
    size_t inner_reports() const {
        return size_t(std::count(m.traces.begin(), m.traces.end(), Here<Tandy>::id_of(Rid::fight_knockdown_tail)));
    }
};

TEST(TandyKnockdown, TheInnerEntryIsReportedOnceOnAFallIntoTheRopesOnly) {
    struct Case {
        const char* name;
        int16_t x, z, heading;
        uint16_t sequence;
        size_t reports;
    };
    const Case cases[] = {
        {"open floor", 0, 0, 100, ds::fall_open_moves, 0},
        {"facing the near rope", 700, 0, -256, ds::fall_near_rope_moves, 0},
        {"the rope behind", 700, 0, 256, ds::fall_rope_moves, 1},
        {"a corner behind", 700, 700, 392, ds::fall_rope_moves, 1},
    };
    for (const Case& c : cases) {
        Fall f;
        f.knock(c.x, c.z, c.heading);
        EXPECT_EQ(f.inner_reports(), c.reports) << c.name;
        ASSERT_EQ(f.log.lines.size(), 1u) << c.name;
        EXPECT_EQ(f.log.lines[0].find("fight_boxer_start_sequence(C0D8,"), 0u) << c.name;
        EXPECT_EQ(f.m.ds_word(uint16_t(OPPONENT + 0x0C)), 1) << c.name;
        char seq[8];
        std::snprintf(seq, sizeof seq, "%04X", c.sequence);
        EXPECT_NE(f.log.lines[0].find(seq), std::string::npos) << c.name;
    }
}

// Fall point (600, 600): 250 from both ropes. Backwards-left of the heading
// both ropes lie within 400, on opposite sides of the heading: a corner.
TEST(TandyKnockdown, ACornerFallAimsAtTheCornerPointMirroredOnItsNearerAxis) {
    struct Case {
        const char* name;
        int16_t heading;
        int16_t target_x, target_z;
        uint16_t rope_second, getup_second;
    };
    const Case cases[] = {
        // 45 degrees: both distances 353, x not smaller: x mirrored, no side.
        {"equal distances", 384, -700, 700, 0x0080, 0x0220},
        // The z distance the larger one: z mirrored, the side from x (1),
        // which differs from the boxer's mirror word: the mirror flag too.
        {"z farther", 392, 700, -700, 0x2080, 0x2220},
    };
    for (const Case& c : cases) {
        Fall f;
        f.knock(700, 700, c.heading);
        EXPECT_EQ(f.inner_reports(), 1u) << c.name;
        EXPECT_EQ(int16_t(f.m.ds_word(ds::fall_target)), c.target_x) << c.name;
        EXPECT_EQ(f.m.ds_word(uint16_t(ds::fall_target + 2)), 0x0033) << c.name;
        EXPECT_EQ(int16_t(f.m.ds_word(uint16_t(ds::fall_target + 4))), c.target_z) << c.name;
        EXPECT_EQ(f.m.ds_word(ds::fall_rope_second_flags), c.rope_second) << c.name;
        EXPECT_EQ(f.m.ds_word(ds::getup_rope_second_flags), c.getup_second) << c.name;
        EXPECT_EQ(f.m.ds_word(uint16_t(OPPONENT + 0x16)), 5) << c.name;
    }
}

}  // namespace JABWELL_TEST_ID
