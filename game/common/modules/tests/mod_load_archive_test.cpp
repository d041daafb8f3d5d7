// The archive loader by name and extension: its calls for each extension
// and for a name without one (against recording fakes that show the name
// buffer's text at each call), and whole loads through the real memory
// manager and DOS file layer, where a kept block comes back without a read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/block_arena.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/modules/tests/stub_returns.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/modules/tests/mod_archive_texts.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModLoadArchive, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t NAME = 0x0500;  // the test's own place

using mod_archive_texts::put_texts;

template <class P>
std::string name_of(typename P::Rid id) {
    return P::addr[size_t(id)].name;
}

// The calls that end a load where the program's loader then takes the
// archive's dither map: none where it has no such step.
template <class P>
std::vector<std::string> dither_tail(const char* archive) {
    if constexpr (requires { P::ds::mod_dither_entry_name; })
        return {std::string("res_find_entry_opt(") + archive + ",DITH)"};
    return {};
}

std::string far_text(uint16_t off, uint16_t seg) {
    char b[16];
    std::snprintf(b, sizeof b, "%04X:%04X", seg, off);
    return b;
}

// Recording fakes of every callee but the string routines: each logs
// "name(arguments)", t showing a near pointer's text, f a far pointer, n a
// word; and answers DX:AX from the script.
template <class P>
struct Script {
    using Rid = typename P::Rid;
    std::set<std::string> kept, on_disk;  // names mem_prepare_load and res_find_first_file know
    Far kept_block{0, 0x6800};            // mem_prepare_load's DX:AX for a kept name
    std::map<std::string, Far> answer;    // DX:AX of the other callees, 0:0 when absent
    CallLog calls;
    std::vector<std::string>& log = calls.lines;
    std::vector<uint64_t> cycles;  // the machine's count at each watched call
    std::function<void()> after;   // run at the end of each watched call, when set

    void watch(GameMachine<P>& m, Rid id, const char* args) {
        Fake& f = m.fake(id);
        std::string name = P::addr[size_t(id)].name;
        f.action = [this, &f, &m, name, args] {
            const auto& a = f.calls.back().args;
            std::string s = name + "(", first;
            size_t i = 0;
            for (const char* p = args; *p; p++) {
                if (p != args) s += ',';
                std::string v;
                if (*p == 't') v = ds_text(m, a[i++]);
                else if (*p == 'n') v = std::to_string(a[i++]);
                else v = far_text(a[i], a[i + 1]), i += 2;
                if (first.empty()) first = v;
                s += v;
            }
            log.push_back(s + ")");
            cycles.push_back(cpu_cycles);
            Far r{0, 0};
            if (name == "mem_prepare_load") r = kept.count(first) ? kept_block : Far{0, 0};
            else if (name == "res_find_first_file") r = Far{uint16_t(on_disk.count(first) ? 0x7E00 : 0), 0};
            else if (answer.count(name)) r = answer[name];
            cpu_regs.AX = r.off, cpu_regs.DX = r.seg;
            if (after) after();
        };
    }
    Script(GameMachine<P>& m) {
        watch(m, Rid::mem_prepare_load, "t");
        watch(m, Rid::res_find_first_file, "t");
        watch(m, Rid::res_load_packed_opt, "tn");
        watch(m, Rid::res_load_raw, "tn");
        watch(m, Rid::mod_largest_bitmap_paragraphs, "f");
        watch(m, Rid::mod_expanded_paragraphs, "f");
        watch(m, Rid::mem_alloc, "tn");
        watch(m, Rid::mem_free, "f");
        watch(m, Rid::mem_free_from, "f");
        if constexpr (requires { Rid::surf_shape_table_columns_to_rows; })
            watch(m, Rid::surf_shape_table_columns_to_rows, "ff");
        watch(m, Rid::surf_shape_table_convert, "ff");
        watch(m, Rid::surf_shape_table_copy, "ff");
        watch(m, Rid::surf_shape_table_walk, "fn");
        watch(m, Rid::res_find_entry_opt, "ft");
        watch(m, Rid::mod_set_colour_map, "f");
        answer["res_load_packed_flag"] = answer["res_load_raw"] = Far{0, 0x6000};
        answer[name_of<P>(Rid::mod_largest_bitmap_paragraphs)] = Far{9, 0};
        answer[name_of<P>(Rid::mod_expanded_paragraphs)] = Far{0x0123, 0};
        answer["mem_alloc"] = Far{0, 0x7000};
        answer["mem_move_down"] = Far{0, 0x6100};
    }
};

// The string routines as well, doing their work: each logs its two near
// pointers, the source's text shown.
template <class P>
void watch_strings(GameMachine<P>& m, Script<P>& s) {
    Fake& copy = m.fake(P::Rid::rtl_strcpy);
    copy.action = [&m, &s, &copy] {
        const auto& a = copy.calls.back().args;
        const std::string t = ds_text(m, a[1]);
        s.log.push_back("rtl_strcpy(" + std::to_string(a[0]) + "," + t + ")");
        s.cycles.push_back(cpu_cycles);
        m.poke_text(P::dgroup, a[0], t.c_str());
        cpu_regs.AX = a[0];
    };
    Fake& compare = m.fake(P::Rid::rtl_stricmp);
    compare.action = [&m, &s, &compare] {
        const auto& a = compare.calls.back().args;
        std::string x = ds_text(m, a[0]), y = ds_text(m, a[1]);
        s.log.push_back("rtl_stricmp(" + x + "," + y + ")");
        s.cycles.push_back(cpu_cycles);
        for (std::string* t : {&x, &y})
            for (char& c : *t) c = char(std::toupper(uint8_t(c)));
        cpu_regs.AX = x == y ? 0 : 1;
    };
}

template <class P>
CallResult load(GameMachine<P>& m, typename P::Rid entry, const char* name) {
    m.poke_text(P::dgroup, NAME, name);
    return m.call(entry, {NAME});
}

// A load whose missing file stops the game: through the entry that asks it
// where the program has one, else the loader with its mode word.
template <class P>
CallResult load_required(GameMachine<P>& m, const char* name) {
    if constexpr (requires { P::Rid::mod_load_archive; }) return load(m, P::Rid::mod_load_archive, name);
    m.poke_text(P::dgroup, NAME, name);
    return m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(1)});
}

// A module's entry stub charges its own instructions: seven up to the far
// call (the frame's two, the flag and its push, the name's push, CS's and
// the call), three from the return offset on (ADD SP,4, POP BP, RETF),
// where the stub's bytes put it (stub_return).
TYPED_TEST(ModLoadArchive, TheEntryStubsChargeTheirInstructions) {
    using P = TypeParam;
    auto check = [](typename P::Rid stub, typename P::Rid worker) {
        SCOPED_TRACE(P::addr[size_t(stub)].name);
        GameMachine<P> m;
        m.fake(worker);
        EntryCharge charge;
        ASSERT_TRUE(m.call(stub, {uint16_t(0x0100)}).returned);
        EXPECT_EQ(charge.cycles(), 7u);
        const uint16_t entry = P::addr[size_t(stub)].off;
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{7, 3}));
        EXPECT_EQ(charge.offsets(), (std::vector<uint16_t>{entry, stub_return<P>(stub)}));
    };
    check(P::Rid::mod_load_archive_opt, P::Rid::mod_load_archive_file);
    if constexpr (requires { P::Rid::mod_load_rle_archive; })
        check(P::Rid::mod_load_rle_archive, P::Rid::mod_load_rle_archive_file);
}

TYPED_TEST(ModLoadArchive, EachExtensionChoosesItsPath) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        std::vector<std::string> after;  // the calls after mem_prepare_load
        uint16_t dx;
    };
    const std::string largest = name_of<P>(Rid::mod_largest_bitmap_paragraphs);
    const std::string expanded = name_of<P>(Rid::mod_expanded_paragraphs);
    const std::string walk = "surf_shape_table_walk(6100:0000," + std::to_string(P::ds::mod_colour_map) + ")";
    const std::vector<std::string> raw = {"res_load_raw(WORK.DAT,1)"};
    const Case cases[] = {
        {"WORK.CLM",
         {"res_load_packed_flag(WORK.CLM,1)", largest + "(6000:0000)", "mem_alloc(SCRAT1,9)",
          "surf_shape_table_to_rows(6000:0000,7000:0000)", "mem_free(7000:0000)"},
         0x6000},
        {"work.Pkd", {"res_load_packed_flag(work.Pkd,1)"}, 0x6000},
        {"WORK.PKX",
         {"res_load_packed_flag(WORK.PKX,1)", "mem_alloc(SCRAT2,1000)", "surf_shape_table_convert(6000:0000,7000:0000)",
          "mem_free(7000:0000)", expanded + "(6000:0000)", "res_find_entry_opt(6000:0000,PALT)",
          "mem_alloc(WORK.PKX,291)", "surf_shape_table_copy(6000:0000,7000:0000)", "mem_free(6000:0000)",
          "mem_move_down(7000:0000)", walk},
         0x6100},
        {"WORK.rwx",
         {"res_load_raw(WORK.rwx,1)", expanded + "(6000:0000)", "res_find_entry_opt(6000:0000,PALT)",
          "mem_alloc(WORK.rwx,291)", "surf_shape_table_copy(6000:0000,7000:0000)", "mem_free(6000:0000)",
          "mem_move_down(7000:0000)", walk},
         0x6100},
        {"WORK.DAT", raw, 0x6000},
        {"WORK.PK", {"res_load_raw(WORK.PK,1)"}, 0x6000},
        {"A.B.PKD", {"res_load_raw(A.B.PKD,1)"}, 0x6000},  // the extension starts at the first '.'
    };
    for (const Case& c : cases) {
        if constexpr (requires { P::cs::mod_columns_to_rows; })
            if (std::string(c.name) == "WORK.CLM") continue;  // the first kind ends at the program's own stop (its own case)
        M m;
        put_texts(m, {".PKD"});
        Script<P> s(m);
        ASSERT_TRUE(load_required(m, c.name).returned) << c.name;
        std::vector<std::string> want = {std::string("mem_prepare_load(") + c.name + ")"};
        want.insert(want.end(), c.after.begin(), c.after.end());
        for (const std::string& t : dither_tail<P>(c.dx == 0x6100 ? "6100:0000" : "6000:0000")) want.push_back(t);
        EXPECT_EQ(s.log, want) << c.name;
        EXPECT_EQ(cpu_regs.DX, c.dx) << c.name;
        EXPECT_EQ(cpu_regs.AX, 0) << c.name;
        if (c.dx == 0x6100) {
            EXPECT_EQ(m.dword(0x7000, 0), 0x1230u) << "the expanded block's size in bytes";
        }
    }
}

// The loader's frame, seen from the colour walk at the end of an expansion:
// the name's text, the extension's text and the values it keeps at their
// words, SI saved below them and given back over a callee that changes it.
TYPED_TEST(ModLoadArchive, TheLoaderKeepsItsValuesInItsFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        std::vector<const char*> tried;
        const char* on_disk;  // a bare name's file
        const char* text;     // the name's text after the look-up
        const char* ext;      // the extension's text
        uint8_t under_scan;   // the character that ended the scan
    };
    const Case cases[] = {{"WORK.rwx", {".PKD"}, "", "WORK.rwx", ".rwx", '.'},
                          {"WORK", {".PKD", ".RWX"}, "WORK.RWX", "WORK.RWX", ".RWX", 0}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_texts(m, c.tried);
        Script<P> s(m);
        if (*c.on_disk) s.on_disk.insert(c.on_disk);
        s.answer["res_find_entry_opt"] = Far{0x0020, 0x6000};
        if constexpr (requires { P::ds::mod_dither_entry_name; }) m.fake(Rid::gfx_load_dither_map);
        Fake& prepare = m.fake(Rid::mem_prepare_load);
        prepare.action = [] { cpu_regs.AX = cpu_regs.DX = 0; };  // nothing kept
        Fake& walk = m.fake(Rid::surf_shape_table_walk);
        uint16_t bp = 0;
        std::map<int, uint16_t> words;
        std::string name_text, ext_text;
        uint8_t under = 0xEE;
        walk.action = [&] {
            bp = cpu_regs.BP;
            for (int at : {-2, -4, -12, -14, -16, -18, -20, -22, -24, -26, -128})
                words[at] = m.word(cpu_regs.SS, uint16_t(bp + at));
            name_text = m.text(cpu_regs.SS, uint16_t(bp - 126));
            ext_text = m.text(cpu_regs.SS, uint16_t(bp - 10));
            under = cpu_read_byte(cpu_regs.SS, uint16_t(bp - 130));
            cpu_regs.SI = 0x0BAD;
        };
        m.poke_text(P::dgroup, NAME, c.name);
        mark_si_di();
        CallResult r = m.call(Rid::mod_load_archive_file, {NAME, uint16_t(1)});
        ASSERT_TRUE(r.returned) << c.name;
        ASSERT_EQ(walk.count(), 1u) << c.name;
        EXPECT_EQ(prepare.arg(0, 0), uint16_t(bp - 126)) << c.name << ": the name's text";
        EXPECT_EQ(name_text, c.text) << c.name;
        EXPECT_EQ(ext_text, c.ext) << c.name;
        const uint16_t place = uint16_t(bp - 126 + 4);
        EXPECT_EQ(words[-12], place) << c.name << ": the scan pointer";
        EXPECT_EQ(words[-22], place) << c.name << ": the extension's place";
        EXPECT_EQ(under, c.under_scan) << c.name;
        if (*c.on_disk) {
            EXPECT_EQ(words[-24], 1) << c.name << ": the index of the extension found";
        }
        EXPECT_EQ(words[-26], 1) << c.name << ": the expansion flag";
        EXPECT_EQ(words[-128], 0x0123) << c.name << ": the expanded block's paragraphs";
        EXPECT_EQ((Far{words[-20], words[-18]}), (Far{0x0020, 0x6000})) << c.name << ": the colour entry";
        EXPECT_EQ((Far{words[-16], words[-14]}), (Far{0x0000, 0x7000})) << c.name << ": the new block";
        EXPECT_EQ((Far{words[-4], words[-2]}), (Far{0x0000, 0x6100})) << c.name << ": the result";
        EXPECT_EQ(r.regs.SI, SI_MARK) << c.name;
        EXPECT_EQ(cpu_read_word(r.regs.SS, uint16_t(bp - 132)), SI_MARK) << c.name << ": SI saved below the frame";
    }
}

// An extension text that would reach past the frame's words (a dot in a
// folder's name) is no extension of the list: the plain load, and the
// loader comes back to its caller.
TYPED_TEST(ModLoadArchive, ALongExtensionLoadsPlainAndReturns) {
    using P = TypeParam;
    for (const char* name : {"GAME.V1\\WORK.PKX", "DATA.123456789\\PICS\\A.RWX", "A.123456789"}) {
        GameMachine<P> m;
        put_texts(m, {".PKD"});
        Script<P> s(m);
        const uint16_t bp = cpu_regs.BP;
        CallResult r = load_required(m, name);
        ASSERT_TRUE(r.returned) << name;
        EXPECT_EQ(r.regs.BP, bp) << name << ": the caller's BP";
        std::vector<std::string> want = {std::string("mem_prepare_load(") + name + ")",
                                         std::string("res_load_raw(") + name + ",1)"};
        for (const std::string& t : dither_tail<P>("6000:0000")) want.push_back(t);
        EXPECT_EQ(s.log, want) << name;
        EXPECT_EQ(cpu_regs.DX, 0x6000) << name;
    }
}

// The host's measure of the extension (the room check before its copy) is
// no read of the program's: past the scan's stop at the dot the loader
// itself reads none of the name's bytes (the copy and the comparisons are
// the callees').
TYPED_TEST(ModLoadArchive, TheExtensionsMeasureReadsThroughThePeek) {
    using P = TypeParam;
    GameMachine<P> m;
    put_texts(m, {".PKD"});
    Script<P> s(m);
    watch_strings(m, s);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 4 - 2);
    const uint32_t name = cpu_linear(cpu_regs.SS, uint16_t(bp - 126));
    m.poke_text(P::dgroup, NAME, "WORK.DAT");
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(0)}).returned);
    EXPECT_EQ(log.within(name, name + 5).size(), 5u) << "the scan's reads up to the dot";
    EXPECT_EQ(log.within(name + 5, name + 9).size(), 0u);
}

// The scan pointer, the extension's place and the tried index live in the
// frame: each scan pass loads the pointer into BX and steps it by INC in
// place, its copy into the extension's place loads it once more; each try
// loads the index, pushes the name's end from its place and steps the index
// by INC in place; the extension's copy pushes the name's end from its
// place again.
TYPED_TEST(ModLoadArchive, TheLoaderReadsItsPointersAndIndexFromTheFrame) {
    using P = TypeParam;
    struct Case {
        const char* name;
        std::set<std::string> on_disk;
        const char* reads;  // s the scan pointer, e the extension's place, k the index
    };
    const Case cases[] = {
        {"AB.PKD", {}, "ss" "ss" "s" "s" "e"},
        {"AB", {"AB.PKD"}, "ss" "ss" "s" "s" "ke" "k" "ke" "e"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_texts(m, {".RWX", ".PKD"});
        Script<P> s(m);
        watch_strings(m, s);
        s.on_disk = c.on_disk;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 4 - 2);
        m.poke_text(P::dgroup, NAME, c.name);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(0)}).returned) << c.name;
            got = read_letters(log.all(), cpu_linear(cpu_regs.SS, bp), {{-12, 's'}, {-22, 'e'}, {-24, 'k'}});
        }
        EXPECT_EQ(got, c.reads) << c.name;
    }
}

// Every way out of the loader ends in POP SI; MOV SP,BP; POP BP; RETF, a
// run of four: a kept block, a missing file, a plain load, an expansion.
TYPED_TEST(ModLoadArchive, EveryWayOutChargesTheLoadersExit) {
    using P = TypeParam;
    struct Case {
        const char* name;
        bool kept, missing;
    };
    for (const Case& c : {Case{"WORK.PKX", true, false}, Case{"WORK.DAT", false, true}, Case{"WORK.DAT", false, false},
                          Case{"WORK.PKX", false, false}}) {
        GameMachine<P> m;
        put_texts(m, {".PKD"});
        Script<P> s(m);
        if (c.kept) s.kept = {c.name};
        if (c.missing) s.answer.erase("res_load_raw");
        m.poke_text(P::dgroup, NAME, c.name);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(0)}).returned) << c.name;
        ASSERT_FALSE(charge.charges().empty()) << c.name;
        EXPECT_EQ(charge.charges().back(), 4u) << c.name << (c.kept ? " kept" : c.missing ? " missing" : "");
    }
}

// The name's scan charges each character its steps: the pointer into BX,
// the load and the kept copy, the test against 0 and its jump (5); against
// '.' and its jump (2); the pointer's INC and the jump back (2). After it
// the pointer's copy (2) and the test for '.' (2). A kept name with an
// extension then asks for its block (3), tests it (5), loads its offset
// into AX again after the OR (1) and leaves (4).
TYPED_TEST(ModLoadArchive, TheNamesScanChargesEachCharacter) {
    using P = TypeParam;
    GameMachine<P> m;
    put_texts(m, {".PKD"});
    Script<P> s(m);
    s.kept = {"WORK.PKX"};
    m.poke_text(P::dgroup, NAME, "WORK.PKX");
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(0)}).returned);
    const std::vector<uint16_t> at = charge.offsets();
    const std::vector<uint64_t> cost = charge.charges();
    std::vector<uint64_t> own;
    for (size_t i = 0; i < at.size(); i++)
        if (at[i] == P::addr[size_t(P::Rid::mod_load_archive_file)].off) own.push_back(cost[i]);
    std::vector<uint64_t> want{8, 3};
    for (int k = 0; k < 4; k++) want.insert(want.end(), {5, 2, 2});
    want.insert(want.end(), {5, 2, 4, 3, 5, 1, 4});
    EXPECT_EQ(own, want);
    // A bare name kept under its first extension: the scan to the 0 (5),
    // the copy and the test (4), the index's first store (1), the list's
    // text tested (5), the text copied onto the name's end (3), the block
    // asked for (4) and returned (5, 1, 4).
    GameMachine<P> bare;
    put_texts(bare, {".PKD"});
    Script<P> t(bare);
    t.kept = {"FACE.PKD"};
    bare.poke_text(P::dgroup, NAME, "FACE");
    EntryCharge again;
    ASSERT_TRUE(bare.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(0)}).returned);
    const std::vector<uint16_t> at2 = again.offsets();
    const std::vector<uint64_t> cost2 = again.charges();
    own.clear();
    for (size_t i = 0; i < at2.size(); i++)
        if (at2[i] == P::addr[size_t(P::Rid::mod_load_archive_file)].off) own.push_back(cost2[i]);
    want = {8, 3};
    for (int k = 0; k < 4; k++) want.insert(want.end(), {5, 2, 2});
    want.insert(want.end(), {5, 4, 1, 5, 3, 4, 5, 1, 4});
    EXPECT_EQ(own, want);
}

// Every stretch of the loader between two of its calls charges at least
// the ADD SP after a call with arguments, each argument word's push and the
// CALL, on each path: a kept block, each extension's load and conversion,
// a missing file, a bare name's tries.
TYPED_TEST(ModLoadArchive, EveryStretchChargesItsCallsInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        std::set<std::string> kept, on_disk;
        bool missing, entries;  // the loads fail; the colour (and dither) entries are found
    };
    const Case cases[] = {
        {"WORK.PKX", {"WORK.PKX"}, {}, false, false}, {"WORK.CLM", {}, {}, false, false},
        {"WORK.PKD", {}, {}, false, true},            {"WORK.PKX", {}, {}, false, true},
        {"WORK.RWX", {}, {}, false, false},           {"WORK.DAT", {}, {}, false, true},
        {"WORK.CLM", {}, {}, true, false},            {"WORK.PKX", {}, {}, true, false},
        {"WORK.RWX", {}, {}, true, false},            {"WORK.DAT", {}, {}, true, false},
        {"FACE", {}, {"FACE.PKD"}, false, false},     {"FACE", {"FACE.PKD"}, {}, false, false},
        {"FACE", {}, {}, true, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.name) + (c.missing ? " missing" : c.entries ? " with entries" : "");
        if constexpr (requires { P::cs::mod_columns_to_rows; })
            if (what == "WORK.CLM") continue;  // the program's own stop
        GameMachine<P> m;
        put_texts(m, {".RWX", ".PKD"});
        Script<P> s(m);
        watch_strings(m, s);
        if constexpr (requires { P::ds::mod_dither_entry_name; }) s.watch(m, Rid::gfx_load_dither_map, "f");
        s.kept = c.kept, s.on_disk = c.on_disk;
        if (c.missing) s.answer.erase("res_load_packed_flag"), s.answer.erase("res_load_raw");
        if (c.entries) s.answer["res_find_entry_opt"] = Far{0x0020, 0x6000};
        m.poke_text(P::dgroup, NAME, c.name);
        CallStretches stretches(s.calls);
        ASSERT_TRUE(m.call(Rid::mod_load_archive_file, {NAME, uint16_t(0)}).returned) << what;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << what;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << what;
    }
}

// An expanding load's stretch from the new block's allocation to the copy:
// ADD SP,4 and the block's two stores; the size's dword, q x 16 by four
// shifts left of DX:AX with DX = 0 (q loaded, DX cleared, four SHL and RCL
// pairs, the block addressed, two stores); the four words pushed and the
// CALL.
TYPED_TEST(ModLoadArchive, TheExpandedBlocksSizeDwordChargesItsShifts) {
    using P = TypeParam;
    GameMachine<P> m;
    put_texts(m, {".RWX", ".PKD"});
    Script<P> s(m);
    watch_strings(m, s);
    m.poke_text(P::dgroup, NAME, "WORK.RWX");
    ASSERT_TRUE(m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(0)}).returned);
    size_t copy = 0;
    while (copy < s.log.size() && s.log[copy].rfind("surf_shape_table_copy(", 0) != 0) copy++;
    ASSERT_LT(copy, s.log.size());
    ASSERT_GT(copy, 0u);
    ASSERT_EQ(s.log[copy - 1].rfind("mem_alloc(", 0), 0u) << s.log[copy - 1];
    EXPECT_EQ(s.cycles[copy] - s.cycles[copy - 1], 1u + 2 + 13 + 5);
}

TYPED_TEST(ModLoadArchive, AKeptBlockComesBackWithoutALoad) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    put_texts(m, {".PKD"});
    Script<P> s(m);
    s.kept = {"WORK.PKX"};
    ASSERT_TRUE(load_required(m, "WORK.PKX").returned);
    EXPECT_EQ(s.log, std::vector<std::string>{"mem_prepare_load(WORK.PKX)"});
    EXPECT_EQ(cpu_regs.DX, 0x6800);
}

// A kept block comes back as mem_prepare_load gave it, its offset loaded
// into AX again after the OR AX,DX test: from the call on, the ADD SP, the
// two stores, the OR and the jump (5), MOV AX,[BP-4] (1) and the way out
// (4); for a name with its extension and for a bare name's first try.
TYPED_TEST(ModLoadArchive, AKeptBlockReturnsItsOwnOffsetAndSegment) {
    using P = TypeParam;
    for (const char* name : {"WORK.PKX", "FACE"}) {
        GameMachine<P> m;
        put_texts(m, {".PKD"});
        Script<P> s(m);
        watch_strings(m, s);
        s.kept = {"WORK.PKX", "FACE.PKD"};
        s.kept_block = Far{0x0012, 0x4000};
        m.poke_text(P::dgroup, NAME, name);
        CallResult r = m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(0)});
        ASSERT_TRUE(r.returned) << name;
        ASSERT_FALSE(s.cycles.empty()) << name;
        EXPECT_EQ(cpu_cycles - s.cycles.back(), 5u + 1 + 4) << name;
        EXPECT_EQ(r.regs.AX, 0x0012) << name;
        EXPECT_EQ(r.regs.DX, 0x4000) << name;
    }
}

TYPED_TEST(ModLoadArchive, TheColourEntrySetsTheMapAfterItsHeader) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    put_texts(m, {});
    Script<P> s(m);
    s.answer["res_find_entry_opt"] = Far{0xFFF8, 0x6020};
    ASSERT_TRUE(load_required(m, "WORK.RWX").returned);
    auto at = std::find(s.log.begin(), s.log.end(), "res_find_entry_opt(6000:0000,PALT)");
    ASSERT_NE(at, s.log.end());
    EXPECT_EQ(*(at + 1), name_of<P>(Rid::mod_set_colour_map) + "(6020:0008)") << "16 added to the offset alone";
}

TYPED_TEST(ModLoadArchive, MissingFilesFollowTheMode) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        bool required;
        std::string loader;
    };
    const Case cases[] = {
        {"WORK.CLM", false, "res_load_packed_flag(WORK.CLM,0)"},
        {"WORK.PKD", false, "res_load_packed_flag(WORK.PKD,0)"},
        {"WORK.PKX", false, "res_load_packed_flag(WORK.PKX,0)"},
        {"WORK.RWX", false, "res_load_raw(WORK.RWX,0)"},
        {"WORK.DAT", false, "res_load_raw(WORK.DAT,0)"},
        {"WORK.PKX", true, "res_load_packed_flag(WORK.PKX,1)"},
    };
    for (const Case& c : cases) {
        M m;
        put_texts(m, {});
        Script<P> s(m);
        s.answer.erase("res_load_packed_flag"), s.answer.erase("res_load_raw");
        ASSERT_TRUE((c.required ? load_required(m, c.name) : load(m, Rid::mod_load_archive_opt, c.name)).returned);
        EXPECT_EQ(s.log.back(), c.loader) << "nothing follows a failed load";
        EXPECT_EQ(cpu_regs.DX, 0);
        EXPECT_EQ(cpu_regs.AX, 0);
    }
}

// Each load pushes the mode from the loader's arguments: a mode word
// changed in the frame by the calls before the load (the kept-block look-up)
// is the mode the loader is given, on every extension's way and on a bare
// name's.
TYPED_TEST(ModLoadArchive, EachLoadPushesTheModeFromTheFrame) {
    using P = TypeParam;
    struct Case {
        const char* name;
        const char* load;
    };
    const Case cases[] = {{"WORK.CLM", "res_load_packed_flag(WORK.CLM,7)"}, {"WORK.PKD", "res_load_packed_flag(WORK.PKD,7)"},
                          {"WORK.PKX", "res_load_packed_flag(WORK.PKX,7)"}, {"WORK.RWX", "res_load_raw(WORK.RWX,7)"},
                          {"WORK.DAT", "res_load_raw(WORK.DAT,7)"},         {"FACE", "res_load_packed_flag(FACE.PKD,7)"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        put_texts(m, {".RWX", ".PKD"});
        Script<P> s(m);
        s.on_disk = {"FACE.PKD"};
        s.after = [&s] {
            if (s.log.back().rfind("mem_prepare_load(", 0) == 0) cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 8), 7);
        };
        m.poke_text(P::dgroup, NAME, c.name);
        m.call(P::Rid::mod_load_archive_file, {NAME, uint16_t(1)});  // the first kind may end at the program's stop
        EXPECT_NE(std::find(s.log.begin(), s.log.end(), c.load), s.log.end()) << c.name;
    }
}

TYPED_TEST(ModLoadArchive, ABareNameTriesTheListedExtensions) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        std::set<std::string> kept, on_disk;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        // The second candidate is on disk: it is loaded by its extension.
        {{},
         {"FACE.PKD"},
         {"mem_prepare_load(FACE.RWX)", "res_find_first_file(FACE.RWX)", "mem_prepare_load(FACE.PKD)",
          "res_find_first_file(FACE.PKD)", "res_load_packed_flag(FACE.PKD,0)"}},
        // The second candidate is kept: no search of the disk for it.
        {{"FACE.PKD"},
         {"FACE.PKD"},
         {"mem_prepare_load(FACE.RWX)", "res_find_first_file(FACE.RWX)", "mem_prepare_load(FACE.PKD)"}},
        // None anywhere: the last candidate stays and the load fails by the mode.
        {{},
         {},
         {"mem_prepare_load(FACE.RWX)", "res_find_first_file(FACE.RWX)", "mem_prepare_load(FACE.PKD)",
          "res_find_first_file(FACE.PKD)", "mem_prepare_load(FACE.SHP)", "res_find_first_file(FACE.SHP)",
          "res_load_raw(FACE.SHP,0)"}},
    };
    for (const Case& c : cases) {
        M m;
        put_texts(m, {".RWX", ".PKD", ".SHP"});
        Script<P> s(m);
        s.kept = c.kept, s.on_disk = c.on_disk;
        s.answer.erase("res_load_raw");
        ASSERT_TRUE(load(m, Rid::mod_load_archive_opt, "FACE").returned);
        std::vector<std::string> want = c.log;
        if (want.back() == "res_load_packed_flag(FACE.PKD,0)")
            for (const std::string& t : dither_tail<P>("6000:0000")) want.push_back(t);
        EXPECT_EQ(s.log, want);
    }
    {   // An empty list leaves the bare name: loaded unpacked as it is.
        M m;
        put_texts(m, {});
        Script<P> s(m);
        ASSERT_TRUE(load_required(m, "FACE").returned);
        std::vector<std::string> want = {"res_load_raw(FACE,1)"};
        for (const std::string& t : dither_tail<P>("6000:0000")) want.push_back(t);
        EXPECT_EQ(s.log, want);
    }
}

// Whole loads on the real memory manager and DOS layer.
size_t ints_of(const RoutineMachine& m, uint8_t ah) {
    return size_t(std::count_if(m.ints.begin(), m.ints.end(), [ah](auto i) { return i.first == 0x21 && hi(i.second) == ah; }));
}

TYPED_TEST(ModLoadArchive, KeptBlocksAreReusedWithoutASecondRead) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    Bytes file(300);
    for (size_t i = 0; i < file.size(); i++) file[i] = uint8_t(i * 7 + 3);
    for (const char* asked : {"FACE.BIN", "FACE"}) {
        M m;
        DosFolder f;
        f.serve(m);
        block_arena::set_up(m);
        m.fake(Rid::sys_fatal_error).action = [] { cpu_exit_program(3); };
        put_texts(m, {".PKD", ".BIN"});
        f.put("FACE.BIN", file);
        CallResult r = load_required(m, asked);
        ASSERT_TRUE(r.returned) << asked;
        uint16_t seg = r.regs.DX;
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_TRUE(Bytes(cpu_memory + seg * 16, cpu_memory + seg * 16 + file.size()) == file) << asked;
        size_t reads = ints_of(m, 0x3F), opens = ints_of(m, 0x3D);
        EXPECT_GE(reads, 1u);
        ASSERT_TRUE(m.call(Rid::mem_release_keep, {Far{0, seg}}).returned);
        for (int i = 0; i < int(file.size()); i++) cpu_memory[seg * 16 + i] = 0;
        r = load_required(m, asked);
        ASSERT_TRUE(r.returned) << asked;
        EXPECT_EQ(ints_of(m, 0x3F), reads) << asked << ": no second read";
        EXPECT_EQ(ints_of(m, 0x3D), opens) << asked << ": no second open";
        EXPECT_TRUE(Bytes(cpu_memory + r.regs.DX * 16, cpu_memory + r.regs.DX * 16 + file.size()) == file) << asked;
    }
}

}  // namespace
