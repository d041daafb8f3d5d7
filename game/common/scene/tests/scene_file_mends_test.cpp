// The scene file saves whole or not at all: a save that fails leaves the
// old file as it was and no temporary file, then stops the game as the
// plain save does; one that succeeds replaces it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/failing_folder.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SceneFileMends, Vga, Ega, Cga, Tandy);

constexpr uint16_t NAME = 0x4000;  // the test's own place

TYPED_TEST(SceneFileMends, AFailedSceneSaveLeavesTheOldFileWhole) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::sys_save_file2);
    using Bytes = std::vector<uint8_t>;
    const Bytes old_file(240, 0xAB);
    for (int how = 0; how < 4; how++) {  // works, read-only, disk full, the close fails
        SCOPED_TRACE(how);
        GameMachine<P> m;
        FailingFolder d;
        d.serve(m);
        d.f.put("RING.S", old_file);
        d.read_only = how == 1, d.disk_full = how == 2, d.close_fails = how == 3;
        CallLog log;
        watch(m, log, P::Rid::cam_store_view, "n");
        watch(m, log, P::Rid::sys_fatal_error, "ww");
        m.poke_text(P::dgroup, NAME, "RING.S");
        m.set_ds_word(P::ds::camera_mode, 0x1234);
        CallResult r = m.call(P::Rid::scene_save_file, {NAME});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(d.names(), std::vector<std::string>{"RING.S"});
        const Bytes now = d.f.get("RING.S");
        if (how == 0) {
            EXPECT_NE(now, old_file);
            EXPECT_EQ(now.size(), 240u);
            EXPECT_TRUE(log.names() == std::vector<std::string>{"cam_store_view"});
        } else {
            EXPECT_EQ(now, old_file);
            char want[40];
            std::snprintf(want, sizeof want, "sys_fatal_error(%04X,%04X)", P::ds::msg_save_failed, NAME);
            EXPECT_EQ(log.count(want), 1u);
        }
    }
}

}  // namespace JABWELL_TEST_ID
