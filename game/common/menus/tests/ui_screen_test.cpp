// The interface toolkit's screens: hit rectangles, the hit test, the slider
// clamp, binding every registered screen to an interface archive, opening
// the archive, and beginning and ending a screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "game/common/menus/ui_widget.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiScreen, Vga, Ega, Cga, Tandy);

// A word of the program as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

// The test's own places in the data segment: a screen record (its table,
// count and focus), its table of 14-byte widget records, and a data block
// a record points to.
constexpr uint16_t SCREEN = 0x2F00, TABLE = 0x2000, DATA = 0x2100;  // the test's own places
constexpr uint16_t RECORD_BYTES = 14;

// Record n of the table at `table`.
constexpr uint16_t record(uint16_t table, int n) { return uint16_t(table + RECORD_BYTES * n); }

// A widget record at `at`.
template <class P>
void put_record(GameMachine<P>& m, uint16_t at, uint8_t kind, uint16_t data, int16_t x, int16_t y, int16_t right,
                int16_t bottom, uint8_t disabled = 0) {
    m.poke(P::dgroup, at, {kind, 0xEE});
    m.set_ds_word(uint16_t(at + 2), data);
    m.set_ds_word(uint16_t(at + 4), uint16_t(x));
    m.set_ds_word(uint16_t(at + 6), uint16_t(y));
    m.set_ds_word(uint16_t(at + 8), uint16_t(right));
    m.set_ds_word(uint16_t(at + 10), uint16_t(bottom));
    m.poke(P::dgroup, uint16_t(at + 12), {0x55, disabled});
}

// A screen record at `at` over the table at `table`.
template <class P>
void put_screen(GameMachine<P>& m, uint16_t at, uint16_t table, int16_t count, int16_t focus = 1) {
    m.set_ds_word(at, table);
    m.set_ds_word(uint16_t(at + 2), uint16_t(count));
    m.set_ds_word(uint16_t(at + 4), uint16_t(focus));
    for (uint16_t i = 6; i < 12; i += 2) m.set_ds_word(uint16_t(at + i), 0x7777);
}

struct Rect {
    int16_t x0, y0, x1, y1;
    friend bool operator==(const Rect&, const Rect&) = default;
};
template <class P>
Rect rect(const GameMachine<P>& m) {
    return {int16_t(m.ds_word(P::ds::ui_rect_x0)), int16_t(m.ds_word(P::ds::ui_rect_y0)),
            int16_t(m.ds_word(P::ds::ui_rect_x1)), int16_t(m.ds_word(P::ds::ui_rect_y1))};
}

TYPED_TEST(UiScreen, WidgetRectByKind) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        Rect want;
    };
    // Record at x 20, y 30, right 70, bottom 45; scratch preset to 1, 2, 3, 4.
    const Case cases[] = {
        {1, {20, 30, 70, 45}},  {2, {20, 30, 70, 45}},  {6, {20, 30, 70, 45}},  {7, {20, 30, 70, 45}},
        {8, {20, 30, 70, 45}},  {9, {20, 30, 70, 45}},  {10, {20, 30, 70, 45}}, {3, {16, 28, 76, 39}},
        {5, {15, 28, 70, 45}},  {4, {1, 2, 3, 4}},      {0, {1, 2, 3, 4}},      {11, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_record(m, TABLE, c.kind, DATA, 20, 30, 70, 45);
        m.set_ds_word(P::ds::ui_rect_x0, 1), m.set_ds_word(P::ds::ui_rect_y0, 2);
        m.set_ds_word(P::ds::ui_rect_x1, 3), m.set_ds_word(P::ds::ui_rect_y1, 4);
        m.set_ds_word(P::ds::ui_rect_x0 + 2, 0xABCD);  // the word between x0 and y0
        ASSERT_TRUE(m.call(P::Rid::ui_widget_rect, {TABLE}).returned);
        EXPECT_EQ(rect(m), c.want) << "kind " << int(c.kind);
        EXPECT_EQ(m.ds_word(P::ds::ui_rect_x0 + 2), 0xABCD) << "kind " << int(c.kind);
    }
}

// Every access the routine makes to its data segment, byte by byte in
// order: the test moves DS onto the planar window, whose model's hooks see
// each byte read and written, and keeps the window's bytes in memory.
struct Access {
    bool write;
    uint16_t off;
    friend bool operator==(const Access&, const Access&) = default;
};
std::vector<Access> accesses;
constexpr uint16_t WINDOW = 0xA000;
struct WindowTrace {
    WindowTrace() {
        accesses.clear();
        cpu_planar_on = 1;
        cpu_planar_read_hook = [](uint16_t seg, uint16_t off) {
            accesses.push_back({false, off});
            return cpu_memory[RoutineMachine::lin(seg, off)];
        };
        cpu_planar_write_hook = [](uint16_t seg, uint16_t off, uint8_t v) {
            accesses.push_back({true, off});
            cpu_memory[RoutineMachine::lin(seg, off)] = v;
        };
        cpu_regs.DS = WINDOW;
    }
    ~WindowTrace() {
        cpu_planar_on = 0;
        cpu_planar_read_hook = nullptr;
        cpu_planar_write_hook = nullptr;
    }
    WindowTrace(const WindowTrace&) = delete;
    WindowTrace& operator=(const WindowTrace&) = delete;
};

// The type byte is the first thing read; a type that sets no rectangle (0,
// 4, above 10) reads nothing else of the record and writes nothing.
TYPED_TEST(UiScreen, WidgetRectReadsTheTypeFirst) {
    using P = TypeParam;
    for (uint8_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x80, 0xFF}) {
        GameMachine<P> m;
        m.poke(WINDOW, TABLE, {kind, 0xEE, 0, 0, 20, 0, 30, 0, 70, 0, 45, 0, 0x55, 0});
        WindowTrace trace;
        ASSERT_TRUE(m.call(P::Rid::ui_widget_rect, {TABLE}).returned);
        ASSERT_FALSE(accesses.empty()) << "kind " << int(kind);
        EXPECT_EQ(accesses.front(), (Access{false, TABLE})) << "kind " << int(kind);
        if (kind == 0 || kind == 4 || kind > 10) {
            EXPECT_EQ(accesses.size(), 1u) << "kind " << int(kind);
            continue;
        }
        size_t written = 0;
        for (size_t i = 1; i < accesses.size(); i++) {
            if (accesses[i].write) written++;
            else EXPECT_TRUE(accesses[i].off >= TABLE + 4 && accesses[i].off < TABLE + 12) << "kind " << int(kind);
        }
        EXPECT_EQ(written, 8u) << "kind " << int(kind);  // the rectangle's four words
    }
}

// A screen at 2F00 whose record 0 covers everything, then three buttons: 1
// at 10..50 x 10..20, 2 (disabled) and 3 overlapping 1 from x 40.
template <class P>
struct HitScreen {
    GameMachine<P> m;
    HitScreen() {
        put_screen(m, SCREEN, TABLE, 5);
        put_record(m, record(TABLE, 0), 1, 0, 0, 0, 320, 200);
        put_record(m, record(TABLE, 1), 2, 0, 10, 10, 50, 20);
        put_record(m, record(TABLE, 2), 2, 0, 100, 10, 150, 20, 1);
        put_record(m, record(TABLE, 3), 2, 0, 40, 10, 80, 20);
        put_record(m, record(TABLE, 4), 4, 0, 0, 0, 0, 0);  // a spacer: keeps the last rectangle
        m.set_ds_word(P::ds::ui_screen, SCREEN);
    }
    int16_t at(int16_t x, int16_t y) {
        m.set_ds_word(P::ds::mouse_x, uint16_t(x));
        m.set_ds_word(P::ds::mouse_y, uint16_t(y));
        CallResult r = m.call(P::Rid::ui_hit_test);
        EXPECT_TRUE(r.returned);
        return int16_t(r.regs.AX);
    }
};

TYPED_TEST(UiScreen, HitTestIsStrictSkipsDisabledAndFirstMatchWins) {
    using P = TypeParam;
    HitScreen<P> s;
    EXPECT_EQ(s.at(11, 11), 1);
    EXPECT_EQ(s.at(10, 15), -1);   // on the left edge
    EXPECT_EQ(s.at(30, 10), -1);   // on the top edge
    EXPECT_EQ(s.at(45, 15), 1);    // 1 and 3 overlap: the first wins
    EXPECT_EQ(s.at(50, 15), 3);    // right edge of 1 is outside it, inside 3
    EXPECT_EQ(s.at(120, 15), -1);  // over the disabled button
    EXPECT_EQ(s.at(5, 5), -1);     // record 0 is never hit
}

// Each edge test reads its own two words, left side first as written (left
// < x, x < right, top < y, y < bottom), and only when the test before it
// passed; the table word is read once, the record pointer stepped after.
TYPED_TEST(UiScreen, HitTestReadsEachEdgeAtItsTestAndTheTableOnce) {
    using P = TypeParam;
    struct Case {
        int16_t x, y;
        const char* want;
    };
    const Case cases[] = {
        {5, 15, "Xx"},           // left of it
        {60, 15, "XxxR"},        // right of it
        {30, 5, "XxxRTy"},       // above it
        {30, 25, "XxxRTyyB"},    // below it
        {30, 15, "XxxRTyyB"},    // inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        HitScreen<P> s;
        put_screen(s.m, SCREEN, TABLE, 2);
        s.m.fake(P::Rid::ui_widget_rect).action = [&s] {
            s.m.set_ds_word(P::ds::ui_rect_x0, 10), s.m.set_ds_word(P::ds::ui_rect_x1, 50);
            s.m.set_ds_word(P::ds::ui_rect_y0, 10), s.m.set_ds_word(P::ds::ui_rect_y1, 20);
        };
        s.m.set_ds_word(P::ds::mouse_x, uint16_t(c.x)), s.m.set_ds_word(P::ds::mouse_y, uint16_t(c.y));
        ReadLog log;
        ASSERT_TRUE(s.m.call(P::Rid::ui_hit_test).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::ui_rect_x0, 'X'}, {P::ds::ui_rect_x1, 'R'}, {P::ds::ui_rect_y0, 'T'},
                                {P::ds::ui_rect_y1, 'B'}, {P::ds::mouse_x, 'x'}, {P::ds::mouse_y, 'y'}}),
                  c.want);
    }
    HitScreen<P> s;  // four records passed over: the table word read once
    s.m.set_ds_word(P::ds::mouse_x, 300), s.m.set_ds_word(P::ds::mouse_y, 190);
    ReadLog log;
    ASSERT_TRUE(s.m.call(P::Rid::ui_hit_test).returned);
    EXPECT_EQ(int16_t(cpu_regs.AX), -1);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{SCREEN, 't'}}), "t");
}

// The table word is taken before the loop, ahead of the first count test,
// also where the screen has no record past record 0: letters the table t and
// the count n.
TYPED_TEST(UiScreen, HitTestTakesTheTableBeforeTheFirstCountTest) {
    using P = TypeParam;
    for (const auto& [count, want] : {std::pair<int16_t, const char*>{1, "tn"}, {2, "tnn"}}) {
        SCOPED_TRACE(count);
        HitScreen<P> s;
        put_screen(s.m, SCREEN, TABLE, count);
        s.m.set_ds_word(P::ds::mouse_x, 300), s.m.set_ds_word(P::ds::mouse_y, 190);
        ReadLog log;
        ASSERT_TRUE(s.m.call(P::Rid::ui_hit_test).returned);
        EXPECT_EQ(int16_t(cpu_regs.AX), -1);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{SCREEN, 't'}, {SCREEN + 2, 'n'}}), want);
    }
}

TYPED_TEST(UiScreen, HitTestSpacerReusesTheLastRectangle) {
    using P = TypeParam;
    HitScreen<P> s;
    s.m.poke(P::dgroup, record(TABLE, 3) + 13, {1});  // button 3 disabled: the spacer follows button 1's rectangle
    // Inside button 1 the button wins; the spacer only matters outside the
    // other records, and there its stale rectangle is button 1's.
    EXPECT_EQ(s.at(60, 15), -1);
    s.m.poke(P::dgroup, record(TABLE, 1) + 13, {1});  // button 1 too: nothing is tested before the spacer
    s.m.set_ds_word(P::ds::ui_rect_x0, 0), s.m.set_ds_word(P::ds::ui_rect_y0, 0);
    s.m.set_ds_word(P::ds::ui_rect_x1, 300), s.m.set_ds_word(P::ds::ui_rect_y1, 300);
    EXPECT_EQ(s.at(60, 15), 4);  // the spacer is hit through the rectangle left from before
}

// The clamped value in AX, and in the caller's second pushed word: v is
// kept in its argument word, each bound that takes its place stored there.
TYPED_TEST(UiScreen, ClampPutsMinMaxAboveTheLimits) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        int16_t min, max, low, high, v, want;
    };
    const Case cases[] = {
        {0, 10, 2, 8, 5, 5},     {0, 10, 2, 8, 9, 8},       {0, 10, 2, 8, -4, 2},
        {0, 10, -5, 20, 15, 10}, {0, 10, -5, 20, -3, 0},    {-20, -10, -15, -12, -30, -15},
        {0, 10, 8, 2, 5, 8},     {0, 100, 0, 100, -32768, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " limits " << c.low << ".." << c.high
                                        << " v " << c.v);
        M m;
        m.set_ds_word(DATA + 2, uint16_t(c.min)), m.set_ds_word(DATA + 4, uint16_t(c.max));
        m.set_ds_word(DATA + 6, uint16_t(c.low)), m.set_ds_word(DATA + 8, uint16_t(c.high));
        CallResult r = m.call(P::Rid::ui_clamp_value, {DATA, c.v});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), c.want);
        EXPECT_EQ(int16_t(m.word(r.regs.SS, uint16_t(M::STACK_TOP - 2))), c.want);
    }
}

// The clamp's charge by the moves it makes: the frame and the block's load,
// v's load, the compare and the jump for each of the four bounds, v to AX,
// POP BP and RETF take 18; each bound that takes v's place adds its load
// and its store into the argument word.
TYPED_TEST(UiScreen, ClampChargesEachMoveItMakes) {
    using P = TypeParam;
    struct Case {
        int16_t min, max, low, high, v;
        uint64_t charged;
    };
    const Case cases[] = {
        {0, 90, 0, 50, 10, 18},    // inside everything
        {0, 55, 60, 50, 100, 24},  // high, low, max
        {58, 55, 60, 50, 100, 26}, // all four
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charged);
        GameMachine<P> m;
        m.set_ds_word(DATA + 2, uint16_t(c.min)), m.set_ds_word(DATA + 4, uint16_t(c.max));
        m.set_ds_word(DATA + 6, uint16_t(c.low)), m.set_ds_word(DATA + 8, uint16_t(c.high));
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ui_clamp_value, {DATA, c.v}).returned);
        EXPECT_EQ(cpu_cycles - start, c.charged);
    }
}

// Each bound's compare loads v from its argument word, then the bound from
// the block (MOV AX,[BP+8]; CMP AX,[BX+f]); a bound that takes v's place is
// loaded again for its store; v is loaded once more for AX. Letters: v, and
// the block's high, low, max and min.
TYPED_TEST(UiScreen, ClampReadsVThenTheBoundAtEachCompare) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        int16_t v;
        const char* want;
    };
    const Case cases[] = {
        {5, "vHvLvXvNv"},    // inside every bound
        {9, "vHHvLvXvNv"},   // above the high limit: the limit loaded again
        {-4, "vHvLLvXvNv"},  // below the low limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        M m;
        m.set_ds_word(DATA + 2, 0), m.set_ds_word(DATA + 4, 10);
        m.set_ds_word(DATA + 6, 2), m.set_ds_word(DATA + 8, 8);
        ReadLog log;
        CallResult r = m.call(P::Rid::ui_clamp_value, {DATA, c.v});
        ASSERT_TRUE(r.returned);
        const auto at = [](uint16_t seg, uint16_t off) { return int(cpu_linear(seg, off)); };
        EXPECT_EQ(read_letters(log.all(), 0,
                               {{at(r.regs.SS, uint16_t(M::STACK_TOP - 2)), 'v'},
                                {at(P::dgroup, DATA + 8), 'H'},
                                {at(P::dgroup, DATA + 6), 'L'},
                                {at(P::dgroup, DATA + 4), 'X'},
                                {at(P::dgroup, DATA + 2), 'N'}}),
                  c.want);
    }
}

TYPED_TEST(UiScreen, ClipWindowIsTheWholeScreen) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& clip = m.fake(P::Rid::gfx_set_clip_window);
    ASSERT_TRUE(m.call(P::Rid::front_clip_full_screen).returned);
    ASSERT_EQ(clip.count(), 1u);
    EXPECT_EQ((std::vector<uint16_t>{clip.arg(0, 0), clip.arg(0, 1), clip.arg(0, 2), clip.arg(0, 3)}),
              (std::vector<uint16_t>{0, 320, 0, 200}));
}

// An interface archive at 5000:0000 with entries FRAM, BUTN, CK_0, CK_1; each
// entry's picture header: width, height, then x at +8 and y at +10.
constexpr uint16_t ARC = 0x5000;  // the test's own place
struct Picture {
    const char* name;
    uint16_t width, height, x, y;
};
const Picture PICTURES[] = {{"FRAM", 100, 60, 7, 9}, {"BUTN", 20, 10, 30, 40}, {"CK_0", 8, 8, 50, 60},
                            {"CK_1", 9, 9, 0, 0}};
constexpr uint16_t ENTRY_BYTES = 16;

template <class P>
void put_archive(GameMachine<P>& m) {
    const uint16_t n = 4;
    m.poke_word(ARC, 4, n);
    for (uint16_t i = 0; i < n; i++) {
        for (uint16_t k = 0; k < 4; k++) m.poke(ARC, uint16_t(6 + 4 * i + k), {uint8_t(PICTURES[i].name[k])});
        m.poke_word(ARC, uint16_t(6 + 4 * n + 4 * i), uint16_t(ENTRY_BYTES * i));
        m.poke_word(ARC, uint16_t(6 + 4 * n + 4 * i + 2), 0);
        uint16_t at = uint16_t(6 + 8 * n + ENTRY_BYTES * i);
        m.poke_word(ARC, at, PICTURES[i].width);
        m.poke_word(ARC, uint16_t(at + 2), PICTURES[i].height);
        m.poke_word(ARC, uint16_t(at + 8), PICTURES[i].x);
        m.poke_word(ARC, uint16_t(at + 10), PICTURES[i].y);
    }
}
uint32_t entry_lin(int i) { return RoutineMachine::lin(ARC, uint16_t(6 + 8 * 4 + ENTRY_BYTES * i)); }
uint32_t far_lin(Far f) { return RoutineMachine::lin(f.seg, f.off); }

template <class P>
void put_ref(GameMachine<P>& m, uint16_t at, const char* name) {
    for (uint16_t k = 0; k < 4; k++) m.poke(P::dgroup, uint16_t(at + k), {uint8_t(name[k])});
    m.set_ds_word(uint16_t(at + 4), 0x1111), m.set_ds_word(uint16_t(at + 6), 0x2222);
}

// Binding's places: the registry of screens, two screens and their tables,
// and the data blocks the records point to; a picture reference is 8 bytes.
constexpr uint16_t REGISTRY = 0x3000, SCREEN_A = 0x3100, SCREEN_B = 0x3200;  // the test's own places
constexpr uint16_t TABLE_A = 0x4000, TABLE_B = 0x4100;
constexpr uint16_t FRAME_REF = 0x4400, BUTTON_REF = 0x4420, SLIDER = 0x4440, TEXT_FIELD = 0x4460, SPACER = 0x4470,
                   PAST_KINDS = 0x4480, CHECK_REFS = 0x4500, RADIO_REFS = 0x4520;
constexpr uint16_t REFS = 0x4000;  // the binders' run of references

// Reference n of the run at `at`; its far pointer is at +4.
constexpr uint16_t ref(uint16_t at, int n) { return uint16_t(at + 8 * n); }

TYPED_TEST(UiScreen, BindingFillsPicturesGeometryAndSliders) {
    using P = TypeParam;
    GameMachine<P> m;
    put_archive(m);
    m.set_ds_word(P::ds::ui_archive, 0), m.set_ds_word(P::ds::ui_archive + 2, ARC);
    m.set_ds_word(P::ds::pixel_scale_x, 2);  // pixel scale
    // Registry: screen A, an empty slot, screen B.
    m.set_ds_word(P::ds::ui_screen_count, 3), m.set_ds_word(P::ds::ui_screen_table, REGISTRY);
    m.set_ds_word(REGISTRY, SCREEN_A), m.set_ds_word(REGISTRY + 2, 0), m.set_ds_word(REGISTRY + 4, SCREEN_B);
    // Screen A: frame fitted from its picture, a button with its own right
    // edge, a slider, a text field, a spacer and a kind past the table.
    put_screen(m, SCREEN_A, TABLE_A, 6);
    put_record(m, record(TABLE_A, 0), 1, FRAME_REF, -1, 0, 0, 0);
    put_record(m, record(TABLE_A, 1), 2, BUTTON_REF, -1, 0, 40, 0);
    put_record(m, record(TABLE_A, 2), 3, SLIDER, 50, 60, 150, 70);
    put_record(m, record(TABLE_A, 3), 5, TEXT_FIELD, 12, 34, 99, 99);
    put_record(m, record(TABLE_A, 4), 4, SPACER, -1, -1, 0, 0);
    put_record(m, record(TABLE_A, 5), 11, PAST_KINDS, -1, -1, 0, 0);
    put_ref(m, FRAME_REF, "FRAM");
    put_ref(m, BUTTON_REF, "BUTN");
    const uint16_t slider[] = {0, 3, 90, 10, 20, 55, 0, 0};
    for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(SLIDER + 2 * i), slider[i]);
    m.set_ds_word(TEXT_FIELD, 64);
    m.set_ds_word(SPACER, 0x9999), m.set_ds_word(PAST_KINDS, 0x9999);
    // Screen B: a check box with x 10 and no right edge, and a radio button
    // whose names the archive lacks.
    put_screen(m, SCREEN_B, TABLE_B, 3);
    put_record(m, record(TABLE_B, 0), 0, 0, 0, 0, 0, 0);
    put_record(m, record(TABLE_B, 1), 8, CHECK_REFS, 10, 11, 0, 0);
    put_record(m, record(TABLE_B, 2), 6, RADIO_REFS, -1, 5, 0, 0);
    put_ref(m, ref(CHECK_REFS, 0), "CK_0"), put_ref(m, ref(CHECK_REFS, 1), "CK_1");
    put_ref(m, ref(RADIO_REFS, 0), "NONE"), put_ref(m, ref(RADIO_REFS, 1), "CK_1");

    ASSERT_TRUE(m.call(P::Rid::ui_bind_screen_resources).returned);

    auto rec = [&](uint16_t at) {
        return std::vector<int16_t>{int16_t(m.ds_word(uint16_t(at + 4))), int16_t(m.ds_word(uint16_t(at + 6))),
                                    int16_t(m.ds_word(uint16_t(at + 8))), int16_t(m.ds_word(uint16_t(at + 10)))};
    };
    using V = std::vector<int16_t>;
    EXPECT_EQ(far_lin(m.ds_far(FRAME_REF + 4)), entry_lin(0));
    EXPECT_EQ(rec(record(TABLE_A, 0)), (V{7, 9, 7 + 200, 9 + 60}));
    EXPECT_EQ(far_lin(m.ds_far(BUTTON_REF + 4)), entry_lin(1));
    EXPECT_EQ(rec(record(TABLE_A, 1)), (V{30, 40, 40, 0}));  // own right edge kept, and with it the bottom
    EXPECT_EQ(m.ds_word(SLIDER), 100u);                      // track width
    EXPECT_EQ(m.ds_word(SLIDER + 6), 3u);                    // limits back to min..max
    EXPECT_EQ(m.ds_word(SLIDER + 8), 90u);
    EXPECT_EQ(m.ds_word(SLIDER + 10), 0u);  // value
    EXPECT_EQ(rec(record(TABLE_A, 2)), (V{50, 60, 150, 70}));
    EXPECT_EQ(rec(record(TABLE_A, 3)), (V{12, 34, 12 + 64, 34 + 9}));
    EXPECT_EQ(rec(record(TABLE_A, 4)), (V{-1, -1, 0, 0}));
    EXPECT_EQ(rec(record(TABLE_A, 5)), (V{-1, -1, 0, 0}));
    EXPECT_EQ(m.ds_word(SPACER), 0x9999u);
    EXPECT_EQ(m.ds_word(PAST_KINDS), 0x9999u);
    EXPECT_EQ(m.byte(P::dgroup, record(TABLE_A, 4) + 12), 0x55);  // pressed bytes untouched
    EXPECT_EQ(far_lin(m.ds_far(ref(CHECK_REFS, 0) + 4)), entry_lin(2));
    EXPECT_EQ(far_lin(m.ds_far(ref(CHECK_REFS, 1) + 4)), entry_lin(3));
    EXPECT_EQ(rec(record(TABLE_B, 1)), (V{10, 11, 10 + 16, 11 + 8}));
    EXPECT_EQ(m.ds_far(ref(RADIO_REFS, 0) + 4), (Far{0, 0}));  // missing: 0:0 and no fitting
    EXPECT_EQ(far_lin(m.ds_far(ref(RADIO_REFS, 1) + 4)), entry_lin(3));
    EXPECT_EQ(rec(record(TABLE_B, 2)), (V{-1, 5, 0, 0}));
}

// Binding's runs between its calls, over a registry of an empty slot and one
// screen: a kind past the table, a slider, a button fitted to its picture
// and a check box whose picture 0 is 0:0. The frame with i = 0 (6); each
// outer pass's head (3), the entry's fetch and test (6), the screen kept
// and j = 0 (2), and its foot (2); each inner pass's head (4), the record's
// address and its kind's range test (6), the jump through the table (4),
// the kind's own work and the foot (2); the last heads and the exit (5).
TYPED_TEST(UiScreen, BindingChargesEachPassOfBothLoops) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.set_ds_word(P::ds::ui_screen_count, 2), m.set_ds_word(P::ds::ui_screen_table, REGISTRY);
    m.set_ds_word(REGISTRY, 0), m.set_ds_word(REGISTRY + 2, SCREEN_A);
    put_screen(m, SCREEN_A, TABLE_A, 4);
    put_record(m, record(TABLE_A, 0), 11, PAST_KINDS, 0, 0, 0, 0);
    put_record(m, record(TABLE_A, 1), 3, SLIDER, 50, 60, 150, 70);
    put_record(m, record(TABLE_A, 2), 2, BUTTON_REF, -1, 0, 0, 0);
    put_record(m, record(TABLE_A, 3), 8, CHECK_REFS, 10, 11, 0, 0);
    m.set_ds_word(BUTTON_REF + 4, 0x0010), m.set_ds_word(BUTTON_REF + 6, ARC);
    m.set_ds_word(CHECK_REFS + 4, 0), m.set_ds_word(CHECK_REFS + 6, 0);
    m.fake(P::Rid::ui_bind_one_picture), m.fake(P::Rid::ui_bind_two_pictures);
    m.fake(P::Rid::ui_fit_record_to_picture);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::ui_bind_screen_resources).returned);
    const uint64_t outer = 3 + 6, inner = 4 + 6;
    const std::vector<uint64_t> want = {
        6 + outer + 2 + outer + 2 + inner + 2 + inner + 4 + 10 + 2 + inner + 4 + 4,  // to the button's binder
        4 + 5,                                                                        // its fit
        2 + 2 + inner + 4 + 4,                                                        // to the check box's binder
        4 + 2 + 4 + 2 + 3 + 5,                                                        // no fit; out
    };
    EXPECT_EQ(call_clock::stretches(start), want);
}

// A picture widget's fit takes picture 0's pointer from its data twice:
// its two words tested (offset, then segment: o, s), then pushed for the
// fit, segment word first (s, o), before the fit's call.
std::vector<ReadSeen> reads_at_fit;
TYPED_TEST(UiScreen, BindingTestsPicture0AndPushesItSegmentWordFirst) {
    using P = TypeParam;
    for (uint8_t kind : {2, 8}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_screen_count, 1), m.set_ds_word(P::ds::ui_screen_table, REGISTRY);
        m.set_ds_word(REGISTRY, SCREEN_A);
        put_screen(m, SCREEN_A, TABLE_A, 1);
        put_record(m, record(TABLE_A, 0), kind, BUTTON_REF, -1, 0, 0, 0);
        m.set_ds_word(BUTTON_REF + 4, 0x0010), m.set_ds_word(BUTTON_REF + 6, ARC);
        m.fake(P::Rid::ui_bind_one_picture), m.fake(P::Rid::ui_bind_two_pictures);
        m.fake(P::Rid::ui_fit_record_to_picture).action = [] { reads_at_fit = read_log_detail::seen; };
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::ui_bind_screen_resources).returned);
            seen = read_letters(reads_at_fit, cpu_linear(P::dgroup, 0), {{BUTTON_REF + 4, 'o'}, {BUTTON_REF + 6, 's'}});
        }
        EXPECT_EQ(seen, "osso") << int(kind);
    }
}

// The record's data word (d) is loaded inside the arms that use it, after
// the kind byte (k) and the jump: a spacer, kind 0 and a kind past the
// table go from the kind straight to the loop's foot and load none.
TYPED_TEST(UiScreen, BindingLoadsTheDataWordOnlyInTheArmsThatUseIt) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        const char* want;
    };
    for (const Case& c : {Case{0, "k"}, Case{4, "k"}, Case{11, "k"}, Case{1, "kd"}, Case{3, "kd"}, Case{5, "kd"},
                          Case{6, "kd"}, Case{9, "kd"}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_screen_count, 1), m.set_ds_word(P::ds::ui_screen_table, REGISTRY);
        m.set_ds_word(REGISTRY, SCREEN_A);
        put_screen(m, SCREEN_A, TABLE_A, 1);
        put_record(m, record(TABLE_A, 0), c.kind, SLIDER, 10, 20, 30, 40);
        m.set_ds_word(SLIDER + 4, 0), m.set_ds_word(SLIDER + 6, 0);  // picture 0 is 0:0: no fit
        for (auto id : {P::Rid::ui_bind_one_picture, P::Rid::ui_bind_two_pictures, P::Rid::ui_bind_three_pictures})
            m.fake(id);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ui_bind_screen_resources).returned);
        const uint16_t rec = record(TABLE_A, 0);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{rec, 'k'}, {rec + 2, 'd'}}), c.want)
            << int(c.kind);
    }
}

TYPED_TEST(UiScreen, BindersFillTheirCountOfReferences) {
    using P = TypeParam;
    const typename P::Rid binders[] = {P::Rid::ui_bind_one_picture, P::Rid::ui_bind_two_pictures,
                                P::Rid::ui_bind_three_pictures, P::Rid::ui_bind_four_pictures};
    for (int n = 1; n <= 4; n++) {
        GameMachine<P> m;
        put_archive(m);
        m.set_ds_word(P::ds::ui_archive, 0), m.set_ds_word(P::ds::ui_archive + 2, ARC);
        for (int i = 0; i < 5; i++) put_ref(m, ref(REFS, i), PICTURES[i % 4].name);
        ASSERT_TRUE(m.call(binders[n - 1], {REFS}).returned);
        for (int i = 0; i < 5; i++) {
            Far f = m.ds_far(uint16_t(ref(REFS, i) + 4));
            if (i < n)
                EXPECT_EQ(far_lin(f), entry_lin(i % 4)) << n << " ref " << i;
            else
                EXPECT_EQ(f, (Far{0x1111, 0x2222})) << n << " ref " << i;
        }
    }
}

// The binders fill their 24, 46, 68 and 90 bytes, so reference i's look-up
// returns 0Ah + 22 i bytes in: the call pushes that offset and the stores
// after it report there.
TYPED_TEST(UiScreen, BindersLookUpsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    const typename P::Rid binders[] = {P::Rid::ui_bind_one_picture, P::Rid::ui_bind_two_pictures,
                                       P::Rid::ui_bind_three_pictures, P::Rid::ui_bind_four_pictures};
    for (int n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(binders[n - 1]).off;
        std::vector<uint16_t> returns;
        m.fake(P::Rid::ui_find_resource).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(binders[n - 1], {REFS}).returned);
        std::vector<uint16_t> want_returns, want_ips;
        for (int i = 0; i < n; i++) {
            const auto found = uint16_t(0x0A + 22 * i);
            want_returns.push_back(found);
            want_ips.insert(want_ips.end(), {0, found});
        }
        want_ips.push_back(0);  // POP BP, RETF after the last stores
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 24 + 22 * (n - 1));
        EXPECT_EQ(returns, want_returns);
        EXPECT_EQ(ips, want_ips);
    }
}

// The binders take the data's address from [BP+6] at the first push and
// again after each look-up, for that reference's stores and the next
// address: a look-up that moves the frame's word moves what follows it.
TYPED_TEST(UiScreen, BindersTakeTheDataAgainAfterEachLookUp) {
    using P = TypeParam;
    const typename P::Rid binders[] = {P::Rid::ui_bind_one_picture, P::Rid::ui_bind_two_pictures,
                                       P::Rid::ui_bind_three_pictures, P::Rid::ui_bind_four_pictures};
    const auto moved = [](int k) { return uint16_t(REFS + 0x100 * k); };  // the data after look-up k - 1
    for (int n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        uint16_t bp = 0;
        int k = 0;
        Fake& find = m.fake(P::Rid::ui_find_resource);
        find.action = [&m, &bp, &k, moved] {
            bp = cpu_regs.BP;
            k++;
            m.poke_word(cpu_regs.SS, uint16_t(bp + 6), moved(k));
            cpu_regs.AX = uint16_t(0x1230 + k), cpu_regs.DX = uint16_t(0x4560 + k);
        };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(binders[n - 1], {REFS}).returned);
            const uint32_t frame = uint32_t(cpu_regs.SS) * 16 + bp;
            seen = log.within(frame + 6, frame + 8);
        }
        EXPECT_EQ(seen.size(), size_t(n + 1)) << "the first push and after each look-up";
        ASSERT_EQ(find.count(), size_t(n));
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(find.arg(size_t(i), 0), ref(moved(i), i)) << "look-up " << i;
            EXPECT_EQ(m.ds_far(uint16_t(ref(moved(i + 1), i) + 4)), (Far{uint16_t(0x1231 + i), uint16_t(0x4561 + i)}))
                << "ref " << i;
        }
    }
}

// Opening: the buffer once, the archive loaded, copied, freed, rebound.
template <class P>
struct Opening {
    GameMachine<P> m;
    CallLog log;
    Fake* copy = nullptr;
    Fake* bind = nullptr;
    Opening() {
        watch_as(m, log, P::Rid::mem_alloc, "mem_alloc", "wn", [] { cpu_regs.DX = 0x6000; });
        watch_as(m, log, P::Rid::gfx_enter_picture_module, "gfx_enter_picture_module", "w", [] { cpu_regs.DX = 0x7000; });
        copy = &watch_as(m, log, P::Rid::mem_copy_paragraphs, "mem_copy_paragraphs", "www");
        watch_as(m, log, P::Rid::mem_free, "mem_free", "f");
        bind = &watch_as(m, log, P::Rid::ui_bind_screen_resources, "ui_bind_screen_resources", "");
    }
};

TYPED_TEST(UiScreen, OpenAllocatesOnceThenReopenSwitchesArchives) {
    using P = TypeParam;
    Opening<P> o;
    ASSERT_TRUE(o.m.call(P::Rid::ui_open_screen).returned);
    EXPECT_EQ(o.m.ds_far(P::ds::ui_archive), (Far{0, 0x6000}));
    ASSERT_TRUE(o.m.call(P::Rid::ui_open_screen).returned);
    ASSERT_TRUE(o.m.call(P::Rid::ui_reopen_screen).returned);
    const std::string block = hex4(P::ds::ui_block_name), first = hex4(P::ds::ui_archive_name),
                      other = hex4(P::ds::ui_archive_name_alt);
    EXPECT_EQ(o.log.lines, (std::vector<std::string>{
                               "mem_alloc(" + block + ",1700)", "gfx_enter_picture_module(" + first + ")",
                               "mem_copy_paragraphs(7000,6000,06A4)", "mem_free(7000:0000)",
                               "ui_bind_screen_resources()",
                               // second open: the buffer is kept
                               "gfx_enter_picture_module(" + first + ")", "mem_copy_paragraphs(7000,6000,06A4)",
                               "mem_free(7000:0000)", "ui_bind_screen_resources()",
                               // reopen: the other archive
                               "gfx_enter_picture_module(" + other + ")", "mem_copy_paragraphs(7000,6000,06A4)",
                               "mem_free(7000:0000)", "ui_bind_screen_resources()"}));
}

// The archive's pointer and the loaded block's are pushed from memory,
// segment word first; the copy pushes only the buffer's segment word. The
// look-up pushes the name before the archive's two words.
TYPED_TEST(UiScreen, OpeningAndTheLookUpPushTheirPointersFromMemory) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint32_t lo = uint32_t(P::dgroup) * 16 + P::ds::ui_archive, hi = lo + 2;
    struct Case {
        Rid id, seen_from;  // the callee whose entry finds the routine's BP
        std::vector<int> reads;  // 0: the archive's offset word, 2: its segment word, else BP + n - 100
    };
    const Case cases[] = {
        {Rid::ui_open_screen, Rid::mem_free, {0, 2, 2, 100 - 2, 100 - 4}},
        {Rid::ui_reopen_screen, Rid::mem_free, {2, 100 - 2, 100 - 4}},
        {Rid::ui_find_resource, Rid::res_find_entry_opt, {100 + 6, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_archive, 0), m.set_ds_word(P::ds::ui_archive + 2, 0x6000);
        for (Rid id : {Rid::gfx_enter_picture_module, Rid::mem_copy_paragraphs, Rid::mem_free, Rid::ui_bind_screen_resources,
                       Rid::res_find_entry_opt})
            m.fake(id).action = [] { cpu_regs.DX = 0x7000; };
        uint16_t bp = 0;
        m.fake(c.seen_from).action = [&bp] { bp = cpu_regs.BP; };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            const CallResult r = c.id == Rid::ui_find_resource ? m.call(c.id, {uint16_t(0x2200)}) : m.call(c.id);
            ASSERT_TRUE(r.returned);
            const uint32_t frame = uint32_t(cpu_regs.SS) * 16 + bp;
            for (const ReadSeen& w : log.all())
                if (w.linear == lo || w.linear == hi || (w.linear >= frame - 4 && w.linear < frame) ||
                    (w.linear >= frame + 6 && w.linear < frame + 8))
                    seen.push_back(w);
        }
        std::vector<ReadSeen> want;
        for (int n : c.reads)
            want.push_back({n < 100 - 10 ? lo + uint32_t(n) : uint32_t(cpu_regs.SS) * 16 + uint16_t(bp + n - 100), 2});
        EXPECT_EQ(seen, want);
    }
}

// Opening and reopening: the frame, each call's ADD SP with the stores
// and pushes after it, and the way out, against the bytes from the entry
// to the next routine's.
TYPED_TEST(UiScreen, OpeningChargesEachRunBetweenItsCalls) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        bool buffer_held;
        std::vector<uint64_t> charged;  // entry..alloc/load .. bind..return
        uint16_t bytes;
    };
    const std::vector<Case> cases = {
        {P::Rid::ui_open_screen, false, {11, 6, 8, 4, 3, 3}, 0x0062 - 0x0002},
        {P::Rid::ui_open_screen, true, {9, 8, 4, 3, 3}, 0x0062 - 0x0002},
        {P::Rid::ui_reopen_screen, true, {6, 8, 4, 3, 3}, 0x00A2 - 0x0062},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << P::addr[size_t(c.id)].name << (c.buffer_held ? " held" : " new"));
        const auto before = call_clock::CallClock<P>::table();
        Opening<P> o;
        if (c.buffer_held) o.m.set_ds_word(P::ds::ui_archive + 2, 0x6000);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(o.m.call(c.id).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const uint64_t total = std::accumulate(runs.begin(), runs.end(), uint64_t(0));
        EXPECT_EQ(runs, c.charged);
        EXPECT_GE(total * 4, c.bytes) << "fewer instructions than a quarter of the bytes";
        EXPECT_LE(total, c.bytes);
    }
}

// Opening (96 bytes to reopening's entry) and reopening (64 to the
// binder's) are filled by their steps and a pad, so each call returns where
// the bytes put it and the run after it reports there; opening's load
// starts at 26h, where the held buffer's JNZ lands. Offsets from the entry.
TYPED_TEST(UiScreen, OpeningsCallsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        bool buffer_held;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {Rid::ui_open_screen, false, {0x1C, 0x2F, 0x46, 0x54, 0x5B}, {0, 0, 0x1C, 0x26, 0x2F, 0x46, 0x54, 0x5B}},
        {Rid::ui_open_screen, true, {0x2F, 0x46, 0x54, 0x5B}, {0, 0x26, 0x2F, 0x46, 0x54, 0x5B}},
        {Rid::ui_reopen_screen, true, {0x0F, 0x26, 0x34, 0x3B}, {0, 0, 0x0F, 0x26, 0x34, 0x3B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << P::addr[size_t(c.id)].name << (c.buffer_held ? " held" : " new"));
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        if (c.buffer_held) m.set_ds_word(P::ds::ui_archive + 2, 0x6000);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::mem_alloc, Rid::gfx_enter_picture_module, Rid::mem_copy_paragraphs, Rid::mem_free,
                       Rid::ui_bind_screen_resources})
            m.fake(id).action = [note] {
                note();
                cpu_regs.DX = 0x7000;
            };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.id).returned);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(blocks.offsets_in(entry, c.id == Rid::ui_open_screen ? 0x60 : 0x40), c.ips);
    }
}

// Beginning: a screen at 2F00 with a frame at 5,6 .. 300,190.
template <class P>
struct Beginning {
    GameMachine<P> m;
    CallLog log;
    int esc_polls = 0;
    Beginning(bool mouse, uint8_t frame_kind = 1) {
        put_screen(m, SCREEN, TABLE, 3, 2);
        put_record(m, record(TABLE, 0), frame_kind, DATA, 5, 6, 300, 190);
        m.set_ds_word(DATA + 4, 0x0010), m.set_ds_word(DATA + 6, 0x5000);  // the frame's picture
        m.set_ds_word(P::ds::mouse_in_use, mouse ? 1 : 0);
        m.set_ds_word(P::ds::tick_stamp, 0x1234);
        m.set_ds_word(P::ds::ui_choice, 9), m.set_ds_word(P::ds::ui_choice_state, 2);
        m.set_ds_word(P::ds::mouse_x, 77), m.set_ds_word(P::ds::mouse_y, 88);
        watch_as(m, log, P::Rid::front_clip_full_screen, "front_clip_full_screen", "");
        watch_as(m, log, P::Rid::input_key_down, "input_key_down", "w", [this] { cpu_regs.AX = esc_polls-- > 0 ? 1 : 0; });
        watch_as(m, log, P::Rid::gfx_draw_rle_bitmap_at, "gfx_draw_rle_bitmap_at", "fnn");
        watch_as(m, log, P::Rid::ui_draw_all_widgets, "ui_draw_all_widgets", "");
        watch_as(m, log, P::Rid::ui_mouse_set_range, "ui_mouse_set_range", "nnnn");
        watch_as(m, log, P::Rid::mouse_read, "mouse_read", "");
        watch_as(m, log, P::Rid::ui_mouse_show, "ui_mouse_show", "");
        watch_as(m, log, P::Rid::ui_mouse_hide, "ui_mouse_hide", "");
        watch_as(m, log, P::Rid::ui_fire_pressed, "ui_fire_pressed", "", [] { cpu_regs.AX = 1; });
    }
};

// The widgets' drawing is of the toolkit's own segment: after the frame's
// ADD SP and the focus test and store (its load, the screen's, the MOV),
// PUSH CS and the near CALL.
TYPED_TEST(UiScreen, BeginDrawsTheWidgetsWithPushCs) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Beginning<P> b(true);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(3)}).returned);
    EXPECT_EQ(stretches_before<P>(start, {P::Rid::ui_draw_all_widgets}), (std::vector<uint64_t>{8}));
}

TYPED_TEST(UiScreen, BeginWaitsForEscDrawsTheFrameAndShowsThePointer) {
    using P = TypeParam;
    Beginning<P> b(true);
    b.esc_polls = 2;
    CallResult r = b.m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(3)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1u);
    EXPECT_EQ(b.log.lines,
              (std::vector<std::string>{"front_clip_full_screen()", "input_key_down(0001)", "input_key_down(0001)",
                                        "input_key_down(0001)", "gfx_draw_rle_bitmap_at(5000:0010,5,6)",
                                        "ui_draw_all_widgets()", "ui_mouse_set_range(6,7,299,189)", "mouse_read()",
                                        "ui_mouse_show()", "ui_fire_pressed()"}));
    EXPECT_EQ(b.m.ds_word(P::ds::ui_screen), SCREEN);
    EXPECT_EQ(b.m.ds_word(P::ds::ui_choice), 0u);
    EXPECT_EQ(b.m.ds_word(P::ds::ui_choice_state), 0u);
    EXPECT_EQ(b.m.ds_word(P::ds::ui_pass_stamp), 0x1234u);
    EXPECT_EQ(b.m.ds_word(P::ds::ui_fire_held), 1u);
    EXPECT_EQ(b.m.ds_word(SCREEN + 4), 3u);  // focus
    EXPECT_EQ(b.m.ds_word(P::ds::mouse_drawn_x), 77u);
    EXPECT_EQ(b.m.ds_word(P::ds::mouse_drawn_y), 88u);
}

// The frame's picture 0 is pushed from its data block, segment word first.
TYPED_TEST(UiScreen, BeginPushesTheFramesPictureSegmentWordFirst) {
    using P = TypeParam;
    Beginning<P> b(true);
    ReadLog log;
    ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(3)}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{DATA + 4, 'o'}, {DATA + 6, 's'}}), "so");
}

TYPED_TEST(UiScreen, BeginKeepsFocusWithoutFrameOrMouse) {
    using P = TypeParam;
    for (int16_t focus : {int16_t(0), int16_t(-1)}) {
        Beginning<P> b(false, 2);
        ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, focus}).returned);
        EXPECT_EQ(b.m.ds_word(SCREEN + 4), 2u);
        EXPECT_EQ(b.log.names(), (std::vector<std::string>{"front_clip_full_screen", "input_key_down",
                                                           "ui_draw_all_widgets", "ui_fire_pressed"}));
    }
    // A frame record whose picture pointer is 0:0 is drawn all the same:
    // only the record's kind is tested. The pointer range follows its record.
    Beginning<P> b(true);
    b.m.set_ds_word(DATA + 4, 0), b.m.set_ds_word(DATA + 6, 0);
    ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(0)}).returned);
    EXPECT_EQ(b.log.count("gfx_draw_rle_bitmap_at(0000:0000,5,6)"), 1u);
    EXPECT_EQ(b.log.count("ui_mouse_set_range(6,7,299,189)"), 1u);
}

// Beginning notes the frame record's rectangle (left, top, right, bottom)
// before it tests the record's kind, and bounds the pointer with the noted
// rectangle: the current screen word is not read back.
TYPED_TEST(UiScreen, BeginNotesTheFramesRectangleBeforeItsKind) {
    using P = TypeParam;
    const uint16_t at = record(TABLE, 0);
    for (bool mouse : {true, false}) {
        Beginning<P> b(mouse);
        const std::vector<uint16_t> all = data_segment_reads(
            P::dgroup, [&] { ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(0)}).returned); });
        std::vector<uint16_t> reads;
        for (uint16_t off : all)
            if (off == at || off == at + 4 || off == at + 6 || off == at + 8 || off == at + 10 ||
                off == P::ds::ui_screen)
                reads.push_back(off);
        EXPECT_EQ(reads, (std::vector<uint16_t>{uint16_t(at + 4), uint16_t(at + 6), uint16_t(at + 8),
                                                uint16_t(at + 10), at}))
            << mouse;
        EXPECT_EQ(b.log.count("gfx_draw_rle_bitmap_at(5000:0010,5,6)"), 1u);
        EXPECT_EQ(b.log.count("ui_mouse_set_range(6,7,299,189)"), mouse ? 1u : 0u);
    }
}

// The frames the routines build, seen from their callees: opening and
// reopening keep the loaded block's far address in two words of their own
// ([BP-4] offset, [BP-2] segment), beginning has seven words, binding 30
// bytes below its saved SI and DI.
TYPED_TEST(UiScreen, TheScreenRoutinesBuildTheirFrames) {
    using P = TypeParam;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);  // no arguments: the far return, BP
    for (auto id : {P::Rid::ui_open_screen, P::Rid::ui_reopen_screen}) {
        Opening<P> o;
        o.m.set_ds_word(P::ds::ui_archive + 2, 0x6000);
        ASSERT_TRUE(o.m.call(id).returned);
        ASSERT_EQ(o.copy->count(), 1u);
        EXPECT_EQ(o.copy->calls[0].regs.SP, uint16_t(bp - 4 - 6 - 4)) << "three words below the frame";
        EXPECT_EQ(o.m.word(P::dgroup, uint16_t(bp - 2)), 0x7000) << "the loaded block's segment";
        EXPECT_EQ(o.m.word(P::dgroup, uint16_t(bp - 4)), 0x0000) << "its offset";
        ASSERT_EQ(o.bind->count(), 1u);
        EXPECT_EQ(o.bind->calls[0].regs.SP, uint16_t(bp - 4 - 4)) << "the frame stays to the end";
    }

    Beginning<P> b(false, 2);
    Fake& clip = watch_as(b.m, b.log, P::Rid::front_clip_full_screen, "front_clip_full_screen", "");
    ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(0)}).returned);
    ASSERT_EQ(clip.count(), 1u);
    EXPECT_EQ(clip.calls[0].regs.SP, uint16_t(bp - 4 - 14 - 4)) << "two arguments, seven words";

    GameMachine<P> m;
    m.set_ds_word(P::ds::ui_screen_count, 1), m.set_ds_word(P::ds::ui_screen_table, REGISTRY);
    m.set_ds_word(REGISTRY, SCREEN_A);
    put_screen(m, SCREEN_A, TABLE_A, 1);
    put_record(m, record(TABLE_A, 0), 1, FRAME_REF, 1, 2, 3, 4);
    Fake& bind_one = m.fake(P::Rid::ui_bind_one_picture);
    cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
    CallResult r = m.call(P::Rid::ui_bind_screen_resources);
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(bind_one.count(), 1u);
    EXPECT_EQ(bind_one.calls[0].regs.SP, uint16_t(bp - 4 - 30 - 2 - 4)) << "SI, DI, then 30 bytes";
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 2)), 0x5151);
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 4)), 0xD1D1);
}

TYPED_TEST(UiScreen, EndHidesThePointerOnlyForAnActiveScreen) {
    using P = TypeParam;
    Beginning<P> b(true);
    b.m.set_ds_word(P::ds::ui_screen, SCREEN);
    ASSERT_TRUE(b.m.call(P::Rid::ui_end_screen).returned);
    ASSERT_TRUE(b.m.call(P::Rid::ui_end_screen).returned);
    EXPECT_EQ(b.log.lines, (std::vector<std::string>{"ui_mouse_hide()"}));
    EXPECT_EQ(b.m.ds_word(P::ds::ui_screen), 0u);
    EXPECT_EQ(b.m.ds_word(P::ds::ui_choice), 0u);
    Beginning<P> quiet(false);
    quiet.m.set_ds_word(P::ds::ui_screen, SCREEN);
    ASSERT_TRUE(quiet.m.call(P::Rid::ui_end_screen).returned);
    EXPECT_TRUE(quiet.log.lines.empty());
    EXPECT_EQ(quiet.m.ds_word(P::ds::ui_screen), 0u);
}

// The end's 32 bytes hold its two tests, the two stores, the CALL FAR and
// the RETF at 1Fh: the pointer's hiding returns there and each JZ lands there.
TYPED_TEST(UiScreen, TheEndsWaysAllMeetAtItsRetf) {
    using P = TypeParam;
    struct Case {
        uint16_t screen, mouse;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {SCREEN, 1, {0x1F}, {0, 0, 0, 0x1F}},
        {SCREEN, 0, {}, {0, 0, 0x1F}},
        {0, 1, {}, {0, 0x1F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen + c.mouse);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(P::Rid::ui_end_screen).off;
        m.set_ds_word(P::ds::ui_screen, c.screen), m.set_ds_word(P::ds::mouse_in_use, c.mouse);
        std::vector<uint16_t> returns;
        m.fake(P::Rid::ui_mouse_hide).action = return_note(m, returns, entry);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::ui_end_screen).returned);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(blocks.offsets_in(entry, 0x20), c.ips);
    }
}

// Each pass of the wait for Esc's release pushes the scan code and calls,
// then runs ADD SP, the result's test, the conditional jump and the jump
// back: at least seven instructions a pass.
TYPED_TEST(UiScreen, TheEscWaitChargesEachPassWhole) {
    using P = TypeParam;
    uint64_t spent[2] = {};
    for (int i = 0; i < 2; i++) {
        Beginning<P> b(true);
        b.esc_polls = i == 0 ? 0 : 2;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(3)}).returned);
        spent[i] = cpu_cycles - start;
    }
    EXPECT_GE((spent[1] - spent[0]) / 2, 7u) << "two passes with Esc held against none";
}

// The full-screen clip: four constants each moved and pushed and the CALL,
// then the ADD SP and RETF.
TYPED_TEST(UiScreen, TheFullScreenClipChargesItsPushesAndAddSp) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    watch(m, log, P::Rid::gfx_set_clip_window, "nnnn");
    const uint64_t start = cpu_cycles;
    {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::front_clip_full_screen).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    EXPECT_GE(cpu_cycles - start, 11u);
    EXPECT_EQ(log.lines, std::vector<std::string>{"gfx_set_clip_window(0,320,0,200)"});
}

// The archive look-up and the record's fit to its picture, by their paths:
// the look-up's frame, three pushed words and CALL, then ADD SP, POP BP,
// RETF; the fit's frame, the record's load and its x test, each filled
// part, the right edge's test, and POP BP and RETF.
TYPED_TEST(UiScreen, TheLookUpAndTheFitChargeTheirFramesAndExits) {
    using P = TypeParam;
    using namespace ui_widget;
    struct Case {
        typename P::Rid id;
        uint16_t x, right;  // the record's x and right edge (the fit)
        std::vector<uint64_t> charged;
    };
    const std::vector<Case> cases = {
        {P::Rid::ui_find_resource, 0, 0, {6, 3}},
        {P::Rid::ui_fit_record_to_picture, 5, 9, {5 + 2 + 2}},
        {P::Rid::ui_fit_record_to_picture, 0xFFFF, 9, {5 + 6 + 2 + 2}},
        {P::Rid::ui_fit_record_to_picture, 5, 0, {5 + 2 + 10 + 2}},
    };
    constexpr uint16_t REC = 0x0200, PIC = 0x0300, NAME = 0x0280;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << P::addr[size_t(c.id)].name << " " << c.x << " " << c.right);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(P::Rid::res_find_entry_opt);
        m.set_ds_word(uint16_t(REC + REC_X), c.x), m.set_ds_word(uint16_t(REC + REC_RIGHT), c.right);
        m.set_ds_word(uint16_t(PIC + BMP_WIDTH), 4), m.set_ds_word(uint16_t(PIC + BMP_HEIGHT), 3);
        m.set_ds_word(P::ds::pixel_scale_x, 1);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = c.id == P::Rid::ui_find_resource
                           ? m.call(c.id, {NAME})
                           : m.call(c.id, {REC, PIC, uint16_t(P::dgroup)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(call_clock::stretches(start), c.charged);
    }
}

// The fit tests the record's words before it loads the picture's pointer
// (o, s), which each filling step loads for itself.
TYPED_TEST(UiScreen, TheFitLoadsThePicturesPointerOnlyInTheParts) {
    using P = TypeParam;
    using namespace ui_widget;
    constexpr uint16_t REC = 0x0200, PIC = 0x0300, ARGS = RoutineMachine::STACK_TOP - 6;
    struct Case {
        uint16_t x, right;
        const char* order;
    };
    for (const Case& c : {Case{5, 9, "rXR"}, Case{0xFFFF, 9, "rXosR"}, Case{5, 0, "rXRosX"},
                          Case{0xFFFF, 0, "rXosRosX"}}) {
        GameMachine<P> m;
        m.set_ds_word(uint16_t(REC + REC_X), c.x), m.set_ds_word(uint16_t(REC + REC_RIGHT), c.right);
        m.set_ds_word(P::ds::pixel_scale_x, 1);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ui_fit_record_to_picture, {REC, PIC, uint16_t(P::dgroup)}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{ARGS, 'r'}, {ARGS + 2, 'o'}, {ARGS + 4, 's'}, {REC + REC_X, 'X'}, {REC + REC_RIGHT, 'R'}}),
                  c.order)
            << c.x << " " << c.right;
    }
}

// Each binder's runs: the frame with the first reference's push, PUSH CS
// and CALL; after each look-up ADD SP, the data's address to BX and the two
// stores, with the next reference's address worked out, pushed and called;
// POP BP and RETF.
TYPED_TEST(UiScreen, TheBindersRunsAreChargedWhole) {
    using P = TypeParam;
    const typename P::Rid binders[] = {P::Rid::ui_bind_one_picture, P::Rid::ui_bind_two_pictures,
                                       P::Rid::ui_bind_three_pictures, P::Rid::ui_bind_four_pictures};
    for (int n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(P::Rid::ui_find_resource);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(binders[n - 1], {uint16_t(0x0400)}).returned);
        std::vector<uint64_t> want{5};
        for (int i = 1; i < n; i++) want.push_back(4 + 5);
        want.push_back(4 + 2);
        EXPECT_EQ(call_clock::stretches(start), want);
    }
}

// The hit test's runs around its one call: the loop's head, the record's
// disabled test, PUSH CS and the near CALL; then ADD SP and each edge's
// load, compare and jump up to the first that fails (left, right, top,
// bottom), the next pass's head, and the result with POP SI, POP BP, RETF.
TYPED_TEST(UiScreen, TheHitTestChargesEachEdgeTestedAndItsExit) {
    using P = TypeParam;
    struct Case {
        int16_t x, y;
        std::vector<uint64_t> charged;
        int16_t count = 2;
    };
    // The rectangle 10..50 x 10..20, as the rectangle routine leaves it. The
    // frame, the table word through the screen pointer (two loads) and N = 1
    // (7) come before the first head; the exit is the result to AX, POP DI,
    // POP SI, POP BP and RETF.
    const Case cases[] = {
        {5, 15, {7 + 10, 1 + 3 + 5 + 5}},    // left of it
        {60, 15, {7 + 10, 1 + 6 + 5 + 5}},   // right of it
        {30, 5, {7 + 10, 1 + 9 + 5 + 5}},    // above it
        {30, 25, {7 + 10, 1 + 12 + 5 + 5}},  // below it
        {30, 15, {7 + 10, 1 + 12 + 5}},      // inside: record 1
        {30, 15, {7 + 5 + 5}, 1},            // the frame alone: no record is tested
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " count " << c.count);
        const auto before = call_clock::CallClock<P>::table();
        HitScreen<P> s;
        put_screen(s.m, SCREEN, TABLE, c.count);
        s.m.fake(P::Rid::ui_widget_rect).action = [&s] {
            s.m.set_ds_word(P::ds::ui_rect_x0, 10), s.m.set_ds_word(P::ds::ui_rect_x1, 50);
            s.m.set_ds_word(P::ds::ui_rect_y0, 10), s.m.set_ds_word(P::ds::ui_rect_y1, 20);
        };
        s.m.set_ds_word(P::ds::mouse_x, uint16_t(c.x)), s.m.set_ds_word(P::ds::mouse_y, uint16_t(c.y));
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = s.m.call(P::Rid::ui_hit_test);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), c.x == 30 && c.y == 15 && c.count == 2 ? 1 : -1);
        EXPECT_EQ(call_clock::stretches(start), c.charged);
    }
}

// The rectangle routine's charge by type: the frame with the type's load
// (4), both range tests with their jumps to the exit, the table's jump,
// each edge's load and store (an edge moved in one SUB more), the
// slider's and text field's jumps back into the shared stores, and POP BP
// and RETF on every way out.
TYPED_TEST(UiScreen, TheRectangleIsChargedByItsType) {
    using P = TypeParam;
    using namespace ui_widget;
    struct Case {
        uint8_t kind;
        uint64_t charged;
    };
    const Case cases[] = {
        {0, 4 + 2 + 2},
        {11, 4 + 2 + 2 + 2},
        {KIND_SPACER, 4 + 2 + 2 + 4 + 2},
        {KIND_BUTTON, 4 + 2 + 2 + 4 + 4 + 4 + 2},
        {KIND_SLIDER, 4 + 2 + 2 + 4 + 6 + 6 + 1 + 2},
        {KIND_TEXT_FIELD, 4 + 2 + 2 + 4 + 6 + 1 + 4 + 2},
    };
    constexpr uint16_t REC = 0x0200;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        GameMachine<P> m;
        m.poke(P::dgroup, REC, {c.kind, 0});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ui_widget_rect, {REC}).returned);
        EXPECT_EQ(cpu_cycles - start, c.charged);
    }
}


// Beginning a screen, every stretch: the frame's set-up before the clip's
// call; the screen's stores, the record array kept, the frame record's four
// edges kept and its kind tested before the frame's picture; the focus stored where it is above 0;
// the pointer's range, read and show, each a CALL FAR after its ADD SP; the
// fire's store and the frame's end.
TYPED_TEST(UiScreen, BeginChargesEachStretchAsItsStepsNeed) {
    using P = TypeParam;
    struct Case {
        bool mouse;
        uint8_t frame_kind;
        int16_t focus;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {{true, 1, 3, {4, 3, 29, 8, 16, 2, 5, 2, 4}}, {false, 2, 0, {4, 3, 25, 5, 4}}};
    for (const Case& c : cases) {
        const auto before = call_clock::CallClock<P>::table();
        Beginning<P> b(c.mouse, c.frame_kind);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(P::Rid::ui_begin_screen, {SCREEN, c.focus}).returned);
        EXPECT_EQ(call_clock::stretches(start), c.want) << c.mouse;
    }
}
}  // namespace

