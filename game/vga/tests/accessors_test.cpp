// The four memory accessors of the MCGA/VGA program and the order of their
// rules: CGA wait, planar video, Tandy mapping, write watch.
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

// One logged call of a planar hook. Reads store value 0, and the defaulted equality lets a test
// compare the whole log, call order included.
struct Planar {
    bool write;
    uint16_t seg, off;
    uint8_t value;
    bool operator==(const Planar&) const = default;
};
std::vector<Planar> planar_log;
// Counts calls of the wait hook, and its parity also picks that hook's answer. The logs and this
// counter sit at namespace scope because the hooks are lambdas without captures.
int wait_asks;
std::vector<std::pair<uint32_t, uint16_t>> watch_log;

class Accessors : public ::testing::Test {
protected:
    RoutineMachine m{0x3173};
    void SetUp() override {
        planar_log.clear();
        watch_log.clear();
        wait_asks = 0;
        // Answering with the low byte of the offset lets a word read show which offset supplied
        // each half.
        cpu_planar_read_hook = [](uint16_t s, uint16_t o) {
            planar_log.push_back({false, s, o, 0});
            return uint8_t(o);
        };
        cpu_planar_write_hook = [](uint16_t s, uint16_t o, uint8_t v) { planar_log.push_back({true, s, o, v}); };
        cpu_write_watch_hook = [](uint32_t a, uint16_t v) { watch_log.push_back({a, v}); };
    }
    // The hooks are globals that outlive the fixture, so they are cleared here, including the wait
    // hook that only one test sets.
    void TearDown() override {
        cpu_planar_read_hook = nullptr;
        cpu_planar_write_hook = nullptr;
        cpu_write_watch_hook = nullptr;
        cpu_wait_state_hook = nullptr;
    }
};

TEST_F(Accessors, CgaWaitIsAskedOncePerByteOfItsSegments) {
    cpu_cga_wait = 60;
    cpu_wait_state_hook = [] { return uint32_t(wait_asks++ % 2 ? 60 : 0); };
    struct Case {
        uint16_t seg, off;
        bool word;
        int asks;
        uint64_t cycles;
        const char* why;
    };
    // The rows depend on their order, because the hook alternates 0 and 60 across them: the first
    // asks gives 0, the second 60, and the word takes the third and fourth, 0 + 60 = 60.
    const Case cases[] = {
        {0xB800, 0x0000, false, 1, 0, "the hook answers 0 first"},
        {0xB800, 0x0000, false, 1, 60, "then 60"},
        {0xBFFF, 0x0010, true, 2, 60, "a word asks twice"},
        {0xB000, 0x8000, false, 0, 0, "the same linear address in B000h waits not"},
    };
    for (const Case& c : cases) {
        int asks = wait_asks;
        uint64_t cycles = cpu_cycles, waits = cpu_video_wait_cycles;
        if (c.word) cpu_read_word(c.seg, c.off);
        else cpu_read_byte(c.seg, c.off);
        EXPECT_EQ(wait_asks - asks, c.asks) << c.why;
        EXPECT_EQ(cpu_cycles - cycles, c.cycles) << c.why;
        EXPECT_EQ(cpu_video_wait_cycles - waits, c.cycles) << c.why;
    }
    cpu_wait_state_hook = nullptr;
    uint64_t cycles = cpu_cycles;
    cpu_write_word(0xB800, 0x0002, 0x1234);
    EXPECT_EQ(cpu_cycles - cycles, 120u) << "without the hook each byte costs cpu_cga_wait";
    EXPECT_EQ(m.word(0xB800, 0x0002), 0x1234);
}

TEST_F(Accessors, PlanarSegmentsGoToTheModelAndWrapInsideTheSegment) {
    cpu_planar_on = 1;
    cpu_write_word(0xA000, 0xFFFF, 0xBEEF);
    cpu_write_byte(0xA800, 0x1000, 0x55);
    // Offsets 0010h and 0011h answer 10h and 11h, and the low byte comes first, giving 1110h.
    EXPECT_EQ(cpu_read_word(0xAFFF, 0x0010), 0x1110);
    EXPECT_EQ(planar_log, (std::vector<Planar>{{true, 0xA000, 0xFFFF, 0xEF},
                                               {true, 0xA000, 0x0000, 0xBE},
                                               {true, 0xA800, 0x1000, 0x55},
                                               {false, 0xAFFF, 0x0010, 0},
                                               {false, 0xAFFF, 0x0011, 0}}));
    // The segment value decides, not the linear address: the high byte lands at A0000h, yet no
    // planar hook is called.
    cpu_write_word(0x9000, 0xFFFF, 0x4321);
    EXPECT_EQ(planar_log.size(), 5u) << "9000:FFFF is ordinary memory";
    EXPECT_EQ(cpu_memory[0x9FFFF], 0x21);
    EXPECT_EQ(cpu_memory[0xA0000], 0x43);
    cpu_planar_on = 0;
    cpu_write_byte(0xA000, 0x0001, 0x77);
    EXPECT_EQ(cpu_memory[0xA0001], 0x77) << "planar mode off: flat memory";
}

TEST_F(Accessors, FlatWordsReachIntoTheNextSegment) {
    cpu_memory[0x1FFFF] = 0x34;
    cpu_memory[0x20000] = 0x12;
    EXPECT_EQ(cpu_read_word(0x1000, 0xFFFF), 0x1234);
    // FFFF0h + FFFFh = 10FFEFh, so both bytes lie above 1 MB and do not wrap to low memory.
    cpu_write_word(0xFFFF, 0xFFFF, 0xA55A);
    EXPECT_EQ(cpu_memory[0x10FFEF], 0x5A);
    EXPECT_EQ(cpu_memory[0x10FFF0], 0xA5);
}

TEST_F(Accessors, TandyMappingIsDecidedOnTheLinearAddress) {
    cpu_set_tandy_page_base(0x8C000);
    cpu_tandy_page_mask = 0x3FFF;
    // 4001h past B8000h, masked with 3FFFh, leaves 1, hence 8C001h.
    cpu_write_byte(0xB800, 0x4001, 0x11);
    EXPECT_EQ(cpu_memory[0x8C001], 0x11);
    EXPECT_EQ(cpu_read_byte(0xB800, 0x0001), 0x11);
    cpu_write_byte(0xB000, 0x8000, 0x22);
    EXPECT_EQ(cpu_memory[0x8C000], 0x22) << "B000:8000 is B8000h";
    // BFFFFh is 7FFFh past B8000h and masks to 3FFFh, hence 8FFFFh. B0000h lies below the mapped
    // range and stays put.
    cpu_write_word(0xB000, 0xFFFF, 0x4433);  // BFFFFh, then B000:0000
    EXPECT_EQ(cpu_memory[0x8FFFF], 0x33);
    EXPECT_EQ(cpu_memory[0xB0000], 0x44) << "the second byte wraps inside the segment and is mapped on its own";
    EXPECT_EQ(cpu_memory[0xC0000], 0x00);
}

TEST_F(Accessors, WriteWatchSeesAWordOnce) {
    // The word at 12344h covers the watched byte and is reported once, with its start address and
    // full value. The last write starts at 12346h, past the watch, and leaves no entry.
    cpu_set_write_watch(0x12345);
    cpu_write_word(0x1234, 0x0004, 0xCAFE);  // high byte at 12345h
    cpu_write_byte(0x1234, 0x0005, 0x01);
    cpu_write_word(0x1234, 0x0006, 0x0000);
    EXPECT_EQ(watch_log, (std::vector<std::pair<uint32_t, uint16_t>>{{0x12344, 0xCAFE}, {0x12345, 0x01}}));
    EXPECT_EQ(cpu_memory[0x12345], 0x01);
}

}  // namespace
