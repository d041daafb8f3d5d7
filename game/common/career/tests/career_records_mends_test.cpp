// Erasing the records table when it does not load writes nothing: no
// table is changed or saved through a 0:0 pointer; the screen is shown again.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/call_clock.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerRecordsMends, Vga, Ega, Cga, Tandy);

TYPED_TEST(CareerRecordsMends, NoTableIsErasedThroughA00Pointer) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    log.answers["ui_take_choice"] = {1, 2};      // erase, then leave
    log.answers["career_question_dialog"] = {1};  // yes
    for (Rid id : {Rid::game_load_song, Rid::surf_select_back_buffer, Rid::front_load_picture,
                   Rid::gfx_draw_rle_bitmap_clipped, Rid::front_release_picture_slot, Rid::front_load_file_or_prompt,
                   Rid::res_load_raw2, Rid::show_reveal_screen, Rid::surf_free_back_buffer, Rid::career_notice_dialog,
                   Rid::ui_begin_screen, Rid::ui_event_loop, Rid::ui_take_choice, Rid::ui_end_screen,
                   Rid::career_question_dialog, Rid::input_key_down, Rid::mem_free})
        watch(m, log, id, "");
    for (uint16_t i = 0x0400; i < 0x1000; i++) m.poke(0, i, {0x5A});  // where a 0:0 table's words would land
    for (uint16_t i = 0x0080; i < 0x0400; i++) m.poke(0, i, {uint8_t(i)});
    std::vector<uint8_t> low;
    for (uint16_t i = 0; i < 0x1000; i++) low.push_back(m.byte(0, i));
    m.on_int(0x21, [] { ADD_FAILURE() << "no file is written"; });
    ASSERT_TRUE(m.call(Rid::career_records_screen, {uint16_t(0xFFFF)}).returned);
    std::vector<uint8_t> after;
    for (uint16_t i = 0; i < 0x1000; i++) after.push_back(m.byte(0, i));
    EXPECT_EQ(after, low);
    EXPECT_EQ(log.count("res_load_raw2()"), 2u) << "the table asked for twice: shown, then to be erased";
    EXPECT_EQ(log.count("mem_free()"), 0u);
    EXPECT_EQ(log.count("show_reveal_screen()"), 2u);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A row's fields read after a call: through the row's far pointer (LES BX)
// where the frame keeps one; in the Tandy program's frame, which has none,
// through the entry's address worked out again from the index (MOV, IMUL,
// LES, ADD): the wins' and the losses' conversions, the earnings', the
// weight's class.
TYPED_TEST(CareerRecordsMends, ARowsFieldsAreReadThroughTheRowsAddress) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t TABLE = 0x6000;
    constexpr uint64_t AGAIN = requires { P::records_frame_of_its_own; } ? 4 : 1;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    for (uint16_t i = 0; i < 2080; i++) m.poke(TABLE, i, {0});
    m.poke(TABLE, 136, {1});  // one row in use
    for (Rid id : {Rid::game_load_song, Rid::surf_select_back_buffer, Rid::front_load_picture,
                   Rid::gfx_draw_rle_bitmap_clipped, Rid::front_release_picture_slot, Rid::front_load_file_or_prompt,
                   Rid::ui_decode_record_text, Rid::gfx_set_text_colors, Rid::game_print_outlined, Rid::rtl_itoa,
                   Rid::rtl_strcat, Rid::ui_print_right_aligned, Rid::rtl_ltoa, Rid::career_scan_table, Rid::mem_free,
                   Rid::show_reveal_screen, Rid::surf_free_back_buffer, Rid::ui_begin_screen, Rid::ui_event_loop,
                   Rid::ui_end_screen})
        m.fake(id);
    m.fake(Rid::res_load_raw2).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
    m.fake(Rid::ui_take_choice).action = [] { cpu_regs.AX = 2; };  // leave
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::career_records_screen, {0xFFFF}).returned);
    const std::vector<uint64_t> runs = call_clock::stretches(start);
    const auto& lines = call_clock::state().lines;
    size_t i = 0;
    while (i < lines.size() && lines[i] != P::addr[size_t(Rid::ui_decode_record_text)].name) i++;
    ASSERT_LT(i + 11, lines.size());
    // From the decode on, the runs before: the colours, the name, the wins,
    // the separator, the losses, the two texts joined, the record, the
    // earnings, their print, the class, its print.
    const std::vector<uint64_t> want = {8, 9, 5 + AGAIN + 2, 7, AGAIN == 1 ? 10u : 5 + AGAIN + 2, 8, 9,
                                        5 + AGAIN + 3, 9, 1 + AGAIN + 3 + 2, 8};
    EXPECT_EQ(std::vector<uint64_t>(runs.begin() + long(i) + 1, runs.begin() + long(i) + 12), want);
}

// The runs of an opponent row (r = 3 of 7), its callees stood in for.
template <class P>
void opponent_row_runs(std::vector<uint64_t>& runs) {
    using Rid = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.fake(Rid::rtl_lmul).pops = 8;
    if constexpr (requires { Rid::rtl_uldiv; }) m.fake(Rid::rtl_uldiv).pops = 8;
    for (Rid id : {Rid::gfx_set_text_colors, Rid::gfx_fill_rect, Rid::rtl_itoa, Rid::rtl_ltoa, Rid::rtl_strcat,
                   Rid::gfx_draw_text, Rid::ui_draw_text_right_aligned})
        m.fake(id);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::career_draw_opponent_row, {3, 0, 7, 0}).returned);
    runs = call_clock::stretches(start);
}

// An opponent row's first run: its frame (PUSH BP, MOV BP,SP, SUB SP), y
// and r kept, 51 - r widened and pushed twice, the CALL.
TYPED_TEST(CareerRecordsMends, AnOpponentRowsFrameIsCharged) {
    std::vector<uint64_t> runs;
    ASSERT_NO_FATAL_FAILURE(opponent_row_runs<TypeParam>(runs));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), 3 + 5 + 3 + 5 + 1u);
}

// The purse's runs after the first product: the second product's pushes
// and CALL (7); then, where the program has the unsigned long divide, its
// pushes and CALL (7), else the divide in line: the divisor's MOV, the low
// word kept, the high word divided first (MOV, XOR DX, DIV), then the low
// with the remainder (XCHG, DIV): 7. Then 1000 added with its carry, the
// purse kept and the flag's test (6), and a plain row's colours (5).
TYPED_TEST(CareerRecordsMends, AnOpponentRowsPurseIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    std::vector<uint64_t> runs;
    ASSERT_NO_FATAL_FAILURE(opponent_row_runs<P>(runs));
    std::vector<uint64_t> want = {7, 7 + 6 + 5};
    if constexpr (requires { Rid::rtl_uldiv; }) want = {7, 7, 6 + 5};
    ASSERT_GT(runs.size(), want.size());
    EXPECT_EQ(std::vector<uint64_t>(runs.begin() + 1, runs.begin() + 1 + long(want.size())), want);
}

}  // namespace JABWELL_TEST_ID
