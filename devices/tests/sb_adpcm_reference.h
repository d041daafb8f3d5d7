// The Sound Blaster DSP's ADPCM decoding written apart from the model, for
// the tests that check what the card plays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sb_test {

// The DSP's ADPCM as a table-driven decoder of its own: the output moves by
// DELTA[step][magnitude] with the sign bit's sign, clamped to 0-255; the step
// rises on the magnitudes marked in RAISE and falls on magnitude 0.
struct TestAdpcm {
    std::vector<int> widths;                  // bits of each code in a byte, top first
    std::vector<std::vector<int>> delta;      // [step][magnitude]
    std::vector<bool> raise;                  // [magnitude]

    std::vector<uint8_t> decode(const uint8_t* data, size_t n, bool reference, int* level, int* step) const {
        std::vector<uint8_t> out;
        size_t i = 0;
        if (reference) {
            *level = data[0];
            *step = 0;
            out.push_back(data[0]);
            i = 1;
        }
        const int code_bits = widths[0];
        for (; i < n; ++i) {
            int shift = 8;
            for (int w : widths) {
                shift -= w;
                int code = ((data[i] >> shift) & ((1 << w) - 1)) << (code_bits - w);
                int magnitude = code & ((1 << (code_bits - 1)) - 1);
                int d = delta[size_t(*step)][size_t(magnitude)];
                *level = std::clamp(*level + ((code >> (code_bits - 1)) ? -d : d), 0, 255);
                if (raise[size_t(magnitude)]) *step = std::min(*step + 1, int(delta.size()) - 1);
                else if (magnitude == 0) *step = std::max(*step - 1, 0);
                out.push_back(uint8_t(*level));
            }
        }
        return out;
    }
};

inline const TestAdpcm ADPCM4{{4, 4},
                       {{0, 1, 2, 3, 4, 5, 6, 7}, {1, 3, 5, 7, 9, 11, 13, 15},
                        {2, 6, 10, 14, 18, 22, 26, 30}, {4, 12, 20, 28, 36, 44, 52, 60}},
                       {false, false, false, false, false, true, true, true}};
inline const TestAdpcm ADPCM26{{3, 3, 2},
                        {{0, 1, 2, 3}, {1, 3, 5, 7}, {2, 6, 10, 14}, {4, 12, 20, 28}, {8, 24, 40, 56}},
                        {false, false, false, true}};
inline const TestAdpcm ADPCM2{{2, 2, 2, 2}, {{0, 1}, {1, 3}, {2, 6}, {4, 12}, {8, 24}, {16, 48}}, {false, true}};

}  // namespace sb_test
