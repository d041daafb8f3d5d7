// The replay verifier on synthetic trace logs: the line format, the flow of
// events through a counted run, port reads, service calls and their
// answers, the start check, memory dumps, a long log, compressed logs and
// the divergence exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "instrument/replay.h"
#include "instrument/replay_source.h"
#include "machine/cpu.h"
#include "machine/links.h"

#if JABWELL_HAVE_ZSTD
#include <zstd.h>
#endif

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

std::string registers_line(char kind, uint64_t count, uint16_t cs, uint16_t ip, const uint16_t (&r)[12]) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%c %llu %x:%x ax=%x bx=%x cx=%x dx=%x si=%x di=%x bp=%x sp=%x ds=%x es=%x ss=%x fl=%x\n", kind,
                  static_cast<unsigned long long>(count), cs, ip, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7],
                  r[8], r[9], r[10], r[11]);
    return text;
}

std::string memory_line(uint32_t address, uint8_t fill) {
    char head[16];
    std::snprintf(head, sizeof head, "M %05x ", address);
    std::string line = head;
    for (int k = 0; k < 64; ++k) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", uint8_t(fill + k));
        line += b;
    }
    return line + "\n";
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_reset_machine();
        cpu_links = {};
        replay_reset();
        set_env("JABWELL_REPLAY_KEEPGOING", nullptr);
        set_env("JABWELL_REPLAY_TRACE", nullptr);
        cpu_links.replay_at_event = replay_at_event;
        cpu_links.replay_excursion_check = replay_excursion_check;
        cpu_links.replay_return_check = replay_return_check;
        cpu_links.replay_diverged = replay_diverged_text;
        cpu_links.replay_mouse_follow = replay_mouse_follow;
        cpu_links.replay_port_read = replay_port_read;
        folder = fs::temp_directory_path() / ("jabwell_replay_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        frames.clear();
        interrupts.clear();
        cpu_regs.CS = 0x1000;
        cpu_regs.SS = 0x2000;
        cpu_regs.SP = 0x0800;
        cpu_set_program_range(0x0823, 0x3000);
        cpu_dispatch_hook = [](uint16_t cs, uint16_t ip) {
            if (cs != 0x1500) return false;
            interrupts.push_back(ip);
            cpu_regs.SP = uint16_t(cpu_regs.SP + 6);  // its IRET
            return true;
        };
    }
    void TearDown() override {
        replay_reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string write_log(const std::string& name, const std::string& text) {
        fs::path p = folder / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // The run as a caller of replay_start must drive it: every instruction
    // counted, the verifier asked where the count meets its next stop.
    void run_instructions(uint64_t n) {
        for (uint64_t k = 0; k < n; ++k) {
            replay_ip = uint16_t(0x100 + cpu_replay_count);
            if (cpu_replay_count == cpu_replay_next) replay_at_event(replay_ip);
            cpu_replay_count++;
        }
    }
    static bool on_frame(int32_t frame) {
        frames.push_back(frame);
        return true;
    }
    fs::path folder;
    static inline std::vector<int32_t> frames;
    static inline std::vector<uint16_t> interrupts;
};

TEST_F(ReplayTest, LineFormats) {
    const uint16_t regs[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x202};
    std::string m = memory_line(0x400, 0x10);
    struct Case {
        std::string line;
        bool ok;
        char kind;
        uint64_t count;
    } cases[] = {
        {"F 12 3456 1 1000:0020 cx=5\n", true, 'F', 3456},
        {"F 12 3456 1\n", true, 'F', 3456},
        {"F 12\n", false, 'F', 0},
        {"I 77 8 1000:0020 cx=1 fl=202 1 ax=1 bx=2 dx=4 si=5 di=6 bp=7 sp=8 ds=9 es=a ss=b\n", true, 'I', 77},
        {"I 77 8 1000:0020 cx=1 fl=202 1\n", true, 'I', 77},
        {"I 0 8 1000:0020 cx=1 fl=202 1\n", false, 'I', 0},
        {"I 77 8 1000:0020 cx=1 fl=202\n", false, 'I', 0},
        {m, true, 'M', 0},
        {m.substr(0, 135), false, 'M', 0},
        {m.substr(0, 40) + "zz" + m.substr(42), false, 'M', 0},
        {"P 500 60 1 1c 1000:0030 2 510\n", true, 'P', 500},
        {"P 500 60 1 1c 1000:0030 2\n", true, 'P', 500},
        {"P 500 60 1 1c 1000:0030\n", false, 'P', 0},
        {registers_line('S', 0, 0x823, 0, regs), true, 'S', 0},
        {registers_line('X', 90, 0x1000, 0x40, regs), true, 'X', 90},
        {registers_line('R', 95, 0x1000, 0x42, regs).substr(0, 70) + "\n", false, 'R', 0},
        {"Z 1 2 3\n", false, 'Z', 0},
    };
    for (const Case& c : cases) {
        TraceEvent e;
        EXPECT_EQ(replay_parse_line(c.line.c_str(), &e), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(e.kind, c.kind) << c.line;
        EXPECT_EQ(e.count, c.count) << c.line;
    }
    TraceEvent e;
    ASSERT_TRUE(replay_parse_line(cases[3].line.c_str(), &e));
    EXPECT_EQ(e.has_registers, 1);
    const uint16_t want_i[12] = {1, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11, 0x202};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(e.registers[k], want_i[k]) << k;
    ASSERT_TRUE(replay_parse_line(cases[4].line.c_str(), &e));
    EXPECT_EQ(e.has_registers, 0);
    ASSERT_TRUE(replay_parse_line(cases[11].line.c_str(), &e));
    EXPECT_EQ(e.reads_left, 2u);
    EXPECT_EQ(e.last_count, 0u);
    ASSERT_TRUE(replay_parse_line(m.c_str(), &e));
    EXPECT_EQ(e.address, 0x400u);
    EXPECT_EQ(e.bytes[0], 0x10);
    EXPECT_EQ(e.bytes[63], 0x4F);
    ASSERT_TRUE(replay_parse_line(cases[13].line.c_str(), &e));
    for (int k = 0; k < 12; ++k) EXPECT_EQ(e.registers[k], regs[k]) << k;
}

TEST_F(ReplayTest, EveryLineCountsAndLongLinesComeInPieces) {
    std::string text = "F 1 10 1\n# a comment\nI 0 8 1000:0020 cx=1 fl=202 1\n" + std::string(600, 'x') +
                       "\nF 2 20 1\n";
    ASSERT_TRUE(replay_start(write_log("log.txt", text).c_str(), on_frame));
    while (replay_read_line()) {
    }
    EXPECT_EQ(replay_window_count, 2u);
    EXPECT_EQ(replay_lines, 6u);  // the 600 characters are two pieces
    EXPECT_EQ(replay_log_piped, 0);
}

TEST_F(ReplayTest, FramesInterruptsAndPortsFollowTheLog) {
    cpu_memory[4 * 8] = 0x00, cpu_memory[4 * 8 + 1] = 0x00, cpu_memory[4 * 8 + 2] = 0x00, cpu_memory[4 * 8 + 3] = 0x15;
    std::string text = "F 1 5 1\n"
                       "P 7 60 1 1c 1000:0107 2 8\n"
                       "I 10 8 1000:010a cx=0 fl=2 1\n"
                       "F 2 12 1\n";
    ASSERT_TRUE(replay_start(write_log("log.txt", text).c_str(), on_frame));
    run_instructions(7);
    EXPECT_EQ(frames, std::vector<int32_t>{1});
    EXPECT_EQ(replay_port_read(0x60, 1, 0x99), 0x1C);  // the model's 99h is replaced
    run_instructions(1);
    EXPECT_EQ(replay_port_read(0x60, 1, 0x1C), 0x1C);  // the second read of the line, at 8
    run_instructions(5);
    EXPECT_EQ(interrupts, std::vector<uint16_t>{0x0000});
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(replay_model_differs, 1u);
    EXPECT_EQ(cpu_replay_next, REPLAY_NEVER);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(replay_finish());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "replay: 13 instructions, 4 log lines; diverged 0, service answers 0, other 0 (device models answered "
              "otherwise 1 times)\n");
}

TEST_F(ReplayTest, AMissedEventIsADivergenceThatEndsTheRunWithCode3) {
    std::string path = write_log("log.txt", "P 3 60 1 1c 1000:0103 1\nF 1 10 1\n");
    EXPECT_EXIT(
        {
            replay_start(path.c_str(), on_frame);
            run_instructions(12);
        },
        ::testing::ExitedWithCode(3), "replay: DIVERGED at 10 .*the oracle's P at 3 \\(1000:0103\\) did not happen");
}

TEST_F(ReplayTest, KeepGoingCountsEveryDivergenceAndShowsForty) {
    set_env("JABWELL_REPLAY_KEEPGOING", "1");
    ASSERT_TRUE(replay_start(write_log("log.txt", "F 1 100 1\n").c_str(), on_frame));
    ::testing::internal::CaptureStderr();
    for (int k = 0; k < 45; ++k) replay_port_read(0x60, 1, 0);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(replay_diverged_count, 45u);
    size_t lines = 0;
    for (size_t at = out.find("DIVERGED"); at != std::string::npos; at = out.find("DIVERGED", at + 1)) lines++;
    EXPECT_EQ(lines, 40u);
    EXPECT_FALSE(replay_finish());
}

// Records the run cannot follow are divergences naming their line and are
// dropped, so the records after them are still served: a count that goes
// back, one that does not fit 64 bits (read as all ones, "never"), a port
// line whose last read comes before its first, and start memory reaching
// past conventional memory.
TEST_F(ReplayTest, ABadRecordIsADivergenceThatNamesItsLine) {
    const struct {
        std::string log;
        const char* report;
    } cases[] = {
        {"F 1 10 1\nF 2 5 1\n", "the log's line 2: its count 5 goes back from 10"},
        {"I 18446744073709551616 8 1000:0020 cx=1 fl=202 1\n", "the log's line 1: its count is out of range"},
        {"P 7 60 1 1c 1000:0107 2 3\n", "the log's line 1: its last read at 3 comes before its first at 7"},
        {memory_line(0x9FFF0, 0), "the log's line 1: its memory at 9FFF0 reaches past conventional memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        replay_reset();
        frames.clear();
        set_env("JABWELL_REPLAY_KEEPGOING", "1");
        cpu_memory[0xA0000] = 0x5A;
        ::testing::internal::CaptureStderr();
        bool started = replay_start(write_log("log.txt", c.log + "F 7 20 1\n").c_str(), on_frame);
        run_instructions(25);
        std::string out = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        EXPECT_EQ(replay_diverged_count, 1u) << out;
        EXPECT_NE(out.find(c.report), std::string::npos) << out;
        EXPECT_EQ(frames.back(), 7) << "the frame after it";
        EXPECT_EQ(cpu_memory[0xA0000], 0x5A);
    }
}

TEST_F(ReplayTest, TheStartTakesTheOraclesMemoryAndNotesTheRegisters) {
    const uint16_t regs[12] = {0, 0, 0xFF, 0, 0, 0, 0x91C, 0x800, 0x813, 0x813, 0x2000, 0x7202};
    std::string text = memory_line(0x0, 0x01) + memory_line(0x8000, 0x40) + registers_line('S', 0, 0x1000, 0x100, regs);
    cpu_memory[0x20] = 0x77;    // a vector that differs
    cpu_memory[0x9000] = 0x55;  // program memory no line covers: cleared
    cpu_memory[0x8010] = 0x50;  // equal to the oracle's
    cpu_regs.AX = 0;
    cpu_regs.BX = 0;
    cpu_regs.CX = 0xFF;
    cpu_regs.BP = 0x91C;
    cpu_regs.SP = 0x800;
    cpu_regs.DS = cpu_regs.ES = 0x813;
    cpu_regs.SS = 0x2000;
    cpu_regs.DX = 0x1234;       // the one register that differs
    cpu_flags_set(0x7202);
    set_env("JABWELL_REPLAY_KEEPGOING", "1");
    ASSERT_TRUE(replay_start(write_log("log.txt", text).c_str(), on_frame));
    ::testing::internal::CaptureStderr();
    run_instructions(1);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("replay: at 0: the start: vectors: 64 bytes differ (the first at 00000: ours taken from the "
                       "oracle)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the start: program: 64 bytes differ (the first at 08000"), std::string::npos) << out;
    EXPECT_NE(out.find("replay: at 0: the start: dx 1234, the oracle's 0000"), std::string::npos) << out;
    EXPECT_EQ(cpu_memory[0x20], 0x21);
    EXPECT_EQ(cpu_memory[0x8010], 0x50);
    EXPECT_EQ(cpu_memory[0x9000], 0);
    EXPECT_EQ(cpu_regs.DX, 0x1234);  // noted, not taken
    EXPECT_EQ(replay_note_count, 3u);
}

TEST_F(ReplayTest, ServiceAnswersAreCheckedAndTaken) {
    const uint16_t enter[12] = {0x0003, 0, 0, 0, 0, 0, 0, 0x07FA, 0, 0, 0x2000, 0x0202};
    uint16_t back[12] = {0x0003, 0x0001, 0x00A0, 0x0050, 0, 0, 0, 0x0800, 0, 0, 0x2000, 0x0202};
    std::string text = registers_line('X', 0, 0x1000, 0x100, enter) + registers_line('R', 0, 0x1000, 0x102, back);
    back[0] = 0x0004;  // a second call whose answer's AX differs
    const uint16_t enter2[12] = {0x0003, 0x0001, 0x00A0, 0x0050, 0, 0, 0, 0x07FA, 0, 0, 0x2000, 0x0202};
    text += registers_line('X', 0, 0x1000, 0x100, enter2) + registers_line('R', 0, 0x1000, 0x102, back);
    set_env("JABWELL_REPLAY_KEEPGOING", "1");
    ASSERT_TRUE(replay_start(write_log("log.txt", text).c_str(), on_frame));
    cpu_links.bios_serve_interrupt = [](uint8_t n) {
        cpu_regs.BX = 0;  // the mouse model's own answer
        cpu_regs.CX = 0x10;
        cpu_regs.DX = 0x20;
    };
    cpu_regs.AX = 3;
    cpu_regs.SP = 0x800;
    cpu_regs.SS = 0x2000;
    cpu_flags_set(0x0202);
    ::testing::internal::CaptureStderr();
    cpu_int(0x33);
    EXPECT_EQ(replay_answer_count, 0u);  // BX, CX and DX of function 3 are taken without a report
    EXPECT_EQ(cpu_regs.CX, 0x00A0);
    EXPECT_EQ(cpu_regs.SP, 0x800);
    EXPECT_EQ(bios_mouse.buttons, 1);
    EXPECT_EQ(bios_mouse.x, 0xA0);
    EXPECT_EQ(bios_mouse.y, 0x50);
    cpu_regs.AX = 3;
    cpu_flags_set(0x0202);
    cpu_int(0x33);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(replay_answer_count, 1u);
    EXPECT_NE(out.find("int 33h AX=0003 answered ax=0003, the oracle's 0004 (ax 0003/0004)"), std::string::npos) << out;
    EXPECT_EQ(cpu_regs.AX, 4);
    EXPECT_EQ(replay_diverged_count, 0u);
}

TEST_F(ReplayTest, AnExcursionAfterTheLogsEndDiverges) {
    std::string path = write_log("log.txt", "");
    EXPECT_EXIT(
        {
            replay_start(path.c_str(), on_frame);
            cpu_regs.AX = 0x4C00;
            cpu_int(0x21);
        },
        ::testing::ExitedWithCode(3), "int 21h AX=4C00 after the log's end");
}

TEST_F(ReplayTest, DumpsAtTheirCountsAndNeverForPassedOnes) {
    ASSERT_TRUE(replay_start(write_log("log.txt", "F 1 50 1\n").c_str(), on_frame));
    std::string a = (folder / "a.bin").string(), b = (folder / "b.bin").string(), late = (folder / "late.bin").string();
    cpu_memory[0x500] = 0xAB;
    run_instructions(5);
    ASSERT_TRUE(replay_add_dump_request(20, b.c_str()));
    ASSERT_TRUE(replay_add_dump_request(9, a.c_str()));
    ASSERT_TRUE(replay_add_dump_request(3, late.c_str()));
    EXPECT_EQ(replay_dumps[replay_dump_next].count, 3u);
    EXPECT_EQ(cpu_replay_next, 9u);
    run_instructions(30);
    EXPECT_EQ(fs::file_size(a), 0xA0000u);
    EXPECT_EQ(fs::file_size(b), 0xA0000u);
    EXPECT_FALSE(fs::exists(late));
    std::ifstream in(a, std::ios::binary);
    in.seekg(0x500);
    EXPECT_EQ(in.get(), 0xAB);
}

TEST_F(ReplayTest, TenThousandRecordsThroughACompactingWindow) {
    std::string text;
    for (int k = 1; k <= 10000; ++k) text += "F " + std::to_string(k) + " " + std::to_string(3 * k) + " 1\n";
    ASSERT_TRUE(replay_start(write_log("log.txt", text).c_str(), on_frame));
    run_instructions(30001);
    ASSERT_EQ(frames.size(), 10000u);
    EXPECT_EQ(frames.back(), 10000);
    EXPECT_EQ(replay_window_capacity, 4096u);  // dead records were dropped, never grown
    EXPECT_EQ(replay_lines, 10000u);
}

TEST_F(ReplayTest, TheTraceRangeStopsAtEveryInstruction) {
    set_env("JABWELL_REPLAY_TRACE", "0-20");
    ASSERT_TRUE(replay_start(write_log("log.txt", "F 1 100 1\n").c_str(), on_frame));
    ::testing::internal::CaptureStderr();
    run_instructions(30);
    std::string out = ::testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = out.find("replay: "); at != std::string::npos; at = out.find("replay: ", at + 1)) lines++;
    EXPECT_EQ(lines, 20u) << out;  // 0 (the start) to 19
    EXPECT_EQ(out.find("replay: 20 "), std::string::npos);
    EXPECT_EQ(cpu_replay_next, 100u);
}

#if JABWELL_HAVE_ZSTD
std::string compress(const std::string& text) {
    std::string out(ZSTD_compressBound(text.size()), '\0');
    size_t n = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
    out.resize(n);
    return out;
}

TEST_F(ReplayTest, CompressedLogsAreReadInProcess) {
    std::string text;
    for (int k = 1; k <= 3000; ++k) text += "F " + std::to_string(k) + " " + std::to_string(2 * k) + " 1\n";
    // A name holding a quote: nothing runs it through a shell.
    ASSERT_TRUE(replay_start(write_log("it's.zst", compress(text)).c_str(), on_frame));
    EXPECT_EQ(replay_log_piped, 1);
    run_instructions(6001);
    EXPECT_EQ(frames.size(), 3000u);
    replay_reset();
    frames.clear();
    ASSERT_TRUE(replay_start(write_log("a.zst", compress("F 7 1 1\n")).c_str(), on_frame));
    run_instructions(2);
    EXPECT_EQ(frames, std::vector<int32_t>{7});
    replay_reset();
    fs::path kept = fs::current_path();
    fs::current_path(folder);
    write_log(".zst", "F 8 1 1\n");  // four characters: a plain file
    frames.clear();
    ASSERT_TRUE(replay_start(".zst", on_frame));
    EXPECT_EQ(replay_log_piped, 0);
    run_instructions(2);
    EXPECT_EQ(frames, std::vector<int32_t>{8});
    fs::current_path(kept);
}

TEST_F(ReplayTest, ADamagedCompressedLogIsReportedAsDamaged) {
    std::string text;
    for (int k = 1; k <= 3000; ++k) text += "F " + std::to_string(k) + " " + std::to_string(2 * k) + " 1\n";
    std::string packed = compress(text);
    for (size_t k = 0; k < 4; ++k) packed[k] = char(packed[k] ^ 0x5A);  // its frame's magic number
    std::string damaged = write_log("damaged.zst", packed);
    EXPECT_EXIT(
        {
            replay_start(damaged.c_str(), on_frame);
            run_instructions(7000);
        },
        ::testing::ExitedWithCode(3), "the log cannot be read on: the compressed log is damaged");
    std::string cut = write_log("cut.zst", compress(text).substr(0, 200));
    EXPECT_EXIT(
        {
            replay_start(cut.c_str(), on_frame);
            run_instructions(7000);
        },
        ::testing::ExitedWithCode(3), "the log cannot be read on: the compressed log ends inside a frame");
}
#endif

TEST_F(ReplayTest, AMissingLogLeavesTheReplayOff) {
    EXPECT_FALSE(replay_start((folder / "none.txt").string().c_str(), on_frame));
    EXPECT_EQ(cpu_replay_on, 0);
}

}  // namespace
