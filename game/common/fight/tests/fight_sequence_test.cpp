// Move sequences: beginning a move (aiming turns, layers, the shuffle
// sound), stepping through a sequence to its end, skipped computer-only
// moves, the end actions of state slots, standing, and the frame step of
// the base animation with phase 8's random animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/kit/fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightBoxerBeginMove, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBoxerMoveStep, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBoxerStateCheck, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBoxerStand, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBoxerGuardStep, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightSequenceFrames, Vga, Cga, Ega, Tandy);

constexpr uint16_t MOVES = 0x6100, ANIM = 0x6200, LAYER_ANIM = 0x6208, TARGET = 0x6300;  // the test's own place

// A word as the call log shows it.
std::string hx(uint16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", w);
    return buf;
}

template <class P>
struct Seq {
    static constexpr uint16_t PLAYER = P::ds::player_boxer;
    GameMachine<P> m;
    CallLog log;
    Seq() {
        watch(m, log, P::Rid::m3d_heading_xz, "ww");
        watch(m, log, P::Rid::fight_boxer_set_state, "wwnwww");
        watch(m, log, P::Rid::fight_boxer_load_frame, "w");
        watch(m, log, P::Rid::fight_copy_boxer_f0, "w");
        watch(m, log, P::Rid::game_play_sound, "nn");
        m.poke(P::dgroup, ANIM + 4, {6, 2, 33, 0});         // 6 frames, kind 2, step 33
        m.poke(P::dgroup, LAYER_ANIM + 4, {4, 6, 20, 0});   // a layered animation
        m.set_ds_word(PLAYER + 0x14, 0x4000);
    }
    void move(int k, uint16_t anim, uint16_t flags, int16_t param = 0) {
        const uint16_t e = uint16_t(MOVES + 8 * k);
        m.set_ds_word(e, anim);
        m.set_ds_word(uint16_t(e + 2), flags);
        m.set_ds_word(uint16_t(e + 4), TARGET);
        m.set_ds_word(uint16_t(e + 6), uint16_t(param));
    }
    void begin(uint16_t start, uint16_t extra) {
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_begin_move, {PLAYER, start, extra}).returned);
    }
    void step() { ASSERT_TRUE(m.call(P::Rid::fight_boxer_move_step, {PLAYER}).returned); }
};

TYPED_TEST(FightBoxerBeginMove, AnAimingMoveTurnsOverTheAnimation) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        int16_t heading, target, param;
        int16_t turn;
    };
    // d = 700 normalises to -324, / (6 + 2) = -40; 512 and -512 stay; 450 + 100 = 550 becomes -474.
    const Case cases[] = {{-400, 300, 0, -40}, {0, 512, 0, 64}, {0, -512, 0, -64}, {0, 450, 100, -59}};
    for (const Case& c : cases) {
        Seq<P> s;
        s.move(0, ANIM, 0x0080, c.param);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        s.m.set_ds_word(PLAYER + 0x04, uint16_t(c.heading));
        s.log.answers["m3d_heading_xz"] = {uint16_t(c.target)};
        s.begin(1, 1);
        EXPECT_EQ(int16_t(s.m.ds_word(PLAYER + 0x62)), c.turn) << c.heading << " " << c.target;
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x60), uint16_t(-1));
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x4A), ANIM);
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x50), 33);
    }
}

TYPED_TEST(FightBoxerBeginMove, ReapplyingKeepsTheMoveStateAndALayerTakesASlot) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = PLAYER + 0x8C;  // the player's first slot
    Seq<P> s;
    s.move(0, P::ds::shuffle_anims[0], 0x2300);  // phase back, mirror toggle; a shuffle animation
    s.m.poke(P::dgroup, P::ds::shuffle_anims[0] + 4, {8, 1, 25, 0});
    s.m.set_ds_word(PLAYER + 0x68, MOVES);
    s.m.set_ds_dword(P::ds::control_time, 0x12345);
    s.begin(1, 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x74), 0xFFFF);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x72), 1);
    EXPECT_EQ(s.m.ds_dword(PLAYER + 0x64), 0x12345u);
    s.m.set_ds_word(PLAYER + 0x74, 7);
    s.m.set_ds_word(PLAYER + 0x60, 4);
    s.m.set_ds_dword(P::ds::control_time, 0x99);
    s.begin(0, 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x74), 7);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x72), 1);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x60), 4);
    EXPECT_EQ(s.m.ds_dword(PLAYER + 0x64), 0x12345u);
    EXPECT_EQ(s.log.count("game_play_sound(10,1)"), 2u);

    Seq<P> l;
    l.move(0, LAYER_ANIM, 0x0010);
    l.m.set_ds_word(PLAYER + 0x68, MOVES);
    l.m.set_ds_word(PLAYER + 0x4A, ANIM);
    l.log.answers[routine_name<P>(P::Rid::fight_boxer_set_state)] = {SLOT0};
    l.begin(1, 1);
    EXPECT_EQ(l.log.lines, std::vector<std::string>{routine_name<P>(P::Rid::fight_boxer_set_state) + "(" + hx(PLAYER) + ",6208,8,FFFF,4000,0010)"});
    EXPECT_EQ(l.m.ds_word(PLAYER + 0x6A), SLOT0);
    EXPECT_EQ(l.m.ds_word(PLAYER + 0x4A), ANIM);
    EXPECT_EQ(l.m.ds_word(PLAYER + 0x60), 0);
}

// Beginning a move reads the entry (e) once at the start and again after
// the aim's call for its parameter (p), which follows the heading (h); each
// flag test reads the flags' local word (f), the set-up's last one too; the
// mirror word (o) is read once for its toggle.
TYPED_TEST(FightBoxerBeginMove, EachFlagTestReadsTheLocalAndTheAimReloadsTheEntry) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t FLAGS_LOCAL = RoutineMachine::STACK_TOP - 14;  // [BP-2] under three arguments
    struct Case {
        uint16_t anim, flags;
        const char* want;
    };
    const Case cases[] = {
        {ANIM, 0x2080, "efffhepfof"},    // aim and the mirror's toggle
        {LAYER_ANIM, 0x0010, "effffff"},  // a layer: its reverse bit from the local
    };
    for (const Case& c : cases) {
        Seq<P> s;
        s.move(0, c.anim, c.flags, 100);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        s.log.answers["m3d_heading_xz"] = {uint16_t(300)};
        ReadLog log;
        s.begin(1, 0);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{PLAYER + 0x68, 'e'},
                                {FLAGS_LOCAL, 'f'},
                                {PLAYER + 0x04, 'h'},
                                {MOVES + 6, 'p'},
                                {PLAYER + 0x72, 'o'}}),
                  c.want)
            << c.flags;
    }
}

// The start and the extra are compared in their argument words where their
// tests stand: the start after the entry's words, the extra after the
// step's store, and only on the way that tests it.
TYPED_TEST(FightBoxerBeginMove, TheStartAndTheExtraAreReadAtTheirTests) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;  // the start at TOP-4, the extra at TOP-2
    struct Case {
        uint16_t anim, start;
        const char* want;
    };
    const Case cases[] = {{ANIM, 0, "efasbx"}, {ANIM, 1, "efasbx"}, {LAYER_ANIM, 0, "efas"}};
    for (const Case& c : cases) {
        Seq<P> s;
        s.move(0, c.anim, 0x0000, 100);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        std::string got;
        {
            ReadLog log;
            s.begin(c.start, 1);
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{PLAYER + 0x68, 'e'}, {MOVES + 2, 'f'}, {MOVES + 0, 'a'}, {TOP - 4, 's'},
                                {c.anim + 6, 'b'}, {TOP - 2, 'x'}});
        }
        EXPECT_EQ(got, c.want) << c.start;
    }
}

// A finished step tests its entry's flag word in memory at each test: the
// stand's and the aim's (the stand's calls keep no register for it).
TYPED_TEST(FightBoxerMoveStep, AFinishedStepReadsItsFlagsAtEachTest) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    for (uint16_t flags : {uint16_t(0x0020), uint16_t(0x00A0), uint16_t(0x0000)}) {
        Seq<P> s;
        s.m.fake(P::Rid::fight_boxer_hit_reaction).action = [] { cpu_regs.AX = 1; };
        s.move(0, ANIM, flags);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        s.m.set_ds_word(PLAYER + 0x5C, 1);
        s.m.set_ds_word(PLAYER + 0x5E, 1);  // the last move of the sequence
        const uint32_t at = cpu_linear(P::dgroup, MOVES + 2);
        ReadLog log;
        s.step();
        EXPECT_EQ(log.within(at, at + 1).size(), 2u) << flags;
    }
}

TYPED_TEST(FightBoxerMoveStep, TakesAPendingSequenceAndStepsItToItsEnd) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    Seq<P> s;
    watch(s.m, s.log, P::Rid::fight_boxer_hit_reaction, "w");
    s.move(0, ANIM, 0x0000);
    s.move(1, ANIM, 0x00A0);  // back to standing and face the target at its end
    s.m.set_ds_word(PLAYER + 0x6C, 1);
    s.m.set_ds_word(PLAYER + 0x6E, 2);
    s.m.set_ds_word(PLAYER + 0x70, MOVES);
    s.step();
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x5C), 1);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x6C), 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x5E), 2);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x68), MOVES);
    s.log.answers[routine_name<P>(P::Rid::fight_boxer_hit_reaction)] = {0, 1, 1};
    s.log.answers["m3d_heading_xz"] = {0, 0x123};
    s.step();  // not over: re-applied
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x68), MOVES);
    s.step();  // over: the next move begins
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x68), MOVES + 8);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x5E), 1);
    s.log.lines.clear();
    s.step();  // the last move is over
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x5C), 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x4A), P::ds::arena_entries);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x50), 40);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x16), 1);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x04), 0x123);
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{routine_name<P>(P::Rid::fight_boxer_hit_reaction) + "(" + hx(PLAYER) + ")", "fight_boxer_load_frame(" + hx(PLAYER) + ")",
                                                      "m3d_heading_xz(" + hx(P::ds::player_position) + ",6300)", "fight_copy_boxer_f0(" + hx(PLAYER) + ")"}));
}

// The count of moves left is lowered and tested as DEC and JG: 8000h
// (whose decrement overflows) ends the sequence like 1 does.
TYPED_TEST(FightBoxerMoveStep, TheMovesLeftCloseAsASignedDecrement) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        uint16_t left;
        bool goes_on;
    } cases[] = {{2, true}, {0x7FFF, true}, {1, false}, {0, false}, {0x8000, false}, {0xFFFF, false}};
    for (const Case& c : cases) {
        Seq<P> s;
        watch(s.m, s.log, P::Rid::fight_boxer_hit_reaction, "w");
        s.move(0, ANIM, 0x0000);
        s.move(1, ANIM, 0x0000);
        s.m.set_ds_word(PLAYER + 0x6C, 1);
        s.m.set_ds_word(PLAYER + 0x6E, 2);
        s.m.set_ds_word(PLAYER + 0x70, MOVES);
        s.step();
        s.m.set_ds_word(PLAYER + 0x5E, c.left);
        s.log.answers[routine_name<P>(P::Rid::fight_boxer_hit_reaction)] = {1};
        s.step();  // the move is over
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x5E), uint16_t(c.left - 1)) << std::hex << c.left;
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x5C), c.goes_on ? 1 : 0) << std::hex << c.left;
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x68), c.goes_on ? MOVES + 8 : MOVES) << std::hex << c.left;
    }
}

TYPED_TEST(FightBoxerMoveStep, AHumanSkipsComputerOnlyMovesInOneCall) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    Seq<P> s;  // the real end test: a computer-only move is over at once for a human
    s.move(0, ANIM, 0x1000);
    s.move(1, ANIM, 0x1020);
    s.move(2, ANIM, 0x0001, 5);
    s.m.set_ds_word(PLAYER + 0x6C, 1);
    s.m.set_ds_word(PLAYER + 0x6E, 3);
    s.m.set_ds_word(PLAYER + 0x70, MOVES);
    s.step();
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x68), MOVES + 16);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x5E), 1);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x5C), 1);
    EXPECT_EQ(s.log.count("fight_boxer_load_frame(" + hx(PLAYER) + ")"), 1u);  // the skipped move's stand still happens
}

// The count is compared in memory and decremented there (CMP, then DEC in
// place: two reads); a free slot or a count of 0 reads it once.
TYPED_TEST(FightBoxerStateCheck, TheCountIsComparedAndThenDecrementedInPlace) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = PLAYER + 0x8C;  // the player's first slot
    struct Case {
        uint16_t count;
        uint8_t free;
        size_t reads;
    } cases[] = {{2, 0, 2}, {0, 0, 1}, {2, 1, 1}};
    for (const Case& c : cases) {
        Seq<P> s;
        s.m.set_ds_word(PLAYER + 0x8A, c.count);
        s.m.poke(P::dgroup, SLOT0 + 0x12, {c.free});
        s.m.poke(P::dgroup, SLOT0 + 0x0E, {3});
        const uint32_t at = cpu_linear(P::dgroup, PLAYER + 0x8A);
        ReadLog log;
        ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_state_check, {PLAYER, SLOT0}).returned);
        EXPECT_EQ(log.within(at, at + 1).size(), c.reads) << c.count << " " << int(c.free);
    }
}

TYPED_TEST(FightBoxerStateCheck, FreesTheSlotAndRunsItsKindsEndAction) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = PLAYER + 0x8C;  // the player's first slot
    struct Case {
        int8_t kind;
        std::vector<std::string> calls;
        uint16_t armed, contact, layer;
        uint64_t charged;  // the entry's 14, the kinds' compares, the end action (a call's PUSH CS too), the exit's 4
    };
    // A missed punch's slot ends as a punch in the EGA and CGA programs, as
    // a layered move in the others.
    constexpr bool missed_as_punch = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;
    const Case missed = missed_as_punch ? Case{4, {"fight_copy_boxer_f0(" + hx(PLAYER) + ")"}, 0, 1, SLOT0, 14 + 6 + 6 + 4}
                                        : Case{4, {"fight_boxer_move_step(" + hx(PLAYER) + ")"}, 1, 1, 0, 14 + 6 + 6 + 4};
    const Case cases[] = {{2, {"fight_copy_boxer_f0(" + hx(PLAYER) + ")"}, 0, 1, SLOT0, 14 + 2 + 6 + 4},
                          {3, {}, 1, 0, SLOT0, 14 + 4 + 2 + 4},
                          missed,
                          {8, {"fight_boxer_move_step(" + hx(PLAYER) + ")"}, 1, 1, 0, 14 + 8 + 6 + 4},
                          {9, {"fight_copy_boxer_f0(" + hx(PLAYER) + ")"}, 1, 1, SLOT0, 14 + 10 + 4 + 4},
                          {6, {}, 1, 1, SLOT0, 14 + 10 + 1 + 4}};
    for (const Case& c : cases) {
        Seq<P> s;
        watch(s.m, s.log, P::Rid::fight_boxer_move_step, "w");
        s.m.set_ds_word(PLAYER + 0x8A, 2);
        s.m.set_ds_word(PLAYER + 0x28, 1);
        s.m.set_ds_word(PLAYER + 0x20, 1);
        s.m.set_ds_word(PLAYER + 0x6A, SLOT0);
        s.m.poke(P::dgroup, SLOT0 + 0x0E, {uint8_t(c.kind)});
        uint64_t before = cpu_cycles;
        ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_state_check, {PLAYER, SLOT0}).returned);
        EXPECT_EQ(cpu_cycles - before, c.charged) << int(c.kind);
        EXPECT_EQ(s.log.lines, c.calls) << int(c.kind);
        EXPECT_EQ(s.m.byte(P::dgroup, SLOT0 + 0x12), 1);
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x8A), 1);
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x28), c.armed);
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x20), c.contact);
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x6A), c.layer);
        s.log.lines.clear();
        before = cpu_cycles;
        ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_state_check, {PLAYER, SLOT0}).returned);  // already free
        EXPECT_EQ(cpu_cycles - before, 10u + 4u);
        EXPECT_TRUE(s.log.lines.empty());
        EXPECT_EQ(s.m.ds_word(PLAYER + 0x8A), 1);
    }
}

TYPED_TEST(FightBoxerStand, DropsTheSequenceAndReleasesTheLayer) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = PLAYER + 0x8C;  // the player's first slot
    Seq<P> s;
    s.m.set_ds_word(PLAYER + 0x5C, 1);
    s.m.set_ds_word(PLAYER + 0x6C, 1);
    s.m.set_ds_word(PLAYER + 0x6A, SLOT0);
    s.m.set_ds_word(PLAYER + 0x8A, 1);
    s.m.poke(P::dgroup, SLOT0 + 0x0E, {8});
    // The standing step's product: the constant's MOV and PUSH, PUSH the
    // base step and CALL before it; ADD SP and the store after.
    std::vector<size_t> at;
    EntryCharge charge;
    fight_test::watch_products(s.m, s.log, &charge, &at);
    ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_stand, {PLAYER}).returned);
    EXPECT_EQ(fight_test::around_products(charge, at), (std::vector<std::pair<uint64_t, uint64_t>>{{4, 2}}));
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x5C), 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x6C), 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x6A), 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x8A), 0);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x4A), P::ds::arena_entries);
    EXPECT_EQ(s.m.ds_word(PLAYER + 0x50), 40);
    EXPECT_EQ(s.log.lines.back(), "fight_boxer_load_frame(" + hx(PLAYER) + ")");
}

template <class P>
struct Frames {
    static constexpr uint16_t PLAYER = P::ds::player_boxer;
    GameMachine<P> m;
    CallLog log;
    Frames() {
        watch(m, log, P::Rid::fight_punch_pose, "wwwww");
        watch(m, log, P::Rid::fight_boxer_move_step, "w");
        watch(m, log, P::Rid::fight_boxer_load_frame, "w");
        watch(m, log, P::Rid::ai_random, "");
        m.set_ds_word(PLAYER + 0x4A, ANIM);
        m.poke(P::dgroup, ANIM + 7, {0x83});
        m.set_ds_word(PLAYER + 0x4C, 0x0100);
        m.set_ds_word(PLAYER + 0x4E, 0x7000);
        m.set_ds_word(PLAYER + 0x5A, 72);
        m.set_ds_word(PLAYER + 0x54, 2);
    }
    void step() { ASSERT_TRUE(m.call(P::Rid::fight_boxer_guard_step, {PLAYER}).returned); }
};

TYPED_TEST(FightBoxerGuardStep, AdvancesAFrameAndRestartsAtTheCyclesEnd) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = PLAYER + 0x8C;  // the player's first slot
    Frames<P> f;
    f.m.set_ds_word(PLAYER + 0x52, 4);
    f.m.set_ds_word(PLAYER + 0x5C, 1);
    for (int k = 0; k < 3; k++) f.step();
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"fight_punch_pose(" + hx(PLAYER) + ",0148,7000,0002,FF83)",
                                                      "fight_punch_pose(" + hx(PLAYER) + ",0190,7000,0002,FF83)",
                                                      "fight_punch_pose(" + hx(PLAYER) + ",01D8,7000,0002,FF83)"}));
    f.log.lines.clear();
    f.step();
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"fight_boxer_move_step(" + hx(PLAYER) + ")", "fight_boxer_load_frame(" + hx(PLAYER) + ")"}));
    f.log.lines.clear();
    f.m.set_ds_word(PLAYER + 0x56, 0);
    f.m.set_ds_word(PLAYER + 0x52, 1);
    f.m.set_ds_word(PLAYER + 0x6A, SLOT0);  // a layer waits: no move step
    f.step();
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"fight_boxer_load_frame(" + hx(PLAYER) + ")"});
}

// Inside a cycle the frame word is taken and the stride added, then the
// entry; the pose's arguments are read as they are pushed: the format, the
// kind, the segment.
TYPED_TEST(FightBoxerGuardStep, TheFramesArgumentsAreReadInTheirPushOrder) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    Frames<P> f;
    f.m.set_ds_word(PLAYER + 0x52, 4);
    std::string order;
    {
        ReadLog log;
        f.step();
        order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                             {{PLAYER + 0x4C, 'o'}, {PLAYER + 0x5A, 'd'}, {PLAYER + 0x4A, 'e'}, {ANIM + 7, 'f'},
                              {PLAYER + 0x54, 'k'}, {PLAYER + 0x4E, 's'}});
    }
    EXPECT_EQ(order, "odefks");
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"fight_punch_pose(" + hx(PLAYER) + ",0148,7000,0002,FF83)"});
}

// The frame index is stepped in memory and then loaded for its compare with
// the count: read twice before the count, on both ways out of the test.
TYPED_TEST(FightBoxerGuardStep, TheIndexIsReadByItsIncAndAgainForTheCompare) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    for (const uint16_t count : {uint16_t(4), uint16_t(1)}) {  // the cycle goes on, the cycle is over
        Frames<P> f;
        f.m.set_ds_word(PLAYER + 0x52, count);
        std::string order;
        {
            ReadLog log;
            f.step();
            order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0), {{PLAYER + 0x56, 'i'}, {PLAYER + 0x52, 'n'}});
        }
        EXPECT_EQ(order, "iin") << "count " << count;
        EXPECT_EQ(f.m.ds_word(PLAYER + 0x56), 1) << "count " << count;
    }
}

TYPED_TEST(FightBoxerGuardStep, Phase8DrawsItsAnimationAtTheCyclesEnd) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        uint16_t mode, random, anim;
        size_t draws;
    };
    const Case cases[] = {{0, 0, uint16_t(P::ds::phase8_anims + 56), 0}, {1, 0, uint16_t(P::ds::phase8_anims + 8), 1}, {1, 6, uint16_t(P::ds::phase8_anims + 16), 1}, {1, 2, uint16_t(P::ds::phase8_anims + 24), 1},
                          {1, 4, uint16_t(P::ds::phase8_anims + 24), 1}, {2, 0, uint16_t(P::ds::phase8_anims + 32), 1}, {2, 4, uint16_t(P::ds::phase8_anims + 40), 1}, {2, 5, uint16_t(P::ds::phase8_anims + 48), 1}};
    for (const Case& c : cases) {
        Frames<P> f;
        f.m.set_ds_word(P::ds::fight_phase, 8);
        f.m.set_ds_word(P::ds::phase8_mode, c.mode);
        f.m.set_ds_word(PLAYER + 0x52, 0);
        f.m.set_ds_word(PLAYER + 0x5C, 1);
        f.log.answers["ai_random"] = {c.random};
        f.step();
        EXPECT_EQ(f.m.ds_word(PLAYER + 0x4A), c.anim) << c.mode << " " << c.random;
        EXPECT_EQ(f.m.ds_word(PLAYER + 0x50), 150);
        EXPECT_EQ(f.log.count("ai_random()"), c.draws);
        EXPECT_EQ(f.log.lines.back(), "fight_boxer_load_frame(" + hx(PLAYER) + ")");
    }
}

// Phase 8's cycle end charges the mode's compares, each draw's division,
// the remainder's tests by path and the new entry's index, then the frame
// load and the exit.
TYPED_TEST(FightBoxerGuardStep, Phase8ChargesItsModesAndChoicesByPath) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        uint16_t mode, random;
        std::vector<uint64_t> want;
    } cases[] = {
        {0, 0, {8, 4, 2, 3, 2, 6, 3, 1, 3}},
        {1, 0, {8, 4, 2, 6, 3, 4, 6, 3, 1, 3}},
        {1, 6, {8, 4, 2, 6, 3, 6, 6, 3, 1, 3}},
        {1, 4, {8, 4, 2, 6, 3, 5, 6, 3, 1, 3}},
        {2, 4, {8, 4, 2, 8, 3, 2, 6, 3, 1, 3}},
        {5, 0, {8, 4, 2, 8, 3, 1, 3}},
    };
    for (const Case& c : cases) {
        Frames<P> f;
        f.m.set_ds_word(P::ds::fight_phase, 8);
        f.m.set_ds_word(P::ds::phase8_mode, c.mode);
        f.m.set_ds_word(PLAYER + 0x52, 0);
        f.log.answers["ai_random"] = {c.random};
        EntryCharge charge;
        f.step();
        EXPECT_EQ(charge.charges(), c.want) << c.mode << " " << c.random;
    }
}

// The move step keeps two local words, with SI and DI saved below them.
TYPED_TEST(FightBoxerMoveStep, TheMoveStepKeepsTwoLocalWords) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    Seq<P> s;
    fight_test::LowestSp sp;
    s.step();
    EXPECT_EQ(sp.seen, uint16_t(BP_AT - 4 - 4));
}

// The two local words start at 0 (the start and the adjustment); a finished
// layered move sets the adjustment, which the next move begins with.
TYPED_TEST(FightBoxerMoveStep, TheLocalsStartAtZeroAndALayeredMoveSetsTheAdjustment) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    for (const uint16_t anim : {ANIM, LAYER_ANIM}) {
        Seq<P> s;
        for (uint16_t at = uint16_t(BP_AT - 4); at < BP_AT; at += 2) s.m.poke_word(cpu_regs.SS, at, 0xEEEE);
        s.m.fake(P::Rid::fight_boxer_hit_reaction).action = [] { cpu_regs.AX = 1; };
        Fake& begin = s.m.fake(P::Rid::fight_boxer_begin_move);
        s.move(0, anim, 0x0000);
        s.move(1, ANIM, 0x0000);
        s.m.set_ds_word(PLAYER + 0x5C, 1);
        s.m.set_ds_word(PLAYER + 0x5E, 2);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        s.step();
        const uint16_t adjust = anim == LAYER_ANIM ? 1 : 0;
        ASSERT_EQ(begin.count(), 1u);
        EXPECT_EQ(begin.arg(0, 2), adjust);
        std::vector<uint16_t> locals{s.m.word(cpu_regs.SS, uint16_t(BP_AT - 2)), s.m.word(cpu_regs.SS, uint16_t(BP_AT - 4))};
        std::sort(locals.begin(), locals.end());
        EXPECT_EQ(locals, (std::vector<uint16_t>{0, adjust})) << anim;
    }
}

// Each stretch between two calls charges the CALL and the pushes of its
// arguments, and the stretch after a call with arguments its ADD SP (or
// POP CX), on every way through the five routines.
TYPED_TEST(FightBoxerMoveStep, EachStretchChargesItsPushesCallAndAddSp) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = PLAYER + 0x8C;  // the player's first slot
    enum Routine { BEGIN, STEP, STAND, GUARD, CHECK };
    struct Case {
        const char* name;
        Routine routine;
        uint16_t anim, flags, computer, running, pending, reaction, left, layer, index, phase;
        int8_t kind;
        size_t calls;
    };
    const uint16_t shuffle = P::ds::shuffle_anims[0];
    const Case cases[] = {
        {"an aimed, mirrored shuffle", BEGIN, shuffle, 0x2080, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2},
        {"a skipped computer move", BEGIN, ANIM, 0x1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"a layered move", BEGIN, LAYER_ANIM, 0x0010, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"a pending sequence", STEP, ANIM, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
        {"a move begun again", STEP, ANIM, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2},
        {"a standing, aimed last move", STEP, ANIM, 0x00A0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 4},
        {"the next move", STEP, LAYER_ANIM, 0, 0, 1, 0, 1, 3, 0, 0, 0, 0, 2},
        {"standing with a layer", STAND, ANIM, 0, 0, 0, 0, 0, 0, SLOT0, 0, 0, 0, 2},
        {"a frame of the cycle", GUARD, ANIM, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"the cycle's end in phase 8", GUARD, ANIM, 0, 0, 1, 0, 0, 0, 0, 3, 8, 0, 3},
        {"a punch slot", CHECK, ANIM, 0, 0, 0, 0, 0, 0, SLOT0, 0, 0, 2, 1},
        {"a layered move's slot", CHECK, ANIM, 0, 0, 0, 0, 0, 0, SLOT0, 0, 0, 8, 1},
        {"a reaction slot", CHECK, ANIM, 0, 0, 0, 0, 0, 0, SLOT0, 0, 0, 9, 1},
    };
    for (const Case& c : cases) {
        Seq<P> s;
        if (c.routine != BEGIN) watch(s.m, s.log, P::Rid::fight_boxer_begin_move, "wnn");
        if (c.routine != STEP) watch(s.m, s.log, P::Rid::fight_boxer_move_step, "w");
        if (c.routine != CHECK) watch(s.m, s.log, P::Rid::fight_boxer_state_check, "ww");
        watch(s.m, s.log, P::Rid::fight_boxer_hit_reaction, "w");
        watch(s.m, s.log, P::Rid::fight_punch_pose, "wwwww");
        watch(s.m, s.log, P::Rid::ai_random, "");
        fight_test::watch_products(s.m, s.log);
        s.log.answers[routine_name<P>(P::Rid::fight_boxer_hit_reaction)] = {c.reaction};
        s.move(0, c.anim, c.flags);
        s.move(1, ANIM, 0);
        s.m.poke(P::dgroup, shuffle + 4, {8, 1, 25, 0});
        s.m.set_ds_word(P::ds::computer_flags, c.computer);
        s.m.set_ds_word(P::ds::fight_phase, c.phase);
        s.m.set_ds_word(P::ds::phase8_mode, 1);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        s.m.set_ds_word(PLAYER + 0x70, MOVES);
        s.m.set_ds_word(PLAYER + 0x6E, 2);
        s.m.set_ds_word(PLAYER + 0x5C, c.running);
        s.m.set_ds_word(PLAYER + 0x6C, c.pending);
        s.m.set_ds_word(PLAYER + 0x5E, c.left);
        s.m.set_ds_word(PLAYER + 0x6A, c.layer);
        s.m.set_ds_word(PLAYER + 0x4A, ANIM);
        s.m.set_ds_word(PLAYER + 0x56, c.index);
        s.m.set_ds_word(PLAYER + 0x52, 3);
        s.m.set_ds_word(PLAYER + 0x8A, 1);
        s.m.poke(P::dgroup, SLOT0 + 0x0E, {uint8_t(c.kind)});
        CallStretches stretches(s.log);
        switch (c.routine) {
        case BEGIN: s.begin(1, 1); break;
        case STEP: s.step(); break;
        case STAND: ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_stand, {PLAYER}).returned); break;
        case GUARD: ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_guard_step, {PLAYER}).returned); break;
        case CHECK: ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_state_check, {PLAYER, SLOT0}).returned); break;
        }
        const std::vector<std::string> names = s.log.names();
        const auto products = std::count(names.begin(), names.end(), routine_name<P>(P::Rid::geo_fixmul));
        EXPECT_EQ(s.log.lines.size() - size_t(products), c.calls) << c.name;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.name;
    }
}

// The first block holds the frame's set-up, the record's loads and the
// first test; the last one the POPs of the saved registers and the frame,
// and the RETF. The start's phase tests are charged by path.
TYPED_TEST(FightSequenceFrames, EachWayInAndOutChargesTheFrame) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    enum Routine { BEGIN, STEP, STAND, GUARD };
    struct Case {
        const char* name;
        Routine routine;
        uint16_t start, flags;
        std::vector<uint64_t> first;
        uint64_t last;
    } cases[] = {
        {"a move re-applied", BEGIN, 0, 0, {12}, 5},
        {"a move begun, no phase", BEGIN, 1, 0, {12, 4}, 5},
        {"a move begun, phase back", BEGIN, 1, 0x0100, {12, 4}, 5},
        {"a move begun, phase on", BEGIN, 1, 0x0200, {12, 5}, 5},
        {"no sequence to step", STEP, 0, 0, {11, 2}, 5},
        {"a running move not over", STEP, 1, 0, {11, 3, 3, 6}, 5},
        {"standing", STAND, 0, 0, {7}, 4},
        {"the next frame", GUARD, 0, 0, {8}, 3},
    };
    for (const Case& c : cases) {
        Seq<P> s;
        s.move(0, ANIM, c.flags);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        s.m.set_ds_word(PLAYER + 0x4A, ANIM);
        s.m.set_ds_word(PLAYER + 0x52, 4);
        s.m.set_ds_word(PLAYER + 0x54, 2);
        watch(s.m, s.log, P::Rid::fight_punch_pose, "wwwww");
        if (c.routine == STEP) {
            watch(s.m, s.log, P::Rid::fight_boxer_hit_reaction, "w");
            watch(s.m, s.log, P::Rid::fight_boxer_begin_move, "wnn");
            s.m.set_ds_word(PLAYER + 0x5C, c.start);  // the move running
        }
        EntryCharge charge;
        switch (c.routine) {
        case BEGIN: s.begin(c.start, 0); break;
        case STEP: s.step(); break;
        case STAND: ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_stand, {PLAYER}).returned); break;
        case GUARD: ASSERT_TRUE(s.m.call(P::Rid::fight_boxer_guard_step, {PLAYER}).returned); break;
        }
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GT(all.size(), c.first.size()) << c.name;
        EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + long(c.first.size())), c.first) << c.name;
        EXPECT_EQ(all.back(), c.last) << c.name;
    }
}

// Beginning a move charges each step of its start by path: the aiming
// turn's two half-turn tests, its count and division, or the turn's 0;
// the mirror's toggle; a computer-only move's side and flag; the clock's
// copy; the base animation's step and the extra step's DEC.
TYPED_TEST(FightSequenceFrames, BeginningAMoveChargesEachStepByPath) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        const char* name;
        uint16_t flags, extra, mirrored;
        int16_t heading, target;
        std::vector<uint64_t> first;
    } cases[] = {
        {"a plain move", 0, 0, 0, 0, 0, {12, 4, 2, 1, 2, 2, 5, 3, 7}},
        {"with the extra step", 0, 1, 0, 0, 0, {12, 4, 2, 1, 2, 2, 5, 3, 8}},
        {"aimed past a half turn, mirrored on", 0x2080, 0, 0, -400, 300, {12, 4, 2, 5, 21, 2, 5, 2, 5, 3, 7}},
        {"aimed below a half turn, mirrored off", 0x2080, 0, 1, 400, -300, {12, 4, 2, 5, 22, 2, 4, 2, 5, 3, 7}},
        {"computer-only, the computer's boxer", 0x1000, 0, 0, 0, 0, {12, 4, 2, 1, 2, 9, 5, 3, 7}},
    };
    for (const Case& c : cases) {
        Seq<P> s;
        s.move(0, ANIM, c.flags);
        s.m.set_ds_word(PLAYER + 0x68, MOVES);
        s.m.set_ds_word(PLAYER + 0x04, uint16_t(c.heading));
        s.m.set_ds_word(PLAYER + 0x72, c.mirrored);
        s.m.set_ds_word(P::ds::computer_flags, 1);
        s.log.answers["m3d_heading_xz"] = {uint16_t(c.target)};
        EntryCharge charge;
        s.begin(1, c.extra);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GT(all.size(), c.first.size()) << c.name;
        EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + long(c.first.size())), c.first) << c.name;
    }
}

}  // namespace
