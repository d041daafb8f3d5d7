// The event decoder's polls: a variable-length number polls only between
// its bytes; the data event's payload is one string move (words, then an
// odd byte), with no loop of its own to poll in, and leaves ES on DGROUP and
// CX at 0.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SeqDecodePolls, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t DATA = 0x5000;  // the test's own place: an event at DATA:0100

// A data event's payload adds no poll: whatever its length, the event
// polls as an empty one does (its delta's number alone).
TYPED_TEST(SeqDecodePolls, TheDataEventsCopyDoesNotPoll) {
    using P = TypeParam;
    for (const Bytes& delta : {Bytes{0x00}, Bytes{0x81, 0x00}}) {
        size_t empty = 0;
        for (uint8_t n : {uint8_t(0), uint8_t(1), uint8_t(5), uint8_t(16)}) {
            GameMachine<P> m;
            Bytes event = delta;
            event.insert(event.end(), {0xE8, n});
            for (uint8_t k = 0; k < n; k++) event.push_back(k);
            for (size_t i = 0; i < event.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {event[i]});
            PollTrail trail(m.traces);
            CallResult r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
            ASSERT_TRUE(r.returned) << int(n);
            EXPECT_EQ(r.regs.AX, event.size());
            if (n == 0) empty = trail.polls.size();
            EXPECT_EQ(trail.polls.size(), empty) << delta.size() << "-byte delta, payload " << int(n);
        }
    }
}

TYPED_TEST(SeqDecodePolls, TheDataEventsPayloadIsOneStringMove) {
    using P = TypeParam;
    for (uint8_t n : {uint8_t(1), uint8_t(4), uint8_t(5)}) {
        GameMachine<P> m;
        Bytes event = {0x00, 0xE8, n};
        for (uint8_t k = 0; k < n; k++) event.push_back(uint8_t(0xA0 + k));
        event.push_back(0x77);  // past the payload
        for (size_t i = 0; i < event.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {event[i]});
        m.poke(P::dgroup, uint16_t(P::ds::seq_data_buffer + n), {0x55});
        // DF as a memory move interrupted at its poll leaves it: the payload
        // still fills the buffer from its start.
        cpu_regs.CX = 0xC0C0, cpu_regs.ES = 0x1234, cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        cpu_regs.DF = 1;
        m.poke(P::dgroup, uint16_t(P::ds::seq_data_buffer - 1), {0x66});
        CallResult r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
        ASSERT_TRUE(r.returned) << int(n);
        EXPECT_EQ(r.regs.AX, 3 + n);
        for (uint8_t k = 0; k < n; k++)
            EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_data_buffer + k)), 0xA0 + k) << int(n) << " " << int(k);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_data_buffer + n)), 0x55) << "nothing past the payload";
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_data_buffer - 1)), 0x66) << "nothing below the buffer";
        EXPECT_EQ(r.regs.DF, 1) << "DF as it was";
        EXPECT_EQ(r.regs.CX, 0) << int(n);
        EXPECT_EQ(r.regs.ES, P::dgroup) << int(n);
        EXPECT_EQ(r.regs.SI, 0x5151) << "kept";
        EXPECT_EQ(r.regs.DI, 0xD1D1) << "kept";
    }
}

// The data event's arm runs on into the skip's (E7h's) after its copy: that
// arm loads the position again and reads the length byte from the stream
// for the step past the payload. So the length byte is read twice, empty
// payload or not, where the skip reads it once.
TYPED_TEST(SeqDecodePolls, TheDataEventReadsItsLengthAgainForTheStepPastIt) {
    using P = TypeParam;
    for (const uint8_t code : {uint8_t(0xE7), uint8_t(0xE8)}) {
        for (const uint8_t n : {uint8_t(0), uint8_t(3)}) {
            SCOPED_TRACE(testing::Message() << std::hex << int(code) << " with " << int(n) << " bytes");
            GameMachine<P> m;
            Bytes event = {0x00, code, n, 'a', 'b', 'c'};
            for (size_t i = 0; i < event.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {event[i]});
            const uint32_t length = GameMachine<P>::lin(DATA, 0x0102);
            size_t reads = 0;
            CallResult r;
            {
                ReadLog log;
                r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
                for (const ReadSeen& x : log.all())
                    if (x.linear == length) reads++;
            }
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(reads, code == 0xE8 ? 2u : 1u);
            EXPECT_EQ(r.regs.AX, 3 + n);
        }
    }
}

// A variable-length number polls only on the jump back for another byte:
// an n-byte number polls n - 1 times, its last byte not at all. Both the
// delta and a channel event's value are read so.
TYPED_TEST(SeqDecodePolls, ANumbersLastByteDoesNotPoll) {
    using P = TypeParam;
    const Bytes numbers[] = {{0x00}, {0x7F}, {0x81, 0x00}, {0xFF, 0x80, 0x05}, {0x81, 0x82, 0x83, 0x04}};
    for (const Bytes& number : numbers) {
        // the number as the delta of a command with no operands, then as the
        // value of a channel event after a one-byte delta
        Bytes as_delta = number;
        as_delta.push_back(0xD9);
        Bytes as_value = {0x00, 0x90, 0x40};
        as_value.insert(as_value.end(), number.begin(), number.end());
        for (int k = 0; k < 2; k++) {
            const Bytes& event = k == 0 ? as_delta : as_value;
            GameMachine<P> m;
            for (size_t i = 0; i < event.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {event[i]});
            PollTrail trail(m.traces);
            CallResult r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, event.size());
            EXPECT_EQ(trail.polls.size(), number.size() - 1)
                << number.size() << "-byte number " << (k == 0 ? "as the delta" : "as the value");
        }
    }
}

}  // namespace
