// Jabwell.cfg's writer: the keys and values of the menu's GENERAL and VISUALS
// items, section by section. It writes a temporary file beside the old one
// and renames it over, so a failed write never loses the player's file.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "frontend/menu/menu_items.h"
#include "frontend/settings.h"
#include "platform/files.h"

namespace {

bool write_sections(std::FILE* file, const Settings* settings) {
    bool ok = std::fputs("; Jabwell.cfg: the settings of Jabwell's in-game menu (Jabwell.ini's syntax). They are read "
                         "after\n; Jabwell.ini unless Jabwell.ini is newer. Delete this file to go back to "
                         "Jabwell.ini's settings.\n",
                         file) >= 0;
    for (const char* section : {"General", "Controller", "AdditionalFeatures"}) {
        size_t length = std::strlen(section);
        bool started = false;
        for (const MenuItemList& list : {menu_general_list, menu_visuals_list}) {
            for (int i = 0; i < list.count; ++i) {
                const MenuItem& item = list.items[i];
                if (!item.cfg_key || !item.settings_offset) continue;
                if (std::strncmp(item.cfg_key, section, length) != 0 || item.cfg_key[length] != '/') continue;
                if (!started) ok = ok && std::fprintf(file, "\n[%s]\n", section) >= 0;
                started = true;
                int32_t value;
                std::memcpy(&value, reinterpret_cast<const char*>(settings) + item.settings_offset - 1, 4);
                ok = ok && std::fprintf(file, "%s = ", item.cfg_key + length + 1) >= 0;
                if (item.control == MENU_SWITCH)
                    ok = ok && std::fputs(value ? "true\n" : "false\n", file) >= 0;
                else if (item.cfg_names && value >= item.min && value <= item.max)
                    ok = ok && std::fprintf(file, "%s\n", item.cfg_names[value]) >= 0;
                else
                    ok = ok && std::fprintf(file, "%d\n", value) >= 0;
            }
        }
    }
    return ok;
}

}  // namespace

int32_t cfg_write_menu_cfg(const Settings* settings, const char* path) {
    if (!settings || !path || !*path) return 0;
    std::string temporary = std::string(path) + ".tmp";
    std::FILE* file = platform_fopen(temporary.c_str(), "w");
    if (!file) return 0;
    bool ok = write_sections(file, settings);
    ok = std::fclose(file) == 0 && ok;
    if (!ok || !platform_replace_file(temporary.c_str(), path)) {
        platform_remove_file(temporary.c_str());
        return 0;
    }
    return 1;
}
