// Small pieces shared by the writers of the host's own files (screenshots,
// the sound recording, Jabwell.cfg), which make every file new in a folder
// opened once (platform/folder.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The folder part and the last part of a path as given: "sub/rec.wav" is
// "sub" and "rec.wav", "rec.wav" is "." and itself, "/rec.wav" is "/" and
// "rec.wav" (on Windows '\\' separates too, and "C:\\" stays whole). A path
// ending in a separator has no last part: *name is empty.
void host_split_path(const std::string& path, std::string* folder, std::string* name);

// The permission bits (0777) of an open file and its number of names (hard
// links); false where the host keeps no such bits (Windows), or the file
// cannot be examined.
bool host_file_mode(std::FILE* file, uint32_t* mode, uint32_t* links);

// Gives an open file those permission bits; true where the host keeps none.
bool host_set_file_mode(std::FILE* file, uint32_t mode);
