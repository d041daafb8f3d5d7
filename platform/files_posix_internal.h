// What the POSIX file services and the folder type share (files_posix.cpp).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace platform_posix {

// The step hook's call after a step of a save (files.h).
void step(const char* what, std::FILE* open = nullptr);
// EISDIR for a folder, EINVAL for anything else not a regular file, else 0.
int kind_error(const struct stat& st);
// Closes the descriptor and fails with `error`.
std::FILE* refuse(int fd, int error);
// The descriptor as a stream; closed on failure.
std::FILE* wrap(int fd, const char* mode);
// A descriptor opened without blocking as a stream, once it holds a
// regular file, blocking again for its reads and writes; closed on failure.
std::FILE* regular_stream(int fd, const char* mode);
// True, with errno set, when platform_open_hook refuses the open of `path`.
bool open_refused(const char* path);
// Reads the whole regular file the descriptor holds, of at most `limit`
// bytes, and closes it; false with errno as platform_read_regular_file.
bool read_whole(int fd, std::string* text, size_t limit);
int plain_file_error(int fd);
// The file a link `path` in `folder` leads to, opened for reading when it
// lies inside the folder (walked to without following another link); where
// `held` is a descriptor, the folder's path must name that very folder.
int open_link_inside(const char* folder, const char* path, int held = -1);

}  // namespace platform_posix
