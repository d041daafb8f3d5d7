// The EGA program played headless by the real front end on the synthetic
// game: the title page, the main menu and the quit dialog, answered so that
// the game ends by itself. The screenshots are the page on display; each
// run leaves its pictures as PNG files in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tests/career_road.h"
#include "e2e/tests/synthetic_game.h"
#include "testing/synth_ega.h"
#include "testing/synth_font.h"
#include "testing/synth_game.h"
#include "testing/synth_keys.h"
#include "testing/synth_picture.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

using PlayEga = SyntheticGame;

const std::string EGA = "JABWELL_PROGRAM=ZQKEGA.EXE JABWELL_DUMP=1";
constexpr uint64_t TITLE = 200, MENU = 290, DIALOG = 350;

// The recording's length in frames of 59.92 a second.
double ega_frames(const Outcome& o) { return o.wav.size() < 44 ? 0 : double(o.wav.size() - 44) / 2 / 44100.0 * 59.92; }

// The card's colour for a palette register value (bits 0-2 blue, green and
// red at two thirds, bits 3-5 the same at one third).
uint32_t ega_rgb(uint8_t r) {
    auto c = [&](int hi, int lo) { return uint32_t(((r >> hi) & 1) * 0xAA + ((r >> lo) & 1) * 0x55); };
    return c(2, 5) << 16 | c(1, 4) << 8 | c(0, 3);
}
uint32_t colour(int c) { return ega_rgb(synth_ega_palette_register(c)); }

// The title page: slot 11's first entry, the title page of the whole
// screen (testing/synth_picture.h) in the EGA program's colours.
void expect_title(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    const synth_picture::Screen title = synth_picture::title();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(p.at(x, y), colour(SYNTH_EGA_PICTURE_COLOURS[title.at(x, y)])) << x << "," << y;
}

// The quit dialog in the message boxes' fill and frame colours, outlined
// with colour 0, at the same place as the MCGA/VGA program's, its answers
// in the interface archive's colours.
void expect_dialog(const Picture& p) {
    auto button = [](int i) { return int(synth_ega_button_colour(size_t(i))); };
    expect_quit_dialog(p, SYNTH_EGA_BOX_FILL, SYNTH_EGA_BOX_FRAME, 0, button, colour);
}

// The main menu: slot 8's whole-screen backdrop of colour 0, then its next
// two entries ORed over it at the top left, and the buttons' pictures, each
// from the first pixel of its left edge's byte. The mouse pointer stands at
// the screen's centre column near the top (x 160 to 167, y 11 to 18) and is
// left out of the model. `framed` is the button with the focus frame (see
// menu_widgets). The whole page is pinned after a look at its PNG.
void expect_menu(const Picture& p, int framed = 4) {
    ASSERT_FALSE(p.rgb.empty());
    const int block = synth_ega_picture_colour(8, 1) | synth_ega_picture_colour(8, 2);
    auto button = [](int i) { return int(synth_ega_button_colour(size_t(i))); };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x >= 160 && x < 168 && y >= 11 && y < 19) continue;
            const int want = menu_widgets(x, y, (x < 8 && y < 8) ? block : 0, button, 8, framed);
            ASSERT_EQ(p.at(x, y), colour(want)) << x << "," << y;
        }
}
constexpr uint32_t EGA_MENU_CHECKSUM = 1609447089u;

// The title page until Space, the main menu until Esc opens the quit
// dialog, Left and Enter answer it: the game ends by itself with code 0,
// shortly after the Enter at frame 480 and well before the frame limit.
TEST_F(PlayEga, EgaPlaysFromTheTitleToTheQuitDialog) {
    Outcome o = play("script", "n spk7.drv d", 700, {TITLE, MENU, DIALOG}, SYNTH_KEYS_QUIT, EGA);
    expect_clean(o);
    expect_title(o.shots[TITLE]);
    expect_dialog(o.shots[DIALOG]);
    expect_menu(o.shots[MENU]);
    EXPECT_EQ(fnv(o.shots[MENU].rgb), EGA_MENU_CHECKSUM);
    ASSERT_GT(o.wav.size(), 44u);
    const double frames = ega_frames(o);
    EXPECT_GT(frames, 475);
    EXPECT_LT(frames, 560);
}

// A frame of the exhibition bout, from the synthetic data: above the ropes
// the view's backdrop (colour 0, its mark at the top left) with the two
// boxers on their marks, the player left of the ring's centre in its own
// colour and the opponent right of it in its, each with the body's colour
// and the trunk's (colour 6, the profiles' colour byte's), nobody between
// them; the three ropes of the fight view's band lines (12, 7 and 1 at rows
// 88, 104 and 120) and the bottom panel (colour 8) with its round clock
// and number in the endurance bars' colour, before the round's first
// exchange of punches. The whole frame is pinned by its checksum after a
// look at its PNG.
constexpr uint64_t FIGHT = 1900;
// The same checks hold after the round's first exchange, once both
// punching arms are back: each area a boxer left is restored from the
// view's background, byte by byte of the planar screen, so nothing of an
// arm stays between the boxers.
constexpr uint64_t AFTER_EXCHANGE = 2120;
constexpr uint32_t EGA_FIGHT_CHECKSUM = 2972028892u;
constexpr uint32_t EGA_RESULT_CHECKSUM = 3370657219u;

void expect_fight_frame(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    constexpr int TRUNK = 6;
    const int figure[2][3] = {{SYNTH_EGA_FIGURE_PLAYER, SYNTH_EGA_FIGURE_BODY, TRUNK},
                              {SYNTH_EGA_FIGURE_OPPONENT, SYNTH_EGA_FIGURE_BODY, TRUNK}};
    int seen[2][3] = {};  // player's side (x 80-159), opponent's (160-239); own colour, body, trunk
    for (int y = 0; y < 87; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x < SYNTH_EGA_BACKDROP_W && y < SYNTH_EGA_BACKDROP_H) {
                ASSERT_EQ(p.at(x, y), colour(SYNTH_EGA_BACKDROP_MARK)) << x << "," << y;
                continue;
            }
            const int side = x >= 80 && x < 160 ? 0 : x >= 160 && x < 240 ? 1 : -1;
            int part = -1;
            for (int k = 0; k < 3 && side >= 0; ++k)
                if (p.at(x, y) == colour(figure[side][k])) part = k;
            if (part >= 0)
                ++seen[side][part];
            else
                ASSERT_EQ(p.at(x, y), colour(0)) << x << "," << y;
        }
    for (int side = 0; side < 2; ++side) {
        EXPECT_GE(seen[side][0], 30) << side;
        EXPECT_GE(seen[side][1], 15) << side;
        EXPECT_GE(seen[side][2], 60) << side;
    }
    for (const auto& [y, c] : {std::pair{88, 12}, {104, 7}, {120, 1}}) EXPECT_EQ(p.at(160, y), colour(c)) << y;
    for (int y = 162; y < 198; ++y) ASSERT_EQ(p.at(134, y), colour(8)) << y;
}

// The result screen of the bout (CP49 against CP49, both throwing: the
// decision the page's run figures give), built from the
// synthetic data in the EGA colours of its boxes: on colour 0, the frame
// picture and one of its six variants; the result's lines in the synthetic
// font, centred at rows 34, 46 (and 58) in ink 0 (synthetic_game.h); the backdrop's
// first image at its place and
// mirrored beside it, with its three boxes around the view; over that the
// replay's last frame in the view (160 by 102 at 80, 87): the band lines
// of the short layout and the two boxers on the backdrop, which shows
// wherever the view is empty. The figures are checked by their colours and
// sides only (the whole screen is pinned by its checksum).
void expect_result_screen(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    auto box = [](uint8_t c) { return int(synth_ega_result_colour(c)); };
    const int variant = result_variant(p, colour, box);
    ASSERT_GE(variant, 0) << "no variant of the frame at its place";
    constexpr int TRUNK = 6;
    std::vector<int> seen[2];  // left and right of the centre; player, opponent, body, trunk
    expect_model_but_figures(p, result_screen_model(variant, box, page_result_lines("EGA")), colour,
                             {SYNTH_EGA_FIGURE_PLAYER, SYNTH_EGA_FIGURE_OPPONENT, SYNTH_EGA_FIGURE_BODY, TRUNK}, seen);
    if (::testing::Test::HasFatalFailure()) return;
    // The lines, in colour 0, read on the frame: a light colour.
    const uint32_t frame = colour(box(synth_result::FRAME.colour));
    EXPECT_GE((299 * (frame >> 16) + 587 * (frame >> 8 & 0xFF) + 114 * (frame & 0xFF)) / 1000, 128u) << std::hex << frame;
    // The player's last punch reaches the centre: two pixels of its glove
    // at x 160.
    expect_boxers_on_their_sides(seen, 3, {3, 10}, 2);
}

// The exhibition bout's script (testing/synth_keys.h says what each key
// does when): the options screen sets both boxers to the computer, the
// menu's bout choice and each corner's detail screen take the computer
// boxers, Space skips the slideshow; the presentation loads the fight
// view's backdrop, the three rounds run, the final panel goes on to the
// announcements and the result screen, Space leaves it for the menu, where
// the quit dialog ends the game by itself with code 0. No stop of the
// machine on the way.
constexpr int BOUT_FRAMES = 20950;
constexpr uint64_t RESULT = 19790, MENU_AGAIN = 20400, DIALOG_AGAIN = 20500;

TEST_F(PlayEga, EgaPlaysAnExhibitionBoutOfTwoComputerBoxers) {
    Outcome o = play("bout", "n spk7.drv d", BOUT_FRAMES, {FIGHT, AFTER_EXCHANGE, RESULT, MENU_AGAIN, DIALOG_AGAIN},
                     SYNTH_KEYS_BOUT, EGA);
    expect_clean(o);
    expect_fight_frame(o.shots[FIGHT]);
    expect_fight_frame(o.shots[AFTER_EXCHANGE]);
    // The second boxer's number, CP49's 50, whole on the panel.
    expect_second_number_whole(o.shots[FIGHT], "50");
    EXPECT_EQ(fnv(o.shots[FIGHT].rgb), EGA_FIGHT_CHECKSUM);
    expect_result_screen(o.shots[RESULT]);
    expect_page_figure("EGA", BOUT_RESULT_FIGURE, read_result_text(o.shots[RESULT]));
    EXPECT_EQ(fnv(o.shots[RESULT].rgb), EGA_RESULT_CHECKSUM);
    // Back on the menu as it first showed, but with the focus on the bout's
    // button and no frame left on the buttons; the quit dialog over it.
    expect_menu(o.shots[MENU_AGAIN], -1);
    expect_dialog(o.shots[DIALOG_AGAIN]);
    // The game's own end, shortly after the Enter at frame 20630.
    EXPECT_GT(ega_frames(o), 20620);
    EXPECT_LT(ega_frames(o), 20750);
}

// The career road of the EGA program's own career file (testing/synth_ega.h):
// from the menu's career choice through the boxer screens to a bout that
// the player stops in its first round, booked into the career, and back;
// testing/synth_keys.h says what each key does when.
const char* const CAREER_KEYS = SYNTH_KEYS_EGA_CAREER;
constexpr int CAREER_FRAMES = 6600;
constexpr uint64_t CAREER_FIGHT = 3000, CAREER_RECORDS = 5400, CAREER_MENU = 5900, CAREER_DIALOG = 6000;
// The round's frame and the records screen are pinned whole after a look at
// their PNGs.
constexpr uint32_t EGA_CAREER_FIGHT_CHECKSUM = 3001498009u, EGA_CAREER_RECORDS_CHECKSUM = 2831821541u;

// The bytes that differ between two career files, as offsets from the start
// of entry `entry` (a byte before it wraps to a very large offset).
std::vector<size_t> changed_bytes(const std::string& a, const std::string& b, size_t entry) {
    std::vector<size_t> at;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) at.push_back(i - (2 + 208 * entry));
    return at;
}

TEST_F(PlayEga, EgaTheCareerRoadBooksAStoppedBoutAndGoesBack) {
    Outcome o = play("career", "n spk7.drv d", CAREER_FRAMES, {CAREER_FIGHT, CAREER_RECORDS, CAREER_MENU, CAREER_DIALOG},
                     CAREER_KEYS, EGA);
    expect_clean(o);
    // The round's fight frame: the two boxers on their marks in their colours.
    expect_fight_frame(o.shots[CAREER_FIGHT]);
    EXPECT_EQ(fnv(o.shots[CAREER_FIGHT].rgb), EGA_CAREER_FIGHT_CHECKSUM);

    // The booking, as the saved career file keeps it: of BRAVO's entry (the
    // second) only the bout's bytes changed, and nothing of ALPHA's.
    std::string before;
    for (const SynthFile& f : synth_game_build().files)
        if (f.name == SYNTH_EGA_CAREER_FILE) before.assign(f.bytes.begin(), f.bytes.end());
    const std::string after = read_file(root / "career" / "save" / SYNTH_EGA_CAREER_FILE);
    ASSERT_EQ(before.size(), 2082u);
    ASSERT_EQ(after.size(), before.size());
    constexpr size_t BRAVO = 2 + 208;
    auto byte = [&](const std::string& f, size_t at) { return uint8_t(f[BRAVO + at]); };
    auto word = [&](size_t at) { return uint16_t(byte(after, at) | byte(after, at + 1) << 8); };
    // The attribute screen's gains (bytes 30 to 32, each grown), and the
    // level (33) their mean; one bout (136), no win (138), one loss (140), a
    // tenth of position 9's purse as the loser's share (144), the rank (29)
    // kept, and the winner, roster record 8, no longer open to a challenge.
    const std::vector<size_t> want = {30, 31, 32, 33, 136, 140, 144, 145, 146, 158 + 8};
    EXPECT_EQ(changed_bytes(before, after, 1), want);
    for (size_t at : {30, 31, 32}) EXPECT_GT(byte(after, at), byte(before, at)) << at;
    EXPECT_EQ(byte(after, 33), (byte(after, 30) + byte(after, 31) + byte(after, 32)) / 3);
    EXPECT_EQ(word(136), 1);
    EXPECT_EQ(word(138), 0);
    EXPECT_EQ(word(140), 1);
    const uint32_t purse = 42u * 42u * 999000u / 2500u + 1000u;
    EXPECT_EQ(uint32_t(word(144) | uint32_t(word(146)) << 16), purse / 10);
    EXPECT_EQ(byte(after, 29), 10);
    EXPECT_EQ(byte(after, 158 + 8), 0);

    // The records screen with the booked career's row in its highlight.
    const Picture& records = o.shots[CAREER_RECORDS];
    ASSERT_FALSE(records.rgb.empty());
    int highlighted = 0;
    for (int y = 36; y < 47; ++y)
        for (int x = 0; x < 320; ++x) highlighted += records.at(x, y) == colour(SYNTH_EGA_RECORDS_HIGHLIGHT);
    EXPECT_GT(highlighted, 40);
    EXPECT_EQ(fnv(records.rgb), EGA_CAREER_RECORDS_CHECKSUM);

    // Back on the menu as it first showed, but with the focus on the career's
    // button, framed while its blink is on; the quit dialog over it, and the
    // game's own end shortly after the Enter at frame 6130.
    expect_menu(o.shots[CAREER_MENU], 1);
    expect_dialog(o.shots[CAREER_DIALOG]);
    EXPECT_GT(ega_frames(o), 6120);
    EXPECT_LT(ega_frames(o), 6250);
}

// A career file the game reads short (cut to half, as a failed copy leaves
// it) is played as a short file is, in a cleared block, and replaced by the
// game's save at the bout's booking: the replaced file is kept beside the
// save folder, byte for byte, and said once.
TEST_F(PlayEga, EgaAShortCareerSaveIsKeptWhenTheGameReplacesIt) {
    std::string career;
    for (const SynthFile& f : synth_game_build().files)
        if (f.name == SYNTH_EGA_CAREER_FILE) career.assign(f.bytes.begin(), f.bytes.end());
    ASSERT_EQ(career.size(), 2082u);
    const std::string half = career.substr(0, career.size() / 2);
    before_run = [&](const fs::path& work) {
        fs::create_directories(work / "save");
        std::ofstream(work / "save" / SYNTH_EGA_CAREER_FILE, std::ios::binary) << half;
    };
    Outcome o = play("short-save", "n spk7.drv d", CAREER_FRAMES, {}, CAREER_KEYS, EGA);
    expect_clean(o);
    const fs::path kept = root / "short-save" / "save" / "kept" / (std::string(SYNTH_EGA_CAREER_FILE) + ".damaged");
    const std::string said = "jabwell: the game replaced its save " + std::string(SYNTH_EGA_CAREER_FILE) +
                             ", which was short (1,041 bytes where it writes 2,082): the replaced file is kept as " +
                             kept.string() + "\n";
    const size_t at = o.err.find(said);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(said, at + 1), std::string::npos) << o.err;  // once
    EXPECT_EQ(read_file(kept), half);
    EXPECT_EQ(read_file(root / "short-save" / "save" / SYNTH_EGA_CAREER_FILE).size(), 2082u);
}

// The EGA career road from an empty save folder, then the next bout on the
// folder it left and the road again on that folder (which books nothing
// and runs to its frame limit), as the MCGA/VGA program's (play_career_test.cpp): the new
// boxer the EGA career file's third entry (its images' file holds ALPHA and
// BRAVO), its figure model 3 and its first colour value 3; its first
// bout, against CP48, lost, its second, against CP49, won (career_road.h).
// Shots: the boxer editor with the name typed (2040), the records screen
// with the booked boxer (53300), both pinned: the
// editor's column of the name field and sliders with DELTA in the panel,
// the records table's one row, DELTA's; and the career screens, each drawn
// over its picture (career_road.h).
constexpr uint64_t ROAD_EDITOR = 2040, ROAD_RECORDS = 53300;
constexpr int ROAD_FRAMES = 54500, NEXT_FRAMES = 41200;
constexpr uint32_t EGA_ROAD_EDITOR_CHECKSUM = 2469642352u, EGA_ROAD_RECORDS_CHECKSUM = 1352701329u;

TEST_F(PlayEga, EgaTheCareerRoadBooksANewBoxersBoutAndTheNextOnTheSameSave) {
    Outcome road = play("road", "n spk7.drv d", ROAD_FRAMES, with_screens({ROAD_EDITOR, ROAD_RECORDS}, ROAD_SCREENS),
                        synth_keys_ega_career_road(), EGA);
    expect_clean(road);
    EXPECT_GT(ega_frames(road), 54250);
    EXPECT_LT(ega_frames(road), 54380);
    std::vector<uint8_t> images;
    for (const SynthFile& f : synth_game_build().files)
        if (f.name == SYNTH_EGA_CAREER_FILE) images = f.bytes;
    const CareerEntry delta = expect_new_boxer_booked(root / "road" / "save", SYNTH_EGA_CAREER_FILE, images, 3, 3 * 8);
    expect_screens_covered(road, ROAD_SCREENS, 0xAA0000);  // the border's red
    expect_record_window(road.shots[ROAD_SCREENS[1].frame]);
    expect_list_rows(road.shots[ROAD_SCREENS[2].frame], {0xFFFFFF, 0xAA0000, 0xFFFF55}, ROAD_LIST_ROWS);
    expect_cp48_weight(road.shots[ROAD_SCREENS[2].frame], "EGA");
    ASSERT_FALSE(road.shots[ROAD_EDITOR].rgb.empty());
    EXPECT_EQ(fnv(road.shots[ROAD_EDITOR].rgb), EGA_ROAD_EDITOR_CHECKSUM);
    ASSERT_FALSE(road.shots[ROAD_RECORDS].rgb.empty());
    EXPECT_EQ(fnv(road.shots[ROAD_RECORDS].rgb), EGA_ROAD_RECORDS_CHECKSUM);

    Outcome next = play("next", "n spk7.drv d", NEXT_FRAMES, {}, synth_keys_ega_career_next(),
                        EGA + " " + on_save_of(root / "road"));
    expect_clean(next);
    EXPECT_GT(ega_frames(next), 40930);
    EXPECT_LT(ega_frames(next), 41060);
    expect_next_bout_booked(root / "next" / "save", SYNTH_EGA_CAREER_FILE, root / "road" / "save", delta);

    Outcome again =
        play("again", "n spk7.drv d", ROAD_FRAMES, {}, synth_keys_ega_career_road(), EGA + " " + on_save_of(root / "road"));
    expect_road_again_lost(again, root / "again" / "save", root / "road" / "save", SYNTH_EGA_CAREER_FILE);
}

// The same bout twice, through its presentation to the fight frame (the
// whole bout once is enough for the rest): the same pictures and recording.
TEST_F(PlayEga, EgaTheSameBoutTwiceIsTheSame) {
    const std::vector<uint64_t> shots = {1200, FIGHT};
    Outcome a = play("twice-a", "n spk7.drv d", int(FIGHT) + 1, shots, SYNTH_KEYS_BOUT, EGA);
    Outcome b = play("twice-b", "n spk7.drv d", int(FIGHT) + 1, shots, SYNTH_KEYS_BOUT, EGA);
    expect_same_runs(a, b, shots, FRAMES_ENDED);  // stopped at the fight frame
    expect_fight_frame(a.shots[FIGHT]);
}

// The same script twice gives the same pictures and the same recording.
TEST_F(PlayEga, EgaTheSameRunTwiceIsTheSame) {
    Outcome a = play("first", "n spk7.drv d", 700, {TITLE, MENU, DIALOG}, SYNTH_KEYS_QUIT, EGA);
    Outcome b = play("second", "n spk7.drv d", 700, {TITLE, MENU, DIALOG}, SYNTH_KEYS_QUIT, EGA);
    expect_same_runs(a, b, {TITLE, MENU, DIALOG});
}

// The recording's RMS about its mean over the frames [from, to) of 59.92 a
// second.
double rms(const Outcome& o, int from, int to) {
    constexpr double SAMPLES_PER_FRAME = 44100.0 / 59.92;
    const size_t count = o.wav.size() < 44 ? 0 : (o.wav.size() - 44) / 2;
    size_t a = size_t(from * SAMPLES_PER_FRAME), b = std::min(count, size_t(to * SAMPLES_PER_FRAME));
    if (a >= b) return 0;
    auto at = [&](size_t i) { return double(int16_t(uint16_t(uint8_t(o.wav[44 + 2 * i]) | uint8_t(o.wav[45 + 2 * i]) << 8))); };
    double mean = 0, sum = 0;
    for (size_t i = a; i < b; ++i) mean += at(i);
    mean /= double(b - a);
    for (size_t i = a; i < b; ++i) sum += (at(i) - mean) * (at(i) - mean);
    return std::sqrt(sum / double(b - a));
}

struct EgaChoice {
    const char* name;
    const char* tail;
};
void PrintTo(const EgaChoice& c, std::ostream* os) { *os << c.name; }
class EgaSoundChoice : public SyntheticGame, public ::testing::WithParamInterface<EgaChoice> {};

// With each sound card the title song (the shared songs and banks) sounds
// all through the title page, in windows short enough that a song stopped
// after one pass would leave one silent; the run still quits by itself.
TEST_P(EgaSoundChoice, TheTitleSongIsHeard) {
    Outcome o = play("run", GetParam().tail, 700, {}, SYNTH_KEYS_QUIT, EGA);
    expect_clean(o);
    for (int f = 120; f < 240; f += 40) EXPECT_GT(rms(o, f, f + 40), 1000.0) << "frames " << f << " to " << f + 40;
    EXPECT_LT(ega_frames(o), 560);
}

INSTANTIATE_TEST_SUITE_P(PlayEga, EgaSoundChoice,
                         ::testing::Values(EgaChoice{"speaker", "n spk7.drv d"}, EgaChoice{"opl2", "n fma7.drv d"},
                                           EgaChoice{"blaster", "n dsp7.drv d"}),
                         [](const ::testing::TestParamInfo<EgaChoice>& i) { return std::string(i.param.name); });

// Without sound the whole recording is silence.
TEST_F(PlayEga, EgaNoSoundRecordsSilence) {
    Outcome o = play("none", "n spk7.drv q", 700, {}, SYNTH_KEYS_QUIT, EGA);
    expect_clean(o);
    ASSERT_GT(o.wav.size(), 44u);
    size_t loud = 0;
    for (size_t i = 44; i + 1 < o.wav.size(); i += 2) loud += o.wav[i] != 0 || o.wav[i + 1] != 0;
    EXPECT_EQ(loud, 0u);
}

// The MIDI driver plays the title song to the stand-in synth: its note-ons
// reach the library, each key one of the song's four (C, E, G, C).
TEST_F(PlayEga, EgaTheMidiSynthReceivesTheSongsNotes) {
    const std::string env = midi_env() + " " + EGA;
    Outcome o = play("midi", "n las7.drv d", 700, {}, SYNTH_KEYS_QUIT, env);
    expect_clean(o);
    const std::vector<int> bytes = midi_received();
    int song_notes = 0;
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
        if ((bytes[i] & 0xF0) == 0x90 && (bytes[i] & 0x0F) == 0 && bytes[i + 2] != 0) {
            EXPECT_TRUE(bytes[i + 1] == 60 || bytes[i + 1] == 64 || bytes[i + 1] == 67 || bytes[i + 1] == 72)
                << "key " << bytes[i + 1];
            ++song_notes;
        }
    EXPECT_GT(song_notes, 8);
}

}  // namespace JABWELL_TEST_ID
