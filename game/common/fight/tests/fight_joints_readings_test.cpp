// The joints' readings: a posture table's rows, and the order of the words
// the pose's scalers and walks read.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/common/fight/fight_record.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightJointsReadings, Vga, Cga, Ega, Tandy);

// The frames' segment, which a posture table may share.
constexpr uint16_t FRAMES_SEG = 0x3000;

// The boxer's animation entry names byte frames, its frame pointer is set,
// every slot is free, and the blend is faked.
template <class P>
void byte_frames_every_slot_free(GameMachine<P>& m, uint16_t rec) {
    constexpr uint16_t SEG = FRAMES_SEG, FRAME = 0x0100, ENTRY = 0x6000;
    m.set_ds_word(uint16_t(rec + fight::rec::anim_entry), ENTRY);
    m.poke(P::dgroup, uint16_t(ENTRY + 4), {1, 0, 3, 0x01});  // byte frames
    m.set_ds_word(uint16_t(rec + fight::rec::frame), FRAME);
    m.set_ds_word(uint16_t(rec + fight::rec::frame + 2), SEG);
    for (uint16_t k = 0; k < fight::SLOTS; k++)
        m.poke(P::dgroup, uint16_t(rec + fight::rec::slots + fight::SLOT * k + fight::slot::free), {1});
    m.fake(P::Rid::m3d_blend_q14);
}

// A posture table's rows are whole frames of 69 bytes taken three at a
// time: joint j of row L lies at 3 x (69L + j), not at 69L + 3j.
TYPED_TEST(FightJointsReadings, APostureRowIsThreeFramesApart) {
    using P = TypeParam;
    constexpr uint16_t SEG = FRAMES_SEG, TABLE = 0x0800;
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
        byte_frames_every_slot_free(m, rec);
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

// The motion layer's row takes the amount at its test and again for the
// product's MOV and ADD, before its push of the scale; the depth row pushes
// the weight (read at its test and again for the push) before the scale.
TYPED_TEST(FightJointsReadings, TheMotionAndDepthRowsTakeTheirWordBeforeTheScale) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t rec = P::ds::player_boxer;
    for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off}) m.set_ds_word(w, 1);
    m.set_ds_word(P::ds::motion_layer_off, 0);
    m.set_ds_word(uint16_t(rec + fight::rec::motion_amount), 0x1000);
    m.set_ds_word(P::ds::motion_scale, 8);
    m.set_ds_word(uint16_t(rec + fight::rec::motion_b), 0x1000);
    m.set_ds_word(P::ds::depth_scale, 8);
    byte_frames_every_slot_free(m, rec);
    std::string order;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_pose_step, {rec, uint16_t(3)}).returned);
        order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                             {{rec + fight::rec::motion_amount, 'a'}, {P::ds::motion_scale, 's'},
                              {rec + fight::rec::motion_b, 'b'}, {P::ds::depth_scale, 'd'}});
    }
    EXPECT_EQ(order, "aasbbd");
}

constexpr uint16_t POSE = 0x6100;  // the test's own place

// A scaler pushes the factor before it takes the joint's word into BX and
// pushes the coordinate; after the product it takes the joint's word again
// for the store.
TYPED_TEST(FightJointsReadings, TheScalersPushTheFactorBeforeTheJointsCoordinate) {
    using P = TypeParam;
    constexpr uint16_t ARG = RoutineMachine::STACK_TOP - 2;  // the one argument
    struct Case {
        typename P::Rid id;
        const char* order;
    };
    for (const Case& c : {Case{P::Rid::fight_scale_joint_y, "Yaya"},
                          Case{P::Rid::fight_scale_joint_xyz, "XaxaYayaZaza"}}) {
        GameMachine<P> m;
        for (uint16_t w : {P::ds::pose_scale_x, P::ds::pose_scale_y, P::ds::pose_scale_z}) m.set_ds_word(w, 0x2000);
        for (uint16_t k = 0; k < 3; k++) m.set_ds_word(uint16_t(POSE + 2 * k), uint16_t(100 * (k + 1)));
        std::string order;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.id, {POSE}).returned);
            order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                                 {{ARG, 'a'}, {P::ds::pose_scale_x, 'X'}, {P::ds::pose_scale_y, 'Y'},
                                  {P::ds::pose_scale_z, 'Z'}, {POSE, 'x'}, {POSE + 2, 'y'}, {POSE + 4, 'z'}});
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(m.ds_word(uint16_t(POSE + 2)), 100);  // 200 x 0.5
    }
}

// The walks over a pose keep their joint count at [BP-2] and step the pose
// word [BP+6] in place: the scaling tests the count, pushes the pose word,
// adds 6 to it and steps and tests the count on each pass; the mirroring
// loads the pose word for x's load and again for its store, steps the
// count, adds 6 to the pose word and tests the count.
TYPED_TEST(FightJointsReadings, ThePosesWalksReadTheirCountAndPoseWordOnEachPass) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    struct Case {
        typename P::Rid id;
        uint16_t pose_arg, count;  // the frame's words: [BP+6] and [BP-2]
        const char* pass;
    };
    for (const Case& c : {Case{P::Rid::fight_scale_pose, uint16_t(TOP - 8), uint16_t(TOP - 16), "nppnn"},
                          Case{P::Rid::fight_update_figures, uint16_t(TOP - 2), uint16_t(TOP - 10), "ppnpn"}}) {
        GameMachine<P> m;
        for (uint16_t k = 0; k < 23 * 3; k++) m.set_ds_word(uint16_t(POSE + 2 * k), uint16_t(k));
        std::string order;
        {
            ReadLog log;
            const bool scaling = c.id == P::Rid::fight_scale_pose;
            const CallResult r = scaling ? m.call(c.id, {POSE, 0x4000, 0x4000, 0x4000}) : m.call(c.id, {POSE});
            ASSERT_TRUE(r.returned);
            order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0), {{c.pose_arg, 'p'}, {c.count, 'n'}});
        }
        std::string want;
        for (int j = 0; j < 23; j++) want += c.pass;
        EXPECT_EQ(order, want) << c.pass;
        EXPECT_EQ(m.word(P::dgroup, c.pose_arg), uint16_t(POSE + 23 * 6)) << c.pass;
        EXPECT_EQ(m.word(P::dgroup, c.count), 23) << c.pass;
    }
}

// Loading an entry keeps it at [BP-2] (e) and its joint count at [BP-4]
// (n): each copy loads the entry into BX and then the record from its
// argument word (r) for the store, the zero's store the record again, each
// flag test the entry and its flag byte (f), and the stride's product the
// count before the record for its store.
TYPED_TEST(FightJointsReadings, LoadingAnEntryTakesItAndTheRecordFromTheFrameAtEachCopy) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 2 - 4 - 2;  // the record, CS:IP, BP
    constexpr uint16_t ENTRY = 0x6000;  // the test's own place
    for (const uint8_t flags : {uint8_t(0x00), uint8_t(0x03)}) {
        GameMachine<P> m;
        const uint16_t rec = P::ds::player_boxer;
        m.set_ds_word(uint16_t(rec + fight::rec::anim_entry), ENTRY);
        m.poke(P::dgroup, uint16_t(ENTRY + 4), {10, 0xFE, 0, flags});
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_load_frame, {rec}).returned);
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{BP + 6, 'r'}, {BP - 2, 'e'}, {BP - 4, 'n'}, {ENTRY + 7, 'f'}});
        }
        EXPECT_EQ(got, "rerererrefefnr") << int(flags);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(BP - 2)), ENTRY);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(BP - 4)), (flags & 2) ? 24 : 23);
    }
}

// The joint's walk over the slots starts from the record's argument word
// (MOV SI,[BP+6]) and the body proportions take it again (MOV BX,[BP+6]),
// after the entry's first load: three reads of the word with every layer
// off and every slot free.
TYPED_TEST(FightJointsReadings, TheSlotsWalkAndTheProportionsLoadTheRecordFromItsWord) {
    using P = TypeParam;
    constexpr uint16_t RECORD_ARG = GameMachine<P>::STACK_TOP - 4;  // [BP+6] of two arguments
    GameMachine<P> m;
    const uint16_t rec = P::ds::player_boxer;
    for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off, P::ds::motion_layer_off})
        m.set_ds_word(w, 1);
    byte_frames_every_slot_free(m, rec);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_pose_step, {rec, uint16_t(3)}).returned);
        got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{RECORD_ARG, 'r'}});
    }
    EXPECT_EQ(got, "rrr");
}

}  // namespace JABWELL_TEST_ID
