// Message frames and dialogs: box geometry from the text width, the frame
// record written for the toolkit, accepted answers and Esc, the timed
// message, the sound toggles and the deletion of a career entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/testing/call_log.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
// The data segment's number, for the calls that take a segment as well as an offset, such as poke
// and cpu_write_byte.
constexpr uint16_t DS = 0x3173;
// Free offsets picked for the tests: the message passed to the dialogs, which shows up in the log
// as 4000, and the frame record they fill in.
constexpr uint16_t TEXT = 0x4000, TABLE = 0x4100;

// The toolkit and the drawing faked; choices come from `choices` in turn
// (0 afterwards), and Esc goes down in the key-down table after `esc_after`
// passes of the event loop (never when negative).
struct Dialogs {
    // The fakes write to this log and the event loop's action keeps a pointer to this object, so
    // it must stay in place for as long as the machine makes calls.
    CallLog log;
    // Passes of the event loop so far, counted by its fake.
    int passes = 0;
    Dialogs(M& m, uint16_t text_width, std::vector<uint16_t> choices, int esc_after = -1) {
        m.set_ds_word(0x678A, 0x0B);
        // The first words of the four dialogs' screens all point at the one record, so a test
        // finds the box at TABLE whichever dialog it runs.
        for (uint16_t screen : {0x1D72, 0x1D4A, 0x1E54, 0x1DFC}) m.set_ds_word(screen, TABLE);
        // Filler that shows which words of the record a dialog leaves alone.
        for (int i = 0; i < 8; i++) m.set_ds_word(uint16_t(TABLE + 2 * i), 0x7777);
        // The key-down table starts at 6D08h and is indexed by scan code; Esc is 1, so its byte is
        // 6D09h.
        m.poke(DS, 0x6D08 + 1, {0});  // Esc up
        log.answers["surf_text_width"] = {text_width};
        for (uint16_t c : choices) log.answers["ui_take_choice"].push_back(c);
        watch(m, log, Rid::surf_save_contexts, "w");
        watch(m, log, Rid::surf_restore_contexts, "w");
        watch(m, log, Rid::surf_select_screen, "");
        watch(m, log, Rid::surf_text_width, "w");
        watch(m, log, Rid::career_draw_message_frame, "wnnnn");
        watch(m, log, Rid::career_close_message_frame, "w");
        watch(m, log, Rid::game_print_centered, "wnn");
        watch(m, log, Rid::ui_begin_screen, "wn");
        watch(m, log, Rid::ui_end_screen, "");
        watch(m, log, Rid::ui_take_choice, "");
        watch(m, log, Rid::timer_wait_ticks, "d");
        watch(m, log, Rid::ui_event_loop, "", [this, esc_after] {
            // The count is compared before it is raised: esc_after 0 presses Esc during the first
            // pass, 2 during the third.
            if (passes++ == esc_after) cpu_write_byte(DS, 0x6D09, 0x01);
        });
    }
};

// The width is at least 128, plus 16, cut down to a multiple of 8; the left edge centres the box
// on 320 and is cut the same way. For 136: 152 wide, (320 - 152) / 2 = 84, cut to 80. For 135: 151
// is cut to 144, and the left edge is 88.
TEST(CareerDialog, BoxGeometryFollowsTheTextWidth) {
    struct Case {
        uint16_t tw;
        int x, w;
    };
    const Case cases[] = {{0, 88, 144},    {135, 88, 144}, {136, 80, 152}, {143, 80, 152},
                          {144, 80, 160},  {311, 0, 320},  {0xFFFF, 88, 144}};  // a negative width counts as 128
    for (const Case& c : cases) {
        M m;
        // One accepted choice is enough to end the notice, so each case makes a single pass.
        Dialogs d(m, c.tw, {1});
        ASSERT_TRUE(m.call(Rid::career_notice_dialog, {TEXT}).returned);
        char line[64];
        std::snprintf(line, sizeof line, "career_draw_message_frame(FEF4,%d,150,%d,45)", c.x, c.w);
        EXPECT_EQ(d.log.count(line), 1u) << "width " << c.tw;
        EXPECT_EQ(m.ds_word(TABLE + 4), c.x) << "frame record: left";
        EXPECT_EQ(m.ds_word(TABLE + 6), 150);
        // Right and bottom are left plus width and top plus height (150 + 45 = 195), one past the
        // last pixel.
        EXPECT_EQ(m.ds_word(TABLE + 8), c.x + c.w) << "right";
        EXPECT_EQ(m.ds_word(TABLE + 10), 195);
        EXPECT_EQ(m.ds_word(TABLE + 2), 0x7777) << "the record's data word stays";
        EXPECT_EQ(m.ds_word(TABLE + 12), 0x7777);
    }
}

// A choice of 0 means nothing was chosen, so the two zeros each cost another pass and the 5 ends
// the loop. The screen ends before the frame is closed, and the contexts saved first are restored
// last, from the same buffer. A text of 200 gives a box 216 wide, with its left edge at 52 cut to
// 48.
TEST(CareerDialog, NoticeRunsTheDialogStepsInOrder) {
    M m;
    Dialogs d(m, 200, {0, 0, 5});
    ASSERT_TRUE(m.call(Rid::career_notice_dialog, {TEXT}).returned);
    const std::vector<std::string> want = {
        "surf_save_contexts(FEB8)", "surf_select_screen()", "surf_text_width(4000)",
        "career_draw_message_frame(FEF4,48,150,216,45)", "game_print_centered(4000,155,11)", "ui_begin_screen(1D72,1)",
        "ui_event_loop()", "ui_take_choice()", "ui_event_loop()", "ui_take_choice()", "ui_event_loop()",
        "ui_take_choice()", "ui_end_screen()", "career_close_message_frame(FEF4)", "surf_restore_contexts(FEB8)"};
    EXPECT_EQ(d.log.lines, want);
}

// The dialogs share a loop but differ in how a choice becomes a result. The question turns 1 into
// 1 and 2 into 0; the three-way choice is returned as it is; the stop dialog returns the choice
// less one. Esc counts as the last button in all three: 0, 3 and 1.
TEST(CareerDialog, AnswersAndEscPerDialog) {
    struct Case {
        Rid entry;
        std::vector<uint16_t> choices;
        int esc_after;
        // AAAAh means the result is not checked, as for the notice.
        uint16_t result;
        const char* begin;
        int passes;
    };
    const Case cases[] = {
        {Rid::career_question_dialog, {1}, -1, 1, "ui_begin_screen(1D4A,2)", 1},
        {Rid::career_question_dialog, {2}, -1, 0, "ui_begin_screen(1D4A,2)", 1},
        {Rid::career_question_dialog, {3, 0xFFFF, 1}, -1, 1, "ui_begin_screen(1D4A,2)", 3},  // outside: ignored
        {Rid::career_question_dialog, {0, 0}, 1, 0, "ui_begin_screen(1D4A,2)", 2},          // Esc
        {Rid::career_choice_dialog, {3}, -1, 3, "ui_begin_screen(1E54,3)", 1},
        {Rid::career_choice_dialog, {4, 2}, -1, 2, "ui_begin_screen(1E54,3)", 2},
        {Rid::career_choice_dialog, {}, 0, 3, "ui_begin_screen(1E54,3)", 1},                // Esc counts as 3
        {Rid::career_stop_fight_dialog, {1}, -1, 0, "ui_begin_screen(1DFC,2)", 1},
        {Rid::career_stop_fight_dialog, {2}, -1, 1, "ui_begin_screen(1DFC,2)", 1},
        {Rid::career_stop_fight_dialog, {}, 2, 1, "ui_begin_screen(1DFC,2)", 3},
        {Rid::career_notice_dialog, {0xFFFF}, -1, 0xAAAA, "ui_begin_screen(1D72,1)", 1},  // any non-zero choice
    };
    for (const Case& c : cases) {
        M m;
        Dialogs d(m, 0, c.choices, c.esc_after);
        // The stop dialog prints the text this word points at, not the one passed to it, hence the
        // check for 4400 below.
        m.set_ds_word(0x0ED2, 0x4400);
        // A marker put in AX before the call, so a leftover register value cannot pass for an
        // answer.
        cpu_regs.AX = 0xAAAA;
        ASSERT_TRUE(m.call(c.entry, {TEXT}).returned);
        if (c.result != 0xAAAA) {
            EXPECT_EQ(cpu_regs.AX, c.result) << c.begin;
        }
        EXPECT_EQ(d.log.count(c.begin), 1u) << c.begin;
        EXPECT_EQ(d.passes, c.passes) << c.begin;
        if (c.entry == Rid::career_stop_fight_dialog) {
            EXPECT_EQ(d.log.count("game_print_centered(4400,155,11)"), 1u);
        }
    }
}

TEST(CareerDialog, EscAlreadyDownIsLeftToTheToolkit) {
    // The dialog tests Esc only after a pass without a choice; the toolkit's
    // screen start waits for its release, so a dialog opened with Esc held
    // sees it up by then.
    M m;
    // The 2 is taken in the first pass, so the loop must run exactly once.
    Dialogs d(m, 0, {2});
    m.poke(DS, 0x6D09, {1});
    // Stands in for the toolkit's wait: Esc goes up while the screen is being started, before the
    // first pass of the event loop.
    watch(m, d.log, Rid::ui_begin_screen, "wn", [] { cpu_write_byte(DS, 0x6D09, 0); });
    ASSERT_TRUE(m.call(Rid::career_question_dialog, {TEXT}).returned);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(d.passes, 1);
}

// No screen is begun and no choice is read; the box simply goes away after the wait. It is 15 high
// rather than 45 and sits lower, with its text 3 below the top edge instead of 5. A text of 100
// falls under the minimum, so the box has the smallest width, 144.
TEST(CareerDialog, TimedMessageShowsItsBoxFor40Ticks) {
    M m;
    Dialogs d(m, 100, {});
    ASSERT_TRUE(m.call(Rid::career_timed_message_box, {TEXT}).returned);
    const std::vector<std::string> want = {
        "surf_save_contexts(FEB8)", "surf_select_screen()", "surf_text_width(4000)",
        "career_draw_message_frame(FEF4,88,180,144,15)", "game_print_centered(4000,183,11)", "timer_wait_ticks(40)",
        "career_close_message_frame(FEF4)", "surf_restore_contexts(FEB8)"};
    EXPECT_EQ(d.log.lines, want);
}

// Drawing the frame first saves the area beneath it and leaves the buffer's far pointer in the
// caller's four bytes at 3000h. Closing needs those same bytes: it draws the saved bitmap back and
// only then releases the buffer.
TEST(CareerDialog, MessageFrameKeepsTheAreaAndDrawsItBack) {
    M m;
    CallLog log;
    m.set_ds_word(0x6766, 0x0103);
    m.set_ds_word(0x678A, 0x0204);
    // The buffer's first four bytes are a far pointer to its bitmap, 6000:0010. The bitmap calls
    // get that pointer, while the release gets the buffer's own address.
    m.poke_word(0x231F, 0x5340, 0x0010);
    m.poke_word(0x231F, 0x5342, 0x6000);
    // A far pointer is returned in DX:AX, the segment in DX.
    watch(m, log, Rid::surf_create_buffer, "nn", [] { cpu_regs.AX = 0x5340, cpu_regs.DX = 0x231F; });
    watch(m, log, Rid::gfx_draw_bitmap_variant_a, "fnn");
    watch(m, log, Rid::gfx_fill_rect, "nnnnw");
    watch(m, log, Rid::mod_draw_frame, "nnnnw");
    watch(m, log, Rid::gfx_draw_bitmap, "f");
    watch(m, log, Rid::res_release, "f");
    ASSERT_TRUE(m.call(Rid::career_draw_message_frame, {0x3000, 88, 150, 144, 45}).returned);
    EXPECT_EQ(m.ds_word(0x3000), 0x5340);
    EXPECT_EQ(m.ds_word(0x3002), 0x231F);
    ASSERT_TRUE(m.call(Rid::career_close_message_frame, {0x3000}).returned);
    // The fill takes a width and height, but the frame takes its last column and row: 88 + 144 - 1
    // = 231 and 150 + 45 - 1 = 194.
    const std::vector<std::string> want = {
        "surf_create_buffer(144,45)",          "gfx_save_bitmap_at(6000:0010,88,150)",
        "gfx_fill_rect(88,150,144,45,0103)",   "mod_draw_frame(88,150,231,194,0204)",
        "gfx_draw_bitmap(6000:0010)",          "surf_release_buffer(231F:5340)"};
    EXPECT_EQ(log.lines, want);
}

// Each box flips one setting and then shows its label followed by the new state. The plain box
// works on the effects, the other on the music.
TEST(CareerDialog, SoundTogglesShowTheNewState) {
    M m;
    CallLog log;
    m.set_ds_word(0x0EA8, 0x4200);
    m.poke_text(DS, 0x4200, "Effects ");
    m.set_ds_word(0x0EB2, 0x4220);
    m.poke_text(DS, 0x4220, "Music ");
    // The words for off and on are reached through two adjacent pointers, off first.
    m.set_ds_word(0x01A6, 0x4240);
    m.poke_text(DS, 0x4240, "off");
    m.set_ds_word(0x01A8, 0x4250);
    m.poke_text(DS, 0x4250, "on");
    m.poke(DS, 0x81E3, {1});
    m.poke(DS, 0x81E1, {0});
    // The fakes flip the flags themselves; without that the second effects toggle would find them
    // still on and disable them again.
    watch(m, log, Rid::snd_effects_disable, "", [] { cpu_write_byte(DS, 0x81E3, 0); });
    watch(m, log, Rid::snd_effects_enable, "", [] { cpu_write_byte(DS, 0x81E3, 1); });
    watch(m, log, Rid::snd_music_disable, "", [] { cpu_write_byte(DS, 0x81E1, 0); });
    watch(m, log, Rid::snd_music_enable, "", [] { cpu_write_byte(DS, 0x81E1, 1); });
    std::vector<std::string> shown;
    Fake& timed = m.fake(Rid::career_timed_message_box);
    // The text is copied while the message is being shown, so a later toggle cannot change what
    // was recorded.
    timed.action = [&] { shown.push_back(ds_text(m, timed.calls.back().args[0])); };
    ASSERT_TRUE(m.call(Rid::career_sound_toggle_box).returned);
    ASSERT_TRUE(m.call(Rid::career_sound_toggle_box).returned);
    ASSERT_TRUE(m.call(Rid::career_sound_toggle_box_alt).returned);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"snd_effects_disable", "snd_effects_enable", "snd_music_enable"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Effects off", "Effects on", "Music on"}));
}

// A career file of `count` entries at 6000:0010, entry i filled with i + 1.
void write_career(M& m, int8_t count, int entries) {
    // The career file is reached through a far pointer, offset at 0BCE and segment at 0BD0. It
    // starts with a count byte and one more byte, then entries of 208 bytes from offset 12h.
    m.set_ds_word(0x0BCE, 0x0010);
    m.set_ds_word(0x0BD0, 0x6000);
    m.poke(0x6000, 0x0010, {uint8_t(count), 0x5A});
    for (int i = 0; i < entries; i++)
        for (int k = 0; k < 208; k++) m.poke(0x6000, uint16_t(0x12 + 208 * i + k), {uint8_t(i + 1)});
}
// Reads the last byte of each entry, at 207, so a move that copies too little of the final entry
// shows up.
std::vector<uint8_t> career_firsts(M& m, int entries) {
    std::vector<uint8_t> v;
    for (int i = 0; i < entries; i++) v.push_back(m.byte(0x6000, uint16_t(0x12 + 208 * i + 207)));
    return v;
}

// Entries after the selected one move down by one and the count drops; the freed place at the end
// is not cleared. Deleting entry 1 of {1, 2, 3, 4} leaves {1, 3, 4, 4} with a count of 3. A
// deletion sets the selection to 0, while a refusal or a count too small to delete from changes
// nothing.
TEST(CareerDialog, DeletingMovesLaterEntriesDown) {
    struct Case {
        // The count is a signed byte: -3 is less than 2 and so blocks the deletion, where an
        // unsigned 253 would allow it.
        int8_t count;
        uint16_t selection;
        // A non-zero ask makes the routine put the question first; answer is what the faked dialog
        // returns in AX.
        uint16_t ask, answer;
        int8_t count_after;
        std::vector<uint8_t> entries;
        uint16_t selection_after;
    };
    const Case cases[] = {
        {4, 0, 0, 0, 3, {2, 3, 4, 4}, 0},  // entry 3 keeps its old bytes
        {4, 3, 0, 0, 3, {1, 2, 3, 4}, 0},  // the last one: only the count
        {4, 1, 1, 1, 3, {1, 3, 4, 4}, 0},  // asked, yes
        {4, 2, 1, 0, 4, {1, 2, 3, 4}, 2},  // asked, no: untouched, selection kept
        {1, 0, 0, 0, 1, {1, 2, 3, 4}, 0},  // never the last entry
        {-3, 1, 0, 0, -3, {1, 2, 3, 4}, 1},
    };
    for (const Case& c : cases) {
        M m;
        write_career(m, c.count, 4);
        m.set_ds_word(0x0BD6, c.selection);
        m.set_ds_word(0x08E6, 0x4500);
        Fake& question = m.fake(Rid::career_question_dialog);
        uint16_t answer = c.answer;
        question.action = [answer] { cpu_regs.AX = answer; };
        ASSERT_TRUE(m.call(Rid::career_delete_entry, {c.ask}).returned);
        EXPECT_EQ(int8_t(m.byte(0x6000, 0x0010)), c.count_after);
        EXPECT_EQ(career_firsts(m, 4), c.entries) << "count " << int(c.count) << " selection " << c.selection;
        EXPECT_EQ(m.ds_word(0x0BD6), c.selection_after);
        EXPECT_EQ(question.count(), c.ask && c.count > 1 ? 1u : 0u);
        if (question.count()) {
            // The question's text is the one the word at 08E6 points at.
            EXPECT_EQ(question.arg(0, 0), 0x4500);
        }
    }
    M m;  // no file held: nothing asked
    Fake& question = m.fake(Rid::career_question_dialog);
    ASSERT_TRUE(m.call(Rid::career_delete_entry, {1}).returned);
    EXPECT_EQ(question.count(), 0u);
}

// The first three polls report the key down and the fourth reports it up, so exactly four calls
// are expected. The byte in the key table stays 1 throughout; the wait has to end through
// input_key_down.
TEST(CareerDialog, DeletingWaitsForEscToBeReleased) {
    M m;
    write_career(m, 3, 3);
    m.poke(DS, 0x6D09, {1});
    int polls = 0;
    Fake& down = m.fake(Rid::input_key_down);
    down.action = [&polls] {
        cpu_regs.AX = polls++ < 3 ? 1 : 0;
    };
    ASSERT_TRUE(m.call(Rid::career_delete_entry, {0}).returned);
    EXPECT_EQ(down.count(), 4u);
    EXPECT_EQ(down.arg(0, 0), 1) << "Esc's scan code";
}

}  // namespace
