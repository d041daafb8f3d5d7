// Windows side of the host file services (see files.h): every path goes to
// the system's wide functions as UTF-16.
#include "platform/files.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

namespace {

// UTF-8 to UTF-16; false for a null or malformed path.
bool widen(const char* text, std::wstring* wide) {
    wide->clear();
    if (!text) return false;
    if (!*text) return true;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return false;
    wide->resize(size_t(n));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide->data(), n) != n) return false;
    wide->resize(size_t(n - 1));  // the terminating zero
    return true;
}

// UTF-16 to UTF-8; false for a name the system holds that is not valid UTF-16.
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

bool wide_stat(const char* path, struct _stat64* st) {
    std::wstring wide;
    return widen(path, &wide) && !wide.empty() && _wstat64(wide.c_str(), st) == 0;
}

}  // namespace

bool platform_list_files(const char* folder, std::vector<std::string>* names) {
    names->clear();
    std::wstring pattern;
    if (!widen(folder, &pattern)) return false;
    pattern += L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE handle = FindFirstFileW(pattern.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE) {
        // An empty folder still lists; a missing one does not.
        return GetLastError() == ERROR_FILE_NOT_FOUND && platform_is_folder(folder);
    }
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        std::string name;
        if (narrow(found.cFileName, &name)) names->push_back(std::move(name));
    } while (FindNextFileW(handle, &found));
    FindClose(handle);
    std::sort(names->begin(), names->end());
    return true;
}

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
    return GetLastError() == ERROR_ALREADY_EXISTS && platform_is_folder(path);
}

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

std::FILE* platform_fopen(const char* path, const char* mode) {
    std::wstring wide_path, wide_mode;
    if (!widen(path, &wide_path) || wide_path.empty() || !widen(mode, &wide_mode)) return nullptr;
    return _wfopen(wide_path.c_str(), wide_mode.c_str());
}

bool platform_fseek(std::FILE* file, int64_t offset, int whence) {
    return file && _fseeki64(file, offset, whence) == 0;
}

int64_t platform_ftell(std::FILE* file) { return file ? int64_t(_ftelli64(file)) : -1; }

bool platform_remove_file(const char* path) {
    std::wstring wide;
    return widen(path, &wide) && !wide.empty() && DeleteFileW(wide.c_str());
}

bool platform_replace_file(const char* from, const char* to) {
    std::wstring wide_from, wide_to;
    if (!widen(from, &wide_from) || !widen(to, &wide_to) || wide_from.empty() || wide_to.empty()) return false;
    return MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}
