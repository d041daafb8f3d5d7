// The CGA program's own cases of its camera switch: the pre-fight camera
// keeps the camera and mode it replaced unless what it kept is camera 11
// itself. The camera blend's inner entry, on the frame the blend leaves,
// blends z and goes on as the blend does, charging what the blend charges.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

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

// The blend's callees from its z on as one log (the lerps with their
// arguments, the eye's three words, the angles, the view angle, the ES seen
// at the eye's placing), and the blend's frame as the eye's placing finds it.
struct BlendWatch {
    std::vector<std::string> log;
    std::array<uint16_t, 6> frame{};  // [BP-12] up to [BP-2]
};
BlendWatch blend_watch;

std::string words(std::initializer_list<uint16_t> ws) {
    std::string s;
    char buf[8];
    for (uint16_t w : ws) std::snprintf(buf, sizeof buf, "%04X ", unsigned(w)), s += buf;
    return s;
}

void watch_blend(M& m) {
    Fake& lerp = m.fake(Rid::m3d_lerp_q14);
    lerp.action = [&lerp] {
        const auto& a = lerp.calls.back().args;
        blend_watch.log.push_back("lerp " + words({a[0], a[1], a[2]}));
        cpu_regs.AX = uint16_t(a[0] * 3 + a[1]);
    };
    Fake& eye = m.fake(Rid::cam_setup_slot);
    eye.action = [&eye, &m] {
        const Fake::Call& c = eye.calls.back();
        const uint16_t at = c.args[0];
        blend_watch.log.push_back("eye " + words({m.ds_word(at), m.ds_word(uint16_t(at + 2)), m.ds_word(uint16_t(at + 4)),
                                                  c.regs.ES, uint16_t(c.regs.BP - at)}));
        for (int i = 0; i < 6; i++) blend_watch.frame[size_t(i)] = m.word(c.regs.SS, uint16_t(c.regs.BP - 12 + 2 * i));
    };
    Fake& view = m.fake(Rid::cam_apply_view);
    view.action = [&view] { blend_watch.log.push_back("view " + words({view.calls.back().args[0], view.calls.back().args[1]})); };
    Fake& projection = m.fake(Rid::cam_set_projection);
    projection.action = [&projection] { blend_watch.log.push_back("projection " + words({projection.calls.back().args[0]})); };
}

// The frame the inner entry is entered on: the blend's as it stood at the
// eye's placing, z spoilt.
std::array<uint16_t, 6> tail_frame;
uint16_t tail_bp;

void enter_blend_tail() {
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    tail_bp = cpu_regs.BP;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 12);
    for (int i = 0; i < 6; i++) cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 12 + 2 * i), tail_frame[size_t(i)]);
    cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 6), 0xEEEE);
    Cga::fn[size_t(Rid::cam_blend_slots_tail)]();
}

// On the frame the blend leaves, the inner entry makes the blend's calls
// from its z blend on: z, the eye, the pitch, the heading, the view angle;
// ES from the dword's high word.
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
        M whole;
        put_slots(whole);
        watch_blend(whole);
        blend_watch = {};
        std::vector<uint64_t> whole_charges;
        {
            EntryCharge charge;
            ASSERT_TRUE(whole.call(Rid::cam_blend_slots, {c.a, c.b, c.steps, c.step}).returned);
            whole_charges = charge.charges();
        }
        ASSERT_EQ(blend_watch.log.size(), 9u);
        const std::vector<std::string> want(blend_watch.log.begin() + 2, blend_watch.log.end());
        tail_frame = blend_watch.frame;
        EXPECT_EQ(tail_frame[5], uint16_t(d::camera_slots + 26 * c.a)) << "[BP-2]";
        EXPECT_EQ(tail_frame[4], uint16_t(d::camera_slots + 26 * c.b)) << "[BP-4]";

        M tail;
        put_slots(tail);
        watch_blend(tail);
        blend_watch = {};
        EntryCharge charge;
        const CallResult r = tail.run(enter_blend_tail, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned) << c.a << "," << c.b;
        // Its two instructions (LES AX and CLC, where the blend's ADD SP,6
        // ends the y blend) and from there on each stretch as the blend
        // charges it, its epilogue last.
        const std::vector<uint64_t> tail_charges = charge.charges();
        ASSERT_GT(whole_charges.size(), tail_charges.size());
        ASSERT_FALSE(tail_charges.empty());
        EXPECT_EQ(tail_charges.front(), 2u);
        EXPECT_EQ(tail_charges.back(), 3u);
        const std::vector<uint64_t> want_charges(whole_charges.end() - std::ptrdiff_t(tail_charges.size()),
                                                 whole_charges.end());
        EXPECT_EQ(tail_charges, want_charges) << c.a << "," << c.b;
        ASSERT_EQ(blend_watch.log.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            std::string w = want[i];
            if (w.rfind("eye ", 0) == 0) w.replace(w.size() - 10, 4, "5A5A");  // ES as the entry loads it
            EXPECT_EQ(blend_watch.log[i], w) << c.a << "," << c.b << " call " << i;
        }
    }
}

// The inner entry reads the record addresses and the fraction back from the
// frame at each blend, as the blend does: words the eye's placing changes in
// the frame are the ones the later blends take.
TEST(CgaCameras, TheBlendsInnerEntryReadsTheFrameAtEachBlend) {
    M m;
    for (int i = 0; i < 9 * 13; i++) m.set_ds_word(uint16_t(d::camera_slots + 2 * i), uint16_t(i));
    Fake& lerp = m.fake(Rid::m3d_lerp_q14);
    Fake& eye = m.fake(Rid::cam_setup_slot);
    eye.action = [&eye] {
        const uint16_t bp = eye.calls.back().regs.BP;
        cpu_write_word(cpu_regs.SS, uint16_t(bp - 2), uint16_t(d::camera_slots + 26 * 7));
        cpu_write_word(cpu_regs.SS, uint16_t(bp - 4), uint16_t(d::camera_slots + 26 * 8));
        cpu_write_word(cpu_regs.SS, uint16_t(bp - 12), 0x1111);
    };
    m.fake(Rid::cam_apply_view);
    m.fake(Rid::cam_set_projection);
    tail_frame = {0x2000, 0, 0, 0, uint16_t(d::camera_slots + 26 * 2), uint16_t(d::camera_slots + 26 * 1)};
    ASSERT_TRUE(m.run(enter_blend_tail, RoutineKind::FAR, {}).returned);
    ASSERT_EQ(lerp.count(), 4u);
    EXPECT_EQ(lerp.arg(0, 0), 13 * 1 + 2);  // z from the records the frame held
    EXPECT_EQ(lerp.arg(0, 1), 13 * 2 + 2);
    EXPECT_EQ(lerp.arg(0, 2), 0x2000);
    for (size_t k = 1; k < 4; k++) {
        const uint16_t w = k == 1 ? 4 : k == 2 ? 3 : 5;  // pitch, heading, view angle
        EXPECT_EQ(lerp.arg(k, 0), 13 * 7 + w) << k;
        EXPECT_EQ(lerp.arg(k, 1), 13 * 8 + w) << k;
        EXPECT_EQ(lerp.arg(k, 2), 0x1111) << k;
    }
}

// Each blend of the inner entry reads its words as it pushes them: the
// fraction, the second record's address and its word, the first record's
// address and its word. T the fraction, B and A the records' addresses in
// the frame, b and a their words.
TEST(CgaCameras, TheBlendsInnerEntryReadsEachBlendsWordsAsItPushesThem) {
    M m;
    m.fake(Rid::m3d_lerp_q14);
    m.fake(Rid::cam_setup_slot);
    m.fake(Rid::cam_apply_view);
    m.fake(Rid::cam_set_projection);
    tail_frame = {0x2000, 0, 0, 0, uint16_t(d::camera_slots + 26 * 2), uint16_t(d::camera_slots + 26 * 1)};
    const uint32_t ds = uint32_t(Cga::dgroup) * 16, ra = ds + d::camera_slots + 26, rb = ra + 26;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.run(enter_blend_tail, RoutineKind::FAR, {}).returned);
        const uint32_t frame = uint32_t(cpu_regs.SS) * 16 + tail_bp;
        for (const ReadSeen& r : log.all()) {
            if (r.linear == frame - 12) got += 'T';
            if (r.linear == frame - 4) got += 'B';
            if (r.linear == frame - 2) got += 'A';
            if (r.linear >= ra && r.linear < ra + 26) got += 'a';
            if (r.linear >= rb && r.linear < rb + 26) got += 'b';
        }
    }
    EXPECT_EQ(got, "TBbAaTBbAaTBbAaTBbAa");
}

}  // namespace JABWELL_TEST_ID
