// The sound drivers' files checked where the game reads them, with the
// drivers wired in as a run wires them: the synthetic game's five driver
// files pass, and a file that lacks what a driver's translated code takes
// from it stops the run with a line naming it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "machine/cpu.h"
#include "system/wiring.h"
#include "testing/synth_game.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t SEG = 0x3000;

std::vector<uint8_t> driver_file(const char* name) {
    for (const SynthFile& f : synth_game_build().files)
        if (f.name == name) return f.bytes;
    ADD_FAILURE() << name << " is not in the synthetic game";
    return {};
}

// The file's bytes at SEG:0 and the read hook told of `count` of them, as
// the DOS layer tells it after the game's read.
void read_to_segment(const char* name, const std::vector<uint8_t>& bytes, uint32_t count) {
    std::memcpy(&cpu_memory[uint32_t(SEG) << 4], bytes.data(), bytes.size());
    cpu_driver_read_hook(name, SEG, 0, count, 0);
}

class DriverFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_reset_machine();  // no driver recorded, nothing said yet
        system_wire();
    }
};

TEST_F(DriverFileTest, TheSyntheticGamesDriversPass) {
    for (const DriverEntry& row : driver_table) {
        const std::vector<uint8_t> bytes = driver_file(row.file_name);
        testing::internal::CaptureStderr();
        read_to_segment(row.file_name, bytes, uint32_t(bytes.size()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.file_name;
        EXPECT_EQ(*row.segment, SEG) << row.file_name;
    }
}

// The count a driver puts the game's timer back to after a sound is the
// file's own: any count plays, and one other than the game's is said once,
// with the rate it gives.
TEST_F(DriverFileTest, AnotherTimerCountPlaysAndIsSaidOnce) {
    struct Case {
        const char* name;
        uint16_t at;
        uint16_t value;
        const char* rate;
    } cases[] = {
        {"SPK7.DRV", 0x02EF, 11931, "100.01"},
        {"TNS7.DRV", 0x058C, 0, "18.21"},  // 0 is the PIT's 65536
        {"FMA7.DRV", 0x0CA0, 0xD19C, "22.24"},
        {"DSP7.DRV", 0x11FE, 11933, "99.99"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = driver_file(c.name);
        bytes[c.at] = uint8_t(c.value);
        bytes[c.at + 1u] = uint8_t(c.value >> 8);
        testing::internal::CaptureStderr();
        read_to_segment(c.name, bytes, uint32_t(bytes.size()));
        read_to_segment(c.name, bytes, uint32_t(bytes.size()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("jabwell: the sound driver ") + c.name + " gives the game's timer the count " +
                      std::to_string(c.value) + ", not the game's 11932: after a sound the game's timer runs at " + c.rate +
                      " Hz, not 100 Hz\n")
            << c.name;
        for (const DriverEntry& row : driver_table) {
            if (std::strcmp(row.file_name, c.name) == 0) {
                EXPECT_EQ(*row.segment, SEG) << c.name;
            }
        }
    }
}

// A file of 16 KB or more comes in chunks of 4000h bytes, each to offset 0
// of the next 400h paragraphs: the first is the driver, and the later
// chunks (a last one of 0 bytes for a file of exactly 16 KB) are neither
// recorded nor checked.
TEST_F(DriverFileTest, TheLoadersLaterChunksAreNotTheDriver) {
    std::vector<uint8_t> bytes = driver_file("FMA7.DRV");
    testing::internal::CaptureStderr();
    read_to_segment("FMA7.DRV", bytes, 0x4000);
    cpu_driver_read_hook("FMA7.DRV", SEG + 0x400, 0, 0, 0x4000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(*driver_table[1].segment, SEG);
}

using DriverFileDeathTest = DriverFileTest;

TEST_F(DriverFileDeathTest, ADamagedDriverFileStopsTheRunNamingIt) {
    struct Case {
        const char* name;
        uint32_t count;            // the bytes read; 0: the whole file
        uint16_t at;               // a changed word, 0 for none
        uint16_t value;
        const char* why;
    } cases[] = {
        {"SPK7.DRV", 0x0309, 0, 0, "it holds 777 bytes, fewer than the 778 of its data"},
        {"TNS7.DRV", 0x05BE, 0, 0, "it holds 1470 bytes, fewer than the 1471 of its data"},
        {"FMA7.DRV", 0x0DBC, 0, 0, "it holds 3516 bytes, fewer than the 3517 of its data"},
        {"DSP7.DRV", 0x1000, 0, 0, "it holds 4096 bytes, fewer than the 4891 of its data"},
        {"DSP7.DRV", 0x131A, 0, 0, "it holds 4890 bytes, fewer than the 4891 of its data"},
        {"LAS7.DRV", 0x0194, 0, 0, "it holds 404 bytes, fewer than the 405 of its data"},
        {"SPK7.DRV", 1, 0, 0, "it holds 1 byte, fewer than the 778 of its data"},
        // The sample player as loaded says a sound plays: the speaker's and
        // the Tandy's busy byte, the FM and Sound Blaster players' idle word.
        {"SPK7.DRV", 0, 0x01B1, 0x00FF, "it says a sound is playing before any was started"},
        {"TNS7.DRV", 0, 0x0595, 0x00FF, "it says a sound is playing before any was started"},
        {"SPK7.DRV", 0, 0x01B1, 0x0001, "it says a sound is playing before any was started"},
        {"TNS7.DRV", 0, 0x0595, 0x0001, "it says a sound is playing before any was started"},
        {"FMA7.DRV", 0, 0x0CA8, 0, "it says a sound is playing before any was started"},
        {"DSP7.DRV", 0, 0x1206, 0, "it says a sound is playing before any was started"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = driver_file(c.name);
        if (c.at != 0) {
            bytes[c.at] = uint8_t(c.value);
            bytes[c.at + 1u] = uint8_t(c.value >> 8);
        }
        const uint32_t count = c.count != 0 ? c.count : uint32_t(bytes.size());
        EXPECT_EXIT((cpu_stop_aborts = false, read_to_segment(c.name, bytes, count)),
                    testing::ExitedWithCode(3),
                    std::string("^jabwell: the sound driver ") + c.name + " is damaged: " + c.why + "\n$")
            << c.name << " " << c.why;
    }
}

// The FM and Sound Blaster players' idle word is read whole: 0100h, whose
// low byte is 0, says no sound plays, and the run goes on. The rest of each
// file is the synthetic game's, its timer count the game's 11932.
TEST_F(DriverFileDeathTest, AnIdleWordWhoseLowByteIsZeroPasses) {
    for (const auto& [name, at] : {std::pair{"FMA7.DRV", 0x0CA8}, std::pair{"DSP7.DRV", 0x1206}}) {
        std::vector<uint8_t> bytes = driver_file(name);
        bytes[size_t(at)] = 0x00;
        bytes[size_t(at) + 1] = 0x01;
        EXPECT_EXIT((cpu_stop_aborts = false, read_to_segment(name, bytes, uint32_t(bytes.size())),
                     std::fprintf(stderr, "read\n"), std::exit(0)),
                    testing::ExitedWithCode(0), "^read\n$")
            << name;
    }
}

// Each driver's data area read whole and no more is enough; a player at
// rest whose neighbouring byte is set, or whose idle word is nonzero in
// either byte alone, passes. A file that failed would end the run: each
// case runs in a process of its own.
TEST_F(DriverFileDeathTest, AWholeDataAreaAndAPlayerAtRestPass) {
    const struct {
        const char* name;
        uint32_t count;  // the bytes read; 0: the whole file
        uint16_t at;     // a changed word, 0 for none
        uint16_t value;
    } cases[] = {
        {"spk7.drv", 0x030A, 0, 0},       {"TNS7.DRV", 0x05BF, 0, 0},      {"FMA7.DRV", 0x0DBD, 0, 0},
        {"DSP7.DRV", 0x131B, 0, 0},       {"LAS7.DRV", 0x0195, 0, 0},      {"SPK7.DRV", 0, 0x01B1, 0xFF00},
        {"TNS7.DRV", 0, 0x0595, 0xFF00},  {"FMA7.DRV", 0, 0x0CA8, 0x0001}, {"FMA7.DRV", 0, 0x0CA8, 0x0100},
        {"DSP7.DRV", 0, 0x1206, 0x0001},  {"DSP7.DRV", 0, 0x1206, 0x8000},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = driver_file(c.name[0] == 's' ? "SPK7.DRV" : c.name);
        if (c.at != 0) {
            bytes[c.at] = uint8_t(c.value);
            bytes[c.at + 1u] = uint8_t(c.value >> 8);
        }
        const uint32_t count = c.count != 0 ? c.count : uint32_t(bytes.size());
        EXPECT_EXIT((cpu_stop_aborts = false, read_to_segment(c.name, bytes, count), std::exit(0)),
                    testing::ExitedWithCode(0), "^$")
            << c.name << " " << count << " bytes, word " << c.at << " = " << c.value;
    }
}

}  // namespace JABWELL_TEST_ID
