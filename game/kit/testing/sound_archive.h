// A sound archive as the sound files hold them, built for the tests: the
// entry count at +4, the names, their 32-bit offsets, then the data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline std::vector<uint8_t> sound_archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> out(4, 0);
    uint16_t n = uint16_t(entries.size());
    out.push_back(uint8_t(n)), out.push_back(uint8_t(n >> 8));
    for (auto& e : entries) out.insert(out.end(), e.first.begin(), e.first.end());
    uint32_t at = 0;
    for (auto& e : entries) {
        for (int k = 0; k < 4; k++) out.push_back(uint8_t(at >> (8 * k)));
        at += uint32_t(e.second.size());
    }
    for (auto& e : entries) out.insert(out.end(), e.second.begin(), e.second.end());
    return out;
}
