// The career bout's booking into the player's entry, compared field by
// field with a record worked out in the test, and the career sequence:
// screens in order, rounds per opponent rank, settings forced and restored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "game/kit/testing/stretch_clock.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerFight, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CareerSequence, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;
using stretch_clock::expect_every_stretch_charged;
constexpr uint16_t HELD = 0x4800;  // the test's own place: the held career file

struct Record {
    uint8_t a32 = 60, a30 = 61, a31 = 62, a33 = 61, rank = 30;
    uint16_t bouts = 10, wins = 5, losses = 3, draws = 2;
    int32_t earnings = 50000;
    uint16_t kinds[5] = {1, 1, 1, 1, 1};  // +148 .. +156
    uint8_t flags[50] = {};

    Bytes bytes() const {
        Bytes e(208, 0);
        std::memcpy(e.data(), "Pat", 3);
        e[29] = rank, e[30] = a30, e[31] = a31, e[32] = a32, e[33] = a33;
        auto w = [&](size_t at, uint16_t v) { e[at] = uint8_t(v), e[at + 1] = uint8_t(v >> 8); };
        w(136, bouts), w(138, wins), w(140, losses), w(142, draws);
        w(144, uint16_t(earnings)), w(146, uint16_t(uint32_t(earnings) >> 16));
        for (int i = 0; i < 5; i++) w(148 + 2 * size_t(i), kinds[i]);
        std::memcpy(e.data() + 158, flags, 50);
        return e;
    }
};

template <class P>
struct Bout {
    GameMachine<P> m;
    SharedCallLog log;
    Fake* pose = nullptr;
    Fake* rewrite = nullptr;
    std::vector<uint64_t> at;  // the clock at each call
    explicit Bout(uint16_t run_result, const Record& rec) {
        // Slot 1 of a held file of two.
        cpu_memory[RoutineMachine::lin(HELD, 0)] = 2;
        Bytes e = rec.bytes();
        for (size_t i = 0; i < 208; i++) cpu_memory[RoutineMachine::lin(HELD, uint16_t(2 + 208 + i))] = e[i];
        m.set_ds_word(P::ds::career_selection, 1);
        m.poke(P::dgroup, P::ds::attribute_gains, {3, 4, 5});
        log.answers["bout_run_fight"] = {run_result};
        log.answers["career_rewrite_file"] = {4};
        auto stamp = [this] { at.push_back(cpu_cycles); };
        WATCH_SHARED(m, log, P::Rid, bout_run_fight, "", stamp);
        WATCH_SHARED(m, log, P::Rid, career_load_data_file, "n", [this] {
            at.push_back(cpu_cycles);
            cpu_write_word(P::dgroup, P::ds::career_buffer, 0),
                cpu_write_word(P::dgroup, P::ds::career_buffer + 2, held);
        });
        WATCH_SHARED(m, log, P::Rid, career_set_fight_factors, "", stamp);
        pose = &WATCH_SHARED(m, log, P::Rid, career_set_preview_pose, "nf", stamp);
        rewrite = &WATCH_SHARED(m, log, P::Rid, career_rewrite_file, "", stamp);
        WATCH_SHARED(m, log, P::Rid, career_delete_entry, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, career_save_data_file, "nn", stamp);
        WATCH_SHARED(m, log, P::Rid, front_select_boxer_data, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, ui_open_screen, "", stamp);
        WATCH_SHARED(m, log, P::Rid, career_records_screen, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, ui_draw_caption_box, "", stamp);
        WATCH_SHARED(m, log, P::Rid, front_load_boxer_file, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, game_load_song, "n", stamp);
    }
    uint16_t held = HELD;  // the segment the file's load leaves in the buffer pointer: 0 for none
    Bytes slot() const {
        return Bytes(cpu_memory + RoutineMachine::lin(HELD, 210), cpu_memory + RoutineMachine::lin(HELD, 210) + 208);
    }
};

void window(Record& r, int low, int high) {
    for (int i = 0; i < 50; i++) r.flags[i] = i >= low && i <= high;
}

// After the data file's load the buffer's two words (O, S) are tested;
// the entry's pointer is then made from the selection (s) and the LES of
// the buffer, which reads its two words again, before the entry's bout
// count (b) is read.
TYPED_TEST(CareerFight, TheEntrysPointerLoadsTheBufferAgain) {
    using P = TypeParam;
    Bout<P> b(0, Record{});
    ReadLog log;
    ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
    const std::string seen = read_letters(log.all(), 0,
                                          {{int(cpu_linear(P::dgroup, P::ds::career_buffer)), 'O'},
                                           {int(cpu_linear(P::dgroup, P::ds::career_buffer + 2)), 'S'},
                                           {int(cpu_linear(P::dgroup, P::ds::career_selection)), 's'},
                                           {int(cpu_linear(HELD, 2 + 208 + 136)), 'b'}});
    EXPECT_EQ(seen.substr(0, 6), "OSsOSb");
}

TYPED_TEST(CareerFight, BooksTheOutcomeIntoThePlayersEntry) {
    using P = TypeParam;
    struct Case {
        const char* why;
        Record before;
        uint16_t winner, result, rank, index;
        int32_t purse;
        Record after;  // without the gains and the bout, which every case adds
        uint16_t over, late, kind;
    };
    std::vector<Case> cases;
    {
        Case c{"a win over number 1: rank 1, window 0 to 6", {}, 0, 1, 1, 0, 1000000, {}, 0, 0, 2};
        c.after.rank = 1, c.after.wins = 6, c.after.kinds[0] = 2, c.after.earnings = 1050000;
        window(c.after, 0, 6);
        cases.push_back(c);
    }
    {
        Case c{"a win over a lower number keeps the rank, window around it", {}, 0, 6, 20, 19, 271129, {}, 0, 0, 1};
        c.before.rank = 12, c.after.rank = 12, c.after.wins = 6, c.after.kinds[3] = 2, c.after.earnings = 321129;
        window(c.after, 8, 17);
        cases.push_back(c);
    }
    // Below rank 10 the window reaches three numbers up, from 10 on four.
    for (uint16_t rank : {9, 10}) {
        Case c{rank == 9 ? "a win to rank 9: window 6 to 14" : "a win to rank 10: window 6 to 15",
               {}, 0, 1, rank, uint16_t(rank - 1), 1000, {}, 0, 0, 1};
        c.after.rank = uint8_t(rank), c.after.wins = 6, c.after.kinds[0] = 2, c.after.earnings = 51000;
        window(c.after, 6, rank + 5);
        cases.push_back(c);
    }
    {
        Case c{"a stoppage win at rank 5 on the 46th bout ends the career", {}, 0, 7, 5, 4, 1000, {}, 1, 1, 1};
        c.before.bouts = 45, c.after.bouts = 45, c.after.rank = 5, c.after.wins = 6, c.after.kinds[1] = 2;
        c.after.earnings = 51000;
        window(c.after, 2, 10);
        cases.push_back(c);
    }
    {
        Case c{"a loss to a better number keeps the rank, the flag cleared", {}, 1, 4, 10, 9, 1000, {}, 0, 0, 1};
        c.before.flags[9] = 1, c.before.flags[10] = 1;
        c.after.losses = 4, c.after.kinds[4] = 2, c.after.earnings = 50100, c.after.flags[10] = 1;
        cases.push_back(c);
    }
    {
        Case c{"a loss to a worse number drops the rank; index 49 keeps its flag", {}, 1, 2, 40, 49, 1000, {}, 0, 0, 1};
        c.before.flags[49] = 1, c.after.flags[49] = 1;
        c.after.rank = 40, c.after.losses = 4, c.after.earnings = 50100;
        cases.push_back(c);
    }
    {
        Case c{"the 41st bout lost ends the career", {}, 1, 1, 10, 9, 1000, {}, 1, 1, 1};
        c.before.bouts = 40, c.after.bouts = 40, c.after.losses = 4, c.after.earnings = 50100;
        cases.push_back(c);
    }
    {
        Case c{"a draw: half the purse, nothing else", {}, 5, 5, 10, 9, 1001, {}, 0, 1, 1};
        c.before.bouts = 35, c.after.bouts = 35, c.after.draws = 3, c.after.earnings = 50500;
        c.before.flags[9] = 1, c.after.flags[9] = 1;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bout<P> b(0, c.before);
        b.m.set_ds_word(P::ds::opponent_number, c.rank);
        b.m.set_ds_word(P::ds::opponent_index, c.index);
        b.m.set_ds_dword(P::ds::career_purse, uint32_t(c.purse));
        b.m.set_ds_word(P::ds::bout_winner, c.winner);
        b.m.set_ds_word(P::ds::bout_result, c.result);
        b.m.set_ds_word(P::ds::career_over, 7), b.m.set_ds_word(P::ds::career_late, 7);
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        Record want = c.after;
        want.bouts = uint16_t(want.bouts + 1);
        want.a32 = 63, want.a30 = 65, want.a31 = 67, want.a33 = 65;
        EXPECT_EQ(b.slot(), want.bytes());
        EXPECT_EQ(b.m.ds_word(P::ds::career_over), c.over);
        EXPECT_EQ(b.m.ds_word(P::ds::career_late), c.late);
        EXPECT_EQ(b.m.ds_word(P::ds::fight_kind), c.kind);
        std::vector<std::string> want_calls = {"bout_run_fight()", "career_load_data_file(0)",
                                               "career_set_fight_factors()", "career_set_preview_pose(0,4800:00D2)",
                                               "career_rewrite_file()"};
        if (c.over) want_calls.push_back("career_delete_entry(0)");
        for (const char* s : {"career_save_data_file(1,1)", "front_select_boxer_data(0)", "ui_open_screen()",
                              "career_records_screen(4)", "ui_draw_caption_box()", "front_load_boxer_file(0)",
                              "game_load_song(1)"})
            want_calls.push_back(s);
        EXPECT_EQ(b.log.lines, want_calls);
        // The table is rewritten with nothing pushed: its SP lies the preview's three words above.
        ASSERT_EQ(b.rewrite->count(), 1u);
        EXPECT_EQ(b.rewrite->calls[0].regs.SP, uint16_t(b.pose->calls[0].regs.SP + 6));
        // Below BP the frame's twelve bytes: the entry's far pointer and four words.
        EXPECT_EQ(b.rewrite->calls[0].regs.SP, uint16_t(b.rewrite->calls[0].regs.BP - 12 - 4));
    }
}

// A loss takes a tenth of the purse and a draw half of it through the
// library's signed long divide, after the rank is booked.
TYPED_TEST(CareerFight, LossAndDrawShareThePurseThroughTheLongDivide) {
    using P = TypeParam;
    struct Case {
        uint16_t winner;
        int32_t purse;
        const char* division;
        uint32_t earnings;
    };
    const Case cases[] = {{1, 1000, "rtl_ldiv(1000,10)", 50100}, {5, -1001, "rtl_ldiv(-1001,2)", 50000u - 500u}};
    for (const Case& c : cases) {
        Record r;
        Bout<P> b(0, r);
        b.m.set_ds_word(P::ds::opponent_number, 10), b.m.set_ds_word(P::ds::opponent_index, 9);
        b.m.set_ds_dword(P::ds::career_purse, uint32_t(c.purse));
        b.m.set_ds_word(P::ds::bout_winner, c.winner), b.m.set_ds_word(P::ds::bout_result, 2);
        auto dword = [](int i) {
            return int32_t(uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i))) |
                           uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6 + 2 * i))) << 16);
        };
        WATCH_SHARED(b.m, b.log, P::Rid, rtl_ldiv, "dd", [dword] { set_dx_ax(uint32_t(dword(0) / dword(2))); }).pops = 8;
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        ASSERT_GE(b.log.lines.size(), 5u);
        EXPECT_EQ(b.log.lines[3], c.division);
        EXPECT_EQ(b.log.count(c.division), 1u);
        Bytes slot = b.slot();
        EXPECT_EQ(uint32_t(slot[144] | slot[145] << 8 | slot[146] << 16 | uint32_t(slot[147]) << 24), c.earnings);
    }
}

TYPED_TEST(CareerFight, ABoutLeftEarlyBooksNothing) {
    using P = TypeParam;
    Record r;
    Bout<P> b(1, r);
    ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
    EXPECT_EQ(b.log.lines, (std::vector<std::string>{"bout_run_fight()", "game_load_song(1)"}));
    EXPECT_EQ(b.slot(), r.bytes());
}

// The booking keeps nothing in a register over its calls: the winner is
// compared with 0 and then, on the other ways, with 1; the result is read
// only on the ways that test it (after the winner's test), and the rank
// again where the entry's number is compared with it.
TYPED_TEST(CareerFight, TheBookingReadsTheWinnerResultAndRankWhereEachWayTestsThem) {
    using P = TypeParam;
    struct Case {
        uint16_t winner, result;
        const char* reads;
    };
    const Case cases[] = {{0, 1, "rwkr"}, {0, 6, "rwkr"}, {1, 4, "rwwkr"}, {1, 2, "rwwkr"}, {2, 0, "rww"}};
    for (const Case& c : cases) {
        Record r;
        Bout<P> b(0, r);
        b.m.set_ds_word(P::ds::bout_winner, c.winner);
        b.m.set_ds_word(P::ds::bout_result, c.result);
        b.m.set_ds_word(P::ds::opponent_number, 12);
        ReadLog log;
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::opponent_number, 'r'}, {P::ds::bout_winner, 'w'}, {P::ds::bout_result, 'k'}}),
                  c.reads)
            << c.winner << " " << c.result;
    }
}

// The gains are each added to their byte after it is loaded (+32, +30,
// +31; letters a, b, c against the gains G, H, I), then the three bytes are
// loaded for their sum in the order the program's text adds them.
TYPED_TEST(CareerFight, TheGainsLoadEachByteBeforeItsGainAndTheSumInItsOrder) {
    using P = TypeParam;
    Record r;
    Bout<P> b(0, r);
    ReadLog log;
    std::vector<ReadSeen> before_copy;
    b.m.fake(P::Rid::career_copy_record_fields).action = [&] { before_copy = log.all(); };
    ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
    const auto rec = [](int f) { return int(RoutineMachine::lin(HELD, uint16_t(210 + f))); };
    const auto gain = [](int i) { return int(RoutineMachine::lin(P::dgroup, uint16_t(P::ds::attribute_gains + i))); };
    const std::string sum = requires { P::career_sum_from_32; } ? "abc" : "bca";
    EXPECT_EQ(read_letters(before_copy, 0,
                           {{rec(32), 'a'}, {rec(30), 'b'}, {rec(31), 'c'}, {gain(0), 'G'}, {gain(1), 'H'}, {gain(2), 'I'}}),
              "aGbHcI" + sum);
    EXPECT_EQ(b.slot()[33], uint8_t((63 + 65 + 67) / 3));
}

// Each straight stretch is charged on every way through: the clock moves
// between entry and the bout, between each call and the next, and between
// the song's load and the return.
TYPED_TEST(CareerFight, EveryStretchIsCharged) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t run, winner, bouts, held;
        size_t calls;
    };
    const Case cases[] = {
        {"a win", 0, 0, 10, HELD, 12},
        {"a win that ends the career", 0, 0, 45, HELD, 13},
        {"a draw", 0, 5, 10, HELD, 12},
        {"a bout left early", 1, 0, 10, HELD, 2},
        {"no career file held", 0, 0, 10, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Record r;
        r.bouts = c.bouts;
        Bout<P> b(c.run, r);
        b.held = c.held;
        b.m.set_ds_word(P::ds::opponent_number, 10), b.m.set_ds_word(P::ds::opponent_index, 9);
        b.m.set_ds_word(P::ds::bout_winner, c.winner), b.m.set_ds_word(P::ds::bout_result, 2);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        ASSERT_EQ(b.at.size(), c.calls);
        expect_every_stretch_charged(start, b.at, b.log.lines);
    }
}

// The bout's runs by the way taken, exactly: the frame and the kind (the
// JMP over the 1 for the top rank); a win of kind 3 (the kinds' compares
// up to 3 and the JMP past the others), the better rank stored, the
// challenge window's bounds (a number below 10, no clamp) and each flag's
// way (below the window 7, inside 10, above 9); a loss of kind 4, the rank
// stored, the purse's tenth, the opponent's flag cleared and the career's
// end set.
TYPED_TEST(CareerFight, EachWayOfTheBookingIsChargedExactly) {
    using P = TypeParam;
    for (const uint16_t rank : {1, 5}) {
        Record r;
        r.rank = 12;
        Bout<P> b(0, r);
        b.m.set_ds_word(P::ds::opponent_number, rank), b.m.set_ds_word(P::ds::opponent_index, 9);
        b.m.set_ds_word(P::ds::bout_winner, 0), b.m.set_ds_word(P::ds::bout_result, 3);
        PollTrail trail(b.m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        ASSERT_GE(b.at.size(), 4u);
        EXPECT_EQ(b.at[0] - start, rank == 1 ? 9u : 8u) << "the frame and the kind";
        ASSERT_EQ(b.log.lines[3].rfind("career_set_preview_pose(", 0), 0u);
        // rank 5: window 2..10; rank 1: 0 - 3 clamped to 0, window 0..6.
        const uint64_t flags = rank == 5 ? 2 * 7 + 9 * 10 + 39 * 9 : 7 * 10 + 43 * 9;
        const uint64_t bounds = rank == 5 ? 13 : 14;
        EXPECT_EQ(b.at[3] - b.at[2], 6 + 8 + 2 + 2 + 4 + 4 + bounds + flags + 3 + 9) << "rank " << rank;
        size_t polls = 0;
        for (const auto& p : trail.polls) polls += p.cycles > b.at[2] && p.cycles < b.at[3];
        EXPECT_EQ(polls, 49u) << "the flags' jumps back";
    }
    {
        SCOPED_TRACE("a loss");
        uint64_t divide = 0;  // the long divide's own charge
        {
            GameMachine<P> m;
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(P::Rid::rtl_ldiv, {0x0000, 0x0001, 10, 0}).returned);
            divide = cpu_cycles - start;
        }
        Record r;
        r.rank = 3, r.bouts = 40;
        Bout<P> b(0, r);
        b.m.set_ds_word(P::ds::opponent_number, 5), b.m.set_ds_word(P::ds::opponent_index, 9);
        b.m.set_ds_dword(P::ds::career_purse, 0x10000);
        b.m.set_ds_word(P::ds::bout_winner, 1), b.m.set_ds_word(P::ds::bout_result, 4);
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        ASSERT_GE(b.at.size(), 4u);
        EXPECT_EQ(b.at[3] - b.at[2], 6 + 6 + 2 + 2 + 4 + 7 + divide + 4 + (3 + 2 + 2 + 1) + 9);
    }
}

// A loss or a draw shares the purse through the long divide: n's two words
// (each a MOV and a PUSH, there is no push of a constant), the purse's two
// words pushed and the call run between the outcome's count and the
// divide's entry, seven instructions or more.
TYPED_TEST(CareerFight, ThePurseSharesPushesAndCallAreCharged) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t winner, field;  // the count the outcome raises last before the divide
    };
    const Case cases[] = {{"a loss", 1, 140}, {"a draw", 5, 142}};
    static uint64_t counted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Record r;
        Bout<P> b(0, r);
        b.m.set_ds_word(P::ds::opponent_number, 10), b.m.set_ds_word(P::ds::opponent_index, 9);
        b.m.set_ds_dword(P::ds::career_purse, 1000);
        b.m.set_ds_word(P::ds::bout_winner, c.winner), b.m.set_ds_word(P::ds::bout_result, 2);
        uint64_t divide = 0;
        WATCH_SHARED(b.m, b.log, P::Rid, rtl_ldiv, "dd", [&divide] {
            divide = cpu_cycles;
            set_dx_ax(100);
        }).pops = 8;
        counted = 0;
        WriteWatch w(RoutineMachine::lin(HELD, uint16_t(2 + 208 + c.field)), [](uint32_t, uint16_t) { counted = cpu_cycles; });
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        ASSERT_NE(counted, 0u);
        ASSERT_NE(divide, 0u);
        EXPECT_GE(divide - counted, 7u);
    }
}

constexpr uint16_t PROFILE = 136, MODEL = 27;

template <class P>
struct Sequence {
    GameMachine<P> m;
    SharedCallLog log;
    std::vector<std::string> during;  // rounds and controls seen by each bout
    std::vector<uint64_t> at;         // the clock at each call
    Sequence(std::vector<uint16_t> select, std::vector<uint16_t> ranking, std::vector<uint16_t> attribute) {
        for (uint16_t v : select) log.answers["career_select_boxers_screen"].push_back(v);
        for (uint16_t v : ranking) log.answers["career_ranking_screen"].push_back(v);
        for (uint16_t v : attribute) log.answers["career_attribute_screen"].push_back(v);
        // The figures come from the two side profiles' model bytes (+27 of
        // each 136-byte record); the bytes around them hold other values.
        for (uint16_t k = 0; k < 2 * PROFILE; k++) m.poke(P::dgroup, uint16_t(P::ds::side_profile + k), {0x55});
        m.poke(P::dgroup, uint16_t(P::ds::side_profile + MODEL), {7});
        m.poke(P::dgroup, uint16_t(P::ds::side_profile + PROFILE + MODEL), {12});
        auto stamp = [this] { at.push_back(cpu_cycles); };
        WATCH_SHARED(m, log, P::Rid, ctl_set_computer, "nn", stamp);
        WATCH_SHARED(m, log, P::Rid, career_select_boxers_screen, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, career_ranking_screen, "", stamp);
        WATCH_SHARED(m, log, P::Rid, career_attribute_screen, "", stamp);
        WATCH_SHARED(m, log, P::Rid, front_select_boxer_data, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, scene_free_models, "", stamp);
        WATCH_SHARED(m, log, P::Rid, scene_load_model, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, scene_load_all_models, "", stamp);
        WATCH_SHARED(m, log, P::Rid, scene_set_object_model, "nn", stamp);
        WATCH_SHARED(m, log, P::Rid, front_load_boxer_file, "n", stamp);
        WATCH_SHARED(m, log, P::Rid, ui_reopen_screen, "", stamp);
        WATCH_SHARED(m, log, P::Rid, ui_open_screen, "", stamp);
        WATCH_SHARED(m, log, P::Rid, career_play_fight, "", [this] {
            at.push_back(cpu_cycles);
            during.push_back(std::to_string(cpu_read_word(P::dgroup, P::ds::rounds_per_bout)) + " rounds, controls " +
                             std::to_string(cpu_read_word(P::dgroup, P::ds::control_selectors)) + "," +
                             std::to_string(cpu_read_word(P::dgroup, P::ds::control_selector_1)) + ", time " +
                             std::to_string(cpu_read_word(P::dgroup, P::ds::round_time_limit) |
                                            cpu_read_word(P::dgroup, P::ds::round_time_limit + 2) << 16));
        });
    }
};

// The sequence's first run: the frame, the settings and selectors kept,
// the round limit, the selectors forced, then the first call's two 1s and
// the CALL.
TYPED_TEST(CareerSequence, TheFirstRunTakesTheFrame) {
    using P = TypeParam;
    Sequence<P> s({0}, {}, {});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
    ASSERT_FALSE(s.at.empty());
    EXPECT_EQ(s.at[0] - start, 2 + 16 + 5u);
}

TYPED_TEST(CareerSequence, RoundsFollowTheOpponentsRank) {
    using P = TypeParam;
    const std::pair<uint16_t, uint16_t> cases[] = {{1, 15}, {4, 15}, {5, 14}, {12, 13}, {25, 9},
                                                   {29, 9}, {46, 4}, {49, 4}, {50, 3},  {51, 3}};
    for (auto [rank, rounds] : cases) {
        Sequence<P> s({1, 0}, {1}, {1});
        s.m.set_ds_word(P::ds::opponent_number, rank);
        ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
        ASSERT_EQ(s.during.size(), 1u);
        EXPECT_EQ(s.during[0].substr(0, s.during[0].find(' ')), std::to_string(rounds)) << rank;
    }
}

// The career's round limit is set after the two control selectors are kept
// in the EGA and Tandy programs, before them in the other two: the first
// write of the limit finds the first kept selector as it stands then.
TYPED_TEST(CareerSequence, TheRoundLimitIsSetBeforeOrAfterTheSelectorsAreKept) {
    using P = TypeParam;
    constexpr bool kept_first = std::is_same_v<P, Ega> || std::is_same_v<P, Tandy>;
    Sequence<P> s({0}, {}, {});
    s.m.set_ds_word(P::ds::control_selectors, 2);
    s.m.set_ds_word(P::ds::demo_saved_selector_0, 0x7777);
    s.m.set_ds_dword(P::ds::round_time_limit, 90000);
    const std::vector<uint16_t> kept = words_seen_at_writes(
        RoutineMachine::lin(P::dgroup, P::ds::round_time_limit), RoutineMachine::lin(P::dgroup, P::ds::demo_saved_selector_0),
        [&] { ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned); });
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), kept_first ? 2 : 0x7777);
}

TYPED_TEST(CareerSequence, ScreensChainAndTheSettingsComeBack) {
    using P = TypeParam;
    struct Case {
        uint16_t control0, control1;
        const char* during;
        std::vector<std::string> last_calls;  // ctl_set_computer on leaving
    };
    const Case cases[] = {
        {5, 2, "15 rounds, controls 4,5, time 180000", {"ctl_set_computer(0,1)", "ctl_set_computer(1,0)"}},
        {1, 5, "15 rounds, controls 1,5, time 180000", {}},
    };
    for (const Case& c : cases) {
        // Boxer choice, ranking left, boxer choice, ranking, attribute left,
        // ranking, attribute, bout, boxer choice left.
        Sequence<P> s({1, 1, 0}, {0, 1, 1}, {0, 1});
        s.m.set_ds_word(P::ds::control_selectors, c.control0), s.m.set_ds_word(P::ds::control_selector_1, c.control1);
        s.m.set_ds_dword(P::ds::round_time_limit, 90000), s.m.set_ds_word(P::ds::rounds_per_bout, 8);
        s.m.set_ds_word(P::ds::opponent_number, 1);
        ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
        EXPECT_EQ(s.during, (std::vector<std::string>{c.during}));
        EXPECT_EQ(s.m.ds_word(P::ds::control_selectors), c.control0);
        EXPECT_EQ(s.m.ds_word(P::ds::control_selector_1), c.control1);
        EXPECT_EQ(s.m.ds_dword(P::ds::round_time_limit), 90000u);
        EXPECT_EQ(s.m.ds_word(P::ds::rounds_per_bout), 8);
        std::vector<std::string> want = {"ctl_set_computer(1,1)",
                                         "ctl_set_computer(0,0)",
                                         "career_select_boxers_screen(0)",
                                         "career_ranking_screen()",
                                         "career_select_boxers_screen(0)",
                                         "career_ranking_screen()",
                                         "career_attribute_screen()",
                                         "career_ranking_screen()",
                                         "career_attribute_screen()",
                                         "front_select_boxer_data(0)",
                                         "scene_free_models()",
                                         "scene_load_model(7)",
                                         "scene_load_model(12)",
                                         "scene_set_object_model(0,7)",
                                         "scene_set_object_model(1,12)",
                                         "front_load_boxer_file(0)",
                                         "ui_reopen_screen()",
                                         "career_play_fight()",
                                         "ui_open_screen()",
                                         "front_select_boxer_data(0)",
                                         "scene_free_models()",
                                         "scene_load_all_models()",
                                         "scene_set_object_model(0,7)",
                                         "scene_set_object_model(1,12)",
                                         "front_load_boxer_file(0)",
                                         "career_select_boxers_screen(0)"};
        want.insert(want.end(), c.last_calls.begin(), c.last_calls.end());
        EXPECT_EQ(s.log.lines, want);
    }
}

// A poll only where a screen's answer jumps back: a ranking left goes back
// to the boxer choice, an attribute screen left to the ranking, a bout back
// to the boxer choice. An attribute screen passed goes on to the bout, and a
// boxer choice left goes out, neither with a poll.
TYPED_TEST(CareerSequence, PollsOnlyOnTheJumpsBack) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> select, ranking, attribute;
        size_t polls;
    };
    const Case cases[] = {
        {"left at once", {0}, {}, {}, 0},
        {"a bout, then left", {1, 0}, {1}, {1}, 1},
        {"ranking left, attribute left, a bout, then left", {1, 1, 0}, {0, 1, 1}, {0, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Sequence<P> s(c.select, c.ranking, c.attribute);
        s.m.set_ds_word(P::ds::opponent_number, 1);
        PollTrail trail(s.m.traces);
        ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
        EXPECT_EQ(trail.polls.size(), c.polls);
    }
}

// The ways back from a screen left, from its call to the next screen's: a
// ranking left runs its answer's test and jump and the JMP back (the
// attribute screen's PUSH CS and CALL are past the jump), then the boxer
// choice's 0 pushed (MOV, PUSH), PUSH CS and CALL: 7. An attribute screen
// left runs its test and jump and the JMP back, then the ranking's PUSH CS
// and CALL: 5.
TYPED_TEST(CareerSequence, AScreenLeftChargesOnlyItsWayBack) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> select, ranking, attribute;
        const char *left, *next;
        uint64_t charge;
    };
    const Case cases[] = {
        {"ranking left", {1, 0}, {0}, {}, "career_ranking_screen()", "career_select_boxers_screen(0)", 7},
        {"attribute left", {1, 0}, {1, 0}, {0}, "career_attribute_screen()", "career_ranking_screen()", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Sequence<P> s(c.select, c.ranking, c.attribute);
        ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
        ASSERT_EQ(s.at.size(), s.log.lines.size());
        size_t i = 0;
        while (i < s.log.lines.size() && s.log.lines[i] != c.left) i++;
        ASSERT_LT(i + 1, s.log.lines.size());
        ASSERT_EQ(s.log.lines[i + 1], c.next);
        EXPECT_EQ(s.at[i + 1] - s.at[i], c.charge);
    }
}

// Each straight stretch is charged on every way through: the clock moves
// between entry and the first call, between each call and the next, and
// between the last and the return, by at least the CALL, its pushes and the
// ADD SP after.
TYPED_TEST(CareerSequence, EveryStretchIsCharged) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> select, ranking, attribute;
        uint16_t control0, control1;
    };
    const Case cases[] = {
        {"left at once, both controls put back by a call", {0}, {}, {}, 5, 2},
        {"left at once, no call on leaving", {0}, {}, {}, 1, 5},
        {"ranking and attribute left, then a bout", {1, 1, 0}, {0, 1, 1}, {0, 1}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Sequence<P> s(c.select, c.ranking, c.attribute);
        s.m.set_ds_word(P::ds::control_selectors, c.control0), s.m.set_ds_word(P::ds::control_selector_1, c.control1);
        s.m.set_ds_word(P::ds::opponent_number, 1);
        const uint64_t start = cpu_cycles;
        CallStretches stretches(s.log);
        ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
        expect_every_stretch_charged(start, s.at, s.log.lines);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// A career that ends asks its question after the table's rewrite: AX kept
// in the frame, the end flag's test and jump, the 0 pushed and the call run
// between them, at least five instructions.
TYPED_TEST(CareerFight, TheEndsQuestionChargesItsTestPushAndCall) {
    using P = TypeParam;
    Record r;
    r.bouts = 45;
    Bout<P> b(0, r);
    WATCH_SHARED(b.m, b.log, P::Rid, career_confirm_dialog, "n", [&b] { b.at.push_back(cpu_cycles); });
    b.m.set_ds_word(P::ds::opponent_number, 10), b.m.set_ds_word(P::ds::opponent_index, 9);
    b.m.set_ds_word(P::ds::bout_winner, 0), b.m.set_ds_word(P::ds::bout_result, 2);
    ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
    size_t i = 1;
    while (i < b.log.lines.size() && b.log.lines[i] != "career_confirm_dialog(0)") i++;
    ASSERT_LT(i, b.log.lines.size());
    ASSERT_EQ(b.log.lines[i - 1], "career_rewrite_file()");
    ASSERT_EQ(b.at.size(), b.log.lines.size());
    EXPECT_GE(b.at[i] - b.at[i - 1], 5u);
}

// Putting a side's control back by a call costs its two words pushed, the
// call and ADD SP over the way without it: six instructions or more, on
// either side.
TYPED_TEST(CareerSequence, EachControlsCallOnLeavingIsCharged) {
    using P = TypeParam;
    auto spent = [](uint16_t control0, uint16_t control1) {
        Sequence<P> s({0}, {}, {});
        s.m.set_ds_word(P::ds::control_selectors, control0), s.m.set_ds_word(P::ds::control_selector_1, control1);
        s.m.set_ds_word(P::ds::opponent_number, 1);
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
        return cpu_cycles - start;
    };
    EXPECT_GE(spent(5, 5) - spent(1, 5), 6u) << "side 0's call";
    EXPECT_GE(spent(1, 2) - spent(1, 5), 6u) << "side 1's call";
}

// After a bout the sequence's loop goes back to the boxer choice: ADD SP
// after the boxer file's call, the jump back, the 0 pushed (MOV and PUSH)
// and the call, five instructions or more.
TYPED_TEST(CareerSequence, TheJumpBackAfterABoutIsCharged) {
    using P = TypeParam;
    Sequence<P> s({1, 0}, {1}, {1});
    s.m.set_ds_word(P::ds::opponent_number, 1);
    ASSERT_TRUE(s.m.call(P::Rid::career_screen_sequence).returned);
    ASSERT_EQ(s.at.size(), s.log.lines.size());
    size_t i = s.log.lines.size();
    while (i > 1 && s.log.lines[i - 1] != "career_select_boxers_screen(0)") i--;
    ASSERT_GT(i, 1u) << "the choice after the bout";
    ASSERT_EQ(s.log.lines[i - 2], "front_load_boxer_file(0)");
    EXPECT_GE(s.at[i - 1] - s.at[i - 2], 5u);
}

// Each stretch of the bout and the sequence runs at least the pushes of its
// call's arguments and the CALL, and after a call with arguments the ADD SP,
// on every way through: each outcome, the career's end, a bout left early,
// no file held; the sequence left at once and through a bout.
TYPED_TEST(CareerFight, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t run, winner, result, bouts, held;
    };
    const Case cases[] = {
        {"a win", 0, 0, 2, 10, HELD},        {"a win that ends the career", 0, 0, 1, 45, HELD},
        {"a loss", 0, 1, 4, 10, HELD},       {"a loss near the end", 0, 1, 3, 41, HELD},
        {"a draw", 0, 5, 2, 10, HELD},       {"a bout left early", 1, 0, 2, 10, HELD},
        {"no career file held", 0, 0, 2, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Record r;
        r.bouts = c.bouts;
        Bout<P> b(c.run, r);
        b.held = c.held;
        WATCH_SHARED(b.m, b.log, P::Rid, rtl_ldiv, "dd").pops = 8;
        WATCH_SHARED(b.m, b.log, P::Rid, career_copy_record_fields, "");
        WATCH_SHARED(b.m, b.log, P::Rid, career_confirm_dialog, "n");
        b.m.set_ds_word(P::ds::opponent_number, 10), b.m.set_ds_word(P::ds::opponent_index, 9);
        b.m.set_ds_word(P::ds::bout_winner, c.winner), b.m.set_ds_word(P::ds::bout_result, c.result);
        CallStretches stretches(b.log);
        ASSERT_TRUE(b.m.call(P::Rid::career_play_fight).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

}  // namespace
