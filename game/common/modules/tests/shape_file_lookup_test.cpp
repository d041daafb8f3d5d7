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

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ShapeFileLookup, Ega, Cga);

constexpr uint16_t NAME = 0x0500, TEXTS = 0x0700;  // the tests' own places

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
    static constexpr auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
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
// to the next. The name's copy, its scan for a dot (five passes of three)
// and the test after it; each try's list word and test, the text and the
// name's end pushed and the CALL; the buffer's push and CALL; after a miss
// the step to the next try and the jump back. A name with its own dot
// pushes the buffer for the kept blocks, and its extension for the copy.
TYPED_TEST(ShapeFileLookup, EachStretchChargesItsPushesAndItsJumpBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    static constexpr auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
    struct Case {
        const char* name;
        std::vector<uint64_t> gaps;
    };
    const Case cases[] = {
        {"FACE", {1 + 15 + 2 + 8, 3, 3 + 2 + 8, 3, 3 + 2 + 5 + 8, 3, 3 + 2 + 8, 3}},
        {"FACE.BBB", {1 + 15 + 2 + 3, 3 + 4}},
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
        fake(Rid::res_find_first_file, [&m] {
            if (m.text(P::dgroup, arg(0)) == "FACE.BBB") cpu_exit_program(0);
            cpu_regs.AX = 0;
        });
        const CallResult r = m.call(loader<P>(), {NAME, uint16_t(0)});
        ASSERT_TRUE(r.exited) << c.name;
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < entries.size(); i++) gaps.push_back(entries[i] - entries[i - 1]);
        EXPECT_EQ(gaps, c.gaps) << c.name;
    }
}

}  // namespace JABWELL_TEST_ID
