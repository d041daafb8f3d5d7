// The menus' text helpers: right alignment, the cleared rest of a field,
// texts cut until they fit, the text copies and the caption box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using V = std::vector<std::string>;
constexpr uint16_t DS = Vga::dgroup;

// Text widths of 6 pixels a character (or as set), measured on the text in
// memory.
struct Texts {
    M m;
    CallLog log;
    int per_char = 6, extra = 0;
    std::vector<std::string> drawn;  // the text each drawing call saw
    // The actions set up here capture this, so a Texts must stay at the address where it was
    // built.
    Texts() {
        Fake& width = m.fake(Vga::Rid::surf_text_width);
        width.action = [this, &width] {
            cpu_regs.AX = uint16_t(per_char * int(ds_text(m, width.calls.back().args[0]).size()) + extra);
        };
        auto keep = [this](Vga::Rid id) {
            Fake& f = watch(m, log, id, "wnn");
            // This replaces the action that watch set, so it has to log the call itself. The text
            // is read during the call because a cut copy need not outlive the routine that made
            // it.
            f.action = [this, &f, id] {
                log_call(log, Vga::addr[size_t(id)].name, "wnn", f.calls.back().args);
                drawn.push_back(ds_text(m, f.calls.back().args[0]));
            };
        };
        keep(Vga::Rid::gfx_draw_text);
        keep(Vga::Rid::gfx_draw_text_alt);
        keep(Vga::Rid::game_print_outlined);
        watch(m, log, Vga::Rid::gfx_fill_rect, "nnnnn");
        watch(m, log, Vga::Rid::mod_draw_frame, "nnnnn");
        watch(m, log, Vga::Rid::gfx_set_text_colors, "nn");
        watch(m, log, Vga::Rid::surf_select_text_state, "f");
    }
    void run(Vga::Rid id, std::initializer_list<FixtureArg> args) {
        // Cleared first, so a test that calls twice sees only the later call's lines. A failed
        // ASSERT leaves just this function; the calling test goes on.
        log.lines.clear(), drawn.clear();
        ASSERT_TRUE(m.call(id, args).returned);
    }
};

TEST(UiText, RightAlignedTextsEndAtX) {
    Texts t;
    t.m.poke_text(DS, 0x3000, "ROUND");  // 30 pixels
    t.run(Vga::Rid::ui_print_right_aligned, {0x3000, 200, 50});
    EXPECT_EQ(t.log.lines, (V{"game_print_outlined(3000,170,50)"}));
    // 20 - 30 is -10, logged as the unsigned word 65526.
    t.run(Vga::Rid::ui_draw_text_right_aligned, {0x3000, 20, 9});
    EXPECT_EQ(t.log.lines, (V{"gfx_draw_text(3000,65526,9)"}));  // x may go below 0
}

// The fill starts where the text ends, 100 + 24 = 124, and takes what is left of the field: 60 -
// 24 = 36 pixels. At 24 nothing is left, so no fill is expected. The field of -5 leaves -29, so
// the test for a rest has to be signed: as an unsigned word it would be 65507 pixels.
TEST(UiText, FieldClearsOnlyWhatTheTextLeaves) {
    struct Case {
        int16_t field;
        V want;
    };
    // "ABCD" is 24 pixels wide at x 100, y 40, colour 7.
    const Case cases[] = {
        {60, {"gfx_draw_text_alt(3000,100,40)", "gfx_fill_rect(124,40,36,8,7)"}},
        {25, {"gfx_draw_text_alt(3000,100,40)", "gfx_fill_rect(124,40,1,8,7)"}},
        {24, {"gfx_draw_text_alt(3000,100,40)"}},
        {0, {"gfx_draw_text_alt(3000,100,40)"}},
        {-5, {"gfx_draw_text_alt(3000,100,40)"}},
    };
    for (const Case& c : cases) {
        Texts t;
        t.m.poke_text(DS, 0x3000, "ABCD");
        t.run(Vga::Rid::ui_draw_text_in_field, {0x3000, 100, 40, c.field, 7});
        EXPECT_EQ(t.log.lines, c.want) << "field " << c.field;
    }
}

// With 294 allowed, 49 characters of 6 pixels would just fit, but the alternative's first cut goes
// straight to 39. Thirty characters are already below 49, so there the first cut shortens nothing
// and single steps lead down to 10: 11 take 66 and miss 65. With -3 even the empty text is too
// wide, so the cutting has to stop at length 0 as well.
TEST(UiText, FittingCutsFromTheEndStartingAtTheLimit) {
    struct Case {
        Vga::Rid id;
        std::string text;
        int16_t max;
        std::string want;
    };
    const std::string fifty(50, 'x'), thirty(30, 'y');
    const Case cases[] = {
        // Too wide: the first cut leaves the limit less one (39 or 49), then
        // one character at a time until it fits.
        {Vga::Rid::ui_draw_text_fitted_alt, fifty, 294, std::string(39, 'x')},
        {Vga::Rid::ui_draw_text_fitted, fifty, 294, std::string(49, 'x')},
        {Vga::Rid::ui_draw_text_fitted_alt, fifty, 60, std::string(10, 'x')},
        {Vga::Rid::ui_draw_text_fitted, thirty, 65, std::string(10, 'y')},
        // Fits: drawn whole, beyond the alternative's limit too.
        {Vga::Rid::ui_draw_text_fitted_alt, fifty, 300, fifty},
        {Vga::Rid::ui_draw_text_fitted, "HI", 12, "HI"},
        // Nothing fits: cut to the empty text.
        {Vga::Rid::ui_draw_text_fitted, "HELLO", 0, ""},
        {Vga::Rid::ui_draw_text_fitted_alt, "HELLO", -3, ""},
        {Vga::Rid::ui_draw_text_fitted, "", 10, ""},
    };
    for (const Case& c : cases) {
        Texts t;
        t.m.poke_text(DS, 0x3000, c.text.c_str());
        t.run(c.id, {0x3000, 11, 22, c.max});
        ASSERT_EQ(t.drawn.size(), 1u);
        EXPECT_EQ(t.drawn[0], c.want) << Vga::addr[size_t(c.id)].name << " " << c.text.size() << " max " << c.max;
        // Compared from the first comma on, since the text's address may be that of a cut copy.
        EXPECT_EQ(t.log.lines[0].substr(t.log.lines[0].find(',')), ",11,22)");
        EXPECT_EQ(ds_text(t.m, 0x3000), c.text);  // the caller's text is untouched
    }
}

TEST(UiText, CopiesTakeTheTerminatorAndNothingAfterIt) {
    for (std::string text : {"", "JOE 12"}) {
        M m;
        m.poke_text(0x6000, 0x0010, text.c_str());
        // A Z right behind the terminator: for JOE 12 the terminator lies at 0016 and the Z at
        // 0017.
        m.poke(0x6000, uint16_t(0x0011 + text.size()), {'Z'});
        // Fills one byte more than text and terminator need, so an EE must survive at size + 1.
        for (uint16_t i = 0; i <= text.size() + 1; i++) m.poke(DS, uint16_t(0x3000 + i), {0xEE});
        ASSERT_TRUE(m.call(Vga::Rid::ui_decode_record_text, {0x3000, Far{0x0010, 0x6000}}).returned);
        EXPECT_EQ(ds_text(m, 0x3000), text);
        EXPECT_EQ(m.byte(DS, uint16_t(0x3000 + text.size() + 1)), 0xEE);
        EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(DS, 0x3000), uint32_t(text.size() + 1)}}));

        m.poke_text(DS, 0x3100, text.c_str());
        m.poke(0x7000, 0x0000, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55});
        ASSERT_TRUE(m.call(Vga::Rid::ui_copy_text_to_far, {Far{0x0000, 0x7000}, 0x3100}).returned);
        EXPECT_EQ(m.text(0x7000, 0), text);
        EXPECT_EQ(m.byte(0x7000, uint16_t(text.size() + 1)), 0x55);
    }
}

TEST(UiText, CaptionBoxIsCentredOnTheFootRows) {
    // The text is 20 x 5 = 100 pixels, so x is (320 - 100) / 2 = 110. The box is 2 wider than the
    // text, which sits 2 in from its corner. The frame takes inclusive corners: 110 + 102 - 1 =
    // 211 and 170 + 12 - 1 = 181.
    Texts t;
    t.per_char = 5;
    t.m.poke_text(DS, 0x0FAE, std::string(20, 'C').c_str());  // 100 pixels
    t.m.set_ds_word(0xC80A, 0x0000), t.m.set_ds_word(0xC80C, 0x4100);
    t.m.set_ds_word(0x92F2, 0x0000), t.m.set_ds_word(0x92F4, 0x4200);
    t.m.set_ds_word(0x676A, 14), t.m.set_ds_word(0x676C, 9);
    t.run(Vga::Rid::ui_draw_caption_box, {});
    EXPECT_EQ(t.log.lines, (V{"surf_select_text_state(4100:0000)", "gfx_fill_rect(110,170,102,12,0)",
                              "mod_draw_frame(110,170,211,181,9)", "gfx_set_text_colors(14,0)",
                              "gfx_draw_text(0FAE,112,172)", "surf_select_text_state(4200:0000)"}));

    // 323 pixels: (320 - 323) / 2 rounds toward zero, to -1.
    t.per_char = 1, t.extra = 322;
    t.m.poke_text(DS, 0x0FAE, "W");
    t.run(Vga::Rid::ui_draw_caption_box, {});
    // -1 is logged as 65535. An arithmetic shift in place of the division would round to -2 and
    // give 65534.
    EXPECT_EQ(t.log.lines[1], "gfx_fill_rect(65535,170,325,12,0)");
}

}  // namespace
