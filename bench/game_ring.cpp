// The ring workload: two synthetic boxers in the ring, after the ring scene
// test's fixture, drawn through the real draw list, the figure routines,
// the edge and face routines and the polygon fills into the 320 x 200
// screen at A000h. One step is one drawn frame: the ring, the boxers and
// the ropes over them, the boxers moving a little from frame to frame.
#include <cstdint>

#include "bench/game_workload.h"
#include "game/vga/tests/ring_scene.h"

namespace game_bench {
namespace {

using Rid = Vga::Rid;

using namespace ring_scene;

constexpr int ROUND_FRAMES = 200;

int frames_run = 0;

// The boxers of frame f: circling a little about their corners.
void place_boxers(M& m, int f) {
    const int16_t dx = int16_t((f % 40) - 20), dz = int16_t(((f / 2) % 30) - 15);
    put_boxers(m, P3{int16_t(-10 + dx), 0, int16_t(2600 + dz)}, P3{int16_t(10 - dx), 0, int16_t(2300 - dz)});
}

bool prepare(M& m) {
    frames_run = 0;
    // The scene of the ring scene test, the boxers at frame 0's places and
    // the opponent nearer.
    set_up(m, stub, P3{-30, 0, 2585}, P3{30, 0, 2315}, true, 0);
    return true;
}

bool step(M& m) {
    place_boxers(m, frames_run);
    call(Rid::draw3d_objects, {1});
    call(Rid::draw3d_select_draw_items);
    call(Rid::draw3d_figures);
    call(Rid::draw3d_overlay_objects);
    return ++frames_run < ROUND_FRAMES;
}

}  // namespace

const Workload& ring_workload() {
    static const Workload w{"ring", "200 drawn frames of the ring and two boxers into the 320 x 200 screen", prepare,
                            step};
    return w;
}

}  // namespace game_bench
