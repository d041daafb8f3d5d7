// One composed frame: the grid's count draws its digits in the frame's
// colour on the panel's, and the frame's seven change words, the camera's
// move among them, are cleared after it. The count's text is built in the
// composition's own frame. The draw items' choice reads each row's words
// at its test, in the table's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Draw3dSceneReadings, Vga, Ega, Cga, Tandy);

TYPED_TEST(Draw3dSceneReadings, TheGridCountIsDrawnInTheFrameColourAndTheChangeWordsAreCleared) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    for (auto id : {P::Rid::m3d_view_setup, P::Rid::surf_restore_object_backgrounds, P::Rid::draw3d_objects,
                    P::Rid::draw3d_overlay_objects, P::Rid::gfx_fill_rect, P::Rid::mod_draw_frame, P::Rid::rtl_itoa,
                    P::Rid::gfx_draw_text, P::Rid::surf_mark_objects_for_redraw})
        watch(m, log, id, "");
    watch(m, log, P::Rid::gfx_set_text_colors, "nn");
    m.set_ds_word(P::ds::colour_panel, 11);
    m.set_ds_word(P::ds::colour_frame, 22);
    m.set_ds_word(P::ds::bout_grid_mode, 1);
    m.set_ds_word(P::ds::countdown_active, 1);
    m.set_ds_word(P::ds::count, 4);
    const uint16_t changes[] = {P::ds::opponent_figure_moved, P::ds::opponent_heading_changed,
                                P::ds::player_figure_moved,   P::ds::player_heading_changed,
                                P::ds::cam_moved,             P::ds::cam_turned,
                                P::ds::view_dirty};
    for (uint16_t at : changes) m.set_ds_word(at, 1);
    ASSERT_TRUE(m.call(P::Rid::draw3d_compose_scene).returned);
    auto row = [](typename P::Rid id) { return std::string(P::addr[size_t(id)].name); };  // the program's own row
    EXPECT_EQ(log.count(row(P::Rid::gfx_set_text_colors) + "(22,11)"), 1u);
    EXPECT_EQ(log.count(row(P::Rid::gfx_draw_text) + "()"), 1u);
    for (uint16_t at : changes) EXPECT_EQ(m.ds_word(at), 0u) << std::hex << at;
}

// 26 bytes of locals, the count's digits at BP-20: the number's text is
// handed to the library at that address and the stack below the frame holds
// only the three argument words and the return address.
TYPED_TEST(Draw3dSceneReadings, TheCountsTextLiesAtBp20OfA26ByteFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    for (auto id : {P::Rid::m3d_view_setup, P::Rid::surf_restore_object_backgrounds, P::Rid::draw3d_objects,
                    P::Rid::draw3d_overlay_objects, P::Rid::gfx_fill_rect, P::Rid::mod_draw_frame,
                    P::Rid::gfx_set_text_colors, P::Rid::gfx_draw_text})
        m.fake(id);
    Fake& itoa = m.fake(P::Rid::rtl_itoa);
    m.set_ds_word(P::ds::bout_grid_mode, 1);
    m.set_ds_word(P::ds::countdown_active, 1);
    m.set_ds_word(P::ds::count, 5);
    ASSERT_TRUE(m.call(P::Rid::draw3d_compose_scene).returned);
    ASSERT_EQ(itoa.count(), 1u);
    const RegisterBlock& at = itoa.calls[0].regs;
    EXPECT_EQ(itoa.arg(0, 0), 4u);
    EXPECT_EQ(itoa.arg(0, 1), uint16_t(at.BP - 20));
    EXPECT_EQ(at.SP, uint16_t(at.BP - 26 - 6 - 4)) << "the locals, three argument words and the return address";
}

// The picture count keeps its place at BP-22 (x) and BP-24 (y) and the
// number of its sound at BP-26; the text count writes none of them.
TYPED_TEST(Draw3dSceneReadings, ThePictureCountsPlaceAndSoundLieInTheFrame) {
    using P = TypeParam;
    for (uint16_t grid : {0, 1}) {
        GameMachine<P> m;
        for (auto id : {P::Rid::m3d_view_setup, P::Rid::surf_restore_object_backgrounds, P::Rid::draw3d_objects,
                        P::Rid::surf_dirty_add_bitmap_at, P::Rid::gfx_draw_rle_bitmap_at, P::Rid::game_play_sound,
                        P::Rid::gfx_fill_rect, P::Rid::mod_draw_frame, P::Rid::rtl_itoa, P::Rid::gfx_set_text_colors,
                        P::Rid::gfx_draw_text})
            m.fake(id);
        Fake& overlay = m.fake(P::Rid::draw3d_overlay_objects);
        m.set_ds_word(P::ds::bout_grid_mode, grid);
        m.set_ds_word(P::ds::countdown_active, 1);
        m.set_ds_word(P::ds::count, 5);
        m.set_ds_word(P::ds::view_x, 100);
        m.set_ds_word(P::ds::view_y, 50);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
        for (int d : {22, 24, 26}) m.poke_word(cpu_regs.SS, uint16_t(bp - d), 0xEEEE);
        ASSERT_TRUE(m.call(P::Rid::draw3d_compose_scene).returned);
        ASSERT_EQ(overlay.count(), 1u);
        ASSERT_EQ(overlay.calls[0].regs.BP, bp);
        auto local = [&](int d) { return m.word(cpu_regs.SS, uint16_t(bp - d)); };
        const uint16_t want[2][3] = {{108, 54, 16}, {0xEEEE, 0xEEEE, 0xEEEE}};
        EXPECT_EQ(local(22), want[grid][0]) << grid;
        EXPECT_EQ(local(24), want[grid][1]) << grid;
        EXPECT_EQ(local(26), want[grid][2]) << grid;
    }
}

// The draw list's sort keeps 36 bytes of locals with SI and DI saved below
// them: the sort is handed three words under them and the return address.
TYPED_TEST(Draw3dSceneReadings, TheDrawListsFrameHolds36BytesAndTheTwoSavedRegisters) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& sort = m.fake(P::Rid::mod_shell_sort);
    m.set_ds_word(P::ds::draw3d_body_detail, 1);
    m.set_ds_word(P::ds::draw3d_item_count, 0);
    m.set_ds_word(P::ds::player_figure_off, 1);
    m.set_ds_word(P::ds::opponent_figure_off, 1);
    cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
    CallResult r = m.call(P::Rid::draw3d_sort_draw_list);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.SI, 0x5151);
    EXPECT_EQ(r.regs.DI, 0xD1D1);
    ASSERT_EQ(sort.count(), 1u);
    const RegisterBlock& at = sort.calls[0].regs;
    EXPECT_EQ(at.SP, uint16_t(at.BP - 36 - 4 - 6 - 4));
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(at.BP - 38)), 0x5151);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(at.BP - 40)), 0xD1D1);
}

// The eye words and the status and figure words are read at their rows'
// tests, one after the other, and no further once a row matches; each test
// reached is charged its compare and jump.
TYPED_TEST(Draw3dSceneReadings, TheDrawItemsChoiceReadsEachRowAtItsTest) {
    using P = TypeParam;
    using d = typename P::ds;
    enum : uint16_t { VP = d::view_from_player, VO = d::view_from_opponent, PS = d::player_status,
                      OS = d::opponent_status, OO = d::opponent_figure_off, PO = d::player_figure_off };
    const struct {
        std::vector<std::pair<uint16_t, uint16_t>> words;
        std::vector<uint16_t> reads;
        uint16_t count;
        uint64_t before_call;  // the instructions up to the view set-up's call
    } cases[] = {
        {{{VP, 1}, {PS, 1}}, {VP, PS}, 6, 4 + 2 + 8 + 1},
        {{{VP, 1}}, {VP, PS}, 10, 4 + 2 + 8 + 1},
        {{{VO, 1}}, {VP, VO, OS}, 10, 4 + 2 + 2 + 8 + 1},
        {{{VO, 1}, {OS, 1}}, {VP, VO, OS}, 6, 4 + 2 + 2 + 8 + 1},
        {{{OO, 1}}, {VP, VO, OO}, 6, 4 + 2 + 2 + 8 + 1},
        {{{PO, 1}}, {VP, VO, OO, PO}, 6, 4 + 2 + 2 + 2 + 8 + 1},
        {{}, {VP, VO, OO, PO}, 12, 4 + 2 + 2 + 2 + 8 + 1},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        uint64_t at = 0;
        m.fake(P::Rid::draw3d_set_view_params).action = [&at] { at = cpu_cycles; };
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        const uint64_t start = cpu_cycles;
        const std::vector<uint16_t> reads =
            data_segment_reads(P::dgroup, [&] { ASSERT_TRUE(m.call(P::Rid::draw3d_select_draw_items).returned); });
        cpu_regs.DS = P::dgroup;
        std::vector<uint16_t> got, want;
        for (uint16_t off : reads)
            for (uint16_t w : {uint16_t(VP), uint16_t(VO), uint16_t(PS), uint16_t(OS), uint16_t(OO), uint16_t(PO)})
                if (off == w || off == uint16_t(w + 1)) got.push_back(off);
        for (uint16_t w : c.reads) want.insert(want.end(), {w, uint16_t(w + 1)});
        EXPECT_EQ(got, want) << c.count;
        EXPECT_EQ(at - start, c.before_call) << c.count;
        EXPECT_EQ(cpu_cycles - at, 2u) << "POP BP; RETF";
    }
}

}  // namespace JABWELL_TEST_ID
