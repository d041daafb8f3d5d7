// The front module's options: the options file through the real DOS layer
// and memory manager, the options screen's choices (the two boxers' control
// selectors above all), the joystick calibration screen's cells and ways
// out, and the control flags that follow from the selectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/common/tests/block_arena.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FrontOptions, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;

// A word as the call log shows it (0B1A).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

Bytes words(std::initializer_list<uint16_t> w) {
    Bytes b;
    for (uint16_t v : w) b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
    return b;
}

// The options file OPTIONS.DAT on disk 1, with the real loaders and writers.
template <class P>
struct OptionsFolder {
    GameMachine<P> m;
    DosFolder f;
    Fake& flags;
    OptionsFolder() : flags(m.fake(P::Rid::fight_set_option_flags)) {
        f.serve(m);
        block_arena::set_up(m);
        m.poke_text(P::dgroup, P::ds::options_file_name, "OPTIONS.DAT");
        m.set_ds_word(P::ds::disk_set_index, 0), m.set_ds_word(P::ds::disk_table_a, 1);
    }
    std::vector<uint16_t> record() const {
        return {m.ds_word(P::ds::option_weight_units), m.ds_word(P::ds::option_rounds),
                m.ds_word(P::ds::option_round_length), m.ds_word(P::ds::option_fight)};
    }
};

// The file's words as the screen could have set them; past its ranges
// front_options_mends_test.cpp has them, here one such file read and saved
// back as read.
TYPED_TEST(FrontOptions, FileLoadsAndSavesBack) {
    using P = TypeParam;
    struct Case {
        std::vector<uint16_t> file, read;
        uint16_t rounds;
        uint32_t limit;
    };
    const Case cases[] = {
        {{1, 7, 2, 0}, {1, 7, 2, 0}, 7, 120000},
        {{0, 15, 1, 1}, {0, 15, 1, 1}, 15, 60000},
        {{0, 40, 5, 9}, {0, 15, 3, 1}, 15, 180000},
    };
    for (const Case& c : cases) {
        OptionsFolder<P> o;
        o.f.put("OPTIONS.DAT", words({c.file[0], c.file[1], c.file[2], c.file[3]}));
        ASSERT_TRUE(o.m.call(P::Rid::front_load_options_file).returned);
        EXPECT_EQ(o.record(), c.read);
        EXPECT_EQ(o.m.ds_word(P::ds::rounds_per_bout), c.rounds);
        EXPECT_EQ(o.m.ds_dword(P::ds::round_time_limit), c.limit);
        ASSERT_EQ(o.flags.count(), 1u);
        EXPECT_EQ(o.flags.arg(0, 0), c.read[3]);
        const uint16_t arena_top = o.m.ds_word(P::ds::mem_high_water);
        // Changed and saved: the 8-byte file of the four words.
        o.m.set_ds_word(P::ds::option_rounds, 12), o.m.set_ds_word(P::ds::option_fight, 0xBEEF);
        ASSERT_TRUE(o.m.call(P::Rid::front_save_options_file).returned);
        EXPECT_EQ(o.f.get("OPTIONS.DAT"), words({c.read[0], 12, c.read[2], 0xBEEF}));
        EXPECT_EQ(o.m.ds_word(P::ds::mem_high_water), arena_top) << "the save's block is given back";
        ASSERT_TRUE(o.m.call(P::Rid::front_load_options_file).returned);
        EXPECT_EQ(o.m.ds_word(P::ds::mem_high_water), arena_top) << "the load's block is given back";
    }
}

TYPED_TEST(FrontOptions, SavedFileGoesToTheSaveFolderAndIsReadFromThere) {
    using P = TypeParam;
    GameMachine<P> m;
    DosFolder game, saves;
    game.layer.save_folder = saves.path.c_str();
    game.serve(m);
    block_arena::set_up(m);
    m.fake(P::Rid::fight_set_option_flags);
    m.poke_text(P::dgroup, P::ds::options_file_name, "OPTIONS.DAT");
    game.put("OPTIONS.DAT", words({0, 10, 3, 1}));
    m.set_ds_word(P::ds::option_weight_units, 1);
    m.set_ds_word(P::ds::option_rounds, 5);
    m.set_ds_word(P::ds::option_round_length, 2);
    m.set_ds_word(P::ds::option_fight, 0);
    ASSERT_TRUE(m.call(P::Rid::front_save_options_file).returned);
    EXPECT_EQ(saves.get("OPTIONS.DAT"), words({1, 5, 2, 0}));
    EXPECT_EQ(game.get("OPTIONS.DAT"), words({0, 10, 3, 1})) << "the game's copy stays";
    m.set_ds_word(P::ds::option_rounds, 0);
    ASSERT_TRUE(m.call(P::Rid::front_load_options_file).returned);
    EXPECT_EQ(m.ds_word(P::ds::option_rounds), 5);
    EXPECT_EQ(m.ds_dword(P::ds::round_time_limit), 120000u);
}

TYPED_TEST(FrontOptions, ShortFileReadsWhatTheBlockHeld) {
    using P = TypeParam;
    OptionsFolder<P> o;
    for (uint16_t i = 0; i < 0x100; i++) o.m.poke(block_arena::START, i, {0xA5});
    o.f.put("OPTIONS.DAT", words({1, 7}));
    ASSERT_TRUE(o.m.call(P::Rid::front_load_options_file).returned);
    // A5A5h: a negative length is read as 1, a fight option other than 0 as 1.
    EXPECT_EQ(o.record(), (std::vector<uint16_t>{1, 7, 1, 1}));
    EXPECT_EQ(o.m.ds_word(P::ds::rounds_per_bout), 7);
}

TYPED_TEST(FrontOptions, DefaultsWhenTheFileCannotBeLoaded) {
    using P = TypeParam;
    OptionsFolder<P> o;
    o.f.put("OPTIONS.DAT", words({1, 2, 3, 4}));
    Fake& raw = o.m.fake(P::Rid::res_load_raw2);
    raw.action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };
    ASSERT_TRUE(o.m.call(P::Rid::front_load_options_file).returned);
    EXPECT_EQ(o.record(), (std::vector<uint16_t>{0, 10, 3, 1}));
    EXPECT_EQ(o.m.ds_word(P::ds::rounds_per_bout), 10);
    EXPECT_EQ(o.m.ds_dword(P::ds::round_time_limit), 180000u);
    EXPECT_EQ(o.flags.arg(0, 0), 1);
}

TYPED_TEST(FrontOptions, SaveOfAnUnchangedRecordWritesTheSameFile) {
    using P = TypeParam;
    OptionsFolder<P> o;
    const Bytes file = words({1, 15, 3, 0});
    o.f.put("OPTIONS.DAT", file);
    ASSERT_TRUE(o.m.call(P::Rid::front_load_options_file).returned);
    o.f.remove("OPTIONS.DAT");
    ASSERT_TRUE(o.m.call(P::Rid::front_save_options_file).returned);
    EXPECT_EQ(o.f.get("OPTIONS.DAT"), file);
}

// The colour word behind the value fields: the program's own where it has one.
template <class P>
constexpr uint16_t field_colour() {
    if constexpr (requires { P::ds::options_field_colour; }) return P::ds::options_field_colour;
    else return P::ds::options_value_background;
}

// The options screen with every callee watched; the toolkit answers the
// scripted choices and the calibration the scripted results.
template <class P>
struct Screen {
    GameMachine<P> m;
    SharedCallLog log;
    Screen(std::deque<uint16_t> choices, std::deque<uint16_t> calibrations = {}) {
        for (typename P::Rid id : {P::Rid::ui_mouse_hide, P::Rid::ui_mouse_show, P::Rid::surf_select_back_buffer,
                            P::Rid::show_reveal_screen, P::Rid::ui_event_loop, P::Rid::surf_free_back_buffer,
                            P::Rid::ui_end_screen, P::Rid::front_save_options_file,
                            P::Rid::front_any_control_1_or_2, P::Rid::input_bios_key_waiting,
                            P::Rid::mod_joy_button1_down, P::Rid::mod_joy_button2_down})
            watch(m, log, id, "");
        for (typename P::Rid id : {P::Rid::front_load_picture, P::Rid::front_release_picture_slot,
                            P::Rid::gfx_clear_clip_window, P::Rid::fight_set_option_flags,
                            P::Rid::career_notice_dialog, P::Rid::front_joystick_calibration})
            watch(m, log, id, "n");
        watch(m, log, P::Rid::ui_press_widget, "nn");
        watch(m, log, P::Rid::ui_get_widget_value, "n");
        watch(m, log, P::Rid::ui_begin_screen, "wn");
        watch(m, log, P::Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, P::Rid::surf_select_text_state, "f");
        watch(m, log, P::Rid::game_print_centered, "wnw");
        watch(m, log, P::Rid::gfx_set_text_colors, "ww");
        Fake& field = watch(m, log, P::Rid::ui_draw_text_in_field, "wnnnw");
        field.action = [this, &field] {
            auto a = field.calls.back().args;
            log.lines.push_back("field(" + ds_text(m, a[0]) + "," + std::to_string(a[1]) + ")");
        };
        watch(m, log, P::Rid::ui_take_choice, "");
        log.answers["ui_take_choice"] = std::move(choices);
        log.answers["front_joystick_calibration"] = std::move(calibrations);
        m.poke_text(P::dgroup, P::ds::options_length_text, " min");
        m.set_ds_word(P::ds::ui_text_colour, 0x0F);
        m.set_ds_word(field_colour<P>(), 0x11);
        m.set_ds_word(P::ds::options_title_colour, 0x22);
        m.set_ds_word(P::ds::picture_12_items, 0x0010), m.set_ds_word(P::ds::picture_12_items + 2, 0x6000);
        set(3, 4, {0, 10, 3, 1});
    }
    void set(uint16_t s0, uint16_t s1, std::vector<uint16_t> options) {
        m.set_ds_word(P::ds::control_selectors, s0), m.set_ds_word(P::ds::control_selector_1, s1);
        for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(P::ds::option_weight_units + 2 * i), options[i]);
    }
    CallResult run() { return m.call(P::Rid::front_options_screen); }
    // The lines between the first choice taken and the next event-loop pass.
    std::vector<std::string> acting() const {
        std::vector<std::string> out;
        bool on = false;
        for (const std::string& l : log.lines) {
            if (l == "ui_take_choice()") on = true;
            else if (on && l == "ui_event_loop()") break;
            else if (on) out.push_back(l);
        }
        return out;
    }
};

TYPED_TEST(FrontOptions, ScreenShowsTheSettingsAndSavesOnLeaving) {
    using P = TypeParam;
    Screen<P> s({16});
    s.set(2, 5, {1, 12, 2, 0});
    s.m.set_ds_word(P::ds::career_selection, 7), s.m.set_ds_word(P::ds::career_selection_b, 7);
    s.m.set_ds_word(P::ds::title_text_style, 0x2222), s.m.set_ds_word(P::ds::title_text_style + 2, 0x1111);
    s.m.set_ds_word(P::ds::bout_default_text_state, 0x4444);
    s.m.set_ds_word(P::ds::bout_default_text_state + 2, 0x3333);
    ASSERT_TRUE(s.run().returned);
    const std::vector<std::string> want = {
        "front_load_picture(12)", "ui_mouse_hide()", "surf_select_back_buffer()", "gfx_clear_clip_window(0)",
        "gfx_draw_rle_bitmap(6000:0010)", "surf_select_text_state(1111:2222)",
        "game_print_centered(" + hex(P::ds::options_title_text) + ",27,0022)", "surf_select_text_state(3333:4444)",
        "ui_begin_screen(" + hex(P::ds::options_screen) + ",0)",
        "show_reveal_screen()", "ui_mouse_show()", "ui_press_widget(7,0)", "ui_press_widget(5,0)",
        "ui_press_widget(11,1)", "ui_press_widget(12,0)", "ui_mouse_hide()", "gfx_set_text_colors(000F,0011)",
        "field(12,138)", "field(2 min,173)", "ui_mouse_show()", "ui_event_loop()", "input_bios_key_waiting()",
        "ui_take_choice()", "ui_event_loop()", "ui_press_widget(7,0)", "ui_press_widget(5,0)",
        "front_any_control_1_or_2()", "surf_free_back_buffer()", "front_release_picture_slot(12)",
        "ui_end_screen()", "front_save_options_file()"};
    EXPECT_EQ(s.log.lines, want);
    EXPECT_EQ(s.m.ds_word(P::ds::rounds_per_bout), 12);
    EXPECT_EQ(s.m.ds_dword(P::ds::round_time_limit), 120000u);
    EXPECT_EQ(s.m.ds_word(P::ds::career_selection), 7) << "a player-driven boxer 0 leaves its word";
    EXPECT_EQ(s.m.ds_word(P::ds::career_selection_b), 49) << "a computer-driven boxer 1 leaves 49";
}

// The screen's picture and its two text styles are pushed from DS, each
// pointer's segment word first, then its offset word.
TYPED_TEST(FrontOptions, TheScreenPushesEachPointersSegmentWordFirst) {
    using P = TypeParam;
    Screen<P> s({16});
    const uint16_t pointers[] = {P::ds::picture_12_items, P::ds::title_text_style, P::ds::bout_default_text_state};
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    std::vector<uint32_t> seen, want;
    {
        ReadLog log;
        ASSERT_TRUE(s.run().returned);
        for (const ReadSeen& r : log.all())
            for (uint16_t p : pointers)
                if (r.linear == at(p) || r.linear == at(uint16_t(p + 2))) seen.push_back(r.linear);
    }
    for (uint16_t p : pointers) want.insert(want.end(), {at(uint16_t(p + 2)), at(p)});
    EXPECT_EQ(seen, want);
}

// The loop flag is the frame's first write: it is there when the picture
// is loaded, and nothing else of the frame is yet.
TYPED_TEST(FrontOptions, TheLoopFlagIsSetBeforeTheSetUp) {
    using P = TypeParam;
    Screen<P> s({16});
    constexpr uint16_t FILL = 0xEEEE;
    for (uint16_t off = 0xFE00; off < 0xFF00; off = uint16_t(off + 2)) s.m.poke_word(P::dgroup, off, FILL);
    std::vector<uint16_t> written;
    Fake& picture = s.m.fake(P::Rid::front_load_picture);
    picture.action = [&] {
        // The caller's frame runs from past the argument word to its BP.
        for (uint16_t off = uint16_t(cpu_regs.SP + 6); off < cpu_regs.BP; off = uint16_t(off + 2))
            if (s.m.word(cpu_regs.SS, off) != FILL) written.push_back(s.m.word(cpu_regs.SS, off));
    };
    ASSERT_TRUE(s.run().returned);
    EXPECT_EQ(written, (std::vector<uint16_t>{1}));
}

TYPED_TEST(FrontOptions, EscLeavesLikeTheLastWidget) {
    using P = TypeParam;
    Screen<P> s({});
    s.log.answers["input_bios_key_waiting"] = {0, 0, 27};
    s.set(5, 3, {0, 10, 3, 1});
    ASSERT_TRUE(s.run().returned);
    EXPECT_EQ(s.log.count("ui_take_choice()"), 2u);
    EXPECT_EQ(s.log.count("front_save_options_file()"), 1u);
    EXPECT_EQ(s.m.ds_word(P::ds::career_selection), 49);
}

// The loop's test stands at its foot, after each pass's selector presses:
// the jump back, and its poll, only while the loop flag is 1. The pass that
// leaves (the leave widget or Esc) runs the compare and goes on without one.
TYPED_TEST(FrontOptions, TheLoopPollsOnItsJumpBackOnlyWhileTheFlagIsOne) {
    using P = TypeParam;
    struct Case {
        std::deque<uint16_t> choices;
        bool esc;
        size_t back_polls;
    };
    const Case cases[] = {
        {{16}, false, 0},
        {{}, true, 0},
        {{11, 16}, false, 1},
        {{11, 13, 16}, false, 2},
    };
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::front_options_screen).seg;
    for (const Case& c : cases) {
        Screen<P> s(c.choices);
        if (c.esc) s.log.answers["input_bios_key_waiting"] = {27};
        std::vector<long> at;  // the log's length at each of the routine's polls
        {
            PollTrail trail(s.m.traces, [&s] { return long(s.log.lines.size()); });
            ASSERT_TRUE(s.run().returned);
            for (const PollTrail::Poll& p : trail.polls)
                if (p.regs.CS == cs) at.push_back(p.seen);
        }
        // A pass's selector presses end in the press of the second
        // selector's widget.
        const std::string last_press = "ui_press_widget(" + std::to_string(s.m.ds_word(P::ds::control_selector_1)) + ",";
        size_t back = 0;
        for (long n : at)
            if (n > 0 && s.log.lines[size_t(n - 1)].rfind(last_press, 0) == 0) back++;
        EXPECT_EQ(back, c.back_polls) << c.choices.size() << " " << c.esc;
        EXPECT_EQ(s.log.count("front_save_options_file()"), 1u);
    }
}

TYPED_TEST(FrontOptions, StepsAndValues) {
    using P = TypeParam;
    struct Case {
        uint16_t choice;
        std::vector<uint16_t> before, after;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {13, {0, 14, 3, 1}, {0, 15, 3, 1}, {}},
        {13, {0, 15, 3, 1}, {0, 3, 3, 1}, {}},
        {13, {0, 0xFFF0, 3, 1}, {0, 0xFFF1, 3, 1}, {}},  // below the range: one step up
        {14, {0, 10, 3, 1}, {0, 10, 1, 1}, {}},
        {14, {0, 10, 9, 1}, {0, 10, 1, 1}, {}},
        {14, {0, 10, 1, 1}, {0, 10, 2, 1}, {}},
        {11, {0, 10, 3, 1}, {5, 10, 3, 1}, {"ui_get_widget_value(11)"}},
        {12, {0, 10, 3, 1}, {0, 10, 3, 5}, {"ui_get_widget_value(12)", "fight_set_option_flags(5)"}},
        {15, {0, 10, 3, 1}, {0, 10, 3, 1},
         {"ui_end_screen()", "career_notice_dialog(" + std::to_string(P::ds::options_notice_text) + ")",
          "ui_begin_screen(" + hex(P::ds::options_screen) + ",0)"}},
        {17, {0, 10, 3, 1}, {0, 10, 3, 1}, {}},
    };
    for (const Case& c : cases) {
        Screen<P> s({c.choice, 16});
        s.log.answers["ui_get_widget_value"] = {5};
        s.set(3, 4, c.before);
        ASSERT_TRUE(s.run().returned);
        const std::vector<uint16_t> after = {s.m.ds_word(P::ds::option_weight_units), s.m.ds_word(P::ds::option_rounds),
                                             s.m.ds_word(P::ds::option_round_length), s.m.ds_word(P::ds::option_fight)};
        EXPECT_EQ(after, c.after) << c.choice;
        EXPECT_EQ(s.acting(), c.calls) << c.choice;
        EXPECT_EQ(s.m.ds_word(P::ds::rounds_per_bout), c.after[1]) << c.choice;
        EXPECT_EQ(s.m.ds_dword(P::ds::round_time_limit), uint32_t(int32_t(int16_t(c.after[2])) * 60000)) << c.choice;
    }
}

// Widgets 13 and 14 step their word in place and wrap it there: at the top
// of the range the word takes the next value first, then the first one.
TYPED_TEST(FrontOptions, TheRoundsAndLengthWrapInPlace) {
    using P = TypeParam;
    struct Case {
        uint16_t choice, word, value;
        std::vector<uint16_t> replaced;  // the word each write replaces
    };
    const Case cases[] = {
        {13, P::ds::option_rounds, 15, {15, 16}},
        {13, P::ds::option_rounds, 7, {7}},
        {14, P::ds::option_round_length, 3, {3, 4}},
        {14, P::ds::option_round_length, 2, {2}},
    };
    for (const Case& c : cases) {
        Screen<P> s({c.choice, 16});
        s.set(3, 4, {0, 10, 3, 1});
        s.m.set_ds_word(c.word, c.value);
        const uint32_t at = cpu_linear(P::dgroup, c.word);
        const std::vector<uint16_t> seen = words_seen_at_writes(at, at, [&] { ASSERT_TRUE(s.run().returned); });
        EXPECT_EQ(seen, c.replaced) << c.choice << " from " << c.value;
    }
}

// Widgets 13 and 14 read their word at the INC, at the compare after it and
// where the value is taken on (the copy to the rounds per bout, the
// product's push): three reads, wrapped or not. The choice's way runs from
// the choice taken to the next pass of the event loop.
TYPED_TEST(FrontOptions, TheRoundsAndLengthAreReadAtTheirThreeSteps) {
    using P = TypeParam;
    struct Case {
        uint16_t choice, word, value;
    };
    const Case cases[] = {
        {13, P::ds::option_rounds, 15},
        {13, P::ds::option_rounds, 7},
        {14, P::ds::option_round_length, 3},
        {14, P::ds::option_round_length, 2},
    };
    for (const Case& c : cases) {
        Screen<P> s({c.choice, 16});
        s.set(3, 4, {0, 10, 3, 1});
        s.m.set_ds_word(c.word, c.value);
        ReadLog log;
        std::vector<size_t> taken, passes;  // the read log's length at each call
        watch(s.m, s.log, P::Rid::ui_take_choice, "", [&] { taken.push_back(log.all().size()); });
        watch(s.m, s.log, P::Rid::ui_event_loop, "", [&] { passes.push_back(log.all().size()); });
        ASSERT_TRUE(s.run().returned);
        ASSERT_FALSE(taken.empty());
        const auto next = std::find_if(passes.begin(), passes.end(), [&](size_t n) { return n > taken[0]; });
        ASSERT_NE(next, passes.end());
        const uint32_t at = cpu_linear(P::dgroup, c.word);
        EXPECT_EQ(std::count_if(log.all().begin() + long(taken[0]), log.all().begin() + long(*next),
                                [at](const ReadSeen& r) { return r.linear == at; }),
                  3)
            << c.choice << " from " << c.value;
    }
}

// The round length is the run-time library's product of the signed minutes
// word and 60000, asked for at the load, at the screen's start and at each
// step of the length; its DX:AX is what the limit takes.
template <class P>
Fake& product_stand_in(GameMachine<P>& m, std::vector<std::string>& seen) {
    Fake& mul = m.fake(P::Rid::rtl_lmul);
    mul.pops = 8;
    mul.action = [&seen, &mul] {
        const auto& a = mul.calls.back().args;
        seen.push_back(hex(a[1]) + hex(a[0]) + "*" + hex(a[3]) + hex(a[2]));
        cpu_regs.DX = 0x0012, cpu_regs.AX = uint16_t(0x3400 + seen.size());
    };
    return mul;
}

TYPED_TEST(FrontOptions, TheRoundLimitIsTheLibrarysProduct) {
    using P = TypeParam;
    {
        OptionsFolder<P> o;
        std::vector<std::string> seen;
        product_stand_in(o.m, seen);
        o.f.put("OPTIONS.DAT", words({0, 10, 2, 1}));
        ASSERT_TRUE(o.m.call(P::Rid::front_load_options_file).returned);
        EXPECT_EQ(seen, (std::vector<std::string>{"00000002*0000EA60"}));
        EXPECT_EQ(o.m.ds_dword(P::ds::round_time_limit), 0x00123401u);
    }
    Screen<P> s({14, 16});
    std::vector<std::string> seen;
    product_stand_in(s.m, seen);
    s.set(3, 4, {0, 10, 2, 1});
    ASSERT_TRUE(s.run().returned);
    EXPECT_EQ(seen, (std::vector<std::string>{"00000002*0000EA60", "00000003*0000EA60"}));
    EXPECT_EQ(s.m.ds_dword(P::ds::round_time_limit), 0x00123402u);
}

// The joystick word comes from four tests of the selectors in order, the
// first match deciding: boxer 1's selector is read for it only when boxer
// 0's is neither joystick.
TYPED_TEST(FrontOptions, TheJoystickTestsStopAtTheFirstMatch) {
    using P = TypeParam;
    struct Case {
        uint16_t s0, s1, joystick;
        std::vector<uint16_t> reads;  // of the two selectors, after the computer flags
    };
    const uint16_t A = P::ds::control_selectors, B = P::ds::control_selector_1;
    const Case cases[] = {
        {2, 3, 1, {A}}, {1, 4, 1, {A, A}}, {3, 2, 1, {A, A, B}}, {5, 1, 1, {A, A, B, B}}, {3, 4, 0, {A, A, B, B}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_set_computer);
        m.set_ds_word(A, c.s0), m.set_ds_word(B, c.s1);
        const std::vector<uint16_t> all = data_segment_reads(
            P::dgroup, [&] { ASSERT_TRUE(m.call(P::Rid::front_any_control_1_or_2).returned); });
        std::vector<uint16_t> reads;
        for (uint16_t off : all)
            if (off == A || off == B) reads.push_back(off);
        ASSERT_GE(reads.size(), 2u);
        EXPECT_EQ(std::vector<uint16_t>(reads.begin() + 2, reads.end()), c.reads) << c.s0 << "," << c.s1;
        EXPECT_EQ(m.word(WATCHED_DATA, P::ds::joystick_in_use), c.joystick) << c.s0 << "," << c.s1;
    }
}

TYPED_TEST(FrontOptions, ControlSelectorsNeverShareAControl) {
    using P = TypeParam;
    struct Case {
        uint16_t widget, s0, s1;
        std::deque<uint16_t> calibration;
        uint16_t want0, want1;
        std::vector<std::string> calls;
        const char* why;
    };
    const Case cases[] = {
        {6,
         3,
         1,
         {0},
         1,
         4,
         {"mod_joystick_keep_second()", "front_joystick_calibration(1)"},
         "boxer 1 leaves joystick 1 for the keypad, released before the calibration"},
        {3, 3, 4, {}, 4, 3, {}, "boxer 0 on the left keys goes to the keypad"},
        {4, 4, 3, {}, 3, 4, {}, "boxer 0 on the keypad goes to the left keys"},
        {2,
         4,
         3,
         {1},
         3,
         4,
         {"front_joystick_calibration(2)"},
         "joystick 2 given up by boxer 1: he goes to the keypad, boxer 0 to the left keys"},
        {1, 4, 3, {1}, 4, 3, {"front_joystick_calibration(1)"}, "joystick 1 given up by boxer 1: the left keys"},
        {7,
         1,
         2,
         {0},
         2,
         3,
         {"mod_joystick_keep_first()", "mod_joystick_keep_second()", "front_joystick_calibration(2)"},
         "boxer 0 takes joystick 2 from boxer 1 and lets joystick 1 go"},
        {1,
         3,
         1,
         {0},
         3,
         1,
         {"front_joystick_calibration(1)"},
         "a joystick chosen again: no release, calibrated again"},
        {8, 2, 3, {}, 3, 4, {"mod_joystick_keep_first()"}, "boxer 0 leaves joystick 2 for the left keys"},
        {10, 1, 5, {}, 5, 5, {"mod_joystick_keep_second()"}, "both may be computer-driven"},
        {5, 3, 2, {}, 3, 5, {"mod_joystick_keep_first()"}, "boxer 1 lets joystick 2 go"},
    };
    for (const Case& c : cases) {
        Screen<P> s({c.widget, 16}, c.calibration);
        s.set(c.s0, c.s1, {0, 10, 3, 1});
        ASSERT_TRUE(s.run().returned) << c.why;
        EXPECT_EQ(s.m.ds_word(P::ds::control_selectors), c.want0) << c.why;
        EXPECT_EQ(s.m.ds_word(P::ds::control_selector_1), c.want1) << c.why;
        EXPECT_EQ(s.acting(), c.calls) << c.why;
    }
}

// Moving a boxer off a joystick tests his selector for each stick afresh:
// boxer 1 going to the left-hand keys asks for joystick 2 first, every
// other move for joystick 1 first. A release that moved the selector on to
// the other stick (a stand-in that writes it) shows which test came first.
TYPED_TEST(FrontOptions, ReleasingAJoystickTestsTheSticksInTheirOrder) {
    using P = TypeParam;
    struct Case {
        uint16_t widget, s0, s1;
        std::vector<std::string> calls;
        const char* why;
    };
    const Case cases[] = {
        {3, 4, 1, {"mod_joystick_keep_second()"}, "boxer 1 to the left keys: joystick 2 tested before joystick 1"},
        {3, 4, 2, {"mod_joystick_keep_first()", "mod_joystick_keep_second()"}, "boxer 1 to the left keys, on 2"},
        {4, 3, 1, {"mod_joystick_keep_second()", "mod_joystick_keep_first()"}, "boxer 1 to the keypad: 1 first"},
        {5, 3, 1, {"mod_joystick_keep_second()", "mod_joystick_keep_first()"}, "boxer 1 to the computer: 1 first"},
        {8, 1, 4, {"mod_joystick_keep_second()", "mod_joystick_keep_first()"}, "boxer 0 to the left keys: 1 first"},
        {8, 2, 4, {"mod_joystick_keep_first()"}, "boxer 0 to the left keys, on 2"},
    };
    for (const Case& c : cases) {
        Screen<P> s({c.widget, 16});
        s.set(c.s0, c.s1, {0, 10, 3, 1});
        const uint16_t own = c.widget <= 5 ? P::ds::control_selector_1 : P::ds::control_selectors;
        // Releasing joystick 1 leaves the selector on 2, releasing 2 on 1.
        auto moves_to = [&s, own](uint16_t stick) {
            return [&s, own, stick] { s.m.set_ds_word(own, stick); };
        };
        watch(s.m, s.log, P::Rid::mod_joy_button2_down, "", moves_to(2));
        watch(s.m, s.log, P::Rid::mod_joy_button1_down, "", moves_to(1));
        ASSERT_TRUE(s.run().returned) << c.why;
        EXPECT_EQ(s.acting(), c.calls) << c.why;
    }
}

// The calibration screen: the stick's readings, buttons and keys scripted.
template <class P>
struct Calibration {
    GameMachine<P> m;
    SharedCallLog log;
    std::deque<std::pair<int16_t, int16_t>> positions;
    Calibration() {
        for (typename P::Rid id : {P::Rid::ui_mouse_hide, P::Rid::ui_mouse_show, P::Rid::input_joystick_button1,
                            P::Rid::input_joystick_button2, P::Rid::snd_music_enable,
                            P::Rid::mod_joy_button1_down, P::Rid::mod_joy_button2_down})
            watch(m, log, id, "");
        watch(m, log, P::Rid::snd_music_disable, "", [this] { m.poke(P::dgroup, P::ds::snd_music_on, {0}); });
        for (typename P::Rid id : {P::Rid::gfx_set_text_colors, P::Rid::mod_draw_text_centred}) watch(m, log, id, "wn");
        watch(m, log, P::Rid::poly_draw_line, "nnnnn");
        watch(m, log, P::Rid::gfx_fill_rect, "nnnnn");
        m.fake(P::Rid::input_joystick_read).action = [this] { cpu_regs.AX = next("buttons"); };
        m.fake(P::Rid::input_call_poll_hook).action = [this] { cpu_regs.AX = next("keys"); };
        for (typename P::Rid id : {P::Rid::input_joystick_x1, P::Rid::input_joystick_x2})
            m.fake(id).action = [this] { cpu_regs.AX = uint16_t(positions.empty() ? 0 : positions.front().first); };
        for (typename P::Rid id : {P::Rid::input_joystick_y1, P::Rid::input_joystick_y2})
            m.fake(id).action = [this] {
                cpu_regs.AX = uint16_t(positions.empty() ? 0 : positions.front().second);
                if (positions.size() > 1) positions.pop_front();
            };
        m.poke(P::dgroup, P::ds::stick_button_shifts + 2, {0});  // stick 1 as it is, stick 2 from the high byte
        m.poke(P::dgroup, P::ds::stick_button_shifts + 4, {8});
        m.set_ds_word(P::ds::ui_text_colour, 0x0F), m.set_ds_word(P::ds::calibration_colour, 0x0C);
    }
    uint16_t next(const std::string& name) {
        auto& q = log.answers[name];
        if (q.empty()) return 0;
        uint16_t v = q.front();
        q.pop_front();
        return v;
    }
    std::vector<std::string> fills() const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind("gfx_fill_rect", 0) == 0) out.push_back(l.substr(14));
        return out;
    }
};

std::string cell(int cx, int cy, int colour) {
    return std::to_string(129 + 22 * cx) + "," + std::to_string(145 + 14 * cy) + ",19,11," + std::to_string(colour) +
           ")";
}

TYPED_TEST(FrontOptions, CalibrationLightsTheStickCell) {
    using P = TypeParam;
    Calibration<P> c;
    // Readings at the cell boundaries, one pass each; then a fire button.
    c.positions = {{0, 0}, {5, 14}, {-9, -31}, {-8, -60}, {14, 15}, {15, 99}, {40, 15}, {40, 15}};
    c.log.answers["buttons"] = {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x20, 0};
    c.log.answers["keys"] = {};
    c.m.poke(P::dgroup, P::ds::snd_music_on, {1});
    CallResult r = c.m.call(P::Rid::front_joystick_calibration, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    const std::vector<std::string> want = {
        cell(1, 1, 12),                   // (0, 0): the centre
                                          // (5, 14): the same cell, nothing drawn
        cell(1, 1, 0), cell(0, 0, 12),    // (-9, -31)
        cell(0, 0, 0), cell(1, 0, 12),    // (-8, -60): clamped to row 0
        cell(1, 0, 0), cell(1, 2, 12),    // (14, 15)
        cell(1, 2, 0), cell(2, 2, 12),    // (15, 99)
                                          // (40, 15): still column 2, row 2
        "0,133,320,66,0)"};
    EXPECT_EQ(c.fills(), want);
    const std::vector<std::string> head(c.log.lines.begin(), c.log.lines.begin() + 9);
    EXPECT_EQ(head,
              (std::vector<std::string>{"ui_mouse_hide()", routine_name<P>(P::Rid::input_joystick_button1) + "()", "gfx_set_text_colors(000F,0)",
                                        "mod_draw_text_centred(" + hex(P::ds::calibration_line_1) + ",133)",
                                        "mod_draw_text_centred(" + hex(P::ds::calibration_line_2) + ",191)",
                                        "poly_draw_line(127,157,193,157,12)", "poly_draw_line(127,171,193,171,12)",
                                        "poly_draw_line(149,143,149,185,12)", "poly_draw_line(171,143,171,185,12)"}));
    EXPECT_EQ(c.log.count("snd_music_disable()"), 1u) << "the music is off from the first pass";
    EXPECT_EQ(c.log.count("snd_music_enable()"), 1u);
    EXPECT_EQ(c.log.count("mod_joystick_keep_first()") + c.log.count("mod_joystick_keep_second()"), 0u);
}

TYPED_TEST(FrontOptions, CalibrationWaysOut) {
    using P = TypeParam;
    struct Case {
        uint16_t n;
        std::deque<uint16_t> buttons, keys;
        uint8_t music;
        uint16_t sound;
        uint16_t result;
        std::vector<std::string> release;
        bool music_back;
    };
    const Case cases[] = {
        // Stick 2's buttons are the high byte's; stick 1's in the low byte do not count.
        {2, {0, 0x0010, 0x1000}, {0, 0}, 1, 0, 0, {}, true},
        {2, {0, 0}, {0x1C0D, 27}, 1, 6, 1, {"mod_joystick_keep_first()"}, false},
        {1, {0, 0}, {27}, 0, 0, 1, {"mod_joystick_keep_second()"}, false},
        {3, {0, 0}, {27}, 1, 0, 1, {"mod_joystick_keep_first()"}, true},  // any n but 1 is stick 2
    };
    for (const Case& k : cases) {
        Calibration<P> c;
        c.m.poke(P::dgroup, P::ds::stick_button_shifts + 6, {8});
        c.log.answers["buttons"] = k.buttons;
        c.log.answers["keys"] = k.keys;
        c.m.poke(P::dgroup, P::ds::snd_music_on, {k.music});
        c.m.set_ds_word(P::ds::sound_setting, k.sound);
        CallResult r = c.m.call(P::Rid::front_joystick_calibration, {k.n});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, k.result) << k.n;
        std::vector<std::string> release;
        for (const std::string& l : c.log.lines)
            if (l.rfind("mod_joystick_keep", 0) == 0) release.push_back(l);
        EXPECT_EQ(release, k.release) << k.n;
        EXPECT_EQ(c.log.count(routine_name<P>(P::Rid::input_joystick_button2) + "()"), k.n == 1 ? 0u : 1u);
        EXPECT_EQ(c.log.count("snd_music_enable()"), k.music_back ? 1u : 0u) << k.n;
    }
}

// The stick's number stays in the calibration's frame: the button's and
// each axis's call are chosen by a compare of it, each button reading takes
// its shift count by it after the call, and Esc compares it again for the
// release. A press: the wait before (1 reading), a pass that reads both axes
// and one that finds the press, the wait after. Esc: the wait before, a
// pass that finds Esc, the wait after.
TYPED_TEST(FrontOptions, CalibrationReadsTheSticksNumberAtEachCompareAndIndex) {
    using P = TypeParam;
    constexpr uint16_t STICK = RoutineMachine::STACK_TOP - 2;
    struct Case {
        uint16_t n;
        bool esc;
        size_t reads;
    };
    for (const Case k : {Case{1, false, 1 + 1 + 3 + 1 + 1}, Case{2, false, 1 + 1 + 3 + 1 + 1}, Case{1, true, 1 + 1 + 2 + 1},
                         Case{2, true, 1 + 1 + 2 + 1}}) {
        Calibration<P> c;
        const uint16_t press = k.n == 1 ? 0x0010 : 0x1000;
        c.log.answers["buttons"] = k.esc ? std::deque<uint16_t>{0, 0, 0} : std::deque<uint16_t>{0, 0, press, 0};
        c.log.answers["keys"] = k.esc ? std::deque<uint16_t>{27} : std::deque<uint16_t>{0};
        ReadLog log;
        CallResult r = c.m.call(P::Rid::front_joystick_calibration, {k.n});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, k.esc ? 1 : 0);
        EXPECT_EQ(std::count(log.all().begin(), log.all().end(), ReadSeen{cpu_linear(P::dgroup, STICK), 2}),
                  ptrdiff_t(k.reads))
            << k.n << (k.esc ? " esc" : " press");
    }
}

// A damaged button shift table: the stick's word is shifted right by the
// count's low five bits (32 shifts by none, 33 by one), the sign filling
// it from 16 on. A press ends the screen with 0, else Esc with 1.
TYPED_TEST(FrontOptions, CalibrationButtonsShiftByTheCountsLowFiveBits) {
    using P = TypeParam;
    struct Case {
        uint8_t count;
        uint16_t buttons;
        bool pressed;
    };
    const Case cases[] = {{8, 0x1000, true},   {16, 0x8000, true},  {17, 0x7FFF, false}, {32, 0x0010, true},
                          {33, 0x0020, true},  {40, 0x1000, true},  {40, 0x0010, false}, {63, 0x8000, true},
                          {255, 0x7FFF, false}};
    for (const Case& k : cases) {
        Calibration<P> c;
        c.m.poke(P::dgroup, P::ds::stick_button_shifts + 4, {k.count});
        c.log.answers["buttons"] = {0, k.buttons};
        c.log.answers["keys"] = {27};
        CallResult r = c.m.call(P::Rid::front_joystick_calibration, {2});
        ASSERT_TRUE(r.returned) << int(k.count);
        EXPECT_EQ(r.regs.AX, k.pressed ? 0 : 1) << "count " << int(k.count) << ", buttons " << hex(k.buttons);
    }
}

// The calibration's frame keeps the stick's reading beside the lit cell: each
// reading goes to the frame and becomes the cell it points at there (BP-12
// the column, BP-14 the row), below the five words of the screen's state.
TYPED_TEST(FrontOptions, CalibrationKeepsTheCellInItsFrame) {
    using P = TypeParam;
    Calibration<P> c;
    c.positions = {{40, -40}, {-20, 3}};
    c.log.answers["buttons"] = {0, 0, 0, 0x10, 0};
    struct Seen {
        uint16_t lit_column, lit_row, column, row;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;  // at each fill: the lit cell and the cell just worked out
    watch(c.m, c.log, P::Rid::gfx_fill_rect, "nnnnn", [&] {
        const uint16_t bp = cpu_regs.BP;
        seen.push_back({c.m.ds_word(uint16_t(bp - 2)), c.m.ds_word(uint16_t(bp - 4)), c.m.ds_word(uint16_t(bp - 12)),
                        c.m.ds_word(uint16_t(bp - 14))});
    });
    uint16_t below_frame = 0;  // BP less SP at the last callee, its return address off
    watch(c.m, c.log, P::Rid::ui_mouse_show, "", [&] { below_frame = uint16_t(cpu_regs.BP - cpu_regs.SP - 4); });
    CallResult r = c.m.call(P::Rid::front_joystick_calibration, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(seen, (std::vector<Seen>{{2, 0, 2, 0},                 // (40, -40): column 2, row 0 lit
                                       {2, 0, 0, 1}, {0, 1, 0, 1},   // (-20, 3): the old cell off, the new one on
                                       {0, 1, 0, 1}}));              // the band cleared
    EXPECT_EQ(below_frame, 14) << "a frame of 14 bytes";
}

// Each pass loads the reading's column word for its cell and stores it, then
// the row's; tests the column against the lit one (the row against the lit
// row only where they match); where the cell is new, tests the lit column
// for -1, copies the column and the row to the lit cell and pushes the new
// cell from them, row first. Letters: the lit column c and row r, the
// reading's column X and row Y. Two passes at one place, then a press.
TYPED_TEST(FrontOptions, CalibrationReadsTheCellWordsWhereItsStepsLoadThem) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // the stick's number, CS:IP, BP
    Calibration<P> c;
    c.positions = {{20, 0}, {20, 0}};
    c.log.answers["buttons"] = {0, 0, 0, 0x10, 0};
    ReadLog log;
    CallResult r = c.m.call(P::Rid::front_joystick_calibration, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(c.fills(), (std::vector<std::string>{cell(2, 1, 12), "0,133,320,66,0)"}));
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, BP), {{-2, 'c'}, {-4, 'r'}, {-12, 'X'}, {-14, 'Y'}}),
              "XYXc"
              "cXYYX"  // the new cell: the lit column's test, the copy, the pushes
              "XYXcYr");
}

TYPED_TEST(FrontOptions, ControlFlagsFromTheSelectors) {
    using P = TypeParam;
    struct Case {
        uint16_t s0, s1;
        uint16_t computer0, computer1, joystick;
    };
    const Case cases[] = {{5, 3, 1, 0, 0}, {4, 2, 0, 0, 1}, {1, 5, 0, 1, 1}, {5, 5, 1, 1, 0}, {3, 4, 0, 0, 0},
                          {0, 6, 0, 0, 0}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& computer = m.fake(P::Rid::ctl_set_computer);
        m.set_ds_word(P::ds::control_selectors, c.s0);
        m.set_ds_word(P::ds::control_selector_1, c.s1);
        m.set_ds_word(P::ds::joystick_in_use, 0x7777);
        ASSERT_TRUE(m.call(P::Rid::front_any_control_1_or_2).returned);
        ASSERT_EQ(computer.count(), 2u);
        EXPECT_EQ(computer.arg(0, 0), 0);
        EXPECT_EQ(computer.arg(0, 1), c.computer0) << c.s0;
        EXPECT_EQ(computer.arg(1, 0), 1);
        EXPECT_EQ(computer.arg(1, 1), c.computer1) << c.s1;
        EXPECT_EQ(m.ds_word(P::ds::joystick_in_use), c.joystick) << c.s0 << "," << c.s1;
    }
}

// With the music on the calibration turns it off on its first pass and on
// again at its end: a far call each on top of the way with the music off.
TYPED_TEST(FrontOptions, TheCalibrationsMusicCallsAreCharged) {
    using P = TypeParam;
    auto spent = [](uint8_t music) {
        Calibration<P> c;
        c.log.answers["buttons"] = {0, 0x0010, 0x1000};
        c.log.answers["keys"] = {0, 0};
        c.m.poke(P::dgroup, P::ds::snd_music_on, {music});
        c.m.set_ds_word(P::ds::sound_setting, 0);
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(c.m.call(P::Rid::front_joystick_calibration, {2}).returned);
        EXPECT_EQ(c.log.count("snd_music_disable()") + c.log.count("snd_music_enable()"), music ? 2u : 0u);
        return cpu_cycles - start;
    };
    EXPECT_GE(spent(1) - spent(0), 2u);
}

// The screen's and the load's calls into their own segment are PUSH CS and
// a near CALL: the stretch before each charges the PUSH CS too.
TYPED_TEST(FrontOptions, ItsCallsIntoItsOwnSegmentChargePushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    {
        const auto before = call_clock::CallClock<P>::table();
        Screen<P> s(std::deque<uint16_t>{0, 11, 12, 13, 14, 15, 1, 2, 3, 9, 10, 16}, {1, 0});
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.run().returned);
        EXPECT_EQ(stretches_before<P>(start, {R::front_load_picture, R::front_joystick_calibration,
                                              R::front_any_control_1_or_2, R::front_release_picture_slot,
                                              R::front_save_options_file}),
                  (std::vector<uint64_t>{8, 17, 17, 5, 4, 2}));
    }
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    for (R id : {R::front_load_file_or_prompt, R::mem_free, R::fight_set_option_flags}) m.fake(id);
    m.fake(R::res_load_raw2).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
    m.fake(R::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(R::front_load_options_file).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::front_load_file_or_prompt}), (std::vector<uint64_t>{10}));
}

// Each stretch between two calls charges its pushes, the CALL and the ADD SP
// after a call with arguments; the way out its RETF: on the screen's every
// choice, Esc included, and on each way through the calibration and the file.
TYPED_TEST(FrontOptions, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    for (bool esc : {false, true}) {
        Screen<P> s(esc ? std::deque<uint16_t>{0, 11, 12, 13, 14, 15, 1}
                        : std::deque<uint16_t>{0, 11, 12, 13, 14, 15, 1, 2, 3, 9, 10, 16},
                    {1, 0});
        if (esc) s.log.answers["input_bios_key_waiting"] = {0, 0, 0, 0, 0, 0, 0, 0, 27};
        watch(s.m, s.log, P::Rid::rtl_itoa, "nnn");
        watch(s.m, s.log, P::Rid::rtl_strcat, "nn");
        CallStretches stretches(s.log);
        ASSERT_TRUE(s.run().returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << esc;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << esc;
    }
    for (uint16_t n : {1, 2}) {
        Calibration<P> c;
        c.positions = {{0, 0}, {40, -40}, {40, -40}};
        c.log.answers["buttons"] = {0, 0, 0, 0, n == 1 ? uint16_t(0x10) : uint16_t(0), 0};
        c.log.answers["keys"] = {0, 0, 0, 27};
        c.m.poke(P::dgroup, P::ds::snd_music_on, {1});
        // The stick's fakes logged too, answering as the fixture's do.
        watch(c.m, c.log, P::Rid::input_joystick_read, "", [&c] { cpu_regs.AX = c.next("buttons"); });
        watch(c.m, c.log, P::Rid::input_call_poll_hook, "", [&c] { cpu_regs.AX = c.next("keys"); });
        for (typename P::Rid id : {P::Rid::input_joystick_x1, P::Rid::input_joystick_x2})
            watch(c.m, c.log, id, "", [&c] { cpu_regs.AX = uint16_t(c.positions.front().first); });
        for (typename P::Rid id : {P::Rid::input_joystick_y1, P::Rid::input_joystick_y2})
            watch(c.m, c.log, id, "", [&c] {
                cpu_regs.AX = uint16_t(c.positions.front().second);
                if (c.positions.size() > 1) c.positions.pop_front();
            });
        CallStretches stretches(c.log);
        ASSERT_TRUE(c.m.call(P::Rid::front_joystick_calibration, {n}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << n;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << n;
    }
    for (bool present : {true, false}) {
        GameMachine<P> m;
        CallLog log;
        constexpr uint16_t BLOCK = 0x6000;
        for (uint16_t i = 0; i < 4; i++) m.poke_word(BLOCK, uint16_t(2 * i), std::array<uint16_t, 4>{1, 7, 2, 0}[i]);
        watch(m, log, P::Rid::front_load_file_or_prompt, "nn");
        watch(m, log, P::Rid::res_load_raw2, "n", [present] { cpu_regs.AX = 0, cpu_regs.DX = present ? BLOCK : 0; });
        watch(m, log, P::Rid::mem_alloc, "nn", [] { cpu_regs.AX = 0, cpu_regs.DX = BLOCK; });
        watch(m, log, P::Rid::mem_free, "f");
        watch(m, log, P::Rid::fight_set_option_flags, "n");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::front_load_options_file).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << present;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << present;
        EXPECT_EQ(m.ds_word(P::ds::option_rounds), present ? 7 : 10);
    }
    {
        // The save goes under a temporary name; a failure leaves the rename out.
        GameMachine<P> m;
        CallLog log;
        constexpr uint16_t BLOCK = 0x6000;
        watch(m, log, P::Rid::mem_alloc, "nn", [] { cpu_regs.AX = 0, cpu_regs.DX = BLOCK; });
        EntryCharge charge;
        uint64_t before_save = 0;  // the charge of the block the save's CALL ends
        watch(m, log, P::Rid::sys_save_file2, "nfd", [&] { before_save = charge.charges().back(); });
        watch(m, log, P::Rid::mem_free, "f");
        log.answers["sys_save_file2"] = {5};
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::front_save_options_file).returned);
        EXPECT_EQ(log.names(), (std::vector<std::string>{"mem_alloc", "sys_save_file2", "mem_free"}));
        // The extension's four stores, five pushes and the CALL.
        EXPECT_EQ(before_save, 10u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::ctl_set_computer, "nn");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::front_any_control_1_or_2).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}


// Stretches whose stated steps fix their least count: the save's frame ahead
// of its first call; the calibration's frame with its four stores; the cell
// worked out from the stick (a clamped axis one more) up to the lit cell's
// fill; the stick's compare ahead of the Esc release; a named widget's
// dispatch between the choice and its arm.
TYPED_TEST(FrontOptions, StretchesHoldTheirStatedSteps) {
    using P = TypeParam;
    using R = typename P::Rid;
    {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(R::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        m.fake(R::mem_free);
        m.fake(R::sys_save_file2).action = [] { cpu_regs.AX = 5; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::front_save_options_file).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::mem_alloc}), (std::vector<uint64_t>{8}));
    }
    struct Case {
        uint16_t n;
        int16_t x;
        uint64_t entry, cell, release;
    };
    for (const Case& c : {Case{1, 10, 9, 46, 6}, Case{2, 100, 9, 47, 5}}) {
        SCOPED_TRACE(c.n);
        const auto before = call_clock::CallClock<P>::table();
        Calibration<P> k;
        k.positions = {{c.x, 10}};
        k.log.answers["keys"] = {0, 27};
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(k.m.call(R::front_joystick_calibration, {c.n}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const auto& lines = call_clock::state().lines;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], std::string(P::addr[size_t(R::ui_mouse_hide)].name));
        EXPECT_EQ(runs[0], c.entry);
        const R y = c.n == 1 ? R::input_joystick_y1 : R::input_joystick_y2;
        const R down = c.n == 1 ? R::mod_joy_button2_down : R::mod_joy_button1_down;
        size_t cells = 0, releases = 0;
        for (size_t i = 1; i < lines.size(); i++) {
            if (lines[i] == P::addr[size_t(R::gfx_fill_rect)].name && lines[i - 1] == P::addr[size_t(y)].name) {
                EXPECT_EQ(runs[i], c.cell);
                cells++;
            }
            if (lines[i] == P::addr[size_t(down)].name) {
                EXPECT_EQ(runs[i], c.release);
                releases++;
            }
        }
        EXPECT_EQ(cells, 1u);
        EXPECT_EQ(releases, 1u);
    }
    {
        const auto before = call_clock::CallClock<P>::table();
        Screen<P> s(std::deque<uint16_t>{11, 16});
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.run().returned);
        EXPECT_EQ(stretches_before<P>(start, {R::ui_get_widget_value}), (std::vector<uint64_t>{9}))
            << "the choice's store and test, the dispatch, the number moved and pushed, CALL";
    }
}

// The stretch from a call of `from` to the call right after it, `to`.
inline uint64_t run_between(const std::string& from, const std::string& to) {
    const auto& st = call_clock::state();
    for (size_t i = 0; i + 1 < st.lines.size(); i++)
        if (st.lines[i] == from && st.lines[i + 1] == to) return st.at[i + 1] - st.at[i];
    ADD_FAILURE() << from << " then " << to << " not seen";
    return 0;
}

// Ways whose steps the charges must hold: a step of the rounds or the
// length that wraps takes its MOV more (the take's store and test, the
// dispatch's load, compare and jump, INC, CMP, JLE, the MOV, then the
// word's copy and the jump out with the event loop's CALL, or the
// product's pushes and CALL); the screen's way out after the save with
// both selectors on the computer (each CMP, JNE and the 49's MOV, then
// MOV SP,BP, POP BP, RETF); the calibration's after the music's call (the
// result into AX, MOV SP,BP, POP BP, RETF).
TYPED_TEST(FrontOptions, TheWrapsAndTheWaysOutChargeTheirSteps) {
    using P = TypeParam;
    using R = typename P::Rid;
    const std::string take = P::addr[size_t(R::ui_take_choice)].name, loop = P::addr[size_t(R::ui_event_loop)].name,
                      product = P::addr[size_t(R::rtl_lmul)].name;
    struct Case {
        uint16_t choice, word, value;
        const std::string* to;
        uint64_t least;
    };
    const Case cases[] = {
        {13, P::ds::option_rounds, 15, &loop, 3 + 3 + 7 + 1},
        {13, P::ds::option_rounds, 7, &loop, 3 + 3 + 6 + 1},
        {14, P::ds::option_round_length, 3, &product, 3 + 3 + 13},
        {14, P::ds::option_round_length, 2, &product, 3 + 3 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " from " << c.value);
        const auto before = call_clock::CallClock<P>::table();
        Screen<P> s({c.choice, 16});
        std::vector<std::string> seen;
        product_stand_in(s.m, seen);
        s.m.set_ds_word(c.word, c.value);
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE(s.run().returned);
        EXPECT_GE(run_between(take, *c.to), c.least);
    }
    {
        SCOPED_TRACE("the screen's way out");
        const auto before = call_clock::CallClock<P>::table();
        Screen<P> s({16});
        s.set(5, 5, {0, 10, 3, 1});
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE(s.run().returned);
        ASSERT_EQ(call_clock::state().lines.back(), std::string(P::addr[size_t(R::front_save_options_file)].name));
        EXPECT_GE(cpu_cycles - call_clock::state().at.back(), 3u + 3u + 3u);
    }
    {
        SCOPED_TRACE("the calibration's way out");
        const auto before = call_clock::CallClock<P>::table();
        Calibration<P> k;
        k.m.poke(P::dgroup, P::ds::stick_button_shifts + 6, {8});
        k.log.answers["buttons"] = {0, 0x0010, 0x1000};
        k.log.answers["keys"] = {0, 0};
        k.m.poke(P::dgroup, P::ds::snd_music_on, {1});
        k.m.set_ds_word(P::ds::sound_setting, 0);
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE(k.m.call(R::front_joystick_calibration, {2}).returned);
        ASSERT_EQ(call_clock::state().lines.back(), std::string(P::addr[size_t(R::snd_music_enable)].name));
        EXPECT_GE(cpu_cycles - call_clock::state().at.back(), 4u);
    }
}
}  // namespace
