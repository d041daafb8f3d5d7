// Windows side of the host file services (see files.h).
#include "platform/files.h"

#include <direct.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

bool platform_list_files(const char* folder, std::vector<std::string>* names) {
    names->clear();
    if (!folder) return false;
    std::string pattern = std::string(folder) + "\\*";
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA(pattern.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE) {
        // An empty folder still lists; a missing one does not.
        return GetLastError() == ERROR_FILE_NOT_FOUND && platform_is_folder(folder);
    }
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        names->push_back(found.cFileName);
    } while (FindNextFileA(handle, &found));
    FindClose(handle);
    std::sort(names->begin(), names->end());
    return true;
}

bool platform_is_folder(const char* path) {
    if (!path) return false;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool platform_make_folder(const char* path) {
    if (!path) return false;
    if (_mkdir(path) == 0) return true;
    return errno == EEXIST && platform_is_folder(path);
}

bool platform_file_mtime(const char* path, int64_t* seconds) {
    struct _stat64 st;
    if (!path || _stat64(path, &st) != 0) return false;
    *seconds = int64_t(st.st_mtime);
    return true;
}
