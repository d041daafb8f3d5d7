// A whole-file save whose last close fails has failed: the close's code is
// the answer and no partial file stays; nor does one stay after a refused
// create or a short write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/failing_folder.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SysWholeFileMends, Vga, Ega, Tandy, Cga);

constexpr uint16_t NAME = 0x4000, DATA = 0x5000;  // the test's own places

TYPED_TEST(SysWholeFileMends, AFailedLastCloseFailsTheSave) {
    using P = TypeParam;
    for (bool fails : {false, true}) {
        GameMachine<P> m;
        FailingFolder d;
        d.serve(m);
        d.close_fails = fails;
        m.poke_text(P::dgroup, NAME, "SAVED.DAT");
        m.poke(DATA, 0, {1, 2, 3, 4, 5});
        CallResult r = m.call(P::Rid::sys_save_file2, {NAME, Far{0, DATA}, uint32_t(5)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, fails ? 0x1Du : 0u);
        EXPECT_EQ(d.names(), fails ? std::vector<std::string>{} : std::vector<std::string>{"SAVED.DAT"});
    }
}

// Through the real DOS layer: a refused create and a disk that takes half of
// each write leave no file, and the save answers DOS's code or 1.
TYPED_TEST(SysWholeFileMends, ARefusedCreateOrAShortWriteLeavesNoFile) {
    using P = TypeParam;
    struct Case {
        bool read_only, disk_full;
        uint16_t code;
        const char* why;
    };
    const Case cases[] = {{true, false, 5, "a refused create"}, {false, true, 1, "a short write"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        FailingFolder d;
        d.serve(m);
        d.read_only = c.read_only, d.disk_full = c.disk_full;
        m.poke_text(P::dgroup, NAME, "SAVED.DAT");
        CallResult r = m.call(P::Rid::sys_save_file2, {NAME, Far{0, DATA}, uint32_t(0x4001)});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.code) << c.why;
        EXPECT_EQ(d.names(), std::vector<std::string>{}) << c.why;
    }
}

}  // namespace JABWELL_TEST_ID
