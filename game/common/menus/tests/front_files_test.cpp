// The front module's game files: the disk prompt over the real DOS file
// layer, the picture slots with their entry tables and slot 13's thresholds,
// releasing and freeing a slot, and the fight data files by kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FrontFiles, Vga, Ega, Cga, Tandy);

constexpr uint16_t NAME = 0x3000;  // the test's own place

// A word as the call log shows it (05C4).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

void put_far(RoutineMachine& m, uint16_t at, Far p) {
    m.set_ds_word(at, p.off);
    m.set_ds_word(uint16_t(at + 2), p.seg);
}

// The prompt with its drawing and key wait watched; the file test and the
// text routines are the real ones. The first line's text is kept as drawn.
template <class P>
struct Prompt {
    GameMachine<P> m;
    DosFolder f;
    SharedCallLog log;
    std::string first_line;
    int keys = 0;
    int appear_after = -1;  // the file is put there at this key; -1 never
    Prompt() {
        f.serve(m);
        m.poke_text(P::dgroup, NAME, "FIGHT.DAT");
        m.poke_text(P::dgroup, P::ds::prompt_line_1, "Insert disk ");
        m.poke_text(P::dgroup, P::ds::prompt_line_2, "and press a key");
        m.poke_text(P::dgroup, P::ds::prompt_debug_format, "missing %s");
        m.set_ds_word(P::ds::colour_frame, 0x000E);
        watch(m, log, P::Rid::surf_save_contexts, "w");
        watch(m, log, P::Rid::surf_select_screen, "");
        watch(m, log, P::Rid::surf_text_width, "w");
        watch(m, log, P::Rid::career_draw_message_frame, "wnnnn");
        Fake& print = watch(m, log, P::Rid::game_print_centered, "wnw");
        print.action = [this, &print] {
            log_call(log, "game_print_centered", "wnw", print.calls.back().args);
            if (first_line.empty()) first_line = ds_text(m, print.calls.back().args[0]);
        };
        watch(m, log, P::Rid::career_close_message_frame, "w");
        watch(m, log, P::Rid::surf_restore_contexts, "w");
        watch(m, log, P::Rid::sys_mono_printf, "ww");
        watch(m, log, P::Rid::input_shutdown, "", [this] {
            if (++keys == appear_after) f.put("FIGHT.DAT", {1, 2, 3});
        });
    }
    CallResult run(uint16_t disk) { return m.call(P::Rid::front_load_file_or_prompt, {NAME, disk}); }
};

TYPED_TEST(FrontFiles, PresentFileShowsNoBox) {
    using P = TypeParam;
    Prompt<P> p;
    p.f.put("FIGHT.DAT", {1});
    ASSERT_TRUE(p.run(1).returned);
    EXPECT_TRUE(p.log.lines.empty());
}

TYPED_TEST(FrontFiles, PromptAsksForTheDiskUntilTheFileIsThere) {
    using P = TypeParam;
    Prompt<P> p;
    p.appear_after = 8;
    p.log.answers["surf_text_width"] = {60};
    ASSERT_TRUE(p.run(2).returned);
    EXPECT_EQ(p.first_line, "Insert disk 2");
    EXPECT_EQ(p.keys, 8);
    // The box goes up on the screen with the contexts kept, and comes down again.
    const std::vector<std::string> head(p.log.lines.begin(), p.log.lines.begin() + 6);
    EXPECT_EQ(head[1], "surf_select_screen()");
    EXPECT_EQ(head[3].substr(head[3].find(',')), ",88,150,144,45)");
    EXPECT_EQ(head[5], "game_print_centered(" + hex(P::ds::prompt_line_2) + ",170,000E)");
    EXPECT_EQ(p.log.names().back(), "surf_restore_contexts");
    EXPECT_EQ(p.log.lines[p.log.lines.size() - 2].substr(0, 26), "career_close_message_frame");
    EXPECT_EQ(p.log.lines[0].substr(19), p.log.lines.back().substr(22)) << "the same context block";
    // Eight failed tests after the box: the debug line from the sixth on.
    EXPECT_EQ(p.log.count("sys_mono_printf(" + hex(P::ds::prompt_debug_format) + ",3000)"), 3u);
}

// The prompt pushes the name from its frame at each call: the first test,
// each test of the wait and each debug line after the fifth key.
TYPED_TEST(FrontFiles, ThePromptPushesTheNameFromTheFrameAtEachCall) {
    using P = TypeParam;
    constexpr uint16_t NAME_ARG = RoutineMachine::STACK_TOP - 4;  // (name, disk)
    struct Case {
        int appear_after;
        size_t reads;
    };
    for (const Case c : {Case{2, 1 + 3}, Case{7, 1 + 8 + 2}}) {
        Prompt<P> t;
        t.appear_after = c.appear_after;
        ReadLog log;
        ASSERT_TRUE(t.run(1).returned);
        EXPECT_EQ(std::count(log.all().begin(), log.all().end(), ReadSeen{cpu_linear(P::dgroup, NAME_ARG), 2}),
                  ptrdiff_t(c.reads))
            << c.appear_after;
    }
}

TYPED_TEST(FrontFiles, PromptBoxWidth) {
    using P = TypeParam;
    struct Case {
        uint16_t text_width;
        uint16_t x, w;
    };
    const Case cases[] = {{0, 88, 144}, {127, 88, 144}, {128, 88, 144}, {135, 88, 144},
                          {136, 80, 152}, {200, 48, 216}, {250, 24, 264}};
    for (const Case& c : cases) {
        Prompt<P> p;
        p.appear_after = 1;
        p.log.answers["surf_text_width"] = {c.text_width};
        ASSERT_TRUE(p.run(1).returned);
        char want[64];
        std::snprintf(want, sizeof want, ",%u,150,%u,45)", unsigned(c.x), unsigned(c.w));
        const std::string& frame = p.log.lines[3];
        EXPECT_EQ(frame.substr(frame.find(',')), want) << c.text_width;
        EXPECT_EQ(p.log.count("sys_mono_printf(" + hex(P::ds::prompt_debug_format) + ",3000)"), 0u);
    }
}

// The frame from BP down: the box width, the screen save's record, the box x,
// the retry count, the number's digits, the first line, the saved contexts.
TYPED_TEST(FrontFiles, PromptFrameHoldsTheBoxBesideItsBuffers) {
    using P = TypeParam;
    Prompt<P> p;
    p.appear_after = 3;
    p.log.answers["surf_text_width"] = {200};
    CallResult r = p.run(2);
    ASSERT_TRUE(r.returned);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);  // two words, the far return, BP
    EXPECT_EQ(p.m.word(r.regs.SS, uint16_t(bp - 2)), 216) << "the width";
    EXPECT_EQ(p.m.word(r.regs.SS, uint16_t(bp - 8)), 48) << "x";
    EXPECT_EQ(p.m.word(r.regs.SS, uint16_t(bp - 10)), 3) << "three failed tests after the box";
    EXPECT_EQ(p.m.text(r.regs.SS, uint16_t(bp - 20)), "2");
    EXPECT_EQ(p.m.text(r.regs.SS, uint16_t(bp - 50)), "Insert disk 2");
    EXPECT_EQ(p.log.lines[0], "surf_save_contexts(" + hex(bp - 110) + ")");
    EXPECT_EQ(p.log.lines[2], "surf_text_width(" + hex(bp - 50) + ")");
    EXPECT_EQ(p.log.lines[3], "career_draw_message_frame(" + hex(bp - 6) + ",48,150,216,45)");
}

// Picture slots: the file prompt, the module loads and the entry tables watched.
template <class P>
struct Slots {
    GameMachine<P> m;
    SharedCallLog log;
    Slots() {
        for (uint16_t n = 0; n < 24; n++) {
            m.set_ds_word(uint16_t(P::ds::picture_names + 2 * n), uint16_t(0x3100 + 16 * n));  // the test's own
            m.set_ds_word(uint16_t(P::ds::picture_disks + 2 * n), uint16_t(n % 2 + 1));        // disks 1 and 2
        }
        watch(m, log, P::Rid::front_load_file_or_prompt, "wn");
        auto loaded = [](uint16_t seg) { return [seg] { cpu_regs.DX = seg, cpu_regs.AX = 0x0004; }; };
        watch(m, log, P::Rid::gfx_enter_picture_module, "w", loaded(0x6000));
        watch(m, log, P::Rid::gfx_enter_shape_module, "w", loaded(0x7000));
        watch(m, log, P::Rid::res_load_raw3, "w", loaded(0x8000));
        watch(m, log, P::Rid::mem_free_paragraphs, "");
        watch(m, log, P::Rid::mod_load_resource_table, "fww");
    }
    Far slot(uint16_t n) const { return m.ds_far(uint16_t(P::ds::picture_slots + 4 * n)); }
};

// The log line of one entry table loaded from the module at `from`.
std::string table_line(const char* from, uint16_t names, uint16_t table) {
    return std::string("mod_load_resource_table(") + from + "," + hex(names) + "," + hex(table) + ")";
}

TYPED_TEST(FrontFiles, LoadPictureFillsTheSlotAndItsTables) {
    using P = TypeParam;
    struct Case {
        uint16_t n, layout;
        std::vector<std::string> lines;
    };
    const auto& slot = P::ds::picture_slot_table;
    auto line = [&slot](const char* from, int n, int list) {
        return table_line(from, slot[n].lists[list].names, slot[n].lists[list].table);
    };
    const Case cases[] = {
        {4, 0,
         {"front_load_file_or_prompt(3140,1)", "gfx_enter_picture_module(3140)", line("6000:0004", 4, 0),
          line("6000:0004", 4, 1)}},
        {15, 0,
         {"front_load_file_or_prompt(31F0,2)", "gfx_enter_shape_module(31F0)", line("7000:0004", 15, 0),
          line("7000:0004", 15, 1)}},
        {8, 1,  // every picture on disk 2 with the second layout
         {"front_load_file_or_prompt(3180,2)", "gfx_enter_shape_module(3180)", line("7000:0004", 8, 0)}},
        {23, 0, {"front_load_file_or_prompt(3270,2)", "gfx_enter_picture_module(3270)", line("6000:0004", 23, 0)}},
    };
    for (const Case& c : cases) {
        Slots<P> s;
        s.m.set_ds_word(P::ds::disk_set_index, c.layout);
        ASSERT_TRUE(s.m.call(P::Rid::front_load_picture, {c.n}).returned);
        EXPECT_EQ(s.log.lines, c.lines) << c.n;
        EXPECT_EQ(s.slot(c.n).seg, c.lines[1].find("shape") != std::string::npos ? 0x7000 : 0x6000);
    }
}

// The first list is filled with the pointer the module returned; only a
// second list reads the slot back. The test moves DS onto the planar
// window, whose reads it sees.
TYPED_TEST(FrontFiles, LoadPictureReadsTheSlotBackOnlyForASecondList) {
    using P = TypeParam;
    for (uint16_t n : {4, 23}) {
        Slots<P> s;
        const std::vector<uint16_t> reads = data_segment_reads(
            P::dgroup, [&] { ASSERT_TRUE(s.m.call(P::Rid::front_load_picture, {n}).returned); });
        const auto at = uint16_t(P::ds::picture_slots + 4 * n);
        size_t slot_reads = 0;
        for (uint16_t off : reads) slot_reads += off >= at && off < at + 4;
        EXPECT_EQ(slot_reads, n == 4 ? 4u : 0u) << n;
    }
}

// A list filled from the slot pushes the slot's two words from memory, the
// segment word first; picture 13's null test ORs the offset word with the
// segment word. Letters: o the slot's offset word, s its segment word.
TYPED_TEST(FrontFiles, ListsFilledFromTheSlotPushItsSegmentWordFirst) {
    using P = TypeParam;
    struct Case {
        uint16_t n, source, free;
        const char* letters;
    };
    const Case cases[] = {
        {4, 0, 0, "so"},                      // the second list
        {15, 0, 0, "so"},                     // the second list
        {13, 0, 421, "so" "os" "so" "so"},    // the picture list, the null test, the two lists
        {13, 1, 3688, "os" "so" "so"},        // the raw file: the null test, the two lists
        {13, 0, 420, "os"},                   // nothing loaded: the null test alone
    };
    for (const Case& c : cases) {
        Slots<P> s;
        s.m.set_ds_word(P::ds::sprite_remap_flag, c.source);
        s.log.answers["mem_free_paragraphs"] = {c.free};
        const auto at = uint32_t(GameMachine<P>::lin(P::dgroup, uint16_t(P::ds::picture_slots + 4 * c.n)));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(s.m.call(P::Rid::front_load_picture, {c.n}).returned);
            seen = read_letters(log.all(), at, {{0, 'o'}, {2, 's'}});
        }
        EXPECT_EQ(seen, c.letters) << c.n << " " << c.source;
    }
}

// Past slot 23 the disk gate still runs, with the words that follow the two
// tables (16-bit offsets, so 8000h reads entry 0 again); nothing is loaded.
TYPED_TEST(FrontFiles, LoadPicturePastTheLastSlotOnlyPassesTheDiskGate) {
    using P = TypeParam;
    for (uint16_t n : {24, 25, 0x8000, 0xFFFF}) {
        Slots<P> s;
        const auto name_at = uint16_t(P::ds::picture_names + 2 * n), disk_at = uint16_t(P::ds::picture_disks + 2 * n);
        if (n == 24 || n == 25) s.m.set_ds_word(name_at, uint16_t(0x3A00 + n)), s.m.set_ds_word(disk_at, 7);
        char want[64];
        std::snprintf(want, sizeof want, "front_load_file_or_prompt(%04X,%u)", unsigned(s.m.ds_word(name_at)),
                      unsigned(s.m.ds_word(disk_at)));
        ASSERT_TRUE(s.m.call(P::Rid::front_load_picture, {n}).returned);
        EXPECT_EQ(s.log.lines, std::vector<std::string>{want}) << n;
        EXPECT_TRUE(s.m.writes().empty()) << n;
    }
}

// Past slot 23 the way out after the disk gate runs ADD SP, the slot's
// compare and jump, POP SI, POP BP and RETF: six or more.
TYPED_TEST(FrontFiles, LoadPicturePastTheLastSlotChargesItsWayOut) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Slots<P> s;
    call_clock::CallClock<P> clock(before);
    ASSERT_TRUE(s.m.call(P::Rid::front_load_picture, {24}).returned);
    ASSERT_EQ(clock.calls(), 1u);
    EXPECT_GE(cpu_cycles - call_clock::state().at.back(), 6u);
}

TYPED_TEST(FrontFiles, SlotThirteenDependsOnFreeMemory) {
    using P = TypeParam;
    struct Case {
        uint16_t source, free;
        std::vector<std::string> after_prompt;
    };
    using ds = typename P::ds;
    auto line = [](const char* from, const typename ds::PictureList& l) { return table_line(from, l.names, l.table); };
    const Case cases[] = {
        {0, 420, {"mem_free_paragraphs()"}},
        {0, 421,
         {"mem_free_paragraphs()", "gfx_enter_picture_module(" + hex(ds::slot13_picture_name) + ")",
          line("6000:0004", ds::slot13_picture_list), line("6000:0004", ds::slot13_lists[0]),
          line("6000:0004", ds::slot13_lists[1])}},
        {0, 0xFFFF, {"mem_free_paragraphs()"}},  // the count is compared signed
        {1, 3687, {"mem_free_paragraphs()"}},
        {1, 3688,
         {"mem_free_paragraphs()", "res_load_raw3(31D0)", line("8000:0004", ds::slot13_lists[0]),
          line("8000:0004", ds::slot13_lists[1])}},
    };
    for (const Case& c : cases) {
        Slots<P> s;
        s.m.set_ds_word(P::ds::sprite_remap_flag, c.source);
        put_far(s.m, uint16_t(P::ds::picture_slots + 4 * 13), Far{0x1111, 0x2222});  // overwritten, never released
        s.log.answers["mem_free_paragraphs"] = {c.free};
        ASSERT_TRUE(s.m.call(P::Rid::front_load_picture, {13}).returned);
        std::vector<std::string> want = {"front_load_file_or_prompt(31D0,2)"};
        want.insert(want.end(), c.after_prompt.begin(), c.after_prompt.end());
        EXPECT_EQ(s.log.lines, want) << c.source << " " << c.free;
        bool loaded = c.after_prompt.size() > 1;
        const Far slot = loaded ? Far{0x0004, uint16_t(c.source ? 0x8000 : 0x6000)} : Far{0, 0};
        EXPECT_EQ(s.slot(13), slot);
    }
}

// Picture 13 loaded, the stretches up to each table's call: the picture
// module's way (laid first) ends in the JMP past the raw file's load, so its
// first table is followed by ADD SP and that JMP before the slot's test and
// the next table's pushes; the raw file's way runs on into the test.
TYPED_TEST(FrontFiles, PictureThirteensModuleWayJumpsPastTheRawLoad) {
    using P = TypeParam;
    using R = typename P::Rid;
    for (uint16_t source : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(source);
        const auto before = call_clock::CallClock<P>::table();
        Slots<P> s;
        s.m.set_ds_word(P::ds::sprite_remap_flag, source);
        s.log.answers["mem_free_paragraphs"] = {uint16_t(source ? 3688 : 421)};
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.m.call(R::front_load_picture, {uint16_t(13)}).returned);
        // ADD SP and the slot's two stores, the table's pushes and CALL (10);
        // then ADD SP, (the JMP,) the slot's load and test, the next table's (7).
        const std::vector<uint64_t> want =
            source ? std::vector<uint64_t>{3 + 4 + 7, 1 + 7} : std::vector<uint64_t>{3 + 7, 1 + 1 + 4 + 7, 1 + 7};
        EXPECT_EQ(stretches_before<P>(start, {R::mod_load_resource_table}), want);
    }
}

TYPED_TEST(FrontFiles, ReleaseAndFreeEmptyTheSlot) {
    using P = TypeParam;
    for (typename P::Rid id : {P::Rid::front_release_picture_slot, P::Rid::front_free_picture_slot}) {
        typename P::Rid callee = id == P::Rid::front_free_picture_slot ? P::Rid::mem_free : P::Rid::mem_resize;
        Slots<P> s;
        Fake& give = s.m.fake(callee);
        put_far(s.m, uint16_t(P::ds::picture_slots + 4 * 7), Far{0x0004, 0x5123});
        constexpr uint16_t table = P::ds::picture_slot_table[7].lists[0].table;
        s.m.set_ds_word(table, 0x4444);  // the slot's table stays
        ASSERT_TRUE(s.m.call(id, {7}).returned);
        ASSERT_EQ(give.count(), 1u);
        EXPECT_EQ(give.arg(0, 0), 0x0004);
        EXPECT_EQ(give.arg(0, 1), 0x5123);
        EXPECT_EQ(s.slot(7), (Far{0, 0}));
        EXPECT_EQ(s.m.ds_word(table), 0x4444);
        // An empty slot hands nothing back.
        ASSERT_TRUE(s.m.call(id, {7}).returned);
        EXPECT_EQ(give.count(), 1u);
    }
}

// The release and the free read n (n) and scale it for the slot's test
// (its offset word o, ORed with its segment word s), again for the pushes
// (segment word first) and again for the stores after the call; an empty
// slot's JZ lands on the stores with the index still in BX.
TYPED_TEST(FrontFiles, ReleaseAndFreeReadTheIndexAndTheSlotAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t ARG = RoutineMachine::STACK_TOP - 2, SLOT = P::ds::picture_slots + 4 * 7;
    for (typename P::Rid id : {P::Rid::front_release_picture_slot, P::Rid::front_free_picture_slot}) {
        for (const bool held : {true, false}) {
            Slots<P> s;
            s.m.fake(id == P::Rid::front_free_picture_slot ? P::Rid::mem_free : P::Rid::mem_resize);
            put_far(s.m, SLOT, held ? Far{0x0004, 0x5123} : Far{0, 0});
            ReadLog log;
            ASSERT_TRUE(s.m.call(id, {7}).returned);
            EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{ARG, 'n'}, {SLOT, 'o'}, {SLOT + 2, 's'}}),
                      held ? "nosnson" : "nos")
                << held;
            EXPECT_EQ(s.slot(7), (Far{0, 0}));
        }
    }
}

TYPED_TEST(FrontFiles, FightDataByKind) {
    using P = TypeParam;
    struct Case {
        uint16_t kind;
        const char* load;
        const char* free;
    };
    const Case cases[] = {{0, "fight_load_common_data", "fight_free_boxer_data"},
                          {1, "fight_load_player_model", "fight_free_player_model"},
                          {2, "fight_load_opponent_model", "fight_free_opponent_model"},
                          {3, nullptr, nullptr},
                          {0xFFFF, nullptr, nullptr}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        SharedCallLog log;
        m.set_ds_word(P::ds::disk_set_index, 1);
        m.set_ds_word(P::ds::disk_table_a, 1), m.set_ds_word(uint16_t(P::ds::disk_table_a + 2), 2);
        for (typename P::Rid id : {P::Rid::front_load_file_or_prompt}) watch(m, log, id, "wn");
        for (typename P::Rid id : {P::Rid::fight_load_common_data, P::Rid::fight_load_player_model,
                            P::Rid::fight_load_opponent_model, P::Rid::fight_free_boxer_data,
                            P::Rid::fight_free_player_model, P::Rid::fight_free_opponent_model})
            watch(m, log, id, "");
        ASSERT_TRUE(m.call(P::Rid::front_load_boxer_file, {c.kind}).returned);
        std::vector<std::string> want = {"front_load_file_or_prompt(" + hex(P::ds::fight_data_name) + ",2)"};
        if (c.load) want.push_back(std::string(c.load) + "()");
        EXPECT_EQ(log.lines, want) << c.kind;
        log.lines.clear();
        ASSERT_TRUE(m.call(P::Rid::front_select_boxer_data, {c.kind}).returned);
        EXPECT_EQ(log.lines, c.free ? std::vector<std::string>{std::string(c.free) + "()"}
                                    : std::vector<std::string>{})
            << c.kind;
    }
}

// A file that is there: the size's call, its test and the frame's end are
// charged before the return.
TYPED_TEST(FrontFiles, APresentFileChargesItsTestAndReturn) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.fake(P::Rid::sys_file_paragraphs_opt).action = [] { cpu_regs.AX = 1; };
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::front_load_file_or_prompt, {NAME, 1}).returned);
    EXPECT_EQ(clock.calls(), 1u);
    clock.expect_every_stretch_charged(start);
}

// The fight data's load and release choose the kind's routine by a compare
// chain: kind k passes k + 1 compares and jumps before its arm's CALL FAR
// into the fight's segment, then jumps to the end (POP BP, RETF); any other
// kind runs all three compares and the jump. The clock is read at each call
// and at the return.
TYPED_TEST(FrontFiles, TheKindArmsChargeTheirComparesCallsAndEnds) {
    using P = TypeParam;
    struct Routine {
        typename P::Rid id;
        typename P::Rid arm[3];
        size_t calls_before;  // stand-ins called ahead of the arm
    };
    const Routine routines[] = {
        {P::Rid::front_load_boxer_file,
         {P::Rid::fight_load_common_data, P::Rid::fight_load_player_model, P::Rid::fight_load_opponent_model}, 1},
        {P::Rid::front_select_boxer_data,
         {P::Rid::fight_free_boxer_data, P::Rid::fight_free_player_model, P::Rid::fight_free_opponent_model}, 0},
    };
    for (const Routine& r : routines) {
        for (uint16_t kind : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(P::addr[size_t(r.id)].name) + " kind " + std::to_string(kind));
            const auto before = call_clock::CallClock<P>::table();
            GameMachine<P> m;
            m.fake(P::Rid::front_load_file_or_prompt);
            for (auto a : r.arm) m.fake(a);
            call_clock::CallClock<P> clock(before);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(r.id, {kind}).returned);
            const uint64_t end = cpu_cycles;
            const auto& at = call_clock::state().at;
            const uint64_t from = r.calls_before ? at[0] : start;
            // after the prompt's call: ADD SP and the kind read; at the
            // entry: the frame and the kind read
            const uint64_t lead = r.calls_before ? 2 : 3;
            if (kind <= 2) {
                ASSERT_EQ(clock.calls(), r.calls_before + 1);
                EXPECT_EQ(at[r.calls_before] - from, lead + 2 * (kind + 1) + 1);
                EXPECT_EQ(end - at[r.calls_before], 3u) << "the jump to the end, POP BP, RETF";
            } else {
                ASSERT_EQ(clock.calls(), r.calls_before);
                EXPECT_EQ(end - from, lead + 9) << "three compares and jumps, the jump, POP BP, RETF";
            }
        }
    }
}

// Each retry of the disk prompt charges its jump back after the key wait and
// the file test's argument and call ahead of the next test.
TYPED_TEST(FrontFiles, ThePromptsRetryChargesItsJumpBack) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Prompt<P> p;
    p.log.answers["surf_text_width"] = {60};
    Fake& test = p.m.fake(P::Rid::sys_file_paragraphs_opt);
    test.action = [&test] { cpu_regs.AX = test.count() > 3 ? 1 : 0; };
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(p.run(2).returned);
    const auto& s = call_clock::state();
    int retries = 0;
    for (size_t i = 1; i < s.lines.size(); i++) {
        if (s.lines[i - 1] != std::string(P::addr[size_t(P::Rid::input_shutdown)].name)) continue;
        ASSERT_EQ(s.lines[i], std::string(P::addr[size_t(P::Rid::sys_file_paragraphs_opt)].name));
        EXPECT_GE(s.at[i] - s.at[i - 1], 4u) << "the jump back, the name pushed, the call";
        retries++;
    }
    EXPECT_GE(retries, 2);
    clock.expect_every_stretch_charged(start);
}

// The prompt's stretches read against their floor, the file test and the
// text routines logged too: each call's pushes (a constant moved and pushed,
// an address by LEA and PUSH), the CALL and the ADD SP after, the tests
// between, the way out's ADD SP and RETF: the file there at once, and asked
// for eight times, the debug line from the sixth.
TYPED_TEST(FrontFiles, ThePromptsStretchesChargeEachCallsPushesAndAddSp) {
    using P = TypeParam;
    for (bool present : {true, false}) {
        Prompt<P> p;
        watch(p.m, p.log, P::Rid::sys_file_paragraphs_opt, "n");
        p.log.answers["sys_file_paragraphs_opt"] =
            present ? std::deque<uint16_t>{1} : std::deque<uint16_t>{0, 0, 0, 0, 0, 0, 0, 0, 1};
        watch(p.m, p.log, P::Rid::rtl_strcpy, "nn");
        watch(p.m, p.log, P::Rid::rtl_itoa, "nnn");
        watch(p.m, p.log, P::Rid::rtl_strcat, "nn");
        CallStretches stretches(p.log);
        ASSERT_TRUE(p.run(2).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << present;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << present;
    }
}

// The picture loads' and the slot releases' stretches read against their
// floor: each call's pushes (a far pointer two words, a constant moved and
// pushed), the CALL, the ADD SP after, and the way out its RETF.
TYPED_TEST(FrontFiles, TheSlotsStretchesChargeEachCallsPushesAndAddSp) {
    using P = TypeParam;
    for (uint16_t n : {4, 15, 8, 23}) {
        for (uint16_t layout : {0, 1}) {
            Slots<P> s;
            s.m.set_ds_word(P::ds::disk_set_index, layout);
            CallStretches stretches(s.log);
            ASSERT_TRUE(s.m.call(P::Rid::front_load_picture, {n}).returned);
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << n << " " << layout;
        }
    }
    for (typename P::Rid id : {P::Rid::front_release_picture_slot, P::Rid::front_free_picture_slot}) {
        for (bool held : {true, false}) {
            Slots<P> s;
            watch(s.m, s.log, id == P::Rid::front_free_picture_slot ? P::Rid::mem_free : P::Rid::mem_resize, "f");
            if (held) put_far(s.m, uint16_t(P::ds::picture_slots + 4 * 7), Far{0x0004, 0x5123});
            CallStretches stretches(s.log);
            ASSERT_TRUE(s.m.call(id, {7}).returned);
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << held;
        }
    }
}


// The disk gate is a call into the loaders' own segment, PUSH CS and a near
// CALL: the picture's and the fight data's stretches up to it charge both.
TYPED_TEST(FrontFiles, TheDiskGateIsCalledWithPushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    {
        const auto before = call_clock::CallClock<P>::table();
        Slots<P> s;
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.m.call(R::front_load_picture, {uint16_t(4)}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::front_load_file_or_prompt}), (std::vector<uint64_t>{12}));
    }
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    for (R id : {R::front_load_file_or_prompt, R::fight_load_common_data, R::fight_free_boxer_data})
        m.fake(id);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(R::front_load_boxer_file, {uint16_t(0)}).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::front_load_file_or_prompt}), (std::vector<uint64_t>{9}));
}

// The stretches the stated steps fix at their least: the slot routines' index
// scaled by four and both words tested, then scaled again for the pushes and
// after the call (their 64 bytes hold all three reads); the prompt's frame, count store, push and CALL ahead of the first
// test; the box's sizing (the raise to 128 one more); picture 13's case jump
// ahead of the free-space call.
TYPED_TEST(FrontFiles, StretchesHoldTheirStatedSteps) {
    using P = TypeParam;
    using R = typename P::Rid;
    for (R id : {R::front_release_picture_slot, R::front_free_picture_slot}) {
        for (bool held : {true, false}) {
            SCOPED_TRACE(std::string(P::addr[size_t(id)].name) + (held ? " held" : " empty"));
            const auto before = call_clock::CallClock<P>::table();
            GameMachine<P> m;
            m.fake(id == R::front_free_picture_slot ? R::mem_free : R::mem_resize);
            if (held) put_far(m, uint16_t(P::ds::picture_slots + 4 * 7), Far{0x0004, 0x5123});
            call_clock::CallClock<P> clock(before);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(id, {7}).returned);
            const std::vector<uint64_t> want = held ? std::vector<uint64_t>{14, 8} : std::vector<uint64_t>{12};
            EXPECT_EQ(call_clock::stretches(start), want);
        }
    }
    {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(R::sys_file_paragraphs_opt).action = [] { cpu_regs.AX = 1; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::front_load_file_or_prompt, {NAME, 1}).returned);
        EXPECT_EQ(call_clock::stretches(start), (std::vector<uint64_t>{6, 6})) << "a file there at once";
    }
    for (uint16_t width : {60, 200}) {
        const auto before = call_clock::CallClock<P>::table();
        Prompt<P> p;
        p.appear_after = 1;
        p.log.answers["surf_text_width"] = {width};
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(p.run(1).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::career_draw_message_frame}),
                  (std::vector<uint64_t>{width < 128 ? 23u : 22u}))
            << width;
    }
    {
        const auto before = call_clock::CallClock<P>::table();
        Slots<P> s;
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.m.call(R::front_load_picture, {uint16_t(13)}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::mem_free_paragraphs}), (std::vector<uint64_t>{7}));
    }
}
// The slot's release and free fill their 64 bytes: the call returns 28h
// bytes in, pushed and reported there, and the stores the empty slot's JZ
// lands on stand 32h in. Offsets from each entry.
TYPED_TEST(FrontFiles, TheSlotsReleaseReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid id : {Rid::front_release_picture_slot, Rid::front_free_picture_slot}) {
        for (const uint16_t seg : {uint16_t(0x5000), uint16_t(0)}) {
            SCOPED_TRACE(testing::Message() << routine_name<P>(id) << " " << seg);
            GameMachine<P> m;
            const uint16_t entry = GameMachine<P>::far_to(id).off;
            m.set_ds_word(uint16_t(P::ds::picture_slots + 4 * 2), 0);
            m.set_ds_word(uint16_t(P::ds::picture_slots + 4 * 2 + 2), seg);
            std::vector<uint16_t> returns;
            const auto note = return_note(m, returns, entry);
            for (Rid callee : {Rid::mem_resize, Rid::mem_free}) m.fake(callee).action = note;
            BlockStamps blocks;
            ASSERT_TRUE(m.call(id, {2}).returned);
            const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x40);
            if (seg != 0) {
                EXPECT_EQ(returns, std::vector<uint16_t>{0x28});
                EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0, 0x28, 0x32}));
            } else {
                EXPECT_EQ(returns, std::vector<uint16_t>{});
                EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x32}));
            }
        }
    }
}

}  // namespace
