// The CGA program's own cases of its 3D math and scene set-up: the eye
// views of the view build at object detail 3 and the recolouring of model
// faces in the remapped-colour mode, as the program's texts give them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;
using d = Cga::ds;

std::string hex(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

std::vector<std::string> named(const CallLog& log, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : log.lines)
        if (l.rfind(name + "(", 0) == 0) out.push_back(l);
    return out;
}

// Camera 16 (the player's eyes) or 17 at detail_parts 3: the viewing
// figure's points 12 to 22 alone are carried, its side object is not
// placed; the other figure is carried whole and its object placed.
TEST(CgaScene, EyeViewsCarryPoints12To22AndPlaceOnlyTheOtherObject) {
    struct Case {
        uint16_t from_player, from_opponent;
        const char* what;
    };
    const Case cases[] = {{1, 0, "camera 16"}, {0, 1, "camera 17"}, {0, 0, "a free camera"}};
    for (const Case& c : cases) {
        M m;
        CallLog log;
        watch(m, log, Rid::m3d_build_view_matrix, "nwwwww");
        watch(m, log, Rid::geo_atan2, "ww");  // both heads dead ahead: in view
        watch(m, log, Rid::m3d_view_angle_a, "");
        watch(m, log, Rid::m3d_view_angle_b, "");
        watch(m, log, Rid::m3d_orient_to_vector, "w", [] { cpu_regs.AX = d::orient_result; });
        watch(m, log, Rid::geo_mat3_mul, "www");
        watch(m, log, Rid::geo_mat3_transpose, "ww");
        watch(m, log, Rid::geo_mat3_mul_vec, "www");
        watch(m, log, Rid::m3d_view_clip, "ww");
        watch(m, log, Rid::m3d_path_step, "nwwwwww");
        m.set_ds_word(d::projection_scale, 100), m.set_ds_word(d::projection_scale_vertical, 80);
        m.set_ds_word(d::draw3d_trunk_style, 3), m.set_ds_word(d::head_detail, 3);
        m.set_ds_word(d::head_tracking, c.from_player | c.from_opponent);
        m.set_ds_word(d::view_from_player, c.from_player), m.set_ds_word(d::view_from_opponent, c.from_opponent);
        m.set_ds_word(d::player_figure_off, 0), m.set_ds_word(d::opponent_figure_off, 0);
        ASSERT_TRUE(m.call(Rid::m3d_view_build, {}).returned) << c.what;
        const auto carried = named(log, "m3d_build_view_matrix");
        ASSERT_EQ(carried.size(), 2u) << c.what;
        const std::string player_first = hex(uint16_t(d::player_figure + 8 + (c.from_player ? 6 * 12 : 0)));
        const std::string opponent_first = hex(uint16_t(d::opponent_figure + 8 + (c.from_opponent ? 6 * 12 : 0)));
        EXPECT_EQ(carried[0].substr(0, carried[0].find(',')), c.from_player ? "m3d_build_view_matrix(11" : "m3d_build_view_matrix(23");
        EXPECT_NE(carried[0].find(player_first), std::string::npos) << c.what;
        EXPECT_EQ(carried[1].substr(0, carried[1].find(',')), c.from_opponent ? "m3d_build_view_matrix(11" : "m3d_build_view_matrix(23");
        EXPECT_NE(carried[1].find(opponent_first), std::string::npos) << c.what;
        const auto placed = named(log, "m3d_view_clip");
        std::vector<std::string> want;
        if (!c.from_player) want.push_back("m3d_view_clip(" + hex(d::player_head_object));
        if (!c.from_opponent) want.push_back("m3d_view_clip(" + hex(d::opponent_head_object));
        ASSERT_EQ(placed.size(), want.size()) << c.what;
        for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(placed[i].substr(0, want[i].size()), want[i]) << c.what;
    }
}

// In the remapped-colour mode (DS:680E set) a newly loaded model's faces
// get c1 x 1001h + c2 x 0110h while the second colour is below 16, else
// c1 x 1111h; with the mode clear the pattern words stay as they were.
TEST(CgaScene, RemappedColourModeRecoloursTheFaces) {
    constexpr uint16_t FACES = 0x2040;  // the test's own place
    struct Face {
        uint8_t first, second;
        uint16_t remapped;
    };
    const Face faces[] = {{3, 9, 0x3993}, {3, 16, 0x3333}, {3, 0, 0x3003}, {15, 15, 0xFFFF}, {2, 0xFF, 0x2222}};
    for (uint16_t mode : {0, 1, 0x8000}) {
        M m;
        Fake& load = m.fake(Rid::res_load_raw3);
        load.action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        for (int i = 0; i < 5; i++) {
            m.set_ds_word(uint16_t(FACES + 18 * i + 5), uint16_t(faces[i].first | faces[i].second << 8));
            m.set_ds_word(uint16_t(FACES + 18 * i + 8), 0x5A5A);
        }
        m.set_ds_word(uint16_t(d::model_face_tables + 2 * 4), FACES);
        m.set_ds_word(uint16_t(d::model_face_counts + 2 * 4), 5);
        m.set_ds_word(d::face_patterns_on, mode);
        ASSERT_TRUE(m.call(Rid::scene_load_model, {uint16_t(4)}).returned);
        EXPECT_EQ(m.ds_word(uint16_t(d::model_table + 16)), 0);
        EXPECT_EQ(m.ds_word(uint16_t(d::model_table + 18)), 0x6000);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(m.ds_word(uint16_t(FACES + 18 * i + 8)), mode ? faces[i].remapped : 0x5A5A) << mode << " " << i;
    }
}

}  // namespace JABWELL_TEST_ID
