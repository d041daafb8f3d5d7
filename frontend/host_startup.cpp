/*
 * Checks the game's folder, the settings files and the save folder around a run, and words what it
 * finds as lines for the player. The functions that look for a problem return an empty string when
 * there is none, so the text itself is the result to test. Where a system error is to be named,
 * errno is zeroed before the call, so that a 0 afterwards means no reason was given. The overloads
 * taking a path open the folder once and hand it to the overload that works inside the opened
 * folder. The later functions word the game's end and choose its program, pacing and clock.
 */
#include "frontend/host_startup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <system_error>
#include <string>
#include <vector>

#include "dos/disk_image.h"
#include "dos/dos_files.h"
#include "frontend/error_text.h"
#include "frontend/settings.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "system/program_table.h"

namespace fs = std::filesystem;

namespace {

// The players' notes beside the program: README.txt in the Windows zip.
#ifdef _WIN32
#define JABWELL_README "README.txt"
#else
// A macro and not a constant, so that it joins the string literals beside it in
// host_no_disks_text.
#define JABWELL_README "README.md"
#endif

// Whether the file opens for reading (without waiting on it); errno why not.
bool opens(const std::string& path) {
    // host_find_settings reads errno right after a failed call, so a value left from earlier must
    // not show through.
    errno = 0;
    FILE* f = platform_fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Both separators count on every platform, so a backslash ending a name on Linux is taken for one
// too.
bool ends_with_separator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string reason(int error) { return host_error_text(error); }

// What is under a name of the folder (in any case) that is no plain file
// there: a folder (EISDIR), a pipe, socket or device, or a link to one
// (EINVAL), or a link to nothing (ENOENT); 0 for a plain file or none, and
// *spelled the name's own spelling.
int in_the_way(const std::string& folder, const char* name, std::string* spelled) {
    // The error_code overloads keep the file system library from throwing: a folder that cannot be
    // listed ends the loop and gives 0, as if nothing were in the way.
    std::error_code ec;
    // Going through char8_t makes the library read the folder's bytes as UTF-8, whatever the
    // system's own narrow encoding is.
    for (fs::directory_iterator it(fs::path(reinterpret_cast<const char8_t*>(folder.c_str())), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::u8string own = it->path().filename().u8string();
        *spelled = std::string(own.begin(), own.end());
        if (!platform_names_equal_nocase(spelled->c_str(), name)) continue;
        std::error_code kind;
        const fs::file_status status = it->status(kind);  // a link followed
        // A link whose target is gone has the type not_found; one that cannot be followed for
        // another reason, such as a loop, gives an error instead and is caught by the second test.
        if (status.type() == fs::file_type::not_found || (kind && it->is_symlink(kind))) return ENOENT;
        if (status.type() == fs::file_type::directory) return EISDIR;
        // A plain file does not end the search: on a case-sensitive file system DISK1.IMG may be a
        // file while disk1.img beside it is a folder.
        if (status.type() != fs::file_type::regular) return EINVAL;
    }
    return 0;
}

// The line for a file of the game's under `name` that is not one: `what`
// it would hold.
std::string in_the_way_line(const std::string& folder, const char* name, const char* what) {
    std::string spelled;
    // The spelling is only meaningful for a kind other than 0; otherwise it is the last name the
    // search came to, and the path built from it goes unused.
    const int kind = in_the_way(folder, name, &spelled);
    const std::string path = folder + "/" + spelled;
    if (kind == EISDIR) return path + " is a folder, not a file: it holds no " + what;
    if (kind == EINVAL) return path + " is not a plain file (a pipe, a socket or a device): it holds no " + what;
    if (kind == ENOENT) return path + " is a link to nothing: it holds no " + what;
    return std::string();
}

// A byte of the game's screen text as the host shows it: control codes and
// the code page's letters beyond ASCII as '?'.
char printable(char c) {
    // 0x41 stays 'A', while 0x09, 0x7F and 0x82 each become '?'.
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u >= 0x7F ? '?' : c;
}

}  // namespace

std::string host_strip_separator(std::string path) {
    // A lone "/" is kept, since without it the root would turn into an empty path. One separator
    // goes at most: "games//" becomes "games/".
    if (path.size() > 1 && ends_with_separator(path)) path.pop_back();
    return path;
}

std::string host_no_disks_text(const std::string& roms_folder, const std::string& program_folder) {
    return "the game's disks are not there: put disk1.img and disk2.img, the images of Pugnara's two floppies (see "
           JABWELL_README "), in the roms folder next to the program (" + roms_folder + ") or next to the program (" +
           program_folder + ")";
}

// Builds the hint shown when an image is not found: first what blocks the expected names, then the
// other .img and .ima files the player may have meant. The result is empty when there is neither,
// or when the folder cannot be listed, and callers add their line break only if it is not.
std::string host_other_images_note(const std::string& folder) {
    constexpr size_t NAMED = 6;  // more are counted
    std::vector<std::string> names, images;
    if (!platform_list_files(folder.c_str(), &names)) return std::string();
    // This local hides the function of the same name for the rest of the body; in_the_way_line
    // still calls the function.
    std::string in_the_way;  // what is under the images' own names, where it is no plain file
    for (const char* image : {"disk1.img", "disk2.img"})
        if (std::string line = in_the_way_line(folder, image, "floppy image"); !line.empty())
            in_the_way += (in_the_way.empty() ? "" : "\n") + line;
    for (const std::string& name : names) {
        // A name shorter than four characters gets an empty ending, so the pointer never lands
        // before the start of the string.
        const char* ending = name.size() < 4 ? "" : name.c_str() + name.size() - 4;
        if (!platform_names_equal_nocase(ending, ".img") && !platform_names_equal_nocase(ending, ".ima")) continue;
        bool image_name = false;
        // The .ima spellings count as the images' own names too, so they are not listed as images
        // under another name.
        for (const char* own : {"disk1.img", "disk2.img", "disk1.ima", "disk2.ima"})
            image_name = image_name || platform_names_equal_nocase(name.c_str(), own);
        if (image_name) continue;
        images.push_back(name);
    }
    if (images.empty()) return in_the_way;
    std::string text = (in_the_way.empty() ? "" : in_the_way + "\n") + folder + " holds ";
    for (size_t i = 0; i < images.size() && i < NAMED; ++i) {
        std::string name = images[i];
        // Changes the copy in place; the list keeps the name as it was read.
        cfg_sanitize_text(name.data());
        // The word "and" comes before a name only if it is the last of all: three images read "a,
        // b and c", while eight read as six names joined by commas and then " and 2 more".
        text += (i == 0 ? "" : i + 1 == images.size() ? " and " : ", ") + name;
    }
    if (images.size() > NAMED) text += " and " + std::to_string(images.size() - NAMED) + " more";
    return text + (images.size() == 1 ? ", an image under another name" : ", images under other names") +
           ": name the game's first floppy's image disk1.img and its second's disk2.img";
}

std::string host_usage_lines() {
    return "usage: jabwell [GAMEDIR [ARGS]]\n"
           "  GAMEDIR: a folder with disk1.img and disk2.img, or with the floppies' files\n"
           "  ARGS: the game's own, as QMV.BAT's \"n spk7.drv d\"; without them the settings' sound driver\n"
           "  jabwell --help: this text; jabwell --version: the program's version and the commit it was built from\n";
}

bool host_asks_for_help(const char* argument) {
    // The whole argument has to match, case included, so "--helpme" or "-H" does not ask for help.
    for (const char* word : {"--help", "-h", "-?", "/?"})
        if (std::strcmp(argument, word) == 0) return true;
    return false;
}

bool host_asks_for_version(const char* argument) {
    return std::strcmp(argument, "--version") == 0;
}

// Looks at the first character alone: a single "-" is an option, and an empty argument, whose
// first character is its closing zero, is not.
bool host_is_option(const char* argument) { return argument[0] == '-'; }

// Looks at the folder in three steps: that it is there, that it can be listed, and that it can be
// entered. *code becomes 2 when no folder is under the name and 1 otherwise, even when nothing is
// wrong, so a caller must go by the text and not by the code. A null code is allowed.
std::string host_game_folder_reach_problem(const std::string& folder, int32_t* code) {
    if (code) *code = 1;
    if (!platform_is_folder(folder.c_str())) {
        uint64_t size;
        if (code) *code = 2;
        // A size can be had only for something that exists, which tells a file under the name from
        // nothing at all.
        return folder + (platform_file_size(folder.c_str(), &size) ? " is not a folder" : " does not exist");
    }
    std::vector<std::string> names;
    errno = 0;
    if (!platform_list_files(folder.c_str(), &names)) {
        // Copied at once, because building the message may itself change errno.
        int error = errno;
        return "cannot read the folder " + folder + (error ? ": " + reason(error) : std::string());
    }
    // Listed is not entered: a folder the player may read but not enter
    // (a folder of mode 644) lists its files and opens none of them.
    errno = 0;
    // Looking up "." inside the folder needs the right to enter it, which looking up the folder's
    // own name does not.
    if (!platform_is_folder((folder + "/.").c_str())) {
        int error = errno;
        return "cannot enter the folder " + folder + (error ? ": " + reason(error) : std::string());
    }
    return std::string();
}

// Goes from the general to the particular and returns the first problem met: the folder out of
// reach, something blocking an image's name, one image of the two missing, an empty image, and
// last no game at all. The code left by host_game_folder_reach_problem stays 1 for all of these
// but the last, which sets 2 as for a folder that is not there.
std::string host_game_folder_problem(const std::string& folder, const char* program_name, int32_t* code) {
    if (std::string problem = host_game_folder_reach_problem(folder, code); !problem.empty()) return problem;
    std::string found[2];
    bool first = disk_find_image(folder.c_str(), 0, &found[0]);
    bool second = disk_find_image(folder.c_str(), 1, &found[1]);
    for (const char* image : {"disk1.img", "disk2.img"}) {
        // Only an image that was not found is looked into; for one that was found, whatever else
        // bears the name does not matter.
        const bool found_file = std::strcmp(image, "disk1.img") == 0 ? first : second;
        if (std::string line = found_file ? std::string() : in_the_way_line(folder, image, "floppy image"); !line.empty())
            return line;
    }
    // The other image under another name, perhaps: the files that might be
    // it are named, as when neither is there.
    if (first != second) {
        // Asked for only on the way to a message, since it lists the folder again.
        const std::string seen = host_other_images_note(folder);
        return folder + (first ? "/disk2.img" : "/disk1.img") + " is missing" + (seen.empty() ? "" : "\n" + seen);
    }
    // Past the test above both images are there or neither is, so testing first covers the two.
    // With neither, the names in found are not used.
    for (const std::string& name : found) {
        uint64_t size;
        if (first && platform_file_size((folder + "/" + name).c_str(), &size) && size == 0)
            return folder + "/" + name + " is empty (0 bytes): it holds no floppy image";
    }
    std::string program;
    // The images make the program's own file unnecessary; without them the folder must hold the
    // floppies' files, and the program stands for them all.
    if (!first && !platform_find_file_nocase(folder.c_str(), program_name, &program)) {
        if (std::string line = in_the_way_line(folder, program_name, "program"); !line.empty()) return line;
        const std::string seen = host_other_images_note(folder);
        if (code) *code = 2;
        return folder + " holds neither the floppy images disk1.img and disk2.img nor the game's " + program_name +
               (seen.empty() ? "" : "\n" + seen);
    }
    return std::string();
}

std::string host_make_folder_problem(const std::string& folder) {
    uint64_t size;
    // A file under the name is told apart before the folder is made, so that the player reads the
    // cause itself and not a system error.
    if (!platform_is_folder(folder.c_str()) && platform_file_size(folder.c_str(), &size))
        return folder + " is a file, not a folder";
    errno = 0;
    if (platform_make_folder(folder.c_str())) return std::string();
    int error = errno;
    return "cannot make the folder " + folder + (error ? ": " + reason(error) : std::string());
}

std::string host_folder_write_problem(const std::string& folder) {
    PlatformFolder home;
    errno = 0;
    if (!platform_folder_open(folder.c_str(), &home, true))
        return "cannot write in the folder " + folder + (errno ? ": " + reason(errno) : std::string());
    // The pointer owns no memory: its deleter closes the folder when the function returns, after
    // the other overload has finished with it. The folder was opened into a local, which must not
    // be freed.
    const std::unique_ptr<PlatformFolder, void (*)(PlatformFolder*)> hold(&home, &platform_folder_close);
    return host_folder_write_problem(home);
}

// Finds out whether the folder can be written in by doing it: clears the probe's name, makes the
// file, writes one byte, closes and removes it. Each step can fail for its own reason, and the
// text names the first that did.
std::string host_folder_write_problem(const PlatformFolder& home) {
    const char* const probe = ".jabwell-write-test";
    const std::string& folder = home.path;
    const std::string path = platform_folder_path_of(home, probe);
    const std::string own = ", the file Jabwell makes to learn that it can write in the folder, ";
    // Made new, never through a link: a leftover (or a link, a pipe under
    // the name) goes first, and removing a link removes only the link. A
    // folder there is the player's, and said by its name. A file put there
    // between the look and the make is looked at and removed once more.
    std::FILE* f = nullptr;
    int error = 0;
    // Runs twice at most. EEXIST in the first round goes back to look and remove again, and in the
    // second returns a message; any other outcome leaves by the break, with either f or error
    // telling what happened.
    for (int look = 0; !f; ++look) {
        const int kind = platform_folder_plain_error(home, probe);
        if (kind == EISDIR) return path + own + "has a folder in its place: move it away";
        errno = 0;
        // ENOENT from the look means there is nothing to remove. ENOENT from the removal means
        // that the file went away in between, which is just as good.
        if (kind != ENOENT && !platform_folder_remove(home, probe) && errno != ENOENT)
            return path + own + "has " + (kind == ELOOP ? "a link" : kind == EINVAL ? "a pipe, a socket or a device"
                                                                                    : "a file") +
                   " in its place that Jabwell cannot remove (" + reason(errno ? errno : EIO) + "): remove it";
        errno = 0;
        f = platform_folder_create_new(home, probe, "wb");
        error = errno;
        if (f || error != EEXIST) break;
        if (look == 1)
            return path + own + "was made again by something else each time Jabwell removed it and made its own: if "
                   "nothing else writes in the folder, remove it";
    }
    // The byte goes out at the close: a full disk says so there.
    bool written = f && std::fputc('J', f) != EOF;
    // The first failure is the one reported: a close that fails after a failed write does not
    // replace its error.
    if (f && !written) error = errno;
    errno = 0;
    // The close is made even when the write failed, since the stream has to be released either
    // way.
    if (f && std::fclose(f) != 0) {
        if (written) error = errno;
        written = false;
    }
    // Runs after a failed write as well, so that a full disk is not left with the probe on it, and
    // after the close, because Windows may refuse to remove an open file.
    if (f) platform_folder_remove(home, probe);
    if (written) return std::string();
    return "cannot write in the folder " + folder + (error ? ": " + reason(error) : std::string());
}

std::vector<std::string> host_tidy_leftovers(const std::string& folder) {
    PlatformFolder home;
    // A folder that cannot be opened gives no lines here; host_folder_write_problem is what words
    // that failure.
    if (!platform_folder_open(folder.c_str(), &home, true)) return std::vector<std::string>();
    const std::unique_ptr<PlatformFolder, void (*)(PlatformFolder*)> hold(&home, &platform_folder_close);
    return host_tidy_leftovers(home);
}

// Clears up after a run that was cut off, in two sweeps: unfinished copies (.tmp) in kept/ are
// deleted, and the game's unfinished saves (.$$$) in the folder itself are set aside and not
// deleted. A copy that cannot be removed is passed over silently, while a save is reported whether
// or not it could be moved.
std::vector<std::string> host_tidy_leftovers(const PlatformFolder& home) {
    std::vector<std::string> lines, names;
    auto ends_with = [](const std::string& name, const char* end) {
        const size_t n = std::strlen(end);
        // The name must be longer than the ending, so a file called just ".tmp" is left alone.
        return name.size() > n && platform_names_equal_nocase(name.c_str() + name.size() - n, end);
    };
    // The folder held for the run, kept/ opened below it never through a
    // link, and every removal and move made in what was opened.
    PlatformFolder kept;
    if (platform_folder_open_sub(home, "kept", false, &kept)) {
        if (platform_folder_list_files(kept, &names)) {
            for (const std::string& name : names) {
                if (!ends_with(name, ".tmp")) continue;
                if (platform_folder_remove(kept, name.c_str()))
                    lines.push_back(platform_folder_path_of(kept, name.c_str()) +
                                    ", an unfinished copy left by a run that was cut off, is removed");
            }
        }
        platform_folder_close(&kept);
    }
    // Whatever was removed from kept/ is still reported when the folder itself cannot be listed.
    if (!platform_folder_list_files(home, &names)) return lines;
    for (const std::string& name : names) {
        if (!ends_with(name, ".$$$")) continue;
        std::string to;
        // The new name in to is used only when the move succeeded.
        const bool moved = dos_set_aside(home, name, &to);
        lines.push_back(platform_folder_path_of(home, name.c_str()) +
                        ", a save the game had not finished (the run was cut off while it saved), " +
                        (moved ? "is kept as " + to : std::string("stays where it is: the game's next save empties it")));
    }
    return lines;
}

std::string host_folder_length_problem(const std::string& folder) {
    // A path of exactly DOS_FOLDER_PATH_MOST still passes.
    if (folder.size() <= size_t(DOS_FOLDER_PATH_MOST)) return std::string();
    return "the path of the folder " + folder + " is too long: " + std::to_string(folder.size()) +
           " characters, where Jabwell takes at most " + std::to_string(DOS_FOLDER_PATH_MOST);
}

void host_find_settings(const char* program_folder, const char* game_folder, std::string* ini,
                        std::string* cfg, std::vector<std::string>* refused) {
    ini->clear();
    std::string candidates[3];
    candidates[0] = "Jabwell.ini";
    // A null program folder leaves its candidate empty, and the loop skips it.
    if (program_folder) {
        candidates[1] = program_folder;
        if (!ends_with_separator(candidates[1])) candidates[1] += "/";
        candidates[1] += "Jabwell.ini";
    }
    candidates[2] = std::string(game_folder) + "/Jabwell.ini";
    for (const std::string& c : candidates) {
        // A path that is too long is skipped without a line in refused.
        if (c.empty() || c.size() > HOST_MAX_SETTINGS_PATH) continue;
        if (opens(c)) {
            *ini = c;
            break;
        }
        // Still the errno that opens left, so no other call may come between.
        const int error = errno;
        // A settings file that is not there is the usual case and not worth a line; only one that
        // is there and cannot be used is named.
        if (!refused || error == 0 || error == ENOENT || error == ENOTDIR) continue;
        refused->push_back(c + (error == EISDIR || error == EINVAL || error == ENXIO
                                    ? std::string(": not a regular file, not read")
                                    : ": cannot be read (" + reason(error) + "), not read"));
    }
    if (ini->empty()) {
        *cfg = std::string(game_folder) + "/Jabwell.cfg";
    } else {
        // Keeps the separator: "C:/Games/Jabwell.ini" gives "C:/Games/Jabwell.cfg". An ini without
        // a separator is the current folder's, and the cfg goes there too.
        size_t slash = ini->find_last_of("/\\");
        *cfg = slash == std::string::npos ? "Jabwell.cfg" : ini->substr(0, slash + 1) + "Jabwell.cfg";
    }
}

std::string host_settings_tail(const char* driver) { return std::string("n ") + driver + " d"; }

// Returns true when the tail was made from the settings' sound driver and false when it was joined
// from the command line. argv[1] is the game's folder, so the game's own arguments start at 2.
bool host_build_tail(int argc, char** argv, int32_t sound, std::string* tail) {
    // The order is that of the sound setting: 1 gives "n fma7.drv d". A number outside 0 to 4
    // falls back to index 2, dsp7.drv.
    static const char* const drivers[] = {"spk7.drv", "fma7.drv", "dsp7.drv", "tns7.drv", "las7.drv"};
    if (argc <= 2) {
        *tail = host_settings_tail(drivers[sound >= 0 && sound <= 4 ? sound : 2]);
        return true;
    }
    tail->clear();
    for (int i = 2; i < argc; ++i) {
        if (i > 2) *tail += ' ';
        *tail += argv[i];
    }
    // The cut is by length alone and may fall inside a word.
    if (tail->size() > 255) tail->resize(255);
    return false;
}

// Splits the tail at blanks and measures the second word only, which is where the driver's name
// stands. In "n spk7.drv d" that word starts at 2 and ends at 10, so its 8 characters pass; 15
// still pass and 16 are refused.
std::string host_tail_problem(const std::string& tail) {
    constexpr size_t DRIVER_NAME_CHARS = 15;  // the game's buffer, with its zero
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    for (int word = 1; i < tail.size(); word++) {
        while (i < tail.size() && blank(tail[i])) i++;
        size_t start = i;
        while (i < tail.size() && !blank(tail[i])) i++;
        // Blanks at the end of the tail leave a word of no length, which ends the search.
        if (i == start) break;
        if (word == 2 && i - start > DRIVER_NAME_CHARS)
            return "the second word of the command line, " + tail.substr(start, i - start) +
                   ", is longer than the game's 15 characters for a sound driver's file";
    }
    return std::string();
}

namespace {

// The name is the save's own or its temporary file's (the stem's $$$).
bool names_save(const char* name, const std::string& save) {
    // An empty save name would otherwise match a file called just ".$$$".
    if (save.empty()) return false;
    if (platform_names_equal_nocase(name, save.c_str())) return true;
    // Without a dot, find gives npos and substr takes the whole name: "CAREER" is matched by
    // "CAREER.$$$" just as "CAREER.DAT" is.
    const size_t dot = save.find('.');
    return platform_names_equal_nocase(name, (save.substr(0, dot) + ".$$$").c_str());
}

// A name the game gives (read from its files) as a line shows it.
std::string safe_name(const std::string& name) { return host_escaped_text(name); }

}  // namespace

std::string host_save_file_text(const char* name, const std::string& career, const std::string& records,
                                bool records_replaced) {
    // The records are tried first, so they win if both saves should bear the same name.
    if (names_save(name, records)) return "the records (" + safe_name(records) + ", kept as they were saved before)";
    if (names_save(name, career))
        return "the career (" + safe_name(career) + ", kept as it was saved before" +
               (records_replaced && !records.empty() ? "; the records, " + safe_name(records) + ", were saved just before it"
                                                     : std::string()) +
               ")";
    return safe_name(name);
}

std::string host_bad_name_text(const char* name, const char* source) {
    return "the game would save a file as \"" + safe_name(name) +
           "\", a name no DOS file can have (or on a drive that is not there), so it is not kept; the name's text "
           "comes from " + safe_name(source) + ", which is likely damaged or changed";
}

std::string host_refused_file_text(const std::string& path, int32_t error, bool reading) {
    // A folder reads the same in both directions, so it is settled before reading and writing part
    // ways.
    if (error == EISDIR) return path + " is a folder, not a file: the game can neither read nor save that file there";
    if (reading && error == ELOOP)
        return path + " is a link leading out of its folder or to nothing: Jabwell neither gives the game what it leads "
                      "to nor writes through it";
    const bool other_kind = error == EINVAL || error == ENXIO;
    if (reading && other_kind)
        return path + " is not a plain file (a pipe, a socket or a device): the game finds no file of that name";
    if (reading) return path + " cannot be read (" + reason(error) + "): the game finds no file of that name";
    // ELOOP means more here than in reading: a link of any kind is refused for writing, whereas
    // the reading text speaks of links that lead out of the folder or to nothing.
    const std::string what = error == ELOOP    ? " is a link"
                             : error == EMLINK ? " is a file with other names (hard links)"
                             : other_kind      ? " is not a plain file (a pipe, a socket or a device)"
                                               : " cannot be written (" + reason(error) + ")";
    return path + what + ": Jabwell writes no file through it, so what the game saves there is not kept";
}

// Opens the folder and hands it on. *handle and *note are set before anything can fail, so the
// caller finds -1 and an empty note after an early return. When errno gives no reason, EIO stands
// in for it.
std::string host_lock_save_folder(const std::string& folder, intptr_t* handle, std::string* note) {
    PlatformFolder home;
    *handle = -1;
    note->clear();
    errno = 0;
    if (!platform_folder_open(folder.c_str(), &home, true))
        return "the lock file " + folder + "/.jabwell-lock cannot be made (" + reason(errno ? errno : EIO) +
               "): this one plays without saving";
    const std::unique_ptr<PlatformFolder, void (*)(PlatformFolder*)> hold(&home, &platform_folder_close);
    return host_lock_save_folder(home, handle, note);
}

// An empty result means that the lock is held and *handle is its handle. Any other text says why
// it is not, with *handle at -1, and the game then runs without saving. The note is filled only
// when the lock was taken over from a run that is gone.
std::string host_lock_save_folder(const PlatformFolder& home, intptr_t* handle, std::string* note) {
    const std::string& folder = home.path;
    *handle = -1;
    note->clear();
    errno = 0;
    PlatformLockHolder holder;
    const int taken = platform_lock_folder(home, handle, &holder);
    // Saved before the strings below are built, since their allocations may change errno; the last
    // branches still need it.
    const int error = errno;
    const std::string path = folder + "/.jabwell-lock", lock = "the lock file " + path;
    const std::string process = "process " + std::to_string(holder.process);
    const std::string host = host_escaped_text(holder.host);  // read from the file
    if (taken == 1) {
        if (holder.kind == PLATFORM_LOCK_GONE)
            *note = lock + " was left by " + process + " on this host, which is gone (a run cut off): this one takes the "
                    "folder over";
        return std::string();
    }
    *handle = -1;
    // Starts with a colon for the sentences that end here. Where a semicolon comes first,
    // substr(1) drops the colon, which gives "remove it; this one plays without saving".
    const std::string unsaved = ": this one plays without saving";
    // The process is named only when the holder is known to be live; its number means nothing
    // otherwise.
    if (taken == 0)
        return "another Jabwell" + (holder.kind == PLATFORM_LOCK_LIVE ? " (" + process + " on this host)" : std::string()) +
               " is using the folder " + folder + unsaved;
    // From here on the lock may be a leftover that cannot be told from a live one, so the text
    // leaves the decision to the player and says what to remove and when.
    if (holder.kind == PLATFORM_LOCK_OTHER_HOST)
        return lock + " says a Jabwell on the host " + host + " (" + process + ") is using the folder, which this "
               "one cannot check from here: if none runs there, remove " + path + ";" + unsaved.substr(1);
    if (holder.kind == PLATFORM_LOCK_ELSEWHERE)
        return lock + " says a Jabwell (" + process + " on this host) is using the folder, as counted in another "
               "process namespace than this one's (a sandbox or a container) or by an older Jabwell that does not say "
               "which, which this one cannot check from here: if none runs there, remove " + path + ";" +
               unsaved.substr(1);
    if (holder.kind == PLATFORM_LOCK_NOT_JABWELL)
        return lock + " names " + process + " on this host, which runs " + host_escaped_text(holder.program) +
               ", not Jabwell: if no Jabwell is using the folder, remove " + path + ";" + unsaved.substr(1);
    if (holder.kind == PLATFORM_LOCK_TAKING)
        return path + ".taking, made while a lock left by a run cut off is taken over, is still there (that start was "
               "cut off too): if no other Jabwell is starting, remove it;" + unsaved.substr(1);
    if (holder.kind == PLATFORM_LOCK_UNOPENED)
        return lock + " is there and cannot be opened (" + reason(error ? error : EIO) + "): if no other Jabwell is "
               "using the folder, have its owner remove it;" + unsaved.substr(1);
    if (holder.kind == PLATFORM_LOCK_UNREADABLE)
        return lock + " names no holder Jabwell can read: if no other Jabwell is using the folder, remove it;" +
               unsaved.substr(1);
    // No holder kind explained the failure, so errno has to.
    const std::string why = error == ELOOP    ? " is a link, which Jabwell locks nothing through"
                            : error == EISDIR ? " is a folder, not a file"
                            : error == EINVAL ? " is not a plain file (a pipe, a socket or a device)"
                                              : " cannot be made (" + reason(error ? error : EIO) + ")";
    return lock + why + unsaved;
}

namespace {

// A run-time stop in the player's words: what the game's code did, which
// damaged data makes it do.
const char* stop_words(CpuStopKind kind) {
    // Without a default case a compiler can warn when a new kind has no words. UNKNOWN_CALL leaves
    // the switch for the sentence after it, which also serves a value outside the enumeration.
    switch (kind) {
    case CpuStopKind::DIVIDE: return "the game stopped at a run-time error: a division its code cannot make (by zero, or too large)";
    case CpuStopKind::JUMP_TABLE: return "the game stopped at a run-time error: its code chose a way that is not there";
    case CpuStopKind::UNTRANSLATED: return "the game stopped at a run-time error: it reached code Jabwell cannot run";
    case CpuStopKind::PROGRAM_POINTER:
        return "the game stopped at a run-time error: a pointer in its program sent it where none of its routines is";
    case CpuStopKind::IN_DAMAGED_STOP: return "the game stopped at a file it found damaged";
    case CpuStopKind::OTHER: return "";
    case CpuStopKind::UNKNOWN_CALL: break;
    }
    return "the game stopped at a run-time error: it called a place that holds none of its code";
}

}  // namespace

// Tells how the game ended and quotes the last of its screen text. A negative code means a
// run-time stop, worded from kind; otherwise kind is not looked at. console and missing may be
// null.
std::string host_game_end_text(int32_t code, const char* console, const char* missing, CpuStopKind kind) {
    constexpr size_t LINES = 8, LINE_CHARS = 160;
    // One empty line to begin with, so that lines.back() is valid from the first character on.
    std::vector<std::string> lines(1);
    for (const char* p = console ? console : ""; *p; ++p) {
        if (*p == '\n') lines.emplace_back();
        else if (*p != '\r' && lines.back().size() < LINE_CHARS) lines.back() += printable(*p);
    }
    auto blank = [](const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; };
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    // Blank lines are trimmed at both ends but kept in the middle, where they count towards the
    // eight.
    size_t first = 0;
    while (first < lines.size() && blank(lines[first])) ++first;
    // With 12 lines left and first at 0, first becomes 4 and the last eight are shown.
    if (lines.size() - first > LINES) first = lines.size() - LINES;

    std::string text = code < 0 ? stop_words(kind) : "the game ended with exit code " + std::to_string(code);
    if (first < lines.size()) {
        // Text is empty here only for CpuStopKind::OTHER, which has no sentence of its own. With
        // exit code 3 and one line the result is "the game ended with exit code 3. The last it
        // wrote on the screen:" and the line below it.
        text += text.empty() ? "the last the game wrote on the screen:\n" : ". The last it wrote on the screen:\n";
        for (size_t i = first; i < lines.size(); ++i) text += "  " + lines[i] + "\n";
    } else if (!text.empty()) {
        text += " and wrote nothing on the screen.\n";
    }
    if (missing && *missing) text += std::string("the last file it asked for and did not find: ") + missing + "\n";
    return text;
}

std::string host_frames_ended_text(int64_t frames) {
    return "JABWELL_FRAMES=" + std::to_string(frames) + " ended the run at that frame, before the game ended (exit code " +
           std::to_string(HOST_EXIT_FRAMES_ENDED) + ")";
}

std::string host_no_keys_text(const char* program_name) {
    // The Tandy program's title goes on by itself, through its picture show
    // and text pages, to the main menu, which waits.
    const char* where = platform_names_equal_nocase(program_name, "ZQKTDY.EXE") ? "at its main menu" : "at its title page";
    return std::string("without a window nothing can press a key, and the game waits for one ") + where +
           ": give its keys in JABWELL_KEYS (FRAME:HEXCODE by commas, see docs/switches.md), or end it with Ctrl+C";
}

const char* host_program_for_video(int32_t video) {
    // A number outside the table gives its first program.
    return program_table[video >= 0 && video < PROGRAM_COUNT ? video : 0].file_name;
}

int64_t host_pacing_period(const char* program_name) {
    return platform_names_equal_nocase(program_name, "ZQKMCGA.EXE") ? FRAME_PERIOD_VGA_US : FRAME_PERIOD_OTHER_US;
}

// Shifts a UTC time by the local offset, so that its UTC fields read as the local clock. With a
// clock two hours ahead, 1000000 is broken down as UTC, mktime takes those fields as local time
// and gives 992800, and 2000000 - 992800 is 1007200, two hours more. If a conversion fails, t
// comes back unchanged.
int64_t host_local_epoch(int64_t t) {
    std::time_t now = std::time_t(t);
    std::tm utc{};
#ifdef _WIN32
    if (gmtime_s(&utc, &now) != 0) return t;
#else
    if (!gmtime_r(&now, &utc)) return t;
#endif
    // gmtime leaves 0 here, which mktime would take as standard time, and the result would be an
    // hour short in summer.
    utc.tm_isdst = -1;  // the system decides daylight saving
    std::time_t as_local = std::mktime(&utc);
    if (as_local == std::time_t(-1)) return t;
    return 2 * t - int64_t(as_local);
}
