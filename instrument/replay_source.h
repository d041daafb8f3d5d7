// The trace log as a stream of lines: a plain file, or a zstd-compressed one
// decompressed in this process while it is read (no shell, no child).
#pragma once

#include <cstdint>
#include <string>

struct ReplaySource;

// Opens path; compressed selects decompression. Null on failure, with the
// reason in *why.
ReplaySource* replay_source_open(const char* path, bool compressed, std::string* why);
// Reads at most size - 1 characters up to and including a line end, as
// fgets does. False at the end of the log or on an error; replay_source_error
// then tells which (empty at a clean end).
bool replay_source_gets(ReplaySource* source, char* buffer, int size);
const std::string& replay_source_error(const ReplaySource* source);
void replay_source_close(ReplaySource* source);
// Whether this build can read compressed logs.
bool replay_source_zstd_available();
