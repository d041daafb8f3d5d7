// Loading a boxer from an exchange file: at most the slot's 208 bytes are
// taken, so a longer file leaves the next slot alone, and the loaded name is
// cut to 23 characters before it is copied into the screen's 24-byte text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerManageMends, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t LOAD = 8, LEAVE = 5;  // the screen's choices

Bytes career_file(const std::vector<Bytes>& entries) {
    Bytes out = {uint8_t(entries.size()), 0};
    for (size_t k = 0; k < 10; k++) {
        Bytes e = k < entries.size() ? entries[k] : Bytes(208, 0xEE);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

TYPED_TEST(CareerManageMends, ALoadedBoxerFillsAtMostItsSlotAndItsNameIsCut) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Bytes a(208, 1), b(208, 2);
    std::memcpy(a.data(), "A\0", 2), std::memcpy(b.data(), "Bo\0", 3);
    Bytes file(300, 'x');  // a name with no end, and more than a slot
    GameMachine<P> m;
    DosFolder f;
    f.serve(m);
    block_arena::set_up(m);
    f.put("CAREER.DAT", career_file({a, b}));
    f.put("BBOXER.XCH", file);
    m.poke_text(P::dgroup, P::ds::career_data_name, "CAREER.DAT");
    m.poke_text(P::dgroup, P::ds::exchange_tail, "BOXER.XCH");
    SharedCallLog log;
    log.answers["ui_take_choice"] = {LOAD, LEAVE};
    log.answers["career_choice_dialog"] = {2};
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);  // the preview's context and bitmap
    m.fake(Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::surf_create_back_buffer, Rid::surf_free_back_buffer,
                   Rid::fight_pause_on, Rid::fight_pause_off, Rid::ui_event_loop, Rid::draw3d_screen_frame,
                   Rid::career_draw_boxer_view, Rid::ui_end_screen, Rid::ui_draw_caption_box,
                   Rid::front_load_file_or_prompt, Rid::front_load_picture, Rid::front_load_boxer_file,
                   Rid::draw3d_set_view_layout, Rid::front_select_boxer_data, Rid::front_release_picture_slot,
                   Rid::career_notice_dialog, Rid::career_choice_dialog, Rid::career_question_dialog,
                   Rid::game_load_song, Rid::gfx_clear_clip_window, Rid::input_key_down, Rid::ui_take_choice,
                   Rid::ui_begin_screen, Rid::career_show_career_boxer, Rid::surf_select_context, Rid::res_release})
        watch(m, log, id, "");
    std::string name;
    WATCH_SHARED(m, log, Rid, career_name_in_use, "w", [&] { name = ds_text(m, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4))); });
    ASSERT_TRUE(m.call(Rid::career_manage_screen).returned);
    Bytes taken(file.begin(), file.begin() + 208);
    taken[23] = 0;
    Bytes want = career_file({a, b, taken});
    EXPECT_EQ(f.get("CAREER.DAT"), want);
    EXPECT_EQ(name, std::string(23, 'x'));
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// With no career file held, deleting and saving a boxer do nothing: no
// count is read at 0:0, no question is asked and no exchange file written.
TYPED_TEST(CareerManageMends, NothingIsDeletedOrSavedWithoutACareerFile) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t DELETE = 4, SAVE = 7;
    GameMachine<P> m;
    m.poke(0, 0, {5});  // what a count read at 0:0 would be
    m.fake(Rid::career_load_data_file);  // leaves the career buffer 0:0
    Fake& save = m.fake(Rid::career_save_data_file);
    SharedCallLog log;
    log.answers["ui_take_choice"] = {DELETE, SAVE, LEAVE};
    log.answers["career_choice_dialog"] = {1};
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);  // the preview's context and bitmap
    m.fake(Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::surf_create_back_buffer, Rid::surf_free_back_buffer,
                   Rid::fight_pause_on, Rid::fight_pause_off, Rid::ui_event_loop, Rid::draw3d_screen_frame,
                   Rid::career_draw_boxer_view, Rid::ui_end_screen, Rid::front_load_picture, Rid::front_load_boxer_file,
                   Rid::draw3d_set_view_layout, Rid::front_select_boxer_data, Rid::front_release_picture_slot,
                   Rid::career_choice_dialog, Rid::career_confirm_dialog, Rid::input_key_down, Rid::ui_take_choice,
                   Rid::ui_begin_screen, Rid::career_show_career_boxer, Rid::res_release})
        watch(m, log, id, "");
    m.on_int(0x21, [] { ADD_FAILURE() << "no file is written"; });
    ASSERT_TRUE(m.call(Rid::career_manage_screen).returned);
    EXPECT_EQ(log.count("career_confirm_dialog()") + log.count("career_choice_dialog()"), 0u);
    EXPECT_EQ(save.count(), 1u) << "only the closing save, which holds nothing to write";
}

}  // namespace JABWELL_TEST_ID
