// The MCGA/VGA program played headless by the real front end on the
// synthetic game: floppy images made with mtools, SDL's dummy drivers,
// JABWELL_FAST, a key script, screenshots and a WAV recording. Each run
// leaves its pictures as PNG files in the build folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/tests/synthetic_game.h"
#include "testing/synth_font.h"
#include "testing/synth_keys.h"
#include "testing/synth_game.h"
#include "testing/synth_picture.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

// The scripted run: the title page until Space (250), the main menu until
// Esc (300) opens the quit dialog, answered with Left (400) and Enter (480):
// the game ends with exit code 0. Screenshots: the title page (200), the
// menu (290), the dialog (350).
constexpr int SCRIPT_FRAMES = 700;
const char* const SCRIPT_KEYS = SYNTH_KEYS_QUIT;
constexpr uint64_t TITLE = 200, MENU = 290, DIALOG = 350;
const std::vector<uint64_t> SCRIPT_SHOTS = {TITLE, MENU, DIALOG};

// The pictures as the synthetic data draws them: the title page is slot
// 11's first entry, the title page of the whole screen
// (testing/synth_picture.h) in the MCGA/VGA program's colours; the menu
// draws slot 8's four frames: a whole screen of colour 0, then three at the
// top left, the last (colour 83) over the others. Palette 0 throughout.
void expect_title(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    const synth_picture::Screen title = synth_picture::title();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(p.at(x, y), palette0(SYNTH_VGA_PICTURE_COLOURS[title.at(x, y)])) << x << "," << y;
}

void expect_menu(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(p.at(x, y), palette0(83)) << x << "," << y;
}

// The quit dialog: filled with colour 8, framed and written with colour 250,
// outlined with colour 0; the interface archive's picture i is of colour
// 200 + i.
void expect_dialog(const Picture& p) {
    expect_quit_dialog(p, 8, 250, 0, [](int i) { return 200 + i; }, palette0);
}

TEST_F(SyntheticGame, PlaysFromTheTitleToTheQuitDialog) {
    Outcome o = play("script", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
    expect_clean(o);
    expect_title(o.shots[TITLE]);
    expect_menu(o.shots[MENU]);
    expect_dialog(o.shots[DIALOG]);
    expect_quit_by_the_game(o);
    // The menu's whole screen, pinned.
    EXPECT_EQ(fnv(o.shots[MENU].rgb), MENU_CHECKSUM);
    // The exhibition bout from this menu is played in play_bout_test.cpp.
}

// The same script twice gives the same pictures and the same recording.
TEST_F(SyntheticGame, TheSameRunTwiceIsTheSame) {
    Outcome a = play("twice-a", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
    Outcome b = play("twice-b", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
    expect_same_runs(a, b, SCRIPT_SHOTS);
}

// Each sound choice of the program starts its driver and plays the same
// script to the same pictures and the same end; the menu's whole screen is
// the same whatever the driver left in memory.
TEST_F(SyntheticGame, EverySoundChoicePlaysTheScript) {
    struct Choice {
        const char* name;
        const char* tail;
    };
    const Choice choices[] = {
        {"speaker", "n spk7.drv d"}, {"opl2", "n fma7.drv d"}, {"blaster", "n dsp7.drv d"},
        {"tandy", "n tns7.drv d"},   {"none", "n spk7.drv q"},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        Outcome o = play(std::string("sound-") + c.name, c.tail, SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
        expect_clean(o);
        expect_title(o.shots[TITLE]);
        expect_menu(o.shots[MENU]);
        EXPECT_EQ(fnv(o.shots[MENU].rgb), MENU_CHECKSUM);
        expect_dialog(o.shots[DIALOG]);
        expect_quit_by_the_game(o);
    }
}

// A sound driver's file that is not on the disks: the game shows its title
// page, and after Space its run-time library ends it with exit code 3. The
// player is told what the game wrote on the screen and the file it did not
// find.
TEST_F(SyntheticGame, ADriverThatIsNotOnTheDisksIsNamedWhenTheGameEnds) {
    Outcome o = play("no-driver", "n tdy7.drv d", SCRIPT_FRAMES, {}, SCRIPT_KEYS);
    EXPECT_EQ(o.code, 3) << o.err;
    EXPECT_EQ(o.err, "jabwell: the game ended with exit code 3. The last it wrote on the screen:\n"
                     "  Abnormal program termination\n"
                     "jabwell: the last file it asked for and did not find: TDY7.DRV\n");
}

// The MIDI choice with the stand-in of the MT-32 library: the synthetic
// roms are taken, the script plays to its end, and the synth receives the
// driver's bytes: on each of the 16 channels All Notes Off (Bn 7B 00) and
// Reset All Controllers (Bn 79 00), each message whole and in order.
TEST_F(SyntheticGame, TheMidiChoiceSendsTheDriversBytesToTheSynth) {
    const std::string env = midi_env();
    Outcome o = play("midi", "n las7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS, env);
    EXPECT_NE(o.err.find("jabwell: the MT-32 (mt32_2_04) from "), std::string::npos) << o.err;
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err.find("rekode:"), std::string::npos) << o.err;
    expect_title(o.shots[TITLE]);
    EXPECT_EQ(fnv(o.shots[MENU].rgb), MENU_CHECKSUM);
    expect_dialog(o.shots[DIALOG]);
    expect_quit_by_the_game(o);

    // The bytes the synth received, in order.
    const std::vector<int> bytes = midi_received();
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_TRUE(has_midi_message(bytes, 0xB0 + channel, 0x7B, 0)) << "all notes off, channel " << channel;
        EXPECT_TRUE(has_midi_message(bytes, 0xB0 + channel, 0x79, 0)) << "reset controllers, channel " << channel;
    }
}

}  // namespace
