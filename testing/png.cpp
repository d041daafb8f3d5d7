/*
 * Builds PNG files in memory and writes them out without a compression library. png_encode_rgb
 * does the main work: it lays out the scanlines, wraps them in a zlib stream and frames the parts
 * with put_chunk. png_encode first turns 32-bit pixels into RGB bytes, and the two write functions
 * hand the finished bytes to write_file.
 */
#include "testing/png.h"

#include <cstdio>
#include <cstdlib>

// The inversions at entry and exit let a caller continue a checksum by passing the previous result
// as crc. Empty data returns crc unchanged.
uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Reducing at each byte keeps both sums below 65521. Empty data gives 1; the single byte 97 gives
// a = b = 98, so 0x00620062.
uint32_t png_adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; i++) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The length counts the data alone, while the CRC covers type and data; hence start is taken after
// the length.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, png_crc32(out.data() + start, out.size() - start));
}

bool write_file(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // data may fail only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

std::vector<uint8_t> png_encode_rgb(const uint8_t* rgb, int width, int height) {
    // Raw scanlines, each led by filter type 0.
    std::vector<uint8_t> raw;
    size_t row_bytes = size_t(width) * 3;
    raw.reserve(size_t(height) * (1 + row_bytes));
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb + y * row_bytes, rgb + (y + 1) * row_bytes);
    }

    // zlib stream of stored blocks of at most 65535 bytes (one empty block
    // for an empty image).
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        // 70000 raw bytes make blocks of 65535 and 4465; only the second gets the final flag.
        // Length and complement go low byte first, unlike the big-endian checksum.
        size_t len = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        z.push_back(pos + len == raw.size() ? 1 : 0);
        z.push_back(uint8_t(len));
        z.push_back(uint8_t(len >> 8));
        z.push_back(uint8_t(~len));
        z.push_back(uint8_t(~len >> 8));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + len));
        pos += len;
    } while (pos < raw.size());
    put_be32(z, png_adler32(raw.data(), raw.size()));

    std::vector<uint8_t> header;
    put_be32(header, uint32_t(width));
    put_be32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", z);
    put_chunk(file, "IEND", {});
    return file;
}

std::vector<uint8_t> png_encode(const uint32_t* pixels, int width, int height) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
        rgb.push_back(uint8_t(pixels[i] >> 16));
        rgb.push_back(uint8_t(pixels[i] >> 8));
        rgb.push_back(uint8_t(pixels[i]));
    }
    return png_encode_rgb(rgb.data(), width, height);
}

bool png_write_rgb(const std::string& path, int width, int height, const uint8_t* rgb) {
    return write_file(path, png_encode_rgb(rgb, width, height));
}

bool png_write(const std::string& path, const uint32_t* pixels, int width, int height) {
    return write_file(path, png_encode(pixels, width, height));
}

std::string png_output_path(const char* file_name) {
    const char* dir = std::getenv("JABWELL_BUILD_DIR");
    // An unset or empty variable gives the bare file name; the folder is not created here.
    return dir && *dir ? std::string(dir) + "/" + file_name : std::string(file_name);
}
