// Mode control, clip windows, surfaces and text colours of the CGA program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/common/tests/buffer_frame_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/entry_charge.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

uint16_t cell(const M& m, uint16_t field) { return m.word(code_seg(), uint16_t(Cga::cs::ctx_current + field)); }

// The on path runs one JMP more than the off path; POP BP and RETF follow
// the OUT on both, in the run from MOV DX at 018Fh, where the 21 bytes and
// the pad from 0180h put it whichever path comes first.
TEST(CgaMode, ModeControlTurnsThePictureOnOrOff) {
    struct Case {
        uint16_t on;
        uint8_t byte;
        uint64_t instructions;
    };
    for (const Case& c : {Case{1, 0x0E, 10}, Case{0xFFFF, 0x0E, 10}, Case{0, 0x07, 9}}) {
        M m;
        EntryCharge charge;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_set_mode_control_cga, {c.on}).returned);
        EXPECT_EQ(cpu_cycles - before - cpu_io_wait_out_byte, c.instructions) << c.on;
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 2u) << "POP BP and RETF after the OUT";
        const std::vector<uint16_t> places = charge.offsets();
        EXPECT_EQ(std::vector<uint16_t>(places.end() - 2, places.end()), (std::vector<uint16_t>{0x018F, 0x018F}));
        EXPECT_EQ(std::count(places.begin(), places.end(), uint16_t(0x018F)), 2) << "the paths stand at the entry";
        ASSERT_EQ(m.outs.size(), 1u);
        EXPECT_EQ(m.outs[0], (std::pair<uint16_t, uint8_t>{0x3D8, c.byte})) << c.on;
        EXPECT_TRUE(m.writes().empty());
    }
}

TEST(CgaMode, InitClearsSavesSetsTheEquipmentBitsAndCallsTheBiosInOrder) {
    for (uint8_t equipment : {uint8_t(0x30), uint8_t(0xEF), uint8_t(0x00)}) {
        M m;
        std::vector<std::string> log;
        CallLog calls;
        Fake& clear = watch(m, calls, Rid::gfx_clear_screen_cga, "ww", [&] { log.push_back("clear"); });
        watch(m, calls, Rid::gfx_save_video_mode, "", [&] { log.push_back("save"); });
        m.poke(0x40, 0x10, {equipment, 0x42});
        m.on_int(0x10, [&] {
            log.push_back("int " + std::to_string(cpu_regs.AX) + " " + std::to_string(cpu_regs.BX) + " equipment " +
                          std::to_string(m.byte(0x40, 0x10)));
        });
        CallStretches stretches(calls);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_init_video_mode_cga).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        // The pushes and calls; ADD SP,4 and the next call; the segment
        // load (MOV AX,40h; MOV ES,AX), the AND and the OR of the equipment
        // bits, MOV AX,4 and the INT; each palette call's two MOVs and INT;
        // the RETF.
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{5, 3, 6, 3, 3, 1}));
        const std::string after = std::to_string((equipment & 0xCF) | 0x10);
        EXPECT_EQ(log, (std::vector<std::string>{"clear", "save", "int 4 0 equipment " + after,
                                                 "int 2816 257 equipment " + after, "int 2816 0 equipment " + after}))
            << int(equipment);
        ASSERT_EQ(clear.count(), 1u);
        EXPECT_EQ(clear.arg(0, 0), 0);
        EXPECT_EQ(m.byte(0x40, 0x11), 0x42) << "the equipment word's high byte stays";
    }
}

TEST(CgaMode, TheCodeDataEntryStops) {
    M m;
    EXPECT_TRUE(m.call(Rid::sys_code_data_entry).stopped);
    EXPECT_TRUE(m.writes().empty());
}

// The entry inside the context pool runs on into the context selection: the
// far pointer on the stack selects its context.
TEST(CgaMode, ThePoolEntryRunsOnIntoTheContextSelection) {
    M m;
    for (uint16_t i = 0; i < 15; i++) m.poke_word(0x6000, uint16_t(0x0100 + 2 * i), uint16_t(0x1000 + i));
    const CallResult r = m.call(Rid::surf_context_pool_entry, {Far{0x0100, 0x6000}});
    ASSERT_TRUE(r.returned);
    EXPECT_FALSE(r.stopped);
    for (uint16_t i = 0; i < 15; i++) EXPECT_EQ(cell(m, uint16_t(2 * i)), uint16_t(0x1000 + i)) << i;
}

TEST(CgaSurface, ClipWindowsKeepPixelsAndLogicallyShiftedBytes) {
    struct Case {
        int16_t x0, x1, y0, y1;
        uint16_t b0, b1;
    };
    const Case cases[] = {{2, 318, 0, 200, 0, 79}, {5, 318, 3, 9, 1, 79}, {-4, 7, -1, 2, 0x3FFF, 1}};
    for (const Case& c : cases) {
        M m;
        select(m, SCREEN);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_set_clip_window_cga, {c.x0, c.x1, c.y0, c.y1}).returned);
        // PUSH BP, MOV BP,SP; x0 and x1 each loaded, stored, shifted by two
        // SHR AX,1 and stored; y0 and y1 each loaded and stored; POP BP, RETF.
        EXPECT_EQ(cpu_cycles - before, 18u);
        EXPECT_EQ(cell(m, draw_ctx::line_clip_x_min), uint16_t(c.x0));
        EXPECT_EQ(cell(m, draw_ctx::line_clip_x_max), uint16_t(c.x1));
        EXPECT_EQ(cell(m, draw_ctx::clip_x_min), c.b0);
        EXPECT_EQ(cell(m, draw_ctx::clip_x_max), c.b1);
        EXPECT_EQ(cell(m, draw_ctx::clip_y_min), uint16_t(c.y0));
        EXPECT_EQ(cell(m, draw_ctx::clip_y_max), uint16_t(c.y1));
        EXPECT_EQ(m.word(code_seg(), uint16_t(Cga::cs::ctx_default + draw_ctx::clip_x_max)), 80) << "only the current one";
    }
}

TEST(CgaSurface, AGivenContextsClipReachesTheCurrentOneOnlyForTheSameSurface) {
    constexpr uint16_t STORED = 0x0100, STORED_SEG = 0x6000;
    for (uint16_t target : {uint16_t(0xB800), uint16_t(0x5000)}) {
        M m;
        select(m, SCREEN);
        const auto before = context_words(SCREEN, whole(SCREEN));
        m.poke_word(STORED_SEG, STORED + draw_ctx::target_segment, target);
        EntryCharge charge;
        CallResult r = m.call(Rid::surf_set_context_clip_cga,
                              {Far{STORED, STORED_SEG}, int16_t(5), int16_t(318), int16_t(3), int16_t(190)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 190);
        // The entry charges its frame, the far pointer's load, the compare
        // with its load and the JZ; the not-equal way runs the JMP to 42A3
        // after it, at 425Eh where the 18 bytes before it put it. Each
        // path's stores and the exit they run on into (POP
        // SI; POP DS; POP BP; RETF) are charged at that path's own start.
        const bool same = target == 0xB800;
        EXPECT_EQ(charge.charges(), same ? (std::vector<uint64_t>{8, 20 + 4}) : (std::vector<uint64_t>{8, 1, 14 + 4}));
        EXPECT_EQ(charge.block_at(0x4261), same ? 20u + 4 : 0u);
        EXPECT_EQ(charge.block_at(0x42A3), same ? 0u : 14u + 4);
        EXPECT_EQ(charge.offsets(), same ? (std::vector<uint16_t>{0x424C, 0x4261})
                                         : (std::vector<uint16_t>{0x424C, 0x425E, 0x42A3}));
        const uint16_t want[][2] = {{draw_ctx::line_clip_x_min, 5}, {draw_ctx::clip_x_min, 1},
                                    {draw_ctx::line_clip_x_max, 318}, {draw_ctx::clip_x_max, 79},
                                    {draw_ctx::clip_y_min, 3}, {draw_ctx::clip_y_max, 190}};
        for (auto [field, v] : want) {
            EXPECT_EQ(m.word(STORED_SEG, uint16_t(STORED + field)), v) << field;
            EXPECT_EQ(cell(m, field), target == 0xB800 ? v : before[field / 2]) << field;
        }
    }
}

// The compare loads the given context's target segment and then reads the
// current context's, on both ways.
TEST(CgaSurface, AGivenContextsClipReadsItsTargetBeforeTheCurrentOnes) {
    constexpr uint16_t STORED = 0x0100, STORED_SEG = 0x6000;
    for (uint16_t target : {uint16_t(0xB800), uint16_t(0x5000)}) {
        M m;
        select(m, SCREEN);
        m.poke_word(STORED_SEG, STORED + draw_ctx::target_segment, target);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::surf_set_context_clip_cga,
                               {Far{STORED, STORED_SEG}, int16_t(5), int16_t(318), int16_t(3), int16_t(190)})
                            .returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& s : seen)
            got += s.linear == cpu_linear(STORED_SEG, STORED + draw_ctx::target_segment)                      ? "g"
                   : s.linear == cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::target_segment)) ? "c"
                                                                                                                   : "";
        EXPECT_EQ(got, "gc") << std::hex << target;
    }
}

// Both clip setters load each argument into AX after the stores of the one
// before: x0 (a) is stored, in pixels and then in bytes, before x1 (b) is
// loaded, and y0 (c) and y1 (d) come after x1's stores. The watch marks
// where x0's byte column is stored in the context written first (|).
size_t x0_bytes_stored_after = 0;
TEST(CgaSurface, TheClipSettersLoadEachArgumentAfterTheStoresBeforeIt) {
    constexpr uint16_t STORED = 0x0100, STORED_SEG = 0x6000;
    const struct {
        const char* what;
        bool given;
        uint16_t target;
    } cases[] = {{"the current context", false, 0}, {"a context of the same surface", true, 0xB800},
                 {"a context of another surface", true, 0x5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        select(m, SCREEN);
        m.poke_word(STORED_SEG, STORED + draw_ctx::target_segment, c.target);
        const uint32_t watched = c.given ? cpu_linear(STORED_SEG, STORED + draw_ctx::clip_x_min)
                                         : cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::clip_x_min));
        std::vector<ReadSeen> seen;
        CallResult r;
        x0_bytes_stored_after = SIZE_MAX;
        {
            ReadLog log;
            WriteWatch w(watched, [](uint32_t, uint16_t) { x0_bytes_stored_after = read_log_detail::seen.size(); });
            r = c.given ? m.call(Rid::surf_set_context_clip_cga,
                                 {Far{STORED, STORED_SEG}, int16_t(5), int16_t(318), int16_t(3), int16_t(190)})
                        : m.call(Rid::gfx_set_clip_window_cga, {int16_t(5), int16_t(318), int16_t(3), int16_t(190)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t x0 = cpu_linear(r.regs.SS, r.regs.SP) + (c.given ? 4 : 0);
        std::string got;
        for (size_t i = 0; i < seen.size(); i++) {
            if (i == x0_bytes_stored_after) got += "|";
            for (int k = 0; k < 4; k++)
                if (seen[i].linear == x0 + 2 * k) got += char('a' + k);
        }
        EXPECT_EQ(got, "a|bcd");
    }
}

struct Created {
    CallResult r;
    uint16_t paragraphs;
    bool stopped;
};
Created create(M& m, uint16_t top, int16_t width, int16_t height) {
    m.poke_word(code_seg(), Cga::cs::surf_pool_top, top);
    Fake& alloc = m.fake(Rid::mem_alloc);
    alloc.action = [] { cpu_regs.DX = 0x6000; };
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    CallResult r = m.call(Rid::surf_create_buffer_cga, {width, height});
    EXPECT_EQ(alloc.count(), 1u);
    if (alloc.count()) {
        EXPECT_EQ(alloc.arg(0, 0), Cga::ds::surf_buffer_name);
    }
    if (fatal.count()) {
        EXPECT_EQ(fatal.arg(0, 0), Cga::ds::surf_pool_full_msg);
    }
    return {r, alloc.count() ? alloc.arg(0, 1) : uint16_t(0), fatal.count() != 0};
}

TEST(CgaSurface, AScreenSizedSurface) {
    M m;
    const uint16_t top = 0x6200;
    Created c = create(m, top, 320, 200);
    ASSERT_TRUE(c.r.returned);
    EXPECT_FALSE(c.stopped);
    EXPECT_EQ(c.paragraphs, 1002);
    EXPECT_EQ(c.r.regs.DX, code_seg());
    EXPECT_EQ(c.r.regs.AX, top);
    EXPECT_EQ(m.word(code_seg(), Cga::cs::surf_pool_top), top + 430);
    const uint16_t header[] = {80, 200, 0, 0, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(m.word(0x6000, uint16_t(2 * i)), header[i]) << i;
    auto field = [&](uint16_t f) { return m.word(code_seg(), uint16_t(top + f)); };
    EXPECT_EQ(field(draw_ctx::bitmap_offset), 0);
    EXPECT_EQ(field(draw_ctx::target_segment), 0x6000);
    EXPECT_EQ(field(draw_ctx::row_table), top + 30);
    EXPECT_EQ(field(draw_ctx::clip_x_min), 0);
    EXPECT_EQ(field(draw_ctx::clip_x_max), 80);
    EXPECT_EQ(field(draw_ctx::clip_y_min), 0);
    EXPECT_EQ(field(draw_ctx::clip_y_max), 200);
    EXPECT_EQ(field(draw_ctx::row_stride), 80);
    EXPECT_EQ(field(draw_ctx::width), 320);
    EXPECT_EQ(field(draw_ctx::line_clip_x_min), 0);
    EXPECT_EQ(field(draw_ctx::line_clip_x_max), 320);
    const uint16_t rows[][2] = {{0, 16}, {1, 96}, {2, 176}, {199, 15936}};
    for (auto [y, off] : rows) EXPECT_EQ(m.word(code_seg(), uint16_t(top + 30 + 2 * y)), off) << y;
}

TEST(CgaSurface, APartialByteIsInThePixelWindowOnly) {
    M m;
    Created c = create(m, 0x6200, 37, 3);
    ASSERT_TRUE(c.r.returned);
    EXPECT_EQ(c.paragraphs, ((9 * 3 + 16) >> 4) + 1);
    EXPECT_EQ(m.word(code_seg(), uint16_t(0x6200 + draw_ctx::clip_x_max)), 9);
    EXPECT_EQ(m.word(code_seg(), uint16_t(0x6200 + draw_ctx::line_clip_x_max)), 37);
    EXPECT_EQ(m.word(code_seg(), uint16_t(0x6200 + 30 + 4)), 16 + 18);
}

TEST(CgaSurface, ThePoolRefusesATopOf6F1E) {
    // 10 rows take 50 bytes.
    for (auto [top, refused] : {std::pair<uint16_t, bool>{0x6F1E - 50, true}, {0x6F1D - 50, false}}) {
        M m;
        Created c = create(m, top, 16, 10);
        ASSERT_TRUE(c.r.returned);
        EXPECT_EQ(c.stopped, refused) << top;
        EXPECT_EQ(m.word(code_seg(), Cga::cs::surf_pool_top), refused ? top : top + 50);
    }
}

// No register but SI and DI outlives the memory manager's call: after it
// the header, the context and the row table load the row bytes ([BP-2]),
// the height and the width again from the frame, the row bytes once for
// each row's offset; the pool's top is read once and its copy at the exit.
TEST(CgaSurface, AfterTheAllocationTheSizesAreLoadedAgainFromTheFrame) {
    M m;
    m.poke_word(code_seg(), Cga::cs::surf_pool_top, 0x6200);
    Fake& alloc = m.fake(Rid::mem_alloc);
    alloc.action = [] {
        cpu_regs.DX = 0x6000;
        buffer_reads::mark_alloc_call();
    };
    bool returned = false;
    const std::string got = buffer_reads::lettered(
        [&] { return m.call(Rid::surf_create_buffer_cga, {int16_t(52), int16_t(10)}); },
        cpu_linear(code_seg(), Cga::cs::surf_pool_top), 'r', returned);
    ASSERT_TRUE(returned);
    EXPECT_EQ(got, "wh|rhhtrhwh" + std::string(10, 'r') + "T");
}

TEST(CgaSurface, AHeightOfZeroWritesNoRowTable) {
    M m;
    m.poke_word(code_seg(), uint16_t(0x6200 + 30), 0xBEEF);
    Created c = create(m, 0x6200, 16, 0);
    ASSERT_TRUE(c.r.returned);
    EXPECT_EQ(m.word(code_seg(), uint16_t(0x6200 + 30)), 0xBEEF);
    EXPECT_EQ(m.word(code_seg(), Cga::cs::surf_pool_top), 0x6200 + 30);
}

TEST(CgaText, ColoursBecomeIndexesAndTheStateIsChosenBySegment) {
    M m;
    ASSERT_TRUE(m.call(Rid::surf_select_text_state, {Far{0x1234, 0x7000}}).returned);
    EXPECT_EQ(m.ds_word(Cga::ds::text_state_seg), 0x7000);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_set_text_colors_cga, {7, 6}).returned);
    // The frame, DS saved and loaded, each colour's load, AND and store,
    // DS and BP restored, RETF.
    EXPECT_EQ(cpu_cycles - before, 13u);
    EXPECT_EQ(m.word(0x7000, 0), 3);
    EXPECT_EQ(m.word(0x7000, 2), 2);
}

}  // namespace JABWELL_TEST_ID
