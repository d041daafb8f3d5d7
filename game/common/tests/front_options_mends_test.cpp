// The options file saves whole or not at all: a failed save leaves the old
// file as it was and no temporary file; the game goes on as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/failing_folder.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FrontOptionsMends, Vga);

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

}  // namespace JABWELL_TEST_ID
