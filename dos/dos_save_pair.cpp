// The records and the career, which the game saves one after the other, as
// one generation for the player: a note in the save folder, made before the
// records are replaced, says how to undo that (the old records kept beside
// it) until the career's rename, which the note names before it is made. A
// run cut off between the two leaves the note, and the next start undoes the
// records or finishes the career's rename, so the pair is both old or both
// new. A run that ends with the records alone saved keeps them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/dos_file_internal.h"
#include "dos/dos_files.h"
#include "platform/files.h"

void (*dos_save_step_hook)(const char* step);

namespace {

const char* const NOTE = ".jabwell-saving";
const char* const OLD = ".jabwell-saving.old";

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

// The note written whole through a temporary file of its own.
bool write_note(const std::string& folder, const std::string& text) {
    return dos_write_whole_file((folder + "/" + NOTE).c_str(), text.data(), text.size());
}

std::string read_note(const std::string& folder) {
    std::string text;
    if (std::FILE* f = platform_fopen((folder + "/" + NOTE).c_str(), "rb")) {
        char chunk[256];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

// The word after `key` on its line of the note ("" none).
std::string field(const std::string& note, const char* key) {
    const std::string start = std::string(key) + " ";
    for (size_t at = 0; at < note.size();) {
        const size_t end = std::min(note.find('\n', at), note.size());
        if (note.compare(at, start.size(), start) == 0) return note.substr(at + start.size(), end - at - start.size());
        at = end + 1;
    }
    return std::string();
}

void drop_note(const std::string& folder) {
    platform_remove_file((folder + "/" + NOTE).c_str());
    step("note removed");
    platform_remove_file((folder + "/" + OLD).c_str());
    platform_sync_folder(folder.c_str());
}

std::string open_folder;  // the folder of the note this run made ("" none)

}  // namespace

bool dos_rename_save(int32_t member, const char* from_path, const char* to_path) {
    const std::string folder = folder_of(to_path);
    if (member == 1) {
        // The old records kept for the undo, then the note, then the rename.
        uint64_t size = 0;
        const bool old = platform_file_size(to_path, &size) && !platform_is_link(to_path);
        if (old && !dos_copy_file(to_path, (folder + "/" + OLD).c_str())) return dos_replace_by_rename(from_path, to_path);
        if (!write_note(folder, "records " + last_part(to_path) + "\nold " + (old ? "yes" : "no") + "\n")) {
            platform_remove_file((folder + "/" + OLD).c_str());  // no room for the note: saved as one file
            return dos_replace_by_rename(from_path, to_path);
        }
        open_folder = folder;
        step("records renaming");
        return dos_replace_by_rename(from_path, to_path);
    }
    const std::string records_note = member == 2 && open_folder == folder ? read_note(folder) : std::string();
    if (!records_note.empty()) {
        // The career's rename named first: from here on a start finishes it.
        const bool noted =
            write_note(folder, records_note + "career " + last_part(to_path) + "\nfrom " + last_part(from_path) + "\n");
        step("career renaming");
        const bool renamed = dos_replace_by_rename(from_path, to_path);
        step("career renamed");
        if (noted || renamed) drop_note(folder);
        open_folder.clear();
        return renamed;
    }
    return dos_replace_by_rename(from_path, to_path);
}

void dos_save_pair_close() {
    if (open_folder.empty()) return;
    drop_note(open_folder);  // the records saved alone stay
    open_folder.clear();
}

std::string dos_finish_saves(const char* folder_text) {
    const std::string folder = folder_text ? folder_text : ".";
    const std::string note = read_note(folder);
    open_folder.clear();
    if (note.empty()) {
        platform_remove_file((folder + "/" + NOTE + ".tmp").c_str());
        return std::string();
    }
    const std::string records = field(note, "records"), career = field(note, "career"), from = field(note, "from");
    std::string line;
    if (!career.empty() && !from.empty()) {
        const std::string temp = folder + "/" + from;
        uint64_t size = 0;
        if (platform_file_size(temp.c_str(), &size)) platform_replace_file(temp.c_str(), (folder + "/" + career).c_str());
        line = "the last run was cut off while the game saved the records and the career: the career's save is "
               "finished, so both are the new ones";
    } else if (!records.empty()) {
        const std::string path = folder + "/" + records, old = folder + "/" + OLD;
        if (field(note, "old") == "yes") platform_replace_file(old.c_str(), path.c_str());
        else platform_remove_file(path.c_str());
        line = "the last run was cut off between the game's saves of the records and the career: the records (" +
               records + ") are put back as they were, beside the career as it was";
    }
    platform_remove_file((folder + "/" + NOTE + ".tmp").c_str());
    drop_note(folder);
    return line;
}
