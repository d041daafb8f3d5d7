// The key scripts' parser reads what JABWELL_KEYS takes and stops at the
// first entry it cannot read, so a typo in a script shows as missing keys.
#include <gtest/gtest.h>

#include "testing/synth_keys.h"

namespace JABWELL_TEST_ID {

TEST(SynthKeys, ScriptsParseAsTheFrontEndReadsThem) {
    struct Case {
        const char* script;
        std::vector<SynthKey> keys;
    };
    const Case cases[] = {
        {"", {}},
        {"1:1E,2:1e:0,3:11D,3:11D:0", {{1, 0x1E, true}, {2, 0x1E, false}, {3, 0x11D, true}, {3, 0x11D, false}}},
        {"5:39:1", {{5, 0x39, true}}},
        {"5:39,x:1C,7:1C", {{5, 0x39, true}}},  // a frame that is no number
        {"5:39,6:", {{5, 0x39, true}}},         // a code missing
        {"5:39;6:1C", {{5, 0x39, true}}},       // not a comma
    };
    for (const Case& c : cases) {
        std::vector<SynthKey> got = synth_parse_keys(c.script);
        ASSERT_EQ(got.size(), c.keys.size()) << c.script;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].frame, c.keys[i].frame) << c.script << " #" << i;
            EXPECT_EQ(got[i].code, c.keys[i].code) << c.script << " #" << i;
            EXPECT_EQ(got[i].down, c.keys[i].down) << c.script << " #" << i;
        }
    }
    EXPECT_EQ(synth_parse_keys(SYNTH_KEYS_QUIT).size(), 8u);
}

}  // namespace
