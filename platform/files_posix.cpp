// POSIX side of the host file services (see files.h).
#include "platform/files.h"
#include "platform/files_posix_internal.h"
#include "platform/folder.h"
#include "platform/folder_internal.h"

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
// (at most 255 bytes), a process id and two short words fits many times over.
constexpr size_t LOCK_TEXT_MOST = 512;

const char* const LOCK_NAME = ".jabwell-lock";
// Made new by the one start that replaces a gone holder's lock file, for
// the moment it does: of starts that find the same gone holder, one at a
// time looks again and replaces it.
const char* const TAKING_NAME = ".jabwell-lock.taking";

std::string this_host() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    return name;
}

// The process namespace this process counts in ("pidns:NUMBER", from its
// /proc entry) and the boot of the host it runs in ("boot:ID"): "-" where
// the system says none. Two runs of one host see each other's processes
// only when both words are the same.
std::string this_process_space() {
    char link[64] = {};
    const ssize_t n = readlink("/proc/self/ns/pid", link, sizeof link - 1);
    std::string digits;
    for (ssize_t i = 0; i < n; ++i)
        if (link[i] >= '0' && link[i] <= '9') digits += link[i];
    return "pidns:" + (digits.empty() ? std::string("-") : digits);
}
std::string this_boot() {
    std::string id;
    if (!platform_read_regular_file("/proc/sys/kernel/random/boot_id", &id, 64)) id.clear();
    std::string word;
    for (const char c : id)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') word += c;
    return "boot:" + (word.empty() ? std::string("-") : word);
}

// The line a lock file holds: this host, process, process namespace and boot.
std::string holder_line() {
    return this_host() + " " + std::to_string(getpid()) + " " + this_process_space() + " " + this_boot() + "\n";
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file open on `fd` is the one the name in the folder `dir` names now
// (no link followed).
bool is_named(int fd, int dir, const char* name) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named);
}

// What a lock file's line says: "HOST PID pidns:N boot:ID", or the older
// "HOST PID" (an older Jabwell's, which names no namespace).
struct LockLine {
    std::string host, space, boot;
    int64_t process = 0;
    bool older = false;
};

// The holder a lock file open on `fd` names, read from its start: one
// line, the host without control characters, the process a positive
// decimal number. false for anything else, a file that stayed empty
// included (a start that has just made its lock writes the line at once,
// so an empty one is looked at again a few times first).
bool read_holder(int fd, LockLine* holder) {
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
    std::string line(text, got - 1);
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    // The words from the end: the boot and the namespace where they are there.
    auto last_word = [&line](std::string* word) {
        const size_t space = line.rfind(' ');
        if (space == std::string::npos || space == 0 || space + 1 == line.size()) return false;
        *word = line.substr(space + 1);
        line.erase(space);
        return true;
    };
    LockLine read;
    std::string word;
    if (!last_word(&word)) return false;
    if (word.rfind("boot:", 0) == 0) {
        read.boot = word;
        if (!last_word(&read.space) || read.space.rfind("pidns:", 0) != 0 || !last_word(&word)) return false;
    } else {
        read.older = true;
    }
    if (word.size() > 10) return false;
    int64_t number = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number <= 0 || number > INT_MAX) return false;
    read.host = line;
    read.process = number;
    *holder = read;
    return true;
}

bool process_lives(int64_t process) { return kill(pid_t(process), 0) == 0 || errno == EPERM; }

// The program name a process of this host runs (its /proc entry's), "" where
// the system does not say.
std::string program_of(const std::string& process) {
    std::string name;
    if (!platform_read_regular_file(("/proc/" + process + "/comm").c_str(), &name, 64)) return std::string();
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// Whether a live process is a Jabwell: its program this one's own, or one
// whose name begins with "jabwell"; one the system says nothing of is taken
// as one. Else *program its program's name.
bool runs_jabwell(int64_t process, std::string* program) {
    const std::string theirs = program_of(std::to_string(process));
    if (theirs.empty() || theirs == program_of("self")) return true;
    std::string folded = theirs;
    for (char& c : folded) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (folded.rfind("jabwell", 0) == 0) return true;
    *program = theirs;
    return false;
}

// What a start makes of the holder a line names.
int holder_kind(const LockLine& line, std::string* program) {
    if (line.host != this_host()) return PLATFORM_LOCK_OTHER_HOST;
    if (line.older) return PLATFORM_LOCK_ELSEWHERE;  // which namespace it counts in is not said
    const std::string boot = this_boot();
    if (line.boot != boot && line.boot != "boot:-" && boot != "boot:-") return PLATFORM_LOCK_GONE;  // an earlier boot
    if (line.space != this_process_space()) return PLATFORM_LOCK_ELSEWHERE;
    if (!process_lives(line.process)) return PLATFORM_LOCK_GONE;
    return runs_jabwell(line.process, program) ? PLATFORM_LOCK_LIVE : PLATFORM_LOCK_NOT_JABWELL;
}

// Writes this start's line into the lock file it made.
int write_holder(int fd) {
    const std::string line = holder_line();
    if (pwrite(fd, line.data(), line.size(), 0) != ssize_t(line.size()) || fsync(fd) != 0) return errno ? errno : EIO;
    return 0;
}

// Replaces a gone holder's lock file, open on `stale`, by one of this
// start's own, so the name never goes free: the own file made under a name
// of its own with its line, then, under the take-over's guard, moved over
// the gone holder's in one step while that is still the one in the
// folder. 1 taken (*own the lock's descriptor), 0 the name holds another
// file now (looked at again), -1 with errno (EBUSY: a take-over's guard
// stays, a start cut off while it took over).
int take_over(const PlatformFolder& folder, int stale, int* own) {
    static unsigned serial;
    const int dir = int(folder.handle);
    const std::string mine = std::string(LOCK_NAME) + "." + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".new";
    unlinkat(dir, mine.c_str(), 0);
    const int fd = openat(dir, mine.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    int error = write_holder(fd), guard = -1;
    for (int look = 0; !error && look < 200; ++look) {
        if (!platform_folder_may("create", folder, TAKING_NAME)) {
            error = errno;
            break;
        }
        guard = openat(dir, TAKING_NAME, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (guard >= 0 || errno != EEXIST) break;
        const struct timespec moment = {0, 5 * 1000 * 1000};  // another start is taking over: a moment
        nanosleep(&moment, nullptr);
    }
    if (!error && guard < 0) error = errno == EEXIST ? EBUSY : errno;
    int result = -1;
    if (!error) {
        close(guard);
        result = 0;
        if (is_named(stale, dir, LOCK_NAME)) {
            if (!platform_folder_may("rename", folder, mine.c_str()) || renameat(dir, mine.c_str(), dir, LOCK_NAME) != 0)
                error = errno ? errno : EIO;
            else
                result = 1;
        }
        unlinkat(dir, TAKING_NAME, 0);
    }
    if (result == 1) {
        *own = fd;
        return 1;
    }
    unlinkat(dir, mine.c_str(), 0);
    close(fd);
    if (error) result = -1;
    errno = error;
    return result;
}

}  // namespace

// The file is made new (O_EXCL) or opened as it is, never through a link
// nor waiting on a pipe, and locked with flock. Where the file system
// refuses locks (ENOLCK), the file itself is the lock: the start that made
// it holds the folder, and one that finds it there asks its holder, whose
// host, process, process namespace and boot it names. A start whose flock
// works reads a line there too: a holder that held by the file alone (its
// flock refused, as a client of a share mounted without locks) is honoured.
int platform_lock_folder(const PlatformFolder& folder, intptr_t* handle, PlatformLockHolder* holder) {
    if (holder) *holder = PlatformLockHolder{};
    if (folder.handle < 0 || !handle) {
        errno = folder.handle < 0 ? EBADF : EINVAL;
        return -1;
    }
    const int dir = int(folder.handle);
    PlatformLockHolder gone;  // a holder whose lock this start took over
    for (int attempt = 0; attempt < 64; ++attempt) {
        bool made = true;
        int fd = openat(dir, LOCK_NAME, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = openat(dir, LOCK_NAME, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // let go meanwhile
        }
        if (fd < 0) {
            if (errno == ENXIO) errno = EINVAL;  // a socket
            // There, and not to be opened (another user's): said as such.
            if (!made && (errno == EACCES || errno == EPERM) && holder) holder->kind = PLATFORM_LOCK_UNOPENED;
            return -1;
        }
        int error = regular_file_error(fd);
        if (!error && platform_lock_opened_hook) error = platform_lock_opened_hook();
        if (!error && flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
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
        const bool by_file = error == ENOLCK;
        if (!made) {
            LockLine line;
            std::string program;
            const bool named = read_holder(fd, &line);
            // Without flock a file there holds the folder unless its holder
            // is gone; with flock, a line there names one that held by the
            // file alone (an empty file, or one of no line, is a flock's).
            if (named || by_file) {
                const int kind = named ? holder_kind(line, &program) : PLATFORM_LOCK_UNREADABLE;
                if (kind != PLATFORM_LOCK_GONE) {
                    close(fd);
                    if (holder) *holder = PlatformLockHolder{kind, line.host, line.process, program};
                    errno = EEXIST;
                    return kind == PLATFORM_LOCK_LIVE ? 0 : -1;
                }
                gone = PlatformLockHolder{PLATFORM_LOCK_GONE, line.host, line.process, std::string()};
                if (by_file) {
                    int own = -1;
                    const int taken = take_over(folder, fd, &own);
                    const int take_error = errno;
                    close(fd);
                    if (taken == 0) continue;  // another's now: looked at again
                    if (taken < 0) {
                        if (holder && take_error == EBUSY) holder->kind = PLATFORM_LOCK_TAKING;
                        errno = take_error;
                        return -1;
                    }
                    *handle = own;
                    if (holder) *holder = gone;
                    return 1;
                }
                // Held by flock now: the gone holder's line goes, so none
                // takes it for a live one's or a gone one's again.
                if (ftruncate(fd, 0) != 0) errno = 0;  // a line that stays is a gone holder's still
            }
        }
        // The holder lets go by removing the file first: a lock taken on the
        // file it removed locks nothing the next Jabwell would see, so the
        // file is opened again until the one locked is the one in the folder.
        if (!is_named(fd, dir, LOCK_NAME)) {
            close(fd);
            continue;
        }
        // Where the file is the lock, it names its holder; a flock needs no
        // words, and the file stays empty (it takes no room on the disk).
        if (const int written = by_file ? write_holder(fd) : 0; written) {
            unlinkat(dir, LOCK_NAME, 0);  // a lock that names no holder would hold the folder for ever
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
