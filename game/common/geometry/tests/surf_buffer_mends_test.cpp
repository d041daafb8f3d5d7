// Without a back buffer (its pointer 0:0) nothing is copied from it; the
// select passes on whatever the pointer holds after the create. Fills and
// restores stop at the edges of the buffer they draw into.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfBufferMends, Vga, Tandy, Ega, Cga);

TYPED_TEST(SurfBufferMends, NoCopyIsDrawnFromA00BackBufferButItIsSelected) {
    using P = TypeParam;
    for (uint16_t seg : {uint16_t(0), uint16_t(0x5000)}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::alt_buffer_mode, 0);
        m.set_ds_word(P::ds::current_offscreen_buffer, 0);
        m.set_ds_word(uint16_t(P::ds::current_offscreen_buffer + 2), seg);
        Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
        m.fake(P::Rid::surf_clip_to_rect);
        m.fake(P::Rid::surf_create_back_buffer);  // no block to be had
        Fake& select = m.fake(P::Rid::surf_select_context);
        ASSERT_TRUE(m.call(P::Rid::surf_copy_back_buffer_rect, {uint16_t(0x0600)}).returned);
        ASSERT_TRUE(m.call(P::Rid::surf_select_back_buffer).returned);
        EXPECT_EQ(draw.count(), seg ? 1u : 0u);
        // The select does not look at the pointer again after the create.
        ASSERT_EQ(select.count(), 1u) << seg;
        EXPECT_EQ(select.arg(0, 0), 0u);
        EXPECT_EQ(select.arg(0, 1), seg);
    }
}

using Window = std::array<int16_t, 4>;  // x0, y0, x1, y1 (exclusive)

constexpr uint16_t BUFFER = 0x5000;  // the test's own 40 x 30 buffer
constexpr int16_t WIDTH = 40, HEIGHT = 30;
constexpr uint16_t RECT = 0x0600;    // the test's own place

// The current context draws into BUFFER (or onto the screen); the screen's
// context names A000h (a program with display pages takes the whole video
// segment as the screen).
template <class P>
void select_surface(GameMachine<P>& m, bool screen) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
    if constexpr (requires { P::cs::ctx_default; })
        m.poke_word(cs, uint16_t(P::cs::ctx_default + draw_ctx::target_segment), 0xA000);
    m.poke_word(cs, uint16_t(P::cs::ctx_current + draw_ctx::bitmap_offset), 0);
    m.poke_word(cs, uint16_t(P::cs::ctx_current + draw_ctx::target_segment), screen ? 0xA000 : BUFFER);
    m.poke_word(BUFFER, 0, uint16_t(WIDTH >> P::surf_width_shift)), m.poke_word(BUFFER, 2, uint16_t(HEIGHT));
}

// The clip window of the current context in pixels.
template <class P>
Window clip_window(const GameMachine<P>& m) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
    auto cell = [&](uint16_t f) { return int16_t(m.word(cs, uint16_t(P::cs::ctx_current + f))); };
    return {cell(P::surf_clip_pixel_x), cell(draw_ctx::clip_y_min), cell(uint16_t(P::surf_clip_pixel_x + 2)),
            cell(draw_ctx::clip_y_max)};
}

template <class P>
void put_rect(GameMachine<P>& m, uint16_t at, const Window& r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}

TYPED_TEST(SurfBufferMends, FillsAndRestoresStopAtTheBuffersEdges) {
    using P = TypeParam;
    struct Case {
        bool screen;
        Window rect, want;
    };
    const Case cases[] = {
        {false, {2, 3, 20, 25}, {2, 3, 20, 25}},          // inside: as given
        {false, {0, 0, WIDTH, HEIGHT}, {0, 0, WIDTH, HEIGHT}},
        {false, {30, 20, 60, 50}, {30, 20, WIDTH, HEIGHT}},
        {false, {-5, -4, 10, 8}, {0, 0, 10, 8}},
        {false, {50, 2, 70, 9}, {50, 2, WIDTH, 9}},      // wholly right of it: an empty window
        {true, {30, 20, 400, 300}, {30, 20, 400, 300}},   // the screen's window is left as given
    };
    enum Way { Fill, RestoreByFill, RestoreByDraw };
    for (const Case& c : cases) {
        for (Way way : {Fill, RestoreByFill, RestoreByDraw}) {
            GameMachine<P> m;
            select_surface(m, c.screen);
            put_rect(m, RECT, c.rect);
            m.set_ds_word(P::ds::view_surface_present, way == RestoreByDraw ? 1 : 0);
            m.set_ds_word(P::ds::view_buffer, 0x0200), m.set_ds_word(uint16_t(P::ds::view_buffer + 2), 0x6000);
            m.poke_word(0x6000, 0x0202, 0x6200);
            std::vector<Window> seen;
            Fake& clear = m.fake(P::Rid::gfx_clear_clip_window);
            clear.action = [&] { seen.push_back(clip_window(m)); };
            Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
            draw.action = [&] { seen.push_back(clip_window(m)); };
            const auto id = way == Fill ? P::Rid::surf_fill_rect_area : P::Rid::surf_restore_rect;
            ASSERT_TRUE(m.call(id, {RECT, uint16_t(9)}).returned);
            EXPECT_EQ(seen, std::vector<Window>{c.want}) << way << " " << c.rect[0] << "," << c.rect[1];
        }
    }
}

TYPED_TEST(SurfBufferMends, AFillOfTheViewStopsAtTheBuffersEdges) {
    using P = TypeParam;
    struct Case {
        bool screen;
        int16_t x0, y0, x1, y1;
        std::array<uint16_t, 4> want;  // x, y, width, height
    };
    const Case cases[] = {
        {false, 1, 2, 10, 12, {1, 2, 10, 11}},  // inside: as given
        {false, 0, 0, 39, 29, {0, 0, 40, 30}},
        {false, 30, 20, 59, 49, {30, 20, 10, 10}},
        {false, -5, -6, 9, 9, {0, 0, 10, 10}},
        {true, 300, 190, 400, 260, {300, 190, 101, 71}},  // on the screen only the view's caps hold
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        select_surface(m, c.screen);
        m.set_ds_word(P::ds::view_right, 320), m.set_ds_word(P::ds::view_bottom, 200);
        Fake& fill = m.fake(P::Rid::gfx_fill_rect);
        ASSERT_TRUE(m.call(P::Rid::surf_fill_view_rect, {c.x0, c.y0, c.x1, c.y1, uint16_t(7)}).returned);
        ASSERT_EQ(fill.count(), 1u);
        EXPECT_EQ((std::array<uint16_t, 4>{fill.arg(0, 0), fill.arg(0, 1), fill.arg(0, 2), fill.arg(0, 3)}), c.want)
            << c.x0 << "," << c.y0;
        EXPECT_EQ(fill.arg(0, 4), 7u);
    }
}

// The whole view restored into a buffer smaller than the view stops at the
// buffer's edges, whether drawn from the view surface or filled.
TYPED_TEST(SurfBufferMends, AWholeViewRestoreStopsAtTheBuffersEdges) {
    using P = TypeParam;
    for (uint16_t present : {0, 1}) {
        GameMachine<P> m;
        select_surface(m, false);
        m.fake(P::Rid::surf_select_back_buffer);  // the buffer above stays current
        put_rect(m, P::ds::view_rect, {0, 0, 320, 200});
        m.set_ds_word(P::ds::buffer_parity, 0);
        m.set_ds_word(P::ds::full_redraw, 1);
        m.set_ds_word(P::ds::view_surface_present, present);
        m.set_ds_word(P::ds::view_buffer, 0x0200), m.set_ds_word(uint16_t(P::ds::view_buffer + 2), 0x6000);
        std::vector<Window> seen;
        Fake& clear = m.fake(P::Rid::gfx_clear_clip_window);
        clear.action = [&] { seen.push_back(clip_window(m)); };
        Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
        draw.action = [&] { seen.push_back(clip_window(m)); };
        ASSERT_TRUE(m.call(P::Rid::surf_restore_object_backgrounds, {uint16_t(5)}).returned);
        EXPECT_EQ(seen, (std::vector<Window>{{0, 0, WIDTH, HEIGHT}})) << present;
    }
}

// The area copy pushes its four words from the frame, the last first, for
// the clip window; the paged way reads them again after that call as its
// pushes take them (y1 - y0, x1 - x0, y0, x0); the copy from the buffer
// reads them no more. Letters: a b c d for x0, x1, y0, y1 ([BP+6] up).
TYPED_TEST(SurfBufferMends, TheAreaCopyReadsItsWordsWhereEachWayPushesThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (bool in_pages : {false, true}) {
        SCOPED_TRACE(in_pages ? "paged" : "from the buffer");
        GameMachine<P> m;
        m.set_ds_word(P::ds::alt_buffer_mode, in_pages ? 1 : 0);
        for (Rid id : {Rid::gfx_set_clip_window, Rid::gfx_page_query, Rid::gfx_page_copy_rect, Rid::gfx_draw_bitmap})
            m.fake(id);
        const uint32_t x0 = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 8));  // the first of four words
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::surf_copy_back_buffer_area, {10, 50, 20, 35}).returned);
        std::string letters;
        for (const ReadSeen& r : log.all())
            if (r.linear >= x0 && r.linear < x0 + 8 && (r.linear - x0) % 2 == 0) letters += char('a' + (r.linear - x0) / 2);
        EXPECT_EQ(letters, in_pages ? "dcba" "dcbaca" : "dcba");
    }
}

// The back buffer's and the view surface's far pointers are pushed from
// memory for the select and the releases, segment word first (after the
// tests that read them offset first). Letters: o and s the pointer's
// offset and segment words, up to the call.
TYPED_TEST(SurfBufferMends, TheBuffersArePushedSegmentFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid id, callee;
        uint16_t pointer;
        const char* letters;
    } cases[] = {
        {Rid::surf_select_back_buffer, Rid::surf_select_context, P::ds::current_offscreen_buffer, "osso"},
        {Rid::surf_free_back_buffer, Rid::surf_release_buffer, P::ds::current_offscreen_buffer, "osso"},
        {Rid::surf_free_view_buffer, Rid::surf_release_buffer, P::ds::view_buffer, "so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        GameMachine<P> m;
        m.set_ds_dword(P::ds::current_offscreen_buffer, 0x60000100u);
        m.set_ds_dword(P::ds::view_buffer, 0x61000200u);
        m.set_ds_word(P::ds::view_surface_present, c.id == Rid::surf_free_view_buffer ? 1 : 0);
        ReadLog log;
        std::vector<ReadSeen> before;
        m.fake(c.callee).action = [&] {
            if (before.empty()) before = log.all();
        };
        ASSERT_TRUE(m.call(c.id).returned);
        std::string letters;
        const uint32_t off = cpu_linear(P::dgroup, c.pointer);
        for (const ReadSeen& r : before)
            if (r.linear == off || r.linear == off + 2) letters += r.linear == off ? 'o' : 's';
        EXPECT_EQ(letters, c.letters);
    }
}

// The bitmap's restore reads its header's x and y for the Rect's near
// corner, then x again with the width for the right edge, the shift after
// them, and the height added to the y it kept. Letters: W H X Y the
// header's width, height, x, y; S the shift.
TYPED_TEST(SurfBufferMends, TheBitmapsRestoreReadsXAgainForItsRightEdge) {
    using P = TypeParam;
    constexpr uint16_t SEG = 0x5000, OFF = 0x0010;  // the test's own bitmap
    GameMachine<P> m;
    m.fake(P::Rid::surf_restore_rect);
    m.set_ds_word(P::ds::align_shift, 1);
    m.poke_word(SEG, OFF, 16), m.poke_word(SEG, OFF + 2, 8), m.poke_word(SEG, OFF + 8, 20), m.poke_word(SEG, OFF + 10, 30);
    const uint32_t bm = cpu_linear(SEG, OFF);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::surf_restore_bitmap_area, {Far{OFF, SEG}}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [at, letter] : {std::pair{bm, 'W'}, {bm + 2, 'H'}, {bm + 8, 'X'}, {bm + 10, 'Y'},
                                         {cpu_linear(P::dgroup, P::ds::align_shift), 'S'}})
            if (r.linear == at) letters += letter;
    EXPECT_EQ(letters, "XYXWSH");
}

// The cut to a buffer's edges is the host's: none of its looks at the
// context or the buffer's header is a read of the program's, on a fill of
// the view and a fill of a Rect.
TYPED_TEST(SurfBufferMends, TheCutsToTheBuffersEdgesReadThroughThePeek) {
    using P = TypeParam;
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
    for (bool view : {true, false}) {
        SCOPED_TRACE(view ? "the view's fill" : "a Rect's fill");
        GameMachine<P> m;
        select_surface(m, false);
        m.set_ds_word(P::ds::view_right, 320), m.set_ds_word(P::ds::view_bottom, 200);
        m.set_ds_word(P::ds::view_surface_present, 0);
        put_rect(m, RECT, {30, 20, 60, 50});
        m.fake(P::Rid::gfx_fill_rect);
        m.fake(P::Rid::gfx_clear_clip_window);
        ReadLog log;
        ASSERT_TRUE((view ? m.call(P::Rid::surf_fill_view_rect, {30, 20, 59, 49, uint16_t(7)})
                          : m.call(P::Rid::surf_fill_rect_area, {RECT, uint16_t(9)}))
                        .returned);
        EXPECT_EQ(log.within(cpu_linear(BUFFER, 0), cpu_linear(BUFFER, 4)).size(), 0u) << "the buffer's header";
        for (uint16_t f : {draw_ctx::target_segment, draw_ctx::bitmap_offset}) {
            const uint32_t at = cpu_linear(cs, uint16_t(P::cs::ctx_current + f));
            EXPECT_EQ(log.within(at, at + 2).size(), 0u) << "the context's word " << f;
        }
    }
}

// The view's fill reads its words as its steps take them: x1 and x0 for
// the width, the right edge, y1 and y0, the bottom edge, then the colour
// and the corner as they are pushed (the width and height in registers).
// Letters: a b c d x0, y0, x1, y1; k the colour; R B the view's right and
// bottom edges.
TYPED_TEST(SurfBufferMends, TheViewsFillReadsItsWordsWhereItsStepsTakeThem) {
    using P = TypeParam;
    GameMachine<P> m;
    select_surface(m, true);
    m.set_ds_word(P::ds::view_right, 320), m.set_ds_word(P::ds::view_bottom, 200);
    m.fake(P::Rid::gfx_fill_rect);
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    const std::pair<uint32_t, char> names[] = {
        {top - 10, 'a'}, {top - 8, 'b'}, {top - 6, 'c'}, {top - 4, 'd'}, {top - 2, 'k'},
        {cpu_linear(P::dgroup, P::ds::view_right), 'R'}, {cpu_linear(P::dgroup, P::ds::view_bottom), 'B'}};
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::surf_fill_view_rect, {30, 20, 59, 49, uint16_t(7)}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [at, k] : names)
            if (r.linear == at) letters += k;
    EXPECT_EQ(letters, "caRdbBkba");
}

// Each edge of the view's move and resize reads its argument again from the
// frame (no register keeps it past the stores), and the move pushes the
// stored position, the resize the stored size. Letters: a b the two
// arguments; X Y the view's position, W H its size in DGROUP.
TYPED_TEST(SurfBufferMends, TheViewsMoveAndResizeReadTheirArgumentsAgainForEachEdge) {
    using P = TypeParam;
    struct Case {
        typename P::Rid routine;
        const char* reads;
    } const cases[] = {
        {P::Rid::surf_set_view_position, "abaWbHYX"},
        {P::Rid::surf_set_view_size, "abXaYbWH"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (typename P::Rid r : {P::Rid::surf_update_view_rect, P::Rid::geo_set_projection_origin, P::Rid::m3d_div_q14,
                           P::Rid::surf_set_redraw_flags})
            m.fake(r);
        const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
        const std::pair<uint32_t, char> names[] = {
            {top - 4, 'a'},
            {top - 2, 'b'},
            {cpu_linear(P::dgroup, P::ds::view_x), 'X'},
            {cpu_linear(P::dgroup, P::ds::view_y), 'Y'},
            {cpu_linear(P::dgroup, P::ds::view_width), 'W'},
            {cpu_linear(P::dgroup, P::ds::view_height), 'H'}};
        ReadLog log;
        ASSERT_TRUE(m.call(c.routine, {40, 20}).returned);
        std::string letters;
        for (const ReadSeen& r : log.all())
            for (const auto& [at, k] : names)
                if (r.linear == at) letters += k;
        EXPECT_EQ(letters, c.reads) << int(c.routine);
    }
}

}  // namespace JABWELL_TEST_ID
