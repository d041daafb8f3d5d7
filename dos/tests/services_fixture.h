// A fresh machine for the DOS and BIOS service tests: zeroed memory and
// registers, the MCGA/VGA card, no device links.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dos/links.h"
#include "machine/cpu.h"

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(cpu_memory, 0, MEMORY_SIZE);
        cpu_regs = RegisterBlock{};
        cpu_video_card = 0;
        dos_links = DosLinks{};
    }
    void TearDown() override { dos_links = DosLinks{}; }

    static uint8_t byte_at(uint32_t linear) { return cpu_memory[linear]; }
    static uint16_t word_at(uint32_t linear) {
        return uint16_t(cpu_memory[linear] | cpu_memory[linear + 1] << 8);
    }
    static std::string bytes_at(uint32_t linear, size_t n) {
        return std::string(reinterpret_cast<const char*>(&cpu_memory[linear]), n);
    }
    static void put_word(uint32_t linear, uint16_t value) {
        cpu_memory[linear] = uint8_t(value);
        cpu_memory[linear + 1] = uint8_t(value >> 8);
    }
};
