// The CGA program's own cases of its camera switch: the pre-fight camera
// keeps the camera and mode it replaced unless what it kept is camera 11
// itself. The camera blend's inner entry, on a hand-built frame of the
// blend, blends z and goes on as the blend does.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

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

// The blend's callees past its fraction and lerps: what each is given (the
// eye's three words, the angles, the view angle) and the ES:AX seen there.
struct BlendCalls {
    std::array<uint16_t, 3> eye{};
    uint16_t heading = 0, pitch = 0, view = 0, es = 0;
};
BlendCalls blend_calls;

void watch_blend(M& m) {
    Fake& eye = m.fake(Rid::cam_setup_slot);
    eye.action = [&eye, &m] {
        const uint16_t at = eye.calls.back().args[0];
        for (int c = 0; c < 3; c++) blend_calls.eye[size_t(c)] = m.ds_word(uint16_t(at + 2 * c));
        blend_calls.es = eye.calls.back().regs.ES;
    };
    Fake& view = m.fake(Rid::cam_apply_view);
    view.action = [&view] { blend_calls.heading = view.calls.back().args[0], blend_calls.pitch = view.calls.back().args[1]; };
    Fake& projection = m.fake(Rid::cam_set_projection);
    projection.action = [&projection] { blend_calls.view = projection.calls.back().args[0]; };
}

// The blend's frame as it stands at its z blend: the record addresses at
// [BP-2] and [BP-4], the fraction at [BP-12], x and y at [BP-10] and [BP-8].
struct BlendFrame {
    uint16_t a, b, t, x, y;
};
BlendFrame blend_frame;

void enter_blend_tail() {
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 12);
    const std::pair<int, uint16_t> words[] = {{-2, blend_frame.a}, {-4, blend_frame.b}, {-12, blend_frame.t},
                                              {-10, blend_frame.x}, {-8, blend_frame.y}, {-6, 0xEEEE}};
    for (auto [at, v] : words) cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP + at), v);
    Cga::fn[size_t(Rid::cam_blend_slots_tail)]();
}

TEST(CgaCameras, TheBlendsInnerEntryFinishesTheBlendInTheFrameItFinds) {
    struct Case {
        uint16_t a, b, steps, step;
    };
    const Case cases[] = {{2, 5, 4, 1}, {0, 8, 2, 1}, {3, 3, 7, 7}, {6, 1, 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint16_t> slots;
        for (int i = 0; i < 9 * 13; i++) slots.push_back(uint16_t(i * 1237 - 30000));
        auto put_slots = [&](M& m) {
            for (size_t i = 0; i < slots.size(); i++) m.set_ds_word(uint16_t(d::camera_slots + 2 * i), slots[i]);
            m.set_ds_dword(d::cam_blend_tail_dword, 0x5A5A1234u);
        };
        const uint16_t a = uint16_t(d::camera_slots + 26 * c.a), b = uint16_t(d::camera_slots + 26 * c.b);
        M whole;
        put_slots(whole);
        watch_blend(whole);
        ASSERT_TRUE(whole.call(Rid::cam_blend_slots, {c.a, c.b, c.steps, c.step}).returned);
        const BlendCalls want = blend_calls;
        ASSERT_TRUE(whole.call(Rid::m3d_div_q14, {c.step, c.steps}).returned);
        blend_frame = {a, b, cpu_regs.AX, want.eye[0], want.eye[1]};

        M tail;
        put_slots(tail);
        watch_blend(tail);
        blend_calls = {};
        const CallResult r = tail.run(enter_blend_tail, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned) << c.a << "," << c.b;
        EXPECT_EQ(blend_calls.eye, want.eye) << "z blended, x and y as found";
        EXPECT_EQ(blend_calls.heading, want.heading);
        EXPECT_EQ(blend_calls.pitch, want.pitch);
        EXPECT_EQ(blend_calls.view, want.view);
        EXPECT_EQ(blend_calls.es, 0x5A5A) << "ES from the dword's high word";
    }
}

}  // namespace JABWELL_TEST_ID
