// The MT-32 library loader, the ROM search and the MIDI sink, against a
// stand-in library that logs what it is asked.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/mpu.h"
#include "devices/pit.h"
#include "drivers/las7/program.h"
#include "frontend/host.h"
#include "frontend/mt32.h"
#include "frontend/tests/test_env.h"
#include "frontend/tests/test_folder.h"
#include "machine/cpu.h"
#include "machine/links.h"
#include "platform/files.h"
#include "system/wiring.h"

namespace fs = std::filesystem;

namespace JABWELL_TEST_ID {

class Mt32 : public ::testing::Test {
protected:
    fs::path dir, log;

    static void SetUpTestSuite() {
        const char* incomplete[] = {MT32_INCOMPLETE_LIB, nullptr};
        ASSERT_FALSE(mt32_load_library(incomplete));  // every function or none
        EXPECT_EQ(mt32_api.create_context, nullptr);
        const char* fake[] = {"no-such-libmt32emu.so", MT32_FAKE_LIB, nullptr};
        ASSERT_TRUE(mt32_load_library(fake));
    }
    static void TearDownTestSuite() { mt32_unload_library(); }

    void SetUp() override {
        dir = fresh_test_folder("mt32");
        log = dir / "fake.log";
        test_setenv("MT32_FAKE_LOG", log.string().c_str());
        mt32_reset_display();
    }
    void TearDown() override {
        mt32_close();
        test_unsetenv("MT32_FAKE_LOG");
        fs::remove_all(dir);
    }
    void rom(const fs::path& path, const std::string& marker, size_t pad = 0) {
        fs::create_directories(path.parent_path());
        std::ofstream f(path, std::ios::binary);
        f << marker << "\n" << std::string(pad, '\0');
    }
    std::vector<std::string> log_lines(const char* prefix) {
        std::ifstream f(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    bool open(std::vector<std::string> folders, std::string* err) {
        std::vector<const char*> list;
        for (const std::string& f : folders) list.push_back(f.c_str());
        testing::internal::CaptureStderr();
        bool ok = mt32_open_from_folders(list.data(), int32_t(list.size()));
        *err = testing::internal::GetCapturedStderr();
        return ok;
    }
};

TEST_F(Mt32, FolderOrderBeforeMachineOrder) {
    rom(dir / "a" / "c.rom", "MT32FAKE CONTROL cm32l_1_00");
    rom(dir / "a" / "p.rom", "MT32FAKE PCM cm32l_1_00");
    rom(dir / "b" / "c.rom", "MT32FAKE CONTROL mt32_1_07");
    rom(dir / "b" / "p.rom", "MT32FAKE PCM mt32_1_07");
    std::string err;
    ASSERT_TRUE(open({(dir / "missing").string(), (dir / "a").string(), (dir / "b").string()}, &err));
    EXPECT_NE(mt32_context, nullptr);
    // The display's text: once per change, control characters replaced.
    EXPECT_EQ(err, "jabwell: the MT-32's display: Starting up\njabwell: the MT-32's display: Ready?[2J\n"
                   "jabwell: the MT-32 (cm32l_1_00) from " + (dir / "a").string() + "\n");
    // Every machine id before cm32l_1_00 was tried (and freed) in its order.
    std::vector<std::string> frees = log_lines("free");
    ASSERT_EQ(frees.size(), 10u);
    EXPECT_EQ(frees[0], "free mt32_1_07");
    EXPECT_EQ(frees[4], "free mt32_bluer");
    EXPECT_EQ(frees[9], "free cm32l_1_02");
    EXPECT_EQ(log_lines("create version 0").size(), 11u);
    EXPECT_EQ(log_lines("rate 44100").size(), 11u);
}

TEST_F(Mt32, OnlySmallRegularVisibleFilesAreOffered) {
    rom(dir / "r" / ".c.rom", "MT32FAKE CONTROL mt32_1_07");
    rom(dir / "r" / "big.rom", "MT32FAKE CONTROL mt32_1_07", MT32_MAX_ROM_SIZE);
    rom(dir / "r" / "p.rom", "MT32FAKE PCM mt32_1_07");
    fs::create_directories(dir / "r" / "c.dir");
    std::string err;
    EXPECT_FALSE(open({(dir / "r").string()}, &err));
    EXPECT_EQ(err, "");
    EXPECT_EQ(mt32_context, nullptr);
    for (const std::string& line : log_lines("add")) EXPECT_NE(line.find(" p.rom "), std::string::npos) << line;
    EXPECT_TRUE(log_lines("open").empty());
}

// A folder the settings can name holds what anyone put there: the search
// offers the library only plain files of the folder, never what a link
// leads to nor a pipe or a device, and says once what it passed over.
TEST_F(Mt32, OnlyPlainFilesAreOfferedAndTheRestIsSaid) {
#ifdef _WIN32
    GTEST_SKIP() << "links need rights on Windows, and it has no named pipes";
#else
    rom(dir / "outside" / "p.rom", "MT32FAKE PCM mt32_1_07");
    const struct {
        const char* what;
        void (*put)(const fs::path& at, const fs::path& outside);
        std::string said;  // after the folder's path
    } cases[] = {
        {"a plain file", [](const fs::path& at, const fs::path& outside) { fs::copy_file(outside, at); }, ""},
        {"a link to a ROM outside", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); },
         ": p.rom (a link)"},
        {"a named pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); },
         ": p.rom (not a plain file: a pipe, a socket or a device)"},
        {"a link to a device", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
         ": p.rom (a link)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "r");
        fs::remove(log);
        mt32_reset_display();
        rom(dir / "r" / "c.rom", "MT32FAKE CONTROL mt32_1_07");
        c.put(dir / "r" / "p.rom", dir / "outside" / "p.rom");
        std::string err;
        const bool opened = open({(dir / "r").string()}, &err);
        mt32_close();
        EXPECT_EQ(opened, c.said.empty());
        EXPECT_EQ(err, c.said.empty() ? "jabwell: the MT-32's display: Starting up\njabwell: the MT-32's display: "
                                        "Ready?[2J\njabwell: the MT-32 (mt32_1_07) from " + (dir / "r").string() + "\n"
                                      : "jabwell: the MT-32's ROMs are looked for only in plain files: passed over in " +
                                            (dir / "r").string() + c.said + "\n");
        if (!c.said.empty()) {
            for (const std::string& line : log_lines("add")) EXPECT_EQ(line.find(" p.rom "), std::string::npos) << line;
        }
    }
#endif
}

// A ROM swapped for something else after it was looked at: the library,
// which opens by name, still reads the file looked at (on Windows the swap
// is refused while the file is held).
TEST_F(Mt32, AFileSwappedAfterTheLookIsNotWhatTheLibraryReads) {
    rom(dir / "r" / "p.rom", "MT32FAKE PCM mt32_1_07");
    rom(dir / "r" / "other", "something else");
    std::string name;
    std::FILE* held = platform_hold_regular_file((dir / "r" / "p.rom").string().c_str(), MT32_MAX_ROM_SIZE, &name);
    ASSERT_NE(held, nullptr);
#ifdef _WIN32
    EXPECT_FALSE(platform_replace_file((dir / "r" / "other").string().c_str(), (dir / "r" / "p.rom").string().c_str()));
#else
    ASSERT_EQ(mkfifo((dir / "r" / "pipe").c_str(), 0666), 0);
    fs::rename(dir / "r" / "pipe", dir / "r" / "p.rom");
#endif
    std::FILE* again = std::fopen(name.c_str(), "rb");
    ASSERT_NE(again, nullptr);
    char text[64] = {};
    EXPECT_EQ(std::string(text, std::fread(text, 1, sizeof text, again)), "MT32FAKE PCM mt32_1_07\n");
    std::fclose(again);
    std::fclose(held);
}

// The library is loaded by its path in UTF-8, on Windows through the wide
// loader: a folder beyond ASCII does not matter.
TEST_F(Mt32, TheLibraryLoadsFromAFolderBeyondAscii) {
    const fs::path folder = dir / fs::path(u8"bibliothèque-ü");
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(MT32_FAKE_LIB).filename();
    fs::copy_file(MT32_FAKE_LIB, copy);
    const std::u8string utf8 = copy.u8string();
    const std::string path(utf8.begin(), utf8.end());
    mt32_unload_library();
    const char* names[] = {path.c_str(), nullptr};
    EXPECT_TRUE(mt32_load_library(names));
    EXPECT_NE(mt32_api.render_bit16s, nullptr);
    mt32_unload_library();
    const char* fake[] = {MT32_FAKE_LIB, nullptr};
    ASSERT_TRUE(mt32_load_library(fake));  // as the other tests have it
}

TEST_F(Mt32, MidiBytesCarryTheirTimeStamps) {
    host_midi_out_to_mt32(nullptr, 0x90, PIT_HZ);  // no synth: dropped
    EXPECT_TRUE(log_lines("midi").empty());
    rom(dir / "r" / "c", "MT32FAKE CONTROL mt32_1_07");
    rom(dir / "r" / "p", "MT32FAKE PCM mt32_1_07");
    std::string err;
    ASSERT_TRUE(open({(dir / "r").string()}, &err));
    host_midi_out_to_mt32(nullptr, 0x90, PIT_HZ);       // one second: 44100, doubled by the stand-in
    host_midi_out_to_mt32(nullptr, 0x3C, 1193181);      // just under: 44099
    EXPECT_EQ(log_lines("midi"), (std::vector<std::string>{"midi 90 at 88200", "midi 3C at 88198"}));
}

// The MT-32 driver's start, run on the machine, reaches the synth through
// the machine's MIDI out: the channels quieted, then its start-up block.
TEST_F(Mt32, TheMt32DriversStartReachesTheSynth) {
    rom(dir / "r" / "c", "MT32FAKE CONTROL mt32_1_07");
    rom(dir / "r" / "p", "MT32FAKE PCM mt32_1_07");
    std::string err;
    ASSERT_TRUE(open({(dir / "r").string()}, &err));
    cpu_reset_machine();
    system_wire();
    cpu_port_in_hook = cpu_port_in;
    cpu_port_out_hook = cpu_port_out;
    cpu_outside_call_hook = cpu_outside_call;
    pit_reset();
    mpu_reset();
    constexpr uint16_t DRV_SEG = 0x2000;
    *driver_table[Las7::row].segment = DRV_SEG;
    for (int i = 0; i < 23; i++) cpu_memory[cpu_linear(DRV_SEG, uint16_t(Las7::cs::sysex_init_body + i))] = uint8_t(i);
    cpu_write_word(0, 0x20, 0xFE08);
    cpu_write_word(0, 0x22, 0xF000);
    LaunchRecord launch{};
    launch.midi_out = host_midi_out_to_mt32;
    cpu_launch = &launch;
    cpu_regs.SS = 0x3000;
    cpu_regs.SP = 0xFF00 - 4;  // the far return address the driver's RETF takes
    cpu_far_call(DRV_SEG, 0);   // slot 0
    cpu_launch = nullptr;
    *driver_table[Las7::row].segment = 0;
    EXPECT_EQ(cpu_regs.AX, 0xFFF6);
    std::vector<std::string> midi = log_lines("midi");
    ASSERT_EQ(midi.size(), 90u + 30u);
    EXPECT_EQ(midi[0].substr(0, 8), "midi BF ");
    EXPECT_EQ(midi[90].substr(0, 8), "midi F0 ");
    EXPECT_EQ(midi[119].substr(0, 8), "midi F7 ");
}

TEST_F(Mt32, DisplayTextComparesSixtyThreeCharacters) {
    std::string a(70, 'a'), b = a;
    b[65] = 'b';
    testing::internal::CaptureStderr();
    mt32_report_handler.showLCDMessage(nullptr, a.c_str());
    mt32_report_handler.showLCDMessage(nullptr, b.c_str());
    mt32_report_handler.showLCDMessage(nullptr, "x");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "jabwell: the MT-32's display: " + std::string(63, 'a') + "\njabwell: the MT-32's display: x\n");
    mt32emu_report_handler_i self{&mt32_report_handler};
    EXPECT_EQ(mt32_report_handler.getVersionID(self), 0);
    EXPECT_EQ(mt32_report_handler.onErrorControlROM, nullptr);
    EXPECT_EQ(mt32_report_handler.onProgramChanged, nullptr);
}

}  // namespace
