// POSIX side of the host file services (see files.h).
#include "platform/files.h"
#include "platform/files_posix_internal.h"
#include "platform/folder.h"

#include <dirent.h>
#include <signal.h>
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
#include <ctime>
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

}  // namespace

// The file a link in `folder` leads to, opened for reading without
// blocking: the folder opened first (its identity the folder's), then
// each step below it without following a link, so a link swapped in on the
// way fails (ELOOP) instead of leading out. ELOOP too for a link leading
// out or to nothing.
int platform_posix::open_link_inside(const char* folder, const char* path, int held) {
    char* where = realpath(path, nullptr);
    char* home = realpath(folder, nullptr);
    const char* below = nullptr;
    int fd = -1, error = ELOOP;
    if (where && home && inside(where, home, &below)) {
        struct stat named {}, opened {};
        int dir = open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat kept {};
        if (dir >= 0 && (stat(folder, &named) != 0 || fstat(dir, &opened) != 0 || named.st_dev != opened.st_dev ||
                         named.st_ino != opened.st_ino ||
                         (held >= 0 && (fstat(held, &kept) != 0 || kept.st_dev != opened.st_dev ||
                                        kept.st_ino != opened.st_ino)))) {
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

namespace {

// A lock file's text is read at most this far: one line of a host's name
// (at most 255 bytes) and a process id fits many times over.
constexpr size_t LOCK_TEXT_MOST = 512;

std::string this_host() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    return name;
}

// The line a lock file holds: this host and process.
std::string holder_line() { return this_host() + " " + std::to_string(getpid()) + "\n"; }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

const char* const LOCK_NAME = ".jabwell-lock";

// The file open on `fd` is the one the name in the folder `dir` names now
// (no link followed).
bool is_named(int fd, int dir, const char* name) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named);
}

// The holder a lock file open on `fd` names, read from its start: one
// line "HOST PID", the host without control characters, the process a
// positive decimal number. false for anything else, a file that stayed
// empty included (a start that has just made its lock writes the line
// at once, so an empty one is looked at again a few times first).
bool read_holder(int fd, std::string* host, int64_t* process) {
    char text[LOCK_TEXT_MOST + 1];
    size_t got = 0;
    for (int look = 0; look < 20; ++look) {
        got = 0;
        while (got < sizeof text) {
            const ssize_t n = pread(fd, text + got, sizeof text - got, off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got != 0) break;
        const struct timespec moment = {0, 5 * 1000 * 1000};
        nanosleep(&moment, nullptr);
    }
    if (got == 0 || got > LOCK_TEXT_MOST || text[got - 1] != '\n') return false;
    const std::string line(text, got - 1);
    const size_t space = line.rfind(' ');
    if (space == std::string::npos || space == 0 || space + 1 == line.size() || space + 11 < line.size()) return false;
    for (size_t i = 0; i < space; ++i)
        if (static_cast<unsigned char>(line[i]) < 0x20 || line[i] == 0x7F) return false;
    int64_t number = 0;
    for (size_t i = space + 1; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        number = number * 10 + (line[i] - '0');
    }
    if (number <= 0 || number > INT_MAX) return false;
    *host = line.substr(0, space);
    *process = number;
    return true;
}

bool process_lives(int64_t process) { return kill(pid_t(process), 0) == 0 || errno == EPERM; }

// Writes this start's line into the lock file it made.
int write_holder(int fd) {
    const std::string line = holder_line();
    if (pwrite(fd, line.data(), line.size(), 0) != ssize_t(line.size()) || fsync(fd) != 0) return errno ? errno : EIO;
    return 0;
}

}  // namespace

// The file is made new (O_EXCL) or opened as it is, never through a link
// nor waiting on a pipe, and locked with flock. Where the file system
// refuses locks (ENOLCK), the file itself is the lock: the start that made
// it holds the folder, and one that finds it there asks its holder, whose
// host and process it names.
int platform_lock_folder(const PlatformFolder& folder, intptr_t* handle, PlatformLockHolder* holder) {
    if (holder) *holder = PlatformLockHolder{};
    if (folder.handle < 0 || !handle) {
        errno = folder.handle < 0 ? EBADF : EINVAL;
        return -1;
    }
    const int dir = int(folder.handle);
    const char* const path = LOCK_NAME;
    PlatformLockHolder gone;  // a holder whose lock this start took over
    for (int attempt = 0; attempt < 64; ++attempt) {
        bool made = true;
        int fd = openat(dir, path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = openat(dir, path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // let go meanwhile
        }
        if (fd < 0) {
            if (errno == ENXIO) errno = EINVAL;  // a socket
            return -1;
        }
        int error = regular_file_error(fd);
        if (!error && platform_lock_opened_hook) error = platform_lock_opened_hook();
        if (!error && flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
        if (error == ENOLCK && !made) {
            std::string host;
            int64_t process = 0;
            const bool named = read_holder(fd, &host, &process);
            int kind = !named                 ? PLATFORM_LOCK_UNREADABLE
                       : host != this_host()  ? PLATFORM_LOCK_OTHER_HOST
                       : process_lives(process) ? PLATFORM_LOCK_LIVE
                                              : PLATFORM_LOCK_GONE;
            if (kind != PLATFORM_LOCK_GONE) {
                close(fd);
                if (holder) *holder = PlatformLockHolder{kind, host, process};
                errno = EEXIST;
                return kind == PLATFORM_LOCK_LIVE ? 0 : -1;
            }
            // The holder is gone: its file is moved aside under a name of
            // this process's own, which of two starts only one can do to
            // it, and removed once it is known to be the file read; one made
            // meanwhile by a start that came after is put back.
            const std::string aside = std::string(path) + "." + std::to_string(getpid()) + ".gone";
            if (renameat(dir, path, dir, aside.c_str()) != 0) {
                error = errno;
                close(fd);
                if (error == ENOENT) continue;  // another moved it first
                errno = error;
                return -1;
            }
            const bool read_one = is_named(fd, dir, aside.c_str());
            close(fd);
            if (!read_one) {
                renameat(dir, aside.c_str(), dir, path);
                continue;
            }
            unlinkat(dir, aside.c_str(), 0);
            gone = PlatformLockHolder{PLATFORM_LOCK_GONE, host, process};
            continue;  // made anew, by whichever start makes it first
        }
        if (error == EWOULDBLOCK) {
            close(fd);
            errno = error;
            return 0;
        }
        if (error && error != ENOLCK) {
            close(fd);
            errno = error;
            return -1;
        }
        // The holder lets go by removing the file first: a lock taken on the
        // file it removed locks nothing the next Jabwell would see, so the
        // file is opened again until the one locked is the one in the folder.
        if (!is_named(fd, dir, path)) {
            close(fd);
            continue;
        }
        // Where the file is the lock, it names its holder; a flock needs no
        // words, and the file stays empty (it takes no room on the disk).
        if (const int written = error == ENOLCK ? write_holder(fd) : 0; written) {
            unlinkat(dir, path, 0);  // a lock that names no holder would hold the folder for ever
            close(fd);
            errno = written;
            return -1;
        }
        *handle = fd;
        if (holder) *holder = gone;
        return 1;
    }
    errno = EBUSY;
    return -1;
}

void platform_unlock_folder(const PlatformFolder& folder, intptr_t handle) {
    if (handle < 0) return;
    // While it is still held, and only the file this holder made or
    // locked: never one another start has made since.
    const int dir = int(folder.handle);
    if (dir >= 0 && is_named(int(handle), dir, LOCK_NAME)) unlinkat(dir, LOCK_NAME, 0);
    close(int(handle));
}

namespace {

// 0 when the open file is a plain file of at most `limit` bytes; else its
// kind's error (EISDIR, EINVAL), EFBIG, or why it could not be examined.
int plain_within_error(int fd, uint64_t limit) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno ? errno : EIO;
    if (int error = kind_error(st)) return error;
    return uint64_t(st.st_size) > limit ? EFBIG : 0;
}

// A plain file of at most `limit` bytes opened for reading, never through
// a link (ELOOP) and without waiting on a pipe or a device (EINVAL; ENXIO
// a socket): the
// descriptor and 0, or -1 and the error.
int open_plain(const char* path, uint64_t limit, int* error) {
    *error = 0;
    if (!path) {
        *error = ENOENT;
        return -1;
    }
    // O_NONBLOCK: a pipe under the name opens at once instead of waiting for a writer.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;  // ENXIO: a socket
        return -1;
    }
    if (!(*error = plain_within_error(fd, limit))) return fd;
    close(fd);
    return -1;
}

}  // namespace

std::FILE* platform_hold_regular_file(const char* path, uint64_t limit, std::string* name) {
    int error = 0;
    const int fd = open_plain(path, limit, &error);
    if (fd < 0) {
        errno = error;
        return nullptr;
    }
    std::FILE* f = regular_stream(fd, "r");
    if (f) *name = "/dev/fd/" + std::to_string(fd);
    return f;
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
    return read_whole(fd, text, limit);  // the kind and the size checked there
}

bool platform_posix::read_whole(int fd, std::string* text, size_t limit) {
    text->clear();
    int error = plain_within_error(fd, limit);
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
