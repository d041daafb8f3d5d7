// Shared between the file layer's own sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <string>

#include "dos/dos_files.h"
#include "platform/folder.h"

// The record dos_files_init keeps; null before the first init.
const DosLayer* dos_layer();

// The look-up of dos_find_file that also names the image file (index, or -1).
bool dos_lookup(const char* name, char path[DOS_PATH_SIZE], int32_t* image);

// dos_writable_path; without `copy` the file is not first copied into the
// save folder (a create truncates it anyway).
bool dos_writable_path_for(const char* name, char path[DOS_PATH_SIZE], bool copy);

// A save about to be replaced (the file at `path`, by `new_size` bytes; -1
// not known yet) is kept in the folder "kept" beside it, where no name the
// game gives can reach: as NAME, NAME.1, NAME.2, ... (a routine copy, of
// which the last DOS_ROUTINE_COPIES are kept), or as NAME.damaged (then
// NAME.damaged.1, ...) when it is shorter than what replaces it (a save the
// game took short), apart from the last sound copy. The latter is told
// through the layer's save_kept. When the file that replaces it
// (`new_path`, null when not made yet) holds the same bytes, nothing is
// kept: the copy kept before stays.
constexpr long DOS_ROUTINE_COPIES = 3;
void dos_keep_replaced(const char* name, const char* path, int64_t new_size, const char* new_path);

// The layer's folder held for the run (DosLayer::held_folder) when `path`
// names an entry of it (the folder's path, '/', one name): *name that name;
// else null. Every call the layer makes on such a path goes through the
// folder held, whatever its path names meanwhile.
const PlatformFolder* dos_held_folder_of(const char* path, std::string* name);

// The folder a path of the look-up names its file in (the part before its
// last '/'): the one held for the run, else that folder opened as the
// player gave it, for the while the record lives; *name the path's last part.
struct DosFolderOf {
    PlatformFolder opened;
    const PlatformFolder* folder = nullptr;
    std::string name;
    DosFolderOf() = default;
    DosFolderOf(const DosFolderOf&) = delete;
    DosFolderOf& operator=(const DosFolderOf&) = delete;
    ~DosFolderOf() { platform_folder_close(&opened); }
};
bool dos_folder_of(const char* path, DosFolderOf* of);

// By a path of the look-up, through the held folder where the path is in
// it: a file opened for reading as dos_open_for_reading opens it (nothing
// told); what is under the name (platform_plain_file_error's answers, a
// file with other names 0); a regular file's size; whether a folder is
// there; the name removed (never a folder).
std::FILE* dos_open_in_folder(const char* path);
int dos_kind_error(const char* path);
bool dos_file_size_of(const char* path, uint64_t* size);
bool dos_is_folder(const char* path);
bool dos_remove_file(const char* path);

// Copies the file `name` of the folder (a regular file, not followed) into
// its kept/, made when missing, under the next free name of `as` (`as`,
// then `as`.1, `as`.2, ...: one past the highest there, claimed in the
// rename that puts it in place, so no copy is ever replaced): through a
// temporary file made new there, every step by the folders' handles, so a
// kept/ swapped for a link after its open gets nothing. `routine`: a copy
// of the game's own, of which only the last DOS_ROUTINE_COPIES of `as` are
// kept (the older ones removed); any other is never removed. *kept_as: the
// copy's path (kept/'s own when kept/ cannot be opened). false with errno:
// ELOOP kept is a link, ENOTDIR a file, else why the copy failed.
bool dos_keep_copy(const PlatformFolder& folder, const char* name, const std::string& as, std::string* kept_as,
                   bool routine = false);

// Moves the entry `name` of `from` into the opened `kept` under the next
// free name of `as`, as dos_keep_copy names its copies; *claimed: that name.
bool dos_move_to_kept(const PlatformFolder& from, const char* name, const PlatformFolder& kept, const std::string& as,
                      std::string* claimed);

// The number of a kept name of `as` (0 for `as` itself, N for `as`.N), -1
// for a name that is not one of its; the highest of kept/'s (-1 none).
long dos_kept_number(const std::string& name, const std::string& as);
long dos_newest_kept(const PlatformFolder& kept, const std::string& as);
// The kept name of `as` numbered `number`.
std::string dos_kept_name(const std::string& as, long number);

// Tells the layer's file_refused, outside a shadow frame.
void dos_tell_refused(const char* path, int error, bool reading);

// Opens a host file the look-up found for reading, without waiting on it,
// only as a regular file and never through a link leading out of its folder
// (the refusal made in the open itself); one that is there but cannot be
// read (no permission, a pipe, a link leading out) is told.
std::FILE* dos_open_for_reading(const char* path);

// Opens the host file the game writes in place ("r+b") or makes ("w+b")
// without following a link; one refused as no plain file (a link, a file
// with other names, a folder, a pipe or socket) is told by its path.
std::FILE* dos_open_for_writing(const char* path, const char* mode);

// Pushes the entries of the folder holding `path` to the disk.
void dos_sync_folder_of(const char* path);

// The game's rename of a file over another (its bytes pushed to the disk
// at its close): the one-step replace, then the folder's entries; false
// with errno when the host refused it or `from` is no longer a plain file
// (ELOOP, EISDIR, EINVAL).
bool dos_replace_by_rename(const char* from, const char* to);

// Copies a host file through a temporary file beside `to`, pushed to the
// disk and renamed into place; false when it could not be made whole.
bool dos_copy_file(const char* from, const char* to);

// Writes the bytes to a temporary file beside `path`, pushed to the disk and
// renamed into place, then the folder's entries; on any failure nothing is
// left but what was there.
bool dos_write_whole_file(const char* path, const void* data, size_t size);

// The game's rename of a save of the pair its layer's save_pair names
// (`member` 1 the records, 2 the career, 0 neither), as one generation with
// the other (see dos_save_pair.cpp); false with errno when it failed.
bool dos_rename_save(int32_t member, const char* from_path, const char* to_path);
