/*
 * Splits paths, and reads or sets an open file's permission bits. The mode functions take the open
 * file, not its path, so a rename cannot make them touch another file.
 */
#include "frontend/host_files.h"

#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

void host_split_path(const std::string& path, std::string* folder, std::string* name) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
    // For "C:\rec.wav" the last separator is at 2, after the colon, so the folder keeps it as
    // "C:\"; for "C:\sub\rec.wav" it is at 6, and the folder is "C:\sub".
    const bool drive_root = slash == 2 && path[1] == ':';
#else
    const size_t slash = path.find_last_of('/');
    const bool drive_root = false;
#endif
    // Built apart, then moved in: assigned in place, GCC 12 at -O3 warns of
    // an overlap it cannot rule out.
    std::string first = ".", last = path;
    if (slash != std::string::npos) {
        first = slash == 0 || drive_root ? path.substr(0, slash + 1) : path.substr(0, slash);
        last = path.substr(slash + 1);
    }
    *folder = std::move(first);
    *name = std::move(last);
}

bool host_file_mode(std::FILE* file, uint32_t* mode, uint32_t* links) {
#ifdef _WIN32
    (void)file;
    (void)mode;
    (void)links;
    return false;
#else
    struct stat st;
    // On failure *mode and *links stay untouched, so they hold nothing to rely on after false.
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
