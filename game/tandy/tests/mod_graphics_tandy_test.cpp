// The Tandy graphics loader against recording fakes: default extensions,
// held blocks, the seven extension rows and their conversions, the stop at
// the routine the program lacks; the converters' steps, the sizes of the
// rebuilt tables and the nibble maps.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t NAME = 0x0500, EMPTY = 0x0580;  // the test's own places
constexpr uint16_t LOADED = 0x6000, HELD = 0x5000, SCRATCH = 0x6800;

uint16_t stack_arg(int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); }
std::string ds_text(uint16_t off) {
    std::string s;
    for (uint16_t a = off; cpu_read_byte(cpu_regs.DS, a) != 0; a++) s += char(cpu_read_byte(cpu_regs.DS, a));
    return s;
}
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The world the loader sees: blocks held and files on the disk, by name.
std::set<std::string> held, files;
std::vector<std::string> log_lines;
std::vector<uint64_t> log_at;  // the instruction count at each line
bool loader_fails;
// Every callee's call as well, for the stretches between them.
CallLog calls;
Fake& logged(M& m, Rid id, const char* args, std::function<void()> then) { return watch(m, calls, id, args, std::move(then)); }
void note(const std::string& line) {
    log_lines.push_back(line);
    log_at.push_back(cpu_cycles);
}

struct Loader {
    M m;
    Loader() {
        log_lines.clear(), log_at.clear(), calls = CallLog{};
        const std::pair<uint16_t, const char*> texts[] = {
            {ds::graphics_ext_packed_a, ".PKA"},      {ds::graphics_scratch_a, "SCRA"},  {ds::graphics_ext_byte_packed, ".BYP"},
            {ds::graphics_ext_byte_raw, ".BYR"},      {ds::graphics_ext_planar_convert, ".PLC"},
            {ds::graphics_scratch_convert, "SCRC"},   {ds::graphics_ext_planar_packed, ".PLP"},
            {ds::graphics_ext_planar_raw, ".PLR"},    {ds::graphics_ext_packed_b, ".PKB"},
            {ds::graphics_scratch_b, "SCRB"},         {EMPTY, ""},
        };
        for (auto [at, t] : texts) m.poke_text(Tandy::dgroup, at, t);
        const uint16_t list[4] = {ds::graphics_ext_planar_packed, ds::graphics_ext_byte_raw, ds::graphics_ext_planar_raw, EMPTY};
        for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(ds::graphics_extensions + 2 * i), list[i]);
        logged(m, Rid::rtl_strcpy, "ww", [] {
            const std::string s = ds_text(stack_arg(1));
            for (size_t i = 0; i <= s.size(); i++) cpu_write_byte(cpu_regs.DS, uint16_t(stack_arg(0) + i), i < s.size() ? uint8_t(s[i]) : 0);
            cpu_regs.AX = stack_arg(0);
        });
        logged(m, Rid::rtl_stricmp, "ww", [] { cpu_regs.AX = upper(ds_text(stack_arg(0))) == upper(ds_text(stack_arg(1))) ? 0 : 1; });
        logged(m, Rid::mem_prepare_load, "w", [] {
            const std::string n = ds_text(stack_arg(0));
            note("held? " + n);
            cpu_regs.DX = held.count(n) ? HELD : 0, cpu_regs.AX = 0;
        });
        logged(m, Rid::res_find_first_file, "w", [] {
            const std::string n = ds_text(stack_arg(0));
            note("file? " + n);
            cpu_regs.AX = files.count(n) ? 0x79DC : 0;
        });
        for (auto [id, what] : {std::pair<Rid, const char*>{Rid::res_load_raw, "raw "}, {Rid::res_load_packed_opt, "packed "}}) {
            const std::string w = what;
            logged(m, id, "ww", [w] {
                note(w + ds_text(stack_arg(0)) + " flag " + std::to_string(stack_arg(1)));
                cpu_regs.DX = loader_fails ? 0 : LOADED, cpu_regs.AX = 0;
            });
        }
        for (auto [id, what] : {std::pair<Rid, const char*>{Rid::mod_convert_byte_shapes_tandy, "bytes "},
                                {Rid::mod_convert_planar_shapes_tandy, "planes "}}) {
            const std::string w = what;
            logged(m, id, "wf", [w] {
                note(w + ds_text(stack_arg(0)) + " " + std::to_string(stack_arg(2) == LOADED));
                cpu_regs.DX = 0x7777, cpu_regs.AX = 0;  // not taken as the result
            });
        }
        logged(m, Rid::mem_alloc, "ww", [] {
            note("alloc " + ds_text(stack_arg(0)) + " " + std::to_string(stack_arg(1)));
            cpu_regs.DX = SCRATCH, cpu_regs.AX = 0;
        });
        logged(m, Rid::mem_free, "f", [] { note("free " + std::to_string(stack_arg(1))); });
        logged(m, Rid::surf_shape_table_convert, "ff", [] {
            note("convert " + std::to_string(stack_arg(1)) + " " + std::to_string(stack_arg(3)));
        });
        logged(m, Rid::mod_largest_bitmap_paragraphs, "f", [] { cpu_regs.AX = 7; });
    }
};

TEST(TandyGraphics, NamesExtensionsHeldBlocksAndConversions) {
    struct Case {
        const char* name;
        std::set<std::string> held, files;
        bool fails;
        std::vector<std::string> log;
        uint32_t result;
    };
    const std::string L = std::to_string(LOADED), S = std::to_string(SCRATCH);
    const Case cases[] = {
        {"PIC", {}, {"PIC.BYR"}, false,
         {"held? PIC.PLP", "held? PIC.BYR", "held? PIC.PLR", "file? PIC.PLP", "file? PIC.BYR", "raw PIC.BYR flag 1", "bytes PIC.BYR 1"},
         uint32_t(LOADED) << 16},
        {"PIC", {}, {}, false,
         {"held? PIC.PLP", "held? PIC.BYR", "held? PIC.PLR", "file? PIC.PLP", "file? PIC.BYR", "file? PIC.PLR", "raw PIC.PLR flag 1",
          "planes PIC.PLR 1"},
         uint32_t(LOADED) << 16},
        {"PIC", {"PIC.BYR"}, {"PIC.BYR"}, false, {"held? PIC.PLP", "held? PIC.BYR"}, uint32_t(HELD) << 16},
        {"PIC.PLP", {"PIC.PLP"}, {}, false, {"held? PIC.PLP"}, uint32_t(HELD) << 16},
        {"PIC.XYZ", {}, {}, false, {"held? PIC.XYZ", "raw PIC.XYZ flag 1"}, uint32_t(LOADED) << 16},
        {"pic.byp", {}, {}, false, {"held? pic.byp", "packed pic.byp flag 1", "bytes pic.byp 1"}, uint32_t(LOADED) << 16},
        {"PIC.PLC", {}, {}, true, {"held? PIC.PLC", "packed PIC.PLC flag 1"}, 0},
        {"PIC.PLC", {}, {}, false,
         {"held? PIC.PLC", "packed PIC.PLC flag 1", "alloc SCRC 2002", "convert " + L + " " + S, "free " + S, "planes PIC.PLC 1"},
         uint32_t(LOADED) << 16},
    };
    for (const Case& c : cases) {
        Loader t;
        held = c.held, files = c.files, loader_fails = c.fails;
        t.m.poke_text(Tandy::dgroup, NAME, c.name);
        CallResult r = t.m.call(Rid::gfx_enter_shape_module_tandy, {NAME});
        ASSERT_TRUE(r.returned) << c.name;
        EXPECT_EQ(log_lines, c.log) << c.name;
        EXPECT_EQ(uint32_t(r.regs.DX) << 16 | r.regs.AX, c.result) << c.name;
    }
}

// The entry's own instructions around the loader's call: PUSH BP, MOV
// BP,SP, MOV AX,1 and its PUSH, the name's PUSH, PUSH CS and the near CALL
// (the call returns fourteen bytes past the entry), then ADD SP,4 (its
// flags left), POP BP and RETF.
TEST(TandyGraphics, TheEntryChargesItsFrameArgumentsCallAndReturn) {
    M m;
    Fake& loader = m.fake(Rid::mod_load_graphics_tandy);
    uint16_t back = 0, ax = 0;
    loader.action = [&] {
        back = m.word(cpu_regs.SS, cpu_regs.SP), ax = cpu_regs.AX;
        cpu_regs.CF = 1, cpu_regs.ZF = 1, cpu_regs.SF = 1, cpu_regs.OF = 1;
    };
    const uint64_t before = cpu_cycles;
    const CallResult r = m.call(Rid::gfx_enter_shape_module_tandy, {NAME});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(loader.count(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(loader.calls[0].args.begin(), loader.calls[0].args.begin() + 2),
              (std::vector<uint16_t>{NAME, 1}));
    EXPECT_EQ(cpu_cycles - before, 10u);
    EXPECT_EQ(back, 0x0014);
    EXPECT_EQ(ax, 1u);
    // The ADD on the stack pointer carries nothing, leaves no zero and no
    // overflow where the loader left all three set.
    EXPECT_EQ(std::vector<int>({r.regs.CF, r.regs.ZF, r.regs.OF}), std::vector<int>({0, 0, 0}));
}

// A bare name's tries: each the loop's head, the extension's copy, the
// name's push and the CALL, then the test of the answer.
TEST(TandyGraphics, EachTryOfABareNameChargesItsSteps) {
    Loader t;
    held.clear(), files.clear(), loader_fails = true;
    t.m.poke_text(Tandy::dgroup, NAME, "PIC");
    ASSERT_TRUE(t.m.call(Rid::mod_load_graphics_tandy, {NAME, uint16_t(0)}).returned);
    const std::vector<std::string> tries = {"held? PIC.PLP", "held? PIC.BYR", "held? PIC.PLR",
                                            "file? PIC.PLP", "file? PIC.BYR", "file? PIC.PLR"};
    ASSERT_GE(log_lines.size(), tries.size());
    EXPECT_EQ(std::vector<std::string>(log_lines.begin(), log_lines.begin() + 6), tries);
    for (size_t i = 1; i < tries.size(); i++) EXPECT_GE(log_at[i] - log_at[i - 1], 2u + 4u + 3u) << tries[i];
}

// The same tries' exact charges. Up to the first: the frame and the copy's
// pushes and CALL (8), its ADD SP and the scan's set-up (4), three letters
// of five each and the end's three, the place stored and tested (3), the
// list's word tested (4), the copy (3), then ADD SP, LEA, PUSH and CALL (4).
// Between two tries: the answer's ADD SP, test and jump (4), the step and
// the JMP back (2), then the next word's 4, 3 and 4; from the last block
// try to the first file try the list's end (4) comes between.
TEST(TandyGraphics, TheTriesChargeTheScanEachPushAndTheStepBack) {
    Loader t;
    held.clear(), files.clear(), loader_fails = true;
    t.m.poke_text(Tandy::dgroup, NAME, "PIC");
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(t.m.call(Rid::mod_load_graphics_tandy, {NAME, uint16_t(0)}).returned);
    ASSERT_GE(log_at.size(), 6u);
    EXPECT_EQ(log_at[0] - before, 8u + 4u + 3 * 5u + 3u + 3u + 4u + 3u + 4u);
    const uint64_t between = 4 + 2 + 4 + 3 + 4;
    const std::vector<uint64_t> want{between, between, between + 4, between, between};
    std::vector<uint64_t> got;
    for (size_t i = 1; i < 6; i++) got.push_back(log_at[i] - log_at[i - 1]);
    EXPECT_EQ(got, want);
}

// Between the calls of a conversion: the switch, each call's pushes and
// CALL (the converters PUSH CS and a near CALL after r's two words and the
// name's LEA and PUSH), its ADD SP and the scratch pointer's stores; after
// the last one the ADD SP, r reloaded into DX:AX and the way out. Up to the
// loader: the held block's test (ADD SP, MOV, OR, the jump), the
// extension's copy (4) and its ADD SP, each compare up to the row's (8) and
// the loader's pushes and CALL (4).
// The loader's flag is pushed from its argument word when the load is
// called (PUSH [BP+8]), after the name's copy and the held-block query: a
// flag word changed in between is the one passed on.
TEST(TandyGraphics, TheFlagIsPushedFromItsArgumentWordAtTheLoad) {
    for (const char* name : {"PIC.BYP", "PIC.PLR"}) {
        Loader t;
        held.clear(), files.clear(), loader_fails = false;
        t.m.poke_text(Tandy::dgroup, NAME, name);
        t.m.fake(Rid::mem_prepare_load).action = [] {
            note("held? " + ds_text(stack_arg(0)));
            cpu_write_word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2), 5);  // the caller's flag word
            cpu_regs.DX = 0, cpu_regs.AX = 0;
        };
        ASSERT_TRUE(t.m.call(Rid::mod_load_graphics_tandy, {NAME, uint16_t(1)}).returned) << name;
        ASSERT_GE(log_lines.size(), 2u);
        EXPECT_EQ(log_lines[1].substr(log_lines[1].size() - 6), "flag 5") << log_lines[1];
    }
}

TEST(TandyGraphics, TheConversionsChargeTheirCalls) {
    struct Case {
        const char* name;
        std::vector<std::string> log;
        std::vector<uint64_t> least;  // from each line on to the next, the last to the return
    };
    const Case cases[] = {
        {"PIC.BYP", {"held? PIC.BYP", "packed PIC.BYP flag 1", "bytes PIC.BYP 1"}, {4 + 4 + 1 + 2 * 8 + 4, 5 + 6, 1 + 2 + 4}},
        {"PIC.PLR", {"held? PIC.PLR", "raw PIC.PLR flag 1", "planes PIC.PLR 1"}, {4 + 4 + 1 + 6 * 8 + 4, 5 + 6, 1 + 2 + 4}},
        {"PIC.PLC",
         {"held? PIC.PLC", "packed PIC.PLC flag 1", "alloc SCRC 2002", "convert " + std::to_string(LOADED) + " " +
                                                                             std::to_string(SCRATCH),
          "free " + std::to_string(SCRATCH), "planes PIC.PLC 1"},
         {4 + 4 + 1 + 4 * 8 + 4, 4 + 5, 3 + 5, 1 + 3, 1 + 6, 1 + 2 + 4}},
    };
    for (const Case& c : cases) {
        Loader t;
        held.clear(), files.clear(), loader_fails = false;
        t.m.poke_text(Tandy::dgroup, NAME, c.name);
        ASSERT_TRUE(t.m.call(Rid::mod_load_graphics_tandy, {NAME, uint16_t(1)}).returned) << c.name;
        ASSERT_EQ(log_lines, c.log) << c.name;
        log_at.push_back(cpu_cycles);
        for (size_t i = 0; i < c.least.size(); i++)
            EXPECT_GE(log_at[i + 1] - log_at[i], c.least[i]) << c.name << " after " << log_lines[i];
    }
}

// A held block found under a name that has its extension: the answer's ADD
// SP, its test with AX kept (MOV, OR) and the jump, then POP SI, MOV SP,BP,
// POP BP and RETF.
TEST(TandyGraphics, AHeldNameWithItsExtensionLeavesAfterItsTest) {
    Loader t;
    held = {"PIC.PLP"}, files.clear(), loader_fails = false;
    t.m.poke_text(Tandy::dgroup, NAME, "PIC.PLP");
    ASSERT_TRUE(t.m.call(Rid::mod_load_graphics_tandy, {NAME, uint16_t(1)}).returned);
    ASSERT_EQ(log_lines, std::vector<std::string>{"held? PIC.PLP"});
    EXPECT_EQ(cpu_cycles - log_at[0], 4u + 4u);
}

// Every stretch of the loader between two calls charges the calls' pushes,
// the CALL and the ADD SP after, on each path: a bare name's tries, a held
// block, each kind of extension, a file that is missing.
TEST(TandyGraphics, EveryStretchOfTheLoaderChargesItsCalls) {
    struct Case {
        const char* name;
        std::set<std::string> held, files;
        bool fails;
    };
    const Case cases[] = {
        {"PIC", {}, {"PIC.BYR"}, false}, {"PIC", {"PIC.BYR"}, {}, false}, {"PIC.PLP", {"PIC.PLP"}, {}, false},
        {"PIC.XYZ", {}, {}, false},      {"pic.byp", {}, {}, false},      {"PIC.PLC", {}, {}, true},
        {"PIC.PLC", {}, {}, false},      {"PIC.PLR", {}, {}, false},      {"PIC.BYR", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.fails ? " missing" : ""));
        Loader t;
        held = c.held, files = c.files, loader_fails = c.fails;
        t.m.poke_text(Tandy::dgroup, NAME, c.name);
        CallStretches stretches(calls);
        ASSERT_TRUE(t.m.call(Rid::mod_load_graphics_tandy, {NAME, uint16_t(0)}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

TEST(TandyGraphics, TheFirstAndLastExtensionsEndAtTheMissingRoutine) {
    for (const char* name : {"PIC.PKA", "PIC.pkb"}) {
        Loader t;
        held.clear(), files.clear(), loader_fails = false;
        t.m.poke_text(Tandy::dgroup, NAME, name);
        EXPECT_TRUE(t.m.call(Rid::mod_load_graphics_tandy, {NAME, 0}).stopped);
        const std::string scratch = std::string(name) == "PIC.PKA" ? "SCRA" : "SCRB";
        EXPECT_EQ(log_lines, (std::vector<std::string>{"held? " + std::string(name), "packed " + std::string(name) + " flag 0",
                                                       "alloc " + scratch + " 7"}));
    }
}

// The loaded block r and the scratch block S are the frame's locals: each
// call that takes one pushes its two words from the frame (segment first),
// and r is loaded from it again for the result (DX first). r's words are
// A (segment) and a, S's S and s.
TEST(TandyGraphics, EachCallPushesTheBlocksFromTheFrame) {
    const struct {
        const char* name;
        std::string want;
    } cases[] = {
        {"PIC.BYP", "Aa" "Aa"},
        {"PIC.BYR", "Aa" "Aa"},
        {"PIC.PLP", "Aa" "Aa"},
        {"PIC.PLR", "Aa" "Aa"},
        {"PIC.PLC", "SsAa" "Ss" "Aa" "Aa"},  // the table's convert, the free, the planar convert, the result
        {"PIC.PKA", "Aa" "SsAa"},            // the sizing, then the missing routine's pushes: the stop
        {"PIC.pkb", "Aa" "SsAa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loader t;
        held.clear(), files.clear(), loader_fails = false;
        t.m.poke_text(Tandy::dgroup, NAME, c.name);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = t.m.call(Rid::mod_load_graphics_tandy, {NAME, uint16_t(1)});
            seen = log.all();
        }
        EXPECT_TRUE(c.want.size() == 6 ? r.stopped : r.returned);
        const uint32_t bp = cpu_linear(Tandy::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2));
        EXPECT_EQ(read_letters(seen, bp, {{-112, 'a'}, {-110, 'A'}, {-116, 's'}, {-114, 'S'}}), c.want);
    }
}

// The long arithmetic the paragraph counts call, done by fakes.
void long_arithmetic(M& m) {
    Fake& mul = logged(m, Rid::rtl_lmul, "dd", [] {
        const int32_t a = int32_t(uint32_t(stack_arg(0)) | uint32_t(stack_arg(1)) << 16);
        const int32_t b = int32_t(uint32_t(stack_arg(2)) | uint32_t(stack_arg(3)) << 16);
        const uint32_t p = uint32_t(a * b);
        cpu_regs.DX = uint16_t(p >> 16), cpu_regs.AX = uint16_t(p);
    });
    mul.pops = 8;
    Fake& div = logged(m, Rid::rtl_ldiv_assign, "wd", [] {
        const uint16_t at = stack_arg(0);
        const int32_t d = int32_t(uint32_t(stack_arg(1)) | uint32_t(stack_arg(2)) << 16);
        const int32_t v = int32_t(uint32_t(cpu_read_word(cpu_regs.SS, at)) | uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(at + 2))) << 16);
        const uint32_t q = uint32_t(v / d);
        cpu_write_word(cpu_regs.SS, at, uint16_t(q)), cpu_write_word(cpu_regs.SS, uint16_t(at + 2), uint16_t(q >> 16));
        cpu_regs.DX = uint16_t(q >> 16), cpu_regs.AX = uint16_t(q);
    });
    div.pops = 6;
}

// A table of one 10 by 20 entry (or of the size given), through fakes of
// the table walkers and the long arithmetic.
void one_entry_table(M& m, uint16_t w = 10, uint16_t h = 20) {
    constexpr uint16_t ENTRY = 0x0100;
    m.poke_word(LOADED, ENTRY, w), m.poke_word(LOADED, ENTRY + 2, h);
    calls = CallLog{};
    logged(m, Rid::surf_shape_table_count, "f", [] { cpu_regs.AX = 1; });
    logged(m, Rid::surf_shape_table_entry, "fw", [] { cpu_regs.DX = LOADED, cpu_regs.AX = ENTRY; });
    long_arithmetic(m);
}

TEST(TandyGraphics, RebuiltTablesTakeFiftyThreeAndNineParagraphs) {
    for (bool bytes : {false, true}) {
        M m;
        one_entry_table(m);
        CallStretches stretches(calls);
        CallResult r = m.call(bytes ? Rid::mod_byte_shapes_paragraphs_tandy : Rid::mod_planar_shapes_paragraphs_tandy, {Far{0, LOADED}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(r.regs.AX, bytes ? 9 : 53);
    }
}

// The sizing's time with the walkers and the long arithmetic charging
// nothing: the frame, the count's pushes and CALL (7); the sum's set-up
// (9); each pass's test and its pushes and CALL (6), then the planar
// product, widened and taken by four in 32 bits, and adds (14) or the byte-a-pixel pushes (12) and the shifted
// product's adds (6), INC SI and the JMP back (2); the last test (2), the
// divide's nine and the exit's five.
TEST(TandyGraphics, TheSizingChargesItsSetUpEachPassAndTheLastTest) {
    for (bool bytes : {false, true})
        for (uint16_t count : {uint16_t(0), uint16_t(1), uint16_t(3)}) {
            M m;
            m.poke_word(LOADED, 0x0100, 4), m.poke_word(LOADED, 0x0102, 2);
            m.fake(Rid::surf_shape_table_count).action = [count] { cpu_regs.AX = count; };
            m.fake(Rid::surf_shape_table_entry).action = [] { cpu_regs.DX = LOADED, cpu_regs.AX = 0x0100; };
            long_arithmetic(m);
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.call(bytes ? Rid::mod_byte_shapes_paragraphs_tandy : Rid::mod_planar_shapes_paragraphs_tandy,
                               {Far{0, LOADED}}).returned);
            const uint64_t pass = 6 + (bytes ? 12 + 6 : 14) + 2;
            EXPECT_EQ(cpu_cycles - before, 7 + 9 + count * pass + 2 + 9 + 5) << bytes << " " << count;
        }
}

TEST(TandyGraphics, ThePlanarProductWrapsInSixteenBits) {
    // 50000 x 50000 leaves F900h in the 16-bit multiply: -1792, four
    // planes -7168 bytes, the sum below zero and divided toward it.
    M m;
    one_entry_table(m, 50000, 50000);
    CallResult r = m.call(Rid::mod_planar_shapes_paragraphs_tandy, {Far{0, LOADED}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, uint16_t((16 + 8 + 4 * -1792 + 16 + 16) / 16));
}

// The sum lives in the frame words [BP-4] (l) and [BP-2] (h) from its
// set-up on: each pass adds the entry's bytes and then 16 to them in place,
// and the end adds 16 more before the divide, each add reading both words
// and writing them back. Then the divide's own read ("lh") and the
// result's load from [BP-4].
TEST(TandyGraphics, TheSizingAddsEachTermToTheSumInTheFrame) {
    const struct {
        bool bytes;
        uint16_t count;
        std::string reads;
        std::vector<uint16_t> lows;  // the words [BP-4] holds before each write
    } cases[] = {
        {false, 0, "lh" "lh" "l", {0, 16, 32}},
        {true, 0, "lh" "lh" "l", {0, 16, 32}},
        {false, 2, "lhlh" "lhlh" "lh" "lh" "l", {0, 32, 832, 848, 1648, 1664, 1680}},
        {true, 2, "lhlh" "lhlh" "lh" "lh" "l", {0, 32, 132, 148, 248, 264, 280}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bytes ? "bytes " : "planar ") << c.count);
        M m;
        one_entry_table(m);
        const uint16_t count = c.count;
        m.fake(Rid::surf_shape_table_count).action = [count] { cpu_regs.AX = count; };
        const uint32_t bp = cpu_linear(Tandy::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2));
        m.poke_word(Tandy::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2 - 4), 0);
        std::vector<ReadSeen> seen;
        const std::vector<uint16_t> lows = words_seen_at_writes(bp - 4, bp - 4, [&] {
            ReadLog log;
            ASSERT_TRUE(m.call(c.bytes ? Rid::mod_byte_shapes_paragraphs_tandy : Rid::mod_planar_shapes_paragraphs_tandy,
                               {Far{0, LOADED}}).returned);
            seen = log.all();
        });
        EXPECT_EQ(read_letters(seen, bp, {{-4, 'l'}, {-2, 'h'}}), c.reads);
        EXPECT_EQ(lows, c.lows);
    }
}

TEST(TandyGraphics, ConvertersRebuildInTheLoadedTablesPlace) {
    for (bool bytes : {false, true}) {
        M m;
        one_entry_table(m);
        m.poke_text(Tandy::dgroup, NAME, "PIC.BYR");
        calls = CallLog{};
        Fake& entry = logged(m, Rid::res_find_entry_opt, "fw", [] { cpu_regs.DX = LOADED, cpu_regs.AX = 0x0200; });
        Fake& maps = logged(m, Rid::surf_build_nibble_maps_tandy, "f", {});
        Fake& alloc = logged(m, Rid::mem_alloc, "ww", [] { cpu_regs.DX = SCRATCH, cpu_regs.AX = 0; });
        uint32_t size_before = 0;
        Fake& conv = logged(m, bytes ? Rid::surf_convert_byte_table_tandy : Rid::surf_convert_planar_table_tandy, "ff",
                            [&size_before] { size_before = cpu_read_word(SCRATCH, 0) | uint32_t(cpu_read_word(SCRATCH, 2)) << 16; });
        Fake& freed = logged(m, Rid::mem_free, "f", {});
        Fake& moved = logged(m, Rid::mem_free_from, "f", [] { cpu_regs.DX = LOADED, cpu_regs.AX = 0; });
        CallStretches stretches(calls);
        CallResult r = m.call(bytes ? Rid::mod_convert_byte_shapes_tandy : Rid::mod_convert_planar_shapes_tandy, {NAME, Far{0, LOADED}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(entry.count(), bytes ? 1u : 0u);
        ASSERT_EQ(maps.count(), bytes ? 1u : 0u);
        if (bytes) {
            EXPECT_EQ((Far{maps.arg(0, 0), maps.arg(0, 1)}), (Far{0x0210, LOADED}));
        }
        ASSERT_EQ(alloc.count(), 1u);
        EXPECT_EQ(alloc.arg(0, 0), NAME);
        EXPECT_EQ(alloc.arg(0, 1), bytes ? 9 : 53);
        EXPECT_EQ(size_before, bytes ? 144u : 848u);
        EXPECT_EQ((Far{conv.arg(0, 0), conv.arg(0, 1)}), (Far{0, LOADED}));
        EXPECT_EQ((Far{conv.arg(0, 2), conv.arg(0, 3)}), (Far{0, SCRATCH}));
        ASSERT_EQ(freed.count(), 1u);
        EXPECT_EQ(freed.arg(0, 1), LOADED);
        EXPECT_EQ((Far{moved.arg(0, 0), moved.arg(0, 1)}), (Far{0, SCRATCH}));
        EXPECT_EQ(r.regs.DX, LOADED);
        // The result also in the pointer argument's words.
        EXPECT_EQ(m.word(Tandy::dgroup, uint16_t(RoutineMachine::STACK_TOP - 6 + 4)), LOADED);
    }
}

TEST(TandyGraphics, PlanarConverterKeepsTheCountInItsFrameAndChargesEachStretch) {
    // The count must outlive the allocation: it sits at [BP-6] beside D
    // when the conversion is called. Each stretch between two calls is
    // charged the instructions it holds.
    M m;
    one_entry_table(m);
    m.poke_text(Tandy::dgroup, NAME, "PIC.PLR");
    calls = CallLog{};
    std::vector<uint64_t> at;
    auto mark = [&at] { at.push_back(cpu_cycles); };
    logged(m, Rid::mod_planar_shapes_paragraphs_tandy, "f", [mark] { mark(), cpu_regs.AX = 53; });
    logged(m, Rid::mem_alloc, "ww", [mark] { mark(), cpu_regs.DX = SCRATCH, cpu_regs.AX = 0x0010; });
    uint16_t kept = 0, d_off = 0, d_seg = 0;
    logged(m, Rid::surf_convert_planar_table_tandy, "ff", [&] {
        mark();
        kept = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 6));
        d_off = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 4));
        d_seg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2));
    });
    logged(m, Rid::mem_free, "f", mark);
    logged(m, Rid::mem_free_from, "f", [mark] { mark(), cpu_regs.DX = LOADED, cpu_regs.AX = 0; });
    const uint64_t start = cpu_cycles;
    CallResult r = m.call(Rid::mod_convert_planar_shapes_tandy, {NAME, Far{0, LOADED}});
    ASSERT_TRUE(r.returned);
    at.insert(at.begin(), start);
    at.push_back(cpu_cycles);
    ASSERT_EQ(at.size(), 7u);
    std::vector<uint64_t> stretch;
    for (size_t i = 1; i < at.size(); i++) stretch.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(stretch, (std::vector<uint64_t>{6, 5, 17, 4, 4, 6}));
    EXPECT_EQ(kept, 53);
    EXPECT_EQ((Far{d_off, d_seg}), (Far{0x0010, SCRATCH}));
}

// The planar converter's 122 bytes from 0340 to the byte converter hold
// its steps exactly: its five calls are handed 0351, 0360, 0391, 039F and
// 03AD as their returns, and the run after each reports there.
TEST(TandyGraphics, ThePlanarConvertersCallsReturnWhereItsBytesPutThem) {
    M m;
    one_entry_table(m);
    m.poke_text(Tandy::dgroup, NAME, "PIC.PLR");
    std::vector<uint16_t> returns;
    const auto note = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
    m.fake(Rid::mod_planar_shapes_paragraphs_tandy).action = [note] { note(), cpu_regs.AX = 53; };
    m.fake(Rid::mem_alloc).action = [note] { note(), cpu_regs.DX = SCRATCH, cpu_regs.AX = 0; };
    m.fake(Rid::surf_convert_planar_table_tandy).action = note;
    m.fake(Rid::mem_free).action = note;
    m.fake(Rid::mem_free_from).action = [note] { note(), cpu_regs.DX = LOADED, cpu_regs.AX = 0; };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(Rid::mod_convert_planar_shapes_tandy, {NAME, Far{0, LOADED}}).returned);
    const std::vector<uint16_t> places{0x0351, 0x0360, 0x0391, 0x039F, 0x03AD};
    EXPECT_EQ(returns, places);
    std::vector<uint16_t> want{0x0340, 0x0340};
    want.insert(want.end(), places.begin(), places.end());
    EXPECT_EQ(blocks.ips_in(0x0340, 0x03BA), want);
}

TEST(TandyGraphics, NibbleMapsFromAColourMap) {
    M m;
    constexpr uint16_t MAP = 0x0700;
    for (int c = 0; c < 256; c++) m.poke(Tandy::dgroup, uint16_t(MAP + c), {uint8_t(c == 5 ? 0x3A : c)});
    CallResult r = m.call(Rid::gfx_set_dither_tables_tandy, {Far{MAP, Tandy::dgroup}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.byte(Tandy::dgroup, 0x8373), 0x30);
    EXPECT_EQ(m.byte(Tandy::dgroup, 0x8473), 0x0A);
    EXPECT_EQ(m.byte(Tandy::dgroup, 0x8573), 0xA0);
    EXPECT_EQ(m.byte(Tandy::dgroup, 0x8673), 0x03);
    for (int c = 0; c < 256; c++)
        ASSERT_EQ(m.byte(Tandy::dgroup, uint16_t(ds::nibble_maps + 0x300 + c)), uint8_t((c == 5 ? 0x3A : c) >> 4)) << c;
    EXPECT_EQ(r.regs.CX, 0);
    EXPECT_EQ(r.regs.BX, 256);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

TEST(TandyGraphics, RebuiltTablesOfSeveralEntriesSumEveryEntry) {
    // Each entry adds its pixels' bytes and 16, the table 16 and 8 a
    // record; 16 more, then whole paragraphs. Five entries (1308 and 295
    // bytes); a 200 x 200 entry, whose four-plane size is the 16-bit product
    // taken as signed (-25536), so that the sum falls below 0: -101264 / 16 =
    // -6329 (E747h), and whose byte-a-pixel size is the whole 40000 / 2.
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> entries;  // width, height
        uint16_t planar, bytes;
    };
    const Case cases[] = {{{{10, 20}, {3, 5}, {7, 1}, {1, 1}, {33, 2}}, 81, 18}, {{{200, 200}, {10, 20}}, 0xE747, 1261}};
    for (const Case& c : cases)
        for (bool bytes : {false, true}) {
            M m;
            constexpr uint16_t ENTRIES = 0x0100;
            for (size_t i = 0; i < c.entries.size(); i++) {
                m.poke_word(LOADED, uint16_t(ENTRIES + 4 * i), c.entries[i].first);
                m.poke_word(LOADED, uint16_t(ENTRIES + 4 * i + 2), c.entries[i].second);
            }
            const uint16_t count = uint16_t(c.entries.size());
            m.fake(Rid::surf_shape_table_count).action = [count] { cpu_regs.AX = count; };
            m.fake(Rid::surf_shape_table_entry).action = [] { cpu_regs.DX = LOADED, cpu_regs.AX = uint16_t(ENTRIES + 4 * stack_arg(2)); };
            long_arithmetic(m);
            CallResult r = m.call(bytes ? Rid::mod_byte_shapes_paragraphs_tandy : Rid::mod_planar_shapes_paragraphs_tandy, {Far{0, LOADED}});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, bytes ? c.bytes : c.planar) << c.entries.size() << " entries" << (bytes ? ", bytes" : ", planar");
        }
}

}  // namespace JABWELL_TEST_ID
