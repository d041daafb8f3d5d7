// The shape file loaders' look-up of a bare name (the EGA and CGA programs'
// own loaders share it): each listed extension tried against the kept
// blocks, then against the disk. Every stretch between two of its calls
// runs instructions (ADD SP after the copy, the buffer pushed, the CALL)
// and charges them: with the callees faked to charge nothing, the cycle
// count moves between any two callees' entries.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ShapeFileLookup, Ega, Cga);

constexpr uint16_t NAME = 0x0500, TEXTS = 0x0700;  // the tests' own places

// A far callee's argument i, read on its entry.
uint16_t arg(int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); }

std::vector<uint64_t> entries;     // the cycle count at each callee's entry
std::vector<std::string> callees;  // and the callee's name

template <class P>
typename P::Rid loader() {
    if constexpr (requires { P::Rid::gfx_load_shape_file_ega; }) return P::Rid::gfx_load_shape_file_ega;
    else return P::Rid::gfx_load_shape_file_cga;
}

// The name at NAME and the extensions ".AAA", ".BBB" and "" listed, their
// texts at TEXTS; no entries noted yet.
template <class P>
void lay_out(GameMachine<P>& m, const char* name) {
    m.poke_text(P::dgroup, NAME, name);
    const char* ext[] = {".AAA", ".BBB", ""};
    for (uint16_t i = 0; i < 3; i++) {
        m.poke_text(P::dgroup, uint16_t(TEXTS + 8 * i), ext[i]);
        m.set_ds_word(uint16_t(P::ds::shape_extension_list + 2 * i), uint16_t(TEXTS + 8 * i));
    }
    entries.clear(), callees.clear();
}

// Fakes `id` to note its entry, then run `then`.
template <class P>
void fake_noting(GameMachine<P>& m, typename P::Rid id, std::function<void()> then) {
    Fake& f = m.fake(id);
    std::string name = P::addr[size_t(id)].name;
    f.action = [name, then] {
        entries.push_back(cpu_cycles), callees.push_back(name);
        then();
    };
}

TYPED_TEST(ShapeFileLookup, EveryStretchBetweenTwoCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::set<std::string> kept, on_disk;  // the first of them ends the run
        const char* why;
    };
    const Case cases[] = {
        {{"FACE.BBB"}, {}, "kept under the second extension"},
        {{}, {"FACE.BBB"}, "on disk under the second"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        lay_out(m, "FACE");
        const auto fake = [&m](Rid id, std::function<void()> then) { fake_noting(m, id, std::move(then)); };
        fake(Rid::rtl_strcpy, [&m] {
            m.poke_text(P::dgroup, arg(0), m.text(P::dgroup, arg(1)).c_str());
            cpu_regs.AX = arg(0);
        });
        fake(Rid::mem_prepare_load, [&m, &c] {
            cpu_regs.AX = 0, cpu_regs.DX = c.kept.count(m.text(P::dgroup, arg(0))) ? 0x6800 : 0;
        });
        fake(Rid::res_find_first_file, [&m, &c] {
            if (c.on_disk.count(m.text(P::dgroup, arg(0)))) cpu_exit_program(0);  // far enough
            cpu_regs.AX = 0;  // none found
        });
        const CallResult r = m.call(loader<P>(), {NAME, uint16_t(0)});
        ASSERT_TRUE(r.returned || r.exited) << c.why << " stopped " << r.stopped << " hung " << r.hung << " calls " << callees.size();
        ASSERT_GE(entries.size(), 4u) << c.why;
        for (size_t i = 1; i < entries.size(); i++)
            EXPECT_GT(entries[i], entries[i - 1]) << c.why << ": " << callees[i - 1] << " to " << callees[i];
    }
}

// The same look-ups stretch by stretch: the cycles from one callee's entry
// to the next. The name's copy's ADD SP, SI to the buffer and the JMP to
// the scan's test at its foot; the scan, 5 a byte passed over (INC SI, the
// tests against 0 and '.' with their jumps), 2 at the closing 0 and 4 at a
// dot; the test after it; XOR DI,DI before each pass over the list; each
// try's list word and test, the text and the name's end pushed and the
// CALL; the copy's ADD SP, the buffer's LEA and PUSH and the CALL; after a
// miss the step to the next try and the jump back. A name with its own dot
// pushes the buffer for the kept blocks, and its extension for the copy.
TYPED_TEST(ShapeFileLookup, EachStretchChargesItsPushesAndItsJumpBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        std::vector<uint64_t> gaps;
    };
    const Case cases[] = {
        {"FACE", {3 + 4 * 5 + 2 + 2 + 1 + 8, 4, 3 + 2 + 8, 4, 3 + 2 + 5 + 1 + 8, 4, 3 + 2 + 8, 4}},
        {"FACE.BBB", {3 + 4 * 5 + 4 + 2 + 3, 3 + 4}},
        {"F", {3 + 1 * 5 + 2 + 2 + 1 + 8, 4, 3 + 2 + 8, 4, 3 + 2 + 5 + 1 + 8, 4, 3 + 2 + 8, 4}},
        {"C:\\GAME\\FACE", {3 + 12 * 5 + 2 + 2 + 1 + 8, 4, 3 + 2 + 8, 4, 3 + 2 + 5 + 1 + 8, 4, 3 + 2 + 8, 4}},
        {".BBB", {3 + 0 * 5 + 4 + 2 + 3, 3 + 4}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        lay_out(m, c.name);
        const auto fake = [&m](Rid id, std::function<void()> then) { fake_noting(m, id, std::move(then)); };
        fake(Rid::rtl_strcpy, [&m] {
            const uint16_t from = arg(1);
            if (from != NAME && (from < TEXTS || from >= TEXTS + 24)) cpu_exit_program(0);  // the extension's copy
            m.poke_text(P::dgroup, arg(0), m.text(P::dgroup, arg(1)).c_str());
            cpu_regs.AX = arg(0);
        });
        fake(Rid::mem_prepare_load, [] { cpu_regs.AX = cpu_regs.DX = 0; });
        fake(Rid::res_find_first_file, [&m, &c] {
            if (m.text(P::dgroup, arg(0)) == std::string(c.name) + ".BBB") cpu_exit_program(0);
            cpu_regs.AX = 0;
        });
        const CallResult r = m.call(loader<P>(), {NAME, uint16_t(0)});
        ASSERT_TRUE(r.exited) << c.name;
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < entries.size(); i++) gaps.push_back(entries[i] - entries[i - 1]);
        EXPECT_EQ(gaps, c.gaps) << c.name;
    }
}

// The name's end lives in SI and the list's index in DI across every call
// of the look-up, from the scan to the extension's copy; the loader gives
// the caller's SI and DI back on its way out. The kinds' tests find none,
// and the file's load answers 0:0.
// The scan for the dot compares the byte at SI with 0 and then with '.',
// each CMP a read of its own; the byte it stops at is compared with '.'
// once more. "AB.C": A and B twice, the dot twice and once more.
TYPED_TEST(ShapeFileLookup, TheScanReadsEachByteForEachCompare) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    lay_out(m, "AB.C");
    uint16_t buffer = 0;
    m.fake(Rid::rtl_strcpy).action = [&] {
        const uint16_t to = arg(0), from = arg(1);
        const std::string t = m.text(P::dgroup, from);
        if (buffer == 0) buffer = to;
        m.poke_text(P::dgroup, to, t.c_str());
        cpu_regs.AX = to;
    };
    std::vector<ReadSeen> seen;  // the reads up to the kept block's look-up
    m.fake(Rid::mem_prepare_load).action = [&] {
        if (seen.empty()) seen = read_log_detail::seen;
        cpu_regs.AX = cpu_regs.DX = 0;
    };
    {
        ReadLog log;
        m.call(loader<P>(), {NAME, uint16_t(0)});  // what follows the look-up does not matter here
    }
    ASSERT_NE(buffer, 0);
    const uint32_t at = cpu_linear(P::dgroup, buffer);
    std::string letters;
    for (const ReadSeen& r : seen)
        if (r.linear >= at && r.linear < at + 4) letters += "AB.C"[r.linear - at];
    EXPECT_EQ(letters, "AABB...");
}

TYPED_TEST(ShapeFileLookup, TheNamesEndLivesInSiAndTheListsIndexInDi) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        std::set<std::string> kept, on_disk;
        std::vector<std::string> seen;  // each call after the name's copy: callee, SI less the buffer, DI
    };
    const Case cases[] = {
        {"FACE", {"FACE.BBB"}, {},
         {"rtl_strcpy 4 0", "mem_prepare_load 4 0", "rtl_strcpy 4 1", "mem_prepare_load 4 1"}},
        {"FACE", {}, {"FACE.BBB"},
         {"rtl_strcpy 4 0", "mem_prepare_load 4 0", "rtl_strcpy 4 1", "mem_prepare_load 4 1", "rtl_strcpy 4 0",
          "res_find_first_file 4 0", "rtl_strcpy 4 1", "res_find_first_file 4 1", "rtl_strcpy 4 1"}},
        {"FACE", {}, {},
         {"rtl_strcpy 4 0", "mem_prepare_load 4 0", "rtl_strcpy 4 1", "mem_prepare_load 4 1", "rtl_strcpy 4 0",
          "res_find_first_file 4 0", "rtl_strcpy 4 1", "res_find_first_file 4 1", "rtl_strcpy 4 2"}},
        {"HEAD.BBB", {}, {}, {"mem_prepare_load 4 -", "rtl_strcpy 4 -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.kept.empty() ? "" : " kept") << (c.on_disk.empty() ? "" : " on disk"));
        GameMachine<P> m;
        lay_out(m, c.name);
        uint16_t buffer = 0;
        std::vector<std::string> seen;
        const auto note = [&](const char* callee) {
            const std::string di = cpu_regs.DI == 0xA5A5 ? "-" : std::to_string(cpu_regs.DI);
            seen.push_back(std::string(callee) + " " + std::to_string(int(cpu_regs.SI) - int(buffer)) + " " + di);
            cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = cpu_regs.ES = 0;  // what a callee may leave
        };
        m.fake(Rid::rtl_strcpy).action = [&] {
            const uint16_t to = arg(0), from = arg(1);
            const std::string t = m.text(P::dgroup, from);
            if (buffer == 0) buffer = to;
            else note("rtl_strcpy");
            m.poke_text(P::dgroup, to, t.c_str());
            cpu_regs.AX = to;
        };
        m.fake(Rid::mem_prepare_load).action = [&] {
            const bool kept = c.kept.count(m.text(P::dgroup, arg(0))) != 0;
            note("mem_prepare_load");
            cpu_regs.DX = kept ? 0x6800 : 0;
        };
        m.fake(Rid::res_find_first_file).action = [&] {
            const bool found = c.on_disk.count(m.text(P::dgroup, arg(0))) != 0;
            note("res_find_first_file");
            cpu_regs.AX = found ? 1 : 0;
        };
        m.fake(Rid::rtl_stricmp).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::res_load_raw).action = [] { cpu_regs.AX = cpu_regs.DX = 0; };
        cpu_regs.SI = 0x5A5A, cpu_regs.DI = 0xA5A5;
        const CallResult r = m.call(loader<P>(), {NAME, uint16_t(0)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(r.regs.SI, 0x5A5A);
        EXPECT_EQ(r.regs.DI, 0xA5A5);
    }
}

}  // namespace JABWELL_TEST_ID
