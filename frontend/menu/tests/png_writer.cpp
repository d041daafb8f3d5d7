// A small PNG writer: signature, IHDR, one IDAT of stored deflate blocks, IEND.
#include "frontend/menu/tests/png_writer.h"

#include <cstdio>

// The table is filled on the first call, and table[1], which is nonzero once filled, marks it as
// done. The running value is complemented on entry and on return, so the result for one piece of
// data can be passed as crc to continue with the next.
uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // The mask is all ones when the low bit is set and zero otherwise, so the polynomial
            // is applied without a branch.
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            table[n] = c;
        }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t png_adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; ++i) {
        // Reducing both sums at each byte keeps them below 65521, so they cannot overflow and each
        // fits its 16-bit half of the result.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    // The length written above counts the data alone, while the CRC covers the type and the data,
    // so its start is taken after the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, png_crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> png_encode(const uint32_t* pixels, int width, int height) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + 3 * size_t(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // Each stored block holds at most 65535 bytes: a last-block flag, the length low byte first,
    // its complement, then the bytes. A 320x200 image gives 192200 raw bytes, so blocks of 65535,
    // 65535 and 61130. An empty image still needs one final block, hence the extra loop condition
    // and the break.
    for (size_t at = 0; at < raw.size() || raw.empty(); ) {
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
        if (raw.empty()) break;
    }
    // The checksum is over the raw bytes, not the blocks, and goes high byte first, unlike the
    // block lengths.
    put32(z, png_adler32(raw.data(), raw.size()));

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool png_write(const std::string& path, const uint32_t* pixels, int width, int height) {
    std::vector<uint8_t> data = png_encode(pixels, width, height);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // The file is closed before ok is looked at, so it is closed after a short write too; a failed
    // close also counts as failure, since buffered bytes may be written only then.
    return std::fclose(file) == 0 && ok;
}
