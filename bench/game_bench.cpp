// The programs' translated code run unpaced on one core: each workload's
// steps are timed on the host, and the emulated time they charged
// (cpu_cycles at the run's cycles per millisecond) is given as emulated
// frames at the workload's frame rate (the MCGA/VGA's, or the other
// programs' own for theirs), per host second, and as a ratio to real time.
// Its own program, not part of the test run.
//
//   bench_game [--workload=NAME]... [--seconds=S | --runs=N]
//
// Each workload runs for at least S host seconds of CPU time (3 unless
// given), or exactly N runs (the same work every time, for counting
// instructions with a profiler on a busy machine); the machine is prepared
// again, outside the timing, whenever a run of the workload is over. One
// thread, so one core. The workloads do no waiting: every cycle is the
// game's own work, so the ratio is the one of a run that never idles. The
// cycle count and the memory hash printed for N runs are the check that a
// faster host path changed nothing the game can see.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/game_workload.h"

namespace game_bench {

void call(Vga::Rid id, std::initializer_list<uint16_t> words) {
    const uint16_t* w = words.begin();
    for (size_t i = words.size(); i-- > 0;) Routine::push(w[i]);
    Routine::push(RoutineMachine::RETURN_CS);
    Routine::push(RoutineMachine::RETURN_IP);
    const RoutineFn fn = Vga::fn[size_t(id)];
    if (!fn) kit_not_written(Vga::addr[size_t(id)].seg, Vga::addr[size_t(id)].off);
    fn();
    cpu_regs.SP = uint16_t(cpu_regs.SP + 2 * words.size());
}

namespace {
void return_far() { Routine::ret_far(); }
void return_near() { Routine::ret_near(); }
void return_isr() { Routine::iret(); }
}  // namespace

void stub(M& m, Vga::Rid id) {
    const RoutineKind kind = Vga::addr[size_t(id)].kind;
    m.install(id, kind == RoutineKind::FAR ? return_far : kind == RoutineKind::NEAR ? return_near : return_isr);
}

void as_in_a_run() {
    cpu_trace_hook = nullptr;
    cpu_insn_hook = nullptr;
}

}  // namespace game_bench

namespace {

using namespace game_bench;

// The MCGA/VGA frame: 800 dots x 449 lines at 25.175 MHz.
constexpr double VGA_FRAME_HZ = 25175000.0 / (800.0 * 449.0);

struct Figures {
    uint64_t steps = 0, cycles = 0, machine_frames = 0;
    uint64_t memory_hash = 0;  // of the whole memory after the last run
    double cpu_seconds = 0, wall_seconds = 0;
    int rounds = 0;
};

// FNV-1a over the whole memory: a change of the host code that keeps this
// and the cycle count for the same runs changed nothing the game could see.
uint64_t memory_hash() {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : cpu_memory) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

double cpu_now() { return double(std::clock()) / CLOCKS_PER_SEC; }

bool measure(const Workload& w, double seconds, int runs, Figures& f) {
    while (runs > 0 ? f.rounds < runs : f.cpu_seconds < seconds) {
        auto m = std::make_unique<M>();
        if (!w.prepare(*m)) {
            std::fprintf(stderr, "bench_game: the %s workload could not be prepared\n", w.name);
            return false;
        }
        as_in_a_run();
        const uint64_t cycles0 = cpu_cycles, frames0 = cpu_frame_count;
        const double c0 = cpu_now();
        const auto t0 = std::chrono::steady_clock::now();
        bool more = true;
        while (more) {
            more = w.step(*m);
            f.steps++;
        }
        f.cpu_seconds += cpu_now() - c0;
        f.wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        f.cycles += cpu_cycles - cycles0;
        f.machine_frames += cpu_frame_count - frames0;
        f.rounds++;
        f.memory_hash = memory_hash();
        if (w.pinned_cycles && (cpu_cycles - cycles0 != w.pinned_cycles || f.memory_hash != w.pinned_hash)) {
            std::fprintf(stderr,
                         "bench_game: a %s run charged %llu cycles and left memory hashing to %016llx, "
                         "not the pinned %llu and %016llx\n",
                         w.name, static_cast<unsigned long long>(cpu_cycles - cycles0),
                         static_cast<unsigned long long>(f.memory_hash), static_cast<unsigned long long>(w.pinned_cycles),
                         static_cast<unsigned long long>(w.pinned_hash));
            return false;
        }
    }
    return true;
}

void report(const Workload& w, const Figures& f) {
    const double hz = w.frame_hz > 0 ? w.frame_hz : VGA_FRAME_HZ;
    const double emulated = double(f.cycles) / (1000.0 * cpu_cycles_per_ms);
    const double frames = emulated * hz;
    const double per_second = f.cpu_seconds > 0 ? frames / f.cpu_seconds : 0;
    std::printf("%s: %s\n", w.name, w.what);
    std::printf("  %d runs, %llu steps, %.3f s of CPU time (%.3f s wall)\n", f.rounds,
                static_cast<unsigned long long>(f.steps), f.cpu_seconds, f.wall_seconds);
    std::printf("  emulated: %llu cycles at %u a ms = %.3f s, %.1f frames (%llu counted by the tick)\n",
                static_cast<unsigned long long>(f.cycles), cpu_cycles_per_ms, emulated, frames,
                static_cast<unsigned long long>(f.machine_frames));
    std::printf("  %.0f emulated frames per host second, %.1f times real time (%.3f frames a second; goal 200x)\n",
                per_second, per_second / hz, hz);
    std::printf("  %.2f us of host time per step; memory after the last run hashes to %016llx\n",
                f.steps ? 1e6 * f.cpu_seconds / double(f.steps) : 0.0, static_cast<unsigned long long>(f.memory_hash));
}

}  // namespace

int main(int argc, char** argv) {
    const Workload* all[] = {&fight_workload(), &ring_workload(), &game_workload(), &bout_workload(),
                             &ega_game_workload(), &ega_bout_workload(), &cga_game_workload(), &cga_bout_workload(),
                             &tandy_game_workload(), &tandy_bout_workload()};
    std::vector<const Workload*> chosen;
    double seconds = 3;
    int runs = 0;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (std::strncmp(a, "--workload=", 11) == 0) {
            const Workload* found = nullptr;
            for (const Workload* w : all)
                if (std::strcmp(w->name, a + 11) == 0) found = w;
            if (!found) {
                std::fprintf(stderr, "bench_game: no workload named %s (fight, ring, game, bout, ega-game, ega-bout, cga-game, cga-bout, tandy-game, tandy-bout)\n", a + 11);
                return 2;
            }
            chosen.push_back(found);
        } else if (std::strncmp(a, "--seconds=", 10) == 0) {
            char* end = nullptr;
            seconds = std::strtod(a + 10, &end);
            if (end == a + 10 || *end != '\0' || !(seconds > 0 && seconds <= 3600)) {
                std::fprintf(stderr, "bench_game: --seconds wants a number of seconds from 0 to 3600\n");
                return 2;
            }
        } else if (std::strncmp(a, "--runs=", 7) == 0) {
            char* end = nullptr;
            const long n = std::strtol(a + 7, &end, 10);
            if (end == a + 7 || *end != '\0' || n < 1 || n > 1000000) {
                std::fprintf(stderr, "bench_game: --runs wants a count from 1 to 1000000\n");
                return 2;
            }
            runs = int(n);
        } else if (std::strncmp(a, "--benchmark_", 12) == 0) {
            // scripts/bench passes the other benchmarks' flags to every program
        } else {
            std::fprintf(stderr, "usage: bench_game [--workload=fight|ring|game|bout|ega-game|ega-bout|cga-game|cga-bout|tandy-game|tandy-bout]... [--seconds=S | --runs=N]\n");
            return 2;
        }
    }
    if (chosen.empty()) chosen.assign(std::begin(all), std::end(all));
    Figures total;
    for (const Workload* w : chosen) {
        Figures f;
        if (!measure(*w, seconds, runs, f)) return 1;
        report(*w, f);
        total.cycles += f.cycles;
        total.cpu_seconds += f.cpu_seconds;
    }
    if (chosen.size() > 1 && total.cpu_seconds > 0) {
        const double frames = double(total.cycles) / (1000.0 * cpu_cycles_per_ms) * VGA_FRAME_HZ;
        std::printf("all: %.0f emulated frames per host second, %.1f times real time\n", frames / total.cpu_seconds,
                    frames / total.cpu_seconds / VGA_FRAME_HZ);
    }
    return 0;
}
