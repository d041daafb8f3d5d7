// One composed frame: the grid's count draws its digits in the frame's
// colour on the panel's, and the frame's seven change words, the camera's
// move among them, are cleared after it.
#include <gtest/gtest.h>

#include <string>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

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

}  // namespace JABWELL_TEST_ID
