// What both sides of the folder type share (see folder.h): the form of a
// name, the lines' paths and the hook.
#include "platform/folder.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/folder_internal.h"

int (*platform_folder_hook)(const char* call, const char* path);

std::string platform_folder_path_of(const PlatformFolder& folder, const char* name) {
    const bool ends = !folder.path.empty() && (folder.path.back() == '/' || folder.path.back() == '\\');
    return folder.path + (ends ? "" : "/") + (name ? name : "");
}

int platform_folder_name_error(const PlatformFolder& folder, const char* name) {
    if (folder.handle == -1) return EBADF;
#ifdef _WIN32
    const char* const separators = "/\\:";  // ':' names a stream of a file
#else
    const char* const separators = "/";
#endif
    if (!name || !*name || std::strpbrk(name, separators)) return EINVAL;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return EINVAL;
    return 0;
}

bool platform_folder_may(const char* call, const PlatformFolder& folder, const char* name) {
    int error = platform_folder_name_error(folder, name);
    if (!error && platform_folder_hook)
        error = platform_folder_hook(call, platform_folder_path_of(folder, name).c_str());
    if (error) errno = error;
    return error == 0;
}

// The lock by a folder's path: the folder opened for the call, the lock's
// own descriptor kept after it closes.
int platform_lock_folder(const char* path, intptr_t* handle, PlatformLockHolder* holder) {
    if (holder) *holder = PlatformLockHolder{};
    PlatformFolder folder;
    if (!path || !platform_folder_open(path, &folder, true)) {
        if (!path) errno = EINVAL;
        return -1;
    }
    const int taken = platform_lock_folder(folder, handle, holder);
    const int error = errno;
    platform_folder_close(&folder);
    errno = error;
    return taken;
}

void platform_unlock_folder(const char* path, intptr_t handle) {
    PlatformFolder folder;
    if (path) platform_folder_open(path, &folder, true);
    platform_unlock_folder(folder, handle);
    platform_folder_close(&folder);
}
