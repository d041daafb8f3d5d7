// The in-game menu's content: page buttons and item lists bound to fields of
// the settings and the cheat switches, and the operations on their values.
#pragma once

#include <string>

#include <cstdint>

struct Settings;
struct CheatFlags;

struct MenuButton {
    int32_t id;  // the page action of menu_goto_page
    MenuButton* prev;
    MenuButton* next;
    const int32_t* enabled_if;  // disabled while it points at 0
    char label[32];
};

struct ValueNames {
    uint8_t form;  // 0: names indexed by value
    const char (*names)[20];
    uint16_t count;
};

enum : uint8_t { MENU_SWITCH = 0, MENU_CHOICE = 1, MENU_ACTION = 2 };
enum : uint8_t { MENU_U8 = 0, MENU_I8 = 1, MENU_U16 = 2, MENU_I16 = 3, MENU_I32 = 5 };

struct MenuItem {
    int32_t index = 0;
    int32_t kind = 0;  // unique id; selects the re-apply flags
    int32_t prev_kind = 0, next_kind = 0;
    uint8_t control = 0;
    uint8_t value_width = 0;
    void* value = nullptr;
    const int32_t* enabled_if = nullptr;
    int32_t min = 0, max = 0;
    char label[64] = {};
    char help[400] = {};
    const ValueNames* names = nullptr;
    uint64_t settings_offset = 0;  // 0, or 1 + the field's offset in Settings
    const char* cfg_key = nullptr;  // "Section/key" in Jabwell.cfg
    const char* const* cfg_names = nullptr;
    uint64_t cheat_offset = 0;  // 0, or 1 + the field's offset in CheatFlags
};

struct MenuItemList {
    MenuItem* items;
    int32_t count;
};

// Flags of the front end's apply-settings callback.
enum : int32_t {
    MENU_APPLY_TEXTURES = 1,
    MENU_APPLY_FULLSCREEN = 2,
    MENU_APPLY_VOLUME = 4,
    MENU_APPLY_CHEATS = 8,
};

// Button ids.
enum : int32_t {
    MENU_RESUME = 0,
    MENU_COMMANDS = 1,
    MENU_CHEATS = 2,
    MENU_SETTINGS = 3,
    MENU_QUIT = 4,
    MENU_TAB_GENERAL = 5,
    MENU_TAB_VISUALS = 6,
    MENU_TAB_BACK = 7,
    MENU_TAB_CHEATS = 10,
    MENU_CHEATS_BACK = 11,
};

constexpr int MENU_BUTTON_COUNT = 10;
// In link order: five main buttons, three settings tabs, two cheats tabs.
extern MenuButton menu_buttons[MENU_BUTTON_COUNT];
extern MenuItemList menu_general_list;
extern MenuItemList menu_visuals_list;
extern MenuItemList menu_cheats_list;

extern int32_t menu_cheats_available;
extern int32_t menu_changed;  // a Settings field changed since the last save

// What the items bind to and whom they tell of changes (set by menu_init).
extern Settings* menu_settings;
extern CheatFlags* menu_cheats;
extern void (*menu_apply)(int32_t flags);

// The sound driver the game runs with (0-4 as the `sound` setting numbers
// them, 5 for sound off, -1 for none of them): the Sound row shows it, not
// the setting (which takes effect at the next start), until the player
// changes the row or restores the defaults; from then on the row shows the
// setting and menu_set_running_sound changes nothing. menu_init clears both.
constexpr int32_t MENU_SOUND_OFF = 5;
extern int32_t menu_running_sound;
extern int32_t menu_sound_chosen;
void menu_set_running_sound(int32_t sound);
// The value an item's row shows: its value, or for the Sound row the driver
// the game runs with, as above.
int32_t menu_shown_value(const MenuItem* item);

void menu_bind_list(MenuItemList list);
void menu_bind_items(MenuItem* first);  // binds a four-item list
char* menu_value_name(const ValueNames* names, int32_t value, char* buffer);
int32_t menu_read_value(const MenuItem* item);
void menu_set_setting_value(MenuItem* item, int32_t value);
// The apply flags of a change to this item.
int32_t menu_item_apply_flags(const MenuItem* item);
void menu_restore_defaults();

// Writes Jabwell.cfg from the GENERAL and VISUALS lists; 1 on success.
// The old file stays intact until the new one is complete. On failure *why
// (where given) says what was wrong, by the path, as a line begins it.
int32_t cfg_write_menu_cfg(const Settings* settings, const char* path, std::string* why = nullptr);
// Saves the menu's choices into Jabwell.cfg: in a file that is there only the
// values that differ from `before` change, and every other line stays as it
// was, the file's permissions too; a missing file is written whole. A
// Jabwell.cfg that is no plain file of its own (a link, a file with other
// names, a pipe, a folder), one over 1 MB or in UTF-16 is left as it is, and
// so is all when a folder has the temporary file's name, Jabwell.cfg.tmp
// (anything else there is removed). 1 on success; else 0 and *why as above.
int32_t cfg_update_menu_cfg(const Settings* settings, const Settings* before, const char* path,
                            std::string* why = nullptr);
