// Host file-system services that differ between Windows and POSIX: listing a
// folder, case-insensitive look-up of a file in it, making a folder, a file's
// modification time and size, opening, removing and replacing files. Paths
// are narrow strings in UTF-8 on every host: POSIX takes them as they are,
// Windows gets them as UTF-16 through its wide functions, so a name beyond
// ASCII works whatever the code page. On Windows a path that is not valid
// UTF-8 names no file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The names of the regular files in a folder (no folders, no "." or ".."),
// sorted bytewise. false when the folder cannot be listed.
bool platform_list_files(const char* folder, std::vector<std::string>* names);

// True when the two names are equal under ASCII case folding.
inline bool platform_names_equal_nocase(const char* a, const char* b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        if (*a == 0) return true;
    }
}

// Looks for a regular file in the folder whose name equals `name` under ASCII
// case folding and gives its own spelling in *found. Where several match, the
// exact spelling wins, else the first in bytewise order, so that runs on
// case-sensitive file systems are deterministic. false when none matches or
// the folder cannot be listed.
inline bool platform_find_file_nocase(const char* folder, const char* name, std::string* found) {
    std::vector<std::string> names;
    if (!name || !platform_list_files(folder, &names)) return false;
    const std::string* first = nullptr;
    for (const std::string& candidate : names) {  // sorted: the first match is the smallest
        if (candidate == name) {
            *found = candidate;
            return true;
        }
        if (!first && platform_names_equal_nocase(candidate.c_str(), name)) first = &candidate;
    }
    if (!first) return false;
    *found = *first;
    return true;
}

// True when the path names an existing folder.
bool platform_is_folder(const char* path);

// Makes a folder (one level); true when it was made or already exists.
bool platform_make_folder(const char* path);

// The file's modification time in seconds since 1970-01-01 UTC; false when the
// file cannot be examined.
bool platform_file_mtime(const char* path, int64_t* seconds);

// The file's size in bytes; false when the file cannot be examined.
bool platform_file_size(const char* path, uint64_t* size);

// std::fopen with a UTF-8 path (the same modes); null on failure. A mode
// that opens an existing file ("r", "rb", "r+b") never waits on it and takes
// only a regular file: a folder fails with EISDIR, a pipe, socket or device
// with EINVAL, before any byte is read.
std::FILE* platform_fopen(const char* path, const char* mode);

// Opens `path`, a file named in `folder`, for reading ("rb") as
// platform_fopen does, with the check that it is no link leading out of the
// folder made in the same step as the open: a link is followed only to a
// file inside the folder, walked to without following any other link, so
// nothing swapped in between reaches a file outside. A link leading out or
// to nothing fails with ELOOP. The folder's own path may hold links.
std::FILE* platform_fopen_in_folder(const char* folder, const char* path);

// 0 when the path itself (a link not followed) is a regular file; else
// ELOOP for a link (a reparse point on Windows), EISDIR for a folder, EINVAL
// for anything else, or the system's error when nothing can be examined.
int platform_plain_file_error(const char* path);

// std::fseek and std::ftell with 64-bit offsets, so that files over 2 GB
// seek on Windows too, whose long has 32 bits. platform_fseek: true when the
// seek succeeded; platform_ftell: the position, -1 on failure.
bool platform_fseek(std::FILE* file, int64_t offset, int whence);
int64_t platform_ftell(std::FILE* file);

// Opens a file for writing without following a link: "r+b" an existing
// file, "w+b" or "wb" a file made or emptied. Only a plain file with no other
// name (no symbolic link, reparse point, hard link, folder or device) is
// opened: another is refused with errno ELOOP for a link (EMLINK for a file
// with other hard links, EISDIR for a folder, EINVAL for anything else), so
// nothing reached through a name in a folder is written outside it.
std::FILE* platform_fopen_unlinked(const char* path, const char* mode);

// Called, where set, before each open for writing (platform_fopen_unlinked,
// platform_create_new) with its path: an error it gives fails the open
// with it, as a host may (tests go through the errors). 0 opens.
extern int (*platform_open_hook)(const char* path);

// Makes a new file for writing ("wb", "w+b", or "w" for text), failing
// with EEXIST when anything has the name, a link included (O_EXCL): the
// form of every temporary and probe file.
std::FILE* platform_create_new(const char* path, const char* mode);

// True when the path itself is a symbolic link (or, on Windows, a reparse
// point), whether or not it leads anywhere.
bool platform_is_link(const char* path);

// True when `path` is a link whose target does not lie inside `folder` (or
// leads nowhere): a file named in the folder that is really elsewhere. A
// path that is not a link gives false. Windows takes every reparse point as
// leading out.
bool platform_link_leaves(const char* folder, const char* path);

// Writes `size` bytes to the file; true when all were taken.
bool platform_write_file(std::FILE* file, const void* data, size_t size);

// Pushes the file's written bytes to the disk (fflush, then fsync or
// FlushFileBuffers); false when the system refused.
bool platform_sync_file(std::FILE* file);

// Pushes a folder's entries (the renames made in it) to the disk where the
// host allows it; true where it has nothing to do.
bool platform_sync_folder(const char* path);

// Who holds a folder whose file system takes no locks, where the lock file
// itself is the lock: the host and the process its one line names
// ("HOST PID"), and what a start made of them.
constexpr int32_t PLATFORM_LOCK_NONE = 0;        // no such holder: the lock was taken, or refused by flock
constexpr int32_t PLATFORM_LOCK_LIVE = 1;        // a live process of this host holds the folder
constexpr int32_t PLATFORM_LOCK_GONE = 2;        // its process of this host is gone: taken over
constexpr int32_t PLATFORM_LOCK_OTHER_HOST = 3;  // another host's, which cannot be asked from here
constexpr int32_t PLATFORM_LOCK_UNREADABLE = 4;  // the file names no holder
// This host's, counted in another process namespace (a sandbox or a
// container that keeps the host's name), or an older Jabwell's line, which
// names none: its process cannot be checked from here.
constexpr int32_t PLATFORM_LOCK_ELSEWHERE = 5;
constexpr int32_t PLATFORM_LOCK_NOT_JABWELL = 6;  // a live process of this host that runs another program
constexpr int32_t PLATFORM_LOCK_TAKING = 7;       // a take-over's guard (.jabwell-lock.taking) stays
constexpr int32_t PLATFORM_LOCK_UNOPENED = 8;     // the file is there and cannot be opened (errno why)
struct PlatformLockHolder {
    int32_t kind = PLATFORM_LOCK_NONE;
    std::string host;
    int64_t process = 0;
    std::string program;  // NOT_JABWELL: the program the process runs
};

// Takes the lock of a folder that one Jabwell at a time may write into: a
// file .jabwell-lock in it (made new or opened without following a link,
// without waiting on what is there) held exclusively with flock. Where the
// file system refuses locks (ENOLCK: a network share without a lock
// service) the file itself is the lock: made with O_EXCL, with one line
// naming this host, process, process namespace and boot ("HOST PID
// pidns:N boot:ID"), it holds the folder; one already there holds it while
// the process it names lives, and one whose process of this host is gone
// (in this namespace, or in an earlier boot) is taken over: replaced in one
// step by a file of this start's own, so the name is never free, and of
// starts that find it at once, one takes it. A start whose flock works
// honours a line there too, of a holder that held by the file alone; a
// file of no line is a flock's. The older line "HOST PID" names no
// namespace: its holder cannot be checked from here. 1 taken (*handle for
// platform_unlock_folder; *holder GONE where it was taken over), 0 held by
// another process (*holder LIVE where its file says so), -1 not taken,
// with errno: ELOOP a link under the name, EISDIR a folder, EINVAL another
// kind of file (a pipe, a socket), EEXIST a lock file of another host, of
// another namespace, of a process that is no Jabwell, or one that names no
// holder (*holder says which), EBUSY a take-over's guard that stays
// (TAKING), else why the file cannot be made or (UNOPENED) opened.
// Windows: the file is shared with no one while it is open, and *holder
// always NONE.
// The folder is one held open (platform/folder.h): the lock file is made and
// opened beneath it, whatever its path names meanwhile.
struct PlatformFolder;
int platform_lock_folder(const PlatformFolder& folder, intptr_t* handle, PlatformLockHolder* holder = nullptr);
// The same for the folder at a path, opened for the call (a folder of the
// player's reached by a link too).
int platform_lock_folder(const char* folder, intptr_t* handle, PlatformLockHolder* holder = nullptr);
// Called, where set, between the lock file's open and its lock (tests use
// it to let the holder go in that moment); an error it gives is the lock's
// (ENOLCK: a file system that refuses locks), 0 lets the lock be tried.
extern int (*platform_lock_opened_hook)();
// Lets go of the lock and removes its file (only while the file in the
// folder is the one held).
void platform_unlock_folder(const PlatformFolder& folder, intptr_t handle);
void platform_unlock_folder(const char* folder, intptr_t handle);

// Removes a file (a link itself, never a folder); true when it was removed.
bool platform_remove_file(const char* path);

// Renames the file `from` to `to`, replacing a file already named `to`, in one
// step where the host allows it (Windows' own rename refuses an existing
// target). The last step of every save: write a temporary file, then this.
bool platform_replace_file(const char* from, const char* to);

// Called after each step of a save made here, whatever its outcome: "written"
// (platform_write_file), "file flushed", "renamed" and "folder flushed" (tests
// stop a save there, as a kill would), with the file the step left open (null
// for a rename or a folder), which a kill would have closed. Null: none.
extern void (*platform_file_step_hook)(const char* step, std::FILE* open);

// Reads a whole file of at most `limit` bytes into *text, without following
// a link and without waiting on a pipe or a device: only a plain file is
// read. false with errno: ENOENT nothing there, ELOOP a link (a reparse
// point on Windows), EISDIR a folder, EINVAL anything else not a plain file,
// EFBIG more than `limit` bytes, else the system's error.
bool platform_read_regular_file(const char* path, std::string* text, size_t limit);

// Opens a plain file of at most `limit` bytes for reading, as
// platform_read_regular_file reads one (with its errors; ENXIO too for a
// socket), for a library that takes a path: *name is one by which that
// same file opens while the stream is open, whatever is put under its
// path meanwhile (POSIX: /dev/fd/N, the open file itself; Windows: the
// path, the file held against writes, renames and replacement). A reader
// sharing the stream's position finds it where the stream has it.
std::FILE* platform_hold_regular_file(const char* path, uint64_t limit, std::string* name);
