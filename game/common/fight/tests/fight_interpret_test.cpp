// The command interpretation: the stepping table with and without the
// mirror, arming and releasing punches, actions, getting up, and the
// presentation pose's random actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/common/fight/fight_record.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/call_stretches.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightChooseCommand, Vga, Cga, Ega, Tandy);

template <class P>
constexpr uint16_t PLAYER = P::ds::player_boxer;
template <class P>
constexpr uint16_t STYLE = P::ds::boxer_styles;
template <class P>
constexpr uint16_t SLOT = PLAYER<P> + 0x8C;

// A word as the call log shows it.
std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", unsigned(v));
    return b;
}

// A call of `name` on the player's record with the word `rest`, as logged.
template <class P>
std::string on_player(const std::string& name, const std::string& rest) {
    return name + "(" + hex4(PLAYER<P>) + "," + rest + ")";
}

template <class P>
struct Command {
    GameMachine<P> m;
    CallLog log;
    Command() {
        watch(m, log, P::Rid::ctl_next_command, "n");
        for (typename P::Rid id : {P::Rid::draw3d_select_palette_set, P::Rid::fight_stop_countdown,
                            P::Rid::fight_halt_action, P::Rid::ai_random})
            watch(m, log, id, "");
        watch(m, log, P::Rid::fight_boxer_set_hold, "ww");
        watch(m, log, P::Rid::fight_start_action, "ww");
        watch(m, log, P::Rid::fight_boxer_start_sequence, "wwn");
        for (int k = 0; k < 16; k++)
            m.poke(P::dgroup, uint16_t(P::ds::nibble_table + k), {uint8_t(k)});  // code = direction
        for (int v = 0; v < 16; v++) {
            m.set_ds_word(uint16_t(P::ds::punch_by_direction + 2 * v), uint16_t(0x100 + v));
            m.set_ds_word(uint16_t(P::ds::mirror_direction + 2 * v), uint16_t(v ? 10 - v : 0));
        }
        m.set_ds_word(PLAYER<P> + 0x02, STYLE<P>);
        m.set_ds_word(PLAYER<P> + 0x24, 7);
        m.set_ds_word(PLAYER<P> + 0x46, 7);
        m.set_ds_word(PLAYER<P> + 0x40, 7);
    }
    void run(uint8_t cmd) {
        log.lines.clear();
        log.answers["ctl_next_command"] = {uint16_t(0xAB00 | cmd)};
        // Every way through charges each call's pushes and CALL and the
        // ADD SP (or POP CX) after it.
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::fight_choose_command, {0}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << int(cmd);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << int(cmd);
    }
    std::vector<std::string> calls() const { return {log.lines.begin() + 1, log.lines.end()}; }
};

TYPED_TEST(FightChooseCommand, DirectionsSetTheSteppingWishAndMotion) {
    using P = TypeParam;
    struct Row {
        uint16_t dir, on, plain, mirrored;
    };
    const Row rows[9] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {2, 1, 2, 4}, {0, 0, 2, 4}, {4, 1, 2, 4},
                         {0, 0, 3, 3}, {3, 1, 4, 2}, {0, 0, 4, 2}, {1, 1, 4, 2}};
    for (uint16_t mirror : {0, 1}) {
        for (uint8_t v = 0; v < 11; v++) {
            Command<P> c;
            c.m.set_ds_word(STYLE<P> + 0x2A, mirror);
            c.run(v);
            const Row r = v <= 8 ? rows[v] : Row{0, 0, 0, 0};
            EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x46), r.dir) << int(v);
            EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x40), r.on) << int(v);
            EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x24), mirror ? r.mirrored : r.plain) << int(v) << " " << mirror;
            EXPECT_EQ(c.m.byte(P::dgroup, PLAYER<P> + 0x19), v);
            EXPECT_TRUE(c.calls().empty());
        }
    }
}

// Only the directions that move (2, 4, 6, 8) store the motion words: the
// others leave them at the 0s the command stored first (+46h before the
// buttons' test, +40h before the direction's call), as do a missing
// direction and one past 8.
TYPED_TEST(FightChooseCommand, OnlyMovingDirectionsStoreTheMotionWords) {
    using P = TypeParam;
    for (uint16_t field : {fight::rec::motion_dir, fight::rec::motion_on}) {
        for (uint16_t mirror : {0, 1}) {
            for (uint8_t v = 0; v < 11; v++) {
                Command<P> c;
                c.m.set_ds_word(STYLE<P> + 0x2A, mirror);
                const uint32_t at = RoutineMachine::lin(P::dgroup, uint16_t(PLAYER<P> + field));
                const std::vector<uint16_t> replaced = words_seen_at_writes(at, at, [&c, v] { c.run(v); });
                const bool moves = v >= 2 && v <= 8 && v % 2 == 0;
                const std::vector<uint16_t> want = moves ? std::vector<uint16_t>{7, 0} : std::vector<uint16_t>{7};
                EXPECT_EQ(replaced, want)
                    << "+" << hex4(field) << " direction " << int(v) << " mirror " << mirror;
            }
        }
    }
}

// Every way out ends in the jump to the shared exit and its five
// instructions (POP DI, POP SI, MOV SP,BP, POP BP, RETF), after a call's
// ADD SP or the command byte's store where one comes last.
TYPED_TEST(FightChooseCommand, EveryWayOutChargesTheJumpAndTheEpilogue) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint8_t cmd;
        uint16_t running;
        uint64_t last;
    };
    const Case cases[] = {
        {"a direction", 0x02, 0, 6},
        {"no direction", 0x00, 0, 6},
        {"B arms a punch", 0x22, 0, 7},
        {"A starts an action", 0x12, 0, 7},
        {"a sequence running keeps the byte", 0x02, 1, 7},
    };
    for (const Case& k : cases) {
        Command<P> c;
        c.m.set_ds_word(uint16_t(PLAYER<P> + fight::rec::sequence_running), k.running);
        EntryCharge charge;
        c.run(k.cmd);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_FALSE(charges.empty()) << k.name;
        EXPECT_EQ(charges.back(), k.last) << k.name;
    }
}

// The stretches after the direction's call (POP CX first) and the random
// draws: each takes the instructions to the next call or the exit, the
// pushes, PUSH CS before a call into this segment and the CALL, and the
// exit's ADD SP and five after a call.
TYPED_TEST(FightChooseCommand, EachStretchAfterADirectionOrADrawIsCharged) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint8_t cmd;
        uint16_t direction, mirror, presentation, first_draw;
        std::vector<uint64_t> gaps;  // from the first call after the command's on
    };
    // The direction's range after its POP CX: OR and JZ, then CMP and JA;
    // the Tandy program's one test of the direction less one (DEC, CMP with
    // 7, JA) for 0, past 8 and in range alike.
    constexpr bool less_one = std::is_same_v<P, Tandy>;
    const uint64_t zero = less_one ? 4 : 3, range = less_one ? 4 : 3 + 2;
    const Case cases[] = {
        {"A starts an action", 0x12, 2, 0, 0, 0, {5, 7}},
        {"B arms a punch", 0x22, 2, 0, 0, 0, {11, 7}},
        {"B mirrored", 0x22, 2, 1, 0, 0, {14, 7}},
        {"no direction", 0x00, 0, 0, 0, 0, {zero + 6}},
        {"a step", 0x02, 2, 0, 0, 0, {range + 9 + 6}},
        {"a mirrored wish alone", 0x03, 3, 0, 0, 0, {range + 7 + 6}},
        {"a wish alone", 0x01, 1, 0, 0, 0, {range + 4 + 6}},
        {"past the directions", 0x09, 9, 0, 0, 0, {range + 6}},
        {"far past the directions", 0x0F, 0xFFFF, 0, 0, 0, {range + 6}},
        {"the pose holds a punch", 0x00, 0, 0, 1, 0x2000, {3, 7, 7}},
        {"the pose takes an action", 0x00, 0, 0, 1, 0, {3, 9, 7}},
    };
    for (const Case& k : cases) {
        Command<P> c;
        std::vector<uint64_t> at;
        auto mark = [&at] { at.push_back(cpu_cycles); };
        watch(c.m, c.log, P::Rid::input_joystick_flag, "n", mark);
        c.log.answers[routine_name<P>(P::Rid::input_joystick_flag)] = {k.direction};
        watch(c.m, c.log, P::Rid::ai_random, "", mark);
        c.log.answers["ai_random"] = {k.first_draw, 4};
        watch(c.m, c.log, P::Rid::fight_boxer_set_hold, "ww", mark);
        watch(c.m, c.log, P::Rid::fight_start_action, "ww", mark);
        c.m.set_ds_word(STYLE<P> + 0x2A, k.mirror);
        c.m.set_ds_word(P::ds::presentation_flags, k.presentation);
        c.run(k.cmd);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(gaps, k.gaps) << k.name;
    }
}

TYPED_TEST(FightChooseCommand, ButtonBArmsOncePerByteAndMirrorsTheDirection) {
    using P = TypeParam;
    Command<P> c;
    c.run(0x22);
    EXPECT_EQ(c.calls(), std::vector<std::string>{on_player<P>(routine_name<P>(P::Rid::fight_boxer_request_punch), "0102")});
    c.run(0x22);  // held: the same byte arms nothing
    EXPECT_TRUE(c.calls().empty());
    c.run(0x33);  // A and B together act as B; a new byte arms again
    EXPECT_EQ(c.calls(), std::vector<std::string>{on_player<P>(routine_name<P>(P::Rid::fight_boxer_request_punch), "0103")});
    c.m.set_ds_word(PLAYER<P> + 0x28, 1);
    c.run(0x24);  // a punch is armed
    EXPECT_TRUE(c.calls().empty());

    Command<P> m;
    m.m.set_ds_word(STYLE<P> + 0x2A, 1);
    m.run(0x22);
    EXPECT_EQ(m.calls(), std::vector<std::string>{on_player<P>(routine_name<P>(P::Rid::fight_boxer_request_punch), "0108")});
}

TYPED_TEST(FightChooseCommand, ReleasingBBeforeFrame8FadesThePunch) {
    using P = TypeParam;
    for (uint8_t frame : {7, 8}) {
        Command<P> c;
        c.m.set_ds_word(PLAYER<P> + 0x28, 1);
        c.m.set_ds_word(PLAYER<P> + 0x34, SLOT<P>);
        c.m.poke(P::dgroup, SLOT<P> + 0x0E, {2});
        c.m.poke(P::dgroup, SLOT<P> + 0x10, {frame});
        c.run(0x03);
        const bool released = frame == 7;
        EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x28), released ? 0 : 1);
        EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x2A), released ? 1 : 0);
        EXPECT_EQ(c.m.byte(P::dgroup, SLOT<P> + 0x0E), released ? 5 : 2);
        EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x36), released ? SLOT<P> : 0);
        EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x24), 2);  // the direction still steps
    }
}

TYPED_TEST(FightChooseCommand, ButtonAStartsTheUnmirroredAction) {
    using P = TypeParam;
    Command<P> c;
    c.m.set_ds_word(STYLE<P> + 0x2A, 1);
    c.m.poke(P::dgroup, PLAYER<P> + 0x19, {0x44});
    c.run(0x16);
    EXPECT_EQ(c.calls(), std::vector<std::string>{on_player<P>("fight_start_action", "0006")});
    EXPECT_EQ(c.m.byte(P::dgroup, PLAYER<P> + 0x19), 0x44);
    EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x24), 0);

    Command<P> r;  // a running sequence only records the byte
    r.m.set_ds_word(PLAYER<P> + 0x5C, 1);
    r.run(0x16);
    EXPECT_TRUE(r.calls().empty());
    EXPECT_EQ(r.m.byte(P::dgroup, PLAYER<P> + 0x19), 0x16);
    EXPECT_EQ(r.m.ds_word(PLAYER<P> + 0x24), 7);
}

// A downed boxer's rising: the buttons' test, the posture's compares, the sequence's pushes,
// PUSH CS and CALL, the ADD SP with the status store and the next CALL (PUSH
// CS and CALL to stop the count), and a third knockdown's result store, PUSH
// CS and CALL before the halt.
TYPED_TEST(FightChooseCommand, TheRisingChargesItsPushesAndStores) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t posture, knockdowns;
        std::vector<uint64_t> last;  // from the posture's test on
    };
    const Case cases[] = {
        {"posture 7", 7, 1, {2, 2, 7, 3, 2, 4, 6}},
        {"posture 8", 8, 1, {2, 2, 2, 7, 3, 2, 4, 6}},
        {"a third knockdown", 7, 3, {2, 2, 7, 3, 2, 4, 3, 6}},
    };
    for (const Case& k : cases) {
        Command<P> c;
        c.m.set_ds_word(PLAYER<P> + 0x0C, 1);
        c.m.set_ds_word(PLAYER<P> + 0x16, k.posture);
        c.m.set_ds_word(P::ds::player_stats + 0x0A, k.knockdowns);
        EntryCharge charge;
        c.run(0x10);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), k.last.size()) << k.name;
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - std::ptrdiff_t(k.last.size()), charges.end()), k.last)
            << k.name;
    }
}

// The command's fetch and the first tests: the frame with its local and the
// two saved registers, the index's PUSH and CALL FAR; ADD SP, the byte's
// store, the record from the index and the status test; on the canvas the
// running sequence's test, the statistics from the index with the count-out
// word's test (and then the replay flag's), the buttons' test; standing, the
// pose word through the index's word offset, the punch and hold flags' tests
// each (in the CGA program after one more of the running sequence), the two
// words' 0s with button B's test, B's byte and punch tests, the byte's
// store; A's running sequence test.
TYPED_TEST(FightChooseCommand, TheFetchAndTheFirstTestsChargeTheirSteps) {
    using P = TypeParam;
    std::vector<uint64_t> pose{7, 8, 2, 4};
    if (std::is_same_v<P, Cga>) pose.push_back(2);
    auto in_pose = [&pose](std::vector<uint64_t> rest) {
        rest.insert(rest.begin(), pose.begin(), pose.end());
        return rest;
    };
    struct Case {
        const char* name;
        uint16_t down, running, counted_out, replay;
        uint8_t cmd;
        std::vector<uint64_t> first;
        uint16_t pose = 0, armed = 0, hold = 0;
        uint8_t last = 0;
    };
    const Case cases[] = {
        {"standing", 0, 0, 0, 0, 0x02, {7, 8, 2}},
        {"down, still falling", 1, 1, 0, 0, 0x10, {7, 8, 2, 6}},
        {"down, counted out", 1, 0, 1, 0, 0x10, {7, 8, 2, 5, 2, 6}},
        {"down, counted out, replayed", 1, 0, 1, 1, 0x10, {7, 8, 2, 5, 2, 2, 2}},
        {"down, no button", 1, 0, 0, 0, 0x03, {7, 8, 2, 5, 2, 6}},
        {"down, a button", 1, 0, 0, 0, 0x10, {7, 8, 2, 5, 2, 2}},
        {"in the pose, a punch armed", 0, 0, 0, 0, 0x00, in_pose({2, 6}), 1, 1, 0},
        {"in the pose, a punch held", 0, 0, 0, 0, 0x00, in_pose({2, 2, 6}), 1, 0, 1},
        {"in the pose, a draw", 0, 0, 0, 0, 0x00, in_pose({2, 2, 1}), 1},
        {"B, the same byte", 0, 0, 0, 0, 0x22, {7, 8, 2, 4, 4, 3, 6}, 0, 0, 0, 0x22},
        {"B, a punch armed", 0, 0, 0, 0, 0x22, {7, 8, 2, 4, 4, 3, 2, 6}, 0, 1},
        {"B arms", 0, 0, 0, 0, 0x22, {7, 8, 2, 4, 4, 3, 2, 1, 2}},
        {"A", 0, 0, 0, 0, 0x12, {7, 8, 2, 4, 4, 2, 2, 2, 2}},
    };
    for (const Case& k : cases) {
        Command<P> c;
        c.m.set_ds_word(PLAYER<P> + 0x0C, k.down);
        c.m.set_ds_word(PLAYER<P> + 0x16, 7);
        c.m.set_ds_word(uint16_t(PLAYER<P> + fight::rec::sequence_running), k.running);
        c.m.set_ds_word(uint16_t(P::ds::player_stats + fight::stats::result_c), k.counted_out);
        c.m.set_ds_word(P::ds::replay_flag, k.replay);
        c.m.set_ds_word(P::ds::presentation_flags, k.pose);
        c.m.set_ds_word(uint16_t(PLAYER<P> + fight::rec::punch_armed), k.armed);
        c.m.set_ds_word(uint16_t(PLAYER<P> + fight::rec::hold), k.hold);
        c.m.poke(P::dgroup, uint16_t(PLAYER<P> + fight::rec::last_command), {k.last});
        EntryCharge charge;
        c.run(k.cmd);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), k.first.size()) << k.name;
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + std::ptrdiff_t(k.first.size())), k.first)
            << k.name;
    }
}

TYPED_TEST(FightChooseCommand, ADownedBoxerGetsUpFromItsDownPostures) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t posture, replay, knockdowns, counted_out;
        uint8_t cmd;
        std::vector<std::string> calls;
        uint16_t status, result_b;
    };
    const std::vector<std::string> up7{on_player<P>("fight_boxer_start_sequence", hex4(P::ds::getup_moves) + ",1"),
                                       routine_name<P>(P::Rid::draw3d_select_draw_items) + "()", "fight_stop_countdown()"};
    const std::vector<std::string> up8{on_player<P>("fight_boxer_start_sequence", hex4(P::ds::getup_rope_moves) + ",2"),
                                       routine_name<P>(P::Rid::draw3d_select_draw_items) + "()", "fight_stop_countdown()"};
    std::vector<std::string> third = up7;
    third.push_back("fight_halt_action()");
    const Case cases[] = {
        {"posture 7", 7, 0, 1, 0, 0x10, up7, 0, 0},
        {"posture 8", 8, 0, 1, 0, 0x20, up8, 0, 0},
        {"still falling", 5, 0, 1, 0, 0x10, {}, 1, 0},
        {"no button", 7, 0, 1, 0, 0x03, {}, 1, 0},
        {"third knockdown halts", 7, 0, 3, 0, 0x10, third, 0, 1},
        {"third knockdown in a replay", 7, 1, 3, 0, 0x10, up7, 0, 0},
        {"counted out", 7, 0, 1, 1, 0x10, {}, 1, 0},
        {"counted out, replayed", 7, 1, 1, 1, 0x10, up7, 0, 0},
    };
    for (const Case& k : cases) {
        Command<P> c;
        c.m.set_ds_word(PLAYER<P> + 0x0C, 1);
        c.m.set_ds_word(PLAYER<P> + 0x16, k.posture);
        c.m.set_ds_word(P::ds::replay_flag, k.replay);
        c.m.set_ds_word(P::ds::player_stats + 0x0A, k.knockdowns);
        c.m.set_ds_word(P::ds::player_stats + 0x72, k.counted_out);
        c.m.poke(P::dgroup, PLAYER<P> + 0x19, {0x55});
        c.run(k.cmd);
        EXPECT_EQ(c.calls(), k.calls) << k.name;
        EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x0C), k.status) << k.name;
        EXPECT_EQ(c.m.ds_word(P::ds::player_stats + 0x70), k.result_b) << k.name;
        EXPECT_EQ(c.m.byte(P::dgroup, PLAYER<P> + 0x19), 0x55) << k.name;
    }
}

// The words are read where their tests stand: the mirror word after the
// direction is known (a direction call that turns the mirror on is seen),
// the replay flag of the third-knockdown test after the countdown is
// stopped (a replay begun there halts nothing).
// A downed boxer's rising compares the posture word in memory at each of
// its two tests: once for 7, and again for 8 when it is not 7.
TYPED_TEST(FightChooseCommand, TheRisingComparesThePostureAtEachTest) {
    using P = TypeParam;
    for (auto [posture, reads] : {std::pair<uint16_t, size_t>{7, 1}, {8, 2}, {5, 2}}) {
        Command<P> c;
        c.m.set_ds_word(PLAYER<P> + 0x0C, 1);
        c.m.set_ds_word(PLAYER<P> + 0x16, posture);
        const uint32_t at = cpu_linear(P::dgroup, PLAYER<P> + 0x16);
        ReadLog log;
        c.run(0x10);
        EXPECT_EQ(log.within(at, at + 1).size(), reads) << posture;
    }
}

// After the command's call the index comes from its argument word again
// (the record's and the statistics' MUL [BP+6], the pose word's MOV
// BX,[BP+6]), each test or load of the command reads its frame byte, and
// the rising reads the replay flag once.
TYPED_TEST(FightChooseCommand, AfterTheCallTheIndexAndTheCommandComeFromTheFrame) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;  // the index at TOP-2, the command at [BP-2] = TOP-10
    struct Case {
        const char* name;
        uint16_t status, running;
        uint8_t cmd;
        const char* order;
    };
    const Case cases[] = {
        {"rising", 1, 0, 0x10, "iiicr"},
        {"running", 0, 1, 0x10, "iic"},
        {"button B", 0, 0, 0x20, "iiicclc"},
        {"button A", 0, 0, 0x10, "iiiccc"},
    };
    for (const Case& k : cases) {
        Command<P> c;
        c.m.set_ds_word(PLAYER<P> + 0x0C, k.status);
        c.m.set_ds_word(PLAYER<P> + 0x16, 7);
        c.m.set_ds_word(PLAYER<P> + 0x5C, k.running);
        std::string order;
        {
            ReadLog log;
            c.run(k.cmd);
            order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                                 {{TOP - 2, 'i'}, {TOP - 10, 'c'}, {P::ds::replay_flag, 'r'}, {PLAYER<P> + 0x19, 'l'}});
        }
        EXPECT_EQ(order, k.order) << k.name;
    }
}

TYPED_TEST(FightChooseCommand, TheMirrorAndReplayWordsAreReadAtTheirTests) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint8_t cmd;
        std::string hold;     // the punch held, or empty
        uint16_t step;        // +24h afterwards (cleared before a punch)
    };
    const Case cases[] = {
        {"punch", 0x22, on_player<P>(routine_name<P>(P::Rid::fight_boxer_request_punch), "0108"), 0},
        {"no button", 0x02, "", 4},
    };
    for (const Case& k : cases) {
        Command<P> c;
        watch(c.m, c.log, P::Rid::input_joystick_flag, "n", [&c] { c.m.set_ds_word(STYLE<P> + 0x2A, 1); });
        c.log.answers[routine_name<P>(P::Rid::input_joystick_flag)] = {2};
        c.run(k.cmd);
        const std::vector<std::string> calls = c.calls();
        EXPECT_EQ(calls.back() == k.hold, !k.hold.empty()) << k.name << ": " << calls.back();
        EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x24), k.step) << k.name;
    }

    Command<P> c;
    c.m.set_ds_word(PLAYER<P> + 0x0C, 1);
    c.m.set_ds_word(PLAYER<P> + 0x16, 7);
    c.m.set_ds_word(P::ds::player_stats + 0x0A, 3);
    Fake& stop = c.m.fake(P::Rid::fight_stop_countdown);
    stop.action = [&c, before = stop.action] {
        if (before) before();
        c.m.set_ds_word(P::ds::replay_flag, 1);
    };
    c.run(0x10);
    const std::vector<std::string> calls = c.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fight_halt_action()"), 0);
    EXPECT_EQ(c.m.ds_word(P::ds::player_stats + 0x70), 0);
}

TYPED_TEST(FightChooseCommand, ThePresentationPoseActsAtRandom) {
    using P = TypeParam;
    struct Case {
        uint16_t first, second;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // From 2000h a second draw holds a punch.
        {0x2000, 13, {"ai_random()", "ai_random()", on_player<P>(routine_name<P>(P::Rid::fight_boxer_request_punch), "0004")}},
        {0x1FFF, 0, {"ai_random()", "ai_random()", on_player<P>("fight_start_action", "0000")}},
        {0, 13, {"ai_random()", "ai_random()", on_player<P>("fight_start_action", "FFFF")}},
        {0, 2, {"ai_random()", "ai_random()", on_player<P>("fight_start_action", "FFFD")}},
        {0, 5, {"ai_random()", "ai_random()", on_player<P>("fight_start_action", "0003")}},
    };
    for (const Case& k : cases) {
        Command<P> c;
        c.m.set_ds_word(P::ds::presentation_flags, 1);
        c.log.answers["ai_random"] = {k.first, k.second};
        c.run(0x22);
        EXPECT_EQ(c.calls(), k.calls);
        EXPECT_EQ(c.m.ds_word(PLAYER<P> + 0x24), 7);
    }
    Command<P> armed;
    armed.m.set_ds_word(P::ds::presentation_flags, 1);
    armed.m.set_ds_word(PLAYER<P> + 0x26, 1);
    armed.run(0);
    EXPECT_TRUE(armed.calls().empty());
}

}  // namespace
