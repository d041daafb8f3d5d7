// The Tandy renderer's contexts, surfaces and video mode: buffers from the
// pool with their row tables, the pool's limit, both clip setters, the
// screen's context, mode 9 through the host's BIOS on the Tandy card and the
// mode put back at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/common/tests/buffer_frame_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BLOCK = 0x6000;  // the segment the fake memory manager hands out
constexpr uint16_t POOL = 0x5C00;   // the pool's first free byte in the tests

uint16_t cs_word(const M& m, uint16_t off) { return m.word(CS, off); }

struct Created {
    CallResult r;
    Fake* alloc;
    Fake* fatal;
};
Created create(M& m, uint16_t width, uint16_t height, uint16_t pool) {
    m.poke_word(CS, Tandy::cs::surf_pool_top, pool);
    Fake& alloc = m.fake(Rid::mem_alloc);
    alloc.action = [] { cpu_regs.DX = BLOCK, cpu_regs.AX = 0; };
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    return {m.call(Rid::surf_create_buffer_tandy, {width, height}), &alloc, &fatal};
}

TEST(TandySurface, BuffersTakeTheirContextAndRowTableFromThePool) {
    struct Case {
        uint16_t width, height, row_bytes, paragraphs;
    };
    for (Case c : {Case{320, 200, 160, 2002}, Case{7, 5, 3, 2}, Case{26, 10, 13, 10}}) {
        M m;
        for (uint16_t i = 0; i < 30; i += 2) m.poke_word(CS, uint16_t(POOL + i), 0xEEEE);
        Created k = create(m, c.width, c.height, POOL);
        ASSERT_TRUE(k.r.returned);
        ASSERT_EQ(k.alloc->count(), 1u);
        EXPECT_EQ(k.alloc->arg(0, 0), ds::surf_buffer_name);
        EXPECT_EQ(k.alloc->arg(0, 1), c.paragraphs) << c.width;
        EXPECT_EQ(k.fatal->count(), 0u);
        EXPECT_EQ(k.r.regs.DX, CS);
        EXPECT_EQ(k.r.regs.AX, POOL);
        const uint16_t header[6] = {c.row_bytes, c.height, 0, 0, 0, 0};
        for (int i = 0; i < 6; i++) EXPECT_EQ(m.word(BLOCK, uint16_t(2 * i)), header[i]) << i;
        // Context words; +4, +6, +8 and +22 keep what the pool held.
        const uint16_t ctx[15] = {0,          BLOCK,    0xEEEE,   0xEEEE,  0xEEEE,  uint16_t(POOL + 30), 0, c.row_bytes,
                                  0,          c.height, c.row_bytes, 0xEEEE, c.width, 0,                   c.width};
        for (int i = 0; i < 15; i++) EXPECT_EQ(cs_word(m, uint16_t(POOL + 2 * i)), ctx[i]) << "word " << i;
        for (uint16_t y = 0; y < c.height; y++)
            ASSERT_EQ(cs_word(m, uint16_t(POOL + 30 + 2 * y)), uint16_t(16 + y * c.row_bytes)) << y;
        EXPECT_EQ(cs_word(m, Tandy::cs::surf_pool_top), uint16_t(POOL + 2 * c.height + 30));
    }
}

// No register but SI and DI outlives the memory manager's call: after it
// the header, the context and the row table load R ([BP-2]), the height
// and the width again from the frame, R once for each row's offset; the
// pool's top is read once and T again at the exit.
TEST(TandySurface, AfterTheAllocationTheSizesAreLoadedAgainFromTheFrame) {
    M m;
    m.poke_word(CS, Tandy::cs::surf_pool_top, POOL);
    Fake& alloc = m.fake(Rid::mem_alloc);
    alloc.action = [] {
        cpu_regs.DX = BLOCK, cpu_regs.AX = 0;
        buffer_reads::mark_alloc_call();
    };
    bool returned = false;
    const std::string got = buffer_reads::lettered([&] { return m.call(Rid::surf_create_buffer_tandy, {26, 10}); },
                                                   cpu_linear(CS, Tandy::cs::surf_pool_top), 'r', returned);
    ASSERT_TRUE(returned);
    EXPECT_EQ(got, "wh|rhhtrhwh" + std::string(10, 'r') + "T");
}

TEST(TandySurface, ThePoolEndsBelowTheContextSelector) {
    // 2 x 10 + 30 = 50 bytes: up to 6977h fits, 6978h stops.
    for (bool fits : {true, false}) {
        M m;
        const uint16_t pool = uint16_t(Tandy::cs::surf_pool_end - 50 - (fits ? 1 : 0));
        Created k = create(m, 26, 10, pool);
        ASSERT_TRUE(k.r.returned);
        if (fits) {
            EXPECT_EQ(k.fatal->count(), 0u);
            EXPECT_EQ(cs_word(m, Tandy::cs::surf_pool_top), 0x6977);
        } else {
            ASSERT_EQ(k.fatal->count(), 1u);
            EXPECT_EQ(k.fatal->arg(0, 0), ds::surf_pool_full_msg);
            EXPECT_EQ(k.fatal->calls[0].regs.DS, Tandy::dgroup);
            EXPECT_EQ(cs_word(m, Tandy::cs::surf_pool_top), pool);
            EXPECT_EQ(m.word(BLOCK, 0), 13) << "the header is written before the test";
        }
    }
}

TEST(TandySurface, ClipSettersStoreBytesAndPixels) {
    M m;
    select(m, SMALL);
    ASSERT_TRUE(m.call(Rid::gfx_set_clip_window_tandy, {1, 319, 10, 190}).returned);
    const uint16_t want[6] = {0, 159, 10, 190, 1, 319};  // +12, +14, +16, +18, +26, +28
    const uint16_t fields[6] = {12, 14, 16, 18, 26, 28};
    for (int i = 0; i < 6; i++) EXPECT_EQ(cs_word(m, uint16_t(CURRENT + fields[i])), want[i]) << fields[i];

    // A context record of the selected surface and one of another segment.
    constexpr uint16_t OWN = 0x0400, OTHER = 0x0440;
    for (uint16_t i = 0; i < 30; i += 2) {
        m.poke_word(Tandy::dgroup, uint16_t(OWN + i), m.word(CS, uint16_t(CURRENT + i)));
        m.poke_word(Tandy::dgroup, uint16_t(OTHER + i), 0);
    }
    m.poke_word(Tandy::dgroup, OTHER + 2, 0x7000);
    ASSERT_TRUE(m.call(Rid::surf_set_context_clip_tandy, {Far{OTHER, Tandy::dgroup}, 3, 9, 2, 7}).returned);
    const uint16_t other[6] = {1, 4, 2, 7, 3, 9};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(m.word(Tandy::dgroup, uint16_t(OTHER + fields[i])), other[i]) << fields[i];
        EXPECT_EQ(cs_word(m, uint16_t(CURRENT + fields[i])), want[i]) << "the current context is left";
    }
    ASSERT_TRUE(m.call(Rid::surf_set_context_clip_tandy, {Far{OWN, Tandy::dgroup}, 5, 21, 1, 8}).returned);
    const uint16_t own[6] = {2, 10, 1, 8, 5, 21};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(m.word(Tandy::dgroup, uint16_t(OWN + fields[i])), own[i]) << fields[i];
        EXPECT_EQ(cs_word(m, uint16_t(CURRENT + fields[i])), own[i]) << fields[i];
    }
}

// The argument words read so far, as letters (a the first word above the
// far return), at the first write to the watched byte.
std::string args_before_write;
uint32_t args_at;
std::string arg_letters(const std::vector<ReadSeen>& seen, uint32_t args) {
    std::string r;
    for (const ReadSeen& s : seen)
        if (s.linear >= args && s.linear < args + 12 && (s.linear - args) % 2 == 0) r += char('a' + (s.linear - args) / 2);
    return r;
}

// Each clip word's argument is loaded just before its own stores, x0, x1,
// y0, y1 once each, and AX is left holding y1.
TEST(TandySurface, TheClipSetterReadsEachArgumentJustBeforeItsStores) {
    const struct {
        uint16_t field;
        const char* before;
    } fields[] = {{draw_ctx::line_clip_x_min, "a"}, {draw_ctx::clip_x_min, "a"}, {draw_ctx::line_clip_x_max, "ab"},
                  {draw_ctx::clip_x_max, "ab"},     {draw_ctx::clip_y_min, "abc"}, {draw_ctx::clip_y_max, "abcd"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        M m;
        select(m, SMALL);
        args_at = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 8));
        args_before_write = "?";
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            WriteWatch w(cpu_linear(CS, uint16_t(CURRENT + f.field)), [](uint32_t, uint16_t) {
                if (args_before_write == "?") args_before_write = arg_letters(read_log_detail::seen, args_at);
            });
            r = m.call(Rid::gfx_set_clip_window_tandy, {1, 319, 10, 190});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(args_before_write, f.before);
        EXPECT_EQ(arg_letters(seen, args_at), "abcd");
        EXPECT_EQ(r.regs.AX, 190);
    }
}

// The context clip setter compares the record's segment, then the current
// context's. It loads each argument once, just before its own stores; when
// the segments match, each word goes into the record and then into the
// current context before the next is loaded. Each case watches one word's
// first write: the argument words read by then, and whether the same field
// of the other context (set to EEEEh beforehand) already holds its value.
uint32_t other_at;
bool other_written;
TEST(TandySurface, TheContextClipSetterLoadsEachArgumentOnceAndStoresItInBothContextsInTurn) {
    constexpr uint16_t OWN = 0x0400, OTHER = 0x0440, UNSET = 0xEEEE;
    const struct {
        uint16_t record;
        bool current;  // the watched word is the current context's
        uint16_t field;
        const char* before;  // argument words read at its first write
        const char* all;
        bool other_written;
    } cases[] = {
        {OWN, true, draw_ctx::line_clip_x_min, "abc", "abcdef", true},
        {OWN, true, draw_ctx::clip_y_max, "abcdef", "abcdef", true},
        {OWN, false, draw_ctx::line_clip_x_min, "abc", "abcdef", false},
        {OWN, false, draw_ctx::clip_x_max, "abcd", "abcdef", false},
        {OWN, false, draw_ctx::clip_y_min, "abcde", "abcdef", false},
        {OTHER, false, draw_ctx::clip_x_max, "abcd", "abcdef", false},
        {OTHER, false, draw_ctx::clip_y_max, "abcdef", "abcdef", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.record == OWN ? "own" : "other") << " " << c.current << " " << c.field);
        M m;
        select(m, SMALL);
        for (uint16_t i = 0; i < 30; i += 2) m.poke_word(Tandy::dgroup, uint16_t(OWN + i), m.word(CS, uint16_t(CURRENT + i)));
        m.poke_word(Tandy::dgroup, OTHER + 2, 0x7000);
        args_at = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 12));
        args_before_write = "?";
        const uint32_t in_current = cpu_linear(CS, uint16_t(CURRENT + c.field));
        const uint32_t in_record = cpu_linear(Tandy::dgroup, uint16_t(c.record + c.field));
        const uint32_t watched = c.current ? in_current : in_record;
        other_at = c.current ? in_record : in_current;
        m.poke_word(CS, uint16_t(CURRENT + c.field), UNSET);
        m.poke_word(Tandy::dgroup, uint16_t(c.record + c.field), UNSET);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            WriteWatch w(watched, [](uint32_t, uint16_t) {
                if (args_before_write != "?") return;
                args_before_write = arg_letters(read_log_detail::seen, args_at);
                other_written = uint16_t(cpu_memory[other_at] | cpu_memory[other_at + 1] << 8) != UNSET;
            });
            r = m.call(Rid::surf_set_context_clip_tandy, {Far{c.record, Tandy::dgroup}, 5, 21, 1, 8});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(args_before_write, c.before);
        EXPECT_EQ(other_written, c.other_written);
        EXPECT_EQ(arg_letters(seen, args_at), c.all);
        EXPECT_EQ(r.regs.AX, 8);
        const std::string segments = read_letters(seen, 0,
                                                  {{int(cpu_linear(Tandy::dgroup, uint16_t(c.record + draw_ctx::target_segment))), 'r'},
                                                   {int(cpu_linear(CS, uint16_t(CURRENT + draw_ctx::target_segment))), 'c'}});
        EXPECT_EQ(segments, "rc");
    }
}

TEST(TandySurface, SelectingTheScreenCopiesTheDefaultContext) {
    M m;
    select(m, SMALL);
    for (uint16_t i = 0; i < 30; i += 2) m.poke_word(CS, uint16_t(DEFAULT + i), uint16_t(0xB800 + i));
    ASSERT_TRUE(m.call(Rid::surf_select_screen).returned);
    for (uint16_t i = 0; i < 30; i += 2) EXPECT_EQ(cs_word(m, uint16_t(CURRENT + i)), uint16_t(0xB800 + i)) << i;
}

// Between the calls: AX = 0 pushed twice and the CALL; the ADD SP, PUSH CS
// and the near CALL of the mode's save.
TEST(TandySurface, TheStartUpChargesItsCallsAndPushes) {
    M m;
    CallLog log;
    watch(m, log, Rid::gfx_clear_screen_tandy, "ww");
    watch(m, log, Rid::gfx_save_video_mode, "");
    m.on_int(0x10, [] {});
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::gfx_init_video_tandy).returned);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"gfx_clear_screen_tandy(0000,0000)", "gfx_save_video_mode()"}));
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

TEST(TandySurface, VideoModeNineWithTheScreenClearedAndTheOldModeBack) {
    // The game starts in mode 3 with a colour display (equipment bits 10b).
    for (uint8_t equipment : {uint8_t(0x20), uint8_t(0x30)}) {
        M m;
        cpu_video_card = CARD_TANDY;
        m.poke_word(0x0040, 0x0013, MEMORY_KB);
        bios_set_video_mode(3);
        m.on_int(0x10, [] { bios_video_services(); });
        m.poke(0x0040, 0x0010, {uint8_t(0x0D | equipment)});
        Fake& exits = m.fake(Rid::sys_add_exit_handler);
        ASSERT_TRUE(m.call(Rid::gfx_init_video_tandy).returned);
        EXPECT_EQ(cpu_tandy_page_reg, 0xF6);
        EXPECT_EQ(m.byte(0x0040, 0x0049), 9);
        EXPECT_EQ(m.byte(0x0040, 0x0010) & 0x30, 0x10);
        EXPECT_EQ(m.ds_word(ds::gfx_saved_video_mode) & 0xFF, 3);
        EXPECT_EQ(m.byte(Tandy::dgroup, ds::gfx_saved_equipment), uint8_t(0x0D | equipment));
        ASSERT_EQ(exits.count(), 1u);
        EXPECT_EQ((Far{exits.arg(0, 0), exits.arg(0, 1)}), M::far_to(Rid::gfx_restore_video_mode));
        Picture black{SCREEN, std::vector<uint8_t>(0x8000, 0)};
        EXPECT_EQ(frame_difference(black), -1);
        save_frame_png("mode_9_cleared");

        // A second save records nothing more.
        ASSERT_TRUE(m.call(Rid::gfx_save_video_mode).returned);
        EXPECT_EQ(exits.count(), 1u);

        // At the end: the old mode, the screen cleared only for a monochrome display.
        Fake& clear = m.fake(Rid::gfx_clear_screen_tandy);
        ASSERT_TRUE(m.call(Rid::gfx_restore_video_mode).returned);
        EXPECT_EQ(m.byte(0x0040, 0x0049), 3);
        EXPECT_EQ(m.byte(0x0040, 0x0010), uint8_t(0x0D | equipment));
        EXPECT_EQ(clear.count(), equipment == 0x30 ? 1u : 0u);
    }
}

}  // namespace JABWELL_TEST_ID
