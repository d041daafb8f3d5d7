// The game programs' file names in their data segments, by each program's
// own offsets, read from memory as the loader left it.
#include "system/program_names.h"

#include <cstdint>
#include <cstdio>

#include "dos/dos_files.h"
#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"

namespace {

struct NameAt {
    const char* role;
    uint16_t off;
};

constexpr size_t SHOWN = 16;  // characters of a damaged name the line shows

// The name at DS:off wrong for DOS: its text must end within the DOS
// layer's name read, and its last component (as DOS takes it, after a
// drive or folders) must be one 8.3 name of characters DOS names have. An
// empty text names nothing and passes. Returns the text shown safely, or
// empty when the name is sound.
std::string damaged_name(uint16_t dgroup, uint16_t off) {
    std::string text;
    bool ended = false;
    for (uint32_t i = 0; i < uint32_t(DOS_NAME_SIZE); ++i) {
        const uint8_t c = cpu_memory[(uint32_t(dgroup) << 4) + uint16_t(off + i)];
        if (c == 0) {
            ended = true;
            break;
        }
        text += char(c);
    }
    if (ended && text.empty()) return std::string();
    const size_t last = text.find_last_of("\\/:");
    if (ended && dos_name_is_safe(text.c_str() + (last == std::string::npos ? 0 : last + 1))) return std::string();
    std::string shown = text.substr(0, SHOWN);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return text.size() > SHOWN ? shown + "..." : shown;
}

std::string first_damage(uint16_t dgroup, const NameAt* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const std::string shown = damaged_name(dgroup, names[i].off);
        if (shown.empty()) continue;
        char at[8];
        std::snprintf(at, sizeof at, "%04X", names[i].off);
        return std::string("its file name for ") + names[i].role + " (DS:" + at + ") is no DOS file's name: " + shown;
    }
    return std::string();
}

// The names every program keeps at its own offsets, and the MCGA/VGA
// program's palette archive, which the others do not have.
template <class P>
std::string names_damage() {
    using D = typename P::ds;
    const NameAt names[] = {
        {"the disk set's probe file", D::disk_set_probe_file},
        {"the start-up check file", D::disk_check_file},
        {"the main font", D::resource_main_text_style},
        {"the digits' font", D::resource_digit_text_style},
        {"the titles' font", D::resource_title_text_style},
        {"the fourth resident resource", D::resource_fourth},
        {"the start-up scene", D::scene_file_name},
        {"the picture of slot 13", D::slot13_picture_name},
        {"the options", D::options_file_name},
        {"the first camera set-up", D::bout_scene_file_a},
        {"the fight data", D::fight_data_name},
        {"the second camera set-up", D::bout_scene_file_b},
        {"the demonstration", D::demo_file_name},
        {"the career data", D::career_data_name},
        {"the records table", D::career_table_name},
        {"the first interface archive", D::ui_archive_name},
        {"the second interface archive", D::ui_archive_name_alt},
        {"the arena", D::arena_name},
    };
    std::string damage = first_damage(P::dgroup, names, sizeof names / sizeof names[0]);
    if constexpr (requires { D::palette_archive_name; }) {
        const NameAt palettes = {"the palette archive", D::palette_archive_name};
        if (damage.empty()) damage = first_damage(P::dgroup, &palettes, 1);
    }
    return damage;
}

}  // namespace

std::string exe_program_names_damage(int row) {
    switch (row) {
    case 0: return names_damage<Vga>();
    case 1: return names_damage<Ega>();
    case 2: return names_damage<Cga>();
    case 3: return names_damage<Tandy>();
    default: return std::string();
    }
}
