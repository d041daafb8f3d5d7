// The career screens on the synthetic game: from the main menu the career
// choice loads the boxers' shared animations, the career data file and the
// roster, and opens the boxer selection screen with the first career's
// detail view and its 3D preview.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tests/career_road.h"
#include "e2e/tests/synthetic_game.h"
#include "testing/synth_career.h"
#include "testing/synth_fight.h"
#include "testing/synth_keys.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

// Space (250) leaves the title page; Down twice (300, 320) walks the menu's
// focus from its spacer to the second button, the career, and Enter (340)
// takes it. Esc (450) leaves the detail screen for the menu, where Esc (550)
// opens the quit dialog, Left (650) and Enter (730) quit. Shots: the detail
// screen (420) while its preview runs, the menu again (520).
const char* const CAREER_KEYS =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:1C,345:1C:0,450:01,453:01:0,"
    "550:01,556:01:0,650:4B,660:4B:0,730:1C,733:1C:0";
constexpr uint64_t DETAIL = 420, BACK = 520;

// The detail screen's whole picture, pinned (FNV-1a of its RGB bytes): on
// the boxer views' background, with
// its texts in the synthetic font (the name BRAVO and its numbers),
// its 3D preview a close-up of the boxer (red arms, white body), the
// record window at the top right (its title, row labels and numbers), and
// the career selection's four buttons (previous, next, take, leave).
constexpr uint32_t DETAIL_CHECKSUM = 56346865u;

// Pixels of the figure's arm colour (palette 0) in a screen: the preview's
// boxer drawn, not an empty view.
int figure_pixels(const Picture& p) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) n += p.at(x, y) == palette0(FIGURE_PLAYER);
    return n;
}

// The career choice reaches the detail screen of the first career's boxer
// with no stop on the way: the menu's picture at the top left (slot 8, colour
// 83) gives way to slot 15's first picture (colour 136). Leaving it returns
// to the menu, and the game then ends through its quit dialog.
TEST_F(SyntheticGame, TheCareerScreensOpenAndLeaveForTheMenu) {
    Outcome o = play("career", "n spk7.drv d", 1000, {DETAIL, BACK}, CAREER_KEYS);
    expect_clean(o);
    const Picture& p = o.shots[DETAIL];
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(p.at(x, y), palette0(136)) << x << "," << y;
    EXPECT_NE(fnv(p.rgb), MENU_CHECKSUM);
    EXPECT_GE(figure_pixels(p), 100);
    EXPECT_EQ(fnv(p.rgb), DETAIL_CHECKSUM);

    const Picture& back = o.shots[BACK];
    ASSERT_FALSE(back.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(back.at(x, y), palette0(83)) << x << "," << y;
    // Ended by the game at the scripted Enter, not by the frame limit.
    EXPECT_GT(recorded_frames(o), 720);
    EXPECT_LT(recorded_frames(o), 850);
}

// The management choice: Down three times (300, 320, 340) reaches the third
// menu button and Enter (360) opens the career management screen on its
// first button; Down (450) reaches the records button below it and Enter
// (480) opens the records screen on its leave button, taken by Enter (760).
// The screen first fades the playing song out step by step (about 180
// frames) before it loads its own files and draws, and leaving it fades
// its own song out the same way. Esc (1040) leaves the management screen,
// Esc (1140) opens the quit dialog, Left (1240) and Enter (1320) quit.
// Shots: the records screen (730), the management screen again (1000).
const char* const RECORDS_KEYS =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:1C,365:1C:0,450:50,453:50:0,"
    "480:1C,483:1C:0,760:1C,763:1C:0,1040:01,1043:01:0,1140:01,1146:01:0,1240:4B,1250:4B:0,1320:1C,1323:1C:0";
constexpr uint64_t RECORDS = 730, MANAGE = 1000;

// The records screen's whole picture, pinned (FNV-1a of its RGB bytes): its
// background over the whole screen and its two buttons.
constexpr uint32_t RECORDS_CHECKSUM = 848460453u;

// The records screen draws slot 0's first picture, its background over the
// whole screen (its border down both sides): nothing of the management
// screen under it shows, its boxer's preview none of its pixels.
TEST_F(SyntheticGame, TheRecordsScreenOpensFromCareerManagement) {
    Outcome o = play("records", "n spk7.drv d", 1600, {RECORDS, MANAGE}, RECORDS_KEYS);
    expect_clean(o);
    const Picture& p = o.shots[RECORDS];
    ASSERT_FALSE(p.rgb.empty());
    // The border's colour all round (the screen's palette is its own).
    for (int k = 0; k < 200; ++k) {
        ASSERT_EQ(p.at(0, k), p.at(0, 0)) << "0," << k;
        ASSERT_EQ(p.at(319, k), p.at(0, 0)) << "319," << k;
    }
    int inside = 0;  // the preview's arms inside the border, none
    for (int y = 4; y < 196; ++y)
        for (int x = 4; x < 316; ++x) inside += p.at(x, y) == palette0(FIGURE_PLAYER);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(fnv(p.rgb), RECORDS_CHECKSUM);
    ASSERT_FALSE(o.shots[MANAGE].rgb.empty());
    EXPECT_NE(fnv(o.shots[MANAGE].rgb), RECORDS_CHECKSUM);
    EXPECT_GT(recorded_frames(o), 1310);
    EXPECT_LT(recorded_frames(o), 1400);
}

// The career road from an empty save folder, then the next bout on the
// folder it left. Shots: the boxer editor with the name typed (2040), the
// records screen with the booked boxer (61300); the records screen of the
// second run (46200).
constexpr uint64_t ROAD_EDITOR = 2040, ROAD_RECORDS = 61300, NEXT_RECORDS = 46200;
// The opponent list with CP48 chosen, after the walk's press of the up button (3460).
constexpr uint64_t ROAD_LIST_CP48 = 3495;
constexpr int ROAD_FRAMES = 62500, NEXT_FRAMES = 47400;

// The road's career screens, each over its picture (career_road.h): the
// management screen, the selection with the new boxer, the opponent list
// before the walk, the attribute screen; the border's red as the screen
// shows it.
constexpr CareerScreen VGA_ROAD_SCREENS[] = {
    {"management", 600, 8}, {"selection", 2600, 8}, {"opponent list", 3300, 224}, {"attributes", 3880, 8}};
constexpr uint32_t VGA_BORDER = 0xFF0000;

// The editor's and the records screen's whole pictures, pinned (FNV-1a of
// their RGB bytes): the editor's column of the name field and sliders with
// the name DELTA in the panel; the records table's one row, DELTA's.
constexpr uint32_t ROAD_EDITOR_CHECKSUM = 1329062707u, ROAD_RECORDS_CHECKSUM = 171583928u;

// The records table's first row gives its boxer's wins and losses, with the
// separator between them, right-aligned at x 195 on row 36 and outlined:
// every pixel of the text's glyphs, one right of and below that place, in
// one colour, and the glyphs' cells left of the text clear of it.
void expect_record_of_first_row(const Picture& p, const std::string& record) {
    const int x0 = 195 - synth_font::width(record.c_str()) + 1, y0 = 37;
    const uint32_t ink = p.at(x0 + 1, y0 + 3);  // the first digit's left edge, half way down
    ASSERT_NE(ink, p.at(x0 - 12, y0 + 3)) << "no text where the record begins";
    int inked = 0;
    for (int y = y0; y < y0 + synth_font::CELL; ++y)
        for (int x = x0 - 16; x < 196; ++x) {
            if (text_ink(record, x0, y0, x, y)) {
                ASSERT_EQ(p.at(x, y), ink) << x << "," << y;
                ++inked;
            } else if (x < x0) {
                ASSERT_NE(p.at(x, y), ink) << x << "," << y << ": ink left of " << record;
            }
        }
    EXPECT_GT(inked, 20);
}

// The new boxer is the career file's third entry (the images' file holds
// ALPHA and BRAVO), its figure model 2 and its first colour value 2 (the
// sliders' steps in the keys' time). Its bout against CP48, at list
// position 49, is lost on the judges' cards (the keys leave the boxer idle
// while CP48 lands its punches): a tenth of that position's purse, and
// CP48's flag closed. The next run finds the boxer in the saved file,
// fights CP49, on which the list starts, throwing its punches by the keys,
// and books the win onto the same entry; the records table keeps the boxer
// once (career_road.h). The road played again on the folder it left finds
// the boxer's name taken, books nothing and runs to its frame limit.
TEST_F(SyntheticGame, TheCareerRoadBooksANewBoxersBoutAndTheNextOnTheSameSave) {
    Outcome road = play("road", "n spk7.drv d", ROAD_FRAMES, with_screens({ROAD_EDITOR, ROAD_LIST_CP48, ROAD_RECORDS}, VGA_ROAD_SCREENS),
                        synth_keys_career_road(), "DOS_DEBUG=1");
    expect_clean(road);
    EXPECT_GT(recorded_frames(road), 62270);
    EXPECT_LT(recorded_frames(road), 62400);

    const CareerEntry delta =
        expect_new_boxer_booked(root / "road" / "save", "CAREER.DAT", synth_career_data_file(), 2, 2 * 8);

    // The bout's scene: between the career's loads of all sixteen models
    // for the screens' previews (before the bout and after it), only the two
    // profiles' models, the new boxer's first (model 2), then CP48's (model
    // 0, as every boxer's of the synthetic roster). Each file's opens count once, so the
    // bout's model 0 and the reload's first are one.
    std::string opened;
    for (const std::string& m : models_opened(road.err)) opened += m + " ";
    EXPECT_NE(opened.find("MOD14.3D MOD15.3D MOD02.3D MOD00.3D MOD01.3D MOD02.3D"), std::string::npos) << opened;

    expect_screens_covered(road, VGA_ROAD_SCREENS, VGA_BORDER);
    expect_record_window(road.shots[VGA_ROAD_SCREENS[1].frame]);
    // The list before the walk: CP47 to CP49, CP49 highlighted, then the
    // new boxer's own row, 51 DELTA, and the roster's end.
    expect_list_rows(road.shots[VGA_ROAD_SCREENS[2].frame], {0xFFFFFF, VGA_BORDER, 0xFFFF00},
                     {ListRow::TEXT, ListRow::TEXT, ListRow::BAR, ListRow::OWN, ListRow::EMPTY, ListRow::EMPTY,
                      ListRow::EMPTY});
    expect_cp48_weight(road.shots[ROAD_LIST_CP48], "MCGA/VGA");
    ASSERT_FALSE(road.shots[ROAD_EDITOR].rgb.empty());
    EXPECT_EQ(fnv(road.shots[ROAD_EDITOR].rgb), ROAD_EDITOR_CHECKSUM);
    ASSERT_FALSE(road.shots[ROAD_RECORDS].rgb.empty());
    expect_record_of_first_row(road.shots[ROAD_RECORDS], "0-1");
    EXPECT_EQ(fnv(road.shots[ROAD_RECORDS].rgb), ROAD_RECORDS_CHECKSUM);

    Outcome next = play("next", "n spk7.drv d", NEXT_FRAMES, {NEXT_RECORDS}, synth_keys_career_next(),
                        on_save_of(root / "road"));
    expect_clean(next);
    EXPECT_GT(recorded_frames(next), 47130);
    EXPECT_LT(recorded_frames(next), 47250);
    expect_next_bout_booked(root / "next" / "save", "CAREER.DAT", root / "road" / "save", delta);
    ASSERT_FALSE(next.shots[NEXT_RECORDS].rgb.empty());

    Outcome again = play("again", "n spk7.drv d", ROAD_FRAMES, {}, synth_keys_career_road(), on_save_of(root / "road"));
    expect_road_again_lost(again, root / "again" / "save", root / "road" / "save", "CAREER.DAT");
}

// The fight option on (OPTIONS.DAT as the game writes it with the option
// chosen, its last word 1, the options loader's default too, laid in the
// save folder): the four option words 0 let the swaying postures and the
// speed factors into every figure, the career screens' previews too, whose
// boxers play their canned actions. Each program's road plays its first
// screens (the career choice, the selection and the editor) to the frame
// limit, clean, the options file read.
TEST_F(SyntheticGame, TheCareerRoadsFirstScreensPlayWithTheFightOptionOn) {
    const struct Case {
        const char* program;
        const char* keys;
    } cases[] = {
        {"ZQKMCGA.EXE", synth_keys_career_road()},
        {"ZQKEGA.EXE", synth_keys_ega_career_road()},
        {"ZQKCGA.EXE", synth_keys_cga_career_road()},
        {"ZQKTDY.EXE", synth_keys_tandy_career_road()},
    };
    before_run = [](const fs::path& work) {
        fs::create_directories(work / "save");
        const char options[8] = {0, 0, 3, 0, 1, 0, 1, 0};
        std::ofstream(work / "save" / "OPTIONS.DAT", std::ios::binary).write(options, sizeof options);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Outcome o = play(std::string("fight-on-") + c.program, "n spk7.drv d", 3000, {}, c.keys,
                         "DOS_DEBUG=1 JABWELL_PROGRAM=" + std::string(c.program));
        expect_clean(o, FRAMES_ENDED);
        EXPECT_NE(o.err.find("dos: open OPTIONS.DAT"), std::string::npos) << o.err.substr(0, 2000);
    }
}

}  // namespace
