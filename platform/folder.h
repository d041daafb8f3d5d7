// A folder opened once, and everything made, moved, removed, read or looked
// at in it done relative to that opening: a name is one part (no separator),
// and nothing under it is followed through a link. Swapping the folder's
// path, or a folder below it, for a link after the open leads nothing
// elsewhere: the calls keep working in the folder that was opened.
//
// POSIX holds the folder's descriptor (openat, renameat, unlinkat, mkdirat,
// fstatat with AT_SYMLINK_NOFOLLOW). Windows holds a handle opened without
// delete sharing, so the folder cannot be moved while it is held, and makes
// each call by the folder's final path and the name, on the reparse point
// itself, checking that what it opened lies in the folder.
//
// Host code only: the translated game never holds one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PlatformFolder {
    intptr_t handle = -1;  // -1: not open
    std::string path;      // as given, for the lines that name it
};

// Opens the folder at `path`: its last part must be a folder itself, not a
// link to one (ELOOP), the earlier parts as the player gave them. false with
// errno: ELOOP a link, ENOTDIR not a folder, ENOENT nothing there, else the
// system's error. `follow`: a link as the last part is followed too, for a
// folder the player named (a folder of theirs may be reached by a link).
bool platform_folder_open(const char* path, PlatformFolder* folder, bool follow = false);

// Opens the folder `name` in `parent`, made first when `make` is set; a link
// under the name is refused (ELOOP), a file ENOTDIR.
bool platform_folder_open_sub(const PlatformFolder& parent, const char* name, bool make, PlatformFolder* sub);

// Lets go of the folder; its handle is -1 after. Closing one not open does nothing.
void platform_folder_close(PlatformFolder* folder);

// The path of a name in the folder as lines show it: the folder's path, '/', the name.
std::string platform_folder_path_of(const PlatformFolder& folder, const char* name);

// What is under the name, the name not followed: 0 a plain file with no
// other name; ENOENT nothing, ELOOP a link (a reparse point), EISDIR a
// folder, EMLINK a file with other hard links, EINVAL anything else (a pipe,
// a socket, a device), or a name with a separator in it.
int platform_folder_plain_error(const PlatformFolder& folder, const char* name);

// Makes a new file under the name for writing ("wb", "w+b", or "w"), failing
// with EEXIST when anything has the name, a link included; never waits on
// what is there.
std::FILE* platform_folder_create_new(const PlatformFolder& folder, const char* name, const char* mode);

// Opens a regular file under the name for reading ("rb"), never through a
// link (ELOOP) and never waiting: a folder is EISDIR, a pipe, socket or
// device EINVAL.
std::FILE* platform_folder_open_read(const PlatformFolder& folder, const char* name);

// The same, where a link under the name is followed when it leads to a
// file inside the folder, walked to without following any other link, and
// only while the folder's path still names the folder held (a link leading
// out, or to nothing, ELOOP). Windows takes every reparse point as leading
// out, as platform_fopen_in_folder does.
std::FILE* platform_folder_open_read_inside(const PlatformFolder& folder, const char* name);

// Opens a plain file under the name for writing without following a link:
// "r+b" an existing file, "w+b" or "wb" a file made or emptied, as
// platform_fopen_unlinked opens one by its path (its errors, and its
// platform_open_hook with the name's path), in the folder held.
std::FILE* platform_folder_open_write(const PlatformFolder& folder, const char* name, const char* mode);

// Reads a whole regular file of at most `limit` bytes, as the open above
// takes it; EFBIG when it holds more.
bool platform_folder_read_file(const PlatformFolder& folder, const char* name, std::string* text, size_t limit);

// The names of the regular files in the folder, links not followed (a link
// is not listed, unless `links`: then the links too, whatever they lead
// to), sorted bytewise. false when it cannot be listed.
bool platform_folder_list_files(const PlatformFolder& folder, std::vector<std::string>* names, bool links = false);

// Renames `from_name` in `from` to `to_name` in `to`, replacing what has
// that name unless it is a folder: the entry itself moves, a link as a link.
bool platform_folder_rename(const PlatformFolder& from, const char* from_name, const PlatformFolder& to,
                            const char* to_name);

// The same, but never replacing: false with EEXIST when anything has the
// name `to_name` (a link, a folder), claimed in the one step that moves the
// entry, so two callers never take one name.
bool platform_folder_rename_new(const PlatformFolder& from, const char* from_name, const PlatformFolder& to,
                                const char* to_name);

// Takes a file of the folder for its removal: renames it, never replacing,
// to `as` in the same folder, where only a file that could then be removed
// is moved. false with errno when it stays: EPERM (another user's in a
// shared folder with the sticky bit, which refuses the rename itself; a
// read-only one on Windows), EEXIST `as` taken.
bool platform_folder_take(const PlatformFolder& folder, const char* name, const char* as);

// Removes the name (a link itself, never a folder): true when it was removed.
bool platform_folder_remove(const PlatformFolder& folder, const char* name);

// Pushes the folder's entries (the renames made in it) to the disk where the
// host allows it; true where it has nothing to do.
bool platform_folder_sync(const PlatformFolder& folder);

// Called, where set, before each change the calls above make: "create",
// "rename", "remove" and "open" (a folder made or opened below another),
// with the path of the name in its folder (the source's, for a rename). An
// error it gives fails the call with it, as a host may; tests also hold a
// race open there, changing the folder between a caller's look and its
// call. 0 goes on.
extern int (*platform_folder_hook)(const char* call, const char* path);
