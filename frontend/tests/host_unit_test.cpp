// The host's decisions that need no window: switch parsing, the key map,
// mixing, volume and pacing, the start-up's folders, tail and epoch, the
// widening of the palette, and the disk a prompt asks for a file on.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/disk_image.h"
#include "dos/dos_files.h"
#include "dos/dos_fills.h"
#include "frontend/host.h"
#include "frontend/host_disks.h"
#include "frontend/host_blame.h"
#include "frontend/host_keys.h"
#include "frontend/host_startup.h"
#include "frontend/host_switches.h"
#include "frontend/menu/menu.h"
#include "frontend/menu/menu_items.h"
#include "frontend/settings.h"
#include "frontend/tests/test_env.h"
#include "frontend/tests/test_folder.h"
#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/tests/folder_swap.h"
#include "system/program_table.h"

namespace fs = std::filesystem;

namespace JABWELL_TEST_ID {

TEST(HostSwitches, KeysTapsAndShotsAreReadWhole) {
    std::vector<HostKeyScript> keys;
    std::string bad = "left over";
    ASSERT_TRUE(host_parse_keys("5:1e, 6:1E:0,7:148:1,8:1ff\n", &keys, &bad));  // blanks around entries are none of them
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].frame, 5u);
    EXPECT_EQ(keys[0].code, 0x1Eu);
    EXPECT_TRUE(keys[0].down);
    EXPECT_FALSE(keys[1].down);
    EXPECT_EQ(keys[2].code, 0x148u);
    EXPECT_TRUE(keys[2].down);
    EXPECT_EQ(keys[3].code, 0x1FFu);
    EXPECT_EQ(bad, "");

    std::vector<HostTapScript> taps;
    ASSERT_TRUE(host_parse_taps("3:41,10:228", &taps, &bad));
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[1].frame, 10u);
    EXPECT_EQ(taps[1].scancode, 228);

    std::vector<uint64_t> shots;
    ASSERT_TRUE(host_parse_shots("1, 2,,3  40", &shots, &bad));
    EXPECT_EQ(shots, (std::vector<uint64_t>{1, 2, 3, 40}));
}

// A malformed entry refuses the whole value and is named; an empty value,
// or one of separators alone, names none.
TEST(HostSwitches, AMalformedEntryIsNamed) {
    const struct Case {
        const char* form;
        const char* text;
        const char* bad;
    } cases[] = {
        {"keys", "zzz", "zzz"},
        {"keys", "5:1E,10:ZZ", "10:ZZ"},
        {"keys", "1O:1E", "1O:1E"},            // the letter O for a zero
        {"keys", "10;1C", "10;1C"},            // a good code behind the wrong separator
        {"keys", "10:1C;1", "10:1C;1"},
        {"keys", "10:1E:O", "10:1E:O"},
        {"keys", "10:1E:2", "10:1E:2"},        // a press is 1, a release 0
        {"keys", "10:0", "10:0"},              // no key
        {"keys", "10:200", "10:200"},          // past the extended keys
        {"keys", "3:1C,4", "4"},
        {"keys", "3:1C,", ""},
        {"keys", "3:1C,,4:1C", ""},
        {"keys", "99999999999999999999:1", "99999999999999999999:1"},  // past 64 bits
        {"keys", "", ""},
        {"taps", "3:41,11:", "11:"},
        {"taps", "3:0", "3:0"},
        {"taps", "3;41", "3;41"},
        {"taps", "3:512", "3:512"},
        {"taps", "3:4x", "3:4x"},
        {"taps", "", ""},
        {"shots", "100;200", "100;200"},
        {"shots", "abc", "abc"},
        {"shots", "-3", "-3"},
        {"shots", "1 2x", "2x"},
        {"shots", " , ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " \"" + c.text + "\"");
        std::string bad = "left over";
        std::vector<HostKeyScript> keys;
        std::vector<HostTapScript> taps;
        std::vector<uint64_t> shots;
        const std::string form = c.form;
        const bool taken = form == "keys"   ? host_parse_keys(c.text, &keys, &bad)
                           : form == "taps" ? host_parse_taps(c.text, &taps, &bad)
                                            : host_parse_shots(c.text, &shots, &bad);
        EXPECT_FALSE(taken);
        EXPECT_EQ(bad, c.bad);
    }
}

TEST(HostSwitches, CheatsAreKnownNamesOrNothingIsSet) {
    CheatFlags flags{};
    std::string bad;
    ASSERT_TRUE(host_parse_cheats("invulnerable,,untouchable", &flags, &bad));
    EXPECT_EQ(flags.invulnerable, 1u);
    EXPECT_EQ(flags.untouchable, 1u);
    EXPECT_EQ(flags.inexhaustible + flags.one_blow_kills, 0u);

    for (const char* text : {"one_blow_kills fast", "Invulnerable", ""}) {
        SCOPED_TRACE(text);
        flags = CheatFlags{};
        EXPECT_FALSE(host_parse_cheats(text, &flags, &bad));
        EXPECT_EQ(flags.invulnerable + flags.untouchable + flags.inexhaustible + flags.one_blow_kills, 0u);
    }
    EXPECT_EQ(bad, "");
    EXPECT_FALSE(host_parse_cheats("one_blow_kills fast", &flags, &bad));
    EXPECT_EQ(bad, "fast");

    EXPECT_TRUE(host_parse_trace_range("0-20"));
    EXPECT_TRUE(host_parse_trace_range("7-7"));
    for (const char* text : {"20-0", "0-", "-20", "0:20", "0-20x", "", "a-b"}) EXPECT_FALSE(host_parse_trace_range(text)) << text;
}

TEST(HostSwitches, FramesCyclesEpochAndProgramFromTheEnvironment) {
    test_setenv("JABWELL_FRAMES", "0");
    test_setenv("JABWELL_CYCLES", "1000000");
    test_setenv("JABWELL_EPOCH", "4102444799");  // the last second of 2099
    test_setenv("JABWELL_PROGRAM", "zqkTdy.exe");
    EXPECT_EQ(host_read_switches(), "");
    EXPECT_EQ(host_switches.frames, 0);
    EXPECT_EQ(host_switches.cycles_per_ms, 1000000u);
    EXPECT_TRUE(host_switches.has_epoch);
    EXPECT_EQ(host_switches.epoch, 4102444799);
    EXPECT_STREQ(host_switches.program, "zqkTdy.exe");
    test_setenv("JABWELL_EPOCH", "0");  // the first second
    EXPECT_EQ(host_read_switches(), "");
    EXPECT_EQ(host_switches.epoch, 0);
    for (const char* name : {"JABWELL_FRAMES", "JABWELL_CYCLES", "JABWELL_EPOCH", "JABWELL_PROGRAM"})
        test_unsetenv(name);
    EXPECT_EQ(host_read_switches(), "");
    EXPECT_EQ(host_switches.frames, -1);  // never stops
    EXPECT_EQ(host_switches.cycles_per_ms, 22000u);
    EXPECT_FALSE(host_switches.has_epoch);
    EXPECT_EQ(host_switches.program, nullptr);  // the settings' card
}

// A value a switch cannot use is refused, in one line naming the switch,
// the value and what the switch takes (an empty value, which Windows cannot
// hold, in the process tests).
TEST(HostSwitches, UnusableValuesAreRefusedByName) {
    const std::string programs = "ZQKMCGA.EXE, ZQKEGA.EXE, ZQKCGA.EXE or ZQKTDY.EXE (one of the game's programs)";
    const std::string epoch = "a whole number of seconds since 1970, 0 to 4102444799 (the end of 2099)";
    const std::string dos_debug = "1 (the file calls and console output) or 2 (every int 21h call too)";
    const struct Case {
        const char* name;
        const char* value;
        std::string takes;
    } cases[] = {
        {"JABWELL_PROGRAM", "NOPE.EXE", programs},
        {"JABWELL_PROGRAM", "ZQKEGA", programs},
        {"JABWELL_FRAMES", "abc", "a frame number, 0 to 9223372036854775807"},
        {"JABWELL_FRAMES", "-5", "a frame number, 0 to 9223372036854775807"},
        {"JABWELL_FRAMES", "9223372036854775808", "a frame number, 0 to 9223372036854775807"},
        {"JABWELL_CYCLES", "2000000", "the emulated cycles a millisecond, 1 to 1000000"},
        {"JABWELL_CYCLES", "0", "the emulated cycles a millisecond, 1 to 1000000"},
        {"JABWELL_EPOCH", "yesterday", epoch},
        {"JABWELL_EPOCH", "-5", epoch},
        {"JABWELL_EPOCH", "-1", epoch},          // a second before the first
        {"JABWELL_EPOCH", "4102444800", epoch},  // and after the last
        {"DOS_DEBUG", "abc", dos_debug},
        {"DOS_DEBUG", "3", dos_debug},
        {"DOS_DEBUG", "12", dos_debug},  // a good digit, then more
        {"DOS_DEBUG", "2x", dos_debug},
        {"DOS_DEBUG", "1 ", dos_debug},
        {"JABWELL_FAST", "0", "1 (unset, the frames are paced and the settings read)"},
        {"JABWELL_FAST", "false", "1 (unset, the frames are paced and the settings read)"},
        {"JABWELL_SHOTS", "100;200", "frame numbers by commas or blanks"},
        {"JABWELL_REPLAY_TRACE", "20-10", "FROM-TO: two step numbers, FROM at most TO"},
    };
    for (const Case& c : cases) {
        test_setenv(c.name, c.value);
        EXPECT_EQ(host_read_switches(), std::string(c.name) + "=\"" + c.value + "\" cannot be used: it takes " + c.takes);
        test_unsetenv(c.name);
    }
    for (const char* level : {"1", "2"}) {  // the two that are taken
        test_setenv("DOS_DEBUG", level);
        EXPECT_EQ(host_read_switches(), "") << level;
    }
    test_unsetenv("DOS_DEBUG");
    test_setenv("JABWELL_PROGRAM", "\x1b[2J");  // echoed safely
    EXPECT_EQ(host_read_switches(), "JABWELL_PROGRAM=\"?[2J\" cannot be used: it takes " + programs);
    test_unsetenv("JABWELL_PROGRAM");
    EXPECT_EQ(host_read_switches(), "");
}

TEST(HostKeys, MapAsThePcKeyboard) {
    struct Case {
        int32_t sdl;
        int code;  // -1: ignored
        bool ext;
    } cases[] = {
        {4, 0x1E, false},   {29, 0x2C, false},  {30, 0x02, false},  {39, 0x0B, false},  {40, 0x1C, false},
        {41, 0x01, false},  {53, 0x29, false},  {57, 0x3A, false},  {58, 0x3B, false},  {62, 0x3F, false},
        {67, 0x44, false},  {73, 0x52, true},   {78, 0x51, true},   {82, 0x48, true},   {85, 0x37, false},
        {88, 0x1C, true},   {89, 0x4F, false},  {95, 0x47, false},  {98, 0x52, false},  {99, 0x53, false},
        {224, 0x1D, false}, {228, 0x1D, true},  {229, 0x36, false}, {230, 0x38, true},  {50, -1, false},
        {68, -1, false},    {69, -1, false},    {70, -1, false},    {71, -1, false},    {72, -1, false},
        {83, -1, false},    {84, -1, false},    {227, -1, false},   {300, -1, false},   {-1, -1, false},
    };
    for (const Case& c : cases) {
        uint8_t code = 0;
        bool ext = false;
        bool mapped = host_map_key(c.sdl, &code, &ext);
        EXPECT_EQ(mapped, c.code >= 0) << c.sdl;
        if (mapped) {
            EXPECT_EQ(code, c.code) << c.sdl;
            EXPECT_EQ(ext, c.ext) << c.sdl;
        }
    }
}

TEST(HostMix, StereoAverageClampAndVolume) {
    int16_t mono[4] = {0, 0, 32000, -32000};
    const int16_t stereo[8] = {1, 2, -1, -2, 8000, 8000, -8000, -8000};
    host_mix_stereo(mono, stereo, 4);
    EXPECT_EQ(mono[0], 1);  // 3 / 2 toward zero
    EXPECT_EQ(mono[1], -1);
    EXPECT_EQ(mono[2], 32767);
    EXPECT_EQ(mono[3], -32768);

    int16_t s[3] = {-100, 100, 32767};
    host_apply_volume(s, 3, 15);
    EXPECT_EQ(s[0], -100);
    host_apply_volume(s, 3, 7);
    EXPECT_EQ(s[0], -46);
    EXPECT_EQ(s[1], 46);
    EXPECT_EQ(s[2], 15291);
    host_apply_volume(s, 3, 0);
    EXPECT_EQ(s[0] | s[1] | s[2], 0);
}

TEST(HostPacing, SleepsToTheScheduleAndRestartsAfterAStall) {
    HostPacing p{14268, 1000000, 0};
    EXPECT_EQ(host_pace_frame(&p, 10, 1000000), 142);
    EXPECT_EQ(host_pace_frame(&p, 10, 1000000 + 142680 - 999), 0);  // within a millisecond
    // Three seconds late: no sleep, and the next frame is one period from now.
    int64_t now = 1000000 + 142680 + 3000000;
    EXPECT_EQ(host_pace_frame(&p, 10, now), 0);
    EXPECT_EQ(host_pace_frame(&p, 11, now), 14);
    // Menu time pushes the schedule back.
    p.menu_us = 500000;
    EXPECT_EQ(host_pace_frame(&p, 11, now), 514);
    // Exactly 200 ms late keeps the schedule; a microsecond more restarts it.
    for (int64_t late : {200000, 200001}) {
        HostPacing q{14268, 1000000, 0};
        int64_t due = 1000000 + 10 * 14268;
        EXPECT_EQ(host_pace_frame(&q, 10, due + late), 0);
        EXPECT_EQ(q.base_us, late == 200000 ? 1000000 : 1000000 + late) << "late by " << late;
    }

    int64_t clock = 0;
    EXPECT_EQ(host_pace_menu(&clock, 0), 14);
    EXPECT_EQ(clock, 14285);
    EXPECT_EQ(host_pace_menu(&clock, 50000), 0);  // late but within 100 ms: keeps its step
    EXPECT_EQ(clock, 28570);
    EXPECT_EQ(host_pace_menu(&clock, 200000), 0);
    EXPECT_EQ(clock, 200000);

    EXPECT_EQ(host_counter_us(35000000, 10000000), 3500000);
    EXPECT_EQ(host_counter_us(UINT64_MAX, 1000000000), int64_t(UINT64_MAX / 1000000000 * 1000000 + 709551));
}

// A display the test controls: a present returns at its next refresh (a
// multiple of its period), and at most one present a refresh; a sleep moves
// time on by its milliseconds, and the game spends 2 ms emulating each frame.
struct TestDisplay {
    static inline int64_t now = 0, period = 0, presents = 0, shown_at = -1;
    static int64_t now_us() { return now; }
    static void present() {
        if (period) {
            now = std::max((now + period - 1) / period * period, shown_at + period);
            shown_at = now;
        }
        ++presents;
    }
    static void sleep_ms(int64_t ms) { now += ms * 1000; }
};

// Whatever the display's rate, 4200 game frames take their own time (within
// one frame), and the display shows as many of them as it can.
TEST(HostPacing, ADisplaySlowerThanTheGameHoldsNothingBack) {
    struct Case {
        const char* name;
        int64_t frame_us;     // the game's period
        int64_t refresh_us;   // the display's real period
        int64_t reported_us;  // the period the pacing is told (0: no vsync; -1: vsync, no rate reported)
        int64_t least_presents;
    } cases[] = {
        {"60 Hz display, 70 Hz game", 14268, 16667, 16666, 3400},
        {"59.94 Hz display reported as 60", 14268, 16683, 16666, 3400},
        {"50 Hz display", 14268, 20000, 20000, 2800},
        {"144 Hz display", 14268, 6944, 6944, 4200},
        {"60 Hz display, 60 Hz game", 16689, 16667, 16666, 4000},
        {"no vsync", 16689, 0, 0, 4200},
        {"60 Hz display reporting no rate, 70 Hz game", 14268, 16667, -1, 3400},
        {"59.94 Hz display reporting no rate, 70 Hz game", 14268, 16683, -1, 3400},
        {"144 Hz display reporting no rate", 14268, 6944, -1, 4200},
        {"60 Hz display reporting no rate, 60 Hz game", 16689, 16667, -1, 4000},
        {"vsync asked, no rate, a present that does not wait", 14268, 0, -1, 4200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDisplay::now = 0;
        TestDisplay::period = c.refresh_us;
        TestDisplay::presents = 0;
        TestDisplay::shown_at = -1;
        HostPacing pacing{c.frame_us, 0, 0};
        HostDisplay display{std::max<int64_t>(c.reported_us, 0), -1};
        display.measuring = c.reported_us < 0;
        const HostFrameClock clock{TestDisplay::now_us, TestDisplay::present, TestDisplay::sleep_ms};
        int64_t longest_unshown = 0, last_shown = 0;
        for (uint64_t n = 1; n <= 4200; ++n) {
            TestDisplay::now += 2000;
            int64_t before = TestDisplay::presents;
            host_present_and_pace(&pacing, &display, n, clock);
            if (TestDisplay::presents != before) last_shown = TestDisplay::now;
            longest_unshown = std::max(longest_unshown, TestDisplay::now - last_shown);
        }
        EXPECT_NEAR(double(TestDisplay::now), 4200.0 * double(c.frame_us), double(c.frame_us));
        EXPECT_GE(TestDisplay::presents, c.least_presents);
        EXPECT_LE(longest_unshown, 2 * c.frame_us + 1000);  // never two frames in a row unshown
        if (c.reported_us < 0) {
            EXPECT_FALSE(display.measuring);
            EXPECT_EQ(display.refresh_us, c.refresh_us ? c.refresh_us : 0);  // what it measured
        }
    }

    // However late the game is, it is shown ten or more times a second.
    HostDisplay display{16666, 0};
    EXPECT_FALSE(host_present_fits(display, 20000, 10000));
    EXPECT_TRUE(host_present_fits(display, HOST_PRESENT_AT_LEAST_US, 10000));
    EXPECT_TRUE(host_present_fits(HostDisplay{16666, -1}, 20000, 10000));  // the first frame
}

// The period measured from presents that come unevenly is the middle gap of
// the eight, not the quickest, the slowest or their mean; a middle gap
// shorter than a wait says the present does not wait, at 500 us exactly it does.
TEST(HostPacing, TheMeasuredPeriodIsTheMiddleGap) {
    struct Case {
        const char* name;
        int64_t gaps[HOST_PRESENTS_MEASURED];
        int64_t refresh_us;
    } cases[] = {
        {"even", {16667, 16667, 16667, 16667, 16667, 16667, 16667, 16667}, 16667},
        {"uneven", {16667, 2000, 16700, 33334, 16650, 16680, 4000, 50000}, 16680},
        {"a few long gaps among quick ones", {16667, 16667, 16667, 30, 30, 30, 30, 30}, 0},
        {"middle gap one short of a wait", {100, 100, 100, 100, 499, 499, 499, 499}, 0},
        {"middle gap exactly a wait", {100, 100, 100, 100, 500, 500, 500, 500}, 500},
        {"middle gap one past a wait", {100, 100, 100, 100, 501, 501, 501, 501}, 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDisplay display{0, -1};
        display.measuring = true;
        for (int32_t i = 0; i < HOST_PRESENTS_MEASURED; ++i) {
            EXPECT_TRUE(display.measuring) << "before gap " << i;
            host_display_measure(&display, c.gaps[i]);
        }
        EXPECT_FALSE(display.measuring);
        EXPECT_EQ(display.refresh_us, c.refresh_us);
    }
}

// Unpaced, the window shows the first frame, then one a display refresh
// however many frames were built between.
TEST(HostPacing, AnUnpacedRunShowsOneFrameADisplayRefresh) {
    struct Step {
        int64_t now_us;
        bool shown;
    };
    const Step steps[] = {
        {5, true},         // the first frame
        {6, false},        // within the refresh
        {16671, false},
        {16672, true},     // exactly one refresh on
        {20000, false},
        {1000000, true},   // after a long frame: shown, and the next waits again
        {1016666, false},
        {1016667, true},
    };
    int64_t next = 0;
    for (const Step& s : steps) EXPECT_EQ(host_show_due(&next, s.now_us), s.shown) << "at " << s.now_us;
}

TEST(HostStartup, CommandTail) {
    std::string tail;
    char a0[] = "jabwell", a1[] = "games", a2[] = "n", a3[] = "spk7.drv", a4[] = "d";
    char* one[] = {a0, a1};
    EXPECT_TRUE(host_build_tail(1, one, 2, &tail));
    EXPECT_EQ(tail, "n dsp7.drv d");
    EXPECT_TRUE(host_build_tail(2, one, 4, &tail));
    EXPECT_EQ(tail, "n las7.drv d");
    char* many[] = {a0, a1, a2, a3, a4};
    EXPECT_FALSE(host_build_tail(5, many, 4, &tail));
    EXPECT_EQ(tail, "n spk7.drv d");
    std::string long_word(300, 'x');
    char* long_args[] = {a0, a1, long_word.data()};
    host_build_tail(3, long_args, 0, &tail);
    EXPECT_EQ(tail.size(), 255u);
}

// The game copies its second command word into a 16-byte buffer: a longer
// word is refused before the game starts.
TEST(HostStartup, ASecondCommandWordOver15CharactersIsRefused) {
    struct Case {
        const char* tail;
        bool refused;
    };
    const Case cases[] = {
        {"n dsp7.drv d", false},
        {"n 123456789012345 d", false},
        {"n 1234567890123456 d", true},
        {"n\t\t1234567890123456", true},
        {"1234567890123456789 dsp7.drv", false},  // the first word is not copied
        {"n dsp7.drv 1234567890123456789", false},
        {"", false},
        {"   n", false},
    };
    for (const Case& c : cases) {
        const std::string problem = host_tail_problem(c.tail);
        EXPECT_EQ(!problem.empty(), c.refused) << c.tail;
        if (c.refused) {
            EXPECT_NE(problem.find("1234567890123456"), std::string::npos) << problem;
        }
    }
}

// The no-game message sends the player to the notes beside the program:
// README.txt in the Windows zip, README.md in the source tree.
TEST(HostStartup, TheNoGameMessageNamesThePlayersNotes) {
#ifdef _WIN32
    const char* notes = "(see README.txt)";
#else
    const char* notes = "(see README.md)";
#endif
    const std::string text = host_no_disks_text("R", "P");
    EXPECT_NE(text.find(notes), std::string::npos) << text;
}

// The game's end as the player reads it: its last eight lines on the screen
// without the blank ones around them, each shown safely and cut to 160
// characters; the code, or the run-time error stop in plain words (none
// for a stop whose own line came before it, a damaged driver's).
TEST(HostStartup, TheGameEndGivesItsLastLinesOnTheScreen) {
    std::string screen = "\r\n";
    for (int i = 1; i <= 10; ++i) screen += "line " + std::to_string(i) + "\r\n";
    screen += "caf\x82 \x1b[2J" + std::string(200, 'z') + "\r\n\r\n  \r\n";
    EXPECT_EQ(host_game_end_text(3, screen.c_str(), "TDY7.DRV"),
              "the game ended with exit code 3. The last it wrote on the screen:\n"
              "  line 4\n  line 5\n  line 6\n  line 7\n  line 8\n  line 9\n  line 10\n"
              "  caf? ?[2J" + std::string(151, 'z') + "\n"
              "the last file it asked for and did not find: TDY7.DRV\n");
    EXPECT_EQ(host_game_end_text(1, "\r\n \r\n", ""), "the game ended with exit code 1 and wrote nothing on the screen.\n");
    const struct {
        CpuStopKind kind;
        const char* said;
    } stops[] = {
        {CpuStopKind::DIVIDE, "the game stopped at a run-time error: a division its code cannot make (by zero, or too "
                              "large)"},
        {CpuStopKind::UNKNOWN_CALL, "the game stopped at a run-time error: it called a place that holds none of its code"},
        {CpuStopKind::JUMP_TABLE, "the game stopped at a run-time error: its code chose a way that is not there"},
        {CpuStopKind::UNTRANSLATED, "the game stopped at a run-time error: it reached code Jabwell cannot run"},
        {CpuStopKind::PROGRAM_POINTER, "the game stopped at a run-time error: a pointer in its program sent it where "
                                       "none of its routines is"},
        {CpuStopKind::IN_DAMAGED_STOP, "the game stopped at a file it found damaged"},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(s.said);
        EXPECT_EQ(host_game_end_text(-1, "Divide by zero", nullptr, s.kind),
                  std::string(s.said) + ". The last it wrote on the screen:\n  Divide by zero\n");
        EXPECT_EQ(host_game_end_text(-1, "", nullptr, s.kind), std::string(s.said) + " and wrote nothing on the screen.\n");
    }
    EXPECT_EQ(host_game_end_text(-1, "Divide by zero", nullptr, CpuStopKind::OTHER),
              "the last the game wrote on the screen:\n  Divide by zero\n");
    EXPECT_EQ(host_game_end_text(-1, "", nullptr, CpuStopKind::OTHER), "");
}

// The likely cause, first found first: the file whose bytes the stopped
// code was using, a missed file (a damaged name by the file its text came
// from; a file of 0 bytes, or one found and not read, whose other forms it
// missed), a file of 0 bytes it opened, a file it opened after its last
// read and did not read, the last file read, the program; none for nothing
// known.
TEST(HostBlame, TheCauseLineNamesTheFirstThatIsKnown) {
    HostCause all;
    all.stop_file = "SPK7.DRV";
    all.missed = true;
    all.missing = "FAN.PAK or FAN.RAW";
    all.name_source = "ZQKMCGA.EXE";
    all.last_read = "PIC08.ARC";
    all.program = "ZQKMCGA.EXE";
    HostCause missed = all, damaged = all, listed = all, read = all, program = all, none;
    missed.stop_file = damaged.stop_file = listed.stop_file = read.stop_file = program.stop_file = "";
    // One name missed after a file of its stem was read under another
    // extension; the same stem of another length, the same name, and both
    // names missed after that read are plain misses.
    HostCause other_form = missed, other_stem = missed, same_name = missed, both = missed;
    other_form.missing = "FAN.RAW";
    other_form.last_read = both.last_read = "FAN.PAK";
    other_stem.missing = "FAN.RAW";
    other_stem.last_read = "FANS.PAK";
    same_name.missing = same_name.last_read = "FAN.PAK";
    damaged.name_damaged = listed.name_damaged = true;
    listed.missing = "efseq";
    listed.listed_as = "EFSEQ.SNG";
    read.missed = program.missed = false;
    program.last_read = "";
    // A file of 0 bytes opened after the last read; an archive without the
    // entry the program's own name asked for; the images holding files.
    HostCause empty = read, empty_on_image = read, missing_entry = read, read_on_image = read;
    
    empty.empty = empty_on_image.empty = "PIC08.ARC";
    empty_on_image.images = {{"ZQKMCGA.EXE", "disk1.img"}, {"PIC08.ARC", "disk1.img"}};
    missing_entry.entry_archive = "EPIC15.ARC";
    missing_entry.empty = "PIC08.ARC";
    HostCause missing_damaged_entry = missing_entry;
    missing_damaged_entry.entry_name_damaged = true;
    // A file of 0 bytes opened before the last read or miss: the misses of
    // its other forms, or else the end after it; a miss of another stem,
    // or of the same name, is a plain miss.
    HostCause empty_forms = missed, empty_form = missed, empty_other = missed, empty_same = missed;
    HostCause empty_then_read = read, empty_on_image_then_read = read;
    empty_forms.missing = "EFINS.BNA or EFINS.PBN";
    empty_form.missing = "SAMPS.PSM";
    empty_other.missing = "FAN.RAW";
    empty_same.missing = "EFINS.BNK";
    empty_forms.empty_opened = empty_other.empty_opened = empty_same.empty_opened = "EFINS.BNK";
    empty_form.empty_opened = "SAMPS.SMP";
    empty_then_read.empty_opened = empty_on_image_then_read.empty_opened = "CONT.RAW";
    empty_on_image_then_read.images = {{"CONT.RAW", "disk2.img"}};
    // A file found after the last read and not read: the misses of its
    // other forms, or else the end after it; an empty file is said first.
    HostCause unread_forms = missed, unread_other = missed, unread_end = read, unread_and_empty = read;
    unread_forms.missing = "FBNK.PBN";
    unread_other.missing = "FAN.RAW";
    unread_forms.unread = unread_other.unread = "FBNK.BNK";
    unread_end.unread = unread_and_empty.unread = "SBOUT.SMP";
    unread_and_empty.empty_opened = "CONT.RAW";
    // The last file found, left unread by a load as longer than its room:
    // with the file that filled the room, or alone; a refusal before
    // another file was found says nothing.
    HostCause refused = unread_forms, refused_alone = unread_forms, refused_before = unread_forms;
    refused.refused = refused_alone.refused = "FBNK.BNK";
    refused.refused_room = "EFINS.BNK";
    refused.images = {{"EFINS.BNK", "disk1.img"}};
    refused_alone.refused_room = "FBNK.BNK";
    refused_before.refused = "EFINS.BNK";
    refused_before.refused_room = "EFINS.BNK";
    read_on_image.images = {{"PIC08.AR", "disk1.img"}, {"PIC08.ARC", "disk2.img"}};
    // A name no DOS file can have, given earlier: its file over a later
    // miss, read or stop, but not over a damaged name missed last.
    HostCause bad_then_read = read, bad_then_missed = missed, bad_then_damaged = damaged;
    bad_then_read.last_read = "FONT1.PAK";
    bad_then_read.bad_name_source = bad_then_missed.bad_name_source = bad_then_damaged.bad_name_source = "ZQKMCGA.EXE";
    bad_then_read.images = {{"ZQKMCGA.EXE", "disk1.img"}};
    // The file said likely damaged on its image, the image between commas.
    HostCause other_form_on_image = other_form, empty_forms_on_image = empty_forms, unread_forms_on_image = unread_forms;
    other_form_on_image.images = {{"FAN.PAK", "disk1.img"}};
    empty_forms_on_image.images = {{"EFINS.BNK", "disk2.img"}};
    unread_forms_on_image.images = {{"FBNK.BNK", "disk1.img"}};
    const struct {
        const HostCause& cause;
        const char* line;
    } cases[] = {
        {all, "the file whose bytes the stopped code was using, the likely cause: SPK7.DRV"},
        {missed, "the last file it asked for and did not find: FAN.PAK or FAN.RAW"},
        {other_form, "the last file it asked for and did not find: FAN.RAW, after FAN.PAK, which it read: "
                     "FAN.PAK is likely damaged"},
        {other_stem, "the last file it asked for and did not find: FAN.RAW"},
        {same_name, "the last file it asked for and did not find: FAN.PAK"},
        {both, "the last file it asked for and did not find: FAN.PAK or FAN.RAW"},
        {damaged, "the last file it asked for has a name no DOS file can have; the name's text comes from ZQKMCGA.EXE, "
                  "which is likely damaged"},
        {listed, "the last file it asked for, efseq, is EFSEQ.SNG on the floppies: its name lost its extension; the "
                 "name's text comes from ZQKMCGA.EXE, which is likely damaged"},
        {empty, "the last file it opened is empty (0 bytes), the likely cause: PIC08.ARC"},
        {empty_on_image, "the last file it opened is empty (0 bytes), the likely cause: PIC08.ARC, on disk1.img"},
        {missing_entry, "the entry it looked for is not in EPIC15.ARC, the likely cause, else its program, which gives "
                        "the entry's name: ZQKMCGA.EXE"},
        {missing_damaged_entry, "the entry it looked for is not in EPIC15.ARC, under a damaged name from its program: "
                                "the likely cause, ZQKMCGA.EXE, else the archive"},
        {empty_forms, "the last file it asked for and did not find: EFINS.BNA or EFINS.PBN, after EFINS.BNK, which it "
                      "found empty (0 bytes): EFINS.BNK is likely damaged"},
        {empty_form, "the last file it asked for and did not find: SAMPS.PSM, after SAMPS.SMP, which it found empty "
                     "(0 bytes): SAMPS.SMP is likely damaged"},
        {empty_other, "the last file it asked for and did not find: FAN.RAW"},
        {empty_same, "the last file it asked for and did not find: EFINS.BNK"},
        {empty_then_read, "a file it opened is empty (0 bytes), the likely cause: CONT.RAW"},
        {empty_on_image_then_read, "a file it opened is empty (0 bytes), the likely cause: CONT.RAW, on disk2.img"},
        {unread_forms, "the last file it asked for and did not find: FBNK.PBN, after FBNK.BNK, which it found and did "
                       "not read: FBNK.BNK is likely damaged"},
        {unread_other, "the last file it asked for and did not find: FAN.RAW"},
        {other_form_on_image, "the last file it asked for and did not find: FAN.RAW, after FAN.PAK, which it read: "
                              "FAN.PAK, on disk1.img, is likely damaged"},
        {empty_forms_on_image, "the last file it asked for and did not find: EFINS.BNA or EFINS.PBN, after EFINS.BNK, "
                               "which it found empty (0 bytes): EFINS.BNK, on disk2.img, is likely damaged"},
        {unread_forms_on_image, "the last file it asked for and did not find: FBNK.PBN, after FBNK.BNK, which it found "
                                "and did not read: FBNK.BNK, on disk1.img, is likely damaged"},
        {refused, "the last file it opened, FBNK.BNK, is longer than the room the game has for it, which it had filled "
                  "from EFINS.BNK, on disk1.img: FBNK.BNK or EFINS.BNK is likely damaged"},
        {refused_alone, "the last file it opened, FBNK.BNK, is longer than the room the game has for it: it is likely "
                        "damaged"},
        {refused_before, "the last file it asked for and did not find: FBNK.PBN, after FBNK.BNK, which it found and did "
                         "not read: FBNK.BNK is likely damaged"},
        {unread_end, "the last file it opened, which it did not read, the likely cause: SBOUT.SMP"},
        {unread_and_empty, "a file it opened is empty (0 bytes), the likely cause: CONT.RAW"},
        {read_on_image, "the last file it read, the likely cause: PIC08.ARC, on disk2.img"},
        {read, "the last file it read, the likely cause: PIC08.ARC"},
        {bad_then_read, "a file it asked for before has a name no DOS file can have; the name's text comes from "
                        "ZQKMCGA.EXE, on disk1.img, which is likely damaged"},
        {bad_then_missed, "a file it asked for before has a name no DOS file can have; the name's text comes from "
                          "ZQKMCGA.EXE, which is likely damaged"},
        {bad_then_damaged, "the last file it asked for has a name no DOS file can have; the name's text comes from "
                           "ZQKMCGA.EXE, which is likely damaged"},
        {program, "it had read no file: its program, the likely cause: ZQKMCGA.EXE"},
        {none, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host_cause_line(c.cause), c.line);
}

// At a stop: a call's target in a file's bytes, else the code's segment
// from its start (a driver's file, read there; the driver's offsets may
// pass a small file's end into the next file read), else its place; the
// program's image is never the code's file. The program is named for a
// stop or exit code 3 only.
// An empty file the game asks for again is said by its name on the
// floppies, in capitals, whatever case the game spelled it in.
TEST(HostBlame, AnEmptyFileAskedForAgainIsSaidByItsNameOnTheFloppies) {
    const std::string again = " empty (0 bytes): the game finds it but cannot use it, and asks for it again at each key";
    EXPECT_EQ(host_asked_again_empty_text("sBOUT.SMP", ""), "SBOUT.SMP is" + again);
    EXPECT_EQ(host_asked_again_empty_text("pic08.arc", "disk1.img"), "PIC08.ARC, on disk1.img, is" + again);
}

TEST(HostBlame, AStopNamesTheFileOfItsCallOrItsCode) {
    static DosLayer layer{};
    dos_files_init(&layer);
    dos_fill_program("ZQKMCGA.EXE", 0x08230, 0x30000);
    dos_fill("spk7.drv", 0x4B1E, 0, 1024);
    dos_fill("efseq.SNG", 0x4B5E, 0, 2048);
    dos_fill("OVL.ARC", 0x6000, 0, 0x4000);
    const struct {
        CpuStopPlace place;
        int32_t code;
        const char* stop_file;
        const char* program;
    } cases[] = {
        {{0x4B1E, 0x089B, false, 0, 0}, -1, "SPK7.DRV", "ZQKMCGA.EXE"},
        {{0x231F, 0x0111, false, 0, 0}, -1, "", "ZQKMCGA.EXE"},
        {{0x231F, 0x0111, true, 0x6000, 0x0100}, -1, "OVL.ARC", "ZQKMCGA.EXE"},
        {{0x231F, 0x0111, true, 0xFFFF, 0xFFFF}, -1, "", "ZQKMCGA.EXE"},
        {{0x5FF0, 0x0100, false, 0, 0}, -1, "OVL.ARC", "ZQKMCGA.EXE"},
        // Two files known: the call's target over the code's segment, the
        // segment's start over the code's place.
        {{0x4B1E, 0x089B, true, 0x6000, 0x0100}, -1, "OVL.ARC", "ZQKMCGA.EXE"},
        {{0x4B1E, 0x0500, false, 0, 0}, -1, "SPK7.DRV", "ZQKMCGA.EXE"},
        {{0x4B1E, 0x089B, false, 0, 0}, 3, "", "ZQKMCGA.EXE"},
        {{0x4B1E, 0x089B, false, 0, 0}, 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.place.cs << ":" << c.place.ip << " code " << c.code);
        cpu_stop_place = c.place;
        const HostCause cause = host_cause_now(c.code);
        EXPECT_EQ(cause.stop_file, c.stop_file);
        EXPECT_EQ(cause.program, c.program);
    }
    cpu_stop_place = CpuStopPlace{};
    // The game's own damaged-file stop names the file whose bytes it found
    // damaged; another exit code does not.
    dos_fill("samps.SMP", 0x4BA0, 0, 2064);  // read last
    dos_note_damaged(cpu_linear(0x4B5E, 0x0100));
    EXPECT_EQ(host_cause_now(3).stop_file, "EFSEQ.SNG");
    EXPECT_EQ(host_cause_now(1).stop_file, "");
    dos_files_init(&layer);
}

// A stop after the program gave a name no DOS file can have (one longer
// than DOS takes, here made by a save name of 200 characters) names the
// program, not the file whose bytes a call went into (a far pointer beside
// the name, overwritten by its text) nor the last file read; a program
// pointer's stop and the game's own damaged-file stop keep their files.
TEST(HostBlame, AStopAfterANameNoFileCanHaveNamesTheProgramThatGaveIt) {
    static DosLayer layer{};
    dos_files_init(&layer);
    dos_fill_program("ZQKEGA.EXE", 0x08230, 0x30000);
    dos_fill("FONT1.PAK", 0x5000, 0, 0x2000);  // read last, where 4C4C:4C4C lands
    const CpuStopPlace into_font{0x231F, 0x0111, true, 0x4C4C, 0x4C4C};
    cpu_stop_place = into_font;
    EXPECT_EQ(host_cause_now(-1).stop_file, "FONT1.PAK");
    EXPECT_EQ(host_cause_now(-1).bad_name_source, "");
    const std::string name(200, 'L');
    for (size_t i = 0; i <= name.size(); ++i) cpu_write_byte(0x0823, uint16_t(0x0BAC + i), i < name.size() ? 'L' : 0);
    cpu_regs.DS = 0x0823;
    cpu_regs.DX = 0x0BAC;
    cpu_regs.AX = 0x3D00;
    ASSERT_TRUE(dos_file_services());
    EXPECT_EQ(cpu_regs.CF, 1);
    HostCause c = host_cause_now(-1);
    EXPECT_EQ(c.stop_file, "");
    EXPECT_EQ(c.bad_name_source, "ZQKEGA.EXE");
    c.missed = false;  // as after a later read
    EXPECT_EQ(host_cause_line(c), "a file it asked for before has a name no DOS file can have; the name's text comes "
                                  "from ZQKEGA.EXE, which is likely damaged");
    EXPECT_EQ(host_cause_now(1).bad_name_source, "");  // a game that ended by itself blames nothing
    cpu_stop_place = CpuStopPlace{0x231F, 0x0111, true, 0x0823, 0x0000, CpuStopKind::PROGRAM_POINTER};
    EXPECT_EQ(host_cause_now(-1).stop_file, "ZQKEGA.EXE");
    cpu_stop_place = CpuStopPlace{};
    dos_note_damaged(0x50100);
    EXPECT_EQ(host_cause_now(3).stop_file, "FONT1.PAK");

    // A save the game would make by such a name, its text read from a data
    // file: a stop and the game's own error stop name that file, a game
    // that ended by itself nothing.
    dos_files_init(&layer);
    dos_fill("ROSTER.DAT", 0x0823, 0x0B00, 0x200);
    for (size_t i = 0; i <= 4; ++i) cpu_write_byte(0x0823, uint16_t(0x0BAC + i), i < 4 ? uint8_t(".$$$"[i]) : 0);
    cpu_regs.DS = 0x0823;
    cpu_regs.DX = 0x0BAC;
    cpu_regs.CX = 0;
    cpu_regs.AX = 0x3C00;
    ASSERT_TRUE(dos_file_services());
    EXPECT_EQ(cpu_regs.CF, 1);
    const struct {
        int32_t code;
        const char* source;
    } ends[] = {{-1, "ROSTER.DAT"}, {3, "ROSTER.DAT"}, {1, ""}};
    for (const auto& e : ends) EXPECT_EQ(host_cause_now(e.code).bad_name_source, e.source) << e.code;
    dos_files_init(&layer);
}

// A call through a pointer of the program's own that went nowhere names the
// program; the look-up's not-found stop names the archive when the name it
// looked for lies in the program's image (not when a read filled it, nor
// for another stop); each file named from an image has the image that
// holds it.
TEST(HostBlame, TheProgramsPointerAndItsNamesAndTheImagesAreNamed) {
    static uint8_t byte;
    static ImageFile files[] = {{"ZQKEGA.EXE", &byte, 1, 1}, {"EPIC15.ARC", &byte, 1, 2}, {"FONT1.PAK", &byte, 1, 3}};
    static DosLayer layer{};
    layer.image_files = files;
    layer.image_file_count = 3;
    dos_files_init(&layer);
    dos_fill_program("ZQKEGA.EXE", 0x08230, 0x30000);
    dos_fill("EPIC15.ARC", 0x6000, 0, 0x4000);
    dos_fill("FONT1.PAK", 0x7000, 0, 0x100);
    cpu_stop_place = CpuStopPlace{0x231F, 0x0111, true, 0x0823, 0x0000, CpuStopKind::PROGRAM_POINTER};
    HostCause c = host_cause_now(-1);
    EXPECT_EQ(c.stop_file, "ZQKEGA.EXE");
    EXPECT_EQ(host_cause_line(c), "the file whose bytes the stopped code was using, the likely cause: ZQKEGA.EXE, on "
                                  "disk1.img");
    cpu_stop_place = CpuStopPlace{};
    std::memcpy(cpu_memory + 0x10000, "Ps\xAC", 4);
    dos_note_entry_missing(0x10000, 0x60000);  // the name in the program's image
    c = host_cause_now(3);
    EXPECT_EQ(c.entry_archive, "EPIC15.ARC");
    EXPECT_TRUE(c.entry_name_damaged);
    EXPECT_EQ(host_cause_line(c), "the entry it looked for is not in EPIC15.ARC, on disk2.img, under a damaged name "
                                  "from its program: the likely cause, ZQKEGA.EXE, on disk1.img, else the archive");
    std::memcpy(cpu_memory + 0x10000, "PsG", 4);
    dos_note_entry_missing(0x10000, 0x60000);
    EXPECT_FALSE(host_cause_now(3).entry_name_damaged);
    EXPECT_EQ(host_cause_now(1).entry_archive, "");
    dos_note_entry_missing(0x70010, 0x60000);  // a name a read filled
    EXPECT_EQ(host_cause_now(3).entry_archive, "");
    EXPECT_EQ(host_cause_line(host_cause_now(3)), "it had read no file: its program, the likely cause: ZQKEGA.EXE, on "
                                                  "disk1.img");
    dos_files_init(&layer);
    layer = DosLayer{};
    dos_files_init(&layer);
}

// The game's screen text keeps ASCII's printable bytes up to 7Eh; 7Fh (a
// control) and every byte past it (the code page's letters) show as '?', as
// do the controls below a blank.
TEST(HostStartup, TheGameEndShowsPrintableAsciiOnly) {
    const struct {
        char byte;
        char shown;
    } cases[] = {{'\x1F', '?'}, {'\x20', ' '}, {'\x7E', '~'}, {'\x7F', '?'}, {'\x80', '?'}, {'\xFF', '?'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(static_cast<unsigned char>(c.byte)));
        EXPECT_EQ(host_game_end_text(1, (std::string("a") + c.byte + "b").c_str(), nullptr),
                  std::string("the game ended with exit code 1. The last it wrote on the screen:\n  a") + c.shown + "b\n");
    }
}

TEST(HostStartup, ProgramPacingAndSeparators) {
    EXPECT_STREQ(host_program_for_video(0), "ZQKMCGA.EXE");
    EXPECT_STREQ(host_program_for_video(3), "ZQKTDY.EXE");
    EXPECT_EQ(host_pacing_period("zqkmcga.exe"), 14268);
    EXPECT_EQ(host_pacing_period("zqkega.exe"), 16689);
    EXPECT_EQ(host_strip_separator("/opt/jabwell/"), "/opt/jabwell");
    EXPECT_EQ(host_strip_separator("C:\\games\\"), "C:\\games");
    EXPECT_EQ(host_strip_separator("/"), "/");
}

// Without a window or a key script the line says where the program waits
// for its key: the Tandy program's title goes on by itself to its menu.
TEST(HostStartup, TheNoKeysLineSaysWhereEachProgramWaits) {
    const struct {
        const char* program;
        const char* where;
    } cases[] = {
        {"ZQKMCGA.EXE", "at its title page"}, {"ZQKEGA.EXE", "at its title page"}, {"ZQKCGA.EXE", "at its title page"},
        {"ZQKTDY.EXE", "at its main menu"},   {"zqktdy.exe", "at its main menu"},
    };
    for (const auto& c : cases) {
        const std::string text = host_no_keys_text(c.program);
        EXPECT_EQ(text.rfind("without a window nothing can press a key, and the game waits for one " + std::string(c.where) +
                                 ": give its keys in JABWELL_KEYS (FRAME:HEXCODE by commas, see docs/switches.md), ",
                             0),
                  0u)
            << text;
    }
}

// The records and the career go out through temporary files: a failed save
// names the program's own files the player knows, and a career that failed
// after the records were replaced says so.
TEST(HostStartup, AFailedSaveNamesTheFilesThePlayerKnows) {
    const struct Case {
        const char* name;
        const char* career;
        bool records_replaced;
        std::string said;
    } cases[] = {
        {"RECORDS.$$$", "CAREER.DAT", false, "the records (RECORDS.DAT, kept as they were saved before)"},
        {"records.dat", "CAREER.DAT", true, "the records (RECORDS.DAT, kept as they were saved before)"},
        {"CAREER.$$$", "CAREER.DAT", false, "the career (CAREER.DAT, kept as it was saved before)"},
        {"ecareer.$$$", "ECAREER.DAT", false, "the career (ECAREER.DAT, kept as it was saved before)"},
        {"CAREER.$$$", "CAREER.DAT", true,
         "the career (CAREER.DAT, kept as it was saved before; the records, RECORDS.DAT, were saved just before it)"},
        {"ECAREER.$$$", "CAREER.DAT", false, "ECAREER.$$$"},  // not this program's career
        {"OTHER.$$$", "CAREER.DAT", false, "OTHER.$$$"},
        {"OPT\x1b.CFG", "CAREER.DAT", false, "OPT\\x1B.CFG"},
        {"\x9b" "2J\xe2\x80\xae.CFG", "CAREER.DAT", false, "\\x9B2J\\xE2\\x80\\xAE.CFG"},  // a terminal's commands
        {"CAREER.$$$", "", false, "CAREER.$$$"},  // no program's names
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_save_file_text(c.name, c.career, *c.career ? "RECORDS.DAT" : "", c.records_replaced), c.said)
            << c.name;
}

// Each program's own names of its saves, from its data.
TEST(HostStartup, EachProgramsSaveNamesComeFromItsData) {
    auto put = [](uint16_t segment, uint16_t off, const char* text) {
        for (size_t i = 0; i <= std::strlen(text); ++i) cpu_memory[(uint32_t(segment) << 4) + off + i] = uint8_t(text[i]);
    };
    put(Vga::dgroup, Vga::ds::career_data_name, "CAREER.DAT");
    put(Vga::dgroup, Vga::ds::career_table_name, "RECORDS.DAT");
    put(Ega::dgroup, Ega::ds::career_data_name, "ECAREER.DAT");
    put(Ega::dgroup, Ega::ds::career_table_name, "ERECORDS.DAT");
    EXPECT_EQ(host_save_names(0).career, "CAREER.DAT");
    EXPECT_EQ(host_save_names(0).records, "RECORDS.DAT");
    EXPECT_EQ(host_save_names(1).career, "ECAREER.DAT");
    EXPECT_EQ(host_save_names(1).records, "ERECORDS.DAT");
    EXPECT_EQ(host_save_names(-1).career, "");
}

// A folder whose path the DOS layer cannot take whole is said at start.
TEST(HostStartup, AFolderPathTooLongIsSaid) {
    EXPECT_EQ(host_folder_length_problem(std::string(size_t(DOS_FOLDER_PATH_MOST), 'f')), "");
    const std::string longer(size_t(DOS_FOLDER_PATH_MOST) + 1, 'f');
    EXPECT_EQ(host_folder_length_problem(longer), "the path of the folder " + longer + " is too long: " +
                                                      std::to_string(DOS_FOLDER_PATH_MOST + 1) +
                                                      " characters, where Jabwell takes at most " +
                                                      std::to_string(DOS_FOLDER_PATH_MOST));
    EXPECT_GE(DOS_FOLDER_PATH_MOST, 4000);  // deep folders on Linux, whose paths go to 4,095 bytes
}

// The running program's data, zeroed, as the disk tables' test writes it;
// what it held before is put back at the end.
template <class P>
struct ProgramData {
    static constexpr uint32_t BYTES = 0x10000;
    const uint32_t base = uint32_t(P::dgroup) << 4;
    std::vector<uint8_t> kept;
    ProgramData() : kept(cpu_memory + base, cpu_memory + base + BYTES) { std::memset(cpu_memory + base, 0, BYTES); }
    ~ProgramData() { std::memcpy(cpu_memory + base, kept.data(), BYTES); }
    void word(uint16_t off, uint16_t v) {
        cpu_memory[base + off] = uint8_t(v);
        cpu_memory[base + off + 1u] = uint8_t(v >> 8);
    }
    void text(uint16_t off, const char* name) { std::memcpy(cpu_memory + base + off, name, std::strlen(name) + 1); }
};

// The disk a program's prompt asks for a file on, from its own tables, with
// either disk set: the check file, the last picture slot and the one before
// it, the last packed song and a raw one, the fight's data, the bout's
// sample file and the sample bank.
template <class P>
void prompt_disks_of(int32_t row) {
    using ds = typename P::ds;
    ProgramData<P> d;
    constexpr uint16_t NAMES = 0xF000;  // the test's own names, 16 bytes apart
    auto pointed = [&](uint16_t slot, int n, const char* name) {
        d.word(slot, uint16_t(NAMES + 16 * n));
        d.text(uint16_t(NAMES + 16 * n), name);
    };
    d.text(ds::disk_check_file, "CHECK.DAT");
    d.text(ds::fight_data_name, "FIGHT.DAT");
    d.text(ds::sample_file_name, "BOUT.SND");
    pointed(uint16_t(ds::picture_names + 2 * 23), 0, "LAST.PIC");
    pointed(uint16_t(ds::picture_names + 2 * 22), 1, "NEXT.PIC");
    pointed(uint16_t(ds::packed_song_names + 2 * 3), 2, "SONG4.PAK");
    pointed(ds::raw_song_names, 3, "SONG1.RAW");
    pointed(ds::bank2_name_ptr, 4, "BANK2.SND");
    d.word(uint16_t(ds::picture_disks + 2 * 23), 1);
    d.word(uint16_t(ds::picture_disks + 2 * 22), 2);
    d.word(ds::disk_table_a, 1), d.word(uint16_t(ds::disk_table_a + 2), 2);  // the two sets' columns
    d.word(ds::disk_table_b, 2), d.word(uint16_t(ds::disk_table_b + 2), 1);
    const struct Case {
        const char* name;
        int32_t first_set, other_set;
    } cases[] = {
        {"CHECK.DAT", 2, 1}, {"LAST.PIC", 1, 2},  {"NEXT.PIC", 2, 2},  {"SONG4.PAK", 1, 2}, {"song1.raw", 1, 2},
        {"FIGHT.DAT", 1, 2}, {"BOUT.SND", 1, 2},  {"BANK2.SND", 2, 1}, {"OTHER.DAT", 0, 0},
    };
    for (uint16_t set : {0, 1}) {
        d.word(ds::disk_set_index, set);
        for (const Case& c : cases)
            EXPECT_EQ(host_prompt_disk(row, c.name), set ? c.other_set : c.first_set)
                << program_table[row].file_name << " " << c.name << ", disk set " << set;
    }
    EXPECT_EQ(host_asked_again_text("FIGHT.DAT", "g", true, host_prompt_disk(row, "FIGHT.DAT")),
              "the game waits for FIGHT.DAT, which neither g/disk1.img nor g/disk2.img holds: its prompt asks for "
              "disk 2: is g/disk2.img the game's second floppy? (the game asks again at each key)");
}

TEST(HostDisks, ThePromptsDiskFromEachProgramsTablesWithEitherSet) {
    prompt_disks_of<Vga>(0);
    prompt_disks_of<Ega>(1);
    prompt_disks_of<Cga>(2);
    prompt_disks_of<Tandy>(3);
}

// The driver a program runs with, from its own driver name buffer and sound
// setting: the name with or without its extension, in any case; sound off
// where the third word turned it off; none for another driver's file.
template <class P>
void running_sounds_of(int32_t row) {
    using ds = typename P::ds;
    ProgramData<P> d;
    const struct Case {
        const char* name;
        uint16_t setting;  // the game's sound_setting: 0-4 by the first letter, 5 none, 6 off
        int32_t sound;
    } cases[] = {
        {"fma7.drv", 1, 1}, {"DSP7.DRV", 2, 2}, {"las7", 4, 4}, {"spk7.drv", 0, 0}, {"Tns7.Drv", 3, 3},
        {"spk7", 6, HOST_SOUND_OFF}, {"tdy7.drv", 3, -1}, {"fma7.drvx", 1, -1}, {"", 5, -1},
    };
    for (const Case& c : cases) {
        d.text(ds::driver_name, c.name);
        d.word(ds::sound_setting, c.setting);
        EXPECT_EQ(host_running_sound(row), c.sound) << program_table[row].file_name << " " << c.name;
    }
}

TEST(HostDisks, TheDriverTheGameRunsWithFromEachProgramsData) {
    running_sounds_of<Vga>(0);
    running_sounds_of<Ega>(1);
    running_sounds_of<Cga>(2);
    running_sounds_of<Tandy>(3);
    EXPECT_EQ(host_running_sound(-1), -1);
}

TEST(HostStartup, UsageText) {
    const std::string text = host_usage_lines();
    EXPECT_EQ(text.rfind("usage: jabwell [GAMEDIR [ARGS]]\n", 0), 0u);
    const std::string end = "the settings' sound driver\n"
                            "  jabwell --help: this text; jabwell --version: the program's version and the commit it "
                            "was built from\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(HostStartup, EpochIsLocalTime) {
    const char* saved = std::getenv("TZ");
    std::string old = saved ? saved : "";
    test_setenv("TZ", "UTC0");
    tzset();
    EXPECT_EQ(host_local_epoch(1700000000), 1700000000);
    test_setenv("TZ", "EST5");
    tzset();
    EXPECT_EQ(host_local_epoch(1700000000), 1700000000 - 5 * 3600);
    if (saved) test_setenv("TZ", old.c_str());
    else test_unsetenv("TZ");
    tzset();
}

class HostSettingsFiles : public ::testing::Test {
protected:
    fs::path dir, saved_cwd;
    void SetUp() override {
        dir = fresh_test_folder("host");
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "prog");
        fs::create_directories(dir / "game");
        saved_cwd = fs::current_path();
        fs::current_path(dir / "work");
    }
    void TearDown() override {
        fs::current_path(saved_cwd);
        fs::remove_all(dir);
    }
    void touch(const fs::path& p) { std::ofstream(p) << "[General]\n"; }
};

TEST_F(HostSettingsFiles, FirstThatOpensWinsAndTheMenuFileIsBesideIt) {
    std::string prog = (dir / "prog").string() + "/", game = (dir / "game").string(), ini, cfg;
    touch(dir / "work" / "Jabwell.ini");
    touch(dir / "prog" / "Jabwell.ini");
    touch(dir / "game" / "Jabwell.ini");
    host_find_settings(prog.c_str(), game.c_str(), &ini, &cfg);
    EXPECT_EQ(ini, "Jabwell.ini");
    EXPECT_EQ(cfg, "Jabwell.cfg");
    fs::remove(dir / "work" / "Jabwell.ini");
    host_find_settings(prog.c_str(), game.c_str(), &ini, &cfg);
    EXPECT_EQ(ini, prog + "Jabwell.ini");
    EXPECT_EQ(cfg, prog + "Jabwell.cfg");
    host_find_settings(nullptr, game.c_str(), &ini, &cfg);  // no base path: the program folder is not asked
    EXPECT_EQ(ini, game + "/Jabwell.ini");
    fs::remove(dir / "game" / "Jabwell.ini");
    host_find_settings(nullptr, game.c_str(), &ini, &cfg);
    EXPECT_EQ(ini, "");
    EXPECT_EQ(cfg, game + "/Jabwell.cfg");
}

// A settings file that is there but no regular file (a folder, a named
// pipe) is probed without waiting on it, passed over for the next one and
// said with its reason.
TEST_F(HostSettingsFiles, ASettingsFileThatIsNoFileIsPassedOverAndSaid) {
    struct Case {
        const char* what;
        bool (*put)(const fs::path& path);
    };
    std::vector<Case> cases = {{"a folder", [](const fs::path& path) { return fs::create_directory(path); }}};
#ifndef _WIN32
    cases.push_back({"a named pipe", [](const fs::path& path) { return mkfifo(path.string().c_str(), 0666) == 0; }});
#endif
    const std::string game = (dir / "game").string();
    touch(dir / "game" / "Jabwell.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "work" / "Jabwell.ini");
        ASSERT_TRUE(c.put(dir / "work" / "Jabwell.ini"));
        std::string ini, cfg;
        std::vector<std::string> refused;
        host_find_settings(nullptr, game.c_str(), &ini, &cfg, &refused);
        EXPECT_EQ(ini, game + "/Jabwell.ini");
        EXPECT_EQ(cfg, game + "/Jabwell.cfg");
        EXPECT_EQ(refused, std::vector<std::string>{"Jabwell.ini: not a regular file, not read"});
    }
}

TEST_F(HostSettingsFiles, APathTooLongIsNotTaken) {
    // A game folder whose settings path would not fit its buffer.
    std::string game = (dir / "game").string() + std::string(HOST_MAX_SETTINGS_PATH, '/');
    touch(dir / "game" / "Jabwell.ini");
    std::string ini, cfg;
    host_find_settings(nullptr, game.c_str(), &ini, &cfg);
    EXPECT_EQ(ini, "");
}

// The lock of the folder the saves go to: taken, held by another, or a
// name in its way (a folder, a link, a pipe) said and the run plays without
// saving.
namespace {
int lock_refused_with;
}  // namespace

TEST(HostSaveLock, ALockThatCannotBeTakenIsSaid) {
    const fs::path dir = fresh_test_folder("lock");
    const std::string folder = dir.string(), lock = folder + "/.jabwell-lock";
    struct Case {
        const char* what;
        bool (*put)(const std::string& lock);  // null: nothing in the way
        int refused;                           // the lock's error, as a file system gives it
        std::string unsaved, note;
    };
    std::vector<Case> cases = {
        {"nothing in the way", nullptr, 0, "", ""},
        {"another holds it", nullptr, -1, "another Jabwell is using the folder " + folder + ": this one plays without saving",
         ""},
        {"a folder", [](const std::string& path) { return fs::create_directory(path); }, 0,
         "the lock file " + lock + " is a folder, not a file: this one plays without saving", ""},
#ifndef _WIN32
        {"a link", [](const std::string& path) { return symlink("elsewhere", path.c_str()) == 0; }, 0,
         "the lock file " + lock + " is a link, which Jabwell locks nothing through: this one plays without saving", ""},
        {"a named pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }, 0,
         "the lock file " + lock + " is not a plain file (a pipe, a socket or a device): this one plays without saving",
         ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lock);
        if (c.put) {
            ASSERT_TRUE(c.put(lock));
        }
        intptr_t other = -1;
        if (c.refused < 0) {
            ASSERT_EQ(platform_lock_folder(folder.c_str(), &other), 1);
        }
        lock_refused_with = c.refused > 0 ? c.refused : 0;
        platform_lock_opened_hook = [] { return lock_refused_with; };
        intptr_t handle = 7;
        std::string note = "stale";
        EXPECT_EQ(host_lock_save_folder(folder, &handle, &note), c.unsaved);
        platform_lock_opened_hook = nullptr;
        EXPECT_EQ(note, c.note);
        EXPECT_EQ(handle != -1, c.unsaved.empty() && c.note.empty()) << "a lock is held only where it was taken";
        if (handle != -1) platform_unlock_folder(folder.c_str(), handle);
        if (other != -1) platform_unlock_folder(folder.c_str(), other);
    }
    fs::remove_all(dir);
}

// Where the file system takes no locks, the lock file itself is the lock:
// made new, naming this host and process; one a live process of this host
// names holds the folder, one whose process is gone is taken over and said,
// one from another host or one that names no holder is said with the file
// to remove, and a link is refused as ever. Every row's lock refuses locks.
#ifndef _WIN32
namespace {
std::string this_host_name() {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}
// A process id that no process has: a child's, once it has ended.
pid_t gone_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}
std::string lock_text(const std::string& lock) {
    std::ifstream f(lock, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

// This process's namespace and boot as a lock file's line names them.
std::string this_space_and_boot() {
    char link[64] = {};
    const ssize_t n = readlink("/proc/self/ns/pid", link, sizeof link - 1);
    std::string digits, boot, id;
    for (ssize_t i = 0; i < n; ++i)
        if (link[i] >= '0' && link[i] <= '9') digits += link[i];
    std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), id);
    return "pidns:" + (digits.empty() ? std::string("-") : digits) + " boot:" + (id.empty() ? std::string("-") : id);
}

std::string program_of_process(pid_t process) {
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(process) + "/comm"), name);
    return name;
}

TEST(HostSaveLock, TheLockFileNamesItsHolderAndIsHonouredWithOrWithoutLocks) {
    const fs::path dir = fresh_test_folder("lockfile");
    const std::string folder = dir.string(), lock = folder + "/.jabwell-lock", host = this_host_name();
    const std::string here = " " + this_space_and_boot() + "\n";
    const std::string me = host + " " + std::to_string(getpid()) + here;
    const pid_t gone = gone_process();
    ASSERT_NE(kill(gone, 0), 0);
    const std::string gone_line = host + " " + std::to_string(gone) + here;
    const std::string remove_it = ": if no other Jabwell is using the folder, remove it; this one plays without saving";
    const std::string live = "another Jabwell (process " + std::to_string(getpid()) + " on this host) is using the folder " +
                             folder + ": this one plays without saving";
    const std::string taken_over = "the lock file " + lock + " was left by process " + std::to_string(gone) +
                                   " on this host, which is gone (a run cut off): this one takes the folder over";
    auto elsewhere = [&](pid_t process) {
        return "the lock file " + lock + " says a Jabwell (process " + std::to_string(process) +
               " on this host) is using the folder, as counted in another process namespace than this one's (a sandbox "
               "or a container) or by an older Jabwell that does not say which, which this one cannot check from here: "
               "if none runs there, remove " + lock + "; this one plays without saving";
    };
    const std::string first = program_of_process(1);
    struct Case {
        const char* what;
        std::string text;  // the lock file's bytes before the start, where `there`
        bool there;
        bool link;   // a link to a file holding `text` in its place
        bool locks;  // the file system takes flock
        std::string unsaved, note;
    };
    std::vector<Case> cases = {
        {"nothing there", "", false, false, false, "", ""},
        {"held by this process", me, true, false, false, live, ""},
        {"left by a process that is gone", gone_line, true, false, false, "", taken_over},
        {"from another host", "elsewhere.example 4242 pidns:1 boot:1\n", true, false, false,
         "the lock file " + lock + " says a Jabwell on the host elsewhere.example (process 4242) is using the folder, "
         "which this one cannot check from here: if none runs there, remove " + lock + "; this one plays without saving",
         ""},
        {"from another host, in the older form", "elsewhere.example 4242\n", true, false, false,
         "the lock file " + lock + " says a Jabwell on the host elsewhere.example (process 4242) is using the folder, "
         "which this one cannot check from here: if none runs there, remove " + lock + "; this one plays without saving",
         ""},
        {"a host whose bytes a terminal takes for commands", "evil\xE2\x80\xAETSOH\x9B" "2J 4242 pidns:1 boot:1\n", true,
         false, false,
         "the lock file " + lock + " says a Jabwell on the host evil\\xE2\\x80\\xAETSOH\\x9B2J (process 4242) is using "
         "the folder, which this one cannot check from here: if none runs there, remove " + lock +
         "; this one plays without saving",
         ""},
        {"this host in another process namespace, its process not seen here",
         host + " " + std::to_string(gone) + " pidns:1" + here.substr(here.find(" boot:")), true, false, false,
         elsewhere(gone), ""},
        {"this host in the older form, which names no namespace", host + " " + std::to_string(gone) + "\n", true, false,
         false, elsewhere(gone), ""},
        {"this host in an earlier boot", host + " " + std::to_string(getpid()) + " " +
                                             this_space_and_boot().substr(0, this_space_and_boot().find(' ')) +
                                             " boot:00000000-0000-0000-0000-000000000000\n",
         true, false, false, "",
         "the lock file " + lock + " was left by process " + std::to_string(getpid()) +
             " on this host, which is gone (a run cut off): this one takes the folder over"},
        {"garbled", "held by me\n", true, false, false, "the lock file " + lock + " names no holder Jabwell can read" + remove_it, ""},
        {"empty", "", true, false, false, "the lock file " + lock + " names no holder Jabwell can read" + remove_it, ""},
        {"no last line end", gone_line.substr(0, gone_line.size() - 1), true, false, false,
         "the lock file " + lock + " names no holder Jabwell can read" + remove_it, ""},
        {"a process id out of range", host + " 99999999999999999999" + here, true, false, false,
         "the lock file " + lock + " names no holder Jabwell can read" + remove_it, ""},
        {"too long", std::string(100000, 'x') + " 1\n", true, false, false,
         "the lock file " + lock + " names no holder Jabwell can read" + remove_it, ""},
        {"a link to a gone holder's", gone_line, true, true, false,
         "the lock file " + lock + " is a link, which Jabwell locks nothing through: this one plays without saving", ""},
        // A start whose flock works still honours a holder by the file alone.
        {"with locks: held by this process by the file alone", me, true, false, true, live, ""},
        {"with locks: from another host", "elsewhere.example 4242 pidns:1 boot:1\n", true, false, true,
         "the lock file " + lock + " says a Jabwell on the host elsewhere.example (process 4242) is using the folder, "
         "which this one cannot check from here: if none runs there, remove " + lock + "; this one plays without saving",
         ""},
        {"with locks: left by a process that is gone", gone_line, true, false, true, "", taken_over},
        {"with locks: an empty one, a flock's", "", true, false, true, "", ""},
    };
    if (!first.empty() && first.rfind("jabwell", 0) != 0 && first != program_of_process(getpid()))
        cases.push_back({"a live process of this host that is not Jabwell", host + " 1" + here, true, false, false,
                         "the lock file " + lock + " names process 1 on this host, which runs " + first +
                             ", not Jabwell: if no Jabwell is using the folder, remove " + lock +
                             "; this one plays without saving",
                         ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lock);
        fs::remove_all(dir / "elsewhere");
        if (c.there) {
            const std::string at = c.link ? (dir / "elsewhere").string() : lock;
            std::ofstream(at, std::ios::binary) << c.text;
            if (c.link) fs::create_symlink(at, lock);
        }
        lock_refused_with = c.locks ? 0 : ENOLCK;
        platform_lock_opened_hook = [] { return lock_refused_with; };
        intptr_t handle = -1;
        std::string note;
        EXPECT_EQ(host_lock_save_folder(folder, &handle, &note), c.unsaved);
        EXPECT_EQ(note, c.note);
        EXPECT_EQ(handle != -1, c.unsaved.empty()) << "a run that saves holds the lock";
        if (handle != -1) {
            EXPECT_EQ(lock_text(lock), c.locks ? "" : me) << "the lock names this host and process, unless a flock holds it";
            intptr_t second = -1;
            std::string second_note;
            EXPECT_NE(host_lock_save_folder(folder, &second, &second_note), "") << "held, also within one process";
            EXPECT_EQ(second, -1);
            platform_unlock_folder(folder.c_str(), handle);
            EXPECT_FALSE(fs::exists(lock));
        } else {
            EXPECT_EQ(fs::is_symlink(lock) ? std::string("link") : lock_text(lock), c.link ? "link" : c.text)
                << "a lock this start does not take stays as it was";
        }
        platform_lock_opened_hook = nullptr;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), (c.there && handle == -1 ? 1 : 0) + (c.link ? 1 : 0))
            << "nothing else left in the folder";
    }
    fs::remove_all(dir);
}

// A lock file of another user's that this one may not open: it is there,
// and said as such, not as one that cannot be made.
TEST(HostSaveLock, ALockFileThatCannotBeOpenedIsSaidToBeThere) {
    const fs::path dir = fresh_test_folder("lockmode");
    const std::string folder = dir.string(), lock = folder + "/.jabwell-lock";
    std::ofstream(lock) << "";
    chmod(lock.c_str(), 0600);
    chmod(folder.c_str(), 0777);
    const bool administrator = geteuid() == 0;
    if (!administrator) chmod(lock.c_str(), 0);  // as another user's is to this one
    std::vector<fs::path> opened;  // the folders above, traversable by the user the open is made as
    for (fs::path up = dir.parent_path(); administrator && up != up.root_path(); up = up.parent_path())
        if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none) {
            GTEST_SKIP() << up << " cannot be passed through by another user";
        }
    if (administrator) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    intptr_t handle = -1;
    std::string note;
    const std::string unsaved = host_lock_save_folder(folder, &handle, &note);
    if (administrator) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(unsaved, "the lock file " + lock + " is there and cannot be opened (permission denied): if no other "
                       "Jabwell is using the folder, have its owner remove it; this one plays without saving");
    EXPECT_EQ(handle, -1);
    chmod(lock.c_str(), 0600);
    fs::remove_all(dir);
}

// Starts that all find the lock of a process that is gone, each coming at
// every step another takes in its take-over (three at once at most): the
// gone holder's file is replaced by one start's own in one step, the name
// never free between, so exactly one holds the folder and the others find
// its lock and play without saving.
namespace {
std::string race_folder;
std::vector<intptr_t> race_holders;
std::vector<std::string> race_said;
int race_depth;
void race_start() {
    intptr_t handle = -1;
    std::string note;
    race_said.push_back(host_lock_save_folder(race_folder, &handle, &note));
    if (handle != -1) race_holders.push_back(handle);
}
int another_start_comes(const char* call, const char* path) {
    if (race_depth < 2 && std::strstr(path, "/.jabwell-lock")) {
        ++race_depth;
        race_start();
        --race_depth;
    }
    return 0;
}
}  // namespace

TEST(HostSaveLock, OfStartsTakingOverAGoneHolderAtOnceOneHolds) {
    const fs::path dir = fresh_test_folder("lockrace");
    race_folder = dir.string();
    const std::string lock = race_folder + "/.jabwell-lock";
    std::ofstream(lock) << this_host_name() << " " << gone_process() << " " << this_space_and_boot() << "\n";
    race_depth = 0;
    race_holders.clear();
    race_said.clear();
    lock_refused_with = ENOLCK;
    platform_lock_opened_hook = [] { return lock_refused_with; };
    platform_folder_hook = another_start_comes;
    race_start();
    platform_folder_hook = nullptr;
    platform_lock_opened_hook = nullptr;
    ASSERT_GE(race_said.size(), 3u) << "three starts at once";
    EXPECT_EQ(race_holders.size(), 1u) << "exactly one holds the folder";
    const std::string others = "another Jabwell (process " + std::to_string(getpid()) + " on this host) is using the folder " +
                               race_folder + ": this one plays without saving";
    EXPECT_EQ(std::count(race_said.begin(), race_said.end(), others), std::ptrdiff_t(race_said.size() - 1));
    EXPECT_EQ(lock_text(lock), this_host_name() + " " + std::to_string(getpid()) + " " + this_space_and_boot() + "\n");
    for (const intptr_t held : race_holders) platform_unlock_folder(race_folder.c_str(), held);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 0) << "no file of a take-over is left";
    fs::remove_all(dir);
}
#endif

TEST(HostPicture, PaletteIsWidenedFromSixBits) {
    static uint8_t picture[64000];
    uint8_t palette[768] = {};
    const uint8_t entries[][3] = {{0, 0, 0}, {63, 1, 32}, {0xFF, 0x40, 16}};
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 3; ++k) palette[3 * p + k] = entries[p][k];
    picture[0] = 1;
    picture[63999] = 2;
    host_build_argb(picture, palette, host_argb);
    EXPECT_EQ(host_argb[0], 0xFFFF0482u);   // 63 -> FFh, 1 -> 04h, 32 -> 82h
    EXPECT_EQ(host_argb[1], 0xFF000000u);
    EXPECT_EQ(host_argb[63999], 0xFFFF0041u);  // bytes above 63 keep their low six bits
}

// ------------------------------------------------- window events as PC input

// host_frame over SDL events pushed by the test, without a window or audio.
// The files Jabwell itself makes in the game's folder, the probe of a
// folder's writing and the settings' temporary file, are made new: a link
// left under their names (from an unpacked archive) is removed, never
// written through.
TEST_F(HostSettingsFiles, ItsOwnFilesAreNotWrittenThroughALink) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#else
    const fs::path victim = dir / "victim.txt";
    auto fill_victim = [&] {
        std::FILE* f = std::fopen(victim.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("the player's own file", f);
        std::fclose(f);
    };
    auto victim_text = [&] {
        std::string text;
        if (std::FILE* f = std::fopen(victim.string().c_str(), "rb")) {
            for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
            std::fclose(f);
        }
        return text;
    };
    fill_victim();
    fs::create_symlink(victim, dir / "game" / ".jabwell-write-test");
    EXPECT_EQ(host_folder_write_problem((dir / "game").string()), "");
    EXPECT_EQ(victim_text(), "the player's own file");
    EXPECT_FALSE(fs::exists(dir / "game" / ".jabwell-write-test"));

    fs::create_symlink(victim, dir / "game" / "Jabwell.cfg.tmp");
    Settings s;
    cfg_defaults(&s);
    EXPECT_EQ(cfg_write_menu_cfg(&s, (dir / "game" / "Jabwell.cfg").string().c_str()), 1);
    EXPECT_EQ(victim_text(), "the player's own file");
    EXPECT_FALSE(fs::is_symlink(dir / "game" / "Jabwell.cfg"));
#endif
}

// What a run cut off while saving left is put away at the next start and
// said: a save's temporary file, which the game's next save would empty, is
// kept; a kept copy's unfinished temporary file is removed.
TEST_F(HostSettingsFiles, LeftoversOfARunCutOffWhileSavingArePutAway) {
    const fs::path save = dir / "game";
    auto put = [](const fs::path& path, const char* text) { std::ofstream(path, std::ios::binary) << text; };
    put(save / "CAREER.$$$", "the new career, whole");
    put(save / "CAREER.DAT", "the old career");
    fs::create_directories(save / "kept");
    put(save / "kept" / "RECORDS.DAT.tmp", "half a cop");
    const std::string s = save.string();
    EXPECT_EQ(host_tidy_leftovers(s),
              (std::vector<std::string>{s + "/kept/RECORDS.DAT.tmp, an unfinished copy left by a run that was cut off, is removed",
                                        s + "/CAREER.$$$, a save the game had not finished (the run was cut off while it "
                                            "saved), is kept as " + s + "/kept/CAREER.$$$"}));
    std::ifstream kept(save / "kept" / "CAREER.$$$");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the new career, whole");
    EXPECT_FALSE(fs::exists(save / "CAREER.$$$"));
    EXPECT_FALSE(fs::exists(save / "kept" / "RECORDS.DAT.tmp"));
    EXPECT_TRUE(fs::exists(save / "CAREER.DAT"));
    EXPECT_TRUE(host_tidy_leftovers(s).empty());  // said once
}

// kept/ swapped for a link to a folder outside between the tidy's look at it
// and its call (the race held open there by the folder hook): the removal
// of an unfinished copy and the set-aside of a leftover act in the kept/
// that was opened, and nothing outside is removed or replaced. Where the
// host keeps an opened folder where it is (Windows), the swap is refused.
TEST_F(HostSettingsFiles, TheTidyActsInTheKeptItOpened) {
    const fs::path save = dir / "game", outside = dir / "outside";
    auto put = [](const fs::path& path, const char* text) { std::ofstream(path, std::ios::binary) << text; };
    auto text_of = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* at : {"kept/RECORDS.DAT.tmp", "CAREER.$$$"}) {
        SCOPED_TRACE(at);
        fs::remove_all(save);
        fs::remove_all(outside);
        fs::create_directories(save / "kept");
        fs::create_directories(outside);
        put(save / "CAREER.$$$", "the new career, whole");
        put(save / "kept" / "RECORDS.DAT.tmp", "half a cop");
        put(outside / "RECORDS.DAT.tmp", "the player's own file");
        put(outside / "CAREER.$$$", "the player's own file");
        folder_swap_at = FolderSwapAt{save.string() + "/" + at, (save / "kept").string(), outside.string()};
        platform_folder_hook = [](const char*, const char* path) { return swap_when_at(path); };
        const std::vector<std::string> said = host_tidy_leftovers(save.string());
        platform_folder_hook = nullptr;
        EXPECT_TRUE(folder_swap_at.made);
        EXPECT_EQ(said.size(), 2u) << testing::PrintToString(said);
        EXPECT_EQ(text_of(outside / "RECORDS.DAT.tmp"), "the player's own file");
        EXPECT_EQ(text_of(outside / "CAREER.$$$"), "the player's own file");
        const fs::path landed = fs::exists(save / "kept.moved") ? save / "kept.moved" : save / "kept";
        if (std::string(at) == "CAREER.$$$") {
            EXPECT_EQ(text_of(landed / "CAREER.$$$"), "the new career, whole");
            EXPECT_FALSE(fs::exists(save / "CAREER.$$$"));
        } else {
            EXPECT_FALSE(fs::exists(landed / "RECORDS.DAT.tmp"));
        }
    }
}

// Jabwell's write test meets whatever is under its name: a leftover file, a
// link or a pipe goes (never followed, never waited on) and the folder is
// found writable; a folder there is the player's, and is said by the
// probe's name, not as a folder that cannot be written. A file put there
// between the look and the make is looked at and removed once more; one put
// there each time is said as what it is, never as one Jabwell cannot remove.
namespace {
int probes_planted;  // files still to put under the probe's name at its make (-1: at every one)
int plant_at_probe(const char* call, const char* path) {
    if (std::strcmp(call, "create") == 0 && std::strstr(path, "/.jabwell-write-test") && probes_planted != 0) {
        if (probes_planted > 0) --probes_planted;
        std::ofstream(path) << "another program's";
    }
    return 0;
}
}  // namespace

TEST_F(HostSettingsFiles, TheWriteTestSaysWhatIsInItsWay) {
    const fs::path game = dir / "game", probe = game / ".jabwell-write-test";
    const std::string g = game.string();
    const std::string own = g + "/.jabwell-write-test, the file Jabwell makes to learn that it can write in the folder, ";
    struct Case {
        const char* what;
        void (*put)(const fs::path& probe);
        int planted;  // files put under the name at the make (-1: at every one)
        std::string said;
        bool stays;  // what was put there stays
    };
    const std::vector<Case> cases = {
        {"a leftover file", [](const fs::path& p) { std::ofstream(p) << "a leftover"; }, 0, "", false},
#ifndef _WIN32
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.string().c_str(), 0600), 0); }, 0, "", false},
#endif
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, 0, own + "has a folder in its place: move it away",
         true},
        {"a file made there between the look and the make", nullptr, 1, "", false},
        {"a file made there at every make", nullptr, -1,
         own + "was made again by something else each time Jabwell removed it and made its own: if nothing else "
               "writes in the folder, remove it",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(probe);
        if (c.put) c.put(probe);
        probes_planted = c.planted;
        platform_folder_hook = plant_at_probe;
        EXPECT_EQ(host_folder_write_problem(g), c.said);
        platform_folder_hook = nullptr;
        EXPECT_EQ(fs::exists(fs::symlink_status(probe)), c.stays);
    }
    fs::remove_all(probe);
}

class HostFrameEvents : public ::testing::Test {
protected:
    static inline std::vector<std::pair<int32_t, bool>> camera_keys;
    static inline bool camera_is_on = false;

    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        host_switches = HostSwitches{};
        host_switches.fast = true;
        host_switches.frames = -1;
        cfg_defaults(&host_settings);
        host_stop = false;
        std::memset(host_key_state, 0, sizeof host_key_state);
        cpu_key_ring_read = cpu_key_ring_write = 0;
        host_camera = HostCameraLinks{nullptr, [] { return camera_is_on; },
                                      [](int32_t index, bool pressed) { camera_keys.push_back({index, pressed}); }};
        camera_keys.clear();
        camera_is_on = false;
        MenuSetup setup{};
        setup.settings = &host_settings;
        menu_close();
        menu_init(&setup);
    }
    void TearDown() override {
        menu_close();
        host_close_joystick();
        host_camera = HostCameraLinks{};
        SDL_Quit();
    }
    static void push_key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
    }
    // The bytes the game's keyboard would read since the last call.
    static std::vector<int> ring() {
        std::vector<int> bytes;
        while (cpu_key_ring_read != cpu_key_ring_write) {
            bytes.push_back(cpu_key_ring[cpu_key_ring_read]);
            cpu_key_ring_read = (cpu_key_ring_read + 1) % KEY_RING_SIZE;
        }
        return bytes;
    }
};

TEST_F(HostFrameEvents, HeldKeyIsOnePressAndItsRelease) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A, true);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A, true);
    EXPECT_TRUE(host_frame(nullptr, 1));
    EXPECT_EQ(ring(), (std::vector<int>{0x1E}));
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A, true);
    EXPECT_TRUE(host_frame(nullptr, 2));
    EXPECT_TRUE(ring().empty());
    push_key(SDL_KEYUP, SDL_SCANCODE_A);
    EXPECT_TRUE(host_frame(nullptr, 3));
    EXPECT_EQ(ring(), (std::vector<int>{0x9E}));
}

TEST_F(HostFrameEvents, KeyHeldIntoTheMenuIsReleasedThereAndMenuKeysStayInIt) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A);
    EXPECT_TRUE(host_frame(nullptr, 1));
    EXPECT_EQ(ring(), (std::vector<int>{0x1E}));
    // F4 opens the menu; A is let go and B tapped inside it; F4 closes it.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F4);
    push_key(SDL_KEYUP, SDL_SCANCODE_F4);
    push_key(SDL_KEYUP, SDL_SCANCODE_A);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_B);
    push_key(SDL_KEYUP, SDL_SCANCODE_B);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F4);
    push_key(SDL_KEYUP, SDL_SCANCODE_F4);
    EXPECT_TRUE(host_frame(nullptr, 2));
    EXPECT_FALSE(menu_is_open());
    EXPECT_EQ(ring(), (std::vector<int>{0x9E}));
}

TEST_F(HostFrameEvents, FunctionKeysGoToTheCameraWhileItIsOn) {
    camera_is_on = true;
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F5);
    push_key(SDL_KEYUP, SDL_SCANCODE_F5);
    EXPECT_TRUE(host_frame(nullptr, 1));
    EXPECT_TRUE(ring().empty());
    EXPECT_EQ(camera_keys, (std::vector<std::pair<int32_t, bool>>{{4, true}, {4, false}}));

    camera_is_on = false;
    camera_keys.clear();
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F5);
    push_key(SDL_KEYUP, SDL_SCANCODE_F5);
    EXPECT_TRUE(host_frame(nullptr, 2));
    EXPECT_EQ(ring(), (std::vector<int>{0x3F, 0xBF}));
    EXPECT_TRUE(camera_keys.empty());
}

TEST_F(HostFrameEvents, ControllerDpadOverridesTheStick) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    if (!SDL_IsGameController(index)) GTEST_SKIP() << "no controller mapping for a virtual joystick";
    host_open_joystick(index);
    ASSERT_NE(host_controller, nullptr);
    SDL_Joystick* j = host_joystick;
    struct Case {
        const char* what;
        int16_t stick_x;
        bool left, right;
        uint8_t x;
    } cases[] = {
        {"stick right alone", 32767, false, false, 255},
        {"d-pad left wins over the stick pushed right", 32767, true, false, 0},
        {"d-pad left and right together", 0, true, true, 255},
        {"stick centred", 0, false, false, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, c.stick_x);
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, c.left);
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, c.right);
        EXPECT_TRUE(host_frame(nullptr, 1));
        EXPECT_EQ(cpu_joystick.a_x, c.x);
    }
    host_close_joystick();
    SDL_JoystickDetachVirtual(index);
}

}  // namespace
