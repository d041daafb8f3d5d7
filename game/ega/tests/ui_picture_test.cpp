// The EGA picture module against recording fakes: the band lines by the
// fight phase, the backdrop drawn into the back buffer and grabbed into a
// fresh view surface, and a picture copied to the page not shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/fake_stamps.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;
using ds = Ega::ds;

std::vector<uint16_t> line_args(const Fake& f, size_t i) {
    return std::vector<uint16_t>(f.calls[i].args.begin(), f.calls[i].args.begin() + 5);
}

using fake_stamps::expect_charged;
using fake_stamps::stamp;

TEST(EgaPicture, BandLinesBySixOrTwelveByTheFightPhase) {
    for (uint16_t phase : {uint16_t(9), uint16_t(0), uint16_t(8)}) {
        M m;
        m.set_ds_word(ds::fight_phase, phase);
        CallLog log;
        std::vector<uint64_t> at;
        Fake& line = watch(m, log, Rid::poly_draw_line, "wwwww", [&at] { at.push_back(cpu_cycles); });
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::ui_draw_band_lines).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        // Between two lines: the ADD SP, the five constants (MOV, PUSH
        // each) and the CALL.
        for (size_t i = 1; i < at.size(); i++) EXPECT_GE(at[i] - at[i - 1], 12u) << phase << " line " << i;
        ASSERT_EQ(line.count(), phase == 9 ? 6u : 12u);
        if (phase == 9) {
            EXPECT_EQ(line_args(line, 0), (std::vector<uint16_t>{86, 141, 233, 141, 4}));
            EXPECT_EQ(line_args(line, 5), (std::vector<uint16_t>{86, 159, 233, 159, 1}));
        } else {
            EXPECT_EQ(line_args(line, 0), (std::vector<uint16_t>{15, 88, 304, 88, 12}));
            EXPECT_EQ(line_args(line, 3), (std::vector<uint16_t>{15, 91, 304, 91, 4}));
            EXPECT_EQ(line_args(line, 7), (std::vector<uint16_t>{15, 107, 302, 107, 8}));
            EXPECT_EQ(line_args(line, 8), (std::vector<uint16_t>{17, 120, 302, 120, 1}));
            EXPECT_EQ(line_args(line, 11), (std::vector<uint16_t>{17, 123, 302, 123, 1}));
        }
    }
}

// The pictures of these tests: a header of width 16, height 21 at x 10,
// y 30, drawn at a horizontal scale of 8.
constexpr uint16_t SEG = 0x7000, OFF = 0x0040;
void put_picture(M& m) {
    const uint16_t header[6] = {10, 30, 0, 0, 16, 21};
    for (int i = 0; i < 6; i++) m.poke_word(SEG, uint16_t(OFF + 2 * i), header[i]);
    m.set_ds_word(ds::pixel_scale_x, 8);
}

// Drawn in the back buffer, then copied from x, y to x + width x scale,
// y + height, to page 1 when page 0 is current and to page 0 otherwise.
TEST(EgaPicture, ThePictureIsCopiedToThePageNotCurrent) {
    for (uint16_t page : {uint16_t(0), uint16_t(1)}) {
        M m;
        put_picture(m);
        m.set_ds_word(ds::surf_shown_page, page);
        std::vector<std::string> steps;
        Fake& back = m.fake(Rid::surf_select_back_buffer);
        Fake& draw = m.fake(Rid::gfx_draw_rle_bitmap_ega);
        Fake& screen = m.fake(Rid::surf_select_screen);
        Fake& copy = m.fake(Rid::gfx_copy_page_rect_ega);
        back.action = [&] { steps.push_back("back"); };
        draw.action = [&] { steps.push_back("draw"); };
        screen.action = [&] { steps.push_back("screen"); };
        copy.action = [&] { steps.push_back("copy"); };
        std::vector<uint64_t> at;
        stamp(at, {&back, &draw, &screen, &copy});
        ASSERT_TRUE(m.call(Rid::ui_draw_picture_ega, {Far{OFF, SEG}}).returned);
        expect_charged(at, cpu_cycles, 5);
        // From the screen's selection to the copy: ADD SP, the header read
        // and the page's CALL (4), the page routine in its frame (5), then
        // the page worked out (3), the 0 (MOV, PUSH), the bottom (LES, MOV,
        // ADD, PUSH), the right edge (MOV, IMUL, ADD, PUSH), y, x, the page
        // and the CALL.
        ASSERT_EQ(at.size(), 4u);
        EXPECT_EQ(at[3] - at[2], 4u + 5u + 17u);
        EXPECT_EQ(steps, (std::vector<std::string>{"back", "draw", "screen", "copy"}));
        EXPECT_EQ((Far{draw.arg(0, 0), draw.arg(0, 1)}), (Far{OFF, SEG}));
        ASSERT_EQ(copy.count(), 1u);
        EXPECT_EQ(std::vector<uint16_t>(copy.calls[0].args.begin(), copy.calls[0].args.begin() + 6),
                  (std::vector<uint16_t>{uint16_t(page == 0 ? 1 : 0), 16, 21, 96, 51, 0}));
    }
}

std::vector<std::string> steps;

// The draw's pointer is pushed from the frame, segment word first; after
// the page's call the bottom's LES loads it again (offset first) before
// the height, and the right edge reads the width and then the scale.
TEST(EgaPicture, TheCopysEdgesLoadThePictureAgainBottomFirst) {
    M m;
    put_picture(m);
    ReadLog reads;
    std::vector<std::string> draw_reads, copy_reads;
    auto named = [&reads] {
        const uint32_t bp = uint32_t(cpu_regs.SS) * 16 + cpu_regs.BP, pic = uint32_t(SEG) * 16 + OFF;
        const std::map<uint32_t, std::string> names = {{bp + 6, "off"},
                                                       {bp + 8, "seg"},
                                                       {pic + 0, "width"},
                                                       {pic + 2, "height"},
                                                       {uint32_t(Ega::dgroup) * 16 + ds::pixel_scale_x, "scale"}};
        std::vector<std::string> v;
        for (const ReadSeen& r : reads.all())
            if (auto it = names.find(r.linear); it != names.end()) v.push_back(it->second);
        reads.clear();
        return v;
    };
    m.fake(Rid::surf_select_back_buffer).action = [&] { named(); };
    m.fake(Rid::gfx_draw_rle_bitmap_ega).action = [&] { draw_reads = named(); };
    m.fake(Rid::surf_select_screen).action = [&] { named(); };
    m.fake(Rid::surf_get_page_index_ega).action = [&] {
        named();
        cpu_regs.AX = 0;
    };
    m.fake(Rid::gfx_copy_page_rect_ega).action = [&] { copy_reads = named(); };
    ASSERT_TRUE(m.call(Rid::ui_draw_picture_ega, {Far{OFF, SEG}}).returned);
    using V = std::vector<std::string>;
    EXPECT_EQ(draw_reads, (V{"seg", "off"}));
    EXPECT_EQ(copy_reads, (V{"off", "seg", "height", "width", "scale"}));
}

// x and y are read before the page's call; only x is kept across it, so
// after it y is read again for the bottom (after the height) and for its
// push (after the scale), x never again. The header's x and y differ from
// each other and from the height, so a copy made from the wrong word shows.
TEST(EgaPicture, TheCopyReadsYAgainAfterThePagesCall) {
    M m;
    put_picture(m);
    ReadLog reads;
    const uint32_t pic = uint32_t(SEG) * 16 + OFF;
    auto named = [&] {
        const std::map<uint32_t, char> names = {{pic + 0, 'w'}, {pic + 2, 'h'}, {pic + 8, 'x'}, {pic + 10, 'y'},
                                                {uint32_t(Ega::dgroup) * 16 + ds::pixel_scale_x, 's'}};
        std::string v;
        for (const ReadSeen& r : reads.all())
            if (auto it = names.find(r.linear); it != names.end()) v += it->second;
        reads.clear();
        return v;
    };
    std::string before, after;
    m.fake(Rid::surf_select_back_buffer);
    m.fake(Rid::gfx_draw_rle_bitmap_ega);
    m.fake(Rid::surf_select_screen).action = [&] { named(); };
    m.fake(Rid::surf_get_page_index_ega).action = [&] {
        before = named();
        cpu_regs.AX = 1;
    };
    Fake& copy = m.fake(Rid::gfx_copy_page_rect_ega);
    copy.action = [&] { after = named(); };
    ASSERT_TRUE(m.call(Rid::ui_draw_picture_ega, {Far{OFF, SEG}}).returned);
    EXPECT_EQ(before, "xy");
    EXPECT_EQ(after, "hywsy");
    ASSERT_EQ(copy.count(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(copy.calls[0].args.begin(), copy.calls[0].args.begin() + 6),
              (std::vector<uint16_t>{0, 16, 21, 96, 51, 0}));
}

TEST(EgaPicture, TheOverlayPictureGoesIntoAFreshViewSurface) {
    for (bool present : {true, false}) {
        M m;
        steps.clear();
        constexpr uint16_t NAME = 0x0500, CONTEXT = 0x0520;  // the test's own places
        m.set_ds_word(ds::view_surface_present, present);
        m.set_ds_word(ds::overlay_number, 2);
        m.set_ds_word(uint16_t(ds::overlay_names + 4), NAME);
        m.set_ds_word(ds::disk_set_index, 1);
        m.set_ds_word(uint16_t(ds::disk_table_b + 2), 7);
        m.set_ds_word(ds::view_buffer, CONTEXT);
        m.set_ds_word(uint16_t(ds::view_buffer + 2), Ega::dgroup);
        m.set_ds_word(CONTEXT, 0x0000), m.set_ds_word(CONTEXT + 2, 0x6400);  // the view surface's header
        struct Step {
            Rid id;
            const char* name;
            int words;  // its argument words
        };
        const Step fakes[] = {{Rid::surf_free_view_buffer, "free view", 0},     {Rid::front_load_file_or_prompt, "prompt", 2},
                              {Rid::gfx_enter_picture_module, "load", 1},       {Rid::surf_save_contexts, "save", 1},
                              {Rid::surf_select_back_buffer, "back buffer", 0}, {Rid::res_find_entry, "find", 3},
                              {Rid::gfx_draw_rle_bitmap_ega, "draw", 2},        {Rid::mem_free, "free", 2},
                              {Rid::bout_frame_view_a, "frame", 1},             {Rid::surf_create_view_buffer, "create view", 0},
                              {Rid::gfx_save_bitmap_area_ega, "grab", 2},       {Rid::surf_restore_contexts, "restore", 1}};
        std::vector<Fake*> f;
        // The calls as the stretches read them: each with its argument words.
        CallLog calls;
        // The named words read before each call, in their order: the tables'
        // indices and words, and the file's pointer in the frame.
        ReadLog reads;
        std::map<std::string, std::vector<std::string>> read_before;
        const uint16_t context = CONTEXT;
        auto named_reads = [&reads, context] {
            const uint32_t dg = uint32_t(Ega::dgroup) * 16, bp = uint32_t(cpu_regs.SS) * 16 + cpu_regs.BP;
            const std::map<uint32_t, std::string> names = {{dg + ds::overlay_number, "number"},
                                                           {dg + ds::overlay_names + 4, "name"},
                                                           {dg + ds::disk_set_index, "set"},
                                                           {dg + ds::disk_table_b + 2, "disk"},
                                                           {bp - 2, "file seg"},
                                                           {bp - 4, "file off"},
                                                           {dg + ds::view_buffer, "view off"},
                                                           {dg + ds::view_buffer + 2, "view seg"},
                                                           {dg + context, "base"},
                                                           {dg + context + 2, "plane 0"}};
            std::vector<std::string> v;
            for (const ReadSeen& r : reads.all())
                if (auto it = names.find(r.linear); it != names.end()) v.push_back(it->second);
            reads.clear();
            return v;
        };
        for (const Step& s : fakes) {
            Fake& k = m.fake(s.id);
            const std::string name = s.name;
            std::string line = name + "(";
            for (int w = 0; w < s.words; w++) line += w ? ",w" : "w";
            line += ")";
            k.action = [name, line, &calls, &read_before, &named_reads] {
                read_before[name] = named_reads();
                calls.lines.push_back(line);
                steps.push_back(name);
                if (name == "load") cpu_regs.DX = 0x6000, cpu_regs.AX = 0;
                if (name == "find") cpu_regs.DX = 0x6000, cpu_regs.AX = 0x0120;
            };
            f.push_back(&k);
        }
        std::vector<uint64_t> at;
        stamp(at, {f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]});
        CallStretches stretches(calls);
        ASSERT_TRUE(m.call(Rid::ui_load_overlay_picture).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        expect_charged(at, cpu_cycles, 4);
        // After the load: ADD SP,2, the two stores of DX:AX, then LEA, PUSH
        // and the CALL of the context save.
        EXPECT_EQ(at[2] - at[1], 6u) << "from the load to the context save";
        std::vector<std::string> want = {"prompt", "load", "save", "back buffer", "find", "draw", "free",
                                         "frame", "create view", "grab", "restore"};
        if (present) want.insert(want.begin(), "free view");
        EXPECT_EQ(steps, want);
        EXPECT_EQ(f[1]->arg(0, 0), NAME);
        EXPECT_EQ(f[1]->arg(0, 1), 7);
        EXPECT_EQ(f[2]->arg(0, 0), NAME);
        EXPECT_EQ(f[5]->arg(0, 2), ds::overlay_entry_name);
        EXPECT_EQ((Far{f[6]->arg(0, 0), f[6]->arg(0, 1)}), (Far{0x0120, 0x6000}));
        EXPECT_EQ((Far{f[7]->arg(0, 0), f[7]->arg(0, 1)}), (Far{0x0000, 0x6000}));
        EXPECT_EQ((Far{f[10]->arg(0, 0), f[10]->arg(0, 1)}), (Far{0x0000, 0x6400}));
        EXPECT_EQ(f[3]->arg(0, 0), f[11]->arg(0, 0)) << "the same save block";
        EXPECT_EQ(m.ds_word(ds::draw3d_overlay_picture), 1);
        // The prompt's disk word is pushed first, then the name's; the
        // name's word is loaded again for the module's load; the file's
        // pointer is pushed from the frame, segment word first, each time.
        using V = std::vector<std::string>;
        EXPECT_EQ(read_before["prompt"], (V{"set", "disk", "number", "name"}));
        EXPECT_EQ(read_before["load"], (V{"number", "name"}));
        EXPECT_EQ(read_before["find"], (V{"file seg", "file off"}));
        EXPECT_EQ(read_before["free"], (V{"file seg", "file off"}));
        // LES BX of the view's pointer, then its context's two words pushed,
        // the segment word first.
        EXPECT_EQ(read_before["grab"], (V{"view off", "view seg", "plane 0", "base"}));
    }
}

}  // namespace JABWELL_TEST_ID
