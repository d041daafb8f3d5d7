// Whole bouts driven by keys in the machine's key ring, as the shared
// key-ring cases run them, with the Tandy renderer drawing the bout's
// panels into the screen of mode 9: the band with its edges and rivets,
// the break panel's box, the fight screen's picture, names and clock, the
// in-fight menu's picture and clock, the bell's pictures. At each key wait
// where a panel is up the screen is taken and compared pixel by pixel, in
// bytes and through the host's Tandy frame builder, with a reference
// painted from the test's synthetic pictures and font; a PNG of each. The
// panels' buttons are drawn by the toolkit: their picture, the focus frame
// while it blinks on, the stipple of a disabled entry.
// Still faked, as in the shared cases: the 3D scene and the views, the
// statistics panels (the fight screen's bars and the break panels' table,
// which have their own Tandy tests), a button's pressed look, the camera
// keys' stand-in, sound and files; the fight engine is the driver's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/frame.h"
#include "game/common/bouts/tests/bout_keys_fixture.h"
#include "game/common/geometry/tests/poly_reference.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/tandy/tests/text_reference.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using namespace bout_keys_fixture;

// ---- The synthetic data: colours, font, pictures, names.

constexpr uint16_t PANEL = 0x1221;                  // the band's fill word: 1 2 / 2 1
constexpr uint16_t EDGE = 5, LIGHT = 14;            // the band's edges (a line's byte) and the rivets' light
constexpr uint16_t CLOCK = 0x000B, PLAYER = 0x0009, OPPONENT = 0x000C;  // text colours (low nibble)
constexpr uint16_t FOCUS = 0xDDDD, STIPPLE = 0x3333;  // the buttons' focus frame and stipple, one nibble each

using tandy_text_test::FONT;
// Every digit six pixels wide, so that a field drawn again covers its old figure.
int glyph_width(uint8_t c) {
    if (c >= '0' && c <= '9') return 6;
    return c == ':' ? 3 : c == '.' ? 2 : c == 'K' ? 7 : c == 'W' ? 11 : 0;
}
uint8_t glyph_row(uint8_t c, int r, int k) { return uint8_t((c * 53 + r * 29 + k * 101) ^ 0xA6); }
constexpr tandy_text_test::Glyphs PANEL_GLYPHS{glyph_width, glyph_row};
constexpr uint8_t PANEL_CHARS[] = {'.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', 'K', 'W'};

// The synthetic font of the Tandy text tests (its state, solid patterns, the
// default text state) with this test's glyphs in place of its own, made the
// panel's font as well.
void build_font(M& m) {
    tandy_text_test::build_font(m);
    tandy_text_test::lay_glyphs(m, PANEL_GLYPHS, PANEL_CHARS, 0x400);  // past that font's glyphs
    m.set_ds_word(ds::bout_panel_font, 0), m.set_ds_word(uint16_t(ds::bout_panel_font + 2), FONT);
}

// A text as the drawers leave it at (x, y), in this test's glyphs.
void paint_text(Picture& p, const std::string& s, int x, int y, uint8_t fore, int back = -1) {
    tandy_text_test::reference_text(p, s, x, y, fore, back, PANEL_GLYPHS);
}
int text_width(const std::string& s) { return tandy_text_test::text_width(s, PANEL_GLYPHS); }

// The pictures: run-length bitmaps of one literal group a row, placed by
// their headers (the panel pictures), and the in-fight menu's plain bitmap.
struct Art {
    int x, y, n, rows;  // pixels; n bytes a row
    uint8_t seed;
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> v;
        for (int i = 0; i < n * rows; i++) v.push_back(uint8_t(i * 41 + seed) ^ uint8_t(i >> 3));
        return v;
    }
};
constexpr uint16_t ART = 0x7000;  // the pictures' segment, the test's own
// Panel picture 0 the fight screen's, 1 under the menu's clock, 2 the replay
// counter's (not drawn here), 3 and 4 the bell's, one over the other.
const Art PANEL_ART[5] = {{200, 162, 8, 6, 0x11}, {4, 163, 12, 8, 0x52}, {280, 180, 2, 2, 0x93},
                          {150, 20, 6, 4, 0x34}, {150, 20, 6, 4, 0xC5}};
const Art MENU_ART{120, 164, 20, 10, 0x7E};
constexpr uint16_t MENU_AT = 0x0800;
// A button's picture, over the whole of its 28 x 20 pixels (the driver's
// buttons: n at x = 10 + 30 n, y = 170, one data block a screen).
const Art BUTTON_ART{0, 0, 14, 20, 0xE9};
constexpr uint16_t BUTTON_AT = 0x0C00;
constexpr uint16_t SCREENS[3][2] = {{ds::bout_menu_screen, 0x2000}, {ds::bout_break_screen, 0x2100},
                                    {ds::bout_final_screen, 0x2200}};

void put_art(M& m) {
    uint16_t at = 0;
    for (uint16_t i = 0; i < 5; i++) {
        const Art& a = PANEL_ART[i];
        m.set_ds_word(uint16_t(ds::bout_panel_pictures + 4 * i), at);
        m.set_ds_word(uint16_t(ds::bout_panel_pictures + 4 * i + 2), ART);
        at = put_rle_rows(m, ART, at, uint16_t(a.n), uint16_t(a.rows), int16_t(a.x), int16_t(a.y), a.bytes());
    }
    const uint16_t header[8] = {uint16_t(MENU_ART.n), uint16_t(MENU_ART.rows), 0, 0, uint16_t(MENU_ART.x),
                                uint16_t(MENU_ART.y), 0, 0};
    for (uint16_t i = 0; i < 8; i++) m.poke_word(ART, uint16_t(MENU_AT + 2 * i), header[i]);
    const std::vector<uint8_t> bytes = MENU_ART.bytes();
    for (size_t i = 0; i < bytes.size(); i++) m.poke(ART, uint16_t(MENU_AT + 16 + i), {bytes[i]});
    m.set_ds_word(ds::bout_menu_picture, MENU_AT), m.set_ds_word(uint16_t(ds::bout_menu_picture + 2), ART);
    put_rle_rows(m, ART, BUTTON_AT, uint16_t(BUTTON_ART.n), uint16_t(BUTTON_ART.rows), 0, 0, BUTTON_ART.bytes());
    for (auto [screen, table] : SCREENS) {
        const uint16_t data = uint16_t(table + 0xC0);  // the driver's data block of the screen's buttons
        m.set_ds_word(uint16_t(data + 4), BUTTON_AT), m.set_ds_word(uint16_t(data + 6), ART);
        m.poke(Tandy::dgroup, uint16_t(data + 8), {0});  // not pressed
    }
}
void paint_art(Picture& p, const Art& a) { put_rows(p, a.x, a.y, uint16_t(a.n), a.bytes()); }

// The boxers' names and numbers; the second name is cut to fit 100 pixels.
const std::string NAMES[2] = {"KWK", std::string(10, 'W')};
constexpr uint8_t NUMBERS[2] = {7, 12};
const std::string CLOCK_TEXT = ":.";  // the clock's fixed text

// ---- The stage: the shared driver with the panels' drawing put back.

std::array<RoutineFn, Tandy::routine_count> real_table() {
    std::array<RoutineFn, Tandy::routine_count> t{};
    std::copy(std::begin(Tandy::fn), std::end(Tandy::fn), t.begin());
    return t;
}

struct Capture {
    uint16_t screen;
    int32_t clock;
    uint16_t focus, blink;  // the screen's focused button, the blink counter
    Picture bytes;
    std::vector<uint8_t> frame;  // what the frame builder made of it
};

// A screen's buttons as it closed.
struct Ended {
    uint16_t screen, focus, blink;
};

struct Stage {
    std::array<RoutineFn, Tandy::routine_count> real = real_table();  // before the driver fakes
    Bout<Tandy> r;
    Picture ground;
    std::vector<Capture> seen;
    std::vector<Ended> ended;
    static inline Stage* now = nullptr;
    static inline void (*prev_hook)(uint32_t) = nullptr;

    // Each routine entered: a screen that closes leaves its buttons as they stand.
    static void watch(uint32_t id) {
        if (prev_hook) prev_hook(id);
        M& m = now->r.m;
        const uint16_t screen = m.ds_word(ds::ui_screen);
        if (id == Here<Tandy>::id_of(Rid::ui_end_screen) && screen != 0)
            now->ended.push_back({screen, m.ds_word(uint16_t(screen + 4)), m.ds_word(ds::ui_blink)});
    }
    CallResult go() {
        now = this, prev_hook = cpu_trace_hook, cpu_trace_hook = watch;
        const CallResult c = r.go();
        cpu_trace_hook = prev_hook, now = nullptr;
        return c;
    }

    Stage(uint16_t rounds, uint32_t limit) : r(rounds, limit), ground{SCREEN, {}} {
        M& m = r.m;
        m.budget = 400'000'000;  // the panels' pixels on top of the bout
        for (Rid id : {Rid::bout_draw_button_row, Rid::gfx_fill_rect, Rid::gfx_draw_bitmap_fast,
                       Rid::gfx_draw_rle_bitmap, Rid::gfx_set_clip_window, Rid::bout_draw_two_texts,
                       Rid::bout_draw_panel_numbers, Rid::ui_draw_all_widgets, Rid::ui_draw_widget,
                       Rid::ui_widget_rect})
            m.install(id, real[size_t(id)]);
        prepare_screen(m);
        build_font(m);
        put_art(m);
        m.set_ds_word(ds::colour_panel, PANEL);
        m.set_ds_word(ds::bout_colour_panel_edge, EDGE);
        m.set_ds_word(ds::ui_text_colour, LIGHT);
        m.set_ds_word(ds::alt_colour_mode, 0);
        m.set_ds_word(ds::bar_colour_endurance, CLOCK);
        m.set_ds_word(ds::bout_colour_player, PLAYER), m.set_ds_word(ds::bout_colour_opponent, OPPONENT);
        m.set_ds_word(ds::mouse_in_use, 0), m.set_ds_word(ds::mouse_mode, 0);  // no pointer: keys drive the focus
        m.set_ds_word(ds::ui_blink, 0);
        m.set_ds_word(ds::ui_focus_colour, FOCUS), m.set_ds_word(ds::ui_stipple_colour, STIPPLE);
        // The polygon filler's hooks' segment words, as the program's data holds them.
        m.set_ds_word(uint16_t(ds::poly_draw_hook + 2), CS), m.set_ds_word(uint16_t(ds::poly_line_hook + 2), CS);
        m.poke_text(Tandy::dgroup, ds::bout_clock_text, CLOCK_TEXT.c_str());
        for (uint16_t side = 0; side < 2; side++) {
            const uint16_t profile = uint16_t(ds::side_profile + 0x88 * side);
            m.poke_text(Tandy::dgroup, profile, NAMES[side].c_str());
            m.poke(Tandy::dgroup, uint16_t(profile + 0x1D), {NUMBERS[side]});
        }
        ground = snapshot(SCREEN);
        r.on_feed = [this](const Group& g) {
            if (g.screen == 0) return;
            std::vector<uint8_t> frame(FRAME_SIZE);
            tandy_frame(frame.data());
            seen.push_back({g.screen, int32_t(r.m.ds_dword(ds::fight_clock)), r.m.ds_word(uint16_t(g.screen + 4)),
                            r.m.ds_word(ds::ui_blink), snapshot(SCREEN), frame});
        };
    }
};

// ---- The reference's parts, in the order the bout draws them.

// A line's colour byte: its high nibble on even columns, its low one on odd.
void line(Picture& p, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) p.set(x, y, x & 1 ? c & 0x0F : c >> 4);
}
// The band (y 160 to 199) in the panel word, its top and left edges, the
// four two-by-two rivets.
void band(Picture& p) {
    fill_word(p, 0, 160, 320, 40, PANEL);
    line(p, 0, 160, 319, 160, EDGE);
    line(p, 0, 160, 0, 199, EDGE);
    for (auto [x, y] : {std::pair{3, 163}, {3, 194}, {313, 163}, {313, 194}}) {
        p.set(x, y, LIGHT), p.set(x + 1, y + 1, LIGHT);
        p.set(x + 1, y, EDGE), p.set(x, y + 1, EDGE);
    }
}
// A screen's buttons 1 to n: the picture; the stipple where disabled
// (pattern 33CCh over the rows the polygon fill takes, a pixel set where the
// pattern's bit for its byte's offset AND 3 and its parity is set, the
// row's parity choosing the byte); the focus frame while the blink is on.
void buttons(Picture& p, int n, uint16_t focus, uint16_t blink, std::vector<int> disabled = {}) {
    for (int k = 1; k <= n; k++) {
        const int x1 = 10 + 30 * k, y1 = 170, x2 = x1 + 27, y2 = 189;
        put_rows(p, x1, y1, uint16_t(BUTTON_ART.n), BUTTON_ART.bytes());
        if (k == focus && int16_t(blink) > 0) {
            for (int x = x1; x <= x2; x++) p.set(x, y1, FOCUS & 0x0F), p.set(x, y2, FOCUS & 0x0F);
            for (int y = y1; y <= y2; y++) p.set(x1, y, FOCUS & 0x0F), p.set(x2, y, FOCUS & 0x0F);
        }
        if (std::find(disabled.begin(), disabled.end(), k) == disabled.end()) continue;
        using poly_reference::V;
        const std::vector<V> box = {{int16_t(x1), int16_t(y1)}, {int16_t(x2), int16_t(y1)},
                                    {int16_t(x2), int16_t(y2)}, {int16_t(x1), int16_t(y2)}};
        for (auto [y, span] : poly_reference::rows(box))
            for (int x = span.first; x <= span.second; x++) {
                const uint8_t bits = uint8_t(y & 1 ? 0x33 : 0xCC);
                const uint16_t at = uint16_t(p.s.row(y) + (x >> 1));
                if (bits >> (7 - 2 * (at & 3) - (x & 1)) & 1) p.set(x, y, STIPPLE & 0x0F);
            }
    }
}
// The break panel: the band, the box over its middle, its two buttons.
void break_panel(Picture& p, uint16_t focus, uint16_t blink) {
    band(p);
    fill_word(p, 112, 171, 82, 29, PANEL);
    buttons(p, 2, focus, blink);
}
// The clock m:ss.t of the time left at the given fight clock, at (x, y):
// the fixed text, then each field in the background 0; at x = 5 the clock's
// picture first.
void clock(Picture& p, int x, int y, int32_t fight_clock, int32_t limit) {
    if (x == 5) paint_art(p, PANEL_ART[1]);
    paint_text(p, CLOCK_TEXT, x + 8, y, CLOCK & 0x0F, 0);
    int32_t left = std::max(limit - fight_clock, int32_t(0));
    const int32_t minutes = std::min(left / 60000, int32_t(3));
    left -= 60000 * minutes;
    const int32_t tenths_of_seconds = left / 100;
    const std::string seconds = std::to_string(100 + tenths_of_seconds / 10).substr(1);
    paint_text(p, std::to_string(minutes), x, y, CLOCK & 0x0F, 0);
    paint_text(p, seconds, x + 16, y, CLOCK & 0x0F, 0);
    paint_text(p, std::to_string(tenths_of_seconds % 10), x + 40, y, CLOCK & 0x0F, 0);
}
// The fight screen's panel: its picture, each name centred on its half (not
// left of its least x) and cut to 100 pixels, the numbers below; then the
// clock, as the round starts.
void fight_panel(Picture& p, int32_t limit) {
    paint_art(p, PANEL_ART[0]);
    const int centre[2] = {56, 263}, least[2] = {6, 213}, number_x[2] = {99, 306};
    const uint8_t colour[2] = {PLAYER & 0x0F, OPPONENT & 0x0F};
    for (int side = 0; side < 2; side++) {
        std::string name = NAMES[side];
        const int x = std::max(centre[side] - text_width(name) / 2, least[side]);
        while (text_width(name) > 100) name.pop_back();
        paint_text(p, name, x, 174, colour[side]);
        paint_text(p, std::to_string(NUMBERS[side]), number_x[side], 189, colour[side]);
    }
    clock(p, 136, 174, 0, limit);
}
// The in-fight menu at its wait: the band again, its picture, its seven
// buttons, the clock at (5, 165).
void menu(Picture& p, const Capture& c, int32_t limit, std::vector<int> disabled) {
    band(p);
    put_rows(p, MENU_ART.x, MENU_ART.y, uint16_t(MENU_ART.n), MENU_ART.bytes());
    buttons(p, 7, c.focus, c.blink, disabled);
    clock(p, 5, 165, c.clock, limit);
}

// The capture against the reference, in bytes and as the card shows it, and its PNG.
void expect_capture(const Capture& c, const Picture& want, const std::string& name) {
    EXPECT_EQ(first_difference(c.bytes, want), -1) << name;
    long off = -1;
    for (int y = 0; y < FRAME_HEIGHT && off < 0; y++)
        for (int x = 0; x < FRAME_WIDTH && off < 0; x++)
            if (c.frame[size_t(y) * FRAME_WIDTH + x] != cpu_tandy_palette[want.get(x, y)]) off = long(y) * FRAME_WIDTH + x;
    EXPECT_EQ(off, -1) << name << ": the frame builder's picture";
    Picture shown{SCREEN, std::vector<uint8_t>(SCREEN.span())};
    for (int y = 0; y < FRAME_HEIGHT; y++)
        for (int x = 0; x < FRAME_WIDTH; x++) shown.set(x, y, c.frame[size_t(y) * FRAME_WIDTH + x]);
    save_png(shown, "bout_keys_" + name);
}

constexpr uint32_t LIMIT = 100000;

// The bout run to its end; the first of its waits on the first break panel,
// checked. Returns that panel's reference, on which the next waits build.
Picture run_from_the_first_break_panel(Stage& s, const std::string& name) {
    EXPECT_TRUE(s.go().returned);
    Picture want = s.ground;
    if (s.seen.empty()) {
        ADD_FAILURE() << "no wait on a panel";
        return want;
    }
    EXPECT_EQ(s.seen[0].screen, ds::bout_break_screen);
    break_panel(want, s.seen[0].focus, s.seen[0].blink);
    expect_capture(s.seen[0], want, name);
    return want;
}

// Each bout's script ends on the Tab that ends the bout: the choice is taken
// as the key goes down, and whether a release typed after it is still read
// depends on where the key interrupt falls among the panels' drawing.

// Tab on the first break panel starts round 1; Esc in the round opens the
// menu over the running fight; Tab on its first entry stops the bout.
TEST(TandyBoutKeys, EscThenStopInTheFirstRound) {
    Stage s(2, LIMIT);
    const uint16_t BREAK = ds::bout_break_screen, MENU = ds::bout_menu_screen;
    s.r.groups = {{{TAB}, BREAK}, {{TAB | UP}}, {{ESC}}, {{ESC | UP}}, {{TAB}, MENU}};
    Picture want = run_from_the_first_break_panel(s, "first_break_panel");
    EXPECT_EQ(s.r.m.ds_word(ds::bout_result), 7);
    ASSERT_EQ(s.seen.size(), 2u);
    // The bell's pictures at the round's start (the second over the first),
    // the fight screen's panel; then the menu over it, its clock as the
    // running fight has it at the wait.
    paint_art(want, PANEL_ART[4]);
    fight_panel(want, LIMIT);
    ASSERT_GT(s.seen[1].clock, 0) << "the fight ran on behind the menu";
    menu(want, s.seen[1], LIMIT, {});
    expect_capture(s.seen[1], want, "menu_in_round_1");
}

// The menu button of the first break panel opens the menu before any round
// (Esc there starts the round): its clock shows the whole first round left.
TEST(TandyBoutKeys, MenuButtonOnTheFirstBreakPanel) {
    Stage s(2, LIMIT);
    const uint16_t BREAK = ds::bout_break_screen, MENU = ds::bout_menu_screen;
    s.r.m.poke_word(Tandy::dgroup, uint16_t(BREAK + 4), 2);  // the panel opens on its second button
    s.r.groups = {{{TAB}, BREAK}, {{TAB | UP}}, {{TAB}, MENU}};
    Picture want = run_from_the_first_break_panel(s, "break_panel_on_its_menu_button");
    ASSERT_EQ(s.seen.size(), 2u);
    EXPECT_EQ(s.seen[1].clock, 0);
    menu(want, s.seen[1], LIMIT, {3});  // no replay before a round
    expect_capture(s.seen[1], want, "menu_before_round_1");
}

// A demonstration: the break panel goes by its deadline, the round starts
// with the bell and the fight screen's panel, and Esc ends it there.
TEST(TandyBoutKeys, ADemonstrationEndedByEsc) {
    Stage s(2, LIMIT);
    s.r.m.set_ds_word(ds::session_state, 1);
    s.r.m.set_ds_word(ds::no_human_flag, 1);
    s.r.groups = {{{ESC}, IN_ROUND}};
    ASSERT_TRUE(s.go().returned);
    EXPECT_EQ(s.r.m.ds_word(ds::session_state), 2);
    ASSERT_EQ(s.seen.size(), 1u);
    ASSERT_EQ(s.ended.size(), 1u);
    EXPECT_EQ(s.ended[0].screen, ds::bout_break_screen);
    Picture want = s.ground;
    break_panel(want, s.ended[0].focus, s.ended[0].blink);  // its buttons as the panel left them
    paint_art(want, PANEL_ART[4]);
    fight_panel(want, LIMIT);
    expect_capture(s.seen[0], want, "demonstration_end");
}

// One round run out on the clock: the round's end fills the band, the bell
// rings over the view, and the final panel puts the band back.
TEST(TandyBoutKeys, TheFinalPanelAfterARoundRunOut) {
    constexpr uint32_t SHORT = 40000;
    Stage s(1, SHORT);
    const uint16_t BREAK = ds::bout_break_screen, FINAL = ds::bout_final_screen;
    s.r.groups = {{{TAB}, BREAK}, {{TAB | UP}}, {{TAB}, FINAL}};
    Picture want = run_from_the_first_break_panel(s, "break_panel_of_one_round");
    EXPECT_EQ(s.r.m.ds_word(ds::bout_final_shown), 1);
    ASSERT_EQ(s.seen.size(), 2u);
    paint_art(want, PANEL_ART[4]);
    band(want);
    buttons(want, 2, s.seen[1].focus, s.seen[1].blink);
    expect_capture(s.seen[1], want, "final_panel");
}

}  // namespace JABWELL_TEST_ID
