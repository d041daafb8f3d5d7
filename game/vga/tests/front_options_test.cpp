// The front module's options: the options file through the real DOS layer
// and memory manager, the options screen's choices (the two boxers' control
// selectors above all), the joystick calibration screen's cells and ways
// out, and the control flags that follow from the selectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/common/tests/block_arena.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Bytes = std::vector<uint8_t>;
constexpr uint16_t DS = Vga::dgroup;

// Builds file contents from words, low byte first, as the machine stores them: {1, 7} becomes 01
// 00 07 00.
Bytes words(std::initializer_list<uint16_t> w) {
    Bytes b;
    for (uint16_t v : w) b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
    return b;
}

// The options file OPTIONS.DAT on disk 1, with the real loaders and writers.
struct OptionsFolder {
    // m has to stay ahead of flags: members are initialised in the order they are declared, and
    // flags is bound to a fake that lives in m.
    M m;
    DosFolder f;
    Fake& flags;
    OptionsFolder() : flags(m.fake(Vga::Rid::fight_set_option_flags)) {
        f.serve(m);
        // The loaders and writers take real blocks from the memory manager, so it needs its arena
        // before the first call.
        block_arena::set_up(m);
        m.poke_text(DS, 0x0910, "OPTIONS.DAT");
        m.set_ds_word(0x01C2, 0), m.set_ds_word(0x01C4, 1);
    }
    // The options record as four words in file order. The second is copied to 0x5EDC, the third is
    // a length in minutes that becomes milliseconds at 0x5ED8, and the fourth is handed to
    // fight_set_option_flags.
    std::vector<uint16_t> record() const {
        return {m.ds_word(0x08DC), m.ds_word(0x08DE), m.ds_word(0x08E0), m.ds_word(0x08E2)};
    }
};

TEST(FrontOptions, FileLoadsAsItIsAndSavesBack) {
    struct Case {
        std::vector<uint16_t> file;
        uint16_t rounds;
        uint32_t limit;
    };
    // The length is multiplied by 60000 after sign extension, so 2 gives 120000 and 0xFFFF, taken
    // as -1, gives -60000. Loading does no range check; the screen's own steps bring values back
    // into range later.
    const Case cases[] = {
        {{1, 7, 2, 0}, 7, 120000},
        {{0, 40, 5, 9}, 40, 300000},                      // out of the screen's ranges: taken as they are
        {{0, 3, 0xFFFF, 1}, 3, uint32_t(-60000)},         // a negative length, sign-extended
        {{0, 3, 0x8000, 1}, 3, uint32_t(-32768 * 60000)}, // the 32-bit product wraps
    };
    for (const Case& c : cases) {
        OptionsFolder o;
        o.f.put("OPTIONS.DAT", words({c.file[0], c.file[1], c.file[2], c.file[3]}));
        ASSERT_TRUE(o.m.call(Vga::Rid::front_load_options_file).returned);
        EXPECT_EQ(o.record(), c.file);
        EXPECT_EQ(o.m.ds_word(0x5EDC), c.rounds);
        EXPECT_EQ(o.m.ds_dword(0x5ED8), c.limit);
        ASSERT_EQ(o.flags.count(), 1u);
        EXPECT_EQ(o.flags.arg(0, 0), c.file[3]);
        // 0x792C moves while a block is held, so an equal value after a call shows that its block
        // was returned.
        const uint16_t arena_top = o.m.ds_word(0x792C);
        // Changed and saved: the 8-byte file of the four words.
        o.m.set_ds_word(0x08DE, 12), o.m.set_ds_word(0x08E2, 0xBEEF);
        ASSERT_TRUE(o.m.call(Vga::Rid::front_save_options_file).returned);
        // The first and third words were not touched in between and must come through the round
        // trip as loaded; 0xBEEF shows that saving checks no range either.
        EXPECT_EQ(o.f.get("OPTIONS.DAT"), words({c.file[0], 12, c.file[2], 0xBEEF}));
        EXPECT_EQ(o.m.ds_word(0x792C), arena_top) << "the save's block is given back";
        ASSERT_TRUE(o.m.call(Vga::Rid::front_load_options_file).returned);
        EXPECT_EQ(o.m.ds_word(0x792C), arena_top) << "the load's block is given back";
    }
}

TEST(FrontOptions, SavedFileGoesToTheSaveFolderAndIsReadFromThere) {
    M m;
    DosFolder game, saves;
    // With a save folder set, writes go there and reads look there first. The two folders get
    // different records, so the test can tell which copy was used.
    game.layer.save_folder = saves.path.c_str();
    game.serve(m);
    block_arena::set_up(m);
    m.fake(Vga::Rid::fight_set_option_flags);
    m.poke_text(DS, 0x0910, "OPTIONS.DAT");
    game.put("OPTIONS.DAT", words({0, 10, 3, 1}));
    m.set_ds_word(0x08DC, 1), m.set_ds_word(0x08DE, 5), m.set_ds_word(0x08E0, 2), m.set_ds_word(0x08E2, 0);
    ASSERT_TRUE(m.call(Vga::Rid::front_save_options_file).returned);
    EXPECT_EQ(saves.get("OPTIONS.DAT"), words({1, 5, 2, 0}));
    EXPECT_EQ(game.get("OPTIONS.DAT"), words({0, 10, 3, 1})) << "the game's copy stays";
    // Clearing the word first means the 5 can come from nowhere but a file, and the game folder's
    // copy would have given 10.
    m.set_ds_word(0x08DE, 0);
    ASSERT_TRUE(m.call(Vga::Rid::front_load_options_file).returned);
    EXPECT_EQ(m.ds_word(0x08DE), 5);
    // The saved 2 minutes make 120000; the game's copy, with 3, would have made 180000.
    EXPECT_EQ(m.ds_dword(0x5ED8), 120000u);
}

TEST(FrontOptions, ShortFileReadsWhatTheBlockHeld) {
    OptionsFolder o;
    // The arena is filled with a marker before the load, so words the file does not supply can be
    // recognised afterwards.
    for (uint16_t i = 0; i < 0x100; i++) o.m.poke(block_arena::START, i, {0xA5});
    // Four bytes cover the first two words of the record. The other two are still read from the
    // block and show the marker, so the loader does not look at the file's length.
    o.f.put("OPTIONS.DAT", words({1, 7}));
    ASSERT_TRUE(o.m.call(Vga::Rid::front_load_options_file).returned);
    EXPECT_EQ(o.record(), (std::vector<uint16_t>{1, 7, 0xA5A5, 0xA5A5}));
    EXPECT_EQ(o.m.ds_word(0x5EDC), 7);
}

TEST(FrontOptions, DefaultsWhenTheFileCannotBeLoaded) {
    OptionsFolder o;
    // The file is there and differs from the defaults in each word, so a record read from it could
    // not pass for them.
    o.f.put("OPTIONS.DAT", words({1, 2, 3, 4}));
    Fake& raw = o.m.fake(Vga::Rid::res_load_raw2);
    // A null far pointer in DX:AX is how the raw loader reports failure.
    raw.action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };
    ASSERT_TRUE(o.m.call(Vga::Rid::front_load_options_file).returned);
    EXPECT_EQ(o.record(), (std::vector<uint16_t>{0, 10, 3, 1}));
    // The defaults go through the same steps as a loaded record: 10 is copied, 3 minutes become
    // 180000, and the last word still reaches fight_set_option_flags.
    EXPECT_EQ(o.m.ds_word(0x5EDC), 10);
    EXPECT_EQ(o.m.ds_dword(0x5ED8), 180000u);
    EXPECT_EQ(o.flags.arg(0, 0), 1);
}

TEST(FrontOptions, SaveOfAnUnchangedRecordWritesTheSameFile) {
    OptionsFolder o;
    const Bytes file = words({1, 15, 3, 0});
    o.f.put("OPTIONS.DAT", file);
    ASSERT_TRUE(o.m.call(Vga::Rid::front_load_options_file).returned);
    // With the file removed, the one found afterwards must have been written by the save and
    // cannot be a leftover.
    o.f.remove("OPTIONS.DAT");
    ASSERT_TRUE(o.m.call(Vga::Rid::front_save_options_file).returned);
    EXPECT_EQ(o.f.get("OPTIONS.DAT"), file);
}

// The options screen with every callee watched; the toolkit answers the
// scripted choices and the calibration the scripted results.
struct Screen {
    M m;
    CallLog log;
    // Both scripts are handed out in order, one answer per call. The choices have to end in 16,
    // the leaving widget, unless a key ends the screen as in the Esc test.
    Screen(std::deque<uint16_t> choices, std::deque<uint16_t> calibrations = {}) {
        for (Vga::Rid id : {Vga::Rid::ui_mouse_hide, Vga::Rid::ui_mouse_show, Vga::Rid::surf_select_back_buffer,
                            Vga::Rid::show_reveal_screen, Vga::Rid::ui_event_loop, Vga::Rid::surf_free_back_buffer,
                            Vga::Rid::ui_end_screen, Vga::Rid::front_save_options_file,
                            Vga::Rid::front_any_control_1_or_2, Vga::Rid::input_bios_key_waiting,
                            Vga::Rid::mod_joy_button1_down, Vga::Rid::mod_joy_button2_down})
            watch(m, log, id, "");
        for (Vga::Rid id : {Vga::Rid::front_load_picture, Vga::Rid::front_release_picture_slot,
                            Vga::Rid::gfx_clear_clip_window, Vga::Rid::fight_set_option_flags,
                            Vga::Rid::career_notice_dialog, Vga::Rid::front_joystick_calibration})
            watch(m, log, id, "n");
        watch(m, log, Vga::Rid::ui_press_widget, "nn");
        watch(m, log, Vga::Rid::ui_get_widget_value, "n");
        watch(m, log, Vga::Rid::ui_begin_screen, "wn");
        watch(m, log, Vga::Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, Vga::Rid::surf_select_text_state, "f");
        watch(m, log, Vga::Rid::game_print_centered, "wnw");
        watch(m, log, Vga::Rid::gfx_set_text_colors, "ww");
        Fake& field = watch(m, log, Vga::Rid::ui_draw_text_in_field, "wnnnw");
        // The field's text is composed just before the call, so it is read here and logged as text
        // with its position. This action replaces watch()'s own, which is why the log holds
        // "field(12,138)" and no ui_draw_text_in_field line.
        field.action = [this, &field] {
            auto a = field.calls.back().args;
            log.lines.push_back("field(" + ds_text(m, a[0]) + "," + std::to_string(a[1]) + ")");
        };
        watch(m, log, Vga::Rid::ui_take_choice, "");
        log.answers["ui_take_choice"] = std::move(choices);
        log.answers["front_joystick_calibration"] = std::move(calibrations);
        m.poke_text(DS, 0x0B08, " min");
        // Three different colour words, so the log shows which one each text call took: 0F and 11
        // for the fields, 22 for the title.
        m.set_ds_word(0x676A, 0x0F), m.set_ds_word(0x678E, 0x11), m.set_ds_word(0x6792, 0x22);
        // The picture's far pointer, offset then segment. Its callee is watched, so no picture
        // data is needed behind it.
        m.set_ds_word(0xCD52, 0x0010), m.set_ds_word(0xCD54, 0x6000);
        set(3, 4, {0, 10, 3, 1});
    }
    // Sets the control selectors of boxers 0 and 1 and the options record. options must hold four
    // words, as the loop indexes four without looking at its size.
    void set(uint16_t s0, uint16_t s1, std::vector<uint16_t> options) {
        m.set_ds_word(0x08D6, s0), m.set_ds_word(0x08D8, s1);
        for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(0x08DC + 2 * i), options[i]);
    }
    CallResult run() { return m.call(Vga::Rid::front_options_screen); }
    // The lines between the first choice taken and the next event-loop pass.
    std::vector<std::string> acting() const {
        // Cutting the log here isolates what one choice caused from the set-up before it and the
        // redrawing and leaving after it. With no later event-loop pass the rest of the log is
        // returned.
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

TEST(FrontOptions, ScreenShowsTheSettingsAndSavesOnLeaving) {
    Screen s({16});
    s.set(2, 5, {1, 12, 2, 0});
    // 7 is a marker: a word still at 7 was left alone, while a computer-driven boxer's word
    // becomes 49.
    s.m.set_ds_word(0x0BD6, 7), s.m.set_ds_word(0x0BD8, 7);
    // Two far pointers with distinct halves. They must come out as 1111:2222 for the title and
    // 3333:4444 after it, so a mix-up of pointers or of their halves shows.
    s.m.set_ds_word(0xC80A, 0x2222), s.m.set_ds_word(0xC80C, 0x1111);
    s.m.set_ds_word(0x92F2, 0x4444), s.m.set_ds_word(0x92F4, 0x3333);
    ASSERT_TRUE(s.run().returned);
    // Boxer 0's selector 2 presses widget 7 (5 + 2) and boxer 1's selector 5 presses widget 5.
    // Widgets 11 and 12 take the first and last words of the record, 1 and 0. After the leaving
    // choice one more event-loop pass runs before the screen is taken down, and saving comes last.
    const std::vector<std::string> want = {
        "front_load_picture(12)", "ui_mouse_hide()", "surf_select_back_buffer()", "gfx_clear_clip_window(0)",
        "gfx_draw_rle_bitmap(6000:0010)", "surf_select_text_state(1111:2222)",
        "game_print_centered(0B1A,27,0022)", "surf_select_text_state(3333:4444)", "ui_begin_screen(17D0,0)",
        "show_reveal_screen()", "ui_mouse_show()", "ui_press_widget(7,0)", "ui_press_widget(5,0)",
        "ui_press_widget(11,1)", "ui_press_widget(12,0)", "ui_mouse_hide()", "gfx_set_text_colors(000F,0011)",
        "field(12,138)", "field(2 min,173)", "ui_mouse_show()", "ui_event_loop()", "input_bios_key_waiting()",
        "ui_take_choice()", "ui_event_loop()", "ui_press_widget(7,0)", "ui_press_widget(5,0)",
        "front_any_control_1_or_2()", "surf_free_back_buffer()", "front_release_picture_slot(12)",
        "ui_end_screen()", "front_save_options_file()"};
    EXPECT_EQ(s.log.lines, want);
    EXPECT_EQ(s.m.ds_word(0x5EDC), 12);
    EXPECT_EQ(s.m.ds_dword(0x5ED8), 120000u);
    EXPECT_EQ(s.m.ds_word(0x0BD6), 7) << "a player-driven boxer 0 leaves its word";
    EXPECT_EQ(s.m.ds_word(0x0BD8), 49) << "a computer-driven boxer 1 leaves 49";
}

TEST(FrontOptions, EscLeavesLikeTheLastWidget) {
    Screen s({});
    // The key is looked at before the choice is taken. Two passes without a key take a choice
    // each; the third sees 27 and leaves without one, hence the count of 2.
    s.log.answers["input_bios_key_waiting"] = {0, 0, 27};
    s.set(5, 3, {0, 10, 3, 1});
    ASSERT_TRUE(s.run().returned);
    EXPECT_EQ(s.log.count("ui_take_choice()"), 2u);
    EXPECT_EQ(s.log.count("front_save_options_file()"), 1u);
    EXPECT_EQ(s.m.ds_word(0x0BD6), 49);
}

TEST(FrontOptions, StepsAndValues) {
    struct Case {
        uint16_t choice;
        std::vector<uint16_t> before, after;
        std::vector<std::string> calls;
    };
    // Widget 13 steps the rounds up to 15 and then back to 3, and widget 14 steps the length
    // through 1, 2, 3. Values above the range wrap to the lowest, as 9 does to 1. Widgets 11 and
    // 12 take over the widget's value, the scripted 5. 15 closes the screen around a notice and
    // opens it again, and 17 changes nothing.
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
         {"ui_end_screen()", "career_notice_dialog(2829)", "ui_begin_screen(17D0,0)"}},
        {17, {0, 10, 3, 1}, {0, 10, 3, 1}, {}},
    };
    for (const Case& c : cases) {
        // 16 follows each choice so that the screen ends, and leaving is also what makes the
        // working values at 0x5EDC and 0x5ED8 worth checking below.
        Screen s({c.choice, 16});
        s.log.answers["ui_get_widget_value"] = {5};
        s.set(3, 4, c.before);
        ASSERT_TRUE(s.run().returned);
        const std::vector<uint16_t> after = {s.m.ds_word(0x08DC), s.m.ds_word(0x08DE), s.m.ds_word(0x08E0),
                                             s.m.ds_word(0x08E2)};
        EXPECT_EQ(after, c.after) << c.choice;
        EXPECT_EQ(s.acting(), c.calls) << c.choice;
        EXPECT_EQ(s.m.ds_word(0x5EDC), c.after[1]) << c.choice;
        // The same signed conversion as in the loader, so the screen and the file agree on the
        // limit.
        EXPECT_EQ(s.m.ds_dword(0x5ED8), uint32_t(int32_t(int16_t(c.after[2])) * 60000)) << c.choice;
    }
}

TEST(FrontOptions, ControlSelectorsNeverShareAControl) {
    struct Case {
        uint16_t widget, s0, s1;
        std::deque<uint16_t> calibration;
        uint16_t want0, want1;
        std::vector<std::string> calls;
        const char* why;
    };
    // Widgets 1 to 5 set boxer 1's selector to that number, and 6 to 10 set boxer 0's to the
    // number less 5. Selectors 1 and 2 are the joysticks, 3 the left keys, 4 the keypad and 5 the
    // computer, the one value both boxers may hold. A calibration result of 0 keeps the joystick
    // and 1 gives it up. keep_second lets joystick 1 go, keep_first joystick 2.
    const Case cases[] = {
        {6, 3, 1, {0}, 1, 4, {"mod_joystick_keep_second()", "front_joystick_calibration(1)"},
         "boxer 1 leaves joystick 1 for the keypad, released before the calibration"},
        {3, 3, 4, {}, 4, 3, {}, "boxer 0 on the left keys goes to the keypad"},
        {4, 4, 3, {}, 3, 4, {}, "boxer 0 on the keypad goes to the left keys"},
        {2, 4, 3, {1}, 3, 4, {"front_joystick_calibration(2)"},
         "joystick 2 given up by boxer 1: he goes to the keypad, boxer 0 to the left keys"},
        {1, 4, 3, {1}, 4, 3, {"front_joystick_calibration(1)"},
         "joystick 1 given up by boxer 1: the left keys"},
        {7, 1, 2, {0}, 2, 3, {"mod_joystick_keep_first()", "mod_joystick_keep_second()", "front_joystick_calibration(2)"},
         "boxer 0 takes joystick 2 from boxer 1 and lets joystick 1 go"},
        {1, 3, 1, {0}, 3, 1, {"front_joystick_calibration(1)"}, "a joystick chosen again: no release, calibrated again"},
        {8, 2, 3, {}, 3, 4, {"mod_joystick_keep_first()"}, "boxer 0 leaves joystick 2 for the left keys"},
        {10, 1, 5, {}, 5, 5, {"mod_joystick_keep_second()"}, "both may be computer-driven"},
        {5, 3, 2, {}, 3, 5, {"mod_joystick_keep_first()"}, "boxer 1 lets joystick 2 go"},
    };
    for (const Case& c : cases) {
        Screen s({c.widget, 16}, c.calibration);
        s.set(c.s0, c.s1, {0, 10, 3, 1});
        ASSERT_TRUE(s.run().returned) << c.why;
        EXPECT_EQ(s.m.ds_word(0x08D6), c.want0) << c.why;
        EXPECT_EQ(s.m.ds_word(0x08D8), c.want1) << c.why;
        // The order counts as well: a joystick is let go before the new one is calibrated.
        EXPECT_EQ(s.acting(), c.calls) << c.why;
    }
}

// The calibration screen: the stick's readings, buttons and keys scripted.
struct Calibration {
    M m;
    CallLog log;
    // Stick readings as (x, y), one pair per pass. The last pair stays in the queue and repeats
    // for as long as the screen keeps polling.
    std::deque<std::pair<int16_t, int16_t>> positions;
    Calibration() {
        for (Vga::Rid id : {Vga::Rid::ui_mouse_hide, Vga::Rid::ui_mouse_show, Vga::Rid::input_joystick_button1,
                            Vga::Rid::input_joystick_button2, Vga::Rid::snd_music_enable,
                            Vga::Rid::mod_joy_button1_down, Vga::Rid::mod_joy_button2_down})
            watch(m, log, id, "");
        // The fake clears the music byte as turning the music off would. Without that the screen
        // would still see the music on at its next look.
        watch(m, log, Vga::Rid::snd_music_disable, "", [this] { m.poke(DS, 0x81E1, {0}); });
        for (Vga::Rid id : {Vga::Rid::gfx_set_text_colors, Vga::Rid::mod_draw_text_centred}) watch(m, log, id, "wn");
        watch(m, log, Vga::Rid::poly_draw_line, "nnnnn");
        watch(m, log, Vga::Rid::gfx_fill_rect, "nnnnn");
        // Buttons and keys come from scripts in the log's answers; next() gives 0 once a script is
        // used up, meaning nothing pressed.
        m.fake(Vga::Rid::input_joystick_read).action = [this] { cpu_regs.AX = next("buttons"); };
        m.fake(Vga::Rid::input_call_poll_hook).action = [this] { cpu_regs.AX = next("keys"); };
        // Both sticks share one queue, so a case works the same whichever stick it calibrates.
        for (Vga::Rid id : {Vga::Rid::input_joystick_x1, Vga::Rid::input_joystick_x2})
            m.fake(id).action = [this] { cpu_regs.AX = uint16_t(positions.empty() ? 0 : positions.front().first); };
        for (Vga::Rid id : {Vga::Rid::input_joystick_y1, Vga::Rid::input_joystick_y2})
            m.fake(id).action = [this] {
                cpu_regs.AX = uint16_t(positions.empty() ? 0 : positions.front().second);
                // Reading y is what moves on to the next pair. This relies on x being read before
                // y in a pass; the other way round, x would come from the following pair.
                if (positions.size() > 1) positions.pop_front();
            };
        m.poke(DS, 0x0B5A, {0}), m.poke(DS, 0x0B5C, {8});  // stick 1 as it is, stick 2 from the high byte
        // The text colour and the colour of the grid and the lit cell; 0x0C appears as 12 in the
        // wanted lines.
        m.set_ds_word(0x676A, 0x0F), m.set_ds_word(0x6794, 0x0C);
    }
    uint16_t next(const std::string& name) {
        auto& q = log.answers[name];
        if (q.empty()) return 0;
        uint16_t v = q.front();
        q.pop_front();
        return v;
    }
    // Keeps the arguments of the fill calls in order; 14 is the length of "gfx_fill_rect(".
    std::vector<std::string> fills() const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind("gfx_fill_rect", 0) == 0) out.push_back(l.substr(14));
        return out;
    }
};

// The fill wanted for a cell of the 3 by 3 grid. The steps of 22 and 14 follow the grid lines and
// leave a margin: column 0 covers x 129 to 147 beside the line at 149, and column 1 starts at 151.
std::string cell(int cx, int cy, int colour) {
    return std::to_string(129 + 22 * cx) + "," + std::to_string(145 + 14 * cy) + ",19,11," + std::to_string(colour) +
           ")";
}

TEST(FrontOptions, CalibrationLightsTheStickCell) {
    Calibration c;
    // Readings at the cell boundaries, one pass each; then a fire button.
    c.positions = {{0, 0}, {5, 14}, {-9, -31}, {-8, -60}, {14, 15}, {15, 99}, {40, 15}, {40, 15}};
    // The leading 0x10 is a button still down on entry. It must not end the screen, since the
    // cells below are still wanted; the 0x20 after the run of zeros does.
    c.log.answers["buttons"] = {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x20, 0};
    c.log.answers["keys"] = {};
    c.m.poke(DS, 0x81E1, {1});
    CallResult r = c.m.call(Vga::Rid::front_joystick_calibration, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    // A move paints the old cell with 0 and then the new one with 12. The first cell has nothing
    // to erase, and a reading in the same cell draws nothing. The last fill wipes the whole panel.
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
    EXPECT_EQ(head, (std::vector<std::string>{"ui_mouse_hide()", "input_joystick_enable_a()",
                                              "gfx_set_text_colors(000F,0)", "mod_draw_text_centred(0B27,133)",
                                              "mod_draw_text_centred(0B42,191)", "poly_draw_line(127,157,193,157,12)",
                                              "poly_draw_line(127,171,193,171,12)",
                                              "poly_draw_line(149,143,149,185,12)",
                                              "poly_draw_line(171,143,171,185,12)"}));
    EXPECT_EQ(c.log.count("snd_music_disable()"), 1u) << "the music is off from the first pass";
    EXPECT_EQ(c.log.count("snd_music_enable()"), 1u);
    // Leaving by a fire button keeps the joystick, so neither release call may appear.
    EXPECT_EQ(c.log.count("mod_joystick_keep_first()") + c.log.count("mod_joystick_keep_second()"), 0u);
}

TEST(FrontOptions, CalibrationWaysOut) {
    struct Case {
        uint16_t n;
        std::deque<uint16_t> buttons, keys;
        uint8_t music;
        uint16_t sound;
        uint16_t result;
        std::vector<std::string> release;
        bool music_back;
    };
    // Esc (27) gives result 1 and lets the stick go: keep_second for stick 1, keep_first
    // otherwise. Another key, as in the second row, does not end the screen. The music comes back
    // where its byte was set on entry and the word at 0xA7A6 is 0, so the 6 in the second row and
    // the cleared byte in the third both prevent it.
    const Case cases[] = {
        // Stick 2's buttons are the high byte's; stick 1's in the low byte do not count.
        {2, {0, 0x0010, 0x1000}, {0, 0}, 1, 0, 0, {}, true},
        {2, {0, 0}, {0x1C0D, 27}, 1, 6, 1, {"mod_joystick_keep_first()"}, false},
        {1, {0, 0}, {27}, 0, 0, 1, {"mod_joystick_keep_second()"}, false},
        {3, {0, 0}, {27}, 1, 0, 1, {"mod_joystick_keep_first()"}, true},  // any n but 1 is stick 2
    };
    for (const Case& k : cases) {
        Calibration c;
        // The shift counts lie two bytes apart from 0x0B5A for n = 1, so this is the one for n =
        // 3, which the constructor does not set.
        c.m.poke(DS, 0x0B5E, {8});
        c.log.answers["buttons"] = k.buttons;
        c.log.answers["keys"] = k.keys;
        c.m.poke(DS, 0x81E1, {k.music});
        c.m.set_ds_word(0xA7A6, k.sound);
        CallResult r = c.m.call(Vga::Rid::front_joystick_calibration, {k.n});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, k.result) << k.n;
        // The release calls are collected in order, so a second or a wrong release fails as surely
        // as a missing one.
        std::vector<std::string> release;
        for (const std::string& l : c.log.lines)
            if (l.rfind("mod_joystick_keep", 0) == 0) release.push_back(l);
        EXPECT_EQ(release, k.release) << k.n;
        EXPECT_EQ(c.log.count("input_joystick_enable_b()"), k.n == 1 ? 0u : 1u);
        EXPECT_EQ(c.log.count("snd_music_enable()"), k.music_back ? 1u : 0u) << k.n;
    }
}

TEST(FrontOptions, ControlFlagsFromTheSelectors) {
    struct Case {
        uint16_t s0, s1;
        uint16_t computer0, computer1, joystick;
    };
    // A boxer is the computer's at selector 5 exactly, and the joystick word is 1 if either
    // selector is 1 or 2. {4, 2} gets it from boxer 1 alone, {1, 5} from boxer 0 alone. The
    // out-of-range pair {0, 6} sets nothing.
    const Case cases[] = {{5, 3, 1, 0, 0}, {4, 2, 0, 0, 1}, {1, 5, 0, 1, 1}, {5, 5, 1, 1, 0}, {3, 4, 0, 0, 0},
                          {0, 6, 0, 0, 0}};
    for (const Case& c : cases) {
        M m;
        Fake& computer = m.fake(Vga::Rid::ctl_set_computer);
        // 0x7777 is neither 0 nor 1, so a wanted 0 proves that the word was written and not just
        // left.
        m.set_ds_word(0x08D6, c.s0), m.set_ds_word(0x08D8, c.s1), m.set_ds_word(0x08DA, 0x7777);
        ASSERT_TRUE(m.call(Vga::Rid::front_any_control_1_or_2).returned);
        // Both boxers are reported on each call, boxer 0 first, including those who are not
        // computer-driven, so an earlier setting is cleared.
        ASSERT_EQ(computer.count(), 2u);
        EXPECT_EQ(computer.arg(0, 0), 0);
        EXPECT_EQ(computer.arg(0, 1), c.computer0) << c.s0;
        EXPECT_EQ(computer.arg(1, 0), 1);
        EXPECT_EQ(computer.arg(1, 1), c.computer1) << c.s1;
        EXPECT_EQ(m.ds_word(0x08DA), c.joystick) << c.s0 << "," << c.s1;
    }
}

}  // namespace
