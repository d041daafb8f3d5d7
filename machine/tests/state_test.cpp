// Machine state: the FLAGS word, the program range, the memory rules and the
// state visits behind snapshots.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

using FlagsTest = MachineTest;

TEST_F(FlagsTest, BuildAndTakeBack) {
    cpu_flags_set(0xFFFF);
    const RegisterBlock& r = cpu_regs;
    for (uint8_t f : {r.CF, r.PF, r.AF, r.ZF, r.SF, r.IF, r.DF, r.OF}) EXPECT_EQ(f, 1);
    EXPECT_EQ(r.other_flags, 0x7000);
    EXPECT_EQ(cpu_flags_word(), 0x7ED7);

    cpu_flags_set(0x0000);
    EXPECT_EQ(cpu_flags_word(), 0x0002);

    struct Case { uint16_t in, out; } cases[] = {
        {0x0001, 0x0003}, {0x0004, 0x0006}, {0x0010, 0x0012}, {0x0040, 0x0042}, {0x0080, 0x0082},
        {0x0200, 0x0202}, {0x0400, 0x0402}, {0x0800, 0x0802}, {0x8128, 0x0002}, {0x3000, 0x3002},
    };
    for (const Case& c : cases) {
        cpu_flags_set(c.in);
        EXPECT_EQ(cpu_flags_word(), c.out) << std::hex << c.in;
    }
}

// Every FLAGS word: each flag byte takes its own bit, the rest of the block
// stays, and the word built back keeps exactly the bits the 8086 keeps.
TEST_F(FlagsTest, EveryWordTakenBackAndBuiltAgain) {
    struct Bit { uint8_t RegisterBlock::*flag; int bit; } bits[] = {
        {&RegisterBlock::CF, 0}, {&RegisterBlock::PF, 2}, {&RegisterBlock::AF, 4},  {&RegisterBlock::ZF, 6},
        {&RegisterBlock::SF, 7}, {&RegisterBlock::IF, 9}, {&RegisterBlock::DF, 10}, {&RegisterBlock::OF, 11},
    };
    cpu_regs.AX = 0x1234;
    cpu_regs.CS = 0x5678;
    int wrong = 0;
    for (uint32_t word = 0; word <= 0xFFFF && wrong < 5; ++word) {
        cpu_flags_set(uint16_t(word));
        for (const Bit& b : bits)
            if (cpu_regs.*b.flag != ((word >> b.bit) & 1)) {
                ADD_FAILURE() << std::hex << "word " << word << ", bit " << b.bit;
                ++wrong;
            }
        if (cpu_regs.other_flags != (word & 0x7000) || cpu_regs.AX != 0x1234 || cpu_regs.CS != 0x5678) {
            ADD_FAILURE() << std::hex << "word " << word << " reached past the flags";
            ++wrong;
        }
        uint16_t built = cpu_flags_word();
        if (built != ((word & 0x7ED5) | 0x0002)) {  // no TF here: bit 8 is never kept
            ADD_FAILURE() << std::hex << "word " << word << " built back as " << built;
            ++wrong;
        }
    }
}

using ProgramRangeTest = MachineTest;

TEST_F(ProgramRangeTest, VectorSegmentAgainstTheRange) {
    cpu_set_program_range(0x0823, 0x2000);
    set_vector(0x08, 0x0823, 0);
    set_vector(0x09, 0x2000, 0);
    set_vector(0x1C, 0x1FFF, 0);
    set_vector(0xFF, 0x0822, 0);
    EXPECT_TRUE(cpu_vector_in_program(0x08));
    EXPECT_FALSE(cpu_vector_in_program(0x09));
    EXPECT_TRUE(cpu_vector_in_program(0x1C));
    EXPECT_FALSE(cpu_vector_in_program(0xFF));
}

// Records what the planar model and the watch see.
struct Seen { uint16_t seg, off; int value; };
std::vector<Seen> g_planar;
std::vector<Seen> g_watch;
uint32_t g_wait_answer;

uint8_t planar_read(uint16_t seg, uint16_t off) {
    g_planar.push_back({seg, off, -1});
    return uint8_t(off);
}
void planar_write(uint16_t seg, uint16_t off, uint8_t v) { g_planar.push_back({seg, off, v}); }
void watch(uint32_t linear, uint16_t v) { g_watch.push_back({uint16_t(linear >> 16), uint16_t(linear), v}); }
uint32_t wait_hook() { return g_wait_answer; }

class MemoryRulesTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_planar.clear();
        g_watch.clear();
        cpu_planar_read_hook = planar_read;
        cpu_planar_write_hook = planar_write;
        cpu_write_watch_hook = watch;
    }
};

TEST_F(MemoryRulesTest, FlatMemoryHasNoWrapAtOneMegabyte) {
    cpu_write_byte(0xFFFF, 0x0010, 0xAB);
    EXPECT_EQ(cpu_memory[0x100000], 0xAB);
    EXPECT_EQ(cpu_memory[0], 0);
    cpu_write_word(0xFFFF, 0xFFFF, 0x1234);  // the highest byte there is
    EXPECT_EQ(cpu_memory[0x10FFEF], 0x34);
    EXPECT_EQ(cpu_memory[0x10FFF0], 0x12);
    cpu_memory[0x1FFFF] = 0x11;
    cpu_memory[0x20000] = 0x22;
    EXPECT_EQ(cpu_read_word(0x1000, 0xFFFF), 0x2211);
}

namespace {
std::vector<uint32_t> g_logged;
}

// The host's peeks read what the program's reads read, and the read log
// sees only the program's reads, before and after a peek alike.
TEST_F(MemoryRulesTest, PeeksAreNotLoggedAndReadTheSameBytes) {
    g_logged.clear();
    cpu_memory[0x12345] = 0x5A;
    cpu_memory[0x12346] = 0xA5;
    cpu_set_read_log([](uint32_t linear, uint8_t) { g_logged.push_back(linear); });
    EXPECT_EQ(cpu_peek_byte(0x1234, 5), 0x5A);
    EXPECT_EQ(cpu_peek_word(0x1234, 5), 0xA55A);
    EXPECT_TRUE(g_logged.empty());
    EXPECT_EQ(cpu_read_byte(0x1234, 6), 0xA5);
    EXPECT_EQ(cpu_peek_word(0x1000, 0x2345), 0xA55A);
    EXPECT_EQ(cpu_read_word(0x1234, 5), 0xA55A);
    cpu_set_read_log(nullptr);
    EXPECT_EQ(g_logged, (std::vector<uint32_t>{0x12346, 0x12345}));
}

TEST_F(MemoryRulesTest, CgaWaitPerByteOnlyForTheSegmentValue) {
    cpu_cga_wait = 60;
    cpu_wait_state_hook = wait_hook;
    g_wait_answer = 60;
    cpu_memory[0xB8000] = 7;
    EXPECT_EQ(cpu_read_byte(0xB800, 0), 7);
    EXPECT_EQ(cpu_cycles, 60u);
    cpu_read_word(0xB800, 0);
    EXPECT_EQ(cpu_cycles, 180u);
    EXPECT_EQ(cpu_video_wait_cycles, 180u);
    EXPECT_EQ(cpu_read_byte(0xB000, 0x8000), 7);  // same linear address, not the segment
    EXPECT_EQ(cpu_cycles, 180u);
    cpu_wait_state_hook = nullptr;
    cpu_write_byte(0xBFFF, 0, 1);
    EXPECT_EQ(cpu_cycles, 240u);
    cpu_cga_wait = 0;
    cpu_read_byte(0xB800, 0);
    EXPECT_EQ(cpu_cycles, 240u);
}

TEST_F(MemoryRulesTest, PlanarSegmentsGoToTheModelAndWrapInside) {
    cpu_planar_on = 1;
    cpu_write_word(0xA000, 0xFFFF, 0x0201);
    ASSERT_EQ(g_planar.size(), 2u);
    EXPECT_EQ(g_planar[0].off, 0xFFFF);
    EXPECT_EQ(g_planar[0].value, 0x01);
    EXPECT_EQ(g_planar[1].off, 0x0000);
    EXPECT_EQ(g_planar[1].value, 0x02);
    EXPECT_EQ(cpu_read_word(0xA800, 0x1000), 0x0100);  // offset bytes 00h, 01h from the fake
    cpu_memory[0x9FFFF] = 5;
    EXPECT_EQ(cpu_read_byte(0x9000, 0xFFFF), 5);  // next to A0000h but ordinary memory
    EXPECT_EQ(g_planar.size(), 4u);
    EXPECT_TRUE(g_watch.empty());
    cpu_planar_on = 0;
    cpu_write_byte(0xA000, 0, 9);
    EXPECT_EQ(cpu_memory[0xA0000], 9);
    EXPECT_EQ(g_planar.size(), 4u);
}

TEST_F(MemoryRulesTest, TandyWindowIsMappedOnTheLinearAddress) {
    cpu_set_tandy_page_base(0x8C000);
    cpu_tandy_page_mask = 0x3FFF;
    cpu_write_byte(0xB800, 0x4001, 0x5A);
    EXPECT_EQ(cpu_memory[0x8C001], 0x5A);
    EXPECT_EQ(cpu_read_byte(0xB800, 0x0001), 0x5A);
    EXPECT_EQ(cpu_read_byte(0xB000, 0x8001), 0x5A);
    EXPECT_EQ(cpu_memory[0xB8001], 0);
    cpu_write_word(0xB800, 0x3FFF, 0xBBAA);  // each byte mapped on its own
    EXPECT_EQ(cpu_memory[0x8FFFF], 0xAA);
    EXPECT_EQ(cpu_memory[0x8C000], 0xBB);
}

// A word at offset FFFFh of ordinary memory: without a Tandy mapping its
// second byte is the next linear byte; under one it wraps to offset 0 of the
// segment, whether the mapping was set, reset or came with a snapshot.
TEST_F(MemoryRulesTest, WordAtTheSegmentEndWrapsOnlyUnderATandyMapping) {
    auto word_lands = [](uint16_t v) {
        std::memset(cpu_memory + 0x1FFF0, 0, 0x20);
        cpu_memory[0x10000] = 0;
        cpu_write_word(0x1000, 0xFFFF, v);
        EXPECT_EQ(cpu_read_word(0x1000, 0xFFFF), v);
        EXPECT_EQ(cpu_memory[0x1FFFF], uint8_t(v));
        return cpu_memory[0x20000] == uint8_t(v >> 8) ? 0x20000u : cpu_memory[0x10000] == uint8_t(v >> 8) ? 0x10000u : 0u;
    };
    EXPECT_EQ(word_lands(0x1122), 0x20000u) << "no mapping";
    cpu_set_tandy_page_base(0x8C000);
    EXPECT_EQ(word_lands(0x3344), 0x10000u) << "mapping on";

    uint64_t size = 0;
    cpu_visit_machine(cpu_snapshot_count, &size);
    std::vector<uint8_t> buffer(size);
    uint64_t cursor = reinterpret_cast<uint64_t>(buffer.data());
    cpu_visit_machine(cpu_snapshot_save, &cursor);
    cpu_set_tandy_page_base(0);
    EXPECT_EQ(word_lands(0x5566), 0x20000u) << "mapping off again";
    cursor = reinterpret_cast<uint64_t>(buffer.data());
    cpu_visit_machine(cpu_snapshot_load, &cursor);
    EXPECT_EQ(word_lands(0x7788), 0x10000u) << "the snapshot's mapping";
    cpu_reset_machine();
    EXPECT_EQ(word_lands(0x99AA), 0x20000u) << "after a reset";
}

// Under a Tandy mapping every other word of ordinary memory is still its
// two flat bytes, up to the last segment below the picture's, and a watched
// word is still seen written.
TEST_F(MemoryRulesTest, OrdinaryWordsUnderATandyMappingAreFlatAndWatched) {
    cpu_set_tandy_page_base(0x8C000);
    cpu_tandy_page_mask = 0x3FFF;
    struct Case {
        uint16_t seg, off;
        uint32_t lands;
    } cases[] = {{0x1000, 0xFFFE, 0x1FFFE}, {0x9FFF, 0xFFFE, 0xAFFEE}, {0x0000, 0x0000, 0x00000}};
    uint16_t v = 0x1111;
    for (const Case& c : cases) {
        v = uint16_t(v + 0x0101);
        cpu_write_word(c.seg, c.off, v);
        EXPECT_EQ(cpu_memory[c.lands], uint8_t(v)) << std::hex << c.seg << ":" << c.off;
        EXPECT_EQ(cpu_memory[c.lands + 1], uint8_t(v >> 8)) << std::hex << c.seg << ":" << c.off;
        EXPECT_EQ(cpu_read_word(c.seg, c.off), v) << std::hex << c.seg << ":" << c.off;
    }
    cpu_set_write_watch(0x20001);
    cpu_write_word(0x2000, 0x0000, 0xCDAB);
    ASSERT_EQ(g_watch.size(), 1u);
    EXPECT_EQ(g_watch[0].value, 0xCDAB);
    EXPECT_EQ(cpu_read_word(0x2000, 0x0000), 0xCDAB);
}

TEST_F(MemoryRulesTest, WriteWatchOncePerWordWithTheFirstAddress) {
    cpu_set_write_watch(0x12345);
    cpu_write_word(0x1234, 0x0004, 0xBEEF);  // high byte lands on the watch
    ASSERT_EQ(g_watch.size(), 1u);
    EXPECT_EQ((uint32_t(g_watch[0].seg) << 16) | g_watch[0].off, 0x12344u);
    EXPECT_EQ(g_watch[0].value, 0xBEEF);
    cpu_write_byte(0x1234, 0x0005, 0x77);
    EXPECT_EQ(g_watch.size(), 2u);
    cpu_write_byte(0x1234, 0x0006, 0x77);
    EXPECT_EQ(g_watch.size(), 2u);
}

// With planar access off, the MCGA picture's segments are flat memory up to
// the last segment whose every offset stays below the Tandy window; the
// window, the word at offset FFFFh and the watch still take their rules.
TEST_F(MemoryRulesTest, PictureSegmentsAreFlatBelowTheTandyWindow) {
    cpu_set_tandy_page_base(0x8C000);
    cpu_tandy_page_mask = 0x3FFF;
    struct Case {
        uint16_t seg, off;
        uint32_t lands;
    } cases[] = {
        {0xA000, 0x0000, 0xA0000}, {0xA7FF, 0xFFFF, 0xB7FEF}, {0xA800, 0xFFFF, 0xB7FFF},
        {0xA801, 0xFFF0, 0x8C000},  // B8000h: in the Tandy window
        {0xAFFF, 0xFFFF, 0x8FFEF},
    };
    uint8_t v = 0x40;
    for (const Case& c : cases) {
        cpu_write_byte(c.seg, c.off, ++v);
        EXPECT_EQ(cpu_memory[c.lands], v) << std::hex << c.seg << ":" << c.off;
        EXPECT_EQ(cpu_read_byte(c.seg, c.off), v) << std::hex << c.seg << ":" << c.off;
    }
    cpu_write_word(0xA000, 0xFFFF, 0x2211);  // under the mapping the second byte wraps inside the segment
    EXPECT_EQ(cpu_memory[0xAFFFF], 0x11);
    EXPECT_EQ(cpu_memory[0xA0000], 0x22);
    EXPECT_EQ(cpu_read_word(0xA000, 0xFFFF), 0x2211);
    cpu_write_word(0xA123, 0x0010, 0x4433);
    EXPECT_EQ(cpu_read_word(0xA000, 0x1240), 0x4433);
    EXPECT_TRUE(g_planar.empty());

    cpu_set_write_watch(0xA0011);
    cpu_write_word(0xA000, 0x0010, 0x6655);
    cpu_write_byte(0xA001, 0x0001, 0x77);
    ASSERT_EQ(g_watch.size(), 2u);
    EXPECT_EQ(g_watch[0].value, 0x6655);
    EXPECT_EQ(g_watch[1].value, 0x77);
    EXPECT_EQ(cpu_memory[0xA0011], 0x77);

    cpu_planar_on = 1;
    cpu_write_byte(0xA7FF, 0x0000, 1);
    EXPECT_EQ(cpu_read_byte(0xA000, 0x0005), 0x05);  // the fake's answer: the offset's low byte
    EXPECT_EQ(g_planar.size(), 2u);
}

// A word at offset FFFFh of ordinary memory, in each program's state, with
// the offset known at compile time and not: its first byte is seg:FFFFh and
// its second the next linear byte, or offset 0 of the segment under a Tandy
// mapping, as two byte accesses put them; the word below it is flat.
TEST_F(MemoryRulesTest, WordAtOffsetFfffInEveryState) {
    enum State { PLAIN, PLANAR, CGA_WAIT, TANDY, WATCH };
    volatile uint16_t end = 0xFFFF;
    for (State state : {PLAIN, PLANAR, CGA_WAIT, TANDY, WATCH}) {
        cpu_reset_machine();
        if (state == PLANAR) cpu_planar_on = 1;
        if (state == CGA_WAIT) cpu_cga_wait = 60;
        if (state == TANDY) cpu_set_tandy_page_base(0x8C000);
        if (state == WATCH) cpu_set_write_watch(0x00001);
        for (uint16_t seg : {uint16_t(0x1000), uint16_t(0x9FFF)}) {
            const uint32_t lo = cpu_linear(seg, 0xFFFF), hi = state == TANDY ? cpu_linear(seg, 0) : lo + 1;
            for (bool constant : {true, false}) {
                std::memset(cpu_memory + cpu_linear(seg, 0), 0, 0x10010);
                const uint16_t v = constant ? 0xA55A : 0x3CC3;
                if (constant) cpu_write_word(seg, 0xFFFF, v);
                else cpu_write_word(seg, end, v);
                const std::string at = std::to_string(state) + (constant ? " constant " : " variable ") + std::to_string(seg);
                EXPECT_EQ(cpu_memory[lo], uint8_t(v)) << at;
                EXPECT_EQ(cpu_memory[hi], uint8_t(v >> 8)) << at;
                EXPECT_EQ(constant ? cpu_read_word(seg, 0xFFFF) : cpu_read_word(seg, end), v) << at;
                cpu_write_word(seg, 0xFFFE, 0x1234);
                EXPECT_EQ(cpu_memory[lo - 1], 0x34) << at;
                EXPECT_EQ(cpu_memory[lo], 0x12) << at;
            }
        }
        EXPECT_EQ(cpu_cycles, 0u) << state;
        EXPECT_TRUE(g_planar.empty()) << state;
        EXPECT_TRUE(g_watch.empty()) << state;
    }
}

// Writes into and around the Tandy window land, and cost, exactly as the
// rules' full chain puts them: a watch set far from them forces every
// write down the chain, so both runs must leave the same memory and cycles.
// The cases take each byte of a word on its own: the page mask's wrap, the
// window's first and last byte reached from several segments, a second
// byte that leaves the window, enters it or wraps inside its segment.
TEST_F(MemoryRulesTest, WindowWritesAsTheFullChainPutsThem) {
    struct Addr { uint16_t seg, off; } addrs[] = {
        {0xB800, 0x0000}, {0xB800, 0x3FFF}, {0xB800, 0x7FFE}, {0xB800, 0x7FFF}, {0xB7FF, 0x000F}, {0xB000, 0x8000},
        {0xB000, 0xFFFF}, {0xBFFF, 0x000F}, {0xB800, 0xFFFF}, {0xA801, 0xFFF0}, {0xAFFF, 0xFFFF}, {0xC000, 0x0000},
    };
    enum State { SMALL_PAGE, LARGE_PAGE, PLANAR, CGA_WAIT };
    std::vector<uint8_t> fast(MEMORY_SIZE);
    for (State state : {SMALL_PAGE, LARGE_PAGE, PLANAR, CGA_WAIT})
        for (const Addr& a : addrs)
            for (bool word : {false, true}) {
                uint64_t cycles[2];
                size_t planar[2];
                for (bool chain : {false, true}) {
                    cpu_reset_machine();
                    g_planar.clear();
                    cpu_set_tandy_page_base(state == LARGE_PAGE ? 0x80000 : 0x8C000);
                    cpu_tandy_page_mask = state == LARGE_PAGE ? 0x7FFF : 0x3FFF;
                    if (state == PLANAR) cpu_planar_on = 1;
                    if (state == CGA_WAIT) cpu_cga_wait = 60;
                    if (chain) cpu_set_write_watch(0x00003);
                    if (word) cpu_write_word(a.seg, a.off, 0xC3A5);
                    else cpu_write_byte(a.seg, a.off, 0x5A);
                    cycles[chain] = cpu_cycles;
                    planar[chain] = g_planar.size();
                    if (!chain) std::memcpy(fast.data(), cpu_memory, MEMORY_SIZE);
                }
                const std::string at = std::to_string(state) + (word ? " word " : " byte ") + std::to_string(a.seg) +
                                       ":" + std::to_string(a.off);
                EXPECT_EQ(std::memcmp(fast.data(), cpu_memory, MEMORY_SIZE), 0) << at;
                EXPECT_EQ(cycles[0], cycles[1]) << at;
                EXPECT_EQ(planar[0], planar[1]) << at;
                EXPECT_TRUE(g_watch.empty()) << at;
            }
    // The CGA wait still counts on the window's segments under a mapping.
    cpu_reset_machine();
    cpu_set_tandy_page_base(0x8C000);
    cpu_cga_wait = 60;
    cpu_write_word(0xB800, 0x0010, 0x0102);
    EXPECT_EQ(cpu_cycles, 120u);
    EXPECT_EQ(cpu_memory[0x8C010], 0x02);
}

// The accessors' mapped form (the Tandy program's routines') against the
// machine's: in every state, with and without a mapping, through every kind
// of segment, in and around the Tandy window, at offset FFFFh and below it,
// with the offset known at compile time and not, both give the same words
// and leave the same memory, cycles, planar model calls and watch reports.
TEST_F(MemoryRulesTest, MappedFormAsTheMachinesAccessors) {
    enum State { PLAIN, PLANAR, CGA_WAIT, TANDY, TANDY_LARGE, TANDY_PLANAR, TANDY_CGA_WAIT, TANDY_WATCHED, WATCH };
    struct Addr { uint16_t seg, off; } addrs[] = {
        {0x1000, 0x1234}, {0x1000, 0xFFFE}, {0x1000, 0xFFFF}, {0x9FFF, 0xFFFF}, {0xA000, 0x0010},
        {0xA000, 0xFFFF}, {0xA801, 0xFFF0}, {0xAFFF, 0xFFFF}, {0xB000, 0x8000}, {0xB7FF, 0x000F},
        {0xB800, 0x0000}, {0xB800, 0x3FFF}, {0xB800, 0x7FFE}, {0xB800, 0x7FFF}, {0xB800, 0xFFFF},
        {0xBFFF, 0x000F}, {0xC000, 0x0000},
    };
    volatile uint16_t variable_off = 0;
    struct Run {
        std::vector<uint8_t> memory;
        uint64_t cycles;
        size_t planar, watch;
        uint16_t read[2];
    };
    for (State state : {PLAIN, PLANAR, CGA_WAIT, TANDY, TANDY_LARGE, TANDY_PLANAR, TANDY_CGA_WAIT, TANDY_WATCHED, WATCH})
        for (const Addr& a : addrs)
            for (bool constant : {true, false}) {
                Run runs[2];
                for (bool mapped : {false, true}) {
                    SetUp();  // a reset machine, the hooks set again
                    const bool tandy = state >= TANDY && state <= TANDY_WATCHED;
                    if (tandy) cpu_set_tandy_page_base(state == TANDY_LARGE ? 0x80000 : 0x8C000);
                    if (tandy) cpu_tandy_page_mask = state == TANDY_LARGE ? 0x7FFF : 0x3FFF;
                    if (state == PLANAR || state == TANDY_PLANAR) cpu_planar_on = 1;
                    if (state == CGA_WAIT || state == TANDY_CGA_WAIT) cpu_cga_wait = 60;
                    // The watch on the word's second byte, wherever the rules put it.
                    if (state == TANDY_WATCHED || state == WATCH) cpu_set_write_watch(cpu_linear(a.seg, a.off) + 1);
                    for (uint32_t i = 0; i < 0x100; i++) {
                        cpu_memory[cpu_linear(a.seg, uint16_t(a.off + i - 0x80)) & 0xFFFFF] = uint8_t(i * 7);
                        cpu_memory[cpu_linear(a.seg, uint16_t(i))] = uint8_t(i * 13);
                    }
                    for (uint32_t i = 0; i < 0x8000; i++) cpu_memory[0x80000 + i] = uint8_t(i * 5);
                    variable_off = a.off;
                    const uint16_t off = constant ? a.off : variable_off;
                    const uint16_t next = uint16_t(off + 2);
                    Run& r = runs[mapped];
                    r.read[0] = mapped ? cpu_read_word_mapped(a.seg, off) : cpu_read_word(a.seg, off);
                    if (mapped) cpu_write_word_mapped(a.seg, off, 0xC3A5);
                    else cpu_write_word(a.seg, off, 0xC3A5);
                    if (mapped) cpu_write_byte_mapped(a.seg, next, 0x5A);
                    else cpu_write_byte(a.seg, next, 0x5A);
                    r.read[1] = mapped ? cpu_read_word_mapped(a.seg, off) : cpu_read_word(a.seg, off);
                    r.memory.assign(cpu_memory, cpu_memory + MEMORY_SIZE);
                    r.cycles = cpu_cycles;
                    r.planar = g_planar.size();
                    r.watch = g_watch.size();
                }
                const std::string at = std::to_string(state) + (constant ? " constant " : " variable ") +
                                       std::to_string(a.seg) + ":" + std::to_string(a.off);
                EXPECT_TRUE(runs[0].memory == runs[1].memory) << at;
                EXPECT_EQ(runs[0].read[0], runs[1].read[0]) << at;
                EXPECT_EQ(runs[0].read[1], runs[1].read[1]) << at;
                EXPECT_EQ(runs[0].cycles, runs[1].cycles) << at;
                EXPECT_EQ(runs[0].planar, runs[1].planar) << at;
                EXPECT_EQ(runs[0].watch, runs[1].watch) << at;
            }
}

// A watch on a page byte sees a window write to it, once per word and with
// the word's first mapped address, whichever of its bytes lands there.
TEST_F(MemoryRulesTest, WatchedWindowWriteSeenOnce) {
    cpu_set_tandy_page_base(0x8C000);
    cpu_tandy_page_mask = 0x3FFF;
    cpu_set_write_watch(0x8C000);
    cpu_write_word(0xB800, 0x3FFF, 0xBBAA);  // second byte wraps onto the watch
    ASSERT_EQ(g_watch.size(), 1u);
    EXPECT_EQ((uint32_t(g_watch[0].seg) << 16) | g_watch[0].off, 0x8FFFFu);
    EXPECT_EQ(g_watch[0].value, 0xBBAA);
    cpu_write_byte(0xB000, 0xC000, 0x77);  // B8000h through another segment
    ASSERT_EQ(g_watch.size(), 2u);
    EXPECT_EQ(g_watch[1].value, 0x77);
    EXPECT_EQ(cpu_memory[0x8C000], 0x77);
    EXPECT_EQ(cpu_memory[0x8FFFF], 0xAA);
    cpu_write_word(0xB800, 0x0002, 0x1111);
    EXPECT_EQ(g_watch.size(), 2u);
}

// While the idle probe is on, every write meets the rules, which keep each
// byte's first value: memory counts as unchanged when every byte written
// holds it again, however often it was written in between (calls reuse the
// stack), in every state where a write lands in memory.
TEST_F(MemoryRulesTest, IdleProbeKeepsTheFirstValueOfEveryByteWritten) {
    enum State { PLAIN, TANDY, WATCH };
    for (State state : {PLAIN, TANDY, WATCH}) {
        SetUp();
        if (state == TANDY) cpu_set_tandy_page_base(0x8C000), cpu_tandy_page_mask = 0x3FFF;
        if (state == WATCH) cpu_set_write_watch(0x20000);
        cpu_memory[cpu_linear(0x1000, 0x0010)] = 0x11;
        cpu_set_idle_probe(true);
        EXPECT_EQ(cpu_write_fast_limit, 0) << state;
        EXPECT_EQ(cpu_word_write_fast_limit, 0) << state;
        cpu_write_byte(0x1000, 0x0010, 0x22);
        cpu_write_word(0x1000, 0x000F, 0x3344);
        EXPECT_FALSE(cpu_idle_memory_unchanged()) << state;
        cpu_write_word(0x1000, 0x000F, 0x1100);
        EXPECT_TRUE(cpu_idle_memory_unchanged()) << state << ": both bytes back";
        cpu_write_word(0x1000, 0xFFFF, 0x0101);  // a word at the segment's end, wherever its second byte goes
        EXPECT_FALSE(cpu_idle_memory_unchanged()) << state;
        cpu_write_word(0x1000, 0xFFFF, 0x0000);
        EXPECT_TRUE(cpu_idle_memory_unchanged()) << state;
        cpu_write_byte(0xB800, 0x0005, 0x01);  // the window under a mapping, plain memory else
        cpu_write_byte(0xA000, 0x0005, 0x01);  // the MCGA picture
        EXPECT_FALSE(cpu_idle_memory_unchanged()) << state;
        cpu_write_byte(0xB800, 0x0005, 0x00);
        cpu_write_byte(0xA000, 0x0005, 0x00);
        EXPECT_TRUE(cpu_idle_memory_unchanged()) << state;
        EXPECT_EQ(cpu_idle_probe, 1) << state;
        cpu_set_idle_probe(false);
        EXPECT_EQ(cpu_write_fast_limit, state == WATCH ? 0 : CPU_VIDEO_SEGMENT) << state;
        // A new probe starts from memory as it is now.
        cpu_set_idle_probe(true);
        EXPECT_TRUE(cpu_idle_memory_unchanged()) << state;
        cpu_set_idle_probe(false);
    }
    // Runs stored at once under the probe keep their bytes' first values too.
    SetUp();
    cpu_set_idle_probe(true);
    EXPECT_TRUE(cpu_fill_run(0x1000, 0x0100, 0xAA, 0xBB, 16));
    EXPECT_EQ(cpu_memory[cpu_linear(0x1000, 0x0101)], 0xBB);
    EXPECT_FALSE(cpu_idle_memory_unchanged());
    EXPECT_TRUE(cpu_fill_run(0x1000, 0x0100, 0, 0, 16));
    EXPECT_TRUE(cpu_idle_memory_unchanged());
    EXPECT_FALSE(cpu_idle_journal_run(0x1000, 0xFFF0, 0x20)) << "a run that wraps";
    EXPECT_FALSE(cpu_idle_journal_run(0xB800, 0, 2)) << "the CGA and Tandy picture";
    EXPECT_TRUE(cpu_idle_journal_run(0xA000, 0, 2)) << "the MCGA picture";
    cpu_set_idle_probe(false);
    EXPECT_FALSE(cpu_idle_journal_run(0x1000, 0, 2)) << "no probe";
    // More bytes than the rules keep spoil the probe.
    SetUp();
    cpu_set_idle_probe(true);
    for (uint32_t i = 0; i < CPU_IDLE_JOURNAL_BYTES; i += 2) cpu_write_word(0x1000, uint16_t(i), 0);  // all kept
    EXPECT_EQ(cpu_idle_probe, 1);
    cpu_write_byte(0x2000, 0, 0);
    EXPECT_EQ(cpu_idle_probe, 0);
    EXPECT_EQ(cpu_write_fast_limit, CPU_VIDEO_SEGMENT) << "the rest of the pass on the fast ways";
}

// What else could tell one pass from the next spoils the probe, which is
// then off: ports, the CGA wait, the planar model, an interrupt delivered,
// a tick with something to do, a host service unless it is a pure reading,
// a call outside. Of those, what comes with time (an interrupt delivered,
// here at an STI's check outside any tick, and a tick with something to
// do) is counted as busy too, for a pass run with no probe on.
TEST_F(MemoryRulesTest, IdleProbeSpoiltByWhatAPassCannotRepeat) {
    struct Case {
        const char* what;
        void (*step)();
        bool spoils, busy = false;
    };
    const Case cases[] = {
        {"flat reads", [] { (void)cpu_read_word(0x1000, 0x0010); }, false},
        {"a port read", [] { (void)cpu_in_byte(0x201); }, true},
        {"a port write", [] { cpu_out_byte(0x3C8, 1); }, true},
        {"the CGA wait", [] { cpu_cga_wait = 60, (void)cpu_read_byte(0xB800, 0); }, true},
        {"a planar read", [] { cpu_planar_on = 1, (void)cpu_read_byte(0xA000, 0); }, true},
        {"an interrupt delivered", [] { cpu_regs.IF = 1, cpu_irq_mask = 0xFE, cpu_irq_request = 1, cpu_irq_check(); },
         true, true},
        {"a frame's tick", [] { cpu_next_frame_time = 0, cpu_countdown = 1, cpu_tick(); }, true, true},
        {"a tick with nothing to do", [] { cpu_tick(); }, false},
        {"a service with no answer on purity", [] { cpu_int(0x16); }, true},
        {"a pure service",
         [] {
             cpu_links.bios_service_pure = [](uint8_t n) { return n == 0x16; };
             cpu_int(0x16);
         },
         false},
        {"a service that is not",
         [] {
             cpu_links.bios_service_pure = [](uint8_t n) { return n == 0x16; };
             cpu_int(0x21);
         },
         true},
        {"a call outside the program",
         [] {
             cpu_outside_call_hook = [](uint16_t, uint16_t) {};
             cpu_far_call_unresolved(0x5000, 0x0010);
         },
         true},
    };
    for (const Case& c : cases) {
        SetUp();
        set_vector(0x08, 0x1000, 0x0000);  // IRQ0 into the program's range, served by nothing
        cpu_set_program_range(0x1000, 0x2000);
        cpu_outside_call_hook = nullptr;
        cpu_dispatch_hook = [](uint16_t, uint16_t) { fake_iret(); return true; };
        cpu_device_due = cpu_next_frame_time = ~uint64_t(0);
        cpu_tick();  // the tick's time base worked out before the probe
        cpu_set_idle_probe(true);
        const uint64_t busy = cpu_busy_ticks;
        c.step();
        EXPECT_EQ(cpu_idle_probe == 0, c.spoils) << c.what;
        EXPECT_EQ(cpu_busy_ticks != busy, c.busy) << c.what;
        cpu_set_idle_probe(false);
    }
}

using VisitTest = MachineTest;

TEST_F(VisitTest, CountSaveAndLoadReproduceEveryVisitedByte) {
    for (uint32_t i = 0; i < MEMORY_SIZE; i += 4099) cpu_memory[i] = uint8_t(i * 7 + 1);
    cpu_regs.AX = 0x1234;
    cpu_regs.IF = 1;
    cpu_ip = 0x55;
    cpu_cycles = 123456789;
    cpu_frame_count = 42;
    cpu_dac_palette[767] = 63;
    cpu_key_ring[5] = 0x1E;
    cpu_key_ring_write = 6;
    cpu_irq_mask = 0x12;
    cpu_driver_read_hook("LAS7.DRV", 0x3000, 0, 10, 0);
    cpu_exit_code = 9;

    uint64_t size = 0;
    cpu_visit_machine(cpu_snapshot_count, &size);
    std::vector<uint8_t> buffer(size);
    uint64_t cursor = reinterpret_cast<uint64_t>(buffer.data());
    cpu_visit_machine(cpu_snapshot_save, &cursor);
    EXPECT_EQ(cursor - reinterpret_cast<uint64_t>(buffer.data()), size);

    cpu_reset_machine();
    cursor = reinterpret_cast<uint64_t>(buffer.data());
    cpu_visit_machine(cpu_snapshot_load, &cursor);
    for (uint32_t i = 0; i < MEMORY_SIZE; i += 4099) ASSERT_EQ(cpu_memory[i], uint8_t(i * 7 + 1));
    EXPECT_EQ(cpu_regs.AX, 0x1234);
    EXPECT_EQ(cpu_regs.IF, 1);
    EXPECT_EQ(cpu_ip, 0x55);
    EXPECT_EQ(cpu_cycles, 123456789u);
    EXPECT_EQ(cpu_frame_count, 42u);
    EXPECT_EQ(cpu_dac_palette[767], 63);
    EXPECT_EQ(cpu_key_ring[5], 0x1E);
    EXPECT_EQ(cpu_key_ring_write, 6);
    EXPECT_EQ(cpu_irq_mask, 0x12);
    EXPECT_EQ(*driver_table[4].segment, 0x3000);
    EXPECT_EQ(cpu_exit_code, 9);

    // Again from the reloaded machine: the same bytes.
    std::vector<uint8_t> again(size);
    cursor = reinterpret_cast<uint64_t>(again.data());
    cpu_visit_machine(cpu_snapshot_save, &cursor);
    EXPECT_EQ(std::memcmp(buffer.data(), again.data(), size), 0);
}

// Each region the visits pass, in order: where it lies and how long it is.
struct Region {
    const void* at;
    uint64_t size;
    bool operator==(const Region&) const = default;
};
std::vector<Region> g_regions;
void record_region(void* region, uint64_t size, uint64_t* cursor) {
    g_regions.push_back({region, size});
    *cursor += size;
}
uint8_t g_mouse_state[24];
void mouse_visit(StateVisitor visit, uint64_t* cursor) { visit(g_mouse_state, sizeof g_mouse_state, cursor); }

TEST_F(VisitTest, TheMachinesOwnRegionsInTheirFixedOrderAndSizes) {
    uint8_t mode = 3;
    uint16_t dos_sp = 0;
    cpu_links.bios_mouse_visit = mouse_visit;
    cpu_links.bios_current_mode = &mode;
    cpu_links.dos_entry_sp = &dos_sp;
    std::vector<Region> expected = {
        {cpu_memory, 0x110000}, {g_mouse_state, 24}, {&cpu_joystick, sizeof(JoystickPort)},
        {&cpu_ip, 2}, {&cpu_data_segment, 2}, {&cpu_start_sp, 2}, {&cpu_regs, sizeof(RegisterBlock)},
        {&cpu_countdown, 4}, {&cpu_cycles, 8}, {&cpu_video_wait_cycles, 8},
        {cpu_dac_palette, 768}, {&cpu_dac_write_index, 1}, {&cpu_dac_component, 1},
        {&cpu_tandy_page_base, 4}, {&cpu_tandy_page_mask, 2}, {&mode, 1},
        {&cpu_cga_mode_reg, 1}, {&cpu_cga_color_reg, 1},
        {&cpu_tandy_index_reg, 1}, {&cpu_tandy_page_reg, 1}, {cpu_tandy_palette, 16},
        {&cpu_tandy_crt_page, 1}, {&cpu_tandy_cpu_page, 1}, {&dos_sp, 2},
    };
    g_regions.clear();
    uint64_t size = 0;
    cpu_visit_state(record_region, &size);
    EXPECT_EQ(g_regions, expected);

    for (Region r : std::initializer_list<Region>{
             {&cpu_exit_code, 4}, {&cpu_pit_now, 8}, {&cpu_last_irq0_time, 8}, {&cpu_frame_count, 8},
             {&cpu_next_frame_time, 8}, {cpu_key_ring, 64}, {&cpu_key_ring_read, 4}, {&cpu_key_ring_write, 4},
             {&cpu_port60_latch, 1}, {&cpu_irq_mask, 1}, {&cpu_irq_request, 1}, {&cpu_irq_in_service, 1},
             {&cpu_sb_irq_line, 4}, {&cpu_joystick_trigger_time, 8}})
        expected.push_back(r);
    for (const DriverEntry& row : driver_table) expected.push_back({row.segment, 2});  // SPK7 ... LAS7
    g_regions.clear();
    cpu_visit_machine(record_region, &size);
    EXPECT_EQ(g_regions, expected);
}

uint8_t g_owner_state[3];
std::vector<int> g_visit_order;
template <int N>
void owner(StateVisitor visit, uint64_t* cursor) {
    g_visit_order.push_back(N);
    visit(&g_owner_state[N % 3], 1, cursor);
}

TEST_F(VisitTest, OtherOwnersFollowInTheirFixedOrder) {
    MachineLinks& l = cpu_links;
    l.cheat_visit = owner<9>;
    l.mpu_visit = owner<8>;
    l.psg_visit = owner<7>;
    l.sb_visit = owner<6>;
    l.opl_visit = owner<5>;
    l.vga_visit = owner<4>;
    l.pit_visit = owner<3>;
    l.dos_mem_visit = owner<2>;
    l.dos_files_visit = owner<1>;
    l.bios_mouse_visit = owner<0>;
    g_visit_order.clear();
    uint64_t size = 0;
    cpu_visit_machine(cpu_snapshot_count, &size);
    EXPECT_EQ(g_visit_order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    uint64_t bare = 0;
    cpu_links = {};
    cpu_visit_machine(cpu_snapshot_count, &bare);
    EXPECT_EQ(size, bare + 10);
}

}  // namespace
