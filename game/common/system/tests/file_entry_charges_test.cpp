// The file routines' entries and ways out charge what their bytes hold:
// each entry builds the family's frame and stores its mode, the two first of
// each family jumping on to the shared code and the last running on into
// it; every way out pops what the frame saved, MOV SP,BP, POP BP, RETF. A
// DOS that refuses every file sends each down its failure path.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FileEntryCharges, Vga, Ega, Cga, Tandy);

constexpr uint16_t NAME = 0x0500;  // the test's own place

TYPED_TEST(FileEntryCharges, EachEntryAndWayOutChargesItsInstructions) {
    using P = TypeParam;
    // Where each family's shared code starts: the size family's body is a
    // routine of its own; the others' starts where a program's text places
    // them, else the entry.
    enum Body { SIZE, PACKED, LOAD, SAVE };
    struct Case {
        typename P::Rid id;
        uint64_t entry, out;
        Body body;
        uint64_t body_charge;
    };
    const Case cases[] = {
        // PUSH BP, MOV BP,SP, SUB SP,n, PUSH DS, SI, DI; the mode; the jump.
        // Out: POP DI, POP SI, POP DS, MOV SP,BP, POP BP, RETF.
        {P::Rid::sys_file_paragraphs, 6 + 3, 6, SIZE, 3},
        {P::Rid::sys_file_paragraphs_opt, 6 + 2, 6, SIZE, 3},
        {P::Rid::sys_file_paragraphs_req, 6 + 1, 6, SIZE, 3},
        {P::Rid::res_packed_paragraphs, 6 + 3, 6, PACKED, 3},
        {P::Rid::res_packed_paragraphs_opt, 6 + 2, 6, PACKED, 3},
        {P::Rid::res_packed_paragraphs_req, 6 + 1, 6, PACKED, 3},
        // PUSH BP, MOV BP,SP, SUB SP,8, PUSH DS; the flag; the jump. Out: POP
        // DS, MOV SP,BP, POP BP, RETF. The shared code: the buffer's two
        // words into the locals (four MOVs), the open's three.
        {P::Rid::sys_load_file_at, 4 + 3, 4, LOAD, 7},
        {P::Rid::sys_load_file_at2, 4 + 2, 4, LOAD, 7},
        {P::Rid::sys_load_file_into, 4 + 1, 4, LOAD, 7},
        // The saver's frame as the size family's, the flag and the jump; the
        // shared code's create, four instructions.
        {P::Rid::sys_save_file, 6 + 2, 6, SAVE, 4},
        {P::Rid::sys_save_file2, 6 + 1, 6, SAVE, 4},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.on_int(0x21, [] { cpu_regs.CF = 1, cpu_regs.AX = 2; });
        m.fake(P::Rid::sys_fatal_error);
        m.poke_text(P::dgroup, NAME, "A");
        EntryCharge charge;
        CallResult r = m.call(c.id, {NAME, 0, 0x6000, 0, 0});
        const char* name = P::addr[size_t(c.id)].name;
        ASSERT_TRUE(r.returned) << name;
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), 2u) << name;
        EXPECT_EQ(got.front(), c.entry) << name;
        EXPECT_EQ(got.back(), c.out) << name;
        uint16_t body = P::addr[size_t(c.id)].off;
        if (c.body == SIZE) body = P::addr[size_t(P::Rid::sys_file_paragraphs_body)].off;
        if constexpr (requires { P::cs::res_packed_paragraphs_body; })
            if (c.body == PACKED) body = P::cs::res_packed_paragraphs_body;
        if constexpr (requires { P::cs::sys_load_file_body; })
            if (c.body == LOAD) body = P::cs::sys_load_file_body;
        if constexpr (requires { P::cs::sys_save_file_body; })
            if (c.body == SAVE) body = P::cs::sys_save_file_body;
        EXPECT_EQ(charge.offsets()[1], body) << name << ": the shared code's first block";
        EXPECT_EQ(got[1], c.body_charge) << name;
    }
}

}  // namespace JABWELL_TEST_ID
