// The fight's small setters charge their frame with their body on each way
// through: PUSH BP, MOV BP,SP, the tests, loads and stores the body takes,
// POP BP, RETF, as the bytes from each entry to the next hold them.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightSetterCharges, Vga, Ega, Cga, Tandy);

using namespace fight_test;
using Charges = std::vector<uint64_t>;

TYPED_TEST(FightSetterCharges, EachSetterChargesItsFrameAndBodyOnEachWay) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        typename P::Rid rid;
        int n;
        uint16_t a0, a1;
        uint16_t replay;
        uint64_t charge;
        const char* way;
    } cases[] = {
        {P::Rid::fight_set_phase8_mode, 1, 2, 0, 0, 6, "the mode loaded and stored"},
        {P::Rid::fight_set_option_flags, 1, 0, 0, 0, 12, "0: the test, MOV AX,1 and its JMP, four stores"},
        {P::Rid::fight_set_option_flags, 1, 5, 0, 0, 11, "non-zero: the test, XOR AX,AX, four stores"},
        {P::Rid::ctl_set_demo, 1, 1, 0, 0, 6, "the flag loaded and stored"},
        {P::Rid::fight_clear_boxer_flag, 1, 1, 0, 0, 7, "the index doubled in BX, 0 stored"},
        {P::Rid::fight_boxer_set_f0, 2, B::opponent, 3, 0, 7, "record and value loaded, the store"},
        {P::Rid::ctl_set_step, 1, 20, 0, 0, 8, "a step above 0 stored"},
        {P::Rid::ctl_set_step, 1, 0, 0, 0, 6, "a step of 0 skips the store"},
        {P::Rid::ctl_set_stream_step, 1, 1, 0, 1, 9, "the replay's store and its jump"},
        {P::Rid::ctl_set_stream_step, 1, 1, 0, 0, 8, "the live store"},
        {P::Rid::fight_set_boxer_global, 2, B::player, 5, 0, 9, "the player's store and its jump"},
        {P::Rid::fight_set_boxer_global, 2, B::opponent, 5, 0, 8, "the opponent's store"},
        {P::Rid::fight_copy_boxer_f0, 1, B::player, 0, 0, 10, "the player's copy and its jump"},
        {P::Rid::fight_copy_boxer_f0, 1, B::opponent, 0, 0, 9, "the opponent's copy"},
        {P::Rid::fight_boxer_start_sequence, 2, B::player, 0x5B08, 0, 11, "four stores, two through AX"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::replay_flag, c.replay);
        EntryCharge charge;
        const bool returned = c.n == 1 ? m.call(c.rid, {c.a0}).returned : m.call(c.rid, {c.a0, c.a1}).returned;
        ASSERT_TRUE(returned) << c.way;
        EXPECT_EQ(charge.charges(), Charges{c.charge}) << P::addr[size_t(c.rid)].name << ": " << c.way;
    }
}

// The registers the loads leave: AX the value stored, BX the record or the
// doubled index.
TYPED_TEST(FightSetterCharges, TheLoadsLeaveTheirRegisters) {
    using P = TypeParam;
    using B = Boxers<P>;
    {
        GameMachine<P> m;
        ASSERT_TRUE(m.call(P::Rid::ctl_set_demo, {0x0107}).returned);
        EXPECT_EQ(cpu_regs.AX, 0x0107);
        EXPECT_EQ(m.ds_word(P::ds::demo_flag), 0x0107);
    }
    {
        GameMachine<P> m;
        m.set_ds_word(uint16_t(P::ds::presentation_flags + 2), 1);
        ASSERT_TRUE(m.call(P::Rid::fight_clear_boxer_flag, {1}).returned);
        EXPECT_EQ(cpu_regs.BX, 2);
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::presentation_flags + 2)), 0);
    }
    {
        GameMachine<P> m;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_f0, {B::opponent, 0x0303}).returned);
        EXPECT_EQ(cpu_regs.BX, B::opponent);
        EXPECT_EQ(cpu_regs.AX, 0x0303);
    }
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::replay_flag, 1);
        ASSERT_TRUE(m.call(P::Rid::ctl_set_stream_step, {0x0101}).returned);
        EXPECT_EQ(cpu_regs.AX, 0x0101);
        EXPECT_EQ(m.ds_word(P::ds::saved_recording_flag), 0x0101);
    }
    {
        GameMachine<P> m;
        ASSERT_TRUE(m.call(P::Rid::ctl_set_step, {0x000C}).returned);
        EXPECT_EQ(cpu_regs.AX, 0x000C);
    }
}

// The small routines that store and call, on each way through: the CALLs,
// pushes and ADD SP,2 after them counted with the stores, tests and RETF,
// and PUSH CS before each call into the routine's own segment; the callees
// are fakes.
TYPED_TEST(FightSetterCharges, TheCallersChargeTheirStretchesAroundEachCall) {
    using P = TypeParam;
    struct Case {
        typename P::Rid rid;
        uint16_t replay, halted;
        uint64_t charge;
        const char* way;
    } cases[] = {
        {P::Rid::fight_stop_countdown, 0, 0, 4, "two stores and the call, RETF"},
        {P::Rid::fight_start_countdown, 0, 0, 4, "three stores, RETF"},
        {P::Rid::fight_boxer_request_punch, 0, 0, 14, "two stores, the pushed record and 1, PUSH CS and the call; ADD SP,4"},
        {P::Rid::fight_halt_action, 1, 0, 9, "replay: PUSH CS and the call, the stores from AX and the test, the JMP, RETF"},
        {P::Rid::fight_halt_action, 0, 0, 12, "live: the stores, the test, the three calls with their PUSH CS, RETF"},
        {P::Rid::fight_enter_replay, 0, 0, 9, "the clock's words, the pushed 1 and the call; ADD SP,2, RETF"},
        {P::Rid::fight_leave_replay, 0, 0, 3, "no replay: the test, RETF"},
        {P::Rid::fight_leave_replay, 1, 0, 9, "the replay left; the halt test and RETF"},
        {P::Rid::fight_leave_replay, 1, 1, 14, "a halted action's phase pushed, PUSH CS and set, ADD SP,2, RETF"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (auto rid : {P::Rid::fight_stop_countdown, P::Rid::surf_set_redraw_flags, P::Rid::fight_score_round,
                         P::Rid::fight_check_decision, P::Rid::ctl_set_replay_mode, P::Rid::fight_set_phase,
                         P::Rid::fight_set_boxer_global})
            if (rid != c.rid) m.fake(rid);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.set_ds_word(P::ds::action_halted, c.halted);
        EntryCharge charge;
        const bool returned = c.rid == P::Rid::fight_boxer_request_punch
                                  ? m.call(c.rid, {P::ds::player_boxer, 3}).returned
                                  : m.call(c.rid).returned;
        ASSERT_TRUE(returned) << c.way;
        const Charges each = charge.charges();
        EXPECT_EQ(std::accumulate(each.begin(), each.end(), uint64_t(0)), c.charge) << P::addr[size_t(c.rid)].name << ": " << c.way;
    }
    GameMachine<P> m;
    m.fake(P::Rid::fight_stop_countdown);
    m.set_ds_word(P::ds::replay_flag, 1);
    ASSERT_TRUE(m.call(P::Rid::fight_halt_action).returned);
    EXPECT_EQ(cpu_regs.AX, 1) << "both words are stored from AX";
}

// The small callers' calls push the place their next instructions stand at,
// which the bytes up to the next entry fix; the block after the call starts
// there (the context's restore starts its call's loads 27h in, after the six
// moves). The callees are fakes that note the pushed word.
TYPED_TEST(FightSetterCharges, TheCallersCallsReturnWhereTheirNextStepsStand) {
    using P = TypeParam;
    struct Case {
        typename P::Rid rid, callee;
        uint16_t size, back;
        std::vector<uint16_t> blocks;
    } cases[] = {
        {P::Rid::fight_enter_replay, P::Rid::ctl_set_replay_mode, 28, 0x17, {0, 0x17}},
        {P::Rid::fight_boxer_request_punch, P::Rid::fight_set_boxer_global, 32, 0x1A, {0, 0x1A}},
        {P::Rid::ctl_save_context, P::Rid::ctl_snapshot_save, 58, 0x0C, {0, 0x0C}},
        {P::Rid::ctl_restore_context, P::Rid::ctl_snapshot_load, 52, 0x30, {0, 0x27, 0x30}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.rid).off;
        std::vector<uint16_t> returns;
        m.fake(c.callee).action = return_note(m, returns, entry);
        BlockStamps blocks;
        const bool returned = c.rid == P::Rid::fight_boxer_request_punch
                                  ? m.call(c.rid, {P::ds::player_boxer, 3}).returned
                                  : m.call(c.rid).returned;
        const char* name = P::addr[size_t(c.rid)].name;
        ASSERT_TRUE(returned) << name;
        EXPECT_EQ(returns, std::vector<uint16_t>{c.back}) << name;
        EXPECT_EQ(blocks.offsets_in(entry, c.size), c.blocks) << name;
    }
}

// The joint's y scaler: six up to its far call of the product, five after
// it; the product's own blocks lie between them.
TYPED_TEST(FightSetterCharges, TheJointYScalerChargesItsStretchesAroundTheProduct) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t JOINT = 0x7000;  // the test's own place
    m.set_ds_word(JOINT + 2, 0x2000);
    m.set_ds_word(P::ds::pose_scale_y, 0x2000);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::fight_scale_joint_y, {JOINT}).returned);
    const Charges c = charge.charges();
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c.front(), 6u) << "the frame, two pushes, the joint in BX, the call";
    EXPECT_EQ(c.back(), 5u) << "ADD SP,4, the joint in BX, the store, POP BP, RETF";
    EXPECT_EQ(m.ds_word(JOINT + 2), 0x1000);
}

// The joint's x, y and z scaler: six up to its first far call of the
// product, six between each two, five after the last; the products' own
// blocks lie between them. BX is the joint again and AX the new z.
TYPED_TEST(FightSetterCharges, TheJointXyzScalerChargesItsStretchesAroundTheProducts) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t JOINT = 0x7000;  // the test's own place
    for (uint16_t c = 0; c < 3; c++) m.set_ds_word(uint16_t(JOINT + 2 * c), uint16_t(0x1000 * (c + 1)));
    m.set_ds_word(P::ds::pose_scale_x, 0x2000);
    m.set_ds_word(P::ds::pose_scale_y, 0x8000);
    m.set_ds_word(P::ds::pose_scale_z, 0x6000);
    cpu_regs.BX = 0x1234;
    EntryCharge charge;
    CallResult r = m.call(P::Rid::fight_scale_joint_xyz, {JOINT});
    ASSERT_TRUE(r.returned);
    const uint16_t own = P::addr[size_t(P::Rid::fight_scale_joint_xyz)].off;
    const std::vector<uint16_t> at = charge.offsets();
    const Charges all = charge.charges();
    Charges mine;
    for (size_t i = 0; i < at.size(); i++)
        if (at[i] == own) mine.push_back(all[i]);
    EXPECT_EQ(mine, (Charges{6, 6, 6, 5})) << "the frame and pushes, twice the store and the next pushes, the exit";
    EXPECT_EQ(r.regs.BX, JOINT) << "the joint's MOV BX before each store";
    EXPECT_EQ(r.regs.AX, 0x4800) << "the new z";
    EXPECT_EQ(m.ds_word(JOINT), 0x0800);
    EXPECT_EQ(m.ds_word(JOINT + 2), 0xC000);
    EXPECT_EQ(m.ds_word(JOINT + 4), 0x4800);
}

}  // namespace JABWELL_TEST_ID
