// The exhibition bout played headless on the synthetic game: the options
// screen hands both boxers to the computer, the main menu's bout choice
// takes a computer boxer for each corner, and the bout runs through its
// presentation, its three rounds of one minute (the shortest bout the
// options screen sets), the final panel, the announcements and the result
// screen back to the menu, where the game is quit.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tests/synthetic_game.h"
#include "testing/synth_keys.h"
#include "testing/synth_fight.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

// The bout's script; testing/synth_keys.h says what each key does when.
const char* const BOUT_KEYS = SYNTH_KEYS_BOUT;
constexpr int BOUT_FRAMES = 20950;
constexpr uint64_t FIGHT = 2120, RESULT = 20050, MENU_AGAIN = 20400, DIALOG = 20500;

// A frame of the bout: the ring's ropes across the view (colours of
// palette 0) and the bottom panel below it.
void expect_fight_frame(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    EXPECT_NE(fnv(p.rgb), MENU_CHECKSUM);
    EXPECT_EQ(p.at(160, 88), 0x92DB55u);   // the top rope
    EXPECT_EQ(p.at(160, 104), 0xFF24FFu);  // the middle rope
    EXPECT_EQ(p.at(160, 120), 0x000055u);  // the bottom rope
    for (int y = 162; y < 198; ++y) ASSERT_EQ(p.at(134, y), 0x004900u) << y;  // the panel
    // The boxers on their marks above the ropes, each with its own colour
    // (the arms) and none of the other's: the player left of the centre, the
    // opponent right of it, and nothing beyond them (the presentation's frame
    // of the two at the ring's centre is not kept in the view's background).
    // A punch carries the arm out to the other's chin, so an arm may reach
    // the centre.
    auto count = [&p](int x0, int x1, uint16_t colour) {
        int n = 0;
        for (int y = 0; y < 87; ++y)
            for (int x = x0; x < x1; ++x) n += p.at(x, y) == palette0(colour);
        return n;
    };
    EXPECT_GE(count(80, 160, FIGURE_PLAYER), 30);
    EXPECT_EQ(count(0, 160, FIGURE_OPPONENT), 0);
    EXPECT_GE(count(160, 240, FIGURE_OPPONENT), 30);
    EXPECT_EQ(count(160, 320, FIGURE_PLAYER), 0);
    EXPECT_GE(count(80, 160, FIGURE_BODY), 100);
    EXPECT_GE(count(160, 240, FIGURE_BODY), 100);
    for (uint16_t colour : {FIGURE_PLAYER, FIGURE_OPPONENT, FIGURE_BODY})
        EXPECT_EQ(count(0, 80, colour) + count(240, 320, colour), 0) << colour;
}

// The result screen of the bout (CP49 against CP49, both throwing: the
// cards go to one of them, the result's three lines), built from the
// synthetic data: on black, the frame picture and one of its six variants;
// the result's lines in the synthetic font, centred at rows 34, 46 and 58
// in ink 0 (synthetic_game.h); the backdrop's first
// image at its place and mirrored beside it, with its three boxes around
// the view; over that the replay's last frame in the view of layout 7 (160
// by 102 at 80, 87): the ring's three ropes and the two boxers on the
// backdrop, which shows wherever the view is empty. The figures are checked
// by their colours and sides only (the whole screen is pinned by its
// checksum). After the replay the screen waits for fire in palette 1 (the
// synthetic palette n shows colour i as palette 0's colour i + n).
constexpr int RESULT_PALETTE = 1;

// The pixels of `p` outside the view where the model `want` draws nothing
// (colour 0) and `p` shows another colour than `background`: set to it, and
// their count.
int take_out_unset(Picture& p, const std::vector<int>& want, uint32_t background) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool view = x >= 80 && x < 240 && y >= 87 && y < 189;
            if (view || want[size_t(y) * 320 + size_t(x)] != 0 || p.at(x, y) == background) continue;
            const size_t i = 3 * (size_t(y) * 320 + size_t(x));
            p.rgb[i] = uint8_t(background >> 16);
            p.rgb[i + 1] = uint8_t(background >> 8);
            p.rgb[i + 2] = uint8_t(background);
            ++n;
        }
    return n;
}

// With a driver that takes packed songs the screen's back buffer is a new
// block over memory in which the result screen's song was just unpacked,
// and the game does not clear it: where the screen draws nothing outside
// the view, the block's old bytes may show (`unset` pixels at most; with
// the speaker's raw songs that memory holds zeros). The lines are the
// result's as the page gives it.
void expect_result_screen(const Picture& p, int unset, const ResultLines& lines) {
    ASSERT_FALSE(p.rgb.empty());
    auto colour = [](int i) { return palette0((i + RESULT_PALETTE) & 0xFF); };
    auto box = [](uint8_t c) { return int(c); };
    const int variant = result_variant(p, colour, box);
    ASSERT_GE(variant, 0) << "no variant of the frame at its place";
    const std::vector<int> want = result_screen_model(variant, box, lines);
    Picture drawn = p;
    EXPECT_LE(take_out_unset(drawn, want, colour(0)), unset);
    std::vector<int> seen[2];  // left and right of the centre; player, opponent, body
    expect_model_but_figures(drawn, want, colour, {FIGURE_PLAYER, FIGURE_OPPONENT, FIGURE_BODY}, seen);
    if (::testing::Test::HasFatalFailure()) return;
    expect_boxers_on_their_sides(seen, 10, {30});
}

TEST_F(SyntheticGame, PlaysAnExhibitionBoutOfTwoComputerBoxers) {
    Outcome o = play("bout", "n spk7.drv d", BOUT_FRAMES, {FIGHT, RESULT, MENU_AGAIN, DIALOG}, BOUT_KEYS);
    expect_clean(o);
    expect_fight_frame(o.shots[FIGHT]);
    // The second boxer's number, CP49's 50, whole on the panel.
    expect_second_number_whole(o.shots[FIGHT], "50");
    expect_result_screen(o.shots[RESULT], 0, page_result_lines("MCGA/VGA"));
    expect_page_figure("MCGA/VGA", BOUT_RESULT_FIGURE, read_result_text(o.shots[RESULT]));
    // Both screens pinned whole.
    EXPECT_EQ(fnv(o.shots[FIGHT].rgb), 1477875942u);
    EXPECT_EQ(fnv(o.shots[RESULT].rgb), 3309035603u);
    // Back on the menu: slot 8's last frame (colour 83) at the top left.
    const Picture& menu = o.shots[MENU_AGAIN];
    ASSERT_FALSE(menu.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(menu.at(x, y), palette0(83)) << x << "," << y;
    // The quit dialog whole, its answers in the interface archive's colours
    // 200 + i, then the game's own end at the scripted Enter.
    expect_quit_dialog(o.shots[DIALOG], 8, 250, 0, [](int i) { return 200 + i; }, palette0);
    EXPECT_GT(recorded_frames(o), 20620);
    EXPECT_LT(recorded_frames(o), 20750);
    // The options the run chose were saved, in the save folder beside the
    // run's own program, where no other run reads them.
    EXPECT_TRUE(fs::exists(root / "bout" / "save" / "OPTIONS.DAT"));
}

// The same bout twice, through its presentation to the fight frame (the
// whole bout once is enough for the rest): the same pictures and recording.
TEST_F(SyntheticGame, TheSameBoutTwiceIsTheSame) {
    const std::vector<uint64_t> shots = {1200, FIGHT};
    Outcome a = play("twice-a", "n spk7.drv d", int(FIGHT) + 1, shots, BOUT_KEYS);
    Outcome b = play("twice-b", "n spk7.drv d", int(FIGHT) + 1, shots, BOUT_KEYS);
    expect_same_runs(a, b, shots, FRAMES_ENDED);  // stopped at the fight frame
    expect_fight_frame(a.shots[FIGHT]);
}

// The same bout with the Sound Blaster's and the OPL driver: the bout's
// sound file of their runs (another than the speaker's), which the game
// loads after the announcements, is there, and the bout plays on through
// the result screen to the game's own end at the scripted Enter. Up to the
// result screen the frames are the speaker run's, so its script serves and
// its decision (the page's figure) is theirs.
struct Driver {
    const char* name;
    const char* tail;
};

void PrintTo(const Driver& d, std::ostream* os) { *os << d.name; }

class BoutDriver : public SyntheticGame, public ::testing::WithParamInterface<Driver> {};

TEST_P(BoutDriver, TheBoutPlaysToTheResultScreenAndTheGameEnds) {
    Outcome o = play("bout", GetParam().tail, BOUT_FRAMES, {RESULT}, BOUT_KEYS);
    expect_clean(o);
    // The line read off the screen, for a run whose phrase has moved.
    SCOPED_TRACE("the result screen reads \"" + read_result_text(o.shots[RESULT]) + "\"");
    expect_result_screen(o.shots[RESULT], 100, page_result_lines("MCGA/VGA"));
    EXPECT_GT(recorded_frames(o), 20620);
    EXPECT_LT(recorded_frames(o), 20750);
}

INSTANTIATE_TEST_SUITE_P(SyntheticGame, BoutDriver,
                         ::testing::Values(Driver{"blaster", "n dsp7.drv d"}, Driver{"opl2", "n fma7.drv d"}),
                         [](const ::testing::TestParamInfo<Driver>& i) { return std::string(i.param.name); });

}  // namespace
