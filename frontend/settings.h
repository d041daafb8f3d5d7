// The front end's settings record and the reader of Jabwell.ini and
// Jabwell.cfg (one ini syntax). Jabwell.cfg's writer walks the menu's item
// lists and lives with them (frontend/menu/menu_items.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct Settings {
    int32_t start_fullscreen;          // 1: the window starts fullscreen-desktop
    int32_t window_width;              // 0: automatic (960)
    int32_t window_height;             // 0: automatic (600, or 720 with 4:3)
    int32_t use_correct_aspect_ratio;  // 1: show the frame as 4:3
    int32_t use_integer_scaling;
    int32_t scaling_type;              // 0 sharp, 1 fuzzy, 2 blurry
    int32_t sound;                     // 0 speaker, 1 AdLib, 2 Sound Blaster, 3 Tandy, 4 MT-32
    int32_t video;                     // 0 MCGA/VGA, 1 EGA, 2 CGA, 3 Tandy
    int32_t volume;                    // 0-15
    char mt32_roms[256];               // folder searched for MT-32 ROMs
    int32_t cosmetic_camera;
    int32_t enable_joystick;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Value kinds of the key table.
enum : int64_t {
    CFG_KIND_BOOL = 0,
    CFG_KIND_INT = 1,
    CFG_KIND_INT_OR_AUTO = 2,
    CFG_KIND_TEXT = 3,
    CFG_KIND_SCALING = 4,
    CFG_KIND_SOUND = 5,
    CFG_KIND_VIDEO = 6,
};

// One row of the key table: which section and key set which field.
struct IniKey {
    const char* section;
    const char* key;
    int64_t kind;
    uint64_t offset;
    uint64_t size;
    int32_t min;
    int32_t max;
};

// The value words of `video`, by its value.
extern const char* const cfg_video_names[4];

constexpr int CFG_KEY_COUNT = 12;
extern const IniKey cfg_keys[CFG_KEY_COUNT];

// Receives one message of the reader (without a line break).
using CfgMessageSink = void (*)(const char* text);

void cfg_defaults(Settings* settings);

// Reads and parses a whole file; 1 when it was read (whatever its lines
// held), 0 when it could not be opened, is not a regular file or is too big.
int32_t cfg_read_file(Settings* settings, const char* path, CfgMessageSink sink);

// Reads Jabwell.cfg unless it is missing or Jabwell.ini is newer.
int32_t cfg_read_menu_cfg(Settings* settings, const char* cfg_path, const char* ini_path,
                          CfgMessageSink sink);

// Where a settings file's text starts: after a UTF-8 byte-order mark (3),
// at its first byte (0), or -1 for text saved as UTF-16 (with its mark, or
// without one when its first characters are ASCII), which is not read.
int32_t cfg_text_start(const char* bytes, size_t size);

// Applies ini text to the settings (section and key names in any case, a
// leading UTF-8 byte-order mark skipped); answers the number of messages given.
// After ten messages the lines at fault are counted, and one last message
// says how many more there were.
// Lines end at LF, CR LF or a lone CR; a line holding a NUL byte is said
// and ignored, and so is text after a section line's ']'.
int32_t cfg_parse_ini(Settings* settings, const char* text, const char* path, CfgMessageSink sink);
int32_t cfg_parse_ini(Settings* settings, const char* text, size_t size, const char* path, CfgMessageSink sink);

// "jabwell: TEXT" on standard error.
void cfg_print_diagnostic(const char* text);
// TEXT and a line break on standard error; used when no sink is given.
void cfg_default_diagnostic_sink(const char* text);

// Replaces control characters so that outside text cannot drive the terminal.
void cfg_sanitize_text(char* text);

// Biggest settings file read.
constexpr int64_t CFG_MAX_FILE_SIZE = 1 << 20;
