// TNS7 on a fixture image holding only the data its code reads: the entry's
// offsets, init and silence, divisors of keys and frequencies, the voice
// update's chip, DAC and speaker writes, volumes, sample playback on its own
// timer interrupt, and a tone measured from the sound chip's model.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "devices/pit.h"
#include "devices/psg.h"
#include "devices/tests/sound_test_util.h"
#include "drivers/common/tests/driver_machine.h"
#include "drivers/common/tests/timer_init_runs.h"
#include "drivers/common/tests/timer_pass_end.h"
#include "drivers/common/tests/timer_play_runs.h"
#include "drivers/common/tests/timer_sample_reads.h"
#include "drivers/common/tests/timer_reset_wait.h"
#include "drivers/common/tests/timer_sample_done.h"
#include "drivers/tns7/program.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace driver_test;

constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400, REC = 0x0800;
constexpr Far BIOS_TIMER{0xFE08, 0xF000};
constexpr uint8_t TONE[5] = {0x80, 0x80, 0xA0, 0xC0, 0xE0};
constexpr uint8_t ATTENUATION[5] = {0x90, 0x90, 0xB0, 0xD0, 0xF0};

using Outs = std::vector<std::pair<uint16_t, uint8_t>>;

class Tns7Machine : public DriverMachine<Tns7> {
public:
    Tns7Machine() : DriverMachine(drv_tns7_entry) {
        psg_reset();
        cpu_links.psg_port_write = psg_port_write;
        for (int k = 0; k < 120; k++) {
            poke_word(DRV_SEG, uint16_t(Tns7::cs::chip_divisors + 2 * k), uint16_t(1000 - 8 * k));
            poke_word(DRV_SEG, uint16_t(Tns7::cs::speaker_divisors + 2 * k), uint16_t(9000 - 60 * k));
        }
        for (int k = 0; k < 96; k++) poke_word(DRV_SEG, uint16_t(Tns7::cs::dac_divisors + 2 * k), uint16_t(0x800 + k));
        for (int k = 0; k < 60; k++) poke_word(DRV_SEG, uint16_t(Tns7::cs::sample_rates + 2 * k), uint16_t(4000 + 100 * k));
        for (int k = 0; k < 8; k++) poke_word(DRV_SEG, uint16_t(Tns7::cs::noise_codes + 2 * k), uint16_t(k));
        for (int i = 0; i < 16; i++) poke(DRV_SEG, uint16_t(Tns7::cs::velocity_levels + i), {uint8_t(i)});
        // The level is the smaller of volume and velocity level.
        for (int i = 0; i < 256; i++) {
            poke(DRV_SEG, uint16_t(Tns7::cs::volume_matrix + i), {uint8_t(std::min(i >> 4, i & 15))});
            poke(DRV_SEG, uint16_t(Tns7::cs::level_table + i), {uint8_t(i & 15)});
        }
        for (int v = 0; v < 5; v++) {
            poke(DRV_SEG, uint16_t(Tns7::cs::tone_commands + v), {TONE[v]});
            poke(DRV_SEG, uint16_t(Tns7::cs::attenuation_commands + v), {ATTENUATION[v]});
        }
        poke_word(DRV_SEG, Tns7::cs::game_timer_divisor, 11932);
        poke_word(0, 0x20, BIOS_TIMER.off);
        poke_word(0, 0x22, BIOS_TIMER.seg);
        poke(DATA_SEG, INST + 21, {1});
    }
    Outs outs_to(std::initializer_list<uint16_t> ports) const {
        Outs o;
        for (auto w : outs)
            for (uint16_t p : ports)
                if (w.first == p) o.push_back(w);
        return o;
    }
    CallResult update(uint16_t voice) { return slot(13, {voice, VOICE, CHANNEL, Far{INST, DATA_SEG}}); }
};

TEST(Tns7Frame, OffsetsInitAndSilence) {
    Tns7Machine m;
    EXPECT_EQ(std::size(Tns7::accepted), 39u);
    EXPECT_FALSE(drv_tns7_entry(0x003F));
    EXPECT_FALSE(drv_tns7_entry(0x0644));
    cpu_regs.AX = 0x1234;
    for (int n : {4, 8, 9, 15, 16, 19}) EXPECT_EQ(m.slot(n, {0, 0, 0}).regs.AX, 0x1234) << n;
    EXPECT_EQ(m.slot(20).regs.AX, 0xFFFF);
    for (int twice = 0; twice < 2; twice++) {
        m.outs.clear();
        CallResult r = m.slot(0);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 6);
        EXPECT_EQ(r.regs.IF, 1);  // int 1Ah with AH = 85h
        for (int v = 0; v < 6; v++) EXPECT_EQ(m.drv(uint16_t(Tns7::cs::voice_volume + v)), 0x0F);
        EXPECT_EQ(m.outs_to({0xC0}), (Outs{{0xC0, 0x9F}, {0xC0, 0xBF}, {0xC0, 0xDF}, {0xC0, 0xFF}}));
    }
    m.outs.clear();
    ASSERT_TRUE(m.call_at(0x0656).returned);  // the second to fourth attenuators only
    EXPECT_EQ(m.outs_to({0xC0}), (Outs{{0xC0, 0xBF}, {0xC0, 0xDF}, {0xC0, 0xFF}}));
    m.outs.clear();
    m.poke(DRV_SEG, Tns7::cs::voice_volume, {0});
    EXPECT_EQ(m.call_at(0x061A).regs.AX, 6);  // init's end only
    EXPECT_TRUE(m.outs.empty());
    EXPECT_EQ(m.drv(Tns7::cs::voice_volume), 0x0F);
}

// Init's runs: its start, the silence's return point 061Ah and the INT
// 1Ah's return point 063Eh: the 40 bytes from 061Ah to the shutdown slot
// end in MOV AX,6 and RETF, four bytes after the INT.
TEST(Tns7Frame, InitRunsFromItsStartAndTheSilencesReturn) {
    Tns7Machine m;
    uint16_t int_ip = 0;
    m.on_int(0x1A, [&] { int_ip = cpu_ip; });
    expect_init_runs<Tns7>(m, {0x0612, 0x061A, 0x063E});
    EXPECT_EQ(int_ip, 0x063E);
    // From 061Ah: the volumes' stores, MOV AH,85h and INT 1Ah, nine in the
    // 40 bytes up to the shutdown slot beside MOV AX,6 and RETF, which run
    // after the int.
    EntryCharge charge;
    int_ip = 0;
    ASSERT_TRUE(m.call_at(0x061A).returned);
    EXPECT_EQ(charge.offsets(), (std::vector<uint16_t>{0x061A, 0x063E}));
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{9, 2}));
    EXPECT_EQ(int_ip, 0x063E);
}

// Entered at the silence's return point, init's INT returns to 063Eh and
// the run after it reports there, as on the way from its start.
TEST(Tns7Frame, InitFromItsInnerEntryReportsTheIntsReturnPoint) {
    Tns7Machine m;
    uint16_t int_ip = 0;
    m.on_int(0x1A, [&] { int_ip = cpu_ip; });
    BlockStamps runs;
    ASSERT_TRUE(m.call_at(0x061A).returned);
    std::vector<uint16_t> ips;
    for (const auto& s : runs.stamps)
        if (s.ip >= 0x0612 && s.ip < 0x0647) ips.push_back(s.ip);
    EXPECT_EQ(ips, (std::vector<uint16_t>{0x061A, 0x063E}));
    EXPECT_EQ(int_ip, 0x063E);
}

// The play routine's run after its playback_reset call starts at 0BB6h.
TEST(Tns7Sample, ThePlayRunsFromItsReturnPointAndItsStart) {
    expect_play_runs_from_either_entry<Tns7, Tns7Machine>(0x0400);
}

TEST(Tns7Sample, ThePlaysTestJumpsOverItsWayOutToTheReset) {
    expect_play_test_jumps_over_its_way_out<Tns7, Tns7Machine>(0x0400);
}

// The silence routine's runs, by the offsets they start at: the CALL of
// playback_reset at 0647h, the gate and voice 1 from its return point 064Ah,
// voices 2 to 4 from the return points after each attenuator call, and the
// far return; entered after a call, the runs from there on.
std::vector<uint16_t> g_runs;
void (*g_hook_before)(uint16_t) = nullptr;
void note_run(uint16_t ip) {
    if (ip >= 0x0640 && ip < 0x0670) g_runs.push_back(ip);
    if (g_hook_before) g_hook_before(ip);
}
TEST(Tns7Frame, TheSilenceRunsStartWhereTheirCodeIs) {
    struct Case {
        uint16_t at;
        std::vector<uint16_t> runs;
    };
    const Case cases[] = {
        {0x0006, {0x0647, 0x064A, 0x0656, 0x065C, 0x0662, 0x0668}},
        {0x0656, {0x0656, 0x065C, 0x0662, 0x0668}},
        {0x065C, {0x065C, 0x0662, 0x0668}},
        {0x0662, {0x0662, 0x0668}},
    };
    for (const Case& c : cases) {
        Tns7Machine m;
        g_runs.clear();
        g_hook_before = cpu_insn_hook, cpu_insn_hook = note_run;
        const bool returned = m.call_at(c.at).returned;
        cpu_insn_hook = g_hook_before;
        ASSERT_TRUE(returned) << c.at;
        EXPECT_EQ(g_runs, c.runs) << std::hex << c.at;
    }
}

// Each run of the silence routine charges a cycle an instruction: IN, AND
// and OUT at 064Ah with voice 1's MOV AX,1 and CALL, then MOV AX,voice and
// CALL at each return point (6 bytes each up to the RETF at 0668h), with
// the ports' waits set to 0.
TEST(Tns7Frame, TheSilenceRunsChargeACycleAnInstruction) {
    struct Case {
        uint16_t at;
        std::vector<std::pair<uint16_t, uint64_t>> runs;
    };
    const Case cases[] = {
        {0x0006, {{0x064A, 5}, {0x0656, 2}, {0x065C, 2}, {0x0662, 2}, {0x0668, 1}}},
        {0x065C, {{0x0662, 2}, {0x0668, 1}}},
    };
    for (const Case& c : cases) {
        Tns7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        EntryCharge charge;
        ASSERT_TRUE(m.call_at(c.at).returned) << c.at;
        for (auto [ip, n] : c.runs) EXPECT_EQ(charge.block_at(ip), n) << "entered at " << c.at << ", run at " << std::hex << ip;
    }
}

// The attenuation routine's 19 bytes, 05F6h up to 0609h, fit one encoding
// of its steps: 11 instructions, BX left at the command table. Each of the
// silence routine's four calls charges them and sends the voice's command
// with attenuation 15.
TEST(Tns7Frame, TheAttenuationChargesTheElevenInstructionsItsBytesHold) {
    Tns7Machine m;
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    EntryCharge charge;
    ASSERT_TRUE(m.call_at(0x0006).returned);
    const std::vector<uint64_t> four(4, 11);
    std::vector<uint64_t> at;
    for (size_t i = 0; i < charge.offsets().size(); i++)
        if (charge.offsets()[i] == 0x05F6) at.push_back(charge.charges()[i]);
    EXPECT_EQ(at, four);
    EXPECT_EQ(cpu_regs.BX, Tns7::cs::attenuation_commands);
    EXPECT_EQ(m.outs_to({0xC0}).back(), (std::pair<uint16_t, uint8_t>{0xC0, uint8_t(ATTENUATION[4] | 0x0F)}));
}

// The chip write's 55 bytes, 05BFh up to 05F6h, hold at least 21 of its
// steps' instructions, 22 when the divisor is clamped to 3FFh, in runs that
// end at the clamp's JB and start again at its target: 5, the MOV DX,3FFh
// when it clamps, 16.
TEST(Tns7Voices, TheChipWriteChargesItsStepsByTheClamp) {
    struct Case {
        uint16_t divisor;
        std::vector<uint64_t> runs;
        uint8_t high;
    };
    for (const Case& c : {Case{0x0123, {5, 16}, 0x12}, Case{0x0500, {5, 1, 16}, 0x3F}}) {
        Tns7Machine m;
        m.poke(DATA_SEG, VOICE + 1, {1});
        m.poke_word(DATA_SEG, VOICE + 4, c.divisor);
        EntryCharge charge;
        ASSERT_TRUE(m.update(2).returned) << c.divisor;
        std::vector<uint64_t> runs;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x05BF) runs.push_back(charge.charges()[i]);
        EXPECT_EQ(runs, c.runs) << c.divisor;
        EXPECT_EQ(m.outs_to({0xC1}).back().second, c.high) << c.divisor;
    }
}

// A chip voice's stop: its two near calls return to the routine's entry,
// 0793h, their bytes not known, and every run of its own starts there.
// A callee's return address is read at its first run (the chip write's
// later runs stand at its entry too, after its PUSH DS).
std::vector<uint16_t> g_stop_returns;
uint16_t g_last_run = 0;
void note_stop(uint16_t ip) {
    if (ip >= 0x0793 && ip < 0x07B3) g_runs.push_back(ip);
    if ((ip == Tns7::addr[size_t(Tns7::Rid::tandy_chip_write)].off ||
         ip == Tns7::addr[size_t(Tns7::Rid::tandy_chip_attenuation)].off) &&
        ip != g_last_run)
        g_stop_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    g_last_run = ip;
    if (g_hook_before) g_hook_before(ip);
}
TEST(Tns7Voices, TheStopsCallsReturnToItsEntry) {
    for (uint16_t voice : {0, 4}) {
        Tns7Machine m;
        g_runs.clear(), g_stop_returns.clear(), g_last_run = 0;
        g_hook_before = cpu_insn_hook, cpu_insn_hook = note_stop;
        const bool returned = m.slot(5, {voice, 0, 0}).returned;
        cpu_insn_hook = g_hook_before;
        ASSERT_TRUE(returned) << voice;
        EXPECT_EQ(g_stop_returns, (std::vector<uint16_t>{0x0793, 0x0793})) << voice;
        EXPECT_EQ(g_runs, std::vector<uint16_t>(4, 0x0793)) << voice;
    }
}

// The stop's 32 bytes, 0793h up to 07B3h, hold five instructions up to
// the voice's test and its jump: a chip voice's way charges 11 of its own
// (with its two calls' set-ups and the exit), the speaker's 10.
TEST(Tns7Voices, TheStopChargesItsFiveInstructionsUpToTheVoicesTest) {
    for (auto [voice, own] : {std::pair<uint16_t, uint64_t>{2, 11}, {5, 10}}) {
        Tns7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        EntryCharge charge;
        ASSERT_TRUE(m.slot(5, {voice, 0, 0}).returned) << voice;
        uint64_t sum = 0;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x0793) sum += charge.charges()[i];
        EXPECT_EQ(charge.block_at(0x0793), 5u) << voice;
        EXPECT_EQ(sum, own) << voice;
    }
}

// The speaker's stop is one run from the voice test's jump target to its
// RETF: IN, AND, OUT 61h, POP BP, RETF, the OUT ending none, so the write
// finds the five charged and no run follows it.
TEST(Tns7Voices, TheSpeakersStopIsOneRunPastItsOut) {
    Tns7Machine m;
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    BlockStamps blocks;
    driver_test::OutStamps outs(blocks);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.slot(5, {uint16_t(5), uint16_t(0), uint16_t(0)}).returned);
    EXPECT_EQ(blocks.charges_at(0x0793), (std::vector<uint64_t>{5, 5}));
    EXPECT_EQ(driver_test::outs_in_runs(blocks, outs, start, {0x61}),
              (std::vector<driver_test::OutInRun>{{0x61, {0x0793, 5}, 0}}));
}

// The channel volume tests the voice only for a volume of 0: that way
// charges the compare with 5 and its jump, the speaker's switch-off after.
TEST(Tns7Voices, TheChannelVolumeChargesItsVoiceTestOnAVolumeOfZero) {
    const struct {
        uint16_t voice, volume;
        uint64_t own;
    } cases[] = {{3, 90, 14}, {3, 7, 16}, {5, 7, 19}};
    for (const auto& c : cases) {
        Tns7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        EntryCharge charge;
        ASSERT_TRUE(m.slot(6, {c.voice, 0, c.volume}).returned);
        uint64_t sum = 0;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x0744 || charge.offsets()[i] == 0x0768) sum += charge.charges()[i];
        EXPECT_EQ(sum, c.own) << c.voice << ' ' << c.volume;
    }
}

// The channel volume's 39 bytes up to 076Bh: PUSH BP; MOV BP,SP; PUSH SI;
// MOV SI,[BP+6]; MOV AL,[BP+10]; three SHR AL,1; MOV CS:[SI+table],AL; OR
// AL,AL; JNZ (25); CMP SI,5; JNZ (5); IN AL,61h; AND AL,FCh; OUT 61h,AL
// (6); POP SI; POP BP; RETF (3): both JNZs land on the way out at 0768h,
// which the switch-off runs into. The runs after jumps not taken stand at
// the entry.
TEST(Tns7Voices, TheChannelVolumesJumpsLandOnItsWayOut) {
    const struct {
        uint16_t voice, volume;
        std::vector<driver_test::Run> runs;
    } cases[] = {{3, 90, {{0x0744, 11}, {0x0768, 3}}},
                 {3, 7, {{0x0744, 11}, {0x0744, 2}, {0x0768, 3}}},
                 {5, 7, {{0x0744, 11}, {0x0744, 2}, {0x0744, 3}, {0x0768, 3}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voice << ' ' << c.volume);
        Tns7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(6, {c.voice, 0, c.volume}).returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(0x0744), blocks.stamps.size() - 1), c.runs);
    }
}

// The volume is shifted into AL by three SHR AL,1 and tested by OR AL,AL:
// AL comes back as the voice's new volume byte (AH and CX as they came), the
// flags those of the OR or, on a volume of 0 for another voice, of CMP SI,5.
TEST(Tns7Voices, TheChannelVolumeLeavesItsShiftedVolumeInAl) {
    const struct {
        uint16_t voice, volume;
        uint8_t al, zf, cf, sf;
    } cases[] = {{3, 90, 0x0B, 0, 0, 0}, {2, 0x7F, 0x0F, 0, 0, 0}, {3, 7, 0x00, 0, 1, 1}, {4, 0, 0x00, 0, 1, 1}};
    for (const auto& c : cases) {
        Tns7Machine m;
        cpu_regs.AX = 0x12FF;
        cpu_regs.CX = 0xBEEF;
        cpu_regs.ZF = uint8_t(!c.zf), cpu_regs.CF = uint8_t(!c.cf), cpu_regs.SF = uint8_t(!c.sf);
        const CallResult r = m.slot(6, {c.voice, 0, c.volume});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.drv(uint16_t(Tns7::cs::voice_volume + c.voice)), c.al) << c.voice << ' ' << c.volume;
        EXPECT_EQ(r.regs.AX, 0x1200 | c.al) << c.voice << ' ' << c.volume;
        EXPECT_EQ(r.regs.CX, 0xBEEF) << c.voice << ' ' << c.volume;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.voice << ' ' << c.volume;
        EXPECT_EQ(r.regs.CF, c.cf) << c.voice << ' ' << c.volume;
        EXPECT_EQ(r.regs.SF, c.sf) << c.voice << ' ' << c.volume;
    }
}

// The voice update's two chip calls return to its entry too: no text gives
// where they lie in its code.
TEST(Tns7Voices, TheUpdatesChipCallsReturnToItsEntry) {
    Tns7Machine m;
    m.poke(DATA_SEG, VOICE + 1, {1});
    g_runs.clear(), g_stop_returns.clear(), g_last_run = 0;
    g_hook_before = cpu_insn_hook, cpu_insn_hook = note_stop;
    const bool returned = m.update(2).returned;
    cpu_insn_hook = g_hook_before;
    ASSERT_TRUE(returned);
    const uint16_t entry = Tns7::addr[size_t(Tns7::Rid::drv_slot_voice_update)].off;
    EXPECT_EQ(g_stop_returns, (std::vector<uint16_t>{entry, entry}));
}

// The speaker voice is switched off by IN AL,61h; AND AL,FCh; OUT 61h,AL
// before the far return, both by its stop and by a channel volume of 0: AL
// and the flags come back as the AND left them.
TEST(Tns7Voices, TheSpeakerSwitchOffsReturnTheAndsAlAndFlags) {
    struct Case {
        uint8_t port, al;
        uint8_t zf, sf, pf;
    } cases[] = {{0x4F, 0x4C, 0, 0, 0}, {0x03, 0x00, 1, 0, 1}, {0xB7, 0xB4, 0, 1, 1}};
    struct Slot {
        const char* name;
        int slot;
        uint16_t third;  // the stop's unused word, the volume byte 7 (0 after the shift)
    } slots[] = {{"voice stop", 5, 0}, {"channel volume 0", 6, 7}};
    for (const Slot& s : slots)
        for (const Case& c : cases) {
            Tns7Machine m;
            m.on_in(0x61, [&] { return c.port; });
            cpu_regs.AX = 0x1234;
            cpu_regs.CF = cpu_regs.OF = cpu_regs.AF = 1;
            cpu_regs.ZF = uint8_t(!c.zf), cpu_regs.SF = uint8_t(!c.sf), cpu_regs.PF = uint8_t(!c.pf);
            CallResult r = m.slot(s.slot, {5, 0, s.third});
            ASSERT_TRUE(r.returned) << s.name << ' ' << int(c.port);
            EXPECT_EQ(m.outs_to({0x61}), (Outs{{0x61, c.al}})) << s.name << ' ' << int(c.port);
            EXPECT_EQ(r.regs.AX, 0x1200 | c.al) << s.name << ' ' << int(c.port);
            EXPECT_EQ(r.regs.CF | r.regs.OF | r.regs.AF, 0) << s.name << ' ' << int(c.port);
            EXPECT_EQ(r.regs.ZF, c.zf) << s.name << ' ' << int(c.port);
            EXPECT_EQ(r.regs.SF, c.sf) << s.name << ' ' << int(c.port);
            EXPECT_EQ(r.regs.PF, c.pf) << s.name << ' ' << int(c.port);
        }
}


// The empty slots build and drop a frame: every register as it was, BP in
// the word just below the stack.
TEST(Tns7Frame, TheEmptySlotsPushAndPopBp) {
    Tns7Machine m;
    for (int n : {4, 9, 15, 16, 19}) m.expect_empty_slot(n);
}

TEST(Tns7Voices, DivisorsOfFrequenciesAndKeys) {
    struct Case {
        uint16_t voice, f, d;
    } cases[] = {{1, 7040, 254}, {4, 7040, 254}, {0, 7040, 2711}, {5, 7040, 2711}, {2, 1750, 0x3FF},
                 {2, 1751, 1022}, {5, 292, 0},  {5, 293, 65156}};
    Tns7Machine m;
    for (const Case& c : cases) {
        ASSERT_TRUE(m.slot(12, {c.voice, VOICE, c.f}).returned);
        EXPECT_EQ(m.ds_word(VOICE + 4), c.d) << c.voice << " " << c.f;
        EXPECT_EQ(m.ds_word(VOICE + 6), c.d) << c.voice << " " << c.f;
    }
    ASSERT_TRUE(m.slot(12, {2, VOICE, 7040}).returned);
    ASSERT_TRUE(m.slot(3, {2, VOICE, 0, 0xFF, 64, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(m.ds_word(VOICE + 4), 254);  // key FFh keeps the frequency's divisor
    EXPECT_EQ(m.drv(Tns7::cs::velocity_volume + 2), 8);
    m.poke(DATA_SEG, INST + 21, {0});      // every note at velocity 127
    ASSERT_TRUE(m.slot(3, {4, VOICE, 0, 13, 8, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(m.drv(Tns7::cs::velocity_volume + 4), 15);
    EXPECT_EQ(m.ds_word(VOICE + 4), 5);    // voice 4: key mod 8
    ASSERT_TRUE(m.slot(3, {0, VOICE, 0, 3, 8, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(m.ds_word(VOICE + 4), 0x803);  // voice 0 without a sound: its DAC tone
}

TEST(Tns7Voices, TheUpdateWritesEachSource) {
    Tns7Machine m;
    m.poke(DATA_SEG, VOICE + 1, {1});
    m.poke(DRV_SEG, Tns7::cs::voice_volume, {15, 15, 15, 15, 15, 15});
    m.poke(DRV_SEG, Tns7::cs::velocity_volume, {15, 15, 15, 15, 15, 15});
    // Voice 1, divisor 100h at level 15.
    m.poke_word(DATA_SEG, VOICE + 4, 0x100);
    ASSERT_TRUE(m.update(1).returned);
    EXPECT_EQ(m.outs_to({0xC0, 0xC1}), (Outs{{0xC0, 0x90}, {0xC0, 0x80}, {0xC1, 0x10}}));
    // A divisor from 400h up goes as 3FFh; a volume of 5 is level 5.
    m.poke(DRV_SEG, Tns7::cs::voice_volume + 3, {5});
    for (uint16_t d : {0x3FF, 0x400, 0x1234}) {
        m.outs.clear();
        m.poke_word(DATA_SEG, VOICE + 4, d);
        ASSERT_TRUE(m.update(3).returned);
        EXPECT_EQ(m.outs_to({0xC0, 0xC1}), (Outs{{0xC0, 0xD0 | 10}, {0xC0, 0xCF}, {0xC1, 0x3F}})) << d;
    }
    // Voice 4: the noise channel's code.
    m.outs.clear();
    m.poke_word(DATA_SEG, VOICE + 4, 5);
    ASSERT_TRUE(m.update(4).returned);
    EXPECT_EQ(m.outs_to({0xC0, 0xC1}), (Outs{{0xC0, 0xF0}, {0xC0, 0xE5}, {0xC1, 0x00}}));
    // Voice 0: the DAC's divisor and level bits.
    m.outs.clear();
    m.poke_word(DATA_SEG, VOICE + 4, 0x0ABC);
    m.poke(DRV_SEG, Tns7::cs::voice_volume, {11});
    ASSERT_TRUE(m.update(0).returned);
    EXPECT_EQ(m.outs_to({0xC6, 0xC7}), (Outs{{0xC6, 0xBC}, {0xC7, 0xA0 | 0x0A}}));
    // Voice 5: the speaker at the divisor, or off at volume 0.
    m.outs.clear();
    m.poke_word(DATA_SEG, VOICE + 4, 4000);
    ASSERT_TRUE(m.update(5).returned);
    EXPECT_EQ(m.outs_to({0x42}), (Outs{{0x42, uint8_t(4000)}, {0x42, uint8_t(4000 >> 8)}}));
    EXPECT_EQ(m.outs_to({0x61}).back().second & 3, 3);
    m.outs.clear();
    m.poke(DRV_SEG, Tns7::cs::voice_volume + 5, {0});
    ASSERT_TRUE(m.update(5).returned);
    EXPECT_TRUE(m.outs_to({0x42}).empty());
    EXPECT_EQ(m.outs_to({0x61}).back().second & 3, 0);
    // Bend and detune as on the other drivers: 4000 towards 3000 by 4224/8192.
    m.poke(DATA_SEG, INST + 17, {0, 3});
    m.poke_word(DATA_SEG, CHANNEL + 38, 4096);
    m.poke(DATA_SEG, VOICE + 3, {10});
    m.poke_word(DRV_SEG, Tns7::cs::chip_divisors + 2 * 13, 3000);
    m.poke_word(DATA_SEG, VOICE + 4, 4000);
    ASSERT_TRUE(m.update(2).returned);
    EXPECT_EQ(m.ds_word(VOICE + 6), 3485);
    // A free voice: nothing, in the slot's JMP, PUSH BP, MOV BP,SP, the test
    // and its jump, POP BP and RETF.
    m.outs.clear();
    m.poke(DATA_SEG, VOICE + 1, {0});
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.update(1).returned);
    EXPECT_EQ(cpu_cycles - before, 8u);
    EXPECT_TRUE(m.outs.empty());
}

// The update charges the tests that choose its ways: the second
// modulation's target compared with 3 on every way, and the source chosen
// by the voice (voice 0 one compare, the chip's voices two, the speaker two
// and its volume's test). Its runs up to the first port, in order, each
// ended by a jump or a call or begun at a target: the table's compare with
// 3 and JA (5), then its MOV SI and JMP (2), or the compare with 4 and its
// jump and the noise table's MOV and JMP or the speaker's MOV; the key kept
// and the detune run on into the bend's read and tests; a bend's sign jump,
// then up to the compare with 1000h and its jump, the ADD of 80h, and from
// its join to the JMP, or down from the sign jump's target on; the level
// runs on into the compare with 3; each of the source's compares its own
// run; a chip voice's MOV AH one run with the attenuation's MOV AL and CALL.
TEST(Tns7Voices, TheUpdateChargesItsTestsOnEveryWay) {
    struct Case {
        uint16_t voice;
        uint8_t volume;
        int16_t bend;
        std::vector<uint64_t> blocks;
    } cases[] = {{0, 15, 0, {5, 5, 2, 3, 1, 5 + 6, 8, 12, 2, 12}},
                 {2, 15, 0, {5, 5, 2, 3, 1, 5 + 6, 8, 12, 2, 2, 3}},
                 {4, 15, 0, {5, 5, 2, 2, 3, 1, 5 + 6, 8, 12, 2, 2, 3}},
                 {5, 15, 0, {5, 5, 2, 1, 3, 1, 5 + 6, 8, 12, 2, 2, 2, 8}},
                 {5, 0, 0, {5, 5, 2, 1, 3, 1, 5 + 6, 8, 12, 2, 2, 2, 4}},
                 {2, 15, 2048, {5, 5, 2, 3, 1, 5 + 6, 1, 11, 7, 8, 12}},
                 {2, 15, 4096, {5, 5, 2, 3, 1, 5 + 6, 1, 11, 1, 7, 8, 12}},
                 {2, 15, -4096, {5, 5, 2, 3, 1, 5 + 6, 1, 16, 8, 12}}};
    for (const Case& c : cases) {
        Tns7Machine m;
        m.poke(DATA_SEG, VOICE + 1, {1});
        m.poke(DRV_SEG, uint16_t(Tns7::cs::voice_volume + c.voice), {c.volume});
        m.poke_word(DATA_SEG, VOICE + 4, 0x100);
        m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(c.bend));
        EntryCharge charge;
        ASSERT_TRUE(m.update(c.voice).returned);
        std::vector<uint64_t> own;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x0841 && own.size() < c.blocks.size()) own.push_back(charge.charges()[i]);
        EXPECT_EQ(own, c.blocks) << "voice " << c.voice << ", volume " << int(c.volume) << ", bend " << c.bend;
    }
}

// The update's own charge (its runs at 0841h, the chip routines' left
// out) on each way: the entry (5); the saves, LES and the table by the voice
// (7 for voices 0 to 3, 9 for 4, 8 for 5); the key's test (3); the base's
// load (1) or a key offset's lookup (8); the key kept and the detune (5);
// the bend's read and tests (6); a bend up (19, 1 more from 1000h) or down
// (17); the modulations and the store (8); the level (10); the second
// modulation's test (2) and, as a level, its fold (8); the source: voice
// 0's compare (2) and its writes and jump (12), a chip voice's compares (4),
// AH = level (1), the two calls' MOV AL and CALL (2 each) and the jump (1);
// the exit (4).
TEST(Tns7Voices, TheUpdateChargesEachWay) {
    struct Case {
        const char* why;
        uint16_t voice;
        uint8_t key_mode, mod2_to;
        int16_t bend;
        uint64_t want;
    } cases[] = {
        {"voice 2, the base", 2, 0, 0, 0, 5 + 7 + 3 + 1 + 5 + 6 + 8 + 10 + 2 + 4 + 1 + 2 + 2 + 1 + 4},
        {"voice 2, a key offset", 2, 1, 0, 0, 5 + 7 + 3 + 8 + 5 + 6 + 8 + 10 + 2 + 4 + 1 + 2 + 2 + 1 + 4},
        {"voice 2, bend 2048", 2, 0, 0, 2048, 5 + 7 + 3 + 1 + 5 + 6 + 19 + 8 + 10 + 2 + 4 + 1 + 2 + 2 + 1 + 4},
        {"voice 2, bend 4096", 2, 0, 0, 4096, 5 + 7 + 3 + 1 + 5 + 6 + 20 + 8 + 10 + 2 + 4 + 1 + 2 + 2 + 1 + 4},
        {"voice 2, bend -4096", 2, 0, 0, -4096, 5 + 7 + 3 + 1 + 5 + 6 + 17 + 8 + 10 + 2 + 4 + 1 + 2 + 2 + 1 + 4},
        {"voice 2, the level folded", 2, 0, 3, 0, 5 + 7 + 3 + 1 + 5 + 6 + 8 + 10 + 2 + 8 + 4 + 1 + 2 + 2 + 1 + 4},
        {"voice 4, the base", 4, 0, 0, 0, 5 + 9 + 3 + 1 + 5 + 6 + 8 + 10 + 2 + 4 + 1 + 2 + 2 + 1 + 4},
        {"voice 0, the base", 0, 0, 0, 0, 5 + 7 + 3 + 1 + 5 + 6 + 8 + 10 + 2 + 2 + 12 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Tns7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.poke(DATA_SEG, VOICE + 1, {1});
        m.poke(DATA_SEG, VOICE + 3, {40});
        m.poke_word(DATA_SEG, VOICE + 4, 0x100);
        m.poke(DATA_SEG, INST + 18, {2});
        m.poke(DATA_SEG, INST + 25, {c.mod2_to});
        m.poke(DATA_SEG, INST + 53, {c.key_mode});
        m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(c.bend));
        EntryCharge charge;
        ASSERT_TRUE(m.update(c.voice).returned);
        uint64_t own = 0;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x0841) own += charge.charges()[i];
        EXPECT_EQ(own, c.want);
    }
}

void note_slot_runs(uint16_t ip) {
    if ((ip >= 0x0669 && ip < 0x0744) || (ip >= 0x076B && ip < 0x0793) || (ip >= 0x07C1 && ip < 0x07F0))
        g_runs.push_back(ip);
    if (g_hook_before) g_hook_before(ip);
}

TEST(Tns7Voices, VolumesAndControllers) {
    Tns7Machine m;
    ASSERT_TRUE(m.slot(6, {5, 0, 7}).returned);
    EXPECT_EQ(m.drv(Tns7::cs::voice_volume + 5), 0);
    EXPECT_EQ(m.outs_to({0x61}).back().second & 3, 0);
    m.outs.clear();
    ASSERT_TRUE(m.slot(6, {3, 0, 7}).returned);
    EXPECT_TRUE(m.outs.empty());
    m.poke(DRV_SEG, Tns7::cs::voice_volume + 2, {3});
    ASSERT_TRUE(m.slot(7, {2, 0, 10, 127}).returned);
    EXPECT_EQ(m.drv(Tns7::cs::voice_volume + 2), 3);
    ASSERT_TRUE(m.slot(7, {2, 0, 7, 127}).returned);
    EXPECT_EQ(m.drv(Tns7::cs::voice_volume + 2), 15);
    m.poke(DATA_SEG, CHANNEL + 40, {64});
    ASSERT_TRUE(m.slot(11, {2, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);  // the stack comes back whole
    EXPECT_EQ(m.drv(Tns7::cs::voice_volume + 2), 8);
}

// The control change and the set-instrument call the code before them
// far-style, and voice 0's note on with a sound calls the play routine so;
// what follows each call is a run from its return point, 0783h, 07DBh and
// 0739h; the control change's way for another controller ends at 0786h,
// where its JNZ lands, and the routines' other runs start at their entries.
TEST(Tns7Voices, TheRunsAfterTheFarStyleCallsStartAtTheirReturnPoints) {
    struct Case {
        const char* name;
        CallResult (*call)(Tns7Machine&);
        std::vector<uint16_t> runs;
    };
    const Case cases[] = {
        {"control change", [](Tns7Machine& m) { return m.slot(7, {2, 0, 7, 127}); }, {0x076B, 0x076B, 0x0783}},
        // Another controller: the JNZ lands on POP BP; RETF at 0786h.
        {"another controller", [](Tns7Machine& m) { return m.slot(7, {2, 0, 6, 127}); }, {0x076B, 0x0786}},
        {"set instrument", [](Tns7Machine& m) { return m.slot(11, {2, VOICE, CHANNEL, Far{INST, DATA_SEG}}); },
         {0x07C1, 0x076B, 0x076B, 0x0783, 0x07DB}},
        {"voice 0's note on with a sound",
         [](Tns7Machine& m) {
             m.poke(DATA_SEG, INST + 10, {1});
             m.poke_word(DATA_SEG, INST + 6, REC);
             m.poke_word(DATA_SEG, INST + 8, DATA_SEG);
             m.set_sound(REC, 0, {0x11, 0x22});
             return m.slot(3, {0, VOICE, 0, 3, 64, Far{INST, DATA_SEG}});
         },
         {0x0669, 0x0669, 0x0669, 0x0669, 0x0669, 0x0669, 0x0669, 0x0669, 0x0739}},
    };
    for (const Case& c : cases) {
        Tns7Machine m;
        m.poke(DATA_SEG, CHANNEL + 40, {64});
        g_runs.clear();
        g_hook_before = cpu_insn_hook, cpu_insn_hook = note_slot_runs;
        const bool returned = c.call(m).returned;
        cpu_insn_hook = g_hook_before;
        ASSERT_TRUE(returned) << c.name;
        EXPECT_EQ(g_runs, c.runs) << c.name;
    }
}

// The update of voice with its record in use: the letters of its reads of
// the frame's words at BP + d (five words, return address, BP).
void update_frame_letters(uint16_t voice, std::initializer_list<std::pair<int, char>> names, std::string& got,
                          uint8_t second_to = 0) {
    Tns7Machine m;
    m.poke(DATA_SEG, VOICE + 1, {1});
    m.poke(DATA_SEG, INST + 25, {second_to});  // the second modulation's target
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 10 - 4 - 2);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.update(voice).returned);
        seen = log.all();
    }
    got = read_letters(seen, cpu_linear(cpu_regs.SS, BP), names);
}

// Note on's runs in order up to the play call: the entry to the key's test
// (8); the voice's compares with 0, 3 and 4, a run each with its jump; the
// way's own look-up (voice 0 and 1 to 3: 5; the noise codes with their AND
// 6; the speaker's 4, run on into the stores); the two stores at their
// join (2); the velocity's level (12); the voice's compare with 0 and its
// jump (2); then voice 0's sound test (3) before the exit (3), or the
// exit alone.
// The voice word is read where each step takes it: the stop's chip voice
// loads it (MOV AL,[BP+6]) for its test and first call and again (MOV
// AX,[BP+6]) for the second, the speaker's once; the update loads the
// record (r, [BP+8]) for the in-use test and compares the voice in the
// frame with 3 and, above 3, with 4 (v each), loads it again for the
// level's tables and compares it again with 0 and, where not 0, with 4
// for the source. A sound's note on pushes the sample's segment word (s)
// before its offset (o).
TEST(Tns7Voices, TheVoiceWordAndTheSampleArePushedAndComparedFromMemory) {
    for (const auto& [voice, want] : {std::pair<uint16_t, const char*>{2, "vv"}, {5, "v"}}) {
        Tns7Machine m;
        constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);  // three words, return address, BP
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.slot(5, {voice, 0, 0}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, cpu_linear(cpu_regs.SS, BP), {{6, 'v'}}), want) << "stop, voice " << voice;
    }
    for (const auto& [voice, want] : {std::pair<uint16_t, const char*>{2, "rv" "v" "vv"}, {5, "rvv" "v" "vv"}}) {
        std::string got;
        ASSERT_NO_FATAL_FAILURE(update_frame_letters(voice, {{6, 'v'}, {8, 'r'}}, got));
        EXPECT_EQ(got, want) << "update, voice " << voice;
    }
    Tns7Machine m;
    m.poke(DATA_SEG, INST + 10, {1});
    driver_test::StandIn<Tns7> play(Tns7::Rid::drv_slot_play_sample, [] { Routine::ret_far(); });
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.slot(3, {0, VOICE, 0, 3, 64, Far{INST, DATA_SEG}}).returned);
        seen = log.all();
    }
    EXPECT_EQ(read_letters(seen, cpu_linear(DATA_SEG, INST), {{8, 's'}, {6, 'o'}}), "so") << "note on";
}

// The slots' byte arguments are read alone where their steps load a byte:
// the stop's voice for its test (MOV AL,[BP+6]; the second call's MOV AX
// takes the word), the channel volume's volume after the voice word, the
// control change's controller and, for 7, its value, then the two words it
// pushes for the volume (voice last).
TEST(Tns7Voices, TheSlotsByteArgumentsAreReadAsBytes) {
    const struct {
        int slot;
        std::initializer_list<FixtureArg> args;
        std::vector<std::pair<int, uint8_t>> want;  // (BP + d, width)
    } cases[] = {
        {5, {2, 0, 0}, {{6, 1}, {6, 2}}},
        {5, {5, 0, 0}, {{6, 1}}},
        {6, {3, 0, 90}, {{6, 2}, {10, 1}}},
        {7, {3, 0, 7, 90}, {{10, 1}, {12, 1}, {8, 2}, {6, 2}}},
        {7, {3, 0, 10, 90}, {{10, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", " << c.args.size() << " words");
        Tns7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.args.size() - 4 - 2);
        const uint32_t frame = cpu_linear(cpu_regs.SS, bp);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.slot(c.slot, c.args).returned);
            seen = log.within(frame + 6, uint32_t(frame + 6 + 2 * c.args.size()));
        }
        std::vector<ReadSeen> want;
        for (const auto& [d, width] : c.want) want.push_back({uint32_t(frame + d), width});
        EXPECT_EQ(seen, want);
    }
}

// The voice update's LES of the instrument (i, s) comes before the voice's
// compares with 3 and 4 (v), and the later loads and compares of the
// voice after them.
TEST(Tns7Voices, TheUpdateLoadsTheInstrumentBeforeItComparesTheVoice) {
    for (const auto& [voice, want] : {std::pair<uint16_t, const char*>{2, "isv" "vvv"}, {5, "isvv" "vvv"}}) {
        std::string got;
        ASSERT_NO_FATAL_FAILURE(update_frame_letters(voice, {{6, 'v'}, {12, 'i'}, {14, 's'}}, got));
        EXPECT_EQ(got, want) << "voice " << voice;
    }
}

// The voice update's later steps take the voice and the record from the
// frame where they use them: the level's tables loaded by the voice (v),
// a second modulation aimed at the level (+25 = 3) ORed in through the
// record loaded again (r, MOV BX,[BP+8]), then the source's compares of
// the voice with 0 and, where not 0, with 4 (v each). So voice 0 compares
// once, the chip's and the speaker's twice.
TEST(Tns7Voices, TheUpdatesLaterStepsReadTheVoiceAndTheRecordWhereTheyUseThem) {
    const struct {
        uint16_t voice;
        uint8_t second_to;
        const char* want;  // after the head's "rv" (and "v" above 3)
    } cases[] = {{0, 0, "rv" "v" "v"}, {2, 0, "rv" "v" "vv"}, {5, 0, "rvv" "v" "vv"}, {2, 3, "rv" "v" "r" "vv"}};
    for (const auto& c : cases) {
        std::string got;
        ASSERT_NO_FATAL_FAILURE(update_frame_letters(c.voice, {{6, 'v'}, {8, 'r'}}, got, c.second_to));
        EXPECT_EQ(got, c.want) << "voice " << c.voice << ", +25 = " << int(c.second_to);
    }
}

// Note on loads the record (r, [BP+8]) and the key (k) at its entry; the
// voice (v) is read by each of its compares for the table (with 0, 3, 4),
// the instrument (o, s) by the velocity's test, the velocity (e) only where
// the instrument does not fix it, then the voice again for the level's
// store and for its test with 0.
TEST(Tns7Voices, TheNoteOnReadsTheVoiceAtEachTestAndTheInstrumentForTheVelocity) {
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 14 - 4 - 2);  // seven words, return address, BP
    struct Case {
        uint16_t voice;
        uint8_t key, fixed;
        const char* want;
    } cases[] = {{0, 3, 0, "rk" "v" "os" "vv"},       {2, 60, 0, "rk" "vv" "os" "vv"},
                 {4, 13, 0, "rk" "vvv" "os" "vv"},    {5, 10, 1, "rk" "vvv" "ose" "vv"},
                 {2, 0xFF, 0, "rk" "os" "vv"}};
    for (const Case& c : cases) {
        Tns7Machine m;
        m.poke(DATA_SEG, INST + 10, {0});
        m.poke(DATA_SEG, INST + 21, {c.fixed});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.slot(3, {c.voice, VOICE, 0, c.key, 64, Far{INST, DATA_SEG}}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, cpu_linear(cpu_regs.SS, BP),
                               {{6, 'v'}, {8, 'r'}, {0x0C, 'k'}, {0x0E, 'e'}, {0x10, 'o'}, {0x12, 's'}}),
                  c.want)
            << "voice " << c.voice << ", key " << int(c.key);
    }
}

TEST(Tns7Voices, TheNoteOnsRunsEndAtItsJumps) {
    struct Case {
        uint16_t voice;
        uint8_t key;
        std::vector<uint64_t> runs;
    } cases[] = {{0, 3, {8, 2, 5, 2, 12, 2, 3, 3}},
                 {2, 60, {8, 2, 2, 5, 2, 12, 2, 3}},
                 {4, 13, {8, 2, 2, 2, 6, 2, 12, 2, 3}},
                 {5, 10, {8, 2, 2, 2, 4, 2, 12, 2, 3}},
                 {2, 0xFF, {8, 12, 2, 3}}};
    for (const Case& c : cases) {
        Tns7Machine m;
        m.poke(DATA_SEG, INST + 10, {0});
        EntryCharge charge;
        ASSERT_TRUE(m.slot(3, {c.voice, VOICE, 0, c.key, 64, Far{INST, DATA_SEG}}).returned);
        std::vector<uint64_t> runs;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x0669) runs.push_back(charge.charges()[i]);
        EXPECT_EQ(runs, c.runs) << "voice " << c.voice << ", key " << int(c.key);
    }
}

// Note on charges each way's instructions up to the play call: the key's
// table by the voice, none for key FFh, the velocity's level, the voice's
// test, and for voice 0 the sound's test and the call's pushes.
TEST(Tns7Voices, TheNoteOnChargesEachWaysInstructions) {
    struct Case {
        uint16_t voice;
        uint8_t key, sound;
        uint64_t charged;
    } cases[] = {{2, 60, 0, 36}, {2, 0xFF, 0, 25}, {4, 13, 0, 39}, {5, 10, 0, 37}, {0, 3, 0, 37}, {0, 3, 1, 54}};
    for (const Case& c : cases) {
        Tns7Machine m;
        m.poke(DATA_SEG, INST + 10, {c.sound});
        m.poke_word(DATA_SEG, INST + 6, REC);
        m.poke_word(DATA_SEG, INST + 8, DATA_SEG);
        m.set_sound(REC, 0, {0x11, 0x22});
        EntryCharge charge;
        ASSERT_TRUE(m.slot(3, {c.voice, VOICE, 0, c.key, 64, Far{INST, DATA_SEG}}).returned);
        uint64_t n = 0;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x0669) n += charge.charges()[i];
        EXPECT_EQ(n, c.charged) << "voice " << c.voice << ", key " << int(c.key);
    }
}

// The frequency slot charges each way's instructions: the voice's tests,
// the threshold's compare, the division where the frequency is above it,
// the two stores and the exit.
TEST(Tns7Voices, TheFrequencyChargesEachWaysInstructions) {
    struct Case {
        uint16_t voice, f;
        uint64_t charged;
    } cases[] = {{0, 292, 13}, {0, 7040, 17}, {2, 1750, 15}, {2, 7040, 18}, {5, 292, 15}, {5, 7040, 19}};
    for (const Case& c : cases) {
        Tns7Machine m;
        EntryCharge charge;
        ASSERT_TRUE(m.slot(12, {c.voice, VOICE, c.f}).returned);
        uint64_t n = 0;
        for (size_t i = 0; i < charge.offsets().size(); i++)
            if (charge.offsets()[i] == 0x07E0) n += charge.charges()[i];
        EXPECT_EQ(n, c.charged) << "voice " << c.voice << ", " << c.f;
    }
}

// The two far-style callers charge what their bytes up to the return point
// hold: the control change 11 (PUSH BP; MOV BP,SP; MOV AL,[BP+10];
// CMP AL,7; JNZ; MOV AL,[BP+12]; PUSH AX, the word whose low byte is the
// value; two PUSHes; PUSH CS; CALL: 24 bytes from 076Bh to 0783h), 5 when
// the controller is another; the set-instrument 12 (the channel's byte
// through BX, MOV AH,0, PUSH AX; MOV AX,7; PUSH AX; two PUSHes; PUSH CS;
// CALL: 26 bytes from 07C1h to 07DBh). AL is the value at the call, which
// the channel volume shifts right by 3.
TEST(Tns7Voices, TheFarStyleCallersChargeTheirBytesUpToTheCall) {
    auto own = [](const EntryCharge& c, uint16_t at) {
        uint64_t n = 0;
        for (size_t i = 0; i < c.offsets().size(); i++)
            if (c.offsets()[i] == at) n += c.charges()[i];
        return n;
    };
    {
        Tns7Machine m;
        cpu_regs.AX = 0x5500;
        EntryCharge charge;
        CallResult r = m.slot(7, {2, 0, 7, 0x1234});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(own(charge, 0x076B), 11u);
        EXPECT_EQ(uint8_t(r.regs.AX), 0x34 >> 3) << "AL = the value, shifted by the channel volume";
    }
    {
        Tns7Machine m;
        EntryCharge charge;
        CallResult r = m.slot(7, {2, 0, 10, 0x1234});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(own(charge, 0x076B), 5u);
        EXPECT_EQ(own(charge, 0x0786), 2u) << "POP BP; RETF, where the JNZ lands";
        EXPECT_EQ(uint8_t(r.regs.AX), 10) << "AL = the controller";
    }
    {
        Tns7Machine m;
        m.poke(DATA_SEG, CHANNEL + 40, {64});
        EntryCharge charge;
        CallResult r = m.slot(11, {2, VOICE, CHANNEL, Far{INST, DATA_SEG}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(own(charge, 0x07C1), 12u);
        EXPECT_EQ(r.regs.BX, CHANNEL);
    }
}

class SampleMachine : public Tns7Machine {
public:
    void set_sample(uint8_t format, const std::vector<uint8_t>& data) { set_sound(REC, format, data); }
    CallResult play(uint16_t rate, uint16_t passes, uint16_t word = 0) {
        return slot(17, {word, Far{REC, DATA_SEG}, rate, passes});
    }
    std::vector<uint8_t> dac() const {
        std::vector<uint8_t> v;
        for (auto o : outs)
            if (o.first == 0xC5) v.push_back(o.second);
        return v;
    }
};

// The play routine's whole charge from its return point after playback_reset
// on, each way: the record read (12, a delta sound's first byte 6 more), the
// positions kept and the length read and tested (8), the end and the
// vector (11, then the 8-bit handler's offset and its jump 2, the delta
// handler's 1), the rate's clamp (4, then 2, and 1 more at
// the top), the counts (9), the ports (12) and STI, POP DS, POP BP, RETF (4).
TEST(Tns7Sample, ThePlaysRestChargesEachWay) {
    driver_test::expect_play_rest_charges<SampleMachine>(0x0BB6, {
        {"8-bit", 0, 8000, 12 + 8 + 11 + 2 + 4 + 2 + 9 + 12 + 4},
        {"delta", 6, 8000, 12 + 6 + 8 + 11 + 1 + 4 + 2 + 9 + 12 + 4},
        {"below 100", 0, 50, 12 + 8 + 11 + 2 + 4 + 2 + 9 + 12 + 4},
        {"above 20000", 0, 44100, 12 + 8 + 11 + 2 + 4 + 2 + 1 + 9 + 12 + 4},
    });
}

// From the clamp's join the play routine is one run of 21 (the counts and
// the ports) up to the end's run, a target: its PIT, sound and mask writes
// see the whole of it charged, and only the end's run follows them.
TEST(Tns7Sample, ThePlaysPortsLieInOneRunChargedWhole) {
    driver_test::expect_play_ports_in_one_run<SampleMachine>(0x0BA5, 9 + 12, {0x43, 0x40, 0x40, 0xC4, 0x21}, 1);
}

TEST(Tns7Sample, TheStartReadsTheLengthWithTheWordAfterIt) {
    Tns7Machine m;
    expect_the_length_read_with_the_word_after_it(m, [](auto& m, Far rec) { return m.slot(17, {uint16_t(0), rec, uint16_t(8000), uint16_t(1)}); });
}

TEST(Tns7Sample, NothingPlayedChargesItsWaysOut) {
    Tns7Machine m;
    expect_nothing_played_charges_its_ways_out(
        m, [](auto& m, uint16_t voice, Far rec) { return m.slot(17, {voice, rec, uint16_t(8000), uint16_t(1)}); },
        {2, 4});
}

TEST(Tns7Sample, EightBitPassesAndTheStop) {
    for (uint16_t passes : {1, 2}) {
        SampleMachine m;
        m.set_sample(0, {0x11, 0x22, 0x33, 0x44});
        ASSERT_TRUE(m.play(8000, passes).returned);
        EXPECT_EQ(m.far_at(0, 0x20), (Far{0x0A66, DRV_SEG}));
        EXPECT_EQ(m.drv_word(Tns7::cs::chain_reload), 11932 / 149);
        EXPECT_EQ(m.slot(18, {0}).regs.AX, 0);
        EXPECT_EQ(m.slot(18, {1}).regs.AX, 1);
        m.outs.clear();
        wait_ms = 20;
        ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
        std::vector<uint8_t> want = {0x11, 0x22, 0x33};
        if (passes == 2) want.insert(want.end(), {0x11, 0x22, 0x33});
        EXPECT_EQ(m.dac(), want);
        EXPECT_EQ(m.drv(Tns7::cs::sample_playing), 0);
        EXPECT_EQ(m.far_at(0, 0x20), BIOS_TIMER);
        EXPECT_EQ(m.slot(18, {0}).regs.AX, 1);
    }
}

// Each handler at a pass's end: where its jump on to the chaining and the
// stop's int 1Ah lie in its code is not known, so the poll of that jump,
// the int and every run of the handler stand at its entry, 0A66h for 8-bit
// sounds, 0AE4h for delta codes (entered with the phase 0, so that a byte
// is due). With a pass to come, endless, and at the last pass, when the
// stop runs.
uint16_t isr_at = 0;
void enter_isr() { EXPECT_TRUE(drv_tns7_entry(isr_at)); }

// Each handler's first run goes on past its OUT 21h to its first jump: 5 and
// the 8-bit handler's read and test (6), or the delta handler's phase (3).
TEST(Tns7Sample, EachHandlersFirstRunHoldsItsMaskWrite) {
    for (auto [at, first] : {std::pair<uint16_t, uint64_t>{0x0A66, 5 + 6}, {0x0AE4, 5 + 3}}) {
        SCOPED_TRACE(at);
        driver_test::expect_handler_start_in_one_run<Tns7, SampleMachine>(REC, at, enter_isr, isr_at, first, {0x21});
    }
}

// With passes left to play, a pass's end costs the count's decrement and the
// jump on it more than an endless sound's, which tests the count only.
// One interrupt of each handler, its whole charge: the entry's pushes and
// mask (5); the 8-bit handler's read and test (6) and the step and the OUT
// (3), or the pass's end (3), the count's test and decrement (5), the stop
// up to its int 1Ah (15) and after it (3: the mask and the jump back); the
// delta handler's phase (3), a byte's read and test (6), its high code (9)
// or the held low code (3), the level (6) and, when it changed, its store
// and OUT (3); the chain step (10).
TEST(Tns7Sample, EachInterruptChargesItsWay) {
    driver_test::expect_handler_charges<Tns7, SampleMachine>(REC, {
        {"8-bit, a byte sent", 0x0A66, 0x55, 0, 0, 0, 0, false, 5 + 6 + 3 + 10},
        {"8-bit, the last pass ends", 0x0A66, 0x55, 0, 0, 0, 0, true, 5 + 6 + 3 + 5 + 15 + 3 + 10},
        {"delta, a high code to a new level", 0x0AE4, 0x30, 0, 0, 0x40, 0, false, 5 + 3 + 6 + 9 + 6 + 3 + 10},
        {"delta, a high code to the same level", 0x0AE4, 0x30, 0, 0, 0x40, 0x41, false, 5 + 3 + 6 + 9 + 6 + 10},
        {"delta, the held low code", 0x0AE4, 0x00, 0xFF, 0x03, 0x40, 0, false, 5 + 3 + 3 + 6 + 3 + 10},
    }, enter_isr, isr_at);
}

TEST(Tns7Sample, APassEndChargesTheCountsDecrement) {
    driver_test::expect_pass_end_charges_decrement<Tns7, SampleMachine>(REC, {0x0A66, 0x0AE4}, enter_isr, isr_at);
}

TEST(Tns7Sample, APassEndReadsTheCountAtItsTestAndItsDecrement) {
    driver_test::expect_pass_end_reads_count_at_test_and_decrement<Tns7, SampleMachine>(REC, {0x0A66, 0x0AE4},
                                                                                        enter_isr, isr_at);
}

TEST(Tns7Sample, TheChainStepChargesBothWaysOut) {
    driver_test::expect_chain_step_ways_out<Tns7, SampleMachine>(REC, {0x0A66, 0x0AE4}, enter_isr, isr_at);
}

TEST(Tns7Sample, APassEndStandsAtTheHandlersEntry) {
    struct Handler {
        uint16_t at, end;
    };
    for (Handler h : {Handler{0x0A66, 0x0AE4}, Handler{0x0AE4, 0x0BA5}})
        for (uint8_t passes : {2, 0, 1}) {
            SCOPED_TRACE(testing::Message() << std::hex << h.at << " " << int(passes));
            SampleMachine m;
            driver_test::prime_pass_end<Tns7>(m, REC, passes);
            m.poke_word(DRV_SEG, Tns7::cs::old_timer_vector, BIOS_TIMER.off);
            m.poke_word(DRV_SEG, uint16_t(Tns7::cs::old_timer_vector + 2), BIOS_TIMER.seg);
            std::vector<uint16_t> int_1a_at;
            m.on_int(0x1A, [&] { int_1a_at.push_back(cpu_ip); });
            std::vector<uint32_t> no_traces;
            PollTrail trail(no_traces);
            m.blocks.clear();
            isr_at = h.at;
            ASSERT_TRUE(m.run(enter_isr, RoutineKind::ISR, {}).returned);
            EXPECT_TRUE(m.dac().empty());
            EXPECT_EQ(m.drv_word(Tns7::cs::sample_pos), h.at == 0x0A66 ? REC + 0x32 : REC + 0x33);
            EXPECT_EQ(m.drv(Tns7::cs::sample_playing), passes == 1 ? 0 : 0xFF);
            std::vector<uint16_t> targets;
            for (const auto& p : trail.polls) targets.push_back(p.target);
            EXPECT_EQ(targets, std::vector<uint16_t>{h.at});
            EXPECT_EQ(int_1a_at, std::vector<uint16_t>(passes == 1 ? 1 : 0, h.at));
            for (uint16_t at : m.blocks) {
                if (at >= h.at && at < h.end) {
                    EXPECT_EQ(at, h.at);
                }
            }
        }
}

// Each handler opens with PUSH AX, BX and DS, then MOV AL,FCh and OUT
// 21h,AL (no OUT takes an immediate byte), five instructions; the OUT ends
// no run, so the first run goes on to the first jump: the 8-bit handler's
// read and test (6), the delta handler's phase (3).
TEST(Tns7Sample, EachHandlerOpensWithFiveInstructions) {
    for (auto [at, opening] : {std::pair<uint16_t, uint64_t>{0x0A66, 5 + 6}, {0x0AE4, 5 + 3}}) {
        SCOPED_TRACE(at);
        SampleMachine m;
        m.set_sample(0, {0x11, 0x22, 0x33});
        m.poke_word(DRV_SEG, Tns7::cs::sample_pos, REC + 0x32);
        m.poke_word(DRV_SEG, uint16_t(Tns7::cs::sample_pos + 2), DATA_SEG);
        m.poke_word(DRV_SEG, Tns7::cs::sample_end, REC + 0x34);
        m.poke_word(DRV_SEG, Tns7::cs::chain_countdown, 5);
        isr_at = at;
        BlockStamps blocks;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.run(enter_isr, RoutineKind::ISR, {}).returned);
        const size_t first = blocks.find(at);
        ASSERT_LT(first, blocks.stamps.size());
        EXPECT_EQ(blocks.stamps[first].cycles - (first ? blocks.stamps[first - 1].cycles : before), opening);
        ASSERT_FALSE(m.outs.empty());
        EXPECT_EQ(m.outs.front(), (std::pair<uint16_t, uint8_t>{0x21, 0xFC}));
    }
}

TEST(Tns7Sample, DeltaCodesRatesAndAStopAtAnyTime) {
    SampleMachine m;
    for (int k = 0; k < 16; k++) m.poke(DRV_SEG, uint16_t(Tns7::cs::delta_table + k), {uint8_t(k)});
    m.set_sample(6, {0x40, 0x12, 0x34});
    ASSERT_TRUE(m.play(44100, 1).returned);
    EXPECT_EQ(m.far_at(0, 0x20), (Far{0x0AE4, DRV_SEG}));
    EXPECT_EQ(m.drv_word(Tns7::cs::chain_reload), 11932 / 59);  // 44100 plays at 20000
    m.outs.clear();
    m.ints.clear();
    wait_ms = 20;
    ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
    EXPECT_EQ(m.dac(), (std::vector<uint8_t>{0x41, 0x43}));
    EXPECT_EQ(m.drv(Tns7::cs::sample_playing), 0);
    // The pass's end loads AL from the loop start's byte (the level the next
    // pass starts from); the stop's int 1Ah finds it under AH 85h.
    std::vector<uint16_t> int_1a;
    for (const auto& i : m.ints)
        if (i.first == 0x1A) int_1a.push_back(i.second);
    EXPECT_EQ(int_1a, std::vector<uint16_t>{0x8540});

    m.set_sample(0, {1, 2, 3});
    ASSERT_TRUE(m.play(50, 0).returned);  // endless, at 100 Hz
    EXPECT_EQ(m.drv_word(Tns7::cs::chain_reload), 1);
    ASSERT_TRUE(m.play(8000, 1, 1).returned);  // a first word other than 0: nothing
    EXPECT_EQ(m.drv(Tns7::cs::sample_playing), 0xFF);
    ASSERT_TRUE(m.slot(5, {0}).returned);  // voice 0's stop leaves the sound playing
    EXPECT_EQ(m.drv(Tns7::cs::sample_playing), 0xFF);
    ASSERT_TRUE(m.slot(2).returned);       // the silence stops it
    EXPECT_EQ(m.drv(Tns7::cs::sample_playing), 0);
    EXPECT_EQ(m.far_at(0, 0x20), BIOS_TIMER);
}

TEST(Tns7Sound, AChipToneAtTheDivisorsPitch) {
    Tns7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.poke(DATA_SEG, VOICE + 1, {1});
    m.poke_word(DATA_SEG, VOICE + 4, 0x100);
    m.poke(DRV_SEG, Tns7::cs::velocity_volume + 1, {15});
    std::vector<int16_t> before(sound_test::RATE);
    psg_render(cpu_pit_from_cycles(), sound_test::RATE, before.data(), int32_t(before.size()));
    ASSERT_TRUE(m.update(1).returned);
    uint64_t t0 = cpu_pit_from_cycles();
    std::vector<int16_t> sound(sound_test::RATE / 2);
    int32_t n = psg_render(t0 + PIT_HZ / 2, sound_test::RATE, sound.data(), int32_t(sound.size()));
    sound.resize(size_t(n));
    double expected = 3579545.0 / 32 / 0x100;
    EXPECT_NEAR(sound_test::measure_frequency(sound, sound.size() / 4), expected, 1.0);
    double sox = sound_test::wav_strongest_frequency("tns7_tone.wav", sound, 0.1, 0.3);
    if (sox >= 0) {
        EXPECT_NEAR(sox, expected, sound_test::SOX_LINE_HZ);
    }
}

// playback_reset (0A48h): CLI, its three fields, STI (21 bytes), then CMP of
// the playing byte and JNZ back to it at 0A5Dh, RET: each turn of the wait
// polls there. Here the sound ends at the first poll.
void enter_playback_reset() { EXPECT_TRUE(drv_tns7_entry(0x0A48)); }

TEST(Tns7Sample, TheResetsWaitPollsAtItsTest) {
    Tns7Machine m;
    expect_reset_wait_polls_at_its_test<Tns7>(m, enter_playback_reset, 0x0A5D);
}

TEST(Tns7Sample, TheResetChargesItsInstructions) {
    Tns7Machine m;
    expect_reset_charges_its_instructions<Tns7>(m, enter_playback_reset);
}

TEST(Tns7Sample, TheResetRunsFromItsPlaces) {
    Tns7Machine m;
    expect_reset_runs_from_their_places<Tns7>(m, enter_playback_reset, 0x0A48, 0x0A5D, 0x0A65);
}

// Slot 18's three ways out, each charged by its instructions.
TEST(Tns7Sample, TheSampleDoneChargesEachWay) {
    Tns7Machine m;
    expect_sample_done_charges_each_way<Tns7>(m);
}

TEST(Tns7Sample, ThePlaySavesDsBeforeTheReset) {
    Tns7Machine m;
    expect_play_saves_ds_before_the_reset<Tns7>(m);
}

// The update reads the instrument's bend range (r) only on a bend's way,
// after the channel's bend (b).
TEST(Tns7Voices, TheUpdateReadsTheBendRangeOnlyForABend) {
    for (const auto& [bend, want] : {std::pair<int16_t, const char*>{0, "b"}, {2048, "br"}, {-8192, "br"}}) {
        Tns7Machine m;
        m.poke(DATA_SEG, VOICE + 1, {1});
        m.poke(DATA_SEG, VOICE + 3, {20});
        m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(bend));
        m.poke(DATA_SEG, INST + 18, {3});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.update(2).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, cpu_linear(DATA_SEG, 0), {{CHANNEL + 38, 'b'}, {INST + 18, 'r'}}), want)
            << "bend " << bend;
    }
}

}  // namespace
