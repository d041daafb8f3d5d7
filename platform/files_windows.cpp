// Windows side of the host file services (see files.h): every path goes to
// the system's wide functions as UTF-16.
#include "platform/files.h"

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/files_windows_internal.h"
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform_windows {

// Each conversion runs twice, first to learn the length and then to fill the buffer. The length of
// -1 makes the count include the terminating zero: "ab" gives n = 3, and the last resize leaves 2.
// Empty text succeeds with an empty result, so callers that need a path also test wide.empty().
bool widen(const char* text, std::wstring* wide) {
    wide->clear();
    if (!text) return false;
    if (!*text) return true;
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail with 0. Without it, bad bytes would be
    // replaced and the path could name a different file.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return false;
    wide->resize(size_t(n));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide->data(), n) != n) return false;
    wide->resize(size_t(n - 1));  // the terminating zero
    return true;
}

// Mirrors widen: measure, fill, then drop the terminating zero. A lone surrogate fails the
// conversion instead of becoming a replacement character, so a returned name converts back to the
// same entry.
bool narrow(const wchar_t* wide, std::string* text) {
    text->clear();
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    text->resize(size_t(n));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text->data(), n, nullptr, nullptr) != n)
        return false;
    text->resize(size_t(n - 1));
    return true;
}

}  // namespace platform_windows

using namespace platform_windows;

namespace {

// Shared by the time and size queries. _wstat64 looks through a link, so the answer is about what
// the path leads to.
bool wide_stat(const char* path, struct _stat64* st) {
    std::wstring wide;
    return widen(path, &wide) && !wide.empty() && _wstat64(wide.c_str(), st) == 0;
}

}  // namespace

bool platform_windows::list_files(const std::wstring& folder, DWORD passed_over, std::vector<std::string>* names) {
    names->clear();
    WIN32_FIND_DATAW found;
    HANDLE handle = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE) return false;
    do {
        // Passing FILE_ATTRIBUTE_DIRECTORY in the mask also drops the "." and ".." entries that
        // the search returns.
        if (found.dwFileAttributes & passed_over) continue;
        std::string name;
        // A name that has no UTF-8 form is left out of the list and does not fail the whole
        // listing.
        if (narrow(found.cFileName, &name)) names->push_back(std::move(name));
    } while (FindNextFileW(handle, &found));
    FindClose(handle);
    // The search order depends on the file system, so sorting gives callers the same order
    // everywhere. std::string compares bytes, which puts "B" before "a".
    std::sort(names->begin(), names->end());
    return true;
}

bool platform_list_files(const char* folder, std::vector<std::string>* names) {
    names->clear();
    std::wstring wide;
    if (!widen(folder, &wide)) return false;
    if (list_files(wide, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE, names)) return true;
    // An empty folder still lists; a missing one does not.
    return GetLastError() == ERROR_FILE_NOT_FOUND && platform_is_folder(folder);
}

// INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out first, or a missing path
// would pass the folder test.
bool platform_is_folder(const char* path) {
    std::wstring wide;
    if (!widen(path, &wide) || wide.empty()) return false;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool platform_make_folder(const char* path) {
    std::wstring wide;
    if (!widen(path, &wide) || wide.empty()) return false;
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    // A folder already there counts as success, but a file with that name does not. GetLastError
    // is read before platform_is_folder, whose own system calls may change it.
    return GetLastError() == ERROR_ALREADY_EXISTS && platform_is_folder(path);
}

// Takes whatever the path names, folders included; only platform_file_size insists on a regular
// file. On failure *seconds is left as it was.
bool platform_file_mtime(const char* path, int64_t* seconds) {
    struct _stat64 st;
    if (!wide_stat(path, &st)) return false;
    *seconds = int64_t(st.st_mtime);
    return true;
}

bool platform_file_size(const char* path, uint64_t* size) {
    struct _stat64 st;
    if (!wide_stat(path, &st) || !(st.st_mode & _S_IFREG)) return false;
    *size = uint64_t(st.st_size);
    return true;
}


// Uses the 64-bit call because long is 32 bits on Windows, so plain fseek could not reach past 2
// GB.
bool platform_fseek(std::FILE* file, int64_t offset, int whence) {
    return file && _fseeki64(file, offset, whence) == 0;
}

int64_t platform_ftell(std::FILE* file) { return file ? int64_t(_ftelli64(file)) : -1; }

bool platform_remove_file(const char* path) {
    std::wstring wide;
    return widen(path, &wide) && !wide.empty() && DeleteFileW(wide.c_str());
}

void (*platform_file_step_hook)(const char* step, std::FILE* open);

void platform_windows::step(const char* what, std::FILE* open) {
    if (platform_file_step_hook) platform_file_step_hook(what, open);
}

// MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails and never turns into a
// copy that could stop halfway. The write-through flag is what platform_sync_folder relies on. The
// "renamed" step is reported whether or not the move succeeded.
bool platform_replace_file(const char* from, const char* to) {
    std::wstring wide_from, wide_to;
    const bool ok = widen(from, &wide_from) && widen(to, &wide_to) && !wide_from.empty() && !wide_to.empty() &&
                    MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    step("renamed");
    return ok;
}

namespace platform_windows {

// Takes over the handle. Once _open_osfhandle succeeds the descriptor owns it, so later failures
// use _close and must not call CloseHandle as well; closing the stream then closes all three.
std::FILE* wrap(HANDLE handle, const char* mode) {
    const bool text = std::strchr(mode, 'b') == nullptr;
    const int fd = _open_osfhandle(intptr_t(handle), _O_RDWR | (text ? _O_TEXT : _O_BINARY));
    if (fd < 0) {
        CloseHandle(handle);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, mode[0] == 'r' ? "r+b" : text ? "w+t" : "w+b");
    if (!f) _close(fd);
    return f;
}

// Must run straight after the failed call, since another system call may replace the error.
// Reasons not listed fall to EACCES: a sharing violation, for instance, reads as access refused.
int last_error_errno() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EACCES;
    }
}

// What the path is when an open of it failed: a folder (which CreateFile
// opens for no file access) is EISDIR, else the open's own error.
int failed_open_errno(const std::wstring& wide) {
    // Taken before the attribute query, which may overwrite the error being translated.
    const int error = last_error_errno();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : error;
}

// OPEN_ALWAYS keeps the contents of an existing file, so a caller can still refuse it unharmed.
// Delete sharing is not granted, so the entry can't be renamed or removed while the handle is
// open.
HANDLE open_entry_itself(const std::wstring& wide, bool make) {
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                make ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) errno = failed_open_errno(wide);
    return handle;
}

}  // namespace platform_windows

// The checks look at the open handle and not at the path, so swapping the name afterwards changes
// nothing. The link test precedes the folder test because a junction carries both attributes and
// should give ELOOP. The handle belongs to this function from the call on.
std::FILE* platform_windows::reading_stream(HANDLE handle, const char* mode, bool links) {
    BY_HANDLE_FILE_INFORMATION info;
    int error = 0;
    if (!GetFileInformationByHandle(handle, &info)) error = EACCES;
    else if (links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) error = ELOOP;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) error = EISDIR;
    else if (GetFileType(handle) != FILE_TYPE_DISK) error = EINVAL;
    if (error) {
        CloseHandle(handle);
        errno = error;
        return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr, text = std::strchr(mode, 'b') == nullptr;
    // From here the descriptor owns the handle, as in wrap.
    const int fd = _open_osfhandle(intptr_t(handle), (update ? _O_RDWR : _O_RDONLY) | (text ? _O_TEXT : _O_BINARY));
    if (fd < 0) {
        CloseHandle(handle);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, update ? (text ? "r+t" : "r+b") : (text ? "rt" : "rb"));
    if (!f) _close(fd);
    return f;
}

std::FILE* platform_fopen(const char* path, const char* mode) {
    std::wstring wide_path, wide_mode;
    if (!widen(path, &wide_path) || wide_path.empty() || !widen(mode, &wide_mode)) return nullptr;
    // Modes that write or append from the start go straight to the C library. Only the 'r' modes
    // take the checked path below, which tells a folder (EISDIR) from other failures.
    if (mode[0] != 'r') return _wfopen(wide_path.c_str(), wide_mode.c_str());
    const bool update = std::strchr(mode, '+') != nullptr;
    HANDLE handle = CreateFileW(wide_path.c_str(), GENERIC_READ | (update ? GENERIC_WRITE : 0),
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = failed_open_errno(wide_path);
        return nullptr;
    }
    // Links may be followed here: the open above went through them, so the handle already holds
    // the target.
    return reading_stream(handle, mode, false);
}

// The reparse point itself is opened, never what it leads to, and every
// reparse point is taken as leading out: what the handle holds is what is
// checked, so the check and the open are one step.
std::FILE* platform_fopen_in_folder(const char* folder, const char* path) {
    std::wstring wide;
    if (!folder || !widen(path, &wide) || wide.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = failed_open_errno(wide);
        return nullptr;
    }
    return reading_stream(handle, "rb", true);
}

// Looks by path without opening. GetFileAttributesW describes a link itself and not its target, so
// a link to a plain file still gives ELOOP. The answer holds only for that moment; the functions
// that open a file check again on the handle.
int platform_plain_file_error(const char* path) {
    std::wstring wide;
    if (!widen(path, &wide) || wide.empty()) return EINVAL;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error_errno();
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EINVAL;
    return 0;
}

int (*platform_open_hook)(const char* path);

// With no hook set, no open is refused. errno is written only on a refusal, so a pass leaves its
// earlier value alone.
bool platform_windows::open_refused(const char* path) {
    const int error = platform_open_hook ? platform_open_hook(path) : 0;
    if (error) errno = error;
    return error != 0;
}

// Opens first, then checks what the handle holds, and empties the file last. The "w" modes
// therefore do not truncate at the open: a link, a folder or a file with a second hard link is
// refused with its contents intact.
std::FILE* platform_fopen_unlinked(const char* path, const char* mode) {
    std::wstring wide;
    if (!mode || !widen(path, &wide) || wide.empty()) return nullptr;
    const bool make = mode[0] == 'w';
    // Asked before the open, so a refusal creates no file.
    if (open_refused(path)) return nullptr;
    // The reparse point itself is opened, never what it leads to.
    HANDLE handle = open_entry_itself(wide, make);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    int error = 0;
    // The position is still 0 when SetEndOfFile runs at the end of this chain, so it cuts the file
    // to nothing. More than one link means that a write would also show under another name, hence
    // EMLINK.
    if (!GetFileInformationByHandle(handle, &info)) error = EACCES;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) error = ELOOP;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) error = EISDIR;
    else if (info.nNumberOfLinks > 1) error = EMLINK;
    else if (GetFileType(handle) != FILE_TYPE_DISK) error = EINVAL;
    else if (make && !SetEndOfFile(handle)) error = last_error_errno();
    if (error) {
        CloseHandle(handle);
        errno = error;
        return nullptr;
    }
    return wrap(handle, mode);
}

std::FILE* platform_create_new(const char* path, const char* mode) {
    std::wstring wide;
    if (!mode || !widen(path, &wide) || wide.empty()) return nullptr;
    if (open_refused(path)) return nullptr;
    // CREATE_NEW tests for the name and makes the file in one step, so of two callers only one
    // succeeds. Others may read the file while it is open, but not write, rename or remove it.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Uses the system's own reason and not failed_open_errno, so a name already taken reads as
        // EEXIST.
        errno = last_error_errno();
        return nullptr;
    }
    return wrap(handle, mode);
}

bool platform_is_link(const char* path) {
    std::wstring wide;
    if (!widen(path, &wide) || wide.empty()) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Matches platform_fopen_in_folder: any reparse point counts as leaving, wherever it points.
bool platform_link_leaves(const char* folder, const char* path) { return folder && platform_is_link(path); }

// Success means the C library took every byte; some may still sit in its buffer until
// platform_sync_file. A size of 0 succeeds on an open file.
bool platform_write_file(std::FILE* file, const void* data, size_t size) {
    const bool ok = file && std::fwrite(data, 1, size, file) == size;
    step("written", file);
    return ok;
}

bool platform_sync_file(std::FILE* file) {
    // The order matters: fflush hands the stream's buffer to the system, and FlushFileBuffers then
    // pushes the system's cache to the disk. Reversed, buffered bytes would miss the disk flush.
    bool ok = file && std::fflush(file) == 0;
    if (ok) {
        HANDLE handle = HANDLE(_get_osfhandle(_fileno(file)));
        ok = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
    }
    step("file flushed", file);
    return ok;
}

// A rename made with MOVEFILE_WRITE_THROUGH is on the disk when it returns.
bool platform_sync_folder(const char* path) {
    // No flush is made here, but the step is still reported, so a hook sees the same sequence of a
    // save.
    step("folder flushed");
    return path != nullptr;
}

// The lock file is shared with no one, so nothing comes between its open and
// its lock here: the hook is called after the open, for the error it gives.
int (*platform_lock_opened_hook)();

// Returns 1 with *handle set when the lock is taken, 0 when another opener has the file, and -1
// with errno for any other failure. The open handle is the lock, so it must be kept until
// platform_unlock_folder.
int platform_windows::lock_file(const std::wstring& wide, intptr_t* handle, PlatformLockHolder* holder) {
    if (holder) *holder = PlatformLockHolder{};
    if (!handle || wide.empty()) {
        errno = EINVAL;
        return -1;
    }
    // A name in the way is refused before the open: a reparse point opened
    // to be deleted on close would go with the handle.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        errno = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? ELOOP : EISDIR;
        return -1;
    }
    // Shared with no one, and gone when the last handle closes.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Saved first because failed_open_errno makes a system call that may change it. Only a
        // sharing violation means that the lock is held elsewhere.
        const DWORD error = GetLastError();
        errno = failed_open_errno(wide);
        return error == ERROR_SHARING_VIOLATION ? 0 : -1;
    }
    // Looks again through the handle, since the name may have changed after the attribute check
    // above.
    BY_HANDLE_FILE_INFORMATION info;
    int error = 0;
    if (!GetFileInformationByHandle(h, &info)) error = EACCES;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) error = ELOOP;
    else if (GetFileType(h) != FILE_TYPE_DISK) error = EINVAL;
    if (!error && platform_lock_opened_hook) error = platform_lock_opened_hook();
    if (error) {
        CloseHandle(h);
        errno = error;
        return -1;
    }
    *handle = intptr_t(h);
    return 1;
}

void platform_unlock_folder(const PlatformFolder&, intptr_t handle) {
    // Closing the handle both releases the lock and deletes the file, through
    // FILE_FLAG_DELETE_ON_CLOSE, so the folder argument is not needed. The values -1 and 0 stand
    // for no lock and are skipped.
    if (handle != -1 && handle != 0) CloseHandle(HANDLE(handle));
}

namespace {

// A plain file of at most `limit` bytes opened for reading with the given
// sharing: the reparse point itself is opened, never what it leads to
// (ELOOP), and a folder opens too (backup semantics), to be told as one
// (EISDIR); a pipe or a device is EINVAL. Null with *error on failure.
HANDLE open_plain(const char* path, uint64_t limit, DWORD share, int* error) {
    *error = 0;
    std::wstring wide;
    if (!widen(path, &wide) || wide.empty()) {
        *error = ENOENT;
        return nullptr;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = last_error_errno();
        return nullptr;
    }
    // The size comes in two 32-bit halves, and the high one is widened before the shift: high 1
    // and low 0 give 4294967296. A file of exactly `limit` bytes passes.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) *error = EACCES;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) *error = ELOOP;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) *error = EISDIR;
    else if (GetFileType(handle) != FILE_TYPE_DISK) *error = EINVAL;
    else if ((uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow) > limit) *error = EFBIG;
    // Failure is a null handle here, not INVALID_HANDLE_VALUE, and both callers test for null.
    if (!*error) return handle;
    CloseHandle(handle);
    return nullptr;
}

}  // namespace

// Shared for reading only: while it is open no one writes, renames or
// replaces the file, so the path names it for the library's own open.
std::FILE* platform_hold_regular_file(const char* path, uint64_t limit, std::string* name) {
    int error = 0;
    HANDLE handle = open_plain(path, limit, FILE_SHARE_READ, &error);
    if (!handle) {
        errno = error;
        return nullptr;
    }
    std::FILE* f = reading_stream(handle, "rb", true);
    // The name is set only on success, and it stays dependable only until the caller closes the
    // stream, which ends the hold.
    if (f) *name = path;
    return f;
}

bool platform_read_regular_file(const char* path, std::string* text, size_t limit) {
    text->clear();
    int error = 0;
    // Shares everything, so reading does not get in the way of another program that writes or
    // replaces the file. The size can therefore change after open_plain has checked it, and the
    // loop checks again.
    HANDLE handle = open_plain(path, limit, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &error);
    if (!handle) {
        errno = error;
        return false;
    }
    char chunk[4096];
    while (!error) {
        DWORD n = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &n, nullptr)) error = last_error_errno();
        // A successful read of 0 bytes is the end of the file.
        if (error || n == 0) break;
        // Tested before appending, so the text never exceeds the limit. With a limit of 5000, a
        // first chunk of 4096 fits, and a second of 1000 would make 5096 and gives EFBIG.
        if (text->size() + n > limit) error = EFBIG;  // grown since the look
        else text->append(chunk, n);
    }
    CloseHandle(handle);
    if (error) {
        // A failure partway drops what was read, so callers never see a partial file.
        text->clear();
        errno = error;
        return false;
    }
    return true;
}
