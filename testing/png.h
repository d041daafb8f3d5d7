// A small PNG writer for the pictures tests leave for a person to look at:
// 8-bit RGB, no filtering, the image data in stored (uncompressed) deflate
// blocks. Shared by every layer's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t png_adler32(const uint8_t* data, size_t size);

// The PNG file of width x height pixels of three bytes (red, green, blue).
std::vector<uint8_t> png_encode_rgb(const uint8_t* rgb, int width, int height);
// The same of 0xAARRGGBB pixels (alpha dropped).
std::vector<uint8_t> png_encode(const uint32_t* pixels, int width, int height);

// Both write the file; false when it cannot be written.
bool png_write_rgb(const std::string& path, int width, int height, const uint8_t* rgb);
bool png_write(const std::string& path, const uint32_t* pixels, int width, int height);

// The folder test pictures go to: JABWELL_BUILD_DIR, else the current one.
std::string png_output_path(const char* file_name);
