// The fight workload: a whole fight of two computer boxers on the
// whole-fight test's generated data. The data segment's tables and
// the animation blocks come from a small generator; the fight runs frame by
// frame through the real tick and both shares of the fight engine, with
// only the presentation (sounds, palette, messages, head objects, camera)
// stood in for. One step is one fight frame; a round is 400 of them.
#include <cstdint>

#include "bench/game_workload.h"
#include "game/common/fight/tests/fight_whole_data.h"

namespace game_bench {
namespace {

using namespace fight_whole_data;
constexpr int ROUND_FRAMES = 400;

uint16_t next_block = 0x8000;
int frames_run = 0;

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
    if (!prepared_call(m, Vga::Rid::ctl_register_block, {Vga::ds::player_boxer, 488}) ||
        !prepared_call(m, Vga::Rid::ctl_register_block, {Vga::ds::fight_clock, 48}) ||
        !prepared_call(m, Vga::Rid::ctl_alloc_snapshots, {200, 100, 10}) ||
        !prepared_call(m, Vga::Rid::fight_load_common_data) || !prepared_call(m, Vga::Rid::fight_load_player_model) ||
        !prepared_call(m, Vga::Rid::fight_init))
        return false;
    for (uint16_t r : {Vga::ds::player_boxer, Vga::ds::opponent_boxer}) {  // as the boxer screens leave them
        m.set_ds_word(uint16_t(r + 0x0E), 0x4000);
        m.set_ds_word(uint16_t(r + 0x10), 0x4000);
        m.set_ds_word(uint16_t(r + 0x12), 1000);
    }
    return prepared_call(m, Vga::Rid::fight_start_round);
}

bool step(M& m) {
    m.set_ds_word(Vga::ds::pending_ticks, TICKS_PER_FRAME);  // the ticks the timer gathered
    call(Vga::Rid::fight_tick);
    return ++frames_run < ROUND_FRAMES;
}

}  // namespace

const Workload& fight_workload() {
    static const Workload w{"fight", "400 fight frames of two computer boxers, presentation stood in for", prepare, step};
    return w;
}

}  // namespace game_bench
