// Jabwell.ini and Jabwell.cfg: defaults, the key table and the reader.
#include "frontend/settings.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/grouped.h"
#include "frontend/error_text.h"
#include "platform/files.h"

// The key's spelling in the file and the field's name in Settings are the same token, so renaming
// a field renames its option. Offset and size let the reader write any field without code of its
// own.
#define CFG_ROW(section, key, kind, min, max) \
    {section, #key, kind, offsetof(Settings, key), sizeof(Settings::key), min, max}

// In parse_value only the two number kinds check min and max; the word kinds are bounded by their
// word lists. Each section and key pair should stand here once, as the lookup keeps the last
// match.
const IniKey cfg_keys[CFG_KEY_COUNT] = {
    CFG_ROW("General", start_fullscreen, CFG_KIND_BOOL, 0, 1),
    CFG_ROW("General", window_width, CFG_KIND_INT_OR_AUTO, 0, 16384),
    CFG_ROW("General", window_height, CFG_KIND_INT_OR_AUTO, 0, 16384),
    CFG_ROW("General", use_correct_aspect_ratio, CFG_KIND_BOOL, 0, 1),
    CFG_ROW("General", use_integer_scaling, CFG_KIND_BOOL, 0, 1),
    CFG_ROW("General", scaling_type, CFG_KIND_SCALING, 0, 2),
    CFG_ROW("General", sound, CFG_KIND_SOUND, 0, 4),
    CFG_ROW("General", video, CFG_KIND_VIDEO, 0, 3),
    CFG_ROW("General", volume, CFG_KIND_INT, 0, 15),
    CFG_ROW("General", mt32_roms, CFG_KIND_TEXT, 0, 0),
    CFG_ROW("General", cosmetic_camera, CFG_KIND_BOOL, 0, 1),
    CFG_ROW("Controller", enable_joystick, CFG_KIND_BOOL, 0, 1),
};

#undef CFG_ROW

// A name's position is the value stored in the video setting, so reordering the list changes what
// a stored number means.
const char* const cfg_video_names[4] = {"mcga", "ega", "cga", "tandy"};

// Fields not set here stay zero: a window size of 0 is what "auto" gives, scaling is "sharp",
// video is "mcga" and the ROM folder text is empty. Sound 2 is "sb" in SOUND_NAMES.
void cfg_defaults(Settings* settings) {
    std::memset(settings, 0, sizeof *settings);
    settings->use_correct_aspect_ratio = 1;
    settings->sound = 2;
    settings->volume = 15;
    settings->enable_joystick = 1;
}

// Works in place and keeps the length, so it can be run on a std::string's own buffer. Bytes from
// 0x80 up are left alone, which keeps UTF-8 text intact.
void cfg_sanitize_text(char* text) {
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) *p = '?';
}

// Answers how many bytes to skip before the text: 3 after a UTF-8 mark, 0 without one, and -1 for
// text that looks like UTF-16.
int32_t cfg_text_start(const char* bytes, size_t size) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 3;
    if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return -1;
    // Without a mark: ASCII text in UTF-16 has a zero byte in every pair,
    // at its end (little-endian) or its start.
    size_t pairs = std::min<size_t>(size / 2, 32), low = 0, high = 0;
    // Looks at 32 pairs at most. The bytes '[', 0, 'G', 0 give two pairs, both counted in low, so
    // the answer is -1. One pair of another shape among those looked at is enough for the text to
    // pass as plain.
    for (size_t i = 0; i < pairs; ++i) {
        low += b[2 * i] != 0 && b[2 * i + 1] == 0;
        high += b[2 * i] == 0 && b[2 * i + 1] != 0;
    }
    return pairs > 0 && (low == pairs || high == pairs) ? -1 : 0;
}

void cfg_print_diagnostic(const char* text) { std::fprintf(stderr, "jabwell: %s\n", text); }

void cfg_default_diagnostic_sink(const char* text) { std::fprintf(stderr, "%s\n", text); }

namespace {

// A fixed list instead of isspace, so the result depends on neither the locale nor the sign of
// char.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Trims white space at both ends of a zero-terminated buffer, in place.
char* trim(char* s) {
    while (is_space(*s)) ++s;
    // The result points into the caller's buffer, past the leading space, and is valid only as
    // long as that buffer is.
    size_t n = std::strlen(s);
    while (n > 0 && is_space(s[n - 1])) s[--n] = 0;
    return s;
}

// Folds only A to Z, so other bytes must match exactly. The last comparison fails when one text is
// merely the start of the other, as with "auto" and "autos".
bool equal_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

// A whole number as C writes it (sign, then decimal, 0x hexadecimal or 0
// octal); false unless the whole text is the number and it fits in 32 bits.
bool parse_number(const char* s, int64_t* out) {
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        // The leading 0 is not skipped, so a plain "0" still has a digit to read and gives 0,
        // while "08" is refused because 8 is no octal digit.
        base = 8;
    }
    // Refuses an empty text, a lone sign and a bare "0x".
    if (!*s) return false;
    int64_t value = 0;
    for (; *s; ++s) {
        int digit;
        if (*s >= '0' && *s <= '9') digit = *s - '0';
        else if (*s >= 'a' && *s <= 'f') digit = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F') digit = *s - 'A' + 10;
        else return false;
        if (digit >= base) return false;
        value = value * base + digit;
        // Checked after each digit, so value never grows past 36 bits and the 64-bit arithmetic
        // cannot overflow however long the text is. The limit is on the magnitude; the sign is
        // applied afterwards.
        if (value > 0xFFFFFFFFll) return false;
    }
    *out = negative ? -value : value;
    return true;
}

const char* const SCALING_NAMES[] = {"sharp", "fuzzy", "blurry"};
const char* const SOUND_NAMES[] = {"speaker", "adlib", "sb", "tandy", "mt32"};

// The position found is the value stored in the settings, so the order of the word lists matters;
// -1 means no match.
int word_index(const char* value, const char* const* words, int count) {
    for (int i = 0; i < count; ++i)
        if (equal_nocase(value, words[i])) return i;
    return -1;
}

// Reads a value by the row's kind; false when it does not fit.
bool parse_value(const IniKey& row, const char* value, int32_t* out) {
    static const char* const TRUE_WORDS[] = {"true", "yes", "on", "1"};
    static const char* const FALSE_WORDS[] = {"false", "no", "off", "0"};
    // Stays -1 when nothing matches, which works because no row of the table has a minimum below
    // 0.
    int index = -1;
    switch (row.kind) {
    case CFG_KIND_BOOL:
        if (word_index(value, TRUE_WORDS, 4) >= 0) index = 1;
        else if (word_index(value, FALSE_WORDS, 4) >= 0) index = 0;
        break;
    // "auto" is stored as 0, the same as writing the number 0; anything else is read as a number
    // by the next case.
    case CFG_KIND_INT_OR_AUTO:
        if (equal_nocase(value, "auto")) {
            index = 0;
            break;
        }
        [[fallthrough]];
    case CFG_KIND_INT: {
        int64_t number;
        // The range is tested on the 64-bit number before it is narrowed, so 4294967295 is refused
        // instead of wrapping to -1.
        if (parse_number(value, &number) && number >= row.min && number <= row.max) index = int(number);
        break;
    }
    case CFG_KIND_SCALING: index = word_index(value, SCALING_NAMES, 3); break;
    case CFG_KIND_SOUND: index = word_index(value, SOUND_NAMES, 5); break;
    case CFG_KIND_VIDEO: index = word_index(value, cfg_video_names, 4); break;
    default: break;
    }
    if (index < 0) return false;
    *out = index;
    return true;
}

// What a key of the row's kind takes, for a message about a bad value.
std::string values_taken(const IniKey& row) {
    // Joins with commas and a final "or": three words give "sharp, fuzzy or blurry".
    auto words = [](const char* const* list, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += std::string(i == 0 ? "" : i + 1 < count ? ", " : " or ") + list[i];
        return text;
    };
    const std::string range = std::to_string(row.min) + " to " + std::to_string(row.max);
    switch (row.kind) {
    case CFG_KIND_BOOL: return "true, yes, on, 1, false, no, off or 0";
    case CFG_KIND_INT_OR_AUTO: return "auto or a number, " + range;
    case CFG_KIND_INT: return "a number, " + range;
    case CFG_KIND_SCALING: return words(SCALING_NAMES, 3);
    case CFG_KIND_SOUND: return words(SOUND_NAMES, 5);
    case CFG_KIND_VIDEO: return words(cfg_video_names, 4);
    default: return "default";
    }
}

// Text of the file as a message echoes it: a byte that is not printable
// ASCII (a control, 7Fh, anything past it, as a binary file holds) as \xNN.
std::string echoed(const char* text) { return host_escaped_text(text ? text : ""); }

// A binary file saved under the name would give a message for nearly every
// line: after the first few, the lines at fault are only counted.
constexpr int32_t SHOWN_MESSAGES = 10;

// The state of one parse, shared by all its messages: where the reader is, where text goes and how
// much has been said.
struct Parser {
    const char* path;
    CfgMessageSink sink;
    int line;
    int32_t messages;
    int64_t unshown_lines;  // lines at fault past the shown messages
    int unshown_last;       // the last line spoken of, shown or counted: counted once, if at all
};

// Puts the path and line number before the text and hands it to the sink, up to SHOWN_MESSAGES
// times. After that it only counts lines, each once: 13 lines with one fault each give 10 messages
// and a count of 3.
void message(Parser* p, const char* format, ...) {
    if (p->messages >= SHOWN_MESSAGES) {
        if (p->unshown_last != p->line) ++p->unshown_lines;
        p->unshown_last = p->line;
        return;
    }
    char text[512];
    int n = std::snprintf(text, sizeof text, "%s:%d: ", p->path, p->line);
    if (n < 0) n = 0;
    // snprintf answers the length it wanted to write, so a very long path can make n exceed the
    // buffer; appending at that offset would then write outside it. The path alone is shown, cut
    // short, in that case.
    if (size_t(n) < sizeof text) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
        va_end(args);
    }
    // Done after formatting, because the path and some arguments are inserted raw.
    cfg_sanitize_text(text);
    p->sink(text);
    ++p->messages;
    // A second fault on the line of the last message shown is not a line
    // left unshown.
    p->unshown_last = p->line;
}

}  // namespace

int32_t cfg_parse_ini(Settings* settings, const char* text, const char* path, CfgMessageSink sink) {
    return cfg_parse_ini(settings, text, std::strlen(text), path, sink);
}

// Changes settings in place: options the text does not name keep the value they had, and when one
// is given twice the later line wins. The answer is the number of messages sent, including the
// closing count, not a success flag.
int32_t cfg_parse_ini(Settings* settings, const char* text, size_t size, const char* path, CfgMessageSink sink) {
    Parser p{path ? path : "", sink ? sink : cfg_default_diagnostic_sink, 0, 0, 0, 0};
    // A separate set of defaults, from which a value of "default" is copied.
    Settings defaults;
    cfg_defaults(&defaults);
    char section[64] = "";
    bool skipping = false;  // after a bad or unknown section line
    // The answer -1 is treated like 0 here; cfg_read_file turns such text away before it gets this
    // far.
    const int32_t start = cfg_text_start(text, size);
    const char* at = text + (start > 0 ? start : 0);
    const char* const end = text + size;
    while (at < end) {
        ++p.line;
        char buffer[1024];
        size_t n = 0;
        bool nul = false;
        // A line ends at LF, CR LF or a CR alone (old Mac files).
        while (at < end && *at != '\n' && *at != '\r') {
            nul |= *at == 0;
            // Bytes past the first 1023 of a line are dropped, but the loop still runs to the
            // line's end, so the rest is not taken for a new line.
            if (n < sizeof buffer - 1) buffer[n++] = *at;
            ++at;
        }
        // These two steps consume CR LF as one line end, so the line numbers in messages stay
        // right for all three styles.
        if (at < end && *at == '\r') ++at;
        if (at < end && *at == '\n') ++at;  // after a CR, the same line end
        buffer[n] = 0;
        // The string functions below would stop at the NUL and act on the part before it, so the
        // whole line is refused first.
        if (nul) {
            message(&p, "a NUL byte (no text holds one): the line is ignored");
            continue;
        }
        // A semicolon starts a comment wherever it stands, even inside a value: "mt32_roms = a;b"
        // stores "a". The cut comes before the trim so that space before the comment goes too.
        if (char* semicolon = std::strchr(buffer, ';')) *semicolon = 0;
        char* line = trim(buffer);
        if (!*line) continue;

        if (line[0] == '[') {
            char* close = std::strchr(line, ']');
            if (!close) {
                message(&p, "bad section line '%s' (no ']'): the keys up to the next section are skipped",
                        echoed(line).c_str());
                // Without this the following keys would be filed under the previous section;
                // skipping also keeps them from giving a message each.
                section[0] = 0;
                skipping = true;
                continue;
            }
            *close = 0;
            if (const char* after = trim(close + 1); *after)
                message(&p, "text after the section's ']' is ignored: '%s'", echoed(after).c_str());
            char* name = trim(line + 1);
            // A name longer than 63 characters is cut, which cannot make it match, as the known
            // names are much shorter.
            std::snprintf(section, sizeof section, "%s", name);
            // Names are matched without regard to case, as Windows reads ini files.
            if (!equal_nocase(section, "General") && !equal_nocase(section, "Controller") &&
                !equal_nocase(section, "AdditionalFeatures")) {
                message(&p, "unknown section [%s] (the sections are [General], [Controller] and [AdditionalFeatures]): "
                            "its keys are skipped", echoed(section).c_str());
                section[0] = 0;
                skipping = true;
            } else {
                // [AdditionalFeatures] is accepted here but has no row in cfg_keys, so a key in it
                // is reported as an unknown option.
                skipping = false;
            }
            continue;
        }

        // The first '=' splits the line; later ones belong to the value, so a folder name may
        // contain them.
        char* equals = std::strchr(line, '=');
        if (!equals) {
            message(&p, "expected key = value");
            continue;
        }
        *equals = 0;
        char* key = trim(line);
        char* value = trim(equals + 1);
        if (skipping) continue;  // said once, at the section line
        // Reached by keys that stand before the first section line, since after a bad one skipping
        // is set.
        if (!section[0]) {
            message(&p, "'%s' outside a known section", echoed(key).c_str());
            continue;
        }
        const IniKey* row = nullptr;
        for (const IniKey& candidate : cfg_keys)
            if (equal_nocase(candidate.section, section) && equal_nocase(candidate.key, key)) row = &candidate;
        if (!row) {
            message(&p, "unknown option '%s' in [%s]", echoed(key).c_str(), section);
            continue;
        }
        char* field = reinterpret_cast<char*>(settings) + row->offset;
        // Tested before the kind, so the word works for every option; a text option therefore
        // cannot hold the text "default" itself.
        if (equal_nocase(value, "default")) {
            std::memcpy(field, reinterpret_cast<const char*>(&defaults) + row->offset, row->size);
            continue;
        }
        // Text is taken as it stands and cut to the field's size with its terminator. An empty
        // value is allowed here and clears the field, while the other kinds refuse it.
        if (row->kind == CFG_KIND_TEXT) {
            std::snprintf(field, row->size, "%s", value);
            continue;
        }
        int32_t number;
        if (!*value || !parse_value(*row, value, &number)) {
            message(&p, "bad value '%s' for '%s' (kept as it was): it takes %s", echoed(value).c_str(), key,
                    values_taken(*row).c_str());
            continue;
        }
        // Copies four bytes whatever row->size says, so every field whose kind is not text must be
        // a 32-bit integer.
        std::memcpy(field, &number, sizeof number);
    }
    // Sent straight to the sink, because message() would be past its limit and only count it. A
    // parse therefore sends at most 11 messages.
    if (p.unshown_lines > 0) {
        std::string text = std::string(p.path) + ": " + grouped_count(uint64_t(p.unshown_lines)) + " more line" +
                           (p.unshown_lines == 1 ? "" : "s") + " that cannot be used, not shown";
        cfg_sanitize_text(text.data());
        p.sink(text.c_str());
        ++p.messages;
    }
    return p.messages;
}

// Answers 1 when the text was handed to the parser, even if lines in it were faulty, and 0 when
// the file was missing, refused or unreadable; settings are then untouched.
int32_t cfg_read_file(Settings* settings, const char* path, CfgMessageSink sink) {
    // Resolved here already, since the refusals below call the sink directly.
    if (!sink) sink = cfg_default_diagnostic_sink;
    if (!path || !*path) return 0;
    int64_t modified;
    uint64_t file_size;
    if (!platform_file_mtime(path, &modified)) return 0;  // no such file
    char text[1200];
    if (!platform_file_size(path, &file_size)) {  // a folder, a device, ...
        std::snprintf(text, sizeof text, "%s: not a regular file, not read", path);
        cfg_sanitize_text(text);
        sink(text);
        return 0;
    }
    std::FILE* file = platform_fopen(path, "rb");
    if (!file) return 0;
    size_t capacity = 64 * 1024, size = 0;
    // One byte more than capacity is allocated throughout, leaving room for the terminator written
    // after the loop.
    char* buffer = static_cast<char*>(std::malloc(capacity + 1));
    bool too_big = false;
    while (buffer) {
        // A read that does not fill the buffer ends the loop. A file of exactly 65536 bytes fills
        // it, so the buffer doubles to 131072 and one more read finds nothing left. The size limit
        // is tested on the bytes read, not on file_size.
        size += std::fread(buffer + size, 1, capacity - size, file);
        if (size > size_t(CFG_MAX_FILE_SIZE)) {
            too_big = true;
            break;
        }
        if (size < capacity) break;
        capacity *= 2;
        char* bigger = static_cast<char*>(std::realloc(buffer, capacity + 1));
        // A failed realloc leaves the old block allocated, so it is freed here; the null pointer
        // then ends the loop and the function answers 0.
        if (!bigger) std::free(buffer);
        buffer = bigger;
    }
    std::fclose(file);
    if (!buffer) return 0;
    if (too_big) {
        std::free(buffer);
        std::snprintf(text, sizeof text, "%s: larger than 1 MB, not read", path);
        cfg_sanitize_text(text);
        sink(text);
        return 0;
    }
    buffer[size] = 0;
    if (cfg_text_start(buffer, size) < 0) {
        // Every line would be refused; the file as a whole is, with what to do.
        std::free(buffer);
        std::snprintf(text, sizeof text, "%s: saved as UTF-16 (Unicode), which is not read: save it as UTF-8 or ANSI", path);
        cfg_sanitize_text(text);
        sink(text);
        return 0;
    }
    cfg_parse_ini(settings, buffer, size, path, sink);
    std::free(buffer);
    return 1;
}

int32_t cfg_read_menu_cfg(Settings* settings, const char* cfg_path, const char* ini_path,
                          CfgMessageSink sink) {
    int64_t cfg_time = 0, ini_time = 0;
    if (!cfg_path || !*cfg_path || !platform_file_mtime(cfg_path, &cfg_time)) return 0;
    // The cfg is passed over only when the ini is strictly newer. With equal times, or with no ini
    // to compare, it is read, and its values replace those already in settings.
    if (ini_path && *ini_path && platform_file_mtime(ini_path, &ini_time) && ini_time > cfg_time) return 0;
    return cfg_read_file(settings, cfg_path, sink);
}
