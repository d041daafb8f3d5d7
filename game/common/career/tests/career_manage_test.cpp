// The career management screen on a real folder: a new boxer from the
// editor, deletion, the full file's notice, and boxers exported to and
// imported from exchange files, each compared byte for byte with the data
// file the screen writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/common/career/tests/box_reads.h"
#include "game/common/tests/block_arena.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/program.h"
#include "game/kit/testing/dos_folder.h"
#include "game/common/career/tests/record_text_stand_in.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerManage, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

using Bytes = std::vector<uint8_t>;

Bytes entry(const std::string& name, uint8_t fill) {
    Bytes e(208, fill);
    std::memset(e.data(), 0, 25);
    std::memcpy(e.data(), name.data(), name.size());
    return e;
}
Bytes data_file(const std::vector<Bytes>& entries) {
    Bytes out = {uint8_t(entries.size()), 0};
    for (size_t k = 0; k < 10; k++) {
        Bytes e = k < entries.size() ? entries[k] : Bytes(208, 0xEE);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

template <class P>
struct Manage {
    GameMachine<P> m;
    DosFolder f;
    SharedCallLog log;
    bool disk_full = false;
    std::vector<uint16_t> reads;  // the count of each DOS read asked for
    explicit Manage(std::vector<uint16_t> choices) {
        f.serve(m);
        m.on_int(0x21, [this] {
            if (disk_full && hi(cpu_regs.AX) == 0x40) cpu_regs.CX = uint16_t(cpu_regs.CX / 2);
            if (hi(cpu_regs.AX) == 0x3F) reads.push_back(cpu_regs.CX);
            DosFolder::serve_int21();
        });
        block_arena::set_up(m);
        m.poke_text(P::dgroup, P::ds::career_data_name, "CAREER.DAT");
        m.poke_text(P::dgroup, P::ds::exchange_tail, "BOXER.XCH");
        for (uint16_t c : choices) log.answers["ui_take_choice"].push_back(c);
        log.answers["ui_take_choice"].push_back(5);  // then leave
        log.answers["career_question_dialog"] = {1};
        // A context at 4700:0000 whose bitmap lies at 4710:0000.
        m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
        m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
        for (typename P::Rid id : {P::Rid::ui_mouse_hide, P::Rid::ui_mouse_show, P::Rid::surf_create_back_buffer,
                                   P::Rid::surf_free_back_buffer, P::Rid::fight_pause_on, P::Rid::fight_pause_off,
                                   P::Rid::ui_event_loop, P::Rid::draw3d_screen_frame, P::Rid::career_draw_boxer_view,
                                   P::Rid::ui_end_screen, P::Rid::ui_draw_caption_box})
            watch(m, log, id, "");
        for (typename P::Rid id :
             {P::Rid::front_load_file_or_prompt, P::Rid::front_load_picture, P::Rid::front_load_boxer_file,
              P::Rid::draw3d_set_view_layout, P::Rid::front_select_boxer_data, P::Rid::front_release_picture_slot,
              P::Rid::career_notice_dialog, P::Rid::career_choice_dialog, P::Rid::career_question_dialog,
              P::Rid::career_records_screen, P::Rid::game_load_song, P::Rid::career_edit_boxer_screen,
              P::Rid::gfx_clear_clip_window, P::Rid::input_key_down, P::Rid::ui_take_choice})
            watch(m, log, id, "w");
        WATCH_SHARED(m, log, P::Rid, ui_begin_screen, "wn");
        WATCH_SHARED(m, log, P::Rid, career_show_career_boxer, "nn");
        WATCH_SHARED(m, log, P::Rid, surf_select_context, "f");
        WATCH_SHARED(m, log, P::Rid, res_release, "f");
        WATCH_SHARED(m, log, P::Rid, career_name_in_use, "w", [&m = m, this] {
            log.lines.back().append(" ").append(ds_text(m, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4))));
        });
        WATCH_SHARED(m, log, P::Rid, ui_decode_record_text, "wf", copy_record_text<P>);
    }
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& l : log.names()) n += l == name;
        return n;
    }
};

TYPED_TEST(CareerManage, ANewBoxerJoinsTheFileWithACleanRecord) {
    using P = TypeParam;
    struct Case {
        const char* why;
        int stored;  // -1: no data file yet
        uint16_t editor;
        bool added;
    };
    const Case cases[] = {{"an empty career: slot 0", -1, 1, true},
                          {"after two boxers", 2, 1, true},
                          {"the editor cancelled", 2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Manage<P> s({3});
        std::vector<Bytes> entries;
        for (int k = 0; k < c.stored; k++)
            entries.push_back(entry(std::string("Old").append(std::to_string(k)), uint8_t(0x30 + k)));
        if (c.stored >= 0) s.f.put("CAREER.DAT", data_file(entries));
        s.log.answers["career_edit_boxer_screen"] = {c.editor};
        for (uint16_t i = 0; i < 136; i++)
            cpu_memory[RoutineMachine::lin(P::dgroup, uint16_t(P::ds::side_profile + i))] = uint8_t(i * 3);
        ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
        Bytes want;
        if (c.added) {
            Bytes e(208, 0);
            for (size_t i = 0; i < 136; i++) e[i] = uint8_t(i * 3);
            for (size_t i = 46; i < 50; i++) e[158 + i] = 1;
            entries.push_back(e);
            EXPECT_EQ(s.m.ds_word(P::ds::career_selection), entries.size() - 1);
        } else {
            EXPECT_EQ(s.m.ds_word(P::ds::preview_model_cache), 0xFFFF) << "the next pose rebuilds the figure";
        }
        want = data_file(entries);
        if (c.stored < 0) {  // a new file: cleared past the entries
            std::fill(want.begin() + 2 + 208 * std::ptrdiff_t(entries.size()), want.end(), 0);
        }
        EXPECT_EQ(s.f.get("CAREER.DAT"), want);
        EXPECT_EQ(s.count("career_edit_boxer_screen"), 1u);
    }
}

// A new entry's earnings are cleared high word first: when its low word is
// written, the high word (stale bytes beyond the count) already reads 0.
TYPED_TEST(CareerManage, ANewEntrysEarningsAreClearedHighWordFirst) {
    using P = TypeParam;
    static uint32_t low_at;
    static std::vector<uint16_t> high_seen;
    low_at = 0, high_seen.clear();
    Manage<P> s({3});
    s.f.put("CAREER.DAT", data_file({entry("Old0", 0x30)}));
    s.log.answers["career_edit_boxer_screen"] = {1};
    watch(s.m, s.log, P::Rid::career_edit_boxer_screen, "w", [] {
        const uint16_t off = cpu_read_word(P::dgroup, P::ds::career_buffer);
        const uint16_t seg = cpu_read_word(P::dgroup, uint16_t(P::ds::career_buffer + 2));
        low_at = RoutineMachine::lin(seg, uint16_t(off + 2 + 208 * cpu_read_byte(seg, off) + 144));
        cpu_write_watch_hook = [](uint32_t, uint16_t) {
            high_seen.push_back(uint16_t(cpu_memory[low_at + 2] | cpu_memory[low_at + 3] << 8));
        };
        cpu_set_write_watch(low_at);
    });
    const bool returned = s.m.call(P::Rid::career_manage_screen).returned;
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(returned);
    ASSERT_FALSE(high_seen.empty());
    EXPECT_EQ(high_seen.front(), 0);
}

// The count byte, read as a signed byte, refuses a new or a loaded boxer
// from 10 up; below that, a negative count included, the boxer goes into the
// slot the sign-extended count gives. The count is set once the file is
// loaded (the loader itself takes a count above 10 as 10).
TYPED_TEST(CareerManage, ACountOf10OrMoreRefusesNewAndLoadedBoxers) {
    using P = TypeParam;
    std::vector<Bytes> ten;
    for (int k = 0; k < 10; k++) ten.push_back(entry(std::string("B").append(std::to_string(k)), 1));
    for (uint16_t action : {3, 8}) {
        for (uint8_t count : {9, 10, 11, 0x7F, 0x80}) {
            SCOPED_TRACE(std::to_string(action) + " with the count " + std::to_string(count));
            const bool refused = int8_t(count) >= 10;
            Manage<P> s({action});
            s.f.put("CAREER.DAT", data_file(ten));
            s.log.answers["career_edit_boxer_screen"] = {1};
            s.log.answers["career_choice_dialog"] = {2};  // no such exchange file: nothing is read
            watch(s.m, s.log, P::Rid::front_load_picture, "w", [count] {
                const uint16_t off = cpu_read_word(P::dgroup, P::ds::career_buffer);
                cpu_write_byte(cpu_read_word(P::dgroup, uint16_t(P::ds::career_buffer + 2)), off, count);
            });
            s.m.set_ds_word(P::ds::career_selection, 1);
            ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
            EXPECT_EQ(s.log.count("career_notice_dialog(" + hex4(P::ds::career_full_notice) + ")"), refused ? 1u : 0u);
            EXPECT_EQ(s.count("career_edit_boxer_screen"), !refused && action == 3 ? 1u : 0u);
            EXPECT_EQ(s.count("career_choice_dialog"), !refused && action == 8 ? 1u : 0u);
            EXPECT_EQ(s.m.ds_word(P::ds::career_selection), refused ? 1 : uint16_t(int16_t(int8_t(count))));
            const Bytes saved = s.f.get("CAREER.DAT");
            ASSERT_FALSE(saved.empty());
            EXPECT_EQ(saved[0], uint8_t(!refused && action == 3 ? count + 1 : count));
            if (refused) {
                Bytes want = data_file(ten);
                want[0] = count;
                EXPECT_EQ(saved, want);
                EXPECT_EQ(s.log.count("ui_begin_screen(" + hex4(P::ds::manage_screen) + ",1)"), 1u);
            }
        }
    }
}

// A full file's refusal, from the choice to the notice's first call: the
// choice kept and tested (3), the dispatch (6), the arm's tests and the
// CALL. A new boxer tests that a buffer is held before its count (the
// buffer's two words, then the count through them: 2 + 4); a loaded boxer
// tests the count alone (4).
TYPED_TEST(CareerManage, TheLoadsRefusalTestsTheCountAlone) {
    using P = TypeParam;
    std::vector<Bytes> ten;
    for (int k = 0; k < 10; k++) ten.push_back(entry(std::string("B").append(std::to_string(k)), 1));
    for (const auto& [action, tests] : {std::pair{uint16_t(3), 2u + 4u}, std::pair{uint16_t(8), 4u}}) {
        SCOPED_TRACE(action);
        const auto before = call_clock::CallClock<P>::table();
        Manage<P> s({action});
        s.f.put("CAREER.DAT", data_file(ten));
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const auto& lines = call_clock::state().lines;
        size_t i = 0;
        while (i < lines.size() && lines[i] != P::addr[size_t(P::Rid::career_notice_dialog)].name) i++;
        ASSERT_LT(i, lines.size());
        ASSERT_GE(i, 2u);
        EXPECT_EQ(lines[i - 1], P::addr[size_t(P::Rid::ui_end_screen)].name);
        EXPECT_EQ(lines[i - 2], P::addr[size_t(P::Rid::ui_take_choice)].name);
        EXPECT_EQ(runs[i - 1], 3u + 6u + tests + 1u);
    }
}

TYPED_TEST(CareerManage, DeletingMovesTheLaterBoxersDown) {
    using P = TypeParam;
    Manage<P> s({4});
    std::vector<Bytes> three = {entry("A", 1), entry("B", 2), entry("C", 3)};
    s.f.put("CAREER.DAT", data_file(three));
    s.m.set_ds_word(P::ds::career_selection, 1);
    ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
    Bytes want = data_file({entry("A", 1), entry("C", 3)});
    std::copy_n(three[2].begin(), 208, want.begin() + 2 + 2 * 208);  // the last slot keeps its old copy
    EXPECT_EQ(s.f.get("CAREER.DAT"), want);
    EXPECT_EQ(s.log.count("career_question_dialog(" + hex4(P::ds::delete_question) + ")"), 1u);  // the text itself
}

TYPED_TEST(CareerManage, OneBoxerIsNeitherDeletedNorSavedNorAnimated) {
    using P = TypeParam;
    Manage<P> s({4, 7});
    s.f.put("CAREER.DAT", data_file({entry("A", 1)}));
    ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
    EXPECT_EQ(s.count("career_question_dialog") + s.count("career_choice_dialog"), 0u);
    EXPECT_EQ(s.count("draw3d_screen_frame"), 0u);
    EXPECT_EQ(s.f.get("CAREER.DAT"), data_file({entry("A", 1)}));
}

// The preview runs on while no choice is taken: the boxer is shown once
// before the wait and again only after a choice.
TYPED_TEST(CareerManage, TheBoxerIsShownAgainOnlyAfterAChoice) {
    using P = TypeParam;
    Manage<P> s({0, 0, 2, 0});
    s.f.put("CAREER.DAT", data_file({entry("A", 1), entry("B", 2), entry("C", 3)}));
    ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
    std::vector<std::string> seen;
    for (const std::string& l : s.log.names())
        if (l == "career_show_career_boxer" || l == "draw3d_screen_frame" || l == "ui_take_choice") seen.push_back(l);
    const std::string show = "career_show_career_boxer", frame = "draw3d_screen_frame", take = "ui_take_choice";
    EXPECT_EQ(seen, (std::vector<std::string>{show, frame, take, frame, take, frame, take, show, frame, take, frame,
                                              take}));
}

// The screen saves SI and DI below its locals: the callees run beneath
// them and both come back.
TYPED_TEST(CareerManage, TheScreenSavesSiAndDiBelowItsLocals) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 4 - 2;
    // The screen's 36 bytes of locals: five words, a far pointer and a
    // 24-byte text.
    constexpr uint16_t BELOW = BP_AT - 36;
    Manage<P> s({});
    s.f.put("CAREER.DAT", data_file({entry("A", 1), entry("B", 2)}));
    uint16_t sp_seen = 0;
    s.m.fake(P::Rid::career_load_data_file).action = [&sp_seen] {
        sp_seen = cpu_regs.SP;
        cpu_regs.SI = 0xDEAD, cpu_regs.DI = 0xBEEF;
    };
    mark_si_di();
    CallResult r = s.m.call(P::Rid::career_manage_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(sp_seen, uint16_t(BELOW - 4 - 2 - 4));
    expect_si_di_kept(r, uint16_t(BELOW - 2), uint16_t(BELOW - 4));
}

// Export writes the shown slot to A or B plus the tail text; import reads
// such a file over the first free slot and counts it only when its name is free.
TYPED_TEST(CareerManage, ExportAndImportThroughExchangeFiles) {
    using P = TypeParam;
    Manage<P> s({7, 7, 7});
    s.log.answers["career_choice_dialog"] = {1, 3, 2};
    std::vector<Bytes> two = {entry("A", 1), entry("Bo", 2)};
    s.f.put("CAREER.DAT", data_file(two));
    s.f.put("BBOXER.XCH", Bytes(5, 9));
    s.m.set_ds_word(P::ds::career_selection, 1);
    ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
    EXPECT_EQ(s.f.get("ABOXER.XCH"), two[1]);
    EXPECT_EQ(s.f.get("BBOXER.XCH"), two[1]) << "replaced whole";
    EXPECT_EQ(s.log.count("ui_begin_screen(" + hex4(P::ds::manage_screen) + ",1)"), 3u);

    struct Case {
        const char* why;
        Bytes file;  // empty: none
        uint16_t taken;
        bool counted;
    };
    Bytes long_file = entry("Long", 4);
    long_file.resize(300, 0x77);  // longer than an entry: only its first 208 bytes are taken
    Bytes marked = entry("Kay", 5);
    marked[23] = 'A';  // past the name's end: left as it is
    const Case cases[] = {{"a free name", entry("Kay", 5), 0, true},
                          {"a name that ends early keeps byte 23", marked, 0, true},
                          {"a taken name stays beyond the count", entry("Kay", 5), 1, false},
                          {"no file", {}, 0, false},
                          {"a longer file", long_file, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Manage<P> t({8});
        t.log.answers["career_choice_dialog"] = {2};
        t.log.answers["career_name_in_use"] = {c.taken};
        t.f.put("CAREER.DAT", data_file(two));
        if (!c.file.empty()) t.f.put("BBOXER.XCH", c.file);
        ASSERT_TRUE(t.m.call(P::Rid::career_manage_screen).returned);
        Bytes want = data_file(two);
        if (!c.file.empty()) std::copy(c.file.begin(), c.file.begin() + std::min<long>(long(c.file.size()), 208), want.begin() + 2 + 2 * 208);
        if (c.counted) want[0] = 3;
        EXPECT_EQ(t.f.get("CAREER.DAT"), want);
        EXPECT_EQ(t.m.ds_word(P::ds::career_selection), 2);
        EXPECT_EQ(t.count("career_name_in_use"), c.file.empty() ? 0u : 1u);
        // A file that fits its slot is read whole by the file loader (in
        // pieces of 4000h bytes); a longer one by 208 bytes only.
        if (!c.file.empty()) {
            ASSERT_FALSE(t.reads.empty());
            EXPECT_EQ(t.reads.back(), c.file.size() > 208 ? 208 : 0x4000);
        }
        if (!c.file.empty()) {
            std::string name(reinterpret_cast<const char*>(c.file.data()));
            EXPECT_EQ(t.log.count("career_name_in_use(FED6) " + name), 1u);  // the frame's text at BP-36
        }
    }
}

TYPED_TEST(CareerManage, AFailedExportKeepsTheOldExchangeFile) {
    using P = TypeParam;
    Manage<P> s({7});
    s.log.answers["career_choice_dialog"] = {1};
    s.f.put("CAREER.DAT", data_file({entry("A", 1), entry("Bo", 2)}));
    s.f.put("ABOXER.XCH", entry("Older", 8));
    s.m.set_ds_word(P::ds::career_selection, 1);
    s.disk_full = true;
    ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
    EXPECT_EQ(s.f.get("ABOXER.XCH"), entry("Older", 8));
    EXPECT_EQ(s.f.get("CAREER.DAT"), data_file({entry("A", 1), entry("Bo", 2)})) << "the closing save failed too";
}

// Every straight stretch of the screen charges something: the set-up, the
// preview's passes, a choice and the way out.
// The runs its steps fix: the frame with SI and DI saved, the running
// flag's 1 and the load's call (10); the preview box's two words kept and
// its place through its bitmap before the view's call (7 + 2); the way
// out, by Esc (its 5 stored and the JMP) or by the leave choice: the
// dispatch's table, the flag cleared, the jump back, the running test out
// and the end's call.
TYPED_TEST(CareerManage, TheFrameTheBoxAndTheWayOutAreChargedWhole) {
    using P = TypeParam;
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "the leave choice");
        const auto before = call_clock::CallClock<P>::table();
        Manage<P> k({});
        k.m.fake(P::Rid::career_load_data_file);
        k.m.fake(P::Rid::career_save_data_file);
        if (esc) k.m.fake(P::Rid::input_key_down).action = [] { cpu_regs.AX = 1; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(k.m.call(P::Rid::career_manage_screen).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const auto& lines = call_clock::state().lines;
        auto at = [&](typename P::Rid id) {
            size_t i = 0;
            while (i < lines.size() && lines[i] != P::addr[size_t(id)].name) i++;
            return i;
        };
        EXPECT_EQ(runs[0], 10u);
        const size_t view = at(P::Rid::career_draw_boxer_view);
        ASSERT_LT(view, lines.size());
        EXPECT_EQ(lines[view - 1], P::addr[size_t(P::Rid::surf_create_buffer)].name);
        EXPECT_EQ(runs[view], 7u + 2u);
        const size_t end = at(P::Rid::ui_end_screen);
        ASSERT_LT(end, lines.size());
        EXPECT_EQ(runs[end], esc ? 3u + 2 + 6 + 2 + 1 + 3 : 3u + 6 + 2 + 1 + 3);
    }
}

// The preview box is loaded back from its slot for its bitmap's header.
TYPED_TEST(CareerManage, ThePreviewBoxIsLoadedBackFromItsSlot) {
    using P = TypeParam;
    Manage<P> s({});
    s.m.fake(P::Rid::surf_create_buffer).action = [] { box_reads::made_at(0x4700); };
    ReadLog log;
    ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
    EXPECT_EQ(box_reads::after_the_box(log.all(), P::dgroup, P::ds::preview_buffer_left, 0x4700), "osbBso");
}

TYPED_TEST(CareerManage, EveryStretchIsCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Manage<P> s({0, 0, 2, 0});
    s.f.put("CAREER.DAT", data_file({entry("A", 1), entry("B", 2), entry("C", 3)}));
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
    clock.expect_every_stretch_charged(start);
}

// Each stretch of the screen runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: the
// set-up, the preview's passes, each choice (a new boxer kept and dropped,
// the delete, the records, an export, an import that is counted, one whose
// name is taken, one with no file), Esc and the way out.
TYPED_TEST(CareerManage, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        uint16_t edited, dialog, taken;
        bool exchange_file;
    };
    const Case cases[] = {
        {"the previous and next boxers", {0, 1, 2}, 0, 0, 0, false},
        {"a new boxer dropped", {3}, 0, 0, 0, false},
        {"a new boxer kept", {3}, 1, 0, 0, false},
        {"the delete", {4}, 0, 0, 0, false},
        {"the records", {6}, 0, 0, 0, false},
        {"an export", {7}, 0, 1, 0, false},
        {"an export cancelled", {7}, 0, 3, 0, false},
        {"an import", {8}, 0, 2, 0, true},
        {"an import of a taken name", {8}, 0, 2, 1, true},
        {"an import with no file", {8}, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Manage<P> s(c.choices);
        s.log.answers["career_edit_boxer_screen"] = {c.edited};
        s.log.answers["career_choice_dialog"] = {c.dialog};
        s.log.answers["career_name_in_use"] = {c.taken};
        s.f.put("CAREER.DAT", data_file({entry("A", 1), entry("B", 2), entry("C", 3)}));
        if (c.exchange_file) s.f.put("BBOXER.XCH", entry("Kay", 5));
        s.m.set_ds_word(P::ds::career_selection, 1);
        for (typename P::Rid id : {P::Rid::ui_take_choice, P::Rid::career_edit_boxer_screen})
            watch(s.m, s.log, id, "");  // no arguments
        CallStretches stretches(s.log);
        ASSERT_TRUE(s.m.call(P::Rid::career_manage_screen).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

}  // namespace
