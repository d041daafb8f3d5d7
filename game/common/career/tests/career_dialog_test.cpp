// Message frames and dialogs: box geometry from the text width, the frame
// record written for the toolkit, accepted answers and Esc, the timed
// message, the sound toggles and the deletion of a career entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerDialog, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

constexpr uint16_t TEXT = 0x4000, TABLE = 0x4100;  // the test's own places
constexpr uint16_t STOP_TEXT = 0x4400;  // the text the program's word points to
constexpr uint16_t FRAME = 0x3000;                            // a message frame's record: its buffer, far
constexpr uint16_t EFFECTS = 0x4200, MUSIC = 0x4220, OFF = 0x4240, ON = 0x4250;  // the sound toggles' texts

// The toolkit and the drawing faked; choices come from `choices` in turn
// (0 afterwards), and Esc goes down in the key-down table after `esc_after`
// passes of the event loop (never when negative).
template <class P>
struct Dialogs {
    SharedCallLog log;
    int passes = 0;
    Dialogs(GameMachine<P>& m, uint16_t text_width, std::vector<uint16_t> choices, int esc_after = -1) {
        m.set_ds_word(P::ds::colour_frame, 0x0B);
        for (uint16_t screen :
             {P::ds::notice_screen, P::ds::question_screen, P::ds::choice_screen, P::ds::stop_fight_screen})
            m.set_ds_word(screen, TABLE);
        for (int i = 0; i < 8; i++) m.set_ds_word(uint16_t(TABLE + 2 * i), 0x7777);
        m.poke(P::dgroup, P::ds::key_table + 1, {0});  // Esc up
        log.answers["surf_text_width"] = {text_width};
        for (uint16_t c : choices) log.answers["ui_take_choice"].push_back(c);
        WATCH_SHARED(m, log, P::Rid, surf_save_contexts, "w");
        WATCH_SHARED(m, log, P::Rid, surf_restore_contexts, "w");
        WATCH_SHARED(m, log, P::Rid, surf_select_screen, "");
        WATCH_SHARED(m, log, P::Rid, surf_text_width, "w");
        WATCH_SHARED(m, log, P::Rid, career_draw_message_frame, "wnnnn");
        WATCH_SHARED(m, log, P::Rid, career_close_message_frame, "w");
        WATCH_SHARED(m, log, P::Rid, game_print_centered, "wnn");
        WATCH_SHARED(m, log, P::Rid, ui_begin_screen, "wn");
        WATCH_SHARED(m, log, P::Rid, ui_end_screen, "");
        WATCH_SHARED(m, log, P::Rid, ui_take_choice, "");
        WATCH_SHARED(m, log, P::Rid, timer_wait_ticks, "d");
        WATCH_SHARED(m, log, P::Rid, ui_event_loop, "", [this, esc_after] {
            if (passes++ == esc_after) cpu_write_byte(P::dgroup, P::ds::key_table + 1, 0x01);
        });
    }
};

TYPED_TEST(CareerDialog, BoxGeometryFollowsTheTextWidth) {
    using P = TypeParam;
    struct Case {
        uint16_t tw;
        int x, w;
    };
    const Case cases[] = {{0, 88, 144},    {135, 88, 144}, {136, 80, 152}, {143, 80, 152},
                          {144, 80, 160},  {311, 0, 320},  {0xFFFF, 88, 144}};  // a negative width counts as 128
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dialogs<P> d(m, c.tw, {1});
        ASSERT_TRUE(m.call(P::Rid::career_notice_dialog, {TEXT}).returned);
        char line[64];
        std::snprintf(line, sizeof line, "career_draw_message_frame(FEB2,%d,150,%d,45)", c.x, c.w);
        EXPECT_EQ(d.log.count(line), 1u) << "width " << c.tw;
        EXPECT_EQ(m.ds_word(TABLE + 4), c.x) << "frame record: left";
        EXPECT_EQ(m.ds_word(TABLE + 6), 150);
        EXPECT_EQ(m.ds_word(TABLE + 8), c.x + c.w) << "right";
        EXPECT_EQ(m.ds_word(TABLE + 10), 195);
        EXPECT_EQ(m.ds_word(TABLE + 2), 0x7777) << "the record's data word stays";
        EXPECT_EQ(m.ds_word(TABLE + 12), 0x7777);
    }
}

// The dialog's runs between its calls: the frame with the first call,
// each ADD SP with the next call's pushes, a refused choice's way through
// the Esc key's test back to the loop, and the way out.
TYPED_TEST(CareerDialog, TheDialogsRunsAreChargedWhole) {
    using P = TypeParam;
    uint64_t key_down = 0;  // the Esc test's own charge, not faked
    {
        GameMachine<P> m;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::input_key_down, {1}).returned);
        key_down = cpu_cycles - start;
    }
    struct Case {
        std::vector<uint16_t> choices;
        std::vector<uint64_t> charged;  // entry..save, ..select, ..width, ..print, ..begin, then the loop
    };
    // Before the print: the frame's ADD SP, the colour's push, MOV AX with
    // the text's y, PUSH AX, the text's push and the CALL. The frame's and
    // the close's calls stay in the dialogs' segment: PUSH CS and a near CALL.
    const std::vector<Case> cases = {
        {{1}, {6, 2, 2, 35, 6, 6, 2, 1, 5, 4, 5, 5}},
        // 0 refused: store and test, the key's pushes, call and test, the jump back.
        {{0, 1}, {6, 2, 2, 35, 6, 6, 2, 1, 4 + 3 + key_down + 3 + 2, 1, 5, 4, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choices.size() << " passes");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Dialogs<P> d(m, 200, c.choices);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_notice_dialog, {TEXT}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        EXPECT_EQ(runs, c.charged);
    }
}

// The runs that differ by the way taken: the box's width (the narrow
// text's MOV AX,128), a range's second compare once the choice is above 0,
// the choice's store of 3 on Esc, and each dialog's answer from the stored
// choice before its exit (POP CX; XOR AX,AX; CMP; the jump; INC AX where
// it is taken through; MOV SP,BP; POP BP; RETF).
TYPED_TEST(CareerDialog, EachDialogChargesTheWayItTakes) {
    using P = TypeParam;
    uint64_t key_down = 0;
    {
        GameMachine<P> m;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::input_key_down, {1}).returned);
        key_down = cpu_cycles - start;
    }
    struct Case {
        typename P::Rid id;
        uint16_t width;
        std::vector<uint16_t> choices;
        int esc_after;
        uint64_t box, answer, out;  // width..frame, take..end, restore..return
    };
    const uint64_t refused = 4 + 3 + key_down + 3 + 1;  // a choice of 3 or more, then Esc held
    const Case cases[] = {
        {P::Rid::career_notice_dialog, 200, {1}, -1, 35, 5, 5},
        {P::Rid::career_notice_dialog, 100, {1}, -1, 36, 5, 5},
        {P::Rid::career_question_dialog, 200, {1}, -1, 35, 6, 9},
        {P::Rid::career_question_dialog, 200, {2}, -1, 35, 6, 8},
        {P::Rid::career_question_dialog, 200, {5}, 0, 35, refused + 1, 8},
        {P::Rid::career_choice_dialog, 200, {3}, -1, 35, 6, 5},
        {P::Rid::career_choice_dialog, 200, {5}, 0, 35, refused + 2, 5},
        {P::Rid::career_stop_fight_dialog, 200, {1}, -1, 35, 6, 8},
        {P::Rid::career_stop_fight_dialog, 200, {2}, -1, 35, 6, 9},
        {P::Rid::career_stop_fight_dialog, 200, {5}, 0, 35, refused + 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << P::addr[size_t(c.id)].name << " width " << c.width << " choice "
                                        << c.choices[0]);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.set_ds_word(P::ds::stop_fight_text, TEXT);
        Dialogs<P> d(m, c.width, c.choices, c.esc_after);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, {TEXT}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_EQ(runs.size(), 12u);
        EXPECT_EQ(runs[3], c.box);
        EXPECT_EQ(runs[8], c.answer);
        EXPECT_EQ(runs[11], c.out);
    }
}

TYPED_TEST(CareerDialog, NoticeRunsTheDialogStepsInOrder) {
    using P = TypeParam;
    GameMachine<P> m;
    Dialogs<P> d(m, 200, {0, 0, 5});
    ASSERT_TRUE(m.call(P::Rid::career_notice_dialog, {TEXT}).returned);
    const std::vector<std::string> want = {
        "surf_save_contexts(FEBA)", "surf_select_screen()", "surf_text_width(4000)",
        "career_draw_message_frame(FEB2,48,150,216,45)", "game_print_centered(4000,155,11)",
        "ui_begin_screen(" + hex4(P::ds::notice_screen) + ",1)",
        "ui_event_loop()", "ui_take_choice()", "ui_event_loop()", "ui_take_choice()", "ui_event_loop()",
        "ui_take_choice()", "ui_end_screen()", "career_close_message_frame(FEB2)", "surf_restore_contexts(FEBA)"};
    EXPECT_EQ(d.log.lines, want);
}

TYPED_TEST(CareerDialog, AnswersAndEscPerDialog) {
    using P = TypeParam;
    auto screen = [](uint16_t at, const char* focus) { return "ui_begin_screen(" + hex4(at) + "," + focus; };
    struct Case {
        typename P::Rid entry;
        std::vector<uint16_t> choices;
        int esc_after;
        uint16_t result;
        std::string begin;
        int passes;
    };
    const Case cases[] = {
        {P::Rid::career_question_dialog, {1}, -1, 1, screen(P::ds::question_screen, "2)"), 1},
        {P::Rid::career_question_dialog, {2}, -1, 0, screen(P::ds::question_screen, "2)"), 1},
        {P::Rid::career_question_dialog, {3, 0xFFFF, 1}, -1, 1, screen(P::ds::question_screen, "2)"), 3},  // outside:
                                                                                                           // ignored
        {P::Rid::career_question_dialog, {0, 0}, 1, 0, screen(P::ds::question_screen, "2)"), 2},           // Esc
        {P::Rid::career_choice_dialog, {3}, -1, 3, screen(P::ds::choice_screen, "3)"), 1},
        {P::Rid::career_choice_dialog, {4, 2}, -1, 2, screen(P::ds::choice_screen, "3)"), 2},
        {P::Rid::career_choice_dialog, {}, 0, 3, screen(P::ds::choice_screen, "3)"), 1},  // Esc counts as 3
        {P::Rid::career_stop_fight_dialog, {1}, -1, 0, screen(P::ds::stop_fight_screen, "2)"), 1},
        {P::Rid::career_stop_fight_dialog, {2}, -1, 1, screen(P::ds::stop_fight_screen, "2)"), 1},
        {P::Rid::career_stop_fight_dialog, {}, 2, 1, screen(P::ds::stop_fight_screen, "2)"), 3},
        {P::Rid::career_notice_dialog, {0xFFFF}, -1, 0xAAAA, screen(P::ds::notice_screen, "1)"), 1},  // any non-zero
                                                                                                      // choice
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dialogs<P> d(m, 0, c.choices, c.esc_after);
        m.set_ds_word(P::ds::stop_fight_text, STOP_TEXT);
        cpu_regs.AX = 0xAAAA;
        ASSERT_TRUE(m.call(c.entry, {TEXT}).returned);
        if (c.result != 0xAAAA) {
            EXPECT_EQ(cpu_regs.AX, c.result) << c.begin;
        }
        EXPECT_EQ(d.log.count(c.begin), 1u) << c.begin;
        EXPECT_EQ(d.passes, c.passes) << c.begin;
        if (c.entry == P::Rid::career_stop_fight_dialog) {
            EXPECT_EQ(d.log.count("game_print_centered(4400,155,11)"), 1u);
        }
    }
}

// The boxes keep their width, x and frame save pointer in their frames, the
// dialogs also the widget table and the stored choice (3 after Esc in the
// choice dialog): a call with one word has its frame's base at FEF8.
TYPED_TEST(CareerDialog, TheFrameHoldsTheBoxAndTheStoredChoice) {
    using P = TypeParam;
    constexpr uint16_t BP = 0xFEF8;
    auto local = [](int at) { return cpu_read_word(cpu_regs.SS, uint16_t(BP + at)); };
    struct Case {
        typename P::Rid entry;
        std::vector<uint16_t> choices;
        int esc_after;
        uint16_t stored;
    };
    const Case cases[] = {
        {P::Rid::career_question_dialog, {3, 2}, -1, 2},
        {P::Rid::career_question_dialog, {7}, 1, 0},  // Esc after a pass that chose nothing
        {P::Rid::career_choice_dialog, {5}, 0, 3},
        {P::Rid::career_notice_dialog, {9}, -1, 9},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dialogs<P> d(m, 200, c.choices, c.esc_after);
        ASSERT_TRUE(m.call(c.entry, {TEXT}).returned);
        EXPECT_EQ(local(-0x48), 216) << "width";
        EXPECT_EQ(local(-0x42), 48) << "x";
        EXPECT_EQ(local(-0x40), c.stored) << "choice";
        EXPECT_EQ(local(-2), TABLE) << "widget table";
        EXPECT_EQ(d.log.count("career_draw_message_frame(FEB2,48,150,216,45)"), 1u);
    }
    GameMachine<P> m;
    Dialogs<P> d(m, 136, {});
    ASSERT_TRUE(m.call(P::Rid::career_timed_message_box, {TEXT}).returned);
    EXPECT_EQ(local(-0x44), 152) << "width";
    EXPECT_EQ(local(-0x3E), 80) << "x";
}

TYPED_TEST(CareerDialog, EscAlreadyDownIsLeftToTheToolkit) {
    using P = TypeParam;
    // The dialog tests Esc only after a pass without a choice; the toolkit's
    // screen start waits for its release, so a dialog opened with Esc held
    // sees it up by then.
    GameMachine<P> m;
    Dialogs<P> d(m, 0, {2});
    m.poke(P::dgroup, P::ds::key_table + 1, {1});
    WATCH_SHARED(m, d.log, P::Rid, ui_begin_screen, "wn", [] { cpu_write_byte(P::dgroup, P::ds::key_table + 1, 0); });
    ASSERT_TRUE(m.call(P::Rid::career_question_dialog, {TEXT}).returned);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(d.passes, 1);
}

// The timed box's 104 bytes to its inner entry put its first four calls'
// returns 0Fh, 15h, 1Dh and 60h bytes in: each pushes that offset and the
// run after it reports there, as do the sums the width's JGE lands on.
TYPED_TEST(CareerDialog, TheTimedBoxsCallsReturnWhereItsBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(Rid::career_timed_message_box).off;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    for (Rid id : {Rid::surf_save_contexts, Rid::surf_select_screen, Rid::surf_text_width, Rid::career_draw_message_frame,
                   Rid::game_print_centered, Rid::timer_wait_ticks, Rid::career_close_message_frame,
                   Rid::surf_restore_contexts})
        m.fake(id).action = note;
    m.poke_text(P::dgroup, TEXT, "A");
    BlockStamps blocks;
    ASSERT_TRUE(m.call(Rid::career_timed_message_box, {TEXT}).returned);
    ASSERT_GE(returns.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(returns.begin(), returns.begin() + 4), (std::vector<uint16_t>{0x0F, 0x15, 0x1D, 0x60}));
    std::vector<uint16_t> ips;
    for (uint16_t ip : blocks.ips_in(uint16_t(entry + 1), uint16_t(entry + 0x68))) ips.push_back(uint16_t(ip - entry));
    // The narrow way's store, where the width's JGE is not taken, runs at
    // the entry; the sums the JGE lands on stand 2Dh in.
    EXPECT_EQ(ips, (std::vector<uint16_t>{0x0F, 0x15, 0x1D, 0x2D, 0x60, 0x67}));
}

TYPED_TEST(CareerDialog, TimedMessageShowsItsBoxFor40Ticks) {
    using P = TypeParam;
    GameMachine<P> m;
    Dialogs<P> d(m, 100, {});
    {
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::career_timed_message_box, {TEXT}).returned);
        // After the frame's call: its ADD SP and the colour's push; from the
        // load of the text's y (67h bytes in, where the 104 bytes to the
        // inner entry put it and one program's text names it) MOV AX, PUSH
        // AX, the text's push and the CALL; then the wait,
        // the close, the restore, and its ADD SP; MOV SP,BP; POP BP; RETF.
        const std::vector<uint64_t> charges = charge.charges();
        const std::vector<uint16_t> offsets = charge.offsets();
        const std::vector<uint64_t> want{2, 4, 6, 6, 5, 4};
        ASSERT_GE(charges.size(), want.size());
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - 6, charges.end()), want);
        const auto y_load = uint16_t(P::addr[size_t(P::Rid::career_timed_message_box)].off + 0x67);
        if constexpr (requires { P::cs::career_timed_y_load; }) {
            EXPECT_EQ(P::cs::career_timed_y_load, y_load);
        }
        EXPECT_EQ(offsets[offsets.size() - 5], y_load);
    }
    // Up to the frame's call: the frame and the save (6), POP CX and the
    // select's CALL (2), the text's push and CALL (2); the width kept in its
    // frame word and tested (4), the narrow way's store (1), the sums and
    // the x (11), the frame's pushes and its CALL (10).
    struct Case {
        uint16_t text_width;
        std::vector<uint64_t> blocks;
    };
    for (const Case& c : {Case{100, {6, 2, 2, 4, 1, 11, 10}}, Case{136, {6, 2, 2, 4, 11, 10}}}) {
        SCOPED_TRACE(c.text_width);
        GameMachine<P> w;
        Dialogs<P> dw(w, c.text_width, {});
        EntryCharge charge;
        ASSERT_TRUE(w.call(P::Rid::career_timed_message_box, {TEXT}).returned);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), c.blocks.size());
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + ptrdiff_t(c.blocks.size())), c.blocks);
    }
    const std::vector<std::string> want = {
        "surf_save_contexts(FEBC)", "surf_select_screen()", "surf_text_width(4000)",
        "career_draw_message_frame(FEB6,88,180,144,15)", "game_print_centered(4000,183,11)", "timer_wait_ticks(40)",
        "career_close_message_frame(FEB6)", "surf_restore_contexts(FEBC)"};
    EXPECT_EQ(d.log.lines, want);
}

// The frame (112 bytes) and its close (41 and the pad) fill their rooms:
// each call returns where their bytes put it, pushed and reported there.
TYPED_TEST(CareerDialog, MessageFrameAndCloseReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    const uint16_t seg = GameMachine<P>::far_to(Rid::surf_select_context).seg;
    m.poke_word(seg, 0x5340, 0x0010);
    m.poke_word(seg, 0x5342, 0x6000);
    std::vector<uint16_t> returns;
    uint16_t entry = 0;
    const auto note = [&m, &returns, &entry] { returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry)); };
    m.fake(Rid::surf_create_buffer).action = [note, seg] { note(), cpu_regs.AX = 0x5340, cpu_regs.DX = seg; };
    for (Rid id : {Rid::gfx_draw_bitmap_variant_a, Rid::gfx_fill_rect, Rid::mod_draw_frame, Rid::gfx_draw_bitmap,
                   Rid::res_release})
        m.fake(id).action = note;
    struct Case {
        Rid id;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {Rid::career_draw_message_frame, {0x12, 0x31, 0x49, 0x6B}, {0, 0, 0x12, 0, 0x31, 0x49, 0x6B}},
        {Rid::career_close_message_frame, {0x14, 0x24}, {0, 0x14, 0x24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id));
        entry = GameMachine<P>::far_to(c.id).off;
        returns.clear();
        BlockStamps blocks;
        const CallResult r = c.id == Rid::career_draw_message_frame ? m.call(c.id, {FRAME, 88, 150, 144, 45})
                                                                    : m.call(c.id, {FRAME});
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x70);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The box's surface is asked for with the third word 15, as every career
// screen asks for one.
TYPED_TEST(CareerDialog, MessageFrameKeepsTheAreaAndDrawsItBack) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    m.set_ds_word(P::ds::colour_panel, 0x0103);
    m.set_ds_word(P::ds::colour_frame, 0x0204);
    // The buffer's context at 5340 in the contexts' segment: the test's own place.
    const uint16_t seg = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
    m.poke_word(seg, 0x5340, 0x0010);
    m.poke_word(seg, 0x5342, 0x6000);
    WATCH_SHARED(m, log, P::Rid, surf_create_buffer, "nnn", [seg] { cpu_regs.AX = 0x5340, cpu_regs.DX = seg; });
    watch_as(m, log, P::Rid::gfx_draw_bitmap_variant_a, "gfx_save_bitmap_at", "fnn");  // its name in every table
    WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnw");
    WATCH_SHARED(m, log, P::Rid, mod_draw_frame, "nnnnw");
    WATCH_SHARED(m, log, P::Rid, gfx_draw_bitmap, "f");
    WATCH_SHARED(m, log, P::Rid, res_release, "f");
    {
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::career_draw_message_frame, {FRAME, 88, 150, 144, 45}).returned);
        // The frame; the mask, h and w pushed, the call; ADD SP, the cell in
        // BX and its two stores; y and x pushed, LES BX through the cell still
        // in BX, the context's two words pushed, the call; the fill's pushes
        // and call; the outline's; ADD SP, POP BP, RETF.
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{2, 5, 4, 6, 7, 13, 3}));
    }
    EXPECT_EQ(m.ds_word(FRAME), 0x5340);
    EXPECT_EQ(m.ds_word(FRAME + 2), seg);
    {
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::career_close_message_frame, {FRAME}).returned);
        // The frame, the cell's context loaded by LES and its two words pushed,
        // the call; ADD SP,4, the cell reloaded and its two words pushed, the
        // call; ADD SP,4, POP BP, RETF.
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{7, 5, 3}));
    }
    const std::vector<std::string> want = {
        "surf_create_buffer(144,45,15)",       "gfx_save_bitmap_at(6000:0010,88,150)",
        "gfx_fill_rect(88,150,144,45,0103)",   "mod_draw_frame(88,150,231,194,0204)",
        "gfx_draw_bitmap(6000:0010)",          "res_release(" + hex4(seg) + ":5340)"};
    EXPECT_EQ(log.lines, want);
}

// The message frame's save cell at 5340h of the context module's segment,
// holding the saved area's pointer 6000:0010; returns the segment.
template <class P>
uint16_t put_frame_cell(GameMachine<P>& m) {
    const uint16_t seg = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
    m.poke_word(seg, 0x5340, 0x0010);
    m.poke_word(seg, 0x5342, 0x6000);
    return seg;
}

// The frame keeps no register, so each push and load reads its word where
// it stands: h and w for the buffer, the cell after the call, y and x, the
// pointer read back from the cell (LES) and the bitmap's pointer pushed
// segment word first; the fill's colour, h, w, y, x; the outline's colour,
// y and h, x and w for the far corner, then y and x.
TYPED_TEST(CareerDialog, MessageFrameReadsEachArgumentWhereItsPushTakesIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t seg = put_frame_cell(m);
    uint32_t args = 0;  // the linear address of the first argument
    m.fake(P::Rid::surf_create_buffer).action = [&] {
        args = cpu_linear(cpu_regs.SS, uint16_t(cpu_regs.SP + 16));  // the return, three words, BP, its return
        cpu_regs.AX = 0x5340, cpu_regs.DX = seg;
    };
    for (auto id : {P::Rid::gfx_draw_bitmap_variant_a, P::Rid::gfx_fill_rect, P::Rid::mod_draw_frame}) m.fake(id);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_draw_message_frame, {FRAME, 88, 150, 144, 45}).returned);
    const uint32_t ds = cpu_linear(P::dgroup, 0), cell = cpu_linear(seg, 0x5340);
    EXPECT_EQ(read_letters(log.all(), 0,
                           {{int(args), 's'}, {int(args + 2), 'x'}, {int(args + 4), 'y'}, {int(args + 6), 'w'},
                            {int(args + 8), 'h'}, {int(ds + FRAME), 'c'}, {int(ds + FRAME + 2), 'C'},
                            {int(cell), 'b'}, {int(cell + 2), 'B'}, {int(ds + P::ds::colour_panel), 'f'},
                            {int(ds + P::ds::colour_frame), 'o'}}),
              "hwsyxcCBbfhwyxoyhxwyx");
}

// The close loads the cell's context by LES (offset word first) and pushes
// the bitmap's pointer from it, then the cell again into BX and its two
// words pushed: both pushes take the segment word first.
TYPED_TEST(CareerDialog, MessageFrameCloseLoadsTheCellAndPushesEachPointerSegmentFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t seg = put_frame_cell(m);
    m.set_ds_word(FRAME, 0x5340);
    m.set_ds_word(FRAME + 2, seg);
    uint32_t arg = 0;
    m.fake(P::Rid::gfx_draw_bitmap).action = [&] {
        arg = cpu_linear(cpu_regs.SS, uint16_t(cpu_regs.SP + 14));  // the return, two words, BP, its return
    };
    m.fake(P::Rid::res_release);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_close_message_frame, {FRAME}).returned);
    const uint32_t ds = cpu_linear(P::dgroup, 0), cell = cpu_linear(seg, 0x5340);
    EXPECT_EQ(read_letters(log.all(), 0,
                           {{int(arg), 'a'}, {int(ds + FRAME), 'c'}, {int(ds + FRAME + 2), 'C'}, {int(cell), 'b'},
                            {int(cell + 2), 'B'}}),
              "acCBbaCc");
}

// The toggles' labels and state words.
template <class P>
void toggle_texts(GameMachine<P>& m) {
    m.set_ds_word(P::ds::effects_label, EFFECTS);
    m.poke_text(P::dgroup, EFFECTS, "Effects ");
    m.set_ds_word(P::ds::music_label, MUSIC);
    m.poke_text(P::dgroup, MUSIC, "Music ");
    m.set_ds_word(P::ds::state_words, OFF);
    m.poke_text(P::dgroup, OFF, "off");
    m.set_ds_word(P::ds::state_words + 2, ON);
    m.poke_text(P::dgroup, ON, "on");
}

// A toggle tests its flag, switches, pushes the label's word, and after
// the copy loads the flag again for the state word: the texts' fit is the
// host's own look and reads nothing through the routine. Both a label that
// fits the buffer and one that does not.
TYPED_TEST(CareerDialog, SoundTogglesReadTheLabelAndTheStateWhereTheirPushesTakeThem) {
    using P = TypeParam;
    const std::string long_label(200, 'L');
    for (const char* label : {"Effects ", long_label.c_str()}) {
        GameMachine<P> m;
        toggle_texts(m);
        m.poke_text(P::dgroup, EFFECTS, label);
        m.poke(P::dgroup, P::ds::snd_effects_on, {1});
        m.fake(P::Rid::snd_effects_disable).action = [] { cpu_write_byte(P::dgroup, P::ds::snd_effects_on, 0); };
        for (auto id : {P::Rid::rtl_strcpy, P::Rid::rtl_strcat, P::Rid::career_timed_message_box}) m.fake(id);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::snd_effects_on, 'f'}, {P::ds::effects_label, 'l'}, {P::ds::state_words, 'o'},
                                {P::ds::state_words + 2, 'n'}, {EFFECTS, 'E'}, {OFF, 'O'}}),
                  "flfo")
            << std::string(label).size();
    }
}

TYPED_TEST(CareerDialog, SoundTogglesShowTheNewState) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    toggle_texts(m);
    m.poke(P::dgroup, P::ds::snd_effects_on, {1});
    m.poke(P::dgroup, P::ds::snd_music_on, {0});
    WATCH_SHARED(m, log, P::Rid, snd_effects_disable, "", [] { cpu_write_byte(P::dgroup, P::ds::snd_effects_on, 0); });
    WATCH_SHARED(m, log, P::Rid, snd_effects_enable, "", [] { cpu_write_byte(P::dgroup, P::ds::snd_effects_on, 1); });
    WATCH_SHARED(m, log, P::Rid, snd_music_disable, "", [] { cpu_write_byte(P::dgroup, P::ds::snd_music_on, 0); });
    WATCH_SHARED(m, log, P::Rid, snd_music_enable, "", [] { cpu_write_byte(P::dgroup, P::ds::snd_music_on, 1); });
    std::vector<std::string> shown;
    Fake& timed = m.fake(P::Rid::career_timed_message_box);
    timed.action = [&] { shown.push_back(ds_text(m, timed.calls.back().args[0])); };
    ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box).returned);
    ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box).returned);
    ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box_alt).returned);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"snd_effects_disable", "snd_effects_enable", "snd_music_enable"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Effects off", "Effects on", "Music on"}));
}

// The new flag read as a signed byte: one of 80h or more picks its state
// word's pointer below the table, both when the message fits the frame's
// buffer and when it is cut to it.
TYPED_TEST(CareerDialog, ASoundFlagWithItsTopBitSetIndexesBelowTheStateWords) {
    using P = TypeParam;
    constexpr uint16_t BELOW = 0x4260, ABOVE = 0x4270;
    struct Case {
        uint8_t flag;
        const char *effects, *music;  // the labels
    };
    const Case cases[] = {{0x80, "Effects ", "M "}, {0xFF, "Effects ", "M "},
                          {0x80, "Effects and more ", "Music "}, {0xFE, "Effects and more ", "Music "}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::effects_label, EFFECTS);
        m.poke_text(P::dgroup, EFFECTS, c.effects);
        m.set_ds_word(P::ds::music_label, MUSIC);
        m.poke_text(P::dgroup, MUSIC, c.music);
        m.set_ds_word(uint16_t(P::ds::state_words + 2 * int8_t(c.flag)), BELOW);
        m.poke_text(P::dgroup, BELOW, "below");
        m.set_ds_word(uint16_t(P::ds::state_words + 2 * c.flag), ABOVE);
        m.poke_text(P::dgroup, ABOVE, "above");
        m.poke(P::dgroup, P::ds::snd_effects_on, {0});
        m.poke(P::dgroup, P::ds::snd_music_on, {0});
        const uint8_t flag = c.flag;
        m.fake(P::Rid::snd_effects_enable).action = [flag] { cpu_write_byte(P::dgroup, P::ds::snd_effects_on, flag); };
        m.fake(P::Rid::snd_music_enable).action = [flag] { cpu_write_byte(P::dgroup, P::ds::snd_music_on, flag); };
        std::vector<std::string> shown;
        Fake& timed = m.fake(P::Rid::career_timed_message_box);
        timed.action = [&] { shown.push_back(ds_text(m, timed.calls.back().args[0])); };
        ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box).returned);
        ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box_alt).returned);
        const std::vector<std::string> want = {(std::string(c.effects) + "below").substr(0, 19),
                                               (std::string(c.music) + "below").substr(0, 9)};
        EXPECT_EQ(shown, want) << int(c.flag) << " " << c.effects;
    }
}

// A text that fits is built straight in the frame's buffer that the timed
// box is then given.
TYPED_TEST(CareerDialog, SoundToggleTextsAreBuiltInTheFramesBuffer) {
    using P = TypeParam;
    GameMachine<P> m;
    toggle_texts(m);
    for (auto id : {P::Rid::snd_effects_disable, P::Rid::snd_effects_enable, P::Rid::snd_music_disable,
                    P::Rid::snd_music_enable})
        m.fake(id);
    Fake& copy = m.fake(P::Rid::rtl_strcpy);
    Fake& join = m.fake(P::Rid::rtl_strcat);
    Fake& timed = m.fake(P::Rid::career_timed_message_box);
    for (auto rid : {P::Rid::career_sound_toggle_box, P::Rid::career_sound_toggle_box_alt}) {
        ASSERT_TRUE(m.call(rid).returned);
        ASSERT_EQ(copy.count(), join.count());
        const uint16_t shown = timed.calls.back().args[0];
        EXPECT_EQ(copy.calls.back().args[0], shown);
        EXPECT_EQ(join.calls.back().args[0], shown);
    }
}

// A career file of `count` entries at 6000:0010, entry i filled with i + 1.
template <class P>
void write_career(GameMachine<P>& m, int8_t count, int entries) {
    m.set_ds_word(P::ds::career_buffer, 0x0010);
    m.set_ds_word(P::ds::career_buffer + 2, 0x6000);
    m.poke(0x6000, 0x0010, {uint8_t(count), 0x5A});
    for (int i = 0; i < entries; i++)
        for (int k = 0; k < 208; k++) m.poke(0x6000, uint16_t(0x12 + 208 * i + k), {uint8_t(i + 1)});
}
template <class P>
std::vector<uint8_t> career_firsts(GameMachine<P>& m, int entries) {
    std::vector<uint8_t> v;
    for (int i = 0; i < entries; i++) v.push_back(m.byte(0x6000, uint16_t(0x12 + 208 * i + 207)));
    return v;
}

// The deletion's early ways out: the frame, the buffer's test and jump (6
// with POP BP and RETF) without a file; the count's read, compare and jump
// after it (9) for a single entry.
TYPED_TEST(CareerDialog, DeletingsEarlyWaysOutChargeTheirEnd) {
    using P = TypeParam;
    for (const bool held : {false, true}) {
        GameMachine<P> m;
        write_career(m, 1, 4);
        if (!held) m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), 0);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {0}).returned);
        EXPECT_GE(cpu_cycles - start, held ? 9u : 6u) << held;
    }
}

// A career of count entries with entry selection chosen, the question
// answered with answer, no key down.
template <class P>
void deleting(GameMachine<P>& m, int8_t count, uint16_t selection, uint16_t answer) {
    write_career(m, count, 4);
    m.set_ds_word(P::ds::career_selection, selection);
    m.fake(P::Rid::career_question_dialog).action = [answer] { cpu_regs.AX = answer; };
    m.fake(P::Rid::input_key_down).action = [] { cpu_regs.AX = 0; };
}

// The deletion's runs: the frame and the buffer's test, the count's read
// and test, the ask word's test; the question's text, PUSH CS and the call;
// the count stepped down, the selection loaded and the jump to the test
// (which reads the count again before each pass and once more after the
// last); a pass's addresses, DS round the move, the count, the REP MOVSW of
// 104 words and the index stepped; the selection cleared; Esc's test and
// the exit.
TYPED_TEST(CareerDialog, DeletingChargesEachStepOfItsWay) {
    using P = TypeParam;
    struct Case {
        int8_t count;
        uint16_t selection, ask, answer;
        std::vector<uint64_t> charged;
    };
    constexpr uint64_t PASS = 5 + 14 + 104;
    const Case cases[] = {
        {4, 1, 0, 0, {5 + 4 + 2 + 4 + 2 * PASS + 5 + 1 + 3, 6}},
        {4, 3, 0, 0, {5 + 4 + 2 + 4 + 5 + 1 + 3, 6}},
        {4, 1, 1, 0, {5 + 4 + 2 + 4, 3 + 3, 6}},
        {2, 0, 1, 1, {5 + 4 + 2 + 4, 3 + 4 + PASS + 5 + 1 + 3, 6}},
        {1, 0, 1, 1, {5 + 4 + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.count) << " entries, selection " << c.selection << " ask " << c.ask);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        deleting(m, c.count, c.selection, c.answer);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {c.ask}).returned);
        EXPECT_EQ(call_clock::stretches(start), c.charged);
    }
    GameMachine<P> m;  // no file held
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {1}).returned);
    EXPECT_EQ(cpu_cycles - start, 5u + 2u);
}

// The Esc wait's passes poll where they jump back; the moves' loop is
// entered by a JMP to its test at the foot, so each pass follows a JG back
// (the first included), and none follows the last test.
TYPED_TEST(CareerDialog, DeletingPollsAtItsJumpsBack) {
    using P = TypeParam;
    for (const uint16_t selection : {0, 2, 3}) {
        GameMachine<P> m;
        write_career(m, 4, 4);
        m.set_ds_word(P::ds::career_selection, selection);
        m.fake(P::Rid::input_key_down).action = [] { cpu_regs.AX = 0; };
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {0}).returned);
        const size_t passes = size_t(3 - selection);
        EXPECT_EQ(trail.polls.size(), passes) << selection;
    }
}

// The deletion loads the buffer's pointer (O, S) at each step that names
// it: the test, the count's LES (and the count C), the DEC's LES (the
// count read by the DEC), and at each pass the test's LES with the count
// and the move's LES DI; the selection (s) is loaded once.
TYPED_TEST(CareerDialog, DeletingLoadsTheBufferAtEachStep) {
    using P = TypeParam;
    struct Case {
        int8_t count;
        uint16_t selection, ask, answer;
        std::string want;
    };
    const Case cases[] = {
        {4, 1, 0, 0, "OSOSCOSCsOSCOSOSCOSOSC"},
        {4, 1, 1, 0, "OSOSC"},  // asked, no
        {2, 0, 1, 1, "OSOSCOSCsOSCOSOSC"},
        {1, 0, 0, 0, "OSOSC"},  // never the last entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.count) << " entries, selection " << c.selection << " ask " << c.ask);
        GameMachine<P> m;
        deleting(m, c.count, c.selection, c.answer);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {c.ask}).returned);
        const auto ds = [](uint16_t off) { return int(cpu_linear(P::dgroup, off)); };
        EXPECT_EQ(read_letters(log.all(), 0,
                               {{ds(P::ds::career_buffer), 'O'}, {ds(P::ds::career_buffer + 2), 'S'},
                                {ds(P::ds::career_selection), 's'}, {int(cpu_linear(0x6000, 0x0010)), 'C'}}),
                  c.want);
    }
}

// The sound toggles' runs: the frame and the flag's test with the switch's
// call, the switch-off's JMP over the other before the label's copy, the
// flag read again as a signed byte and doubled to index its state word, the
// box's call, and POP CX with the frame's exit.
TYPED_TEST(CareerDialog, SoundTogglesChargeEachRun) {
    using P = TypeParam;
    for (const uint8_t on : {uint8_t(1), uint8_t(0)}) {
        for (const bool music : {false, true}) {
            SCOPED_TRACE(testing::Message() << (music ? "music" : "effects") << " on " << int(on));
            const auto before = call_clock::CallClock<P>::table();
            GameMachine<P> m;
            toggle_texts(m);
            m.poke(P::dgroup, P::ds::snd_effects_on, {on});
            m.poke(P::dgroup, P::ds::snd_music_on, {on});
            for (auto id : {P::Rid::snd_effects_disable, P::Rid::snd_effects_enable, P::Rid::snd_music_disable,
                            P::Rid::snd_music_enable, P::Rid::rtl_strcpy, P::Rid::rtl_strcat,
                            P::Rid::career_timed_message_box})
                m.fake(id);
            call_clock::CallClock<P> clock(before);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(music ? P::Rid::career_sound_toggle_box_alt : P::Rid::career_sound_toggle_box).returned);
            EXPECT_EQ(call_clock::stretches(start), (std::vector<uint64_t>{6, on ? 5u : 4u, 9, 5, 4}));
        }
    }
}

TYPED_TEST(CareerDialog, DeletingMovesLaterEntriesDown) {
    using P = TypeParam;
    struct Case {
        int8_t count;
        uint16_t selection;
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
        GameMachine<P> m;
        write_career(m, c.count, 4);
        m.set_ds_word(P::ds::career_selection, c.selection);
        Fake& question = m.fake(P::Rid::career_question_dialog);
        uint16_t answer = c.answer;
        question.action = [answer] { cpu_regs.AX = answer; };
        ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {c.ask}).returned);
        EXPECT_EQ(int8_t(m.byte(0x6000, 0x0010)), c.count_after);
        EXPECT_EQ(career_firsts(m, 4), c.entries) << "count " << int(c.count) << " selection " << c.selection;
        EXPECT_EQ(m.ds_word(P::ds::career_selection), c.selection_after);
        EXPECT_EQ(question.count(), c.ask && c.count > 1 ? 1u : 0u);
        if (question.count()) {
            EXPECT_EQ(question.arg(0, 0), P::ds::delete_question);  // the question's own text
        }
    }
    GameMachine<P> m;  // no file held: nothing asked
    Fake& question = m.fake(P::Rid::career_question_dialog);
    ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {1}).returned);
    EXPECT_EQ(question.count(), 0u);
}

// An entry moves down as 104 word moves from its lowest address up: its
// first word is written whole, while its last word is still the old one.
std::vector<uint16_t> first_word_writes;
uint16_t last_word_at_first_write;
TYPED_TEST(CareerDialog, DeletingMovesAnEntryAsWordsLowestFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    write_career(m, 3, 3);
    m.poke_word(0x6000, 0x12 + 208, 0xBEEF);  // entry 1's first word
    m.fake(P::Rid::input_key_down).action = [] { cpu_regs.AX = 0; };
    first_word_writes.clear();
    last_word_at_first_write = 0;
    cpu_write_watch_hook = [](uint32_t, uint16_t v) {
        first_word_writes.push_back(v);
        last_word_at_first_write = cpu_read_word(0x6000, 0x12 + 206);
    };
    cpu_set_write_watch(0x60000u + 0x12);
    CallResult r = m.call(P::Rid::career_delete_entry, {0});
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(first_word_writes, (std::vector<uint16_t>{0xBEEF}));
    EXPECT_EQ(last_word_at_first_write, 0x0101);
    EXPECT_EQ(m.word(0x6000, 0x12), 0xBEEF);
    EXPECT_EQ(career_firsts(m, 3), (std::vector<uint8_t>{2, 3, 3}));
}

// Each entry moved is one string move of its 104 words: a pass charges the
// 104 repetitions and a few instructions round them, not an instruction or
// more for each word, and the caller's SI and DI come back.
TYPED_TEST(CareerDialog, DeletingMovesEachEntryAsOneStringMove) {
    using P = TypeParam;
    uint64_t spent[2];
    for (const uint16_t selection : {0, 2}) {  // three entries moved, then one
        GameMachine<P> m;
        write_career(m, 4, 4);
        m.set_ds_word(P::ds::career_selection, selection);
        m.fake(P::Rid::input_key_down).action = [] { cpu_regs.AX = 0; };
        cpu_regs.SI = 0x1357, cpu_regs.DI = 0x2468;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {0}).returned);
        spent[selection / 2] = cpu_cycles - start;
        EXPECT_EQ(cpu_regs.SI, 0x1357);
        EXPECT_EQ(cpu_regs.DI, 0x2468);
        EXPECT_EQ(career_firsts(m, 4), selection ? (std::vector<uint8_t>{1, 2, 4, 4}) : (std::vector<uint8_t>{2, 3, 4, 4}));
    }
    const uint64_t pass = (spent[0] - spent[1]) / 2;
    EXPECT_GT(pass, 104u);
    EXPECT_LT(pass, 2u * 104u);
}

TYPED_TEST(CareerDialog, DeletingWaitsForEscToBeReleased) {
    using P = TypeParam;
    GameMachine<P> m;
    write_career(m, 3, 3);
    m.poke(P::dgroup, P::ds::key_table + 1, {1});
    int polls = 0;
    Fake& down = m.fake(P::Rid::input_key_down);
    down.action = [&polls] {
        cpu_regs.AX = polls++ < 3 ? 1 : 0;
    };
    ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {0}).returned);
    EXPECT_EQ(down.count(), 4u);
    EXPECT_EQ(down.arg(0, 0), 1) << "Esc's scan code";
}

// Every straight stretch of the dialogs charges something, their frames'
// ends included.
TYPED_TEST(CareerDialog, EveryStretchIsCharged) {
    using P = TypeParam;
    for (auto id : {P::Rid::career_notice_dialog, P::Rid::career_question_dialog, P::Rid::career_choice_dialog}) {
        SCOPED_TRACE(P::addr[size_t(id)].name);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Dialogs<P> d(m, 100, {1});
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(id, {TEXT}).returned);
        clock.expect_every_stretch_charged(start);
    }
}

// Each stretch of the boxes runs at least the pushes of its call's arguments
// and the CALL, and after a call with arguments the ADD SP: the timed box,
// the notice, the frame's opening, the sound toggles, the delete asked and
// not.
TYPED_TEST(CareerDialog, EachStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    for (bool timed : {true, false}) {
        SCOPED_TRACE(timed ? "the timed box" : "the notice");
        GameMachine<P> m;
        Dialogs<P> d(m, 100, {1});
        CallStretches stretches(d.log);
        ASSERT_TRUE(m.call(timed ? P::Rid::career_timed_message_box : P::Rid::career_notice_dialog, {TEXT}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("the frame's opening");
        GameMachine<P> m;
        SharedCallLog log;
        const uint16_t seg = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
        m.poke_word(seg, 0x5340, 0x0010), m.poke_word(seg, 0x5342, 0x6000);
        WATCH_SHARED(m, log, P::Rid, surf_create_buffer, "nnn", [seg] { cpu_regs.AX = 0x5340, cpu_regs.DX = seg; });
        watch_as(m, log, P::Rid::gfx_draw_bitmap_variant_a, "gfx_save_bitmap_at", "fnn");
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnw");
        WATCH_SHARED(m, log, P::Rid, mod_draw_frame, "nnnnw");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::career_draw_message_frame, {FRAME, 88, 150, 144, 45}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    // The sound toggles, with a message that fits the box's buffer and one
    // cut to it: after the copies' ADD SP, the buffer's address and the
    // box's call in the dialogs' own segment (PUSH CS and the CALL).
    for (const char* effects : {"Effects ", "Effects and more "}) {
        SCOPED_TRACE(effects);
        GameMachine<P> m;
        SharedCallLog log;
        toggle_texts(m);
        m.poke_text(P::dgroup, EFFECTS, effects);
        m.poke(P::dgroup, P::ds::snd_effects_on, {1});
        WATCH_SHARED(m, log, P::Rid, snd_effects_disable, "");
        WATCH_SHARED(m, log, P::Rid, rtl_strcpy, "ww");
        WATCH_SHARED(m, log, P::Rid, rtl_strcat, "ww");
        WATCH_SHARED(m, log, P::Rid, career_timed_message_box, "w");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box).returned);
        ASSERT_EQ(log.names().back(), "career_timed_message_box");
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    for (uint16_t ask : {0, 1}) {
        SCOPED_TRACE(ask ? "the delete, asked" : "the delete");
        GameMachine<P> m;
        SharedCallLog log;
        write_career(m, 4, 4);
        WATCH_SHARED(m, log, P::Rid, career_question_dialog, "w");
        log.answers["career_question_dialog"] = {1};
        WATCH_SHARED(m, log, P::Rid, input_key_down, "n");
        log.answers["input_key_down"] = {1, 0};
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::career_delete_entry, {ask}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

}  // namespace
