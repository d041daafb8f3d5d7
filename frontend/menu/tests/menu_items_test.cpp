// The menu's item lists: binding, value widths, names, re-apply flags and
// restoring the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "instrument/cheats.h"
#include "frontend/menu/menu.h"
#include "frontend/menu/menu_items.h"
#include "frontend/settings.h"

namespace JABWELL_TEST_ID {

// The fixture runs menu_init on its own settings and cheats, and the tests then work on the global
// item lists bound to them. Callbacks made through menu_apply are collected in this vector, so a
// test can check which flags a change raised, or that it raised none. As lists and vector are
// global, each test relies on SetUp to bind and clear them again.
std::vector<int32_t> applied;
void record_apply(int32_t flags) { applied.push_back(flags); }

class MenuItems : public ::testing::Test {
protected:
    // The global items point into these members, so a binding is good only while this fixture
    // object lives.
    Settings settings;
    CheatFlags cheats{};
    MenuSetup setup{};
    // May be called again within a test to bind anew; it resets the settings to their defaults but
    // leaves the cheats as they are.
    void init(bool with_cheats) {
        cfg_defaults(&settings);
        setup = MenuSetup{};
        setup.settings = &settings;
        setup.apply = record_apply;
        setup.cheats = with_cheats ? &cheats : nullptr;
        menu_init(&setup);
        // Cleared after menu_init so that a test sees only the callbacks it causes itself.
        applied.clear();
        menu_changed = 0;
    }
    void SetUp() override { init(true); }
    // Finds a row by its unique kind in any list. An unknown kind gives null, which the tests do
    // not check before using the result.
    static MenuItem* item(int32_t kind) {
        for (MenuItemList list : {menu_general_list, menu_visuals_list, menu_cheats_list})
            for (int i = 0; i < list.count; ++i)
                if (list.items[i].kind == kind) return &list.items[i];
        return nullptr;
    }
};

TEST_F(MenuItems, BindingLinksNeighboursAndFields) {
    EXPECT_EQ(menu_general_list.count, 6);
    MenuItem* sound = item(1);
    EXPECT_EQ(sound->index, 0);
    EXPECT_EQ(sound->prev_kind, 1);
    EXPECT_EQ(sound->next_kind, 2);
    EXPECT_EQ(item(0)->prev_kind, 5);
    EXPECT_EQ(item(0)->next_kind, 0);
    EXPECT_EQ(item(0)->value, nullptr);
    EXPECT_EQ(sound->value, &settings.sound);
    EXPECT_EQ(item(11)->value, &settings.scaling_type);
    EXPECT_EQ(item(15)->value, &cheats.one_blow_kills);
    EXPECT_EQ(item(15)->prev_kind, 14);

    // Binding again without cheats must drop the pointers set by the first init.
    init(false);
    EXPECT_EQ(menu_cheats_available, 0);
    EXPECT_EQ(item(12)->value, nullptr);
    EXPECT_EQ(*item(12)->enabled_if, 0);
    EXPECT_EQ(*menu_buttons[2].enabled_if, 0);  // the CHEATS button
    EXPECT_EQ(*menu_buttons[1].enabled_if, 0);  // COMMANDS, always
}

TEST_F(MenuItems, ValueNames) {
    char buffer[32];
    MenuItem* sound = item(1);
    EXPECT_STREQ(menu_value_name(sound->names, 4, buffer), "Roland MT-32");
    EXPECT_STREQ(menu_value_name(sound->names, 7, buffer), "7");  // a hand-edited value
    EXPECT_STREQ(menu_value_name(sound->names, -1, buffer), "-1");
    EXPECT_STREQ(menu_value_name(item(2)->names, 0, buffer), "MCGA / VGA");
    EXPECT_STREQ(menu_value_name(item(3)->names, 15, buffer), "15");
    EXPECT_STREQ(menu_value_name(item(11)->names, 1, buffer), "Fuzzy");
}

// Each case writes -2 over a field filled with 0x11 bytes, so untouched bytes show how wide the
// store was. MENU_U16, for one, leaves 0x1111FFFE and reads back 0xFFFE. Width 4 has no name and
// falls back to an unsigned byte. The expected patterns assume little-endian storage.
TEST_F(MenuItems, ValueWidths) {
    struct Case {
        uint8_t width;
        int32_t read;
        uint32_t stored;
    } cases[] = {
        {MENU_U8, 0xFE, 0x111111FE}, {MENU_I8, -2, 0x111111FE},      {MENU_U16, 0xFFFE, 0x1111FFFE},
        {MENU_I16, -2, 0x1111FFFE},  {MENU_I32, -2, 0xFFFFFFFE}, {4, 0xFE, 0x111111FE},
    };
    for (const Case& c : cases) {
        uint32_t field = 0x11111111;
        MenuItem probe{};
        // Kind 1 raises no apply flags, which the check for an empty record at the end depends on.
        probe.kind = 1;
        probe.control = MENU_CHOICE;
        probe.value_width = c.width;
        probe.value = &field;
        menu_set_setting_value(&probe, -2);
        EXPECT_EQ(field, c.stored) << int(c.width);
        EXPECT_EQ(menu_read_value(&probe), c.read) << int(c.width);
    }
    // Switches read the whole field whatever their width code.
    settings.cosmetic_camera = 0x100;
    // The low byte of 0x100 is 0, so a read of one byte would wrongly give 0.
    EXPECT_EQ(menu_read_value(item(4)), 0x100);
    MenuItem unbound{};
    EXPECT_EQ(menu_read_value(&unbound), 0);
    menu_set_setting_value(&unbound, 3);  // does nothing
    EXPECT_TRUE(applied.empty());
}

// The flags are written as numbers: 1 textures, 2 fullscreen, 4 volume, 8 cheats. Kinds with 0
// must not call back at all, so an empty record is expected, not one holding a 0.
TEST_F(MenuItems, ApplyFlagsByKind) {
    struct Case {
        int32_t kind;
        int32_t flags;
    } cases[] = {{1, 0}, {2, 0}, {3, 4}, {4, 0}, {5, 0}, {8, 2}, {9, 1}, {10, 1}, {11, 1}, {12, 8}, {15, 8}};
    for (const Case& c : cases) {
        applied.clear();
        MenuItem* it = item(c.kind);
        menu_set_setting_value(it, 1);
        EXPECT_EQ(menu_read_value(it), 1) << c.kind;
        EXPECT_EQ(applied, c.flags ? std::vector<int32_t>{c.flags} : std::vector<int32_t>{}) << c.kind;
    }
    EXPECT_EQ(cheats.invulnerable, 1u);
    EXPECT_EQ(menu_changed, 0);  // the caller marks changes
}

TEST_F(MenuItems, RestoreDefaultsTouchesOnlyTheMenusFields) {
    // Every field that has a row is given a value first, followed by three settings without one,
    // which have to survive.
    settings.sound = 4;
    settings.video = 1;
    settings.volume = 3;
    settings.cosmetic_camera = 1;
    settings.enable_joystick = 0;
    settings.start_fullscreen = 1;
    settings.use_correct_aspect_ratio = 0;
    settings.use_integer_scaling = 1;
    settings.scaling_type = 2;
    settings.window_width = 1024;
    settings.window_height = 768;
    std::strcpy(settings.mt32_roms, "/roms");
    cheats.untouchable = 1;
    menu_restore_defaults();
    Settings expected;
    cfg_defaults(&expected);
    expected.window_width = 1024;
    expected.window_height = 768;
    std::strcpy(expected.mt32_roms, "/roms");
    // Comparing the whole struct catches a row that was not reset as well as a neighbouring field
    // overwritten by the copy.
    EXPECT_TRUE(settings == expected);
    EXPECT_EQ(cheats.untouchable, 1u);
    EXPECT_TRUE(applied.empty());
}

}  // namespace
