// The DOS memory arena through int 21h 48h, 49h and 4Ah: the table, the MCB
// chain in memory, and their agreement after long random sequences.
#include "dos/dos_memory.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "dos/bios_services.h"
#include "dos/tests/services_fixture.h"

namespace JABWELL_TEST_ID {

struct Result {
    uint16_t ax, bx;
    uint8_t cf;
};

class ArenaTest : public ServicesTest {
protected:
    // The arena as the program start leaves it: all memory to the program.
    void start(uint16_t top = 0x9FFF) {
        dos_current_psp = 0x0813;
        dos_mem_set_owner_name("ZQKMCGA");
        dos_mem_init(0x0812, top);
        ASSERT_EQ(dos_mem_alloc_block(dos_mem_largest_free()), 0x0813);
    }

    static Result int21(uint8_t ah, uint16_t bx, uint16_t es = 0) {
        cpu_regs.AX = uint16_t(ah << 8 | 0x55);
        cpu_regs.BX = bx;
        cpu_regs.ES = es;
        cpu_regs.CF = 0;
        bios_serve_interrupt(0x21);
        return {cpu_regs.AX, cpu_regs.BX, cpu_regs.CF};
    }

    static uint32_t mcb(uint16_t segment) { return uint32_t(segment - 1) * 16; }

    static void expect_mcb(uint16_t segment, char type, uint16_t owner, uint16_t size) {
        EXPECT_EQ(byte_at(mcb(segment)), uint8_t(type)) << std::hex << segment;
        EXPECT_EQ(word_at(mcb(segment) + 1), owner) << std::hex << segment;
        EXPECT_EQ(word_at(mcb(segment) + 3), size) << std::hex << segment;
    }

    // The table covers the arena without gaps up to the top, and the chain in
    // memory says the same, block by block, ending in 'Z'.
    static void check_chain(uint16_t first, uint16_t top) {
        ASSERT_GE(dos_mem_block_count, 1);
        ASSERT_LE(dos_mem_block_count, DOS_MEM_MAX_BLOCKS);
        uint32_t expected = first;
        for (int32_t i = 0; i < dos_mem_block_count; ++i) {
            const DosMemBlock& b = dos_mem_blocks[i];
            ASSERT_EQ(b.first_paragraph, expected) << i;
            char type = i == dos_mem_block_count - 1 ? 'Z' : 'M';
            ASSERT_EQ(byte_at(mcb(b.first_paragraph)), uint8_t(type)) << i;
            ASSERT_EQ(word_at(mcb(b.first_paragraph) + 1), b.used ? b.owner_psp : 0) << i;
            ASSERT_EQ(word_at(mcb(b.first_paragraph) + 3), b.paragraphs) << i;
            expected = b.first_paragraph + b.paragraphs + 1u;
        }
        ASSERT_EQ(expected - 1, top);  // the last block ends at the top
    }
};

TEST_F(ArenaTest, StartGivesEverythingToTheProgram) {
    start();
    ASSERT_EQ(dos_mem_block_count, 1);
    EXPECT_EQ(dos_mem_blocks[0].first_paragraph, 0x0813);
    EXPECT_EQ(dos_mem_blocks[0].paragraphs, 0x97EC);
    EXPECT_EQ(dos_mem_blocks[0].used, 1);
    EXPECT_EQ(dos_mem_blocks[0].owner_psp, 0x0813);
    expect_mcb(0x0813, 'Z', 0x0813, 0x97EC);
    // An exact fit leaves the name bytes as they were.
    EXPECT_EQ(bytes_at(0x8128, 8), std::string(8, '\0'));
}

TEST_F(ArenaTest, ShrinkThenAllocateSplitsAndNamesTheBlock) {
    start();
    Result r = int21(0x4A, 0x1000, 0x0813);
    EXPECT_EQ(r.cf, 0);
    EXPECT_EQ(r.ax, 0x0813);
    expect_mcb(0x0813, 'M', 0x0813, 0x1000);
    expect_mcb(0x1814, 'Z', 0x0000, 0x87EB);

    r = int21(0x48, 0x10);
    EXPECT_EQ(r.cf, 0);
    EXPECT_EQ(r.ax, 0x1814);
    expect_mcb(0x1814, 'M', 0x0813, 0x0010);
    EXPECT_EQ(bytes_at(mcb(0x1814) + 8, 8), std::string("ZQKMCGA") + '\0');
    expect_mcb(0x1825, 'Z', 0x0000, 0x87DA);
    check_chain(0x0813, 0x9FFF);
}

TEST_F(ArenaTest, ExactFitKeepsTheMcbName) {
    start();
    int21(0x4A, 0x1000, 0x0813);
    std::memcpy(&cpu_memory[mcb(0x1814) + 8], "OLDNAME!", 8);
    Result r = int21(0x48, 0x87EB);
    EXPECT_EQ(r.cf, 0);
    EXPECT_EQ(r.ax, 0x1814);
    EXPECT_EQ(bytes_at(mcb(0x1814) + 8, 8), "OLDNAME!");
    expect_mcb(0x1814, 'Z', 0x0813, 0x87EB);
}

TEST_F(ArenaTest, AllocationFailureReportsTheLargestBlock) {
    start();
    int21(0x4A, 0x1000, 0x0813);
    Result r = int21(0x48, 0x87EC);
    EXPECT_EQ(r.cf, 1);
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, 0x87EB);
    check_chain(0x0813, 0x9FFF);
}

TEST_F(ArenaTest, FreeAlwaysSucceedsAndMergesAtTheNextAllocation) {
    start();
    int21(0x4A, 0x1000, 0x0813);
    uint16_t a = int21(0x48, 0x100).ax;
    uint16_t b = int21(0x48, 0x100).ax;
    Result r = int21(0x49, 0, 0x1234);  // starts no block
    EXPECT_EQ(r.cf, 0);
    EXPECT_EQ(r.ax, 0x4955);
    int32_t count = dos_mem_block_count;
    r = int21(0x49, 0, a);
    EXPECT_EQ(r.cf, 0);
    expect_mcb(a, 'M', 0, 0x100);
    EXPECT_EQ(dos_mem_block_count, count);  // not merged yet
    r = int21(0x49, 0, b);
    // The next allocation merges a, b and the rest into one free block.
    r = int21(0x48, 0x300);
    EXPECT_EQ(r.ax, a);
    EXPECT_EQ(dos_mem_block_count, 3);
    check_chain(0x0813, 0x9FFF);
}

TEST_F(ArenaTest, ResizeCases) {
    start();
    int21(0x4A, 0x1000, 0x0813);
    uint16_t a = int21(0x48, 0x100).ax;       // 1814
    uint16_t b = int21(0x48, 0x100).ax;       // 1915
    uint16_t c = int21(0x48, 0x100).ax;       // 1A16
    int21(0x49, 0, b);

    // Growing into a free neighbour that is too small fails, but the block
    // has taken the neighbour in and BX is its new size.
    Result r = int21(0x4A, 0x300, a);
    EXPECT_EQ(r.cf, 1);
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, 0x201);
    expect_mcb(a, 'M', 0x0813, 0x201);
    EXPECT_EQ(c, a + 0x202);
    check_chain(0x0813, 0x9FFF);

    // Growing before a used block fails with its own size.
    r = int21(0x4A, 0x202, a);
    EXPECT_EQ(r.cf, 1);
    EXPECT_EQ(r.bx, 0x201);

    // A block that does not exist: maximum 0.
    r = int21(0x4A, 0x10, 0x1234);
    EXPECT_EQ(r.cf, 1);
    EXPECT_EQ(r.bx, 0);

    // Growing into the free end of the arena splits off the rest.
    r = int21(0x4A, 0x180, c);
    EXPECT_EQ(r.cf, 0);
    EXPECT_EQ(r.ax, c);
    expect_mcb(c, 'M', 0x0813, 0x180);
    check_chain(0x0813, 0x9FFF);

    // Resizing a freed block takes it again for the current PSP.
    int21(0x49, 0, a);
    dos_current_psp = 0x2000;
    r = int21(0x4A, 0x201, a);
    EXPECT_EQ(r.cf, 0);
    expect_mcb(a, 'M', 0x2000, 0x201);

    // Shrinking a used block hands it to the current PSP as well.
    r = int21(0x4A, 0x100, 0x0813);
    EXPECT_EQ(r.cf, 0);
    expect_mcb(0x0813, 'M', 0x2000, 0x100);
    check_chain(0x0813, 0x9FFF);
}

TEST_F(ArenaTest, NoSplitPastTheTablesRoom) {
    dos_current_psp = 0x0813;
    dos_mem_init(0x0812, 0x9FFF);
    for (int i = 0; i < DOS_MEM_MAX_BLOCKS - 1; ++i) ASSERT_EQ(int21(0x48, 1).cf, 0) << i;
    ASSERT_EQ(dos_mem_block_count, DOS_MEM_MAX_BLOCKS);
    uint16_t rest = dos_mem_blocks[DOS_MEM_MAX_BLOCKS - 1].paragraphs;

    // Another split would need a 257th entry.
    Result r = int21(0x48, 1);
    EXPECT_EQ(r.cf, 1);
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, rest);

    // Shrinking before a used block would too; it fails with its own size.
    uint16_t first = dos_mem_blocks[0].first_paragraph;
    r = int21(0x4A, 0, first);
    EXPECT_EQ(r.cf, 1);
    EXPECT_EQ(r.bx, 1);

    // Shrinking before the free block moves that block's start instead.
    uint16_t last_used = dos_mem_blocks[DOS_MEM_MAX_BLOCKS - 2].first_paragraph;
    r = int21(0x4A, 0, last_used);
    EXPECT_EQ(r.cf, 0);
    EXPECT_EQ(dos_mem_block_count, DOS_MEM_MAX_BLOCKS);
    EXPECT_EQ(dos_mem_blocks[DOS_MEM_MAX_BLOCKS - 1].paragraphs, rest + 1);

    // An exact fit needs no new entry.
    r = int21(0x48, uint16_t(rest + 1));
    EXPECT_EQ(r.cf, 0);
    check_chain(0x0813, 0x9FFF);
}

TEST_F(ArenaTest, RandomSequencesKeepTableAndChainInAgreement) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SetUp();
        uint16_t top = seed % 2 ? 0x9FFF : 0x9C00;
        start(top);
        int21(0x4A, 0x0800, 0x0813);
        std::mt19937 rng(seed);
        std::vector<uint16_t> owned;
        int successes = 0;
        for (int step = 0; step < 2000; ++step) {
            uint32_t op = rng() % 3;
            uint16_t size = uint16_t(rng() % 4 == 0 ? rng() % 0x3000 : rng() % 0x200);
            if (op == 0) {
                Result r = int21(0x48, size);
                if (!r.cf) {
                    ++successes;
                    owned.push_back(r.ax);
                    int32_t i = 0;
                    while (dos_mem_blocks[i].first_paragraph != r.ax) ++i;
                    ASSERT_EQ(dos_mem_blocks[i].paragraphs, size);
                    ASSERT_TRUE(dos_mem_blocks[i].used);
                } else {
                    ASSERT_EQ(r.ax, 8);
                    uint16_t largest = 0;
                    bool any_free = false;
                    for (int32_t i = 0; i < dos_mem_block_count; ++i)
                        if (!dos_mem_blocks[i].used) {
                            any_free = true;
                            largest = std::max(largest, dos_mem_blocks[i].paragraphs);
                        }
                    ASSERT_EQ(r.bx, largest);
                    ASSERT_TRUE(r.bx < size || !any_free || dos_mem_block_count == DOS_MEM_MAX_BLOCKS);
                }
            } else if (op == 1 && !owned.empty()) {
                size_t k = rng() % owned.size();
                int21(0x49, 0, owned[k]);
                owned.erase(owned.begin() + long(k));
            } else if (!owned.empty()) {
                uint16_t seg = owned[rng() % owned.size()];
                Result r = int21(0x4A, size, seg);
                if (r.cf) {
                    ASSERT_TRUE(r.bx < size || dos_mem_block_count == DOS_MEM_MAX_BLOCKS);
                }
            }
            ASSERT_NO_FATAL_FAILURE(check_chain(0x0813, top)) << "seed " << seed << " step " << step;
        }
        EXPECT_GT(successes, 100) << seed;
    }
}

TEST_F(ArenaTest, RereadChainRebuildsTheTableFromMemory) {
    start();
    int21(0x4A, 0x1000, 0x0813);
    int21(0x48, 0x20);
    int21(0x48, 0x30);
    std::vector<DosMemBlock> before(dos_mem_blocks, dos_mem_blocks + dos_mem_block_count);
    dos_mem_init(0x0812, 0x9FFF);  // forgets the table, rewrites the first MCB
    put_word(mcb(0x0813) + 1, 0x0813);
    put_word(mcb(0x0813) + 3, 0x1000);
    cpu_memory[mcb(0x0813)] = 'M';
    dos_mem_reread_chain(0x0800, 0xA000);
    ASSERT_EQ(dos_mem_block_count, int32_t(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(dos_mem_blocks[i].first_paragraph, before[i].first_paragraph);
        EXPECT_EQ(dos_mem_blocks[i].paragraphs, before[i].paragraphs);
        EXPECT_EQ(dos_mem_blocks[i].used, before[i].used);
    }
}

TEST_F(ArenaTest, FreeOwnerFreesOnlyThatOwnersBlocks) {
    start();
    int21(0x4A, 0x1000, 0x0813);
    dos_current_psp = 0x3000;
    uint16_t a = int21(0x48, 0x20).ax;
    dos_current_psp = 0x0813;
    int21(0x48, 0x20);
    dos_mem_free_owner(0x3000);
    expect_mcb(a, 'M', 0, 0x20);
    expect_mcb(0x0813, 'M', 0x0813, 0x1000);
    check_chain(0x0813, 0x9FFF);
}

#ifndef _WIN32
TEST_F(ArenaTest, DebugSwitchLogsMemoryCalls) {
    start();
    setenv("DOS_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    int21(0x48, 0x10);
    int21(0x49, 0, 0x0813);
    std::string log = testing::internal::GetCapturedStderr();
    unsetenv("DOS_DEBUG");
    EXPECT_EQ(log,
              "dos: int 21h AX=4855 BX=0010 ES=0000 (memory)\n"
              "dos: alloc 0010 paragraphs -> 0000\n"
              "dos: int 21h AX=4955 BX=0000 ES=0813 (memory)\n");
}
#endif

TEST_F(ArenaTest, VisitCoversPspTableCountAndName) {
    static std::vector<uint64_t> sizes;
    sizes.clear();
    uint64_t cursor = 0;
    dos_mem_visit([](void*, uint64_t size, uint64_t* c) { sizes.push_back(size); *c += size; }, &cursor);
    EXPECT_EQ(sizes, (std::vector<uint64_t>{2, sizeof(DosMemBlock) * 256, 4, 8}));
    EXPECT_EQ(cursor, 14 + sizeof(DosMemBlock) * 256);
}

}  // namespace
