// The screen-buffer, object, Rect and redraw routines charge their way out:
// after the last call a routine makes, the removal of that call's arguments,
// the registers popped and the far return; without a call, the epilogue
// after the last store.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

// Both suites below run once for each of the four program types. Their tables hold one expected
// count per row with no branch on the program, so a count has to be true for all four; only the
// addresses and routine ids come from P.
JABWELL_PROGRAMS(SurfExits, Vga, Tandy, Ega, Cga);

// RECT is a data segment offset. A Rect takes four words there, so RECT + 8 is a second one
// directly behind it, used by the two-Rect routines in the second test. HEADER_OFF is paired with
// segment 6300h as a far pointer.
constexpr uint16_t RECT = 0x2000, HEADER_OFF = 0x0010;  // the test's own places

// One row of the first test. The fakes must include the last routine called on the way taken: if
// that one ran for real, its own cycles would be counted into the stretch.
template <class P>
struct Tail {
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    const char* what;
    std::vector<Rid> fakes;              // faked callees; the cycles are read at each call
    std::function<void(M&)> set_up;
    std::function<CallResult(M&)> run;
    // Counted at one cycle an instruction, from the entry of the last faked callee to the return
    // of the routine under test.
    uint64_t after_last_call;
};

TYPED_TEST(SurfExits, EachRoutineChargesTheStretchAfterItsLastCall) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using R = typename P::Rid;
    auto back_buffer = [](M& m) {
        m.set_ds_word(P::ds::alt_buffer_mode, 0);
        // A far pointer, offset word first: 0100h and 6000h make 6000:0100. The pokes on the next
        // line fill the two words at that place, so the two lines have to change together.
        m.set_ds_word(P::ds::current_offscreen_buffer, 0x0100), m.set_ds_word(P::ds::current_offscreen_buffer + 2, 0x6000);
        m.poke_word(0x6000, 0x0100, 0), m.poke_word(0x6000, 0x0102, 0x6100);
        m.set_ds_word(RECT + 4, 40), m.set_ds_word(RECT + 6, 30);
    };
    // The same routines as with back_buffer take another way under this mode: the rect copy goes
    // through the page callees and ends in 3 instructions instead of 4.
    auto paged = [](M& m) { m.set_ds_word(P::ds::alt_buffer_mode, 1); };
    // With the view surface present, surf_restore_rect draws from it through gfx_draw_bitmap; the
    // row that clears this word gets gfx_clear_clip_window instead.
    auto view_surface = [](M& m) {
        m.set_ds_word(P::ds::view_surface_present, 1);
        m.set_ds_word(P::ds::view_buffer, 0x0200), m.set_ds_word(P::ds::view_buffer + 2, 0x6000);
        m.poke_word(0x6000, 0x0200, 0), m.poke_word(0x6000, 0x0202, 0x6200);
    };
    auto objects = [](M& m, uint16_t count) {
        m.set_ds_word(P::ds::objects_active, 1), m.set_ds_word(P::ds::object_count, count);
        m.set_ds_word(P::ds::cur_object_rects, P::ds::object_rects_0a);
        m.set_ds_word(P::ds::cur_object_flags, P::ds::object_flags_0a);
        // Object 0 needs its flag set. The collection passes over an object whose flag is clear
        // without a call, and the row would then stop at the check that a faked call was made.
        m.set_ds_word(P::ds::object_flags_0a, 1);
        m.set_ds_word(P::ds::full_redraw, 0), m.set_ds_word(P::ds::full_redraw + 2, 0);
        m.set_ds_word(P::ds::buffer_parity, 0);
    };
    auto none = [](M&) {};
    // A routine with two ways out has a row for each. The box shows why: with a size it ends in
    // ADD SP, MOV SP,BP and the four of the way out, 6; with size 0 a jump comes between, 7. The
    // order of the fakes in a row does not matter.
    const Tail<P> cases[] = {
        {"rect copy", {R::surf_clip_to_rect, R::gfx_draw_bitmap}, back_buffer,
         [](M& m) { return m.call(R::surf_copy_back_buffer_rect, {RECT}); }, 4},
        {"paged rect copy", {R::gfx_page_query, R::gfx_page_copy_rect}, paged,
         [](M& m) { return m.call(R::surf_copy_back_buffer_rect, {RECT}); }, 3},
        {"area copy", {R::gfx_set_clip_window, R::gfx_draw_bitmap}, back_buffer,
         [](M& m) { return m.call(R::surf_copy_back_buffer_area, {0, 40, 0, 30}); }, 4},
        {"view fill", {R::gfx_fill_rect}, none,
         [](M& m) { return m.call(R::surf_fill_view_rect, {0, 0, 9, 9, 5}); }, 3},
        {"back buffer made", {R::surf_create_buffer}, [](M& m) { m.set_ds_word(P::ds::alt_buffer_mode, 0); },
         [](M& m) { return m.call(R::surf_create_back_buffer); }, 4},
        {"back buffer selected", {R::surf_select_context}, back_buffer,
         [](M& m) { return m.call(R::surf_select_back_buffer); }, 2},
        {"module's buffer selected", {R::mod_select_backbuffer}, paged,
         [](M& m) { return m.call(R::surf_select_back_buffer); }, 2},
        {"frame flipped", {R::surf_select_screen, R::mod_show_backbuffer},
         [](M& m) { m.set_ds_word(P::ds::flip_present, 1); },
         [](M& m) { return m.call(R::surf_present_frame); }, 5},
        {"frame copied", {R::surf_select_screen, R::surf_copy_back_buffer_rect},
         [](M& m) { m.set_ds_word(P::ds::flip_present, 0); },
         [](M& m) { return m.call(R::surf_present_frame); }, 2},
        {"back buffer freed", {R::surf_release_buffer},
         [&](M& m) { back_buffer(m), m.set_ds_word(P::ds::view_surface_present, 0); },
         [](M& m) { return m.call(R::surf_free_back_buffer); }, 5},
        {"rect restored", {R::surf_clip_to_rect, R::gfx_draw_bitmap}, view_surface,
         [](M& m) { return m.call(R::surf_restore_rect, {RECT, 3}); }, 4},
        {"rect filled", {R::surf_clip_to_rect, R::gfx_clear_clip_window},
         [](M& m) { m.set_ds_word(P::ds::view_surface_present, 0); },
         [](M& m) { return m.call(R::surf_restore_rect, {RECT, 3}); }, 3},
        {"bitmap area", {R::surf_restore_rect}, none,
         [](M& m) { return m.call(R::surf_restore_bitmap_area, {Far{HEADER_OFF, 0x6300}}); }, 4},
        {"view moved", {R::surf_update_view_rect, R::geo_set_projection_origin, R::surf_set_redraw_flags}, none,
         [](M& m) { return m.call(R::surf_set_view_position, {10, 20}); }, 2},
        {"view sized", {R::m3d_div_q14, R::geo_fixmul, R::surf_update_view_rect, R::surf_set_redraw_flags}, none,
         [](M& m) { return m.call(R::surf_set_view_size, {100, 50}); }, 2},
        {"view surface made", {R::surf_create_buffer, R::surf_set_redraw_flags},
         [](M& m) { m.set_ds_word(P::ds::view_surface_present, 0); },
         [](M& m) { return m.call(R::surf_create_view_buffer); }, 2},
        {"objects on", {R::surf_set_redraw_flags, R::surf_swap_object_rects}, none,
         [](M& m) { return m.call(R::surf_init_objects, {1}); }, 4},
        {"point list", {R::surf_dirty_add_rect}, [&](M& m) { objects(m, 1); },
         [](M& m) { return m.call(R::surf_dirty_add_points, {0, 1, RECT}); }, 5},
        {"box", {R::surf_dirty_add_rect}, none,
         [](M& m) { return m.call(R::surf_dirty_add_box, {0, 50, 50, 4}); }, 6},
        {"box of no size", {R::surf_dirty_add_point}, none,
         [](M& m) { return m.call(R::surf_dirty_add_box, {0, 50, 50, 0}); }, 7},
        {"dirty Rects collected", {R::surf_update_list_add}, [&](M& m) { objects(m, 1); },
         [](M& m) { return m.call(R::surf_collect_dirty_rects, {P::ds::object_rects_0a, P::ds::object_flags_0a}); },
         1 + 1 + 2 + 4},  // ADD SP,2; the index's step; the last test; the epilogue
        {"backgrounds restored", {R::surf_select_back_buffer, R::surf_clip_to_rect, R::gfx_clear_clip_window},
         [](M& m) {
             m.set_ds_word(P::ds::full_redraw, 1), m.set_ds_word(P::ds::buffer_parity, 0);
             // Without a view surface the background is cleared, not drawn, which matches the
             // callee faked in this row.
             m.set_ds_word(P::ds::view_surface_present, 0);
         },
         [](M& m) { return m.call(R::surf_restore_object_backgrounds, {3}); }, 5},
        {"objects redrawn", {R::surf_select_screen, R::surf_align_rect_list, R::surf_copy_back_buffer_rect,
                             R::surf_swap_object_rects},
         [](M& m) {
             m.set_ds_word(P::ds::flip_present, 0), m.set_ds_word(P::ds::object_count, 0);
         },
         [](M& m) { return m.call(R::surf_redraw_objects); }, 5},
        {"Rect outside the view", {R::surf_rects_overlap}, none,
         [](M& m) { return m.call(R::surf_update_list_add, {RECT}); }, 3 + 5},  // ADD SP,4; OR AX,AX and its jump
        {"Rect list aligned", {R::surf_align_rect}, [&](M& m) { objects(m, 1); },
         [](M& m) { return m.call(R::surf_align_rect_list, {P::ds::object_rects_0a, P::ds::object_flags_0a}); }, 8},
    };
    for (const Tail<P>& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        // Zero stands for no call seen.
        uint64_t last = 0;
        for (const R id : c.fakes) {
            Fake& f = m.fake(id);
            // The id is captured by value because the loop variable is gone when the routine runs;
            // last is captured by reference so that all fakes of the row share it.
            f.action = [&last, id] {
                // Overwritten at each faked call, so after the run it holds the count at the last
                // one.
                last = cpu_cycles;
                // The new buffer comes back as a far pointer in DX:AX, here 6000:0300.
                if (id == R::surf_create_buffer) cpu_regs.AX = 0x0300, cpu_regs.DX = 0x6000;
                // Zero means no overlap, which sends surf_update_list_add out early, straight
                // after its test of AX.
                if (id == R::surf_rects_overlap) cpu_regs.AX = 0;
            };
        }
        // The words behind the pointer that the faked surf_create_buffer returns. They must be in
        // place before the run.
        m.poke_word(0x6000, 0x0300, 0), m.poke_word(0x6000, 0x0302, 0x6400);
        c.set_up(m);
        const CallResult r = c.run(m);
        ASSERT_TRUE(r.returned);
        // Without this check a row whose fakes are never reached would compare the whole cycle
        // count with the short stretch, a confusing failure.
        ASSERT_NE(last, 0u) << "no faked call was made";
        EXPECT_EQ(cpu_cycles - last, c.after_last_call);
    }
}

// Routines that end without a call: the whole charge of a short way.
TYPED_TEST(SurfExits, TheRoutinesWithoutACallChargeTheirEpilogue) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using R = typename P::Rid;
    // No fakes and no stamp here: the count covers the whole call, from entry to return.
    struct Case {
        const char* what;
        std::function<void(M&)> set_up;
        std::function<CallResult(M&)> run;
        uint64_t instructions;
    };
    // The sums follow the way through the routine. Swapping no objects is 18 of set-up, 2 for the
    // count test that ends the loop at once and 4 of way out, 24. A Rect tested against itself
    // passes all four edge tests at 3 each: 6 + 12 + 5, 23.
    const Case cases[] = {
        {"union", [](M&) {}, [](M& m) { return m.call(R::surf_rect_union, {RECT, RECT + 8, RECT}); }, 7 + 4 * 4 + 4},
        {"grow while tracking is off", [](M& m) { m.set_ds_word(P::ds::objects_active, 0); },
         [](M& m) { return m.call(R::surf_dirty_add_rect, {0, 1, 2, 3, 4}); }, 6 + 4},
        {"swap of no objects", [](M& m) { m.set_ds_word(P::ds::object_count, 0); },
         [](M& m) { return m.call(R::surf_swap_object_rects); }, 18 + 2 + 4},
        {"marks of no objects", [](M& m) { m.set_ds_word(P::ds::object_count, 0); },
         [](M& m) { return m.call(R::surf_mark_objects_for_redraw); }, 10 + 2 + 4},
        {"tracking off", [](M&) {}, [](M& m) { return m.call(R::surf_init_objects, {0}); }, 6 + 1 + 4},
        {"contains", [](M&) {}, [](M& m) { return m.call(R::surf_rect_contains, {RECT, RECT}); }, 6 + 4 * 3 + 5},
        {"no overlap", [](M& m) { m.set_ds_word(RECT + 4, 0), m.set_ds_word(RECT + 12, 5); },
         [](M& m) { return m.call(R::surf_rects_overlap, {RECT, RECT + 8}); }, 6 + 3 + 5},
        {"last entry removed",
         [](M& m) {
             // The end lies one entry of 8 bytes past the start, in step with the count of 1, so
             // the entry removed is the last and none follows it.
             m.set_ds_word(P::ds::update_list_end, uint16_t(P::ds::update_list + 8));
             m.set_ds_word(P::ds::update_count, 1);
         },
         [](M& m) { return m.call(R::surf_update_list_remove, {P::ds::update_list}); }, 6 + 4 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        c.set_up(m);
        // Read after set_up, so only the call itself is measured. The counter is not assumed to
        // start at zero.
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(c.run(m).returned);
        EXPECT_EQ(cpu_cycles - start, c.instructions);
    }
}

}  // namespace JABWELL_TEST_ID
