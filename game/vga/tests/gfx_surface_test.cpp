// Clip windows, off-screen buffers and the surface pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/buffer_frame_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/trace_stamps.h"
#include "game/kit/testing/write_watch.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

constexpr uint16_t POOL_TOP = 0x533C;
constexpr uint16_t BLOCK = 0x6000;  // what the fake mem_alloc hands out

uint16_t cell(const M& m, uint16_t off) { return m.word(CS, uint16_t(CURRENT + off)); }

TEST(VgaClipWindow, SetterWritesTheCurrentContextOnly) {
    M m;
    select(m, SCREEN);
    ASSERT_TRUE(m.call(Rid::gfx_set_clip_window, {10, 300, -5, 150}).returned);
    EXPECT_EQ(cell(m, 12), 10);
    EXPECT_EQ(cell(m, 26), 10);
    EXPECT_EQ(cell(m, 14), 300);
    EXPECT_EQ(cell(m, 28), 300);
    EXPECT_EQ(cell(m, 16), 0xFFFB);
    EXPECT_EQ(cell(m, 18), 150);
    // Nothing outside the clip cells of the current context.
    for (auto [start, length] : m.writes())
        EXPECT_TRUE(start >= RoutineMachine::lin(CS, 0x7142) && start + length <= RoutineMachine::lin(CS, 0x7154))
            << std::hex << start;
}

TEST(VgaClipWindow, SurfaceSetterFollowsTheTargetSegment) {
    constexpr uint16_t STORED = 0x2000;  // a stored context in DGROUP
    for (uint16_t seg : {uint16_t(0x5000), uint16_t(0x5001)}) {
        M m;
        select(m, SMALL);  // target 5000h
        for (int i = 0; i < 15; i++) m.set_ds_word(uint16_t(STORED + 2 * i), uint16_t(0x0F00 + i));
        m.set_ds_word(STORED + 2, seg);
        m.traces.clear();
        ASSERT_TRUE(m.call(Rid::gfx_set_surface_clip_window, {Far{STORED, DS}, 1, 9, 2, 7}).returned);
        const uint16_t got[] = {m.ds_word(STORED + 12), m.ds_word(STORED + 14), m.ds_word(STORED + 16),
                                m.ds_word(STORED + 18), m.ds_word(STORED + 26), m.ds_word(STORED + 28)};
        EXPECT_EQ(std::vector<uint16_t>(got, got + 6), (std::vector<uint16_t>{1, 9, 2, 7, 1, 9}));
        const bool same = seg == SMALL.seg;
        EXPECT_EQ(cell(m, 12), same ? 1 : 0);
        EXPECT_EQ(cell(m, 14), same ? 9 : 16);
        EXPECT_EQ(cell(m, 18), same ? 7 : 8);
        EXPECT_EQ(cell(m, 28), same ? 9 : 16);
        EXPECT_EQ(m.traces, (std::vector<uint32_t>{0x2AFC3DAC, 0x2AFC3DB0}));
    }
}

// Each clip value is loaded once into AX and stored from there to every
// cell it goes to; the surface setter loads its pointer (LDS), tests the
// segments, and only then takes the values, in the order of its stores.
TEST(VgaClipWindow, SettersReadEachValueOnceAfterTheirTest) {
    constexpr uint16_t STORED = 0x2000;
    struct Case {
        Rid id;
        uint16_t seg;  // the stored context's target segment
        std::string reads;
    };
    const Case cases[] = {
        {Rid::gfx_set_clip_window, 0, "0123"},
        {Rid::gfx_set_surface_clip_window, SMALL.seg, "01TG2345"},
        {Rid::gfx_set_surface_clip_window, 0x5001, "01TG2345"},
    };
    for (const Case& c : cases) {
        M m;
        select(m, SMALL);
        m.set_ds_word(STORED + 2, c.seg);
        const bool surface = c.id == Rid::gfx_set_surface_clip_window;
        const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - (surface ? 12 : 8)));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE((surface ? m.call(c.id, {Far{STORED, DS}, 1, 9, 2, 7}) : m.call(c.id, {1, 9, 2, 7})).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear >= args && r.linear < args + (surface ? 12 : 8)) seen += char('0' + (r.linear - args) / 2);
                else if (r.linear == cpu_linear(DS, STORED + 2)) seen += 'T';
                else if (r.linear == cpu_linear(CS, CURRENT + 2)) seen += 'G';
            }
        }
        EXPECT_EQ(seen, c.reads) << int(c.id) << " " << c.seg;
    }
}

// The surface setter loads each value just before its stores, on both
// ways: y0's store into the stored context (+16, marked |) comes after the
// read of y0 and before that of y1.
TEST(VgaClipWindow, SurfaceSetterLoadsEachValueJustBeforeItsStores) {
    constexpr uint16_t STORED = 0x2000;
    constexpr uint32_t STORE = 0xFFFFFFFFu;
    for (uint16_t seg : {SMALL.seg, uint16_t(0x5001)}) {
        M m;
        select(m, SMALL);
        m.set_ds_word(STORED + 2, seg);
        const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 12));
        std::string seen;
        {
            ReadLog log;
            WriteWatch w(cpu_linear(DS, STORED + 16), [](uint32_t, uint16_t) { read_log_detail::seen.push_back({STORE, 0}); });
            ASSERT_TRUE(m.call(Rid::gfx_set_surface_clip_window, {Far{STORED, DS}, 1, 9, 2, 7}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == STORE) seen += '|';
                else if (r.linear >= args && r.linear < args + 12) seen += char('0' + (r.linear - args) / 2);
            }
        }
        EXPECT_EQ(seen, "01234|5") << seg;
    }
}

// The first block (to the segment test) starts at the entry and runs past
// the second entry: that entry is reported after the block's 9 cycles, and
// the path on charges the 20 of the current surface.
TEST(VgaClipWindow, SurfaceSetterChargesItsFirstBlockBeforeTheSecondEntry) {
    constexpr uint16_t STORED = 0x2000;
    M m;
    select(m, SMALL);
    m.set_ds_word(STORED + 2, SMALL.seg);
    const uint64_t before = cpu_cycles;
    TraceStamps traces;
    ASSERT_TRUE(m.call(Rid::gfx_set_surface_clip_window, {Far{STORED, DS}, 1, 9, 2, 7}).returned);
    const auto body = traces.of(Here<Vga>::id_of(Rid::gfx_set_surface_clip_window_body));
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0].cycles - before, 9u);
    EXPECT_EQ(cpu_cycles - before, 9u + 20);
}

struct Pool {
    M m;
    Fake& alloc = m.fake(Rid::mem_alloc);
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    explicit Pool(uint16_t top) {
        m.poke_word(CS, POOL_TOP, top);
        alloc.action = [] { set_dx_ax(uint32_t(BLOCK) << 16); };
    }
};

TEST(VgaSurfacePool, ScreenSizedBufferGetsItsBlockHeaderContextAndRows) {
    Pool p(0x5800);
    for (uint16_t i = 0; i < 16; i++) p.m.poke(BLOCK, i, {0xEE});
    CallResult r = p.m.call(Rid::surf_create_buffer, {320, 200});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(p.alloc.count(), 1u);
    EXPECT_EQ(p.alloc.arg(0, 0), 0x7298);
    EXPECT_EQ(p.alloc.arg(0, 1), 4002);
    EXPECT_EQ(r.regs.DX, 0x231F);
    EXPECT_EQ(r.regs.AX, 0x5800);
    EXPECT_EQ(p.m.word(CS, POOL_TOP), 0x5800 + 430);
    const uint16_t header[] = {320, 200, 0, 0, 0, 0, 0xEEEE, 0xEEEE};
    for (int i = 0; i < 8; i++) EXPECT_EQ(p.m.word(BLOCK, uint16_t(2 * i)), header[i]) << i;
    const uint16_t ctx[] = {0, BLOCK, 0, 0, 0, 0x5800 + 30, 0, 320, 0, 200, 320, 0, 320, 0, 320};
    for (int i = 0; i < 15; i++) {
        if (i == 2 || i == 3 || i == 4 || i == 11) continue;  // not written
        EXPECT_EQ(p.m.word(CS, uint16_t(0x5800 + 2 * i)), ctx[i]) << "word +" << 2 * i;
    }
    for (uint16_t y = 0; y < 200; y++) ASSERT_EQ(p.m.word(CS, uint16_t(0x5800 + 30 + 2 * y)), 16 + 320 * y) << y;
    EXPECT_EQ(p.m.word(CS, uint16_t(0x5800 + 30 + 2 * 199)), 63696);
}

// The call of mem_alloc returns to 5290, where the header's block begins.
TEST(VgaSurfacePool, BlockCallReturnsTo5290) {
    Pool p(0x5800);
    uint16_t back = 0;
    p.alloc.action = [&back] {
        back = Routine::word_at(cpu_regs.SS, cpu_regs.SP);
        set_dx_ax(uint32_t(BLOCK) << 16);
    };
    ASSERT_TRUE(p.m.call(Rid::surf_create_buffer, {16, 2}).returned);
    EXPECT_EQ(back, 0x5290);
}

// No register but SI and DI outlives the memory manager's call: after it
// the header, the context and the row table load the width's local
// ([BP-2]), the height and the width again from the frame, the local once
// for each row's offset; the pool's top is read once and its local at the
// exit.
TEST(VgaSurfacePool, AfterTheAllocationTheSizesAreLoadedAgainFromTheFrame) {
    Pool p(0x5800);
    p.alloc.action = [] {
        set_dx_ax(uint32_t(BLOCK) << 16);
        buffer_reads::mark_alloc_call();
    };
    bool returned = false;
    const std::string got = buffer_reads::lettered([&] { return p.m.call(Rid::surf_create_buffer, {26, 10}); },
                                                   cpu_linear(CS, POOL_TOP), 'l', returned);
    ASSERT_TRUE(returned);
    EXPECT_EQ(got, "wh|lhhtlhwh" + std::string(10, 'l') + "T");
}

TEST(VgaSurfacePool, TopStopsAt614Eh) {
    struct Case {
        uint16_t top, height;
        bool fatal;
    };
    // 30 + 2 x 10 = 50 bytes: 60FFh + 50 = 6131h; 611Bh + 50 = 614Dh; 611Ch + 50 = 614Eh.
    for (Case c : {Case{0x611B, 10, false}, Case{0x611C, 10, true}, Case{0xFFF0, 10, false}}) {
        Pool p(c.top);
        CallResult r = p.m.call(Rid::surf_create_buffer, {8, c.height});
        EXPECT_EQ(p.fatal.count(), c.fatal ? 1u : 0u) << std::hex << c.top;
        if (c.fatal) {
            EXPECT_EQ(p.fatal.arg(0, 0), 0x72A4);
            EXPECT_EQ(p.m.word(CS, POOL_TOP), c.top) << "unchanged";
        } else {
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(p.m.word(CS, POOL_TOP), uint16_t(c.top + 50));
        }
        EXPECT_EQ(p.alloc.count(), 1u) << "the block is taken first";
    }
}

TEST(VgaSurfacePool, SizesPast64KWrapAsTheDosCodeDoes) {
    struct Case {
        uint16_t width, height, paragraphs;
    };
    // The low word of the unsigned product, plus 16, in paragraphs, plus 1:
    // 320 x 250 = 80000 keeps 14464; FFFFh x 8001h = 80007FFFh keeps 7FFFh,
    // whose sum with 16 wraps no further; FFFFh x FFFFh keeps 1.
    for (Case c : {Case{320, 250, (14464 + 16) / 16 + 1}, Case{0xFFFF, 0x8001, 0x801}, Case{0xFFFF, 0xFFFF, 2}}) {
        Pool p(0x4000);
        p.m.budget = 2'000'000;
        ASSERT_TRUE(p.m.call(Rid::surf_create_buffer, {c.width, c.height}).returned) << c.width << "x" << c.height;
        EXPECT_EQ(p.alloc.arg(0, 1), c.paragraphs) << c.width << "x" << c.height;
    }
    Pool p(0x4000);
    ASSERT_TRUE(p.m.call(Rid::surf_create_buffer, {320, 250}).returned);
    EXPECT_EQ(p.m.word(CS, uint16_t(0x4000 + 30 + 2 * 249)), uint16_t(16 + 320 * 249));
}

TEST(VgaSurfacePool, HeightZeroRunsTheRowLoop65536TimesInsideTheCodeSegment) {
    Pool p(0x4000);
    p.m.budget = 2'000'000;
    cpu_countdown = 1'000'000;
    CallResult r = p.m.call(Rid::surf_create_buffer, {4, 0});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(1'000'000 - cpu_countdown, 65535) << "every back edge polls";
    // The table's words wrap round the whole code segment twice, the pool
    // top among them: it keeps the second pass's row value.
    EXPECT_EQ(p.m.word(CS, POOL_TOP), uint16_t(16 + 4 * ((POOL_TOP - 0x4000 - 30) / 2 + 32768)));
    for (auto [start, length] : p.m.writes()) {
        const bool in_cs = start >= RoutineMachine::lin(CS, 0) && start + length <= RoutineMachine::lin(CS, 0) + 0x10000;
        const bool in_header = start >= RoutineMachine::lin(BLOCK, 0) && start + length <= RoutineMachine::lin(BLOCK, 16);
        EXPECT_TRUE(in_cs || in_header) << std::hex << start << " " << length;
    }
}

TEST(VgaSurfacePool, CyclesFollowTheBlockCharges) {
    Pool p(0x4000);
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(p.m.call(Rid::surf_create_buffer, {16, 3}).returned);
    EXPECT_EQ(cpu_cycles - before, 20u + 21 + 19 + 3 * 4 + 8);
}

}  // namespace
