// The record window: labels, title and the ten numbers of the entry at
// the side 0 selection at their places, the file's entry count not looked
// at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/call_clock.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerRecordWindow, Vga, Ega, Cga, Tandy);

constexpr uint16_t HELD = 0x4800;  // the test's own place: the held career file's segment
constexpr uint16_t LABELS = 0x4100;  // the test's own place: the ten labels' texts, 8 bytes each

// A selection of 2 in a file of two entries reads its numbers where a third
// entry would lie.
TYPED_TEST(CareerRecordWindow, DrawsTheNumbersOfTheSelectedEntry) {
    using P = TypeParam;
    for (uint16_t selection : {1, 2}) {
        SCOPED_TRACE(selection);
        GameMachine<P> m;
        SharedCallLog log;
        m.poke(HELD, 0, {2});
        const uint16_t e = uint16_t(2 + 208 * selection);
        const uint16_t words[9][2] = {{136, 46},  {138, 30}, {140, 12},    {142, 4},  {148, 9},
                                      {150, 11},  {152, 7},  {154, 3},     {156, 0xFFFF}};
        for (const auto& w : words) m.poke_word(HELD, uint16_t(e + w[0]), w[1]);
        m.poke_word(HELD, e + 144, 0x2345), m.poke_word(HELD, e + 146, 0x0001);  // 74565
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, HELD);
        m.set_ds_word(P::ds::career_selection, selection);
        for (uint16_t r = 0; r < 10; r++) {
            m.poke_text(P::dgroup, uint16_t(LABELS + 8 * r), (std::string("L").append(std::to_string(r))).c_str());
            m.set_ds_word(uint16_t(P::ds::record_labels + 2 * r), uint16_t(LABELS + 8 * r));
        }
        m.poke_text(P::dgroup, P::ds::record_title, "Record");
        m.set_ds_word(P::ds::bar_colour_endurance, 1), m.set_ds_word(P::ds::bout_colour_player, 2);
        m.set_ds_word(P::ds::ui_text_colour, 3);
        m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
        m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
        WATCH_SHARED(m, log, P::Rid, surf_save_contexts, "w");
        WATCH_SHARED(m, log, P::Rid, surf_restore_contexts, "w");
        WATCH_SHARED(m, log, P::Rid, surf_select_context, "f");
        WATCH_SHARED(m, log, P::Rid, gfx_clear_clip_window, "n");
        WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "nn");
        WATCH_SHARED(m, log, P::Rid, gfx_draw_bitmap_at, "fnn");
        WATCH_SHARED(m, log, P::Rid, res_release, "f");
        Fake& text = m.fake(P::Rid::gfx_draw_text_alt);
        std::vector<std::string> texts;
        text.action = [&] {
            const auto& a = text.calls.back().args;
            texts.push_back(ds_text(m, a[0]) + "@" + std::to_string(a[1]) + "," + std::to_string(a[2]));
        };
        ASSERT_TRUE(m.call(P::Rid::career_draw_record_window).returned);
        std::vector<std::string> want;
        for (int r = 0; r < 10; r++)
            want.push_back(std::string("L").append(std::to_string(r)) + "@0," + std::to_string(10 + 10 * r));
        want.push_back("Record@0,0");
        for (const char* s : {"46@57,10", "30@22,20", "12@33,30", "4@30,40", "9@22,50", "11@28,60", "7@69,70",
                              "3@69,80", "-1@52,90", "74565@37,100"})
            want.push_back(s);
        EXPECT_EQ(texts, want);
        EXPECT_EQ(log.lines.front(), "surf_save_contexts(FEBA)");
        const std::vector<std::string> tail = {"surf_restore_contexts(FEBA)", "gfx_draw_bitmap_at(4710:0000,224,4)",
                                               "res_release(4700:0000)"};
        EXPECT_EQ(std::vector<std::string>(log.lines.end() - 3, log.lines.end()), tail);
        EXPECT_EQ(log.count("gfx_set_text_colors(3,0)"), 1u);
    }
}

// After the contexts come back, the window's pointer is loaded (its offset
// word first) for the bitmap its context's first two words name, pushed
// segment first; the release pushes the window's own words again.
TYPED_TEST(CareerRecordWindow, TheBitmapAndTheReleasePushTheirPointersFromMemory) {
    using P = TypeParam;
    constexpr uint16_t WINDOW = RoutineMachine::STACK_TOP - 4 - 2 - 4;  // [BP-4] of the frame
    GameMachine<P> m;
    m.set_ds_word(P::ds::career_buffer + 2, HELD);
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
    m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
    ReadLog log;
    m.fake(P::Rid::surf_restore_contexts).action = [&log] { log.clear(); };
    for (auto id : {P::Rid::surf_save_contexts, P::Rid::surf_select_context, P::Rid::gfx_clear_clip_window,
                    P::Rid::gfx_set_text_colors, P::Rid::gfx_draw_text_alt, P::Rid::gfx_draw_bitmap_at,
                    P::Rid::res_release, P::Rid::rtl_itoa, P::Rid::rtl_ltoa})
        m.fake(id);
    ASSERT_TRUE(m.call(P::Rid::career_draw_record_window).returned);
    const uint32_t frame = cpu_linear(P::dgroup, WINDOW), window = cpu_linear(0x4700, 0);
    EXPECT_EQ(read_letters(log.all(), 0, {{int(frame), 'o'}, {int(frame + 2), 's'}, {int(window), 'O'},
                                          {int(window + 2), 'S'}}),
              "osSOso");
}

// The entry is found from the held file's pointer and the selection after
// the labels and before the title's colours: a selection changed while the
// title is drawn does not move the numbers.
TYPED_TEST(CareerRecordWindow, TheEntryIsFoundBeforeTheTitle) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(HELD, uint16_t(2 + 208 * 1 + 136), 46), m.poke_word(HELD, uint16_t(2 + 208 * 3 + 136), 64);
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, HELD);
    m.set_ds_word(P::ds::career_selection, 1);
    m.set_ds_word(P::ds::bar_colour_endurance, 1), m.set_ds_word(P::ds::bout_colour_player, 2);
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
    m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
    for (typename P::Rid id : {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts, P::Rid::surf_select_context,
                               P::Rid::gfx_clear_clip_window, P::Rid::gfx_draw_bitmap_at, P::Rid::res_release})
        m.fake(id);
    Fake& colours = m.fake(P::Rid::gfx_set_text_colors);
    colours.action = [&] {
        if (colours.calls.back().args[0] == 2) m.set_ds_word(P::ds::career_selection, 3);  // the title's colours
    };
    Fake& text = m.fake(P::Rid::gfx_draw_text_alt);
    std::vector<std::string> texts;
    text.action = [&] {
        const auto& a = text.calls.back().args;
        if (a[1] == 57) texts.push_back(ds_text(m, a[0]));
    };
    ASSERT_TRUE(m.call(P::Rid::career_draw_record_window).returned);
    EXPECT_EQ(texts, std::vector<std::string>{"46"}) << "the fights of entry 1";
}

// The window's surface is asked for with the third word 15 and kept in the
// frame's top four bytes, above the contexts and the number's text: the
// callees run right below the 74 bytes.
TYPED_TEST(CareerRecordWindow, TheWindowsSurfaceIsKeptInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 4 - 2;  // CS:IP, BP
    GameMachine<P> m;
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
    Fake& create = m.fake(P::Rid::surf_create_buffer);
    create.action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
    for (typename P::Rid id : {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts, P::Rid::surf_select_context,
                               P::Rid::gfx_set_text_colors, P::Rid::gfx_draw_text_alt, P::Rid::gfx_draw_bitmap_at,
                               P::Rid::res_release})
        m.fake(id);
    Fake& clear = m.fake(P::Rid::gfx_clear_clip_window);
    Far kept{};
    clear.action = [&kept] { kept = Far{cpu_read_word(cpu_regs.SS, BP - 4), cpu_read_word(cpu_regs.SS, BP - 2)}; };
    ASSERT_TRUE(m.call(P::Rid::career_draw_record_window).returned);
    ASSERT_EQ(create.count(), 1u);
    EXPECT_EQ(create.arg(0, 2), 15);
    ASSERT_EQ(clear.count(), 1u);
    EXPECT_EQ(clear.calls[0].regs.SP, uint16_t(BP - 74 - 2 - 4)) << "the colour and the return below the frame";
    EXPECT_EQ(kept, (Far{0, 0x4700}));
}

// Every straight stretch of the window charges something, each row's pass
// back and the frame's end included.
TYPED_TEST(CareerRecordWindow, EveryStretchIsCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
    m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
    for (typename P::Rid id : {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts, P::Rid::surf_select_context,
                               P::Rid::gfx_set_text_colors, P::Rid::gfx_draw_text_alt, P::Rid::gfx_draw_bitmap_at,
                               P::Rid::res_release, P::Rid::gfx_clear_clip_window, P::Rid::rtl_itoa, P::Rid::rtl_ltoa})
        m.fake(id);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_draw_record_window).returned);
    clock.expect_every_stretch_charged(start);
}

// The window's runs that its steps fix: the frame with its locals and the
// save's call (6); the last label's step and test, then ADD SP, the
// entry's address from the selection (6) and the title colour's pushes
// and call (14 from the last label); the exit after the release (ADD SP,
// MOV SP,BP, POP BP, RETF). The labels' loop polls where it jumps back,
// nine times; the ten numbers are written out one after another, with no
// jump back and no poll among them.
TYPED_TEST(CareerRecordWindow, TheFrameTheEntryAndTheExitAreChargedWhole) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, HELD);
    m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
    for (typename P::Rid id : {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts, P::Rid::surf_select_context,
                               P::Rid::gfx_set_text_colors, P::Rid::gfx_draw_text_alt, P::Rid::gfx_draw_bitmap_at,
                               P::Rid::res_release, P::Rid::gfx_clear_clip_window, P::Rid::rtl_itoa, P::Rid::rtl_ltoa})
        m.fake(id);
    call_clock::CallClock<P> clock(before);
    PollTrail trail(m.traces);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_draw_record_window).returned);
    const std::vector<uint64_t> runs = call_clock::stretches(start);
    const auto& lines = call_clock::state().lines;
    ASSERT_EQ(lines.size() + 1, runs.size());
    EXPECT_EQ(runs.front(), 6u);
    EXPECT_EQ(runs.back(), 4u);
    size_t title = 0;  // the second colour call, after the ten labels
    for (size_t i = 0, colours = 0; i < lines.size(); i++)
        if (lines[i] == P::addr[size_t(P::Rid::gfx_set_text_colors)].name && ++colours == 2) title = i;
    ASSERT_GT(title, 0u);
    EXPECT_EQ(runs[title], 3u + 11u);
    EXPECT_EQ(trail.polls.size(), 9u);
}

// Each stretch of the window runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP.
TYPED_TEST(CareerRecordWindow, EachStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, HELD);
    m.set_ds_word(P::ds::career_selection, 1);
    m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
    WATCH_SHARED(m, log, P::Rid, surf_create_buffer, "nnn", [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; });
    for (auto [id, args] : {std::pair{P::Rid::surf_save_contexts, "w"}, {P::Rid::surf_restore_contexts, "w"},
                            {P::Rid::surf_select_context, "f"}, {P::Rid::gfx_clear_clip_window, "n"},
                            {P::Rid::gfx_set_text_colors, "nn"}, {P::Rid::gfx_draw_bitmap_at, "fnn"},
                            {P::Rid::res_release, "f"}, {P::Rid::gfx_draw_text_alt, "wnn"},
                            {P::Rid::rtl_itoa, "nwn"}, {P::Rid::rtl_ltoa, "dwn"}})
        watch(m, log, id, args);
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(P::Rid::career_draw_record_window).returned);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

}  // namespace
