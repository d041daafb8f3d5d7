// Loading a DOS program file into emulated memory: plain MZ, EXEPACK-packed
// and PKLITE-packed programs, with their relocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Where a loaded program starts and what memory it asks for.
struct ExeLoadResult {
    uint16_t cs;                // load segment + relative CS
    uint16_t ip;
    uint16_t ss;                // load segment + relative SS
    uint16_t sp;
    uint16_t min_paragraphs;    // extra paragraphs the program needs
    uint16_t max_paragraphs;    // extra paragraphs the program wants
    uint16_t image_paragraphs;  // paragraphs of the loaded image
};

// Largest program file read whole.
constexpr uint64_t EXE_MAX_FILE_SIZE = 1024u * 1024;

// Reads a host file whole (binary) into a new malloc'd buffer that the caller
// frees with free(). Missing, empty, longer than max_size or not read whole:
// none and *size 0.
uint8_t* exe_read_file_max(const char* path, uint64_t max_size, size_t* size);

// exe_read_file_max on a file already open, from its start; the caller
// closes it.
uint8_t* exe_read_stream_max(std::FILE* file, uint64_t max_size, size_t* size);

// exe_read_file_max with the program file limit EXE_MAX_FILE_SIZE.
uint8_t* exe_read_whole_file(const char* path, size_t* size);

// The bytes of the file, from its start, that its MZ header says the program
// image ends at (the header's pages and last page's bytes); -1 when the
// bytes do not begin with an MZ header.
int64_t exe_header_image_bytes(const uint8_t* data, size_t size);

// Places the program image of the file bytes at segment:0000 of cpu_memory and
// applies its relocations. false when the file is not a program this loads;
// memory may then be partly written and *result is unspecified.
bool exe_load(const uint8_t* data, size_t size, uint16_t segment, ExeLoadResult* result);

// exe_read_whole_file, then exe_load.
bool exe_load_file(const char* path, uint16_t segment, ExeLoadResult* result);

// Copies a whole host file unchanged to segment:0000 and reports its size in
// *count (when given).
bool exe_load_raw(const char* path, uint16_t segment, uint32_t* count);
