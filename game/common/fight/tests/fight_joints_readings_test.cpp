// A posture table's rows are whole frames of 69 bytes taken three at a
// time: joint j of row L lies at 3 x (69L + j), not at 69L + 3j.
#include <gtest/gtest.h>

#include <array>

#include "game/common/fight/fight_record.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightJointsReadings, Vga, Cga, Ega, Tandy);

TYPED_TEST(FightJointsReadings, APostureRowIsThreeFramesApart) {
    using P = TypeParam;
    constexpr uint16_t SEG = 0x3000, TABLE = 0x0800, FRAME = 0x0100, ENTRY = 0x6000;
    struct Case {
        uint16_t row, joint;
    };
    for (const Case& c : {Case{2, 5}, Case{1, 0}, Case{3, 22}}) {
        GameMachine<P> m;
        const uint16_t rec = P::ds::player_boxer;
        for (uint16_t w : {P::ds::sway_layer_off, P::ds::wobble_layer_off, P::ds::motion_layer_off})
            m.set_ds_word(w, 1);
        m.set_ds_word(P::ds::base_layer_off, 0);
        m.set_ds_word(P::ds::base_frames, TABLE);
        m.set_ds_word(uint16_t(P::ds::base_frames + 2), SEG);
        m.set_ds_word(uint16_t(rec + fight::rec::phase_word), c.row);
        m.set_ds_word(uint16_t(rec + fight::rec::anim_entry), ENTRY);
        m.poke(P::dgroup, uint16_t(ENTRY + 4), {1, 0, 3, 0x01});  // byte frames
        m.set_ds_word(uint16_t(rec + fight::rec::frame), FRAME);
        m.set_ds_word(uint16_t(rec + fight::rec::frame + 2), SEG);
        for (uint16_t k = 0; k < fight::SLOTS; k++)
            m.poke(P::dgroup, uint16_t(rec + fight::rec::slots + fight::SLOT * k + fight::slot::free), {1});
        m.fake(P::Rid::m3d_blend_q14);
        // The wanted bytes, and other bytes where the other reading looks.
        m.poke(SEG, uint16_t(TABLE + 3 * (69 * c.row + c.joint)), {3, 0xFF, 7});
        m.poke(SEG, uint16_t(TABLE + 69 * c.row + 3 * c.joint), {40, 50, 60});
        CallResult r = m.call(P::Rid::fight_boxer_pose_step, {rec, c.joint});
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(r.regs.AX, P::ds::pose_result);
        std::array<uint16_t, 3> got{m.ds_word(P::ds::pose_result), m.ds_word(uint16_t(P::ds::pose_result + 2)),
                                    m.ds_word(uint16_t(P::ds::pose_result + 4))};
        EXPECT_EQ(got, (std::array<uint16_t, 3>{3, 0xFFFF, 7})) << c.row << " " << c.joint;
    }
}

}  // namespace JABWELL_TEST_ID
