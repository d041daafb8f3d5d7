// Host time of the renderer's hottest routines beside the emulated time
// their cycle charges give: a full-screen span fill and 1000 random lines.
// Its own program, not part of the test run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

constexpr uint16_t CS = 0x231F, CURRENT = 0x7136, ROWS = 0x5500;
constexpr uint16_t LEFT = 0x9000, RIGHT = 0x9200, REC = 0x9400;

void select_screen(M& m) {
    for (uint16_t y = 0; y < 200; y++) m.poke_word(CS, uint16_t(ROWS + 2 * y), uint16_t(320 * y));
    const uint16_t ctx[15] = {0, 0xA000, 0, 0, 0, ROWS, 0, 320, 0, 200, 320, 0, 320, 0, 320};
    for (int i = 0; i < 15; i++) m.poke_word(CS, uint16_t(CURRENT + 2 * i), ctx[i]);
}

// A far call straight into the routine, without the fixture's checks and
// memory snapshots, so that the host time is the routine's own.
template <class... W>
void call(Rid id, W... words) {
    const uint16_t args[] = {uint16_t(words)...};
    for (size_t i = sizeof...(W); i-- > 0;) Routine::push(args[i]);
    Routine::push(RoutineMachine::RETURN_CS);
    Routine::push(RoutineMachine::RETURN_IP);
    Vga::fn[size_t(id)]();
    cpu_regs.SP = uint16_t(cpu_regs.SP + 2 * sizeof...(W));
}

// Emulated microseconds of the cycles charged, per call.
void report(benchmark::State& state, uint64_t cycles, uint64_t calls) {
    state.counters["emulated_us"] = double(cycles) / double(calls) * 1000.0 / double(cpu_cycles_per_ms);
    state.counters["cycles"] = double(cycles) / double(calls);
}

void BM_FullScreenSpans(benchmark::State& state) {
    M m;
    select_screen(m);
    for (uint16_t y = 0; y < 200; y++) {
        m.set_ds_word(uint16_t(LEFT + 2 * y), 0);
        m.set_ds_word(uint16_t(RIGHT + 2 * y), 319);
    }
    uint64_t cycles = 0, calls = 0;
    for (auto _ : state) {
        uint64_t before = cpu_cycles;
        call(Rid::gfx_fill_spans, LEFT, RIGHT, 0, 200, 0x17);
        cycles += cpu_cycles - before, calls++;
    }
    report(state, cycles, calls);
}
BENCHMARK(BM_FullScreenSpans);

void BM_ThousandRandomLines(benchmark::State& state) {
    M m;
    select_screen(m);
    std::mt19937 rng(1000);
    uint64_t cycles = 0, calls = 0;
    for (auto _ : state) {
        uint64_t before = cpu_cycles;
        for (int n = 0; n < 1000; n++) {
            // A record the clipper could have made: on the screen, any direction.
            const uint16_t dir = uint16_t(rng() % 10), count = uint16_t(rng() % 100);
            const uint16_t w[] = {uint16_t(rng()), uint16_t(110 + rng() % 100), uint16_t(rng()), uint16_t(rng() % 100),
                                  0, 0, uint16_t(rng()), count, uint16_t(rng()), dir};
            for (int i = 0; i < 10; i++) m.set_ds_word(uint16_t(REC + 2 * i), w[i]);
            call(Rid::gfx_draw_line, REC);
        }
        cycles += cpu_cycles - before, calls += 1000;
    }
    report(state, cycles, calls);
    state.SetItemsProcessed(int64_t(calls));
}
BENCHMARK(BM_ThousandRandomLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
