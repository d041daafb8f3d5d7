// The effect pass steps all eight effect channels, 16 to 23. A data event
// (E8h) hands the driver its length less 4 in 16 bits, whatever its payload
// says, and its decode leaves the record's operand byte alone; a call (E6h)
// or loop start (E2h) deeper than its stack stores its slot, count and depth
// all the same while they land inside the channel's record, and a store
// that would pass the record is the damaged song file's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/pack_room.h"
#include "game/common/sound/snd_core.h"
#include "game/common/sound/tests/in_place_steps.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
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

// The frame, DS and the counter's first value take 16 bytes: every
// channel's run starts at the loop's head 10h in, where each jump back
// lands and polls.
TYPED_TEST(SeqEventsMends, TheEffectPassRunsFromItsLoopsHead) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::seq_effects_tick).off;
    GameMachine<P> m;
    m.fake(P::Rid::seq_run_channel);
    m.blocks.clear();
    std::vector<uint16_t> places, targets;  // the runs away from the entry; the polls' targets
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::seq_effects_tick).returned);
        for (const PollTrail::Poll& q : trail.polls) targets.push_back(uint16_t(q.target - entry));
    }
    for (uint16_t ip : m.blocks)
        if (ip > entry && ip < entry + 0x2C) places.push_back(uint16_t(ip - entry));
    EXPECT_EQ(places, std::vector<uint16_t>(8, 0x10));
    EXPECT_EQ(targets, std::vector<uint16_t>(7, 0x10));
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

// After each step's voice pass the step word is read before the accumulator
// (MOV AX,[step]; SUB [accum],AX).
TYPED_TEST(SeqEventsMends, TheMusicStepReadsTheStepBeforeTheAccumulator) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::seq_tempo_accum, 0);
    m.set_ds_word(P::ds::seq_tempo_step, 128);
    m.poke(P::dgroup, P::ds::snd_music_channel_count, {0});
    const uint32_t accum = GameMachine<P>::lin(P::dgroup, P::ds::seq_tempo_accum),
                   step = GameMachine<P>::lin(P::dgroup, P::ds::seq_tempo_step);
    std::vector<uint32_t> after_voices;
    {
        ReadLog log;
        size_t from = 0;
        m.fake(P::Rid::seq_update_music_voices).action = [&] { from = log.all().size(); };
        ASSERT_TRUE(m.call(P::Rid::seq_music_tick).returned);
        for (size_t i = from; i < log.all().size(); i++)
            if (log.all()[i].linear == accum || log.all()[i].linear == step) after_voices.push_back(log.all()[i].linear);
    }
    ASSERT_GE(after_voices.size(), 2u);
    EXPECT_EQ(after_voices[0], step);
    EXPECT_EQ(after_voices[1], accum);
    EXPECT_EQ(m.word(P::dgroup, P::ds::seq_tempo_accum), 0);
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

// The clock steps' channel loops take their channel from the frame byte at
// each pass's push, its INC and each compare: a first channel's run that
// moves the byte on (to `moved`) moves the loop on with it. Every read of
// the byte is a byte read: per pass the push, the INC and the compare, and
// the music step's first test before them.
TYPED_TEST(SeqEventsMends, TheClockStepsTakeTheirChannelFromTheFrameByte) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint8_t moved;
        std::vector<uint16_t> run;
        size_t reads;
    };
    const Case cases[] = {{P::Rid::seq_music_tick, 5, {0, 6, 7}, 1 + 3 * 3},
                          {P::Rid::seq_effects_tick, 21, {16, 22, 23}, 3 * 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        GameMachine<P> m;
        Fake& channel = m.fake(P::Rid::seq_run_channel);
        bool first = true;
        channel.action = [&] {
            if (first) cpu_write_byte(cpu_regs.SS, uint16_t(cpu_regs.BP - 4), c.moved);
            first = false;
        };
        m.fake(P::Rid::seq_update_music_voices);
        m.set_ds_word(P::ds::seq_tempo_accum, 0);
        m.set_ds_word(P::ds::seq_tempo_step, 128);  // one music step
        m.poke(P::dgroup, P::ds::snd_music_channel_count, {8});
        const uint32_t counter = RoutineMachine::lin(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 6 - 4));
        std::vector<ReadSeen> reads;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.id).returned);
            reads = log.within(counter, counter + 2);
        }
        std::vector<uint16_t> run;
        for (size_t i = 0; i < channel.count(); i++) run.push_back(channel.arg(i, 0));
        EXPECT_EQ(run, c.run);
        EXPECT_EQ(reads, std::vector<ReadSeen>(c.reads, ReadSeen{counter, 1}));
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
        load(DATA, events);
    }
    // The stream at seg:0100 instead.
    void load(uint16_t seg, const Bytes& events) {
        for (size_t i = 0; i < events.size(); i++) m.poke(seg, uint16_t(0x0100 + i), {events[i]});
        m.set_ds_word(uint16_t(K + snd::CH_POS), 0x0100);
        m.set_ds_word(uint16_t(K + snd::CH_POS + 2), seg);
        m.set_ds_dword(uint16_t(K + snd::CH_WAIT), 0);
    }
    void put_depths(uint8_t call, uint8_t loop) {
        m.poke(P::dgroup, uint16_t(K + snd::CH_CALL_DEPTH), {call});
        m.poke(P::dgroup, uint16_t(K + snd::CH_LOOP_DEPTH), {loop});
    }
    CallResult run() { return m.call(P::Rid::seq_run_channel, {uint16_t(2)}); }
    void step() { ASSERT_TRUE(run().returned); }
    Bytes bytes(uint16_t from, uint16_t n) const {
        Bytes b;
        for (uint16_t i = 0; i < n; i++) b.push_back(m.byte(P::dgroup, uint16_t(K + from + i)));
        return b;
    }
};

TYPED_TEST(SeqEventsMends, ADataEventSendsItsLengthLessFour) {
    using P = TypeParam;
    struct Case {
        Bytes event;
        uint16_t count;
    };
    const Case cases[] = {
        {{0x00, 0xE8, 0x00}, 0xFFFF},                       // length 3
        {{0x00, 0xE8, 0x01, 'a'}, 0},                       // length 4
        {{0x81, 0x00, 0xE8, 0x03, 'a', 'b', 'c'}, 3},       // a two-byte delta: the payload's count
        {{0x81, 0x80, 0x00, 0xE8, 0x03, 'a', 'b', 'c'}, 4}, // a three-byte delta: one more
    };
    for (const Case& c : cases) {
        Bytes events = c.event;
        events.insert(events.end(), {0x10, 0x3C, 0x01});  // a note that waits
        Channel<P> ch(events);
        // The event record's operand byte as an earlier event left it: the
        // decode of a data event does not write it.
        const uint16_t operand = uint16_t(P::ds::seq_event + snd::E_BYTE);
        ch.m.poke(P::dgroup, operand, {0x77});
        ch.step();
        std::vector<std::string> sends;
        for (const std::string& l : ch.drv.lines)
            if (l.rfind("19(", 0) == 0) sends.push_back(l);
        char want[24];
        std::snprintf(want, sizeof want, "19(%X,%X)", unsigned(c.count), unsigned(P::ds::seq_data_buffer));
        EXPECT_EQ(sends, std::vector<std::string>{want}) << c.event.size();
        EXPECT_EQ(ch.m.byte(P::dgroup, operand), 0x77) << c.event.size();
    }
}

// Past the stacks the game's own stores run on over the record's fields: a
// fifth loop's start over the counts (+67) and its count over the MIDI
// channel (+71); a fourth call's slot over the held count, the voice limit
// and the wait (+21), and the stream goes into the called one. The stream:
// the command at DATA:0100, a note that waits after it and at the call's
// target (DATA:0200, entered 4 bytes on).
TYPED_TEST(SeqEventsMends, ACallOrLoopStartPastItsStackStoresInsideTheRecord) {
    using P = TypeParam;
    using namespace snd;
    const Bytes wait = {0x10, 0x3C, 0x01};
    const Bytes call = {0x00, 0xE6, 0x00, 0x00, 0x02, 0x00, 0x50}, loop = {0x00, 0xE2, 0x05};
    struct Case {
        const char* why;
        const Bytes& event;
        uint8_t call_depth, loop_depth;
        uint16_t slot;      // the record's bytes the slot takes
        Bytes stored;       // there, after the step
        uint16_t count_at;  // a loop's count, the operand less 1 (4)
        uint8_t depth;      // the call's or the loop's, after it
        uint16_t pos;       // the position after the step
    };
    const Case cases[] = {
        {"a fourth call", call, 3, 0, CH_CALL_STACK + 16, {0x07, 0x01, 0x00}, 0, 4, 0x0204},
        {"a third call", call, 2, 0, CH_CALL_STACK + 12, {0x07, 0x01, 0x00, 0x50}, 0, 3, 0x0204},
        {"a fifth loop", loop, 0, 4, CH_LOOP_STARTS + 16, {0x03, 0x01, 0x00, 0x50}, CH_LOOP_COUNTS + 4, 5, 0x0103},
        {"a fourth loop", loop, 0, 3, CH_LOOP_STARTS + 12, {0x03, 0x01, 0x00, 0x50}, CH_LOOP_COUNTS + 3, 4, 0x0103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes events = c.event;
        events.insert(events.end(), wait.begin(), wait.end());
        Channel<P> ch(events);
        for (size_t i = 0; i < wait.size(); i++) ch.m.poke(DATA, uint16_t(0x0204 + i), {wait[i]});
        ch.put_depths(c.call_depth, c.loop_depth);
        ch.m.poke(P::dgroup, uint16_t(ch.K + CH_OUTPUT), {9});
        ch.step();
        const bool is_call = c.event[1] == 0xE6;
        EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + (is_call ? CH_CALL_DEPTH : CH_LOOP_DEPTH))), c.depth);
        // A call's slot ends in the wait's low byte, which the look ahead rewrites.
        EXPECT_EQ(ch.bytes(c.slot, uint16_t(c.stored.size())), c.stored);
        if (c.count_at) {
            EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + c.count_at)), 4);
        }
        EXPECT_EQ(ch.m.ds_far(uint16_t(ch.K + CH_POS)), (Far{c.pos, DATA}));
        EXPECT_EQ(ch.m.ds_dword(uint16_t(ch.K + CH_WAIT)), 0x0Fu);
    }
}

// The deepest call and loop start whose slot still ends inside the 76-byte
// record store as any other; one level deeper the slot would pass it: the
// damaged-file stop naming the song's block (its bytes noted at the event),
// nothing stored, the next channel's record untouched.
TYPED_TEST(SeqEventsMends, ACallOrLoopStartWhoseSlotWouldPassTheRecordStopsTheGame) {
    using P = TypeParam;
    using namespace snd;
    static uint32_t noted;
    struct Case {
        const char* why;
        uint8_t code, depth;  // the depth before the event
        bool stops;
        uint16_t slot;
    };
    const Case cases[] = {
        {"a call to depth 16", 0xE6, 15, false, CH_CALL_STACK + 4 * 16},
        {"a call to depth 17", 0xE6, 16, true, 0},
        {"a loop start at depth 5", 0xE2, 5, false, CH_LOOP_STARTS + 4 * 5},
        {"a loop start at depth 6", 0xE2, 6, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Channel<P> ch(Bytes{});
        pack_arena::Arena<P> a{ch.m};
        const uint16_t song = a.alloc("TUNE.SND", 0x40);
        // The event at song:0100, a note that waits after it and at the call's target.
        const Bytes event = c.code == 0xE6 ? Bytes{0x00, 0xE6, 0x00, 0x00, 0x02, uint8_t(song), uint8_t(song >> 8)}
                                           : Bytes{0x00, 0xE2, 0x05};
        Bytes events = event;
        events.insert(events.end(), {0x10, 0x3C, 0x01});
        ch.load(song, events);
        ch.m.poke(song, 0x0204, {0x10, 0x3C, 0x01});
        ch.put_depths(c.code == 0xE6 ? c.depth : 0, c.code == 0xE2 ? c.depth : 0);
        const uint16_t next = channel<P>(3);
        const Bytes mark = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
        for (uint16_t i = 0; i < mark.size(); i++) ch.m.poke(P::dgroup, uint16_t(next + i), {mark[i]});
        const Bytes record = ch.bytes(CH_CALL_DEPTH, CHANNEL_SIZE - CH_CALL_DEPTH);
        noted = 0xFFFFFFFF;
        cpu_damaged_hook = [](uint32_t at) { noted = at; };
        const CallResult r = ch.run();
        cpu_damaged_hook = nullptr;
        Bytes now;
        for (uint16_t i = 0; i < 8; i++) now.push_back(ch.m.byte(P::dgroup, uint16_t(next + i)));
        EXPECT_EQ(now, mark) << "the next channel's record";
        const uint16_t depth_at = c.code == 0xE6 ? CH_CALL_DEPTH : CH_LOOP_DEPTH;
        const Far past{uint16_t(0x0100 + event.size()), song};
        if (c.stops) {
            EXPECT_FALSE(r.returned);
            EXPECT_TRUE(a.stop.hit);
            EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(a.stop.arg, pack_room::block_holding<P>(uint32_t(song) << 4).descriptor);
            EXPECT_EQ(noted, RoutineMachine::lin(song, 0x0100)) << "the event's bytes";
            EXPECT_EQ(ch.bytes(CH_CALL_DEPTH, CHANNEL_SIZE - CH_CALL_DEPTH), record) << "nothing stored";
            EXPECT_EQ(ch.m.ds_far(uint16_t(ch.K + CH_POS)), past) << "the position past the event";
        } else {
            ASSERT_TRUE(r.returned);
            EXPECT_FALSE(a.stop.hit);
            EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + depth_at)), c.depth + 1);
            if (c.code == 0xE6) {
                EXPECT_EQ(ch.m.far_at(P::dgroup, uint16_t(ch.K + c.slot)), past);
                EXPECT_EQ(ch.m.ds_far(uint16_t(ch.K + CH_POS)), (Far{0x0204, song})) << "into the called stream";
            } else {
                // The count (+72) over the start's offset's high byte.
                EXPECT_EQ(ch.bytes(c.slot, 4), (Bytes{uint8_t(past.off), 0x04, uint8_t(song), uint8_t(song >> 8)}));
            }
        }
    }
}

// A loop end whose depth byte no loop start wrote (a deep call's slot over
// it) reads its start slot past the record and decrements its count in
// place: the deepest count still inside the record (depth 9, +75) is
// decremented and the stream jumps to the slot's pointer; one deeper the
// DEC would write into the next record: the damaged-file stop, the next
// record untouched.
TYPED_TEST(SeqEventsMends, ALoopEndWhoseCountWouldPassTheRecordStopsTheGame) {
    using P = TypeParam;
    using namespace snd;
    for (uint8_t depth : {uint8_t(9), uint8_t(10)}) {
        SCOPED_TRACE(depth);
        Channel<P> ch(Bytes{});
        pack_arena::Arena<P> a{ch.m};
        const uint16_t song = a.alloc("TUNE.SND", 0x40);
        ch.load(song, {0x00, 0xE3, 0x10, 0x3C, 0x01});
        ch.m.poke(song, 0x0204, {0x10, 0x3C, 0x01});
        ch.put_depths(0, depth);
        ch.m.poke(P::dgroup, uint16_t(ch.K + CH_LOOP_COUNTS + 8), {3});
        // The start slot of the loop at depth 9 lies at +83, in the next record.
        const uint16_t next = channel<P>(3);
        ch.m.poke(P::dgroup, next, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x04, 0x02, uint8_t(song), uint8_t(song >> 8)});
        const CallResult r = ch.run();
        EXPECT_EQ(ch.m.byte(P::dgroup, next), 0xA1) << "the next record's first byte";
        if (depth == 9) {
            ASSERT_TRUE(r.returned);
            EXPECT_FALSE(a.stop.hit);
            EXPECT_EQ(ch.m.byte(P::dgroup, uint16_t(ch.K + CH_LOOP_COUNTS + 8)), 2);
            EXPECT_EQ(ch.m.ds_far(uint16_t(ch.K + CH_POS)), (Far{0x0204, song})) << "at the wait the slot points to";
        } else {
            EXPECT_FALSE(r.returned);
            EXPECT_TRUE(a.stop.hit);
            EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed);
        }
    }
}

// The run's loop tests the wait before the position at its head: a channel
// the look ahead left waiting leaves after the wait's three (MOV, OR, JNZ)
// for the tail's five and the RETF, the position's test not run.
TYPED_TEST(SeqEventsMends, AWaitingChannelLeavesItsLoopAtTheWaitsTest) {
    using P = TypeParam;
    Channel<P> ch(Bytes{0x00, 0xE4, 0x40, 0x10, 0x3C, 0x01});
    EntryCharge charge;
    ch.step();
    const std::vector<uint64_t> charges = charge.charges();
    ASSERT_GE(charges.size(), 3u);
    EXPECT_EQ((std::vector<uint64_t>(charges.end() - 3, charges.end())), (std::vector<uint64_t>{3, 5, 1}))
        << "the wait's test, the tail, the RETF";
    EXPECT_EQ(ch.m.ds_dword(uint16_t(ch.K + snd::CH_WAIT)), 0x0Fu);
}

// The run's tail counts the wait down with SUB and SBB in place: the high
// word is read only after the low word's store, the borrow taken across:
// 10000h becomes 0000FFFFh.
TYPED_TEST(SeqEventsMends, TheWaitIsCountedDownWordByWord) {
    using P = TypeParam;
    Channel<P> ch(Bytes{0x00, 0xE4, 0x40, 0x10, 0x3C, 0x01});
    ch.m.set_ds_dword(uint16_t(ch.K + snd::CH_WAIT), 0x00010000u);
    const uint32_t wait = GameMachine<P>::lin(P::dgroup, uint16_t(ch.K + snd::CH_WAIT));
    EXPECT_EQ(in_place_steps::high_reads_before_low_store(wait, wait + 2, [&] { ch.step(); }), 0);
    EXPECT_EQ(ch.m.ds_dword(uint16_t(ch.K + snd::CH_WAIT)), 0x0000FFFFu);
}


// Each command reads what its own steps take, where they take it: the
// operand byte (b) into the frame's byte local and the code (k) loaded
// again for the table's range; then the local (l) where a command uses the
// operand, the channel word (c) where it is compared or pushed, the
// event's value (w, x its second word) and the position (o, s) where a
// command loads them, the depths (d call, L loop) and the loop's count (n)
// at each compare, load and in-place step, the instrument's pointer (i, j)
// and the MIDI channel byte (m) of the record after an instrument's
// look-up. Nothing is read before the dispatch for every command. The
// decode stands in, giving one command and then a wait.
TYPED_TEST(SeqEventsMends, EachCommandReadsWhatItsStepsTakeWhereTheyTakeIt) {
    using P = TypeParam;
    using namespace snd;
    struct Case {
        const char* what;
        uint8_t code, call_depth, loop_depth;
        const char* command;  // the reads between the dispatch and the step's end
        bool ends = false;    // the stream ended: the step's tail finds no position
        const char* channel_widths = nullptr;  // the width of each read of the channel word, head to tail
    };
    const Case cases[] = {
        {"D9h at depth 1", 0xD9, 1, 0, "ddd"},
        {"D9h at depth 0", 0xD9, 0, 0, "dcccc", true},
        {"DAh", 0xDA, 0, 0, "cccc", true},
        {"DCh", 0xDC, 0, 0, "lijcmjim", false, "22" "1" "2"},  // the output channel from its low byte (MOV AL)
        {"DDh", 0xDD, 0, 0, "cl"},
        {"DEh", 0xDE, 0, 0, "lc"},
        {"DFh", 0xDF, 0, 0, "wlc"},
        {"E0h", 0xE0, 0, 0, "l"},
        {"E2h", 0xE2, 0, 0, "Losl"
                            "L"},
        {"E3h, count 0", 0xE3, 0, 1, "LLnnL"},
        {"E5h", 0xE5, 0, 0, "wc"},
        {"E6h", 0xE6, 0, 0, "doswx"},
        {"EAh", 0xEA, 0, 0, "lc"},
    };
    static uint8_t g_code;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one word, return address, BP
    constexpr uint16_t INSTR = 0x0400;                               // the test's own instrument record
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Channel<P> ch(Bytes{});
        ch.put_depths(c.call_depth, c.loop_depth);
        ch.m.set_ds_word(uint16_t(ch.K + CH_CALL_STACK + 4), 0x0200);  // the return slot of depth 1
        ch.m.set_ds_word(uint16_t(ch.K + CH_CALL_STACK + 6), DATA);
        ch.m.set_ds_word(uint16_t(ch.K + CH_LOOP_STARTS), 0x0200);  // loop 0's start, its count 0
        ch.m.set_ds_word(uint16_t(ch.K + CH_LOOP_STARTS + 2), DATA);
        ch.m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
        ch.m.poke(DATA, uint16_t(INSTR + I_MIDI_CHANNEL), {20});  // no MIDI channel of its own
        g_code = c.code;
        ch.m.fake(P::Rid::seq_decode_event).action = [] {
            const uint16_t rec = cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            if (rec == P::ds::seq_event) {
                cpu_write_byte(cpu_regs.DS, uint16_t(rec + E_CODE), g_code);
                cpu_write_byte(cpu_regs.DS, uint16_t(rec + E_BYTE), 3);
                cpu_write_word(cpu_regs.DS, uint16_t(rec + E_VALUE), 0x0200);
                cpu_write_word(cpu_regs.DS, uint16_t(rec + E_VALUE + 2), DATA);
                cpu_write_byte(cpu_regs.DS, uint16_t(rec + E_LEN), 3);
            } else {
                cpu_write_word(cpu_regs.DS, uint16_t(rec + E_DELTA), 5);
                cpu_write_word(cpu_regs.DS, uint16_t(rec + E_DELTA + 2), 0);
            }
        };
        ch.m.fake(P::Rid::seq_lookup_instrument).action = [] { cpu_regs.AX = INSTR, cpu_regs.DX = DATA; };
        ch.m.fake(P::Rid::seq_set_channel_volume);
        ch.m.fake(P::Rid::seq_control_change);
        ch.m.fake(P::Rid::seq_pitch_bend);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(ch.run().returned);
            seen = log.all();
        }
        const uint32_t K = RoutineMachine::lin(P::dgroup, ch.K), ev = RoutineMachine::lin(P::dgroup, P::ds::seq_event);
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, RoutineMachine::lin(P::dgroup, BP), {{6, 'c'}, {-4, 'l'}});
            got += read_letters({r}, K, {{CH_POS, 'o'}, {CH_POS + 2, 's'}, {CH_CALL_DEPTH, 'd'}, {CH_LOOP_DEPTH, 'L'},
                                         {CH_LOOP_COUNTS, 'n'}, {CH_INSTR, 'i'}, {CH_INSTR + 2, 'j'}, {CH_OUTPUT, 'm'}});
            got += read_letters({r}, ev, {{E_CODE, 'k'}, {E_BYTE, 'b'}, {E_VALUE, 'w'}, {E_VALUE + 2, 'x'}});
        }
        // The step up to the code's test: the position tested twice and
        // pushed, the channel again, the length added to the offset word.
        const std::string head = "c" "os" "os" "so" "c" "o" "k" "bk";
        EXPECT_EQ(got, head + c.command + (c.ends ? "c" "os" "os" : "c" "os" "so"));
        if (c.channel_widths) {
            std::string widths;
            for (const ReadSeen& r : seen)
                if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP + 6))) widths += char('0' + r.width);
            EXPECT_EQ(widths, c.channel_widths);
        }
    }
}


// The decoder copies its position argument (o, s: [BP+8], [BP+0Ah]) into
// its frame once, walks the copy (p: its offset word), and takes the length
// at its end from the copy's offset less the argument's offset word, read
// there again. A note, and a call whose far operand is read by a callee.
TYPED_TEST(SeqEventsMends, TheDecoderReadsTheArgumentsOffsetAgainForTheLength) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    for (const Bytes& event : {Bytes{0x00, 0x3C, 0x01}, Bytes{0x00, 0xE6, 0x00, 0x00, 0x02, 0x00, 0x50}}) {
        SCOPED_TRACE(event.size());
        GameMachine<P> m;
        for (size_t i = 0; i < event.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {event[i]});
        std::string got;
        {
            ReadLog log;
            const CallResult r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, event.size());
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, BP), {{8, 'o'}, {10, 's'}, {-10, 'p'}});
        }
        ASSERT_GE(got.size(), 4u);
        EXPECT_EQ(got.substr(0, 3), "osp") << got;
        EXPECT_EQ(got.substr(got.size() - 2), "po") << got;
        EXPECT_EQ(std::count(got.begin(), got.end(), 'o'), 2) << got;
    }
}

// The instrument look-up takes the index (i) first, for its times four,
// then the channel record's word (r), the table's pointer through it (LES:
// t, T) and the entry's two words (e, E).
TYPED_TEST(SeqEventsMends, TheInstrumentLookUpTakesTheIndexBeforeTheTable) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two words, return address, BP
    constexpr uint16_t DATA = 0x5000, TABLE = 0x0100;                // the test's own table
    GameMachine<P> m;
    const uint16_t K = snd::channel<P>(2);
    m.poke_word(P::dgroup, uint16_t(K + snd::CH_INSTR_TABLE), TABLE);
    m.poke_word(P::dgroup, uint16_t(K + snd::CH_INSTR_TABLE + 2), DATA);
    m.poke_word(DATA, uint16_t(TABLE + 12), 0x1234);
    m.poke_word(DATA, uint16_t(TABLE + 14), 0x5678);
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(P::Rid::seq_lookup_instrument, {0x0103, K});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    EXPECT_EQ((Far{r.regs.AX, r.regs.DX}), (Far{0x1234, 0x5678}));
    const std::pair<uint32_t, char> places[] = {{RoutineMachine::lin(P::dgroup, uint16_t(BP + 6)), 'i'},
                                                {RoutineMachine::lin(P::dgroup, uint16_t(BP + 8)), 'r'},
                                                {RoutineMachine::lin(P::dgroup, uint16_t(K + snd::CH_INSTR_TABLE)), 't'},
                                                {RoutineMachine::lin(P::dgroup, uint16_t(K + snd::CH_INSTR_TABLE + 2)), 'T'},
                                                {RoutineMachine::lin(DATA, uint16_t(TABLE + 12)), 'e'},
                                                {RoutineMachine::lin(DATA, uint16_t(TABLE + 14)), 'E'}};
    std::string got;
    for (const ReadSeen& s : seen)
        for (const auto& [at, letter] : places)
            if (s.linear == at) got += letter;
    EXPECT_EQ(got, "irtTeE");
}

// The output channel's store takes the value's low byte alone (MOV
// AL,[BP+8]) after the channel's word for the record's offset: each read of
// the two words with its width, in order.
TYPED_TEST(SeqEventsMends, TheOutputChannelsStoreLoadsTheValuesLowByte) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two words, return address, BP
    GameMachine<P> m;
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::seq_set_output_channel, {3, 0x0109}).returned);
        seen = log.all();
    }
    std::string got;
    for (const ReadSeen& r : seen)
        for (const auto& [d, letter] : std::initializer_list<std::pair<int, char>>{{6, 'c'}, {8, 'v'}})
            if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP + d))) got += std::string(1, letter) + char('0' + r.width);
    EXPECT_EQ(got, "c2v1");
}

}  // namespace JABWELL_TEST_ID
