// The command interpretation: the stepping table with and without the
// mirror, arming and releasing punches, actions, getting up, and the
// presentation pose's random actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
constexpr uint16_t PLAYER = 0xBA12, STYLE = 0xA7AA, SLOT = PLAYER + 0x8C;

// Each Command is a fresh machine whose watched callees are logged. State in the boxer's record,
// such as the last byte at +19h, carries over between runs of one object, and the held-button
// checks rely on that.
struct Command {
    M m;
    CallLog log;
    Command() {
        watch(m, log, Vga::Rid::ctl_next_command, "n");
        for (Vga::Rid id : {Vga::Rid::draw3d_select_palette_set, Vga::Rid::fight_stop_countdown,
                            Vga::Rid::fight_halt_action, Vga::Rid::ai_random})
            watch(m, log, id, "");
        watch(m, log, Vga::Rid::fight_boxer_set_hold, "ww");
        watch(m, log, Vga::Rid::fight_start_action, "ww");
        watch(m, log, Vga::Rid::fight_boxer_start_sequence, "wwn");
        for (int k = 0; k < 16; k++) m.poke(Vga::dgroup, uint16_t(0x6C08 + k), {uint8_t(k)});  // code = direction
        // The values show which table was read: entry v at 5CE0h holds 100h + v, and entry v at
        // 5EF4h holds 10 - v, with 0 kept at 0. Button B with direction 2 gives 0102h plainly, and
        // 2 -> 8 -> 0108h when mirrored.
        for (int v = 0; v < 16; v++) {
            m.set_ds_word(uint16_t(0x5CE0 + 2 * v), uint16_t(0x100 + v));
            m.set_ds_word(uint16_t(0x5EF4 + 2 * v), uint16_t(v ? 10 - v : 0));
        }
        m.set_ds_word(PLAYER + 0x02, STYLE);
        // A 7 found after a run means the word was left alone, since the stepping rows expect only
        // 0 to 4.
        m.set_ds_word(PLAYER + 0x24, 7);
        m.set_ds_word(PLAYER + 0x46, 7);
        m.set_ds_word(PLAYER + 0x40, 7);
    }
    void run(uint8_t cmd) {
        log.lines.clear();
        // The high byte ABh is noise: the outcome must depend on the low byte alone.
        log.answers["ctl_next_command"] = {uint16_t(0xAB00 | cmd)};
        ASSERT_TRUE(m.call(Vga::Rid::fight_choose_command, {0}).returned);
    }
    // Drops the leading ctl_next_command line, so a run must come first; on an empty log begin() +
    // 1 would pass the end.
    std::vector<std::string> calls() const { return {log.lines.begin() + 1, log.lines.end()}; }
};

TEST(FightChooseCommand, DirectionsSetTheSteppingWishAndMotion) {
    struct Row {
        uint16_t dir, on, plain, mirrored;
    };
    // Indexed by the command's direction. The wish (+46h, +40h) is set only for 2, 4, 6 and 8, and
    // the mirror never changes it; the motion (+24h) swaps 2 and 4 under the mirror, while 1 and 3
    // stay. Direction 2 gives wish 2 and motion 2, or motion 4 when mirrored.
    const Row rows[9] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {2, 1, 2, 4}, {0, 0, 2, 4}, {4, 1, 2, 4},
                         {0, 0, 3, 3}, {3, 1, 4, 2}, {0, 0, 4, 2}, {1, 1, 4, 2}};
    for (uint16_t mirror : {0, 1}) {
        // Goes on to 9 and 10, past the table, where the three words must be cleared to 0 and not
        // left at 7.
        for (uint8_t v = 0; v < 11; v++) {
            Command c;
            c.m.set_ds_word(STYLE + 0x2A, mirror);
            c.run(v);
            const Row r = v <= 8 ? rows[v] : Row{0, 0, 0, 0};
            EXPECT_EQ(c.m.ds_word(PLAYER + 0x46), r.dir) << int(v);
            EXPECT_EQ(c.m.ds_word(PLAYER + 0x40), r.on) << int(v);
            EXPECT_EQ(c.m.ds_word(PLAYER + 0x24), mirror ? r.mirrored : r.plain) << int(v) << " " << mirror;
            EXPECT_EQ(c.m.byte(Vga::dgroup, PLAYER + 0x19), v);
            EXPECT_TRUE(c.calls().empty());
        }
    }
}

TEST(FightChooseCommand, ButtonBArmsOncePerByteAndMirrorsTheDirection) {
    Command c;
    c.run(0x22);
    EXPECT_EQ(c.calls(), std::vector<std::string>{"fight_boxer_request_punch(BA12,0102)"});
    c.run(0x22);  // held: the same byte arms nothing
    EXPECT_TRUE(c.calls().empty());
    c.run(0x33);  // A and B together act as B; a new byte arms again
    EXPECT_EQ(c.calls(), std::vector<std::string>{"fight_boxer_request_punch(BA12,0103)"});
    c.m.set_ds_word(PLAYER + 0x28, 1);
    // 24h is a new byte with B down, so only the nonzero word at +28h can keep it from arming.
    c.run(0x24);  // a punch is armed
    EXPECT_TRUE(c.calls().empty());

    Command m;
    m.m.set_ds_word(STYLE + 0x2A, 1);
    m.run(0x22);
    EXPECT_EQ(m.calls(), std::vector<std::string>{"fight_boxer_request_punch(BA12,0108)"});
}

TEST(FightChooseCommand, ReleasingBBeforeFrame8FadesThePunch) {
    for (uint8_t frame : {7, 8}) {
        Command c;
        // The record has an armed punch (+28h) whose slot, pointed to by +34h, is in mode 2.
        // Command 03h has B up: at frame 7 the slot goes to mode 5 and is noted in +36h, while
        // +2Ah takes over from +28h; at frame 8 the punch stays as it was.
        c.m.set_ds_word(PLAYER + 0x28, 1);
        c.m.set_ds_word(PLAYER + 0x34, SLOT);
        c.m.poke(Vga::dgroup, SLOT + 0x0E, {2});
        c.m.poke(Vga::dgroup, SLOT + 0x10, {frame});
        c.run(0x03);
        const bool released = frame == 7;
        EXPECT_EQ(c.m.ds_word(PLAYER + 0x28), released ? 0 : 1);
        EXPECT_EQ(c.m.ds_word(PLAYER + 0x2A), released ? 1 : 0);
        EXPECT_EQ(c.m.byte(Vga::dgroup, SLOT + 0x0E), released ? 5 : 2);
        EXPECT_EQ(c.m.ds_word(PLAYER + 0x36), released ? SLOT : 0);
        EXPECT_EQ(c.m.ds_word(PLAYER + 0x24), 2);  // the direction still steps
    }
}

TEST(FightChooseCommand, ButtonAStartsTheUnmirroredAction) {
    Command c;
    // With the mirror on, a mirrored 6 would arrive as 10 - 6 = 4; the expected 0006h proves that
    // actions skip the mirror table. The preset 44h shows that starting an action does not record
    // the byte.
    c.m.set_ds_word(STYLE + 0x2A, 1);
    c.m.poke(Vga::dgroup, PLAYER + 0x19, {0x44});
    c.run(0x16);
    EXPECT_EQ(c.calls(), std::vector<std::string>{"fight_start_action(BA12,0006)"});
    EXPECT_EQ(c.m.byte(Vga::dgroup, PLAYER + 0x19), 0x44);
    EXPECT_EQ(c.m.ds_word(PLAYER + 0x24), 0);

    Command r;  // a running sequence only records the byte
    r.m.set_ds_word(PLAYER + 0x5C, 1);
    r.run(0x16);
    EXPECT_TRUE(r.calls().empty());
    EXPECT_EQ(r.m.byte(Vga::dgroup, PLAYER + 0x19), 0x16);
    EXPECT_EQ(r.m.ds_word(PLAYER + 0x24), 7);
}

TEST(FightChooseCommand, ADownedBoxerGetsUpFromItsDownPostures) {
    struct Case {
        const char* name;
        uint16_t posture, replay, knockdowns, counted_out;
        uint8_t cmd;
        std::vector<std::string> calls;
        uint16_t status, result_b;
    };
    const std::vector<std::string> up7{"fight_boxer_start_sequence(BA12,5B78,1)", "draw3d_select_draw_items()",
                                       "fight_stop_countdown()"};
    const std::vector<std::string> up8{"fight_boxer_start_sequence(BA12,5BD8,2)", "draw3d_select_draw_items()",
                                       "fight_stop_countdown()"};
    std::vector<std::string> third = up7;
    third.push_back("fight_halt_action()");
    // Getting up needs posture 7 or 8 and a button, A or B. The replay flag overrides both limits:
    // the count-out no longer blocks, and the third knockdown no longer halts the action or sets
    // the result word. In the halting case the boxer still gets up first, so its status ends at 0.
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
        Command c;
        c.m.set_ds_word(PLAYER + 0x0C, 1);
        c.m.set_ds_word(PLAYER + 0x16, k.posture);
        c.m.set_ds_word(0xC89C, k.replay);
        c.m.set_ds_word(0xA488 + 0x0A, k.knockdowns);
        c.m.set_ds_word(0xA488 + 0x72, k.counted_out);
        c.m.poke(Vga::dgroup, PLAYER + 0x19, {0x55});
        c.run(k.cmd);
        EXPECT_EQ(c.calls(), k.calls) << k.name;
        EXPECT_EQ(c.m.ds_word(PLAYER + 0x0C), k.status) << k.name;
        EXPECT_EQ(c.m.ds_word(0xA488 + 0x70), k.result_b) << k.name;
        // The commands of a downed boxer are not recorded, whether or not they get it up.
        EXPECT_EQ(c.m.byte(Vga::dgroup, PLAYER + 0x19), 0x55) << k.name;
    }
}

TEST(FightChooseCommand, ThePresentationPoseActsAtRandom) {
    struct Case {
        uint16_t first, second;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // From 2000h a second draw holds a punch (the reading the four
        // programs share; one draw and nothing before).
        {0x2000, 13, {"ai_random()", "ai_random()", "fight_boxer_request_punch(BA12,0004)"}},
        {0x1FFF, 0, {"ai_random()", "ai_random()", "fight_start_action(BA12,0000)"}},
        {0, 13, {"ai_random()", "ai_random()", "fight_start_action(BA12,FFFF)"}},
        {0, 2, {"ai_random()", "ai_random()", "fight_start_action(BA12,FFFD)"}},
        {0, 5, {"ai_random()", "ai_random()", "fight_start_action(BA12,0003)"}},
    };
    for (const Case& k : cases) {
        Command c;
        c.m.set_ds_word(0x895A, 1);
        c.log.answers["ai_random"] = {k.first, k.second};
        // The byte 22h would normally arm punch 0102h; here the two draws decide instead, and the
        // motion word keeps its 7.
        c.run(0x22);
        EXPECT_EQ(c.calls(), k.calls);
        EXPECT_EQ(c.m.ds_word(PLAYER + 0x24), 7);
    }
    Command armed;
    armed.m.set_ds_word(0x895A, 1);
    // A nonzero word at +26h stops the random choice before the first draw, so not even ai_random
    // is logged.
    armed.m.set_ds_word(PLAYER + 0x26, 1);
    armed.run(0);
    EXPECT_TRUE(armed.calls().empty());
}

}  // namespace
