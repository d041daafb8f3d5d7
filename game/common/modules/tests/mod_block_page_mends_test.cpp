// The block page cuts a line to 39 characters: a longer one is drawn cut
// and the header buffer after the line buffer keeps its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModBlockPageMends, Vga, Ega, Cga, Tandy);

TYPED_TEST(ModBlockPageMends, ALongLineIsCutTo39Characters) {
    using P = TypeParam;
    for (const std::string& pad : {std::string(10, '.'), std::string(37, '.'), std::string(120, '.')}) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::block_page_header, "HEADER %x %x %u");
        m.poke_text(P::dgroup, P::ds::block_page_heading, "HEADING");
        m.poke_text(P::dgroup, P::ds::block_page_line, ("%u" + pad + "%u").c_str());
        for (int i = 0; i < 70 * 18; i++) m.poke(P::dgroup, uint16_t(P::ds::mem_block_table + i), {0});
        m.set_ds_word(uint16_t(P::ds::mem_block_table + 12), 0x10);  // one block in use: size, segment, state
        m.set_ds_word(uint16_t(P::ds::mem_block_table + 14), 0x3000);
        m.set_ds_word(uint16_t(P::ds::mem_block_table + 16), 1);
        for (auto id : {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts, P::Rid::surf_select_screen,
                        P::Rid::gfx_clear_clip_window, P::Rid::input_flush_bios_keys, P::Rid::gfx_clear_screen,
                        P::Rid::gfx_set_text_colors, P::Rid::mod_draw_text_centred})
            m.fake(id);
        m.fake(P::Rid::input_bios_key_ready).action = [] { cpu_regs.AX = 27; };
        std::vector<std::string> lines, headers;
        Fake& text = m.fake(P::Rid::gfx_draw_text_alt);
        text.action = [&] {
            const uint16_t at = text.calls.back().args[0];
            lines.push_back(ds_text(m, at));
            headers.push_back(ds_text(m, uint16_t(at + 40)));
        };
        ASSERT_TRUE(m.call(P::Rid::mod_text_prompt_screen).returned);
        ASSERT_EQ(lines.size(), 2u);  // the heading, the block's line
        const std::string full = "0" + pad + std::to_string(P::ds::mem_block_table);  // the number, the descriptor
        EXPECT_EQ(lines[1], full.substr(0, 39));
        EXPECT_EQ(headers[1].substr(0, 6), "HEADER");
    }
}

}  // namespace JABWELL_TEST_ID
