// Jabwell.cfg's writer: the keys and values of the menu's GENERAL and VISUALS
// items, section by section, or, into a file that is there, only the values
// that changed, every other line kept as the player left it. It writes a
// temporary file beside the old one and renames it over, so a failed write
// never loses the player's file. Both are made in the folder opened once;
// only a plain file with no other name is read or replaced, and the
// temporary file is made new.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "frontend/error_text.h"
#include "frontend/host_files.h"
#include "frontend/menu/menu_items.h"
#include "frontend/settings.h"
#include "platform/files.h"
#include "platform/folder.h"

namespace {

int32_t value_of(const Settings* settings, const MenuItem& item) {
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(settings) + item.settings_offset - 1, 4);
    return value;
}

// The value as the file spells it.
std::string value_text(const MenuItem& item, int32_t value) {
    if (item.control == MENU_SWITCH) return value ? "true" : "false";
    if (item.cfg_names && value >= item.min && value <= item.max) return item.cfg_names[value];
    return std::to_string(value);
}

// Calls `each` with the section name, the key and the item of every item the
// file keeps.
template <typename Each>
void for_each_kept_item(Each each) {
    for (const MenuItemList& list : {menu_general_list, menu_visuals_list}) {
        for (int i = 0; i < list.count; ++i) {
            const MenuItem& item = list.items[i];
            if (!item.cfg_key || !item.settings_offset) continue;
            const char* slash = std::strchr(item.cfg_key, '/');
            if (!slash) continue;
            each(std::string(item.cfg_key, slash), std::string(slash + 1), item);
        }
    }
}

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
                std::string value = value_text(item, value_of(settings, item));
                ok = ok && std::fprintf(file, "%s = %s\n", item.cfg_key + length + 1, value.c_str()) >= 0;
            }
        }
    }
    return ok;
}

constexpr const char* BLANKS = " \t\v\f\r\n";

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// One line of the file with its line end, read as the reader reads it.
struct Line {
    std::string text;  // without the line end
    const char* end;   // "\n", "\r\n", or "" (or "\r") for a last line without one
    std::string section;  // the section it lies in (for a section line, its own)
    std::string key;      // the key of a "key = value" line, else empty
};

std::vector<Line> split_lines(const std::string& body) {
    std::vector<Line> lines;
    std::string section;
    size_t at = 0;
    while (at < body.size()) {
        // A line ends at LF, CR LF or a CR alone, as the reader takes them.
        const size_t feed = body.find_first_of("\r\n", at);
        Line line;
        line.text = body.substr(at, feed == std::string::npos ? std::string::npos : feed - at);
        line.end = "";
        at = body.size();
        if (feed != std::string::npos) {
            const bool crlf = body[feed] == '\r' && feed + 1 < body.size() && body[feed + 1] == '\n';
            line.end = crlf ? "\r\n" : body[feed] == '\r' ? "\r" : "\n";
            at = feed + (crlf ? 2 : 1);
        }
        std::string content = trimmed(line.text.substr(0, line.text.find(';')));
        if (!content.empty() && content[0] == '[') {
            size_t close = content.find(']');
            section = close == std::string::npos ? std::string() : trimmed(content.substr(1, close - 1));
        } else if (size_t equals = content.find('='); equals != std::string::npos) {
            line.key = trimmed(content.substr(0, equals));
        }
        line.section = section;
        lines.push_back(std::move(line));
    }
    return lines;
}

// The line with its value (between '=' and a comment) replaced.
void set_value(Line& line, const std::string& value) {
    size_t equals = line.text.find('=');
    size_t end = std::min(line.text.find(';'), line.text.size());
    while (end > equals + 1 && std::strchr(" \t\v\f", line.text[end - 1])) --end;
    size_t start = equals + 1;
    while (start < end && std::strchr(" \t\v\f", line.text[start])) ++start;
    std::string before = line.text.substr(0, start);
    if (start == equals + 1) before += ' ';
    line.text = before + value + line.text.substr(end);
}

// The file's text with the changed values in place; keys it lacks are added
// at the end of their section, or in a new section at the end.
std::string updated_text(const std::string& file, const Settings* settings, const Settings* before) {
    // A byte-order mark stays where it is, ahead of the lines.
    const size_t mark = size_t(cfg_text_start(file.data(), file.size()));
    const std::string body = file.substr(mark);
    std::vector<Line> lines = split_lines(body);
    const char* eol = !lines.empty() && *lines[0].end ? lines[0].end : "\n";
    std::vector<std::string> appended_sections;
    std::vector<std::vector<std::string>> appended_keys;
    for_each_kept_item([&](const std::string& section, const std::string& key, const MenuItem& item) {
        int32_t value = value_of(settings, item);
        if (value == value_of(before, item)) return;
        std::string text = value_text(item, value);
        bool found = false;
        size_t last_of_section = std::string::npos;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!platform_names_equal_nocase(lines[i].section.c_str(), section.c_str())) continue;
            if (platform_names_equal_nocase(lines[i].key.c_str(), key.c_str())) {
                set_value(lines[i], text);
                found = true;
            }
            if (!trimmed(lines[i].text.substr(0, lines[i].text.find(';'))).empty()) last_of_section = i;
        }
        if (found) return;
        std::string added = key + " = " + text;
        if (last_of_section != std::string::npos) {
            Line line{added, eol, section, key};
            if (!*lines[last_of_section].end) lines[last_of_section].end = eol;
            lines.insert(lines.begin() + std::ptrdiff_t(last_of_section) + 1, line);
            return;
        }
        size_t k = 0;
        while (k < appended_sections.size() && appended_sections[k] != section) ++k;
        if (k == appended_sections.size()) {
            appended_sections.push_back(section);
            appended_keys.emplace_back();
        }
        appended_keys[k].push_back(added);
    });
    std::string text = file.substr(0, mark);
    for (const Line& line : lines) text += line.text + line.end;
    if (!appended_sections.empty() && !text.empty() && text.back() != '\n' && text.back() != '\r') text += eol;
    for (size_t k = 0; k < appended_sections.size(); ++k) {
        text += eol;
        text += "[" + appended_sections[k] + "]";
        text += eol;
        for (const std::string& added : appended_keys[k]) text += added + eol;
    }
    return text;
}

// Jabwell.cfg's folder, opened, and its name there; the path as given
// names them in the lines.
struct CfgFile {
    PlatformFolder folder;
    std::string name;
    std::string path;
    ~CfgFile() { platform_folder_close(&folder); }
};

std::string reason(int error) { return host_error_text(error ? error : EIO); }

bool open_cfg(const char* path, CfgFile* cfg, std::string* why) {
    cfg->path = path;
    std::string folder;
    host_split_path(cfg->path, &folder, &cfg->name);
    errno = 0;
    if (cfg->name.empty()) {
        *why = "cannot write " + cfg->path + ": " + reason(EISDIR);
        return false;
    }
    if (!platform_folder_open(folder.c_str(), &cfg->folder)) {
        const int error = errno;
        *why = "cannot write " + cfg->path + ": " +
               (error == ELOOP ? "its folder " + folder + " is a link, which Jabwell writes nothing through" : reason(error));
        return false;
    }
    return true;
}

// Writes the file through a temporary file of its own renamed over it;
// `mode`, where given, the permissions the new file keeps.
bool replace_file(const CfgFile& cfg, const char* open_mode, bool (*write)(std::FILE*, const void*), const void* what,
                  const uint32_t* mode, std::string* why) {
    const std::string temporary = cfg.name + ".tmp";
    const std::string shown = cfg.path + ".tmp";
    // What has the name (a leftover of a save cut off, a link an unpacked
    // archive left) is removed, the entry itself, never what a link leads
    // to; a folder, or what cannot be removed, is left as it is and said.
    const int in_the_way = platform_folder_plain_error(cfg.folder, temporary.c_str());
    errno = 0;
    if (in_the_way == EISDIR || (in_the_way != ENOENT && !platform_folder_remove(cfg.folder, temporary.c_str()))) {
        const int error = errno;
        *why = "cannot write " + cfg.path + ": its temporary file " + shown + " " + host_in_the_way_text(in_the_way) +
               (in_the_way == EISDIR ? ", left as it is" : " that cannot be removed (" + reason(error) + ")");
        return false;
    }
    errno = 0;
    std::FILE* file = platform_folder_create_new(cfg.folder, temporary.c_str(), open_mode);
    if (!file) {
        const int error = errno;
        *why = "cannot write " + cfg.path + ": its temporary file " + shown +
               (error == EEXIST ? " " + host_in_the_way_text(platform_folder_plain_error(cfg.folder, temporary.c_str())) +
                                      ", left as it is"
                                : " cannot be made (" + reason(error) + ")");
        return false;
    }
    errno = 0;
    bool ok = (!mode || host_set_file_mode(file, *mode)) && write(file, what);
    int error = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        platform_folder_remove(cfg.folder, temporary.c_str());
        *why = "cannot write " + shown + ": " + reason(error);
        return false;
    }
    errno = 0;
    if (!platform_folder_rename(cfg.folder, temporary.c_str(), cfg.folder, cfg.name.c_str())) {
        error = errno;
        platform_folder_remove(cfg.folder, temporary.c_str());
        *why = "cannot write " + cfg.path + ": its temporary file " + shown + " cannot take its place (" + reason(error) + ")";
        return false;
    }
    return true;
}

bool write_whole(const CfgFile& cfg, const Settings* settings, std::string* why) {
    auto write = [](std::FILE* file, const void* what) { return write_sections(file, static_cast<const Settings*>(what)); };
    return replace_file(cfg, "w", write, settings, nullptr, why);
}

// Reads the file that is there, as the start reads a settings file (its own
// plain file, not followed through a link, at most CFG_MAX_FILE_SIZE bytes),
// with its permissions; false with *why when it is not one to replace.
bool read_old(const CfgFile& cfg, std::string* body, uint32_t* mode, bool* has_mode, std::string* why) {
    const int kind = platform_folder_plain_error(cfg.folder, cfg.name.c_str());
    errno = 0;
    std::FILE* old = kind == 0 ? platform_folder_open_read(cfg.folder, cfg.name.c_str()) : nullptr;
    if (!old) {
        const int error = kind ? kind : errno ? errno : EIO;
        const bool wrong_kind = error == ELOOP || error == EISDIR || error == EMLINK || error == EINVAL;
        *why = wrong_kind ? cfg.path + " " + host_in_the_way_text(error) + ", left as it is"
                          : "cannot read " + cfg.path + " (" + reason(error) + ")";
        return false;
    }
    // Its own kind and names, from the open file: nothing swapped in since the look is read.
    uint32_t links = 1;
    *has_mode = host_file_mode(old, mode, &links);
    if (links > 1) {
        std::fclose(old);
        *why = cfg.path + " " + host_in_the_way_text(EMLINK) + ", left as it is";
        return false;
    }
    const int64_t size = platform_fseek(old, 0, SEEK_END) ? platform_ftell(old) : -1;
    bool ok = size >= 0 && size <= CFG_MAX_FILE_SIZE && platform_fseek(old, 0, SEEK_SET);
    char chunk[4096];
    while (ok && body->size() <= size_t(CFG_MAX_FILE_SIZE)) {  // a byte past the bound is enough to tell
        const size_t got = std::fread(chunk, 1, sizeof chunk, old);
        body->append(chunk, got);
        if (got < sizeof chunk) break;
    }
    ok = ok && std::ferror(old) == 0;
    std::fclose(old);
    if (size > CFG_MAX_FILE_SIZE || body->size() > size_t(CFG_MAX_FILE_SIZE)) {
        *why = cfg.path + " is larger than 1 MB, not read";
        return false;
    }
    if (!ok) *why = "cannot read " + cfg.path + " (" + reason(EIO) + ")";
    return ok;
}

}  // namespace

int32_t cfg_write_menu_cfg(const Settings* settings, const char* path, std::string* why) {
    std::string unused;
    if (!why) why = &unused;
    why->clear();
    CfgFile cfg;
    if (!settings || !path || !*path || !open_cfg(path, &cfg, why)) return 0;
    const int kind = platform_folder_plain_error(cfg.folder, cfg.name.c_str());
    if (kind != 0 && kind != ENOENT) {
        *why = cfg.path + " " + host_in_the_way_text(kind) + ", left as it is";
        return 0;
    }
    return write_whole(cfg, settings, why) ? 1 : 0;
}

int32_t cfg_update_menu_cfg(const Settings* settings, const Settings* before, const char* path, std::string* why) {
    std::string unused;
    if (!why) why = &unused;
    why->clear();
    CfgFile cfg;
    if (!settings || !before || !path || !*path || !open_cfg(path, &cfg, why)) return 0;
    if (platform_folder_plain_error(cfg.folder, cfg.name.c_str()) == ENOENT) return write_whole(cfg, settings, why) ? 1 : 0;
    std::string body;
    uint32_t mode = 0;
    bool has_mode = false;
    if (!read_old(cfg, &body, &mode, &has_mode, why)) return 0;
    // A file in UTF-16 is not one the reader took: it is left as it is.
    if (cfg_text_start(body.data(), body.size()) < 0) {
        *why = cfg.path + ": saved as UTF-16 (Unicode), which is not read, left as it is";
        return 0;
    }
    const std::string text = updated_text(body, settings, before);
    auto write = [](std::FILE* file, const void* what) {
        const std::string& t = *static_cast<const std::string*>(what);
        return std::fwrite(t.data(), 1, t.size(), file) == t.size();
    };
    // The line ends as they were, and the permissions.
    return replace_file(cfg, "wb", write, &text, has_mode ? &mode : nullptr, why) ? 1 : 0;
}
