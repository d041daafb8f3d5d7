// POSIX side of the host file services (see files.h).
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <string>

bool platform_list_files(const char* folder, std::vector<std::string>* names) {
    names->clear();
    if (!folder) return false;
    DIR* dir = opendir(folder);
    if (!dir) return false;
    std::string base = folder;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // d_type is not filled on every file system; stat then decides.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            regular = stat((base + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names->push_back(std::move(name));
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

bool platform_is_folder(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool platform_make_folder(const char* path) {
    if (!path) return false;
    if (mkdir(path, 0777) == 0) return true;
    return errno == EEXIST && platform_is_folder(path);
}

bool platform_file_mtime(const char* path, int64_t* seconds) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    *seconds = int64_t(st.st_mtime);
    return true;
}

bool platform_file_size(const char* path, uint64_t* size) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = uint64_t(st.st_size);
    return true;
}

std::FILE* platform_fopen(const char* path, const char* mode) {
    return path && mode ? std::fopen(path, mode) : nullptr;
}

bool platform_fseek(std::FILE* file, int64_t offset, int whence) {
    return file && fseeko(file, off_t(offset), whence) == 0;
}

int64_t platform_ftell(std::FILE* file) { return file ? int64_t(ftello(file)) : -1; }

bool platform_remove_file(const char* path) { return path && std::remove(path) == 0; }

bool platform_replace_file(const char* from, const char* to) {
    return from && to && std::rename(from, to) == 0;
}
