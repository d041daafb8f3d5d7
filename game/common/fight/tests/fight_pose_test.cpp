// The figure pose: one weighted frame on a pose, the blend weight of the
// phases, the layers in order and the punch's reach.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/fight/fight_record.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightPose, Vga, Cga, Ega, Tandy);

using namespace fight_test;
constexpr uint16_t FRAMES = 0x3000;
constexpr uint16_t POSE = 0x6100, SLOT = 0x6300;  // the test's own place

template <class P>
struct Pose {
    GameMachine<P> m;
    Pose() {
        for (int j = 0; j < 23; j++)
            for (int c = 0; c < 3; c++) m.poke_word(P::dgroup, uint16_t(POSE + 6 * j + 2 * c), uint16_t(100 * j + c));
        m.set_ds_word(P::ds::blend_weight, 0x4000);
    }
    int16_t at(int j, int c) { return int16_t(m.ds_word(uint16_t(POSE + 6 * j + 2 * c))); }
    // A slot over FRAMES:0000 whose points are (j+1, -(j+1), 3(j+1)) scaled by `unit`.
    void slot(uint8_t flags, uint8_t mode, uint16_t weight) {
        m.set_ds_word(SLOT, 0x0000), m.set_ds_word(SLOT + 2, FRAMES);
        m.set_ds_word(SLOT + 8, weight);
        m.poke(P::dgroup, SLOT + 0x0C, {flags, 0, mode});
        bool packed = flags & 1;
        for (int p = 0; p < 24; p++) {
            int v = p + 1;
            int8_t b[3] = {int8_t(v), int8_t(-v), int8_t(3 * v)};
            for (int c = 0; c < 3; c++) {
                if (packed) m.poke(FRAMES, uint16_t(3 * p + c), {uint8_t(b[c])});
                else m.poke_word(FRAMES, uint16_t(6 * p + 2 * c), uint16_t(int16_t(b[c]) * 100));
            }
        }
    }
    void apply() { ASSERT_TRUE(m.call(P::Rid::fight_apply_action_frame, {SLOT, POSE}).returned); }
};

TYPED_TEST(FightPose, AFullWeightFrameAddsItsPointsExactly) {
    using P = TypeParam;
    struct Case {
        uint8_t flags;
        int scale, skip;
    } cases[] = {{0x00, 100, 0}, {0x01, 1, 0}, {0x05, 2, 0}, {0x0D, 4, 0}, {0x09, 4, 0}, {0x03, 1, 1}};
    for (const Case& c : cases) {
        Pose<P> p;
        p.slot(c.flags, 8, 0x4000);
        p.apply();
        for (int j = 0; j < 23; j++) {
            int v = (j + 1 + c.skip) * c.scale;
            EXPECT_EQ(p.at(j, 0), 100 * j + v) << int(c.flags) << " " << j;
            EXPECT_EQ(p.at(j, 1), 100 * j + 1 - v);
            EXPECT_EQ(p.at(j, 2), 100 * j + 2 + 3 * v);
        }
    }
    Pose<P> p;  // weight 0: nothing at all
    p.slot(0, 8, 0);
    p.apply();
    EXPECT_EQ(p.m.writes(), ByteRanges{});
}

// The weight is compared and then pushed from the slot; the pose pointer is
// taken after the frame's pointer, and not at all when the weight is 0.
TYPED_TEST(FightPose, AFrameReadsThePosePointerOnlyAfterTheFrame) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;  // the slot at TOP-4, the pose at TOP-2
    for (auto [weight, order] : {std::pair<uint16_t, const char*>{0, "aw"}, {0x4000, "awwbfkosp"},
                                 {0x2000, "awwbfkosp"}}) {
        Pose<P> p;
        p.slot(0x01, 8, weight);
        std::string got;
        {
            ReadLog log;
            p.apply();
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{TOP - 4, 'a'}, {TOP - 2, 'p'}, {SLOT + 8, 'w'}, {P::ds::blend_weight, 'b'},
                                {SLOT + 0x0C, 'f'}, {SLOT + 0x0E, 'k'}, {SLOT, 'o'}, {SLOT + 2, 's'}});
        }
        EXPECT_EQ(got, order) << weight;
    }
}

// The frame's answer is 0 whether it added anything or not.
TYPED_TEST(FightPose, AFrameAnswersZero) {
    using P = TypeParam;
    for (uint16_t weight : {0x4000, 0x2000, 0x0000}) {
        Pose<P> p;
        p.slot(0x01, 8, weight);
        cpu_regs.AX = 0x5555;
        CallResult r = p.m.call(P::Rid::fight_apply_action_frame, {SLOT, POSE});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0) << weight;
    }
}

TYPED_TEST(FightPose, HalfTheBlendWeightByMode) {
    using P = TypeParam;
    for (uint8_t mode : {2, 4, 8}) {
        Pose<P> p;
        p.m.set_ds_word(P::ds::blend_weight, 0x2000);
        p.slot(0x01, mode, 0x4000);
        p.apply();
        for (int j = 0; j < 23; j++) {
            int v = j + 1;
            bool third_only = mode != 8;
            EXPECT_EQ(p.at(j, 0), 100 * j + (third_only ? v : int16_t(q14(v, 0x2000)))) << int(mode);
            EXPECT_EQ(p.at(j, 1), 100 * j + 1 + (third_only ? -v : int16_t(q14(-v, 0x2000))));
            EXPECT_EQ(p.at(j, 2), 100 * j + 2 + int16_t(q14(3 * v, 0x2000)));
        }
    }
}

// A boxer whose layers all apply through a fake, recording the frames they
// point at.
template <class P>
struct Compose {
    static constexpr uint16_t PLAYER = Boxers<P>::player;
    GameMachine<P> m;
    Fake& apply = m.fake(P::Rid::fight_apply_action_frame);
    std::vector<std::pair<uint16_t, uint16_t>> applied;  // (record, frame offset)
    Compose() {
        apply.action = [this] {
            uint16_t s = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            applied.push_back({s, m.ds_word(s)});
        };
        m.fake(P::Rid::geo_sin).action = [] { cpu_regs.AX = 0x2000; };
        for (uint16_t frames : {P::ds::base_frames, P::ds::sway_frames, P::ds::wobble_frames, P::ds::motion_frames,
                                P::ds::side_plus_frames, P::ds::side_minus_frames, P::ds::depth_frames})
            m.set_ds_word(frames, 0x1000), m.set_ds_word(uint16_t(frames + 2), FRAMES);
        set(m, PLAYER, 0x74, 2);
    }
    void run() { ASSERT_TRUE(m.call(P::Rid::fight_boxer_compose_pose, {PLAYER, POSE}).returned); }
};

// The motion layer's switch is read once, by its CMP: the stretch's charge
// looks at it through the peek.
TYPED_TEST(FightPose, TheMotionLayersSwitchIsReadOnce) {
    using P = TypeParam;
    for (uint16_t off : {0, 1}) {
        Compose<P> c;
        c.m.set_ds_word(P::ds::motion_layer_off, off);
        const uint32_t at = cpu_linear(P::dgroup, P::ds::motion_layer_off);
        ReadLog log;
        c.run();
        EXPECT_EQ(log.within(at, at + 1).size(), 1u) << off;
    }
}

TYPED_TEST(FightPose, TheLayersInTheirOrder) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    Compose<P> c;
    set(c.m, PLAYER, 0x82, 2);                          // base: frame 2
    set(c.m, PLAYER, 0x78, 0x0008), c.m.set_ds_word(P::ds::sway_centre, 5);  // sway: 4 + 5
    set(c.m, PLAYER, 0x7E, 0x0004), c.m.set_ds_word(P::ds::wobble_centre, 1);  // wobble: 2 + 1
    set(c.m, PLAYER, 0x48, 0x1000), c.m.set_ds_word(P::ds::motion_scale, 8);  // motion: fixmul(8, 3000h) = 6
    set(c.m, PLAYER, 0x84, uint16_t(-0x1000)), c.m.set_ds_word(P::ds::side_minus_scale, 12);  // side: 3
    set(c.m, PLAYER, 0x86, 0x2000), c.m.set_ds_word(P::ds::depth_scale, 10);  // depth: 5
    uint16_t s3 = PLAYER + 0x8C + 60;
    for (int k = 0; k < 5; k++) c.m.poke(P::dgroup, uint16_t(PLAYER + 0x8C + 20 * k + 0x12), {1});
    c.m.poke(P::dgroup, uint16_t(s3 + 0x12), {0});
    c.m.set_ds_word(uint16_t(s3 + 8), 0x100);
    c.run();
    EXPECT_EQ(c.m.ds_word(P::ds::blend_weight), 0x4000);
    EXPECT_EQ(c.applied, (std::vector<std::pair<uint16_t, uint16_t>>{{P::ds::base_layer, 0x1000 + 69 * 2},
                                                                    {P::ds::sway_layer, 0x1000 + 69 * 9},
                                                                    {P::ds::wobble_layer, 0x1000 + 69 * 3},
                                                                    {P::ds::motion_layer, 0x1000 + 69 * 6},
                                                                    {P::ds::side_minus_layer, 0x1000 + 69 * 3},
                                                                    {P::ds::depth_layer, 0x1000 + 69 * 5},
                                                                    {s3, 0}}));
    EXPECT_EQ(c.m.ds_word(P::ds::side_minus_layer + 2), FRAMES);
}

// Each layer's call is charged the pushes of the layer and the pose, PUSH
// CS and its CALL, and its ADD SP after; the blend's quotient likewise.
TYPED_TEST(FightPose, EachLayersCallIsChargedItsPushesAndAddSp) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    for (const uint16_t phase : {uint16_t(1), uint16_t(2)}) {
        Compose<P> c;
        CallLog log;
        EntryCharge charge;
        std::vector<size_t> frames;
        watch_marked(c.m, log, P::Rid::fight_apply_action_frame, "ww", charge, frames);
        watch(c.m, log, P::Rid::m3d_div_q14, "ww");
        watch(c.m, log, P::Rid::geo_sin, "w");
        log.answers[routine_name<P>(P::Rid::geo_sin)] = {0x2000, 0x2000};
        std::vector<size_t> at;
        watch_products(c.m, log, &charge, &at);
        set(c.m, PLAYER, 0x48, 0x1000);            // motion
        set(c.m, PLAYER, 0x84, uint16_t(-0x1000));  // side, the negative one
        set(c.m, PLAYER, 0x74, phase);
        set(c.m, PLAYER, 0x52, 4);
        set(c.m, PLAYER, 0x78, 0x0008);
        set(c.m, PLAYER, 0x86, 0x2000), c.m.set_ds_word(P::ds::depth_scale, 10);
        for (int k = 0; k < 5; k++) c.m.poke(P::dgroup, uint16_t(PLAYER + 0x8C + 20 * k + 0x12), {1});
        const uint16_t s3 = PLAYER + 0x8C + 60;
        c.m.poke(P::dgroup, uint16_t(s3 + 0x12), {0});
        c.m.set_ds_word(uint16_t(s3 + 8), 0x100);
        CallStretches stretches(log);
        c.run();
        EXPECT_EQ(log.count(routine_name<P>(P::Rid::m3d_div_q14) + "(0000,0004)"), phase == 2 ? 0u : 1u);
        EXPECT_EQ(log.count(routine_name<P>(P::Rid::fight_apply_action_frame) + "(" + hex_word(s3) + "," + hex_word(POSE) + ")"), 1u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << phase;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << phase;
        // The frame's routine lies in this segment: each layer's call runs the
        // pose's PUSH, the layer's MOV and PUSH, PUSH CS and CALL, the busy
        // slot's (the last) its two pushes, PUSH CS and CALL.
        std::vector<uint64_t> want(frames.size(), 5);
        ASSERT_FALSE(want.empty());
        want.back() = 4;
        EXPECT_EQ(blocks_before(charge, frames), want) << phase;
        // The sway's and the wobble's products after their sines (ADD SP,
        // the record back into BX, its size and the sine pushed, CALL), then
        // the motion's, the side's and the depth's factors before theirs.
        EXPECT_EQ(around_products(charge, at),
                  (std::vector<std::pair<uint64_t, uint64_t>>{{5, 2}, {5, 2}, {5, 1}, {5, 1}, {3, 1}})) << phase;
    }
}

// A sine's phase is pushed from the record in BX, which a layer's call
// before it has taken: the base layer's ADD SP, the sway's switch and the
// contest's word (CMP / JNZ each), the tracking word's CMP / JZ, then MOV
// BX,[BP+6], PUSH and CALL; after the sway's layer its ADD SP, the wobble's
// switch, MOV BX, PUSH and CALL. With the base layer off BX still holds the
// record: the switch's CMP / JNZ, the sway's tests, PUSH and CALL.
TYPED_TEST(FightPose, ASinesPhaseIsPushedFromTheRecordReloadedAfterACall) {
    using P = TypeParam;
    for (uint16_t base_off : {0, 1}) {
        Compose<P> c;
        c.m.set_ds_word(P::ds::base_layer_off, base_off);
        std::vector<uint64_t> applied, sines;
        c.apply.action = [&applied] { applied.push_back(cpu_cycles); };
        c.m.fake(P::Rid::geo_sin).action = [&sines] {
            sines.push_back(cpu_cycles);
            cpu_regs.AX = 0x2000;
        };
        c.run();
        ASSERT_EQ(sines.size(), 2u) << base_off;
        ASSERT_EQ(applied.size(), base_off ? 2u : 3u) << base_off;
        if (!base_off) {
            EXPECT_EQ(sines[0] - applied[0], 1 + 2 + 2 + 2 + 1 + 2u);
        }
        EXPECT_EQ(sines[1] - applied[base_off ? 0 : 1], 1 + 2 + 1 + 2u) << base_off;
    }
}

// The slot's weight times the blend, then each co-ordinate's product: the
// PUSHes and CALL before, the ADD SP and store after.
TYPED_TEST(FightPose, EachProductOfAFrameIsChargedItsPushesAndStore) {
    using P = TypeParam;
    for (uint8_t mode : {2, 8}) {
        Pose<P> p;
        p.slot(0x00, mode, 0x2000);
        CallLog log;
        std::vector<size_t> at;
        EntryCharge charge;
        watch_products(p.m, log, &charge, &at);
        CallStretches stretches(log);
        p.apply();
        const size_t per_joint = mode == 8 ? 3 : 1;
        EXPECT_EQ(log.lines.size(), 1 + 23 * per_joint) << int(mode);
        // The weight's store runs on into the frame pointer, the point skip's
        // test, the pose pointer and the counter.
        std::vector<std::pair<uint64_t, uint64_t>> want(1 + 23 * per_joint, {3, 2});
        want[0] = {3, 2 + 5};
        EXPECT_EQ(around_products(charge, at), want) << int(mode);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << int(mode);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << int(mode);
        EXPECT_EQ(p.at(22, 2), 100 * 22 + 2 + int16_t(q14(300 * 23, 0x2000))) << int(mode);
    }
}

// Every slot busy with a weight, and the words past the table laid out as
// a sixth: the slot layers are the five, in order.
TYPED_TEST(FightPose, TheSlotLayersAreTheFiveSlotsOnly) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    Compose<P> c;
    std::vector<uint16_t> want;
    for (int k = 0; k <= 5; k++) {
        const uint16_t s = uint16_t(PLAYER + 0x8C + 20 * k);
        c.m.poke(P::dgroup, uint16_t(s + 0x12), {0});
        c.m.set_ds_word(uint16_t(s + 8), 0x100);
        if (k < 5) want.push_back(s);
    }
    c.run();
    std::vector<uint16_t> slots;
    for (auto& a : c.applied)
        if (a.first >= PLAYER + 0x8C && a.first < PLAYER + 0x8C + 20 * 6) slots.push_back(a.first);
    EXPECT_EQ(slots, want);
}

TYPED_TEST(FightPose, OptionWordsAndExclusionTurnLayersOff) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    struct Case {
        uint16_t word, value;
        size_t layers;
    // An excluded boxer loses layer 1 too while the phase word is 0.
    } cases[] = {{P::ds::base_layer_off, 1, 2},
                 {P::ds::sway_layer_off, 1, 2},
                 {P::ds::wobble_layer_off, 1, 2},
                 {P::ds::head_tracking, 1, 1},
                 {P::ds::head_tracking, 0, 3}};
    for (const Case& k : cases) {
        Compose<P> c;
        c.m.set_ds_word(k.word, k.value);
        c.m.set_ds_word(P::ds::view_from_opponent, 0);  // the player is the excluded boxer
        c.run();
        EXPECT_EQ(c.applied.size(), k.layers) << std::hex << k.word;
    }
    {
        Compose<P> c;  // layer 1 kept for the excluded boxer while the phase word is set
        c.m.set_ds_word(P::ds::head_tracking, 1), c.m.set_ds_word(P::ds::phase_still, 1);
        c.run();
        ASSERT_EQ(c.applied.size(), 2u);
        EXPECT_EQ(c.applied[0].first, P::ds::sway_layer);
        EXPECT_EQ(c.applied[1].first, P::ds::wobble_layer);
    }
    {
        Compose<P> c;  // the other side is excluded instead
        c.m.set_ds_word(P::ds::head_tracking, 1), c.m.set_ds_word(P::ds::view_from_opponent, 1);
        c.run();
        EXPECT_EQ(c.applied.size(), 3u);
    }
    {
        Compose<P> c;  // slots off: not even the current move's
        uint16_t s0 = PLAYER + 0x8C;
        c.m.set_ds_word(uint16_t(s0 + 8), 0x4000);
        set(c.m, PLAYER, 0x5C, 1), set(c.m, PLAYER, 0x6A, s0);
        c.m.set_ds_word(P::ds::slot_layers_off, 1);
        c.run();
        for (auto& a : c.applied) EXPECT_NE(a.first, s0);
    }
}

TYPED_TEST(FightPose, PhaseZeroAppliesOnlyTheMovesSlotAndPhaseOneBlendsIn) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    constexpr uint16_t MOVE_SLOT = 0x1234;  // the test's own place
    Compose<P> c;
    set(c.m, PLAYER, 0x74, 0);
    set(c.m, PLAYER, 0x5C, 1), set(c.m, PLAYER, 0x6A, MOVE_SLOT);
    c.m.set_ds_word(P::ds::blend_weight, 0x0777);
    c.m.set_ds_word(MOVE_SLOT, 0x55);
    c.run();
    ASSERT_EQ(c.applied.size(), 1u);
    EXPECT_EQ(c.applied[0].first, MOVE_SLOT);
    EXPECT_EQ(c.m.ds_word(P::ds::blend_weight), 0x0777);
    for (auto [phase, step, want] : {std::tuple{1, 0, 0}, {1, 8, 0x4000}, {1, 2, 0x1000}, {0xFFFF, 2, 0x3000}}) {
        Compose<P> d;
        set(d.m, PLAYER, 0x74, uint16_t(phase));
        set(d.m, PLAYER, 0x56, uint16_t(step)), set(d.m, PLAYER, 0x52, 8);
        d.run();
        EXPECT_EQ(d.m.ds_word(P::ds::blend_weight), want);
    }
}

// The punch's blend pushes the frame count (n) before the frame's index (i).
TYPED_TEST(FightPose, ThePunchsBlendPushesTheCountBeforeTheIndex) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    Compose<P> d;
    set(d.m, PLAYER, 0x74, 1);
    set(d.m, PLAYER, 0x56, 2), set(d.m, PLAYER, 0x52, 8);
    std::string order;
    {
        ReadLog log;
        d.run();
        order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0), {{PLAYER + 0x52, 'n'}, {PLAYER + 0x56, 'i'}});
    }
    EXPECT_EQ(order, "ni");
}

TYPED_TEST(FightPose, TheReachPeaksAtThePunchsPeakFrame) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    constexpr uint16_t PUNCH = P::ds::punch_table, S = PLAYER + 0x8C;
    struct Case {
        uint16_t joint;
        int frame, reach;
        int want;
    } cases[] = {{21, 10, 400, 400}, {21, 5, 400, 200}, {21, 15, 400, 200}, {21, 0, 400, 0},
                 {21, 20, 400, 0},   {21, 25, 400, 0},  {5, 10, -401, -401}};
    for (const Case& k : cases) {
        Compose<P> c;
        for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off}) c.m.set_ds_word(w, 1);
        for (int j = 0; j < 23; j++) c.m.poke_word(P::dgroup, uint16_t(POSE + 6 * j + 2), 1000);
        set(c.m, PLAYER, 0x28, 1), set(c.m, PLAYER, 0x30, PUNCH), set(c.m, PLAYER, 0x34, S);
        set(c.m, PLAYER, 0x3E, uint16_t(k.reach));
        c.m.set_ds_word(PUNCH, k.joint), c.m.set_ds_word(PUNCH + 0x0C, 10);
        c.m.poke(P::dgroup, S + 0x10, {uint8_t(k.frame)});
        c.m.poke(P::dgroup, S + 0x12, {1});
        c.run();
        int first = k.joint == 21 ? 19 : 15;
        int half = k.want / 2;  // toward zero
        for (int j = 0; j < 23; j++) {
            int add = j == first ? half : (j == first + 1 || j == first + 2) ? k.want : 0;
            EXPECT_EQ(int16_t(c.m.ds_word(uint16_t(POSE + 6 * j + 2))), 1000 + add) << k.frame << " " << j;
        }
    }
}

// The slots' walk keeps its pointer in SI and its count in DI, which the
// frames' calls keep (their other registers are theirs): each slot's call
// sees SI at the slot and DI its number; the composer saves SI and DI after
// BP and pops them on its way out, so the caller's come back. The walk's
// set-up (MOV SI,[BP+6], ADD SI, XOR DI,DI) stands after the switch.
TYPED_TEST(FightPose, TheSlotsWalkKeepsItsPointerAndCountInSavedSiAndDi) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player, S = PLAYER + 0x8C;
    Compose<P> c;
    for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off,
                       P::ds::motion_layer_off})
        c.m.set_ds_word(w, 1);
    for (uint16_t k : {0, 3}) set(c.m, uint16_t(S + 20 * k), 0x08, 0x4000);  // two busy slots of weight
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    c.apply.action = [&seen] {
        seen.push_back({cpu_regs.SI, cpu_regs.DI});
        cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE;
    };
    cpu_regs.SI = 0x5A5A, cpu_regs.DI = 0xA5A5;
    EntryCharge charge;
    const CallResult r = c.m.call(P::Rid::fight_boxer_compose_pose, {PLAYER, POSE});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, uint16_t>>{{S, 0}, {uint16_t(S + 60), 3}}));
    EXPECT_EQ(r.regs.SI, 0x5A5A);
    EXPECT_EQ(r.regs.DI, 0xA5A5);
    const std::vector<uint64_t> all = charge.charges();
    // The switch, the set-up; each slot's tests (its call's pushes and ADD
    // SP when it has weight) and its step; no punch: its test, the exit.
    const std::vector<uint64_t> tail = {2, 3, 4, 4, 1, 4, 4, 4, 4, 4, 4, 4, 1, 4, 4, 4, 2, 4};
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(std::vector<uint64_t>(all.end() - long(tail.size()), all.end()), tail);
}

// Every way out is charged its exit: a frame of weight 0 its test and
// XOR AX,AX, POP BP, RETF; the composer's reach its ADDs and each early
// way out its POP DI, POP SI, POP BP and RETF after the test that takes it.
TYPED_TEST(FightPose, EveryWayOutChargesItsExit) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    constexpr uint16_t PUNCH = P::ds::punch_table, S = PLAYER + 0x8C;
    {
        Pose<P> p;
        p.slot(0x01, 8, 0);
        const uint64_t before = cpu_cycles;
        p.apply();
        EXPECT_EQ(cpu_cycles - before, 5u + 3);
    }
    struct Case {
        const char* way;
        uint16_t armed;
        int frame, reach;
        std::vector<uint64_t> last;
    } cases[] = {
        {"no punch: its test, the exit", 0, 10, 400, {2, 4}},
        {"past the peak: the frame's distance and test, the exit", 1, 25, 400, {8, 4}},
        {"no reach: the product's store and test, the exit", 1, 10, 0, {4, 4}},
        {"the reach added: half, the joints, three ADDs and the exit", 1, 10, 400, {8, 7}},
    };
    for (const Case& k : cases) {
        Compose<P> c;
        for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off}) c.m.set_ds_word(w, 1);
        set(c.m, PLAYER, 0x28, k.armed), set(c.m, PLAYER, 0x30, PUNCH), set(c.m, PLAYER, 0x34, S);
        set(c.m, PLAYER, 0x3E, uint16_t(k.reach));
        c.m.set_ds_word(PUNCH, 21), c.m.set_ds_word(PUNCH + 0x0C, 10);
        c.m.poke(P::dgroup, S + 0x10, {uint8_t(k.frame)});
        c.m.poke(P::dgroup, S + 0x12, {1});
        EntryCharge charge;
        c.run();
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 2u) << k.way;
        EXPECT_EQ(std::vector<uint64_t>(all.end() - 2, all.end()), k.last) << k.way;
    }
}

// Each joint charges its reads by the slot's form (a packed byte's MOV,
// CBW and shifts, the flag tests), the weight's test, then the ADDs into
// the pose, the pointers and the loop's INC, CMP and JL; the JL polls
// only where it goes back.
TYPED_TEST(FightPose, EachJointChargesItsReadsAddsAndLoopTest) {
    using P = TypeParam;
    struct Case {
        const char* form;
        uint8_t flags, mode;
        uint16_t weight;
        std::vector<uint64_t> joint;
    } cases[] = {
        {"words, full weight", 0x00, 8, 0x4000, {8, 7}},
        {"bytes, no shift", 0x01, 8, 0x4000, {17, 7}},
        {"bytes shifted by 1", 0x05, 8, 0x4000, {20, 7}},
        {"bytes shifted by 2", 0x09, 8, 0x4000, {21, 7}},
        // Under another weight the kind is tested: CMP 2 / JZ, CMP 4 / JZ.
        {"words, each scaled", 0x00, 8, 0x2000, {8 + 4, 3, 2, 3, 2, 3, 2, 4}},
        {"words, the third scaled", 0x00, 2, 0x2000, {8 + 2, 3, 2, 6}},
        {"words, the third scaled (kind 4)", 0x00, 4, 0x2000, {8 + 4, 3, 2, 6}},
    };
    for (const Case& c : cases) {
        Pose<P> p;
        p.slot(c.flags, c.mode, c.weight);
        CallLog log;
        watch_products(p.m, log);
        EntryCharge charge;
        cpu_countdown = 100000;
        p.apply();
        const std::vector<uint64_t> all = charge.charges();
        const size_t n = c.joint.size();
        ASSERT_EQ(all.size(), 3 + 23 * n + 1) << c.form;
        for (size_t j = 0; j < 23; j++)
            EXPECT_EQ(std::vector<uint64_t>(all.begin() + long(3 + n * j), all.begin() + long(3 + n * (j + 1))), c.joint)
                << c.form << " joint " << j;
        EXPECT_EQ(all.back(), 3u) << c.form;
        EXPECT_EQ(100000 - cpu_countdown, 22) << c.form;
    }
}

// Before the first point: ADD SP and the weight kept, the frame's LES, bit
// 1's TEST and JZ, the pose pointer and the counter (7); skipping the first
// point costs bit 0's TEST and JZ and the ADD (3 for words), and a JMP past
// the words' ADD for bytes (4).
TYPED_TEST(FightPose, TheFramesSetUpChargesThePointSkipByForm) {
    using P = TypeParam;
    for (auto [flags, set_up] : {std::pair<uint8_t, uint64_t>{0x00, 7}, {0x01, 7}, {0x02, 10}, {0x03, 11}}) {
        Pose<P> p;
        p.slot(flags, 8, 0x4000);
        CallLog log;
        watch_products(p.m, log);
        EntryCharge charge;
        p.apply();
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(all[2], set_up) << int(flags);
        EXPECT_EQ(p.at(0, 0), int16_t((flags & 1 ? 1 : 100) * ((flags & 2) ? 2 : 1))) << "the first point skipped";
    }
}

// The composer's slot loop: each slot's free byte and weight tests, the
// call's pushes and ADD SP, the pointer's step and the loop's test; a poll
// at each JL taken back, none after the last slot.
TYPED_TEST(FightPose, TheSlotLoopChargesEachSlotsTestsAndPollsGoingBack) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    Compose<P> c;
    for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off}) c.m.set_ds_word(w, 1);
    // Slot 0 busy with a weight, slot 1 busy without one, the rest free.
    const uint16_t slot0 = uint16_t(PLAYER + fight::rec::slots);
    for (uint16_t k = 0; k < fight::SLOTS; k++)
        c.m.poke(P::dgroup, uint16_t(slot0 + fight::SLOT * k + fight::slot::free), {uint8_t(k < 2 ? 0 : 1)});
    c.m.set_ds_word(uint16_t(slot0 + fight::slot::strength), 0x4000);
    c.m.set_ds_word(uint16_t(slot0 + fight::SLOT + fight::slot::strength), 0);
    CallLog log;
    std::vector<size_t> at;
    EntryCharge charge;
    watch_marked(c.m, log, P::Rid::fight_apply_action_frame, "ww", charge, at);
    cpu_countdown = 100000;
    c.run();
    ASSERT_EQ(at.size(), 1u);
    const std::vector<uint64_t> all = charge.charges();
    // The slot-layers word's test and the walk's set-up, then slot 0's
    // tests and pushes; after the call its ADD SP and step; slot 1 busy,
    // slots 2 to 4 free; the punch flag's test and the exit.
    ASSERT_GE(all.size(), at[0] + 12);
    EXPECT_EQ(100000 - cpu_countdown, 4);
    EXPECT_EQ(std::vector<uint64_t>(all.begin() + long(at[0]) - 4, all.begin() + long(at[0]) + 12),
              (std::vector<uint64_t>{2, 3, 4, 4, 1, 4, 4, 4, 2, 4, 2, 4, 2, 4, 2, 4}))
        << "the call at block " << at[0];
}

// The composer's head: the phase's test, the blend by phase (the quotient's
// result, the record again, the complement), the blend's store, then each
// layer's switch with the exclusion's tests where the switch lets them run.
TYPED_TEST(FightPose, TheComposersBlendAndSwitchesChargeByPath) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player, OPPONENT = Boxers<P>::opponent;
    struct Case {
        const char* way;
        uint16_t record, phase, base_off, sway_off, tracking;
        std::vector<uint64_t> first;
    } cases[] = {
        {"phase 2, both off", PLAYER, 2, 1, 1, 0, {7, 3, 1, 2, 2}},
        {"phase 1: the quotient as it is", PLAYER, 1, 1, 1, 0, {7, 3, 3, 1, 4, 1, 2, 2}},
        {"phase 3: the complement", PLAYER, 3, 1, 1, 0, {7, 3, 3, 1, 6, 1, 2, 2}},
        {"the base on, the player excluded", PLAYER, 2, 0, 1, 1, {7, 3, 1, 10, 2}},
        {"the sway on, the opponent kept", OPPONENT, 2, 1, 0, 1, {7, 3, 1, 2, 11}},
    };
    for (const Case& c : cases) {
        Compose<P> d;
        set(d.m, c.record, 0x74, c.phase);
        set(d.m, c.record, 0x52, 8);
        d.m.set_ds_word(P::ds::base_layer_off, c.base_off);
        d.m.set_ds_word(P::ds::sway_layer_off, c.sway_off);
        d.m.set_ds_word(P::ds::wobble_layer_off, 1);
        d.m.set_ds_word(P::ds::head_tracking, c.tracking);
        CallLog log;
        watch(d.m, log, P::Rid::m3d_div_q14, "ww", [] { cpu_regs.AX = 0x1000; });
        EntryCharge charge;
        ASSERT_TRUE(d.m.call(P::Rid::fight_boxer_compose_pose, {c.record, POSE}).returned);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), c.first.size()) << c.way;
        EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + long(c.first.size())), c.first) << c.way;
    }
}

// The later switches: the motion layer's (the record loaded again for its
// amount), the two sides' tests by sign (a JMP past the other after the
// first), the depth's; each loads the record again after the layers' calls.
TYPED_TEST(FightPose, TheMotionSideAndDepthTestsChargeByPath) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = Boxers<P>::player;
    struct Case {
        const char* way;
        uint16_t motion_off, side;
        std::vector<uint64_t> from_wobble;
    } cases[] = {
        {"motion off, no side, no depth", 1, 0, {2, 2, 5, 3, 2}},
        {"motion on, still", 0, 0, {2, 5, 5, 3, 2}},
        {"leaning to the minus side", 1, 0xF000, {2, 2, 5, 5}},
        {"leaning to the plus side", 1, 0x1000, {2, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Compose<P> d;
        for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off}) d.m.set_ds_word(w, 1);
        d.m.set_ds_word(P::ds::motion_layer_off, c.motion_off);
        set(d.m, PLAYER, 0x84, c.side);
        CallLog log;
        watch_products(d.m, log);
        EntryCharge charge;
        d.run();
        const std::vector<uint64_t> all = charge.charges();
        // The phase's test, the blend's two, the base's and the sway's switch.
        ASSERT_GE(all.size(), 5 + c.from_wobble.size()) << c.way;
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + 5, all.begin() + 5 + long(c.from_wobble.size())), c.from_wobble)
            << c.way;
    }
    // After the plus side's layer: its JMP, the depth's test.
    Compose<P> d;
    for (uint16_t w : {P::ds::base_layer_off, P::ds::sway_layer_off, P::ds::wobble_layer_off}) d.m.set_ds_word(w, 1);
    d.m.set_ds_word(P::ds::motion_layer_off, 1);
    d.m.set_ds_word(P::ds::slot_layers_off, 1);
    set(d.m, PLAYER, 0x84, 0x1000);
    CallLog log;
    watch_products(d.m, log);
    EntryCharge charge;
    d.run();
    const std::vector<uint64_t> all = charge.charges();
    ASSERT_GE(all.size(), 4u);
    // The depth's 1 + 3, the slot switch's 2, no punch: its test and the exit.
    EXPECT_EQ(std::vector<uint64_t>(all.end() - 4, all.end()), (std::vector<uint64_t>{4, 2, 2, 4}));
}

}  // namespace
