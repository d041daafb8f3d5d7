// The hotkey table: binding keys to far routines, running them for a key
// word, refusing to nest, and the removal of a binding.
#include <gtest/gtest.h>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;

// Each case binds one key word on a fresh machine and runs another. A nonzero low byte means a
// character, looked up by its low seven bits with the high byte ignored; a zero low byte means an
// extended key, looked up by the scan code in the high byte. Binding is stricter: 1910h runs the
// key bound as 0010h but cannot bind it.
TEST(InputHotkey, RunLooksUpTheRightMap) {
    struct Case {
        uint16_t bind, run;
        bool runs;
        // AX after the run: 0 when a handler ran, otherwise the key handed back. The last case
        // also gives 0 without a handler, so the call count has to tell the two apart.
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
        M m;
        Fake& handler = m.fake(Vga::Rid::front_pause_box);
        // The routine takes slot 1 even when the key word binds nothing, which is why the slot
        // checks below hold in all cases.
        CallResult add = m.call(Vga::Rid::input_add_hotkey, {c.bind, m.far_to(Vga::Rid::front_pause_box)});
        EXPECT_EQ(add.regs.AX, 1) << c.why << ": the handler's slot";
        EXPECT_EQ(m.ds_word(0x6A78), 0x2A96) << c.why;
        EXPECT_EQ(m.ds_word(0x6A7A), 0x095E) << c.why;
        // Marks in SI and DI show that the run preserves both, whether or not it calls the
        // handler.
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        CallResult r = m.call(Vga::Rid::input_run_hotkey, {c.run});
        EXPECT_EQ(handler.count(), c.runs ? 1u : 0u) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(m.byte(0x3173, 0x6A76), 0) << c.why;
        EXPECT_EQ(r.regs.SI, 0x5151) << c.why;
        EXPECT_EQ(r.regs.DI, 0xD1D1) << c.why;
    }
}

TEST(InputHotkey, BindingWritesOnlyTheKeysMapEntry) {
    struct Case {
        uint16_t key;
        uint16_t entry;  // 0: none
    };
    // An entry's address is its map's base plus the code: 6970h + 10h = 6980h for a character,
    // 69F0h + 32h = 6A22h for an extended key. The word 0000h counts as extended with scan code 0,
    // so it gets 69F0h and not the first character entry.
    for (Case c : {Case{0x0010, 0x6980}, Case{0x007F, 0x69EF}, Case{0x3200, 0x6A22}, Case{0x8400, 0x6A74},
                   Case{0x0000, 0x69F0}, Case{0x1910, 0}, Case{0x0080, 0}, Case{0x8500, 0}}) {
        M m;
        m.call(Vga::Rid::input_add_hotkey, {c.key, m.far_to(Vga::Rid::front_pause_box)});
        ByteRanges want{{RoutineMachine::lin(0x3173, 0x6A78), 4}};
        // The map entry lies below the slot table and the comparison depends on order, so its
        // range goes in front.
        if (c.entry) want.insert(want.begin(), {RoutineMachine::lin(0x3173, c.entry), 1});
        EXPECT_EQ(m.writes(), want) << std::hex << c.key;
        if (c.entry) {
            EXPECT_EQ(m.byte(0x3173, c.entry), 1);
        }
    }
}

TEST(InputHotkey, SlotsAreSharedAndNeverFreed) {
    M m;
    Fake& pause = m.fake(Vga::Rid::front_pause_box);
    Fake& quit = m.fake(Vga::Rid::front_quit_dialog);
    EXPECT_EQ(m.call(Vga::Rid::input_add_hotkey, {0x0010, m.far_to(Vga::Rid::front_pause_box)}).regs.AX, 1);
    EXPECT_EQ(m.call(Vga::Rid::input_add_hotkey, {0x0018, m.far_to(Vga::Rid::front_quit_dialog)}).regs.AX, 2);
    EXPECT_EQ(m.call(Vga::Rid::input_add_hotkey, {0x0011, m.far_to(Vga::Rid::front_quit_dialog)}).regs.AX, 2)
        << "one routine, two keys, one slot";
    // Rebinding a key: the new handler; the old one keeps its slot.
    EXPECT_EQ(m.call(Vga::Rid::input_add_hotkey, {0x0010, m.far_to(Vga::Rid::front_quit_dialog)}).regs.AX, 2);
    // Slot 1 still holds the pause routine's segment although no key refers to it now.
    EXPECT_EQ(m.ds_word(0x6A7A), 0x095E);
    m.call(Vga::Rid::input_run_hotkey, {uint16_t(0x0010)});
    EXPECT_EQ(pause.count(), 0u);
    EXPECT_EQ(quit.count(), 1u);

    // Removal clears the key's entry only.
    EXPECT_EQ(m.call(Vga::Rid::input_remove_hotkey, {uint16_t(0x0011)}).regs.AX, 0);
    EXPECT_EQ(m.byte(0x3173, 0x6981), 0);
    EXPECT_EQ(m.call(Vga::Rid::input_run_hotkey, {uint16_t(0x0011)}).regs.AX, 0x0011);
    EXPECT_EQ(m.ds_word(0x6A7E), 0x095E) << "slot 2 stays filled";
    m.call(Vga::Rid::input_remove_hotkey, {uint16_t(0x3B00)});
    m.call(Vga::Rid::input_remove_hotkey, {uint16_t(0x1910)});
    EXPECT_EQ(m.call(Vga::Rid::input_run_hotkey, {uint16_t(0x0018)}).regs.AX, 0) << "other keys stay bound";
}

// A word names a key only if its high byte is 0 with a code up to 7Fh, or its low byte is 0 with a
// scan code up to 84h. 8001h has a valid low byte, but its high byte rules it out.
TEST(InputHotkey, RemovalClearsOnlyACharacterOrExtendedKeysEntry) {
    struct Case {
        uint16_t key;
        uint16_t entry;  // 0: nothing written
    };
    for (Case c : {Case{0x0011, 0x6981}, Case{0x007F, 0x69EF}, Case{0x3B00, 0x6A2B}, Case{0x8400, 0x6A74},
                   Case{0x8500, 0}, Case{0x1910, 0}, Case{0x0080, 0}, Case{0x8001, 0}, Case{0xFF7F, 0}}) {
        M m;
        for (uint16_t at = 0x6970; at <= 0x6A74; at++) m.poke(0x3173, at, {5});  // both maps bound
        // Where 8001h and FF7Fh would land from the character map.
        m.poke(0x3173, 0xE971, {7});
        m.poke(0x3173, 0x68EF, {7});
        CallResult r = m.call(Vga::Rid::input_remove_hotkey, {c.key});
        EXPECT_EQ(r.regs.AX, 0) << std::hex << c.key;
        ByteRanges want;
        if (c.entry) want.push_back({RoutineMachine::lin(0x3173, c.entry), 1});
        EXPECT_EQ(m.writes(), want) << std::hex << c.key;
        EXPECT_EQ(m.byte(0x3173, 0xE971), 7) << std::hex << c.key;
        EXPECT_EQ(m.byte(0x3173, 0x68EF), 7) << std::hex << c.key;
    }
}

TEST(InputHotkey, A65thRoutineBindsNothing) {
    M m;
    // Fills all 64 slots with distinct routines, 1234:0100 to 1234:013F, so a new one finds
    // neither a match nor room.
    for (uint16_t n = 0; n < 64; n++) {
        m.set_ds_word(uint16_t(0x6A78 + 4 * n), uint16_t(0x100 + n));
        m.set_ds_word(uint16_t(0x6A7A + 4 * n), 0x1234);
    }
    CallResult r = m.call(Vga::Rid::input_add_hotkey, {0x0010, Far{0x2A96, 0x095E}});
    EXPECT_EQ(r.regs.AX, 0x2A96) << "AX holds the routine's offset";
    EXPECT_EQ(m.writes(), ByteRanges{});
    // 0105h was stored at n = 5 and slot numbers start at 1, so the full table still answers 6.
    EXPECT_EQ(m.call(Vga::Rid::input_add_hotkey, {0x0010, Far{0x0105, 0x1234}}).regs.AX, 6) << "a routine it holds";
}

TEST(InputHotkey, RunRefusesToNestAndLeavesAX) {
    M m;
    Fake& handler = m.fake(Vga::Rid::front_pause_box);
    m.call(Vga::Rid::input_add_hotkey, {0x0010, m.far_to(Vga::Rid::front_pause_box)});
    // The handler polls a key itself: the busy flag hands it back untouched.
    handler.action = [] {
        EXPECT_EQ(cpu_read_byte(0x3173, 0x6A76), 1);
        EXPECT_EQ(cpu_regs.IF, 1) << "the handler runs with interrupts on";
        // Builds the stack of a far call by hand: the key word, then a return segment and offset.
        // The routine takes off the return address, so the key word is dropped here afterwards by
        // adding 2 to SP.
        Routine::push(0x0010);
        Routine::push(0x095E);
        Routine::push(0x2A96);
        cpu_regs.AX = 0xBEEF;
        Vga::fn[size_t(Vga::Rid::input_run_hotkey)]();
        EXPECT_EQ(cpu_regs.AX, 0xBEEF);
        cpu_regs.SP = uint16_t(cpu_regs.SP + 2);
    };
    CallResult r = m.call(Vga::Rid::input_run_hotkey, {uint16_t(0x0010)});
    EXPECT_EQ(handler.count(), 1u) << "run once, not again from inside";
    // The outer run sets AX to 0 itself; the handler left BEEFh there.
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(m.byte(0x3173, 0x6A76), 0);
}

}  // namespace
