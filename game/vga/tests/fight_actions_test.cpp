// Boxer actions: which sequence an action arms and when it is refused, the
// punch request, the action slots, the cost of a thrown punch and the
// mirrored stance.
#include <gtest/gtest.h>

#include "game/common/tests/fight_fixture.h"

namespace JABWELL_TEST_ID {

using namespace fight_test;

// An upright player, far enough from the opponent, no move running.
void ready(M& m, uint16_t distance = 500) {
    set(m, PLAYER, 0x16, 1);
    m.set_ds_word(0xCF54, distance);
    // 0x99 is a marker: actions 6 and 7 of the usual set leave this word alone, the other armed
    // ones put 4 there.
    m.set_ds_word(0xB136, 0x99);
}

// An entry takes eight bytes, so neighbouring tables confirm the counts: 0x5C48 + 4 x 8 = 0x5C68
// and 0x5C90 + 3 x 8 = 0x5CA8. Actions 5 and 8 share one table in the usual set.
TEST(FightActions, EachActionArmsItsSequence) {
    struct Case {
        int code;
        uint16_t other_status, table, entries, frame;
    } cases[] = {
        {0, 0, 0x5C48, 4, 4}, {1, 0, 0x5C68, 4, 4}, {2, 0, 0x5BE8, 4, 4}, {3, 0, 0x5C88, 1, 4},
        {4, 0, 0x5C08, 4, 4}, {5, 0, 0x5C28, 4, 4}, {8, 0, 0x5C28, 4, 4}, {6, 0, 0x5B40, 1, 0x99},
        {7, 0, 0x5B28, 3, 0x99},
        // The alternative set: a negative code or the other boxer down.
        {-3, 0, 0x5C90, 3, 4}, {-8, 0, 0x5CA8, 3, 4}, {5, 1, 0x5CC0, 3, 4}, {6, 1, 0x5CD8, 1, 4},
        {7, 1, 0x5C90, 3, 4},
    };
    for (const Case& c : cases) {
        M m;
        ready(m);
        set(m, OPPONENT, 0x0C, c.other_status);
        set(m, PLAYER, 0x22, 3);
        ASSERT_TRUE(m.call(Vga::Rid::fight_start_action, {PLAYER, c.code}).returned);
        EXPECT_EQ(get(m, PLAYER, 0x6C), 1) << c.code;
        EXPECT_EQ(get(m, PLAYER, 0x70), c.table) << c.code << " " << c.other_status;
        EXPECT_EQ(get(m, PLAYER, 0x6E), c.entries) << c.code;
        EXPECT_EQ(get(m, PLAYER, 0x22), 0) << c.code;
        EXPECT_EQ(m.ds_word(0xB136), c.frame) << c.code;
    }
}

// Each row breaks one condition of an otherwise accepted request: distance, posture, a move
// already running, or a code beyond 8 in either sign. The list of writes has to be empty, which
// also covers fields this test does not name.
TEST(FightActions, RefusedActionsChangeNothing) {
    struct Case {
        uint16_t distance, posture, move;
        int code;
    } cases[] = {{419, 1, 0, 0}, {500, 2, 0, 0}, {500, 1, 1, 0}, {500, 1, 0, 9}, {500, 1, 0, -9}};
    for (const Case& c : cases) {
        M m;
        ready(m, c.distance);
        set(m, PLAYER, 0x16, c.posture);
        set(m, PLAYER, 0x5C, c.move);
        m.call(Vga::Rid::fight_start_action, {PLAYER, c.code});
        EXPECT_EQ(m.writes(), ByteRanges{}) << c.distance << " " << c.code;
    }
    M m;
    // 420 is the nearest distance accepted; the row with 419 is refused.
    ready(m, 420);
    m.call(Vga::Rid::fight_start_action, {PLAYER, 0});
    EXPECT_EQ(get(m, PLAYER, 0x6C), 1);
}

TEST(FightActions, ActionSixRestoresSomeHealthOnlyWhenLow) {
    // The comparison is signed: 0xF000 counts as -4096, lies below 0x1000 and gains 0x100 as
    // 0x0FFF does, while 0x1000 itself gains nothing.
    for (auto [before, after] : {std::pair{0x0FFF, 0x10FF}, {0x1000, 0x1000}, {0xF000, 0xF100}}) {
        M m;
        ready(m);
        set(m, PLAYER, 0x10, uint16_t(before));
        m.call(Vga::Rid::fight_start_action, {PLAYER, 6});
        EXPECT_EQ(get(m, PLAYER, 0x10), after);
    }
}

TEST(FightActions, APunchRequestAndTheDisplayWords) {
    M m;
    m.call(Vga::Rid::fight_boxer_request_punch, {OPPONENT, 5});
    EXPECT_EQ(get(m, OPPONENT, 0x26), 1);
    EXPECT_EQ(get(m, OPPONENT, 0x32), 5);
    EXPECT_EQ(m.ds_word(0xBD10), 1);
    EXPECT_EQ(m.ds_word(0xB136), 0);
    m.call(Vga::Rid::fight_boxer_set_f0, {PLAYER, 3});
    m.call(Vga::Rid::fight_copy_boxer_f0, {PLAYER});
    EXPECT_EQ(m.ds_word(0xB136), 3);

    // The flip exchanges these two words, so a second flip brings both back.
    m.set_ds_word(0xA876, 0x1111), m.set_ds_word(0xAD70, 0x2222);
    m.call(Vga::Rid::fight_boxer_flip_flag, {OPPONENT});
    EXPECT_EQ(get(m, OPPONENT, 0x72), 1);
    EXPECT_EQ(m.ds_word(0xA876), 0x2222);
    m.call(Vga::Rid::fight_boxer_flip_flag, {OPPONENT});
    EXPECT_EQ(get(m, OPPONENT, 0x72), 0);
    EXPECT_EQ(m.ds_word(0xA876), 0x1111);
    EXPECT_EQ(m.ds_word(0xAD70), 0x2222);
}

constexpr uint16_t ENTRY = 0x6000;  // an AnimationEntry

void entry(M& m, uint8_t frames, uint8_t flags, int8_t duration) {
    m.set_ds_word(ENTRY, 0x0400), m.set_ds_word(ENTRY + 2, 0x3000);
    m.poke(Vga::dgroup, ENTRY + 4, {frames, 0x42, uint8_t(duration), flags});
}

// A slot is 20 bytes and is free when its byte at +0x12 is not 0. Memory left at 0 therefore reads
// as busy slots, so a test that wants a slot has to call this first.
void free_slots(M& m, uint16_t record) {
    for (int k = 0; k < 5; k++) m.poke(Vga::dgroup, uint16_t(record + 0x8C + 20 * k + 0x12), {1});
}

// Flag 2 raises the frame size from 138 to 144 and flag 1 halves either, to 69 or 72. Reverse
// starts at the last of ten frames: 0x0400 + 9 x 72 = 0x0688. A duration of -1 takes the entry's
// 12, while 0 is kept as 0.
TEST(FightActions, AnActionSlotTakesTheEntryAndItsStart) {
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
        M m;
        free_slots(m, PLAYER);
        m.poke(Vga::dgroup, PLAYER + 0x8C + 0x12, {0});  // slot 0 busy
        set(m, PLAYER, 0x8A, 1);
        entry(m, 10, c.flags, 12);
        CallResult r = m.call(Vga::Rid::fight_boxer_set_state, {PLAYER, ENTRY, 0x1203, c.duration, 0x2000, c.reverse});
        uint16_t s = PLAYER + 0x8C + 20;
        ASSERT_EQ(r.regs.AX, s);
        EXPECT_EQ(get(m, PLAYER, 0x8A), 2);
        EXPECT_EQ(m.ds_far(s), (Far{c.first, 0x3000})) << int(c.flags);
        EXPECT_EQ(m.ds_word(s + 4), c.want_duration);
        EXPECT_EQ(m.ds_word(s + 6), c.want_duration);
        EXPECT_EQ(m.ds_word(s + 8), 0x2000);
        EXPECT_EQ(m.ds_word(s + 0x0A), c.size);
        EXPECT_EQ(m.byte(Vga::dgroup, s + 0x0C), c.flags);
        EXPECT_EQ(m.byte(Vga::dgroup, s + 0x0D), 0x42);
        EXPECT_EQ(m.byte(Vga::dgroup, s + 0x0E), 0x03);
        EXPECT_EQ(m.byte(Vga::dgroup, s + 0x0F), 10);
        // This byte starts at 0 in the reversed rows too; there the pointer alone begins at the
        // last frame.
        EXPECT_EQ(m.byte(Vga::dgroup, s + 0x10), 0);
        EXPECT_EQ(m.byte(Vga::dgroup, s + 0x11), c.reverse);
        EXPECT_EQ(m.byte(Vga::dgroup, s + 0x12), 0);
    }
    // The option word gives every slot full weight.
    M m;
    free_slots(m, PLAYER);
    entry(m, 1, 0, 1);
    // With this word set, the weight of 0x0100 passed in gives way to 0x4000.
    m.set_ds_word(0xB0FA, 1);
    CallResult r = m.call(Vga::Rid::fight_boxer_set_state, {PLAYER, ENTRY, 8, 1, 0x0100, 0});
    EXPECT_EQ(m.ds_word(uint16_t(r.regs.AX + 8)), 0x4000);
}

TEST(FightActions, FourBusySlotsRefuseAnother) {
    M m;
    free_slots(m, PLAYER);
    entry(m, 1, 0, 1);
    set(m, PLAYER, 0x8A, 4);
    // The flags say free here, so it is the count of 4 that refuses; a refusal returns 0.
    CallResult r = m.call(Vga::Rid::fight_boxer_set_state, {PLAYER, ENTRY, 2, 1, 0x4000, 0});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(m.writes(), ByteRanges{});
    // A count that disagrees with the flags finds no slot and writes nothing.
    M n;
    entry(n, 1, 0, 1);
    set(n, PLAYER, 0x8A, 2);
    r = n.call(Vga::Rid::fight_boxer_set_state, {PLAYER, ENTRY, 2, 1, 0x4000, 0});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(n.writes(), ByteRanges{});
}

TEST(FightActions, APunchCostsStaminaByDistanceOutcomeAndHealth) {
    constexpr uint16_t PUNCH = 0x5D06 + 16 * 2;
    // At health 0x4000 the plain cost is 0x600; health 0 triples it and outcome 2 makes it 0xA00.
    // At 750 the cost is a quarter, 0xA00 / 4 = 0x280, and at 751 outcome 2 no longer adds
    // anything: 0x600 / 4 = 0x180.
    struct Case {
        uint16_t computer, health, outcome;
        int distance;
        uint16_t cost;
    } cases[] = {
        {0, 0x4000, 1, 500, 0x600}, {0, 0x4000, 2, 500, 0xA00}, {0, 0x4000, 2, 749, 0xA00},
        {0, 0x4000, 2, 750, 0x280}, {0, 0x4000, 2, 751, 0x180}, {0, 0x4000, 3, 500, 0x600},
        {0, 0x0000, 1, 500, 0x1200}, {1, 0x4000, 1, 500, 0x840},
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_word(0x5D06 + 16 * 2 + 4, 0x4000);
        m.set_ds_word(0xD20A, c.computer);
        m.set_ds_word(0xCF54, uint16_t(c.distance));
        set(m, PLAYER, 0x10, c.health);
        set(m, PLAYER, 0x0E, 0x3000);
        set(m, PLAYER, 0x12, 5);
        ASSERT_TRUE(m.call(Vga::Rid::fight_charge_punch, {PLAYER, PUNCH, c.outcome}).returned);
        EXPECT_EQ(get(m, PLAYER, 0x0E), 0x3000 - c.cost) << c.computer << " " << c.health << " " << c.distance;
        // Ten less than before: 5 - 10 here, 0 - 10 in the next test.
        EXPECT_EQ(get(m, PLAYER, 0x12), uint16_t(-5));
        // Two counters rise with each punch, the other two with outcome 1 alone.
        uint16_t landed = c.outcome == 1 ? 1 : 0;
        EXPECT_EQ(m.ds_word(0xA488 + 0), 1);
        EXPECT_EQ(m.ds_word(0xA488 + 6), 1);
        EXPECT_EQ(m.ds_word(0xA488 + 2), landed);
        EXPECT_EQ(m.ds_word(0xA488 + 8), landed);
    }
}

// The charge is larger than the 0x0100 left, and a plain 16-bit subtraction would wrap to a large
// value. A replay, marked by 0xC89C, still pays stamina and the 10 at +0x12; the counters at
// 0xA4FC, 0x74 bytes after the player's, stay 0.
TEST(FightActions, StaminaStopsAtZeroAndAReplayCountsNothing) {
    M m;
    m.set_ds_word(0x5D06 + 4, 0x4000);
    m.set_ds_word(0xCF54, 500);
    m.set_ds_word(0xC89C, 1);
    set(m, OPPONENT, 0x10, 0x4000);
    set(m, OPPONENT, 0x0E, 0x0100);
    m.call(Vga::Rid::fight_charge_punch, {OPPONENT, 0x5D06, 1});
    EXPECT_EQ(get(m, OPPONENT, 0x0E), 0);
    EXPECT_EQ(get(m, OPPONENT, 0x12), uint16_t(-10));
    for (uint16_t off : {0x00, 0x02, 0x06, 0x08}) EXPECT_EQ(m.ds_word(uint16_t(0xA4FC + off)), 0);
}

}  // namespace
