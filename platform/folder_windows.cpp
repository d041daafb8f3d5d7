// Windows side of the folder type (see folder.h). The folder's handle is
// held without delete sharing, so the folder cannot be renamed or removed
// while it is open and its final path names it throughout. Each call goes
// to the folder's final path and the name, opens the entry itself (the
// reparse point, never what it leads to), and checks that what it opened
// lies in the folder before it acts on it; a rename is made by the source's
// handle, into the target folder's handle.
#include "platform/folder.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/folder_internal.h"
#include "platform/files_windows_internal.h"

using namespace platform_windows;

namespace {

HANDLE handle_of(const PlatformFolder& folder) { return HANDLE(folder.handle); }

// Where the handle's file is now, as the system names it (\\?\C:\...), with
// no separator at its end.
bool final_path(HANDLE handle, std::wstring* path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return false;
        if (n < buffer.size()) {
            path->assign(buffer.data(), n);
            while (!path->empty() && path->back() == L'\\') path->pop_back();
            return true;
        }
        buffer.resize(size_t(n) + 1);
    }
}

// The folder's path for the calls made in it: its final path, else (where
// the system gives none, as wine for a path past MAX_PATH) its path as
// opened, made whole, which names it still, since a folder held without
// delete sharing cannot be moved.
bool folder_path(const PlatformFolder& folder, std::wstring* path) {
    if (final_path(handle_of(folder), path)) return true;
    std::wstring given;
    if (!widen(folder.path.c_str(), &given) || given.empty()) return false;
    const DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (n == 0) return false;
    std::vector<wchar_t> buffer(n);
    const DWORD m = GetFullPathNameW(given.c_str(), n, buffer.data(), nullptr);
    if (m == 0 || m >= n) return false;
    path->assign(buffer.data(), m);
    while (!path->empty() && path->back() == L'\\') path->pop_back();
    if (path->rfind(L"\\\\?\\", 0) == 0) return true;
    *path = path->rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + path->substr(2) : L"\\\\?\\" + *path;
    return true;
}

// Where the handle's file is on its volume (\folder\name), as the file
// system names it, with no separator at its end.
bool volume_path(HANDLE handle, std::wstring* path) {
    std::vector<uint8_t> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), DWORD(buffer.size()))) return false;
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    path->assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
    while (!path->empty() && path->back() == L'\\') path->pop_back();
    return true;
}

// The full path of a name of the folder; false with errno.
bool full_of(const PlatformFolder& folder, const char* name, std::wstring* full) {
    std::wstring wide;
    if (const int error = platform_folder_name_error(folder, name)) {
        errno = error;
        return false;
    }
    if (!widen(name, &wide) || !folder_path(folder, full)) {
        errno = EINVAL;
        return false;
    }
    *full += L"\\" + wide;
    return true;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the opened entry lies in the folder, as the file system names
// both on their volume.
bool lies_in(HANDLE entry, const PlatformFolder& folder) {
    std::wstring where, home;
    if (!volume_path(entry, &where) || !volume_path(handle_of(folder), &home)) return false;
    const size_t slash = where.find_last_of(L'\\');
    return slash != std::wstring::npos && same_path(where.substr(0, slash), home);
}

// Opens the entry itself under the name with `access`, checked to lie in the
// folder; INVALID_HANDLE_VALUE with errno.
HANDLE open_entry(const PlatformFolder& folder, const char* name, DWORD access) {
    std::wstring full;
    if (!full_of(folder, name, &full)) return INVALID_HANDLE_VALUE;
    HANDLE h = CreateFileW(full.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = last_error_errno();
        return h;
    }
    if (!lies_in(h, folder)) {
        CloseHandle(h);
        errno = ELOOP;
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// The kind of the entry an open handle holds, as platform_folder_plain_error tells it.
int kind_error(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return last_error_errno();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (GetFileType(h) != FILE_TYPE_DISK) return EINVAL;
    return info.nNumberOfLinks > 1 ? EMLINK : 0;
}

// A folder's handle from an open by path: held without delete sharing, with
// the rights to make entries in it where the folder gives them.
HANDLE open_folder_handle(const std::wstring& path, bool follow = false) {
    const DWORD read = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(path.c_str(), read | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileW(path.c_str(), read, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    return h;
}

// The handle as the folder at `path` once it holds a folder itself; closed with errno otherwise.
bool hold(HANDLE h, std::string path, PlatformFolder* folder) {
    if (h == INVALID_HANDLE_VALUE) {
        errno = last_error_errno();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    int error = 0;
    if (!GetFileInformationByHandle(h, &info)) error = last_error_errno();
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) error = ELOOP;
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) error = ENOTDIR;
    if (error) {
        CloseHandle(h);
        errno = error;
        return false;
    }
    platform_folder_close(folder);
    folder->handle = intptr_t(h);
    folder->path = std::move(path);
    return true;
}

}  // namespace

bool platform_folder_open(const char* path, PlatformFolder* folder, bool follow) {
    std::wstring wide;
    if (!folder || !widen(path, &wide) || wide.empty()) {
        errno = EINVAL;
        return false;
    }
    while (wide.size() > 1 && (wide.back() == L'/' || wide.back() == L'\\') && wide[wide.size() - 2] != L':')
        wide.pop_back();
    return hold(open_folder_handle(wide, follow), path, folder);
}

bool platform_folder_open_sub(const PlatformFolder& parent, const char* name, bool make, PlatformFolder* sub) {
    std::wstring full;
    if (!sub || !platform_folder_may("open", parent, name) || !full_of(parent, name, &full)) return false;
    if (make && !CreateDirectoryW(full.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        errno = last_error_errno();
        return false;
    }
    PlatformFolder opened;
    if (!hold(open_folder_handle(full), platform_folder_path_of(parent, name), &opened)) return false;
    if (!lies_in(handle_of(opened), parent)) {
        platform_folder_close(&opened);
        errno = ELOOP;
        return false;
    }
    platform_folder_close(sub);
    *sub = opened;
    return true;
}

void platform_folder_close(PlatformFolder* folder) {
    if (!folder || folder->handle == -1) return;
    CloseHandle(handle_of(*folder));
    folder->handle = -1;
}

int platform_folder_plain_error(const PlatformFolder& folder, const char* name) {
    HANDLE h = open_entry(folder, name, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return errno;
    const int error = kind_error(h);
    CloseHandle(h);
    return error;
}

std::FILE* platform_folder_create_new(const PlatformFolder& folder, const char* name, const char* mode) {
    std::wstring full;
    if (!mode || !platform_folder_may("create", folder, name)) return nullptr;
    if (open_refused(platform_folder_path_of(folder, name).c_str()) || !full_of(folder, name, &full)) return nullptr;
    HANDLE h = CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = last_error_errno();
        return nullptr;
    }
    if (!lies_in(h, folder)) {  // made elsewhere: taken back
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
        CloseHandle(h);
        errno = ELOOP;
        return nullptr;
    }
    return wrap(h, mode);
}

std::FILE* platform_folder_open_read(const PlatformFolder& folder, const char* name) {
    HANDLE h = open_entry(folder, name, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return reading_stream(h, "rb", true);
}

// Every reparse point is taken as leading out, as platform_fopen_in_folder takes it.
std::FILE* platform_folder_open_read_inside(const PlatformFolder& folder, const char* name) {
    return platform_folder_open_read(folder, name);
}

std::FILE* platform_folder_open_write(const PlatformFolder& folder, const char* name, const char* mode) {
    std::wstring full;
    const bool make = mode && mode[0] == 'w';
    if (!mode || (!make && std::strcmp(mode, "r+b") != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    if (!full_of(folder, name, &full) || open_refused(platform_folder_path_of(folder, name).c_str())) return nullptr;
    // The reparse point itself is opened, never what it leads to, and
    // checked to lie in the folder before anything is emptied.
    HANDLE h = open_entry_itself(full, make);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    int error = lies_in(h, folder) ? kind_error(h) : ELOOP;
    if (!error && make && !SetEndOfFile(h)) error = last_error_errno();
    if (error) {
        CloseHandle(h);
        errno = error;
        return nullptr;
    }
    return wrap(h, mode);
}

bool platform_folder_read_file(const PlatformFolder& folder, const char* name, std::string* text, size_t limit) {
    text->clear();
    std::FILE* in = platform_folder_open_read(folder, name);
    if (!in) return false;
    int error = _filelengthi64(_fileno(in)) > int64_t(limit) ? EFBIG : 0;
    char chunk[4096];
    while (!error) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, in);
        if (text->size() + n > limit) error = EFBIG;  // grown since the look
        else text->append(chunk, n);
        if (n < sizeof chunk) {
            if (std::ferror(in)) error = EIO;
            break;
        }
    }
    std::fclose(in);
    if (error) {
        text->clear();
        errno = error;
        return false;
    }
    return true;
}

bool platform_folder_list_files(const PlatformFolder& folder, std::vector<std::string>* names, bool links) {
    names->clear();
    std::wstring path;
    if (folder.handle == -1 || !folder_path(folder, &path)) return false;
    // A reparse point to a folder (a junction) is passed over with the folders.
    const DWORD passed_over =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | (links ? 0 : FILE_ATTRIBUTE_REPARSE_POINT);
    return list_files(path, passed_over, names) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

namespace {

// The rename's work once the hook let it go; false with errno.
bool rename_entry(const PlatformFolder& from, const char* from_name, const PlatformFolder& to, const char* to_name,
                  bool replace = true) {
    std::wstring wide_to, full_to;
    if (const int error = platform_folder_name_error(to, to_name)) {
        errno = error;
        return false;
    }
    if (!widen(to_name, &wide_to) || !full_of(to, to_name, &full_to)) {
        errno = EINVAL;
        return false;
    }
    HANDLE h = open_entry(from, from_name, DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    // By the source's handle into the target folder's handle.
    std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + wide_to.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = handle_of(to);
    info->FileNameLength = DWORD(wide_to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, wide_to.data(), info->FileNameLength);
    bool ok = SetFileInformationByHandle(h, FileRenameInfo, info, DWORD(buffer.size())) != 0;
    const DWORD failed = ok ? 0 : GetLastError();
    CloseHandle(h);
    if (!ok && (failed == ERROR_INVALID_PARAMETER || failed == ERROR_NOT_SUPPORTED || failed == ERROR_INVALID_FUNCTION ||
                failed == ERROR_CALL_NOT_IMPLEMENTED)) {
        // Where the rename by handle is not taken: by the paths, the source
        // checked above and both folders held where they are.
        std::wstring full_from;
        ok = full_of(from, from_name, &full_from) &&
             MoveFileExW(full_from.c_str(), full_to.c_str(),
                         (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH);
    } else if (!ok) {
        SetLastError(failed);
    }
    if (!ok) errno = last_error_errno();
    return ok;
}

}  // namespace

bool platform_folder_rename(const PlatformFolder& from, const char* from_name, const PlatformFolder& to,
                            const char* to_name) {
    const bool ok = platform_folder_may("rename", from, from_name) && rename_entry(from, from_name, to, to_name);
    const int error = errno;
    step("renamed");
    errno = error;
    return ok;
}

bool platform_folder_rename_new(const PlatformFolder& from, const char* from_name, const PlatformFolder& to,
                                const char* to_name) {
    const bool ok =
        platform_folder_may("rename", from, from_name) && rename_entry(from, from_name, to, to_name, false);
    const int error = errno;
    step("renamed");
    errno = error;
    return ok;
}

// A read-only file is renamed but not removed here: it is left where it is.
bool platform_folder_take(const PlatformFolder& folder, const char* name, const char* as) {
    HANDLE h = open_entry(folder, name, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool read_only = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    CloseHandle(h);
    if (read_only) {
        errno = EACCES;
        return false;
    }
    return platform_folder_rename_new(folder, name, folder, as);
}

bool platform_folder_remove(const PlatformFolder& folder, const char* name) {
    if (!platform_folder_may("remove", folder, name)) return false;
    HANDLE h = open_entry(folder, name, DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    const int kind = kind_error(h);
    bool ok = false;
    if (kind == EISDIR) {
        errno = EISDIR;
    } else {
        FILE_DISPOSITION_INFO gone{TRUE};
        ok = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
        if (!ok) errno = last_error_errno();
    }
    CloseHandle(h);
    return ok;
}

// A rename made here is on the disk when it returns (MoveFileEx's
// write-through, and the file system's own journal for one by handle).
bool platform_folder_sync(const PlatformFolder& folder) {
    step("folder flushed");
    return folder.handle != -1;
}

// The lock file under the folder's final path, which names the folder held
// throughout (it cannot be moved while it is held).
int platform_lock_folder(const PlatformFolder& folder, intptr_t* handle, PlatformLockHolder* holder) {
    std::wstring full;
    if (holder) *holder = PlatformLockHolder{};
    if (!full_of(folder, ".jabwell-lock", &full)) return -1;
    return lock_file(full, handle, holder);
}
