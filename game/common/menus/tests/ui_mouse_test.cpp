// The mouse through the machine's own int 33h driver: reset and ranges in
// driver coordinates, reads in screen pixels, the save-under made at start,
// and the pointer's nested hide and show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiMouse, Vga, Ega, Cga, Tandy);

using V = std::vector<std::string>;
constexpr uint16_t STATE = 0x3000;  // the test's own place

template <class P>
void set_far(GameMachine<P>& m, uint16_t at, Far f) {
    m.set_ds_word(at, f.off);
    m.set_ds_word(uint16_t(at + 2), f.seg);
}

// A machine whose int 15h and int 33h are the BIOS layer's own.
template <class P>
struct Driver {
    GameMachine<P> m;
    Driver() {
        bios_mouse = {};
        m.on_int(0x15, [] { bios_serve_interrupt(0x15); });
        m.on_int(0x33, [] { bios_serve_interrupt(0x33); });
    }
    uint16_t call(typename P::Rid id, std::initializer_list<FixtureArg> args = {}) {
        CallResult r = m.call(id, args);
        EXPECT_TRUE(r.returned);
        return r.regs.AX;
    }
};

TYPED_TEST(UiMouse, ResetOnA320WideScreenDoublesDriverX) {
    using P = TypeParam;
    Driver<P> d;
    d.m.set_ds_word(P::ds::mouse_in_use, 0);
    EXPECT_EQ(d.call(P::Rid::mouse_reset, {320, 200}), 0xFFFF);
    EXPECT_EQ(d.m.ints, (std::vector<std::pair<uint8_t, uint16_t>>{{0x15, 0xC201}, {0x33, 0}, {0x33, 7}, {0x33, 8},
                                                                   {0x33, 0x0F}}));
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_buttons), 3u);  // the driver's button count until the first read
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_x_shift), 1u);
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_in_use), 0xFFFFu);
    EXPECT_EQ(bios_mouse.x_min, 0);
    EXPECT_EQ(bios_mouse.x_max, 638);
    EXPECT_EQ(bios_mouse.y_min, 0);
    EXPECT_EQ(bios_mouse.y_max, 199);
    EXPECT_EQ(bios_mouse.ratio_x, 16);
    EXPECT_EQ(bios_mouse.ratio_y, 16);

    for (auto [driver_x, screen_x] : {std::pair{638, 319}, {637, 318}, {0, 0}, {101, 50}}) {
        bios_mouse.x = int16_t(driver_x), bios_mouse.y = 123, bios_mouse.buttons = 2;
        EXPECT_EQ(d.call(P::Rid::mouse_read), 2u);
        EXPECT_EQ(d.m.ds_word(P::ds::mouse_x), uint16_t(screen_x)) << driver_x;
        EXPECT_EQ(d.m.ds_word(P::ds::mouse_y), 123u);
        EXPECT_EQ(d.m.ds_word(P::ds::mouse_buttons), 2u);
    }
}

TYPED_TEST(UiMouse, ResetOnAnotherWidthKeepsDriverX) {
    using P = TypeParam;
    Driver<P> d;
    EXPECT_EQ(d.call(P::Rid::mouse_reset, {640, 350}), 0xFFFF);
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_x_shift), 0u);
    EXPECT_EQ(bios_mouse.x_max, 639);
    EXPECT_EQ(bios_mouse.y_max, 349);
    bios_mouse.x = 601;
    d.call(P::Rid::mouse_read);
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_x), 601u);
}

TYPED_TEST(UiMouse, NoDriverSetsNothingUp) {
    using P = TypeParam;
    GameMachine<P> m;
    m.on_int(0x33, [] { cpu_regs.AX = 0, cpu_regs.BX = 0x4444; });
    m.set_ds_word(P::ds::mouse_in_use, 0x1234), m.set_ds_word(P::ds::mouse_x_shift, 0x5555);
    m.set_ds_word(P::ds::mouse_mode, 0x0077);
    Fake& buffer = m.fake(P::Rid::surf_create_buffer);
    CallResult r = m.call(P::Rid::mouse_init);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.ints, (std::vector<std::pair<uint8_t, uint16_t>>{{0x15, 0xC201}, {0x33, 0}}));
    EXPECT_EQ(m.ds_word(P::ds::mouse_present), 0u);
    EXPECT_EQ(m.ds_word(P::ds::mouse_in_use), 0x1234u);
    EXPECT_EQ(m.ds_word(P::ds::mouse_x_shift), 0x5555u);
    EXPECT_EQ(m.ds_word(P::ds::mouse_mode), 0x0077u);
    EXPECT_EQ(buffer.count(), 0u);
}

TYPED_TEST(UiMouse, InitMakesTheSaveUnderOneScaledPixelWiderThanTheImage) {
    using P = TypeParam;
    Driver<P> d;
    d.m.set_ds_word(P::ds::pixel_scale_x, 2);
    set_far(d.m, P::ds::mouse_image, Far{0x0010, 0x6000});
    d.m.poke_word(0x6000, 0x0010, 7), d.m.poke_word(0x6000, 0x0012, 11);  // image 7 x 11
    d.m.set_ds_word(P::ds::mouse_mode, 0);
    Fake& buffer = d.m.fake(P::Rid::surf_create_buffer);
    buffer.action = [] { cpu_regs.AX = 0x0040, cpu_regs.DX = 0x2345; };
    d.call(P::Rid::mouse_init);
    ASSERT_EQ(buffer.count(), 1u);
    EXPECT_EQ((std::vector<uint16_t>{buffer.arg(0, 0), buffer.arg(0, 1), buffer.arg(0, 2)}),
              (std::vector<uint16_t>{7 * 2 + 2, 11, 15}));
    EXPECT_EQ(d.m.ds_far(P::ds::mouse_save_under), (Far{0x0040, 0x2345}));
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_present), 1u);
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_mode), 1u);
}

// The save-under's size is worked out as it is pushed: the image's pointer
// loaded (its offset word, then its segment word: o, s), its height pushed
// (h), then its width (w) multiplied by the scale word and the scale word
// added (k, k).
TYPED_TEST(UiMouse, InitReadsTheImagesHeightBeforeItsWidthAndTheScaleAtEachStep) {
    using P = TypeParam;
    Driver<P> d;
    constexpr uint16_t IMAGE_SEG = 0x6000, IMAGE = 0x0010;  // the test's own place
    d.m.set_ds_word(P::ds::pixel_scale_x, 2);
    set_far(d.m, P::ds::mouse_image, Far{IMAGE, IMAGE_SEG});
    d.m.poke_word(IMAGE_SEG, IMAGE, 7), d.m.poke_word(IMAGE_SEG, IMAGE + 2, 11);
    d.m.fake(P::Rid::surf_create_buffer);
    const uint32_t base = cpu_linear(P::dgroup, 0);
    const int image = int(cpu_linear(IMAGE_SEG, IMAGE)) - int(base);
    ReadLog log;
    d.call(P::Rid::mouse_init);
    EXPECT_EQ(read_letters(log.all(), base,
                           {{P::ds::mouse_image, 'o'}, {P::ds::mouse_image + 2, 's'}, {image, 'w'}, {image + 2, 'h'},
                            {P::ds::pixel_scale_x, 'k'}}),
              "oshwkk");
}

TYPED_TEST(UiMouse, PositionRangesAndStateGoThroughTheShift) {
    using P = TypeParam;
    Driver<P> d;
    d.call(P::Rid::mouse_reset, {320, 200});
    d.call(P::Rid::mouse_set_x_range, {10, 300});
    EXPECT_EQ(bios_mouse.x_min, 20);
    EXPECT_EQ(bios_mouse.x_max, 600);
    d.call(P::Rid::mouse_set_y_range, {5, 150});
    EXPECT_EQ(bios_mouse.y_min, 5);
    EXPECT_EQ(bios_mouse.y_max, 150);
    d.call(P::Rid::ui_mouse_set_range, {1, 2, 100, 90});
    EXPECT_EQ((std::vector<int>{bios_mouse.x_min, bios_mouse.x_max, bios_mouse.y_min, bios_mouse.y_max}),
              (std::vector<int>{2, 200, 2, 90}));

    d.call(P::Rid::mouse_set_position, {60, 40});
    EXPECT_EQ(bios_mouse.x, 120);
    EXPECT_EQ(bios_mouse.y, 40);
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_x), 60u);
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_y), 40u);

    // The state goes to the caller's words, not the globals.
    bios_mouse.x = 151, bios_mouse.y = 77, bios_mouse.buttons = 1;
    d.call(P::Rid::mouse_get_state, {STATE, STATE + 2, STATE + 4});
    EXPECT_EQ((std::vector<uint16_t>{d.m.ds_word(STATE), d.m.ds_word(STATE + 2), d.m.ds_word(STATE + 4)}),
              (std::vector<uint16_t>{1, 75, 77}));
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_x), 60u);
    EXPECT_EQ(d.m.ds_word(P::ds::mouse_y), 40u);
}

// The driver routines read in their steps' order: a store's record word
// (b, c, d) before the shift word (s) and the caller's pointer (0, 1, 2);
// a range's or ratio's argument words (0 to 3) first to last, the shift
// before them; the position's x and y once each, the shift after x.
TYPED_TEST(UiMouse, TheDriverRoutinesReadInTheirStepsOrder) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> args;
        const char* order;
        bool after_driver;  // only the reads after the driver's call
    };
    const Case cases[] = {
        {P::Rid::mouse_get_state, {STATE, STATE + 2, STATE + 4}, "b0cs1d2", true},
        {P::Rid::mouse_read, {}, "bcsd", true},
        {P::Rid::mouse_set_ratio, {8, 16}, "01", false},
        {P::Rid::mouse_set_x_range, {10, 300}, "s01", false},
        {P::Rid::mouse_set_y_range, {5, 150}, "01", false},
        {P::Rid::ui_mouse_set_range, {1, 2, 100, 90}, "s0213", false},
        {P::Rid::mouse_set_position, {60, 40}, "0s1", false},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ReadLog log;
        m.fake(P::Rid::rtl_int86).action = [&log, &c] {
            if (c.after_driver) log.clear();
        };
        const uint16_t args = uint16_t(TOP - 2 * c.args.size());
        CallResult r = c.args.empty()       ? m.call(c.id)
                       : c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                       : c.args.size() == 3 ? m.call(c.id, {c.args[0], c.args[1], c.args[2]})
                                            : m.call(c.id, {c.args[0], c.args[1], c.args[2], c.args[3]});
        ASSERT_TRUE(r.returned);
        const uint16_t rec = P::ds::mouse_regs;
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{rec + 2, 'b'}, {rec + 4, 'c'}, {rec + 6, 'd'}, {P::ds::mouse_x_shift, 's'},
                                {args, '0'}, {args + 2, '1'}, {args + 4, '2'}, {args + 6, '3'}}),
                  c.order)
            << c.order;
    }
}

// Each routine that shifts x loads its count with MOV CL,[shift]: one byte
// read of the shift word's low byte, its high byte never read.
TYPED_TEST(UiMouse, TheShiftCountIsReadAsAByte) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> args;
    };
    const Case cases[] = {
        {P::Rid::mouse_get_state, {STATE, STATE + 2, STATE + 4}},
        {P::Rid::mouse_read, {}},
        {P::Rid::mouse_set_x_range, {10, 300}},
        {P::Rid::ui_mouse_set_range, {1, 2, 100, 90}},
        {P::Rid::mouse_set_position, {60, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        Driver<P> d;
        d.call(P::Rid::mouse_reset, {320, 200});
        const uint32_t shift = RoutineMachine::lin(P::dgroup, P::ds::mouse_x_shift);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            CallResult r = c.args.empty()       ? d.m.call(c.id)
                           : c.args.size() == 2 ? d.m.call(c.id, {c.args[0], c.args[1]})
                           : c.args.size() == 3 ? d.m.call(c.id, {c.args[0], c.args[1], c.args[2]})
                                                : d.m.call(c.id, {c.args[0], c.args[1], c.args[2], c.args[3]});
            ASSERT_TRUE(r.returned);
            seen = log.within(shift, shift + 2);
        }
        EXPECT_EQ(seen, (std::vector<ReadSeen>{{shift, 1}}));
    }
}

// Each driver call stores the function number into the register record
// first, then CX and DX: when the AX word is written, the record's CX and
// DX still hold what the test left there.
std::vector<std::pair<uint16_t, uint16_t>> cx_dx_at_ax;
uint32_t record_at;

TYPED_TEST(UiMouse, TheFunctionNumberIsStoredBeforeCxAndDx) {
    using P = TypeParam;
    constexpr uint16_t CX_LEFT = 0xC1C1, DX_LEFT = 0xD1D1;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> args;
        const char* name;
    };
    const Case cases[] = {
        {P::Rid::mouse_set_x_range, {10, 300}, "x range"},
        {P::Rid::mouse_set_y_range, {5, 150}, "y range"},
        {P::Rid::ui_mouse_set_range, {1, 2, 100, 90}, "both ranges"},
        {P::Rid::mouse_set_ratio, {8, 16}, "ratio"},
        {P::Rid::mouse_set_position, {60, 40}, "position"},
    };
    for (const Case& c : cases) {
        Driver<P> d;
        d.call(P::Rid::mouse_reset, {320, 200});
        d.m.set_ds_word(uint16_t(P::ds::mouse_regs + 4), CX_LEFT);
        d.m.set_ds_word(uint16_t(P::ds::mouse_regs + 6), DX_LEFT);
        record_at = RoutineMachine::lin(P::dgroup, P::ds::mouse_regs);
        cx_dx_at_ax.clear();
        {
            WriteWatch w(record_at, [](uint32_t, uint16_t) {
                auto word = [](uint32_t at) { return uint16_t(cpu_memory[at] | cpu_memory[at + 1] << 8); };
                cx_dx_at_ax.emplace_back(word(record_at + 4), word(record_at + 6));
            });
            CallResult r = c.args.size() == 2 ? d.m.call(c.id, {c.args[0], c.args[1]})
                                              : d.m.call(c.id, {c.args[0], c.args[1], c.args[2], c.args[3]});
            ASSERT_TRUE(r.returned) << c.name;
        }
        ASSERT_FALSE(cx_dx_at_ax.empty()) << c.name;
        EXPECT_EQ(cx_dx_at_ax[0], (std::pair{CX_LEFT, DX_LEFT})) << c.name;
    }
}

// The shifts take the low five bits of the shift word as their count, as
// the processor masks a shift count: 32 shifts by nothing, 33 by one.
TYPED_TEST(UiMouse, TheShiftCountIsTheShiftWordsLowFiveBits) {
    using P = TypeParam;
    struct Case {
        uint16_t word;
        int x_min, x_max, read_x;
    };
    const Case cases[] = {
        {0x0001, 20, 600, 75}, {0x0020, 10, 300, 151}, {0x0121, 20, 600, 75}, {0x0010, 0, 0, 0}, {0x003F, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Driver<P> d;
        d.call(P::Rid::mouse_reset, {640, 200});
        d.m.set_ds_word(P::ds::mouse_x_shift, c.word);
        d.call(P::Rid::mouse_set_x_range, {10, 300});
        EXPECT_EQ(bios_mouse.x_min, c.x_min) << c.word;
        EXPECT_EQ(bios_mouse.x_max, c.x_max) << c.word;
        bios_mouse.x = 151;
        d.call(P::Rid::mouse_read);
        EXPECT_EQ(d.m.ds_word(P::ds::mouse_x), uint16_t(c.read_x)) << c.word;
    }
}

// A live pointer: driver reset, save-under context at 2000:0000 whose
// bitmap is 5000:0010, image and mask shapes, the drawing routines logged.
template <class P>
struct Pointer {
    Driver<P> d;
    CallLog log;
    Pointer() {
        d.call(P::Rid::mouse_reset, {320, 200});
        d.m.set_ds_word(P::ds::pixel_scale_x, 2);
        set_far(d.m, P::ds::mouse_save_under, Far{0x0000, 0x2000});
        d.m.poke_word(0x2000, 0, 0x0010), d.m.poke_word(0x2000, 2, 0x5000);
        set_far(d.m, P::ds::mouse_image, Far{0x0100, 0x6000});
        set_far(d.m, P::ds::mouse_mask, Far{0x0200, 0x6000});
        d.m.set_ds_word(P::ds::mouse_present, 1), d.m.set_ds_word(P::ds::mouse_mode, 1);
        d.m.set_ds_word(P::ds::mouse_hide_count, 1);
        watch_as(d.m, log, P::Rid::gfx_draw_bitmap, "gfx_draw_bitmap", "f");
        watch_as(d.m, log, P::Rid::gfx_draw_bitmap_variant_a, "gfx_draw_bitmap_variant_a", "fnn");
        watch_as(d.m, log, P::Rid::gfx_and_bitmap_clipped_at, "gfx_and_bitmap_clipped_at", "fnn");
        watch_as(d.m, log, P::Rid::gfx_or_bitmap_clipped_at, "gfx_or_bitmap_clipped_at", "fnn");
    }
    int16_t count() const { return int16_t(d.m.ds_word(P::ds::mouse_hide_count)); }
};

TYPED_TEST(UiMouse, HideAndShowNest) {
    using P = TypeParam;
    Pointer<P> p;
    bios_mouse.x = 75, bios_mouse.y = 30;  // screen x 37, drawn from the even column 36
    p.d.call(P::Rid::ui_mouse_show);
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.log.lines, (V{"gfx_draw_bitmap_variant_a(5000:0010,36,30)", "gfx_and_bitmap_clipped_at(6000:0200,37,30)",
                              "gfx_or_bitmap_clipped_at(6000:0100,37,30)"}));
    EXPECT_EQ(p.d.m.ds_word(P::ds::mouse_drawn_x), 37u);
    EXPECT_EQ(p.d.m.ds_word(P::ds::mouse_drawn_y), 30u);

    p.log.lines.clear();
    p.d.call(P::Rid::ui_mouse_hide);
    p.d.call(P::Rid::ui_mouse_hide);
    EXPECT_EQ(p.count(), 2);
    EXPECT_EQ(p.log.lines, (V{"gfx_draw_bitmap(5000:0010)"}));  // pixels put back once

    p.log.lines.clear();
    p.d.call(P::Rid::ui_mouse_show);
    EXPECT_EQ(p.count(), 1);
    EXPECT_TRUE(p.log.lines.empty());  // still hidden
    p.d.call(P::Rid::ui_mouse_show);
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.log.names(), (V{"gfx_draw_bitmap_variant_a", "gfx_and_bitmap_clipped_at", "gfx_or_bitmap_clipped_at"}));

    p.log.lines.clear();
    p.d.call(P::Rid::ui_mouse_show);  // unpaired: the count goes below 0 and nothing is drawn
    EXPECT_EQ(p.count(), -1);
    EXPECT_TRUE(p.log.lines.empty());
}

// The pointer's words as its steps read them: the show rounds x (x read
// twice), pushes y, loads the save-under context with LES and pushes its
// bitmap segment word first; each clipped bitmap's call pushes y, x and the
// bitmap's segment and offset words; x and y are copied last. The hide
// loads the context the same way.
TYPED_TEST(UiMouse, ShowAndHideReadThePointersWordsInTheirStepsOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    const uint32_t x = at(P::ds::mouse_x), y = at(P::ds::mouse_y), su = at(P::ds::mouse_save_under),
                   mask = at(P::ds::mouse_mask), image = at(P::ds::mouse_image), ctx = 0x2000 * 16;
    struct Case {
        Rid id;
        uint16_t hidden;
        std::vector<uint32_t> reads;
    };
    const Case cases[] = {
        {Rid::ui_mouse_show, 1,
         {x, x, y, su, su + 2, ctx + 2, ctx, y, x, mask + 2, mask, y, x, image + 2, image, x, y}},
        {Rid::ui_mouse_hide, 0, {su, su + 2, ctx + 2, ctx}},
    };
    const std::vector<uint32_t> watched = {x, y, su, su + 2, mask, mask + 2, image, image + 2, ctx, ctx + 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        Pointer<P> p;
        p.d.m.fake(Rid::mouse_read);
        p.d.m.set_ds_word(P::ds::mouse_x, 37), p.d.m.set_ds_word(P::ds::mouse_y, 30);
        p.d.m.set_ds_word(P::ds::mouse_hide_count, c.hidden);
        std::vector<uint32_t> seen;
        {
            ReadLog log;
            ASSERT_TRUE(p.d.m.call(c.id).returned);
            for (const ReadSeen& r : log.all())
                if (std::find(watched.begin(), watched.end(), r.linear) != watched.end()) seen.push_back(r.linear);
        }
        EXPECT_EQ(seen, c.reads);
    }
}

// The x rounding's signed division stops the run at its own instruction
// when the scale word is 0 or the quotient leaves 16 bits.
TYPED_TEST(UiMouse, ShowStopsWithTheDivideErrorOfTheRounding) {
    using P = TypeParam;
    // The program's place of the division, else the routine's entry.
    uint16_t at = P::addr[size_t(P::Rid::ui_mouse_show)].off;
    if constexpr (requires { P::cs::ui_points; }) at = P::cs::ui_points.pointer_rounding;
    char want[48];
    std::snprintf(want, sizeof want, "rekode: divide error at %04X:%04X\n",
                  GameMachine<P>::far_to(P::Rid::ui_mouse_show).seg, at);
    for (auto [scale, driver_x] : {std::pair<uint16_t, int16_t>{0, 75}, {0xFFFF, -32768}}) {
        Pointer<P> p;
        p.d.m.set_ds_word(P::ds::pixel_scale_x, scale);
        p.d.m.set_ds_word(P::ds::mouse_x_shift, 0);
        bios_mouse.x = driver_x, bios_mouse.y = 30;
        bios_mouse.x_min = -32768;
        testing::internal::CaptureStderr();
        CallResult r = p.d.m.call(P::Rid::ui_mouse_show);
        EXPECT_TRUE(r.stopped) << scale;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want) << scale;
        EXPECT_TRUE(p.log.lines.empty()) << scale;
    }
}

TYPED_TEST(UiMouse, HideAndShowAreInertWithoutPointerModeOrSaveUnder) {
    using P = TypeParam;
    for (auto [mode, present] : {std::pair{0, 1}, {1, 0}, {2, 1}}) {
        Pointer<P> p;
        p.d.m.set_ds_word(P::ds::mouse_mode, uint16_t(mode));
        p.d.m.set_ds_word(P::ds::mouse_present, uint16_t(present));
        p.d.call(P::Rid::ui_mouse_show);
        p.d.call(P::Rid::ui_mouse_hide);
        p.d.call(P::Rid::ui_mouse_hide);
        EXPECT_EQ(p.count(), 1) << mode << present;
        EXPECT_TRUE(p.log.lines.empty()) << mode << present;
    }
}

TYPED_TEST(UiMouse, MovedRedrawsOnlyInPointerMode) {
    using P = TypeParam;
    struct Case {
        uint16_t present, mode;
        int16_t driver_x;
        uint16_t want;
        size_t draws;
        int polls;
    };
    // Drawn at (40, 30); driver x 80 reads as 40. Only the way out of an
    // unmoved read passes a poll point.
    const Case cases[] = {
        {1, 1, 80, 0, 0, 1},  // not moved
        {1, 1, 82, 1, 4, 0},  // moved: restored, saved, masked, ORed
        {1, 0, 82, 1, 0, 0},  // moved while the keyboard has the focus: nothing drawn
        {0, 1, 82, 0, 0, 0},  // no mouse: not even read
    };
    for (const Case& c : cases) {
        Pointer<P> p;
        p.d.m.set_ds_word(P::ds::mouse_hide_count, 0);
        p.d.m.set_ds_word(P::ds::mouse_present, c.present), p.d.m.set_ds_word(P::ds::mouse_mode, c.mode);
        p.d.m.set_ds_word(P::ds::mouse_drawn_x, 40), p.d.m.set_ds_word(P::ds::mouse_drawn_y, 30);
        bios_mouse.x = c.driver_x, bios_mouse.y = 30;
        p.d.m.ints.clear();
        cpu_countdown = 100000;
        EXPECT_EQ(p.d.call(P::Rid::ui_mouse_moved), c.want) << c.driver_x << " mode " << c.mode;
        EXPECT_EQ(100000 - cpu_countdown, c.polls) << c.driver_x << " mode " << c.mode;
        EXPECT_EQ(p.log.lines.size(), c.draws) << c.driver_x << " mode " << c.mode;
        EXPECT_EQ(p.d.m.ints.empty(), c.present == 0);
        EXPECT_EQ(p.count(), 0);
    }
}

// The hide (45 bytes and the pad) and the move test (52) fill their rooms,
// so each call returns where their bytes put it: the call pushes that
// offset and the run after it reports there, as do the RETFs and the runs
// jumps land on. Offsets from each entry.
TYPED_TEST(UiMouse, HideAndMoveTestReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        Rid id;
        uint16_t present, mode, count, x;  // the pointer drawn at x 0
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {"hidden now", Rid::ui_mouse_hide, 1, 1, 0, 0, {0x29}, {0, 0, 0, 0, 0x29, 0x2C}},
        {"hidden again", Rid::ui_mouse_hide, 1, 1, 1, 0, {}, {0, 0, 0, 0x2C}},
        {"hide, keyboard", Rid::ui_mouse_hide, 1, 0, 0, 0, {}, {0, 0x2C}},
        {"moved, redrawn", Rid::ui_mouse_moved, 1, 1, 0, 5, {0x0B, 0x28, 0x2C}, {0, 0, 0x0B, 0x1D, 0, 0x28, 0x2C, 0x33}},
        {"moved, keyboard", Rid::ui_mouse_moved, 1, 0, 0, 5, {0x0B}, {0, 0, 0x0B, 0x1D, 0x2C, 0x33}},
        {"not moved", Rid::ui_mouse_moved, 1, 1, 0, 0, {0x0B}, {0, 0, 0x0B, 0x31}},
        {"no mouse", Rid::ui_mouse_moved, 0, 1, 0, 5, {}, {0, 0x31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        m.set_ds_word(P::ds::mouse_present, c.present), m.set_ds_word(P::ds::mouse_mode, c.mode);
        m.set_ds_word(P::ds::mouse_hide_count, c.count);
        m.set_ds_word(P::ds::mouse_x, c.x), m.set_ds_word(P::ds::mouse_drawn_x, 0);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::gfx_draw_bitmap, Rid::mouse_read, Rid::ui_mouse_hide, Rid::ui_mouse_show})
            if (id != c.id) m.fake(id).action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.id).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x34);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The move test builds no frame: its read finds the test's return just
// above its own, and BP as the caller left it.
TYPED_TEST(UiMouse, TheMoveTestBuildsNoFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::mouse_present, 1);
    uint16_t sp = 0, bp = 0;
    m.fake(P::Rid::mouse_read).action = [&sp, &bp] { sp = cpu_regs.SP, bp = cpu_regs.BP; };
    cpu_regs.BP = 0x1234;
    ASSERT_TRUE(m.call(P::Rid::ui_mouse_moved).returned);
    EXPECT_EQ(sp, uint16_t(GameMachine<P>::STACK_TOP - 4 - 4));  // the test's return, the read's
    EXPECT_EQ(bp, 0x1234);
}

// A moved pointer redrawn: the hide's call and the show's are each charged.
TYPED_TEST(UiMouse, TheRedrawsTwoCallsAreEachCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    for (auto id : {P::Rid::mouse_read, P::Rid::ui_mouse_hide, P::Rid::ui_mouse_show}) m.fake(id);
    m.set_ds_word(P::ds::mouse_present, 1), m.set_ds_word(P::ds::mouse_mode, 1);
    m.set_ds_word(P::ds::mouse_x, 5), m.set_ds_word(P::ds::mouse_drawn_x, 0);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    CallResult r = m.call(P::Rid::ui_mouse_moved);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(clock.calls(), 3u);
    clock.expect_every_stretch_charged(start);
    // The read, the hiding and the showing are of the pointer's own segment:
    // each is PUSH CS and a near CALL; MOV AX,1, the JMP and RETF after.
    EXPECT_EQ(call_clock::stretches(start), (std::vector<uint64_t>{4, 10, 2, 3}));
}

// The move test's other ways out, over its 52 bytes: no mouse (CMP, JZ)
// and an unmoved pointer (the read's PUSH CS and CALL, both compares and
// jumps), each then XOR AX,AX and RETF.
TYPED_TEST(UiMouse, TheMoveTestsWaysOutAreCharged) {
    using P = TypeParam;
    struct Case {
        uint16_t present;
        std::vector<uint64_t> charged;
    };
    const Case cases[] = {{0, {2 + 2}}, {1, {4, 6 + 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(P::Rid::mouse_read);
        m.set_ds_word(P::ds::mouse_present, c.present), m.set_ds_word(P::ds::mouse_mode, 1);
        m.set_ds_word(P::ds::mouse_x, 5), m.set_ds_word(P::ds::mouse_drawn_x, 5);
        m.set_ds_word(P::ds::mouse_y, 7), m.set_ds_word(P::ds::mouse_drawn_y, 7);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::ui_mouse_moved);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(call_clock::stretches(start), c.charged);
    }
}

// The driver routines' straight runs, each call to rtl_int86 with its
// pushes, CALL and ADD SP included, and each frame and way out: the
// instructions charged between the calls, and their sum against the
// bytes from the routine's entry to the next one.
TYPED_TEST(UiMouse, EachDriverRoutinesRunsAreChargedWhole) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        R id;
        std::vector<uint16_t> args;
        uint16_t status;               // AX out of the driver
        std::vector<uint64_t> charged;  // per run: entry..call, call..call, ..return
        uint16_t bytes;                 // entry to the next entry
    };
    const std::vector<Case> cases = {
        {R::mouse_set_ratio, {16, 16}, 0, {13, 3}, 0x0170 - 0x0148},
        {R::mouse_reset, {320, 200}, 0xFFFF, {10, 8, 23, 6, 6}, 0x01FA - 0x0170},
        {R::mouse_reset, {320, 200}, 0, {10, 8, 11}, 0x01FA - 0x0170},
        {R::ui_mouse_set_range, {0, 0, 319, 199}, 0, {16, 12, 3}, 0x024E - 0x01FA},
        {R::mouse_read, {}, 0, {9, 12}, 0x02CA - 0x024E},
        {R::mouse_set_position, {60, 40}, 0, {17, 3}, 0x02FE - 0x02CA},
        {R::mouse_get_state, {STATE, STATE + 2, STATE + 4}, 0, {9, 14}, 0x0338 - 0x02FE},
        {R::mouse_set_x_range, {10, 300}, 0, {16, 3}, 0x0368 - 0x0338},
        {R::mouse_set_y_range, {5, 150}, 0, {13, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << P::addr[size_t(c.id)].name << " status " << c.status);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        const uint16_t status = c.status;
        m.fake(R::rtl_int86).action = [&m, status] { m.set_ds_word(P::ds::mouse_regs, status); };
        if (c.id == R::mouse_reset) m.fake(R::ui_mouse_set_range), m.fake(R::mouse_set_ratio);
        call_clock::CallClock<P> clock(before);
        const std::vector<uint16_t>& a = c.args;
        const uint64_t start = cpu_cycles;
        CallResult r = a.empty()       ? m.call(c.id)
                       : a.size() == 2 ? m.call(c.id, {a[0], a[1]})
                       : a.size() == 3 ? m.call(c.id, {a[0], a[1], a[2]})
                                       : m.call(c.id, {a[0], a[1], a[2], a[3]});
        ASSERT_TRUE(r.returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        EXPECT_EQ(runs, c.charged);
        if (c.bytes != 0 && c.charged.size() == runs.size()) {
            uint64_t total = 0;
            for (uint64_t n : runs) total += n;
            if (status != 0 || c.id != R::mouse_reset) {
                EXPECT_GE(total * 6, c.bytes) << "more bytes than instructions can hold";
                EXPECT_LE(total, c.bytes);
            }
        }
    }
}

// The position's 52 bytes hold x's load, its store, the shift and the
// driver's CX before y's load: both words reach the driver's record from
// the load that stored them, so CX is already the shifted x when y lands.
TYPED_TEST(UiMouse, PositionStoresTheShiftedXBeforeY) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::rtl_int86);
    m.set_ds_word(P::ds::mouse_x_shift, 1);
    constexpr uint16_t CX = P::ds::mouse_regs + 4;
    m.set_ds_word(CX, 0xAAAA);
    const std::vector<uint16_t> seen =
        words_seen_at_writes(GameMachine<P>::lin(P::dgroup, P::ds::mouse_y), GameMachine<P>::lin(P::dgroup, CX),
                             [&] { ASSERT_TRUE(m.call(P::Rid::mouse_set_position, {60, 40}).returned); });
    EXPECT_EQ(seen, std::vector<uint16_t>{120});
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::mouse_regs + 6)), 40u);
}

// The hide builds no frame (its charges are in the table below): nothing
// is written below the return address but the call's own words.
TYPED_TEST(UiMouse, HideLeavesTheStackBelowItsReturnAlone) {
    using P = TypeParam;
    constexpr uint16_t CTX = STATE + 0x40, MARK = 0x5A5A, BELOW = GameMachine<P>::STACK_TOP - 6;
    struct Case {
        uint16_t mode, count;
        bool draws;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1, 1, false}, Case{1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " count " << c.count);
        GameMachine<P> m;
        uint16_t sp_in_draw = 0;
        m.fake(P::Rid::gfx_draw_bitmap).action = [&sp_in_draw] { sp_in_draw = cpu_regs.SP; };
        m.set_ds_word(P::ds::mouse_mode, c.mode), m.set_ds_word(P::ds::mouse_present, 1);
        m.set_ds_word(P::ds::mouse_hide_count, c.count);
        set_far(m, P::ds::mouse_save_under, Far{CTX, P::dgroup});
        set_far(m, CTX, Far{0x0010, 0x5000});
        m.set_ds_word(BELOW, MARK);
        ASSERT_TRUE(m.call(P::Rid::ui_mouse_hide).returned);
        if (c.draws) {
            EXPECT_EQ(sp_in_draw, uint16_t(GameMachine<P>::STACK_TOP - 4 - 4 - 4));  // return, two words, return
        } else {
            EXPECT_EQ(m.ds_word(BELOW), MARK);
        }
    }
}

// The start-up's runs over its 80 bytes, with no frame: the reset's call,
// the status's test with the save-under's pushes, and each arm's stores
// with the way out.
TYPED_TEST(UiMouse, InitChargesEachRunAndBothArms) {
    using P = TypeParam;
    struct Case {
        uint16_t status;
        std::vector<uint64_t> charged;  // entry..reset, ..buffer (or return), ..return
    };
    const std::vector<Case> cases = {{0xFFFF, {6, 3 + 9, 7 + 1}}, {0, {6, 3 + 1 + 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        const uint16_t status = c.status;
        uint16_t sp_in_reset = 0;
        m.fake(P::Rid::mouse_reset).action = [status, &sp_in_reset] {
            cpu_regs.AX = status;
            sp_in_reset = cpu_regs.SP;
        };
        m.fake(P::Rid::surf_create_buffer);
        set_far(m, P::ds::mouse_image, Far{STATE, P::dgroup});
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::mouse_init).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const uint64_t total = std::accumulate(runs.begin(), runs.end(), uint64_t(0));
        EXPECT_EQ(runs, c.charged);
        EXPECT_LE(total, 0x005Cu - 0x000Cu);
        // No frame: the reset's two words and its return lie right under ours.
        EXPECT_EQ(sp_in_reset, uint16_t(GameMachine<P>::STACK_TOP - 4 - 4 - 4));
    }
}

// Hiding and showing over their 46 and 138 bytes: the frame, the two
// tests (a mode other than 1 leaves after its own CMP and JNZ, the present
// word untested), the count, each drawing call with its pushes, CALL and
// ADD SP (each far pointer two pushed words, the save-under's through LES
// BX), the drawn place's two stores through AX, and the way out (the
// pointer's read, of this segment, by PUSH CS and a near CALL).
TYPED_TEST(UiMouse, HideAndShowChargeTheirFramesCallsAndWaysOut) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        R id;
        uint16_t mode, present, count;
        std::vector<uint64_t> charged;  // entry..first call .. return
        uint16_t bytes;
    };
    const std::vector<Case> cases = {
        {R::ui_mouse_hide, 1, 1, 0, {4 + 3 + 4, 1 + 1}, 0x008A - 0x005C},
        {R::ui_mouse_hide, 1, 1, 1, {4 + 3 + 1}, 0},
        {R::ui_mouse_hide, 0, 1, 0, {2 + 1}, 0},
        {R::ui_mouse_hide, 1, 0, 0, {4 + 1}, 0},
        {R::ui_mouse_show, 1, 1, 1, {2 + 4 + 3 + 1, 6 + 5, 6, 6, 5 + 2}, 0x0114 - 0x008A},
        {R::ui_mouse_show, 0, 1, 1, {2 + 2 + 2}, 0},
        {R::ui_mouse_show, 1, 0, 1, {2 + 4 + 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << P::addr[size_t(c.id)].name << " mode " << c.mode << " present " << c.present
                                        << " count " << c.count);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        for (auto id : {R::mouse_read, R::gfx_draw_bitmap, R::gfx_draw_bitmap_variant_a, R::gfx_and_bitmap_clipped_at,
                        R::gfx_or_bitmap_clipped_at})
            m.fake(id);
        m.set_ds_word(P::ds::mouse_present, c.present), m.set_ds_word(P::ds::mouse_mode, c.mode);
        m.set_ds_word(P::ds::mouse_hide_count, c.count);
        m.set_ds_word(P::ds::pixel_scale_x, 1);
        set_far(m, P::ds::mouse_save_under, Far{STATE, P::dgroup});
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const uint64_t total = std::accumulate(runs.begin(), runs.end(), uint64_t(0));
        EXPECT_EQ(runs, c.charged);
        if (c.bytes != 0) {
            EXPECT_GE(total * 4, c.bytes) << "the whole way through, under a quarter of the bytes";
        }
    }
}

}  // namespace
