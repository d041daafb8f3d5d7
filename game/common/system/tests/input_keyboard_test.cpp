// The game's keyboard: the int 9 handler fed through the machine's key ring,
// port 60h and interrupt controller; the key queue; the int 16h handler and
// the routines over it; installation and removal of the vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/keyboard_fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(InputKeyboard, Vga, Ega, Cga, Tandy);

// Delivers every byte of the key ring through the machine's tick.
void pump_keys() {
    for (int i = 0; i < 200 && cpu_key_ring_read != cpu_key_ring_write; i++) cpu_tick();
    Routine::ret_far();
}

// A machine with the keyboard installed and a queue of n entries.
template <class P>
struct Keyboard {
    GameMachine<P> m;
    explicit Keyboard(int16_t entries = 64) {
        keyboard_fixture::install_keyboard(m, entries);
    }
    void type(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) cpu_key_queue_push(b);
        EXPECT_TRUE(m.run(pump_keys, RoutineKind::FAR, {}).returned);
    }
    // The queue's words, oldest first.
    std::vector<uint16_t> queued() const {
        std::vector<uint16_t> out;
        uint16_t read = m.ds_word(P::ds::key_queue_read), capacity = m.ds_word(P::ds::key_queue_capacity);
        for (uint16_t n = 0; n < m.ds_word(P::ds::key_queue_count); n += 2) {
            out.push_back(m.ds_word(uint16_t(P::ds::key_queue + read)));
            read = uint16_t((read + 2) % capacity);
        }
        return out;
    }
    uint8_t down(uint8_t scan) const { return m.byte(P::dgroup, uint16_t(P::ds::key_table + scan)); }
};

TYPED_TEST(InputKeyboard, KeyBytesBecomeKeyStatesAndQueuedWords) {
    using P = TypeParam;
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> queued;
        std::vector<std::pair<uint8_t, uint8_t>> down;  // scan code, key-down byte afterwards
        const char* why;
    };
    const Case cases[] = {
        {{0x1E}, {0x001E}, {{0x1E, 1}}, "A pressed: the normal table's byte"},
        {{0x1E, 0x9E}, {0x001E}, {{0x1E, 0}}, "A released: nothing more queued"},
        {{0x1E, 0x1E}, {0x001E, 0x001E}, {{0x1E, 1}}, "a repeated make code queues again"},
        {{0xE0, 0x2A, 0xE0, 0x48}, {0x0048}, {{0x48, 1}, {0x2A, 0}}, "grey Up with Num Lock: the Shift code is dropped"},
        {{0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA}, {0x0048}, {{0x48, 0}, {0x2A, 0}}, "and released"},
        {{0xE0, 0x1D}, {0x3D00}, {{0x1D, 1}}, "right Ctrl shares Ctrl's byte"},
        {{0xE0, 0x1C}, {0x001C}, {{0x1C, 1}}, "keypad Enter shares Enter's byte"},
        {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {0x3D00, 0x2500}, {{0x1D, 0}, {0x45, 0}}, "Pause: two Ctrl-table words"},
        {{0xE0, 0x5B, 0x2A}, {}, {{0x2A, 0}}, "a Shift right after a byte of 5Ah or more is ignored"},
        {{0x2A, 0x1E}, {0x004A, 0x003E}, {{0x2A, 1}}, "left Shift: the Shift table"},
        {{0x36, 0x1E}, {0x0056, 0x003E}, {}, "right Shift: the Shift table"},
        {{0x3A, 0x02}, {0x3A00, 0x8200}, {}, "Caps Lock held: table bytes 80h-84h kept as extended codes"},
        {{0x3A, 0x04, 0x05}, {0x3A00, 0x8400, 0x0500}, {}, "84h is the last kept; 85h is the extended code 05h"},
        {{0x2A, 0x1D, 0x1E}, {0x004A, 0x3D00, 0x3E00}, {}, "Ctrl wins over Shift"},
        {{0x1D, 0x38, 0x1E}, {0x3D00, 0x7800, 0x7E00}, {{0x1E, 1}}, "Ctrl+Alt+A: the Alt table"},
        {{0x3A, 0x38, 0x1E}, {0x3A00, 0x7800, 0x7E00}, {}, "Alt wins over Caps Lock"},
        {{0x5A}, {}, {}, "5Ah is no key"},
    };
    for (const Case& c : cases) {
        Keyboard<P> k;
        for (uint8_t b : c.bytes) k.type({b});
        EXPECT_EQ(k.queued(), c.queued) << c.why;
        for (auto [scan, value] : c.down) EXPECT_EQ(k.down(scan), value) << c.why << std::hex << " scan " << int(scan);
        if (!c.queued.empty() && c.bytes.back() < 0x80) {
            EXPECT_EQ(k.m.ds_word(P::ds::key_last_make), c.bytes.back()) << c.why;
        }
    }
}

TYPED_TEST(InputKeyboard, PrefixFlagRemembersOnlyTheByteBefore) {
    using P = TypeParam;
    Keyboard<P> k;
    k.type({0xE0});
    EXPECT_EQ(k.m.ds_word(P::ds::key_prefix), 1);
    k.type({0x5B});
    EXPECT_EQ(k.m.ds_word(P::ds::key_prefix), 1) << "5Bh is no key: the flag stays";
    k.type({0x2A});
    EXPECT_EQ(k.m.ds_word(P::ds::key_prefix), 0);
    k.type({0x2A});
    EXPECT_EQ(k.down(0x2A), 1) << "the second Shift make counts";
}

TYPED_TEST(InputKeyboard, FullQueueKeepsTheNewestWords) {
    using P = TypeParam;
    Keyboard<P> k(5);
    k.type({0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    EXPECT_EQ(k.queued(), (std::vector<uint16_t>{0x0004, 0x0005, 0x0006, 0x0007, 0x0008}));
    EXPECT_EQ(k.m.ds_word(P::ds::key_queue_count), 10);
    EXPECT_EQ(k.m.ds_word(P::ds::key_queue_read), k.m.ds_word(P::ds::key_queue_write))
        << "read offset follows the write offset";
}

// The handler's append: the write offset loaded, the word stored, the offset
// advanced and compared with the capacity; the count loaded, advanced and
// compared with the capacity again; a full queue loads the capacity once
// more as the count.
TYPED_TEST(InputKeyboard, AppendingAKeyReadsTheCapacityAtEachCompare) {
    using P = TypeParam;
    struct Case {
        int16_t entries;
        int keys_before;
        const char* want;
    };
    const Case cases[] = {{5, 0, "wcnc"}, {2, 2, "wcncc"}};
    for (const Case& c : cases) {
        Keyboard<P> k(c.entries);
        for (int i = 0; i < c.keys_before; i++) k.type({uint8_t(0x02 + i)});
        const uint32_t base = RoutineMachine::lin(P::dgroup, 0);
        ReadLog log;
        k.type({0x1E});
        EXPECT_EQ(read_letters(log.all(), base,
                               {{P::ds::key_queue_write, 'w'},
                                {P::ds::key_queue_count, 'n'},
                                {P::ds::key_queue_capacity, 'c'}}),
                  c.want)
            << c.keys_before << " keys before";
    }
}

// Ctrl+Alt and a key ask for the warm restart when bit 0 of the program's
// restart byte is set, whatever the key. Where that byte is Del's key-down
// byte, pressing Del sets it.
TYPED_TEST(InputKeyboard, CtrlAltAndAKeyRestartByTheRestartByte) {
    using P = TypeParam;
    struct Case {
        uint8_t flag, key;
        bool restart;
    };
    for (Case c : {Case{0x01, 0x53, true}, Case{0x01, 0x1E, true}, Case{0xFF, 0x10, true}, Case{0x3E, 0x53, false},
                   Case{0x00, 0x1E, false}}) {
        Keyboard<P> k;
        k.type({0x1D, 0x38});
        k.m.poke(P::dgroup, P::ds::key_restart_flag, {c.flag});
        k.m.ints.clear();
        k.m.outs.clear();
        k.type({c.key});
        const std::string why = "flag " + std::to_string(c.flag) + " key " + std::to_string(c.key);
        const bool own_byte = P::ds::key_restart_flag == P::ds::key_table + c.key;
        if (!c.restart && !own_byte) {
            EXPECT_EQ(k.m.ints.size(), 0u) << why;
            EXPECT_EQ(k.down(c.key), 1) << why;
            EXPECT_EQ(k.queued().back(), uint16_t((0x60 + (c.key & 0x1F)) << 8)) << why << ": the Alt table";
            continue;
        }
        EXPECT_EQ(k.m.word(0x0000, 0x0472), 0x1234) << why;
        ASSERT_EQ(k.m.ints.size(), 1u) << why;
        EXPECT_EQ(k.m.ints[0].first, 0x19) << why;
        EXPECT_EQ(k.m.ints[0].second, 0x1234) << why << ": AX as the flag's word";
        EXPECT_EQ(k.down(c.key), 0) << why;
        EXPECT_EQ(k.queued().size(), 2u) << why << ": Ctrl and Alt only";
        int eois = 0;
        for (auto [port, value] : k.m.outs) eois += port == 0x20 && value == 0x20;
        EXPECT_EQ(eois, 2) << why << ": once before int 19h, once at the end";
        k.m.poke(P::dgroup, P::ds::key_restart_flag, {0});
        k.type({0x1E});
        EXPECT_EQ(k.queued().size(), 3u) << why << ": the keyboard goes on";
    }
    // With the byte set beforehand, Alt pressed while Ctrl is held is itself
    // the request, and Alt is taken back.
    Keyboard<P> k;
    k.m.poke(P::dgroup, P::ds::key_restart_flag, {1});
    k.type({0x1D, 0x38});
    ASSERT_EQ(k.m.ints.size(), 1u);
    EXPECT_EQ(k.m.ints[0].first, 0x19);
    EXPECT_EQ(k.down(0x38), 0);
    EXPECT_EQ(k.queued().size(), 1u) << "Ctrl only";
}

// The restart request writes its flag word into segment 0 and leaves the
// interrupted code its own ES.
void pump_keys_with_es() {
    cpu_regs.ES = 0x1357;
    for (int i = 0; i < 200 && cpu_key_ring_read != cpu_key_ring_write; i++) cpu_tick();
    Routine::ret_far();
}
TYPED_TEST(InputKeyboard, RestartLeavesTheInterruptedCodeItsEs) {
    using P = TypeParam;
    Keyboard<P> k;
    k.m.poke(P::dgroup, P::ds::key_restart_flag, {1});
    k.type({0x1D});
    k.m.ints.clear();
    cpu_key_queue_push(0x38);
    const CallResult r = k.m.run(pump_keys_with_es, RoutineKind::FAR, {});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(k.m.ints.size(), 1u);
    EXPECT_EQ(k.m.ints[0].first, 0x19);
    EXPECT_EQ(k.m.word(0x0000, 0x0472), 0x1234);
    EXPECT_EQ(r.regs.ES, 0x1357);
}

// After the restart's int 19h returns, the handler jumps back to clear the
// prefix flag: a backward jump, so a poll point, met with the key taken back
// and the flag not yet cleared.
TYPED_TEST(InputKeyboard, TheRestartsJumpBackToThePrefixClearPolls) {
    using P = TypeParam;
    Keyboard<P> k;
    k.m.poke(P::dgroup, P::ds::key_restart_flag, {1});
    k.type({0x1D});
    cpu_key_queue_push(0xE0);  // the right Alt: the prefix flag stays set until the clear
    cpu_key_queue_push(0x38);
    // At each poll: the restart asked for (the warm-boot flag), the key's
    // down byte and the prefix flag.
    PollTrail trail(k.m.traces, [&] {
        return long(k.m.word(0x0000, 0x0472) == 0x1234) << 17 | long(k.down(0x38)) << 16 | k.m.ds_word(P::ds::key_prefix);
    });
    ASSERT_TRUE(k.m.run(pump_keys, RoutineKind::FAR, {}).returned);
    ASSERT_EQ(k.m.word(0x0000, 0x0472), 0x1234) << "the restart was asked for";
    bool between = false;  // after the restart, the key taken back and the prefix flag still set
    for (const PollTrail::Poll& p : trail.polls) between = between || p.seen == (1L << 17 | 1);
    EXPECT_TRUE(between);
    EXPECT_EQ(k.m.ds_word(P::ds::key_prefix), 0);
}

// The byte the restart test reads is each program's own: Del's key-down byte
// in the MCGA/VGA and EGA programs, so Ctrl+Alt+Del restarts; a byte of the
// Shift table in the CGA and Tandy programs, so Del is just another key.
TYPED_TEST(InputKeyboard, RestartByteIsTheProgramsOwn) {
    using P = TypeParam;
    constexpr bool del = std::is_same_v<P, Vga> || std::is_same_v<P, Ega>;
    constexpr uint16_t byte = std::is_same_v<P, Vga>   ? 0x6D5B
                              : std::is_same_v<P, Ega> ? 0x6D43
                              : std::is_same_v<P, Cga> ? 0x6DAF
                                                       : 0x6DC3;
    {
        Keyboard<P> k;
        k.type({0x1D, 0x38});
        k.m.poke(P::dgroup, byte, {1});
        k.type({0x1E});
        ASSERT_EQ(k.m.ints.size(), 1u) << "bit 0 of DS:" << std::hex << byte << " set";
        EXPECT_EQ(k.m.ints[0].first, 0x19);
    }
    Keyboard<P> k;
    k.m.poke(P::dgroup, byte, {0});
    k.type({0x1D, 0x38, 0x53});
    if (del) {
        ASSERT_EQ(k.m.ints.size(), 1u) << "Ctrl+Alt+Del";
        EXPECT_EQ(k.m.ints[0].first, 0x19);
        EXPECT_EQ(k.down(0x53), 0) << "Del taken back";
    } else {
        EXPECT_EQ(k.m.ints.size(), 0u);
        EXPECT_EQ(k.queued().back(), 0x7300) << "Del through the Alt table";
    }
}

TYPED_TEST(InputKeyboard, HandlerAcknowledgesAndKeepsRegisters) {
    using P = TypeParam;
    Keyboard<P> k;
    k.m.outs.clear();
    cpu_regs.AX = 0x1111, cpu_regs.BX = 0x2222, cpu_regs.CX = 0x3333, cpu_regs.DX = 0x4444;
    k.type({0x1E});
    EXPECT_EQ(k.m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x61, 0x80}, {0x61, 0x00}, {0x20, 0x20}}));
    EXPECT_EQ(cpu_regs.AX, 0x1111);
    EXPECT_EQ(cpu_regs.BX, 0x2222);
    EXPECT_EQ(cpu_regs.CX, 0x3333);
    EXPECT_EQ(cpu_regs.DX, 0x4444);
    EXPECT_EQ(cpu_irq_in_service, 0) << "the end of interrupt reached the controller";
}

// The byte from port 60h is kept on the stack over the acknowledge: AX,
// which loaded DS with DGROUP and then took the byte, is pushed below the
// saved registers before port 61h is read and popped after it is written.
TYPED_TEST(InputKeyboard, KeepsTheByteOnTheStackOverTheAcknowledge) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t below_saved = RoutineMachine::STACK_TOP - 6 - 5 * 2 - 2;  // FLAGS, CS, IP; five registers
    for (const uint8_t byte : {uint8_t(0x9E), uint8_t(0xE0)}) {
        m.poke_word(P::dgroup, below_saved, 0x7777);
        m.on_in(0x60, [byte] { return byte; });
        cpu_regs.AX = 0x1111;
        const CallResult r = m.call(P::Rid::input_keyboard_isr);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(P::dgroup, below_saved), uint16_t((P::dgroup & 0xFF00) | byte)) << int(byte);
        EXPECT_EQ(r.regs.AX, 0x1111);
    }
}

// The acknowledge between the handler's port accesses: PUSH AX and IN
// AL,61h after the scan byte's read; MOV AH,AL, OR AL,80h, OUT; MOV AL,AH,
// OUT: each stretch charged before its access.
std::vector<uint64_t> port_reads;

TYPED_TEST(InputKeyboard, TheAcknowledgeChargesEachStretchBeforeItsPort) {
    using P = TypeParam;
    GameMachine<P> m;
    port_reads.clear();
    m.on_in(0x60, [] { return port_reads.push_back(cpu_cycles), uint8_t(0x9E); });
    m.on_in(0x61, [] { return port_reads.push_back(cpu_cycles), uint8_t(0x00); });
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::input_keyboard_isr).returned);
    ASSERT_EQ(port_reads.size(), 2u);
    EXPECT_EQ(port_reads[1] - port_reads[0], 2u) << "PUSH AX; IN AL,61h";
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_GE(c.size(), 5u);
    EXPECT_EQ(c[0], 1u) << "STI";
    EXPECT_EQ(c[3], 3u) << "MOV AH,AL; OR AL,80h; OUT";
    EXPECT_EQ(c[4], 2u) << "MOV AL,AH; OUT";
}

// The handler's paths, each charged as its instructions run: the entry's
// STI, pushes, DS and the scan byte (9), the acknowledge (7), the index and
// its test (5 with the POP); then the prefix byte's store and jump; the
// prefix's test and, where it is set, the two Shift codes' tests; the
// break code's store and jump; the make code's stores, the modifiers'
// tests up to the table found, its entry and JMP (the plain table's entry
// alone), the key word's forming, the queue's steps with the write
// offset's wrap and the full queue's two; the prefix clear; the end's 8.
TYPED_TEST(InputKeyboard, HandlerChargesEachPath) {
    using P = TypeParam;
    struct Case {
        uint8_t byte;
        std::vector<uint8_t> held;  // scan codes whose key-down bytes are 1
        uint16_t prefix, write, count;
        uint8_t entry;  // the translation byte of scan code 1Eh in every table
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {0xE0, {}, 0, 0, 0, 0x61, 31, "a prefix byte"},
        {0x9E, {}, 0, 0, 0, 0x61, 36, "a break code"},
        {0xAA, {}, 1, 0, 0, 0x61, 34, "left Shift after a prefix: one code test"},
        {0xB6, {}, 1, 0, 0, 0x61, 36, "right Shift after a prefix: two code tests"},
        {0x9E, {}, 1, 0, 0, 0x61, 40, "a break code after a prefix"},
        {0x1E, {}, 0, 0, 0, 0x61, 63, "a character from the plain table"},
        {0x1E, {}, 0, 0, 0, 0x82, 67, "an extended code kept as it is"},
        {0x1E, {}, 0, 0, 0, 0x90, 68, "an extended code with bit 7 cleared"},
        {0x1E, {0x38}, 0, 0, 0, 0x61, 58, "Alt"},
        {0x1E, {0x38, 0x1D}, 0, 0, 0, 0x61, 60, "Alt and Ctrl without the restart"},
        {0x1E, {0x1D}, 0, 0, 0, 0x61, 58, "Ctrl"},
        {0x1E, {0x2A}, 0, 0, 0, 0x61, 60, "left Shift"},
        {0x1E, {0x36}, 0, 0, 0, 0x61, 62, "right Shift"},
        {0x1E, {0x3A}, 0, 0, 0, 0x61, 64, "Caps Lock"},
        {0x1E, {}, 0, 6, 0, 0x61, 64, "the write offset wraps"},
        {0x1E, {}, 0, 2, 8, 0x61, 65, "the queue is full"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (uint16_t i = 0; i < 0x5A; i++) m.poke(P::dgroup, uint16_t(P::ds::key_table + i), {0});
        for (uint8_t sc : c.held) m.poke(P::dgroup, uint16_t(P::ds::key_table + sc), {1});
        for (uint16_t t : {P::ds::key_chars_normal, P::ds::key_chars_shift, P::ds::key_chars_ctrl,
                           P::ds::key_chars_alt, P::ds::key_chars_caps})
            m.poke(P::dgroup, uint16_t(t + 0x1E), {c.entry});
        m.poke(P::dgroup, P::ds::key_restart_flag, {0});  // in some programs a Shift table byte
        m.set_ds_word(P::ds::key_prefix, c.prefix);
        m.set_ds_word(P::ds::key_queue_capacity, 8);
        m.set_ds_word(P::ds::key_queue_write, c.write);
        m.set_ds_word(P::ds::key_queue_read, 0);
        m.set_ds_word(P::ds::key_queue_count, c.count);
        const uint8_t byte = c.byte;
        m.on_in(0x60, [byte] { return byte; });
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::input_keyboard_isr).returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
    }
}

// Every way through the handler ends at its step of MOV AL,20h; OUT 20h,AL
// (2), then POP DS, DX, CX, BX, AX; IRET (6) after the OUT, after a prefix
// byte, a make code and a break code alike.
TYPED_TEST(InputKeyboard, TheHandlersEndChargesItsOutThenItsPopsAndIret) {
    using P = TypeParam;
    for (const uint8_t byte : {uint8_t(0xE0), uint8_t(0x1E), uint8_t(0x9E)}) {
        Keyboard<P> k;
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            k.type({byte});
            charges = charge.charges();
        }
        ASSERT_GE(charges.size(), 2u) << int(byte);
        EXPECT_EQ(charges[charges.size() - 2], 2u) << int(byte);
        EXPECT_EQ(charges.back(), 6u) << int(byte);
    }
}

// int 16h through the installed vector, as the game's code issues it.
struct Int16 {
    uint16_t ax;
    bool zf;
};
template <class P>
Int16 int16(GameMachine<P>& m, uint16_t ax) {
    cpu_regs.AX = ax;
    cpu_regs.BX = 0xB0B0;
    CallResult r = m.call(P::Rid::input_next_key);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.regs.BX, 0xB0B0);
    EXPECT_EQ(r.regs.DS, P::dgroup);
    EXPECT_EQ(r.regs.IF, 1);
    return {r.regs.AX, r.regs.ZF != 0};
}

TYPED_TEST(InputKeyboard, Int16ServesTheQueueAndTheShiftState) {
    using P = TypeParam;
    Keyboard<P> k(3);
    EXPECT_EQ(int16(k.m, 0x0000).ax, 0) << "empty: at once";
    EXPECT_TRUE(int16(k.m, 0x0000).zf);
    EXPECT_TRUE(int16(k.m, 0x0100).zf);
    k.type({0x1E, 0x30, 0x2E});
    Int16 peek = int16(k.m, 0x0100);
    EXPECT_EQ(peek.ax, 0x001E);
    EXPECT_FALSE(peek.zf);
    EXPECT_EQ(k.m.ds_word(P::ds::key_queue_count), 6) << "function 1 leaves it queued";
    EXPECT_EQ(int16(k.m, 0x0000).ax, 0x001E);
    EXPECT_EQ(int16(k.m, 0x0000).ax, 0x0030);
    Int16 last = int16(k.m, 0x0000);
    EXPECT_EQ(last.ax, 0x002E);
    EXPECT_TRUE(last.zf) << "the flags of the count's decrement to 0";
    EXPECT_EQ(k.m.ds_word(P::ds::key_queue_read), 0) << "read offset wrapped at the capacity";
    k.type({0x2A, 0x36});
    EXPECT_EQ(int16(k.m, 0x0200).ax, 0x0201) << "both Shifts: AL 1";
    k.type({0xAA, 0xB6});
    EXPECT_EQ(int16(k.m, 0x0200).ax, 0x0200);
    Int16 other = int16(k.m, 0x1000);
    EXPECT_EQ(other.ax, 0);
    EXPECT_TRUE(other.zf);
}

// Function 2 loads the left Shift's byte and ORs the right one's into it.
TYPED_TEST(InputKeyboard, TheShiftStateReadsTheLeftShiftThenTheRight) {
    using P = TypeParam;
    Keyboard<P> k(3);
    const uint32_t left = RoutineMachine::lin(P::dgroup, uint16_t(P::ds::key_table + 0x2A));
    const uint32_t right = RoutineMachine::lin(P::dgroup, uint16_t(P::ds::key_table + 0x36));
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        EXPECT_EQ(int16(k.m, 0x0200).ax, 0x0200);
        for (const ReadSeen& r : log.all())
            if (r.linear == left || r.linear == right) seen.push_back(r);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{left, 1}, {right, 1}}));
}

// Function 0 tests the count in memory, takes the entry and wraps the read
// offset at the capacity, then subtracts 2 from the count in memory: the
// count is read by its test and again by its SUB.
TYPED_TEST(InputKeyboard, TakingAKeyReadsTheCountAtItsTestAndAtItsDecrement) {
    using P = TypeParam;
    Keyboard<P> k(3);
    k.type({0x1E});
    const uint32_t base = RoutineMachine::lin(P::dgroup, 0);
    ReadLog log;
    EXPECT_EQ(int16(k.m, 0x0000).ax, 0x001E);
    EXPECT_EQ(read_letters(log.all(), base,
                           {{P::ds::key_queue_count, 'n'},
                            {P::ds::key_queue_read, 'r'},
                            {P::ds::key_queue, 'q'},
                            {P::ds::key_queue_capacity, 'c'}}),
              "nrqcn");
}

// Each function of int 16h charges its path through the handler's 104
// bytes: the entry's four, the tests of AH up to its own, its case, the
// shared end's four.
TYPED_TEST(InputKeyboard, Int16ChargesEachFunctionsPath) {
    using P = TypeParam;
    struct Case {
        uint16_t ax;
        uint16_t count, read;
        uint16_t result;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {0x0000, 0, 0, 0x0000, 15, "function 0, empty: CLI, CMP, JNZ, XOR, JMP"},
        {0x0000, 2, 0, 0x1E61, 21, "function 0 takes a word"},
        {0x0000, 2, 2, 0x3B00, 22, "function 0 takes the last word and wraps: XOR BX,BX"},
        {0x0100, 0, 0, 0x0000, 16, "function 1, empty"},
        {0x0100, 2, 0, 0x1E61, 18, "function 1 looks: STI and the two loads"},
        {0x0200, 0, 0, 0x0200, 17, "function 2: the Shift bytes ORed"},
        {0x0700, 0, 0, 0x0000, 15, "another function: XOR AX,AX"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::key_queue_capacity, 4);
        m.set_ds_word(P::ds::key_queue_read, c.read);
        m.set_ds_word(P::ds::key_queue_count, c.count);
        m.set_ds_word(P::ds::key_queue, 0x1E61);
        m.set_ds_word(uint16_t(P::ds::key_queue + 2), 0x3B00);
        m.poke(P::dgroup, uint16_t(P::ds::key_table + 0x2A), {0});
        m.poke(P::dgroup, uint16_t(P::ds::key_table + 0x36), {0});
        cpu_regs.AX = c.ax;
        const uint64_t before = cpu_cycles;
        EntryCharge charge;
        CallResult r = m.call(P::Rid::input_next_key);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
        EXPECT_EQ(r.regs.AX, c.result) << c.why;
        // Every path's end: the STI, where an interrupt may come in, then
        // POP DS, POP BX and RETF 2.
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), 2u) << c.why;
        EXPECT_EQ(charges[charges.size() - 2], 1u) << c.why;
        EXPECT_EQ(charges.back(), 3u) << c.why;
    }
}

TYPED_TEST(InputKeyboard, RoutinesOverInt16) {
    using P = TypeParam;
    struct Case {
        std::vector<uint16_t> queue;
        typename P::Rid routine;
        uint16_t ax;
        size_t left;
        const char* why;
    };
    const Case cases[] = {
        {{}, P::Rid::input_bios_read_key, 0, 0, "nothing waiting"},
        {{0x1E61, 0x3B00}, P::Rid::input_bios_read_key, 0x0061, 1, "a character alone"},
        {{0x3B00}, P::Rid::input_bios_read_key, 0x3B00, 0, "an extended key whole"},
        {{}, P::Rid::input_bios_key_waiting, 0, 0, "nothing waiting"},
        {{0x1E61}, P::Rid::input_bios_key_waiting, 0x0061, 1, "the key stays"},
        {{0x3B00}, P::Rid::input_bios_key_waiting, 0x3B00, 1, "the key stays"},
        {{0x0061, 0x3B00, 0x0062}, P::Rid::input_flush_bios_keys, 0, 0, "all taken"},
    };
    for (const Case& c : cases) {
        Keyboard<P> k(8);
        for (size_t i = 0; i < c.queue.size(); i++) k.m.set_ds_word(uint16_t(P::ds::key_queue + 2 * i), c.queue[i]);
        k.m.set_ds_word(P::ds::key_queue_write, uint16_t(2 * c.queue.size()));
        k.m.set_ds_word(P::ds::key_queue_count, uint16_t(2 * c.queue.size()));
        cpu_regs.AX = 0xFFFF;
        CallResult r = k.m.call(c.routine);
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(k.queued().size(), c.left) << c.why;
    }
}

// The routines over int 16h charge the path their bytes take (the
// interrupt scripted to charge nothing): the reader 5 with nothing waiting,
// 9 for a character, 8 for an extended key; the look 7, 7 and 6; the flush 6
// a key taken and 5 at the end. The flags are the last OR's or XOR's. Each
// INT 16h ends its stretch: the jumps after it are charged after it.
TYPED_TEST(InputKeyboard, RoutinesOverInt16ChargeTheirPaths) {
    using P = TypeParam;
    struct Case {
        typename P::Rid routine;
        std::vector<uint16_t> keys;  // what function 1 reports, one a call
        uint16_t ax;
        uint64_t cycles;
        uint8_t zf;
        std::vector<uint64_t> ints;  // the cycles since the entry at each INT 16h
        const char* why;
    };
    const Case cases[] = {
        {P::Rid::input_bios_read_key, {}, 0, 5, 1, {2}, "nothing waiting"},
        {P::Rid::input_bios_read_key, {0x1E61}, 0x0061, 9, 1, {2, 5}, "a character: XOR AH,AH"},
        {P::Rid::input_bios_read_key, {0x3B00}, 0x3B00, 8, 1, {2, 5}, "an extended key: OR AL,AL of 0"},
        {P::Rid::input_bios_key_waiting, {}, 0, 7, 1, {2}, "nothing waiting"},
        {P::Rid::input_bios_key_waiting, {0x1E61}, 0x0061, 7, 1, {2}, "a character"},
        {P::Rid::input_bios_key_waiting, {0x3B00}, 0x3B00, 6, 1, {2}, "an extended key"},
        {P::Rid::input_flush_bios_keys, {}, 0, 5, 1, {2}, "nothing waiting"},
        {P::Rid::input_flush_bios_keys, {0x0061, 0x3B00}, 0, 6 + 6 + 5, 1, {2, 5, 8, 11, 14}, "two keys taken"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        size_t next = 0;
        uint64_t before = 0;
        std::vector<uint64_t> ints;
        m.on_int(0x16, [&] {
            ints.push_back(cpu_cycles - before);
            const bool waiting = next < c.keys.size();
            if (hi(cpu_regs.AX) == 1) {
                cpu_regs.AX = waiting ? c.keys[next] : 0;
                cpu_regs.ZF = waiting ? 0 : 1;
            } else {
                cpu_regs.AX = waiting ? c.keys[next++] : 0;
            }
        });
        cpu_regs.AX = 0xFFFF;
        cpu_regs.ZF = uint8_t(!c.zf);
        before = cpu_cycles;
        CallResult r = m.call(c.routine);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
        EXPECT_EQ(ints, c.ints) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.why;
    }
}

// The three routines over int 16h report where their bytes put each place:
// each INT is asked with its next instruction's offset, the run after it
// starts there, and a jump's target starts the run it lands on (the runs
// after jumps not taken stand at the entry).
TYPED_TEST(InputKeyboard, TheBiosKeyRoutinesReportWhereTheirBytesPutThem) {
    using P = TypeParam;
    struct Case {
        typename P::Rid routine;
        std::vector<uint16_t> keys;
        std::vector<uint16_t> ints, ips;  // offsets from the entry
        const char* why;
    };
    const Case cases[] = {
        {P::Rid::input_bios_read_key, {}, {0x04}, {0, 0x04}, "nothing waiting"},
        {P::Rid::input_bios_read_key, {0x1E61}, {0x04, 0x0D}, {0, 0x04, 0x09, 0x0D, 0, 0x13}, "a character"},
        {P::Rid::input_bios_read_key, {0x3B00}, {0x04, 0x0D}, {0, 0x04, 0x09, 0x0D, 0x13}, "an extended key"},
        {P::Rid::input_bios_key_waiting, {}, {0x04}, {0, 0x04, 0, 0x08, 0x0E}, "nothing waiting"},
        {P::Rid::input_bios_key_waiting, {0x1E61}, {0x04}, {0, 0x04, 0x08, 0, 0x0E}, "a character"},
        {P::Rid::input_flush_bios_keys, {}, {0x04}, {0, 0x04, 0x0C}, "nothing waiting"},
        {P::Rid::input_flush_bios_keys, {0x0061}, {0x04, 0x0A, 0x04}, {0, 0x04, 0, 0x0A, 0, 0x04, 0x0C}, "a key taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.routine).off;
        size_t next = 0;
        std::vector<uint16_t> ints;
        m.on_int(0x16, [&] {
            ints.push_back(uint16_t(cpu_ip - entry));
            const bool waiting = next < c.keys.size();
            if (hi(cpu_regs.AX) == 1) {
                cpu_regs.AX = waiting ? c.keys[next] : 0;
                cpu_regs.ZF = waiting ? 0 : 1;
            } else {
                cpu_regs.AX = waiting ? c.keys[next++] : 0;
            }
        });
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.routine).returned);
        std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x14));
        for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
        EXPECT_EQ(ints, c.ints);
        EXPECT_EQ(ips, c.ips);
    }
}

// The pause handler's 24 bytes put the pause box's return 0Eh in, after
// the nine pushes, where the pops' run starts.
TYPED_TEST(InputKeyboard, ThePauseHandlersCallReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::input_check_pause).off;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::mod_pause_box).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::input_check_pause).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x18));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x0E});
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x0E}));
}

TYPED_TEST(InputKeyboard, QueueSizeIsClampedAndEmptiesTheQueue) {
    using P = TypeParam;
    // Charges: the frame, the load, the two tests and their jumps, the
    // clamp's MOV where it clamps; the doubling, the stores, CLI, XOR, STI,
    // POP BP and RETF.
    struct Case {
        int16_t n;
        uint16_t capacity;
        uint64_t cycles;
    };
    for (Case c : {Case{5, 10, 17}, Case{0, 2, 18}, Case{-3, 2, 18}, Case{1, 2, 17}, Case{64, 128, 17},
                   Case{65, 128, 18}, Case{100, 128, 18}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::key_queue_write, 4);
        m.set_ds_word(P::ds::key_queue_read, 2);
        m.set_ds_word(P::ds::key_queue_count, 6);
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::input_set_key_queue_size, {c.n});
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.n;
        EXPECT_EQ(m.ds_word(P::ds::key_queue_capacity), c.capacity) << c.n;
        EXPECT_EQ(m.ds_word(P::ds::key_queue_write), 0);
        EXPECT_EQ(m.ds_word(P::ds::key_queue_read), 0);
        EXPECT_EQ(m.ds_word(P::ds::key_queue_count), 0);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(r.regs.IF, 1);
    }
}

TYPED_TEST(InputKeyboard, InstallTakesTheVectorsOnceAndRemovalGivesThemBack) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& exit_add = m.fake(P::Rid::sys_add_exit_handler);
    m.use_machine_ports();
    cpu_irq_mask = 0xB8;
    m.poke_word(0, 0x24, 0xE987), m.poke_word(0, 0x26, 0xF000);
    m.poke_word(0, 0x58, 0xE82E), m.poke_word(0, 0x5A, 0xF000);
    m.poke_word(0, 0x8C, 0x0123), m.poke_word(0, 0x8E, 0x0456);
    for (uint16_t i = 0; i < 90; i++) m.poke(P::dgroup, uint16_t(P::ds::key_table + i), {1});
    m.poke(P::dgroup, P::ds::key_chars_normal, {0x77});
    m.poke(0x0040, 0x0017, {0x7F});

    ASSERT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
    const Far isr = m.far_to(P::Rid::input_keyboard_isr), next = m.far_to(P::Rid::input_next_key),
              pause = m.far_to(P::Rid::input_check_pause);
    EXPECT_EQ(m.word(0, 0x24), isr.off);
    EXPECT_EQ(m.word(0, 0x26), isr.seg);
    EXPECT_EQ(m.word(0, 0x58), next.off);
    EXPECT_EQ(m.word(0, 0x5A), next.seg);
    EXPECT_EQ(m.word(0, 0x8C), pause.off);
    EXPECT_EQ(m.word(0, 0x8E), pause.seg);
    EXPECT_EQ(m.ds_word(P::ds::kbd_saved_int09), 0xE987);
    EXPECT_EQ(m.ds_word(P::ds::kbd_saved_int09 + 2), 0xF000);
    EXPECT_EQ(m.ds_word(P::ds::kbd_saved_int23 + 2), 0x0456);
    for (uint16_t i = 0; i < 90; i++) ASSERT_EQ(m.byte(P::dgroup, uint16_t(P::ds::key_table + i)), 0) << i;
    EXPECT_EQ(m.byte(P::dgroup, P::ds::key_chars_normal), 0x77) << "the table after the key-down bytes stays";
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x21, 0xBB}, {0x21, 0xB8}}));
    ASSERT_EQ(exit_add.count(), 1u);
    EXPECT_EQ(exit_add.arg(0, 0), m.far_to(P::Rid::input_remove_keyboard).off);
    EXPECT_EQ(exit_add.arg(0, 1), m.far_to(P::Rid::input_remove_keyboard).seg);

    // Installing again does not save the game's own vectors as the old ones.
    ASSERT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
    EXPECT_EQ(m.ds_word(P::ds::kbd_saved_int09), 0xE987);

    for (int pass = 0; pass < 2; pass++) {
        cpu_regs.AX = 0, cpu_regs.BX = 0;
        const CallResult r = m.call(P::Rid::input_remove_keyboard);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.BX, 0xE987) << "the saved int 9 offset";
        EXPECT_EQ(r.regs.AX >> 8, 0xB8) << "the mask found";
        EXPECT_EQ(m.word(0, 0x24), 0xE987) << pass;
        EXPECT_EQ(m.word(0, 0x5A), 0xF000) << pass;
        EXPECT_EQ(m.word(0, 0x8C), 0x0123) << pass;
        EXPECT_EQ(m.byte(0x0040, 0x0017), 0x70) << "the lock bits stay";
        EXPECT_EQ(m.ds_word(P::ds::kbd_saved_int09), 0xE987) << "the saved words stay";
    }
}

// The installation charges its 143 bytes' instructions stretch by stretch:
// PUSH DI and the IN of the mask, then MOV AH,AL, OR and the OUT (each port
// access ends a stretch); ES = 0 through BX with the test of the offset;
// the three vectors' copies; the mask put back; ES = DS, DI, CX, AL, CLD
// and REP STOSB with its 90 bytes; the registration's five; ADD SP,4, POP
// DI, RETF. A second installation skips the copies.
TYPED_TEST(InputKeyboard, InstallChargesEachStretch) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::sys_add_exit_handler);
    m.poke_word(0, 0x24, 0xE987), m.poke_word(0, 0x26, 0xF000);
    {
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{2, 3, 4, 18, 2, 7, 90 + 5, 3}));
    }
    {
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{2, 3, 4, 2, 7, 90 + 5, 3}));
    }
}

TYPED_TEST(InputKeyboard, RemovalWithNothingSavedOnlyMasksAndUnmasks) {
    using P = TypeParam;
    GameMachine<P> m;
    m.use_machine_ports();
    m.set_ds_word(P::ds::kbd_saved_int09, 0);
    m.poke(0x0040, 0x0017, {0x0F});
    cpu_regs.AX = 0, cpu_regs.BX = 0x1234;
    const CallResult r = m.call(P::Rid::input_remove_keyboard);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.BX, 0);
    EXPECT_EQ(r.regs.AX >> 8, 0xB8);
    EXPECT_EQ(m.writes(), ByteRanges{});
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x21, 0xBB}, {0x21, 0xB8}}));
}

// The removal's steps by path: IN, MOV AH,AL, OR and OUT masking the
// timer and the keyboard; ES = 0 by way of a register, the saved int 9
// offset loaded into BX, tested and the jump; the vectors' copy where an
// offset was saved; MOV AL,AH, OUT and RETF. Each port access ends a
// stretch: the IN alone, then MOV AH,AL, OR and the OUT; the RETF comes
// after the last OUT.
TYPED_TEST(InputKeyboard, RemovalChargesItsStepsOnBothPaths) {
    using P = TypeParam;
    struct Case {
        uint16_t saved_int09;
        std::vector<uint64_t> charges;
        const char* why;
    };
    const Case cases[] = {
        {0x0000, {1, 3, 5, 2, 1}, "nothing saved"},
        {0xE987, {1, 3, 5, 14, 2, 1}, "the vectors written back"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.use_machine_ports();
        m.set_ds_word(P::ds::kbd_saved_int09, c.saved_int09);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::input_remove_keyboard).returned) << c.why;
        EXPECT_EQ(charge.charges(), c.charges) << c.why;
        EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x21, 0xBB}, {0x21, 0xB8}})) << c.why;
    }
}

TYPED_TEST(InputKeyboard, KeyDownReadsTheByteWithoutBoundCheck) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, P::ds::key_table + 0x1E, {1});
    m.poke(P::dgroup, P::ds::key_chars_normal, {0x9C});  // past the table: the normal translation table
    struct Case {
        uint16_t scan, ax;
    };
    for (Case c : {Case{0x1E, 1}, Case{0x1F, 0}, Case{0x5A, 0x9C}}) {
        cpu_regs.AX = 0xFFFF;
        CallResult r = m.call(P::Rid::input_key_down, {c.scan});
        EXPECT_EQ(r.regs.AX, c.ax) << c.scan;
        EXPECT_EQ(r.regs.BX, c.scan);
    }
}

TYPED_TEST(InputKeyboard, PauseCheckKeepsEveryRegister) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& box = m.fake(P::Rid::mod_pause_box);
    box.action = [] {
        cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = cpu_regs.SI = cpu_regs.DI = 0;
        cpu_regs.BP = cpu_regs.ES = cpu_regs.DS = 0;
    };
    cpu_regs.AX = 1, cpu_regs.BX = 2, cpu_regs.CX = 3, cpu_regs.DX = 4, cpu_regs.SI = 5, cpu_regs.DI = 6;
    cpu_regs.BP = 7, cpu_regs.ES = 8;
    cpu_regs.CF = 1;
    CallResult r = m.call(P::Rid::input_check_pause);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(box.count(), 1u);
    EXPECT_EQ(box.calls[0].regs.DS, P::dgroup) << "the interrupted code's DS";
    const RegisterBlock& g = r.regs;
    EXPECT_EQ((std::vector<uint16_t>{g.AX, g.BX, g.CX, g.DX, g.SI, g.DI, g.BP, g.ES, g.DS}),
              (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, P::dgroup}));
    EXPECT_EQ(g.CF, 1) << "IRET takes the flags back";
}

}  // namespace
