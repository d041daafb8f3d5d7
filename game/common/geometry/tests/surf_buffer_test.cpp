// The back buffer, the view surface and the view's geometry: creation and
// release in order, both modes of the copies, presenting, the redraw flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfBuffer, Vga, Tandy, Ega, Cga);

using Words = std::vector<uint16_t>;
constexpr uint16_t RECT = 0x2000;  // the test's own place


Words args(const Fake& f, size_t call, int n) {
    Words w;
    for (int i = 0; i < n; i++) w.push_back(f.arg(call, i));
    return w;
}
template <class P>
void put_rect(GameMachine<P>& m, uint16_t at, std::array<int16_t, 4> r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}

// surf_create_buffer hands out contexts at 6000:0100, 6000:0200, ... whose
// first words point at headers at 6100:0000, 6200:0000, ...
template <class P>
Fake& creator(GameMachine<P>& m) {
    Fake& f = m.fake(P::Rid::surf_create_buffer);
    f.action = [&m, &f] {
        const uint16_t k = uint16_t(f.count());
        m.poke_word(0x6000, uint16_t(k * 0x100), 0);
        m.poke_word(0x6000, uint16_t(k * 0x100 + 2), uint16_t(0x6000 + k * 0x100));
        cpu_regs.AX = uint16_t(k * 0x100), cpu_regs.DX = 0x6000;
    };
    return f;
}

// The creation's 44 bytes have one way through for each case: the paged
// test and the RETF; the buffer's two words ORed into AX and the second
// test; the three pushed constants, the call, ADD SP,6 and the two stores.
TYPED_TEST(SurfBuffer, TheBackBuffersCreationChargesEachWayThroughItsBytes) {
    using P = TypeParam;
    struct Case {
        const char* what;
        uint16_t paged, off, seg;
        uint64_t instructions;
        uint16_t ax;
        size_t created;
    };
    const Case cases[] = {{"paged", 1, 0, 0, 2 + 1, 0x5A5A, 0},
                          {"held", 0, 0x0100, 0x6000, 2 + 3 + 1, 0x6100, 0},
                          {"held at offset 0", 0, 0, 0x6000, 2 + 3 + 1, 0x6000, 0},
                          {"made", 0, 0, 0, 2 + 3 + 7 + 3 + 1, 0x0100, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& create = creator(m);
        m.set_ds_word(P::ds::alt_buffer_mode, c.paged);
        m.set_ds_word(P::ds::current_offscreen_buffer, c.off), m.set_ds_word(P::ds::current_offscreen_buffer + 2, c.seg);
        cpu_regs.AX = 0x5A5A;
        EntryCharge charge;
        const CallResult r = m.call(P::Rid::surf_create_back_buffer);
        ASSERT_TRUE(r.returned) << c.what;
        uint64_t sum = 0;
        for (uint64_t n : charge.charges()) sum += n;
        EXPECT_EQ(sum, c.instructions) << c.what;
        EXPECT_EQ(r.regs.AX, c.ax) << c.what;
        EXPECT_EQ(create.count(), c.created) << c.what;
    }
}

TYPED_TEST(SurfBuffer, BackBufferIsCreatedOnceAndFreedAfterTheViewSurface) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& create = creator(m);
    Fake& select = m.fake(P::Rid::surf_select_context);
    Fake& release = m.fake(P::Rid::surf_release_buffer);
    ASSERT_TRUE(m.call(P::Rid::surf_select_back_buffer).returned);
    ASSERT_TRUE(m.call(P::Rid::surf_select_back_buffer).returned);
    ASSERT_EQ(create.count(), 1u);
    EXPECT_EQ(args(create, 0, 3), (Words{320, 200, 15}));
    ASSERT_EQ(select.count(), 2u);
    EXPECT_EQ(args(select, 1, 2), (Words{0x0100, 0x6000}));

    m.set_ds_word(P::ds::view_x, 10), m.set_ds_word(P::ds::view_y, 20), m.set_ds_word(P::ds::view_width, 100),
        m.set_ds_word(P::ds::view_height, 50);
    for (int k = 0; k < 2; k++) {  // created, then present: AX = 1 both ways
        cpu_regs.AX = 0x5A5A;
        CallResult r = m.call(P::Rid::surf_create_view_buffer);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 1) << k;
    }
    ASSERT_EQ(create.count(), 2u);
    EXPECT_EQ(args(create, 1, 3), (Words{100, 50, 15}));
    EXPECT_EQ(m.word(0x6200, 8), 10);
    EXPECT_EQ(m.word(0x6200, 10), 20);
    // Moving the view leaves the surface's header where it was.
    m.fake(P::Rid::geo_set_projection_origin);
    ASSERT_TRUE(m.call(P::Rid::surf_set_view_position, {40, 30}).returned);
    EXPECT_EQ(m.word(0x6200, 8), 10);

    m.set_ds_word(P::ds::draw3d_overlay_picture, 1);
    ASSERT_TRUE(m.call(P::Rid::surf_free_back_buffer).returned);
    ASSERT_EQ(release.count(), 2u);
    EXPECT_EQ(args(release, 0, 2), (Words{0x0200, 0x6000})) << "the view surface first";
    EXPECT_EQ(args(release, 1, 2), (Words{0x0100, 0x6000}));
    EXPECT_EQ(m.ds_word(P::ds::current_offscreen_buffer), 0);
    EXPECT_EQ(m.ds_word(P::ds::current_offscreen_buffer + 2), 0);
    EXPECT_EQ(m.ds_word(P::ds::view_surface_present), 0);
    EXPECT_EQ(m.ds_word(P::ds::draw3d_overlay_picture), 0);
    ASSERT_TRUE(m.call(P::Rid::surf_free_back_buffer).returned);
    EXPECT_EQ(release.count(), 2u);

    // A second free of the view surface does nothing, not even the flags.
    m.set_ds_word(P::ds::full_redraw, 0);
    ASSERT_TRUE(m.call(P::Rid::surf_free_view_buffer).returned);
    EXPECT_EQ(m.ds_word(P::ds::full_redraw), 0);
}

TYPED_TEST(SurfBuffer, PagedModeLeavesTheBufferToTheModuleAndCopiesThroughTheVideoEntries) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::alt_buffer_mode, 1);
        Fake& create = creator(m);
        Fake& select_module = m.fake(P::Rid::mod_select_backbuffer);
        Fake& clip = m.fake(P::Rid::gfx_set_clip_window);
        Fake& query = m.fake(P::Rid::gfx_page_query);
        query.action = [] { cpu_regs.AX = 0; };
        Fake& copy = m.fake(P::Rid::gfx_page_copy_rect);
        ASSERT_TRUE(m.call(P::Rid::surf_create_back_buffer).returned);
        ASSERT_TRUE(m.call(P::Rid::surf_select_back_buffer).returned);
        EXPECT_EQ(create.count(), 0u);
        EXPECT_EQ(select_module.count(), 1u);

        put_rect(m, RECT, {10, 20, 50, 35});
        ASSERT_TRUE(m.call(P::Rid::surf_copy_back_buffer_rect, {RECT}).returned);
        EXPECT_EQ(clip.count(), 0u) << "the rect copy leaves the clip window";
        EXPECT_EQ(args(query, 0, 5), (Words{10, 20, 40, 15, 0}));
        EXPECT_EQ(args(copy, 0, 6), (Words{1, 10, 20, 40, 15, 0}));

        query.action = [] { cpu_regs.AX = 8; };
        ASSERT_TRUE(m.call(P::Rid::surf_copy_back_buffer_area, {10, 50, 20, 35}).returned);
        EXPECT_EQ(args(clip, 0, 4), (Words{10, 50, 20, 35}));
        EXPECT_EQ(args(copy, 1, 6), (Words{0, 10, 20, 40, 15, 0}));
        ASSERT_TRUE(m.call(P::Rid::surf_set_flip_present, {1}).returned);
        EXPECT_EQ(m.ds_word(P::ds::flip_present), 1);
    }

    // The card's own entries: game/vga/tests/surf_buffer_test.cpp.
    GameMachine<P> normal;
    normal.set_ds_word(P::ds::flip_present, 0);
    ASSERT_TRUE(normal.call(P::Rid::surf_set_flip_present, {1}).returned);
    EXPECT_EQ(normal.ds_word(P::ds::flip_present), 0);
}

// AX = the flag when it is stored, else 0; the flags are those of OR AX,AX
// on the mode word, whatever the flag; the frame, the test and the store
// charged.
// In the paged mode the rect copy reads the Rect's words as it pushes
// them: 0, y1 - y0, x1 - x0, y0, x0.
TYPED_TEST(SurfBuffer, ThePagedRectCopyReadsTheRectAsItPushes) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::alt_buffer_mode, 1);
    m.fake(P::Rid::gfx_page_query);
    m.fake(P::Rid::gfx_page_copy_rect);
    put_rect(m, RECT, {10, 20, 50, 35});
    const std::vector<uint16_t> all = data_segment_reads(P::dgroup, [&] {
        ASSERT_TRUE(m.call(P::Rid::surf_copy_back_buffer_rect, {RECT}).returned);
    });
    Words seen;
    for (uint16_t off : all)
        if (off >= RECT && off < RECT + 8 && off % 2 == 0) seen.push_back(uint16_t(off - RECT));
    EXPECT_EQ(seen, (Words{6, 2, 4, 0, 2, 0}));
}

TYPED_TEST(SurfBuffer, SettingTheFlipAnswersInAxAndTheFlags) {
    using P = TypeParam;
    struct Case {
        uint16_t mode, flag;
    };
    for (const Case c : {Case{0, 5}, Case{1, 5}, Case{1, 0}, Case{0x8000, 0x0102}, Case{0x0003, 0xFFFF}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::alt_buffer_mode, c.mode);
        m.set_ds_word(P::ds::flip_present, 0x4444);
        cpu_regs.AX = 0x7777;
        cpu_regs.CF = cpu_regs.OF = 1, cpu_regs.ZF = c.mode != 0, cpu_regs.SF = !(c.mode >> 15);
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::surf_set_flip_present, {c.flag});
        ASSERT_TRUE(r.returned);
        SCOPED_TRACE(c.mode);
        // Nine instructions with the store, seven without.
        EXPECT_EQ(cpu_cycles - start, c.mode ? 9u : 7u);
        EXPECT_EQ(m.ds_word(P::ds::flip_present), c.mode ? c.flag : 0x4444);
        EXPECT_EQ(r.regs.AX, c.mode ? c.flag : 0);
        EXPECT_EQ(r.regs.ZF, c.mode == 0);
        EXPECT_EQ(r.regs.SF, c.mode >> 15);
        EXPECT_EQ(r.regs.PF, __builtin_parity(c.mode & 0xFF) == 0);
        EXPECT_EQ(r.regs.CF, 0);
        EXPECT_EQ(r.regs.OF, 0);
    }
}

// The Rect's clip: its 28 bytes hold eleven instructions, the frame, the
// Rect's pointer in BX, the four pushes, the CALL FAR into the renderer and
// the argument words' removal among them.
TYPED_TEST(SurfBuffer, ClippingToARectChargesItsElevenInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t RECT = 0x2000;
    for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(RECT + 2 * i), uint16_t(10 + i));
    Fake& clip = m.fake(P::Rid::gfx_set_clip_window);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::surf_clip_to_rect, {RECT}).returned);
    EXPECT_EQ(cpu_cycles - start, 11u);
    EXPECT_EQ(args(clip, 0, 4), (Words{10, 12, 11, 13}));
}

// The two routines around the Rect's clip charge every instruction their
// bytes hold, each call's PUSH CS or far call and argument removal among
// them.
TYPED_TEST(SurfBuffer, TheClipShellsChargeTheirCallsAndReturns) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> args;
        uint64_t instructions;
    };
    constexpr uint16_t RECT = 0x3E00;  // a free place for the Rect's argument
    const Case cases[] = {{P::Rid::surf_fill_rect_area, {RECT, 5}, 11}, {P::Rid::surf_clip_to_view, {}, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        GameMachine<P> m;
        m.set_ds_word(RECT + 4, 300), m.set_ds_word(RECT + 6, 200);  // inside any surface
        Fake& clip = m.fake(P::Rid::surf_clip_to_rect);
        m.fake(P::Rid::gfx_clear_clip_window);
        const uint64_t start = cpu_cycles;
        const CallResult r = c.args.empty() ? m.call(c.id) : m.call(c.id, {c.args[0], c.args[1]});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, c.instructions);
        ASSERT_EQ(clip.count(), 1u);
        EXPECT_EQ(clip.arg(0, 0), c.args.empty() ? P::ds::view_rect : c.args[0]);
    }
}

// Freeing the view surface: eleven instructions with it, three without.
TYPED_TEST(SurfBuffer, FreeingTheViewSurfaceChargesItsInstructions) {
    using P = TypeParam;
    for (const uint16_t present : {uint16_t(1), uint16_t(0)}) {
        GameMachine<P> m;
        Fake& release = m.fake(P::Rid::surf_release_buffer);
        m.fake(P::Rid::surf_set_redraw_flags);
        m.set_ds_word(P::ds::view_surface_present, present);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::surf_free_view_buffer).returned);
        EXPECT_EQ(cpu_cycles - start, present ? 11u : 3u);
        EXPECT_EQ(release.count(), present);
    }
}

// Freeing the view surface, by its 40 bytes: the release returns 20 bytes
// in and the redraw flags' near call to the RETF 27h in, the one the empty
// way's JZ reaches; each call pushes its own return word and the run after
// it reports there.
TYPED_TEST(SurfBuffer, FreeingTheViewSurfaceReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::surf_free_view_buffer).off;
    const uint16_t released = uint16_t(entry + 0x14), retf = uint16_t(entry + 0x27);
    for (const uint16_t present : {uint16_t(1), uint16_t(0)}) {
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        const auto note = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
        m.fake(P::Rid::surf_release_buffer).action = note;
        m.fake(P::Rid::surf_set_redraw_flags).action = note;
        m.set_ds_word(P::ds::view_surface_present, present);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::surf_free_view_buffer).returned);
        const std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x28));
        if (present) {
            EXPECT_EQ(returns, (std::vector<uint16_t>{released, retf}));
            EXPECT_EQ(ips, (std::vector<uint16_t>{entry, entry, released, retf}));
        } else {
            EXPECT_EQ(returns, std::vector<uint16_t>{});
            EXPECT_EQ(ips, (std::vector<uint16_t>{entry, retf}));
        }
    }
}

// The rooms the steps fill exactly put each call's return where its bytes
// do: each call pushes that offset and the run after it reports there, as
// does a RETF the bytes fix that jumps reach; a run after a forward jump
// stands at the entry. Offsets from each routine's entry.
TYPED_TEST(SurfBuffer, ExactRoomsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t RECT = 0x0600, BUF = 0x5000;  // the test's own places
    struct Case {
        const char* way;
        Rid routine;
        std::vector<uint16_t> args;
        uint16_t paged, buffer_seg, view, flip;
        std::vector<uint16_t> returns, ips;  // from the entry
    };
    const Case cases[] = {
        {"fill a Rect", Rid::surf_fill_rect_area, {RECT, 3}, 0, 0, 0, 0, {0x0A, 0x15}, {0, 0x0A, 0x15}},
        {"back buffer made", Rid::surf_create_back_buffer, {}, 0, 0, 0, 0, {0x21}, {0, 0, 0, 0x21, 0x2B}},
        {"back buffer there", Rid::surf_create_back_buffer, {}, 0, BUF, 0, 0, {}, {0, 0, 0x2B}},
        {"create in pages", Rid::surf_create_back_buffer, {}, 1, 0, 0, 0, {}, {0, 0x2B}},
        {"select in pages", Rid::surf_select_back_buffer, {}, 1, 0, 0, 0, {0x0C}, {0, 0, 0x0C}},
        {"select, made first", Rid::surf_select_back_buffer, {}, 0, 0, 0, 0, {0x1B, 0x28}, {0, 0, 0, 0x1B, 0x28}},
        {"select, there", Rid::surf_select_back_buffer, {}, 0, BUF, 0, 0, {0x28}, {0, 0, 0x1B, 0x28}},
        {"present by flip", Rid::surf_present_frame, {}, 0, 0, 0, 1, {0x05, 0x11}, {0, 0x05, 0, 0x11, 0}},
        {"present by copy", Rid::surf_present_frame, {}, 0, 0, 0, 0, {0x05, 0x26}, {0, 0x05, 0, 0x26}},
        {"free in pages", Rid::surf_free_back_buffer, {}, 1, 0, 0, 0, {}, {0, 0x33}},
        {"free, none", Rid::surf_free_back_buffer, {}, 0, 0, 0, 0, {}, {0, 0, 0x33}},
        {"free with the view", Rid::surf_free_back_buffer, {}, 0, BUF, 1, 0, {0x1B, 0x28}, {0, 0, 0, 0, 0x1B, 0x28}},
        {"free, no view", Rid::surf_free_back_buffer, {}, 0, BUF, 0, 0, {0x28}, {0, 0, 0, 0x1B, 0x28}},
        {"clip to the view", Rid::surf_clip_to_view, {}, 0, 0, 0, 0, {0x08}, {0, 0x08}},
        {"restore by fill", Rid::surf_restore_rect, {RECT, 3}, 0, 0, 0, 0, {0x0A, 0x33}, {0, 0x0A, 0, 0x33, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.routine).off;
        m.set_ds_word(P::ds::alt_buffer_mode, c.paged);
        m.set_ds_word(P::ds::current_offscreen_buffer, 0);
        m.set_ds_word(uint16_t(P::ds::current_offscreen_buffer + 2), c.buffer_seg);
        m.set_ds_word(P::ds::view_surface_present, c.view);
        m.set_ds_word(P::ds::flip_present, c.flip);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::surf_clip_to_rect, Rid::gfx_clear_clip_window, Rid::surf_create_buffer,
                       Rid::mod_select_backbuffer, Rid::surf_create_back_buffer, Rid::surf_select_context,
                       Rid::surf_select_screen, Rid::mod_show_backbuffer, Rid::surf_copy_back_buffer_rect,
                       Rid::surf_free_view_buffer, Rid::surf_release_buffer})
            if (id != c.routine) m.fake(id).action = note;
        BlockStamps blocks;
        const CallResult r = c.args.empty() ? m.call(c.routine) : m.call(c.routine, {c.args[0], c.args[1]});
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x40);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

TYPED_TEST(SurfBuffer, PresentFlipsTheParityOrCopiesThePresentRect) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& show = m.fake(P::Rid::mod_show_backbuffer);
    Fake& screen = m.fake(P::Rid::surf_select_screen);
    Fake& copy = m.fake(P::Rid::surf_copy_back_buffer_rect);
    m.set_ds_word(P::ds::flip_present, 1), m.set_ds_word(P::ds::buffer_parity, 0);
    for (uint16_t want : {1, 0, 1}) {
        ASSERT_TRUE(m.call(P::Rid::surf_present_frame).returned);
        EXPECT_EQ(m.ds_word(P::ds::buffer_parity), want);
    }
    m.set_ds_word(P::ds::buffer_parity, 2);
    ASSERT_TRUE(m.call(P::Rid::surf_present_frame).returned);
    EXPECT_EQ(m.ds_word(P::ds::buffer_parity), 0);
    EXPECT_EQ(show.count(), 4u);
    EXPECT_EQ(copy.count(), 0u);

    m.set_ds_word(P::ds::flip_present, 0);
    ASSERT_TRUE(m.call(P::Rid::surf_present_frame).returned);
    ASSERT_EQ(copy.count(), 1u);
    EXPECT_EQ(copy.arg(0, 0), P::ds::present_rect);
    EXPECT_EQ(screen.count(), 5u);
    EXPECT_EQ(m.ds_word(P::ds::buffer_parity), 0);
}

// Without the flip the rectangle's copy: the block before it holds the
// rectangle's address moved and pushed, PUSH CS and the near CALL.
TYPED_TEST(SurfBuffer, PresentsCopyChargesItsPushAndCall) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::surf_select_screen);
    EntryCharge charge;
    uint64_t last = 0;
    m.fake(P::Rid::surf_copy_back_buffer_rect).action = [&] { last = charge.charges().back(); };
    m.set_ds_word(P::ds::flip_present, 0);
    ASSERT_TRUE(m.call(P::Rid::surf_present_frame).returned);
    EXPECT_EQ(last, 4u);
}

// The back buffer's free, way by way (the callees faked to charge
// nothing): the mode's CMP and JNZ, and RETF when it leaves at once; the
// pointer's MOV, OR and JZ, and RETF when that leaves; else the view flag's CMP and JZ, PUSH CS and
// the near CALL of the view's free when it is set; the pointer's two
// pushes and the CALL FAR of the release; ADD SP,4, the two stores, RETF.
TYPED_TEST(SurfBuffer, TheBackBufferFreeChargesEachWayOut) {
    using P = TypeParam;
    struct Case {
        uint16_t paged, view;
        uint32_t buffer;
        std::vector<uint64_t> want;
        const char* way;
    };
    const Case cases[] = {
        {1, 0, 0x50000010u, {2 + 1}, "paged"},
        {0, 0, 0, {5 + 1}, "no back buffer"},
        {0, 0, 0x50000010u, {5 + 2 + 3, 5}, "no view surface"},
        {0, 1, 0x50000010u, {5 + 2 + 2, 3, 5}, "a view surface"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::alt_buffer_mode, c.paged);
        m.set_ds_word(P::ds::view_surface_present, c.view);
        m.set_ds_dword(P::ds::current_offscreen_buffer, c.buffer);
        std::vector<uint64_t> at;
        for (auto id : {P::Rid::surf_free_view_buffer, P::Rid::surf_release_buffer})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        const uint64_t start = cpu_cycles;
        cpu_regs.AX = 0x1234;
        const CallResult r = m.call(P::Rid::surf_free_back_buffer);
        ASSERT_TRUE(r.returned) << c.way;
        at.push_back(cpu_cycles);
        // AX: the pointer's OR on the way out with none, cleared for the
        // stores where one was freed; the paged mode leaves it.
        if (c.paged == 0) {
            EXPECT_EQ(r.regs.AX, 0) << c.way;
        }
        std::vector<uint64_t> stretches;
        for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(stretches, c.want) << c.way;
    }
}

// Each stretch of the copies, the restores, the select, the present and
// the view's moves, from the entry to each call and on to the return,
// charges the instructions its steps take: the frame, the words each call
// pushes (a Rect's difference a MOV, a SUB and a PUSH, the Rect's pointer
// loaded once), PUSH CS before a call into the module and one CALL FAR out
// of it, a word's test one CMP and its jump, the jumps between the ways
// through, ADD SP, the stores and the exit. The present's 42 bytes hold its
// parity's flip as CMP, SBB, NEG and the store; the view surface's 80 bytes
// reach the header through the pointer again for its second word.
TYPED_TEST(SurfBuffer, EachStretchBetweenTheCallsChargesItsSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using M = GameMachine<P>;
    auto back_buffer = [](M& m) {
        m.set_ds_dword(P::ds::current_offscreen_buffer, 0x60000100u);
        m.poke_word(0x6000, 0x0100, 0), m.poke_word(0x6000, 0x0102, 0x6100);
    };
    auto paged = [](M& m) { m.set_ds_word(P::ds::alt_buffer_mode, 1); };
    auto view_surface = [](M& m) {
        m.set_ds_word(P::ds::view_surface_present, 1);
        m.set_ds_dword(P::ds::view_buffer, 0x60000200u);
        m.poke_word(0x6000, 0x0200, 0), m.poke_word(0x6000, 0x0202, 0x6200);
    };
    auto flip = [](M& m) { m.set_ds_word(P::ds::flip_present, 1); };
    auto none = [](M&) {};
    struct Case {
        const char* way;
        Rid routine;
        std::vector<uint16_t> args;
        std::function<void(M&)> set_up;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {"the rect copy", Rid::surf_copy_back_buffer_rect, {RECT}, back_buffer, {7, 7, 4}},
        {"the paged rect copy", Rid::surf_copy_back_buffer_rect, {RECT}, paged, {16, 5, 3}},
        {"the area copy", Rid::surf_copy_back_buffer_area, {1, 2, 3, 4}, back_buffer, {7, 9, 4}},
        {"the paged area copy", Rid::surf_copy_back_buffer_area, {1, 2, 3, 4}, paged, {7, 14, 5, 3}},
        {"the paged select", Rid::surf_select_back_buffer, {}, paged, {3, 2}},
        {"the select, a buffer there", Rid::surf_select_back_buffer, {}, back_buffer, {2 + 3 + 3, 2}},
        {"the select, no buffer yet", Rid::surf_select_back_buffer, {}, none, {2 + 3 + 2, 3, 2}},
        {"the present's copy", Rid::surf_present_frame, {}, none, {1, 2 + 4, 2}},
        {"the present's flip", Rid::surf_present_frame, {}, flip, {1, 2 + 1, 4 + 1}},
        {"the restore from the view surface", Rid::surf_restore_rect, {RECT, 3}, view_surface, {5, 9, 4}},
        {"the restore by a fill", Rid::surf_restore_rect, {RECT, 3}, none, {5, 5, 3}},
        {"the bitmap's area", Rid::surf_restore_bitmap_area, {0x0010, 0x6300}, none, {21, 4}},
        {"the view's move", Rid::surf_set_view_position, {40, 20}, none, {14, 3, 4, 2}},
        {"the view's resize", Rid::surf_set_view_size, {160, 100}, none, {15, 5, 4, 3, 2}},
        {"the view surface made", Rid::surf_create_view_buffer, {}, none, {7, 14, 2}},
        {"the view surface there", Rid::surf_create_view_buffer, {}, view_surface, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        M m;
        put_rect(m, RECT, {10, 20, 30, 40});
        m.poke_word(0x6000, 0x0300, 0), m.poke_word(0x6000, 0x0302, 0x6400);
        c.set_up(m);
        std::vector<uint64_t> at;
        for (Rid id : {Rid::surf_clip_to_rect, Rid::gfx_draw_bitmap, Rid::gfx_set_clip_window, Rid::gfx_page_query,
                       Rid::gfx_page_copy_rect, Rid::mod_select_backbuffer, Rid::gfx_clear_clip_window,
                       Rid::surf_restore_rect, Rid::surf_update_view_rect, Rid::geo_set_projection_origin,
                       Rid::surf_set_redraw_flags, Rid::m3d_div_q14, Rid::geo_fixmul, Rid::surf_create_buffer,
                       Rid::surf_create_back_buffer, Rid::surf_select_context, Rid::surf_select_screen,
                       Rid::mod_show_backbuffer, Rid::surf_copy_back_buffer_rect}) {
            if (id == c.routine) continue;
            m.fake(id).action = [&at, id] {
                at.push_back(cpu_cycles);
                if (id == Rid::surf_create_buffer) cpu_regs.AX = 0x0300, cpu_regs.DX = 0x6000;
            };
        }
        uint16_t a[4] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3]}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> stretches;
        for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(stretches, c.want);
    }
}

// The module's calls of its own routines are PUSH CS and a near call: each
// stretch up to one charges its pushes, PUSH CS and the CALL, and the ADD
// SP after a call with arguments.
TYPED_TEST(SurfBuffer, NearCallsIntoTheModuleChargeTheirPushCs) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        std::vector<uint16_t> args;
        uint16_t view_surface;
        const char* way;
    };
    const Case cases[] = {
        {Rid::surf_set_view_position, {40, 20}, 0, "the move"},
        {Rid::surf_set_view_size, {160, 100}, 0, "the resize"},
        {Rid::surf_restore_rect, {RECT, 3}, 0, "the restore, no view surface"},
        {Rid::surf_copy_back_buffer_rect, {RECT}, 0, "the copy"},
        {Rid::surf_select_back_buffer, {}, 0, "the select, no buffer yet"},
        {Rid::surf_free_back_buffer, {}, 1, "the free, a view surface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        put_rect(m, RECT, {10, 20, 30, 40});
        m.set_ds_word(P::ds::view_surface_present, c.view_surface);
        m.set_ds_dword(P::ds::current_offscreen_buffer, c.routine == Rid::surf_free_back_buffer ? 0x50000010u : 0u);
        CallLog log;
        for (Rid id : {Rid::surf_update_view_rect, Rid::surf_set_redraw_flags, Rid::surf_create_back_buffer,
                       Rid::surf_free_view_buffer, Rid::surf_select_context})
            watch(m, log, id, "");
        watch(m, log, Rid::geo_set_projection_origin, "nn");
        watch(m, log, Rid::m3d_div_q14, "nn", [] { cpu_regs.AX = 0x4000; });
        watch(m, log, Rid::surf_clip_to_rect, "w");
        watch(m, log, Rid::gfx_clear_clip_window, "n");
        watch(m, log, Rid::gfx_draw_bitmap, "f");
        watch(m, log, Rid::surf_release_buffer, "f");
        uint16_t a[2] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1]}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

// The view's move and resize between their calls: after a call of two
// words, ADD SP,4; a product's arguments pushed (PUSH AX, MOV AX,5000h and
// PUSH AX) and its CALL FAR; a word stored; PUSH CS and the near call into
// the module.
TYPED_TEST(SurfBuffer, ViewMoveAndResizeChargeEachStretchBetweenTheirCalls) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        Rid from, to;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {Rid::surf_set_view_position, Rid::geo_set_projection_origin, Rid::surf_set_redraw_flags, 4,
         "ADD SP,4; view_changed := 1; PUSH CS; CALL"},
        {Rid::surf_set_view_size, Rid::m3d_div_q14, Rid::geo_fixmul, 5, "ADD SP,4; PUSH AX; MOV AX; PUSH AX; CALL"},
        {Rid::surf_set_view_size, Rid::geo_fixmul, Rid::surf_update_view_rect, 4,
         "ADD SP,4; the product stored; PUSH CS; CALL"},
        {Rid::surf_set_view_size, Rid::surf_update_view_rect, Rid::surf_set_redraw_flags, 3,
         "view_changed := 1; PUSH CS; CALL"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<std::pair<Rid, uint64_t>> at;
        for (Rid id : {Rid::geo_set_projection_origin, Rid::m3d_div_q14, Rid::geo_fixmul, Rid::surf_update_view_rect,
                       Rid::surf_set_redraw_flags})
            m.fake(id).action = [&at, id] { at.push_back({id, cpu_cycles}), cpu_regs.AX = 0x4000; };
        ASSERT_TRUE(m.call(c.routine, {160, 100}).returned) << c.why;
        uint64_t from = 0, to = 0;
        for (const auto& [id, cycles] : at) {
            if (id == c.from) from = cycles;
            if (id == c.to) to = cycles;
        }
        ASSERT_NE(from, 0u) << c.why;
        ASSERT_NE(to, 0u) << c.why;
        EXPECT_EQ(to - from, c.cycles) << c.why;
    }
}

TYPED_TEST(SurfBuffer, NormalCopyDrawsTheBackBufferClippedToTheRect) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& clip = m.fake(P::Rid::gfx_set_clip_window);
    Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
    m.set_ds_word(P::ds::current_offscreen_buffer, 0x0100), m.set_ds_word(P::ds::current_offscreen_buffer + 2, 0x6000);
    m.poke_word(0x6000, 0x0100, 0x0010), m.poke_word(0x6000, 0x0102, 0x6100);
    put_rect(m, RECT, {10, 20, 50, 35});
    ASSERT_TRUE(m.call(P::Rid::surf_copy_back_buffer_rect, {RECT}).returned);
    EXPECT_EQ(args(clip, 0, 4), (Words{10, 50, 20, 35}));
    EXPECT_EQ(args(draw, 0, 2), (Words{0x0010, 0x6100}));
    ASSERT_TRUE(m.call(P::Rid::surf_copy_back_buffer_area, {1, 2, 3, 4}).returned);
    EXPECT_EQ(args(clip, 1, 4), (Words{1, 2, 3, 4}));
    EXPECT_EQ(draw.count(), 2u);
}

// A surface is drawn with the far pointer in its DrawContext's first two
// words, read as they are pushed: the segment word, then the offset word.
// The contexts at A000:0100 (back buffer) and A000:0200 (view surface).
TYPED_TEST(SurfBuffer, ASurfacesBitmapPointerIsReadSegmentFirst) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        CallResult (*run)(M&);
        uint16_t ctx;
    };
    const Case cases[] = {
        {[](M& m) { return m.call(P::Rid::surf_copy_back_buffer_rect, {RECT}); }, 0x0100},
        {[](M& m) { return m.call(P::Rid::surf_copy_back_buffer_area, {1, 2, 3, 4}); }, 0x0100},
        {[](M& m) { return m.call(P::Rid::surf_restore_rect, {RECT, 5}); }, 0x0200},
        {[](M& m) { return m.call(P::Rid::surf_restore_object_backgrounds, {5}); }, 0x0200},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::gfx_set_clip_window);
        m.fake(P::Rid::surf_select_back_buffer);
        Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
        m.set_ds_word(P::ds::alt_buffer_mode, 0);
        m.set_ds_word(P::ds::current_offscreen_buffer, 0x0100), m.set_ds_word(P::ds::current_offscreen_buffer + 2, 0xA000);
        m.set_ds_word(P::ds::view_buffer, 0x0200), m.set_ds_word(P::ds::view_buffer + 2, 0xA000);
        m.set_ds_word(P::ds::view_surface_present, 1);
        m.set_ds_word(P::ds::full_redraw, 1), m.set_ds_word(P::ds::full_redraw + 2, 1);
        m.poke_word(0xA000, 0x0100, 0x0010), m.poke_word(0xA000, 0x0102, 0x6100);
        m.poke_word(0xA000, 0x0200, 0x0020), m.poke_word(0xA000, 0x0202, 0x6200);
        put_rect(m, RECT, {10, 20, 50, 35});
        PlanarReads reads;
        ASSERT_TRUE(c.run(m).returned);
        std::vector<uint16_t> seen;
        for (uint16_t off : reads.offsets)
            if (off >= c.ctx && off < c.ctx + 4 && off % 2 == 0) seen.push_back(off);
        EXPECT_EQ(seen, (Words{uint16_t(c.ctx + 2), c.ctx}));
        ASSERT_EQ(draw.count(), 1u);
        EXPECT_EQ(args(draw, 0, 2), (Words{uint16_t(c.ctx / 16), uint16_t(0x6000 + c.ctx)}));
    }
}

// Without a view surface the bitmap area is cleared through the window of
// the bitmap's place; its right edge shifts by a byte load of the count (MOV
// CL,[align_shift]): the low byte read alone, the high byte not looked at.
TYPED_TEST(SurfBuffer, RestoreFillsWithoutAViewSurface) {
    using P = TypeParam;
    struct Bitmap {
        uint16_t width, height, x, y, shift;
        Words window;  // x0, x1, y0, y1
    };
    for (const Bitmap& c : {Bitmap{16, 8, 20, 30, 0, {20, 36, 30, 38}}, Bitmap{16, 8, 20, 30, 1, {20, 72, 30, 38}},
                            Bitmap{16, 8, 20, 30, 0x0301, {20, 72, 30, 38}},
                            Bitmap{20, 30, 100, 50, 0, {100, 120, 50, 80}},
                            Bitmap{20, 30, 100, 50, 1, {100, 240, 50, 80}}}) {
        GameMachine<P> m;
        Fake& clip = m.fake(P::Rid::gfx_set_clip_window);
        Fake& clear = m.fake(P::Rid::gfx_clear_clip_window);
        m.set_ds_word(P::ds::view_surface_present, 0);
        m.set_ds_word(P::ds::align_shift, c.shift);
        m.poke_word(0x5000, 0x10, c.width), m.poke_word(0x5000, 0x12, c.height);
        m.poke_word(0x5000, 0x18, c.x), m.poke_word(0x5000, 0x1A, c.y);
        const uint32_t shift = RoutineMachine::lin(P::dgroup, P::ds::align_shift);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::surf_restore_bitmap_area, {Far{0x10, 0x5000}}).returned);
            seen = log.within(shift, shift + 2);
        }
        EXPECT_EQ(seen, (std::vector<ReadSeen>{{shift, 1}})) << c.width << " " << c.shift;
        EXPECT_EQ(args(clip, 0, 4), c.window) << c.width << " " << c.shift;
        EXPECT_EQ(args(clear, 0, 1), (Words{3}));
    }
    GameMachine<P> m;
    Fake& clear = m.fake(P::Rid::gfx_clear_clip_window);
    Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
    m.fake(P::Rid::gfx_set_clip_window);
    put_rect(m, RECT, {1, 2, 3, 4});
    m.set_ds_word(P::ds::view_surface_present, 0);
    ASSERT_TRUE(m.call(P::Rid::surf_restore_rect, {RECT, 9}).returned);
    ASSERT_TRUE(m.call(P::Rid::surf_fill_rect_area, {RECT, 11}).returned);
    EXPECT_EQ(args(clear, 0, 1), (Words{9}));
    EXPECT_EQ(args(clear, 1, 1), (Words{11}));
    m.set_ds_word(P::ds::view_surface_present, 1);
    m.set_ds_word(P::ds::view_buffer, 0x0200), m.set_ds_word(P::ds::view_buffer + 2, 0x6000);
    m.poke_word(0x6000, 0x0200, 0), m.poke_word(0x6000, 0x0202, 0x6200);
    ASSERT_TRUE(m.call(P::Rid::surf_restore_rect, {RECT, 9}).returned);
    EXPECT_EQ(args(draw, 0, 2), (Words{0, 0x6200}));
    EXPECT_EQ(clear.count(), 2u);
}

TYPED_TEST(SurfBuffer, FillViewRectCapsAtTheEdgeValuesAndChargesEachCap) {
    using P = TypeParam;
    struct Case {
        int16_t x0, y0, x1, y1, right, bottom;
        Words want;  // x0, y0, w, h, colour
        uint64_t before_call;  // 18, one more for each cap taken
    };
    const Case cases[] = {
        {0, 0, 150, 9, 100, 200, {0, 0, 100, 10, 7}, 19},
        {50, 0, 150, 9, 100, 200, {50, 0, 100, 10, 7}, 19},  // the cap is the edge value, not the distance
        {10, 5, 9, 5, 100, 200, {10, 5, 0, 1, 7}, 18},
        {0, 0, 9, 300, 100, 120, {0, 0, 10, 120, 7}, 19},
        {0, 0, 150, 300, 100, 120, {0, 0, 100, 120, 7}, 20},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        if constexpr (requires { P::surf_screen_segment; }) {  // drawing on the screen's page
            const uint16_t cs = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
            m.poke_word(cs, uint16_t(P::cs::ctx_current + draw_ctx::target_segment), P::surf_screen_segment);
        }
        Fake& fill = m.fake(P::Rid::gfx_fill_rect);
        m.set_ds_word(P::ds::view_right, uint16_t(c.right)), m.set_ds_word(P::ds::view_bottom, uint16_t(c.bottom));
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::surf_fill_view_rect, {c.x0, c.y0, c.x1, c.y1, 7}).returned);
        EXPECT_EQ(args(fill, 0, 5), c.want);
        // Then ADD SP,10, POP BP and RETF.
        std::vector<uint64_t> charges = charge.charges();
        ASSERT_FALSE(charges.empty());
        EXPECT_EQ(charges.back(), 3u);
        charges.pop_back();
        EXPECT_EQ(std::accumulate(charges.begin(), charges.end(), uint64_t(0)), c.before_call) << c.x1 << "," << c.y1;
    }
}

// The redraw flags are stored through AX, which keeps the 1 on return.
TYPED_TEST(SurfBuffer, SettingTheRedrawFlagsLeavesOneInAx) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::full_redraw, 0), m.set_ds_word(P::ds::full_redraw + 2, 0), m.set_ds_word(P::ds::frame_dirty, 0);
    cpu_regs.AX = 0xBEEF;
    ASSERT_TRUE(m.call(P::Rid::surf_set_redraw_flags).returned);
    EXPECT_EQ(cpu_regs.AX, 1);
    EXPECT_EQ((Words{m.ds_word(P::ds::full_redraw), m.ds_word(P::ds::full_redraw + 2), m.ds_word(P::ds::frame_dirty)}),
              (Words{1, 1, 1}));
}

TYPED_TEST(SurfBuffer, ViewGeometryAndTheRedrawFlags) {
    using P = TypeParam;
    GameMachine<P> m;
    // The Q14 quotient as the arithmetic module gives it.
    Fake& div = m.fake(P::Rid::m3d_div_q14);
    div.action = [&div] {
        const int32_t a = int16_t(div.calls.back().args[0]), b = int16_t(div.calls.back().args[1]);
        cpu_regs.AX = b == 0 ? 0x4000 : uint16_t(a * 0x4000 / b);
    };
    if (!P::fn[size_t(P::Rid::geo_fixmul)]) {  // the product as the arithmetic module gives it
        Fake& mul = m.fake(P::Rid::geo_fixmul);
        mul.action = [&mul] {
            const int32_t a = int16_t(mul.calls.back().args[0]), b = int16_t(mul.calls.back().args[1]);
            cpu_regs.AX = uint16_t((a * b) >> 14);
        };
    }
    Fake& origin = m.fake(P::Rid::geo_set_projection_origin);
    m.set_ds_word(P::ds::view_x, 8), m.set_ds_word(P::ds::view_y, 4);
    ASSERT_TRUE(m.call(P::Rid::surf_set_view_size, {320, 200}).returned);
    EXPECT_EQ(m.ds_word(P::ds::view_aspect), 0x3200);
    EXPECT_EQ(m.ds_word(P::ds::view_right), 328);
    EXPECT_EQ(m.ds_word(P::ds::view_bottom), 204);
    EXPECT_EQ(args(div, 0, 2), (Words{200, 320}));
    ASSERT_TRUE(m.call(P::Rid::surf_set_view_size, {0, 90}).returned);
    EXPECT_EQ(m.ds_word(P::ds::view_aspect), 0x5000);
    EXPECT_EQ(origin.count(), 0u) << "a resize does not move the projection origin";

    m.set_ds_word(P::ds::view_geometry_changed, 0), m.set_ds_word(P::ds::full_redraw, 0),
        m.set_ds_word(P::ds::full_redraw + 2, 0), m.set_ds_word(P::ds::frame_dirty, 0);
    ASSERT_TRUE(m.call(P::Rid::surf_set_view_size, {100, 50}).returned);
    ASSERT_TRUE(m.call(P::Rid::surf_set_view_position, {30, 40}).returned);
    EXPECT_EQ(args(origin, 0, 2), (Words{30, 40}));
    Words rect;
    for (int i = 0; i < 4; i++) rect.push_back(m.ds_word(uint16_t(P::ds::view_rect + 2 * i)));
    EXPECT_EQ(rect, (Words{30, 40, 130, 90}));
    EXPECT_EQ(m.ds_word(P::ds::view_geometry_changed), 1);
    EXPECT_EQ(m.ds_word(P::ds::full_redraw), 1);
    EXPECT_EQ(m.ds_word(P::ds::full_redraw + 2), 1);
    EXPECT_EQ(m.ds_word(P::ds::frame_dirty), 1);

    m.set_ds_word(P::ds::objects_redraw, 1), m.set_ds_word(P::ds::objects_redraw + 2, 1);
    cpu_regs.AX = 0x5555;
    const uint64_t start = cpu_cycles;
    const CallResult cleared = m.call(P::Rid::surf_clear_redraw_flags);
    ASSERT_TRUE(cleared.returned);
    EXPECT_EQ(cpu_cycles - start, 6u) << "AX cleared, four stores, RETF";
    EXPECT_EQ(cleared.regs.AX, 0);
    EXPECT_EQ(m.ds_word(P::ds::full_redraw) | m.ds_word(P::ds::full_redraw + 2) | m.ds_word(P::ds::objects_redraw) |
                  m.ds_word(P::ds::objects_redraw + 2),
              0);
    EXPECT_EQ(m.ds_word(P::ds::frame_dirty), 1) << "frame_dirty is left alone";
}

}  // namespace
