// The test machine every sound driver's tests build on: the driver's image
// at a fixed segment as driver D's row of driver_table, the machine's ports
// and interrupts with the PIT on them, and far calls into the driver by
// offset. Each driver's machine adds its own devices and image data.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "devices/pit.h"
#include "drivers/kit/driver.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "machine/links.h"

namespace driver_test {

constexpr uint16_t DATA_SEG = 0x3000;
constexpr uint16_t DRV_SEG = 0x2000;

inline uint16_t call_offset;
inline void far_call_into_driver() { cpu_far_call(DRV_SEG, call_offset); }

// A fake routine for the driver's waits: emulated time passing for wait_ms
// at poll points, the machine's tick delivering what falls due.
inline uint32_t wait_ms;
inline void wait() {
    uint64_t end = cpu_cycles + uint64_t(wait_ms) * cpu_cycles_per_ms;
    while (cpu_cycles < end) {
        cpu_cycles += 20;
        cpu_ip = 0;
        if (--cpu_countdown <= 0) cpu_tick();
    }
    Routine::ret_near();
}

// Routine `id` of driver D replaced by `f` while one lives (a bare RET
// unless given): a test that reads a caller's own runs and charges leaves
// the callee's out.
inline void bare_ret() { Routine::ret_near(); }
template <class D>
class StandIn {
public:
    explicit StandIn(typename D::Rid id, RoutineFn f = bare_ret) : entry_(D::fn[size_t(id)]), kept_(entry_) {
        entry_ = f;
    }
    ~StandIn() { entry_ = kept_; }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    RoutineFn& entry_;
    const RoutineFn kept_;
};

// One run as the per-block hook sees it: where it starts, what it charged.
struct Run {
    uint16_t at;
    uint64_t charge;
    bool operator==(const Run&) const = default;
};
inline void PrintTo(const Run& r, std::ostream* os) { *os << std::hex << r.at << ":" << std::dec << r.charge; }
// Runs a, then runs b.
inline std::vector<Run> joined(std::vector<Run> a, const std::vector<Run>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The runs of blocks [first, last].
inline std::vector<Run> runs_of(const BlockStamps& blocks, size_t first, size_t last) {
    std::vector<Run> runs;
    for (size_t i = first; i <= last && i < blocks.stamps.size(); i++)
        runs.push_back({blocks.stamps[i].ip, blocks.charge(i)});
    return runs;
}

// Every port write with the cycle count it finds and the number of runs the
// per-block hook had been told by then, while an OutStamps lives (made after
// the machine and a BlockStamps); each write is handed on to the hook it found.
class OutStamps {
public:
    struct Stamp {
        uint16_t port;
        uint64_t cycles;
        size_t runs;
    };
    explicit OutStamps(const BlockStamps& blocks) : blocks_(blocks), before_(cpu_port_out_hook) {
        live_ = this;
        cpu_port_out_hook = note;
    }
    ~OutStamps() {
        cpu_port_out_hook = before_;
        live_ = nullptr;
    }
    OutStamps(const OutStamps&) = delete;
    OutStamps& operator=(const OutStamps&) = delete;
    std::vector<Stamp> stamps;

private:
    static bool note(uint16_t port, uint8_t value) {
        live_->stamps.push_back({port, cpu_cycles, live_->blocks_.stamps.size()});
        return live_->before_ && live_->before_(port, value);
    }
    const BlockStamps& blocks_;
    bool (*before_)(uint16_t, uint8_t);
    static inline OutStamps* live_ = nullptr;
};

// A port write as its run holds it: the port, the run it lies in (the last
// one the hook was told: its offset and its charge) and the cycles charged
// between that run's start and the write (0 where the run is charged whole
// at its start and the ports wait 0).
struct OutInRun {
    uint16_t port;
    Run run;
    uint64_t past;
    bool operator==(const OutInRun&) const = default;
};
inline void PrintTo(const OutInRun& o, std::ostream* os) {
    *os << "OUT " << std::hex << o.port << " in ";
    PrintTo(o.run, os);
    *os << " +" << std::dec << o.past;
}
// The writes to `ports` among those stamped, each with its run; `start` is
// the cycle count before the first run.
inline std::vector<OutInRun> outs_in_runs(const BlockStamps& blocks, const OutStamps& outs, uint64_t start,
                                          std::initializer_list<uint16_t> ports) {
    std::vector<OutInRun> in_runs;
    for (const OutStamps::Stamp& o : outs.stamps) {
        if (std::find(ports.begin(), ports.end(), o.port) == ports.end() || o.runs == 0) continue;
        const size_t i = o.runs - 1;
        const uint64_t charge = blocks.stamps[i].cycles - (i ? blocks.stamps[i - 1].cycles : start);
        in_runs.push_back({o.port, {blocks.stamps[i].ip, charge}, o.cycles - blocks.stamps[i].cycles});
    }
    return in_runs;
}

template <class D>
class DriverMachine : public RoutineMachine {
public:
    explicit DriverMachine(bool (*entry)(uint16_t)) : RoutineMachine(DATA_SEG) {
        cpu_cycles_per_ms = 22000;
        cpu_set_port_costs(cpu_cycles_per_ms, false);
        *driver_table[D::row].segment = DRV_SEG;
        driver_table[D::row].entry = entry;
        use_machine_ports();
        use_machine_interrupts();
        pit_reset();
        cpu_links.pit_port_write = pit_port_write;
        cpu_links.pit_port_read = pit_port_read;
        cpu_links.pit_next_irq0_time = pit_next_irq0_time;
    }
    ~DriverMachine() { driver_table[D::row].entry = nullptr; }

    CallResult call_at(uint16_t off, std::initializer_list<FixtureArg> args = {}) {
        call_offset = off;
        return run(far_call_into_driver, RoutineKind::FAR, args);
    }
    // Slot n: the JMP at 3n.
    CallResult slot(int n, std::initializer_list<FixtureArg> args = {}) { return call_at(uint16_t(3 * n), args); }
    // Slot n called with BP at `bp` and the word just below the stack it is
    // entered with (under the far return address) cleared first; `below`
    // is that word after the return.
    CallResult slot_with_bp(int n, uint16_t bp, uint16_t& below, std::initializer_list<FixtureArg> args = {}) {
        int words = 0;
        for (const FixtureArg& a : args) words += a.count;
        const uint16_t at = uint16_t(STACK_TOP - 2 * words - 4 - 2);
        poke_word(cpu_regs.SS, at, 0);
        cpu_regs.BP = bp;
        CallResult r = slot(n, args);
        below = word(cpu_regs.SS, at);
        return r;
    }
    // An empty slot n builds and drops a frame: entered with AX 1234h and
    // BP B0B0h, it returns with AX `ax` and BP as it was, and BP in the word
    // just below the stack.
    void expect_empty_slot(int n, uint16_t ax = 0x1234) {
        uint16_t below = 0;
        cpu_regs.AX = 0x1234;
        CallResult r = slot_with_bp(n, 0xB0B0, below, {0, 0, 0});
        EXPECT_TRUE(r.returned) << n;
        EXPECT_EQ(r.regs.AX, ax) << n;
        EXPECT_EQ(r.regs.BP, 0xB0B0) << n;
        EXPECT_EQ(below, 0xB0B0) << n;
    }
    uint8_t drv(uint16_t off) const { return byte(DRV_SEG, off); }
    uint16_t drv_word(uint16_t off) const { return word(DRV_SEG, off); }
    // A sound record at `rec` in the caller's data: its format byte, its
    // length and its data.
    void set_sound(uint16_t rec, uint8_t format, const std::vector<uint8_t>& data) {
        poke(DATA_SEG, uint16_t(rec + 4), {format});
        poke_word(DATA_SEG, uint16_t(rec + 8), uint16_t(data.size()));
        for (size_t i = 0; i < data.size(); i++) poke(DATA_SEG, uint16_t(rec + 0x32 + i), {data[i]});
    }
};

}  // namespace driver_test
