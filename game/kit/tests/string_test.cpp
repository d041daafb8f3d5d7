// The repeated MOVS and STOS against a model of the 8086 written here, one
// element after the other on a copy of memory: long runs in ordinary memory
// and the MCGA picture, overlaps either way, runs that wrap inside their
// segment, DF set, and the rules (watch, planar model) that must still see
// every byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/routine.h"

namespace JABWELL_TEST_ID {

enum class Op { movsb, movsw, stosb, stosw };

struct Case {
    const char* why;
    Op op;
    uint16_t ds, si, es, di, cx;
    uint8_t df;
    uint16_t ax;
};

// What the instruction does, element by element, on flat memory.
void model(std::vector<uint8_t>& mem, const Case& c, uint16_t ax) {
    const int size = c.op == Op::movsb || c.op == Op::stosb ? 1 : 2;
    const bool moves = c.op == Op::movsb || c.op == Op::movsw;
    uint16_t si = c.si, di = c.di;
    for (uint32_t n = c.cx; n > 0; n--) {
        uint8_t e[2] = {uint8_t(ax), uint8_t(ax >> 8)};
        if (moves)
            for (int k = 0; k < size; k++) e[k] = mem[c.ds * 16u + si + uint32_t(k)];
        for (int k = 0; k < size; k++) mem[c.es * 16u + di + uint32_t(k)] = e[k];
        const uint16_t step = uint16_t(c.df ? -size : size);
        si = uint16_t(si + step);
        di = uint16_t(di + step);
    }
}

void run(const Case& c) {
    switch (c.op) {
    case Op::movsb: return Routine::rep_movsb(c.ds);
    case Op::movsw: return Routine::rep_movsw(c.ds);
    case Op::stosb: return Routine::rep_stosb();
    case Op::stosw: return Routine::rep_stosw();
    }
}

TEST(RepeatedStrings, MatchTheElementByElementModel) {
    const Case cases[] = {
        {"a long fill", Op::stosb, 0, 0, 0x4000, 0x0100, 3000, 0, 0xC3A5},
        {"words into the picture from an odd offset", Op::stosw, 0, 0, 0xA000, 0x0001, 32000, 0, 0xC3A5},
        {"words across the segment's end, one at FFFFh", Op::stosw, 0, 0, 0x4000, 0xFFF1, 0x10, 0, 0xC3A5},
        {"downwards", Op::stosb, 0, 0, 0x4000, 0x0200, 0x50, 1, 0xC3A5},
        {"a copy apart", Op::movsb, 0x3000, 0x0010, 0x4000, 0x0100, 500, 0, 0xC3A5},
        {"onto the next byte: the first byte repeats", Op::movsb, 0x3000, 0x0100, 0x3000, 0x0101, 64, 0, 0xC3A5},
        {"words onto the next byte", Op::movsw, 0x3000, 0x0200, 0x3000, 0x0201, 40, 0, 0xC3A5},
        {"words three bytes on", Op::movsw, 0x3000, 0x0200, 0x3000, 0x0203, 40, 0, 0xC3A5},
        {"onto the bytes before", Op::movsb, 0x3000, 0x0305, 0x3000, 0x0300, 100, 0, 0xC3A5},
        {"the same run in two segment numbers", Op::movsw, 0x3000, 0x0400, 0x3010, 0x0301, 30, 0, 0xC3A5},
        {"the picture into ordinary memory", Op::movsw, 0xA000, 0x0010, 0x3000, 0x8000, 200, 0, 0xC3A5},
        {"a source that wraps", Op::movsb, 0x3000, 0xFFF8, 0x4000, 0x0000, 0x20, 0, 0xC3A5},
        {"words downwards over themselves", Op::movsw, 0x3000, 0x0500, 0x3000, 0x0502, 20, 1, 0xC3A5},
        {"nothing", Op::movsw, 0x3000, 0x0600, 0x4000, 0x0600, 0, 0, 0xC3A5},
        {"three words", Op::stosw, 0, 0, 0x4000, 0x0101, 3, 0, 0xC3A5},
        {"four words", Op::stosw, 0, 0, 0x4000, 0x0101, 4, 0, 0xC3A5},
        {"seven words: the last eight bytes overlap", Op::stosw, 0, 0, 0x4000, 0x0101, 7, 0, 0xC3A5},
        {"one colour in both bytes", Op::stosw, 0, 0, 0xA000, 0x0141, 13, 0, 0x3737},
    };
    for (const Case& c : cases) {
        RoutineMachine m{0x3000};
        for (uint32_t a = 0x30000; a < 0x60000; a++) cpu_memory[a] = uint8_t(a * 7 + (a >> 9));
        for (uint32_t a = 0xA0000; a < 0xB0000; a++) cpu_memory[a] = uint8_t(a * 13 + 5);
        std::vector<uint8_t> want(cpu_memory, cpu_memory + MEMORY_SIZE);
        model(want, c, c.ax);
        cpu_regs.DS = c.ds, cpu_regs.SI = c.si, cpu_regs.ES = c.es, cpu_regs.DI = c.di, cpu_regs.CX = c.cx;
        cpu_regs.DF = c.df;
        cpu_regs.AX = c.ax;
        const uint64_t cycles = cpu_cycles, waits = cpu_video_wait_cycles;
        run(c);
        EXPECT_EQ(std::memcmp(want.data(), cpu_memory, MEMORY_SIZE), 0) << c.why;
        const int size = c.op == Op::movsb || c.op == Op::stosb ? 1 : 2;
        const uint16_t moved = uint16_t((c.df ? -size : size) * c.cx);
        if (c.op == Op::movsb || c.op == Op::movsw) {
            EXPECT_EQ(cpu_regs.SI, uint16_t(c.si + moved)) << c.why;
        }
        EXPECT_EQ(cpu_regs.DI, uint16_t(c.di + moved)) << c.why;
        EXPECT_EQ(cpu_regs.CX, 0) << c.why;
        EXPECT_EQ(cpu_cycles - cycles, c.cx) << c.why << ": one cycle a repetition";
        EXPECT_EQ(cpu_video_wait_cycles - waits, c.cx) << c.why;
    }
}

// A watched byte and the planar model inside a run still see their bytes.
std::vector<std::pair<uint32_t, uint16_t>> watched;
std::vector<uint16_t> planar_offsets;

TEST(RepeatedStrings, RulesStillSeeEveryByteOfARun) {
    RoutineMachine m{0x3000};
    watched.clear();
    planar_offsets.clear();
    cpu_write_watch_hook = [](uint32_t a, uint16_t v) { watched.push_back({a, v}); };
    cpu_set_write_watch(0x40105);
    cpu_regs.ES = 0x4000, cpu_regs.DI = 0x0100, cpu_regs.CX = 8, cpu_regs.AX = 0x1234;
    Routine::rep_stosw();
    EXPECT_EQ(watched, (std::vector<std::pair<uint32_t, uint16_t>>{{0x40104, 0x1234}}));
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;

    cpu_planar_on = 1;
    cpu_planar_write_hook = [](uint16_t, uint16_t off, uint8_t) { planar_offsets.push_back(off); };
    cpu_regs.ES = 0xA000, cpu_regs.DI = 0x0010, cpu_regs.CX = 3;
    Routine::rep_stosb();
    EXPECT_EQ(planar_offsets, (std::vector<uint16_t>{0x10, 0x11, 0x12}));
    cpu_planar_write_hook = nullptr;
    cpu_planar_on = 0;
}

// A fill into the Tandy window under its mapping alone is done at once, as
// element by element puts it (a watch far away sends it that way): each
// byte at its mapped place across the page's wraps, the same cycles, DI
// and CX; with the CGA wait on it goes element by element and waits.
TEST(RepeatedStrings, FillsIntoTheTandyWindowAsElementByElement) {
    struct Fill {
        const char* why;
        bool words;
        uint16_t es, di, cx;
        uint16_t mask;
    } fills[] = {
        {"words across a small page's wrap", true, 0xB800, 0x3FF3, 40, 0x3FFF},
        {"bytes over two wraps of a small page", false, 0xB800, 0x3FF0, 0x4020, 0x3FFF},
        {"words to the window's last byte", true, 0xB000, 0xFFE0, 16, 0x7FFF},
        {"words past the window's end", true, 0xB800, 0x7FF0, 16, 0x7FFF},
    };
    for (const Fill& f : fills) {
        std::vector<uint8_t> memory[2];
        uint64_t cycles[2];
        uint16_t di[2], cx[2];
        for (int way = 0; way < 2; way++) {
            RoutineMachine m{0x3000};
            cpu_set_tandy_page_base(0x80000);
            cpu_tandy_page_mask = f.mask;
            if (way == 1) cpu_set_write_watch(0x00003);
            cpu_regs.ES = f.es, cpu_regs.DI = f.di, cpu_regs.CX = f.cx, cpu_regs.AX = 0xC3A5;
            if (f.words) Routine::rep_stosw();
            else Routine::rep_stosb();
            memory[way].assign(cpu_memory, cpu_memory + MEMORY_SIZE);
            cycles[way] = cpu_cycles, di[way] = cpu_regs.DI, cx[way] = cpu_regs.CX;
            cpu_set_write_watch(0xFFFFFFFFu);
        }
        EXPECT_TRUE(memory[0] == memory[1]) << f.why;
        EXPECT_EQ(cycles[0], cycles[1]) << f.why;
        EXPECT_EQ(di[0], di[1]) << f.why;
        EXPECT_EQ(cx[0], cx[1]) << f.why;
    }
    RoutineMachine m{0x3000};
    cpu_set_tandy_page_base(0x80000);
    cpu_cga_wait = 60;
    cpu_regs.ES = 0xB800, cpu_regs.DI = 0x0000, cpu_regs.CX = 4, cpu_regs.AX = 0x1111;
    Routine::rep_stosw();
    EXPECT_EQ(cpu_cycles, 4u + 8u * 60u) << "a wait for each byte";
    EXPECT_EQ(cpu_memory[0x80007], 0x11);
}


// A run into or out of the CGA's memory with its wait on counts the waits
// stretch by stretch of the wait model, as element by element does (a watch
// far away sends it that way): the same memory, registers, cycles and
// waits over many changes of the answer (near each scanline's end there is
// no wait) and across a frame's end, and with the fixed cost and no model.
TEST(RepeatedStrings, CgaRunsAsElementByElement) {
    struct Run {
        Case c;  // DF clear
        uint32_t wait;
        bool model;
    } runs[] = {
        {{"words of a fill over many lines", Op::stosw, 0, 0, 0xB800, 0x0001, 20000, 0, 0xC3A5}, 20, true},
        {{"words of one colour in both bytes", Op::stosw, 0, 0, 0xBC00, 0x0000, 8000, 0, 0x5555}, 40, true},
        {{"bytes with a long wait", Op::stosb, 0, 0, 0xBA00, 0x0100, 30000, 0, 0xC3A5}, 60, true},
        {{"bytes from ordinary memory", Op::movsb, 0x3000, 0x0011, 0xB800, 0x2000, 16000, 0, 0xC3A5}, 20, true},
        {{"words from the screen into ordinary memory", Op::movsw, 0xB800, 0x0100, 0x4000, 0x0003, 12000, 0, 0xC3A5},
         20, true},
        {{"words inside the screen onto the next byte", Op::movsw, 0xB800, 0x0200, 0xB800, 0x0201, 9000, 0, 0xC3A5},
         30, true},
        {{"the fixed cost without a model", Op::stosw, 0, 0, 0xB800, 0x0000, 500, 0, 0xC3A5}, 60, false},
    };
    for (const Run& run_case : runs) {
        const Case& r = run_case.c;
        std::vector<uint8_t> memory[2];
        RegisterBlock regs[2];
        uint64_t cycles[2], waits[2];
        for (int way = 0; way < 2; way++) {
            RoutineMachine m{0x3000};
            for (uint32_t a = 0x30000; a < 0x50000; a++) cpu_memory[a] = uint8_t(a * 7 + (a >> 9));
            for (uint32_t a = 0xB8000; a < 0xC0000; a++) cpu_memory[a] = uint8_t(a * 13 + 5);
            cpu_running_program = 2;
            cpu_cga_wait = run_case.wait;
            cpu_wait_state_hook = run_case.model ? cpu_cga_wait_cycles : nullptr;
            // A little before the first frame's end, which the tick has not counted.
            cpu_cycles = cpu_frame_boundary(1) * cpu_cycles_per_ms * 1000 / PIT_HZ - 100000;
            if (way == 1) cpu_set_write_watch(0x00003);
            cpu_regs.DS = r.ds, cpu_regs.SI = r.si, cpu_regs.ES = r.es, cpu_regs.DI = r.di, cpu_regs.CX = r.cx;
            cpu_regs.AX = r.ax;
            const uint64_t c0 = cpu_cycles, w0 = cpu_video_wait_cycles;
            run(r);
            memory[way].assign(cpu_memory, cpu_memory + MEMORY_SIZE);
            regs[way] = cpu_regs, cycles[way] = cpu_cycles - c0, waits[way] = cpu_video_wait_cycles - w0;
            cpu_set_write_watch(0xFFFFFFFFu);
        }
        EXPECT_TRUE(memory[0] == memory[1]) << r.why;
        EXPECT_TRUE(regs[0] == regs[1]) << r.why;
        EXPECT_EQ(cycles[0], cycles[1]) << r.why;
        EXPECT_EQ(waits[0], waits[1]) << r.why;
        const int size = r.op == Op::movsb || r.op == Op::stosb ? 1 : 2;
        const uint32_t per_element = uint32_t(r.ds == 0xB800 && r.es == 0xB800 ? 2 * size : size);
        const uint64_t most = uint64_t(r.cx) * (1 + per_element * run_case.wait);
        if (run_case.model) {  // some elements waited, some did not
            EXPECT_LT(cycles[0], most) << r.why;
            EXPECT_GT(cycles[0], uint64_t(r.cx) + run_case.wait) << r.why;
        } else {
            EXPECT_EQ(cycles[0], most) << r.why;
        }
    }
}

}  // namespace
