// POSIX side of the host file services (see files.h).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// unlink, not remove: a folder under the name is no file, and stays.
bool platform_remove_file(const char* path) { return path && unlink(path) == 0; }

void (*platform_file_step_hook)(const char* step, std::FILE* open);

namespace {

void step(const char* what, std::FILE* open = nullptr) {
    if (platform_file_step_hook) platform_file_step_hook(what, open);
}

}  // namespace

bool platform_replace_file(const char* from, const char* to) {
    const bool ok = from && to && std::rename(from, to) == 0;
    step("renamed");
    return ok;
}

namespace {

// The file a descriptor holds is a plain file with this one name.
int plain_file_error(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno ? errno : EIO;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (st.st_nlink > 1) return EMLINK;
    return 0;
}

std::FILE* wrap(int fd, const char* mode) {
    std::FILE* f = fdopen(fd, mode);
    if (!f) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}

}  // namespace

std::FILE* platform_fopen_unlinked(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const bool make = mode[0] == 'w';
    if (!make && std::strcmp(mode, "r+b") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    // Not blocking, so a pipe in the folder cannot hold the open; emptied
    // only once the file is known to be plain.
    const int fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (make ? O_CREAT : 0), 0666);
    if (fd < 0) return nullptr;
    int error = plain_file_error(fd);
    if (!error && make && ftruncate(fd, 0) != 0) error = errno;
    if (!error) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error) {
        close(fd);
        errno = error;
        return nullptr;
    }
    return wrap(fd, make ? "w+b" : "r+b");
}

std::FILE* platform_create_new(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const bool both = std::strchr(mode, '+') != nullptr;
    const int fd = open(path, (both ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return wrap(fd, both ? "w+b" : "wb");
}

bool platform_is_link(const char* path) {
    struct stat st;
    return path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool platform_link_leaves(const char* folder, const char* path) {
    if (!folder || !platform_is_link(path)) return false;
    char* where = realpath(path, nullptr);
    char* home = realpath(folder, nullptr);
    bool inside = false;
    if (where && home) {
        const size_t n = std::strlen(home);
        const bool root = n == 1 && home[0] == '/';
        inside = std::strncmp(where, home, n) == 0 && (root || where[n] == '/') && where[n] != 0;
    }
    std::free(where);
    std::free(home);
    return !inside;
}

bool platform_write_file(std::FILE* file, const void* data, size_t size) {
    const bool ok = file && std::fwrite(data, 1, size, file) == size;
    step("written", file);
    return ok;
}

bool platform_sync_file(std::FILE* file) {
    const bool ok = file && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    step("file flushed", file);
    return ok;
}

bool platform_sync_folder(const char* path) {
    if (!path) return false;
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a folder; that is nothing to report.
    const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    close(fd);
    step("folder flushed");
    return ok;
}

void (*platform_lock_opened_hook)();

int platform_lock_folder(const char* folder, intptr_t* handle) {
    if (!folder || !handle) return -1;
    const std::string path = std::string(folder) + "/.jabwell-lock";
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        if (platform_lock_opened_hook) platform_lock_opened_hook();
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return error == EWOULDBLOCK ? 0 : -1;
        }
        // The holder lets go by removing the file first: a lock taken on the
        // file it removed locks nothing the next Jabwell would see, so the
        // file is opened again until the one locked is the one in the folder.
        struct stat held {}, named {};
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            *handle = fd;
            return 1;
        }
        close(fd);
    }
}

void platform_unlock_folder(const char* folder, intptr_t handle) {
    if (handle < 0) return;
    if (folder) unlink((std::string(folder) + "/.jabwell-lock").c_str());  // while it is still held
    close(int(handle));
}

bool platform_read_regular_file(const char* path, std::string* text, size_t limit) {
    text->clear();
    if (!path) {
        errno = ENOENT;
        return false;
    }
    // O_NONBLOCK: a pipe under the name opens at once instead of waiting for a writer.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // ELOOP for a link
    int error = 0;
    struct stat st;
    if (fstat(fd, &st) != 0) error = errno ? errno : EIO;
    else if (S_ISDIR(st.st_mode)) error = EISDIR;
    else if (!S_ISREG(st.st_mode)) error = EINVAL;
    else if (uint64_t(st.st_size) > limit) error = EFBIG;
    char chunk[4096];
    while (!error) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno ? errno : EIO;
        if (n <= 0) break;
        if (text->size() + size_t(n) > limit) error = EFBIG;  // grown since the look
        else text->append(chunk, size_t(n));
    }
    close(fd);
    if (error) {
        text->clear();
        errno = error;
        return false;
    }
    return true;
}
