// The EGA program's screen start-up, pages and flips, surfaces, clip windows,
// clears, palette registers and the copies between pages and into a surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

using Outs = std::vector<std::pair<uint16_t, uint8_t>>;

Picture picture_of(uint8_t (*f)(int, int)) {
    Picture p;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) p.at(x, y) = f(x, y);
    return p;
}
uint8_t other_ground(int x, int y) { return uint8_t((x / 3 + y * 7 + 9) & 15); }

// Between the calls: the seven constant words of the pages' creation (MOV
// and PUSH each), page 0's context pointer, each CALL and ADD SP.
TEST(EgaStartUp, EveryStretchChargesItsCallsAndPushes) {
    M m;
    CallLog log;
    watch(m, log, Rid::gfx_save_video_mode, "");
    watch(m, log, Rid::gfx_clear_screen, "w");
    watch(m, log, Rid::surf_init_screen_pages_ega, "nnnnnnn");
    watch(m, log, Rid::surf_select_context, "f");
    m.on_int(0x10, [] {});
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::gfx_init_video).returned);
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[2], "surf_init_screen_pages_ega(320,200,320,200,0,2,0)");
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The page selects, each in a BP frame (PUSH BP; MOV BP,SP): the page
// word's steps, the context's two words pushed from the code segment and
// the call, then ADD SP,4; POP BP; RETF. The screen's select calls by PUSH
// CS and a near CALL; the back buffer's (INC and AND 1 the two steps more)
// by CALL FAR, the one form of its frame and steps that fills the 39 bytes
// up to the next entry. The callee finds BP at the saved word, just below
// the far return, and the caller gets its own BP back.
TEST(EgaStartUp, ThePageSelectsChargeTheirStepsAndTheirCallInsideAFrame) {
    struct Case {
        Rid id;
        std::vector<uint64_t> charges;  // up to the call, after it
    };
    for (const Case& c : {Case{Rid::surf_select_screen, {2 + 9, 3}}, Case{Rid::mod_select_backbuffer, {2 + 10, 3}}}) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        M m;
        CallLog log;
        Fake& select = watch(m, log, Rid::surf_select_context, "f");
        CallStretches stretches(log);
        cpu_regs.BP = 0x1234;
        EntryCharge charge;
        const CallResult r = m.call(c.id);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.charges(), c.charges);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        ASSERT_EQ(select.count(), 1u);
        const uint16_t frame = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
        EXPECT_EQ(select.calls[0].regs.BP, frame);
        EXPECT_EQ(m.word(Ega::dgroup, frame), 0x1234) << "the caller's BP saved at the frame";
        EXPECT_EQ(r.regs.BP, 0x1234);
    }
}

TEST(EgaStartUp, ModePlanesPalettePagesAndPageZero) {
    Bench b;
    b.paint_ground(0), b.paint_ground(PAGE_1);
    b.m.fake(Rid::sys_add_exit_handler);
    b.m.poke(0x40, 0x10, {0xEF, 0x00});
    std::vector<uint16_t> palette_at;
    b.m.on_int(0x10, [&] {
        if (cpu_regs.AX == 0x000D) vga_mode_reset(0x0D);
        if (cpu_regs.AX == 0x1002) palette_at = {cpu_regs.ES, cpu_regs.DX};
        if (cpu_regs.AX >> 8 == 0x0F) cpu_regs.AX = 0x0003;
    });
    // Another page's context current before; the contexts rebuilt after.
    b.m.poke_word(b.cs, Ega::cs::surf_pool_top, Ega::cs::surf_pool_start);
    b.select_page(1);
    b.m.set_ds_word(Ega::ds::surf_draw_page, 1);
    ASSERT_TRUE(b.m.call(Rid::gfx_init_video).returned);

    EXPECT_EQ(b.m.ints.front().second, 0x0F00) << "the mode in force is saved first";
    EXPECT_EQ(b.m.byte(Ega::dgroup, Ega::ds::gfx_saved_video_mode), 3);
    EXPECT_EQ(b.m.byte(0x40, 0x10), 0xDF) << "initial display: 40 x 25 colour";
    EXPECT_EQ(palette_at, (std::vector<uint16_t>{Ega::dgroup, Ega::ds::gfx_start_palette}));
    b.expect_baseline("start-up");
    for (uint16_t start : {uint16_t(0), PAGE_1, uint16_t(0x4000), uint16_t(0xC000)})
        EXPECT_EQ(difference(b.frame(start), picture_of([](int, int) { return uint8_t(0); })), "") << start;

    // Two page contexts in the pool, page 1 at 2000h; page 0 current.
    EXPECT_EQ(b.page_context(0), 0x8938);
    EXPECT_EQ(b.page_context(1), 0x8AE6);
    EXPECT_GE(b.m.word(b.cs, Ega::cs::surf_pool_top), 0x8C94);
    const uint16_t page1[15] = {0x2000, 0xA000, 0xA000, 0xA000, 0xA000, 0x8AE6 + 30, 0, 40, 0, 200, 40, 0, 320, 0, 320};
    for (int i = 0; i < 15; i++) EXPECT_EQ(b.m.word(b.cs, uint16_t(0x8AE6 + 2 * i)), page1[i]) << "word " << i;
    EXPECT_EQ(b.m.word(b.cs, uint16_t(0x8AE6 + 30 + 2 * 199)), 0x2000 + 40 * 199);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(b.ctx(uint16_t(2 * i)), b.m.word(b.cs, uint16_t(0x8938 + 2 * i))) << "current word " << i;
    EXPECT_EQ(b.m.ds_word(Ega::ds::surf_draw_page), 0);
    EXPECT_EQ(b.m.ds_word(Ega::ds::surf_page_row_bytes), 40);
}

TEST(EgaPages, PageSetUpLimitsAndOtherWidths) {
    struct Case {
        uint16_t width, height, count;
        std::vector<uint16_t> starts;
        int crtc_offset;  // -1: not written
        int stop_digit;   // -1: no stop
    };
    const Case cases[] = {
        {320, 200, 0, {0x0000}, -1, -1},
        {320, 200, 0xFFFF, {0x0000}, -1, -1},
        {320, 200, 0x8000, {0x0000}, -1, -1},  // DEC and JG: one page, as for 0
        {321, 200, 1, {0x0000}, 20, -1},
        {640, 200, 2, {0x0000, 0x3F00}, 40, -1},
        {320, 256, 2, {0x0000, 0x2800}, -1, -1},
        {320, 885, 2, {0x0000}, -1, '1'},
        {320, 1785, 2, {}, -1, '0'},
    };
    for (const Case& c : cases) {
        Bench b;
        Fake& fatal = b.m.fake(Rid::sys_fatal_error);
        b.m.outs.clear();
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::surf_init_screen_pages_ega, {c.width, c.height, 0, 0, 0, c.count, 0}).returned);
            // After the screen's selection: POP DS; MOV SP,BP; POP BP; RETF.
            if (c.stop_digit < 0) {
                EXPECT_EQ(charge.charges().back(), 4u) << c.width << "x" << c.height;
            }
        }
        for (size_t i = 0; i < c.starts.size(); i++)
            EXPECT_EQ(b.m.word(b.cs, b.page_context(int(i))), c.starts[i]) << c.width << "x" << c.height << " page " << i;
        const uint16_t bytes = uint16_t(((c.width & 7) ? (c.width + 8) & 0xFFF8 : c.width) >> 3);
        EXPECT_EQ(b.m.word(b.cs, uint16_t(b.page_context(0) + 20)), bytes);
        const bool crtc = std::count(b.m.outs.begin(), b.m.outs.end(), std::pair<uint16_t, uint8_t>{0x3D4, 0x13}) > 0;
        EXPECT_EQ(crtc, c.crtc_offset >= 0) << c.width;
        if (c.crtc_offset >= 0) {
            EXPECT_EQ(b.ref->crtc_index, 0x13);
            EXPECT_EQ(b.m.outs.back(), (std::pair<uint16_t, uint8_t>{0x3D5, uint8_t(c.crtc_offset)}));
        }
        EXPECT_EQ(fatal.count(), c.stop_digit >= 0 ? 1u : 0u) << c.height;
        if (c.stop_digit >= 0) {
            EXPECT_EQ(fatal.arg(0, 0), Ega::ds::msg_pages_out_of_space);
            EXPECT_EQ(b.m.byte(Ega::dgroup, Ega::ds::msg_pages_digit), c.stop_digit);
        }
    }
    Bench b;
    Fake& fatal = b.m.fake(Rid::sys_fatal_error);
    const uint16_t before = b.page_context(0);
    b.m.poke_word(b.cs, Ega::cs::surf_page_contexts, 0x1234);
    ASSERT_TRUE(b.m.call(Rid::surf_init_screen_pages_ega, {320, 200, 0, 0, 0, 9, 0}).returned);
    ASSERT_EQ(fatal.count(), 1u);
    EXPECT_EQ(fatal.arg(0, 0), Ega::ds::msg_too_many_pages);
    EXPECT_EQ(b.page_context(0), 0x1234) << "nothing written before the stop";
    (void)before;
}

// The pages' set-up tests the page count before it loads the width and
// the height; at the end CMP [BP+6],320 reads the width again, and a
// width other than 320 is loaded once more for the CRTC's offset. Letters:
// w the width, h the height, k the count, of the argument words.
TEST(EgaPages, ThePageSetUpReadsItsArgumentsAtTheirSteps) {
    struct Case {
        uint16_t width, count;
        std::string want;
    };
    const Case cases[] = {{320, 1, "kwhw"}, {640, 1, "kwhww"}, {320, 9, "k"}};
    for (const Case& c : cases) {
        Bench b;
        b.m.fake(Rid::sys_fatal_error);
        b.m.fake(Rid::surf_select_screen);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 14 - 6));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::surf_init_screen_pages_ega, {c.width, 200, 0, 0, 0, c.count, 0}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == bp + 6) seen += 'w';
                if (r.linear == bp + 8) seen += 'h';
                if (r.linear == bp + 16) seen += 'k';
            }
        }
        EXPECT_EQ(seen, c.want) << c.width << " " << c.count;
    }
}

// The page selects and the start-up push a page context's pointer from the
// code segment's table, segment word first.
TEST(EgaPages, APageContextsPointerIsPushedSegmentFirst) {
    struct Case {
        Rid id;
        uint16_t shown;
        int slot;  // the page whose pointer is pushed
    };
    const Case cases[] = {{Rid::surf_select_screen, 1, 1}, {Rid::mod_select_backbuffer, 1, 0}, {Rid::gfx_init_video, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        Bench b;
        b.m.fake(Rid::surf_select_context);
        b.m.fake(Rid::surf_init_screen_pages_ega);
        b.m.fake(Rid::gfx_save_video_mode);
        b.m.fake(Rid::gfx_clear_screen);
        b.m.on_int(0x10, [] {});
        b.m.set_ds_word(Ega::ds::surf_shown_page, c.shown);
        const uint32_t slot = cpu_linear(b.cs, uint16_t(Ega::cs::surf_page_contexts + 4 * c.slot));
        std::vector<uint32_t> seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(c.id).returned);
            for (const ReadSeen& r : log.within(slot, slot + 4)) seen.push_back(r.linear - slot);
        }
        EXPECT_EQ(seen, (std::vector<uint32_t>{2, 0}));
    }
}

TEST(EgaPages, PlainFlipShowsTheOtherPage) {
    Bench b;
    b.paint_ground(0);
    b.paint(PAGE_1, picture_of(other_ground));
    b.select_page(0);
    struct Step {
        uint16_t shown_before, shown_after;
        uint8_t high;
        uint16_t bios;
    };
    for (Step s : {Step{0, 1, 0x20, 0x4018}, Step{1, 0, 0x00, 0x0018}, Step{2, 1, 0x20, 0x4018}}) {
        b.m.set_ds_word(Ega::ds::surf_shown_page, s.shown_before);
        b.m.set_ds_word(Ega::ds::surf_draw_page, 7);
        b.m.outs.clear();
        ASSERT_TRUE(b.m.call(Rid::mod_show_backbuffer).returned);
        EXPECT_EQ(b.m.outs, (Outs{{0x3D4, 0x0C}, {0x3D5, s.high}}));
        EXPECT_EQ(b.m.word(0x40, 0x4E), s.bios);
        EXPECT_EQ(b.m.ds_word(Ega::ds::surf_shown_page), s.shown_after);
        EXPECT_EQ(b.m.ds_word(Ega::ds::surf_draw_page), 7) << "the flip selects nothing";
        EXPECT_EQ(b.ctx(0), 0) << "page 0 still current";
        std::vector<uint8_t> f(FRAME_SIZE);
        vga_planar_frame(f.data());
        Picture shown;
        shown.c = f;
        save_png(shown, "flip_shows_page" + std::to_string(s.shown_after));
        EXPECT_EQ(difference(shown, s.shown_after ? picture_of(other_ground) : picture_of(ground)), "");
    }
}

TEST(EgaPages, BackBufferAndScreenSelection) {
    for (uint16_t shown : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        Bench b;
        b.m.set_ds_word(Ega::ds::surf_shown_page, shown);
        ASSERT_TRUE(b.m.call(Rid::mod_select_backbuffer).returned);
        const uint16_t back = uint16_t((shown + 1) & 1);
        EXPECT_EQ(b.m.ds_word(Ega::ds::surf_draw_page), back);
        EXPECT_EQ(b.ctx(0), back ? PAGE_1 : 0) << shown;
        if (shown < 2) {
            ASSERT_TRUE(b.m.call(Rid::surf_select_screen).returned);
            EXPECT_EQ(b.m.ds_word(Ega::ds::surf_draw_page), shown);
            EXPECT_EQ(b.ctx(0), shown ? PAGE_1 : 0);
        }
        ASSERT_TRUE(b.m.call(Rid::surf_get_page_index_ega).returned);
        EXPECT_EQ(cpu_regs.AX, shown);
    }
}

// Each selection: the page's context pointer pushed from the table and the
// CALL; then ADD SP,4 and RETF.
TEST(EgaPages, TheSelectionsChargeTheirCallsAndAddSp) {
    for (Rid id : {Rid::mod_select_backbuffer, Rid::surf_select_screen}) {
        M m;
        CallLog log;
        watch(m, log, Rid::surf_select_context, "f");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(id).returned);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// The selections' bytes end with the call, ADD SP,4, POP BP and RETF: the
// screen's near call returns 1Dh bytes into its 34, the back buffer's far
// call 22h into its 39; the call pushes that word and the run after it
// reports there.
TEST(EgaPages, TheSelectionsReturnWhereTheirBytesPutThem) {
    struct Case {
        Rid id;
        uint16_t ret;
    };
    for (const Case& c : {Case{Rid::surf_select_screen, 0x1D}, Case{Rid::mod_select_backbuffer, 0x22}}) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        M m;
        const uint16_t entry = M::far_to(c.id).off, ret = uint16_t(entry + c.ret);
        std::vector<uint16_t> returns;
        m.fake(Rid::surf_select_context).action = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.id).returned);
        EXPECT_EQ(returns, std::vector<uint16_t>{ret});
        EXPECT_EQ(blocks.ips_in(entry, uint16_t(entry + c.ret + 5)), (std::vector<uint16_t>{entry, ret}));
    }
}

// The timed flip on a status port whose retrace bit is set for 10 of every
// 100 reads: measured once (50 reads to half a frame), then panned.
TEST(EgaPages, TimedFlipMeasuresOnceAndPans) {
    Bench b;
    int reads = 0;
    b.m.on_in(0x3DA, [&] { return uint8_t(reads++ % 100 < 10 ? 0x08 : 0x00); });
    b.m.set_ds_word(Ega::ds::surf_shown_page, 0);
    b.m.poke(Ega::dgroup, Ega::ds::surf_pan_last_low, {0xFF, 0x00, 0x01, 0x03});  // last low, last pel, request, pel
    b.m.set_ds_word(Ega::ds::surf_pan_offset, 0x0105);
    b.m.set_ds_word(Ega::ds::surf_half_frame_polls, 0);
    cpu_regs.IF = 0;
    b.m.outs.clear();
    CallResult r = b.m.call(Rid::mod_show_backbuffer);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(b.m.ds_word(Ega::ds::surf_half_frame_polls), 50);
    EXPECT_EQ(b.m.outs, (Outs{{0x3D4, 0x0C}, {0x3D5, 0x21}, {0x3D4, 0x0D}, {0x3D5, 0x05}, {0x3C0, 0x33}, {0x3C0, 0x03}}));
    EXPECT_EQ(b.m.byte(Ega::dgroup, Ega::ds::surf_pan_last_low), 0x05);
    EXPECT_EQ(b.m.byte(Ega::dgroup, Ega::ds::surf_pan_last_pel), 0x03);
    EXPECT_EQ(b.m.byte(Ega::dgroup, Ega::ds::surf_pan_request), 1) << "the request stays";
    EXPECT_EQ(r.regs.IF, 1);
    const int measured = reads;

    // Nothing changed: the plain write of the panned high byte ends the request.
    b.m.set_ds_word(Ega::ds::surf_shown_page, 0);
    b.m.outs.clear();
    ASSERT_TRUE(b.m.call(Rid::mod_show_backbuffer).returned);
    EXPECT_EQ(b.m.outs, (Outs{{0x3D4, 0x0C}, {0x3D5, 0x21}}));
    EXPECT_EQ(b.m.byte(Ega::dgroup, Ega::ds::surf_pan_request), 0);
    EXPECT_EQ(reads, measured);

    // A changed pel value on an unchanged low byte is timed again, without
    // a new measurement.
    b.m.poke(Ega::dgroup, Ega::ds::surf_pan_request, {0x01, 0x04});
    b.m.set_ds_word(Ega::ds::surf_shown_page, 0);
    b.m.outs.clear();
    ASSERT_TRUE(b.m.call(Rid::mod_show_backbuffer).returned);
    EXPECT_EQ(b.m.outs.size(), 6u);
    EXPECT_EQ(b.m.ds_word(Ega::ds::surf_half_frame_polls), 50);
}

// A flip reads the shown page's context's display start only after the pan
// request's test: the plain way for its high byte, the panned way after the
// pan offset, for their sum. Letters: r the request, o the pan offset, s
// the display start.
TEST(EgaPages, AFlipReadsTheDisplayStartAfterThePanRequest) {
    struct Case {
        uint8_t request;
        const char* want;
    };
    for (const Case& c : {Case{0, "rs"}, Case{1, "ros"}}) {
        SCOPED_TRACE(int(c.request));
        Bench b;
        b.m.on_in(0x3DA, [] { return uint8_t(0x08); });
        b.m.set_ds_word(Ega::ds::surf_shown_page, 0);
        // The low byte and pel as the last flip left them: no timed write.
        b.m.poke(Ega::dgroup, Ega::ds::surf_pan_last_low, {0x00, 0x00, c.request, 0x00});
        b.m.set_ds_word(Ega::ds::surf_pan_offset, 0);
        const uint16_t context = b.m.word(b.cs, uint16_t(Ega::cs::surf_page_contexts + 4));
        b.m.poke(Ega::dgroup, Ega::ds::surf_pan_last_low, {uint8_t(b.m.word(b.cs, context))});
        const uint32_t start = cpu_linear(b.cs, context), request = cpu_linear(Ega::dgroup, Ega::ds::surf_pan_request),
                       offset = cpu_linear(Ega::dgroup, Ega::ds::surf_pan_offset);
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::mod_show_backbuffer).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == request) seen += 'r';
                if (r.linear == offset) seen += 'o';
                if (r.linear == start) seen += 's';
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

// The clip window's setter compares the given context's target word with
// the current one's first, then loads each argument at its store. Letters:
// t and T the two target words, a to d the four arguments.
TEST(EgaPages, TheSurfaceClipSetterReadsEachArgumentAtItsStore) {
    Bench b;
    b.select_page(0);
    const uint16_t p1 = b.page_context(1);
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 12 - 6));
    const uint32_t given = cpu_linear(b.cs, uint16_t(p1 + 2)), current = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + 2));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(b.m.call(Rid::gfx_set_surface_clip_window_ega, {Far{p1, b.cs}, 13, 300, 7, 150}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == given) seen += 't';
            if (r.linear == current) seen += 'T';
            for (int i = 0; i < 4; i++)
                if (r.linear == bp + 10 + 2 * i) seen += char('a' + i);
        }
    }
    EXPECT_EQ(seen, "tTabcd");
}

TEST(EgaPages, SurfaceClipWindowOfAContext) {
    Bench b;
    b.select_page(0);
    // Page 1's context: the same plane 0 segment as the current one.
    const uint16_t p1 = b.page_context(1);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_surface_clip_window_ega, {Far{p1, b.cs}, 13, 300, 7, 150}).returned);
    const uint16_t want[] = {1, 37, 7, 150};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(b.m.word(b.cs, uint16_t(p1 + 12 + 2 * i)), want[i]);
        EXPECT_EQ(b.ctx(uint16_t(12 + 2 * i)), want[i]) << "the current context too";
    }
    EXPECT_EQ(b.ctx(26), 13);
    EXPECT_EQ(b.ctx(28), 300);
    // A surface's context: only it.
    b.m.poke_word(0x6000, 2, 0x5000);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_surface_clip_window_ega, {Far{0, 0x6000}, 0, 64, 0, 24}).returned);
    EXPECT_EQ(b.m.word(0x6000, 14), 8);
    EXPECT_EQ(b.ctx(14), 37);

    ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {-8, 320, 0, 200}).returned);
    EXPECT_EQ(b.ctx(12), 0x1FFF) << "a logical shift";
    EXPECT_EQ(cpu_regs.AX, 200);
    EXPECT_EQ(b.m.word(b.cs, uint16_t(p1 + 12)), 1) << "the page's own context kept";
}

// The path of equal +2 words stores every value twice, into the given
// context and into the current one, and jumps past the other path's six
// stores: seven instructions more than the path that writes the given
// context alone.
TEST(EgaPages, TheSurfaceClipWindowChargesEachPathsStores) {
    struct Case {
        bool current;
        uint64_t cycles;
    };
    for (const Case& c : {Case{true, 8 + 6 * 3 + 2}, Case{false, 8 + 6 * 2 + 1}}) {
        Bench b;
        b.select_page(0);
        b.m.poke_word(0x6000, 2, 0x5000);
        const Far context = c.current ? Far{b.page_context(1), b.cs} : Far{0, 0x6000};
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(Rid::gfx_set_surface_clip_window_ega, {context, 13, 300, 7, 150}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << (c.current ? "the current context's path" : "the other path");
    }
}

TEST(EgaPages, TextColoursKeepTheirLowNibble) {
    Bench b;
    b.m.set_ds_word(Ega::ds::text_state_seg, 0x6100);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_text_colors_ega, {0x1C, 0xF3}).returned);
    EXPECT_EQ(b.m.word(0x6100, 0), 0x0C);
    EXPECT_EQ(b.m.word(0x6100, 2), 0x03);
    EXPECT_EQ(cpu_regs.AX, 0x0C);
}

TEST(EgaClears, WholeMemoryAndClipWindow) {
    Bench b;
    ASSERT_TRUE(b.m.call(Rid::gfx_clear_screen, {0x0102}).returned);
    const Picture stripes = picture_of([](int x, int) { return uint8_t((x / 8) % 2 ? 1 : 2); });
    for (uint16_t start : {uint16_t(0), PAGE_1, uint16_t(0xE000)})
        EXPECT_EQ(difference(b.frame(start), stripes), "") << start;
    EXPECT_EQ(b.ref->colour(0xFFF8, 320 - 1, 0), 1) << "the last byte of the planes";
    EXPECT_EQ(b.ref->gc[5], 0);
    EXPECT_EQ(b.ref->map_mask, 0x0F);

    struct Case {
        int16_t x0, x1, y0, y1;
        int kept_x0, kept_x1;  // pixels cleared in each row of the window
    };
    for (Case c : {Case{4, 100, 10, 20, 0, 96}, Case{16, 24, 3, 9, 16, 24}, Case{0, 320, 5, 17, 0, 320},
                   Case{8, 32, 30, 32, 8, 32}, Case{8, 8, 0, 10, 0, 0}, Case{0, 320, 9, 9, 0, 0}}) {
        Bench p;
        p.paint_ground(0);
        ASSERT_TRUE(p.m.call(Rid::gfx_set_clip_window_ega, {c.x0, c.x1, c.y0, c.y1}).returned);
        p.m.outs.clear();
        ASSERT_TRUE(p.m.call(Rid::gfx_clear_clip_window_ega, {0x1E}).returned);
        Picture want = picture_of(ground);
        for (int y = c.y0; y < c.y1; y++)
            for (int x = c.kept_x0; x < c.kept_x1; x++) want.at(x, y) = 0x0E;
        if (c.kept_x1 == c.kept_x0) {
            EXPECT_TRUE(p.m.outs.empty());
        } else {
            EXPECT_EQ(p.ref->gc[5], 0);
            EXPECT_EQ(p.ref->map_mask, 0x0F);
            EXPECT_EQ(p.ref->gc[8], 0xFF);
        }
        p.expect_page(0, want, "clear_window_" + std::to_string(c.x0) + "_" + std::to_string(c.x1));
    }

    // Off the screen, colour 5 without plane 1: planes 0 and 2 set.
    for (const Surface& s : {FOUR, Surface{64, 24, {0x5000, 0, 0x5200, 0x5300}}}) {
        Bench o;
        paint_surface(o, s);
        select_surface(o, s);
        ASSERT_TRUE(o.m.call(Rid::gfx_set_clip_window_ega, {8, 40, 2, 9}).returned);
        o.m.outs.clear();
        ASSERT_TRUE(o.m.call(Rid::gfx_clear_clip_window_ega, {0x05}).returned);
        EXPECT_TRUE(o.m.outs.empty());
        Picture want = surface_ground(s);
        for (int y = 2; y < 9; y++)
            for (int x = 8; x < 40; x++) want.at(x, y) = 0x05;
        EXPECT_EQ(difference(surface_picture(o, s), want), "");
        expect_outside_untouched(o, s, "clear");
    }
}

// A window narrower than the rows: off the screen each row is stored byte by
// byte in each present plane, on the screen as words and an odd byte for all
// four planes at once. Two columns more cost two stores a row a plane off
// the screen, one a row on it.
TEST(EgaClears, NarrowWindowsStoreBytesOffTheScreenAndWordsOnIt) {
    const Surface wide{320, 12, {0x5000, 0x5400, 0x5800, 0x5C00}};
    constexpr int ROWS = 5;
    struct Case {
        bool screen;
        uint16_t columns;
        uint64_t two_more;  // the cycles two columns more add
    };
    for (const Case& c : {Case{false, 4, 4 * ROWS * 2}, Case{false, 11, 4 * ROWS * 2}, Case{true, 4, ROWS},
                          Case{true, 11, ROWS}}) {
        uint64_t spent[2];
        for (int k = 0; k < 2; k++) {
            Bench b;
            if (!c.screen) select_surface(b, wide);
            ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {int16_t(0), int16_t(8 * (c.columns + 2 * k)), int16_t(2),
                                                                 int16_t(2 + ROWS)}).returned);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(b.m.call(Rid::gfx_clear_clip_window_ega, {0x05}).returned);
            spent[k] = cpu_cycles - start;
        }
        EXPECT_EQ(spent[1] - spent[0], c.two_more) << (c.screen ? "screen " : "surface ") << c.columns;
    }
}

TEST(EgaSurfaces, CreatedInTheBlockAndThePool) {
    struct Case {
        uint16_t width, height, mask;
        uint16_t paragraphs;
        std::vector<uint8_t> header_12_15;
        std::vector<uint16_t> planes;  // paragraphs after the block's segment, -1 absent
        uint16_t padding;
    };
    const uint16_t NONE = 0xFFFF;
    const Case cases[] = {
        {88, 112, 0x0F, 310, {0x01, 0x02, 0x04, 0x08}, {0, 77, 154, 231}, 0},
        {24, 7, 0x0F, 10, {0x01, 0x02, 0x04, 0xB8}, {0, 2, 4, 6}, 11},
        {24, 7, 0x05, 6, {0x01, 0x04, 0x00, 0xB0}, {0, NONE, 2, NONE}, 11},
        {24, 7, 0x00, 2, {0x00, 0x00, 0x00, 0xB0}, {NONE, NONE, NONE, NONE}, 11},
        {24, 7, 0x1F, 10, {0x01, 0x02, 0x04, 0xB8}, {0, 2, 4, 6}, 11},
        {12, 3, 0x01, 3, {0x01, 0x00, 0x00, 0xD0}, {0, NONE, NONE, NONE}, 13},
    };
    constexpr uint16_t BLOCK = 0x6000;
    for (const Case& c : cases) {
        Bench b;
        Fake& alloc = b.m.fake(Rid::mem_alloc);
        alloc.action = [] { cpu_regs.DX = BLOCK, cpu_regs.AX = 0; };
        for (uint16_t i = 0; i < 16; i++) b.m.poke(BLOCK, i, {0xEE});
        const uint16_t at = b.m.word(b.cs, Ega::cs::surf_pool_top);
        CallResult r = b.m.call(Rid::surf_create_buffer_ega, {c.width, c.height, c.mask});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(alloc.arg(0, 0), Ega::ds::surf_buffer_name);
        EXPECT_EQ(alloc.arg(0, 1), c.paragraphs) << c.width << "x" << c.height << " mask " << c.mask;
        EXPECT_EQ((Far{r.regs.AX, r.regs.DX}), (Far{at, b.cs}));
        const uint16_t bytes = uint16_t(c.width >> 3);
        EXPECT_EQ(b.m.word(BLOCK, 0), bytes);
        EXPECT_EQ(b.m.word(BLOCK, 2), c.height);
        for (uint16_t i = 4; i < 12; i++) EXPECT_EQ(b.m.byte(BLOCK, i), 0);
        for (uint16_t i = 0; i < 4; i++) EXPECT_EQ(b.m.byte(BLOCK, uint16_t(12 + i)), c.header_12_15[i]) << "byte " << 12 + i;
        for (uint16_t p = 0; p < 4; p++)
            EXPECT_EQ(b.m.word(b.cs, uint16_t(at + 2 + 2 * p)), c.planes[p] == NONE ? 0 : uint16_t(BLOCK + c.planes[p]))
                << "plane " << p;
        const uint16_t fields[] = {0, 0, 0, 0, 0, uint16_t(at + 30), 0, bytes, 0, c.height, bytes, c.padding, c.width, 0, c.width};
        for (uint16_t i : {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
            EXPECT_EQ(b.m.word(b.cs, uint16_t(at + 2 * i)), fields[i]) << "context word " << i;
        for (uint16_t y = 0; y < c.height; y++)
            ASSERT_EQ(b.m.word(b.cs, uint16_t(at + 30 + 2 * y)), 16 + y * bytes) << "row " << y;
        EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), at + 30 + 2 * c.height);
    }
}

// Only SI and DI outlive the allocation: after it the header, the pool's
// test, the context and the row table load the height and the width again
// from the frame, and each plane's TEST, before the call and after it,
// reads the mask's byte. Letters: w width, h height, m mask, t the pool's
// top, | the allocation.
TEST(EgaSurfaces, TheCreationLoadsItsArgumentsFromTheFrameAtEachStep) {
    Bench b;
    b.m.fake(Rid::mem_alloc).action = [] {
        cpu_regs.DX = 0x6000, cpu_regs.AX = 0;
        read_log_detail::seen.push_back({0xFFFFFFFF, 0});  // the call's mark
    };
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 12));
    const std::pair<uint32_t, char> names[] = {
        {bp + 6, 'w'}, {bp + 8, 'h'}, {bp + 10, 'm'}, {cpu_linear(b.cs, Ega::cs::surf_pool_top), 't'}, {0xFFFFFFFF, '|'}};
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(b.m.call(Rid::surf_create_buffer_ega, {24, 7, 0x05}).returned);
        for (const ReadSeen& r : log.all())
            for (const auto& [at, letter] : names)
                if (r.linear == at) seen += letter;
    }
    EXPECT_EQ(seen, "whmmmm|" "hmmmm" "ht" "mmmmwh" "h");
}

TEST(EgaSurfaces, PoolIsAStackWithAFatalEnd) {
    Bench b;
    b.m.fake(Rid::mem_alloc).action = [] { cpu_regs.DX = 0x6000; };
    Fake& fatal = b.m.fake(Rid::sys_fatal_error);
    const uint16_t first = b.m.word(b.cs, Ega::cs::surf_pool_top);
    CallResult r1 = b.m.call(Rid::surf_create_buffer_ega, {64, 10, 0x0F});
    CallResult r2 = b.m.call(Rid::surf_create_buffer_ega, {64, 10, 0x0F});
    EXPECT_EQ(r1.regs.AX, first);
    EXPECT_EQ(r2.regs.AX, first + 50) << "the second where the first one's rows end";

    // A new top of 9747h is taken, 9748h is the stop with its message.
    for (uint16_t top : {uint16_t(0x9747), uint16_t(0x9748)}) {
        b.m.poke_word(b.cs, Ega::cs::surf_pool_top, uint16_t(top - 2 * (4 + 15)));
        const size_t stops = fatal.count();
        ASSERT_TRUE(b.m.call(Rid::surf_create_buffer_ega, {8, 4, 0x01}).returned);
        EXPECT_EQ(fatal.count() - stops, top == 0x9748 ? 1u : 0u);
        if (top == 0x9748) {
            EXPECT_EQ(fatal.arg(fatal.count() - 1, 0), Ega::ds::surf_pool_full_msg);
        } else {
            EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), 0x9747);
        }
    }
}

// A surface writes its header, the pool top and its context with the row
// table, nothing else: a height of 0 has no row table; the largest height an
// empty pool holds ends its table two bytes below the pool's end.
// Each fatal stop's last stretch: the message pushed and sys_fatal_error
// (2AF7:00BE, the routines' own segment) called by PUSH CS and a near CALL.
TEST(EgaSurfaces, FatalStopsPushCsForTheirCallIntoTheSegment) {
    struct Case {
        const char* what;
        Rid rid;
        uint16_t args[7];
        int n;
        uint16_t top;  // the pool top set before the call (0: as set up)
        uint64_t last;
    };
    const Case cases[] = {
        {"nine pages", Rid::surf_init_screen_pages_ega, {320, 200, 0, 0, 0, 9, 0}, 7, 0, 4},     // MOV, PUSH, PUSH CS, CALL
        {"pool out", Rid::surf_init_screen_pages_ega, {320, 1785, 0, 0, 0, 2, 0}, 7, 0, 5},      // the digit, MOV, PUSH, PUSH CS, CALL
        {"buffer pool full", Rid::surf_create_buffer_ega, {8, 4, 0x01}, 3, 0x9748 - 38, 6},  // DS (2), MOV, PUSH, PUSH CS, CALL
    };
    for (const Case& c : cases) {
        Bench b;
        b.m.fake(Rid::mem_alloc).action = [] { cpu_regs.DX = 0x6000; };
        Fake& fatal = b.m.fake(Rid::sys_fatal_error);
        if (c.top) b.m.poke_word(b.cs, Ega::cs::surf_pool_top, c.top);
        EntryCharge charge;
        const CallResult r = c.n == 7 ? b.m.call(c.rid, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6]})
                                      : b.m.call(c.rid, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned) << c.what;
        ASSERT_EQ(fatal.count(), 1u) << c.what;
        EXPECT_EQ(charge.charges().back(), c.last) << c.what;
    }
}

TEST(EgaSurfaces, NothingIsWrittenPastTheNewContext) {
    constexpr uint16_t BLOCK = 0x6000;
    struct Case {
        uint16_t width, height;
    };
    for (const Case& c : {Case{64, 0}, Case{288, 1784}}) {
        SCOPED_TRACE(c.height);
        Bench b;
        b.m.fake(Rid::mem_alloc).action = [] { cpu_regs.DX = BLOCK; };
        const uint16_t at = Ega::cs::surf_pool_start;
        b.m.poke_word(b.cs, Ega::cs::surf_pool_top, at);
        ASSERT_TRUE(b.m.call(Rid::surf_create_buffer_ega, {c.width, c.height, 0x01}).returned);
        const uint16_t end = uint16_t(at + 30 + 2 * c.height);
        EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), end);
        const ByteRanges allowed = {{RoutineMachine::lin(BLOCK, 0), 16},
                                    {RoutineMachine::lin(b.cs, Ega::cs::surf_pool_top), 2},
                                    {RoutineMachine::lin(b.cs, at), uint32_t(end - at)}};
        for (const auto& [start, length] : b.m.writes()) {
            bool inside = false;
            for (const auto& [lo, n] : allowed) inside |= start >= lo && start + length <= lo + n;
            EXPECT_TRUE(inside) << length << " bytes written at linear " << std::hex << start;
        }
        const uint16_t bytes = uint16_t(c.width >> 3);
        for (uint16_t y = 0; y < c.height; y++)
            ASSERT_EQ(b.m.word(b.cs, uint16_t(at + 30 + 2 * y)), uint16_t(16 + y * bytes)) << "row " << y;
    }
}

// Bytes 12 to 15 of the header are zeroed one at a time before the plane
// bits go in: each byte's first write is a store that starts at it.
std::vector<uint32_t> g_write_starts;
TEST(EgaSurfaces, HeaderBytesTwelveToFifteenAreZeroedOneByOne) {
    constexpr uint16_t BLOCK = 0x6000;
    for (uint16_t at = 12; at < 16; at++) {
        Bench b;
        b.m.fake(Rid::mem_alloc).action = [] { cpu_regs.DX = BLOCK; };
        for (uint16_t i = 0; i < 16; i++) b.m.poke(BLOCK, i, {0xEE});
        g_write_starts.clear();
        {
            WriteWatch watch(RoutineMachine::lin(BLOCK, at), [](uint32_t start, uint16_t) { g_write_starts.push_back(start); });
            ASSERT_TRUE(b.m.call(Rid::surf_create_buffer_ega, {24, 7, 0x0F}).returned);
        }
        ASSERT_FALSE(g_write_starts.empty());
        EXPECT_EQ(g_write_starts.front(), RoutineMachine::lin(BLOCK, at)) << "byte " << at << "'s first write";
    }
}

TEST(EgaSurfaces, PaletteRegistersOneByOneThenTheBorder) {
    Bench b;
    for (uint16_t i = 0; i < 17; i++) b.m.poke(Ega::dgroup, uint16_t(0x8000 + i), {uint8_t(0x30 + i)});
    std::vector<uint16_t> bx;
    std::vector<uint64_t> int_at;
    b.m.on_int(0x10, [&] {
        bx.push_back(cpu_regs.BX);
        int_at.push_back(cpu_cycles);
    });
    {
        const uint64_t start = cpu_cycles;
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(Rid::gfx_set_palette_registers_ega, {0x8000}).returned);
        // Timed at its INTs: the six instructions before the loop and the
        // pass's MOV AX, MOV BH and INT; INC SI, INC BL, LOOP and the next
        // MOV AX, MOV BH, INT; the last LOOP falls to MOV BH, MOV AL and the
        // border's INT; then POP SI; POP BP; RETF.
        ASSERT_EQ(int_at.size(), 17u);
        EXPECT_EQ(int_at[0] - start, 6u + 3u);
        for (size_t k = 0; k + 1 < int_at.size(); k++) EXPECT_EQ(int_at[k + 1] - int_at[k], 6u) << "INT " << k + 1;
        EXPECT_EQ(charge.charges().back(), 3u);
    }
    ASSERT_EQ(b.m.ints.size(), 17u);
    for (uint16_t i = 0; i < 16; i++) {
        EXPECT_EQ(b.m.ints[i].second, 0x1000);
        EXPECT_EQ(bx[i], uint16_t((0x30 + i) << 8 | i));
    }
    EXPECT_EQ(b.m.ints[16].second, 0x1001);
    EXPECT_EQ(bx[16], 0x4010);

    // One register: the low bytes of both words.
    ASSERT_TRUE(b.m.call(Rid::gfx_set_palette_register_ega, {0x0103, 0x203F}).returned);
    EXPECT_EQ(b.m.ints.back().second, 0x1000);
    EXPECT_EQ(bx.back(), 0x3F03);
}

// The 33 bytes put the loop's head at 8052 (where its LOOP polls, after
// every pass but the last), the INT 10h in it returning to 8059, the
// border's run the last pass falls into at 805E and its INT 10h returning
// to 8064.
TEST(EgaSurfaces, ThePaletteTablesLoopRunsWhereItsBytesPutIt) {
    M m;
    std::vector<uint16_t> int_returns;
    m.on_int(0x10, [&int_returns] { int_returns.push_back(cpu_ip); });
    std::vector<uint16_t> ips, polls;
    {
        PollTrail trail(m.traces);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Rid::gfx_set_palette_registers_ega, {0x8000}).returned);
        ips = blocks.ips_in(0x8046, 0x8067);
        for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
    }
    std::vector<uint16_t> want_ips{0x8046}, want_returns;
    for (int i = 0; i < 16; i++) {
        want_ips.insert(want_ips.end(), {0x8052, 0x8059});
        want_returns.push_back(0x8059);
    }
    want_ips.insert(want_ips.end(), {0x805E, 0x8064});
    want_returns.push_back(0x8064);
    EXPECT_EQ(ips, want_ips);
    EXPECT_EQ(polls, std::vector<uint16_t>(15, 0x8052));
    EXPECT_EQ(int_returns, want_returns);
}

// The page copies: page 1 (its own picture) into page 0, by the copy's own rule
// for each destination pixel. The row loops close with DEC and JG, so a
// height of 0 or less copies one row, -32768 (whose decrement overflows)
// among them, on both paths.
TEST(EgaPageCopy, AlignedAndShifted) {
    struct Case {
        uint16_t x, y, width;
        int16_t height, shift;
    };
    const Case cases[] = {{40, 10, 80, 5, 0}, {45, 10, 83, 5, 0}, {40, 30, 80, 0, 0},  {40, 40, 80, -3, 0},
                          {40, 50, 80, 6, 8}, {40, 60, 80, 6, 1}, {40, 70, 80, 6, 9}, {48, 80, 64, 6, -1},
                          {16, 90, 8, 4, 3},  {40, 100, 80, INT16_MIN, 0}, {40, 110, 80, INT16_MIN, 1}};
    for (bool shown : {false, true}) {
        Bench b;
        b.paint_ground(0);
        b.paint(PAGE_1, picture_of(other_ground));
        b.select_page(0);
        b.m.set_ds_word(Ega::ds::surf_shown_page, 1);
        Picture want = picture_of(ground);
        const Picture source = picture_of(other_ground);
        for (const Case& c : cases) {
            b.m.outs.clear();
            if (shown) {
                ASSERT_TRUE(b.m.call(Rid::gfx_copy_shown_page_rect_ega, {c.x, c.y, c.width, c.height, c.shift}).returned);
            } else {
                ASSERT_TRUE(b.m.call(Rid::gfx_copy_page_rect_ega, {1, c.x, c.y, c.width, c.height, c.shift}).returned);
            }
            const int d = c.width >> 3, rows = c.height > 0 ? c.height : 1, f = c.shift & 7;
            const int src0 = (c.x >> 3) * 8, dst0 = ((c.x >> 3) + (c.shift >> 3)) * 8;
            for (int r = 0; r < rows; r++)
                for (int i = 0; i < 8 * d; i++) want.at(dst0 + i, c.y + r) = source.at(src0 + i + f, c.y + r);
            if (f == 0) {
                b.expect_baseline("aligned copy", 0x0F);
            } else {
                EXPECT_EQ(b.ref->map_mask, 0x01);
                EXPECT_EQ(b.ref->gc[4], 0);
            }
        }
        b.expect_page(0, want, shown ? "copy_shown_page" : "copy_page");
        EXPECT_EQ(difference(b.frame(PAGE_1), source), "") << "the source page";
    }
}

namespace page_read {
inline uint32_t page_word;  // where the source page lies: an argument or the shown page
}

// Both copies store the first byte column and the width in bytes and find
// the destination before they read the source page (the shown page through
// SS, with DS already at A000h). A page word that turns from 0 to 1 when the
// first byte column is stored is read as 1: page 1 is copied.
TEST(EgaPageCopy, TheSourcePageIsReadAfterTheLocals) {
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown page" : "page argument");
        Bench b;
        b.paint_ground(0);
        b.paint(PAGE_1, picture_of(other_ground));
        b.select_page(0);
        b.m.set_ds_word(Ega::ds::surf_shown_page, 0);
        const int args = shown ? 5 : 6;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * args - 4 - 2);
        page_read::page_word = shown ? cpu_linear(Ega::dgroup, Ega::ds::surf_shown_page)
                                     : cpu_linear(Ega::dgroup, uint16_t(bp + 6));
        {
            WriteWatch w(cpu_linear(Ega::dgroup, uint16_t(bp - 2)), [](uint32_t, uint16_t) {
                cpu_memory[page_read::page_word] = 1, cpu_memory[page_read::page_word + 1] = 0;
            });
            const CallResult r = shown ? b.m.call(Rid::gfx_copy_shown_page_rect_ega, {40, 10, 80, 5, 0})
                                       : b.m.call(Rid::gfx_copy_page_rect_ega, {0, 40, 10, 80, 5, 0});
            ASSERT_TRUE(r.returned);
        }
        Picture want = picture_of(ground);
        const Picture source = picture_of(other_ground);
        for (int y = 10; y < 15; y++)
            for (int x = 40; x < 120; x++) want.at(x, y) = source.at(x, y);
        b.expect_page(0, want, shown ? "shown_page_read_late" : "page_read_late");
    }
}

// The row stride is read where each path adds it: the byte-aligned path
// once, for its step, before the width in bytes; the shifted path at each
// row's end, for SI's ADD and again for DI's, and not before. Letters: b
// the first read of the width in bytes, r the stride.
TEST(EgaPageCopy, TheStrideIsReadWhereEachPathAddsIt) {
    struct Case {
        uint16_t shift;
        std::string want;
    };
    const Case cases[] = {{0, "rb"}, {1, "b" "rr" "rr" "rr"}};
    for (const Case& c : cases) {
        Bench b;
        b.select_page(0);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 6 - 4 - 2);
        const uint32_t stride = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_stride));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::gfx_copy_page_rect_ega, {1, 40, 10, 16, 3, c.shift}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == cpu_linear(Ega::dgroup, uint16_t(bp - 4)) && seen.find('b') == std::string::npos) seen += 'b';
                if (r.linear == stride) seen += 'r';
            }
        }
        EXPECT_EQ(seen, c.want) << "shift " << c.shift;
    }
}

// The shifted path sets its two byte counts from one load of [BP-4], then
// each plane of each row loads d from [BP-6] for its count and again for
// DI's step back, then [BP-4] for SI's: both copies, two rows. Letters: b
// [BP-4], d [BP-6], from the shifted path's set-up on (the first b).
TEST(EgaPageCopy, TheShiftedPathTakesTheByteCountsFromTheFrameAtEachPlane) {
    std::string plane_reads;
    for (int i = 0; i < 8; i++) plane_reads += "ddb";
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown page" : "page");
        Bench b;
        b.select_page(0);
        const Rid id = shown ? Rid::gfx_copy_shown_page_rect_ega : Rid::gfx_copy_page_rect_ega;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * (shown ? 5 : 6) - 4 - 2);
        const uint32_t bytes = cpu_linear(Ega::dgroup, uint16_t(bp - 4)), dest = cpu_linear(Ega::dgroup, uint16_t(bp - 6));
        std::string seen;
        {
            ReadLog log;
            const CallResult r = shown ? b.m.call(id, {40, 10, 16, 2, 1}) : b.m.call(id, {1, 40, 10, 16, 2, 1});
            ASSERT_TRUE(r.returned);
            for (const ReadSeen& e : log.all()) {
                if (e.linear == bytes) seen += 'b';
                if (e.linear == dest) seen += 'd';
            }
        }
        EXPECT_EQ(seen, "b" + plane_reads);
    }
}

TEST(EgaPageCopy, ShownPageIntoASurface) {
    struct Case {
        int16_t sx;
        uint16_t sy;
        int16_t dx;
        uint16_t dy;
        int16_t width, height;
    };
    const Surface s192{192, 40, {0x5000, 0x5100, 0, 0x5300}};
    // A height of 0 or less saves one row, -32768 among them.
    for (const Case& c : {Case{64, 85, 0, 0, 192, 34}, Case{5, 3, 16, 36, 13, 0}, Case{80, 88, 8, 2, 160, 24},
                          Case{24, 7, 32, 38, 40, INT16_MIN}}) {
        Bench b;
        b.paint_ground(0);
        b.paint(PAGE_1, picture_of(other_ground));
        b.m.set_ds_word(Ega::ds::surf_shown_page, 1);
        paint_surface(b, s192);
        select_surface(b, s192);
        Picture want = surface_ground(s192);
        const Picture source = picture_of(other_ground);
        const int bytes = c.width >> 3, rows = c.height > 0 ? c.height : 1;
        for (int r = 0; r < rows; r++)
            for (int i = 0; i < 8 * bytes; i++)
                want.at((c.dx >> 3) * 8 + i, c.dy + r) = source.at((c.sx >> 3) * 8 + i, c.sy + r) & 0x0B;
        ASSERT_TRUE(b.m.call(Rid::gfx_copy_screen_rect_ega, {c.sx, c.sy, c.dx, c.dy, c.width, c.height}).returned);
        EXPECT_EQ(difference(surface_picture(b, s192), want), "") << c.sx << "," << c.sy;
        EXPECT_EQ(b.ref->gc[4], 3) << "read map select left at plane 3";
        EXPECT_EQ(b.m.word(Ega::dgroup, RoutineMachine::STACK_TOP - 12), uint16_t(c.sx >> 3)) << "sx divided in place";
        save_png(surface_picture(b, s192), "screen_rect_saved_" + std::to_string(c.sx));
    }
}

// Each plane's segment word is read by the plane's test and, for a present
// plane, read again for ES: a surface without plane 2, so planes 0, 1 and 3
// read theirs twice and plane 2 once.
TEST(EgaPageCopy, TheScreenCopyLoadsAPresentPlanesSegmentAgainForES) {
    const Surface s192{192, 40, {0x5000, 0x5100, 0, 0x5300}};
    Bench b;
    b.paint_ground(0);
    paint_surface(b, s192);
    select_surface(b, s192);
    const uint32_t planes = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::target_segment));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(b.m.call(Rid::gfx_copy_screen_rect_ega, {64, 85, 0, 0, 16, 2}).returned);
        for (const ReadSeen& r : log.within(planes, planes + 8)) seen += char('0' + (r.linear - planes) / 2);
    }
    EXPECT_EQ(seen, "0011233");
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Sizes the callers never pass run as the DOS loops run them, inside
// emulated memory: a shifted copy under 8 pixels moves 65536 bytes a plane,
// a negative save width 65535 bytes a row.
TEST(EgaSizes, WhatTheDosLoopsDo) {
    {
        Bench b;
        b.paint_ground(0);
        b.m.budget = 20'000'000;
        CallResult r = b.m.call(Rid::gfx_copy_page_rect_ega, {0, 0, 10, 4, 1, 3});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(b.ref->map_mask, 0x01);
    }
    {
        Bench b;
        paint_surface(b, FOUR);
        select_surface(b, FOUR);
        b.m.budget = 20'000'000;
        EXPECT_TRUE(b.m.call(Rid::gfx_copy_screen_rect_ega, {0, 0, 0, 0, -8, 1}).returned);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A frame of 65536 status reads or more: the count wraps, 0 is stored and
// the delay after it makes 65536 reads. The pass that wraps leaves at its
// JZ, after INC CX: two instructions, then the store's two and the wait's
// first read after its three.
TEST(EgaPages, MeasurementThatWrapsStoresZero) {
    Bench b;
    int reads = 0;
    std::vector<uint64_t> at;  // the last counting read and the one after it
    b.m.on_in(0x3DA, [&] {
        if (reads == 65536 || reads == 65537) at.push_back(cpu_cycles);
        return uint8_t(reads++ == 0 || reads > 70000 ? 0x08 : 0x00);
    });
    b.m.budget = 200'000'000;
    b.m.poke(Ega::dgroup, Ega::ds::surf_pan_last_low, {0xFF, 0x00, 0x01, 0x00});
    b.m.set_ds_word(Ega::ds::surf_half_frame_polls, 0);
    ASSERT_TRUE(b.m.call(Rid::mod_show_backbuffer).returned);
    EXPECT_EQ(b.m.ds_word(Ega::ds::surf_half_frame_polls), 0);
    EXPECT_EQ(reads, 70001 + 65536);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 2u + 2u + 3u + cpu_io_wait_in_byte);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The page and screen copies leave through their saved registers, SP back
// from BP, BP and the far return: six instructions, one block.
TEST(EgaPageCopy, TheExitChargesItsSixInstructions) {
    const Surface s192{192, 40, {0x5000, 0x5100, 0, 0x5300}};
    for (const Rid id : {Rid::gfx_copy_page_rect_ega, Rid::gfx_copy_shown_page_rect_ega, Rid::gfx_copy_screen_rect_ega}) {
        Bench b;
        b.paint_ground(0);
        b.paint(PAGE_1, picture_of(other_ground));
        if (id == Rid::gfx_copy_screen_rect_ega) {
            b.m.set_ds_word(Ega::ds::surf_shown_page, 1);
            paint_surface(b, s192);
            select_surface(b, s192);
        }
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            const CallResult r = id == Rid::gfx_copy_page_rect_ega ? b.m.call(id, {1, 40, 10, 80, 5, 0})
                                 : id == Rid::gfx_copy_shown_page_rect_ega ? b.m.call(id, {40, 10, 80, 5, 0})
                                                                           : b.m.call(id, {64, 85, 0, 0, 7, 4});  // no byte moved
            ASSERT_TRUE(r.returned);
            charges = charge.charges();
        }
        ASSERT_FALSE(charges.empty());
        EXPECT_EQ(charges.back(), 6u) << Ega::addr[size_t(id)].name;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The screen copy's plane loop, timed at its port writes: the index OUT
// (MOV DX,3CEh; MOV AL,4; OUT), the plane's OUT (INC DX; MOV AL,p; OUT),
// then the segment test (2), a present plane's loads (4) and its rows (6
// each), and the loop's step (3) before the next plane's index OUT.
std::vector<std::pair<uint16_t, uint64_t>> gc_times;
bool (*fixture_out)(uint16_t, uint8_t) = nullptr;
bool timed_out(uint16_t port, uint8_t v) {
    if (port == 0x3CE || port == 0x3CF) gc_times.push_back({port, cpu_cycles});
    return fixture_out ? fixture_out(port, v) : false;
}
TEST(EgaPageCopy, TheScreenCopysPlaneLoopChargesEachOutItsTestAndItsStep) {
    const Surface s192{192, 40, {0x5000, 0x5100, 0, 0x5300}};  // no plane 2
    Bench b;
    b.paint_ground(0);
    b.m.set_ds_word(Ega::ds::surf_shown_page, 1);
    paint_surface(b, s192);
    select_surface(b, s192);
    gc_times.clear();
    fixture_out = cpu_port_out_hook;
    cpu_port_out_hook = timed_out;
    const int16_t rows = 3;
    const uint64_t start = cpu_cycles;
    const CallResult r = b.m.call(Rid::gfx_copy_screen_rect_ega, {64, 85, 0, 0, 16, rows});
    cpu_port_out_hook = fixture_out;
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(gc_times.size(), 8u);
    const uint64_t wait = cpu_io_wait_out_byte;
    // The frame (6), the three shifts (6), the shown page's source word and
    // step (13), the destination's (9), CLD and DS (3), the plane counter
    // (1); then MOV DX,3CEh; MOV AL,4 and the first OUT.
    EXPECT_EQ(gc_times[0].second - start, 38u + 2 + 1 + wait) << "to the first index OUT";
    for (int p = 0; p < 4; p++) {
        SCOPED_TRACE(p);
        EXPECT_EQ(gc_times[2 * p].first, 0x3CE);
        EXPECT_EQ(gc_times[2 * p + 1].second - gc_times[2 * p].second, 3u + wait) << "the plane's OUT";
        if (p < 3) {
            // The REP MOVSB's repetitions are charged with it.
            const uint64_t body = p == 2 ? 2 : 2 + 4 + rows * (6 + 2);
            EXPECT_EQ(gc_times[2 * p + 2].second - gc_times[2 * p + 1].second, body + 3 + 3 + wait) << "to the next index OUT";
        }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The page copies timed at their port writes. The aligned path: the frame
// (6) and the set-up to the map mask's OUT (30 + 3), the mode's OUT (3), the
// step and the count (3), each row (6 + its bytes), the mode put back (2).
// The shifted path: the table jump and byte counts (7), then each plane's
// map mask OUT (4), its read map OUT (4), the first byte (3), 9 a byte and
// the plane's end (5), the row's end (5) before the next row's plane 3.
std::vector<std::pair<uint16_t, uint64_t>> word_times;
bool (*fixture_word_out)(uint16_t, uint8_t) = nullptr;
bool timed_word_out(uint16_t port, uint8_t v) {
    if (port == 0x3C4 || port == 0x3CE) word_times.push_back({uint16_t(port << 8 | v), cpu_cycles});
    return fixture_word_out ? fixture_word_out(port, v) : false;
}
TEST(EgaPageCopy, EachPathsRunsEndAtTheirPortWrites) {
    const uint64_t wait = cpu_io_wait_out_word;
    for (const Rid id : {Rid::gfx_copy_page_rect_ega, Rid::gfx_copy_shown_page_rect_ega})
        for (const int16_t shift : {0, 3}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + " shift " + std::to_string(shift));
            Bench b;
            b.paint_ground(0);
            b.paint(PAGE_1, picture_of(other_ground));
            b.select_page(0);
            b.m.set_ds_word(Ega::ds::surf_shown_page, 1);
            const int16_t rows = 2, bytes = 3;
            word_times.clear();
            fixture_word_out = cpu_port_out_hook;
            cpu_port_out_hook = timed_word_out;
            const uint64_t start = cpu_cycles;
            const CallResult r = id == Rid::gfx_copy_page_rect_ega ? b.m.call(id, {1, 40, 10, 8 * bytes, rows, shift})
                                                                    : b.m.call(id, {40, 10, 8 * bytes, rows, shift});
            cpu_port_out_hook = fixture_word_out;
            ASSERT_TRUE(r.returned);
            std::vector<uint64_t> t;
            for (const auto& [pv, c] : word_times) t.push_back(c);
            if (shift == 0) {
                ASSERT_EQ(t.size(), 3u);
                EXPECT_EQ(t[0] - start, 39u + wait);
                EXPECT_EQ(t[1] - t[0], 3u + wait);
                EXPECT_EQ(t[2] - t[1], 3u + rows * (6u + bytes) + 2u + wait);
            } else {
                ASSERT_EQ(t.size(), size_t(8 * rows));
                EXPECT_EQ(t[0] - start, 36u + 7u + 4u + wait);
                for (size_t k = 0; k + 1 < t.size(); k++) {
                    const bool seq = k % 2 == 0;
                    const uint64_t plane_end = 3u + 9u * bytes + 5u + ((k % 8) == 7 ? 5u : 0u);
                    EXPECT_EQ(t[k + 1] - t[k], (seq ? 4u : plane_end + 4u) + wait) << "write " << k;
                }
            }
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The flip timed at its port accesses. Plain: the entry (12), AH from the
// context and the jump (2), MOV AL,0Ch and the OUT (2), then 4 to the
// return. Timed: the sum and the low byte's test (5), the pel's test when
// the low byte is the same (2), the stores and the status port (5), each
// wait's pass 3, each counting pass 5 (INC, JZ, IN, TEST, jump), the two
// CRTC OUTs 3 apart, the two attribute OUTs 2 apart.
std::vector<std::pair<uint16_t, uint64_t>> flip_outs;
bool (*flip_fixture_out)(uint16_t, uint8_t) = nullptr;
bool flip_out(uint16_t port, uint8_t v) {
    flip_outs.push_back({uint16_t(port << 8 | v), cpu_cycles});
    return flip_fixture_out ? flip_fixture_out(port, v) : false;
}
TEST(EgaPages, TheFlipsRunsEndAtItsPortAccesses) {
    Bench b;
    int reads = 0;
    std::vector<uint64_t> in_at;
    b.m.on_in(0x3DA, [&] {
        in_at.push_back(cpu_cycles);
        return uint8_t(reads++ % 100 < 10 ? 0x08 : 0x00);
    });
    auto flip = [&](std::vector<uint64_t>& charges) {
        flip_outs.clear();
        in_at.clear();
        flip_fixture_out = cpu_port_out_hook;
        cpu_port_out_hook = flip_out;
        const uint64_t start = cpu_cycles;
        EntryCharge charge;
        b.m.set_ds_word(Ega::ds::surf_shown_page, 0);
        EXPECT_TRUE(b.m.call(Rid::mod_show_backbuffer).returned);
        cpu_port_out_hook = flip_fixture_out;
        charges = charge.charges();
        return start;
    };
    std::vector<uint64_t> charges;
    const uint64_t wait_w = cpu_io_wait_out_word, wait_b = cpu_io_wait_out_byte;

    // Plain.
    uint64_t start = flip(charges);
    ASSERT_EQ(flip_outs.size(), 2u);
    EXPECT_EQ(flip_outs[0].second - start, 16u + wait_w);
    EXPECT_EQ(charges.back(), 4u);

    // Timed, measured: low byte and pel new.
    b.m.poke(Ega::dgroup, Ega::ds::surf_pan_last_low, {0xFF, 0x00, 0x01, 0x03});
    b.m.set_ds_word(Ega::ds::surf_pan_offset, 0x0105);
    b.m.set_ds_word(Ega::ds::surf_half_frame_polls, 0);
    start = flip(charges);
    ASSERT_EQ(flip_outs.size(), 6u);
    ASSERT_GE(in_at.size(), 111u);
    EXPECT_EQ(in_at[0] - start, 12u + 5u + 5u + 2u + 3u) << "the measurement's first read";
    for (size_t k = 11; k < 110; k++) EXPECT_EQ(in_at[k + 1] - in_at[k], 5u) << "counting read " << k;
    EXPECT_EQ(flip_outs[2].second - flip_outs[0].second, 3u + wait_w) << "Start Address Low after High";
    EXPECT_EQ(flip_outs[5].second - flip_outs[4].second, 2u + wait_b) << "the pel after the index";
    // Reads 0-110 measure 100 status reads, so 50 make the delay. Read 200
    // ends the wait before it, 201-250 are the delay's, read 300 ends the
    // wait before the pel: each wait's last TEST and JZ belongs to the run
    // after it, and so does the delay's last LOOP.
    ASSERT_GE(in_at.size(), 301u);
    const uint64_t wait_in = cpu_io_wait_in_byte;
    EXPECT_EQ(in_at[201] - in_at[200], 4u + wait_in) << "TEST, JZ, MOV CX and the delay's first IN";
    EXPECT_EQ(flip_outs[0].second - in_at[250], 6u + wait_w) << "LOOP, CLI, SUB, MOV, MOV and the OUT";
    EXPECT_EQ(flip_outs[4].second - in_at[300], 5u + wait_b) << "TEST, JZ, MOV DL, MOV AL and the OUT";

    // Timed, the low byte the same, the pel new: the pel's test, then the
    // stores and the wait's first read.
    b.m.poke(Ega::dgroup, Ega::ds::surf_pan_request, {0x01, 0x04});
    start = flip(charges);
    ASSERT_FALSE(in_at.empty());
    EXPECT_EQ(in_at[0] - start, 12u + 5u + 2u + 5u + 3u);

    // Timed, the low byte new: no pel test.
    b.m.poke(Ega::dgroup, Ega::ds::surf_pan_last_low, {0x00});
    start = flip(charges);
    ASSERT_FALSE(in_at.empty());
    EXPECT_EQ(in_at[0] - start, 12u + 5u + 5u + 3u);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A surface's creation, the allocation faked, by its runs: up to the
// allocation's CALL 38 (mem_alloc is in the segment: PUSH CS and the near
// CALL) and 2 a present plane; the header and the pool test
// 34 and 2 a present plane; the context 31 and 2 a present plane; the row
// table's set-up 4 and 4 a row; the result and the exit 7. Mask bits above
// 3 take no plane.
TEST(EgaSurfaces, TheCreationsRunsChargeEachPlaneTheyTest) {
    struct Case {
        uint16_t height, mask;
        uint64_t to_alloc, rest;
    };
    for (const Case& c : {Case{7, 0x0F, 38 + 8, 34 + 8 + 31 + 8 + 4 + 28 + 7}, Case{7, 0x05, 38 + 4, 34 + 4 + 31 + 4 + 4 + 28 + 7},
                          Case{3, 0x10, 38, 34 + 31 + 4 + 12 + 7}}) {
        SCOPED_TRACE(c.mask);
        Bench b;
        uint64_t alloc_at = 0;
        Fake& alloc = b.m.fake(Rid::mem_alloc);
        alloc.action = [&] {
            alloc_at = cpu_cycles;
            cpu_regs.DX = 0x6000, cpu_regs.AX = 0;
        };
        const uint64_t start = cpu_cycles;
        uint64_t total = 0;
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::surf_create_buffer_ega, {24, c.height, c.mask}).returned);
            for (uint64_t k : charge.charges()) total += k;
        }
        EXPECT_EQ(alloc_at - start, c.to_alloc);
        EXPECT_EQ(total - c.to_alloc, c.rest);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The page set-up's whole charge with the screen's selection faked: the
// entry (6); the start, index and record address with the width's test and
// the row bytes (8, 10 for a width that is no multiple of 8); a page's
// record pointer and end test (12), its pool test and context (22, 23 when
// the pool top rises), 4 a row, its rounding, index and count (6, 7 when
// the low byte is rounded up); the width's test (2), the CRTC write (9 and
// the OUT's wait), DS and the call (4), the exit (4).
TEST(EgaPages, ThePageSetUpChargesEveryStretchOfItsSteps) {
    struct Case {
        uint16_t width, height, pool_top;
        uint64_t cycles;  // without the OUT's wait
        bool crtc;
    };
    const Case cases[] = {
        {320, 1, 0xFFFF, 6 + 8 + 12 + 22 + 4 + 7 + 2 + 4 + 4, false},
        {320, 32, 0xFFFF, 6 + 8 + 12 + 22 + 4 * 32 + 6 + 2 + 4 + 4, false},  // 1280 bytes: no rounding
        {320, 1, 0x8938, 6 + 8 + 12 + 23 + 4 + 7 + 2 + 4 + 4, false},
        {321, 1, 0xFFFF, 6 + 10 + 12 + 22 + 4 + 7 + 2 + 9 + 4 + 4, true},
    };
    for (const Case& c : cases) {
        Bench b;
        b.m.fake(Rid::surf_select_screen);
        b.m.poke_word(b.cs, Ega::cs::surf_pool_top, c.pool_top);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(Rid::surf_init_screen_pages_ega, {c.width, c.height, 0, 0, 0, 1, 0}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles + (c.crtc ? cpu_io_wait_out_word : 0))
            << c.width << "x" << c.height << " pool top " << c.pool_top;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The shown page's number comes back in AX from inside a BP frame: the nine
// bytes before the next entry hold PUSH BP; MOV BP,SP; MOV AX,[8564h];
// POP BP; RETF and no two-instruction form. The caller's BP is saved below
// the return address and comes back, and nothing else is charged.
TEST(EgaPages, TheShownPageIsReadInsideAFrame) {
    const uint16_t saved_bp = uint16_t(M::STACK_TOP - 4 - 2);
    for (uint16_t shown : {uint16_t(0), uint16_t(1)}) {
        M m;
        m.set_ds_word(Ega::ds::surf_shown_page, shown);
        m.poke_word(Ega::dgroup, saved_bp, 0xEEEE);
        cpu_regs.BP = 0x5A5A;
        EntryCharge charge;
        const CallResult r = m.call(Rid::surf_get_page_index_ega);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, shown);
        EXPECT_EQ(r.regs.BP, 0x5A5A);
        EXPECT_EQ(m.word(Ega::dgroup, saved_bp), 0x5A5A) << "the caller's BP, pushed";
        EXPECT_EQ(charge.charges(), std::vector<uint64_t>{5});
    }
}

// The screen select builds the same frame around its call: the caller's BP
// lies below the return address while the context is selected, BP points at
// it, and it comes back.
TEST(EgaPages, TheScreenSelectCallsFromInsideAFrame) {
    const uint16_t saved_bp = uint16_t(M::STACK_TOP - 4 - 2);
    M m;
    m.poke_word(Ega::dgroup, saved_bp, 0xEEEE);
    uint16_t bp_in_call = 0, word_in_call = 0;
    m.fake(Rid::surf_select_context).action = [&] {
        bp_in_call = cpu_regs.BP;
        word_in_call = m.word(Ega::dgroup, saved_bp);
    };
    cpu_regs.BP = 0x5A5A;
    const CallResult r = m.call(Rid::surf_select_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(word_in_call, 0x5A5A) << "the caller's BP, pushed";
    EXPECT_EQ(bp_in_call, saved_bp);
    EXPECT_EQ(r.regs.BP, 0x5A5A);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The page copies write the EGA's registers from DX and AX (MOV DX, MOV AX
// and OUT DX,AX) and count the planes in BH and BL: what the last writes
// leave there is what the caller gets back. The aligned path ends with
// write mode 0 put back (DX 3CEh, AX 0005h). The shifted path ends with
// plane 0's read map select (DX 3CEh) and the plane loop's last step (SHR
// BH,1 from 01h, DEC BL from 0: BX 00FFh); at every poll inside it DX is
// 3CEh and BX the plane in hand, 0803h for plane 3 down to 0100h for plane
// 0, then 00FFh at the row's jump back (BX is set again at the row's head).
TEST(EgaPageCopy, TheCopiesLeaveThePortAndPlaneRegistersTheirWritesSet) {
    struct Case {
        const char* name;
        Rid id;
        int16_t shift;
    };
    const Case cases[] = {
        {"page, aligned", Rid::gfx_copy_page_rect_ega, 8},
        {"shown page, aligned", Rid::gfx_copy_shown_page_rect_ega, 0},
        {"page, shifted", Rid::gfx_copy_page_rect_ega, 3},
        {"shown page, shifted", Rid::gfx_copy_shown_page_rect_ega, -1},
    };
    constexpr int16_t BYTES = 2, ROWS = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.paint_ground(0);
        b.paint(PAGE_1, picture_of(other_ground));
        b.select_page(0);
        b.m.set_ds_word(Ega::ds::surf_shown_page, 1);
        cpu_regs.AX = cpu_regs.BX = cpu_regs.DX = 0x5A5A;
        CallResult r;
        std::vector<uint16_t> bx, dx;
        {
            PollTrail trail(b.m.traces);
            r = c.id == Rid::gfx_copy_page_rect_ega ? b.m.call(c.id, {1, 48, 10, 8 * BYTES, ROWS, c.shift})
                                                     : b.m.call(c.id, {48, 10, 8 * BYTES, ROWS, c.shift});
            bx = trail.reg(&RegisterBlock::BX);
            dx = trail.reg(&RegisterBlock::DX);
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DX, 0x03CE);
        if ((c.shift & 7) == 0) {
            EXPECT_EQ(r.regs.AX, 0x0005);
            EXPECT_EQ(dx, std::vector<uint16_t>(size_t(ROWS - 1), 0x03CE)) << "the row loop's polls";
            continue;
        }
        EXPECT_EQ(r.regs.BX, 0x00FF);
        // Each plane: its byte loop's jumps back (BYTES - 1), then the
        // plane loop's (planes 3 to 1); each row but the last its jump back.
        std::vector<uint16_t> want;
        for (int row = 0; row < ROWS; row++) {
            for (int p = 3; p >= 0; p--) {
                const uint16_t plane = uint16_t((1 << p) << 8 | p);
                for (int k = 1; k < BYTES; k++) want.push_back(plane);
                if (p > 0) want.push_back(uint16_t((1 << (p - 1)) << 8 | (p - 1)));
            }
            if (row + 1 < ROWS) want.push_back(0x00FF);
        }
        EXPECT_EQ(bx, want);
        EXPECT_EQ(dx, std::vector<uint16_t>(want.size(), 0x03CE));
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The screen copy selects each plane's read map by two byte OUTs through
// DX and AL (MOV DX,3CEh; MOV AL,4; OUT, then INC DX; MOV AL,p; OUT): from
// the first plane on DX is 3CFh and AL the plane, at every poll (each
// present plane's rows, each plane's jump back) and at the return, AL 3.
TEST(EgaPageCopy, TheScreenCopyLeavesTheReadMapsPortAndPlane) {
    const Surface s192{192, 40, {0x5000, 0x5100, 0, 0x5300}};  // no plane 2
    constexpr int16_t ROWS = 3;
    Bench b;
    b.paint_ground(0);
    b.m.set_ds_word(Ega::ds::surf_shown_page, 1);
    paint_surface(b, s192);
    select_surface(b, s192);
    cpu_regs.AX = cpu_regs.DX = 0x5A5A;
    CallResult r;
    std::vector<uint16_t> al, dx;
    {
        PollTrail trail(b.m.traces);
        r = b.m.call(Rid::gfx_copy_screen_rect_ega, {64, 85, 0, 0, 16, ROWS});
        for (uint16_t ax : trail.reg(&RegisterBlock::AX)) al.push_back(uint8_t(ax));
        dx = trail.reg(&RegisterBlock::DX);
    }
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DX, 0x03CF);
    EXPECT_EQ(uint8_t(r.regs.AX), 3);
    std::vector<uint16_t> want;
    for (uint16_t p = 0; p < 4; p++) {
        if (s192.planes[p] != 0)
            for (int k = 1; k < ROWS; k++) want.push_back(p);
        if (p < 3) want.push_back(p);
    }
    EXPECT_EQ(al, want);
    EXPECT_EQ(dx, std::vector<uint16_t>(want.size(), 0x03CF));
}

}  // namespace JABWELL_TEST_ID
