// The main menu driven end to end: a widget screen of run-length pictures
// drawn by the real toolkit onto a 320 x 200 surface, the keys typed into
// the machine's key ring and taken by the game's own keyboard handler, the
// focus moved by the key set's directions and the focused item chosen.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/keyboard_fixture.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

// The pixels are read through the MCGA/VGA renderer's test surface.
JABWELL_PROGRAMS(FrontMenuRun, Vga);

using namespace gfx_test;
constexpr Surface VIEW{0x7000, 0, 320, 320, 200, 0x5500};
constexpr uint16_t PIC_SEG = 0x6000;
constexpr uint16_t TABLE = 0x2000, DATA = 0x2200;  // the menu's records: the test's own place
constexpr int BUTTONS = 6;

// Runs of 3 or more equal bytes as repeat runs, the rest as literal runs.
std::vector<uint8_t> encode(const std::vector<uint8_t>& px) {
    std::vector<uint8_t> out;
    size_t i = 0, n = px.size();
    auto run_at = [&](size_t k) {
        size_t r = 1;
        while (k + r < n && px[k + r] == px[k] && r < 127) r++;
        return r;
    };
    while (i < n) {
        if (size_t r = run_at(i); r >= 3 && px[i] != 0xFF) {
            out.push_back(uint8_t(r));
            out.push_back(px[i]);
            i += r;
            continue;
        }
        size_t start = i;
        while (i < n && i - start < 128 && (run_at(i) < 3 || px[i] == 0xFF)) i++;
        out.push_back(uint8_t(256 - (i - start)));
        out.insert(out.end(), px.begin() + long(start), px.begin() + long(i));
    }
    out.push_back(0);
    return out;
}

struct Pic {
    int w, h;
    std::vector<uint8_t> px;
};

// A picture with bands and a salt, so that a misplaced one shows.
Pic make_picture(int w, int h, int salt) {
    Pic p{w, h, std::vector<uint8_t>(size_t(w * h))};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.px[size_t(y * w + x)] =
                uint8_t((x / 6 + y / 4) % 3 == 0 ? 0x20 + salt : (x * 7 + y * 3 + salt * 11) % 200 + 1);
    return p;
}

// Writes the picture with its header at PIC_SEG:off.
Far put_picture(RoutineMachine& m, uint16_t off, const Pic& p) {
    const uint16_t header[8] = {uint16_t(p.w), uint16_t(p.h), 0, 0, 0, 0, 0, 0};
    for (uint16_t i = 0; i < 8; i++) m.poke_word(PIC_SEG, uint16_t(off + 2 * i), header[i]);
    std::vector<uint8_t> data = encode(p.px);
    for (size_t i = 0; i < data.size(); i++) m.poke(PIC_SEG, uint16_t(off + 16 + i), {data[i]});
    return Far{off, PIC_SEG};
}

// The surface as current and as the screen's context.
template <class P>
void select_view(GameMachine<P>& m) {
    const uint16_t cs = P::cs::screen_context.seg;
    for (uint16_t y = 0; y < VIEW.height; y++)
        m.poke_word(cs, uint16_t(VIEW.row_table + 2 * y), uint16_t(VIEW.base + y * VIEW.stride));
    const uint16_t words[15] = {0, VIEW.seg, 0, 0, 0, VIEW.row_table, 0, 320, 0, 200, VIEW.stride, 0, VIEW.width,
                                0, 320};
    for (uint16_t i = 0; i < 15; i++) {
        m.poke_word(cs, uint16_t(P::cs::ctx_current + 2 * i), words[i]);
        m.poke_word(cs, uint16_t(P::cs::ctx_default + 2 * i), words[i]);
    }
}

// Key bytes fed to the ring between toolkit passes: each group waits until
// the handler has taken the one before and two more passes have run.
struct Typist {
    std::deque<std::vector<uint8_t>> groups;
    int settle = 0;
    void (*next_hook)(uint32_t) = nullptr;
};
Typist* typist = nullptr;

template <class P>
void on_routine(uint32_t id) {
    if (typist->next_hook) typist->next_hook(id);
    if (id != Here<P>::id_of(P::Rid::ui_event_loop)) return;  // each pass of the event loop
    if (cpu_key_ring_read != cpu_key_ring_write) return;
    if (typist->settle > 0) {
        typist->settle--;
        return;
    }
    if (typist->groups.empty()) return;
    for (uint8_t b : typist->groups.front()) cpu_key_queue_push(b);
    typist->groups.pop_front();
    typist->settle = 2;
}

TYPED_TEST(FrontMenuRun, KeysMoveTheFocusAndChooseAnItem) {
    using P = TypeParam;
    const uint16_t DG = P::dgroup, MENU = P::ds::main_menu_screen;
    GameMachine<P> m;
    m.budget = 2'000'000'000;
    // The poll hook: the game's default one, with an empty BIOS buffer.
    keyboard_fixture::install_keyboard_and_poll(m);
    // The key set: up (8) and down (2) in the first player's list.
    m.poke(DG, P::ds::control_keys_first, {0, 0, 0, 0x48, 0, 0, 0, 0x50, 0, 0});
    // Focus steps by direction: 1 up, 2 down.
    m.poke(DG, P::ds::ui_focus_step_y + 1, {0xFF}), m.poke(DG, P::ds::ui_focus_step_y + 2, {1});
    m.set_ds_word(P::ds::pixel_scale_x, 1);                          // pixel scale
    m.set_ds_word(P::ds::ui_focus_colour, 0x0F);                       // focus colour
    m.set_ds_word(P::ds::ui_blink, 0);                          // no focus frame yet

    // The menu screen: the frame's picture, then six buttons in a column.
    const Pic back = make_picture(200, 170, 0);
    m.poke_word(DG, MENU, TABLE), m.poke_word(DG, MENU + 2, BUTTONS + 1), m.poke_word(DG, MENU + 4, 1);
    for (uint16_t i = 6; i < 12; i += 2) m.poke_word(DG, uint16_t(MENU + i), 0);
    m.poke_word(DG, MENU + 10, 0xFFFF);  // a pass every tick stamp, however still the clock
    auto put_record = [&](uint16_t n, uint8_t kind, int x, int y, int w, int h, Far pic) {
        uint16_t rec = uint16_t(TABLE + 14 * n), data = uint16_t(DATA + 16 * n);
        m.poke(DG, rec, {kind, 0});
        const uint16_t words[5] = {data, uint16_t(x), uint16_t(y), uint16_t(x + w), uint16_t(y + h)};
        for (uint16_t i = 0; i < 5; i++) m.poke_word(DG, uint16_t(rec + 2 + 2 * i), words[i]);
        m.poke(DG, uint16_t(rec + 12), {0, 0});
        for (uint16_t i = 0; i < 16; i += 2) m.poke_word(DG, uint16_t(data + i), 0);
        m.poke_word(DG, uint16_t(data + 4), pic.off), m.poke_word(DG, uint16_t(data + 6), pic.seg);
    };
    put_record(0, 1, 60, 15, back.w, back.h, put_picture(m, 0x0000, back));
    std::vector<Pic> buttons;
    for (int i = 0; i < BUTTONS; i++) {
        buttons.push_back(make_picture(90, 16, i + 1));
        put_record(uint16_t(i + 1), 2, 115, 30 + 24 * i, 90, 16,
                   put_picture(m, uint16_t(0x9000 + 0x0800 * i), buttons.back()));
    }

    // Around the toolkit: the menu's neighbours recorded, the drawing on the view.
    for (typename P::Rid id : {P::Rid::front_load_options_file, P::Rid::career_load_pose_file,
                        P::Rid::ctl_set_computer, P::Rid::game_load_song, P::Rid::front_load_picture,
                        P::Rid::surf_select_back_buffer, P::Rid::game_draw_picture_frames,
                        P::Rid::surf_free_back_buffer, P::Rid::game_play_sound, P::Rid::front_quit_dialog,
                        P::Rid::front_options_screen, P::Rid::career_screen_sequence,
                        P::Rid::front_load_boxer_file})
        m.fake(id);
    Picture revealed{};
    m.fake(P::Rid::show_reveal_screen).action = [&] { revealed = snapshot(m, VIEW); };
    Fake& chosen = m.fake(P::Rid::career_manage_screen);
    chosen.action = [&m] { m.set_ds_word(P::ds::session_state, 1); };
    select_view(m);
    for (uint32_t i = 0; i < 320 * 200; i++) m.poke(VIEW.seg, uint16_t(i), {0});

    // Down, Down, then Tab: the third item.
    Typist t;
    t.groups = {{0x50}, {0xD0}, {0x50}, {0xD0}, {0x0F}, {0x8F}};
    t.next_hook = cpu_trace_hook;
    typist = &t;
    cpu_trace_hook = on_routine<P>;
    cpu_regs.IF = 1;
    CallResult r = m.call(P::Rid::front_main_menu);
    cpu_trace_hook = t.next_hook;
    typist = nullptr;
    ASSERT_TRUE(r.returned);

    EXPECT_EQ(chosen.count(), 1u);
    EXPECT_EQ(m.ds_word(P::ds::ui_last_focus), 3) << "the focus moved twice";
    EXPECT_EQ(m.ds_word(MENU + 4), 3);

    // The screen as revealed: the frame's picture and the buttons at their records.
    Picture want = snapshot(m, VIEW);
    std::fill(want.bytes.begin(), want.bytes.begin() + 320 * 200, uint8_t(0));
    auto place = [&want](const Pic& p, int x0, int y0) {
        for (int y = 0; y < p.h; y++)
            for (int x = 0; x < p.w; x++) want.at(x0 + x, y0 + y) = p.px[size_t(y * p.w + x)];
    };
    place(back, 60, 15);
    for (int i = 0; i < BUTTONS; i++) place(buttons[size_t(i)], 115, 30 + 24 * i);
    save_png(revealed, "front_menu_run_revealed");
    save_png(want, "front_menu_run_reference");
    EXPECT_EQ(first_difference(revealed, want), -1);
}

}  // namespace
