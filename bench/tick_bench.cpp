// The tick with nothing due against an empty out-of-line call: the PIT and
// Sound Blaster models are wired in as the system wires them, the clock moves
// on a few dozen cycles a tick as between two poll points, and no interrupt
// or frame end falls due.
#include "bench/bench_ratio.h"
#include "devices/pit.h"
#include "devices/sb.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace {

constexpr int TICKS = 1024;
constexpr uint64_t CYCLES_A_TICK = 37;
// Well before the first channel-0 interrupt (65536 PIT ticks, about 1.2
// million cycles at 22000 cycles a millisecond).
constexpr uint64_t CYCLE_LIMIT = 1000000;

[[gnu::noinline]] void empty_call() { asm volatile(""); }

void enter_state() {
    cpu_reset_machine();
    pit_reset();
    sb_reset();
    cpu_links.pit_next_irq0_time = pit_next_irq0_time;
    cpu_links.sb_irq_due = sb_irq_due;
    cpu_links.sb_next_due = sb_next_due;
    cpu_regs.IF = 1;
    cpu_cycles_per_ms = 22000;
    cpu_next_frame_time = UINT64_MAX;  // no frame ends
}

inline void advance() {
    cpu_cycles += CYCLES_A_TICK;
    if (cpu_cycles > CYCLE_LIMIT) cpu_cycles = 0;
}

void tick(benchmark::State& st) {
    enter_state();
    for (auto _ : st)
        for (int i = 0; i < TICKS; ++i) {
            advance();
            cpu_tick();
        }
    if (cpu_irq_request != 0) st.SkipWithError("an interrupt fell due");
    cpu_reset_machine();
}
void empty(benchmark::State& st) {
    enter_state();
    for (auto _ : st)
        for (int i = 0; i < TICKS; ++i) {
            advance();
            empty_call();
        }
    cpu_reset_machine();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("cpu_tick", tick);
    benchmark::RegisterBenchmark("empty_call", empty);
    RatioReporter reporter;
    if (!bench_run(argc, argv, reporter)) return 1;
    std::printf("cpu_tick with nothing due vs an empty out-of-line call (%d ticks an iteration)\n", TICKS);
    reporter.ratio("cpu_tick", "empty_call", "<= 4x");
    return 0;
}
