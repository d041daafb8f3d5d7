// The channel notes-off slot's runs, for the drivers that carry the FM
// engine: the frame, the voice and its test (5); a sample voice's CALL of
// its stop and the JMP to the exit after it, a run each (after the second
// sample voice's own test, where the driver has one); an FM voice's DEC AX
// and CALL fm_key_off; and the exit, POP BP; RETF. The callees stand in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

namespace fm_notes_off_test {

template <class D, class M>
void expect_notes_off_runs(typename D::Rid voice_0_stop) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> key_off(Rid::fm_key_off), stop_0(voice_0_stop), stop(Rid::opl_sample_stop);
    const uint16_t start = D::addr[size_t(Rid::drv_slot_channel_notes_off)].off;
    const bool second = D::second_sample_voice != 0;
    struct Case {
        uint16_t voice;
        std::vector<uint64_t> runs;
    };
    std::vector<Case> cases = {{0, {5, 1, 1, 2}}, {3, {5, 2, 2}}};
    if (second) {
        cases[1].runs = {5, 2, 2, 2};
        cases.push_back({D::second_sample_voice, {5, 2, 1, 1, 2}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        M m;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x1E, {c.voice}).returned);
        const std::vector<uint64_t> runs = blocks.charges_at(start);
        EXPECT_EQ(runs, c.runs);
    }
}

// fm_key_off's runs, AX = the channel and the register write standing in:
// PUSH AX, PUSH SI and the channel's index into the operator table (five);
// each operator write MOV AX, the operator's offset added, CALL (three); the
// key-off write, whose register needs the channel back from the index (MOV
// AX,SI; SHR AX,1; XCHG AH,AL; ADD AX,B001h; CALL: five); POP SI, POP AX,
// RET.
inline uint16_t g_key_off_at;
inline int g_key_off_row;
inline void enter_key_off() { EXPECT_TRUE(driver_table[g_key_off_row].entry(g_key_off_at)); }

template <class D, class M>
void expect_key_off_runs() {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> write(Rid::opl_write);
    g_key_off_at = D::addr[size_t(Rid::fm_key_off)].off;
    g_key_off_row = D::row;
    for (uint16_t channel : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(channel);
        M m;
        BlockStamps blocks;
        cpu_regs.AX = channel;
        CallResult r = m.run(enter_key_off, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, channel);
        const std::vector<uint64_t> runs = blocks.charges_at(g_key_off_at);
        EXPECT_EQ(runs, (std::vector<uint64_t>{5, 3, 3, 3, 3, 5, 3}));
    }
}

// fm_set_level's runs, the register write standing in, with the
// instrument's connection byte 0 and 1: up to the modulator's CALL the
// pushes, the channel's index, L (MOV AL,CL; MUL CH; MOV CL,6; SHR; INC;
// SHR), the connection's test, the level (the instrument's own, or scaled:
// MOV AL,3Fh; SUB; MUL; SHR; INC; SHR; AND; MOV; SUB and the JMP on),
// K << 6 OR'ed in, the register and the CALL: 23 unscaled, 31 scaled, its
// last run the write's three; the carrier's, always scaled, 15, one run
// from the modulator's return point to its CALL; POP SI, DX, CX, AX and RET.
inline uint16_t g_set_level_at;
inline void enter_set_level() { EXPECT_TRUE(driver_table[g_key_off_row].entry(g_set_level_at)); }

template <class D, class M>
void expect_set_level_runs(uint16_t connection_at) {
    using Rid = typename D::Rid;
    constexpr uint16_t INSTRUMENT = 0x0900;
    driver_test::StandIn<D> write(Rid::opl_write);
    g_set_level_at = D::addr[size_t(Rid::fm_set_level)].off;
    g_key_off_row = D::row;
    const struct {
        uint8_t connection;
        std::vector<uint64_t> to_first_call;
    } cases[] = {{0, {8, 12, 3}}, {1, {8, 12, 8, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.connection));
        M m;
        m.poke(driver_test::DATA_SEG, uint16_t(INSTRUMENT + connection_at), {c.connection});
        BlockStamps blocks;
        cpu_regs.AX = 2;
        cpu_regs.CX = 0x6464;
        cpu_regs.ES = driver_test::DATA_SEG;
        cpu_regs.BX = INSTRUMENT;
        ASSERT_TRUE(m.run(enter_set_level, RoutineKind::NEAR, {}).returned);
        std::vector<uint64_t> want = c.to_first_call;
        want.push_back(15);
        want.push_back(5);
        EXPECT_EQ(blocks.charges_at(g_set_level_at), want);
    }
}

// fm_set_level reads, for each operator, its total level, then its key
// scale level, then its register offset from the table, and then writes:
// the modulator's T K m W, then the carrier's t k c W, with the connection
// byte 0 and 1 (the modulator's own level or its scaled one, loaded alike).
inline std::vector<size_t> g_level_writes;
inline void write_seen() {
    g_level_writes.push_back(read_log_detail::seen.size());
    Routine::ret_near();
}

template <class D, class M>
void expect_set_level_reads_level_key_then_register(uint16_t connection_at) {
    using Rid = typename D::Rid;
    constexpr uint16_t INSTRUMENT = 0x0900, CHANNEL = 2, MODULATOR = 70, CARRIER = 82;
    driver_test::StandIn<D> write(Rid::opl_write, write_seen);
    g_set_level_at = D::addr[size_t(Rid::fm_set_level)].off;
    g_key_off_row = D::row;
    for (uint8_t connection : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(connection));
        M m;
        m.poke(driver_test::DATA_SEG, uint16_t(INSTRUMENT + connection_at), {connection});
        cpu_regs.AX = CHANNEL;
        cpu_regs.CX = 0x6464;
        cpu_regs.ES = driver_test::DATA_SEG;
        cpu_regs.BX = INSTRUMENT;
        g_level_writes.clear();
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.run(enter_set_level, RoutineKind::NEAR, {}).returned);
            const uint32_t inst = cpu_linear(driver_test::DATA_SEG, INSTRUMENT);
            const uint32_t table = cpu_linear(driver_test::DRV_SEG, D::cs::op_offset_table);
            size_t w = 0;
            for (size_t i = 0; i <= log.all().size(); i++) {
                while (w < g_level_writes.size() && g_level_writes[w] == i) got += 'W', w++;
                if (i == log.all().size()) break;
                const std::vector<ReadSeen> one = {log.all()[i]};
                got += read_letters(one, inst, {{MODULATOR + 4, 'T'}, {MODULATOR + 5, 'K'},
                                                {CARRIER + 4, 't'}, {CARRIER + 5, 'k'}});
                got += read_letters(one, table, {{2 * CHANNEL, 'm'}, {2 * CHANNEL + 1, 'c'}});
            }
        }
        EXPECT_EQ(got, "TKmW" "tkcW");
    }
}

// The note-off slot on an FM voice, the register write standing in: the
// frame and the voice's test (five; the second sample voice's two where the
// driver has one), then MOV SI,[BP+8]; ADD AL,AFh; MOV AH,AL; MOV AL,[SI+7];
// CALL (five), the exit POP BP; RETF: the charges at the slot's place
// summed.
template <class D, class M>
void expect_note_off_charge(uint16_t voice_rec) {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_note_off)].off;
    driver_test::StandIn<D> write(Rid::opl_write);
    M m;
    BlockStamps blocks;
    ASSERT_TRUE(m.slot(4, {uint16_t(3), voice_rec}).returned);
    const std::vector<uint64_t> runs = blocks.charges_at(start);
    const uint64_t sum = std::accumulate(runs.begin(), runs.end(), uint64_t(0));
    EXPECT_EQ(sum, 12u + (D::second_sample_voice != 0 ? 2u : 0u));
    // The five up to the CALL are one run: no jump lies between them.
    std::vector<uint64_t> want = {5};
    if constexpr (D::second_sample_voice != 0) want.push_back(2);
    want.push_back(5);
    want.push_back(2);
    EXPECT_EQ(runs, want);
}

// The voice-stop slot on an FM voice, the register write standing in: the
// frame and the voice's test (five), the operator table's index from the
// voice (MOV SI,AX; ADD SI,SI: two, the table read two bytes back), the two
// writes of 3Fh (MOV AX; ADD AH,CS:[SI+table]; CALL: three each), the exit
// POP BP; RETF: the charges at the slot's place summed.
template <class D, class M>
void expect_voice_stop_charge(uint16_t voice_rec) {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_voice_stop)].off;
    driver_test::StandIn<D> write(Rid::opl_write);
    M m;
    BlockStamps blocks;
    ASSERT_TRUE(m.slot(5, {uint16_t(3), voice_rec}).returned);
    const std::vector<uint64_t> runs = blocks.charges_at(start);
    const uint64_t sum = std::accumulate(runs.begin(), runs.end(), uint64_t(0));
    EXPECT_EQ(sum, 15u);
    // The index runs on into the first write's CALL; the second write's run
    // starts at the first's return point.
    EXPECT_EQ(runs, (std::vector<uint64_t>{5, 2 + 3, 3, 2}));
}

}  // namespace fm_notes_off_test
