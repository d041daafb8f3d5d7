// The block page formats every line straight into its frame's buffer, as
// the game's sprintf does, whatever its format holds: a line with a text
// in it costs what its formatting costs and polls where the formatter
// polls. A line longer than the line buffer runs on into the header buffer
// above it as in the game; one that would run over the frame's saved BP
// stops the run, named, before it is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModBlockPageMends, Vga, Ega, Cga, Tandy);

template <class P>
void one_block(GameMachine<P>& m, const std::string& header, const std::string& line) {
    m.poke_text(P::dgroup, P::ds::block_page_header, header.c_str());
    m.poke_text(P::dgroup, P::ds::block_page_heading, "HEADING");
    m.poke_text(P::dgroup, P::ds::block_page_line, line.c_str());
    for (int i = 0; i < 70 * 18; i++) m.poke(P::dgroup, uint16_t(P::ds::mem_block_table + i), {0});
    m.poke_text(P::dgroup, P::ds::mem_block_table, "NAME");
    m.set_ds_word(uint16_t(P::ds::mem_block_table + 12), 0x10);  // one block in use: size, segment, state
    m.set_ds_word(uint16_t(P::ds::mem_block_table + 14), 0x3000);
    m.set_ds_word(uint16_t(P::ds::mem_block_table + 16), 1);
    for (auto id : {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts, P::Rid::surf_select_screen,
                    P::Rid::gfx_clear_clip_window, P::Rid::input_flush_bios_keys, P::Rid::gfx_clear_screen,
                    P::Rid::gfx_set_text_colors, P::Rid::mod_draw_text_centred})
        m.fake(id);
    m.fake(P::Rid::input_bios_key_ready).action = [] { cpu_regs.AX = 27; };
}

// The formatter faked to write the same line whatever its format: a format
// with a %s (the block's name) and one without cost the page the same
// cycles and the same poll points, and the formatter is handed the buffer
// that is drawn.
TYPED_TEST(ModBlockPageMends, ALineWithATextCostsWhatItsFormattingCosts) {
    using P = TypeParam;
    struct Run {
        uint64_t cycles;
        size_t polls;
    };
    std::vector<Run> runs;
    for (const char* format : {"%d NAME", "%d %s", "%d %-12s|%5s"}) {
        GameMachine<P> m;
        one_block(m, "H", format);
        std::vector<uint16_t> formatted, drawn;
        Fake& format_call = m.fake(P::Rid::rtl_sprintf);
        format_call.action = [&m, &format_call, &formatted] {
            const uint16_t at = format_call.calls.back().args[0];
            formatted.push_back(at);
            m.poke_text(cpu_regs.SS, at, "0 NAME");
        };
        Fake& text = m.fake(P::Rid::gfx_draw_text_alt);
        text.action = [&text, &drawn] { drawn.push_back(text.calls.back().args[0]); };
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::mod_text_prompt_screen).returned) << format;
        runs.push_back({cpu_cycles - start, trail.polls.size()});
        ASSERT_EQ(formatted.size(), 2u) << format;  // the header, the block's line
        ASSERT_EQ(drawn.size(), 2u) << format;      // the heading, the block's line
        EXPECT_EQ(formatted[1], drawn[1]) << format;
    }
    for (size_t i = 1; i < runs.size(); i++) {
        EXPECT_EQ(runs[i].cycles, runs[0].cycles) << i;
        EXPECT_EQ(runs[i].polls, runs[0].polls) << i;
    }
}

// The measure that keeps a formatted text inside the frame's buffers is
// the host's own: with the formatter faked, no byte of the header's or the
// line's format (nor of the block's name for a %s) is read.
TYPED_TEST(ModBlockPageMends, TheTextsMeasureReadsThroughThePeek) {
    using P = TypeParam;
    GameMachine<P> m;
    one_block(m, "H %d", "%d %s");
    m.fake(P::Rid::rtl_sprintf);
    m.fake(P::Rid::gfx_draw_text_alt);
    const uint32_t header = cpu_linear(P::dgroup, P::ds::block_page_header);
    const uint32_t line = cpu_linear(P::dgroup, P::ds::block_page_line);
    const uint32_t name = cpu_linear(P::dgroup, P::ds::mem_block_table);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::mod_text_prompt_screen).returned);
    EXPECT_EQ(log.within(header, header + 5).size(), 0u);
    EXPECT_EQ(log.within(line, line + 6).size(), 0u);
    EXPECT_EQ(log.within(name, name + 5).size(), 0u);
}

// Lines of 39, 43, 79 and 80 characters and more (the block's number, dots,
// the descriptor's address in decimal): up to 79 the line is drawn whole,
// those past 39 over the header buffer's start; from 80 its closing zero
// would land on the saved BP, and the run stops before the line is formatted.
// A header line that would leave its buffer stops the same way.
TYPED_TEST(ModBlockPageMends, ALineRunsOnIntoTheHeaderBufferAndStopsAtTheFramesEnd) {
    using P = TypeParam;
    const std::string address = std::to_string(P::ds::mem_block_table);
    struct Case {
        size_t length;  // the block line's characters
        size_t header;  // the header line's characters
        uint16_t stop_room;  // 0: no stop
    };
    for (const Case& c : {Case{39, 4, 0}, Case{43, 4, 0}, Case{79, 4, 0}, Case{80, 4, 80}, Case{126, 4, 80},
                          Case{10, 39, 0}, Case{10, 40, 40}}) {
        SCOPED_TRACE(std::to_string(c.length) + " and " + std::to_string(c.header));
        GameMachine<P> m;
        const std::string dots(c.length - 1 - address.size(), '.');
        // The header's format "%<n>u" (the heading's text lies soon after it).
        one_block(m, "%" + std::to_string(c.header) + "u", "%u" + dots + "%u");
        std::vector<std::string> lines, headers;
        Fake& text = m.fake(P::Rid::gfx_draw_text_alt);
        text.action = [&] {
            const uint16_t at = text.calls.back().args[0];
            lines.push_back(ds_text(m, at));
            headers.push_back(ds_text(m, uint16_t(at + 40)));
        };
        testing::internal::CaptureStderr();
        const CallResult r = m.call(P::Rid::mod_text_prompt_screen);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.stop_room != 0) {
            EXPECT_TRUE(r.stopped);
            EXPECT_EQ(lines.size(), c.header > 39 ? 0u : 1u) << "the heading only";
            char want[96];
            std::snprintf(want, sizeof want, " took byte %u of the page's text buffers, which has %u\n",
                          unsigned(c.stop_room), unsigned(c.stop_room));
            EXPECT_NE(said.find(want), std::string::npos) << said;
            continue;
        }
        ASSERT_TRUE(r.returned) << said;
        ASSERT_EQ(lines.size(), 2u);
        const std::string full = "0" + dots + address;
        EXPECT_EQ(lines[1], full);
        if (c.length > 39) EXPECT_EQ(headers[1], full.substr(40));
        else EXPECT_EQ(headers[1].size(), c.header);
    }
}

}  // namespace JABWELL_TEST_ID
