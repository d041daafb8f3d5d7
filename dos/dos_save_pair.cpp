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
// set aside into kept/ and said. Since a crafted note cannot be told from a
// real one by its words, what it asks costs nothing: the save it removes or
// replaces is kept in kept/ first, and the note is made the start's own
// (renamed to a name of the start's) before it is acted on, so one that
// cannot be taken away (another user's, in a shared folder) is acted on not
// at all; it is removed once what it asks is done, and a start cut off in
// between finishes it. Every step at start is made through the folder
// opened once, kept/ included.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_file_internal.h"
#include "dos/dos_files.h"
#include "platform/files.h"
#include "platform/folder.h"

void (*dos_save_step_hook)(const char* step);

namespace {

const char* const NOTE = ".jabwell-saving";
const char* const OLD = ".jabwell-saving.old";
const char* const TAKEN = ".jabwell-saving.taken";  // the note, once a start has made it its own
const char* const END = "end";
// The kept copies of the saves a start removes or replaces: apart from the
// game's own copies, and never removed.
const char* const AT_START = ".at-start";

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
// And the name of the note a start has made its own.
constexpr NoteName TAKEN_NAME[] = {{".jabwell-saving.taken", "its note on the saves while a start acts on it"}};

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

using HeldFolder = std::unique_ptr<PlatformFolder, void (*)(PlatformFolder*)>;

// The folder's file by a name of the note, as the folder spells it (in any
// letter case, as the game finds it), else as the note does.
std::string in_folder(const PlatformFolder& folder, const std::string& name) {
    std::vector<std::string> names;
    if (!platform_folder_list_files(folder, &names)) return name;
    const std::string* first = nullptr;
    for (const std::string& candidate : names) {  // sorted: the first match is the smallest
        if (candidate == name) return candidate;
        if (!first && platform_names_equal_nocase(candidate.c_str(), name.c_str())) first = &candidate;
    }
    return first ? *first : name;
}

// A plain file of the folder: no link, no folder, nothing else (other
// names of it, hard links, allowed: a rename moves only this one).
bool plain_file(const PlatformFolder& folder, const std::string& name) {
    const int error = platform_folder_plain_error(folder, name.c_str());
    return error == 0 || error == EMLINK;
}
bool plain_file(const std::string& path) {
    uint64_t size = 0;
    return dos_kind_error(path.c_str()) == 0 && dos_file_size_of(path.c_str(), &size);
}

// What is under a name that is no plain file, as a line says it.
std::string kind_text(int error) {
    return error == ENOENT   ? " is not there"
           : error == ELOOP  ? " is a link"
           : error == EISDIR ? " is a folder"
           : error == EINVAL ? " is not a plain file (a pipe, a socket or a device)"
                             : " cannot be examined (" + error_text(error) + ")";
}

// The career's bytes as the note names them: a 64-bit FNV-1a sum of what
// the file holds, in 16 hexadecimal digits; "" when it cannot be read.
std::string sum_of(std::FILE* opened) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(opened, &std::fclose);
    if (!in) return std::string();
    uint64_t sum = 0xcbf29ce484222325ull;
    unsigned char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;)
        for (size_t i = 0; i < n; ++i) sum = (sum ^ chunk[i]) * 0x100000001b3ull;
    if (std::ferror(in.get())) return std::string();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(sum));
    return text;
}

// The note written whole through a temporary file of its own, its last line
// saying it was written to its end.
bool write_note(const std::string& folder, const std::string& lines) {
    const std::string text = lines + END + "\n";
    return dos_write_whole_file((folder + "/" + NOTE).c_str(), text.data(), text.size());
}

// The run's own note and the records' old copy, removed once the pair is saved.
void drop_note(const std::string& path) {
    DosFolderOf of;
    if (!dos_folder_of((path + "/" + NOTE).c_str(), &of)) return;
    const PlatformFolder& folder = *of.folder;
    platform_folder_remove(folder, NOTE);
    step("note removed");
    platform_folder_remove(folder, OLD);
    platform_folder_sync(folder);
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
        if (dos_is_folder((folder + "/" + n.name).c_str())) return folder + "/" + n.name;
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

bool dos_set_aside(const PlatformFolder& folder, const std::string& name, std::string* kept_as) {
    *kept_as = platform_folder_path_of(folder, "kept") + "/" + name;
    PlatformFolder kept;
    errno = 0;
    // Opened once, never through a link (ELOOP; ENOTDIR a file), and the
    // move made into what was opened, under a name of its own there.
    if (!platform_folder_open_sub(folder, "kept", true, &kept)) return false;
    const HeldFolder hold(&kept, &platform_folder_close);
    errno = 0;
    std::string claimed;
    if (!dos_move_to_kept(folder, name.c_str(), kept, name, &claimed)) return false;
    *kept_as = platform_folder_path_of(kept, claimed.c_str());
    platform_folder_sync(kept);
    platform_folder_sync(folder);
    return true;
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
    if (lines.size() != 2 && lines.size() != 5) return "is not in the form Jabwell writes";
    const char* const keys[] = {"records", "old", "career", "from", "sum"};
    std::string words[5];
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string key = std::string(keys[i]) + " ";
        if (lines[i].size() <= key.size() || lines[i].compare(0, key.size(), key) != 0)
            return "is not in the form Jabwell writes";
        words[i] = lines[i].substr(key.size());
    }
    if (words[1] != "yes" && words[1] != "no") return "is not in the form Jabwell writes";
    if (lines.size() == 5 && (words[4].size() != 16 || words[4].find_first_not_of("0123456789abcdef") != std::string::npos))
        return "is not in the form Jabwell writes";
    // Each name one of the folder's own, and the one this program gives it.
    const std::string own[3] = {records ? records : "", career ? career : "",
                                career && *career ? temporary_name(career) : ""};
    const char* const what[3] = {"the records", "the career", "the career's temporary file"};
    const std::string* const word[3] = {&words[0], &words[2], &words[3]};
    for (size_t i = 0; i < (lines.size() == 5 ? 3u : 1u); ++i) {
        if (own[i].empty() || !dos_name_is_safe(word[i]->c_str()) ||
            !platform_names_equal_nocase(word[i]->c_str(), own[i].c_str()))
            return "names " + quoted(*word[i]) + " where it names " + what[i] + ", " +
                   (own[i].empty() ? std::string("which this program has none of") : own[i]);
    }
    note->records = words[0];
    note->old = words[1] == "yes";
    note->career = words[2];
    note->from = words[3];
    note->sum = words[4];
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
            dos_remove_file((folder + "/" + OLD).c_str());  // no room for the note: saved as one file
            return rename_apart(from_path, to_path, folder + "/" + NOTE, error);
        }
        open_pair = OpenPair{folder, last_part(to_path), old};
        step("records renaming");
        return dos_replace_by_rename(from_path, to_path);
    }
    if (member == 2 && !open_pair.folder.empty() && open_pair.folder == folder) {
        // The career's rename named first, with the sum of the bytes it
        // saves: from here on a start finishes it, or, where its temporary
        // file has gone since and the career is not the one it saves, undoes
        // the records.
        const std::string sum = sum_of(dos_open_in_folder(from_path));
        const bool noted = write_note(folder, "records " + open_pair.records + "\nold " + (open_pair.old ? "yes" : "no") +
                                                  "\ncareer " + last_part(to_path) + "\nfrom " + last_part(from_path) +
                                                  "\nsum " + (sum.empty() ? std::string(16, '0') : sum) + "\n");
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

namespace {

// What a whole note asks of the start.
enum class NoteAsks { NOTHING, FINISH_CAREER, PUT_BACK, REMOVE_RECORDS };

// Everything a start's recovery works with: the folder, the save names and
// the lines it says.
struct Recovery {
    const PlatformFolder& home;
    const char* records;
    const char* career;
    std::string unmatched;  // what a note not acted on leaves, as lines end
    std::vector<std::string> lines;
};

// Why what could not be set aside (dos_set_aside's errno) stays where it is.
std::string stays_text(const PlatformFolder& home, int error) {
    return "it stays where it is (" + platform_folder_path_of(home, "kept") + " " +
           (error == ELOOP     ? std::string("is a link")
            : error == ENOTDIR ? std::string("is a file")
                               : "cannot take it: " + error_text(error)) +
           ")";
}

// The start's own note, once the act it asks is whole: removed, its old
// copy first (a start cut off between the two finds the act made). One
// that cannot be removed is set aside, so no start acts on it again.
void drop_taken(const PlatformFolder& home) {
    platform_folder_remove(home, OLD);
    step("old copy removed");
    if (!platform_folder_remove(home, TAKEN) && platform_folder_plain_error(home, TAKEN) != ENOENT) {
        std::string kept_as;
        dos_set_aside(home, TAKEN, &kept_as);
    }
    platform_folder_sync(home);
}

// A whole note of this program's acted on. A note left by a run is first
// made the start's own (renamed to TAKEN, which shows it can be taken away:
// one that stays would be acted on again at every start, whoever left it),
// and stays until what it asks is done, so a start cut off in between
// finishes it; then the save it costs (`replaced`, removed or replaced) is
// kept in kept/, then what it asks is done; a line for what was done or why
// nothing was.
void act_on(Recovery& r, bool taken, const DosSaveNote& note, NoteAsks asks, bool made, const std::string& lead,
            const std::string& temp, const std::string& career_name, const std::string& records_name,
            const std::string& replaced) {
    const PlatformFolder& home = r.home;
    const std::string note_path = platform_folder_path_of(home, NOTE);
    const std::string about = note_path + ", a note on the saves that a run cut off while saving leaves, ";
    errno = 0;
    if (!taken && !platform_folder_take(home, NOTE, TAKEN)) {
        r.lines.push_back(about + "cannot be removed (" + error_text(errno ? errno : EIO) +
                          "): nothing it says is done, since it would be done again at every start" + r.unmatched +
                          "; remove it, or have its owner remove it");
        return;
    }
    platform_folder_sync(home);
    if (made) {
        // A start cut off after what the note asks: it is done.
        r.lines.push_back(platform_folder_path_of(home, TAKEN) +
                          ", a note on the saves that a start took to act on and was cut off with, asks nothing that "
                          "is not done already: it is removed, and the records (" + records_name +
                          ") and the career (" +
                          (note.career.empty() ? std::string(r.career ? r.career : "") : career_name) +
                          ") stay as they are");
        return drop_taken(home);
    }
    const char* const verb = asks == NoteAsks::FINISH_CAREER ? "finish the career's save"
                             : asks == NoteAsks::PUT_BACK    ? "put back the records' old copy"
                                                             : "remove the records";
    std::string kept_as, done;
    errno = 0;
    if (asks != NoteAsks::NOTHING && plain_file(home, replaced) &&
        !dos_keep_copy(home, replaced.c_str(), replaced + AT_START, &kept_as)) {
        const int error = errno ? errno : EIO;
        r.lines.push_back(about + "says to " + verb + ", and " + replaced + " cannot first be kept as " + kept_as +
                          " (" +
                          (error == ELOOP     ? std::string("a link is there")
                           : error == ENOTDIR ? std::string("a file is there, not a folder")
                                              : error_text(error)) +
                          "): nothing it says is done, and it is removed" + r.unmatched);
        return drop_taken(home);
    }
    const std::string beside = std::string(", beside the career as ") + (note.career.empty() ? "it was" : "it is");
    errno = 0;
    if (asks == NoteAsks::FINISH_CAREER && platform_folder_rename(home, temp.c_str(), home, career_name.c_str()))
        done = "the last run was cut off while the game saved the records and the career: the career's save (" +
               career_name + ") is finished, so both are the new ones" +
               (kept_as.empty() ? std::string() : "; the career it replaces is kept as " + kept_as);
    else if (asks == NoteAsks::PUT_BACK && platform_folder_rename(home, OLD, home, records_name.c_str()))
        done = lead + "the records (" + records_name + ") are put back as they were" + beside +
               (kept_as.empty() ? std::string() : "; the records they replace are kept as " + kept_as);
    else if (asks == NoteAsks::REMOVE_RECORDS && platform_folder_remove(home, records_name.c_str()))
        done = lead + "the records (" + records_name + "), which were not there before, are removed" + beside +
               (kept_as.empty() ? std::string() : "; they are kept as " + kept_as);
    else if (asks != NoteAsks::NOTHING)
        done = about + "says to " + verb + ", which failed (" + error_text(errno ? errno : EIO) + "): it is removed" +
               r.unmatched;
    if (asks != NoteAsks::NOTHING) platform_folder_sync(home);
    step("note acted on");
    if (!done.empty()) r.lines.push_back(done);
    drop_taken(home);
}

// The note under `name` (NOTE, or TAKEN: a note a start made its own and
// was cut off acting on, trusted no more than the note) read, checked and
// acted on, or set aside into kept/.
void recover(Recovery& r, const char* name) {
    const PlatformFolder& home = r.home;
    const bool taken = std::strcmp(name, TAKEN) == 0;
    // Read as a plain file only, never through a link nor waiting on a
    // pipe; a folder in its place was set aside before.
    std::string text, refused;
    DosSaveNote note{};
    if (platform_folder_plain_error(home, name) == EISDIR) return;
    const bool read = platform_folder_read_file(home, name, &text, DOS_SAVE_NOTE_MOST);
    const int read_error = read ? 0 : errno;
    if (read) refused = dos_read_save_note(text, r.records, r.career, &note);
    else if (read_error == ENOENT) return;
    else if (read_error == ELOOP) refused = "is a link, not a note";
    else if (read_error == EINVAL || read_error == EISDIR) refused = "is not a plain file";
    else if (read_error == EFBIG) refused = "is longer than any note Jabwell writes";
    else refused = "cannot be read (" + error_text(read_error) + ")";

    if (read && refused.empty()) {
        // What the note asks, and the save it costs (`replaced`, removed or
        // replaced), which is kept in kept/ before anything is done.
        NoteAsks asks = NoteAsks::NOTHING;
        bool made = false;  // a taken note's act found made
        const std::string records_name = in_folder(home, note.records);
        std::string temp, career_name, replaced, lead;
        if (!note.career.empty()) {
            temp = in_folder(home, note.from);
            career_name = in_folder(home, note.career);
            if (plain_file(home, temp)) {
                asks = NoteAsks::FINISH_CAREER;
                replaced = career_name;
            } else if (!plain_file(home, career_name) ||
                       sum_of(platform_folder_open_read(home, career_name.c_str())) != note.sum) {
                // Its temporary file gone (a cleaner of .$$$ files) and the
                // career not the one saved: it is the old one, so the records
                // go back to theirs.
                lead = "the last run was cut off while the game saved the records and the career, and the career's "
                       "temporary file (" + temp + ") has been removed since: the career (" + career_name +
                       ") is not the one it saved, so ";
            } else {
                made = taken;  // the career's rename was made: both are the new ones already
            }
        } else {
            lead = "the last run was cut off between the game's saves of the records and the career: ";
        }
        if (!lead.empty() && note.old) {
            const int kind = platform_folder_plain_error(home, OLD);
            if (taken && kind == ENOENT) {
                made = true;  // put back by the start that took the note
            } else {
                if (kind != 0 && kind != EMLINK)
                    refused = std::string("says the records' old copy is beside it, and ") + OLD + kind_text(kind);
                asks = NoteAsks::PUT_BACK;
                replaced = records_name;
            }
        } else if (!lead.empty() && plain_file(home, records_name)) {
            asks = NoteAsks::REMOVE_RECORDS;
            replaced = records_name;
        } else if (!lead.empty()) {
            made = taken;  // the records were not made yet, or removed by the start that took the note
        }

        if (refused.empty())
            return act_on(r, taken, note, made ? NoteAsks::NOTHING : asks, made, lead, temp, career_name, records_name,
                          replaced);
    }
    // Acted on not at all: the note and its old copy go where the player finds them.
    std::string line = platform_folder_path_of(home, name) +
                       (taken ? ", a note on the saves that a start took to act on and was cut off with, "
                              : ", a note on the saves that a run cut off while saving leaves, ") +
                       refused + ": nothing it says is done; ";
    std::string kept_as;
    if (dos_set_aside(home, name, &kept_as)) {
        line += "it is kept as " + kept_as;
        std::string old_kept;
        if (platform_folder_plain_error(home, OLD) != ENOENT && dos_set_aside(home, OLD, &old_kept))
            line += ", with " + old_kept;
    } else {
        line += stays_text(home, errno);
    }
    r.lines.push_back(line + r.unmatched);
}

// A folder under one of the note's names keeps every save of the pair
// apart (and one under TAKEN the note from being taken): moved into kept/,
// else said with what it costs.
template <size_t N>
void folders_in_way(Recovery& r, const NoteName (&names)[N], const std::string& pair) {
    std::vector<std::string>& lines = r.lines;
    for (const NoteName& n : names) {
        if (platform_folder_plain_error(r.home, n.name) != EISDIR) continue;
        const std::string path = platform_folder_path_of(r.home, n.name);
        std::string kept_as;
        if (dos_set_aside(r.home, n.name, &kept_as)) {
            lines.push_back(path + " is a folder where Jabwell keeps " + n.holds + ": it is kept as " + kept_as +
                            (std::strcmp(n.name, TAKEN) == 0
                                 ? ", so that a note on the saves can be acted on again"
                                 : ", so that the game saves the records and the career as one again"));
            continue;
        }
        const std::string stays = stays_text(r.home, errno);
        if (std::strcmp(n.name, TAKEN) == 0) {
            lines.push_back(path + " is a folder where Jabwell keeps " + n.holds + ", and " + stays +
                            ": while it is there, a note on the saves that a run cut off while saving leaves is not "
                            "acted on");
            continue;
        }
        said_in_way.push_back(path);
        lines.push_back(path + " is a folder where Jabwell keeps " + n.holds + ", and " + stays +
                        ": while it is there, the game saves" + pair +
                        " one after the other, and a run cut off between them leaves the new records beside the "
                        "old career");
    }
}

}  // namespace

std::vector<std::string> dos_finish_saves(const PlatformFolder& home, const char* records, const char* career) {
    open_pair = OpenPair{};
    said_in_way.clear();
    if (home.handle < 0) return {};
    const std::string pair = std::string(" the records (") + (records ? records : "") + ") and the career (" +
                             (career ? career : "") + ")";
    Recovery r{home, records, career, ";" + pair + " stay as they are, and may not be from the same save", {}};

    // A note a start took and did not finish with first: nothing else is
    // done until it is.
    folders_in_way(r, TAKEN_NAME, pair);
    recover(r, TAKEN);
    recover(r, NOTE);
    platform_folder_remove(home, (std::string(NOTE) + ".tmp").c_str());
    platform_folder_remove(home, (std::string(OLD) + ".tmp").c_str());
    folders_in_way(r, NOTE_NAMES, pair);
    return r.lines;
}
