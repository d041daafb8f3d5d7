// The memory accessors on ordinary memory against a plain array access in the
// same binary, in each program's machine state: byte and word, read and
// write, and a mixed block shaped like a translated routine's.
#include <cstring>

#include "bench/bench_ratio.h"
#include "machine/cpu.h"

namespace {

constexpr int ACCESSES = 4096;
uint16_t offsets[ACCESSES];
uint8_t plain[MEMORY_SIZE];

void make_offsets() {
    uint32_t x = 0x2545F491u;
    for (uint16_t& o : offsets) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        o = uint16_t(x);
    }
}

// The machine state each program runs in, as far as the accessors see it.
void enter_state(int program) {
    cpu_reset_machine();
    cpu_regs.DS = 0x2000;
    cpu_regs.ES = 0x3000;
    cpu_running_program = cpu_video_card = program;
    if (program == 1) cpu_planar_on = 1;  // EGA: planar mode 0Dh
    if (program == 2) cpu_set_port_costs(22000, true);
    if (program == 3) cpu_tandy_page_write(0x3F);
}

inline uint32_t lin(uint16_t s, uint16_t o) { return uint32_t(s) * 16u + o; }
inline uint16_t plain_word(uint32_t a) {
    uint16_t w;
    std::memcpy(&w, plain + a, 2);
    return w;
}
inline void plain_store_word(uint32_t a, uint16_t v) { std::memcpy(plain + a, &v, 2); }

// --- ours
void ours_read_byte(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint32_t sum = 0;
        for (uint16_t o : offsets) sum += cpu_read_byte(cpu_regs.DS, o);
        benchmark::DoNotOptimize(sum);
    }
}
void ours_write_byte(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint8_t v = 0;
        for (uint16_t o : offsets) cpu_write_byte(cpu_regs.DS, o, v++);
        benchmark::ClobberMemory();
    }
}
void ours_read_word(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint32_t sum = 0;
        for (uint16_t o : offsets) sum += cpu_read_word(cpu_regs.DS, o);
        benchmark::DoNotOptimize(sum);
    }
}
void ours_write_word(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint16_t v = 0;
        for (uint16_t o : offsets) cpu_write_word(cpu_regs.DS, o, v++);
        benchmark::ClobberMemory();
    }
}
// A block as translated code writes one: a word from the data segment, a
// byte from the extra segment, both stored back elsewhere.
void ours_mixed(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        for (uint16_t o : offsets) {
            uint16_t w = cpu_read_word(cpu_regs.DS, o);
            uint8_t b = cpu_read_byte(cpu_regs.ES, uint16_t(o ^ 0x5A5A));
            cpu_write_word(cpu_regs.ES, uint16_t(o + 0x100), uint16_t(w + b));
            cpu_write_byte(cpu_regs.DS, uint16_t(o ^ 0x00FF), uint8_t(w ^ b));
        }
        benchmark::ClobberMemory();
    }
}

// --- the plain array
void plain_read_byte(benchmark::State& st) {
    enter_state(0);
    for (auto _ : st) {
        uint32_t sum = 0;
        for (uint16_t o : offsets) sum += plain[lin(cpu_regs.DS, o)];
        benchmark::DoNotOptimize(sum);
    }
}
void plain_write_byte(benchmark::State& st) {
    enter_state(0);
    for (auto _ : st) {
        uint8_t v = 0;
        for (uint16_t o : offsets) plain[lin(cpu_regs.DS, o)] = v++;
        benchmark::ClobberMemory();
    }
}
void plain_read_word(benchmark::State& st) {
    enter_state(0);
    for (auto _ : st) {
        uint32_t sum = 0;
        for (uint16_t o : offsets) sum += plain_word(lin(cpu_regs.DS, o));
        benchmark::DoNotOptimize(sum);
    }
}
void plain_write_word(benchmark::State& st) {
    enter_state(0);
    for (auto _ : st) {
        uint16_t v = 0;
        for (uint16_t o : offsets) plain_store_word(lin(cpu_regs.DS, o), v++);
        benchmark::ClobberMemory();
    }
}
void plain_mixed(benchmark::State& st) {
    enter_state(0);
    for (auto _ : st) {
        for (uint16_t o : offsets) {
            uint16_t w = plain_word(lin(cpu_regs.DS, o));
            uint8_t b = plain[lin(cpu_regs.ES, uint16_t(o ^ 0x5A5A))];
            plain_store_word(lin(cpu_regs.ES, uint16_t(o + 0x100)), uint16_t(w + b));
            plain[lin(cpu_regs.DS, uint16_t(o ^ 0x00FF))] = uint8_t(w ^ b);
        }
        benchmark::ClobberMemory();
    }
}

const char* const PROGRAMS[4] = {"vga", "ega", "cga", "tandy"};
const char* const OPS[5] = {"read_byte", "write_byte", "read_word", "write_word", "mixed"};

}  // namespace

int main(int argc, char** argv) {
    make_offsets();
    void (*ours[5])(benchmark::State&, int) = {ours_read_byte, ours_write_byte, ours_read_word, ours_write_word,
                                               ours_mixed};
    void (*base[5])(benchmark::State&) = {plain_read_byte, plain_write_byte, plain_read_word, plain_write_word,
                                          plain_mixed};
    for (int k = 0; k < 5; ++k) {
        benchmark::RegisterBenchmark((std::string("plain/") + OPS[k]).c_str(), base[k]);
        for (int p = 0; p < 4; ++p)
            benchmark::RegisterBenchmark((std::string("ours/") + PROGRAMS[p] + "/" + OPS[k]).c_str(), ours[k], p);
    }
    RatioReporter reporter;
    if (!bench_run(argc, argv, reporter)) return 1;
    std::printf("memory accessors on ordinary memory vs a plain array access (%d accesses an iteration)\n", ACCESSES);
    double worst = 0;
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 5; ++k) {
            double r = reporter.ratio(std::string("ours/") + PROGRAMS[p] + "/" + OPS[k], std::string("plain/") + OPS[k],
                                      "<= 1.5x");
            if (r > worst) worst = r;
        }
    std::printf("worst ratio %.2fx (goal <= 1.5x)\n", worst);
    return 0;
}
