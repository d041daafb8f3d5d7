// The records and the career, which the game saves one after the other, as
// one generation for the player: a note in the save folder, made before the
// records are replaced, says how to undo that (the old records kept beside
// it) until the career's rename, which the note names before it is made. A
// run cut off between the two leaves the note, and the next start undoes the
// records or finishes the career's rename, so the pair is both old or both
// new. A run that ends with the records alone saved keeps them.
//
// The note is read back as outside input: a folder of the floppies' files is
// written into directly, and may come from an archive. Only a plain file,
// whole to its last line, naming only the running program's own saves as
// names of the folder, is acted on; anything else under the note's names is
// set aside into kept/ and said.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos_file_internal.h"
#include "dos/dos_files.h"
#include "platform/files.h"

void (*dos_save_step_hook)(const char* step);

namespace {

const char* const NOTE = ".jabwell-saving";
const char* const OLD = ".jabwell-saving.old";
const char* const END = "end";

// Every name the note's steps use in the folder, with what it is for.
struct NoteName {
    const char* name;
    const char* holds;
};
constexpr NoteName NOTE_NAMES[] = {
    {".jabwell-saving", "its note on the saves"},
    {".jabwell-saving.old", "the records' old copy while the game saves"},
    {".jabwell-saving.tmp", "its note on the saves while it writes it"},
    {".jabwell-saving.old.tmp", "the records' old copy while it copies them"},
};

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
std::string last_part(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void step(const char* what) {
    if (dos_save_step_hook) dos_save_step_hook(what);
}

std::string error_text(int error) {
    if (error == ENOSPC) return "the disk is full";
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

// A word of the note as a line shows it: in quotes, cut to 40 bytes.
std::string quoted(const std::string& word) {
    return "\"" + (word.size() > 40 ? word.substr(0, 40) + "..." : word) + "\"";
}

// The game's temporary name of a save (NAME.$$$, see save_replacing.h).
std::string temporary_name(const std::string& name) {
    return name.substr(0, std::min<size_t>(name.find('.'), 8)) + ".$$$";
}

// The path of the folder's file by a name of the note, as the folder spells
// it (in any letter case, as the game finds it), else as the note does.
std::string in_folder(const std::string& folder, const std::string& name) {
    std::string found;
    return folder + "/" + (platform_find_file_nocase(folder.c_str(), name.c_str(), &found) ? found : name);
}

// A plain file of the folder: no link, no folder, nothing else.
bool plain_file(const std::string& path) {
    uint64_t size = 0;
    return !platform_is_link(path.c_str()) && platform_file_size(path.c_str(), &size);
}
// Anything at all under the name, a link that leads nowhere included.
bool anything_at(const std::string& path) {
    uint64_t size = 0;
    return platform_is_link(path.c_str()) || platform_is_folder(path.c_str()) || platform_file_size(path.c_str(), &size);
}

// The note written whole through a temporary file of its own, its last line
// saying it was written to its end.
bool write_note(const std::string& folder, const std::string& lines) {
    const std::string text = lines + END + "\n";
    return dos_write_whole_file((folder + "/" + NOTE).c_str(), text.data(), text.size());
}

void drop_note(const std::string& folder) {
    platform_remove_file((folder + "/" + NOTE).c_str());
    step("note removed");
    platform_remove_file((folder + "/" + OLD).c_str());
    platform_sync_folder(folder.c_str());
}

// The save of the pair under way in this run: its folder ("" none), its
// records' name as the folder spells it and whether their old copy is kept.
struct OpenPair {
    std::string folder, records;
    bool old = false;
};
OpenPair open_pair;

// Paths under the note's names a start found in the way and said it could
// not move: not told again when a save goes on without the note.
std::vector<std::string> said_in_way;

// What is in the way of the note in `folder`: the path of a folder under
// one of its names, else empty.
std::string folder_in_way(const std::string& folder) {
    for (const NoteName& n : NOTE_NAMES)
        if (platform_is_folder((folder + "/" + n.name).c_str())) return folder + "/" + n.name;
    return std::string();
}

// The records renamed alone: told first, unless a start said it already.
bool rename_apart(const char* from_path, const char* to_path, const std::string& path, int error) {
    const DosLayer* l = dos_layer();
    if (l && l->pair_apart && std::find(said_in_way.begin(), said_in_way.end(), path) == said_in_way.end())
        l->pair_apart(path.c_str(), error ? error : EIO);
    return dos_replace_by_rename(from_path, to_path);
}

}  // namespace

bool dos_set_aside(const std::string& folder, const std::string& name, std::string* kept_as) {
    const std::string kept = folder + "/kept";
    *kept_as = kept + "/" + name;
    if (platform_is_link(kept.c_str())) {  // it would go wherever that leads
        errno = ELOOP;
        return false;
    }
    errno = 0;
    if (!platform_is_folder(kept.c_str()) && !platform_make_folder(kept.c_str())) {
        uint64_t size = 0;
        if (platform_file_size(kept.c_str(), &size)) errno = ENOTDIR;
        return false;
    }
    errno = 0;
    return platform_replace_file((folder + "/" + name).c_str(), kept_as->c_str());
}

std::string dos_read_save_note(const std::string& text, const char* records, const char* career, DosSaveNote* note) {
    if (text.size() > DOS_SAVE_NOTE_MOST) return "is longer than any note Jabwell writes";
    for (const char c : text)
        if ((c < 0x20 || c > 0x7E) && c != '\n') return "is not in the form Jabwell writes";
    const std::string last = std::string("\n") + END + "\n";
    if (text.size() < last.size() || text.compare(text.size() - last.size(), last.size(), last) != 0)
        return "is not whole (it lacks its last line, as a note cut off while it was written, or one an older "
               "Jabwell left, does)";
    // The lines before the last, each with its line end.
    const std::string body = text.substr(0, text.size() - last.size() + 1);
    std::vector<std::string> lines;
    for (size_t at = 0; at < body.size();) {
        const size_t end = body.find('\n', at);
        lines.push_back(body.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() != 2 && lines.size() != 4) return "is not in the form Jabwell writes";
    const char* const keys[] = {"records", "old", "career", "from"};
    std::string words[4];
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string key = std::string(keys[i]) + " ";
        if (lines[i].size() <= key.size() || lines[i].compare(0, key.size(), key) != 0)
            return "is not in the form Jabwell writes";
        words[i] = lines[i].substr(key.size());
    }
    if (words[1] != "yes" && words[1] != "no") return "is not in the form Jabwell writes";
    // Each name one of the folder's own, and the one this program gives it.
    const std::string own[3] = {records ? records : "", career ? career : "",
                                career && *career ? temporary_name(career) : ""};
    const char* const what[3] = {"the records", "the career", "the career's temporary file"};
    const std::string* const word[3] = {&words[0], &words[2], &words[3]};
    for (size_t i = 0; i < (lines.size() == 4 ? 3u : 1u); ++i) {
        if (own[i].empty() || !dos_name_is_safe(word[i]->c_str()) ||
            !platform_names_equal_nocase(word[i]->c_str(), own[i].c_str()))
            return "names " + quoted(*word[i]) + " where it names " + what[i] + ", " +
                   (own[i].empty() ? std::string("which this program has none of") : own[i]);
    }
    note->records = words[0];
    note->old = words[1] == "yes";
    note->career = words[2];
    note->from = words[3];
    return std::string();
}

bool dos_rename_save(int32_t member, const char* from_path, const char* to_path) {
    const std::string folder = folder_of(to_path);
    if (member == 1) {
        // The old records kept for the undo, then the note, then the rename.
        if (const std::string in_way = folder_in_way(folder); !in_way.empty())
            return rename_apart(from_path, to_path, in_way, EISDIR);
        const bool old = plain_file(to_path);
        errno = 0;
        if (old && !dos_copy_file(to_path, (folder + "/" + OLD).c_str()))
            return rename_apart(from_path, to_path, folder + "/" + OLD, errno);
        errno = 0;
        if (!write_note(folder, "records " + last_part(to_path) + "\nold " + (old ? "yes" : "no") + "\n")) {
            const int error = errno;
            platform_remove_file((folder + "/" + OLD).c_str());  // no room for the note: saved as one file
            return rename_apart(from_path, to_path, folder + "/" + NOTE, error);
        }
        open_pair = OpenPair{folder, last_part(to_path), old};
        step("records renaming");
        return dos_replace_by_rename(from_path, to_path);
    }
    if (member == 2 && !open_pair.folder.empty() && open_pair.folder == folder) {
        // The career's rename named first: from here on a start finishes it.
        const bool noted = write_note(folder, "records " + open_pair.records + "\nold " + (open_pair.old ? "yes" : "no") +
                                                  "\ncareer " + last_part(to_path) + "\nfrom " + last_part(from_path) +
                                                  "\n");
        step("career renaming");
        const bool renamed = dos_replace_by_rename(from_path, to_path);
        step("career renamed");
        if (noted || renamed) drop_note(folder);
        open_pair = OpenPair{};
        return renamed;
    }
    return dos_replace_by_rename(from_path, to_path);
}

void dos_save_pair_close() {
    if (open_pair.folder.empty()) return;
    drop_note(open_pair.folder);  // the records saved alone stay
    open_pair = OpenPair{};
}

std::vector<std::string> dos_finish_saves(const char* folder_text, const char* records, const char* career) {
    const std::string folder = folder_text ? folder_text : ".";
    const std::string note_path = folder + "/" + NOTE, old_path = folder + "/" + OLD;
    open_pair = OpenPair{};
    said_in_way.clear();
    std::vector<std::string> lines;
    const std::string pair = std::string(" the records (") + (records ? records : "") + ") and the career (" +
                             (career ? career : "") + ")";
    // Why what could not be set aside stays where it is.
    auto stays = [&folder](int error) {
        return "it stays where it is (" + folder + "/kept " +
               (error == ELOOP     ? std::string("is a link")
                : error == ENOTDIR ? std::string("is a file")
                                   : "cannot take it: " + error_text(error)) +
               ")";
    };

    // The note, read as a plain file only, never through a link nor waiting
    // on a pipe; a folder in its place is one of those in the way, below.
    std::string text, refused;
    DosSaveNote note{};
    const bool note_folder = platform_is_folder(note_path.c_str()) && !platform_is_link(note_path.c_str());
    const bool read = !note_folder && platform_read_regular_file(note_path.c_str(), &text, DOS_SAVE_NOTE_MOST);
    const int read_error = read ? 0 : errno;
    if (read) refused = dos_read_save_note(text, records, career, &note);
    else if (note_folder || read_error == ENOENT) refused.clear();
    else if (read_error == ELOOP) refused = "is a link, not a note";
    else if (read_error == EINVAL || read_error == EISDIR) refused = "is not a plain file";
    else if (read_error == EFBIG) refused = "is longer than any note Jabwell writes";
    else refused = "cannot be read (" + error_text(read_error) + ")";

    if (read && refused.empty()) {
        const std::string records_path = in_folder(folder, note.records);
        if (!note.career.empty()) {
            const std::string temp = in_folder(folder, note.from), career_path = in_folder(folder, note.career);
            if (plain_file(temp)) {
                errno = 0;
                if (platform_replace_file(temp.c_str(), career_path.c_str())) {
                    dos_sync_folder_of(career_path.c_str());
                    lines.push_back("the last run was cut off while the game saved the records and the career: the "
                                    "career's save (" + last_part(career_path) + ") is finished, so both are the new ones");
                } else {
                    refused = "says to finish the career's save, which failed (" + error_text(errno) + ")";
                }
            }  // else the career's rename was made: both are the new ones already
        } else if (note.old) {
            errno = 0;
            if (!plain_file(old_path))
                refused = std::string("says the records' old copy is beside it, and ") + OLD +
                          (platform_is_link(old_path.c_str())     ? " is a link"
                           : platform_is_folder(old_path.c_str()) ? " is a folder"
                                                                  : " is not there");
            else if (!platform_replace_file(old_path.c_str(), records_path.c_str()))
                refused = "says to put back the records' old copy, which failed (" + error_text(errno) + ")";
            else
                lines.push_back("the last run was cut off between the game's saves of the records and the career: "
                                "the records (" + last_part(records_path) + ") are put back as they were, beside the career as "
                                "it was");
        } else if (plain_file(records_path)) {
            errno = 0;
            if (platform_remove_file(records_path.c_str()))
                lines.push_back("the last run was cut off between the game's saves of the records and the career: "
                                "the records (" + last_part(records_path) + "), which were not there before, are removed, "
                                "beside the career as it was");
            else
                refused = "says to remove the records, which failed (" + error_text(errno) + ")";
        }  // else the records were not made yet: they are as they were
        if (refused.empty()) drop_note(folder);
    }
    if (!refused.empty()) {
        // Acted on not at all: the note and its old copy go where the player finds them.
        std::string line = note_path + ", a note on the saves that a run cut off while saving leaves, " + refused +
                           ": nothing it says is done; ";
        std::string kept_as;
        if (dos_set_aside(folder, NOTE, &kept_as)) {
            line += "it is kept as " + kept_as;
            std::string old_kept;
            if (anything_at(old_path) && dos_set_aside(folder, OLD, &old_kept)) line += ", with " + old_kept;
        } else {
            line += stays(errno);
        }
        lines.push_back(line + ";" + pair + " stay as they are, and may not be from the same save");
    }
    platform_remove_file((note_path + ".tmp").c_str());
    platform_remove_file((old_path + ".tmp").c_str());

    // A folder under one of the note's names keeps every save of the pair apart.
    for (const NoteName& n : NOTE_NAMES) {
        const std::string path = folder + "/" + n.name;
        if (!platform_is_folder(path.c_str()) || platform_is_link(path.c_str())) continue;
        std::string kept_as;
        if (dos_set_aside(folder, n.name, &kept_as)) {
            lines.push_back(path + " is a folder where Jabwell keeps " + n.holds + ": it is kept as " + kept_as +
                            ", so that the game saves the records and the career as one again");
            continue;
        }
        said_in_way.push_back(path);
        lines.push_back(path + " is a folder where Jabwell keeps " + n.holds + ", and " + stays(errno) +
                        ": while it is there, the game saves" + pair +
                        " one after the other, and a run cut off between them leaves the new records beside the old "
                        "career");
    }
    return lines;
}
