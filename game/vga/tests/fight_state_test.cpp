// The fight state's ranges as the description lists them: the cosmetic
// camera copies and compares exactly these, in this order.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/vga/fight_state.h"

namespace JABWELL_TEST_ID {

TEST(FightState, RangesAreTheFifteenOfTheDescription) {
    const std::vector<std::pair<uint16_t, uint16_t>> want = {
        {0xBA12, 244}, {0xBB06, 244}, {0xA488, 116}, {0xA4FC, 116}, {0x8472, 4},  {0x89F6, 8},
        {0x8A40, 2},   {0x8CC8, 16},  {0x8E3E, 8},   {0x9302, 2},   {0xAEC0, 2},  {0xB130, 16},
        {0xCC58, 4},   {0xCF02, 50},  {0xCF48, 26},
    };
    std::vector<std::pair<uint16_t, uint16_t>> got;
    for (const DataRange& r : Vga::ds::fight_state) got.push_back({r.offset, r.bytes});
    EXPECT_EQ(got, want);
}

}  // namespace
