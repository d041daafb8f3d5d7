// POSIX side of the host file services (see files.h).
#include "platform/files.h"
#include "platform/files_posix_internal.h"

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


bool platform_fseek(std::FILE* file, int64_t offset, int whence) {
    return file && fseeko(file, off_t(offset), whence) == 0;
}

int64_t platform_ftell(std::FILE* file) { return file ? int64_t(ftello(file)) : -1; }

// unlink, not remove: a folder under the name is no file, and stays.
bool platform_remove_file(const char* path) { return path && unlink(path) == 0; }

void (*platform_file_step_hook)(const char* step, std::FILE* open);

namespace platform_posix {

void step(const char* what, std::FILE* open) {
    if (platform_file_step_hook) platform_file_step_hook(what, open);
}

}  // namespace platform_posix

using namespace platform_posix;

bool platform_replace_file(const char* from, const char* to) {
    const bool ok = from && to && std::rename(from, to) == 0;
    step("renamed");
    return ok;
}

namespace platform_posix {

int kind_error(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    return 0;
}

// The file a descriptor holds is a regular file.
int regular_file_error(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno ? errno : EIO;
    return kind_error(st);
}

// The file a descriptor holds is a plain file with this one name.
int plain_file_error(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno ? errno : EIO;
    if (const int error = kind_error(st)) return error;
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

// Closes the descriptor and fails with `error`.
std::FILE* refuse(int fd, int error) {
    close(fd);
    errno = error;
    return nullptr;
}

// A descriptor opened without blocking as a stream, once it holds a
// regular file, blocking again for its reads and writes.
std::FILE* regular_stream(int fd, const char* mode) {
    int error = regular_file_error(fd);
    if (!error) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    }
    return error ? refuse(fd, error) : wrap(fd, mode);
}

}  // namespace platform_posix

namespace {

// Whether `where` (no link in it) lies inside `home`, and where below it.
bool inside(const char* where, const char* home, const char** below) {
    const size_t n = std::strlen(home);
    const bool root = n == 1 && home[0] == '/';
    if (std::strncmp(where, home, n) != 0 || !(root || where[n] == '/') || where[root ? n : n + 1] == 0) return false;
    *below = where + (root ? n : n + 1);
    return true;
}

// The file a link in `folder` leads to, opened for reading without
// blocking: the folder opened first (its identity the folder's), then
// each step below it without following a link, so a link swapped in on the
// way fails (ELOOP) instead of leading out. ELOOP too for a link leading
// out or to nothing.
int open_link_inside(const char* folder, const char* path) {
    char* where = realpath(path, nullptr);
    char* home = realpath(folder, nullptr);
    const char* below = nullptr;
    int fd = -1, error = ELOOP;
    if (where && home && inside(where, home, &below)) {
        struct stat named {}, opened {};
        int dir = open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0 && (stat(folder, &named) != 0 || fstat(dir, &opened) != 0 || named.st_dev != opened.st_dev ||
                         named.st_ino != opened.st_ino)) {
            close(dir);
            dir = -1;
        }
        std::string rest = below;
        while (dir >= 0) {
            const size_t slash = rest.find('/');
            const std::string step = rest.substr(0, slash);
            const bool last = slash == std::string::npos;
            const int next = openat(dir, step.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY));
            if (next < 0 && errno != ELOOP && errno != ENOTDIR && errno != ENOENT) error = errno;
            close(dir);
            dir = -1;
            if (next >= 0 && last) fd = next;
            else if (next >= 0) dir = next;
            if (!last) rest.erase(0, slash + 1);
        }
    }
    std::free(where);
    std::free(home);
    if (fd < 0) errno = error;
    return fd;
}

}  // namespace

std::FILE* platform_fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    if (mode[0] != 'r') return std::fopen(path, mode);
    const bool update = std::strchr(mode, '+') != nullptr;
    const int fd = open(path, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return regular_stream(fd, update ? "r+" : "r");
}

std::FILE* platform_fopen_in_folder(const char* folder, const char* path) {
    if (!folder || !path) {
        errno = EINVAL;
        return nullptr;
    }
    // The last part not followed: a link there is walked to by its target.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) fd = open_link_inside(folder, path);
    if (fd < 0) return nullptr;
    return regular_stream(fd, "r");
}

int platform_plain_file_error(const char* path) {
    struct stat st;
    if (!path) return EINVAL;
    if (lstat(path, &st) != 0) return errno ? errno : EIO;
    return S_ISLNK(st.st_mode) ? ELOOP : kind_error(st);
}

int (*platform_open_hook)(const char* path);

namespace platform_posix {

bool open_refused(const char* path) {
    const int error = platform_open_hook ? platform_open_hook(path) : 0;
    if (error) errno = error;
    return error != 0;
}

}  // namespace platform_posix

std::FILE* platform_fopen_unlinked(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const bool make = mode[0] == 'w';
    if (!make && std::strcmp(mode, "r+b") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (open_refused(path)) return nullptr;
    // Not blocking, so a pipe in the folder cannot hold the open; emptied
    // only once the file is known to be plain.
    const int fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (make ? O_CREAT : 0), 0666);
    if (fd < 0) return nullptr;
    int error = plain_file_error(fd);
    if (!error && make && ftruncate(fd, 0) != 0) error = errno;
    if (error) return refuse(fd, error);
    return regular_stream(fd, make ? "w+b" : "r+b");
}

std::FILE* platform_create_new(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const bool both = std::strchr(mode, '+') != nullptr;
    if (open_refused(path)) return nullptr;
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
    const char* below = nullptr;
    const bool stays = where && home && inside(where, home, &below);
    std::free(where);
    std::free(home);
    return !stays;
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

int (*platform_lock_opened_hook)();

int platform_lock_folder(const char* folder, intptr_t* handle) {
    if (!folder || !handle) {
        errno = EINVAL;
        return -1;
    }
    const std::string path = std::string(folder) + "/.jabwell-lock";
    for (;;) {
        // Not blocking: a pipe under the name is refused, not waited on.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == ENXIO) errno = EINVAL;  // a socket
            return -1;
        }
        int error = regular_file_error(fd);
        if (!error && platform_lock_opened_hook) error = platform_lock_opened_hook();
        if (!error && flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
        if (error) {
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
    return read_whole(fd, text, limit);
}

bool platform_posix::read_whole(int fd, std::string* text, size_t limit) {
    text->clear();
    int error = 0;
    struct stat st;
    if (fstat(fd, &st) != 0) error = errno ? errno : EIO;
    else if (!(error = kind_error(st)) && uint64_t(st.st_size) > limit) error = EFBIG;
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
