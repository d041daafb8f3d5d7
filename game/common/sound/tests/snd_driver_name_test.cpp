// The driver's file name as the command line gives it: whatever the word
// (the longest the front end lets through, a path up and out of the game
// folder, a drive and folder, the root), the name the sound interface builds
// stays inside its 128-byte buffer, the DOS layer opens nothing outside the
// game folder under it, and a driver that cannot be read ends in the game's
// own stop with the driver message and the built name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SndDriverName, Vga, Ega, Cga, Tandy);

constexpr uint16_t DRIVER_NAME = 0x0100;  // the test's own place

TYPED_TEST(SndDriverName, ABuiltNameStaysInItsBufferAndTheGameFolder) {
    using P = TypeParam;
    DosFolder folder;
    // A driver file beside the game folder, where a name leading out of it would find one.
    const std::filesystem::path outside = std::filesystem::path(folder.path).parent_path() / "JWOUT.DRV";
    std::ofstream(outside).put('x');
    folder.put("INSIDE.DRV", {0xCB});
    const char* words[] = {"ABCDEFGHIJKLMNO", "..\\JWOUT.DRV", "..\\..\\JWOUT", "C:\\TEMP\\..\\..\\JWOUT.DRV",
                           "\\JWOUT.DRV", "INSIDE.DRV"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        GameMachine<P> m;
        folder.serve(m);
        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        Fake& fatal = m.fake(P::Rid::sys_fatal_error);
        fatal.action = [] { cpu_exit_program(3); };
        // The read opens the built name through the DOS layer; it loads nothing here.
        static bool opened;
        opened = false;
        Fake& read = m.fake(P::Rid::res_load_raw2);
        read.action = [&read] {
            const uint16_t name = read.calls.back().args[0];
            const RegisterBlock keep = cpu_regs;
            cpu_regs.AX = 0x3D00, cpu_regs.DX = name;
            DosFolder::serve_int21();
            if (!cpu_regs.CF) {
                opened = true;
                cpu_regs.BX = cpu_regs.AX, cpu_regs.AX = 0x3E00;
                DosFolder::serve_int21();
            }
            cpu_regs = keep;
            cpu_regs.AX = 0, cpu_regs.DX = 0;
        };
        m.poke_text(P::dgroup, P::ds::snd_driver_ext, "DRV");
        m.poke_text(P::dgroup, P::ds::snd_ext_separator, ".");
        m.poke_text(P::dgroup, P::ds::snd_driver_prefix, "");
        m.poke_text(P::dgroup, DRIVER_NAME, word);
        m.poke(P::dgroup, uint16_t(P::ds::snd_name_buffer + 128), {0xA5});
        m.set_ds_word(P::ds::snd_files_required, 1);

        CallResult r = m.call(P::Rid::snd_load_driver, {DRIVER_NAME, 0, 0});
        EXPECT_TRUE(r.exited) << "the game's stop";
        ASSERT_EQ(read.count(), 1u);
        const uint16_t built = read.arg(0, 0);
        EXPECT_EQ(built, P::ds::snd_name_buffer);
        const std::string name = m.text(P::dgroup, built);
        EXPECT_LT(name.size(), 128u) << name;
        EXPECT_EQ(opened, std::string(word) == "INSIDE.DRV") << name;
        ASSERT_EQ(fatal.count(), 1u);
        EXPECT_EQ(fatal.arg(0, 0), P::ds::snd_driver_error_msg);
        EXPECT_EQ(fatal.arg(0, 1), built);
    }
    std::filesystem::remove(outside);
}

// The search for the name's last separator tests positions n down to 1 and
// jumps back, a poll point, only while another position follows: a name
// without one polls there as often as one whose separator is at position 1,
// the last tested, the rest of the load being the same for both.
TYPED_TEST(SndDriverName, TheSeparatorSearchPollsOnlyWhenItJumpsBack) {
    using P = TypeParam;
    auto polls = [](const char* word) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        Fake& read = m.fake(P::Rid::res_load_raw2);
        read.action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
        m.poke_text(P::dgroup, P::ds::snd_driver_ext, "DRV");
        m.poke_text(P::dgroup, P::ds::snd_ext_separator, ".");
        m.poke_text(P::dgroup, P::ds::snd_driver_prefix, "");
        m.poke_text(P::dgroup, DRIVER_NAME, word);
        m.set_ds_word(P::ds::snd_files_required, 0);
        PollTrail trail(m.traces);
        CallResult r = m.call(P::Rid::snd_load_driver, {DRIVER_NAME, 0, 0});
        EXPECT_TRUE(r.returned) << word;
        EXPECT_EQ(read.count(), 1u) << word;
        return trail.polls.size();
    };
    EXPECT_EQ(polls("XAB"), polls("X:B"));
}

}  // namespace JABWELL_TEST_ID
