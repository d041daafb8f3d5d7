// The hotkey table: binding keys to far routines, running them for a key
// word, refusing to nest, and the removal of a binding.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(InputHotkey, Vga, Ega, Cga, Tandy);

TYPED_TEST(InputHotkey, RunLooksUpTheRightMap) {
    using P = TypeParam;
    struct Case {
        uint16_t bind, run;
        bool runs;
        uint16_t ax;
        const char* why;
    };
    const Case cases[] = {
        {0x0010, 0x1910, true, 0x0000, "Ctrl+P bound as 0010h runs for 1910h"},
        {0x0010, 0x0010, true, 0x0000, "and for 0010h"},
        {0x1910, 0x0010, false, 0x0010, "binding 1910h binds no key"},
        {0x3200, 0x3200, true, 0x0000, "Alt+M in the scan-code map"},
        {0x3200, 0x3300, false, 0x3300, "an unbound extended key comes back unchanged"},
        {0x3200, 0x1E61, false, 0x0061, "an unbound character comes back as its code"},
        {0x0002, 0x0082, true, 0x0000, "0082h looks up character 02h"},
        {0x0060, 0x00E0, true, 0x0000, "E0h looks up character 60h"},
        {0x8400, 0x9000, true, 0x0000, "9000h uses the scan-code map's entry 84h"},
        {0x8500, 0x8500, false, 0x8500, "scan code 85h binds nothing"},
        {0x0080, 0x0080, false, 0x0000, "0080h binds nothing; run, it is character 00h"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& handler = m.fake(P::Rid::front_pause_box);
        CallResult add = m.call(P::Rid::input_add_hotkey, {c.bind, m.far_to(P::Rid::front_pause_box)});
        EXPECT_EQ(add.regs.AX, 1) << c.why << ": the handler's slot";
        EXPECT_EQ(m.ds_word(P::ds::hotkey_slots), m.far_to(P::Rid::front_pause_box).off) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::hotkey_slots + 2), m.far_to(P::Rid::front_pause_box).seg) << c.why;
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        CallResult r = m.call(P::Rid::input_run_hotkey, {c.run});
        EXPECT_EQ(handler.count(), c.runs ? 1u : 0u) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_busy), 0) << c.why;
        EXPECT_EQ(r.regs.SI, 0x5151) << c.why;
        EXPECT_EQ(r.regs.DI, 0xD1D1) << c.why;
        // A character's code is written over the argument word; an extended key's word stays.
        const uint16_t arg = m.word(r.regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2));
        EXPECT_EQ(arg, lo(c.run) != 0 ? uint16_t(c.run & 0x7F) : c.run) << c.why;
    }
}

TYPED_TEST(InputHotkey, BindingWritesOnlyTheKeysMapEntry) {
    using P = TypeParam;
    struct Case {
        uint16_t key;
        uint16_t entry;  // 0: none
    };
    constexpr uint16_t chars = P::ds::hotkey_chars, scans = P::ds::hotkey_scans;
    for (Case c : {Case{0x0010, chars + 0x10}, Case{0x007F, chars + 0x7F}, Case{0x3200, scans + 0x32},
                   Case{0x8400, scans + 0x84}, Case{0x0000, scans}, Case{0x1910, 0}, Case{0x0080, 0},
                   Case{0x8500, 0}, Case{0x8001, 0}, Case{0xFF7F, 0}}) {  // only 0001h-007Fh of the characters
        GameMachine<P> m;
        m.call(P::Rid::input_add_hotkey, {c.key, m.far_to(P::Rid::front_pause_box)});
        ByteRanges want{{RoutineMachine::lin(P::dgroup, P::ds::hotkey_slots), 4}};
        if (c.entry) want.insert(want.begin(), {RoutineMachine::lin(P::dgroup, c.entry), 1});
        EXPECT_EQ(m.writes(), want) << std::hex << c.key;
        if (c.entry) {
            EXPECT_EQ(m.byte(P::dgroup, c.entry), 1);
        }
    }
}

TYPED_TEST(InputHotkey, SlotsAreSharedAndNeverFreed) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& pause = m.fake(P::Rid::front_pause_box);
    Fake& quit = m.fake(P::Rid::front_quit_dialog);
    EXPECT_EQ(m.call(P::Rid::input_add_hotkey, {0x0010, m.far_to(P::Rid::front_pause_box)}).regs.AX, 1);
    EXPECT_EQ(m.call(P::Rid::input_add_hotkey, {0x0018, m.far_to(P::Rid::front_quit_dialog)}).regs.AX, 2);
    EXPECT_EQ(m.call(P::Rid::input_add_hotkey, {0x0011, m.far_to(P::Rid::front_quit_dialog)}).regs.AX, 2)
        << "one routine, two keys, one slot";
    // Rebinding a key: the new handler; the old one keeps its slot.
    EXPECT_EQ(m.call(P::Rid::input_add_hotkey, {0x0010, m.far_to(P::Rid::front_quit_dialog)}).regs.AX, 2);
    EXPECT_EQ(m.ds_word(P::ds::hotkey_slots + 2), m.far_to(P::Rid::front_pause_box).seg);
    m.call(P::Rid::input_run_hotkey, {uint16_t(0x0010)});
    EXPECT_EQ(pause.count(), 0u);
    EXPECT_EQ(quit.count(), 1u);

    // Removal clears the key's entry only.
    EXPECT_EQ(m.call(P::Rid::input_remove_hotkey, {uint16_t(0x0011)}).regs.AX, 0);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_chars + 0x11), 0);
    EXPECT_EQ(m.call(P::Rid::input_run_hotkey, {uint16_t(0x0011)}).regs.AX, 0x0011);
    EXPECT_EQ(m.ds_word(P::ds::hotkey_slots + 6), m.far_to(P::Rid::front_quit_dialog).seg) << "slot 2 stays filled";
    m.call(P::Rid::input_remove_hotkey, {uint16_t(0x3B00)});
    m.call(P::Rid::input_remove_hotkey, {uint16_t(0x1910)});
    EXPECT_EQ(m.call(P::Rid::input_run_hotkey, {uint16_t(0x0018)}).regs.AX, 0) << "other keys stay bound";
}

TYPED_TEST(InputHotkey, RemovalClearsOnlyACharacterOrExtendedKeysEntry) {
    using P = TypeParam;
    struct Case {
        uint16_t key;
        uint16_t entry;  // 0: nothing written
    };
    constexpr uint16_t chars = P::ds::hotkey_chars, scans = P::ds::hotkey_scans;
    // Where 8001h and FF7Fh would land from the character map.
    constexpr uint16_t wild_8001 = uint16_t(chars + 0x8001), wild_ff7f = uint16_t(chars + 0xFF7F);
    for (Case c : {Case{0x0011, chars + 0x11}, Case{0x007F, chars + 0x7F}, Case{0x3B00, scans + 0x3B},
                   Case{0x8400, scans + 0x84}, Case{0x8500, 0}, Case{0x1910, 0}, Case{0x0080, 0}, Case{0x8001, 0},
                   Case{0xFF7F, 0}}) {
        GameMachine<P> m;
        for (uint16_t at = chars; at <= scans + 0x84; at++) m.poke(P::dgroup, at, {5});  // both maps bound
        m.poke(P::dgroup, wild_8001, {7});
        m.poke(P::dgroup, wild_ff7f, {7});
        CallResult r = m.call(P::Rid::input_remove_hotkey, {c.key});
        EXPECT_EQ(r.regs.AX, 0) << std::hex << c.key;
        ByteRanges want;
        if (c.entry) want.push_back({RoutineMachine::lin(P::dgroup, c.entry), 1});
        EXPECT_EQ(m.writes(), want) << std::hex << c.key;
        EXPECT_EQ(m.byte(P::dgroup, wild_8001), 7) << std::hex << c.key;
        EXPECT_EQ(m.byte(P::dgroup, wild_ff7f), 7) << std::hex << c.key;
    }
}

// The binding code's way out, shared by both entries, is POP BP and RETF
// after the map's test and store, whichever map the key word names and
// whether or not it stores: the key's load and the low byte's test (3),
// the map's compare and jump (2), the store where it stores (1 through
// BX for a character, then the JMP past the scan code's way; 3 with MOV
// BL,BH and XOR BH,BH for a scan code).
TYPED_TEST(InputHotkey, TheBindingsWayOutIsChargedAfterTheMapsStep) {
    using P = TypeParam;
    using Charges = std::vector<uint64_t>;
    struct Case {
        uint16_t key;
        Charges tail;
    };
    for (const Case& c : {Case{0x0010, {3, 2, 1 + 1, 2}}, Case{0x0090, {3, 2, 2}}, Case{0x3200, {3, 2, 3, 2}},
                          Case{0x9000, {3, 2, 2}}}) {
        for (bool add : {true, false}) {
            GameMachine<P> m;
            EntryCharge charge;
            CallResult r = add ? m.call(P::Rid::input_add_hotkey, {c.key, m.far_to(P::Rid::front_pause_box)})
                               : m.call(P::Rid::input_remove_hotkey, {c.key});
            ASSERT_TRUE(r.returned);
            const Charges got = charge.charges();
            ASSERT_GE(got.size(), c.tail.size());
            EXPECT_EQ(Charges(got.end() - long(c.tail.size()), got.end()), c.tail)
                << std::hex << c.key << (add ? " add" : " remove");
            if (!add) {
                EXPECT_EQ(got.size(), c.tail.size() + 1) << "the entry's own block first";
            }
        }
    }
}

// Running a key charges its path: the frame, CLI and the busy test (5);
// a busy table's STI, POP BP and RETF; else the flag's store and STI, the
// key's load and test, a character's five or an extended code's five (six
// where it is taken as 84h), the handler number's test; a bound handler's
// pushes, index and CALL (5) and the pops and XOR AX,AX (3); the end's
// clear, POP BP and RETF. The handler is faked to charge nothing.
TYPED_TEST(InputHotkey, RunningAKeyChargesItsPath) {
    using P = TypeParam;
    struct Case {
        uint16_t key;
        bool busy;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {0x1E61, true, 8, "busy"},
        {0x1E61, false, 20, "a character with nothing bound"},
        {0x3300, false, 20, "an extended code with nothing bound"},
        {0x9000, false, 21, "an extended code taken as 84h"},
        {0x1910, false, 28, "a bound character"},
        {0x3200, false, 28, "a bound extended code"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::front_pause_box);
        for (uint16_t k : {uint16_t(0x0010), uint16_t(0x3200)})
            ASSERT_TRUE(m.call(P::Rid::input_add_hotkey, {k, m.far_to(P::Rid::front_pause_box)}).returned);
        m.poke(P::dgroup, uint16_t(P::ds::hotkey_chars + 0x61), {0});
        m.poke(P::dgroup, uint16_t(P::ds::hotkey_scans + 0x33), {0});
        m.poke(P::dgroup, uint16_t(P::ds::hotkey_scans + 0x84), {0});
        m.poke(P::dgroup, P::ds::hotkey_busy, {uint8_t(c.busy)});
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::input_run_hotkey, {c.key}).returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
    }
}

TYPED_TEST(InputHotkey, A65thRoutineBindsNothing) {
    using P = TypeParam;
    GameMachine<P> m;
    for (uint16_t n = 0; n < 64; n++) {
        m.set_ds_word(uint16_t(P::ds::hotkey_slots + 4 * n), uint16_t(0x100 + n));
        m.set_ds_word(uint16_t(P::ds::hotkey_slots + 2 + 4 * n), 0x1234);
    }
    CallResult r = m.call(P::Rid::input_add_hotkey, {0x0010, m.far_to(P::Rid::front_pause_box)});
    EXPECT_EQ(r.regs.AX, m.far_to(P::Rid::front_pause_box).off) << "AX holds the routine's offset";
    EXPECT_EQ(m.writes(), ByteRanges{});
    EXPECT_EQ(m.call(P::Rid::input_add_hotkey, {0x0010, Far{0x0105, 0x1234}}).regs.AX, 6) << "a routine it holds";
}

// The binding's search charges its frame and loads (6) and each slot's six,
// polling where its LOOP goes back, not past the 64th. A free slot's two
// stores run on into the block that a slot already holding the routine
// jumps to: the slot's number from the LOOP count (2) into AX. The removal's
// entry sets the number 0 (3) before the shared binding code, where a
// character's store is followed by the JMP past the extended code's way
// and an extended code's runs on to the end.
TYPED_TEST(InputHotkey, TheSearchChargesItsSlotsAndPollsOnlyGoingBack) {
    using P = TypeParam;
    enum Slots { Free, Full, Held };  // every slot: empty, another routine's; slot 3 the routine's
    struct Case {
        Slots slots;
        bool add;
        uint64_t cycles;
        size_t polls;
        uint16_t ax;  // 0xFFFF: the routine's offset
        const char* why;
        uint16_t key = 0x0010;
    };
    const Case cases[] = {
        {Full, true, 6 + 64 * 6 + 2, 63, 0xFFFF, "every slot another's: nothing bound"},
        {Free, true, 6 + 6 + 2 + 2 + 3 + 2 + 1 + 1 + 2, 0, 1, "the first slot free"},
        {Held, true, 6 + 3 * 6 + 2 + 3 + 2 + 1 + 1 + 2, 2, 3, "the routine already in slot 3"},
        {Held, true, 6 + 3 * 6 + 2 + 3 + 2 + 3 + 2, 2, 3, "an extended code, the routine in slot 3", 0x3200},
        {Free, false, 3 + 3 + 2 + 1 + 1 + 2, 0, 0, "the removal"},
        {Free, false, 3 + 3 + 2 + 3 + 2, 0, 0, "an extended code's removal", 0x3200},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const Far routine = m.far_to(P::Rid::front_pause_box);
        for (uint16_t n = 0; n < 64; n++) {
            const Far held = c.slots == Held && n == 2 ? routine : Far{uint16_t(0x100 + n), 0x1234};
            m.set_ds_word(uint16_t(P::ds::hotkey_slots + 4 * n), held.off);
            m.set_ds_word(uint16_t(P::ds::hotkey_slots + 2 + 4 * n), c.slots == Free ? 0 : held.seg);
        }
        PollTrail trail(m.traces);
        const uint64_t before = cpu_cycles;
        const CallResult r =
            c.add ? m.call(P::Rid::input_add_hotkey, {c.key, routine}) : m.call(P::Rid::input_remove_hotkey, {c.key});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
        EXPECT_EQ(trail.polls.size(), c.polls) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax == 0xFFFF ? routine.off : c.ax) << c.why;
    }
}

// The handler finds the two saved words above its return address: SI pushed
// first, or DI first in the programs that save them the other way round;
// each comes back into its own register whatever the handler leaves there.
TYPED_TEST(InputHotkey, HandlerRunsBetweenTheSavedSiAndDi) {
    using P = TypeParam;
    constexpr bool di_first = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    GameMachine<P> m;
    Fake& handler = m.fake(P::Rid::front_pause_box);
    handler.action = [] { cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222; };
    m.call(P::Rid::input_add_hotkey, {0x0010, m.far_to(P::Rid::front_pause_box)});
    cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
    CallResult r = m.call(P::Rid::input_run_hotkey, {uint16_t(0x0010)});
    ASSERT_EQ(handler.count(), 1u);
    EXPECT_EQ(handler.arg(0, 0), di_first ? 0x5151 : 0xD1D1) << "the word pushed last";
    EXPECT_EQ(handler.arg(0, 1), di_first ? 0xD1D1 : 0x5151) << "the word pushed first";
    EXPECT_EQ(r.regs.SI, 0x5151);
    EXPECT_EQ(r.regs.DI, 0xD1D1);
    EXPECT_EQ(r.regs.AX, 0);
}

TYPED_TEST(InputHotkey, RunRefusesToNestAndLeavesAX) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& handler = m.fake(P::Rid::front_pause_box);
    m.call(P::Rid::input_add_hotkey, {0x0010, m.far_to(P::Rid::front_pause_box)});
    // The handler polls a key itself: the busy flag hands it back untouched.
    handler.action = [] {
        EXPECT_EQ(cpu_read_byte(P::dgroup, P::ds::hotkey_busy), 1);
        EXPECT_EQ(cpu_regs.IF, 1) << "the handler runs with interrupts on";
        Routine::push(0x0010);
        Routine::push(GameMachine<P>::far_to(P::Rid::front_pause_box).seg);
        Routine::push(GameMachine<P>::far_to(P::Rid::front_pause_box).off);
        cpu_regs.AX = 0xBEEF;
        P::fn[size_t(P::Rid::input_run_hotkey)]();
        EXPECT_EQ(cpu_regs.AX, 0xBEEF);
        cpu_regs.SP = uint16_t(cpu_regs.SP + 2);
    };
    CallResult r = m.call(P::Rid::input_run_hotkey, {uint16_t(0x0010)});
    EXPECT_EQ(handler.count(), 1u) << "run once, not again from inside";
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_busy), 0);
}

}  // namespace
