// Shared by the synthetic game's headless runs: the game's images made in a
// folder of its own for each test, one run of the real front end with a key
// script, its screenshots read back and the checks every run makes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/png.h"
#include "testing/synth_font.h"
#include "testing/synth_game.h"
#include "testing/synth_result.h"

namespace fs = std::filesystem;

namespace e2e {

inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A screenshot as the game drew it: the doubled 640x400 TGA taken back to
// 320x200 RGB (every second pixel of every second row).
struct Picture {
    std::vector<uint8_t> rgb;  // 320 x 200 x 3, empty when the file was not a screenshot
    uint32_t at(int x, int y) const {
        size_t i = 3 * (size_t(y) * 320 + size_t(x));
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

inline Picture read_screenshot(const fs::path& tga) {
    std::string t = read_file(tga);
    Picture p;
    if (t.size() != 18 + 640 * 400 * 3 || uint8_t(t[2]) != 2 || uint8_t(t[16]) != 24) return p;
    p.rgb.resize(320 * 200 * 3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            size_t from = 18 + 3 * (size_t(2 * y) * 640 + size_t(2 * x));
            size_t to = 3 * (size_t(y) * 320 + size_t(x));
            p.rgb[to] = uint8_t(t[from + 2]);  // stored blue, green, red
            p.rgb[to + 1] = uint8_t(t[from + 1]);
            p.rgb[to + 2] = uint8_t(t[from]);
        }
    return p;
}

// Whether (x, y) is ink of `text` drawn with the synthetic font from (x0,
// y0): 8-pixel cells side by side, each from where the one before it
// ends (a digit's 7 pixels on), characters without a glyph skipped.
inline bool text_ink(const std::string& text, int x0, int y0, int x, int y) {
    for (unsigned char c : text) {
        uint8_t rows[synth_font::CELL];
        if (!synth_font::glyph(c, rows)) continue;
        if (x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + synth_font::CELL && (rows[y - y0] & (0x80 >> (x - x0))))
            return true;
        x0 += synth_font::advance(c);
    }
    return false;
}

// The second boxer's number on the bout's panel, which the game writes at
// (306, 189) with the synthetic font: its glyphs end inside the screen,
// every ink pixel of them is in one colour, another than the panel's, and
// the rest of their cells shows the panel (but the corner stud at (313,
// 194), which the panel draws before the number: two by two pixels, three
// wide in the Tandy program's first row).
inline void expect_second_number_whole(const Picture& p, const std::string& number) {
    ASSERT_FALSE(p.rgb.empty());
    constexpr int X = 306, Y = 189, STUD_X = 312, STUD_Y = 194;
    ASSERT_LE(X + synth_font::width(number.c_str()), 320) << "the number runs past the screen's edge";
    const uint32_t panel = p.at(X - 1, Y);
    uint32_t ink = 0;
    int inked = 0;
    for (int y = Y; y < Y + synth_font::CELL; ++y)
        for (int x = X; x < X + synth_font::width(number.c_str()); ++x) {
            if (text_ink(number, X, Y, x, y)) {
                if (inked++ == 0) ink = p.at(x, y);
                ASSERT_EQ(p.at(x, y), ink) << x << "," << y;
            } else if (x < STUD_X || x > STUD_X + 2 || y < STUD_Y || y > STUD_Y + 1) {
                ASSERT_EQ(p.at(x, y), panel) << x << "," << y;
            }
        }
    EXPECT_GT(inked, 10);
    EXPECT_NE(ink, panel);
}

// The text drawn with the synthetic font at (x, y), read back: the first of
// `candidates` whose glyphs' ink is all of one colour, whose cells' other
// pixels are not, and after which no pixel of that colour follows on its
// rows up to x + `field` (so that a longer text is not read as its start);
// empty when none is.
inline std::string read_text(const Picture& p, int x, int y, int field, const std::vector<std::string>& candidates) {
    if (p.rgb.empty()) return "";
    for (const std::string& text : candidates) {
        const int w = synth_font::width(text.c_str());
        if (x < 0 || x + std::max(w, field) > 320 || y + synth_font::CELL > 200) continue;
        bool inked = false, fits = true;
        uint32_t ink = 0;
        for (int r = y; r < y + synth_font::CELL && fits; ++r)
            for (int c = x; c < x + std::max(w, field) && fits; ++c) {
                const bool on = c < x + w && text_ink(text, x, y, c, r);
                if (on && !inked) inked = true, ink = p.at(c, r);
                if (on) fits = p.at(c, r) == ink;
            }
        for (int r = y; r < y + synth_font::CELL && fits && inked; ++r)
            for (int c = x; c < x + std::max(w, field) && fits; ++c)
                if (!(c < x + w && text_ink(text, x, y, c, r))) fits = p.at(c, r) != ink;
        if (inked && fits) return text;
    }
    return "";
}

// The numbers from `low` to `high` as texts, the longest first.
inline std::vector<std::string> numbers(int low, int high) {
    std::vector<std::string> texts;
    for (int n = high; n >= low; --n) texts.push_back(std::to_string(n));
    return texts;
}

// The weight the roster panel of the opponent list shows for the chosen
// opponent: the panel's second side's weight field, 31 pixels from (252,
// 149), read as a number of pounds (the synthetic data gives the unit no
// text).
inline std::string read_panel_weight(const Picture& p) { return read_text(p, 252, 149, 31, numbers(0, 255 + 60)); }

// The figures of the runs that follow the game's one random sequence, as
// docs/synthetic-game.md gives them in its table between the lines
// "<!-- run figures -->" and "<!-- end of run figures -->": a row a program
// (its name in the first column), a column a figure.
struct PageFigures {
    std::string why;  // why the table could not be read (empty: it was)
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

inline std::vector<std::string> table_cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] != '|') {
            cell += line[i];
            continue;
        }
        const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
        cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        cell.clear();
    }
    return cells;
}

inline PageFigures page_figures() {
    PageFigures t;
    std::istringstream page(read_file(fs::path(JABWELL_DOCS_DIR) / "synthetic-game.md"));
    bool in = false;
    for (std::string line; std::getline(page, line);) {
        if (line == "<!-- run figures -->") in = true;
        else if (line == "<!-- end of run figures -->") in = false;
        else if (in && line.rfind('|', 0) == 0 && line.find("---") == std::string::npos) {
            if (t.columns.empty()) t.columns = table_cells(line);
            else t.rows.push_back(table_cells(line));
        }
    }
    if (t.columns.empty()) t.why = "docs/synthetic-game.md holds no table between <!-- run figures --> and <!-- end of run figures -->";
    return t;
}

inline std::string table_row(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& c : cells) row += " " + c + " |";
    return row;
}

// The run showed `shown` as the program's figure in `column`: the page's
// table must say the same. Where it does not, the failure says which cell
// to change and gives the row to paste: these figures move whenever a
// change of any routine's pace moves the game's one random sequence (a
// cycle charge, a poll point), so a change that means to do that updates
// the table with it.
inline void expect_page_figure(const std::string& program, const std::string& column, const std::string& shown) {
    const PageFigures t = page_figures();
    ASSERT_TRUE(t.why.empty()) << t.why;
    size_t col = 0;
    while (col < t.columns.size() && t.columns[col] != column) ++col;
    ASSERT_LT(col, t.columns.size()) << "docs/synthetic-game.md's table of run figures has no column \"" << column << "\"";
    for (const std::vector<std::string>& row : t.rows) {
        if (row.empty() || row[0] != program) continue;
        ASSERT_LT(col, row.size()) << table_row(row);
        std::vector<std::string> wanted = row;
        wanted[col] = shown.empty() ? "(nothing read)" : shown;
        EXPECT_EQ(row[col], shown)
            << "docs/synthetic-game.md's table of run figures (between <!-- run figures --> and <!-- end of run "
               "figures -->) gives \"" << row[col] << "\" as the " << program << " program's \"" << column
            << "\", and the run shows \"" << shown << "\". The figure follows the game's one random sequence, "
               "which any change of a routine's pace moves: if the change means that, update the page's table, "
               "this row in place of the " << program << " row:\n" << table_row(wanted);
        return;
    }
    ADD_FAILURE() << "docs/synthetic-game.md's table of run figures has no row for the " << program << " program";
}

// The page's column names of the two figures.
inline const std::string BOUT_RESULT_FIGURE = "the bout's result screen";
inline const std::string CP48_WEIGHT_FIGURE = "CP48's weight on the career road";

// The synthetic widget screens' pictures (testing/synth_program.h), 40 by
// 12 pixels of one colour each: `colour(i)` is the colour number of the
// interface archive's picture i (FRM, BT1 to BT5, YES, NO). On the main
// menu the buttons BT1 to BT5 stand in a column at (140, 40 + 20k). Button
// `framed` (0 to 4, or -1 for none) has the focus frame of colour 0 on its
// rectangle. On the first menu that is BT5's: the spacer that holds the
// focus frames the rectangle computed last while the blink is on, and no
// redraw of the spacer takes the frame off again; a focused button's own
// frame goes when its blink does. `under` is what lies beneath. A program
// that draws its pictures from a byte's first pixel moves each left to a
// multiple of `align` pixels; the frames stay on the records' rectangles.
template <class Colour>
int menu_widgets(int x, int y, int under, Colour colour, int align = 1, int framed = 4) {
    const int bx = 140;
    for (int k = 0; k < 5; ++k) {
        const int by = 40 + 20 * k;
        if (y < by || y >= by + 12) continue;
        if (k == framed && x >= bx && x < bx + 40 && (x == bx || x == bx + 39 || y == by || y == by + 11)) return 0;
        const int px = bx - bx % align;
        if (x >= px && x < px + 40) return colour(1 + k);
    }
    return under;
}

// The quit dialog's question screen over the menu: the dialog writes its
// box into its frame record, a spacer that draws nothing; its answers YES
// and NO stand in the box at (112, 175) and (168, 175), 40 by 12 pixels
// each (at multiples of 8, so every program draws them where the records
// say), in the interface archive's pictures 6 and 7. The dialog's focus is
// on NO, framed in colour 0 while its blink is on (`no_framed`). The colour
// number at (x, y) of an answer, or -1 off them.
constexpr int DIALOG_YES_X = 112, DIALOG_NO_X = 168, DIALOG_ANSWER_Y = 175;
template <class Colour>
int dialog_answer(int x, int y, Colour colour, bool no_framed) {
    if (y < DIALOG_ANSWER_Y || y >= DIALOG_ANSWER_Y + 12) return -1;
    const bool no_edge = x == DIALOG_NO_X || x == DIALOG_NO_X + 39 || y == DIALOG_ANSWER_Y || y == DIALOG_ANSWER_Y + 11;
    if (x >= DIALOG_YES_X && x < DIALOG_YES_X + 40) return colour(6);
    if (x >= DIALOG_NO_X && x < DIALOG_NO_X + 40) return no_framed && no_edge ? 0 : colour(7);
    return -1;
}

// The quit dialog as the programs draw it from the synthetic data: its
// question "Quit?" is 5 cells, 40 pixels, narrower than the box's least
// text width of 128, so the box is 144 by 45 at (88, 150), filled with
// colour `fill` and framed with colour `frame`. The question is centred on
// 320 pixels (x 140) on row 155 and outlined: drawn in colour `outline` at
// the eight neighbours of (141, 156), then in `frame` at (141, 156). The
// answers stand under it (dialog_answer), `button` giving the colour number
// of the interface archive's picture i. The mouse pointer may be back from
// the keyboard at the box's top edge (160, 150) by the time of the shot, or
// not yet, as the run's timing falls: its 8 by 12 pixels are left out.
// `rgb` gives a colour number's screen colour.
// A rectangle a picture's comparison leaves out.
struct Rect {
    int x, y, w, h;
    bool has(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The mouse pointer's box at the quit dialog's top edge.
constexpr Rect DIALOG_POINTER = {160, 150, 8, 12};

template <class Button, class Rgb>
void expect_quit_dialog(const Picture& p, int fill, int frame, int outline, Button button, Rgb rgb) {
    ASSERT_FALSE(p.rgb.empty());
    constexpr int X = 88, Y = 150, W = 144, H = 45;
    const std::string question = "Quit?";
    const int tx = (320 - synth_font::width(question.c_str())) / 2 + 1, ty = 156;
    const bool no_framed = p.at(DIALOG_NO_X, DIALOG_ANSWER_Y) == rgb(0);
    auto expected = [&](int x, int y) {
        if (const int answer = dialog_answer(x, y, button, no_framed); answer >= 0) return answer;
        if (text_ink(question, tx, ty, x, y)) return frame;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && text_ink(question, tx + dx, ty + dy, x, y)) return outline;
        bool edge = x == X || x == X + W - 1 || y == Y || y == Y + H - 1;
        return edge ? frame : fill;
    };
    int question_pixels = 0;
    for (int y = Y; y < Y + H; ++y)
        for (int x = X; x < X + W; ++x) {
            if (DIALOG_POINTER.has(x, y)) continue;
            ASSERT_EQ(p.at(x, y), rgb(expected(x, y))) << x << "," << y;
            question_pixels += expected(x, y) == frame && y > Y && y < Y + H - 1 && x > X && x < X + W - 1;
        }
    EXPECT_GT(question_pixels, 40);  // the question is there, not only the frame
    EXPECT_EQ(p.at(X - 1, Y + 10), rgb(0));
    EXPECT_EQ(p.at(X + W, Y + 10), rgb(0));
}

// Whether the three bytes a, b, c follow one another in `bytes`.
inline bool has_midi_message(const std::vector<int>& bytes, int a, int b, int c) {
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == a && bytes[i + 1] == b && bytes[i + 2] == c) return true;
    return false;
}

// FNV-1a of the picture, for pinning a whole screen.
inline uint32_t fnv(const std::vector<uint8_t>& b) {
    uint32_t h = 2166136261u;
    for (uint8_t c : b) h = (h ^ c) * 16777619u;
    return h;
}

// The DAC's 6-bit colour as the front end shows it in 8 bits.
inline uint32_t rgb_of_dac(int r, int g, int b) {
    auto e = [](int c) { return uint32_t(c << 2 | c >> 4); };
    return e(r) << 16 | e(g) << 8 | e(b);
}

// Palette 0 of the synthetic game, as the generator writes it.
inline uint32_t palette0(int i) { return rgb_of_dac((i >> 5) * 9, ((i >> 2) & 7) * 9, (i & 3) * 21); }

// The menu screen's checksum (FNV-1a of its 320x200 RGB bytes), the pointer at
// the focused spacer above the buttons.
constexpr uint32_t MENU_CHECKSUM = 3961743033u;

struct Outcome {
    int code;
    std::string err;
    std::map<uint64_t, Picture> shots;
    std::string wav;  // the recording's bytes
};

class SyntheticGame : public ::testing::Test {
protected:
    // Each test has its own folder (CTest runs the tests as separate
    // processes side by side): the game's images, then one folder a run.
    fs::path root, game;
    // Called with a run's folder before the run starts (the save folder, say,
    // laid there as a player's earlier runs left it); none: nothing.
    std::function<void(const fs::path& work)> before_run;

    void SetUp() override {
        // The folder is named by suite and test: the programs' play tests
        // share their tests' names.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(E2E_OUTPUT_DIR) / "play" / (std::string(test->test_suite_name()) + "." + test->name());
        game = root / "game";
        fs::remove_all(root);
        fs::create_directories(game);
        std::string why;
        if (!synth_game_write_images(synth_game_build(), game.string(), &why))
            GTEST_SKIP() << (why.empty() ? "the images could not be made" : why);
    }

    // The environment of a run with the MIDI choice: the stand-in of the
    // MT-32 library on the library path, its two synthetic roms, and the log
    // the stand-in writes of what the synth receives (root/fake.log).
    std::string midi_env() const {
        fs::create_directories(root / "roms");
        std::ofstream(root / "roms" / "a") << "MT32FAKE CONTROL mt32_2_04\n";
        std::ofstream(root / "roms" / "b") << "MT32FAKE PCM mt32_2_04\n";
        return "MT32_FAKE_LOG='" + (root / "fake.log").string() + "' JABWELL_MT32ROMS='" + (root / "roms").string() +
               "' LD_LIBRARY_PATH='" + MT32_FAKE_DIR + "'";
    }

    // The bytes the MIDI stand-in received in a run with midi_env(), in
    // order.
    std::vector<int> midi_received() const {
        std::vector<int> bytes;
        std::istringstream log(read_file(root / "fake.log"));
        for (std::string line; std::getline(log, line);)
            if (line.rfind("midi ", 0) == 0) bytes.push_back(std::stoi(line.substr(5, 2), nullptr, 16));
        return bytes;
    }

    // The program as a run starts it: linked (else copied) into the run's
    // folder, since the program keeps what the game saves in a folder beside
    // itself; each run thus starts from the images alone, whatever other
    // runs, side by side or before, have saved.
    static fs::path own_program(const fs::path& work) {
        fs::path exe = work / fs::path(JABWELL_EXE).filename();
        std::error_code ec;
        fs::create_hard_link(JABWELL_EXE, exe, ec);
        if (ec) fs::copy_file(JABWELL_EXE, exe, fs::copy_options::overwrite_existing);
        return exe;
    }

    // One headless run in its own folder under the build folder: the game's
    // command tail, the frames to run, the frames to capture, the key script.
    Outcome play(const std::string& name, const std::string& tail, int frames, const std::vector<uint64_t>& shots,
                 const std::string& keys = "", const std::string& extra_env = "") {
        fs::path work = root / name;
        fs::remove_all(work);
        fs::create_directories(work);
        if (before_run) before_run(work);
        const fs::path exe = own_program(work);
        std::string shot_list;
        for (uint64_t s : shots) {
            if (!shot_list.empty()) shot_list += ',';
            shot_list += std::to_string(s);
        }
        // A script or a list that is empty is left unset: the front end refuses an empty one.
        std::string command = "cd '" + work.string() + "' && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"
                              " JABWELL_FAST=1 JABWELL_EPOCH=0 JABWELL_FRAMES=" + std::to_string(frames) +
                              (shot_list.empty() ? "" : " JABWELL_SHOTS=" + shot_list) + " JABWELL_WAV=sound.wav" +
                              (keys.empty() ? "" : " JABWELL_KEYS='" + keys + "'") + " " + extra_env + " '" +
                              exe.string() + "' '" + game.string() + "' " + tail + " 2>err";
        Outcome o;
        o.code = shell(command);
        o.err = read_file(work / "err");
        o.wav = read_file(work / "sound.wav");
        for (uint64_t s : shots) {
            fs::path tga = work / ("shot-" + std::to_string(s) + ".tga");
            Picture p = read_screenshot(tga);
            if (!p.rgb.empty()) png_write_rgb((work / ("shot-" + std::to_string(s) + ".png")).string(), 320, 200, p.rgb.data());
            o.shots[s] = p;
        }
        return o;
    }
};

// The recording's length in frames of the MCGA/VGA program (14.268 ms).
inline double recorded_frames(const Outcome& o) {
    if (o.wav.size() < 44) return 0;
    return double(o.wav.size() - 44) / 2 / 44100.0 / 0.014268;
}

// The exit code of a run that its frame limit ended before the game ended.
constexpr int FRAMES_ENDED = 4;

// The game ended by itself, through its quit dialog, well before the frame
// limit would have stopped it (the limit ends the run with code 4).
inline void expect_quit_by_the_game(const Outcome& o) {
    EXPECT_EQ(o.code, 0) << o.err;
    double frames = recorded_frames(o);
    EXPECT_GT(frames, 470);
    EXPECT_LT(frames, 600);
}

// No run may end in a stop of the machine (an unknown call, a divide error,
// an untranslated instruction) or a fatal error of the game; `code` is 0
// for a run the game ended, FRAMES_ENDED for one stopped at a frame on
// purpose, which says so in its last line.
inline void expect_clean(const Outcome& o, int code = 0) {
    EXPECT_EQ(o.code, code) << o.err;
    EXPECT_EQ(o.err.find("rekode:"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("game:"), std::string::npos) << o.err;
    const bool said = o.err.find(" ended the run at that frame, before the game ended (exit code 4)\n") != std::string::npos;
    EXPECT_EQ(said, code == FRAMES_ENDED) << o.err;
}

// Two runs of one script gave the same pictures at `shots` and the same
// recording, byte for byte; both ended with `code` (as expect_clean).
inline void expect_same_runs(const Outcome& a, const Outcome& b, const std::vector<uint64_t>& shots, int code = 0) {
    expect_clean(a, code);
    expect_clean(b, code);
    for (uint64_t s : shots) {
        ASSERT_FALSE(a.shots.at(s).rgb.empty()) << "frame " << s;
        EXPECT_EQ(a.shots.at(s).rgb, b.shots.at(s).rgb) << "frame " << s;
    }
    ASSERT_GT(a.wav.size(), 44u);
    EXPECT_EQ(a.wav, b.wav);
}

// A result screen's lines of text, each with its first row.
using ResultLines = std::vector<std::pair<std::string, int>>;

// The lines of the exhibition bout's result as a run ends it (the same two
// computer boxers, CP49 and CP49, whose punches land): a unanimous decision
// on three of them (one of the unanimous phrases between the two names, as
// the run draws it), a split one on two (a name and the split decision's
// phrase for it, WINS ON POINTS or LOSES ON POINTS): the lines at rows 34,
// 46 and 58 (the drawn bout's two fixed lines stand at 40 and 52).
inline ResultLines unanimous_result_lines(const std::string& phrase) { return {{"CP49", 34}, {phrase, 46}, {"CP49", 58}}; }
inline ResultLines split_result_lines(const std::string& phrase) { return {{"CP49", 34}, {phrase, 46}}; }
// A draw: its two lines, centred between the three rows of a decision.
inline ResultLines draw_result_lines() { return {{synth_result::DRAW_A, 40}, {synth_result::DRAW_B, 52}}; }

// The result lines of `program`'s exhibition bout as its row of the page's
// run figures gives them ("CP49 WINS ON POINTS", "CP49 LOSES ON POINTS",
// "CP49 <phrase> CP49" or
// the draw's "IT IS A DRAW NO WINNER");
// none where the row gives another text (its own check says so).
inline ResultLines page_result_lines(const std::string& program) {
    const PageFigures t = page_figures();
    size_t col = 0;
    while (col < t.columns.size() && t.columns[col] != BOUT_RESULT_FIGURE) ++col;
    for (const std::vector<std::string>& row : t.rows) {
        if (row.empty() || row[0] != program || col >= row.size()) continue;
        const std::string& shown = row[col];
        const std::string first = "CP49 ", last = " CP49";
        for (const char* split : {"WINS ON POINTS", "LOSES ON POINTS"})
            if (shown == first + split) return split_result_lines(split);
        if (shown == std::string(synth_result::DRAW_A) + " " + synth_result::DRAW_B) return draw_result_lines();
        if (shown.size() > first.size() + last.size() && shown.compare(0, first.size(), first) == 0 &&
            shown.compare(shown.size() - last.size(), last.size(), last) == 0)
            return unanimous_result_lines(shown.substr(first.size(), shown.size() - first.size() - last.size()));
    }
    return {};
}

// The result screen's lines as drawn, read back at rows 34, 46 and 58 (a
// draw's at 40 and 52), centred: the texts a result line of the synthetic data can hold (the
// roster's names and the result phrases, testing/synth_result.cpp), each
// line found, joined by blanks ("CP49 BEATS CP49").
inline std::string read_result_text(const Picture& p) {
    std::vector<std::string> texts = {"TITLE KEPT AGAIN", "NEW CHAMPION", "TITLE LOST", "NO TITLE THIS TIME",
                                      "LOSES ON POINTS", "WINS ON POINTS", "IS STOPPED", "WINS BY STOPPAGE",
                                      "BOUT STOPPED", "NO CONTEST", synth_result::DRAW_A, synth_result::DRAW_B,
                                      "OUTPOINTS", "BEATS", "OUTBOXES", "OUTWORKS"};
    for (int k = 0; k < 50; ++k) texts.push_back((k < 10 ? "CP0" : "CP") + std::to_string(k));
    std::string read;
    for (int row : {34, 40, 46, 52, 58})
        for (const std::string& text : texts) {
            const int x0 = (320 - synth_font::width(text.c_str())) / 2;
            if (read_text(p, x0, row, 0, {text}).empty()) continue;
            read += (read.empty() ? "" : " ") + text;
            break;
        }
    return read;
}

// The result screen of a bout built from the synthetic data
// (testing/synth_result.h), as a colour number a pixel: on colour 0, the
// frame picture and its variant `variant`; the result's `lines` in the
// synthetic font, centred, in ink 0; the backdrop's first
// image at its place and mirrored beside it, with its three boxes around
// the view; the view's short band lines (colours 4, 15 and 1). `box` gives
// the number of a box's colour in the program's colours.
template <class BoxColour>
std::vector<int> result_screen_model(int variant, BoxColour box, const ResultLines& lines) {
    using namespace synth_result;
    std::vector<int> want(320 * 200, 0);
    auto fill = [&](const Box& b, uint8_t colour) {
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) want[size_t(y) * 320 + size_t(x)] = box(colour);
    };
    fill(FRAME, FRAME.colour);
    fill(VARIANT, uint8_t(VARIANT.colour + variant));
    for (const auto& [text, y] : lines) {
        const int x0 = (320 - synth_font::width(text.c_str())) / 2;
        for (int r = 0; r < synth_font::CELL; ++r)
            for (int x = x0; x < x0 + synth_font::width(text.c_str()); ++x)
                if (text_ink(text, x0, y, x, y + r)) want[size_t(y + r) * 320 + size_t(x)] = 0;
    }
    const uint16_t half = uint16_t(BACKDROP.w / 2);
    fill({BACKDROP.x, BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP.colour);
    fill({uint16_t(BACKDROP.x + half), BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP_RIGHT);
    fill({160, BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP_RIGHT);
    fill({uint16_t(160 + half), BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP.colour);
    for (const Box& b : AROUND) fill(b, b.colour);
    for (const auto& [y, colour] : {std::pair{141, 4}, {142, 4}, {150, 15}, {151, 15}, {158, 1}, {159, 1}})
        for (int x = 86; x <= 233; ++x) want[size_t(y) * 320 + size_t(x)] = colour;
    return want;
}

// The variant of the result frame that `p` shows at its place (-1: none);
// `rgb` gives a colour number's screen colour.
template <class Rgb, class BoxColour>
int result_variant(const Picture& p, Rgb rgb, BoxColour box) {
    using namespace synth_result;
    for (int k = 0; k < VARIANTS; ++k)
        if (p.at(VARIANT.x, VARIANT.y) == rgb(box(uint8_t(VARIANT.colour + k)))) return k;
    return -1;
}

// The figures counted by side (seen[0] left of the centre, seen[1] right
// of it; by colour: 0 the player's, 1 the opponent's, then the colours both
// boxers wear): the player on the left and the opponent on the right, each
// with at least `own` pixels of its colour, and each side with at least
// shared[k] of colour k + 2; at most `across` pixels of a boxer's colour on
// the other's side (a punch that reaches over the centre).
template <class Side>
void expect_boxers_on_their_sides(const Side (&seen)[2], int own, std::initializer_list<int> shared, int across = 0) {
    EXPECT_GE(seen[0][0], own);
    EXPECT_LE(seen[0][1], across);
    EXPECT_GE(seen[1][1], own);
    EXPECT_LE(seen[1][0], across);
    int k = 2;
    for (int least : shared) {
        for (int side = 0; side < 2; ++side) EXPECT_GE(seen[side][k], least) << "side " << side << ", colour " << k;
        ++k;
    }
}

// Every pixel of `p` against the model `want`, except that inside the
// result's view (160 by 102 at 80, 87) a pixel in one of the figures'
// colours is a boxer's: counted as seen[side][k] for figures[k], side 0
// left of the centre and 1 right of it.
template <class Rgb>
void expect_model_but_figures(const Picture& p, const std::vector<int>& want, Rgb rgb, const std::vector<int>& figures,
                              std::vector<int> (&seen)[2]) {
    seen[0].assign(figures.size(), 0);
    seen[1].assign(figures.size(), 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 80 && x < 240 && y >= 87 && y < 189;
            int part = -1;
            for (size_t k = 0; k < figures.size() && inside; ++k)
                if (p.at(x, y) == rgb(figures[k])) part = int(k);
            if (part >= 0)
                ++seen[x < 160 ? 0 : 1][size_t(part)];
            else
                ASSERT_EQ(p.at(x, y), rgb(want[size_t(y) * 320 + size_t(x)])) << x << "," << y;
        }
}

}  // namespace e2e
