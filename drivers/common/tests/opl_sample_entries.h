// The OPL sample start entered at each point after one of its calls, with
// the frame that the start has built by then: the chip writes that follow
// that point, none before it, and the start's own way out. For the drivers
// that carry the start (their offsets through D::code).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/read_log.h"

namespace opl_sample_test {

struct Write {
    uint8_t reg, value;
    bool operator==(const Write&) const = default;
};
inline void PrintTo(const Write& w, std::ostream* os) { *os << std::hex << "{" << int(w.reg) << "=" << int(w.value) << "}"; }

// The start's chip writes in order, and the points after each call: the
// stop's return (0B5Ch), then the return of each write.
inline const std::vector<Write> START_WRITES = {{0x01, 0x20}, {0x20, 0x21}, {0x60, 0xF0}, {0x80, 0xF0},
                                                {0xC0, 0x01}, {0xE0, 0x00}, {0x43, 0x3F}, {0xA0, 0x8F},
                                                {0xB0, 0x2E}, {0xB0, 0x20}, {0xA0, 0x00}};
constexpr uint16_t AFTER_STOP = 0x0B5C;
constexpr uint16_t AFTER_WRITE[11] = {0x0BEF, 0x0BF5, 0x0BFB, 0x0C01, 0x0C07, 0x0C0D,
                                      0x0C13, 0x0C1D, 0x0C23, 0x0C45, 0x0C4B};

inline std::vector<Write> writes_at(const RoutineMachine& m, uint16_t base = 0x388) {
    std::vector<Write> w;
    int reg = -1;
    for (auto [port, value] : m.outs) {
        if (port == base) reg = value;
        else if (port == base + 1 && reg >= 0) w.push_back({uint8_t(reg), value}), reg = -1;
    }
    return w;
}

// The sound record the cases start, in the game's data segment.
constexpr uint16_t REC = 0x0800;

inline uint16_t entry_offset;
inline uint16_t g_handler;
inline int g_row;
inline uint32_t g_start_frame;  // the linear address SS:BP of the start's frame

// The frame as the start has it past its first steps: BP, the registers
// the driver saves with it, DS; then the jump to the entry.
template <class D>
void enter_start() {
    auto push = [](uint16_t v) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, v);
    };
    push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    g_start_frame = cpu_linear(cpu_regs.SS, cpu_regs.BP);
    if constexpr (D::sample_start_saves_si_di) push(cpu_regs.SI), push(cpu_regs.DI);
    push(cpu_regs.DS);
    EXPECT_TRUE(driver_table[D::row].entry(entry_offset)) << std::hex << entry_offset;
}

// The sound record at REC (three bytes 1, 2, 3 in format 0 unless given),
// the timer's divisor the game sets, and the start's entry at the driver's
// offset given.
template <class D, class M>
void prepare_start(M& m, uint16_t entry, uint8_t format = 0, const std::vector<uint8_t>& data = {1, 2, 3}) {
    m.set_sound(REC, format, data);
    m.poke_word(driver_test::DRV_SEG, D::cs::game_timer_divisor, 11932);
    entry_offset = entry;
}

// The start entered at the entry set, playing REC at the rate given, once.
template <class D, class M>
CallResult run_start(M& m, uint16_t rate = 8000) {
    return m.run(enter_start<D>, RoutineKind::FAR, {uint16_t(0), Far{REC, driver_test::DATA_SEG}, rate, uint16_t(1)});
}

template <class D, class M>
void expect_start_entries_write_what_follows() {
    std::vector<std::pair<uint16_t, size_t>> entries = {{AFTER_STOP, 0}};
    for (size_t k = 0; k < std::size(AFTER_WRITE); k++) entries.push_back({AFTER_WRITE[k], k + 1});
    for (auto [fma7_off, first] : entries) {
        SCOPED_TRACE(testing::Message() << std::hex << fma7_off);
        M m;
        prepare_start<D>(m, D::code(fma7_off));
        CallResult r = run_start<D>(m);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(writes_at(m), std::vector<Write>(START_WRITES.begin() + long(first), START_WRITES.end()));
        EXPECT_EQ(r.regs.IF, 1);
    }
}

// The start's reads of its frame, entered after the stop or after any of
// its writes: from the stop's return the passes' byte (e, MOV AL,[BP+0Eh],
// the byte alone) is read for its store after the idle word's, and only
// then the record's pointer
// (LES BX,[BP+8]: o, then s); every entry reads the rate (r, [BP+0Ch]) for
// its clamp; the points after the set-up's first write read no pointer.
template <class D, class M>
void expect_start_reads_the_record_after_the_passes() {
    std::vector<std::pair<uint16_t, const char*>> entries = {{AFTER_STOP, "eosr"}};
    for (uint16_t at : AFTER_WRITE) entries.push_back({at, "r"});
    for (auto [fma7_off, want] : entries) {
        SCOPED_TRACE(testing::Message() << std::hex << fma7_off);
        M m;
        prepare_start<D>(m, D::code(fma7_off));
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(run_start<D>(m).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, g_start_frame, {{8, 'o'}, {10, 's'}, {12, 'r'}, {14, 'e'}}), want);
        for (const ReadSeen& r : seen)
            if (r.linear == g_start_frame + 14) {
                EXPECT_EQ(r.width, 1) << "the passes";
            }
    }
}

// The runs of the start after each of its writes begin at that write's
// return point: entered after the stop or after a write, every later
// return point starts one run, once, in order (the runs whose places are
// not known stand at the entry).
inline std::vector<uint16_t> g_start_runs;
inline void (*g_start_hook_before)(uint16_t) = nullptr;

template <class D, class M>
void expect_start_runs_begin_at_the_writes_returns() {
    for (size_t first = 0; first <= std::size(AFTER_WRITE); first++) {
        const uint16_t fma7_off = first == 0 ? AFTER_STOP : AFTER_WRITE[first - 1];
        SCOPED_TRACE(testing::Message() << std::hex << fma7_off);
        M m;
        prepare_start<D>(m, D::code(fma7_off));
        g_start_runs.clear();
        g_start_hook_before = cpu_insn_hook;
        cpu_insn_hook = [](uint16_t ip) {
            for (uint16_t at : AFTER_WRITE)
                if (ip == D::code(at) && ip != entry_offset) g_start_runs.push_back(ip);
            if (g_start_hook_before) g_start_hook_before(ip);
        };
        CallResult r = run_start<D>(m);
        cpu_insn_hook = g_start_hook_before;
        ASSERT_TRUE(r.returned);
        std::vector<uint16_t> later;
        for (size_t k = first; k < std::size(AFTER_WRITE); k++) later.push_back(D::code(AFTER_WRITE[k]));
        EXPECT_EQ(g_start_runs, later);
    }
}

// Entered at any of its points, the start reports the run there once and
// first: the places no text gives (after the stop, the first write's run,
// the timer's wait) stand at the start's own entry.
template <class D, class M>
void expect_start_points_report_once() {
    const uint16_t start = D::addr[size_t(D::sample_start)].off;
    std::vector<uint16_t> points = {AFTER_STOP};
    points.insert(points.end(), std::begin(AFTER_WRITE), std::end(AFTER_WRITE));
    for (uint16_t fma7_off : points) {
        SCOPED_TRACE(testing::Message() << std::hex << fma7_off);
        M m;
        prepare_start<D>(m, D::code(fma7_off));
        BlockStamps blocks;
        CallResult r = run_start<D>(m);
        ASSERT_TRUE(r.returned);
        ASSERT_FALSE(blocks.stamps.empty());
        EXPECT_EQ(blocks.stamps.front().ip, entry_offset);
        EXPECT_EQ(blocks.ips_in(entry_offset, uint16_t(entry_offset + 1)).size(), 1u);
        if (fma7_off <= AFTER_WRITE[8]) {
            EXPECT_FALSE(blocks.ips_in(start, uint16_t(start + 1)).empty()) << "the wait stands at the start";
        }
    }
}

using driver_test::Run;

// A tick's state: a three-byte sample at REC playing from `pos` (REC + 32h
// is its first byte) to its end one word on, the chain count `chain`, and
// no port waits. `data_start` is the sample's first byte too where the tick
// ends the pass.
template <class D, class M>
void prime_tick(M& m, uint16_t pos, bool at_end = false, uint16_t chain = 5) {
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    m.set_sound(REC, 0, {0, 0, 0});
    if (at_end) {
        m.poke_word(driver_test::DRV_SEG, D::cs::data_start, REC + 0x32);
        m.poke_word(driver_test::DRV_SEG, uint16_t(D::cs::data_start + 2), driver_test::DATA_SEG);
    }
    m.poke_word(driver_test::DRV_SEG, D::cs::play_pos, pos);
    m.poke_word(driver_test::DRV_SEG, uint16_t(D::cs::play_pos + 2), driver_test::DATA_SEG);
    m.poke_word(driver_test::DRV_SEG, D::cs::data_end, REC + 0x32 + 2);
    m.poke_word(driver_test::DRV_SEG, D::cs::chain_count, chain);
}

// The handler's pushes of AX, BX and DS over the interrupt frame, as its
// inner entries find them; then the jump to the entry.
inline void enter_end() {
    if (entry_offset != g_handler)
        for (uint16_t word : {cpu_regs.AX, cpu_regs.BX, cpu_regs.DS}) {
            cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
            cpu_write_word(cpu_regs.SS, cpu_regs.SP, word);
        }
    EXPECT_TRUE(driver_table[g_row].entry(entry_offset)) << std::hex << entry_offset;
}

// The end of playback's runs, in both handlers: entered at the handler on
// the tick that uses up the last pass, the run that puts the timer back
// goes on up to the first write's CALL (its OUTs end no run): the idle
// flag's store, the vector's six through ES = 0, the PIT's six and the
// write's MOV AX and CALL, fifteen; each later
// write is a run of two (MOV AX; CALL opl_write) from the return point of
// the write before it, and the jump back a run of one from the last. The
// same entered at each write's return point; the chain step's runs after
// it stand at the handler's start. opl_write stands in as a bare
// RET and the ports cost nothing, so that each stamp's charge is the run's.
template <class D, class M>
void expect_end_of_playback_runs() {
    using Rid = typename D::Rid;
    auto off = [](Rid id) { return D::addr[size_t(id)].off; };
    struct Handler {
        Rid isr, after[3];
    };
    const Handler handlers[2] = {
        {Rid::opl_sample_isr, {Rid::opl_sample_isr_at_a59, Rid::opl_sample_isr_at_a5f, Rid::opl_sample_isr_at_a64}},
        {Rid::opl_sample_delta_isr,
         {Rid::opl_sample_delta_isr_at_b3e, Rid::opl_sample_delta_isr_at_b44, Rid::opl_sample_delta_isr_at_b49}}};
    driver_test::StandIn<D> bare(Rid::opl_write);
    for (const Handler& h : handlers) {
        const uint16_t isr = off(h.isr), r0 = off(h.after[0]), r1 = off(h.after[1]), r2 = off(h.after[2]);
        const std::vector<std::pair<uint16_t, std::vector<Run>>> cases = {
            {isr, {{isr, 15}, {r0, 2}, {r1, 2}, {r2, 1}}},
            {r0, {{r0, 2}, {r1, 2}, {r2, 1}}},
            {r1, {{r1, 2}, {r2, 1}}},
            {r2, {{r2, 1}}},
        };
        for (const auto& [at, want] : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << at);
            M m;
            prime_tick<D>(m, REC + 0x32 + 2, true);
            m.poke(driver_test::DRV_SEG, D::cs::plays_left, {1});
            m.poke(driver_test::DRV_SEG, D::cs::nibble_phase, {0x00});
            g_row = D::row, g_handler = isr, entry_offset = at;
            BlockStamps blocks;
            CallResult r = m.run(enter_end, RoutineKind::ISR, {});
            EXPECT_TRUE(r.returned);
            // The runs up to the jump back; from the handler's start, its
            // last four.
            const size_t last = blocks.find(r2);
            ASSERT_LT(last, blocks.stamps.size());
            ASSERT_GE(last + 1, want.size());
            EXPECT_EQ(driver_test::runs_of(blocks, last + 1 - want.size(), last), want);
            if (at != isr) {
                EXPECT_EQ(last + 1, want.size()) << "no run before the entry's";
            }
            // The chain step after the jump back has no place of its own
            // known: its runs stand at the handler's start, from every entry.
            ASSERT_GT(blocks.stamps.size(), last + 1);
            for (size_t i = last + 1; i < blocks.stamps.size(); i++) EXPECT_EQ(blocks.stamps[i].ip, isr) << i;
        }
    }
}

// The tick that reaches the data's end with passes left to play costs the
// decrement of the count and the jump on it more than the one that repeats
// without end (a count of 0): two instructions, in both handlers.
template <class D, class M>
void expect_pass_decrement_charged() {
    using Rid = typename D::Rid;
    for (Rid isr : {Rid::opl_sample_isr, Rid::opl_sample_delta_isr}) {
        const uint16_t at = D::addr[size_t(isr)].off;
        SCOPED_TRACE(testing::Message() << std::hex << at);
        uint64_t cost[2];
        for (int k = 0; k < 2; k++) {
            M m;
            prime_tick<D>(m, REC + 0x32 + 2, true);
            m.poke(driver_test::DRV_SEG, D::cs::plays_left, {uint8_t(k == 0 ? 0 : 2)});
            m.poke(driver_test::DRV_SEG, D::cs::nibble_phase, {0x00});
            g_row = D::row, g_handler = at, entry_offset = at;
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.run(enter_end, RoutineKind::ISR, {}).returned);
            cost[k] = cpu_cycles - before;
            EXPECT_EQ(m.byte(driver_test::DRV_SEG, D::cs::plays_left), k == 0 ? 0 : 1);
        }
        EXPECT_EQ(cost[1] - cost[0], 2u);
    }
}

// The pass count is compared in memory and, where it is not 0, taken down
// by DEC in memory: a tick at the data's end reads it once with no count
// (0: without end) and twice with passes left, in both handlers.
template <class D, class M>
void expect_pass_count_read_at_its_test_and_decrement() {
    using Rid = typename D::Rid;
    for (Rid isr : {Rid::opl_sample_isr, Rid::opl_sample_delta_isr}) {
        const uint16_t at = D::addr[size_t(isr)].off;
        for (const uint8_t left : {uint8_t(0), uint8_t(2)}) {
            SCOPED_TRACE(testing::Message() << std::hex << at << ", " << int(left));
            M m;
            prime_tick<D>(m, REC + 0x32 + 2, true);
            m.poke(driver_test::DRV_SEG, D::cs::plays_left, {left});
            m.poke(driver_test::DRV_SEG, D::cs::nibble_phase, {0x00});
            g_row = D::row, g_handler = at, entry_offset = at;
            size_t reads = 0;
            {
                ReadLog log;
                ASSERT_TRUE(m.run(enter_end, RoutineKind::ISR, {}).returned);
                for (const ReadSeen& r : log.all())
                    reads += r.linear == cpu_linear(driver_test::DRV_SEG, D::cs::plays_left);
            }
            EXPECT_EQ(reads, left == 0 ? 1u : 2u);
        }
    }
}

// A tick inside the data adds 1 to the position's offset in memory: its
// INC reads the word again after the position's load (offset o, segment s)
// and the end's compare (e), in both handlers (the delta handler on the
// tick that takes a new byte).
template <class D, class M>
void expect_position_stepped_in_place() {
    using Rid = typename D::Rid;
    for (Rid isr : {Rid::opl_sample_isr, Rid::opl_sample_delta_isr}) {
        const uint16_t at = D::addr[size_t(isr)].off;
        SCOPED_TRACE(testing::Message() << std::hex << at);
        M m;
        prime_tick<D>(m, REC + 0x32);
        m.poke(driver_test::DRV_SEG, D::cs::nibble_phase, {0x00});
        g_row = D::row, g_handler = at, entry_offset = at;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.run(enter_end, RoutineKind::ISR, {}).returned);
            got = read_letters(log.all(), cpu_linear(driver_test::DRV_SEG, 0),
                               {{D::cs::play_pos, 'o'}, {D::cs::play_pos + 2, 's'}, {D::cs::data_end, 'e'}});
        }
        EXPECT_EQ(got, "oseo");
        EXPECT_EQ(m.word(driver_test::DRV_SEG, D::cs::play_pos), REC + 0x32 + 1);
    }
}

// Each handler's first run opens with PUSH AX, PUSH BX, PUSH DS and DS =
// CS (PUSH CS; POP DS: no MOV copies a segment register into another),
// five instructions, and goes on to its first jump, charged before anything
// else of the tick: the 8-bit handler's byte read and test (5 more), the
// delta handler's phase (3 more).
template <class D, class M>
void expect_handlers_open_with_their_pushes() {
    using Rid = typename D::Rid;
    for (auto [isr, opening] : {std::pair<Rid, uint64_t>{Rid::opl_sample_isr, 5 + 5}, {Rid::opl_sample_delta_isr, 5 + 3}}) {
        const uint16_t at = D::addr[size_t(isr)].off;
        SCOPED_TRACE(testing::Message() << std::hex << at);
        M m;
        prime_tick<D>(m, REC + 0x32);
        g_row = D::row, g_handler = at, entry_offset = at;
        BlockStamps blocks;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.run(enter_end, RoutineKind::ISR, {}).returned);
        const size_t first = blocks.find(at);
        ASSERT_LT(first, blocks.stamps.size());
        EXPECT_EQ(blocks.stamps[first].cycles - (first ? blocks.stamps[first - 1].cycles : before), opening);
    }
}

// The start's run up to its stop: PUSH DS, DS = CS by PUSH CS; POP DS,
// CALL opl_sample_stop, four instructions (the six bytes before the stop's
// return point) after the `lead` ones of the slot before it (its JMP
// included). `voice` is the first word the driver plays through the FM
// chip for.
inline uint64_t g_cycles_at_stop = 0;
inline void note_stop() {
    g_cycles_at_stop = cpu_cycles;
    Routine::ret_near();
}
template <class D, class M>
void expect_start_saves_ds_before_the_stop(uint16_t voice, uint64_t lead) {
    M m;
    m.set_sound(0x0800, 0, {});
    driver_test::StandIn<D> stop(D::Rid::opl_sample_stop, note_stop);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.slot(17, {voice, Far{0x0800, driver_test::DATA_SEG}, uint16_t(8000), uint16_t(1)}).returned);
    EXPECT_EQ(g_cycles_at_stop - before, lead + 4);
}

// The start's two ways out after its stop: a record of length 0 sets the
// idle word, enables interrupts and returns (the flag's MOV, STI, POP DS,
// POP BP, RETF), and the end after the rate's PIT writes; where the driver
// saved SI and DI with the frame, both also pop them. Entered after the
// stop; the last run's charge is read.
template <class D, class M>
void expect_start_ways_out_charge_their_instructions() {
    constexpr uint64_t POPS = D::sample_start_saves_si_di ? 2 : 0;
    const struct {
        uint16_t fma7_off;
        std::vector<uint8_t> data;
        uint64_t charge;
    } cases[] = {{AFTER_STOP, {}, 5 + POPS}, {AFTER_WRITE[10], {1, 2, 3}, 19 + POPS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fma7_off);
        M m;
        prepare_start<D>(m, D::code(c.fma7_off), 0, c.data);
        BlockStamps blocks;
        CallResult r = run_start<D>(m);
        ASSERT_TRUE(r.returned);
        ASSERT_FALSE(blocks.stamps.empty());
        EXPECT_EQ(blocks.charge(blocks.stamps.size() - 1), c.charge);
        EXPECT_EQ(r.regs.IF, 1);
    }
}

// The start's tail from the last hold write's return: the rate's load and
// its test against 100 (three), then below 100 the raise and the jump past
// the upper test, from 100 on the upper test (two each), at 20000 or more
// the lowering (one), and one run from the dividend to the RETF: the two
// divides, the stores, the PIT's reload, STI and the way out. The runs after
// the first stand at the start's entry; the divisor shows the path taken.
template <class D, class M>
void expect_start_tail_runs_by_rate() {
    constexpr uint64_t OUT = 19 + (D::sample_start_saves_si_di ? 2 : 0);
    const uint16_t start = D::addr[size_t(D::sample_start)].off, at = D::code(AFTER_WRITE[10]);
    const struct {
        uint16_t rate, divisor;
        std::vector<Run> runs;
    } cases[] = {
        {50, 11931, {{at, 3}, {start, 2}, {start, OUT}}},
        {8000, 149, {{at, 3}, {start, 2}, {start, OUT}}},
        {30000, 59, {{at, 3}, {start, 2}, {start, 1}, {start, OUT}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        M m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        prepare_start<D>(m, at);
        BlockStamps blocks;
        CallResult r = run_start<D>(m, c.rate);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(driver_test::runs_of(blocks, 0, blocks.stamps.size() - 1), c.runs);
        std::vector<std::pair<uint16_t, uint8_t>> pit;
        for (auto o : m.outs)
            if (o.first == 0x40) pit.push_back(o);
        EXPECT_EQ(pit, (std::vector<std::pair<uint16_t, uint8_t>>{{0x40, uint8_t(c.divisor)},
                                                                  {0x40, uint8_t(c.divisor >> 8)}}));
    }
}

// The level write of both handlers: from PUSH CX to the index's OUT and
// the delay's load (eight), a pass of the delay (IN; LOOP) for each status
// read, each taken LOOP a poll, and after the last pass the value's write
// and the saved registers back: INC DX, AL = the level, OUT, POP DX, POP
// CX (five); then the chain step's two runs. The level written differs
// from the last one, so the write happens.
template <class D, class M>
void expect_level_write_runs() {
    using Rid = typename D::Rid;
    constexpr uint16_t DELAY = 3;
    for (Rid isr : {Rid::opl_sample_isr, Rid::opl_sample_delta_isr}) {
        const uint16_t at = D::addr[size_t(isr)].off;
        SCOPED_TRACE(testing::Message() << std::hex << at);
        const bool delta = isr == Rid::opl_sample_delta_isr;
        const uint16_t reads = delta && D::delta_index_reads ? D::delta_index_reads : DELAY;
        M m;
        prime_tick<D>(m, REC + 0x32);
        m.poke(driver_test::DRV_SEG, D::cs::nibble_phase, {0xFF});
        m.poke(driver_test::DRV_SEG, D::cs::last_level, {0xFF});
        m.poke_word(driver_test::DRV_SEG, D::cs::opl_index_delay, DELAY);
        g_row = D::row, g_handler = at, entry_offset = at;
        BlockStamps blocks;
        ASSERT_TRUE(m.run(enter_end, RoutineKind::ISR, {}).returned);
        std::vector<Run> want = {{at, 8}};
        for (uint16_t k = 0; k < reads; k++) want.push_back({at, 2});
        for (uint64_t c : {5, 4, 6}) want.push_back({at, c});
        ASSERT_GE(blocks.stamps.size(), want.size());
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.stamps.size() - want.size(), blocks.stamps.size() - 1), want);
    }
}

// The chain step that ends both handlers' ticks: DEC and the jump on it,
// then on the count's last tick the reload (MOV AX; MOV), POP DS, POP BX,
// POP AX and the far jump into the displaced handler, six; else the end of
// interrupt (MOV AL; OUT), the three pops and IRET, six. A tick with no
// level write, so that the chain step's runs are the last two.
template <class D, class M>
void expect_chain_step_runs() {
    using Rid = typename D::Rid;
    for (Rid isr : {Rid::opl_sample_isr, Rid::opl_sample_delta_isr})
        for (uint16_t count : {uint16_t(1), uint16_t(5)}) {
            const uint16_t at = D::addr[size_t(isr)].off;
            SCOPED_TRACE(testing::Message() << std::hex << at << " count " << count);
            M m;
            prime_tick<D>(m, REC + 0x32, false, count);
            m.poke(driver_test::DRV_SEG, D::cs::nibble_phase, {0xFF});
            m.poke(driver_test::DRV_SEG, D::cs::last_level, {0x00});
            m.poke_word(driver_test::DRV_SEG, D::cs::saved_timer_vector, 0xFE08);
            m.poke_word(driver_test::DRV_SEG, uint16_t(D::cs::saved_timer_vector + 2), 0xF000);
            m.poke_word(driver_test::DRV_SEG, D::cs::chain_reload, 7);
            g_row = D::row, g_handler = at, entry_offset = at;
            BlockStamps blocks;
            ASSERT_TRUE(m.run(enter_end, RoutineKind::ISR, {}).returned);
            ASSERT_GE(blocks.stamps.size(), 2u);
            EXPECT_EQ(driver_test::runs_of(blocks, blocks.stamps.size() - 2, blocks.stamps.size() - 1),
                      (std::vector<Run>{{at, 4}, {at, 6}}));
            EXPECT_EQ(m.word(driver_test::DRV_SEG, D::cs::chain_count), count == 1 ? 7 : count - 1);
        }
}

// The start's stretch from the stop's return to the format's jump: CLI, the
// idle word's store, the passes' load and store, the record's LES and the
// data's offset, the handler's offset loaded, the format's test and jump:
// nine. A delta sample then takes its reference byte (six); both go on
// where the jump lands with the two far pointers' four stores, the length's
// load and JCXZ (six). Then a length of 0 leaves (the flag, STI, the pops,
// RETF); any other goes on to the end (ADD, DEC, the store), the vector's
// save (XOR AX,AX; MOV ES,AX; two loads, two stores) and its new words (two
// stores), eleven, and the first write. The first runs, by format and length.
template <class D, class M>
void expect_start_first_runs_by_format() {
    constexpr uint64_t POPS = D::sample_start_saves_si_di ? 2 : 0;
    const uint16_t start = D::addr[size_t(D::sample_start)].off, at = D::code(AFTER_STOP);
    const struct {
        uint8_t format;
        std::vector<uint8_t> data;
        std::vector<Run> runs;
    } cases[] = {
        {0, {}, {{at, 9}, {start, 6}, {start, 5 + POPS}}},
        {0, {1, 2, 3}, {{at, 9}, {start, 6}, {start, 11}, {start, 2}}},
        {6, {}, {{at, 9}, {start, 6}, {start, 6}, {start, 5 + POPS}}},
        {6, {1, 2, 3}, {{at, 9}, {start, 6}, {start, 6}, {start, 11}, {start, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " length " << c.data.size());
        M m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        prepare_start<D>(m, at, c.format, c.data);
        BlockStamps blocks;
        CallResult r = run_start<D>(m);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(driver_test::runs_of(blocks, 0, c.runs.size() - 1), c.runs);
    }
}

// The start's wait on the timer after the tone's key-on: the PIT's reload
// written (a run of six from the key-on's return), then each pass of the wait
// MOV AL,06h; OUT 43h; IN; MOV AH,AL; IN; XCHG AH,AL; CMP; JG, eight, up
// to the first hold write's MOV AX and CALL.
template <class D, class M>
void expect_start_wait_passes_charge_eight() {
    const uint16_t start = D::addr[size_t(D::sample_start)].off, at = D::code(AFTER_WRITE[8]);
    M m;
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    prepare_start<D>(m, at);
    BlockStamps blocks;
    CallResult r = run_start<D>(m);
    ASSERT_TRUE(r.returned);
    // Up to the first run of the register write the hold write calls.
    size_t hold = 1;
    while (hold < blocks.stamps.size() && blocks.stamps[hold].ip == start) hold++;
    ASSERT_LT(hold, blocks.stamps.size());
    ASSERT_GE(hold, 3u);
    std::vector<Run> want = {{at, 6}};
    for (size_t i = 1; i + 1 < hold; i++) want.push_back({start, 8});
    want.push_back({start, 2});
    EXPECT_EQ(driver_test::runs_of(blocks, 0, hold - 1), want);
}

// Started through slot 17, the run after the stop's return reports that
// return point (0B5Ch in FMA7's numbering), once, with the nine of the
// stretch up to the format's jump, as where the start is entered there.
template <class D, class M>
void expect_start_runs_on_at_the_stops_return(uint16_t voice) {
    driver_test::StandIn<D> stop(D::Rid::opl_sample_stop);
    M m;
    m.set_sound(REC, 0, {});
    BlockStamps blocks;
    ASSERT_TRUE(m.slot(17, {voice, Far{REC, driver_test::DATA_SEG}, uint16_t(8000), uint16_t(1)}).returned);
    const uint16_t at = D::code(AFTER_STOP);
    ASSERT_EQ(blocks.ips_in(at, uint16_t(at + 1)).size(), 1u);
    EXPECT_EQ(blocks.charge(blocks.find(at)), 9u);
}

// The delta handler's tick by the phase it finds, the level unchanged: the
// pushes (five) and the phase's XOR and jump (three), one run, then for a new byte the
// read and the end's test (five) and INC play_pos, the byte's store and
// four SHR AL,1 for its high half (six); for the held byte's low half
// its load, AND and jump (three); then the step's sum and the level's
// look-up and test (five, four) and the chain step (four, six).
template <class D, class M>
void expect_delta_tick_runs_by_phase() {
    const uint16_t at = D::addr[size_t(D::Rid::opl_sample_delta_isr)].off;
    const struct {
        uint8_t phase;
        std::vector<uint64_t> runs;
    } cases[] = {{0x00, {5 + 3, 5, 6, 5, 4, 4, 6}}, {0xFF, {5 + 3, 3, 5, 4, 4, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.phase));
        M m;
        prime_tick<D>(m, REC + 0x32);
        m.poke(driver_test::DRV_SEG, D::cs::nibble_phase, {c.phase});
        m.poke(driver_test::DRV_SEG, D::cs::current_sample, {0});
        for (uint16_t i = 0; i < 16; i++) m.poke(driver_test::DRV_SEG, uint16_t(D::cs::delta_table + i), {0});
        m.poke(driver_test::DRV_SEG, D::cs::level_table, {0x11});
        m.poke(driver_test::DRV_SEG, D::cs::last_level, {0x11});
        g_row = D::row, g_handler = at, entry_offset = at;
        BlockStamps blocks;
        ASSERT_TRUE(m.run(enter_end, RoutineKind::ISR, {}).returned);
        std::vector<Run> want;
        for (uint64_t n : c.runs) want.push_back({at, n});
        EXPECT_EQ(driver_test::runs_of(blocks, 0, blocks.stamps.size() - 1), want);
    }
}

// The set-up's writes after the first, each a run from the return of the
// one before: MOV AX and CALL opl_write, two; the tone's F-number (A0h =
// 8Fh) also the CLI before them and one instruction for the three bytes its
// ten leave over, four, interrupts still on as its run starts and off at its
// call; then the PIT's reload, six. opl_write stands
// in as STI and RET, and the ports cost nothing.
struct WriteSeen {
    uint16_t ax;
    uint8_t if_flag;
    bool operator==(const WriteSeen&) const = default;
};
inline void PrintTo(const WriteSeen& w, std::ostream* os) { *os << std::hex << w.ax << " IF " << int(w.if_flag); }
inline std::vector<WriteSeen> g_writes_seen;
inline void note_write() {
    g_writes_seen.push_back({cpu_regs.AX, cpu_regs.IF});
    cpu_regs.IF = 1;
    Routine::ret_near();
}
inline uint16_t g_tone_run;
inline int g_if_at_tone_run;
inline void note_tone_run(uint16_t ip) {
    if (ip == g_tone_run) g_if_at_tone_run = cpu_regs.IF;
}

template <class D, class M>
void expect_start_set_up_writes_charge_their_runs() {
    driver_test::StandIn<D> write(D::Rid::opl_write, note_write);
    M m;
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    prepare_start<D>(m, D::code(AFTER_WRITE[0]));
    g_writes_seen.clear();
    g_tone_run = D::code(AFTER_WRITE[6]), g_if_at_tone_run = -1;
    void (*kept)(uint16_t) = cpu_insn_hook;
    cpu_insn_hook = note_tone_run;
    CallResult r;
    std::vector<Run> runs;
    {
        BlockStamps blocks;
        r = run_start<D>(m);
        runs = driver_test::runs_of(blocks, 0, 8);
    }
    cpu_insn_hook = kept;
    ASSERT_TRUE(r.returned);
    std::vector<Run> want;
    for (size_t k = 0; k < 8; k++) want.push_back({D::code(AFTER_WRITE[k]), k == 6 ? 4u : 2u});
    want.push_back({D::code(AFTER_WRITE[8]), 6});
    EXPECT_EQ(runs, want);
    EXPECT_EQ(g_if_at_tone_run, 1);
    ASSERT_GE(g_writes_seen.size(), 8u);
    EXPECT_EQ((std::vector<WriteSeen>(g_writes_seen.begin() + 5, g_writes_seen.begin() + 8)),
              (std::vector<WriteSeen>{{0x433F, 1}, {0xA08F, 0}, {0xB02E, 1}}));
}

}  // namespace opl_sample_test
