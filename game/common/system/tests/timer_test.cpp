// The game's timer: installation, the interrupt handler with its counts,
// BIOS chain and callbacks, the deadline and the waits. Time-driven cases run
// on the real PIT model, interrupt controller and BIOS timer service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/add_flags.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/pit_model.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Timer, Vga, Ega, Cga, Tandy);

constexpr uint64_t PERIOD = 11932;   // PIT ticks between two interrupts at 100 Hz

// The machine's own interrupt controller, PIT model and BIOS timer service
// in place of the fixture's port recorder; the BIOS vector on interrupt 8.
template <class P>
void use_real_timer(GameMachine<P>& m) {
    m.use_machine_ports();
    m.use_machine_interrupts();
    connect_pit_model();
    m.poke_word(0, 0x20, 0xFE08);
    m.poke_word(0, 0x22, 0xF000);
}

template <class P>
uint32_t bios_ticks(GameMachine<P>& m) { return m.dword(0x40, 0x6C); }

// ------------------------------------------------------------ real time

TYPED_TEST(Timer, InstalledAt100HzCountsEveryInterruptAndTicksTheGameEveryFifth) {
    using P = TypeParam;
    GameMachine<P> m;
    use_real_timer(m);
    Fake& callback = m.fake(P::Rid::ctl_poll_controls);
    ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
    const Far isr = GameMachine<P>::far_to(P::Rid::timer_isr);
    EXPECT_EQ(m.word(0, 0x20), isr.off);
    EXPECT_EQ(m.word(0, 0x22), isr.seg);
    EXPECT_EQ(m.ds_word(P::ds::timer_saved_vector), 0xFE08) << "the BIOS vector saved";
    EXPECT_EQ(m.ds_word(P::ds::timer_saved_vector + 2), 0xF000);
    const std::vector<std::pair<uint16_t, uint8_t>> pit = {{0x43, 0xB6}, {0x40, 0x9C}, {0x40, 0x2E}};
    std::vector<std::pair<uint16_t, uint8_t>> seen;
    for (auto o : m.outs)
        if (o.first == 0x40 || o.first == 0x43) seen.push_back(o);
    EXPECT_EQ(seen, pit);
    const Far restore = GameMachine<P>::far_to(P::Rid::timer_restore);
    EXPECT_EQ(m.ds_word(P::ds::exit_handlers), restore.off) << "timer_restore is an exit routine";
    EXPECT_EQ(m.ds_word(P::ds::exit_handlers + 2), restore.seg);

    ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {m.far_to(P::Rid::ctl_poll_controls)}).returned);
    uint64_t start = cpu_pit_from_cycles();
    ASSERT_TRUE(m.call(P::Rid::timer_set_deadline, {10, 0}).returned);
    ASSERT_TRUE(m.call(P::Rid::timer_wait_deadline).returned);
    uint64_t elapsed = cpu_pit_from_cycles() - start;

    EXPECT_EQ(m.ds_dword(P::ds::timer_count), 10u);
    EXPECT_EQ(m.ds_dword(P::ds::timer_game_ticks), 2u) << "every fifth interrupt is a game tick";
    EXPECT_EQ(bios_ticks(m), 2u) << "game ticks reach the BIOS";
    EXPECT_EQ(callback.count(), 10u) << "callbacks run at every interrupt";
    EXPECT_GE(elapsed, 9 * PERIOD);
    EXPECT_LE(elapsed, 11 * PERIOD);
    EXPECT_EQ(cpu_irq_in_service, 0) << "every interrupt acknowledged";
}

TYPED_TEST(Timer, WaitsEndAfterTheirCountOfInterrupts) {
    using P = TypeParam;
    for (uint32_t n : {1u, 3u, 7u}) {
        GameMachine<P> m;
        use_real_timer(m);
        ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
        // Start in step with the interrupts, then wait n more.
        ASSERT_TRUE(m.call(P::Rid::timer_wait_ticks, {1, 0}).returned);
        uint32_t count = m.ds_dword(P::ds::timer_count);
        uint64_t start = cpu_pit_from_cycles();
        ASSERT_TRUE(m.call(P::Rid::timer_wait_ticks, {int(n), 0}).returned) << n;
        uint64_t elapsed = cpu_pit_from_cycles() - start;
        EXPECT_EQ(m.ds_dword(P::ds::timer_count) - count, n);
        EXPECT_GE(elapsed, (n - 1) * PERIOD) << n;
        EXPECT_LE(elapsed, (n + 1) * PERIOD) << n;
        EXPECT_LT(cpu_pit_from_cycles() - cpu_last_irq0_time, PERIOD / 10) << "ends soon after the interrupt";
        EXPECT_EQ(m.ds_dword(P::ds::timer_deadline), 0u) << "the global deadline is left alone";
    }
}

TYPED_TEST(Timer, WhilePausedGameTicksGoOnAndTheCountAndCallbacksStop) {
    using P = TypeParam;
    GameMachine<P> m;
    use_real_timer(m);
    Fake& callback = m.fake(P::Rid::ctl_poll_controls);
    ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
    ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {m.far_to(P::Rid::ctl_poll_controls)}).returned);
    m.poke(P::dgroup, P::ds::timer_paused, {1});
    m.poke(P::dgroup, P::ds::timer_busy, {1});
    m.set_ds_word(P::ds::timer_pending, 4);
    m.budget = 8'000'000;
    ASSERT_TRUE(m.call(P::Rid::timer_wait_isr_ticks, {2, 0}).returned);
    EXPECT_EQ(m.ds_dword(P::ds::timer_game_ticks), 2u);
    EXPECT_EQ(m.ds_dword(P::ds::timer_count), 0u);
    EXPECT_EQ(callback.count(), 0u);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_busy), 0);
    EXPECT_EQ(m.ds_word(P::ds::timer_pending), 0);
}

// Twenty game ticks are about a second of interrupts, and the paused count
// stays where it was all that time.
TYPED_TEST(Timer, PausedWaitOfTwentyGameTicksTakesAboutASecond) {
    using P = TypeParam;
    GameMachine<P> m;
    use_real_timer(m);
    ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
    m.poke(P::dgroup, P::ds::timer_paused, {1});
    m.set_ds_dword(P::ds::timer_count, 0x1234);
    m.budget = 40'000'000;
    uint64_t start = cpu_pit_from_cycles();
    ASSERT_TRUE(m.call(P::Rid::timer_wait_isr_ticks, {20, 0}).returned);
    uint64_t elapsed = cpu_pit_from_cycles() - start;
    EXPECT_EQ(m.ds_dword(P::ds::timer_game_ticks), 20u);
    EXPECT_EQ(m.ds_dword(P::ds::timer_count), 0x1234u) << "the interrupt count does not move";
    EXPECT_GE(elapsed, 99 * PERIOD);
    EXPECT_LE(elapsed, 101 * PERIOD);
}

TYPED_TEST(Timer, SecondInstallationKeepsTheBiosVectorAndEmptiesTheList) {
    using P = TypeParam;
    GameMachine<P> m;
    use_real_timer(m);
    ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
    m.poke_word(P::dgroup, P::ds::timer_callbacks, 0x1111);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 2, 0x2222);
    ASSERT_TRUE(m.call(P::Rid::timer_install_100hz_chain).returned);
    EXPECT_EQ(m.ds_word(P::ds::timer_saved_vector), 0xFE08);
    EXPECT_EQ(m.ds_word(P::ds::timer_saved_vector + 2), 0xF000);
    EXPECT_EQ(m.ds_word(P::ds::timer_callbacks), 0);
    EXPECT_EQ(m.ds_word(P::ds::timer_callbacks + 2), 0);
    EXPECT_EQ(m.ds_word(P::ds::exit_handlers + 6), 0) << "timer_restore registered once";
    EXPECT_EQ(m.ds_word(P::ds::timer_chain_countdown), 100);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_chain_limit), 1);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_chain), 1) << "the chain flag is not changed";

    // The restore puts the BIOS back at 18.2 a second with the speaker off.
    m.outs.clear();
    ASSERT_TRUE(m.call(P::Rid::timer_restore).returned);
    EXPECT_EQ(m.word(0, 0x20), 0xFE08);
    EXPECT_EQ(m.word(0, 0x22), 0xF000);
    std::vector<std::pair<uint16_t, uint8_t>> pit;
    for (auto o : m.outs)
        if (o.first == 0x40 || o.first == 0x61) pit.push_back(o);
    EXPECT_EQ(pit, (std::vector<std::pair<uint16_t, uint8_t>>{{0x40, 0}, {0x40, 0}, {0x61, 0}}));

    // Somebody else's vector: nothing is touched.
    m.poke_word(0, 0x20, 0x1234);
    m.outs.clear();
    ASSERT_TRUE(m.call(P::Rid::timer_restore).returned);
    EXPECT_TRUE(m.outs.empty());
    EXPECT_EQ(m.word(0, 0x20), 0x1234);
}

// The restore's 66 bytes by path: the segment's test (6) and RETF when the
// vector is in another segment, the offset's test (2) and RETF when it is
// another offset, else the mask and CLI (4), the vector (4), the unmask and
// STI (4), channel 0 (3), the speaker (3) and RETF: 27.
TYPED_TEST(Timer, TheRestoreChargesItsPaths) {
    using P = TypeParam;
    const Far isr = GameMachine<P>::far_to(P::Rid::timer_isr);
    struct Case {
        uint16_t off, seg;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {isr.off, uint16_t(isr.seg + 1), 7, "another segment"},
        {uint16_t(isr.off + 1), isr.seg, 9, "another offset"},
        {isr.off, isr.seg, 27, "the game's handler"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_word(0, 0x20, c.off);
        m.poke_word(0, 0x22, c.seg);
        cpu_regs.ES = 0x1234;
        const uint64_t before = cpu_cycles;
        const CallResult r = m.call(P::Rid::timer_restore);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
        EXPECT_EQ(r.regs.ES, 0) << c.why;
        EXPECT_EQ(r.regs.BX, isr.seg) << c.why << ": BX = CS";
    }
}

// The restore moves the saved vector word by word: MOV AX,[offset] and its
// store, then MOV AX,[segment] and its store. When the offset's store lands
// the saved segment word is not yet read.
TYPED_TEST(Timer, TheRestoreReadsTheSavedSegmentAfterTheOffsetsStore) {
    using P = TypeParam;
    GameMachine<P> m;
    const Far isr = GameMachine<P>::far_to(P::Rid::timer_isr);
    m.poke_word(0, 0x20, isr.off);
    m.poke_word(0, 0x22, isr.seg);
    m.set_ds_word(P::ds::timer_saved_vector, 0xFE08);
    m.set_ds_word(P::ds::timer_saved_vector + 2, 0xF000);
    ReadLog log;
    write_watch_detail::seen.clear();
    {
        // Each store to 0000:0020 notes how long the read log then is.
        WriteWatch watch(0x20, [](uint32_t, uint16_t) {
            write_watch_detail::seen.push_back(uint16_t(read_log_detail::seen.size()));
        });
        ASSERT_TRUE(m.call(P::Rid::timer_restore).returned);
    }
    ASSERT_EQ(write_watch_detail::seen.size(), 1u);
    const std::vector<ReadSeen> before(log.all().begin(), log.all().begin() + write_watch_detail::seen[0]);
    const ReadSeen off_read{cpu_linear(P::dgroup, P::ds::timer_saved_vector), 2};
    const ReadSeen seg_read{cpu_linear(P::dgroup, uint16_t(P::ds::timer_saved_vector + 2)), 2};
    EXPECT_EQ(std::count(before.begin(), before.end(), off_read), 1);
    EXPECT_EQ(std::count(before.begin(), before.end(), seg_read), 0) << "the segment is read after the offset's store";
    EXPECT_EQ(std::count(log.all().begin(), log.all().end(), seg_read), 1);
    EXPECT_EQ(m.word(0, 0x20), 0xFE08);
    EXPECT_EQ(m.word(0, 0x22), 0xF000);
}

// Each port write of the installer and the restore ends its run: the write
// finds its own run charged whole (the ports waiting 0) and what the steps
// put after it (the CLI or STI after a mask's write, the divisor's high
// byte's MOV) in the next run. Each write with its run's charge: the
// speaker (IN, AND, OUT), channel 2's mode (MOV, OUT), the mask (IN, OR,
// OUT), the unmask (IN, AND, OUT), the divisor's bytes (MOV, OUT each); the
// restore's MOV AL,0 with its two OUTs, no work between them.
struct OutAt {
    uint16_t port;
    uint64_t run, past;
    bool operator==(const OutAt&) const = default;
};
void PrintTo(const OutAt& o, std::ostream* os) { *os << std::hex << o.port << std::dec << " in " << o.run << " +" << o.past; }
struct OutRuns {
    const BlockStamps* blocks = nullptr;
    std::vector<std::pair<uint16_t, size_t>> outs;  // port, runs told by then
    std::vector<uint64_t> cycles;
    bool (*fixture_out)(uint16_t, uint8_t) = nullptr;
};
OutRuns out_runs;
bool note_out_run(uint16_t port, uint8_t v) {
    out_runs.outs.push_back({port, out_runs.blocks->stamps.size()});
    out_runs.cycles.push_back(cpu_cycles);
    return out_runs.fixture_out ? out_runs.fixture_out(port, v) : false;
}
template <class P>
std::vector<OutAt> outs_in_runs(GameMachine<P>& m, typename P::Rid id) {
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    BlockStamps blocks;
    out_runs = OutRuns{&blocks, {}, {}, cpu_port_out_hook};
    cpu_port_out_hook = note_out_run;
    const bool returned = m.call(id).returned;
    cpu_port_out_hook = out_runs.fixture_out;
    EXPECT_TRUE(returned);
    std::vector<OutAt> got;
    for (size_t k = 0; k < out_runs.outs.size(); k++) {
        const size_t i = out_runs.outs[k].second - 1;
        got.push_back({out_runs.outs[k].first, blocks.charge(i), out_runs.cycles[k] - blocks.stamps[i].cycles});
    }
    return got;
}
TYPED_TEST(Timer, EachPortWriteOfTheInstallerAndTheRestoreEndsItsRun) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(0, 0x20, 0xFE08);
    m.poke_word(0, 0x22, 0xF000);
    EXPECT_EQ(outs_in_runs(m, P::Rid::timer_install_100hz),
              (std::vector<OutAt>{{0x61, 3, 0}, {0x43, 2, 0}, {0x21, 3, 0}, {0x21, 3, 0}, {0x40, 2, 0}, {0x40, 2, 0}}));
    EXPECT_EQ(outs_in_runs(m, P::Rid::timer_restore),
              (std::vector<OutAt>{{0x21, 3, 0}, {0x21, 3, 0}, {0x40, 3, 0}, {0x40, 3, 0}, {0x61, 3, 0}}));
}

// ------------------------------------------------------------ installers

TYPED_TEST(Timer, RateInstallersDivide10000hByTheDivisor) {
    using P = TypeParam;
    struct Case {
        uint16_t d;
        bool stops;
        uint16_t q;
    };
    const Case cases[] = {
        {3, false, 21845}, {11932, false, 5}, {32767, false, 2}, {0x8000, false, 0xFFFE},
        {0xFFFE, false, 0x8000}, {0, true, 0}, {1, true, 0}, {2, true, 0}, {0xFFFF, true, 0},
    };
    for (bool chain : {false, true}) {
        for (const Case& c : cases) {
            GameMachine<P> m;
            m.fake(P::Rid::sys_add_exit_handler);
            m.poke(P::dgroup, P::ds::timer_chain, {0});
            CallResult r = m.call(chain ? P::Rid::timer_install_rate_chain : P::Rid::timer_install_rate, {c.d});
            EXPECT_EQ(r.stopped, c.stops) << c.d;
            if (c.stops) continue;
            EXPECT_EQ(m.ds_word(P::ds::timer_divider_reload), c.q) << c.d;
            EXPECT_EQ(m.ds_word(P::ds::timer_divider_left), c.q) << c.d;
            std::vector<std::pair<uint16_t, uint8_t>> ch0;
            for (auto o : m.outs)
                if (o.first == 0x40) ch0.push_back(o);
            EXPECT_EQ(ch0, (std::vector<std::pair<uint16_t, uint8_t>>{{0x40, lo(c.d)}, {0x40, hi(c.d)}}));
            EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_chain_limit), chain ? 1 : 0);
            EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_chain), chain ? 0 : 1);
            EXPECT_EQ(m.ds_word(P::ds::timer_chain_countdown), chain ? 100 : 0);
        }
    }
}

// The rate installers' IDIV word [BP+6] reads the divisor, and the divisor
// goes to DX by MOV DX,[BP+6] after it (the division left the remainder
// there): two reads.
TYPED_TEST(Timer, RateInstallersReadTheDivisorForTheDivisionAndAgainForDx) {
    using P = TypeParam;
    for (auto id : {P::Rid::timer_install_rate, P::Rid::timer_install_rate_chain}) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        const uint32_t arg = GameMachine<P>::lin(cpu_regs.SS, uint16_t(GameMachine<P>::STACK_TOP - 2));
        int reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {uint16_t(11932)}).returned);
            for (const ReadSeen& r : log.all()) reads += r.linear == arg;
        }
        EXPECT_EQ(reads, 2) << P::addr[size_t(id)].name;
    }
}

// A divisor without a quotient stops the run at the installer's IDIV, eight
// bytes into each of the two routines.
TYPED_TEST(Timer, RateInstallersStopAtTheirOwnDivision) {
    using P = TypeParam;
    for (auto id : {P::Rid::timer_install_rate, P::Rid::timer_install_rate_chain}) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        testing::internal::CaptureStderr();
        const CallResult r = m.call(id, {uint16_t(0)});
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.stopped);
        const Far at = GameMachine<P>::far_to(id);
        char want[48];
        std::snprintf(want, sizeof want, "rekode: divide error at %04X:%04X\n", at.seg, uint16_t(at.off + 8));
        EXPECT_EQ(said, want);
    }
}

// ------------------------------------------------------ the interrupt itself

// The interrupt handler entered directly, the old BIOS vector a recording stand-in.
TYPED_TEST(Timer, ChainCountdownPassesExactlyItsGameTicksToTheBios) {
    using P = TypeParam;
    struct Case {
        uint8_t chain, limit;
        int interrupts;
        size_t bios_calls;
        uint16_t countdown;
        uint8_t chain_after;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, 101, 100, 0, 0, "100 game ticks, the 100th included, then acknowledged here"},
        {0, 1, 3, 0, 100, 0, "chain flag clear: never called, the countdown stays"},
        {1, 0, 3, 3, 100, 1, "no limit: every game tick"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& bios = m.fake(P::Rid::sys_critical_error_gate);  // an IRET handler
        m.poke_word(P::dgroup, P::ds::timer_saved_vector, m.far_to(P::Rid::sys_critical_error_gate).off);
        m.poke_word(P::dgroup, P::ds::timer_saved_vector + 2, m.far_to(P::Rid::sys_critical_error_gate).seg);
        m.poke(P::dgroup, P::ds::timer_chain_limit, {c.limit, c.chain});
        m.set_ds_word(P::ds::timer_chain_countdown, 100);
        m.set_ds_word(P::ds::timer_divider_reload, 1);
        m.set_ds_word(P::ds::timer_divider_left, 1);
        size_t own_eoi = 0;
        for (int i = 0; i < c.interrupts; i++) {
            m.outs.clear();
            ASSERT_TRUE(m.call(P::Rid::timer_isr).returned) << c.why;
            own_eoi = m.outs == std::vector<std::pair<uint16_t, uint8_t>>{{0x20, 0x20}} ? own_eoi + 1 : own_eoi;
        }
        EXPECT_EQ(bios.count(), c.bios_calls) << c.why;
        EXPECT_EQ(own_eoi, size_t(c.interrupts) - c.bios_calls) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::timer_chain_countdown), c.countdown) << c.why;
        EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_chain), c.chain_after) << c.why;
        EXPECT_EQ(m.ds_dword(P::ds::timer_game_ticks), uint32_t(c.interrupts)) << c.why;
    }
}

// The handler's paths charged as their instructions run: STI; the nine
// pushes and DS; DEC and JG; the acknowledge's MOV and OUT, or at a game
// tick the divided count's INC and JNZ (and INC where it wraps), the
// reload's MOV and MOV, the chain flag's CMP and JZ, and then CALL and JMP
// or the acknowledge; the pause's CMP and JNZ; the count's step; CLI, the
// XOR DI,DI of the walk's slot offset, CMP, JZ; the busy way's four (and
// MOV, JMP where the largest count rises) or the pass's MOV, STI and a
// slot's test; the two clears; the pops and IRET.
TYPED_TEST(Timer, TheHandlerChargesEachPath) {
    using P = TypeParam;
    struct Case {
        uint16_t left;
        uint8_t chain, paused, busy;
        uint16_t pending_max, count_low, game_low;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {3, 0, 0, 0, 0, 0, 0, 42, "acknowledged, an empty pass"},
        {3, 0, 0, 0, 0, 0xFFFF, 0, 43, "the count's low word wraps"},
        {1, 0, 0, 0, 0, 0, 0, 48, "a game tick acknowledged here"},
        {1, 0, 0, 0, 0, 0, 0xFFFF, 49, "a game tick whose low word wraps"},
        {1, 1, 0, 0, 0, 0, 0, 48, "a game tick passed to the chain (charging nothing here)"},
        {3, 0, 1, 0, 0, 0, 0, 30, "paused: the two clears"},
        {3, 0, 0, 1, 100, 0, 0, 38, "busy, the largest count stays"},
        {3, 0, 0, 1, 0, 0, 0, 40, "busy, the largest count rises"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::timer_chain_bios);
        m.set_ds_word(P::ds::timer_divider_reload, 5);
        m.set_ds_word(P::ds::timer_divider_left, c.left);
        m.poke(P::dgroup, P::ds::timer_chain_limit, {0, c.chain});
        m.poke(P::dgroup, P::ds::timer_paused, {c.paused});
        m.poke(P::dgroup, P::ds::timer_busy, {c.busy});
        m.set_ds_word(P::ds::timer_pending, 0);
        m.set_ds_word(P::ds::timer_pending_max, c.pending_max);
        m.set_ds_word(P::ds::timer_count, c.count_low);
        m.set_ds_word(P::ds::timer_game_ticks, c.game_low);
        m.set_ds_word(uint16_t(P::ds::timer_callbacks + 2), 0);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::timer_isr).returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
    }
}

// The chain's instructions: the flag's test (CMP, JZ), the countdown's
// DEC and JG and, when it runs out, the two clears (2 each); PUSHF and the
// far call (2); the RET once the handler is back (1): the 29 bytes between
// the chain's entry and the next routine's. Here with a handler that
// charges nothing.
TYPED_TEST(Timer, TheBiosChainChargesItsInstructionsAndItsReturn) {
    using P = TypeParam;
    struct Case {
        uint8_t limit;
        uint16_t countdown;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {0, 100, 2 + 2 + 1, "no limit"},
        {1, 100, 2 + 2 + 2 + 1, "the countdown goes on"},
        {1, 1, 2 + 2 + 2 + 2 + 1, "the countdown runs out"},
        {1, 0x8000, 2 + 2 + 2 + 2 + 1, "8000h: the DEC overflows and JG falls through"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& bios = m.fake(P::Rid::sys_critical_error_gate);  // an IRET handler
        m.poke_word(P::dgroup, P::ds::timer_saved_vector, m.far_to(P::Rid::sys_critical_error_gate).off);
        m.poke_word(P::dgroup, P::ds::timer_saved_vector + 2, m.far_to(P::Rid::sys_critical_error_gate).seg);
        m.poke(P::dgroup, P::ds::timer_chain_limit, {c.limit, 1});
        m.set_ds_word(P::ds::timer_chain_countdown, c.countdown);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::timer_chain_bios).returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
        EXPECT_EQ(bios.count(), 1u) << c.why;
        const bool out = c.cycles == 2 + 2 + 2 + 2 + 1;
        EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_chain), out ? 0 : 1) << c.why;
    }
}

// The chain's 29 bytes: its JZ and JG land on the PUSHF 17h in, and the
// handler's far call returns 1Ch in, where the RET's run starts; the runs
// after the jumps not taken stand at the entry.
TYPED_TEST(Timer, TheBiosChainReportsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::timer_chain_bios).off;
    struct Case {
        uint8_t limit;
        uint16_t countdown;
        std::vector<uint16_t> ips;
    };
    const Case cases[] = {
        {0, 100, {0, 0x17, 0x1C}},
        {1, 100, {0, 0, 0x17, 0x1C}},
        {1, 1, {0, 0, 0, 0x17, 0x1C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown);
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        m.fake(P::Rid::sys_critical_error_gate).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        m.poke_word(P::dgroup, P::ds::timer_saved_vector, m.far_to(P::Rid::sys_critical_error_gate).off);
        m.poke_word(P::dgroup, P::ds::timer_saved_vector + 2, m.far_to(P::Rid::sys_critical_error_gate).seg);
        m.poke(P::dgroup, P::ds::timer_chain_limit, {c.limit, 1});
        m.set_ds_word(P::ds::timer_chain_countdown, c.countdown);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::timer_chain_bios).returned);
        std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x1D));
        for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
        EXPECT_EQ(returns, std::vector<uint16_t>{0x1C});
        EXPECT_EQ(ips, c.ips);
    }
}

// After each callback the handler steps DI to the next slot and jumps back:
// charged between the callback's return and the loop's poll (the callback
// faked to charge nothing).
uint64_t callback_at;

TYPED_TEST(Timer, TheCallbackLoopChargesItsStepAfterEachCall) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::ctl_poll_controls).action = [] { callback_at = cpu_cycles; };
    m.poke_word(P::dgroup, P::ds::timer_callbacks, m.far_to(P::Rid::ctl_poll_controls).off);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 2, m.far_to(P::Rid::ctl_poll_controls).seg);
    m.set_ds_word(P::ds::timer_divider_left, 3);
    callback_at = 0;
    m.traces.clear();
    std::vector<uint64_t> polls;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::timer_isr).returned);
        for (const auto& p : trail.polls) polls.push_back(p.cycles);
    }
    ASSERT_NE(callback_at, 0u);
    const auto after = std::find_if(polls.begin(), polls.end(), [](uint64_t p) { return p >= callback_at; });
    ASSERT_NE(after, polls.end());
    EXPECT_EQ(*after - callback_at, 2u);
}

TYPED_TEST(Timer, InterruptCallsTheListUpToItsFirstFreeSlot) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& first = m.fake(P::Rid::ctl_poll_controls);
    Fake& third = m.fake(P::Rid::seq_timer_tick);
    m.poke_word(P::dgroup, P::ds::timer_callbacks, m.far_to(P::Rid::ctl_poll_controls).off);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 2, m.far_to(P::Rid::ctl_poll_controls).seg);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 8, m.far_to(P::Rid::seq_timer_tick).off);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 10, m.far_to(P::Rid::seq_timer_tick).seg);
    m.set_ds_word(P::ds::timer_divider_left, 3);
    m.set_ds_dword(P::ds::timer_count, 0x0000FFFF);
    cpu_regs.DS = 0x1234;
    cpu_regs.SI = 0x5678;
    CallResult r = m.call(P::Rid::timer_isr);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(first.count(), 1u);
    EXPECT_EQ(third.count(), 0u) << "slot 1 is free: the list ends there";
    EXPECT_EQ(first.calls[0].regs.DS, P::dgroup);
    EXPECT_EQ(first.calls[0].regs.IF, 1) << "callbacks run with interrupts on";
    EXPECT_EQ(m.ds_dword(P::ds::timer_count), 0x00010000u);
    EXPECT_EQ(m.ds_word(P::ds::timer_divider_left), 2);
    EXPECT_EQ(r.regs.DS, 0x1234);
    EXPECT_EQ(r.regs.SI, 0x5678);
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x20, 0x20}}));
}

// The walk tests each slot's segment word and only a used slot's far call
// takes its two words, offset then segment: the free slot that ends the
// list has its offset left unread.
TYPED_TEST(Timer, TheWalkTestsTheSegmentWordAndOnlyTheCallReadsTheRoutine) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::ctl_poll_controls);
    m.poke_word(P::dgroup, P::ds::timer_callbacks, m.far_to(P::Rid::ctl_poll_controls).off);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 2, m.far_to(P::Rid::ctl_poll_controls).seg);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 4, 0x1234);  // slot 1: an offset, no segment
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 6, 0);
    m.set_ds_word(P::ds::timer_divider_left, 3);
    const uint32_t table = RoutineMachine::lin(P::dgroup, P::ds::timer_callbacks);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::timer_isr).returned);
        seen = log.within(table, table + 24);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{table + 2, 2}, {table, 2}, {table + 2, 2}, {table + 6, 2}}));
}

TYPED_TEST(Timer, ARoutineRegisteredTwiceRunsTwicePerInterrupt) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& callback = m.fake(P::Rid::ctl_poll_controls);
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {m.far_to(P::Rid::ctl_poll_controls)}).returned);
    m.set_ds_word(P::ds::timer_divider_left, 100);
    ASSERT_TRUE(m.call(P::Rid::timer_isr).returned);
    EXPECT_EQ(callback.count(), 2u);
    ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {m.far_to(P::Rid::ctl_poll_controls)}).returned);
    ASSERT_TRUE(m.call(P::Rid::timer_isr).returned);
    EXPECT_EQ(callback.count(), 3u) << "one removal leaves one registration";
}

// The walk keeps the slot's offset in DI: each routine is entered with
// DI = 4 x its slot; the interrupted code gets its own DI back.
TYPED_TEST(Timer, EachCallbackIsEnteredWithDiOnItsSlot) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& first = m.fake(P::Rid::ctl_poll_controls);
    Fake& second = m.fake(P::Rid::seq_timer_tick);
    for (auto id : {P::Rid::ctl_poll_controls, P::Rid::seq_timer_tick, P::Rid::ctl_poll_controls})
        ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {m.far_to(id)}).returned);
    m.set_ds_word(P::ds::timer_divider_left, 100);
    cpu_regs.DI = 0x5555;
    CallResult r = m.call(P::Rid::timer_isr);
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(first.count(), 2u);
    ASSERT_EQ(second.count(), 1u);
    EXPECT_EQ(first.calls[0].regs.DI, 0);
    EXPECT_EQ(second.calls[0].regs.DI, 4);
    EXPECT_EQ(first.calls[1].regs.DI, 8);
    EXPECT_EQ(r.regs.DI, 0x5555);
}

// Every installer builds a frame (PUSH BP, MOV BP,SP) that the shared tail
// takes down: the exit routine's registration runs inside it. ES is left 0.
TYPED_TEST(Timer, EveryInstallerRunsItsTailInsideAFrame) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        bool divisor;
    };
    for (Case c : {Case{P::Rid::timer_install_100hz, false}, Case{P::Rid::timer_install_100hz_chain, false},
                   Case{P::Rid::timer_install_rate, true}, Case{P::Rid::timer_install_rate_chain, true}}) {
        GameMachine<P> m;
        Fake& add = m.fake(P::Rid::sys_add_exit_handler);
        cpu_regs.BP = 0x1357;
        cpu_regs.ES = 0x2468;
        EntryCharge charge;
        CallResult r = c.divisor ? m.call(c.id, {uint16_t(11932)}) : m.call(c.id);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(add.count(), 1u);
        const RegisterBlock& inside = add.calls[0].regs;
        // PUSH CS, MOV AX and PUSH AX (the offset), the call; ADD SP,4 (its
        // flags stay), POP BP, RETF.
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), 2u);
        EXPECT_EQ(charges[charges.size() - 2], 4u) << int(c.id);
        EXPECT_EQ(charges.back(), 3u) << int(c.id);
        EXPECT_EQ(inside.AX, m.far_to(P::Rid::timer_restore).off) << int(c.id);
        add_flags::expect_flags_of_add16(r.regs, uint16_t(inside.SP + 4), 4);
        // Above the registration's return address: its two words, then the saved BP.
        EXPECT_EQ(inside.BP, uint16_t(inside.SP + 8)) << int(c.id);
        EXPECT_EQ(m.word(inside.SS, inside.BP), 0x1357) << int(c.id);
        EXPECT_EQ(r.regs.BP, 0x1357) << int(c.id);
        EXPECT_EQ(r.regs.ES, 0) << int(c.id) << ": the vector was read through ES = 0";
    }
}

// Each installer's own part: PUSH BP, MOV BP,SP, the divisor into DX and
// its four stores (the rate installers' MOV DX,1, XOR AX,AX and IDIV ahead
// of them, MOV DX,[BP+6] among them), then the JMP to the shared tail but
// for the one just ahead of it; the tail writes DX to the PIT, and DX is the
// divisor still when the restore is registered.
TYPED_TEST(Timer, EachInstallerChargesItsOwnPartAndHandsTheTailItsDivisorInDx) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        bool divisor;
        std::vector<uint64_t> own;
    };
    for (const Case& c : {Case{P::Rid::timer_install_100hz_chain, false, {8}}, Case{P::Rid::timer_install_100hz, false, {8}},
                          Case{P::Rid::timer_install_rate, true, {5, 6}},
                          Case{P::Rid::timer_install_rate_chain, true, {5, 5}}}) {
        GameMachine<P> m;
        Fake& add = m.fake(P::Rid::sys_add_exit_handler);
        EntryCharge charge;
        CallResult r = c.divisor ? m.call(c.id, {uint16_t(11932)}) : m.call(c.id);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(add.count(), 1u);
        EXPECT_EQ(add.calls[0].regs.DX, 11932) << int(c.id);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), c.own.size());
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + c.own.size()), c.own) << int(c.id);
    }
}

// The shared tail's 107 bytes, block by block after the installer's own
// part: CLI, three clears, STI (5); the speaker (3); channel 2's mode (2);
// the mask (3), a run ending at its write, and CLI (1); ES = 0 and the
// offset's test (5) with its store (1); the segment's test (4) with its
// three stores (3); the unmask (3) and STI (1); channel 0's two bytes, a run
// ending at each write (2, 2); the registration's pushes and call (4);
// ADD SP,4, POP BP, RETF (3). A second installation stores nothing.
TYPED_TEST(Timer, TheInstallersTailChargesItsBytes) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::sys_add_exit_handler);
    m.poke_word(0, 0x20, 0xFE08);
    m.poke_word(0, 0x22, 0xF000);
    for (const bool first : {true, false}) {
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
        std::vector<uint64_t> tail = charge.charges();
        ASSERT_GE(tail.size(), 1u);
        tail.erase(tail.begin());  // the installer's own part
        const std::vector<uint64_t> want = first ? std::vector<uint64_t>{5, 3, 2, 3, 1, 5, 1, 4, 3, 3, 1, 2, 2, 4, 3}
                                                 : std::vector<uint64_t>{5, 3, 2, 3, 1, 5, 4, 3, 1, 2, 2, 4, 3};
        EXPECT_EQ(tail, want) << first;
    }
}

// The tail's last bytes, back from the restore's entry that follows it:
// the offset's JZ lands on the segment word's load 37h before it, the
// segment's JZ on the unmask 1Eh before it, and the registration returns 5
// before it, where ADD SP,4, POP BP and RETF run.
TYPED_TEST(Timer, TheInstallersTailReportsWhereItsLastBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t end = GameMachine<P>::far_to(P::Rid::timer_restore).off;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::sys_add_exit_handler).action = [&m, &returns] {
        returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP));
    };
    m.poke_word(0, 0x20, 0xFE08);
    m.poke_word(0, 0x22, 0xF000);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        returns.clear();
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
        const std::vector<uint16_t> ips = blocks.ips_in(uint16_t(end - 0x37), end);
        EXPECT_EQ(returns, std::vector<uint16_t>{uint16_t(end - 5)});
        ASSERT_GE(ips.size(), 3u);
        EXPECT_EQ(ips.front(), uint16_t(end - 0x37));
        EXPECT_NE(std::find(ips.begin(), ips.end(), uint16_t(end - 0x1E)), ips.end());
        EXPECT_EQ(ips.back(), uint16_t(end - 5));
    }
}

TYPED_TEST(Timer, InterruptsDuringACallbackRunAreOnlyCounted) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(0, 0x20, m.far_to(P::Rid::timer_isr).off);
    m.poke_word(0, 0x22, m.far_to(P::Rid::timer_isr).seg);
    Fake& callback = m.fake(P::Rid::ctl_poll_controls);
    callback.action = [] {
        for (int i = 0; i < 3; i++) cpu_interrupt(0x08);
    };
    uint16_t pending_inside = 0;
    Fake& probe = m.fake(P::Rid::seq_timer_tick);
    probe.action = [&] { pending_inside = cpu_read_word(P::dgroup, P::ds::timer_pending); };
    m.poke_word(P::dgroup, P::ds::timer_callbacks, m.far_to(P::Rid::ctl_poll_controls).off);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 2, m.far_to(P::Rid::ctl_poll_controls).seg);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 4, m.far_to(P::Rid::seq_timer_tick).off);
    m.poke_word(P::dgroup, P::ds::timer_callbacks + 6, m.far_to(P::Rid::seq_timer_tick).seg);
    m.set_ds_word(P::ds::timer_divider_left, 100);
    ASSERT_TRUE(m.call(P::Rid::timer_isr).returned);
    EXPECT_EQ(callback.count(), 1u);
    EXPECT_EQ(probe.count(), 1u);
    EXPECT_EQ(pending_inside, 3);
    EXPECT_EQ(m.ds_word(P::ds::timer_pending_max), 3) << "the largest pending count";
    EXPECT_EQ(m.ds_word(P::ds::timer_pending), 0);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::timer_busy), 0);
    EXPECT_EQ(m.ds_dword(P::ds::timer_count), 4u);
}

// A nested entry while the callbacks run: INC word [pending] reads the
// count, MOV AX,[pending] reads it back, CMP [max],AX reads the largest.
TYPED_TEST(Timer, ABusyEntryLoadsThePendingCountBackForItsCompare) {
    using P = TypeParam;
    struct Case {
        uint16_t pending_max;
        const char* why;
    };
    for (const Case& c : {Case{100, "the largest stays"}, Case{0, "the largest rises"}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::timer_divider_left, 3);
        m.poke(P::dgroup, P::ds::timer_busy, {1});
        m.set_ds_word(P::ds::timer_pending, 4);
        m.set_ds_word(P::ds::timer_pending_max, c.pending_max);
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::timer_isr).returned) << c.why;
            const uint32_t ds = RoutineMachine::lin(P::dgroup, 0);
            seen = read_letters(log.all(), ds, {{P::ds::timer_pending, 'p'}, {P::ds::timer_pending_max, 'm'}});
        }
        EXPECT_EQ(seen, "ppm") << c.why;
        EXPECT_EQ(m.ds_word(P::ds::timer_pending), 5) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::timer_pending_max), c.pending_max > 5 ? c.pending_max : 5) << c.why;
    }
}

// ------------------------------------------------------------ the list

TYPED_TEST(Timer, AddAndRemoveKeepTheListPackedInOrder) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& fatal = m.fake(P::Rid::sys_fatal_error);
    auto slots = [&] {
        std::vector<uint16_t> s;
        for (uint16_t i = 0; i < 6; i++) s.push_back(m.ds_word(uint16_t(P::ds::timer_callbacks + 4 * i)));
        return s;
    };
    m.set_ds_word(P::ds::timer_callbacks + 22, 0xBEEF);
    for (int i = 1; i <= 5; i++) ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {Far{uint16_t(i), 0x5000}}).returned);
    EXPECT_EQ(slots(), (std::vector<uint16_t>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(m.ds_word(P::ds::timer_callbacks + 22), 0) << "filling slot 4 ends the list behind it";
    EXPECT_EQ(fatal.count(), 0u);

    m.call(P::Rid::timer_add_callback, {Far{6, 0x5000}});
    ASSERT_EQ(fatal.count(), 1u) << "a sixth registration";
    EXPECT_EQ(fatal.arg(0, 0), P::ds::timer_callbacks_full_msg);

    // The stop's block: the message moved and pushed, then PUSH CS and the
    // near CALL of the stop in the routine's own segment (the 52 bytes to
    // the next entry hold either form of the call).
    {
        EntryCharge charge;
        uint64_t last = 0;
        fatal.action = [&] { last = charge.charges().back(); };
        m.call(P::Rid::timer_add_callback, {Far{7, 0x5000}});
        EXPECT_EQ(last, 4u);
        EXPECT_TRUE(fatal.calls.back().own_segment);
        fatal.action = nullptr;
    }

    struct Step {
        uint16_t remove;
        std::vector<uint16_t> after;
        const char* why;
    };
    const Step steps[] = {
        {3, {1, 2, 4, 5, 0, 0}, "the middle one: the rest move down"},
        {9, {1, 2, 4, 5, 0, 0}, "absent: nothing changes"},
        {1, {2, 4, 5, 0, 0, 0}, "the first"},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {Far{s.remove, 0x5000}}).returned);
        EXPECT_EQ(slots(), s.after) << s.why;
    }
    for (uint16_t i = 0; i < 5; i++)
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::timer_callbacks + 2 + 4 * i)), i < 3 ? 0x5000 : 0);

    // A routine added twice takes two slots; one removal leaves one.
    ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {Far{2, 0x5000}}).returned);
    EXPECT_EQ(slots(), (std::vector<uint16_t>{2, 4, 5, 2, 0, 0}));
    ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {Far{2, 0x5000}}).returned);
    EXPECT_EQ(slots(), (std::vector<uint16_t>{4, 5, 2, 0, 0, 0}));
}

// The removal's charge and polls by where the routine is: the frame and
// the four loads (6); each slot's compare and jump, the segment's where the
// offset matches, ADD and LOOP, polling where the LOOP goes back; the JMP
// out past the fifth; the move's CLI, DEC and JZ, each later slot's six
// with a poll where it goes back; XOR AX,AX, the two clears and STI; POP
// BP, RETF.
TYPED_TEST(Timer, RemovalChargesAndPollsByWhereTheRoutineIs) {
    using P = TypeParam;
    struct Case {
        Far routine;
        uint64_t cycles;
        size_t polls;
        const char* why;
    };
    const Case cases[] = {
        {Far{9, 0x5000}, 6 + 5 * 4 + 1 + 2, 4, "absent"},
        {Far{1, 0x6000}, 6 + 6 + 4 * 4 + 1 + 2, 4, "the offset alone matches"},
        {Far{1, 0x5000}, 6 + 4 + 3 + 4 * 6 + 4 + 2, 3, "the first: four slots move"},
        {Far{4, 0x5000}, 6 + 3 * 4 + 4 + 3 + 6 + 4 + 2, 3, "the fourth: one slot moves"},
        {Far{5, 0x5000}, 6 + 4 * 4 + 4 + 3 + 4 + 2, 4, "the last: nothing moves"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (uint16_t i = 0; i < 5; i++) m.set_ds_dword(uint16_t(P::ds::timer_callbacks + 4 * i), 0x50000000u + i + 1);
        PollTrail trail(m.traces);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {c.routine}).returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
        EXPECT_EQ(trail.polls.size(), c.polls) << c.why;
    }
}

// The search compares each slot's offset word and reads its segment word
// only where the offset matched; the move then takes each later slot's
// offset and segment in turn. Slots: offsets 1 to 5, segment 5000h, but
// 6000h in the second.
TYPED_TEST(Timer, RemovalReadsASlotsSegmentOnlyWhereItsOffsetMatched) {
    using P = TypeParam;
    struct Case {
        Far routine;
        std::vector<uint16_t> words;  // the table's words read, by offset in the table
        const char* why;
    };
    const Case cases[] = {
        {Far{9, 0x5000}, {0, 4, 8, 12, 16}, "absent"},
        {Far{2, 0x5000}, {0, 4, 6, 8, 12, 16}, "the offset alone matches"},
        {Far{3, 0x5000}, {0, 4, 8, 10, 12, 14, 16, 18}, "the third: two slots move"},
    };
    const uint32_t table = RoutineMachine::lin(P::dgroup, P::ds::timer_callbacks);
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (uint16_t i = 0; i < 5; i++)
            m.set_ds_dword(uint16_t(P::ds::timer_callbacks + 4 * i), (i == 1 ? 0x60000000u : 0x50000000u) + i + 1);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {c.routine}).returned) << c.why;
            seen = log.within(table, table + 20);
        }
        std::vector<ReadSeen> want;
        for (uint16_t w : c.words) want.push_back({table + w, 2});
        EXPECT_EQ(seen, want) << c.why;
    }
}

// The move takes each later slot's words through AX, one at a time: the
// slot's offset word is stored before the next slot's segment word is read.
// Slot k's offset word watched as slot k+1 moves into it (the third removed):
// the next slot's segment words read by then, none.
size_t segments_read_at_store;
uint32_t next_segment;
TYPED_TEST(Timer, RemovalMovesEachWordThroughAxBeforeReadingTheNext) {
    using P = TypeParam;
    for (uint16_t k : {2, 3}) {
        GameMachine<P> m;
        for (uint16_t i = 0; i < 5; i++) m.set_ds_dword(uint16_t(P::ds::timer_callbacks + 4 * i), 0x50000000u + i + 1);
        next_segment = RoutineMachine::lin(P::dgroup, uint16_t(P::ds::timer_callbacks + 4 * (k + 1) + 2));
        segments_read_at_store = 99;
        ReadLog log;
        WriteWatch w(RoutineMachine::lin(P::dgroup, uint16_t(P::ds::timer_callbacks + 4 * k)), [](uint32_t, uint16_t) {
            segments_read_at_store = size_t(std::count(read_log_detail::seen.begin(), read_log_detail::seen.end(),
                                                       ReadSeen{next_segment, 2}));
        });
        ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {Far{3, 0x5000}}).returned);
        EXPECT_EQ(segments_read_at_store, 0u) << "slot " << k;
        EXPECT_EQ(m.ds_dword(uint16_t(P::ds::timer_callbacks + 4 * k)), 0x50000000u + k + 2) << "slot " << k;
    }
}

// Removal from a full list: the last of the five, or one the list lacks,
// with the routine's address also in the two words just past the list,
// which the search and the shift never take for a slot.
TYPED_TEST(Timer, RemovalLooksAtTheFiveSlotsOnly) {
    using P = TypeParam;
    struct Case {
        uint16_t remove;
        std::vector<uint16_t> after;
    };
    const Case cases[] = {{5, {1, 2, 3, 4, 0}}, {4, {1, 2, 3, 5, 0}}, {6, {1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (uint16_t i = 0; i < 5; i++) m.set_ds_dword(uint16_t(P::ds::timer_callbacks + 4 * i), 0x50000000u + i + 1);
        m.set_ds_dword(uint16_t(P::ds::timer_callbacks + 20), 0x50000000u + c.remove);
        ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {Far{c.remove, 0x5000}}).returned);
        std::vector<uint16_t> got;
        for (uint16_t i = 0; i < 5; i++) got.push_back(m.ds_word(uint16_t(P::ds::timer_callbacks + 4 * i)));
        EXPECT_EQ(got, c.after) << c.remove;
        EXPECT_EQ(m.ds_dword(uint16_t(P::ds::timer_callbacks + 20)), 0x50000000u + c.remove) << c.remove;
    }
}

// The free slot is looked for with BX from the first slot and CX from 5: BX is left
// on the slot taken, CX at the slots not yet looked at, AX at the segment.
TYPED_TEST(Timer, AddingACallbackLeavesBxOnItsSlotAndCxAtTheSlotsLeft) {
    using P = TypeParam;
    struct Case {
        int used;
        uint16_t bx, cx;
    };
    const Case cases[] = {
        {0, P::ds::timer_callbacks, 5}, {2, P::ds::timer_callbacks + 8, 3}, {4, P::ds::timer_callbacks + 16, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (int i = 0; i < c.used; i++) {
            m.set_ds_word(uint16_t(P::ds::timer_callbacks + 4 * i), uint16_t(i + 1));
            m.set_ds_word(uint16_t(P::ds::timer_callbacks + 2 + 4 * i), 0x5000);
        }
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::timer_add_callback, {Far{0x0040, 0x6000}});
        ASSERT_TRUE(r.returned) << c.used;
        // PUSH BP, MOV BP,SP, MOV BX, MOV CX; CMP and JE a slot, ADD BX,4 and
        // LOOP a used one; two loads, four stores, POP BP, RETF.
        EXPECT_EQ(cpu_cycles - before, uint64_t(4 + 4 * c.used + 2 + 8)) << c.used;
        EXPECT_EQ(r.regs.BX, c.bx) << c.used;
        EXPECT_EQ(r.regs.CX, c.cx) << c.used;
        EXPECT_EQ(r.regs.AX, 0x6000) << c.used;
        EXPECT_EQ(m.ds_word(c.bx), 0x0040) << c.used;
    }
}

// With no instrument looking on, a wait counts its passes up to each tick at
// once; the machine must end as it does pass by pass, which is how the
// fixture's instruments (the block and trace hooks) make it run.
TYPED_TEST(Timer, WaitsWithNoInstrumentEndAsPassByPass) {
    using P = TypeParam;
    struct End {
        uint64_t cycles, pit;
        int32_t countdown;
        RegisterBlock regs;
        std::vector<uint8_t> memory;
    };
    auto run = [](bool instruments, uint16_t ticks) {
        GameMachine<P> m;
        use_real_timer(m);
        EXPECT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
        EXPECT_TRUE(m.call(P::Rid::timer_set_deadline, {int(ticks), 0}).returned);
        if (!instruments) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        EXPECT_TRUE(m.call(P::Rid::timer_wait_deadline).returned);
        EXPECT_TRUE(m.call(P::Rid::timer_wait_ticks, {int(ticks), 0}).returned);
        EXPECT_TRUE(m.call(P::Rid::timer_wait_isr_ticks, {1, 0}).returned);
        return End{cpu_cycles, cpu_pit_time(), cpu_countdown, cpu_regs,
                   std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE)};
    };
    for (uint16_t ticks : {uint16_t(1), uint16_t(6)}) {
        const End a = run(true, ticks), b = run(false, ticks);
        EXPECT_EQ(b.cycles, a.cycles) << ticks;
        EXPECT_EQ(b.pit, a.pit) << ticks;
        EXPECT_EQ(b.countdown, a.countdown) << ticks;
        EXPECT_TRUE(b.regs == a.regs) << ticks;
        EXPECT_TRUE(b.memory == a.memory) << ticks;
    }
}

// ------------------------------------------------------- counts and deadline

// Both deadlines return with the flags of the ADC of the high words, its
// carry in from the ADD of the low words (the count is the dword at `count`).
template <class P>
void expect_deadline_adc_flags(typename P::Rid rid, uint16_t count) {
    struct Case {
        uint32_t count, n;
        uint8_t cf, zf, sf, of, pf, af;
        const char* why;
    };
    const Case cases[] = {
        {0xFFFFFFF0, 0x20, 1, 1, 0, 0, 1, 1, "FFFFh + 0 + carry: 0 with a carry out"},
        {0x7FFF0000, 0x00010000, 0, 0, 1, 1, 1, 1, "7FFFh + 1: signed overflow"},
        {0x00030000, 0x00060000, 0, 0, 0, 0, 1, 0, "3 + 6 = 9, no carry"},
        {0x0001FFFF, 0x0001, 0, 0, 0, 0, 0, 0, "1 + 0 + carry = 2"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_dword(count, c.count);
        cpu_regs.CF = 1 - c.cf, cpu_regs.ZF = 1 - c.zf, cpu_regs.SF = 1 - c.sf, cpu_regs.OF = 1 - c.of;
        cpu_regs.PF = 1 - c.pf, cpu_regs.AF = 1 - c.af;
        CallResult r = m.call(rid, {uint16_t(c.n), uint16_t(c.n >> 16)});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, c.count + c.n) << c.why;
        EXPECT_EQ(r.regs.CF, c.cf) << c.why;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.why;
        EXPECT_EQ(r.regs.SF, c.sf) << c.why;
        EXPECT_EQ(r.regs.OF, c.of) << c.why;
        EXPECT_EQ(r.regs.PF, c.pf) << c.why;
        EXPECT_EQ(r.regs.AF, c.af) << c.why;
    }
}

TYPED_TEST(Timer, TheDeadlineReturnsWithTheFlagsOfTheHighWordsAdc) {
    using P = TypeParam;
    expect_deadline_adc_flags<P>(P::Rid::timer_set_deadline, P::ds::timer_count);
}

TYPED_TEST(Timer, DeadlinesCompareAsUnsigned32BitCounts) {
    using P = TypeParam;
    struct Case {
        uint32_t count, n, later;
        uint16_t passed;
        const char* why;
    };
    const Case cases[] = {
        {500, 0, 500, 1, "a deadline of 0 has passed at once"},
        {0, 0x00010000, 0x0000FFFF, 0, "a lower high word has not reached it"},
        {0, 0x00010000, 0x00010000, 1, "equal"},
        {0, 0x00010000, 0x00020000, 1, "a higher high word"},
        {0x0001FFFF, 2, 0x00020000, 0, "the carry into the high word"},
        {1, 0xFFFFFFFF, 1, 1, "a sum past 2^32 wraps to 0"},
        {1, 0x7FFFFFFF, 1, 0, "a deadline of 80000000h is far ahead of a count of 1, not behind it"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::timer_count, c.count);
        CallResult set = m.call(P::Rid::timer_set_deadline, {int(c.n & 0xFFFF), int(c.n >> 16)});
        ASSERT_TRUE(set.returned);
        EXPECT_EQ(m.ds_dword(P::ds::timer_deadline), c.count + c.n) << c.why;
        EXPECT_EQ((uint32_t(set.regs.DX) << 16) | set.regs.AX, c.count + c.n) << c.why << ": DX:AX the deadline";
        m.set_ds_dword(P::ds::timer_count, c.later);
        cpu_regs.ZF = c.passed;  // the opposite of what a 0 answer leaves
        CallResult r = m.call(P::Rid::timer_deadline_passed);
        EXPECT_EQ(r.regs.AX, c.passed) << c.why;
        EXPECT_EQ(r.regs.DX, uint16_t(c.later >> 16)) << c.why << ": the count's high word";
        if (!c.passed) {
            EXPECT_EQ(r.regs.ZF, 1) << c.why << ": XOR AX,AX";
        }
        if (c.passed) {
            EXPECT_TRUE(m.call(P::Rid::timer_wait_deadline).returned) << c.why;
        } else {
            // The wait reads on through the count just short of the deadline
            // and ends at the deadline itself.
            Fake& read = m.fake(P::Rid::timer_read_ticks);
            const uint32_t deadline = c.count + c.n, answers[] = {c.later, deadline - 1, deadline};
            read.action = [&] { set_dx_ax(answers[std::min<size_t>(read.count(), 3) - 1]); };
            EXPECT_TRUE(m.call(P::Rid::timer_wait_deadline).returned) << c.why;
            EXPECT_EQ(read.count(), 3u) << c.why << ": the wait's reads of the count";
        }
    }

    GameMachine<P> m;
    m.set_ds_dword(P::ds::timer_count, 1000);
    cpu_regs.IF = 0;
    CallResult r;
    {
        EntryCharge charge;
        r = m.call(P::Rid::timer_ticks_since, {1010, 0});
        // PUSH BP; MOV BP,SP; two MOVs | CLI; two MOVs; STI | SUB; SBB; POP BP; RETF.
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{4, 4, 4}));
    }
    EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, 0xFFFFFFF6u);
    EXPECT_EQ(r.regs.IF, 1) << "interrupts are on afterwards";
    // The flags are those of the high words' SBB: ZF looks at the high word only.
    struct Since {
        uint32_t count, start;
        uint8_t cf, zf, sf;
    };
    for (Since c : {Since{1000, 1010, 1, 0, 1}, Since{0x00020005, 0x00010005, 0, 0, 0},
                    Since{0x00010010, 0x00010005, 0, 1, 0}}) {
        m.set_ds_dword(P::ds::timer_count, c.count);
        cpu_regs.CF = uint8_t(!c.cf), cpu_regs.ZF = uint8_t(!c.zf), cpu_regs.SF = uint8_t(!c.sf);
        cpu_regs.BX = 0xBBBB, cpu_regs.CX = 0xCCCC;
        r = m.call(P::Rid::timer_ticks_since, {int(c.start & 0xFFFF), int(c.start >> 16)});
        EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, c.count - c.start);
        EXPECT_EQ(r.regs.BX, uint16_t(c.start)) << "the stamp stays in CX:BX";
        EXPECT_EQ(r.regs.CX, uint16_t(c.start >> 16));
        EXPECT_EQ(r.regs.CF, c.cf) << std::hex << c.count;
        EXPECT_EQ(r.regs.ZF, c.zf) << std::hex << c.count;
        EXPECT_EQ(r.regs.SF, c.sf) << std::hex << c.count;
    }
    m.set_ds_dword(P::ds::timer_game_ticks, 0x00030004);
    r = m.call(P::Rid::timer_read_isr_ticks);
    EXPECT_EQ(r.regs.DX, 3);
    EXPECT_EQ(r.regs.AX, 4);
}

TYPED_TEST(Timer, GameTickWaitEndsAtAnyCountPastItsEnd) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& read = m.fake(P::Rid::timer_read_isr_ticks);
    const uint32_t answers[] = {0x0001FFE0, 0x0001FFEF, 0x00020005, 0x00020006};
    read.action = [&] { set_dx_ax(answers[std::min<size_t>(read.count() - 1, 3)]); };
    ASSERT_TRUE(m.call(P::Rid::timer_wait_isr_ticks, {0x10, 0}).returned);
    EXPECT_EQ(read.count(), 3u) << "end 0001FFF0h: 0002_0005h has reached it";
}

// The three waits on a count (its reader faked to charge nothing). Each pass
// is the call and CMP DX,[high]; JB back; JA out; CMP AX,[low]; JB back: 3
// when the high word is below the end's, 4 when above, 6 when equal, with a
// CALL FAR in the deadline's wait (its 20 bytes hold no other) and one more,
// PUSH CS and a near CALL, in the waits of n ticks; the flags are those of
// the last CMP, DX:AX the count read last. The waits of n ticks add PUSH
// BP, MOV BP,SP, SUB SP,4, PUSH CS and the reader's near CALL, ADD, ADC and
// two MOVs into the frame, and leave by MOV SP,BP, POP BP, RETF; the
// deadline's wait leaves by RETF.
template <class P>
void expect_wait_charges_by_path(typename P::Rid reader, typename P::Rid wait) {
    const bool deadline = wait == P::Rid::timer_wait_deadline;
    struct Case {
        uint32_t start, n;
        std::vector<uint32_t> passes;  // the counts the loop reads
        uint64_t loop;                 // the passes' instructions
        uint8_t cf, zf;
        const char* why;
    };
    const Case cases[] = {
        {0x00010005, 0, {0x00010005}, 6, 0, 1, "equal at once: both CMPs"},
        {0xFFFFFFF0, 0x20, {0xFFFFFFF1}, 4, 0, 0, "the end wrapped past 2^32: a higher high word ends it"},
        {0x0001FFF0, 0x10, {0x0001FFF8, 0x00020000}, 3 + 6, 0, 1, "a lower high word, then equal words"},
        {0x0001FFF0, 0x20, {0x00020005, 0x00030000}, 6 + 4, 0, 0, "an equal high word with a lower low word, then a higher high word"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& read = m.fake(reader);
        std::vector<uint32_t> counts = c.passes;
        if (deadline)
            m.set_ds_dword(P::ds::timer_deadline, c.start + c.n);
        else
            counts.insert(counts.begin(), c.start);
        read.action = [&] { set_dx_ax(counts[std::min(read.count(), counts.size()) - 1]); };
        cpu_regs.CF = uint8_t(!c.cf), cpu_regs.ZF = uint8_t(!c.zf);
        const uint64_t before = cpu_cycles;
        const CallResult r = deadline ? m.call(wait) : m.call(wait, {uint16_t(c.n), uint16_t(c.n >> 16)});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(read.count(), counts.size()) << c.why;
        const uint64_t push_cs = deadline ? 0 : c.passes.size();
        // The interrupt count's wait enters its loop by a JMP to the test.
        const uint64_t jump = wait == P::Rid::timer_wait_ticks ? 1 : 0;
        EXPECT_EQ(cpu_cycles - before, c.loop + push_cs + jump + (deadline ? 1 : 5 + 4 + 3)) << c.why;
        EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, c.passes.back()) << c.why;
        EXPECT_EQ(r.regs.CF, c.cf) << c.why;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.why;
    }
}

TYPED_TEST(Timer, WaitsChargeEachPassByTheCompareItsCountTakes) {
    using P = TypeParam;
    expect_wait_charges_by_path<P>(P::Rid::timer_read_ticks, P::Rid::timer_wait_ticks);
    expect_wait_charges_by_path<P>(P::Rid::timer_read_isr_ticks, P::Rid::timer_wait_isr_ticks);
    expect_wait_charges_by_path<P>(P::Rid::timer_read_ticks, P::Rid::timer_wait_deadline);
}

// The deadline's test is the waits' compare in 26 bytes: PUSH CS and the
// near CALL of the reader, CMP DX,[high]; JB zero; JA one; CMP AX,[low]; JB
// zero; then MOV AX,1 (the last CMP's flags) and the JMP past the other
// result, or XOR AX,AX; and the shared RETF. A 0 costs 6 instructions on a
// lower high word and 9 on an equal one; a 1 costs 8 on a higher high word
// and 10 on an equal one (the reader faked to charge nothing). The low word
// of the end is read only on equal high words.
TYPED_TEST(Timer, DeadlineTestChargesThePathItsCompareTakes) {
    using P = TypeParam;
    struct Case {
        uint32_t deadline, count;
        uint64_t charged;
        uint16_t ax;
        uint8_t cf, zf;
        const char* why;
    };
    const Case cases[] = {
        {0x00020000, 0x0001FFFF, 6, 0, 0, 1, "a lower high word: XOR"},
        {0x00020000, 0x00030000, 8, 1, 0, 0, "a higher high word: the first CMP's flags"},
        {0x00020005, 0x00020004, 9, 0, 0, 1, "equal high words, a lower low word: XOR"},
        {0x00020005, 0x00020005, 10, 1, 0, 1, "equal: the low words' CMP leaves ZF"},
        {0x00020005, 0x00020006, 10, 1, 0, 0, "a higher low word"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::timer_deadline, c.deadline);
        m.fake(P::Rid::timer_read_ticks).action = [&] { set_dx_ax(c.count); };
        cpu_regs.CF = uint8_t(!c.cf), cpu_regs.ZF = uint8_t(!c.zf);
        const uint64_t before = cpu_cycles;
        const CallResult r = m.call(P::Rid::timer_deadline_passed);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(r.regs.DX, uint16_t(c.count >> 16)) << c.why;
        EXPECT_EQ(r.regs.CF, c.cf) << c.why;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.why;
    }
}

// The deadline's wait: its 20 bytes put the read's return 5 bytes in, where
// the test's run starts, and the RETF 13h in; each pass polls at the entry.
TYPED_TEST(Timer, TheDeadlinesWaitReportsWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::timer_wait_deadline).off;
    m.set_ds_dword(P::ds::timer_deadline, 0x00020005);
    const uint32_t counts[] = {0x0001FFFF, 0x00020004, 0x00030000};
    std::vector<uint16_t> returns;
    m.fake(P::Rid::timer_read_ticks).action = [&m, &returns, &counts, entry] {
        set_dx_ax(counts[std::min<size_t>(returns.size(), 2)]);
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::timer_wait_deadline).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x14));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x05, 0x05, 0x05}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x05, 0, 0x05, 0, 0x05, 0x13}));
}

// The game-tick wait's 42 bytes (no pad in its segment) put the first
// read's return 0Ah in, the loop's head (where the passes fall in, the JBs'
// target, where it polls) 16h in, each pass's return 1Ah in and the exit,
// the JA's target, 26h in.
TYPED_TEST(Timer, TheGameTickWaitReportsWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::timer_wait_isr_ticks).off;
    // The end is 0002_0000h: a pass below it (the high word's JB), then one
    // past it (the JA).
    const uint32_t counts[] = {0x0001FFF0, 0x0001FFF8, 0x00030000};
    std::vector<uint16_t> returns;
    m.fake(P::Rid::timer_read_isr_ticks).action = [&m, &returns, &counts, entry] {
        set_dx_ax(counts[std::min<size_t>(returns.size(), 2)]);
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::timer_wait_isr_ticks, {uint16_t(0x10), uint16_t(0)}).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x2A));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    std::vector<uint16_t> polls;
    for (const PollTrail::Poll& q : trail.polls) polls.push_back(uint16_t(q.target - entry));
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x0A, 0x1A, 0x1A}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x0A, 0x16, 0x1A, 0x16, 0x1A, 0x26}));
    EXPECT_EQ(polls, (std::vector<uint16_t>{0x16}));
}

// The deadline's set: its 23 bytes put the read's return 8 bytes in, where
// the run after it starts.
TYPED_TEST(Timer, TheDeadlinesReadReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::timer_set_deadline).off;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::timer_read_ticks).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::timer_set_deadline, {Far{5, 0}}).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x17));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x08});
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x08}));
}

// The deadline test's 26 bytes: the read returns 4 bytes in, where the
// test's run starts; MOV AX,1 stands at 12h (the JA's target), XOR AX,AX
// at 17h (the JBs') and the shared RETF at 19h (the JMP's).
TYPED_TEST(Timer, TheDeadlineTestReportsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::timer_deadline_passed).off;
    struct Case {
        uint32_t deadline, count;
        uint16_t arm;
    };
    const Case cases[] = {
        {0x00020000, 0x0001FFFF, 0x17},
        {0x00020000, 0x00030000, 0x12},
        {0x00020005, 0x00020004, 0x17},
        {0x00020005, 0x00020005, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GameMachine<P> m;
        m.set_ds_dword(P::ds::timer_deadline, c.deadline);
        std::vector<uint16_t> returns;
        m.fake(P::Rid::timer_read_ticks).action = [&m, &returns, &c, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
            set_dx_ax(c.count);
        };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::timer_deadline_passed).returned);
        std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x1A));
        for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
        EXPECT_EQ(returns, std::vector<uint16_t>{0x04});
        EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x04, c.arm, 0x19}));
    }
}

// The game tick count's reader is CLI, two MOVs, STI, RETF (its wait's
// charges: above).
TYPED_TEST(Timer, GameTickReadChargesItsInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::timer_read_isr_ticks).returned);
    EXPECT_EQ(cpu_cycles - before, 5u) << "the reader";
}

// The interrupt count's reader is CLI, two MOVs, STI, RETF, and leaves
// interrupts on, also when they were off at the call.
TYPED_TEST(Timer, InterruptCountReadChargesItsFiveInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_dword(P::ds::timer_count, 0x00050006);
    cpu_regs.IF = 0;
    const uint64_t before = cpu_cycles;
    const CallResult r = m.call(P::Rid::timer_read_ticks);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(cpu_cycles - before, 5u);
    EXPECT_EQ(r.regs.DX, 5);
    EXPECT_EQ(r.regs.AX, 6);
    EXPECT_EQ(r.regs.IF, 1);
}

// ------------------------------------- the deadline on the game tick count

JABWELL_PROGRAMS(IsrDeadline, Ega, Cga, Tandy);

TYPED_TEST(IsrDeadline, StoresAndReturnsTheCountPlusNModulo2To32) {
    using P = TypeParam;
    struct Case {
        uint32_t count, n, deadline;
        const char* why;
    };
    const Case cases[] = {
        {0x00012345, 0, 0x00012345, "n = 0 stores the count itself"},
        {0x0001FFF0, 0x20, 0x00020010, "the carry into the high word"},
        {0xFFFFFFF0, 0x20, 0x00000010, "the sum wraps past 2^32"},
        {0x00000005, 0x00030000, 0x00030005, "a high word of n"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::timer_game_ticks, c.count);
        m.set_ds_dword(P::ds::timer_count, 0x7777);  // the other count plays no part
        CallResult r = m.call(P::Rid::timer_set_isr_deadline, {uint16_t(c.n), uint16_t(c.n >> 16)});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, c.deadline) << c.why;
        EXPECT_EQ(m.ds_dword(P::ds::isr_deadline), c.deadline) << c.why;
        EXPECT_EQ(m.ds_dword(P::ds::timer_deadline), 0u) << c.why << ": the other deadline is left alone";
        EXPECT_EQ(r.regs.IF, 1) << c.why;
    }
}

// PUSH BP, MOV BP,SP, PUSH CS and the near CALL; ADD, ADC, two MOVs, POP
// BP, RETF: ten instructions of its own, fifteen with the real reader's five.
TYPED_TEST(IsrDeadline, ChargesItsTenInstructions) {
    using P = TypeParam;
    for (bool real_reader : {false, true}) {
        GameMachine<P> m;
        if (!real_reader) m.fake(P::Rid::timer_read_isr_ticks);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::timer_set_isr_deadline, {uint16_t(3), uint16_t(0)}).returned);
        EXPECT_EQ(cpu_cycles - before, real_reader ? 15u : 10u) << real_reader;
    }
}

TYPED_TEST(IsrDeadline, ReturnsWithTheFlagsOfTheHighWordsAdc) {
    using P = TypeParam;
    expect_deadline_adc_flags<P>(P::Rid::timer_set_isr_deadline, P::ds::timer_game_ticks);
}

TYPED_TEST(IsrDeadline, TheWaitReadsUntilTheCountReachesItsEnd) {
    using P = TypeParam;
    struct Case {
        uint32_t n;
        std::vector<uint32_t> counts;  // what the reads answer; the first gives the start
        size_t reads;
        const char* why;
    };
    const std::vector<Case> cases = {
        {0, {0x00001000, 0x00001000}, 2, "n = 0 returns after its first read"},
        {0x20, {0x0001FFF0, 0x0001FFFF, 0x00020000, 0x0002000F, 0x00020010}, 5, "across the carry: 00020010h ends it"},
        {0x20, {0xFFFFFFF0, 0xFFFFFFF0}, 2, "a wrapped end lies below the count: at once"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& read = m.fake(P::Rid::timer_read_isr_ticks);
        read.action = [&] { set_dx_ax(c.counts[std::min(read.count(), c.counts.size()) - 1]); };
        CallResult r = m.call(P::Rid::timer_wait_isr_ticks, {uint16_t(c.n), uint16_t(c.n >> 16)});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(read.count(), c.reads) << c.why;
        EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, c.counts[c.reads - 1]) << c.why << ": the last count read";
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

TYPED_TEST(Timer, TheGameTickComesWhenTheDecrementedDividerIsNoLongerAboveZero) {
    // The divider count's DEC and JG: from 2 it is still 1 (no tick, the
    // handler's own EOI); from 1, 0 or -1 it is 0 or below: a game tick and
    // the reload, here without the BIOS chain. From 8000h (the divider of a
    // rate installer's FFFEh) the decrement overflows: a tick at once, as
    // 7FFFh would not be.
    using P = TypeParam;
    struct Case {
        uint16_t before;
        bool tick;
    };
    for (const Case& c : {Case{3, false}, Case{2, false}, Case{1, true}, Case{0, true}, Case{0xFFFF, true},
                          Case{0x8000, true}, Case{0x8001, true}, Case{0x7FFF, false}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::timer_divider_reload, 7);
        m.set_ds_word(P::ds::timer_divider_left, c.before);
        m.set_ds_dword(P::ds::timer_game_ticks, 41);
        ASSERT_TRUE(m.call(P::Rid::timer_isr).returned);
        EXPECT_EQ(m.ds_dword(P::ds::timer_game_ticks), c.tick ? 42u : 41u) << c.before;
        EXPECT_EQ(m.ds_word(P::ds::timer_divider_left), c.tick ? 7 : uint16_t(c.before - 1)) << c.before;
        EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x20, 0x20}})) << c.before;
    }
}

namespace high_word_writes {
inline int seen;
}

// Both counts step as INC of the low word and, only when it wraps to 0, INC
// of the high word: a tick without the wrap leaves the high words unwritten.
TYPED_TEST(Timer, TheCountsWriteTheirHighWordsOnlyWhenTheLowWordWraps) {
    using P = TypeParam;
    struct Case {
        uint16_t count, high_word;
        uint32_t before;
    };
    const Case cases[] = {
        {P::ds::timer_count, uint16_t(P::ds::timer_count + 2), 0x0001FFFEu},
        {P::ds::timer_count, uint16_t(P::ds::timer_count + 2), 0x0001FFFFu},
        {P::ds::timer_game_ticks, uint16_t(P::ds::timer_game_ticks + 2), 0x0001FFFEu},
        {P::ds::timer_game_ticks, uint16_t(P::ds::timer_game_ticks + 2), 0x0001FFFFu},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::timer_divider_reload, 7);
        m.set_ds_word(P::ds::timer_divider_left, 1);  // a game tick too
        m.set_ds_dword(c.count, c.before);
        high_word_writes::seen = 0;
        {
            WriteWatch w(RoutineMachine::lin(P::dgroup, c.high_word), [](uint32_t, uint16_t) { high_word_writes::seen++; });
            ASSERT_TRUE(m.call(P::Rid::timer_isr).returned);
        }
        const bool wraps = uint16_t(c.before) == 0xFFFF;
        EXPECT_EQ(m.ds_dword(c.count), c.before + 1) << std::hex << c.count << " " << c.before;
        EXPECT_EQ(high_word_writes::seen, wraps ? 1 : 0) << std::hex << c.count << " " << c.before;
    }
}

}  // namespace JABWELL_TEST_ID
