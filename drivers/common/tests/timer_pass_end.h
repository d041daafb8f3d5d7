// A timer driver's sample at its last byte, `rec` the sound's record: the
// loop start one byte before the position, the end at the position, a byte
// due (phase 0), `passes` passes left, playing, and the chain's countdown
// away from its call. The handler entered next ends a pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/read_log.h"
#include "machine/cpu.h"

namespace driver_test {

template <class D, class M>
void prime_pass_end(M& m, uint16_t rec, uint8_t passes) {
    m.set_sample(0, {0x11, 0x22});
    m.poke_word(DRV_SEG, D::cs::loop_start, uint16_t(rec + 0x32));
    m.poke_word(DRV_SEG, uint16_t(D::cs::loop_start + 2), DATA_SEG);
    m.poke_word(DRV_SEG, D::cs::sample_pos, uint16_t(rec + 0x33));
    m.poke_word(DRV_SEG, uint16_t(D::cs::sample_pos + 2), DATA_SEG);
    m.poke_word(DRV_SEG, D::cs::sample_end, uint16_t(rec + 0x33));
    m.poke(DRV_SEG, D::cs::nibble_phase, {0});
    m.poke(DRV_SEG, D::cs::repeat_count, {passes});
    m.poke(DRV_SEG, D::cs::sample_playing, {0xFF});
    m.poke_word(DRV_SEG, D::cs::chain_countdown, 5);
}

// With passes left to play, a pass's end costs the count's decrement and the
// jump on it, 2 more than an endless sound's, in each handler of
// `handlers`; `enter` runs the handler at `isr_at`.
template <class D, class M>
void expect_pass_end_charges_decrement(uint16_t rec, std::initializer_list<uint16_t> handlers, void (*enter)(),
                                       uint16_t& isr_at) {
    for (uint16_t at : handlers) {
        SCOPED_TRACE(at);
        uint64_t cost[2];
        for (int k = 0; k < 2; k++) {
            M m;
            cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
            prime_pass_end<D>(m, rec, uint8_t(k == 0 ? 0 : 2));
            isr_at = at;
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.run(enter, RoutineKind::ISR, {}).returned);
            cost[k] = cpu_cycles - before;
            EXPECT_EQ(m.drv(D::cs::repeat_count), k == 0 ? 0 : 1);
        }
        EXPECT_EQ(cost[1] - cost[0], 2u);
    }
}

// The pass count is compared in memory and, where it is not 0, taken down
// by DEC in memory: a pass's end reads it once for an endless sound and
// twice with passes left, in each handler of `handlers`.
template <class D, class M>
void expect_pass_end_reads_count_at_test_and_decrement(uint16_t rec, std::initializer_list<uint16_t> handlers,
                                                       void (*enter)(), uint16_t& isr_at) {
    for (uint16_t at : handlers)
        for (const uint8_t left : {uint8_t(0), uint8_t(2)}) {
            SCOPED_TRACE(testing::Message() << at << ", " << int(left));
            M m;
            prime_pass_end<D>(m, rec, left);
            isr_at = at;
            size_t reads = 0;
            {
                ReadLog log;
                ASSERT_TRUE(m.run(enter, RoutineKind::ISR, {}).returned);
                for (const ReadSeen& r : log.all()) reads += r.linear == cpu_linear(DRV_SEG, D::cs::repeat_count);
            }
            EXPECT_EQ(reads, left == 0 ? 1u : 2u);
        }
}

// The chain step's two ways out after a pass's end, in each handler of
// `handlers`: on the countdown's last tick the reload (MOV AX; MOV), the
// three pops and the far jump into the displaced handler (here the BIOS's),
// else the end of interrupt (MOV AL; OUT), the three pops and IRET: six
// instructions each, the tick's last run.
template <class D, class M>
void expect_chain_step_ways_out(uint16_t rec, std::initializer_list<uint16_t> handlers, void (*enter)(),
                                uint16_t& isr_at) {
    for (uint16_t at : handlers)
        for (uint16_t count : {uint16_t(1), uint16_t(5)}) {
            SCOPED_TRACE(testing::Message() << at << " count " << count);
            M m;
            cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
            prime_pass_end<D>(m, rec, 2);
            m.poke_word(DRV_SEG, D::cs::old_timer_vector, 0xFE08);
            m.poke_word(DRV_SEG, uint16_t(D::cs::old_timer_vector + 2), 0xF000);
            m.poke_word(DRV_SEG, D::cs::chain_reload, 7);
            m.poke_word(DRV_SEG, D::cs::chain_countdown, count);
            isr_at = at;
            BlockStamps blocks;
            ASSERT_TRUE(m.run(enter, RoutineKind::ISR, {}).returned);
            ASSERT_FALSE(blocks.stamps.empty());
            EXPECT_EQ(blocks.charge(blocks.stamps.size() - 1), 6u);
            EXPECT_EQ(m.word(DRV_SEG, D::cs::chain_countdown), count == 1 ? 7 : count - 1);
        }
}

// One handler interrupt's whole charge on a sample set up byte by byte: the
// byte due and the one after it, the delta table's code 3 held, the loop
// and the position at the record's data, the end one byte on (or at the
// position, where the pass ends), the nibble phase, held code and level,
// the last level sent, one pass left, playing, the chain away from its call.
struct HandlerCase {
    const char* why;
    uint16_t at;
    uint8_t byte, phase, held, level, last;
    bool at_end;
    uint64_t want;
};

template <class D, class M>
void expect_handler_charges(uint16_t rec, std::initializer_list<HandlerCase> cases, void (*enter)(), uint16_t& isr_at) {
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.why);
        M m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.set_sample(0, {c.byte, 0x00});
        for (int i = 0; i < 16; i++) m.poke(DRV_SEG, uint16_t(D::cs::delta_table + i), {uint8_t(i == 3 ? 1 : 0)});
        m.poke_word(DRV_SEG, D::cs::loop_start, uint16_t(rec + 0x32));
        m.poke_word(DRV_SEG, uint16_t(D::cs::loop_start + 2), DATA_SEG);
        m.poke_word(DRV_SEG, D::cs::sample_pos, uint16_t(rec + 0x32));
        m.poke_word(DRV_SEG, uint16_t(D::cs::sample_pos + 2), DATA_SEG);
        m.poke_word(DRV_SEG, D::cs::sample_end, uint16_t(rec + (c.at_end ? 0x32 : 0x33)));
        m.poke(DRV_SEG, D::cs::nibble_phase, {c.phase, c.held, c.level});
        m.poke(DRV_SEG, D::cs::last_level, {c.last});
        m.poke(DRV_SEG, D::cs::repeat_count, {1});
        m.poke(DRV_SEG, D::cs::sample_playing, {0xFF});
        m.poke_word(DRV_SEG, D::cs::chain_countdown, 5);
        isr_at = c.at;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.run(enter, RoutineKind::ISR, {}).returned);
        EXPECT_EQ(cpu_cycles - before, c.want);
    }
}

// The play routine's whole charge from the block at `from` (its return
// point after the playback reset) to its return, each case a sound of
// three bytes of `format` played once at `rate`.
struct PlayCase {
    const char* why;
    uint8_t format;
    uint16_t rate;
    uint64_t want;
};

template <class M>
void expect_play_rest_charges(uint16_t from, std::initializer_list<PlayCase> cases) {
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.why);
        M m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.set_sample(c.format, {0x80, 0x80, 0x80});
        BlockStamps blocks;
        ASSERT_TRUE(m.play(c.rate, 1).returned);
        uint64_t total = 0;
        for (size_t i = blocks.find(from); i < blocks.stamps.size(); i++) total += blocks.charge(i);
        EXPECT_EQ(total, c.want);
    }
}

// The port writes the play routine makes once the sound is hooked, each in
// the one run that goes from the handler choice's join to the return (no
// jump or target between them, the OUTs ending none): every write finds
// that run charged whole (`run` instructions); `runs_after` runs follow
// the last write (a target's).
template <class M>
void expect_play_ports_in_one_run(uint16_t at, uint64_t run, std::initializer_list<uint16_t> ports, size_t runs_after) {
    M m;
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    m.set_sample(0, {0x80, 0x80, 0x80});
    BlockStamps blocks;
    OutStamps outs(blocks);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.play(8000, 1).returned);
    std::vector<OutInRun> want;
    for (uint16_t port : ports) want.push_back({port, {at, run}, 0});
    EXPECT_EQ(outs_in_runs(blocks, outs, start, ports), want);
    ASSERT_FALSE(blocks.stamps.empty());
    EXPECT_EQ(blocks.stamps.size() - outs.stamps.back().runs, runs_after);
}

// A handler's port writes at its start (the mask, and what else it sends
// before its first jump) lie in its first run, charged whole before them:
// `first` instructions, the rest of the run after the OUTs with them.
template <class D, class M>
void expect_handler_start_in_one_run(uint16_t rec, uint16_t at, void (*enter)(), uint16_t& isr_at, uint64_t first,
                                     std::initializer_list<uint16_t> ports) {
    M m;
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    m.set_sample(0, {0x30, 0x00});
    m.poke_word(DRV_SEG, D::cs::sample_pos, uint16_t(rec + 0x32));
    m.poke_word(DRV_SEG, uint16_t(D::cs::sample_pos + 2), DATA_SEG);
    m.poke_word(DRV_SEG, D::cs::sample_end, uint16_t(rec + 0x33));
    m.poke(DRV_SEG, D::cs::sample_playing, {0xFF});
    m.poke_word(DRV_SEG, D::cs::chain_countdown, 5);
    isr_at = at;
    BlockStamps blocks;
    OutStamps outs(blocks);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.run(enter, RoutineKind::ISR, {}).returned);
    ASSERT_GE(outs.stamps.size(), ports.size());
    std::vector<OutInRun> want;
    for (uint16_t port : ports) want.push_back({port, {at, first}, 0});
    std::vector<OutInRun> got = outs_in_runs(blocks, outs, start, ports);
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(got, want);
}

}  // namespace driver_test
