// A roster boxer is neither weighed, posed nor shown while no roster is
// held: the selection alone is brought into range, and nothing is written
// through the 0:0 pointer.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerViewMends, Vga, Ega, Cga, Tandy);

constexpr uint16_t ROSTER = 0x5000;  // the test's own segment

template <class P>
std::vector<uint8_t> low_memory(const GameMachine<P>& m) {
    std::vector<uint8_t> out;
    for (uint16_t i = 0; i < 0x2000; i++) out.push_back(m.byte(0, i));
    return out;
}

TYPED_TEST(CareerViewMends, NoRosterBoxerIsShownWithoutARoster) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t side : {0, 1}) {
        for (uint16_t seg : {uint16_t(0), ROSTER}) {
            GameMachine<P> m;
            for (uint16_t i = 0; i < 0x2000; i++) m.poke(0, i, {uint8_t(i * 7)});
            const std::vector<uint8_t> before = low_memory(m);
            m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), seg);
            m.set_ds_word(uint16_t(P::ds::career_selection + 2 * side), 50);  // past the last: wraps to 0
            m.fake(Rid::career_scan_table).action = [] { cpu_regs.AX = 2; };
            Fake& random = m.fake(Rid::ui_random_below);
            Fake& pose = m.fake(Rid::career_set_preview_pose);
            Fake& panel = m.fake(Rid::career_draw_boxer_panel);
            ASSERT_TRUE(m.call(Rid::career_show_roster_boxer, {side}).returned);
            EXPECT_EQ(m.ds_word(uint16_t(P::ds::career_selection + 2 * side)), 0u);
            const size_t shown = seg ? 1 : 0;
            EXPECT_EQ(pose.count(), shown) << side;
            EXPECT_EQ(panel.count(), shown) << side;
            EXPECT_EQ(random.count(), side == 1 ? 50 * shown : 0u);
            if (seg) {
                EXPECT_EQ(pose.arg(0, 2), ROSTER);
            }
            EXPECT_EQ(low_memory(m), before) << "nothing written at 0:0";
        }
    }
}

}  // namespace JABWELL_TEST_ID
