// The test pictures' PNG writer: its checksums on known data and the size of
// the smallest picture it writes.
#include <gtest/gtest.h>

#include "testing/png.h"

namespace JABWELL_TEST_ID {

TEST(PngWriter, ChecksumsOfKnownData) {
    const uint8_t text[] = "123456789";
    EXPECT_EQ(png_crc32(text, 9), 0xCBF43926u);
    const uint8_t iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(png_crc32(iend, 4), 0xAE426082u);
    EXPECT_EQ(png_adler32(reinterpret_cast<const uint8_t*>("Wikipedia"), 9), 0x11E60398u);
    uint32_t pixel = 0xFF102030u;
    std::vector<uint8_t> png = png_encode(&pixel, 1, 1);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png.size(), 8u + 25 + (12 + 2 + 5 + 4 + 4) + 12);
}

}  // namespace
