// The fight workload: a whole fight of two computer boxers on generated
// data, after the whole-fight test's fixture. The data segment's tables and
// the animation blocks come from a small generator; the fight runs frame by
// frame through the real tick and both shares of the fight engine, with
// only the presentation (sounds, palette, messages, head objects, camera)
// stood in for. One step is one fight frame; a round is 400 of them.
#include <cstdint>

#include "bench/game_workload.h"
#include "game/vga/tests/geo_tables.h"

namespace game_bench {
namespace {

constexpr uint16_t PLAYER = 0xBA12, OPPONENT = 0xBB06;
constexpr uint16_t FRAMES_SEG = 0x7000, REST_SEG = 0x7800;
constexpr int FRAMES = 8, POINTS = 24;
constexpr uint16_t TICKS_PER_FRAME = 55;
constexpr int ROUND_FRAMES = 400;

uint16_t next_block = 0x8000;
int frames_run = 0;

// A fixed linear congruential sequence: the generator's only source.
struct Lcg {
    uint32_t s;
    uint16_t next(uint16_t n) {
        s = s * 1103515245u + 12345u;
        return uint16_t((s >> 16) % n);
    }
};

void entry(M& m, uint16_t at, int8_t count, int8_t kind, int8_t step) {
    m.set_ds_word(at, 0);  // block-relative: every animation's frames start the block
    m.set_ds_word(uint16_t(at + 2), 0);
    m.poke(Vga::dgroup, uint16_t(at + 4), {uint8_t(count), uint8_t(kind), uint8_t(step), 0x03});
}

// Tables of the data segment and the animation blocks of a small game.
void build(M& m) {
    Lcg g{27};
    geo_tables::write(m, Vga::dgroup);
    for (int f = 0; f < FRAMES; f++) {
        const uint16_t at = uint16_t(72 * f);
        m.poke(FRAMES_SEG, at, {uint8_t(int8_t(g.next(5) - 2)), 0, uint8_t(int8_t(g.next(7) - 2))});
        for (int p = 1; p < POINTS; p++)
            m.poke(FRAMES_SEG, uint16_t(at + 3 * p),
                   {uint8_t(int8_t(g.next(61) - 30)), uint8_t(int8_t(g.next(100))), uint8_t(int8_t(g.next(61) - 20))});
    }
    for (int p = 0; p < 23; p++)
        for (int c = 0; c < 3; c++) m.poke_word(REST_SEG, uint16_t(6 * p + 2 * c), uint16_t(int16_t(g.next(200) - 50)));
    m.set_ds_dword(0xA596, uint32_t(REST_SEG) << 16);

    // Animation directories: base animations move (kind 2), layers do not.
    for (uint16_t at = 0x556E; at < 0x5846; at += 8) {
        const bool layer = (at >= 0x559E && at < 0x55E6) || (at >= 0x5786 && at < 0x5806);
        entry(m, at, int8_t(4 + g.next(5)), int8_t(layer ? 6 : (at % 3 ? 0 : 5)), int8_t(20 + g.next(30)));
    }
    entry(m, 0x556E, 6, 0, 40);  // standing
    for (uint16_t at = 0x559E; at < 0x55E6; at += 8) m.poke(Vga::dgroup, uint16_t(at + 4), {12});  // punch arms

    // Move sequences: each step counts two end tests on a fight animation.
    for (uint16_t at = 0x5AB8; at < 0x5CE0; at += 8) {
        m.set_ds_word(at, uint16_t(0x5646 + 8 * g.next(40)));
        m.set_ds_word(uint16_t(at + 2), 0x0001);
        m.set_ds_word(uint16_t(at + 4), 0x5AAC);
        m.set_ds_word(uint16_t(at + 6), 2);
    }
    // Punches 1..9: fist 20, aimed at the body (22) or the head (11).
    for (int k = 0; k < 10; k++) {
        const uint16_t e = uint16_t(0x5D06 + 16 * k);
        m.set_ds_word(e, 20);
        m.set_ds_word(uint16_t(e + 2), k % 2 ? 22 : 11);
        m.set_ds_word(uint16_t(e + 4), uint16_t(200 + 50 * k));
        m.set_ds_word(uint16_t(e + 6), uint16_t(0x2800 + 0x300 * k));
        m.set_ds_word(uint16_t(e + 0x0A), uint16_t(k % 9));
    }
    for (int v = 0; v < 16; v++) {
        m.set_ds_word(uint16_t(0x5CE0 + 2 * v), uint16_t(1 + v % 9));
        m.set_ds_word(uint16_t(0x5EF4 + 2 * v), uint16_t(v <= 8 ? (v ? 9 - v : 0) : 0));
        m.poke(Vga::dgroup, uint16_t(0x6C08 + v), {uint8_t(v <= 8 ? v : 0)});
    }
    // Boxers: profiles, corners and presentation marks.
    for (int i = 0; i < 2; i++) {
        const uint16_t prof = uint16_t(0x5E0C + 102 * i);
        const uint16_t style[7] = {0x1800, 0x0600, 0x2000, 0x2000, 0x2000, 0x0400, 300};
        for (int w = 0; w < 7; w++) m.set_ds_word(uint16_t(prof + 2 * w), style[w]);
        m.set_ds_word(uint16_t(prof + 0x1C), 0x1000);
        m.set_ds_word(uint16_t(prof + 0x2E), 0x2000);
        m.set_ds_word(uint16_t(prof + 0x0E), i ? 0x3800 : 0x4000);
        m.set_ds_word(uint16_t(prof + 0x10), 0x4000);
        m.set_ds_word(uint16_t(prof + 0x14), 1000);
        m.set_ds_word(uint16_t(prof + 0x16), 0x4000);
        m.set_ds_word(uint16_t(prof + 0x18), 0x4000);
        m.set_ds_word(uint16_t(prof + 0x1A), 0x4000);
        m.set_ds_word(uint16_t(0x5AAC + 6 * i + 4), uint16_t(i ? 160 : -160));
        m.set_ds_word(uint16_t(0x5EE8 + 6 * i + 4), uint16_t(i ? 500 : -500));
        m.set_ds_word(uint16_t(0xD20A + 2 * i), 1);  // both computer-driven
    }
    m.set_ds_dword(0x5ED8, 180000);
    m.set_ds_word(0x5EDC, 10);
}

// The presentation around the fight, stood in for.
void load_resource() {  // every block holds the same frames
    cpu_regs.AX = 0;
    cpu_regs.DX = FRAMES_SEG;
    Routine::ret_far();
}
void alloc() {
    cpu_regs.AX = 0;
    cpu_regs.DX = next_block;
    next_block = uint16_t(next_block + 0x400);
    Routine::ret_far();
}
void present(M& m) {
    for (Vga::Rid id : {Vga::Rid::draw3d_select_palette_set, Vga::Rid::draw3d_set_detail_limit,
                        Vga::Rid::cam_render_view, Vga::Rid::show_post_message_line, Vga::Rid::game_play_sound,
                        Vga::Rid::game_load_and_play_effect, Vga::Rid::gfx_start_colour_fade,
                        Vga::Rid::scene_update_preview_objects, Vga::Rid::timer_add_callback})
        stub(m, id);
    m.install(Vga::Rid::fight_load_resource, load_resource);
    m.install(Vga::Rid::mem_alloc, alloc);
}

bool prepared_call(M& m, Vga::Rid id, std::initializer_list<FixtureArg> args = {}) {
    return m.call(id, args).returned;
}

bool prepare(M& m) {
    next_block = 0x8000;
    frames_run = 0;
    build(m);
    present(m);
    m.budget = 50'000'000;
    if (!prepared_call(m, Vga::Rid::ctl_register_block, {PLAYER, 488}) ||
        !prepared_call(m, Vga::Rid::ctl_register_block, {0xCF02, 48}) ||
        !prepared_call(m, Vga::Rid::ctl_alloc_snapshots, {200, 100, 10}) ||
        !prepared_call(m, Vga::Rid::fight_load_common_data) || !prepared_call(m, Vga::Rid::fight_load_player_model) ||
        !prepared_call(m, Vga::Rid::fight_init))
        return false;
    for (uint16_t r : {PLAYER, OPPONENT}) {  // as the boxer screens leave them
        m.set_ds_word(uint16_t(r + 0x0E), 0x4000);
        m.set_ds_word(uint16_t(r + 0x10), 0x4000);
        m.set_ds_word(uint16_t(r + 0x12), 1000);
    }
    return prepared_call(m, Vga::Rid::fight_start_round);
}

bool step(M& m) {
    m.set_ds_word(0xCEF6, TICKS_PER_FRAME);  // the ticks the timer gathered
    call(Vga::Rid::fight_tick);
    return ++frames_run < ROUND_FRAMES;
}

}  // namespace

const Workload& fight_workload() {
    static const Workload w{"fight", "400 fight frames of two computer boxers, presentation stood in for", prepare, step};
    return w;
}

}  // namespace game_bench
