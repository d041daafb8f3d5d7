// POSIX side of the folder type (see folder.h): the folder's descriptor, and
// every call relative to it.
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/folder_internal.h"
#include "platform/files_posix_internal.h"

using namespace platform_posix;

namespace {

// The shared handle field is wide enough for a Windows HANDLE; here it holds a descriptor, or -1
// for a folder not open, which the system calls refuse with EBADF.
int fd_of(const PlatformFolder& folder) { return int(folder.handle); }

// A descriptor of a folder (no link) as the folder at `path`.
bool hold(int fd, std::string path, PlatformFolder* folder) {
    // The old folder is closed only now, after the new descriptor is open and its path built, so a
    // failed open leaves the caller's folder as it was, and a parent may be passed as its own sub.
    platform_folder_close(folder);
    folder->handle = fd;
    folder->path = std::move(path);
    return true;
}

// ELOOP for a link where a folder was asked for (open gives ENOTDIR for it
// on some systems), else the open's own error.
int folder_open_error(int error, int dir, const char* name) {
    struct stat st;
    // Only the two ambiguous errors are looked into. A link that gave ENOTDIR comes back as ELOOP,
    // a plain file as ENOTDIR. A look that fails, as when an earlier part of the path is a file,
    // leaves the open's error standing.
    if ((error == ENOTDIR || error == ELOOP) && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? error : ENOTDIR;
    return error;
}

}  // namespace

bool platform_folder_open(const char* path, PlatformFolder* folder, bool follow) {
    if (!path || !*path || !folder) {
        errno = EINVAL;
        return false;
    }
    // A trailing separator would have the last part followed whatever it is.
    std::string given = path, opened = given;
    while (opened.size() > 1 && opened.back() == '/') opened.pop_back();
    // O_NOFOLLOW bears on the last part alone; links in the earlier parts are followed either way.
    // The stripping above stops at one character, so "/" stays the root, and the path kept in the
    // folder is the one given, slash included.
    const int fd = open(opened.c_str(), O_RDONLY | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW) | O_CLOEXEC);
    if (fd < 0) {
        const int error = folder_open_error(errno, AT_FDCWD, opened.c_str());
        errno = error;
        return false;
    }
    return hold(fd, given, folder);
}

bool platform_folder_open_sub(const PlatformFolder& parent, const char* name, bool make, PlatformFolder* sub) {
    if (!sub || !platform_folder_may("open", parent, name)) return false;
    // EEXIST is passed on to the open below, which decides whether what is there is a folder: a
    // file then gives ENOTDIR, a link ELOOP.
    if (make && mkdirat(fd_of(parent), name, 0777) != 0 && errno != EEXIST) return false;
    const int fd = openat(fd_of(parent), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = folder_open_error(errno, fd_of(parent), name);
        errno = error;
        return false;
    }
    return hold(fd, platform_folder_path_of(parent, name), sub);
}

void platform_folder_close(PlatformFolder* folder) {
    // The handle set to -1 below makes a second close do nothing, so a descriptor number the
    // system has since given out again is not closed by mistake.
    if (!folder || folder->handle < 0) return;
    close(fd_of(*folder));
    folder->handle = -1;
}

// The answer is returned, not left in errno: 0 for a regular file with one name. The link is told
// before the kind, and EMLINK comes last, for a file that also has a name elsewhere.
int platform_folder_plain_error(const PlatformFolder& folder, const char* name) {
    if (const int error = platform_folder_name_error(folder, name)) return error;
    struct stat st;
    // EIO stands in for an errno of 0, since a 0 returned here would mean a plain file.
    if (fstatat(fd_of(folder), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno ? errno : EIO;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (const int error = kind_error(st)) return error;
    return st.st_nlink > 1 ? EMLINK : 0;
}

std::FILE* platform_folder_create_new(const PlatformFolder& folder, const char* name, const char* mode) {
    if (!mode || !platform_folder_may("create", folder, name)) return nullptr;
    // Both refusals come before the open, so a refused call leaves no empty file behind.
    if (open_refused(platform_folder_path_of(folder, name).c_str())) return nullptr;
    const bool both = std::strchr(mode, '+') != nullptr;
    // O_EXCL fails with EEXIST for whatever has the name, even a link to nothing. Of the mode only
    // '+' counts: "wb" opens for writing, "w+b" for both.
    const int fd = openat(fd_of(folder), name,
                          (both ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return regular_stream(fd, both ? "w+b" : "wb");
}

std::FILE* platform_folder_open_read(const PlatformFolder& folder, const char* name) {
    if (const int error = platform_folder_name_error(folder, name)) {
        errno = error;
        return nullptr;
    }
    // Without O_NONBLOCK a pipe with no writer would hold the open. A pipe or a folder can still
    // open here; regular_stream is what turns it away.
    const int fd = openat(fd_of(folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) errno = EINVAL;  // a socket
        return nullptr;
    }
    return regular_stream(fd, "r");
}

std::FILE* platform_folder_open_read_inside(const PlatformFolder& folder, const char* name) {
    std::FILE* f = platform_folder_open_read(folder, name);
    // ELOOP alone leads to the second try, as it marks the entry as a link; other failures are
    // final.
    if (f || errno != ELOOP) return f;
    const std::string path = platform_folder_path_of(folder, name);
    const int fd = open_link_inside(folder.path.c_str(), path.c_str(), fd_of(folder));
    return fd < 0 ? nullptr : regular_stream(fd, "r");
}

std::FILE* platform_folder_open_write(const PlatformFolder& folder, const char* name, const char* mode) {
    if (const int error = platform_folder_name_error(folder, name)) {
        errno = error;
        return nullptr;
    }
    // A mode starting with 'w' makes the file where there is none and empties it; "r+b" needs it
    // to exist. Other modes are EINVAL, and both accepted kinds open for reading and writing.
    const bool make = mode && mode[0] == 'w';
    if (!mode || (!make && std::strcmp(mode, "r+b") != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    if (open_refused(platform_folder_path_of(folder, name).c_str())) return nullptr;
    // Not blocking, so a pipe cannot hold the open; emptied only once the
    // file is known to be plain.
    const int fd = openat(fd_of(folder), name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (make ? O_CREAT : 0), 0666);
    if (fd < 0) return nullptr;
    int error = plain_file_error(fd);
    if (!error && make && ftruncate(fd, 0) != 0) error = errno;
    if (error) return refuse(fd, error);
    return regular_stream(fd, make ? "w+b" : "r+b");
}

bool platform_folder_read_file(const PlatformFolder& folder, const char* name, std::string* text, size_t limit) {
    // Cleared first, so a refused name or a failed open leaves no earlier text. The limit is
    // inclusive: ten bytes are read with a limit of 10 and refused with EFBIG with 9.
    text->clear();
    if (const int error = platform_folder_name_error(folder, name)) {
        errno = error;
        return false;
    }
    const int fd = openat(fd_of(folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) errno = EINVAL;
        return false;
    }
    return read_whole(fd, text, limit);
}

bool platform_folder_list_files(const PlatformFolder& folder, std::vector<std::string>* names, bool links) {
    names->clear();
    if (folder.handle < 0) return false;
    // A descriptor of its own: the listing's reads move its position.
    const int fd = openat(fd_of(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        // fdopendir owns the descriptor only when it succeeds; after that closedir closes it, so
        // fd serves the looks below until then.
        if (fd >= 0) close(fd);
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool regular = entry->d_type == DT_REG || (links && entry->d_type == DT_LNK);
        // Some file systems do not tell the kind in the listing, so the entry is looked at itself.
        // One gone since the listing is passed over.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      (S_ISREG(st.st_mode) || (links && S_ISLNK(st.st_mode)));
        }
        if (regular) names->push_back(name);
    }
    closedir(dir);
    // The system lists in no set order; sorted, the result is the same for the same names.
    std::sort(names->begin(), names->end());
    return true;
}

bool platform_folder_rename(const PlatformFolder& from, const char* from_name, const PlatformFolder& to,
                            const char* to_name) {
    bool ok = false;
    // The hook is asked about the source alone; the target's name is only checked. An existing
    // file at the target is replaced.
    if (platform_folder_may("rename", from, from_name)) {
        if (const int error = platform_folder_name_error(to, to_name)) errno = error;
        else ok = renameat(fd_of(from), from_name, fd_of(to), to_name) == 0;
    }
    // The step runs after a failure too, and errno is kept across it so the caller sees the
    // rename's own error.
    const int error = errno;
    step("renamed");
    errno = error;
    return ok;
}

namespace {

// A rename that never replaces: renameat2's RENAME_NOREPLACE where the
// system has it, else the name claimed first (a hard link to a file, a
// new empty folder for a folder, which the rename then replaces: it is
// the caller's own).
bool rename_new(int from, const char* from_name, int to, const char* to_name) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(from, from_name, to, to_name, RENAME_NOREPLACE) == 0) return true;
    // These errors mean the flag is not supported here, so the steps below are tried. Others, such
    // as EEXIST for a name taken, are the answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#elif defined(__APPLE__) && defined(RENAME_EXCL)
    if (renameatx_np(from, from_name, to, to_name, RENAME_EXCL) == 0) return true;
    if (errno != EINVAL && errno != ENOTSUP) return false;
#endif
    struct stat st;
    if (fstatat(from, from_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        // mkdirat fails if the name is taken, which makes it the claim. The rename can replace
        // only an empty folder, so one filled in the meantime makes it fail.
        if (mkdirat(to, to_name, 0700) != 0) return false;
        if (renameat(from, from_name, to, to_name) == 0) return true;
        const int error = errno;
        // The claim is taken back, or a failed rename would leave an empty folder under the new
        // name.
        unlinkat(to, to_name, AT_REMOVEDIR);
        errno = error;
        return false;
    }
    // linkat never replaces, so a taken name gives EEXIST. Until the unlink below the file has
    // both names; if the old one cannot be removed, the new one is withdrawn.
    if (linkat(from, from_name, to, to_name, 0) != 0) return false;
    if (unlinkat(from, from_name, 0) == 0) return true;
    const int error = errno;
    unlinkat(to, to_name, 0);
    errno = error;
    return false;
}

}  // namespace

bool platform_folder_rename_new(const PlatformFolder& from, const char* from_name, const PlatformFolder& to,
                                const char* to_name) {
    bool ok = false;
    if (platform_folder_may("rename", from, from_name)) {
        if (const int error = platform_folder_name_error(to, to_name)) errno = error;
        else ok = rename_new(fd_of(from), from_name, fd_of(to), to_name);
    }
    const int error = errno;
    step("renamed");
    errno = error;
    return ok;
}

// The sticky bit's rule for a rename is its rule for a removal: the rename
// shows the file can be removed.
bool platform_folder_take(const PlatformFolder& folder, const char* name, const char* as) {
    return platform_folder_rename_new(folder, name, folder, as);
}

bool platform_folder_remove(const PlatformFolder& folder, const char* name) {
    // With no flags unlinkat takes away a link itself, not its target, and refuses a folder.
    return platform_folder_may("remove", folder, name) && unlinkat(fd_of(folder), name, 0) == 0;
}

bool platform_folder_sync(const PlatformFolder& folder) {
    if (folder.handle < 0) return false;
    // Some file systems cannot sync a folder; that is nothing to report.
    const bool ok = fsync(fd_of(folder)) == 0 || errno == EINVAL || errno == EROFS;
    step("folder flushed");
    return ok;
}
