// What the Windows file services and the folder type share (files_windows.cpp).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform_windows {

// UTF-8 to UTF-16; false for a null or malformed path.
bool widen(const char* text, std::wstring* wide);
// UTF-16 to UTF-8; false for a name the system holds that is not valid UTF-16.
bool narrow(const wchar_t* wide, std::string* text);
// The step hook's call after a step of a save (files.h).
void step(const char* what, std::FILE* open = nullptr);
// GetLastError as an errno.
int last_error_errno();
// A handle as a stream in the mode's form; the handle is closed on failure.
std::FILE* wrap(HANDLE handle, const char* mode);
// A handle opened for reading as a stream, once it holds a file of the disk;
// `links` refuses a reparse point too (ELOOP). Closed on failure.
std::FILE* reading_stream(HANDLE handle, const char* mode, bool links);
// The names in the folder but those with an attribute of `passed_over`,
// sorted bytewise; false, with GetLastError's reason, when none could be
// read (ERROR_FILE_NOT_FOUND: the folder is empty).
bool list_files(const std::wstring& folder, DWORD passed_over, std::vector<std::string>* names);
// True, with errno set, when platform_open_hook refuses the open of `path`.
bool open_refused(const char* path);
// The errno of a failed open of the path: EISDIR where a folder is there.
int failed_open_errno(const std::wstring& wide);
// Opens the file at `wide` for reading and writing, a reparse point itself
// and never what it leads to, made where `make` and none is there;
// INVALID_HANDLE_VALUE with errno (EISDIR a folder) where it cannot be.
HANDLE open_entry_itself(const std::wstring& wide, bool make);
// The lock of platform_lock_folder, its file at the full path `wide`.
int lock_file(const std::wstring& wide, intptr_t* handle, PlatformLockHolder* holder);

}  // namespace platform_windows
