#include "frontend/host_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

void host_split_path(const std::string& path, std::string* folder, std::string* name) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
    const bool drive_root = slash == 2 && path[1] == ':';
#else
    const size_t slash = path.find_last_of('/');
    const bool drive_root = false;
#endif
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
        return;
    }
    *folder = slash == 0 || drive_root ? path.substr(0, slash + 1) : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

bool host_file_mode(std::FILE* file, uint32_t* mode, uint32_t* links) {
#ifdef _WIN32
    (void)file;
    (void)mode;
    (void)links;
    return false;
#else
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0) return false;
    *mode = uint32_t(st.st_mode) & 0777;
    *links = uint32_t(st.st_nlink);
    return true;
#endif
}

bool host_set_file_mode(std::FILE* file, uint32_t mode) {
#ifdef _WIN32
    (void)file;
    (void)mode;
    return true;
#else
    return file && fchmod(fileno(file), mode_t(mode & 0777)) == 0;
#endif
}
