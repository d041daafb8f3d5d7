// The host's conversion of a frame to ARGB pixels, checked on every palette
// index and every 6-bit component against the widening written out here:
// the top six bits are the component, the low two repeat its top two.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/host.h"

namespace JABWELL_TEST_ID {

TEST(HostPicturePin, EveryIndexAndComponentWidensExactly) {
    std::vector<uint8_t> picture(64000), palette(768);
    std::vector<uint32_t> argb(64000);
    uint32_t x = 0x2545F491u;
    for (int round = 0; round < 4; ++round) {
        // Every component value, with bits 6-7 set in some rounds: they are
        // ignored.
        for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t((i * 7 + round * 13) % 64 | (round & 1) << 6 | (round & 2) << 6);
        for (size_t i = 0; i < picture.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            picture[i] = i < 256 ? uint8_t(i) : uint8_t(x >> 9);
        }
        host_build_argb(picture.data(), palette.data(), argb.data());
        for (size_t i = 0; i < picture.size(); ++i) {
            const uint8_t* e = &palette[3u * picture[i]];
            uint32_t want = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                uint32_t c = e[k] & 0x3Fu;
                want |= (c << 2 | c >> 4) << (16 - 8 * k);
            }
            ASSERT_EQ(argb[i], want) << "pixel " << i << " index " << int(picture[i]) << " round " << round;
        }
    }
}

}  // namespace
