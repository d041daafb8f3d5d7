// The Tandy program's title sequence played by the system layer on the
// synthetic game (its folder form), through the real Tandy renderer: the
// title picture revealed, the picture show in time with the title song's
// marks, the hold and the nine text pages, each shown frame equal to a
// reference painted here from the synthetic data (a PNG of each in the build
// folder); fire at each point where the sequence can be left takes its way
// out and returns with the default text style; and the song's marks come
// with every sound choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/frame.h"
#include "game/tandy/program.h"
#include "machine/cpu.h"
#include "system/run_program.h"
#include "testing/png.h"
#include "testing/synth_font.h"
#include "testing/synth_game.h"
#include "testing/synth_picture.h"
#include "testing/synth_tandy.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;
using Rid = Tandy::Rid;
using ds = Tandy::ds;

constexpr uint16_t MAIN_CS = 0x0823;  // the runtime segment of the main module (1000h)
constexpr uint8_t SPACE = 0x39;
constexpr uint64_t KEY_FRAMES = 3;    // a press lasts this many frames
constexpr double FRAMES_PER_TICK = 10.0 / 16.689;  // ticks of 10 ms, the Tandy program's frames of 16,689 us

uint32_t id_of(Rid r) {
    const RoutineAddr a = Tandy::addr[size_t(r)];
    return uint32_t(a.seg) << 16 | a.off;
}
uint16_t stack_word(int at) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + at)); }
uint32_t ds_far(uint16_t at) { return uint32_t(cpu_read_word(Tandy::dgroup, uint16_t(at + 2))) << 16 | cpu_read_word(Tandy::dgroup, at); }

// A shown frame in RGB as the front end shows it: the frame builder's
// picture through the DAC.
using Rgb = std::vector<uint32_t>;
Rgb shown_frame() {
    const uint8_t* picture = cpu_frame_picture();
    const uint8_t* dac = cpu_frame_palette();
    auto wide = [](uint8_t c) { return uint32_t((c & 0x3F) << 2 | (c & 0x3F) >> 4); };
    Rgb rgb(FRAME_SIZE);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const uint8_t* e = dac + 3 * picture[i];
        rgb[size_t(i)] = wide(e[0]) << 16 | wide(e[1]) << 8 | wide(e[2]);
    }
    return rgb;
}

// What one run saw: the title sequence's steps (its calls of the routines
// below, in order, from the sequence's start to the main menu's), the frame
// each began in, and the shown frames at the steps that hold a picture still.
struct Seen {
    std::vector<std::string> steps;
    std::vector<uint64_t> step_frames;
    uint64_t music_frame = 0;          // the title song's start
    uint32_t text_state_at_menu = 0;   // the current text state when the menu starts (0: it did not)
    std::vector<std::pair<std::string, Rgb>> shots;

    // The frame the `occurrence`-th (from 1) step named `step` began in.
    uint64_t frame_of(const std::string& step, int occurrence = 1) const {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i] == step && --occurrence == 0) return step_frames[i];
        ADD_FAILURE() << "no step " << step;
        return 0;
    }
    // The frames between the start of the song and the step, in ticks.
    double ticks_to(const std::string& step, int occurrence = 1) const {
        return double(frame_of(step, occurrence) - music_frame) / FRAMES_PER_TICK;
    }
};

// A point of a run: the frame after the `occurrence`-th (from 1) step named
// `step`; none with an empty step.
struct At {
    std::string step;
    int occurrence = 1;
};

// The run under way, for the machine's hooks: fire (Space) pressed at one
// point, the run stopped at another, at the frame limit or once the menu
// has started.
struct Playing {
    At fire, stop;
    uint64_t frame_limit = 0;
    Seen seen;
    uint64_t frame = 0, press_at = 0, menu_at = 0;
    bool in_title = false, stopping = false;
    std::string shot_pending, page;
} run;

// The steps recorded: a call from the main module, named by the routine
// and its first argument (the mark for the song waits).
std::string step_name(uint32_t id) {
    if (stack_word(2) != MAIN_CS) return "";
    const uint16_t a = stack_word(4);
    if (id == id_of(Rid::front_load_picture)) return "load " + std::to_string(a);
    if (id == id_of(Rid::front_release_picture_slot)) return "release " + std::to_string(a);
    if (id == id_of(Rid::front_free_picture_slot)) return "free " + std::to_string(a);
    if (id == id_of(Rid::game_load_song)) return "song " + std::to_string(a);
    if (id == id_of(Rid::front_load_file_or_prompt)) {
        std::string name;
        for (uint16_t at = a; char c = char(cpu_read_byte(Tandy::dgroup, at)); ++at) name += c;
        return "file " + name;
    }
    if (id == id_of(Rid::show_reveal_screen)) return "reveal";
    if (id == id_of(Rid::game_wait_sound_or_fire)) return "wait " + std::to_string(stack_word(6));
    if (id == id_of(Rid::game_draw_picture_frames)) return "frames " + std::to_string(a);
    if (id == id_of(Rid::input_wait_deadline_or_key)) return "hold";
    if (id == id_of(Rid::game_print_title_page)) return run.page = "page " + std::to_string(a);
    if (id == id_of(Rid::ui_wait_fire_or_timeout)) return "timeout " + std::to_string(a);
    if (id == id_of(Rid::surf_select_text_state)) {
        const uint32_t state = uint32_t(stack_word(6)) << 16 | a;
        return state == ds_far(ds::bout_default_text_state) ? "font default"
               : state == ds_far(ds::title_text_style)      ? "font caption"
                                                            : "font other";
    }
    return "";
}

// The steps whose next frame shows a still picture: the title before its
// song starts, the picture show's first two stages in the waits for marks
// 4 and 5, its last in the hold, each page in its timeout.
std::string shot_of(const std::string& step) {
    if (step == "song 1") return "title";
    if (step == "wait 4") return "show 1";
    if (step == "wait 5") return "show 2";
    if (step == "hold") return "show 3";
    if (step == "timeout 300") return run.page;
    return "";
}

void on_trace(uint32_t id) {
    if (id == id_of(Rid::title_sequence) && run.seen.steps.empty()) run.in_title = true;
    if (!run.in_title) return;
    if (id == id_of(Rid::front_main_menu)) {
        run.in_title = false;
        run.menu_at = run.frame;
        run.seen.text_state_at_menu = ds_far(ds::text_state_off);
        return;
    }
    if (id == id_of(Rid::snd_start_music) && run.seen.music_frame == 0) run.seen.music_frame = run.frame;
    const std::string step = step_name(id);
    if (step.empty()) return;
    run.seen.steps.push_back(step);
    run.seen.step_frames.push_back(run.frame);
    const std::string shot = shot_of(step);
    if (!shot.empty()) run.shot_pending = shot;
    if (step == run.fire.step && --run.fire.occurrence == 0) run.press_at = run.frame + 1;
    if (step == run.stop.step && --run.stop.occurrence == 0) run.stopping = true;
}

bool on_frame(void*, uint64_t frame) {
    run.frame = frame;
    if (!run.shot_pending.empty()) {
        run.seen.shots.push_back({run.shot_pending, shown_frame()});
        run.shot_pending.clear();
    }
    if (run.press_at != 0 && frame == run.press_at) cpu_key_event(SPACE, false, true);
    if (run.press_at != 0 && frame == run.press_at + KEY_FRAMES) cpu_key_event(SPACE, false, false);
    if (run.menu_at != 0 && frame > run.menu_at + KEY_FRAMES) return false;  // the sequence has returned
    return !run.stopping && frame < run.frame_limit;
}

class TandyTitle : public ::testing::Test {
protected:
    fs::path root, game;

    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        for (char& c : name)
            if (c == '/') c = '-';
        root = fs::path(E2E_OUTPUT_DIR) / "tandy-title" / name;
        game = root / "game";
        fs::remove_all(root);
        std::string why;
        ASSERT_TRUE(synth_game_write_files(synth_game_build(), game.string(), &why)) << why;
    }
    void TearDown() override { exe_free_images(); }

    // One run of the program with the command tail, pressing fire where
    // asked, until the main menu starts, the stop or the frame limit; each
    // shot is written as a PNG into the test's folder.
    Seen play(const std::string& tail, uint64_t frame_limit, At fire = {}, At stop = {}) {
        run = Playing{};
        run.fire = fire;
        run.stop = stop;
        run.frame_limit = frame_limit;
        const std::string folder = game.string();
        LaunchRecord launch{};
        launch.game_folder = folder.c_str();
        launch.program_name = "ZQKTDY.EXE";
        launch.command_tail = tail.c_str();
        launch.frame_callback = on_frame;
        launch.cycles_per_ms = 22000;
        cpu_trace_hook = on_trace;
        exe_run_program(&launch);
        cpu_trace_hook = nullptr;
        for (const auto& [name, rgb] : run.seen.shots) {
            std::vector<uint8_t> bytes;
            for (uint32_t p : rgb) bytes.insert(bytes.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            std::string file = name;
            std::replace(file.begin(), file.end(), ' ', '-');
            png_write_rgb((root / (file + ".png")).string(), FRAME_WIDTH, FRAME_HEIGHT, bytes.data());
        }
        return run.seen;
    }
};

// ------------------------------------------------------------- references

// The 16 colours of mode 9 with the palette registers as the BIOS leaves
// them.
uint32_t tandy_rgb(int c) {
    static const uint32_t colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return colours[c & 15];
}

// A screen of colour numbers, painted in the order the game draws.
struct Reference {
    std::vector<uint8_t> c = std::vector<uint8_t>(FRAME_SIZE, 0);
    void fill(int x0, int y0, int w, int h, uint8_t colour) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) c[size_t(y * FRAME_WIDTH + x)] = colour;
    }
    // The synthetic font's glyphs from (x, y), each cell from where the one
    // before it ends, ink only.
    void text(const std::string& s, int x, int y, uint8_t colour) {
        for (unsigned char ch : s) {
            uint8_t rows[synth_font::CELL];
            if (!synth_font::glyph(ch, rows)) continue;
            for (int r = 0; r < synth_font::CELL; ++r)
                for (int b = 0; b < 8; ++b)
                    if (rows[r] & (0x80 >> b)) c[size_t((y + r) * FRAME_WIDTH + x + b)] = colour;
            x += synth_font::advance(ch);
        }
    }
    // A text as game_print_centered prints it: centred on 320 pixels at
    // (x + 1, y + 1), its eight neighbours in colour 0 first.
    void centred(const std::string& s, int y, uint8_t colour) {
        const int x = (FRAME_WIDTH - synth_font::width(s.c_str())) / 2;
        for (int dy = 0; dy <= 2; ++dy)
            for (int dx = 0; dx <= 2; ++dx)
                if (dx != 1 || dy != 1) text(s, x + dx, y + dy, 0);
        text(s, x + 1, y + 1, colour);
    }
};

// Every picture entry but the title's and picture 8's first is 8 by 8
// pixels at the top left, of colour 1 + (picture + entry) % 15.
constexpr uint8_t entry_colour(int picture, int entry) { return uint8_t(1 + (picture + entry) % 15); }
constexpr int ENTRY = 8;

// The title: picture 11's one entry over the whole screen, the title page
// in the Tandy program's colours.
Reference title_picture() {
    Reference r;
    const synth_picture::Screen title = synth_picture::title();
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x) r.c[size_t(y * FRAME_WIDTH + x)] = SYNTH_TANDY_PICTURE_COLOURS[title.at(x, y)];
    return r;
}
// The picture show's stages on the cleared screen: picture 8's second
// entry, then its third drawn over it; then the back buffer revealed, where
// the first entry (colour 0 over the whole screen) took the second and third
// ORed in and the fourth over them.
Reference show_stage(int stage) {
    Reference r;
    r.fill(0, 0, ENTRY, ENTRY, entry_colour(8, stage));
    return r;
}
// A text page: picture 10's two entries (the second over the first) on the
// cleared back buffer, the heading in the heading's colour word and the
// lines in the entered text's, each on its row.
Reference text_page(int page) {
    Reference r;
    r.fill(0, 0, ENTRY, ENTRY, entry_colour(10, 1));
    for (int line = 0; line < 5 && ds::title_page_lines[page][line] != 0; ++line)
        r.centred(synth_tandy_page_text(page, line), SYNTH_TANDY_PAGE_ROWS[line],
                  uint8_t((line == 0 ? SYNTH_TANDY_HEADING : SYNTH_TANDY_INK) & 15));
    return r;
}

// The first pixel where the shown frame differs from the reference.
::testing::AssertionResult same_picture(const Rgb& shown, const Reference& want) {
    for (int i = 0; i < FRAME_SIZE; ++i)
        if (shown[size_t(i)] != tandy_rgb(want.c[size_t(i)]))
            return ::testing::AssertionFailure() << "at (" << i % FRAME_WIDTH << ", " << i / FRAME_WIDTH << ") "
                                                 << std::hex << shown[size_t(i)] << " for colour " << std::dec
                                                 << int(want.c[size_t(i)]);
    return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------------ runs

using Steps = std::vector<std::string>;
Steps operator+(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sequence's steps, in stretches: the title revealed and its song
// started (the speaker's setting, 0, reads the song raw; the others read it
// packed); the picture show up to each of its waits for a mark; its last
// stage revealed and the hold; page n printed and revealed, and its
// timeout; the ways out after the pages, from the picture show, and from
// the title.
const Steps TITLE = {"load 11", "reveal", "song 1", "file TSONG1.RAW", "release 11"};
const Steps TITLE_PACKED = {"load 11", "reveal", "song 1", "file TSONG1.PAK", "release 11"};
const Steps TO_MARK_2 = {"load 8", "wait 2"}, TO_MARK_4 = {"wait 4"}, TO_MARK_5 = {"frames 1", "wait 5"};
const Steps SHOW_REVEALED = {"reveal"}, HOLD = {"release 8", "hold"}, PAGES = {"load 10", "font caption"};
Steps page(int n) { return {"page " + std::to_string(n), "reveal"}; }
const Steps TIMEOUT = {"timeout 300"};
const Steps OUT_OF_THE_PAGES = {"free 10", "release 8", "font default"};
const Steps OUT_OF_THE_SHOW = {"release 8", "font default"};
const Steps OUT = {"font default"};

// Each wait for a mark ended with its mark, within a frame and a tick of
// the steps SYNTH_TANDY_MARKS gives (after the song's start): the stage
// drawn once the wait for mark 2 is over, the picture frames once that for
// mark 4 is, the reveal once that for mark 5 is.
constexpr double CLOSE = 2.5;
void expect_marks_in_time(const Seen& s) {
    EXPECT_NEAR(s.ticks_to("wait 4"), SYNTH_TANDY_MARKS[0].tick, CLOSE);
    EXPECT_NEAR(s.ticks_to("frames 1"), SYNTH_TANDY_MARKS[1].tick, CLOSE);
    EXPECT_NEAR(s.ticks_to("reveal", 2), SYNTH_TANDY_MARKS[2].tick, CLOSE);
}

constexpr const char* SPEAKER = "n spk7.drv d";
constexpr uint64_t WHOLE_RUN = 3200;  // frames: the sequence ends near 2900

// With no fire the sequence runs whole: the title, the picture show's three
// stages as the song reaches its marks 2, 4 and 5 (800, 900 and 1000 ticks
// after its start), the five seconds' hold, the nine pages of three seconds
// each; every still frame is the reference's, and the menu starts with the
// default text style.
TEST_F(TandyTitle, WithoutFireTheWholeSequenceRunsInTimeWithTheSong) {
    const Seen s = play(SPEAKER, WHOLE_RUN);
    Steps pages;
    for (int n = 0; n < 9; ++n) pages = pages + page(n) + TIMEOUT;
    EXPECT_EQ(s.steps, TITLE + TO_MARK_2 + TO_MARK_4 + TO_MARK_5 + SHOW_REVEALED + HOLD + PAGES + pages + OUT_OF_THE_PAGES);
    EXPECT_EQ(s.text_state_at_menu, ds_far(ds::bout_default_text_state));

    // The waits end with their marks; the hold lasts 500 ticks, each page
    // 300 after its reveal.
    expect_marks_in_time(s);
    EXPECT_NEAR(s.ticks_to("load 10") - s.ticks_to("hold"), 500, CLOSE);
    for (int n = 0; n < 9; ++n) {
        const std::string next = n < 8 ? "page " + std::to_string(n + 1) : "free 10";
        EXPECT_NEAR(s.ticks_to(next) - s.ticks_to("timeout 300", n + 1), 300, CLOSE) << "page " << n;
    }

    // The still frames against the references built from the synthetic data.
    std::vector<std::pair<std::string, Reference>> want = {
        {"title", title_picture()}, {"show 1", show_stage(1)}, {"show 2", show_stage(2)}, {"show 3", show_stage(3)}};
    for (int n = 0; n < 9; ++n) want.push_back({"page " + std::to_string(n), text_page(n)});
    ASSERT_EQ(s.shots.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(s.shots[i].first, want[i].first);
        EXPECT_TRUE(same_picture(s.shots[i].second, want[i].second)) << want[i].first;
    }
}

// Fire at each point where the sequence can be left: the steps it takes
// from there, and the default text style again when the menu starts.
struct WayOut {
    const char* name;
    At fire;
    Steps steps;
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class TandyTitleFire : public TandyTitle, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TandyTitleFire, TakesTheSequencesWayOutAndSelectsTheDefaultTextStyle) {
    const WayOut& w = GetParam();
    const Seen s = play(SPEAKER, WHOLE_RUN, w.fire);
    EXPECT_EQ(s.steps, w.steps);
    EXPECT_EQ(s.text_state_at_menu, ds_far(ds::bout_default_text_state));
}

const Steps TO_THE_HOLD = TITLE + TO_MARK_2 + TO_MARK_4 + TO_MARK_5 + SHOW_REVEALED + HOLD;
INSTANTIATE_TEST_SUITE_P(
    EachSkipPoint, TandyTitleFire,
    ::testing::Values(
        // Fire cuts the title's reveal short: the song starts all the same,
        // and picture 8 is never loaded.
        WayOut{"TitleReveal", {"reveal", 1}, TITLE + OUT},
        // Fire in a wait for a mark: picture 8 released, no pages.
        WayOut{"Mark2", {"wait 2"}, TITLE + TO_MARK_2 + OUT_OF_THE_SHOW},
        WayOut{"Mark4", {"wait 4"}, TITLE + TO_MARK_2 + TO_MARK_4 + OUT_OF_THE_SHOW},
        // In the wait for mark 5: the last stage is never revealed, and the
        // hold is skipped.
        WayOut{"Mark5", {"wait 5"}, TITLE + TO_MARK_2 + TO_MARK_4 + TO_MARK_5 + OUT_OF_THE_SHOW},
        WayOut{"ShowReveal", {"reveal", 2}, TITLE + TO_MARK_2 + TO_MARK_4 + TO_MARK_5 + SHOW_REVEALED + OUT_OF_THE_SHOW},
        // A key in the hold.
        WayOut{"Hold", {"hold"}, TO_THE_HOLD + OUT},
        // In a page's reveal or its timeout: picture 10 freed, no more pages.
        WayOut{"FirstPageReveal", {"reveal", 3}, TO_THE_HOLD + PAGES + page(0) + OUT_OF_THE_PAGES},
        WayOut{"SecondPageTimeout", {"timeout 300", 2},
               TO_THE_HOLD + PAGES + page(0) + TIMEOUT + page(1) + TIMEOUT + OUT_OF_THE_PAGES}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// Every sound choice reaches the song's marks in time, as the speaker's
// whole run does: the FM, Sound Blaster, Tandy and MIDI drivers. Without
// sound the null driver's timer still steps the song, silently, so its
// marks come too. Each of them reads the packed song.
struct Choice {
    const char* name;
    const char* tail;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class TandyTitleSound : public TandyTitle, public ::testing::WithParamInterface<Choice> {};

TEST_P(TandyTitleSound, ReachesTheSongsMarksInTime) {
    const Seen s = play(GetParam().tail, WHOLE_RUN, {}, {"reveal", 2});
    EXPECT_EQ(s.steps, TITLE_PACKED + TO_MARK_2 + TO_MARK_4 + TO_MARK_5 + SHOW_REVEALED);
    expect_marks_in_time(s);
}

INSTANTIATE_TEST_SUITE_P(EachChoice, TandyTitleSound,
                         ::testing::Values(Choice{"Fm", "n fma7.drv d"}, Choice{"Blaster", "n dsp7.drv d"},
                                           Choice{"Tandy", "n tns7.drv d"}, Choice{"Midi", "n las7.drv d"},
                                           Choice{"None", "n spk7.drv q"}),
                         [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

}  // namespace JABWELL_TEST_ID
