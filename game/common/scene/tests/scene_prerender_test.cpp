// The background pre-render as a switch on the view buffer, through both
// of its entries: the calls of a render and of a drop, each stretch between
// them charged, and the words left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/call_stretches.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ScenePrerender, Vga, Ega, Tandy, Cga);

TYPED_TEST(ScenePrerender, SwitchesTheViewBufferOnlyOnAChange) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<std::string> render = {
        "surf_create_view_buffer()",          "surf_select_context(4000:0010)",
        std::string(P::addr[size_t(Rid::gfx_set_clip_window)].name) + "(0,320,0,150)",  // the program's own row
        "surf_set_view_position(0,0)",
        "m3d_view_reset()",                   "arena_render_background(20)",
        "surf_set_view_position(24,12)",      "m3d_view_reset()"};
    struct Case {
        uint16_t on, present;
        std::vector<std::string> calls;
        uint16_t present_after, mode_after, changed_after;
    };
    const Case cases[] = {
        {1, 1, {}, 1, 0, 0},
        {0, 0, {}, 0, 0, 0},
        {1, 0, render, 1, 1, 1},
        {0, 1, {"surf_free_view_buffer()"}, 0, 0, 1},
        {2, 1, render, 1, 1, 1},  // renders into the buffer it has again
    };
    for (Rid entry : {Rid::scene_prerender_background, Rid::fight_prerender_alias}) {
        for (const Case& c : cases) {
            GameMachine<P> m;
            CallLog log;
            watch(m, log, Rid::surf_create_view_buffer, "", [] { cpu_write_word(P::dgroup, P::ds::view_surface_present, 1); });
            watch(m, log, Rid::surf_free_view_buffer, "", [] { cpu_write_word(P::dgroup, P::ds::view_surface_present, 0); });
            watch(m, log, Rid::surf_select_context, "f");
            watch(m, log, Rid::gfx_set_clip_window, "nnnn");
            watch(m, log, Rid::surf_set_view_position, "nn");
            watch(m, log, Rid::m3d_view_reset, "");
            watch(m, log, Rid::arena_render_background, "n");
            m.set_ds_word(P::ds::view_surface_present, c.present);
            m.set_ds_word(P::ds::view_buffer, 0x0010), m.set_ds_word(P::ds::view_buffer + 2, 0x4000);
            m.set_ds_word(P::ds::view_x, 24), m.set_ds_word(P::ds::view_y, 12);
            m.set_ds_word(P::ds::view_width, 320), m.set_ds_word(P::ds::view_height, 150);
            m.set_ds_word(P::ds::camera_mode, 0), m.set_ds_word(P::ds::view_dirty, 0);
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(entry, {c.on}).returned);
            const std::string why = std::string(P::addr[size_t(entry)].name) + " on " + std::to_string(c.on) +
                                    " present " + std::to_string(c.present);
            // Each stretch charges its pushes, the CALL and the ADD SP after.
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << why;
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << why;
            EXPECT_EQ(log.lines, c.calls) << why;
            EXPECT_EQ(m.ds_word(P::ds::view_surface_present), c.present_after) << why;
            EXPECT_EQ(m.ds_word(P::ds::camera_mode), c.mode_after) << why;
            EXPECT_EQ(m.ds_word(P::ds::view_dirty), c.changed_after) << why;
        }
    }
}

// The pre-render keeps the view position in two local words: the view
// buffer is made from beneath them.
// A render pushes the view buffer's pointer from memory, its segment word
// first, then the clip's height before its width. S and O the pointer's
// segment and offset words, H and W the view's height and width.
TYPED_TEST(ScenePrerender, ARenderReadsThePointerSegmentFirstAndTheHeightBeforeTheWidth) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid entry : {Rid::scene_prerender_background, Rid::fight_prerender_alias}) {
        GameMachine<P> m;
        for (Rid r : {Rid::surf_create_view_buffer, Rid::surf_select_context, Rid::gfx_set_clip_window,
                      Rid::surf_set_view_position, Rid::m3d_view_reset, Rid::arena_render_background})
            m.fake(r);
        m.set_ds_word(P::ds::view_surface_present, 0);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(entry, {uint16_t(1)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ds + P::ds::view_buffer + 2) got += 'S';
                if (r.linear == ds + P::ds::view_buffer) got += 'O';
                if (r.linear == ds + P::ds::view_height) got += 'H';
                if (r.linear == ds + P::ds::view_width) got += 'W';
            }
        }
        EXPECT_EQ(got, "SOHW") << P::addr[size_t(entry)].name;
    }
}

TYPED_TEST(ScenePrerender, ThePrerenderKeepsTwoLocalWords) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    for (auto entry : {P::Rid::scene_prerender_background, P::Rid::fight_prerender_alias}) {
        GameMachine<P> m;
        Fake& make = m.fake(P::Rid::surf_create_view_buffer);
        m.fake(P::Rid::arena_render_background);
        m.set_ds_word(P::ds::view_surface_present, 0);
        ASSERT_TRUE(m.call(entry, {uint16_t(1)}).returned);
        ASSERT_EQ(make.count(), 1u);
        EXPECT_EQ(make.calls[0].regs.SP, uint16_t(BP_AT - 4 - 4));
    }
}

// The two words hold the view position, x above y, kept before the test of
// the buffer's presence: a call that changes nothing leaves them too.
TYPED_TEST(ScenePrerender, TheLocalWordsKeepTheViewPosition) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;
    for (uint16_t on : {0, 1}) {
        GameMachine<P> m;
        m.fake(P::Rid::surf_create_view_buffer);
        m.fake(P::Rid::surf_free_view_buffer);
        m.fake(P::Rid::arena_render_background);
        Fake& place = m.fake(P::Rid::surf_set_view_position);
        m.set_ds_word(P::ds::view_x, 0x1234);
        m.set_ds_word(P::ds::view_y, 0x0567);
        m.set_ds_word(P::ds::view_surface_present, 1);  // on = 1 changes nothing
        ASSERT_TRUE(m.call(P::Rid::scene_prerender_background, {on}).returned);
        EXPECT_EQ(m.ds_word(uint16_t(BP_AT - 2)), 0x1234) << on;
        EXPECT_EQ(m.ds_word(uint16_t(BP_AT - 4)), 0x0567) << on;
        EXPECT_EQ(place.count(), 0u);
    }
}

}  // namespace
