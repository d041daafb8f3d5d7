// The front module's game files: the disk prompt over the real DOS file
// layer, the picture slots with their entry tables and slot 13's thresholds,
// releasing and freeing a slot, and the fight data files by kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
constexpr uint16_t DS = Vga::dgroup;
// The file name lives at this offset in the data segment; run() passes the offset alone, as a near
// pointer.
constexpr uint16_t NAME = 0x3000;

// Stores a far pointer as the machine keeps it, offset word first and segment at +2. Slots::slot
// reads the same layout back, so swapping the two words would break the slot checks.
void put_far(M& m, uint16_t at, Far p) {
    m.set_ds_word(at, p.off);
    m.set_ds_word(uint16_t(at + 2), p.seg);
}

// The prompt with its drawing and key wait watched; the file test and the
// text routines are the real ones. The first line's text is kept as drawn.
struct Prompt {
    M m;
    DosFolder f;
    CallLog log;
    std::string first_line;
    int keys = 0;
    int appear_after = -1;  // the file is put there at this key; -1 never
    Prompt() {
        f.serve(m);
        // The texts sit at the offsets the code under test reads them from. The first one ends in
        // a space because the disk number is appended to it, which gives "Insert disk 2" for disk
        // 2.
        m.poke_text(DS, NAME, "FIGHT.DAT");
        m.poke_text(DS, 0x0992, "Insert disk ");
        m.poke_text(DS, 0x09A6, "and press a key");
        m.poke_text(DS, 0x09B2, "missing %s");
        // This word comes back as the last argument of game_print_centered, so the test sees where
        // the text colour is taken from.
        m.set_ds_word(0x678A, 0x000E);
        // In these format strings w logs a word as four hex digits, n as a decimal and f as
        // segment:offset. The wanted lines depend on it: "wnw" gives (09A6,170,000E).
        watch(m, log, Vga::Rid::surf_save_contexts, "w");
        watch(m, log, Vga::Rid::surf_select_screen, "");
        watch(m, log, Vga::Rid::surf_text_width, "w");
        watch(m, log, Vga::Rid::career_draw_message_frame, "wnnnn");
        Fake& print = watch(m, log, Vga::Rid::game_print_centered, "wnw");
        // An action assigned here takes the place of the one watch() installed, so the call has to
        // be logged by hand. The text is read during the call, while the composed line is still in
        // its buffer.
        print.action = [this, &print] {
            log_call(log, "game_print_centered", "wnw", print.calls.back().args);
            // The second line is printed through the same routine; the empty test keeps it from
            // overwriting the first.
            if (first_line.empty()) first_line = ds_text(m, print.calls.back().args[0]);
        };
        watch(m, log, Vga::Rid::career_close_message_frame, "w");
        watch(m, log, Vga::Rid::surf_restore_contexts, "w");
        watch(m, log, Vga::Rid::sys_mono_printf, "ww");
        // This call stands for the key wait. The count is raised before the comparison, so
        // appear_after = 1 puts the file there at the first key, and -1 is not reached by counting
        // up from 0. A test that brings up the box must set appear_after, or the prompt has no way
        // to end.
        watch(m, log, Vga::Rid::input_shutdown, "", [this] {
            if (++keys == appear_after) f.put("FIGHT.DAT", {1, 2, 3});
        });
    }
    CallResult run(uint16_t disk) { return m.call(Vga::Rid::front_load_file_or_prompt, {NAME, disk}); }
};

TEST(FrontFiles, PresentFileShowsNoBox) {
    Prompt p;
    p.f.put("FIGHT.DAT", {1});
    ASSERT_TRUE(p.run(1).returned);
    EXPECT_TRUE(p.log.lines.empty());
}

TEST(FrontFiles, PromptAsksForTheDiskUntilTheFileIsThere) {
    Prompt p;
    p.appear_after = 8;
    // A width of 60 is narrow enough for the smallest box, the 88 and 144 wanted below.
    p.log.answers["surf_text_width"] = {60};
    ASSERT_TRUE(p.run(2).returned);
    EXPECT_EQ(p.first_line, "Insert disk 2");
    EXPECT_EQ(p.keys, 8);
    // The box goes up on the screen with the contexts kept, and comes down again.
    const std::vector<std::string> head(p.log.lines.begin(), p.log.lines.begin() + 6);
    EXPECT_EQ(head[1], "surf_select_screen()");
    // Comparing from the first comma leaves out the frame's first argument, a near pointer this
    // test does not fix.
    EXPECT_EQ(head[3].substr(head[3].find(',')), ",88,150,144,45)");
    EXPECT_EQ(head[5], "game_print_centered(09A6,170,000E)");
    EXPECT_EQ(p.log.names().back(), "surf_restore_contexts");
    EXPECT_EQ(p.log.lines[p.log.lines.size() - 2].substr(0, 26), "career_close_message_frame");
    // 19 and 22 are the lengths of the two call names with their opening bracket, so what is
    // compared is the argument: the block saved first must be the one restored last.
    EXPECT_EQ(p.log.lines[0].substr(19), p.log.lines.back().substr(22)) << "the same context block";
    // Eight failed tests after the box: the debug line from the sixth on.
    EXPECT_EQ(p.log.count("sys_mono_printf(09B2,3000)"), 3u);
}

// The rows fit a width of text + 16 rounded down to a multiple of 8, at least 144, and a left edge
// of 160 - width / 2 rounded down to 8. For 200: 216 wide, 160 - 108 = 52, so x is 48. 135 and 136
// stand on either side of the first step.
TEST(FrontFiles, PromptBoxWidth) {
    struct Case {
        uint16_t text_width;
        uint16_t x, w;
    };
    const Case cases[] = {{0, 88, 144}, {127, 88, 144}, {128, 88, 144}, {135, 88, 144},
                          {136, 80, 152}, {200, 48, 216}, {250, 24, 264}};
    for (const Case& c : cases) {
        Prompt p;
        // The file arrives at the first key, well before the sixth failed test, so no debug line
        // may appear.
        p.appear_after = 1;
        p.log.answers["surf_text_width"] = {c.text_width};
        ASSERT_TRUE(p.run(1).returned);
        char want[64];
        std::snprintf(want, sizeof want, ",%u,150,%u,45)", unsigned(c.x), unsigned(c.w));
        const std::string& frame = p.log.lines[3];
        EXPECT_EQ(frame.substr(frame.find(',')), want) << c.text_width;
        EXPECT_EQ(p.log.count("sys_mono_printf(09B2,3000)"), 0u);
    }
}

// Picture slots: the file prompt, the module loads and the entry tables watched.
struct Slots {
    M m;
    CallLog log;
    Slots() {
        // Slot n gets its name at 0x3100 + 16n, and odd slots are on disk 2. Slot 15 thus asks for
        // 31F0 on disk 2 and slot 4 for 3140 on disk 1.
        for (uint16_t n = 0; n < 24; n++) {
            m.set_ds_word(uint16_t(0x0928 + 2 * n), uint16_t(0x3100 + 16 * n));  // file names
            m.set_ds_word(uint16_t(0x0958 + 2 * n), uint16_t(n % 2 + 1));        // disks 1 and 2
        }
        watch(m, log, Vga::Rid::front_load_file_or_prompt, "wn");
        // Loaders return a far pointer in DX:AX. Each one gets a segment of its own, so the
        // pointer found in a slot tells which loader filled it.
        auto loaded = [](uint16_t seg) { return [seg] { cpu_regs.DX = seg, cpu_regs.AX = 0x0004; }; };
        watch(m, log, Vga::Rid::gfx_enter_picture_module, "w", loaded(0x6000));
        watch(m, log, Vga::Rid::gfx_enter_shape_module, "w", loaded(0x7000));
        watch(m, log, Vga::Rid::res_load_raw3, "w", loaded(0x8000));
        watch(m, log, Vga::Rid::mem_free_paragraphs, "");
        watch(m, log, Vga::Rid::mod_load_resource_table, "fww");
    }
    // The slots are an array of four-byte far pointers; slot 7 is at 0xA432.
    Far slot(uint16_t n) const { return m.ds_far(uint16_t(0xA416 + 4 * n)); }
};

TEST(FrontFiles, LoadPictureFillsTheSlotAndItsTables) {
    struct Case {
        uint16_t n, layout;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {4, 0,
         {"front_load_file_or_prompt(3140,1)", "gfx_enter_picture_module(3140)",
          "mod_load_resource_table(6000:0004,05C4,A570)", "mod_load_resource_table(6000:0004,05D9,A672)"}},
        {15, 0,
         {"front_load_file_or_prompt(31F0,2)", "gfx_enter_shape_module(31F0)",
          "mod_load_resource_table(7000:0004,0769,C774)", "mod_load_resource_table(7000:0004,078E,CF56)"}},
        {8, 1,  // every picture on disk 2 with the second layout
         {"front_load_file_or_prompt(3180,2)", "gfx_enter_shape_module(3180)",
          "mod_load_resource_table(7000:0004,061D,9304)"}},
        {23, 0,
         {"front_load_file_or_prompt(3270,2)", "gfx_enter_picture_module(3270)",
          "mod_load_resource_table(6000:0004,0876,A2C0)"}},
    };
    for (const Case& c : cases) {
        Slots s;
        // Layout 1 overrides the disk table: slot 8 would be on disk 1 by its own entry, yet disk
        // 2 is wanted.
        s.m.set_ds_word(0x01C2, c.layout);
        ASSERT_TRUE(s.m.call(Vga::Rid::front_load_picture, {c.n}).returned);
        EXPECT_EQ(s.log.lines, c.lines) << c.n;
        // The second line of a case names its loader, and the expected segment follows from that.
        EXPECT_EQ(s.slot(c.n).seg, c.lines[1].find("shape") != std::string::npos ? 0x7000 : 0x6000);
    }
}

TEST(FrontFiles, LoadPicturePastTheLastSlotDoesNothing) {
    // 24 is the first number past the table. 0x8000 and 0xFFFF would be negative in a signed
    // comparison and slip under the limit, so they require an unsigned one.
    for (uint16_t n : {24, 25, 0x8000, 0xFFFF}) {
        Slots s;
        ASSERT_TRUE(s.m.call(Vga::Rid::front_load_picture, {n}).returned);
        EXPECT_TRUE(s.log.lines.empty()) << n;
        EXPECT_TRUE(s.m.writes().empty()) << n;
    }
}

TEST(FrontFiles, SlotThirteenDependsOnFreeMemory) {
    struct Case {
        uint16_t source, free;
        std::vector<std::string> after_prompt;
    };
    const std::vector<std::string> tables = {"mod_load_resource_table(%s,06CE,C7A4)",
                                             "mod_load_resource_table(%s,072F,A2A0)"};
    // The word at 0x681C picks the source, and each source has its own threshold: 421 paragraphs
    // for the picture module, 3688 for the raw file. The rows sit on both sides of each. The
    // module route also loads one table more, C706.
    const Case cases[] = {
        {0, 420, {"mem_free_paragraphs()"}},
        {0, 421,
         {"mem_free_paragraphs()", "gfx_enter_picture_module(0662)", "mod_load_resource_table(6000:0004,066D,C706)",
          "mod_load_resource_table(6000:0004,06CE,C7A4)", "mod_load_resource_table(6000:0004,072F,A2A0)"}},
        {0, 0xFFFF, {"mem_free_paragraphs()"}},  // the count is compared signed
        {1, 3687, {"mem_free_paragraphs()"}},
        {1, 3688,
         {"mem_free_paragraphs()", "res_load_raw3(31D0)", "mod_load_resource_table(8000:0004,06CE,C7A4)",
          "mod_load_resource_table(8000:0004,072F,A2A0)"}},
    };
    for (const Case& c : cases) {
        Slots s;
        s.m.set_ds_word(0x681C, c.source);
        put_far(s.m, 0xA416 + 4 * 13, Far{0x1111, 0x2222});  // overwritten, never released
        s.log.answers["mem_free_paragraphs"] = {c.free};
        ASSERT_TRUE(s.m.call(Vga::Rid::front_load_picture, {13}).returned);
        // The prompt comes before the memory check, so it is wanted even where the slot then stays
        // empty.
        std::vector<std::string> want = {"front_load_file_or_prompt(31D0,2)"};
        want.insert(want.end(), c.after_prompt.begin(), c.after_prompt.end());
        EXPECT_EQ(s.log.lines, want) << c.source << " " << c.free;
        // A lone mem_free_paragraphs line means the load was refused. The slot must then read 0:0,
        // not the pointer planted above.
        bool loaded = c.after_prompt.size() > 1;
        const Far slot = loaded ? Far{0x0004, uint16_t(c.source ? 0x8000 : 0x6000)} : Far{0, 0};
        EXPECT_EQ(s.slot(13), slot);
    }
}

TEST(FrontFiles, ReleaseAndFreeEmptyTheSlot) {
    for (Vga::Rid id : {Vga::Rid::front_release_picture_slot, Vga::Rid::front_free_picture_slot}) {
        // Both routines empty a slot alike but hand its block to different callees: freeing goes
        // to mem_free, releasing to mem_resize.
        Vga::Rid callee = id == Vga::Rid::front_free_picture_slot ? Vga::Rid::mem_free : Vga::Rid::mem_resize;
        Slots s;
        Fake& give = s.m.fake(callee);
        put_far(s.m, 0xA416 + 4 * 7, Far{0x0004, 0x5123});
        s.m.set_ds_word(0xBBFA, 0x4444);  // the slot's table stays
        ASSERT_TRUE(s.m.call(id, {7}).returned);
        ASSERT_EQ(give.count(), 1u);
        // The pointer is passed offset first, then segment. Further arguments are not checked
        // here.
        EXPECT_EQ(give.arg(0, 0), 0x0004);
        EXPECT_EQ(give.arg(0, 1), 0x5123);
        EXPECT_EQ(s.slot(7), (Far{0, 0}));
        EXPECT_EQ(s.m.ds_word(0xBBFA), 0x4444);
        // An empty slot hands nothing back.
        ASSERT_TRUE(s.m.call(id, {7}).returned);
        EXPECT_EQ(give.count(), 1u);
    }
}

TEST(FrontFiles, FightDataByKind) {
    struct Case {
        uint16_t kind;
        const char* load;
        const char* free;
    };
    // The names do not pair up for kind 0: the common data is loaded, but fight_free_boxer_data
    // gives it back. Kinds outside 0 to 2 have no callee at all.
    const Case cases[] = {{0, "fight_load_common_data", "fight_free_boxer_data"},
                          {1, "fight_load_player_model", "fight_free_player_model"},
                          {2, "fight_load_opponent_model", "fight_free_opponent_model"},
                          {3, nullptr, nullptr},
                          {0xFFFF, nullptr, nullptr}};
    for (const Case& c : cases) {
        M m;
        CallLog log;
        m.set_ds_word(0x01C2, 1);
        m.set_ds_word(0x01C4, 1), m.set_ds_word(0x01C6, 2);
        for (Vga::Rid id : {Vga::Rid::front_load_file_or_prompt}) watch(m, log, id, "wn");
        for (Vga::Rid id : {Vga::Rid::fight_load_common_data, Vga::Rid::fight_load_player_model,
                            Vga::Rid::fight_load_opponent_model, Vga::Rid::fight_free_boxer_data,
                            Vga::Rid::fight_free_player_model, Vga::Rid::fight_free_opponent_model})
            watch(m, log, id, "");
        ASSERT_TRUE(m.call(Vga::Rid::front_load_boxer_file, {c.kind}).returned);
        // The prompt is wanted for unknown kinds too, because the file is asked for before the
        // kind is looked at.
        std::vector<std::string> want = {"front_load_file_or_prompt(0988,2)"};
        if (c.load) want.push_back(std::string(c.load) + "()");
        EXPECT_EQ(log.lines, want) << c.kind;
        // The log is emptied so that the lines of the selecting call stand alone; that call asks
        // for no file.
        log.lines.clear();
        ASSERT_TRUE(m.call(Vga::Rid::front_select_boxer_data, {c.kind}).returned);
        EXPECT_EQ(log.lines, c.free ? std::vector<std::string>{std::string(c.free) + "()"}
                                    : std::vector<std::string>{})
            << c.kind;
    }
}

}  // namespace
