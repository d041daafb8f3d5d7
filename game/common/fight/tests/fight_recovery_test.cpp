// The recovery step and the punch start: the caps on stamina and health,
// the endurance drain, getting up, the values derived from health, the
// tactics counter, and the punch's weight by distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightRecovery, Vga, Cga, Ega, Tandy);

using namespace fight_test;

int16_t lerp(int a, int b, int t) { return int16_t(a + int16_t(q14(b - a, t))); }

template <class P>
struct Recover {
    using B = Boxers<P>;
    GameMachine<P> m;
    Fake& tactics = m.fake(P::Rid::fight_update_tactics);
    Fake& seq = m.fake(P::Rid::fight_boxer_start_sequence);
    Recover(uint16_t limit, uint16_t endurance, uint16_t health, uint16_t stamina) {
        link_profiles(m);
        m.set_ds_word(B::base0 + 0x14, limit);
        m.set_ds_word(B::base0 + 0x0E, 0x4000);
        m.set_ds_word(WORK0 + 0x16, 0x4000);
        set(m, B::player, 0x12, endurance), set(m, B::player, 0x10, health), set(m, B::player, 0x0E, stamina);
        set(m, B::player, 0x14, 0x4000);
        set(m, B::player, 0x16, 1);
    }
    void run() { ASSERT_TRUE(m.call(P::Rid::fight_boxer_recover, {B::player}).returned); }
    int16_t f(uint16_t field) { return int16_t(get(m, B::player, field)); }
};

TYPED_TEST(FightRecovery, AFreshBoxerStaysAtItsCaps) {
    using P = TypeParam;
    using B = Boxers<P>;
    Recover<P> r(0x3000, 0x3000, 0x4000, 0x3F00);
    set(r.m, B::player, 0x1A, 5);
    r.run();
    EXPECT_EQ(r.f(0x1A), 305);
    EXPECT_EQ(r.f(0x0E), 0x4000);  // 3F00h + 3E8h, capped
    EXPECT_EQ(r.f(0x10), 0x4000);
    EXPECT_EQ(r.f(0x12), 0x3000);  // at the limit, nothing drained
    EXPECT_EQ(r.f(0x50), 40);
    EXPECT_EQ(r.f(0x14), 0x4000);
    EXPECT_EQ(r.f(0x76), int16_t(q14(0x44, 0x4000)));
    EXPECT_EQ(r.f(0x7C), 25);
    EXPECT_EQ(r.f(0x42), 0xA00);
    EXPECT_EQ(r.f(0x44), 0x40);
}

// Stamina and endurance are stepped in place and then capped or floored
// there: a write watch sees the stepped value, then the cap, the limit or 0.
std::vector<uint16_t> written;
template <class P>
std::vector<uint16_t> writes_of(Recover<P>& r, uint16_t field) {
    written.clear();
    WriteWatch w(GameMachine<P>::lin(P::dgroup, uint16_t(Boxers<P>::player + field)),
                 [](uint32_t, uint16_t v) { written.push_back(v); });
    r.run();
    return written;
}

TYPED_TEST(FightRecovery, CapsAndTheFloorStoreTheSteppedValueFirst) {
    using P = TypeParam;
    {
        Recover<P> r(0x3000, 0x3000, 0x4000, 0x3F00);  // both at their caps
        EXPECT_EQ(writes_of(r, 0x0E), (std::vector<uint16_t>{0x42E8, 0x4000}));
    }
    {
        Recover<P> r(0x3000, 0x3000, 0x4000, 0x3F00);
        // +2 then the limit; the drain of 0 stored
        EXPECT_EQ(writes_of(r, 0x12), (std::vector<uint16_t>{0x3002, 0x3000, 0x3000}));
    }
    {
        Recover<P> r(0x3000, 0x0010, 0x0100, 0);  // a drain past 0
        const std::vector<uint16_t> w = writes_of(r, 0x12);
        ASSERT_EQ(w.size(), 3u);
        EXPECT_EQ(w[0], 0x0012);
        EXPECT_LT(int16_t(w[1]), 0);
        EXPECT_EQ(w[2], 0);
    }
}

TYPED_TEST(FightRecovery, ADeficitLowersBothCapsAndDrainsEndurance) {
    using P = TypeParam;
    Recover<P> r(0x3000, 0x2800, 0x4000, 0x3F00);  // d = 800h
    r.run();
    EXPECT_EQ(r.f(0x0E), 0x3E00);
    EXPECT_EQ(r.f(0x10), 0x3C00);
    // +2, then x = 4000h - (3C00h + 400h) = 0: no drain.
    EXPECT_EQ(r.f(0x12), 0x2802);
}

TYPED_TEST(FightRecovery, NegativeHealthDrainsFasterAndCountsAsALittleHealth) {
    using P = TypeParam;
    Recover<P> r(0x3000, 0x1000, uint16_t(-0x200), 0);
    r.m.set_ds_word(P::ds::largest_sway, 0x100), r.m.set_ds_word(P::ds::largest_wobble, 0x200), r.m.set_ds_word(P::ds::largest_condition, 0x40);
    r.run();
    int16_t health = r.f(0x10);  // -200h + fixmul(1000h, 500)
    EXPECT_EQ(health, -0x200 + int16_t(q14(0x1000, 500)));
    int d = 0x3000 - 0x1000;
    int x = 0x4000 - (health + d / 2);
    EXPECT_EQ(r.f(0x12), std::max(0, 0x1002 - x / 64));
    // h = 100 for the derived values.
    EXPECT_EQ(r.f(0x78), lerp(0, 0x100, 100));
    EXPECT_EQ(r.f(0x7E), lerp(0x200, 0, 100));
    EXPECT_EQ(r.f(0x82), lerp(0x40, 0, 100));
    EXPECT_EQ(r.f(0x42), lerp(0x800, 0xA00, 100));
    EXPECT_EQ(r.f(0xF0), 3);  // low health: the tired rest frame
}

TYPED_TEST(FightRecovery, GettingUpTwiceTheHealthAndTheRestFrameBack) {
    using P = TypeParam;
    using B = Boxers<P>;
    Recover<P> r(0x3000, 0x3000, 0x3000, 0);
    set(r.m, B::player, 0x16, 7);
    set(r.m, B::player, 0xF0, 3);
    r.run();
    EXPECT_EQ(r.f(0x10), 0x3000 + 2 * int16_t(q14(0x3000, 500)));
    EXPECT_EQ(r.f(0xF0), 0);
}

TYPED_TEST(FightRecovery, ADownBoxerGetsUpBySequence) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t posture, health, armed;
        uint16_t table, entries, next;
    } cases[] = {
        {3, 0x100, 0, P::ds::get_up_3, 3, 7}, {4, 0x100, 0, P::ds::get_up_4, 3, 7}, {5, 0x100, 0, P::ds::get_up_5, 2, 8},
        {6, 0x100, 0, 0, 0, 6}, {3, 0x100, 1, 0, 0, 3},
    };
    for (const Case& c : cases) {
        Recover<P> r(0x3000, 0x3000, c.health, 0);
        set(r.m, B::player, 0x0C, 1);
        set(r.m, B::player, 0x16, c.posture);
        set(r.m, B::player, 0x6C, c.armed);
        r.run();
        EXPECT_EQ(r.f(0x16), c.next) << c.posture;
        EXPECT_EQ(r.seq.count(), c.table ? 1u : 0u);
        if (c.table) {
            EXPECT_EQ(r.seq.arg(0, 1), c.table);
            EXPECT_EQ(r.seq.arg(0, 2), c.entries);
        }
    }
    // Health exactly 0 after the step: no getting up.
    Recover<P> r(0x3000, 0, 0, 0);
    set(r.m, B::player, 0x0C, 1);
    set(r.m, B::player, 0x16, 3);
    r.run();
    EXPECT_EQ(r.f(0x10), 0);
    EXPECT_EQ(r.seq.count(), 0u);
}

// Each word is read where the steps load or compare it: the stamina by its
// ADD after the product and its compare with the cap, the posture by each
// compare (with 7 and 8, and with 3, 4 and 5 after the regains' calls), the
// endurance by its ADD and its compare with the limit, then by its SUB and
// its floor's compare; the charges look at no word of their own.
TYPED_TEST(FightRecovery, EachWordIsReadAtItsOwnStepsOnly) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t status, posture;
        const char* order;
    } cases[] = {{1, 5, "ehssppehheehweetpppe"}, {0, 1, "ehssppehheehweete"}, {1, 7, "ehsspehehheehweetpppe"}};
    for (const Case& c : cases) {
        Recover<P> r(0x3000, 0x3000, 0x100, 0);
        set(r.m, B::player, 0x0C, c.status);
        set(r.m, B::player, 0x16, c.posture);
        std::string got;
        {
            ReadLog log;
            r.run();
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{B::player + 0x0E, 's'}, {B::player + 0x10, 'h'}, {B::player + 0x12, 'e'},
                                {B::player + 0x16, 'p'}, {B::player + 0xF0, 'w'}, {B::player + 0x0C, 't'}});
        }
        EXPECT_EQ(got, c.order) << c.status << " " << c.posture;
    }
}

// The entry takes the record's base profile only; the working profile's
// word is loaded where the reaches take its height scale, after the level.
TYPED_TEST(FightRecovery, TheWorkingProfileIsLoadedForTheScale) {
    using P = TypeParam;
    using B = Boxers<P>;
    Recover<P> r(0x3000, 0x3000, 0x100, 0);
    std::string got;
    {
        ReadLog log;
        r.run();
        got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                           {{B::player + 0x00, 'b'}, {B::player + 0x02, 'w'}, {B::player + 0x1A, 't'},
                            {B::player + 0x82, 'l'}});
    }
    EXPECT_EQ(got, "btlw");
}

// The limit (L), the deficit (D), the health (H), the endurance (E) and the
// pace (P) live in the frame's words and are loaded there at their steps:
// the deficit for each cap and for the drain, the limit for the
// endurance's cap, the health for the drain's sum and sign test, the
// status way's test and the clamp's tests, then for each blend's push; the
// endurance for its test and the tired factor, the pace for the product
// and the base step's store.
TYPED_TEST(FightRecovery, TheLocalsAreLoadedFromTheFrameAtTheirSteps) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 - 4 - 2;
    struct Case {
        const char* way;
        uint16_t status, endurance, health;
        const char* want;
    } cases[] = {
        {"down, fresh", 1, 0x3000, 0x0100, "DDLDHHHHHHHHHEPHH"},
        {"standing, tired", 0, 0x1000, 0x0100, "DDLDHHHHHHHHEEPPHH"},
        {"down, hurt below 0", 1, 0x3000, 0xF000, "DDLDHHHHHHHHEPHH"},
    };
    for (const Case& c : cases) {
        Recover<P> r(0x3000, c.endurance, c.health, 0);
        set(r.m, B::player, 0x0C, c.status);
        std::string got;
        {
            ReadLog log;
            r.run();
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{BP - 2, 'L'}, {BP - 4, 'D'}, {BP - 6, 'H'}, {BP - 8, 'E'}, {BP - 10, 'P'}});
        }
        EXPECT_EQ(got, c.want) << c.way;
    }
}

// The posture is compared with 3, 4 and 5 in turn: each later fall runs two
// more instructions before its arm, the last arm has no jump past the others,
// and a posture that is none of them runs the three compares (and no arm's
// PUSH CS and CALL).
TYPED_TEST(FightRecovery, EachFallRunsItsComparesAndItsArm) {
    using P = TypeParam;
    using B = Boxers<P>;
    auto cost = [](uint16_t posture) {
        Recover<P> r(0x3000, 0x3000, 0x100, 0);
        set(r.m, B::player, 0x0C, 1);
        set(r.m, B::player, 0x16, posture);
        const uint64_t before = cpu_cycles;
        r.run();
        return cpu_cycles - before;
    };
    const uint64_t first = cost(3);
    struct Case {
        uint16_t posture;
        int64_t more;
    } cases[] = {{4, 2}, {5, 3}, {6, -6}, {0, -6}};
    for (const Case& c : cases) EXPECT_EQ(int64_t(cost(c.posture) - first), c.more) << "posture " << c.posture;
}

// The step keeps six local words with SI and DI saved below them: a
// called routine runs beneath that frame, and both come back from it.
TYPED_TEST(FightRecovery, TheStepsFrameHoldsSixWordsAndSavedSiDi) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    Recover<P> r(0x3000, 0x3000, 0x100, 0);
    set(r.m, B::player, 0x0C, 1);
    set(r.m, B::player, 0x16, 3);
    r.seq.action = [] { cpu_regs.SI = 0xDEAD, cpu_regs.DI = 0xBEEF; };
    mark_si_di();
    CallResult res = r.m.call(P::Rid::fight_boxer_recover, {B::player});
    ASSERT_TRUE(res.returned);
    ASSERT_EQ(r.seq.count(), 1u);
    EXPECT_EQ(r.seq.calls[0].regs.SP, uint16_t(BP_AT - 12 - 4 - 6 - 4));
    expect_si_di_kept(res, uint16_t(BP_AT - 14), uint16_t(BP_AT - 16));
}

TYPED_TEST(FightRecovery, LowEnduranceSlowsTheSteps) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (auto [endurance, factor] : {std::pair{0x1FFF, 0x4001}, {0x2000, 0}}) {
        Recover<P> r{uint16_t(endurance), uint16_t(endurance), 0x4000, 0};
        r.m.set_ds_word(B::base0 + 0x0E, 0x3000);
        set(r.m, B::player, 0x14, 0x2000);
        r.run();
        EXPECT_EQ(r.f(0x14), factor ? int16_t(q14(0x3000, factor)) : 0x3000);
        EXPECT_EQ(r.f(0x50), int16_t(q14(0x2000, 40)));  // the previous factor
    }
}

TYPED_TEST(FightRecovery, TheTacticsRunEveryThirdStepOfLivePlay) {
    using P = TypeParam;
    using B = Boxers<P>;
    Recover<P> r(0x3000, 0x3000, 0x4000, 0);
    for (int k = 0; k < 3; k++) r.run();
    EXPECT_EQ(r.tactics.count(), 1u);
    EXPECT_EQ(r.tactics.arg(0, 0), B::player);
    set(r.m, B::player, 0x1E, 0);
    r.m.set_ds_word(P::ds::replay_flag, 1);
    for (int k = 0; k < 4; k++) r.run();
    EXPECT_EQ(r.f(0x1E), 0);
    EXPECT_EQ(r.tactics.count(), 1u);
}

TYPED_TEST(FightRecovery, ReachWordsByConditionLevel) {
    using P = TypeParam;
    Recover<P> r(0x3000, 0x3000, 0x2000, 0);
    r.m.set_ds_word(P::ds::largest_condition, 4);  // condition lerp(4, 0, 2000h) = 2
    r.m.set_ds_word(WORK0 + 0x16, 0x2000);
    r.m.set_ds_word(P::ds::head_rest_height, 10);
    r.m.set_ds_word(P::ds::reach_base_table + 4, 300), r.m.set_ds_word(P::ds::reach_right_table + 4, 200), r.m.set_ds_word(P::ds::reach_left_table + 4, 100);
    r.run();
    ASSERT_EQ(r.f(0x82), 2);
    EXPECT_EQ(r.f(0x38), 155);
    EXPECT_EQ(r.f(0x3A), 100);
    EXPECT_EQ(r.f(0x3C), 50);
}

template <class P>
struct Arm {
    using B = Boxers<P>;
    GameMachine<P> m;
    Fake& state = m.fake(P::Rid::fight_boxer_set_state);
    Fake& joint = m.fake(P::Rid::fight_boxer_pose_step);
    uint16_t slot = 0x1111;  // the slot the state change hands back (the test's own place)
    int16_t z = 0;
    Arm() {
        link_profiles(m);
        state.action = [this] { cpu_regs.AX = slot; };
        joint.action = [this] {
            m.set_ds_word(P::ds::pose_result + 4, uint16_t(z));
            cpu_regs.AX = P::ds::pose_result;
        };
        set(m, B::player, 0x26, 1), set(m, B::player, 0x32, 3), set(m, B::player, 0x50, 40);
        m.set_ds_word(P::ds::punch_table + 48 + 2, 9);       // target joint
        m.set_ds_word(P::ds::punch_table + 48 + 0x0A, 4);    // animation 4
        m.set_ds_word(P::ds::punch_table + 48 + 0x0E, 400);  // reach
        m.set_ds_word(WORK0 + 0x1A, 0x4000);
    }
    void run() { ASSERT_TRUE(m.call(P::Rid::fight_boxer_arm_step, {B::player}).returned); }
};

// The arm step's two calls into its own segment, the joint's pose step and
// the state setter, each end their block with PUSH CS and the near CALL.
TYPED_TEST(FightRecovery, TheArmStepsCallsChargePushCs) {
    using P = TypeParam;
    Arm<P> a;
    a.m.set_ds_word(P::ds::boxer_distance, 350);
    EntryCharge charge;
    std::vector<size_t> at;
    for (Fake* f : {&a.joint, &a.state}) {
        const std::function<void()> then = f->action;
        f->action = [&charge, &at, then] {
            at.push_back(charge.charges().size());
            then();
        };
    }
    a.run();
    EXPECT_EQ(blocks_before(charge, at), (std::vector<uint64_t>{5, 15}));
}

TYPED_TEST(FightRecovery, APunchPlaysByTheTargetsDistanceOverItsReach) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        int distance, z;
        uint16_t weight;
    } cases[] = {
        {350, 0, 0x4000},   // 400 of 400: full
        {750, 0, 0x4000},   // twice the reach or more: full
        {749, 0, 0x4300},   // 799 of 400, bounded
        {150, 0, 0x2000},   // 200 of 400
        {0, 30, 0x500},     // 20 of 400: the floor
        {-100, 0, 0x500},
    };
    for (const Case& c : cases) {
        Arm<P> a;
        a.m.set_ds_word(P::ds::boxer_distance, uint16_t(c.distance));
        a.z = int16_t(c.z);
        a.run();
        EXPECT_EQ(a.joint.arg(0, 0), B::opponent);
        EXPECT_EQ(a.joint.arg(0, 1), 9);
        ASSERT_EQ(a.state.count(), 1u);
        EXPECT_EQ(a.state.arg(0, 1), P::ds::punch_anims + 32);
        EXPECT_EQ(a.state.arg(0, 2), 2);
        EXPECT_EQ(a.state.arg(0, 3), 40);
        EXPECT_EQ(a.state.arg(0, 4), c.weight) << c.distance;
        EXPECT_EQ(get(a.m, B::player, 0x26), 0);
        EXPECT_EQ(get(a.m, B::player, 0x28), 1);
        EXPECT_EQ(get(a.m, B::player, 0x2E), 9999);
        EXPECT_EQ(get(a.m, B::player, 0x34), 0x1111);
        EXPECT_EQ(get(a.m, B::player, 0x30), P::ds::punch_table + 48);
    }
}

TYPED_TEST(FightRecovery, TheReachExtensionAndTheStagedPunch) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (uint16_t striking : {21, 5}) {
        Arm<P> a;
        a.m.set_ds_word(P::ds::punch_table + 48, striking);
        set(a.m, B::opponent, 0x38, 500), set(a.m, B::player, 0x38, 400);
        set(a.m, B::player, 0x3A, 70), set(a.m, B::player, 0x3C, 60);
        a.run();
        EXPECT_EQ(get(a.m, B::player, 0x3E), 130 - (striking == 21 ? 70 : 60));
    }
    Arm<P> a;
    a.m.set_ds_word(P::ds::phase_still, 1);
    set(a.m, B::player, 0x3C, 60);
    a.run();
    EXPECT_EQ(a.joint.count(), 0u);
    EXPECT_EQ(a.state.arg(0, 4), 0x4000);
    EXPECT_EQ(get(a.m, B::player, 0x3E), 0);
}

// Each call of the step and of the punch start is charged its pushes and
// CALL before it and its ADD SP (or POP CX) after: the rest frame's word,
// the rising, the tactics, the condition's interpolations, the target's
// point, the reach's quotient and the slot's state.
TYPED_TEST(FightRecovery, EachCallsPushesAndAddSpAreCharged) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* name;
        uint16_t health, saved, status, posture, hits, endurance;
        typename P::Rid callee;
    } cases[] = {
        {"a weak boxer's rest frame", 0x100, 0, 0, 1, 0, 0x3000, P::Rid::fight_boxer_set_f0},
        {"a recovered boxer's rest frame", 0x3000, 3, 0, 1, 0, 0x3000, P::Rid::fight_boxer_set_f0},
        {"the rising", 0x100, 3, 1, 3, 0, 0x3000, P::Rid::fight_boxer_start_sequence},
        {"the third step's tactics", 0x3000, 0, 0, 1, 2, 0x3000, P::Rid::fight_update_tactics},
        {"a tired boxer getting up: two regains, the slowed step", 0x3000, 0, 0, 7, 2, 0x1000,
         P::Rid::fight_update_tactics},
    };
    for (const Case& c : cases) {
        Recover<P> r(0x3000, c.endurance, c.health, 0);
        CallLog log;
        watch(r.m, log, P::Rid::fight_boxer_set_f0, "wn");
        watch(r.m, log, P::Rid::fight_boxer_start_sequence, "wwn");
        watch(r.m, log, P::Rid::fight_update_tactics, "w");
        watch(r.m, log, P::Rid::m3d_lerp_q14, "www");
        watch_products(r.m, log);
        set(r.m, B::player, 0xF0, c.saved);
        set(r.m, B::player, 0x0C, c.status);
        set(r.m, B::player, 0x16, c.posture);
        set(r.m, B::player, 0x1E, c.hits);
        CallStretches stretches(log);
        r.run();
        const std::vector<std::string> names = log.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), routine_name<P>(c.callee)), 1) << c.name;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.name;
    }
    for (const uint16_t staged : {uint16_t(0), uint16_t(1)}) {
        Arm<P> a;
        CallLog log;
        watch(a.m, log, P::Rid::fight_boxer_pose_step, "wn", [&a] {
            a.m.set_ds_word(P::ds::pose_result + 4, 0);
            cpu_regs.AX = P::ds::pose_result;
        });
        watch(a.m, log, P::Rid::m3d_div_q14, "ww");
        watch_products(a.m, log);
        log.answers[routine_name<P>(P::Rid::m3d_div_q14)] = {0x2000};
        watch(a.m, log, P::Rid::fight_boxer_set_state, "wwnwww", [&a] { cpu_regs.AX = a.slot; });
        a.m.set_ds_word(P::ds::phase_still, staged);
        a.m.set_ds_word(P::ds::boxer_distance, 150);
        CallStretches stretches(log);
        a.run();
        EXPECT_EQ(log.lines.size(), staged ? 1u : 4u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << staged;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << staged;
    }
}

TYPED_TEST(FightRecovery, ABusyBoxerOrAFullSetOfSlotsKeepsTheRequest) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (uint16_t field : {0x28, 0x40}) {
        Arm<P> a;
        set(a.m, B::player, field, 1);
        a.run();
        EXPECT_EQ(a.state.count(), 0u);
        EXPECT_EQ(get(a.m, B::player, 0x26), 1);
        EXPECT_EQ(get(a.m, B::player, 0x30), 0);
    }
    Arm<P> a;
    a.slot = 0;
    set(a.m, B::player, 0x2C, 7);
    a.run();
    EXPECT_EQ(get(a.m, B::player, 0x30), P::ds::punch_table + 48);
    EXPECT_EQ(get(a.m, B::player, 0x2C), 0);
    EXPECT_EQ(get(a.m, B::player, 0x34), 0);
    EXPECT_EQ(get(a.m, B::player, 0x26), 1);
    EXPECT_EQ(get(a.m, B::player, 0x28), 0);
    // A reach of 0 plays at full weight whatever the distance.
    Arm<P> b;
    b.m.set_ds_word(P::ds::punch_table + 48 + 0x0E, 0);
    b.m.set_ds_word(P::ds::boxer_distance, uint16_t(-100));
    b.run();
    EXPECT_EQ(b.state.arg(0, 4), 0x4000);
}

// The arm step charges each way its steps: the two flags' tests and the
// exit, the entry's index and the switches, the weight's bounds by path,
// the empty slot's exit and the height's two records, the joint's test and
// the switch's second test.
// The arm step's reads in order: the staging word (s) at each of its
// three tests; the distance (d) before the joint's z (z); the style's
// factor (w) before the reach (r); the step (t) before the animation (n)
// for the state's call; the other boxer's height (o) before the boxer's
// own (m); and the punch entry (e) loaded again from the record after
// each call and where the two ways meet, before each of its fields (j:
// the striking joint).
TYPED_TEST(FightRecovery, TheArmStepReadsInItsStepsOrder) {
    using P = TypeParam;
    using B = Boxers<P>;
    const uint16_t entry = uint16_t(P::ds::punch_table + 48);
    for (auto [still, want] : {std::pair<uint16_t, const char*>{0, "sdzwertensomejs"}, {1, "stensejs"}}) {
        Arm<P> a;
        a.m.set_ds_word(P::ds::phase_still, still);
        a.m.set_ds_word(P::ds::boxer_distance, 350);
        ReadLog log;
        a.run();
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{B::player + 0x30, 'e'},
                                {P::ds::phase_still, 's'},
                                {P::ds::boxer_distance, 'd'},
                                {P::ds::pose_result + 4, 'z'},
                                {WORK0 + 0x1A, 'w'},
                                {entry + 0x0E, 'r'},
                                {B::player + 0x50, 't'},
                                {entry + 0x0A, 'n'},
                                {entry, 'j'},
                                {B::opponent + 0x38, 'o'},
                                {B::player + 0x38, 'm'}}),
                  want)
            << still;
    }
}

TYPED_TEST(FightRecovery, TheArmStepChargesEachWayItsSteps) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* way;
        uint16_t armed, motion, still, slot, joint;
        int distance;
        std::vector<uint64_t> first, last;
    } cases[] = {
        {"a punch running", 1, 0, 0, 0x1111, 5, 350, {5, 2}, {5, 2}},
        {"a step running", 0, 1, 0, 0x1111, 5, 350, {7, 2}, {7, 2}},
        {"staged, no slot", 0, 0, 1, 0, 5, 350, {7, 9}, {1, 5}},
        {"staged, the slot's heights", 0, 0, 1, 0x1111, 5, 350, {7, 9}, {1, 18}},
        {"in reach, joint 21", 0, 0, 0, 0x1111, 21, 350, {7, 11}, {1, 24}},
        {"in reach, another joint", 0, 0, 0, 0x1111, 5, 350, {7, 11}, {1, 23}},
    };
    for (const Case& c : cases) {
        Arm<P> a;
        a.slot = c.slot;
        set(a.m, B::player, 0x28, c.armed), set(a.m, B::player, 0x40, c.motion);
        a.m.set_ds_word(P::ds::phase_still, c.still);
        a.m.set_ds_word(P::ds::punch_table + 48, c.joint);
        a.m.set_ds_word(P::ds::boxer_distance, uint16_t(c.distance));
        EntryCharge charge;
        a.run();
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 2u) << c.way;
        EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + 2), c.first) << c.way;
        EXPECT_EQ(std::vector<uint64_t>(all.end() - 2, all.end()), c.last) << c.way;
    }
    // The weight's bounds: its store and tests, the bound's MOV (and JMP).
    struct Bound {
        int distance, z;
        uint64_t charged;
    } bounds[] = {{150, 0, 5}, {749, 0, 5}, {0, 30, 6}};
    for (const Bound& b : bounds) {
        Arm<P> a;
        a.m.set_ds_word(P::ds::boxer_distance, uint16_t(b.distance));
        a.z = int16_t(b.z);
        uint64_t at = 0;
        EntryCharge charge;
        a.state.action = [&a, &at, &charge] {
            at = charge.charges().size();
            cpu_regs.AX = a.slot;
        };
        a.run();
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(at, 2u);
        EXPECT_EQ(all[at - 2], b.charged) << b.distance;  // the block before the state's 15
        EXPECT_EQ(all[at - 1], 15u) << b.distance;
    }
}

// The recovery step's first stretches: the frame, the two profiles, the
// timer, the limit's and the deficit's locals; after the stamina's product
// the quarter, its cap by path and the posture's tests; after the last
// regain the half, the health's cap and the endurance's limit by path.
TYPED_TEST(FightRecovery, TheRecoveryStepChargesItsCapsByPath) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* way;
        uint16_t limit, endurance, health, stamina, posture;
        uint64_t after_stamina, after_health;
    } cases[] = {
        {"fresh: both capped, the endurance at its limit", 0x3000, 0x3000, 0x4000, 0x3F00, 1, 15, 14},
        {"getting up tired: under every cap", 0x3000, 0x2000, 0x1000, 0, 7, 12, 12},
        {"posture 8", 0x3000, 0x2000, 0x1000, 0, 8, 14, 12},
    };
    for (const Case& c : cases) {
        Recover<P> r(c.limit, c.endurance, c.health, c.stamina);
        set(r.m, B::player, 0x16, c.posture);
        CallLog log;
        EntryCharge charge;
        std::vector<size_t> at;
        watch_products(r.m, log, &charge, &at);
        r.run();
        const std::vector<uint64_t> all = charge.charges();
        const size_t regains = c.posture == 7 || c.posture == 8 ? 2 : 1;
        ASSERT_GT(at.size(), regains) << c.way;
        EXPECT_EQ(all[0], 13u) << c.way;
        EXPECT_EQ(all[at[0]], c.after_stamina) << c.way;
        EXPECT_EQ(all[at[regains]], 2u) << c.way;  // ADD SP and the health's ADD
        EXPECT_EQ(all[at[regains] + 1], c.after_health) << c.way;
    }
}

// After the caps: the rest frame's tests by path (its call's pushes, the
// setter's own seven and the ADD SP with the JMP past the other call), the
// endurance drain with its division by the health's sign and its floor,
// and the getting-up tests as far as the first that fails.
TYPED_TEST(FightRecovery, TheRestFrameTheDrainAndTheGettingUpTestsChargeByPath) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* way;
        uint16_t endurance, health, saved, status;
        std::vector<uint64_t> want;
    } cases[] = {
        {"fresh", 0x3000, 0x4000, 0, 0, {6, 17, 2}},
        {"weak: the rest frame set", 0x2000, 0x100, 0, 0, {6, 5, 7, 2, 17, 2}},
        {"weak, the rest frame already set", 0x2000, 0x100, 3, 0, {7, 17, 2}},
        {"down and below 0: the faster drain, the floor", 0, 0xC000, 3, 1, {7, 17, 4}},
    };
    for (const Case& c : cases) {
        Recover<P> r(0x3000, c.endurance, c.health, 0);
        set(r.m, B::player, 0xF0, c.saved);
        set(r.m, B::player, 0x0C, c.status);
        CallLog log;
        EntryCharge charge;
        std::vector<size_t> at;
        watch_products(r.m, log, &charge, &at);
        r.run();
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(at.size(), 2u) << c.way;
        const size_t h = at[1] + 2;  // past the regain's ADD and the caps' block
        ASSERT_GE(all.size(), h + c.want.size()) << c.way;
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + long(h), all.begin() + long(h + c.want.size())), c.want) << c.way;
    }
}

}  // namespace
