// A fresh machine for each test (every global back to its start value, no
// link wired), a program run on the coroutine, and an interrupt handler fake.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "machine/cpu.h"
#include "machine/links.h"
#include "machine/run.h"

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_reset_machine();
        cpu_links = {};
        cpu_regs.SS = 0x2000;
        cpu_regs.SP = 0x1000;
    }
    void TearDown() override {
        cpu_coro_free(cpu_coroutine);
        cpu_coroutine = nullptr;
    }
    // Makes routine the program's start routine on a fresh coroutine.
    void start_program(void (*routine)(), uint64_t stack = 1u << 20) {
        cpu_links.start_routine = routine;
        cpu_coroutine = cpu_coro_create(cpu_program_body, stack);
        ASSERT_NE(cpu_coroutine, nullptr);
    }
    void resume() { cpu_coro_resume(cpu_coroutine); }
};

// Points vector n at seg:off.
inline void set_vector(uint8_t n, uint16_t seg, uint16_t off) {
    cpu_memory[4 * n] = uint8_t(off);
    cpu_memory[4 * n + 1] = uint8_t(off >> 8);
    cpu_memory[4 * n + 2] = uint8_t(seg);
    cpu_memory[4 * n + 3] = uint8_t(seg >> 8);
}

// The IRET a translated handler ends with: IP, CS, FLAGS off the stack.
inline void fake_iret() {
    cpu_regs.SP = uint16_t(cpu_regs.SP + 6);
    cpu_flags_set(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP - 2)));
}
