// The CGA program played headless by the real front end on the synthetic
// game: the title page, the main menu and the quit dialog, answered so that
// the game ends by itself, and an exhibition bout of two computer boxers.
// Each screenshot is compared with a picture of colour numbers the test
// builds from the synthetic data, shown through the machine's CGA frame
// builder in the mode the program sets (mode 4, palette 1, background 0);
// the PNGs stay in the build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devices/frame.h"
#include "e2e/tests/career_road.h"
#include "e2e/tests/synthetic_game.h"
#include "machine/cpu.h"
#include "testing/synth_career.h"
#include "testing/synth_cga.h"
#include "testing/synth_fight.h"
#include "testing/synth_font.h"
#include "testing/synth_keys.h"
#include "testing/synth_picture.h"
#include "testing/synth_result.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

constexpr const char* TAIL = "n spk7.drv d";
constexpr const char* ENV = "JABWELL_PROGRAM=ZQKCGA.EXE";
constexpr double CGA_HZ = 59.92;

// The CGA quit script: Space (250) leaves the title, Esc (400) opens the
// quit dialog, Left (500) and Enter (580) quit. The menu's picture is fully
// revealed by frame 301; the dialog is shot while the blink of NO's focus
// frame is off.
constexpr int SCRIPT_FRAMES = 800;
constexpr uint64_t TITLE = 200, MENU = 390, DIALOG = 454;
const std::vector<uint64_t> SCRIPT_SHOTS = {TITLE, MENU, DIALOG};

// A screen of colour numbers 0 to 3, as the test expects it.
using Colours = std::vector<uint8_t>;  // 320 x 200

// The mode-control value the program writes when it switches the picture on,
// before its title page (0Eh, where the BIOS's mode 4 has 0Ah): its colour 2
// then shows red in place of magenta.
constexpr uint8_t PICTURE_ON = 0x0E;

// The picture the front end shows for `c`: the colour numbers packed four a
// byte into the interleaved B800h layout, turned into DAC indexes by the
// machine's CGA frame builder with the mode-control value `mode` and the
// colour register palette 1 and background 0 leave, and shown in the 16 CGA
// colours.
Picture shown(const Colours& c, uint8_t mode) {
    std::memset(cpu_memory + 0xB8000, 0, 0x4000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t& b = cpu_memory[0xB8000 + (y & 1) * 0x2000 + (y / 2) * 80 + x / 4];
            b = uint8_t(b | (c[size_t(y) * 320 + size_t(x)] & 3) << (6 - 2 * (x % 4)));
        }
    cpu_cga_mode_reg = mode;
    cpu_cga_color_reg = 0x20;  // palette 1, background 0, low intensity
    std::vector<uint8_t> frame(FRAME_SIZE);
    cga_frame(frame.data());
    Picture p;
    p.rgb.resize(320 * 200 * 3);
    for (size_t i = 0; i < frame.size(); ++i) {
        const int k = frame[i];
        const int low = (k & 8) ? 0x15 : 0, high = low + 0x2A;
        int r = (k & 4) ? high : low, g = (k & 2) ? high : low, b = (k & 1) ? high : low;
        if (k == 6) g = 0x15;  // brown
        const uint32_t v = rgb_of_dac(r, g, b);
        p.rgb[3 * i] = uint8_t(v >> 16), p.rgb[3 * i + 1] = uint8_t(v >> 8), p.rgb[3 * i + 2] = uint8_t(v);
    }
    return p;
}

// The first pixel of `got` outside `skip` that is not `want`'s, as x, y;
// (-1, -1) when there is none.
std::pair<int, int> first_difference(const Picture& got, const Colours& want, uint8_t mode, Rect skip) {
    const Picture w = shown(want, mode);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (!skip.has(x, y) && got.at(x, y) != w.at(x, y)) return {x, y};
    return {-1, -1};
}

// Whether every pixel of `got` but those in `skip` is `want`'s.
bool same_picture(const Picture& got, const Colours& want, uint8_t mode, Rect skip) {
    return !got.rgb.empty() && first_difference(got, want, mode, skip).first < 0;
}

// Every pixel of `got` against `want`, but those in `skip`; the first
// difference is reported.
void expect_picture(const Picture& got, const Colours& want, uint8_t mode, Rect skip = {0, 0, 0, 0}) {
    ASSERT_FALSE(got.rgb.empty());
    const auto [x, y] = first_difference(got, want, mode, skip);
    if (x < 0) return;
    EXPECT_EQ(got.at(x, y), shown(want, mode).at(x, y)) << x << "," << y << " colour " << int(want[size_t(y) * 320 + size_t(x)]);
}

// The title page: slot 11's first entry, a 256-colour picture of the whole
// screen (testing/synth_picture.h), as the loader's 2 x 2 rule dithers it
// from the archive's colour map.
Colours title_page() {
    Colours c(320 * 200, 0);
    const synth_picture::Screen title = synth_picture::title();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            c[size_t(y) * 320 + size_t(x)] =
                synth_cga_dithered(synth_cga_map256(SYNTH_CGA_PICTURE_COLOURS[title.at(x, y)]), x, y);
    return c;
}

// The quit dialog over the menu: its question "Quit?" is 40 pixels, narrower
// than the box's least text width of 128, so the box is 144 by 45 at (88,
// 150), filled with colour 1 and framed in colour 3. The question is centred
// on 320 pixels (x 141) on row 156 and outlined: drawn in colour 0 at the
// eight neighbours, then in colour 3; the answers under it (dialog_answer).
// The menu's last frame (colour 3) stays at the top left, and the menu's
// buttons above the box. The interface archive's picture i is of its own
// colour (synth_cga_button_colour), drawn from the first pixel of its left
// edge's byte (four pixels a byte). `framed` and `no_framed` are the focus
// frames on the menu's buttons and on NO (see menu_widgets, dialog_answer).
int cga_button(int i) { return synth_cga_button_colour(size_t(i)); }
Colours quit_dialog(int framed = 4, bool no_framed = false) {
    Colours c(320 * 200, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) c[size_t(y) * 320 + size_t(x)] = 3;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t& v = c[size_t(y) * 320 + size_t(x)];
            v = uint8_t(menu_widgets(x, y, v, cga_button, 4, framed));
        }
    constexpr int X = 88, Y = 150, W = 144, H = 45;
    const std::string question = "Quit?";
    const int tx = (320 - synth_font::width(question.c_str())) / 2 + 1, ty = 156;
    for (int y = Y; y < Y + H; ++y)
        for (int x = X; x < X + W; ++x) {
            uint8_t v = (x == X || x == X + W - 1 || y == Y || y == Y + H - 1) ? 3 : 1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && text_ink(question, tx + dx, ty + dy, x, y)) v = 0;
            if (text_ink(question, tx, ty, x, y)) v = 3;
            if (const int answer = dialog_answer(x, y, cga_button, no_framed); answer >= 0) v = uint8_t(answer);
            c[size_t(y) * 320 + size_t(x)] = v;
        }
    return c;
}

using PlayCga = SyntheticGame;

// The mouse pointer, drawn by the toolkit from the interface archive's
// pictures: over the menu's focused spacer, and at the dialog's top edge.
constexpr Rect MENU_POINTER = {160, 8, 8, 12};

// The whole menu and dialog screens, pinned after looking at their PNGs; the
// dialog with the pointer back at its top edge, and (as a run's timing may
// fall) not yet.
constexpr uint32_t MENU_CHECKSUM = 2606067701u, DIALOG_CHECKSUM = 651365151u, DIALOG_UNPOINTED_CHECKSUM = 102686183u;
void expect_dialog_checksum(const Picture& p) {
    const uint32_t sum = fnv(p.rgb);
    EXPECT_TRUE(sum == DIALOG_CHECKSUM || sum == DIALOG_UNPOINTED_CHECKSUM) << sum;
}

TEST_F(PlayCga, PlaysFromTheTitleToTheQuitDialog) {
    Outcome o = play("script", TAIL, SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_CGA_QUIT, ENV);
    expect_clean(o);
    expect_picture(o.shots[TITLE], title_page(), PICTURE_ON);
    // The menu: slot 8's four 16-colour frames dithered from the archive's
    // map, a whole screen of colour 0 and three at the top left, the last
    // (its background 3 with the plane's colour over it, shown in colour 3)
    // over the others.
    Colours menu(320 * 200, synth_cga_map16(0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            menu[size_t(y) * 320 + size_t(x)] = synth_cga_dithered(synth_cga_map16(SYNTH_CGA_MENU_PLANE | 3), x, y);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t& v = menu[size_t(y) * 320 + size_t(x)];
            v = uint8_t(menu_widgets(x, y, v, cga_button, 4));
        }
    expect_picture(o.shots[MENU], menu, PICTURE_ON, MENU_POINTER);
    expect_picture(o.shots[DIALOG], quit_dialog(), PICTURE_ON, DIALOG_POINTER);
    EXPECT_EQ(fnv(o.shots[MENU].rgb), MENU_CHECKSUM);
    expect_dialog_checksum(o.shots[DIALOG]);
    // The game ended by itself, through the dialog, before the frame limit.
    const double frames = o.wav.size() > 44 ? double(o.wav.size() - 44) / 2 / 44100.0 * CGA_HZ : 0;
    EXPECT_GT(frames, 470);
    EXPECT_LT(frames, 600);
}

// The same script twice gives the same pictures and the same recording.
TEST_F(PlayCga, TheSameRunTwiceIsTheSame) {
    Outcome a = play("twice-a", TAIL, SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_CGA_QUIT, ENV);
    Outcome b = play("twice-b", TAIL, SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_CGA_QUIT, ENV);
    expect_same_runs(a, b, SCRIPT_SHOTS);
}

// A second command word longer than the game's 15 characters for a sound
// driver's file is refused by the front end before the program starts: no
// frame is run, nothing is recorded, no save folder is made.
TEST_F(PlayCga, ASecondCommandWordOver15CharactersEndsBeforeTheGameStarts) {
    Outcome o = play("long-word", "n 1234567890123456 d", SCRIPT_FRAMES, {}, "", ENV);
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_NE(o.err.find("the second word of the command line, 1234567890123456, "
                         "is longer than the game's 15 "
                         "characters for a sound driver's file"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("rekode:"), std::string::npos) << o.err;
    EXPECT_TRUE(o.wav.empty());
    EXPECT_FALSE(fs::exists(root / "long-word" / "save"));
}

// The colour a CGA colour number shows in the fight's mode.
uint32_t cga_colour(int c) {
    Colours ramp(320 * 200, uint8_t(c));
    return shown(ramp, PICTURE_ON).at(0, 0);
}

// A frame of the bout, in its first round. The view's backdrop (the CGA
// generator's) is colour 0 with its mark of colour 2 at the top left; over
// it the band lines the fight view draws (rows 88-91 in colour 2, 104-107
// in colour 3, 120-123 in colour 1, from x 15 to 304) and the bottom
// panel's band of colour 1 (rows 168-173 from x 2). Above the lines the
// boxers stand on their marks: the player on the left, drawn in its colour
// 2 with none of the opponent's colour 1, the opponent on the right with
// its colour 1, each with the body colour 3 (the heads); a punch carries
// an arm out to the other's chin, up to the centre.
void expect_cga_fight_frame(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    const uint32_t c[4] = {cga_colour(0), cga_colour(1), cga_colour(2), cga_colour(3)};
    for (int y = 0; y < SYNTH_CGA_MARK_ROWS; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(p.at(x, y), c[x < 4 * SYNTH_CGA_MARK_BYTES ? 2 : 0]) << x << "," << y;
    for (const auto& [first, colour] : {std::pair{88, 2}, {104, 3}, {120, 1}})
        for (int y = first; y < first + 4; ++y)
            for (int x = 15; x <= 304; ++x) ASSERT_EQ(p.at(x, y), c[colour]) << x << "," << y;
    for (int y = 168; y < 174; ++y)
        for (int x = 2; x < 320; ++x) ASSERT_EQ(p.at(x, y), c[1]) << x << "," << y;
    auto count = [&](int x0, int x1, int colour) {
        int n = 0;
        for (int y = 8; y < 88; ++y)
            for (int x = x0; x < x1; ++x) n += p.at(x, y) == c[colour];
        return n;
    };
    EXPECT_GE(count(0, 160, 2), 100);
    EXPECT_EQ(count(0, 160, 1), 0);
    EXPECT_GE(count(160, 320, 1), 30);
    EXPECT_GE(count(0, 160, 3), 10);
    EXPECT_GE(count(160, 320, 3), 10);
}

// The result screen of the bout (CP49 against CP49, both throwing: the
// decision the page's run figures give), built from synth_result's boxes
// and texts in the CGA generator's colours: on colour 0, the frame picture
// and its variant; the result's lines in the synthetic font, centred at
// rows 34, 46 (and 58) in colour 0 (synthetic_game.h); the backdrop half at its place and mirrored beside
// it, with its three boxes around the view; the band lines of the replay's
// phase (rows 141-142 pattern 04h, 150-151 pattern 0Fh, 158-159 pattern 01h
// from x 86 to 233: some pixels of each byte coloured, the others 0).
Colours result_screen() {
    using namespace synth_result;
    Colours want(320 * 200, 0);
    auto box = [&](int x0, int y0, int w, int h, uint8_t colour) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) want[size_t(y) * 320 + size_t(x)] = colour;
    };
    box(FRAME.x, FRAME.y, FRAME.w, FRAME.h, SYNTH_CGA_RESULT_FRAME);
    box(VARIANT.x, VARIANT.y, VARIANT.w, VARIANT.h, SYNTH_CGA_RESULT_VARIANT);
    auto line = [&](const std::string& text, int y0) {
        const int x0 = (320 - synth_font::width(text.c_str())) / 2;
        for (int y = y0; y < y0 + synth_font::CELL; ++y)
            for (int x = x0; x < x0 + synth_font::width(text.c_str()); ++x)
                if (text_ink(text, x0, y0, x, y)) want[size_t(y) * 320 + size_t(x)] = 0;
    };
    for (const auto& [text, y] : page_result_lines("CGA")) line(text, y);
    const int half = BACKDROP.w / 2;
    box(BACKDROP.x, BACKDROP.y, half, BACKDROP.h, SYNTH_CGA_RESULT_BACKDROP_LEFT);
    box(BACKDROP.x + half, BACKDROP.y, half, BACKDROP.h, SYNTH_CGA_RESULT_BACKDROP_RIGHT);
    box(160, BACKDROP.y, half, BACKDROP.h, SYNTH_CGA_RESULT_BACKDROP_RIGHT);
    box(160 + half, BACKDROP.y, half, BACKDROP.h, SYNTH_CGA_RESULT_BACKDROP_LEFT);
    for (int k = 0; k < 3; ++k) box(AROUND[k].x, AROUND[k].y, AROUND[k].w, AROUND[k].h, SYNTH_CGA_RESULT_AROUND[k]);
    for (const auto& [y, pattern] : {std::pair{141, 0x04}, {142, 0x04}, {150, 0x0F}, {151, 0x0F}, {158, 0x01}, {159, 0x01}})
        for (int x = 86; x <= 233; ++x) want[size_t(y) * 320 + size_t(x)] = uint8_t(pattern >> (6 - 2 * (x % 4)) & 3);
    return want;
}

// The result screen against that reference. Inside the view of layout 7
// (160 by 102 at 80, 87) the replay's last frame adds the boxers, told by
// the pixels that differ from the reference, by side and colour (the whole
// screen is pinned by its checksum). Outside it every pixel is the
// reference's: the screen draws into a fresh back buffer it does not clear,
// and the synthetic boxes around the view cover in colour 0 what the game's
// own pictures would (testing/synth_cga.h), so that no leftover byte shows.
void expect_result_screen(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    const Colours want = result_screen();
    const Picture w = shown(want, PICTURE_ON);
    const uint32_t c[4] = {cga_colour(0), cga_colour(1), cga_colour(2), cga_colour(3)};
    int seen[2][4] = {};  // left and right of the centre, by colour
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (p.at(x, y) == w.at(x, y)) continue;
            const bool inside = x >= 80 && x < 240 && y >= 87 && y < 188;
            if (inside) {
                for (int k = 0; k < 4; ++k) seen[x < 160 ? 0 : 1][k] += p.at(x, y) == c[k];
            } else {
                ASSERT_EQ(p.at(x, y), w.at(x, y)) << x << "," << y << " colour " << int(want[size_t(y) * 320 + size_t(x)]);
            }
        }
    // The player (colour 2) on the left with none of the opponent's colour
    // 1, the opponent on the right.
    EXPECT_GE(seen[0][2], 10);
    EXPECT_EQ(seen[0][1], 0);
    EXPECT_GE(seen[1][1], 10);
}

// The bout's script (testing/synth_keys.h): a frame of the first round, the
// result screen after its replay, the menu again and the quit dialog.
constexpr int BOUT_FRAMES = 18750;
constexpr uint64_t FIGHT = 3000, RESULT = 17700, MENU_AGAIN = 18100, BOUT_DIALOG = 18200;
// A frame between two exchanges, both arms back: the ring between the
// boxers (x 140 to 181 above the ropes) shows only the backdrop. Each area
// a boxer left is restored byte by byte of the screen, so no end of an arm
// stays there.
constexpr uint64_t BETWEEN_EXCHANGES = 2800;
void expect_nobody_between(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 8; y < 88; ++y)
        for (int x = 140; x < 182; ++x) ASSERT_EQ(p.at(x, y), cga_colour(0)) << x << "," << y;
}

// The bout runs past the options screen, the boxers' choice and the
// presentation into its three rounds, through the final panel and the
// announcements to the result screen and back to the menu, where the game
// is quit, with no stop on the way. The fight frame and the result screen
// are checked by their parts and pinned whole after a look at their PNGs.
TEST_F(PlayCga, PlaysAnExhibitionBoutOfTwoComputerBoxers) {
    Outcome o = play("bout", TAIL, BOUT_FRAMES, {FIGHT, BETWEEN_EXCHANGES, RESULT, MENU_AGAIN, BOUT_DIALOG},
                     SYNTH_KEYS_CGA_BOUT, ENV);
    expect_clean(o);
    expect_cga_fight_frame(o.shots[FIGHT]);
    expect_cga_fight_frame(o.shots[BETWEEN_EXCHANGES]);
    expect_nobody_between(o.shots[BETWEEN_EXCHANGES]);
    // The second boxer's number, CP49's 50, whole on the panel.
    expect_second_number_whole(o.shots[FIGHT], "50");
    expect_result_screen(o.shots[RESULT]);
    expect_page_figure("CGA", BOUT_RESULT_FIGURE, read_result_text(o.shots[RESULT]));
    EXPECT_EQ(fnv(o.shots[FIGHT].rgb), 994383621u);
    EXPECT_EQ(fnv(o.shots[RESULT].rgb), 3397889127u);
    // Back on the menu as it first showed, but with the focus on the bout's
    // button and no frame left on the buttons; then the quit dialog over it.
    Colours menu(320 * 200, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) menu[size_t(y) * 320 + size_t(x)] = 3;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t& v = menu[size_t(y) * 320 + size_t(x)];
            v = uint8_t(menu_widgets(x, y, v, cga_button, 4, -1));
        }
    expect_picture(o.shots[MENU_AGAIN], menu, PICTURE_ON, MENU_POINTER);
    // NO framed or not, as the focus frame's blink stands at the shot.
    EXPECT_TRUE(same_picture(o.shots[BOUT_DIALOG], quit_dialog(-1), PICTURE_ON, DIALOG_POINTER) ||
                same_picture(o.shots[BOUT_DIALOG], quit_dialog(-1, true), PICTURE_ON, DIALOG_POINTER));
    // The game ended by itself at the scripted Enter, before the frame limit.
    const double frames = o.wav.size() > 44 ? double(o.wav.size() - 44) / 2 / 44100.0 * CGA_HZ : 0;
    EXPECT_GT(frames, 18330);
    EXPECT_LT(frames, 18650);
}

// The same bout twice, through its presentation to the fight frame (the
// whole bout once is enough for the rest): the same pictures and recording.
TEST_F(PlayCga, TheSameBoutTwiceIsTheSame) {
    const std::vector<uint64_t> shots = {1200, FIGHT};
    Outcome a = play("twice-a", TAIL, int(FIGHT) + 1, shots, SYNTH_KEYS_CGA_BOUT, ENV);
    Outcome b = play("twice-b", TAIL, int(FIGHT) + 1, shots, SYNTH_KEYS_CGA_BOUT, ENV);
    expect_same_runs(a, b, shots, FRAMES_ENDED);  // stopped at the fight frame
    expect_cga_fight_frame(a.shots[FIGHT]);
}

// The recording's RMS about its mean over the CGA frames [from, to).
double rms(const Outcome& o, int from, int to) {
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < o.wav.size(); i += 2)
        s.push_back(int16_t(uint16_t(uint8_t(o.wav[i]) | uint8_t(o.wav[i + 1]) << 8)));
    const double per_frame = 44100.0 / CGA_HZ;
    const size_t a = size_t(from * per_frame), b = std::min(s.size(), size_t(to * per_frame));
    if (a >= b) return 0;
    double mean = 0, sum = 0;
    for (size_t i = a; i < b; ++i) mean += s[i];
    mean /= double(b - a);
    for (size_t i = a; i < b; ++i) sum += (s[i] - mean) * (s[i] - mean);
    return std::sqrt(sum / double(b - a));
}

// Each sound choice of the CGA program's driver table, by the command
// tail's driver name, plays the script to the same pictures and the same
// end. The title song sounds while the title page shows (from its start
// near frame 55 until Space) with the speaker, the OPL2 and the Sound
// Blaster; without sound the recording is silence; the MIDI choice sends the
// driver's bytes to the stand-in synth. The Tandy chip's and the MIDI
// choice's recordings are not measured here.
TEST_F(PlayCga, EverySoundChoicePlaysTheScript) {
    struct Choice {
        const char* name;
        const char* tail;
        enum { HEARD, SILENT, UNMEASURED } sound;
    };
    const Choice choices[] = {
        {"speaker", "n spk7.drv d", Choice::HEARD},   {"opl2", "n fma7.drv d", Choice::HEARD},
        {"blaster", "n dsp7.drv d", Choice::HEARD},   {"tandy", "n tns7.drv d", Choice::UNMEASURED},
        {"midi", "n las7.drv d", Choice::UNMEASURED}, {"none", "n spk7.drv q", Choice::SILENT}};
    const std::string midi = midi_env();
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        const std::string env = std::string(ENV) + " " + midi;
        Outcome o = play(std::string("sound-") + c.name, c.tail, SCRIPT_FRAMES, SCRIPT_SHOTS, SYNTH_KEYS_CGA_QUIT, env);
        expect_clean(o);
        expect_picture(o.shots[TITLE], title_page(), PICTURE_ON);
        EXPECT_EQ(fnv(o.shots[MENU].rgb), MENU_CHECKSUM);
        expect_picture(o.shots[DIALOG], quit_dialog(), PICTURE_ON, DIALOG_POINTER);
        expect_dialog_checksum(o.shots[DIALOG]);
        if (c.sound == Choice::HEARD) {
            for (int f = 80; f < 240; f += 40) EXPECT_GT(rms(o, f, f + 40), 1000.0) << "frames " << f;
        } else if (c.sound == Choice::SILENT) {
            ASSERT_GT(o.wav.size(), 44u);
            EXPECT_EQ(o.wav.find_first_not_of('\0', 44), std::string::npos);
        }
    }
    // The MIDI run's synth received every channel's All Notes Off.
    const std::vector<int> bytes = midi_received();
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_TRUE(has_midi_message(bytes, 0xB0 + channel, 0x7B, 0)) << "all notes off, channel " << channel;
}

// The CGA career road from an empty save folder, then the next bout on the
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
constexpr uint32_t CGA_CAREER_EDITOR_CHECKSUM = 339485879u, CGA_CAREER_RECORDS_CHECKSUM = 2047010077u;

TEST_F(PlayCga, TheCareerRoadBooksANewBoxersBoutAndTheNextOnTheSameSave) {
    auto frames = [](const Outcome& o) { return o.wav.size() > 44 ? double(o.wav.size() - 44) / 2 / 44100.0 * CGA_HZ : 0; };
    Outcome road = play("road", TAIL, 54500, with_screens({CAREER_EDITOR, CAREER_RECORDS}, ROAD_SCREENS),
                        synth_keys_cga_career_road(), ENV);
    expect_clean(road);
    EXPECT_GT(frames(road), 54250);
    EXPECT_LT(frames(road), 54380);
    const CareerEntry delta = expect_new_boxer_booked(root / "road" / "save", "CAREER.DAT", synth_career_data_file(), 3, 3 * 8);
    expect_screens_covered(road, ROAD_SCREENS, 0xAA0000);  // the border's red
    expect_record_window(road.shots[ROAD_SCREENS[1].frame]);
    expect_list_rows(road.shots[ROAD_SCREENS[2].frame], {0xAAAAAA, 0x00AAAA, 0xAA0000}, ROAD_LIST_ROWS);
    expect_cp48_weight(road.shots[ROAD_SCREENS[2].frame], "CGA");
    ASSERT_FALSE(road.shots[CAREER_EDITOR].rgb.empty());
    EXPECT_EQ(fnv(road.shots[CAREER_EDITOR].rgb), CGA_CAREER_EDITOR_CHECKSUM);
    ASSERT_FALSE(road.shots[CAREER_RECORDS].rgb.empty());
    EXPECT_EQ(fnv(road.shots[CAREER_RECORDS].rgb), CGA_CAREER_RECORDS_CHECKSUM);

    Outcome next = play("next", TAIL, 41200, {}, synth_keys_cga_career_next(), std::string(ENV) + " " + on_save_of(root / "road"));
    expect_clean(next);
    EXPECT_GT(frames(next), 40930);
    EXPECT_LT(frames(next), 41060);
    expect_next_bout_booked(root / "next" / "save", "CAREER.DAT", root / "road" / "save", delta);

    Outcome again =
        play("again", TAIL, 54500, {}, synth_keys_cga_career_road(), std::string(ENV) + " " + on_save_of(root / "road"));
    expect_road_again_lost(again, root / "again" / "save", root / "road" / "save", "CAREER.DAT");
}

}  // namespace JABWELL_TEST_ID
