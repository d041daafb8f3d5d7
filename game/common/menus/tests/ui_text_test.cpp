// The menus' text helpers: right alignment, the cleared rest of a field,
// texts cut until they fit, the text copies and the caption box.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/common/tests/pack_arena.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiText, Vga, Ega, Cga, Tandy);

using V = std::vector<std::string>;
constexpr uint16_t TEXT = 0x3000, OTHER = 0x3100;  // the test's own places

// Text widths of 6 pixels a character (or as set), measured on the text in
// memory.
template <class P>
struct Texts {
    GameMachine<P> m;
    CallLog log;
    int per_char = 6, extra = 0;
    std::vector<std::string> drawn;  // the text each drawing call saw
    std::vector<uint16_t> drawn_from;  // and where it lay
    Texts() {
        Fake& width = m.fake(P::Rid::surf_text_width);
        width.action = [this, &width] {
            cpu_regs.AX = uint16_t(per_char * int(ds_text(m, width.calls.back().args[0]).size()) + extra);
        };
        auto keep = [this](typename P::Rid id, const char* name) {
            Fake& f = watch_as(m, log, id, name, "wnn");
            f.action = [this, &f, name] {
                log_call(log, name, "wnn", f.calls.back().args);
                drawn.push_back(ds_text(m, f.calls.back().args[0]));
                drawn_from.push_back(f.calls.back().args[0]);
            };
        };
        keep(P::Rid::gfx_draw_text, "gfx_draw_text");
        keep(P::Rid::gfx_draw_text_alt, "gfx_draw_text_alt");
        keep(P::Rid::game_print_outlined, "game_print_outlined");
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, mod_draw_frame, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "nn");
        WATCH_SHARED(m, log, P::Rid, surf_select_text_state, "f");
    }
    void run(typename P::Rid id, std::initializer_list<FixtureArg> args) {
        log.lines.clear(), drawn.clear(), drawn_from.clear();
        ASSERT_TRUE(m.call(id, args).returned);
    }
};

TYPED_TEST(UiText, RightAlignedTextsEndAtX) {
    using P = TypeParam;
    Texts<P> t;
    t.m.poke_text(P::dgroup, TEXT, "ROUND");  // 30 pixels
    t.run(P::Rid::ui_print_right_aligned, {TEXT, 200, 50});
    EXPECT_EQ(t.log.lines, (V{"game_print_outlined(3000,170,50)"}));
    t.run(P::Rid::ui_draw_text_right_aligned, {TEXT, 20, 9});
    EXPECT_EQ(t.log.lines, (V{"gfx_draw_text(3000,65526,9)"}));  // x may go below 0
}

TYPED_TEST(UiText, FieldClearsOnlyWhatTheTextLeaves) {
    using P = TypeParam;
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
        Texts<P> t;
        t.m.poke_text(P::dgroup, TEXT, "ABCD");
        t.run(P::Rid::ui_draw_text_in_field, {TEXT, 100, 40, c.field, 7});
        EXPECT_EQ(t.log.lines, c.want) << "field " << c.field;
    }
}

TYPED_TEST(UiText, FittingCutsFromTheEndStartingAtTheLimit) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::string text;
        int16_t max;
        std::string want;
        uint16_t count;  // the character count left at the end
    };
    const std::string fifty(50, 'x'), thirty(30, 'y');
    const Case cases[] = {
        // Too wide: the first cut leaves the limit less one (39 or 49), then
        // one character at a time until it fits.
        {P::Rid::ui_draw_text_fitted_alt, fifty, 294, std::string(39, 'x'), 39},
        {P::Rid::ui_draw_text_fitted, fifty, 294, std::string(49, 'x'), 49},
        {P::Rid::ui_draw_text_fitted_alt, fifty, 60, std::string(10, 'x'), 10},
        {P::Rid::ui_draw_text_fitted, thirty, 65, std::string(10, 'y'), 10},
        // Fits: drawn whole, beyond the alternative's limit too.
        {P::Rid::ui_draw_text_fitted_alt, fifty, 300, fifty, 40},
        {P::Rid::ui_draw_text_fitted, "HI", 12, "HI", 2},
        // Nothing fits: cut to the empty text.
        {P::Rid::ui_draw_text_fitted, "HELLO", 0, "", 0},
        {P::Rid::ui_draw_text_fitted_alt, "HELLO", -3, "", 0},
        {P::Rid::ui_draw_text_fitted, "", 10, "", 0},
    };
    for (const Case& c : cases) {
        Texts<P> t;
        t.m.poke_text(P::dgroup, TEXT, c.text.c_str());
        t.run(c.id, {TEXT, 11, 22, c.max});
        ASSERT_EQ(t.drawn.size(), 1u);
        EXPECT_EQ(t.drawn[0], c.want) << P::addr[size_t(c.id)].name << " " << c.text.size() << " max " << c.max;
        EXPECT_EQ(t.log.lines[0].substr(t.log.lines[0].find(',')), ",11,22)");
        EXPECT_EQ(ds_text(t.m, TEXT), c.text);  // the caller's text is untouched
        // The character count stays in the frame's word below the copy.
        EXPECT_EQ(t.m.word(cpu_regs.SS, uint16_t(t.drawn_from[0] - 2)), c.count) << c.text.size();
    }
}

// No register keeps an argument or the fitting's count across a call or a
// pass: the text (t), x, y, the field or maximum (f), the colour (c) and the
// count (k) are read from the frame where each push, compare and step takes
// them, the pushes last first.
TYPED_TEST(UiText, ArgumentsAndTheCountAreReadFromTheFrameAtEachStep) {
    using P = TypeParam;
    using R = typename P::Rid;
    auto times = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; i++) r += s;
        return r;
    };
    struct Case {
        R id;
        const char* text;
        int16_t field;
        std::string want;
    };
    const Case cases[] = {
        {R::ui_print_right_aligned, "ROUND", 0, "tyxt"},
        {R::ui_draw_text_right_aligned, "ROUND", 0, "tyxt"},
        {R::ui_draw_text_in_field, "ABCD", 60, "yxttfcyx"},
        {R::ui_draw_text_in_field, "ABCD", 24, "yxttf"},
        // The scan: k at the limit's test, t and k at the character's, k at
        // the INC; the cut: the maximum's compare, k at the count's test, the
        // DEC and the zero's index; then the draw's y and x.
        {R::ui_draw_text_fitted, "HI", 12, "t" + times("ktkk", 2) + "ktk" + "f" + "yx"},
        {R::ui_draw_text_fitted, "HELLO", 0, "t" + times("ktkk", 5) + "ktk" + times("fkkk", 5) + "f" + "yx"},
    };
    for (const Case& c : cases) {
        const bool fitted = c.id == R::ui_draw_text_fitted;
        const int words = c.id == R::ui_draw_text_in_field ? 5 : fitted ? 4 : 3;
        const uint16_t args = uint16_t(RoutineMachine::STACK_TOP - 2 * words);
        const uint16_t count = uint16_t(args - 4 - 2 - 72);  // BP-72 under the far return and BP
        Texts<P> t;
        t.m.poke_text(P::dgroup, TEXT, c.text);
        ReadLog log;
        if (c.id == R::ui_draw_text_in_field)
            t.run(c.id, {TEXT, 100, 40, c.field, 7});
        else if (fitted)
            t.run(c.id, {TEXT, 11, 22, c.field});
        else
            t.run(c.id, {TEXT, 200, 50});
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{args, 't'}, {args + 2, 'x'}, {args + 4, 'y'}, {args + 6, 'f'}, {args + 8, 'c'},
                                {fitted ? count : 0, 'k'}}),
                  c.want)
            << P::addr[size_t(c.id)].name << " " << c.text;
    }
}

TYPED_TEST(UiText, CopiesTakeTheTerminatorAndNothingAfterIt) {
    using P = TypeParam;
    for (std::string text : {"", "JOE 12"}) {
        GameMachine<P> m;
        m.poke_text(0x6000, 0x0010, text.c_str());
        m.poke(0x6000, uint16_t(0x0011 + text.size()), {'Z'});
        for (uint16_t i = 0; i <= text.size() + 1; i++) m.poke(P::dgroup, uint16_t(TEXT + i), {0xEE});
        ASSERT_TRUE(m.call(P::Rid::ui_decode_record_text, {TEXT, Far{0x0010, 0x6000}}).returned);
        EXPECT_EQ(ds_text(m, TEXT), text);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(TEXT + text.size() + 1)), 0xEE);
        EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, TEXT), uint32_t(text.size() + 1)}}));

        m.poke_text(P::dgroup, OTHER, text.c_str());
        m.poke(0x7000, 0x0000, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55});
        ASSERT_TRUE(m.call(P::Rid::ui_copy_text_to_far, {Far{0x0000, 0x7000}, OTHER}).returned);
        EXPECT_EQ(m.text(0x7000, 0), text);
        EXPECT_EQ(m.byte(0x7000, uint16_t(text.size() + 1)), 0x55);
    }
}

// The far side of each copy is reached through ES: the routine returns
// with ES holding the far pointer's segment, whatever ES held on entry.
TYPED_TEST(UiText, TheCopiesReturnWithTheFarSidesSegmentInEs) {
    using P = TypeParam;
    constexpr uint16_t FAR_SEG = 0x2000;  // the test's own place
    struct Case {
        const char* what;
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
    };
    const Case cases[] = {
        {"from far", P::Rid::ui_decode_record_text, {TEXT, Far{0x0100, FAR_SEG}}},
        {"to far", P::Rid::ui_copy_text_to_far, {Far{0x0100, FAR_SEG}, OTHER}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_text(FAR_SEG, 0x0100, "AB");
        m.poke_text(P::dgroup, OTHER, "AB");
        cpu_regs.ES = 0;
        const CallResult r = m.call(c.id, c.args);
        ASSERT_TRUE(r.returned) << c.what;
        EXPECT_EQ(r.regs.ES, FAR_SEG) << c.what;
    }
}

// A record's text in a block of one paragraph, copied out of it or into
// it: 15 characters and the 0 end at the block's end and are copied; 16
// leave the 0 outside the block: the damaged file's stop naming the block,
// nothing written.
TYPED_TEST(UiText, ARecordTextWhoseZeroIsOutsideItsBlockIsADamagedFile) {
    using P = TypeParam;
    for (bool into_block : {false, true})
        for (size_t n : {15, 16}) {
            const std::string what = std::string(into_block ? "into" : "out of") + " the block, " + std::to_string(n);
            GameMachine<P> m;
            pack_arena::Arena<P> a(m);
            const uint16_t seg = a.alloc("NAMES.DAT", 1);
            a.blocks.push_back({P::dgroup, 0x1000});
            const std::string text(n, 'N');
            for (uint16_t i = 0; i < 32; i++) m.poke(P::dgroup, uint16_t(TEXT + i), {0xEE});
            for (uint16_t i = 0; i < 32; i++) m.poke(seg, i, {0xEE});  // the block and the paragraph past it
            m.poke_text(into_block ? P::dgroup : seg, into_block ? OTHER : 0, text.c_str());
            const CallResult r = into_block ? m.call(P::Rid::ui_copy_text_to_far, {Far{0, seg}, OTHER})
                                            : m.call(P::Rid::ui_decode_record_text, {TEXT, Far{0, seg}});
            EXPECT_EQ(a.strays(), "") << what;
            const std::string copied = into_block ? m.text(seg, 0) : ds_text(m, TEXT);
            if (n == 15) {
                EXPECT_TRUE(r.returned) << what;
                EXPECT_FALSE(a.stop.hit) << what;
                EXPECT_EQ(copied, text) << what;
                continue;
            }
            EXPECT_TRUE(r.exited) << what;
            EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed) << what;
            EXPECT_EQ(a.stop.arg, pack_arena::slot(1)) << what << ": the block's name";
            EXPECT_EQ(into_block ? m.byte(seg, 0) : m.byte(P::dgroup, TEXT), 0xEE) << what << ": nothing written";
        }
}

// The room checks of a record's text look on without being the copy's
// reads: each source byte is read once, by the copy, in turn, and the
// frame's saved BP only by the POP BP.
TYPED_TEST(UiText, ARecordTextsCopyReadsEachSourceByteOnce) {
    using P = TypeParam;
    for (bool into_block : {false, true}) {
        GameMachine<P> m;
        pack_arena::Arena<P> a(m);
        const uint16_t seg = a.alloc("NAMES.DAT", 1);
        a.blocks.push_back({P::dgroup, 0x1000});
        const Far src = into_block ? Far{OTHER, P::dgroup} : Far{0, seg};
        m.poke_text(src.seg, src.off, "JOE");
        const uint16_t bp = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, the far return, BP
        const uint32_t from = cpu_linear(src.seg, src.off), saved_bp = cpu_linear(P::dgroup, bp);
        ReadLog log;
        const CallResult r = into_block ? m.call(P::Rid::ui_copy_text_to_far, {Far{0, seg}, OTHER})
                                        : m.call(P::Rid::ui_decode_record_text, {TEXT, Far{0, seg}});
        ASSERT_TRUE(r.returned) << into_block;
        EXPECT_EQ(log.within(from, from + 8),
                  (std::vector<ReadSeen>{{from, 1}, {from + 1, 1}, {from + 2, 1}, {from + 3, 1}})) << into_block;
        EXPECT_EQ(log.within(saved_bp, saved_bp + 2).size(), 1u) << into_block;
    }
}

TYPED_TEST(UiText, CaptionBoxIsCentredOnTheFootRows) {
    using P = TypeParam;
    Texts<P> t;
    t.per_char = 5;
    t.m.poke_text(P::dgroup, P::ds::ui_caption, std::string(20, 'C').c_str());  // 100 pixels
    t.m.set_ds_word(P::ds::title_text_style, 0x0000), t.m.set_ds_word(P::ds::title_text_style + 2, 0x4100);
    t.m.set_ds_word(P::ds::bout_default_text_state, 0x0000);
    t.m.set_ds_word(P::ds::bout_default_text_state + 2, 0x4200);
    t.m.set_ds_word(P::ds::ui_text_colour, 14), t.m.set_ds_word(P::ds::ui_caption_frame_colour, 9);
    t.run(P::Rid::ui_draw_caption_box, {});
    char caption[8];
    std::snprintf(caption, sizeof caption, "%04X", unsigned(P::ds::ui_caption));
    EXPECT_EQ(t.log.lines,
              (V{"surf_select_text_state(4100:0000)", "gfx_fill_rect(110,170,102,12,0)",
                 "mod_draw_frame(110,170,211,181,9)", "gfx_set_text_colors(14,0)",
                 "gfx_draw_text(" + std::string(caption) + ",112,172)", "surf_select_text_state(4200:0000)"}));

    // 323 pixels: (320 - 323) / 2 rounds toward zero, to -1.
    t.per_char = 1, t.extra = 322;
    t.m.poke_text(P::dgroup, P::ds::ui_caption, "W");
    t.run(P::Rid::ui_draw_caption_box, {});
    EXPECT_EQ(t.log.lines[1], "gfx_fill_rect(65535,170,325,12,0)");
}

// The caption box pushes each text style's pointer from DS, segment word
// first, then its offset word.
TYPED_TEST(UiText, CaptionBoxPushesEachStylesSegmentWordFirst) {
    using P = TypeParam;
    Texts<P> t;
    t.m.poke_text(P::dgroup, P::ds::ui_caption, "CAPTION");
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    const uint32_t title = at(P::ds::title_text_style), normal = at(P::ds::bout_default_text_state);
    std::vector<uint32_t> seen;
    {
        ReadLog log;
        ASSERT_TRUE(t.m.call(P::Rid::ui_draw_caption_box).returned);
        for (const ReadSeen& r : log.all())
            if (r.linear == title || r.linear == title + 2 || r.linear == normal || r.linear == normal + 2)
                seen.push_back(r.linear);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{title + 2, title, normal + 2, normal}));
}

// Each routine's charge on a way that runs through all of its code fits the
// bytes from its entry to the next one: at least a quarter of them (no
// 8086 instruction of this register and memory code is longer than four
// bytes here but the far calls) and at most all of them. An empty text
// runs the fitting routines' code once without a pass back.
TYPED_TEST(UiText, EachRoutineChargesWhatItsBytesHold) {
    using P = TypeParam;
    struct Case {
        const char* why;
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
        const char* text;
        uint32_t bytes;  // to the next entry
    };
    const Case cases[] = {
        {"outlined, right-aligned", P::Rid::ui_print_right_aligned, {TEXT, 100, 50}, "AB", 0x0172 - 0x0148},
        {"plain, right-aligned", P::Rid::ui_draw_text_right_aligned, {TEXT, 100, 50}, "AB", 0x019C - 0x0172},
        {"in a field, filled", P::Rid::ui_draw_text_in_field, {TEXT, 10, 20, 100, 3}, "AB", 0x01EA - 0x019C},
        {"in a field, full", P::Rid::ui_draw_text_in_field, {TEXT, 10, 20, 6, 3}, "AB", 0x01EA - 0x019C},
        {"fitted, 40", P::Rid::ui_draw_text_fitted_alt, {TEXT, 10, 20, 100}, "", 0x0250 - 0x01EA},
        {"fitted, 70", P::Rid::ui_draw_text_fitted, {TEXT, 10, 20, 100}, "", 0x02B6 - 0x0250},
        {"a copy from far", P::Rid::ui_decode_record_text, {OTHER, Far{TEXT, P::dgroup}}, "", 0x02E2 - 0x02B6},
        {"a copy to far", P::Rid::ui_copy_text_to_far, {Far{OTHER, P::dgroup}, TEXT}, "", 0x030C - 0x02E2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Texts<P> t;
        t.m.poke_text(P::dgroup, TEXT, c.text);
        const uint64_t start = cpu_cycles;
        t.run(c.id, c.args);
        const uint64_t charged = cpu_cycles - start;
        EXPECT_GE(4 * charged, c.bytes);
        EXPECT_LE(charged, c.bytes);
    }
}

// The caption box's stretches read against their floor, the width's call
// logged too: each call's pushes (a constant moved and pushed), its CALL
// and the ADD SP after, the RETF at the end.
TYPED_TEST(UiText, TheCaptionBoxChargesEachCallsPushesAndAddSp) {
    using P = TypeParam;
    Texts<P> t;
    t.m.poke_text(P::dgroup, P::ds::ui_caption, "CAPTION");
    watch_as(t.m, t.log, P::Rid::surf_text_width, "surf_text_width", "n", [] { cpu_regs.AX = 42; });
    CallStretches stretches(t.log);
    ASSERT_TRUE(t.m.call(P::Rid::ui_draw_caption_box).returned);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

}  // namespace
