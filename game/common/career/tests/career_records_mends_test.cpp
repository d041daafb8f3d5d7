// Erasing the records table when it does not load writes nothing: no
// table is changed or saved through a 0:0 pointer; the screen is shown again.
#include <gtest/gtest.h>

#include <vector>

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
