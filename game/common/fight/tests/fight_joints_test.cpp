// Animation frames and joints: loading an entry, one joint with its
// posture offsets, slots and body proportions, the pose scaling and
// mirroring, and the presentation pose.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightJoints, Vga, Cga, Ega, Tandy);

using namespace fight_test;
constexpr uint16_t FRAMES = 0x3000;  // segment of the test's frames and tables
constexpr uint16_t ENTRY = 0x6000;  // the test's own place

template <class P>
void entry(GameMachine<P>& m, uint16_t at, uint16_t off, uint8_t frames, uint8_t flags) {
    m.set_ds_word(at, off), m.set_ds_word(uint16_t(at + 2), FRAMES);
    m.poke(P::dgroup, uint16_t(at + 4), {frames, 0xFE, 3, flags});
}

TYPED_TEST(FightJoints, LoadingAnEntryMakesItsFirstFrameCurrent) {
    using P = TypeParam;
    using B = Boxers<P>;
    // Each flag bit's test takes a MOV and a JMP when set, a MOV when clear,
    // over the 116 bytes' 39 to 41 instructions.
    struct Case {
        uint8_t flags;
        uint16_t size;
        uint64_t charged;
    } cases[] = {{0x03, 72, 41}, {0x00, 138, 39}, {0x01, 69, 40}, {0x02, 144, 40}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        entry(m, ENTRY, 0x0120, 10, c.flags);
        set(m, B::player, 0x4A, ENTRY);
        set(m, B::player, 0x56, 9);
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::fight_boxer_load_frame, {B::player});
        EXPECT_EQ(cpu_cycles - before, c.charged) << int(c.flags);
        EXPECT_EQ(r.regs.AX, c.size) << int(c.flags);  // the stride is the result too
        EXPECT_EQ(m.ds_far(B::player + 0x4C), (Far{0x0120, FRAMES}));
        EXPECT_EQ(get(m, B::player, 0x52), 10);
        EXPECT_EQ(get(m, B::player, 0x54), 0xFFFE);
        EXPECT_EQ(get(m, B::player, 0x56), 0);
        EXPECT_EQ(get(m, B::player, 0x5A), c.size) << int(c.flags);
    }
}

// A player with every option off, no motion, no stance, all slots free,
// factors 1.0, and the current frame at FRAMES:0100.
template <class P>
struct Joint {
    using B = Boxers<P>;
    GameMachine<P> m;
    Joint(uint8_t flags) {
        link_profiles(m);
        for (uint16_t w :
             {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off, P::ds::motion_layer_off})
            m.set_ds_word(w, 1);
        for (int k = 0; k < 5; k++) m.poke(P::dgroup, uint16_t(B::player + 0x8C + 20 * k + 0x12), {1});
        entry(m, ENTRY, 0x0100, 1, flags);
        set(m, B::player, 0x4A, ENTRY);
        m.set_ds_word(B::player + 0x4C, 0x0100), m.set_ds_word(B::player + 0x4E, FRAMES);
        factors(0x4000, 0x4000, 0x4000);
    }
    void factors(uint16_t x, uint16_t y, uint16_t z) {
        m.set_ds_word(B::base0 + 0x18, x), m.set_ds_word(B::base0 + 0x16, y), m.set_ds_word(B::base0 + 0x1A, z);
    }
    std::array<int16_t, 3> at(uint16_t j) {
        CallResult r = m.call(P::Rid::fight_boxer_pose_step, {B::player, j});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, P::ds::pose_result);
        return {int16_t(m.ds_word(P::ds::pose_result)), int16_t(m.ds_word(uint16_t(P::ds::pose_result + 2))),
                int16_t(m.ds_word(uint16_t(P::ds::pose_result + 4)))};
    }
};

// The slots' walk: each slot's test (3) and its step (ADD, INC, CMP, JL,
// 4), polling where it jumps back, after the first four slots only; a busy
// slot of full weight takes its flags (3) and its unpacked point (the
// index 3, bit 0's test 2, the size's product 2, LES and ADD 2, three
// loads and the JMP 4) and adds the three coordinates (3).
TYPED_TEST(FightJoints, TheSlotsWalkChargesEachStepAndPollsOnItsJumpsBack) {
    using P = TypeParam;
    using B = Boxers<P>;
    auto run = [](int busy, size_t& polls) {
        Joint<P> t(0);
        if (busy >= 0) {
            const uint16_t s = uint16_t(B::player + 0x8C + 20 * busy);
            t.m.poke(P::dgroup, uint16_t(s + 0x12), {0});
            t.m.poke(P::dgroup, uint16_t(s + 0x0C), {0});
            t.m.set_ds_word(s, 0x0100), t.m.set_ds_word(uint16_t(s + 2), FRAMES);
            t.m.set_ds_word(uint16_t(s + 8), 0x4000);
        }
        PollTrail trail(t.m.traces);
        const uint64_t before = cpu_cycles;
        t.at(3);
        polls = trail.polls.size();
        return cpu_cycles - before;
    };
    size_t free_polls = 0, busy_polls = 0;
    const uint64_t all_free = run(-1, free_polls), one_busy = run(4, busy_polls);
    EXPECT_EQ(free_polls, 4u);
    EXPECT_EQ(busy_polls, 4u);
    EXPECT_EQ(one_busy - all_free, 3u + 13u + 3u);
}

// The slots' walk keeps its pointer in SI and its count in DI across the
// products' calls: each product of a busy slot sees the slot's record in SI
// and its index in DI; SI and DI are saved after BP (the entry's 4 + 5 +
// 13 + 3), set up before the walk (3) and popped before the return (the
// exit's 6: ADD SP, MOV AX, POP DI, POP SI, POP BP, RETF).
TYPED_TEST(FightJoints, TheSlotsWalkKeepsItsPointerAndCountInSavedSiAndDi) {
    using P = TypeParam;
    using B = Boxers<P>;
    Joint<P> t(0);
    for (const uint16_t k : {uint16_t(1), uint16_t(3)}) {
        const uint16_t s = uint16_t(B::player + 0x8C + 20 * k);
        t.m.poke(P::dgroup, uint16_t(s + 0x12), {0});
        t.m.poke(P::dgroup, uint16_t(s + 0x0C), {0});
        t.m.poke(P::dgroup, uint16_t(s + 0x0E), {0});
        t.m.set_ds_word(s, 0x0100), t.m.set_ds_word(uint16_t(s + 2), FRAMES);
        t.m.set_ds_word(uint16_t(s + 8), 0x2000);
    }
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    t.m.fake(P::Rid::geo_fixmul).action = [&seen] {
        seen.emplace_back(cpu_regs.SI, cpu_regs.DI);
        cpu_regs.AX = cpu_regs.DX = 1, cpu_regs.BX = cpu_regs.CX = 0xEEEE;
    };
    cpu_regs.SI = 0x5A5A, cpu_regs.DI = 0xA5A5;
    EntryCharge charge;
    const CallResult r = t.m.call(P::Rid::fight_boxer_pose_step, {B::player, uint16_t(3)});
    ASSERT_TRUE(r.returned);
    std::vector<std::pair<uint16_t, uint16_t>> want;
    for (const uint16_t k : {uint16_t(1), uint16_t(3)})
        for (int c = 0; c < 3; c++) want.emplace_back(uint16_t(B::player + 0x8C + 20 * k), k);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(r.regs.SI, 0x5A5A);
    EXPECT_EQ(r.regs.DI, 0xA5A5);
    const std::vector<uint64_t> all = charge.charges();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front(), 4u + 5u + 13u + 3u);
    EXPECT_EQ(all.back(), 6u);
}

// The joint's first stretch by the frame's format: the frame with SI and DI
// saved, the record's entry and its flags (9), the point's steps and the
// three stores; a
// posture row's table, product and three bytes' MOV AL, CBW and ADD (16).
TYPED_TEST(FightJoints, TheJointsFirstStretchGoesByTheFramesFormat) {
    using P = TypeParam;
    using B = Boxers<P>;
    const std::pair<uint8_t, uint64_t> cases[] = {
        {0x00, 4 + 5 + 13 + 3}, {0x02, 4 + 5 + 14 + 3}, {0x01, 4 + 5 + 23 + 3}, {0x0B, 4 + 5 + 23 + 3}};
    for (const auto& [flags, first] : cases) {
        Joint<P> t(flags);
        EntryCharge charge;
        t.at(3);
        EXPECT_EQ(charge.cycles(), first) << int(flags);
    }
    auto cost = [](uint16_t base_off) {
        Joint<P> t(0);
        t.m.set_ds_word(P::ds::base_layer_off, base_off);
        const uint64_t before = cpu_cycles;
        t.at(3);
        return cpu_cycles - before;
    };
    EXPECT_EQ(cost(0) - cost(1), 16u) << "the condition row of " << B::player;
    // The motion layer switched on with no amount: the amount's CMP and JZ.
    auto motion = [](uint16_t layer_off) {
        Joint<P> t(0);
        t.m.set_ds_word(P::ds::motion_layer_off, layer_off);
        const uint64_t before = cpu_cycles;
        t.at(3);
        return cpu_cycles - before;
    };
    EXPECT_EQ(motion(0) - motion(1), 2u);
    // Before the proportions' call: the record's word into BX and its
    // profile's through it (no register keeps the record here), three
    // pushes, the sum's MOV and PUSH, the CALL.
    Joint<P> t(0);
    CallLog log;
    EntryCharge charge;
    std::vector<size_t> at;
    fight_test::watch_marked(t.m, log, P::Rid::m3d_blend_q14, "wnnn", charge, at);
    t.at(3);
    EXPECT_EQ(fight_test::blocks_before(charge, at), std::vector<uint64_t>{8});
}

// The frame load keeps two local words below its BP.
TYPED_TEST(FightJoints, TheFrameLoadKeepsTwoLocalWords) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    GameMachine<P> m;
    entry(m, ENTRY, 0x0120, 10, 0);
    set(m, B::player, 0x4A, ENTRY);
    LowestSp sp;
    ASSERT_TRUE(m.call(P::Rid::fight_boxer_load_frame, {B::player}).returned);
    EXPECT_EQ(sp.seen, uint16_t(BP_AT - 4));
}

TYPED_TEST(FightJoints, AJointFromItsFrameScaledByTheBody) {
    using P = TypeParam;
    {
        Joint<P> t(0x00);  // words
        t.m.poke_word(FRAMES, 0x0100 + 6 * 5, 1000);
        t.m.poke_word(FRAMES, 0x0100 + 6 * 5 + 2, uint16_t(-2000));
        t.m.poke_word(FRAMES, 0x0100 + 6 * 5 + 4, 300);
        t.factors(0x2000, 0x6000, 0x4000);
        EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{500, -3000, 300}));
    }
    {
        Joint<P> t(0x0F);  // packed, extra point, x4 (not x8)
        t.m.poke(FRAMES, 0x0100 + 3 * 6, {10, 0xF6, 1});
        EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{40, -40, 4}));
    }
    {
        Joint<P> t(0x05);  // packed, doubled
        t.m.poke(FRAMES, 0x0100 + 3 * 5, {10, 0xF6, 1});
        EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{20, -20, 2}));
    }
}

TYPED_TEST(FightJoints, PostureOffsetsAddWholeRowsByJoint) {
    using P = TypeParam;
    using B = Boxers<P>;
    Joint<P> t(0x00);
    // Condition level 2: joint 5's offset at table + 3 x (138 + 5).
    t.m.set_ds_word(P::ds::base_layer_off, 0);
    t.m.set_ds_word(P::ds::base_frames, 0x0800), t.m.set_ds_word(P::ds::base_frames + 2, FRAMES);
    t.m.poke(FRAMES, 0x0800 + 3 * (138 + 5), {3, 0xFF, 7});
    set(t.m, B::player, 0x82, 2);
    EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{3, -1, 7}));
    // The negative side table, row fixmul(88A0, 1000h).
    t.m.set_ds_word(P::ds::side_minus_frames, 0x0A00), t.m.set_ds_word(P::ds::side_minus_frames + 2, FRAMES);
    t.m.set_ds_word(P::ds::side_minus_scale, 12);
    set(t.m, B::player, 0x84, uint16_t(-0x1000));
    t.m.poke(FRAMES, 0x0A00 + 3 * (69 * 3 + 5), {1, 1, 1});
    EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{4, 0, 8}));
}

// Every slot busy, and the words past the table laid out as a busy sixth
// slot with a frame of its own: the five add, the sixth is not there.
TYPED_TEST(FightJoints, TheFiveBusySlotsAddAndNothingPastThem) {
    using P = TypeParam;
    using B = Boxers<P>;
    Joint<P> t(0x00);
    auto busy = [&](int k, int16_t v) {
        const uint16_t s = uint16_t(B::player + 0x8C + 20 * k), frame = uint16_t(0x0200 + 0x40 * k);
        t.m.poke(P::dgroup, uint16_t(s + 0x12), {0});
        t.m.set_ds_word(s, frame), t.m.set_ds_word(uint16_t(s + 2), FRAMES);
        t.m.poke(P::dgroup, uint16_t(s + 0x0C), {0x00, 0, 0});
        t.m.set_ds_word(uint16_t(s + 8), 0x4000);
        for (int c = 0; c < 3; c++) t.m.poke_word(FRAMES, uint16_t(frame + 6 * 4 + 2 * c), uint16_t(v * (c + 1)));
    };
    for (int k = 0; k < 5; k++) busy(k, int16_t(k + 1));
    busy(5, 1000);
    EXPECT_EQ(t.at(4), (std::array<int16_t, 3>{15, 30, 45}));
}

TYPED_TEST(FightJoints, BusySlotsAddByTheirWeight) {
    using P = TypeParam;
    using B = Boxers<P>;
    Joint<P> t(0x00);
    uint16_t s = B::player + 0x8C + 20 * 2;
    t.m.poke(P::dgroup, uint16_t(s + 0x12), {0});
    t.m.set_ds_word(s, 0x0200), t.m.set_ds_word(uint16_t(s + 2), FRAMES);
    t.m.poke(P::dgroup, uint16_t(s + 0x0C), {0x00, 0, 2});  // words, mode 2
    t.m.poke_word(FRAMES, 0x0200 + 6 * 4, 100);
    t.m.poke_word(FRAMES, 0x0200 + 6 * 4 + 2, 200);
    t.m.poke_word(FRAMES, 0x0200 + 6 * 4 + 4, 301);
    t.m.set_ds_word(uint16_t(s + 8), 0x4000);
    EXPECT_EQ(t.at(4), (std::array<int16_t, 3>{100, 200, 301}));
    t.m.set_ds_word(uint16_t(s + 8), 0x2000);  // mode 2: the third component only
    EXPECT_EQ(t.at(4), (std::array<int16_t, 3>{100, 200, int16_t(q14(301, 0x2000))}));
    t.m.poke(P::dgroup, uint16_t(s + 0x0E), {8});
    EXPECT_EQ(t.at(4), (std::array<int16_t, 3>{50, 100, int16_t(q14(301, 0x2000))}));
}

// Each Q14 product of a joint: the stretch before it charges the loads, the
// pushes and the CALL, the one after it the ADD SP (and the result's use):
// the sway's (after the sine's ADD SP), the motion's, the side's and the
// depth's rows, and a weighted slot's x, y and z with their stores.
TYPED_TEST(FightJoints, EachProductOfAJointIsChargedItsPushesAndAddSp) {
    using P = TypeParam;
    using B = Boxers<P>;
    Joint<P> t(0x00);
    t.m.set_ds_word(P::ds::sway_layer_off, 0), t.m.set_ds_word(P::ds::motion_layer_off, 0);
    set(t.m, B::player, 0x48, 0x1000);  // the motion, the side and the depth words
    set(t.m, B::player, 0x84, 0x1000);
    set(t.m, B::player, 0x86, 0x1000);
    const uint16_t s = uint16_t(B::player + 0x8C + 20 * 1);  // a busy slot weighing a half
    t.m.poke(P::dgroup, uint16_t(s + 0x12), {0});
    t.m.set_ds_word(s, 0x0200), t.m.set_ds_word(uint16_t(s + 2), FRAMES);
    t.m.poke(P::dgroup, uint16_t(s + 0x0C), {0x00, 0, 0});
    t.m.set_ds_word(uint16_t(s + 8), 0x2000);
    CallLog log;
    EntryCharge charge;
    std::vector<size_t> at;
    watch_products(t.m, log, &charge, &at);
    t.at(5);
    using Pair = std::pair<uint64_t, uint64_t>;
    EXPECT_EQ(around_products(charge, at),
              (std::vector<Pair>{{1 + 3, 2}, {5, 1}, {4, 1}, {3, 1}, {3, 2 + 3}, {2 + 3, 2}, {3, 2}}));
}

// The pose's scaling calls a joint's scaler by name in its own segment:
// each pass runs the joint's test and push, PUSH CS and the near CALL, then
// POP CX, the pose word's step and the count's test; the scalers (stand-ins
// here) charge nothing of their own.
TYPED_TEST(FightJoints, EachJointsScalerCallChargesItsPushCs) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    std::vector<uint64_t> at;
    auto mark = [&at] { at.push_back(cpu_cycles); };
    watch(m, log, P::Rid::fight_scale_joint_y, "w", mark);
    watch(m, log, P::Rid::fight_scale_joint_xyz, "w", mark);
    CallStretches stretches(log);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::fight_scale_pose, {0x6100, 0x4000, 0x4000, 0x4000}).returned);
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    ASSERT_EQ(at.size(), 23u);
    std::vector<uint64_t> gaps{at[0] - before};
    for (size_t k = 1; k < at.size(); k++) gaps.push_back(at[k] - at[k - 1]);
    std::vector<uint64_t> want(23, 5 + 4);
    want[0] = 10 + 4;  // the frame, the factors' loads and stores and the count's 0 first
    EXPECT_EQ(gaps, want);
}

TYPED_TEST(FightJoints, ScalingAndMirroringAWholePose) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t POSE = 0x6100;  // the test's own place
    for (int j = 0; j < 23; j++)
        for (int c = 0; c < 3; c++) m.poke_word(P::dgroup, uint16_t(POSE + 6 * j + 2 * c), uint16_t(1000 + 10 * j + c));
    m.poke_word(P::dgroup, POSE + 6 * 22, 0x8000);
    ASSERT_TRUE(m.call(P::Rid::fight_scale_pose, {POSE, 0x2000, 0x6000, 0x8000}).returned);
    EXPECT_EQ(m.ds_word(P::ds::pose_scale_x), 0x2000);
    EXPECT_EQ(m.ds_word(P::ds::pose_scale_y), 0x6000);
    EXPECT_EQ(m.ds_word(P::ds::pose_scale_z), 0x8000);
    for (int j = 0; j < 23; j++) {
        uint16_t x = uint16_t(1000 + 10 * j), y = uint16_t(x + 1), z = uint16_t(x + 2);
        if (j == 22) x = 0x8000;
        bool all = j >= 11;
        EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * j)), all ? q14(x, 0x2000) : x) << j;
        EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * j + 2)), q14(y, 0x6000)) << j;
        EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * j + 4)), all ? q14(z, 0x8000) : z) << j;
    }
    // Mirroring negates x only; twice restores it, -8000h stays.
    m.poke_word(P::dgroup, POSE + 6 * 3, 0x8000);
    m.poke_word(P::dgroup, POSE + 6 * 4, 0x0123);
    uint16_t y4 = m.ds_word(POSE + 6 * 4 + 2);
    m.call(P::Rid::fight_update_figures, {POSE});
    EXPECT_EQ(m.ds_word(POSE + 6 * 4), uint16_t(-0x123));
    EXPECT_EQ(m.ds_word(POSE + 6 * 4 + 2), y4);
    m.call(P::Rid::fight_update_figures, {POSE});
    EXPECT_EQ(m.ds_word(POSE + 6 * 4), 0x0123);
    EXPECT_EQ(m.ds_word(POSE + 6 * 3), 0x8000);
}

// Both walks keep their joint count in the frame's one word and move the
// pose argument on in place, 6 a joint; the mirroring keeps SI below it.
TYPED_TEST(FightJoints, TheWalksOverAPoseLeaveTheirFrames) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t POSE = 0x6100;  // the test's own place
    CallResult r = m.call(P::Rid::fight_scale_pose, {POSE, 0x4000, 0x4000, 0x4000});
    ASSERT_TRUE(r.returned);
    const uint16_t ss = r.regs.SS;
    uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 8 - 4 - 2);
    EXPECT_EQ(m.word(ss, uint16_t(bp + 6)), POSE + 6 * 23) << "the pose argument";
    EXPECT_EQ(m.word(ss, uint16_t(bp - 2)), 23) << "the joint count";

    cpu_regs.SI = 0x4321;
    r = m.call(P::Rid::fight_update_figures, {POSE});
    ASSERT_TRUE(r.returned);
    bp = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);
    EXPECT_EQ(m.word(ss, uint16_t(bp + 6)), POSE + 6 * 23) << "the pose argument";
    EXPECT_EQ(m.word(ss, uint16_t(bp - 2)), 23) << "the joint count";
    EXPECT_EQ(m.word(ss, uint16_t(bp - 4)), 0x4321) << "SI kept below the count";
    EXPECT_EQ(r.regs.SI, 0x4321);
}

// The mirroring tests its count after each joint: its back edge, a poll,
// follows each of the first 22 joints, none the last.
TYPED_TEST(FightJoints, MirroringPollsAfterEachJointButTheLast) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t POSE = 0x6100;  // the test's own place
    for (int j = 0; j < 23; j++) m.poke_word(P::dgroup, uint16_t(POSE + 6 * j), 0x0100);
    PollTrail trail(m.traces, [&m] {
        long done = 0;  // joints already mirrored
        while (done < 23 && m.ds_word(uint16_t(POSE + 6 * done)) == 0xFF00) done++;
        return done;
    });
    ASSERT_TRUE(m.call(P::Rid::fight_update_figures, {POSE}).returned);
    std::vector<long> seen, joints;
    for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
    for (long j = 1; j <= 22; j++) joints.push_back(j);
    EXPECT_EQ(seen, joints);
    EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * 22)), 0xFF00);
}

// The pose's scaling steps its joint count at the loop's foot as well:
// a poll follows each of the first 22 joints (their y halved), none the
// last.
TYPED_TEST(FightJoints, ScalingAPosePollsAfterEachJointButTheLast) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t POSE = 0x6100;  // the test's own place
    for (int j = 0; j < 23; j++) m.poke_word(P::dgroup, uint16_t(POSE + 6 * j + 2), 0x0100);
    PollTrail trail(m.traces, [&m] {
        long done = 0;  // joints already scaled
        while (done < 23 && m.ds_word(uint16_t(POSE + 6 * done + 2)) == 0x0080) done++;
        return done;
    });
    ASSERT_TRUE(m.call(P::Rid::fight_scale_pose, {POSE, 0x4000, 0x2000, 0x4000}).returned);
    std::vector<long> seen, joints;
    for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
    for (long j = 1; j <= 22; j++) joints.push_back(j);
    EXPECT_EQ(seen, joints);
    EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * 22 + 2)), 0x0080);
}

// The mirroring's frame (PUSH BP, MOV BP,SP, SUB SP,2, PUSH SI, the
// count's 0), each joint's nine (the pose word into BX, the word into AX,
// NEG, the pose word into BX again, the store, the count's INC, the pose
// word's ADD, CMP, JL: the form the 42 bytes to the next entry hold) and
// the four of its exit.
TYPED_TEST(FightJoints, MirroringChargesItsFrameEachJointAndItsExit) {
    using P = TypeParam;
    GameMachine<P> m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::fight_update_figures, {uint16_t(0x6100)}).returned);
    std::vector<uint64_t> want(25, 9);  // each joint's negation through AX, the pose word loaded twice
    want.front() = 5, want.back() = 4;
    EXPECT_EQ(charge.charges(), want);
}

// While nothing looks on, the pose's scaling runs its joints' steps in line
// (their calls of the Q14 product too); the machine must end as with the
// calls through the table that the fixture's instruments make it take.
TYPED_TEST(FightJoints, ScalingAPoseInLineEndsAsThroughTheTable) {
    using P = TypeParam;
    // The registers, the cycles and every byte of memory the scaling ends with.
    auto run = [](bool instruments) {
        GameMachine<P> m;
        constexpr uint16_t POSE = 0x6100;  // the test's own place
        for (int j = 0; j < 23; j++)
            for (int c = 0; c < 3; c++) m.poke_word(P::dgroup, uint16_t(POSE + 6 * j + 2 * c), uint16_t(0x7000 - 700 * j + 3 * c));
        if (!instruments) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        CallResult r = m.call(P::Rid::fight_scale_pose, {POSE, 0x2000, 0xC000, 0x3FFF});
        EXPECT_TRUE(r.returned);
        return std::make_tuple(r.regs, cpu_cycles, std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE));
    };
    const auto table = run(true), in_line = run(false);
    EXPECT_TRUE(std::get<0>(in_line) == std::get<0>(table)) << "registers";
    EXPECT_EQ(std::get<1>(in_line), std::get<1>(table)) << "cycles";
    EXPECT_TRUE(std::get<2>(in_line) == std::get<2>(table)) << "memory";
}

TYPED_TEST(FightJoints, ThePresentationPose) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    Fake& load = m.fake(P::Rid::fight_boxer_load_frame);
    Fake& seq = m.fake(P::Rid::fight_boxer_start_sequence);
    set(m, B::opponent, 0x16, 3);
    m.call(P::Rid::fight_boxer_set_presentation_pose, {1});
    EXPECT_EQ(m.ds_word(P::ds::presentation_flags + 2), 1);
    EXPECT_EQ(m.writes(),
              (ByteRanges{{RoutineMachine::lin(P::dgroup, P::ds::presentation_flags + 2), 1}}));  // its low byte
    set(m, B::opponent, 0x16, 10);
    m.call(P::Rid::fight_boxer_set_presentation_pose, {1});
    EXPECT_EQ(get(m, B::opponent, 0x4A), P::ds::arena_entries);
    EXPECT_EQ(load.arg(0, 0), B::opponent);
    EXPECT_EQ(get(m, B::opponent, 0x16), 1);
    EXPECT_EQ(seq.arg(0, 0), B::opponent);
    EXPECT_EQ(seq.arg(0, 1), P::ds::presentation_sequence);
    EXPECT_EQ(seq.arg(0, 2), 1);
    EXPECT_EQ(get(m, B::opponent, 0x10), 0x4000);
}

// The stand-up's two calls: the record pushed from BX, PUSH CS and CALL, POP
// CX and the posture's store, the sequence's two constants MOV and PUSH with
// the record, PUSH CS and CALL, ADD SP after. The entry runs the frame, the
// record's product and store, the flag's store and the posture's test and
// jump on both ways; a boxer not placed leaves through the exit at once.
TYPED_TEST(FightJoints, ThePresentationPoseChargesEachCallsPushesAndAddSp) {
    using P = TypeParam;
    using B = Boxers<P>;
    // PUSH BP, MOV BP,SP, SUB SP,2; four for the record (MOV AX,244, IMUL by
    // the index word, ADD, the store); three for the flag; the record into BX,
    // CMP and JNZ.
    constexpr uint64_t ENTRY = 3 + 4 + 3 + 3, EXIT = 3;  // MOV SP,BP, POP BP, RETF
    for (const uint16_t posture : {uint16_t(10), uint16_t(1)}) {
        GameMachine<P> m;
        CallLog log;
        std::vector<uint64_t> at;
        auto mark = [&at] { at.push_back(cpu_cycles); };
        watch(m, log, P::Rid::fight_boxer_load_frame, "w", mark);
        watch(m, log, P::Rid::fight_boxer_start_sequence, "wwn", mark);
        set(m, B::opponent, 0x16, posture);
        CallStretches stretches(log);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_presentation_pose, {1}).returned);
        if (posture != 10) {
            EXPECT_EQ(log.lines.size(), 0u);
            EXPECT_EQ(cpu_cycles - before, ENTRY + EXIT) << "the test, the jump and the exit";
            continue;
        }
        EXPECT_EQ(log.lines.size(), 2u);
        // Each call into this segment is PUSH CS and a near CALL: the entry and
        // the frame's four, then POP CX, the record's load, the store and the
        // sequence's seven; then ADD SP, the record's load, the health's store
        // and the exit.
        ASSERT_EQ(at.size(), 2u);
        EXPECT_EQ((std::vector<uint64_t>{at[0] - before, at[1] - at[0], cpu_cycles - at[1]}),
                  (std::vector<uint64_t>{ENTRY + 4, 3 + 7, 3 + EXIT}));
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// The record is the frame's one word, below the saved BP.
TYPED_TEST(FightJoints, ThePresentationPoseKeepsTheRecordInItsFrame) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t RECORD_AT = RoutineMachine::STACK_TOP - 2 - 4 - 4;  // one argument, return address, BP
    GameMachine<P> m;
    m.fake(P::Rid::fight_boxer_load_frame);
    m.fake(P::Rid::fight_boxer_start_sequence);
    set(m, B::opponent, 0x16, 10);
    m.poke_word(cpu_regs.SS, RECORD_AT, 0xEEEE);
    ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_presentation_pose, {1}).returned);
    EXPECT_EQ(m.word(cpu_regs.SS, RECORD_AT), B::opponent);
}

// The index word is read by the IMUL and again into BX for the flag; the
// record comes from its frame word for the posture's test and after each
// call for its store.
TYPED_TEST(FightJoints, ThePresentationPoseReadsItsIndexTwiceAndItsRecordAfterEachCall) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t INDEX_AT = RoutineMachine::STACK_TOP - 2;
    constexpr uint16_t RECORD_AT = RoutineMachine::STACK_TOP - 2 - 4 - 4;  // one argument, return address, BP
    for (auto [posture, order] : {std::pair<uint16_t, const char*>{10, "iirrr"}, {1, "iir"}}) {
        GameMachine<P> m;
        m.fake(P::Rid::fight_boxer_load_frame);
        m.fake(P::Rid::fight_boxer_start_sequence);
        set(m, B::opponent, 0x16, posture);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_presentation_pose, {1}).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0), {{INDEX_AT, 'i'}, {RECORD_AT, 'r'}});
        }
        EXPECT_EQ(got, order) << posture;
    }
}

// The presentation pose fills its 86 bytes (85 and the pad), so its calls
// return 30h and 46h bytes in, pushed and reported there, and the exit a
// boxer not placed jumps to stands 51h in.
TYPED_TEST(FightJoints, ThePresentationPoseReturnsWhereItsBytesPutThem) {
    using P = TypeParam;
    using B = Boxers<P>;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::fight_boxer_set_presentation_pose).off;
    for (const uint16_t posture : {uint16_t(10), uint16_t(1)}) {
        SCOPED_TRACE(posture);
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        m.fake(P::Rid::fight_boxer_load_frame).action = note;
        m.fake(P::Rid::fight_boxer_start_sequence).action = note;
        set(m, B::opponent, 0x16, posture);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_presentation_pose, {1}).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x56);
        if (posture == 10) {
            EXPECT_EQ(returns, (std::vector<uint16_t>{0x30, 0x46}));
            EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0, 0x30, 0, 0x46}));
        } else {
            EXPECT_EQ(returns, std::vector<uint16_t>{});
            EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x51}));
        }
    }
}

}  // namespace
