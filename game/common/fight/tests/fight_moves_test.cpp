// Boxer motion: the motion value's ramp and braking, the stance weights and
// their follow-ups, and the choice of the walk back to the mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightMoves, Vga, Cga, Ega, Tandy);

using namespace fight_test;

template <class P>
std::vector<uint16_t> ramp(uint16_t v, uint16_t command, int steps, uint16_t accel = 0x800, uint16_t brake = 0x40) {
    using B = Boxers<P>;
    GameMachine<P> m;
    set(m, B::player, 0x48, v), set(m, B::player, 0x42, accel), set(m, B::player, 0x44, brake),
        set(m, B::player, 0x46, command);
    std::vector<uint16_t> out;
    for (int k = 0; k < steps; k++) {
        m.call(P::Rid::fight_boxer_move, {B::player});
        out.push_back(get(m, B::player, 0x48));
        EXPECT_EQ(get(m, B::player, 0x40), (command >= 1 && command <= 4) ? 1 : 0);
    }
    return out;
}

// The speed (a, BP-2), the step (v, BP-4) and the moving mark (m, BP-6)
// live in the frame: each size test loads the step, a quarter and a ramp
// load the speed (the ramp then adds into the step in place), the braking
// way compares the size with the speed and steps by it, the clamp compares
// the step in place, and the record's two stores take the mark and the
// step from there.
TYPED_TEST(FightMoves, TheSpeedTheStepAndTheMarkLiveInTheFrame) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // the record, CS:IP, BP
    struct Case {
        const char* name;
        uint16_t v, command;
        const char* want;
    } cases[] = {
        {"a ramp", 0x0100, 1, "vavvvmv"},
        {"a ramp above 1000h: its quarter", 0x1800, 1, "vaavvvmv"},
        {"a ramp into the clamp", 0x1FF0, 1, "vaavvmv"},
        {"braking below 1000h", 0x0800, 0, "vvavavavvvmv"},
        {"braking to a stop", 0x0008, 0, "vvavavvmv"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        set(m, B::player, 0x48, c.v), set(m, B::player, 0x42, 0x100), set(m, B::player, 0x44, 0x100),
            set(m, B::player, 0x46, c.command);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_move, {B::player}).returned) << c.name;
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{BP - 2, 'a'}, {BP - 4, 'v'}, {BP - 6, 'm'}});
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TYPED_TEST(FightMoves, AHeldCommandRampsUpToTheLimit) {
    using P = TypeParam;
    EXPECT_EQ(ramp<P>(0, 1, 9),
              (std::vector<uint16_t>{0x800, 0x1000, 0x1800, 0x1A00, 0x1C00, 0x1E00, 0x2000, 0x2000, 0x2000}));
    EXPECT_EQ(ramp<P>(0, 4, 4), (std::vector<uint16_t>{0xF800, 0xF000, 0xE800, 0xE600}));
    EXPECT_EQ(ramp<P>(0x1001, 2, 1), (std::vector<uint16_t>{0x1201}));
}

// A command's way: the request's compares up to its own (two for each
// code before it), the quarter above 1000h, and the clamp's third compare
// and store below E000h.
TYPED_TEST(FightMoves, ACommandChargesItsComparesTheQuarterAndTheClamp) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t v, command, want;
        uint64_t charged;
    } cases[] = {{0x0000, 1, 0x0800, 33}, {0x1001, 2, 0x1201, 40}, {0x0000, 4, 0xF800, 39},
                 {0xE600, 3, 0xE400, 43}, {0xE100, 4, 0xE000, 46}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        set(m, B::player, 0x48, c.v), set(m, B::player, 0x42, 0x800), set(m, B::player, 0x44, 0x40),
            set(m, B::player, 0x46, c.command);
        const uint64_t before = cpu_cycles;
        m.call(P::Rid::fight_boxer_move, {B::player});
        EXPECT_EQ(cpu_cycles - before, c.charged) << std::hex << c.v << " " << c.command;
        EXPECT_EQ(get(m, B::player, 0x48), c.want) << std::hex << c.v << " " << c.command;
    }
}

TYPED_TEST(FightMoves, WithoutACommandTheMotionBrakes) {
    using P = TypeParam;
    using B = Boxers<P>;
    // charged: the instructions of the way through the 296 bytes: each size
    // test's NEG for a negative word, each quarter's IDIV, the hold's and
    // the start request's tests as far as they go.
    struct Case {
        uint16_t v, punch, seq, want;
        uint64_t charged;
    } cases[] = {
        {0x0000, 0, 0, 0x0000, 58},  // stays 0
        {0x000F, 0, 0, 0x0000, 58},  // smaller than a quarter of the braking: 0
        {0x0FFF, 0, 0, 0x0FEF, 62},  // below 1000h: a quarter (10h)
        {0x1000, 0, 0, 0x1000 - 0x40, 61},  // exactly 1000h: the whole braking value
        {0x1000, 1, 0, 0x0800, 61},  // a punch requested: the acceleration brakes
        {0xE800, 0, 1, 0xF000, 71},  // a sequence, negative side
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        set(m, B::player, 0x48, c.v), set(m, B::player, 0x42, 0x800), set(m, B::player, 0x44, 0x40);
        set(m, B::player, 0x26, c.punch), set(m, B::player, 0x6C, c.seq), set(m, B::player, 0x40, 1);
        const uint64_t before = cpu_cycles;
        m.call(P::Rid::fight_boxer_move, {B::player});
        EXPECT_EQ(cpu_cycles - before, c.charged) << std::hex << c.v;
        EXPECT_EQ(get(m, B::player, 0x48), c.want) << std::hex << c.v;
        EXPECT_EQ(get(m, B::player, 0x40), 0);
    }
}

template <class P>
struct Stance {
    using B = Boxers<P>;
    GameMachine<P> m;
    Fake& state = m.fake(P::Rid::fight_boxer_set_state);
    uint16_t slot = 0x1234;
    explicit Stance(uint16_t rate = 0x600) {
        state.action = [this] { cpu_regs.AX = slot; };
        set(m, B::player, 0x88, rate);
        set(m, B::player, 0x50, 40);
        m.set_ds_word(P::ds::boxer_distance, 500);
    }
    void step() { ASSERT_TRUE(m.call(P::Rid::fight_boxer_stance_step, {B::player, B::opponent}).returned); }
};

// The step's charges look at the running move and the contact word through
// the peek: each is read once, by its own CMP.
TYPED_TEST(FightMoves, TheStanceStepReadsTheMoveAndTheContactOnceEach) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t running;
        size_t move_reads, contact_reads;
    } cases[] = {{1, 1, 0}, {0, 1, 1}};
    for (const Case& c : cases) {
        Stance<P> s;
        s.m.set_ds_word(P::ds::boxer_distance, 300);
        set(s.m, B::player, 0x24, 1);
        set(s.m, B::player, 0x5C, c.running);
        const uint32_t move = cpu_linear(P::dgroup, B::player + 0x5C), contact = cpu_linear(P::dgroup, B::player + 0x20);
        ReadLog log;
        s.step();
        EXPECT_EQ(log.within(move, move + 1).size(), c.move_reads) << c.running;
        EXPECT_EQ(log.within(contact, contact + 1).size(), c.contact_reads) << c.running;
    }
}

// The stance step reads each word on the ways that use it: the record (r)
// and its rate (w), state (s) and request (q) first, the rate and state
// kept in their locals (R, S); the other record (o) and the lean limit's
// local (L) only for a request, the record loaded back after the other's
// test; the side (a) and depth (b) weights at each CMP and again at the
// SUB or ADD that steps them, the rate again for a step after its bound;
// then the state's local for its store and tests, and the layer index's
// local (K) at its test and for the call, the record again for the mark.
TYPED_TEST(FightMoves, TheStanceStepReadsEachWordOnItsOwnWays) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP, BP = TOP - 4 - 4 - 2;
    struct Case {
        const char* way;
        uint16_t request, side, depth;
        const char* want;
    } cases[] = {
        {"relaxing", 0, 0xF000, 0x1000, "rwsqRaaabbS"},
        {"another request", 7, 0, 0, "rwsqorqS"},
        {"coming up", 1, 0, 0x1000, "rwsqorqRbbS"},
        {"leaning out", 2, 0, 0, "rwsqorqLRaRaS"},
        {"leant in full", 4, 0xD400, 0, "rwsqorqLRaSKKr"},
    };
    for (const Case& c : cases) {
        Stance<P> s;
        set(s.m, B::player, 0x24, c.request);
        set(s.m, B::player, 0x84, c.side), set(s.m, B::player, 0x86, c.depth);
        std::string got;
        {
            ReadLog log;
            s.step();
            const uint16_t rec = B::player;
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{TOP - 4, 'r'}, {TOP - 2, 'o'}, {rec + 0x88, 'w'}, {rec + 0x22, 's'},
                                {rec + 0x24, 'q'}, {rec + 0x84, 'a'}, {rec + 0x86, 'b'}, {BP - 2, 'L'},
                                {BP - 4, 'S'}, {BP - 6, 'K'}, {BP - 8, 'R'}});
        }
        EXPECT_EQ(got, c.want) << c.way;
    }
}

// The stance step's call of the state setter, in its own segment, runs
// PUSH CS and a near CALL at the end of the block of its pushes.
TYPED_TEST(FightMoves, TheStanceStepsStateCallChargesPushCs) {
    using P = TypeParam;
    using B = Boxers<P>;
    Stance<P> s;
    s.m.set_ds_word(P::ds::boxer_distance, 300);
    set(s.m, B::player, 0x24, 1);
    set(s.m, B::player, 0x86, 0x600);
    EntryCharge charge;
    std::vector<size_t> at;
    s.state.action = [&s, &charge, &at] {
        at.push_back(charge.charges().size());
        cpu_regs.AX = s.slot;
    };
    s.step();
    EXPECT_EQ(blocks_before(charge, at), std::vector<uint64_t>{15});
}

// The motion ramp keeps three local words below its BP.
TYPED_TEST(FightMoves, TheMotionRampKeepsThreeLocalWords) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    GameMachine<P> m;
    set(m, B::player, 0x42, 0x800), set(m, B::player, 0x46, 1);
    LowestSp sp;
    ASSERT_TRUE(m.call(P::Rid::fight_boxer_move, {B::player}).returned);
    EXPECT_EQ(sp.seen, uint16_t(BP_AT - 6));
}

TYPED_TEST(FightMoves, ASideShiftClimbsToItsLimitThenStartsItsFollowUp) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (uint16_t punching : {0, 1}) {
        Stance<P> s(0x700);
        set(s.m, B::opponent, 0x28, punching);
        set(s.m, B::player, 0x24, 2);
        uint16_t lim = punching ? 0x4000 : 0x3000;
        int steps = 0;
        while (get(s.m, B::player, 0x22) == 0 && steps < 20) s.step(), steps++;
        uint16_t side = get(s.m, B::player, 0x84);
        EXPECT_GE(side, lim - 0x700);
        EXPECT_LT(side, lim);
        EXPECT_EQ(get(s.m, B::player, 0x22), 2);
        ASSERT_EQ(s.state.count(), 1u);
        EXPECT_EQ(s.state.arg(0, 1), P::ds::contact_anims + 8 * 8);
        EXPECT_EQ(s.state.arg(0, 2), 3);
        EXPECT_EQ(s.state.arg(0, 3), 40);
        EXPECT_EQ(s.state.arg(0, 4), 0x4000);
        EXPECT_EQ(get(s.m, B::player, 0xF2), 10);
        EXPECT_EQ(get(s.m, B::player, 0x20), 1);
        // The request held: both weights relax by half the rate, the code stays.
        s.step();
        EXPECT_EQ(get(s.m, B::player, 0x84), side - 0x380);
        EXPECT_EQ(get(s.m, B::player, 0x22), 2);
        EXPECT_EQ(s.state.count(), 1u);
    }
}

TYPED_TEST(FightMoves, StanceOneFollowUpDependsOnDistance) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t distance;
        uint16_t followup, code;
    } cases[] = {{280, 0, 0x77}, {281, 1, 8}, {420, 1, 8}, {421, 6, 12}};
    for (const Case& c : cases) {
        Stance<P> s;
        s.m.set_ds_word(P::ds::boxer_distance, c.distance);
        set(s.m, B::player, 0x24, 1);
        set(s.m, B::player, 0x86, 0x600);  // at or below the rate: 0 and state 1 at once
        set(s.m, B::player, 0xF2, 0x77);
        s.step();
        EXPECT_EQ(get(s.m, B::player, 0x86), 0);
        EXPECT_EQ(get(s.m, B::player, 0x22), 1);
        EXPECT_EQ(get(s.m, B::player, 0xF2), c.code) << c.distance;
        EXPECT_EQ(s.state.count(), c.followup ? 1u : 0u) << c.distance;
        if (c.followup) {
            EXPECT_EQ(s.state.arg(0, 1), P::ds::contact_anims + 8 * c.followup);
        }
    }
}

TYPED_TEST(FightMoves, NoSlotLeavesTheFollowUpToTheNextStep) {
    using P = TypeParam;
    using B = Boxers<P>;
    Stance<P> s;
    s.slot = 0;
    set(s.m, B::player, 0x24, 3);
    set(s.m, B::player, 0x86, 0x3C00);
    s.step();
    EXPECT_EQ(get(s.m, B::player, 0x22), 3);
    EXPECT_EQ(get(s.m, B::player, 0x20), 0);
    EXPECT_EQ(get(s.m, B::player, 0xF2), 10);
    s.slot = 0x1234;
    s.step();
    EXPECT_EQ(s.state.count(), 2u);
    EXPECT_EQ(s.state.arg(1, 1), P::ds::contact_anims + 8 * 5);
    EXPECT_EQ(get(s.m, B::player, 0x20), 1);
}

TYPED_TEST(FightMoves, TheStanceCodeIsKeptInAMoveAndEverythingInAStagedPhase) {
    using P = TypeParam;
    using B = Boxers<P>;
    Stance<P> s;
    set(s.m, B::player, 0x24, 4);
    set(s.m, B::player, 0x5C, 1);
    set(s.m, B::player, 0x22, 3);
    s.step();
    EXPECT_EQ(get(s.m, B::player, 0x84), uint16_t(-0x600));
    EXPECT_EQ(get(s.m, B::player, 0x22), 3);
    set(s.m, B::player, 0x5C, 0);
    s.m.set_ds_word(P::ds::action_halted, 1);
    s.step();
    EXPECT_EQ(get(s.m, B::player, 0x84), uint16_t(-0xC00));
    EXPECT_EQ(get(s.m, B::player, 0x22), 3);
    s.m.set_ds_word(P::ds::phase_still, 1);
    s.step();
    EXPECT_EQ(s.m.writes(), ByteRanges{});
    EXPECT_EQ(s.state.count(), 0u);
}

// Every way out of the stance step: the frame and the still flag's test
// charged first, and the exit's jump and epilogue (or the epilogue alone
// after the follow-up's call or the layer's test) last.
TYPED_TEST(FightMoves, EveryWayOutOfTheStanceStepIsCharged) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* name;
        uint16_t still, halted, command, weight, distance;
        uint64_t last;
    };
    const Case cases[] = {
        {"still", 1, 0, 1, 0x600, 500, 4},
        {"halted", 0, 1, 1, 0x600, 500, 4},
        {"no stance reached", 0, 0, 1, 0x3000, 500, 4},
        {"reached, no follow-up", 0, 0, 1, 0x600, 280, 3},
        {"reached, a follow-up", 0, 0, 1, 0x600, 500, 3},
    };
    for (const Case& c : cases) {
        Stance<P> s;
        s.m.set_ds_word(P::ds::phase_still, c.still);
        s.m.set_ds_word(P::ds::action_halted, c.halted);
        s.m.set_ds_word(P::ds::boxer_distance, c.distance);
        set(s.m, B::player, 0x24, c.command);
        set(s.m, B::player, 0x86, c.weight);
        EntryCharge charge;
        s.step();
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), 2u) << c.name;
        EXPECT_EQ(charges.front(), 5u) << c.name;
        EXPECT_EQ(charges.back(), c.last) << c.name;
    }
}

// Every path through the stance step is charged its steps: the loads kept
// in their locals, the held stance's relaxing, the request's compares and
// its weight's bounds, the halt's tests, the state's store and the
// follow-up's choice.
TYPED_TEST(FightMoves, EachPathOfTheStanceStepChargesItsSteps) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* name;
        uint16_t state, command, side, depth, armed, moving;
        std::vector<uint64_t> want;
        uint16_t slot = 0x1234;
    } cases[] = {
        {"held: the side relaxes, the follow-up again", 2, 2, 0x1000, 0, 0, 0, {5, 7, 12, 4, 4, 2, 8, 2, 15, 3, 2, 3}},
        {"held in a move", 2, 2, 0xF000, 0x1000, 0, 1, {5, 7, 4 + 8 + 4 + 1, 2, 4}},
        {"request 4: the side moves", 0, 4, 0, 0, 0, 0, {5, 7, 14, 9, 4, 4, 2, 4}},
        {"request 1 reached far off", 0, 1, 0, 0x600, 0, 0, {5, 7, 8, 6, 4, 4, 2, 9, 2, 15, 3, 2, 3}},
        {"request 2 at the armed limit", 0, 2, 0x3A00, 0, 1, 0, {5, 7, 11, 6, 4, 4, 2, 8, 2, 15, 3, 2, 3}},
        {"no request", 1, 0, 0, 0, 0, 0, {5, 7, 15, 1, 4, 4, 2, 4}},
        {"request 1 reached far off, no slot", 0, 1, 0, 0x600, 0, 0, {5, 7, 8, 6, 4, 4, 2, 9, 2, 15, 3, 3}, 0},
    };
    for (const Case& c : cases) {
        Stance<P> s;
        s.slot = c.slot;
        set(s.m, B::player, 0x22, c.state), set(s.m, B::player, 0x24, c.command);
        set(s.m, B::player, 0x84, c.side), set(s.m, B::player, 0x86, c.depth);
        set(s.m, B::player, 0x5C, c.moving);
        set(s.m, B::opponent, 0x28, c.armed);
        EntryCharge charge;
        s.step();
        EXPECT_EQ(charge.charges(), c.want) << c.name;
    }
}

// The walk to the mark: the status test, each call's pushes and CALL, and
// the way out for a boxer who is down.
TYPED_TEST(FightMoves, TheWalkToTheMarkChargesEveryStretch) {
    using P = TypeParam;
    using B = Boxers<P>;
    // The side's test and store (and the player's JMP), the table's choice
    // by side, the difference's size and test, the far turn's JMP past the
    // other call.
    struct Case {
        uint16_t record, down;
        int angle;
        std::vector<uint64_t> want;
    } cases[] = {
        {B::player, 1, 0, {7, 3, 4}},
        {B::opponent, 1, 0, {6, 3, 4}},
        {B::player, 0, 0, {7, 3, 8, 5, 16, 4}},
        {B::opponent, 0, 0, {6, 3, 8, 5, 15, 4}},
        {B::player, 0, 300, {7, 3, 8, 5, 16, 5}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const int angle = c.angle;
        m.fake(P::Rid::m3d_heading_xz).action = [angle] { cpu_regs.AX = uint16_t(angle); };
        m.fake(P::Rid::fight_boxer_start_sequence);
        set(m, c.record, 0x0C, c.down);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_go_to_mark, {c.record}).returned);
        EXPECT_EQ(charge.charges(), c.want) << c.record << " " << c.down << " " << c.angle;
    }
}

TYPED_TEST(FightMoves, TheWalkBackTakesTwoStepsPastAQuarterTurnByPlainDifference) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t record;
        int heading, angle;
        uint16_t table, entries;
    } cases[] = {
        {B::player, 500, -500, P::ds::turn_back_player, 2},   // 1000 apart, though close as directions
        {B::player, 100, -156, P::ds::walk_back_player, 3},   // exactly 256
        {B::player, 100, -157, P::ds::turn_back_player, 2},
        {B::opponent, 0, 10, P::ds::walk_back_opponent, 3},
        {B::opponent, 0, 300, P::ds::turn_back_opponent, 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& heading = m.fake(P::Rid::m3d_heading_xz);
        int angle = c.angle;
        heading.action = [angle] { cpu_regs.AX = uint16_t(angle); };
        set(m, c.record, 0x04, uint16_t(c.heading));
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_go_to_mark, {c.record}).returned);
        EXPECT_EQ(heading.arg(0, 0), c.record + 6);
        EXPECT_EQ(heading.arg(0, 1), c.record == B::player ? P::ds::start_positions : P::ds::start_positions + 6);
        EXPECT_EQ(get(m, c.record, 0x70), c.table) << c.heading << " " << c.angle;
        EXPECT_EQ(get(m, c.record, 0x6E), c.entries);
    }
    GameMachine<P> m;
    set(m, B::player, 0x0C, 1);
    Fake& heading = m.fake(P::Rid::m3d_heading_xz);
    m.call(P::Rid::fight_boxer_go_to_mark, {B::player});
    EXPECT_EQ(heading.count(), 0u);
    EXPECT_EQ(get(m, B::player, 0x6C), 0);
}

// The stance step's four local words and the walk to the mark's two lie
// between BP and the calls they make.
TYPED_TEST(FightMoves, TheStanceStepAndTheWalkToTheMarkBuildTheirLocals) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    {
        Stance<P> s;
        s.m.set_ds_word(P::ds::boxer_distance, 300);
        set(s.m, B::player, 0x24, 1);
        set(s.m, B::player, 0x86, 0x600);
        s.step();
        ASSERT_EQ(s.state.count(), 1u);
        // Two arguments and the return address, BP, 8 bytes, six arguments, the return.
        EXPECT_EQ(s.state.calls[0].regs.SP, uint16_t(TOP - 4 - 4 - 2 - 8 - 12 - 4));
    }
    {
        GameMachine<P> m;
        Fake& heading = m.fake(P::Rid::m3d_heading_xz);
        heading.action = [] { cpu_regs.AX = 0; };
        m.fake(P::Rid::fight_boxer_start_sequence);
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_go_to_mark, {B::player}).returned);
        ASSERT_EQ(heading.count(), 1u);
        // One argument and the return address, BP, 4 bytes, two arguments, the return.
        EXPECT_EQ(heading.calls[0].regs.SP, uint16_t(TOP - 2 - 4 - 2 - 4 - 4 - 4));
    }
}

// The walk to the mark keeps the side and the difference in its two frame
// words and reads them back at their tests; the record comes from its
// argument word at its compare, into BX, after the heading's call and at
// its push.
TYPED_TEST(FightMoves, TheWalkToTheMarkReadsItsLocalsAndItsRecordAtEachStep) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;  // the record at TOP-2; BP = TOP-8
    for (auto [down, order] : {std::pair<uint16_t, const char*>{0, "rrtsrhdsr"}, {1, "rrt"}}) {
        GameMachine<P> m;
        m.fake(P::Rid::m3d_heading_xz).action = [] { cpu_regs.AX = 40; };
        m.fake(P::Rid::fight_boxer_start_sequence);
        set(m, B::opponent, 0x0C, down);
        set(m, B::opponent, 0x04, 100);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_go_to_mark, {B::opponent}).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{TOP - 2, 'r'}, {TOP - 10, 's'}, {TOP - 12, 'd'}, {B::opponent + 0x04, 'h'},
                                {B::opponent + 0x0C, 't'}});
        }
        EXPECT_EQ(got, order) << down;
        EXPECT_EQ(m.word(P::dgroup, TOP - 10), 1) << down;  // the opponent's side
        if (down == 0) {
            EXPECT_EQ(m.word(P::dgroup, TOP - 12), 60);  // 100 - 40
        }
    }
}

}  // namespace
