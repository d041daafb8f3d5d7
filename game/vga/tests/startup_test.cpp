// The program's start: kit_entry<Vga> runs the run-time start-up, which asks
// DOS's version, builds argc, argv and envp from the PSP's command tail and
// the environment block and calls game_main; main's return value becomes the
// exit code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;

std::vector<std::string> seen_argv, seen_envp;
int seen_argc;
uint16_t seen_ds, seen_ss;

void write_start_memory(M& m, const std::string& tail) {
    // Environment at 07CA:0000 as DOS leaves it: strings, a zero, the count
    // word 0001h, the program's path.
    uint16_t at = 0;
    for (const char* s : {"PATH=Z:\\;Z:\\DOS", "PROMPT=$P$G"}) {
        m.poke_text(0x07CA, at, s);
        at = uint16_t(at + std::strlen(s) + 1);
    }
    m.poke(0x07CA, at, {0, 1, 0});
    m.poke_text(0x07CA, uint16_t(at + 3), "C:\\QMVU\\ZQKMCGA.EXE");
    // PSP at 0813h: environment segment and the command tail (leading blank, CR).
    m.poke_word(0x0813, 0x2C, 0x07CA);
    m.poke(0x0813, 0x80, {uint8_t(tail.size() + 1), ' '});
    for (size_t i = 0; i < tail.size(); i++) m.poke(0x0813, uint16_t(0x82 + i), {uint8_t(tail[i])});
    m.poke(0x0813, uint16_t(0x82 + tail.size()), {0x0D});
    cpu_regs.DS = cpu_regs.ES = 0x0813;
}

// game_main's stand-in: reads argc and argv as game_main does, through DS.
void record_main_arguments() {
    uint16_t sp = cpu_regs.SP;
    seen_argc = cpu_read_word(cpu_regs.SS, uint16_t(sp + 4));
    uint16_t argv = cpu_read_word(cpu_regs.SS, uint16_t(sp + 6));
    seen_ds = cpu_regs.DS;
    seen_ss = cpu_regs.SS;
    seen_argv.clear();
    for (int i = 0; i <= seen_argc; i++) {
        uint16_t p = cpu_read_word(cpu_regs.DS, uint16_t(argv + 2 * i));
        if (p == 0) {
            seen_argv.push_back("(null)");
            continue;
        }
        std::string s;
        while (char c = char(cpu_read_byte(cpu_regs.DS, p++))) s += c;
        seen_argv.push_back(s);
    }
    // envp, the third argument: pointers up to a 0 one.
    uint16_t envp = cpu_read_word(cpu_regs.SS, uint16_t(sp + 8));
    seen_envp.clear();
    for (int i = 0; i < 16; i++) {
        uint16_t p = cpu_read_word(cpu_regs.DS, uint16_t(envp + 2 * i));
        if (p == 0) {
            seen_envp.push_back("(null)");
            break;
        }
        std::string s;
        while (char c = char(cpu_read_byte(cpu_regs.DS, p++))) s += c;
        seen_envp.push_back(s);
    }
    cpu_regs.AX = 7;
}

TEST(VgaStart, EntryBuildsArgcAndArgvFromTheCommandTail) {
    struct Case {
        std::string tail;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {"n dsp7.drv d", {"C:\\QMVU\\ZQKMCGA.EXE", "n", "dsp7.drv", "d", "(null)"}},
        {"", {"C:\\QMVU\\ZQKMCGA.EXE", "(null)"}},
        {"  a\tbc  ", {"C:\\QMVU\\ZQKMCGA.EXE", "a", "bc", "(null)"}},
    };
    for (const Case& c : cases) {
        M m;
        write_start_memory(m, c.tail);
        Fake& main = m.fake(Vga::Rid::game_main);
        main.action = record_main_arguments;
        CallResult r = m.run(kit_entry<Vga>, RoutineKind::FAR, {});
        ASSERT_EQ(main.count(), 1u) << c.tail;
        EXPECT_EQ(seen_argc, int(c.argv.size()) - 1) << c.tail;
        EXPECT_EQ(seen_argv, c.argv) << c.tail;
        EXPECT_EQ(seen_envp, (std::vector<std::string>{"PATH=Z:\\;Z:\\DOS", "PROMPT=$P$G", "(null)"})) << c.tail;
        ASSERT_FALSE(m.ints.empty());
        EXPECT_EQ(m.ints.front().first, 0x21) << "the DOS version asked first";
        EXPECT_EQ(hi(m.ints.front().second), 0x30);
        EXPECT_EQ(seen_ds, 0x3173);
        EXPECT_EQ(seen_ss, 0x3173);
        EXPECT_TRUE(r.exited) << "main's return ends the program";
        EXPECT_EQ(r.exit_code, 7);
        EXPECT_EQ(m.traces.front(), 0x33370012u);
    }
}

// A stack outside DGROUP moves in at the same linear address.
TEST(VgaStart, TheStackIsTakenIntoTheDataSegment) {
    M m;
    write_start_memory(m, "x");
    Fake& main = m.fake(Vga::Rid::game_main);
    main.action = record_main_arguments;
    static const auto start = [] {
        cpu_regs.SS = 0x4000;
        cpu_regs.SP = 0x0100;
        kit_entry<Vga>();
    };
    m.run(+start, RoutineKind::FAR, {});
    ASSERT_EQ(main.count(), 1u);
    EXPECT_EQ(main.calls[0].regs.SS, 0x3173);
    EXPECT_LT(main.calls[0].regs.SP, 0x40100 - 0x31730);
    EXPECT_GT(main.calls[0].regs.SP, 0x40100 - 0x31730 - 0x80);  // the strings and arrays lie between
    EXPECT_EQ(seen_argv, (std::vector<std::string>{"C:\\QMVU\\ZQKMCGA.EXE", "x", "(null)"}));
}

// Before main the start-up gives back to DOS the memory above the program:
// the PSP's block (all free memory at the start) is resized to end at the
// top of the stack, so that the game's memory manager can allocate above it.
TEST(VgaStart, TheProgramsBlockShrinksToEndAtTheStackTop) {
    struct Case {
        uint16_t sp;       // in DGROUP 3173h
        uint16_t paragraphs;
    };
    const Case cases[] = {
        {0x8000, 0x3160},  // 39730h: 3973h - 0813h
        {0x8001, 0x3161},  // a byte into the next paragraph counts it whole
    };
    for (const Case& c : cases) {
        M m;
        write_start_memory(m, "n");
        Fake& main = m.fake(Vga::Rid::game_main);
        static Fake* main_fake;
        static std::vector<std::array<uint16_t, 3>> resizes;  // ES, BX, main's calls so far
        main_fake = &main;
        resizes.clear();
        m.on_int(0x21, [] {
            if (hi(cpu_regs.AX) == 0x4A) resizes.push_back({cpu_regs.ES, cpu_regs.BX, uint16_t(main_fake->count())});
            if (hi(cpu_regs.AX) == 0x4C) cpu_exit_program(lo(cpu_regs.AX));
        });
        static uint16_t start_sp;
        start_sp = c.sp;
        static const auto start = [] {
            cpu_regs.SS = 0x3173;
            cpu_regs.SP = start_sp;
            kit_entry<Vga>();
        };
        m.run(+start, RoutineKind::FAR, {});
        ASSERT_EQ(resizes.size(), 1u) << std::hex << c.sp;
        EXPECT_EQ(resizes[0][0], 0x0813) << "the PSP's block";
        EXPECT_EQ(resizes[0][1], c.paragraphs) << std::hex << c.sp;
        EXPECT_EQ(resizes[0][2], 0) << "before main";
        EXPECT_EQ(main.count(), 1u);
        EXPECT_EQ(main.calls[0].regs.ES, 0x3173);
    }
}

TEST(VgaStart, MainStubCallsGameMainWithoutTheStartUp) {
    M m;
    Fake& main = m.fake(Vga::Rid::game_main);
    Fake& startup = m.fake(Vga::Rid::rtl_startup);
    static const auto start = [] {
        kit_entry_main_stub<Vga>();
        Routine::ret_near();
    };
    CallResult r = m.run(+start, RoutineKind::NEAR, {});
    EXPECT_EQ(main.count(), 1u);
    EXPECT_EQ(startup.count(), 0u);
    EXPECT_EQ(main.calls[0].regs.DS, 0x3173);
    EXPECT_EQ(main.arg(0, 0), 0) << "argc";
    EXPECT_TRUE(r.returned);
}

}  // namespace
