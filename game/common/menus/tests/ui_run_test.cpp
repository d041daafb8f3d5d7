// The toolkit end to end on every program: key bytes typed into the
// machine's key ring and taken by the game's own keyboard handler move the
// focus and choose a widget, and a click through the machine's int 33h does
// the same. The drawing routines are recorded, not run: the pixels are each
// card's own tests'.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/keyboard_fixture.h"
#include "game/common/tests/written.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiRun, Vga, Ega, Cga, Tandy);

constexpr uint16_t SCREEN = 0x2F00, TABLE = 0x2000, DATA = 0x2200;  // the test's own places
constexpr uint16_t PIC_SEG = 0x6000;
constexpr uint16_t KEY_DOWN = 0x50, KEY_UP = 0x48, KEY_TAB = 0x0F, RELEASE = 0x80;

// A screen of a frame and four buttons in a column (x 60 to 140, y 40 + 30k),
// focus on 1; the keyboard handler installed with the default poll hook; the
// drawing recorded. The main module's interface utilities, where a program
// has not written them yet, answer as their description gives them: no fire held,
// and the direction of the arrow keys held.
template <class P>
struct Session {
    GameMachine<P> m;
    CallLog draws;
    Fake& sound = m.fake(P::Rid::game_play_sound);
    explicit Session(bool mouse) {
        const uint16_t DG = P::dgroup;
        m.budget = 2'000'000'000;
        keyboard_fixture::install_keyboard_and_poll(m);
        m.poke(DG, P::ds::control_keys_first, {0, 0, 0, KEY_UP, 0, 0, 0, KEY_DOWN, 0, 0});
        for (uint16_t d = 0; d < 11; d++) {
            m.poke(DG, uint16_t(P::ds::ui_focus_step_x + d), {0});
            m.poke(DG, uint16_t(P::ds::ui_focus_step_y + d), {0});
        }
        m.poke(DG, P::ds::ui_focus_step_y + 1, {0xFF}), m.poke(DG, P::ds::ui_focus_step_y + 2, {1});
        m.set_ds_word(P::ds::ui_focus_first_repeat, 0), m.set_ds_word(P::ds::ui_focus_held, 0);
        m.set_ds_word(P::ds::ui_blink, 0), m.set_ds_word(P::ds::ui_text_entry, 0);
        m.set_ds_word(P::ds::mouse_in_use, 0), m.set_ds_word(P::ds::mouse_mode, 0);
        m.set_ds_word(P::ds::mouse_present, 0);
        if (P::fn[size_t(P::Rid::ui_fire_pressed)] == nullptr) m.fake(P::Rid::ui_fire_pressed).action = [] { cpu_regs.AX = 0; };
        if (P::fn[size_t(P::Rid::ui_read_joystick_axis)] == nullptr) {
            m.fake(P::Rid::ui_read_joystick_axis).action = [this] {
                auto held = [this](uint8_t code) { return m.byte(P::dgroup, uint16_t(P::ds::key_table + code)) != 0; };
                cpu_regs.AX = held(KEY_DOWN) ? 2 : held(KEY_UP) ? 1 : 0;
            };
        }
        for (typename P::Rid id : {P::Rid::front_clip_full_screen, P::Rid::gfx_draw_rle_bitmap_at,
                                   P::Rid::mod_draw_frame, P::Rid::poly_fill_pattern_args, P::Rid::gfx_draw_bitmap,
                                   P::Rid::gfx_draw_bitmap_variant_a, P::Rid::gfx_and_bitmap_clipped_at,
                                   P::Rid::gfx_or_bitmap_clipped_at})
            watch(m, draws, id, "");

        // The screen: record 0 the frame (0, 0) to (320, 200), then the buttons.
        m.set_ds_word(SCREEN, TABLE), m.set_ds_word(SCREEN + 2, 5), m.set_ds_word(SCREEN + 4, 1);
        m.set_ds_word(SCREEN + 6, 0), m.set_ds_word(SCREEN + 8, 0);
        m.set_ds_word(SCREEN + 10, 0xFFFF);  // a full pass at every call, however still the clock
        for (uint16_t n = 0; n < 5; n++) {
            const uint16_t rec = uint16_t(TABLE + 14 * n), data = uint16_t(DATA + 16 * n);
            const int geo[4] = {n ? 60 : 0, n ? 10 + 30 * n : 0, n ? 140 : 320, n ? 26 + 30 * n : 200};
            m.poke(DG, rec, {uint8_t(n ? 2 : 1), 0});
            m.set_ds_word(uint16_t(rec + 2), data);
            for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(rec + 4 + 2 * i), uint16_t(geo[i]));
            m.poke(DG, uint16_t(rec + 12), {0, 0});
            for (uint16_t i = 0; i < 16; i += 2) m.set_ds_word(uint16_t(data + i), 0);
            m.set_ds_word(uint16_t(data + 4), uint16_t(0x100 * n)), m.set_ds_word(uint16_t(data + 6), PIC_SEG);
        }
        if (mouse) {
            bios_mouse = {};
            m.on_int(0x15, [] { bios_serve_interrupt(0x15); });
            m.on_int(0x33, [] { bios_serve_interrupt(0x33); });
            m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.AX = 0x0040, cpu_regs.DX = 0x7000; };
            m.set_ds_word(P::ds::mouse_image, 0x0800), m.set_ds_word(P::ds::mouse_image + 2, PIC_SEG);
            m.set_ds_word(P::ds::pixel_scale_x, 2);
            m.set_ds_word(P::ds::mouse_hide_count, 1);
            EXPECT_TRUE(m.call(P::Rid::mouse_init).returned);
        }
        EXPECT_TRUE(m.call(P::Rid::ui_begin_screen, {SCREEN, int16_t(1)}).returned);
        cpu_regs.IF = 1;
    }
    // Passes of the event loop until a choice is taken: each key group goes
    // in once the handler has taken the one before and two passes have run
    // on it; the tick stamp advances a tick a pass.
    uint16_t run(std::vector<std::vector<uint8_t>> groups, int passes = 400) {
        int settle = 0;
        for (int i = 0; i < passes; i++) {
            if (cpu_key_ring_read == cpu_key_ring_write) {
                if (settle > 0) {
                    settle--;
                } else if (!groups.empty()) {
                    for (uint8_t b : groups.front()) cpu_key_queue_push(b);
                    groups.erase(groups.begin());
                    settle = 2;
                }
            }
            m.set_ds_word(P::ds::tick_stamp, uint16_t(m.ds_word(P::ds::tick_stamp) + 1));
            EXPECT_TRUE(m.call(P::Rid::ui_event_loop).returned);
            CallResult r = m.call(P::Rid::ui_take_choice);
            EXPECT_TRUE(r.returned);
            if (r.regs.AX != 0) return r.regs.AX;
        }
        return 0;
    }
};

TYPED_TEST(UiRun, DownDownTabThroughTheKeyboardHandlerChoosesTheThirdItem) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts);
    Session<P> s(false);
    const uint8_t down = KEY_DOWN, up = uint8_t(KEY_DOWN | RELEASE), tab = KEY_TAB, tab_up = uint8_t(KEY_TAB | RELEASE);
    EXPECT_EQ(s.run({{down}, {up}, {down}, {up}, {tab}, {tab_up}}), 3);
    EXPECT_EQ(s.m.ds_word(P::ds::ui_last_focus), 3u);
    EXPECT_EQ(s.m.ds_word(SCREEN + 4), 3u);
    EXPECT_EQ(s.sound.count(), 2u);  // a sound for each move of the focus
}

TYPED_TEST(UiRun, AClickThroughInt33hChoosesTheItemUnderThePointer) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts);
    Session<P> s(true);
    EXPECT_EQ(s.m.ds_word(P::ds::mouse_in_use), 0xFFFFu);
    // The frame bounds the pointer: the driver's range in its own, doubled x.
    EXPECT_EQ((std::vector<int>{bios_mouse.x_min, bios_mouse.x_max, bios_mouse.y_min, bios_mouse.y_max}),
              (std::vector<int>{2, 638, 1, 199}));
    bios_mouse.x = 2 * 100, bios_mouse.y = 108, bios_mouse.buttons = 1;
    EXPECT_EQ(s.run({}), 3);
    EXPECT_EQ(s.m.ds_word(SCREEN + 4), 3u);
    EXPECT_EQ(s.m.ds_word(P::ds::mouse_drawn_x), 100u);
}

}  // namespace JABWELL_TEST_ID
