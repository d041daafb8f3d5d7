// The CGA program's own cases of its camera switch: a slot camera's load
// leaves the camera's distance and the mark 32, a camera without a slot the
// mark 6; the pre-fight camera keeps the camera and mode it replaced unless
// what it kept is camera 11 itself.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/cga/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;
using d = Cga::ds;

void quiet_set_up(M& m) {
    for (Rid r : {Rid::scene_prerender_background, Rid::draw3d_select_draw_items, Rid::draw3d_set_view_params,
                  Rid::cam_build_view, Rid::m3d_view_setup, Rid::geo_set_projection, Rid::cam_projection_tables})
        m.fake(r);
}

TEST(CgaCameras, LoadsLeaveTheDistanceAndTheirMark) {
    M m;
    quiet_set_up(m);
    Fake& length = m.fake(Rid::geo_vector_length);
    length.action = [] { cpu_regs.AX = 1234; };
    const uint16_t r = uint16_t(d::camera_slots + 26 * 4);
    const uint16_t record[3] = {300, 400, uint16_t(-500)};
    for (int w = 0; w < 3; w++) m.set_ds_word(uint16_t(r + 2 * w), record[w]);
    m.set_ds_word(uint16_t(r + 0x0A), 60);
    ASSERT_TRUE(m.call(Rid::cam_load_view, {uint16_t(4)}).returned);
    ASSERT_EQ(length.count(), 1u);
    EXPECT_EQ(length.arg(0, 0), 300);  // x first, then z of the new position
    EXPECT_EQ(length.arg(0, 1), uint16_t(-500));
    EXPECT_EQ(m.ds_word(d::camera_distance), 1234);
    EXPECT_EQ(m.ds_word(d::camera_load_mark), 32);

    ASSERT_TRUE(m.call(Rid::cam_load_view, {uint16_t(17)}).returned);
    EXPECT_EQ(length.count(), 1u);
    EXPECT_EQ(m.ds_word(d::camera_distance), 1234);
    EXPECT_EQ(m.ds_word(d::camera_load_mark), 6);
    EXPECT_EQ(m.ds_word(d::current_camera), 17);
}

TEST(CgaCameras, ThePreFightCameraKeepsWhatItReplaced) {
    struct Case {
        uint16_t kept, current, mode;
        uint16_t want_kept, want_mode;
    };
    for (const Case& c : {Case{3, 5, 0, 5, 0}, Case{3, 2, 1, 2, 1}, Case{11, 5, 0, 11, 0x7777}}) {
        M m;
        quiet_set_up(m);
        m.fake(Rid::geo_vector_length);
        m.set_ds_word(d::preset_saved_camera, c.kept);
        m.set_ds_word(d::preset_saved_mode, 0x7777);
        m.set_ds_word(d::current_camera, c.current);
        m.set_ds_word(d::camera_mode, c.mode);
        ASSERT_TRUE(m.call(Rid::cam_render_preset).returned);
        EXPECT_EQ(m.ds_word(d::preset_saved_camera), c.want_kept) << c.kept;
        EXPECT_EQ(m.ds_word(d::preset_saved_mode), c.want_mode) << c.kept;
        EXPECT_EQ(m.ds_word(d::current_camera), 11);
        EXPECT_EQ(m.ds_word(d::camera_mode), 1);
    }
}

}  // namespace JABWELL_TEST_ID
