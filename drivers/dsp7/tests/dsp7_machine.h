// The test machine of DSP7: a driver image at a fixed segment holding only
// the data the code reads, and the PIT, the OPL2 and the Sound Blaster with
// its DMA controller on the machine's ports (each can be left out), the
// card's interrupt delivered by the machine's tick.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/sb.h"
#include "drivers/common/tests/driver_machine.h"
#include "drivers/dsp7/program.h"
#include "game/kit/fixture.h"
#include "machine/links.h"

namespace dsp7_test {

using driver_test::DATA_SEG;
using driver_test::DRV_SEG;
constexpr uint8_t START_MASK = 0xB9;  // lines 0, 3, 4, 5 and 7 masked
constexpr Far LINE7_VECTOR{0x1234, 0xC800};  // what vector 0Fh holds before the driver

constexpr uint8_t OP_OFFSETS[18] = {0x00, 0x03, 0x01, 0x04, 0x02, 0x05, 0x08, 0x0B, 0x09,
                                    0x0C, 0x0A, 0x0D, 0x10, 0x13, 0x11, 0x14, 0x12, 0x15};

// Emulated time passing at poll points with interrupts on, for wait_ms.
inline uint32_t wait_ms;
inline void wait() {
    uint64_t end = cpu_cycles + uint64_t(wait_ms) * cpu_cycles_per_ms;
    cpu_regs.IF = 1;
    while (cpu_cycles < end) {
        cpu_cycles += 20;
        cpu_ip = 0;
        if (--cpu_countdown <= 0) cpu_tick();
    }
    Routine::ret_near();
}

struct Parts {
    bool card = true;      // the DSP answers at 220h
    bool card_irq = true;  // and raises its interrupt
    bool chip = true;      // an OPL2 at 388h
};

class Dsp7Machine : public driver_test::DriverMachine<Dsp7> {
public:
    explicit Dsp7Machine(Parts parts = {}) : DriverMachine(drv_dsp7_entry) {
        if (parts.chip) {
            opl_reset();
            cpu_links.opl_port_write = opl_port_write;
            cpu_links.opl_port_read = opl_port_read;
        }
        sb_reset();
        if (parts.card) {
            cpu_links.sb_port_write = sb_port_write;
            cpu_links.sb_port_read = sb_port_read;
        }
        if (parts.card && parts.card_irq) {
            cpu_links.sb_irq_due = sb_irq_due;
            cpu_links.sb_next_due = sb_next_due;
        }
        cpu_irq_mask = START_MASK;
        cpu_sb_irq_line = 7;
        // Lines 2, 3 and 5 have vectors of their own too: a vector of 0000:0000
        // reads as an empty save slot, which the driver never puts back.
        for (uint16_t v : {0x28, 0x2C, 0x34}) {
            poke_word(0, v, uint16_t(0x0100 + v));
            poke_word(0, uint16_t(v + 2), 0xC800);
        }
        poke_word(0, 0x3C, LINE7_VECTOR.off);
        poke_word(0, 0x3E, LINE7_VECTOR.seg);
        // The image: FM delays as a driver file holds them, the operator
        // offsets, both sample players idle (the words the stops poll), the
        // save slots empty.
        poke_word(DRV_SEG, Dsp7::cs::opl_base_port, 0x388);
        poke_word(DRV_SEG, Dsp7::cs::opl_data_delay, 21);
        poke_word(DRV_SEG, Dsp7::cs::opl_index_delay, 3);
        for (int i = 0; i < 18; i++) poke(DRV_SEG, uint16_t(Dsp7::cs::op_offset_table + i), {OP_OFFSETS[i]});
        poke_word(DRV_SEG, Dsp7::cs::play_idle, 1);
        poke_word(DRV_SEG, Dsp7::cs::dsp_play_idle, 1);
    }

    CallResult wait_for(uint32_t ms) {
        wait_ms = ms;
        return run(wait, RoutineKind::NEAR, {});
    }

    // The bytes written to the DSP's command port.
    std::vector<uint8_t> dsp_bytes() const {
        std::vector<uint8_t> b;
        for (auto [port, value] : outs)
            if (port == 0x22C) b.push_back(value);
        return b;
    }
    // Port writes to the given ports, in order.
    std::vector<std::pair<uint16_t, uint8_t>> outs_to(std::initializer_list<uint16_t> ports) const {
        std::vector<std::pair<uint16_t, uint8_t>> w;
        for (auto o : outs)
            for (uint16_t p : ports)
                if (o.first == p) w.push_back(o);
        return w;
    }
    // The OPL's register writes: index, then data.
    size_t opl_write_count() const {
        size_t n = 0;
        for (auto [port, value] : outs) n += port == 0x389;
        return n;
    }
};

}  // namespace dsp7_test
