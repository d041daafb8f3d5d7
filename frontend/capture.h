// Capture for testing and recording: screenshots of chosen frames as TGA
// files and a WAV recording of the whole mixed sound.
#pragma once

#include <cstdint>

// Writes "shot-N.tga" in the working folder: the 320x200 ARGB frame doubled
// to 640x400, 24-bit, rows from the top. The file is made new: when the
// name is taken by anything, that is left as it is and the next free name
// ("shot-N-1.tga", ...) is taken, said on standard error. True when the
// whole file was written; otherwise it is said and no file is left.
bool capture_write_screenshot(uint64_t frame, const uint32_t* argb);

// The WAV recording: 44100 Hz, mono, signed 16-bit. capture_wav_open makes
// the file new in the folder of its path, replacing only an earlier plain
// file of its own under the name, and writes a header for 0 samples; a name
// held by anything else (a link, a file with other names, a pipe, a
// folder), or a file that cannot be made, is reported on standard error and
// nothing is recorded. A write that fails later (a full disk) is reported
// once and ends the recording: the file keeps the samples written before,
// with a header counting them where it could still be written.
bool capture_wav_open(const char* path);
bool capture_wav_is_open();
void capture_wav_append(const int16_t* samples, int32_t count);
uint32_t capture_wav_sample_count();
// Seeks to the start and writes the 44-byte header for n samples.
void capture_write_wav_header(uint32_t n);
// Writes the final header and closes the file; does nothing when no
// recording runs, so every way out of the program may call it.
void capture_wav_finish();
