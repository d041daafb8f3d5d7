// The options file saves whole or not at all: a failed save leaves the old
// file as it was and no temporary file; the game goes on as before. Read
// back, a word the options screen cannot set is taken as the nearest it can:
// rounds and round length to the near end of their steps as signed words,
// the two toggles to the setting the game reads the word as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/failing_folder.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FrontOptionsMends, Vga, Ega, Cga, Tandy);

TYPED_TEST(FrontOptionsMends, AFailedOptionsSaveLeavesTheOldFileWhole) {
    using P = TypeParam;
    using Bytes = std::vector<uint8_t>;
    const Bytes old_file = {1, 0, 2, 0, 3, 0, 4, 0};
    for (int how = 0; how < 4; how++) {  // works, read-only, disk full, the close fails
        SCOPED_TRACE(how);
        GameMachine<P> m;
        FailingFolder d;
        d.serve(m);
        d.f.put("OPTIONS.CFG", old_file);
        d.read_only = how == 1, d.disk_full = how == 2, d.close_fails = how == 3;
        m.poke_text(P::dgroup, P::ds::options_file_name, "OPTIONS.CFG");
        m.fake(P::Rid::mem_alloc).action = [] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_free);
        m.set_ds_word(P::ds::option_weight_units, 1);
        m.set_ds_word(P::ds::option_rounds, 9);
        m.set_ds_word(P::ds::option_round_length, 2);
        m.set_ds_word(P::ds::option_fight, 0);
        ASSERT_TRUE(m.call(P::Rid::front_save_options_file).returned);
        EXPECT_EQ(d.names(), std::vector<std::string>{"OPTIONS.CFG"});
        EXPECT_EQ(d.f.get("OPTIONS.CFG"), (how == 0 ? Bytes{1, 0, 9, 0, 2, 0, 0, 0} : old_file));
    }
}

TYPED_TEST(FrontOptionsMends, WordsOutsideTheScreensRangesAreReadAsTheNearest) {
    using P = TypeParam;
    using W = std::vector<uint16_t>;
    struct Case {
        W file, read;  // units, rounds, length, fight
        const char* why;
    };
    const Case cases[] = {
        {{0, 10, 3, 1}, {0, 10, 3, 1}, "the defaults"},
        {{1, 3, 1, 0}, {1, 3, 1, 0}, "each word at its low end"},
        {{1, 15, 3, 1}, {1, 15, 3, 1}, "each word at its high end"},
        {{0, 2, 0, 0}, {0, 3, 1, 0}, "rounds and length one below"},
        {{2, 16, 4, 2}, {0, 15, 3, 1}, "each word one above: units 2 is imperial, fight 2 on"},
        {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0, 3, 1, 1}, "all -1: the fight option stays on"},
        {{0x8000, 0x8000, 0x8000, 0x8000}, {0, 3, 1, 1}, "the most negative words"},
        {{0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}, {0, 15, 3, 1}, "the largest words"},
        {{0x0101, 0, 0x0100, 0x0100}, {0, 3, 3, 1}, "high bytes count: units 101h is not metric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        for (uint16_t i = 0; i < 4; i++) m.poke_word(0x6000, uint16_t(2 * i), c.file[i]);
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_free);
        Fake& flags = m.fake(P::Rid::fight_set_option_flags);
        ASSERT_TRUE(m.call(P::Rid::front_load_options_file).returned);
        EXPECT_EQ((W{m.ds_word(P::ds::option_weight_units), m.ds_word(P::ds::option_rounds),
                     m.ds_word(P::ds::option_round_length), m.ds_word(P::ds::option_fight)}),
                  c.read);
        EXPECT_EQ(m.ds_word(P::ds::rounds_per_bout), c.read[1]);
        EXPECT_EQ(m.ds_dword(P::ds::round_time_limit), 60000u * c.read[2]);
        ASSERT_EQ(flags.count(), 1u);
        EXPECT_EQ(flags.arg(0, 0), c.read[3]);
    }
}

}  // namespace JABWELL_TEST_ID
