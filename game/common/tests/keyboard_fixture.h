// The game's keyboard handler installed in a test machine of any program,
// as the start-up leaves it: keys typed into the machine's key ring reach
// the game through its translation tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "machine/cpu.h"

namespace keyboard_fixture {

// Translation tables with a recognisable byte for every scan code s:
// normal s, Shift s+20h, Caps Lock 80h+s, Ctrl A0h+(s&1Fh), Alt E0h+(s&1Fh).
template <class P>
void write_key_tables(GameMachine<P>& m) {
    using ds = typename P::ds;
    for (uint8_t s = 0; s < 0x5B; s++) {
        m.poke(P::dgroup, uint16_t(ds::key_chars_normal + s), {s});
        m.poke(P::dgroup, uint16_t(ds::key_chars_shift + s), {uint8_t(s + 0x20)});
        m.poke(P::dgroup, uint16_t(ds::key_chars_caps + s), {uint8_t(0x80 + s)});
        m.poke(P::dgroup, uint16_t(ds::key_chars_ctrl + s), {uint8_t(0xA0 + (s & 0x1F))});
        m.poke(P::dgroup, uint16_t(ds::key_chars_alt + s), {uint8_t(0xE0 + (s & 0x1F))});
    }
}

// The handler installed on the machine's ports (port 60h latch, 61h, the
// interrupt controller) with its tables and a queue of `entries`; the exit
// handler's registration faked.
template <class P>
void install_keyboard(GameMachine<P>& m, int16_t entries = 64) {
    m.use_machine_ports();
    m.fake(P::Rid::sys_add_exit_handler);
    write_key_tables(m);
    EXPECT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
    EXPECT_TRUE(m.call(P::Rid::input_set_key_queue_size, {entries}).returned);
}

// The same with the game's default poll hook and an empty BIOS buffer.
template <class P>
void install_keyboard_and_poll(GameMachine<P>& m) {
    install_keyboard(m);
    const Far hook = m.far_to(P::Rid::input_poll_default);
    m.set_ds_word(P::ds::poll_hook, hook.off), m.set_ds_word(uint16_t(P::ds::poll_hook + 2), hook.seg);
    m.on_int(0x16, [] { cpu_regs.ZF = 1; });
}

}  // namespace keyboard_fixture
