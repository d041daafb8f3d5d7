// Tests' views of a routine's poll points. FirstTick: a timer interrupt
// that waits for the first one: the line requested and unmasked, IF set and
// the countdown at 1, so the first back edge the routine passes delivers it
// to a recording handler, which keeps the offset it would return to (the
// poll's target) and runs `seen`, looking at the machine as the interrupt
// finds it. PollTrail: every poll point ticks, and each tick is listed with
// the poll's target (cpu_ip), the number of trace ids recorded before it,
// the cycle count and the registers as the poll finds them, and what the
// test's `look` reads from the machine there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "machine/cpu.h"
#include "machine/links.h"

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

struct PollTrail {
    struct Poll {
        uint16_t target;
        size_t traces;
        uint64_t cycles;
        RegisterBlock regs;
        long seen;  // what `look` answered, 0 without one
    };
    std::vector<Poll> polls;
    const std::vector<uint32_t>& traces;
    std::function<long()> look;

    explicit PollTrail(const std::vector<uint32_t>& trace_log, std::function<long()> at_poll = {})
        : traces(trace_log), look(std::move(at_poll)) {
        current() = this;
        // Asked at every tick while nothing else is due; the countdown set
        // back to 1 makes the next poll point tick again.
        cpu_links.sb_irq_due = [](uint64_t) {
            PollTrail* t = current();
            t->polls.push_back({cpu_ip, t->traces.size(), cpu_cycles, cpu_regs, t->look ? t->look() : 0});
            cpu_countdown = 1;
            return false;
        };
        cpu_links.sb_next_due = nullptr;
        cpu_device_due = 0, cpu_countdown = 1;
    }
    PollTrail(const PollTrail&) = delete;
    PollTrail& operator=(const PollTrail&) = delete;
    // One register as each poll found it, in order.
    std::vector<uint16_t> reg(uint16_t RegisterBlock::*r) const {
        std::vector<uint16_t> v;
        for (const Poll& p : polls) v.push_back(p.regs.*r);
        return v;
    }
    ~PollTrail() {
        cpu_links.sb_irq_due = nullptr;
        current() = nullptr;
    }
    static PollTrail*& current() {
        static PollTrail* trail = nullptr;
        return trail;
    }
};

// A probe of the quiet stretches: the cycle counts, from its start, at which
// the devices are asked whether anything is due, the first time `due_after`
// cycles of the timer on and nothing else due (the frame's time put out of
// the way); with `hooks` false the instruction and trace hooks are off, so
// the kit may run a stretch whose ticks have nothing to do without its polls.
struct DeviceAsks {
    std::vector<uint64_t> asked;
    uint64_t start_cycles = 0, start_ticks = 0;

    DeviceAsks(bool hooks, uint64_t due_after) {
        current() = this;
        cpu_links.sb_irq_due = [](uint64_t) {
            current()->asked.push_back(cpu_cycles);
            return false;
        };
        cpu_links.sb_next_due = [] { return UINT64_MAX; };
        cpu_next_frame_time = UINT64_MAX;
        cpu_device_due = cpu_pit_time() + due_after;
        cpu_countdown = 3;
        if (!hooks) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        start_cycles = cpu_cycles, start_ticks = cpu_tick_count;
    }
    DeviceAsks(const DeviceAsks&) = delete;
    DeviceAsks& operator=(const DeviceAsks&) = delete;
    ~DeviceAsks() {
        cpu_links.sb_irq_due = nullptr, cpu_links.sb_next_due = nullptr;
        current() = nullptr;
    }
    // The asks, counted from the start.
    std::vector<uint64_t> since_start() const {
        std::vector<uint64_t> v = asked;
        for (uint64_t& c : v) c -= start_cycles;
        return v;
    }
    static DeviceAsks*& current() {
        static DeviceAsks* asks = nullptr;
        return asks;
    }
};
