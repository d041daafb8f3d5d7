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
    cpu_driver_read_hook(name, SEG, 0, count);
}

class DriverFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_wire();
        for (const DriverEntry& row : driver_table) *row.segment = 0;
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
        // The sample player as loaded says a sound plays: the speaker's and
        // the Tandy's busy byte, the FM and Sound Blaster players' idle word.
        {"SPK7.DRV", 0, 0x01B1, 0x00FF, "it says a sound is playing before any was started"},
        {"TNS7.DRV", 0, 0x0595, 0x00FF, "it says a sound is playing before any was started"},
        {"SPK7.DRV", 0, 0x01B1, 0x0001, "it says a sound is playing before any was started"},
        {"TNS7.DRV", 0, 0x0595, 0x0001, "it says a sound is playing before any was started"},
        {"FMA7.DRV", 0, 0x0CA8, 0, "it says a sound is playing before any was started"},
        {"DSP7.DRV", 0, 0x1206, 0, "it says a sound is playing before any was started"},
        // The count the game's timer is put back to after a sound.
        {"SPK7.DRV", 0, 0x02EF, 11931, "it gives the game's timer the count 11931, not the game's 11932"},
        {"TNS7.DRV", 0, 0x058C, 0, "it gives the game's timer the count 0, not the game's 11932"},
        {"FMA7.DRV", 0, 0x0CA0, 0xD19C, "it gives the game's timer the count 53660, not the game's 11932"},
        {"DSP7.DRV", 0, 0x11FE, 11933, "it gives the game's timer the count 11933, not the game's 11932"},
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
