// The note on slot's runs after its two calls whose return points are known,
// for the drivers that carry the FM engine (their offsets through D::code):
// the FM path's run from fm_pitch_word's return point (014Eh in FMA7's
// numbering) and the sample path's from the sample start's (0138h). The
// routines it calls stand in, so that only the slot's own runs are seen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

namespace fm_note_on_test {

constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400;

inline void far_ret() { Routine::ret_far(); }

// Slot 3 (its JMP at 0009h) on `voice` with key 60; the offsets and charges
// of the runs it made.
template <class D, class M>
std::pair<std::vector<uint16_t>, std::vector<uint64_t>> note_on_runs(typename D::Rid sample_start, uint16_t voice) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word), rate(Rid::fm_sample_rate), level(Rid::fm_set_level);
    driver_test::StandIn<D> start(sample_start, far_ret);
    M m;
    m.poke(driver_test::DATA_SEG, INST + 10, {1});  // the instrument has a sample
    EntryCharge charge;
    CallResult r = m.call_at(0x09, {voice, VOICE, CHANNEL, uint16_t(60), uint16_t(100), Far{INST, driver_test::DATA_SEG}});
    EXPECT_TRUE(r.returned) << voice;
    return {charge.offsets(), charge.charges()};
}

// The FM path's run from the pitch word's store to its register writes is
// one of five instructions at the call's return point; its last run after
// fm_set_level is the frame's end: POP DI, POP BP, RETF, and POP SI first on
// a driver whose note on saves SI. The sample path's last run, ADD SP,10 and
// the frame's end, is one of four (five with POP SI) at its own.
template <class D, class M>
void expect_note_on_runs_after_calls(typename D::Rid sample_start) {
    const uint16_t after_pitch = D::code(0x014E), after_start = D::code(0x0138);
    {
        auto [offsets, charges] = note_on_runs<D, M>(sample_start, 1);
        auto at = std::find(offsets.begin(), offsets.end(), after_pitch);
        ASSERT_NE(at, offsets.end()) << "no run at " << std::hex << after_pitch;
        EXPECT_EQ(std::count(offsets.begin(), offsets.end(), after_pitch), 1);
        EXPECT_EQ(charges[size_t(at - offsets.begin())], 5u);
        EXPECT_EQ(charges.back(), 4u);
    }
    {
        auto [offsets, charges] = note_on_runs<D, M>(sample_start, 0);
        ASSERT_FALSE(offsets.empty());
        EXPECT_EQ(offsets.back(), after_start);
        EXPECT_EQ(charges.back(), 5u);
        EXPECT_EQ(std::count(offsets.begin(), offsets.end(), after_pitch), 0);
    }
}

// The FM path's runs from its pitch word on, at the slot's own places (its
// start and fm_pitch_word's return point): the stores (five), then past the
// jump target where the key-255 path joins: the operator table's index and
// the first silencing write (five), the second (three), A0h + c with p
// reloaded and the register from the voice number (four), B0h + c with p's
// high byte, OR 20h, the register stepped (four); the velocity's 127, test
// and jump (three), the argument's load where +21 asks for it (one); the
// store, the channel's volume, AX = c and the CALL of fm_set_level (seven);
// the exit.
template <class D, class M>
void expect_note_on_fm_tail_runs() {
    using Rid = typename D::Rid;
    using driver_test::Run;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_note_on)].off, after_pitch = D::code(0x014E);
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word), level(Rid::fm_set_level), write(Rid::opl_write);
    const uint64_t exit = 4;
    struct Case {
        const char* what;
        uint16_t key;
        uint8_t use_velocity;
        std::vector<Run> tail;
    };
    const std::vector<Run> writes = {{start, 5}, {start, 3}, {start, 4}, {start, 4}, {start, 3}};
    const Case cases[] = {
        {"key 60, velocity from the argument", 60, 1,
         driver_test::joined(driver_test::joined({{after_pitch, 5}}, writes), {{start, 1}, {start, 7}, {start, exit}})},
        {"key 60, velocity 127", 60, 0,
         driver_test::joined(driver_test::joined({{after_pitch, 5}}, writes), {{start, 7}, {start, exit}})},
        {"key 255", 255, 0, driver_test::joined(writes, {{start, 7}, {start, exit}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        m.poke(driver_test::DATA_SEG, INST + 21, {c.use_velocity});
        BlockStamps blocks;
        const Far inst{INST, driver_test::DATA_SEG};
        ASSERT_TRUE(m.call_at(0x09, {uint16_t(1), VOICE, CHANNEL, c.key, uint16_t(100), inst}).returned);
        std::vector<Run> own;
        for (size_t i = 0; i < blocks.stamps.size(); i++)
            if (blocks.stamps[i].ip == start || blocks.stamps[i].ip == after_pitch)
                own.push_back({blocks.stamps[i].ip, blocks.charge(i)});
        ASSERT_GE(own.size(), c.tail.size());
        EXPECT_EQ(std::vector<Run>(own.end() - std::ptrdiff_t(c.tail.size()), own.end()), c.tail);
        EXPECT_EQ(std::count(own.begin(), own.end(), Run{after_pitch, 5}), c.key == 255 ? 0 : 1);
    }
}

// The key's byte goes into AL (and the record) on both paths, read alone
// from the frame: the widths of the reads of the key's word, for an FM
// voice and for voice 0, the digitised sound's.
template <class D, class M>
void expect_note_on_loads_the_key_as_a_byte(typename D::Rid sample_start) {
    using Rid = typename D::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 14 - 4 - 2);  // seven words, return address, BP
    for (const uint16_t voice : {uint16_t(1), uint16_t(0)}) {
        SCOPED_TRACE(voice);
        driver_test::StandIn<D> pitch(Rid::fm_pitch_word), rate(Rid::fm_sample_rate), level(Rid::fm_set_level);
        driver_test::StandIn<D> start(sample_start, far_ret);
        M m;
        m.poke(driver_test::DATA_SEG, INST + 10, {1});  // the instrument has a digitised sound
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(
                m.call_at(0x09, {voice, VOICE, CHANNEL, uint16_t(60), uint16_t(100), Far{INST, driver_test::DATA_SEG}})
                    .returned);
            seen = log.all();
        }
        std::string widths;
        for (const ReadSeen& r : seen)
            if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(BP + 12))) widths += char('0' + r.width);
        EXPECT_EQ(widths, "1");
    }
}

}  // namespace fm_note_on_test
