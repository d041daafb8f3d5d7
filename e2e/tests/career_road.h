// The career road's checks shared by the programs' runs: the saved career
// data file and records table read at their fields, and the step that
// starts a run on the save folder an earlier run left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/tests/synthetic_game.h"
#include "testing/synth_career.h"

namespace e2e {

// The saved files' forms: a career data file of an entry count, a byte and
// ten 208-byte entries; a records table of ten entries.
constexpr size_t CAREER_ENTRY = 208, CAREER_FILE = 2 + 10 * CAREER_ENTRY, RECORDS_FILE = 10 * CAREER_ENTRY;

// One 208-byte entry of a saved file, read at its fields.
struct CareerEntry {
    std::string bytes;
    uint8_t byte(size_t at) const { return uint8_t(bytes[at]); }
    int16_t word(size_t at) const { return int16_t(uint16_t(byte(at) | byte(at + 1) << 8)); }
    int32_t earnings() const { return int32_t(uint32_t(uint16_t(word(144))) | uint32_t(uint16_t(word(146))) << 16); }
    std::string name() const { return std::string(bytes.c_str(), bytes.size() < 25 ? bytes.size() : 25).c_str(); }
    // The opponents open to a challenge (the roster indexes whose flag is 1).
    std::vector<int> open_opponents() const {
        std::vector<int> open;
        for (int j = 0; j < 50; ++j)
            if (byte(158 + size_t(j))) open.push_back(j);
        return open;
    }
};

inline CareerEntry career_entry(const std::string& file, size_t k) { return {file.substr(2 + CAREER_ENTRY * k, CAREER_ENTRY)}; }
inline CareerEntry records_entry(const std::string& file, size_t p) { return {file.substr(CAREER_ENTRY * p, CAREER_ENTRY)}; }

// The purse of the opponent at list position r: (V x V x 999000) / 2500 +
// 1000 with V = 51 - r.
inline int32_t career_purse(int r) {
    const uint32_t v = uint32_t(51 - r);
    return int32_t(v * v * 999000u / 2500u + 1000u);
}

// A career entry's record of bouts as the bookings leave it: the bouts,
// wins, losses and draws, the earnings, the wins by kind (result 1, 3 or 7,
// 2, 6) and the losses of result 4, the ranking number and the roster
// indexes open to a challenge.
struct BoutRecord {
    int16_t bouts, wins, losses, draws;
    int32_t earnings;
    std::vector<int16_t> kinds;  // the words +148 to +156
    uint8_t rank;
    std::vector<int> open;
};

inline void expect_record(const CareerEntry& e, const BoutRecord& r) {
    EXPECT_EQ(e.word(136), r.bouts);
    EXPECT_EQ(e.word(138), r.wins);
    EXPECT_EQ(e.word(140), r.losses);
    EXPECT_EQ(e.word(142), r.draws);
    EXPECT_EQ(e.earnings(), r.earnings);
    for (size_t k = 0; k < r.kinds.size(); ++k) EXPECT_EQ(e.word(148 + 2 * k), r.kinds[k]) << "word " << 148 + 2 * k;
    EXPECT_EQ(e.byte(29), r.rank);
    EXPECT_EQ(e.open_opponents(), r.open);
}

// The road's bout: the new boxer (51st, left idle by the keys) loses to
// CP48 (number 49, roster index 48, list position 49) on the judges'
// cards: no loss of result 4, and a tenth of that position's purse; the
// number stays 51, since it is not below the opponent's, and of the flags
// a new boxer has (46 to 49) the loss closes the opponent's own, 48.
inline BoutRecord road_record() { return {1, 0, 1, 0, career_purse(49) / 10, {0, 0, 0, 0, 0}, 51, {46, 47, 49}}; }

// The next run's bout: the list starts on CP49 again (the boxer still
// number 51), and the boxer's punches (the keys') beat CP49 (number 50,
// roster index 49, list position 50) on all three judges' cards (result
// 6), the whole purse added; the number becomes the opponent's, 50, and
// the flags are those of the window 46 to 55 (r - 4 to r + 5) and no
// other: 46 to 49 of the roster's fifty, CP48's opened again.
inline BoutRecord next_record() {
    return {2, 1, 1, 0, career_purse(49) / 10 + career_purse(50), {0, 0, 0, 1, 0}, 50, {46, 47, 48, 49}};
}

// The records table holds `entry` alone, at its top: the booked boxer's
// whole entry at position 0, and every other position free (no bouts), so
// that an older entry of the same boxer left the table.
inline void expect_records_hold_only(const std::string& records, const CareerEntry& entry) {
    ASSERT_EQ(records.size(), RECORDS_FILE);
    EXPECT_EQ(records_entry(records, 0).bytes, entry.bytes);
    for (size_t p = 1; p < 10; ++p) EXPECT_EQ(records_entry(records, p).word(136), 0) << "position " << p;
}

// The road's save (the folder `save`, the career data file named
// `career_name`): the images' two careers kept as they were (`images`, the
// images' own file) and the new boxer, the third entry, named in the editor
// (the keys give the lower-case letters), height and weight as a new boxer
// has them, its figure `model` and colour byte `colours` as the editor's
// sliders left them, its first attribute raised and the other two balanced
// below the start of 60, the level their mean; its one bout against CP48,
// at list position 49, lost (road_record); the records table holding it
// alone. The entry is returned, for the next run's checks.
inline CareerEntry expect_new_boxer_booked(const fs::path& save, const std::string& career_name,
                                           const std::vector<uint8_t>& images, uint8_t model, uint8_t colours) {
    const std::string career = read_file(save / career_name);
    EXPECT_EQ(career.size(), CAREER_FILE);
    if (career.size() != CAREER_FILE || images.size() != CAREER_FILE) return {};
    EXPECT_EQ(career[0], 3);
    EXPECT_EQ(career.substr(2, 2 * CAREER_ENTRY), std::string(images.begin() + 2, images.begin() + 2 + 2 * CAREER_ENTRY));
    const CareerEntry e = career_entry(career, 2);
    EXPECT_EQ(e.name(), "delta");
    EXPECT_EQ(e.byte(25), 72);
    EXPECT_EQ(e.byte(26), 90);
    EXPECT_EQ(e.byte(27), model);
    EXPECT_EQ(e.byte(28), colours);
    EXPECT_GT(e.byte(32), 60);
    EXPECT_LT(e.byte(30), 60);
    EXPECT_LT(e.byte(31), 60);
    EXPECT_EQ(e.byte(33), (e.byte(30) + e.byte(31) + e.byte(32)) / 3);
    expect_record(e, road_record());
    expect_records_hold_only(read_file(save / "RECORDS.DAT"), e);
    return e;
}

// The next run's save: the count and the images' two careers as the road
// saved them (`road`, its career data file), the road's boxer with its name
// and figure kept (its number is the booking's), grown by the second bout's
// gains, and its second bout against CP49, won, booked (next_record); the
// records table holding it once.
inline void expect_next_bout_booked(const fs::path& save, const std::string& career_name, const fs::path& road_save,
                                    const CareerEntry& road_entry) {
    const std::string road = read_file(road_save / career_name), career = read_file(save / career_name);
    EXPECT_EQ(career.size(), CAREER_FILE);
    if (career.size() != CAREER_FILE || road.size() != CAREER_FILE || road_entry.bytes.size() != CAREER_ENTRY) return;
    EXPECT_EQ(career.substr(0, 2 + 2 * CAREER_ENTRY), road.substr(0, 2 + 2 * CAREER_ENTRY));
    const CareerEntry e = career_entry(career, 2);
    EXPECT_EQ(e.bytes.substr(0, 29), road_entry.bytes.substr(0, 29));  // byte 29, the number, is the booking's
    EXPECT_GE(e.byte(32), road_entry.byte(32));
    EXPECT_EQ(e.byte(33), (e.byte(30) + e.byte(31) + e.byte(32)) / 3);
    expect_record(e, next_record());
    expect_records_hold_only(read_file(save / "RECORDS.DAT"), e);
}

// The road played again on the save folder the first road left (`road`,
// that folder; `again`, the second run's): the editor finds the new
// boxer's name taken and makes no boxer, so the road's keys fall on the
// management and records screens, and its quit's keys on the management
// screen: the run goes on to its frame limit, as a script out of step
// does, and books nothing, the saves as the first road left them.
inline void expect_road_again_lost(const Outcome& o, const fs::path& again, const fs::path& road,
                                   const std::string& career_name) {
    expect_clean(o, FRAMES_ENDED);
    for (const std::string& name : {career_name, std::string("RECORDS.DAT")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_file(again / name), read_file(road / name));
    }
}

// A career screen of a road, shot at `frame` once it is drawn, with the
// place of its boxer's preview, an 88 by 112 surface at (preview_x, 6).
struct CareerScreen {
    const char* name;
    uint64_t frame;
    int preview_x;
};

// The career screens of the EGA, CGA and Tandy roads (whose keys are the
// same up to the bout): the management screen, the career's selection with
// the new boxer, the opponent list with CP48 chosen, the attribute screen.
constexpr CareerScreen ROAD_SCREENS[] = {
    {"management", 600, 8}, {"selection", 2600, 8}, {"opponent list", 2895, 224}, {"attributes", 3200, 8}};

template <size_t N>
std::vector<uint64_t> with_screens(std::vector<uint64_t> shots, const CareerScreen (&screens)[N]) {
    for (const CareerScreen& s : screens) shots.push_back(s.frame);
    return shots;
}

// Each screen drawn over its picture, so that nothing a freed block left
// shows: the picture's border (`border`, its screen colour) whole along the
// screen's bottom and right edges, where no career screen draws, and the
// preview black above the figure, the colour its 3D view clears to.
template <size_t N>
void expect_screens_covered(const Outcome& o, const CareerScreen (&screens)[N], uint32_t border) {
    for (const CareerScreen& s : screens) {
        SCOPED_TRACE(s.name);
        const auto found = o.shots.find(s.frame);
        ASSERT_TRUE(found != o.shots.end() && !found->second.rgb.empty()) << "no shot at " << s.frame;
        const Picture& p = found->second;
        int off = 0, first_x = -1, first_y = -1;
        auto check = [&](int x, int y, uint32_t want) {
            if (p.at(x, y) == want) return;
            if (off++ == 0) first_x = x, first_y = y;
        };
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (y >= 196 || x >= 316) check(x, y, border);
        const int border_off = off;
        for (int y = 6; y < 76; ++y)
            for (int x = s.preview_x; x < s.preview_x + 88; ++x) check(x, y, 0);
        EXPECT_EQ(off, 0) << border_off << " of the edges' pixels not the border, " << off - border_off
                          << " of the preview's not black; the first at (" << first_x << ", " << first_y << ")";
    }
}

// The record window beside the career selection's new boxer, 88 by 110
// at (224, 4) on black: the title at its top left, each row's label at (0,
// 10 + 10 r) and the row's number, 0 for a boxer without bouts, at the x
// the game gives that row; no pixel of the window inked but these, so a
// label that reached its number, or a number left without its label, shows.
inline void expect_record_window(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    constexpr int X = 224, Y = 4, W = 88, H = 110;
    constexpr int NUMBER_X[10] = {57, 22, 33, 30, 22, 28, 69, 69, 52, 37};
    int wrong = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool ink = text_ink(SYNTH_RECORD_TITLE, 0, 0, x, y);
            for (int r = 0; r < 10; ++r)
                ink = ink || text_ink(SYNTH_RECORD_LABELS[r], 0, 10 + 10 * r, x, y) ||
                      text_ink("0", NUMBER_X[r], 10 + 10 * r, x, y);
            if ((p.at(X + x, Y + y) != 0) != ink && wrong++ == 0) first_x = X + x, first_y = Y + y;
        }
    EXPECT_EQ(wrong, 0) << "the first pixel off at (" << first_x << ", " << first_y << ")";
}

// The opponent list's seven rows as the screen shows them. Row r's band is
// 213 by 9 pixels from (1, 64 + 10 r): the highlighted row is its bar with
// the row's text on it, another row its text on the list's black, the
// player's own row its text in the player's colour; a row past the roster's
// end stays black.
enum class ListRow { EMPTY, TEXT, BAR, OWN };
struct ListLook {
    uint32_t text, bar, own;  // screen colours
};

inline void expect_list_rows(const Picture& p, const ListLook& look, const ListRow (&rows)[7]) {
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE("list row " + std::to_string(r));
        const ListRow kind = rows[r];
        const uint32_t ground = kind == ListRow::BAR ? look.bar : 0;
        const uint32_t ink = kind == ListRow::OWN ? look.own : look.text;
        int inked = 0, grounded = 0, other = 0, first_x = -1, first_y = -1;
        uint32_t first = 0;
        for (int y = 64 + 10 * r; y < 73 + 10 * r; ++y)
            for (int x = 1; x < 214; ++x) {
                const uint32_t c = p.at(x, y);
                if (c == ground) {
                    grounded++;
                } else if (c == ink && kind != ListRow::EMPTY) {
                    inked++;
                } else if (other++ == 0) {
                    first_x = x, first_y = y, first = c;
                }
            }
        EXPECT_EQ(other, 0) << "the first other colour " << std::hex << first << std::dec << " at (" << first_x
                            << ", " << first_y << ")";
        // A number and a name at the least: a few glyphs' strokes.
        if (kind != ListRow::EMPTY) {
            EXPECT_GE(inked, 40) << "the row's text not drawn";
        }
        if (kind == ListRow::BAR) {
            EXPECT_GE(grounded, 213 * 9 / 2) << "the highlighted row's bar not drawn";
        }
    }
}

// The EGA, CGA and Tandy roads' opponent list as shot: the walk leaves
// its window as the list opened it, CP47 to CP49 at positions 48 to 50,
// CP48 highlighted, then the new boxer's own row, 51 DELTA, and the
// roster's end.
constexpr ListRow ROAD_LIST_ROWS[7] = {ListRow::TEXT,  ListRow::BAR,   ListRow::TEXT, ListRow::OWN,
                                       ListRow::EMPTY, ListRow::EMPTY, ListRow::EMPTY};

// The opponent list with CP48 chosen: his weight on the roster panel, as
// the page's table gives it (the game draws the roster's weights afresh
// from its one random sequence whenever the list opens), and what holds
// whatever that sequence: the lower limit of the new boxer's weight class
// (his 150 pounds are in the class from 130) plus 0 to 11.
inline void expect_cp48_weight(const Picture& list, const std::string& program) {
    ASSERT_FALSE(list.rgb.empty());
    const std::string weight = read_panel_weight(list);
    expect_page_figure(program, CP48_WEIGHT_FIGURE, weight);
    EXPECT_GE(std::atoi(weight.c_str()), 130) << weight;
    EXPECT_LE(std::atoi(weight.c_str()), 141) << weight;
}

// The environment words of a run that starts on the save folder `from`
// (an earlier run's `save`): the folder is copied beside the run's program
// before the program starts, so that the game finds what that run saved.
inline std::string on_save_of(const fs::path& from) {
    return "sh -c 'cp -R \"$0\" save && exec \"$@\"' '" + (from / "save").string() + "'";
}

// The model files the DOS log shows opened in order (each name once per
// run of opens of the same file).
inline std::vector<std::string> models_opened(const std::string& log) {
    std::vector<std::string> models;
    const std::string open = "dos: open MOD";
    for (size_t at = log.find(open); at != std::string::npos; at = log.find(open, at + 1)) {
        std::string name = log.substr(at + 10, 8);
        if (models.empty() || models.back() != name) models.push_back(name);
    }
    return models;
}

}  // namespace e2e
