// The cheats' trace hook on hand-built call frames: what each cheat changes
// at the entry of its routine, what it puts back and in which order, and
// that nothing happens outside the MCGA/VGA program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/cheats.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t DGROUP = 0x3173;
constexpr uint32_t FIXMUL = 0x2AFC0C44, CHARGE = 0x1EB61928, RESOLVE = 0x1EB619FA, OTHER = 0x2AFC2302;
constexpr uint16_t PLAYER = 0xBA12, OPPONENT = 0xBB06;
constexpr uint16_t P_STAMINA = 0xBA20, P_HEALTH = 0xBA22, P_ENDURANCE = 0xBA24, O_HEALTH = 0xBB16, COUNTDOWN = 0xCF0E;

class CheatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_reset_machine();
        cpu_data_segment = DGROUP;
        cpu_running_program = 0;
        cpu_regs.SS = 0x4000;
        cpu_regs.SP = 0x1000;
        cpu_regs.BP = 0x1100;
        cheat_flags = {};
        cheat_debug = 0;
        cheat_reset();
    }
    static int16_t data(uint16_t off) { return int16_t(cpu_read_word(DGROUP, off)); }
    static void set_data(uint16_t off, int16_t v) { cpu_write_word(DGROUP, off, uint16_t(v)); }
    static uint16_t stack(uint16_t off) { return cpu_read_word(cpu_regs.SS, off); }
    // A far call of id with its stacked words (first argument first) from
    // ret_cs:ret_ip; the hook sees the entry. Returns the SP at entry.
    uint16_t enter(uint32_t id, std::vector<uint16_t> args, uint16_t ret_cs = 0x16D9, uint16_t ret_ip = 0x1234) {
        for (size_t i = args.size(); i-- > 0;) push(args[i]);
        push(ret_cs);
        push(ret_ip);
        cheat_hook(id);
        return cpu_regs.SP;
    }
    // The routine returns and its caller removes n argument words.
    void leave(size_t n) { cpu_regs.SP = uint16_t(cpu_regs.SP + 4 + 2 * n); }
    void push(uint16_t v) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, v);
    }
    // The caller's frame: its first argument (the attacker) at BP+6.
    void caller_attacker(uint16_t who) { cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 6), who); }
};

TEST_F(CheatsTest, TheMultiplyAtItsTwoReturnPoints) {
    struct Case {
        const char* why;
        CheatFlags flags;
        uint16_t attacker, ret_cs, ret_ip;
        int16_t player_health;
        uint16_t factor_after;      // the multiply's first factor as the routine sees it
        int16_t player_health_after, opponent_health_after;
        int32_t program = 0;
    } cases[] = {
        {"opponent lands, invulnerable", {1, 0, 0, 0}, OPPONENT, 0x16D9, 0x1CF6, 3000, 0, 3000, 2000},
        {"opponent lands on a floored player", {1, 0, 0, 0}, OPPONENT, 0x16D9, 0x1CF6, 0, 0, 1, 2000},
        {"opponent lands on a player below 0", {1, 0, 0, 0}, OPPONENT, 0x16D9, 0x1CF6, -5, 0, 1, 2000},
        {"player lands, invulnerable only", {1, 0, 0, 0}, PLAYER, 0x16D9, 0x1CF6, 3000, 0x1000, 3000, 2000},
        {"player lands, one blow kills", {0, 0, 0, 1}, PLAYER, 0x16D9, 0x1CF6, 3000, 0x1000, 3000, 0},
        {"opponent lands, one blow kills only", {0, 0, 0, 1}, OPPONENT, 0x16D9, 0x1CF6, 3000, 0x1000, 3000, 2000},
        {"stamina loss, invulnerable", {1, 0, 0, 0}, OPPONENT, 0x16D9, 0x1E90, 3000, 0, 3000, 2000},
        {"stamina loss, one blow kills", {0, 0, 0, 1}, PLAYER, 0x16D9, 0x1E90, 3000, 0x1000, 3000, 2000},
        {"another return point", {1, 0, 0, 1}, OPPONENT, 0x16D9, 0x1CF8, 0, 0x1000, 0, 2000},
        {"another code segment", {1, 0, 0, 1}, OPPONENT, 0x16DA, 0x1CF6, 0, 0x1000, 0, 2000},
        {"no cheat on", {0, 0, 0, 0}, OPPONENT, 0x16D9, 0x1CF6, 0, 0x1000, 0, 2000},
        {"the EGA program", {1, 1, 1, 1}, OPPONENT, 0x16D9, 0x1CF6, 0, 0x1000, 0, 2000, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        cheat_flags = c.flags;
        cpu_running_program = c.program;
        set_data(P_HEALTH, c.player_health);
        set_data(O_HEALTH, 2000);
        caller_attacker(c.attacker);
        uint16_t sp = enter(FIXMUL, {0x1000, 0x2000}, c.ret_cs, c.ret_ip);
        EXPECT_EQ(stack(uint16_t(sp + 4)), c.factor_after) << c.why;
        EXPECT_EQ(stack(uint16_t(sp + 6)), 0x2000) << c.why;
        EXPECT_EQ(data(P_HEALTH), c.player_health_after) << c.why;
        EXPECT_EQ(data(O_HEALTH), c.opponent_health_after) << c.why;
        EXPECT_EQ(cheat_putback_count, 0u) << c.why;
    }
}

TEST_F(CheatsTest, InexhaustibleKeepsThePlayersStaminaAndEnduranceOnly) {
    cheat_flags.inexhaustible = 1;
    set_data(P_STAMINA, 4000);
    set_data(P_ENDURANCE, 3500);
    enter(CHARGE, {PLAYER});
    EXPECT_EQ(cheat_putback_count, 2u);
    set_data(P_STAMINA, 3900);  // the routine charges the punch
    set_data(P_ENDURANCE, 3450);
    enter(OTHER, {});           // a call inside the routine puts nothing back
    EXPECT_EQ(data(P_STAMINA), 3900);
    leave(0);
    leave(1);
    enter(OTHER, {});           // the caller's next call
    EXPECT_EQ(data(P_STAMINA), 4000);
    EXPECT_EQ(data(P_ENDURANCE), 3500);
    EXPECT_EQ(cheat_putback_count, 0u);
    leave(0);

    set_data(0xBB14, 4000);     // the opponent's stamina: the computer pays as usual
    enter(CHARGE, {OPPONENT});
    EXPECT_EQ(cheat_putback_count, 0u);
}

// A routine entry at the very SP of the charge's entry (a jump on into
// another routine) is still inside it: nothing goes back before SP rises.
TEST_F(CheatsTest, AnEntryAtTheChargesOwnSpPutsNothingBack) {
    cheat_flags.inexhaustible = 1;
    set_data(P_STAMINA, 4000);
    uint16_t sp = enter(CHARGE, {PLAYER});
    set_data(P_STAMINA, 3900);
    cheat_hook(OTHER);
    EXPECT_EQ(data(P_STAMINA), 3900);
    EXPECT_EQ(cheat_putback_count, 2u);
    cpu_regs.SP = uint16_t(sp + 2);
    cheat_hook(OTHER);
    EXPECT_EQ(data(P_STAMINA), 4000);
    EXPECT_EQ(cheat_putback_count, 0u);
}

TEST_F(CheatsTest, UntouchableSetsTheCountdownWordForOneResolution) {
    cheat_flags.untouchable = 1;
    set_data(COUNTDOWN, 0);
    enter(RESOLVE, {OPPONENT});
    EXPECT_EQ(data(COUNTDOWN), 1);
    leave(1);
    enter(OTHER, {});
    EXPECT_EQ(data(COUNTDOWN), 0);
    leave(0);
    enter(RESOLVE, {PLAYER});   // the player's own punches resolve as usual
    EXPECT_EQ(data(COUNTDOWN), 0);
}

TEST_F(CheatsTest, NestedChangesGoBackInReverseOrderEachAfterItsOwnReturn) {
    cheat_flags.inexhaustible = 1;
    set_data(P_STAMINA, 100);
    set_data(P_ENDURANCE, 50);
    enter(CHARGE, {PLAYER});
    set_data(P_STAMINA, 90);
    set_data(P_ENDURANCE, 40);
    enter(CHARGE, {PLAYER});    // a nested charge keeps the lowered values
    set_data(P_STAMINA, 80);
    set_data(P_ENDURANCE, 30);
    EXPECT_EQ(cheat_putback_count, 4u);
    leave(1);                   // the inner one returns
    enter(OTHER, {});
    EXPECT_EQ(data(P_STAMINA), 90);
    EXPECT_EQ(data(P_ENDURANCE), 40);
    EXPECT_EQ(cheat_putback_count, 2u);
    leave(0);
    leave(1);                   // the outer one returns
    enter(OTHER, {});
    EXPECT_EQ(data(P_STAMINA), 100);
    EXPECT_EQ(data(P_ENDURANCE), 50);
    EXPECT_EQ(cheat_putback_count, 0u);
}

TEST_F(CheatsTest, PutBackRunsWithEveryFlagOffAndInAnyProgram) {
    cheat_flags.untouchable = 1;
    set_data(COUNTDOWN, 7);
    enter(RESOLVE, {OPPONENT});
    leave(1);
    cheat_flags = {};
    cpu_running_program = 2;
    enter(OTHER, {});
    EXPECT_EQ(data(COUNTDOWN), 7);
}

// A run leaves the hook out while it is not armed, so armed must cover
// every case in which the hook acts: each cheat, and a word still to put
// back after every cheat was turned off.
TEST_F(CheatsTest, ArmedWhileACheatIsOnOrAWordWaits) {
    EXPECT_FALSE(cheat_armed());
    for (uint32_t CheatFlags::*flag : {&CheatFlags::invulnerable, &CheatFlags::untouchable,
                                       &CheatFlags::inexhaustible, &CheatFlags::one_blow_kills}) {
        cheat_flags = {};
        cheat_flags.*flag = 1;
        EXPECT_TRUE(cheat_armed());
    }
    cheat_flags = {};
    cheat_flags.untouchable = 1;
    enter(RESOLVE, {OPPONENT});
    leave(1);
    cheat_flags = {};
    EXPECT_TRUE(cheat_armed()) << "the countdown word waits";
    enter(OTHER, {});
    EXPECT_FALSE(cheat_armed());
}

TEST_F(CheatsTest, AFullListStillChangesButKeepsNothing) {
    cheat_flags.untouchable = 1;
    cheat_flags.inexhaustible = 1;
    for (int i = 0; i < 7; ++i) enter(RESOLVE, {OPPONENT});  // nested resolutions, 7 entries
    set_data(P_STAMINA, 100);
    set_data(P_ENDURANCE, 50);
    enter(CHARGE, {PLAYER});    // room for the stamina only
    EXPECT_EQ(cheat_putback_count, 8u);
    EXPECT_EQ(cheat_putback[7].offset, P_STAMINA);
    set_data(COUNTDOWN, 0);
    enter(RESOLVE, {OPPONENT}); // no room: set, but not kept
    EXPECT_EQ(data(COUNTDOWN), 1);
    EXPECT_EQ(cheat_putback_count, 8u);
}

TEST_F(CheatsTest, LogLines) {
    cheat_debug = 1;
    cheat_flags.invulnerable = 1;
    set_data(P_HEALTH, 0x3000);
    set_data(O_HEALTH, 0x2000);
    cpu_pit_now = 17025 * 12 + 5;
    caller_attacker(PLAYER);
    ::testing::internal::CaptureStderr();
    enter(FIXMUL, {0x2000, 0x1000}, 0x16D9, 0x1CF6);  // 0.5 x 0.25 in Q14
    leave(2);
    caller_attacker(OPPONENT);
    enter(FIXMUL, {0x2000, 0x1000}, 0x16D9, 0x1CF6);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "cheats: frame 12: punch by player lands (target health 8192, takes 2048)\n"
              "cheats: frame 12: punch by opponent lands (target health 12288, takes 0)\n");
}

TEST_F(CheatsTest, SnapshotsCarryFlagsAndList) {
    uint64_t size = 0;
    cheat_visit(cpu_snapshot_count, &size);
    EXPECT_EQ(size, 16u + 48u + 4u);
}

}  // namespace
