// A fake sound driver for the sound interface's tests: the driver pointer
// leads to an unused segment, and the machine's outside-call hook records
// every slot call there with its stacked arguments as one line
// "slot(arg,arg,...)" in hexadecimal, answering slot 0 with a set value.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "game/kit/fixture.h"

struct DriverLog {
    static constexpr uint16_t SEGMENT = 0x9000;
    std::vector<std::string> lines;
    uint8_t init_answer = 5;

    static DriverLog*& current() {
        static DriverLog* log = nullptr;
        return log;
    }
    static int arg_count(int slot) {
        switch (slot) {
        case 3: return 7;
        case 4: case 5: case 19: case 22: return 2;
        case 6: case 9: case 12: case 21: return 3;
        case 7: return 4;
        case 10: case 16: return 1;
        case 11: case 13: return 5;
        default: return 0;
        }
    }
    static void on_call(uint16_t seg, uint16_t off) {
        DriverLog& log = *current();
        EXPECT_EQ(seg, SEGMENT);
        EXPECT_EQ(off % 3, 0);
        int slot = off / 3;
        std::string s = std::to_string(slot) + "(";
        for (int i = 0; i < arg_count(slot); i++) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%s%X", i ? "," : "", cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)));
            s += buf;
        }
        log.lines.push_back(s + ")");
        if (slot == 0) cpu_regs.AX = log.init_answer;
        cpu_regs.SP = uint16_t(cpu_regs.SP + 4);  // RETF
    }
    // Installs the hook; the driver pointer is the test's to set.
    void install() {
        current() = this;
        cpu_outside_call_hook = on_call;
    }
    // Installs the hook with program P's driver pointer at the log.
    template <class P, class Machine>
    void install_for(Machine& m) {
        install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), SEGMENT);
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};
