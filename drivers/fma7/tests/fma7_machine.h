// The test machine of FMA7: a driver image at a fixed segment holding only
// the data the code reads, the PIT and (unless left out) the OPL2 model on
// the machine's ports, and far calls into the driver by offset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "devices/opl.h"
#include "devices/pit.h"
#include "drivers/common/tests/driver_machine.h"
#include "drivers/fma7/program.h"
#include "game/kit/fixture.h"
#include "machine/links.h"

namespace fma7_test {

using driver_test::DATA_SEG;
using driver_test::DRV_SEG;
using driver_test::call_offset;

// The standard operator offsets of the nine FM channels.
constexpr uint8_t OP_OFFSETS[18] = {0x00, 0x03, 0x01, 0x04, 0x02, 0x05, 0x08, 0x0B, 0x09,
                                    0x0C, 0x0A, 0x0D, 0x10, 0x13, 0x11, 0x14, 0x12, 0x15};

struct OplWrite {
    uint8_t reg, value;
    bool operator==(const OplWrite&) const = default;
};
inline void PrintTo(const OplWrite& w, std::ostream* os) {
    *os << std::hex << "{" << int(w.reg) << "=" << int(w.value) << "}";
}

class Fma7Machine : public driver_test::DriverMachine<Fma7> {
public:
    explicit Fma7Machine(bool with_chip = true) : DriverMachine(drv_fma7_entry) {
        if (with_chip) {
            opl_reset();
            cpu_links.opl_port_write = opl_port_write;
            cpu_links.opl_port_read = opl_port_read;
        }
        // The image: delays as a driver file holds them, the operator
        // offsets, and the sample player idle.
        poke_word(DRV_SEG, Fma7::cs::opl_base_port, 0x388);
        poke_word(DRV_SEG, Fma7::cs::opl_data_delay, 21);
        poke_word(DRV_SEG, Fma7::cs::opl_index_delay, 3);
        for (int i = 0; i < 18; i++) poke(DRV_SEG, uint16_t(Fma7::cs::op_offset_table + i), {OP_OFFSETS[i]});
        poke_word(DRV_SEG, Fma7::cs::play_idle, 1);
    }

    // The chip's register writes among the port writes: index, then data.
    std::vector<OplWrite> opl_writes(uint16_t base = 0x388) const {
        std::vector<OplWrite> w;
        int reg = -1;
        for (auto [port, value] : outs) {
            if (port == base) reg = value;
            else if (port == base + 1 && reg >= 0) w.push_back({uint8_t(reg), value}), reg = -1;
        }
        return w;
    }
};

// fm_key_off's five writes for every channel in turn.
inline std::vector<OplWrite> key_offs() {
    std::vector<OplWrite> w;
    for (int c = 0; c < 9; c++) {
        uint8_t mod = OP_OFFSETS[2 * c], car = OP_OFFSETS[2 * c + 1];
        w.insert(w.end(), {{uint8_t(0x40 + mod), 0x3F}, {uint8_t(0x40 + car), 0x3F},
                           {uint8_t(0x80 + mod), 0x0A}, {uint8_t(0x80 + car), 0x0A},
                           {uint8_t(0xB0 + c), 0x01}});
    }
    return w;
}

// A voice, its channel and its instrument in the caller's data, and the
// driver's pitch and rate tables.
constexpr uint16_t VOICE = 0x0100;   // SoundVoice record in the caller's data
constexpr uint16_t CHANNEL = 0x0200; // SoundChannel record
constexpr uint16_t INST = 0x0400;    // InstrumentRecord
constexpr uint16_t FNUM_C = 0x016B;  // F-number of semitone 0 in the fixture's table

struct Instrument {
    uint8_t use_velocity = 1, connection = 0, sample_on = 0, format = 0;
    int8_t fine_tune = 0;
    uint8_t mod_tl = 20, mod_ksl = 2, car_tl = 10, car_ksl = 1;
};

class VoiceMachine : public Fma7Machine {
public:
    VoiceMachine() {
        for (int n = -24; n < 36; n++)  // semitone words: distinct, n = 0 the fixture's C
            poke_word(DRV_SEG, uint16_t(Fma7::cs::fnum_table + 2 * n), uint16_t(FNUM_C + 0x10 * n));
        for (int k = 0; k < 60; k++)
            poke_word(DRV_SEG, uint16_t(Fma7::cs::sample_rate_table + 2 * k), uint16_t(0x1000 + k));
    }
    void set_instrument(const Instrument& i) {
        poke(DATA_SEG, INST + 5, {i.format});
        poke_word(DATA_SEG, INST + 6, 0x1234);
        poke_word(DATA_SEG, INST + 8, 0x5000);
        poke(DATA_SEG, INST + 10, {i.sample_on});
        poke(DATA_SEG, INST + 17, {uint8_t(i.fine_tune)});
        poke(DATA_SEG, INST + 21, {i.use_velocity});
        poke(DATA_SEG, INST + 68, {i.connection});
        poke(DATA_SEG, INST + 70 + 4, {i.mod_tl, i.mod_ksl});
        poke(DATA_SEG, INST + 82 + 4, {i.car_tl, i.car_ksl});
    }
    CallResult note_on(uint16_t voice, uint16_t key, uint16_t velocity, uint8_t volume) {
        poke(DATA_SEG, CHANNEL + 40, {volume});
        return call_at(0x09, {voice, VOICE, CHANNEL, key, velocity, Far{INST, DATA_SEG}});
    }
};

}  // namespace fma7_test
