// The bout's bookkeeping: the judges' cards with the game's own random
// sequence, the decision, the end of a round, stoppages and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightScoring, Vga, Cga, Ega, Tandy);

using namespace fight_test;
template <class P>
uint16_t card(GameMachine<P>& m, uint16_t stats, int judge, int round) { return m.ds_word(uint16_t(stats + 0x0A + 2 * round + 30 * judge)); }

// A judge's points for a share r, from the table's meaning.
std::pair<int, int> band(int r) {
    const int edges[] = {0x3500, 0x3000, 0x2800, 0x2200, 0x1E00, 0x1800, 0x1000, 0x0500};
    const std::pair<int, int> pts[] = {{10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 10}, {9, 10}, {8, 10}, {7, 10}};
    for (int k = 0; k < 8; k++)
        if (r > edges[k]) return pts[k];
    return {6, 10};
}

TYPED_TEST(FightScoring, EqualCountsStillGiveUnevenCardsWithinTheRandomSpread) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    // The real random source: six draws a round, the player's first.
    std::pair<int, int> lo{10, 10}, hi{10, 10};
    for (uint32_t seed = 1; seed <= 60; seed++) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::rand_seed, seed * 7919u);
        m.set_ds_word(P::ds::round_counter, 3);
        m.set_ds_word(S0 + 2, 4), m.set_ds_word(S1 + 2, 4);
        ASSERT_TRUE(m.call(P::Rid::fight_score_round).returned);
        // Six draws advanced the seed.
        uint32_t s = seed * 7919u;
        for (int k = 0; k < 6; k++) s = s * 0x343FDu + 0x269EC3u;
        EXPECT_EQ(m.ds_dword(P::ds::rand_seed), s);
        for (int j = 0; j < 3; j++) {
            std::pair<int, int> got{int16_t(card(m, S0, j, 3)), int16_t(card(m, S1, j, 3))};
            EXPECT_EQ(int16_t(m.ds_word(uint16_t(S0 + 0x66 + 2 * j))), got.first);
            EXPECT_EQ(int16_t(m.ds_word(uint16_t(S1 + 0x66 + 2 * j))), got.second);
            // Each count becomes 3, 4 or 5: the share lies from 3/8 to 5/8.
            EXPECT_TRUE(got == band(0x1800) || got == band(0x2800) || got == band(0x2000) ||
                        got == band(0x1B6E) || got == band(0x2492) || got == band(0x1C71) ||
                        got == band(0x238E))
                << got.first << "-" << got.second;
            if (got.first - got.second < lo.first - lo.second) lo = got;
            if (got.first - got.second > hi.first - hi.second) hi = got;
        }
    }
    EXPECT_EQ(lo, (std::pair<int, int>{8, 10}));
    EXPECT_EQ(hi, (std::pair<int, int>{10, 9}));
}

TYPED_TEST(FightScoring, CardsByShareWithScriptedOffsets) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    struct Case {
        uint16_t a, b;
        int player, opponent;
    } cases[] = {
        {0, 0, 0, 0},  // nobody landed: 0-0, not 10-10
        {1, 0, 10, 6}, {0, 1, 6, 10},
        {0x3501, 0x0AFF, 10, 6}, {0x3500, 0x0B00, 10, 7}, {0x2200, 0x1E00, 10, 10},
        {0x0500, 0x3B00, 6, 10}, {0x0501, 0x3AFF, 7, 10},
        {0x3000, 0x1000, 10, 8}, {0x2800, 0x1800, 10, 9}, {0x1E00, 0x2200, 9, 10}, {0x1800, 0x2800, 8, 10},
        {0x1000, 0x3000, 7, 10},  // each share at a band's upper edge belongs to that band
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::round_counter, 1);
        m.set_ds_word(S0 + 4, 1);                    // a deduction
        m.set_ds_word(S1 + 0x0A, 2);                 // two knockdowns
        m.set_ds_word(S0 + 0x66 + 2, 5);             // judge 1's running total
        Fake& offset = m.fake(P::Rid::m3d_random_offset);
        int n = 0;
        uint16_t a = c.a, b = c.b;
        offset.action = [&n, a, b] { cpu_regs.AX = (n++ % 2 == 0) ? a : b; };
        m.set_ds_word(S0 + 2, 7), m.set_ds_word(S1 + 2, 8);
        ASSERT_TRUE(m.call(P::Rid::fight_score_round).returned);
        ASSERT_EQ(offset.count(), 6u);
        EXPECT_EQ(offset.arg(0, 0), 7);
        EXPECT_EQ(offset.arg(0, 1), 0x1000);
        EXPECT_EQ(offset.arg(1, 0), 8);
        int p = c.a == 0 && c.b == 0 ? 0 : c.player;
        int o = c.a == 0 && c.b == 0 ? 0 : c.opponent;
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(int16_t(card(m, S0, j, 1)), p - 1) << c.a << " " << c.b;
            EXPECT_EQ(int16_t(card(m, S1, j, 1)), o - 2) << c.a << " " << c.b;
        }
        EXPECT_EQ(int16_t(m.ds_word(S0 + 0x66 + 2)), 5 + p - 1);
    }
}

// Between a judge's second draw and the share's quotient: the draw's ADD SP
// and store, and the sum's MOV and ADD before the quotient's PUSHes and CALL.
TYPED_TEST(FightScoring, EachDrawAndQuotientIsChargedItsPushesAndAddSp) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::round_counter, 1);
    CallLog log;
    watch(m, log, P::Rid::m3d_random_offset, "wn", [] { cpu_regs.AX = 0x2000; });
    watch(m, log, P::Rid::m3d_div_q14, "ww", [] { cpu_regs.AX = 0x2000; });
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(P::Rid::fight_score_round).returned);
    EXPECT_EQ(log.lines.size(), 9u);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The first round, the judges' draws alternating a and b (counted in `n`),
// and every ratio `share`.
template <class P>
void first_round_draws(GameMachine<P>& m, int& n, uint16_t a, uint16_t b, uint16_t share) {
    m.set_ds_word(P::ds::round_counter, 1);
    m.fake(P::Rid::m3d_random_offset).action = [&n, a, b] { cpu_regs.AX = (n++ % 2 == 0) ? a : b; };
    m.fake(P::Rid::m3d_div_q14).action = [share] { cpu_regs.AX = share; };
}

// Each judge's way to its points is charged by the path it takes: the
// share's store, the zero tests (the second only when the first score is
// 0), and a CMP and JLE for each band tried from the top, with the band's
// two stores and its JMP (the last band, reached without a test, runs on).
// Around the judges: the frame with SI and the judge's 0, the head's CMP
// and JGE before each judge and after the last, the exit. The draws and
// the quotient are stand-ins that charge nothing.
TYPED_TEST(FightScoring, EachJudgesPointsAreChargedByTheBandsTested) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t a, b, share;
        uint64_t charged;
    };
    // 18 around the judges (the head's last test runs its JMP to the exit:
    // a pass is longer than a short jump reaches), 41 a judge besides its
    // zero tests and bands.
    const Case cases[] = {
        {"nobody landed", 0, 0, 0x4000, 18 + 3 * (41 + 2 + 3)},
        {"the top band", 1, 0, 0x3501, 18 + 3 * (41 + 2 * 1 + 3)},
        {"an even round", 5, 5, 0x2000, 18 + 3 * (41 + 2 * 5 + 3)},
        {"the band above the last", 5, 5, 0x0501, 18 + 3 * (41 + 2 * 8 + 3)},
        {"the last band", 5, 5, 0x0500, 18 + 3 * (41 + 2 * 8 + 2)},
        {"the player's score 0, the last band", 0, 1, 0x0000, 18 + 3 * (41 + 2 + 2 * 8 + 2)},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        int n = 0;
        first_round_draws(m, n, c.a, c.b, c.share);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_score_round).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// A judge's two cards are written before either total: when the player's
// total is written, the opponent's card of that judge already holds its
// points.
TYPED_TEST(FightScoring, BothCardsAreWrittenBeforeTheTotals) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    GameMachine<P> m;
    m.set_ds_word(P::ds::round_counter, 2);
    Fake& offset = m.fake(P::Rid::m3d_random_offset);
    int n = 0;
    offset.action = [&n] { cpu_regs.AX = (n++ % 2 == 0) ? 1 : 0; };  // 10-6 for every judge
    const uint16_t card = uint16_t(S1 + 0x0A + 2 * 2 + 30 * 1);
    m.set_ds_word(card, 0xFFFF);
    bool returned = false;
    const std::vector<uint16_t> card_seen = words_seen_at_writes(
        RoutineMachine::lin(P::dgroup, uint16_t(S0 + 0x66 + 2 * 1)),  // judge 1's player total
        RoutineMachine::lin(P::dgroup, card), [&] { returned = m.call(P::Rid::fight_score_round).returned; });
    ASSERT_TRUE(returned);
    ASSERT_FALSE(card_seen.empty());
    EXPECT_EQ(card_seen.back(), 6);
    EXPECT_EQ(m.ds_word(uint16_t(S0 + 0x66 + 2)), 10);
    EXPECT_EQ(m.ds_word(uint16_t(S1 + 0x66 + 2)), 6);
}

// The judge (j), the ratio (r) and the two scores (p, o) live in the
// frame at [BP-2], [BP-4], [BP-6] and [BP-8]: the loop's test and the INC
// take the judge there, the sum and the quotient's push the draws, the zero
// tests the scores (the second only when the first is 0), each band's CMP
// the ratio, each deduction its score in place, the cards and the totals
// the judge for their place and each score.
TYPED_TEST(FightScoring, TheJudgeRatioAndScoresAreTakenFromTheFrameAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 4 - 2;  // CS:IP, BP
    struct Case {
        const char* name;
        uint16_t a, b, share;
        const char* pass;  // one judge's reads after the loop's test
    } cases[] = {
        {"nobody landed", 0, 0, 0x4000, "poppopopojpojpoj"},
        {"the top band", 1, 0, 0x3501, "popprpopojpojpoj"},
        {"the player's score 0, the last band", 0, 1, 0x0000, "poppo" "rrrrrrrr" "popojpojpoj"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        int n = 0;
        first_round_draws(m, n, c.a, c.b, c.share);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_score_round).returned) << c.name;
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{BP - 2, 'j'}, {BP - 4, 'r'}, {BP - 6, 'p'}, {BP - 8, 'o'}});
        }
        EXPECT_EQ(got, "j" + std::string(c.pass) + "j" + c.pass + "j" + c.pass + "j") << c.name;
    }
}

// Each judge's pass loads the round for its cards, after the deductions'
// knockdown words (k, K): the round (r) is read three times, once a pass.
TYPED_TEST(FightScoring, EachJudgeLoadsTheRoundForItsCards) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    GameMachine<P> m;
    m.set_ds_word(P::ds::round_counter, 2);
    m.fake(P::Rid::m3d_random_offset).action = [] { cpu_regs.AX = 1; };
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::fight_score_round).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{S0 + 0x0A, 'k'}, {S1 + 0x0A, 'K'}, {P::ds::round_counter, 'r'}}),
              "kKrkKrkKr");
}

template <class P>
struct Decision {
    static constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    GameMachine<P> m;
    void totals(std::initializer_list<int> player, std::initializer_list<int> opponent) {
        int j = 0;
        for (int t : player) m.set_ds_word(uint16_t(S0 + 0x66 + 2 * j++), uint16_t(t));
        j = 0;
        for (int t : opponent) m.set_ds_word(uint16_t(S1 + 0x66 + 2 * j++), uint16_t(t));
    }
    void decide() { ASSERT_TRUE(m.call(P::Rid::fight_check_decision).returned); }
};

// The decision reads the player's result flag (f) again after the kind's
// store, for the winner; the opponent's (g) only when the player's is
// clear. On points the counts live in the frame: each INC reads its count
// (M, T), the stores load both, the compare loads the player's again, and
// the tests with 3 read the player's and, unless 3, the opponent's.
TYPED_TEST(FightScoring, TheDecisionReadsTheFlagsAndTheCountsAtEachTest) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    constexpr uint16_t MINE = RoutineMachine::STACK_TOP - 4 - 2 - 4, THEIRS = MINE - 2;  // [BP-4], [BP-6]
    struct Case {
        std::initializer_list<int> player, opponent;
        uint16_t stats, flag;  // a result flag set, or none
        const char* want;
    } cases[] = {
        {{30, 30, 31}, {29, 30, 30}, 0, 0, "fgfgfgMMMTMMT"},    // on points
        {{30, 31, 31}, {29, 30, 30}, 0, 0, "fgfgfgMMMMTMM"},    // every judge
        {{30, 30, 30}, {30, 31, 30}, 0, 0, "fgfgfgTMTMMT"},     // on points, the other way
        {{30, 30, 30}, {0, 0, 0}, S0, 0x6E, "ff"},              // the player's flag
        {{30, 30, 30}, {0, 0, 0}, S1, 0x70, "fgfgf"},           // the opponent's
    };
    for (const Case& c : cases) {
        Decision<P> d;
        d.totals(c.player, c.opponent);
        if (c.stats) d.m.set_ds_word(uint16_t(c.stats + c.flag), 1);
        ReadLog log;
        d.decide();
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{S0 + 0x6E, 'f'}, {S0 + 0x70, 'f'}, {S0 + 0x72, 'f'},
                                {S1 + 0x6E, 'g'}, {S1 + 0x70, 'g'}, {S1 + 0x72, 'g'},
                                {MINE, 'M'}, {THEIRS, 'T'}}),
                  c.want)
            << c.flag;
    }
}

TYPED_TEST(FightScoring, TheDecisionKinds) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    struct Case {
        std::initializer_list<int> player, opponent;
        uint16_t kind, winner, mine, theirs;
    } cases[] = {
        {{30, 30, 29}, {29, 30, 30}, 5, 0x77, 1, 1},
        {{30, 30, 30}, {30, 30, 30}, 5, 0x77, 0, 0},
        {{30, 30, 31}, {29, 30, 30}, 2, 0, 2, 0},
        {{30, 31, 31}, {29, 30, 30}, 6, 0, 3, 0},
        {{-2, 0, 0}, {-1, 1, 0}, 2, 1, 0, 2},
        {{1, 1, 1}, {2, 2, 2}, 6, 1, 0, 3},
    };
    for (const Case& c : cases) {
        Decision<P> d;
        d.m.set_ds_word(P::ds::bout_winner, 0x77);
        d.totals(c.player, c.opponent);
        d.decide();
        EXPECT_EQ(d.m.ds_word(P::ds::bout_result), c.kind);
        EXPECT_EQ(d.m.ds_word(P::ds::bout_winner), c.winner);
        EXPECT_EQ(d.m.ds_word(P::ds::player_judges), c.mine);
        EXPECT_EQ(d.m.ds_word(P::ds::opponent_judges), c.theirs);
    }
    // Result flags come first, in their order, and mark the loser.
    struct Flag {
        uint16_t stats, flag, kind, winner;
    } flags[] = {{S0, 0x6E, 4, 1}, {S1, 0x6E, 4, 0}, {S1, 0x70, 3, 0}, {S0, 0x72, 1, 1}};
    for (const Flag& f : flags) {
        Decision<P> d;
        d.totals({30, 30, 30}, {0, 0, 0});
        d.m.set_ds_word(uint16_t(f.stats + f.flag), 1);
        if (f.flag == 0x72) d.m.set_ds_word(S1 + 0x70, 0), d.m.set_ds_word(S0 + 0x6E, 0);
        d.decide();
        EXPECT_EQ(d.m.ds_word(P::ds::bout_result), f.kind);
        EXPECT_EQ(d.m.ds_word(P::ds::bout_winner), f.winner);
    }
    Decision<P> d;
    d.m.set_ds_word(S1 + 0x72, 1);
    d.m.set_ds_word(S0 + 0x70, 1);
    d.decide();
    EXPECT_EQ(d.m.ds_word(P::ds::bout_result), 3);
    EXPECT_EQ(d.m.ds_word(P::ds::bout_winner), 1);
}

// The three flag tests are straight code, so only the judges' loop polls
// (its three passes); on points the kind is stored as 2 first and then
// changed, to 5 for a draw or 6 for all three judges.
TYPED_TEST(FightScoring, TheDecisionStoresItsKindStepByStepAndPollsOnlyForTheJudges) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    struct Case {
        uint16_t flag_at;  // 0: no flag
        std::initializer_list<int> player, opponent;
        std::vector<uint16_t> kinds;
        int polls;
    } cases[] = {
        {uint16_t(S1 + 0x6E), {30, 30, 30}, {0, 0, 0}, {4}, 0},
        {uint16_t(S0 + 0x70), {30, 30, 30}, {0, 0, 0}, {3}, 0},
        {uint16_t(S1 + 0x72), {30, 30, 30}, {0, 0, 0}, {1}, 0},
        {0, {30, 30, 31}, {29, 30, 30}, {2}, 3},
        {0, {30, 30, 30}, {30, 30, 30}, {2, 5}, 3},
        {0, {1, 1, 1}, {2, 2, 2}, {2, 6}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds.back());
        Decision<P> d;
        d.totals(c.player, c.opponent);
        if (c.flag_at) d.m.set_ds_word(c.flag_at, 1);
        static std::vector<uint16_t> kinds;
        kinds.clear();
        cpu_countdown = 100000;
        {
            WriteWatch w(RoutineMachine::lin(P::dgroup, P::ds::bout_result), [](uint32_t, uint16_t v) { kinds.push_back(v); });
            d.decide();
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(100000 - cpu_countdown, c.polls);
    }
}

// Each way through the decision charges its steps: the frame with SI; for
// each flag the player's CMP and JNZ, then the opponent's CMP and JZ; a
// flag set: the kind's store, the player's flag tested again, the winner's
// store and the JMP to the exit. On points: the kind's and the three
// locals' stores, the head's CMP and JGE before each judge and after the
// last; a judge's totals compared (5), a greater one counted with a JMP (2),
// a smaller one after a JGE (2), an even one after the JGE (1), the index's
// INC and JMP back; the counts stored, compared (the opponent's still in
// AX) and the winner or the draw's kind stored; the tests for all three
// judges; the exit.
TYPED_TEST(FightScoring, EachWayThroughTheDecisionChargesItsSteps) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    struct Case {
        const char* name;
        uint16_t flag_at;  // 0: none
        std::initializer_list<int> player, opponent;
        uint64_t charged;
    };
    constexpr uint64_t FLAGS = 3 * 4, POINTS = 4 + 4 * 2, GREATER = 5 + 2 + 2, SMALLER = 5 + 2 + 2, EVEN = 5 + 1 + 2;
    const Case cases[] = {
        {"the player disqualified", uint16_t(S0 + 0x6E), {0, 0, 0}, {0, 0, 0}, 4 + 2 + 5 + 4},
        {"the opponent disqualified", uint16_t(S1 + 0x6E), {0, 0, 0}, {0, 0, 0}, 4 + 4 + 5 + 4},
        {"the player stopped", uint16_t(S0 + 0x70), {0, 0, 0}, {0, 0, 0}, 4 + 4 + 2 + 5 + 4},
        {"the opponent counted out", uint16_t(S1 + 0x72), {0, 0, 0}, {0, 0, 0}, 4 + 4 + 4 + 4 + 5 + 4},
        {"two judges to none", 0, {30, 30, 31}, {29, 30, 30}, 4 + FLAGS + POINTS + 2 * GREATER + EVEN + 6 + 2 + 4 + 4},
        {"a draw", 0, {30, 30, 30}, {30, 30, 30}, 4 + FLAGS + POINTS + 3 * EVEN + 6 + 2 + 4 + 4},
        {"all three for the player", 0, {30, 31, 31}, {29, 30, 30}, 4 + FLAGS + POINTS + 3 * GREATER + 6 + 2 + 3 + 4},
        {"all three for the opponent", 0, {1, 1, 1}, {2, 2, 2}, 4 + FLAGS + POINTS + 3 * SMALLER + 6 + 3 + 5 + 4},
    };
    for (const Case& c : cases) {
        Decision<P> d;
        d.totals(c.player, c.opponent);
        if (c.flag_at) d.m.set_ds_word(c.flag_at, 1);
        const uint64_t before = cpu_cycles;
        d.decide();
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// The round's reset clears the ten slots by the index in its frame: the
// first slot runs straight after the stores (no JMP to the test at the
// bottom fits its bytes), each JL taken back after a slot polls, the one
// after the last does not; each poll sees the index the next slot reads.
TYPED_TEST(FightScoring, TheRoundResetsSlotLoopPollsWhereItsTestJumpsBack) {
    using P = TypeParam;
    constexpr uint16_t INDEX = RoutineMachine::STACK_TOP - 4 - 4;  // [BP-2] below the return and BP
    GameMachine<P> m;
    PollTrail trail(m.traces, [&m] { return long(m.word(cpu_regs.SS, INDEX)); });
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::fight_reset_round_state).returned);
    // The frame and the stores (9), six a slot, the exit.
    EXPECT_EQ(cpu_cycles - before, 9u + 10u * 6u + 3u);
    std::vector<long> seen;
    for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Each slot reads the index three times: its MOV for the slot's place,
// the INC in place and the CMP with 10.
TYPED_TEST(FightScoring, TheRoundResetsIndexIsReadByItsMoveIncAndCompare) {
    using P = TypeParam;
    constexpr uint16_t INDEX = RoutineMachine::STACK_TOP - 4 - 4;  // [BP-2] below the return and BP
    GameMachine<P> m;
    const uint32_t at = cpu_linear(P::dgroup, INDEX);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::fight_reset_round_state).returned);
    EXPECT_EQ(log.within(at, at + 1).size(), 30u);
}

template <class P>
struct Round {
    static constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    GameMachine<P> m;
    Fake& score = m.fake(P::Rid::fight_score_round);
    Fake& decide = m.fake(P::Rid::fight_check_decision);
    Fake& redraw = m.fake(P::Rid::surf_set_redraw_flags);
    Round() {
        m.set_ds_word(P::ds::round_counter, 2);
        m.set_ds_word(P::ds::rounds_per_bout, 3);
        m.set_ds_word(P::ds::countdown_active, 1);
        m.set_ds_word(P::ds::warning_stage, 2);
    }
    void end() { ASSERT_TRUE(m.call(P::Rid::fight_end_round).returned); }
};

// The last round's test loads the round counter and compares the rounds
// of the bout with it (MOV AX,[round]; CMP AX,[rounds]).
TYPED_TEST(FightScoring, TheLastRoundsTestLoadsTheCounterFirst) {
    using P = TypeParam;
    Round<P> r;
    std::string order;
    {
        ReadLog log;
        r.end();
        order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                             {{P::ds::round_counter, 'c'}, {P::ds::rounds_per_bout, 'n'}});
    }
    EXPECT_EQ(order, "cn");
}

// The boxer index lives at [BP-2]: the loop's test at the bottom reads it
// before the first pass, and each pass reads it for the record, its INC
// and its test.
TYPED_TEST(FightScoring, TheRoundsEndReadsItsIndexAtEachStepOfItsLoop) {
    using P = TypeParam;
    constexpr uint16_t INDEX = RoutineMachine::STACK_TOP - 4 - 2 - 2;  // [BP-2] below CS:IP and BP
    Round<P> r;
    const uint32_t at = cpu_linear(P::dgroup, INDEX);
    ReadLog log;
    r.end();
    EXPECT_EQ(log.within(at, at + 1).size(), 7u);
}

TYPED_TEST(FightScoring, EndingARound) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;  // statistics records
    {
        Round<P> r;
        r.end();
        EXPECT_EQ(r.m.ds_word(P::ds::action_halted), 1);
        EXPECT_EQ(r.m.ds_word(P::ds::countdown_active), 0);
        EXPECT_EQ(r.m.ds_word(P::ds::warning_stage), 0);
        EXPECT_EQ(r.redraw.count(), 1u);
        EXPECT_EQ(r.score.count(), 1u);
        EXPECT_EQ(r.decide.count(), 0u);
        EXPECT_EQ(r.m.ds_word(P::ds::halt_word), 0);
    }
    {
        Round<P> r;  // the last round: over and decided
        r.m.set_ds_word(P::ds::round_counter, 3);
        r.end();
        EXPECT_EQ(r.score.count(), 1u);
        EXPECT_EQ(r.decide.count(), 1u);
        EXPECT_EQ(r.m.ds_word(P::ds::halt_word), 1);
    }
    {
        Round<P> r;  // a replay changes the clock words only
        r.m.set_ds_word(P::ds::round_counter, 3);
        r.m.set_ds_word(P::ds::replay_flag, 1);
        r.end();
        EXPECT_EQ(r.score.count() + r.decide.count(), 0u);
        EXPECT_EQ(r.m.ds_word(P::ds::halt_word), 1);
    }
    {
        Round<P> r;  // three knockdowns: stopped, the player checked first
        r.m.set_ds_word(S0 + 0x0A, 3);
        r.m.set_ds_word(S1 + 0x0A, 4);
        r.end();
        EXPECT_EQ(r.m.ds_word(S0 + 0x70), 1);
        EXPECT_EQ(r.m.ds_word(S1 + 0x70), 0);
        EXPECT_EQ(r.m.ds_word(P::ds::halt_word), 1);
        EXPECT_EQ(r.score.count(), 1u);  // through the halt
        EXPECT_EQ(r.decide.count(), 1u);
    }
    {
        Round<P> r;  // counted out
        r.m.set_ds_word(S1 + 0x72, 1);
        r.end();
        EXPECT_EQ(r.m.ds_word(S1 + 0x70), 0);
        EXPECT_EQ(r.m.ds_word(P::ds::halt_word), 1);
        EXPECT_EQ(r.decide.count(), 1u);
    }
}

// Each way through the round's end (120 bytes) charges its instructions:
// the frame and the halt's call (PUSH CS and a near CALL, as every call
// here), the index's start and the first test, the loop's record, tests and
// jump back per boxer, the score's and the decision's tests and calls, the exit (after a
// JMP from inside the loop). The callees are stand-ins that charge nothing.
TYPED_TEST(FightScoring, EachWayOutOfTheRoundsEndChargesItsSteps) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;
    struct Case {
        const char* name;
        uint16_t round, replay, knockdowns0, counted1;
        uint64_t charged;
    };
    const Case cases[] = {
        {"a round of three", 2, 0, 0, 0, 7 + 4 + 2 * 12 + 4 + 3 + 4},
        {"the last round", 3, 0, 0, 0, 7 + 4 + 2 * 12 + 4 + 3 + 3 + 2 + 4},
        {"the last round replayed", 3, 1, 0, 0, 7 + 4 + 2 * 12 + 2 + 3 + 3 + 4},
        {"the player's third knockdown", 2, 0, 3, 0, 7 + 4 + 7 + 3 + 5},
        {"the opponent counted out", 2, 0, 0, 1, 7 + 4 + 12 + 7 + 2 + 2 + 5},
    };
    for (const Case& c : cases) {
        Round<P> r;
        r.m.fake(P::Rid::fight_stop_countdown);
        r.m.fake(P::Rid::fight_halt_action);
        r.m.set_ds_word(P::ds::round_counter, c.round);
        r.m.set_ds_word(P::ds::replay_flag, c.replay);
        r.m.set_ds_word(S0 + 0x0A, c.knockdowns0);
        r.m.set_ds_word(S1 + 0x72, c.counted1);
        const uint64_t before = cpu_cycles;
        r.end();
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// The boxer loop starts with a JMP to its test at the bottom: the JL taken
// there into the first pass polls, each JL taken back after a pass polls,
// and the JL that falls through after the opponent does not. Each poll sees
// the index the next pass reads.
TYPED_TEST(FightScoring, TheBoxerLoopPollsWhereItsTestJumpsBack) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;
    constexpr uint16_t INDEX = RoutineMachine::STACK_TOP - 4 - 4;  // [BP-2] below the return and BP
    struct Case {
        const char* name;
        uint16_t counted0, knockdowns1;
        std::vector<long> seen;
    };
    const Case cases[] = {
        {"no stoppage", 0, 0, {0, 1}},
        {"the player counted out", 1, 0, {0}},
        {"the opponent's third knockdown", 0, 3, {0, 1}},
    };
    for (const Case& c : cases) {
        Round<P> r;
        r.m.fake(P::Rid::fight_halt_action);
        r.m.set_ds_word(S0 + 0x72, c.counted0);
        r.m.set_ds_word(S1 + 0x0A, c.knockdowns1);
        PollTrail trail(r.m.traces, [&r] { return long(r.m.word(cpu_regs.SS, INDEX)); });
        r.end();
        std::vector<long> seen;
        for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
        EXPECT_EQ(seen, c.seen) << c.name;
    }
}

// Every stretch of the round's end and of the halt runs PUSH CS and a near
// CALL for each call into its own segment, on every way through them.
TYPED_TEST(FightScoring, TheHaltAndTheRoundsEndChargeEachCallsPushCs) {
    using P = TypeParam;
    constexpr uint16_t S0 = P::ds::player_stats, S1 = P::ds::opponent_stats;
    struct Case {
        const char* name;
        typename P::Rid routine;
        uint16_t round, knockdowns0, counted1;
    };
    const Case cases[] = {
        {"a round of three", P::Rid::fight_end_round, 2, 0, 0},
        {"the last round", P::Rid::fight_end_round, 3, 0, 0},
        {"the player's third knockdown", P::Rid::fight_end_round, 2, 3, 0},
        {"the opponent counted out", P::Rid::fight_end_round, 2, 0, 1},
        {"the halt in live play", P::Rid::fight_halt_action, 2, 0, 0},
    };
    for (const Case& c : cases) {
        Round<P> r;
        CallLog log;
        watch(r.m, log, P::Rid::fight_stop_countdown, "");
        if (c.routine == P::Rid::fight_end_round) watch(r.m, log, P::Rid::fight_halt_action, "");
        watch(r.m, log, P::Rid::fight_score_round, "");
        watch(r.m, log, P::Rid::fight_check_decision, "");
        r.m.set_ds_word(P::ds::round_counter, c.round);
        r.m.set_ds_word(S0 + 0x0A, c.knockdowns0);
        r.m.set_ds_word(S1 + 0x72, c.counted1);
        CallStretches stretches(log);
        ASSERT_TRUE(r.m.call(c.routine).returned) << c.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.name;
    }
}

// The decision and the round's end build BP frames with their locals (the
// judge index and both counts; the boxer index) and keep SI below them:
// the caller's BP and SI lie in the stack where the frames put them, the
// locals end as the loops leave them, and SI comes back whatever the
// callees did to it.
template <class P>
void expect_frame(GameMachine<P>& m, const CallResult& res, const std::vector<uint16_t>& locals) {
    constexpr uint16_t ENTRY_SP = RoutineMachine::STACK_TOP - 4;  // a far call without arguments
    ASSERT_TRUE(res.returned);
    EXPECT_EQ(res.regs.SI, 0x5A5A);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 2)), 0x1234);
    std::vector<uint16_t> got;
    for (size_t k = 0; k < locals.size(); k++) got.push_back(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 4 - 2 * k)));
    EXPECT_EQ(got, locals);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 4 - 2 * locals.size())), 0x5A5A);
}

TYPED_TEST(FightScoring, DecisionAndRoundEndFramesKeepBpAndSi) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        for (int j = 0; j < 3; j++) {  // the judges: 2 to 1 for the player
            m.set_ds_word(uint16_t(P::ds::player_stats + 0x66 + 2 * j), j == 2 ? 5 : 9);
            m.set_ds_word(uint16_t(P::ds::opponent_stats + 0x66 + 2 * j), 7);
        }
        cpu_regs.BP = 0x1234, cpu_regs.SI = 0x5A5A;
        CallResult res = m.call(P::Rid::fight_check_decision);
        expect_frame(m, res, {3, 2, 1});
        EXPECT_EQ(m.ds_word(P::ds::bout_result), 2);
    }
    {
        Round<P> r;
        r.score.action = [] { cpu_regs.SI = 0xDEAD; };
        cpu_regs.BP = 0x1234, cpu_regs.SI = 0x5A5A;
        CallResult res = r.m.call(P::Rid::fight_end_round);
        expect_frame(r.m, res, {2});
        EXPECT_EQ(r.score.count(), 1u);
    }
}

// The round's scoring keeps four local words with SI saved below them: the
// draws are called beneath that frame, and SI comes back from it.
TYPED_TEST(FightScoring, RoundScoringFrameHoldsFourWordsAndSavedSi) {
    using P = TypeParam;
    constexpr uint16_t ENTRY_SP = RoutineMachine::STACK_TOP - 4;
    GameMachine<P> m;
    m.set_ds_word(P::ds::round_counter, 1);
    Fake& draw = m.fake(P::Rid::m3d_random_offset);
    draw.action = [] { cpu_regs.AX = 3, cpu_regs.SI = 0xDEAD; };
    cpu_regs.BP = 0x1234, cpu_regs.SI = 0x5A5A;
    CallResult res = m.call(P::Rid::fight_score_round);
    ASSERT_TRUE(res.returned);
    EXPECT_EQ(res.regs.SI, 0x5A5A);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 2)), 0x1234);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 2 - 8 - 2)), 0x5A5A);
    ASSERT_EQ(draw.count(), 6u);
    EXPECT_EQ(draw.calls[0].regs.SP, uint16_t(ENTRY_SP - 2 - 8 - 2 - 4 - 4));
}

TYPED_TEST(FightScoring, RoundStateCountdownClockAndReplay) {
    using P = TypeParam;
    GameMachine<P> m;
    for (uint16_t off = P::ds::last_blow_time; off < P::ds::last_blow_time + 0x2C; off += 2) m.set_ds_word(off, 0xEEEE);
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    m.poke_word(cpu_regs.SS, uint16_t(TOP - 8), 0xEEEE);
    ASSERT_TRUE(m.call(P::Rid::fight_reset_round_state).returned);
    // The loop index lives in the frame's one word, below the saved BP.
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(TOP - 8)), 10);
    EXPECT_EQ(m.ds_dword(P::ds::last_blow_time), 18000u);
    for (uint16_t off : {P::ds::blow_window_index, P::ds::blow_window_sum, P::ds::round_ticks}) EXPECT_EQ(m.ds_word(off), 0);
    for (int k = 0; k < 10; k++) EXPECT_EQ(m.ds_word(uint16_t(P::ds::blow_window + 2 * k)), 0);
    EXPECT_EQ(m.ds_word(P::ds::action_halted), 0xEEEE);
    EXPECT_EQ(m.ds_word(P::ds::excitement_level), 0xEEEE);

    m.call(P::Rid::fight_start_countdown);
    EXPECT_EQ(m.ds_word(P::ds::countdown_active), 1);
    EXPECT_EQ(m.ds_word(P::ds::count), 0);
    EXPECT_EQ(m.ds_word(P::ds::countdown), 2000);

    Fake& release = m.fake(P::Rid::ctl_check_replay_end);
    Fake& hold = m.fake(P::Rid::ctl_request_resync);
    m.call(P::Rid::fight_hold_clock);
    EXPECT_EQ(m.ds_word(P::ds::fight_clock_released), 0);
    m.call(P::Rid::fight_release_clock);
    EXPECT_EQ(m.ds_word(P::ds::fight_clock_released), 1);
    EXPECT_EQ(hold.count(), 1u);
    EXPECT_EQ(release.count(), 1u);

    Fake& mode = m.fake(P::Rid::ctl_set_replay_mode);
    m.set_ds_dword(P::ds::fight_clock, 0x00012345);
    m.call(P::Rid::fight_enter_replay);
    EXPECT_EQ(m.ds_dword(P::ds::replay_entry_time), 0x00012345u);
    EXPECT_EQ(mode.arg(0, 0), 1);
}

// The round's reset (65 bytes and the pad) puts its loop head 29h bytes in,
// where each JL back polls, and the exit its last pass falls into 3Dh in;
// the halt (31 and the pad) returns from its calls 04h, 1Ah and 1Eh in, the
// live play's calls standing where the JZ lands, the RETF where the JMP
// does; the clock's release and hold (12 bytes) return 0Bh in from their
// CALL FAR, the countdown's stop (two word stores and the call, 18 bytes)
// 11h in. Offsets from each entry.
TYPED_TEST(FightScoring, TheResetsLoopAndTheHaltsCallsStandWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    std::vector<uint16_t> reset_ips{0};
    for (int k = 0; k < 10; k++) reset_ips.push_back(0x29);
    reset_ips.push_back(0x3D);
    struct Case {
        const char* way;
        Rid id;
        uint16_t replay;
        std::vector<uint16_t> returns, ips, polls;
    };
    const Case cases[] = {
        {"reset", Rid::fight_reset_round_state, 0, {}, reset_ips, std::vector<uint16_t>(9, 0x29)},
        {"halt, live", Rid::fight_halt_action, 0, {0x04, 0x1A, 0x1E}, {0, 0x04, 0x16, 0x1A, 0x1E}, {}},
        {"halt, replay", Rid::fight_halt_action, 1, {0x04}, {0, 0x04, 0, 0x1E}, {}},
        {"clock released", Rid::fight_release_clock, 0, {0x0B}, {0, 0x0B}, {}},
        {"clock held", Rid::fight_hold_clock, 0, {0x0B}, {0, 0x0B}, {}},
        {"countdown stopped", Rid::fight_stop_countdown, 0, {0x11}, {0, 0x11}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        m.set_ds_word(P::ds::replay_flag, c.replay);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::fight_stop_countdown, Rid::fight_score_round, Rid::fight_check_decision,
                       Rid::ctl_check_replay_end, Rid::ctl_request_resync, Rid::surf_set_redraw_flags})
            if (id != c.id) m.fake(id).action = note;
        BlockStamps blocks;
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(c.id).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x42);
        std::vector<uint16_t> polls;
        for (const auto& p : trail.polls) polls.push_back(uint16_t(p.target - entry));
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
        EXPECT_EQ(polls, c.polls);
    }
}

}  // namespace
