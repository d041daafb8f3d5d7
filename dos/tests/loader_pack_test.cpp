// One nasm-built program, loaded plain and packed by the test encoders:
// every form must give the same memory and start figures, the encoders must
// reach every code, and damaged packed files must fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dos/exe_load.h"
#include "dos/tests/fixtures/loader_packers.h"
#include "dos/tests/fixtures/loader_program.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t A = 0x0823;

struct Packed {
    std::string name;
    Bytes file;
};

class LoaderPackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        Bytes small_file;
        MzProgram small;
        if (!build_test_program(folder_->path, false, &program_file_, &why_) ||
            !build_test_program(folder_->path, true, &small_file, &why_))
            return;
        if (!mz_parse(program_file_, &program_) || !mz_parse(small_file, &small)) {
            why_ = "nasm's program does not parse as MZ";
            program_file_.clear();
            return;
        }
        pack_all(program_, &packed_, true);
        pack_all(small, &small_packed_, false);
    }

    // EXEPACK once with the first command a copy and once with it a fill;
    // PKLITE with each combination of flags.
    static void pack_all(const MzProgram& program, std::vector<Packed>* out, bool count) {
        size_t run_at = 1;
        while (run_at + 5 < program.image.size() &&
               std::memcmp(&program.image[run_at], std::string(5, char(program.image[run_at])).data(), 5) != 0)
            ++run_at;
        ExepackStats* es = count ? &exepack_stats_ : nullptr;
        out->push_back({"exepack, last command a copy", exepack_encode(program, 0, es)});
        out->push_back({"exepack, last command a fill", exepack_encode(program, run_at, es)});
        for (uint16_t flags : {uint16_t(0), uint16_t(PK_EXTRA), uint16_t(PK_LARGE), uint16_t(PK_EXTRA | PK_LARGE)}) {
            out->push_back({"pklite flags " + std::to_string(flags >> 12),
                            pklite_encode(program, flags, count ? &pklite_stats_[flags >> 12] : nullptr)});
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (program_file_.empty()) GTEST_SKIP() << why_;
    }

    static TempFolder* folder_;
    static Bytes program_file_;
    static MzProgram program_;
    static std::string why_;
    static std::vector<Packed> packed_;
    static std::vector<Packed> small_packed_;  // for the damage loops
    static ExepackStats exepack_stats_;
    static PkliteStats pklite_stats_[4];
};

TempFolder* LoaderPackTest::folder_ = nullptr;
Bytes LoaderPackTest::program_file_;
MzProgram LoaderPackTest::program_;
std::string LoaderPackTest::why_;
std::vector<Packed> LoaderPackTest::packed_;
std::vector<Packed> LoaderPackTest::small_packed_;
ExepackStats LoaderPackTest::exepack_stats_;
PkliteStats LoaderPackTest::pklite_stats_[4];

bool same_start(const ExeLoadResult& a, const ExeLoadResult& b) {
    return a.cs == b.cs && a.ip == b.ip && a.ss == b.ss && a.sp == b.sp && a.image_paragraphs == b.image_paragraphs;
}


TEST_F(LoaderPackTest, EveryFormGivesThePlainImage) {
    std::memset(cpu_memory, 0, MEMORY_SIZE);
    ExeLoadResult plain{};
    ASSERT_TRUE(exe_load(program_file_.data(), program_file_.size(), A, &plain));
    const std::unique_ptr<uint8_t[]> reference(new uint8_t[MEMORY_SIZE]);
    std::memcpy(reference.get(), cpu_memory, MEMORY_SIZE);
    // The first relocation (MOV AX, data segment at image offset 27) took A.
    const uint16_t before = uint16_t(program_.image[27] | (program_.image[28] << 8));
    EXPECT_EQ(cpu_memory[A * 16 + 27] | (cpu_memory[A * 16 + 28] << 8), uint16_t(before + A));
    EXPECT_EQ(plain.cs, A + program_.cs);
    EXPECT_EQ(plain.image_paragraphs, (program_.image.size() + 15) / 16);

    for (const Packed& p : packed_) {
        SCOPED_TRACE(p.name);
        EXPECT_LT(p.file.size(), program_file_.size());
        std::memset(cpu_memory, 0, MEMORY_SIZE);
        ExeLoadResult r{};
        ASSERT_TRUE(exe_load(p.file.data(), p.file.size(), A, &r));
        EXPECT_TRUE(same_start(r, plain));
        EXPECT_EQ(0, std::memcmp(cpu_memory, reference.get(), MEMORY_SIZE));
    }
}

TEST_F(LoaderPackTest, EncodersReachEveryCode) {
    for (uint8_t command : {0xB0, 0xB1, 0xB2, 0xB3}) EXPECT_GT(exepack_stats_.commands[command], 0) << int(command);
    for (int flags = 0; flags < 4; ++flags) {
        SCOPED_TRACE(flags);
        const PkliteStats& s = pklite_stats_[flags];
        const int max_coded = (flags & 2) ? 24 : 9;
        for (int length = 2; length <= max_coded; ++length) EXPECT_TRUE(s.lengths.count(length)) << length;
        for (int high = 0; high < 32; ++high) EXPECT_TRUE(s.offset_highs.count(high)) << high;
        EXPECT_GT(s.escaped_lengths, 0);
        EXPECT_GT(s.skip_escapes, 0);
        EXPECT_GT(s.literals, 0);
    }
}

// Every prefix of a (small) packed program: PKLITE files never load (their stream and
// start figures are at the end); EXEPACK files fail once the cut reaches the
// entry segment's header, and before it load as plain copies of what is left.
TEST_F(LoaderPackTest, TruncatedFilesFailCleanly) {
    ASSERT_EQ(small_packed_.size(), 6u);
    for (const Packed& p : small_packed_) {
        SCOPED_TRACE(p.name);
        const bool pklite = p.name.rfind("pklite", 0) == 0;
        const size_t entry_header = 32 + size_t(p.file[0x16] | (p.file[0x17] << 8)) * 16;
        for (size_t cut = 0; cut < p.file.size(); ++cut) {
            // A copy of exactly `cut` bytes so that the sanitizers see any overread.
            const std::unique_ptr<uint8_t[]> bytes(new uint8_t[cut ? cut : 1]);
            std::memcpy(bytes.get(), p.file.data(), cut);
            ExeLoadResult r{};
            const bool ok = exe_load(bytes.get(), cut, A, &r);
            const bool expect_plain = !pklite && cut >= 32 && cut < entry_header + 18;
            ASSERT_EQ(ok, expect_plain) << "cut at " << cut;
            if (ok) {
                ASSERT_EQ(r.image_paragraphs, (cut - 32 + 15) / 16);
                ASSERT_EQ(0, std::memcmp(cpu_memory + A * 16, bytes.get() + 32, cut - 32)) << "cut at " << cut;
            }
        }
    }
}

// Flipping each byte of the packed data (EXEPACK's commands and counts, each
// byte of the PKLITE stream): each load fails or gives an image that fits.
TEST_F(LoaderPackTest, FlippedBytesFailOrFit) {
    for (const Packed& p : small_packed_) {
        SCOPED_TRACE(p.name);
        const bool pklite = p.name.rfind("pklite", 0) == 0;
        const size_t from = pklite ? PKLITE_WRAP_STREAM_AT : 32;
        const size_t to = pklite ? p.file.size() : 32 + size_t(p.file[0x16] | (p.file[0x17] << 8)) * 16;
        Bytes file = p.file;
        int loaded = 0, refused = 0;
        for (size_t at = from; at < to; ++at) {
            // EXEPACK: only the command and count bytes are worth flipping.
            if (!pklite && (file[at] < 0xB0 || file[at] > 0xB3) && !(at + 1 < to && file[at + 1] >= 0xB0 && file[at + 1] <= 0xB3))
                continue;
            file[at] ^= 0xFF;
            ExeLoadResult r{};
            if (exe_load(file.data(), file.size(), A, &r)) {
                ++loaded;
                ASSERT_LE(uint32_t(A) * 16 + uint32_t(r.image_paragraphs) * 16, 0xA0000u);
            } else {
                ++refused;
            }
            file[at] ^= 0xFF;
        }
        EXPECT_GT(refused, 0);
        (void)loaded;
    }
}

}  // namespace JABWELL_TEST_ID
