// Boxer actions: which sequence an action arms and when it is refused, the
// punch request, the action slots, the cost of a thrown punch and the
// mirrored stance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightActions, Vga, Cga, Ega, Tandy);

using namespace fight_test;

// An upright player, far enough from the opponent, no move running.
template <class P>
void ready(GameMachine<P>& m, uint16_t distance = 500) {
    using B = Boxers<P>;
    set(m, B::player, 0x16, 1);
    m.set_ds_word(P::ds::boxer_distance, distance);
    m.set_ds_word(P::ds::player_frame_wanted, 0x99);
}

TYPED_TEST(FightActions, EachActionArmsItsSequence) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        int code;
        uint16_t other_status, table, entries, frame;
    } cases[] = {
        {0, 0, P::ds::seq_action0, 4, 4},
        {1, 0, P::ds::seq_action1, 4, 4},
        {2, 0, P::ds::seq_action2, 4, 4},
        {3, 0, P::ds::seq_action3, 1, 4},
        {4, 0, P::ds::seq_action4, 4, 4},
        {5, 0, P::ds::seq_action5, 4, 4},
        {8, 0, P::ds::seq_action5, 4, 4},
        {6, 0, P::ds::seq_action6, 1, 0x99},
        {7, 0, P::ds::seq_action7, 3, 0x99},
        // The alternative set: a negative code or the other boxer down.
        {-3, 0, P::ds::seq_alt3, 3, 4},
        {-8, 0, P::ds::seq_alt0, 3, 4},
        {5, 1, P::ds::seq_alt1, 3, 4},
        {6, 1, P::ds::seq_alt2, 1, 4},
        {7, 1, P::ds::seq_alt3, 3, 4},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m);
        set(m, B::opponent, 0x0C, c.other_status);
        set(m, B::player, 0x22, 3);
        ASSERT_TRUE(m.call(P::Rid::fight_start_action, {B::player, c.code}).returned);
        EXPECT_EQ(get(m, B::player, 0x6C), 1) << c.code;
        EXPECT_EQ(get(m, B::player, 0x70), c.table) << c.code << " " << c.other_status;
        EXPECT_EQ(get(m, B::player, 0x6E), c.entries) << c.code;
        EXPECT_EQ(get(m, B::player, 0x22), 0) << c.code;
        EXPECT_EQ(m.ds_word(P::ds::player_frame_wanted), c.frame) << c.code;
    }
}

// After the sequence's call the record is taken from the frame again: by
// the health's test of action 6 and by the hold's push; action 7 takes it
// nowhere after the call.
TYPED_TEST(FightActions, TheRecordIsReadFromTheFrameAgainAfterTheSequencesCall) {
    using P = TypeParam;
    using B = Boxers<P>;
    static constexpr uint16_t RECORD_ARG = RoutineMachine::STACK_TOP - 4;  // the first of two arguments
    for (auto [code, reads] : {std::pair<uint16_t, size_t>{6, 1}, {1, 1}, {7, 0}}) {
        GameMachine<P> m;
        ready(m);
        set(m, B::player, 0x10, 0x0800);
        ReadLog log;
        size_t at_call = 0;
        m.fake(P::Rid::fight_boxer_start_sequence).action = [&] { at_call = log.all().size(); };
        m.fake(P::Rid::fight_set_boxer_global);
        ASSERT_TRUE(m.call(P::Rid::fight_start_action, {B::player, code}).returned);
        const uint32_t arg = cpu_linear(P::dgroup, RECORD_ARG);
        size_t after = 0;
        for (size_t k = at_call; k < log.all().size(); k++) after += log.all()[k].linear == arg;
        EXPECT_EQ(after, reads) << code;
    }
}

// The set's choice tests the other's status first and the code's sign only
// when the other is up; the alternative set loads the code again for its
// absolute value and stores that into the argument. The bound's compare
// then takes the argument word, and the case table's index loads it once
// more (a refused code stops at the bound).
TYPED_TEST(FightActions, TheSetsChoiceReadsTheStatusBeforeTheCode) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t CODE_ARG = RoutineMachine::STACK_TOP - 2;  // the second of two arguments
    struct Case {
        uint16_t other_status;
        int code;
        const char* order;
        uint16_t stored;
    } cases[] = {{1, 5, "sccc", 5}, {1, -2, "sccc", 2}, {0, -3, "scccc", 3}, {0, 2, "sccc", 2}, {0, 9, "scc", 9}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m);
        set(m, B::opponent, 0x0C, c.other_status);
        m.fake(P::Rid::fight_boxer_start_sequence);
        m.fake(P::Rid::fight_set_boxer_global);
        std::string order;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_start_action, {B::player, c.code}).returned);
            order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                                 {{B::opponent + 0x0C, 's'}, {CODE_ARG, 'c'}});
        }
        EXPECT_EQ(order, c.order) << c.other_status << " " << c.code;
        EXPECT_EQ(m.word(P::dgroup, CODE_ARG), c.stored) << c.other_status << " " << c.code;
    }
}

// The three frame words hold the set's flag ([BP-2]), the other record
// ([BP-4], taken into BX for its status) and the hold ([BP-6]); the flag is
// read at its two tests, the hold at its test after the sequence's call.
TYPED_TEST(FightActions, TheFlagTheOtherAndTheHoldLiveInTheFrame) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments, CS:IP, BP
    struct Case {
        int code;
        const char* order;
        uint16_t set, hold;
    } cases[] = {{6, "offh", 0, 0}, {2, "offh", 0, 1}, {-3, "offh", 1, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m);
        m.fake(P::Rid::fight_boxer_start_sequence);
        m.fake(P::Rid::fight_set_boxer_global);
        std::string order;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_start_action, {B::player, c.code}).returned);
            order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                                 {{BP - 2, 'f'}, {BP - 4, 'o'}, {BP - 6, 'h'}});
        }
        EXPECT_EQ(order, c.order) << c.code;
        EXPECT_EQ(m.word(P::dgroup, uint16_t(BP - 2)), c.set) << c.code;
        EXPECT_EQ(m.word(P::dgroup, uint16_t(BP - 4)), B::opponent) << c.code;
        EXPECT_EQ(m.word(P::dgroup, uint16_t(BP - 6)), c.hold) << c.code;
    }
}

// The record (r, the first argument) is read at the entry, pushed from its
// word to the sequence's call, and read again after it by the health's
// test of action 6 or by the frame's call.
TYPED_TEST(FightActions, TheRecordIsPushedFromItsArgumentWord) {
    using P = TypeParam;
    using B = Boxers<P>;
    static constexpr uint16_t RECORD_ARG = RoutineMachine::STACK_TOP - 4;  // the first of two arguments
    struct Case {
        int code;
        const char* before, *after;  // the record's reads before and after the sequence's call
    } cases[] = {{6, "rr", "r"}, {2, "rr", "r"}, {-3, "rr", "r"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m);
        size_t at_call = 0;
        std::vector<ReadSeen> all;
        {
            ReadLog log;
            m.fake(P::Rid::fight_boxer_start_sequence).action = [&] { at_call = log.all().size(); };
            m.fake(P::Rid::fight_set_boxer_global);
            ASSERT_TRUE(m.call(P::Rid::fight_start_action, {B::player, c.code}).returned);
            all = log.all();
        }
        const auto letters = [](std::vector<ReadSeen> v) {
            return read_letters(v, RoutineMachine::lin(P::dgroup, 0), {{RECORD_ARG, 'r'}});
        };
        EXPECT_EQ(letters({all.begin(), all.begin() + std::ptrdiff_t(at_call)}), c.before) << c.code;
        EXPECT_EQ(letters({all.begin() + std::ptrdiff_t(at_call), all.end()}), c.after) << c.code;
    }
}

TYPED_TEST(FightActions, RefusedActionsChangeNothing) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t distance, posture, move;
        int code;
    } cases[] = {{419, 1, 0, 0}, {500, 2, 0, 0}, {500, 1, 1, 0}, {500, 1, 0, 9}, {500, 1, 0, -9},
                 // -32768 negates to itself: above 8 as an unsigned word.
                 {500, 1, 0, -32768}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m, c.distance);
        set(m, B::player, 0x16, c.posture);
        set(m, B::player, 0x5C, c.move);
        m.call(P::Rid::fight_start_action, {B::player, c.code});
        EXPECT_EQ(m.writes(), ByteRanges{}) << c.distance << " " << c.code;
    }
    GameMachine<P> m;
    ready(m, 420);
    m.call(P::Rid::fight_start_action, {B::player, 0});
    EXPECT_EQ(get(m, B::player, 0x6C), 1);
}

// Each way through the 384 bytes charges its tests, the case's pushes, PUSH
// CS, CALL and ADD SP, the hold's call (PUSH CS and CALL), and the shared
// way out; the callees are stand-ins.
TYPED_TEST(FightActions, EachWayThroughAnActionChargesItsSteps) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* what;
        uint16_t distance, posture, move, other_status, health;
        int code;
        uint64_t charged;
    } cases[] = {
        {"a move runs", 500, 1, 1, 0, 0x4000, 0, 10},
        {"not upright", 500, 2, 0, 0, 0x4000, 0, 12},
        {"too close", 419, 1, 0, 0, 0x4000, 0, 14},
        {"above 8", 500, 1, 0, 0, 0x4000, 9, 30},
        {"below -8", 500, 1, 0, 0, 0x4000, -9, 34},
        {"normal 1", 500, 1, 0, 0, 0x4000, 1, 52},
        {"negative 3", 500, 1, 0, 0, 0x4000, -3, 58},
        {"other down, 5", 500, 1, 0, 1, 0x4000, 5, 55},
        {"6, health low", 500, 1, 0, 0, 0x0FFF, 6, 51},
        {"6, health full", 500, 1, 0, 0, 0x1000, 6, 50},
        {"7", 500, 1, 0, 0, 0x4000, 7, 47},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m, c.distance);
        m.fake(P::Rid::fight_boxer_start_sequence);
        m.fake(P::Rid::fight_set_boxer_global);
        set(m, B::player, 0x16, c.posture), set(m, B::player, 0x5C, c.move), set(m, B::player, 0x10, c.health);
        set(m, B::opponent, 0x0C, c.other_status);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_start_action, {B::player, uint16_t(c.code)}).returned) << c.what;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.what;
    }
}

// Action 6 raises the health's high byte alone: its low byte is not written.
TYPED_TEST(FightActions, ActionSixAddsToTheHealthsHighByte) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    ready(m);
    set(m, B::player, 0x10, 0x0FFF);
    const std::vector<uint16_t> seen = words_seen_at_writes(cpu_linear(P::dgroup, uint16_t(B::player + 0x10)),
                                                            cpu_linear(P::dgroup, uint16_t(B::player + 0x10)),
                                                            [&] { m.call(P::Rid::fight_start_action, {B::player, 6}); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(get(m, B::player, 0x10), 0x10FF);
}

TYPED_TEST(FightActions, ActionSixRestoresSomeHealthOnlyWhenLow) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (auto [before, after] : {std::pair{0x0FFF, 0x10FF}, {0x1000, 0x1000}, {0xF000, 0xF100}}) {
        GameMachine<P> m;
        ready(m);
        set(m, B::player, 0x10, uint16_t(before));
        m.call(P::Rid::fight_start_action, {B::player, 6});
        EXPECT_EQ(get(m, B::player, 0x10), after);
    }
}

// Each answers with the word it wrote, whatever AX held.
TYPED_TEST(FightActions, TheFrameWordSettersAnswerWithTheWordWritten) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    set(m, B::opponent, 0xF0, 7);
    auto ax = [&](typename P::Rid id, std::initializer_list<FixtureArg> args) {
        cpu_regs.AX = 0xEEEE;
        CallResult r = m.call(id, args);
        EXPECT_TRUE(r.returned);
        return r.regs.AX;
    };
    EXPECT_EQ(ax(P::Rid::fight_set_boxer_global, {B::player, 0x0205}), 0x0205);
    EXPECT_EQ(ax(P::Rid::fight_copy_boxer_f0, {B::opponent}), 7);
    EXPECT_EQ(ax(P::Rid::fight_boxer_set_f0, {B::player, 0x0303}), 0x0303);
}

// The global setter compares the record word once and then loads the
// value: the arguments are read [BP+6], [BP+8] on either side's way.
TYPED_TEST(FightActions, TheGlobalSetterReadsEachArgumentOnce) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 4;  // two words
    const ReadSeen record{cpu_linear(P::dgroup, ARGS), 2}, value{cpu_linear(P::dgroup, ARGS + 2), 2};
    for (uint16_t side : {B::player, B::opponent}) {
        GameMachine<P> m;
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_set_boxer_global, {side, 0x0205}).returned);
        EXPECT_EQ(log.within(record.linear, value.linear + 2), (std::vector<ReadSeen>{record, value})) << side;
    }
}

// The rest frame's copy compares the record word and loads it again into
// BX for the copy; the rest frame's set loads the record once into BX and
// stores through it. Each reads its argument words and the record's word
// in that order, on either side's way.
TYPED_TEST(FightActions, TheRestFrameWordsReadTheRecordWordAsTheirLoadsDo) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        typename P::Rid rid;
        bool copies;
        const char* name;
    } cases[] = {{P::Rid::fight_copy_boxer_f0, true, "the copy"}, {P::Rid::fight_boxer_set_f0, false, "the set"}};
    for (const Case& c : cases) {
        const uint16_t args = uint16_t(RoutineMachine::STACK_TOP - (c.copies ? 2 : 4));
        const ReadSeen record{cpu_linear(P::dgroup, args), 2}, value{cpu_linear(P::dgroup, args + 2), 2};
        for (uint16_t side : {B::player, B::opponent}) {
            const ReadSeen rest{cpu_linear(P::dgroup, uint16_t(side + 0xF0)), 2};
            GameMachine<P> m;
            ReadLog log;
            ASSERT_TRUE((c.copies ? m.call(c.rid, {side}) : m.call(c.rid, {side, 0x0303})).returned);
            std::vector<ReadSeen> seen;
            for (const ReadSeen& s : log.all())
                if (s == record || s == value || s == rest) seen.push_back(s);
            EXPECT_EQ(seen, c.copies ? (std::vector<ReadSeen>{record, record, rest}) : (std::vector<ReadSeen>{record, value}))
                << c.name << " " << side;
        }
    }
}

TYPED_TEST(FightActions, APunchRequestAndTheDisplayWords) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    m.call(P::Rid::fight_boxer_request_punch, {B::opponent, 5});
    EXPECT_EQ(get(m, B::opponent, 0x26), 1);
    EXPECT_EQ(get(m, B::opponent, 0x32), 5);
    EXPECT_EQ(m.ds_word(P::ds::opponent_frame_wanted), 1);
    EXPECT_EQ(m.ds_word(P::ds::player_frame_wanted), 0);
    m.call(P::Rid::fight_boxer_set_f0, {B::player, 3});
    m.call(P::Rid::fight_copy_boxer_f0, {B::player});
    EXPECT_EQ(m.ds_word(P::ds::player_frame_wanted), 3);

    m.set_ds_word(P::ds::opponent_figure_words, 0x1111), m.set_ds_word(P::ds::opponent_figure_words_b, 0x2222);
    m.call(P::Rid::fight_boxer_flip_flag, {B::opponent});
    EXPECT_EQ(get(m, B::opponent, 0x72), 1);
    EXPECT_EQ(m.ds_word(P::ds::opponent_figure_words), 0x2222);
    m.call(P::Rid::fight_boxer_flip_flag, {B::opponent});
    EXPECT_EQ(get(m, B::opponent, 0x72), 0);
    EXPECT_EQ(m.ds_word(P::ds::opponent_figure_words), 0x1111);
    EXPECT_EQ(m.ds_word(P::ds::opponent_figure_words_b), 0x2222);

    // The pair is exchanged by three exclusive-ors: the first word holds
    // their XOR before it takes the second's value.
    for (const auto& [record, first, second] :
         {std::tuple<uint16_t, uint16_t, uint16_t>{B::player, P::ds::player_figure_words, P::ds::player_figure_words_b},
          {B::opponent, P::ds::opponent_figure_words, P::ds::opponent_figure_words_b}}) {
        m.set_ds_word(first, 0x1234), m.set_ds_word(second, 0x00FF);
        const uint32_t at = cpu_linear(P::dgroup, first);
        const std::vector<uint16_t> seen =
            words_seen_at_writes(at, at, [&] { m.call(P::Rid::fight_boxer_flip_flag, {record}); });
        EXPECT_EQ(seen, (std::vector<uint16_t>{0x1234, 0x1234 ^ 0x00FF})) << record;
        EXPECT_EQ(m.ds_word(first), 0x00FF);
        EXPECT_EQ(m.ds_word(second), 0x1234);
    }

    // Each way through the flip's 74 bytes: the flag's set (MOV AX,1 and
    // JMP) or clear (XOR), the player's exchange (six steps) with its JMP
    // over the opponent's.
    struct Case {
        uint16_t record, flag;
        uint64_t charged;
    } cases[] = {{B::player, 0, 19}, {B::player, 1, 18}, {B::opponent, 0, 18}, {B::opponent, 1, 17}};
    for (const Case& c : cases) {
        m.set_ds_word(uint16_t(c.record + 0x72), c.flag);
        const uint64_t before = cpu_cycles;
        m.call(P::Rid::fight_boxer_flip_flag, {c.record});
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.record << " " << c.flag;
    }
}

// The flip's exchange runs through AX: each exclusive-or loads the word it
// does not change first (MOV AX,[b]; XOR [a],AX; MOV AX,[a]; XOR [b],AX;
// MOV AX,[b]; XOR [a],AX), so the pair is read b, a, a, b, b, a.
TYPED_TEST(FightActions, TheFlipsExchangeLoadsEachOtherWordFirst) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (const auto& [record, a, b] :
         {std::tuple<uint16_t, uint16_t, uint16_t>{B::player, P::ds::player_figure_words, P::ds::player_figure_words_b},
          {B::opponent, P::ds::opponent_figure_words, P::ds::opponent_figure_words_b}}) {
        GameMachine<P> m;
        m.set_ds_word(a, 0x1234), m.set_ds_word(b, 0x00FF);
        const ReadSeen ra{cpu_linear(P::dgroup, a), 2}, rb{cpu_linear(P::dgroup, b), 2};
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_flip_flag, {record}).returned);
            for (const ReadSeen& r : log.all())
                if (r == ra || r == rb) seen.push_back(r);
        }
        EXPECT_EQ(seen, (std::vector<ReadSeen>{rb, ra, ra, rb, rb, ra})) << record;
        EXPECT_EQ(m.ds_word(a), 0x00FF);
        EXPECT_EQ(m.ds_word(b), 0x1234);
    }
}

constexpr uint16_t ENTRY = 0x6000;  // an AnimationEntry (the test's own place)

template <class P>
void entry(GameMachine<P>& m, uint8_t frames, uint8_t flags, int8_t duration) {
    m.set_ds_word(ENTRY, 0x0400), m.set_ds_word(ENTRY + 2, 0x3000);
    m.poke(P::dgroup, ENTRY + 4, {frames, 0x42, uint8_t(duration), flags});
}

template <class P>
void free_slots(GameMachine<P>& m, uint16_t record) {
    for (int k = 0; k < 5; k++) m.poke(P::dgroup, uint16_t(record + 0x8C + 20 * k + 0x12), {1});
}

TYPED_TEST(FightActions, AnActionSlotTakesTheEntryAndItsStart) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint8_t flags;
        uint16_t reverse, size, first;
        int duration;
        uint16_t want_duration;
    } cases[] = {
        {0x00, 0x00, 138, 0x0400, 7, 7},
        {0x01, 0x00, 69, 0x0400, -1, 12},      // the entry's own duration
        {0x03, 0x10, 72, 0x0400 + 9 * 72, 5, 5},  // reversed: the last frame first
        {0x02, 0x10, 144, 0x0400 + 9 * 144, 0, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        free_slots(m, B::player);
        m.poke(P::dgroup, B::player + 0x8C + 0x12, {0});  // slot 0 busy
        set(m, B::player, 0x8A, 1);
        entry(m, 10, c.flags, 12);
        CallResult r = m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 0x1203, c.duration, 0x2000, c.reverse});
        uint16_t s = B::player + 0x8C + 20;
        ASSERT_EQ(r.regs.AX, s);
        EXPECT_EQ(get(m, B::player, 0x8A), 2);
        EXPECT_EQ(m.ds_far(s), (Far{c.first, 0x3000})) << int(c.flags);
        EXPECT_EQ(m.ds_word(s + 4), c.want_duration);
        EXPECT_EQ(m.ds_word(s + 6), c.want_duration);
        EXPECT_EQ(m.ds_word(s + 8), 0x2000);
        EXPECT_EQ(m.ds_word(s + 0x0A), c.size);
        EXPECT_EQ(m.byte(P::dgroup, s + 0x0C), c.flags);
        EXPECT_EQ(m.byte(P::dgroup, s + 0x0D), 0x42);
        EXPECT_EQ(m.byte(P::dgroup, s + 0x0E), 0x03);
        EXPECT_EQ(m.byte(P::dgroup, s + 0x0F), 10);
        EXPECT_EQ(m.byte(P::dgroup, s + 0x10), 0);
        EXPECT_EQ(m.byte(P::dgroup, s + 0x11), c.reverse);
        EXPECT_EQ(m.byte(P::dgroup, s + 0x12), 0);
    }
    // The option word gives every slot full weight.
    GameMachine<P> m;
    free_slots(m, B::player);
    entry(m, 1, 0, 1);
    m.set_ds_word(P::ds::option_off_flag, 1);
    CallResult r = m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 8, 1, 0x0100, 0});
    EXPECT_EQ(m.ds_word(uint16_t(r.regs.AX + 8)), 0x4000);
}

// The slot takes the entry's byte +5 before its flags byte +7, each read
// as it is stored.
TYPED_TEST(FightActions, TheSlotReadsTheEntrysModeByteBeforeItsFlags) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    free_slots(m, B::player);
    entry(m, 3, 0x01, 5);
    const std::vector<uint16_t> reads = data_segment_reads(P::dgroup, [&] {
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, 1, 0x4000, 0}).returned);
    });
    auto first = [&](uint16_t off) { return std::find(reads.begin(), reads.end(), off) - reads.begin(); };
    ASSERT_LT(first(ENTRY + 7), std::ptrdiff_t(reads.size()));
    EXPECT_LT(first(ENTRY + 5), first(ENTRY + 7));
    EXPECT_EQ(cpu_memory[cpu_linear(WATCHED_DATA, B::player + 0x8C + 0x0D)], 0x42);
    EXPECT_EQ(cpu_memory[cpu_linear(WATCHED_DATA, B::player + 0x8C + 0x0C)], 0x01);
}

// The option word is read once, by its CMP before the weight's store: the
// stretch's charge looks at it through the peek.
TYPED_TEST(FightActions, TakingASlotReadsTheOptionWordOnce) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (uint16_t option : {0, 1}) {
        GameMachine<P> m;
        free_slots(m, B::player);
        entry(m, 3, 0x01, 5);
        m.set_ds_word(P::ds::option_off_flag, option);
        const uint32_t at = cpu_linear(P::dgroup, P::ds::option_off_flag);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, 1, 0x2000, 0}).returned);
        EXPECT_EQ(log.within(at, at + 1).size(), 1u) << option;
        EXPECT_EQ(m.ds_word(uint16_t(B::player + 0x8C + 0x08)), option ? 0x4000 : 0x2000) << option;
    }
}

// Taking a slot loads each argument word where a step takes it: the record
// (r) for the count's test, the entry (e) at each of its loads into BX, the
// mode (m) and the flags (f) at their stores, the flags again at the reverse
// bit's TEST, the duration (d) at its CMP and its MOV, the weight (w) only
// with the option word 0; the entry's frame count (c) at a reversed slot's
// step and at its own store. A full record or one without a free slot reads
// only the record.
TYPED_TEST(FightActions, TakingASlotLoadsEachArgumentAtItsStep) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;  // six arguments below it
    struct Case {
        const char* way;
        uint16_t busy, free, option, reverse;
        int16_t duration;
        const char* want;
    } cases[] = {
        {"full", 4, 1, 0, 0, 1, "r"},
        {"no free slot", 0, 0, 0, 0, 1, "r"},
        {"forward", 0, 1, 0, 0x00, 1, "remfefecddw"},
        {"reversed, the entry's duration", 0, 1, 1, 0x10, -1, "remfefececde"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        if (c.free) free_slots(m, B::player);
        set(m, B::player, 0x8A, c.busy);
        entry(m, 3, 0x01, 5);
        m.set_ds_word(P::ds::option_off_flag, c.option);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_state,
                               {B::player, ENTRY, 2, uint16_t(c.duration), 0x2000, c.reverse})
                            .returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{TOP - 12, 'r'}, {TOP - 10, 'e'}, {TOP - 8, 'm'}, {TOP - 6, 'd'}, {TOP - 4, 'w'},
                                {TOP - 2, 'f'}, {ENTRY + 4, 'c'}});
        }
        EXPECT_EQ(got, c.want) << c.way;
    }
}

// The frame pointer is stored as the entry gives it, and a reversed slot's
// offset word is then moved on to the last frame: the offset as each write
// to it finds it.
TYPED_TEST(FightActions, AReversedSlotMovesItsStoredFramePointerOn) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t reverse;
        std::vector<uint16_t> seen;
    };
    for (const Case& c : {Case{0x00, {0}}, Case{0x10, {0, 0x0400}}}) {
        GameMachine<P> m;
        free_slots(m, B::player);
        entry(m, 10, 0x00, 12);
        const uint32_t at = RoutineMachine::lin(P::dgroup, B::player + 0x8C);
        const std::vector<uint16_t> seen = words_seen_at_writes(at, at, [&] {
            EXPECT_TRUE(m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, 1, 0x4000, c.reverse}).returned);
        });
        EXPECT_EQ(seen, c.seen) << c.reverse;
        EXPECT_EQ(m.ds_word(B::player + 0x8C), c.reverse ? 0x0400 + 9 * 138 : 0x0400) << c.reverse;
    }
}

// Taking a slot keeps two local words below its BP.
TYPED_TEST(FightActions, TakingASlotKeepsTwoLocalWords) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 12 - 4 - 2;  // six arguments
    GameMachine<P> m;
    free_slots(m, B::player);
    entry(m, 1, 0, 1);
    LowestSp sp;
    ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, 1, 0x4000, 0}).returned);
    EXPECT_EQ(sp.seen, uint16_t(BP_AT - 4));
}

TYPED_TEST(FightActions, FourBusySlotsRefuseAnother) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    free_slots(m, B::player);
    entry(m, 1, 0, 1);
    set(m, B::player, 0x8A, 4);
    CallResult r = m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, 1, 0x4000, 0});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(m.writes(), ByteRanges{});
    // A count below 4 is raised before the search; one that disagrees with
    // the flags then finds no slot within the five, and nothing else is written.
    GameMachine<P> n;
    entry(n, 1, 0, 1);
    set(n, B::player, 0x8A, 2);
    r = n.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, 1, 0x4000, 0});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(get(n, B::player, 0x8A), 3);
    EXPECT_EQ(n.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, B::player + 0x8A), 1}}));
}

// The search over the five slots with the others taken: the free one
// fourth, last, or none, where the byte a sixth slot's free flag would take
// (the record's word after the table) says free: the search never reads it.
TYPED_TEST(FightActions, TheSlotSearchEndsWithTheFifthSlot) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t PAST = B::player + 0x8C + 20 * 5 + 0x12;
    for (int free : {3, 4, -1}) {
        GameMachine<P> m;
        entry(m, 1, 0, 1);
        set(m, B::player, 0x8A, 3);
        if (free >= 0) m.poke(P::dgroup, uint16_t(B::player + 0x8C + 20 * free + 0x12), {1});
        m.poke(P::dgroup, PAST, {1});
        CallResult r = m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, 1, 0x4000, 0});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, free >= 0 ? uint16_t(B::player + 0x8C + 20 * free) : 0) << free;
        EXPECT_EQ(m.byte(P::dgroup, PAST), 1) << free;
        if (free < 0) {
            EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, B::player + 0x8A), 1}})) << "nothing but the count";
        }
    }
}

// Every way through the slot's start charges its steps: the frame and the
// count's test (6), a full record's XOR and exit, the search's set-up (4),
// each slot's test (3) and each busy one's step and loop test (4), the
// slot's stores with the size by its flag bits, a reversed slot's offset,
// the duration by its sign, the weight by the option, and the exit.
TYPED_TEST(FightActions, TakingASlotChargesEachWayThroughItsSteps) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        const char* name;
        uint16_t busy;
        int free;  // the free slot, -1 none
        uint8_t flags;
        uint16_t reverse;
        int duration;
        uint16_t option;
        uint64_t cycles;
        size_t polls;
    } cases[] = {
        {"four busy", 4, 0, 0x00, 0, 7, 0, 6 + 2 + 3, 0},
        {"none free", 2, -1, 0x00, 0, 7, 0, 6 + 4 + 5 * (3 + 4) + 1 + 3, 4},
        {"the first slot", 0, 0, 0x00, 0, 7, 0, 6 + 4 + 3 + 28 + 15 + 3, 0},
        {"the second, reversed, the entry's duration, full weight", 1, 1, 0x03, 0x10, -1, 1,
         6 + 4 + (3 + 4) + 3 + 30 + 7 + 20 + 3, 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        entry(m, 10, c.flags, 12);
        set(m, B::player, 0x8A, c.busy);
        if (c.free >= 0) m.poke(P::dgroup, uint16_t(B::player + 0x8C + 20 * c.free + 0x12), {1});
        m.set_ds_word(P::ds::option_off_flag, c.option);
        PollTrail trail(m.traces);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, uint16_t(c.duration), 0x4000, c.reverse})
                        .returned)
            << c.name;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.name;
        EXPECT_EQ(trail.polls.size(), c.polls) << c.name;
    }
}

// The slot pointer [BP-2] and the index [BP-4] live in the frame: each
// "slot into BX" loads the pointer (the search's test, the bytes', the far
// pointer's, a reversed slot's, the count's and the entry's own duration's
// stores, the result into AX); a busy slot's step adds to the pointer in
// place and steps and compares the index there. A reversed slot multiplies
// by the slot's size word.
TYPED_TEST(FightActions, TakingASlotKeepsItsPointerAndIndexInTheFrame) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 * 6 - 4 - 2;  // below six arguments, the return and BP
    struct Case {
        const char* name;
        int free;  // the free slot, -1 none
        uint16_t reverse;
        int duration;
        const char* order;  // 'p' the pointer, 'i' the index, 'z' the found slot's size word
    } cases[] = {
        {"none free", -1, 0, 7, "ppiippiippiippiippii"},
        {"the first slot", 0, 0, 7, "ppppp"},
        {"the third, reversed, the entry's duration", 2, 0x10, -1, "ppiippiip" "pppzpp" "p"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        entry(m, 10, 0x00, 12);
        set(m, B::player, 0x8A, 1);
        if (c.free >= 0) m.poke(P::dgroup, uint16_t(B::player + 0x8C + 20 * c.free + 0x12), {1});
        const uint16_t size_at = uint16_t(B::player + 0x8C + 20 * (c.free < 0 ? 0 : c.free) + 0x0A);
        std::string got;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 2, uint16_t(c.duration), 0x4000, c.reverse});
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{BP - 2, 'p'}, {BP - 4, 'i'}, {size_at, 'z'}});
        }
        ASSERT_TRUE(r.returned) << c.name;
        EXPECT_EQ(got, c.order) << c.name;
        EXPECT_EQ(r.regs.AX, c.free < 0 ? 0 : B::player + 0x8C + 20 * c.free) << c.name;
    }
}

// The kind's low byte and the flags' low byte go into the slot through AL,
// each loaded alone; the reverse bit's later test takes the flags' word.
TYPED_TEST(FightActions, TakingASlotLoadsTheKindAndTheFlagsAsBytes) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 2 * 6;  // [BP+6], the first of six
    for (uint16_t flags : {0x0000, 0x0110}) {
        GameMachine<P> m;
        entry(m, 10, 0x00, 12);
        set(m, B::player, 0x8A, 1);
        m.poke(P::dgroup, uint16_t(B::player + 0x8C + 0x12), {1});
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_set_state, {B::player, ENTRY, 0x0102, 7, 0x4000, flags}).returned);
        const uint32_t kind_at = RoutineMachine::lin(cpu_regs.SS, ARGS + 4);
        const uint32_t flags_at = RoutineMachine::lin(cpu_regs.SS, ARGS + 10);
        EXPECT_EQ(log.within(kind_at, kind_at + 2), (std::vector<ReadSeen>{{kind_at, 1}})) << flags;
        EXPECT_EQ(log.within(flags_at, flags_at + 2), (std::vector<ReadSeen>{{flags_at, 1}, {flags_at, 2}})) << flags;
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(B::player + 0x8C + 0x0E)), 0x02) << flags;
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(B::player + 0x8C + 0x11)), flags & 0x10) << flags;
    }
}

TYPED_TEST(FightActions, APunchCostsStaminaByDistanceOutcomeAndHealth) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t PUNCH = P::ds::punch_table + 16 * 2;
    struct Case {
        uint16_t computer, health, outcome;
        int distance;
        uint16_t cost;
        // The routine's own instructions (210 bytes) on its way: the frame
        // and side, the base factor and distance, each product's pushes,
        // CALL, ADD SP and store, the factor's and the replay's tests, the
        // counters, the stamina and endurance, the exit.
        uint64_t charged;
    } cases[] = {
        {0, 0x4000, 1, 500, 0x600, 56},  {0, 0x4000, 2, 500, 0xA00, 57}, {0, 0x4000, 2, 749, 0xA00, 57},
        {0, 0x4000, 2, 750, 0x280, 59},  {0, 0x4000, 2, 751, 0x180, 58}, {0, 0x4000, 3, 500, 0x600, 54},
        {0, 0x0000, 1, 500, 0x1200, 56}, {1, 0x4000, 1, 500, 0x840, 57},
    };
    constexpr uint64_t PRODUCTS = 3 * 13;  // the three products' own steps, in line
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::punch_table + 16 * 2 + 4, 0x4000);
        m.set_ds_word(P::ds::computer_flags, c.computer);
        m.set_ds_word(P::ds::boxer_distance, uint16_t(c.distance));
        set(m, B::player, 0x10, c.health);
        set(m, B::player, 0x0E, 0x3000);
        set(m, B::player, 0x12, 5);
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::fight_charge_punch, {B::player, PUNCH, c.outcome});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before - PRODUCTS, c.charged) << c.outcome << " " << c.distance;
        EXPECT_EQ(get(m, B::player, 0x0E), 0x3000 - c.cost) << c.computer << " " << c.health << " " << c.distance;
        EXPECT_EQ(r.regs.AX, c.cost) << "AX = the cost taken";
        EXPECT_EQ(get(m, B::player, 0x12), uint16_t(-5));
        uint16_t landed = c.outcome == 1 ? 1 : 0;
        EXPECT_EQ(m.ds_word(P::ds::player_stats + 0), 1);
        EXPECT_EQ(m.ds_word(P::ds::player_stats + 6), 1);
        EXPECT_EQ(m.ds_word(P::ds::player_stats + 2), landed);
        EXPECT_EQ(m.ds_word(P::ds::player_stats + 8), landed);
    }
}

// The charge keeps the side (S), the cost (C) and the outcome factor (F) in
// its frame and loads them at each step; it takes the record (r), the punch
// (p) and the outcome (o) from their argument words where the steps load
// them, and compares the distance (d) in memory at each of its tests.
TYPED_TEST(FightActions, TheChargeLoadsItsLocalsAndArgumentsAtEachStep) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP, BP = TOP - 6 - 4 - 2;
    struct Case {
        uint16_t outcome, distance, replay;
        const char* want;
    } cases[] = {
        {2, 500, 0, "rSdpCodSoFCrCrC"},  // stopped close by
        {1, 800, 0, "rSdCpCoSoFCrCrC"},  // landed from afar: the quarter in place
        {3, 500, 1, "rSdpCoFCrCrC"},     // in a replay: no statistics
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::punch_table + 4, 0x4000);
        m.set_ds_word(P::ds::boxer_distance, c.distance);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        set(m, B::player, 0x10, 0x4000), set(m, B::player, 0x0E, 0x3000);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_charge_punch, {B::player, P::ds::punch_table, c.outcome}).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{TOP - 6, 'r'}, {TOP - 4, 'p'}, {TOP - 2, 'o'}, {P::ds::boxer_distance, 'd'},
                                {BP - 2, 'S'}, {BP - 4, 'C'}, {BP - 6, 'F'}});
        }
        EXPECT_EQ(got, c.want) << c.outcome;
    }
}

// Both keep three local words: what they call runs beneath them.
TYPED_TEST(FightActions, TheActionAndTheChargeKeepThreeLocalWords) {
    using P = TypeParam;
    using B = Boxers<P>;
    {
        constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments
        GameMachine<P> m;
        ready(m);
        Fake& seq = m.fake(P::Rid::fight_boxer_start_sequence);
        ASSERT_TRUE(m.call(P::Rid::fight_start_action, {B::player, 1}).returned);
        ASSERT_EQ(seq.count(), 1u);
        EXPECT_EQ(seq.calls[0].regs.SP, uint16_t(BP_AT - 6 - 6 - 4));
    }
    {
        constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three arguments
        GameMachine<P> m;
        m.set_ds_word(P::ds::boxer_distance, 500);
        Fake& mul = m.fake(P::Rid::geo_fixmul);
        ASSERT_TRUE(m.call(P::Rid::fight_charge_punch, {B::player, P::ds::punch_table, 1}).returned);
        ASSERT_GE(mul.count(), 1u);
        EXPECT_EQ(mul.calls[0].regs.SP, uint16_t(BP_AT - 6 - 4 - 4));
    }
}

TYPED_TEST(FightActions, StaminaStopsAtZeroAndAReplayCountsNothing) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    m.set_ds_word(P::ds::punch_table + 4, 0x4000);
    m.set_ds_word(P::ds::boxer_distance, 500);
    m.set_ds_word(P::ds::replay_flag, 1);
    set(m, B::opponent, 0x10, 0x4000);
    set(m, B::opponent, 0x0E, 0x0100);
    m.call(P::Rid::fight_charge_punch, {B::opponent, P::ds::punch_table, 1});
    EXPECT_EQ(get(m, B::opponent, 0x0E), 0);
    EXPECT_EQ(get(m, B::opponent, 0x12), uint16_t(-10));
    for (uint16_t off : {0x00, 0x02, 0x06, 0x08}) EXPECT_EQ(m.ds_word(uint16_t(P::ds::opponent_stats + off)), 0);
}

// The cost is taken off the stamina in place and the floor stores 0 over a
// negative result: past 0 the word is written twice, the difference first.
TYPED_TEST(FightActions, TheChargeStepsStaminaInPlaceThenFloorsIt) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t stamina;
        std::vector<uint16_t> written;  // the cost is 600h
    } cases[] = {{0x1000, {0x0A00}}, {0x0600, {0x0000}}, {0x0100, {0xFB00, 0x0000}}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::punch_table + 4, 0x4000);
        m.set_ds_word(P::ds::boxer_distance, 500);
        set(m, B::opponent, 0x10, 0x4000);
        set(m, B::opponent, 0x0E, c.stamina);
        static std::vector<uint16_t> seen;
        seen.clear();
        {
            WriteWatch w(cpu_linear(P::dgroup, uint16_t(B::opponent + 0x0E)),
                         [](uint32_t, uint16_t v) { seen.push_back(v); });
            ASSERT_TRUE(m.call(P::Rid::fight_charge_punch, {B::opponent, P::ds::punch_table, 1}).returned);
        }
        EXPECT_EQ(seen, c.written) << std::hex << c.stamina;
    }
}

}  // namespace
