// The same scene set up in the MCGA/VGA program and in another: the same
// camera slots, head objects, direction cells and detail words, each at the
// program's own offsets, on the same geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t FILE_SEG = 0x6000;                       // the test's own place: the loaded files
constexpr uint16_t FRAMES = 0x2000, FACES = 0x2040;         // the test's own place in DGROUP
constexpr uint16_t NAME = 0x2100;

// A model of five points in two frames and four faces: a triangle, a disc,
// a quad and a triangle drawn from every side.
template <class P>
void put_model(GameMachine<P>& m) {
    const int16_t points[2][5][3] = {{{0, 0, 0}, {100, 0, 0}, {0, 120, 0}, {0, 0, 90}, {-40, 30, 20}},
                                     {{5, 5, 5}, {90, -10, 3}, {0, 100, 40}, {20, 0, 80}, {-30, 60, 10}}};
    for (int f = 0; f < 2; f++) {
        m.poke_word(P::dgroup, uint16_t(FRAMES + 8 * f), uint16_t(0x10 + 30 * f));
        for (int k = 0; k < 5; k++)
            for (int c = 0; c < 3; c++)
                m.poke_word(FILE_SEG, uint16_t(0x10 + 30 * f + 6 * k + 2 * c), uint16_t(points[f][k][c]));
    }
    const uint8_t faces[4][18] = {{0, 0, 0, 0, 0, 3, 9, 0, 0, 0, 0, 3, 0, 1, 2},
                                  {0, 0, 0, 0, 0, 4, 20, 0, 0, 0, 0, 1, 4},
                                  {0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 4, 0, 1, 3, 2},
                                  {0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 1, 3, 1, 2, 3}};
    for (int i = 0; i < 4; i++)
        for (int b = 0; b < 18; b++) m.poke(P::dgroup, uint16_t(FACES + 18 * i + b), {faces[i][b]});
    const uint16_t n = 3;  // the model number
    m.set_ds_word(uint16_t(P::ds::model_table + 4 * n), 0);
    m.set_ds_word(uint16_t(P::ds::model_table + 4 * n + 2), FILE_SEG);
    m.set_ds_word(uint16_t(P::ds::model_frame_tables + 2 * n), FRAMES);
    m.set_ds_word(uint16_t(P::ds::model_face_tables + 2 * n), FACES);
    m.set_ds_word(uint16_t(P::ds::model_vertex_counts + 2 * n), 5);
    m.set_ds_word(uint16_t(P::ds::model_face_counts + 2 * n), 4);
}

// The geometry under the cells, the same in both programs: rounded sine
// and cosine, and the plane length.
template <class P>
void fake_geometry(GameMachine<P>& m) {
    auto arg = [](int i) { return int16_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i))); };
    auto angle = [arg] { return arg(0) * std::numbers::pi / 512.0; };
    m.fake(P::Rid::geo_sin).action = [angle] { cpu_regs.AX = uint16_t(std::lround(16384.0 * std::sin(angle()))); };
    m.fake(P::Rid::geo_cos).action = [angle] { cpu_regs.AX = uint16_t(std::lround(16384.0 * std::cos(angle()))); };
    m.fake(P::Rid::geo_vector_length).action = [arg] {
        cpu_regs.AX = uint16_t(std::lround(std::hypot(double(arg(0)), double(arg(1)))));
    };
    m.fake(P::Rid::gfx_select_palette_colour);
    m.fake(P::Rid::cam_projection_tables);
}

// The scene file's 240 bytes, then what loading it and giving both heads
// model 3 leaves: the camera slots, the object records, the cells' table.
template <class P>
std::vector<Bytes> set_up_scene() {
    GameMachine<P> m;
    m.budget = 100'000'000;
    fake_geometry(m);
    put_model(m);
    for (int i = 0; i < 240; i++) m.poke(0x7000, uint16_t(i), {uint8_t(i * 13 + 5)});
    m.poke_word(0x7000, 236, 5), m.poke_word(0x7000, 238, 1);  // level 5, automatic detail on
    Fake& load = m.fake(P::Rid::res_load_raw3);
    load.action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; };
    m.fake(P::Rid::mem_free);
    Fake& mode = m.fake(P::Rid::cam_set_mode);
    m.fake(P::Rid::cam_load_view);
    m.set_ds_word(P::ds::current_camera, 2);
    EXPECT_TRUE(m.call(P::Rid::scene_init_geometry, {}).returned);
    EXPECT_TRUE(m.call(P::Rid::scene_init, {NAME}).returned);
    EXPECT_TRUE(m.call(P::Rid::scene_set_object_model, {uint16_t(0), uint16_t(3)}).returned);
    EXPECT_TRUE(m.call(P::Rid::scene_set_object_model, {uint16_t(1), uint16_t(3)}).returned);
    m.set_ds_word(uint16_t(P::ds::opponent_head_object + 4), 1);  // the opponent wants frame 1
    EXPECT_TRUE(m.call(P::Rid::scene_update_preview_objects, {}).returned);
    auto bytes = [&m](uint16_t off, int n) {
        Bytes b;
        for (int i = 0; i < n; i++) b.push_back(m.byte(P::dgroup, uint16_t(off + i)));
        return b;
    };
    Bytes words;
    auto put = [&words](uint16_t w) { words.push_back(uint8_t(w)), words.push_back(uint8_t(w >> 8)); };
    for (uint16_t w : {P::ds::head_detail, P::ds::draw3d_trunk_style, P::ds::object_detail, P::ds::draw3d_toe_discs,
                       P::ds::draw3d_body_detail, P::ds::draw3d_shoulders_off, P::ds::detail_level, P::ds::auto_detail,
                       P::ds::frame_time_total, P::ds::view_dirty})
        put(m.ds_word(w));
    put(mode.arg(0, 0));
    return {bytes(P::ds::camera_slots, 26 * 9), bytes(P::ds::player_head_object, 2256),
            bytes(P::ds::opponent_head_object, 2256), bytes(P::ds::cell_direction_table, 16 * 36), words};
}

JABWELL_PROGRAMS(SceneAsVga, Ega, Cga, Tandy);

TYPED_TEST(SceneAsVga, SetsUpTheSameSceneAsTheVgaProgram) {
    SKIP_UNLESS_WRITTEN(TypeParam, TypeParam::Rid::rtl_lmul, TypeParam::Rid::rtl_ldiv);
    const std::vector<Bytes> vga = set_up_scene<Vga>(), ega = set_up_scene<TypeParam>();
    const char* what[] = {"camera slots", "player's head object", "opponent's head object", "direction cells",
                          "detail words"};
    ASSERT_EQ(vga.size(), ega.size());
    for (size_t i = 0; i < vga.size(); i++) EXPECT_EQ(vga[i], ega[i]) << what[i];
    // The model's masks are no mere zeros: the triangle's face cells are set.
    EXPECT_NE(ega[1][0x1B4] | ega[1][0x1B5] | ega[1][0x1B6] | ega[1][0x1B7], 0);
    EXPECT_EQ(ega[2][6], 1) << "the opponent's frame 1 loaded";
}

}  // namespace JABWELL_TEST_ID
