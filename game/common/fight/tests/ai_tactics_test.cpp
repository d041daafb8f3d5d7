// The computer's tactics: who is left alone, the other boxer down, the lead
// and the advantage, the round's last minute, the one random draw and the
// pressed test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <type_traits>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(AiTactics, Vga, Cga, Ega, Tandy);

using namespace fight_test;

size_t g_reads_at_clear = 0;

// The counter's 0 is stored before any test: the replay flag is read after
// it, also when the replay ends the call there.
TYPED_TEST(AiTactics, TheCounterIsClearedBeforeTheReplayFlagIsRead) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (const uint16_t replay : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        link_profiles(m);
        m.set_ds_word(P::ds::replay_flag, replay);  // computer flags 0: the call ends at the tests
        set(m, B::opponent, 0x1E, 3);
        g_reads_at_clear = ~size_t(0);
        std::vector<ReadSeen> reads;
        {
            ReadLog log;
            WriteWatch watch(RoutineMachine::lin(P::dgroup, uint16_t(B::opponent + 0x1E)),
                             [](uint32_t, uint16_t) { g_reads_at_clear = read_log_detail::seen.size(); });
            ASSERT_TRUE(m.call(P::Rid::fight_update_tactics, {B::opponent}).returned);
            reads = log.all();
        }
        ASSERT_LE(g_reads_at_clear, reads.size()) << "the counter is stored";
        const ReadSeen flag{RoutineMachine::lin(P::dgroup, P::ds::replay_flag), 2};
        const std::vector<ReadSeen> before(reads.begin(), reads.begin() + std::ptrdiff_t(g_reads_at_clear));
        const std::vector<ReadSeen> after(reads.begin() + std::ptrdiff_t(g_reads_at_clear), reads.end());
        EXPECT_EQ(std::count(before.begin(), before.end(), flag), 0) << replay;
        EXPECT_EQ(std::count(after.begin(), after.end(), flag), 1) << replay;
        EXPECT_EQ(get(m, B::opponent, 0x1E), 0) << replay;
    }
}

// The opponent (boxer 1) computer-driven, with a base profile of round
// values and a working profile to rewrite.
template <class P>
struct Tactics {
    using B = Boxers<P>;
    GameMachine<P> m;
    Draws draws;
    Fake& heading = m.fake(P::Rid::m3d_heading_xz);
    int calls = 0;
    uint16_t angles[2] = {0, 0};
    std::vector<uint64_t> at;  // the clock at each heading
    Tactics() {
        link_profiles(m);
        draws.install(m);
        heading.action = [this] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = angles[calls++ % 2];
        };
        m.set_ds_word(P::ds::computer_flags + 2, 1);
        m.set_ds_word(P::ds::boxer_distance, 800);
        const std::pair<uint16_t, uint16_t> base[] = {{0x00, 0x2000}, {0x02, 0x0800}, {0x04, 0x1800}, {0x0A, 0x0300},
                                                      {0x0C, 600},    {0x1E, 0x0400}, {0x22, 0x1000}, {0x28, 0x0800}};
        for (auto [f, v] : base) m.set_ds_word(uint16_t(B::base1 + f), v);
        for (uint16_t f = 0; f < 102; f += 2) m.set_ds_word(uint16_t(WORK1 + f), 0xEEEE);
        set(m, B::opponent, 0x0E, 0x4000), set(m, B::opponent, 0x10, 0x4000);
        set(m, B::player, 0x0E, 0x4000), set(m, B::player, 0x10, 0x4000);
        set(m, B::opponent, 0x1E, 3);
        m.set_ds_dword(P::ds::round_time_limit, 180000);
        m.set_ds_dword(P::ds::fight_clock, 10000);
    }
    void run(std::initializer_list<uint16_t> script) {
        draws.next = script;
        ASSERT_TRUE(m.call(P::Rid::fight_update_tactics, {B::opponent}).returned);
        EXPECT_TRUE(draws.next.empty());
    }
    uint16_t w(uint16_t f) { return m.ds_word(uint16_t(WORK1 + f)); }
};

TYPED_TEST(AiTactics, APlayersBoxerOrAReplayOnlyClearsTheCounter) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (int replay : {0, 1}) {
        Tactics<P> t;
        if (replay) t.m.set_ds_word(P::ds::replay_flag, 1);
        else t.m.set_ds_word(P::ds::computer_flags + 2, 0);
        t.run({});
        EXPECT_EQ(get(t.m, B::opponent, 0x1E), 0);
        EXPECT_EQ(t.m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, B::opponent + 0x1E), 1}}));
    }
}

TYPED_TEST(AiTactics, TheOtherBoxerDown) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (auto [distance, button, w1e] : {std::tuple{400, 0, 0x4000}, {501, 0x600, 0x500}}) {
        Tactics<P> t;
        set(t.m, B::player, 0x0C, 1);
        t.m.set_ds_word(P::ds::boxer_distance, uint16_t(distance));
        t.run({});
        EXPECT_EQ(t.w(0x0C), 900);
        EXPECT_EQ(t.w(0x0A), button);
        EXPECT_EQ(t.w(0x1E), w1e);
        EXPECT_EQ(t.w(0x00), 0);
        EXPECT_EQ(t.w(0x02), 0x0800);
        EXPECT_EQ(t.w(0x04), 0x1800);
        EXPECT_EQ(t.w(0x28), 0xEEEE);
    }
}

// The distance (d) is compared in memory at each of its tests: the down
// way's with 500, then both ways' with 750; the lead takes this boxer's
// health (h) before the other's (H), the advantage its stamina (s) before
// the other's (S), and the attack's product this boxer's stamina again.
TYPED_TEST(AiTactics, TheDistanceIsReadAtEachTestAndTheDifferencesInTheirOrder) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (auto [down, want] : {std::pair{0, "hHsSsd"}, {1, "dd"}}) {
        Tactics<P> t;
        set(t.m, B::player, 0x0C, uint16_t(down));
        std::string got;
        {
            ReadLog log;
            t.run(down ? std::initializer_list<uint16_t>{} : std::initializer_list<uint16_t>{0x3FFF});
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{P::ds::boxer_distance, 'd'}, {B::opponent + 0x10, 'h'}, {B::player + 0x10, 'H'},
                                {B::opponent + 0x0E, 's'}, {B::player + 0x0E, 'S'}});
        }
        EXPECT_EQ(got, want) << down;
    }
}

TYPED_TEST(AiTactics, TheLeadAndTheAdvantage) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t my_health, their_health, my_stamina, draw;
        uint16_t button, attack, distance;
    } cases[] = {
        {0x4000, 0x3000, 0x4000, 0x3FFF, 0, q14(q14(0x2000, 0x5000), 0x4000), q14(600, 0x3000)},
        {0x4000, 0x2FFF, 0x4000, 0x3FFF, q14(0x1000, 0x1001), q14(q14(0x2000, 0x5001), 0x4000), q14(600, 0x2FFF)},
        // Advantage +4000h: distance 0, then the floor of 280.
        {0x4000, 0x0000, 0x4000, 0x3FFF, q14(0x1000, 0x4000), q14(q14(0x2000, 0x8000), 0x4000), 280},
        // Advantage -4000h: no attack at all.
        {0x0000, 0x4000, 0x4000, 0x3FFF, 0, 0, q14(600, 0x8000)},
        // The draw below a quarter of word +28 adds 1000h.
        {0x4000, 0x4000, 0x4000, 0x01FF, 0, q14(q14(0x2000, 0x5000), 0x4000), q14(600, 0x3000)},
    };
    for (const Case& c : cases) {
        Tactics<P> t;
        set(t.m, B::opponent, 0x10, c.my_health), set(t.m, B::player, 0x10, c.their_health);
        set(t.m, B::opponent, 0x0E, c.my_stamina);
        t.run({c.draw});
        EXPECT_EQ(t.w(0x0A), c.button) << c.my_health << " " << c.their_health;
        EXPECT_EQ(t.w(0x00), c.attack) << c.my_health << " " << c.their_health;
        EXPECT_EQ(t.w(0x0C), c.distance) << c.my_health << " " << c.their_health;
        EXPECT_EQ(t.w(0x1E), 0x0400);
        EXPECT_EQ(t.w(0x28), 0x0800);
    }
}

// A draw equal to a quarter of word +28 (200h): the CGA and Tandy programs
// add the 1000h then, the MCGA/VGA and EGA programs only below it.
TYPED_TEST(AiTactics, ADrawEqualToAQuarterOfWordTwentyEight) {
    using P = TypeParam;
    constexpr bool takes_equal = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    Tactics<P> t;
    t.run({0x0200});
    const uint16_t a = takes_equal ? 0x1000 : 0;
    EXPECT_EQ(t.w(0x00), q14(q14(0x2000, uint16_t(0x4000 + a)), 0x4000));
    EXPECT_EQ(t.w(0x0C), q14(600, uint16_t(0x4000 - a)));
}

TYPED_TEST(AiTactics, WordTwentyEightRisesInTheRoundsLastMinute) {
    using P = TypeParam;
    struct Case {
        uint32_t clock;
        uint16_t want;
    } cases[] = {{120000, 0x0800}, {119000, 0x0800}, {150000, q14(0x0800, 0x5000)}, {180000, q14(0x0800, 0x6000)}};
    for (const Case& c : cases) {
        Tactics<P> t;
        t.m.set_ds_dword(P::ds::fight_clock, c.clock);
        t.run({0x3FFF});
        EXPECT_EQ(t.w(0x28), c.want) << c.clock;
    }
}

TYPED_TEST(AiTactics, PressedTowardTheRopesItStepsAside) {
    using P = TypeParam;
    using B = Boxers<P>;
    // R at x = 1000, O at x = 600, 400 apart: q = B+1E.
    for (int d : {10, -10, 0x250}) {
        Tactics<P> t;
        t.m.set_ds_word(P::ds::boxer_distance, 400);
        set(t.m, B::opponent, 0x06, 1000), set(t.m, B::player, 0x06, 600);
        t.angles[0] = uint16_t(0x100 + d), t.angles[1] = 0x100;
        t.run({0x3FFF});
        EXPECT_EQ(t.heading.arg(0, 0), B::opponent + 6);
        EXPECT_EQ(t.heading.arg(0, 1), P::ds::draw3d_portrait_camera);
        EXPECT_EQ(t.heading.arg(1, 1), B::player + 6);
        ASSERT_EQ(t.at.size(), 2u);
        EXPECT_GT(t.at[1], t.at[0]) << "the first angle's store and the second call's pushes";
        EXPECT_EQ(t.w(0x02), 0x0800 + 0x0400);
        // d above 200h wraps to the negative side.
        bool negative = d < 0 || d > 0x200;
        EXPECT_EQ(t.w(0x04), negative ? 0x2000 - 0x0400 : 0x2000 + 0x0400) << d;
    }
    // At 750 the test is skipped; an inner boxer is not pressed.
    for (auto [distance, x] : {std::pair{750, 1000}, {400, 500}}) {
        Tactics<P> t;
        t.m.set_ds_word(P::ds::boxer_distance, uint16_t(distance));
        set(t.m, B::opponent, 0x06, uint16_t(x)), set(t.m, B::player, 0x06, 100);
        t.run({0x3FFF});
        EXPECT_EQ(t.heading.count(), 0u);
        EXPECT_EQ(t.w(0x02), 0x0800);
        EXPECT_EQ(t.w(0x04), 0x1800);
    }
}

// The heading is asked from beneath the routine's fourteen local words.
TYPED_TEST(AiTactics, TheReplanKeepsFourteenLocalWords) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    Tactics<P> t;
    t.m.set_ds_word(P::ds::boxer_distance, 400);
    set(t.m, B::opponent, 0x06, 1000), set(t.m, B::player, 0x06, 600);
    t.run({0x3FFF});
    ASSERT_GE(t.heading.count(), 1u);
    EXPECT_EQ(t.heading.calls[0].regs.SP, uint16_t(BP_AT - 28 - 4 - 4));
}

// Around each product: its factor's loads, PUSHes and CALL before it, its
// ADD SP and stores after, with the quotient's and the interpolation's
// constants. A lead, the round's last minute, a surging draw and the ropes
// run all six; no lead and no last minute the three of the advantage.
TYPED_TEST(AiTactics, EachProductChargesItsPushesAndStores) {
    using P = TypeParam;
    using B = Boxers<P>;
    using Around = std::vector<std::pair<uint64_t, uint64_t>>;
    struct Case {
        const char* name;
        uint16_t their_health;
        uint32_t clock;
        uint16_t distance;
        Around want;
    } cases[] = {
        {"a lead in the last minute, pressed", 0x2000, 150000, 400,
         {{4, 4}, {3, 2}, {6, 6}, {6, 9}, {9, 3}, {3, 9}}},
        {"level, early in the round", 0x4000, 10000, 800, {{6, 6}, {6, 9}, {9, 3}}},
    };
    for (const Case& c : cases) {
        Tactics<P> t;
        set(t.m, B::player, 0x10, c.their_health);
        t.m.set_ds_dword(P::ds::fight_clock, c.clock);
        t.m.set_ds_word(P::ds::boxer_distance, c.distance);
        set(t.m, B::opponent, 0x06, 1000), set(t.m, B::player, 0x06, 600);
        CallLog log;
        watch(t.m, log, P::Rid::m3d_div_q14, "ww", [] { cpu_regs.AX = 0x1000; });
        watch(t.m, log, P::Rid::m3d_lerp_q14, "www", [] { cpu_regs.AX = 0x5000; });
        std::vector<size_t> at;
        EntryCharge charge;
        watch_products(t.m, log, &charge, &at);
        CallStretches stretches(log);
        t.run({0x01FF});
        EXPECT_EQ(around_products(charge, at), c.want) << c.name;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.name;
    }
}

// The replan's ways in and out: the counter's 0 and the replay's test,
// the side's choice and its computer word, the other record's choice and
// status, the down boxer's branch by distance with its jump on to the
// words' copies, and the distance's floor with MOV SP,BP, POP BP, RETF.
TYPED_TEST(AiTactics, EachWayInAndOutChargesItsSteps) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* way;
        uint16_t replay, computer, down, distance;
        std::vector<uint64_t> first;
        uint64_t last;
    } cases[] = {
        {"a replay", 1, 1, 0, 800, {7, 3}, 3},
        {"the player's own boxer", 0, 0, 0, 800, {12, 3}, 3},
        {"the other down, near", 0, 1, 1, 400, {12, 9, 7}, 5},
        {"the other down, far", 0, 1, 1, 501, {12, 9, 10}, 5},
        {"level: the word's copy, the lead's test, its 0, the clock's difference and pushes", 0, 1, 0, 800,
         {12, 9, 11, 3, 13}, 5},
    };
    for (const Case& c : cases) {
        Tactics<P> t;
        t.m.set_ds_word(P::ds::replay_flag, c.replay);
        t.m.set_ds_word(P::ds::computer_flags + 2, c.computer);
        set(t.m, B::player, 0x0C, c.down);
        t.m.set_ds_word(P::ds::boxer_distance, c.distance);
        EntryCharge charge;
        if (c.replay == 0 && c.computer != 0 && c.down == 0) t.run({0x3FFF});  // the advantage's one draw
        else t.run({});
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), c.first.size()) << c.way;
        EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + long(c.first.size())), c.first) << c.way;
        EXPECT_EQ(all.back(), c.last) << c.way;
    }
    // A working distance below 280 is raised: its store before the exit.
    Tactics<P> t;
    t.m.set_ds_word(uint16_t(B::base1 + 0x0C), 100);
    t.m.set_ds_word(P::ds::boxer_distance, 800);
    EntryCharge charge;
    t.run({0x3FFF});
    EXPECT_EQ(t.w(0x0C), 280u);
    EXPECT_EQ(charge.charges().back(), 6u);
}

// The ropes' test: the two words' copies and the distance's test, then
// the four sizes (MOV, CWD, XOR, SUB and a store each) and their compares
// as far as the one that decides, and inside the larger size's choice.
TYPED_TEST(AiTactics, TheRopesTestChargesTheSizesAndTheirCompares) {
    using P = TypeParam;
    using B = Boxers<P>;
    {
        Tactics<P> t;
        t.m.set_ds_word(P::ds::boxer_distance, 400);
        set(t.m, B::opponent, 0x06, 1000), set(t.m, B::player, 0x06, 600);
        CallLog log;
        EntryCharge charge;
        std::vector<size_t> at;
        watch_marked(t.m, log, P::Rid::m3d_div_q14, "ww", charge, at, [] { cpu_regs.AX = 0x1000; });
        t.run({0x3FFF});
        ASSERT_EQ(at.size(), 1u);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(at[0], 4u);
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + long(at[0]) - 4, all.begin() + long(at[0])),
                  (std::vector<uint64_t>{8, 2 + 20 + 4 + 3, 3, 3}));
    }
    {
        Tactics<P> t;
        t.m.set_ds_word(P::ds::boxer_distance, 400);
        set(t.m, B::opponent, 0x06, 500), set(t.m, B::player, 0x06, 100);
        EntryCharge charge;
        t.run({0x3FFF});
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(std::vector<uint64_t>(all.end() - 3, all.end()), (std::vector<uint64_t>{8, 2 + 20 + 4 + 2, 5}));
    }
}

// The standing way keeps its values in the frame and reads each one where
// a step uses it: the lead (L) at its compare, its product's push and the
// advantage's sum; the seconds (s) at their test and the quotient's push;
// the draw (r) at the surge's compare; the advantage (a) at the surge's
// ADD, each bound and each product's factor; the four sizes (x, z own; X,
// Z the other's) at the pressed test's compares, x pair first, and the
// larger size's choice.
// The advantage starts from the lead's word and then takes this boxer's
// stamina and the other's: the lead is read before the two staminas.
TYPED_TEST(AiTactics, TheAdvantageLoadsTheLeadBeforeTheStaminas) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint32_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    Tactics<P> t;
    std::string got;
    {
        ReadLog log;
        t.run({0x3FFF});
        got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                           {{int(BP_AT - 2), 'L'}, {B::opponent + 0x0E, 's'}, {B::player + 0x0E, 'S'}});
    }
    // The lead's test, then the advantage, then the attack's product.
    EXPECT_EQ(got, "LLsSs");
}

TYPED_TEST(AiTactics, TheStandingWayReadsItsLocalsAtEachStep) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint32_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    struct Case {
        const char* name;
        uint16_t own_health, own_stamina, their_health;
        uint32_t clock;
        uint16_t draw;
        uint16_t x_pair, z_pair;  // this boxer's size, the other's 400 less
        const char* want;
    } cases[] = {
        {"level, early, no surge, not pressed", 0x4000, 0x4000, 0x4000, 10000, 0x3FFF, 0, 0, "LsLraaaa" "xXzZ"},
        {"a lead in the last minute, a surge, pressed by x", 0x4000, 0x4000, 0x2000, 150000, 0, 1000, 0,
         "LLssLraaaaa" "xXxzxx"},
        {"far behind, clamped, pressed by z", 0, 0, 0x4000, 10000, 0x3FFF, 0, 1000, "LsLraaaa" "xXzZzzxz"},
    };
    for (const Case& c : cases) {
        Tactics<P> t;
        set(t.m, B::opponent, 0x10, c.own_health), set(t.m, B::opponent, 0x0E, c.own_stamina);
        set(t.m, B::player, 0x10, c.their_health);
        t.m.set_ds_dword(P::ds::fight_clock, c.clock);
        t.m.set_ds_word(P::ds::boxer_distance, 400);
        if (c.x_pair) set(t.m, B::opponent, 0x06, c.x_pair), set(t.m, B::player, 0x06, uint16_t(c.x_pair - 400));
        if (c.z_pair) set(t.m, B::opponent, 0x0A, c.z_pair), set(t.m, B::player, 0x0A, uint16_t(c.z_pair - 400));
        std::string got;
        {
            ReadLog log;
            t.run({c.draw});
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{int(BP_AT - 2), 'L'}, {int(BP_AT - 4), 's'}, {int(BP_AT - 6), 'a'},
                                {int(BP_AT - 8), 'r'}, {int(BP_AT - 10), 'x'}, {int(BP_AT - 12), 'z'},
                                {int(BP_AT - 14), 'X'}, {int(BP_AT - 16), 'Z'}});
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

}  // namespace
