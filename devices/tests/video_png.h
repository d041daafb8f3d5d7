// A minimal PNG writer for looking at test pictures: 8-bit RGB, no filtering,
// stored (uncompressed) deflate blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t png_adler32(const uint8_t* data, size_t size);

// rgb holds width x height pixels of three bytes; false when the file cannot
// be written.
bool png_write_rgb(const std::string& path, int width, int height, const uint8_t* rgb);

// The folder test pictures go to: JABWELL_BUILD_DIR, else the current one.
std::string png_output_path(const char* file_name);

// A frame of DAC indexes to RGB through a 6-bit palette, widened the way the
// present does it.
void png_frame_to_rgb(const uint8_t* frame, const uint8_t* palette, int pixels, uint8_t* rgb);
