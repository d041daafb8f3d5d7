// Shared by both sides of the folder type (folder.cpp).
#pragma once

#include "platform/folder.h"

// 0 for a name of one part in an open folder: EINVAL for one with a
// separator (on Windows also ':'), "." or "..", EBADF for a folder not open.
int platform_folder_name_error(const PlatformFolder& folder, const char* name);

// The name's check, then the hook's say, before a change; false with errno.
bool platform_folder_may(const char* call, const PlatformFolder& folder, const char* name);
