// The Tandy program's resource loader where it differs: the first
// extension's conversion has no routine here, so the run ends at the far
// call to its address after the work block is taken.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using ds = Tandy::ds;

constexpr uint16_t NAME = 0x0500, EMPTY = 0x0700;  // the test's own places

TEST(TandyResourceLoader, TheFirstExtensionEndsAtTheMissingConversion) {
    M m;
    m.poke_text(Tandy::dgroup, ds::mod_ext_columns, ".CLM");
    m.poke_text(Tandy::dgroup, ds::mod_columns_scratch_name, "SCRAT1");
    m.poke_text(Tandy::dgroup, EMPTY, "");
    m.set_ds_word(ds::mod_ext_table, EMPTY);
    m.poke_text(Tandy::dgroup, NAME, "work.clm");
    // The string routines stand in with the standard functions' results.
    Fake& strcpy = m.fake(Rid::rtl_strcpy);
    strcpy.action = [&] {
        const auto& a = strcpy.calls.back().args;
        const std::string s = ds_text(m, a[1]);
        m.poke_text(Tandy::dgroup, a[0], s.c_str());
        cpu_regs.AX = a[0];
    };
    Fake& stricmp = m.fake(Rid::rtl_stricmp);
    stricmp.action = [&] {
        const auto& a = stricmp.calls.back().args;
        std::string x = ds_text(m, a[0]), y = ds_text(m, a[1]);
        for (char& c : x) c = char(std::toupper(c));
        for (char& c : y) c = char(std::toupper(c));
        cpu_regs.AX = x == y ? 0 : 1;
    };
    CallLog log;
    watch(m, log, Rid::mem_prepare_load, "w", [] { cpu_regs.AX = 0, cpu_regs.DX = 0; });
    watch(m, log, Rid::res_load_packed_opt, "wn", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; });
    watch(m, log, Rid::mod_largest_bitmap_paragraphs, "f", [] { cpu_regs.AX = 9; });
    watch(m, log, Rid::mem_alloc, "wn", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; });
    testing::internal::CaptureStderr();
    CallResult r = m.call(Rid::mod_load_archive_file, {NAME, uint16_t(1)});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: call to 2AEC:7550, which is not known\n");
    EXPECT_TRUE(r.stopped);
    ASSERT_EQ(log.names(), (std::vector<std::string>{"mem_prepare_load", "res_load_packed_flag", "mod_largest_bitmap_paragraphs", "mem_alloc"}));
    EXPECT_EQ(log.lines[3], "mem_alloc(" + [] {
        char b[8];
        std::snprintf(b, sizeof b, "%04X", ds::mod_columns_scratch_name);
        return std::string(b);
    }() + ",9)");
}

}  // namespace
