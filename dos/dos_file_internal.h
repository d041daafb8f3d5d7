// Shared between the file layer's own sources.
#pragma once

#include <cstdint>

#include "dos/dos_files.h"

// The record dos_files_init keeps; null before the first init.
const DosLayer* dos_layer();

// The look-up of dos_find_file that also names the image file (index, or -1).
bool dos_lookup(const char* name, char path[DOS_PATH_SIZE], int32_t* image);

// dos_writable_path; without `copy` the file is not first copied into the
// save folder (a create truncates it anyway).
bool dos_writable_path_for(const char* name, char path[DOS_PATH_SIZE], bool copy);
