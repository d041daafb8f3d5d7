// The block table page: lines and gap lines from the table, the colours of
// the marked descriptors, paging bounds, the C key and leaving with Esc.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModBlockPage, Vga, Ega, Cga, Tandy);


// A descriptor's address as the page prints it (%x).
std::string hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
}

struct Drawn {
    std::string text;
    int y;
    uint16_t ink, paper;
};

template <class P>
struct Page {
    using Rid = typename P::Rid;
    std::vector<std::vector<Drawn>> pages;  // one list per drawing of the page
    uint16_t ink = 0, paper = 0;
    std::deque<uint16_t> keys;
    Fake* flush = nullptr;
    Page(GameMachine<P>& m, std::deque<uint16_t> k) : keys(std::move(k)) {
        m.poke_text(P::dgroup, P::ds::block_page_header, "H %x %x %u");
        m.poke_text(P::dgroup, P::ds::block_page_heading, "HEADING");
        m.poke_text(P::dgroup, P::ds::block_page_gap, "gap %d %x %x");
        m.poke_text(P::dgroup, P::ds::block_page_line, "%d %x %u %x %x %u");
        m.set_ds_word(P::ds::mem_base_segment, 0x1000), m.set_ds_word(P::ds::mem_data_segment, 0x2000), m.set_ds_word(P::ds::mem_high_water, 77);
        for (int i = 0; i < 70 * 18; i++) m.poke(P::dgroup, uint16_t(P::ds::mem_block_table + i), {0});
        m.fake(Rid::surf_save_contexts), m.fake(Rid::surf_restore_contexts), m.fake(Rid::surf_select_screen);
        m.fake(Rid::gfx_clear_clip_window);
        flush = &m.fake(Rid::input_flush_bios_keys);
        m.fake(Rid::gfx_clear_screen).action = [this] { pages.emplace_back(); };
        Fake& colours = m.fake(Rid::gfx_set_text_colors);
        colours.action = [this, &colours] { ink = colours.calls.back().args[0], paper = colours.calls.back().args[1]; };
        Fake& centred = m.fake(Rid::mod_draw_text_centred);
        centred.action = [this, &m, &centred] {
            pages.back().push_back({ds_text(m, centred.calls.back().args[0]), -int(centred.calls.back().args[1]) - 1, ink, paper});
        };
        Fake& text = m.fake(Rid::gfx_draw_text_alt);
        text.action = [this, &m, &text] {
            pages.back().push_back({ds_text(m, text.calls.back().args[0]), int(text.calls.back().args[2]), ink, paper});
        };
        m.fake(Rid::input_bios_key_ready).action = [this] {
            cpu_regs.AX = 0;
            if (!keys.empty()) cpu_regs.AX = keys.front(), keys.pop_front();
        };
    }
};

template <class P>
void descriptor(GameMachine<P>& m, int i, uint16_t size, uint16_t seg, uint16_t in_use) {
    uint16_t d = uint16_t(P::ds::mem_block_table + 18 * i);
    m.poke_text(P::dgroup, d, "NAME");
    m.set_ds_word(uint16_t(d + 12), size), m.set_ds_word(uint16_t(d + 14), seg), m.set_ds_word(uint16_t(d + 16), in_use);
}

// Every stretch of the page between two calls runs instructions (ADD SP or
// POP CX after a call, the next one's pushes and CALL) and charges them:
// with every callee faked to charge nothing, the formatter too, the cycle
// count moves between any two callees' entries.
std::vector<uint64_t> entered;
std::vector<std::string> entered_names;

TYPED_TEST(ModBlockPage, EveryStretchBetweenTwoCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    for (int i = 0; i < 70 * 18; i++) m.poke(P::dgroup, uint16_t(P::ds::mem_block_table + i), {0});
    descriptor(m, 0, 0x10, 0x3000, 2);
    descriptor(m, 1, 0x10, 0x3020, 2);  // a gap before it
    m.poke_text(P::dgroup, P::ds::block_page_gap, "g");
    m.poke_text(P::dgroup, P::ds::block_page_line, "l");
    entered.clear(), entered_names.clear();
    for (Rid id : {Rid::surf_save_contexts, Rid::surf_select_screen, Rid::gfx_clear_screen, Rid::gfx_set_text_colors,
                   Rid::rtl_sprintf, Rid::mod_draw_text_centred, Rid::gfx_draw_text_alt, Rid::input_bios_key_ready,
                   Rid::mod_toupper, Rid::input_flush_bios_keys, Rid::gfx_clear_clip_window, Rid::surf_restore_contexts}) {
        const std::string name = P::addr[size_t(id)].name;
        m.fake(id).action = [name, id] {
            entered.push_back(cpu_cycles), entered_names.push_back(name);
            const uint16_t first = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            if (id == Rid::rtl_sprintf) cpu_write_byte(cpu_regs.SS, first, 0);
            if (id == Rid::input_bios_key_ready) cpu_regs.AX = 27;  // Esc
            if (id == Rid::mod_toupper) cpu_regs.AX = first;
        };
    }
    ASSERT_TRUE(m.call(Rid::mod_text_prompt_screen).returned);
    ASSERT_GE(entered.size(), 10u);
    for (size_t i = 1; i < entered.size(); i++)
        EXPECT_GT(entered[i], entered[i - 1]) << entered_names[i - 1] << " to " << entered_names[i];
}

// The way out, from the key flush's entry on: XOR AX,AX, PUSH AX and the
// CALL of the clip window's clear; its word popped (POP CX), the save
// block's LEA and PUSH and the CALL of the contexts' restore; the word
// removed, MOV SP,BP, POP BP and RETF.
TYPED_TEST(ModBlockPage, TheWayOutChargesEachStretchsInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    Page<P> page(m, {27});
    std::vector<uint64_t> at;
    page.flush->action = [&at] { at.push_back(cpu_cycles); };
    m.fake(Rid::gfx_clear_clip_window).action = [&at] { at.push_back(cpu_cycles); };
    m.fake(Rid::surf_restore_contexts).action = [&at] { at.push_back(cpu_cycles); };
    ASSERT_TRUE(m.call(Rid::mod_text_prompt_screen).returned);
    at.push_back(cpu_cycles);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[1] - at[0], 3u) << "to the clip window's clear";
    EXPECT_EQ(at[2] - at[1], 4u) << "to the contexts' restore";
    EXPECT_EQ(at[3] - at[2], 4u) << "to the return";
}

// The key's stretch, from mod_toupper's return to the next call, by path:
// ADD SP,2 and the key's store (2); the keys compared in their order, CMP
// and a jump each (Page Down 2, Page Up 4, Esc 6, the others 8); Page
// Down's ADD and JMP, Page Up's test of the top (CMP, JE) and, away from
// the top, its SUB and JMP; "C"'s store; then the top's compare with 70
// (its SUB above it) and the JMP back (3), and the page's clear pushed
// and called (3). Esc leaves for the key flush's CALL (1).
TYPED_TEST(ModBlockPage, TheKeysChargeTheirComparesByPath) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::deque<uint16_t> keys;  // the last key's stretch is measured; Esc ends the page after it
        uint64_t charge;
    };
    const Case cases[] = {
        {{0x5100}, 2 + 2 + 2 + 3 + 3},
        {{0x4900}, 2 + 4 + 2 + 3 + 3},
        {{0x5100, 0x4900}, 2 + 4 + 2 + 2 + 3 + 3},
        {{'C'}, 2 + 8 + 1 + 3 + 3},
        {{'X'}, 2 + 8 + 3 + 3},
        {{0x5100, 0x5100, 0x5100, 0x5100}, 2 + 2 + 2 + 3 + 1 + 3},
        {{}, 2 + 6 + 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::deque<uint16_t> keys = c.keys;
        keys.push_back(27);
        Page<P> page(m, keys);
        uint64_t after_key = 0, last = 0;
        size_t keys_seen = 0;
        m.fake(Rid::mod_toupper).action = [&] {
            cpu_regs.AX = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            if (keys_seen++ == c.keys.size() - (c.keys.empty() ? 0 : 1)) after_key = cpu_cycles;
        };
        m.fake(Rid::gfx_clear_screen).action = [&] {
            page.pages.emplace_back();
            if (after_key != 0 && last == 0) last = cpu_cycles;
        };
        page.flush->action = [&] {
            if (last == 0) last = cpu_cycles;
        };
        ASSERT_TRUE(m.call(Rid::mod_text_prompt_screen).returned);
        ASSERT_NE(after_key, 0u);
        EXPECT_EQ(last - after_key, c.charge) << c.keys.size() << " keys, the last " << std::hex << (c.keys.empty() ? 27 : c.keys.back());
    }
}

// Each stretch of the page between two of its calls charges at least the
// ADD SP (or POP CX) after a call with arguments, each argument word's push
// and the CALL: a page with a gap line and a marked line, a page turned,
// the word cleared, Esc.
TYPED_TEST(ModBlockPage, EveryStretchChargesItsCallsInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    CallLog log;
    Page<P> page(m, {});
    descriptor(m, 0, 0x10, 0x3000, 2);
    descriptor(m, 1, 0x10, 0x3020, 2);  // a gap before it
    m.set_ds_word(P::ds::mem_cache_first, uint16_t(P::ds::mem_block_table + 18));
    watch(m, log, Rid::surf_save_contexts, "w");
    watch(m, log, Rid::surf_restore_contexts, "w");
    watch(m, log, Rid::surf_select_screen, "");
    watch(m, log, Rid::gfx_clear_screen, "n");
    watch(m, log, Rid::gfx_set_text_colors, "nn");
    watch(m, log, Rid::mod_draw_text_centred, "wn");
    watch(m, log, Rid::gfx_draw_text_alt, "wnn");
    watch(m, log, Rid::input_flush_bios_keys, "");
    watch(m, log, Rid::gfx_clear_clip_window, "n");
    watch(m, log, Rid::mod_toupper, "w", [] { cpu_regs.AX = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)); });
    // The formatter logs its buffer, its format and a word for each % of it.
    Fake& format = m.fake(Rid::rtl_sprintf);
    format.action = [&m, &log, &format] {
        const auto& a = format.calls.back().args;
        const std::string text = ds_text(m, a[1]);
        std::string line = "rtl_sprintf(" + hex(a[0]) + "," + hex(a[1]);
        const uint16_t sp = cpu_regs.SP;
        uint16_t at = uint16_t(sp + 8);
        for (char c : text)
            if (c == '%') line += "," + hex(cpu_read_word(cpu_regs.SS, at)), at = uint16_t(at + 2);
        log.lines.push_back(line + ")");
        cpu_write_byte(cpu_regs.SS, a[0], 0);
    };
    std::deque<uint16_t> keys = {0, 0x5100, 'C', 0x4900, 27};
    Fake& ready = m.fake(Rid::input_bios_key_ready);
    ready.action = [&log, &keys] {
        log.lines.push_back("input_bios_key_ready()");
        cpu_regs.AX = 0;
        if (!keys.empty()) cpu_regs.AX = keys.front(), keys.pop_front();
    };
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::mod_text_prompt_screen).returned);
    ASSERT_GE(log.lines.size(), 30u);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

TYPED_TEST(ModBlockPage, ListsBlocksWithGapLinesAndMarks) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    Page<P> p(m, {27});
    descriptor(m, 0, 0x10, 0x3000, 1);
    descriptor(m, 1, 0x20, 0x3010, 1);  // follows directly
    descriptor(m, 2, 0x05, 0x3100, 0);  // not in use: not listed
    descriptor(m, 3, 0x08, 0x3040, 2);  // a hole of 10h paragraphs before it
    m.set_ds_word(P::ds::mem_last_working, P::ds::mem_block_table + 18 * 3);
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::mod_text_prompt_screen).returned);
    EXPECT_EQ(charge.charges().back(), 4u) << "the restore's word removed, MOV SP,BP, POP BP, RETF";
    ASSERT_EQ(p.pages.size(), 1u);
    const std::vector<Drawn> want = {
        {"H 1000 2000 77", -1, P::page_title_ink, 0},
        {"HEADING", 8, P::page_title_ink, 0},
        {"0 " + hex(P::ds::mem_block_table) + " 16 3000 3010 1", 18, P::page_line_ink, 0},
        {"1 " + hex(P::ds::mem_block_table + 18) + " 32 3010 3030 1", 26, P::page_line_ink, 0},
        {"gap 16 3030 3040", 34, 0, P::page_gap_paper},
        {"3 " + hex(P::ds::mem_block_table + 3 * 18) + " 8 3040 3048 2", 42, 0, P::page_line_ink},
    };
    ASSERT_EQ(p.pages[0].size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(p.pages[0][i].text, want[i].text);
        EXPECT_EQ(p.pages[0][i].y, want[i].y) << want[i].text;
        EXPECT_EQ(p.pages[0][i].ink, want[i].ink) << want[i].text;
        EXPECT_EQ(p.pages[0][i].paper, want[i].paper) << want[i].text;
    }
    EXPECT_EQ(p.flush->count(), 1u);
}

// A line that fits is formatted straight into the frame's line buffer:
// its text lies nowhere else on the stack.
TYPED_TEST(ModBlockPage, AFittingLineIsFormattedInItsBuffer) {
    using P = TypeParam;
    GameMachine<P> m;
    Page<P> p(m, {27});
    m.poke_text(P::dgroup, P::ds::block_page_line, "blk %d %x %u %x %x %u");
    descriptor(m, 0, 0x10, 0x3000, 1);
    for (uint16_t a = RoutineMachine::STACK_TOP - 0x1000; a < RoutineMachine::STACK_TOP; a++) m.poke(cpu_regs.SS, a, {0});
    ASSERT_TRUE(m.call(P::Rid::mod_text_prompt_screen).returned);
    ASSERT_EQ(p.pages[0].size(), 3u);
    const std::string line = p.pages[0][2].text;
    ASSERT_EQ(line.rfind("blk 0 ", 0), 0u);
    int copies = 0;
    for (uint16_t a = RoutineMachine::STACK_TOP - 0x1000; a < RoutineMachine::STACK_TOP; a++)
        if (m.text(cpu_regs.SS, a, line.size() + 1) == line) copies++;
    EXPECT_EQ(copies, 1);
}

TYPED_TEST(ModBlockPage, FirstListedBlockGetsAGapOnlyAgainstDescriptorZero) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    Page<P> p(m, {27});
    descriptor(m, 0, 0x10, 0x3000, 0);
    descriptor(m, 4, 0x10, 0x3050, 1);
    ASSERT_TRUE(m.call(Rid::mod_text_prompt_screen).returned);
    ASSERT_EQ(p.pages[0].size(), 4u);
    EXPECT_EQ(p.pages[0][2].text, "gap 80 3000 3050");
}

TYPED_TEST(ModBlockPage, PagingStaysWithinFourPagesAndCClearsTheWord) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    // Page Down five times, Page Up at 60, Page Up at 0 (x3 to get there), 'c', Esc.
    Page<P> p(m, {0x5100, 0x5100, 0x5100, 0x5100, 0x4900, 0x4900, 0x4900, 0x4900, 0x4900, 'c', 27});
    for (int i = 0; i < 70; i++) descriptor(m, i, 1, uint16_t(0x3000 + i), 1);
    descriptor(m, 70, 1, 0x3046, 1);  // past the table, as an eleventh line of the last page would be
    ASSERT_TRUE(m.call(Rid::mod_text_prompt_screen).returned);
    // The page of each drawing: its first line's number (line 0 at y 18).
    std::vector<std::string> firsts;
    for (auto& page : p.pages) firsts.push_back(page.size() > 2 ? page[2].text.substr(0, page[2].text.find(' ')) : "-");
    EXPECT_EQ(firsts, (std::vector<std::string>{"0", "20", "40", "60", "60", "40", "20", "0", "0", "0", "0"}));
    EXPECT_EQ(p.pages.back()[0].text, "H 1000 2000 0") << "the redrawn header after C";
    EXPECT_EQ(m.ds_word(P::ds::mem_high_water), 0);
    for (auto& page : p.pages) EXPECT_LE(page.size(), 22u);
    for (size_t i = 0; i < p.pages.size(); i++)
        if (firsts[i] == "60") {
            EXPECT_EQ(p.pages[i].size(), 2u + 10u) << "the last page: descriptors 60 to 69";
        }
}

}  // namespace
