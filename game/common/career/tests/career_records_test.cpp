// The records screen on a real folder: the rows it draws and where, the
// highlight, the notices, the erase compared byte for byte; the opponent
// rows' purses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/common/career/tests/record_text_stand_in.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerRecords, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

using Bytes = std::vector<uint8_t>;

// The test's own places: two class names.
constexpr uint16_t LIGHT = 0x4100, HEAVY = 0x4110;

Bytes entry(const std::string& name, uint16_t bouts, uint16_t wins, uint16_t losses, uint32_t earnings,
            uint8_t weight) {
    Bytes e(208, 0x44);
    std::memset(e.data(), 0, 25);
    std::memcpy(e.data(), name.data(), name.size());
    e[26] = weight;
    auto w = [&](size_t at, uint16_t v) { e[at] = uint8_t(v), e[at + 1] = uint8_t(v >> 8); };
    w(136, bouts), w(138, wins), w(140, losses), w(144, uint16_t(earnings)), w(146, uint16_t(earnings >> 16));
    return e;
}


// The drawing faked; each printed text logged with its place.
template <class P>
struct Records {
    GameMachine<P> m;
    DosFolder f;
    SharedCallLog log;
    explicit Records(std::vector<uint16_t> choices) {
        f.serve(m);
        block_arena::set_up(m);
        m.poke_text(P::dgroup, P::ds::career_table_name, "RECORDS.DAT");
        m.poke_text(P::dgroup, P::ds::record_separator, "-");
        m.poke(P::dgroup, P::ds::weight_limits, {140, 160, 190, 220});
        m.poke_text(P::dgroup, LIGHT, "Light"), m.poke_text(P::dgroup, HEAVY, "Heavy");
        m.set_ds_word(P::ds::class_texts, LIGHT), m.set_ds_word(P::ds::class_texts + 8, HEAVY);
        m.set_ds_word(P::ds::records_highlight_colour, 14), m.set_ds_word(P::ds::records_colour, 7);
        for (uint16_t c : choices) log.answers["ui_take_choice"].push_back(c);
        for (typename P::Rid id :
             {P::Rid::surf_select_back_buffer, P::Rid::show_reveal_screen, P::Rid::surf_free_back_buffer,
              P::Rid::ui_end_screen, P::Rid::ui_event_loop, P::Rid::ui_take_choice})
            watch(m, log, id, "");
        for (typename P::Rid id :
             {P::Rid::game_load_song, P::Rid::front_load_picture, P::Rid::front_release_picture_slot})
            watch(m, log, id, "n");
        WATCH_SHARED(m, log, P::Rid, front_load_file_or_prompt, "wn");
        WATCH_SHARED(m, log, P::Rid, gfx_draw_rle_bitmap_clipped, "f");
        WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "nn");
        WATCH_SHARED(m, log, P::Rid, career_notice_dialog, "w");
        WATCH_SHARED(m, log, P::Rid, career_question_dialog, "w");
        WATCH_SHARED(m, log, P::Rid, ui_begin_screen, "wn");
        WATCH_SHARED(m, log, P::Rid, input_key_down, "n");
        WATCH_SHARED(m, log, P::Rid, ui_decode_record_text, "wf", copy_record_text<P>);
        for (typename P::Rid id : {P::Rid::game_print_outlined, P::Rid::ui_print_right_aligned}) {
            Fake& f = m.fake(id);
            std::string name = id == P::Rid::game_print_outlined ? "left" : "right";
            f.action = [this, &f, name] {
                const auto& a = f.calls.back().args;
                log.lines.push_back(name + " '" + ds_text(m, a[0]) + "' " + std::to_string(a[1]) + "," +
                                    std::to_string(a[2]));
            };
        }
    }
    std::vector<std::string> drawn() const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind("left", 0) == 0 || l.rfind("right", 0) == 0 || l.rfind("gfx_set_text_colors", 0) == 0)
                out.push_back(l);
        return out;
    }
};

TYPED_TEST(CareerRecords, DrawsTheRowsInUseWithTheHighlight) {
    using P = TypeParam;
    Records<P> s({2});
    s.f.put("RECORDS.DAT", [] {
        Bytes t;
        for (const Bytes& e : {entry("Ace", 30, 25, 5, 1234567, 80), entry("Bo", 3, 1, 2, 0x12345, 200),
                               entry("Cy", 0, 9, 9, 999, 90), entry("Di", 5, 9, 9, 999, 90)})
            t.insert(t.end(), e.begin(), e.end());
        t.resize(2080, 0);
        return t;
    }());
    ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {1}).returned);
    const std::vector<std::string> want = {
        "gfx_set_text_colors(7,0)", "left 'Ace' 47,36",          "right '25-5' 195,36", "right '1234567' 244,36",
        "left 'Light' 254,36",      "gfx_set_text_colors(14,0)", "left 'Bo' 47,47",     "right '1-2' 195,47",
        "right '74565' 244,47",     "left 'Heavy' 254,47"};
    EXPECT_EQ(s.drawn(), want) << "the row with no bouts ends the table";
    std::vector<std::string> order = s.log.names();
    std::vector<std::string> name_then_colours;  // each row's name is copied before its colours are set
    for (const std::string& n : order)
        if (n == "ui_decode_record_text" || n == "gfx_set_text_colors") name_then_colours.push_back(n);
    EXPECT_EQ(name_then_colours, (std::vector<std::string>{"ui_decode_record_text", "gfx_set_text_colors",
                                                           "ui_decode_record_text", "gfx_set_text_colors"}));
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6),
              (std::vector<std::string>{"game_load_song", "surf_select_back_buffer", "front_load_picture",
                                        "gfx_draw_rle_bitmap_clipped", "front_release_picture_slot",
                                        "front_load_file_or_prompt"}));
    EXPECT_EQ(s.log.count("ui_begin_screen(" + hex4(P::ds::records_screen) + ",2)"), 1u);
}

// The row's texts lie in the frame at the sizes the screen's locals have:
// below the words the 24-byte name, the row's text (44 bytes; 40 in the
// Tandy program, whose frame keeps no far pointer of the row) and the
// losses' 16-byte number at the frame's bottom.
TYPED_TEST(CareerRecords, TheRowsTextsLieInTheFrameAtTheirSizes) {
    using P = TypeParam;
    constexpr bool tandy = std::is_same_v<P, Tandy>;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 2 - 4 - 2;  // the highlight, CS:IP, BP
    constexpr uint16_t WORDS = tandy ? 10 : 14, TEXT = tandy ? 40 : 44;
    Records<P> s({2});
    Bytes table = entry("Al", 3, 2, 1, 70000, 90);
    table.resize(2080, 0);
    s.f.put("RECORDS.DAT", table);
    Fake& itoa = s.m.fake(P::Rid::rtl_itoa);
    itoa.action = [&itoa] { cpu_write_byte(P::dgroup, itoa.calls.back().args[1], 0); };
    ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned);
    std::vector<std::string> names;
    for (const std::string& l : s.log.lines)
        if (l.rfind("ui_decode_record_text(", 0) == 0) names.push_back(l.substr(22, 4));
    EXPECT_EQ(names, std::vector<std::string>{hex4(uint16_t(BP - WORDS - 24))});
    ASSERT_EQ(itoa.count(), 2u);
    EXPECT_EQ(itoa.arg(0, 1), uint16_t(BP - WORDS - 24 - TEXT)) << "the wins into the row's text";
    EXPECT_EQ(itoa.arg(1, 1), uint16_t(BP - WORDS - 24 - TEXT - 16)) << "the losses into the number";
    EXPECT_EQ(itoa.calls[0].regs.SP, uint16_t(BP - WORDS - 24 - TEXT - 16 - 6 - 4)) << "the frame ends there";
}

TYPED_TEST(CareerRecords, NoRowsBeforeTheFirstEntryInUseAndOneNotice) {
    using P = TypeParam;
    struct Case {
        uint16_t over, late;
        std::vector<std::string> notices;
    };
    const Case cases[] = {{1, 1, {"career_notice_dialog(" + hex4(P::ds::career_over_notice) + ")"}},
                          {0, 1, {"career_notice_dialog(" + hex4(P::ds::career_late_notice) + ")"}},
                          {0, 0, {}}};
    for (const Case& c : cases) {
        Records<P> s({2});
        Bytes t = entry("Ace", 0, 25, 5, 1234567, 90);
        Bytes more = entry("Bo", 3, 1, 2, 5, 90);
        t.insert(t.end(), more.begin(), more.end());
        t.resize(2080, 0);
        s.f.put("RECORDS.DAT", t);
        s.m.set_ds_word(P::ds::career_over, c.over), s.m.set_ds_word(P::ds::career_late, c.late);
        ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned);
        EXPECT_TRUE(s.drawn().empty());
        std::vector<std::string> notices;
        for (const std::string& l : s.log.lines)
            if (l.rfind("career_notice_dialog", 0) == 0) notices.push_back(l);
        EXPECT_EQ(notices, c.notices);
    }
}

TYPED_TEST(CareerRecords, EraseClearsOnlyBoutsAndEarnings) {
    using P = TypeParam;
    Bytes table;
    for (int p = 0; p < 10; p++) {
        Bytes e = entry(std::string("N").append(std::to_string(p)), uint16_t(p + 1), 4, 2, uint32_t(90000 - p), 90);
        table.insert(table.end(), e.begin(), e.end());
    }
    for (uint16_t answer : {1, 0}) {
        SCOPED_TRACE(answer);
        Records<P> s({1, 0, 2});
        s.log.answers["career_question_dialog"] = {answer};
        s.f.put("RECORDS.DAT", table);
        ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned);
        Bytes want = table;
        if (answer)
            for (size_t p = 0; p < 10; p++)
                for (size_t at : {136, 137, 144, 145, 146, 147}) want[208 * p + at] = 0;
        EXPECT_EQ(s.f.get("RECORDS.DAT"), want);
        EXPECT_EQ(s.log.count("career_question_dialog(" + hex4(P::ds::delete_question) + ")"), 1u);  // the text itself
        EXPECT_EQ(s.log.count("ui_begin_screen(" + hex4(P::ds::records_screen) + ",2)"), answer ? 3u : 2u);
    }
}

// The screen over ten entries with bouts and earnings, the erase answered
// yes; `first_row` is told entry 0's linear address once, while the rows
// are drawn (the erase loads the table there again). True: it returned.
template <class P>
bool erase_ten(void (*first_row)(uint32_t)) {
    Bytes table;
    for (int p = 0; p < 10; p++) {
        Bytes e = entry("N", 3, 1, 1, 0x00025000u, 90);
        table.insert(table.end(), e.begin(), e.end());
    }
    static void (*told)(uint32_t);
    static bool done;
    told = first_row, done = false;
    Records<P> s({1, 2});
    s.log.answers["career_question_dialog"] = {1};
    s.f.put("RECORDS.DAT", table);
    WATCH_SHARED(s.m, s.log, P::Rid, ui_decode_record_text, "wf", [] {
        copy_record_text<P>();
        if (done) return;
        done = true;
        uint16_t off = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        uint16_t seg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        told(RoutineMachine::lin(seg, off));
    });
    return s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned;
}

// The erase writes each entry's bouts, then the earnings' high word, then
// their low word: when the low word of entry 0 is written, the other two
// already read 0.
TYPED_TEST(CareerRecords, EraseWritesBoutsThenHighThenLowWord) {
    using P = TypeParam;
    static uint32_t low_at;
    static std::vector<uint16_t> seen;  // bouts and high word at each write of entry 0's low word
    low_at = 0, seen.clear();
    const bool returned = erase_ten<P>([](uint32_t entry0) {
        low_at = entry0 + 144;
        cpu_write_watch_hook = [](uint32_t, uint16_t) {
            seen.push_back(uint16_t(cpu_memory[low_at - 8] | cpu_memory[low_at - 7] << 8));
            seen.push_back(uint16_t(cpu_memory[low_at + 2] | cpu_memory[low_at + 3] << 8));
        };
        cpu_set_write_watch(low_at);
    });
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(returned);
    ASSERT_GE(seen.size(), 2u);  // the load's writes come first, the erase's last
    EXPECT_EQ(std::vector<uint16_t>(seen.end() - 2, seen.end()), (std::vector<uint16_t>{0, 0}));
}

// The erase ends with the tenth entry: where an eleventh would keep its
// bouts and earnings, just past the loaded table, the bytes stay.
TYPED_TEST(CareerRecords, TheEraseEndsWithTheTenthEntry) {
    using P = TypeParam;
    static uint32_t past;  // an eleventh entry's bouts
    past = 0;
    ASSERT_TRUE(erase_ten<P>([](uint32_t entry0) {
        past = entry0 + 208 * 10 + 136;
        for (uint32_t k = 0; k < 12; k++) cpu_memory[past + k] = 0xA5;
    }));
    ASSERT_NE(past, 0u);
    EXPECT_EQ(Bytes(cpu_memory + past, cpu_memory + past + 12), Bytes(12, 0xA5));
}

// A row's earnings are written into the text that held its wins and losses.
TYPED_TEST(CareerRecords, TheEarningsReuseTheRowsText) {
    using P = TypeParam;
    Records<P> s({2});
    Bytes table = entry("Al", 3, 2, 1, 70000, 90);
    table.resize(2080, 0);
    s.f.put("RECORDS.DAT", table);
    Fake& right = s.m.fake(P::Rid::ui_print_right_aligned);
    ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned);
    ASSERT_EQ(right.count(), 2u);
    EXPECT_EQ(right.arg(1, 0), right.arg(0, 0));
}

TYPED_TEST(CareerRecords, EscLeavesTheScreen) {
    using P = TypeParam;
    Records<P> s({});
    s.log.answers["input_key_down"] = {0, 0, 1};
    s.f.put("RECORDS.DAT", Bytes(2080, 0));
    ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned);
    EXPECT_EQ(s.log.count("ui_event_loop()"), 3u);
    EXPECT_EQ(s.log.names().back(), "ui_end_screen");
}

TYPED_TEST(CareerRecords, OpponentRowsShowThePurseOfTheirNumber) {
    using P = TypeParam;
    struct Case {
        uint16_t n, first;
        const char* purse;
        uint32_t value;
    };
    const Case cases[] = {{0, 1, "1000000", 1000000}, {1, 1, "960439", 960439}, {3, 7, "672727", 672727},
                          {6, 19, "271129", 271129},  {5, 44, "2598", 2598},    {6, 44, "1399", 1399},
                          {6, 45, "1000", 1000}};
    for (const Case& c : cases) {
        for (uint16_t highlighted : {0, 1}) {
            GameMachine<P> m;
            SharedCallLog log;
            m.set_ds_word(P::ds::bout_colour_opponent, 9), m.set_ds_word(P::ds::opponent_highlight_colour, 4);
            m.poke_text(P::dgroup, P::ds::challenge_mark, "*");
            m.poke_text(P::dgroup, P::ds::side_profile + 136, "Opp");
            m.set_ds_dword(P::ds::career_purse, 77);
            WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "nn");
            WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
            std::vector<std::string> texts;  // as each was drawn: the number's text is used again
            Fake& text = m.fake(P::Rid::gfx_draw_text);
            text.action = [&m, &texts, &text] { texts.push_back(ds_text(m, text.calls.back().args[0])); };
            Fake& right = m.fake(P::Rid::ui_draw_text_right_aligned);
            ASSERT_TRUE(m.call(P::Rid::career_draw_opponent_row, {c.n, highlighted, c.first, 1}).returned);
            int y = 10 * c.n + 65;
            EXPECT_EQ(ds_text(m, right.arg(0, 0)), c.purse);
            EXPECT_EQ(right.arg(0, 1), 211);
            EXPECT_EQ(right.arg(0, 2), y);
            EXPECT_EQ(texts, (std::vector<std::string>{std::to_string(c.n + c.first) + "*", "Opp"}));
            EXPECT_EQ(m.ds_dword(P::ds::career_purse), highlighted ? c.value : 77u);
            std::vector<std::string> want = {highlighted ? "gfx_set_text_colors(9,4)" : "gfx_set_text_colors(9,0)"};
            if (highlighted) want.push_back("gfx_fill_rect(1," + std::to_string(y - 1) + ",213,9,4)");
            EXPECT_EQ(log.lines, want);
        }
    }
}


// An opponent row's purse is written into the text that held its number.
TYPED_TEST(CareerRecords, TheOpponentsPurseReusesTheNumbersText) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::gfx_set_text_colors), m.fake(P::Rid::gfx_fill_rect);
    Fake& text = m.fake(P::Rid::gfx_draw_text);
    Fake& right = m.fake(P::Rid::ui_draw_text_right_aligned);
    ASSERT_TRUE(m.call(P::Rid::career_draw_opponent_row, {2, 0, 10, 0}).returned);
    ASSERT_EQ(right.count(), 1u);
    EXPECT_EQ(right.arg(0, 0), text.arg(0, 0));
    EXPECT_EQ(ds_text(m, right.arg(0, 0)), "608791");  // number 12: 39 x 39 x 999000 / 2500 + 1000
}

// A row's number with its mark may take the whole 16-byte text, which lies
// inside the row's frame: the routine comes back with its frame whole.
TYPED_TEST(CareerRecords, AMarkedNumberFillsItsTextWithinTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 8 - 4 - 2;  // four words, CS:IP, BP
    GameMachine<P> m;
    m.fake(P::Rid::gfx_set_text_colors), m.fake(P::Rid::gfx_fill_rect);
    m.fake(P::Rid::ui_draw_text_right_aligned);
    m.poke_text(P::dgroup, P::ds::challenge_mark, " (challenger)");  // "12" and 13 more, then the zero
    Fake& text = m.fake(P::Rid::gfx_draw_text);
    std::string number;
    text.action = [&] {
        if (number.empty()) number = ds_text(m, text.calls.back().args[0]);
    };
    ASSERT_TRUE(m.call(P::Rid::career_draw_opponent_row, {2, 0, 10, 1}).returned);
    EXPECT_EQ(number, "12 (challenger)");
    const uint16_t at = text.arg(0, 0);
    EXPECT_GE(at, uint16_t(BP - 24));
    EXPECT_LE(at + 16, BP) << "the text's 16 bytes below the saved BP";
}

// The purse's products go through the long multiply, twice, and its quotient
// through the unsigned long divide where the program has one.
TYPED_TEST(CareerRecords, OpponentPurseIsMultipliedAndDividedThroughTheLibrary) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    m.fake(P::Rid::gfx_set_text_colors), m.fake(P::Rid::gfx_fill_rect), m.fake(P::Rid::gfx_draw_text);
    m.fake(P::Rid::ui_draw_text_right_aligned);
    auto dword = [](int i) {
        return uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i))) |
               uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6 + 2 * i))) << 16;
    };
    WATCH_SHARED(m, log, P::Rid, rtl_lmul, "dd", [dword] { set_dx_ax(dword(0) * dword(2)); }).pops = 8;
    std::vector<std::string> want = {"rtl_lmul(50,50)", "rtl_lmul(2500,999000)"};
    if constexpr (requires { P::Rid::rtl_uldiv; }) {
        WATCH_SHARED(m, log, P::Rid, rtl_uldiv, "dd", [dword] { set_dx_ax(dword(0) / dword(2)); }).pops = 8;
        want.push_back("rtl_uldiv(" + std::to_string(int32_t(2497500000u)) + ",2500)");
    }
    ASSERT_TRUE(m.call(P::Rid::career_draw_opponent_row, {0, 1, 1, 0}).returned);
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(m.ds_dword(P::ds::career_purse), 1000000u);
}

// A records file of two entries, the rest of its 2080 bytes zero.
Bytes two_records() {
    Bytes t;
    for (const Bytes& e : {entry("Ace", 30, 25, 5, 1234567, 80), entry("Bo", 3, 1, 2, 0x12345, 200)})
        t.insert(t.end(), e.begin(), e.end());
    t.resize(2080, 0);
    return t;
}

// Every straight stretch of the screen charges something: the rows drawn
// and Esc.
// The screen's runs its steps fix: the frame with its locals and the
// song's call (6); after the table's load its test, i := 0, the first
// row's address (kept in the frame but in the Tandy program's) and bouts
// test and the name's call (the load's clean-up 3 + 3 + 1 + 6 or 8 + 9). The rows' loop and the erase's polls only where they
// jump back: nine each for ten entries.
TYPED_TEST(CareerRecords, TheFrameTheTableTestAndTheLoopsPollsAreCharged) {
    using P = TypeParam;
    constexpr uint16_t TABLE = 0x6000;
    const auto before = call_clock::CallClock<P>::table();
    Records<P> s({1, 2});
    for (int p = 0; p < 10; p++) {
        Bytes e = entry("N", 3, 1, 1, 0x00025000u, 90);
        for (size_t i = 0; i < e.size(); i++) cpu_memory[RoutineMachine::lin(TABLE, uint16_t(208 * p + i))] = e[i];
    }
    s.m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
    s.m.fake(P::Rid::sys_save_file2).action = [] { cpu_regs.AX = 5; };
    s.m.fake(P::Rid::mem_free);
    s.log.answers["career_question_dialog"] = {1};
    call_clock::CallClock<P> clock(before);
    PollTrail trail(s.m.traces);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned);
    const std::vector<uint64_t> runs = call_clock::stretches(start);
    const auto& st = call_clock::state();
    EXPECT_EQ(runs[0], 6u);
    const std::string load = P::addr[size_t(P::Rid::res_load_raw2)].name;
    const std::string decode = P::addr[size_t(P::Rid::ui_decode_record_text)].name;
    const std::string save = P::addr[size_t(P::Rid::sys_save_file2)].name;
    size_t i = 0;
    while (i < st.lines.size() && st.lines[i] != decode) i++;
    ASSERT_LT(i, st.lines.size());
    ASSERT_EQ(st.lines[i - 1], load);
    // The row's address kept as its far pointer where the frame has one.
    constexpr bool own_frame = requires { P::records_frame_of_its_own; };
    EXPECT_EQ(runs[i], 3 + 3 + 1 + (own_frame ? 6 : 8) + 9u);
    // The polls between the first row and the table's free, and between the
    // erase's load and its save.
    auto polls_between = [&](const std::string& a, size_t from, const std::string& b) {
        size_t x = from;
        while (x < st.lines.size() && st.lines[x] != a) x++;
        size_t y = x;
        while (y < st.lines.size() && st.lines[y] != b) y++;
        EXPECT_LT(y, st.lines.size()) << a << " .. " << b;
        if (y >= st.lines.size()) return size_t(0);
        // The screen's own polls, at its entry's place.
        const uint16_t own = GameMachine<P>::far_to(P::Rid::career_records_screen).off;
        size_t n = 0;
        for (const auto& p : trail.polls) n += p.cycles > st.at[x] && p.cycles < st.at[y] && p.target == own;
        return n;
    };
    EXPECT_EQ(polls_between(decode, 0, P::addr[size_t(P::Rid::mem_free)].name), 9u) << "the rows";
    // The erase's loop: after its load, the table's test where the program
    // has it, LES and i := 0 (3 + 3 + 2), ten passes of 7 (its three stores, BX and i stepped, the
    // compare and the jump back); the screen's polls inside those cycles.
    size_t second = i + 1;
    while (second < st.lines.size() && st.lines[second] != load) second++;
    ASSERT_LT(second, st.lines.size());
    const uint16_t own = GameMachine<P>::far_to(P::Rid::career_records_screen).off;
    size_t erase_polls = 0;
    for (const auto& p : trail.polls)
        erase_polls += p.target == own && p.cycles > st.at[second] && p.cycles <= st.at[second] + 3 + (requires { P::records_erase_tests_table; } ? 3 : 0) + 2 + 10 * 7;
    EXPECT_EQ(erase_polls, 9u) << "the erase";
}

TYPED_TEST(CareerRecords, EveryStretchIsCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Records<P> s({2});
    s.log.answers["input_key_down"] = {0, 1};
    s.f.put("RECORDS.DAT", two_records());
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {1}).returned);
    clock.expect_every_stretch_charged(start);
}

// Each stretch of the screen runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: the
// rows with the highlight, each notice, the erase answered yes and no, Esc.
TYPED_TEST(CareerRecords, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        uint16_t answer, over, late;
    };
    const Case cases[] = {
        {"the rows, Esc", {0}, 0, 0, 0},
        {"the career's end", {2}, 0, 1, 0},
        {"its near end", {2}, 0, 0, 1},
        {"the erase, yes", {1, 2}, 1, 0, 0},
        {"the erase, no", {1, 2}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Records<P> s(c.choices);
        s.log.answers["input_key_down"] = {0, 1};
        s.log.answers["career_question_dialog"] = {c.answer};
        s.m.set_ds_word(P::ds::career_over, c.over), s.m.set_ds_word(P::ds::career_late, c.late);
        for (typename P::Rid id : {P::Rid::game_print_outlined, P::Rid::ui_print_right_aligned})
            watch(s.m, s.log, id, "wnn");
        WATCH_SHARED(s.m, s.log, P::Rid, rtl_itoa, "nwn");
        WATCH_SHARED(s.m, s.log, P::Rid, rtl_ltoa, "dwn");
        WATCH_SHARED(s.m, s.log, P::Rid, rtl_strcat, "ww");
        WATCH_SHARED(s.m, s.log, P::Rid, career_scan_table, "n");
        WATCH_SHARED(s.m, s.log, P::Rid, mem_free, "f");
        s.f.put("RECORDS.DAT", two_records());
        CallStretches stretches(s.log);
        ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {1}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// An opponent row's stretches likewise, with and without the highlight and
// the mark, the purse's products and quotient through the library.
TYPED_TEST(CareerRecords, OpponentRowStretchesChargeTheirPushesCallAndCleanUp) {
    using P = TypeParam;
    for (uint16_t highlighted : {0, 1}) {
        for (uint16_t mark : {0, 1}) {
            SCOPED_TRACE(std::to_string(highlighted) + "," + std::to_string(mark));
            GameMachine<P> m;
            SharedCallLog log;
            auto dword = [](int i) {
                return uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i))) |
                       uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6 + 2 * i))) << 16;
            };
            WATCH_SHARED(m, log, P::Rid, rtl_lmul, "dd", [dword] { set_dx_ax(dword(0) * dword(2)); }).pops = 8;
            if constexpr (requires { P::Rid::rtl_uldiv; })
                WATCH_SHARED(m, log, P::Rid, rtl_uldiv, "dd", [dword] { set_dx_ax(dword(0) / dword(2)); }).pops = 8;
            WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "nn");
            WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
            WATCH_SHARED(m, log, P::Rid, rtl_itoa, "nwn");
            WATCH_SHARED(m, log, P::Rid, rtl_ltoa, "dwn");
            WATCH_SHARED(m, log, P::Rid, rtl_strcat, "ww");
            WATCH_SHARED(m, log, P::Rid, gfx_draw_text, "wnn");
            WATCH_SHARED(m, log, P::Rid, ui_draw_text_right_aligned, "wnn");
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(P::Rid::career_draw_opponent_row, {3, highlighted, 7, mark}).returned);
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        }
    }
}

// The erase's table test is its program's own: the CGA and Tandy programs
// test the pointer after the load (MOV, OR and the jump), the others go
// straight to LES and i := 0. The run from the load's return to the save's
// call: the load's clean-up 3, that test, 2, ten passes of 7 and the
// temporary name's seven letters and the dot (3 each) and the save's 10.
TYPED_TEST(CareerRecords, TheErasesTableTestIsItsProgramsOwn) {
    using P = TypeParam;
    constexpr uint16_t TABLE = 0x6000;
    constexpr uint64_t TEST = requires { P::records_erase_tests_table; } ? 3 : 0;
    const auto before = call_clock::CallClock<P>::table();
    Records<P> s({1, 2});
    s.m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
    s.m.fake(P::Rid::sys_save_file2).action = [] { cpu_regs.AX = 5; };
    s.m.fake(P::Rid::mem_free);
    s.log.answers["career_question_dialog"] = {1};
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::career_records_screen, {0xFFFF}).returned);
    const std::vector<uint64_t> runs = call_clock::stretches(start);
    const auto& lines = call_clock::state().lines;
    const std::string save = P::addr[size_t(P::Rid::sys_save_file2)].name;
    size_t i = 0;
    while (i < lines.size() && lines[i] != save) i++;
    ASSERT_LT(i, runs.size());
    EXPECT_EQ(lines[i - 1], P::addr[size_t(P::Rid::res_load_raw2)].name);
    EXPECT_EQ(runs[i], 3 + TEST + 2 + 10 * 7 + 8 * 3 + 10u);
}

// A table that does not load for the erase. Where the program tests the
// pointer, nothing is erased or saved and the screen goes on. Where it does
// not, the game would write its zeros into low memory and save that as the
// table: a file that is there (an empty one) is the damaged-file stop naming
// it, before anything is written; a missing one is left as it is and the
// screen goes on.
TYPED_TEST(CareerRecords, AnEraseThroughATableThatDidNotLoad) {
    using P = TypeParam;
    constexpr bool tests = requires { P::records_erase_tests_table; };
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "an empty file" : "no file");
        Records<P> s({1, 2});
        s.log.answers["career_question_dialog"] = {1};
        Fake& stop = s.m.fake(P::Rid::sys_fatal_error);
        stop.action = [] { cpu_exit_program(3); };
        if (present) s.f.put("RECORDS.DAT", {});
        for (uint32_t a = 0x80; a < 0x1000; a++) cpu_memory[a] = uint8_t(a * 7);
        const Bytes low(cpu_memory, cpu_memory + 0x1000);
        const CallResult r = s.m.call(P::Rid::career_records_screen, {0xFFFF});
        EXPECT_EQ(Bytes(cpu_memory, cpu_memory + 0x1000), low);
        EXPECT_EQ(s.f.get("RECORDS.DAT"), Bytes{});
        if (present && !tests) {
            EXPECT_TRUE(r.exited);
            ASSERT_EQ(stop.count(), 1u);
            EXPECT_EQ(stop.arg(0, 0), P::ds::msg_packed_failed);
            EXPECT_EQ(s.m.text(P::dgroup, stop.arg(0, 1)), "RECORDS.DAT");
        } else {
            EXPECT_TRUE(r.returned);
            EXPECT_EQ(stop.count(), 0u);
            EXPECT_EQ(s.log.count("show_reveal_screen()"), 2u) << "the screen redrawn after the erase";
        }
    }
}

}  // namespace
