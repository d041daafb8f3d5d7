// The game's keyboard handler installed in a Tandy test machine with its
// translation tables and the default poll hook, as the start-up leaves
// them: keys typed into the machine's key ring reach the game.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/tandy/program.h"
#include "machine/cpu.h"

namespace tandy_keyboard_test {

inline void install_keyboard(GameMachine<Tandy>& m) {
    using ds = Tandy::ds;
    using Rid = Tandy::Rid;
    m.use_machine_ports();
    m.fake(Rid::sys_add_exit_handler);
    for (uint8_t s = 0; s < 0x5B; s++) {
        m.poke(Tandy::dgroup, uint16_t(ds::key_chars_normal + s), {s});
        m.poke(Tandy::dgroup, uint16_t(ds::key_chars_shift + s), {uint8_t(s + 0x20)});
        m.poke(Tandy::dgroup, uint16_t(ds::key_chars_caps + s), {uint8_t(0x80 + s)});
        m.poke(Tandy::dgroup, uint16_t(ds::key_chars_ctrl + s), {uint8_t(0xA0 + (s & 0x1F))});
        m.poke(Tandy::dgroup, uint16_t(ds::key_chars_alt + s), {uint8_t(0xE0 + (s & 0x1F))});
    }
    EXPECT_TRUE(m.call(Rid::input_install_keyboard).returned);
    EXPECT_TRUE(m.call(Rid::input_set_key_queue_size, {64}).returned);
    const Far hook = m.far_to(Rid::input_poll_default);
    m.set_ds_word(ds::poll_hook, hook.off), m.set_ds_word(ds::poll_hook + 2, hook.seg);
    m.on_int(0x16, [] { cpu_regs.ZF = 1; });
}

}  // namespace tandy_keyboard_test
