// A timer interrupt that waits for a routine's first poll point: the line
// requested and unmasked, IF set and the countdown at 1, so the first back
// edge the routine passes delivers it to a recording handler. The handler
// keeps the offset it would return to (the poll's target) and runs `seen`,
// which looks at the machine as the interrupt finds it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "game/kit/fixture.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

template <class Machine>
struct FirstTick {
    Fake& isr;
    uint16_t back = 0;  // the IP of the interrupt's frame
    std::function<void()> seen;

    template <class Rid>
    FirstTick(Machine& m, Rid timer_isr, std::function<void()> look = {}) : isr(m.fake(timer_isr)), seen(std::move(look)) {
        m.use_machine_interrupts();
        isr.action = [this] {
            back = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
            if (seen) seen();
        };
        const Far handler = m.far_to(timer_isr);
        m.poke_word(0, 4 * 8, handler.off), m.poke_word(0, 4 * 8 + 2, handler.seg);
        cpu_regs.IF = 1, cpu_irq_mask = 0, cpu_irq_request = 0x01, cpu_countdown = 1;
    }
    FirstTick(const FirstTick&) = delete;
    FirstTick& operator=(const FirstTick&) = delete;
    ~FirstTick() { cpu_irq_request = 0; }
    bool taken() const { return isr.count() != 0; }
};

}  // namespace JABWELL_TEST_ID
