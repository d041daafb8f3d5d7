// The menu's buttons and item lists, and reading and writing item values.
#include "frontend/menu/menu_items.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "instrument/cheats.h"
#include "frontend/settings.h"

// Static tables describe the rows and buttons of the menu pages, and a small set of functions ties
// each row to a field and moves values in and out. Binding turns the offsets stored in the tables
// into live pointers into the structs behind menu_settings and menu_cheats, so those pointers have
// to be set first. After that, reads and writes go through the bound pointer, and a write reports
// its consequences through menu_apply. The Sound row has extra state, a running driver that can
// stand in for the stored setting until the player makes a choice.
int32_t menu_cheats_available = 0;
int32_t menu_changed = 0;
Settings* menu_settings = nullptr;
CheatFlags* menu_cheats = nullptr;
void (*menu_apply)(int32_t flags) = nullptr;
// Any negative value means no override, so the Sound row then shows the stored setting.
int32_t menu_running_sound = -1;
int32_t menu_sound_chosen = 0;

namespace {

const int32_t COMMANDS_ENABLED = 0;  // the commands page is never offered
// Target for enabled_if where a row is to stay enabled: the pointer is set but leads to a nonzero
// value.
const int32_t ALWAYS = 1;

// The last only shown, for a game whose command line turned the sound off.
const char SOUND_NAMES_TEXT[][20] = {"PC speaker", "AdLib", "Sound Blaster", "Tandy", "Roland MT-32", "Off"};
// The position of a name is the stored value it stands for. Rows are 20 bytes to fit ValueNames,
// which leaves 19 characters for a name.
const char VIDEO_NAMES_TEXT[][20] = {"MCGA / VGA", "EGA", "CGA", "Tandy"};
const char SCALING_NAMES_TEXT[][20] = {"Sharp", "Fuzzy", "Blurry"};
const ValueNames SOUND_NAMES = {0, SOUND_NAMES_TEXT, 6};
const ValueNames VIDEO_NAMES = {0, VIDEO_NAMES_TEXT, 4};
const ValueNames SCALING_NAMES = {0, SCALING_NAMES_TEXT, 3};
// The cfg words run parallel to the display names, so both must keep the same order. Sound has
// five words for six names, because the row's maximum is 4 and "Off" is never a value to choose.
const char* const SOUND_CFG[] = {"speaker", "adlib", "sb", "tandy", "mt32"};
const char* const VIDEO_CFG[] = {"mcga", "ega", "cga", "tandy"};
const char* const SCALING_CFG[] = {"sharp", "fuzzy", "blurry"};

// Shifts an offset up by one so that 0 can mean "no field" even though a struct's first field has
// offset 0. Whoever uses the result must subtract the 1 again, as menu_bind_list and
// menu_restore_defaults do.
constexpr uint64_t setting(size_t offset) { return 1 + offset; }

// Array order decides the neighbour links. The kinds must stay unique over all three lists, since
// they identify a row and select its apply flags. The last row is an action with no offset, so its
// value stays null and reads as 0.
MenuItem general_items[] = {
    {.kind = 1, .control = MENU_CHOICE, .value_width = MENU_I32, .min = 0, .max = 4, .label = "Sound",
     .help = "The sound driver the game loads (its command line's second\nargument). Sound Blaster: FM music "
             "and the digitised announcer.\nTakes effect at the next start.",
     .names = &SOUND_NAMES, .settings_offset = setting(offsetof(Settings, sound)), .cfg_key = "General/sound",
     .cfg_names = SOUND_CFG},
    {.kind = 2, .control = MENU_CHOICE, .value_width = MENU_I32, .min = 0, .max = 3, .label = "Video",
     .help = "The build that runs: the game came as four programs, one a\nvideo card (MCGA/VGA in 256 colours, "
             "EGA and Tandy in 16,\nCGA in 4). Takes effect at the next start.",
     .names = &VIDEO_NAMES, .settings_offset = setting(offsetof(Settings, video)), .cfg_key = "General/video",
     .cfg_names = VIDEO_CFG},
    {.kind = 3, .control = MENU_CHOICE, .value_width = MENU_I32, .min = 0, .max = 15, .label = "Volume",
     .help = "The volume, from 0 (silent) to 15 (full).\nThe game's Alt+M and Ctrl+S still switch the music and "
             "effects.",
     .settings_offset = setting(offsetof(Settings, volume)), .cfg_key = "General/volume"},
    {.kind = 4, .control = MENU_SWITCH, .value_width = MENU_U8, .label = "Cosmetic camera",
     .help = "The ring's cameras (F1-F10, but F4, the menu's) shown\nwithout the game seeing their keys: a fight "
             "recorded\nwithout them plays the same with them. MCGA/VGA only.",
     .settings_offset = setting(offsetof(Settings, cosmetic_camera)), .cfg_key = "General/cosmetic_camera"},
    {.kind = 5, .control = MENU_SWITCH, .value_width = MENU_U8, .label = "Joystick",
     .help = "A joystick or game controller plugged in is the game's\njoystick. Takes effect at the next start.",
     .settings_offset = setting(offsetof(Settings, enable_joystick)), .cfg_key = "Controller/enable_joystick"},
    {.kind = 0, .control = MENU_ACTION, .label = "Restore defaults...",
     .help = "Revert all settings to the default state."},
};

// Kind 8 maps to the fullscreen flag and kinds 9 to 11 to the textures flag in
// menu_item_apply_flags, so renumbering a row here means changing that switch too.
MenuItem visuals_items[] = {
    {.kind = 8, .control = MENU_SWITCH, .value_width = MENU_U8, .label = "Start fullscreen",
     .help = "Start the game in fullscreen mode.\nYou can also toggle fullscreen by pressing Alt+Enter.",
     .settings_offset = setting(offsetof(Settings, start_fullscreen)), .cfg_key = "General/start_fullscreen"},
    {.kind = 9, .control = MENU_SWITCH, .value_width = MENU_U8, .label = "Use 4:3 aspect ratio",
     .help = "Render the game in the originally intended 4:3 aspect ratio.\nNB. Works best using a high "
             "resolution.",
     .settings_offset = setting(offsetof(Settings, use_correct_aspect_ratio)),
     .cfg_key = "General/use_correct_aspect_ratio"},
    {.kind = 10, .control = MENU_SWITCH, .value_width = MENU_U8, .enabled_if = &ALWAYS,
     .label = "Use integer scaling",
     .help = "Enable pixel perfect scaling. That is, make all pixels the same size by forcing integer scale "
             "factors.\nCombining with 4:3 aspect ratio requires at least 1600x1200.\nYou need to compile with "
             "SDL 2.0.5 or newer to enable this.",
     .settings_offset = setting(offsetof(Settings, use_integer_scaling)),
     .cfg_key = "General/use_integer_scaling"},
    {.kind = 11, .control = MENU_CHOICE, .value_width = MENU_I32, .min = 0, .max = 2, .label = "Scaling method",
     .help = "Sharp - Use nearest neighbour resampling.\nFuzzy - First upscale to double size, then use smooth "
             "scaling.\nBlurry - Use smooth scaling.",
     .names = &SCALING_NAMES, .settings_offset = setting(offsetof(Settings, scaling_type)),
     .cfg_key = "General/scaling_type", .cfg_names = SCALING_CFG},
};

// These rows carry a cheat offset instead of a settings offset, which is why restoring the
// defaults passes them by. They share the address of menu_cheats_available, so one change of that
// variable enables or disables all four without binding again.
MenuItem cheats_items[] = {
    {.kind = 12, .control = MENU_SWITCH, .value_width = MENU_U8, .enabled_if = &menu_cheats_available,
     .label = "Invulnerable",
     .help = "The opponent's punches land but take nothing from your boxer:\nnot its D (health), nor its P "
             "(stamina) when it blocks.\nIt is never floored.",
     .cheat_offset = 1 + offsetof(CheatFlags, invulnerable)},
    {.kind = 13, .control = MENU_SWITCH, .value_width = MENU_U8, .enabled_if = &menu_cheats_available,
     .label = "Untouchable", .help = "The opponent's punches never reach your boxer.",
     .cheat_offset = 1 + offsetof(CheatFlags, untouchable)},
    {.kind = 14, .control = MENU_SWITCH, .value_width = MENU_U8, .enabled_if = &menu_cheats_available,
     .label = "Inexhaustible",
     .help = "Your punches cost your boxer nothing: its P (stamina)\nand O (endurance) stay as they were.",
     .cheat_offset = 1 + offsetof(CheatFlags, inexhaustible)},
    {.kind = 15, .control = MENU_SWITCH, .value_width = MENU_U8, .enabled_if = &menu_cheats_available,
     .label = "One-punch knockouts", .help = "Any punch of yours that lands floors the opponent.",
     .cheat_offset = 1 + offsetof(CheatFlags, one_blow_kills)},
};

}  // namespace

// Position and id are not the same thing: the last two entries sit at indexes 8 and 9 but have ids
// 10 and 11. The links start out null.
MenuButton menu_buttons[MENU_BUTTON_COUNT] = {
    {MENU_RESUME, nullptr, nullptr, nullptr, "RESUME"},
    {MENU_COMMANDS, nullptr, nullptr, &COMMANDS_ENABLED, "COMMANDS"},
    {MENU_CHEATS, nullptr, nullptr, &menu_cheats_available, "CHEATS"},
    {MENU_SETTINGS, nullptr, nullptr, nullptr, "SETTINGS"},
    {MENU_QUIT, nullptr, nullptr, nullptr, "QUIT GAME"},
    {MENU_TAB_GENERAL, nullptr, nullptr, nullptr, "GENERAL"},
    {MENU_TAB_VISUALS, nullptr, nullptr, nullptr, "VISUALS"},
    {MENU_TAB_BACK, nullptr, nullptr, nullptr, "BACK"},
    {MENU_TAB_CHEATS, nullptr, nullptr, nullptr, "CHEATS"},
    {MENU_CHEATS_BACK, nullptr, nullptr, nullptr, "BACK"},
};

// The counts are written by hand and must follow the arrays when a row is added or removed.
MenuItemList menu_general_list = {general_items, 6};
MenuItemList menu_visuals_list = {visuals_items, 4};
MenuItemList menu_cheats_list = {cheats_items, 4};

// The list is passed by value, but its items pointer leads to the caller's array, so the results
// land there. Binding may be repeated.
void menu_bind_list(MenuItemList list) {
    for (int i = 0; i < list.count; ++i) {
        MenuItem& item = list.items[i];
        item.index = i;
        // The ends link to themselves instead of wrapping round. In the general list the first row
        // (kind 1) gets prev_kind 1, and the last (kind 0) gets next_kind 0.
        item.prev_kind = list.items[i > 0 ? i - 1 : i].kind;
        item.next_kind = list.items[i + 1 < list.count ? i + 1 : i].kind;
        // Cleared first so that binding again without settings or cheats leaves no pointer to the
        // earlier struct.
        item.value = nullptr;
        if (item.settings_offset && menu_settings)
            item.value = reinterpret_cast<char*>(menu_settings) + item.settings_offset - 1;
        if (item.cheat_offset && menu_cheats)
            item.value = reinterpret_cast<char*>(menu_cheats) + item.cheat_offset - 1;
    }
}

void menu_bind_items(MenuItem* first) { menu_bind_list(MenuItemList{first, 4}); }

// The buffer needs room for 32 bytes, the limit of the number branch. A value outside the names is
// written as digits, so 7 against the six sound names gives "7", and a row without names, such as
// Volume, shows its number.
char* menu_value_name(const ValueNames* names, int32_t value, char* buffer) {
    if (names && names->form == 0 && value >= 0 && value < names->count)
        std::snprintf(buffer, 20, "%.19s", names->names[value]);
    else
        std::snprintf(buffer, 32, "%d", value);
    return buffer;
}

int32_t menu_read_value(const MenuItem* item) {
    if (!item->value) return 0;
    const void* p = item->value;
    // A switch is read as a full 32-bit field whatever its width code says, so a set bit above the
    // low byte still counts as on.
    if (item->control == MENU_SWITCH) return *static_cast<const int32_t*>(p);
    switch (item->value_width) {
    case MENU_I8: return *static_cast<const int8_t*>(p);
    case MENU_U16: return *static_cast<const uint16_t*>(p);
    case MENU_I16: return *static_cast<const int16_t*>(p);
    case MENU_I32: return *static_cast<const int32_t*>(p);
    // Takes MENU_U8 and any code without a case of its own. The byte is unsigned here: 0xFE gives
    // 254, where MENU_I8 gives -2.
    default: return *static_cast<const uint8_t*>(p);
    }
}

namespace {

// Recognised by the bound field, not by kind, so an item that merely has kind 1 does not touch the
// running-sound state.
bool is_sound(const MenuItem* item) { return item->settings_offset == setting(offsetof(Settings, sound)); }

}  // namespace

void menu_set_running_sound(int32_t sound) {
    // Once the player has chosen, a late report of the driver must not cover that choice.
    if (!menu_sound_chosen) menu_running_sound = sound;
}

int32_t menu_shown_value(const MenuItem* item) {
    if (menu_running_sound >= 0 && is_sound(item)) return menu_running_sound;
    return menu_read_value(item);
}

int32_t menu_item_apply_flags(const MenuItem* item) {
    // Tested before the kind, so cheat rows need no cases in the switch below.
    if (item->cheat_offset) return MENU_APPLY_CHEATS;
    switch (item->kind) {
    case 3: return MENU_APPLY_VOLUME;
    case 8: return MENU_APPLY_FULLSCREEN;
    case 9:
    case 10:
    case 11: return MENU_APPLY_TEXTURES;
    default: return 0;
    }
}

// The value is stored as given, cut to the field's width; min and max are not checked here, and
// menu_changed is left to the caller. An unbound item returns before any state changes.
void menu_set_setting_value(MenuItem* item, int32_t value) {
    if (!item->value) return;
    if (is_sound(item)) menu_sound_chosen = 1, menu_running_sound = -1;  // the row shows the choice from now on
    switch (item->value_width) {
    case MENU_U16:
    // One unsigned store serves both 16-bit codes, as the bits are the same: -2 is stored as
    // 0xFFFE either way, and only reading tells them apart.
    case MENU_I16: *static_cast<uint16_t*>(item->value) = uint16_t(value); break;
    case MENU_I32: *static_cast<int32_t*>(item->value) = value; break;
    default: *static_cast<uint8_t*>(item->value) = uint8_t(value); break;
    }
    // Comes after the store, so the callback finds the new value in place.
    int32_t flags = menu_item_apply_flags(item);
    if (flags && menu_apply) menu_apply(flags);
}

void menu_restore_defaults() {
    if (!menu_settings) return;
    // The copy below bypasses menu_set_setting_value, so the switch from the running driver to the
    // setting has to be made here as well.
    menu_sound_chosen = 1;
    menu_running_sound = -1;
    Settings defaults;
    cfg_defaults(&defaults);
    // Only fields that have a row in these two lists are reset; other settings and the cheats keep
    // their values. menu_apply is not called, so applying the restored values is up to the caller.
    for (const MenuItemList& list : {menu_general_list, menu_visuals_list})
        for (int i = 0; i < list.count; ++i) {
            uint64_t offset = list.items[i].settings_offset;
            // Skips the action row. Each copy is 4 bytes, so a field listed here must be 4 bytes
            // wide, switches included.
            if (offset)
                std::memcpy(reinterpret_cast<char*>(menu_settings) + offset - 1,
                            reinterpret_cast<const char*>(&defaults) + offset - 1, 4);
        }
}
