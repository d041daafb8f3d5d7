// A small PNG writer for looking at the menu's pictures: RGB, 8 bits a
// channel, the image data in stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t png_adler32(const uint8_t* data, size_t size);

// The PNG file of an image of 0xAARRGGBB pixels (alpha dropped).
std::vector<uint8_t> png_encode(const uint32_t* pixels, int width, int height);
bool png_write(const std::string& path, const uint32_t* pixels, int width, int height);
