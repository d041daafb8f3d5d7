// The effect pass steps all eight effect channels, 16 to 23. A data event
// (E8h) hands the driver no more than its payload and nothing at all for an
// empty one, and its decode leaves the record's operand byte alone; a call (E6h) or loop start (E2h) at full depth is passed over
// and writes nothing past its stack.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/snd_driver_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SeqEventsMends, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t DATA = 0x5000;  // the test's own place: a stream at DATA:0100

TYPED_TEST(SeqEventsMends, TheEffectPassStepsChannels16To23) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::seq_run_channel, "n");
    ASSERT_TRUE(m.call(P::Rid::seq_effects_tick).returned);
    std::vector<std::string> want;
    for (int c = 16; c <= 23; c++) want.push_back("seq_run_channel(" + std::to_string(c) + ")");
    EXPECT_EQ(log.lines, want);
}

// The counter is compared after each call and the loop jumps back, a poll
// point, only while another channel follows: seven polls for eight
// channels, each finding the counter at the next channel.
TYPED_TEST(SeqEventsMends, TheEffectPassPollsOnlyOnItsJumpsBack) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::seq_run_channel);
    std::vector<long> counters;
    {
        PollTrail trail(m.traces, [] { return long(cpu_read_byte(cpu_regs.SS, uint16_t(cpu_regs.BP - 4))); });
        ASSERT_TRUE(m.call(P::Rid::seq_effects_tick).returned);
        for (const PollTrail::Poll& q : trail.polls) counters.push_back(q.seen);
    }
    EXPECT_EQ(counters, (std::vector<long>{17, 18, 19, 20, 21, 22, 23}));
}

// The music steps' two loops are each entered by a JMP to their test at
// the foot: each jump that test takes back into a pass polls, the first
// pass's included, and the test that fails polls no more. Each poll is seen
// as the steps and channels run before it (100 a step, 1 a channel): a
// step's poll stands before its voices' update, a channel's before its run.
TYPED_TEST(SeqEventsMends, TheMusicStepsPollOnlyOnTheirJumpsBack) {
    using P = TypeParam;
    struct Case {
        uint16_t accum, step;
        uint8_t channels;
        std::vector<long> seen;
    };
    const Case cases[] = {
        {0, 128, 1, {0, 100}},
        {0, 128, 3, {0, 100, 101, 102}},
        {200, 125, 3, {0, 100, 101, 102, 103, 203, 204, 205}},  // 328: two steps of 125
        {0, 128, 0, {0}},
        {200, 125, 0, {0, 100}},
        {0, 200, 3, {}},  // no step due
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accum << "/" << c.step << ", " << int(c.channels) << " channels");
        GameMachine<P> m;
        Fake& run = m.fake(P::Rid::seq_run_channel);
        Fake& voices = m.fake(P::Rid::seq_update_music_voices);
        m.set_ds_word(P::ds::seq_tempo_accum, c.accum);
        m.set_ds_word(P::ds::seq_tempo_step, c.step);
        m.poke(P::dgroup, P::ds::snd_music_channel_count, {c.channels});
        std::vector<long> seen;
        {
            PollTrail trail(m.traces, [&] { return long(100 * voices.count() + run.count()); });
            ASSERT_TRUE(m.call(P::Rid::seq_music_tick).returned);
            for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
        }
        EXPECT_EQ(seen, c.seen);
    }
}

// The music and effect steps build a frame of their own: BP, the caller's
// DS under it, then the byte counter of their channel loop, which ends at
// the count it stopped on.
TYPED_TEST(SeqEventsMends, TheClockStepsCountTheirChannelsInTheirFrames) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint8_t last;
    };
    for (const Case& c : {Case{P::Rid::seq_music_tick, 3}, Case{P::Rid::seq_effects_tick, 24}}) {
        const char* name = P::addr[size_t(c.id)].name;
        GameMachine<P> m;
        m.fake(P::Rid::seq_run_channel);
        m.fake(P::Rid::seq_update_music_voices);
        m.set_ds_word(P::ds::seq_tempo_accum, 0);
        m.set_ds_word(P::ds::seq_tempo_step, 128);  // one music step
        m.poke(P::dgroup, P::ds::snd_music_channel_count, {3});
        cpu_regs.BP = 0xB0B0;
        ASSERT_TRUE(m.call(c.id).returned) << name;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6);
        EXPECT_EQ(m.word(cpu_regs.SS, bp), 0xB0B0) << name;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), P::dgroup) << name;
        EXPECT_EQ(m.byte(cpu_regs.SS, uint16_t(bp - 4)), c.last) << name;
    }
}

// The interpreter keeps a command's operand byte in its frame under the
// saved DS; the decoder walks its copy of the event address in its frame
// under SI, DI and DS, which ends past the event.
TYPED_TEST(SeqEventsMends, TheInterpreterAndTheDecoderKeepTheirLocalsInTheirFrames) {
    using P = TypeParam;
    // Default velocity 5Ah, then an end 5 steps later.
    auto put_events = [](GameMachine<P>& m) { m.poke(DATA, 0x0100, {0x00, 0xE4, 0x5A, 0x05, 0xDA}); };
    {
        GameMachine<P> m;
        put_events(m);
        const uint16_t K = snd::channel<P>(2);
        m.set_ds_word(uint16_t(K + snd::CH_POS), 0x0100);
        m.set_ds_word(uint16_t(K + snd::CH_POS + 2), DATA);
        m.set_ds_dword(uint16_t(K + snd::CH_WAIT), 0);
        ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {2}).returned);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(K + snd::CH_VELOCITY)), 0x5A);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 1 - 6);
        EXPECT_EQ(m.byte(cpu_regs.SS, uint16_t(bp - 4)), 0x5A) << "the operand";
    }
    {
        GameMachine<P> m;
        put_events(m);
        CallResult r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 3);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 3 - 6);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 10)), 0x0103) << "the address's offset";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 8)), DATA) << "the address's segment";
    }
}

// The decoder stores a number into the record byte by byte, each step
// (the dword shifted by 7 plus the byte's low 7 bits) as low word then high
// word, and steps its copy of the event address in its frame past each byte
// as it reads it: after the store in the EGA and Tandy programs, before it
// in the others. The code byte is stored before the step past it. Each
// write to a field is seen with the frame's offset word as it then stands.
struct FieldWrite {
    uint16_t value, position;
    bool operator==(const FieldWrite&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const FieldWrite& w) {
        return o << std::hex << w.value << " at " << w.position;
    }
};
uint32_t g_position_at;
std::vector<FieldWrite> g_field_writes;
void note_field_write(uint32_t, uint16_t value) {
    g_field_writes.push_back({value, uint16_t(cpu_memory[g_position_at] | cpu_memory[g_position_at + 1] << 8)});
}
TYPED_TEST(SeqEventsMends, TheDecoderStoresANumberAndStepsItsAddressByteByByte) {
    using P = TypeParam;
    constexpr bool store_first = std::is_same_v<P, Ega> || std::is_same_v<P, Tandy>;
    // Delta 81 80 80 00 (200000h), note 3Ch, duration 81 02 (82h).
    const uint16_t s = store_first ? 1 : 0;  // how far the step lags the store
    struct Case {
        uint16_t field;
        std::vector<FieldWrite> writes;
    };
    const Case cases[] = {
        {snd::E_DELTA, {{0, 0x0100}, {1, uint16_t(0x0101 - s)}, {0x80, uint16_t(0x0102 - s)},
                   {0x4000, uint16_t(0x0103 - s)}, {0, uint16_t(0x0104 - s)}}},
        {snd::E_DELTA + 2, {{0, 0x0100}, {0, uint16_t(0x0101 - s)}, {0, uint16_t(0x0102 - s)},
                       {0, uint16_t(0x0103 - s)}, {0x20, uint16_t(0x0104 - s)}}},
        {snd::E_CODE, {{0x3C, 0x0104}}},
        {snd::E_VALUE, {{0, 0x0105}, {1, uint16_t(0x0106 - s)}, {0x82, uint16_t(0x0107 - s)}}},
        {snd::E_VALUE + 2, {{0, 0x0105}, {0, uint16_t(0x0106 - s)}, {0, uint16_t(0x0107 - s)}}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke(DATA, 0x0100, {0x81, 0x80, 0x80, 0x00, 0x3C, 0x81, 0x02});
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 3 - 6);
        g_position_at = RoutineMachine::lin(cpu_regs.SS, uint16_t(bp - 10));
        g_field_writes.clear();
        CallResult r;
        {
            WriteWatch w(RoutineMachine::lin(P::dgroup, uint16_t(P::ds::seq_event + c.field)), note_field_write);
            r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
        }
        ASSERT_TRUE(r.returned) << c.field;
        EXPECT_EQ(r.regs.AX, 7) << c.field;
        EXPECT_EQ(m.ds_dword(P::ds::seq_event), 0x200000u);
        EXPECT_EQ(m.ds_dword(uint16_t(P::ds::seq_event + snd::E_VALUE)), 0x82u);
        EXPECT_EQ(g_field_writes, c.writes) << "+" << c.field;
    }
}

// Channel 2 on `events` at DATA:0100 with nothing to wait for; one step
// runs them up to the first that waits.
template <class P>
struct Channel {
    GameMachine<P> m;
    DriverLog drv;
    const uint16_t K = snd::channel<P>(2);
    explicit Channel(const Bytes& events) {
        drv.install_for<P>(m);
        m.fake(P::Rid::seq_channel_notes_off);
        m.fake(P::Rid::snd_set_channel_stream);
        m.fake(P::Rid::seq_note_on);
        for (size_t i = 0; i < events.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {events[i]});
        m.set_ds_word(uint16_t(K + snd::CH_POS), 0x0100);
        m.set_ds_word(uint16_t(K + snd::CH_POS + 2), DATA);
        m.set_ds_dword(uint16_t(K + snd::CH_WAIT), 0);
    }
    void step() { ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {uint16_t(2)}).returned); }
    Bytes bytes(uint16_t from, uint16_t n) const {
        Bytes b;
        for (uint16_t i = 0; i < n; i++) b.push_back(m.byte(P::dgroup, uint16_t(K + from + i)));
        return b;
    }
};

TYPED_TEST(SeqEventsMends, ADataEventSendsAtMostItsPayload) {
    using P = TypeParam;
    struct Case {
        Bytes event;
        const char* sent;  // the driver's line, or null for no call
    };
    char three[16];
    std::snprintf(three, sizeof three, "19(3,%X)", P::ds::seq_data_buffer);
    const Case cases[] = {
        {{0x00, 0xE8, 0x00}, nullptr},                                // length 3: nothing
        {{0x00, 0xE8, 0x01, 'a'}, nullptr},                          // length 4: length - 4 is 0
        {{0x81, 0x00, 0xE8, 0x03, 'a', 'b', 'c'}, three},            // length - 4 is the payload
        {{0x81, 0x80, 0x00, 0xE8, 0x03, 'a', 'b', 'c'}, three},      // length - 4 is one more
    };
    for (const Case& c : cases) {
        Bytes events = c.event;
        events.insert(events.end(), {0x10, 0x3C, 0x01});  // a note that waits
        Channel<P> ch(events);
        // The event record's operand byte as an earlier event left it: the
        // decode of a data event does not write it, and the bound does not read it.
        const uint16_t operand = uint16_t(P::ds::seq_event + snd::E_BYTE);
        ch.m.poke(P::dgroup, operand, {0x77});
        ch.step();
        std::vector<std::string> sends;
        for (const std::string& l : ch.drv.lines)
            if (l.rfind("19(", 0) == 0) sends.push_back(l);
        EXPECT_EQ(sends, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{}) << c.event.size();
        EXPECT_EQ(ch.m.byte(P::dgroup, operand), 0x77) << c.event.size();
    }
}

TYPED_TEST(SeqEventsMends, ACallOrLoopAtFullDepthWritesNothingPastItsStack) {
    using P = TypeParam;
    const Bytes wait = {0x10, 0x3C, 0x01};
    {  // a call at depth 3: the stack's four entries are in use
        Bytes events = {0x00, 0xE6, 0x00, 0x00, 0x02, 0x00, 0x50};
        events.insert(events.end(), wait.begin(), wait.end());
        Channel<P> ch(events);
        ch.m.poke(P::dgroup, uint16_t(ch.K + snd::CH_CALL_DEPTH), {3});
        const Bytes after = ch.bytes(snd::CH_HELD, 8);
        ch.step();
        EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + snd::CH_CALL_DEPTH)), 3);
        EXPECT_EQ(ch.bytes(snd::CH_HELD, 3), Bytes(after.begin(), after.begin() + 3));
        EXPECT_EQ(ch.m.ds_far(uint16_t(ch.K + snd::CH_POS)), (Far{uint16_t(0x0100 + 7), DATA}))
            << "the stream goes on past the call";
    }
    {  // one level less: the call is made
        Bytes events = {0x00, 0xE6, 0x00, 0x00, 0x02, 0x00, 0x50};
        Channel<P> ch(events);
        for (size_t i = 0; i < wait.size(); i++) ch.m.poke(DATA, uint16_t(0x0204 + i), {wait[i]});
        ch.m.poke(P::dgroup, uint16_t(ch.K + snd::CH_CALL_DEPTH), {2});
        ch.step();
        EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + snd::CH_CALL_DEPTH)), 3);
        EXPECT_EQ(ch.m.ds_far(uint16_t(ch.K + snd::CH_CALL_STACK + 12)), (Far{0x0107, DATA}));
    }
    {  // a loop start at depth 4
        Bytes events = {0x00, 0xE2, 0x05};
        events.insert(events.end(), wait.begin(), wait.end());
        Channel<P> ch(events);
        ch.m.poke(P::dgroup, uint16_t(ch.K + snd::CH_LOOP_DEPTH), {4});
        ch.m.poke(P::dgroup, uint16_t(ch.K + snd::CH_OUTPUT), {9});
        const Bytes counts = ch.bytes(snd::CH_LOOP_COUNTS, 5);
        ch.step();
        EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + snd::CH_LOOP_DEPTH)), 4);
        EXPECT_EQ(ch.bytes(snd::CH_LOOP_COUNTS, 5), counts);
    }
    {  // at depth 3 the fourth loop starts
        Bytes events = {0x00, 0xE2, 0x05};
        events.insert(events.end(), wait.begin(), wait.end());
        Channel<P> ch(events);
        ch.m.poke(P::dgroup, uint16_t(ch.K + snd::CH_LOOP_DEPTH), {3});
        ch.m.poke(P::dgroup, uint16_t(ch.K + snd::CH_OUTPUT), {9});
        ch.step();
        EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + snd::CH_LOOP_DEPTH)), 4);
        EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + snd::CH_LOOP_COUNTS + 3)), 4);
        EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + snd::CH_OUTPUT)), 9);
    }
}

}  // namespace JABWELL_TEST_ID
