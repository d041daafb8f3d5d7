// The detail level: its words per level, the steps, and the adjustment from
// the measured frame times.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
constexpr uint16_t LEVEL = 0x92D6, REDRAW = 0x92FC, TOTAL = 0x8A0A, CLOCK = 0x8A0C, INDEX = 0x8A1A, TIMES = 0x8A10;
constexpr uint16_t WORDS[6] = {0x5F36, 0x5F38, 0x5F3A, 0xA896, 0x5F3C, 0xC89E};  // head, figure, object, draw, enabled, shoulders off

TEST(SceneDetail, EachLevelSetsItsWords) {
    const uint16_t rows[7][6] = {
        {2, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 1, 1}, {2, 3, 2, 2, 1, 1}, {2, 3, 2, 3, 1, 1},
        {2, 4, 2, 3, 1, 0}, {3, 5, 2, 3, 1, 0}, {3, 5, 2, 4, 1, 0},
    };
    for (uint16_t level = 0; level < 7; level++) {
        M m;
        Fake& tables = m.fake(Vga::Rid::cam_projection_tables);
        m.set_ds_word(0xC89E, 0x5555);
        ASSERT_TRUE(m.call(Vga::Rid::scene_set_projection, {level}).returned);
        EXPECT_EQ(m.ds_word(LEVEL), level);
        for (int i = 0; i < 6; i++) EXPECT_EQ(m.ds_word(WORDS[i]), rows[level][i]) << level << " " << i;
        EXPECT_EQ(tables.count(), 1u);
        EXPECT_EQ(m.ds_word(REDRAW), 1);
    }
}

// Above 6, unsigned: stored, words kept, tables recomputed, redrawn.
TEST(SceneDetail, LevelsAbove6KeepTheWords) {
    for (uint16_t level : {7, 0xFFFF}) {
        M m;
        Fake& tables = m.fake(Vga::Rid::cam_projection_tables);
        for (uint16_t w : WORDS) m.set_ds_word(w, 0x7777);
        ASSERT_TRUE(m.call(Vga::Rid::scene_set_projection, {level}).returned);
        EXPECT_EQ(m.ds_word(LEVEL), level);
        for (uint16_t w : WORDS) EXPECT_EQ(m.ds_word(w), 0x7777);
        EXPECT_EQ(tables.count(), 1u);
        EXPECT_EQ(m.ds_word(REDRAW), 1);
    }
}

TEST(SceneDetail, StepsUpAndDownStopAt6And0ByEquality) {
    struct Case {
        uint16_t level, up;
        int calls;
        uint16_t after;
    };
    const Case cases[] = {{3, 1, 1, 4}, {3, 0, 1, 2}, {6, 1, 0, 6}, {0, 0, 0, 0}, {7, 1, 1, 8}, {0, 5, 1, 1}};
    for (const Case& c : cases) {
        M m;
        Fake& tables = m.fake(Vga::Rid::cam_projection_tables);
        m.set_ds_word(LEVEL, c.level);
        ASSERT_TRUE(m.call(Vga::Rid::scene_set_view_distance, {c.up}).returned);
        EXPECT_EQ(tables.count(), size_t(c.calls)) << c.level;
        EXPECT_EQ(m.ds_word(LEVEL), c.after);
        EXPECT_EQ(m.ds_word(REDRAW), c.calls);
    }
}

TEST(SceneDetail, TheSwitchRestartsTheMeasurement) {
    M m;
    m.set_ds_dword(CLOCK, 0x12345);
    m.set_ds_word(INDEX, 3);
    ASSERT_TRUE(m.call(Vga::Rid::scene_set_update, {0}).returned);
    EXPECT_EQ(m.ds_word(0x9E8E), 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(m.ds_word(uint16_t(TIMES + 2 * i)), 160);
    EXPECT_EQ(m.ds_word(INDEX), 0);
    EXPECT_EQ(m.ds_word(TOTAL), 800);
    EXPECT_EQ(m.ds_dword(CLOCK), 0u);
    m.call(Vga::Rid::scene_set_update, {3});
    EXPECT_EQ(m.ds_word(0x9E8E), 3);
}

// Steps of the fight clock between calls after a restart: the totals seen,
// and where the level moves.
TEST(SceneDetail, FastFramesRaiseAndSlowFramesLowerTheLevel) {
    struct Case {
        uint16_t level, step;
        int durations;
        uint16_t total, after;
    };
    const Case cases[] = {
        {3, 100, 3, 620, 3},   // 740, 680, 620: not yet
        {3, 100, 4, 800, 4},   // 560: up, and a restart
        {3, 250, 2, 980, 3},   // 890, 980
        {3, 250, 3, 800, 2},   // 1070: down
        {6, 0, 6, 0, 6},       // at the top, nothing moves or restarts
        {0, 400, 6, 2000, 0},  // at the bottom likewise
        {3, 120, 6, 600, 3},   // exactly 600
        {3, 200, 6, 1000, 3},  // exactly 1000
    };
    for (const Case& c : cases) {
        M m;
        m.fake(Vga::Rid::cam_projection_tables);
        m.set_ds_word(LEVEL, c.level);
        m.call(Vga::Rid::scene_refresh, {});
        uint32_t clock = 0x0001FFA0;
        for (int i = 0; i <= c.durations; i++) {  // the first call only takes the clock
            m.set_ds_dword(0xCF02, clock);
            ASSERT_TRUE(m.call(Vga::Rid::scene_update_all, {}).returned);
            clock += c.step;
        }
        EXPECT_EQ(m.ds_word(TOTAL), c.total) << c.level << " " << c.step;
        EXPECT_EQ(m.ds_word(LEVEL), c.after) << c.level << " " << c.step;
    }
}

TEST(SceneDetail, DurationsUseTheClocksLowWord) {
    M m;
    // At the top level short frames change nothing (level changes and the
    // refresh after them are covered above): the durations alone are followed.
    m.set_ds_word(LEVEL, 6);
    m.call(Vga::Rid::scene_refresh, {});
    m.set_ds_dword(0xCF02, 0x0000FFF0);
    m.call(Vga::Rid::scene_update_all, {});
    m.set_ds_dword(0xCF02, 0x00010010);
    m.call(Vga::Rid::scene_update_all, {});
    EXPECT_EQ(m.ds_word(TIMES), 32);
    EXPECT_EQ(m.ds_word(TOTAL), 800 - 160 + 32);
    m.set_ds_dword(0xCF02, 0x00010008);  // backwards: 0
    m.call(Vga::Rid::scene_update_all, {});
    EXPECT_EQ(m.ds_word(TIMES + 2), 0);
    EXPECT_EQ(m.ds_word(INDEX), 2);
    // A clock of 0 is taken as no measurement.
    m.set_ds_dword(0xCF02, 0);
    m.call(Vga::Rid::scene_update_all, {});
    m.set_ds_dword(0xCF02, 500);
    uint16_t total = m.ds_word(TOTAL);
    m.call(Vga::Rid::scene_update_all, {});
    EXPECT_EQ(m.ds_word(TOTAL), total);
    EXPECT_EQ(m.ds_word(INDEX), 3);
}

}  // namespace
