// The Tandy program played headless by the real front end on the synthetic
// game: the title page, the main menu and the quit dialog, answered so that
// the game ends by itself with exit code 0, and an exhibition bout to its
// result screen and back. The pictures are checked against
// references built here from the synthetic data through the Tandy layout
// (16 colours, the palette registers as the BIOS's mode 9 leaves them); each
// shot is written as a PNG into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tests/career_road.h"
#include "e2e/tests/synthetic_game.h"
#include "testing/synth_career.h"
#include "testing/synth_font.h"
#include "testing/synth_keys.h"
#include "testing/synth_picture.h"
#include "testing/synth_result.h"
#include "testing/synth_tandy.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

// The front end reads no settings file with JABWELL_FAST: the program is
// chosen by name.
const std::string TANDY = "JABWELL_PROGRAM=ZQKTDY.EXE";

// The title page until Space (250), the menu until Esc (300), the quit
// dialog's Left (400) and Enter (480). Shots: the title (200), the menu
// (290), the dialog (350).
constexpr int SCRIPT_FRAMES = 700;
constexpr uint64_t TITLE = 200, MENU = 290, DIALOG = 350;
const std::vector<uint64_t> SCRIPT_SHOTS = {TITLE, MENU, DIALOG};

// The 16 colours of mode 9 with the palette registers at their start values.
uint32_t tandy_rgb(int i) {
    static const uint32_t colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return colours[i & 15];
}

// The menu's whole screen (FNV-1a of its RGB bytes), pinned after looking at
// its PNG.
constexpr uint32_t TANDY_MENU_CHECKSUM = 2074104789u;

// The title page: picture 11's first entry, 160 bytes (320 pixels) by 200
// rows, the title page (testing/synth_picture.h) in the Tandy program's
// colours, revealed over the whole screen.
void expect_title(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    const synth_picture::Screen title = synth_picture::title();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(p.at(x, y), tandy_rgb(SYNTH_TANDY_PICTURE_COLOURS[title.at(x, y)])) << x << "," << y;
}

// The menu: picture 8's first entry, a whole screen of colour 0, then its
// three small entries at the top left, the last drawn (colour 11) on top;
// an 8 by 8 entry of picture 15 (colour 3) at (160, 11); and the buttons'
// pictures, the interface archive's picture i in its own colour.
int tandy_button(int i) { return synth_tandy_button_colour(size_t(i)); }
void expect_menu(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int c = 0;
            if (x < 8 && y < 8) c = 11;
            if (x >= 160 && x < 168 && y >= 11 && y < 19) c = 3;
            ASSERT_EQ(p.at(x, y), tandy_rgb(menu_widgets(x, y, c, tandy_button))) << x << "," << y;
        }
    EXPECT_EQ(fnv(p.rgb), TANDY_MENU_CHECKSUM);
}

// The quit dialog over the menu: its question "Quit?" is narrower than the
// box's least text width of 128, so the box is 144 by 45 at (88, 150),
// filled with the colour word 8888h (colour 8) and framed with FFFFh (15).
// The question is centred on 320 pixels (x 140) on row 155 and outlined:
// drawn in colour 0 at the eight neighbours of (141, 156), then in the
// colour word's 15 at (141, 156); the answers under it in the interface
// archive's colours.
void expect_dialog(const Picture& p) {
    expect_quit_dialog(p, int(SYNTH_TANDY_BOX & 15), int(SYNTH_TANDY_INK & 15), 0, tandy_button, tandy_rgb);
}

// The game ended through its quit dialog, soon after the Enter of frame 480,
// well before the frame limit (which ends the run with code 4): the
// recording's length in the Tandy program's frames of 16,689 us.
void expect_tandy_quit_by_the_game(const Outcome& o) {
    EXPECT_EQ(o.code, 0) << o.err;
    ASSERT_GT(o.wav.size(), 44u);
    const double frames = double(o.wav.size() - 44) / 2 / 44100.0 / 0.016689;
    EXPECT_GT(frames, 475);
    EXPECT_LT(frames, 520);
}

TEST_F(SyntheticGame, TheTandyProgramPlaysFromTheTitleToTheQuitDialog) {
    Outcome o = play("tandy", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_QUIT, TANDY);
    expect_clean(o);
    expect_title(o.shots[TITLE]);
    expect_menu(o.shots[MENU]);
    expect_dialog(o.shots[DIALOG]);
    expect_tandy_quit_by_the_game(o);
}

// The recording's largest sample, in 16-bit units, over the whole run or
// over the Tandy program's frames [from, to).
int loudest(const Outcome& o, int from = 0, int to = 1 << 20) {
    const double samples_per_frame = 44100.0 * 0.016689;
    const size_t first = 44 + 2 * size_t(from * samples_per_frame), last = 44 + 2 * size_t(to * samples_per_frame);
    int peak = 0;
    for (size_t i = first; i + 1 < o.wav.size() && i < last; i += 2) {
        const int v = int16_t(uint16_t(uint8_t(o.wav[i]) | uint8_t(o.wav[i + 1]) << 8));
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak;
}

// Each sound choice plays the script to the same pictures and the same end;
// the title song is heard with the speaker, FM, Sound Blaster and Tandy
// sound chip drivers, and nothing without sound. The song plays from near
// frame 20 (frame 80 on FM) until the menu's Esc at 300: it is heard in
// every window of 40 frames in between, so that a song that stopped after
// its first notes would fail.
TEST_F(SyntheticGame, EveryTandySoundChoicePlaysTheScript) {
    struct Choice {
        const char* name;
        const char* tail;
        bool sound;
    };
    const Choice choices[] = {
        {"speaker", "n spk7.drv d", true}, {"opl2", "n fma7.drv d", true}, {"blaster", "n dsp7.drv d", true},
        {"tandy", "n tns7.drv d", true},   {"none", "n spk7.drv q", false},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        Outcome o = play(std::string("tandy-sound-") + c.name, c.tail, SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_QUIT, TANDY);
        expect_clean(o);
        expect_title(o.shots[TITLE]);
        expect_menu(o.shots[MENU]);
        expect_dialog(o.shots[DIALOG]);
        expect_tandy_quit_by_the_game(o);
        if (c.sound) {
            for (int f = 100; f < 300; f += 40) EXPECT_GT(loudest(o, f, f + 40), 1000) << "frames " << f;
        }
        if (std::string(c.name) == "none") {
            EXPECT_EQ(loudest(o), 0);
        }
    }
}

// The MIDI choice with the stand-in of the MT-32 library plays the script
// to the same pictures and end, and the synth receives the driver's bytes:
// All Notes Off (Bn 7B 00) on each of the 16 channels, each message whole.
TEST_F(SyntheticGame, TheTandyMidiChoiceSendsTheDriversBytesToTheSynth) {
    Outcome o = play("tandy-midi", "n las7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_QUIT, midi_env() + " " + TANDY);
    expect_clean(o);
    expect_title(o.shots[TITLE]);
    expect_menu(o.shots[MENU]);
    expect_dialog(o.shots[DIALOG]);
    expect_tandy_quit_by_the_game(o);
    const std::vector<int> bytes = midi_received();
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_TRUE(has_midi_message(bytes, 0xB0 + channel, 0x7B, 0)) << "all notes off, channel " << channel;
}

// The same script twice gives the same pictures and the same recording.
TEST_F(SyntheticGame, TheSameTandyRunTwiceIsTheSame) {
    Outcome a = play("tandy-twice-a", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_QUIT, TANDY);
    Outcome b = play("tandy-twice-b", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_QUIT, TANDY);
    expect_same_runs(a, b, SCRIPT_SHOTS);
}

// The exhibition bout of two computer boxers; testing/synth_keys.h says
// what each key of the script does when (the Tandy program keeps to the
// MCGA/VGA program's times). FIGHT is a frame of the first round, RESULT
// one of the result screen waiting for fire, MENU_AGAIN and DIALOG_AGAIN
// the menu and the quit dialog after it.
const char* const TANDY_BOUT_KEYS = SYNTH_KEYS_BOUT;
constexpr int BOUT_FRAMES = 20950;
constexpr uint64_t FIGHT = 2120, RESULT = 19790, MENU_AGAIN = 20400, DIALOG_AGAIN = 20500;

// The ring's ropes as the Tandy program draws them across the view: row,
// first and last column, colour.
struct Rope {
    int y, x1, x2, colour;
};
constexpr Rope ROPES[] = {{88, 15, 304, 12}, {89, 15, 304, 12}, {90, 15, 304, 4},   {91, 15, 304, 4},
                          {104, 15, 302, 7}, {105, 15, 302, 15}, {106, 15, 302, 7}, {107, 15, 302, 8},
                          {120, 17, 302, 1}, {121, 17, 302, 9},  {122, 17, 302, 1}, {123, 17, 302, 1}};

// The colours the figures are drawn in: each boxer's own, the bodies', and
// the colour word the program gives both figures' limbs (6666h).
constexpr int PLAYER = SYNTH_TANDY_PLAYER & 15, OPPONENT = SYNTH_TANDY_OPPONENT & 15, BODY = SYNTH_TANDY_BODY & 15;
constexpr int LIMBS = 6;

// The whole fight frame (FNV-1a of its RGB bytes), pinned after looking at
// its PNG.
constexpr uint32_t TANDY_FIGHT_CHECKSUM = 898593435u;

// A frame of the bout's first round. The view shows the backdrop, black
// with its mark (colour 10, 16 by 8 at the top left), the ropes across it
// and above them the two boxers on their marks: every pixel above the
// ropes is the backdrop's or a figure's, the player's colour only left of
// the centre, the opponent's only right of it (a punch carries an arm out
// to the other's chin, up to the centre). Below the view the panel: a
// column of colour 8 below its top lines.
void expect_tandy_fight_frame(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(p.at(x, y), tandy_rgb(x < SYNTH_TANDY_MARK_W ? SYNTH_TANDY_BACKDROP_MARK : 0)) << x << "," << y;
    for (const Rope& r : ROPES)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(p.at(x, r.y), tandy_rgb(x >= r.x1 && x <= r.x2 ? r.colour : 0)) << x << "," << r.y;
    for (int y = 161; y < 200; ++y) ASSERT_EQ(p.at(134, y), tandy_rgb(8)) << y;
    int seen[2][4] = {};  // left and right of the centre; player, opponent, body, limbs
    const int figure[4] = {PLAYER, OPPONENT, BODY, LIMBS};
    for (int y = SYNTH_TANDY_MARK_H; y < ROPES[0].y; ++y)
        for (int x = 0; x < 320; ++x) {
            int part = -1;
            for (int k = 0; k < 4; ++k)
                if (p.at(x, y) == tandy_rgb(figure[k])) part = k;
            if (part < 0) {
                ASSERT_EQ(p.at(x, y), tandy_rgb(0)) << x << "," << y;
                continue;
            }
            ++seen[x < 160 ? 0 : 1][part];
        }
    EXPECT_GE(seen[0][0], 30);
    EXPECT_EQ(seen[0][1], 0);
    EXPECT_GE(seen[1][1], 30);
    EXPECT_EQ(seen[1][0], 0);
    for (int side : {0, 1}) {
        EXPECT_GE(seen[side][2], 20) << side;
        EXPECT_GE(seen[side][3], 60) << side;
    }
}

// The result screen (FNV-1a of its RGB bytes), pinned after looking at its
// PNG.
constexpr uint32_t TANDY_RESULT_CHECKSUM = 1563231285u;

// The result screen of the bout (CP49 against CP49, both throwing: the
// decision the page's run figures give), built from synth_result's boxes in
// the Tandy colours: on black, the frame picture and one of its six
// variants; the result's lines in the synthetic font, centred at rows 34,
// 46 (and 58) in ink 0 (synthetic_game.h); the backdrop's first image at its
// place and mirrored beside it,
// with its three boxes around the view; the three lines of the replay's
// view, each colour byte drawn whole, so that even pixels are black and odd
// ones the colour; over that the replay's last frame in the view (160 by
// 102 at 80, 87), the two boxers on the backdrop. The figures are checked by
// their colours and sides only (the whole screen is pinned by its
// checksum). The Tandy program keeps its palette for the wait for fire.
void expect_tandy_result_screen(const Picture& p) {
    using namespace synth_result;
    ASSERT_FALSE(p.rgb.empty());
    std::vector<int> want(320 * 200, 0);
    auto box = [&](const Box& b, int colour) {
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) want[size_t(y) * 320 + size_t(x)] = colour;
    };
    box(FRAME, SYNTH_TANDY_RESULT_FRAME);
    int variant = -1;
    for (int k = 0; k < VARIANTS; ++k)
        if (p.at(VARIANT.x, VARIANT.y) == tandy_rgb(SYNTH_TANDY_RESULT_VARIANT + k)) variant = k;
    ASSERT_GE(variant, 0) << "no variant of the frame at its place";
    box(VARIANT, SYNTH_TANDY_RESULT_VARIANT + variant);
    for (const auto& [text, row] : page_result_lines("Tandy")) {
        const int x0 = (320 - synth_font::width(text.c_str())) / 2;
        for (int y = row; y < row + synth_font::CELL; ++y)
            for (int x = 0; x < 320; ++x)
                if (text_ink(text, x0, row, x, y)) want[size_t(y) * 320 + size_t(x)] = 0;
    }
    const uint16_t half = uint16_t(BACKDROP.w / 2);
    box({BACKDROP.x, BACKDROP.y, half, BACKDROP.h, 0}, SYNTH_TANDY_RESULT_BACKDROP);
    box({uint16_t(BACKDROP.x + half), BACKDROP.y, half, BACKDROP.h, 0}, SYNTH_TANDY_RESULT_BACKDROP_RIGHT);
    box({160, BACKDROP.y, half, BACKDROP.h, 0}, SYNTH_TANDY_RESULT_BACKDROP_RIGHT);
    box({uint16_t(160 + half), BACKDROP.y, half, BACKDROP.h, 0}, SYNTH_TANDY_RESULT_BACKDROP);
    for (int k = 0; k < 3; ++k) box(AROUND[k], SYNTH_TANDY_RESULT_AROUND[k]);
    for (const auto& [y, colour] : {std::pair{141, 4}, {142, 4}, {150, 15}, {151, 15}, {158, 1}, {159, 1}})
        for (int x = 86; x <= 233; ++x) want[size_t(y) * 320 + size_t(x)] = x % 2 ? colour : 0;
    // Inside the view a pixel in one of the figures' colours is a boxer's
    // (counted by side and colour); every other pixel is what the screen
    // shows without the figures.
    int seen[2][4] = {};  // left and right of the centre; player, opponent, body, limbs
    const int figure[4] = {PLAYER, OPPONENT, BODY, LIMBS};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 80 && x < 240 && y >= 87 && y < 189;
            int part = -1;
            for (int k = 0; k < 4 && inside; ++k)
                if (p.at(x, y) == tandy_rgb(figure[k])) part = k;
            if (part >= 0)
                ++seen[x < 160 ? 0 : 1][part];
            else
                ASSERT_EQ(p.at(x, y), tandy_rgb(want[size_t(y) * 320 + size_t(x)])) << x << "," << y;
        }
    expect_boxers_on_their_sides(seen, 10, {5, 20});
}

// The menu after the bout: picture 8's whole-screen entry of colour 0, its
// last small entry (colour 11) at the top left and the buttons' pictures,
// with the focus on the bout's button and no frame on any; the pointer is
// hidden.
void expect_menu_after_the_bout(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int want = menu_widgets(x, y, x < 8 && y < 8 ? 11 : 0, tandy_button, 1, -1);
            ASSERT_EQ(p.at(x, y), tandy_rgb(want)) << x << "," << y;
        }
}

// The exhibition bout from the title to the quit: the options hand both
// corners to the computer, the bout runs its presentation and three rounds
// to the result screen, Space goes back to the menu, and the quit dialog
// ends the game by itself, soon after the Enter of frame 20630.
TEST_F(SyntheticGame, TheTandyProgramPlaysAnExhibitionBoutToItsResult) {
    Outcome o = play("tandy-bout", "n spk7.drv d", BOUT_FRAMES, {FIGHT, RESULT, MENU_AGAIN, DIALOG_AGAIN}, TANDY_BOUT_KEYS, TANDY);
    expect_clean(o);
    expect_tandy_fight_frame(o.shots[FIGHT]);
    // The second boxer's number, CP49's 50, whole on the panel.
    expect_second_number_whole(o.shots[FIGHT], "50");
    EXPECT_EQ(fnv(o.shots[FIGHT].rgb), TANDY_FIGHT_CHECKSUM);
    expect_tandy_result_screen(o.shots[RESULT]);
    expect_page_figure("Tandy", BOUT_RESULT_FIGURE, read_result_text(o.shots[RESULT]));
    EXPECT_EQ(fnv(o.shots[RESULT].rgb), TANDY_RESULT_CHECKSUM);
    expect_menu_after_the_bout(o.shots[MENU_AGAIN]);
    expect_dialog(o.shots[DIALOG_AGAIN]);
    ASSERT_GT(o.wav.size(), 44u);
    const double frames = double(o.wav.size() - 44) / 2 / 44100.0 / 0.016689;
    EXPECT_GT(frames, 20620);
    EXPECT_LT(frames, 20750);
    // The options the run chose were saved, in the save folder beside the
    // run's own program.
    EXPECT_TRUE(fs::exists(root / "tandy-bout" / "save" / "OPTIONS.DAT"));
}

// The same bout twice, through its presentation to the fight frame: the
// same pictures and recording, and no stop of the machine on the way.
TEST_F(SyntheticGame, TheSameTandyBoutTwiceIsTheSame) {
    const std::vector<uint64_t> shots = {1200, FIGHT};
    Outcome a = play("tandy-bout-a", "n spk7.drv d", int(FIGHT) + 1, shots, TANDY_BOUT_KEYS, TANDY);
    Outcome b = play("tandy-bout-b", "n spk7.drv d", int(FIGHT) + 1, shots, TANDY_BOUT_KEYS, TANDY);
    expect_same_runs(a, b, shots, FRAMES_ENDED);  // stopped at the fight frame
    expect_tandy_fight_frame(a.shots[FIGHT]);
    EXPECT_EQ(fnv(a.shots[FIGHT].rgb), TANDY_FIGHT_CHECKSUM);
}

// The setting video = tandy (read when the run is not the fast one) chooses
// the Tandy program: it plays the same script to the same end.
TEST_F(SyntheticGame, TheTandySettingRunsTheTandyProgram) {
    const fs::path work = root / "setting";
    fs::create_directories(work);
    const fs::path exe = own_program(work);
    std::ofstream(work / "Jabwell.ini") << "[General]\nvideo = tandy\n";
    const std::string command = "cd '" + work.string() +
                                "' && env -u DISPLAY -u JABWELL_FAST -u JABWELL_PROGRAM SDL_VIDEODRIVER=dummy"
                                " SDL_AUDIODRIVER=dummy JABWELL_EPOCH=0 JABWELL_FRAMES=700 JABWELL_WAV=sound.wav"
                                " JABWELL_KEYS='" + std::string(SYNTH_KEYS_QUIT) + "' '" +
                                exe.string() + "' '" + game.string() + "' n spk7.drv d 2>err";
    Outcome o;
    o.code = shell(command);
    o.err = read_file(work / "err");
    o.wav = read_file(work / "sound.wav");
    EXPECT_NE(o.err.find("settings from Jabwell.ini"), std::string::npos) << o.err;
    expect_clean(o);
    expect_tandy_quit_by_the_game(o);
}

// The Tandy career road from an empty save folder, then the next bout on the
// folder it left and the road again on that folder (which books nothing
// and runs to its frame limit), as the MCGA/VGA program's (play_career_test.cpp): the
// new boxer the career file's third entry (the MCGA/VGA program's file,
// ALPHA and BRAVO), its figure model 3 and its first colour value 3; its
// first bout, against CP48, lost, its second, against CP49, won
// (career_road.h). Shots: the boxer editor with the name typed (2040), the
// records screen with the booked boxer (53300), both pinned
// after they were looked at: the editor's column of the name field and
// sliders with DELTA in the panel, the records table's one row, DELTA's;
// and the career screens, each drawn over its picture (career_road.h).
constexpr uint64_t CAREER_EDITOR = 2040, CAREER_RECORDS = 53300;
constexpr uint32_t TANDY_CAREER_EDITOR_CHECKSUM = 3707642067u, TANDY_CAREER_RECORDS_CHECKSUM = 4083546513u;

TEST_F(SyntheticGame, TheTandyCareerRoadBooksANewBoxersBoutAndTheNextOnTheSameSave) {
    auto frames = [](const Outcome& o) { return o.wav.size() > 44 ? double(o.wav.size() - 44) / 2 / 44100.0 / 0.016689 : 0; };
    Outcome road = play("road", "n spk7.drv d", 54500, with_screens({CAREER_EDITOR, CAREER_RECORDS}, ROAD_SCREENS),
                        synth_keys_tandy_career_road(), TANDY);
    expect_clean(road);
    EXPECT_GT(frames(road), 54250);
    EXPECT_LT(frames(road), 54380);
    const CareerEntry delta = expect_new_boxer_booked(root / "road" / "save", "CAREER.DAT", synth_career_data_file(), 3, 3 * 8);
    expect_screens_covered(road, ROAD_SCREENS, 0xAA0000);  // the border's red
    expect_record_window(road.shots[ROAD_SCREENS[1].frame]);
    expect_list_rows(road.shots[ROAD_SCREENS[2].frame], {0xFFFFFF, 0xAA0000, 0xFFFF55}, ROAD_LIST_ROWS);
    expect_cp48_weight(road.shots[ROAD_SCREENS[2].frame], "Tandy");
    ASSERT_FALSE(road.shots[CAREER_EDITOR].rgb.empty());
    EXPECT_EQ(fnv(road.shots[CAREER_EDITOR].rgb), TANDY_CAREER_EDITOR_CHECKSUM);
    ASSERT_FALSE(road.shots[CAREER_RECORDS].rgb.empty());
    EXPECT_EQ(fnv(road.shots[CAREER_RECORDS].rgb), TANDY_CAREER_RECORDS_CHECKSUM);

    Outcome next = play("next", "n spk7.drv d", 41200, {}, synth_keys_tandy_career_next(), TANDY + " " + on_save_of(root / "road"));
    expect_clean(next);
    EXPECT_GT(frames(next), 40930);
    EXPECT_LT(frames(next), 41060);
    expect_next_bout_booked(root / "next" / "save", "CAREER.DAT", root / "road" / "save", delta);

    Outcome again =
        play("again", "n spk7.drv d", 54500, {}, synth_keys_tandy_career_road(), TANDY + " " + on_save_of(root / "road"));
    expect_road_again_lost(again, root / "again" / "save", root / "road" / "save", "CAREER.DAT");
}

}  // namespace JABWELL_TEST_ID
