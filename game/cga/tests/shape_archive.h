// Archives as the CGA program's shape file loader reads them: the size, the
// count, 4-character names, offsets from the data area's start, then each
// entry's 16-byte header (width, height, x at +8, y at +10, bytes +12 to
// +15) and its body.
#pragma once

#include <cstdint>
#include <vector>

namespace cga_test {

struct ArchiveEntry {
    const char* name;
    uint16_t w, h, x, y;
    uint8_t b12_15[4];
    std::vector<uint8_t> body;
};

inline std::vector<uint8_t> archive(const std::vector<ArchiveEntry>& entries) {
    const size_t n = entries.size();
    std::vector<uint8_t> a(6 + 8 * n, 0);
    a[4] = uint8_t(n), a[5] = uint8_t(n >> 8);
    uint32_t at = 0;
    for (size_t i = 0; i < n; i++) {
        for (int k = 0; k < 4; k++) a[6 + 4 * i + size_t(k)] = uint8_t(entries[i].name[k]);
        for (int k = 0; k < 4; k++) a[6 + 4 * n + 4 * i + size_t(k)] = uint8_t(at >> (8 * k));
        at += 16 + uint32_t(entries[i].body.size());
    }
    for (const ArchiveEntry& e : entries) {
        const uint16_t words[6] = {e.w, e.h, 0x1357, 0x2468, e.x, e.y};
        for (uint16_t w : words) a.insert(a.end(), {uint8_t(w), uint8_t(w >> 8)});
        a.insert(a.end(), e.b12_15, e.b12_15 + 4);
        a.insert(a.end(), e.body.begin(), e.body.end());
    }
    const uint32_t total = uint32_t(a.size());
    for (int k = 0; k < 4; k++) a[size_t(k)] = uint8_t(total >> (8 * k));
    return a;
}

}  // namespace cga_test
