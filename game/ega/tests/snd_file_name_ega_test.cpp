// The EGA program's sound file names: the name builder finds both of its
// backslashes through the run-time library's strrchr (38A2:049E), by far
// calls, and strrchr answers as the standard function does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;
constexpr uint16_t TEXT = 0x6000, NAME = 0x6100, EXT = 0x6140, PREFIX = 0x6150;  // the test's own places

// strrchr (string, character): the last place of the character, its closing
// zero for 0, 0 when it is absent; only the argument's low byte counts.
TEST(EgaStrrchr, FindsTheLastPlaceOfTheCharacter) {
    struct Case {
        const char* text;
        uint16_t c;
        uint16_t want;
    };
    const Case cases[] = {
        {"A\\B\\C", '\\', TEXT + 3}, {"ABC", '\\', 0}, {"", '\\', 0}, {"\\", '\\', TEXT},
        {"AB", 0, TEXT + 2},         {"A\\B", 0x125C, TEXT + 1},
    };
    for (const Case& c : cases) {
        M m;
        m.poke_text(Ega::dgroup, TEXT, c.text);
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        CallResult r = m.call(Rid::rtl_strrchr, {TEXT, c.c});
        ASSERT_TRUE(r.returned) << c.text;
        EXPECT_EQ(r.regs.AX, c.want) << c.text;
        EXPECT_EQ(r.regs.SI, 0x5151);
        EXPECT_EQ(r.regs.DI, 0xD1D1);
    }
}

// The builder asks strrchr for the buffer's last backslash and then the
// name's, each with the character 5Ch, and builds from its answers.
TEST(EgaStrrchr, TheFileNameBuilderCallsItForTheBufferThenTheName) {
    M m;
    m.poke_text(Ega::dgroup, Ega::ds::snd_ext_separator, ".");
    m.poke_text(Ega::dgroup, EXT, "EXT");
    m.poke_text(Ega::dgroup, PREFIX, "XY");
    m.poke_text(Ega::dgroup, NAME, "DIR\\BASE");
    std::vector<std::vector<uint16_t>> calls;
    Fake& strrchr = m.fake(Rid::rtl_strrchr);
    strrchr.action = [&] {
        const uint16_t s = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        const uint16_t c = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        calls.push_back({s, c});
        uint16_t found = 0;
        for (uint16_t at = s; cpu_read_byte(cpu_regs.DS, at) != 0; at++)
            if (cpu_read_byte(cpu_regs.DS, at) == c) found = at;
        cpu_regs.AX = found;
    };
    CallResult r = m.call(Rid::snd_build_file_name, {NAME, EXT, PREFIX});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(calls, (std::vector<std::vector<uint16_t>>{{Ega::ds::snd_name_buffer, 0x5C}, {NAME, 0x5C}}));
    EXPECT_EQ(r.regs.AX, Ega::ds::snd_name_buffer);
    EXPECT_EQ(m.text(Ega::dgroup, Ega::ds::snd_name_buffer), "DIR\\XYBASE.EXT");
}

}  // namespace JABWELL_TEST_ID
